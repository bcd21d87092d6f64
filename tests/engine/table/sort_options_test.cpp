// Tests of the sort's options: the operator codes, IN-GROUPS-OF, RANKED BY and HIGHEST/LOWEST n,
// the ACROSS value table with its column totals, the combination of two groups met in a merge,
// and the alignment of parallel-path lines. Whole requests run through REQCTL, SETSRT and GOSORT
// on the sample files; the rows are read back as the output pass finds them and checked against
// the test's own reading of the data files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/wrkare.h"
#include "platform/engine/packed_decimal.h"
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
using testing::keyNumber;
using testing::RequestFixture;
using testing::sortedImages;
using testing::valueAt;

// ---- The data files, read by the test ----

struct Sale {
    std::string region, city, product;
    int32_t units = 0;
    double price = 0;
    std::optional<int32_t> returns;  // blank = missing
    int32_t sequence = 0;            // the record's number in the file, from 1
};

std::vector<Sale> readSales()
{
    std::vector<Sale> sales;
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 55)
            continue;
        Sale s;
        s.region = line.substr(0, 5);
        s.city = line.substr(9, 12);
        s.product = line.substr(21, 3);
        s.units = std::stoi(line.substr(40, 5));
        s.price = std::stod(line.substr(45, 7));
        if (line.substr(52, 3) != "   ")
            s.returns = std::stoi(line.substr(52, 3));
        s.sequence = static_cast<int32_t>(sales.size()) + 1;
        sales.push_back(s);
    }
    return sales;
}

struct Employee {
    std::string dept, id, job;
    std::vector<double> gross;  // the pay records in file order
};

std::vector<Employee> readEmployees()
{
    std::vector<Employee> staff;
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/EMPLOYEE.FTM");
    std::string line, dept;
    while (std::getline(in, line)) {
        if (line.starts_with("D"))
            dept = line.substr(1, 4);
        else if (line.starts_with("E"))
            staff.push_back({dept, line.substr(1, 5), line.substr(39, 3), {}});
        else if (line.starts_with("P") && !staff.empty())
            staff.back().gross.push_back(std::stod(line.substr(9, 9)));
    }
    return staff;
}

std::map<std::string, std::string> readJobs()
{
    std::map<std::string, std::string> jobs;
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/JOBS.FTM");
    std::string line;
    while (std::getline(in, line))
        if (line.size() >= 23)
            jobs[line.substr(0, 3)] = line.substr(3, 20);
    return jobs;
}

// ---- The rows of the sort, as the output pass reads them ----

// One row: its key values as text (numbers printed, the sequence level left out) and, per display
// descriptor that holds a value in the record, its value (a number by its type, or a text) and
// its count word (a single-precision count for PCT.CNT).
struct Row {
    std::vector<std::string> keys;
    std::vector<double> values;
    std::vector<std::string> texts;
    std::vector<double> counts;
};

bool operator==(const Row& a, const Row& b)
{
    if (a.keys != b.keys || a.texts != b.texts || a.values.size() != b.values.size() ||
        a.counts.size() != b.counts.size())
        return false;
    for (size_t i = 0; i < a.values.size(); ++i)
        if (std::fabs(a.values[i] - b.values[i]) > 0.005 + 1e-6 * std::fabs(b.values[i]))
            return false;
    // An expected count below 0 asks only for a value to be there.
    for (size_t i = 0; i < a.counts.size(); ++i)
        if (b.counts[i] < 0 ? a.counts[i] <= 0 : std::fabs(a.counts[i] - b.counts[i]) > 0.001)
            return false;
    return true;
}

void PrintTo(const Row& r, std::ostream* os)
{
    for (const auto& k : r.keys)
        *os << '[' << k << ']';
    for (size_t i = 0; i < r.values.size(); ++i)
        *os << ' ' << (r.texts[i].empty() ? std::to_string(r.values[i]) : '"' + r.texts[i] + '"') << '/' << r.counts[i];
}

