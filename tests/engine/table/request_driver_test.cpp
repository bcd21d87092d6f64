// Tests of the TABLE request driver: its path through the phases, watched with phases of the
// test's own, and whole requests through the library's TABCTL.
#include "engine/table/request_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/useidx.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/winenv.h"
#include "engine/blocks/work_pool.h"
#include "platform/engine/dummy_hot.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/settings.h"
#include "request_fixture.h"

extern "C" {
// The request itself does not pass through the call: the tests leave it in the engine blocks with
// prepare() and read the outcome from REQSTS, RETCNT and the captured terminal lines.
void TABCTL();
// The flag goes by address, so the caller needs a variable to point at, as `open` is in the last
// test.
void XTABCTLD(const uint8_t* flag);
}

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;

// The phases of a test: each records its call, runs what the test gives it, and fails when the
// test names it.
struct Script {
    // Kept in call order with repeats, so a test can compare the whole path or count how often a
    // phase ran.
    std::vector<std::string> calls;
    // Compared with the whole phase name. While it is empty it matches none of the phases, and
    // none of them fails.
    std::string failing;
    std::function<void()> parse;   // what REQCTL does (after recording)
    std::function<void()> sort;    // what GOSORT does
    std::function<void()> select;  // what ssSelectStyledMode does
    // Title first, text second. Message boxes are kept apart from `calls`, so the expected phase
    // lists do not mention them.
    std::vector<std::pair<std::string, std::string>> boxes;
};
// The phases capture nothing and find the test's wishes here. It outlives a single run, so SetUp()
// has to replace it, or the calls of an earlier run would show up in the next comparison.
Script script;

// The order matters: the call is recorded first, then the body runs, and the error is raised last.
// A REQCTL made to fail has therefore still left its parsed request in the blocks, which the
// failure test needs for the saved settings.
void phase(const char* name, const std::function<void()>& body = {})
{
    script.calls.emplace_back(name);
    // Phases without a body pass an empty function, and calling an empty std::function would
    // throw.
    if (body)
        body();
    if (script.failing == name)
        engineBlock<REQSTS>().setErrorByte(1);
}

// The lambdas read `script.parse`, `script.sort` and `script.select` when the phase is called, not
// when this table is built. A test may therefore replace them after the fixture object, and with
// it phases_, exists.
DriverPhases testPhases()
{
    DriverPhases phases;
    phases.REQCTL = [] { phase("REQCTL", script.parse); };
    phases.FORSET = [] { phase("FORSET"); };
    phases.SETSRT = [] { phase("SETSRT"); };
    phases.GOSORT = [] { phase("GOSORT", script.sort); };
    phases.DMINIT = [] { phase("DMINIT"); };
    phases.TABPRT = [] { phase("TABPRT"); };
    phases.TABACT = [] { phase("TABACT"); };
    phases.ssSavePageSetup = [] { phase("ssSavePageSetup"); };
    phases.ssSelectStyledMode = [] { phase("ssSelectStyledMode", script.select); };
    phases.ssRestorePageSetup = [] { phase("ssRestorePageSetup"); };
    phases.releasePartSymbols = [] { phase("releasePartSymbols"); };
    phases.messageBox = [](std::string_view title, std::string_view text) { script.boxes.emplace_back(title, text); };
    return phases;
}

// A parse that leaves a finished request with one verb level and a sort phase that found
// records and lines.
void parsedRequest()
{
    auto reqsts = engineBlock<REQSTS>();
    reqsts.setEndState(REQSTS::kRequestEnded);
    reqsts.setWordLength(0);
    engineBlock<HOLDBLK>().setVerbLevelCount(1);
    // Kind 3 serves the graph tests too: a graph needs a verb level that is not of kind 2, so only
    // the sort key is left for them to add.
    engineBlock<HOLDBLK>().setVerbKind(1, 3);
}

// Stands in for what a sort phase reports. The record count decides whether an output pass follows
// and is what the driver keeps as lastRecordCount.
void sortedRecords(int32_t records, int32_t lines)
{
    engineBlock<RETCNT>().setRecordsRetrieved(records);
    engineBlock<RETCNT>().setReportLines(lines);
}

class DriverTest : public RequestFixture {
protected:
    // Also called by hand inside tests that run several requests. It replaces the script but
    // leaves state_ alone, so a later run in the same test still knows the report before it.
    // Whatever a test sets in `script` must come after this call.
    void SetUp() override
    {
        RequestFixture::SetUp();
        script = Script{};
        script.parse = parsedRequest;
        // Five records and three lines are the figures the tests expect unless they replace the
        // sort.
        script.sort = [] { sortedRecords(5, 3); };
        engineBlock<OUTKND>().setOutputKind(OUTKND::kScreen);
    }

    void run() { runTableRequest(engineSlots(), phases_, state_); }

