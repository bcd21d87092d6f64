// The engine program as zolshell's child: a real zavize runs requests, dies,
// is started again, and nothing sent to it is lost without a word.
#include "platform/engineif/engine_process.h"

#include "platform/engineif/czolva.h"
#include "platform/engineif/password_dialog.h"
#include "platform/engineif/report_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/posted.h"
#include "platform/win/directories.h"
#include "test_app.h"
#include "tests/support/odbc_sources.h"
#include "tests/support/test_place.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <dlfcn.h>
#include <signal.h>

using namespace zolva;
using namespace zolva::engineif;
using zolva::engineif::testing::RecordingApplication;
using zolva::engineif::testing::waitUntil;

namespace {

// The index of the first event from `from` on that matches pattern, or -1.
qsizetype indexMatching(const QStringList& events, const QString& pattern, qsizetype from = 0)
{
    const QRegularExpression re(pattern);
    for (qsizetype i = from; i < events.size(); ++i) {
        if (re.match(events[i]).hasMatch())
            return i;
    }
    return -1;
}

class EngineProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousBoxes_ = ui::setMessageBoxHandler([this](const ui::MessageBoxRequest& request) {
            boxes << request.text;
            return boxAnswer;
        });
        engine = std::make_unique<EngineProcess>();
        engine->setProgram(QStringLiteral(ZOLVA_BINDIR "/zavize"));
        engine->setShellArguments({});
        QObject::connect(engine.get(), &EngineProcess::shellCommandLine,
                         [this](const QString& line) { events << "L " + line; });
        QObject::connect(engine.get(), &EngineProcess::engineDone, [this](int status) {
            events << "DONE " + QString::number(status);
            ++dones;
        });
        QObject::connect(engine.get(), &EngineProcess::engineStateChanged, [this](bool busy) { states << busy; });
        QObject::connect(engine.get(), &EngineProcess::engineDied, [this](const QString& why) { died << why; });
        QObject::connect(engine.get(), &EngineProcess::requestRefused,
                         [this](const QString& request, const QString&) { refused << request; });
    }
    void TearDown() override
    {
        engine.reset();
        setShellApplication(nullptr);
        ui::setMessageBoxHandler(previousBoxes_);
    }

    bool startEngine()
    {
        const QString program = engine->program();
        EXPECT_TRUE(QFileInfo(program).isExecutable())
            << "the engine program is built first: " << program.toStdString();
        return engine->start();
    }
    bool waitForDones(int count)
    {
        return waitUntil([&] { return dones >= count; });
    }

    std::unique_ptr<EngineProcess> engine;
    QStringList events;
    int dones = 0;
    QList<bool> states;
    QStringList died;
    QStringList refused;
    QStringList boxes;
    int boxAnswer = ui::IDOK;

private:
    ui::MessageBoxHandler previousBoxes_;
};

