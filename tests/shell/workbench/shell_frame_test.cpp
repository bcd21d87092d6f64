// The main frame: its menus and their enable rules, the engine's command lines
// (status bar, Output window, unrecognised lines), the engine state, window
// placement, the generated procedures, and the WYD windows the File menu opens
// (edit, save, a failed save, the close sequence asking them, F1 in them).
#include "tests/support/shots.h"
#include "shell_test_app.h"

#include "shell/command_dialogs.h"
#include "editor/editor_frame.h"
#include "editor/editor_search.h"
#include "editor/text_model.h"
#include "shell/output_wnd.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_ids.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"

#include "platform/engineif/czolva.h"
#include "platform/ui/help.h"
#include "platform/ui/posted.h"
#include "platform/ui/strings.h"
#include "platform/win/directories.h"
#include "platform/win/profile.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QKeySequence>
#include <QIcon>
#include <QLabel>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string_view>

using zolva::workbench::CShellFrame;

using zolva::editor::CEditorFrame;
using zolva::editor::CEditorPane;
using zolva::editor::editorSearchState;

using zolva::shell::commentViewFrame;
using zolva::shell::COutputWnd;
using zolva::shell::shellSettings;

namespace {

namespace sh = zolva::shell;
namespace cmd = zolva::shell::cmd;
using zolva::ui::commandIdOf;

// Each test gets a new frame, already shown, and its own ShellTestPlace that records the message
// boxes. Engine lines go in through engineSays, and the results are read back from the frame's
// title, menus, child windows and place.boxes.
class ShellFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A Qt widget cannot be made before the application object, so testApp() comes ahead of
        // the frame.
        testApp();
        frame = std::make_unique<CShellFrame>(&testApp());
        frame->show();
    }
    // The frame is destroyed here, while place is still a live member, so whatever the frame does
    // on its way out still happens in the test's own surroundings.
    void TearDown() override { frame.reset(); }

    // Posts the line as the engine interface does and lets it arrive.
    void engineSays(const QString& line)
    {
        // Posting only queues the message. Nothing the line causes can be checked until the events
        // have run, so tests that need an immediate result use this helper and not post.
        post(line);
        QCoreApplication::processEvents();
    }
    // Queues the line without delivering it, so that a test can line up many of them and let them
    // arrive in one go. The text travels as the extra argument of the message, and the two numeric
    // parameters stay 0.
    void post(const QString& line) { zolva::ui::postMessage(frame.get(), sh::WM_SHELLCOMMAND, 0, 0, line); }

    // The menu bar's popups: titles, and each popup's entries ("-" for a
    // separator, "text=id" for a command, "text>" for a submenu).
    QStringList popupTitles() const
    {
        // The actions come in bar order and the texts keep their ampersands, so a comparison with
        // the result checks order and mnemonics as well as names.
        QStringList titles;
        for (QAction* action : frame->menuBar()->actions())
            titles << action->text();
        return titles;
    }
    // The title must match exactly, ampersand included: "&File" finds the popup, "File" does not.
    // The null result is used on purpose by tests that check that a tool's popup is absent.
    QMenu* popup(const QString& title) const
    {
        for (QAction* action : frame->menuBar()->actions())
            if (action->text() == title)
                return action->menu();
        return nullptr;
    }
    static QStringList entries(const QMenu* menu)
    {
        // The kinds are told apart in this order: separator, submenu, command. A Tile command with
        // id 20570 becomes "&Tile=20570". An entry that carries no command id shows 0, as the
        // listed child windows do in "&1 SET tool=0".
        QStringList items;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                items << QStringLiteral("-");
            else if (action->menu() != nullptr)
                items << action->text() + QLatin1Char('>');
            else
                items << QStringLiteral("%1=%2").arg(action->text()).arg(commandIdOf(action));
        }
        return items;
    }
    // Asks the command router and not a menu action, so commands that stand in no menu of the
    // current bar can be checked too.
    bool enabled(int id) const { return frame->router()->query(id).enabled; }

    // Declared before frame, so it is constructed first and destroyed last. The frame reads its
    // saved settings and shows its boxes within the lifetime of this object.
    ShellTestPlace place;
    std::unique_ptr<CShellFrame> frame;
};

TEST_F(ShellFrameTest, TheShellMenuHoldsItsCommandsInOrder)
{
    // Whole lists are compared, here and below, so an entry that is added, lost, moved or given
    // another id fails the test.
    EXPECT_EQ(popupTitles(), (QStringList{"&File", "&View", "&Window", "&Help"}));
    EXPECT_EQ(entries(popup("&View")), QStringList{"&Output Window=20816"});
    EXPECT_EQ(entries(popup("&File")),
              (QStringList{"&New=20610", "&Open...=20487", "-", "R&un=20489", "-", "&Break...=20862", "-",
                           "&Print=20844", "P&rint Setup... =20817", "-", "E&xit    Alt+F4=20502"}));
    EXPECT_EQ(entries(popup("&Window")),
              (QStringList{"&Tile=20570", "&Cascade=20571", "&View Comment=20709", "-", "&Options...=20770"}));
    EXPECT_EQ(entries(popup("&Help")), (QStringList{"&Contents=20576", "-", "&Using Help=20578", "-", "&About=20580"}));
}

TEST_F(ShellFrameTest, EnableRulesOfTheCommands)
{
    // The text in why is used only in the trace, to say which row failed.
    struct Case {
        int id;
        bool enabled;
        const char* why;
    };
    // The expectations hold for a frame as it starts: no child window is open, the Output window
    // is closed and no engine state has been reported. A row such as Copy or Run can change once a
    // window is active.
    const Case cases[] = {
        {cmd::Run, false, "belongs to the active tool window"},
        {cmd::Print, false, "belongs to the active tool window"},
        {cmd::Break, false, "nothing runs to be broken"},
        {cmd::Statistics, false, "numshell is not installed"},
        {cmd::Wingraf, false, "wingraf is not installed"},
        {cmd::PrintSetup, true, "the engine's printer set-up"},
        {cmd::Exit, true, "the close sequence"},
        {cmd::Tile, true, "arranges the children"},
        {cmd::Cascade, true, "arranges the children"},
        {cmd::ViewComment, true, "moves the input to or from the Comment View"},
        {cmd::NewProcedure, true, "opens a new WYD window"},
        {sh::cmd::EditFile, true, "opens a file in a WYD window"},
        {cmd::Wyd, true, "opens a file in a WYD window"},
        {cmd::Options, true, "the Options dialog"},
        {cmd::HelpContents, true, "help"},
        {cmd::HelpUsing, true, "help"},
        {cmd::About, true, "the About dialog"},
        {cmd::Query, true, "the Query Subjects dialog"},
        {cmd::Import, true, "the Import dialog"},
        {cmd::Rebuild, true, "the Rebuild dialog"},
        {cmd::Servers, true, "the Server Settings dialog of the command tools"},
        {cmd::Exec, true, "the procedure chooser"},
        {cmd::Password, true, "a keyboard command"},
        {cmd::OutputWindow, true, "the Output window toggle"},
        {20711, true, "a tool entry: the workbench toolbar's"},
        {20850, true, "a tool entry: the workbench toolbar's"},
        {cmd::Communications, true, "the workbench toolbar's LINK tool"},
        {cmd::SaveWork, true, "the workbench toolbar's Save Work dialog"},
        {cmd::ApplicationManager, false, "no Application Manager before the start-up message"},
        {cmd::Copy, false, "the Output window's, greyed without it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + ": " + c.why);
        EXPECT_EQ(enabled(c.id), c.enabled);
        // Checked apart from enabled, because a command that nobody knows would look disabled as
        // well. A greyed command must still be answered by some target in the chain.
        EXPECT_TRUE(frame->router()->query(c.id).handled);
    }
}

TEST_F(ShellFrameTest, StatbarFromTheEngineShowsInTheStatusBar)
{
    engineSays(QStringLiteral("SHELL STATBAR Reading SALES"));
    EXPECT_EQ(frame->GetStatusText(), QStringLiteral("Reading SALES"));
    // The word SHELL may be left out for STATBAR, and this line also covers that form. TITLE is
    // different: without SHELL it is an unrecognised line.
    engineSays(QStringLiteral("STATBAR"));
    EXPECT_EQ(frame->GetStatusText(), QString()) << "a bare STATBAR clears the message";
    EXPECT_TRUE(place.boxes.empty());
}

TEST_F(ShellFrameTest, TitleKeepsLeadingBlanksAndLosesTrailingOnes)
{
    // The first blank after TITLE only ends the word. Of the three blanks here one is used up and
    // two stay in the caption, while the three at the end are cut.
    engineSays(QStringLiteral("SHELL TITLE   Sales report   "));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("  Sales report"));
}

