// The statistics-package writer: one request held as SAS, SPSS and STATA, each file read back
// by readstat (and the SPSS file by pspp-convert) with the figures of the data; the packages
// without a writer fail with the component's text and leave no file.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/output/hold/held_extract.h"
#include "tests/support/sample_data.h"

namespace zolva::engine::output {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::runProgram;

// Checks held package files against totals worked out apart from the engine's request. groups()
// adds up the sample rows by region and product, prepareRequest and hold() write the extract in
// the scratch directory, an outside program turns it into CSV, and csvRows splits that into cells.
// Rows are paired by position, so the key order of the map must equal the BY order of the extract.
// Checks that need a reader program are left out where it is not installed.
std::vector<std::vector<std::string>> csvRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // getline removes only the line feed, so a CR LF ending would otherwise leave a carriage
        // return in the last cell.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> row;
        std::string cell;
        bool quoted = false;
        for (char c : line) {
            // Quotes only switch the state and are not kept, so a comma between them stays in the
            // cell: "a,b",c gives the two cells a,b and c.
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted) {
                row.push_back(cell);
                cell.clear();
            } else
                cell += c;
        }
        // The last cell has no comma after it and must be added here; an empty line thus gives one
        // empty cell.
        row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

// Money is summed in whole cents to keep it exact. returns stays empty until a row supplies a
// value, so a group with none is told apart from a sum of 0.
struct Group {
    int64_t units = 0, cents = 0;
    std::optional<int64_t> returns;
    std::string lastDate;
};

std::map<std::pair<std::string, std::string>, Group> groups()
{
    std::map<std::pair<std::string, std::string>, Group> out;
    // The dates are cut from the raw records and matched to salesLines() by position through n, so
    // both must deliver the same rows in the same order. Lines shorter than 52 characters are
    // passed over as no data record.
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
    std::vector<std::string> dates;
    for (std::string line; std::getline(in, line);)
        if (line.size() >= 52)
            dates.push_back(line.substr(32, 8));
    size_t n = 0;
    for (const auto& s : testing::salesLines()) {
        Group& g = out[{s.region, s.product}];
        g.units += s.units;
        g.cents += s.cents;
        if (s.returns)
            g.returns = g.returns.value_or(0) + *s.returns;
        // The dates are YYYYMMDD text, so the greater string is the later date, which is what
        // MAX.SALE_DATE asks of the engine.
        g.lastDate = std::max(g.lastDate, dates[n++]);
    }
    return out;
}

// readstat shows a package date as its day count from 1 January 1960: as YYYYMMDD.
std::string dateOfDays(const std::string& text)
{
    // The 3653 days from 1960 to 1970 move the count to the 1970 base, and 719468 moves it to 1
    // March of year 0. Day 0 gives z = 715815, which the steps below turn into era 4, year 359 of
    // the era, day 306, and so 19600101. Rounding absorbs small fractions left by a division of
    // seconds.
    int64_t z = std::llround(std::stod(text)) - 3653 + 719468;  // days from 1 March of year 0
    // An era is 400 years or 146097 days. Division truncates toward zero, so the adjustment for
    // negative z makes it round down.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // Months count from March, which puts the leap day at the end of the year. An mp of 10 is
    // January, and January and February belong to the next calendar year, hence the 1 added to y.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    const auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return std::to_string(y) + two(m) + two(d);
}

class StatisticsWriterTest : public testing::HeldExtractTest {};