TEST_F(EngineProcessTest, RunsAProcedureFileAndLinesAndAnswersEachWithDone)
{
    RecordingApplication application;
    setShellApplication(&application);
    ASSERT_TRUE(startEngine());
    EXPECT_EQ(EngineProcess::instance(), engine.get());
    EXPECT_TRUE(engine->running());
    EXPECT_FALSE(engine->busy());

    EXPECT_TRUE(engine->setSearchPath(QStringLiteral(ZOLVA_EXAMPLES)));
    EXPECT_TRUE(engine->runFile(QStringLiteral("REGIONS")));
    // Lines that begin with a dot, and a line that is only a dot, reach the
    // engine as they are and do not end the block.
    EXPECT_TRUE(engine->runLines({"-TYPE hello", "ZOLSHELL SHELL STATBAR half way\n.", ".TYPE x", "-TYPE after"},
                                 QStringLiteral("EDITOR")));
    EXPECT_TRUE(engine->busy());
    EXPECT_EQ(engine->pendingRequests(), 3);
    ASSERT_TRUE(waitForDones(3));
    EXPECT_FALSE(engine->busy());

    // The search path request, then the procedure found along it: whatever
    // the report engine makes of it, it writes lines and is answered once.
    ASSERT_GE(events.size(), 4);
    EXPECT_EQ(events[0], "DONE 0");
    const qsizetype procedureDone = indexMatching(events, "^DONE [01]$", 1);
    ASSERT_GT(procedureDone, 1);
    for (qsizetype i = 1; i < procedureDone; ++i)
        EXPECT_TRUE(events[i].startsWith("L OUTPUT WRITE ") || events[i].startsWith("L SHELL STATBAR "))
            << events[i].toStdString();
    const QStringList lines = events.mid(procedureDone + 1);
    EXPECT_EQ(lines, (QStringList{"L OUTPUT WRITE hello", "L SHELL STATBAR half way",
                                  "L OUTPUT WRITE (ZOL10405) UNKNOWN COMMAND: . (LINE 3 OF EDITOR)",
                                  "L OUTPUT WRITE (ZOL10405) UNKNOWN COMMAND: .TYPE (LINE 4 OF EDITOR)",
                                  "L OUTPUT WRITE after", "DONE 1"}));
    EXPECT_EQ(engine->lastStatus(), 1);
    EXPECT_EQ(states, (QList<bool>{true, false}));

    // The application's hooks got every shell line but the report file's, which opens a
    // report window, and both states.
    QStringList shellLines;
    for (const QString& event : events) {
        if (event.startsWith("L ") && !event.startsWith("L OUTPUT WRITE REPORT FILE "))
            shellLines << event.mid(2);
    }
    EXPECT_EQ(application.lines, shellLines);
    EXPECT_EQ(application.states, (QList<unsigned>{1, 0}));
    EXPECT_TRUE(died.isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
    // The sample's report went to the viewer's file, which no window took.
    for (const QString& event : events.filter(QRegularExpression("^L OUTPUT WRITE REPORT FILE ")))
        QFile::remove(event.mid(QStringLiteral("L OUTPUT WRITE REPORT FILE ").size()));
}

TEST_F(EngineProcessTest, AKeyboardCommandRunsAsTyped)
{
    ASSERT_TRUE(startEngine());
    // A break with nothing running stops nothing that comes after it.
    engine->sendBreak();
    CZOLVA().BREAKKEY(nullptr);
    EXPECT_TRUE(engine->keyboardCommand(QStringLiteral("-TYPE typed")));
    EXPECT_TRUE(engine->keyboardCommand(QChar(27) + QStringLiteral("FROB")));
    // Answers are read from the event loop: the first request is the one answered.
    EXPECT_EQ(engine->runningRequest(), QStringLiteral("-TYPE typed"));
    ASSERT_TRUE(waitForDones(2));
    EXPECT_EQ(engine->runningRequest(), QString());
    EXPECT_EQ(events,
              (QStringList{"L OUTPUT WRITE typed", "DONE 0",
                           "L OUTPUT WRITE (ZOL10405) UNKNOWN COMMAND: FROB (LINE 1 OF COMMAND LINE)", "DONE 1"}));
    // The session holds the commands sent and what the engine wrote, in the
    // order they went and came.
    EXPECT_EQ(engine->sessionLines(), (QStringList{"> -TYPE typed", "> FROB", "typed",
                                                   "(ZOL10405) UNKNOWN COMMAND: FROB (LINE 1 OF COMMAND LINE)"}));
}

// Server Settings asks the engine what it holds for an interface: the engine has every SQL
// interface through the ODBC driver manager (none without it) and no middleware; the values set
// by SQL ... SET lines come back, the password never. A busy engine is not asked.
TEST_F(EngineProcessTest, ServerInfoTellsTheInterfacesValuesAndNeverThePassword)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    // The driver manager reads these, not the user's own data sources.
    const QByteArray odbcIni = qgetenv("ODBCINI"), odbcSysIni = qgetenv("ODBCSYSINI");
    qputenv("ODBCINI", QFile::encodeName(settings.filePath(QStringLiteral("odbc.ini"))));
    qputenv("ODBCSYSINI", QFile::encodeName(settings.path()));
    ASSERT_TRUE(startEngine());
    void* manager = dlopen("libodbc.so.2", RTLD_NOW | RTLD_LOCAL);
    const bool haveManager = manager != nullptr;
    if (manager != nullptr)
        dlclose(manager);
    if (!haveManager && qEnvironmentVariableIsSet("ZOLVA_CI"))
        ADD_FAILURE() << "libodbc.so.2 is installed by scripts/setup.sh";

    CZOLVA zolva;
    CZOLVA::SERVERINFORECORD record;
    record.server = QStringLiteral("stale");
    EXPECT_EQ(zolva.SERVERINFO(QStringLiteral("SQLODBC"), record), haveManager ? 1 : 0);
    EXPECT_EQ(record.server, QString());
    EXPECT_EQ(zolva.SERVERINFO(QStringLiteral("ZDX"), record), 0);

    // Not connected (no such source), but the values are the engine's from now on.
    const int asked = dones;
    EXPECT_TRUE(engine->keyboardCommand(QStringLiteral("SQL SQLORA SET USER scott/Tiger99@NOSUCHSERVER")));
    EXPECT_TRUE(engine->keyboardCommand(QStringLiteral("SQL SQLODBC SET SOURCE NOSUCHSOURCE")));
    // Asked while those are outstanding, the engine is busy.
    EXPECT_EQ(zolva.SERVERINFO(QStringLiteral("SQLODBC"), record), 0);
    ASSERT_TRUE(waitForDones(asked + 2));
    if (haveManager) {
        ASSERT_EQ(zolva.SERVERINFO(QStringLiteral("SQLORA "), record), 1);
        EXPECT_EQ(record.server, QStringLiteral("NOSUCHSERVER"));
        EXPECT_EQ(record.userId, QStringLiteral("scott"));
        ASSERT_EQ(zolva.SERVERINFO(QStringLiteral("sqlodbc"), record), 1);
        EXPECT_EQ(record.server, QStringLiteral("NOSUCHSOURCE"));
        EXPECT_EQ(record.database, QString());
    }
    for (const QString& line : events)
        EXPECT_FALSE(line.contains(QStringLiteral("Tiger99"))) << line.toStdString();
    for (const QString& line : engine->sessionLines())
        EXPECT_FALSE(line.contains(QStringLiteral("Tiger99")) && !line.startsWith(QStringLiteral("> ")))
            << line.toStdString();
    engine->stop();
    qputenv("ODBCINI", odbcIni);
    qputenv("ODBCSYSINI", odbcSysIni);
    if (odbcIni.isNull())
        qunsetenv("ODBCINI");
    if (odbcSysIni.isNull())
        qunsetenv("ODBCSYSINI");
}