TEST_F(ShellFrameTest, OutputWriteFillsTheOutputWindowAndThe302ndDropsTheFirst)
{
    // A WRITE does not create the window, and its text is not kept for later: the list checked
    // below holds nothing but the numbered lines.
    engineSays(QStringLiteral("OUTPUT WRITE dropped while there is no window"));
    EXPECT_EQ(frame->outputWindow(), nullptr);
    EXPECT_TRUE(place.boxes.empty()) << "dropped without a message";

    engineSays(QStringLiteral("OUTPUT SHOW"));
    ASSERT_NE(frame->outputWindow(), nullptr);
    EXPECT_EQ(frame->outputWindow()->windowTitle(), QStringLiteral("Output Window"));
    EXPECT_TRUE(frame->router()->query(cmd::OutputWindow).checked);
    // The lines are queued together and delivered by one processEvents, so their order in the
    // queue is tested too. The three blanks after the number must be gone when the line is read
    // back.
    for (int i = 1; i <= 302; ++i)
        post(QStringLiteral("OUTPUT WRITE line %1   ").arg(i));
    QCoreApplication::processEvents();
    COutputWnd* output = frame->outputWindow();
    ASSERT_EQ(output->lineCount(), 301);
    EXPECT_EQ(output->line(0), QStringLiteral("line 2"));
    EXPECT_EQ(output->line(300), QStringLiteral("line 302"));

    // The line says INPUT, yet it empties the Output window's list. The window itself stays open,
    // so the pointer in output can still be used.
    engineSays(QStringLiteral("INPUT CLEAR"));
    EXPECT_EQ(output->lineCount(), 0);
    engineSays(QStringLiteral("OUTPUT CLOSE"));
    // The frame is asked again here, and output is not touched any more, since the window it
    // pointed to has been closed.
    EXPECT_EQ(frame->outputWindow(), nullptr);
    EXPECT_FALSE(frame->router()->query(cmd::OutputWindow).checked);
}

TEST_F(ShellFrameTest, OutputShowMinWhileClosedCreatesItMinimised)
{
    engineSays(QStringLiteral("OUTPUT SHOW MIN"));
    ASSERT_NE(frame->outputWindow(), nullptr);
    EXPECT_TRUE(frame->outputWindow()->isMinimized());
    // A SHOW without a size word acts on the window that exists: it restores the minimised one.
    engineSays(QStringLiteral("OUTPUT SHOW"));
    EXPECT_FALSE(frame->outputWindow()->isMinimized()) << "a minimised window is shown normally";
}

TEST_F(ShellFrameTest, TheOutputWindowBringsItsOwnMenuWhileActive)
{
    engineSays(QStringLiteral("OUTPUT SHOW NORMAL"));
    ASSERT_NE(frame->outputWindow(), nullptr);
    // An active child window replaces the popups of the frame's bar: View gives way to Edit and
    // Command while the Output window is in front.
    EXPECT_EQ(popupTitles(), (QStringList{"&File", "&Edit", "&Command", "&Window", "&Help"}));
    EXPECT_EQ(entries(popup("&Edit")), (QStringList{"&Copy=20506", "-", "C&lear=20508"}));
    // Only the entries that matter to the test are looked up, so further items in the popup do not
    // break it.
    const QStringList window = entries(popup("&Window"));
    EXPECT_TRUE(window.contains("&ZOLVA Session=20815")) << window.join(' ').toStdString();
    EXPECT_TRUE(window.contains("O&utput Window=20816")) << "the window can be closed from its own menu";
    const QStringList command = entries(popup("&Command"));
    EXPECT_TRUE(command.contains("&Exec...=20773")) << command.join(' ').toStdString();
    EXPECT_TRUE(command.contains("Remote E&xec...=20813"));
    EXPECT_TRUE(command.contains("&Utilities>"));
    // Clear is the Output window's and follows its list.
    EXPECT_FALSE(enabled(cmd::Clear));
    engineSays(QStringLiteral("OUTPUT WRITE something"));
    EXPECT_TRUE(enabled(cmd::Clear));

    engineSays(QStringLiteral("OUTPUT CLOSE"));
    // With no child window left, the shell's own popups are back.
    EXPECT_EQ(popupTitles(), (QStringList{"&File", "&View", "&Window", "&Help"}));
}

TEST_F(ShellFrameTest, ViewOutputWindowTwiceClosesItAgain)
{
    // One command works as a toggle. The first call creates the window and brings it to the front,
    // the second closes it, and the check mark follows the window both times. route returns
    // whether some target took the command.
    ASSERT_TRUE(frame->router()->route(cmd::OutputWindow));
    ASSERT_NE(frame->outputWindow(), nullptr);
    EXPECT_FALSE(frame->outputWindow()->isMinimized()) << "asked for, it is shown to be seen";
    // The current child is asked for and not the active one, since Qt reports no active child
    // while the frame itself is not the active window.
    EXPECT_EQ(frame->mdiArea()->currentSubWindow(), frame->outputWindow());
    EXPECT_TRUE(frame->router()->query(cmd::OutputWindow).checked);
    ASSERT_TRUE(frame->router()->route(cmd::OutputWindow));
    EXPECT_EQ(frame->outputWindow(), nullptr);
    EXPECT_FALSE(frame->router()->query(cmd::OutputWindow).checked);
}

TEST_F(ShellFrameTest, AnUnrecognisedLineShowsTheBoxWithTheLine)
{
    // The rows cover an unknown word, an empty line, a known word without its SHELL prefix, words
    // whose argument is missing or not accepted, and an unknown word after OUTPUT. The good OUTPUT
    // SHOW stands before OUTPUT DANCE, so the last line is refused even though an Output window is
    // open.
    const QString lines[] = {QStringLiteral("FROBNICATE NOW"),
                             QString(),
                             QStringLiteral("TITLE without shell"),
                             QStringLiteral("APPLICATION"),
                             QStringLiteral("APPLICATION OPEN SALES"),
                             QStringLiteral("SHELL VIEW"),
                             QStringLiteral("OUTPUT SHOW"),
                             QStringLiteral("OUTPUT DANCE")};
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        // Emptied for each line, so the count of one below belongs to this line alone.
        place.boxes.clear();
        engineSays(line);
        // The one accepted line among them. It proves that a good line after several refused ones
        // still works and raises no box.
        if (line == QLatin1String("OUTPUT SHOW")) {
            EXPECT_TRUE(place.boxes.empty());
            continue;
        }
        ASSERT_EQ(place.boxes.size(), 1u);
        EXPECT_EQ(place.boxes[0].caption, sh::shellText(sh::str::UnknownCommandCaption));
        // The box quotes the line as it was sent: FROBNICATE NOW appears on a row of its own in
        // double quotes, and the empty line gives just the two quotes.
        EXPECT_EQ(place.boxes[0].text, sh::shellText(sh::str::UnknownCommand) + "\n\"" + line + "\"");
        // The mask keeps the button bits of the style. The icon bits are left out of the
        // comparison.
        EXPECT_EQ(place.boxes[0].style & zolva::ui::MB_TYPEMASK, zolva::ui::MB_OK);
    }
}

TEST_F(ShellFrameTest, LinesThatAreAcceptedAndDoNothing)
{
    // Words are matched without regard to case, as the first line shows. SHELL VIEW with an
    // argument is accepted here, whereas the bare SHELL VIEW raises the box in the test above.
    for (const char* line : {"shell show max", "SHELL SHOW SIDEWAYS", "SHELL VIEW ADHOC", "WORKBENCH REPARSE"}) {
        SCOPED_TRACE(line);
        engineSays(QString::fromLatin1(line));
        EXPECT_TRUE(place.boxes.empty());
        EXPECT_FALSE(frame->isMaximized());
    }
}

TEST_F(ShellFrameTest, EngineStateShowsActiveAndIdle)
{
    // The first parameter carries the state: 1 is active and 0 is idle. The message is posted, so
    // the events must run before the text is read.
    zolva::ui::postMessage(frame.get(), sh::WM_ENGINESTATE, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->engineStateText(), sh::shellText(sh::str::EngineActive));
    zolva::ui::postMessage(frame.get(), sh::WM_ENGINESTATE, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->engineStateText(), sh::shellText(sh::str::EngineIdle));
}

