// Save Work: the dialog 25700 driven by keys from the File menu's command, the procedure it
// writes into an application, an existing name, an unwritable folder and an empty name.
#include "tests/support/qt_settle.h"
#include "shell_test_app.h"

#include "shell/save_work_dialog.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_ids.h"
#include "shell/workbench/workbench.h"

#include "platform/engineif/czolapp.h"
#include "platform/ui/message_box.h"
#include "platform/win/directories.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using zolva::workbench::CShellFrame;
using zolva::workbench::CWorkbench;

namespace savework = zolva::shell::savework;
using zolva::shell::CSaveWorkDlg;
using zolva::shell::CShellServices;
using zolva::shell::CWorkbenchHooks;
using zolva::shell::shellServices;

namespace {

namespace wb = zolva::workbench;
namespace ui = zolva::ui;
using zolva::engineif::CZOLAPP;

// An unopenable file and an empty one both come back as an empty array, so a test that compares
// two readings must first make sure that the first one holds something.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The frame with its toolbar; the applications live in a folder of their own (QSNPath), and
// the application WORK keeps its procedures in tasks/ (or where the test says).
struct SaveBench {
    // The order of steps matters: the application object comes first, then the folders, the ini
    // file and the two application files, and only then the services and the frame, so that
    // whatever these read at construction is already on disk. Only apps/tasks is created, so a
    // taskFolder such as missing/folder names a place that does not exist.
    explicit SaveBench(const QString& taskFolder = QStringLiteral("tasks"))
    {
        testApp();
        apps = QDir(place.tempDir()).filePath(QStringLiteral("apps"));
        QDir().mkpath(apps + QStringLiteral("/tasks"));
        QFile ini(place.iniPath());
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Shell]\nQSNPath=" + apps.toUtf8() + "\n");
        // Closing flushes the text to disk; without it a later reader of the ini file could find
        // it empty.
        ini.close();
        CZOLAPP application;
        application.SETRESOLVEDTASKORIGIN(QDir(apps).filePath(taskFolder));
        EXPECT_NE(application.SAVE(applicationFile()), 0) << application.error().toStdString();
        // The second application gives the dialog's combo a real choice. OTHER stands before WORK
        // in the list, so the tests have to pick WORK by a key and cannot rely on the first item.
        CZOLAPP other;
        EXPECT_NE(other.SAVE(QDir(apps).filePath(QStringLiteral("OTHER.qsn"))), 0);
        wb::setScreenSize(QSize(1600, 1200));
        // Services that are already installed are used as they are. The optional stays empty in
        // that case, and the bench then has none of its own to destroy.
        if (shellServices() == nullptr)
            services.emplace();
        frame = std::make_unique<CShellFrame>(&testApp());
        frame->resize(1000, 700);
        frame->show();
        zolva::test::settle();
        // Just these three tools get a history. This decides which check boxes are enabled, and so
        // how many Tab presses typeWork needs; a history added here would shift its keys.
        bench().History(wb::Set) = QStringList{"SET PAGE-NUM OFF", "SET LINES 60"};
        bench().History(wb::Define) = QStringList{"DEFINE FILE CAR", "PROFIT/D8 = RCOST - DCOST;", "END"};
        bench().History(wb::Report) = QStringList{"TABLE FILE CAR", "PRINT PROFIT", "END"};
    }
    ~SaveBench()
    {
        // The frame goes before the forced screen size is lifted, so it never lives under a size
        // the test did not choose. The remaining members follow in reverse order of declaration.
        frame.reset();
        wb::setScreenSize(std::nullopt);
    }
    CWorkbench& bench() const { return *frame->workbench(); }
    QString applicationFile() const { return QDir(apps).filePath(QStringLiteral("WORK.qsn")); }
    QString procedure(const QString& name) const { return QDir(apps).filePath(QStringLiteral("tasks/") + name); }

