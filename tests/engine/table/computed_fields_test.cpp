// Tests of the computed-field compiler, the IN column position and the AS title store: whole
// requests run through the library's REQCTL, the columns, fields, code and titles read back
// from the blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/whnctl.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/root_fields.h"
#include "request_fixture.h"

// Runs short table requests from text to parsed blocks and checks what the parser leaves there.
// The lines go to REQCTL through prepare, since REQCTL takes no arguments, and the results come
// back through the shared engine blocks. Tests of computed values then look a field up by name,
// store operands in FORVAL, call evaluateComputedField and read the result at the field's value
// offset. Because the blocks are shared, a test has to look at one request's results before it
// parses the next.
extern "C" void REQCTL();

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;

class ComputedFieldsTest : public RequestFixture {
protected:
    // Takes the lines by value because it adds the opening and closing lines to them. Tests that
    // loop over cases call it repeatedly on the same blocks, so the error byte and end state are
    // cleared first and a refused case does not count against the next.
    void parse(std::vector<std::string> lines)
    {
        lines.insert(lines.begin(), "TABLE FILE SALES");
        lines.emplace_back("END");
        // A case of a table starts where the driver starts every request.
        engineBlock<REQSTS>().setErrorByte(0);
        engineBlock<REQSTS>().setEndState(0);
        prepare(std::move(lines));
        REQCTL();
    }
    static int32_t error() { return engineBlock<REQSTS>().errorByte(); }
    static int32_t field(std::string_view name) { return rtFieldLookup(name, 0, 0); }
    static HOLDBLK holdblk() { return engineBlock<HOLDBLK>(); }
    // Stores the operand where the computed code will read it. Exactly four bytes are written, so
    // the field must be a four-byte integer such as UNITS.
    static void setInteger(int32_t f, int32_t v)
    {
        const FLDTAB::Field entry = engineBlock<FLDTAB>().field(f);
        storeLittle<int32_t>(engineBlock<FORVAL>().valueAt(entry.valueOffset(), 4).data(), v);
    }
    // Only meaningful for a field with a D format, whose value takes eight bytes. memcpy is used
    // because the value offset need not be aligned for a double.
    static double doubleValue(int32_t f)
    {
        const FLDTAB::Field entry = engineBlock<FLDTAB>().field(f);
        double d = 0;
        std::memcpy(&d, engineBlock<FORVAL>().valueAt(entry.valueOffset(), 8).data(), sizeof d);
        return d;
    }
    // The column (1-based) of the column list that shows a field; 0 when none does.
    static int32_t columnOf(int32_t f)
    {
        // The first match wins, so a field shown in several columns gives the leftmost one.
        for (int32_t j = 1; j <= holdblk().columnListCount(); ++j)
            if (holdblk().columnField(j) == f)
                return j;
        return 0;
    }
};

TEST_F(ComputedFieldsTest, ComputeBecomesADisplayColumnWithLinkedCode)
{
    parse({"PRINT UNITS AND COMPUTE X/D12.2 = UNITS * 2;"});
    ASSERT_EQ(error(), 0) << terminalText();
    const int32_t x = field("X");
    ASSERT_GT(x, 0);
    const FLDTAB::Field entry = engineBlock<FLDTAB>().field(x);
    // Format texts come back padded with blanks to eight characters, so "D12.2" carries three of
    // them.
    EXPECT_EQ(entry.formatText(), "D12.2   ");
    EXPECT_EQ(holdblk().dataColumnCount(), 2);
    EXPECT_EQ(holdblk().columnField(2), x);
    EXPECT_EQ(holdblk().columnOperator(2), 0);
    // The computed column counts as one of the PRINT verb's own: UNITS is column 1 and X extends
    // the verb's range to 2.
    EXPECT_EQ(holdblk().lastColumnOfVerb(1), 2);
    EXPECT_TRUE(engineBlock<RETSTA>().fieldReferenced(x));
    // Evaluation below needs compiled code, so a missing link ends the test here.
    ASSERT_NE(entry.codeLink(), 0);

    setInteger(field("UNITS"), 21);
    EXPECT_EQ(evaluateComputedField(x), ComputeStatus::Done);
    EXPECT_DOUBLE_EQ(doubleValue(x), 42.0);
}

