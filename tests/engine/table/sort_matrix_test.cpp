// Tests of the load phase's index: requests over a generated file of a few thousand records run
// through REQCTL, SETSRT and GOSORT, the rows read back from the index in the work area (or the
// final string) and checked against an independent sort of the generated records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/blocks/lvlblk.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/wrkare.h"
#include "engine/table/key_bytes.h"
#include "platform/engine/work_file.h"
#include "request_fixture.h"
#include "sorted_rows.h"

extern "C" void REQCTL();
extern "C" void SETSRT();
extern "C" void GOSORT();

namespace zolva::engine::table {
namespace {

using testing::expectRows;
using testing::RequestFixture;
using testing::Row;
using testing::rowOf;

// The generated file: fixed records of 37 characters and a line end.
constexpr const char* kMaster =
    "FILENAME=LOADS, SUFFIX=FIX, $\n"
    "SEGNAME=LOADS, SEGTYPE=S0, $\n"
    "FIELDNAME=REGION, ALIAS=RGN, USAGE=A5,  ACTUAL=A5,  $\n"
    "FIELDNAME=CITY,   ALIAS=CTY, USAGE=A12, ACTUAL=A12, $\n"
    "FIELDNAME=ITEM,   ALIAS=ITM, USAGE=A6,  ACTUAL=A6,  $\n"
    "FIELDNAME=UNITS,  ALIAS=UNT, USAGE=I7,  ACTUAL=A7,  $\n"
    "FIELDNAME=SERIAL, ALIAS=SER, USAGE=I7,  ACTUAL=A7,  $\n";

// Sums near the ends of the int32, in groups met in turn: A overflows and keeps the mark, B comes
// back into range, C ends on the mark's own value; D adds doubles.
constexpr const char* kSumsMaster =
    "FILENAME=SUMS, SUFFIX=FIX, $\n"
    "SEGNAME=SUMS, SEGTYPE=S0, $\n"
    "FIELDNAME=KIND, ALIAS=K, USAGE=A1, ACTUAL=A1, $\n"
    "FIELDNAME=TALLY, ALIAS=T, USAGE=I9, ACTUAL=A11, $\n"
    "FIELDNAME=AMOUNT, ALIAS=M, USAGE=D12.2, ACTUAL=A12, $\n";
constexpr const char* kSums =
    "A 2000000000         0.1\n"
    "B 2000000000         0.1\n"
    "C-2147483647         0.1\n"
    "D          1         0.1\n"
    "A 2000000000         0.2\n"
    "B-2000000000         0.2\n"
    "C         -1         0.2\n"
    "D          2         0.2\n"
    "A          5         0.3\n"
    "B          7         0.3\n"
    "C          0         0.3\n"
    "D          3         0.3\n";

struct Line {
    std::string region, city, item;
    int32_t units = 0;
    int32_t serial = 0;  // the record's number in the file, from 1
};

// 6000 records: 4 regions, 12 cities, 2500 items, in an order that puts most new keys between
// existing ones.
std::vector<Line> makeLines()
{
    static const char* regions[] = {"EAST ", "WEST ", "NORTH", "SOUTH"};
    static const char* cities[] = {"ALDER BAY   ", "BRANT FORD  ", "CALDER VALE ", "DUNMORE     ",
                                   "ELM CROSS   ", "FENWICK     ", "GARTH       ", "HOLLIS PARK ",
                                   "IVY MOUNT   ", "JARROW      ", "KESTON      ", "LINDEN      "};
    std::vector<Line> lines;
    uint32_t r = 12345;
    for (int32_t i = 1; i <= 6000; ++i) {
        r = r * 1103515245u + 12345u;
        const uint32_t x = r >> 8;
        char item[8];
        std::snprintf(item, sizeof item, "I%05u", static_cast<unsigned>(x % 2500));
        lines.push_back(
            {regions[(x >> 12) % 4], cities[(x >> 14) % 12], item, static_cast<int32_t>(1 + (x >> 4) % 999), i});
    }
    return lines;
}

// What the index in the work area says: its rows in order, and whether every entry shares the
// address of each upper level with the entry before it exactly when the keys are equal there.
struct IndexReading {
    std::vector<Row> rows;
    bool prefixesShared = true;
};

IndexReading readIndex()
{
    const auto srt = engineBlock<SRTBLK>();
    const int32_t n = srt.sortLevels();
    const int32_t recordBytes = 4 * srt.recordLength();
    std::vector<int32_t> offset(static_cast<size_t>(n) + 2);
    for (int32_t lv = 1; lv <= n; ++lv)
        offset[static_cast<size_t>(lv)] = 4 * (srt.key(lv).recordPosition() - 1);
    offset[static_cast<size_t>(n) + 1] = recordBytes;
    const std::byte* wrk = engineBlock<WRKARE>().origin();
    const std::byte* arena = engineArena().base();
    const int32_t entries = (srt.levelTableStart() - srt.matrixEnd()) / n + 1;
    IndexReading reading;
    std::vector<std::byte> image(static_cast<size_t>(recordBytes));
    std::vector<ArenaOffset> previous;
    for (int32_t j = 0; j < entries; ++j) {
        const std::byte* entry = wrk + 4 * (int64_t{srt.levelTableStart()} - 1) - 4 * int64_t{n} * j;
        std::vector<ArenaOffset> slots(static_cast<size_t>(n));
        std::memcpy(slots.data(), entry, 4 * static_cast<size_t>(n));
        for (int32_t lv = 1; lv <= n && slots[static_cast<size_t>(lv - 1)] != 0; ++lv) {
            const bool deepest = lv == n || slots[static_cast<size_t>(lv)] == 0;
            const int32_t from = offset[static_cast<size_t>(lv)];
            const int32_t to = deepest ? recordBytes : offset[static_cast<size_t>(lv) + 1];
            std::memcpy(image.data() + from, arena + slots[static_cast<size_t>(lv - 1)],
                        static_cast<size_t>(to - from));
        }
        reading.rows.push_back(rowOf(image));
        if (j > 0) {
            const auto& before = reading.rows[static_cast<size_t>(j) - 1].keys;
            const auto& now = reading.rows.back().keys;
            bool equalSoFar = true;
            for (size_t lv = 0; lv + 1 < slots.size() && lv < now.size(); ++lv) {
                equalSoFar = equalSoFar && before[lv] == now[lv];
                if ((slots[lv] == previous[lv]) != equalSoFar)
                    reading.prefixesShared = false;
            }
        }
        previous = slots;
    }
    return reading;
}

class SortMatrixTest : public RequestFixture {
protected:
    static void SetUpTestSuite()
    {
        RequestFixture::SetUpTestSuite();
        std::string pattern = (std::filesystem::temp_directory_path() / "sort_matrix_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder() = pattern;
        std::ofstream(folder() + "/LOADS.MAS") << kMaster;
        std::ofstream(folder() + "/SUMS.MAS") << kSumsMaster;
        std::ofstream(folder() + "/SUMS.FTM") << kSums;
        std::ofstream data(folder() + "/LOADS.FTM");
        for (const auto& l : lines()) {
            char text[64];
            std::snprintf(text, sizeof text, "%s%s%s%7d%7d\n", l.region.c_str(), l.city.c_str(), l.item.c_str(),
                          l.units, l.serial);
            data << text;
        }
        setenv("ZOLPATH", (folder() + ":" + ZOLVA_EXAMPLES).c_str(), 1);
    }

    static void TearDownTestSuite()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder(), ignored);
        setenv("ZOLPATH", ZOLVA_EXAMPLES, 1);
    }