    // Runs the command with the dialog handled by steps (none: it is left open and cancelled).
    void runCommand(const std::function<void(CSaveWorkDlg&)>& steps)
    {
        bool seen = false;
        // The command blocks in the dialog's modal loop, so the steps are queued beforehand and
        // run from inside that loop. A failed ASSERT in the lambda leaves only the lambda; seen
        // then stays false and the check after the command reports it as well.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CSaveWorkDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            steps(*dialog);
            // Steps that leave the dialog open would keep the command from returning, so it is
            // cancelled here.
            if (dialog->isVisible())
                dialog->reject();
        });
        ASSERT_TRUE(frame->onCommand(zolva::shell::cmd::SaveWork));
        EXPECT_TRUE(seen);
    }

    // Declared first and therefore destroyed last: the services and the frame are gone before the
    // temporary folder and its ini file.
    ShellTestPlace place;
    std::optional<CShellServices> services;
    QString apps;
    std::unique_ptr<CShellFrame> frame;
};

void key(CSaveWorkDlg& dialog, Qt::Key k)
{
    // The focus is looked up for each key, because a Tab sent just before may have moved it to
    // another control.
    QWidget* focus = dialog.focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, k);
}

// Name, the application, Set and Define ticked beside the preset Report, Enter.
void typeWork(CSaveWorkDlg& dialog, const QString& name)
{
    // The name goes to whichever control has the focus when the dialog opens, which must be the
    // name edit. The caller has to open the dialog with Report alone ticked: Space toggles, so
    // with all tools preset the same keys would untick Set and Define.
    QTest::keyClicks(dialog.focusWidget(), name);
    // The edit, the applications, then only the boxes that have a history: Set, Define, Report.
    key(dialog, Qt::Key_Tab);
    // A letter typed into a combo box selects the next item that begins with it, here WORK and not
    // OTHER.
    QTest::keyClicks(dialog.focusWidget(), QStringLiteral("W"));
    key(dialog, Qt::Key_Tab);
    // Tab passes over disabled boxes, so the first box reached is Set and the next one Define.
    // Report is already ticked, and Enter is then pressed with the focus still on Define.
    key(dialog, Qt::Key_Space);
    key(dialog, Qt::Key_Tab);
    key(dialog, Qt::Key_Space);
    key(dialog, Qt::Key_Return);
}

TEST(SaveWork, TheCommandIsEnabledAndTheDialogShowsTheHistoriesThatExist)
{
    SaveBench s;
    // Without its Report history the bench is left with Set and Define, so the test sees both
    // enabled and disabled boxes.
    s.bench().History(wb::Report).clear();
    s.runCommand([](CSaveWorkDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save Work"));
        auto* combo = qobject_cast<QComboBox*>(dialog.control(savework::ApplicationCombo));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("OTHER"));
        EXPECT_EQ(combo->itemText(1), QStringLiteral("WORK"));
        // With all tools asked for, each box is ticked and enabled exactly when it has a history.
        for (const savework::CheckBoxSpec& spec : savework::kCheckBoxes) {
            auto* box = qobject_cast<QCheckBox*>(dialog.control(spec.controlId));
            ASSERT_NE(box, nullptr) << spec.text;
            EXPECT_EQ(box->text(), QString::fromLatin1(spec.text));
            // The expected state comes from what the bench was given, not from the dialog, so a
            // box that is wrongly enabled cannot confirm itself.
            const bool has = spec.toolId == wb::Set || spec.toolId == wb::Define;
            EXPECT_EQ(box->isEnabled(), has) << spec.text;
            EXPECT_EQ(box->isChecked(), has) << spec.text;
        }
        // Every text is shown whole in the program's font.
        for (QWidget* text : dialog.findChildren<QWidget*>()) {
            if (qobject_cast<QLabel*>(text) != nullptr || qobject_cast<QCheckBox*>(text) != nullptr) {
                EXPECT_GE(text->width(), text->sizeHint().width()) << text->objectName().toStdString();
            }
        }
        auto* edit = qobject_cast<QLineEdit*>(dialog.control(savework::NameEdit));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->maxLength(), 8);
        // The period is refused without using up a place: a, b, c and d to h make eight
        // characters, and i to l no longer fit. Had the period counted towards the eight, only
        // ABCDEFG would remain.
        QTest::keyClicks(edit, QStringLiteral("abc.defghijkl"));
        EXPECT_EQ(edit->text(), QStringLiteral("ABCDEFGH"));  // no period, upper case, 8 at most
    });
}

