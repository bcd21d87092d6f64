// Tests of the output passes and their dispatch: real requests over the sample files parsed,
// retrieved and sorted, then read row by row through SORTT and checked against the data file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/blocks/brksts.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/value_locator.h"
#include "engine/output/output_passes.h"
#include "platform/engine/work_file.h"
#include "tests/engine/table/request_fixture.h"

extern "C" void REQCTL();
extern "C" void SETSRT();
extern "C" void GOSORT();

namespace zolva::engine::output {
namespace {

struct Sale {
    std::string region, store, city, product;
    int32_t units = 0;
};

std::vector<Sale> readSales()
{
    std::vector<Sale> sales;
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 45)
            continue;
        sales.push_back({line.substr(0, 5), line.substr(5, 4), line.substr(9, 12), line.substr(21, 3),
                         std::stoi(line.substr(40, 5))});
    }
    return sales;
}

// One delivered row: its break levels and the locators' values as text (alphanumeric bytes,
// int32 numbers), "-" for a column marked not present.
struct Delivered {
    int16_t heading = 0, footing = 0;
    std::vector<std::string> values;
};

class OutputPassTest : public testing::RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        resetOutputPasses();
    }

    // slices > 0 cuts the work area to that many small pages, so that the sort leaves its rows
    // as a final string in the work file.
    void run(std::vector<std::string> lines, bool sorted = true, int32_t slices = 0)
    {
        lines.insert(lines.begin(), "TABLE FILE SALES");
        lines.emplace_back("END");
        endRequestWorkFile();
        prepare(std::move(lines));
        REQCTL();
        ASSERT_EQ(error(), 0) << terminalText();
        if (!sorted)
            engineBlock<HOLDBLK>().setSkipSortFlag(1);
        if (slices > 0) {
            auto lvl = engineBlock<LVLBLK>();
            lvl.setSliceSize(1024);
            lvl.setBlockSize(4096);
            lvl.setBaseCount(slices);
            lvl.setDepth(slices);
        }
        SETSRT();
        ASSERT_EQ(error(), 0) << terminalText();
        if (sorted)
            GOSORT();
        ASSERT_EQ(error(), 0) << terminalText();
    }

    // The rows SORTT delivers, each column read as text of the given kind ('a' n bytes, 'i' int32).
    std::vector<Delivered> rows(const std::vector<std::pair<char, int>>& columns, size_t limit = 10000)
    {
        std::vector<Delivered> out;
        const auto pag = engineBlock<PAGCNT>();
        const auto row = engineBlock<ROWVAL>();
        for (size_t n = 0; n < limit; ++n) {
            SORTT();
            if (pag.headingLevel() == 0)
                break;
            Delivered d{pag.headingLevel(), pag.footingLevel(), {}};
            for (size_t c = 0; c < columns.size(); ++c) {
                const ValueLocator loc = row.locator(static_cast<int32_t>(c) + 1);
                const auto [kind, width] = columns[c];
                const std::byte* p = arenaBytes(locatorPlace(loc), width);
                if (hasMark(loc, kLocatorNotPresent) || p == nullptr)
                    d.values.emplace_back("-");
                else if (kind == 'a')
                    d.values.emplace_back(reinterpret_cast<const char*>(p), static_cast<size_t>(width));
                else if (kind == 'd') {
                    double v;
                    std::memcpy(&v, p, 8);
                    char text[32];
                    std::snprintf(text, sizeof text, "%.6f", v);
                    d.values.emplace_back(text);
                } else {
                    int32_t v;
                    std::memcpy(&v, p, 4);
                    d.values.push_back(std::to_string(v));
                }
            }
            out.push_back(std::move(d));
            if (pag.footingLevel() == 0)
                break;
        }
        return out;
    }

    const std::vector<Sale> sales_ = readSales();
};

