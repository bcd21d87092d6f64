// Tests of the sort phase: whole requests over the sample files run through REQCTL, SETSRT and
// GOSORT; the sorted, aggregated rows are read back as the output pass finds them (the in-memory
// matrix, or the final string in the work file) and checked against an independent reading of
// the data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/blocks/acrblk.h"
#include "tests/support/scratch_dir.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/strhdr.h"
#include "engine/blocks/wrkare.h"
#include "engine/table/output_phases.h"
#include "engine/entry_points.h"
#include "engine/table/phases.h"
#include "platform/engine/work_file.h"
#include "request_fixture.h"
#include "sorted_rows.h"

extern "C" void REQCTL();
extern "C" void SETSRT();
extern "C" void GOSORT();

namespace zolva::engine::table {
namespace {

using testing::expectRows;
using testing::groupsBy;
using testing::RequestFixture;
using testing::Row;
using testing::sortedRows;

struct Sale {
    std::string region, city, product, date;
    int32_t units = 0;
    int32_t sequence = 0;  // the record's number in the file, from 1
};

std::vector<Sale> readSales(const std::string& path = std::string(ZOLVA_EXAMPLES) + "/SALES.FTM")
{
    std::vector<Sale> sales;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 45)
            continue;
        Sale s;
        s.region = line.substr(0, 5);
        s.city = line.substr(9, 12);
        s.product = line.substr(21, 3);
        s.date = line.substr(32, 8);
        s.units = std::stoi(line.substr(40, 5));
        s.sequence = static_cast<int32_t>(sales.size()) + 1;
        sales.push_back(s);
    }
    return sales;
}

int32_t sumUnits(const std::vector<Sale>& g)
{
    int32_t sum = 0;
    for (const auto& s : g)
        sum += s.units;
    return sum;
}

// A work area cut to a few small pages, so that the records do not fit one load.
struct Geometry {
    int32_t slices = 0;  // 0 = the work area as the library lays it out
    int32_t sliceUnits = 1024;
    int32_t blockBytes = 4096;
};

// A sort key as the test reads it: the key's text in a sale (as rowOf shows it) and its order.
struct Key {
    std::string Sale::*field;
    bool descending = false;
};

// The rows of SUM UNITS (one per key path, with its sum and count) or PRINT UNITS (one per sale,
// sales equal in the keys in file order) over sales by the keys.
std::vector<Row> expectedRows(std::vector<Sale> sales, const std::vector<Key>& keys, bool print)
{
    const auto before = [&](const Sale& a, const Sale& b) {
        for (const auto& k : keys)
            if (a.*k.field != b.*k.field)
                return k.descending ? a.*k.field > b.*k.field : a.*k.field < b.*k.field;
        return false;
    };
    std::stable_sort(sales.begin(), sales.end(), before);
    std::vector<Row> rows;
    for (size_t i = 0; i < sales.size(); ++i) {
        std::vector<std::string> path;
        for (const auto& k : keys)
            path.push_back(sales[i].*k.field);
        if (!print && i > 0 && !before(sales[i - 1], sales[i])) {
            rows.back().values[0] += sales[i].units;
            ++rows.back().counts[0];
            continue;
        }
        rows.push_back({path, {double(sales[i].units)}, {1}});
    }
    return rows;
}

// The blocks of the final string in chain order.
std::vector<int32_t> finalChain()
{
    std::vector<int32_t> chain;
    std::vector<std::byte> block(static_cast<size_t>(engineBlock<LVLBLK>().blockSize()));
    for (int32_t b = engineBlock<SRTBLK>().finalStringBlock(); b > 0 && chain.size() < 100000;) {
        chain.push_back(b);
        if (rtBlockRead(1, b, block) != kWorkFileOk)
            break;
        b = STRHDR{std::span<std::byte>(block)}.nextBlock();
    }
    return chain;
}

// True when the final string is made of every block the sort handed out and of nothing else:
// the strings were chained, none was merged (a merge writes its output to further blocks while
// its input blocks are still held).
bool chainedWithoutMerge()
{
    auto chain = finalChain();
    std::sort(chain.begin(), chain.end());
    const int32_t highest = engineBlock<MATBLK>().highestBlock();
    if (chain.empty() || static_cast<int32_t>(chain.size()) != highest - 1)
        return false;
    for (size_t i = 0; i < chain.size(); ++i)
        if (chain[i] != static_cast<int32_t>(i) + 2)
            return false;
    return true;
}

