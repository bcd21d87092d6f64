// The report painter as a window of the main frame: its menu stays its own while the user moves
// between windows and dialogs, and closing it by the keyboard asks about its changes and takes
// its menu and bars away.
#include "shell_test_app.h"

#include "painter/button_bar.h"
#include "painter/column_items.h"
#include "painter/field_pane.h"
#include "painter/painter_window.h"
#include "painter/report_wnd.h"
#include "shell/shell_object.h"
#include "shell/tool_launchers.h"
#include "shell/workbench/shell_frame.h"
#include "platform/ui/message_box.h"
#include "tests/support/qt_settle.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using zolva::painter::CQueryWnd;
using zolva::workbench::CShellFrame;

namespace {

// The opener of the painter: answers the close question as the test says.
class Host : public zolva::shell::CToolDocument {
public:
    bool ToolClosing(zolva::shell::CShellObject*) override { return true; }
    void ToolClosed(zolva::shell::CShellObject*) override { ++closed; }
    // Answers without showing a box, so no test has to press a button, and counts the questions so
    // that a test can tell one from none or two.
    int Confirm(std::int16_t, QWidget*, zolva::shell::CShellObject*, unsigned) override
    {
        ++confirms;
        return answer;
    }
    // Cancel by default: a changed painter refuses to close until a test or TearDown chooses
    // another answer.
    int answer = zolva::ui::IDCANCEL;
    int confirms = 0, closed = 0;
};

// Compares the top-level texts with their ampersand as written, so "Window" would not match
// "&Window". A missing menu bar counts as having no popup.
bool HasPopup(const QMenuBar* bar, const char* text)
{
    if (bar == nullptr)
        return false;
    for (const QAction* action : bar->actions())
        if (action->text() == QLatin1String(text))
            return true;
    return false;
}

// The painter's menu: the only one with a Record Selection popup.
bool PainterMenuIn(const CShellFrame& frame)
{
    // Asks the frame for its bar at each call, because the menu shown changes with the active
    // window.
    return HasPopup(frame.menuBar(), "Record &Selection");
}

class PainterFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        // Registered before InitInstance, so the painter's tools are known by the time the program
        // starts.
        zolva::painter::RegisterPainterTools();
        // The painter reads a copy of the sample application, in the test's own place.
        const QDir copy(place.tempDir());
        for (const char* name : {"SALES.MAS", "SALES.FTM", "SALES.QSN"})
            ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(ZOLVA_EXAMPLES)).filePath(QString::fromLatin1(name)),
                                    copy.filePath(QString::fromLatin1(name))))
                << name;
        application = copy.filePath(QStringLiteral("SALES.QSN"));
        oldPath = qgetenv("ZOLPATH");
        // Kept apart from the value, because an empty variable and one that is not set read alike,
        // and TearDown must restore the right one of the two.
        hadPath = qEnvironmentVariableIsSet("ZOLPATH");
        // Set before InitInstance, so the engine starts with the path to the copied files already
        // in place.
        qputenv("ZOLPATH", copy.path().toLocal8Bit());
        // The program as it starts, engine and all.
        ASSERT_TRUE(testApp().InitInstance());
        frame = testApp().mainFrame();
        ASSERT_TRUE(waitFor([this] { return frame->isVisible(); }));
        frame->activateWindow();
        // The tests depend on which child window is active, so none of them begins until the frame
        // has the activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    void TearDown() override
    {
        // The QPointer turns null when the painter is deleted, so a test that has closed it
        // already skips this.
        if (painter != nullptr) {
            // With the default answer a changed painter would stay open and still be there when
            // the program ends.
            host.answer = zolva::ui::IDNO;
            painter->close();
        }
        // Closed windows are really deleted here, while the application they belong to is still
        // running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        testApp().ExitInstance();
        if (hadPath)
            qputenv("ZOLPATH", oldPath);
        else
            qunsetenv("ZOLPATH");
    }

    CQueryWnd* OpenPainter()
    {
        auto* tool = zolva::shell::LaunchReportPainter(&lines, &host, QStringLiteral("REGIONS"), application, nullptr);
        // Gives null both when the launch failed and when the tool is no painter. The test then
        // fails with the text of the last message box, and the caller's own ASSERT stops it.
        painter = dynamic_cast<CQueryWnd*>(tool);
        EXPECT_NE(painter, nullptr) << (place.boxes.empty() ? std::string("no box")
                                                            : place.boxes.back().text.toStdString());
        if (painter != nullptr) {
            // Makes the painter the active child even if another window was opened before it, and
            // lets the menu change happen before the caller looks.
            frame->mdiArea()->setActiveSubWindow(painter);
            QCoreApplication::processEvents();
        }
        return painter;
    }
    // A child with a menu of its own, made before the painter.
    QMdiSubWindow* OpenTextWindow()
    {
        const QString path = QDir(place.tempDir()).filePath(QStringLiteral("NOTES.TXT"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("notes\n");
        // Closed first, so the contents are on the disk when the window reads the file.
        file.close();
        return dynamic_cast<QMdiSubWindow*>(zolva::shell::OpenTextWindow(path, nullptr));
    }
    void ShowReport()
    {
        const QString path = QDir(place.tempDir()).filePath(QStringLiteral("REPORT.TXT"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("REGION  UNITS\nEAST      10\n");
        file.close();
        frame->ShowReport(path, QStringLiteral("REGIONS"));
        QCoreApplication::processEvents();
    }

    ShellTestPlace place;
    QString application;
    QByteArray oldPath;
    bool hadPath = false;
    Host host;
    QStringList lines = {QStringLiteral("TABLE FILE SALES"), QStringLiteral("SUM UNITS AND REVENUE"),
                         QStringLiteral("BY REGION"), QStringLiteral("END")};
    CShellFrame* frame = nullptr;
    QPointer<CQueryWnd> painter;
};

TEST_F(PainterFrameTest, ThePainterGetsItsMenuBackWhenTheReportWindowCloses)
{
    // Opened first so that a second child is there when the report closes. Activation must then go
    // back to the painter and not to this window.
    QPointer<QMdiSubWindow> text = OpenTextWindow();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(OpenPainter(), nullptr);
    ASSERT_TRUE(PainterMenuIn(*frame));
    ShowReport();
    // The report is not returned by ShowReport, so it is taken as the active child; the checks
    // below make sure this is not still the painter.
    QMdiSubWindow* report = frame->mdiArea()->activeSubWindow();
    ASSERT_NE(report, nullptr);
    ASSERT_NE(report, painter.data());
    ASSERT_FALSE(PainterMenuIn(*frame)) << "the report window is no painter";

    report->close();
    // The activation moves by events after the close, and the menu follows it, so both waits come
    // before the menu is checked.
    ASSERT_TRUE(waitFor([this] { return frame->mdiArea()->activeSubWindow() == painter.data(); }));
    zolva::test::settle();
    EXPECT_TRUE(PainterMenuIn(*frame)) << "the painter that is active again has its menu";
    EXPECT_TRUE(zolva::painter::PainterButtonBar()->isVisible());

    // Through the text window and back by a click on the painter.
    frame->mdiArea()->setActiveSubWindow(text);
    QCoreApplication::processEvents();
    EXPECT_FALSE(PainterMenuIn(*frame));
    EXPECT_FALSE(zolva::painter::PainterButtonBar()->isVisible());
    // Activates the painter as a user does, through the widget inside the subwindow, and not by
    // calling the MDI area as above.
    QTest::mouseClick(painter->widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(PainterMenuIn(*frame));
    EXPECT_TRUE(zolva::painter::PainterButtonBar()->isVisible());
}

TEST_F(PainterFrameTest, AModalDialogInFrontLeavesThePainterItsMenuAndBars)
{
    ASSERT_NE(OpenPainter(), nullptr);
    ASSERT_TRUE(PainterMenuIn(*frame));
    QDialog dialog(frame);
    // Scheduled before exec, which blocks. The delay keeps the dialog up for a while, so the frame
    // really loses the activation before it comes back.
    QTimer::singleShot(200, &dialog, &QDialog::reject);
    dialog.exec();
    frame->activateWindow();
    zolva::test::settle();
    EXPECT_TRUE(PainterMenuIn(*frame));
    EXPECT_TRUE(zolva::painter::PainterButtonBar()->isVisible());
}

TEST_F(PainterFrameTest, CtrlF4OnAChangedPainterAsksAndTakesItsMenuAndBarsAlong)
{
    ASSERT_NE(OpenPainter(), nullptr);
    zolva::painter::CColumnItem* units = nullptr;
    for (zolva::painter::CColumnItem* column : painter->canvas()->DefaultColumns())
        if (column->GetFieldName() == QLatin1String("UNITS"))
            units = column;
    ASSERT_NE(units, nullptr);
    // A changed column title is what makes the painter count as modified; without a change there
    // would be nothing to ask about.
    units->title()->SetTitleText(QStringLiteral("Sold"));
    ASSERT_TRUE(painter->IsModified());

    // The order matters: Cancel leaves the painter open for the second round, and No then closes
    // it for good.
    struct Case {
        int answer;
        bool stays;
    } const cases[] = {{zolva::ui::IDCANCEL, true}, {zolva::ui::IDNO, false}};
    for (const auto& c : cases) {
        host.answer = c.answer;
        // The counter runs on through both rounds, so each round compares with its own start to
        // find exactly one question.
        const int asked = host.confirms;
        // Sent to the frame and not to the painter, so the frame has to pass the key on to its
        // active child.
        QTest::keyClick(frame, Qt::Key_F4, Qt::ControlModifier);
        // Closing deletes the painter later; this does it now, so that the QPointer below tells
        // whether it is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        zolva::test::settle();
        EXPECT_EQ(host.confirms, asked + 1) << c.answer << ": the change is asked about";
        EXPECT_EQ(painter != nullptr, c.stays) << c.answer;
        EXPECT_EQ(host.closed, c.stays ? 0 : 1) << c.answer << ": the opener gets the request back";
        EXPECT_EQ(PainterMenuIn(*frame), c.stays) << c.answer;
        EXPECT_EQ(zolva::painter::PainterButtonBar()->isVisible(), c.stays) << c.answer;
        if (!c.stays) {
            EXPECT_FALSE(zolva::painter::PainterFieldsPane()->isVisible()) << "the Fields pane goes too";
        }
    }
    EXPECT_TRUE(HasPopup(frame->menuBar(), "&Window")) << "the frame's own menu is back";
}

}  // namespace
