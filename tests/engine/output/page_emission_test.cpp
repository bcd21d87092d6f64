// Tests of page emission over parsed requests: page tops by page-number mode and medium, page
// headings and footings with embedded fields, sub-headings in level order, column titles.
#include "tests/support/test_place.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/value_locator.h"
#include "engine/output/output_passes.h"
#include "engine/output/page_emission.h"
#include "engine/blocks/hdtext.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/work_file.h"
#include "tests/engine/table/request_fixture.h"
#include "tests/examples/engine_run.h"

extern "C" void REQCTL();
extern "C" void SETSRT();
extern "C" void GOSORT();

namespace zolva::engine::output {
namespace {

class PageEmissionTest : public testing::RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        resetOutputPasses();
    }

    void run(std::vector<std::string> lines)
    {
        lines.insert(lines.begin(), "TABLE FILE SALES");
        lines.emplace_back("END");
        endRequestWorkFile();
        prepare(std::move(lines));
        REQCTL();
        ASSERT_EQ(error(), 0) << terminalText();
        SETSRT();
        GOSORT();
        ASSERT_EQ(error(), 0) << terminalText();
    }

    // The terminal lines written since the last mark().
    std::vector<std::string> lines() const
    {
        const auto& all = capturedTerminalLines();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end()};
    }
    void mark() { mark_ = capturedTerminalLines().size(); }

    bool has(std::string_view text) const
    {
        const auto all = lines();
        return std::any_of(all.begin(), all.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    size_t mark_ = 0;
};

// The page top: the number line (its eject left off on the first page of medium 1 or 3), the
// eject line alone, or nothing at all.
TEST_F(PageEmissionTest, PageTopFollowsTheNumberModeAndMedium)
{
    struct Case {
        const char* name;
        int32_t mode, medium, pageLength;
        bool numbered;          // "PAGE    n" lines
        size_t firstPageLines;  // lines written for page 1 (no heading texts, no titles)
    };
    const std::vector<Case> cases = {
        {"numbered, medium 1", 0, 1, 60, true, 3}, {"numbered, medium 0", 0, 0, 60, true, 3},
        {"no number", 1, 0, 60, false, 3},         {"no page top", 2, 0, 60, false, 1},
        {"eject only", 3, 0, 60, false, 1},        {"no paging", 0, 0, 999, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        resetOutputPasses();
        mark_ = 0;
        run({"SUM UNITS", "BY REGION"});
        auto set = engineBlock<SETPAR>();
        set.setPageNumberMode(c.mode);
        set.setPageLength(c.pageLength);
        engineBlock<SETOPT>().setOutputMedium(static_cast<int16_t>(c.medium));
        engineBlock<TTLARE>().setTitleRows(0);
        mark();
        SORTT();
        int32_t kind = 2;
        PAGEJT(kind);
        EXPECT_EQ(engineBlock<PAGCNT>().pageNumber(), 1);
        EXPECT_EQ(has("PAGE     1"), c.numbered);
        const size_t first = lines().size();
        PAGBRK();
        EXPECT_EQ(engineBlock<PAGCNT>().pageNumber(), 2);
        EXPECT_EQ(has("PAGE     2"), c.numbered);
        EXPECT_EQ(pagesWritten(), 2);
        EXPECT_EQ(first, c.firstPageLines);
    }
}

TEST_F(PageEmissionTest, HeadingAndBottomFootingTexts)
{
    run({"HEADING", "\"Units sold by region\"", "FOOTING BOTTOM", "\"End of page\"", "SUM UNITS", "BY REGION"});
    auto set = engineBlock<SETPAR>();
    set.setLinesPerPage(1, 20);
    engineBlock<TTLARE>().setTitleRows(0);
    SORTT();
    mark();
    int32_t kind = 2;
    PAGEJT(kind);
    EXPECT_TRUE(has("Units sold by region")) << terminalText();
    const size_t afterHeading = lines().size();
    kind = 3;
    PAGEJT(kind);
    EXPECT_TRUE(has("End of page")) << terminalText();
    // The bottom footing stands on the last line of the 20-line page.
    EXPECT_EQ(engineBlock<PAGCNT>().linesOnPage(), 20) << terminalText();
    EXPECT_GT(lines().size(), afterHeading + 2);
}

TEST_F(PageEmissionTest, RepeatMarksOfKeyColumnsAreClearedOnANewPage)
{
    run({"SUM UNITS", "BY REGION", "BY PRODUCT"});
    SORTT();
    auto row = engineBlock<ROWVAL>();
    for (int32_t j = 1; j <= 2; ++j)
        row.setLocator(j, withMark(row.locator(j), kLocatorRepeat));
    row.setLocator(3, withMark(row.locator(3), kLocatorRepeat));
    PAGBRK();
    EXPECT_FALSE(hasMark(row.locator(1), kLocatorRepeat));
    EXPECT_FALSE(hasMark(row.locator(2), kLocatorRepeat));
    // A value column keeps its mark: only the sort values print again.
    EXPECT_TRUE(hasMark(row.locator(3), kLocatorRepeat));
}

TEST_F(PageEmissionTest, ColumnTitleRowsAndUnderlineComeFromTheHeadingArea)
{
    run({"SUM UNITS", "BY REGION"});
    auto ttl = engineBlock<TTLARE>();
    const auto area = ttl.headingArea();
    std::fill(area.begin(), area.end(), std::byte{' '});
    const std::string row5 = "  REGION  UNITS               ";
    ttl.setHeadingLineWidth(static_cast<int32_t>(row5.size()));
    ttl.setTitleRows(6);
    ttl.setFreeLine(5);
    std::copy(row5.begin(), row5.end(), reinterpret_cast<char*>(area.data()) + 4 * row5.size());
    engineBlock<SETPAR>().setPageNumberMode(2);
    SORTT();
    mark();
    int32_t kind = 2;
    PAGEJT(kind);
    EXPECT_TRUE(has("REGION  UNITS")) << terminalText();
    EXPECT_TRUE(has(std::string(row5.size() - 2, '-'))) << terminalText();
}

TEST_F(PageEmissionTest, SubFootingsComeDeepestFirstAndSubHeadingsOuterFirst)
{
    run({"SUM UNITS", "BY REGION", "BY PRODUCT", "ON REGION SUBHEAD", "\"Region head\"", "ON PRODUCT SUBHEAD",
         "\"Product head\"", "ON REGION SUBFOOT", "\"Region foot\"", "ON PRODUCT SUBFOOT", "\"Product foot\""});
    SORTT();
    auto pag = engineBlock<PAGCNT>();
    pag.setPageCapacity(100);
    std::vector<char> line(400, ' ');
    const auto order = [&](std::string_view a, std::string_view b) {
        const auto all = lines();
        const auto ia = std::find_if(all.begin(), all.end(), [&](auto& l) { return l.find(a) != std::string::npos; });
        const auto ib = std::find_if(all.begin(), all.end(), [&](auto& l) { return l.find(b) != std::string::npos; });
        return ia != all.end() && ib != all.end() && ia < ib;
    };
    mark();
    pag.setHeadingLevel(1);
    SUBHFT(line, 1, 1);
    EXPECT_TRUE(order("Region head", "Product head")) << terminalText();
    mark();
    pag.setFootingLevel(1);
    SUBHFT(line, 1, 2);
    EXPECT_TRUE(order("Product foot", "Region foot")) << terminalText();
    mark();
    pag.setFootingLevel(2);
    SUBHFT(line, 1, 2);
    EXPECT_TRUE(has("Product foot"));
    EXPECT_FALSE(has("Region foot"));
}

// Reports run end to end by the engine program: where the heading lines put their texts against
// the columns of the detail lines.
class PageLayoutRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine_.available())
            ZOLVA_SKIP_MISSING() << "the engine program is not built";
    }

    std::vector<std::string> report(std::vector<std::string> procedure)
    {
        const examples::Outcome outcome = engine_.run(procedure);
        EXPECT_TRUE(outcome.exited);
        output_ = outcome.output;
        return examples::linesOf(outcome.output);
    }

    static const std::string* lineWith(const std::vector<std::string>& lines, std::string_view text)
    {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos)
                return &l;
        return nullptr;
    }
    // The column just after a word's last character in a line (npos when absent).
    static size_t endOf(const std::string& line, std::string_view word)
    {
        const size_t at = line.find(word);
        return at == std::string::npos ? at : at + word.size();
    }

    examples::EngineRun engine_;
    std::string output_;
};