// The auto-connect procedure beside zavize, handed over as a string array the way the master
// pickers' Add to List hands it, writes a master and an access file for each table of the ODBC
// source, in the engine's folder.
TEST_F(EngineProcessTest, TheAutoConnectProcedureWritesTheSourcesMasters)
{
    test::OdbcSources sources;
    if (!sources.ready())
        ZOLVA_SKIP_MISSING() << "libsqliteodbc is not installed";
    int made = -1;
    test::commandOutput({"sqlite3", sources.databasePath(), "CREATE TABLE parts (code VARCHAR(4), qty INTEGER)"},
                        &made);
    ASSERT_EQ(made, 0) << "sqlite3 is installed by scripts/setup.sh";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(startEngine());
    const int before = dones;
    CZOLVA().EXECUTEZEXFROMARRAY({"CD " + folder.path(), "SQL SQLODBC SET SOURCE ZTEST",
                                  QStringLiteral("EX " ZOLVA_BINDIR "/AUTOODBC.ZEX"), "-RUN"});
    ASSERT_TRUE(waitForDones(before + 1));
    QFile master(folder.filePath(QStringLiteral("PARTS.MAS")));
    ASSERT_TRUE(master.open(QIODevice::ReadOnly)) << events.join('\n').toStdString();
    const QByteArray text = master.readAll();
    for (const char* wanted : {"FILENAME=PARTS, SUFFIX=SQLODBC", "ALIAS='code', USAGE=A4", "ALIAS='qty', USAGE=I11"})
        EXPECT_TRUE(text.contains(wanted)) << wanted << "\n" << text.toStdString();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("PARTS.ACX"))));
    engine->stop();
}

