// The workbench's help as a user meets it: the help text shipped with the
// program covers every menu command and dialog, F1 shows the topic of the
// frame and of the dialog in front, and no context number ever shows.
#include "shell_test_app.h"

#include "appmgr/viewer_frames.h"

#include "editor/editor_frame.h"
#include "editor/editor_options.h"
#include "editor/editor_search.h"
#include "shell/output_wnd.h"
#include "shell/shell_object.h"
#include "shell/tool_launchers.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_ids.h"

#include "platform/ui/command.h"
#include "platform/ui/help.h"
#include "platform/ui/help_file.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <set>

using zolva::workbench::CShellFrame;

using zolva::appmgr::CAppManagerFrame;
using zolva::appmgr::CAppViewerFrame;

using zolva::editor::CEditorFrame;
using zolva::editor::CFindReplaceDialog;

namespace {

namespace cmd = zolva::shell::cmd;
namespace ved = zolva::shell::ved;
using zolva::ui::HelpFile;

// Loads the help the way the program finds it. A failed load is reported with the loader's error
// text, and an empty HelpFile comes back in its place. EXPECT is used because gtest's ASSERT
// macros need a function returning void, so the caller has to check that there are topics before
// going on.
HelpFile shippedHelp()
{
    QString error;
    auto file = HelpFile::load(zolva::ui::findHelpFile(), &error);
    EXPECT_TRUE(file) << error.toStdString();
    return file ? *file : HelpFile();
}

// The command ids of a menu bar and its popups, with their texts.
void collectCommands(const QList<QAction*>& actions, std::map<int, QString>& commands)
{
    // Goes down into popups at any depth. An action that opens a menu is not counted itself, and
    // one whose command id is 0 is left out. emplace keeps the first text seen for an id, so a
    // command met again in another window's menu bar stays one entry.
    for (QAction* action : actions) {
        if (action->menu() != nullptr)
            collectCommands(action->menu()->actions(), commands);
        else if (const int id = zolva::ui::commandIdOf(action); id != 0)
            commands.emplace(id, action->text());
    }
}

// Starts the workbench as the program does, in a place of its own.
class ShellHelpTest : public testing::Test {
protected:
    // The order matters: the environment is cleared before the application starts, and the frame
    // has to be visible and active before a test sends keys to it.
    void SetUp() override
    {
        // A ZOLHELP left in the developer's environment could point the lookup at another help
        // file. The first test relies on this when it expects a path from the built-in resources.
        qunsetenv("ZOLHELP");
        ASSERT_TRUE(testApp().InitInstance());
        frame = testApp().mainFrame();
        ASSERT_TRUE(waitFor([this] { return frame->isVisible(); }));
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    // Help is closed and pending deletions are carried out while the application is still running;
    // ExitInstance comes last.
    void TearDown() override
    {
        zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
        // deleteLater only posts an event, and the object lives until that event is delivered.
        // Sending the DeferredDelete events here destroys such objects at once instead of at some
        // later turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        testApp().ExitInstance();
    }

    // Presses F1 where the keyboard is and answers the help window it opened.
    zolva::ui::HelpWindow* pressF1(QWidget* where)
    {
        // Any help window from an earlier step goes first, so the one found after the key press
        // was opened by this press and a stale topic cannot pass the test.
        zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::keyClick(where, Qt::Key_F1);
        zolva::ui::HelpWindow* window = zolva::ui::helpWindow();
        EXPECT_NE(window, nullptr);
        // EXPECT_NE lets the function run on, so the null case is guarded here. Null is still
        // returned, which is why the callers assert on the result before they read the topic name.
        if (window != nullptr) {
            EXPECT_TRUE(window->hasHelpFile());
            EXPECT_TRUE(window->statusText().isEmpty()) << window->statusText().toStdString();
            EXPECT_GT(window->bodyText().size(), 200) << "a topic with text";
            for (const QString& text : {window->bodyText(), window->windowTitle()}) {
                EXPECT_FALSE(text.contains(QStringLiteral("0x"))) << text.toStdString();
                EXPECT_FALSE(text.contains(QStringLiteral("2147"))) << text.toStdString();
            }
        }
        return window;
    }

    // A member of the fixture, so it is built before SetUp starts the application and destroyed
    // after TearDown has ended it. gtest makes a new fixture, and with it a new place, for each
    // test.
    ShellTestPlace place;
    // Borrowed from the application in SetUp and not deleted here; it must not be used once
    // TearDown has called ExitInstance.
    CShellFrame* frame = nullptr;
};

// Gathers the commands from three states of the menu bar into one map, looks up a topic for each
// command and each listed dialog, then follows the links from the contents page to find topics
// nothing leads to.
TEST_F(ShellHelpTest, TheShippedHelpHasATopicForEveryMenuCommandAndDialog)
{
    const HelpFile help = shippedHelp();
    ASSERT_FALSE(help.topics().empty());
    // A path that begins with a colon is a Qt resource, compiled into the program, so this shows
    // that the lookup did not pick a file from disk.
    EXPECT_TRUE(zolva::ui::findHelpFile().startsWith(QLatin1Char(':'))) << "found with no ZOLHELP set";

    // The menus of the frame alone, of the Output window and of a WYD window.
    std::map<int, QString> commands;
    frame->InstallShellMenu();
    collectCommands(frame->menuBar()->actions(), commands);
    frame->router()->route(cmd::OutputWindow);
    // The Output window's menus are added only if the command produced the window; without it the
    // test goes on with the other two menu bars.
    if (frame->outputWindow() != nullptr) {
        frame->mdiArea()->setActiveSubWindow(frame->outputWindow());
        QCoreApplication::processEvents();
        collectCommands(frame->menuBar()->actions(), commands);
    }
    CEditorFrame* editor = dynamic_cast<CEditorFrame*>(frame->OpenInEditor(QString()));
    ASSERT_NE(editor, nullptr);
    // Activation may take some turns of the event loop. The menu bar is read only after the editor
    // is the active child, so that the commands collected are those shown for it.
    ASSERT_TRUE(waitFor([&] { return frame->mdiArea()->activeSubWindow() == editor; }));
    QCoreApplication::processEvents();
    collectCommands(frame->menuBar()->actions(), commands);
    // Guards the loop below, which would pass without checking anything if the menus had come up
    // empty. The map is keyed by id, so this counts distinct commands and not menu entries.
    EXPECT_GT(commands.size(), 60u);
    for (const auto& [id, text] : commands)
        EXPECT_NE(help.topicForCommand(id), nullptr)
            << "no help topic tells of " << text.toStdString() << " (" << id << ")";

    const unsigned dialogs[] = {ved::GotoLineDialog,
                                ved::SelectLinesDialog,
                                ved::TabSizeDialog,
                                ved::FileCharDialog,
                                CFindReplaceDialog::kFindTemplate,
                                CFindReplaceDialog::kReplaceTemplate,
                                21248 /* About */,
                                100 /* Save Session */,
                                20544 /* prompt */,
                                20548 /* list */};
    // A dialog's help context is its template id with kDialogHelpBit set, so the bare ids in the
    // table have to be combined with the bit before the lookup.
    for (const unsigned id : dialogs)
        EXPECT_NE(help.topicForContext(zolva::ui::kDialogHelpBit | id), nullptr) << "dialog " << id;

    // Every topic can be reached from the contents.
    std::set<QString> reached{QStringLiteral("contents")};
    // The topics still to be read. A name enters this list only when it is new to the reached set,
    // so topics that link to each other do not keep the loop going for ever.
    std::vector<QString> open{QStringLiteral("contents")};
    while (!open.empty()) {
        const HelpFile::Topic* topic = help.topic(open.back());
        open.pop_back();
        for (const QString& line : topic->lines) {
            // A line may hold several links; each search resumes two characters on, just past the
            // opening brackets of the link before.
            for (qsizetype at = line.indexOf(QStringLiteral("[[")); at >= 0;
                 at = line.indexOf(QStringLiteral("[["), at + 2)) {
                // For "[[go-to-line|Go To Line]]" at position 0 the closing brackets are at 23, so
                // 21 characters are taken from position 2, and the part before the bar gives
                // "go-to-line". A link without a bar is its own target, since section then returns
                // the whole text.
                const QString inside = line.mid(at + 2, line.indexOf(QStringLiteral("]]"), at) - at - 2);
                const QString target = inside.section(QLatin1Char('|'), 0, 0).trimmed();
                if (reached.insert(target).second)
                    open.push_back(target);
            }
        }
    }
    for (const HelpFile::Topic& topic : help.topics())
        EXPECT_TRUE(reached.count(topic.name)) << topic.name.toStdString() << " cannot be reached from the contents";
    editor->close();
}

// Asks for help in three situations in turn: the frame as it starts, each dialog opened over an
// editor, and the frame again after the dialogs and the editor are closed.
TEST_F(ShellHelpTest, F1ShowsTheTopicOfTheFrameAndOfTheDialogInFront)
{
    // The frame at the start, the Application Manager's window active: the manager's topic.
    zolva::ui::HelpWindow* help = pressF1(frame);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->topicName(), QStringLiteral("app-manager"));

