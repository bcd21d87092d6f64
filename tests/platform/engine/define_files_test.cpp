// DEFINE FILE: reading and compiling the block, ADD, CLEAR and replacing, refusals that keep the
// file's fields, the block in a procedure, and the virtual fields SETPL1 sets up from them.
#include "platform/engine/message_numbers.h"
#include "tests/platform/engine/recording_terminal.h"
#include "platform/engine/define_files.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/work_pool.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/xrftab.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/common_polish.h"
#include "platform/engine/common_setpl1.h"
#include "platform/engine/engine_commands.h"
#include "platform/engine/procedure.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_terminal.h"

#include "tests/platform/engine/master_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace zolva::engine;
using zolva::engine::testing::trimmed;

namespace {

using Lines = std::vector<std::string>;

// SALES field numbers: 7 UNITS, 8 UNIT_PRICE, 10 REVENUE, 11 NET_REVENUE; DEFINE FILE fields
// from 12.
constexpr int32_t kSalesFields = 11;

// Field values by number for evaluating compiled codes.
struct Values : ValueSource {
    // Values by field number. A compiled code refers to other fields by number, so a test has to
    // enter every field its code reads, including virtual ones.
    std::map<int32_t, Value> values;
    bool field(int32_t number, Value& out) const override
    {
        const auto found = values.find(number);
        // A number without an entry is reported as not available, and the caller's value is left
        // untouched.
        if (found == values.end())
            return false;
        out = found->second;
        return true;
    }
};

Value evaluate(std::span<const uint8_t> code, const Values& values)
{
    const PolishResult result = evaluatePolish(code, values);
    // The check does not stop the test, because a function that returns a value cannot use ASSERT.
    // After a failure the caller still gets the result's value, and its own comparison may fail as
    // well.
    EXPECT_EQ(result.status, PolishStatus::Ok) << polishStatusName(result.status);
    return result.value;
}

using zolva::engine::testing::RecordingTerminal;

// Counts the TABLE requests and the name of the file of each.
struct CountingRequests : RequestRunner {
    // Only notes the file name and reports success, so the status of a procedure depends on its
    // other commands alone.
    int runTable(const TableRequest& request) override
    {
        files.push_back(request.fileName);
        return kRunSucceeded;
    }
    std::vector<std::string> files;
};

// Fixture for DEFINE FILE blocks. The fields are kept by file name in a store outside the fixture
// that outlives a test, so they are cleared both before and after each one. Most tests hand the
// lines to runDefineFile and read the store with defineFileFields, while others go on to setUp and
// look at the field table built from it.
class DefineFilesTest : public zolva::engine::testing::MasterFixture {
protected:
    DefineFilesTest() : MasterFixture("zolva-define") {}

    void SetUp() override
    {
        MasterFixture::SetUp();
        forgetAll();
    }
    void TearDown() override
    {
        forgetAll();
        MasterFixture::TearDown();
    }
    static void forgetAll()
    {
        // Every file that a test gives fields to has to be in this list, or its fields would turn
        // up as extra virtual fields in a later test's set-up.
        for (const char* file : {"SALES", "EMPLOYEE", "PRODUCTS", "LOCAL", "BADDEF"})
            clearDefineFileFields(file);
    }

