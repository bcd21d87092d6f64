// The report window: a report file of the engine's viewer shown read-only,
// page after page, and a file that cannot be shown said so.
#include "platform/engineif/report_window.h"

#include "platform/win/directories.h"
#include "test_app.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zolva;
using namespace zolva::engineif;

namespace {

TEST(ReportWindowTest, ShowsTheReportReadOnlyWithItsPages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("report-abc123");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // OEM text (0x81 is u with diaeresis), CR LF line ends, a form feed
    // before the second page.
    file.write("  PAGE 1\r\nM\x81nchen    12\r\n\f  PAGE 2\r\nTOTAL      12\r\n");
    file.close();

    ReportWindow window;
    ASSERT_TRUE(window.openFile(path));
    EXPECT_EQ(window.path(), path);
    EXPECT_TRUE(window.error().isEmpty());
    EXPECT_EQ(window.windowTitle(), "Report - report-abc123");
    const QString rule(40, '-');
    EXPECT_EQ(window.text(), QString::fromUtf8("  PAGE 1\nM\u00FCnchen    12\n") + rule + "\n  PAGE 2\nTOTAL      12");

    window.show();
    window.view()->setFocus();
    QTest::keyClicks(window.view(), "typed");
    QTest::keyClick(window.view(), Qt::Key_Delete);
    QTest::keyClick(window.view(), Qt::Key_Backspace);
    EXPECT_TRUE(window.view()->isReadOnly());
    EXPECT_TRUE(window.text().startsWith("  PAGE 1\n"));
    EXPECT_TRUE(window.text().endsWith("TOTAL      12"));
}

TEST(ReportWindowTest, AFileThatCannotBeReadIsSaidSo)
{
    ReportWindow window;
    EXPECT_FALSE(window.openFile("/nonexistent/report-abc123"));
    EXPECT_FALSE(window.error().isEmpty());
    EXPECT_EQ(window.text(), window.error());
}

TEST(ReportWindowTest, OnlyTheEnginesReportFilesCountAsSuch)
{
    const win::PrivateFile report = win::createUniquePrivateFile("report-");
    ASSERT_TRUE(report) << report.error();
    const QString path = QString::fromStdString(report.path());
    const win::PathResult directory = win::privateDirectory();
    ASSERT_TRUE(directory);
    const QString linkPath = QString::fromStdString(directory.path) + "/report-link00";
    QFile::remove(linkPath);
    ASSERT_TRUE(QFile::link(path, linkPath));
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("report-abc123");
    QFile(outside).open(QIODevice::WriteOnly);
    struct Case {
        QString path;
        bool report;
    };
    const Case cases[] = {
        {path, true},
        {linkPath, false},
        {outside, false},
        {QString::fromStdString(directory.path), false},
        {path + "7", false},
        {"report-abc123", false},
        {QString::fromStdString(directory.path) + "/../" + QString::fromStdString(directory.path).section('/', -1) +
             "/" + path.section('/', -1),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ReportWindow::isEngineReportFile(c.path), c.report);
    }
    QFile::remove(linkPath);
    QFile::remove(path);
}

}  // namespace
