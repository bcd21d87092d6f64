// PCT. and PCT.CNT. columns of real requests over the sample sales: each row shows its share of
// the column's whole-report total in percent, total lines the share of their group, and the
// column's grand total is 100.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/blocks/lvlblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/value_locator.h"
#include "engine/output/output_passes.h"
#include "engine/entry_points.h"
#include "platform/engine/work_file.h"
#include "tests/support/sample_data.h"
#include "tests/engine/table/request_fixture.h"

namespace zolva::engine::testing {
namespace {

std::string trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string{} : s.substr(a, b - a + 1);
}

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

using Sale = SaleLine;

const std::vector<Sale>& sales()
{
    return salesLines();
}

// Sums of one group of sales: revenue, units and sale lines.
struct Sums {
    double cents = 0, units = 0, lines = 0;
    void add(const Sale& s)
    {
        cents += static_cast<double>(s.cents);
        units += static_cast<double>(s.units);
        lines += 1;
    }
};

// The three columns of SUM PCT.REVENUE PCT.UNITS PCT.CNT.UNITS as due for a group: REVENUE is
// D12.2 and PCT.CNT. prints F6.2 (two decimals), UNITS is I5 (a whole percentage).
struct Shares {
    double revenue, units, count;
};

Shares sharesOf(const Sums& group, const Sums& all)
{
    return {100 * group.cents / all.cents, 100 * group.units / all.units, 100 * group.lines / all.lines};
}

// A printed percentage against the one due, within the rounding of its decimals.
void expectShown(const std::string& shown, double due, int decimals, const std::string& what)
{
    char* end = nullptr;
    const double v = std::strtod(shown.c_str(), &end);
    ASSERT_TRUE(end != shown.c_str() && *end == '\0') << what << ": " << shown;
    EXPECT_LE(std::fabs(v - due), 0.5 * std::pow(10.0, -decimals) + 1e-9)
        << what << ": shown " << shown << ", due " << due;
}

void expectShares(const std::vector<std::string>& values, const Shares& due, const std::string& what)
{
    ASSERT_EQ(values.size(), 3u) << what;
    expectShown(values[0], due.revenue, 2, what + " PCT.REVENUE");
    expectShown(values[1], due.units, 0, what + " PCT.UNITS");
    expectShown(values[2], due.count, 2, what + " PCT.CNT.UNITS");
}

class PctColumns : public RequestFixture {
protected:
    void run(std::vector<std::string> lines)
    {
        again();
        output::resetOutputPasses();
        prepare(std::move(lines));
        engineBlock<SETPAR>().setPageLength(999);
        TABCTL();
    }

