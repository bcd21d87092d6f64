// Grabs a canvas of boxes, lines, texts and links at 100 and 200 percent, and a chain canvas, to
// temporary PNGs (/tmp/zolva-canvas-*.png) to look at how the canvas draws.
#include "tests/support/shots.h"
#include "vis_test_app.h"

#include "canvas/vis_canvas.h"
#include "canvas/vis_controller.h"
#include "canvas/vis_element.h"
#include "canvas/vis_element_array.h"
#include "canvas/vis_links.h"
#include "canvas/vis_shapes.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

namespace viscanvas = zolva::canvas::viscanvas;
namespace visfont = zolva::canvas::visfont;
using namespace zolva::canvas;

namespace {

// Replaces the close notification with an empty one, so that a canvas going away at the end of a
// test sets nothing else off.
class QuietController : public CVisController {
public:
    void OnClose(QWidget*) override {}
};

class Elements : public CVisElementArray {
public:
    // The array holds raw pointers to elements made with new, so they are deleted here. The tests
    // declare the array before the canvas; locals are destroyed in reverse order, and the canvas
    // that points to the array goes first.
    ~Elements() { RemoveAndDeleteAt(0, GetSize()); }
    void AddShape(CVisShape* shape) { Add(new CVisElement(shape)); }
};

const std::int16_t kTabs[] = {2, 60, 140};

// Puts one example of each shape kind in the upper part and a grid of twelve links below it, so
// that one picture shows them together.
void FillDemo(Elements& elements)
{
    const QString face = QStringLiteral("DejaVu Sans");
    elements.AddShape(new CVisBoxElement({10, 10}, {60, 40}, zolva::ui::SRCCOPY));
    elements.AddShape(new CVisLineElement({10, 70}, {150, 110}, zolva::ui::SRCCOPY, 2));
    elements.AddShape(
        new CVisTextElement(QStringLiteral("SALES report"), {90, 10}, 16, face, visfont::Bold, zolva::ui::SRCCOPY));
    elements.AddShape(new CVisTabbedTextElement(QStringLiteral("REGION\tREVENUE\tUNITS"), kTabs, {90, 36}, 14, face, 0,
                                                zolva::ui::SRCCOPY));
    for (int type = 0; type < 12; ++type) {
        auto* icon = new CVisBoxElement({0, 0}, {24, 24}, zolva::ui::SRCCOPY);
        auto* label = new CVisTextElement(QString::number(type), {0, 0}, 12, face, 0, zolva::ui::SRCCOPY);
        // Six links fill a row, 60 pixels apart both ways. Type 7 gives column 1 and row 1, so its
        // position is (20 + 60, 130 + 60) = (80, 190). The icon and the label are both made at (0,
        // 0); the place is given to the link.
        auto* link = new CVisSelectableLink(icon, label, {20 + 60 * (type % 6), 130 + 60 * (type / 6)}, type);
        // One link is selected so that the picture shows the selected look beside the plain one.
        if (type == 7)
            link->Select();
        elements.AddShape(link);
    }
}

QImage Grab(CVisCanvasWnd& canvas, const QString& name)
{
    // Paints the viewport at once, so that a zoom or refresh made just before is in the grabbed
    // picture.
    canvas.viewport()->repaint();
    const QImage image = canvas.grab().toImage();
    zolva::test::saveShot(image, name);
    return image;
}

TEST(CanvasScreenshotTest, ShapesAndLinksAtTwoZooms)
{
    visTestApp();
    QuietController controller;
    Elements elements;
    FillDemo(elements);
    CVisCanvasWnd canvas(&controller, &elements, viscanvas::DrawElements);
    canvas.Create(QStringLiteral("canvas"), 1, nullptr, viscanvas::WS_VISIBLE, QRect(0, 0, 420, 280));
    // Pixels are read only after the window system has exposed the window; a timeout ends the test
    // here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));

    const QImage full = Grab(canvas, QStringLiteral("zolva-canvas-100.png"));
    ASSERT_FALSE(full.isNull());
    // The box starts at (10, 10) and is 60 x 40, so it covers x 10 to 69 and y 10 to 49. The pixel
    // (70, 50) is the first one beyond both edges.
    EXPECT_EQ(full.pixelColor(10, 10), QColor(Qt::black)) << "the box's corner";
    EXPECT_EQ(full.pixelColor(30, 30), QColor(Qt::white)) << "the box's white fill";
    EXPECT_EQ(full.pixelColor(69, 49), QColor(Qt::black)) << "its last pixel";
    EXPECT_EQ(full.pixelColor(70, 50), QColor(Qt::white)) << "its exclusive edges";

    // The zoom value works as a divisor: at 200 the box from (10, 10) to (70, 50) shrinks to (5,
    // 5) to (35, 25), which is why (40, 30) must now be white.
    canvas.SetZoom(200);
    canvas.Refresh();
    const QImage half = Grab(canvas, QStringLiteral("zolva-canvas-200.png"));
    EXPECT_EQ(half.pixelColor(5, 5), QColor(Qt::black)) << "the box at half size";
    EXPECT_EQ(half.pixelColor(40, 30), QColor(Qt::white)) << "nothing where the full box ended";
    EXPECT_EQ(canvas.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << "all of it fits";
}

TEST(CanvasScreenshotTest, ChainOfShapesJoinedByConnectors)
{
    visTestApp();
    QuietController controller;
    Elements elements;
    // The boxes start at x 20, 110, 200 and 290, with y alternating between 20 and 50, so the
    // connectors slope. Between the first two boxes x 60 to 109 is free, and the connector's
    // colour is read there.
    for (int i = 0; i < 4; ++i)
        elements.AddShape(new CVisBoxElement({20 + 90 * i, 20 + 30 * (i % 2)}, {40, 30}, zolva::ui::SRCCOPY));
    CVisCanvasWnd canvas(&controller, &elements, viscanvas::DrawChain);
    canvas.Create(QStringLiteral("chain"), 1, nullptr, viscanvas::WS_VISIBLE, QRect(0, 0, 400, 120));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    const QImage image = Grab(canvas, QStringLiteral("zolva-canvas-chain.png"));
    // The connector between the first two centres (40, 35) and (130, 65) runs under the boxes.
    EXPECT_EQ(image.pixelColor(85, 50), QColor(70, 0, 0));
    EXPECT_EQ(image.pixelColor(50, 40), QColor(Qt::white)) << "the box is drawn over the connector";
}

}  // namespace