    CEditorFrame* editor = dynamic_cast<CEditorFrame*>(frame->OpenInEditor(QString()));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitFor([&] { return frame->mdiArea()->activeSubWindow() == editor; }));

    struct Case {
        const char* what;
        int command;
        const char* title;  // the dialog's window title
        const char* topic;
    };
    const Case cases[] = {
        {"Go To Line (window-modal)", ved::GotoLine, "Go To Line", "go-to-line"},
        {"File Characteristic (window-modal)", ved::FileSettings, "File Characteristic", "file-settings"},
        {"Find (modeless)", ved::Find, "Find", "find-replace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round begins with the editor as the active child, whatever the dialog before it
        // left behind, and only then sends the command.
        frame->mdiArea()->setActiveSubWindow(editor);
        ASSERT_TRUE(frame->router()->route(c.command));
        QDialog* dialog = nullptr;
        // The active window may still be the frame, for which the cast gives null, so the wait
        // goes on until a dialog with the expected title is in front. The dialog found is kept for
        // the steps below.
        ASSERT_TRUE(waitFor([&] {
            dialog = qobject_cast<QDialog*>(QApplication::activeWindow());
            return dialog != nullptr && dialog->windowTitle() == QLatin1String(c.title);
        }));
        // Keys typed by a user arrive at the child that has the focus, so F1 is sent there and has
        // to find its way to the dialog's help. The dialog itself is used when no child has the
        // focus.
        QWidget* focus = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
        help = pressF1(focus);
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->topicName(), QString::fromLatin1(c.topic));
        // Under a modal dialog the help window belongs to the dialog, which
        // would block any other window.
        if (dialog->isModal() || dialog->windowModality() != Qt::NonModal) {
            EXPECT_EQ(help->parentWidget(), dialog);
        }
        zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Help may be a child of this dialog, so its closing and deletion are completed first and
        // the dialog is then checked to be still open.
        EXPECT_TRUE(dialog->isVisible()) << "closing help leaves the dialog";
        dialog->reject();
        QCoreApplication::processEvents();
    }