    bool called(std::string_view name) const
    {
        return std::find(script.calls.begin(), script.calls.end(), name) != script.calls.end();
    }

    std::vector<std::string> statusLines() const
    {
        std::vector<std::string> found;
        for (const auto& line : shell_.lines)
            if (line.rfind("SHELL STATBAR", 0) == 0)
                found.push_back(line);
        return found;
    }

    DriverPhases phases_ = testPhases();
    // Lives as long as the test object. googletest builds a new one for each test, so the count of
    // the last report carries over between runs of one test but not between tests.
    DriverState state_;
};

using Calls = std::vector<std::string>;

// The plain path: without across levels the columns are set up (FORSET) before the sort phases.
// DMINIT and TABACT must not appear, as there is one pass and no hold file.
TEST_F(DriverTest, SinglePassRunsEveryPhaseOnceAndReportsTheCounts)
{
    run();
    EXPECT_EQ(script.calls, (Calls{"ssSavePageSetup", "REQCTL", "ssSelectStyledMode", "FORSET", "SETSRT", "GOSORT",
                                   "TABPRT", "ssRestorePageSetup"}));
    EXPECT_TRUE(printed({"RECORDS=", "5", "LINES=", "3"})) << terminalText();
    EXPECT_FALSE(printed({"WIDTH="}));
    const auto status = statusLines();
    ASSERT_EQ(status.size(), 1u);
    EXPECT_NE(status[0].find("RECORDS="), std::string::npos) << status[0];
    EXPECT_EQ(state_.lastRecordCount, 5);
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 0);
}

// One across level moves FORSET from before SETSRT to after GOSORT; the rest of the path is the
// same as in the plain case.
TEST_F(DriverTest, AcrossLevelsSetUpTheColumnsAfterTheSort)
{
    script.parse = [] {
        parsedRequest();
        engineBlock<ACRBLK>().setAcrossLevels(1);
    };
    run();
    EXPECT_EQ(script.calls, (Calls{"ssSavePageSetup", "REQCTL", "ssSelectStyledMode", "SETSRT", "GOSORT", "FORSET",
                                   "TABPRT", "ssRestorePageSetup"}));
}

