// Windows bitmap files and packed DIBs, read and written by our own code: headers, colour tables,
// palettes, conversions to and from QImage, and copies to a painter (screen, image or printer).
#include "canvas/dib.h"

#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace zolva::canvas {

namespace {

// Builds the value byte by byte, so it works at any alignment and on any host byte order. The
// bytes 34 12 give 0x1234. The caller makes sure that two bytes are there.
std::uint16_t ReadLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadLe32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more would
    // not fit a signed int when moved up by 24.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void WriteLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void WriteLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A short read and a read error both give false, so callers need no separate test for the end of
// the file.
bool ReadExactly(QIODevice* file, std::uint8_t* out, qint64 count)
{
    return file->read(reinterpret_cast<char*>(out), count) == count;
}

// The bit depths this code reads and writes.
bool IsKnownBitCount(std::uint16_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

// A negative height marks rows stored from the top down, so sizes need its magnitude. Subtracting
// in unsigned arithmetic also handles the lowest 32-bit value, whose negation does not fit a
// signed int.
std::uint32_t AbsHeight(std::int32_t height)
{
    return height < 0 ? 0u - static_cast<std::uint32_t>(height) : static_cast<std::uint32_t>(height);
}

// The header describes a picture this code can hold: known depth, uncompressed, sides within the
// limits and bits within the byte limit.
bool IsSaneHeader(const BitmapInfoHeader& h)
{
    if (h.planes != 1 || !IsKnownBitCount(h.bitCount) || h.compression != BI_RGB)
        return false;
    if (h.width <= 0 || h.width > kDibMaxSide)
        return false;
    if (h.height == 0 || h.height < -kDibMaxSide || h.height > kDibMaxSide)
        return false;
    // The product is formed in 64 bits, so a large picture is compared at its true size and not at
    // a wrapped one.
    const std::uint64_t image = static_cast<std::uint64_t>(DibRowBytes(h.width, h.bitCount)) * AbsHeight(h.height);
    if (image > kDibMaxImageBytes)
        return false;
    // The byte limit alone is not enough: a 1-bit picture packs eight pixels in a byte, but
    // ConvertDibToBitmap returns four bytes for each pixel, 32 times as much.
    if (static_cast<std::uint64_t>(h.width) * AbsHeight(h.height) > kDibMaxPixels)
        return false;
    // More colours than the depth can index name entries that no pixel reaches.
    const std::uint32_t maxColors = h.bitCount <= 8 ? (1u << h.bitCount) : 256u;
    // Zero passes, as it means the full table of the depth. A 4-bit picture may state up to 16
    // colours, and a 24-bit one may carry a table of up to 256.
    return h.clrUsed <= maxColors;
}

// Gives the same size for either row direction. A picture 10 wide and 3 high at 24 bits has rows
// of 32 bytes, so 96 bytes in all.
std::uint32_t ImageBytes(const BitmapInfoHeader& h)
{
    return DibRowBytes(h.width, h.bitCount) * AbsHeight(h.height);
}

// The block holds a sane 40-byte header, its colour table and all its bits.
bool IsWholeBlock(const PackedDib& dib)
{
    BitmapInfoHeader h;
    // Only the 40-byte header form is accepted, because the rest of this code places the colour
    // table right after those 40 bytes with four bytes an entry.
    if (!BitmapInfoHeader::Read(dib.block, h) || h.size != kBmpInfoHeaderSize || !IsSaneHeader(h))
        return false;
    // The block may be longer than needed but never shorter. The row loops index the bits without
    // further checks and depend on this.
    const std::uint64_t need = std::uint64_t{kBmpInfoHeaderSize} + GetDibColorTableSize(h) + ImageBytes(h);
    return dib.block.size() >= need;
}

// Restores the previous cursor on every way out of a conversion.
class BusyCursor {
public:
    // A program without a GUI application has no cursor to set. The flag remembers which case
    // held, so the destructor undoes only what was done here.
    BusyCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (shown_)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor()
    {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
    }
    // Override cursors form a stack, so a copy would pop one entry too many when it is destroyed.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool shown_;
};

// Gives 2 entries for one bit, 16 for four bits and 256 for any other depth; the last is 16 + 216
// + 24.
DibPalette DefaultPalette(std::uint16_t bits)
{
    if (bits == 1)
        return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    if (bits == 4) {
        return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
                qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
                qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
                qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    }
    // Eight bits: the 16 standard colours, a 6 x 6 x 6 colour cube and 24 greys.
    DibPalette palette = DefaultPalette(4);
    // Red runs fastest, so a cube colour lies at 16 + r + 6g + 36b. Pure red (r = 5) is entry 21.
    // Steps of 51 reach exactly from 0 to 255.
    for (int b = 0; b < 6; ++b)
        for (int g = 0; g < 6; ++g)
            for (int r = 0; r < 6; ++r)
                palette.append(qRgb(r * 51, g * 51, b * 51));
    // The greys run from 8 to 238 in steps of 10; black and white are already among the first 16
    // entries.
    for (int i = 0; i < 24; ++i)
        palette.append(qRgb(i * 10 + 8, i * 10 + 8, i * 10 + 8));
    return palette;
}

// Pictures of 1 and 4 bits also become one byte a pixel, so all the palette depths share one image
// format.
QImage::Format SourceFormat(const BitmapInfoHeader& h)
{
    return h.bitCount == 24 ? QImage::Format_RGB32 : QImage::Format_Indexed8;
}

}  // namespace

// Chooses the layout by the size word in the first four bytes. Any size other than the core one is
// read with the 40-byte layout and kept in the size field, so callers check that field themselves.
// The output is changed only when the read succeeds.
bool BitmapInfoHeader::Read(std::span<const std::uint8_t> bytes, BitmapInfoHeader& out)
{
    if (bytes.size() < 4)
        return false;
    const std::uint8_t* p = bytes.data();
    BitmapInfoHeader h;
    h.size = ReadLe32(p);
    if (h.size == kBmpCoreHeaderSize) {
        if (bytes.size() < kBmpCoreHeaderSize)
            return false;
        // The core form's 16-bit sides are signed.
        h.width = static_cast<std::int16_t>(ReadLe16(p + 4));
        h.height = static_cast<std::int16_t>(ReadLe16(p + 6));
        h.planes = ReadLe16(p + 8);
        h.bitCount = ReadLe16(p + 10);
        // The core form has no compression field, and its remaining fields keep their defaults.
        h.compression = BI_RGB;
        out = h;
        return true;
    }
    if (bytes.size() < kBmpInfoHeaderSize)
        return false;
    h.width = static_cast<std::int32_t>(ReadLe32(p + 4));
    h.height = static_cast<std::int32_t>(ReadLe32(p + 8));
    h.planes = ReadLe16(p + 12);
    h.bitCount = ReadLe16(p + 14);
    h.compression = ReadLe32(p + 16);
    h.sizeImage = ReadLe32(p + 20);
    h.xPelsPerMeter = static_cast<std::int32_t>(ReadLe32(p + 24));
    h.yPelsPerMeter = static_cast<std::int32_t>(ReadLe32(p + 28));
    h.clrUsed = ReadLe32(p + 32);
    h.clrImportant = ReadLe32(p + 36);
    out = h;
    return true;
}

// Writes the 40-byte size whatever the size field holds, so the bytes always describe the layout
// they have. The fixed length of the span makes the compiler check the room.
void BitmapInfoHeader::Write(std::span<std::uint8_t, kBmpInfoHeaderSize> out) const
{
    std::uint8_t* p = out.data();
    WriteLe32(p, kBmpInfoHeaderSize);
    WriteLe32(p + 4, static_cast<std::uint32_t>(width));
    WriteLe32(p + 8, static_cast<std::uint32_t>(height));
    WriteLe16(p + 12, planes);
    WriteLe16(p + 14, bitCount);
    WriteLe32(p + 16, compression);
    WriteLe32(p + 20, sizeImage);
    WriteLe32(p + 24, static_cast<std::uint32_t>(xPelsPerMeter));
    WriteLe32(p + 28, static_cast<std::uint32_t>(yPelsPerMeter));
    WriteLe32(p + 32, clrUsed);
    WriteLe32(p + 36, clrImportant);
}

// A block too short to read gives a header with its default values, not an error.
BitmapInfoHeader PackedDib::Header() const
{
    BitmapInfoHeader h;
    BitmapInfoHeader::Read(block, h);
    return h;
}

std::span<const std::uint8_t> PackedDib::ColorTable() const
{
    const std::span<const std::uint8_t> all(block);
    if (all.size() < std::size_t{kBmpInfoHeaderSize})
        return {};
    const std::size_t table = GetDibColorTableSize(Header());
    // The length is cut to what the block holds, so a truncated block gives a shorter table
    // instead of a read past its end.
    return all.subspan(kBmpInfoHeaderSize, std::min(table, all.size() - kBmpInfoHeaderSize));
}

std::span<const std::uint8_t> PackedDib::Bits() const
{
    const std::span<const std::uint8_t> all(block);
    // Starts after the table bytes that are really present. That start can pass the end only when
    // the block is shorter than its header, and the result is then empty.
    const std::size_t start = kBmpInfoHeaderSize + ColorTable().size();
    if (all.size() < start)
        return {};
    return all.subspan(start);
}

// Rows are padded to a multiple of four bytes. Five pixels at 4 bits are 20 bits, and (20 + 31) /
// 32 * 4 gives 4 bytes; 11 pixels at 24 bits take 36. A negative width counts as zero.
std::uint32_t DibRowBytes(std::int32_t width, std::uint16_t bitCount)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(width < 0 ? 0 : width) * bitCount;
    return static_cast<std::uint32_t>((bits + 31) / 32 * 4);
}

