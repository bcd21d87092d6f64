// The help window and the search for the help file along ZOLHELP.
#include "platform/ui/help.h"

#include "platform/ui/message_box.h"
#include "platform/win/environment.h"
#include "platform/win/profile.h"
#include "test_app.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zolva::ui {
namespace {

// A Windows directory and a ZOLHELP of the test's own, put back afterwards.
class Help : public ::testing::Test {
protected:
    // The application object comes first because the tests create widgets. Both variables are
    // saved before they are changed. ZOLHELP is then removed, so a test starts without a search
    // path unless it sets one, and a value from the developer's machine cannot lead to a real help
    // file.
    void SetUp() override
    {
        testing::testApp();
        ASSERT_TRUE(root.isValid());
        savedWindir = win::environmentVariable("ZOLVA_WINDIR");
        savedHelp = win::environmentVariable("ZOLHELP");
        QDir(root.path()).mkpath(QStringLiteral("windows"));
        win::setEnvironmentVariable("ZOLVA_WINDIR", path("windows").toStdString());
        win::unsetEnvironmentVariable("ZOLHELP");
    }
    // The help window is shared by the whole process and would otherwise be met by the next test.
    // Closing it leaves a deferred deletion, which needs the explicit sendPostedEvents call
    // because no event loop runs here.
    void TearDown() override
    {
        winHelp(nullptr, {}, HELP_QUIT, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        restore("ZOLVA_WINDIR", savedWindir);
        restore("ZOLHELP", savedHelp);
    }
    // An empty optional means that the variable did not exist. It is unset again rather than set
    // to an empty string, which is a different state.
    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            win::setEnvironmentVariable(name, *value);
        else
            win::unsetEnvironmentVariable(name);
    }
    QString path(const QString& relative) const { return root.path() + QLatin1Char('/') + relative; }
    // Creates the missing directories and replaces a file of the same name, which lets a loop
    // reuse one path. The file is closed, and so written out, by the time the caller gets the
    // path. The open is checked with EXPECT because gtest's ASSERT macros need a function that
    // returns void.
    QString makeFile(const QString& relative, const QByteArray& contents) const
    {
        QDir(root.path()).mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path(relative);
    }
    // A failed ASSERT leaves this helper but not the calling test, which goes on and reports its
    // own mismatch. A null QString is written as an empty value, so the key is then present but
    // empty.
    void setIniHelp(const QString& value) const
    {
        ASSERT_TRUE(win::writeProfileString("ZAVIZE.INI", "MISC", "ZOLHELP", value.toStdString()));
    }

    // gtest builds a new fixture for each test, so each gets an empty directory, which is deleted
    // with the fixture after TearDown.
    QTemporaryDir root;
    std::optional<std::string> savedWindir, savedHelp;
};

// No request ever shows a bare context number: a user cannot do anything with it.
void expectNoContextNumber(const HelpWindow& window)
{
    // Looks at the status line, the body and the title for the word and for a hex prefix. Help
    // texts shown by tests that call this must therefore not use the word "context" in their
    // visible text; the @context directive does no harm, as it is not part of the body.
    for (const QString& text : {window.statusText(), window.bodyText(), window.windowTitle()}) {
        EXPECT_FALSE(text.contains(QStringLiteral("context"), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("0x"))) << text.toStdString();
    }
}

const QByteArray kHelpText =
    "@topic contents\n@title Contents\n@context 0\nSee [[find]].\n"
    "@topic using-help\n@title Using Help\nPress F1.\n"
    "@topic find\n@title Find\n@dialog 1540\n@keywords TABLE\nLooks for text.\n";

TEST_F(Help, SaysPlainlyWhenThereIsNoHelpFile)
{
    // A help file that nothing ships: only ZOLHELP could lead to it.
    EXPECT_TRUE(winHelp(nullptr, QStringLiteral("NOSUCH.HLP"), HELP_CONTEXT, 0x80005208u));
    HelpWindow* window = helpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(window->isWindow());
    // A missing file still opens a window and winHelp still answers true: the user is told in the
    // status line, and the body stays empty.
    EXPECT_FALSE(window->hasHelpFile());
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("There is no help file \"NOSUCH.HLP\"")))
        << window->statusText().toStdString();
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("ZOLHELP")));
    expectNoContextNumber(*window);
    EXPECT_TRUE(window->bodyText().isEmpty());
    // The request is recorded even though no topic could be shown for it.
    EXPECT_EQ(lastHelpContext(), 0x80005208u);
    EXPECT_EQ(lastHelpCommand(), HELP_CONTEXT);
}