    static std::string& folder()
    {
        static std::string path;
        return path;
    }

    static const std::vector<Line>& lines()
    {
        static const std::vector<Line> generated = makeLines();
        return generated;
    }

    // Runs the request; slices > 0 cuts the work area to that many pages of 4 KiB, so that the
    // value area claims pages and the index fills sooner.
    void run(std::vector<std::string> request, int32_t slices, const std::string& file = "LOADS")
    {
        again();
        request.insert(request.begin(), "TABLE FILE " + file);
        request.emplace_back("END");
        prepare(std::move(request));
        REQCTL();
        if (slices > 0) {
            auto lvl = engineBlock<LVLBLK>();
            lvl.setSliceSize(1024);
            lvl.setBlockSize(4096);
            lvl.setBaseCount(slices);
            lvl.setDepth(slices);
        }
        SETSRT();
        GOSORT();
    }

    // The rows as the output pass reads them: the final string, else the index.
    std::vector<Row> sortedRows(bool& prefixesShared)
    {
        prefixesShared = true;
        if (engineBlock<SRTBLK>().finalStringBlock() != 0)
            return testing::sortedRows();
        IndexReading reading = readIndex();
        prefixesShared = reading.prefixesShared;
        return reading.rows;
    }
};

// Every record its own line, records equal in the keys in file order; in one load (the index in
// the work area is what the output pass reads) and through strings in the work file.
TEST_F(SortMatrixTest, PrintedLinesKeepFileOrderWithinEqualKeys)
{
    struct Case {
        const char* name;
        bool descendingCity;
        int32_t slices;
        bool throughStrings;
    };
    const Case cases[] = {
        {"one load", false, 0, false},
        {"one load, descending city", true, 0, false},
        {"strings in the work file", false, 12, true},
        {"strings in the work file, descending city", true, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run({"PRINT UNITS SERIAL", "BY REGION", c.descendingCity ? "BY HIGHEST CITY" : "BY CITY"}, c.slices);
        ASSERT_EQ(error(), 0);
        ASSERT_EQ(engineBlock<SRTBLK>().finalStringBlock() != 0, c.throughStrings);
        auto expected = lines();
        std::stable_sort(expected.begin(), expected.end(), [&](const Line& a, const Line& b) {
            if (a.region != b.region)
                return a.region < b.region;
            return c.descendingCity ? a.city > b.city : a.city < b.city;
        });
        std::vector<Row> want;
        for (const auto& l : expected)
            want.push_back({{l.region, l.city}, {double(l.units), double(l.serial)}, {1, 1}});
        bool prefixesShared = false;
        expectRows(sortedRows(prefixesShared), want);
        EXPECT_TRUE(prefixesShared);
        EXPECT_EQ(engineBlock<RETCNT>().reportLines(), 6000);
    }
}

// Thousands of groups whose keys arrive in no order: every group once, in key order, with its
// sum and count; the upper levels' group records shared by their entries.
TEST_F(SortMatrixTest, ManyGroupsAreFoundAndAggregated)
{
    using Key = std::tuple<std::string, std::string, std::string>;
    struct Case {
        const char* name;
        std::vector<std::string> request;
        bool descendingItem;
        int32_t slices;
        bool throughStrings;
    };
    const Case cases[] = {
        {"item alone", {"SUM UNITS", "BY ITEM"}, false, 0, false},
        {"item alone, descending", {"SUM UNITS", "BY HIGHEST ITEM"}, true, 0, false},
        {"region and item", {"SUM UNITS", "BY REGION", "BY ITEM"}, false, 0, false},
        {"region and descending item", {"SUM UNITS", "BY REGION", "BY HIGHEST ITEM"}, true, 0, false},
        {"region and item, strings in the work file", {"SUM UNITS", "BY REGION", "BY ITEM"}, false, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.request, c.slices);
        ASSERT_EQ(error(), 0);
        ASSERT_EQ(engineBlock<SRTBLK>().finalStringBlock() != 0, c.throughStrings);
        const bool byRegion = c.request.size() == 3;
        std::map<Key, std::pair<int32_t, int32_t>> groups;
        for (const auto& l : lines()) {
            auto& g = groups[Key{byRegion ? l.region : "", l.item, ""}];
            g.first += l.units;
            ++g.second;
        }
        std::vector<std::pair<Key, std::pair<int32_t, int32_t>>> ordered(groups.begin(), groups.end());
        if (c.descendingItem)
            std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
                if (std::get<0>(a.first) != std::get<0>(b.first))
                    return std::get<0>(a.first) < std::get<0>(b.first);
                return std::get<1>(a.first) > std::get<1>(b.first);
            });
        std::vector<Row> want;
        for (const auto& [k, g] : ordered) {
            Row r{{}, {double(g.first)}, {g.second}};
            if (byRegion)
                r.keys.push_back(std::get<0>(k));
            r.keys.push_back(std::get<1>(k));
            want.push_back(r);
        }
        ASSERT_GT(want.size(), 2000u);
        bool prefixesShared = false;
        expectRows(sortedRows(prefixesShared), want);
        EXPECT_TRUE(prefixesShared);
        EXPECT_EQ(engineBlock<RETCNT>().reportLines(), static_cast<int32_t>(want.size()));
    }
}

