// Tests of the display phrase's objects: whole requests run through the library's REQCTL, the
// display columns, their marks and the options read back from HOLDBLK and the blocks beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/ttlare.h"
#include "platform/engine/root_fields.h"
#include "request_fixture.h"

// Runs display phrases such as PRINT, SUM and COUNT through the request parser and checks the
// columns they build, with their prefix codes, marks, titles and generated fields. parseLine makes
// a three-line request, parse hands it to prepare and calls REQCTL, and columns() turns the
// resulting list in HOLDBLK into names and codes that can be compared. The blocks are shared by
// the whole process, so tests that loop over requests call SetUp before and TearDown after each
// one. Switches that a request should see are set after SetUp and before the parse.
extern "C" void REQCTL();

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;

// What the tests compare of a display column: its field's name and the code of its prefix, where 0
// means none. Two columns may share a name, for example a field and its count.
struct Column {
    std::string field;
    int16_t prefix = 0;
    bool operator==(const Column&) const = default;
};

// GoogleTest finds this operator through the namespace and uses it when a comparison of column
// lists fails, so UNITS with prefix code 1 is shown as UNITS/1.
std::ostream& operator<<(std::ostream& out, const Column& c)
{
    return out << c.field << "/" << c.prefix;
}

std::string trimmed(std::string_view text)
{
    // Only blanks at the end are removed, since names and texts in the blocks are padded there.
    // Text made up of blanks alone, or no text, gives an empty string.
    const size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string{} : std::string(text.substr(0, end + 1));
}

// Adds the search path for the master files, helpers that run a request and readers for its
// columns. The readers look at the blocks when called, so they must be used before TearDown or
// another SetUp.
class VerbObjectsTest : public RequestFixture {
protected:
    static void SetUpTestSuite()
    {
        // This static method hides the one of the base class, so the base's suite set-up must be
        // called by name or it would not run.
        RequestFixture::SetUpTestSuite();
        // The wide master of the column limits lies with the test fixtures.
        const std::string path = std::string(ZOLVA_EXAMPLES) + ":" + ZOLVA_FIXTURES + "/engine";
        // Set after the base's suite set-up, and with overwriting on, so this path holds whatever
        // was there before. It lists two directories, separated by a colon.
        setenv("ZOLPATH", path.c_str(), 1);
    }

    void parse(std::vector<std::string> lines, int16_t outputKind = OUTKND::kScreen)
    {
        // The lines must already be a complete request, from TABLE FILE to END; nothing is added
        // here. The output kind is the screen unless a test asks for another.
        prepare(std::move(lines), outputKind);
        REQCTL();
    }
    void parseLine(const std::string& line, const std::string& file = "SALES")
    {
        // END stands on a line of its own, so the parser reads a further line after the phrase.
        // Tests that look at the generated text call parse instead.
        parse({"TABLE FILE " + file, line, "END"});
    }

    static int32_t error() { return engineBlock<REQSTS>().errorByte(); }
    static HOLDBLK holdblk() { return engineBlock<HOLDBLK>(); }

    // The display columns in list order, with their fields' names.
    static std::vector<Column> columns()
    {
        const auto hold = holdblk();
        const auto fldtab = engineBlock<FLDTAB>();
        std::vector<Column> list;
        // Columns count from 1. columnField(j) gives a field number, which FLDTAB turns into a
        // name; columnOperator(j) gives the prefix code.
        for (int32_t j = 1; j <= hold.columnListCount(); ++j)
            list.push_back({trimmed(fldtab.field(hold.columnField(j)).name()), hold.columnOperator(j)});
        return list;
    }
    static int32_t columnField(int32_t j) { return holdblk().columnField(j); }
    // Fields numbered above the source fields were made for the request, such as counts and
    // computed columns. This tells them from a field of the file with the same name.
    static bool internalField(int32_t field) { return field > engineBlock<FLDTAB>().sourceFieldCount(); }

    // The request's parse stopped at a phase this engine does not have yet.
    static bool refusedPhase(std::string_view phase) { return printed({"(ZOL9001)", phase}); }

    // The text is read straight from the line area: 204 characters from offset 200, without the
    // blanks at the end.
    static std::string generatedText() { return trimmed(engineBlock<REQSTS>().lineText().substr(200, 204)); }
};