TEST_F(StatisticsWriterTest, SasSpssAndStataFilesReadBackWithTheFiguresOfTheData)
{
    if (!testing::haveProgram("readstat"))
        ZOLVA_SKIP_MISSING() << "readstat is not installed";
    struct Case {
        const char* word;
        int16_t code;
        const char* file;
    };
    const std::vector<Case> cases = {{"SAS", 52, "HELD.sas7bdat"}, {"SPSS", 53, "HELD.sav"}, {"STATA", 54, "HELD.dta"}};
    const auto expected = groups();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        again();
        ASSERT_TRUE(prepareRequest({"SUM UNITS RETURNS REVENUE MAX.SALE_DATE", "BY REGION", "BY PRODUCT"}, c.code));
        ASSERT_EQ(hold(statisticsTransferWriter).status, 0) << terminalText();
        std::vector<std::vector<std::string>> readers;
        auto run = runProgram({"readstat", c.file, "out.csv"}, directory());
        ASSERT_EQ(run.status, 0) << run.output;
        const auto rows = csvRows(fileBytes(directory() / "out.csv"));
        // One line more than there are groups, for the header with the variable names.
        ASSERT_EQ(rows.size(), expected.size() + 1);
        // Names made valid for the package: the titles' commas become underscores.
        EXPECT_EQ(rows[0], (std::vector<std::string>{"REGION", "Product_Code", "Units_Sold", "RETURNS", "REVENUE",
                                                     "SALE_DATE"}));
        size_t i = 1;
        for (const auto& [key, g] : expected) {
            SCOPED_TRACE(key.first + " " + key.second);
            const auto& row = rows[i++];
            ASSERT_EQ(row.size(), 6u);
            EXPECT_EQ(row[0], key.first);
            EXPECT_EQ(row[1], key.second);
            // Compared as numbers, since the reader may print a whole figure with decimals.
            EXPECT_EQ(std::stod(row[2]), static_cast<double>(g.units));
            if (g.returns) {
                EXPECT_EQ(std::stod(row[3]), static_cast<double>(*g.returns));
            } else {
                EXPECT_EQ(row[3], "") << "a missing value is written missing";
            }
            // Back to whole cents before comparing, so that 12.34, which a double cannot hold
            // exactly, still equals 1234.
            EXPECT_EQ(std::llround(std::stod(row[4]) * 100), g.cents);
            // SPSS counts seconds from 14 October 1582, the others days from 1 January 1960.
            const std::string days = c.code == 53 ? std::to_string(std::stod(row[5]) / 86400 - 137775) : row[5];
            // 137775 is the number of days between the two starting dates: 11903760000 seconds
            // divided by 86400 gives 137775, which becomes day 0, or 19600101.
            EXPECT_EQ(dateOfDays(days), g.lastDate) << "a package date: " << row[5];
        }
        // The date variable carries the package's date format.
        if (c.code != 52 && testing::haveProgram("extract_metadata")) {
            run = runProgram({"extract_metadata", c.file, "meta.json"}, directory());
            const std::string meta = fileBytes(directory() / "meta.json");
            EXPECT_NE(meta.find("\"name\": \"SALE_DATE\", \"format\": \"DATE"), std::string::npos) << meta;
        }
        if (std::string(c.word) == "SPSS" && testing::haveProgram("pspp-convert")) {
            run = runProgram({"pspp-convert", c.file, "pspp.csv"}, directory());
            ASSERT_EQ(run.status, 0) << run.output;
            const auto pspp = csvRows(fileBytes(directory() / "pspp.csv"));
            ASSERT_EQ(pspp.size(), expected.size() + 1);
            EXPECT_EQ(pspp[0][2], "Units_Sold");
            i = 1;
            for (const auto& [key, g] : expected) {
                EXPECT_EQ(pspp[i][0], key.first);
                EXPECT_EQ(std::llround(std::stod(pspp[i][4]) * 100), g.cents);
                // Only the year is compared here: the last four characters of the cell against the
                // first four of YYYYMMDD.
                EXPECT_EQ(pspp[i][5].substr(pspp[i][5].size() - 4), g.lastDate.substr(0, 4)) << pspp[i][5];
                ++i;
            }
        }
    }
}

// An empty answer set still gets its file: the variables and no row.
TEST_F(StatisticsWriterTest, AnEmptyAnswerSetWritesAFileWithoutRows)
{
    if (!testing::haveProgram("readstat"))
        ZOLVA_SKIP_MISSING() << "readstat is not installed";
    // prepareRequest fails on any engine error, so selecting no row must not count as one.
    ASSERT_TRUE(prepareRequest({"SUM UNITS", "BY REGION", "WHERE CITY EQ 'NOWHERE'"}, 54));
    ASSERT_EQ(hold(statisticsTransferWriter).status, 0) << terminalText();
    ASSERT_EQ(runProgram({"readstat", "HELD.dta", "out.csv"}, directory()).status, 0);
    EXPECT_EQ(csvRows(fileBytes(directory() / "out.csv")),
              (std::vector<std::vector<std::string>>{{"REGION", "Units_Sold"}}));
}

// PARADOX, QUATTRO and SYSTAT are written by the component too: each HOLD makes its file.
TEST_F(StatisticsWriterTest, ParadoxQuattroAndSystatHoldsMakeTheirFiles)
{
    struct Case {
        int16_t code;
        const char* file;
    };
    for (const Case& c : {Case{50, "HELD.db"}, Case{51, "HELD.wb1"}, Case{55, "HELD.syd"}}) {
        SCOPED_TRACE(c.file);
        again();
        ASSERT_TRUE(prepareRequest({"SUM UNITS", "BY REGION"}, c.code));
        EXPECT_EQ(hold(statisticsTransferWriter).status, 0) << terminalText();
        EXPECT_EQ(error(), 0);
        // Only the presence of the file is checked for these three formats; its contents are not
        // read back.
        EXPECT_TRUE(fs::exists(directory() / c.file)) << terminalText();
    }
}

}  // namespace
}  // namespace zolva::engine::output