// Command > Password as the user meets it: PASS makes the engine ask, the
// password dialog comes up with the typing hidden, and the password reaches
// the engine, which says it is in effect; the password is in no line, box or
// session line. Cancel leaves it.
TEST_F(EngineProcessTest, PassAsksForThePasswordInTheDialogAndTheEngineTakesIt)
{
    ASSERT_TRUE(startEngine());
    struct Case {
        const char* what;
        bool accept;
        const char* said;
    };
    const Case cases[] = {
        {"OK", true, "(ZOL10435) PASSWORD IN EFFECT FOR SECURED FILES"},
        {"Cancel", false, "(ZOL10437) PASSWORD NOT CHANGED: NOT GIVEN"},
    };
    const QString password = QStringLiteral("Pw 7 secret");
    int done = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool dialogSeen = false;
        // The dialog is modal: it is driven from the event loop it runs.
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            driver.stop();
            dialogSeen = true;
            EXPECT_EQ(dialog->edit()->echoMode(), QLineEdit::Password);
            QTest::keyClicks(dialog->edit(), password);
            EXPECT_NE(dialog->edit()->displayText(), password) << "the typing is hidden";
            QTest::keyClick(dialog->edit(), c.accept ? Qt::Key_Return : Qt::Key_Escape);
        });
        driver.start(10);
        ASSERT_TRUE(engine->keyboardCommand(QStringLiteral("PASS")));
        ASSERT_TRUE(waitForDones(++done));
        EXPECT_TRUE(dialogSeen);
        EXPECT_TRUE(events.contains("L OUTPUT WRITE " + QString::fromLatin1(c.said)))
            << events.join('\n').toStdString();
    }
    for (const QStringList& seen : {events, boxes, engine->sessionLines()}) {
        for (const QString& line : seen)
            EXPECT_FALSE(line.contains(password)) << line.toStdString();
    }
    // A password the engine's character set cannot carry is refused, unseen,
    // and the engine is told it was not given.
    engine->setPasswordPrompt([] { return std::optional<QString>(QStringLiteral("\u20AC uro")); });
    ASSERT_TRUE(engine->keyboardCommand(QStringLiteral("PASS")));
    ASSERT_TRUE(waitForDones(++done));
    EXPECT_TRUE(events.contains("L OUTPUT WRITE (ZOL10437) PASSWORD NOT CHANGED: NOT GIVEN"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_FALSE(boxes[0].contains(QStringLiteral("uro")));
    EXPECT_FALSE(engine->answerPassword(QStringLiteral("late"))) << "no prompt waits";
}

// A Run... dialog's parameters follow the procedure's path (CZOLVA::EXECUTEZEX hands "path A=1"):
// they reach the procedure, whose path may hold blanks. A variable it was not given is asked
// for in a dialog; Cancel stops the procedure; a value holding a line end never reaches it.
TEST_F(EngineProcessTest, RunParametersReachTheProcedureAndMissingValuesAreAskedFor)
{
    RecordingApplication application;
    setShellApplication(&application);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("a b")));
    const QString procedure = dir.filePath("a b/zolshell.zex");
    QFile file(procedure);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-TYPE A=&A B=&B\n-TYPE end\n");
    file.close();
    ASSERT_TRUE(startEngine());

    int done = 0;
    CZOLVA().EXECUTEZEX(procedure + " A=1, B='two words'");
    ASSERT_TRUE(waitForDones(++done));
    EXPECT_TRUE(events.contains("L OUTPUT WRITE A=1 B=two words")) << events.join('\n').toStdString();

    // The default prompt: a dialog naming the variable, driven from its own event loop.
    struct Case {
        const char* what;
        bool accept;
        const char* said;
    };
    const Case cases[] = {
        {"OK", true, "L OUTPUT WRITE A=1 B=typed value"},
        {"Cancel", false, "L OUTPUT WRITE (ZOL10490) NO VALUE GIVEN FOR &B: THE PROCEDURE STOPS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        QString label;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            driver.stop();
            label = dialog->labelText();
            dialog->setTextValue(QStringLiteral("typed value"));
            if (c.accept)
                dialog->accept();
            else
                dialog->reject();
        });
        driver.start(10);
        CZOLVA().EXECUTEZEX(procedure + " A=1");
        ASSERT_TRUE(waitForDones(++done));
        EXPECT_EQ(label, QStringLiteral("Value of &&B:"));
        EXPECT_TRUE(indexMatching(events, "^" + QRegularExpression::escape(QString::fromLatin1(c.said))) >= 0)
            << events.join('\n').toStdString();
        EXPECT_EQ(events.contains("L OUTPUT WRITE end"), c.accept);
    }

    events.clear();
    engine->setValuePrompt([](const QString& name) { return std::optional<QString>(name + "\nDEL x"); });
    CZOLVA().EXECUTEZEX(procedure);
    ASSERT_TRUE(waitForDones(++done));
    EXPECT_EQ(engine->lastStatus(), 1);
    EXPECT_FALSE(events.contains("L OUTPUT WRITE end"));
    EXPECT_TRUE(indexMatching(events, "NO VALUE GIVEN FOR &A") >= 0) << events.join('\n').toStdString();
    EXPECT_FALSE(engine->answerValue(QStringLiteral("late"))) << "no question waits";
}

