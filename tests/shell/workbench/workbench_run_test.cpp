// The workbench as a user drives it, end to end through the engine program: a
// sample procedure opened in WYD and run with File > Run shows its report in a
// report window at the front; View > Output Window opens and closes the
// Output window; the file, saved unedited, keeps its bytes.
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"
#include "shell_test_app.h"

#include "shell/command_dialogs.h"
#include "editor/editor_frame.h"
#include "shell/output_wnd.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_ids.h"
#include "shell/workbench/workbench.h"
#include "shell/workbench/workbench_wnd.h"

#include "platform/engineif/czolva.h"
#include "platform/engineif/engine_process.h"
#include "platform/engineif/report_window.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

namespace wb = zolva::workbench;
using zolva::workbench::CShellApp;
using zolva::workbench::CShellFrame;
using zolva::workbench::CWorkbench;

using zolva::editor::CEditorFrame;

using zolva::shell::COutputWnd;

namespace {

namespace cmd = zolva::shell::cmd;
namespace ved = zolva::shell::ved;
using zolva::engineif::ReportWindow;

// The entry of the menu bar's popup with that title that carries the command.
QAction* menuEntry(QMenuBar* bar, const QString& popupTitle, int id)
{
    for (QAction* popup : bar->actions()) {
        if (popup->text() != popupTitle || popup->menu() == nullptr)
            continue;
        for (QAction* action : popup->menu()->actions()) {
            if (zolva::ui::commandIdOf(action) == id)
                return action;
        }
    }
    return nullptr;
}

// Clicks the entry as the user would: its popup is shown first, so that the
// entry's state is brought up to date.
bool choose(QMenuBar* bar, const QString& popupTitle, int id)
{
    QAction* action = menuEntry(bar, popupTitle, id);
    if (action == nullptr)
        return false;
    for (QAction* popup : bar->actions()) {
        if (popup->text() == popupTitle)
            emit popup->menu()->aboutToShow();
    }
    if (!action->isEnabled())
        return false;
    action->trigger();
    return true;
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WorkbenchRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QByteArray oldPath = qgetenv("ZOLPATH");
        const bool hadPath = qEnvironmentVariableIsSet("ZOLPATH");
        // The engine finds the sample masters along its search path, taken
        // from the shell's environment.
        qputenv("ZOLPATH", QByteArray(ZOLVA_EXAMPLES));
        started_ = app().InitInstance();
        if (hadPath)
            qputenv("ZOLPATH", oldPath);
        else
            qunsetenv("ZOLPATH");
    }
    void TearDown() override
    {
        if (CShellFrame* frame = app().mainFrame(); frame != nullptr && !frame->destroyed())
            frame->close();
        const qint64 pid = app().engine() != nullptr ? app().engine()->processId() : 0;
        app().ExitInstance();
        if (pid > 0) {
            EXPECT_TRUE(waitFor([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }));
        }
    }
    static CShellApp& app() { return testApp(); }

    QList<ReportWindow*> reportWindows(CShellFrame* frame) const
    {
        QList<ReportWindow*> reports;
        for (QMdiSubWindow* child : frame->mdiArea()->subWindowList()) {
            if (auto* report = qobject_cast<ReportWindow*>(child->widget()))
                reports << report;
        }
        return reports;
    }

    ShellTestPlace place;  // a fresh Windows directory: no ZAVIZE.INI yet
    bool started_ = false;
};

