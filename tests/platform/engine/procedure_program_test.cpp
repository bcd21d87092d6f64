// The engine program zavize run as zolshell and the README run it: its modes,
// what it writes where, and its exit status.
#include "tests/support/test_place.h"
#include "tests/support/scratch_dir.h"
#include <optional>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the built zavize as a child process and judges it by exit status, standard output and
// standard error. run gives it a file as input, waits and returns an Outcome; spawn connects a
// terminal or pipes, so that a test can converse through readUntil and then call waitFor.
// Procedures are written into root_, which is also the child's working directory, and
// ParameterProgramTest sets ZOLPATH in the environment the child inherits. A status of -1 means
// that the program did not start or did not exit normally.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path)
{
    // Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ProcedureProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program_ = fs::path(ZOLVA_BINDIR) / "zavize";
        if (!fs::exists(program_))
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        scratch_.emplace("zolva-program");
        root_ = scratch_->path();
        fs::create_directories(root_);
    }

    // Runs zavize in root_ with the words given and input on standard input.
    Outcome run(const std::vector<std::string>& words, const std::string& input)
    {
        // The stream is a temporary, closed at the end of this statement, so the input is on disk
        // before the child opens it.
        std::ofstream(root_ / "in", std::ios::binary) << input;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, (root_ / "in").c_str(), O_RDONLY, 0);
        // Output goes to files, not pipes, so the child can write any amount while run only waits
        // for it. Truncating them keeps one case's output out of the next case.
        posix_spawn_file_actions_addopen(&actions, 1, (root_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (root_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // With root_ as working directory the tests can name a procedure without its path, as in
        // "good".
        posix_spawn_file_actions_addchdir_np(&actions, root_.c_str());
        std::vector<std::string> args{program_.string()};
        args.insert(args.end(), words.begin(), words.end());
        // argv points into the strings of args, so args must be complete before the first pointer
        // is taken and must live until the child is started.
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        Outcome outcome;
        // posix_spawn returns an error number, not -1, and on failure there is no child to wait
        // for. Passing environ hands on what a fixture has set with setenv.
        const int started = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0)
            return outcome;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal has no exit status; -1 keeps it apart from the 0, 1 and 2 that
        // the tests expect.
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = slurp(root_ / "out");
        outcome.err = slurp(root_ / "err");
        return outcome;
    }

    // Starts zavize in root_ with the words given on the descriptors in, out and err.
    pid_t spawn(const std::vector<std::string>& words, int in, int out, int err, const std::vector<int>& closed)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the order they are added, so the descriptors are copied before the
        // originals are closed. One descriptor may serve for all three, as the terminal test does.
        posix_spawn_file_actions_adddup2(&actions, in, 0);
        posix_spawn_file_actions_adddup2(&actions, out, 1);
        posix_spawn_file_actions_adddup2(&actions, err, 2);
        // These are the test's own ends. A child that kept the writing end of its input pipe would
        // never see the end of its input.
        for (const int fd : closed)
            posix_spawn_file_actions_addclose(&actions, fd);
        posix_spawn_file_actions_addchdir_np(&actions, root_.c_str());
        std::vector<std::string> args{program_.string()};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // A failed start gives -1, which the callers rule out by asserting a pid above 0.
        pid_t pid = -1;
        if (posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    fs::path program_;
    std::optional<zolva::test::ScratchDir> scratch_;
    fs::path root_;
};

// Reads fd into text until it holds what (or, with what empty, to its end), ten seconds at most.
bool readUntil(int fd, std::string& text, const std::string& what)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Text from earlier calls is searched too, so text that already holds the string returns at
    // once. A caller that goes on with the same text must wait for something not yet in it.
    while (what.empty() || text.find(what) == std::string::npos) {
        // Waiting in steps of 100 ms lets the deadline be noticed even when the child writes
        // nothing; a step without an event just goes round again.
        pollfd poll{fd, POLLIN, 0};
        if (std::chrono::steady_clock::now() > until || ::poll(&poll, 1, 100) < 0)
            return false;
        if (poll.revents == 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A pipe ends with 0 bytes, while a Linux terminal whose other side is closed ends with an
        // error. Both count as the end, which is a success only for a caller that asked to read
        // that far.
        if (got <= 0)
            return what.empty();
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

// Collects a child started with spawn, with the same meaning of -1 as in run.
int waitFor(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ZOLPATH names the sample application while a test runs.
class ParameterProgramTest : public ProcedureProgramTest {
protected:
    void SetUp() override
    {
        ProcedureProgramTest::SetUp();
        // The value is copied because setenv may make the pointer from getenv invalid. An empty
        // optional means the variable was not set, which differs from set to nothing.
        if (const char* path = std::getenv("ZOLPATH"))
            savedPath_ = path;
        ::setenv("ZOLPATH", ZOLVA_EXAMPLES, 1);
    }
    void TearDown() override
    {
        // The environment belongs to the whole test process, so later tests must find it as it
        // was, down to the variable being absent.
        if (savedPath_)
            ::setenv("ZOLPATH", savedPath_->c_str(), 1);
        else
            ::unsetenv("ZOLPATH");
        ProcedureProgramTest::TearDown();
    }
    std::optional<std::string> savedPath_;
};

TEST_F(ProcedureProgramTest, RunsProceduresWithAnExitStatusThatTells)
{
    // The files differ in case from the words that call them: "good" finds GOOD.ZEX and "BAD.ZEX"
    // finds bad.zex. The extension may be left out.
    std::ofstream(root_ / "GOOD.ZEX") << "-* fine\n-TYPE good\n";
    // The unknown command stands between two -TYPE lines, to show that the procedure goes on after
    // it and still ends with status 1.
    std::ofstream(root_ / "bad.zex") << "-TYPE before\nFROB\n-TYPE after\n";
    std::ofstream(root_ / "commands.zex") << "SET LINES = 60\nFILEDEF OUT DISK out.dat\nUSE CLEAR\nEND\n";
    std::ofstream(root_ / "badset.zex") << "SET LINES = 60\nSET FOO = 1\n";
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string input;
        int status;
        std::string out;
        std::string errPart;  // empty: nothing on standard error
    };
    const std::vector<Case> cases = {
        {"a procedure", {"good"}, "", 0, "good\n", ""},
        {"a failing procedure runs to its end",
         {"BAD.ZEX"},
         "",
         1,
         "before\nafter\n",
         "UNKNOWN COMMAND: FROB (LINE 2 OF bad.zex)"},
        {"a missing procedure", {"nosuch"}, "", 1, "", "PROCEDURE NOT FOUND: nosuch"},
        {"engine commands", {"commands"}, "", 0, "", ""},
        {"a refused SET", {"badset"}, "", 1, "", "(ZOL10301) "},
        {"standard input with -", {"-"}, "-TYPE piped\n", 0, "piped\n", ""},
        {"standard input that is no terminal",
         {},
         "-TYPE piped\nFROB\n",
         1,
         "piped\n",
         "UNKNOWN COMMAND: FROB (LINE 2 OF STANDARD INPUT)"},
        {"NOMENU",
         {"NOMENU", "/shell", "words"},
         "EX good\nCMD ZOLSHELL OUTPUT SHOW\n",
         0,
         "OUTPUT WRITE good\nENGINE DONE 0\nOUTPUT SHOW\nENGINE DONE 0\n",
         ""},
        {"an unknown option", {"--frob"}, "", 2, "", "usage: zavize"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run(c.words, c.input);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, c.out);
        // An empty errPart needs its own check, because searching for an empty string succeeds in
        // any text.
        if (c.errPart.empty()) {
            EXPECT_EQ(outcome.err, "");
        } else {
            EXPECT_NE(outcome.err.find(c.errPart), std::string::npos) << outcome.err;
        }
    }
}

// However far the report library has come, a request it cannot run is never
// taken as run.
TEST_F(ProcedureProgramTest, ATableRequestThatCannotRunFailsTheRun)
{
    std::ofstream(root_ / "table.zex") << "TABLE FILE NOSUCH\nPRINT UNITS\nEND\n";
    const Outcome outcome = run({"table"}, "");
    EXPECT_EQ(outcome.status, 1);
    // Either the refusal is on standard error or something was written to standard output; a run
    // that fails without a word does not pass.
    EXPECT_TRUE(outcome.err.find("TABLE REQUEST NOT RUN: ") != std::string::npos || !outcome.out.empty())
        << outcome.out << outcome.err;
}

// For zolshell, standard output carries nothing but answers: the report
// library's lines come as OUTPUT WRITE lines before the request's DONE.
TEST_F(ProcedureProgramTest, InASessionStandardOutputCarriesOnlyAnswers)
{
    // Two commands are sent: a block of lines closed by a single period, and a SET that is
    // refused. Both fail, yet the session itself ends with status 0, since failures are told in
    // the answers.
    const Outcome outcome = run({"NOMENU"}, "LINES t\nTABLE FILE NOSUCH\nPRINT UNITS\nEND\n.\nCMD SET FOO = 1\n");
    EXPECT_EQ(outcome.status, 0);
    std::istringstream answers(outcome.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(answers, line);)
        lines.push_back(line);
    // The last line is looked at below, so there must be one.
    ASSERT_GE(lines.size(), 2u) << outcome.out;
    for (const auto& line : lines) {
        EXPECT_TRUE(line.starts_with("OUTPUT WRITE ") || line.starts_with("SHELL ") || line.starts_with("ENGINE DONE "))
            << line;
        // What the request wrote went to the viewer's file, for the shell to show.
        const std::string report = "OUTPUT WRITE REPORT FILE ";
        if (line.starts_with(report))
            fs::remove(line.substr(report.size()));
    }
    EXPECT_EQ(lines.back(), "ENGINE DONE 1");
    // One failing answer belongs to the table request and one to the SET.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ENGINE DONE 1"), 2) << outcome.out;
    EXPECT_NE(outcome.out.find("OUTPUT WRITE (ZOL10301) "), std::string::npos) << outcome.out;
}

TEST_F(ProcedureProgramTest, StillListsTheFieldsOfAMasterFile)
{
    // The master is given by its full path, so this test does without the ZOLPATH that the
    // parameter tests set.
    const Outcome outcome = run({"--fields", std::string(ZOLVA_EXAMPLES) + "/SALES.MAS"}, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.starts_with("FILE SALES")) << outcome.out;
}

// Parameters and &-variables through the engine program: the report of a procedure run with
// parameters is the report of the same request written with the values, for a WHERE on an
// alphanumeric, an integer, a date and a packed field, a heading and a BY.
TEST_F(ParameterProgramTest, ParametersReachTheRequestAsIfTheValuesWereWritten)
{
    struct Case {
        const char* name;
        std::string call;     // MAIN.ZEX
        std::string called;   // SUB.ZEX
        std::string literal;  // the same request with the values written
    };
    // The calls cover a bare value, a list with commas, and quoted values, which arrive without
    // their quotes: D='19950301' must read as 19950301. The last call also passes B, which its
    // procedure does not use, and that must not be an error.
    const std::vector<Case> cases = {
        {"one parameter in a WHERE and a heading", "EX SUB R=SOUTH\n",
         "TABLE FILE SALES\nHEADING\n\"Units of &R\"\nSUM UNITS BY CITY\nWHERE REGION EQ '&R'\nEND\n",
         "TABLE FILE SALES\nHEADING\n\"Units of SOUTH\"\nSUM UNITS BY CITY\nWHERE REGION EQ 'SOUTH'\nEND\n"},
        {"two parameters, one of them a BY field", "EX SUB R=EAST, F=PRODUCT\n",
         "TABLE FILE SALES\nSUM UNITS AND REVENUE BY &F\nWHERE REGION EQ '&R'\nEND\n",
         "TABLE FILE SALES\nSUM UNITS AND REVENUE BY PRODUCT\nWHERE REGION EQ 'EAST'\nEND\n"},
        {"quoted parameters with blanks, an integer and a date",
         "EX SUB T='Big sales since March', N=20, D='19950301'\n",
         "TABLE FILE SALES\nHEADING\n\"&T\"\nSUM UNITS BY REGION\nWHERE UNITS GT &N AND\n"
         "SALE_DATE GE &D\nEND\n",
         "TABLE FILE SALES\nHEADING\n\"Big sales since March\"\nSUM UNITS BY REGION\nWHERE UNITS GT 20 AND\n"
         "SALE_DATE GE 19950301\nEND\n"},
        {"a packed field and a negative value on an indented line", "EX SUB LOW=-100, B='NORTH'\n",
         "TABLE FILE LEDGER\nSUM AMOUNT QUANTITY BY ACCOUNT\nWHERE AMOUNT LT\n   &LOW\nEND\n",
         "TABLE FILE LEDGER\nSUM AMOUNT QUANTITY BY ACCOUNT\nWHERE AMOUNT LT\n   -100\nEND\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(root_ / "MAIN.ZEX") << c.call;
        std::ofstream(root_ / "SUB.ZEX") << c.called;
        std::ofstream(root_ / "LITERAL.ZEX") << c.literal;
        // Both requests go through the same program and data, so the outputs can differ only by
        // how the values got in.
        const Outcome called = run({"MAIN"}, "");
        const Outcome literal = run({"LITERAL"}, "");
        EXPECT_EQ(called.status, 0) << called.err;
        EXPECT_EQ(literal.status, 0) << literal.err;
        EXPECT_EQ(called.err, "");
        // Two empty reports would be equal too, so the literal one must have more than four line
        // feeds.
        EXPECT_GT(std::count(literal.out.begin(), literal.out.end(), '\n'), 4) << literal.out;
        EXPECT_EQ(called.out, literal.out);
    }
    // The values make the difference: another region gives another report; "&&" is an "&".
    std::ofstream(root_ / "MAIN.ZEX") << "EX SUB R=WEST\n";
    // With R=WEST the heading "R&&D for &R" becomes "R&D for WEST": the doubled sign is text and
    // does not start a variable named D.
    std::ofstream(root_ / "SUB.ZEX") << "TABLE FILE SALES\nHEADING\n\"R&&D for &R\"\nSUM UNITS BY CITY\n"
                                        "WHERE REGION EQ '&R'\nEND\n";
    const Outcome west = run({"MAIN"}, "");
    EXPECT_EQ(west.status, 0) << west.err;
    EXPECT_NE(west.out.find("R&D for WEST"), std::string::npos) << west.out;
    // One city has to appear and another has to be absent, which shows that the value reached the
    // WHERE and not just the heading.
    EXPECT_NE(west.out.find("PORT ALDER"), std::string::npos) << west.out;
    EXPECT_EQ(west.out.find("CALDER VALE"), std::string::npos) << west.out;
}

// A variable the procedure was not given is asked for on a terminal, "NAME=" and the value
// typed; with no terminal there is nobody to ask and the procedure stops.
TEST_F(ParameterProgramTest, AMissingValueIsAskedForOnATerminal)
{
    // The -TYPE at the end marks the point where the whole report has been written.
    std::ofstream(root_ / "SUB.ZEX") << "TABLE FILE SALES\nHEADING\n\"Units of &R\"\nSUM UNITS BY CITY\n"
                                        "WHERE REGION EQ '&R'\nEND\n-TYPE done &R\n";
    std::ofstream(root_ / "LITERAL.ZEX") << "TABLE FILE SALES\nHEADING\n\"Units of SOUTH\"\nSUM UNITS BY CITY\n"
                                            "WHERE REGION EQ 'SOUTH'\nEND\n";
    // A pseudo-terminal has two ends: the child gets the slave as its three standard streams and
    // so finds a terminal there, while the test types and reads at the master.
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The child closes its copy of the master, and the test closes the slave right after. With no
    // slave left open in the test, reading the master comes to an end when the child is gone.
    const pid_t pid = spawn({"SUB"}, slave, slave, slave, {master});
    ::close(slave);
    ASSERT_GT(pid, 0);
    std::string screen;
    EXPECT_TRUE(readUntil(master, screen, "R=")) << screen;
    // The question must be all there is so far: nothing of the procedure may be shown before the
    // value is known.
    EXPECT_EQ(screen, "R=");
    const std::string typed = "SOUTH\n";
    EXPECT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    EXPECT_TRUE(readUntil(master, screen, "done SOUTH")) << screen;
    // Reading on to the end lets the child finish writing before it is waited for. The string is
    // empty, so whatever is left is taken.
    readUntil(master, screen, {});
    ::close(master);
    EXPECT_EQ(waitFor(pid), 0) << screen;
    // Asked once; the report is the one with the value written.
    EXPECT_EQ(screen.find("R=", 2), std::string::npos) << screen;
    // The terminal sends each line feed as a carriage return and a line feed, while the literal
    // run wrote to a file and has none of the former.
    std::erase(screen, '\r');
    const Outcome literal = run({"LITERAL"}, "");
    ASSERT_EQ(literal.status, 0);
    // The report is searched for within the screen, which also holds the question, the typed
    // answer and the closing line.
    EXPECT_NE(screen.find(literal.out), std::string::npos) << screen << "\nexpected:\n" << literal.out;

    // Unlike an unknown command, a missing value stops the procedure, so "after" is not written.
    const Outcome piped = run({"-"}, "-TYPE &R\n-TYPE after\n");
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.out, "");
    EXPECT_NE(piped.err.find("(ZOL10491) NO VALUE FOR &R AND NOBODY TO ASK FOR ONE"), std::string::npos) << piped.err;
}

// Under the workbench the engine asks through its channel, as for the password; a value holding a
// line end is refused and the procedure does not run.
TEST_F(ParameterProgramTest, UnderTheWorkbenchAMissingValueIsAskedThroughTheChannel)
{
    // &R stands twice in the first line and again in the request, so a value that was not kept
    // would be asked for more than once.
    std::ofstream(root_ / "SUB.ZEX") << "-TYPE [&R] [&R]\nTABLE FILE SALES\nHEADING\n\"Units of &R\"\n"
                                        "SUM UNITS BY CITY\nWHERE REGION EQ '&R'\nEND\n";
    int in[2];
    int out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const int err = ::open("/dev/null", O_WRONLY);
    // The child closes the ends the test keeps, and the test then closes the ends it gave away.
    // Otherwise neither side would see the other's pipe end.
    const pid_t pid = spawn({"NOMENU"}, in[0], out[1], err, {in[1], out[0]});
    ::close(in[0]);
    ::close(out[1]);
    ::close(err);
    ASSERT_GT(pid, 0);
    const auto send = [&](const std::string& line) {
        EXPECT_EQ(::write(in[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    };
    const std::string path = (root_ / "SUB.ZEX").string();
    std::string answers;
    send("EX " + path + "\n");
    // The answer is sent only once the question has been read, which keeps the two sides in step.
    EXPECT_TRUE(readUntil(out[0], answers, "ENGINE VALUE R\n")) << answers;
    send("VALUE SOUTH\n");
    EXPECT_TRUE(readUntil(out[0], answers, "ENGINE DONE 0\n")) << answers;
    // The value holds a carriage return inside its quotes, while the line feed still ends the
    // command. It is passed as a parameter, so no question comes before the refusal.
    send("EX " + path + " R='SOUTH\rEND'\n");
    EXPECT_TRUE(readUntil(out[0], answers, "ENGINE DONE 1\n")) << answers;
    ::close(in[1]);
    // Closing the input has ended the session; what the engine still writes is read before its
    // status is collected.
    readUntil(out[0], answers, {});
    ::close(out[0]);
    // The last command failed, but the session was ended in order and exits with 0.
    EXPECT_EQ(waitFor(pid), 0);
    // The first and the last place found are the same only if the text occurs once.
    EXPECT_EQ(answers.find("ENGINE VALUE"), answers.rfind("ENGINE VALUE")) << "asked once";
    // The -TYPE line has to follow the question directly, with both places filled from the one
    // answer.
    EXPECT_NE(answers.find("ENGINE VALUE R\nOUTPUT WRITE [SOUTH] [SOUTH]\n"), std::string::npos) << answers;
    EXPECT_NE(answers.find("OUTPUT WRITE (ZOL10492) VALUE FOR &R REFUSED: IT HOLDS A LINE END\nENGINE DONE 1\n"),
              std::string::npos)
        << answers;
    // The report went to the viewer's file with the value in its heading.
    const std::string report = "OUTPUT WRITE REPORT FILE ";
    const auto at = answers.find(report);
    ASSERT_NE(at, std::string::npos) << answers;
    // The file name is what stands between the marker and the next line feed. The assertion before
    // it matters, as the arithmetic needs a marker that was found.
    const std::string file = answers.substr(at + report.size(), answers.find('\n', at) - at - report.size());
    EXPECT_NE(slurp(file).find("Units of SOUTH"), std::string::npos);
    // The engine leaves the report file in place for a viewer, so the test removes it.
    fs::remove(file);
}

}  // namespace
