// The application object: start-up writes ZAVIZE.INI and a second start-up
// reads it back; end to end, the shell runs a procedure through the engine
// program and closing the shell ends it.
#include "shell_test_app.h"

#include "shell/command_dialogs.h"
#include "shell/output_wnd.h"
#include "shell/workbench/shell_frame.h"
#include "shell/workbench/workbench_tools.h"
#include "shell/shell_ids.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"

#include "platform/engineif/czolva.h"
#include "platform/engineif/engine_process.h"
#include "platform/ui/help.h"
#include "platform/win/profile.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

using zolva::workbench::CShellApp;
using zolva::workbench::CShellFrame;
using zolva::workbench::RegisterWorkbenchTools;

using zolva::shell::shellSettings;

namespace {

// One application object serves all the tests, since Qt allows only one at a time. Settings
// changed on it last beyond a test and have to be put back.
std::unique_ptr<CShellApp> theTestApp;

class ShellAppEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // Qt keeps referring to argc and argv for as long as the application lives, so they are
        // static and outlast this function. The name is a writable array because argv holds
        // non-const pointers.
        static int argc = 1;
        static char name[] = "zolshell";
        static char* argv[] = {name, nullptr};
        // The tools are registered before the application object exists, so they are in place for
        // every start-up that follows.
        RegisterWorkbenchTools();
        theTestApp = std::make_unique<CShellApp>(argc, argv);
    }
    // Destroys the application while the program is still running normally, not among the static
    // objects at exit, where the order is hard to control.
    void TearDown() override { theTestApp.reset(); }
};

// The initialiser registers the environment before main begins, and the variable exists only for
// that effect. The test framework takes ownership, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new ShellAppEnvironment);

}  // namespace

// Defined outside the unnamed namespace so that the other test sources can link to it. It may be
// called only between SetUp and TearDown; before or after that the pointer is null.
CShellApp& testApp()
{
    return *theTestApp;
}

namespace {

QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll());
}

// The sections and keys of a profile file, in the order they stand:
// "[Section]" lines and the keys under them.
QStringList profileLayout(const QString& text)
{
    QStringList layout;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        // Splitting at the newline leaves a carriage return at the end of a line with Windows line
        // ends; trimming removes it.
        const QString line = raw.trimmed();
        // A line such as ShowOutput=1 yields ShowOutput. Lines without an equals sign, or with
        // nothing before it, are left out.
        if (line.startsWith(QLatin1Char('[')))
            layout << line;
        else if (const qsizetype equals = line.indexOf(QLatin1Char('=')); equals > 0)
            layout << line.left(equals);
    }
    return layout;
}

TEST(ShellAppTest, FreshStartWritesTheSettingsAndTheNextStartReadsThemBack)
{
    ShellTestPlace place;
    CShellApp& app = testApp();
    // The message is built only on failure, and a start that failed without a box would leave the
    // list empty, so front() is guarded.
    ASSERT_TRUE(app.InitInstance()) << (place.boxes.empty() ? "" : place.boxes.front().text.toStdString());
    CShellFrame* frame = app.mainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(app.showCommand(), zolva::shell::SW_SHOWMAXIMIZED) << "MaximizeOnStartup defaults to 1";
    EXPECT_EQ(frame->outputWindow(), nullptr) << "ShowOutput defaults to 0";
    frame->show();
    frame->move(40, 30);
    frame->resize(640, 480);
    // The window system may apply the new size some time after the call. Leaving before that would
    // save a size other than the 640 by 480 expected below.
    waitFor([&] { return frame->size() == QSize(640, 480); });
    // Both settings are turned to the opposite of their defaults, so the second start can show the
    // expected state only by reading the file.
    shellSettings()->SetShowOutput(1);
    shellSettings()->SetMaximizeOnStartup(0);
    // The settings and the frame's position are written by the time this returns, which is why the
    // file is read straight after it.
    app.ExitInstance();

    const QString ini = readAll(place.iniPath());
    ASSERT_FALSE(ini.isEmpty()) << "no ZAVIZE.INI in " << place.windowsDir().toStdString();
    // A file made from scratch holds the settings' sections and keys in the
    // order they are saved, and nothing else.
    const QStringList expected = {"[MinOnRun]",
                                  "WinFormEdit",
                                  "WinFormRun",
                                  "WinZexRun",
                                  "[Shell]",
                                  "Hmenu",
                                  "Browser",
                                  "Iconic",
                                  "FontName",
                                  "FontSize",
                                  "FontAttrib",
                                  "TblCont",
                                  "ShowOutput",
                                  "EmrOn",
                                  "Experience",
                                  "SSMBWyd",
                                  "SSMBWinform",
                                  "SSMBLink",
                                  "SSMBMaster",
                                  "SSMBTable",
                                  "SSMBDefine",
                                  "SSMBGraph",
                                  "SSMBBrowse",
                                  "SSMBFiledef",
                                  "SSMBJoin",
                                  "SSMBSet",
                                  "SSMBUse",
                                  "SSMBLet",
                                  "SSMBQuery",
                                  "SSMBZDX",
                                  "OpenLastApplication",
                                  "SortedFieldList",
                                  "AppViewZolexec",
                                  "AppViewMaster",
                                  "LastApplication",
                                  "AdhocView",
                                  "MasterSuffix",
                                  "RetrievalLimit",
                                  "[HSTable]",
                                  "FrmViaPrt",
                                  "[Shell Window Positions]",
                                  "MaximizeOnStartup",
                                  "SaveWindowPositions",
                                  "UseSavedPositions",
                                  "SavePosMainWindow",
                                  "SavePosAppManager",
                                  "SavePosAppViewer",
                                  "SavePosTaskViewer",
                                  "SavePosTool",
                                  "SaveCommentTool",
                                  "SavePosBrowserTool",
                                  "[Table]",
                                  "FontName",
                                  "FontSize",
                                  "FontStyle",
                                  "FontColor",
                                  "[AutoSave]",
                                  "SaveZexes"};
    // Compared as an ordered list and not as a set: FontName and FontSize stand under both [Shell]
    // and [Table], and only their place tells them apart.
    EXPECT_EQ(profileLayout(ini), expected) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("ShowOutput=1"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("40 30 640 480"))) << ini.toStdString();

    ASSERT_TRUE(app.InitInstance());
    // The frame is fetched again, because the pointer from before ExitInstance belongs to the
    // first start.
    frame = app.mainFrame();
    EXPECT_EQ(app.showCommand(), zolva::shell::SW_SHOWNORMAL);
    EXPECT_NE(frame->outputWindow(), nullptr) << "ShowOutput was saved on";
    // The null test is repeated because the expectation above it does not end the test, and a
    // missing window would otherwise be dereferenced.
    EXPECT_TRUE(frame->outputWindow() != nullptr && frame->outputWindow()->isMinimized());
    EXPECT_EQ(frame->size(), QSize(640, 480));
    EXPECT_EQ(frame->pos(), QPoint(40, 30));
    app.ExitInstance();
}