// A stated count wins over the depth: an 8-bit picture that states 10 colours has 10 entries, not
// 256. The core form cannot state one. At 24 bits without a count there is no table.
std::uint32_t GetDibColorCount(const BitmapInfoHeader& header)
{
    if (header.size == kBmpInfoHeaderSize && header.clrUsed != 0)
        return header.clrUsed;
    switch (header.bitCount) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

std::uint32_t GetDibColorTableSize(const BitmapInfoHeader& header)
{
    // Core entries are three bytes and the others four, so a full 8-bit table takes 768 or 1024
    // bytes.
    return GetDibColorCount(header) * (header.size == kBmpCoreHeaderSize ? 3u : 4u);
}

// Returns a block with a 40-byte header and a 4-byte colour table but no bits, and leaves the file
// at the first byte of the bits, where LoadDibFrom goes on reading. It starts at the current
// position of the file and needs to seek, so sequential devices are refused.
HDIB ReadDibHeader(QIODevice* file)
{
    if (file == nullptr || !file->isReadable() || file->isSequential())
        return std::nullopt;
    const qint64 start = file->pos();
    const qint64 end = file->size();

    std::array<std::uint8_t, kBmpFileHeaderSize> fileHeader{};
    if (!ReadExactly(file, fileHeader.data(), kBmpFileHeaderSize))
        return std::nullopt;
    // Without the file type mark the data is taken as a packed DIB, and reading goes back to the
    // start so that the same bytes serve as the info header.
    const bool hasFileHeader = ReadLe16(fileHeader.data()) == kBmpFileType;
    std::uint32_t bitsOffset = 0;
    if (hasFileHeader) {
        bitsOffset = ReadLe32(fileHeader.data() + 10);
    } else if (!file->seek(start)) {
        return std::nullopt;
    }

    // The size word tells the form; only that form's bytes are read, so that a small core file
    // is not refused for lacking the longer header's length.
    std::array<std::uint8_t, kBmpInfoHeaderSize> raw{};
    if (!ReadExactly(file, raw.data(), 4))
        return std::nullopt;
    const std::uint32_t headerSize = ReadLe32(raw.data());
    if (headerSize != kBmpCoreHeaderSize && headerSize != kBmpInfoHeaderSize)
        return std::nullopt;
    if (!ReadExactly(file, raw.data() + 4, headerSize - 4))
        return std::nullopt;
    BitmapInfoHeader header;
    if (!BitmapInfoHeader::Read(std::span(raw.data(), headerSize), header))
        return std::nullopt;
    const bool core = headerSize == kBmpCoreHeaderSize;

    if (!IsSaneHeader(header))
        return std::nullopt;
    // Both values must be taken before the size field is changed below. A 4-bit core file has 16
    // entries in 48 bytes; after the change the same call would give 64 and run into the bits.
    const std::uint32_t count = GetDibColorCount(header);
    const std::uint32_t tableBytes = GetDibColorTableSize(header);
    if (core) {
        header.size = kBmpInfoHeaderSize;
        header.clrUsed = count;
        header.clrImportant = count;
    }
    const std::uint32_t needed = ImageBytes(header);
    // A smaller stated image size than the rows need would leave rows unread.
    if (header.sizeImage != 0 && header.sizeImage < needed)
        return std::nullopt;
    // A stated size larger than the rows need is replaced too, so trailing bytes are not loaded as
    // part of the picture.
    header.sizeImage = needed;
    if (header.clrUsed == 0)
        header.clrUsed = count;

    const qint64 tableStart = file->pos();
    const qint64 tableEnd = tableStart + tableBytes;
    qint64 bitsStart = tableEnd;
    // The offset counts from the file header, not from the start of the device. Zero leaves the
    // bits directly after the colour table.
    if (hasFileHeader && bitsOffset != 0)
        bitsStart = start + bitsOffset;
    // The bits lie after the colour table and wholly inside the file.
    if (bitsStart < tableEnd || bitsStart > end || end - bitsStart < qint64{needed})
        return std::nullopt;

    PackedDib dib;
    // Room is made for 4-byte entries even when the file has 3-byte ones, so the table can be
    // widened where it lies.
    dib.block.assign(std::size_t{kBmpInfoHeaderSize} + std::size_t{count} * 4, 0);
    header.Write(std::span<std::uint8_t, kBmpInfoHeaderSize>(dib.block.data(), kBmpInfoHeaderSize));
    std::uint8_t* table = dib.block.data() + kBmpInfoHeaderSize;
    // A short colour table is refused rather than read with its missing entries black.
    if (!ReadExactly(file, table, tableBytes))
        return std::nullopt;
    if (core) {
        // Widen each 3-byte entry to 4 bytes in place, from the last entry to the first.
        for (std::uint32_t i = count; i-- > 0;) {
            // All three bytes are read before any is written, as the places overlap: entry 1 is
            // read from bytes 3 to 5 and written to 4 to 7. The write also covers the start of
            // entry 2, which has already moved because the loop runs downwards.
            const std::uint8_t blue = table[i * 3];
            const std::uint8_t green = table[i * 3 + 1];
            const std::uint8_t red = table[i * 3 + 2];
            table[i * 4] = blue;
            table[i * 4 + 1] = green;
            table[i * 4 + 2] = red;
            table[i * 4 + 3] = 0;
        }
    }
    // Skips any gap between the table and the bits.
    if (!file->seek(bitsStart))
        return std::nullopt;
    return dib;
}

// Fills in a zero image size and colour count, so callers need not derive them. A full 8-bit table
// from ConvertBitmapToDib, for example, is stored with a count of 0 and reported here as 256. The
// output is left alone on failure.
bool GetDibHeader(const HDIB& dib, BitmapInfoHeader* out)
{
    if (!dib || out == nullptr)
        return false;
    BitmapInfoHeader h;
    if (!BitmapInfoHeader::Read(dib->block, h) || h.size != kBmpInfoHeaderSize)
        return false;
    if (h.sizeImage == 0)
        h.sizeImage = ImageBytes(h);
    if (h.clrUsed == 0)
        h.clrUsed = GetDibColorCount(h);
    *out = h;
    return true;
}

namespace {

HDIB LoadDibFrom(QIODevice* file)
{
    HDIB dib = ReadDibHeader(file);
    BitmapInfoHeader header;
    // An empty result of the header read fails here too, so it needs no test of its own.
    if (!GetDibHeader(dib, &header))
        return std::nullopt;
    // The block so far ends with the colour table, so its present size is where the bits begin.
    const std::size_t bitsStart = dib->block.size();
    dib->block.resize(bitsStart + header.sizeImage, 0);
    // Short bits are refused rather than read with their missing rows black.
    if (!ReadExactly(file, dib->block.data() + bitsStart, header.sizeImage))
        return std::nullopt;
    return dib;
}

}  // namespace

HDIB LoadDibFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return LoadDibFrom(&file);
}

