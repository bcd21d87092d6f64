// The help window and the search for the help file along ZOLHELP.
#include "platform/ui/help.h"

#include "platform/ui/message_box.h"
#include "platform/win/environment.h"
#include "platform/win/profile.h"
#include "test_app.h"

#include <QDir>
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
    void SetUp() override {
        testing::testApp();
        ASSERT_TRUE(root.isValid());
        savedWindir = win::environmentVariable("ZOLVA_WINDIR");
        savedHelp = win::environmentVariable("ZOLHELP");
        QDir(root.path()).mkpath(QStringLiteral("windows"));
        win::setEnvironmentVariable("ZOLVA_WINDIR", path("windows").toStdString());
        win::unsetEnvironmentVariable("ZOLHELP");
    }
    void TearDown() override {
        winHelp(nullptr, {}, HELP_QUIT, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        restore("ZOLVA_WINDIR", savedWindir);
        restore("ZOLHELP", savedHelp);
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) win::setEnvironmentVariable(name, *value);
        else win::unsetEnvironmentVariable(name);
    }
    QString path(const QString& relative) const { return root.path() + QLatin1Char('/') + relative; }
    QString makeFile(const QString& relative, const QByteArray& contents) const {
        QDir(root.path()).mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path(relative);
    }
    void setIniHelp(const QString& value) const {
        ASSERT_TRUE(win::writeProfileString("ZAVIZE.INI", "MISC", "ZOLHELP", value.toStdString()));
    }

    QTemporaryDir root;
    std::optional<std::string> savedWindir, savedHelp;
};

TEST_F(Help, SaysPlainlyWhenThereIsNoHelpFile) {
    showHelp(0x80005208u);
    HelpWindow* window = helpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(window->isWindow());
    EXPECT_FALSE(window->hasHelpFile());
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("There is no help file")));
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("ZOLSHELL.HLP")));
    // The context asked for is named all the same.
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("context 2147504648 [0x80005208]")))
        << window->statusText().toStdString();
    EXPECT_TRUE(window->bodyText().isEmpty());
    EXPECT_EQ(lastHelpContext(), 0x80005208u);
    EXPECT_EQ(lastHelpCommand(), HELP_CONTEXT);
}

