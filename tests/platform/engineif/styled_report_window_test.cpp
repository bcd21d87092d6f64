// The report window over a styled report file: its pages painted (colours, rules,
// backgrounds, right-aligned cells, an image), printed with Ctrl+P into a PDF on the
// report's sheet, and the drill-down of a cell run with its column values quoted.
#include "tests/support/shots.h"
#include "platform/engineif/report_window.h"

#include "platform/records/styled_report_file.h"
#include "platform/ui/message_box.h"
#include "test_app.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zolva;
using namespace zolva::engine;
using namespace zolva::engineif;

namespace {

constexpr int32_t kRed = 0x0000ff;  // red + 256 green + 65536 blue
constexpr int32_t kBlue = 0xff0000;
// The lowest byte is red, so 0x80ffff means red 0xff, green 0xff, blue 0x80. The pixel checks
// therefore compare it with QColor(0xff, 0xff, 0x80).
constexpr int32_t kYellow = 0x80ffff;
constexpr int32_t kGreen = 0x00c000;
constexpr int16_t kMargin = 36;
// Counted from the left margin like the x of text cells, so on the sheet the column ends at 36 +
// 400 = 436 points.
constexpr int16_t kSalesEnd = 400;  // where the right-aligned SALES column ends

// The meaning of the values goes by position and depends on the subtype. The loop does not check
// the length, so the list must not be longer than record.values. The path is kept in the record's
// text and is given for the image record only.
DisplayRecord control(uint8_t subtype, std::initializer_list<int16_t> values, std::string path = {})
{
    DisplayRecord record;
    record.kind = kControlRecord;
    record.subtype = subtype;
    int i = 0;
    for (const int16_t value : values)
        record.values[i++] = value;
    record.text = std::move(path);
    return record;
}

// The x counts from the left margin. A negative x gives the right edge instead: -400 makes the
// text end 400 points from the margin. Font is the number of an entry in the header's font list,
// and a colour of -1 means that the text has none of its own.
DisplayRecord text(std::string value, int16_t x, int16_t font = 1, int16_t size = 10, int32_t colour = -1,
                   int16_t drill = kNoDrill, int16_t style = 0)
{
    DisplayRecord record;
    record.kind = kTextRecord;
    record.font = font;
    record.size = size;
    record.style = style;
    record.colour = colour;
    record.x = x;
    record.drill = drill;
    record.text = std::move(value);
    return record;
}

// Width comes before x here, in the order of the record's values. Unlike a text cell's x, this one
// is measured from the sheet's edge, which is why callers pass kMargin. The colour is set
// afterwards because control() has no argument for it.
DisplayRecord background(int16_t width, int16_t x, int32_t colour)
{
    DisplayRecord record = control(kBackgroundRecord, {width, x, 0, 0, 0});
    record.colour = colour;
    return record;
}

// A report line holds its records encoded one after another with nothing between them, so their
// order in the vector is their order in the file.
std::string bytesOf(const std::vector<DisplayRecord>& records)
{
    std::string out;
    for (const DisplayRecord& record : records)
        out += encodeDisplayRecord(record);
    return out;
}

// Where the data lines lie on the first page: under the title (36-56) and the column
// titles (56-72), 14 points each.
constexpr int kFirstDataTop = 72;
// Data line r begins at 72 + 14r points: 72, 86 and 100. The line records written below and the
// points computed by the tests share this constant and must go on agreeing.
constexpr int kDataHeight = 14;

// A two-page A4 landscape sales report: a red title, a logo, column titles on a yellow
// background with a rule below, country, car and right-aligned sales per line, a green
// line, a blue cell, the countries drilling down to CTYDRILL(COUNTRY CAR), and a grand
// total on page 2. The countries are OEM text (0x93 is o with circumflex).
QString writeSalesReport(const QString& path)
{
    // The sheet and its margins are in points. The PDF test expects the same 842 x 595 back from
    // the printed file.
    StyledReportHeader header;
    header.pageSize = 12;
    header.orientation = 1;
    header.sheetWidth = 842;
    header.sheetHeight = 595;
    header.topMargin = header.bottomMargin = header.leftMargin = header.rightMargin = kMargin;
    header.fonts = {{1, "Nimbus Sans", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"},
                    {2, "Nimbus Roman", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf"}};
    // Each parameter names the column that supplies its value: COUNTRY is read from column 1 and
    // CAR from column 2 of the line that is clicked.
    header.procedures = {{0, "CTYDRILL", {{"COUNTRY", 1}, {"CAR", 2}}}};
    // Number, left and right edge of each column, counted from the left margin. The gaps, such as
    // 120 to 130, belong to no column, and the drill-down test clicks in one of them.
    header.columns = {{1, 0, 120}, {2, 130, 260}, {3, 270, kSalesEnd}};
    const std::string logo = std::string(ZOLVA_FIXTURES) + "/styled_report/LOGO.BMP";
    std::vector<StyledReportLine> lines;
    const auto add = [&lines](bool newPage, const std::vector<DisplayRecord>& records) {
        lines.push_back({newPage, 1, 0, bytesOf(records)});
    };
    // The image is placed by sheet coordinates: 96 x 48 points with its corner at (700, 20). This
    // entry has no line record and takes no height, so the title still begins at the top margin.
    add(true, {control(kImageRecord, {700, 20, 96, 48, 0}, logo)});
    add(false, {control(kLineRecord, {20, 0, 18, 0, 0}), text("SALES BY COUNTRY", 0, 2, 16, kRed, kNoDrill, 1)});
    add(false, {control(kLineRecord, {16, 0, 14, 0, 0}), background(kSalesEnd, kMargin, kYellow), text("COUNTRY", 0),
                text("CAR", 130), text("SALES", -kSalesEnd)});
    // The rule also stands in an entry without a line record. It runs from x 36 to 436 at y 72,
    // exactly where the first data line begins, and does not push that line down.
    add(false, {control(kRuleRecord, {kMargin, kFirstDataTop, kMargin + kSalesEnd, kFirstDataTop, 1})});
    struct Row {
        const char* country;
        const char* car;
        const char* sales;
        int32_t rowColour;
        int32_t salesColour;
    };
    // The T after \x93 is no hex digit, so the escape ends there. The apostrophe in this name
    // gives the drill-down test a value whose quote must be doubled. The three sales add up to the
    // 24,750 of the grand total.
    const Row rows[] = {{"ENGLAND", "JAGUAR", "12,000", -1, -1},
                        {"FRANCE", "PEUGEOT", "8,500", kGreen, -1},
                        {"C\x93TE D'IVOIRE", "FIAT", "4,250", -1, kBlue}};
    for (const Row& row : rows) {
        std::vector<DisplayRecord> records{control(kLineRecord, {kDataHeight, 0, 12, 0, 0})};
        // A row with -1 gets no background record at all, leaving the sheet white. The pixel check
        // on the ENGLAND line depends on that.
        if (row.rowColour >= 0)
            records.push_back(background(kSalesEnd, kMargin, row.rowColour));
        // Only the country carries a drill number; 0 is the number of CTYDRILL in the header's
        // procedures.
        records.push_back(text(row.country, 0, 1, 10, -1, 0));
        records.push_back(text(row.car, 130));
        records.push_back(text(row.sales, -kSalesEnd, 1, 10, row.salesColour));
        add(false, records);
    }
    add(true, {control(kLineRecord, {16, 0, 14, 0, 0}), text("GRAND TOTAL", 0, 1, 10, -1, kNoDrill, 1),
               text("24,750", -kSalesEnd, 1, 10, -1, kNoDrill, 1)});

    std::string file = encodeStyledReportHeader(header);
    for (const StyledReportLine& line : lines)
        file += encodeStyledReportLine(line);
    // The end entry holds the count of line entries, here 8: image, title, column titles, rule,
    // three rows and the total. A file cut before it counts as not written whole.
    file += encodeStyledReportEnd(static_cast<uint32_t>(lines.size()));
    QFile out(path);
    // A failed open or a short write gives an empty path, which the callers assert against. On
    // success the file is closed when out goes out of scope, before the caller opens it.
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(file.data(), static_cast<qint64>(file.size())) != static_cast<qint64>(file.size()))
        return {};
    return path;
}

// A failure comes back as text beginning with "failed: ", so the caller's expectation fails and
// shows the reason. A program that cannot be started ends here too, since waitForFinished then
// returns false.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

class StyledReportWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = writeSalesReport(dir.filePath("report-sty001"));
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(window.openFile(path)) << window.error().toStdString();
    }
    // The hooks are static and outlive the window, while the tests install lambdas that refer to
    // their own local variables. They must be cleared before another test could call them.
    void TearDown() override
    {
        ReportWindow::setPrinterChooser({});
        ReportWindow::setDrillRunner({});
        ui::setMessageBoxHandler({});
    }

    // The centre of a data line's cell on the first page, in widget pixels of the pages view.
    QPoint cellPoint(int row, qreal x) const
    {
        // Works out the point on the sheet first, then scales it and adds the page's place in the
        // view. Row 2 at x 20 is (36 + 20, 72 + 28 + 7) = (56, 107) points.
        const qreal scale = window.screenScale();
        const QPointF points(kMargin + x, kFirstDataTop + row * kDataHeight + kDataHeight / 2.0);
        return window.pageOrigin(0) + (points * scale).toPoint();
    }

    // Declared before the window so that it is destroyed after it: the directory with the report
    // is removed only once the window is gone.
    QTemporaryDir dir;
    QString path;
    ReportWindow window;
};

}  // namespace

