// Tests of reports wider than the line printed in panels: each page panel by panel, every panel
// with the page top, the headings, the fixed part, its own slice of the titles and of the ACROSS
// heading lines, cut where a column begins.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/blocks/pagcnt.h"
#include "platform/engine/report_output.h"
#include "platform/engine/root_terminal.h"
#include "tests/engine/table/request_fixture.h"
#include "tests/examples/engine_run.h"

namespace zolva::engine {
namespace {

// The panel writer over hand-set panels.
class PanelWriterTest : public testing::RequestFixture {
protected:
    void TearDown() override
    {
        setPanelColumnStarts({});
        setPanelLineKind(PanelLine::sliced);
        RequestFixture::TearDown();
    }
    // Panels of `width` after a fixed part of `fixed`, the rest `rest` wide.
    static void panels(int32_t count, int32_t width, int32_t fixed, int32_t rest)
    {
        PAGCNT pag = engineBlock<PAGCNT>();
        pag.setPanelCount(count);
        pag.setPanelRecordWidth(1, width);
        pag.setFixedWidth(fixed);
        pag.setReportWidth(rest);
    }
    static const std::vector<std::string>& lines() { return capturedTerminalLines(); }
};

TEST_F(PanelWriterTest, SlicesEndWhereAColumnBegins)
{
    struct Case {
        const char* name;
        std::vector<int32_t> columns;  // column starts in the line
        int32_t restLength, width, fixed;
        std::vector<int32_t> starts;  // slice starts in the rest
    };
    const std::vector<Case> cases = {
        {"no columns known: the panel width", {}, 25, 10, 0, {0, 10, 20}},
        {"the last column within the width", {1, 6, 12, 19}, 25, 10, 0, {0, 6, 12, 19}},
        {"a column wider than the panel is cut", {1, 3}, 25, 10, 0, {0, 3, 13, 23}},
        {"columns counted after the fixed part", {1, 9, 15, 24}, 30, 12, 5, {0, 10, 19}},
        {"one panel", {1, 5}, 8, 10, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPanelColumnStarts(c.columns);
        EXPECT_EQ(panelSliceStarts(c.restLength, c.width, c.fixed), c.starts);
    }
}

TEST_F(PanelWriterTest, EachPanelRepeatsTheFixedPartAndTheHeadings)
{
    // Columns at 1 (the fixed part, 5 wide), 7, 13 and 19; panels of 14 after the fixed part.
    panels(2, 14, 5, 20);
    setPanelColumnStarts({1, 7, 13, 19});
    HEDPAN(10, " SALES BY ", 0);
    {
        const PanelLineScope title(PanelLine::acrossTitle);
        TABPAN(12, "       CODE ", 0);
    }
    TABPAN(24, "1KEY   aaaaa bbbbb ccccc", 0);
    TABPAN(24, " K2    ddddd eeeee fffff", 0);
    {
        // A total line handed from the fixed width on.
        const PanelLineScope total(PanelLine::rest);
        TABPAN(19, "  99999 88888 77777", 0);
    }
    EXPECT_EQ(lines(), (std::vector<std::string>{" SALES BY ", "       CODE", "1KEY   aaaaa bbbbb",
                                                 " K2    ddddd eeeee", "       99999 88888"}));
    TABPAG();
    EXPECT_EQ(lines(), (std::vector<std::string>{" SALES BY ", "       CODE", "1KEY   aaaaa bbbbb",
                                                 " K2    ddddd eeeee", "       99999 88888",
                                                 // panel 2: a page of its own; the title starts its part
                                                 "1SALES BY ", "     CODE", " KEY ccccc", " K2  fffff", "     77777"}));
    // The page's lines are written once.
    TABPAG();
    EXPECT_EQ(lines().size(), 10u);
}

// Sums of the sample sales, read from the data file itself: UNITS and REVENUE (in cents) by
// region and by a second field (PRODUCT or CATEGORY).
struct SalesSums {
    std::map<std::pair<std::string, std::string>, long> units, cents;
};

std::string trimmed(std::string text)
{
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

SalesSums salesBy(bool byProduct)
{
    SalesSums sums;
    std::ifstream in(std::string(ZOLVA_EXAMPLES) + "/SALES.FTM");
    for (std::string record; std::getline(in, record);) {
        if (record.size() < 52)
            continue;
        const std::string region = trimmed(record.substr(0, 5));
        const std::string other = trimmed(byProduct ? record.substr(21, 3) : record.substr(24, 8));
        const long units = std::stol(record.substr(40, 5));
        const long price = std::lround(std::stod(record.substr(45, 7)) * 100);
        sums.units[{region, other}] += units;
        sums.cents[{region, other}] += units * price;
    }
    return sums;
}

std::string money(long cents)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%02ld", cents / 100, cents % 100);
    return text;
}

const std::vector<std::string> kRegions{"EAST", "NORTH", "SOUTH", "WEST"};

// Reports run by the engine program, cut into their panels: each panel begins with its page top.
class PanelRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            ZOLVA_SKIP_MISSING() << "the engine program is not built";
    }