// Operators 11, 12, 13 and 15 keep no value in the sort record.
bool keepsValue(const SRTKEY& d)
{
    const int16_t op = d.orderOrOperator();
    return op <= 10 || op == 14 || op == 16;
}

// The row of a full sort-record image.
Row rowOf(const std::byte* image)
{
    const auto srt = engineBlock<SRTBLK>();
    Row row;
    for (int32_t lv = 1; lv <= srt.sortLevels(); ++lv) {
        if (lv == srt.sequenceLevel())
            continue;
        const SRTKEY k = srt.key(lv);
        const std::byte* key = image + 4 * (k.recordPosition() - 1);
        if (k.dataType() == 1)
            row.keys.push_back(std::to_string(valueAt<int32_t>(key)));
        else if (k.dataType() == 3)
            row.keys.push_back(keyNumber(valueAt<double>(key)));
        else if (k.dataType() == 4)
            row.keys.push_back(std::to_string(
                static_cast<int64_t>(packedToInteger({key, static_cast<size_t>(k.internalLength())}).value_or(-1))));
        else
            row.keys.emplace_back(reinterpret_cast<const char*>(key), static_cast<size_t>(k.internalLength()));
    }
    for (int32_t i = 1; i <= srt.descriptorCount(); ++i) {
        const SRTKEY d = srt.descriptor(i);
        if (!keepsValue(d))
            continue;
        const std::byte* value = image + 4 * (d.recordPosition() - 1);
        const std::byte* count = image + 4 * (d.lastVerbOrCount() - 1);
        double v = 0;
        std::string text;
        switch (d.dataType()) {
            case 1:
                v = valueAt<int32_t>(value);
                break;
            case 2:
                v = valueAt<float>(value);
                break;
            case 3:
                v = valueAt<double>(value);
                break;
            case 4: {
                // The digits without the scale (cents of a P15.2 amount); "overflow" for no number.
                const auto digits = packedToInteger({value, static_cast<size_t>(d.internalLength())});
                if (digits)
                    v = static_cast<double>(*digits);
                else
                    text = "overflow";
                break;
            }
            default:
                text.assign(reinterpret_cast<const char*>(value), static_cast<size_t>(d.internalLength()));
        }
        row.values.push_back(v);
        row.texts.push_back(text);
        row.counts.push_back(d.orderOrOperator() == 16 ? valueAt<float>(count) : valueAt<int32_t>(count));
    }
    return row;
}

// The rows as the output pass reads them.
std::vector<Row> sortedRows()
{
    std::vector<Row> rows;
    for (const auto& image : sortedImages())
        rows.push_back(rowOf(image.data()));
    return rows;
}

// A numeric value with its count; a text value with its count.
struct Cell {
    Cell(double v, double c, std::string t = {}) : value(v), count(c), text(std::move(t)) {}
    double value = 0;
    double count = 0;
    std::string text;
};

Row row(std::vector<std::string> keys, std::vector<Cell> cells)
{
    Row r{std::move(keys), {}, {}, {}};
    for (const auto& c : cells) {
        r.values.push_back(c.value);
        r.texts.push_back(c.text);
        r.counts.push_back(c.count);
    }
    return r;
}

// What the operators make of a group of sales.
struct Aggregates {
    explicit Aggregates(const std::vector<Sale>& g)
    {
        for (const auto& s : g) {
            units += s.units;
            squares += double(s.units) * s.units;
            prices += s.price;
            priceSquares += s.price * s.price;
            maxPrice = std::max(maxPrice, s.price);
            minPrice = std::min(minPrice, s.price);
            lowestCity = lowestCity.empty() ? s.city : std::min(lowestCity, s.city);
        }
        n = static_cast<double>(g.size());
        first = g.front();
        last = g.back();
    }
    double n = 0, units = 0, squares = 0, prices = 0, priceSquares = 0;
    double maxPrice = -1e300, minPrice = 1e300;
    std::string lowestCity;
    Sale first, last;
};

