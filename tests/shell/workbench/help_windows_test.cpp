// The workbench's help for the windows and dialogs a user reaches beyond the frame and WYD:
// the Application Manager, the viewers and their dialogs have topics, and F1 in the Options
// dialog shows its topic beside the dialog, leaving its buttons in sight; the dialog keeps its size.
#include "shell_test_app.h"

#include "appmgr/app_manager.h"
#include "appmgr/task_viewer.h"
#include "appmgr/viewer_menus.h"
#include "shell/options_dialog.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_ids.h"

#include "platform/ui/command.h"
#include "platform/ui/help.h"
#include "platform/ui/help_dialog.h"
#include "platform/ui/help_file.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using zolva::workbench::CShellFrame;

namespace appmanager = zolva::appmgr::appmanager;
namespace taskviewer = zolva::appmgr::taskviewer;
using zolva::appmgr::BuildViewerMenu;
using zolva::appmgr::ViewerMenu;

using zolva::shell::COptionsDlg;
using zolva::shell::kOptionsDialogId;

namespace {

using zolva::ui::HelpFile;

// Walks the menus depth first and fills the map with command id and text. Actions with id 0 are
// skipped, and emplace keeps the first text when the same id turns up again in another menu, so
// the map's size counts distinct commands and not menu items.
void collectCommands(const QList<QAction*>& actions, std::map<int, QString>& commands)
{
    for (QAction* action : actions) {
        // The submenu test comes before the id test: an action that opens a popup is descended
        // into and its own text is never recorded as a command.
        if (action->menu() != nullptr)
            collectCommands(action->menu()->actions(), commands);
        else if (const int id = zolva::ui::commandIdOf(action); id != 0)
            commands.emplace(id, action->text());
    }
}

// Checks the help file against the tables and menus directly. No window is opened and no key is
// pressed here; the way F1 itself takes is tested further down.
TEST(HelpWindows, TheManagerTheViewersAndTheirDialogsHaveTopics)
{
    testApp();
    // Cleared before findHelpFile runs, so that a ZOLHELP set in the environment the tests are
    // started from cannot reach the load.
    qunsetenv("ZOLHELP");
    QString error;
    const auto help = HelpFile::load(zolva::ui::findHelpFile(), &error);
    // Everything below goes through help, so a failed load has to end the test here, with the
    // loader's own message.
    ASSERT_TRUE(help) << error.toStdString();

    struct Window {
        const char* what;
        ViewerMenu menu;
        std::uint32_t context;
        const char* topic;
    };
    // The contexts come from the window's own constant where one is used, and as a plain number
    // for the Application Viewer. A changed constant therefore shows up as a missing or different
    // topic, not as a compile error.
    const Window windows[] = {
        {"Application Manager", ViewerMenu::AppManager, appmanager::HelpContext, "app-manager"},
        {"Application Viewer", ViewerMenu::AppViewer, 0x42000000u, "app-viewer"},
        {"Task Viewer", ViewerMenu::TaskViewer, taskviewer::HelpContext, "task-viewer"},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.what);
        const HelpFile::Topic* topic = help->topicForContext(w.context);
        // Fatal, because the next line reads the topic's name. It ends the whole test, so the rows
        // after a missing topic are not looked at in that run.
        ASSERT_NE(topic, nullptr);
        EXPECT_EQ(topic->name, QString::fromLatin1(w.topic)) << "F1 in the window";
        std::map<int, QString> commands;
        // Ids and texts are copied into the map, so the checks below do not need the menu or its
        // actions any more.
        collectCommands(BuildViewerMenu(w.menu)->actions(), commands);
        // Without this, a menu that came out empty would pass: the loop below would have nothing
        // to check. At least 31 distinct ids must have been collected.
        EXPECT_GT(commands.size(), 30u);
        // Not fatal, unlike the window's own topic above, so one run names all the commands of
        // this menu that lack a topic.
        for (const auto& [id, text] : commands)
            EXPECT_NE(help->topicForCommand(id), nullptr)
                << "no topic tells of " << text.toStdString() << " (" << id << ")";
    }

