// Tests of the sort phrases BY, ACROSS, ON and RANKED: whole requests run through the library's
// REQCTL, the sort list, break options and marks read back from the blocks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forblk.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/whntab.h"
#include "platform/engine/root_fields.h"
#include "request_fixture.h"

// Runs one small TABLE request per case and checks how the sort phrases were stored or refused.
// Each test passes its phrases to parse(), which frames them as a full request, prepares it
// through the fixture and calls REQCTL; the results are then read from the engine blocks, the
// error flag and the terminal text. The blocks are shared engine state, so a test that runs
// several requests calls again() before each further one. Tables of cases cover the many single
// options and refusals, while the separate tests cover limits, generated fields and phrases that
// hand over to other parts of the engine.
extern "C" void REQCTL();

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;

// Returns the field number by which the blocks refer to a field. Looking it up by name keeps the
// expected values independent of the order in which the fields are numbered.
int32_t field(std::string_view name)
{
    return rtFieldLookup(name, 1, 0);
}

class SortPhrasesTest : public RequestFixture {
protected:
    // Takes the lines by value because it frames them with the TABLE line and END before moving
    // them on. prepare() has to come before REQCTL(), which takes no arguments and so works on
    // what was set up. The error flag is not checked here, since many callers expect a refusal.
    void parse(std::vector<std::string> lines, int16_t outputKind = OUTKND::kScreen)
    {
        lines.insert(lines.begin(), "TABLE FILE SALES");
        lines.emplace_back("END");
        prepare(std::move(lines), outputKind);
        REQCTL();
    }
    static BRKBLK brk() { return engineBlock<BRKBLK>(); }
    // The message number as the terminal shows it.
    static std::string mark(int32_t number)
    {
        std::string digits = std::to_string(number);
        // Numbers below 100 are filled with zeros to three digits: 9 gives (ZOL009), 44 gives
        // (ZOL044) and 777 stays as it is. Without this the expected text for a low number would
        // not match the terminal.
        if (digits.size() < 3)
            digits.insert(0, 3 - digits.size(), '0');
        return "(ZOL" + digits + ")";
    }
};

TEST_F(SortPhrasesTest, SortFieldsWithOrderWordsAndVerbCounts)
{
    // TOP without a number is the same as HIGHEST, so both PRODUCT and CITY are sorted in
    // descending order.
    parse({"PRINT UNITS", "BY REGION BY HIGHEST PRODUCT NOPRINT", "BY TOP CITY"});
    ASSERT_EQ(error(), 0) << terminalText();
    const auto b = brk();
    EXPECT_EQ(b.keyField(1), field("REGION"));
    EXPECT_EQ(b.keyOrder(1), 0);
    EXPECT_EQ(b.keyField(2), field("PRODUCT"));
    // The order value is a sum: 1 for descending plus 2 for not printed. HIGHEST with NOPRINT
    // therefore gives 3, TOP alone gives 1 and a plain BY gives 0.
    EXPECT_EQ(b.keyOrder(2), 3);  // descending and not printed
    EXPECT_EQ(b.keyField(3), field("CITY"));
    EXPECT_EQ(b.keyOrder(3), 1);
    // The PRINT level's hidden counter key comes behind the three.
    EXPECT_EQ(b.sortKeyCount(), 4);
    const auto retsta = engineBlock<RETSTA>();
    for (std::string_view name : {"REGION", "PRODUCT", "CITY"})
        EXPECT_TRUE(retsta.fieldReferenced(field(name))) << name;
}

