// ZVWLIB, ZVDUMMY and ZVHOT: the library's block table, the engine steps by
// name, shell lines and the forwarding of terminal lines, the memory and
// number services, and the notices and viewer of the engine program.
#include "platform/engine/message_numbers.h"
#include "platform/engine/wlib.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setpar.h"
#include "platform/engine/dummy_hot.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/settings.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zolva::engine;

namespace {

// What reaches zolshell: terminal lines and shell command lines, in order.
struct RecordingSession : EngineTerminal, ShellChannel {
    // The three kinds of line share one list, so a test can compare their order across the two
    // interfaces. The tag comes before the text as received, which is why a command that itself
    // begins with SHELL shows up as "SHELL SHELL ...". The text is copied, since a view need not
    // outlive the call.
    void putLine(std::string_view text) override { got.push_back("LINE " + std::string(text)); }
    void message(std::string_view text) override { got.push_back("MESSAGE " + std::string(text)); }
    void sendShellCommand(std::string_view line) override { got.push_back("SHELL " + std::string(line)); }
    std::vector<std::string> got;
};

// The result is a handle onto the shared block, not a snapshot: a test can keep one, run a step
// and read through it what the step stored.
REQSTS request()
{
    return engineBlock<REQSTS>();
}

// The request's error byte is cleared around each test as well as the settings, because a failing
// step leaves it at 1 and a later test would take that for its own failure.
class WlibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        putSettingsDefaults();
        request().setErrorByte(0);
    }
    void TearDown() override
    {
        // The viewer is finished first because its end hands the terminal output back to a
        // forwarding session, which the next call then withdraws.
        finishViewer();
        // The sessions are locals of the test bodies and are gone when this runs, so both pointers
        // have to be cleared before another test writes a line.
        setTerminalForwarding(nullptr);
        setShellChannel(nullptr);
        closeTerminalDestination();
        request().setErrorByte(0);
        putSettingsDefaults();
    }

    // Runs fn with the terminal lines captured; answers them.
    template <class Fn>
    std::vector<std::string> captured(Fn fn)
    {
        setTerminalDestination(TerminalKind::memory);
        fn();
        // The lines are copied out before the destination is closed.
        std::vector<std::string> lines = capturedTerminalLines();
        closeTerminalDestination();
        return lines;
    }
};

// wlModuleCall answers 0 for a table not yet registered, 1 for a registered one and -1 for a call
// it refuses, be it for the size or for either of the two numbers after it.
TEST_F(WlibTest, RegistersTheLibrarysTableAndAnswersWhetherItIs)
{
    EngSlotTable library{};
    EXPECT_EQ(wlModuleCall(kEngSlotTableBytes, 0, 0, library), 0);
    wlRegisterModule(library);
    EXPECT_EQ(library, engineSlots());
    // Two empty tables would also compare equal, so one slot is checked to be filled.
    EXPECT_NE(library[REQSTS::kSlot], 0);
    struct Case {
        const char* name;
        int32_t size;
        int16_t a, b;
        int32_t answer;
    };
    const std::vector<Case> cases = {
        {"registered", 268, 0, 0, 1},
        {"a table of another size", 264, 0, 0, -1},
        {"a call this engine does not know", 268, 1, 0, -1},
        {"another unknown call", 268, 0, 7, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wlModuleCall(c.size, c.a, c.b, library), c.answer) << c.name;
}

// Registering fills the caller's table but must not put the defaults again, or the page length
// would return from 41 to 22.
TEST_F(WlibTest, ALaterRegistrationKeepsTheSettings)
{
    ASSERT_TRUE(setCommand("SET LINES = 41"));
    EngSlotTable library{};
    wlRegisterModule(library);
    EXPECT_EQ(engineBlock<SETPAR>().pageLength(), 41);
}

// The step takes its text from the request's line, without the word SET. Read positions 1 and 0
// both start at the first character, and the values 57 and 58 tell the two cases apart.
TEST_F(WlibTest, SetStepRunsTheTextOnTableSetPlanted)
{
    struct Case {
        const char* text;
        int32_t position;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"LINES           =       57              ,$      ", 1, true},
        {"LINES           =       58              ,$      ", 0, true},
        {"LINESX          =       59              ,$      ", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        putSettingsDefaults();
        REQSTS r = request();
        r.setErrorByte(0);
        r.setLineText(c.text);
        r.setReadPosition(c.position);
        r.setUnreadCount(80);
        // Starts at neither answer, so a step that never stored its result would fail both kinds
        // of case.
        int32_t result = -1;
        const auto lines = captured([&] { wlRunNamed("SETCTL  ", result); });
        EXPECT_EQ(result, c.taken ? 0 : 1);
        EXPECT_EQ(r.errorByte(), c.taken ? 0 : 1);
        // The rest of the line counts as used up even when the command is refused. The 80 set
        // above would otherwise leave the reader going on with the SET text.
        EXPECT_EQ(r.unreadCount(), 0);
        if (c.taken) {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(engineBlock<SETPAR>().pageLength(), c.position == 1 ? 57 : 58);
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{messageLine(msg::kSetParameterUnknown, "LINESX")});
            EXPECT_EQ(engineBlock<SETPAR>().pageLength(), 22);
        }
    }
}

