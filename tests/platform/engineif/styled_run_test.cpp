// Styled reports on the screen end to end: the engine program runs a procedure under a style
// sheet as zolshell runs it, its viewer writes a styled report file, and the report window
// paints it, prints it to a PDF on the sheet's paper and runs a drill-down cell's procedure.
#include "tests/support/shots.h"
#include "platform/engineif/engine_process.h"

#include "platform/records/styled_report_file.h"
#include "platform/engineif/report_window.h"
#include "platform/engineif/styled_report_painter.h"
#include "platform/ui/message_box.h"
#include "test_app.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QScrollArea>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zolva;
using namespace zolva::engine;
using namespace zolva::engineif;
using zolva::engineif::testing::waitUntil;

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// True when the words stand in the text in this order.
bool inOrder(const QString& text, const QStringList& words)
{
    qsizetype at = 0;
    for (const QString& word : words) {
        at = text.indexOf(word, at);
        if (at < 0)
            return false;
        at += word.size();
    }
    return true;
}

// The texts of a styled report's text records, in file order.
QStringList textsOf(const StyledReport& report)
{
    QStringList texts;
    for (const StyledReportLine& line : report.lines)
        for (const DisplayRecord& record : decodeDisplayLine(line.bytes).records)
            if (record.isText() && !record.text.empty())
                texts << QString::fromLatin1(record.text.c_str()).trimmed();
    return texts;
}

class StyledRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(windows.isValid());
        // The engine's printer settings (ZAVIZE.INI) of these runs are their own.
        qputenv("ZOLVA_WINDIR", windows.path().toUtf8());
        previousBoxes_ = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& request) {
            boxes << request.text;
            return ui::IDOK;
        });
        engine = std::make_unique<EngineProcess>();
        engine->setProgram(QStringLiteral(ZOLVA_BINDIR "/zavize"));
        engine->setShellArguments({});
        QObject::connect(engine.get(), &EngineProcess::shellCommandLine,
                         [this](const QString& line) { events << line; });
        QObject::connect(engine.get(), &EngineProcess::engineDone, [this](int status) { dones << status; });
        ASSERT_TRUE(engine->start());
        ASSERT_TRUE(engine->setSearchPath(QStringLiteral(ZOLVA_EXAMPLES)));
        ASSERT_TRUE(waitUntil([&] { return dones.size() == 1; }));
    }
    void TearDown() override
    {
        engine.reset();
        for (const QString& report : reports)
            QFile::remove(report);
        ReportWindow::setPrinterChooser({});
        ReportWindow::setDrillRunner({});
        ui::setMessageBoxHandler(previousBoxes_);
        qunsetenv("ZOLVA_WINDIR");
    }

    // Runs lines as the workbench runs a report and gives the report file it was told of.
    QString runReport(const QStringList& lines)
    {
        events.clear();
        const qsizetype done = dones.size();
        EXPECT_TRUE(engine->runLines(lines, QStringLiteral("STYLEDRUN")));
        EXPECT_TRUE(waitUntil([&] { return dones.size() > done; }));
        EXPECT_EQ(dones.value(done, -1), 0) << events.join('\n').toStdString();
        const QStringList told = events.filter(QRegularExpression("^OUTPUT WRITE REPORT FILE "));
        if (told.size() != 1)
            return {};
        reports << told[0].mid(QStringLiteral("OUTPUT WRITE REPORT FILE ").size());
        return reports.back();
    }

    static std::optional<StyledReport> readReport(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = file.readAll();
        StyledReportRead read =
            readStyledReport(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        EXPECT_EQ(read.error, "");
        if (!read.error.empty())
            return std::nullopt;
        return std::move(read.report);
    }

    // Ctrl+P into a PDF: pdfinfo's and pdftotext's reading of it.
    std::pair<QString, QString> printToPdf(ReportWindow& window)
    {
        const QString pdf = windows.filePath("report.pdf");
        QFile::remove(pdf);
        ReportWindow::setPrinterChooser([&](ReportWindow&) {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return printer;
        });
        QTest::keyClick(window.pagesArea(), Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(QFile::exists(pdf));
        return {run("pdfinfo", {pdf}), run("pdftotext", {"-layout", pdf, "-"})};
    }

    QTemporaryDir windows;
    std::unique_ptr<EngineProcess> engine;
    QStringList events;
    QList<int> dones;
    QStringList reports;
    QStringList boxes;

private:
    ui::MessageBoxHandler previousBoxes_;
};

}  // namespace

