// Tests of CTextFile, the line-list conversions, tab expansion and line printing.
#include "shell/text_file.h"

#include "shell_test_app.h"

#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zolva::shell;

namespace {
// Gives an empty array for a file that cannot be opened as well as for an empty one, so a
// comparison with "" does not prove that the file exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// A failed ASSERT leaves only this function, and needs it to return void; the calling test goes
// on. The file is closed on return, so the bytes are there for the next reader.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
}  // namespace

TEST(TextFile, LoadsLinesAndSavesThemWithTheFilesLineEnd)
{
    testApp();
    ShellTestPlace place;
    // Load takes any of the three line ends, and the first one found is used for the whole file on
    // saving: "A\nB\r\nC\rD" comes back with LF four times, including one after D that was not
    // there. A file with no line end gets LF, and an empty file stays empty.
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
        QByteArray saved;
    } cases[] = {
        {"two lines", "A\r\nB\r\n", {"A", "B"}, "A\r\nB\r\n"},
        {"LF", "A\nB\n", {"A", "B"}, "A\nB\n"},
        {"lone CR", "A\rB\r", {"A", "B"}, "A\rB\r"},
        {"LF and no last end", "A\nB", {"A", "B"}, "A\nB\n"},
        {"mixed: the first line end", "A\nB\r\nC\rD", {"A", "B", "C", "D"}, "A\nB\nC\nD\n"},
        {"CR LF first, then LF", "A\r\nB\n", {"A", "B"}, "A\r\nB\r\n"},
        {"no line end", "A", {"A"}, "A\n"},
        {"empty", "", {}, ""},
        {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}, "\r\n\r\nx\r\n"},
        // Longer than 254 characters: kept whole.
        {"long line", QByteArray(600, 'x') + "\r\n", {QString(600, u'x')}, QByteArray(600, 'x') + "\r\n"},
        {"OEM bytes stay", "\x81\xe1\r\n", {QString::fromLatin1("\x81\xe1")}, "\x81\xe1\r\n"},
    };
    for (const Case& c : cases) {
        // The cases share one path; opening for writing truncates, so nothing of the case before
        // is left.
        const QString path = place.tempDir() + "/f.zex";
        writeAll(path, c.bytes);
        CTextFile file(path);
        ASSERT_EQ(file.Load(), 1) << c.name;
        EXPECT_EQ(file.GetLines(), c.lines) << c.name;
        ASSERT_EQ(file.Save(), 1) << c.name;
        EXPECT_EQ(readAll(path), c.saved) << c.name;
    }
}

TEST(TextFile, MissingFileAndUnwritablePlace)
{
    testApp();
    ShellTestPlace place;
    CTextFile missing(place.tempDir() + "/none.zex");
    // The old line shows that a failed Load empties the list and does not leave stale text behind.
    missing.GetLines() << "old";
    EXPECT_EQ(missing.Load(), 0);
    EXPECT_TRUE(missing.GetLines().isEmpty());
    EXPECT_FALSE(QFile::exists(place.tempDir() + "/none.zex"));
    CTextFile nowhere(place.tempDir() + "/no/such/dir/f.zex");
    nowhere.GetLines() << "x";
    EXPECT_EQ(nowhere.Save(), 0);
    // A failed Save keeps the lines, so they can still go to another place. Nothing was ever
    // loaded, so the line end is LF.
    EXPECT_EQ(nowhere.SaveAs(place.tempDir() + "/g.zex"), 1);
    EXPECT_EQ(readAll(place.tempDir() + "/g.zex"), "x\n");
}

TEST(TextFile, ConversionsBetweenOemAndText)
{
    testApp();
    QStringList empty;
    EXPECT_EQ(StringArrayOemToAnsi(empty), 0);
    // OEM text is held with one character per byte, the byte's value being the character's code;
    // the conversion changes the characters in place.
    QStringList lines{QString::fromLatin1("\x81"), "plain"};  // OEM 0x81 is u-umlaut
    // The answer counts the lines in the list, not the lines that changed: "plain" is the same in
    // both forms and still counts.
    EXPECT_EQ(StringArrayOemToAnsi(lines), 2);
    EXPECT_EQ(lines[0], QString::fromUtf8("\xc3\xbc"));
    EXPECT_EQ(StringArrayAnsiToOem(lines), 2);
    EXPECT_EQ(lines[0], QString::fromLatin1("\x81"));
    EXPECT_EQ(lines[1], "plain");
}

