// The canvas's scroll pane: steps of 8, the end always reachable, and scroll bars that appear
// only for content larger than the client area.
#include "painter/scroll_pane.h"

#include "tests/support/qt_app.h"

#include <QScrollBar>
#include <QStyle>

#include <gtest/gtest.h>

namespace zolva::painter {
namespace {

// Checks the pixel-to-step arithmetic on its own, then a real pane with a canvas whose bar
// policies, scroll position and canvas offset are read back after each change. The second test
// keeps one pane throughout, so the later scroll checks start from the state that earlier
// UpdateScrollBars and ScrollToX calls left.
TEST(PainterScrollPane, PixelsBecomeStepsWithTheEndReachable)
{
    // A remainder gets a step of its own: 100 of 100 pixels in steps of 16 gives 7, not 6, while
    // 96 divides evenly and stays at 6.
    struct Case {
        int pixels, largest, step, steps;
    } const cases[] = {{0, 100, 16, 0}, {32, 100, 16, 2}, {100, 100, 16, 7}, {96, 96, 16, 6}, {5, 5, 8, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(PixelsToSteps(c.pixels, c.largest, c.step), c.steps) << c.pixels << "/" << c.largest;
}

TEST(PainterScrollPane, ScrollBarsOnlyForContentLargerThanTheClientArea)
{
    zolva::test::qtApp();
    CReportFramePane pane(nullptr);
    pane.setFrameShape(QFrame::NoFrame);
    pane.resize(300, 200);
    EXPECT_EQ(pane.horizontalStep() % 8, 0);
    EXPECT_EQ(pane.verticalStep() % 8, 0);
    auto* canvas = new QWidget;
    pane.SetCanvas(canvas);
    // A bar takes this thickness from the other direction. Content of 301 by 200 needs the
    // horizontal bar, which leaves 200 - extent of height, so the vertical one follows; at a
    // height of 200 - extent it still fits.
    const int extent = pane.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &pane);
    struct Case {
        const char* name;
        int width, height;
        bool horizontal, vertical;
    } const cases[] = {
        {"exactly the client", 300, 200, false, false},
        {"one pixel wider", 301, 200, true, true},
        {"wider, short enough", 301, 200 - extent, true, false},
        {"taller", 300 - extent, 201, false, true},
    };
    for (const auto& c : cases) {
        pane.UpdateScrollBars(0, 0, c.width, c.height);
        EXPECT_EQ(pane.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, c.horizontal) << c.name;
        EXPECT_EQ(pane.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, c.vertical) << c.name;
    }

    pane.UpdateScrollBars(0, 0, 1000, 1000);
    const int largest = pane.largestX();
    pane.ScrollToX(1000);
    EXPECT_EQ(pane.scrollX(), largest) << "clamped to the largest position";
    EXPECT_EQ(canvas->pos().x(), -largest);
    // One pixel rounds up to a whole step.
    pane.ScrollToX(1);
    EXPECT_EQ(pane.scrollX(), pane.horizontalStep());
    pane.horizontalScrollBar()->setValue(pane.horizontalScrollBar()->maximum());
    EXPECT_EQ(pane.scrollX(), largest) << "the bar's last step reaches the end";
    pane.UpdateScrollBars(-1, -1, 100, 100);
    EXPECT_EQ(pane.scrollX(), 0) << "a smaller content clamps the position";
    EXPECT_GE(canvas->width(), 300) << "the content has at least the client size";
}

}  // namespace
}  // namespace zolva::painter
