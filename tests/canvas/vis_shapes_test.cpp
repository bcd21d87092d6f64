// The shapes: line ends, rectangles and hit tests, sized shapes, centres, link pens, text
// measuring, and the connectors drawn through a painter.
#include "vis_test_app.h"

#include "canvas/vis_fonts.h"
#include "canvas/vis_shapes.h"
#include "canvas/vis_zoom.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace visfont = zolva::canvas::visfont;
using zolva::canvas::CVisBoxElement;
using zolva::canvas::CVisFont;
using zolva::canvas::CVisLineElement;
using zolva::canvas::CVisScaledFont;
using zolva::canvas::CVisTabbedTextElement;
using zolva::canvas::CVisTextElement;
using zolva::canvas::CVisZoom;
using zolva::canvas::MakeVisFont;
using zolva::ui::SRCCOPY;

namespace {

// (left, top, right, bottom), right and bottom exclusive.
QRect Ltrb(int l, int t, int r, int b)
{
    // No 1 is added, since the right and bottom edges lie outside: Ltrb(2, 5, 11, 10) is 9 wide
    // and 5 high.
    return QRect(l, t, r - l, b - t);
}

TEST(VisShapesTest, LineKeepsItsLeftEndAsPositionAndItsRectangleHoldsBothEnds)
{
    struct Case {
        QPoint a, b;
        QPoint position, end;
        QRect rect;
    };
    // The end with the smaller x becomes the position, whichever way round the two are given. The
    // rectangle includes both end points, so x from 2 to 10 gives the exclusive edge 11, and a
    // line of no length still covers one pixel.
    const std::vector<Case> cases = {
        {{10, 5}, {2, 9}, {2, 9}, {10, 5}, Ltrb(2, 5, 11, 10)},
        {{2, 9}, {10, 5}, {2, 9}, {10, 5}, Ltrb(2, 5, 11, 10)},
        {{5, 20}, {5, 0}, {5, 20}, {5, 0}, Ltrb(5, 0, 6, 21)},  // equal x: a stays the position
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, Ltrb(0, 0, 1, 1)},
    };
    for (const auto& c : cases) {
        const CVisLineElement line(c.a, c.b, 0x00660046, 2);
        EXPECT_EQ(line.GetPosition(), c.position) << c.a.x() << "," << c.a.y();
        EXPECT_EQ(line.GetEnd(), c.end) << c.a.x() << "," << c.a.y();
        EXPECT_EQ(line.GetRect(), c.rect) << c.a.x() << "," << c.a.y();
        EXPECT_EQ(line.GetRasterOp(), 0x00660046u);
    }
}

TEST(VisShapesTest, LineHitTests)
{
    struct Case {
        const char* name;
        QPoint a, b;
        int tolerance;
        QPoint point;
        bool hits;
    };
    // Vertical lines take distances below the tolerance: at 3, a point 2 away hits and one 3 away
    // misses. Horizontal lines include the tolerance itself. Sloped lines also need the point
    // inside their rectangle, so (5, 3) misses the flat line, whose rectangle ends at y 2. The
    // steep rising line is measured along y: at x 1 it passes y 10, so (1, 5) is 5 off. The steep
    // falling one is measured along x: at y 10 it passes x 1, so (2, 10) is only 1 off.
    const std::vector<Case> cases = {
        {"vertical, inside the strict band", {5, 0}, {5, 20}, 3, {7, 10}, true},
        {"vertical, on the band's edge", {5, 0}, {5, 20}, 3, {8, 10}, false},
        {"vertical, left of the line", {5, 0}, {5, 20}, 3, {3, 10}, true},
        {"vertical, past the lower end", {5, 0}, {5, 20}, 3, {5, 21}, false},
        {"vertical, on the upper end", {5, 0}, {5, 20}, 3, {5, 0}, true},
        {"horizontal, band inclusive", {0, 10}, {40, 10}, 2, {20, 12}, true},
        {"horizontal, outside the band", {0, 10}, {40, 10}, 2, {20, 13}, false},
        {"horizontal, past the right end", {0, 10}, {40, 10}, 2, {41, 10}, false},
        {"horizontal, on the right end", {0, 10}, {40, 10}, 2, {40, 10}, true},
        {"flat, in the band but outside the rectangle", {0, 0}, {10, 1}, 3, {5, 3}, false},
        {"flat, on the line", {0, 0}, {10, 1}, 3, {5, 1}, true},
        {"steep rising, band along y", {0, 20}, {2, 0}, 3, {1, 10}, true},
        {"steep rising, off the band along y", {0, 20}, {2, 0}, 3, {1, 5}, false},
        {"steep falling, band along x", {0, 0}, {2, 20}, 3, {1, 10}, true},
        {"steep falling, on the line's far side", {0, 0}, {2, 20}, 3, {2, 10}, true},
        {"steep falling, near the lower end", {0, 0}, {2, 20}, 1, {1, 18}, true},
        {"diagonal falling", {0, 0}, {10, 10}, 1, {5, 5}, true},
        {"diagonal falling, off the band", {0, 0}, {10, 10}, 1, {5, 8}, false},
    };
    for (const auto& c : cases) {
        const CVisLineElement line(c.a, c.b, SRCCOPY, c.tolerance);
        EXPECT_EQ(line.HitTest(c.point), c.hits) << c.name;
    }
}

