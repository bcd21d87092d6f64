// Tests of the ON TABLE, ON GRAPH and ON MATCH options: whole requests run through the library's
// REQCTL (and TABCTL where the settings must come back), the blocks read afterwards. Each option
// phrase is followed by a HEADING, which shows that the phrase gave its next word back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/forlab.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/work_pool.h"
#include "platform/engine/settings.h"
#include "request_fixture.h"

// Runs option phrases through the request parser and compares what they leave in the engine's
// shared blocks, and which messages they print, with expected values. The fixture's parse wraps a
// phrase in a complete request, hands it to prepare and calls REQCTL; the tests then read the
// blocks through engineBlock and the messages through printed. Requests that must end inside a
// phrase, or that run under TABCTL, are handed to prepare directly. The blocks and settings
// outlive a request, so the fixture saves the settings before a test and restores them after it,
// and table-driven tests call nextCase between cases.
extern "C" void REQCTL();
extern "C" void TABCTL();

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;

// The heading has exactly one text line, which is why headingReached compares the line count with
// 1.
const std::vector<std::string> kAfter{"HEADING", "\"AFTER\"", "END"};

// Adds to the request fixture the saving of settings, the wrapping of a phrase into a request and
// a few short readers for the blocks. An object serves one test, but nextCase can run its set-up
// again for further cases.
class TableOptionsTest : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        // Taken after the base set-up, so the kept values are the ones a test starts from. A SET
        // phrase in the test changes them.
        kept_ = keptSettings();
    }
    void TearDown() override
    {
        // Restored before the base tear-down, in the reverse order of SetUp. Without this a SET
        // from one test could reach the next.
        restoreKeptSettings(kept_);
        RequestFixture::TearDown();
    }

    // Runs the request "TABLE FILE SALES", the lines, then the closing HEADING.
    void parse(std::vector<std::string> lines)
    {
        // The lines arrive by value, so they can be extended here. One phrase becomes a request of
        // five lines: the TABLE FILE line, the phrase, HEADING, its text and END.
        lines.insert(lines.begin(), "TABLE FILE SALES");
        lines.insert(lines.end(), kAfter.begin(), kAfter.end());
        prepare(std::move(lines));
        REQCTL();
    }
    // Another case of a table: the blocks as the registration left them.
    void nextCase()
    {
        // Both calls are virtual and run the whole chain, settings included. GoogleTest itself
        // does the set-up before the first case and the tear-down after the last, so the loops
        // call this only between cases.
        TearDown();
        SetUp();
    }
    static int32_t error() { return engineBlock<REQSTS>().errorByte(); }
    // The phrase ended with the HEADING word current, which the dispatcher then took.
    static bool headingReached() { return engineBlock<HDTEXT>().headingLines() == 1; }
    // Makes an owned string with the padding blanks kept, so the expected names are written at
    // their full width of eight characters.
    static std::string text(std::string_view blockText) { return std::string(blockText); }

    KeptSettings kept_;
};

// The bits of BRKBLK's total-column string that are set.
std::set<int32_t> totalColumns()
{
    // Columns are numbered from 1, and 96 of them are tested. Marks on columns 1 and 3 give {1,
    // 3}; without marks the set is empty.
    std::set<int32_t> columns;
    for (int32_t c = 1; c <= 96; ++c)
        if (engineBlock<BRKBLK>().totalColumn(c))
            columns.insert(c);
    return columns;
}

// Takes every free byte of the engine pool.
void fillPool()
{
    // One allocation is not enough when the free space is in several pieces, so the largest
    // remaining piece is taken until none is left. ASSERT_EQ needs a void function and leaves the
    // loop when an allocation fails; going on could repeat the same request forever.
    WorkPool& pool = engineWorkPool();
    while (pool.largestFree() > 0) {
        PoolOffset offset = 0;
        int32_t status = 0;
        rtPoolAlloc(pool.largestFree(), offset, status);
        ASSERT_EQ(status, kPoolOk);
    }
}