HDIB LoadDibFile(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    // The array refers to the caller's bytes without copying them. That holds because it is used
    // only within this call, and the loaded block gets its own copy.
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return LoadDibFrom(&buffer);
}

bool SaveDibFile(const QString& fileName, const HDIB& dib)
{
    // Refuses a block that has no bits yet, such as the one ReadDibHeader returns.
    if (!dib || !IsWholeBlock(*dib))
        return false;
    const BitmapInfoHeader header = dib->Header();
    std::array<std::uint8_t, kBmpFileHeaderSize> fileHeader{};
    WriteLe16(fileHeader.data(), kBmpFileType);
    WriteLe32(fileHeader.data() + 2, static_cast<std::uint32_t>(dib->block.size() + kBmpFileHeaderSize));
    // The offset of the bits from the start of the file. With a full 8-bit table it is 14 + 40 +
    // 1024 = 1078. The reserved bytes before it stay zero.
    WriteLe32(fileHeader.data() + 10, kBmpFileHeaderSize + header.size + GetDibColorTableSize(header));
    // Written beside the old file and renamed over it, so a failed write keeps the old picture.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(reinterpret_cast<const char*>(fileHeader.data()), kBmpFileHeaderSize);
    file.write(reinterpret_cast<const char*>(dib->block.data()), static_cast<qint64>(dib->block.size()));
    // A write that failed above makes the commit fail as well, so the writes are not tested one by
    // one.
    return file.commit();
}