TEST_F(DriverTest, TheFirstFailingPhaseEndsTheRequest)
{
    struct Case {
        std::string failing;
        Calls calls;
    };
    // Each list is the plain path cut off after the failing phase, with ssRestorePageSetup still
    // at its end. ssSelectStyledMode follows REQCTL even when the parse failed, so a REQCTL
    // failure shows first at the missing FORSET.
    const Case cases[] = {
        {"REQCTL", {"ssSavePageSetup", "REQCTL", "ssSelectStyledMode", "ssRestorePageSetup"}},
        {"FORSET", {"ssSavePageSetup", "REQCTL", "ssSelectStyledMode", "FORSET", "ssRestorePageSetup"}},
        {"SETSRT", {"ssSavePageSetup", "REQCTL", "ssSelectStyledMode", "FORSET", "SETSRT", "ssRestorePageSetup"}},
        {"GOSORT",
         {"ssSavePageSetup", "REQCTL", "ssSelectStyledMode", "FORSET", "SETSRT", "GOSORT", "ssRestorePageSetup"}},
        {"TABPRT",
         {"ssSavePageSetup", "REQCTL", "ssSelectStyledMode", "FORSET", "SETSRT", "GOSORT", "TABPRT",
          "ssRestorePageSetup"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        // googletest has already called SetUp() once and will call TearDown() once more at the
        // end, so the fixture has to stand both being repeated around the loop.
        SetUp();
        script.failing = c.failing;
        // Settings that an ON TABLE SET saved, a database in use and a procedure running: the
        // closing steps must still put the settings back and fill the database notice.
        auto setpar = engineBlock<SETPAR>();
        // 55 goes into the saved copy and the parse then changes the live value to 99. Reading 55
        // after the run proves that the copy was put back.
        setpar.setPageLength(55);
        PoolOffset saved = 0;
        int32_t status = 0;
        rtPoolAlloc(SETPAR::kSavedPrefix, saved, status);
        ASSERT_EQ(status, 0);
        std::copy_n(setpar.bytes(0, SETPAR::kSavedPrefix).begin(), SETPAR::kSavedPrefix, rtPoolPlace(saved, 1));
        script.parse = [saved] {
            parsedRequest();
            // Size and offset together tell the driver that a saved copy exists; after the run the
            // size must be 0, so that the copy is not put back a second time.
            engineBlock<LVLBLK>().setSavedSetparSize(SETPAR::kSavedPrefix);
            engineBlock<LVLBLK>().setSavedSetparOffset(saved);
            engineBlock<SETPAR>().setPageLength(99);
        };
        engineBlock<USEIDX>().setCurrentEntry(2);
        engineBlock<USETAB>().entry(2).setDatabaseName("SALESDB");
        setRunningProcedure("/tmp/WEEKLY.ZEX");
        // Counted after the saved copy was taken. When the driver gives that piece back, the count
        // ends one lower, hence piecesBefore - 1 below.
        const int32_t piecesBefore = engineWorkPool().piecesInUse();

        run();

        EXPECT_EQ(script.calls, c.calls);
        EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 1);
        EXPECT_EQ(engineBlock<SETPAR>().pageLength(), 55);
        EXPECT_EQ(engineBlock<LVLBLK>().savedSetparSize(), 0);
        EXPECT_EQ(engineWorkPool().piecesInUse(), piecesBefore - 1);
        // Built from pointer and length because the notice begins with zero bytes, at which a C
        // string would end.
        const std::string notice(reinterpret_cast<const char*>(state_.notice.data()), state_.notice.size());
        EXPECT_EQ(notice.substr(0, 32), std::string(32, '\0'));
        // The database name fills eight bytes from offset 32, so the seven letters of SALESDB get
        // one blank. The procedure name follows at offset 40 without its directory and extension:
        // /tmp/WEEKLY.ZEX gives WEEKLY and blanks.
        EXPECT_EQ(notice.substr(32, 8), "SALESDB ");
        EXPECT_EQ(notice.substr(40, 9), "WEEKLY   ");
        TearDown();
    }
}

// An end after the parse is not an error: the error byte stays 0 and FORSET and the later phases
// are left out, yet the page setup is restored and the database notice filled.
TEST_F(DriverTest, EndState3WritesNothingButStillClosesTheCall)
{
    script.parse = [] {
        parsedRequest();
        engineBlock<REQSTS>().setEndState(REQSTS::kEndAfterParse);
    };
    // The low word of 0x00018000 is 0x8000, which as a signed 16-bit number is -32768. The 1 in
    // the high word is there to show that it gets lost.
    engineBlock<SETPAR>().setDriverKeptSecond(0x00018000);
    engineBlock<USEIDX>().setCurrentEntry(1);
    engineBlock<USETAB>().entry(1).setDatabaseName("SALESDB");
    // A styled screen report, so that a viewer would be opened if the output were reached.
    script.select = [] { engineBlock<SSPAGEBLOCK>().setActive(1); };

    run();

    EXPECT_EQ(script.calls, (Calls{"ssSavePageSetup", "REQCTL", "ssSelectStyledMode", "ssRestorePageSetup"}));
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 0);
    EXPECT_TRUE(capturedTerminalLines().empty()) << terminalText();
    EXPECT_TRUE(statusLines().empty());
    EXPECT_FALSE(viewerStyled());
    // The low word of SETPAR +24 comes back sign-extended.
    EXPECT_EQ(engineBlock<SETPAR>().driverKeptSecond(), -32768);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(state_.notice.data() + 32), 8), "SALESDB ");
}

// With no records the output pass is skipped, and the viewer stays closed although the report is
// marked as styled. The user still sees the counts, on the terminal and in the status line.
TEST_F(DriverTest, NoRecordsSkipsTheOutputButShowsTheCounts)
{
    script.sort = [] { sortedRecords(0, 0); };
    script.select = [] { engineBlock<SSPAGEBLOCK>().setActive(1); };
    run();
    EXPECT_FALSE(called("TABPRT"));
    EXPECT_FALSE(viewerStyled());
    EXPECT_EQ(statusLines().size(), 1u);
    EXPECT_TRUE(printed({"RECORDS="}));
    EXPECT_EQ(state_.lastRecordCount, 0);
}

TEST_F(DriverTest, EmptyReportIsWrittenWhenAskedFor)
{
    script.sort = [] { sortedRecords(0, 0); };
    // The same empty sort as in the test before; this option alone makes the driver go on to
    // TABPRT.
    engineBlock<SETOPT>().setReportWithoutRecords(1);
    run();
    EXPECT_TRUE(called("TABPRT"));
}

TEST_F(DriverTest, WideReportShowsItsWidth)
{
    struct Case {
        int32_t width;
        bool shown;
    };
    // The two sides of the limit: a width of 80 is not mentioned, 81 is. Terminal and status line
    // must agree on it.
    for (const Case c : {Case{81, true}, Case{80, false}}) {
        SCOPED_TRACE(c.width);
        SetUp();
        engineBlock<SETPAR>().setReportWidth(c.width);
        // A value the driver has to leave as it found it; 7 is checked again after the run.
        engineBlock<RETCNT>().setThirdCount(7);
        run();
        EXPECT_EQ(printed({"RECORDS=", "LINES=", "WIDTH=", "81"}), c.shown) << terminalText();
        EXPECT_EQ(statusLines().at(0).find("WIDTH=") != std::string::npos, c.shown) << statusLines().at(0);
        EXPECT_EQ(engineBlock<RETCNT>().thirdCount(), 7);
        TearDown();
    }
}

