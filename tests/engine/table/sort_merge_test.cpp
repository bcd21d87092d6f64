// Tests of the sort phase: whole requests over the sample files run through REQCTL, SETSRT and
// GOSORT; the sorted, aggregated rows are read back as the output pass finds them (the in-memory
// matrix, or the final string in the work file) and checked against an independent reading of
// the data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/wrkare.h"
#include "engine/table/entry_points.h"
#include "platform/engine/work_file.h"
#include "request_fixture.h"

extern "C" void REQCTL();
extern "C" void SETSRT();
extern "C" void GOSORT();

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;

struct Sale {
    std::string region, city, product;
    int32_t units = 0;
    int32_t sequence = 0;  // the record's number in the file, from 1
};

std::vector<Sale> readSales()
{
    std::vector<Sale> sales;
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 45)
            continue;
        Sale s;
        s.region = line.substr(0, 5);
        s.city = line.substr(9, 12);
        s.product = line.substr(21, 3);
        s.units = std::stoi(line.substr(40, 5));
        s.sequence = static_cast<int32_t>(sales.size()) + 1;
        sales.push_back(s);
    }
    return sales;
}

// One row of the sorted output: its key values (as text, the sequence level left out) and, per
// display descriptor, its value (as a number by the descriptor's type) and its count word.
struct Row {
    std::vector<std::string> keys;
    std::vector<double> values;
    std::vector<int32_t> counts;
};

bool operator==(const Row& a, const Row& b)
{
    if (a.keys != b.keys || a.counts != b.counts || a.values.size() != b.values.size())
        return false;
    for (size_t i = 0; i < a.values.size(); ++i)
        if (std::fabs(a.values[i] - b.values[i]) > 0.005)
            return false;
    return true;
}

void PrintTo(const Row& r, std::ostream* os)
{
    for (const auto& k : r.keys)
        *os << '[' << k << ']';
    for (size_t i = 0; i < r.values.size(); ++i)
        *os << ' ' << r.values[i] << '/' << r.counts[i];
}

// The row of a full sort-record image.
Row rowOf(const std::vector<std::byte>& image)
{
    const auto srt = engineBlock<SRTBLK>();
    Row row;
    for (int32_t lv = 1; lv <= srt.sortLevels(); ++lv) {
        if (lv == srt.sequenceLevel())
            continue;
        const SRTKEY k = srt.key(lv);
        row.keys.emplace_back(reinterpret_cast<const char*>(image.data()) + 4 * (k.recordPosition() - 1),
                              static_cast<size_t>(k.internalLength()));
    }
    for (int32_t i = 1; i <= srt.descriptorCount(); ++i) {
        const SRTKEY d = srt.descriptor(i);
        const std::byte* value = image.data() + 4 * (d.recordPosition() - 1);
        double v = 0;
        if (d.dataType() == 1) {
            int32_t x;
            std::memcpy(&x, value, 4);
            v = x;
        } else if (d.dataType() == 3) {
            std::memcpy(&v, value, 8);
        }
        int32_t count;
        std::memcpy(&count, image.data() + 4 * (d.lastVerbOrCount() - 1), 4);
        row.values.push_back(v);
        row.counts.push_back(count);
    }
    return row;
}

