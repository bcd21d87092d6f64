// Requests of more than one verb command: each row's values stand where the detail FORMAT text
// takes them (every verb's sort columns, then its value columns), in report lines and total
// lines, checked against the sample sales data.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/srtblk.h"
#include "engine/output/output_passes.h"
#include "engine/entry_points.h"
#include "tests/support/sample_data.h"
#include "tests/engine/table/request_fixture.h"

namespace zolva::engine::testing {
namespace {

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

int64_t cents(const std::string& number)
{
    return std::llround(100 * std::stod(number));
}

bool isRegion(const std::string& w)
{
    return w == "EAST" || w == "WEST" || w == "NORTH" || w == "SOUTH";
}

class MultiVerb : public RequestFixture {
protected:
    void run(std::vector<std::string> verbs)
    {
        verbs.insert(verbs.begin(), "TABLE FILE SALES");
        verbs.emplace_back("END");
        again();
        prepare(std::move(verbs));
        engineBlock<SETPAR>().setPageLength(999);
        TABCTL();
    }

    // The report's lines from its column titles' underline on.
    static std::vector<std::string> body()
    {
        std::vector<std::string> out;
        bool started = false;
        for (const std::string& line : capturedTerminalLines()) {
            if (started)
                out.push_back(line);
            started = started || line.find("-----") != std::string::npos;
        }
        return out;
    }

