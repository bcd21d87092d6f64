// The NOMENU session with zolshell: requests in, shell command lines and one
// DONE line per request out.
#include "platform/engine/message_numbers.h"
#include "tests/support/scratch_dir.h"
#include "platform/engine/procedure_session.h"

#include "platform/engine/root_terminal.h"
#include "platform/engine/wlib.h"
#include "scoped_variable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace zolva::engine;

namespace {

struct FakeRequests : RequestRunner {
    int runTable(const TableRequest& request) override
    {
        files.push_back(request.fileName);
        return kRunSucceeded;
    }
    std::vector<std::string> files;
};

struct FakeCommands : CommandRunner {
    int runCommand(const EngineCommand&) override { return kRunSucceeded; }
};

class ProcedureSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = fs::current_path();
        scratch_.emplace("zolva-session");
        root_ = scratch_->path();
        fs::create_directories(root_);
        fs::current_path(root_);
    }
    void TearDown() override { fs::current_path(saved_); }

    // The answers to the requests of input.
    std::string serve(const std::string& input)
    {
        std::ostringstream answers;
        ShellSession session(answers);
        ProcedureRunner runner(requests_, commands_, session.terminal(), session.channel());
        std::istringstream in(input);
        EXPECT_EQ(session.run(in, runner), 0);
        return answers.str();
    }

    std::optional<zolva::test::ScratchDir> scratch_;

    fs::path root_;
    fs::path saved_;
    FakeRequests requests_;
    FakeCommands commands_;
};

TEST_F(ProcedureSessionTest, AnswersEveryRequestWithItsLinesAndADoneLine)
{
    std::ofstream("Sub.zex") << "ZOLSHELL OUTPUT SHOW\n-TYPE from sub\nTABLE FILE SALES\nEND\n";
    struct Case {
        const char* name;
        std::string input;
        std::string answers;
    };
    const std::vector<Case> cases = {
        {"a procedure file", "EX SUB\r\n", "OUTPUT SHOW\nOUTPUT WRITE from sub\nENGINE DONE 0\n"},
        {"a command line with ESC in front, and an empty line",
         "\nCMD \x1B"
         "EX sub\n",
         "OUTPUT SHOW\nOUTPUT WRITE from sub\nENGINE DONE 0\n"},
        {"a failing command line", "CMD FROB\n",
         "OUTPUT WRITE (ZOL10405) UNKNOWN COMMAND: FROB (LINE 1 OF COMMAND LINE)\nENGINE DONE 1\n"},
        {"a block of lines, dots taken back",
         "LINES editor\n-TYPE one\n..TYPE\nZOLSHELL SHELL STATBAR done\n.\nCMD -TYPE next\n",
         "OUTPUT WRITE one\nOUTPUT WRITE (ZOL10405) UNKNOWN COMMAND: .TYPE (LINE 2 OF editor)\n"
         "SHELL STATBAR done\nENGINE DONE 1\nOUTPUT WRITE next\nENGINE DONE 0\n"},
        {"a block cut off by the end of the input runs none of its lines", "LINES cut\n-TYPE one\n",
         "OUTPUT WRITE (ZOL10432) ENGINE REQUEST REFUSED: LINES WITHOUT THEIR END: cut\nENGINE DONE 1\n"},
        {"an unknown request", "RUN SUB\nex SUB\n",
         "OUTPUT WRITE (ZOL10433) ENGINE REQUEST NOT KNOWN: RUN SUB\nENGINE DONE 1\n"
         "OUTPUT WRITE (ZOL10433) ENGINE REQUEST NOT KNOWN: ex SUB\nENGINE DONE 1\n"},
        {"a missing procedure", "EX NOSUCH\nEX\n",
         "OUTPUT WRITE (ZOL10400) PROCEDURE NOT FOUND: NOSUCH\nENGINE DONE 1\n"
         "OUTPUT WRITE (ZOL10401) EX WITHOUT A PROCEDURE NAME\nENGINE DONE 1\n"},
        {"no input", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serve(c.input), c.answers);
    }
    EXPECT_EQ(requests_.files, (std::vector<std::string>{"SALES", "SALES"}));
}

