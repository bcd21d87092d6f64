// The DIF and comma HOLD files opened by real spreadsheet programs (LibreOffice headless and
// gnumeric's ssconvert), their figures compared with the report's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/examples/engine_run.h"

namespace zolva::examples {
namespace {

// Runs a program by its argument vector in a directory; its output goes to a file there.
int runProgram(const std::vector<std::string>& args, const fs::path& directory)
{
    std::vector<char*> argv;
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (directory / "reader.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream in(path ? path : "");
    for (std::string dir; std::getline(in, dir, ':');)
        if (::access((fs::path(dir) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The cells of a CSV line (quotes removed, "" inside quotes kept as one quote).
std::vector<std::string> cellsOf(const std::string& line, char separator = ',')
{
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

// The figures of a row of words or cells: the texts trimmed, the numbers as numbers.
std::vector<std::string> figures(const std::vector<std::string>& items)
{
    std::vector<std::string> out;
    for (const std::string& item : items) {
        const size_t a = item.find_first_not_of(' ');
        const std::string t = a == std::string::npos ? "" : item.substr(a, item.find_last_not_of(' ') - a + 1);
        char* end = nullptr;
        const double v = std::strtod(t.c_str(), &end);
        if (!t.empty() && end && *end == '\0') {
            char text[64];
            std::snprintf(text, sizeof text, "%.2f", v);
            out.emplace_back(text);
        } else {
            out.push_back(t);
        }
    }
    return out;
}

std::vector<std::vector<std::string>> csvFigures(const fs::path& file)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : linesOf(slurp(file)))
        if (!line.empty())
            rows.push_back(figures(cellsOf(line)));
    return rows;
}

class HoldReadersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            GTEST_SKIP() << "zavize is not built in " << ZOLVA_BINDIR;
        if (!onPath("soffice") || !onPath("ssconvert"))
            GTEST_SKIP() << "LibreOffice or gnumeric is not installed (scripts/setup.sh installs them)";
    }
    EngineRun engine_;
};

TEST_F(HoldReadersTest, SpreadsheetsReadTheReportsFigures)
{
    const std::vector<std::string> across = {"SUM UNITS AND REVENUE", "BY REGION ACROSS CATEGORY ROW-TOTAL",
                                             "IF CATEGORY EQ DESK OR PAPER"};
    const std::vector<std::string> detail = {"PRINT UNITS RETURNS UNIT_PRICE", "BY REGION BY SALE_DATE",
                                             "IF STORE_CODE EQ E102 OR N302", "IF SALE_DATE LT 19950120"};
    std::vector<std::string> lines;
    const auto request = [&](const std::vector<std::string>& body, const std::string& hold) {
        lines.push_back("TABLE FILE SALES");
        lines.insert(lines.end(), body.begin(), body.end());
        if (!hold.empty())
            lines.push_back("ON TABLE " + hold);
        lines.push_back("END");
    };
    request(across, "");
    request(across, "HOLD AS HB FORMAT DIF");
    request(across, "HOLD AS HB FORMAT COMMA");
    request(detail, "HOLD AS HA FORMAT DIF");
    request(detail, "HOLD AS HA FORMAT COMMA");
    request(detail, "HOLD AS HA");
    const Outcome outcome = engine_.run(lines);
    ASSERT_TRUE(outcome.messages.empty()) << outcome.output;

    // The report's rows of the ACROSS request: region, two cells of two columns, the row total.
    std::vector<std::vector<std::string>> report;
    for (const std::string& line : linesOf(outcome.output)) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.size() == 6 && (words[0] == "EAST" || words[0] == "NORTH" || words[0] == "SOUTH" || words[0] == "WEST"))
            report.push_back(figures(words));
    }
    ASSERT_EQ(report.size(), 4u) << outcome.output;
    // The detail request's figures as the fixed HOLD file has them: UNITS, RETURNS, UNIT_PRICE.
    std::vector<std::vector<std::string>> detailFigures;
    for (const std::string& record : linesOf(slurp(engine_.directory() / "HA.FTM")))
        detailFigures.push_back(figures({record.substr(0, 5), record.substr(5, 10), record.substr(15, 5),
                                         record.substr(20, 3), record.substr(23, 7)}));
    ASSERT_EQ(detailFigures.size(), 8u);

    const fs::path dir = engine_.directory();
    fs::create_directory(dir / "in");
    // The readers know the formats by their file names' endings.
    fs::copy_file(dir / "HB.DIF", dir / "in" / "hb-dif.dif");
    fs::copy_file(dir / "HB.PRN", dir / "in" / "hb-prn.csv");
    fs::copy_file(dir / "HA.DIF", dir / "in" / "ha-dif.dif");
    fs::copy_file(dir / "HA.PRN", dir / "in" / "ha-prn.csv");
    // One LibreOffice run for the four files, with a profile of its own.
    ASSERT_EQ(runProgram({"soffice", "-env:UserInstallation=file://" + (dir / "profile").string(), "--headless",
                          "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", "lo", "in/hb-dif.dif",
                          "in/hb-prn.csv", "in/ha-dif.dif", "in/ha-prn.csv"},
                         dir),
              0)
        << slurp(dir / "reader.log");
    // One ssconvert run per format.
    ASSERT_EQ(runProgram({"ssconvert", "in/hb-dif.dif", "gn-hb-dif.csv"}, dir), 0) << slurp(dir / "reader.log");
    ASSERT_EQ(runProgram({"ssconvert", "in/ha-prn.csv", "gn-ha-prn.csv"}, dir), 0) << slurp(dir / "reader.log");

    for (const char* converted : {"lo/hb-dif.csv", "lo/hb-prn.csv", "gn-hb-dif.csv"}) {
        SCOPED_TRACE(converted);
        EXPECT_EQ(csvFigures(dir / converted), report);
    }
    for (const char* converted : {"lo/ha-dif.csv", "lo/ha-prn.csv", "gn-ha-prn.csv"}) {
        SCOPED_TRACE(converted);
        const auto rows = csvFigures(dir / converted);
        ASSERT_EQ(rows.size(), detailFigures.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), 5u);
            EXPECT_EQ(rows[r][0], detailFigures[r][0]);
            EXPECT_EQ(rows[r][1], detailFigures[r][1]);  // the date as the report shows it
            EXPECT_EQ(rows[r][2], detailFigures[r][2]);
            // The missing RETURNS of the first row: the DIF file's NA, the comma file's empty item.
            if (r == 0) {
                EXPECT_TRUE(rows[r][3] == "" || rows[r][3] == "NA" || rows[r][3] == "#N/A") << rows[r][3];
            } else {
                EXPECT_EQ(rows[r][3], detailFigures[r][3]);
            }
            EXPECT_EQ(rows[r][4], detailFigures[r][4]);
        }
    }
}

}  // namespace
}  // namespace zolva::examples