// Quiet holds back only the counts and the status text; the report itself is still written.
TEST_F(DriverTest, QuietSessionsWriteNoCountsAndNoStatusText)
{
    engineBlock<SETPAR>().setQuiet(1);
    run();
    EXPECT_TRUE(called("TABPRT"));
    EXPECT_FALSE(printed({"RECORDS="}));
    EXPECT_TRUE(statusLines().empty());
}

TEST_F(DriverTest, HoldCodeAndOutputKindChooseTheOutputPass)
{
    struct Case {
        int16_t holdCode;
        int16_t outputKind;
        const char* pass;  // nullptr: no output pass
    };
    // With output kind 1, codes 0 and 10 are printed and codes 2 and 110 go to TABACT. With kind
    // 25, a graph, TABPRT is not used at all: code 3 goes to TABACT, while 0, 10 and 110 have no
    // output pass.
    const Case cases[] = {
        {0, 1, "TABPRT"},   {10, 1, "TABPRT"}, {10, 25, nullptr}, {110, 25, nullptr},
        {110, 1, "TABACT"}, {2, 1, "TABACT"},  {3, 25, "TABACT"}, {0, 25, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.holdCode << " kind " << c.outputKind);
        SetUp();
        const int16_t holdCode = c.holdCode;
        script.parse = [holdCode] {
            parsedRequest();
            engineBlock<HOLDBLK>().setHoldFormatCode(holdCode);
            // A graph needs two items to plot: a verb level not of kind 2 and one sort key.
            engineBlock<BRKBLK>().setSortKeyCount(1);
        };
        engineBlock<OUTKND>().setOutputKind(c.outputKind);
        run();
        // The null test has to come first, because a string_view must not be made from a null
        // pointer.
        EXPECT_EQ(called("TABPRT"), c.pass && std::string_view(c.pass) == "TABPRT");
        EXPECT_EQ(called("TABACT"), c.pass && std::string_view(c.pass) == "TABACT");
        EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 0);
        TearDown();
    }
}

// parsedRequest() gives a verb level but no sort key, so there is one item instead of two. The
// request ends with message 915 before SETSRT.
TEST_F(DriverTest, GraphWithoutTwoItemsIsRefused)
{
    engineBlock<OUTKND>().setOutputKind(25);
    run();
    EXPECT_TRUE(printed({"(ZOL915)"})) << terminalText();
    EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), 915);
    EXPECT_FALSE(called("SETSRT"));
}

TEST_F(DriverTest, RtfHoldIsPrintedWithItsMarker)
{
    script.parse = [] {
        parsedRequest();
        // Code 600 does not last through the request: the driver turns it into the RTF marker and
        // sets the code back to 0, and the report then goes through TABPRT like a plain one.
        engineBlock<HOLDBLK>().setHoldFormatCode(600);
    };
    // The "RTF FILE" box is expected in this environment, so the code must be set before the run.
    engineBlock<WINENV>().setEnvironmentCode(WINENV::kMessageBoxes);
    run();
    EXPECT_TRUE(called("TABPRT"));
    EXPECT_EQ(engineBlock<HOLDBLK>().holdFormatCode(), 0);
    EXPECT_EQ(engineBlock<WINENV>().rtfMarker(), 1);
    EXPECT_TRUE(printed({"HOLDING... FORMAT RTF"})) << terminalText();
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].second, "RTF FILE");
}

// Output kind kFile asks for the last report again. state_ is new here and holds no report, so the
// parse is not reached and the phrase counter keeps its 77.
TEST_F(DriverTest, ReOutputWithoutAnEarlierReportDoesNothing)
{
    engineBlock<OUTKND>().setOutputKind(OUTKND::kFile);
    engineBlock<PAGCNT>().setPhraseCounter(77);
    run();
    EXPECT_EQ(script.calls, (Calls{"ssSavePageSetup", "ssRestorePageSetup"}));
    EXPECT_EQ(engineBlock<PAGCNT>().phraseCounter(), 77);
    EXPECT_TRUE(capturedTerminalLines().empty());
}

TEST_F(DriverTest, ReOutputWritesTheLastReportAgain)
{
    run();
    ASSERT_EQ(state_.lastRecordCount, 5);
    // Clears the recorded calls of the first run, while state_ keeps the count of 5 that lets the
    // re-output go ahead.
    SetUp();
    engineBlock<OUTKND>().setOutputKind(OUTKND::kFile);
    // "Print then screen": after the print pass the output kind goes back to the screen.
    engineBlock<SETOPT>().setOutputMode(3);
    run();
    // No REQCTL, SETSRT or GOSORT: a re-output neither parses nor sorts again, it only sets up the
    // columns and prints.
    EXPECT_EQ(script.calls, (Calls{"ssSavePageSetup", "ssSelectStyledMode", "FORSET", "TABPRT", "ssRestorePageSetup"}));
    EXPECT_EQ(engineBlock<OUTKND>().outputKind(), OUTKND::kScreen);
    EXPECT_FALSE(printed({"RECORDS="}));
}