// Groups met again and again in no order, also as neighbours in the file: each group found
// again from its keys adds every record once, whatever the aggregation (sums of integers, the
// largest and smallest value, counts) and the keys (text or integers), with groups opened
// between the visits.
TEST_F(SortMatrixTest, GroupsMetAgainAddEveryRecordOnce)
{
    enum Second { city, units };
    struct Case {
        const char* name;
        std::vector<std::string> request;
        bool cityFirst;
        Second second;
        int32_t slices;
        size_t groups;  // few beside the 6000 records: each is met again and again
    };
    const Case cases[] = {
        {"region and city", {"SUM UNITS SERIAL", "BY REGION", "BY CITY"}, false, city, 0, 48},
        {"city and region", {"SUM UNITS SERIAL", "BY CITY", "BY REGION"}, true, city, 0, 48},
        {"largest, smallest, count",
         {"SUM MAX.UNITS MIN.SERIAL CNT.UNITS", "BY REGION", "BY CITY"},
         false,
         city,
         0,
         48},
        {"region and city, a work area of a few pages",
         {"SUM UNITS SERIAL", "BY REGION", "BY CITY"},
         false,
         city,
         3,
         48},
        {"integer units", {"SUM UNITS SERIAL", "BY UNITS"}, false, units, 0, 995},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.request, c.slices);
        ASSERT_EQ(error(), 0);
        struct Group {
            int32_t units = 0, serials = 0, count = 0, most = INT32_MIN, least = INT32_MAX;
        };
        // Region and city (in the request's order), or the units alone in numeric order.
        std::map<std::tuple<std::string, int32_t, std::string>, Group> groups;
        for (const auto& l : lines()) {
            Group& g = c.second == units ? groups[{"", l.units, ""}]
                       : c.cityFirst     ? groups[{l.city, 0, l.region}]
                                         : groups[{l.region, 0, l.city}];
            g.units += l.units;
            g.serials += l.serial;
            ++g.count;
            g.most = std::max(g.most, l.units);
            g.least = std::min(g.least, l.serial);
        }
        const bool extremes = c.request[0].find("MAX.") != std::string::npos;
        std::vector<Row> want;
        for (const auto& [k, g] : groups) {
            const std::vector<std::string> keys = c.second == units
                                                      ? std::vector<std::string>{std::to_string(std::get<1>(k))}
                                                      : std::vector<std::string>{std::get<0>(k), std::get<2>(k)};
            if (extremes)
                want.push_back({keys, {double(g.most), double(g.least), double(g.count)}, {1, 1, g.count}});
            else
                want.push_back({keys, {double(g.units), double(g.serials)}, {g.count, g.count}});
        }
        ASSERT_EQ(want.size(), c.groups);
        bool prefixesShared = false;
        expectRows(sortedRows(prefixesShared), want);
        EXPECT_TRUE(prefixesShared);
        EXPECT_EQ(engineBlock<RETCNT>().reportLines(), static_cast<int32_t>(want.size()));
    }
}