TEST_F(WorkbenchRunTest, ASampleRunFromWydShowsItsReportInAReportWindowAtTheFront)
{
    ASSERT_TRUE(started_) << (place.boxes.empty() ? "" : place.boxes.front().text.toStdString());
    CShellFrame* frame = app().mainFrame();
    frame->show();
    EXPECT_EQ(frame->outputWindow(), nullptr) << "a fresh ZAVIZE.INI shows no Output window";
    // The Application Manager is the active child after start-up; the user leaves it, and the
    // shell's own menu is in.
    ASSERT_TRUE(waitFor([&] { return frame->appManager() != nullptr; }));
    // The viewer of the application reopened at start-up settles first (its frame lays its
    // panes out once it is shown).
    zolva::test::settle();
    frame->mdiArea()->setFocus();
    frame->mdiArea()->setActiveSubWindow(nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->mdiArea()->activeSubWindow(), nullptr);

    // File > Open... of a copy of the sample (its lines end with LF), then File > Run in its
    // WYD window.
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString copy = work.filePath("REGIONS.ZEX");
    ASSERT_TRUE(QFile::copy(QDir(ZOLVA_EXAMPLES).filePath("REGIONS.ZEX"), copy));
    const QByteArray original = readBytes(copy);
    ASSERT_FALSE(original.contains('\r'));
    frame->setCommandDialogs(std::make_unique<ChooseOneFile>(copy));
    ASSERT_TRUE(choose(frame->menuBar(), "&File", zolva::shell::cmd::EditFile));
    auto* editor = dynamic_cast<CEditorFrame*>(frame->mdiArea()->currentSubWindow());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetEditPane()->GetLineCount(), original.count('\n')) << "the lines show as lines";
    ASSERT_TRUE(choose(frame->menuBar(), "&File", zolva::shell::cmd::RunItem)) << "WYD's File menu runs the procedure";

    ASSERT_TRUE(waitFor([&] { return !reportWindows(frame).isEmpty(); })) << "no report window came up";
    ReportWindow* report = reportWindows(frame).front();
    EXPECT_EQ(frame->mdiArea()->currentSubWindow()->widget(), report) << "the report comes to the front";
    EXPECT_EQ(frame->mdiArea()->currentSubWindow()->windowTitle(), QStringLiteral("Report - REGIONS"));
    EXPECT_TRUE(report->text().contains(QStringLiteral("Kestrel Office Supply: sales by region")));
    // The grand total of the sample's units and revenue.
    EXPECT_TRUE(
        report->text().contains(QRegularExpression(QStringLiteral("\\n\\s*TOTAL\\s+17009\\s+84841\\.75\\s*(\\n|$)"))))
        << report->text().right(400).toStdString();
    EXPECT_FALSE(QFile::exists(report->path())) << "the viewer's file is removed once shown";
    EXPECT_TRUE(waitFor([&] { return !app().engine()->busy(); }));
    EXPECT_EQ(app().engine()->lastStatus(), 0);

    // View > Output Window opens it to be seen, and closes it again.
    QMenuBar* reportMenu = frame->menuBar();
    ASSERT_TRUE(choose(reportMenu, "&View", cmd::OutputWindow));
    ASSERT_NE(frame->outputWindow(), nullptr);
    EXPECT_FALSE(frame->outputWindow()->isMinimized());
    EXPECT_TRUE(menuEntry(frame->menuBar(), "&Window", cmd::OutputWindow) != nullptr)
        << "the Output window's own menu has it in its Window popup";
    ASSERT_TRUE(choose(frame->menuBar(), "&Window", cmd::OutputWindow));
    EXPECT_EQ(frame->outputWindow(), nullptr);
    // And again from the WYD window's own View popup.
    frame->mdiArea()->setActiveSubWindow(editor);
    ASSERT_TRUE(waitFor([&] { return menuEntry(frame->menuBar(), "&Search", ved::Find) != nullptr; }))
        << "WYD's menu is in";
    ASSERT_TRUE(choose(frame->menuBar(), "&View", cmd::OutputWindow));
    EXPECT_NE(frame->outputWindow(), nullptr);

    // Saved with nothing edited, the file keeps its bytes.
    editor->onCommand(ved::Save);
    EXPECT_EQ(readBytes(copy), original);

    // The report window closes with its X.
    auto* reportChild = qobject_cast<QMdiSubWindow*>(report->parentWidget());
    ASSERT_NE(reportChild, nullptr);
    ASSERT_TRUE(reportChild->close());
    EXPECT_TRUE(waitFor([&] { return reportWindows(frame).isEmpty(); }));
    // Nothing was refused on the way to the engine.
    for (const auto& box : place.boxes)
        EXPECT_FALSE(box.text.contains(QStringLiteral("engine"), Qt::CaseInsensitive)) << box.text.toStdString();
}

