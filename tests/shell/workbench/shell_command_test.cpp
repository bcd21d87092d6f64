// Reading the engine's shell command lines: verbs in any case, mode and action
// words in upper case only, the text after a verb; and the frame carrying SHOW out.
#include "shell_test_app.h"

#include "shell/shell_command.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_ids.h"

#include "platform/ui/posted.h"

#include <gtest/gtest.h>

#include <memory>

using zolva::workbench::CShellFrame;

namespace {

using zolva::shell::parseShellCommand;
using zolva::shell::ShellCommand;
using Kind = ShellCommand::Kind;
using Action = ShellCommand::OutputAction;
namespace sh = zolva::shell;

// Nothing and Unrecognised are different results: a SHOW with an unknown mode word is Nothing, a
// SHOW with no word at all is Unrecognised. SHOW and STATBAR are read with or without SHELL before
// them, whereas TITLE, SHUTDOWN, TERMINATE and VIEW need it.
TEST(ShellCommandTest, LinesReadAsTheirVerbs)
{
    struct Case {
        const char* line;
        Kind kind;
        int showCommand = 0;  // Show: the show command; View: the manager's command
        const char* text = "";
    };
    // One separator after the verb is dropped and further ones belong to the text. In the TITLE
    // row with three blanks two of them remain, while the blanks at the end are cut off.
    const Case cases[] = {
        {"SHELL SHOW MIN", Kind::Show, sh::SW_SHOWMINNOACTIVE},
        {"SHELL SHOW MAX", Kind::Show, sh::SW_SHOWMAXIMIZED},
        {"show normal", Kind::Nothing},  // the verb in any case, the mode word upper case only
        {"SHOW NORMAL", Kind::Show, sh::SW_SHOWNORMAL},
        {"shell show max", Kind::Nothing},
        {"SHELL SHOW SIDEWAYS", Kind::Nothing},
        {"SHELL SHOW", Kind::Unrecognised},
        {"SHOW", Kind::Unrecognised},
        {"SHELL STATBAR Running the report", Kind::StatBar, 0, "Running the report"},
        {"statbar  two blanks", Kind::StatBar, 0, " two blanks"},
        {"STATBAR", Kind::StatBar, 0, ""},
        {"SHELL STATBAR", Kind::StatBar, 0, ""},
        {"SHELL TITLE   My title   ", Kind::Title, 0, "  My title"},
        {"Shell Title Sales", Kind::Title, 0, "Sales"},
        {"TITLE Sales", Kind::Unrecognised},
        {"SHELL SHUTDOWN", Kind::Shutdown},
        {"SHUTDOWN", Kind::Unrecognised},
        {"shell terminate", Kind::Terminate},
        {"TERMINATE", Kind::Unrecognised},
        {"SHELL VIEW ADHOC", Kind::View, sh::cmd::ViewAdhoc},
        {"shell view APPLICATION", Kind::View, sh::cmd::ViewApplication},
        {"SHELL VIEW adhoc", Kind::Unrecognised},
        {"SHELL VIEW", Kind::Unrecognised},
        {"VIEW ADHOC", Kind::Unrecognised},
        {"SHELL", Kind::Unrecognised},
        {"SHELL DANCE", Kind::Unrecognised},
        {"WORKBENCH", Kind::Unrecognised},
        {"APPLICATION", Kind::Unrecognised},
        {"APPLICATION OPEN SALES", Kind::Application},
        {"workbench REPORT BUTTON SHOW", Kind::Workbench},
        {"", Kind::Unrecognised},
        {" ,\t", Kind::Unrecognised},
        {"FROB", Kind::Unrecognised},
        {"OUTPUT WRITE Hello, world", Kind::Output, 0, "Hello, world"},
        {"INPUT WRITE x", Kind::Output, 0, "x"},
        {"OUTPUT WRITE", Kind::Output, 0, ""},
        {"output write lower", Kind::Output, 0, ""},  // the action word is upper case only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ShellCommand command = parseShellCommand(QString::fromLatin1(c.line));
        EXPECT_EQ(command.kind, c.kind);
        // Each kind is checked only for the field that goes with it; what the other fields hold is
        // left open.
        if (c.kind == Kind::Show) {
            EXPECT_EQ(command.showCommand, c.showCommand);
        }
        if (c.kind == Kind::View) {
            EXPECT_EQ(command.viewCommand, c.showCommand) << "the manager's menu command";
        }
        // The action is part of the condition because the row with the lower-case write is still
        // of kind Output but names no Write action, so its text is not compared.
        if (c.kind == Kind::StatBar || c.kind == Kind::Title ||
            (c.kind == Kind::Output && command.outputAction == Action::Write)) {
            EXPECT_EQ(command.text, QString::fromLatin1(c.text));
        }
    }
}

TEST(ShellCommandTest, OutputActionsAndTheirShowModes)
{
    struct Case {
        const char* line;
        Action action;
        int showCommand;
    };
    // MIN means SW_SHOWMINIMIZED for the output window, but SW_SHOWMINNOACTIVE for the shell
    // itself in the table above. A missing or unknown mode word gives 0 and the action remains
    // Show. INPUT is read like OUTPUT.
    const Case cases[] = {
        {"OUTPUT SHOW", Action::Show, 0},
        {"OUTPUT SHOW NORMAL", Action::Show, sh::SW_SHOWNORMAL},
        {"OUTPUT SHOW MIN", Action::Show, sh::SW_SHOWMINIMIZED},
        {"OUTPUT SHOW MAX", Action::Show, sh::SW_SHOWMAXIMIZED},
        {"OUTPUT SHOW max", Action::Show, 0},
        {"OUTPUT CLEAR", Action::Clear, 0},
        {"INPUT CLOSE", Action::Close, 0},
        {"OUTPUT show", Action::Other, 0},
        {"OUTPUT", Action::Other, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ShellCommand command = parseShellCommand(QString::fromLatin1(c.line));
        EXPECT_EQ(command.kind, Kind::Output);
        EXPECT_EQ(command.outputAction, c.action);
        EXPECT_EQ(command.showCommand, c.showCommand);
    }
}

TEST(ShellCommandTest, WorkbenchAndApplicationWordsAreCountedAndPadded)
{
    // WORKBENCH yields exactly four words, with empty ones filling up the two that are missing.
    const ShellCommand workbench = parseShellCommand(QStringLiteral("WORKBENCH SAVE f.zex"));
    EXPECT_EQ(workbench.words, (QStringList{"SAVE", "f.zex", "", ""}));
    // APPLICATION yields three, so the fourth word, more, is dropped. A comma, a tab and a blank
    // separate words equally.
    const ShellCommand application = parseShellCommand(QStringLiteral("APPLICATION,VIEW\tICONIC extra more"));
    EXPECT_EQ(application.words, (QStringList{"VIEW", "ICONIC", "extra"}));
}

TEST(ShellCommandTest, TheTextStartsOneSeparatorPastTheVerbWhereverItFirstStands)
{
    // The verb is found in the line whatever its case; its first occurrence counts.
    EXPECT_EQ(parseShellCommand(QStringLiteral("shell statbar a STATBAR b")).text, QStringLiteral("a STATBAR b"));
    // Only the comma right after the verb is taken as the separator; the one between x and y stays
    // in the text.
    EXPECT_EQ(parseShellCommand(QStringLiteral("SHELL,STATBAR,x,y")).text, QStringLiteral("x,y"));
}

// The frame carries the SHOW verb out with the show command it names.
TEST(ShellCommandFrameTest, ShowSetsTheFramesStateAndAnUnknownModeLeavesIt)
{
    testApp();
    ShellTestPlace place;
    // Created after the place and so destroyed before it, while the folders it may use still
    // exist.
    auto frame = std::make_unique<CShellFrame>(&testApp());
    frame->show();
    struct Case {
        const char* line;
        Qt::WindowStates state;
    };
    // The rows build on each other: SIDEWAYS expects the maximised state left by the row before
    // it, so they cannot be reordered freely.
    const Case cases[] = {
        {"SHELL SHOW MAX", Qt::WindowMaximized},  {"SHOW SIDEWAYS", Qt::WindowMaximized},
        {"show NORMAL", Qt::WindowNoState},       {"SHOW MIN", Qt::WindowMinimized},
        {"SHELL SHOW NORMAL", Qt::WindowNoState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        zolva::ui::postMessage(frame.get(), sh::WM_SHELLCOMMAND, 0, 0, QString::fromLatin1(c.line));
        // The message is only queued by the line above, so the frame acts on it during this call.
        QCoreApplication::processEvents();
        // The mask drops other state bits, such as the active one, which depend on the window
        // system and not on the command.
        EXPECT_EQ(frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), c.state);
    }
    EXPECT_TRUE(place.boxes.empty());
}

}  // namespace