// Each case sets options on a request that shows UNITS and RETURNS, in that order. Display column
// 1 is therefore UNITS and column 2 is RETURNS wherever a case names a column by number.
TEST_F(SortPhrasesTest, OptionsSetTheirLevels)
{
    struct Case {
        const char* name;
        std::vector<std::string> phrases;  // behind PRINT UNITS RETURNS
        // Receives the block as it stands after the request. A case that needs another block, such
        // as HOLDBLK or RETSTA, fetches it inside its own check.
        std::function<void(const BRKBLK&)> check;
    };
    // Levels count the sort fields from 1, so an option behind BY REGION BY PRODUCT lands on level
    // 2. Two values fall outside that range: FOLD-LINE on a display column stores the negated
    // column number, -2 for RETURNS, and SKIP-LINE on a field that is no sort field stores 33, one
    // more than the 32 possible levels.
    const std::vector<Case> cases{
        {"SKIP-LINE", {"BY REGION BY PRODUCT SKIP-LINE"}, [](const BRKBLK& b) { EXPECT_EQ(b.skipLineLevel(), 2); }},
        {"PAGE-BREAK",
         {"BY REGION PAGE-BREAK"},
         [](const BRKBLK& b) {
             EXPECT_EQ(b.pageBreakLevel(), 1);
             // No SUB-TOTAL comes before this PAGE-BREAK, so the flag stays 0; the next case is
             // its counterpart.
             EXPECT_EQ(b.pageBreakUnderSubTotal(), 0);
         }},
        {"PAGE-BREAK after SUB-TOTAL",
         {"BY REGION SUB-TOTAL BY PRODUCT PAGE-BREAK"},
         [](const BRKBLK& b) {
             EXPECT_EQ(b.pageBreakLevel(), 2);
             EXPECT_EQ(b.pageBreakUnderSubTotal(), 1);
             // The flag is not a MULTI-LINE bit.
             for (int32_t k = 1; k <= 32; ++k)
                 EXPECT_FALSE(b.multiLine(k)) << k;
         }},
        {"SUB-TOTALS is SUB-TOTAL",
         {"BY REGION BY PRODUCT SUB-TOTALS"},
         [](const BRKBLK& b) {
             // SUB-TOTAL and SUBTOTAL share this level value. Only the mark of the level tells
             // them apart: it is off here and on in the SUBTOTAL case below.
             EXPECT_EQ(b.subTotalLevel(), 2);
             EXPECT_FALSE(b.subtotalMark(2));
         }},
        {"the deepest SUB-TOTAL stays",
         {"BY REGION BY PRODUCT SUB-TOTAL", "ON REGION SUB-TOTAL"},
         [](const BRKBLK& b) { EXPECT_EQ(b.subTotalLevel(), 2); }},
        {"SUBTOTAL marks its level",
         {"BY REGION SUBTOTAL"},
         [](const BRKBLK& b) {
             EXPECT_EQ(b.subTotalLevel(), 1);
             EXPECT_TRUE(b.subtotalMark(1));
         }},
        {"SUMMARIZE",
         {"BY REGION BY PRODUCT SUMMARIZE"},
         [](const BRKBLK& b) {
             // SUMMARIZE and RECOMPUTE are paired in the same way: one shared level, with the mark
             // set only for RECOMPUTE.
             EXPECT_EQ(b.summarizeLevel(), 2);
             EXPECT_FALSE(b.subtotalMark(2));
         }},
        {"RECOMPUTE marks its level",
         {"BY REGION RECOMPUTE"},
         [](const BRKBLK& b) {
             EXPECT_EQ(b.summarizeLevel(), 1);
             EXPECT_TRUE(b.subtotalMark(1));
         }},
        {"UNDER-LINE", {"BY REGION BY CITY UNDER-LINE"}, [](const BRKBLK& b) { EXPECT_EQ(b.underLineLevel(), 2); }},
        {"REPAGE", {"BY REGION REPAGE"}, [](const BRKBLK& b) { EXPECT_EQ(b.repageLevel(), 1); }},
        {"FOLD-LINE of a sort field",
         {"BY REGION BY CITY FOLD-LINE"},
         [](const BRKBLK& b) { EXPECT_EQ(b.foldLineLevel(), 2); }},
        {"FOLD-LINE of a display column",
         {"BY REGION", "ON RETURNS FOLD-LINE"},
         [](const BRKBLK& b) { EXPECT_EQ(b.foldLineLevel(), -2); }},
        {"ON applies to the level of the sort field",
         {"BY REGION BY PRODUCT", "ON REGION PAGE-BREAK SKIP-LINE"},
         [](const BRKBLK& b) {
             // ON goes by the field it names, not by the last sort field. REGION is level 1, so
             // both options land there although PRODUCT has opened level 2.
             EXPECT_EQ(b.pageBreakLevel(), 1);
             EXPECT_EQ(b.skipLineLevel(), 1);
         }},
        {"ON a field that is no sort field skips after every line",
         {"BY REGION", "ON UNITS SKIP-LINE"},
         [](const BRKBLK& b) { EXPECT_EQ(b.skipLineLevel(), 33); }},
        {"ON NOPRINT",
         {"BY REGION BY PRODUCT", "ON PRODUCT NOPRINT"},
         [](const BRKBLK& b) { EXPECT_EQ(b.keyOrder(2), 2); }},
        {"NOPRINT of a repeated field goes to its next place",
         {"BY REGION NOPRINT BY REGION NOPRINT"},
         [](const BRKBLK& b) {
             // Both levels hold the same field, so the second NOPRINT must move past the first
             // match. If it stopped there, level 1 would be marked twice and level 2 would still
             // read 0.
             EXPECT_EQ(b.keyOrder(1), 2);
             EXPECT_EQ(b.keyOrder(2), 2);
         }},
        {"COLUMN-TOTAL",
         {"BY REGION COLUMN-TOTAL"},
         [](const BRKBLK& b) {
             // The total is recorded in two blocks under different codes, 2 here and 1 in HOLDBLK,
             // so a change has to keep both in step.
             EXPECT_EQ(b.tableTotalKind(), 2);
             EXPECT_EQ(engineBlock<HOLDBLK>().totalKind(), 1);
         }},
        {"AND and OVER are passed over",
         {"BY REGION SKIP-LINE AND UNDER-LINE OVER"},
         [](const BRKBLK& b) {
             // Both options belong to level 1. The trailing OVER has no option behind it and still
             // raises no error.
             EXPECT_EQ(b.skipLineLevel(), 1);
             EXPECT_EQ(b.underLineLevel(), 1);
         }},
        {"SUB-TOTAL A AN B: A and AN are AND",
         {"BY REGION SUB-TOTAL UNITS A AN RETURNS"},
         [](const BRKBLK& b) {
             // The switch says that the subtotal is limited to listed columns; the two column
             // flags say which ones they are.
             EXPECT_EQ(b.totalColumnSwitch(), 1);
             EXPECT_TRUE(b.totalColumn(1));
             EXPECT_TRUE(b.totalColumn(2));
         }},
        {"a field list ends at an option",
         {"BY REGION SUBTOTAL RETURNS PAGE-BREAK"},
         [](const BRKBLK& b) {
             // UNITS is not in the list, so its column stays unmarked. PAGE-BREAK ends the list
             // but must not be used up by it, or the page break level would stay 0.
             EXPECT_FALSE(b.totalColumn(1));
             EXPECT_TRUE(b.totalColumn(2));
             EXPECT_EQ(b.pageBreakLevel(), 1);
         }},
        {"MULTILINES in a field list",
         {"BY REGION SUB-TOTAL MULTILINES UNITS"},
         [](const BRKBLK& b) {
             // MULTILINES sets its own flag without ending the list: UNITS behind it is still
             // taken as a column.
             EXPECT_EQ(b.multiLinesWord(), 1);
             EXPECT_TRUE(b.totalColumn(1));
         }},
        {"ALL. before the field marks its segment",
         {"BY ALL.REGION"},
         [](const BRKBLK& b) {
             // The prefix must be split off before the name is looked up, so the key is the plain
             // field.
             EXPECT_EQ(b.keyField(1), field("REGION"));
             EXPECT_TRUE(testBit(engineBlock<RETSTA>().allSegments(), 1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh start one case would spoil the next. The deepest SUB-TOTAL wins, so a
        // level 2 left by that case would hide the level 1 expected from the SUBTOTAL case after
        // it.
        again();
        std::vector<std::string> lines{"PRINT UNITS RETURNS"};
        lines.insert(lines.end(), c.phrases.begin(), c.phrases.end());
        parse(lines);
        // A non-fatal check, so a failing case still lets the rest of the table run; the trace
        // names the case.
        EXPECT_EQ(error(), 0) << terminalText();
        c.check(brk());
    }
}

TEST_F(SortPhrasesTest, ByAtTheVeryEndFails)
{
    // parse() adds END behind this line, so the word after BY is END and not a field name.
    parse({"PRINT UNITS", "BY"});
    EXPECT_EQ(error(), 1);
    // The phrase leaves message 3 for its caller, which reports the request as incomplete.
    EXPECT_TRUE(printed({mark(9)})) << terminalText();
    EXPECT_FALSE(printed({mark(3)})) << terminalText();
    // Zero also shows that the hidden counter key of PRINT was not added, as it is when a request
    // completes.
    EXPECT_EQ(brk().sortKeyCount(), 0);
}

TEST_F(SortPhrasesTest, HighestTopLowest)
{
    // HIGHEST 0 X: 0 is no count, so it is taken as the field name.
    parse({"PRINT UNITS", "BY HIGHEST 0 REGION"});
    EXPECT_EQ(error(), 1);
    // The inserted word shows which word was looked up: it is 0 and not REGION.
    EXPECT_TRUE(printed({mark(3), "0"})) << terminalText();

    again();
    const int32_t fields = engineBlock<FLDTAB>().fieldCount();
    parse({"PRINT UNITS", "BY HIGHEST REGION"});
    EXPECT_EQ(error(), 0) << terminalText();
    // HIGHEST without a number only turns the order round; the field behind it is not mistaken for
    // a count.
    EXPECT_EQ(brk().keyOrder(1), 1);
    // No counter was generated: only the PRINT level's LIST counter is new.
    EXPECT_GE(engineBlock<FLDTAB>().fieldCount(), fields);

    // In output kind 32 the limit is refused.
    again();
    parse({"PRINT UNITS", "BY HIGHEST 5 REGION"}, 32);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({mark(44)})) << terminalText();
    // The refusal comes before the sort field is stored, so no level is left behind.
    EXPECT_EQ(brk().sortKeyCount(), 0);

    // A limit allows at most 5 sort fields, counting its own.
    again();
    // Five plain sort fields are in place, so the one with the limit would be the sixth, one more
    // than allowed.
    parse({"PRINT UNITS", "BY REGION BY CITY BY PRODUCT BY CATEGORY BY STORE_CODE", "BY TOP 3 SALE_DATE"});
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({mark(106)})) << terminalText();
}

TEST_F(SortPhrasesTest, LowestWithALimitGeneratesTheRankCounter)
{
    // LOWEST keeps the ascending order; the counter and its TOTAL test are generated.
    parse({"PRINT UNITS", "BY REGION BY LOWEST 5 PRODUCT"});
    EXPECT_EQ(brk().keyField(2), field("PRODUCT"));
    EXPECT_EQ(brk().keyOrder(2), 0);
    const auto fldtab = engineBlock<FLDTAB>();
    int32_t counter = 0;
    // Generated fields are numbered behind those of the source file, so the search starts there.
    // It picks the field whose presence bit is -1 and keeps the last match; 0 means none was
    // found.
    for (int32_t f = fldtab.sourceFieldCount() + 1; f <= fldtab.fieldCount(); ++f)
        if (fldtab.field(f).presentBit() == -1)
            counter = f;
    // Fatal on purpose: the checks below use the counter as an index, and 0 is no field number.
    ASSERT_NE(counter, 0) << terminalText();
    // The counter is named by the sort field's reference token and is a column not printed.
    EXPECT_EQ(fldtab.field(counter).name().substr(0, 6), testing::storedFieldToken("PRODUCT"));
    EXPECT_EQ(fldtab.field(counter).formatText(), "I6      ");
    const auto holdblk = engineBlock<HOLDBLK>();
    // The counter is the last data column, behind the UNITS column that was asked for.
    EXPECT_EQ(holdblk.columnField(holdblk.dataColumnCount()), counter);
    EXPECT_TRUE(holdblk.columnNoPrint(holdblk.dataColumnCount()));
    EXPECT_EQ(error(), 0) << terminalText();
    // A chain value other than 0 means that at least one TOTAL test was generated, which is what
    // applies the limit of 5.
    EXPECT_NE(engineBlock<RETSTA>().totalTestChain(), 0);
}

// A later verb has to name the sort fields of the first verb from the start and in order. It may
// stop early, and only after all of them may it add new ones.
TEST_F(SortPhrasesTest, LaterVerbsRepeatTheFirstVerbsSortFields)
{
    const std::vector<std::string> first{"SUM UNITS BY REGION BY PRODUCT BY CITY"};
    struct Case {
        const char* name;
        std::string second;
        bool refused;  // message 20
        int32_t keys;  // sort fields of the request before the completion's own
    };
    // The first verb sorts by REGION, PRODUCT and CITY. BY PRODUCT alone skips REGION and is
    // refused. CATEGORY behind all three becomes level 4. REGION in fourth place is refused
    // because it is already a sort field.
    const std::vector<Case> cases{
        {"the first two again: no new levels", "SUM RETURNS BY REGION BY PRODUCT", false, 3},
        {"the second alone", "SUM RETURNS BY PRODUCT", true, 3},
        {"all three and one more", "SUM RETURNS BY REGION BY PRODUCT BY CITY BY CATEGORY", false, 4},
        {"a known field beyond them", "SUM RETURNS BY REGION BY PRODUCT BY CITY BY REGION", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        std::vector<std::string> lines = first;
        lines.push_back(c.second);
        parse(lines);
        // Compares both ways, so an accepted case also fails if message 20 appears.
        EXPECT_EQ(printed({mark(20)}), c.refused) << terminalText();
        // A lower bound only, because completing the request can add keys of its own behind the
        // sort fields.
        EXPECT_GE(brk().sortKeyCount(), c.keys);
        // Holds in every case: neither an accepted nor a refused second verb may move the levels
        // of the first.
        EXPECT_EQ(brk().keyField(3), field("CITY"));
        if (c.keys == 4) {
            EXPECT_EQ(brk().keyField(4), field("CATEGORY"));
        }
    }
}

TEST_F(SortPhrasesTest, AcrossLevels)
{
    parse({"SUM UNITS", "ACROSS REGION NOPRINT ACROSS HIGHEST PRODUCT"});
    EXPECT_EQ(error(), 0) << terminalText();
    const auto acr = engineBlock<ACRBLK>();
    EXPECT_EQ(acr.acrossLevels(), 2);
    EXPECT_EQ(acr.levelField(1), field("REGION"));
    // ACROSS levels use the same order values as sort keys: 2 for not printed, 1 for descending.
    EXPECT_EQ(acr.levelOrder(1), 2);
    EXPECT_EQ(acr.levelField(2), field("PRODUCT"));
    EXPECT_EQ(acr.levelOrder(2), 1);
    // ACROSS fields are no sort keys.
    for (int32_t k = 1; k <= brk().sortKeyCount(); ++k) {
        EXPECT_NE(brk().keyField(k), field("REGION"));
        EXPECT_NE(brk().keyField(k), field("PRODUCT"));
    }
    EXPECT_TRUE(engineBlock<RETSTA>().fieldReferenced(field("PRODUCT")));

    again();
    // Five ACROSS fields are accepted; SALE_DATE is the sixth and is named in the refusal.
    parse({"SUM UNITS", "ACROSS REGION ACROSS PRODUCT ACROSS CITY ACROSS CATEGORY ACROSS STORE_CODE",
           "ACROSS SALE_DATE"});
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({mark(14), "SALE_DATE"})) << terminalText();
    // The count already includes the refused sixth level, so after this error it is one higher
    // than the number of accepted levels.
    EXPECT_EQ(engineBlock<ACRBLK>().acrossLevels(), 6);
}

// RANKED BY uses up two levels: the generated rank column takes level 1 and pushes REGION to level
// 2.
TEST_F(SortPhrasesTest, RankedPutsTheRankColumnBeforeTheField)
{
    parse({"PRINT UNITS", "RANKED BY REGION"});
    EXPECT_EQ(error(), 0) << terminalText();
    const auto b = brk();
    const int32_t rank = b.keyField(1);
    // Names are filled with blanks to 12 characters and formats to 8, so the blanks are part of
    // the comparison.
    EXPECT_EQ(engineBlock<FLDTAB>().field(rank).name(), "RANK        ");
    EXPECT_EQ(engineBlock<FLDTAB>().field(rank).formatText(), "I7      ");
    EXPECT_EQ(b.keyField(2), field("REGION"));
    // The rank flag and the rank level both point to the generated column, not to the field that
    // is ranked.
    EXPECT_TRUE(b.rankColumn(1));
    EXPECT_FALSE(b.rankColumn(2));
    EXPECT_EQ(engineBlock<PAGCNT>().rankLevel(), 1);
    EXPECT_TRUE(engineBlock<RETSTA>().fieldReferenced(rank));
}

// There is room for 32 levels. A repeated field takes a new level each time, so one name is enough
// to fill them; the 33rd phrase is refused and level 32 keeps its field.
TEST_F(SortPhrasesTest, ThirtyThreeSortFieldsAreTooMany)
{
    std::vector<std::string> lines{"PRINT UNITS"};
    for (int i = 0; i < 33; ++i)
        lines.emplace_back("BY REGION");
    parse(lines);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({mark(10)})) << terminalText();
    EXPECT_EQ(brk().keyField(32), field("REGION"));
}

TEST_F(SortPhrasesTest, InGroupsOfStoresTheGroupAndTopValues)
{
    // TOP behind the group size belongs to IN-GROUPS-OF and gives a value of the entry, unlike TOP
    // before a field name, which sets the order.
    parse({"PRINT REGION", "BY UNITS IN-GROUPS-OF 10 TOP 50 SKIP-LINE"});
    EXPECT_EQ(error(), 0) << terminalText();
    const auto b = brk();
    // Fatal on purpose, since entry 1 is read next.
    ASSERT_EQ(b.groupEntryCount(), 1);
    const InGroupsEntry e = b.groupEntry(1);
    EXPECT_EQ(e.level(), 1);
    // The value is stored as a four-byte little-endian integer at the start of its area, so it is
    // loaded from the bytes and not compared as text.
    EXPECT_EQ(loadLittle<int32_t>(e.groupSize().data()), 10);
    EXPECT_EQ(loadLittle<int32_t>(e.topValue().data()), 50);
    EXPECT_EQ(b.skipLineLevel(), 1);  // the word after the group value goes back to the options

    again();
    parse({"PRINT REGION", "ACROSS UNITS IN-GROUPS-OF 5"});
    EXPECT_EQ(error(), 0) << terminalText();
    // ACROSS keeps its group entries in its own block, separate from those of BY.
    EXPECT_EQ(engineBlock<ACRBLK>().groupEntryCount(), 1);
    EXPECT_EQ(engineBlock<ACRBLK>().groupEntry(1).level(), 1);
    EXPECT_EQ(loadLittle<int32_t>(engineBlock<ACRBLK>().groupEntry(1).groupSize().data()), 5);
}

TEST_F(SortPhrasesTest, WhenNeedsAnOptionThatTakesACondition)
{
    struct Case {
        const char* name;
        std::string phrase;
        int32_t message;
    };
    // A condition has to follow an option that can be made conditional. Neither the bare sort
    // field nor its AS title is one, so both give the same message.
    const std::vector<Case> cases{
        {"right behind the field", "BY REGION WHEN UNITS GT 5;", 777},
        {"behind AS", "BY REGION AS 'AREA' WHEN UNITS GT 5;", 777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        parse({"PRINT UNITS", c.phrase});
        EXPECT_EQ(error(), 1);
        EXPECT_TRUE(printed({mark(c.message)})) << terminalText();
    }
}

TEST_F(SortPhrasesTest, OptionsHandedToTheSharedRoutines)
{
    // AS: the title of the sort column, coded with the kind word and the sort field count, in the
    // order the format set-up reads them (length, kind, index).
    parse({"PRINT UNITS", "BY REGION BY CITY AS 'TOWN'"});
    EXPECT_EQ(error(), 0) << terminalText();
    const auto titles = engineBlock<TTLARE>().headingArea();
    // The entry starts with three two-byte values: length 4 at byte 0, kind 1 at byte 2 and sort
    // field 2 at byte 4. The text follows from byte 6.
    EXPECT_EQ(loadLittle<int16_t>(titles.data()), 4);
    EXPECT_EQ(loadLittle<int16_t>(titles.data() + 2), 1);
    EXPECT_EQ(loadLittle<int16_t>(titles.data() + 4), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(titles.data()) + 6, 4), "TOWN");

    // IN: the column position of the last sort field.
    again();
    parse({"PRINT UNITS", "BY REGION IN 20"});
    EXPECT_EQ(error(), 0) << terminalText();
    // The stored position is two higher than the one written: IN 20 is kept as 22.
    EXPECT_EQ(brk().keyInPosition(1), 22);

    // RECAP: a calculation entry of the level.
    again();
    parse({"PRINT UNITS", "BY REGION BY CITY RECAP DOUBLE/I8 = UNITS * 2;"});
    EXPECT_EQ(error(), 0) << terminalText();
    ASSERT_EQ(brk().recapCount(), 1);
    // RECAP belongs to the sort field it follows. CITY is the second, so both the entry and the
    // compute level are 2.
    EXPECT_EQ(brk().recapEntry(1).level(), 2);
    EXPECT_GE(brk().recapEntry(1).count(), 1);
    EXPECT_EQ(brk().computeLevel(), 2);

    // A WHEN condition of SKIP-LINE.
    again();
    parse({"PRINT UNITS", "BY REGION SKIP-LINE WHEN REGION EQ 'EAST';"});
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(engineBlock<WHNTAB>().whenField(10, 1), field("REGION"));
    EXPECT_NE(engineBlock<WHNTAB>().computedField(10, 1), 0);
    // A condition raises the compute level just as RECAP does, here to the level of REGION.
    EXPECT_EQ(brk().computeLevel(), 1);
    // The output side tests conditions only when they are counted.
    EXPECT_EQ(engineBlock<WHNTAB>().conditionCount(), 1);

    // A second WHEN has no option before it.
    again();
    // The first WHEN has used up SKIP-LINE, so the one on the next line stands alone. The message
    // differs from the 777 of a WHEN that never had an option.
    parse({"PRINT UNITS", "BY REGION SKIP-LINE WHEN REGION EQ 'EAST';", "WHEN UNITS GT 1;"});
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({mark(762)})) << terminalText();

    // FROM, TO and COLUMNS become record selection tests.
    for (const char* phrase : {"BY REGION FROM EAST", "BY REGION TO WEST", "ACROSS REGION COLUMNS EAST"}) {
        SCOPED_TRACE(phrase);
        again();
        parse({"PRINT UNITS", phrase});
        EXPECT_EQ(error(), 0) << terminalText();
        EXPECT_GT(engineBlock<RETSTA>().testWordsUsed(), 1);
    }
}

