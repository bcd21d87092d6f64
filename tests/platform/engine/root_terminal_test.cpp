// The terminal output: line control on each destination, switching, and files
// that are only left behind when they are whole.
#include "platform/engine/root_terminal.h"
#include "tests/support/scratch_dir.h"

#include <optional>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zolva::engine;

namespace {

// Binary mode lets form feeds and line ends be compared byte for byte. A path that cannot be
// opened gives an empty string, not an error, so an expected "" also matches a file that is not
// there.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The destination, the sink and TEMP belong to the whole process, not to the fixture object. SetUp
// and TearDown bracket every test so that each one starts on standard output, which several tests
// assert as their first step.
class RootTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Built here and not in a constructor, so each test gets its own directory before TEMP is
        // pointed at it.
        scratch_.emplace("zolva-terminal");
        root_ = scratch_->path();
        fs::create_directories(root_);
        // The value is copied before setenv, because the pointer getenv returns may no longer hold
        // after the environment is changed.
        const char* temp = std::getenv("TEMP");
        if (temp)
            savedTemp_ = temp;
        // Tells a TEMP that was unset from one set to an empty text; TearDown has to remove the
        // first and restore the second.
        hadTemp_ = temp != nullptr;
        // The viewer's files go into the private directory under TEMP.
        ::setenv("TEMP", root_.c_str(), 1);
    }
    void TearDown() override
    {
        // Runs even when a test stopped at an ASSERT with a destination still open. The sink goes
        // next: its callback holds references to locals of the test body, which no longer exist
        // here.
        closeTerminalDestination();
        setTerminalSink({});
        if (hadTemp_)
            ::setenv("TEMP", savedTemp_.c_str(), 1);
        else
            ::unsetenv("TEMP");
    }

    std::optional<zolva::test::ScratchDir> scratch_;

    fs::path root_;
    std::string savedTemp_;
    bool hadTemp_ = false;
};

// The memory destination stands in for a file here: a new page shows as a form feed, as it does in
// the printer file, and not as the empty line that standard output gives.
TEST_F(RootTerminal, LineControlOnAFileDestination)
{
    // The first character of line is the line control and is not shown; shown is the whole
    // captured text, line ends included.
    struct Case {
        const char* name;
        std::string line;
        std::string shown;
    };
    // For "0 REPORT" the 0 gives a line end, then the rest, " REPORT", keeps its own leading
    // blank. The given length of 11 keeps the NUL inside the control character case, which a plain
    // literal would end at. Blanking comes before trimming, so "+\r" counts as a line without
    // text.
    const std::vector<Case> cases = {
        {"blank: a new line", " REPORT", "REPORT\n"},
        {"0: an empty line first", "0 REPORT", "\n REPORT\n"},
        {"1: a new page", "1 PAGE     1", "\f PAGE     1\n"},
        {"+: overprint becomes a new line", "+ MERGE:   RECORDS=     5", " MERGE:   RECORDS=     5\n"},
        {"+ without text writes nothing", "+\r", ""},
        {"+ with blanks only writes nothing", "+    ", ""},
        {"an empty text is an empty line", "", "\n"},
        {"the line control alone", " ", "\n"},
        {"another first character counts as a blank", "XREPORT", "REPORT\n"},
        {"control characters become blanks", std::string(" A\0B\rC\nD   ", 11), "A B C D\n"},
        {"trailing blanks go", " TOTAL" + std::string(70, ' '), "TOTAL\n"},
    };
    for (const Case& c : cases) {
        // Switching to memory again empties the capture, so each case sees its own line only.
        ASSERT_TRUE(setTerminalDestination(TerminalKind::memory));
        EXPECT_EQ(rtPutText(c.line), 0) << c.name;
        EXPECT_EQ(capturedTerminalText(), c.shown) << c.name;
        // The captured lines are the raw ones, with line control, control characters and trailing
        // blanks. A "+" that shows nothing is still recorded.
        EXPECT_EQ(capturedTerminalLines(), std::vector<std::string>{c.line}) << c.name;
    }
}