TEST(VisShapesTest, MovingALineMovesBothEnds)
{
    CVisLineElement line({10, 5}, {2, 9}, SRCCOPY, 2);
    // The ends were ordered on construction, so the position is (2, 9) and the move is a shift by
    // (-2, -9). The other end goes from (10, 5) to (8, -4), and the centre lies halfway, at (4,
    // -2).
    line.MoveTo(0, 0);
    EXPECT_EQ(line.GetPosition(), QPoint(0, 0));
    EXPECT_EQ(line.GetEnd(), QPoint(8, -4));
    EXPECT_EQ(line.GetCenter(), QPoint(4, -2));
}

TEST(VisShapesTest, SizedShapesHitInsideTheirRectangleOnly)
{
    CVisBoxElement box({10, 20}, {30, 4}, SRCCOPY);
    EXPECT_EQ(box.GetRect(), Ltrb(10, 20, 40, 24));
    EXPECT_EQ(box.GetAnchorRect(), box.GetRect());
    struct Case {
        QPoint point;
        bool hits;
    };
    // The last column inside is 10 + 30 - 1 = 39 and the last row 20 + 4 - 1 = 23.
    for (const auto& c :
         std::vector<Case>{{{10, 20}, true}, {{39, 23}, true}, {{40, 23}, false}, {{39, 24}, false}, {{9, 20}, false}})
        EXPECT_EQ(box.HitTest(c.point), c.hits) << c.point.x() << "," << c.point.y();
    box.SetSize(5, 7);
    EXPECT_EQ(box.GetSize(), QSize(5, 7));
    // Halves are dropped: 10 + 5 / 2 = 12 and 20 + 7 / 2 = 23.
    EXPECT_EQ(box.GetCenter(), QPoint(12, 23));
    box.SetSize(0, 0);
    EXPECT_FALSE(box.HitTest({10, 20})) << "an empty shape holds no point";
}

TEST(VisShapesTest, LinkPensAreSolidRedBrownOrDottedGreen)
{
    // Qt needs its application object before fonts can be measured, and a text shape measures
    // itself when it is built.
    visTestApp();
    const CVisBoxElement box({0, 0}, {4, 4}, SRCCOPY);
    const CVisTextElement text(QStringLiteral("Sales"), {0, 0}, 12, QStringLiteral("Sans"), 0, SRCCOPY);
    EXPECT_EQ(box.CreateLinkPen().color(), QColor(70, 0, 0));
    EXPECT_EQ(box.CreateLinkPen().style(), Qt::SolidLine);
    EXPECT_EQ(text.CreateLinkPen().color(), QColor(0, 70, 0));
    EXPECT_EQ(text.CreateLinkPen().style(), Qt::DotLine);
}

TEST(VisShapesTest, TextTakesItsMeasuredExtentAsSize)
{
    visTestApp();
    const CVisTextElement shortText(QStringLiteral("Ab"), {3, 4}, 16, QStringLiteral("Sans"), 0, SRCCOPY);
    const CVisTextElement longText(QStringLiteral("Abcdefgh"), {3, 4}, 16, QStringLiteral("Sans"), 0, SRCCOPY);
    const CVisTextElement bold(QStringLiteral("Abcdefgh"), {3, 4}, 16, QStringLiteral("Sans"), visfont::Bold, SRCCOPY);
    EXPECT_EQ(shortText.GetPosition(), QPoint(3, 4));
    EXPECT_GT(shortText.GetSize().width(), 0);
    // The font behind Sans differs between machines, so sizes are compared with each other or held
    // to a range, not to exact pixels. Eight letters against two leaves ample room for uneven
    // letter widths.
    EXPECT_GT(longText.GetSize().width(), 2 * shortText.GetSize().width());
    EXPECT_GE(bold.GetSize().width(), longText.GetSize().width());
    EXPECT_LE(longText.GetSize().height(), 16) << "a positive height is the cell height";
    EXPECT_GE(longText.GetSize().height(), 12);

    // The first entry is the number of stops and the rest are their positions. A starts at 0, B at
    // 100 and C at 180.
    const std::int16_t stops[] = {2, 100, 180};
    const CVisTabbedTextElement tabbed(QStringLiteral("A\tB\tC"), stops, {0, 0}, 16, QStringLiteral("Sans"), 0,
                                       SRCCOPY);
    // The width of a lone C in the same font gives the last segment's share, so the expected total
    // holds for whatever font is installed.
    const CVisTextElement c(QStringLiteral("C"), {0, 0}, 16, QStringLiteral("Sans"), 0, SRCCOPY);
    EXPECT_EQ(tabbed.GetSize().width(), 180 + c.GetSize().width()) << "the last segment starts at 180";
    // A single stop of 50 serves every tab, so the two tabs put C at 2 * 50 = 100.
    const std::int16_t every[] = {1, 50};
    const CVisTabbedTextElement repeated(QStringLiteral("A\t\tC"), every, {0, 0}, 16, QStringLiteral("Sans"), 0,
                                         SRCCOPY);
    EXPECT_EQ(repeated.GetSize().width(), 100 + c.GetSize().width()) << "one stop repeats";
}