TEST(ShellAppTest, TheFrameIsShownAndTakesInputBeforeTheSplashPeriodWhateverTheSplashSetting)
{
    struct Case {
        const char* what;
        const char* ini;  // null: no ZAVIZE.INI
    };
    const Case cases[] = {
        {"the splash shown", nullptr},
        {"SPLASH=0", "[DEBUG]\nSPLASH=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellTestPlace place;
        if (c.ini != nullptr) {
            // The file is closed when this block ends, so its text is on disk before InitInstance
            // reads it.
            QFile ini(place.iniPath());
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(c.ini);
        }
        CShellApp& app = testApp();
        // A splash period far longer than the wait below: the frame shows once start-up is
        // through, never after the splash's timer.
        app.setSplashPeriod(10 * 60 * 1000);
        ASSERT_TRUE(app.InitInstance());
        CShellFrame* frame = app.mainFrame();
        // No events have been processed since start-up, so this sees what InitInstance itself did;
        // the wait below lets the posted work run.
        EXPECT_FALSE(frame->isVisible()) << "start-up itself never shows the frame";
        EXPECT_TRUE(waitFor([&] { return frame->isVisible() && frame->isActiveWindow(); }));
        // Usable: a key reaches it (F1 opens the help window).
        QTest::keyClick(frame, Qt::Key_F1);
        EXPECT_NE(zolva::ui::helpWindow(), nullptr);
        EXPECT_EQ(app.splashWindow(), nullptr) << "the splash window has gone";
        // Closes the help window, so that the next case cannot pass its F1 check with the window
        // left from this one.
        zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
        app.ExitInstance();
        // The application is shared, so the long period would otherwise carry over into later
        // tests.
        app.setSplashPeriod(CShellApp::kSplashPeriodMs);
    }
}

TEST(ShellAppStartTest, TheMaximiseSettingTurnsTheShowCommandUnlessStartedMinimisedInactive)
{
    namespace sh = zolva::shell;
    struct Case {
        const char* what;
        int startup;
        const char* maximize;  // the MaximizeOnStartup text in the file, or none
        int shown;
    };
    // The setting turns both a normal and a minimised start into a maximised one. Only the start
    // that is minimised and not active keeps its command, even with the setting at 1.
    const Case cases[] = {
        {"default setting", sh::SW_SHOWNORMAL, nullptr, sh::SW_SHOWMAXIMIZED},
        {"setting off", sh::SW_SHOWNORMAL, "0", sh::SW_SHOWNORMAL},
        {"started minimised, not active", sh::SW_SHOWMINNOACTIVE, "1", sh::SW_SHOWMINNOACTIVE},
        {"started minimised", sh::SW_SHOWMINIMIZED, "1", sh::SW_SHOWMAXIMIZED},
    };
    CShellApp& app = testApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellTestPlace place;
        // With a null text the key is not written at all, so the first case tests the default and
        // not a stored value.
        if (c.maximize != nullptr) {
            ASSERT_TRUE(zolva::win::writeProfileString("ZAVIZE.INI", "Shell Window Positions", "MaximizeOnStartup",
                                                       c.maximize));
        }
        app.setStartupShowCommand(c.startup);
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(app.showCommand(), c.shown);
        app.ExitInstance();
    }
    app.setStartupShowCommand(zolva::shell::SW_SHOWNORMAL);
}