// Each ACROSS value stands over its own column group: over a numeric column wider than the value
// it ends where the column's values end; the row-total column has its title.
TEST_F(PageLayoutRun, AcrossValuesStandOverTheirColumnGroups)
{
    const auto lines =
        report({"TABLE FILE SALES", "SUM REVENUE", "BY REGION", "ACROSS CATEGORY", "ON TABLE ROW-TOTAL", "END"});
    const std::string* values = lineWith(lines, "COMPUTER");
    const std::string* east = lineWith(lines, " EAST ");
    const std::string* titles = lineWith(lines, "REGION");
    ASSERT_TRUE(values && east && titles) << output_;
    // The EAST row's revenue by category, from the data, then the row total.
    struct Case {
        const char* heading;
        const char* value;
    };
    const std::vector<Case> cases = {{"COMPUTER", "2084.20"},
                                     {"DESK", "2275.05"},
                                     {"FILING", "2062.70"},
                                     {"PAPER", "9347.15"},
                                     {"WRITING", "2525.35"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // CATEGORY's values are 8 wide (A8), blank-padded.
        EXPECT_EQ(values->find(c.heading) + 8, endOf(*east, c.value)) << output_;
    }
    EXPECT_EQ(endOf(*titles, "TOTAL"), endOf(*east, "18294.45")) << output_;
    EXPECT_EQ(titles->find("REGION"), east->find("EAST")) << output_;
}

// A value wider than its column starts at its group: the groups of SUM UNITS are 10 wide.
TEST_F(PageLayoutRun, WideAcrossValuesStartEachGroup)
{
    const auto lines = report({"TABLE FILE SALES", "SUM UNITS", "BY REGION", "ACROSS CATEGORY", "END"});
    const std::string* values = lineWith(lines, "COMPUTER");
    ASSERT_TRUE(values) << output_;
    const size_t first = values->find("COMPUTER");
    EXPECT_EQ(values->find("DESK"), first + 10) << output_;
    EXPECT_EQ(values->find("WRITING"), first + 40) << output_;
}

// Column titles stand over their values: left-aligned text columns start with them, numeric
// ones end with them.
TEST_F(PageLayoutRun, ColumnTitlesStandOverTheirValues)
{
    const auto lines = report({"TABLE FILE SALES", "SUM UNITS AND REVENUE", "BY REGION", "BY PRODUCT", "END"});
    const std::string* titles = lineWith(lines, "REVENUE");
    const std::string* east = lineWith(lines, " EAST ");
    const std::string* rule = lineWith(lines, "----");
    ASSERT_TRUE(titles && east && rule) << output_;
    EXPECT_EQ(titles->find("REGION"), east->find("EAST")) << output_;
    EXPECT_EQ(titles->find("REGION"), rule->find('-')) << output_;
    // REVENUE is the last column: its title ends where the row ends.
    EXPECT_EQ(endOf(*titles, "REVENUE"), east->find_last_not_of(' ') + 1) << output_;
}

// A page break inside a group: the first row of every page shows the sort values again, the
// rows under it on the same page leave them blank.
TEST_F(PageLayoutRun, SortValuesPrintAgainAtTheTopOfEachPage)
{
    const auto lines = report({"SET LINES = 12", "TABLE FILE SALES", "SUM UNITS", "BY REGION", "BY PRODUCT", "END"});
    int pages = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("-----") == std::string::npos)
            continue;
        ++pages;
        ASSERT_LT(i + 2, lines.size());
        SCOPED_TRACE("page " + std::to_string(pages));
        EXPECT_NE(lines[i + 1].substr(0, 9).find_first_not_of(' '), std::string::npos) << output_;
        EXPECT_EQ(lines[i + 2].substr(0, 9).find_first_not_of(' '), std::string::npos) << output_;
    }
    EXPECT_GT(pages, 4) << output_;
}