// Integer sums that leave the int32 keep the overflow mark however many records follow, a sum
// that comes back into range on the way is exact, and the doubles add as the engine adds them.
TEST_F(SortMatrixTest, IntegerSumsPastTheirRangeKeepTheOverflowMark)
{
    run({"SUM TALLY AMOUNT", "BY KIND"}, 0, "SUMS");
    ASSERT_EQ(error(), 0) << terminalText();
    EXPECT_EQ(engineBlock<RETCNT>().recordsRetrieved(), 12) << terminalText();
    const double mark = INT32_MIN;
    const std::vector<Row> want = {
        {{"A"}, {mark, 0.1 + 0.2 + 0.3}, {3, 3}},
        {{"B"}, {7, 0.1 + 0.2 + 0.3}, {3, 3}},
        {{"C"}, {mark, 0.1 + 0.2 + 0.3}, {3, 3}},
        {{"D"}, {6, 0.1 + 0.2 + 0.3}, {3, 3}},
    };
    bool prefixesShared = false;
    expectRows(sortedRows(prefixesShared), want);
}

// A work area in which the value area claims pages of the level stack as it goes: the groups cut
// before and after each claim are all in the index, in order; with too few pages the load stops
// with the value area full and the rest goes through strings.
TEST_F(SortMatrixTest, GroupsCutAcrossPageClaimsStayInOrder)
{
    struct Case {
        const char* name;
        int32_t slices;
        bool throughStrings;
    };
    const Case cases[] = {
        {"one load, a few claims", 130, false},
        {"one load, many claims", 50, false},
        {"value area full, strings", 40, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run({"SUM UNITS", "BY CITY", "BY ITEM"}, c.slices);
        ASSERT_EQ(error(), 0);
        const auto srt = engineBlock<SRTBLK>();
        ASSERT_EQ(srt.finalStringBlock() != 0, c.throughStrings);
        if (!c.throughStrings) {
            EXPECT_LT(engineBlock<LVLBLK>().depth(), srt.setupDepth()) << "the load claimed no page";
        }
        std::map<std::pair<std::string, std::string>, std::pair<int32_t, int32_t>> groups;
        for (const auto& l : lines()) {
            auto& g = groups[{l.city, l.item}];
            g.first += l.units;
            ++g.second;
        }
        std::vector<Row> want;
        for (const auto& [k, g] : groups)
            want.push_back({{k.first, k.second}, {double(g.first)}, {g.second}});
        bool prefixesShared = false;
        expectRows(sortedRows(prefixesShared), want);
        EXPECT_TRUE(prefixesShared);
    }
}

}  // namespace
}  // namespace zolva::engine::table

