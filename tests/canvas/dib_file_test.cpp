// BMP files and bare DIBs read through LoadDibFile: the header forms, the colour-table rules, the
// row orders, every refusal of a header that does not fit, and SaveDibFile's output read back.
#include "canvas/dib.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

using namespace zolva::canvas;

namespace {

// A BMP or bare DIB made byte by byte, so that every field can be set wrong.
struct BmpSpec {
    // Puts the 14-byte file header in front. Without it the picture is a bare DIB, which has
    // nowhere to store bitsOffset.
    bool fileHeader = true;
    // Chooses the 12-byte header with 3-byte colour entries in place of the 40-byte header with
    // 4-byte entries. Build then leaves out compression, sizeImage and clrUsed, which this form
    // does not have.
    bool core = false;
    std::int32_t width = 5;
    // A negative height stores the top row first; a positive one stores the bottom row first.
    std::int32_t height = 3;
    std::uint16_t planes = 1;
    std::uint16_t bits = 4;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    // Zero stands for the full table of the depth, up to 8 bits. A value above zero is also the
    // number of entries Build writes, unless tableEntries says otherwise.
    std::uint32_t clrUsed = 0;
    int tableEntries = -1;         // -1: as many as the colour count says
    std::int64_t bitsOffset = -1;  // -1: right after the colour table
    std::int64_t cutTo = -1;       // -1: the whole file
};

// Low byte first, so 0x4D42 comes out as the two letters "BM".
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Counts the colour entries that Build writes. At 4 bits the default is 1 << 4 = 16; clrUsed 5 at
// 8 bits gives 5; 24 bits gives none unless clrUsed asks for some.
int Entries(const BmpSpec& s)
{
    // The explicit count comes first, so that a header can claim 0x40000000 colours while Build
    // writes no table at all.
    if (s.tableEntries >= 0)
        return s.tableEntries;
    if (!s.core && s.clrUsed != 0)
        return static_cast<int>(s.clrUsed);
    return s.bits <= 8 ? 1 << s.bits : 0;
}

// Blue falls by one with each index, so no two of the 256 possible entries are alike. qRgb keeps
// the low byte of each value, so red may wrap: entry 15 is (241, 105, 240), and entry 16 has red
// 257, stored as 1.
QRgb TableColor(int i)
{
    return qRgb(i * 16 + 1, i * 7 % 256, 255 - i);
}

// The palette index (or, for 24 bits, the colour) of pixel (x, y) counted from the top.
int PixelIndex(int x, int y, int entries)
{
    // The remainder keeps the index inside the table. With 16 entries (1, 0) gives 1 and (0, 1)
    // gives 2, so swapped axes are noticed. With no entries the index is 0, which also avoids a
    // division by zero.
    return entries > 0 ? (x + 2 * y) % entries : 0;
}
// Red follows x, green follows y and blue follows both: pixel (2, 1) is (80, 60, 103).
QRgb TrueColor(int x, int y)
{
    return qRgb(x * 40 % 256, y * 60 % 256, 100 + x + y);
}

// Writes the parts in file order: optional file header, info or core header, colour table, filler
// up to the bits, then the rows. The fields go in as the spec has them, without a check, because
// many cases need a header that contradicts its data. Expected makes the matching picture from the
// same colour functions.
std::vector<std::uint8_t> Build(const BmpSpec& s)
{
    const int entries = Entries(s);
    // A pixel can index no more than 1 << bits colours, so the count is capped there. With 17
    // entries at 4 bits the indexes still stay below 16.
    const int used = s.bits <= 8 ? std::min(entries, 1 << s.bits) : 0;
    const std::uint32_t headerSize = s.core ? 12 : 40;
    const std::uint32_t tableBytes = static_cast<std::uint32_t>(entries) * (s.core ? 3 : 4);
    const int rows = s.height < 0 ? -s.height : s.height;
    // Rounds a row up to whole 4-byte units: 5 pixels at 4 bits are 20 bits, (20 + 31) / 32 = 1
    // unit, 4 bytes; 5 pixels at 24 bits are 120 bits and need 16 bytes. For width -4 at 4 bits
    // the unsigned sum wraps round to 15, giving 0 bytes, and the pixel loop below does not run
    // either.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(s.width) * s.bits + 31) / 32 * 4;
    std::vector<std::uint8_t> b;
    // By default the bits follow the table: 14 + 40 + 64 = 118 for the info form at 4 bits, 14 +
    // 12 + 48 = 74 for the core form.
    const std::uint32_t offset =
        s.bitsOffset >= 0 ? static_cast<std::uint32_t>(s.bitsOffset) : 14 + headerSize + tableBytes;
    if (s.fileHeader) {
        Put16(b, 0x4D42);
        // The stated file size counts the full rows even when cutTo shortens the data later.
        Put32(b, offset + rowBytes * static_cast<std::uint32_t>(rows));
        Put32(b, 0);
        Put32(b, offset);
    }
    Put32(b, headerSize);
    if (s.core) {
        // The core form has only 16 bits for each side.
        Put16(b, static_cast<std::uint16_t>(s.width));
        Put16(b, static_cast<std::uint16_t>(s.height));
        Put16(b, s.planes);
        Put16(b, s.bits);
    } else {
        Put32(b, static_cast<std::uint32_t>(s.width));
        Put32(b, static_cast<std::uint32_t>(s.height));
        Put16(b, s.planes);
        Put16(b, s.bits);
        Put32(b, s.compression);
        Put32(b, s.sizeImage);
        Put32(b, 2835);
        Put32(b, 2835);
        Put32(b, s.clrUsed);
        Put32(b, 0);
    }
    // Entries are stored blue, green, red. Only the info form adds a fourth byte, which is zero.
    for (int i = 0; i < entries; ++i) {
        const QRgb c = TableColor(i);
        b.push_back(static_cast<std::uint8_t>(qBlue(c)));
        b.push_back(static_cast<std::uint8_t>(qGreen(c)));
        b.push_back(static_cast<std::uint8_t>(qRed(c)));
        if (!s.core)
            b.push_back(0);
    }
    // Fills a gap with 0xEE, so that a reader starting too early gets wrong pixels and not zeros.
    // The larger of the two sizes is used because an offset that points inside the headers must
    // not cut away what has been written.
    if (s.fileHeader)
        b.resize(std::max<std::size_t>(b.size(), offset), 0xEE);
    for (int stored = 0; stored < rows; ++stored) {
        // Stops once there are enough bytes for the cut. A picture of 30000 x 30000 at 24 bits
        // would otherwise build about 2.7 GB to keep 200 bytes.
        if (s.cutTo >= 0 && b.size() >= static_cast<std::size_t>(s.cutTo))
            break;
        // Turns the storage order into a row counted from the top: with 3 rows stored bottom
        // first, stored row 0 is y 2.
        const int y = s.height < 0 ? stored : rows - 1 - stored;
        std::vector<std::uint8_t> row(rowBytes, 0);
        for (int x = 0; x < s.width; ++x) {
            if (s.bits == 24) {
                const QRgb c = TrueColor(x, y);
                row[x * 3] = static_cast<std::uint8_t>(qBlue(c));
                row[x * 3 + 1] = static_cast<std::uint8_t>(qGreen(c));
                row[x * 3 + 2] = static_cast<std::uint8_t>(qRed(c));
            } else if (s.bits == 1 || s.bits == 4 || s.bits == 8) {
                // The leftmost pixel goes into the highest bits. At 4 bits x 0 is shifted by 4 and
                // x 1 by 0; at 1 bit x 9 lands in byte 1 with shift 6. Depths such as 0, 16 and 32
                // do not come here and leave the row zero, so perByte is never a division by zero.
                const int perByte = 8 / s.bits;
                const int shift = 8 - s.bits * (x % perByte + 1);
                row[x / perByte] |= static_cast<std::uint8_t>(PixelIndex(x, y, used) << shift);
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    // Sets the exact length last. With bitsOffset 100000 the filler first grows the data that far,
    // and this cut takes it back, so the header points past the end.
    if (s.cutTo >= 0)
        b.resize(static_cast<std::size_t>(s.cutTo));
    return b;
}

// Draws the picture from the top down whatever the row order in the file, using the same colour
// count as Build, so that both pick the same index for a pixel.
QImage Expected(const BmpSpec& s)
{
    const int rows = s.height < 0 ? -s.height : s.height;
    const int used = s.bits <= 8 ? std::min(Entries(s), 1 << s.bits) : 0;
    QImage image(s.width, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < s.width; ++x)
            image.setPixel(x, y, s.bits == 24 ? TrueColor(x, y) : TableColor(PixelIndex(x, y, used)));
    return image;
}

// The first pixel that differs, or "" when the pictures are the same.
std::string FirstDifference(const QImage& got, const QImage& want)
{
    // Sizes are compared first, because the loop below reads both pictures with the coordinates of
    // the wanted one.
    if (got.size() != want.size())
        return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height());
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if ((got.pixel(x, y) & 0xFFFFFF) != (want.pixel(x, y) & 0xFFFFFF))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

TEST(DibFile, ReadsEveryHeaderFormAndRowOrder)
{
    struct Case {
        const char* name;
        BmpSpec spec;
    };
    // Cases start from the defaults, 5 x 3 pixels with an info header, and name only what differs.
    // An offset such as 14 + 40 + 64 + 10 is the normal start of the 4-bit rows plus a gap of 10
    // bytes. A colour table at 24 bits must be skipped and not read as pixels.
    const std::vector<Case> cases = {
        {"1 bit", {.bits = 1}},
        {"4 bits", {.bits = 4}},
        {"8 bits", {.width = 7, .bits = 8}},
        {"24 bits, padded rows", {.width = 5, .bits = 24}},
        {"core header, 4 bits", {.core = true, .bits = 4}},
        {"core header, 24 bits", {.core = true, .bits = 24}},
        {"bare DIB", {.fileHeader = false, .bits = 8}},
        {"bare core DIB", {.fileHeader = false, .core = true, .bits = 1}},
        {"top-down rows", {.height = -3, .bits = 4}},
        {"top-down 24 bits", {.height = -4, .bits = 24}},
        {"fewer colours than the depth", {.bits = 8, .clrUsed = 5}},
        {"24 bits with a colour table", {.bits = 24, .clrUsed = 3}},
        {"gap before the bits", {.bits = 4, .bitsOffset = 14 + 40 + 64 + 10}},
        {"core header, gap before the bits", {.core = true, .bits = 4, .bitsOffset = 14 + 12 + 48 + 7}},
        {"stated image size larger than the rows", {.bits = 8, .sizeImage = 4000}},
        {"one pixel", {.width = 1, .height = 1, .bits = 1}},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes = Build(c.spec);
        const HDIB dib = LoadDibFile(bytes);
        ASSERT_TRUE(dib) << c.name;
        EXPECT_EQ(FirstDifference(ConvertDibToBitmap(dib, {}), Expected(c.spec)), "") << c.name;
    }
}

TEST(DibFile, CoreHeaderIsWidenedToTheInfoForm)
{
    const HDIB dib = LoadDibFile(Build({.core = true, .bits = 4}));
    ASSERT_TRUE(dib);
    const BitmapInfoHeader h = dib->Header();
    EXPECT_EQ(h.size, 40u);
    EXPECT_EQ(h.clrUsed, 16u);
    EXPECT_EQ(h.clrImportant, 16u);
    EXPECT_EQ(h.compression, BI_RGB);
    // The core header states no image size, so it must be worked out: five 4-bit pixels take one
    // 4-byte row, times 3 rows.
    EXPECT_EQ(h.sizeImage, 4u * 3);
    // Sixteen entries of 3 bytes, 48 in the file, become 16 * 4 = 64 bytes in memory.
    ASSERT_EQ(dib->ColorTable().size(), 64u);
    // Entry 15 widened in place: blue, green, red, then a zero byte.
    const QRgb last = TableColor(15);
    // Entry 15 starts at 15 * 4 = 60, with blue first and red two bytes later.
    EXPECT_EQ(dib->ColorTable()[60], qBlue(last));
    EXPECT_EQ(dib->ColorTable()[62], qRed(last));
    EXPECT_EQ(dib->ColorTable()[63], 0);
}

TEST(DibFile, ColourCountRules)
{
    struct Case {
        const char* name;
        BmpSpec spec;
        std::uint32_t clrUsed;
        std::size_t tableBytes;
    };
    // A stated 0 is replaced by the real count on loading, and the table takes 4 bytes a colour: 3
    // used colours at 4 bits make 12 bytes, not the 64 of a full table.
    const std::vector<Case> cases = {
        {"0 used means the full table, 1 bit", {.bits = 1}, 2, 8},
        {"0 used means the full table, 8 bits", {.bits = 8}, 256, 1024},
        {"fewer used than the depth", {.bits = 4, .clrUsed = 3}, 3, 12},
        {"24 bits, no table", {.bits = 24}, 0, 0},
    };
    for (const auto& c : cases) {
        const HDIB dib = LoadDibFile(Build(c.spec));
        ASSERT_TRUE(dib) << c.name;
        EXPECT_EQ(dib->Header().clrUsed, c.clrUsed) << c.name;
        EXPECT_EQ(dib->ColorTable().size(), c.tableBytes) << c.name;
        // Without a colour table the palette still has 256 entries; the next test looks at their
        // values.
        EXPECT_EQ(PaletteFromDib(dib).size(), c.clrUsed ? qsizetype(c.clrUsed) : 256) << c.name;
    }
}

TEST(DibFile, PalettesOfTheDepths)
{
    const DibPalette mono = PaletteFromDib(LoadDibFile(Build({.bits = 1})));
    EXPECT_EQ(mono, (DibPalette{TableColor(0), TableColor(1)}));
    // For 24 bits the palette is a colour cube: index 1 adds 32 to red and index 8 adds 32 to
    // green. Index 255 reads as red 7, green 7 and blue 3, which is 7 * 32 = 224 twice and 3 * 64
    // = 192.
    const DibPalette cube = PaletteFromDib(LoadDibFile(Build({.bits = 24})));
    ASSERT_EQ(cube.size(), 256);
    EXPECT_EQ(cube[0], qRgb(0, 0, 0));
    EXPECT_EQ(cube[1], qRgb(32, 0, 0));
    EXPECT_EQ(cube[2], qRgb(64, 0, 0));
    EXPECT_EQ(cube[8], qRgb(0, 32, 0));
    EXPECT_EQ(cube[255], qRgb(224, 224, 192));
    // Only the 40-byte form makes a palette.
    std::vector<std::uint8_t> coreHeader = {12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0};
    EXPECT_TRUE(PaletteFromDibHeader(coreHeader).isEmpty());
    EXPECT_TRUE(PaletteFromDib(std::nullopt).isEmpty());
}

TEST(DibFile, RefusesHeadersThatDoNotFit)
{
    // The length of a correct 4-bit file, 14 + 40 + 64 + 12 = 130 bytes, so that a case can cut
    // exactly one byte from it.
    const std::int64_t whole4 = static_cast<std::int64_t>(Build({.bits = 4}).size());
    struct Case {
        const char* name;
        BmpSpec spec;
    };
    // Each case starts from a file that loads and breaks it in the named way. At 4 bits 16 colours
    // are the most a pixel can index, so 17 must fail. At 8 bits the 5-pixel rows take 8 bytes
    // each, 24 in all, so a stated size of 4 is too small, while the larger size in the reading
    // test above is accepted.
    const std::vector<Case> cases = {
        {"empty file", {.cutTo = 0}},
        {"file header only", {.cutTo = 14}},
        {"info header cut short", {.cutTo = 14 + 30}},
        {"colour table cut short", {.bits = 4, .cutTo = 14 + 40 + 30}},
        {"bits cut short by one byte", {.bits = 4, .cutTo = whole4 - 1}},
        {"core colour table cut short", {.core = true, .bits = 8, .cutTo = 14 + 12 + 100}},
        {"bits offset past the end", {.bits = 4, .bitsOffset = 100000, .cutTo = whole4}},
        {"bits offset inside the headers", {.bits = 4, .bitsOffset = 20}},
        {"zero width", {.width = 0}},
        {"negative width", {.width = -4}},
        {"zero height", {.height = 0}},
        {"side past the limit", {.width = 40000, .height = 1, .bits = 1}},
        {"pixels past the limit, bits within it", {.width = 5000, .height = 5000, .bits = 1}},
        {"huge image in a short file", {.width = 30000, .height = 30000, .bits = 24, .cutTo = 200}},
        {"two planes", {.planes = 2}},
        {"16 bits", {.bits = 16}},
        {"32 bits", {.bits = 32}},
        {"0 bits", {.bits = 0}},
        {"run-length compression", {.bits = 8, .compression = 1}},
        {"more colours than the depth indexes", {.bits = 4, .clrUsed = 17}},
        {"colour count past any table", {.bits = 8, .clrUsed = 0x40000000, .tableEntries = 0}},
        {"stated image size smaller than the rows", {.bits = 8, .sizeImage = 4}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(LoadDibFile(Build(c.spec))) << c.name;

    struct Bytes {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> oddHeader = Build({});
    // The header size begins right after the 14-byte file header, and at byte 0 in the bare form
    // below. Only its low byte changes, so the size alone is the reason for the refusal.
    oddHeader[14] = 64;  // neither 12 nor 40 bytes
    std::vector<std::uint8_t> bareOddHeader = Build({.fileHeader = false});
    bareOddHeader[0] = 108;
    for (const Bytes& b : std::vector<Bytes>{{"64-byte header", oddHeader}, {"bare 108-byte header", bareOddHeader}})
        EXPECT_FALSE(LoadDibFile(b.bytes)) << b.name;
    // The overload that takes a path must give an empty result for a file that cannot be opened.
    EXPECT_FALSE(LoadDibFile(QStringLiteral("/nonexistent/picture.bmp")));
}

TEST(DibFile, ReadDibHeaderLeavesTheFileAtTheBits)
{
    // Six filler bytes follow the table, so the position checked below must come from the stored
    // offset and not from the end of the table.
    const BmpSpec spec{.bits = 4, .bitsOffset = 14 + 40 + 64 + 6};
    const std::vector<std::uint8_t> bytes = Build(spec);
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const HDIB header = ReadDibHeader(&buffer);
    ASSERT_TRUE(header);
    EXPECT_EQ(buffer.pos(), spec.bitsOffset);
    // The block holds the header and the colour table only; the pixel rows are still to be read
    // from the file.
    EXPECT_EQ(header->block.size(), 40u + 64u);
    BitmapInfoHeader h;
    ASSERT_TRUE(GetDibHeader(header, &h));
    // The spec stores an image size of 0, so the 12 is worked out from 4 bytes a row and 3 rows.
    EXPECT_EQ(h.sizeImage, 12u);
    EXPECT_EQ(GetDibColorTableSize(h), 64u);
    EXPECT_FALSE(ReadDibHeader(nullptr));

    // Offsets count from where the picture starts in the file, for both forms.
    for (const bool fileHeader : {true, false}) {
        // The offset only has a place in the file header. The bare form ignores it, and its bits
        // follow the table directly.
        const std::vector<std::uint8_t> picture =
            Build({.fileHeader = fileHeader, .bits = 8, .bitsOffset = 14 + 40 + 1024 + 3});
        QByteArray embedded("junk!");
        embedded.append(reinterpret_cast<const char*>(picture.data()), qsizetype(picture.size()));
        QBuffer inside(&embedded);
        ASSERT_TRUE(inside.open(QIODevice::ReadOnly));
        ASSERT_TRUE(inside.seek(5));
        ASSERT_TRUE(ReadDibHeader(&inside)) << fileHeader;
        // The picture starts at byte 5, after the junk. With the file header the bits are at 5 +
        // 1081 = 1086, without it at 5 + 40 + 1024 = 1069.
        EXPECT_EQ(inside.pos(), 5 + (fileHeader ? 14 + 40 + 1024 + 3 : 40 + 1024)) << fileHeader;
    }
}

TEST(DibFile, SavedFilesReadBackTheSame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The list covers a short colour table, a core header and top-down rows as well as the plain
    // depths. File names depend on the depth alone, so the second 8-bit and the second 24-bit
    // picture must replace the file saved before them.
    for (const BmpSpec& spec :
         {BmpSpec{.bits = 1}, BmpSpec{.bits = 4}, BmpSpec{.bits = 8, .clrUsed = 9}, BmpSpec{.bits = 24},
          BmpSpec{.core = true, .bits = 8}, BmpSpec{.height = -3, .bits = 24}}) {
        const HDIB dib = LoadDibFile(Build(spec));
        ASSERT_TRUE(dib);
        const QString path = dir.filePath(QStringLiteral("p%1.bmp").arg(spec.bits));
        ASSERT_TRUE(SaveDibFile(path, dib));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // File header: "BM", the size, two zero words, the bits offset.
        ASSERT_GE(saved.size(), 14);
        // Each byte is cast to unsigned first, because a plain char may be negative and would
        // spread its sign over the higher bytes. The highest index used is 10 + 3 = 13, which the
        // size check above covers.
        const auto le32 = [&](int at) {
            return std::uint32_t(std::uint8_t(saved[at])) | std::uint32_t(std::uint8_t(saved[at + 1])) << 8 |
                   std::uint32_t(std::uint8_t(saved[at + 2])) << 16 | std::uint32_t(std::uint8_t(saved[at + 3])) << 24;
        };
        EXPECT_EQ(saved.left(2), "BM");
        EXPECT_EQ(le32(2), std::uint32_t(saved.size()));
        EXPECT_EQ(le32(6), 0u);
        // The saved header is the 40-byte form even for a picture that was loaded with a core
        // header. With 9 colours the bits start at 14 + 40 + 36 = 90.
        EXPECT_EQ(le32(10), 14u + 40u + dib->ColorTable().size());
        const HDIB again = LoadDibFile(path);
        ASSERT_TRUE(again) << spec.bits;
        // Compares header, colour table and rows byte for byte, which is stricter than comparing
        // the decoded pictures.
        EXPECT_EQ(again->block, dib->block) << spec.bits;
    }
    EXPECT_FALSE(SaveDibFile(dir.filePath("none.bmp"), std::nullopt));
    // The refusal must come before the file is created, so that no empty file is left behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("none.bmp")));
    // A block cut short is not written.
    HDIB cut = LoadDibFile(Build({.bits = 8}));
    // One missing byte is enough: the block no longer holds the rows its header calls for.
    cut->block.resize(cut->block.size() - 1);
    EXPECT_FALSE(SaveDibFile(dir.filePath("cut.bmp"), cut));
    EXPECT_FALSE(QFile::exists(dir.filePath("cut.bmp")));
}

TEST(DibFile, BitmapToDibAtEveryDepth)
{
    // A picture of the 16 standard colours converts to each depth; 4, 8 and 24 bits keep it.
    QImage picture(9, 4, QImage::Format_RGB32);
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::black);
    // Converting to 4 bits with no palette given fills in the sixteen standard colours, so they
    // are taken from the code under test and not listed here.
    const DibPalette standard = PaletteFromDib(ConvertBitmapToDib(dot, BI_RGB, 4, {}));
    ASSERT_EQ(standard.size(), 16);
    // x + 3 * y runs from 0 to 17, so each of the sixteen colours appears at least once.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            picture.setPixel(x, y, standard[(x + 3 * y) % 16]);
    for (std::uint16_t bits : {4, 8, 24}) {
        const HDIB dib = ConvertBitmapToDib(picture, BI_RGB, bits, {});
        ASSERT_TRUE(dib) << bits;
        EXPECT_EQ(dib->Header().bitCount, bits);
        // Nine pixels a row take 8, 12 and 28 bytes at 4, 8 and 24 bits, times 4 rows.
        EXPECT_EQ(dib->Header().sizeImage, DibRowBytes(9, bits) * 4);
        EXPECT_EQ(FirstDifference(ConvertDibToBitmap(dib, {}), picture), "") << bits;
    }
    // One bit: black and white, each pixel to the nearer.
    QImage grey(3, 1, QImage::Format_RGB32);
    // Neither 20 nor 240 is pure, so the test shows the rounding: 20 goes to black and 240 to
    // white.
    grey.setPixel(0, 0, qRgb(20, 20, 20));
    grey.setPixel(1, 0, qRgb(240, 240, 240));
    grey.setPixel(2, 0, qRgb(0, 0, 0));
    QImage bw(3, 1, QImage::Format_RGB32);
    bw.setPixel(0, 0, qRgb(0, 0, 0));
    bw.setPixel(1, 0, qRgb(255, 255, 255));
    bw.setPixel(2, 0, qRgb(0, 0, 0));
    EXPECT_EQ(FirstDifference(ConvertDibToBitmap(ConvertBitmapToDib(grey, BI_RGB, 1, {}), {}), bw), "");
    // A palette of its own, shorter than the depth, goes in as it stands.
    const DibPalette three = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0)};
    // Only the table matters here: 3 entries must be written, in the given order, and not filled
    // up to 256.
    const HDIB own = ConvertBitmapToDib(bw, BI_RGB, 8, three);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Header().clrUsed, 3u);
    EXPECT_EQ(PaletteFromDib(own), three);
    // Depth 0 takes the picture's own.
    EXPECT_EQ(ConvertBitmapToDib(picture.convertToFormat(QImage::Format_Mono), BI_RGB, 0, {})->Header().bitCount, 1);
    // A 32-bit picture has no matching depth among those written, so it becomes 24 bits.
    EXPECT_EQ(ConvertBitmapToDib(picture, BI_RGB, 0, {})->Header().bitCount, 24);
    // What this code does not write.
    EXPECT_FALSE(ConvertBitmapToDib(QImage(), BI_RGB, 24, {}));
    // The last two calls pass a compression other than BI_RGB and a depth of 16 bits; both must
    // give an empty result.
    EXPECT_FALSE(ConvertBitmapToDib(picture, 1, 8, {}));
    EXPECT_FALSE(ConvertBitmapToDib(picture, BI_RGB, 16, {}));
}

}  // namespace