TEST_F(ShellFrameTest, F1AsksHelpForTheCurrentContextDialogContextsWithTheTopBit)
{
    struct Case {
        const char* what;
        unsigned id;  // 0: a window's context (SetHelpContext)
        std::uint32_t context;
        std::uint32_t shown;
    };
    // A window's context is passed on unchanged. A dialog uses its own context if that is not 0,
    // else its id, and gets the top bit on top. The last row shows that the bit is set and not
    // added: adding 0x80000000 to 0x80000010 would overflow 32 bits and leave 0x10.
    const Case cases[] = {
        {"a window's context", 0, 20833, 20833},
        {"a dialog's own context", 20770, 4711, 0x80000000u | 4711},
        {"a dialog without one: its template id", 26060, 0, 0x80000000u + 26060},
        {"a context that has the bit already", 20705, 0x80000010u, 0x80000010u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.id == 0)
            frame->SetHelpContext(c.context);
        else
            frame->SetHelpId(c.id, c.context);
        // Ending the help id does not take the context away. The checks after it still see the
        // value, and so does the Help command.
        frame->EndHelpId();
        EXPECT_EQ(frame->helpContext(), c.shown);
        ASSERT_TRUE(frame->router()->route(cmd::Help));
        EXPECT_EQ(zolva::ui::lastHelpCommand(), zolva::ui::HELP_CONTEXT);
        EXPECT_EQ(zolva::ui::lastHelpContext(), c.shown);
    }
    EXPECT_TRUE(place.boxes.empty());

    // With the HelpContext setting on, the context is shown first.
    shellSettings()->SetHelpContext(1);
    // With a context of 0 the id is taken, so 100 becomes 0x80000064.
    frame->SetHelpId(100, 0);
    ASSERT_TRUE(frame->router()->route(cmd::Help));
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].caption, QStringLiteral("Developer Message"));
    // The message prints the number as signed as well as in hex. 0x80000064 read as a signed
    // 32-bit value is -2147483648 + 100, which is -2147483548.
    EXPECT_EQ(place.boxes[0].text, QStringLiteral("Calling help with Context ID: -2147483548 [0x80000064].\r\n"));
    // The help state lives outside the frame, in free functions, so destroying the frame does not
    // reset it. Quitting help here keeps it from running on into the next test.
    zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
}

// A tool window's widget that takes one command of its own.
class ToolWidget : public QWidget, public zolva::ui::CommandTarget {
public:
    // An id that belongs to this widget alone in the test, so a count in ownCommands can only come
    // from its own menu item.
    static constexpr int kOwnCommand = 30001;
    // Returning false for other ids hands the command on along the chain. That is how the help
    // items in the tool's menu come to be answered by the frame.
    bool onCommand(int id) override
    {
        if (id != kOwnCommand)
            return false;
        ++ownCommands;
        return true;
    }
    int ownCommands = 0;
};

// A tool's menu bar: File with its own command, Window, Help with the frame's help items.
std::unique_ptr<QMenuBar> toolMenu()
{
    // Popups made by addMenu belong to the bar, and each action gets its popup as parent. Giving
    // the bar away therefore gives away the whole menu.
    auto bar = std::make_unique<QMenuBar>();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(zolva::ui::commandAction(ToolWidget::kOwnCommand, QStringLiteral("&Own"), file));
    QMenu* window = bar->addMenu(QStringLiteral("&Window"));
    // The ids are the frame's own, so the item texts are free: "&How to Use Help" below runs the
    // same command as "&Using Help" in the shell's menu.
    window->addAction(zolva::ui::commandAction(cmd::Tile, QStringLiteral("&Tile"), window));
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(zolva::ui::commandAction(cmd::HelpContents, QStringLiteral("&Contents"), help));
    help->addAction(zolva::ui::commandAction(cmd::HelpUsing, QStringLiteral("&How to Use Help"), help));
    return bar;
}

QAction* actionOf(QMenu* menu, int id)
{
    // Looks at the popup's own entries and does not go down into submenus. The null result means
    // that the id is not there, so callers check it before they trigger the action.
    for (QAction* action : menu->actions())
        if (commandIdOf(action) == id)
            return action;
    return nullptr;
}

TEST_F(ShellFrameTest, AToolPutsItsMenuInAndTheShellMenuComesBack)
{
    // Made without a parent, because addSubWindow puts it into a child window that then owns it.
    // Deleting tool at the end deletes the widget too, so its counter is read before that.
    auto* widget = new ToolWidget;
    QMdiSubWindow* tool = frame->mdiArea()->addSubWindow(widget);
    tool->setWindowTitle(QStringLiteral("SET tool"));
    tool->show();
    // Commands go to the active child first. Without this the tool's own command would not reach
    // the widget.
    frame->mdiArea()->setActiveSubWindow(tool);
    QCoreApplication::processEvents();

    // The frame takes over the menu bar. The 1 is the index, counted from 0, of the Window popup
    // in that bar: File is 0, Window 1 and Help 2. The frame adds the list of child windows to
    // that popup.
    frame->SetToolMenu(toolMenu(), 1);
    EXPECT_EQ(popupTitles(), (QStringList{"&File", "&Window", "&Help"}));
    ASSERT_NE(actionOf(popup("&File"), ToolWidget::kOwnCommand), nullptr);

    // The tool's own command reaches the tool; its help items are the frame's.
    actionOf(popup("&File"), ToolWidget::kOwnCommand)->trigger();
    EXPECT_EQ(widget->ownCommands, 1);
    actionOf(popup("&Help"), cmd::HelpUsing)->trigger();
    EXPECT_EQ(zolva::ui::lastHelpCommand(), zolva::ui::HELP_HELPONHELP);
    actionOf(popup("&Help"), cmd::HelpContents)->trigger();
    EXPECT_EQ(zolva::ui::lastHelpCommand(), zolva::ui::HELP_INDEX);

    // The window popup given lists the MDI children after its own items.
    QMenu* window = popup("&Window");
    // The list of child windows is filled in as the popup opens. Emitting the signal brings this
    // about without showing a menu on the screen.
    emit window->aboutToShow();
    EXPECT_EQ(entries(window), (QStringList{"&Tile=20570", "-", "&1 SET tool=0"}));

    // Deactivated, the tool puts "ZOLSHELL" back: the window menu is its third popup.
    frame->InstallShellMenu();
    EXPECT_EQ(entries(popup("&File")).first(), QStringLiteral("&New=20610"));
    // Looked up again, since the popup used before belonged to the tool's bar, which is no longer
    // in.
    window = popup("&Window");
    emit window->aboutToShow();
    EXPECT_EQ(entries(window).last(), QStringLiteral("&1 SET tool=0"));

    // A tool that goes while its menu is in takes its menu with it.
    frame->SetToolMenu(toolMenu(), 1);
    // The tool goes without InstallShellMenu being called. The frame has to notice by itself that
    // the owner of the current menu is gone and put the shell's bar back.
    delete tool;
    QCoreApplication::processEvents();
    EXPECT_EQ(entries(popup("&File")).first(), QStringLiteral("&New=20610"));
    zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
}

TEST_F(ShellFrameTest, F1InADialogIsTheFramesHelpCommand)
{
    struct Case {
        const char* what;
        bool modal;
    };
    const Case cases[] = {{"a modal dialog", true}, {"a modeless dialog", false}};
    // The context expected next. The second dialog is given id 26061, one more than the first, so
    // a value left over from the first pass cannot satisfy the second.
    std::uint32_t context = 0x80000000u + 26060;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog dialog(frame.get());
        auto* edit = new QLineEdit(&dialog);
        dialog.setModal(c.modal);
        dialog.show();
        edit->setFocus();
        QCoreApplication::processEvents();
        frame->SetHelpId(26060 + (c.modal ? 0 : 1), 0);
        // Replaces the last recorded help command, so the HELP_CONTEXT checked below must come
        // from the key press that follows.
        zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
        // The key goes to the edit field inside the dialog and not to the frame. The frame must
        // answer it for a modal dialog as well, although its own window takes no input then.
        QTest::keyClick(edit, Qt::Key_F1);
        EXPECT_EQ(zolva::ui::lastHelpCommand(), zolva::ui::HELP_CONTEXT);
        EXPECT_EQ(zolva::ui::lastHelpContext(), context);
        // Other keys are the dialog's.
        QTest::keyClick(edit, Qt::Key_A);
        EXPECT_EQ(edit->text(), QStringLiteral("a"));
        dialog.hide();
        ++context;
    }
    zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
}

