// The engine program zavize run as zolshell and the README run it: its modes,
// what it writes where, and its exit status.
#include "tests/support/test_place.h"
#include "tests/support/scratch_dir.h"
#include <optional>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path)
{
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
        std::ofstream(root_ / "in", std::ios::binary) << input;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, (root_ / "in").c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (root_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (root_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, root_.c_str());
        std::vector<std::string> args{program_.string()};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        Outcome outcome;
        const int started = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0)
            return outcome;
        int status = 0;
        ::waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = slurp(root_ / "out");
        outcome.err = slurp(root_ / "err");
        return outcome;
    }

    fs::path program_;
    std::optional<zolva::test::ScratchDir> scratch_;
    fs::path root_;
};

TEST_F(ProcedureProgramTest, RunsProceduresWithAnExitStatusThatTells)
{
    std::ofstream(root_ / "GOOD.ZEX") << "-* fine\n-TYPE good\n";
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
    EXPECT_TRUE(outcome.err.find("TABLE REQUEST NOT RUN: ") != std::string::npos || !outcome.out.empty())
        << outcome.out << outcome.err;
}

// For zolshell, standard output carries nothing but answers: the report
// library's lines come as OUTPUT WRITE lines before the request's DONE.
TEST_F(ProcedureProgramTest, InASessionStandardOutputCarriesOnlyAnswers)
{
    const Outcome outcome = run({"NOMENU"}, "LINES t\nTABLE FILE NOSUCH\nPRINT UNITS\nEND\n.\nCMD SET FOO = 1\n");
    EXPECT_EQ(outcome.status, 0);
    std::istringstream answers(outcome.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(answers, line);)
        lines.push_back(line);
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
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ENGINE DONE 1"), 2) << outcome.out;
    EXPECT_NE(outcome.out.find("OUTPUT WRITE (ZOL10301) "), std::string::npos) << outcome.out;
}

TEST_F(ProcedureProgramTest, StillListsTheFieldsOfAMasterFile)
{
    const Outcome outcome = run({"--fields", std::string(ZOLVA_EXAMPLES) + "/SALES.MAS"}, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.starts_with("FILE SALES")) << outcome.out;
}

}  // namespace