TEST_F(OutputPassTest, SortedSumRowsCarryTheirBreakLevels)
{
    using Path = std::tuple<std::string, std::string, std::string>;
    std::map<Path, int32_t> sums;
    for (const Sale& s : sales_)
        sums[{s.region, s.city, s.product}] += s.units;
    for (const int32_t slices : {0, 5}) {
        SCOPED_TRACE(slices == 0 ? "in-memory matrix" : "final string");
        again();
        resetOutputPasses();
        run({"SUM UNITS", "BY REGION", "BY CITY", "BY PRODUCT"}, true, slices);
        EXPECT_EQ(engineBlock<SRTBLK>().finalStringBlock() > 0, slices > 0);
        const auto got = rows({{'a', 5}, {'a', 12}, {'a', 3}, {'i', 4}});
        ASSERT_EQ(got.size(), sums.size());
        // The level at which two paths first differ (1 ... 3).
        const auto differ = [](const Path& a, const Path& b) {
            return std::get<0>(a) != std::get<0>(b) ? 1 : std::get<1>(a) != std::get<1>(b) ? 2 : 3;
        };
        size_t i = 0;
        for (auto it = sums.begin(); it != sums.end(); ++it, ++i) {
            const auto& [region, city, product] = it->first;
            EXPECT_EQ(got[i].values, (std::vector<std::string>{region, city, product, std::to_string(it->second)}))
                << "row " << i;
            EXPECT_EQ(got[i].heading, i == 0 ? 1 : differ(std::prev(it)->first, it->first)) << "row " << i;
            const auto next = std::next(it);
            EXPECT_EQ(got[i].footing, next == sums.end() ? 0 : differ(it->first, next->first)) << "row " << i;
        }
    }
}

// Requests whose rows are checked against the data: averages divide with integer division,
// PRINT gives one row per record (in file order within equal keys), MAX. over a BY key.
TEST_F(OutputPassTest, AggregatedValuesMatchTheDataFile)
{
    struct Case {
        const char* name;
        std::vector<std::string> request;
        std::function<int32_t(const std::vector<Sale>&)> value;  // of one region's sales
    };
    const std::vector<Case> cases = {
        {"AVE",
         {"SUM AVE.UNITS", "BY REGION"},
         [](const std::vector<Sale>& g) {
             int32_t s = 0;
             for (auto& x : g)
                 s += x.units;
             return s / static_cast<int32_t>(g.size());
         }},
        {"MAX",
         {"SUM MAX.UNITS", "BY REGION"},
         [](const std::vector<Sale>& g) {
             int32_t m = 0;
             for (auto& x : g)
                 m = std::max(m, x.units);
             return m;
         }},
        {"CNT",
         {"SUM CNT.UNITS", "BY REGION"},
         [](const std::vector<Sale>& g) { return static_cast<int32_t>(g.size()); }},
    };
    std::map<std::string, std::vector<Sale>> byRegion;
    for (const Sale& s : sales_)
        byRegion[s.region].push_back(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        resetOutputPasses();
        run(c.request);
        const auto got = rows({{'a', 5}, {'i', 4}});
        ASSERT_EQ(got.size(), byRegion.size());
        size_t i = 0;
        for (const auto& [region, group] : byRegion) {
            EXPECT_EQ(got[i].values, (std::vector<std::string>{region, std::to_string(c.value(group))})) << region;
            EXPECT_EQ(got[i].heading, 1);
            EXPECT_EQ(got[i].footing, i + 1 == byRegion.size() ? 0 : 1);
            ++i;
        }
    }
}

TEST_F(OutputPassTest, PrintGivesOneRowPerRecordInFileOrderWithinTheKey)
{
    run({"PRINT UNITS", "BY REGION"});
    std::map<std::string, std::vector<int32_t>> units;
    for (const Sale& s : sales_)
        units[s.region].push_back(s.units);
    std::vector<std::pair<std::string, std::string>> want;
    for (const auto& [region, list] : units)
        for (int32_t u : list)
            want.emplace_back(region, std::to_string(u));
    // PRINT counts the rows with a hidden key after REGION: REGION's locator is first, UNITS
    // follows the BY columns.
    const auto srt = engineBlock<SRTBLK>();
    const int32_t unitsColumn = srt.sortLevels() - srt.acrossLevels() + 1;
    std::vector<std::pair<char, int>> columns(static_cast<size_t>(unitsColumn), {'a', 5});
    columns.back() = {'i', 4};
    const auto got = rows(columns);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].values.front(), want[i].first) << "row " << i;
        EXPECT_EQ(got[i].values.back(), want[i].second) << "row " << i;
        const bool newRegion = i == 0 || want[i - 1].first != want[i].first;
        EXPECT_EQ(got[i].heading == 1, newRegion) << "row " << i;
    }
}