    std::vector<std::vector<std::string>> panels(const std::vector<std::string>& procedure)
    {
        const examples::Outcome outcome = engine_.run(procedure);
        EXPECT_TRUE(outcome.exited);
        output_ = outcome.output;
        std::vector<std::vector<std::string>> out;
        for (const std::string& line : examples::linesOf(outcome.output)) {
            if (line.rfind(" PAGE ", 0) == 0)
                out.emplace_back();
            if (!out.empty())
                out.back().push_back(line);
        }
        return out;
    }
    static const std::string* lineWith(const std::vector<std::string>& lines, std::string_view text)
    {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos)
                return &l;
        return nullptr;
    }
    // The detail lines of a panel: the lines after the title underline.
    static std::vector<std::string> rows(const std::vector<std::string>& panel)
    {
        std::vector<std::string> out;
        bool body = false;
        for (const std::string& l : panel) {
            if (body && !trimmed(l).empty())
                out.push_back(l);
            if (l.find("-----") != std::string::npos)
                body = true;
        }
        return out;
    }
    // The number that ends at column `end` of a line ("" when none does).
    static std::string numberEndingAt(const std::string& line, size_t end)
    {
        if (end == 0 || end > line.size() || line[end - 1] == ' ' || (end < line.size() && line[end] != ' '))
            return {};
        const size_t start = line.find_last_of(' ', end - 1);
        return line.substr(start + 1, end - start - 1);
    }

    examples::EngineRun engine_;
    std::string output_;
};

// BYPANEL = ON: every panel of the page has the page top, the heading, the REGION title and the
// region of each row (the fixed part), the ACROSS title, the underline, and the values and
// column groups of its own slice; every category stands in one panel over its revenue.
TEST_F(PanelRun, EveryPanelRepeatsThePageTopHeadingsAndTheFixedPart)
{
    const auto all = panels({"SET PANEL = 50", "SET WIDTH = 60", "SET BYPANEL = ON", "TABLE FILE SALES", "HEADING",
                             "\"SALES BY CATEGORY\"", "SUM REVENUE", "BY REGION", "ACROSS CATEGORY", "END"});
    ASSERT_EQ(all.size(), 2U) << output_;
    const SalesSums sums = salesBy(false);
    std::set<std::string> seen;
    for (size_t k = 0; k < all.size(); ++k) {
        SCOPED_TRACE("panel " + std::to_string(k + 1));
        const auto& panel = all[k];
        EXPECT_EQ(panel.front(), " PAGE     1") << output_;
        const std::string* titles = lineWith(panel, "REGION");
        ASSERT_TRUE(lineWith(panel, "SALES BY CATEGORY")) << output_;
        ASSERT_TRUE(titles && lineWith(panel, "-----")) << output_;
        const auto body = rows(panel);
        ASSERT_EQ(body.size(), kRegions.size()) << output_;
        // The fixed part: the region of every row, under its title; no line passes the fixed
        // part and the panel width.
        for (size_t r = 0; r < body.size(); ++r) {
            EXPECT_EQ(body[r].find(kRegions[r]), titles->find("REGION")) << output_;
            EXPECT_LE(body[r].size(), 10U + 50U) << output_;
        }
        // The ACROSS title, then the values over their columns (A8 values over D12.2 columns).
        const auto title =
            std::find_if(panel.begin(), panel.end(), [](const std::string& l) { return trimmed(l) == "CATEGORY"; });
        ASSERT_TRUE(title != panel.end() && title + 1 != panel.end()) << output_;
        const std::string* values = &*(title + 1);
        size_t found = 0;
        for (const std::string category : {"COMPUTER", "DESK", "FILING", "PAPER", "WRITING"}) {
            const size_t at = values->find(category);
            if (at == std::string::npos)
                continue;
            ++found;
            EXPECT_TRUE(seen.insert(category).second) << category << " twice\n" << output_;
            EXPECT_LE(title->find("CATEGORY"), at) << output_;
            for (size_t r = 0; r < body.size(); ++r)
                EXPECT_EQ(numberEndingAt(body[r], at + 8), money(sums.cents.at({kRegions[r], category})))
                    << kRegions[r] << " " << category << "\n"
                    << output_;
        }
        EXPECT_GT(found, 0U) << output_;
    }
    EXPECT_EQ(seen.size(), 5U) << output_;
}

