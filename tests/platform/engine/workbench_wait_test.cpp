// The engine program paused by the workbench: zavize run as zolshell runs it, with the test
// playing the shell's part over the pipes (WORKBENCH lines, RUNTOOL answers, BREAK, CLEAR).
#include "tests/support/test_place.h"
#include "tests/support/scratch_dir.h"
#include "platform/engine/procedure.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Starts the engine program as a child process and plays the shell's side of the conversation over
// two pipes, checking the answer lines it gets back. Engine owns the process and both pipe ends;
// its reading methods all go through next(), which records each line in seen, so later checks can
// search what was already read. The fixture gives each test a directory with its own copies of the
// sample files, where the tests write procedures before starting them. A typical test sends EX,
// reads until ENGINE RUNTOOL 1 announces a pause, answers it, then reads until ENGINE DONE gives
// the status.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// zavize NOMENU in a directory of its own, with the sample's SALES files.
class Engine {
public:
    // When a pipe cannot be made the members keep their -1 values, so the first send() fails its
    // assertion and the destructor has nothing to end.
    explicit Engine(const fs::path& directory)
    {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child must not keep the write end of its own input: with that copy open it would
        // never see the end of input after closeInput().
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        const std::string program = (fs::path(ZOLVA_BINDIR) / "zavize").string();
        // The argument array takes pointers to writable characters, so the words live in non-const
        // strings that outlast the spawn call.
        std::string word0 = program;
        std::string word1 = "NOMENU";
        char* argv[] = {word0.data(), word1.data(), nullptr};
        // The result is an error number rather than -1, and pid_ is not to be relied on after a
        // failure, so it is set back to the "no process" value.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // Only the test's own ends are kept. With the child's output end closed here, a read
        // reports the end once the engine has gone.
        toEngine_ = in[1];
        fromEngine_ = out[0];
    }
    ~Engine()
    {
        closeInput();
        // The check matters: kill with pid -1 would signal every process the user may signal. The
        // wait after it reaps the child, so no zombie stays behind.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fromEngine_ >= 0)
            ::close(fromEngine_);
    }

    void send(const std::string& line)
    {
        const std::string text = line + "\n";
        // A fatal assertion in a helper leaves only the helper: the calling test goes on and then
        // fails at its next expected answer.
        ASSERT_EQ(::write(toEngine_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Gives the engine the end of its input. The descriptor is set to -1 afterwards, so the
    // destructor's second call does nothing.
    void closeInput()
    {
        if (toEngine_ >= 0)
            ::close(toEngine_);
        toEngine_ = -1;
    }
    // The next answer line, or none after 20 seconds or at the end.
    std::optional<std::string> next()
    {
        // One deadline covers the whole line, not each read: if half a line arrives after 5
        // seconds, the next poll waits at most 15 more.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            // Buffered text is served before polling, since one read may bring several lines;
            // polling first could wait for output that has already been taken.
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                seen.push_back(line);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd wait{fromEngine_, POLLIN, 0};
            // The time left is tested before the poll because a negative timeout would make poll
            // wait without limit.
            if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char bytes[4096];
            const ssize_t got = ::read(fromEngine_, bytes, sizeof bytes);
            // Zero is the end of the output. A last piece without a newline stays in buffer_ and
            // is not returned as a line.
            if (got <= 0)
                return std::nullopt;
            buffer_.append(bytes, static_cast<std::size_t>(got));
        }
    }
    // Reads answers up to one that starts with text; false when none comes.
    bool until(const std::string& text)
    {
        // Each line gets its own 20 seconds, so the whole search may take longer. Lines passed
        // over stay in seen, and the match is its last entry.
        while (const auto line = next()) {
            if (line->starts_with(text))
                return true;
        }
        return false;
    }
    // Holds only lines that next() has returned; output still in the pipe or in buffer_ is
    // missing.
    std::string transcript() const
    {
        std::string all;
        for (const std::string& line : seen)
            all += line + "\n";
        return all;
    }
    // The report files the viewer finished, in order.
    std::vector<std::string> reports() const
    {
        const std::string head = "OUTPUT WRITE REPORT FILE ";
        std::vector<std::string> paths;
        for (const std::string& line : seen)
            if (line.starts_with(head))
                paths.push_back(line.substr(head.size()));
        return paths;
    }

    // Filled by next() alone, in order of arrival and without newlines.
    std::vector<std::string> seen;

private:
    pid_t pid_ = -1;
    int toEngine_ = -1;
    int fromEngine_ = -1;
    std::string buffer_;
};

class WorkbenchWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(fs::path(ZOLVA_BINDIR) / "zavize"))
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        scratch_.emplace("zolva-workbench");
        root_ = scratch_->path();
        fs::create_directories(root_);
        for (const char* name : {"SALES.MAS", "SALES.FTM"})
            fs::copy_file(fs::path(ZOLVA_EXAMPLES) / name, root_ / name);
    }
    void write(const std::string& name, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // an engine is told to read it.
        std::ofstream(root_ / name, std::ios::binary) << text;
    }

    // Empty until SetUp has found the program, so a skipped test makes no directory.
    std::optional<zolva::test::ScratchDir> scratch_;

    fs::path root_;
};