    static std::vector<std::string> names(std::string_view file)
    {
        // The names come in the order of definition, and a name defined twice is listed twice.
        std::vector<std::string> out;
        for (const DefineFileField& field : defineFileFields(file))
            out.push_back(field.name);
        return out;
    }
};

TEST_F(DefineFilesTest, ReadsTheStatementsOfABlock)
{
    struct Field {
        std::string name, format, expression;
    };
    struct Case {
        const char* name;
        Lines lines;
        std::vector<Field> fields;
    };
    // Outside quotes a line end counts as one blank, added to those the next line starts with:
    // "UNITS *" and three blanks before UNIT_PRICE give four. Inside a quoted text nothing is
    // added, so 'A, and B' join to 'A,B'. A semicolon inside quotes does not end the statement, as
    // 'X;Y' shows.
    const std::vector<Case> cases = {
        {"the workbench's form", {"DEFINE FILE SALES", "A/I5=1;", "END"}, {{"A", "I5", "1"}}},
        {"blanks around the parts", {"define file sales", "  a / i5 = 1 ;  ", "end"}, {{"A", "I5", "1"}}},
        {"an expression over three lines",
         {"DEFINE FILE SALES", "MARGIN/D12.2 = UNITS *", "   UNIT_PRICE", "   - 1;", "END"},
         {{"MARGIN", "D12.2", "UNITS *    UNIT_PRICE    - 1"}}},
        {"quoted texts split after a blank and after a comma",
         {"DEFINE FILE SALES", "R/A12 = IF REGION EQ 'EAST' THEN 'EAST ", "COAST' ELSE 'A,", "B';", "END"},
         {{"R", "A12", "IF REGION EQ 'EAST' THEN 'EAST COAST' ELSE 'A,B'"}}},
        {"a doubled quote inside a text split over lines",
         {"DEFINE FILE SALES", "S/A20 = 'STORE''S ", "OWN';", "END"},
         {{"S", "A20", "'STORE''S OWN'"}}},
        {"several statements on a line",
         {"DEFINE FILE SALES", "A/I5=1;B/I5 = A + 1; C/A5='X;Y';", "END"},
         {{"A", "I5", "1"}, {"B", "I5", "A + 1"}, {"C", "A5", "'X;Y'"}}},
        {"a field without a format",
         {"DEFINE FILE SALES", "TWICE = REVENUE * 2;", "END"},
         {{"TWICE", "D12.2", "REVENUE * 2"}}},
        {"names, aliases and qualified names",
         {"DEFINE FILE SALES", "R/A5 = RGN;", "U/I5 = SALES.UNITS + UNT;", "END"},
         {{"R", "A5", "RGN"}, {"U", "I5", "SALES.UNITS + UNT"}}},
        {"blank lines in the block", {"DEFINE FILE SALES", "", "A/I5=1;", "   ", "END"}, {{"A", "I5", "1"}}},
        {"no statements", {"DEFINE FILE SALES", "END"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearDefineFileFields("SALES");
        const DefineFileOutcome outcome = runDefineFile(c.lines);
        ASSERT_TRUE(outcome) << outcome.message << " " << outcome.insert;
        // The blocks name the file in upper or lower case and the question uses mixed case, yet
        // all of them mean the same file.
        const auto fields = defineFileFields("Sales");
        ASSERT_EQ(fields.size(), c.fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].name, c.fields[i].name);
            EXPECT_EQ(fields[i].format, c.fields[i].format);
            EXPECT_EQ(fields[i].expression, c.fields[i].expression);
            EXPECT_TRUE(fields[i].parsed.valid());
            // The expression is compiled when the block is read, not only when a request needs it.
            EXPECT_FALSE(fields[i].code.empty());
        }
    }
}

TEST_F(DefineFilesTest, CodesNameTheFieldsAsTheFieldTableNumbersThem)
{
    // SALES has 11 fields, so A, B and T become 12, 13 and 14, and C from the ADD below becomes
    // 15. B is compiled to read field 12, not to repeat the expression of A.
    ASSERT_TRUE(runDefineFile(Lines{"DEFINE FILE SALES", "A/D12.2 = REVENUE + UNITS;", "B/D12.2 = A * 10;",
                                    "T/A9 = REGION || '-X';", "END"}));
    // The added block is compiled with the earlier fields already known, which is why it can name
    // B.
    ASSERT_TRUE(runDefineFile(Lines{"DEFINE FILE SALES ADD", "C/D12.2 = B + NET_REVENUE;", "END"}));
    Values values;
    // Fields 12 and 13 are supplied as well, because each code is evaluated alone and reads A and
    // B as stored values.
    values.values = {{1, Value::ofText("EAST")},
                     {7, Value::ofNumber(3)},
                     {10, Value::ofNumber(100)},
                     {11, Value::ofNumber(50)},
                     {kSalesFields + 1, Value::ofNumber(103)},
                     {kSalesFields + 2, Value::ofNumber(1030)}};
    const auto fields = defineFileFields("SALES");
    ASSERT_EQ(fields.size(), 4u);
    // A is 100 + 3 = 103, B is 103 * 10 = 1030, and C is 1030 + 50 = 1080.
    EXPECT_EQ(evaluate(fields[0].code, values).number, 103);
    EXPECT_EQ(evaluate(fields[1].code, values).number, 1030);
    EXPECT_EQ(evaluate(fields[2].code, values).text, "EAST-X");
    EXPECT_EQ(evaluate(fields[3].code, values).number, 1080);
}

TEST_F(DefineFilesTest, AddClearAndReplace)
{
    struct Step {
        Lines lines;
        std::vector<std::string> names;  // the file's fields after the step
    };
    // The steps build on each other and must keep their order. A block without ADD replaces the
    // file's fields, so one without statements removes them all. ADD appends even when the name
    // exists: D = D + 1 reads the earlier D and leaves two fields of that name. CLEAR works with
    // or without END and is accepted for a file that has no master.
    const std::vector<Step> steps = {
        {{"DEFINE FILE SALES", "A/I5=1;", "B/I5=2;", "END"}, {"A", "B"}},
        {{"DEFINE FILE SALES ADD", "C/I5 = A + B;", "END"}, {"A", "B", "C"}},
        {{"DEFINE FILE SALES", "D/I5=4;", "END"}, {"D"}},
        {{"DEFINE FILE SALES add", "D/I5 = D + 1;", "END"}, {"D", "D"}},
        {{"DEFINE FILE SALES CLEAR", "END"}, {}},
        {{"DEFINE FILE SALES ADD", "E/I5=5;", "END"}, {"E"}},
        {{"DEFINE FILE SALES CLEAR"}, {}},
        {{"DEFINE FILE SALES", "F/I5=6;", "END"}, {"F"}},
        {{"DEFINE FILE SALES", "END"}, {}},
        {{"DEFINE FILE NOSUCH CLEAR", "END"}, {}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + steps[i].lines.front());
        const DefineFileOutcome outcome = runDefineFile(steps[i].lines);
        EXPECT_TRUE(outcome) << outcome.message << " " << outcome.insert;
        EXPECT_EQ(names("SALES"), steps[i].names);
    }
    // Another file's fields are its own.
    ASSERT_TRUE(runDefineFile(Lines{"DEFINE FILE PRODUCTS", "M/D7.2 = LIST_PRICE - UNIT_COST;", "END"}));
    ASSERT_TRUE(runDefineFile(Lines{"DEFINE FILE SALES CLEAR"}));
    EXPECT_EQ(names("products"), std::vector<std::string>{"M"});
}

TEST_F(DefineFilesTest, ARefusedBlockKeepsTheFieldsTheFileHad)
{
    struct Case {
        const char* name;
        Lines lines;
        int32_t message;
        // Counted from 0 within the block, with the DEFINE line as 0. The messages of a procedure
        // count its lines from 1.
        size_t line;         // index of the line at fault
        std::string insert;  // the insert, or its start
    };
    const std::vector<Case> cases = {
        {"no FILE word", {"DEFINE SALES", "A/I5=1;", "END"}, msg::kDefineWithoutFileName, 0, ""},
        {"no file name", {"DEFINE FILE", "END"}, msg::kDefineWithoutFileName, 0, ""},
        {"a file name too long", {"DEFINE FILE SALESLONG", "END"}, msg::kDefineFileNameLength, 0, "SALESLONG"},
        {"an unknown option", {"DEFINE FILE SALES KEEP", "END"}, msg::kDefineOptionNotKnown, 0, "KEEP"},
        {"no such master", {"DEFINE FILE NOSUCH", "A/I5=1;", "END"}, msg::kDefineMasterNotFound, 0, "NOSUCH"},
        {"a bad format", {"DEFINE FILE SALES", "A/I5=1;", "B/X9 = 2;", "END"}, msg::kDefineFieldFormat, 2, "B/X9"},
        {"a format too long",
         {"DEFINE FILE SALES", "B/D12.2CMBS = 2;", "END"},
         msg::kDefineFieldFormat,
         1,
         "B/D12.2CMBS"},
        {"an unknown field on a later line of the expression",
         {"DEFINE FILE SALES", "A/I5=1;", "M/D12.2 = UNITS *", "    UNITZ;", "END"},
         msg::kDefineFieldExpression,
         3,
         "M/D12.2: FIELDNAME IS NOT RECOGNIZED: UNITZ"},
        {"an unknown field behind a quoted text split over lines",
         {"DEFINE FILE SALES", "R/A12 = 'EAST ", "COAST' || NOSUCH;", "END"},
         msg::kDefineFieldExpression,
         2,
         "R/A12: FIELDNAME IS NOT RECOGNIZED: NOSUCH"},
        {"a field named before it is defined",
         {"DEFINE FILE SALES", "A/I5 = B;", "B/I5 = 1;", "END"},
         msg::kDefineFieldExpression,
         1,
         "A/I5: FIELDNAME IS NOT RECOGNIZED: B"},
        {"a text for a number",
         {"DEFINE FILE SALES", "A/I5 = REGION;", "END"},
         msg::kDefineFieldExpression,
         1,
         "A/I5: VALUE DOES NOT SUIT THE FIELD'S FORMAT"},
        {"two statements run together",
         {"DEFINE FILE SALES", "A/I5 = 1", "B/I5 = 2;", "END"},
         msg::kDefineFieldExpression,
         2,
         "A/I5: WORD NOT RECOGNIZED OR GIVEN TWICE: B"},
        {"an empty expression", {"DEFINE FILE SALES", "A/I5 = ;", "END"}, msg::kDefineFieldExpression, 1, "A/I5: "},
        {"no equals sign", {"DEFINE FILE SALES", "A/I5 1;", "END"}, msg::kDefineFieldWithoutEquals, 1, "A/I5 1"},
        {"text after the last statement",
         {"DEFINE FILE SALES", "A/I5=1;", "STRAY", "END"},
         msg::kDefineFieldWithoutEquals,
         2,
         "STRAY"},
        {"no semicolon before END",
         {"DEFINE FILE SALES", "A/I5=1;", "B/I5 = 2", "END"},
         msg::kDefineFieldWithoutSemicolon,
         2,
         "B/I5"},
        {"a name that is no name",
         {"DEFINE FILE SALES", "NET PAY/D12.2 = 1;", "END"},
         msg::kDefineFieldName,
         1,
         "NET PAY/D12.2"},
        {"a name starting with a digit", {"DEFINE FILE SALES", "1A/I5 = 1;", "END"}, msg::kDefineFieldName, 1, "1A/I5"},
        {"no name", {"DEFINE FILE SALES", "/I5 = 1;", "END"}, msg::kDefineFieldName, 1, "/I5"},
        {"a name too long",
         {"DEFINE FILE SALES", "ABCDEFGHIJKLM/I5 = 1;", "END"},
         msg::kDefineFieldNameLength,
         1,
         "ABCDEFGHIJKLM"},
        {"an ADD with a bad field",
         {"DEFINE FILE SALES ADD", "Z/I5 = NOSUCH;", "END"},
         msg::kDefineFieldExpression,
         1,
         "Z/I5: FIELDNAME IS NOT RECOGNIZED: NOSUCH"},
        {"fields after CLEAR", {"DEFINE FILE SALES CLEAR", "A/I5=1;", "END"}, msg::kDefineOptionNotKnown, 1, "A/I5=1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew in every round. The block has no ADD, so each case starts from exactly one
        // field whatever the case before did.
        ASSERT_TRUE(runDefineFile(Lines{"DEFINE FILE SALES", "KEPT/I5 = UNITS;", "END"}));
        // A copy of the bytes, since the store itself is what the refused block might change.
        const std::vector<uint8_t> keptCode = defineFileFields("SALES").front().code;
        const DefineFileOutcome outcome = runDefineFile(c.lines);
        EXPECT_EQ(outcome.message, c.message) << outcome.insert;
        EXPECT_EQ(outcome.line, c.line);
        // Only the start is compared, so a case can leave out wording that follows the field, as
        // "A/I5: " does for the empty expression.
        EXPECT_TRUE(outcome.insert.starts_with(c.insert)) << outcome.insert;
        EXPECT_EQ(names("SALES"), std::vector<std::string>{"KEPT"});
        // The name alone would not show a field that was replaced by another of the same name, so
        // the compiled code has to be the same too.
        EXPECT_EQ(defineFileFields("SALES").front().code, keptCode);
        EXPECT_TRUE(defineFileFields("NOSUCH").empty());
    }
}

TEST_F(DefineFilesTest, AMasterThatCannotBeDescribedRefusesTheBlock)
{
    // The master exists and can be read, but its field has no ACTUAL, which SUFFIX=FIX requires.
    // The answer must therefore differ from the one for a master that is not found.
    writeMaster("LOCAL",
                "FILENAME=LOCAL, SUFFIX=FIX, $\nSEGNAME=ONE, SEGTYPE=S0, $\n"
                "FIELDNAME=CODE, ALIAS=C, USAGE=A4, $\n");
    const DefineFileOutcome outcome = runDefineFile(Lines{"DEFINE FILE LOCAL", "A/I5=1;", "END"});
    EXPECT_EQ(outcome.message, msg::kDefineMasterUnusable);
    EXPECT_EQ(outcome.insert, "LOCAL: FIELD CODE HAS NO ACTUAL");
    EXPECT_TRUE(defineFileFields("LOCAL").empty());
}

TEST_F(DefineFilesTest, TheRequestSetUpCompilesMasterDefinesAndAddsTheDefineFileFields)
{
    ASSERT_TRUE(runDefineFile(
        Lines{"DEFINE FILE SALES", "MARGIN/D12.2 = REVENUE - UNITS;", "CODE/A9 = REGION || CITY;", "END"}));
    setUp("SALES");
    ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    EXPECT_EQ(fldtab.sourceFieldCount(), 9);
    // Two DEFINEs of the master and two fields of DEFINE FILE. With the 9 data fields that makes
    // 13, and the DEFINE FILE fields come last, as 12 and 13.
    EXPECT_EQ(fldtab.virtualFieldCount(), 4);
    EXPECT_EQ(fldtab.fieldCount(), 13);
    struct Case {
        const char* name;
        int32_t field;
        const char* format;
        const char* expression;
    };
    const Case cases[] = {
        {"REVENUE", 10, "D12.2", "UNITS * UNIT_PRICE"},
        {"NET_REVENUE", 11, "D12.2", "(UNITS - RETURNS) * UNIT_PRICE"},
        {"MARGIN", 12, "D12.2", "REVENUE - UNITS"},
        {"CODE", 13, "A9", "REGION || CITY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rtFieldLookup(c.name, 1, 3), c.field);
        EXPECT_EQ(trimmed(fldtab.field(c.field).name()), c.name);
        EXPECT_EQ(trimmed(fldtab.field(c.field).formatText()), c.format);
        EXPECT_EQ(fldtab.field(c.field).segment(), 1);
        EXPECT_EQ(fieldDefineExpression(c.field), c.expression);
        EXPECT_FALSE(virtualFieldCode(c.field).empty());
    }
    // CODE must have its value slot behind that of MARGIN, or evaluating one would overwrite the
    // other.
    EXPECT_GT(fldtab.field(13).valueOffset(), fldtab.field(12).valueOffset());
    // Field 9 is a data field and 14 lies beyond the table. Both give an empty code.
    EXPECT_TRUE(virtualFieldCode(9).empty());
    EXPECT_TRUE(virtualFieldCode(14).empty());
    Values values;
    // REVENUE is 4 * 2.5 = 10, NET_REVENUE is (4 - 1) * 2.5 = 7.5 and MARGIN is 10 - 4 = 6. Field
    // 10 is entered too, because the code of MARGIN reads REVENUE by its number.
    values.values = {
        {7, Value::ofNumber(4)}, {8, Value::ofNumber(2.5)}, {9, Value::ofNumber(1)}, {10, Value::ofNumber(10)}};
    EXPECT_EQ(evaluate(virtualFieldCode(10), values).number, 10);
    EXPECT_EQ(evaluate(virtualFieldCode(11), values).number, 7.5);
    EXPECT_EQ(evaluate(virtualFieldCode(12), values).number, 6);
    const auto kept = defineFileFields("SALES");
    // The code the request uses for MARGIN is byte for byte the one kept when the block was read,
    // so both were compiled against the same field numbers.
    EXPECT_TRUE(
        std::equal(kept[0].code.begin(), kept[0].code.end(), virtualFieldCode(12).begin(), virtualFieldCode(12).end()));

    // Without DEFINE FILE fields the master's own remain.
    clearDefineFileFields("SALES");
    setUp("SALES");
    EXPECT_EQ(engineBlock<FLDTAB>().virtualFieldCount(), 2);
    EXPECT_EQ(rtFieldLookup("MARGIN", 1, 3), 0);
    // The code of field 12 has to disappear with the field, or a later field with that number
    // could run it.
    EXPECT_TRUE(virtualFieldCode(12).empty());
}

TEST_F(DefineFilesTest, ARequestNamesTheLatestDefinitionOfADefineField)
{
    // REVENUE is a DEFINE of the master; DEFINE FILE gives it anew, and ADD again over that.
    ASSERT_TRUE(runDefineFile(Lines{"DEFINE FILE SALES", "REVENUE/D12.2 = UNITS * 2;", "END"}));
    ASSERT_TRUE(runDefineFile(Lines{"DEFINE FILE SALES ADD", "REVENUE/D12.2 = REVENUE + 1;", "END"}));
    setUp("SALES");
    ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    EXPECT_EQ(engineBlock<FLDTAB>().fieldCount(), 13);
    // The name now stands for field 10 of the master, 12 of the block and 13 of the ADD. The
    // lookup gives the last of them.
    EXPECT_EQ(rtFieldLookup("REVENUE", 1, 3), 13);
    EXPECT_EQ(fieldDefineExpression(13), "REVENUE + 1");
    // A data field keeps its first match.
    EXPECT_EQ(rtFieldLookup("UNITS", 1, 3), 7);
}

TEST_F(DefineFilesTest, ADefineFileFieldLiesInTheDeepestSegmentItNames)
{
    // EMPLOYEE: 1 DEPT, 2 EMPLOYEE under it, 3 PAYREC and 4 JOBSEG under EMPLOYEE; field 22 is
    // the master's NET_PAY.
    ASSERT_TRUE(runDefineFile(Lines{"DEFINE FILE EMPLOYEE", "ONE/I5 = 1;", "NAMED/A30 = DEPT_NAME || LAST_NAME;",
                                    "KEEP/D12.2 = NET_PAY * 12;", "RANGE/D12.2 = MAX_SALARY - SALARY;",
                                    "LATER/D12.2 = KEEP + 1;", "END"}));
    setUp("EMPLOYEE");
    ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    struct Case {
        const char* name;
        int16_t segment;
    };
    // ONE names no field and goes to the root segment. NAMED uses segments 1 and 2 and lies in 2,
    // and RANGE uses 4 and 2 and lies in 4. KEEP takes segment 3 from the virtual field NET_PAY,
    // and LATER takes it from KEEP in turn.
    const Case cases[] = {{"NET_PAY", 3}, {"ONE", 1}, {"NAMED", 2}, {"KEEP", 3}, {"RANGE", 4}, {"LATER", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t field = rtFieldLookup(c.name, 1, 3);
        // A name that is not found gives 0, which must not be used as an index into the field
        // table. The comparison with the count of data fields also shows that a virtual field was
        // found.
        ASSERT_GT(field, fldtab.sourceFieldCount());
        EXPECT_EQ(fldtab.field(field).segment(), c.segment);
    }
}

TEST_F(DefineFilesTest, AVirtualFieldThatDoesNotCompileRefusesTheRequest)
{
    // The part shared by all cases is usable as it stands, so a refusal can only come from the
    // virtual field that a case adds.
    const std::string head =
        "FILENAME=LOCAL, SUFFIX=FIX, $\nSEGNAME=ONE, SEGTYPE=S0, $\n"
        "FIELDNAME=CODE, ALIAS=C, USAGE=A4, ACTUAL=A4, $\n";
    struct Case {
        const char* name;
        std::string master;
        std::string define;   // a DEFINE FILE field, or empty
        std::string master2;  // the master as it is at the request, or empty for the same
        int32_t message;
        std::string insert;
    };
    // In the last case QTY still exists when the block is read, and the field compiles. The master
    // is then written again without QTY, and the set-up has to notice, because it cannot rely on
    // the code kept from before. Its message number differs from that for a DEFINE in the master.
    const std::vector<Case> cases = {
        {"a master DEFINE naming no field", head + "DEFINE BAD/D12.2 = NOSUCH * 2; $\n", "", "",
         msg::kMasterDefineNotCompiled, "LOCAL: BAD: FIELDNAME IS NOT RECOGNIZED: NOSUCH"},
        {"a master DEFINE of the wrong type", head + "DEFINE BAD/I5 = CODE; $\n", "", "", msg::kMasterDefineNotCompiled,
         "LOCAL: BAD: VALUE DOES NOT SUIT THE FIELD'S FORMAT"},
        {"a DEFINE FILE field whose field has gone", head + "FIELDNAME=QTY, ALIAS=Q, USAGE=I5, ACTUAL=A5, $\n",
         "TWICE/I5 = QTY * 2;", head, msg::kDefineFileFieldNotCompiled,
         "LOCAL: TWICE: FIELDNAME IS NOT RECOGNIZED: QTY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearDefineFileFields("LOCAL");
        writeMaster("LOCAL", c.master);
        if (!c.define.empty()) {
            ASSERT_TRUE(runDefineFile(Lines{"DEFINE FILE LOCAL", c.define, "END"}));
        }
        if (!c.master2.empty())
            writeMaster("LOCAL", c.master2);
        ASSERT_TRUE(setTerminalDestination(TerminalKind::memory));
        // The case before left the byte at 1, which would make this case's check pass without a
        // refusal.
        engineBlock<REQSTS>().setErrorByte(0);
        setUp("LOCAL");
        EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 1);
        EXPECT_NE(terminalText().find("(ZOL" + std::to_string(c.message) + ")"), std::string::npos) << terminalText();
        EXPECT_NE(terminalText().find(c.insert), std::string::npos) << terminalText();
        EXPECT_EQ(engineBlock<FLDTAB>().fieldCount(), 0);
        EXPECT_TRUE(virtualFieldCode(1).empty());
        // CODE is field 1, so the virtual field would have been number 2. Neither may have a code
        // after the refusal.
        EXPECT_TRUE(virtualFieldCode(2).empty());
    }
}

TEST_F(DefineFilesTest, AProcedureHandsTheBlockOnWithItsLines)
{
    struct Case {
        const char* name;
        Lines procedure;
        std::vector<std::string> fields;    // SALES's fields afterwards
        std::vector<std::string> messages;  // the messages, in order
        std::vector<std::string> typed;     // the -TYPE lines
        size_t tables;                      // TABLE requests handed on
    };
    const std::vector<Case> cases = {
        {"a block with a comment and a line that begins with a minus",
         {"DEFINE FILE SALES", "-* the margin", "M/D12.2 = REVENUE", "  - UNITS;", "-TYPE inside", "END",
          "TABLE FILE SALES", "PRINT M", "END"},
         {"M"},
         {},
         {"inside"},
         1},
        {"the workbench's CLEAR with its END",
         {"DEFINE FILE SALES", "M/I5=1;", "END", "DEFINE FILE SALES CLEAR", "END", "TABLE FILE SALES", "END"},
         {},
         {},
         {},
         1},
        {"a CLEAR without END before a request",
         {"DEFINE FILE SALES", "M/I5=1;", "END", "DEFINE FILE SALES CLEAR", "TABLE FILE SALES", "END"},
         {},
         {},
         {},
         1},
        {"a refused field names its own line after a dialogue line",
         {"-* start", "DEFINE FILE SALES", "A/I5=1;", "-* between", "B/I5 = NOPE;", "END", "-TYPE after"},
         {},
         {"(ZOL10451) DEFINE FIELD REFUSED: B/I5: FIELDNAME IS NOT RECOGNIZED: NOPE (LINE 5 OF P.ZEX)"},
         {"after"},
         0},
        {"a block without END",
         {"DEFINE FILE SALES", "A/I5=1;"},
         {},
         {"(ZOL10440) DEFINE FILE WITHOUT END (LINE 1 OF P.ZEX)"},
         {},
         0},
        {"a block cut off by -RUN",
         {"DEFINE FILE SALES", "A/I5=1;", "-RUN", "-TYPE next"},
         {},
         {"(ZOL10441) DEFINE FILE WITHOUT END BEFORE -RUN (LINE 1 OF P.ZEX)"},
         {"next"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearDefineFileFields("SALES");
        RecordingTerminal terminal;
        CountingRequests requests;
        EngineCommandRunner commands(terminal);
        DiscardingShellChannel shell;
        ProcedureRunner runner(requests, commands, terminal, shell);
        const int status = runner.runLines(c.procedure, "P.ZEX");
        // A refused block does not stop the procedure, as the -TYPE after it still runs, but the
        // procedure as a whole then counts as failed.
        EXPECT_EQ(status, c.messages.empty() ? kRunSucceeded : kRunFailed);
        EXPECT_EQ(names("SALES"), c.fields);
        EXPECT_EQ(terminal.messages, c.messages);
        EXPECT_EQ(terminal.lines, c.typed);
        EXPECT_EQ(requests.files.size(), c.tables);
    }
}

}  // namespace

namespace {

// Adds nothing to its base except a suite name of its own. The clearing of the DEFINE FILE fields
// before and after each test still applies.
class DefinitionRecordTest : public DefineFilesTest {};

// The entry list of the definition record: field number and evaluation kind of each entry.
std::vector<std::pair<int16_t, int16_t>> definitionEntries()
{
    std::vector<std::pair<int16_t, int16_t>> out;
    const ArenaOffset record = engineBlock<LVLBLK>().defineChain();
    // An offset of 0 means that no definition record has been laid out.
    if (record == 0)
        return out;
    ArenaOffset entry = 0;
    std::memcpy(&entry, arenaBytes(record + 24, 4), 4);  // the record's own entry starts the list
    // The limit of 100 ends the walk if a broken link leads back into the list, so the test fails
    // on its comparison and does not hang.
    for (int guard = 0; entry != 0 && guard < 100; ++guard) {
        int16_t field = 0, kind = 0;
        std::memcpy(&field, arenaBytes(entry + 58, 2), 2);
        std::memcpy(&kind, arenaBytes(entry + 62, 2), 2);
        out.push_back({field, kind});
        // The link to the next entry is in the first four bytes of each entry, and 0 ends the
        // list. It is read last because it replaces the offset that the two reads above depend on.
        std::memcpy(&entry, arenaBytes(entry, 4), 4);
    }
    return out;
}

}  // namespace

TEST_F(DefinitionRecordTest, TheFilesVirtualFieldsAreLaidOutInFieldOrderWhenNeeded)
{
    // The piece counts below are absolute numbers, so the pool has to start empty.
    rtPoolReset();
    ASSERT_TRUE(runDefineFile(Lines{"DEFINE FILE SALES", "RATE/D12.2 = 2;", "MARGIN/D12.2 = REVENUE * RATE;", "END"}));
    setUp("SALES");
    ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    // Nothing is taken from the pool until the placement asks.
    EXPECT_EQ(engineBlock<LVLBLK>().defineChain(), 0);
    EXPECT_EQ(engineWorkPool().piecesInUse(), 0);
    ASSERT_TRUE(layOutFileDefinitions());
    using Entry = std::pair<int16_t, int16_t>;
    // The order follows the field numbers, with the master's two DEFINEs before those of the
    // block. RATE is a constant and is evaluated once per request, while MARGIN depends on REVENUE
    // and is evaluated in its segment.
    EXPECT_EQ(definitionEntries(), (std::vector<Entry>{{10, kEvaluatedInOwnSegment},
                                                       {11, kEvaluatedInOwnSegment},
                                                       {12, kEvaluatedOncePerRequest},
                                                       {13, kEvaluatedInOwnSegment}}));
    // Each code link is its entry, which the evaluator runs: MARGIN = UNITS * UNIT_PRICE * RATE.
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    // The bytes are copied into the slot as they are, so the caller has to pass the field's
    // internal type: a 4-byte integer for UNITS and an 8-byte double for UNIT_PRICE.
    auto setValue = [&](int32_t field, auto value) {
        std::memcpy(engineBlock<FORVAL>().valueAt(fldtab.field(field).valueOffset(), sizeof value).data(), &value,
                    sizeof value);
    };
    setValue(7, int32_t{4});
    setValue(8, 2.5);
    // The order matters, because field 13 reads what 10 and 12 have left in their slots. REVENUE
    // becomes 4 * 2.5 = 10, RATE is 2, and MARGIN is 10 * 2 = 20. NET_REVENUE is left out, as
    // MARGIN does not use it.
    for (int32_t f : {10, 12, 13})
        EXPECT_EQ(evaluateComputedField(f), ComputeStatus::Done) << f;
    double margin = 0;
    std::memcpy(&margin, engineBlock<FORVAL>().valueAt(fldtab.field(13).valueOffset(), 8).data(), 8);
    EXPECT_EQ(margin, 20);
    // Laid out once; the next request's set-up gives the pool back.
    ASSERT_TRUE(layOutFileDefinitions());
    const int32_t pieces = engineWorkPool().piecesInUse();
    // One record and four entries, one for each virtual field. A second layout that did not notice
    // the first would have added to this number.
    EXPECT_EQ(pieces, 5);
    setUp("SALES");
    EXPECT_EQ(engineWorkPool().piecesInUse(), 0);
}

TEST_F(DefinitionRecordTest, AFullPoolRefusesTheLayoutAndLeavesNothingHalfBuilt)
{
    rtPoolReset();
    setUp("SALES");
    ASSERT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    // Room for the record and one entry, not for the second.
    PoolOffset kept = 0;
    int32_t status = 0;
    // This piece keeps a place of 512 + 1600 = 2112 free while the rest of the pool is used up. It
    // must be taken before the loop, which leaves nothing over.
    rtPoolAlloc(512 + 1600, kept, status);
    ASSERT_EQ(status, kPoolOk);
    WorkPool& pool = engineWorkPool();
    // Taking the largest free piece each time fills the pool even when its free space is in
    // several parts.
    while (pool.largestFree() > 0) {
        PoolOffset offset = 0;
        rtPoolAlloc(pool.largestFree(), offset, status);
        ASSERT_EQ(status, kPoolOk);
    }
    // Freed with the same size it was taken with, which leaves this one gap. SALES has two virtual
    // fields, so the layout gets its record and first entry and then fails on the second.
    rtPoolFree(512 + 1600, kept);
    // Counted after the gap is opened, so that an equal count later shows that the failed layout
    // gave back the pieces it had already taken.
    const int32_t pieces = pool.piecesInUse();
    EXPECT_FALSE(layOutFileDefinitions());
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 1);
    EXPECT_NE(terminalText().find("(ZOL417)"), std::string::npos) << terminalText();
    EXPECT_EQ(engineBlock<LVLBLK>().defineChain(), 0);
    EXPECT_EQ(pool.piecesInUse(), pieces);
    // A link left in the field table would point to an entry whose storage has been given back.
    for (int32_t f : {10, 11})
        EXPECT_EQ(engineBlock<FLDTAB>().field(f).codeLink(), 0) << f;
    // The pool is shared by the whole program and is still full here, so it is emptied for
    // whatever runs next.
    rtPoolReset();
}
