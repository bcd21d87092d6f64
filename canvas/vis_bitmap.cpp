// The bitmap shapes of the element canvas: a picture from a BMP file, a BMP resource or a bitmap
// the caller keeps, drawn with its raster operation, and the transparent form.
#include "canvas/vis_bitmap.h"

#include <QFile>
#include <QPainter>

// The resource of the pictures lives in a static library; it is started once, before the first
// look-up (outside any namespace, as Q_INIT_RESOURCE needs).
static void StartBitmapResources()
{
    static const bool started = [] {
        Q_INIT_RESOURCE(canvas_bitmaps);
        return true;
    }();
    Q_UNUSED(started);
}

namespace zolva::canvas {

QString BitmapResourcePath(unsigned id)
{
    return QStringLiteral(":/zolva/bitmaps/%1.bmp").arg(id);
}

// --- CVisBitmapElement ----------------------------------------------------------------------

CVisBitmapElement::CVisBitmapElement(const QString& fileName, const QPoint& position, const QSize& size,
                                     std::uint32_t rop)
    : CVisRectElement(position, size, rop)
{
    LoadFromFile(fileName, size);
}

CVisBitmapElement::CVisBitmapElement(unsigned bitmapId, const QPoint& position, const QSize& size, std::uint32_t rop)
    : CVisRectElement(position, size, rop)
{
    LoadFromResource(bitmapId, size);
}

// With owns set, the pointer goes into a unique_ptr, so it must come from new and belong to nobody
// else. Otherwise the caller must keep the image alive for as long as this element uses it. A null
// pointer is accepted.
CVisBitmapElement::CVisBitmapElement(QImage* bitmap, bool owns, const QPoint& position, const QSize& size,
                                     std::uint32_t rop)
    : CVisRectElement(position, size, rop),
      owns_(owns),
      ownedBitmap_(owns ? bitmap : nullptr),
      bitmap_(bitmap)
{
    TakeSize(size);
}

// Only a picture held by ownedBitmap_ is freed; for a caller's picture that member is null.
CVisBitmapElement::~CVisBitmapElement() = default;

// Replaces the current picture with an empty image. Assigning ownedBitmap_ frees an image owned
// before, so bitmap_ is pointed at the new one straight away, and pointers to the old one must no
// longer be used.
QImage* CVisBitmapElement::NewOwnedBitmap()
{
    owns_ = true;
    ownedBitmap_ = std::make_unique<QImage>();
    bitmap_ = ownedBitmap_.get();
    return bitmap_;
}

// The width alone decides: 0 takes the picture's own size, whatever the height says. This reads
// bitmap_, so the picture must be in place first.
void CVisBitmapElement::TakeSize(const QSize& size)
{
    if (size.width() != 0)
        SetSize(size);
    else
        SetSize(bitmap_ != nullptr ? bitmap_->size() : QSize(0, 0));
}

// The old picture is dropped before the file is read, so a failed load leaves an empty image,
// which Draw skips, and the element's size as it was.
bool CVisBitmapElement::LoadFromFile(const QString& fileName, const QSize& size)
{
    QImage* bitmap = NewOwnedBitmap();
    const HDIB dib = LoadDibFile(fileName);
    palette_ = PaletteFromDib(dib);
    if (!dib)
        return false;
    QImage converted = ConvertDibToBitmap(dib, palette_);
    if (converted.isNull())
        return false;
    *bitmap = std::move(converted);
    TakeSize(size);
    return true;
}

bool CVisBitmapElement::LoadFromResource(unsigned id, const QSize& size)
{
    StartBitmapResources();
    QImage* bitmap = NewOwnedBitmap();
    // Keeps the palette of an earlier file load from reaching the printer conversion in Draw.
    palette_.clear();
    *bitmap = ConvertDibToBitmap(LoadDibFile(BitmapResourcePath(id)), {});
    TakeSize(size);
    return true;
}

QRect CVisBitmapElement::CopiedRect() const
{
    const QRect r = GetRect();
    if (bitmap_ == nullptr)
        return QRect(r.topLeft(), QSize(0, 0));
    // Takes the smaller of each side, as pictures are not scaled: a 100 x 40 element with a 60 x
    // 80 picture covers 60 x 40.
    return QRect(r.topLeft(), r.size().boundedTo(bitmap_->size()));
}

void CVisBitmapElement::Draw(QPainter* dc) const
{
    if (dc == nullptr || bitmap_ == nullptr || bitmap_->isNull())
        return;
    const QRect r = GetRect();
    if (IsDisplayLike(dc)) {
        CopyBitmapPartToDC(dc, r.x(), r.y(), r.width(), r.height(), *bitmap_, 0, 0, GetRasterOp());
        return;
    }
    // A failed conversion leaves no DIB, and the copy fills the rectangle by the raster operation.
    const HDIB dib = ConvertBitmapToDib(*bitmap_, BI_RGB, 0, palette_);
    // Source and target sizes are equal, so nothing is stretched.
    StretchDibToDC(dc, r.x(), r.y(), r.width(), r.height(), dib, 0, 0, r.width(), r.height(), GetRasterOp());
}

QPen CVisBitmapElement::CreateLinkPen() const
{
    return DottedLinkPen();
}

// --- CVisTransparentBitmapElement -----------------------------------------------------------

CVisTransparentBitmapElement::CVisTransparentBitmapElement(const QString& fileName, const QPoint& position,
                                                           const QSize& size, std::uint32_t rop, std::uint8_t value)
    : CVisBitmapElement(fileName, position, size, rop),
      value_(value)
{
}

CVisTransparentBitmapElement::CVisTransparentBitmapElement(unsigned bitmapId, const QPoint& position, const QSize& size,
                                                           std::uint32_t rop, std::uint8_t value)
    : CVisBitmapElement(bitmapId, position, size, rop),
      value_(value)
{
}

CVisTransparentBitmapElement::CVisTransparentBitmapElement(QImage* bitmap, bool owns, const QPoint& position,
                                                           const QSize& size, std::uint32_t rop, std::uint8_t value)
    : CVisBitmapElement(bitmap, owns, position, size, rop),
      value_(value)
{
}

// Works on a 32-bit copy, leaving the caller's picture unchanged. Pixels equal to the key colour
// become the background and the others are made opaque.
QImage CVisTransparentBitmapElement::Compose(const QImage& bitmap, QRgb background)
{
    QImage work = bitmap.convertToFormat(QImage::Format_ARGB32);
    // The key is the pixel in the second column of the second row, so a picture less than 2 pixels
    // wide or high has none and comes out wholly opaque. It is read before the loop, which
    // overwrites that very pixel.
    const bool hasKey = bitmap.width() > 1 && bitmap.height() > 1;
    const QRgb key = hasKey ? work.pixel(1, 1) : 0;
    for (int y = 0; y < work.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(work.scanLine(y));
        for (int x = 0; x < work.width(); ++x) {
            // The comparison includes alpha, so a pixel with the key's colour but another alpha is
            // kept.
            if (hasKey && row[x] == key)
                row[x] = background;
            else
                row[x] |= 0xFF000000u;
        }
    }
    return work;
}

void CVisTransparentBitmapElement::Draw(QPainter* dc) const
{
    const QImage* bitmap = GetBitmap();
    if (dc == nullptr || bitmap == nullptr || bitmap->isNull())
        return;
    const QRect r = GetRect();
    if (IsDisplayLike(dc)) {
        // The clear pixels show what lies beneath; the raster operation is not used here.
        const QImage work = Compose(*bitmap, qRgba(0, 0, 0, 0));
        const QRect copied = CopiedRect();
        dc->save();
        // Source-over lets pixels of alpha 0 leave the target as it was; save and restore give the
        // painter back its own mode.
        dc->setCompositionMode(QPainter::CompositionMode_SourceOver);
        dc->drawImage(copied.topLeft(), work, QRect(QPoint(0, 0), copied.size()));
        dc->restore();
        return;
    }
    // A printer's page cannot be read back: the clear pixels become white.
    const HDIB dib = ConvertBitmapToDib(Compose(*bitmap, qRgb(255, 255, 255)).convertToFormat(QImage::Format_RGB32),
                                        BI_RGB, 0, GetPalette());
    // Without this test a missing DIB would make StretchDibToDC fill the rectangle by the raster
    // operation; here nothing is drawn instead.
    if (dib)
        StretchDibToDC(dc, r.x(), r.y(), r.width(), r.height(), dib, 0, 0, r.width(), r.height(), GetRasterOp());
}

}  // namespace zolva::canvas