// Answers that go nowhere after the first few lines: zolshell has gone.
class VanishingShell : public std::streambuf {
public:
    explicit VanishingShell(int lines) : left_(lines) {}
    std::string taken;

protected:
    int_type overflow(int_type c) override
    {
        if (left_ <= 0)
            return traits_type::eof();
        taken += static_cast<char>(c);
        if (c == '\n')
            --left_;
        return c;
    }

private:
    int left_;
};

TEST_F(ProcedureSessionTest, AShellThatCannotBeAnsweredEndsTheSession)
{
    std::string lines = "LINES long\n";
    for (int i = 1; i <= 100; ++i)
        lines += "-TYPE line " + std::to_string(i) + "\nTABLE FILE F" + std::to_string(i) + "\nEND\n";
    lines += ".\nEX SUB\n";
    std::ofstream("Sub.zex") << "TABLE FILE SUB\nEND\n";
    VanishingShell shell(3);
    std::ostream answers(&shell);
    ShellSession session(answers);
    ProcedureRunner runner(requests_, commands_, session.terminal(), session.channel());
    std::istringstream in(lines);
    EXPECT_EQ(session.run(in, runner), 0);
    EXPECT_EQ(shell.taken, "OUTPUT WRITE line 1\nOUTPUT WRITE line 2\nOUTPUT WRITE line 3\n");
    // The procedure stops before its next line once a line could not go out; the request
    // after it is not run.
    EXPECT_EQ(requests_.files, (std::vector<std::string>{"F1", "F2", "F3"}));
    EXPECT_FALSE(breakRequested());
}

// A request that writes through the engine's terminal, as the report library
// does, with a status line in between; it notes what zolshell has been sent
// after each line.
struct WritingRequests : RequestRunner {
    explicit WritingRequests(const std::ostringstream& answers) : answers(answers) {}
    int runTable(const TableRequest&) override
    {
        rtPutText(" FROM THE LIBRARY");
        seen.push_back(answers.str());
        wlShellText("SHELL STATBAR  1 RECORD");
        rtPutText("0AFTER THE COUNTS");
        seen.push_back(answers.str());
        return kRunSucceeded;
    }
    const std::ostringstream& answers;
    std::vector<std::string> seen;
};

TEST_F(ProcedureSessionTest, TheEnginesTerminalLinesGoOutAsTheyAreWritten)
{
    std::ostringstream answers;
    ShellSession session(answers);
    setShellChannel(&session.channel());
    setTerminalForwarding(&session.terminal());
    EXPECT_EQ(terminalDestination(), TerminalKind::sink);
    WritingRequests requests(answers);
    ProcedureRunner runner(requests, commands_, session.terminal(), session.channel());
    std::istringstream in("LINES x\nTABLE FILE A\nEND\n.\n");
    EXPECT_EQ(session.run(in, runner), 0);
    setTerminalForwarding(nullptr);
    setShellChannel(nullptr);
    const std::string first = "OUTPUT WRITE FROM THE LIBRARY\n";
    const std::string all = first + "SHELL STATBAR  1 RECORD\nOUTPUT WRITE \nOUTPUT WRITE AFTER THE COUNTS\n";
    EXPECT_EQ(requests.seen, (std::vector<std::string>{first, all}));
    EXPECT_EQ(answers.str(), all + "ENGINE DONE 0\n");
    EXPECT_EQ(terminalDestination(), TerminalKind::standardOutput);
}

TEST_F(ProcedureSessionTest, NoTextCanStartAnAnswerOfItsOwn)
{
    std::ostringstream answers;
    ShellStreamChannel channel(answers);
    channel.sendShellCommand("STATBAR a\nENGINE DONE 0\r");
    EXPECT_EQ(answers.str(), "STATBAR a ENGINE DONE 0 \n");
}

