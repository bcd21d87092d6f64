// The packager in the workbench's main frame, opened by the Application Manager and driven by
// clicks and commands: one window, its menu and its states, the expander, Expand All, the sorts,
// Show size, members opened once in their tools and edits written back, Cancel during the scan.
#include "deploy/packager/make_exe_dialog.h"
#include "deploy/packager/packager.h"
#include "deploy/packager/packager_dialogs.h"
#include "deploy/packager/packager_ids.h"

#include "appmgr/app_manager.h"
#include "editor/editor_frame.h"
#include "platform/ui/message_box.h"
#include "shell/shell_object.h"
#include "shell/text_file.h"
#include "shell/workbench/shell_frame.h"

#include "tests/deploy/deploy_test_app.h"
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>

using namespace zolva::deploy;
using zolva::appmgr::CAppManager;
using zolva::editor::CEditorFrame;
using zolva::shell::CShellObject;
using zolva::shell::CShellServices;
using zolva::shell::shellServices;
using zolva::workbench::CShellFrame;
namespace toolkind = zolva::shell::toolkind;
using zolva::deploy::testing::applicationText;
using zolva::deploy::testing::copySample;
using zolva::deploy::testing::qpath;

namespace {

// The main frame with the Application Manager, its settings in a folder of the test, message
// boxes collected and answered from a queue.
struct FramePlace {
    zolva::test::ScratchDir root{"packager"};
    // Stays null when the process already has shell services, so the fixture ends just the ones it
    // made itself.
    std::unique_ptr<CShellServices> services;
    std::unique_ptr<CShellFrame> frame;
    // Holds the requests in the order they came. Tests clear it just before a step to count the
    // boxes of that step alone.
    std::vector<zolva::ui::MessageBoxRequest> boxes;
    // Each box takes one answer from the front, and with none left it gets IDOK. A test that needs
    // another answer has to queue it before the action that raises the box.
    std::deque<int> answers;
    zolva::ui::MessageBoxHandler oldHandler;
    QByteArray oldWindir;