TEST(SaveWork, KeysWriteSetDefineAndReportInOrderAndTheApplicationListsTheProcedure)
{
    SaveBench s;
    bool saved = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CSaveWorkDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        typeWork(*dialog, QStringLiteral("mywork"));
    });
    // From a closing REPORT tool only Report is ticked; the keys tick Set and Define.
    saved = s.bench().SaveWork(wb::Report);
    EXPECT_TRUE(saved);
    // The typed mywork becomes MYWORK.ZEX. The histories follow each other as Set, Define, Report
    // with every line ended by a newline and nothing between the blocks.
    EXPECT_EQ(readAll(s.procedure(QStringLiteral("MYWORK.ZEX"))),
              QByteArray("SET PAGE-NUM OFF\nSET LINES 60\n"
                         "DEFINE FILE CAR\nPROFIT/D8 = RCOST - DCOST;\nEND\n"
                         "TABLE FILE CAR\nPRINT PROFIT\nEND\n"));
    // A fresh object reads the application back from disk, so the list shows what was really saved
    // and not what the workbench holds in memory.
    CZOLAPP application(s.applicationFile(), 1);
    ASSERT_NE(application.ISVALID(), 0);
    QStringList tasks;
    application.GETTASKLIST(tasks);
    EXPECT_EQ(tasks, QStringList{QStringLiteral("MYWORK.ZEX")}) << "named as every procedure";
    EXPECT_TRUE(s.place.boxes.empty());
}

TEST(SaveWork, AnExistingProcedureIsReplacedOnlyOnYes)
{
    struct Case {
        int answer;
        bool replaced;
    };
    for (const Case c : {Case{ui::IDNO, false}, Case{ui::IDCANCEL, false}, Case{ui::IDYES, true}}) {
        // Each answer gets a bench and folder of its own, so a file replaced in one case cannot
        // affect another.
        SaveBench s;
        QFile old(s.procedure(QStringLiteral("OLD.ZEX")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("-* kept\n");
        old.close();
        int asked = 0;
        // This handler takes the place of the one in force, and its return value is the user's
        // answer. It refers to locals of this loop pass, so the previous handler must be put back
        // before the pass ends.
        const ui::MessageBoxHandler previous = ui::setMessageBoxHandler([&](const ui::MessageBoxRequest& box) {
            ++asked;
            // A question that names what it replaces.
            EXPECT_TRUE(box.text.contains(QStringLiteral("OLD.ZEX"))) << box.text.toStdString();
            EXPECT_EQ(box.style & ui::MB_ICONMASK, ui::MB_ICONQUESTION);
            EXPECT_EQ(box.caption, QStringLiteral("Save Work"));
            return c.answer;
        });
        // The menu command opens the dialog with every box that has a history ticked, so no Space
        // is sent here. The name old turns into OLD.ZEX and meets the file written above.
        s.runCommand([](CSaveWorkDlg& dialog) {
            QTest::keyClicks(dialog.focusWidget(), QStringLiteral("old"));
            key(dialog, Qt::Key_Tab);
            QTest::keyClicks(dialog.focusWidget(), QStringLiteral("W"));
            key(dialog, Qt::Key_Return);
        });
        ui::setMessageBoxHandler(previous);
        EXPECT_EQ(asked, 1);
        const QByteArray text = readAll(s.procedure(QStringLiteral("OLD.ZEX")));
        EXPECT_EQ(text.startsWith("SET PAGE-NUM OFF\n"), c.replaced) << text.constData();
        // Needed beside the check before it: a file that was emptied after No would also not begin
        // with the SET line, but it would no longer equal the kept text.
        EXPECT_EQ(text == "-* kept\n", !c.replaced);
    }
}

TEST(SaveWork, AnUnwritableFolderIsSaidAndLeavesTheApplicationAsItWas)
{
    SaveBench s(QStringLiteral("missing/folder"));
    const QByteArray before = readAll(s.applicationFile());
    // Guards the comparison below, which would also hold for two failed readings.
    ASSERT_FALSE(before.isEmpty());
    bool saved = true;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CSaveWorkDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        typeWork(*dialog, QStringLiteral("lost"));
    });
    saved = s.bench().SaveWork(wb::Report);
    EXPECT_FALSE(saved);
    // A procedure that could not be written must not be entered in the application, so its file
    // stays the same byte for byte.
    EXPECT_EQ(readAll(s.applicationFile()), before);
    ASSERT_EQ(s.place.boxes.size(), 1U);
    EXPECT_EQ(s.place.boxes[0].caption, QStringLiteral("Save Work"));
}