// Every byte at every place of a text longer than two words: control characters (below a blank,
// and DEL) become blanks wherever they stand, every other byte is kept as it is.
TEST_F(RootTerminal, EachByteAtEachPlaceIsShownOrBlanked)
{
    // Twenty-three characters make two eight-byte words and seven bytes over, so each value is
    // tried in both words and in the remainder.
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVW";
    for (int value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        // Decided on the int and not on the char: where char is signed, bytes from 0x80 up would
        // compare as less than 0x20.
        const bool control = value < 0x20 || value == 0x7f;
        for (size_t at = 0; at < text.size(); ++at) {
            std::string line = " " + text;
            // The line control stands at place 0, so place at of the text is at + 1 of the line.
            line[at + 1] = byte;
            std::string shown = text;
            shown[at] = control ? ' ' : byte;
            // A control character at the last place becomes a trailing blank and is trimmed: a
            // line feed at place 22 leaves A to V and the line end.
            const size_t end = shown.find_last_not_of(' ');
            shown = (end == std::string::npos ? std::string() : shown.substr(0, end + 1)) + "\n";
            ASSERT_TRUE(setTerminalDestination(TerminalKind::memory));
            ASSERT_EQ(rtPutText(line), 0);
            // An ASSERT, so that the first of the 5888 combinations to differ ends the test
            // instead of flooding the log.
            ASSERT_EQ(capturedTerminalText(), shown) << "byte " << value << " at " << at;
        }
    }
}

TEST_F(RootTerminal, StandardOutputShowsANewPageAsAnEmptyLine)
{
    ASSERT_EQ(terminalDestination(), TerminalKind::standardOutput);
    ::testing::internal::CaptureStdout();
    // In turn the calls add "\n PAGE     1\n", "\n TOTAL\n", " MERGE\n", nothing, "\n" and
    // "END\n". The two line ends before TOTAL are the end of the page line and the empty line of
    // the 0.
    rtPutText("1 PAGE     1");
    rtPutText("0 TOTAL");
    rtPutText("+ MERGE");
    rtPutText("+");
    rtBlankLine();
    rtPutText(" END");
    // The line end reports success and adds no text of its own.
    EXPECT_EQ(rtLineEnd(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n PAGE     1\n\n TOTAL\n MERGE\n\nEND\n");
}

// Standard output in blocks, to a file: lines are held until the line end, a full block or a
// switch of destination, and a failed write is reported on the line end that wrote its block.
TEST_F(RootTerminal, StandardOutputInBlocksWritesAtTheLineEndAFullBlockAndASwitch)
{
    ASSERT_EQ(terminalDestination(), TerminalKind::standardOutput);
    const fs::path file = root_ / "stdout.txt";
    // Whatever the test runner has buffered must leave before the descriptor changes, or it would
    // end up in the file being compared.
    std::fflush(stdout);
    // A second descriptor for the real standard output, the only way back once descriptor 1 is
    // replaced.
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    // Puts the path behind descriptor 1, so that stdout and direct writes both reach it. The flush
    // sends earlier text to the old target first. The lambda returns nothing, as ASSERT_GE
    // requires.
    const auto redirect = [](const char* path, int flags) {
        std::fflush(stdout);
        const int fd = ::open(path, flags, 0600);
        ASSERT_GE(fd, 0) << path;
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    };
    redirect(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    setStandardOutputBlocks(true);
    EXPECT_EQ(rtPutText("1 PAGE     1"), 0);
    EXPECT_EQ(rtPutText("  SALES   "), 0);
    // Flushing stdout must not bring the two lines out: an empty file after it shows that the
    // terminal holds them itself and not the C stream.
    std::fflush(stdout);
    // The file's states are collected now and mostly compared after standard output is restored,
    // since failure messages are printed there too.
    const std::string held = readFile(file);
    EXPECT_EQ(rtLineEnd(), 0);
    const std::string ended = readFile(file);
    // Lines enough for more than one block go out without a line end, whole lines only.
    const std::string row = " EAST    ALDER BAY         393       34446.45";
    // A row loses its line control and gains a line end, so each adds exactly row.size() bytes,
    // about 180,000 for all of them.
    for (int i = 0; i < 4000; ++i)
        EXPECT_EQ(rtPutText(row), 0);
    std::fflush(stdout);
    const std::string full = readFile(file);
    // The switch writes out the rest of the last block, which had not been filled.
    ASSERT_TRUE(setTerminalDestination(TerminalKind::memory));
    const std::string switched = readFile(file);
    closeTerminalDestination();

    // Linux opens /dev/full normally but fails each write to it with a full disk error. The put
    // only holds its line and gives 0; the line end does the write and gives 1.
    redirect("/dev/full", O_WRONLY);
    EXPECT_EQ(rtPutText(" LOST"), 0);
    EXPECT_EQ(rtLineEnd(), 1);
    const std::string error = terminalError();
    // Block mode is left and stdout flushed while descriptor 1 still points at /dev/full, so that
    // no remainder reaches the real output. The error flag of the stream is cleared before later
    // tests print through it.
    setStandardOutputBlocks(false);
    std::fflush(stdout);
    std::clearerr(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);

    EXPECT_EQ(held, "");
    EXPECT_EQ(ended, "\n PAGE     1\n SALES\n");
    EXPECT_GT(full.size(), ended.size());
    // Together with the check above: some blocks went out, but the last part was still held. The
    // next check shows that a block ends on a whole line.
    EXPECT_LT(full.size(), ended.size() + 4000 * row.size());
    EXPECT_EQ(full.back(), '\n');
    EXPECT_EQ(switched.size(), ended.size() + 4000 * row.size());
    EXPECT_EQ(switched.substr(switched.size() - row.size()), row.substr(1) + "\n");
    EXPECT_NE(error.find("cannot write to standard output"), std::string::npos) << error;
    // The failure can still be asked for after block mode was switched off and the descriptor put
    // back.
    EXPECT_EQ(standardOutputFailure(), error);
}

TEST_F(RootTerminal, TheSinkGetsEachLineAsItIsWrittenAsStandardOutputShowsIt)
{
    std::vector<std::string> got;
    // The text of the view is copied, so got does not depend on how long the view stays valid.
    setTerminalSink([&got](std::string_view line) { got.emplace_back(line); });
    // The sink has to be set first; without one this switch is refused.
    ASSERT_TRUE(setTerminalDestination(TerminalKind::sink));
    EXPECT_EQ(terminalDestination(), TerminalKind::sink);
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> shown;  // what the sink has after the line
    };
    const std::vector<Case> cases = {
        {"1: a new page is an empty line", "1 PAGE     1", {"", " PAGE     1"}},
        {"0: an empty line first", "0 TOTAL", {"", " TOTAL"}},
        {"+: overprint is a new line", "+ MERGE", {" MERGE"}},
        {"+ without text: nothing", "+", {}},
        {"an empty text is an empty line", "", {""}},
        {"control characters and trailing blanks", std::string(" A\0B\rC\nD   ", 11), {"A B C D"}},
    };
    // Grows with the cases, so each comparison also shows that no earlier line was changed or sent
    // twice.
    std::vector<std::string> all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rtPutText(c.line), 0);
        all.insert(all.end(), c.shown.begin(), c.shown.end());
        EXPECT_EQ(got, all);
    }
    // A blank line reaches the sink as one empty string, while the line end sends nothing.
    EXPECT_EQ(rtBlankLine(), 0);
    EXPECT_EQ(rtLineEnd(), 0);
    all.emplace_back();
    EXPECT_EQ(got, all);
}