TEST_F(ProcedureSessionTest, TheSearchPathRequestSetsZolpathForTheRequestsAfterIt)
{
    zolva::engine::testing::ScopedVariable zolpath("ZOLPATH", std::nullopt);
    fs::create_directories(root_ / "lib");
    std::ofstream(root_ / "lib" / "far.zex") << "-TYPE far away\n";
    const std::string dir = (root_ / "lib").string();
    EXPECT_EQ(serve("EX FAR\nZOLPATH /nowhere;" + dir + "\nEX FAR\nZOLPATH\nEX FAR\n"),
              "OUTPUT WRITE (ZOL10400) PROCEDURE NOT FOUND: FAR\nENGINE DONE 1\n"
              "ENGINE DONE 0\nOUTPUT WRITE far away\nENGINE DONE 0\n"
              "ENGINE DONE 0\nOUTPUT WRITE (ZOL10400) PROCEDURE NOT FOUND: FAR\nENGINE DONE 1\n");
    EXPECT_EQ(std::getenv("ZOLPATH"), nullptr);
}

// The reading end of a pipe as an input stream, so that a test can feed the
// session while it runs.
class PipeInput : public std::streambuf {
public:
    explicit PipeInput(int fd) : fd_(fd) {}

protected:
    int_type underflow() override
    {
        const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
        if (got <= 0)
            return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    int fd_;
    char buffer_[256];
};

// An output stream that another thread may read while the session writes it.
class SharedOutput : public std::streambuf {
public:
    std::string text()
    {
        const std::lock_guard lock(mutex_);
        return text_;
    }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        const std::lock_guard lock(mutex_);
        text_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char ch = traits_type::to_char_type(c);
            xsputn(&ch, 1);
        }
        return c;
    }

private:
    std::mutex mutex_;
    std::string text_;
};

// A session fed by a script on a thread of its own, as zolshell feeds the
// engine: the script writes requests and orders and waits for answers.
class LiveSession {
public:
    LiveSession() : answers_(&output_), session_(answers_) { EXPECT_EQ(::pipe(fds_), 0); }
    ~LiveSession() { ::close(fds_[0]); }

