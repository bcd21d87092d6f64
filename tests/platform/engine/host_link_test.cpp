// The engine's host link lines: a profile taken up by LINK SET and LINK name, the line at fault of
// a damaged one, and the answer of the lines that would need a host transport.
#include "tests/support/scratch_dir.h"
#include "tests/support/test_place.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure.h"
#include "platform/win/environment.h"
#include "tests/platform/engine/recording_terminal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zolva::engine;

namespace {

// These tests feed engine lines to a ProcedureRunner built over shell, request and command
// channels that do nothing, so the recording terminal and the returned status are what they judge
// by. The fixture moves the process into a scratch folder and points ZOLPATH at its apps folder
// before each test, and puts both back afterwards, because they belong to the whole process. A
// test writes its profile files, runs lines, then reads the messages. The last test works from
// outside instead: it spawns the built zavize on procedure files and reads its output, its exit
// status and, where strace exists, its connect calls.
struct NoShell : ShellChannel {
    void sendShellCommand(std::string_view) override {}
};
struct NoRequests : RequestRunner {
    int runTable(const TableRequest&) override { return kRunSucceeded; }
};
struct NoCommands : CommandRunner {
    int runCommand(const EngineCommand&) override { return kRunSucceeded; }
};

// The lines end in CR LF, and the tests write them in binary mode so that the bytes reach the file
// unchanged. HOST = CMS comes back in the messages as HOST VM/CMS.
constexpr const char* kTcpProfile =
    "EMULATE = TN3270\r\nHOST = CMS\r\nPROTOCOL = TELNET\r\nDEVICE = TCP/IP\r\nTCPHOST = db1\r\n";

class HostLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old folder and ZOLPATH are saved before either is changed; saved later, TearDown
        // would bring back the scratch values.
        saved_ = fs::current_path();
        savedZolpath_ = zolva::win::environmentVariable(zolva::win::env::ZOLPATH);
        scratch_.emplace("zolva-link");
        root_ = scratch_->path();
        fs::create_directories(root_ / "apps");
        // The process stands in root_, one level above apps, so a profile put into apps is found
        // through ZOLPATH and not through the current folder.
        zolva::win::setEnvironmentVariable(zolva::win::env::ZOLPATH, (root_ / "apps").string());
        fs::current_path(root_);
    }
    void TearDown() override
    {
        fs::current_path(saved_);
        // A variable that was not set before is unset again rather than left behind as an empty
        // one.
        if (savedZolpath_)
            zolva::win::setEnvironmentVariable(zolva::win::env::ZOLPATH, *savedZolpath_);
        else
            zolva::win::unsetEnvironmentVariable(zolva::win::env::ZOLPATH);
    }

    // Runs the lines; answers the status, the messages in terminal_.
    int run(const std::vector<std::string>& lines)
    {
        // Messages of an earlier run are dropped, since the table test calls run once for each
        // case and counts the messages.
        terminal_ = {};
        // Each call has its own runner. The case of SCRIPT without a profile expects DEVICE NONE
        // right after a case that set a SERIAL profile, so a profile must not outlive its run.
        ProcedureRunner runner(requests_, commands_, terminal_, shell_);
        return runner.runLines(lines, "LINKS");
    }

    std::string joinedMessages() const
    {
        std::string all;
        for (const std::string& message : terminal_.messages)
            all += message + "\n";
        return all;
    }

    std::optional<zolva::test::ScratchDir> scratch_;
    fs::path root_;
    fs::path saved_;
    std::optional<std::string> savedZolpath_;
    zolva::engine::testing::RecordingTerminal terminal_;
    NoShell shell_;
    NoRequests requests_;
    NoCommands commands_;
};

TEST_F(HostLinkTest, LinkSetTakesUpAProfileAndNamesItsHostAndDevice)
{
    std::ofstream(root_ / "my link.lnk", std::ios::binary) << kTcpProfile;
    // The file name holds a blank, so LINK SET has to take the rest of the line as one path.
    EXPECT_EQ(run({"LINK SET " + (root_ / "my link.lnk").string()}), kRunSucceeded);
    ASSERT_EQ(terminal_.messages.size(), 1u) << joinedMessages();
    EXPECT_NE(terminal_.messages[0].find("HOST VM/CMS DEVICE TCP/IP"), std::string::npos) << joinedMessages();
    EXPECT_NE(terminal_.messages[0].find(std::to_string(msg::kLinkProfileTaken)), std::string::npos)
        << joinedMessages();
}

