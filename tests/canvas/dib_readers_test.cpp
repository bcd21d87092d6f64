// Our BMP files against outside readers (ImageMagick's identify and convert, netpbm's bmptopnm),
// and the files convert writes (info and core headers, bare DIBs) read by our code.
#include "tests/support/test_place.h"
#include "canvas/dib.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <string>
#include <vector>

using zolva::canvas::BI_RGB;
using zolva::canvas::ConvertBitmapToDib;
using zolva::canvas::ConvertDibToBitmap;
using zolva::canvas::DibPalette;
using zolva::canvas::HDIB;
using zolva::canvas::LoadDibFile;
using zolva::canvas::SaveDibFile;

namespace {

// The exit code stays -1 unless the program ran to a normal end, so a tool that doesn't start,
// runs too long or crashes fails the tests' check for exit code 0.
struct Output {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end and gathers both output streams apart, since the callers read pictures
// from one and messages from the other.
Output RunTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    Output result;
    // A false result means the tool didn't start or ran past 30 seconds. The caller then gets -1
    // with both streams empty, and the QProcess destructor kills a process still running.
    if (!process.waitForFinished(30000))
        return result;
    // After a crash the exit code has no meaning, so -1 takes its place.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Looks each name up on the search path without running it, and stops at the first one not found.
// An empty list counts as present.
bool HaveTools(std::initializer_list<const char*> tools)
{
    for (const char* tool : tools)
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

// A picture of n colours, each pixel one of them, every colour used.
struct Picture {
    QImage image;
    DibPalette colors;
};

// A colorCount of 0 leaves the colour list empty and computes each pixel's colour from its place.
// Otherwise pixel number x + y * width picks the colour, modulo the count. All colours are used
// only while there are no more of them than pixels: the default 13 x 6 gives 78, enough for the 70
// colours of the 8-bit case. At 24 bits a row of 13 pixels takes 39 bytes, so the file's padding
// to a multiple of 4 is tested too.
Picture MakePicture(int colorCount, int width = 13, int height = 6)
{
    Picture p;
    // The factor 37 is odd, so red differs for every i below 256 and no two colours coincide.
    // Colour 0 is (11, 200, 0) and colour 1 is (48, 35, 53).
    for (int i = 0; i < colorCount; ++i)
        p.colors.append(qRgb((i * 37 + 11) % 256, (i * 91 + 200) % 256, (i * 53) % 256));
    p.image = QImage(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.image.setPixel(x, y,
                             colorCount > 0 ? p.colors[(x + y * width) % colorCount]
                                            : qRgb(x * 19 % 256, y * 41 % 256, (x * y * 7) % 256));
    return p;
}

// Returns an empty string when the pictures agree, otherwise the first fault, so a failed
// EXPECT_EQ against "" prints where they part. Sizes are compared before pixels, which keeps the
// loops inside both images.
std::string FirstDifference(const QImage& got, const QImage& want)
{
    if (got.isNull())
        return "no picture";
    if (got.size() != want.size())
        return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height());
    // The tools may hand back an indexed or grey picture. Only the colour is compared, so the top
    // byte is masked off below.
    const QImage a = got.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (want.pixel(x, y) & 0xFFFFFF))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// The colour count must fit the depth: 11 of 16 at 4 bits, 70 of 256 at 8 bits.
struct Depth {
    std::uint16_t bits;
    int colors;  // 0: a true-colour picture
};
const std::vector<Depth> kDepths = {{1, 2}, {4, 11}, {8, 70}, {24, 0}};

TEST(DibReaders, OurFilesReadTheSameInIdentifyAndBmptopnm)
{
    if (!HaveTools({"identify", "convert", "bmptopnm"}))
        ZOLVA_SKIP_MISSING() << "identify, convert or bmptopnm is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // And 8 bits with a table of 3 colours, fewer than the depth.
    std::vector<Depth> depths = kDepths;
    depths.push_back({8, 3});
    for (const Depth& d : depths) {
        const Picture picture = MakePicture(d.colors);
        // Both numbers go into the name, because 8 bits occurs twice in the list, with 70 and with
        // 3 colours.
        const QString path = dir.filePath(QStringLiteral("ours%1_%2.bmp").arg(d.bits).arg(d.colors));
        ASSERT_TRUE(SaveDibFile(path, ConvertBitmapToDib(picture.image, BI_RGB, d.bits, picture.colors)));

        const Output identify = RunTool("identify", {"-format", "%w %h %r %z", path});
        ASSERT_EQ(identify.exitCode, 0) << d.bits << ": " << identify.err.toStdString();
        const QList<QByteArray> fields = identify.out.trimmed().split(' ');
        // The %r field can be several words, a class followed by a colour space. The depth is
        // therefore taken from the last field and not from a fixed place.
        ASSERT_GE(fields.size(), 4) << identify.out.toStdString();
        EXPECT_EQ(fields[0], "13") << d.bits;
        EXPECT_EQ(fields[1], "6") << d.bits;
        EXPECT_EQ(fields[2], d.bits <= 8 ? "PseudoClass" : "DirectClass") << d.bits;
        // identify's depth is the bits of an index, or of one channel of a true-colour pixel.
        EXPECT_EQ(fields.last(), QByteArray::number(d.bits <= 8 ? d.bits : 8)) << d.bits;

        // bmptopnm writes the picture to standard output and its remarks to standard error, so the
        // header facts are looked for in err and the pixels in out.
        const Output netpbm = RunTool("bmptopnm", {"-verbose", path});
        ASSERT_EQ(netpbm.exitCode, 0) << d.bits << ": " << netpbm.err.toStdString();
        EXPECT_TRUE(netpbm.err.contains("Bits per pixel in raster: " + QByteArray::number(d.bits)))
            << d.bits << ": " << netpbm.err.toStdString();
        EXPECT_TRUE(netpbm.err.contains("Width: 13 pixels")) << netpbm.err.toStdString();
        EXPECT_TRUE(netpbm.err.contains("Height: 6 pixels")) << netpbm.err.toStdString();
        EXPECT_EQ(FirstDifference(QImage::fromData(netpbm.out), picture.image), "") << "bmptopnm " << d.bits;

        const Output magick = RunTool("convert", {path, "-depth", "8", "ppm:-"});
        ASSERT_EQ(magick.exitCode, 0) << magick.err.toStdString();
        EXPECT_EQ(FirstDifference(QImage::fromData(magick.out), picture.image), "") << "convert " << d.bits;
    }
}

TEST(DibReaders, ConvertsInfoCoreAndBareFilesReadTheSame)
{
    if (!HaveTools({"convert"}))
        ZOLVA_SKIP_MISSING() << "convert is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Depth& d : kDepths) {
        const Picture picture = MakePicture(d.colors);
        // A PPM file has no palette, so convert has to build the colour table itself. The bitCount
        // check below thus relies on 2, 11 and 70 colours leading it to 1, 4 and 8 bits.
        const QString source = dir.filePath(QStringLiteral("source%1.ppm").arg(d.bits));
        ASSERT_TRUE(picture.image.save(source, "PPM"));
        const QString type = d.bits <= 8 ? "palette" : "truecolor";
        for (const char* form : {"BMP3", "BMP2"}) {
            const QString path = dir.filePath(QStringLiteral("%1_%2.bmp").arg(form).arg(d.bits));
            const Output made = RunTool(
                "convert", {source, "-compress", "none", "-type", type, QString::fromLatin1(form) + ":" + path});
            ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // 14 bytes of file header and 12 of core header make 26, so byte 14, the first of the
            // DIB header's size, can be read.
            ASSERT_GT(bytes.size(), 26);
            // BMP2 is the 12-byte core header, BMP3 the 40-byte info header.
            EXPECT_EQ(std::uint8_t(bytes[14]), std::string(form) == "BMP2" ? 12 : 40) << form;
            const std::string what = std::string(form) + " " + std::to_string(d.bits);

            const HDIB dib = LoadDibFile(path);
            ASSERT_TRUE(dib) << what;
            // A core header is widened on loading: a BMP2 file with 12 at byte 14 still comes back
            // with a 40-byte header.
            EXPECT_EQ(dib->Header().size, 40u) << what;
            EXPECT_EQ(dib->Header().bitCount, d.bits) << what;
            EXPECT_EQ(FirstDifference(ConvertDibToBitmap(dib, {}), picture.image), "") << what;

            // The same DIB without its file header reads from its start.
            const QByteArray bare = bytes.mid(14);
            // The file header cut off here held the offset of the pixels, so the loader must find
            // them from the DIB header and colour table alone.
            const HDIB bareDib =
                LoadDibFile(std::span(reinterpret_cast<const std::uint8_t*>(bare.data()), std::size_t(bare.size())));
            ASSERT_TRUE(bareDib) << "bare " << what;
            EXPECT_EQ(FirstDifference(ConvertDibToBitmap(bareDib, {}), picture.image), "") << "bare " << what;
        }
    }
}

}  // namespace
