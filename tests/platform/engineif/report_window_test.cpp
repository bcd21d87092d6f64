// The report window: a report file of the engine's viewer shown read-only,
// page after page, and a file that cannot be shown said so.
#include "platform/engineif/report_window.h"

#include "platform/win/directories.h"
#include "test_app.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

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

// True when the cursor is on the report's last line and that line shows whole in the view.
bool lastLineWhole(QPlainTextEdit& view)
{
    const QRect line = view.cursorRect();
    return view.textCursor().blockNumber() == view.document()->blockCount() - 1 && line.top() >= 0 &&
           line.bottom() < view.viewport()->height();
}

// Ctrl+End shows the last line whole at the bottom of the scroll range, and Ctrl+Home the
// first, whatever the font's line height and the window's height (the lines fill the window
// to a pixel in some of them, with any font).
TEST(ReportWindowTest, CtrlEndShowsTheLastLineWholeWhateverTheFont)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("report-ends01");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 120; ++i)
        file.write(" LINE " + QByteArray::number(i) + "\n");
    file.close();

    for (const int pixels : {0, 9, 11, 13, 16, 19, 23}) {
        for (const int height : {200, 233, 300, 317}) {
            SCOPED_TRACE(QStringLiteral("font %1 px, window %2 px high").arg(pixels).arg(height).toStdString());
            ReportWindow window;
            ASSERT_TRUE(window.openFile(path));
            QPlainTextEdit* view = window.view();
            if (pixels > 0) {
                QFont font = view->font();
                font.setPixelSize(pixels);
                view->setFont(font);
            }
            window.resize(400, height);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            QCoreApplication::processEvents();
            view->setFocus();
            QScrollBar* down = view->verticalScrollBar();
            ASSERT_GT(down->maximum(), 0);
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            EXPECT_EQ(down->value(), down->maximum());
            EXPECT_TRUE(lastLineWhole(*view)) << "line at " << view->cursorRect().top() << "-"
                                              << view->cursorRect().bottom() << " in " << view->viewport()->height();
            QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
            EXPECT_EQ(down->value(), 0);
            EXPECT_EQ(view->textCursor().position(), 0);
        }
    }
}

// A long, wide report pages with the keys of a viewer and the scroll bars;
// the window asks for the width of its longest line; a file read to be
// removed is gone once shown.
TEST(ReportWindowTest, PagesWithTheKeysAndTheScrollBars)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("report-keys01");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 300; ++i)
        file.write(QByteArray(" LINE ") + QByteArray::number(i) + (i == 150 ? QByteArray(200, '=') : "") + "\n");
    file.close();

    ReportWindow window;
    ASSERT_TRUE(window.openFile(path, true));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_GE(window.sizeHint().width(), window.view()->fontMetrics().horizontalAdvance(QString(200, '=')));
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    QPlainTextEdit* view = window.view();
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QScrollBar* down = view->verticalScrollBar();
    QScrollBar* across = view->horizontalScrollBar();
    ASSERT_GT(down->maximum(), 0);
    ASSERT_GT(across->maximum(), 0) << "the wide line scrolls sideways";

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* what;
        std::function<bool(int before)> holds;
    };
    const Step steps[] = {
        {Qt::Key_PageDown, Qt::NoModifier, "PgDn pages down", [&](int before) { return down->value() > before + 5; }},
        {Qt::Key_PageDown, Qt::NoModifier, "PgDn again", [&](int before) { return down->value() > before + 5; }},
        {Qt::Key_PageUp, Qt::NoModifier, "PgUp pages up", [&](int before) { return down->value() < before - 5; }},
        {Qt::Key_End, Qt::ControlModifier, "Ctrl+End goes to the bottom",
         [&](int) { return down->value() == down->maximum() && lastLineWhole(*view); }},
        {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home goes to the top", [&](int) { return down->value() == 0; }},
    };
    view->setFocus();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = down->value();
        QTest::keyClick(view, step.key, step.modifiers);
        EXPECT_TRUE(step.holds(before)) << "at " << down->value() << " of " << down->maximum();
    }
    // End on the wide line scrolls to its end, Home back to the start.
    view->moveCursor(QTextCursor::Start);
    for (int i = 1; i < 150; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_GT(across->value(), 0);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(across->value(), 0);
    // The scroll bar moves the text too.
    down->setValue(down->maximum() / 2);
    EXPECT_GT(view->cursorForPosition(QPoint(5, 5)).blockNumber(), 0);
    EXPECT_EQ(window.text().count('\n'), 299) << "nothing typed changed it";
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