TEST_F(ShellFrameTest, ShutdownDestroysTheFrameWindow)
{
    engineSays(QStringLiteral("SHELL SHUTDOWN"));
    // The C++ object is still owned by the fixture, so it can be asked after its window has been
    // destroyed.
    EXPECT_TRUE(frame->destroyed());
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(ShellFrameTest, TerminateRunsTheCloseSequence)
{
    bool destroyedSignal = false;
    // Connected before the line is sent, because the signal is given while the close sequence
    // runs.
    QObject::connect(frame.get(), &CShellFrame::frameDestroyed, [&] { destroyedSignal = true; });
    engineSays(QStringLiteral("SHELL TERMINATE"));
    EXPECT_TRUE(frame->destroyed());
    EXPECT_TRUE(destroyedSignal);
    EXPECT_EQ(zolva::engineif::registeredShellWindow(), nullptr) << "withdrawn from the engine interface";
}

TEST_F(ShellFrameTest, CaptionIsTheFrameTextAndTheViewMode)
{
    // The two texts are joined with nothing between them, so the separator has to be part of the
    // second one.
    EXPECT_EQ(frame->windowTitle(),
              sh::shellText(sh::str::FrameCaption) + sh::shellText(sh::str::ApplicationViewCaption));
    // The view switch cuts the caption at its first " - ": the mode texts begin there.
    EXPECT_EQ(frame->windowTitle().indexOf(QStringLiteral(" - ")), sh::shellText(sh::str::FrameCaption).size());
}

TEST(ShellFramePlacementTest, ASavedRectangleIsBroughtOntoTheScreen)
{
    testApp();
    // The area without task bars and panels. The expected places are worked out from it, so the
    // test does not depend on one screen size.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QRect saved;
        QRect placed;
    };
    // QRect::right() is the last column inside, hence the + 1. On a screen 1920 wide starting at
    // 0, right() is 1919: the saved x is 2019 and the placed x is 1420, which puts the window's
    // last column at 1919. A window that is too large gets exactly the screen's area.
    const Case cases[] = {
        {"on the screen: kept", {30, 40, 500, 300}, {30, 40, 500, 300}},
        {"right of the screen", {screen.right() + 100, 40, 500, 300}, {screen.right() + 1 - 500, 40, 500, 300}},
        {"above and left of it", {-300, -200, 500, 300}, {screen.left(), screen.top(), 500, 300}},
        {"larger than the screen", {10, 10, screen.width() + 400, screen.height() + 400}, screen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New for each row, and made before the frame, so that each frame starts from the one
        // position written for it.
        ShellTestPlace place;
        const QString position =
            QStringLiteral("%1 %2 %3 %4").arg(c.saved.x()).arg(c.saved.y()).arg(c.saved.width()).arg(c.saved.height());
        ASSERT_TRUE(zolva::win::writeProfileString("ZAVIZE.INI", "Shell Window Positions", "SavePosMainWindow",
                                                   position.toStdString()));
        // The place is applied in the constructor, which is why the frame can be measured without
        // being shown.
        CShellFrame frame;
        EXPECT_EQ(QRect(frame.pos(), frame.size()), c.placed);
    }
}

// A session spent maximised keeps the frame's last normal place: the next start opens there,
// not over the whole screen.
TEST(ShellFramePlacementTest, AFrameClosedMaximisedSavesItsNormalPlace)
{
    testApp();
    ShellTestPlace place;
    ASSERT_TRUE(
        zolva::win::writeProfileString("ZAVIZE.INI", "Shell Window Positions", "SavePosMainWindow", "30 40 500 300"));
    {
        // The inner block ends the first frame before the profile is read and before the second
        // frame starts.
        CShellFrame frame;
        frame.show();
        // Only a window that is really on the screen can be maximised by the window system and get
        // a new size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        const QRect normal(frame.pos(), frame.size());
        ASSERT_EQ(normal, QRect(30, 40, 500, 300));
        frame.showMaximized();
        // The maximised flag may be set before the new size arrives. Waiting for a width above 500
        // as well makes sure that the frame has really grown, or else the old rectangle could be
        // saved simply because nothing had changed yet.
        ASSERT_TRUE(waitFor([&] { return frame.isMaximized() && frame.width() > 500; }));
        frame.close();
    }
    const std::optional<std::string> saved =
        zolva::win::profileString("ZAVIZE.INI", "Shell Window Positions", "SavePosMainWindow");
    // Checks the stored text first and then, with a second frame, that the text is read back to
    // the same place.
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, "30 40 500 300");
    CShellFrame again;
    EXPECT_EQ(QRect(again.pos(), again.size()), QRect(30, 40, 500, 300));
}

// The command tools' dialogs answered as a user would.
class FakeDialogs : public sh::CommandDialogs {
public:
    bool hasDialog(int) const override { return true; }
    std::optional<QuerySubjects> runQuerySubjects(QWidget*) override
    {
        // The directory has a blank in its name on purpose, to show the quotes around it in the CD
        // line.
        return QuerySubjects{QStringLiteral("? FILE SALES"), QStringLiteral("/data/my apps"), QStringLiteral("A:"), {}};
    }
    // No value means that the user cancelled the dialog.
    std::optional<QString> runImport(QWidget*) override { return std::nullopt; }
    std::optional<QStringList> runRebuild(QWidget*) override
    {
        // The last line holds a letter outside ASCII, so the conversion to the engine's character
        // set can be seen in the file.
        return QStringList{QStringLiteral("REBUILD"), QStringLiteral("INDEX"), QStringLiteral("CAFÉ")};
    }
    std::optional<QStringList> runServerSettings(QWidget*) override
    {
        // The word after PASS is the mark that the test looks for in the written file.
        return QStringList{QStringLiteral("SQL SET PASS secret")};
    }
};