TEST_F(ComputedFieldsTest, ComputeTextsUseTheCommonFunctions)
{
    parse({"PRINT UNITS AND REGION",
           "COMPUTE A/D12.2 = MAX(ABS(UNITS - 10), SQRT(UNITS)); B/I5 = DECODE REGION('EAST' 1 'WEST' 2 ELSE 3);",
           "C/A3 = UPCASE(3, SUBSTR(5, REGION, 2, 4, 3, 'A3'), C);"});
    ASSERT_EQ(error(), 0) << terminalText();
    // With UNITS 4 and REGION "WEST ", A is the larger of |4 - 10| = 6 and the root of 4 = 2, so
    // 6. B decodes WEST to 2 although the stored value has a trailing blank. C takes characters 2
    // to 4 of the region, "EST", which UPCASE leaves as it is.
    setInteger(field("UNITS"), 4);
    const FLDTAB::Field region = engineBlock<FLDTAB>().field(field("REGION"));
    // The value is blank padded to the field's five bytes; the copy stops before the literal's
    // closing zero byte.
    std::memcpy(engineBlock<FORVAL>().valueAt(region.valueOffset(), 5).data(), "WEST ", 5);
    for (const char* name : {"A", "B", "C"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(evaluateComputedField(field(name)), ComputeStatus::Done);
    }
    EXPECT_DOUBLE_EQ(doubleValue(field("A")), 6.0);
    const FLDTAB::Field b = engineBlock<FLDTAB>().field(field("B"));
    EXPECT_EQ(loadLittle<int32_t>(engineBlock<FORVAL>().valueAt(b.valueOffset(), 4).data()), 2);
    const FLDTAB::Field c = engineBlock<FLDTAB>().field(field("C"));
    const auto text = engineBlock<FORVAL>().valueAt(c.valueOffset(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data()), text.size()), "EST");
}

TEST_F(ComputedFieldsTest, SeveralComputeTextsBecomeColumnsInOrder)
{
    parse({"PRINT UNITS", "COMPUTE A/I5 = UNITS + 1; B/D12.2 = A * 2;", "BY REGION"});
    ASSERT_EQ(error(), 0) << terminalText();
    const int32_t a = field("A");
    const int32_t b = field("B");
    EXPECT_EQ(columnOf(a), 2);
    EXPECT_EQ(columnOf(b), 3);
    // The sort phrase after the last semicolon must still be read as a phrase of the request and
    // not as part of the computation.
    EXPECT_EQ(engineBlock<BRKBLK>().keyField(1), field("REGION"));

    setInteger(field("UNITS"), 4);
    // A goes first because B uses its value: 4 + 1 gives 5, and 5 * 2 gives 10.
    EXPECT_EQ(evaluateComputedField(a), ComputeStatus::Done);
    EXPECT_EQ(evaluateComputedField(b), ComputeStatus::Done);
    EXPECT_DOUBLE_EQ(doubleValue(b), 10.0);
}

TEST_F(ComputedFieldsTest, RecapUnderASortPhraseFillsItsEntry)
{
    parse({"SUM UNITS", "BY REGION", "ON REGION RECAP R1/I8 = UNITS * 2; R2/I8 = R1 + 1;"});
    ASSERT_EQ(error(), 0) << terminalText();
    const BRKBLK brkblk = engineBlock<BRKBLK>();
    // One RECAP phrase makes one entry however many fields it defines; the entry holds the first
    // field and the count, here R1 and 2.
    ASSERT_EQ(brkblk.recapCount(), 1);
    const auto entry = brkblk.recapEntry(1);
    EXPECT_EQ(entry.first(), field("R1"));
    EXPECT_EQ(entry.count(), 2);
    // RECAP fields are no display columns.
    EXPECT_EQ(columnOf(field("R1")), 0);
    EXPECT_NE(engineBlock<FLDTAB>().field(field("R2")).codeLink(), 0);
}