TEST_F(EngineProcessTest, PathsWithBlanksReachTheEngineWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("with blanks");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The engine program itself lies in a directory with a blank.
    ASSERT_TRUE(QFile::link(engine->program(), folder + "/zavize"));
    engine->setProgram(folder + "/zavize");
    const QString procedure = folder + "/my  procedure.zex";
    QFile file(procedure);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-TYPE found it\n");
    file.close();
    ASSERT_TRUE(startEngine());
    EXPECT_TRUE(engine->runFile(procedure));
    EXPECT_TRUE(engine->setSearchPath(folder));
    // Typed, a name with blanks is quoted, as the shell quotes it.
    EXPECT_TRUE(engine->keyboardCommand("EX \"" + procedure + "\""));
    ASSERT_TRUE(waitForDones(3));
    EXPECT_EQ(events,
              (QStringList{"L OUTPUT WRITE found it", "DONE 0", "DONE 0", "L OUTPUT WRITE found it", "DONE 0"}));
}

// A file name with letters OEM lacks reaches the engine as Linux names it: run by its path, by
// its name along a search path that holds such letters too, and as the name of lines.
TEST_F(EngineProcessTest, ProcedureNamesOutsideOemRunAndGiveTheirReport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QString::fromUtf8("\u00E9t\u00E9 \u20AC"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString procedure = folder + QString::fromUtf8("/Pr\u00E9vision_\u20AC.ZEX");
    QFile file(procedure);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-TYPE found it\nTABLE FILE SALES\nSUM UNITS BY REGION\nEND\n");
    file.close();
    ASSERT_TRUE(startEngine());
    EXPECT_TRUE(engine->setSearchPath(folder + ";" + QStringLiteral(ZOLVA_EXAMPLES)));
    EXPECT_TRUE(engine->runFile(procedure));
    EXPECT_TRUE(engine->runFile(QString::fromUtf8("Pr\u00E9vision_\u20AC")));
    EXPECT_TRUE(engine->runLines({"-TYPE lines"}, QString::fromUtf8("Pr\u00E9vision_\u20AC")));
    ASSERT_TRUE(waitForDones(4));
    EXPECT_TRUE(refused.isEmpty()) << refused.join(" | ").toStdString();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(events.count("DONE 0"), 4) << events.join("\n").toStdString();
    EXPECT_EQ(events.count("L OUTPUT WRITE found it"), 2);
    EXPECT_TRUE(events.contains("L OUTPUT WRITE lines"));
    // Each run gave its report over the 432 sales records, in the viewer's report file.
    const QStringList reports = events.filter(QRegularExpression("^L OUTPUT WRITE REPORT FILE "));
    ASSERT_EQ(reports.size(), 2) << events.join("\n").toStdString();
    for (const QString& event : reports) {
        QFile report(event.mid(QStringLiteral("L OUTPUT WRITE REPORT FILE ").size()));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << event.toStdString();
        const QString text = QString::fromLatin1(report.readAll());
        EXPECT_TRUE(text.contains(QRegularExpression("RECORDS= +432 "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression("\n +EAST +[0-9]+\n"))) << text.toStdString();
        report.remove();
    }
}

TEST_F(EngineProcessTest, AKilledEngineIsToldAndCanBeStartedAgain)
{
    ASSERT_TRUE(startEngine());
    // A request the stopped engine cannot answer is outstanding when it dies.
    const qint64 pid = engine->processId();
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    EXPECT_TRUE(engine->runLines({"-TYPE never"}, "LOST"));
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return !died.isEmpty(); }));
    EXPECT_TRUE(died[0].contains("abnormally")) << died[0].toStdString();
    EXPECT_TRUE(died[0].contains("1 request(s)")) << died[0].toStdString();
    EXPECT_FALSE(engine->running());
    EXPECT_FALSE(engine->busy());
    EXPECT_EQ(states, (QList<bool>{true, false}));
    // The user is told and asked whether to start it again (here: no).
    ASSERT_TRUE(waitUntil([&] { return !boxes.isEmpty(); }));
    EXPECT_TRUE(boxes[0].startsWith(died[0])) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("again?")) << boxes[0].toStdString();
    EXPECT_FALSE(engine->running());

    // Requests while it is dead are refused, each with a box.
    EXPECT_FALSE(engine->runFile(QStringLiteral("REGIONS")));
    EXPECT_FALSE(engine->keyboardCommand(QStringLiteral("-TYPE x")));
    EXPECT_EQ(refused, (QStringList{"EX REGIONS", "-TYPE x"}));
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes[1].contains("not running")) << boxes[1].toStdString();
    EXPECT_TRUE(boxes[1].contains("EX REGIONS")) << boxes[1].toStdString();
    EXPECT_FALSE(engine->busy());

    ASSERT_TRUE(engine->restart());
    EXPECT_NE(engine->processId(), pid);
    EXPECT_TRUE(engine->keyboardCommand(QStringLiteral("-TYPE again")));
    ASSERT_TRUE(waitForDones(1));
    EXPECT_EQ(events, (QStringList{"L OUTPUT WRITE again", "DONE 0"}));

    // An idle engine that dies is told too.
    ::kill(static_cast<pid_t>(engine->processId()), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return died.size() == 2; }));
    EXPECT_FALSE(died[1].contains("request")) << died[1].toStdString();
    ASSERT_TRUE(waitUntil([&] { return boxes.size() == 4; }));
    EXPECT_TRUE(boxes[3].contains("again?")) << boxes[3].toStdString();
}