    // With the dialogs gone F1 on the frame no longer shows a dialog's topic.
    editor->close();
    // The Comment View made for the procedure stays, hidden, for the next one; the Application
    // Manager and the viewer of the application reopened at start-up stay in sight.
    ASSERT_TRUE(waitFor([&] {
        // Hidden children are passed over, and the only visible ones allowed are the two kinds of
        // frame named here. An empty list passes as well, since all_of is true for no elements.
        const QList<QMdiSubWindow*> children = frame->mdiArea()->subWindowList();
        return std::all_of(children.begin(), children.end(), [](const QMdiSubWindow* c) {
            return c->isHidden() || dynamic_cast<const CAppManagerFrame*>(c) != nullptr ||
                   dynamic_cast<const CAppViewerFrame*>(c) != nullptr;
        });
    }));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    help = pressF1(frame);
    ASSERT_NE(help, nullptr);
    // Which remaining window is active is left open, so the checks only rule out the three dialog
    // topics instead of naming the one expected.
    EXPECT_NE(help->topicName(), QStringLiteral("go-to-line"));
    EXPECT_NE(help->topicName(), QStringLiteral("file-settings"));
    EXPECT_NE(help->topicName(), QStringLiteral("find-replace"));
    // The text after the check is evaluated only when the check fails, that is when there is at
    // least one box, so front() is not called on an empty list.
    EXPECT_TRUE(place.boxes.empty()) << place.boxes.front().text.toStdString();
}

// The opener of the tools below: it lets each one close without writing its lines back.
class LeavingOwner : public zolva::shell::CToolDocument {
public:
    // The answer is No whatever is asked and whichever tool asks; none of the arguments is looked
    // at.
    int Confirm(std::int16_t, QWidget*, zolva::shell::CShellObject*, unsigned) override { return zolva::ui::IDNO; }
    bool ToolClosing(zolva::shell::CShellObject*) override { return true; }
};