// A re-output writes the report of the request before it: after a quiet run, a graph or a
// multi-pass request the count is that request's, not the one of the report before.
TEST_F(DriverTest, ReOutputTakesTheCountOfTheRequestBeforeIt)
{
    struct Case {
        const char* name;
        std::function<void()> set;
        // The count expected after the second request. 0 also means that the re-output following
        // it must print nothing.
        int32_t records;
    };
    const auto graph = [] {
        engineBlock<OUTKND>().setOutputKind(25);
        script.parse = [] {
            parsedRequest();
            engineBlock<BRKBLK>().setSortKeyCount(1);
        };
    };
    const std::vector<Case> cases = {
        {"quiet", [] { engineBlock<SETPAR>().setQuiet(1); }, 7},
        {"graph", graph, 7},
        {"graph held as a picture",
         [graph] {
             // Called for the output kind alone; the parse it installs is replaced at once by one
             // that also sets the hold code.
             graph();
             script.parse = [] {
                 parsedRequest();
                 engineBlock<BRKBLK>().setSortKeyCount(1);
                 engineBlock<HOLDBLK>().setHoldFormatCode(28);
             };
         },
         7},
        // The multi-pass request stops between its passes: it leaves no report.
        {"multi-pass",
         [] {
             script.parse = [] {
                 // The end state and hold code 1 together make the request multi-pass; with
                 // kRequestEnded the same code is a single pass.
                 parsedRequest();
                 engineBlock<REQSTS>().setEndState(REQSTS::kMoreText);
                 engineBlock<HOLDBLK>().setHoldFormatCode(1);
             };
         },
         0},
    };
    // Three requests per case, all sharing state_: the first leaves a count of 5, the second
    // reports 7 records in the way the case sets, and the third is a re-output. A count still at 5
    // after the second would mean that the older report was being kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        run();
        ASSERT_EQ(state_.lastRecordCount, 5);
        SetUp();
        script.sort = [] { sortedRecords(7, 2); };
        // Has to follow SetUp(), which would otherwise throw away the parse that the case
        // installs.
        c.set();
        run();
        EXPECT_EQ(state_.lastRecordCount, c.records);
        SetUp();
        engineBlock<OUTKND>().setOutputKind(OUTKND::kFile);
        run();
        EXPECT_EQ(std::find(script.calls.begin(), script.calls.end(), "TABPRT") != script.calls.end(), c.records != 0);
        TearDown();
    }
}

// A graph request gives back the pool pieces of its long FORMAT text and of its saved
// settings, with or without an output pass.
TEST_F(DriverTest, GraphRequestsGiveBackTheirPoolPieces)
{
    // Code 0 is the graph without an output pass, as in the table of hold codes above.
    for (const int16_t holdCode : {int16_t{0}, int16_t{28}}) {
        SCOPED_TRACE(holdCode);
        SetUp();
        // Counted before the parse takes its two pieces, so an equal count afterwards means that
        // both were given back.
        const int32_t piecesBefore = engineWorkPool().piecesInUse();
        script.parse = [holdCode] {
            parsedRequest();
            engineBlock<BRKBLK>().setSortKeyCount(1);
            engineBlock<HOLDBLK>().setHoldFormatCode(holdCode);
            PoolOffset format = 0;
            PoolOffset settings = 0;
            // A failing ASSERT leaves only this lambda, not the test: the run would go on with the
            // offsets unset.
            ASSERT_NE(rtPoolTake(64, format), nullptr);
            ASSERT_NE(rtPoolTake(SETPAR::kSize, settings), nullptr);
            engineBlock<PAGCNT>().setLongFormatOffset(format);
            engineBlock<PAGCNT>().setLongFormatSize(64);
            engineBlock<LVLBLK>().setSavedSetparOffset(settings);
            engineBlock<LVLBLK>().setSavedSetparSize(SETPAR::kSize);
        };
        engineBlock<OUTKND>().setOutputKind(25);
        run();
        EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
        EXPECT_EQ(engineWorkPool().piecesInUse(), piecesBefore);
        TearDown();
    }
}

TEST_F(DriverTest, ReOutputRefusedByItsStyleSetsUpNoColumns)
{
    run();
    ASSERT_EQ(state_.lastRecordCount, 5);
    SetUp();
    engineBlock<OUTKND>().setOutputKind(OUTKND::kFile);
    // The error is raised inside the style phase itself. The driver must look at the error byte
    // before FORSET, or it would set up columns for a report it has refused.
    script.select = [] { engineBlock<REQSTS>().setErrorByte(1); };
    run();
    EXPECT_EQ(script.calls, (Calls{"ssSavePageSetup", "ssSelectStyledMode", "ssRestorePageSetup"}));
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 1);
}