    // The order matters: the application object comes before any widget, and the settings folder
    // and the message box handler are in place before the frame is built, so that start-up neither
    // uses the real settings nor stops at a box that waits for a user.
    FramePlace()
    {
        zolva::test::qtApp();
        oldWindir = qgetenv("ZOLVA_WINDIR");
        std::filesystem::create_directories(root / "windows");
        qputenv("ZOLVA_WINDIR", QByteArray::fromStdString((root / "windows").string()));
        // The handler keeps a pointer to this object, so the object must stay where it is, and the
        // old handler has to be back before it goes.
        oldHandler = zolva::ui::setMessageBoxHandler([this](const zolva::ui::MessageBoxRequest& request) {
            boxes.push_back(request);
            if (answers.empty())
                return zolva::ui::IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        // The services must exist before the frame is created; a set left by earlier code is used
        // as it is.
        if (shellServices() == nullptr)
            services = std::make_unique<CShellServices>();
        frame = std::make_unique<CShellFrame>(nullptr);
        frame->resize(1000, 700);
        frame->show();
        // Clicks and row positions need a window that is really laid out on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        frame->StartAppManager();
        zolva::test::settle();
    }
    // Takes things down in the reverse order: the frame with its windows first, then the services,
    // and the handler last, so that a box raised while windows close is still answered here.
    ~FramePlace()
    {
        frame.reset();
        services.reset();
        zolva::ui::setMessageBoxHandler(oldHandler);
        qputenv("ZOLVA_WINDIR", oldWindir);
    }
    CAppManager* manager() const { return dynamic_cast<CAppManager*>(frame->appManager()); }
    // Reads the frame's own list of child windows, so a second packager opened by mistake would be
    // seen.
    QList<CPackager*> packagers() const
    {
        QList<CPackager*> found;
        for (QMdiSubWindow* window : frame->mdiArea()->subWindowList())
            if (auto* packager = qobject_cast<CPackager*>(window))
                found << packager;
        return found;
    }
    // Gives null both when no packager opened and when there is more than one, so a single null
    // check in a test covers the two cases.
    CPackager* open(const QString& application)
    {
        manager()->OpenPackager(application);
        zolva::test::settle();
        const QList<CPackager*> found = packagers();
        return found.size() == 1 ? found.front() : nullptr;
    }
    template <typename T>
    QList<T*> windows() const
    {
        QList<T*> found;
        for (QMdiSubWindow* window : frame->mdiArea()->subWindowList())
            if (auto* typed = dynamic_cast<T*>(window))
                found << typed;
        return found;
    }
    // The frame's menu popup of that title, made to show its states.
    QMenu* popup(const QString& title) const
    {
        for (QAction* action : frame->menuBar()->actions())
            if (action->menu() != nullptr && action->text() == title) {
                // The signal is sent by hand because the menu is not really opened, and its items
                // are enabled and checked in answer to it. A popup fetched earlier shows old
                // states, so the tests fetch it again after each change.
                Q_EMIT action->menu()->aboutToShow();
                return action->menu();
            }
        return nullptr;
    }
    // Looks for the command number and not the text, so wording can change freely. A command that
    // is not in the menu gives null, which the callers use without a check.
    static QAction* item(QMenu* menu, int id)
    {
        for (QAction* action : menu->actions())
            if (zolva::ui::commandIdOf(action) == id)
                return action;
        return nullptr;
    }
};

// Writes the lines as the window names them, through ShownName, with one dot for each level.
QStringList shownLines(CPackager& packager)
{
    QStringList lines;
    CPackage& package = packager.package();
    for (int i = 0; i < package.lineCount(); ++i)
        lines << QString(package.lineFile(i)->level, QLatin1Char('.')) + package.ShownName(*package.lineFile(i));
    return lines;
}

// Compares the whole text with its dots, so "SALES.MAS" finds the member's own line and ".B.ZEX" a
// line one level down. The result is -1 when there is no such line.
int rowOf(CPackager& packager, const QString& name)
{
    return static_cast<int>(shownLines(packager).indexOf(name));
}

// Without x the click lands 60 pixels into the row, on the name, which selects and does not
// unfold. To reach the expander a caller passes boxLeft plus 2. Positions are those of the list's
// viewport, so the row has to be in view.
void clickRow(CPackager& packager, int row, int x = -1, Qt::KeyboardModifiers modifiers = {})
{
    QListWidget* list = packager.listBox();
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      QPoint(x < 0 ? rect.left() + 60 : x, rect.center().y()));
    zolva::test::settle();
}

}  // namespace

// Walks one window through its menus in a single run. Each step starts from the state the one
// before it left, so the order of the blocks cannot be changed freely.
TEST(PackagerWindowTest, OneWindowItsMenuStatesAndTheTree)
{
    FramePlace place;
    zolva::test::ScratchDir dir("win");
    // A and B call each other to make a cycle, and A also uses a data description. GONE.ZEX is
    // listed below but not written, to have a missing member.
    dir.write("app/A.ZEX", "EX B\nTABLE FILE SALES\nEND\n");
    dir.write("app/B.ZEX", "EX A\n");
    dir.write("app/SALES.MAS", "FILENAME=SALES\n");
    const QString qsn = qpath(dir.write("app/CYCLE.QSN", applicationText({"A.ZEX", "GONE.ZEX"}, {"SALES.MAS"})));
    CPackager* packager = place.open(qsn);
    ASSERT_NE(packager, nullptr);
    EXPECT_TRUE(packager->windowTitle().endsWith("CYCLE"));
    // A second open brings the same window forward.
    place.manager()->OpenPackager(qsn);
    zolva::test::settle();
    EXPECT_EQ(place.packagers().size(), 1);
    EXPECT_EQ(place.frame->mdiArea()->activeSubWindow(), packager);

    // B.ZEX is not in the application file; it is here because the scan found it in A.ZEX.
    EXPECT_EQ(shownLines(*packager), (QStringList{"A.ZEX", "B.ZEX", "GONE.ZEX", "SALES.MAS"}));
    QMenu* file = place.popup("&File");
    ASSERT_NE(file, nullptr);
    // Nothing is selected yet, so the commands that work on a line are off, and UnRemove is off
    // because nothing has been removed.
    EXPECT_FALSE(FramePlace::item(file, pkcmd::Open)->isEnabled());
    EXPECT_FALSE(FramePlace::item(file, pkcmd::Edit)->isEnabled());
    QMenu* edit = place.popup("&Edit");
    EXPECT_FALSE(FramePlace::item(edit, pkcmd::Remove)->isEnabled());
    EXPECT_FALSE(FramePlace::item(edit, pkcmd::UnRemove)->isEnabled());
    QMenu* view = place.popup("&View");
    EXPECT_TRUE(FramePlace::item(view, pkcmd::SortByName)->isChecked());
    EXPECT_FALSE(FramePlace::item(view, pkcmd::SortByType)->isChecked());
    EXPECT_TRUE(FramePlace::item(view, pkcmd::ParentToChild)->isChecked());
    EXPECT_FALSE(FramePlace::item(view, pkcmd::ShowSize)->isChecked());

    // The expander of A unfolds what A uses; a click on the name does not.
    clickRow(*packager, 0);
    // Still the four member lines: the click selected the row, which is what turns Open on below.
    EXPECT_EQ(packager->package().lineCount(), 4);
    file = place.popup("&File");
    EXPECT_TRUE(FramePlace::item(file, pkcmd::Open)->isEnabled());
    const CPackageFile* a = packager->package().lineFile(0);
    // boxLeft is where the row's expander begins, and 2 pixels more puts the click inside it.
    clickRow(*packager, 0, a->boxLeft + 2);
    EXPECT_EQ(shownLines(*packager).mid(0, 3), (QStringList{"A.ZEX", ".B.ZEX", ".SALES.MAS"}));
    // The line is read from the package again, as unfolding has changed the list. The second click
    // on the expander folds the row, back to four lines.
    clickRow(*packager, 0, packager->package().lineFile(0)->boxLeft + 2);
    EXPECT_EQ(packager->package().lineCount(), 4);

    // Expand All: A, B, A on the cycle, and stop.
    FramePlace::item(place.popup("&View"), pkcmd::ExpandAll)->trigger();
    // The lower A.ZEX is already above itself on this branch, so it is shown but not opened. Just
    // the first four lines are compared, because the other members unfold below them too.
    EXPECT_EQ(shownLines(*packager).mid(0, 4), (QStringList{"A.ZEX", ".B.ZEX", "..A.ZEX", ".SALES.MAS"}));
    FramePlace::item(place.popup("&View"), pkcmd::CollapseAll)->trigger();
    EXPECT_EQ(packager->package().lineCount(), 4);

    // Child to parent: the data description unfolds into the procedure that names it.
    FramePlace::item(place.popup("&View"), pkcmd::ChildToParent)->trigger();
    EXPECT_TRUE(FramePlace::item(place.popup("&View"), pkcmd::ChildToParent)->isChecked());
    // Found again after the change of direction, since the index serves both the click and the
    // line checked right under it.
    const int sales = rowOf(*packager, "SALES.MAS");
    clickRow(*packager, sales, packager->package().lineFile(sales)->boxLeft + 2);
    EXPECT_EQ(shownLines(*packager).at(sales + 1), ".A.ZEX");
    FramePlace::item(place.popup("&View"), pkcmd::ParentToChild)->trigger();

    // Sort by type, then Show size: sizes for the files there are, none for the missing one.
    FramePlace::item(place.popup("&View"), pkcmd::SortByType)->trigger();
    // MAS comes before ZEX, so the data description moves to the top, and the lines are back to
    // one for each member.
    EXPECT_EQ(shownLines(*packager), (QStringList{"SALES.MAS", "A.ZEX", "B.ZEX", "GONE.ZEX"}));
    FramePlace::item(place.popup("&View"), pkcmd::ShowSize)->trigger();
    EXPECT_TRUE(packager->package().showSize);
    packager->showMaximized();
    zolva::test::settle();
    const QImage shot = packager->grab().toImage();
    EXPECT_TRUE(zolva::test::saveShot(shot, QStringLiteral("packager_tree.png")));
    // Guards against a window that was grabbed before it painted; it does not compare the picture
    // with another.
    EXPECT_GT(zolva::test::drawnPixels(shot), 500);

    // Remove on a dependent line is refused with a message; Remove on a member line takes it out.
    FramePlace::item(place.popup("&View"), pkcmd::ExpandAll)->trigger();
    // The leading dot picks the B.ZEX shown under A.ZEX and not the member line of the same file.
    const int dependent = rowOf(*packager, ".B.ZEX");
    ASSERT_GE(dependent, 0);
    clickRow(*packager, dependent);
    // Boxes from earlier steps are dropped, so the one counted next can come just from Remove.
    place.boxes.clear();
    FramePlace::item(place.popup("&Edit"), pkcmd::Remove)->trigger();
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(packager->package().removedCount, 0);
    // Without a dot this is the member's own line, which Remove accepts even while the tree is
    // unfolded.
    clickRow(*packager, rowOf(*packager, "SALES.MAS"));
    FramePlace::item(place.popup("&Edit"), pkcmd::Remove)->trigger();
    EXPECT_EQ(packager->package().removedCount, 1);
    EXPECT_TRUE(FramePlace::item(place.popup("&Edit"), pkcmd::UnRemove)->isEnabled());

    // Exit closes the window and the manager opens a new one after.
    FramePlace::item(place.popup("&File"), pkcmd::Exit)->trigger();
    zolva::test::settle();
    EXPECT_TRUE(place.packagers().isEmpty());
    // open() gives null if the closed window were still in the frame next to the new one, so this
    // also shows that the first is really gone.
    EXPECT_NE(place.open(qsn), nullptr);
}

// Follows a member's openTool link through its whole life: set on opening, reused on a second
// request, cleared on closing. It then checks in the files themselves what the editors wrote.
TEST(PackagerWindowTest, MembersOpenOnceAndEditsAreWrittenBack)
{
    FramePlace place;
    zolva::test::ScratchDir dir("tools");
    dir.write("app/A.ZEX", "-* kept\nTABLE FILE SALES\nPRINT REGION\nEND\n");
    dir.write("app/SALES.MAS", "FILENAME=SALES\n");
    const QString qsn = qpath(dir.write("app/EDIT.QSN", applicationText({"A.ZEX"}, {"SALES.MAS"})));
    CPackager* packager = place.open(qsn);
    ASSERT_NE(packager, nullptr);

    // Open on a procedure shows it in the Task Viewer, once however often it is asked.
    clickRow(*packager, rowOf(*packager, "A.ZEX"));
    // The argument chooses the tool: true is Open, which shows a procedure in its viewer, and
    // false is Edit, which brings up the text editor.
    packager->OpenSelected(true);
    zolva::test::settle();
    CPackageFile* member = packager->package().lineFile(rowOf(*packager, "A.ZEX"));
    ASSERT_NE(member->openTool, nullptr);
    CShellObject* viewer = member->openTool;
    // Counted with the viewer already open, so a second viewer would raise the number.
    const int children = place.frame->mdiArea()->subWindowList().size();
    QListWidget* list = packager->listBox();
    // A double click asks for the same member again. As openTool is set, the existing viewer has
    // to serve, so neither the pointer nor the number of windows may change.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualItemRect(list->item(rowOf(*packager, "A.ZEX"))).center() + QPoint(40, 0));
    zolva::test::settle();
    EXPECT_EQ(member->openTool, viewer);
    EXPECT_EQ(place.frame->mdiArea()->subWindowList().size(), children);
    viewer->Close();
    zolva::test::settle();
    // Closing the tool clears the link. If it stayed, the next request would reach for a window
    // that is gone.
    EXPECT_EQ(member->openTool, nullptr);

    // Edit opens the text editor; a kept change is written to the file when it closes.
    packager->activateWindow();
    // The packager has to be the active window again before the row is clicked and opened.
    place.frame->mdiArea()->setActiveSubWindow(packager);
    clickRow(*packager, rowOf(*packager, "A.ZEX"));
    packager->OpenSelected(false);
    zolva::test::settle();
    member = packager->package().lineFile(rowOf(*packager, "A.ZEX"));
    ASSERT_NE(member->openTool, nullptr);
    EXPECT_EQ(member->openTool->GetKind(), toolkind::TextEditor);
    auto* editor = dynamic_cast<CEditorFrame*>(member->openTool);
    ASSERT_NE(editor, nullptr);
    QWidget* pane = editor->GetEditPane();
    // Ctrl+End goes to the last line, END, and Home to its start. The typed text and Return
    // therefore make a new line before END, between PRINT REGION and END.
    QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_Home);
    QTest::keyClicks(pane, "SUM UNITS");
    QTest::keyClick(pane, Qt::Key_Return);
    zolva::test::settle();
    // Answers the question whether to keep the change, which the editor asks on closing.
    place.answers = {zolva::ui::IDYES};
    place.boxes.clear();
    editor->close();
    zolva::test::settle();
    EXPECT_EQ(member->openTool, nullptr);
    std::ifstream in(dir / "app" / "A.ZEX");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The whole file is compared, so the comment line at the top, which was not touched, must come
    // through the editor and back unchanged.
    EXPECT_EQ(text, "-* kept\nTABLE FILE SALES\nPRINT REGION\nSUM UNITS\nEND\n");