    struct Dialog {
        const char* what;
        std::uint32_t context;
        const char* topic;
    };
    // A dialog's context is its template id with the dialog bit or'ed in; the last two rows are
    // whole contexts, with the bit already in the number. Several contexts may lead to one topic,
    // as 20528 and 2011 both do to app-properties, so the topic's name does not tell which dialog
    // asked.
    const Dialog dialogs[] = {
        {"Options", zolva::ui::kDialogHelpBit | kOptionsDialogId, "options"},
        {"Application Properties", zolva::ui::kDialogHelpBit | 20528, "app-properties"},
        {"its paths", zolva::ui::kDialogHelpBit | 2011, "app-properties"},
        {"procedure chooser", zolva::ui::kDialogHelpBit | 20579, "file-choosers"},
        {"new procedure", zolva::ui::kDialogHelpBit | 20576, "file-choosers"},
        {"master file chooser", zolva::ui::kDialogHelpBit | 10048, "file-choosers"},
        {"new master file", zolva::ui::kDialogHelpBit | 10049, "file-choosers"},
        {"data description picker", zolva::ui::kDialogHelpBit | 10032, "file-choosers"},
        {"rename a dropped file", zolva::ui::kDialogHelpBit | 20774, "rename-drop"},
        {"Save Work As", zolva::ui::kDialogHelpBit | 25700, "save-work-dialog"},
        {"the manager's Run... arguments", 0x80025040u, "prompt"},
        {"the Task Viewer's Run... arguments", 0x80045040u, "prompt"},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.what);
        const HelpFile::Topic* topic = help->topicForContext(d.context);
        ASSERT_NE(topic, nullptr);
        EXPECT_EQ(topic->name, QString::fromLatin1(d.topic));
    }
    // The File menu topic tells of the menus of the windows users see first.
    const QString fileMenu = help->toPlainText(*help->topic(QStringLiteral("file-menu")));
    // The item texts are looked for in the topic's plain text, so rewording the topic can break
    // this even though the lookups by context still work.
    for (const char* item : {"New Application...", "Open Application...", "Add", "Save As...", "Application Manager"})
        EXPECT_TRUE(fileMenu.contains(QString::fromLatin1(item))) << item;
}

