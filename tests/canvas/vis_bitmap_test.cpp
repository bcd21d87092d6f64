// The bitmap shapes: sizes from the three constructors, ownership, palettes, drawing on images
// with raster operations, transparency over colour, and the DIB path of printers and pictures.
#include "tests/support/shots.h"
#include "vis_test_app.h"

#include "canvas/vis_bitmap.h"
#include "canvas/vis_canvas.h"
#include "canvas/vis_controller.h"
#include "canvas/vis_element.h"
#include "canvas/vis_element_array.h"
#include "canvas/vis_links.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace viscanvas = zolva::canvas::viscanvas;
using namespace zolva::canvas;

namespace {

// Right and bottom are exclusive here, whereas QRect's constructor from two points includes the
// second one. Ltrb(7, 9, 39, 38) is 32 wide and 29 high.
QRect Ltrb(int l, int t, int r, int b)
{
    return QRect(l, t, r - l, b - t);
}

// Drops the top byte, which is 0xFF for an RGB32 image, so colours compare by red, green and blue
// alone. Expected values built with qRgb need the same mask.
QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

// A 4 x 3 picture: red = 60 x, green = 80 y.
QImage PlacePicture()
{
    // All 12 pixels differ, from (0, 0, 100) to (180, 160, 100), so a shifted or mirrored copy
    // can't pass for the right one.
    QImage image(4, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, qRgb(60 * x, 80 * y, 100));
    return image;
}

QImage Canvas(QRgb fill, int width = 40, int height = 30)
{
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(fill);
    return canvas;
}

// Draws straight onto an image, which the shapes treat as a display. DrawnThroughPicture is the
// counterpart for other devices, and both return canvases of the same size that can be compared
// pixel by pixel.
QImage DrawnOn(const CVisShape& shape, QRgb fill)
{
    QImage canvas = Canvas(fill);
    QPainter dc(&canvas);
    shape.Draw(&dc);
    return canvas;
}

// The shape drawn into a picture (a device that is not display-like), played back on a canvas.
QImage DrawnThroughPicture(const CVisShape& shape, QRgb fill)
{
    // The inner block ends the recording painter before the picture is played back, since a
    // QPicture is complete only once its painter has finished.
    QPicture picture;
    {
        QPainter dc(&picture);
        shape.Draw(&dc);
    }
    QImage canvas = Canvas(fill);
    QPainter dc(&canvas);
    dc.drawPicture(0, 0, picture);
    return canvas;
}

// An empty string means the images agree. The size check comes first so that the loops don't read
// outside the smaller image.
std::string FirstDifference(const QImage& got, const QImage& want)
{
    if (got.size() != want.size())
        return "size";
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (At(got, x, y) != At(want, x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// Each case gives the expected rectangle and whether a picture was loaded. A size of (0, 0) asks
// for the picture's own size, and any other size used here is taken as given.
TEST(VisBitmapTest, SizesFromTheThreeConstructors)
{
    visTestApp();
    QTemporaryDir dir;
    const QString file = dir.filePath("place.bmp");
    ASSERT_TRUE(SaveDibFile(file, ConvertBitmapToDib(PlacePicture(), BI_RGB, 24, {})));
    // Elements made with false only borrow this image, so it is declared before the cases and
    // outlives them.
    QImage kept = PlacePicture();

    struct Case {
        const char* name;
        std::unique_ptr<CVisBitmapElement> element;
        QRect rect;
        bool loaded;
    };
    std::vector<Case> cases;
    // The tool table picture is 32 x 29, which from (7, 9) reaches 39 and 38.
    cases.push_back(
        {"resource, own size",
         std::make_unique<CVisBitmapElement>(kToolTableBitmap, QPoint(7, 9), QSize(0, 0), zolva::ui::SRCCOPY),
         Ltrb(7, 9, 39, 38), true});
    cases.push_back(
        {"resource, given size",
         std::make_unique<CVisBitmapElement>(kToolTableBitmap, QPoint(7, 9), QSize(10, 5), zolva::ui::SRCCOPY),
         Ltrb(7, 9, 17, 14), true});
    cases.push_back(
        {"gap diamond",
         std::make_unique<CVisBitmapElement>(kGapDiamondBitmap, QPoint(0, 0), QSize(0, 0), zolva::ui::SRCCOPY),
         Ltrb(0, 0, 15, 15), true});
    // No bitmap has the number 1. Without a picture or a given size the rectangle is empty but
    // keeps its position.
    cases.push_back({"missing resource, own size",
                     std::make_unique<CVisBitmapElement>(1u, QPoint(3, 4), QSize(0, 0), zolva::ui::SRCCOPY),
                     Ltrb(3, 4, 3, 4), false});
    cases.push_back({"file, own size",
                     std::make_unique<CVisBitmapElement>(file, QPoint(1, 2), QSize(0, 0), zolva::ui::SRCCOPY),
                     Ltrb(1, 2, 5, 5), true});
    // The given size holds even though nothing could be loaded, so the rectangle is 6 x 6 around a
    // null image.
    cases.push_back(
        {"unreadable file keeps the given size",
         std::make_unique<CVisBitmapElement>(dir.filePath("none.bmp"), QPoint(1, 2), QSize(6, 6), zolva::ui::SRCCOPY),
         Ltrb(1, 2, 7, 8), false});
    cases.push_back({"object, own size",
                     std::make_unique<CVisBitmapElement>(&kept, false, QPoint(5, 5), QSize(0, 0), zolva::ui::SRCCOPY),
                     Ltrb(5, 5, 9, 8), true});
    // The given size may be smaller than the picture one way and larger the other: 2 x 9 for a
    // picture of 4 x 3.
    cases.push_back({"object, given size",
                     std::make_unique<CVisBitmapElement>(&kept, false, QPoint(5, 5), QSize(2, 9), zolva::ui::SRCCOPY),
                     Ltrb(5, 5, 7, 14), true});
    for (const auto& c : cases) {
        EXPECT_EQ(c.element->GetRect(), c.rect) << c.name;
        // GetBitmap returns an image object even after a failed load. Failure shows in that image
        // being null, not in the pointer.
        ASSERT_NE(c.element->GetBitmap(), nullptr) << c.name;
        EXPECT_EQ(!c.element->GetBitmap()->isNull(), c.loaded) << c.name;
    }

    CVisBitmapElement fromFile(file, QPoint(0, 0), QSize(0, 0), zolva::ui::SRCCOPY);
    EXPECT_TRUE(fromFile.OwnsBitmap());
    EXPECT_EQ(fromFile.GetPalette().size(), 256);  // 24 bits: the generated palette
    // A failed reload clears the palette but leaves the rectangle alone, so the two no longer
    // describe the same load.
    EXPECT_FALSE(fromFile.LoadFromFile(dir.filePath("none.bmp"), QSize(0, 0)));
    EXPECT_TRUE(fromFile.GetPalette().isEmpty());
    EXPECT_EQ(fromFile.GetRect(), Ltrb(0, 0, 4, 3));  // the size of the last good load stays
    CVisBitmapElement fromResource(kGapDiamondBitmap, QPoint(0, 0), QSize(0, 0), zolva::ui::SRCCOPY);
    EXPECT_TRUE(fromResource.GetPalette().isEmpty());
    EXPECT_TRUE(fromResource.LoadFromResource(1u, QSize(3, 3)));  // a missing one is not reported
}

TEST(VisBitmapTest, OwnershipOfABitmapObject)
{
    visTestApp();
    // ASan tells a double delete of the kept bitmap or a leak of the given one.
    QImage kept = PlacePicture();
    {
        // The block destroys the element before kept is looked at again, so a borrowed image that
        // was deleted or changed would show.
        CVisBitmapElement borrowed(&kept, false, QPoint(0, 0), QSize(0, 0), zolva::ui::SRCCOPY);
        EXPECT_FALSE(borrowed.OwnsBitmap());
        EXPECT_EQ(borrowed.GetBitmap(), &kept);
    }
    EXPECT_EQ(kept.size(), QSize(4, 3));
    // The owner deletes this image, so it has to come from new and must not be deleted here.
    auto* given = new QImage(PlacePicture());
    CVisBitmapElement owner(given, true, QPoint(0, 0), QSize(0, 0), zolva::ui::SRCCOPY);
    EXPECT_TRUE(owner.OwnsBitmap());
    CVisTransparentBitmapElement transparent(&kept, false, QPoint(0, 0), QSize(0, 0), zolva::ui::SRCCOPY, 136);
    EXPECT_EQ(transparent.GetValue(), 136);
    const QPen pen = transparent.CreateLinkPen();
    EXPECT_EQ(pen.style(), Qt::DotLine);
    EXPECT_EQ(pen.color(), QColor(0, 70, 0));
}

// The rectangle can cut the picture but doesn't stretch it: the area copied is the smaller of the
// two in each direction. Pixels outside it keep the canvas colour.
TEST(VisBitmapTest, DrawsWithItsRasterOperationAtMostItsOwnSize)
{
    visTestApp();
    QImage kept = PlacePicture();
    const QRgb fill = qRgb(0x11, 0x22, 0x33);
    // The probe is a point on the canvas. With the element at (10, 10), probe (11, 12) is picture
    // pixel (1, 2), whose colour is (60, 160, 100).
    struct Case {
        const char* name;
        QSize size;
        std::uint32_t rop;
        QPoint probe;
        QRgb want;
    };
    // Probe (14, 10) is column 4, the first beyond the 4 columns of the picture. In the 2 x 2 case
    // (12, 10) is already outside, while (11, 11) is the last pixel copied. The 9 x 9 rectangle
    // reaches x = 18, yet column 5 at x = 15 stays untouched. SRCINVERT combines picture and
    // canvas by exclusive or, so pixel (3, 2), (0xB4, 0xA0, 0x64), gives (0xA5, 0x82, 0x57).
    const std::vector<Case> cases = {
        {"copy, pixel (1, 2)", {0, 0}, zolva::ui::SRCCOPY, {11, 12}, qRgb(60, 160, 100)},
        {"copy, right of the picture", {0, 0}, zolva::ui::SRCCOPY, {14, 10}, fill},
        {"smaller rectangle copies its part", {2, 2}, zolva::ui::SRCCOPY, {12, 10}, fill},
        {"smaller rectangle, its last pixel", {2, 2}, zolva::ui::SRCCOPY, {11, 11}, qRgb(60, 80, 100)},
        {"larger rectangle copies only the picture", {9, 9}, zolva::ui::SRCCOPY, {15, 10}, fill},
        {"inverting copy", {0, 0}, zolva::ui::SRCINVERT, {13, 12}, qRgb(180 ^ 0x11, 160 ^ 0x22, 100 ^ 0x33)},
    };
    for (const auto& c : cases) {
        const CVisBitmapElement element(&kept, false, QPoint(10, 10), c.size, c.rop);
        EXPECT_EQ(At(DrawnOn(element, fill), c.probe.x(), c.probe.y()), c.want & 0xFFFFFF) << c.name;
    }
}

TEST(VisBitmapTest, TransparentElementShowsTheColourBeneath)
{
    visTestApp();
    const QRgb fill = qRgb(200, 30, 90);
    const CVisTransparentBitmapElement gap(kGapDiamondBitmap, QPoint(5, 6), QSize(0, 0), zolva::ui::SRCCOPY, 136);
    const QImage& picture = *gap.GetBitmap();
    ASSERT_EQ(picture.size(), QSize(15, 15));
    // The colour of pixel (1, 1) is the one treated as clear, wherever else it appears in the
    // picture.
    const QRgb key = At(picture, 1, 1);
    const QImage drawn = DrawnOn(gap, fill);
    int clear = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            const bool isKey = At(picture, x, y) == key;
            clear += isKey;
            // The element stands at (5, 6), so picture pixel (0, 0) is compared with canvas pixel
            // (5, 6). Clear pixels must show the fill, the others their own colour.
            EXPECT_EQ(At(drawn, 5 + x, 6 + y), isKey ? fill & 0xFFFFFF : At(picture, x, y)) << x << "," << y;
        }
    EXPECT_GT(clear, 0);
    // Pixel (1, 1) always equals the key, so the count is at least 1. This bound shows that opaque
    // pixels exist as well, without which the loop would say nothing about them.
    EXPECT_LT(clear, 15 * 15);
    // The raster operation plays no part on a display.
    const CVisTransparentBitmapElement inverted(kGapDiamondBitmap, QPoint(5, 6), QSize(0, 0), zolva::ui::SRCINVERT, 0);
    // The last argument differs too, 0 instead of 136, and the drawing is still the same.
    EXPECT_EQ(FirstDifference(DrawnOn(inverted, fill), drawn), "");

    // A picture of fewer than 2 x 2 pixels has no pixel (1, 1): all of it is opaque.
    const CVisTransparentBitmapElement dot(kGapDotBitmap, QPoint(2, 2), QSize(0, 0), zolva::ui::SRCCOPY, 136);
    ASSERT_EQ(dot.GetBitmap()->size(), QSize(1, 1));
    EXPECT_EQ(At(DrawnOn(dot, fill), 2, 2), At(*dot.GetBitmap(), 0, 0));
}

// Devices that aren't displays can't combine with what lies beneath, so here a plain copy must
// match the display and a transparent one must differ in its clear pixels. The fill isn't white,
// which keeps white clear pixels apart from untouched canvas.
TEST(VisBitmapTest, PrintersTakeTheDibPath)
{
    visTestApp();
    QImage kept = PlacePicture();
    const QRgb fill = qRgb(0x11, 0x22, 0x33);
    // A bitmap element reaches a non-display device through a DIB and looks the same.
    const CVisBitmapElement element(&kept, false, QPoint(10, 10), QSize(0, 0), zolva::ui::SRCCOPY);
    EXPECT_EQ(FirstDifference(DrawnThroughPicture(element, fill), DrawnOn(element, fill)), "");
    // The transparent element's clear pixels become white there.
    const CVisTransparentBitmapElement gap(kGapDiamondBitmap, QPoint(5, 6), QSize(0, 0), zolva::ui::SRCCOPY, 136);
    const QImage printed = DrawnThroughPicture(gap, fill);
    const QImage& picture = *gap.GetBitmap();
    const QRgb key = At(picture, 1, 1);
    // Picture pixels of the key colour are expected as pure white, not as the fill they show on a
    // display.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            EXPECT_EQ(At(printed, 5 + x, 6 + y), At(picture, x, y) == key ? 0xFFFFFFu : At(picture, x, y))
                << x << "," << y;

    // And a real printer gets the picture as an image of the page.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    {
        // Leaving this block ends the painter first and then the printer, which completes the PDF
        // before it is read.
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QPainter dc(&printer);
        element.Draw(&dc);
        gap.Draw(&dc);
    }
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each of the two shapes must leave at least one image object in the page. The count is a
    // lower bound because a PDF can hold further image objects, such as masks.
    EXPECT_GE(file.readAll().count("/Subtype /Image"), 2);
}

class QuietController : public CVisController {
public:
    void OnClose(QWidget*) override {}
};

// AddShape wraps each shape in an element made with new, and the destructor removes and deletes
// all of them. An element added here must therefore not be deleted elsewhere.
class Elements : public CVisElementArray {
public:
    ~Elements() { RemoveAndDeleteAt(0, GetSize()); }
    void AddShape(CVisShape* shape) { Add(new CVisElement(shape)); }
};

// A canvas of pictures as the Task Viewer and palette show them, grabbed at 100 and 200 percent
// (/tmp/zolva-bitmap-canvas-*.png): the gap's clear pixels show the canvas colour at both zooms.
TEST(VisBitmapTest, CanvasShowsPicturesAtTwoZooms)
{
    visTestApp();
    // The canvas gets pointers to the controller and the array, so both are declared before it and
    // destroyed after it.
    QuietController controller;
    Elements elements;
    elements.AddShape(
        new CVisSelectableLink(new CVisBitmapElement(kToolTableBitmap, QPoint(0, 0), QSize(0, 0), zolva::ui::SRCCOPY),
                               new CVisTextElement(QStringLiteral("TABLE"), QPoint(0, 0), 12,
                                                   QStringLiteral("DejaVu Sans"), 0, zolva::ui::SRCCOPY),
                               QPoint(20, 20), 1));
    // A variable is kept for this link because it has to be selected before it goes into the
    // array. The selection frame it then draws must not cover the probed pixels.
    auto* gap = new CVisSelectableLink(
        new CVisTransparentBitmapElement(kGapDiamondBitmap, QPoint(0, 0), QSize(0, 0), zolva::ui::SRCCOPY, 136),
        new CVisTransparentBitmapElement(kGapDotBitmap, QPoint(0, 0), QSize(0, 0), zolva::ui::SRCCOPY, 136),
        QPoint(100, 20), 7);
    gap->Select();
    elements.AddShape(gap);
    CVisCanvasWnd canvas(&controller, &elements, viscanvas::DrawElements);
    canvas.Create(QStringLiteral("pictures"), 1, nullptr, viscanvas::WS_VISIBLE, QRect(0, 0, 200, 90));
    // The paper colour is neither white nor the window's usual background, so a clear pixel
    // painted white would be noticed.
    const QColor paper(250, 235, 160);
    QPalette palette = canvas.viewport()->palette();
    palette.setColor(QPalette::Base, paper);
    canvas.viewport()->setPalette(palette);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));