TEST_F(RootTerminal, TheSinkNeedsASinkAndCannotWriteBack)
{
    // A refused switch leaves the current destination as it was.
    const TerminalResult none = setTerminalDestination(TerminalKind::sink);
    EXPECT_FALSE(none);
    EXPECT_EQ(terminalDestination(), TerminalKind::standardOutput);

    std::vector<std::string> got;
    // The -1 means the callback has not yet tried to write back. After the first line it holds the
    // status, so the second line makes no such attempt.
    int32_t inner = -1;
    setTerminalSink([&](std::string_view line) {
        got.emplace_back(line);
        if (inner == -1)
            inner = rtPutText(" BACK");
    });
    ASSERT_TRUE(setTerminalDestination(TerminalKind::sink));
    // The outer write succeeds although the write from inside its callback gives 1, and BACK
    // appears nowhere.
    EXPECT_EQ(rtPutText(" ONE"), 0);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(got, std::vector<std::string>{"ONE"});
    // The refusal lasts only as long as the callback runs; the next line goes through.
    EXPECT_EQ(rtPutText(" TWO"), 0);
    EXPECT_EQ(got, (std::vector<std::string>{"ONE", "TWO"}));

    // Taking the sink away while it is current gives standard output back.
    setTerminalSink({});
    EXPECT_EQ(terminalDestination(), TerminalKind::standardOutput);
}

TEST_F(RootTerminal, PrinterFileIsWrittenWhenFinished)
{
    const fs::path path = root_ / "offline.prn";
    // The stream is a temporary and closes at the end of the statement, so the older report is on
    // disk before the destination opens.
    std::ofstream(path) << "an older report\n";

    const TerminalResult opened = setTerminalDestination(TerminalKind::printerFile, path.string());
    ASSERT_TRUE(opened) << opened.error;
    EXPECT_EQ(opened.path, path.string());
    EXPECT_EQ(terminalDestination(), TerminalKind::printerFile);
    rtPutText("1 PAGE     1");
    rtBlankLine();
    rtPutText("  LINE ONE");
    EXPECT_EQ(readFile(path), "an older report\n");  // not yet

    const TerminalResult closed = closeTerminalDestination();
    EXPECT_TRUE(closed) << closed.error;
    EXPECT_EQ(terminalDestination(), TerminalKind::standardOutput);
    EXPECT_EQ(readFile(path), "\f PAGE     1\n\n LINE ONE\n");

    // A report of several megabytes goes to its temporary file in blocks on the way; the older
    // report stands until the end, then the file holds every line in order.
    ASSERT_TRUE(setTerminalDestination(TerminalKind::printerFile, path.string()));
    // Sixty thousand lines of up to 61 bytes, a good three megabytes. The text expected is built
    // beside them, without the line control.
    std::string expected;
    for (int line = 0; line < 60000; ++line) {
        const std::string text = " LINE " + std::to_string(line) + std::string(50, '.');
        rtPutText(text);
        expected += text.substr(1) + "\n";
    }
    EXPECT_EQ(readFile(path), "\f PAGE     1\n\n LINE ONE\n");
    ASSERT_TRUE(closeTerminalDestination());
    EXPECT_EQ(readFile(path), expected);
}