// Covers words that set a field and let the phrase go on, with the untouched fields checked as
// well, so a word that sets too much is noticed.
TEST_F(TableOptionsTest, OptionWordsSetTheirFields)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int16_t holdCode;
        int16_t rowTotal;
        int16_t noTotal;
        std::optional<std::string> fileType;  // nothing: not FTM
        std::optional<std::string> ddname;
        std::string holdName;
    };
    // For ON GRAPH the code depends on the word and on AS: HOLD gives 26, SAVE gives 27, and
    // either of them with AS gives 28. Without AS, SAVE changes only the ddname and the hold name
    // stays HOLD; with AS both take the given name, cut or padded to eight characters.
    const std::vector<Case> cases{
        {"NOTOTAL", {"ON TABLE NOTOTAL"}, 0, 0, 1, "FTM     ", std::nullopt, "HOLD    "},
        {"ROW-TOTAL written out", {"ON TABLE ROW-TOTALS"}, 0, 1, 0, "FTM     ", std::nullopt, "HOLD    "},
        {"AND joins two words", {"ON TABLE NOTOTAL AND ROW-TOTAL"}, 0, 1, 1, "FTM     ", std::nullopt, "HOLD    "},
        {"words on the next line",
         {"ON TABLE NOTOTAL AND", "ROW-TOTAL"},
         0,
         1,
         1,
         "FTM     ",
         std::nullopt,
         "HOLD    "},
        {"ON GRAPH HOLD", {"ON GRAPH HOLD"}, 26, 0, 0, "PIC     ", "HOLD    ", "HOLD    "},
        {"ON GRAPH SAVE", {"ON GRAPH SAVE"}, 27, 0, 0, "PIC     ", "SAVE    ", "HOLD    "},
        {"ON GRAPH HOLD AS names the picture", {"ON GRAPH HOLD AS X"}, 28, 0, 0, "PIC     ", "X       ", "X       "},
        {"a long AS name keeps 8 characters",
         {"ON GRAPH SAVE AS PICTURENAME"},
         28,
         0,
         0,
         "PIC     ",
         "PICTUREN",
         "PICTUREN"},
        {"ON GRAPH options are not file words",
         {"ON GRAPH NOTOTAL AND HOLD"},
         26,
         0,
         1,
         "PIC     ",
         "HOLD    ",
         "HOLD    "},
        {"ON GRAPH without HOLD", {"ON GRAPH ROW-TOTAL"}, 0, 1, 0, std::nullopt, std::nullopt, "HOLD    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The address comparison finds the first case, whose blocks GoogleTest's own SetUp has
        // just prepared. It works because the loop takes the cases by reference.
        if (&c != &cases.front())
            nextCase();
        parse(c.lines);
        const auto holdblk = engineBlock<HOLDBLK>();
        const auto hldnam = engineBlock<HLDNAM>();
        EXPECT_EQ(holdblk.holdFormatCode(), c.holdCode);
        EXPECT_EQ(holdblk.rowTotalFlag(), c.rowTotal);
        EXPECT_EQ(engineBlock<BRKBLK>().grandTotalSuppression(), c.noTotal);
        // Where no file type is expected, the test only demands that FTM was not stored and leaves
        // the actual value open.
        if (c.fileType) {
            EXPECT_EQ(text(hldnam.fileType()), *c.fileType);
        } else {
            EXPECT_NE(text(hldnam.fileType()), "FTM     ");
        }
        if (c.ddname) {
            EXPECT_EQ(text(hldnam.ddname()), *c.ddname);
        }
        EXPECT_EQ(text(hldnam.holdName()), c.holdName);
        // No HOLD options were read.
        EXPECT_FALSE(printed({"HOLPAR"})) << terminalText();
        EXPECT_TRUE(headingReached()) << terminalText();
    }
}

