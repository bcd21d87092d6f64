// A run of the engine program ended by a signal leaves none of its own files: the FOR row work
// file of a request stopped while it waits for its data, for SIGTERM, SIGINT and SIGHUP; after
// SIGKILL the next run removes what the killed run left, in the private directory and beside a
// HOLD file, and nothing of a run that still lives.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/examples/engine_run.h"

namespace zolva::examples {
namespace {

// The engine program on a procedure in a directory, with TEMP inside it, so that its private
// directory is the test's own; started without waiting for it.
class EngineProcess {
public:
    EngineProcess(const fs::path& directory, const std::vector<std::string>& lines) : directory_(directory)
    {
        {
            std::ofstream out(directory / "P.ZEX", std::ios::binary);
            for (const std::string& line : lines)
                out << line << "\n";
        }
        fs::create_directories(directory / "temp");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (directory / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        std::vector<std::string> environment;
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp(*variable, "ZOLPATH=", 8) != 0 && std::strncmp(*variable, "TEMP=", 5) != 0)
                environment.emplace_back(*variable);
        environment.push_back(std::string("ZOLPATH=") + ZOLVA_EXAMPLES);
        environment.push_back("TEMP=" + (directory / "temp").string());
        std::vector<char*> envp;
        for (auto& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string program = (fs::path(ZOLVA_BINDIR) / "zavize").string();
        std::string procedure = "P.ZEX";
        char* argv[] = {program.data(), procedure.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~EngineProcess()
    {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    pid_t pid() const { return pid_; }
    fs::path privateDirectory() const { return directory_ / "temp" / ("zolva-" + std::to_string(::geteuid())); }

    // The names in the private directory that begin with prefix.
    std::vector<std::string> privateFiles(const std::string& prefix) const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(privateDirectory(), error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0)
                names.push_back(name);
        }
        return names;
    }

    // Waits (up to ten seconds) until the private directory holds a file beginning with prefix.
    bool waitForPrivateFile(const std::string& prefix) const
    {
        for (int i = 0; i < 1000; ++i) {
            if (!privateFiles(prefix).empty())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Waits for the end; the status as waitpid gives it.
    int wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return status;
    }

private:
    fs::path directory_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

// A FOR request whose data come from a named pipe that nobody writes: the run waits for them
// with its row work file made.
const std::vector<std::string> kWaitingFor = {"FILEDEF LEDGER DISK ledger.fifo",
                                              "TABLE FILE LEDGER",
                                              "SUM AMOUNT QUANTITY",
                                              "FOR ACCOUNT",
                                              "4010 AS 'Sales' OVER",
                                              "4020 AS 'Service'",
                                              "END"};

// A process id that no process has now: a child that has ended and been waited for.
pid_t goneProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

class RunSignalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            GTEST_SKIP() << "zavize is not built in " << ZOLVA_BINDIR;
        ASSERT_EQ(::mkfifo((dir() / "ledger.fifo").c_str(), 0600), 0);
    }
    const fs::path& dir() const { return engine_.directory(); }

    EngineRun engine_;
};

TEST_F(RunSignalsTest, ARunEndedByASignalLeavesNoRowWorkFile)
{
    struct Case {
        const char* name;
        int signal;
    };
    const std::vector<Case> cases = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess run(dir(), kWaitingFor);
        ASSERT_GT(run.pid(), 0);
        const std::string own = "ZOLSML" + std::to_string(run.pid()) + "-";
        ASSERT_TRUE(run.waitForPrivateFile(own)) << slurp(dir() / "out");
        ASSERT_EQ(::kill(run.pid(), c.signal), 0);
        const int status = run.wait();
        // Ended by the signal itself, as its sender expects, and without its work file.
        ASSERT_TRUE(WIFSIGNALED(status)) << slurp(dir() / "out");
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_TRUE(run.privateFiles("ZOLSML").empty());
    }
}

TEST_F(RunSignalsTest, ALaterRunRemovesWhatAKilledRunLeft)
{
    pid_t killed = 0;
    {
        EngineProcess run(dir(), kWaitingFor);
        ASSERT_GT(run.pid(), 0);
        killed = run.pid();
        ASSERT_TRUE(run.waitForPrivateFile("ZOLSML" + std::to_string(killed) + "-")) << slurp(dir() / "out");
        ASSERT_EQ(::kill(killed, SIGKILL), 0);
        run.wait();
        ASSERT_EQ(run.privateFiles("ZOLSML").size(), 1u);
    }
    // The temporary files beside a HOLD file: one of a run that is gone, one of a run that
    // lives (this test), and one of the older form without a run.
    const std::string gone = ".HB.FTM." + std::to_string(goneProcess()) + "-Ab12Cd";
    const std::string living = ".HB.FTM." + std::to_string(::getpid()) + "-Ab12Cd";
    const std::string older = ".HB.FTM.Ab12Cd";
    for (const std::string& name : {gone, living, older})
        std::ofstream(dir() / name) << "part of a file\n";
    // A FOR request held: a new row work file, and HB.FTM replaced.
    ::unlink((dir() / "ledger.fifo").c_str());
    EngineProcess later(dir(), {"TABLE FILE LEDGER", "SUM AMOUNT QUANTITY", "FOR ACCOUNT", "4010 AS 'Sales' OVER",
                                "4020 AS 'Service'", "ON TABLE HOLD AS HB", "END"});
    ASSERT_GT(later.pid(), 0);
    const int status = later.wait();
    ASSERT_TRUE(WIFEXITED(status)) << slurp(dir() / "out");
    EXPECT_EQ(WEXITSTATUS(status), 0) << slurp(dir() / "out");
    EXPECT_TRUE(later.privateFiles("ZOLSML").empty()) << slurp(dir() / "out");
    EXPECT_TRUE(fs::exists(dir() / "HB.FTM"));
    EXPECT_FALSE(fs::exists(dir() / gone));
    EXPECT_TRUE(fs::exists(dir() / living));
    EXPECT_TRUE(fs::exists(dir() / older));
}

}  // namespace
}  // namespace zolva::examples