TEST_F(EngineProcessTest, ABreakStopsWhatWasSentBeforeIt)
{
    ASSERT_TRUE(startEngine());
    const auto pid = static_cast<pid_t>(engine->processId());
    // All of it waits in the pipe until the engine goes on.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    EXPECT_TRUE(engine->runLines({"-TYPE one"}, "FIRST"));
    EXPECT_TRUE(engine->runLines({"-TYPE two"}, "SECOND"));
    engine->sendBreak();
    EXPECT_TRUE(engine->keyboardCommand(QStringLiteral("-TYPE three")));
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(waitForDones(3));
    EXPECT_FALSE(events.contains("L OUTPUT WRITE two"));
    const qsizetype stopped = indexMatching(events, "^L OUTPUT WRITE .*10434.*SECOND$");
    EXPECT_GE(stopped, 0) << events.join('|').toStdString();
    EXPECT_EQ(events.mid(events.size() - 4),
              (QStringList{events.value(stopped), "DONE 1", "L OUTPUT WRITE three", "DONE 0"}));
}

TEST_F(EngineProcessTest, TextsTheEngineCannotTakeAreRefusedWhole)
{
    ASSERT_TRUE(startEngine());
    struct Case {
        const char* name;
        std::function<bool()> send;
    };
    const std::vector<Case> cases = {
        {"a line end in a file name", [&] { return engine->runFile("a\nb.zex"); }},
        {"a character the OEM set lacks",
         [&] { return engine->keyboardCommand(QString::fromUtf8("-TYPE \u20ACuro")); }},
        {"a keyboard command in another script", [&] { return engine->keyboardCommand(QString::fromUtf8("\u6C49")); }},
        {"one bad line among good ones",
         [&] {
             return engine->runLines({"-TYPE good", QString::fromUtf8("-TYPE \u6C49")}, "MIXED");
         }},
        {"a search path with a line end", [&] { return engine->setSearchPath("/a\r/b"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = refused.size();
        EXPECT_FALSE(c.send());
        EXPECT_EQ(refused.size(), before + 1);
        EXPECT_EQ(boxes.size(), refused.size());
        EXPECT_FALSE(engine->busy());
    }
    // Nothing of a refused request reached the engine: the next one is
    // answered alone. Characters of the OEM set go through both ways.
    EXPECT_TRUE(engine->keyboardCommand(QString::fromUtf8("-TYPE Gr\u00FC\u00DFe")));
    ASSERT_TRUE(waitForDones(1));
    EXPECT_EQ(events, (QStringList{QString::fromUtf8("L OUTPUT WRITE Gr\u00FC\u00DFe"), "DONE 0"}));
}

TEST_F(EngineProcessTest, AnEngineThatCannotStartIsNoEngine)
{
    engine->setProgram(QStringLiteral("/nonexistent/zavize"));
    EXPECT_FALSE(engine->start());
    EXPECT_FALSE(engine->lastError().isEmpty());
    EXPECT_FALSE(engine->running());
    EXPECT_FALSE(engine->runFile("X"));
    EXPECT_EQ(refused, QStringList{"EX X"});
    EXPECT_TRUE(died.isEmpty());
}

TEST_F(EngineProcessTest, TheShellsCloseEndsTheEngineThroughItsWindow)
{
    ASSERT_TRUE(startEngine());
    QObject* window = nullptr;
    ASSERT_EQ(CZOLVA().GETTOPBACKENDWINDOW(&window), 1);
    EXPECT_EQ(window, engine.get());
    ui::postMessage(window, ui::WM_CLOSE);
    ASSERT_TRUE(waitUntil([&] { return !engine->running(); }));
    EXPECT_TRUE(died.isEmpty());
    window = engine.get();
    EXPECT_EQ(CZOLVA().GETTOPBACKENDWINDOW(&window), 0);
    EXPECT_EQ(window, nullptr);
    // Asked to end, it takes nothing more, and says so.
    EXPECT_FALSE(engine->keyboardCommand("-TYPE late"));
    EXPECT_EQ(refused, QStringList{"-TYPE late"});
}

// An engine program of the test's own that pauses for the shell and names a
// report file, as zavize does when a procedure waits for the workbench and
// when its viewer has finished a report.
class ScriptedEngineTest : public EngineProcessTest {
protected:
    void SetUp() override
    {
        EngineProcessTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        const QString script = dir_.filePath("engine.sh");
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "#!/bin/sh\n"
            "while IFS= read -r line; do\n"
            "  case \"$line\" in\n"
            "    'EX pause'*) echo 'ENGINE RUNTOOL 1'; IFS= read -r answer;\n"
            "                 echo \"OUTPUT WRITE got $answer\"; echo 'ENGINE RUNTOOL 0'; echo 'ENGINE DONE 0';;\n"
            "    'EX report '*) echo \"OUTPUT WRITE REPORT FILE ${line#EX report }\"; echo 'ENGINE DONE 0';;\n"
            "    'EX split') printf 'OUTPUT WRI'; sleep 0.2; printf 'TE split\\nENGINE DO'; sleep 0.2;\n"
            "                printf 'NE 0\\n';;\n"
            "    'EX long') printf 'OUTPUT WRITE '; head -c 1000000 /dev/zero | tr '\\0' x; printf '\\n';\n"
            "               echo 'ENGINE DONE 0';;\n"
            "    'EX die') printf 'OUTPUT WRITE last words'; kill -9 $$;;\n"
            "    'EX slow') exec sleep 10;;\n"
            "    *) echo 'ENGINE NOT A KNOWN ANSWER'; echo 'ENGINE DONE 1';;\n"
            "  esac\n"
            "done\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        engine->setProgram(script);
        QObject::connect(engine.get(), &EngineProcess::runToolFlagChanged, [this](int flag) { flags << flag; });
        QObject::connect(engine.get(), &EngineProcess::reportReady, [this](const QString& path) { reports << path; });
    }

    QTemporaryDir dir_;
    QList<int> flags;
    QStringList reports;
};

TEST_F(ScriptedEngineTest, APausedProcedureGetsTheShellsAnswer)
{
    ASSERT_TRUE(engine->start());
    EXPECT_FALSE(engine->answerRunTool(2));
    EXPECT_TRUE(engine->runFile("pause"));
    ASSERT_TRUE(waitUntil([&] { return engine->runToolFlag() == 1; }));
    EXPECT_TRUE(CZOLVA().GETBUSYFLAG());
    // While the flag is 1 a procedure run is handed to the paused one.
    CZOLVA().EXECUTEZEX(QStringLiteral("/tmp/zoltool3.zex"));
    ASSERT_TRUE(waitForDones(1));
    EXPECT_EQ(runExecName(), "/tmp/zoltool3.zex");
    EXPECT_EQ(events, (QStringList{"L OUTPUT WRITE got RUNTOOL 3 /tmp/zoltool3.zex", "DONE 0"}));
    EXPECT_EQ(flags, (QList<int>{1, 3, 0}));
    EXPECT_EQ(CZOLVA().GETRUNTOOLFLAG(), 0);

    // The shell's own answers; values the shell does not write are ignored.
    events.clear();
    EXPECT_TRUE(engine->runFile("pause"));
    ASSERT_TRUE(waitUntil([&] { return engine->runToolFlag() == 1; }));
    CZOLVA().SETRUNTOOLFLAG(0);
    CZOLVA().SETRUNTOOLFLAG(1);
    EXPECT_EQ(engine->runToolFlag(), 1);
    CZOLVA().SETRUNTOOLFLAG(2);
    ASSERT_TRUE(waitForDones(2));
    EXPECT_EQ(events, (QStringList{"L OUTPUT WRITE got RUNTOOL 2", "DONE 0"}));
    // An answer the shell does not know is not passed on.
    events.clear();
    EXPECT_TRUE(engine->runFile("other"));
    ASSERT_TRUE(waitForDones(3));
    EXPECT_EQ(events, QStringList{"DONE 1"});
}

TEST_F(ScriptedEngineTest, OnlyAReportFileOfThePrivateDirectoryIsShown)
{
    win::PrivateFile report = win::createUniquePrivateFile("report-");
    ASSERT_TRUE(report) << report.error();
    // As the engine's viewer writes it: OEM text, LF line ends, a form feed
    // before each page (0x94 is o with diaeresis).
    ASSERT_TRUE(report.write("\fCITY     SALES\nK\x94ln      12\n\fTOTAL    12\n"));
    ASSERT_TRUE(report.close());
    const QString path = QString::fromStdString(report.path());
    const QString other = dir_.filePath("report-abcdef");
    QFile(other).open(QIODevice::WriteOnly);
    ASSERT_TRUE(engine->start());
    for (const QString& named : {path, other, QString(path + "x"), QString("report-abcdef")})
        EXPECT_TRUE(engine->runFile("report " + named));
    ASSERT_TRUE(waitForDones(4));
    EXPECT_EQ(reports, QStringList{path});
    // Every such line still goes to the Output window.
    EXPECT_EQ(events.filter(QRegularExpression("^L OUTPUT WRITE REPORT FILE ")).size(), 4);
    // The report window shows the file the engine named, page after page.
    ReportWindow window;
    ASSERT_TRUE(window.openFile(reports.value(0))) << window.error().toStdString();
    EXPECT_EQ(window.text(),
              QString::fromUtf8("CITY     SALES\nK\u00F6ln      12\n") + QString(40, '-') + "\nTOTAL    12");
    QFile::remove(path);
}

TEST_F(ScriptedEngineTest, AnswersSplitAcrossReadsAndAVeryLongLineArriveWhole)
{
    ASSERT_TRUE(engine->start());
    EXPECT_TRUE(engine->runFile("split"));
    EXPECT_TRUE(engine->runFile("long"));
    ASSERT_TRUE(waitForDones(2));
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events[0], "L OUTPUT WRITE split");
    EXPECT_EQ(events[1], "DONE 0");
    EXPECT_EQ(events[2], "L OUTPUT WRITE " + QString(1000000, 'x'));
    EXPECT_EQ(events[3], "DONE 0");
}

TEST_F(ScriptedEngineTest, AnEngineThatDiesMidLineIsToldWithWhatItWroteAndCanBeStartedAgain)
{
    ASSERT_TRUE(engine->start());
    EXPECT_TRUE(engine->runFile("die"));
    boxAnswer = ui::IDYES;
    ASSERT_TRUE(waitUntil([&] { return !died.isEmpty(); }));
    // The line it did not end is not lost.
    EXPECT_EQ(events, QStringList{"L OUTPUT WRITE last words"});
    EXPECT_TRUE(died[0].contains("1 request(s)")) << died[0].toStdString();
    // Asked, the user starts it again, and it takes requests.
    ASSERT_TRUE(waitUntil([&] { return engine->running(); }));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("again?")) << boxes[0].toStdString();
    EXPECT_TRUE(engine->runFile("split"));
    ASSERT_TRUE(waitForDones(1));
    EXPECT_EQ(events.mid(1), (QStringList{"L OUTPUT WRITE split", "DONE 0"}));

    // An engine the shell stops is not offered again.
    engine->stop();
    QTest::qWait(50);  // a wait for something that must not happen: no condition ends it sooner
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_FALSE(engine->running());
}

TEST_F(ScriptedEngineTest, StoppingABusyEngineEndsItAndSaysWhatWasNotAnswered)
{
    ASSERT_TRUE(engine->start());
    const auto pid = static_cast<pid_t>(engine->processId());
    EXPECT_TRUE(engine->runFile("slow"));
    engine->sendBreak();
    engine->stop(200);
    EXPECT_FALSE(engine->running());
    EXPECT_FALSE(engine->busy());
    EXPECT_NE(::kill(pid, 0), 0);
    ASSERT_EQ(died.size(), 1);
    EXPECT_TRUE(died[0].contains("1 request(s)")) << died[0].toStdString();
    // Asked to end, it is not offered to be started again (a wait for nothing to happen).
    QTest::qWait(50);
    EXPECT_TRUE(boxes.isEmpty());
}

}  // namespace