// Unlike the words above, these are followed by HOLD options, so AS X is taken by that part of the
// parser. The name must land in the field that belongs to the word.
TEST_F(TableOptionsTest, HeldFileWordsEndThePhraseWithTheHoldOptions)
{
    struct Case {
        const char* word;
        int16_t holdCode;
        int32_t missingFlag;
    };
    // PCHOLD leaves the MISSING flag as it was.
    const std::vector<Case> cases{{"HOLD", 2, 1}, {"SAVE", 3, 0}, {"SAVB", 4, 0}, {"PCHOLD", 29, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        if (&c != &cases.front())
            nextCase();
        // The flag starts at 7, a value none of the words stores, so an untouched flag can be told
        // from one set to 0 or 1. It has to be set after nextCase, which prepares the blocks anew.
        engineBlock<HLDNAM>().setMissingFlag(7);
        parse({std::string("ON TABLE ") + c.word + " AS X"});
        EXPECT_EQ(engineBlock<HOLDBLK>().holdFormatCode(), c.holdCode);
        EXPECT_EQ(engineBlock<HLDNAM>().missingFlag(), c.missingFlag);
        EXPECT_EQ(engineBlock<HLDNAM>().fileType(), "FTM     ");
        // The HOLD options took AS X and gave HEADING back.
        EXPECT_FALSE(printed({"(ZOL9001)"})) << terminalText();
        const auto hldnam = engineBlock<HLDNAM>();
        // Code 3 keeps its name in the save name and code 4 in the savb name; codes 2 and 29 both
        // use the hold name.
        EXPECT_EQ(text(c.holdCode == 3   ? hldnam.saveName()
                       : c.holdCode == 4 ? hldnam.savbName()
                                         : hldnam.holdName()),
                  "X       ");
        EXPECT_TRUE(headingReached()) << terminalText();
    }
}

// Each refusal must raise the error byte, print its message with the offending word where there is
// one, and stop before the HEADING is taken.
TEST_F(TableOptionsTest, RefusedWords)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // the request's lines after its first
        const char* message;
        const char* insert;
    };
    const std::vector<Case> cases{
        {"unknown ON TABLE word", {"ON TABLE NOSUCH"}, "(ZOL039)", "NOSUCH"},
        {"unknown word after AND", {"ON TABLE NOTOTAL AND NOSUCH"}, "(ZOL039)", "NOSUCH"},
        {"request ends after ON TABLE", {"ON TABLE", "END"}, "(ZOL009)", ""},
        {"request ends after AND", {"ON TABLE NOTOTAL AND", "END"}, "(ZOL009)", ""},
        {"request ends after AS", {"ON GRAPH HOLD AS", "END"}, "(ZOL009)", ""},
        {"unknown merge word", {"ON MATCH OLDEST"}, "(ZOL043)", "OLDEST"},
        {"merge word missing after HOLD", {"ON MATCH HOLD", "END"}, "(ZOL009)", ""},
        {"INDEX after FORMAT ZOLVA", {"ON MATCH HOLD AS X FORMAT ZOLVA INDEX A"}, "(ZOL044)", "INDEX"},
        {"FORMAT other than ZOLVA", {"ON MATCH HOLD FORMAT DIF OLD"}, "(ZOL009)", ""},
        {"SET of an unknown parameter", {"ON TABLE SET NOSUCH ON"}, "(ZOL10301)", "NOSUCH"},
        {"SET of a value the parameter refuses", {"ON TABLE SET LINES TALL"}, "(ZOL10302)", "LINES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases.front())
            nextCase();
        // The request is put together here because parse would add a HEADING to each case, and
        // that word would then follow ON TABLE, AND or AS instead of the end of the request.
        std::vector<std::string> lines{"TABLE FILE SALES"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        // A case that brings its own END tests a phrase cut short. The others get the usual
        // closing lines, so a parser that went on after the error would reach the HEADING and fail
        // the last check.
        if (lines.back() != "END")
            lines.insert(lines.end(), kAfter.begin(), kAfter.end());
        prepare(lines);
        REQCTL();
        EXPECT_EQ(error(), 1);
        EXPECT_TRUE(printed({c.message, c.insert})) << terminalText();
        EXPECT_FALSE(headingReached());
    }
}

TEST_F(TableOptionsTest, SetRunsForEachPairAndTheLineGoesOn)
{
    // The second pair and the HEADING come from the request line put back after the first SET.
    parse({"ON TABLE SET LINES 50 AND PAPER 30 AND PAGE-NUM NOLEAD"});
    EXPECT_TRUE(headingReached()) << terminalText();
    const auto setpar = engineBlock<SETPAR>();
    // The three pairs are checked through different readers: LINES and PAGE-NUM in SETPAR, where
    // NOLEAD is stored as mode 3, and PAPER by its setting's name.
    EXPECT_EQ(setpar.pageLength(), 50);
    EXPECT_EQ(settingValue("PAPER"), "30");
    EXPECT_EQ(setpar.pageNumberMode(), 3);
    // The shortened number matches both SET messages, (ZOL10301) for an unknown parameter and
    // (ZOL10302) for a refused value.
    EXPECT_FALSE(printed({"(ZOL103"})) << terminalText();
}

// Two SET lines are needed here: if the second one saved again, the copy would hold 50 instead of
// the value from before the request.
TEST_F(TableOptionsTest, FirstSetOfTheRequestSavesTheSettings)
{
    const int32_t lines = engineBlock<SETPAR>().pageLength();
    // Copied into a vector before the request runs, so the later comparison is with the earlier
    // state and not with the block as the request left it.
    const std::vector<std::byte> setopt(engineBlock<SETOPT>().bytes(0, SETOPT::kSavedPrefix).begin(),
                                        engineBlock<SETOPT>().bytes(0, SETOPT::kSavedPrefix).end());
    parse({"ON TABLE SET LINES 50", "ON TABLE SET LINES 60 AND PAPER 30"});
    EXPECT_TRUE(headingReached()) << terminalText();
    EXPECT_EQ(engineBlock<SETPAR>().pageLength(), 60);

    const auto lvlblk = engineBlock<LVLBLK>();
    // The sizes are asserted first because the reads below depend on them: both the page length
    // and the whole SETOPT comparison must lie inside the saved copies.
    ASSERT_EQ(lvlblk.savedSetparSize(), SETPAR::kSavedPrefix);
    ASSERT_EQ(lvlblk.savedSetoptSize(), SETOPT::kSavedPrefix);
    // The copies hold the settings from before the first SET.
    const std::byte* savedSetpar = rtPoolPlace(lvlblk.savedSetparOffset(), SETPAR::kSavedPrefix);
    ASSERT_NE(savedSetpar, nullptr);
    int32_t savedLines = 0;
    // The page length is taken from bytes 28 to 31 of the raw SETPAR copy, so this offset must
    // follow any change to the block's layout. memcpy avoids reading an integer through a byte
    // pointer.
    std::memcpy(&savedLines, savedSetpar + 28, 4);
    EXPECT_EQ(savedLines, lines);
    const std::byte* savedSetopt = rtPoolPlace(lvlblk.savedSetoptOffset(), SETOPT::kSavedPrefix);
    ASSERT_NE(savedSetopt, nullptr);
    EXPECT_TRUE(std::equal(setopt.begin(), setopt.end(), savedSetopt));
}

// Here TABCTL runs the request, because the settings come back only after the request as a whole.
// The PRINT line gives it something to report.
TEST_F(TableOptionsTest, DriverPutsTheSettingsBackAfterTheRequest)
{
    const int32_t lines = engineBlock<SETPAR>().pageLength();
    // Counted before the request, so the last check shows that the saved copies were returned to
    // the pool and not merely marked as gone.
    const int32_t pieces = engineWorkPool().piecesInUse();
    prepare({"TABLE FILE SALES", "ON TABLE SET LINES 50", "PRINT UNITS", "END"});
    TABCTL();
    EXPECT_EQ(engineBlock<SETPAR>().pageLength(), lines);
    EXPECT_EQ(engineBlock<LVLBLK>().savedSetparSize(), 0);
    EXPECT_EQ(engineWorkPool().piecesInUse(), pieces);
}

TEST_F(TableOptionsTest, SetKeepsTheWholeRequestLine)
{
    // The value 30 stands in columns 128-129: its 0 lies past the first 128 characters.
    std::string line = "ON TABLE SET LINES 50 AND PAPER";
    // Padding to 127 characters puts the 3 in column 128 and the 0 in column 129. A line cut at
    // 128 would set PAPER to 3. PAPER is the second pair on purpose, since it is read from the
    // line put back after the first SET.
    line.resize(127, ' ');
    line += "30";
    ASSERT_EQ(line.size(), 129u);
    parse({line});
    EXPECT_EQ(settingValue("PAPER"), "30");
    EXPECT_TRUE(headingReached()) << terminalText();
}

TEST_F(TableOptionsTest, SetLeavesTheRowLabelTableAlone)
{
    // The line is kept by the word reader, not in FORLAB, where a FOR request's row labels are.
    const auto forlab = engineBlock<FORLAB>().savedInputLine();
    // Fills the area with a byte that the request does not store there, so any write into it
    // during the SET shows up as a different value.
    std::fill(forlab.begin(), forlab.end(), std::byte{'Q'});
    parse({"ON TABLE SET LINES 50"});
    EXPECT_TRUE(headingReached()) << terminalText();
    EXPECT_TRUE(std::all_of(forlab.begin(), forlab.end(), [](std::byte b) { return b == std::byte{'Q'}; }));
}

// The missing value must be noticed before anything happens: the page length is unchanged, no copy
// of the settings was made and neither SET message is printed.
TEST_F(TableOptionsTest, SetWithoutItsValueAtTheEndChangesNothing)
{
    const int32_t lines = engineBlock<SETPAR>().pageLength();
    // Goes to prepare directly, because parse would put HEADING behind LINES and the request would
    // no longer end there.
    prepare({"TABLE FILE SALES", "ON TABLE SET LINES", "END"});
    REQCTL();
    EXPECT_EQ(engineBlock<SETPAR>().pageLength(), lines);
    EXPECT_EQ(engineBlock<LVLBLK>().savedSetparSize(), 0);
    EXPECT_FALSE(printed({"(ZOL103"})) << terminalText();
}

// The settings are saved in two copies, SETPAR first and SETOPT second. The cases let the first or
// the second allocation fail, and in both the SET must not take effect.
TEST_F(TableOptionsTest, SetWithoutRoomToSaveTheSettingsIsRefused)
{
    struct Case {
        const char* name;
        int32_t roomLeft;  // bytes left free in the pool
        int32_t savedSetpar;
    };
    // With no room neither copy is made. With room for SETPAR alone, that copy stays recorded with
    // its size while the SETOPT size is 0.
    const std::vector<Case> cases{
        {"no room at all", 0, 0},
        {"room for SETPAR only", SETPAR::kSavedPrefix, SETPAR::kSavedPrefix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases.front())
            nextCase();
        const int32_t lines = engineBlock<SETPAR>().pageLength();
        // A SETOPT copy of an earlier request, already given back.
        engineBlock<LVLBLK>().setSavedSetoptSize(SETOPT::kSavedPrefix);
        engineBlock<LVLBLK>().setSavedSetoptOffset(8);
        PoolOffset hole = 0;
        int32_t status = 0;
        // The order makes the gap: the piece is reserved first, the rest of the pool is filled,
        // and then the piece is freed, so it is the only free space when the request runs.
        if (c.roomLeft > 0)
            rtPoolAlloc(c.roomLeft, hole, status);
        fillPool();
        if (c.roomLeft > 0)
            rtPoolFree(c.roomLeft, hole);
        parse({"ON TABLE SET LINES 50"});
        EXPECT_EQ(error(), 1);
        EXPECT_TRUE(printed({"(ZOL417)", "50"})) << terminalText();
        // The SET did not run, since its settings could not be put back.
        EXPECT_EQ(engineBlock<SETPAR>().pageLength(), lines);
        EXPECT_EQ(engineBlock<LVLBLK>().savedSetparSize(), c.savedSetpar);
        EXPECT_EQ(engineBlock<LVLBLK>().savedSetoptSize(), 0);
        EXPECT_FALSE(headingReached());
    }
}

// The verb line fixes the column numbers and the option line names some of them. Both total kinds
// are checked because COLUMN-TOTAL leaves 1 and 2 in them, and SUMMARIZE 2 and 3.
TEST_F(TableOptionsTest, ColumnListsMarkTheTotalledColumns)
{
    struct Case {
        const char* name;
        std::string verb;
        std::string option;
        std::set<int32_t> columns;
        int16_t totalKind;
        int32_t tableTotalKind;
        int16_t noTotal;
    };
    // In the AND case the verb makes UNITS column 1, RETURNS 2 and CITY 3; the words AND, A and AN
    // add nothing, which leaves {1, 2, 3}. A name without a prefix marks only its first match, so
    // UNITS in columns 1 and 3 gives {1}.
    const std::vector<Case> cases{
        {"a field", "SUM UNITS RETURNS", "ON TABLE COLUMN-TOTAL RETURNS", {2}, 1, 2, 0},
        {"the first column of the field", "SUM UNITS AVE.UNITS UNITS", "ON TABLE COLUMN-TOTAL UNITS", {1}, 1, 2, 0},
        {"a prefixed field", "SUM UNITS AVE.UNITS", "ON TABLE COLUMN-TOTAL AVE.UNITS", {2}, 1, 2, 0},
        {"a count by its field's name", "SUM UNITS CNT.REGION", "ON TABLE COLUMN-TOTAL CNT.REGION", {2}, 1, 2, 0},
        {"AND and its beginnings are skipped",
         "SUM UNITS RETURNS CITY",
         "ON TABLE SUMMARIZE UNITS AND CITY A RETURNS AN",
         {1, 2, 3},
         2,
         3,
         0},
        {"an option word ends the list", "SUM UNITS RETURNS", "ON TABLE COLUMN-TOTAL UNITS NOTOTAL", {1}, 1, 2, 1},
        {"without a list", "SUM UNITS RETURNS", "ON TABLE COLUMN-TOTAL", {}, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases.front())
            nextCase();
        parse({c.verb, c.option});
        EXPECT_EQ(totalColumns(), c.columns);
        // The switch tells whether columns were listed at all. Without a list it stays 0, though
        // the total kinds are still set.
        EXPECT_EQ(engineBlock<BRKBLK>().totalColumnSwitch(), c.columns.empty() ? 0 : 1);
        EXPECT_EQ(engineBlock<HOLDBLK>().totalKind(), c.totalKind);
        EXPECT_EQ(engineBlock<BRKBLK>().tableTotalKind(), c.tableTotalKind);
        EXPECT_EQ(engineBlock<BRKBLK>().grandTotalSuppression(), c.noTotal);
        EXPECT_TRUE(headingReached()) << terminalText();
    }
}

// The list may name only columns of the verb. CITY is a field of the file but is not shown, and
// MAX.UNITS fails although UNITS appears plain and with AVE; the message repeats the word with its
// prefix.
TEST_F(TableOptionsTest, ColumnListWordThatNamesNoColumnIsRefused)
{
    struct Case {
        const char* name;
        std::string option;
        std::string insert;
    };
    const std::vector<Case> cases{
        {"a field not shown", "ON TABLE COLUMN-TOTAL CITY", "CITY"},
        {"a prefix not shown", "ON TABLE COLUMN-TOTAL UNITS MAX.UNITS", "MAX.UNITS"},
        {"no field at all", "ON TABLE COLUMN-TOTAL NOSUCH", "NOSUCH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases.front())
            nextCase();
        parse({"SUM UNITS AVE.UNITS", c.option});
        EXPECT_EQ(error(), 1);
        EXPECT_TRUE(printed({"(ZOL002)", c.insert})) << terminalText();
        EXPECT_FALSE(headingReached());
    }
}

// A subheading is an entry with level 33 and a subfooting one with level -33, each with its number
// of text lines.
TEST_F(TableOptionsTest, TableSubheadingsAndSubfootings)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::pair<int16_t, int16_t>> entries;  // level, line count
        // These two are entry numbers counted from 1, with 0 for none. The two-line SUBFOOT shows
        // the difference: its entry has a line count of 2 but is number 1.
        int16_t headingEntry;
        int16_t footingEntry;
    };
    const std::vector<Case> cases{
        {"SUBHEAD", {"ON TABLE SUBHEAD", "\"TOP\""}, {{33, 1}}, 1, 0},
        {"SUBFOOT of two lines", {"ON TABLE SUBFOOT", "\"ONE\"", "\"TWO\""}, {{-33, 2}}, 0, 1},
        {"both, joined by AND", {"ON TABLE SUBHEAD", "\"TOP\"", "AND SUBFOOT", "\"END\""}, {{33, 1}, {-33, 1}}, 1, 2},
        {"PAGE-BREAK makes the indexes negative",
         {"ON TABLE PAGE-BREAK AND SUBHEAD", "\"TOP\"", "AND SUBFOOT", "\"END\""},
         {{33, 1}, {-33, 1}},
         -1,
         -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases.front())
            nextCase();
        parse(c.lines);
        const auto brkblk = engineBlock<BRKBLK>();
        // Asserted, because the loop below reads as many entries as the case expects.
        ASSERT_EQ(brkblk.subheadCount(), static_cast<int16_t>(c.entries.size())) << terminalText();
        for (size_t e = 0; e < c.entries.size(); ++e) {
            const auto entry = brkblk.subheadEntry(static_cast<int32_t>(e + 1));
            EXPECT_EQ(entry.level(), c.entries[e].first);
            EXPECT_EQ(entry.count(), c.entries[e].second);
        }
        EXPECT_EQ(brkblk.tableHeadingLines(), c.headingEntry);
        EXPECT_EQ(brkblk.tableFootingEntry(), c.footingEntry);
        EXPECT_TRUE(headingReached()) << terminalText();
    }
}

