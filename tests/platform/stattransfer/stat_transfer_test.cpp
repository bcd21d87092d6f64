// The statistics transfer component: names made valid and unique for each package, variables
// not set in a row written missing, and every package's file read back by its own reader.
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
#include <optional>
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

// What a program prints for the words given (standard output only), or empty when it could not run.
std::string output(std::vector<std::string> words)
{
    const fs::path out = fs::current_path() / "stdout";
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string text = readAll(out);
    fs::remove(out);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
}

// PARADOX, QUATTRO and SYSTAT files, each read back by its real reader (gnumeric's importers, R's
// foreign package) with a text, an integer, a decimal and a date variable, a missing value and a
// row-total column that has no name.
TEST_F(StatTransferTest, ParadoxQuattroAndSystatFilesAreReadByTheirReaders)
{
    struct Case {
        int16_t type;
        const char* file;
        std::vector<std::string> reader;  // the file's name is added, then the rest
        std::vector<std::string> rest;
        std::string expected;
    };
    const std::string r =
        "library(foreign); d <- read.systat('STATS.syd'); "
        "write.csv(d, stdout(), row.names = FALSE, quote = FALSE)";
    const std::vector<Case> cases = {
        {kStatParadox,
         "STATS.db",
         {"ssconvert"},
         {"out.csv"},
         "\"REGION,A,5\",\"Units_Sold,N,8\",\"PRICE,N,8\",\"SOLD,D,4\",\"V,N,8\"\n"
         "SOUTH,19,9.900000000000000355,1995/01/01,28.899999999999998579\n"
         "WEST,,2.6499999999999999112,1995/01/02,2.6499999999999999112\n"},
        {kStatQuattro,
         "STATS.wb1",
         {"ssconvert"},
         {"out.csv"},
         "REGION,\"Units,Sold\",PRICE,SOLD,V5\nSOUTH,19,9.900000000000000355,19950101,28.899999999999998579\n"
         "W\xC3\xA9ST,,2.6499999999999999112,19950102,2.6499999999999999112\n"},
        {kStatSystat,
         "STATS.syd",
         {"Rscript", "-e", r},
         {},
         "Units_So,PRICE,SOLD,V,REGION.\n19,9.9,19950101,28.9,SOUTH       \nNA,2.65,19950102,2.65,WEST        \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(STAT_TRANSFEROPEN());
        const int16_t count = 5;
        ASSERT_EQ(STAT_INITUSERDICTIONARY(&count), 0);
        const int16_t text = kStatText, number = kStatNumeric, date = kStatDate;
        const int16_t five = 5, eight = 8, two = 2, none = 0;
        const int32_t region = 0, units = 1, price = 2, sold = 3, total = 4;
        ASSERT_EQ(STAT_ADDUSERVARIABLE(&region, "REGION", &text, &five, &none), 0);
        ASSERT_EQ(STAT_ADDUSERVARIABLE(&units, "Units,Sold", &number, &five, &none), 0);
        ASSERT_EQ(STAT_ADDUSERVARIABLE(&price, "PRICE", &number, &eight, &two), 0);
        ASSERT_EQ(STAT_ADDUSERVARIABLE(&sold, "SOLD", &date, &eight, &none), 0);
        char name[256] = "STATS";
        ASSERT_EQ(STAT_TRANSFERCREATEFILE(&c.type, name), 0) << errorText();
        struct Row {
            const char* region;
            std::optional<double> units;
            double price;
            const char* sold;
        };
        // "\x82" is an e with an acute accent in the engine's code page.
        const Row rows[] = {{"SOUTH", 19, 9.9, "19950101"},
                            {c.type == kStatQuattro ? "W\x82ST" : "WEST", {}, 2.65, "19950102"}};
        for (const Row& row : rows) {
            const char* regionText = row.region;
            ASSERT_EQ(STAT_SETVARIABLEDATA(&region, &regionText), 0);
            if (row.units) {
                const double* address = &*row.units;
                ASSERT_EQ(STAT_SETVARIABLEDATA(&units, &address), 0);
            }
            const double* priceAddress = &row.price;
            ASSERT_EQ(STAT_SETVARIABLEDATA(&price, &priceAddress), 0);
            ASSERT_EQ(STAT_SETVARIABLEDATA(&sold, row.sold), 0);
            const double sum = row.units.value_or(0) + row.price;
            const double* sumAddress = &sum;
            ASSERT_EQ(STAT_SETVARIABLEDATA(&total, &sumAddress), 0);
            ASSERT_EQ(STAT_WRITERECORD(), 0);
        }
        ASSERT_EQ(STAT_TRANSFERCLOSE(), 0) << errorText();
        ASSERT_TRUE(fs::exists(dir_ / c.file));
        std::vector<std::string> words = c.reader;
        if (c.type != kStatSystat)
            words.push_back(c.file);
        words.insert(words.end(), c.rest.begin(), c.rest.end());
        // gnumeric's Paradox importer now and then fails to read the header of a sound file, giving
        // no CSV or an empty one (the same bytes open on the next try): it is given a few tries.
        const auto csvMissing = [&] {
            std::error_code error;
            return !fs::exists(dir_ / "out.csv") || fs::file_size(dir_ / "out.csv", error) == 0;
        };
        std::string read = output(words);
        for (int attempt = 1; c.type == kStatParadox && csvMissing() && attempt < 12; ++attempt)
            read = output(words);
        const std::string csv = c.type == kStatSystat ? read : readAll(dir_ / "out.csv");
        EXPECT_EQ(csv, c.expected);
        fs::remove(dir_ / "out.csv");
    }
    EXPECT_TRUE(STAT_TRANSFEROPEN());
    char name[256] = "../OUT";
    const int16_t sas = kStatSas;
    EXPECT_NE(STAT_TRANSFERCREATEFILE(&sas, name), 0) << "a HOLD name is no path";
    const int16_t unknown = 15;
    EXPECT_NE(STAT_TRANSFERCREATEFILE(&unknown, name), 0);
}

}  // namespace