TEST(HelpWindows, TheToolsAndTheirDialogsHaveTopics)
{
    testApp();
    qunsetenv("ZOLHELP");
    QString error;
    const auto help = HelpFile::load(zolva::ui::findHelpFile(), &error);
    ASSERT_TRUE(help) << error.toStdString();

    // What F1 makes of a tool window (its context), of the page inside it (its context with the
    // dialog bit) and of the tools' dialogs (their template id or their own context).
    constexpr std::uint32_t dialog = zolva::ui::kDialogHelpBit;
    struct Case {
        const char* what;
        std::uint32_t context;
        const char* topic;
    };
    // Window and page rows show how the bit works: the SET tool's window is 0x45000000, and with
    // the top bit added its page is 0xC5000000. Both must give set-tool, so F1 finds the same
    // topic whether the window or the page inside it has the focus.
    const Case cases[] = {
        {"report painter", 0x4E000000u, "report-painter"},
        {"painter: Page Setup", dialog | 8714, "painter-dialogs"},
        {"painter: Page Number", dialog | 1030, "painter-dialogs"},
        {"painter: Grid Options", dialog | 16, "painter-dialogs"},
        {"painter: Grid Settings", dialog | 17, "painter-dialogs"},
        {"painter: Retrieval Limits", dialog | 21000, "painter-dialogs"},
        {"painter: Hold", dialog | 209, "painter-dialogs"},
        {"painter: Images", dialog | 107, "painter-dialogs"},
        {"painter: Attach To Winform", dialog | 101, "painter-dialogs"},
        {"painter: Apply Style Sheet", dialog | 25090, "painter-dialogs"},
        {"painter: Title", dialog | 200, "painter-dialogs"},
        {"painter: Sort/Group Field List", dialog | 12349, "painter-dialogs"},
        {"painter: a FOR row's values", dialog | 10996, "painter-dialogs"},
        {"painter: a FOR row's pick-up file", dialog | 10999, "painter-dialogs"},
        {"painter: Where / If (its Define dialog)", dialog | 8193, "define-dialog"},
        {"painter: Where / If Fields window, and the file tool's Defines", dialog | 9871, "define-dialog"},
        {"file tool", 0x48000000u, "file-tool"},
        {"file tool: existing data", dialog | 16967, "file-tool"},
        {"file tool: Cross Reference", dialog | 12598, "file-tool-dialogs"},
        {"file tool: Field Options", dialog | 12599, "file-tool-dialogs"},
        {"file tool: Add a Segment", dialog | 6761, "file-tool-dialogs"},
        {"file tool: its Define dialog", 0x80032001u, "define-dialog"},
        {"file tool: the Fields window", 0x8001268Fu, "define-dialog"},
        {"file tool: the Functions window", 0x80012200u, "define-dialog"},
        {"file tool: the Format dialog", 0x80012100u, "define-dialog"},
        {"data browser", 0x49000000u, "data-browser"},
        {"data browser: open", dialog | 10112, "data-browser"},
        {"SET tool", 0x45000000u, "set-tool"},
        {"SET tool's page", 0xC5000000u, "set-tool"},
        {"USE tool", 0x4a000000u, "use-tool"},
        {"USE tool's page", 0xCA000000u, "use-tool"},
        {"GRAPH tool", 0x47000000u, "graph-tool"},
        {"GRAPH tool's page", 0xC7000000u, "graph-tool"},
        {"FILEDEF tool", 0x44000000u, "filedef-tool"},
        {"Define tool", 0x4b000000u, "define-tool"},
        {"Define tool's editor", dialog | 8192, "define-tool"},
        {"Define: Fields window", dialog | 9216, "define-dialog"},
        {"Define: Functions window", dialog | 8704, "define-dialog"},
        {"Define: Format", dialog | 8448, "define-dialog"},
        {"JOIN tool", 0x4c000000u, "join-tool"},
        {"JOIN: Join dialog", dialog | 9984, "join-tool"},
        {"JOIN: Join Clear", 0x80015040u, "join-tool"},
        {"LET tool", 0x4d000000u, "let-tool"},
        {"Report Assist's Record Selection", 0x80015F88u, "record-selection"},
        {"Where Assistant", dialog | 24476, "record-selection"},
        {"Expression Builder", dialog | 25400, "record-selection"},
        {"Expression Builder, small", dialog | 24477, "record-selection"},
        {"expression list", dialog | 25450, "record-selection"},
        {"Define's Assist", 0x80016338u, "record-selection"},
        {"Server Settings", dialog | 24900, "server-settings"},
        {"Import", dialog | 26060, "command-dialogs"},
        {"Query Subjects", dialog | 20705, "command-dialogs"},
        {"Rebuild", dialog | 26501, "command-dialogs"},
        {"host link", 0x46000000u, "host-link"},
        {"host link: host page", dialog | 20736, "host-link"},
        {"host link: serial line", dialog | 20737, "host-link"},
        {"host link: TCP/IP", dialog | 20745, "host-link"},
        {"host link: Communication", dialog | 20800, "host-link"},
        {"packager: Copy Files", dialog | 21008, "packager"},
        {"packager: Add Data Files", dialog | 21045, "packager"},
        {"packager: UnRemove Files", dialog | 21047, "packager"},
        {"packager: Package", dialog | 21026, "packager"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HelpFile::Topic* topic = help->topicForContext(c.context);
        // The context is printed in hexadecimal because the decimal template ids in the table have
        // the dialog bit added by now; the row's own name comes from the trace above.
        ASSERT_NE(topic, nullptr) << "no topic for context 0x" << std::hex << c.context;
        EXPECT_EQ(topic->name, QString::fromLatin1(c.topic));
    }
    // The contents names every tool's topic.
    const QString contents = help->toPlainText(help->contents());
    // The names are keys for the lookup, while the contents page shows titles. Each name is
    // therefore turned into its topic's title first, and a retitled topic still passes if the
    // contents follow.
    for (const char* topic :
         {"report-painter", "report-assist", "command-tools", "file-tool", "data-browser", "host-link", "packager"})
        EXPECT_TRUE(contents.contains(help->topic(QString::fromLatin1(topic))->title)) << topic;
}

// Plays sequences of context changes without opening a dialog, then reads what the frame would
// show for F1. The rule tested: a dialog covers the window's context while it is up, and when it
// has gone the window context set last counts, even if it was set under the dialog.
TEST(HelpWindows, OnceADialogHasGoneF1ShowsTheWindowActiveNow)
{
    ShellTestPlace place;
    qunsetenv("ZOLHELP");
    ASSERT_TRUE(testApp().InitInstance());
    CShellFrame* frame = testApp().mainFrame();
    ASSERT_NE(frame, nullptr);
    // Two different values, so that the result tells whether the earlier or the later window is
    // shown.
    constexpr std::uint32_t manager = appmanager::HelpContext;
    constexpr std::uint32_t tool = 0x4b000000u;
    // Each step: a window's context set on the frame itself (as a tool window sets it), one set
    // through the application, a dialog's help id coming, or the dialog going.
    enum class Step { FrameContext, AppContext, DialogComes, DialogGoes };
    struct Case {
        const char* what;
        // The number beside a step is the context or the dialog's id. DialogGoes does not use it,
        // so those steps carry 0.
        std::vector<std::pair<Step, std::uint32_t>> steps;
        std::uint32_t shown;  // the context F1 shows at the end
    };
    // The second row is the telling one: manager is set, dialog 8192 comes, tool is set, the
    // dialog goes, and tool must be left. Code that saved the context when the dialog came and put
    // it back at the end would give manager and fail. In the fourth row two dialogs are stacked,
    // and both have to go before tool shows again.
    const Case cases[] = {
        {"a dialog over the manager",
         {{Step::AppContext, manager}, {Step::DialogComes, 20774}, {Step::DialogGoes, 0}},
         manager},
        {"a tool activated while a dialog was up",
         {{Step::AppContext, manager}, {Step::DialogComes, 8192}, {Step::FrameContext, tool}, {Step::DialogGoes, 0}},
         tool},
        {"a window activated through the application meanwhile",
         {{Step::FrameContext, manager}, {Step::DialogComes, 8192}, {Step::AppContext, tool}, {Step::DialogGoes, 0}},
         tool},
        {"two dialogs, one after the other",
         {{Step::FrameContext, tool},
          {Step::DialogComes, 8192},
          {Step::DialogComes, 9216},
          {Step::DialogGoes, 0},
          {Step::DialogGoes, 0}},
         tool},
        {"a dialog still up",
         {{Step::FrameContext, tool}, {Step::DialogComes, 9216}},
         zolva::ui::kDialogHelpBit | 9216},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [step, value] : c.steps) {
            switch (step) {
                case Step::FrameContext:
                    // The context can arrive on the frame itself or through the application, and
                    // the rows mix the two because the later one must win whichever way it came.
                    frame->SetHelpContext(value);
                    break;
                case Step::AppContext:
                    testApp().SetHelpContext(value);
                    break;
                case Step::DialogComes:
                    // The id goes in without the dialog bit, yet the last row expects
                    // kDialogHelpBit | 9216, so the bit has to be added on the way to the frame.
                    testApp().SetHelpId(value, 0);
                    break;
                case Step::DialogGoes:
                    testApp().EndHelpId();
                    break;
            }
        }
        EXPECT_EQ(frame->helpContext(), c.shown);
        // The rows share one frame and one application. This ends the dialog that the last row
        // leaves up; for the other rows, whose dialogs have all gone already, it is one call more
        // than needed.
        testApp().EndHelpId();
    }
    testApp().ExitInstance();
}