TEST_F(RootTerminal, PrinterFileThatCannotBeWrittenIsRefused)
{
    TerminalResult result = setTerminalDestination(TerminalKind::printerFile, "");
    EXPECT_FALSE(result);
    EXPECT_EQ(terminalDestination(), TerminalKind::standardOutput);

    // Directories on the way to the file are not created for the caller.
    result = setTerminalDestination(TerminalKind::printerFile, (root_ / "no/such/dir/x.prn").string());
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("no directory"), std::string::npos) << result.error;
    EXPECT_EQ(terminalDestination(), TerminalKind::standardOutput);

    result = setTerminalDestination(TerminalKind::printerFile, root_.string());
    EXPECT_FALSE(result);
    EXPECT_EQ(terminalDestination(), TerminalKind::standardOutput);

    // A directory that goes away while the report runs: the finish says so.
    const fs::path gone = root_ / "gone";
    fs::create_directories(gone);
    ASSERT_TRUE(setTerminalDestination(TerminalKind::printerFile, (gone / "x.prn").string()));
    rtPutText(" LINE");
    // The destination was opened while the directory existed, so the loss can show only at the
    // close. The close must neither report success nor bring the file back.
    fs::remove_all(gone);
    result = closeTerminalDestination();
    EXPECT_FALSE(result);
    EXPECT_FALSE(fs::exists(gone / "x.prn"));
}

TEST_F(RootTerminal, ViewerFileFillsAsLinesComeAndEachReportHasItsOwn)
{
    const TerminalResult first = setTerminalDestination(TerminalKind::viewer);
    ASSERT_TRUE(first) << first.error;
    EXPECT_EQ(terminalDestination(), TerminalKind::viewer);
    // The file lies in the private directory, which lies in TEMP, hence two steps up.
    EXPECT_EQ(fs::path(first.path).parent_path().parent_path(), root_);
    EXPECT_TRUE(fs::exists(first.path));
    rtPutText("1 PAGE     1");
    rtPutText("  SALES");
    // Read while the destination is still open: viewer lines are in the file at once, whereas a
    // printer file appears only at its close.
    EXPECT_EQ(readFile(first.path), "\f PAGE     1\n SALES\n");

    // No close is needed between two reports; the switch ends the first and gives the second a
    // path of its own.
    const TerminalResult second = setTerminalDestination(TerminalKind::viewer);
    ASSERT_TRUE(second) << second.error;
    EXPECT_NE(second.path, first.path);
    rtPutText(" OTHER");
    EXPECT_TRUE(closeTerminalDestination());
    EXPECT_EQ(readFile(first.path), "\f PAGE     1\n SALES\n");
    EXPECT_EQ(readFile(second.path), "OTHER\n");
}

TEST_F(RootTerminal, ViewerRefusedWhenThePrivateDirectoryIsNotSafe)
{
    // The private directory is TEMP/zolva-<uid>; a symbolic link there is refused.
    fs::create_directories(root_ / "elsewhere");
    // The target is an ordinary, existing directory, so it is the link itself that causes the
    // refusal. The link must be there before the switch, which would otherwise find its name free.
    fs::create_directory_symlink(root_ / "elsewhere", root_ / ("zolva-" + std::to_string(::geteuid())));
    const TerminalResult result = setTerminalDestination(TerminalKind::viewer);
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.path.empty());
    EXPECT_EQ(terminalDestination(), TerminalKind::standardOutput);
    // Nothing was created through the link before the switch was refused.
    EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
}

TEST_F(RootTerminal, MemoryCaptureStartsAfreshAtEachSwitch)
{
    ASSERT_TRUE(setTerminalDestination(TerminalKind::memory));
    rtPutText(" ONE");
    // A switch from memory to memory counts as a switch too, and ONE is dropped from both the
    // lines and the text.
    ASSERT_TRUE(setTerminalDestination(TerminalKind::memory));
    rtPutText(" TWO");
    EXPECT_EQ(capturedTerminalLines(), std::vector<std::string>{" TWO"});
    EXPECT_EQ(capturedTerminalText(), "TWO\n");
}

}  // namespace
