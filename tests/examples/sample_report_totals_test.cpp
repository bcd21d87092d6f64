// The totals of the sample reports worked out again from the data file, without the engine:
// the sub-total lines of REGIONS.ZEX and the cells, row totals and column totals of the ACROSS
// report of CATEGORY.ZEX must be the sums of the sale lines in SALES.FTM.
#include <gtest/gtest.h>

#include "tests/examples/engine_run.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace zolva::examples;

namespace {

// One sale line of SALES.FTM (fixed columns, as SALES.MAS describes them).
struct Sale {
    std::string region;
    std::string category;
    long units = 0;
    long priceCents = 0;  // UNIT_PRICE in cents
};

std::string trimmed(std::string text)
{
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::vector<Sale> salesLines()
{
    std::vector<Sale> sales;
    for (const std::string& line : linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / "SALES.FTM"))) {
        if (line.size() < 52) continue;
        Sale s;
        s.region = trimmed(line.substr(0, 5));
        s.category = trimmed(line.substr(24, 8));
        s.units = std::stol(line.substr(40, 5));
        const std::string price = trimmed(line.substr(45, 7));
        const size_t point = price.find('.');
        s.priceCents = std::stol(price.substr(0, point)) * 100 + std::stol(price.substr(point + 1));
        sales.push_back(s);
    }
    return sales;
}

std::string money(long cents)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%02ld", cents / 100, cents % 100);
    return text;
}

std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The report lines of the first request of a procedure (up to the second statistics line).
std::vector<std::string> reportOf(const std::string& procedure, int request = 1)
{
    EngineRun engine;
    if (!engine.available()) return {};
    const Outcome outcome = engine.run(linesOf(slurp(fs::path(ZOLVA_EXAMPLES) / procedure)));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    std::vector<std::string> lines;
    int seen = 0;
    for (const std::string& line : linesOf(outcome.output)) {
        if (line.find("RECORDS=") != std::string::npos) ++seen;
        if (seen == request) lines.push_back(line);
    }
    return lines;
}

TEST(SampleReportTotalsTest, RegionSubTotalsAreTheSumsOfTheirSaleLines)
{
    if (!EngineRun().available()) GTEST_SKIP() << "zavize is not built in " << ZOLVA_BINDIR;
    std::map<std::string, std::pair<long, long>> byRegion;  // units, revenue in cents
    long units = 0, revenue = 0;
    for (const Sale& s : salesLines()) {
        byRegion[s.region].first += s.units;
        byRegion[s.region].second += s.units * s.priceCents;
        units += s.units;
        revenue += s.units * s.priceCents;
    }
    std::map<std::string, std::vector<std::string>> printed;
    std::vector<std::string> grand;
    for (const std::string& line : reportOf("REGIONS.ZEX")) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.size() == 4 && words[0] == "*TOTAL") printed[words[1]] = {words[2], words[3]};
        if (words.size() == 3 && words[0] == "TOTAL") grand = {words[1], words[2]};
    }
    ASSERT_EQ(printed.size(), byRegion.size());
    for (const auto& [region, sums] : byRegion) {
        SCOPED_TRACE(region);
        EXPECT_EQ(printed[region], (std::vector<std::string>{std::to_string(sums.first), money(sums.second)}));
    }
    EXPECT_EQ(grand, (std::vector<std::string>{std::to_string(units), money(revenue)}));
}

TEST(SampleReportTotalsTest, AcrossCellsRowTotalsAndColumnTotalsAreTheSumsOfTheirSaleLines)
{
    if (!EngineRun().available()) GTEST_SKIP() << "zavize is not built in " << ZOLVA_BINDIR;
    std::map<std::string, std::map<std::string, long>> cells;  // region -> category -> units
    std::map<std::string, long> columns;
    for (const Sale& s : salesLines()) {
        cells[s.region][s.category] += s.units;
        columns[s.category] += s.units;
    }
    // Each data line: the region, one sum per category in category order, the row total.
    auto expectedLine = [&](const std::string& label, const std::map<std::string, long>& byCategory) {
        std::vector<std::string> words{label};
        long total = 0;
        for (const auto& [category, sum] : columns) {
            const auto found = byCategory.find(category);
            const long value = found == byCategory.end() ? 0 : found->second;
            words.push_back(std::to_string(value));
            total += value;
        }
        words.push_back(std::to_string(total));
        return words;
    };
    std::map<std::string, std::vector<std::string>> printed;
    for (const std::string& line : reportOf("CATEGORY.ZEX")) {
        const std::vector<std::string> words = wordsOf(line);
        if (words.size() == columns.size() + 2 && (cells.count(words[0]) || words[0] == "TOTAL"))
            printed[words[0]] = words;
    }
    for (const auto& [region, byCategory] : cells) {
        SCOPED_TRACE(region);
        EXPECT_EQ(printed[region], expectedLine(region, byCategory));
    }
    EXPECT_EQ(printed["TOTAL"], expectedLine("TOTAL", columns));
}

}  // namespace