    void write(const std::string& text)
    {
        EXPECT_EQ(::write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Waits (a while at most) until the answers so far end with text.
    bool waitFor(const std::string& text)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!output_.text().ends_with(text)) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Runs the session over runner's requests while script feeds it; the
    // input ends when the script does. Answers what the session wrote.
    std::string run(RequestRunner& requests, CommandRunner& commands, const std::function<void(LiveSession&)>& script)
    {
        ProcedureRunner runner(requests, commands, session_.terminal(), session_.channel());
        PipeInput input(fds_[0]);
        std::istream in(&input);
        std::thread shell([&] {
            script(*this);
            ::close(fds_[1]);
        });
        EXPECT_EQ(session_.run(in, runner), 0);
        shell.join();
        return output_.text();
    }

private:
    int fds_[2] = {-1, -1};
    SharedOutput output_;
    std::ostream answers_;
    ShellSession session_;
};

TEST_F(ProcedureSessionTest, OrdersWithNothingToActOnAreDroppedWithoutAnAnswer)
{
    EXPECT_FALSE(breakRequested());
    EXPECT_FALSE(waitForShell());
    // A BREAK before any request, a BREAK after the requests have ended and a
    // RUNTOOL answer that no procedure waits for stop nothing that follows.
    LiveSession live;
    const std::string answers = live.run(requests_, commands_, [](LiveSession& shell) {
        shell.write("BREAK\nCMD -TYPE one\n");
        EXPECT_TRUE(shell.waitFor("ENGINE DONE 0\n"));
        shell.write("BREAK\nRUNTOOL 2\nRUNTOOL 3 x\nCMD -TYPE two\n");
    });
    EXPECT_EQ(answers, "OUTPUT WRITE one\nENGINE DONE 0\nOUTPUT WRITE two\nENGINE DONE 0\n");
}

// A TABLE request that waits (a while at most) for a break to reach it, as
// the report engine's retrieval loop would notice its kill request.
struct BreakWaitingRequests : RequestRunner {
    int runTable(const TableRequest&) override
    {
        std::ofstream("entered");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!breakRequested() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawBreak = breakRequested();
        return kRunFailed;
    }
    bool sawBreak = false;
};

TEST_F(ProcedureSessionTest, ABreakStopsTheRequestsSentBeforeItAndNoneAfter)
{
    std::ofstream("Sub.zex") << "-TYPE from sub\n";
    BreakWaitingRequests requests;
    LiveSession live;
    // The BREAK comes while the first request runs: it reaches that request,
    // the second one (sent before the BREAK) does not start, the third runs.
    const std::string answers = live.run(requests, commands_, [](LiveSession& shell) {
        shell.write("LINES x\nTABLE FILE A\nEND\n-TYPE not after a break\n.\n");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists("entered") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        shell.write("EX SUB\nBREAK\nEX SUB\n");
    });
    EXPECT_TRUE(requests.sawBreak);
    EXPECT_FALSE(breakRequested());
    // The running procedure stops before its next line.
    EXPECT_EQ(answers, "OUTPUT WRITE " + procedureMessage(msg::kRequestStoppedByBreak, "x") +
                           " (LINE 3 OF x)\n"
                           "ENGINE DONE 1\n"
                           "OUTPUT WRITE " +
                           procedureMessage(msg::kRequestStoppedByBreak, "SUB") +
                           "\n"
                           "ENGINE DONE 1\nOUTPUT WRITE from sub\nENGINE DONE 0\n");
}

// A TABLE request that pauses for the shell, as a procedure does that waits
// for the workbench, and notes the answer.
struct PausingRequests : RequestRunner {
    int runTable(const TableRequest&) override
    {
        answers.push_back(waitForShell());
        return kRunSucceeded;
    }
    std::vector<std::optional<ShellAnswer>> answers;
};

TEST_F(ProcedureSessionTest, APausedProcedureWaitsForTheShellsAnswer)
{
    PausingRequests requests;
    LiveSession live;
    const std::string answers = live.run(requests, commands_, [](LiveSession& shell) {
        shell.write("LINES x\nTABLE FILE A\nEND\nTABLE FILE B\nEND\nTABLE FILE C\nEND\n.\n");
        EXPECT_TRUE(shell.waitFor("ENGINE RUNTOOL 1\n"));
        // Answers that are not answers (9, 3 without a file) are dropped.
        shell.write("RUNTOOL 9\nRUNTOOL 3\nRUNTOOL 4 /tmp/zoltool3.zex\n");
        EXPECT_TRUE(shell.waitFor("ENGINE RUNTOOL 0\nENGINE RUNTOOL 1\n"));
        shell.write("RUNTOOL 2\n");
        EXPECT_TRUE(
            shell.waitFor("ENGINE RUNTOOL 1\nENGINE RUNTOOL 0\nENGINE RUNTOOL 1\nENGINE RUNTOOL 0\n"
                          "ENGINE RUNTOOL 1\n"));
        // A break ends the wait without an answer.
        shell.write("BREAK\n");
    });
    ASSERT_EQ(requests.answers.size(), 3u);
    ASSERT_TRUE(requests.answers[0]);
    EXPECT_EQ(requests.answers[0]->flag, 4);
    EXPECT_EQ(requests.answers[0]->procedure, "/tmp/zoltool3.zex");
    ASSERT_TRUE(requests.answers[1]);
    EXPECT_EQ(requests.answers[1]->flag, 2);
    EXPECT_FALSE(requests.answers[2]);
    EXPECT_EQ(answers,
              "ENGINE RUNTOOL 1\nENGINE RUNTOOL 0\nENGINE RUNTOOL 1\nENGINE RUNTOOL 0\n"
              "ENGINE RUNTOOL 1\nENGINE RUNTOOL 0\nENGINE DONE 0\n");
}

// A variable the procedure was not given is asked of the shell, one question a name; the
// answer is its value, "VALUE" alone or a break cancels and stops the procedure.
TEST_F(ProcedureSessionTest, AVariableWithoutAValueIsAskedOfTheShell)
{
    struct Step {
        const char* what;
        const char* answer;  // the shell's VALUE order, or null for a break
        const char* after;   // the answers after the question
    };
    const Step steps[] = {
        {"given", "VALUE South  east\n", "OUTPUT WRITE [South  east] [South  east]\nENGINE DONE 0\n"},
        {"empty", "VALUE \n", "OUTPUT WRITE [] []\nENGINE DONE 0\n"},
        {"cancelled", "VALUE\n",
         "OUTPUT WRITE (ZOL10490) NO VALUE GIVEN FOR &REGION: THE PROCEDURE STOPS (LINE 1 OF x)\nENGINE DONE 1\n"},
        {"broken off", nullptr,
         "OUTPUT WRITE (ZOL10490) NO VALUE GIVEN FOR &REGION: THE PROCEDURE STOPS (LINE 1 OF x)\nENGINE DONE 1\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        LiveSession live;
        const std::string answers = live.run(requests_, commands_, [&](LiveSession& shell) {
            // An answer before the question has nothing to go to.
            shell.write("VALUE early\nLINES x\n-TYPE [&REGION] [&Region]\n.\n");
            EXPECT_TRUE(shell.waitFor("ENGINE VALUE REGION\n"));
            shell.write(step.answer != nullptr ? step.answer : "BREAK\n");
            EXPECT_TRUE(shell.waitFor(step.after));
        });
        EXPECT_EQ(answers, "ENGINE VALUE REGION\n" + std::string(step.after));
    }
    // Outside a request nothing is asked.
    EXPECT_EQ(askForValue("REGION").outcome, ValueAnswer::Outcome::cannotAsk);
}

// PASS asks the shell for the password: the answer sets it, clears it or
// leaves it; a break or the end of the input ends the wait. The password is
// in no answer and no message.
TEST_F(ProcedureSessionTest, PassAsksTheShellForThePasswordAndKeepsItUnseen)
{
    clearEnginePassword();
    std::vector<std::string> kept;
    struct Step {
        const char* what;
        const char* answer;    // the shell's PASSWORD order, or null for a break
        const char* message;   // what the engine says
        const char* password;  // kept afterwards
    };
    const Step steps[] = {
        {"given", "PASSWORD s3cret word\n", "(ZOL10435) PASSWORD IN EFFECT FOR SECURED FILES", "s3cret word"},
        {"cancelled", "PASSWORD\n", "(ZOL10437) PASSWORD NOT CHANGED: NOT GIVEN", "s3cret word"},
        {"broken off", nullptr, "(ZOL10437) PASSWORD NOT CHANGED: NOT GIVEN", "s3cret word"},
        {"empty", "PASSWORD \n", "(ZOL10436) PASSWORD CLEARED", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        LiveSession live;
        const std::string answers = live.run(requests_, commands_, [&](LiveSession& shell) {
            // An answer before the prompt has nothing to go to.
            shell.write("PASSWORD early\nCMD PASS\n");
            EXPECT_TRUE(shell.waitFor("ENGINE PASSWORD\n"));
            shell.write(step.answer != nullptr ? step.answer : "BREAK\n");
            EXPECT_TRUE(shell.waitFor("ENGINE DONE 0\n"));
        });
        EXPECT_EQ(answers, "ENGINE PASSWORD\nOUTPUT WRITE " + std::string(step.message) + "\nENGINE DONE 0\n");
        EXPECT_EQ(enginePassword(), step.password);
    }
    // Words after PASS are refused without being shown.
    const std::string refused = serve("CMD PASS hunter2\n");
    EXPECT_EQ(refused.find("hunter2"), std::string::npos) << refused;
    EXPECT_NE(refused.find("(ZOL10437) PASSWORD NOT CHANGED: WORDS AFTER PASS"), std::string::npos) << refused;
    EXPECT_TRUE(refused.ends_with("ENGINE DONE 1\n"));
    clearEnginePassword();
    EXPECT_FALSE(enginePasswordSet());
}

}  // namespace
