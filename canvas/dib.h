// Windows bitmap files and packed DIBs, read and written by our own code: headers, colour tables,
// palettes, conversions to and from QImage, and copies to a painter (screen, image or printer).
#pragma once

#include "canvas/vis_shapes.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QIODevice;

namespace zolva::canvas {

inline constexpr std::uint16_t kBmpFileType = 0x4D42;  // "BM"
inline constexpr int kBmpFileHeaderSize = 14;
inline constexpr int kBmpInfoHeaderSize = 40;
inline constexpr int kBmpCoreHeaderSize = 12;
inline constexpr std::uint32_t BI_RGB = 0;

// Limits a header must keep before anything is allocated: the sides a 16-bit program could show,
// the bits of one picture, and its pixels (a bitmap holds 4 bytes of each).
inline constexpr std::int32_t kDibMaxSide = 32767;
inline constexpr std::uint32_t kDibMaxImageBytes = 64u << 20;
inline constexpr std::uint64_t kDibMaxPixels = 16u << 20;

// The 40-byte info header; a 12-byte core header is read into the same fields (size stays 12).
struct BitmapInfoHeader {
    std::uint32_t size = kBmpInfoHeaderSize;
    std::int32_t width = 0;
    std::int32_t height = 0;  // positive: rows bottom-up; negative: top-down
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;

    // Reads the header at the start of bytes (either form, told by its size word); false when
    // bytes is shorter than that form.
    static bool Read(std::span<const std::uint8_t> bytes, BitmapInfoHeader& out);
    // Writes the 40-byte form.
    void Write(std::span<std::uint8_t, kBmpInfoHeaderSize> out) const;
};

// A packed DIB: one block holding a 40-byte info header, the colour table (4-byte entries) and the
// bits, rows padded to 4 bytes. A DIB routine answers std::nullopt where it had no DIB to give.
struct PackedDib {
    std::vector<std::uint8_t> block;

    BitmapInfoHeader Header() const;
    std::span<const std::uint8_t> ColorTable() const;
    std::span<const std::uint8_t> Bits() const;
};
using HDIB = std::optional<PackedDib>;

// A logical palette; empty stands for no palette.
using DibPalette = QList<QRgb>;

// Bytes of one row of bits, padded to 4 bytes.
std::uint32_t DibRowBytes(std::int32_t width, std::uint16_t bitCount);

// Reads a BMP file or a bare DIB (40-byte or 12-byte header; 1, 4, 8 or 24 bits, uncompressed;
// rows bottom-up or, with a negative height, top-down). A header that does not fit the file or
// the limits, a short colour table and short bits give no DIB.
HDIB LoadDibFile(const QString& fileName);
// The same reading from bytes already in memory (resources, tests, the fuzzer).
HDIB LoadDibFile(std::span<const std::uint8_t> bytes);
bool SaveDibFile(const QString& fileName, const HDIB& dib);
// Reads the headers and colour table and leaves the device at the first byte of the bits.
HDIB ReadDibHeader(QIODevice* file);
bool GetDibHeader(const HDIB& dib, BitmapInfoHeader* out);
std::uint32_t GetDibColorCount(const BitmapInfoHeader& header);
std::uint32_t GetDibColorTableSize(const BitmapInfoHeader& header);
// header: a block that starts with a 40-byte header and its colour table.
DibPalette PaletteFromDibHeader(std::span<const std::uint8_t> header);
DibPalette PaletteFromDib(const HDIB& dib);

// A bitmap is a QImage. bits 0 takes the bitmap's own depth (1 for a monochrome picture, 8 for an
// indexed one, 24 otherwise); 1, 4 and 8 bits map each pixel to the nearest palette colour (with
// no palette: black and white; the 16 standard colours; those, a 6 x 6 x 6 cube and 24 greys).
HDIB ConvertBitmapToDib(const QImage& bitmap, std::uint32_t compression, std::uint16_t bits, const DibPalette& palette);
// The DIB's own colour table gives the colours (on a true-colour screen a palette selects none).
QImage ConvertDibToBitmap(const HDIB& dib, const DibPalette& palette);

bool CopyBitmapToDC(QPainter* dc, int x, int y, const QImage& bitmap, std::uint32_t rop);
// A width x height part of the bitmap from (sourceX, sourceY), at most what the bitmap holds.
bool CopyBitmapPartToDC(QPainter* dc, int x, int y, int width, int height, const QImage& bitmap, int sourceX,
                        int sourceY, std::uint32_t rop);
// Source x and y are measured from the picture's top-left corner as it shows.
bool CopyDibToDC(QPainter* dc, int x, int y, int width, int height, const HDIB& dib, int sourceX, int sourceY,
                 std::uint32_t rop);
// Answers PatBlt's result when there is no DIB, else 0 after drawing.
int StretchDibToDC(QPainter* dc, int x, int y, int width, int height, const HDIB& dib, int sourceX, int sourceY,
                   int sourceWidth, int sourceHeight, std::uint32_t rop);

// Fills the rectangle by a raster operation that needs no source; false for one that does.
bool PatBlt(QPainter* dc, int x, int y, int width, int height, std::uint32_t rop);
// The painter's composition mode for a source raster operation; none for one it cannot draw.
std::optional<QPainter::CompositionMode> CompositionModeForRop(std::uint32_t rop);
// Display-like devices (images, pixmaps, widgets) are read back and copied to; the others
// (printers, pictures, PDF) take the DIB path.
bool IsDisplayLike(const QPainter* dc);

}  // namespace zolva::canvas