TEST_F(Help, ShowsTheFileThatZolhelpLeadsToAtTheContext) {
    makeFile(QStringLiteral("help/zolshell.hlp"), "Welcome to the workbench.\n");
    win::setEnvironmentVariable("ZOLHELP", path("nowhere").toStdString() + ";" + path("help").toStdString());
    QWidget owner;
    setMessageBoxOwner(&owner);
    showHelp(17005);
    setMessageBoxOwner(nullptr);
    HelpWindow* window = helpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->hasHelpFile());
    EXPECT_EQ(window->parentWidget(), &owner);
    EXPECT_EQ(window->helpFile(), path("help/zolshell.hlp")) << "found without regard to case";
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("context 17005 [0x426D]")));
    EXPECT_EQ(window->bodyText(), QStringLiteral("Welcome to the workbench.\n"));
    EXPECT_EQ(lastHelpFile(), path("help/zolshell.hlp"));

    // The same window takes the next request; HELP_QUIT closes it.
    EXPECT_TRUE(winHelp(&owner, {}, HELP_INDEX, 0));
    EXPECT_EQ(helpWindow(), window);
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("the contents")));
    EXPECT_EQ(lastHelpContext(), 17005u) << "only a context request changes the context";
    EXPECT_TRUE(winHelp(&owner, {}, HELP_QUIT, 0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(helpWindow(), nullptr);
}

TEST_F(Help, ABinaryHelpFileIsNamedButNotShown) {
    const QString file = makeFile(QStringLiteral("langref.hlp"), QByteArray("?_\x03\0\0\0", 6));
    EXPECT_TRUE(winHelp(nullptr, file, HELP_PARTIALKEY, QStringLiteral("TABLE")));
    ASSERT_NE(helpWindow(), nullptr);
    EXPECT_TRUE(helpWindow()->hasHelpFile());
    EXPECT_TRUE(helpWindow()->statusText().contains(QStringLiteral("the word \"TABLE\"")));
    EXPECT_TRUE(helpWindow()->bodyText().contains(QStringLiteral("not a text file")));
}

TEST_F(Help, RefusesACommandItDoesNotKnow) {
    EXPECT_FALSE(winHelp(nullptr, {}, 0x0999, 0));
    EXPECT_EQ(helpWindow(), nullptr);
}

TEST_F(Help, FindsTheHelpFileAlongTheDirectoriesOfZolhelp) {
    makeFile(QStringLiteral("a/ZOLSHELL.HLP"), "a");
    makeFile(QStringLiteral("b/ZolShell.hlp"), "b");
    const QString a = path("a"), b = path("b"), none = path("none");
    struct Case {
        const char* name;
        std::optional<QString> ini;       // [MISC] ZOLHELP, none for no key
        std::optional<QString> variable;  // ZOLHELP, none for unset
        QString expected;
    };
    const std::vector<Case> cases = {
        {"nothing set: the name alone", std::nullopt, std::nullopt, QStringLiteral("ZOLSHELL.HLP")},
        {"the variable when the key is missing", std::nullopt, b, b + QStringLiteral("/ZolShell.hlp")},
        {"the key before the variable", a, b, a + QStringLiteral("/ZOLSHELL.HLP")},
        {"the first directory that holds it", none + QLatin1Char(';') + b + QLatin1Char(';') + a, std::nullopt,
         b + QStringLiteral("/ZolShell.hlp")},
        {"none holds it: the last candidate", none + QLatin1Char(';') + none + QStringLiteral("2/"), std::nullopt,
         none + QStringLiteral("2/ZOLSHELL.HLP")},
        {"a trailing backslash is a separator", a + QLatin1Char('\\'), std::nullopt, a + QStringLiteral("/ZOLSHELL.HLP")},
        {"a drive takes the name directly", QStringLiteral("X:"), std::nullopt, QStringLiteral("X:ZOLSHELL.HLP")},
        {"a %NAME% key is expanded", QStringLiteral("%ZOLHELP%"), a, a + QStringLiteral("/ZOLSHELL.HLP")},
        {"%ZOLHELP% unset: nothing", QStringLiteral("%ZOLHELP%"), std::nullopt, QStringLiteral("ZOLSHELL.HLP")},
        {"an unset %NAME% falls back to ZOLHELP", QStringLiteral("%NOSUCHVARIABLE%"), b,
         b + QStringLiteral("/ZolShell.hlp")},
        {"an empty key falls back to ZOLHELP", QString(), a, a + QStringLiteral("/ZOLSHELL.HLP")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win::deleteProfileKey("ZAVIZE.INI", "MISC", "ZOLHELP");
        if (c.ini) setIniHelp(*c.ini);
        if (c.variable) win::setEnvironmentVariable("ZOLHELP", c.variable->toStdString());
        else win::unsetEnvironmentVariable("ZOLHELP");
        EXPECT_EQ(findHelpFile(), c.expected);
    }
}

TEST_F(Help, ExpandsReferencesAndAnswersNothingForAnUnsetOne) {
    win::setEnvironmentVariable("ZOLHELP", "/srv/help");
    struct Case {
        const char* text;
        const char* expanded;
    };
    const Case cases[] = {
        {"%ZOLHELP%;/opt", "/srv/help;/opt"},
        {"%ZOLHELP%%ZOLHELP%", "/srv/help/srv/help"},
        {"/a;%NOSUCHVARIABLE%", ""},
        {"100%", "100%"},
        {"no references", "no references"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(expandEnvironment(QString::fromUtf8(c.text)), QString::fromUtf8(c.expanded));
    }
}

TEST_F(Help, TheCallerMayExpandWithTheEnginesVariables) {
    makeFile(QStringLiteral("engine/ZOLSHELL.HLP"), "e");
    setIniHelp(QStringLiteral("%HELPDIR%"));
    const QString dir = path("engine");
    const QString found = findHelpFile(QStringLiteral("ZOLSHELL.HLP"), [&](const QString& text) {
        return text == QStringLiteral("%HELPDIR%") ? dir : QString();
    });
    EXPECT_EQ(found, dir + QStringLiteral("/ZOLSHELL.HLP"));
}

}  // namespace
}  // namespace zolva::ui