// Opens each tool on a short command of its kind and presses F1 twice, since a change of the
// active window could alter which topic the tool's widgets lead to.
TEST_F(ShellHelpTest, F1InACommandToolShowsTheToolsTopic)
{
    using Launcher = zolva::shell::CShellObject* (*)(QStringList*, zolva::shell::CToolDocument*, const QString&,
                                                     const QString&, zolva::shell::CCommentChunk*);
    struct Case {
        const char* what;
        // The five launch functions share one signature, so a plain function pointer is enough
        // here.
        Launcher launch;
        QStringList lines;
        const char* topic;
    };
    const Case cases[] = {
        {"SET", &zolva::shell::LaunchSetTool, {QStringLiteral("SET PAGE-NUM = OFF")}, "set-tool"},
        {"USE",
         &zolva::shell::LaunchUseTool,
         {QStringLiteral("USE"), QStringLiteral("SALES.FOC"), QStringLiteral("END")},
         "use-tool"},
        {"FILEDEF", &zolva::shell::LaunchFiledefTool, {QStringLiteral("FILEDEF SALES DISK SALES.FTM")}, "filedef-tool"},
        {"JOIN",
         &zolva::shell::LaunchJoinEditor,
         {QStringLiteral("JOIN REGION IN SALES TO REGION IN BRANCHES AS J1")},
         "join-tool"},
        {"LET", &zolva::shell::LaunchLetEditor, {QStringLiteral("LET TOTAL = SUM")}, "let-tool"},
    };
    const QString application = QDir(QStringLiteral(ZOLVA_EXAMPLES)).filePath(QStringLiteral("SALES.QSN"));
    // Declared outside the loop, so the owner handed to each tool is still there when that tool
    // closes.
    LeavingOwner owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        // The table is const and the launch functions take a pointer to lines they may change, so
        // each tool gets a copy of its own.
        QStringList lines = c.lines;
        zolva::shell::CShellObject* tool = c.launch(&lines, &owner, QStringLiteral("PROC"), application, nullptr);
        ASSERT_NE(tool, nullptr);
        // A tool is handed back as a CShellObject; the cast reaches the child window that is the
        // same object, and gives null if the tool is no such window.
        auto* window = dynamic_cast<QMdiSubWindow*>(tool);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(waitFor([&] { return frame->mdiArea()->activeSubWindow() == window; }));
        QCoreApplication::processEvents();
        // Once with the keyboard where the tool put it, once after the main window came back
        // to the front (every widget of the window hears of that).
        for (const bool reactivated : {false, true}) {
            SCOPED_TRACE(reactivated ? "after the window came back" : "as opened");
            if (reactivated) {
                // The help window from the first pass is removed before the frame is activated, so
                // that it is not in front when the frame is meant to come back.
                zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                frame->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
            }
            QWidget* focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window;
            zolva::ui::HelpWindow* help = pressF1(focus);
            ASSERT_NE(help, nullptr);
            EXPECT_EQ(help->topicName(), QString::fromLatin1(c.topic));
        }
        zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closed after its help window and deleted before the next round, so the next tool does
        // not start with this one still among the frame's children.
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(place.boxes.empty()) << place.boxes.front().text.toStdString();
}