TEST_F(Help, ShowsTheTopicOfTheRequestFromTheFileThatZolhelpLeadsTo)
{
    makeFile(QStringLiteral("help/zolshell.hlp"), kHelpText);
    // The first directory does not exist, so the search has to go on past it to the second one
    // after the semicolon.
    win::setEnvironmentVariable("ZOLHELP", path("nowhere").toStdString() + ";" + path("help").toStdString());
    QWidget owner;
    // showHelp takes no owner, so the window gets the current message box owner as its parent. The
    // owner is cleared straight after the call, and the parent checked below must still be the
    // widget.
    setMessageBoxOwner(&owner);
    showHelp(0x80000000u | 1540);
    setMessageBoxOwner(nullptr);
    HelpWindow* window = helpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->hasHelpFile());
    EXPECT_EQ(window->parentWidget(), &owner);
    // The file was made in lower case while the default name is in capitals. The path that comes
    // back carries the spelling found on disk.
    EXPECT_EQ(window->helpFile(), path("help/zolshell.hlp")) << "found without regard to case";
    EXPECT_EQ(lastHelpFile(), path("help/zolshell.hlp"));
    EXPECT_EQ(window->topicName(), QStringLiteral("find"));
    EXPECT_EQ(window->bodyText(), QStringLiteral("Find\n\nLooks for text.\n"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Help - Find"));
    EXPECT_TRUE(window->statusText().isEmpty());

    // The same window takes the next requests.
    struct Case {
        const char* what;
        unsigned command;
        std::uint32_t data;
        const char* key;
        const char* topic;
        const char* status;  // what the line above the topic says
    };
    // The rows run in order on one window, so each must also clear what the one before left: the
    // row after "WHERE" expects an empty status line again. An unknown context goes quietly to the
    // contents, while an unknown word says so, because the user can recognise a word. "tab"
    // reaches find through its key word TABLE. The last context sent is 0x11111111, which the
    // check after the loop relies on.
    const Case cases[] = {
        {"an unknown context: the contents", HELP_CONTEXT, 0x80004028u, "", "contents", ""},
        {"the program's own 'context' request", HELP_CONTEXT, 0x11111111u, "", "contents", ""},
        {"the contents", HELP_INDEX, 0, "", "contents", ""},
        {"help on help", HELP_HELPONHELP, 1, "", "using-help", ""},
        {"a key word", HELP_PARTIALKEY, 0, "tab", "find", ""},
        {"an unknown word", HELP_PARTIALKEY, 0, "WHERE", "contents",
         "No help topic tells of \"WHERE\"; here are the contents."},
        {"no word", HELP_PARTIALKEY, 0, "", "contents", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // winHelp has two forms: a key word request passes a string, the others a number.
        if (c.command == HELP_PARTIALKEY)
            EXPECT_TRUE(winHelp(&owner, {}, c.command, QString::fromLatin1(c.key)));
        else
            EXPECT_TRUE(winHelp(&owner, {}, c.command, c.data));
        EXPECT_EQ(helpWindow(), window);
        EXPECT_EQ(window->topicName(), QString::fromLatin1(c.topic));
        EXPECT_FALSE(window->bodyText().isEmpty());
        EXPECT_EQ(window->statusText(), QString::fromLatin1(c.status));
        expectNoContextNumber(*window);
    }
    EXPECT_EQ(lastHelpContext(), 0x11111111u) << "only a context request changes the context";

    // A link leads to its topic, Back to the one before.
    EXPECT_TRUE(winHelp(&owner, {}, HELP_INDEX, 0));
    EXPECT_TRUE(window->showNamedTopic(QStringLiteral("find")));
    EXPECT_EQ(window->topicName(), QStringLiteral("find"));
    // A failed jump must leave the topic and the history alone. If it were recorded, the single
    // step back below could end on find instead of the contents.
    EXPECT_FALSE(window->showNamedTopic(QStringLiteral("nowhere")));
    window->back();
    EXPECT_EQ(window->topicName(), QStringLiteral("contents"));

    EXPECT_TRUE(winHelp(&owner, {}, HELP_QUIT, 0));
    // The closed window is deleted later, so the deletion is delivered by hand before asking
    // whether the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(helpWindow(), nullptr);
}

TEST_F(Help, AHelpFileThatIsNotInstalledGivesWayToTheShellsHelp)
{
    makeFile(QStringLiteral("help/ZOLSHELL.HLP"), kHelpText);
    win::setEnvironmentVariable("ZOLHELP", path("help").toStdString());
    // The named file is absent, so the default help file is opened in its place. The key word is
    // carried over to it, and the status line tells of the exchange.
    EXPECT_TRUE(winHelp(nullptr, QStringLiteral("langref.hlp"), HELP_PARTIALKEY, QStringLiteral("TABLE")));
    ASSERT_NE(helpWindow(), nullptr);
    EXPECT_EQ(helpWindow()->helpFile(), path("help/ZOLSHELL.HLP"));
    EXPECT_EQ(helpWindow()->topicName(), QStringLiteral("find")) << "the word looked up there";
    EXPECT_EQ(helpWindow()->statusText(),
              QStringLiteral("There is no help file \"langref.hlp\": the workbench's help is shown instead."));

    // One that is there (found along ZOLHELP by its bare name) is shown itself.
    makeFile(QStringLiteral("help/langref.hlp"), "@topic contents\n@title Language\n@keywords TABLE\nTABLE FILE.\n");
    // The same request as before now finds the new file, so the earlier fallback must not be
    // remembered. The notice about the missing file has to go as well.
    EXPECT_TRUE(winHelp(nullptr, QStringLiteral("langref.hlp"), HELP_PARTIALKEY, QStringLiteral("TABLE")));
    EXPECT_EQ(helpWindow()->helpFile(), path("help/langref.hlp"));
    EXPECT_EQ(helpWindow()->topicTitle(), QStringLiteral("Language"));
    EXPECT_TRUE(helpWindow()->statusText().isEmpty());
}

TEST_F(Help, EscapeClosesTheHelpWindow)
{
    const QString file = makeFile(QStringLiteral("zolshell.hlp"), kHelpText);
    // A full path is passed, so the file is found although ZOLHELP is unset.
    EXPECT_TRUE(winHelp(nullptr, file, HELP_INDEX, 0));
    HelpWindow* window = helpWindow();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The key goes to the widget that has the focus, as it would from a real keyboard. A child
    // widget that swallowed Escape would thus fail the test; the window itself is the target when
    // nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(helpWindow(), nullptr);
}

TEST_F(Help, AFileThatCannotBeShownIsNamedWithWhatIsWrong)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* says;
    };
    // The first two faults are the parser's own messages put after the file name. The third comes
    // after twelve good lines and still leaves no topic to show.
    const Case cases[] = {
        {"a binary file", QByteArray("?_\x03\0\0\0", 6), "cannot be shown: the file is not a text file."},
        {"plain text", "Welcome to the workbench.\n", "cannot be shown: line 1: text before the first @topic."},
        {"a broken link", kHelpText + "[[nowhere]]\n", "cannot be shown: line 13: a link to the topic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rounds write different contents to one path and expect different messages, so the
        // file has to be read again for each request.
        const QString file = makeFile(QStringLiteral("bad.hlp"), c.bytes);
        EXPECT_TRUE(winHelp(nullptr, file, HELP_PARTIALKEY, QStringLiteral("TABLE")));
        ASSERT_NE(helpWindow(), nullptr);
        // Unlike a missing file, a malformed one counts as present; what is wrong with it stands
        // in the status line.
        EXPECT_TRUE(helpWindow()->hasHelpFile());
        // Both values go into one arg call, so a percent sign in the temporary path is not taken
        // for a place to fill in.
        EXPECT_TRUE(
            helpWindow()->statusText().contains(QStringLiteral("\"%1\" %2").arg(file, QString::fromLatin1(c.says))))
            << helpWindow()->statusText().toStdString();
        EXPECT_TRUE(helpWindow()->bodyText().isEmpty());
    }
}

TEST_F(Help, OpensBesideItsOwnerAndNeverOverItsMenuBar)
{
    const QString file = makeFile(QStringLiteral("zolshell.hlp"), kHelpText);
    // The available area leaves out task bars and the like, and the sample frames are placed in
    // relation to it so that they suit any screen size.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QRect owner;  // null: maximised
    };
    // The owner takes the left third of the screen, then the right third, then all of it. The
    // third case has nowhere free beside the frame, so there the menu bar is what must stay
    // uncovered.
    const Case cases[] = {
        {"room on the right", QRect(area.left(), area.top(), area.width() / 3, area.height() / 2)},
        {"room on the left only", QRect(area.right() - area.width() / 3, area.top() + 10, area.width() / 3, 200)},
        {"a frame that fills the screen", QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMainWindow owner;
        owner.menuBar()->addMenu(QStringLiteral("&File"));
        if (c.owner.isNull()) {
            owner.showMaximized();
        } else {
            owner.setGeometry(c.owner);
            owner.show();
        }
        // Frame sizes are known once the window system has shown the window, so the test waits
        // here before help is placed beside it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        EXPECT_TRUE(winHelp(&owner, file, HELP_INDEX, 0));
        HelpWindow* window = helpWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const QRect help = window->frameGeometry();
        const QRect frame = owner.frameGeometry();
        EXPECT_TRUE(area.contains(help)) << "on the screen";
        // The menu bar's position is relative to its window. It is mapped to the screen, because
        // the frame geometry it is compared with uses screen coordinates.
        const QRect menu(owner.menuBar()->mapToGlobal(QPoint(0, 0)), owner.menuBar()->size());
        EXPECT_FALSE(help.intersects(menu)) << "the menu bar stays free";
        // Standing clear of the whole frame is asked for if the rest of the width can hold the
        // help window. On a screen 1200 wide, a frame of 400 leaves 800, enough for a help window
        // of 600; a maximised frame leaves nothing and skips this check.
        if (area.width() - frame.width() >= help.width()) {
            EXPECT_FALSE(help.intersects(frame)) << "beside the frame";
        }
        // The window is closed in each round, so the next owner gets a new one, placed afresh, and
        // none is left when this round's owner is destroyed.
        winHelp(nullptr, {}, HELP_QUIT, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Help, RefusesACommandItDoesNotKnow)
{
    // An unknown command is refused before a window is opened. The null check also counts on the
    // TearDown of earlier tests having closed theirs.
    EXPECT_FALSE(winHelp(nullptr, {}, 0x0999, 0));
    EXPECT_EQ(helpWindow(), nullptr);
}

TEST_F(Help, FindsTheHelpFileAlongTheDirectoriesOfZolhelp)
{
    // The two files differ in spelling, so an expected path shows which directory was taken. Their
    // contents are no valid help text, which does not matter as they are located and not parsed.
    makeFile(QStringLiteral("a/ZOLSHELL.HLP"), "a");
    makeFile(QStringLiteral("b/ZolShell.hlp"), "b");
    const QString a = path("a"), b = path("b"), none = path("none");
    struct Case {
        const char* name;
        std::optional<QString> ini;       // [MISC] ZOLHELP, none for no key
        std::optional<QString> variable;  // ZOLHELP, none for unset
        QString expected;
    };
    // The INI key goes before the variable, and an empty key or an unset reference falls back to
    // the variable. In a list the first directory that holds the file wins: with none;b;a it is b.
    // If no directory holds it, the last candidate is answered anyway, so there is a name to
    // report. A closing slash or backslash is not doubled, and "X:" gets no separator, giving
    // X:ZOLSHELL.HLP.
    const std::vector<Case> cases = {
        {"nothing set: the name alone", std::nullopt, std::nullopt, QStringLiteral("ZOLSHELL.HLP")},
        {"the variable when the key is missing", std::nullopt, b, b + QStringLiteral("/ZolShell.hlp")},
        {"the key before the variable", a, b, a + QStringLiteral("/ZOLSHELL.HLP")},
        {"the first directory that holds it", none + QLatin1Char(';') + b + QLatin1Char(';') + a, std::nullopt,
         b + QStringLiteral("/ZolShell.hlp")},
        {"none holds it: the last candidate", none + QLatin1Char(';') + none + QStringLiteral("2/"), std::nullopt,
         none + QStringLiteral("2/ZOLSHELL.HLP")},
        {"a trailing backslash is a separator", a + QLatin1Char('\\'), std::nullopt,
         a + QStringLiteral("/ZOLSHELL.HLP")},
        {"a drive takes the name directly", QStringLiteral("X:"), std::nullopt, QStringLiteral("X:ZOLSHELL.HLP")},
        {"a %NAME% key is expanded", QStringLiteral("%ZOLHELP%"), a, a + QStringLiteral("/ZOLSHELL.HLP")},
        {"%ZOLHELP% unset: nothing", QStringLiteral("%ZOLHELP%"), std::nullopt, QStringLiteral("ZOLSHELL.HLP")},
        {"an unset %NAME% falls back to ZOLHELP", QStringLiteral("%NOSUCHVARIABLE%"), b,
         b + QStringLiteral("/ZolShell.hlp")},
        {"an empty key falls back to ZOLHELP", QString(), a, a + QStringLiteral("/ZOLSHELL.HLP")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The INI file outlives a round, so the key of the round before is removed first;
        // otherwise a case without a key would still see it.
        win::deleteProfileKey("ZAVIZE.INI", "MISC", "ZOLHELP");
        if (c.ini)
            setIniHelp(*c.ini);
        if (c.variable)
            win::setEnvironmentVariable("ZOLHELP", c.variable->toStdString());
        else
            win::unsetEnvironmentVariable("ZOLHELP");
        EXPECT_EQ(findHelpFile(), c.expected);
    }
}

TEST_F(Help, ExpandsReferencesAndAnswersNothingForAnUnsetOne)
{
    win::setEnvironmentVariable("ZOLHELP", "/srv/help");
    struct Case {
        const char* text;
        const char* expanded;
    };
    // One unset reference empties the whole result: "/a;%NOSUCHVARIABLE%" gives nothing, not
    // "/a;". A lone percent sign stays as it is, and two references side by side are both
    // expanded, so the "%%" between them is not read as an escape.
    const Case cases[] = {
        {"%ZOLHELP%;/opt", "/srv/help;/opt"}, {"%ZOLHELP%%ZOLHELP%", "/srv/help/srv/help"},
        {"/a;%NOSUCHVARIABLE%", ""},          {"100%", "100%"},
        {"no references", "no references"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(expandEnvironment(QString::fromUtf8(c.text)), QString::fromUtf8(c.expanded));
    }
}

TEST_F(Help, TheCallerMayExpandWithTheEnginesVariables)
{
    makeFile(QStringLiteral("engine/ZOLSHELL.HLP"), "e");
    setIniHelp(QStringLiteral("%HELPDIR%"));
    const QString dir = path("engine");
    // The function passed in replaces the expansion from the environment. It answers for exactly
    // "%HELPDIR%" and gives an empty string otherwise, so the file is found only if the INI value
    // reaches it unexpanded. ZOLHELP is unset here and cannot help.
    const QString found = findHelpFile(QStringLiteral("ZOLSHELL.HLP"), [&](const QString& text) {
        return text == QStringLiteral("%HELPDIR%") ? dir : QString();
    });
    EXPECT_EQ(found, dir + QStringLiteral("/ZOLSHELL.HLP"));
}

}  // namespace
}  // namespace zolva::ui