// The rows as the output pass reads them: the final string when GOSORT left one, else the
// entries of the in-memory matrix.
std::vector<Row> sortedRows()
{
    const auto srt = engineBlock<SRTBLK>();
    const int32_t n = srt.sortLevels();
    const int32_t recordBytes = 4 * srt.recordLength();
    std::vector<int32_t> offset(static_cast<size_t>(n) + 2);
    for (int32_t lv = 1; lv <= n; ++lv)
        offset[static_cast<size_t>(lv)] = 4 * (srt.key(lv).recordPosition() - 1);
    offset[static_cast<size_t>(n) + 1] = recordBytes;
    std::vector<std::byte> image(static_cast<size_t>(recordBytes));
    std::vector<Row> rows;
    std::byte* wrk = engineBlock<WRKARE>().origin();
    if (srt.finalStringBlock() != 0) {
        // Blocks: {next, data start, data end, own number}, then records {first level f, last
        // level l} carrying the bytes from level f's key to the end of the record.
        std::vector<std::byte> block(static_cast<size_t>(engineBlock<LVLBLK>().blockSize()));
        for (int32_t b = srt.finalStringBlock(); b != 0;) {
            EXPECT_EQ(rtBlockRead(1, b, block), kWorkFileOk);
            int16_t header[3];
            std::memcpy(header, block.data(), sizeof header);
            for (int32_t at = header[1]; at < header[2];) {
                int16_t f;
                std::memcpy(&f, block.data() + at, 2);
                const int32_t from = offset[static_cast<size_t>(f)];
                std::memcpy(image.data() + from, block.data() + at + 4, static_cast<size_t>(recordBytes - from));
                rows.push_back(rowOf(image));
                at += 4 + recordBytes - from;
            }
            b = header[0];
        }
        return rows;
    }
    std::byte* arena = engineArena().base();
    const int32_t entries = n < 1 ? 0 : (srt.levelTableStart() - srt.matrixEnd()) / n + 1;
    for (int32_t j = 0; j < entries; ++j) {
        const std::byte* entry = wrk + 4 * (int64_t{srt.levelTableStart()} - 1) - 4 * int64_t{n} * j;
        for (int32_t lv = 1; lv <= n; ++lv) {
            ArenaOffset a;
            std::memcpy(&a, entry + 4 * (lv - 1), 4);
            if (a == 0)
                break;
            // Each level's slice; the deepest present level's runs to the record end.
            ArenaOffset next = 0;
            if (lv < n)
                std::memcpy(&next, entry + 4 * lv, 4);
            const int32_t to = next == 0 ? recordBytes : offset[static_cast<size_t>(lv) + 1];
            const int32_t from = offset[static_cast<size_t>(lv)];
            std::memcpy(image.data() + from, arena + a, static_cast<size_t>(to - from));
        }
        rows.push_back(rowOf(image));
    }
    return rows;
}

// The rows against the expected ones, naming the first that differs.
void expectRows(const std::vector<Row>& got, const std::vector<Row>& want)
{
    EXPECT_EQ(got.size(), want.size());
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        if (!(got[i] == want[i])) {
            ADD_FAILURE() << "row " << i << " is " << ::testing::PrintToString(got[i]) << ", expected "
                          << ::testing::PrintToString(want[i]);
            return;
        }
}

// Groups of sales by a key function, in key order, each with the sales in file order.
template <class Key>
std::map<Key, std::vector<Sale>> groupsBy(const std::vector<Sale>& sales, std::function<Key(const Sale&)> key)
{
    std::map<Key, std::vector<Sale>> groups;
    for (const auto& s : sales)
        groups[key(s)].push_back(s);
    return groups;
}

int32_t sumUnits(const std::vector<Sale>& g)
{
    int32_t sum = 0;
    for (const auto& s : g)
        sum += s.units;
    return sum;
}

class SortMergeTest : public RequestFixture {
protected:
    // Runs the request on SALES; slices > 0 cuts the work area to that many small pages so that
    // the records do not fit one load.
    void run(std::vector<std::string> lines, int32_t slices = 0)
    {
        again();
        lines.insert(lines.begin(), "TABLE FILE SALES");
        lines.emplace_back("END");
        prepare(std::move(lines));
        REQCTL();
        if (slices > 0) {
            // Pages of 4 KiB (one work-file block each); the level stack starts full, one level
            // per page.
            auto lvl = engineBlock<LVLBLK>();
            lvl.setSliceSize(1024);
            lvl.setBlockSize(4096);
            lvl.setBaseCount(slices);
            lvl.setDepth(slices);
        }
        SETSRT();
        GOSORT();
    }

    const std::vector<Sale> sales_ = readSales();
};