class SortOptionsTest : public RequestFixture {
protected:
    // Runs a request; slices > 0 cuts the work area to that many pages of 4 KiB so that the
    // records do not fit one load, with work-file blocks of blockBytes.
    void run(const std::string& file, std::vector<std::string> lines, int32_t slices = 0, int32_t blockBytes = 4096,
             int32_t sliceUnits = 1024)
    {
        // Each request has its own work file, as the driver's release step leaves it.
        endRequestWorkFile();
        again();
        lines.insert(lines.begin(), "TABLE FILE " + file);
        lines.emplace_back("END");
        prepare(std::move(lines));
        REQCTL();
        if (slices > 0) {
            auto lvl = engineBlock<LVLBLK>();
            lvl.setSliceSize(sliceUnits);
            lvl.setBlockSize(blockBytes);
            lvl.setBaseCount(slices);
            lvl.setDepth(slices);
        }
        SETSRT();
        GOSORT();
    }

    const std::vector<Sale> sales_ = readSales();
};

// ---- Operator codes ----

// In one load the groups are built and accumulated (NEWGRP, TSTKEY); with a work area of a few
// pages the groups span loads and the merge combines their parts (AGGREC).
TEST_F(SortOptionsTest, EveryOperatorCodeAggregatesAsTheDataFileSays)
{
    ASSERT_EQ(sales_.size(), 432u);
    using Key = std::vector<std::string>;
    const auto byCityProduct = groupsBy<Key>(sales_, [](const Sale& s) { return Key{s.city, s.product}; });
    const auto byRegionProduct = groupsBy<Key>(sales_, [](const Sale& s) { return Key{s.region, s.product}; });
    // MAX. and MIN. keep the count 1 in a load; when two parts meet, the count grows by the other
    // part's whenever that part's value wins, so across loads only its presence is checked.
    const double anyCount = -1;
    struct Case {
        std::string name;
        std::string request;
        const std::map<Key, std::vector<Sale>>* groups;
        std::function<std::vector<Cell>(const Aggregates&, bool)> cells;
    };
    const std::vector<Case> cases = {
        {"sum operators on an integer field: ASQ. TOT. PCT. RPCT, and CNT. PCT.CNT",
         "SUM ASQ.UNITS TOT.UNITS PCT.UNITS RPCT.UNITS CNT.UNITS PCT.CNT.UNITS BY CITY BY PRODUCT", &byCityProduct,
         [](const Aggregates& a, bool) {
             // CNT. and PCT.CNT keep their count in the value's own unit.
             return std::vector<Cell>{{a.squares, a.n}, {a.units, a.n}, {a.units, a.n},
                                      {a.units, a.n},   {a.n, a.n},     {a.n, a.n}};
         }},
        {"a double-precision field: AVE. ASQ. MAX. MIN. PCT.",
         "SUM AVE.UNIT_PRICE ASQ.UNIT_PRICE MAX.UNIT_PRICE MIN.UNIT_PRICE PCT.UNIT_PRICE BY CITY BY PRODUCT",
         &byCityProduct,
         [&](const Aggregates& a, bool merged) {
             const double one = merged ? anyCount : 1;
             return std::vector<Cell>{
                 {a.prices, a.n}, {a.priceSquares, a.n}, {a.maxPrice, one}, {a.minPrice, one}, {a.prices, a.n}};
         }},
        {"an alphanumeric field: no operator keeps the last value, FST. the first, LST. the last, MIN. the lowest",
         "SUM CITY FST.CITY LST.CITY MIN.CITY BY REGION BY PRODUCT", &byRegionProduct,
         [&](const Aggregates& a, bool merged) {
             return std::vector<Cell>{{0, double(a.last.sequence), a.last.city},
                                      {0, double(a.first.sequence), a.first.city},
                                      {0, double(a.last.sequence), a.last.city},
                                      {0, merged ? anyCount : 1, a.lowestCity}};
         }},
    };
    for (const auto& c : cases)
        for (const int32_t slices : {0, 5}) {
            SCOPED_TRACE(c.name + (slices > 0 ? ", groups spanning loads" : ""));
            run("SALES", {c.request}, slices);
            ASSERT_EQ(error(), 0);
            if (slices > 0) {
                EXPECT_GT(engineBlock<RETCNT>().stringsWritten(), 1);
            }
            std::vector<Row> want;
            for (const auto& [key, g] : *c.groups)
                want.push_back(row(key, c.cells(Aggregates(g), slices > 0)));
            expectRows(sortedRows(), want);
            EXPECT_EQ(engineBlock<RETCNT>().reportLines(), static_cast<int32_t>(want.size()));
        }
}

