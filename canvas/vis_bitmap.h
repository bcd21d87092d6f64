// The bitmap shapes of the element canvas: a picture from a BMP file, a BMP resource or a bitmap
// the caller keeps, drawn with its raster operation, and the transparent form whose pixels of the
// colour at (1, 1) show what lies beneath.
#pragma once

#include "canvas/dib.h"
#include "canvas/vis_shapes.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

namespace zolva::canvas {

// Bitmap resources of the program (canvas/bitmaps/).
inline constexpr unsigned kGapDiamondBitmap = 20525;  // 15 x 15, the Task Viewer's insertion gap
inline constexpr unsigned kGapDotBitmap = 20526;      // 1 x 1, the gap's empty label
inline constexpr unsigned kToolTableBitmap = 20531;   // 32 x 29, the report request tool

// The path of a bitmap resource: ":/zolva/bitmaps/<id>.bmp".
QString BitmapResourcePath(unsigned id);

// A picture on the canvas. A size whose width is 0 takes the bitmap's own size. Displays copy at
// most the bitmap's own size from its top-left; other devices (printers) get it through a DIB,
// 1:1 into the rectangle.
class CVisBitmapElement : public CVisRectElement {
public:
    // Reads the BMP file through LoadDibFile; when that fails the element holds an empty bitmap,
    // draws nothing and keeps the given size.
    CVisBitmapElement(const QString& fileName, const QPoint& position, const QSize& size, std::uint32_t rop);
    CVisBitmapElement(unsigned bitmapId, const QPoint& position, const QSize& size, std::uint32_t rop);
    // Keeps the pointer; the element deletes the bitmap only when owns is set.
    CVisBitmapElement(QImage* bitmap, bool owns, const QPoint& position, const QSize& size, std::uint32_t rop);
    ~CVisBitmapElement() override;

    using CVisRectElement::SetSize;
    void Draw(QPainter* dc) const override;
    QPen CreateLinkPen() const override;

    bool LoadFromFile(const QString& fileName, const QSize& size);
    // A missing resource is not reported: the bitmap stays empty and the answer is true.
    bool LoadFromResource(unsigned id, const QSize& size);

    const QImage* GetBitmap() const { return bitmap_; }
    // The palette made for a bitmap read from a file; empty otherwise.
    const DibPalette& GetPalette() const { return palette_; }
    bool OwnsBitmap() const { return owns_; }

protected:
    // The painter's rectangle part the element copies from the bitmap's top-left.
    QRect CopiedRect() const;

private:
    // Sets the size, or the bitmap's own when size's width is 0.
    void TakeSize(const QSize& size);
    // Starts owning a new, empty bitmap and answers it.
    QImage* NewOwnedBitmap();

    bool owns_ = true;
    DibPalette palette_;
    std::unique_ptr<QImage> ownedBitmap_;
    QImage* bitmap_ = nullptr;
};

// A bitmap element whose pixels of the colour of pixel (1, 1), read at drawing time, are clear.
// The 8-bit value is kept for the caller; drawing does not use it.
class CVisTransparentBitmapElement : public CVisBitmapElement {
public:
    CVisTransparentBitmapElement(const QString& fileName, const QPoint& position, const QSize& size, std::uint32_t rop,
                                 std::uint8_t value);
    CVisTransparentBitmapElement(unsigned bitmapId, const QPoint& position, const QSize& size, std::uint32_t rop,
                                 std::uint8_t value);
    CVisTransparentBitmapElement(QImage* bitmap, bool owns, const QPoint& position, const QSize& size,
                                 std::uint32_t rop, std::uint8_t value);

    // Displays: the opaque pixels over what lies beneath, whatever the raster operation. Other
    // devices: the picture over white, sent through a DIB with the raster operation.
    void Draw(QPainter* dc) const override;

    std::uint8_t GetValue() const { return value_; }

    // The bitmap with its pixels of the colour at (1, 1) clear (all opaque when it has no such
    // pixel), over the given background, or over nothing when background is fully transparent.
    static QImage Compose(const QImage& bitmap, QRgb background);

private:
    std::uint8_t value_;
};

}  // namespace zolva::canvas