TEST(HelpWindows, F1InOptionsShowsItsTopicBesideTheDialog)
{
    ShellTestPlace place;
    qunsetenv("ZOLHELP");
    ASSERT_TRUE(testApp().InitInstance());
    CShellFrame* frame = testApp().mainFrame();
    ASSERT_TRUE(waitFor([frame] { return frame->isVisible(); }));
    struct Case {
        const char* what;
        QPoint corner;  // where the dialog stands on the screen
    };
    const QRect screen = frame->screen()->availableGeometry();
    const Case cases[] = {
        {"at the screen's top left", screen.topLeft()},
        {"in the middle", QPoint()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These are filled in while the dialog is up and checked after it has closed, so they live
        // outside the lambda. Their starting values fail the checks if the lambda never gets as
        // far as setting them.
        QString topic;
        QRect helpPlace;
        QList<QRect> buttons;
        bool beside = false;
        bool fixedSize = false;
        // Queued before the command is routed, because routing Options does not return until the
        // dialog is closed. The timer then fires inside the dialog's own event loop, where the
        // dialog is the active modal widget.
        QTimer::singleShot(0, frame, [&] {
            auto* dialog = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // A dialog keeps its size: no maximise button, no resize handle below it.
            fixedSize = dialog->minimumSize() == dialog->maximumSize() && dialog->size() == dialog->minimumSize();
            if (!c.corner.isNull())
                dialog->move(c.corner);
            // Lets a move take effect before F1, since the help window is placed by where the
            // dialog stands then.
            QCoreApplication::processEvents();
            // The key goes to the control that has the focus, as a user's would, so it must find
            // its way up from there to the dialog. If no control has the focus, the dialog gets it
            // directly.
            QWidget* focus = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
            QTest::keyClick(focus, Qt::Key_F1);
            // When F1 opened nothing, the topic stays empty and beside stays false, so the checks
            // after the dialog report it.
            if (zolva::ui::HelpWindow* help = zolva::ui::helpWindow()) {
                topic = help->topicName();
                helpPlace = help->frameGeometry();
                beside = help->parentWidget() == dialog;
            }
            // Button 1 is OK and 2 is Cancel. Their places are mapped to the screen because the
            // help window's frame is in screen coordinates too.
            for (int id : {1, 2})
                if (auto* button = qobject_cast<QPushButton*>(dialog->control(id)))
                    buttons << QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            // The help window is a child of the dialog and has been measured by now. It is shut
            // before the dialog goes, so the next row starts without one.
            zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
            // Cancel ends the modal loop; until then the route call below is still waiting.
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog->control(2)), Qt::LeftButton);
        });
        ASSERT_TRUE(frame->router()->route(zolva::shell::cmd::Options));
        EXPECT_EQ(topic, QStringLiteral("options"));
        EXPECT_TRUE(beside) << "the help window goes with the dialog";
        EXPECT_TRUE(fixedSize);
        // With no buttons collected, the overlap loop below would pass without comparing anything.
        ASSERT_EQ(buttons.size(), 2);
        for (const QRect& button : buttons)
            EXPECT_FALSE(helpPlace.intersects(button)) << "help covers a button of the dialog";
        // The test runs no event loop of its own here, so objects waiting in deleteLater are
        // removed explicitly before the next row opens a dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The text after << is built only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(place.boxes.empty()) << place.boxes.front().text.toStdString();
    testApp().ExitInstance();
}

}  // namespace