// The reports of one procedure each get their window, numbered after the first so that the
// Window menu tells them apart; a number freed by a closed window is used again.
TEST_F(WorkbenchRunTest, ReportsOfTheSameNameAreNumbered)
{
    ASSERT_TRUE(started_);
    CShellFrame* frame = app().mainFrame();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    auto show = [&](int n) {
        const QString path = work.filePath(QStringLiteral("report%1.txt").arg(n));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(" PAGE     1\n");
        file.close();
        frame->ShowReport(path, QStringLiteral("PAYROLL"));
        return frame->mdiArea()->currentSubWindow();
    };
    QMdiSubWindow* first = show(1);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Report - PAYROLL"));
    QMdiSubWindow* second = show(2);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Report - PAYROLL (2)"));
    EXPECT_EQ(show(3)->windowTitle(), QStringLiteral("Report - PAYROLL (3)"));
    ASSERT_TRUE(second->close());
    EXPECT_TRUE(waitFor([&] { return reportWindows(frame).size() == 2; }));
    EXPECT_EQ(show(4)->windowTitle(), QStringLiteral("Report - PAYROLL (2)"));
}

// A graph run under the workbench opens its chart at the front of the frame, and no report
// window for the rows it was drawn from.
TEST_F(WorkbenchRunTest, AGraphRunOpensItsChart)
{
    ASSERT_TRUE(started_);
    CShellFrame* frame = app().mainFrame();
    ASSERT_NE(app().engine(), nullptr);
    ASSERT_TRUE(app().engine()->runLines(
        {"GRAPH FILE SALES", "HEADING", "\"Units by region\"", "SUM UNITS", "ACROSS REGION", "END"},
        QStringLiteral("GRAPH")));
    const auto chart = [&]() -> QWidget* {
        QMdiSubWindow* child = frame->mdiArea()->currentSubWindow();
        return child != nullptr && child->widget()->objectName() == QLatin1String("graphChart") ? child->widget()
                                                                                                : nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return chart() != nullptr; }));
    EXPECT_EQ(chart()->windowTitle(), QStringLiteral("Graph: Units by region"));
    zolva::test::settle();
    EXPECT_TRUE(reportWindows(frame).isEmpty());
    EXPECT_TRUE(zolva::test::saveShot(frame->grab(), QStringLiteral("workbench-graph.png")));
}

}  // namespace

namespace {

// A file of the folder with the text, its path.
QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& text)
{
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return file.fileName();
}

QStringList outputLines(CShellFrame* frame)
{
    QStringList lines;
    if (COutputWnd* output = frame->outputWindow()) {
        for (int i = 0; i < output->lineCount(); ++i)
            lines << output->line(i);
    }
    return lines;
}

// Answers every box with Yes while it lives, noting the texts.
struct AnswerYes {
    AnswerYes()
    {
        old = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& request) {
            texts << request.text;
            return zolva::ui::IDYES;
        });
    }
    ~AnswerYes() { zolva::ui::setMessageBoxHandler(old); }
    QStringList texts;
    zolva::ui::MessageBoxHandler old;
};

}  // namespace

// A procedure has the toolbar load a SET history from a file and run it while the procedure
// waits: the report that follows has no page numbers, as the same request before it had.
TEST_F(WorkbenchRunTest, ThePausedProcedureLoadsAndRunsTheSetHistoryAndItsReportHasNoPageNumbers)
{
    ASSERT_TRUE(started_);
    CShellFrame* frame = app().mainFrame();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QByteArray request = "TABLE FILE SALES\nSUM UNITS\nBY REGION\nEND\n";
    const QString settings = writeFile(work, "f", "SET PAGE-NUM OFF\n");
    const QString plain = writeFile(work, "PLAIN.ZEX", request);
    const QString paused =
        writeFile(work, "PAUSED.ZEX",
                  "ZOLSHELL WORKBENCH SET LOAD " + settings.toUtf8() + "\nZOLSHELL WORKBENCH SET RUN\n" + request);
    for (const QString& procedure : {plain, paused}) {
        SCOPED_TRACE(procedure.toStdString());
        const bool toolbar = procedure == paused;
        zolva::engineif::CZOLVA().EXECUTEZEX(procedure);
        ASSERT_TRUE(waitFor([&] { return !reportWindows(frame).isEmpty(); })) << "no report window came up";
        ReportWindow* report = reportWindows(frame).front();
        EXPECT_TRUE(report->text().contains("REGION")) << report->text().toStdString();
        EXPECT_EQ(report->text().contains("PAGE     1"), !toolbar) << report->text().toStdString();
        ASSERT_TRUE(waitFor([&] { return !app().engine()->busy(); }));
        EXPECT_EQ(app().engine()->lastStatus(), 0);
        report->parentWidget()->close();
        ASSERT_TRUE(waitFor([&] { return reportWindows(frame).isEmpty(); }));
    }
    EXPECT_EQ(frame->workbench()->History(wb::Set), QStringList({"SET PAGE-NUM OFF"}));
}