TEST_F(SortPhrasesTest, TheWordBehindAComputationIsReadOnce)
{
    // The compiler leaves the word after its texts current: it is the next option or phrase,
    // neither lost nor read again.
    struct Case {
        const char* name;
        std::vector<std::string> phrases;  // behind PRINT UNITS
        // Number of RECAP or COMPUTE entries expected; each must hold exactly one computation.
        int32_t recaps;
        // Level of SKIP-LINE, or 0 where the case has none.
        int32_t skipLine;
        bool city;  // CITY became the second sort field
    };
    // The cases vary what stands behind the semicolon and whether it is on the same line. In the
    // fourth, SKIP-LINE comes before BY CITY, so it must land on level 1; if the word were lost,
    // the level would be 0.
    const std::vector<Case> cases{
        {"a phrase on the same line", {"BY REGION RECAP D/I8 = UNITS * 2; BY CITY"}, 1, 0, true},
        {"a phrase on the next line", {"BY REGION RECAP D/I8 = UNITS * 2;", "BY CITY"}, 1, 0, true},
        {"an option behind it", {"BY REGION RECAP D/I8 = UNITS * 2; SKIP-LINE"}, 1, 1, false},
        {"an option on the next line", {"BY REGION COMPUTE D/I8 = UNITS * 2;", "SKIP-LINE BY CITY"}, 1, 1, true},
        {"a second RECAP", {"BY REGION RECAP A/I8 = UNITS; RECAP B/I8 = UNITS * 2;", "BY CITY"}, 2, 0, true},
        {"AND before the next option", {"BY REGION RECAP A/I8 = UNITS; AND SKIP-LINE"}, 1, 1, false},
        {"an ON phrase behind it", {"BY REGION RECAP A/I8 = UNITS;", "ON REGION SKIP-LINE"}, 1, 1, false},
        {"the end of the request", {"BY REGION RECAP A/I8 = UNITS;"}, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        std::vector<std::string> lines{"PRINT UNITS"};
        lines.insert(lines.end(), c.phrases.begin(), c.phrases.end());
        parse(lines);
        EXPECT_EQ(error(), 0) << terminalText();
        EXPECT_EQ(brk().recapCount(), c.recaps);
        for (int32_t n = 1; n <= c.recaps; ++n)
            EXPECT_EQ(brk().recapEntry(n).count(), 1) << n;
        EXPECT_EQ(brk().skipLineLevel(), c.skipLine);
        EXPECT_EQ(brk().keyField(1), field("REGION"));
        // Compares two truth values, so a CITY level that should not exist fails as well. Without
        // BY CITY the second key is the hidden counter of PRINT.
        EXPECT_EQ(brk().keyField(2) == field("CITY"), c.city);
    }
}

// Each case gives one wrong or repeated phrase and checks the message together with the word it
// names.
TEST_F(SortPhrasesTest, Refusals)
{
    struct Case {
        const char* name;
        std::vector<std::string> phrases;  // behind PRINT UNITS
        int32_t message;
        std::string insert;
        // False for an option given twice: message 95 is printed, but the error flag stays 0.
        bool fails;
    };
    // Similar mistakes give different messages. An unknown word is 2 behind BY but 18 behind ON,
    // and an ON option that needs a sort field gives 13. RE is ambiguous because both REGION and
    // RETURNS begin with it. FOLD-LINE counts as repeated even when the second one is on another
    // level.
    const std::vector<Case> cases{
        {"no field", {"BY NOSUCH"}, 3, "NOSUCH", true},
        {"a name that begins several fields", {"BY RE"}, 16, "RE", true},
        {"a sixth ACROSS IN-GROUPS-OF",
         {"ACROSS UNITS IN-GROUPS-OF 1 IN-GROUPS-OF 2 IN-GROUPS-OF 3 IN-GROUPS-OF 4 IN-GROUPS-OF 5", "IN-GROUPS-OF 6"},
         8,
         "IN-GROUPS-OF",
         true},
        {"no option", {"BY REGION XYZ"}, 2, "XYZ", true},
        {"ON without an option", {"BY REGION", "ON REGION XYZ"}, 18, "XYZ", true},
        {"SUBHEAD needs a sort field", {"BY REGION", "ON PRODUCT SUBHEAD"}, 13, "SUBHEAD", true},
        {"SUB-TOTAL needs a sort field", {"BY REGION", "ON CITY SUB-TOTAL"}, 13, "SUB-TOTAL", true},
        {"ON NOPRINT of a field the request does not use", {"BY REGION", "ON CITY NOPRINT"}, 13, "NOPRINT", true},
        {"SUMMARIZE without a level refuses the request", {"BY REGION", "ON CITY SUMMARIZE"}, 13, "SUMMARIZE", true},
        {"ACROSS takes no SUB-TOTAL", {"ACROSS REGION SUB-TOTAL"}, 2, "SUB-TOTAL", true},
        {"COLUMNS only under ACROSS", {"BY REGION COLUMNS EAST"}, 70, "COLUMNS", true},
        {"ROWS only under BY", {"ACROSS REGION ROWS EAST"}, 2, "ROWS", true},
        {"a field list names shown fields", {"BY REGION SUB-TOTAL CITY"}, 2, "CITY", true},
        {"a field list names fields", {"BY REGION SUB-TOTAL NOSUCH"}, 2, "NOSUCH", true},
        {"FOLD-LINE of a field not shown", {"BY REGION", "ON CITY FOLD-LINE"}, 83, "FOLD-LINE", true},
        {"IN-GROUPS-OF of an alphanumeric field", {"BY REGION IN-GROUPS-OF 5"}, 27, "IN-GROUPS-OF", true},
        {"IN-GROUPS-OF value", {"BY UNITS IN-GROUPS-OF TEN"}, 25, "TEN", true},
        {"IN-GROUPS-OF TOP value", {"BY UNITS IN-GROUPS-OF 10 TOP X"}, 25, "X", true},
        {"SKIP-LINE twice", {"BY REGION SKIP-LINE SKIP-LINE"}, 95, "SKIP-LINE", false},
        {"FOLD-LINE twice", {"BY REGION FOLD-LINE BY CITY FOLD-LINE"}, 95, "FOLD-LINE", false},
        {"UNDER-LINE twice", {"BY REGION UNDER-LINE", "ON REGION UNDER-LINE"}, 95, "UNDER-LINE", false},
        {"AS at the end", {"BY REGION AS"}, 9, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        std::vector<std::string> lines{"PRINT UNITS"};
        lines.insert(lines.end(), c.phrases.begin(), c.phrases.end());
        parse(lines);
        EXPECT_EQ(error(), c.fails ? 1 : 0) << terminalText();
        EXPECT_TRUE(printed({mark(c.message), c.insert})) << terminalText();
    }
}

// Only five group entries fit. The sixth phrase sets the error, and the count must stay at 5 so
// that nothing is written behind the last entry.
TEST_F(SortPhrasesTest, SixthByInGroupsOfStops)
{
    std::vector<std::string> lines{"PRINT REGION"};
    for (int i = 0; i < 6; ++i)
        lines.emplace_back("BY UNITS IN-GROUPS-OF 10");
    parse(lines);
    EXPECT_EQ(error(), 1);
    EXPECT_EQ(brk().groupEntryCount(), 5);
}

// All eight entries are on the same level, so the limit of seven counts entries and not levels.
// Each has its own name, R1 to R8, so no name is defined twice.
TEST_F(SortPhrasesTest, AnEighthComputeEntryStops)
{
    std::vector<std::string> lines{"PRINT UNITS", "BY REGION"};
    for (int i = 1; i <= 8; ++i)
        lines.push_back("ON REGION RECAP R" + std::to_string(i) + "/I8 = UNITS;");
    parse(lines);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({mark(107)})) << terminalText();
    EXPECT_EQ(brk().recapCount(), 7);
}

TEST_F(SortPhrasesTest, RowsBecomesAForPhrase)
{
    // The sort field is taken back; the FOR statement's row-number and row-text fields are the
    // first sort keys.
    parse({"PRINT UNITS", "BY PRODUCT ROWS P01 OVER P02"});
    EXPECT_EQ(error(), 0) << terminalText();
    // The two generated fields have consecutive numbers: SMLFLD is key 1 and the field right
    // behind it is key 2.
    EXPECT_EQ(brk().keyField(2), rtFieldLookup("SMLFLD", 1, 0) + 1);
    EXPECT_EQ(brk().keyField(1), rtFieldLookup("SMLFLD", 1, 0));
    // PRODUCT is no longer a sort key of its own; it is kept as the field whose values pick the
    // rows.
    EXPECT_EQ(engineBlock<FORBLK>().forField(), rtFieldLookup("PRODUCT", 1, 0));
}

// TABLE must not be looked up as a field name, which would give message 3, nor COLUMN-TOTAL be
// refused as an unknown ON option, which would give message 18.
TEST_F(SortPhrasesTest, OnTableGoesToTheTableOptions)
{
    parse({"PRINT UNITS", "BY REGION", "ON TABLE COLUMN-TOTAL"});
    EXPECT_FALSE(printed({mark(3)})) << terminalText();
    EXPECT_FALSE(printed({mark(18)})) << terminalText();
}

}  // namespace
}  // namespace zolva::engine::table