const char* const kSettingsProcedure =
    "ZOLSHELL WORKBENCH SET LOAD f\n"
    "ZOLSHELL WORKBENCH SET RUN\n"
    "TABLE FILE SALES\n"
    "SUM UNITS\n"
    "BY REGION\n"
    "END\n";

}  // namespace

TEST(WorkbenchLines, WhichLinesTheToolbarAnswers)
{
    // The word must stand alone and be followed by something other than blanks. Case is ignored
    // for it, yet only the capital REPARSE is turned down.
    const struct {
        const char* line;
        bool answered;
    } cases[] = {
        {"WORKBENCH REPORT RUN", true}, {"workbench SET LOAD f", true},
        {"WORKBENCH  LOCK", true},      {"WORKBENCH reparse", true},
        {"WORKBENCH REPARSE", false},   {"WORKBENCH", false},
        {"WORKBENCH   ", false},        {"WORKBENCHES A", false},
        {"OUTPUT SHOW", false},         {"SHELL STATBAR WORKBENCH", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zolva::engine::answersWorkbenchLine(c.line), c.answered) << c.line;
}

TEST_F(WorkbenchWaitTest, SettingsLoadedAndRunByTheToolbarApplyToTheReport)
{
    write("f", "SET PAGE-NUM OFF\n");
    write("p.zex", kSettingsProcedure);
    // Answered 2 and then 4 with the run file (as the toolbar answers LOAD and RUN), or 2 and 2.
    for (const bool runSettings : {false, true}) {
        SCOPED_TRACE(runSettings ? "settings run" : "settings not run");
        Engine engine(root_);
        engine.send("EX p.zex");
        ASSERT_TRUE(engine.until("WORKBENCH SET LOAD f")) << engine.transcript();
        // RUNTOOL 1 marks the start of a pause and RUNTOOL 0 its end. Using next() rather than
        // until() here also proves that nothing comes between.
        ASSERT_EQ(engine.next(), "ENGINE RUNTOOL 1");
        const std::string settings = slurp(root_ / "f");
        engine.send("RUNTOOL 2");
        ASSERT_EQ(engine.next(), "ENGINE RUNTOOL 0");
        ASSERT_EQ(engine.next(), "WORKBENCH SET RUN");
        ASSERT_EQ(engine.next(), "ENGINE RUNTOOL 1");
        if (runSettings) {
            write("zoltool3.zex", settings + "-RUN\n");
            engine.send("RUNTOOL 4 " + (root_ / "zoltool3.zex").string());
        } else {
            engine.send("RUNTOOL 2");
        }
        ASSERT_EQ(engine.next(), "ENGINE RUNTOOL 0");
        ASSERT_TRUE(engine.until("ENGINE DONE")) << engine.transcript();
        EXPECT_EQ(engine.seen.back(), "ENGINE DONE 0") << engine.transcript();
        const std::vector<std::string> reports = engine.reports();
        ASSERT_EQ(reports.size(), 1u) << engine.transcript();
        const std::string report = slurp(reports.front());
        fs::remove(reports.front());
        EXPECT_NE(report.find("REGION"), std::string::npos) << report;
        // Both sides are truth values: the page heading must be missing exactly when the settings,
        // with PAGE-NUM OFF, were run.
        EXPECT_EQ(report.find("PAGE     1") == std::string::npos, runSettings) << report;
    }
}

TEST_F(WorkbenchWaitTest, ABreakOrTheShellsEndStopsThePausedProcedure)
{
    write("p.zex", "-TYPE before\nZOLSHELL WORKBENCH REPORT EDIT\n-TYPE after\n");
    for (const bool shellEnds : {false, true}) {
        SCOPED_TRACE(shellEnds ? "the shell ends" : "a break");
        Engine engine(root_);
        engine.send("EX p.zex");
        ASSERT_TRUE(engine.until("ENGINE RUNTOOL 1")) << engine.transcript();
        if (shellEnds)
            engine.closeInput();
        else
            engine.send("BREAK");
        // Either way the pause is closed first; the two cases differ only in what follows.
        ASSERT_EQ(engine.next(), "ENGINE RUNTOOL 0");
        ASSERT_TRUE(engine.until("ENGINE DONE")) << engine.transcript();
        const std::string transcript = engine.transcript();
        if (shellEnds) {
            // Nobody is left to wait for: the procedure goes on to its end.
            EXPECT_NE(transcript.find("OUTPUT WRITE after"), std::string::npos) << transcript;
        } else {
            EXPECT_EQ(transcript.find("OUTPUT WRITE after"), std::string::npos) << transcript;
            EXPECT_NE(transcript.find("(LINE 2 OF"), std::string::npos) << transcript;
            EXPECT_EQ(engine.seen.back(), "ENGINE DONE 1");
            // The engine takes requests again.
            engine.send("CMD -TYPE again");
            ASSERT_TRUE(engine.until("ENGINE DONE 0")) << engine.transcript();
            // The last entry is the DONE line just matched, so the typed text is the one before
            // it.
            EXPECT_EQ(engine.seen[engine.seen.size() - 2], "OUTPUT WRITE again");
        }
    }
}

// A Run... of the workbench while a procedure waits hands its file over with the parameters after
// the path: the file runs in place with them.
TEST_F(WorkbenchWaitTest, AProcedureHandedOverRunsWithTheParametersAfterItsPath)
{
    write("p.zex", "ZOLSHELL WORKBENCH REPORT EDIT\n-TYPE back\n");
    fs::create_directories(root_ / "a b");
    write("a b/zolshell.zex", "-TYPE [&A] [&B]\n");
    Engine engine(root_);
    engine.send("EX p.zex");
    ASSERT_TRUE(engine.until("ENGINE RUNTOOL 1")) << engine.transcript();
    // The directory name holds a blank, so the path does not end at the first blank. The quoted
    // value holds one too and must arrive whole, without its quotes.
    engine.send("RUNTOOL 3 " + (root_ / "a b" / "zolshell.zex").string() + " A=1, B='two words'");
    ASSERT_TRUE(engine.until("ENGINE DONE")) << engine.transcript();
    EXPECT_EQ(engine.seen.back(), "ENGINE DONE 0") << engine.transcript();
    const std::string transcript = engine.transcript();
    EXPECT_NE(transcript.find("OUTPUT WRITE [1] [two words]"), std::string::npos) << transcript;
    // The waiting procedure resumes after the file handed to it has ended.
    EXPECT_NE(transcript.find("OUTPUT WRITE back"), std::string::npos) << transcript;
}

TEST_F(WorkbenchWaitTest, RunsOnPastLinesTheToolbarDoesNotAnswer)
{
    write("p.zex", "ZOLSHELL WORKBENCH REPARSE\nZOLSHELL WORKBENCH\n-TYPE after\n");
    Engine engine(root_);
    engine.send("EX p.zex");
    ASSERT_TRUE(engine.until("ENGINE DONE 0")) << engine.transcript();
    // The exact comparison shows that the lines are still passed on but no RUNTOOL line appears,
    // so there was no pause to answer.
    EXPECT_EQ(engine.transcript(), "WORKBENCH REPARSE\nWORKBENCH\nOUTPUT WRITE after\nENGINE DONE 0\n");
}

TEST_F(WorkbenchWaitTest, ClearForgetsTheDefineFieldsAtOnceWhilePausedAndInOrderOtherwise)
{
    const std::string define = "DEFINE FILE SALES\nGAIN/I5 = UNITS - RETURNS;\nEND\n";
    const std::string request = "TABLE FILE SALES\nSUM GAIN\nBY REGION\nEND\n";
    write("p.zex", define + "ZOLSHELL WORKBENCH REPORT EDIT\n" + request);
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "cleared while paused" : "not cleared");
        Engine engine(root_);
        engine.send("EX p.zex");
        ASSERT_TRUE(engine.until("ENGINE RUNTOOL 1")) << engine.transcript();
        if (clear)
            engine.send("CLEAR sales");
        engine.send("RUNTOOL 2");
        ASSERT_TRUE(engine.until("ENGINE DONE")) << engine.transcript();
        // GAIN exists only through the DEFINE run before the pause. Once cleared, the request that
        // sums it fails with 1; the lower-case name in the order matches SALES all the same.
        EXPECT_EQ(engine.seen.back(), clear ? "ENGINE DONE 1" : "ENGINE DONE 0") << engine.transcript();
        for (const std::string& report : engine.reports())
            fs::remove(report);
    }

    // Outside a pause the order takes its place among the requests, and has no DONE.
    Engine engine(root_);
    // LINES is followed by the request's text, closed by a line with a single dot. Everything is
    // sent without waiting, so the engine must keep the order itself.
    engine.send("LINES d");
    for (const char* text : {"DEFINE FILE SALES", "GAIN/I5 = UNITS - RETURNS;", "END", "."})
        engine.send(text);
    engine.send("CLEAR SALES");
    engine.send("LINES r");
    for (const char* text : {"TABLE FILE SALES", "SUM GAIN", "END", "."})
        engine.send(text);
    ASSERT_TRUE(engine.until("ENGINE DONE")) << engine.transcript();
    EXPECT_EQ(engine.seen.back(), "ENGINE DONE 0");
    // This second DONE belongs to the TABLE request. Had CLEAR answered with one of its own, it
    // would be met here instead, and the failing request's status would come later.
    ASSERT_TRUE(engine.until("ENGINE DONE")) << engine.transcript();
    EXPECT_EQ(engine.seen.back(), "ENGINE DONE 1") << engine.transcript();
    engine.closeInput();
    // With the input closed and both answers read, no further line may come, such as a late DONE
    // for the CLEAR.
    EXPECT_FALSE(engine.next()) << engine.transcript();
    for (const std::string& report : engine.reports())
        fs::remove(report);
}