QByteArray privateFile(const char* name)
{
    // The directory is worked out by privatePath, the file is read as raw bytes, and a file that
    // cannot be opened gives an empty array.
    const zolva::win::PathResult path = zolva::win::privatePath(name);
    QFile file(QString::fromStdString(path.path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ShellFrameTest, GeneratedProceduresAreWrittenToThePrivateDirectory)
{
    // Replaced before the first command is routed, so that no real dialog opens and waits for a
    // user.
    frame->setCommandDialogs(std::make_unique<FakeDialogs>());
    EXPECT_TRUE(enabled(cmd::Query));

    ASSERT_TRUE(frame->router()->route(cmd::Query));
    // The procedure starts with the line that opens the Output window. The query follows, then the
    // drive, then the directory in quotes.
    EXPECT_EQ(privateFile("zolshell.zex"),
              QByteArray("ZOLSHELL OUTPUT SHOW\n? FILE SALES\nA:\nCD \"/data/my apps\"\n"));

    ASSERT_TRUE(frame->router()->route(cmd::Rebuild));
    // The lines are in the engine's character set: É is 0x90 in code page 437.
    EXPECT_EQ(privateFile("zolshell.zex"), QByteArray("ZOLSHELL OUTPUT SHOW\nREBUILD\nINDEX\nCAF\x90\n"));

    // Cancelled: nothing is written or run.
    ASSERT_TRUE(frame->router()->route(cmd::Import));
    // Still the Rebuild procedure byte for byte, which shows that the cancelled dialog neither
    // emptied nor rewrote the file.
    EXPECT_EQ(privateFile("zolshell.zex"), QByteArray("ZOLSHELL OUTPUT SHOW\nREBUILD\nINDEX\nCAF\x90\n"));

    // The server lines may hold a password: they never reach a file.
    ASSERT_TRUE(frame->router()->route(cmd::Servers));
    EXPECT_FALSE(privateFile("zolshell.zex").contains("secret"));
}

// --- WYD windows opened from the frame ------------------------------------------------

// The file dialog of the frame answered from a queue (nothing: Cancel).
class ChoosingDialogs : public sh::CommandDialogs {
public:
    // Keeps a pointer to the test's queue and does not copy it, so a test can add answers after
    // the frame has taken this object. The queue must outlive the frame.
    explicit ChoosingDialogs(std::deque<QString>* answers) : answers_(answers) {}
    std::optional<QString> chooseFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        // An empty queue is the Cancel case, so a test that pushes nothing gets a dismissed
        // dialog.
        if (answers_->empty())
            return std::nullopt;
        QString next = answers_->front();
        answers_->pop_front();
        return next;
    }

private:
    std::deque<QString>* answers_;
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Opened without text mode, so the line ends and the end mark reach the disk as written. The
    // file is closed when the function returns, before a window reads it.
    QFile file(path);
    // A failed ASSERT leaves just this helper, and the calling test goes on. The macro also needs
    // the function to return void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Adds the editor's surroundings to the frame fixture. File Open is answered from chosen, the name
// dialog of a save from saveAsPaths, and a run is recorded in runs and not carried out.
class FrameEditorTest : public ShellFrameTest {
protected:
    void SetUp() override
    {
        // The base comes first because the frame must exist before it is given its dialogs.
        ShellFrameTest::SetUp();
        frame->setCommandDialogs(std::make_unique<ChoosingDialogs>(&chosen));
        // The chooser is shared by all editor windows and not held by one of them, so the old one
        // is kept for TearDown. The new one captures this test, and an empty queue counts as
        // Cancel.
        oldChooser = CEditorFrame::setFileChooser([this](CEditorFrame::FileDialogKind, const QString&) {
            std::optional<QString> next;
            if (!saveAsPaths.empty()) {
                next = saveAsPaths.front();
                saveAsPaths.pop_front();
            }
            return next;
        });
        oldRun = CEditorFrame::setRunHandler(
            [this](const QStringList& lines, const QString& name) { runs.emplace_back(lines, name); });
        frame->activateWindow();
        // Typed keys, shortcuts and the active child depend on the frame being the active window,
        // and activation arrives late from the window system.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
    void TearDown() override
    {
        // Both handlers capture the fixture, so the old ones go back before it is destroyed.
        CEditorFrame::setFileChooser(oldChooser);
        CEditorFrame::setRunHandler(oldRun);
        ShellFrameTest::TearDown();
    }
    // Chooses the entry of the frame's menu bar as the user does.
    void choose(const QString& popupTitle, int id)
    {
        QMenu* menu = popup(popupTitle);
        ASSERT_NE(menu, nullptr) << popupTitle.toStdString();
        // Entries may be filled in as a popup opens, so the signal comes before the action is
        // looked up and its state is checked.
        emit menu->aboutToShow();
        QAction* action = actionOf(menu, id);
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
    }
    QList<CEditorFrame*> editors() const
    {
        // A list of its own, taken from the area at the time of the call. Callers may delete the
        // windows while they go through it.
        QList<CEditorFrame*> found;
        // The Comment View's frame, made hidden for the first procedure, is not a WYD window.
        for (QMdiSubWindow* child : frame->mdiArea()->subWindowList())
            if (auto* editor = dynamic_cast<CEditorFrame*>(child);
                editor != nullptr && editor != dynamic_cast<CEditorFrame*>(commentViewFrame()))
                found << editor;
        return found;
    }
    // Null if the active child is some other kind of window or if no child is active.
    CEditorFrame* activeEditor() const { return dynamic_cast<CEditorFrame*>(frame->mdiArea()->activeSubWindow()); }
    static QString line(CEditorFrame* editor, int n)
    {
        // Lines count from 0, so line(editor, 1) is the second line of the text.
        return QString::fromStdString(editor->GetEditPane()->model().lineText(n));
    }
    QString path(const char* name) const { return place.tempDir() + QLatin1Char('/') + QLatin1String(name); }

    std::deque<QString> chosen;
    std::deque<QString> saveAsPaths;
    // The lines of the text and the name they were run under, in the order of the runs.
    std::vector<std::pair<QStringList, QString>> runs;
    CEditorFrame::FileChooser oldChooser;
    CEditorFrame::RunHandler oldRun;
};

TEST_F(FrameEditorTest, FileOpenEditsAProcedureInAWydWindowAndSaveWritesIt)
{
    const QString sales = path("SALES.ZEX");
    writeFile(sales, "TABLE FILE SALES\r\nPRINT UNITS\r\nEND\r\n\x1a");
    chosen.push_back(sales);
    choose("&File", sh::cmd::EditFile);

    ASSERT_EQ(editors().size(), 1);
    CEditorFrame* editor = activeEditor();
    ASSERT_NE(editor, nullptr) << "the new window is the active one";
    EXPECT_EQ(editor->windowTitle(), sales);
    // Three lines, since the 0x1A at the end of the file is an end mark and not text.
    EXPECT_EQ(editor->GetEditPane()->GetLineCount(), 3);
    EXPECT_EQ(line(editor, 1), "PRINT UNITS");
    // Its menu is in while it is active.
    EXPECT_EQ(popupTitles(),
              (QStringList{"&File", "&Edit", "&Search", "&Replace", "&Options", "&View", "&Window", "&Help"}));

    CEditorPane* pane = editor->GetEditPane();
    // Down and End put the caret behind UNITS on the second line, so the typed word is added
    // there.
    QTest::keyClick(pane, Qt::Key_Down);
    QTest::keyClick(pane, Qt::Key_End);
    QTest::keyClicks(pane, " revenue");  // upper-cased in a procedure
    EXPECT_TRUE(editor->IsModified());
    QTest::keyClick(pane, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(editor->IsModified());
    // The save keeps the form of the file: CR LF line ends and the end mark are written back as
    // they were read.
    EXPECT_EQ(fileBytes(sales), QByteArray("TABLE FILE SALES\r\nPRINT UNITS REVENUE\r\nEND\r\n\x1a"));
    // The bytes from before the save are kept under the same name with the ending BAK.
    EXPECT_EQ(fileBytes(path("SALES.BAK")), QByteArray("TABLE FILE SALES\r\nPRINT UNITS\r\nEND\r\n\x1a"));
    EXPECT_EQ(editor->statusPane()->message(), "Data updated...");

    // Run hands the text under the procedure's name.
    choose("&File", sh::cmd::RunItem);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, (QStringList{"TABLE FILE SALES", "PRINT UNITS REVENUE", "END"}));
    // The name is given without directory and ending, so SALES.ZEX runs as SALES.
    EXPECT_EQ(runs[0].second, "SALES");
    zolva::test::saveShot(frame->grab(), QStringLiteral("q3-frame-wyd.png"));

    // The same file again, and WYD last: the window that has it comes forward.
    chosen.push_back(sales);
    ASSERT_TRUE(frame->router()->route(sh::cmd::EditFile));
    ASSERT_TRUE(frame->router()->route(cmd::WydLast));
    // Neither command made a second window. Had the file been loaded twice, two texts could
    // overwrite each other on saving.
    EXPECT_EQ(editors().size(), 1);
}

TEST_F(FrameEditorTest, FileNewOpensAnUntitledProcedureWhoseFirstSaveAsksTheName)
{
    choose("&File", cmd::NewProcedure);
    CEditorFrame* editor = activeEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->untitled());
    EXPECT_EQ(editor->windowTitle(), "UNTITLED.ZEX");
    EXPECT_EQ(editor->GetEditPane()->GetLineCount(), 0);
    QTest::keyClicks(editor->GetEditPane(), "table file sales");

    // Cancel in the name dialog: nothing written, still untitled and modified.
    QTest::keyClick(editor->GetEditPane(), Qt::Key_S, Qt::ControlModifier);
    // The queue of names is empty, so the chooser answered Cancel.
    EXPECT_TRUE(editor->untitled());
    EXPECT_TRUE(editor->IsModified());

    const QString target = path("NEW1.ZEX");
    // The same key is used again after the cancel, so the window must ask for the name a second
    // time. With a name at hand it takes the path as its title and stops being untitled.
    saveAsPaths.push_back(target);
    QTest::keyClick(editor->GetEditPane(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(editor->untitled());
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(editor->windowTitle(), target);
    EXPECT_EQ(fileBytes(target), QByteArray("TABLE FILE SALES\n"));  // a new file: LF, no end mark

    // A second New is a window of its own.
    ASSERT_TRUE(frame->router()->route(cmd::NewProcedure));
    EXPECT_EQ(editors().size(), 2);
}

TEST_F(FrameEditorTest, AFileThatCannotBeReadOpensNoWindow)
{
    chosen.push_back(path("MISSING.ZEX"));
    choose("&File", sh::cmd::EditFile);
    EXPECT_TRUE(editors().isEmpty());
    // One box reports the failure, and no empty window is left behind for a file that was not
    // read.
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text, "Can't open that file for reading");
    // Cancel in the dialog: nothing at all.
    choose("&File", sh::cmd::EditFile);
    EXPECT_TRUE(editors().isEmpty());
    // Still the one box from before: a cancelled dialog is not an error.
    EXPECT_EQ(place.boxes.size(), 1u);
}

TEST_F(FrameEditorTest, ASaveThatCannotWriteKeepsTheChangesAndTheFrameOpen)
{
    const QString dir = path("gone");
    // The file gets a directory of its own that can be removed later. Writing into a missing
    // directory fails whatever rights the test runs with.
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString file = dir + "/P.ZEX";
    writeFile(file, "END\r\n");
    CEditorFrame* editor = dynamic_cast<CEditorFrame*>(frame->OpenInEditor(file));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->GetEditPane(), "x");
    ASSERT_TRUE(QDir(dir).removeRecursively());

    QTest::keyClick(editor->GetEditPane(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(editor->IsModified());
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text, QStringLiteral("Could not write the file '%1'; it was not saved.").arg(file));

    // Closing the frame: the window asks; Yes with a save that fails refuses the close.
    struct Case {
        const char* what;
        int answer;
        bool closed;
    };
    // The order matters. The first two rows must leave the frame and the window alive, and only
    // the last one ends them, so nothing can be asked after it.
    const Case cases[] = {
        {"Cancel keeps everything open", zolva::ui::IDCANCEL, false},
        {"Yes with a failed save keeps everything open", zolva::ui::IDYES, false},
        {"No closes without saving", zolva::ui::IDNO, true},
    };
    // Becomes null by itself when the window is deleted, so it can be tested after the close
    // without touching a dead object.
    QPointer<CEditorFrame> watch(editor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place.boxes.clear();
        // Only the question about saving gets the row's answer. Other boxes, such as the report of
        // a failed save, are answered with OK and recorded too, which is why just the first entry
        // is compared.
        auto old = zolva::ui::setMessageBoxHandler([&](const zolva::ui::MessageBoxRequest& r) {
            place.boxes.push_back(r);
            return r.text.startsWith("Do you want to save") ? c.answer : zolva::ui::IDOK;
        });
        const bool closed = frame->CloseSequence();
        // Put back before the checks, since the handler refers to the loop's variables and a
        // failed ASSERT leaves the test at once.
        zolva::ui::setMessageBoxHandler(old);
        ASSERT_FALSE(place.boxes.empty());
        EXPECT_EQ(place.boxes[0].text, "Do you want to save \"P.ZEX\" before closing?")
            << "the question names the file";
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(frame->destroyed(), c.closed);
        EXPECT_EQ(watch.isNull(), c.closed);
    }
    // The attempts to save did not create the file again, and neither did closing with No.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(FrameEditorTest, F1InAWydWindowIsItsWordHelpWithoutAnAmbiguousKey)
{
    // Static, because Qt takes a plain function as its message handler: the lambda cannot capture
    // a local list. It is cleared as its contents would survive a repeated run in the same
    // process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler old =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    const QString file = path("H.ZEX");
    writeFile(file, "TABLE FILE SALES\r\n");
    CEditorFrame* editor = dynamic_cast<CEditorFrame*>(frame->OpenInEditor(file));
    ASSERT_NE(editor, nullptr);
    zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
    QTest::keyClick(editor->GetEditPane(), Qt::Key_F1);
    // The text pane asks help by key word, whereas the dialog below is answered by context number.
    // The two commands tell which of the handlers took F1.
    EXPECT_EQ(zolva::ui::lastHelpCommand(), zolva::ui::HELP_PARTIALKEY);
    EXPECT_EQ(zolva::ui::lastHelpFile(), zolva::ui::findHelpFile()) << "the language topics of the workbench's help";

    // A dialog over the WYD window: F1 is the frame's help at the dialog's context.
    QDialog dialog(frame.get());
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    edit->setFocus();
    QCoreApplication::processEvents();
    frame->SetHelpId(26060, 0);
    QTest::keyClick(edit, Qt::Key_F1);
    EXPECT_EQ(zolva::ui::lastHelpCommand(), zolva::ui::HELP_CONTEXT);
    EXPECT_EQ(zolva::ui::lastHelpContext(), 0x80000000u + 26060);
    dialog.hide();
    zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
    qInstallMessageHandler(old);
    // Qt writes a warning with the word Ambiguous when one key matches two shortcuts and then
    // triggers neither in the normal way. Without such a warning F1 has one owner in each window.
    EXPECT_FALSE(warnings.join('\n').contains("Ambiguous")) << warnings.join('\n').toStdString();
}

// --- Menus and keys of every menu bar ------------------------------------------------

// The mnemonic letter of a menu text ("Fi&nd" → N), none for a text without one.
QChar mnemonicOf(const QString& text)
{
    // Stops one short of the end, because an ampersand in last place has no letter after it.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        // Two ampersands are a printed one and not a mnemonic. Both are skipped, so "A && &B"
        // gives B.
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        // Upper case, so that "&n" and "&N" count as the same key.
        return text[i + 1].toUpper();
    }
    return {};
}

// Every popup under the bar, submenus included, with its path for messages.
void collectPopups(QMenu* menu, const QString& path, std::vector<std::pair<QString, QMenu*>>& out)
{
    // The popup itself goes in before its submenus. The path grows with each level, as in
    // "&Command > &Utilities", and a failure message can so name the exact menu.
    out.emplace_back(path, menu);
    for (QAction* action : menu->actions())
        if (action->menu() != nullptr)
            collectPopups(action->menu(), path + " > " + action->text(), out);
}

// Keys that the text pane or the window system handle themselves, shown in the
// menus as a reminder.
bool keyOfItsOwn(const QKeySequence& key)
{
    static const QList<QKeySequence> own = {
        QKeySequence(Qt::Key_Home),           QKeySequence(Qt::Key_End),    QKeySequence(Qt::CTRL | Qt::Key_Home),
        QKeySequence(Qt::CTRL | Qt::Key_End), QKeySequence(Qt::Key_Delete),
        QKeySequence(Qt::ALT | Qt::Key_F4),  // the window manager's close of the frame
    };
    return own.contains(key);
}

// Checks the frame's current menu bar and keys: unique mnemonics in the bar and
// in each popup, no key bound twice, no Alt key that is also a bar mnemonic,
// every key a menu item names bound, and every enabled command taken by the
// command chain. state names the case in messages.
void checkMenuBar(CShellFrame& frame, const char* state, const std::set<int>& endsTheWindow)
{
    SCOPED_TRACE(state);
    QMenuBar* bar = frame.menuBar();
    // The popups gathered with these letters belong to the bar that is in now. A command that
    // changed the active window could bring in another bar, which is one more reason for the loop
    // at the end to hand the activation back.
    std::set<QChar> barLetters;
    std::vector<std::pair<QString, QMenu*>> popups;
    for (QAction* title : bar->actions()) {
        const QChar letter = mnemonicOf(title->text());
        EXPECT_FALSE(letter.isNull()) << "bar title without a mnemonic: " << title->text().toStdString();
        // insert reports false in second if the letter is already there, which is the double use
        // being looked for.
        EXPECT_TRUE(barLetters.insert(letter).second) << "bar mnemonic twice: " << title->text().toStdString();
        if (title->menu() != nullptr)
            collectPopups(title->menu(), title->text(), popups);
    }

    // The keys bound in the window, each once.
    std::map<QString, QStringList> bound;
    // The window whose bar is under test. It is null when the frame shows its own menu, and then
    // no child's keys count.
    QMdiSubWindow* current = frame.mdiArea()->currentSubWindow();
    for (QAction* action : frame.findChildren<QAction*>()) {
        // A disabled action does not react to its key, so it cannot clash with another one.
        if (!action->isEnabled() || action->shortcuts().isEmpty())
            continue;
        // The keys in force: the frame's own and those of the current child
        // (a child's system menu counts as the child's).
        QWidget* owner = nullptr;
        // The first widget that the action is attached to counts as its owner.
        for (QObject* object : action->associatedObjects())
            if ((owner = qobject_cast<QWidget*>(object)) != nullptr)
                break;
        // For an action in a hidden popup the menu's parent is what decides. A child's system menu
        // is thereby counted under the child window that it hangs on.
        if (auto* menu = qobject_cast<QMenu*>(owner); menu != nullptr && !menu->isVisible())
            owner = menu->parentWidget();
        // A key counts if it is the frame's, if it works in the whole application, or if it
        // belongs to the current child or to a widget inside it. Keys of other children may repeat
        // these, because they do not work at the same time.
        const bool inForce = owner == &frame || action->shortcutContext() == Qt::ApplicationShortcut ||
                             (current != nullptr && (owner == current || current->isAncestorOf(owner)));
        if (!inForce)
            continue;
        for (const QKeySequence& key : action->shortcuts())
            bound[key.toString()] << (action->text().isEmpty() ? QString::number(commandIdOf(action)) : action->text());
    }
    // Two names under one key mean that Qt could not decide between them, and the message lists
    // both.
    for (const auto& [key, actions] : bound) {
        EXPECT_EQ(actions.size(), 1) << key.toStdString() << " is bound to " << actions.join(", ").toStdString();
        const QKeySequence sequence(key);
        // Only a single stroke with Alt and no other modifier can collide with a bar title, since
        // Alt with a letter is also what opens a menu.
        if (sequence.count() == 1 && sequence[0].keyboardModifiers() == Qt::AltModifier) {
            const QChar letter = QKeySequence(sequence[0].key()).toString().at(0).toUpper();
            EXPECT_FALSE(barLetters.count(letter)) << key.toStdString() << " is also a menu's mnemonic";
        }
    }

    for (const auto& [path, menu] : popups) {
        emit menu->aboutToShow();
        // Started anew for each popup: the same letter may be used in two menus, as they are not
        // open side by side.
        std::set<QChar> letters;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || action->text().isEmpty())
                continue;
            // The text before the tab is the label and the part after it is the key:
            // "&New...\tCtrl+N" splits into "&New..." and "Ctrl+N".
            const QString text = action->text().section(u'\t', 0, 0);
            const QChar letter = mnemonicOf(text);
            if (!letter.isNull()) {
                EXPECT_TRUE(letters.insert(letter).second)
                    << path.toStdString() << ": mnemonic " << QString(letter).toStdString() << " twice ("
                    << text.toStdString() << ")";
            }
            const QString hint = action->text().section(u'\t', 1);
            if (!hint.isEmpty()) {
                // Read as a key sequence and written out again for the lookup, so the spelling in
                // the menu need not match that of the bound keys letter for letter.
                const QKeySequence key(hint);
                EXPECT_FALSE(key.isEmpty()) << hint.toStdString();
                EXPECT_TRUE(keyOfItsOwn(key) || bound.count(key.toString()))
                    << path.toStdString() << ": " << text.toStdString() << " names " << hint.toStdString()
                    << ", which nothing binds";
            }
            // Left out are entries without a command id, disabled ones, submenus, and the commands
            // that would close the window while its menu is being checked.
            const int id = commandIdOf(action);
            if (id == 0 || !action->isEnabled() || action->menu() != nullptr || endsTheWindow.count(id))
                continue;
            // This runs the command for real. A modal dialog would block here, so the caller must
            // keep a ModalCloser alive during the check.
            EXPECT_TRUE(frame.router()->route(id))
                << path.toStdString() << ": " << text.toStdString() << " (" << id << ") is enabled and nobody takes it";
            // A command that brings another window to the front (View > Output Window) hands
            // the activation back, so the rest of the menu is tried in the window it belongs to.
            if (current != nullptr && frame.mdiArea()->activeSubWindow() != current)
                frame.mdiArea()->setActiveSubWindow(current);
        }
    }
}

// Closes whatever modal dialog a command opened, as a user would with Escape.
class ModalCloser {
public:
    ModalCloser()
    {
        // A modal dialog runs an event loop of its own, and the timer keeps firing in it. Each
        // tick closes one dialog, so those lying on top of each other go one after another.
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                // A dialog is rejected, which is the answer of the Escape key. A modal window that
                // is no dialog can just be closed.
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        timer_.start();
    }
    ~ModalCloser()
    {
        // What the commands left open (Find, help) goes too.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(top) != nullptr && top->isVisible())
                top->close();
    }

private:
    QTimer timer_;
};

TEST_F(FrameEditorTest, EveryMenuBarHasUniqueMnemonicsUnambiguousKeysAndCommandsThatAct)
{
    // Made first and kept to the end, so it covers the commands of all four states.
    ModalCloser closer;
    const std::set<int> endsTheWindow = {cmd::Exit, sh::ved::Exit};
    // The commands routed open windows of their own (New, the Output window):
    // each state starts from an empty MDI area.
    auto closeAll = [this] {
        // The Output window is closed by an engine line. The editors are deleted directly, because
        // a close would ask about unsaved text.
        engineSays(QStringLiteral("OUTPUT CLOSE"));
        for (CEditorFrame* editor : editors())
            if (editor != dynamic_cast<CEditorFrame*>(commentViewFrame()))
                delete editor;
        QCoreApplication::processEvents();
    };
    // First state: no child window is open, so the bar and the keys in force are the frame's own.
    checkMenuBar(*frame, "the frame's own menu", endsTheWindow);
    closeAll();

    engineSays(QStringLiteral("OUTPUT SHOW NORMAL"));
    ASSERT_NE(frame->outputWindow(), nullptr);
    // With the Output window active, New and Open still carry the frame's ids and show no keys.
    // The WYD window below brings items with ids of its own and keys behind a tab.
    EXPECT_TRUE(entries(popup("&File")).contains("&New=20610"));
    EXPECT_TRUE(entries(popup("&File")).contains("&Open...=20487"));
    checkMenuBar(*frame, "the Output window active", endsTheWindow);
    closeAll();

    const QString file = path("M.ZEX");
    writeFile(file, "-* a comment\r\nTABLE FILE SALES\r\nEND\r\n");
    CEditorFrame* editor = dynamic_cast<CEditorFrame*>(frame->OpenInEditor(file));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(entries(popup("&File")).contains("&New...\tCtrl+N=16384"));
    EXPECT_TRUE(entries(popup("&File")).contains("&Open...\tCtrl+O=16385"));
    EXPECT_TRUE(entries(popup("&File")).contains("Save &As...=16387"));
    checkMenuBar(*frame, "a WYD window active", endsTheWindow);
    closeAll();

    // Opened again, because closeAll has deleted the window that editor pointed to.
    editor = dynamic_cast<CEditorFrame*>(frame->OpenInEditor(file));
    ASSERT_NE(editor, nullptr);
    editor->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(entries(popup("&File")).contains("Save &As...=16387")) << "the file commands stay while minimised";
    checkMenuBar(*frame, "a WYD window minimised", endsTheWindow);
    closeAll();
}

TEST_F(FrameEditorTest, CtrlF4ClosesTheActiveWindowAndAsksNamingTheFile)
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler old =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    const QString file = path("K.ZEX");
    writeFile(file, "END\r\n");
    QPointer<CEditorFrame> editor = dynamic_cast<CEditorFrame*>(frame->OpenInEditor(file));
    ASSERT_NE(editor, nullptr);
    // The change is what makes the close ask. An unmodified window would leave nothing to answer.
    QTest::keyClicks(editor->GetEditPane(), "x");

    struct Case {
        const char* what;
        int answer;
        bool closed;
    };
    // Cancel comes first, as the window must survive it to be closed by No in the second round.
    for (const Case& c :
         {Case{"Cancel keeps it", zolva::ui::IDCANCEL, false}, Case{"No closes it", zolva::ui::IDNO, true}}) {
        SCOPED_TRACE(c.what);
        place.boxes.clear();
        auto oldBoxes = zolva::ui::setMessageBoxHandler([&](const zolva::ui::MessageBoxRequest& r) {
            place.boxes.push_back(r);
            return c.answer;
        });
        QTest::keyClick(editor->GetEditPane(), Qt::Key_F4, Qt::ControlModifier);
        QCoreApplication::processEvents();
        zolva::ui::setMessageBoxHandler(oldBoxes);
        // Exactly one box: a single press asks once, also when the answer keeps the window open.
        ASSERT_EQ(place.boxes.size(), 1u);
        EXPECT_EQ(place.boxes[0].text, "Do you want to save \"K.ZEX\" before closing?");
        EXPECT_EQ(editor.isNull(), c.closed);
    }

    // The Output window closes with the same key.
    engineSays(QStringLiteral("OUTPUT SHOW NORMAL"));
    ASSERT_NE(frame->outputWindow(), nullptr);
    // The key is sent to the child window itself, which shows that closing by Ctrl+F4 is not
    // special to WYD windows.
    QTest::keyClick(frame->mdiArea()->currentSubWindow(), Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->outputWindow(), nullptr);
    qInstallMessageHandler(old);
    EXPECT_FALSE(warnings.join('\n').contains("Ambiguous")) << warnings.join('\n').toStdString();
}