// Packed decimal fields aggregate on their values, in one load and when the merge combines the
// parts of a group: sums and averages exact to the cent, MIN. and MAX. by value (a credit note is
// negative), ASQ. at the field's scale.
TEST_F(SortOptionsTest, PackedFieldsAggregateOnTheirValuesInTheLoadAndTheMerge)
{
    struct Entry {
        std::string branch, account;
        double quantity = 0, cents = 0;
    };
    std::map<std::pair<std::string, long>, std::vector<Entry>> groups;  // by account and quantity
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/LEDGER.FTM");
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 38)
            continue;
        const std::string amount = line.substr(25, 13);
        const Entry e{line.substr(0, 8), line.substr(8, 4), std::stod(line.substr(20, 5)),
                      std::round(std::stod(amount) * 100)};
        groups[{e.account, std::stol(line.substr(20, 5))}].push_back(e);
    }
    ASSERT_FALSE(groups.empty());
    for (const int32_t slices : {0, 5}) {
        SCOPED_TRACE(slices > 0 ? "groups spanning loads" : "one load");
        run("LEDGER", {"SUM AMOUNT AVE.AMOUNT MIN.AMOUNT MAX.AMOUNT ASQ.QUANTITY BY ACCOUNT BY QUANTITY"}, slices);
        ASSERT_EQ(error(), 0);
        if (slices > 0) {
            EXPECT_GT(engineBlock<RETCNT>().stringsWritten(), 1);
        }
        const double anyCount = -1;
        std::vector<Row> want;
        for (const auto& [key, g] : groups) {
            double sum = 0, squares = 0, lowest = g.front().cents, highest = g.front().cents;
            for (const Entry& e : g) {
                sum += e.cents;
                squares += e.quantity * e.quantity;
                lowest = std::min(lowest, e.cents);
                highest = std::max(highest, e.cents);
            }
            const double n = static_cast<double>(g.size());
            const double one = slices > 0 ? anyCount : 1;
            want.push_back(row({key.first, std::to_string(key.second)},
                               {{sum, n}, {sum, n}, {lowest, one}, {highest, one}, {squares, n}}));
        }
        expectRows(sortedRows(), want);
    }
}

// ---- Sort options ----