TEST_F(DriverTest, MultiPassRequestStopsAtTheRetrievalStepBetweenPasses)
{
    // A parse that leaves the multi-pass marker and stops at a pass boundary.
    script.parse = [] {
        parsedRequest();
        engineBlock<REQSTS>().setEndState(REQSTS::kMoreText);
        engineBlock<HOLDBLK>().setHoldFormatCode(1);
    };
    run();
    // The first pass is sorted and joined into the matrix; its column set-up waits for the last
    // pass. The engine has no retrieval step between passes yet, and says so.
    EXPECT_EQ(script.calls, (Calls{"ssSavePageSetup", "REQCTL", "ssSelectStyledMode", "SETSRT", "GOSORT", "DMINIT",
                                   "ssRestorePageSetup"}));
    // One pass was completed before the stop. The error byte is 1 although no phase failed: the
    // driver raises it itself.
    EXPECT_EQ(engineBlock<MATBLK>().passCounter(), 1);
    EXPECT_TRUE(printed({"PASS RECORDS="})) << terminalText();
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 1);
}

// Hold code 1 alone does not make a request multi-pass. When the parse reaches the end of the
// request, the marker is cleared to 0, nothing is joined into the matrix and the report is
// printed.
TEST_F(DriverTest, MarkerEndingWithTheRequestIsASinglePass)
{
    script.parse = [] {
        parsedRequest();
        engineBlock<HOLDBLK>().setHoldFormatCode(1);
    };
    run();
    EXPECT_FALSE(called("DMINIT"));
    EXPECT_TRUE(called("TABPRT"));
    EXPECT_EQ(engineBlock<HOLDBLK>().holdFormatCode(), 0);
    EXPECT_EQ(engineBlock<MATBLK>().passCounter(), 0);
}

TEST_F(DriverTest, NextFilePartIsParsedAfterTheFirst)
{
    int parses = 0;
    std::string secondLine;
    // The parse lambda captures nothing and reaches the test's locals through these pointers. They
    // are set again on each run and are valid only while the test is running.
    static int* parseCount;
    static std::string* lineSeen;
    parseCount = &parses;
    lineSeen = &secondLine;
    engineBlock<FLDTAB>().setFileName("SALES");
    script.parse = [] {
        parsedRequest();
        // Only the first parse says that another part follows. The second leaves the kRequestEnded
        // of parsedRequest(), which ends the loop over the parts.
        if (++*parseCount == 1) {
            engineBlock<REQSTS>().setEndState(REQSTS::kFilePartFollows);
            engineBlock<FLDTAB>().setSourceFieldCount(9);
            engineBlock<FLDTAB>().setKeptComputedCount(2);
            // Before the next part the driver cuts the field table back to the source fields and
            // the kept computed ones: 9 + 2 = 11 of the 14 stay. The second parse does not touch
            // the count, so 11 can be read after the run.
            engineBlock<FLDTAB>().setFieldCount(14);
        } else {
            *lineSeen = std::string(engineBlock<REQSTS>().lineText().substr(0, 40));
        }
    };
    run();
    EXPECT_EQ(parses, 2);
    // The driver writes the line for the next part itself, in two fields of 20 characters: FILE
    // with 16 blanks and SALES with 15.
    EXPECT_EQ(secondLine, "FILE" + std::string(16, ' ') + "SALES" + std::string(15, ' '));
    EXPECT_EQ(engineBlock<FLDTAB>().fieldCount(), 11);
    EXPECT_TRUE(called("releasePartSymbols"));
    // Each file part gets its own output pass.
    EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "TABPRT"), 2);
}

TEST_F(DriverTest, KeptFieldSegmentsComeBack)
{
    auto fldtab = engineBlock<FLDTAB>();
    fldtab.setFieldCount(3);
    fldtab.field(1).setSegment(1);
    fldtab.field(2).setSegment(2);
    fldtab.field(3).setSegment(4);
    engineBlock<SETOPT>().setKeepFieldFlag(1);
    static bool setToOne;
    // A static keeps its value when the test is repeated in one process, so it is cleared before
    // use.
    setToOne = false;
    script.sort = [] {
        sortedRecords(5, 3);
        const auto f = engineBlock<FLDTAB>();
        // Looks at the words in the middle of the request, when they must all be 1. Field 1 is
        // left out because its segment is 1 anyway and would prove nothing.
        setToOne = f.field(2).segment() == 1 && f.field(3).segment() == 1;
    };
    const int32_t piecesBefore = engineWorkPool().piecesInUse();
    run();
    EXPECT_TRUE(setToOne);
    EXPECT_EQ(fldtab.field(2).segment(), 2);
    EXPECT_EQ(fldtab.field(3).segment(), 4);
    EXPECT_EQ(engineBlock<SETOPT>().keptFieldSize(), 0);
    EXPECT_EQ(engineWorkPool().piecesInUse(), piecesBefore);
}