    // The expected colours are read from the bitmap files directly, not from the elements, so a
    // fault in the elements can't hide itself.
    const QImage tool = ConvertDibToBitmap(LoadDibFile(BitmapResourcePath(kToolTableBitmap)), {});
    const QImage diamond = ConvertDibToBitmap(LoadDibFile(BitmapResourcePath(kGapDiamondBitmap)), {});
    // The points are window pixels. At 100 percent the tool picture starts at (20, 20), so (25,
    // 25) is its pixel (5, 5). The diamond's centre, pixel (7, 7), is expected at (107, 28), so it
    // starts at (100, 21), one below the link's own y. At 200 percent the points are about half:
    // (25, 25) becomes (12, 12) and (107, 28) becomes (53, 14).
    struct Case {
        int zoom;
        QPoint toolPixel, diamondCorner, diamondCentre;
    };
    // At 200 percent the canvas shows everything at half size. The corner probes lie inside the
    // selection frame of the gap.
    for (const Case& c : {Case{100, {25, 25}, {101, 22}, {107, 28}}, Case{200, {12, 12}, {51, 11}, {53, 14}}}) {
        canvas.SetZoom(c.zoom);
        canvas.Refresh();
        // repaint draws at once instead of waiting for the event loop, so the new zoom is on the
        // window before the grab.
        canvas.viewport()->repaint();
        const QImage shot = canvas.grab().toImage();
        zolva::test::saveShot(shot, QStringLiteral("zolva-bitmap-canvas-%1.png").arg(c.zoom));
        const QPoint t = c.toolPixel, k = c.diamondCorner, m = c.diamondCentre;
        // At 200 percent window pixel (12, 12) stands for canvas pixels 24 and 25, the tool
        // picture's 4 and 5. The check holds only while the picture has one colour there.
        EXPECT_EQ(At(shot, t.x(), t.y()), At(tool, 5, 5)) << c.zoom;
        EXPECT_EQ(At(shot, k.x(), k.y()), paper.rgb() & 0xFFFFFF) << c.zoom;
        EXPECT_EQ(At(shot, m.x(), m.y()), At(diamond, 7, 7)) << c.zoom;
    }
}

}  // namespace