TEST_F(SortOptionsTest, SortOptionsGroupRankAndOrderTheKeys)
{
    const auto groupedUnits = [](const Sale& s) { return std::min(s.units - s.units % 10, 50); };
    const auto groupedPrice = [](const Sale& s) { return std::trunc(s.price / 5.0) * 5.0; };
    struct Case {
        std::string name;
        std::vector<std::string> request;
        std::function<std::vector<Row>()> expected;
    };
    const std::vector<Case> cases = {
        {"IN-GROUPS-OF with TOP on an integer key",
         {"SUM UNITS CNT.UNITS BY UNITS IN-GROUPS-OF 10 TOP 50"},
         [&] {
             std::vector<Row> rows;
             for (const auto& [k, g] : groupsBy<int32_t>(sales_, groupedUnits)) {
                 const Aggregates a(g);
                 rows.push_back(row({std::to_string(k)}, {{a.units, a.n}, {a.n, a.n}}));
             }
             return rows;
         }},
        {"IN-GROUPS-OF on a double-precision key",
         {"SUM UNITS BY UNIT_PRICE IN-GROUPS-OF 5.00"},
         [&] {
             std::vector<Row> rows;
             for (const auto& [k, g] : groupsBy<double>(sales_, groupedPrice)) {
                 const Aggregates a(g);
                 rows.push_back(row({keyNumber(k)}, {{a.units, a.n}}));
             }
             return rows;
         }},
        {"HIGHEST n sorts descending; the limit is the output's TOTAL test, every group is sorted",
         {"SUM UNITS BY HIGHEST 2 REGION"},
         [&] {
             std::vector<Row> rows;
             const auto groups = groupsBy<std::string>(sales_, [](const Sale& s) { return s.region; });
             for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
                 const Aggregates a(it->second);
                 rows.push_back(row({it->first}, {{a.units, a.n}}));
             }
             return rows;
         }},
        {"LOWEST n under a higher key",
         {"SUM UNITS BY REGION BY LOWEST 2 PRODUCT"},
         [&] {
             std::vector<Row> rows;
             using Pair = std::pair<std::string, std::string>;
             for (const auto& [k, g] : groupsBy<Pair>(sales_, [](const Sale& s) {
                      return Pair{s.region, s.product};
                  })) {
                 const Aggregates a(g);
                 rows.push_back(row({k.first, k.second}, {{a.units, a.n}}));
             }
             return rows;
         }},
        {"RANKED BY: the rank level comes first and holds no value yet, so the groups keep the BY order",
         {"SUM UNITS RANKED BY HIGHEST REGION"},
         [&] {
             std::vector<Row> rows;
             const auto groups = groupsBy<std::string>(sales_, [](const Sale& s) { return s.region; });
             for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
                 const Aggregates a(it->second);
                 rows.push_back(row({"0", it->first}, {{a.units, a.n}}));
             }
             return rows;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run("SALES", c.request);
        ASSERT_EQ(error(), 0);
        const auto want = c.expected();
        expectRows(sortedRows(), want);
        EXPECT_EQ(engineBlock<RETCNT>().reportLines(), static_cast<int32_t>(want.size()));
    }
}

// ---- The ACROSS value table ----

// One entry of the ACROSS value table: its key values as text, and its slots' contents by
// descriptor number.
struct AcrossEntry {
    std::vector<std::string> keys;
    std::map<int32_t, double> slots;
    bool operator==(const AcrossEntry& o) const
    {
        if (keys != o.keys || slots.size() != o.slots.size())
            return false;
        for (const auto& [d, v] : slots)
            if (!o.slots.contains(d) || std::fabs(o.slots.at(d) - v) > 0.005)
                return false;
        return true;
    }
};

void PrintTo(const AcrossEntry& e, std::ostream* os)
{
    for (const auto& k : e.keys)
        *os << '[' << k << ']';
    for (const auto& [d, v] : e.slots)
        *os << ' ' << d << '=' << v;
}

