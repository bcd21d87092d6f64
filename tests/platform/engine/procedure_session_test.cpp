// The NOMENU session with zolshell: requests in, shell command lines and one
// DONE line per request out.
#include "platform/engine/procedure_session.h"

#include "platform/engine/root_terminal.h"
#include "platform/engine/wlib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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
        root_ = fs::temp_directory_path() / ("zolva-session-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        fs::current_path(root_);
    }
    void TearDown() override
    {
        fs::current_path(saved_);
        fs::remove_all(root_);
    }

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
        {"a procedure file", "EX SUB\r\n",
         "OUTPUT SHOW\nOUTPUT WRITE from sub\nENGINE DONE 0\n"},
        {"a command line with ESC in front, and an empty line", "\nCMD \x1B" "EX sub\n",
         "OUTPUT SHOW\nOUTPUT WRITE from sub\nENGINE DONE 0\n"},
        {"a failing command line", "CMD PASS\n",
         "OUTPUT WRITE (ZOL10405) UNKNOWN COMMAND: PASS (LINE 1 OF COMMAND LINE)\nENGINE DONE 1\n"},
        {"a block of lines, dots taken back",
         "LINES editor\n-TYPE one\n..TYPE\nZOLSHELL SHELL STATBAR done\n.\nCMD -TYPE next\n",
         "OUTPUT WRITE one\nOUTPUT WRITE (ZOL10405) UNKNOWN COMMAND: .TYPE (LINE 2 OF editor)\n"
         "SHELL STATBAR done\nENGINE DONE 1\nOUTPUT WRITE next\nENGINE DONE 0\n"},
        {"a block cut off by the end of the input runs none of its lines",
         "LINES cut\n-TYPE one\n",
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

}  // namespace