TEST_F(ComputedFieldsTest, AcrossComputeIsAnAcrossComputation)
{
    parse({"SUM UNITS", "ACROSS REGION COMPUTE X/D12.2 = UNITS * 2;"});
    ASSERT_EQ(error(), 0) << terminalText();
    const int32_t x = field("X");
    ASSERT_GT(x, 0);
    EXPECT_EQ(holdblk().rowTotalColumns(), 1);
    // The computed field still takes a place in the column list, right behind UNITS.
    EXPECT_EQ(columnOf(x), 2);
    // The level block must point at the same code as the field entry, so both ways to the
    // computation lead to one piece of code.
    EXPECT_EQ(engineBlock<LVLBLK>().firstAcrossComputeLink(), engineBlock<FLDTAB>().field(x).codeLink());
}

TEST_F(ComputedFieldsTest, MalformedComputeTextsFailTheRequest)
{
    struct Case {
        std::string text;
        std::string message;
    };
    // The unknown name is expected in the output itself, the other faults by their message
    // numbers. The third text lacks its closing parenthesis, and the last has a sort phrase where
    // a field name belongs. Each case expects a different text, so output of an earlier case
    // cannot satisfy a later one.
    const std::vector<Case> cases = {
        {"COMPUTE X = NOSUCH * 2;", "NOSUCH"},
        {"COMPUTE X/Q9 = 1;", "(ZOL253)"},
        {"COMPUTE X = (UNITS;", "(ZOL009)"},
        {"COMPUTE BY REGION", "(ZOL10462)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        parse({"PRINT UNITS AND " + c.text});
        EXPECT_EQ(error(), 1) << terminalText();
        EXPECT_TRUE(printed({c.message})) << terminalText();
    }
}

TEST_F(ComputedFieldsTest, The65thColumnIsRefusedAndTheRequestFails)
{
    // 63 columns of UNITS, then two COMPUTE columns: the second would be the 65th of the list.
    std::vector<std::string> lines = {"PRINT UNITS"};
    for (int i = 1; i < 63; ++i)
        lines.emplace_back("AND UNITS");
    lines.emplace_back("COMPUTE X/I5 = UNITS + 1; Y/I5 = UNITS + 2;");
    parse(lines);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL005)"})) << terminalText();
    // X became column 64, and the refused Y must not be counted.
    EXPECT_EQ(holdblk().columnListCount(), 64);
}

TEST_F(ComputedFieldsTest, WhenConditionsBecomeWhereFieldsWithCode)
{
    parse({"PRINT UNITS", "BY REGION SUBHEAD", "\"REGION <REGION\"", "WHEN UNITS GT 5;", "BY CITY"});
    ASSERT_EQ(error(), 0) << terminalText();
    const WHNCTL whnctl = engineBlock<WHNCTL>();
    // The name is padded to twelve characters, while the length below counts just the nine that
    // matter.
    EXPECT_EQ(whnctl.fieldName(), "WH@@@0001   ");
    EXPECT_EQ(whnctl.fieldNameLength(), 9);
    const int32_t when = field("WH@@@0001");
    ASSERT_GT(when, 0);
    EXPECT_EQ(engineBlock<FLDTAB>().field(when).formatText(), "D12.2   ");
    // The condition is no display column; the phrase after it is read.
    EXPECT_EQ(columnOf(when), 0);
    EXPECT_EQ(engineBlock<BRKBLK>().keyField(2), field("CITY"));

    // GT is strict, so 5 itself gives 0 and 10 gives 1; the truth value is stored as a double.
    for (const auto& [units, truth] : {std::pair{10, 1.0}, std::pair{5, 0.0}}) {
        setInteger(field("UNITS"), units);
        EXPECT_EQ(evaluateComputedField(when), ComputeStatus::Done);
        EXPECT_DOUBLE_EQ(doubleValue(when), truth);
    }
}

