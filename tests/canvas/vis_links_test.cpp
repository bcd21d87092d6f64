// Link shapes: the twelve layouts, moving, hit tests, replacing a part, and the selection outline.
#include "vis_test_app.h"

#include "canvas/vis_links.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace vislink = zolva::canvas::vislink;
using zolva::canvas::CVisBoxElement;
using zolva::canvas::CVisLinkElement;
using zolva::canvas::CVisSelectableLink;
using zolva::ui::SRCCOPY;

namespace {

// The tests give a link two plain boxes, let it place them, and compare the positions of the parts
// and the rectangle around both with worked numbers. The last one draws a link into a small image
// and looks at single pixels. Expected rectangles are written as edges with right and bottom
// exclusive, and this helper turns them into QRect's corner and size: Ltrb(100, 100, 160, 144) is
// 60 wide and 44 high.
QRect Ltrb(int l, int t, int r, int b)
{
    return QRect(l, t, r - l, b - t);
}

TEST(VisLinksTest, TwelveLayouts)
{
    // The second shape, the label, comes before the first in the expected values. rect is the
    // union of the two.
    struct Case {
        int type;
        QSize second;
        QPoint secondAt, firstAt;
        QRect rect;
    };
    // The first shape is a 32 x 32 icon placed at (100, 100).
    const QSize label(60, 12);
    // Stacked, the pair is as wide as the wider shape and as high as both: 60 by 32 + 12 = 44.
    // Side by side it is 32 + 60 = 92 wide and as high as the taller shape, 32.
    const QRect vertical = Ltrb(100, 100, 160, 144);
    const QRect beside = Ltrb(100, 100, 192, 132);
    // The union's corner stays at (100, 100) and the smaller shape is aligned within the larger.
    // Centred under the icon, the 60 wide label pushes the icon to 100 + (60 - 32) / 2 = 114,
    // while a 20 wide one moves itself to 100 + (32 - 20) / 2 = 106. Beside the icon, a label 50
    // high lowers the icon to 100 + (50 - 32) / 2 = 109.
    const std::vector<Case> cases = {
        {vislink::BelowLeft, label, {100, 132}, {100, 100}, vertical},
        {vislink::BelowCentred, label, {100, 132}, {114, 100}, vertical},
        {vislink::BelowRight, label, {100, 132}, {128, 100}, vertical},
        {vislink::LeftBottom, label, {100, 120}, {160, 100}, beside},
        {vislink::LeftCentred, label, {100, 110}, {160, 100}, beside},
        {vislink::LeftTop, label, {100, 100}, {160, 100}, beside},
        {vislink::AboveLeft, label, {100, 100}, {100, 112}, vertical},
        {vislink::AboveCentred, label, {100, 100}, {114, 112}, vertical},
        {vislink::AboveRight, label, {100, 100}, {128, 112}, vertical},
        {vislink::RightTop, label, {132, 100}, {100, 100}, beside},
        {vislink::RightCentred, label, {132, 110}, {100, 100}, beside},
        {vislink::RightBottom, label, {132, 120}, {100, 100}, beside},
        // a label narrower than the icon, one taller than it
        {vislink::BelowCentred, {20, 12}, {106, 132}, {100, 100}, Ltrb(100, 100, 132, 144)},
        {vislink::AboveRight, {20, 12}, {112, 100}, {100, 112}, Ltrb(100, 100, 132, 144)},
        {vislink::LeftCentred, {20, 50}, {100, 100}, {120, 109}, Ltrb(100, 100, 152, 150)},
        {vislink::RightCentred, {20, 50}, {132, 100}, {100, 109}, Ltrb(100, 100, 152, 150)},
        // an unknown type keeps the label under the icon
        {12, label, {100, 132}, {100, 100}, vertical},
        {-1, label, {100, 132}, {100, 100}, vertical},
    };
    for (const auto& c : cases) {
        // Both boxes start at (0, 0), so the positions checked can only come from the link. The
        // link owns them, and the two pointers are good only as long as it lives, to the end of
        // this pass.
        auto* icon = new CVisBoxElement({0, 0}, {32, 32}, SRCCOPY);
        auto* text = new CVisBoxElement({0, 0}, c.second, SRCCOPY);
        const CVisLinkElement link(icon, text, {100, 100}, c.type);
        const std::string name = "type " + std::to_string(c.type) + ", label " + std::to_string(c.second.width()) +
                                 "x" + std::to_string(c.second.height());
        EXPECT_EQ(text->GetPosition(), c.secondAt) << name;
        EXPECT_EQ(icon->GetPosition(), c.firstAt) << name;
        EXPECT_EQ(link.GetRect(), c.rect) << name;
        // The anchor is the first shape alone, not the union.
        EXPECT_EQ(link.GetAnchorRect(), icon->GetRect()) << name;
        // The position is the union's corner, even where neither part starts there: with the wide
        // label centred below, the icon is at (114, 100) and the label at (100, 132).
        EXPECT_EQ(link.GetPosition(), QPoint(100, 100)) << name;
        EXPECT_EQ(link.GetRasterOp(), SRCCOPY) << name;
    }
}

TEST(VisLinksTest, MovingHitTestingAndReplacingAPart)
{
    auto* icon = new CVisBoxElement({0, 0}, {32, 32}, SRCCOPY);
    auto* text = new CVisBoxElement({0, 0}, {60, 12}, SRCCOPY);
    CVisLinkElement link(icon, text, {100, 100}, vislink::AboveCentred);
    // The whole pair shifts by (-90, -80), so the icon goes from (114, 112) to (24, 32) and keeps
    // its offset from the label.
    link.MoveTo(10, 20);
    EXPECT_EQ(link.GetPosition(), QPoint(10, 20));
    EXPECT_EQ(text->GetPosition(), QPoint(10, 20));
    EXPECT_EQ(icon->GetPosition(), QPoint(24, 32));
    EXPECT_EQ(link.GetRect(), Ltrb(10, 20, 70, 64));

    // A hit must land on one of the parts; the empty corners of the union do not count.
    struct Case {
        QPoint point;
        bool hits;
    };
    for (const auto& c : std::vector<Case>{{{12, 25}, true},    // the label
                                           {{40, 50}, true},    // the icon
                                           {{12, 50}, false},   // in the union, beside the icon
                                           {{70, 25}, false}})  // the label's excluded right edge
        EXPECT_EQ(link.HitTest(c.point), c.hits) << c.point.x() << "," << c.point.y();

    // Replacing a part lays the link out again from the same corner. The icon, 32 wide, is now the
    // wider one and moves to x 10, and the label is centred at 10 + (32 - 20) / 2 = 16. The new
    // part is read through the link, and text is not used again.
    link.SetSecondShape(new CVisBoxElement({0, 0}, {20, 12}, SRCCOPY));
    EXPECT_EQ(link.GetSecondShape()->GetPosition(), QPoint(16, 20)) << "the new label is centred";
    EXPECT_EQ(link.GetFirstShape()->GetPosition(), QPoint(10, 32));
    EXPECT_EQ(link.GetRect(), Ltrb(10, 20, 42, 64));
    // The position the box brings along is overwritten: under the 20 wide label it lands at x 10 +
    // (20 - 8) / 2 = 16, y 20 + 12 = 32.
    link.SetFirstShape(new CVisBoxElement({500, 500}, {8, 8}, SRCCOPY));
    EXPECT_EQ(link.GetFirstShape()->GetPosition(), QPoint(16, 32));
    EXPECT_EQ(link.GetSecondShape()->GetPosition(), QPoint(10, 20));
}

TEST(VisLinksTest, SelectedLinkIsOutlinedInItsLinkPen)
{
    CVisSelectableLink link(new CVisBoxElement({0, 0}, {10, 10}, SRCCOPY), new CVisBoxElement({0, 0}, {20, 6}, SRCCOPY),
                            {5, 5}, vislink::BelowCentred);
    EXPECT_FALSE(link.IsSelected());
    // ToggleSelected returns the new state, so two calls lead back to deselected before Select is
    // tried.
    EXPECT_TRUE(link.ToggleSelected());
    EXPECT_FALSE(link.ToggleSelected());
    link.Select();
    ASSERT_EQ(link.GetRect(), Ltrb(5, 5, 25, 21));

    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Boxes draw their outline in the painter's current pen. With no pen set, the coloured
        // pixels can come only from the selection outline.
        painter.setPen(Qt::NoPen);
        link.Draw(&painter);
    }
    const QColor outline(70, 0, 0);
    // With exclusive edges at 25 and 21, the outline's last column is 24 and its last row 20.
    EXPECT_EQ(image.pixelColor(5, 5), outline);
    EXPECT_EQ(image.pixelColor(24, 5), outline);
    EXPECT_EQ(image.pixelColor(24, 20), outline);
    EXPECT_EQ(image.pixelColor(5, 20), outline);
    EXPECT_EQ(image.pixelColor(25, 21), QColor(Qt::white)) << "the exclusive edges stay clear";

    link.Deselect();
    // Wipes the first drawing, whose outline would otherwise still be found by the check below.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        link.Draw(&painter);
    }
    EXPECT_EQ(image.pixelColor(5, 20), QColor(Qt::white)) << "no outline once deselected";
}

}  // namespace