// Uses the colour table when there is one and gives an empty palette when its entries are not all
// in the span. A 24-bit header without a table gets 256 evenly spread colours instead; the last of
// them is (224, 224, 192).
DibPalette PaletteFromDibHeader(std::span<const std::uint8_t> header)
{
    BitmapInfoHeader h;
    if (!BitmapInfoHeader::Read(header, h) || h.size != kBmpInfoHeaderSize)
        return {};
    const std::uint32_t count = GetDibColorCount(h);
    DibPalette palette;
    if (count > 0) {
        if (count > 256 || header.size() < kBmpInfoHeaderSize + std::size_t{count} * 4)
            return {};
        const std::uint8_t* entry = header.data() + kBmpInfoHeaderSize;
        // Entries are stored blue, green, red and an unused byte, while qRgb takes red first.
        for (std::uint32_t i = 0; i < count; ++i, entry += 4)
            palette.append(qRgb(entry[2], entry[1], entry[0]));
    } else if (h.bitCount == 24) {
        // 8 levels of red varying fastest, then 8 of green, then 4 of blue.
        for (int i = 0; i < 256; ++i)
            palette.append(qRgb((i & 7) * 32, ((i >> 3) & 7) * 32, ((i >> 6) & 3) * 64));
    }
    return palette;
}