TEST(ShellAppStartTest, AnEngineProgramThatCannotBeStartedStopsStartUpWithTheLoadError)
{
    ShellTestPlace place;
    CShellApp& app = testApp();
    // The path lies in the test's own temporary folder, where no such file was made, so the start
    // fails on any machine.
    app.setEngineProgram(QDir(place.tempDir()).filePath(QStringLiteral("no-such-zavize")));
    const bool started = app.InitInstance();
    // The program is reset before anything is checked, because a failing ASSERT below would leave
    // the test and hand the bad path on to later ones.
    app.setEngineProgram({});
    EXPECT_FALSE(started);
    EXPECT_EQ(app.mainFrame(), nullptr) << "no frame is made without the engine";
    EXPECT_EQ(app.engine(), nullptr);
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text, zolva::shell::shellText(zolva::shell::str::LoadError));
    EXPECT_EQ(place.boxes[0].caption, QStringLiteral("Load Error # 2"));
    EXPECT_EQ(place.boxes[0].style & zolva::ui::MB_ICONMASK, zolva::ui::MB_ICONSTOP);
    EXPECT_NE(place.boxes[0].style & zolva::ui::MB_TASKMODAL, 0u);
    EXPECT_EQ(zolva::ui::messageBoxOwner(), nullptr) << "the box is owned by no window";
    app.ExitInstance();
}

// A procedure of our own: the status line and output it sends reach the shell.
class EndToEndTest : public testing::Test {
protected:
    // Held by the fixture, so the temporary folder with the procedure remains until the test body,
    // and the engine it starts, are finished.
    ShellTestPlace place;
};

TEST_F(EndToEndTest, ExecRunsAProcedureWhoseStatusAndOutputReachTheShellAndCloseEndsTheEngine)
{
    const QString procedure = QDir(place.tempDir()).filePath(QStringLiteral("HELLO.ZEX"));
    {
        // The inner block closes the file, so the engine, a process of its own, finds the full
        // text.
        QFile file(procedure);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The ZOLSHELL lines act on the shell: one shows the output window and one sets the status
        // line. Each -TYPE line becomes one line of output, so two are expected, and the first
        // line is a comment that yields none.
        file.write(
            "-* A small procedure run from the shell\n"
            "ZOLSHELL OUTPUT SHOW\n"
            "ZOLSHELL STATBAR Sample procedure running\n"
            "-TYPE Hello from the engine\n"
            "-TYPE Second line\n");
    }
    CShellApp& app = testApp();
    ASSERT_TRUE(app.InitInstance()) << (place.boxes.empty() ? "" : place.boxes.front().text.toStdString());
    CShellFrame* frame = app.mainFrame();
    ASSERT_NE(app.engine(), nullptr);
    ASSERT_TRUE(app.engine()->running());
    // Taken now because engine() is null after ExitInstance, while the last check still needs the
    // process id.
    const qint64 pid = app.engine()->processId();
    frame->show();
    // Stands in for the file dialog and answers with the procedure, so the Exec command goes
    // through without a user.
    frame->setCommandDialogs(std::make_unique<ChooseOneFile>(procedure));

    ASSERT_TRUE(frame->router()->route(zolva::shell::cmd::Exec));
    // The output comes from another process at its own pace. Waiting for two lines also makes
    // line(0) and line(1) valid below, and the status text is sent ahead of them.
    ASSERT_TRUE(waitFor([&] { return frame->outputWindow() != nullptr && frame->outputWindow()->lineCount() >= 2; }))
        << "boxes: " << place.boxes.size();
    EXPECT_EQ(frame->GetStatusText(), QStringLiteral("Sample procedure running"));
    EXPECT_EQ(frame->outputWindow()->line(0), QStringLiteral("Hello from the engine"));
    EXPECT_EQ(frame->outputWindow()->line(1), QStringLiteral("Second line"));
    EXPECT_TRUE(waitFor([&] { return !app.engine()->busy(); }));
    EXPECT_TRUE(place.boxes.empty()) << place.boxes.front().text.toStdString();

    // Closing the shell ends the engine program.
    frame->close();
    // The frame object is still there to be asked after close(); the test relies on closing not
    // deleting it.
    EXPECT_TRUE(frame->destroyed());
    app.ExitInstance();
    EXPECT_EQ(app.engine(), nullptr);
    // Signal 0 sends nothing and only asks whether the process exists. An ended child counts as
    // existing until its parent has collected it, so the wait passes only once that is done too.
    EXPECT_TRUE(waitFor([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; })) << "the engine program still runs";
}

}  // namespace