// The merge's fan-in for the work area as it stands: one page for the output string and one
// per input string below the holding record, at most 22.
int32_t fanIn()
{
    const auto lvl = engineBlock<LVLBLK>();
    const int64_t room = 4 * (int64_t{engineBlock<SRTBLK>().holdingRecord()} - lvl.workBase());
    const int64_t page = std::max(4 * lvl.sliceSize(), lvl.blockSize());
    return static_cast<int32_t>(std::clamp<int64_t>(room / page - 1, 2, 22));
}

// A data file of the SALES layout made by the test in a directory of its own, under a master of
// its own name, so that the input can be as large and in whatever order a case needs.
class GeneratedFile {
public:
    GeneratedFile(const std::string& name, const std::vector<Sale>& sales) : dir_(scratch_.path()), name_(name)
    {
        std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/SALES.MAS");
        std::string master((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        master.replace(master.find("FILENAME=SALES"), 14, "FILENAME=" + name);
        std::ofstream(dir_ / (name + ".MAS")) << master;
        std::ofstream data(dir_ / (name + ".FTM"));
        for (const auto& s : sales) {
            char units[8];
            std::snprintf(units, sizeof units, "%5d", s.units);
            data << s.region << "S000" << s.city << s.product << "GENERAL " << s.date << units << "   1.00"
                 << "  0" << '\n';
        }
        data.close();
        previousPath_ = std::getenv("ZOLPATH") ? std::getenv("ZOLPATH") : "";
        // Each file has a folder of its own, first along the path: the files made before stay found.
        const std::string path = previousPath_.empty() ? dir_.string() : dir_.string() + ":" + previousPath_;
        setenv("ZOLPATH", path.c_str(), 1);
        read_ = readSales((dir_ / (name + ".FTM")).string());
    }
    ~GeneratedFile() { setenv("ZOLPATH", previousPath_.c_str(), 1); }
    GeneratedFile(const GeneratedFile&) = delete;
    GeneratedFile& operator=(const GeneratedFile&) = delete;

    // The records as the test reads them back from the file.
    const std::vector<Sale>& sales() const { return read_; }

private:
    zolva::test::ScratchDir scratch_{"zolva-sort"};
    std::filesystem::path dir_;
    std::string name_;
    std::string previousPath_;
    std::vector<Sale> read_;
};

// Sales with the given cities (12 characters) in that order, units from a simple sequence.
std::vector<Sale> salesOfCities(const std::vector<std::string>& cities, const std::vector<std::string>& regions)
{
    static const char* const products[] = {"A11", "B22", "C33", "D44", "E55", "F66", "G77"};
    std::vector<Sale> sales;
    for (size_t i = 0; i < cities.size(); ++i) {
        Sale s;
        s.region = regions[i % regions.size()];
        s.city = cities[i];
        s.product = products[(i * 5 + i / 7) % 7];
        s.date = "199501" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
        s.units = static_cast<int32_t>((i * 37) % 500 + 1);
        sales.push_back(s);
    }
    return sales;
}

std::string cityName(size_t n)
{
    char name[16];
    std::snprintf(name, sizeof name, "C%05zu      ", n);
    return std::string(name, 12);
}

class SortMergeTest : public RequestFixture {
protected:
    // Runs the request on SALES; slices > 0 cuts the work area to that many pages of 4 KiB.
    void run(std::vector<std::string> lines, int32_t slices = 0) { runOn("SALES", std::move(lines), {slices}); }

    void runOn(const std::string& file, std::vector<std::string> lines, Geometry g)
    {
        again();
        endRequestWorkFile();  // a new block size needs a new work file
        lines.insert(lines.begin(), "TABLE FILE " + file);
        lines.emplace_back("END");
        prepare(std::move(lines));
        REQCTL();
        if (g.slices > 0) {
            // The level stack starts full, one level per page.
            auto lvl = engineBlock<LVLBLK>();
            lvl.setSliceSize(g.sliceUnits);
            lvl.setBlockSize(g.blockBytes);
            lvl.setBaseCount(g.slices);
            lvl.setDepth(g.slices);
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
                 rows.push_back(
                     {{k},
                      {double(mx), double(mn), double(sumUnits(g)), 0, double(g.front().units), double(g.back().units)},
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
TEST_F(SortMergeTest, TotalsFoldAcrossStringsInTheWorkFile)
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

// More strings than the merge takes at once: the strings are merged in several passes, each
// merged string going into the next pass with the strings loaded after it.
TEST_F(SortMergeTest, ManyStringsMergeInSeveralPasses)
{
    const Key region{&Sale::region}, city{&Sale::city}, product{&Sale::product}, date{&Sale::date};
    const Key highRegion{&Sale::region, true}, highCity{&Sale::city, true}, highProduct{&Sale::product, true};
    struct Case {
        std::string name;
        std::vector<std::string> request;
        std::function<std::vector<Row>()> expected;
    };
    const std::vector<Case> cases = {
        {"sum, ascending",
         {"SUM UNITS BY REGION BY CITY BY PRODUCT"},
         [&] {
             return expectedRows(sales_, {region, city, product}, false);
         }},
        {"sum, descending first and last keys",
         {"SUM UNITS BY HIGHEST REGION BY CITY BY HIGHEST PRODUCT"},
         [&] {
             return expectedRows(sales_, {highRegion, city, highProduct}, false);
         }},
        {"sum by an integer key below an alphanumeric one",
         {"SUM UNITS BY PRODUCT BY SALE_DATE"},
         [&] {
             return expectedRows(sales_, {product, date}, false);
         }},
        {"print, descending second key",
         {"PRINT UNITS BY PRODUCT BY HIGHEST CITY"},
         [&] {
             return expectedRows(sales_, {product, highCity}, true);
         }},
        {"print, ascending",
         {"PRINT UNITS BY CITY BY REGION"},
         [&] {
             return expectedRows(sales_, {city, region}, true);
         }},
        {"operators folded across strings",
         {"SUM MAX.UNITS MIN.UNITS FST.UNITS LST.UNITS CNT.UNITS BY CITY BY PRODUCT"},
         [&] {
             std::vector<Row> rows;
             using Pair = std::pair<std::string, std::string>;
             for (const auto& [k, g] : groupsBy<Pair>(sales_, [](const Sale& s) { return Pair{s.city, s.product}; })) {
                 int32_t mx = g.front().units, mn = g.front().units;
                 for (const auto& s : g) {
                     mx = std::max(mx, s.units);
                     mn = std::min(mn, s.units);
                 }
                 rows.push_back({{k.first, k.second},
                                 {double(mx), double(mn), double(g.front().units), double(g.back().units), 0},
                                 {1, 1, g.front().sequence, g.back().sequence, int32_t(g.size())}});
             }
             return rows;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.request, 5);
        ASSERT_EQ(error(), 0);
        ASSERT_NE(engineBlock<SRTBLK>().finalStringBlock(), 0);
        // At least two merges: the first of fan-in strings, a later one of the merged string and
        // the strings after it.
        EXPECT_GT(engineBlock<RETCNT>().stringsWritten(), fanIn());
        auto rows = sortedRows();
        if (c.name.starts_with("operators"))
            for (auto& r : rows) {
                // MAX. and MIN. keep the value; their count word only says that there is one.
                r.counts[0] = r.counts[0] != 0;
                r.counts[1] = r.counts[1] != 0;
                r.values[4] = 0;  // CNT. keeps no value
            }
        const auto want = c.expected();
        expectRows(rows, want);
        EXPECT_EQ(engineBlock<RETCNT>().reportLines(), static_cast<int32_t>(want.size()));
        EXPECT_EQ(engineBlock<RETCNT>().recordsRetrieved(), 432);
    }
}

// The largest fan-in: strings merged 22 at a time, then the merged one with the rest.
TEST_F(SortMergeTest, MergeTakesTwentyTwoStringsAtOnce)
{
    std::vector<std::string> cities;
    uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        cities.push_back(cityName((x >> 8) % 3000));
    }
    const GeneratedFile file("SHUFFLED", salesOfCities(cities, {"EAST ", "NORTH", "SOUTH", "WEST "}));
    const Key region{&Sale::region}, city{&Sale::city}, product{&Sale::product}, highCity{&Sale::city, true};
    const auto& sales = file.sales();
    struct Case {
        std::string name;
        std::vector<std::string> request;
        std::function<std::vector<Row>()> expected;
    };
    const std::vector<Case> cases = {
        {"sum",
         {"SUM UNITS BY CITY BY PRODUCT"},
         [&] {
             return expectedRows(sales, {city, product}, false);
         }},
        {"print",
         {"PRINT UNITS BY PRODUCT BY HIGHEST CITY"},
         [&] {
             return expectedRows(sales, {product, highCity}, true);
         }},
        {"totals of an upper level travel with the record that opens it",
         {"SUM UNITS BY REGION", "SUM UNITS BY REGION BY CITY BY PRODUCT"},
         [&] {
             auto rows = expectedRows(sales, {region, city, product}, false);
             const auto byRegion = groupsBy<std::string>(sales, [](const Sale& s) { return s.region; });
             for (auto& r : rows) {
                 const auto& g = byRegion.at(r.keys[0]);
                 r.values.insert(r.values.begin(), double(sumUnits(g)));
                 r.counts.insert(r.counts.begin(), int32_t(g.size()));
             }
             return rows;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runOn("SHUFFLED", c.request, {26, 256, 1024});
        ASSERT_EQ(error(), 0);
        EXPECT_EQ(fanIn(), 22);
        EXPECT_GE(engineBlock<RETCNT>().stringsWritten(), 30);
        const auto want = c.expected();
        expectRows(sortedRows(), want);
        EXPECT_EQ(engineBlock<RETCNT>().reportLines(), static_cast<int32_t>(want.size()));
    }
}

// Many more strings than the merge takes at once, with a small fan-in: strings merged together
// are of the same age (the younger strings first, the older ones once as many have gathered), so
// every kind of merge happens: of new strings, of merged ones, and of both together at the end.
TEST_F(SortMergeTest, StringsOfTheSameAgeMergeTogether)
{
    std::vector<std::string> cities;
    uint32_t x = 777;
    for (int i = 0; i < 6000; ++i) {
        x = x * 1103515245u + 12345u;
        cities.push_back(cityName((x >> 8) % 2500));
    }
    const GeneratedFile file("AGES", salesOfCities(cities, {"EAST ", "WEST "}));
    const Key region{&Sale::region}, city{&Sale::city}, product{&Sale::product}, highCity{&Sale::city, true};
    const auto& sales = file.sales();
    struct Case {
        std::string name;
        std::vector<std::string> request;
        std::function<std::vector<Row>()> expected;
    };
    const std::vector<Case> cases = {
        {"sum",
         {"SUM UNITS BY CITY BY PRODUCT"},
         [&] {
             return expectedRows(sales, {city, product}, false);
         }},
        {"print, descending key",
         {"PRINT UNITS BY REGION BY HIGHEST CITY"},
         [&] {
             return expectedRows(sales, {region, highCity}, true);
         }},
        {"totals of an upper level",
         {"SUM UNITS BY REGION", "SUM UNITS BY REGION BY CITY"},
         [&] {
             auto rows = expectedRows(sales, {region, city}, false);
             const auto byRegion = groupsBy<std::string>(sales, [](const Sale& s) { return s.region; });
             for (auto& r : rows) {
                 const auto& g = byRegion.at(r.keys[0]);
                 r.values.insert(r.values.begin(), double(sumUnits(g)));
                 r.counts.insert(r.counts.begin(), int32_t(g.size()));
             }
             return rows;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runOn("AGES", c.request, {5, 256, 1024});
        ASSERT_EQ(error(), 0);
        const int32_t f = fanIn();
        // Enough strings for merged strings to be merged again with each other.
        EXPECT_GE(engineBlock<RETCNT>().stringsWritten(), f * f + 1) << "fan-in " << f;
        const auto want = c.expected();
        expectRows(sortedRows(), want);
        EXPECT_EQ(engineBlock<RETCNT>().reportLines(), static_cast<int32_t>(want.size()));
        EXPECT_EQ(engineBlock<RETCNT>().recordsRetrieved(), static_cast<int32_t>(sales.size()));
    }
}

// Input that arrives in key order: every string is chained onto the one before it (after it for
// an ascending key, before it for a descending one), and nothing is merged; unless the records
// where two strings meet share an upper level that carries totals, whose totals are then those
// of both strings' records, which only the merge can give.
TEST_F(SortMergeTest, OrderedInputIsChainedWithoutMerging)
{
    const std::vector<std::string> regions = {"EAST ", "NORTH", "SOUTH", "WEST "};
    std::vector<std::string> cities;
    for (size_t i = 0; i < 3000; ++i)
        cities.push_back(cityName(i));
    auto generated = salesOfCities(cities, {"EAST "});
    for (size_t i = 0; i < generated.size(); ++i)
        generated[i].region = regions[i * regions.size() / generated.size()];
    const GeneratedFile file("ORDERED", generated);
    const auto& sales = file.sales();
    const Key region{&Sale::region}, city{&Sale::city};
    const Key highRegion{&Sale::region, true}, highCity{&Sale::city, true};
    struct Case {
        std::string name;
        std::vector<std::string> request;
        std::function<std::vector<Row>()> expected;
        bool chained;
    };
    const std::vector<Case> cases = {
        {"one key", {"SUM UNITS BY CITY"}, [&] { return expectedRows(sales, {city}, false); }, true},
        {"two keys, the first equal across strings",
         {"SUM UNITS BY REGION BY CITY"},
         [&] {
             return expectedRows(sales, {region, city}, false);
         },
         true},
        {"descending keys: chained before",
         {"SUM UNITS BY HIGHEST REGION BY HIGHEST CITY"},
         [&] {
             return expectedRows(sales, {highRegion, highCity}, false);
         },
         true},
        {"print: equal keys across strings in record order",
         {"PRINT UNITS BY REGION"},
         [&] { return expectedRows(sales, {region}, true); },
         true},
        {"totals of the upper level shared across strings",
         {"SUM UNITS BY REGION", "SUM UNITS BY REGION BY CITY"},
         [&] {
             auto rows = expectedRows(sales, {region, city}, false);
             const auto byRegion = groupsBy<std::string>(sales, [](const Sale& s) { return s.region; });
             for (auto& r : rows) {
                 const auto& g = byRegion.at(r.keys[0]);
                 r.values.insert(r.values.begin(), double(sumUnits(g)));
                 r.counts.insert(r.counts.begin(), int32_t(g.size()));
             }
             return rows;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Blocks far smaller than a load, so that every string but a very short last one has
        // more than one block (a string of one block is merged, not chained).
        runOn("ORDERED", c.request, {7, 1024, 256});
        ASSERT_EQ(error(), 0);
        EXPECT_GT(engineBlock<RETCNT>().stringsWritten(), 2);
        EXPECT_EQ(chainedWithoutMerge(), c.chained);
        expectRows(sortedRows(), c.expected());
    }
}

// The merge statistics line shows counts of any 32-bit size as digits.
TEST_F(SortMergeTest, MergeStatisticsShowLargeCountsAsDigits)
{
    const struct {
        int32_t records;
        int32_t lines;
        const char* shown;
    } cases[] = {
        {432, 260, "MERGE:   RECORDS=       432 LINES=       260"},
        {30000000, 30000000, "MERGE:   RECORDS=  30000000 LINES=  30000000"},
        {100000000, 2147483647, "MERGE:   RECORDS= 100000000 LINES=2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        run({"PRINT UNITS BY REGION"});
        ASSERT_EQ(error(), 0);
        auto cnt = engineBlock<RETCNT>();
        cnt.setRecordsRetrieved(c.records);
        cnt.setReportLines(c.lines);
        MRGSTA();
        EXPECT_TRUE(printed({c.shown})) << terminalText();
    }
}

// A sort whose work file holds more blocks than a 16-bit block number reaches: blocks of 64
// bytes hold one or two records, so 70,000 records in shuffled order take more than 65,536 of
// them through the loads and merges; every record comes back in order.
TEST_F(SortMergeTest, AWorkFileOfMoreThanSixtyFiveThousandBlocksSortsWhole)
{
    std::vector<std::string> cities;
    for (size_t i = 0; i < 70000; ++i)
        cities.push_back(cityName(i * 7919 % 70000));
    const GeneratedFile file("MANY", salesOfCities(cities, {"EAST ", "NORTH", "SOUTH", "WEST "}));
    runOn("MANY", {"PRINT UNITS BY REGION BY CITY"}, {7, 1024, 64});
    ASSERT_EQ(error(), 0) << terminalText();
    EXPECT_GT(engineBlock<MATBLK>().highestBlock(), 65536);
    EXPECT_GT(engineBlock<SRTBLK>().finalStringBlock(), 0);
    const auto want = expectedRows(file.sales(), {{&Sale::region}, {&Sale::city}}, true);
    ASSERT_EQ(want.size(), 70000u);
    expectRows(sortedRows(), want);
}

// Ordered input whose strings meet on an equal key: the two records are not chained one behind
// the other but merged into one, so each key still has one line with its whole total.
TEST_F(SortMergeTest, OrderedStringsMeetingOnAnEqualKeyAreMerged)
{
    std::vector<std::string> cities;
    for (size_t i = 0; i < 20000; ++i)
        cities.push_back(cityName(i / 10));
    const GeneratedFile file("RUNS", salesOfCities(cities, {"EAST "}));
    runOn("RUNS", {"SUM UNITS BY CITY"}, {7, 1024, 256});
    ASSERT_EQ(error(), 0);
    EXPECT_GT(engineBlock<RETCNT>().stringsWritten(), 2);
    EXPECT_FALSE(chainedWithoutMerge());
    const auto want = expectedRows(file.sales(), {{&Sale::city}}, false);
    ASSERT_EQ(want.size(), 2000u);
    expectRows(sortedRows(), want);
    EXPECT_EQ(engineBlock<RETCNT>().reportLines(), 2000);
}

// A merge needs three pages below the holding record: one for the output string and one for
// each of two input strings. A work area with room for fewer sorts what fits one load, and
// input in key order whose strings are chained, but a request that needs a merge is refused;
// it never runs its input pages over the holding record and the areas above it.
TEST_F(SortMergeTest, WorkAreaTooSmallToMergeIsRefused)
{
    const Key region{&Sale::region}, product{&Sale::product};
    struct Case {
        std::string name;
        std::vector<std::string> request;
        int32_t slices;
        bool refused;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"two keys, three pages: strings to merge", {"SUM UNITS BY REGION BY PRODUCT"}, 3, true, {}},
        {"two keys, four pages: one load", {"SUM UNITS BY REGION BY PRODUCT"}, 4, false, {region, product}},
        {"one key, three pages: one load", {"SUM UNITS BY REGION"}, 3, false, {region}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.request, c.slices);
        if (c.refused) {
            EXPECT_EQ(error(), 1);
            EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), 10570);
            EXPECT_TRUE(printed({"(ZOL10570)"})) << terminalText();
            EXPECT_EQ(engineBlock<SRTBLK>().finalStringBlock(), 0);
            continue;
        }
        ASSERT_EQ(error(), 0) << terminalText();
        expectRows(sortedRows(), expectedRows(sales_, c.keys, false));
    }
}

// In the same small work area, input in key order is written as strings that are chained one
// onto the other and needs no merge; the same records in no order need one and are refused.
TEST_F(SortMergeTest, ChainedStringsNeedNoMergeRoom)
{
    std::vector<std::string> ordered, shuffled;
    uint32_t x = 4242;
    for (size_t i = 0; i < 3000; ++i) {
        ordered.push_back(cityName(i));
        x = x * 1103515245u + 12345u;
        shuffled.push_back(cityName((x >> 8) % 3000));
    }
    const GeneratedFile orderedFile("INORDER", salesOfCities(ordered, {"EAST "}));
    const GeneratedFile shuffledFile("NOORDER", salesOfCities(shuffled, {"EAST "}));
    struct Case {
        std::string file;
        const GeneratedFile& data;
        bool refused;
    };
    const Case cases[] = {{"INORDER", orderedFile, false}, {"NOORDER", shuffledFile, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        runOn(c.file, {"SUM UNITS BY CITY"}, {3, 1024, 256});
        EXPECT_GT(engineBlock<RETCNT>().stringsWritten(), 1);
        if (c.refused) {
            EXPECT_EQ(error(), 1);
            EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), 10570);
            continue;
        }
        ASSERT_EQ(error(), 0) << terminalText();
        EXPECT_TRUE(chainedWithoutMerge());
        expectRows(sortedRows(), expectedRows(c.data.sales(), {{&Sale::city}}, false));
    }
}

// The output pass's reader of the final string (NXTWRK, and NXTWK1, which frees each block as
// it reads it) gives the records the sort wrote, each from the key of its first level on, with
// no other state than the sort record's layout: MATBLK's level offsets are the sort's own.
TEST_F(SortMergeTest, FinalStringReadsBackEntryByEntry)
{
    struct Case {
        std::string name;
        std::vector<std::string> request;
        bool freeing;
    };
    const Case cases[] = {
        {"print, NXTWRK", {"PRINT UNITS BY REGION BY CITY"}, false},
        {"sum of three keys, NXTWRK", {"SUM UNITS BY REGION BY CITY BY PRODUCT"}, false},
        {"sum of three keys, NXTWK1", {"SUM UNITS BY REGION BY CITY BY PRODUCT"}, true},
        {"print, NXTWK1", {"PRINT UNITS BY REGION BY CITY"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.request, 5);
        ASSERT_EQ(error(), 0);
        const auto srt = engineBlock<SRTBLK>();
        ASSERT_GT(srt.finalStringBlock(), 0);
        const auto want = testing::sortedImages();
        const auto chain = finalChain();
        auto mat = engineBlock<MATBLK>();
        std::memset(mat.origin() + 368, 0, 2 * (static_cast<size_t>(srt.sortLevels()) + 1));

        const int32_t recordBytes = 4 * srt.recordLength();
        MatrixCursor cursor{mat.outputBuffer(), 0, 0, srt.finalStringBlock()};
        std::vector<std::byte> image(static_cast<size_t>(recordBytes));
        std::vector<std::vector<std::byte>> got;
        const std::byte* wrk = engineBlock<WRKARE>().origin();
        while (const int32_t at = c.freeing ? NXTWK1(cursor, recordBytes) : NXTWRK(cursor, recordBytes)) {
            int16_t first = 0;
            std::memcpy(&first, wrk + at, 2);
            ASSERT_TRUE(first >= 1 && first <= srt.sortLevels()) << "entry " << got.size();
            const int32_t from = 4 * (srt.key(first).recordPosition() - 1);
            std::memcpy(image.data() + from, wrk + at + 4, static_cast<size_t>(recordBytes - from));
            got.push_back(image);
        }
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
        int32_t held = 0;
        for (const int32_t b : chain)
            held += mat.inlineBit(b) ? 1 : 0;
        EXPECT_EQ(held, c.freeing ? 0 : static_cast<int32_t>(chain.size()));
    }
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
        // Table entries of SRTBLK +240 4-byte units, the ACROSS value first.
        std::vector<std::string> table;
        const std::byte* wrk = engineBlock<WRKARE>().origin();
        for (int32_t e = 0; e < srt.acrossColumns(); ++e)
            table.emplace_back(reinterpret_cast<const char*>(wrk) + 4 * (int64_t{srt.acrossTableStart()} - 1) +
                                   4 * int64_t{srt.acrossRowWidth()} * e,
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
        EXPECT_EQ(engineBlock<RETCNT>().reportLines(),
                  static_cast<int32_t>(groupsBy<std::string>(sales_, [](const Sale& s) { return s.region; }).size()));
    }
}

TEST_F(SortMergeTest, CollatingTableOrdersAlphanumericKeys)
{
    // A table that turns the alphabet round: Z first, A last.
    std::array<uint8_t, 256> reversed{};
    for (int b = 0; b < 256; ++b)
        reversed[static_cast<size_t>(b)] = static_cast<uint8_t>(b >= 'A' && b <= 'Z' ? 'Z' - (b - 'A') : b);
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