// The line after SUBHEAD is the HEADING and not a text. The entry is taken back with a message,
// but the request goes on.
TEST_F(TableOptionsTest, SubheadingWithoutTextIsDropped)
{
    parse({"ON TABLE SUBHEAD"});
    EXPECT_EQ(engineBlock<BRKBLK>().subheadCount(), 0);
    EXPECT_EQ(engineBlock<BRKBLK>().tableHeadingLines(), 0);
    EXPECT_TRUE(printed({"(ZOL096)"})) << terminalText();
    EXPECT_TRUE(headingReached()) << terminalText();
}

TEST_F(TableOptionsTest, TenthSubheadingIsRefused)
{
    std::vector<std::string> lines;
    // Nine entries fit. The tenth SUBHEAD is refused and must leave the nine before it in place.
    for (int i = 0; i < 10; ++i)
        lines.insert(lines.end(), {"ON TABLE SUBHEAD", "\"LINE\""});
    parse(lines);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL580)", "SUBHEAD"})) << terminalText();
    EXPECT_EQ(engineBlock<BRKBLK>().subheadCount(), 9);
}

TEST_F(TableOptionsTest, TableRecap)
{
    parse({"ON TABLE RECAP DOUBLE/D12.2 = UNITS * 2;"});
    const auto brkblk = engineBlock<BRKBLK>();
    ASSERT_EQ(brkblk.recapCount(), 1) << terminalText();
    EXPECT_EQ(brkblk.recapEntry(1).level(), 32);
    // Only a lower limit is checked, so the test does not depend on how many pieces the
    // calculation is compiled into.
    EXPECT_GE(brkblk.recapEntry(1).count(), 1);
    EXPECT_EQ(brkblk.tableTotalKind(), 1);
    EXPECT_EQ(engineBlock<HOLDBLK>().totalKind(), 3);
    EXPECT_TRUE(headingReached()) << terminalText();
}