    // A comment line typed at the very top is the file's too.
    place.frame->mdiArea()->setActiveSubWindow(packager);
    clickRow(*packager, rowOf(*packager, "A.ZEX"));
    packager->OpenSelected(false);
    zolva::test::settle();
    member = packager->package().lineFile(rowOf(*packager, "A.ZEX"));
    ASSERT_NE(member->openTool, nullptr);
    editor = dynamic_cast<CEditorFrame*>(member->openTool);
    ASSERT_NE(editor, nullptr);
    pane = editor->GetEditPane();
    // This time the new line goes in front of the "-* kept" comment, at the very start of the
    // text.
    QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(pane, "-* TOP");
    QTest::keyClick(pane, Qt::Key_Return);
    zolva::test::settle();
    place.answers = {zolva::ui::IDYES};
    editor->close();
    zolva::test::settle();
    std::ifstream again(dir / "app" / "A.ZEX");
    const std::string topped{std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()};
    // The change from the first edit is there as well, so the second editor started from the file
    // as it had been written back.
    EXPECT_EQ(topped, "-* TOP\n-* kept\nTABLE FILE SALES\nPRINT REGION\nSUM UNITS\nEND\n");

    // Exit with a member's unsaved edit open: the editor asks; Cancel keeps both open, Yes writes
    // the edit back and closes the packager.
    place.frame->mdiArea()->setActiveSubWindow(packager);
    clickRow(*packager, rowOf(*packager, "SALES.MAS"));
    packager->OpenSelected(false);
    zolva::test::settle();
    // Looked up by path and not by row, because the pointer is used further down, across both
    // tries to exit.
    member = packager->package().members().find(qpath(dir / "app" / "SALES.MAS"));
    ASSERT_NE(member->openTool, nullptr);
    editor = dynamic_cast<CEditorFrame*>(member->openTool);
    ASSERT_NE(editor, nullptr);
    // The caret goes behind FILENAME=SALES, and Return starts the second line before it is typed.
    QTest::keyClick(editor->GetEditPane(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor->GetEditPane(), Qt::Key_Return);
    QTest::keyClicks(editor->GetEditPane(), "SEGNAME=SALES, $");
    // The editor's question comes up in the middle of the packager's exit, so refusing it has to
    // stop the exit too.
    place.answers = {zolva::ui::IDCANCEL};
    packager->Exit();
    zolva::test::settle();
    ASSERT_EQ(place.packagers().size(), 1);
    // After the refusal the link still stands, and with it the unsaved edit that the second Exit
    // has to ask about.
    EXPECT_NE(member->openTool, nullptr);
    place.answers = {zolva::ui::IDYES};
    packager->Exit();
    zolva::test::settle();
    EXPECT_TRUE(place.packagers().isEmpty());
    std::ifstream master(dir / "app" / "SALES.MAS");
    const std::string written{std::istreambuf_iterator<char>(master), std::istreambuf_iterator<char>()};
    // The file ends in a line break although none was typed after the last line.
    EXPECT_EQ(written, "FILENAME=SALES\nSEGNAME=SALES, $\n");
}

// The scan runs inside OpenPackager, which does not return until it is over, so the click has to
// come from a timer that fires in the meantime.
TEST(PackagerWindowTest, CancelDuringTheScanClosesThePackager)
{
    FramePlace place;
    zolva::test::ScratchDir dir("cancel");
    const auto app = copySample(dir);
    // Cancel is pressed in the scan dialog as soon as it shows.
    bool pressed = false;
    QTimer timer;
    // With an interval of 0 the timer fires whenever events are handled, so it sees the dialog
    // soon after it shows, even if the scan is short.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The dialog is found among the top level windows by its template number, which it carries
        // as its object name, and the button by its own number in the same way.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QString::number(pkctl::ScanProgressTemplate) && widget->isVisible())
                if (auto* cancel = widget->findChild<QPushButton*>(QStringLiteral("2"))) {
                    QTest::mouseClick(cancel, Qt::LeftButton);
                    pressed = true;
                    // One press is enough; stopping here keeps later rounds from clicking a dialog
                    // that is about to close.
                    timer.stop();
                }
    });
    timer.start();
    place.manager()->OpenPackager(qpath(app / "SALES.QSN"));
    // Also needed when the dialog did not show up, because the timer would otherwise go on firing
    // into the steps below.
    timer.stop();
    zolva::test::settle();
    // Without this check a packager that failed to open for some other reason would pass for a
    // cancelled one.
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(place.packagers().isEmpty());
    // The manager can open it again.
    EXPECT_NE(place.open(qpath(app / "SALES.QSN")), nullptr);
}