DibPalette PaletteFromDib(const HDIB& dib)
{
    if (!dib)
        return {};
    return PaletteFromDibHeader(dib->block);
}

// Makes a bottom-up block of 1, 4, 8 or 24 bits. The palette matters only up to 8 bits; an empty
// one means the default colours of the depth.
HDIB ConvertBitmapToDib(const QImage& bitmap, std::uint32_t compression, std::uint16_t bits, const DibPalette& palette)
{
    if (bitmap.isNull() || compression != BI_RGB)
        return std::nullopt;
    if (bits == 0) {
        // Zero bits means that the picture chooses: 1 for a one-bit image, 8 for an indexed one
        // and 24 for all others, greyscale included.
        bits = bitmap.depth() == 1 ? 1 : bitmap.format() == QImage::Format_Indexed8 ? 8 : 24;
    }
    BitmapInfoHeader header;
    header.width = bitmap.width();
    header.height = bitmap.height();
    header.bitCount = bits;
    // The limits are those of loading, so a depth such as 16 ends here, before any arithmetic with
    // it.
    if (!IsSaneHeader(header))
        return std::nullopt;
    header.sizeImage = ImageBytes(header);

    const int width = bitmap.width();
    const int height = bitmap.height();
    const std::uint32_t rowBytes = DibRowBytes(width, bits);
    PackedDib dib;
    if (bits == 24) {
        dib.block.assign(std::size_t{kBmpInfoHeaderSize} + header.sizeImage, 0);
        // Gives scan lines of QRgb values whatever the source format, which the cast in the loop
        // needs. Alpha is not kept.
        const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB32);
        std::uint8_t* out = dib.block.data() + kBmpInfoHeaderSize;
        for (int y = 0; y < height; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            // A positive height means that the bottom row comes first, so image row 0 goes to the
            // last stored row. The padding bytes stay zero from the assignment above.
            std::uint8_t* row = out + std::size_t{rowBytes} * static_cast<std::size_t>(height - 1 - y);
            for (int x = 0; x < width; ++x) {
                row[x * 3] = static_cast<std::uint8_t>(qBlue(in[x]));
                row[x * 3 + 1] = static_cast<std::uint8_t>(qGreen(in[x]));
                row[x * 3 + 2] = static_cast<std::uint8_t>(qRed(in[x]));
            }
        }
    } else {
        const qsizetype full = qsizetype{1} << bits;
        // Entries beyond the depth are dropped, because no pixel index could reach them.
        DibPalette table = palette.isEmpty() ? DefaultPalette(bits) : palette.mid(0, full);
        // A table shorter than the depth is written as it stands, its length in the colours used.
        header.clrUsed = table.size() == full ? 0 : static_cast<std::uint32_t>(table.size());
        // Going through RGB32 makes the second conversion start from colours, so the old indexes
        // of an indexed source do not carry over to the new table.
        const QImage indexed =
            bitmap.convertToFormat(QImage::Format_RGB32)
                .convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
        const std::size_t tableBytes = static_cast<std::size_t>(table.size()) * 4;
        dib.block.assign(kBmpInfoHeaderSize + tableBytes + header.sizeImage, 0);
        std::uint8_t* entry = dib.block.data() + kBmpInfoHeaderSize;
        for (QRgb c : table) {
            entry[0] = static_cast<std::uint8_t>(qBlue(c));
            entry[1] = static_cast<std::uint8_t>(qGreen(c));
            entry[2] = static_cast<std::uint8_t>(qRed(c));
            entry += 4;
        }
        std::uint8_t* out = dib.block.data() + kBmpInfoHeaderSize + tableBytes;
        const int perByte = 8 / bits;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* in = indexed.constScanLine(y);
            std::uint8_t* row = out + std::size_t{rowBytes} * static_cast<std::size_t>(height - 1 - y);
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel takes the highest bits. At 4 bits pixel 0 is shifted by 4 and
                // pixel 1 by 0; at 1 bit pixel 0 is shifted by 7.
                const int shift = 8 - bits * (x % perByte + 1);
                // Pixels are merged into a byte that several of them share, which works only
                // because the block was filled with zeros.
                row[x / perByte] |= static_cast<std::uint8_t>((in[x] & (full - 1)) << shift);
            }
        }
    }
    // The header goes in last, when the image size and the number of colours are settled.
    header.Write(std::span<std::uint8_t, kBmpInfoHeaderSize>(dib.block.data(), kBmpInfoHeaderSize));
    return dib;
}