// STYLED.ZEX under SALES.STY (letter, landscape, half-inch margins, a blue italic heading line,
// red units over 100, rules under the titles), as the workbench runs it.
TEST_F(StyledRunTest, TheStyledProcedureIsAStyledReportFileThatTheWindowPaintsAndPrints)
{
    const QString path = runReport({"EX STYLED"});
    ASSERT_FALSE(path.isEmpty()) << events.join('\n').toStdString();
    const std::optional<StyledReport> report = readReport(path);
    ASSERT_TRUE(report);
    const StyledReportHeader& header = report->header;
    EXPECT_EQ(header.pageSize, 0);
    EXPECT_EQ(header.orientation, 1);
    EXPECT_EQ(header.sheetWidth, 792);
    EXPECT_EQ(header.sheetHeight, 612);
    EXPECT_EQ(header.leftMargin, 36);
    EXPECT_EQ(header.topMargin, 36);
    ASSERT_FALSE(header.fonts.empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(header.fonts[0].file))) << header.fonts[0].file;
    // The region and units columns, the units to the right of the regions.
    ASSERT_EQ(header.columns.size(), 2u);
    EXPECT_LT(header.columns[0].right, header.columns[1].left);
    EXPECT_TRUE(header.procedures.empty());
    const QStringList texts = textsOf(*report);
    EXPECT_TRUE(inOrder(texts.join('|'), {"Kestrel Office Supply: units by region", "January to June 1995", "REGION",
                                          "Sold", "EAST|3701", "NORTH|4230", "SOUTH|4230", "WEST|4848"}))
        << texts.join('|').toStdString();
    // The engine's printer is given back the paper it had.
    QFile ini(windows.filePath("ZAVIZE.INI"));
    if (ini.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(ini.readAll().contains("Orientation=2"));
    }

    ReportWindow window;
    ASSERT_TRUE(window.openFile(path)) << window.error().toStdString();
    ASSERT_NE(window.pages(), nullptr);
    EXPECT_EQ(window.pages()->pageSize(), QSizeF(792, 612));
    window.resize(1100, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.pagesView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    zolva::test::saveShot(shot, QStringLiteral("styled_run.png"));
    const qreal scale = window.screenScale();
    const QPoint origin = window.pageOrigin(0);
    // The count of pixels of the kind over the first page's margin box.
    const auto count = [&](auto kind) {
        int n = 0;
        const QRect sheet(origin, (QSizeF(792, 612) * scale).toSize());
        for (int y = sheet.top(); y < std::min(sheet.bottom(), shot.height()); ++y)
            for (int x = sheet.left(); x < std::min(sheet.right(), shot.width()); ++x)
                n += kind(QColor(shot.pixel(x, y))) ? 1 : 0;
        return n;
    };
    const int red = count([](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; });
    const int blue = count([](QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; });
    EXPECT_GT(red, 20) << "the units over 100 are red";
    EXPECT_GT(blue, 20) << "the second heading line is blue";
    // A rule under the column titles: a long run of dark pixels on one row.
    int longest = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0, run = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            run = c.red() < 110 && c.green() < 110 && c.blue() < 110 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    EXPECT_GT(longest, 60 * scale) << "the title rules";

    const auto [info, pages] = printToPdf(window);
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+792 x 612 pts"))) << info.toStdString();
    EXPECT_TRUE(inOrder(
        pages, {"Kestrel Office Supply", "REGION", "EAST", "3701", "NORTH", "4230", "SOUTH", "4230", "WEST", "4848"}))
        << pages.toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// DRILL.STY: the regions drill down to ONEREGION.ZEX with the region; a total line below.
TEST_F(StyledRunTest, ADrillDownCellOfARunRunsItsProcedureWithTheRegionQuoted)
{
    const QString path = runReport(
        {"SET STYLESHEET = DRILL", "TABLE FILE SALES", "SUM UNITS BY REGION", "ON TABLE COLUMN-TOTAL", "END"});
    ASSERT_FALSE(path.isEmpty()) << events.join('\n').toStdString();
    const std::optional<StyledReport> report = readReport(path);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->header.procedures.size(), 1u);
    const StyledReportProcedure& procedure = report->header.procedures[0];
    EXPECT_EQ(procedure.name, "ONEREGION");
    ASSERT_EQ(procedure.parameters.size(), 1u);
    EXPECT_EQ(procedure.parameters[0].text, "REGION");
    ASSERT_FALSE(report->header.columns.empty());
    EXPECT_EQ(procedure.parameters[0].column, report->header.columns[0].column);

    ReportWindow window;
    ASSERT_TRUE(window.openFile(path)) << window.error().toStdString();
    std::vector<QStringList> drills;
    ReportWindow::setDrillRunner([&](const QStringList& lines, const QString& name) {
        drills.push_back(lines);
        EXPECT_EQ(name, "ONEREGION");
    });
    window.resize(1100, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.pagesView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    zolva::test::saveShot(shot, QStringLiteral("styled_drill.png"));
    // The column titles' yellow band.
    int yellow = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            yellow += c.red() > 230 && c.green() > 230 && c.blue() < 60 ? 1 : 0;
        }
    EXPECT_GT(yellow, 500);
    // The cells to click, found on the page as the window lays it out.
    const auto pointOf = [&](const QString& text) -> std::optional<QPoint> {
        const StyledReportPages& pages = *window.pages();
        for (qreal y = 0; y < pages.pageSize().height() / 2; y += 2)
            for (qreal x = 0; x < 300; x += 2)
                if (const auto cell = pages.cellAt(0, QPointF(x, y)); cell && pages.cellText(*cell) == text)
                    return window.pageOrigin(0) + (QPointF(x + 2, y + 2) * window.screenScale()).toPoint();
        return std::nullopt;
    };
    for (const char* cell : {"SOUTH", "3701", "TOTAL"}) {
        const std::optional<QPoint> at = pointOf(QString::fromLatin1(cell));
        ASSERT_TRUE(at) << cell;
        QTest::mouseDClick(window.pagesView(), Qt::LeftButton, {}, *at);
    }
    // The units and the total line have no drill-down.
    ASSERT_EQ(drills.size(), 1u);
    EXPECT_EQ(drills[0], QStringList{"EX ONEREGION REGION='SOUTH'"});

    // The double click run for real: the engine runs ONEREGION with the region, and its report,
    // in a report file of its own, holds that region's cities and the region's total.
    ReportWindow::setDrillRunner({});
    events.clear();
    const qsizetype done = dones.size();
    const std::optional<QPoint> south = pointOf(QStringLiteral("SOUTH"));
    ASSERT_TRUE(south);
    QTest::mouseDClick(window.pagesView(), Qt::LeftButton, {}, *south);
    ASSERT_TRUE(waitUntil([&] { return dones.size() > done; }));
    EXPECT_EQ(dones.value(done, -1), 0) << events.join('\n').toStdString();
    const QStringList told = events.filter(QRegularExpression("^OUTPUT WRITE REPORT FILE "));
    ASSERT_EQ(told.size(), 1) << events.join('\n').toStdString();
    reports << told[0].mid(QStringLiteral("OUTPUT WRITE REPORT FILE ").size());
    const std::optional<StyledReport> drilled = readReport(reports.back());
    ASSERT_TRUE(drilled);
    const QStringList texts = textsOf(*drilled);
    EXPECT_TRUE(inOrder(texts.join('|'), {"units of region SOUTH", "CALDER VALE", "1226", "MARLOW SANDS", "1517",
                                          "SOUTHMERE", "1487", "TOTAL", "4230"}))
        << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("PORT ALDER"))) << "a city of another region";

    const auto [info, pages] = printToPdf(window);
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612 x 792 pts"))) << info.toStdString();
    EXPECT_TRUE(
        inOrder(pages, {"REGION", "EAST", "3701", "NORTH", "4230", "SOUTH", "4230", "WEST", "4848", "TOTAL", "17009"}))
        << pages.toStdString();
}