TEST_F(HostLinkTest, LinesThatNeedAHostTransportFailSayingSo)
{
    // The line says host1 and the file is HOST1.LNK, so the lookup has to add the extension and
    // bridge the letter case.
    std::ofstream(root_ / "apps" / "HOST1.LNK", std::ios::binary) << kTcpProfile;
    std::ofstream(root_ / "serial.lnk", std::ios::binary) << "DEVICE = SERIAL\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> expected;  // the messages, in order
    };
    const Case cases[] = {
        {"a profile by name along the path",
         {"link host1"},
         {"HOST VM/CMS DEVICE TCP/IP", "NO HOST LINK TRANSPORT ON THIS SYSTEM, NOTHING IS SENT: DEVICE TCP/IP"}},
        {"talk after a profile was set",
         {"LINK SET serial.lnk", "LINK TALK"},
         {"DEVICE SERIAL", "DEVICE SERIAL (LINE 2"}},
        {"a script with no profile", {"SCRIPT logon"}, {"NOTHING IS SENT: DEVICE NONE (LINE 1"}},
        {"a profile not found", {"LINK nowhere"}, {"LINK PROFILE NOT FOUND: nowhere.LNK"}},
        {"set without a path", {"LINK SET"}, {"LINK WITHOUT A PROFILE NAME"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.lines), kRunFailed) << c.name;
        // The loop below indexes messages by the expected count, so a differing count must end the
        // test here.
        ASSERT_EQ(terminal_.messages.size(), c.expected.size()) << c.name << "\n" << joinedMessages();
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NE(terminal_.messages[i].find(c.expected[i]), std::string::npos)
                << c.name << ": " << terminal_.messages[i];
        EXPECT_EQ(joinedMessages().find("UNKNOWN COMMAND"), std::string::npos) << c.name;
    }
}

TEST_F(HostLinkTest, ADamagedProfileNamesTheLineAtFault)
{
    std::ofstream(root_ / "bad.lnk", std::ios::binary) << "HOST = VAX\r\nBAUD = 1100\r\n";
    // A failed LINK SET does not stop the procedure: LINK TALK still runs and gives the second
    // message.
    EXPECT_EQ(run({"LINK SET bad.lnk", "LINK TALK"}), kRunFailed);
    ASSERT_EQ(terminal_.messages.size(), 2u) << joinedMessages();
    EXPECT_NE(terminal_.messages[0].find("LINK PROFILE IS DAMAGED: bad.lnk LINE 2"), std::string::npos)
        << joinedMessages();
    // A damaged profile is not taken up.
    EXPECT_NE(terminal_.messages[1].find("DEVICE NONE"), std::string::npos) << joinedMessages();
}

// The engine program itself: the status it ends with, and no connection tried (strace).
TEST_F(HostLinkTest, TheEngineProgramAnswersTheLinkLinesAndConnectsNowhere)
{
    const fs::path program = fs::path(ZOLVA_BINDIR) / "zavize";
    if (!fs::exists(program))
        ZOLVA_SKIP_MISSING() << "zavize is not built";
    std::ofstream(root_ / "good.lnk", std::ios::binary) << kTcpProfile;
    // The program is given the bare names SET and TALK and inherits the current folder, where
    // these files lie.
    std::ofstream(root_ / "SET.ZEX", std::ios::binary) << "LINK SET good.lnk\n";
    std::ofstream(root_ / "TALK.ZEX", std::ios::binary) << "LINK SET good.lnk\nLINK TALK\n";
    // strace is installed by the setup script; without it only the answers are checked.
    const bool haveStrace = fs::exists("/usr/bin/strace");
    struct Case {
        const char* procedure;
        bool succeeds;
        const char* said;
    };
    const Case cases[] = {{"SET", true, "HOST VM/CMS DEVICE TCP/IP"},
                          {"TALK", false, "NO HOST LINK TRANSPORT ON THIS SYSTEM"}};
    for (const Case& c : cases) {
        const fs::path out = root_ / "out";
        const fs::path trace = root_ / "trace";
        std::vector<std::string> args;
        // The trace goes to a file of its own, so it does not mix with the program's output, and
        // strace ends with the status of the program it ran, so the status check below holds
        // either way.
        if (haveStrace)
            args = {"/usr/bin/strace", "-f", "-qq", "-e", "trace=connect", "-o", trace.string()};
        args.push_back(program.string());
        args.push_back(c.procedure);
        std::vector<char*> argv;
        // The pointers lead into the strings of args, which must not grow or change until the
        // spawn is done.
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Descriptor 2 is copied after 1 was opened on the file; in the other order, errors would
        // go to the test's own output.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0) << c.procedure;
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // WEXITSTATUS means something only for a process that exited by itself, not for one ended
        // by a signal.
        ASSERT_TRUE(WIFEXITED(status)) << c.procedure;
        std::ifstream in(out, std::ios::binary);
        const std::string said{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(WEXITSTATUS(status) == 0, c.succeeds) << c.procedure << ": " << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.procedure << ": " << said;
        EXPECT_EQ(said.find("UNKNOWN COMMAND"), std::string::npos) << c.procedure << ": " << said;
        if (haveStrace) {
            std::ifstream traced(trace, std::ios::binary);
            const std::string calls{std::istreambuf_iterator<char>(traced), std::istreambuf_iterator<char>()};
            EXPECT_EQ(calls.find("connect("), std::string::npos) << c.procedure << ": " << calls;
        }
    }
}

}  // namespace