TEST_F(DriverTest, EachFilePartKeepsTheSegmentsItsParseLaidOut)
{
    // Every parse lays the field table out from its own master: the second part's fields have
    // other segments than the first part's, and keep them after the call.
    static int parses;
    parses = 0;
    engineBlock<SETOPT>().setKeepFieldFlag(1);
    script.parse = [] {
        parsedRequest();
        auto fldtab = engineBlock<FLDTAB>();
        fldtab.setFieldCount(2);
        if (++parses == 1) {
            engineBlock<REQSTS>().setEndState(REQSTS::kFilePartFollows);
            fldtab.field(1).setSegment(2);
            fldtab.field(2).setSegment(3);
        } else {
            fldtab.field(1).setSegment(5);
            fldtab.field(2).setSegment(6);
        }
    };
    const int32_t piecesBefore = engineWorkPool().piecesInUse();
    run();
    ASSERT_EQ(parses, 2);
    const auto fldtab = engineBlock<FLDTAB>();
    // A 2 here would mean that the words of the first part had been put back over those of the
    // second, and a 1 that the second part's words had not been put back at all.
    EXPECT_EQ(fldtab.field(1).segment(), 5);
    EXPECT_EQ(fldtab.field(2).segment(), 6);
    EXPECT_EQ(engineBlock<SETOPT>().keptFieldSize(), 0);
    EXPECT_EQ(engineWorkPool().piecesInUse(), piecesBefore);
}

TEST_F(DriverTest, StyledReportOpensTheViewer)
{
    script.select = [] { engineBlock<SSPAGEBLOCK>().setActive(1); };
    run();
    EXPECT_TRUE(viewerStyled());
    // The run leaves the viewer open, so the test has to end it.
    finishViewer();
}

// No script and no phases of the test's own: requests run through the library's phases. The
// driver's memory of the last report lies in the library and not in a test object, so it can carry
// over from one test to the next.
class LibraryDriverTest : public RequestFixture {};

TEST_F(LibraryDriverTest, RequestRunsToItsReportAndGivesBackWhatItTook)
{
    prepare({"TABLE FILE SALES", "PRINT UNITS BY REGION", "END"});
    // Taken after prepare(), so that only what TABCTL takes and gives back is measured.
    const int32_t piecesBefore = engineWorkPool().piecesInUse();
    TABCTL();
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    EXPECT_TRUE(printed({"RECORDS=", "432"})) << terminalText();
    EXPECT_TRUE(printed({"REGION", "Sold"})) << terminalText();
    EXPECT_EQ(engineWorkPool().piecesInUse(), piecesBefore);
}

TEST_F(LibraryDriverTest, FailedRequestStillPutsTheFieldSegmentsBack)
{
    // The request names a field the file does not have.
    prepare({"TABLE FILE EMPLOYEE", "PRINT EMP_ID GROSS NOSUCH", "END"});
    // With the flag on, the segment words are set to 1 during the request. The parse fails on
    // NOSUCH, and the words must come back on that path too: 2 for EMP_ID and 3 for GROSS, not 1.
    engineBlock<SETOPT>().setKeepFieldFlag(1);
    const int32_t piecesBefore = engineWorkPool().piecesInUse();
    TABCTL();
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 1);
    EXPECT_TRUE(printed({"(ZOL003)"})) << terminalText();
    const auto fldtab = engineBlock<FLDTAB>();
    const int32_t employee = rtFieldLookup("EMP_ID", 1, 3);
    const int32_t gross = rtFieldLookup("GROSS", 1, 3);
    ASSERT_GT(employee, 0);
    ASSERT_GT(gross, 0);
    EXPECT_EQ(fldtab.field(employee).segment(), 2);
    EXPECT_EQ(fldtab.field(gross).segment(), 3);
    EXPECT_EQ(engineBlock<SETOPT>().keptFieldSize(), 0);
    EXPECT_EQ(engineWorkPool().piecesInUse(), piecesBefore);
}