// While a procedure waits for the WYD window the toolbar opened, Break ends the run; the
// lines after the pause do not run.
TEST_F(WorkbenchRunTest, ABreakWhileTheProcedureWaitsForTheToolbarEndsTheRun)
{
    ASSERT_TRUE(started_);
    CShellFrame* frame = app().mainFrame();
    frame->show();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString procedure =
        writeFile(work, "WAIT.ZEX", "-TYPE before\nZOLSHELL WORKBENCH EDITOR EDIT\n-TYPE after\n");
    ASSERT_TRUE(frame->onCommand(cmd::OutputWindow));
    zolva::engineif::CZOLVA().EXECUTEZEX(procedure);
    CWorkbench& bench = *frame->workbench();
    int editor = -1;
    ASSERT_TRUE(bench.FindButton(wb::Editor, editor));
    ASSERT_TRUE(waitFor([&] { return bench.Button(editor)->openTool != nullptr; }))
        << (place.boxes.empty() ? "" : place.boxes.front().text.toStdString());
    EXPECT_EQ(app().engine()->runToolFlag(), 1);
    EXPECT_TRUE(frame->onCommand(cmd::Break));
    ASSERT_TRUE(waitFor([&] { return !app().engine()->busy(); }));
    EXPECT_NE(app().engine()->lastStatus(), 0);
    EXPECT_EQ(app().engine()->runToolFlag(), 0);
    EXPECT_TRUE(outputLines(frame).contains("before")) << outputLines(frame).join('|').toStdString();
    EXPECT_FALSE(outputLines(frame).contains("after")) << outputLines(frame).join('|').toStdString();
    // The window closes as any other; nothing is left to release.
    auto* wyd = dynamic_cast<CEditorFrame*>(bench.Button(editor)->openTool);
    ASSERT_NE(wyd, nullptr);
    EXPECT_TRUE(wyd->CloseFrame());
    EXPECT_EQ(bench.Button(editor)->openTool, nullptr);
    EXPECT_EQ(app().engine()->runToolFlag(), 0);
}

// Shift+click on EDITOR opens WYD on its history; what is typed, kept with Yes on close, runs
// through the engine, and its output is in the Output window.
TEST_F(WorkbenchRunTest, ShiftClickOnEditorThenYesRunsTheHistoryIntoTheOutputWindow)
{
    ASSERT_TRUE(started_);
    CShellFrame* frame = app().mainFrame();
    frame->show();
    ASSERT_TRUE(frame->onCommand(cmd::OutputWindow));
    CWorkbench& bench = *frame->workbench();
    bench.History(wb::Editor) = {"-TYPE HELLO"};
    ASSERT_TRUE(bench.SetButtonVisible(wb::Editor, true));
    bench.Redraw();
    int editor = -1;
    ASSERT_TRUE(bench.FindButton(wb::Editor, editor));
    QTest::mouseClick(bench.window()->viewport(), Qt::LeftButton, Qt::ShiftModifier, bench.ButtonRect(editor).center());
    auto* wyd = dynamic_cast<CEditorFrame*>(bench.Button(editor)->openTool);
    ASSERT_NE(wyd, nullptr);
    QWidget* pane = wyd->GetEditPane();
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClicks(pane, "-TYPE WORLD");
    {
        AnswerYes yes;
        EXPECT_TRUE(wyd->CloseFrame());
        EXPECT_EQ(yes.texts.size(), 1) << yes.texts.join('|').toStdString();
    }
    ASSERT_TRUE(waitFor([&] { return outputLines(frame).contains("WORLD"); }))
        << outputLines(frame).join('|').toStdString();
    const QStringList lines = outputLines(frame);
    EXPECT_EQ(lines.indexOf("HELLO") + 1, lines.indexOf("WORLD")) << lines.join('|').toStdString();
    ASSERT_TRUE(waitFor([&] { return !app().engine()->busy(); }));
    EXPECT_EQ(app().engine()->lastStatus(), 0);
}