TEST(VisShapesTest, FontObjectsSelectAndRestoreAndTheScaledOneKeepsItsPixelSize)
{
    visTestApp();
    const QFont plain = MakeVisFont(-12, QStringLiteral("Sans"), 0);
    EXPECT_EQ(plain.pixelSize(), 12) << "a negative height is the character height";
    EXPECT_FALSE(plain.bold());
    const QFont styled = MakeVisFont(20, QStringLiteral("Sans"),
                                     visfont::Italic | visfont::Bold | visfont::Underline | visfont::StrikeOut | 16);
    EXPECT_TRUE(styled.italic());
    EXPECT_EQ(styled.weight(), QFont::Bold);
    EXPECT_TRUE(styled.underline());
    EXPECT_TRUE(styled.strikeOut());
    EXPECT_LE(QFontMetrics(styled).height(), 20) << "a positive height is the cell height";

    QImage image(50, 50, QImage::Format_RGB32);
    QPainter painter(&image);
    const QFont before = painter.font();
    CVisZoom zoom(1000, 0, 0);
    zoom.SetPercent(200);
    // The zoom must be on the painter before the font objects are made: the scaled font is given
    // only the painter, and takes from it how many units a device pixel is.
    zoom.Apply(&painter);
    {
        // The two font objects nest. The scaled one is destroyed first and puts back this one's
        // font, then this one puts back the original; restored in the other order, the painter
        // would be left with the wrong font.
        const CVisFont font(-10, &painter, QStringLiteral("Sans"), 0);
        EXPECT_EQ(painter.font().pixelSize(), 10) << "logical units, drawn at half size";
        const CVisScaledFont scaled(-10, &painter, QStringLiteral("Sans"), 0);
        EXPECT_EQ(painter.font().pixelSize(), 20) << "10 device pixels are 20 units at 200 percent";
    }
    EXPECT_EQ(painter.font(), before) << "each object puts the previous font back";
}

TEST(VisShapesTest, ConnectorsDrawCentreToCentreInTheLinkPenAndMoveTheShapes)
{
    visTestApp();
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    CVisBoxElement left({0, 0}, {11, 11}, SRCCOPY);
    CVisBoxElement right({0, 0}, {11, 11}, SRCCOPY);
    {
        QPainter painter(&image);
        // Black keeps the box outlines apart from the connector, which is drawn in the link pen.
        painter.setPen(Qt::black);
        // Both boxes start at (0, 0), and this one call moves and draws them. An 11 pixel box has
        // its centre 5 in from its corner, so the connector runs from (7, 15) to (45, 15) and
        // crosses x 25.
        left.MoveBothAndDrawLinked(&painter, {2, 10}, &right, {40, 10});
        EXPECT_EQ(painter.pen().color(), QColor(Qt::black)) << "the previous pen is back";
    }
    EXPECT_EQ(left.GetPosition(), QPoint(2, 10));
    EXPECT_EQ(right.GetPosition(), QPoint(40, 10));
    EXPECT_EQ(image.pixelColor(25, 15), QColor(70, 0, 0)) << "connector between the centres";
    EXPECT_EQ(image.pixelColor(2, 10), QColor(Qt::black)) << "box outline in the current pen";
    // The outline ends inside the box: 2 + 11 - 1 = 12 and 10 + 11 - 1 = 20.
    EXPECT_EQ(image.pixelColor(12, 20), QColor(Qt::black)) << "outline's last column and row";
    EXPECT_EQ(image.pixelColor(13, 21), QColor(Qt::white)) << "right and bottom edges exclusive";
}

}  // namespace
