// Print pass: report lines, sub-totals, grand totals and RECAP lines of parsed sample requests,
// their values checked against the sample data.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/setpar.h"
#include "engine/output/level_totals.h"
#include "engine/output/print_pass.h"
#include "engine/entry_points.h"
#include "tests/support/sample_data.h"
#include "tests/engine/table/request_fixture.h"

namespace zolva::engine::testing {
namespace {

std::string trimmed(std::string s)
{
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string{} : s.substr(a, b - a + 1);
}

using Sale = SaleLine;

const std::vector<Sale>& sales()
{
    return salesLines();
}

std::map<std::string, int64_t> unitsByRegion()
{
    std::map<std::string, int64_t> m;
    for (const Sale& s : sales())
        m[s.region] += s.units;
    return m;
}

class PrintPass : public RequestFixture {
protected:
    // Runs the request with paging off, so that no group is split by a page.
    void run(std::vector<std::string> lines)
    {
        prepare(std::move(lines));
        engineBlock<SETPAR>().setPageLength(999);
        TABCTL();
    }

    // The number at the end of the first line that starts with prefix; nullopt when none.
    static std::optional<int64_t> numberAfter(std::string_view prefix)
    {
        for (const std::string& line : capturedTerminalLines()) {
            if (line.rfind(prefix, 0) != 0)
                continue;
            std::istringstream rest(line.substr(prefix.size()));
            std::string word, last;
            while (rest >> word)
                last = word;
            return last.empty() ? std::nullopt : std::optional<int64_t>(std::stoll(last));
        }
        return std::nullopt;
    }