QImage ConvertDibToBitmap(const HDIB& dib, const DibPalette& palette)
{
    BusyCursor busy;
    Q_UNUSED(palette);
    // From here on each row is known to lie inside the block, so the loops need no bounds tests.
    if (!dib || !IsWholeBlock(*dib))
        return {};
    const BitmapInfoHeader h = dib->Header();
    const int width = h.width;
    const int height = static_cast<int>(AbsHeight(h.height));
    const std::uint32_t rowBytes = DibRowBytes(h.width, h.bitCount);
    const std::span<const std::uint8_t> bits = dib->Bits();
    QImage image(width, height, SourceFormat(h));
    if (image.isNull())
        return {};
    if (h.bitCount <= 8) {
        // Every index a pixel can hold gets a colour; those past the table show black.
        QList<QRgb> colors = PaletteFromDibHeader(dib->block);
        // A 4-bit picture with 10 stated colours, for example, gets six more entries.
        colors.resize(qsizetype{1} << h.bitCount, qRgb(0, 0, 0));
        image.setColorTable(colors);
    }
    for (int y = 0; y < height; ++y) {
        // Rows stored from the top down are taken in order; otherwise row 0 of the image is the
        // last stored row.
        const int stored = h.height < 0 ? y : height - 1 - y;
        const std::uint8_t* row = bits.data() + std::size_t{rowBytes} * static_cast<std::size_t>(stored);
        std::uint8_t* out = image.scanLine(y);
        switch (h.bitCount) {
            case 24: {
                QRgb* px = reinterpret_cast<QRgb*>(out);
                for (int x = 0; x < width; ++x)
                    px[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
                break;
            }
            case 8:
                // Copies the pixels only and not the row padding, since the image pads its own
                // lines.
                std::memcpy(out, row, static_cast<std::size_t>(width));
                break;
            default: {
                // Unpacks with the same shifts that ConvertBitmapToDib packs with. At 4 bits the
                // byte 0xA3 gives the pixels 10 and 3.
                const int perByte = 8 / h.bitCount;
                const int mask = (1 << h.bitCount) - 1;
                for (int x = 0; x < width; ++x) {
                    const int shift = 8 - h.bitCount * (x % perByte + 1);
                    out[x] = static_cast<std::uint8_t>((row[x / perByte] >> shift) & mask);
                }
            }
        }
    }
    // Indexes become colours here, so raster operations on the result combine colours and not
    // table positions.
    return image.convertToFormat(QImage::Format_RGB32);
}

// Covers the operations that combine a source with the target. Those without a source, such as
// BLACKNESS, give no mode and belong to PatBlt.
std::optional<QPainter::CompositionMode> CompositionModeForRop(std::uint32_t rop)
{
    switch (rop) {
        case ui::SRCCOPY:
            return QPainter::CompositionMode_Source;
        case ui::SRCPAINT:
            return QPainter::RasterOp_SourceOrDestination;
        case ui::SRCAND:
            return QPainter::RasterOp_SourceAndDestination;
        case ui::SRCINVERT:
            return QPainter::RasterOp_SourceXorDestination;
        case ui::SRCERASE:
            return QPainter::RasterOp_SourceAndNotDestination;
        case ui::NOTSRCCOPY:
            return QPainter::RasterOp_NotSource;
        case ui::NOTSRCERASE:
            return QPainter::RasterOp_NotSourceAndNotDestination;
        case ui::MERGEPAINT:
            return QPainter::RasterOp_NotSourceOrDestination;
        case ui::SRCNOTXOR:
            return QPainter::RasterOp_NotSourceXorDestination;
        default:
            return std::nullopt;
    }
}

bool IsDisplayLike(const QPainter* dc)
{
    if (dc == nullptr || dc->device() == nullptr)
        return false;
    const int type = dc->device()->devType();
    return type == QInternal::Image || type == QInternal::Pixmap || type == QInternal::Widget;
}

namespace {

// Raster operations other than a plain copy need a paint engine that has them (images, pixmaps,
// widgets); elsewhere the picture is copied plainly.
QPainter::CompositionMode UsableMode(QPainter* dc, QPainter::CompositionMode mode)
{
    const QPaintEngine* engine = dc->paintEngine();
    // Qt lists the raster operations after all the blending modes, so one comparison finds them. A
    // plain copy is below that point and passes through unchanged on any engine.
    if (mode >= QPainter::RasterOp_SourceOrDestination &&
        (engine == nullptr || !engine->hasFeature(QPaintEngine::RasterOpModes)))
        return QPainter::CompositionMode_SourceOver;
    return mode;
}

}  // namespace

// Handles only operations that need no source picture. For any other it draws nothing and returns
// false. The painter's state is saved and restored around the work.
bool PatBlt(QPainter* dc, int x, int y, int width, int height, std::uint32_t rop)
{
    if (dc == nullptr || !dc->isActive())
        return false;
    const QRect rect(x, y, width, height);
    dc->save();
    bool done = true;
    switch (rop) {
        case ui::BLACKNESS:
            dc->fillRect(rect, Qt::black);
            break;
        case ui::WHITENESS:
            dc->fillRect(rect, Qt::white);
            break;
        case ui::PATCOPY:
            dc->fillRect(rect, dc->brush());
            break;
        case ui::DSTINVERT:
        case ui::PATINVERT: {
            const QPainter::CompositionMode mode = UsableMode(
                dc, rop == ui::DSTINVERT ? QPainter::RasterOp_NotDestination : QPainter::RasterOp_SourceXorDestination);
            // SourceOver comes back only when the engine lacks the operation, as neither mode
            // asked for equals it. The rectangle is then left alone, since a plain fill would
            // cover the target instead of inverting it.
            done = mode != QPainter::CompositionMode_SourceOver;
            if (done) {
                dc->setCompositionMode(mode);
                // Inverting the target ignores the colour of the brush, but the fill still needs a
                // brush to mark the area.
                dc->fillRect(rect, rop == ui::DSTINVERT ? QBrush(Qt::black) : dc->brush());
            }
            break;
        }
        default:
            done = false;  // the operation needs a source
    }
    dc->restore();
    return done;
}

namespace {

// An unknown operation or a null image is refused before the painter is touched. When the source
// and target rectangles differ in size, the picture is stretched.
bool DrawImagePart(QPainter* dc, const QRect& target, const QImage& image, const QRect& source, std::uint32_t rop)
{
    const std::optional<QPainter::CompositionMode> mode = CompositionModeForRop(rop);
    if (!mode || image.isNull())
        return false;
    dc->save();
    dc->setCompositionMode(UsableMode(dc, *mode));
    // Stretched copies take whole pixels, colour on colour, never blended.
    dc->setRenderHint(QPainter::SmoothPixmapTransform, false);
    dc->drawImage(target, image, source);
    dc->restore();
    return true;
}

}  // namespace

bool CopyBitmapToDC(QPainter* dc, int x, int y, const QImage& bitmap, std::uint32_t rop)
{
    if (dc == nullptr || !dc->isActive() || bitmap.isNull())
        return false;
    return DrawImagePart(dc, QRect(x, y, bitmap.width(), bitmap.height()), bitmap, bitmap.rect(), rop);
}

bool CopyBitmapPartToDC(QPainter* dc, int x, int y, int width, int height, const QImage& bitmap, int sourceX,
                        int sourceY, std::uint32_t rop)
{
    if (dc == nullptr || !dc->isActive() || bitmap.isNull())
        return false;
    // Only the part inside the bitmap is copied, and the target moves with it. With a source x of
    // -2 and a width of 10, the copy starts at source 0, is 8 wide and lands 2 pixels further
    // right.
    const QRect source = QRect(sourceX, sourceY, width, height).intersected(bitmap.rect());
    // With nothing to copy, the call succeeds if the operation is a known one.
    if (source.isEmpty())
        return CompositionModeForRop(rop).has_value();
    return DrawImagePart(dc, QRect(QPoint(x + source.x() - sourceX, y + source.y() - sourceY), source.size()), bitmap,
                         source, rop);
}

bool CopyDibToDC(QPainter* dc, int x, int y, int width, int height, const HDIB& dib, int sourceX, int sourceY,
                 std::uint32_t rop)
{
    // Without a picture the operation can only be one that needs no source, so the rectangle goes
    // to PatBlt.
    if (!dib)
        return PatBlt(dc, x, y, width, height, rop);
    if (dc == nullptr || !dc->isActive())
        return false;
    // The rows copied start at source y (the first scan line is the source's y, never its x).
    DrawImagePart(dc, QRect(x, y, width, height), ConvertDibToBitmap(dib, {}), QRect(sourceX, sourceY, width, height),
                  rop);
    return true;
}

int StretchDibToDC(QPainter* dc, int x, int y, int width, int height, const HDIB& dib, int sourceX, int sourceY,
                   int sourceWidth, int sourceHeight, std::uint32_t rop)
{
    // The source rectangle plays no part without a picture; only the target is filled.
    if (!dib)
        return PatBlt(dc, x, y, width, height, rop) ? 1 : 0;
    if (dc == nullptr || !dc->isActive())
        return 0;
    DrawImagePart(dc, QRect(x, y, width, height), ConvertDibToBitmap(dib, {}),
                  QRect(sourceX, sourceY, sourceWidth, sourceHeight), rop);
    return 0;
}

}  // namespace zolva::canvas