// Covers the tools launched on the SALES files, and compares F1 with the first entry of the Help
// menu, which for some tools leads to the contents page instead of the tool's topic.
TEST_F(ShellHelpTest, F1AndHelpContentsInTheToolsThatReadAMasterFile)
{
    // The tools read a copy of the sample files, in the test's own place.
    const QDir copy(place.tempDir());
    for (const char* name : {"SALES.MAS", "SALES.FTM", "SALES.QSN"})
        ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(ZOLVA_EXAMPLES)).filePath(QString::fromLatin1(name)),
                                copy.filePath(QString::fromLatin1(name))))
            << name;
    const QByteArray oldPath = qgetenv("ZOLPATH");
    // Kept apart from the value because qgetenv gives an empty array both for a variable that is
    // unset and for one set to nothing; the end of the test needs to tell them apart.
    const bool hadPath = qEnvironmentVariableIsSet("ZOLPATH");
    qputenv("ZOLPATH", copy.path().toLocal8Bit());
    const QString application = copy.filePath(QStringLiteral("SALES.QSN"));
    const QString master = copy.filePath(QStringLiteral("SALES.MAS"));
    QStringList masterLines;
    {
        QFile file(master);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file is read without translating line ends, and a final newline leaves one empty
        // last entry: "A\nB\n" becomes "A", "B" and "".
        masterLines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    }

    struct Case {
        const char* what;
        // A std::function, because these launch functions take different arguments: the file tool
        // gets the master file's path, and the data browser has no last argument. The lambdas hold
        // application and master by reference, so the table must not outlive them.
        std::function<zolva::shell::CShellObject*(QStringList*, zolva::shell::CToolDocument*)> launch;
        QStringList lines;
        const char* topic;
        bool contentsShowsTheTool;  // whether Help > Contents shows the tool's topic, or the contents
    };
    const Case cases[] = {
        {"report painter",
         [&](QStringList* lines, zolva::shell::CToolDocument* owner) {
             return zolva::shell::LaunchReportPainter(lines, owner, QStringLiteral("PROC"), application, nullptr);
         },
         {QStringLiteral("TABLE FILE SALES"), QStringLiteral("SUM UNITS BY REGION"), QStringLiteral("END")},
         "report-painter",
         true},
        {"file tool",
         [&](QStringList* lines, zolva::shell::CToolDocument* owner) {
             return zolva::shell::LaunchFileTool(lines, owner, master, application);
         },
         masterLines, "file-tool", true},
        {"data browser",
         [&](QStringList* lines, zolva::shell::CToolDocument* owner) {
             return zolva::shell::LaunchDataBrowser(lines, owner, QStringLiteral("PROC"), application);
         },
         {QStringLiteral("SALES")},
         "data-browser",
         false},
        {"GRAPH tool",
         [&](QStringList* lines, zolva::shell::CToolDocument* owner) {
             return zolva::shell::LaunchGraphTool(lines, owner, QStringLiteral("PROC"), application, nullptr);
         },
         {QStringLiteral("GRAPH FILE SALES"), QStringLiteral("SUM UNITS"), QStringLiteral("ACROSS REGION"),
          QStringLiteral("END")},
         "graph-tool",
         false},
        {"Define tool",
         [&](QStringList* lines, zolva::shell::CToolDocument* owner) {
             return zolva::shell::LaunchDefineEditor(lines, owner, QStringLiteral("PROC"), application, nullptr);
         },
         {QStringLiteral("DEFINE FILE SALES"), QStringLiteral("DOUBLE/I5 = UNITS * 2;"), QStringLiteral("END")},
         "define-tool",
         false},
    };
    LeavingOwner owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        QStringList lines = c.lines;
        zolva::shell::CShellObject* tool = c.launch(&lines, &owner);
        ASSERT_NE(tool, nullptr);
        auto* window = dynamic_cast<QMdiSubWindow*>(tool);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(waitFor([&] { return frame->mdiArea()->activeSubWindow() == window; }));
        // The keyboard in the tool's window, as a click into it puts it (the file tool's
        // Defines list opens as a window of its own beside it).
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        QCoreApplication::processEvents();
        // Asks the tool's window for its own focus child, not the application for the widget with
        // the keyboard, so a second window opened beside the tool cannot receive the key.
        QWidget* focus = window->focusWidget() != nullptr ? window->focusWidget() : window;
        zolva::ui::HelpWindow* help = pressF1(focus);
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->topicName(), QString::fromLatin1(c.topic)) << "F1";

        // Help > Contents of the tool's own menu.
        zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QAction* contents = nullptr;
        // The menu bar is searched anew for each tool, since the menus shown belong to the active
        // window. value(0) gives null for an empty menu, which the assertion below then reports.
        for (QAction* menu : frame->menuBar()->actions())
            if (menu->menu() != nullptr && menu->text() == QLatin1String("&Help"))
                contents = menu->menu()->actions().value(0);
        ASSERT_NE(contents, nullptr);
        EXPECT_EQ(contents->text(), QStringLiteral("&Contents"));
        contents->trigger();
        // F1's help window was closed above, so a window found now was opened by the menu entry.
        help = zolva::ui::helpWindow();
        ASSERT_NE(help, nullptr) << "Help > Contents shows a help window";
        // The report painter, for example, is expected to show "report-painter" here, the data
        // browser "contents".
        EXPECT_EQ(help->topicName(), QString::fromLatin1(c.contentsShowsTheTool ? c.topic : "contents"));

        zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Puts the variable back as it was found, unset if it had not been set, so later tests in the
    // same process do not search this test's folder.
    if (hadPath)
        qputenv("ZOLPATH", oldPath);
    else
        qunsetenv("ZOLPATH");
    EXPECT_TRUE(place.boxes.empty()) << place.boxes.front().text.toStdString();
}

}  // namespace
