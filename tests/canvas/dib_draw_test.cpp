// DIBs and bitmaps copied to painters: the source rectangle, stretching, raster operations, the
// fills without a DIB, and which devices count as display-like.
#include "canvas/dib.h"

#include "vis_test_app.h"

#include <gtest/gtest.h>

#include <QPicture>
#include <QPrinter>
#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace zolva::canvas;

namespace {

// A 6 x 5 picture whose every pixel tells its place: red = 40 x, green = 40 y.
QImage PlacePicture()
{
    // The largest values are 40 * 5 = 200 and 40 * 4 = 160, so no channel overflows. Blue is fixed
    // at 200, which no default canvas pixel has.
    QImage image(6, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            image.setPixel(x, y, qRgb(40 * x, 40 * y, 200));
    return image;
}

// The default fill has blue 30 where the place picture has blue 200, so an untouched pixel cannot
// be mistaken for a copied one.
QImage Canvas(QRgb fill = qRgb(10, 20, 30))
{
    QImage canvas(16, 12, QImage::Format_RGB32);
    canvas.fill(fill);
    return canvas;
}

// Drops the alpha byte. qRgb sets it to 0xFF, so the expected values are masked in the same way
// before they are compared.
QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

TEST(DibDraw, CopyTakesTheSourceRectangleAtOneToOne)
{
    const HDIB dib = ConvertBitmapToDib(PlacePicture(), BI_RGB, 24, {});
    ASSERT_TRUE(dib);
    struct Case {
        int sourceX, sourceY;
    };
    // Unequal x and y: rows must start at source y, columns at source x.
    for (const Case c : std::vector<Case>{{0, 0}, {2, 0}, {0, 2}, {3, 1}, {1, 3}}) {
        QImage canvas = Canvas();
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are read.
            QPainter dc(&canvas);
            EXPECT_TRUE(CopyDibToDC(&dc, 4, 5, 2, 2, dib, c.sourceX, c.sourceY, zolva::ui::SRCCOPY));
        }
        const std::string what = std::to_string(c.sourceX) + "," + std::to_string(c.sourceY);
        // For source (3, 1) and offset (1, 0) the canvas pixel (5, 5) must show source pixel (4,
        // 1), which is qRgb(160, 40, 200).
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                EXPECT_EQ(At(canvas, 4 + dx, 5 + dy),
                          qRgb(40 * (c.sourceX + dx), 40 * (c.sourceY + dy), 200) & 0xFFFFFF)
                    << what << " at " << dx << "," << dy;
        // Nothing outside the rectangle.
        EXPECT_EQ(At(canvas, 6, 5), qRgb(10, 20, 30) & 0xFFFFFF) << what;
        // The 2 x 2 target covers x 4 to 5 and y 5 to 6, so (6, 5) is the first pixel to its right
        // and (4, 7) the first one below.
        EXPECT_EQ(At(canvas, 4, 7), qRgb(10, 20, 30) & 0xFFFFFF) << what;
    }
}

TEST(DibDraw, StretchScalesWholePixels)
{
    const HDIB dib = ConvertBitmapToDib(PlacePicture(), BI_RGB, 24, {});
    QImage canvas = Canvas();
    {
        QPainter dc(&canvas);
        // Smooth scaling is asked for on purpose: the blocks checked below must come out unblended
        // in spite of the painter's hint.
        dc.setRenderHint(QPainter::SmoothPixmapTransform);
        // With a DIB the expected result is 0, while the fills without one further down give 1
        // when they are done. The value is therefore not a plain success flag like the bool of
        // CopyDibToDC.
        EXPECT_EQ(StretchDibToDC(&dc, 0, 0, 8, 4, dib, 1, 1, 2, 2, zolva::ui::SRCCOPY), 0);
    }
    // Each source pixel becomes a 4 x 2 block, unblended.
    EXPECT_EQ(At(canvas, 0, 0), qRgb(40, 40, 200) & 0xFFFFFF);
    EXPECT_EQ(At(canvas, 3, 1), qRgb(40, 40, 200) & 0xFFFFFF);
    EXPECT_EQ(At(canvas, 4, 0), qRgb(80, 40, 200) & 0xFFFFFF);
    // The source rectangle starts at (1, 1), so the last block shows source pixel (2, 2), which is
    // red 80 and green 80. Pixel (8, 0) lies just past the stretched width.
    EXPECT_EQ(At(canvas, 7, 3), qRgb(80, 80, 200) & 0xFFFFFF);
    EXPECT_EQ(At(canvas, 8, 0), qRgb(10, 20, 30) & 0xFFFFFF);
}

TEST(DibDraw, RasterOperationsCombineWithTheDestination)
{
    QImage source(1, 1, QImage::Format_RGB32);
    source.fill(qRgb(0xF0, 0x0F, 0x33));
    // Together with the source bytes this colour gives a different result for each operation in
    // the table, so one operation mistaken for another shows up.
    const QRgb dst = qRgb(0x3C, 0x3C, 0xFF);
    struct Case {
        const char* name;
        std::uint32_t rop;
        QRgb want;
    };
    // The values follow bit by bit from source and destination. For SRCERASE, source and not
    // destination, red is 0xF0 & 0xC3 = 0xC0. For MERGEPAINT, not source or destination, green is
    // 0xF0 | 0x3C = 0xFC. For SRCINVERT, exclusive or, blue is 0x33 ^ 0xFF = 0xCC.
    const std::vector<Case> cases = {
        {"zolva::ui::SRCCOPY", zolva::ui::SRCCOPY, qRgb(0xF0, 0x0F, 0x33)},
        {"zolva::ui::SRCPAINT", zolva::ui::SRCPAINT, qRgb(0xFC, 0x3F, 0xFF)},
        {"zolva::ui::SRCAND", zolva::ui::SRCAND, qRgb(0x30, 0x0C, 0x33)},
        {"zolva::ui::SRCINVERT", zolva::ui::SRCINVERT, qRgb(0xCC, 0x33, 0xCC)},
        {"zolva::ui::SRCERASE", zolva::ui::SRCERASE, qRgb(0xC0, 0x03, 0x00)},
        {"zolva::ui::NOTSRCCOPY", zolva::ui::NOTSRCCOPY, qRgb(0x0F, 0xF0, 0xCC)},
        {"zolva::ui::NOTSRCERASE", zolva::ui::NOTSRCERASE, qRgb(0x03, 0xC0, 0x00)},
        {"zolva::ui::MERGEPAINT", zolva::ui::MERGEPAINT, qRgb(0x3F, 0xFC, 0xFF)},
        {"zolva::ui::SRCNOTXOR", zolva::ui::SRCNOTXOR, qRgb(0x33, 0xCC, 0x33)},
    };
    for (const auto& c : cases) {
        QImage canvas = Canvas(dst);
        {
            QPainter dc(&canvas);
            EXPECT_TRUE(CopyBitmapToDC(&dc, 2, 2, source, c.rop)) << c.name;
        }
        EXPECT_EQ(At(canvas, 2, 2), c.want & 0xFFFFFF) << c.name;
        // The source is a single pixel, so its right neighbour must keep the destination colour.
        EXPECT_EQ(At(canvas, 3, 2), dst & 0xFFFFFF) << c.name;
    }
    QImage canvas = Canvas();
    QPainter dc(&canvas);
    // Three refusals: an operation that uses the brush and no source, a null picture, and a null
    // painter.
    EXPECT_FALSE(CopyBitmapToDC(&dc, 0, 0, source, zolva::ui::PATCOPY));
    EXPECT_FALSE(CopyBitmapToDC(&dc, 0, 0, QImage(), zolva::ui::SRCCOPY));
    EXPECT_FALSE(CopyBitmapToDC(nullptr, 0, 0, source, zolva::ui::SRCCOPY));
}

TEST(DibDraw, WithoutADibTheRectangleIsFilledByTheOperation)
{
    struct Case {
        const char* name;
        std::uint32_t rop;
        bool done;
        QRgb want;
    };
    const QRgb dst = qRgb(0x3C, 0x3C, 0xFF);
    // PATINVERT combines the brush (0, 128, 0) with the destination by exclusive or: 0x3C stays,
    // 0x3C ^ 0x80 = 0xBC, 0xFF stays. SRCCOPY cannot work without a source, so the call must
    // report failure and leave the destination as it was.
    const std::vector<Case> cases = {
        {"zolva::ui::BLACKNESS", zolva::ui::BLACKNESS, true, qRgb(0, 0, 0)},
        {"zolva::ui::WHITENESS", zolva::ui::WHITENESS, true, qRgb(255, 255, 255)},
        {"zolva::ui::PATCOPY", zolva::ui::PATCOPY, true, qRgb(0, 128, 0)},
        {"zolva::ui::DSTINVERT", zolva::ui::DSTINVERT, true, qRgb(0xC3, 0xC3, 0x00)},
        {"zolva::ui::PATINVERT", zolva::ui::PATINVERT, true, qRgb(0x3C, 0xBC, 0xFF)},
        {"zolva::ui::SRCCOPY needs a source", zolva::ui::SRCCOPY, false, dst},
    };
    for (const auto& c : cases) {
        QImage canvas = Canvas(dst);
        // Both results are declared outside the painter blocks so that they can be checked after
        // the painters have ended.
        bool copied = false;
        int stretched = 0;
        {
            QPainter dc(&canvas);
            // PATCOPY and PATINVERT take their colour from the painter's brush, so it has to be
            // set before the call.
            dc.setBrush(QColor(0, 128, 0));
            copied = CopyDibToDC(&dc, 1, 1, 3, 3, std::nullopt, 0, 0, c.rop);
        }
        EXPECT_EQ(copied, c.done) << c.name;
        EXPECT_EQ(At(canvas, 2, 2), c.want & 0xFFFFFF) << c.name;
        // The 3 x 3 rectangle at (1, 1) ends at (3, 3), so (4, 4) is the first pixel past its
        // corner.
        EXPECT_EQ(At(canvas, 4, 4), dst & 0xFFFFFF) << c.name;
        QImage again = Canvas(dst);
        {
            QPainter dc(&again);
            dc.setBrush(QColor(0, 128, 0));
            stretched = StretchDibToDC(&dc, 1, 1, 3, 3, std::nullopt, 0, 0, 3, 3, c.rop);
        }
        // Without a DIB the stretch reports 1 for a fill that was done and 0 for a refusal.
        EXPECT_EQ(stretched, c.done ? 1 : 0) << c.name;
        EXPECT_EQ(At(again, 2, 2), c.want & 0xFFFFFF) << c.name;
    }
}

TEST(DibDraw, DisplayLikeDevices)
{
    // QPrinter needs an application object, so it is made before anything else in this test.
    visTestApp();
    QImage image = Canvas();
    QPainter onImage(&image);
    EXPECT_TRUE(IsDisplayLike(&onImage));
    QPicture picture;
    QPainter onPicture(&picture);
    EXPECT_FALSE(IsDisplayLike(&onPicture));
    // Declared before the printer and its painter, so it is destroyed after them and the folder
    // still exists when the PDF is finished.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    QPainter onPrinter(&printer);
    EXPECT_FALSE(IsDisplayLike(&onPrinter));
    // A null painter must be answered with false.
    EXPECT_FALSE(IsDisplayLike(nullptr));
}

}  // namespace
