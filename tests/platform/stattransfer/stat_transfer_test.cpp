// The statistics transfer component: names made valid and unique for each package, variables
// not set in a row written missing, and the packages without a writer refused with a text.
#include "tests/support/test_place.h"
#include "tests/support/scratch_dir.h"
#include "platform/stattransfer/stat_transfer.h"

#include <optional>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// readstat's CSV of a file, or empty when readstat is not there.
std::string readstatCsv(const fs::path& file)
{
    const fs::path out = file.parent_path() / "out.csv";
    fs::remove(out);
    std::string program = "readstat", input = file.string(), output = out.string();
    char* argv[] = {program.data(), input.data(), output.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, "readstat", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    return readAll(out);
}

std::string errorText()
{
    char text[161] = {};
    int16_t length = 160;
    STAT_GETERROR(text, &length);
    return std::string(text, static_cast<size_t>(length));
}

class StatTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_.emplace("stat-transfer");
        dir_ = scratch_->path();
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override { fs::current_path(previous_); }
    // Declares the names as numeric variables (one text variable last), writes two rows, the
    // second leaving variable 0 unset, and closes.
    int16_t writeFile(int16_t type, const std::vector<std::string>& names)
    {
        EXPECT_TRUE(STAT_TRANSFEROPEN());
        const auto count = static_cast<int16_t>(names.size() + 1);
        EXPECT_EQ(STAT_INITUSERDICTIONARY(&count), 0);
        for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) {
            const int16_t numeric = kStatNumeric, length = 8, options = 0;
            EXPECT_EQ(STAT_ADDUSERVARIABLE(&i, names[static_cast<size_t>(i)].c_str(), &numeric, &length, &options), 0);
        }
        const int32_t textIndex = static_cast<int32_t>(names.size());
        const int16_t text = kStatText, width = 5, none = 0;
        EXPECT_EQ(STAT_ADDUSERVARIABLE(&textIndex, "CITY", &text, &width, &none), 0);
        char name[256] = "STATS";
        if (const int16_t created = STAT_TRANSFERCREATEFILE(&type, name); created != 0)
            return created;
        for (int row = 0; row < 2; ++row) {
            for (int32_t i = row; i < static_cast<int32_t>(names.size()); ++i) {
                const double value = 10 * row + i;
                const double* address = &value;
                EXPECT_EQ(STAT_SETVARIABLEDATA(&i, &address), 0);
            }
            const char* city = "AB   ";
            EXPECT_EQ(STAT_SETVARIABLEDATA(&textIndex, &city), 0);
            EXPECT_EQ(STAT_WRITERECORD(), 0);
        }
        return STAT_TRANSFERCLOSE();
    }
    std::optional<zolva::test::ScratchDir> scratch_;
    fs::path dir_, previous_;
};

TEST_F(StatTransferTest, NamesAreMadeValidAndUniqueForEachPackage)
{
    const std::string longName(40, 'X');
    const std::vector<std::string> given = {"Units,Sold", "Units Sold", "1ST", "BY", longName, longName};
    struct Case {
        int16_t type;
        const char* file;
    };
    const std::string x32(32, 'X'), x30(30, 'X');
    const std::vector<Case> cases = {
        {kStatSas, "STATS.sas7bdat"},
        {kStatSpss, "STATS.sav"},
        {kStatStata, "STATS.dta"},
    };
    // SAS and STATA names stop at 32 characters, SPSS names at 64; SPSS keeps BY for itself.
    const std::vector<std::string> expected[] = {
        {"Units_Sold", "Units_Sold_2", "V1ST", "BY", x32, x30 + "_2", "CITY"},
        {"Units_Sold", "Units_Sold_2", "V1ST", "BY_", longName, longName + "_2", "CITY"},
        {"Units_Sold", "Units_Sold_2", "V1ST", "BY", x32, x30 + "_2", "CITY"},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].file);
        ASSERT_EQ(writeFile(cases[k].type, given), 0) << errorText();
        const std::string csv = readstatCsv(dir_ / cases[k].file);
        if (csv.empty())
            ZOLVA_SKIP_MISSING() << "readstat is not installed";
        std::string header;
        for (size_t i = 0; i < expected[k].size(); ++i)
            header += (i ? "," : "") + ("\"" + expected[k][i] + "\"");
        EXPECT_EQ(csv.substr(0, csv.find('\n')), header);
        // The second row left variable 0 unset: it is missing there.
        const std::string second = csv.substr(csv.find('\n', csv.find('\n') + 1) + 1);
        EXPECT_EQ(second.rfind(",11.", 0) == 0 || second.rfind(",11,", 0) == 0, true) << second;
        EXPECT_NE(second.find("\"AB\""), std::string::npos) << second;
    }
}

TEST_F(StatTransferTest, PackagesWithoutAWriterAreRefusedWithAText)
{
    for (const int16_t type : {kStatParadox, kStatQuattro, kStatSystat}) {
        SCOPED_TRACE(type);
        EXPECT_NE(writeFile(type, {"A"}), 0);
        EXPECT_NE(errorText().find("FILES CANNOT BE WRITTEN HERE"), std::string::npos) << errorText();
        EXPECT_TRUE(fs::is_empty(dir_));
    }
    EXPECT_TRUE(STAT_TRANSFEROPEN());
    char name[256] = "../OUT";
    const int16_t sas = kStatSas;
    EXPECT_NE(STAT_TRANSFERCREATEFILE(&sas, name), 0) << "a HOLD name is no path";
}

}  // namespace