TEST_F(ComputedFieldsTest, InPositionsOfDisplayColumns)
{
    struct Case {
        std::string value;
        int16_t position;
    };
    // A plain position is stored two higher, so 0 gives 2 and 512 gives 514. A position with a
    // plus sign is stored as 2048 plus its number, so +5 gives 2053.
    for (const Case& c : {Case{"0", 2}, Case{"512", 514}, Case{"+5", 2053}, Case{"10", 12}}) {
        SCOPED_TRACE(c.value);
        parse({"PRINT UNITS IN " + c.value});
        ASSERT_EQ(error(), 0) << terminalText();
        EXPECT_EQ(engineBlock<BRKBLK>().columnInPosition(1), c.position);
    }
    // 512 is the highest position accepted above, so 513 is the first one refused.
    for (const std::string bad : {"513", "-1", "TEN"}) {
        SCOPED_TRACE(bad);
        parse({"PRINT UNITS IN " + bad});
        EXPECT_EQ(error(), 1);
        EXPECT_TRUE(printed({"(ZOL145)"})) << terminalText();
    }
}

TEST_F(ComputedFieldsTest, InPositionOfASortKey)
{
    // A sort key stores a relative position by the same rule as a display column: 2048 + 5.
    parse({"PRINT UNITS", "BY REGION IN +5"});
    ASSERT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(engineBlock<BRKBLK>().keyInPosition(1), 2053);
}

// The title records of TTLARE: length, two codes, the text padded to an even length.
struct Title {
    // The length of the text without its padding byte.
    int16_t length;
    std::string text;
};

std::vector<Title> titles()
{
    const auto area = engineBlock<TTLARE>().headingArea();
    std::vector<Title> found;
    // Stops at the end mark, or when fewer than the six bytes of a record head are left.
    for (size_t at = 0; at + 6 <= area.size();) {
        const int16_t length = loadLittle<int16_t>(area.data() + at);
        if (TTLARE::endsTitleList(length))
            break;
        found.push_back(
            {length, std::string(reinterpret_cast<const char*>(area.data() + at + 6), static_cast<size_t>(length))});
        // The stored length is rounded up to an even number to find the next record: 5 becomes 6,
        // a step of 12 bytes, while 4 stays 4, a step of 10.
        at += 6 + static_cast<size_t>((length + 1) / 2 * 2);
    }
    return found;
}

TEST_F(ComputedFieldsTest, AsTitlesAreStoredAsRecords)
{
    parse({"PRINT UNITS AS 'SOLD' AND UNIT_PRICE AS 'PRICE'"});
    ASSERT_EQ(error(), 0) << terminalText();
    const std::vector<Title> stored = titles();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].text, "SOLD");
    EXPECT_EQ(stored[1].text, "PRICE");
    // 6 + 4, then 6 + 6 for the odd length padded; six zero bytes behind the last.
    EXPECT_EQ(engineBlock<TTLARE>().bytesUsed(), 22);
    const auto area = engineBlock<TTLARE>().headingArea();
    // These bytes lie past the 22 counted as used, so the end of the list is not part of the
    // count.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(area[22 + static_cast<size_t>(i)], std::byte{0});
}

