// Missing values in the sort: SALES's RETURNS may be missing (blank in the data file), and the
// sorted groups must neither count nor fold a missing value; checked against the test's own
// reading of examples/SALES.FTM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/blocks/fldtab.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/wrkare.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/work_file.h"
#include "request_fixture.h"
#include "sorted_rows.h"

extern "C" void REQCTL();
extern "C" void SETSRT();
extern "C" void GOSORT();

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;
using testing::sortedImages;
using testing::valueAt;

// What SALES.FTM holds per region: the records, and the RETURNS that are not blank.
struct Region {
    int32_t records = 0;
    std::vector<int32_t> returns;
};

std::map<std::string, Region> readRegions()
{
    std::map<std::string, Region> regions;
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() < 52)
            continue;
        line.resize(55, ' ');
        Region& r = regions[line.substr(0, 5)];
        ++r.records;
        if (line.substr(52, 3) != "   ")
            r.returns.push_back(std::stoi(line.substr(52, 3)));
    }
    return regions;
}

// One display column of a sorted row: its value (int32 or double by the column's type) and
// its count word.
struct Column {
    double value = 0;
    int32_t count = 0;
};

struct Row {
    std::string key;
    std::vector<Column> columns;
};

// The rows of a one-key request as the output pass reads them.
std::vector<Row> sortedRows()
{
    const auto srt = engineBlock<SRTBLK>();
    std::vector<Row> rows;
    for (const auto& image : sortedImages()) {
        Row row;
        const SRTKEY k = srt.key(1);
        row.key.assign(reinterpret_cast<const char*>(image.data()) + 4 * (k.recordPosition() - 1),
                       static_cast<size_t>(k.internalLength()));
        for (int32_t i = 1; i <= srt.descriptorCount(); ++i) {
            const SRTKEY d = srt.descriptor(i);
            const std::byte* at = image.data() + 4 * (d.recordPosition() - 1);
            Column c;
            if (d.dataType() == 1)
                c.value = valueAt<int32_t>(at);
            else if (d.dataType() == 3)
                c.value = valueAt<double>(at);
            c.count = valueAt<int32_t>(image.data() + 4 * (d.lastVerbOrCount() - 1));
            row.columns.push_back(c);
        }
        rows.push_back(row);
    }
    return rows;
}

class MissingValuesTest : public RequestFixture {
protected:
    void run(const std::string& verb)
    {
        again();
        endRequestWorkFile();
        prepare({"TABLE FILE SALES", verb, "END"});
        REQCTL();
        if (error() == 0)
            SETSRT();
        if (error() == 0)
            GOSORT();
    }

    const std::map<std::string, Region> regions_ = readRegions();
};

TEST_F(MissingValuesTest, TheDataHasBlankReturns)
{
    int32_t blank = 0;
    for (const auto& [name, r] : regions_)
        blank += r.records - static_cast<int32_t>(r.returns.size());
    ASSERT_GT(blank, 0);
    ASSERT_EQ(regions_.at("EAST ").records, 108);
    ASSERT_EQ(regions_.at("EAST ").returns.size(), 104u);
}

// Each prefix over RETURNS, per region: the value and count words the group must hold when the
// blank RETURNS are left out. A count word of a MIN. or MAX. only says a value is there.
TEST_F(MissingValuesTest, MissingReturnsAreNeitherCountedNorFolded)
{
    struct Case {
        std::string verb;
        std::function<Column(const std::vector<int32_t>&)> expected;
        bool valueMatters;
    };
    auto sum = [](const std::vector<int32_t>& v) {
        double s = 0;
        for (const int32_t x : v)
            s += x;
        return s;
    };
    const std::vector<Case> cases = {
        {"SUM RETURNS BY REGION",
         [&](const auto& v) {
             return Column{sum(v), static_cast<int32_t>(v.size())};
         },
         true},
        {"SUM CNT.RETURNS BY REGION",
         [](const auto& v) {
             return Column{0, static_cast<int32_t>(v.size())};
         },
         false},
        // The average is the sum over the count of the values it holds.
        {"SUM AVE.RETURNS BY REGION",
         [&](const auto& v) {
             return Column{sum(v), static_cast<int32_t>(v.size())};
         },
         true},
        {"SUM MIN.RETURNS BY REGION",
         [](const auto& v) {
             return Column{double(*std::min_element(v.begin(), v.end())), 1};
         },
         true},
        {"SUM MAX.RETURNS BY REGION",
         [](const auto& v) {
             return Column{double(*std::max_element(v.begin(), v.end())), 1};
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb);
        run(c.verb);
        ASSERT_EQ(error(), 0) << terminalText();
        const auto rows = sortedRows();
        ASSERT_EQ(rows.size(), regions_.size());
        size_t i = 0;
        for (const auto& [name, region] : regions_) {
            const Row& row = rows[i++];
            SCOPED_TRACE(name);
            EXPECT_EQ(row.key, name);
            ASSERT_EQ(row.columns.size(), 1u);
            const Column want = c.expected(region.returns);
            if (c.valueMatters) {
                EXPECT_NEAR(row.columns[0].value, want.value, 0.005);
            }
            if (c.verb.find("MIN.") != std::string::npos || c.verb.find("MAX.") != std::string::npos) {
                EXPECT_NE(row.columns[0].count, 0);
            } else {
                EXPECT_EQ(row.columns[0].count, want.count);
            }
        }
    }
}

// A field that may not be missing still counts every record, next to one that may.
TEST_F(MissingValuesTest, OnlyTheFieldsThatMayBeMissingLoseTheirBlanks)
{
    run("SUM CNT.UNITS CNT.RETURNS BY REGION");
    ASSERT_EQ(error(), 0) << terminalText();
    const auto rows = sortedRows();
    ASSERT_EQ(rows.size(), regions_.size());
    size_t i = 0;
    for (const auto& [name, region] : regions_) {
        SCOPED_TRACE(name);
        const Row& row = rows[i++];
        ASSERT_EQ(row.columns.size(), 2u);
        EXPECT_EQ(row.columns[0].count, region.records);
        EXPECT_EQ(row.columns[1].count, static_cast<int32_t>(region.returns.size()));
    }
}

}  // namespace
}  // namespace zolva::engine::table