TEST_F(SortMergeTest, GroupsAndAggregatesMatchTheDataFile)
{
    ASSERT_EQ(sales_.size(), 432u);
    using Pair = std::pair<std::string, std::string>;
    const auto byRegionProduct = groupsBy<Pair>(sales_, [](const Sale& s) { return Pair{s.region, s.product}; });
    const auto byRegion = groupsBy<std::string>(sales_, [](const Sale& s) { return s.region; });
    struct Case {
        std::string name;
        std::vector<std::string> request;
        std::function<std::vector<Row>()> expected;
    };
    const std::vector<Case> cases = {
        {"sum by two keys",
         {"SUM UNITS BY REGION BY PRODUCT"},
         [&] {
             std::vector<Row> rows;
             for (const auto& [k, g] : byRegionProduct)
                 rows.push_back({{k.first, k.second}, {double(sumUnits(g))}, {int32_t(g.size())}});
             return rows;
         }},
        {"descending first key, ascending second",
         {"SUM UNITS BY HIGHEST REGION BY PRODUCT"},
         [&] {
             std::vector<Row> rows;
             for (auto it = byRegion.rbegin(); it != byRegion.rend(); ++it)
                 for (const auto& [k, g] : byRegionProduct)
                     if (k.first == it->first)
                         rows.push_back({{k.first, k.second}, {double(sumUnits(g))}, {int32_t(g.size())}});
             return rows;
         }},
        {"operators: MAX MIN AVE CNT FST LST",
         {"SUM MAX.UNITS MIN.UNITS AVE.UNITS CNT.UNITS FST.UNITS LST.UNITS BY REGION"},
         [&] {
             std::vector<Row> rows;
             for (const auto& [k, g] : byRegion) {
                 int32_t mx = g.front().units, mn = g.front().units;
                 for (const auto& s : g) {
                     mx = std::max(mx, s.units);
                     mn = std::min(mn, s.units);
                 }
                 const auto n = static_cast<int32_t>(g.size());
                 // MAX and MIN keep a count of 1; AVE holds the sum and the count; CNT only the
                 // count; FST and LST the value with the record's sequence number.
                 rows.push_back({{k},
                                 {double(mx), double(mn), double(sumUnits(g)), 0, double(g.front().units),
                                  double(g.back().units)},
                                 {1, 1, n, n, g.front().sequence, g.back().sequence}});
             }
             return rows;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.request);
        ASSERT_EQ(error(), 0);
        EXPECT_EQ(engineBlock<RETCNT>().recordsRetrieved(), 432);
        const auto expected = c.expected();
        auto rows = sortedRows();
        for (auto& r : rows)
            if (c.name.starts_with("operators"))
                r.values[3] = 0;  // CNT. keeps no value
        expectRows(rows, expected);
        EXPECT_EQ(engineBlock<RETCNT>().reportLines(), static_cast<int32_t>(expected.size()));
    }
}

// Every record its own line: PRINT by two keys, records equal in the keys in file order; in one
// load and with a work area so small that the records go through strings in the work file.
TEST_F(SortMergeTest, PrintedRecordsKeepFileOrderWithinEqualKeys)
{
    struct Case {
        std::string name;
        int32_t slices;
        bool descending;
        bool throughStrings;
    };
    const Case cases[] = {
        {"in memory", 0, false, false},
        {"in memory, descending city", 0, true, false},
        {"through the work file", 7, false, true},
        {"through the work file, descending city", 7, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run({"PRINT UNITS", "BY REGION", c.descending ? "BY HIGHEST CITY" : "BY CITY"}, c.slices);
        ASSERT_EQ(error(), 0);
        EXPECT_EQ(engineBlock<SRTBLK>().finalStringBlock() != 0, c.throughStrings);
        if (c.throughStrings) {
            EXPECT_GT(engineBlock<RETCNT>().stringsWritten(), 1);
        }
        auto expected = sales_;
        std::stable_sort(expected.begin(), expected.end(), [&](const Sale& a, const Sale& b) {
            if (a.region != b.region)
                return a.region < b.region;
            return c.descending ? a.city > b.city : a.city < b.city;
        });
        std::vector<Row> want;
        for (const auto& s : expected)
            want.push_back({{s.region, s.city}, {double(s.units)}, {1}});
        expectRows(sortedRows(), want);
        EXPECT_EQ(engineBlock<RETCNT>().reportLines(), 432);
    }
}

// Groups that span several loads are folded by the merge: the totals are those of one load.
TEST_F(SortMergeTest, DISABLED_TotalsFoldAcrossStringsInTheWorkFile)
{
    using Key = std::array<std::string, 3>;
    const auto groups = groupsBy<Key>(sales_, [](const Sale& s) { return Key{s.region, s.city, s.product}; });
    std::vector<Row> want;
    for (const auto& [k, g] : groups)
        want.push_back({{k[0], k[1], k[2]}, {double(sumUnits(g))}, {int32_t(g.size())}});
    run({"SUM UNITS BY REGION BY CITY BY PRODUCT"}, 5);
    ASSERT_EQ(error(), 0);
    EXPECT_NE(engineBlock<SRTBLK>().finalStringBlock(), 0);
    EXPECT_GT(engineBlock<RETCNT>().stringsWritten(), 1);
    expectRows(sortedRows(), want);
    EXPECT_EQ(engineBlock<RETCNT>().reportLines(), static_cast<int32_t>(want.size()));
}

TEST_F(SortMergeTest, AcrossValuesAreCollectedInOrder)
{
    std::map<std::string, int> products;
    for (const auto& s : sales_)
        products[s.product] = 1;
    struct Case {
        std::string name;
        std::string across;
        bool descending;
    };
    const Case cases[] = {{"ascending", "ACROSS PRODUCT", false}, {"descending", "ACROSS HIGHEST PRODUCT", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run({"SUM UNITS BY REGION", c.across});
        ASSERT_EQ(error(), 0);
        const auto srt = engineBlock<SRTBLK>();
        ASSERT_EQ(engineBlock<ACRBLK>().valueCombinations(), static_cast<int32_t>(products.size()));
        EXPECT_EQ(srt.acrossColumns(), static_cast<int16_t>(products.size()));
        std::vector<std::string> table;
        const std::byte* wrk = engineBlock<WRKARE>().origin();
        for (int32_t e = 0; e < srt.acrossColumns(); ++e)
            table.emplace_back(reinterpret_cast<const char*>(wrk) + 4 * (int64_t{srt.acrossTableStart()} - 1) +
                                   4 * int64_t{srt.acrossRowWidth()} / 2 * e,
                               3);
        std::vector<std::string> want;
        for (const auto& [p, unused] : products)
            want.push_back(p);
        if (c.descending)
            std::reverse(want.begin(), want.end());
        EXPECT_EQ(table, want);
        // The matrix rows: one per region and product, each with its sum.
        using Pair = std::pair<std::string, std::string>;
        const auto groups = groupsBy<Pair>(sales_, [](const Sale& s) { return Pair{s.region, s.product}; });
        std::vector<Row> rows;
        for (const auto& [k, g] : groups)
            rows.push_back({{k.first, k.second}, {double(sumUnits(g))}, {int32_t(g.size())}});
        if (c.descending)
            std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
                return a.keys[0] != b.keys[0] ? a.keys[0] < b.keys[0] : a.keys[1] > b.keys[1];
            });
        expectRows(sortedRows(), rows);
        EXPECT_EQ(engineBlock<RETCNT>().reportLines(), static_cast<int32_t>(groupsBy<std::string>(sales_, [](const Sale& s) { return s.region; }).size()));
    }
}

TEST_F(SortMergeTest, CollatingTableOrdersAlphanumericKeys)
{
    // A table that turns the alphabet round: Z first, A last.
    std::array<uint8_t, 256> reversed{};
    for (int b = 0; b < 256; ++b)
        reversed[static_cast<size_t>(b)] =
            static_cast<uint8_t>(b >= 'A' && b <= 'Z' ? 'Z' - (b - 'A') : b);
    std::array<uint8_t, 256> identity{};
    for (int b = 0; b < 256; ++b)
        identity[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
    const auto byRegion = groupsBy<std::string>(sales_, [](const Sale& s) { return s.region; });
    struct Case {
        std::string name;
        int8_t collatingSwitch;
        bool reversedOrder;
    };
    const Case cases[] = {{"switch on", 1, true}, {"switch off", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMPSET(reversed.data());
        again();
        prepare({"TABLE FILE SALES", "SUM UNITS BY REGION", "END"});
        REQCTL();
        engineBlock<SETOPT>().setCollatingSwitch(c.collatingSwitch);
        SETSRT();
        GOSORT();
        CMPSET(identity.data());
        ASSERT_EQ(error(), 0);
        std::vector<Row> want;
        for (const auto& [k, g] : byRegion)
            want.push_back({{k}, {double(sumUnits(g))}, {int32_t(g.size())}});
        if (c.reversedOrder)
            std::reverse(want.begin(), want.end());
        expectRows(sortedRows(), want);
    }
}

}  // namespace
}  // namespace zolva::engine::table