// More ACROSS values than fit a panel: the products spread over the panels, each over its own
// column of units, none cut at a panel edge; without BYPANEL only the first panel has the regions.
TEST_F(PanelRun, AcrossValuesSpreadOverThePanels)
{
    const auto all = panels({"SET PANEL = 60", "TABLE FILE SALES", "SUM UNITS", "BY REGION", "ACROSS PRODUCT", "END"});
    ASSERT_EQ(all.size(), 4U) << output_;
    const SalesSums sums = salesBy(true);
    std::set<std::string> products;
    for (const auto& [key, units] : sums.units)
        products.insert(key.second);
    std::set<std::string> seen;
    for (size_t k = 0; k < all.size(); ++k) {
        SCOPED_TRACE("panel " + std::to_string(k + 1));
        const auto& panel = all[k];
        const std::string* title = lineWith(panel, "PRODUCT");
        ASSERT_TRUE(title && lineWith(panel, "-----")) << output_;
        const std::string* values = title + 1;
        const auto body = rows(panel);
        ASSERT_EQ(body.size(), kRegions.size()) << output_;
        EXPECT_EQ(body[0].find("EAST") != std::string::npos, k == 0) << output_;
        for (const std::string& product : products) {
            const size_t at = values->find(" " + product);
            if (at == std::string::npos)
                continue;
            EXPECT_TRUE(seen.insert(product).second) << product << " twice\n" << output_;
            for (size_t r = 0; r < body.size(); ++r)
                EXPECT_EQ(numberEndingAt(body[r], at + 4), std::to_string(sums.units.at({kRegions[r], product})))
                    << kRegions[r] << " " << product << "\n"
                    << output_;
        }
    }
    EXPECT_EQ(seen, products) << output_;
}

// Column titles with a fixed part: each title in one panel over its values, the REGION title and
// the region in all of them.
TEST_F(PanelRun, ColumnTitlesStandOverTheirColumnsInEachPanel)
{
    const auto all =
        panels({"SET LINES = 60", "SET PANEL = 30", "SET WIDTH = 40", "SET BYPANEL = 1", "TABLE FILE SALES",
                "SUM UNITS AND REVENUE AND RETURNS", "BY REGION BY PRODUCT", "IF REGION EQ EAST", "END"});
    ASSERT_EQ(all.size(), 2U) << output_;
    const SalesSums sums = salesBy(true);
    const std::map<std::string, std::string> expected{{"Units", std::to_string(sums.units.at({"EAST", "A10"}))},
                                                      {"REVENUE", money(sums.cents.at({"EAST", "A10"}))}};
    std::map<std::string, int> seen;
    for (const auto& panel : all) {
        const std::string* titles = lineWith(panel, "REGION");
        const auto body = rows(panel);
        // The first row is EAST's first product, A10.
        ASSERT_TRUE(titles && !body.empty()) << output_;
        EXPECT_EQ(body[0].find("EAST"), titles->find("REGION")) << output_;
        for (const auto& [title, value] : expected) {
            const std::string* line = lineWith(panel, title);
            if (line == nullptr)
                continue;
            const size_t at = line->find(title);
            ++seen[title];
            EXPECT_EQ(numberEndingAt(body[0], at + title.size()), value) << title << "\n" << output_;
        }
        if (titles->find("RETURNS") != std::string::npos)
            ++seen["RETURNS"];
    }
    EXPECT_EQ(seen, (std::map<std::string, int>{{"RETURNS", 1}, {"REVENUE", 1}, {"Units", 1}})) << output_;
}

}  // namespace
}  // namespace zolva::engine