TEST(SaveWork, AnEmptyNameAsksRetryOrCancel)
{
    SaveBench s;
    std::vector<int> answers{ui::IDRETRY, ui::IDCANCEL};
    std::size_t asked = 0;
    const ui::MessageBoxHandler previous = ui::setMessageBoxHandler([&](const ui::MessageBoxRequest& box) {
        EXPECT_EQ(box.style & ui::MB_TYPEMASK, ui::MB_RETRYCANCEL);
        // The answers are used in turn, Retry and then Cancel. A third question would make at()
        // throw instead of being answered with a stray value.
        return answers.at(asked++);
    });
    bool stayedOpen = false;
    bool saved = true;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CSaveWorkDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        key(*dialog, Qt::Key_Return);  // Retry: the dialog stays
        // The handler answers within the key press, so the visibility read here, between the two
        // keys, is the state after Retry.
        stayedOpen = dialog->isVisible();
        key(*dialog, Qt::Key_Return);  // Cancel: it ends
    });
    saved = s.bench().SaveWork(wb::kAllTools);
    ui::setMessageBoxHandler(previous);
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(saved);
    EXPECT_EQ(asked, 2U);
    EXPECT_TRUE(QDir(s.apps + QStringLiteral("/tasks")).isEmpty());
}

TEST(SaveWork, NoHistoryAtAllSaysSoWithoutTheDialog)
{
    SaveBench s;
    s.bench().ClearHistories(0);
    // No timer is set up to handle a dialog, because none may open; one that did would wait for
    // input and hold up the test.
    EXPECT_FALSE(s.bench().SaveWork(wb::kAllTools));
    ASSERT_EQ(s.place.boxes.size(), 1U);
}

// Records what the toolbar asks of the engine interface.
class RecordingEngine : public wb::EngineLink {
public:
    // Reading the flag is not recorded, so the expected call lists name only what changes or
    // starts something.
    int GetRunToolFlag() override { return flag; }
    void SetRunToolFlag(int value) override
    {
        calls.append(QStringLiteral("flag %1").arg(value));
        flag = value;
    }
    // Only the part after the last slash is kept, since the folder is a temporary one and differs
    // from run to run.
    void SetRunExecName(const QString& file) override { calls.append("name " + file.section('/', -1)); }
    void ExecuteZex(const QString& file, const QString&) override { calls.append("run " + file.section('/', -1)); }
    void KeyboardCommand(const QString& line) override { calls.append("key " + line); }
    void ClearJoinsAndDefines(const QString& dataName) override { calls.append("clear " + dataName); }
    int flag = 0;
    QStringList calls;
};