// Drives the two dialogs without a packager or a frame, checking when OK is on and what is handed
// back.
TEST(PackagerWindowTest, CopyFilesDialogAndMakeExeDialog)
{
    zolva::test::qtApp();
    zolva::test::ScratchDir dir("dialogs");
    const auto app = copySample(dir);
    // Goes in as the path of the application and comes out as the place to copy to. OK changes
    // this variable and compress, so both have to live as long as the dialog.
    QString destination = qpath(app / "SALES.QSN");
    bool compress = false;
    CCopyFilesDlg copy(nullptr, destination, compress);
    copy.show();
    zolva::test::settle();
    // The box starts checked although compress is false, so the value passed in does not set it.
    EXPECT_TRUE(copy.compressBox()->isChecked());
    // The destination field is empty at first, and OK stays off until something is typed.
    EXPECT_FALSE(copy.okButton()->isEnabled());
    auto* archiveLabel = copy.findChild<QLabel*>(QString::number(pkctl::ArchiveLabel));
    auto* directoryLabel = copy.findChild<QLabel*>(QString::number(pkctl::DirectoryLabel));
    // The two labels share one role: the field asks for an archive when compressing and for a
    // directory when not, so one of them shows at a time.
    EXPECT_TRUE(archiveLabel->isVisible());
    EXPECT_FALSE(directoryLabel->isVisible());
    // A click on the box unchecks it and swaps the label; Space checks it again.
    QTest::mouseClick(copy.compressBox(), Qt::LeftButton, {}, QPoint(8, copy.compressBox()->height() / 2));
    EXPECT_FALSE(copy.compressBox()->isChecked());
    EXPECT_FALSE(archiveLabel->isVisible());
    EXPECT_TRUE(directoryLabel->isVisible());
    QTest::keyClick(copy.compressBox(), Qt::Key_Space);
    EXPECT_TRUE(copy.compressBox()->isChecked());
    EXPECT_TRUE(archiveLabel->isVisible());
    QTest::keyClicks(copy.destinationEdit(), QString::fromStdString((dir / "sales").string()));
    EXPECT_TRUE(copy.okButton()->isEnabled());
    EXPECT_TRUE(zolva::test::saveShot(copy.grab(), QStringLiteral("packager_copy_files.png")));
    QTest::mouseClick(copy.okButton(), Qt::LeftButton);
    EXPECT_TRUE(compress);
    // The name was typed as "sales", without an extension, and with compression on the result is
    // sales.ZIP.
    EXPECT_EQ(destination, qpath(dir / "sales.ZIP"));

    CMakeExeDialog make(qpath(app / "SALES.QSN"), QString::fromLatin1(ZOLVA_BINDIR));
    make.show();
    zolva::test::settle();
    // The output name is offered from the application's file name, so SALES.QSN gives SALES, and
    // the starting procedure is shown without its extension.
    EXPECT_EQ(make.outputEdit()->text(), "SALES");
    EXPECT_EQ(make.startingProcedure(), "REGIONS");
    EXPECT_EQ(make.chosenLabel()->text(), "-none-");
    // The output name is already filled in, so it is the missing icon that keeps OK off.
    EXPECT_FALSE(make.okButton()->isEnabled());
    make.ShowFolder(QString::fromLatin1(ZOLVA_FIXTURES) + "/icons");
    // The count is that of the icons in the fixture folder, so adding one there means changing it
    // here. Listing icons chooses none, and OK stays off.
    EXPECT_EQ(make.iconList()->count(), 5);
    EXPECT_FALSE(make.okButton()->isEnabled());
    // The click goes to the item at index 1, the second in the list, so a dialog that took the
    // first icon by default would not pass.
    const QRect second = make.iconList()->visualItemRect(make.iconList()->item(1));
    QTest::mouseClick(make.iconList()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(make.chosenLabel()->text(), "colour8.ico");
    EXPECT_TRUE(make.okButton()->isEnabled());
    EXPECT_TRUE(zolva::test::saveShot(make.grab(), QStringLiteral("packager_make_exe.png")));
    // Another folder clears the choice.
    make.ShowFolder(qpath(app));
    // The chosen icon belonged to the folder shown before, so the label goes back to -none- and OK
    // is off once more.
    EXPECT_EQ(make.chosenLabel()->text(), "-none-");
    EXPECT_FALSE(make.okButton()->isEnabled());
}