TEST_F(OutputPassTest, NoRecordsEndsThePassAtOnce)
{
    run({"SUM UNITS", "BY REGION", "WHERE UNITS GT 999999"});
    SORTT();
    EXPECT_EQ(engineBlock<PAGCNT>().headingLevel(), 0);
    EXPECT_EQ(engineBlock<PAGCNT>().footingLevel(), 0);
    // The next call starts a new pass over the same (empty) matrix.
    SORTT();
    EXPECT_EQ(engineBlock<PAGCNT>().footingLevel(), 0);
}

TEST_F(OutputPassTest, TotalTestsDropRowsAndKeepTheirBreaks)
{
    std::map<std::pair<std::string, std::string>, int32_t> sums;
    for (const Sale& s : sales_)
        sums[{s.region, s.product}] += s.units;
    run({"SUM UNITS", "BY REGION", "BY PRODUCT", "WHERE TOTAL UNITS GT 150"});
    ASSERT_NE(engineBlock<RETSTA>().totalTestCount(), 0);
    const auto got = rows({{'a', 5}, {'a', 3}, {'i', 4}});
    std::vector<std::vector<std::string>> want;
    std::vector<int16_t> heading;
    std::string lastRegion;
    bool regionOpened = true;
    for (auto it = sums.begin(); it != sums.end(); ++it) {
        if (it->first.first != lastRegion)
            regionOpened = false;
        lastRegion = it->first.first;
        if (it->second <= 150)
            continue;
        want.push_back({it->first.first, it->first.second, std::to_string(it->second)});
        // A dropped row's break is not lost: the first row kept in a region opens it.
        heading.push_back(regionOpened ? 2 : 1);
        regionOpened = true;
    }
    ASSERT_EQ(got.size(), want.size());
    ASSERT_LT(want.size(), sums.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].values, want[i]) << "row " << i;
        EXPECT_EQ(got[i].heading, heading[i]) << "row " << i;
    }
}

TEST_F(OutputPassTest, UnsortedPassGroupsRecordsAsTheyArrive)
{
    // Without a sort the records arrive in file order: consecutive records of equal REGION make
    // one row.
    run({"SUM UNITS", "BY REGION"}, false);
    std::vector<std::pair<std::string, int32_t>> runs;
    for (const Sale& s : sales_) {
        if (runs.empty() || runs.back().first != s.region)
            runs.emplace_back(s.region, 0);
        runs.back().second += s.units;
    }
    const auto got = rows({{'a', 5}, {'i', 4}});
    ASSERT_EQ(got.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(got[i].values, (std::vector<std::string>{runs[i].first, std::to_string(runs[i].second)}))
            << "row " << i;
        EXPECT_EQ(got[i].footing, i + 1 == runs.size() ? 0 : 1) << "row " << i;
    }
}

TEST_F(OutputPassTest, UnsortedPassShowsPercentOfTheWholeReport)
{
    // The rows are built as the records arrive, yet each PCT. value is the row's share of the
    // units of every record read, known before the first row is delivered.
    run({"SUM UNITS PCT.UNITS", "BY REGION"}, false);
    std::vector<std::pair<std::string, int32_t>> runs;
    double total = 0;
    for (const Sale& s : sales_) {
        if (runs.empty() || runs.back().first != s.region)
            runs.emplace_back(s.region, 0);
        runs.back().second += s.units;
        total += s.units;
    }
    const auto got = rows({{'a', 5}, {'i', 4}, {'d', 8}});
    ASSERT_EQ(got.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        char share[32];
        std::snprintf(share, sizeof share, "%.6f", runs[i].second * 100.0 / total);
        EXPECT_EQ(got[i].values, (std::vector<std::string>{runs[i].first, std::to_string(runs[i].second), share}))
            << "row " << i;
        EXPECT_EQ(got[i].heading, 1) << "row " << i;
        EXPECT_EQ(got[i].footing, i + 1 == runs.size() ? 0 : 1) << "row " << i;
    }
}

}  // namespace
}  // namespace zolva::engine::output