TEST(LoadWork, ASavedWorkRefillsTheHistoriesAndReplaysTheSettings)
{
    SaveBench s;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CSaveWorkDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        typeWork(*dialog, QStringLiteral("again"));
    });
    ASSERT_TRUE(s.bench().SaveWork(wb::Report));
    // These are copies, taken before the histories are cleared, and they serve as the measure for
    // what loading brings back.
    const QStringList set = s.bench().History(wb::Set);
    const QStringList define = s.bench().History(wb::Define);
    const QStringList report = s.bench().History(wb::Report);
    s.bench().ClearHistories(0);
    // This history is not in the saved procedure. It must be gone after loading, which shows that
    // loading replaces the histories and does not merge into them.
    s.bench().History(wb::Join) = QStringList{"JOIN A IN CAR TO B IN X AS J1"};

    struct Case {
        int flag;
        QStringList calls;
        const char* procedure;
        const char* tail;
    };
    // The flag picks the way the settings are replayed. With 0 the procedure reduduv2.zex is run
    // at once; with 1 nothing is run, zoltool3.zex is only named, the flag becomes 3 and the text
    // ends with an extra -RUN line.
    for (const Case& c : {Case{0, {"clear CAR", "run reduduv2.zex"}, "reduduv2.zex", ""},
                          Case{1, {"clear CAR", "name zoltool3.zex", "flag 3"}, "zoltool3.zex", "-RUN\n"}}) {
        RecordingEngine engine;
        // Set directly and not through SetRunToolFlag, which would add an entry to the calls.
        engine.flag = c.flag;
        wb::EngineLink* old = wb::setEngineLink(&engine);
        EXPECT_EQ(s.bench().LoadWork(s.procedure(QStringLiteral("AGAIN.ZEX"))), 1);
        // The recording engine ends with this loop pass, so the link must not keep pointing at it.
        wb::setEngineLink(old);
        EXPECT_EQ(engine.calls, c.calls);
        EXPECT_EQ(s.bench().History(wb::Set), set);
        EXPECT_EQ(s.bench().History(wb::Define), define);
        EXPECT_EQ(s.bench().History(wb::Report), report);
        EXPECT_TRUE(s.bench().History(wb::Join).isEmpty());
        const zolva::win::PathResult path = zolva::win::privatePath(c.procedure);
        ASSERT_TRUE(path);
        // The replayed text holds the Set and Define lines but not the Report request; the RUNDONE
        // line after them hands control back to the workbench.
        EXPECT_EQ(readAll(QString::fromStdString(path.path)),
                  QByteArray("SET PAGE-NUM OFF\nSET LINES 60\n"
                             "DEFINE FILE CAR\nPROFIT/D8 = RCOST - DCOST;\nEND\n"
                             "ZOLSHELL WORKBENCH RUNDONE\n") +
                      c.tail);
    }

    // RUNDONE goes on in the report tool; without the engine's paths it cannot open, and
    // no work session is left open.
    s.place.boxes.clear();
    s.bench().ExecuteVerb(QStringLiteral("RUNDONE"), {}, {}, {});
    EXPECT_FALSE(s.bench().workSessionOpen());
    EXPECT_FALSE(s.place.boxes.empty());
}

TEST(LoadWork, AProcedureWithoutSettingsRunsNothingAndAMissingFileLoadsNothing)
{
    SaveBench s;
    QFile file(s.procedure(QStringLiteral("G.zex")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("GRAPH FILE CAR\nSUM SALES BY COUNTRY\nEND\n");
    file.close();
    RecordingEngine engine;
    wb::EngineLink* old = wb::setEngineLink(&engine);
    // A missing file gives 0 and must reach the engine with no call at all: the list checked at
    // the end has a single clear, which belongs to the second load.
    EXPECT_EQ(s.bench().LoadWork(s.procedure(QStringLiteral("NONE.zex"))), 0);
    // Through the services, as the Application Viewer asks for it.
    ASSERT_NE(shellServices(), nullptr);
    // The bench is destroyed at the end of the test while the services may live on, so the hooks
    // found here are put back after the call.
    CWorkbenchHooks* registered = shellServices()->workbench();
    shellServices()->SetWorkbench(&s.bench());
    EXPECT_EQ(shellServices()->LoadWorkbenchWork(file.fileName()), 1);
    shellServices()->SetWorkbench(registered);
    wb::setEngineLink(old);
    // The data name CAR is taken from the GRAPH FILE line. With neither Set nor Define lines there
    // is nothing to replay, so no run follows the clear.
    EXPECT_EQ(engine.calls, QStringList{QStringLiteral("clear CAR")});
    EXPECT_EQ(s.bench().History(wb::Graph), QStringList({"GRAPH FILE CAR", "SUM SALES BY COUNTRY", "END"}));
    EXPECT_FALSE(s.bench().workSessionOpen());
}

}  // namespace