// A tab fills up to the next multiple of the tab size: after "a" it is 7 blanks, and after the
// eight characters of "abcdefgh" a full 8. A tab size of 0 gives an empty text.
TEST(ExpandTabs, Cases)
{
    struct Case {
        const char* line;
        int tabSize;
        const char* expanded;
    } cases[] = {
        {"a\tb", 8, "a       b"}, {"abcdefgh\tb", 8, "abcdefgh        b"},
        {"\t", 4, "    "},        {"no tab", 8, "no tab"},
        {"a\tb", 0, ""},          {"", 8, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandTabs(QString::fromLatin1(c.line), c.tabSize), QString::fromLatin1(c.expanded)) << c.line;
    EXPECT_TRUE(LineHasTab("x\ty"));
    EXPECT_FALSE(LineHasTab("xy"));
}

// The first page takes 58 lines and the next two 60 each, 178 together, so the last 22 of the 200
// need a fourth page. The caller has to ask NeedsNewPage before each line.
TEST(PrintLinePlacer, TwoHundredLinesOfSixtyAPageGiveFourPages)
{
    // Page height 600 at line height 10: 60 lines a page, 58 on the titled first.
    PrintLinePlacer placer(10, 600, true);
    std::vector<int> firstPageYs;
    for (int i = 0; i < 200; ++i) {
        if (placer.NeedsNewPage())
            placer.NewPage();
        const int y = placer.TakeLine();
        if (placer.pages() == 1)
            firstPageYs.push_back(y);
    }
    EXPECT_EQ(placer.pages(), 4);
    ASSERT_EQ(firstPageYs.size(), 58u);
    // The title takes the space of two lines of height 10, so the first text line stands at 20;
    // without a title it stands at 0.
    EXPECT_EQ(firstPageYs.front(), 20);
    PrintLinePlacer untitled(10, 600, false);
    EXPECT_EQ(untitled.TakeLine(), 0);
}

namespace {
// Prints into a PDF file under the test's TEMP directory.
struct PdfPrinter {
    explicit PdfPrinter(const QString& path)
    {
        // The path is captured by value because the source is called after the constructor has
        // returned. The previous source is kept for the destructor, so objects of this type must
        // end in the reverse order of their making.
        old = setPrinterSource([path] {
            auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            return printer;
        });
    }
    ~PdfPrinter() { setPrinterSource(old); }
    PrinterSource old;
};
}  // namespace

TEST(PrintStringArray, PrintsToPdfOverSeveralPages)
{
    testApp();
    ShellTestPlace place;
    const QString pdf = place.tempDir() + "/out.pdf";
    PdfPrinter printer(pdf);
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QString("line %1\twith a tab").arg(i);
    const PrintResult result = PrintStringArray("SALES.ZEX", lines);
    EXPECT_TRUE(result.printed);
    EXPECT_GT(result.pages, 1);
    const QByteArray bytes = readAll(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Counts the page objects in the raw PDF. The character after "/Page" is part of each pattern
    // so that the "/Pages" tree node is not counted as a page.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), result.pages);
    EXPECT_TRUE(place.boxes.empty());
}

TEST(PrintStringArray, CancelEndsWithNothingPrinted)
{
    testApp();
    ShellTestPlace place;
    PdfPrinter printer(place.tempDir() + "/out.pdf");
    // Queued before the call because PrintStringArray returns only when it is done: the click can
    // happen only if printing handles events while its cancel dialog is up.
    QTimer::singleShot(0, [] {
        if (CPrintAbortDlg* dialog = CPrintAbortDlg::current())
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    });
    const PrintResult result = PrintStringArray("T", QStringList(50, "x"));
    EXPECT_FALSE(result.printed);
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text, "Nothing Printed");
    EXPECT_EQ(place.boxes[0].caption, "Error");
}

TEST(PrintStringArray, NoPrinterSaysSo)
{
    testApp();
    ShellTestPlace place;
    // A source that gives a null printer stands for a machine without one.
    const PrinterSource old = setPrinterSource([] { return std::unique_ptr<QPrinter>(); });
    const PrintResult result = PrintStringArray("T", {"x"});
    // Put back before the checks, since a failed ASSERT leaves the test at once and would pass
    // this source on to the next tests.
    setPrinterSource(old);
    EXPECT_FALSE(result.printed);
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_TRUE(place.boxes[0].text.startsWith("There is no default printer."));
    EXPECT_FALSE(place.boxes[0].text.contains("Windows")) << "the advice is for Linux";
    EXPECT_TRUE(place.boxes[0].text.contains("CUPS"));
}