// The keep-field flag keeps the fields' segment words aside for the request and sets them to 1;
// what is read stays the same: every field from the records of its own segment, the path down
// to the segments the request needs. The report is the one without the flag, the records count
// that of an independent count of the data file, and the words come back.
TEST_F(LibraryDriverTest, KeptFieldWordsLeaveTheReadingAsItIs)
{
    int32_t pay = 0, staff = 0;
    {
        std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/EMPLOYEE.FTM");
        for (std::string line; std::getline(in, line);) {
            // The comparison gives 0 or 1, so each sum counts the lines that begin with that
            // letter.
            pay += line.starts_with("P");
            staff += line.starts_with("E");
        }
    }
    // The two counts must differ, or a report read from the wrong segment would still show the
    // right number. The check also fails when the data file cannot be opened, since both counts
    // are then 0.
    ASSERT_GT(pay, staff);
    // The terminal lines less the notice of the default FILEDEF, which only the first request
    // on a file gives.
    const auto reportText = [] {
        std::string text;
        for (const std::string& line : capturedTerminalLines())
            if (line.find("DEFAULT FILEDEF") == std::string::npos)
                text += line + "\n";
        return text;
    };
    struct Case {
        std::vector<std::string> request;
        // -1 means that there is no independent count, as for the request with a WHERE; its count
        // is then compared only with the run without the flag.
        int32_t records;
    };
    const Case cases[] = {
        {{"TABLE FILE EMPLOYEE", "PRINT EMP_ID GROSS", "END"}, pay},
        {{"TABLE FILE EMPLOYEE", "SUM GROSS DEDUCTIONS BY DEPT_CODE", "END"}, pay},
        {{"TABLE FILE EMPLOYEE", "PRINT NET_PAY BY LAST_NAME", "WHERE GROSS GT 3000", "END"}, -1},
        {{"TABLE FILE EMPLOYEE", "PRINT LAST_NAME SALARY", "END"}, staff},
        {{"TABLE FILE SALES", "SUM UNITS BY REGION", "END"}, 432},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request[1]);
        std::string plain;
        int32_t plainRecords = 0;
        std::vector<int16_t> words;
        // The run with flag 0 has to come first: it supplies the text, the count and the segment
        // words that the run with flag 1 is measured against.
        for (int16_t flag : {0, 1}) {
            again();
            prepare(c.request);
            engineBlock<SETOPT>().setKeepFieldFlag(flag);
            TABCTL();
            ASSERT_EQ(error(), 0) << terminalText();
            std::vector<int16_t> now;
            const auto fldtab = engineBlock<FLDTAB>();
            // Fields are numbered from 1, so the last one is fieldCount() itself.
            for (int32_t f = 1; f <= fldtab.fieldCount(); ++f)
                now.push_back(fldtab.field(f).segment());
            if (flag == 0) {
                plain = reportText();
                plainRecords = engineBlock<RETCNT>().recordsRetrieved();
                words = now;
                continue;
            }
            EXPECT_EQ(reportText(), plain);
            EXPECT_EQ(engineBlock<RETCNT>().recordsRetrieved(), plainRecords);
            if (c.records >= 0) {
                EXPECT_EQ(engineBlock<RETCNT>().recordsRetrieved(), c.records);
            }
            EXPECT_EQ(now, words) << "the segment words come back";
        }
    }
}

// No output driver kind is chosen yet, so a style sheet leaves the report plain; the sheet
// is not even read.
TEST_F(LibraryDriverTest, StyleSheetPrintsThePlainReportWhileNoDriverKindIsChosen)
{
    // The style sheet is a setting of the session and would reach later tests, so the settings are
    // kept here and put back right after the request.
    const KeptSettings kept = keptSettings();
    ASSERT_EQ(runSetCommand("STYLESHEET = SALESRPT"), 0);
    prepare({"TABLE FILE SALES", "PRINT UNITS", "END"});
    TABCTL();
    restoreKeptSettings(kept);
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 0) << terminalText();
    EXPECT_FALSE(printed({"(ZOL9001)"})) << terminalText();
    EXPECT_TRUE(printed({"RECORDS=", "432"})) << terminalText();
}

TEST_F(LibraryDriverTest, ReOutputWithoutAReportDoesNothing)
{
    // The last report had no records (whatever the tests before this one ran).
    prepare({"TABLE FILE SALES", "PRINT UNITS", "WHERE REGION EQ 'NONE'", "END"});
    TABCTL();
    ASSERT_EQ(engineBlock<RETCNT>().recordsRetrieved(), 0) << terminalText();
    again();
    engineBlock<OUTKND>().setOutputKind(OUTKND::kFile);
    // An error left over from before: the call has to clear it even though it does nothing else.
    engineBlock<REQSTS>().setErrorByte(1);
    engineBlock<PAGCNT>().setPhraseCounter(77);
    TABCTL();
    EXPECT_EQ(engineBlock<REQSTS>().errorByte(), 0);
    EXPECT_EQ(engineBlock<PAGCNT>().phraseCounter(), 77);
    EXPECT_TRUE(capturedTerminalLines().empty()) << terminalText();
}

TEST_F(LibraryDriverTest, ViewerStepNeedsAStyledReport)
{
    auto setopt = engineBlock<SETOPT>();
    // Must still be -1 after the call: with no styled report the viewer step neither opens a
    // viewer nor touches the mode, even when the flag is 1.
    setopt.setViewerMode(-1);
    const uint8_t open = 1;
    XTABCTLD(&open);
    EXPECT_FALSE(viewerStyled());
    EXPECT_EQ(setopt.viewerMode(), -1);
}

}  // namespace
}  // namespace zolva::engine::table