TEST_F(FrameEditorTest, ReplaceAndReplacePreviousHaveKeysOfTheirOwn)
{
    const QString file = path("R.ZEX");
    writeFile(file, "ABC ABC\r\n");
    CEditorFrame* editor = dynamic_cast<CEditorFrame*>(frame->OpenInEditor(file));
    ASSERT_NE(editor, nullptr);
    // Alt+R is the Replace menu's; Ctrl+H opens the dialog and types nothing.
    QTest::keyClick(editor->GetEditPane(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(editorSearchState().replaceDialog.isNull());
    // The text is as it was loaded: the key neither typed a letter nor replaced something before
    // the dialog was answered.
    EXPECT_EQ(line(editor, 0), "ABC ABC");
    // A failed EXPECT does not stop the test, so the pointer is checked again before it is used.
    // The dialog is shared search state and would otherwise stay open after the test.
    if (editorSearchState().replaceDialog)
        editorSearchState().replaceDialog->reject();
    QCoreApplication::processEvents();
}

TEST_F(FrameEditorTest, AMinimisedOrMaximisedWydWindowKeepsItsNormalPlaceAndSavedPlacesComeOnScreen)
{
    const QString file = path("G.ZEX");
    writeFile(file, "END\r\n");
    const QRect normal(20, 30, 420, 260);
    struct Case {
        const char* what;
        // A pointer to the method that changes the window's state, so one loop can run both cases.
        void (CEditorFrame::*state)();
    };
    for (const Case& c : {Case{"minimised", &QWidget::showMinimized}, Case{"maximised", &QWidget::showMaximized}}) {
        SCOPED_TRACE(c.what);
        CEditorFrame* editor = dynamic_cast<CEditorFrame*>(frame->OpenInEditor(file));
        ASSERT_NE(editor, nullptr);
        // Set before the state changes, since this is the rectangle that must be remembered behind
        // the strip or the full area.
        editor->setGeometry(normal);
        (editor->*c.state)();
        QCoreApplication::processEvents();
        ASSERT_TRUE(editor->CloseFrame());
        // The closed window is deleted by a posted event. It is delivered at once, because opening
        // the same file again would otherwise bring forward the old window and no saved place
        // would be read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CEditorFrame* again = dynamic_cast<CEditorFrame*>(frame->OpenInEditor(file));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->geometry(), normal) << "reopened at the normal place, not as a strip or the whole area";
        ASSERT_TRUE(again->CloseFrame());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A place off the MDI area (a larger frame, another screen) comes back onto it.
    const QRect area = frame->mdiArea()->viewport()->rect();
    CEditorFrame* editor = dynamic_cast<CEditorFrame*>(frame->OpenInEditor(file));
    ASSERT_NE(editor, nullptr);
    // Wrong in three ways at once: left of the area, below it, and 300 wider than it. The height
    // of 200 is fine and must be kept.
    editor->setGeometry(QRect(-900, area.height() + 500, area.width() + 300, 200));
    ASSERT_TRUE(editor->CloseFrame());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CEditorFrame* again = dynamic_cast<CEditorFrame*>(frame->OpenInEditor(file));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(area.contains(again->geometry())) << "the window lies in the MDI area";
    // Only the width is cut, down to that of the area. The window is moved, and is not given a
    // default size.
    EXPECT_EQ(again->geometry().size(), QSize(area.width(), 200));
}

TEST_F(FrameEditorTest, TheWindowsCarryTheWorkbenchsOwnIconsAndTheStatusFieldsFitTheirText)
{
    // QIcon has no comparison of its own, so both icons are drawn at 32 by 32 and the images
    // compared.
    auto image = [](const QIcon& icon) { return icon.pixmap(32, 32).toImage(); };
    const QIcon workbench(QStringLiteral(":/zolva/workbench.png"));
    const QIcon wyd(QStringLiteral(":/zolva/wyd.png"));
    // Checked first, because two icons without a picture would give equal images and the
    // comparisons below would prove nothing.
    ASSERT_FALSE(workbench.isNull());
    ASSERT_FALSE(wyd.isNull());
    EXPECT_EQ(image(frame->windowIcon()), image(workbench));
    EXPECT_EQ(image(QApplication::windowIcon()), image(workbench)) << "dialogs and other windows inherit it";
    const QString file = path("I.ZEX");
    writeFile(file, "END\r\n");
    CEditorFrame* editor = dynamic_cast<CEditorFrame*>(frame->OpenInEditor(file));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(image(editor->windowIcon()), image(wyd));

    // The engine state field holds its longest text ("Engine Ready" was cut to "Engine Re").
    auto* state = dynamic_cast<QLabel*>(frame->statusBarWindow()->control(6));
    auto* message = dynamic_cast<QLabel*>(frame->statusBarWindow()->control(1));
    ASSERT_NE(state, nullptr);
    ASSERT_NE(message, nullptr);
    // Measured with the field's own font, so the check holds for whatever font the desktop uses.
    for (const char* text : {"Engine Ready", "Engine Busy"})
        EXPECT_GE(state->width(), state->fontMetrics().horizontalAdvance(text)) << text;
    // right() is the last column inside the state field, so a larger x means that the two fields
    // do not overlap.
    EXPECT_GT(message->x(), state->geometry().right()) << "the message field starts after it";
}

TEST(ClampToAreaTest, PlacesComeWhollyIntoTheArea)
{
    const QRect area(0, 0, 800, 600);
    struct Case {
        const char* what;
        QRect rect;
        QRect clamped;
    };
    // Size is limited first and position second. For the rectangle at 700, 500 the right edge
    // would be at 1000 and the bottom at 700, so it moves back to 500, 400. The oversized one
    // shrinks to 800 by 600 and can then only lie at 0, 0. With an empty area the rectangle stays
    // as it is, even at a negative position.
    const Case cases[] = {
        {"inside: kept", {10, 20, 300, 200}, {10, 20, 300, 200}},
        {"negative position", {-50, -70, 300, 200}, {0, 0, 300, 200}},
        {"past the right and bottom", {700, 500, 300, 200}, {500, 400, 300, 200}},
        {"larger than the area", {100, 100, 1000, 900}, {0, 0, 800, 600}},
        {"no area leaves it", {-5, -5, 10, 10}, {-5, -5, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The text in what also selects the row that gets an empty area. It must stay the same
        // here and in the table, or that row would be tested against the normal area.
        EXPECT_EQ(ClampToArea(c.rect, std::string_view(c.what) == "no area leaves it" ? QRect() : area), c.clamped);
    }
}

}  // namespace

namespace {

// The last tool window closing while the frame is not the active window (a message box was up,
// or the desktop's keyboard was elsewhere): the MDI area reports no activation then, and the
// shell's own menu must come back all the same.
TEST_F(ShellFrameTest, TheShellMenuComesBackWhenTheLastWindowClosesWhileTheFrameIsInactive)
{
    CEditorFrame* editor = dynamic_cast<CEditorFrame*>(frame->OpenInEditor(QString()));
    ASSERT_NE(editor, nullptr);
    QCoreApplication::processEvents();
    // Search is a popup of the WYD bar and not of the shell's, so its presence tells which of the
    // two bars is in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup("&Search") != nullptr; })) << "WYD's menu is in";

    // Sent straight to the frame and handled before the next line, so the frame takes itself for
    // inactive without another window having to take the focus.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(frame.get(), &deactivate);
    QPointer<CEditorFrame> closing(editor);
    editor->close();
    // The window is deleted some time after close returns. The menu is looked at only when it is
    // really gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(popup("&Search"), nullptr);
    // The bar must have been replaced by the shell's and not just emptied. The pointer is asserted
    // because the next line reads the popup's entries.
    ASSERT_NE(popup("&Window"), nullptr);
    EXPECT_EQ(entries(popup("&Window")).first(), QStringLiteral("&Tile=20570"));
    EXPECT_NE(popup("&File"), nullptr);
    EXPECT_EQ(entries(popup("&File")).first(), QStringLiteral("&New=20610")) << "ZOLSHELL is back";
    EXPECT_TRUE(frame->router()->query(cmd::Options).enabled) << "Window > Options can be reached";
}

}  // namespace