// A retrieval step without a further pass has its own message. The other names share one, and its
// insert comes without the padding: "COMCTL  " is reported as COMCTL.
TEST_F(WlibTest, StepsItCannotRunFailTheRequestWithAMessage)
{
    struct Case {
        const char* name;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"FILRET  ", messageLine(msg::kNoFurtherPass)},
        {"COMCTL  ", messageLine(msg::kEngineStepNotAvailable, "COMCTL")},
        {"FROB", messageLine(msg::kEngineStepNotAvailable, "FROB")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left the byte at 1, which would hide a step that fails without setting
        // it.
        request().setErrorByte(0);
        int32_t result = 0;
        const auto lines = captured([&] { wlRunNamed(c.name, result); });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(request().errorByte(), 1);
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
    }
}

TEST_F(WlibTest, TheRetrievalStepGoesOnWithTheNextPass)
{
    setRequestText({"TABLE FILE SALES", "SUM X MORE PASS SUM Y", "END"}, 0, 16);
    // Reads up to the end of the first pass. The seven words through PASS fit within ten turns,
    // and the guard keeps a reader that never changes state from looping forever.
    for (int guard = 0; guard < 10 && request().endState() == REQSTS::kMoreText; ++guard)
        rtNextWord();
    ASSERT_EQ(request().endState(), REQSTS::kPassFollows);
    // Clears what the first pass left behind, so that the words read after the step come from the
    // text the step moved on to.
    request().setErrorByte(0);
    request().setReadPosition(0);
    request().setUnreadCount(0);
    int32_t result = 1;
    const auto lines = captured([&] { wlRunNamed("FILRET  ", result); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(request().errorByte(), 0);
    EXPECT_TRUE(lines.empty());
    // Reading goes on right behind MORE PASS, with SUM and then Y, not at the start of the
    // request.
    rtNextWord();
    EXPECT_EQ(std::string(request().word()), "SUM");
    rtNextWord();
    EXPECT_EQ(std::string(request().word()), "Y");
    // Takes the text away again, as TearDown does not.
    setRequestText({}, 0, 0);
}

TEST_F(WlibTest, ShellLinesGoToTheChannelWhenThereIsOne)
{
    // With no channel set the line has nowhere to go, and the call must simply return.
    wlShellText("SHELL STATBAR  NO CHANNEL");
    RecordingSession session;
    setShellChannel(&session);
    wlShellText("SHELL STATBAR   RECORDS=      12   ");
    // Trailing blanks are cut, so a status text of 46 blanks still arrives, as the bare "SHELL
    // STATBAR". Blanks inside a line stay, as in the RECORDS line above. The next two calls send
    // nothing: one line does not begin with SHELL and the other is blank.
    wlShellText("SHELL STATBAR " + std::string(46, ' '));
    wlShellText("ENGINE DONE 0");
    wlShellText("   ");
    EXPECT_EQ(session.got, (std::vector<std::string>{"SHELL SHELL STATBAR   RECORDS=      12", "SHELL SHELL STATBAR"}));
}

TEST_F(WlibTest, ForwardedTerminalLinesGoOutAsTheyAreWrittenInOrderWithShellLines)
{
    RecordingSession session;
    setShellChannel(&session);
    setTerminalForwarding(&session);
    EXPECT_TRUE(terminalForwarding());
    EXPECT_EQ(terminalDestination(), TerminalKind::sink);
    rtPutText(" FIRST");
    // Checked before anything else is written: a line goes out at once. Were it held back, the
    // shell line further down could overtake it.
    EXPECT_EQ(session.got, std::vector<std::string>{"LINE FIRST"});
    rtPutText("0SECOND");
    wlShellText("SHELL STATBAR COUNTS");
    rtPutText("1PAGE TWO");
    rtPutText(" LAST   ");
    setTerminalForwarding(nullptr);
    EXPECT_FALSE(terminalForwarding());
    EXPECT_EQ(terminalDestination(), TerminalKind::standardOutput);
    // The first character of each line is print control and is not sent. A blank gives the line
    // alone, while 0 and 1 each put an empty line before it, so "0SECOND" arrives as two lines.
    // Trailing blanks are cut from LAST.
    EXPECT_EQ(session.got, (std::vector<std::string>{"LINE FIRST", "LINE ", "LINE SECOND", "SHELL SHELL STATBAR COUNTS",
                                                     "LINE ", "LINE PAGE TWO", "LINE LAST"}));
}

TEST_F(WlibTest, MemoryServices)
{
    std::array<std::byte, 6> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::byte>('a' + i);
    // Overlapping: "abcdef" moved one on within itself.
    EXPECT_EQ(wlMemCopy(std::span(bytes).subspan(1), std::span(bytes).first(5)), 5);
    // A plain forward copy would read bytes it had just overwritten and give "aaaaaa".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 6), "aabcde");
    std::array<std::byte, 2> small{};
    // The shorter span sets the count: two of the six bytes are copied and the rest is left out.
    EXPECT_EQ(wlMemCopy(small, bytes), 2);
    EXPECT_EQ(small[1], std::byte{'a'});
    EXPECT_EQ(wlMemSet(bytes, std::byte{'x'}), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 6), "xxxxxx");

    const char withNul[] = {'a', 'b', '\0', 'c'};
    const char without[] = {'a', 'b', 'c'};
    EXPECT_EQ(wlStrLen(withNul), 2);
    // Without a NUL the length ends at the span, so nothing beyond it is read.
    EXPECT_EQ(wlStrLen(without), 3);
    EXPECT_EQ(wlStrLen(std::span<const char>{}), 0);
}

TEST_F(WlibTest, DebugLinesGoToStandardError)
{
    const std::array<FormatValue, 1> values{int32_t{12}};
    ::testing::internal::CaptureStderr();
    wlPrint("(2X,5HWHERE,I4)", values);
    wlPrint("(2X,F5.2)", values);
    // 2X gives two blanks, 5H the five letters that follow it, and I4 the 12 set right in four
    // places. F5.2 over an integer comes out as the text of the format itself, so the debug line
    // is not lost.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "  WHERE  12\n(2X,F5.2)\n");
}

// The digits read as a fraction, with the point counted from their left: 1234.5678 has position 4,
// and 0.001 is 0.1 times ten to the power -2, so it has -2. Rounding is to sixteen digits, which
// turns 0.1 + 0.2 into a plain 3 followed by zeros. Zero is a case of its own with position 1. The
// sign is 1 for a negative value, and the digits carry none.
TEST_F(WlibTest, NumbersBecomeSixteenDigits)
{
    struct Case {
        double value;
        const char* digits;
        int32_t point;
        int32_t sign;
    };
    const std::vector<Case> cases = {
        {0.0, "0000000000000000", 1, 0},
        {1.5, "1500000000000000", 1, 0},
        {-1234.5678, "1234567800000000", 4, 1},
        {0.001, "1000000000000000", -2, 0},
        {123456789012345678.0, "1234567890123457", 18, 0},
        {0.1 + 0.2, "3000000000000000", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const NumberDigits d = wlNumToDigits(c.value);
        EXPECT_TRUE(d.finite);
        EXPECT_EQ(std::string(d.digits.data(), d.digits.size()), c.digits);
        EXPECT_EQ(d.pointPosition, c.point);
        EXPECT_EQ(d.sign, c.sign);
    }
    EXPECT_FALSE(wlNumToDigits(std::numeric_limits<double>::infinity()).finite);
    EXPECT_FALSE(wlNumToDigits(std::nan("")).finite);
}

// The name is what follows the last slash or backslash, without its extension and in capitals, cut
// or filled with blanks to nine characters: LONGERNAME12 becomes LONGERNAM. No procedure gives
// nine blanks.
TEST_F(WlibTest, MynameGivesTheProceduresFileName)
{
    struct Case {
        const char* procedure;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"/home/u/app/sales.zex", "SALES    "},
        {"C:\\APP\\REPORT1.ZEX", "REPORT1  "},
        {"LONGERNAME12.ZEX", "LONGERNAM"},
        {"", "         "},
    };
    for (const auto& c : cases) {
        setRunningProcedure(c.procedure);
        std::array<char, 9> name{};
        MYNAME(name);
        // The nine characters have no closing NUL, so the length must be given.
        EXPECT_EQ(std::string(name.data(), 9), c.name) << c.procedure;
    }
}

TEST_F(WlibTest, UserReadRoutinesFailTheRequest)
{
    const auto lines = captured([] { UAINT(2); });
    EXPECT_EQ(request().errorByte(), 1);
    EXPECT_EQ(lines, std::vector<std::string>{messageLine(msg::kRoutineNotAvailable, "UAINT")});
}

TEST_F(WlibTest, StatisticsLineGoesToTheStatusBarOrTheTerminal)
{
    const std::string line = "+ MERGE:   RECORDS=    12 LINES=     3";
    const auto alone = captured([&] { FRM_TYPE(static_cast<int32_t>(line.size()), line); });
    // On the terminal the line stays whole, with its plus sign.
    EXPECT_EQ(alone, std::vector<std::string>{line});
    RecordingSession session;
    setShellChannel(&session);
    FRM_TYPE(70, line);  // a length beyond the buffer takes the buffer
    // For the status bar the plus sign is dropped but the blank after it stays, hence two blanks
    // before MERGE. The length of 70 is cut to the 38 characters there are.
    EXPECT_EQ(session.got, std::vector<std::string>{"SHELL SHELL STATBAR  MERGE:   RECORDS=    12 LINES=     3"});
}

TEST_F(WlibTest, TheViewerStaysOnTheTerminalWithoutASession)
{
    int16_t mode = -1;
    SETSSMODE(1);
    EXPECT_TRUE(viewerStyled());
    LAUNCHHOT(mode);
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(terminalDestination(), TerminalKind::standardOutput);
    // Finishing a viewer that never opened is allowed: the report says so, and the styled mode set
    // above is cleared.
    const ViewerReport report = finishViewer();
    EXPECT_FALSE(report.opened);
    EXPECT_FALSE(viewerStyled());
}

TEST_F(WlibTest, InASessionTheViewerWritesAReportFileAndTellsTheShell)
{
    RecordingSession session;
    setShellChannel(&session);
    setTerminalForwarding(&session);
    rtPutText(" COUNTS");
    int16_t mode = -1;
    LAUNCHHOT(mode);
    // ASSERT, since the lines below belong in the report file and would otherwise go to the
    // session.
    ASSERT_EQ(terminalDestination(), TerminalKind::viewer);
    rtPutText("1PAGE 1");
    rtPutText(" ROW");
    // Must come before the file is read and before the terminal lines that follow the report.
    const ViewerReport report = finishViewer();
    EXPECT_TRUE(report.opened);
    EXPECT_TRUE(report.error.empty()) << report.error;
    // The end of the report gives the terminal output back to the session.
    EXPECT_EQ(terminalDestination(), TerminalKind::sink);
    rtPutText(" AFTER THE REPORT");
    rtPutText(" LAST");
    std::ifstream in(report.path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // In the file a 1 in the first column becomes a form feed, not the empty line a forwarded
    // terminal gets.
    EXPECT_EQ(text, "\fPAGE 1\nROW\n");
    EXPECT_EQ(session.got, (std::vector<std::string>{"LINE COUNTS", "SHELL OUTPUT WRITE REPORT FILE " + report.path,
                                                     "LINE AFTER THE REPORT", "LINE LAST"}));
    // The viewer leaves its file in place after finishing, so the test removes it.
    fs::remove(report.path);
    // The mode stays -1 although the viewer opened, so a caller cannot learn that from it.
    EXPECT_EQ(mode, -1);
}

}  // namespace