    static bool known(const std::map<std::string, Sums>& groups, const std::string& key)
    {
        return groups.count(key) != 0;
    }
};

// BY CATEGORY with a column total, and BY REGION SUB-TOTAL BY CATEGORY: every row shows its
// share of the whole report, each sub-total the region's share, the grand total 100.
TEST_F(PctColumns, RowsAndTotalLinesShowShares)
{
    Sums all;
    std::map<std::string, Sums> byCategory, byRegion, byRegionCategory;
    for (const Sale& s : sales()) {
        all.add(s);
        byCategory[s.category].add(s);
        byRegion[s.region].add(s);
        byRegionCategory[s.region + "/" + s.category].add(s);
    }
    struct Case {
        const char* name;
        std::vector<std::string> request;
        bool byRegion;
        size_t rows;
    };
    const Case cases[] = {
        {"by category",
         {"TABLE FILE SALES", "SUM PCT.REVENUE PCT.UNITS PCT.CNT.UNITS BY CATEGORY", "ON TABLE COLUMN-TOTAL", "END"},
         false,
         byCategory.size()},
        {"by region with sub-totals",
         {"TABLE FILE SALES", "SUM PCT.REVENUE PCT.UNITS PCT.CNT.UNITS", "BY REGION SUB-TOTAL BY CATEGORY", "END"},
         true,
         byRegionCategory.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.request);
        ASSERT_EQ(error(), 0) << terminalText();
        std::string region;
        size_t rows = 0, subTotals = 0, grandTotals = 0;
        for (const std::string& line : capturedTerminalLines()) {
            std::vector<std::string> w = words(line);
            if (w.size() == 5 && w[0] == "*TOTAL" && known(byRegion, w[1])) {
                expectShares({w[2], w[3], w[4]}, sharesOf(byRegion.at(w[1]), all), line);
                ++subTotals;
                continue;
            }
            if (w.size() == 4 && w[0] == "TOTAL") {
                expectShares({w[1], w[2], w[3]}, {100, 100, 100}, line);
                ++grandTotals;
                continue;
            }
            if (c.byRegion && w.size() == 5 && known(byRegion, w[0])) {
                region = w[0];
                w.erase(w.begin());
            }
            if (w.size() != 4 || !known(byCategory, w[0]))
                continue;
            const Sums& group = c.byRegion ? byRegionCategory.at(region + "/" + w[0]) : byCategory.at(w[0]);
            expectShares({w[1], w[2], w[3]}, sharesOf(group, all), line);
            ++rows;
        }
        EXPECT_EQ(rows, c.rows) << terminalText();
        EXPECT_EQ(subTotals, c.byRegion ? byRegion.size() : 0u) << terminalText();
        EXPECT_EQ(grandTotals, 1u) << terminalText();
    }
}

// Under ACROSS each ACROSS column is a column of its own: a cell shows its share of that
// column's total, and every column's total is 100.
TEST_F(PctColumns, AcrossCellsShowTheirShareOfTheirColumn)
{
    run({"TABLE FILE SALES", "SUM PCT.REVENUE PCT.CNT.UNITS BY REGION", "ACROSS CATEGORY", "ON TABLE COLUMN-TOTAL",
         "END"});
    ASSERT_EQ(error(), 0) << terminalText();
    std::map<std::string, Sums> byCategory, byRegion;
    std::map<std::string, std::map<std::string, Sums>> cells;
    for (const Sale& s : sales()) {
        byCategory[s.category].add(s);
        byRegion[s.region].add(s);
        cells[s.region][s.category].add(s);
    }
    size_t rows = 0, totals = 0;
    for (const std::string& line : capturedTerminalLines()) {
        const std::vector<std::string> w = words(line);
        if (w.size() != 1 + 2 * byCategory.size() || (w[0] != "TOTAL" && !known(byRegion, w[0])))
            continue;
        size_t at = 1;
        for (const auto& [category, column] : byCategory) {
            const std::string what = line + " / " + category;
            if (w[0] == "TOTAL") {
                expectShown(w[at], 100, 2, what);
                expectShown(w[at + 1], 100, 2, what);
            } else {
                const Sums& cell = cells[w[0]][category];
                expectShown(w[at], 100 * cell.cents / column.cents, 2, what);
                expectShown(w[at + 1], 100 * cell.lines / column.lines, 2, what);
            }
            at += 2;
        }
        ++(w[0] == "TOTAL" ? totals : rows);
    }
    EXPECT_EQ(rows, byRegion.size()) << terminalText();
    EXPECT_EQ(totals, 1u) << terminalText();
}

// Rows read back from the sort's final string in the work file (a work area of a few small
// pages) get the same shares as rows of the in-memory matrix, and the shares add up to 100.
TEST_F(PctColumns, RowsOfTheFinalStringShowShares)
{
    Sums all;
    std::map<std::string, Sums> paths;
    for (const Sale& s : sales()) {
        all.add(s);
        paths[s.region + "/" + s.city + "/" + s.product].add(s);
    }
    for (const int32_t slices : {0, 5}) {
        SCOPED_TRACE(slices == 0 ? "in-memory matrix" : "final string");
        again();
        output::resetOutputPasses();
        endRequestWorkFile();  // a new block size needs a new work file
        prepare({"TABLE FILE SALES", "SUM PCT.REVENUE PCT.CNT.UNITS BY REGION BY CITY BY PRODUCT", "END"});
        REQCTL();
        ASSERT_EQ(error(), 0) << terminalText();
        if (slices > 0) {
            auto lvl = engineBlock<LVLBLK>();
            lvl.setSliceSize(1024);
            lvl.setBlockSize(4096);
            lvl.setBaseCount(slices);
            lvl.setDepth(slices);
        }
        SETSRT();
        GOSORT();
        ASSERT_EQ(error(), 0) << terminalText();
        EXPECT_EQ(engineBlock<SRTBLK>().finalStringBlock() > 0, slices > 0);
        const auto pag = engineBlock<PAGCNT>();
        const auto row = engineBlock<ROWVAL>();
        const auto text = [&](int32_t column, int32_t width) {
            const std::byte* p = arenaBytes(locatorPlace(row.locator(column)), width);
            return p == nullptr ? std::string{} : trimmed(std::string(reinterpret_cast<const char*>(p), width));
        };
        double revenue = 0, count = 0;
        size_t rows = 0;
        auto it = paths.begin();
        while (rows <= paths.size()) {
            output::SORTT();
            if (pag.headingLevel() == 0)
                break;
            ASSERT_NE(it, paths.end());
            const std::string path = text(1, 5) + "/" + text(2, 12) + "/" + text(3, 3);
            ASSERT_EQ(path, it->first);
            double r = 0;
            float n = 0;
            const std::byte* pr = arenaBytes(locatorPlace(row.locator(4)), 8);
            const std::byte* pn = arenaBytes(locatorPlace(row.locator(5)), 4);
            ASSERT_TRUE(pr != nullptr && pn != nullptr) << path;
            std::memcpy(&r, pr, 8);
            std::memcpy(&n, pn, 4);
            const Shares due = sharesOf(it->second, all);
            EXPECT_NEAR(r, due.revenue, 1e-9) << path;
            EXPECT_NEAR(n, due.count, 1e-4) << path;
            revenue += r;
            count += n;
            ++it;
            ++rows;
            if (pag.footingLevel() == 0)
                break;
        }
        EXPECT_EQ(rows, paths.size());
        EXPECT_NEAR(revenue, 100, 1e-9);
        EXPECT_NEAR(count, 100, 1e-3);
    }
}

}  // namespace
}  // namespace zolva::engine::testing
