// The engine program zavize sorting through its work file when the file cannot grow: the run
// stops with the work file's message and a failing exit status, and writes no report.
#include "tests/support/test_place.h"
#include "tests/support/scratch_dir.h"
#include <optional>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 150000;  // sorted in several loads: the strings go to the work file

std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SortWorkFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program_ = fs::path(ZOLVA_BINDIR) / "zavize";
        if (!fs::exists(program_))
            ZOLVA_SKIP_MISSING() << "zavize is not built in " << ZOLVA_BINDIR;
        scratch_.emplace("zolva-sortfile");
        root_ = scratch_->path();
        fs::create_directories(root_);
        std::ofstream(root_ / "LINES.MAS") << "FILENAME=LINES, SUFFIX=FIX, $\n"
                                              "SEGNAME=LINES, SEGTYPE=S0, $\n"
                                              "FIELDNAME=REGION, ALIAS=RGN, USAGE=A5, ACTUAL=A5, $\n"
                                              "FIELDNAME=CITY, ALIAS=CTY, USAGE=A12, ACTUAL=A12, $\n"
                                              "FIELDNAME=UNITS, ALIAS=UNT, USAGE=I7, ACTUAL=A7, $\n";
        std::ofstream(root_ / "SORTED.ZEX") << "TABLE FILE LINES\nPRINT UNITS\nBY REGION\nBY CITY\nEND\n";
        std::ofstream data(root_ / "LINES.FTM");
        static const char* const regions[] = {"EAST ", "WEST ", "NORTH", "SOUTH"};
        char line[32];
        for (unsigned i = 0; i < kRecords; ++i) {
            const unsigned r = i * 2654435761u;
            std::snprintf(line, sizeof line, "%sC%010u %7u\n", regions[r % 4], r % 100000, i % 9999999);
            data << line;
        }
    }

    // Runs the procedure with the files it writes limited to limitBytes (0 = no limit): the
    // exit status (-1 when ended by a signal) and the standard output.
    std::pair<int, std::string> run(rlim_t limitBytes)
    {
        const fs::path out = root_ / "out";
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::dup2(fd, 1) < 0 || ::chdir(root_.c_str()) != 0 ||
                ::setenv("ZOLPATH", root_.c_str(), 1) != 0)
                ::_exit(120);
            if (limitBytes != 0) {
                const rlimit limit{limitBytes, limitBytes};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    ::_exit(121);
            }
            ::execl(program_.c_str(), program_.c_str(), "SORTED.ZEX", static_cast<char*>(nullptr));
            ::_exit(122);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child)
            return {-2, ""};
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out)};
    }

    fs::path program_;
    std::optional<zolva::test::ScratchDir> scratch_;
    fs::path root_;
};

TEST_F(SortWorkFileTest, AWorkFileThatCannotGrowStopsTheRunWithItsMessage)
{
    const auto [fullStatus, full] = run(0);
    ASSERT_EQ(fullStatus, 0) << full;
    EXPECT_NE(full.find("RECORDS=    150000"), std::string::npos) << full.substr(0, 2000);
    EXPECT_NE(full.find("PAGE"), std::string::npos);

    // A limit far below the work file's size (the report is written only after the sort).
    const auto [status, limited] = run(256 * 1024);
    EXPECT_GT(status, 0) << "a failing status, not a signal";
    EXPECT_NE(limited.find("(ZOL10590)"), std::string::npos) << limited.substr(0, 2000);
    EXPECT_EQ(limited.find("(ZOL031)"), std::string::npos) << "the work file's message only";
    EXPECT_EQ(limited.find("PAGE"), std::string::npos) << "no report from a sort that stopped";
    EXPECT_EQ(limited.find("RECORDS=    150000"), std::string::npos);
}

}  // namespace