// The title look-up of the format set-up finds a column's title by its kind and index: the
// records carry the kind (1 sort column, 3 ACROSS level, 4 display column) before the index.
TEST_F(ComputedFieldsTest, TitleRecordsCarryKindThenIndex)
{
    parse({"SUM UNITS AS 'SOLD' AND UNIT_PRICE AS 'PRICE'", "BY REGION AS 'AREA' BY CITY AS 'TOWN'",
           "ACROSS PRODUCT AS 'ITEM'"});
    ASSERT_EQ(error(), 0) << terminalText();
    struct Case {
        int16_t kind;
        int16_t index;
        std::string text;
    };
    // The records stand in the order the phrases were read, display columns first, and the index
    // starts at 1 again for each kind.
    const Case cases[] = {{4, 1, "SOLD"}, {4, 2, "PRICE"}, {1, 1, "AREA"}, {1, 2, "TOWN"}, {3, 1, "ITEM"}};
    const auto ttlare = engineBlock<TTLARE>();
    int32_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TTLARE::TitleRecord record = ttlare.titleRecord(at);
        ASSERT_TRUE(record.valid());
        // A wrong length ends the test here, since the text read below and the step to the next
        // record both depend on it.
        ASSERT_EQ(record.length(), static_cast<int16_t>(c.text.size()));
        EXPECT_EQ(record.kind(), c.kind);
        EXPECT_EQ(record.index(), c.index);
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(record.origin()) + TTLARE::TitleRecord::kTextAt, c.text.size()),
            c.text);
        at += TTLARE::TitleRecord::kTextAt + (record.length() + 1) / 2 * 2;
    }
    EXPECT_TRUE(TTLARE::endsTitleList(ttlare.titleRecord(at).length()));
}

TEST_F(ComputedFieldsTest, TitlesUpTo914BytesAreStored)
{
    struct Case {
        size_t lastLength;
        bool stored;
    };
    // Ten titles of 80 characters use 860 bytes; the eleventh brings the total to 860 + L.
    for (const Case& c : {Case{54, true}, Case{55, false}}) {
        SCOPED_TRACE(c.lastLength);
        std::vector<std::string> lines = {"PRINT UNITS AS '" + std::string(80, 'T') + "'"};
        for (int i = 1; i < 10; ++i)
            lines.push_back("AND UNITS AS '" + std::string(80, 'T') + "'");
        lines.push_back("AND UNITS AS '" + std::string(c.lastLength, 'L') + "'");
        parse(lines);
        // A refused title leaves the ten before it in place and the used bytes at 860.
        EXPECT_EQ(titles().size(), c.stored ? 11u : 10u);
        // Stored, the record itself takes 6 + 54 bytes.
        EXPECT_EQ(engineBlock<TTLARE>().bytesUsed(), c.stored ? 920 : 860);
        EXPECT_EQ(printed({"(ZOL022)"}), !c.stored) << terminalText();
    }
}

TEST_F(ComputedFieldsTest, RowTotalTakesTheColumnsFormatOrD12_2)
{
    struct Case {
        std::string verb;
        std::string format;
    };
    // Two columns of one format pass it on to the total; UNITS beside RETURNS makes the total fall
    // back to D12.2.
    for (const Case& c : {Case{"SUM UNITS AND UNITS", "I5      "}, Case{"SUM UNITS AND RETURNS", "D12.2   "}}) {
        SCOPED_TRACE(c.verb);
        parse({c.verb, "BY REGION", "ON TABLE ROW-TOTAL"});
        ASSERT_EQ(error(), 0) << terminalText();
        // The total follows the two columns of the verb, so it is column 3.
        const int32_t total = holdblk().columnField(3);
        const FLDTAB::Field entry = engineBlock<FLDTAB>().field(total);
        EXPECT_EQ(entry.name(), "    TOTAL   ");
        EXPECT_EQ(entry.formatText(), c.format);
        EXPECT_EQ(entry.kind(), 11);
        EXPECT_EQ(holdblk().dataColumnCount(), 3);
        EXPECT_EQ(engineBlock<SSPAGEBLOCK>().rowTotal(), 1);
    }
}

}  // namespace
}  // namespace zolva::engine::table