// Compare TableRecap, where an accepted RECAP leaves the kinds 1 and 3. Here both must still be 0,
// so a refused calculation leaves no total behind.
TEST_F(TableOptionsTest, RecapWithoutCalculationIsRefused)
{
    // A calculation without an expression compiles to nothing.
    parse({"ON TABLE RECAP EMPTY/D12.2 = ;"});
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL125)"})) << terminalText();
    EXPECT_EQ(engineBlock<BRKBLK>().recapCount(), 0);
    EXPECT_EQ(engineBlock<BRKBLK>().tableTotalKind(), 0);
    EXPECT_EQ(engineBlock<HOLDBLK>().totalKind(), 0);
}

TEST_F(TableOptionsTest, EighthRecapIsRefused)
{
    std::vector<std::string> lines;
    // The names R1 to R8 differ, so the eighth is refused for the number of recaps and not for a
    // repeated name.
    for (int i = 1; i <= 8; ++i)
        lines.push_back("ON TABLE RECAP R" + std::to_string(i) + "/D12.2 = UNITS;");
    parse(lines);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL107)"})) << terminalText();
    EXPECT_EQ(engineBlock<BRKBLK>().recapCount(), 7);
}

// The merge word gives the codes 1 to 7, and HOLD with its options may stand before it. With
// FORMAT ZOLVA the AS name goes to the saved name, the hold name becomes ZOL$HOLD and the load
// flag is set.
TEST_F(TableOptionsTest, MatchMergeWordsAndHeldResult)
{
    struct Case {
        const char* option;
        int16_t merge;
        std::string holdName;
        std::string savedName;  // empty: not set
        int32_t zolvaLoad;
    };
    const std::vector<Case> cases{
        {"ON MATCH OLD-OR-NEW", 1, "HOLD    ", "", 0},
        {"ON MATCH OLD-AND-NEW", 2, "HOLD    ", "", 0},
        {"ON MATCH OLD-NOR-NEW", 3, "HOLD    ", "", 0},
        {"ON MATCH OLD-NOT-NEW", 4, "HOLD    ", "", 0},
        {"ON MATCH NEW-NOT-OLD", 5, "HOLD    ", "", 0},
        {"ON MATCH NEW", 6, "HOLD    ", "", 0},
        {"ON MATCH OLD", 7, "HOLD    ", "", 0},
        {"ON MATCH HOLD NEW", 6, "HOLD    ", "", 0},
        {"ON MATCH HOLD AS MERGED OLD-OR-NEW", 1, "MERGED  ", "", 0},
        {"ON MATCH HOLD AS X FORMAT ZOLVA OLD", 7, "ZOL$HOLD", "X       ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        if (&c != &cases.front())
            nextCase();
        parse({c.option});
        EXPECT_EQ(engineBlock<BRKBLK>().mergeCode(), c.merge);
        EXPECT_EQ(text(engineBlock<HLDNAM>().holdName()), c.holdName);
        // The saved name is compared only in the case that sets it; for the others its content is
        // left open.
        if (!c.savedName.empty()) {
            EXPECT_EQ(text(engineBlock<HLDNAM>().savedName()), c.savedName);
        }
        EXPECT_EQ(engineBlock<HOLDBLK>().zolvaLoadFlag(), c.zolvaLoad);
        EXPECT_TRUE(headingReached()) << terminalText();
    }
}

}  // namespace
}  // namespace zolva::engine::table
