// Tests of the styled hooks while no style sheet is active: the plain
// engine's lines, and nothing from the hooks only a styled report uses.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/blocks/pagcnt.h"
#include "engine/blocks/sspageblock.h"
#include "engine/output/styled_hooks.h"
#include "tests/engine/table/request_fixture.h"

namespace zolva::engine::style {
namespace {

// The tests call the hooks directly and compare the captured terminal lines whole, so the leading
// carriage-control character and trailing blanks count.
class StyledHooksTest : public testing::RequestFixture {
protected:
    static const std::vector<std::string>& lines() { return capturedTerminalLines(); }
};

TEST_F(StyledHooksTest, PlainLinesOfTheLineHooks)
{
    // The expected lines hold only for the unstyled path, so the test stops here if a style is
    // active.
    ASSERT_FALSE(ssStyled());
    SSTBPN(8, " UNITS  ", 0);
    ssBlankLine();
    ssSkipLine();
    sscblk(1);
    SSHDPN(6, " TITLE", 0);
    // The three calls between the text lines each give one line of two blanks, in call order.
    EXPECT_EQ(lines(), (std::vector<std::string>{" UNITS  ", "  ", "  ", "  ", " TITLE"}));
}

TEST_F(StyledHooksTest, DashLines)
{
    struct Case {
        int32_t width;
        int32_t panelOffset;
        size_t buffer;
        std::string line;
    };
    // A rule is two blanks, then dashes up to the length: width 6 less offset 2 leaves 4, so two
    // dashes.
    const std::vector<Case> cases = {
        {6, 0, 20, "  ----"},
        {6, 2, 20, "  --"},         // the length passed is the width less the panel offset
        {30, 0, 10, "  --------"},  // cut to the buffer
        {0, 0, 10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Each case expects exactly one line, so those of the case before must be gone.
        again();
        engineBlock<PAGCNT>().setPanelOffset(c.panelOffset);
        engineBlock<PAGCNT>().setLinesOnPage(4);
        std::vector<char> buffer(c.buffer, 'x');
        ssDashLine(c.width, buffer);
        EXPECT_EQ(lines(), std::vector<std::string>{c.line});
        // Even the empty line of width 0 counts as a line on the page, taking 4 to 5.
        EXPECT_EQ(engineBlock<PAGCNT>().linesOnPage(), 5);
    }
}

TEST_F(StyledHooksTest, ValueWritesAreThePlainFormattedWrite)
{
    std::array<char, 20> line{};
    // The dots show how far the write reaches: 1X, A5 and I5 fill 1 + 5 + 5 = 11 characters, and
    // the twelfth stays a dot.
    line.fill('.');
    const std::vector<FormatValue> values{std::string_view("EAST"), 120};
    const FormatResult r = ZVVB(values, line, "(1X,A5,I5)", 1, 0, kTypeData);
    EXPECT_EQ(r.status, FormatStatus::ok);
    EXPECT_EQ(r.length, 11);
    EXPECT_EQ(std::string(line.data(), 12), " EAST   120.");
    EXPECT_TRUE(lines().empty());
}

TEST_F(StyledHooksTest, StyledOnlyHooksWriteNothing)
{
    std::array<char, 40> line{};
    int32_t counter = 0;
    ssActivate();
    ssClearColumns();
    ssAddFieldColumn(1, 1, 0);
    ssAddColumnText("UNITS", 2, 5);
    ssTabPrint();
    ssSetLineStyle("            ", 1);
    ssKeepLines(1);
    ssWritePending(" UNITS", 0, true);
    EXPECT_EQ(ssPanelSplit(6, " UNITS", 0), 0);
    ssTotalLine("TOTAL", {}, line, "(1X,A5)", counter, 1, kTypeSubtotal);
    ssStarLabelLine(1, "UNITS", "**", line, 1);
    ssUnderlineRule();
    ssTitleRule();
    ssColumnTitles();
    ssAcrossTitle("EAST ");
    ssAcrossValue(4, "EAST", 1);
    ssAcrossHeadLine("CATEGORY");
    ssFitSubhead();
    ssEmptyHook();
    ssEndHeading();
    ssStartPage();
    rawOutput(4, "TEXT", kRawText);
    pageBottom();
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(counter, 0);
    // Calling ssActivate above has not made the page block active.
    EXPECT_EQ(engineBlock<SSPAGEBLOCK>().active(), 0);
}

TEST_F(StyledHooksTest, PageEndWritesTheKeptPanels)
{
    PAGCNT pag = engineBlock<PAGCNT>();
    pag.setPanelCount(2);
    pag.setPanelRecordWidth(1, 6);
    pag.setFixedWidth(1);
    SSTBPN(10, "1 ABCDWXYZ", 0);
    ssEndPage();
    // The first panel is the record's first 6 characters; the second repeats the fixed first
    // character before the remaining WXYZ.
    EXPECT_EQ(lines(), (std::vector<std::string>{"1 ABCD", "1WXYZ"}));
}

}  // namespace
}  // namespace zolva::engine::style