    // The words of the line after the first line that starts with the total label.
    static std::vector<std::string> totalLine(const std::vector<std::string>& lines, const std::string& label)
    {
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (words(lines[i]) == words(label))
                return words(lines[i + 1]);
        return {};
    }
};

// The row layout the passes use is the one the format set-up gives the columns: each key's and
// each value column's locator index is its column's output position.
TEST_F(MultiVerb, RowLayoutFollowsTheColumnMap)
{
    const std::vector<std::vector<std::string>> cases = {
        {"SUM UNITS BY REGION"},
        {"PRINT UNITS BY REGION BY CITY"},
        {"SUM UNITS BY REGION", "SUM REVENUE BY REGION BY CATEGORY"},
        {"SUM UNITS BY REGION", "SUM UNITS BY REGION BY CITY", "PRINT PRODUCT UNITS BY REGION BY CITY BY PRODUCT"},
        {"SUM UNITS BY REGION", "SUM REVENUE AND UNITS BY REGION BY CITY", "SUM REVENUE BY REGION BY CITY BY CATEGORY"},
        {"SUM UNITS BY REGION", "SUM REVENUE BY REGION ACROSS CATEGORY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.back());
        run(c);
        ASSERT_EQ(error(), 0) << terminalText();
        const SRTBLK srt = engineBlock<SRTBLK>();
        const BRKBLK brk = engineBlock<BRKBLK>();
        const HOLDBLK hold = engineBlock<HOLDBLK>();
        const ROWVAL row = engineBlock<ROWVAL>();
        for (int32_t k = 1; k <= brk.sortKeyCount(); ++k)
            EXPECT_EQ(output::keyIndex(srt, k), row.columnMap(k)) << "key " << k;
        for (int32_t m = 1; m <= hold.dataColumnCount(); ++m)
            EXPECT_EQ(output::descriptorIndex(srt, m, 1), row.columnMap(brk.sortKeyCount() + m)) << "column " << m;
    }
}

// Two verbs: the region's UNITS on its first line, then one line per region and category with
// its revenue; the sub-totals and the grand total carry the region's and the report's sums.
TEST_F(MultiVerb, TwoVerbsShowEachVerbsValuesUnderItsOwnColumns)
{
    std::map<std::string, int64_t> units;
    std::map<std::pair<std::string, std::string>, int64_t> revenue;
    std::map<std::string, int64_t> regionRevenue;
    int64_t allUnits = 0, allRevenue = 0;
    for (const SaleLine& s : salesLines()) {
        units[s.region] += s.units;
        revenue[{s.region, s.category}] += s.cents;
        regionRevenue[s.region] += s.cents;
        allUnits += s.units;
        allRevenue += s.cents;
    }
    run({"SUM UNITS BY REGION SUB-TOTAL", "SUM REVENUE BY REGION BY CATEGORY"});
    ASSERT_EQ(error(), 0) << terminalText();
    const std::vector<std::string> lines = body();
    std::map<std::pair<std::string, std::string>, int64_t> seen;
    std::string region;
    for (const std::string& line : lines) {
        std::vector<std::string> w = words(line);
        if (w.size() == 4 && isRegion(w[0])) {
            region = w[0];
            EXPECT_EQ(std::stoll(w[1]), units[region]) << line;
            w.erase(w.begin(), w.begin() + 2);
        }
        if (w.size() == 2 && revenue.count({region, w[0]}) != 0)
            seen[{region, w[0]}] = cents(w[1]);
    }
    EXPECT_EQ(seen, revenue) << terminalText();
    for (const auto& [r, u] : units) {
        SCOPED_TRACE(r);
        const std::vector<std::string> total = totalLine(lines, "*TOTAL " + r);
        ASSERT_EQ(total.size(), 2u) << terminalText();
        EXPECT_EQ(std::stoll(total[0]), u);
        EXPECT_EQ(cents(total[1]), regionRevenue[r]);
    }
    std::vector<std::string> all;
    for (const std::string& line : lines)
        if (const auto w = words(line); w.size() == 3 && w[0] == "TOTAL")
            all = w;
    ASSERT_EQ(all.size(), 3u) << terminalText();
    EXPECT_EQ(std::stoll(all[1]), allUnits);
    EXPECT_EQ(cents(all[2]), allRevenue);
}

// Three verbs, the last a detail verb: each line's region and city sums stand on the group's
// first line, each sale's product and units after them; the sub-totals of cities and regions
// carry their sums in every UNITS column of their level.
TEST_F(MultiVerb, ThreeVerbsWithSubTotalsCarryEachLevelsSums)
{
    std::map<std::string, int64_t> regionUnits;
    std::map<std::pair<std::string, std::string>, int64_t> cityUnits;
    std::map<std::tuple<std::string, std::string, std::string>, int64_t> productUnits;
    for (const SaleLine& s : salesLines()) {
        regionUnits[s.region] += s.units;
        cityUnits[{s.region, s.city}] += s.units;
        productUnits[{s.region, s.city, s.product}] += s.units;
    }
    run({"SUM UNITS BY REGION SUB-TOTAL", "SUM UNITS BY REGION BY CITY SUB-TOTAL",
         "PRINT PRODUCT UNITS BY REGION BY CITY BY PRODUCT"});
    ASSERT_EQ(error(), 0) << terminalText();
    const std::vector<std::string> lines = body();
    std::string region, city;
    std::map<std::tuple<std::string, std::string, std::string>, int64_t> seen;
    size_t detailLines = 0;
    bool totalValues = false;  // the line after a total label holds the total's values
    for (const std::string& line : lines) {
        std::vector<std::string> w = words(line);
        const bool skip = w.empty() || totalValues || w[0] == "*TOTAL" || w[0] == "TOTAL";
        totalValues = !w.empty() && w[0] == "*TOTAL";
        if (skip)
            continue;
        if (isRegion(w[0]) && w.size() >= 2) {
            region = w[0];
            EXPECT_EQ(std::stoll(w[1]), regionUnits[region]) << line;
            w.erase(w.begin(), w.begin() + 2);
        }
        // A city name of one or more words, then its sum.
        for (size_t n = 1; n + 1 < w.size(); ++n) {
            std::string name = w[0];
            for (size_t i = 1; i < n; ++i)
                name += " " + w[i];
            if (cityUnits.count({region, name}) != 0) {
                city = name;
                EXPECT_EQ(std::stoll(w[n]), (cityUnits[{region, city}])) << line;
                w.erase(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n) + 1);
                break;
            }
        }
        if (w.size() < 2)
            continue;
        // The product's sort column (blank on its repeats), the printed product and the units.
        const std::string product = w[w.size() - 2];
        seen[{region, city, product}] += std::stoll(w.back());
        ++detailLines;
    }
    EXPECT_EQ(detailLines, salesLines().size());
    EXPECT_EQ(seen, productUnits) << terminalText();
    for (const auto& [key, u] : cityUnits) {
        SCOPED_TRACE(key.second);
        // The city's line shows the two verbs that go down to the city; the region's sum of the
        // first verb stays blank, also under the region's last city.
        const std::vector<std::string> total = totalLine(lines, "*TOTAL " + key.second);
        ASSERT_EQ(total.size(), 2u) << terminalText();
        EXPECT_EQ(std::stoll(total[total.size() - 2]), u);
        EXPECT_EQ(std::stoll(total.back()), u);
    }
    for (const auto& [r, u] : regionUnits) {
        SCOPED_TRACE(r);
        const std::vector<std::string> total = totalLine(lines, "*TOTAL " + r);
        ASSERT_EQ(total.size(), 3u) << terminalText();
        for (const std::string& v : total)
            EXPECT_EQ(std::stoll(v), u);
    }
}

// ACROSS on the last verb: the first verb's UNITS once per row, then one REVENUE cell per
// category in category order.
TEST_F(MultiVerb, AcrossOnTheLastVerbRepeatsOnlyItsColumns)
{
    std::map<std::string, int64_t> units;
    std::map<std::string, std::map<std::string, int64_t>> revenue;
    for (const SaleLine& s : salesLines()) {
        units[s.region] += s.units;
        revenue[s.region][s.category] += s.cents;
    }
    run({"SUM UNITS BY REGION", "SUM REVENUE BY REGION ACROSS CATEGORY"});
    ASSERT_EQ(error(), 0) << terminalText();
    size_t rows = 0;
    for (const std::string& line : body()) {
        const std::vector<std::string> w = words(line);
        if (w.empty() || !isRegion(w[0]))
            continue;
        ++rows;
        SCOPED_TRACE(line);
        const auto& cells = revenue[w[0]];
        ASSERT_EQ(w.size(), 2 + cells.size());
        EXPECT_EQ(std::stoll(w[1]), units[w[0]]);
        size_t i = 2;
        for (const auto& [category, value] : cells)
            EXPECT_EQ(cents(w[i++]), value) << category;
    }
    EXPECT_EQ(rows, units.size()) << terminalText();
}

}  // namespace
}  // namespace zolva::engine::testing