// The table as the output pass finds it: entries of SRTBLK +240 units, the keys first, each in
// whole units, the slots at the descriptors' ACROSS-row positions.
std::vector<AcrossEntry> acrossTable()
{
    const auto srt = engineBlock<SRTBLK>();
    const int32_t n = srt.sortLevels();
    const std::byte* table = engineBlock<WRKARE>().origin() + 4 * (int64_t{srt.acrossTableStart()} - 1);
    const int64_t width = 4 * int64_t{srt.acrossRowWidth()};
    std::vector<AcrossEntry> entries;
    for (int32_t e = 0; e < srt.acrossColumns(); ++e) {
        const std::byte* entry = table + width * e;
        AcrossEntry a;
        int32_t offset = 0;
        for (int32_t lv = n - srt.acrossLevels() + 1; lv <= n; ++lv) {
            const SRTKEY k = srt.key(lv);
            if (k.dataType() == 1)
                a.keys.push_back(std::to_string(valueAt<int32_t>(entry + offset)));
            else
                a.keys.emplace_back(reinterpret_cast<const char*>(entry + offset),
                                    static_cast<size_t>(k.internalLength()));
            offset += 4 * ((k.internalLength() + 3) / 4);
        }
        for (int32_t i = 1; i <= srt.descriptorCount(); ++i) {
            const SRTKEY d = srt.descriptor(i);
            if (d.positionWord() == 0)
                continue;
            const std::byte* slot = entry + 4 * (d.positionWord() - 1);
            a.slots[i] = d.dataType() == 2   ? valueAt<float>(slot)
                         : d.dataType() == 3 ? valueAt<double>(slot)
                                             : valueAt<int32_t>(slot);
        }
        entries.push_back(a);
    }
    return entries;
}

