// Computed (COMPUTE) columns of parsed sample requests: worked out from each row's own values in
// detail rows and ACROSS cells, and again from the sums in RECOMPUTE and SUMMARIZE lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/blocks/setpar.h"
#include "engine/entry_points.h"
#include "tests/support/sample_data.h"
#include "tests/engine/table/request_fixture.h"

namespace zolva::engine::testing {
namespace {

// The words of a line after its first `skip` words.
std::vector<std::string> wordsAfter(const std::string& line, size_t skip)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words.size() > skip ? std::vector<std::string>(words.begin() + static_cast<long>(skip), words.end())
                               : std::vector<std::string>{};
}

std::string fixed(double v, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

using Sale = SaleLine;

const std::vector<Sale>& sales()
{
    return salesLines();
}

class ComputedColumns : public RequestFixture {
protected:
    void run(std::vector<std::string> lines)
    {
        prepare(std::move(lines));
        engineBlock<SETPAR>().setPageLength(999);
        TABCTL();
    }

    // The first terminal line that starts with prefix, empty when none.
    static std::string lineStartingWith(std::string_view prefix)
    {
        for (const std::string& line : capturedTerminalLines())
            if (line.rfind(prefix, 0) == 0)
                return line;
        return {};
    }
};

// Each product's margin and margin percentage are worked out from its own list price and cost
// (the values of the data file), not left at a constant.
TEST_F(ComputedColumns, DetailRowsWorkThemOutFromTheRowsValues)
{
    run({"TABLE FILE PRODUCTS", "PRINT LIST_PRICE UNIT_COST", "AND COMPUTE MARGIN/D7.2 = LIST_PRICE - UNIT_COST;",
         "AND COMPUTE MARGIN_PCT/D5.1% = 100 * MARGIN / LIST_PRICE;", "BY PROD_CODE", "END"});
    ASSERT_EQ(error(), 0) << terminalText();
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/PRODUCTS.FTM");
    int32_t checked = 0;
    for (std::string record; std::getline(in, record);) {
        // code,"name",category,list,cost,"supplier",... (the name may hold commas)
        const std::string code = record.substr(0, 3);
        const size_t nameEnd = record.find('"', record.find('"') + 1);
        std::istringstream rest(record.substr(record.find(',', nameEnd) + 1));
        std::string category, list, cost;
        std::getline(rest, category, ',');
        std::getline(rest, list, ',');
        std::getline(rest, cost, ',');
        SCOPED_TRACE(code);
        const std::string line = lineStartingWith("  " + code + " ");
        ASSERT_FALSE(line.empty()) << terminalText();
        const std::vector<std::string> values = wordsAfter(line, 1);
        ASSERT_EQ(values.size(), 4u) << line;
        const double margin = std::stod(list) - std::stod(cost);
        EXPECT_EQ(values[2], fixed(margin, 2)) << line;
        EXPECT_EQ(values[3], fixed(std::round(1000 * margin / std::stod(list)) / 10, 1) + "%") << line;
        ++checked;
    }
    EXPECT_EQ(checked, 27);
}

// RECOMPUTE and SUMMARIZE work the computed column out again from the level's sums (the missing
// returns left out of them); a SUB-TOTAL line leaves it blank; the detail rows show each city's.
TEST_F(ComputedColumns, TotalLinesWorkThemOutFromTheSums)
{
    struct Case {
        const char* phrase;
        bool computedInTotals;
    };
    const Case cases[] = {{"RECOMPUTE", true}, {"SUMMARIZE", true}, {"SUB-TOTAL", false}};
    std::map<std::string, std::pair<int64_t, int64_t>> byRegion, byCity;
    for (const Sale& s : sales()) {
        byRegion[s.region].first += s.units;
        byRegion[s.region].second += s.returns.value_or(0);
        byCity[s.city].first += s.units;
        byCity[s.city].second += s.returns.value_or(0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phrase);
        again();
        run({"TABLE FILE SALES", "SUM UNITS RETURNS", "AND COMPUTE NET/I6 = UNITS - RETURNS;",
             std::string("BY REGION ") + c.phrase, "BY CITY", "END"});
        ASSERT_EQ(error(), 0) << terminalText();
        for (const auto& [region, sums] : byRegion) {
            SCOPED_TRACE(region);
            const std::vector<std::string> values = wordsAfter(lineStartingWith("  *TOTAL " + region), 2);
            ASSERT_EQ(values.size(), c.computedInTotals ? 3u : 2u) << terminalText();
            EXPECT_EQ(values[0], std::to_string(sums.first));
            EXPECT_EQ(values[1], std::to_string(sums.second));
            if (c.computedInTotals) {
                EXPECT_EQ(values[2], std::to_string(sums.first - sums.second));
            }
        }
        for (const auto& [city, sums] : byCity) {
            SCOPED_TRACE(city);
            bool found = false;
            for (const std::string& line : capturedTerminalLines()) {
                const size_t at = line.find(" " + city + " ");
                if (at == std::string::npos || line.rfind("  *TOTAL", 0) == 0)
                    continue;
                const std::vector<std::string> values = wordsAfter(line.substr(at + city.size() + 1), 0);
                ASSERT_EQ(values.size(), 3u) << line;
                EXPECT_EQ(values[2], std::to_string(sums.first - sums.second)) << line;
                found = true;
            }
            EXPECT_TRUE(found) << terminalText();
        }
    }
}

// Under ACROSS each cell's computed column is worked out from that cell's values, in the rows
// and in the RECOMPUTE lines.
TEST_F(ComputedColumns, AcrossCellsWorkThemOutFromTheirOwnValues)
{
    run({"TABLE FILE SALES", "SUM UNITS RETURNS", "AND COMPUTE NET/I6 = UNITS - RETURNS;", "BY REGION RECOMPUTE",
         "BY CITY", "ACROSS CATEGORY", "IF CATEGORY EQ DESK OR PAPER", "END"});
    ASSERT_EQ(error(), 0) << terminalText();
    const char* categories[] = {"DESK", "PAPER"};
    std::map<std::string, std::map<std::string, std::pair<int64_t, int64_t>>> sums;
    for (const Sale& s : sales()) {
        auto& cell = sums[s.region][s.category];
        cell.first += s.units;
        cell.second += s.returns.value_or(0);
    }
    for (const auto& [region, cells] : sums) {
        SCOPED_TRACE(region);
        const std::vector<std::string> values = wordsAfter(lineStartingWith("  *TOTAL " + region), 2);
        ASSERT_EQ(values.size(), 6u) << terminalText();
        for (size_t a = 0; a < 2; ++a) {
            const auto& cell = cells.at(categories[a]);
            EXPECT_EQ(values[3 * a], std::to_string(cell.first)) << categories[a];
            EXPECT_EQ(values[3 * a + 2], std::to_string(cell.first - cell.second)) << categories[a];
        }
    }
    // Every detail row: NET = UNITS - RETURNS in each cell.
    int32_t rows = 0;
    for (const std::string& line : capturedTerminalLines()) {
        std::vector<std::string> values = wordsAfter(line, 0);
        if (line.rfind("  *TOTAL", 0) == 0 || line.rfind("  TOTAL", 0) == 0 || values.size() < 6)
            continue;
        values.erase(values.begin(), values.end() - 6);
        if (std::any_of(values.begin(), values.end(),
                        [](const std::string& w) { return w.find_first_not_of("-0123456789") != std::string::npos; }))
            continue;
        for (size_t a = 0; a < 2; ++a)
            EXPECT_EQ(std::stoll(values[3 * a + 2]), std::stoll(values[3 * a]) - std::stoll(values[3 * a + 1])) << line;
        ++rows;
    }
    EXPECT_EQ(rows, 12) << terminalText();
}

}  // namespace
}  // namespace zolva::engine::testing
