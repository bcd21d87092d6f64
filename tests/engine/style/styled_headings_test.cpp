// The styled heading exports on an activated page block with the test driver (7.2 points a
// character at size 12): positions, the cut at the page edge, centring, and the measuring pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/blocks/reqsts.h"
#include "engine/blocks/sspageblock.h"
#include "engine/style/print_pass.h"
#include "engine/output/styled_hooks.h"
#include "engine/style/styled_records.h"
#include "style_fixture.h"

namespace zolva::engine::style::testing {
namespace {

class StyledHeadingsTest : public StyleTest {
protected:
    void SetUp() override
    {
        StyleTest::SetUp();
        write("HEAD.STY", "TYPE=REPORT, SIZE=12, $\n");
        page().setStyleSheet("HEAD");
        page().setActive(1);
        page().setDriverKind(kDriverWindows);
        ssActivate();
        ASSERT_EQ(page().active(), 1);
        ssClearColumns();
        for (int16_t n = 1; n <= 3; ++n)
            ssAddFieldColumn(n, n, 0);
        page().setPageWidth(200);
        page().setPass(2);
        page().setElemType(5);  // HEADING
        page().setHdLine(1);
    }
    void TearDown() override
    {
        ssEndPrint(0);
        ssReleaseStyledRequest();
        page().setActive(0);
        page().setPass(0);
        StyleTest::TearDown();
    }
    static SSPAGEBLOCK page() { return blockOf<SSPAGEBLOCK>(ENGSLOTS); }
    static int16_t text(SSHDCONTEXT* line, const std::string& t)
    {
        const auto n = static_cast<int32_t>(t.size());
        const int16_t untrimmed = 1, kind = 0;
        return SSHDTEXT(line, &n, t.data(), &untrimmed, &kind);
    }
    static int16_t spot(SSHDCONTEXT* line, int16_t at, int32_t relative)
    {
        return SSHDSPOT(line, nullptr, &at, &relative);
    }
    static int16_t end(SSHDCONTEXT* line, int16_t kind = 0)
    {
        const int16_t flag = 0;
        return SSHDEND(line, &flag, &kind);
    }
    // The items of the columns after the end of the line: (text, x offset, absolute position or -1).
    struct Piece {
        std::string text;
        int16_t xOffset;
        int16_t position;
    };
    static std::vector<Piece> pieces()
    {
        std::vector<Piece> out;
        for (int32_t n = 1; n <= 3; ++n)
            for (const SSITEM* i = styleRecord<SSITEM>(ssColumn(n)->items); i != nullptr;
                 i = styleRecord<SSITEM>(i->next))
                out.push_back({std::string(ssItemText(*i)), i->xOffset,
                               (i->flags & kItemAbsolute) != 0 ? i->position : int16_t{-1}});
        return out;
    }
};

TEST_F(StyledHeadingsTest, SpotsPlaceThePiecesAfterThem)
{
    SSHDCONTEXT* line = SSHDINIT();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(text(line, "AB"), 14);  // 2 x 7.2, cut to whole points
    EXPECT_EQ(spot(line, 0, 1), 1);   // a relative spot of 0 does nothing
    EXPECT_EQ(line->x, 14);
    EXPECT_EQ(spot(line, 3, 1), 14 + 21);  // three "W" to the right
    EXPECT_EQ(spot(line, 0, 0), 0);        // absolute 0 counts as 1: the line's start
    EXPECT_EQ(text(line, "C"), 7);
    EXPECT_EQ(end(line), 12);  // the line's height
    const std::vector<Piece> p = pieces();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].text, "AB");
    EXPECT_EQ(p[1].xOffset, 21);
    EXPECT_EQ(p[2].position, 0);
    EXPECT_EQ(p[3].text, "C");
    EXPECT_EQ(page().hdLine(), 2);
}

TEST_F(StyledHeadingsTest, APieceBeyondThePageIsCutWithAMarkOrDropped)
{
    SSHDCONTEXT* line = SSHDINIT();
    text(line, std::string(40, 'X'));  // 288 points on a page of 200
    EXPECT_LE(line->x, 200);
    EXPECT_EQ(text(line, "gone"), line->x);  // starts beyond the page: dropped
    end(line);
    const std::vector<Piece> p = pieces();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].text, std::string(26, 'X'));  // 27 x 7.2 = 194.4, and the mark makes 201.6
    EXPECT_EQ(p[1].text, "!");
}

TEST_F(StyledHeadingsTest, ACentredLineStandsInTheMiddleOfThePage)
{
    SSHDCONTEXT* line = SSHDINIT();
    text(line, "0123456789");  // 72 points
    end(line, 4);
    const std::vector<Piece> p = pieces();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].xOffset, (200 - 72) / 2);
}

TEST_F(StyledHeadingsTest, TheMeasuringPassOnlyWidensTheWidestHeading)
{
    page().setPass(1);
    page().setWidestHeading(0);
    SSHDCONTEXT* line = SSHDINIT();
    text(line, "ABCDE");
    EXPECT_EQ(end(line), 0);
    EXPECT_EQ(page().widestHeading(), 36);
    EXPECT_TRUE(pieces().empty());
}

}  // namespace
}  // namespace zolva::engine::style::testing