// Without a style sheet the report window gets the plain report file, as before, and a styled
// report in between leaves the next plain one byte for byte the same (page length, viewer).
TEST_F(StyledRunTest, WithoutAStyleSheetTheReportFileIsPlainBeforeAndAfterAStyledOne)
{
    const QStringList plain = {"TABLE FILE SALES", "SUM UNITS BY REGION", "END"};
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytesOf(runReport(plain));
    EXPECT_FALSE(isStyledReport(std::string_view(before.constData(), static_cast<size_t>(before.size()))));
    EXPECT_TRUE(before.contains(" PAGE     1\n")) << before.toStdString();
    EXPECT_TRUE(QString::fromLatin1(before).contains(QRegularExpression("\n EAST +3701\n"))) << before.toStdString();
    // The first run's file also holds the file's first-use notice.
    const QByteArray again = bytesOf(runReport(plain));
    const QByteArray styled = bytesOf(runReport({"EX STYLED"}));
    EXPECT_TRUE(isStyledReport(std::string_view(styled.constData(), static_cast<size_t>(styled.size()))));
    EXPECT_EQ(bytesOf(runReport({"SET STYLESHEET = ", "TABLE FILE SALES", "SUM UNITS BY REGION", "END"})), again);
}

// A report wider than its page prints its columns on two panels; a drill-down cell takes its
// parameters from the columns of its own line's panel: the other panel's column gives no value,
// not the text that happens to lie at that column's place.
TEST_F(StyledRunTest, ADrillDownCellTakesItsValuesFromTheColumnsOfItsOwnPanel)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"SALES.MAS", "SALES.FTM"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLVA_EXAMPLES "/") + QLatin1String(name), folder.filePath(name)));
    {
        QFile sheet(folder.filePath("PANELS.STY"));
        ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
        sheet.write(
            "ORIENTATION=PORTRAIT, $\nTYPE=REPORT, FONT=ARIAL, SIZE=18, $\n"
            "TYPE=DATA, COLUMN=CITY, ZOLEXEC=SHOWIT(CITY RETURNS), $\n"
            "TYPE=DATA, COLUMN=RETURNS, ZOLEXEC=SHOWIT(CITY RETURNS), $\n");
    }
    ASSERT_TRUE(engine->setSearchPath(folder.path()));
    ASSERT_TRUE(waitUntil([&] { return dones.size() >= 2; })) << events.join('\n').toStdString();
    const QString path = runReport({"SET STYLESHEET = PANELS", "TABLE FILE SALES",
                                    "PRINT CITY CATEGORY PRODUCT SALE_DATE UNIT_PRICE UNITS RETURNS BY REGION",
                                    "WHERE STORE_CODE EQ 'S402'", "END"});
    ASSERT_FALSE(path.isEmpty()) << events.join('\n').toStdString();
    const std::optional<StyledReport> report = readReport(path);
    ASSERT_TRUE(report);
    // One procedure a declaration, both SHOWIT(CITY RETURNS).
    ASSERT_EQ(report->header.procedures.size(), 2u);
    const auto& parameters = report->header.procedures[0].parameters;
    ASSERT_EQ(parameters.size(), 2u);
    // The panels that print CITY and RETURNS: not the same one.
    const auto panelsOf = [&](int16_t column) {
        std::vector<int16_t> panels;
        for (const StyledReportColumn& c : report->header.columns)
            if (c.column == column)
                panels.push_back(c.panel);
        return panels;
    };
    const std::vector<int16_t> cityPanels = panelsOf(parameters[0].column);
    const std::vector<int16_t> returnsPanels = panelsOf(parameters[1].column);
    ASSERT_EQ(cityPanels.size(), 1u);
    ASSERT_EQ(returnsPanels.size(), 1u);
    ASSERT_GE(cityPanels[0], 0);
    ASSERT_GT(returnsPanels[0], cityPanels[0]) << "the report is one panel wide";

    const StyledReportPages pages(*report);
    int cityCells = 0, returnsCells = 0;
    for (size_t l = 0; l < report->lines.size(); ++l) {
        const std::vector<DisplayRecord> records = decodeDisplayLine(report->lines[l].bytes).records;
        const int16_t panel = report->lines[l].secondWord;
        for (size_t r = 0; r < records.size(); ++r) {
            if (!records[r].isText() || records[r].drill < 0)
                continue;
            const StyledCell cell{static_cast<int>(l), static_cast<int>(r)};
            const std::optional<DrillCall> call = pages.drillAt(cell);
            ASSERT_TRUE(call);
            ASSERT_EQ(call->parameters.size(), 2u);
            const QString own = pages.cellText(cell);
            if (panel == cityPanels[0]) {
                ++cityCells;
                EXPECT_EQ(call->parameters[0].second, own);
                EXPECT_EQ(call->parameters[1].second, QString()) << own.toStdString();
            } else {
                EXPECT_EQ(panel, returnsPanels[0]);
                ++returnsCells;
                EXPECT_EQ(call->parameters[0].second, QString()) << own.toStdString();
                EXPECT_EQ(call->parameters[1].second, own);
            }
        }
    }
    // S402's sales, a CITY cell and a RETURNS cell each (a blank RETURNS prints no cell).
    EXPECT_GE(cityCells, 5);
    EXPECT_GE(returnsCells, 5);
    ASSERT_TRUE(engine->setSearchPath(QStringLiteral(ZOLVA_EXAMPLES)));
}