namespace zolva::engine::table {
namespace {

// Keys that order as their bytes compare eight at a time and then one at a time: the order is
// that of the unsigned bytes, wherever the first difference lies and whatever the length.
TEST(KeyBytesTest, KeysOrderAsTheirUnsignedBytesAtEveryLengthAndPlace)
{
    for (int32_t length = 0; length <= 20; ++length) {
        for (int32_t at = 0; at < length; ++at) {
            for (const auto& [low, high] : {std::pair{0x41, 0x42}, std::pair{0x7F, 0x80}, std::pair{0x00, 0xFF}}) {
                SCOPED_TRACE("length " + std::to_string(length) + ", difference at " + std::to_string(at));
                std::vector<std::byte> a(static_cast<size_t>(length), std::byte{'K'}), b = a;
                a[static_cast<size_t>(at)] = std::byte(low);
                b[static_cast<size_t>(at)] = std::byte(high);
                // A later byte that orders the other way must not decide.
                if (at + 1 < length) {
                    a[static_cast<size_t>(length - 1)] = std::byte{0xFF};
                    b[static_cast<size_t>(length - 1)] = std::byte{0x00};
                }
                EXPECT_LT(compareKeyBytes(a.data(), b.data(), length), 0);
                EXPECT_GT(compareKeyBytes(b.data(), a.data(), length), 0);
                EXPECT_EQ(compareKeyBytes(a.data(), a.data(), length), 0);
            }
        }
    }
}

}  // namespace
}  // namespace zolva::engine::table