// SET WIDTH reaches the width check: SUM REVENUE BY REGION ACROSS CATEGORY is 80 wide, 74 after
// the squeeze retry; a narrower line refuses it with message 34 and prints no report.
TEST_F(PageLayoutRun, TheWidthSettingDecidesWhetherTheReportFits)
{
    struct Case {
        int width;
        bool prints;
        const char* east;  // the start of the EAST row (two blanks between columns, or one)
    };
    const std::vector<Case> cases = {
        {81, true, " EAST         2084.20       2275.05"},
        {80, true, " EAST         2084.20       2275.05"},
        {79, true, " EAST        2084.20      2275.05"},
        {74, true, " EAST        2084.20      2275.05"},
        {73, false, nullptr},
        {20, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("WIDTH " + std::to_string(c.width));
        const auto lines = report({"SET WIDTH = " + std::to_string(c.width), "TABLE FILE SALES", "SUM REVENUE",
                                   "BY REGION", "ACROSS CATEGORY", "END"});
        const std::string* east = lineWith(lines, " EAST ");
        const bool refused = output_.find("(ZOL034)") != std::string::npos;
        EXPECT_EQ(refused, !c.prints) << output_;
        ASSERT_EQ(east != nullptr, c.prints) << output_;
        if (c.prints) {
            EXPECT_EQ(east->rfind(c.east, 0), 0U) << output_;
        }
    }
}

}  // namespace
}  // namespace zolva::engine::output
