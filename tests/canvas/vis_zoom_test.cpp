// The canvas zoom and the flag word.
#include "vis_test_app.h"

#include "canvas/flag_word.h"
#include "canvas/vis_zoom.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

using zolva::canvas::CFlagWord;
using zolva::canvas::CVisZoom;
using zolva::win::MulDiv;

namespace {

// The tests go from plain arithmetic to drawing: first the rounding multiply and divide, then the
// zoom's conversions between window and canvas points, then a rectangle painted through the same
// zoom to show that the painter and the conversions agree to the pixel. The flag word at the end
// stands apart from the zoom and is checked by its value after each operation.
TEST(VisZoomTest, MulDivRoundsHalvesAwayFromZero)
{
    struct Case {
        int a, b, c, result;
    };
    // 5 / 2 = 2.5 becomes 3 and -2.5 becomes -3, while 7 / 3 = 2.33 falls to 2 and 8 / 3 = 2.67
    // rises to 3. A zero divisor gives -1 instead of a division error.
    for (const auto& c : std::vector<Case>{{5, 1, 2, 3},
                                           {-5, 1, 2, -3},
                                           {7, 1, 3, 2},
                                           {8, 1, 3, 3},
                                           {100, 2000, 1000, 200},
                                           {1, 1000, 100, 10},
                                           {4, 5, 0, -1},
                                           {30000, 30000, 30000, 30000}})
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(VisZoomTest, PercentsAndConversions)
{
    struct Case {
        int percent;
        QPoint origin, window, canvas;
        int windowExtent;
    };
    // A canvas coordinate is the window coordinate times the percent over 100, plus the origin. At
    // 200 percent with origin (0, 30), the window point (100, 50) gives (200, 50 * 2 + 30 = 130).
    // A higher percent thus shows more canvas in the same window, and the window extent grows with
    // it.
    const std::vector<Case> cases = {
        {200, {0, 30}, {100, 50}, {200, 130}, 2000}, {100, {7, 9}, {10, 10}, {17, 19}, 1000},
        {50, {0, 0}, {100, 51}, {50, 26}, 500},  // 25.5 rounds up
        {0, {0, 0}, {1000, 500}, {10, 5}, 10},   // 0 percent is taken as 1
        {400, {-20, 0}, {-5, 3}, {-40, 12}, 4000},
    };
    for (const auto& c : cases) {
        CVisZoom zoom(1000, 0, 0);
        zoom.SetPercent(c.percent);
        zoom.SetOrigin(c.origin);
        EXPECT_EQ(zoom.GetPercent(), c.percent == 0 ? 1 : c.percent);
        EXPECT_EQ(zoom.GetWindowExtent(), c.windowExtent) << c.percent;
        EXPECT_EQ(zoom.GetViewportExtent(), 1000);
        EXPECT_EQ(zoom.UnscalePoint(c.window), c.canvas) << c.percent;
        // Below 100 percent, several window points fall on one canvas point and the way back is
        // not unique: at 50, window 51 gives canvas 26, which would lead back to 52.
        if (c.percent >= 100) {
            EXPECT_EQ(zoom.ScalePoint(c.canvas), c.window) << "the inverse at " << c.percent;
        }
    }
}

TEST(VisZoomTest, PainterTransformAgreesWithTheConversions)
{
    visTestApp();
    CVisZoom zoom(1000, 0, 0);
    zoom.SetPercent(200);
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // ApplyAt also stores the origin in the zoom, so the conversions below use the one the
        // painter drew with.
        zoom.ApplyAt(&painter, 20, 40);
        painter.fillRect(QRect(60, 100, 20, 20), Qt::black);  // canvas units
    }
    EXPECT_EQ(zoom.GetOrigin(), QPoint(20, 40));
    // The corner is ((60 - 20) / 2, (100 - 40) / 2) = (20, 30) and the sides halve to 10. The
    // pixels checked next are the first and last inside and the nearest diagonal neighbours
    // outside.
    const QRect drawn = zoom.ScaleRect(QRect(60, 100, 20, 20));
    EXPECT_EQ(drawn, QRect(20, 30, 10, 10));
    EXPECT_EQ(image.pixelColor(20, 30), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(29, 39), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(30, 40), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(19, 29), QColor(Qt::white));
    EXPECT_EQ(zoom.UnscaleRect(drawn), QRect(60, 100, 20, 20));
    QPoint inPlace(20, 30);
    // The point passed in is itself changed, and its new value is returned as well.
    EXPECT_EQ(zoom.UnscalePointInPlace(inPlace), QPoint(60, 100));
    EXPECT_EQ(inPlace, QPoint(60, 100));

    CVisZoom copy = zoom;
    EXPECT_TRUE(copy == zoom);
    copy.SetPercent(100);
    EXPECT_TRUE(copy != zoom);
}

TEST(VisZoomTest, FlagWord)
{
    CFlagWord flags;
    EXPECT_EQ(flags.Set(1 | 4), 5);
    EXPECT_TRUE(flags.IsSet(1 | 4));
    EXPECT_FALSE(flags.IsSet(1 | 2)) << "every bit of the mask must be set";
    // The word is 5 and the mask 12, of which only bit 4 is set, so both bits go and 1 is left.
    // The next toggle finds neither set and sets both: 1 + 12 = 13.
    flags.Toggle(4 | 8);
    EXPECT_EQ(flags.word(), 1) << "one bit set: the toggle clears the whole mask";
    flags.Toggle(4 | 8);
    EXPECT_EQ(flags.word(), 13);
    // Bit 2 is not set and clearing it changes nothing, so only bit 1 goes: 13 - 1 = 12.
    flags.Clear(1 | 2);
    EXPECT_EQ(flags.word(), 12);
    flags.Reset();
    EXPECT_EQ(flags.word(), 0);
}

}  // namespace