TEST_F(SortOptionsTest, AcrossTableHoldsTheColumnTotalsOfEveryValue)
{
    struct Case {
        std::string name;
        std::vector<std::string> request;
        int32_t slices;
        bool descending;
        bool twoLevels;
    };
    const Case cases[] = {
        {"one load",
         {"SUM PCT.UNITS TOT.UNITS UNITS PCT.CNT.UNITS PCT.UNIT_PRICE AVE.UNIT_PRICE BY REGION", "ACROSS PRODUCT"},
         0,
         false,
         false},
        {"totals summed over several loads",
         {"SUM PCT.UNITS TOT.UNITS UNITS PCT.CNT.UNITS PCT.UNIT_PRICE AVE.UNIT_PRICE BY REGION", "ACROSS PRODUCT"},
         5,
         false,
         false},
        {"descending values",
         {"SUM PCT.UNITS TOT.UNITS UNITS PCT.CNT.UNITS PCT.UNIT_PRICE AVE.UNIT_PRICE BY REGION",
          "ACROSS HIGHEST PRODUCT"},
         0,
         true,
         false},
        {"two ACROSS levels",
         {"SUM PCT.UNITS TOT.UNITS UNITS PCT.CNT.UNITS PCT.UNIT_PRICE AVE.UNIT_PRICE BY PRODUCT",
          "ACROSS REGION ACROSS CITY"},
         0,
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run("SALES", c.request, c.slices);
        ASSERT_EQ(error(), 0);
        if (c.slices > 0) {
            EXPECT_GT(engineBlock<RETCNT>().stringsWritten(), 1);
        }
        using Key = std::vector<std::string>;
        const auto groups = groupsBy<Key>(sales_, [&](const Sale& s) {
            return c.twoLevels ? Key{s.region, s.city} : Key{s.product};
        });
        std::vector<AcrossEntry> want;
        for (const auto& [k, g] : groups) {
            const Aggregates a(g);
            // PCT., TOT., PCT.CNT and PCT. of the price hold their column totals; the AVE. slot
            // starts empty for the output pass.
            want.push_back({k, {{1, a.units}, {2, a.units}, {4, a.n}, {5, a.prices}, {6, 0}}});
        }
        if (c.descending)
            std::reverse(want.begin(), want.end());
        const auto table = acrossTable();
        EXPECT_EQ(engineBlock<ACRBLK>().valueCombinations(), static_cast<int32_t>(want.size()));
        ASSERT_EQ(table.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(table[i], want[i]) << "entry " << i;
    }
}

TEST_F(SortOptionsTest, AcrossValuesBeyondTheTableEndTheSortWithMessage31)
{
    // 165 sale dates, 64 entries.
    run("SALES", {"SUM UNITS BY REGION ACROSS SALE_DATE"});
    EXPECT_EQ(error(), 1);
    EXPECT_EQ(engineBlock<REQSTS>().messageNumber(), 31);
    EXPECT_EQ(engineBlock<SRTBLK>().acrossColumns(), 64);
}

// ---- Parallel paths ----

// A line of the parallel-path report: the key, and the pay and the job description it holds.
struct Line {
    std::string key;
    std::optional<double> gross;
    std::optional<std::string> job;
    bool operator==(const Line& o) const
    {
        return key == o.key && job == o.job && gross.has_value() == o.gross.has_value() &&
               (!gross || std::fabs(*gross - *o.gross) < 0.005);
    }
};

void PrintTo(const Line& l, std::ostream* os)
{
    *os << '[' << l.key << "] " << (l.gross ? std::to_string(*l.gross) : "-") << ' ' << (l.job ? *l.job : "-");
}

TEST_F(SortOptionsTest, ParallelPathsShareLinesWithinEachKeyGroup)
{
    const auto staff = readEmployees();
    const auto jobs = readJobs();
    ASSERT_EQ(staff.size(), 42u);
    // The k-th pay and the k-th job of a key group share the k-th line.
    const auto expected = [&](bool byDepartment) {
        std::map<std::string, std::pair<std::vector<double>, std::vector<std::string>>> groups;
        for (const auto& e : staff) {
            auto& [pays, descs] = groups[byDepartment ? e.dept : e.id];
            pays.insert(pays.end(), e.gross.begin(), e.gross.end());
            if (jobs.contains(e.job))
                descs.push_back(jobs.at(e.job));
        }
        std::vector<Line> lines;
        for (const auto& [key, g] : groups)
            for (size_t k = 0; k < std::max(g.first.size(), g.second.size()); ++k)
                lines.push_back({key, k < g.first.size() ? std::optional(g.first[k]) : std::nullopt,
                                 k < g.second.size() ? std::optional(g.second[k]) : std::nullopt});
        return lines;
    };
    struct Case {
        std::string name;
        std::string by;
        int32_t slices;
        int32_t blockBytes;
        int32_t sliceUnits = 1024;
    };
    const Case cases[] = {
        {"one load, by employee", "EMP_ID", 0, 4096},
        {"key groups across loads whose lines already pair, by employee", "EMP_ID", 4, 4096},
        {"a job alone on a line of a later load moves up, its line is dropped", "EMP_ID", 20, 512, 128},
        {"one load, by department", "DEPT_CODE", 0, 4096},
        {"key groups across loads, by department", "DEPT_CODE", 4, 4096},
        {"key groups across loads and blocks of a few lines, by department", "DEPT_CODE", 5, 256},
        {"key groups across many loads, by department", "DEPT_CODE", 20, 512, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run("EMPLOYEE", {"PRINT GROSS JOB_DESC BY " + c.by}, c.slices, c.blockBytes, c.sliceUnits);
        ASSERT_EQ(error(), 0) << terminalText();
        if (c.slices > 0) {
            EXPECT_GT(engineBlock<RETCNT>().stringsWritten(), 1);
            EXPECT_NE(engineBlock<SRTBLK>().finalStringBlock(), 0);
        }
        std::vector<Line> got;
        for (const auto& r : sortedRows()) {
            ASSERT_EQ(r.values.size(), 2u);
            got.push_back({r.keys[0], r.counts[0] != 0 ? std::optional(r.values[0]) : std::nullopt,
                           r.counts[1] != 0 ? std::optional(r.texts[1]) : std::nullopt});
        }
        const auto want = expected(c.by == "DEPT_CODE");
        EXPECT_EQ(got.size(), want.size());
        for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
            if (!(got[i] == want[i])) {
                ADD_FAILURE() << "line " << i << " is " << ::testing::PrintToString(got[i]) << ", expected "
                              << ::testing::PrintToString(want[i]);
                break;
            }
        EXPECT_EQ(engineBlock<RETCNT>().reportLines(), static_cast<int32_t>(want.size()));
    }
}

}  // namespace
}  // namespace zolva::engine::table
