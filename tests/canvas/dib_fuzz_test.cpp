// 100,000 mutated BMP files and bare DIBs, seeded and repeatable, each read or refused by
// LoadDibFile without a fault (the sanitizer build watches every read and allocation); what is
// read is whole and converts to a bitmap of its size.
#include "canvas/dib.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using zolva::canvas::BI_RGB;
using zolva::canvas::BitmapInfoHeader;
using zolva::canvas::ConvertBitmapToDib;
using zolva::canvas::ConvertDibToBitmap;
using zolva::canvas::GetDibColorTableSize;
using zolva::canvas::HDIB;
using zolva::canvas::LoadDibFile;
using zolva::canvas::SaveDibFile;

namespace {

std::vector<std::uint8_t> FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

// Our own files at every depth, and the fixtures (core header, top-down rows, a bare DIB, files
// the fuzzer once found faults with).
std::vector<std::vector<std::uint8_t>> Seeds()
{
    std::vector<std::vector<std::uint8_t>> seeds;
    QTemporaryDir dir;
    QImage picture(11, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 11; ++x)
            picture.setPixel(x, y, qRgb(x * 23, y * 50, (x * y * 9) % 256));
    for (std::uint16_t bits : {1, 4, 8, 24}) {
        const QString path = dir.filePath(QString::number(bits));
        if (SaveDibFile(path, ConvertBitmapToDib(picture, BI_RGB, bits, {})))
            seeds.push_back(FileBytes(path));
    }
    const QDir fixtures(QStringLiteral(ZOLVA_FIXTURES "/bmp"));
    for (const QString& name : fixtures.entryList(QDir::Files, QDir::Name))
        seeds.push_back(FileBytes(fixtures.filePath(name)));
    return seeds;
}

// One to four changes, most of them in the headers, where the sizes and counts stand.
void Mutate(std::vector<std::uint8_t>& bytes, std::mt19937& random)
{
    static const std::uint32_t kWords[] = {
        0,    1,    2,     3,      4,      8,      12,      16,         24,         40,         54,        0x7F,
        0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE};
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes && !bytes.empty(); ++i) {
        const std::size_t headerEnd = std::min<std::size_t>(bytes.size(), 14 + 40 + 16);
        const std::size_t at = random() % 2 ? random() % headerEnd : random() % bytes.size();
        switch (random() % 6) {
            case 0:
                bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                break;
            case 1:
                bytes[at] = static_cast<std::uint8_t>(random());
                break;
            case 2:
            case 3: {
                const std::uint32_t word = kWords[random() % std::size(kWords)];
                const int width = random() % 2 ? 4 : 2;
                for (int b = 0; b < width && at + b < bytes.size(); ++b)
                    bytes[at + b] = static_cast<std::uint8_t>(word >> (8 * b));
                break;
            }
            case 4:
                bytes.resize(random() % (bytes.size() + 1));
                break;
            default:
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), 1 + random() % 8,
                             static_cast<std::uint8_t>(random()));
        }
    }
}

TEST(DibFuzz, MutatedFilesAreReadWholeOrRefused)
{
    const std::vector<std::vector<std::uint8_t>> seeds = Seeds();
    ASSERT_GE(seeds.size(), 8u);
    std::mt19937 random(23);
    int read = 0;
    int refused = 0;
    for (int i = 0; i < 100000; ++i) {
        std::vector<std::uint8_t> bytes = seeds[random() % seeds.size()];
        Mutate(bytes, random);
        const HDIB dib = LoadDibFile(bytes);
        if (!dib) {
            ++refused;
            continue;
        }
        ++read;
        const BitmapInfoHeader h = dib->Header();
        ASSERT_EQ(h.size, 40u) << "case " << i;
        ASSERT_EQ(dib->block.size(), 40u + GetDibColorTableSize(h) + h.sizeImage) << "case " << i;
        ASSERT_LE(h.sizeImage, bytes.size()) << "case " << i;
        const QImage bitmap = ConvertDibToBitmap(dib, {});
        ASSERT_FALSE(bitmap.isNull()) << "case " << i;
        ASSERT_EQ(bitmap.width(), h.width) << "case " << i;
        ASSERT_EQ(bitmap.height(), h.height < 0 ? -h.height : h.height) << "case " << i;
    }
    // Both ways are taken often, so the mutations reach past the first checks.
    EXPECT_GT(read, 10000);
    EXPECT_GT(refused, 10000);
}

// The good fixtures read; those the fuzzer found ("crash-…") are refused.
TEST(DibFuzz, FixturesReadOrAreRefused)
{
    const QDir fixtures(QStringLiteral(ZOLVA_FIXTURES "/bmp"));
    for (const QString& name : fixtures.entryList(QDir::Files, QDir::Name))
        EXPECT_EQ(LoadDibFile(fixtures.filePath(name)).has_value(), !name.startsWith("crash-")) << name.toStdString();
}

}  // namespace