    static int32_t linesStartingWith(std::string_view prefix)
    {
        int32_t n = 0;
        for (const std::string& line : capturedTerminalLines())
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

// Sub-total lines carry each region's sum, the grand-total line the sum of all lines; a
// COLUMN-TOTAL alone gives the grand total without sub-totals, NOTOTAL takes it away.
TEST_F(PrintPass, TotalLinesCarryTheSumsOfTheData)
{
    struct Case {
        const char* name;
        std::vector<std::string> request;
        bool subTotals;
        bool grandTotal;
    };
    const std::vector<Case> cases = {
        {"SUB-TOTAL", {"TABLE FILE SALES", "SUM UNITS BY REGION SUB-TOTAL", "BY CITY", "END"}, true, true},
        {"SUBTOTAL", {"TABLE FILE SALES", "SUM UNITS BY REGION SUBTOTAL", "BY CITY", "END"}, true, true},
        {"COLUMN-TOTAL",
         {"TABLE FILE SALES", "SUM UNITS BY REGION", "BY CITY", "ON TABLE COLUMN-TOTAL", "END"},
         false,
         true},
        {"NOTOTAL",
         {"TABLE FILE SALES", "SUM UNITS BY REGION SUB-TOTAL", "BY CITY", "ON TABLE NOTOTAL", "END"},
         true,
         false},
    };
    int64_t all = 0;
    for (const Sale& s : sales())
        all += s.units;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        run(c.request);
        ASSERT_EQ(error(), 0) << terminalText();
        for (const auto& [region, units] : unitsByRegion()) {
            SCOPED_TRACE(region);
            if (c.subTotals)
                EXPECT_EQ(numberAfter("  *TOTAL " + region), units) << terminalText();
            else
                EXPECT_FALSE(numberAfter("  *TOTAL " + region).has_value()) << terminalText();
        }
        if (c.grandTotal)
            EXPECT_EQ(numberAfter("  TOTAL "), all) << terminalText();
        else
            EXPECT_EQ(linesStartingWith("  TOTAL "), 0) << terminalText();
    }
}

// A level whose values are sometimes missing totals only the values that are there.
TEST_F(PrintPass, MissingValuesAreLeftOutOfTotals)
{
    run({"TABLE FILE SALES", "SUM RETURNS BY REGION SUB-TOTAL", "BY CITY", "END"});
    ASSERT_EQ(error(), 0) << terminalText();
    std::map<std::string, int64_t> returns;
    for (const Sale& s : sales())
        if (s.returns)
            returns[s.region] += *s.returns;
    for (const auto& [region, sum] : returns)
        EXPECT_EQ(numberAfter("  *TOTAL " + region), sum) << region << "\n" << terminalText();
}

// RECAP values are computed from the level's totals and printed "  ** name value", one line per
// break, the value starting right of a 12-character name.
TEST_F(PrintPass, RecapLinesAreComputedFromTheLevelTotals)
{
    run({"TABLE FILE SALES", "SUM UNITS BY REGION", "ON REGION RECAP DBL/I8 = UNITS * 2;", "END"});
    ASSERT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(linesStartingWith("  ** DBL"), static_cast<int32_t>(unitsByRegion().size())) << terminalText();
    const std::string text = terminalText();
    for (const auto& [region, units] : unitsByRegion()) {
        SCOPED_TRACE(region);
        // The RECAP line follows the region's row.
        const size_t row = text.find("  " + region);
        ASSERT_NE(row, std::string::npos) << text;
        const size_t recap = text.find("  ** DBL", row);
        ASSERT_NE(recap, std::string::npos) << text;
        const std::string line = text.substr(recap, text.find('\n', recap) - recap);
        EXPECT_EQ(std::stoll(line.substr(18)), 2 * units) << line;
        EXPECT_EQ(line.substr(0, 18), "  ** DBL          ") << line;
    }
}

// OVER splits each row into one line per OVER piece; the OVER marks never reach the report.
TEST_F(PrintPass, OverLinesAreWrittenAsSeparateLines)
{
    run({"TABLE FILE SALES", "SUM UNITS OVER REVENUE BY REGION", "END"});
    ASSERT_EQ(error(), 0) << terminalText();
    const std::string text = terminalText();
    EXPECT_EQ(text.find('~'), std::string::npos) << text;
    for (const auto& [region, units] : unitsByRegion()) {
        SCOPED_TRACE(region);
        const size_t row = text.find("  " + region + " ");
        ASSERT_NE(row, std::string::npos) << text;
        const std::string first = text.substr(row, text.find('\n', row) - row);
        const size_t next = text.find('\n', row) + 1;
        const std::string second = text.substr(next, text.find('\n', next) - next);
        EXPECT_NE(first.find(std::to_string(units)), std::string::npos) << first;
        EXPECT_EQ(first.find("REVENUE"), std::string::npos) << first;
        EXPECT_NE(second.find("REVENUE"), std::string::npos) << second;
    }
}

// An AVE. column's total lines show the average of all the level's records, not the sum of the
// rows' averages.
TEST_F(PrintPass, AverageColumnsTotalTheAverageOfTheirRecords)
{
    std::map<std::string, std::pair<double, int64_t>> byRegion;
    double all = 0;
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 52)
            continue;
        const double price = std::stod(line.substr(45, 7));
        auto& [sum, count] = byRegion[trimmed(line.substr(0, 5))];
        sum += price;
        ++count;
        all += price;
    }
    run({"TABLE FILE SALES", "SUM AVE.UNIT_PRICE BY REGION SUB-TOTAL", "BY CATEGORY", "END"});
    ASSERT_EQ(error(), 0) << terminalText();
    const auto shown = [](std::string_view prefix) {
        for (const std::string& line : capturedTerminalLines())
            if (line.rfind(prefix, 0) == 0)
                return line.substr(line.find_last_of(' ') + 1);
        return std::string{};
    };
    const auto cents = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", v);
        return std::string(text);
    };
    int64_t lines = 0;
    for (const auto& [region, sums] : byRegion) {
        EXPECT_EQ(shown("  *TOTAL " + region), cents(sums.first / static_cast<double>(sums.second))) << region;
        lines += sums.second;
    }
    EXPECT_EQ(shown("  TOTAL "), cents(all / static_cast<double>(lines))) << terminalText();
}

// A request whose test selects no record writes no row and no total line, and ends cleanly.
TEST_F(PrintPass, NoRowsGiveNoTotalLines)
{
    run({"TABLE FILE SALES", "SUM UNITS BY REGION SUB-TOTAL", "WHERE UNITS GT 99999", "END"});
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(linesStartingWith("  *TOTAL"), 0) << terminalText();
    EXPECT_EQ(linesStartingWith("  TOTAL"), 0) << terminalText();
}

// A FOR report reaching the print pass is refused with the phase message naming FOR.
// The print pass takes a FOR report to the FOR-report line former; without data rows it ends
// as any report does, without refusing it.
TEST_F(PrintPass, ForReportIsNotRefused)
{
    engineBlock<ACRBLK>().setForColumn(1);
    TABPRT();
    EXPECT_EQ(error(), 0) << terminalText();
    EXPECT_FALSE(printed({"NOT AVAILABLE"})) << terminalText();
}

// Total sets that do not fit the row block stop the pass with message 67 before any row.
TEST_F(PrintPass, TotalSetsBeyondTheRowBlockAreRefused)
{
    engineBlock<ROWVAL>().setValueCount(200);
    engineBlock<BRKBLK>().setLevelsWithTotals(3);
    output::TOTSET();
    EXPECT_EQ(error(), 1);
    EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), msg::kTotalSetsTooLarge);
    EXPECT_EQ(output::totalSetSize(), 0);
}

}  // namespace
}  // namespace zolva::engine::testing