TEST_F(StyledReportWindowTest, PaintsThePagesWithColoursRulesBackgroundsAndRightAlignedCells)
{
    ASSERT_NE(window.pages(), nullptr);
    EXPECT_EQ(window.pages()->pageCount(), 2);
    EXPECT_EQ(window.pages()->pageSize(), QSizeF(842, 595));
    // Cells are joined by two blanks and a form feed stands before the second page. The image and
    // rule entries add no line of text, and the OEM byte 0x93 comes out as U+00F4.
    EXPECT_EQ(window.text(), QString::fromUtf8("SALES BY COUNTRY\nCOUNTRY  CAR  SALES\nENGLAND  JAGUAR  12,000\n"
                                               "FRANCE  PEUGEOT  8,500\nC\u00F4TE D'IVOIRE  FIAT  4,250\n"
                                               "\fGRAND TOTAL  24,750\n"));
    window.resize(1200, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* view = window.pagesView();
    ASSERT_NE(view, nullptr);
    const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    zolva::test::saveShot(shot, QStringLiteral("styled_report.png"));
    // Scale and origin are read after the window has been resized and shown, so they belong to the
    // same layout as the shot.
    const qreal scale = window.screenScale();
    const QPoint origin = window.pageOrigin(0);
    const auto pixel = [&](qreal x, qreal y) { return QColor(shot.pixel(origin + (QPointF(x, y) * scale).toPoint())); };
    // Gives the first matching pixel in a rectangle of sheet points, or (-1, -1) when there is
    // none; callers therefore test for x >= 0.
    const auto anyPixel = [&](QRectF points, auto test) {
        const QRect area(origin + (points.topLeft() * scale).toPoint(),
                         origin + (points.bottomRight() * scale).toPoint());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (test(QColor(shot.pixel(x, y))))
                    return QPoint(x, y);
        return QPoint(-1, -1);
    };
    // Ranges instead of exact colours, because the smoothed edges of letters blend with the ground
    // behind them.
    const auto red = [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
    const auto blue = [](QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; };
    const auto dark = [](QColor c) { return c.red() < 110 && c.green() < 110 && c.blue() < 110; };

    EXPECT_EQ(pixel(0.5, 300), Qt::white) << "the sheet is white";
    EXPECT_GE(anyPixel(QRectF(kMargin, 36, 150, 20), red).x(), 0) << "the title is red";
    // Sheet x 136 lies in the free space between the COUNTRY text and CAR, which starts at 166, so
    // the pixel shows ground and no letter.
    EXPECT_EQ(pixel(kMargin + 100, 58), QColor(0xff, 0xff, 0x80)) << "the column titles' background";
    EXPECT_EQ(pixel(kMargin + 100, kFirstDataTop + kDataHeight + 1), QColor(0, 0xc0, 0)) << "the green line";
    EXPECT_EQ(pixel(kMargin + 100, kFirstDataTop + 3), Qt::white) << "a line without background";
    EXPECT_TRUE(dark(pixel(kMargin + 200, kFirstDataTop))) << "the rule under the titles";
    EXPECT_EQ(pixel(kMargin + 200, kFirstDataTop - 3), QColor(0xff, 0xff, 0x80)) << "nothing but the rule is dark";
    EXPECT_GE(anyPixel(QRectF(kMargin + 270, kFirstDataTop + 2 * kDataHeight, 130, kDataHeight), blue).x(), 0)
        << "the blue sales cell";
    // The logo: red on its left half, blue on its right.
    EXPECT_TRUE(red(pixel(700 + 20, 20 + 24)));
    // The logo covers x 700 to 796 with its middle at 748, so the samples at 720 and 776 fall one
    // on each half.
    EXPECT_TRUE(blue(pixel(700 + 76, 20 + 24)));

    // Right-aligned cells end at the column's end, whatever their width.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // The band reaches 40 points past the column's end so that a cell running over would be
        // noticed. It leaves out 2 points at top and bottom, which keeps the dark rule at y 72,
        // itself ending at 436, from being taken for text.
        const QRectF band(kMargin + 300, kFirstDataTop + row * kDataHeight + 2, 140, kDataHeight - 4);
        int rightmost = -1;
        for (qreal x = band.left(); x <= band.right(); x += 0.5)
            for (qreal y = band.top(); y <= band.bottom(); y += 0.5) {
                const QColor c = pixel(x, y);
                // The green ground of the second row counts as neither dark nor blue, so only the
                // letters move the mark.
                if ((dark(c) || blue(c)) && x > rightmost)
                    rightmost = static_cast<int>(x);
            }
        EXPECT_NEAR(rightmost, kMargin + kSalesEnd, 2);
    }
}

TEST_F(StyledReportWindowTest, CtrlPPrintsAPdfOnTheReportsSheetAndPlainReportsToo)
{
    const QString pdf = dir.filePath("sales.pdf");
    int asked = 0;
    // Takes the place of asking the user for a printer and counts how often the window asks. Both
    // prints in this test go to the same PDF file.
    ReportWindow::setPrinterChooser([&](ReportWindow&) {
        ++asked;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(window.pagesArea(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(asked, 1);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString info = run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+842 x 595 pts"))) << info.toStdString();
    // The line end after the 2 is part of the pattern, so a count such as 20 does not pass.
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
    const QString pages = run("pdftotext", {"-layout", pdf, "-"});
    const QStringList wanted = {"SALES BY COUNTRY", "ENGLAND", "JAGUAR",
                                "12,000",           "8,500",   QString::fromUtf8("C\u00F4TE D'IVOIRE"),
                                "GRAND TOTAL",      "24,750"};
    for (const QString& value : wanted)
        EXPECT_TRUE(pages.contains(value)) << value.toStdString() << " in " << pages.toStdString();
    // pdftotext ends each page with a form feed, so the first one marks the end of page 1.
    EXPECT_LT(pages.indexOf("12,000"), pages.indexOf("\f")) << "the total is on page 2";
    EXPECT_GT(pages.indexOf("24,750"), pages.indexOf("\f"));

    // The sheets page with the keys of a viewer.
    window.resize(900, 500);
    // Lets the new size take effect before the scroll bar's range is read. The window must be too
    // low for the pages, or the keys would have nothing to scroll.
    QCoreApplication::processEvents();
    QScrollBar* down = window.pagesArea()->verticalScrollBar();
    ASSERT_GT(down->maximum(), 0);
    QTest::keyClick(window.pagesArea(), Qt::Key_PageDown);
    EXPECT_GT(down->value(), 0);
    QTest::keyClick(window.pagesArea(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(down->value(), down->maximum());
    QTest::keyClick(window.pagesArea(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(down->value(), 0);

    // The shell's File Print reaches the window too; a plain report prints its own pages, each
    // begun by a form feed, and not the engine's lines before its first page.
    QFile plain(dir.filePath("report-pln001"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // The text before the first form feed is the engine's own messages. Two form feeds must give
    // two printed pages, not three.
    plain.write(
        "\n DEFAULT FILEDEF ISSUED FOR CAR FTM *\n RECORDS=  2  LINES=  2\n\n"
        "\f  PAGE 1\nENGLAND      12,000\n\f  PAGE 2\nTOTAL        24,750\n");
    plain.close();
    ReportWindow plainWindow;
    ASSERT_TRUE(plainWindow.openFile(plain.fileName()));
    ui::CommandUpdate update{ReportWindow::kPrintCommand};
    // The return value says that the window knows the command; whether it can be carried out is
    // told apart from that, in update.enabled.
    EXPECT_TRUE(plainWindow.onUpdateCommand(update));
    EXPECT_TRUE(update.enabled);
    EXPECT_TRUE(plainWindow.onCommand(ReportWindow::kPrintCommand));
    EXPECT_EQ(asked, 2);
    // The plain report has replaced the styled one in the PDF, so these readings are of the second
    // print.
    EXPECT_TRUE(run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+2\\n")));
    const QString plainPages = run("pdftotext", {pdf, "-"});
    EXPECT_TRUE(plainPages.contains("ENGLAND") && plainPages.contains("24,750")) << plainPages.toStdString();
    EXPECT_TRUE(plainPages.trimmed().startsWith("PAGE 1"))
        << "the report from the first page on: " << plainPages.toStdString();
    EXPECT_FALSE(plainPages.contains("DEFAULT FILEDEF") || plainPages.contains("RECORDS=")) << plainPages.toStdString();
    EXPECT_TRUE(plainWindow.text().contains("RECORDS=")) << "the window shows them";
}

TEST_F(StyledReportWindowTest, ADoubleClickOnADrillCellRunsItsProcedureWithTheLinesValuesQuoted)
{
    std::vector<QStringList> runs;
    // Records the command lines in place of running them, so this test needs no engine.
    ReportWindow::setDrillRunner([&](const QStringList& lines, const QString& name) {
        runs.push_back(lines);
        EXPECT_EQ(name, "CTYDRILL");
    });
    window.resize(1200, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* view = window.pagesView();
    QTest::mouseDClick(view, Qt::LeftButton, {}, cellPoint(2, 20));
    QTest::mouseDClick(view, Qt::LeftButton, {}, cellPoint(0, 10));
    // The car and sales cells have no drill-down; nor has the ground between the cells.
    QTest::mouseDClick(view, Qt::LeftButton, {}, cellPoint(0, 140));
    // Counted from the margin, 125 falls in the gap between COUNTRY, which ends at 120, and CAR,
    // which starts at 130.
    QTest::mouseDClick(view, Qt::LeftButton, {}, cellPoint(0, 125));
    // Stops the test on a wrong count, because the lines below index both runs.
    ASSERT_EQ(runs.size(), 2u);
    // The apostrophe is doubled inside the quoted value, and the OEM letter has become Unicode.
    EXPECT_EQ(runs[0], QStringList{QString::fromUtf8("EX CTYDRILL COUNTRY='C\u00F4TE D''IVOIRE',CAR='FIAT'")});
    EXPECT_EQ(runs[1], QStringList{"EX CTYDRILL COUNTRY='ENGLAND',CAR='JAGUAR'"});
}

TEST(StyledReportDrill, NamesThatWouldChangeTheCommandAreRefused)
{
    struct Case {
        const char* name;
        DrillCall call;
        const char* line;  // empty: refused
    };
    // The first case also shows that names are put in capitals, that commas and equals signs may
    // stand inside quotes, and that an empty value is written as ''. In the last case the line end
    // would otherwise start a second command, EX OTHER.
    const std::vector<Case> cases = {
        {"values quoted", {"drill", {{"city", "A 'B', C=D"}, {"n", ""}}}, "EX DRILL CITY='A ''B'', C=D',N=''"},
        {"no parameters", {"DRILL", {}}, "EX DRILL"},
        {"procedure with a blank", {"DRILL X", {}}, ""},
        {"procedure with a quote", {"DR'ILL", {}}, ""},
        {"parameter with a semicolon", {"DRILL", {{"A;B", "1"}}}, ""},
        {"value with a line end", {"DRILL", {{"A", "1\nEX OTHER"}}}, ""},
    };
    for (const Case& c : cases) {
        QString refusal;
        const QString line = ReportWindow::drillCommandLine(c.call, &refusal);
        EXPECT_EQ(line, QString::fromUtf8(c.line)) << c.name;
        // Exactly one of the two is filled: a command line without a refusal, or a refusal with an
        // empty line.
        EXPECT_EQ(refusal.isEmpty(), !line.isEmpty()) << c.name;
    }
}

TEST(StyledReportFileWindow, AStyledFileNotWrittenWholeIsSaidSoAndKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString whole = writeSalesReport(dir.filePath("report-whole1"));
    ASSERT_FALSE(whole.isEmpty());
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Cutting from the end leaves the header and the report's lines in place, so it is the missing
    // end that the window has to notice.
    ASSERT_TRUE(file.resize(file.size() - 5));  // the end entry gone
    file.close();
    ReportWindow window;
    EXPECT_FALSE(window.openFile(whole, true));
    EXPECT_TRUE(window.error().contains("not written whole")) << window.error().toStdString();
    EXPECT_EQ(window.pages(), nullptr);
    EXPECT_TRUE(QFile::exists(whole));
    ui::CommandUpdate update{ReportWindow::kPrintCommand};
    // The window still answers for the print command after a failed open, but with no pages it
    // reports it as disabled.
    EXPECT_TRUE(window.onUpdateCommand(update));
    EXPECT_FALSE(update.enabled) << "nothing to print";
}