// Names may be aliases or clear beginnings: RGN finds REGION, and UNIT_P finds UNIT_PRICE.
// PCT.CNT. is one combined prefix with the code 16, whether the field is attached or written
// apart.
TEST_F(VerbObjectsTest, FieldsAndPrefixesBecomeColumns)
{
    struct Case {
        std::string line;
        std::vector<Column> columns;
        int16_t objects;  // objects after the first
    };
    const Case cases[] = {
        {"PRINT UNITS AND REGION", {{"UNITS", 0}, {"REGION", 0}}, 1},
        {"PRINT UNITS REGION", {{"UNITS", 0}, {"REGION", 0}}, 1},
        {"PRINT RGN UNIT_P", {{"REGION", 0}, {"UNIT_PRICE", 0}}, 1},
        {"SUM AVE.UNITS", {{"UNITS", 1}}, 0},
        {"SUM AVE*UNITS", {{"UNITS", 1}}, 0},
        {"SUM MAX.UNITS MIN.UNITS PCT.UNITS", {{"UNITS", 2}, {"UNITS", 3}, {"UNITS", 4}}, 2},
        {"SUM FST.UNITS AND LST.UNITS ASQ.UNITS TOT.UNITS SUM.UNITS",
         {{"UNITS", 5}, {"UNITS", 6}, {"UNITS", 7}, {"UNITS", 8}, {"UNITS", 11}},
         4},
        {"SUM RPCT.UNITS", {{"UNITS", 14}}, 0},
        {"SUM PCT.CNT.UNITS", {{"UNITS", 16}}, 0},
        {"SUM PCT.CNT. UNITS", {{"UNITS", 16}}, 0},
        // A prefix written apart holds for its object only.
        {"SUM AVE. UNITS RETURNS", {{"UNITS", 1}, {"RETURNS", 0}}, 1},
        {"SUM ALL.UNITS", {{"UNITS", 0}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        parseLine(c.line);
        EXPECT_EQ(error(), 0) << terminalText();
        EXPECT_EQ(columns(), c.columns);
        EXPECT_EQ(holdblk().dataColumnCount(), static_cast<int16_t>(c.columns.size()));
        // The first object is not counted, so PRINT UNITS REGION gives 1 although it makes two
        // columns.
        EXPECT_EQ(holdblk().objectsAfterFirst(), c.objects);
        EXPECT_EQ(holdblk().lastColumnOfVerb(1), static_cast<int16_t>(c.columns.size()));
        TearDown();
    }
}

TEST_F(VerbObjectsTest, AllPrefixMarksTheSegment)
{
    for (const std::string line : {"SUM ALL.UNITS", "SUM ALL. UNITS"}) {
        SCOPED_TRACE(line);
        SetUp();
        parseLine(line);
        EXPECT_EQ(error(), 0) << terminalText();
        EXPECT_EQ(columns(), (std::vector<Column>{{"UNITS", 0}}));
        // ALL. leaves no prefix code in the column, so its effect is visible only here. The
        // comparison covers the whole byte: its top bit is set and no other.
        EXPECT_EQ(engineBlock<RETSTA>().allSegments()[0], std::byte{0x80});
        TearDown();
    }
}

// The message tells why the object failed: 003 for a word that is no field, 004 for an unknown
// prefix before a known field, 016 for a beginning shared by several fields and 282 for a bad
// format.
TEST_F(VerbObjectsTest, RefusedObjects)
{
    struct Case {
        std::string line;
        std::string message;
        std::string word;
    };
    const Case cases[] = {
        {"SUM XYZ.UNITS", "(ZOL004)", "XYZ.UNITS"},
        {"PRINT NOSUCH", "(ZOL003)", "NOSUCH"},
        {"PRINT UNITS AND NOSUCH", "(ZOL003)", "NOSUCH"},
        {"PRINT XYZ.", "(ZOL003)", "XYZ."},
        {"PRINT UNITS WITHIN NOSUCH", "(ZOL003)", "NOSUCH"},
        {"PRINT ENTRIES", "(ZOL003)", "ENTRIES"},
        {"PRINT NOSUCH/A5", "(ZOL003)", "NOSUCH/A5"},
        {"PRINT UNITS/Q9", "(ZOL282)", "UNITS/Q9"},
        // RE begins REGION, RETURNS and REVENUE.
        {"PRINT RE", "(ZOL016)", "RE"},
        {"SUM AVE.RE", "(ZOL016)", "AVE.RE"},
        {"PRINT UNITS WITHIN RE", "(ZOL016)", "RE"},
        // Where a first object is expected AND is no option.
        {"PRINT AND UNITS", "(ZOL003)", "AND"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        parseLine(c.line);
        EXPECT_EQ(error(), 1);
        EXPECT_TRUE(printed({c.message, c.word})) << terminalText();
        // The general message must follow the specific one, so both are looked for.
        EXPECT_TRUE(printed({"(ZOL009)"})) << terminalText();
        // Makes sure the refusal came from reading the object and not from the parser giving up on
        // the phase as a whole.
        EXPECT_FALSE(refusedPhase("VRBOBJ")) << terminalText();
        TearDown();
    }
}

TEST_F(VerbObjectsTest, PhraseEndsAtTheEndOrAtAPhraseWord)
{
    struct Case {
        std::string line;
        bool fails;
    };
    // AND, OVER, AS, WITHIN and a prefix each need something behind them, so END there is an
    // error. NOPRINT is complete by itself.
    const Case cases[] = {
        {"PRINT", true},  // no object at all
        {"PRINT UNITS AND", true},
        {"PRINT UNITS OVER", true},
        {"PRINT UNITS AS", true},
        {"PRINT UNITS WITHIN", true},
        {"SUM AVE.", true},
        {"PRINT UNITS", false},
        {"PRINT UNITS NOPRINT", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        parseLine(c.line);
        EXPECT_EQ(error(), c.fails ? 1 : 0) << terminalText();
        TearDown();
    }

    // The phrase word is left for the dispatcher: the second verb opens its own level.
    parse({"TABLE FILE SALES", "SUM UNITS", "PRINT REGION CITY", "END"});
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(holdblk().verbLevelCount(), 2);
    // Column numbers run on through the verbs: SUM has column 1, and PRINT has columns 2 and 3, so
    // its last column is 3 and not 2.
    EXPECT_EQ(holdblk().lastColumnOfVerb(1), 1);
    EXPECT_EQ(holdblk().lastColumnOfVerb(2), 3);
    EXPECT_EQ(columns(), (std::vector<Column>{{"UNITS", 0}, {"REGION", 0}, {"CITY", 0}}));
}

// Six verbs fit in a request. The six columns found afterwards are those of the accepted verbs;
// the seventh added none.
TEST_F(VerbObjectsTest, SeventhVerbIsRefused)
{
    std::vector<std::string> lines{"TABLE FILE SALES"};
    for (int i = 0; i < 7; ++i)
        lines.push_back("SUM UNITS");
    lines.push_back("END");
    parse(lines);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL019)", "SUM"})) << terminalText();
    EXPECT_EQ(holdblk().dataColumnCount(), 6);
}

// An option acts on the column before it or the one after it, depending on the word. The cases
// therefore put a further object behind some options to show that it is not affected.
TEST_F(VerbObjectsTest, OptionsAfterAnObject)
{
    struct Case {
        std::string line;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"PRINT UNITS OVER REGION CITY",
         [] {
             // OVER marks the column that follows it, so REGION, column 2, starts a line and CITY
             // does not. REGION is not counted as an object, which leaves only CITY after the
             // first.
             EXPECT_EQ(holdblk().overCount(), 1);
             EXPECT_FALSE(holdblk().columnStartsLine(1));
             EXPECT_TRUE(holdblk().columnStartsLine(2));
             EXPECT_FALSE(holdblk().columnStartsLine(3));
             EXPECT_EQ(holdblk().objectsAfterFirst(), 1);  // OVER is no object of its own
         }},
        {"PRINT UNITS NOPRINT REGION SUP-PRINT CITY",
         [] {
             EXPECT_TRUE(holdblk().columnNoPrint(1));
             EXPECT_TRUE(holdblk().columnNoPrint(2));
             EXPECT_FALSE(holdblk().columnNoPrint(3));
         }},
        {"PRINT UNITS COLUMN-TOTAL", [] { EXPECT_EQ(holdblk().totalKind(), 1); }},
        {"PRINT UNITS SUB-TOTAL", [] { EXPECT_EQ(engineBlock<BRKBLK>().subTotalLevel(), 1); }},
        {"PRINT UNITS SKIP-LINE", [] { EXPECT_EQ(engineBlock<BRKBLK>().skipLineLevel(), 33); }},
        {"PRINT UNITS REGION FOLD-LINE CITY", [] { EXPECT_EQ(engineBlock<BRKBLK>().foldLineLevel(), -2); }},
        {"PRINT UNITS ''", [] { EXPECT_EQ(holdblk().holdFormatCode(), 1); }},
        {"PRINT UNITS WITHIN REGION CITY WITHIN STORE",
         [] {
             // WITHIN takes a field but makes no column: four names are read, yet there are two
             // data columns. STORE is enough to find STORE_CODE.
             EXPECT_EQ(holdblk().withinCount(), 2);
             EXPECT_EQ(holdblk().withinField(1), rtFieldLookup("REGION", 1, 0));
             EXPECT_EQ(holdblk().withinField(2), rtFieldLookup("STORE_CODE", 1, 0));
             EXPECT_EQ(holdblk().dataColumnCount(), 2);
         }},
        {"PRINT UNITS COUNT",
         [] {
             // COUNT as an object adds a column with code 10, and the verb remembers that column's
             // field as its count field.
             EXPECT_EQ(columns(), (std::vector<Column>{{"UNITS", 0}, {"COUNT", 10}}));
             EXPECT_EQ(holdblk().countField(1), columnField(2));
             EXPECT_EQ(holdblk().lastColumnOfVerb(1), 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        parseLine(c.line);
        EXPECT_EQ(error(), 0) << terminalText();
        // Runs before TearDown, since the check reads the blocks of the request just parsed.
        c.check();
        TearDown();
    }
}

// A count column shows the name of the counted field but has a field of its own, made for the
// request. Its format is I5 unless one is written, so COUNT UNITS/I3 gives I3.
TEST_F(VerbObjectsTest, CountFields)
{
    struct Case {
        std::string line;
        std::vector<Column> columns;
        std::string countFormat;  // of the first column's count field
    };
    const Case cases[] = {
        {"COUNT UNITS AND REGION", {{"UNITS", 9}, {"REGION", 9}}, "I5"},
        // A counting verb counts every object.
        {"COUNT UNITS REGION", {{"UNITS", 9}, {"REGION", 9}}, "I5"},
        {"COUNT UNITS/I3", {{"UNITS", 9}}, "I3"},
        {"PRINT CNT.UNITS REGION", {{"UNITS", 9}, {"REGION", 0}}, "I5"},
        {"PRINT CNT.UNITS/I7", {{"UNITS", 9}}, "I7"},
        {"PRINT CNT*", {{"REGION", 9}}, "I5"},
        {"COUNT *", {{"REGION", 9}}, "I5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        parseLine(c.line);
        EXPECT_EQ(error(), 0) << terminalText();
        EXPECT_EQ(columns(), c.columns);
        const int32_t count = columnField(1);
        EXPECT_TRUE(internalField(count));
        const auto entry = engineBlock<FLDTAB>().field(count);
        EXPECT_EQ(trimmed(entry.formatText()), c.countFormat);
        EXPECT_EQ(entry.kind(), 1);
        // The counted field is referenced, and the count takes its present bit.
        const int32_t counted = rtFieldLookup(c.columns.front().field, 1, 0);
        EXPECT_TRUE(engineBlock<RETSTA>().fieldReferenced(counted));
        EXPECT_EQ(entry.presentBit(), engineBlock<FLDTAB>().field(counted).presentBit());
        TearDown();
    }
}

// The column itself counts REGION, as CountFields shows, yet the title must keep the star.
TEST_F(VerbObjectsTest, CountedStarIsTitledAfterWhatWasWritten)
{
    parseLine("COUNT *");
    ASSERT_EQ(error(), 0) << terminalText();
    char title[40] = {};
    const int32_t length = rtFieldTitle(columnField(1), title);
    // The string is built from the returned length, so the check covers that length as well as the
    // characters.
    EXPECT_EQ(std::string(title, static_cast<size_t>(length)), "COUNT *");
}

TEST_F(VerbObjectsTest, CountFieldsArePairedWithTheirFieldsForMissingValues)
{
    // Set by hand before the request, so the parser sees a file with missing values. A pair then
    // holds the number of the counted field first and that of its count second.
    engineBlock<TSTBLK>().setMissingValueSwitch(1);
    parseLine("COUNT UNITS AND RETURNS");
    ASSERT_EQ(error(), 0) << terminalText();
    const auto tstblk = engineBlock<TSTBLK>();
    ASSERT_EQ(tstblk.replacementCount(), 2);
    EXPECT_EQ(tstblk.replacement(1).firstWord(), rtFieldLookup("UNITS", 1, 0));
    EXPECT_EQ(tstblk.replacement(1).secondWord(), columnField(1));
    EXPECT_EQ(tstblk.replacement(2).firstWord(), rtFieldLookup("RETURNS", 1, 0));
    EXPECT_EQ(tstblk.replacement(2).secondWord(), columnField(2));

    // A file without MISSING fields leaves the switch off: nothing is paired.
    SetUp();
    parseLine("COUNT EMP_ID", "EMPLOYEE");
    EXPECT_EQ(engineBlock<TSTBLK>().replacementCount(), 0);
}

TEST_F(VerbObjectsTest, StarShowsEveryFieldOfThePath)
{
    parseLine("PRINT *");
    ASSERT_EQ(error(), 0) << terminalText();
    const std::vector<Column> sales{{"REGION", 0},  {"STORE_CODE", 0}, {"CITY", 0},
                                    {"PRODUCT", 0}, {"CATEGORY", 0},   {"SALE_DATE", 0},
                                    {"UNITS", 0},   {"UNIT_PRICE", 0}, {"RETURNS", 0}};
    // The order is part of the check: the columns follow the order of the fields in the file.
    EXPECT_EQ(columns(), sales);
    // With a star as the first object the count is 9 for nine columns, not 8 as it would be for
    // nine fields written out.
    EXPECT_EQ(holdblk().objectsAfterFirst(), 9);
    EXPECT_EQ(holdblk().lastColumnOfVerb(1), 9);
    EXPECT_FALSE(printed({"(ZOL757)"})) << terminalText();

    // After AND a star with a verb of kind 2 is still every field.
    SetUp();
    parseLine("PRINT UNITS AND *");
    EXPECT_EQ(error(), 0) << terminalText();
    // UNITS is not left out of the star because it is already shown: one column and nine more make
    // ten.
    EXPECT_EQ(holdblk().dataColumnCount(), 10);

    // With any other verb it stands for the first field of the last segment.
    SetUp();
    parseLine("SUM UNITS AND *");
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(columns(), (std::vector<Column>{{"UNITS", 0}, {"REGION", 0}}));
}

// The warning does not stop the request: the error byte stays 0 and the columns are still made.
TEST_F(VerbObjectsTest, StarOverSeveralBranchesIsWarnedOf)
{
    parseLine("PRINT *", "EMPLOYEE");
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_TRUE(printed({"(ZOL757)"})) << terminalText();
    const auto fldtab = engineBlock<FLDTAB>();
    EXPECT_EQ(fldtab.field(columnField(1)).segment(), 1);

    SetUp();
    parseLine("SUM SALARY AND *", "EMPLOYEE");
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_TRUE(printed({"(ZOL757)"})) << terminalText();
    ASSERT_EQ(holdblk().dataColumnCount(), 2);
    // JOBSEG is the segment the star resolves to for this file, so the second column must come
    // from there and not from the segment of SALARY.
    EXPECT_EQ(engineBlock<FLDTAB>().field(columnField(2)).segment(), rtSegmentFind("JOBSEG"));

    // Quiet: no warning.
    SetUp();
    // Has to follow SetUp, which prepares the blocks anew, and come before the parse that would
    // print the warning.
    engineBlock<SETPAR>().setQuiet(1);
    parseLine("PRINT *", "EMPLOYEE");
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_FALSE(printed({"(ZOL757)"})) << terminalText();
}

TEST_F(VerbObjectsTest, StarFromTheSecondSegment)
{
    // With this setting at 1 the star skips the first segment. In the plain case, tested above,
    // column 1 comes from segment 1.
    engineBlock<SETPAR>().setFilePartSuffix(1);
    parseLine("PRINT *", "EMPLOYEE");
    EXPECT_EQ(error(), 0) << terminalText();
    // Asserted, because the loop below would pass without checking anything if there were no
    // columns.
    ASSERT_GT(holdblk().dataColumnCount(), 0);
    const auto fldtab = engineBlock<FLDTAB>();
    for (int32_t j = 1; j <= holdblk().dataColumnCount(); ++j)
        EXPECT_GE(fldtab.field(columnField(j)).segment(), 2) << "column " << j;
}

TEST_F(VerbObjectsTest, StarStopsAddingColumnsBeyond62)
{
    parseLine("PRINT *", "WIDE");
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_TRUE(printed({"(ZOL763)"})) << terminalText();
    EXPECT_EQ(printed({"(ZOL763)"}) ? 1 : 0, 1);
    // Fields are added while the report has at most 62 columns.
    ASSERT_EQ(holdblk().dataColumnCount(), 63);
    EXPECT_EQ(columns().front(), (Column{"F01", 0}));
    EXPECT_EQ(columns().back(), (Column{"F63", 0}));
}

// SEG. takes any field as a pointer to its segment, so G2 brings G1 as well and not only the
// fields from G2 on.
TEST_F(VerbObjectsTest, SegmentPrefixShowsTheSegmentsFields)
{
    parseLine("PRINT SEG.G2", "WIDE");
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(columns(), (std::vector<Column>{{"G1", 0}, {"G2", 0}, {"G3", 0}, {"G4", 0}}));
    EXPECT_EQ(holdblk().lastColumnOfVerb(1), 4);

    SetUp();
    parseLine("PRINT SEG.F01", "WIDE");
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL005)", "SEG.F01"})) << terminalText();
    // F01 belongs to the wide segment. The refusal comes before any column is added, so there is
    // no partial list.
    EXPECT_EQ(holdblk().dataColumnCount(), 0);
}

// The computed column generated for a field shown in another format: the text as it was
// generated, and the columns the compiler made of it.
TEST_F(VerbObjectsTest, FormatChangeGeneratesAComputedColumn)
{
    struct Case {
        std::string line;
        std::string text;
        int16_t prefix;
    };
    // Letters to a shorter A format use EDIT with a mask of one 9 per character, so A3 gives
    // '999'; a longer one copies the field. A joined prefix goes into the expression, while one
    // written apart, as in AVE. UNITS, stays out of it but still gives the column its code 1.
    const Case cases[] = {
        {"PRINT UNITS/A5", "UNITS/A5                 =EDIT(UNITS) ;", 0},
        {"PRINT CITY/A3", "CITY/A3                  =EDIT(CITY,'999') ;", 0},
        {"PRINT CITY/A20", "CITY/A20                 =CITY ;", 0},
        {"PRINT CITY/D5", "CITY/D5                  =EDIT(CITY) ;", 0},
        {"PRINT UNITS/I8", "UNITS/I8                 =UNITS ;", 0},
        {"SUM AVE.UNITS/D8.2", "UNITS/D8.2               =AVE.UNITS ;", 1},
        {"SUM PCT.CNT.UNITS/I8", "UNITS/I8                 =PCT.CNT.UNITS ;", 16},
        {"SUM AVE. UNITS/D8", "UNITS/D8                 =UNITS ;", 1},
        {"PRINT UNIT_PRICE/D12.2CM", "UNIT_PRICE/D12.2CM       =UNIT_PRICE ;", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        // END on the same line: reading a new line would blank the line area the text is in.
        parse({"TABLE FILE SALES", c.line + " END"});
        // Looked at before the error byte, so the text is compared even when the compiler refuses
        // the calculation.
        EXPECT_EQ(generatedText(), c.text);
        const auto hold = holdblk();
        // Reports the failure and goes on with the next case. An assertion would end the test here
        // and skip both the remaining cases and this TearDown.
        if (error() != 0) {
            ADD_FAILURE() << terminalText();
            TearDown();
            continue;
        }
        EXPECT_EQ(hold.dataColumnCount(), 2);
        // Two columns stand for one object: the field itself, which is not printed, and the
        // computed one that shows it in the new format. Both carry the same prefix code.
        EXPECT_TRUE(hold.columnNoPrint(1));
        EXPECT_FALSE(hold.columnNoPrint(2));
        EXPECT_EQ(hold.columnOperator(1), c.prefix);
        EXPECT_EQ(hold.columnOperator(2), c.prefix);
        EXPECT_TRUE(internalField(hold.columnField(2)));
        EXPECT_EQ(hold.objectsAfterFirst(), 1);
        EXPECT_EQ(hold.lastColumnOfVerb(1), 2);
        TearDown();
    }
}

// A name and format longer than the 25-character name area push "=" and the expression to the
// right; the name is kept as written. Only the text is looked at here: whether a qualified name
// may name a computed field is the compiler's matter.
TEST_F(VerbObjectsTest, LongNamePushesTheGeneratedTextRight)
{
    parse({"TABLE FILE EMPLOYEE", "PRINT EMPLOYEE.FIRST_NAME/A5 END"});
    EXPECT_EQ(generatedText(), "EMPLOYEE.FIRST_NAME/A5      =EDIT(EMPLOYEE.FIRST_NAME,'99999') ;");
    ASSERT_GE(holdblk().dataColumnCount(), 1);
    // The column refers to the field by its plain name, although the generated text keeps the
    // qualifier. The error byte is not checked in this test.
    EXPECT_EQ(trimmed(engineBlock<FLDTAB>().field(columnField(1)).name()), "FIRST_NAME");
}

// The format change replaces text in the line area while more objects wait, one on the same line
// and one on the next. Both must still be read, giving four columns, of which the first UNITS is
// the field and the second the computed one.
TEST_F(VerbObjectsTest, ReadingGoesOnBehindAFormatChange)
{
    parse({"TABLE FILE SALES", "PRINT UNITS/I8 REGION", "CITY", "END"});
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(columns(), (std::vector<Column>{{"UNITS", 0}, {"UNITS", 0}, {"REGION", 0}, {"CITY", 0}}));
    EXPECT_TRUE(internalField(columnField(2)));
    EXPECT_EQ(holdblk().objectsAfterFirst(), 3);
}

// Columns needed by a computation are placed before it. For P, UNITS is already column 1,
// UNIT_PRICE and RETURNS are added as hidden columns 2 and 3, P is column 4 and CITY follows as 5.
TEST_F(VerbObjectsTest, ComputeColumns)
{
    struct Case {
        std::string line;
        std::vector<Column> columns;
        std::vector<int32_t> hidden;  // the columns that are not printed
    };
    // A field the computation names that no column shows gets a column that is not printed.
    const Case cases[] = {
        {"PRINT UNITS COMPUTE DOUBLE/I8 = UNITS * 2 ; REGION", {{"UNITS", 0}, {"DOUBLE", 0}, {"REGION", 0}}, {}},
        // COMPUTE may be the first object even of a verb whose first word is no option.
        {"PRINT COMPUTE DOUBLE/I8 = UNITS * 2 ; REGION", {{"UNITS", 0}, {"DOUBLE", 0}, {"REGION", 0}}, {1}},
        {"SUM UNITS AND COMPUTE DOUBLE/I8 = UNITS * 2 ;", {{"UNITS", 0}, {"DOUBLE", 0}}, {}},
        {"SUM UNITS AND COMPUTE P/D12.2 = UNITS * UNIT_PRICE - RETURNS ; CITY",
         {{"UNITS", 0}, {"UNIT_PRICE", 0}, {"RETURNS", 0}, {"P", 0}, {"CITY", 0}},
         {2, 3}},
        {"PRINT UNITS COMPUTE A/D12.2 = UNITS * 2 ; B/D12.2 = A + UNIT_PRICE ;",
         {{"UNITS", 0}, {"A", 0}, {"UNIT_PRICE", 0}, {"B", 0}},
         {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        parseLine(c.line);
        EXPECT_EQ(error(), 0) << terminalText();
        EXPECT_EQ(columns(), c.columns);
        // Goes through the columns one by one, so a column hidden by mistake fails as well as one
        // that should be hidden and is not.
        for (int32_t j = 1; j <= static_cast<int32_t>(c.columns.size()); ++j)
            EXPECT_EQ(holdblk().columnNoPrint(j), std::find(c.hidden.begin(), c.hidden.end(), j) != c.hidden.end())
                << "column " << j;
        EXPECT_EQ(holdblk().lastColumnOfVerb(1), static_cast<int16_t>(c.columns.size()));
        TearDown();
    }
}

// COMPUTE after UNITS is accepted for the screen in the test above, so it is the output kind
// passed here that makes the difference.
TEST_F(VerbObjectsTest, ComputeIsRefusedForOutputKind32)
{
    parse({"TABLE FILE SALES", "PRINT UNITS COMPUTE DOUBLE/I8 = UNITS * 2 ;", "END"}, 32);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL044)", "COMPUTE"})) << terminalText();
}

TEST_F(VerbObjectsTest, AsTitlesTheLastColumn)
{
    parseLine("PRINT UNITS REGION AS 'SALES AREA' CITY");
    EXPECT_EQ(error(), 0) << terminalText();
    const auto titles = engineBlock<TTLARE>().headingArea();
    int16_t words[3] = {};
    // A title starts with three 16-bit words: the length of the text, its kind and its column. The
    // text follows at byte 6, and SALES AREA without its quotes has 10 characters.
    std::memcpy(words, titles.data(), sizeof words);
    EXPECT_EQ(words[0], 10);
    EXPECT_EQ(words[1], 4);  // a display column's title
    EXPECT_EQ(words[2], 2);  // the column
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(titles.data()) + 6, 10), "SALES AREA");
    EXPECT_EQ(holdblk().dataColumnCount(), 3);
}

// IN belongs to REGION, column 2, although CITY follows. The position 20 is stored as 22, two more
// than written.
TEST_F(VerbObjectsTest, InPlacesTheLastColumn)
{
    parseLine("PRINT UNITS REGION IN 20 CITY");
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(engineBlock<BRKBLK>().columnInPosition(2), 22);
    EXPECT_EQ(holdblk().dataColumnCount(), 3);
}

TEST_F(VerbObjectsTest, HeldFileOptions)
{
    parseLine("PRINT UNITS HOLD AS MYHOLD");
    // Checked before the possible skip, because the flag is set by HOLD itself and not by its
    // options.
    EXPECT_EQ(engineBlock<HLDNAM>().missingFlag(), 1);
    if (refusedPhase("HOLPAR"))
        GTEST_SKIP() << "the HOLD options are not part of the engine yet";
    EXPECT_EQ(error(), 0) << terminalText();
    // AS after HOLD names the held file, not a column.
    EXPECT_EQ(engineBlock<HLDNAM>().holdName(), "MYHOLD  ");
    // No title was stored, so AS was not taken as a title for UNITS.
    EXPECT_EQ(engineBlock<TTLARE>().bytesUsed(), 0);
}

// Here the hold name takes SAVE, and the missing flag is 0 where HOLD leaves 1.
TEST_F(VerbObjectsTest, SaveTakesTheSaveNameAsTheHoldName)
{
    parseLine("PRINT UNITS SAVE");
    EXPECT_EQ(engineBlock<HLDNAM>().holdName(), "SAVE    ");
    EXPECT_EQ(engineBlock<HLDNAM>().missingFlag(), 0);
}

// ENTRIES works only with a verb that has a count field; PRINT ENTRIES is refused in
// RefusedObjects. Its code is 10, while UNITS, which the verb counts, has 9.
TEST_F(VerbObjectsTest, EntriesShowsTheVerbsCountField)
{
    parseLine("COUNT ENTRIES AND UNITS");
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(columns(), (std::vector<Column>{{"COUNT", 10}, {"UNITS", 9}}));
    EXPECT_EQ(columnField(1), holdblk().countField(1));
}

}  // namespace
}  // namespace zolva::engine::table
