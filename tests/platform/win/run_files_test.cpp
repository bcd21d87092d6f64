// Tests of the run's own files: a file being replaced, ended by SIGTERM, SIGINT or SIGHUP,
// leaves no temporary file; one ended by SIGKILL leaves it to the next replacement, which
// removes it and only it.
#include "platform/win/run_files.h"
#include "tests/support/scratch_dir.h"

#include <optional>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/directories.h"

namespace zolva::win {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RunFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_.emplace("zolva-runfiles");
        root = scratch_->path();
    }

    // A child process that begins replacing root/HOLD.FTM, writes part of it, says so through
    // a pipe and waits to be ended. Answers its process id once it is waiting.
    pid_t startReplacing(bool handlers)
    {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            if (handlers)
                removeRunFilesOnSignals();
            FileReplacement file = FileReplacement::begin((root / "HOLD.FTM").string());
            const bool written = static_cast<bool>(file) && file.write("part of the file\n");
            const char answer = written ? 'y' : 'n';
            if (::write(ready[1], &answer, 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 0;
        EXPECT_EQ(::read(ready[0], &answer, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(answer, 'y');
        return child;
    }

    std::optional<zolva::test::ScratchDir> scratch_;
    fs::path root;
};

TEST_F(RunFilesTest, ASignalThatEndsTheRunRemovesItsTemporaryFile)
{
    struct Case {
        const char* name;
        int signal;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"SIGTERM", SIGTERM, true},
        {"SIGINT", SIGINT, true},
        {"SIGHUP", SIGHUP, true},
        {"SIGKILL", SIGKILL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        fs::create_directory(root);
        {
            std::ofstream(root / "HOLD.FTM") << "old\n";
        }
        const pid_t child = startReplacing(true);
        // The temporary file is there while the file is written, named for its run.
        const std::vector<std::string> during = namesIn(root);
        ASSERT_EQ(during.size(), 2u);
        EXPECT_EQ(during[0].rfind(".HOLD.FTM." + std::to_string(child) + "-", 0), 0u) << during[0];
        ASSERT_EQ(::kill(child, c.signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The run ends by the signal, as its sender expects.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(namesIn(root).size(), c.removed ? 1u : 2u);
        std::ifstream old(root / "HOLD.FTM");
        std::string text;
        std::getline(old, text);
        EXPECT_EQ(text, "old");
    }
}

TEST_F(RunFilesTest, TheNextReplacementRemovesOnlyFilesOfRunsThatAreGone)
{
    // A run killed where no handler can run.
    const pid_t killed = startReplacing(false);
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);
    std::string abandoned;
    for (const std::string& name : namesIn(root))
        if (name.rfind(".HOLD.FTM.", 0) == 0)
            abandoned = name;
    ASSERT_FALSE(abandoned.empty());
    // Names that look alike but are not a gone run's: a living process's (this one), an older
    // form without a run, another file's, and a user's own file.
    const std::vector<std::string> kept = {
        ".HOLD.FTM." + std::to_string(::getpid()) + "-AbCd12",
        ".HOLD.FTM.Xy12ab",
        ".SALES.FTM." + std::to_string(killed) + "-AbCd12",
        ".HOLD.FTM." + std::to_string(killed) + "-notes.txt",
    };
    for (const std::string& name : kept)
        std::ofstream(root / name) << "x\n";
    ASSERT_TRUE(writeFileReplacing((root / "HOLD.FTM").string(), "new\n"));
    const std::vector<std::string> names = namesIn(root);
    EXPECT_EQ(std::count(names.begin(), names.end(), abandoned), 0);
    for (const std::string& name : kept)
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    EXPECT_EQ(names.size(), kept.size() + 1);
}

TEST_F(RunFilesTest, TheRegistryTakesAndGivesBackItsPlaces)
{
    std::vector<int> taken;
    for (int i = 0;; ++i) {
        const int place = registerRunFile(AT_FDCWD, "name" + std::to_string(i));
        if (place < 0)
            break;
        taken.push_back(place);
        ASSERT_LT(i, 1000);
    }
    EXPECT_FALSE(taken.empty());
    // Full: a name is refused, and taken again once a place is free.
    EXPECT_EQ(registerRunFile(AT_FDCWD, "one more"), -1);
    unregisterRunFile(taken.back());
    EXPECT_EQ(registerRunFile(AT_FDCWD, "one more"), taken.back());
    EXPECT_EQ(registerRunFile(AT_FDCWD, ""), -1);
    EXPECT_EQ(registerRunFile(AT_FDCWD, std::string(5000, 'n')), -1);
    for (int place : taken)
        unregisterRunFile(place);
    unregisterRunFile(-1);
}

}  // namespace
}  // namespace zolva::win
