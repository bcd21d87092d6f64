// The workbench as the document of the tools it opens: the save question by tool and state
// (the Save Session dialog or a box), the file name prompt and the procedure Save As makes in
// the application, what a closing tool's kind leaves in the history, the form chooser ahead of
// the form painter, and a work session from a saved work: its report tool (a fake) opened,
// its settings edited at once, the request saved with the settings ahead of it on close.
#include "tests/support/qt_settle.h"
#include "shell_test_app.h"

#include "shell/tool_launchers.h"
#include "editor/document_store.h"
#include "editor/editor_frame.h"
#include "editor/text_pane.h"
#include "shell/common_dialogs.h"
#include "shell/form_tool.h"
#include "shell/save_work_dialog.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_strings.h"
#include "shell/text_file.h"
#include "shell/workbench/workbench.h"
#include "shell/workbench/workbench_wnd.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/engine_process.h"
#include "platform/ui/message_box.h"
#include "platform/win/codepage.h"
#include "platform/win/directories.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using zolva::workbench::CShellFrame;
using zolva::workbench::CWorkbench;

using zolva::editor::CEditorFrame;
using zolva::editor::TWpFile;

namespace toolkind = zolva::shell::toolkind;
using namespace zolva::shell;

namespace {

namespace wb = zolva::workbench;
namespace ui = zolva::ui;
using zolva::engineif::CZOLAPP;
using zolva::shell::shellText;

// A file that cannot be opened reads as empty bytes, so a check against expected text fails by
// comparison, while a check against empty bytes could not tell a missing file from an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Notes each command as one word and its argument, in the order given, with file names cut to the
// part after the last slash: running /tmp/x/zolshell.zex is noted as "run zolshell.zex". Tests can
// thus compare the whole list without knowing the private folder.
class RecordingEngine : public wb::EngineLink {
public:
    int GetRunToolFlag() override { return 0; }
    void SetRunToolFlag(int value) override { calls.append(QStringLiteral("flag %1").arg(value)); }
    void SetRunExecName(const QString& file) override { calls.append("name " + file.section('/', -1)); }
    void ExecuteZex(const QString& file, const QString&) override { calls.append("run " + file.section('/', -1)); }
    void KeyboardCommand(const QString& line) override { calls.append("key " + line); }
    void ClearJoinsAndDefines(const QString& dataName) override { calls.append("clear " + dataName); }
    bool GetBusyFlag() override { return busy; }
    // Set by a test to let the workbench meet a busy engine; it is read afresh at each GetBusyFlag
    // call, so it can be switched in the middle of a test.
    bool busy = false;
    QStringList calls;
};

// A tool as the request tools behave towards their owner: its save asks the owner for the
// file and writes the owner's settings ahead of its lines.
class FakeTool : public CShellObject {
public:
    FakeTool(CToolDocument* owner, QStringList* lines) : CShellObject(owner), lines_(lines) {}
    bool IsModified() override { return false; }
    void Close() override { ++closed; }
    void Activate() override { ++activated; }
    bool CanClose() override { return true; }
    bool Open() override { return true; }
    QString GetSourceName() override { return QStringLiteral("CAR"); }
    bool Save() override
    {
        // Counted ahead of the refusal, so a refused save counts too.
        ++saves;
        QString path;
        // The tests run left to right: a refused save asks the owner nothing, and the owner is
        // asked for a name only after it says it can give one. In these cases no file is opened.
        if (refuseSave || !owner()->CanGetToolFileName() || !owner()->GetToolFileName(this, path))
            return false;
        // The owner fills in its settings first and the tool's lines are added behind them. When
        // the owner has nothing to add, the file holds the tool's lines alone, each ended by a
        // line feed.
        QString text;
        owner()->GetHeaderLines(text);
        for (const QString& line : *lines_)
            text += line + QLatin1Char('\n');
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(text.toUtf8());
        return true;
    }
    // Borrowed, usually one of the workbench's own histories: Save writes what the list holds at
    // that moment, not what it held when the tool was made.
    QStringList* lines_;
    int closed = 0;
    int activated = 0;
    int saves = 0;
    // Makes Save fail before it touches the owner or the disk, to show what the workbench does
    // with a tool that could not save.
    bool refuseSave = false;
};

// An engine that answers every request done: enough for a tool to open.
class IdleEngine {
public:
    // Writes a small shell script into the given folder and starts it as the engine, so a test
    // needs no real engine but does need a system with /bin/sh.
    explicit IdleEngine(const QString& folder)
    {
        const QString script = folder + QStringLiteral("/engine.sh");
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Each line read gets the answer ENGINE DONE 0, except one that starts with CLEAR, which
        // is swallowed without an answer. The empty IFS and -r keep the line as it was sent.
        file.write(
            "#!/bin/sh\nwhile IFS= read -r line; do\n  case \"$line\" in CLEAR*) ;; *) echo 'ENGINE DONE 0';; "
            "esac\ndone\n");
        // Closed before the start: this flushes the script to disk, and Linux refuses to execute a
        // file that is still open for writing.
        file.close();
        // The script is run as a program through its first line, so the owner needs the execute
        // right; a newly written file does not have it.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        process.setProgram(script);
        process.setShellArguments({});
        EXPECT_TRUE(process.start());
    }
    zolva::engineif::EngineProcess process;
};

// The frame with its toolbar; the session's application SESSION.QSN in the applications
// folder keeps its procedures in tasks/.
struct SessionBench {
    // The order matters: the settings file and the application are on disk before the services and
    // the frame are made, and the screen size and the engine link are replaced before the frame
    // can ask for them.
    SessionBench()
    {
        testApp();
        apps = QDir(place.tempDir()).filePath(QStringLiteral("apps"));
        QDir().mkpath(apps + QStringLiteral("/tasks"));
        QFile ini(place.iniPath());
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Shell]\nQSNPath=" + apps.toUtf8() + "\n");
        // Closed here and not at the end of the constructor, so that the QSNPath line is on disk
        // for whoever reads the settings next.
        ini.close();
        CZOLAPP application;
        application.SETRESOLVEDTASKORIGIN(tasks());
        // SAVE answers 0 on failure; the application's own error text is then printed with the
        // failed check.
        EXPECT_NE(application.SAVE(applicationFile()), 0) << application.error().toStdString();
        wb::setScreenSize(QSize(1600, 1200));
        // The services are made only where the process has none yet, so the optional stays empty
        // when others already exist and the bench then destroys nothing that is not its own.
        if (shellServices() == nullptr)
            services.emplace();
        old = wb::setEngineLink(&engine);
        frame = std::make_unique<CShellFrame>(&testApp());
        frame->resize(1000, 700);
        frame->show();
        zolva::test::settle();
    }
    ~SessionBench()
    {
        // The frame goes while the recording link is still installed, so whatever the workbench
        // sends on its way out reaches a living object. Only then does the former link come back.
        frame.reset();
        wb::setEngineLink(old);
        // An empty value takes the test's screen size away again, so that it does not carry over
        // into the next test.
        wb::setScreenSize(std::nullopt);
    }
    CWorkbench& bench() const { return *frame->workbench(); }
    QString applicationFile() const { return QDir(apps).filePath(QStringLiteral("SESSION.QSN")); }
    QString tasks() const { return QDir(apps).filePath(QStringLiteral("tasks")); }
    int indexOf(int id) const
    {
        // The result of FindButton is not looked at; an id for which it sets no index comes back
        // as -1, which is no valid button position.
        int index = -1;
        bench().FindButton(id, index);
        return index;
    }
    // Makes the tool the button's open tool, as a launch does.
    void opened(int id, FakeTool& tool, std::int16_t kind)
    {
        // The button gets a plain pointer and does not own the tool. A tool declared after the
        // bench dies before the frame does, which is why the tests set openTool back to null or
        // let ToolClosing do it.
        tool.SetKind(kind);
        bench().Button(indexOf(id))->openTool = &tool;
    }

    // Members are destroyed in reverse order, so the private folder, declared first, outlasts the
    // services, the engine and the frame that use it.
    ShellTestPlace place;
    std::optional<CShellServices> services;
    QString apps;
    RecordingEngine engine;
    wb::EngineLink* old = nullptr;
    std::unique_ptr<CShellFrame> frame;
};

// Runs steps on the modal dialog of type D once it is up (each call waits for the next one).
template <typename D>
void whenDialogShows(std::function<void(D&)> steps, bool* seen = nullptr)
{
    // The timer fires once an event loop runs, and the modal dialog starts one. The call must
    // therefore stand before the code that opens the dialog, and whatever steps holds by reference
    // must live until that dialog is answered.
    QTimer::singleShot(0, [steps, seen] {
        // Waits while events are processed until a modal widget of type D is active. On a timeout
        // the macro leaves the lambda, so steps is not run on a wrong or missing dialog.
        QTRY_VERIFY(qobject_cast<D*>(QApplication::activeModalWidget()) != nullptr);
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (seen != nullptr)
            *seen = true;
        steps(*dialog);
    });
}

// Answers every box with answer and notes it, for the scope's life.
struct BoxAnswers {
    explicit BoxAnswers(int answer)
    {
        // The handler holds this object's address, so the object has to stay where it is until its
        // destructor puts the former handler back. Such scopes may be nested as long as they end
        // in reverse order.
        old = ui::setMessageBoxHandler([this, answer](const ui::MessageBoxRequest& request) {
            boxes.push_back(request);
            return answer;
        });
    }
    ~BoxAnswers() { ui::setMessageBoxHandler(old); }
    std::vector<ui::MessageBoxRequest> boxes;
    ui::MessageBoxHandler old;
};

}  // namespace

// Each case puts the tool on a button, gives the REPORT button a procedure or none, and calls
// Confirm. Checked are the answer, the way the question was put, and its caption and text.
TEST(WorkbenchSessions, TheSaveQuestionByToolAndState)
{
    SessionBench s;
    FakeTool tool(&s.bench(), &s.bench().History(wb::Report));
    const QString reportKind = shellText(GetToolKindStringId(toolkind::ReportPainter));
    const QString setKind = shellText(GetToolKindStringId(toolkind::Set));
    struct Case {
        const char* what;
        int button;  // whose open tool it is; 0: none of them
        std::int16_t kind;
        const char* thirdText;
        int dialogButton;  // 0: a box is expected
        // Plays two parts: it is the reply given to a box, and it is what Confirm must return. It
        // can differ from the dialog button pressed: Save To File... counts as IDYES.
        int answered;
        QString caption;
        // Compared for boxes only; the rows that expect the dialog leave it empty.
        QString text;
    };
    // The report shows the split: with no procedure it asks through the dialog, captioned "Run"
    // and its kind. With /w/SALES.zex it asks through a box whose caption is the kind alone and
    // whose text ends in that path.
    const Case cases[] = {
        {"an unsaved report: the Save Session dialog",
         wb::Report,
         toolkind::ReportPainter,
         "",
         zolva::shell::dlg::SaveToFileButton,
         ui::IDYES,
         "Run " + reportKind,
         {}},
        {"an unsaved graph, No",
         wb::Graph,
         toolkind::Graph,
         "",
         ui::IDNO,
         ui::IDNO,
         "Run " + shellText(GetToolKindStringId(toolkind::Graph)),
         {}},
        {"a settings tool: a box", wb::Set, toolkind::Set, "", 0, ui::IDYES, "Run " + setKind, shellText(20600)},
        {"a report saved in a procedure", wb::Report, toolkind::ReportPainter, "/w/SALES.zex", 0, ui::IDYES, reportKind,
         shellText(20597) + " /w/SALES.zex"},
        {"a tool of none of the buttons asks as the report would", 0, toolkind::Set, "", 0, ui::IDNO, "Run " + setKind,
         shellText(20600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in every pass, also when the tool belongs to another button, so that the path from
        // the fourth case does not reach the fifth, which expects the question for work without a
        // procedure.
        s.bench().Button(s.indexOf(wb::Report))->thirdText = c.thirdText;
        if (c.button != 0)
            s.opened(c.button, tool, c.kind);
        BoxAnswers boxes(c.answered);
        bool seen = false;
        QString caption;
        if (c.dialogButton != 0) {
            // Armed before Confirm, which runs the dialog and returns after it closes; caption,
            // seen and the case are therefore still alive when the steps use them.
            whenDialogShows<CSaveSessionDlg>(
                [&caption, &c](CSaveSessionDlg& dialog) {
                    caption = dialog.windowTitle();
                    QStringList texts;
                    // A button that is missing gives an empty text, so the comparison below
                    // reports which of the four is absent.
                    for (int id : {zolva::shell::dlg::SaveToFileButton, ui::IDYES, ui::IDNO, ui::IDCANCEL})
                        texts << (dialog.button(id) != nullptr ? dialog.button(id)->text() : QString());
                    EXPECT_EQ(texts, QStringList({"Save To File...", "Yes", "No", "Cancel"}));
                    dialog.button(c.dialogButton)->click();
                },
                &seen);
        }
        // With button 0 no tool is open and Confirm gets a null tool; the kind alone then supplies
        // the caption.
        EXPECT_EQ(s.bench().Confirm(c.kind, nullptr, c.button != 0 ? &tool : nullptr, ui::MB_YESNOCANCEL), c.answered);
        if (c.dialogButton != 0) {
            EXPECT_TRUE(seen);
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_EQ(caption, c.caption);
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].caption, c.caption);
            EXPECT_EQ(boxes.boxes[0].text, c.text);
            // The caller passed the buttons only; the question icon is added by Confirm.
            EXPECT_EQ(boxes.boxes[0].style, ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION);
        }
        // The pointer is dropped before the next case puts the same tool on another button, and
        // before the tool, declared after the bench, goes out of scope.
        if (c.button != 0)
            s.bench().Button(s.indexOf(c.button))->openTool = nullptr;
    }
}

TEST(WorkbenchSessions, SaveAsAsksAnEightCharacterNameAndMakesTheProcedureInTheApplication)
{
    SessionBench s;
    FakeTool tool(&s.bench(), &s.bench().History(wb::Set));
    QString path;
    // Not a tool of the toolbar's: nothing is asked.
    EXPECT_FALSE(s.bench().SaveAs(&tool, path));
    s.opened(wb::Set, tool, toolkind::Set);
    whenDialogShows<CPromptDialog>([](CPromptDialog& prompt) {
        EXPECT_EQ(prompt.windowTitle(), "File Save");
        EXPECT_EQ(prompt.messageLabel()->text(), "Enter eight character file name.");
        EXPECT_EQ(prompt.edit()->maxLength(), 8);
        // A drive, a folder and an extension are dropped.
        QTest::keyClicks(prompt.edit(), "a:d/rep1.x");
        QTest::keyClick(prompt.edit(), Qt::Key_Return);
    });
    ASSERT_TRUE(s.bench().SaveAs(&tool, path)) << (s.place.boxes.empty() ? "" : s.place.boxes[0].text.toStdString());
    const QString made = QDir(s.tasks()).filePath("REP1.zex");
    EXPECT_EQ(path, made);
    EXPECT_EQ(readAll(made), "-* " + made.toUtf8() + "\n");
    // Read again from SESSION.QSN, so the lookup shows that the new procedure was stored in the
    // application's file and not merely noted in memory.
    CZOLAPP application(s.applicationFile(), 1);
    QString listed;
    application.GETFQTASKNAME("REP1.zex", listed);
    EXPECT_EQ(listed, made);

    // The same name again: No to the replacement asks for another name; Cancel ends it.
    {
        // Gives the existing procedure a content of its own, so that the check after the refused
        // replacement can tell an untouched file from one made anew.
        QFile file(made);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("TABLE FILE CAR\n");
    }
    int prompts = 0;
    // Kept in a named function object because it arms itself again for the second prompt. It is
    // captured by reference and must outlive the SaveAs call during which both prompts appear.
    std::function<void(CPromptDialog&)> answer = [&](CPromptDialog& prompt) {
        ++prompts;
        if (prompts == 1) {
            QTest::keyClicks(prompt.edit(), "REP1");
            QTest::keyClick(prompt.edit(), Qt::Key_Return);
            // Armed after Return has been sent to the first prompt, so the wait ends on the prompt
            // that follows the box answered with No.
            whenDialogShows<CPromptDialog>(answer);
        } else {
            QTest::keyClick(prompt.edit(), Qt::Key_Escape);
        }
    };
    whenDialogShows<CPromptDialog>(answer);
    BoxAnswers boxes(ui::IDNO);
    EXPECT_FALSE(s.bench().SaveAs(&tool, path));
    EXPECT_EQ(prompts, 2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // A question that names the procedure it would replace.
    EXPECT_EQ(boxes.boxes[0].text, shellText(20669).arg(QStringLiteral("REP1.zex"), QStringLiteral("SESSION.QSN")));
    EXPECT_EQ(boxes.boxes[0].style, ui::MB_YESNO | ui::MB_ICONQUESTION);
    EXPECT_EQ(readAll(made), "TABLE FILE CAR\n");

    // A button with its procedure: that file, made again outside a work session.
    s.bench().Button(s.indexOf(wb::Set))->thirdText = QDir(s.tasks()).filePath("KEPT");
    // No dialog steps are armed for this call: the name comes from the button, KEPT gains the
    // extension .zex, and a prompt appearing here would find nobody to answer it.
    ASSERT_TRUE(s.bench().SaveAs(&tool, path));
    EXPECT_EQ(path, QDir(s.tasks()).filePath("KEPT.zex"));
    EXPECT_TRUE(QFile::exists(path));
    s.bench().Button(s.indexOf(wb::Set))->openTool = nullptr;
}

// Calls ToolClosing directly for one kind after another and looks at four results: the button's
// tool, the history, the file written and the boxes shown.
TEST(WorkbenchSessions, WhatAClosingToolsKindLeavesInTheHistory)
{
    SessionBench s;
    const QString master = QDir(s.tasks()).filePath("NEWF.MAS");
    const QString unwritable = s.place.tempDir() + "/no/such/NEWF.MAS";
    const QStringList lines{"FILENAME=NEWF,SUFFIX=FIX", "SEGNAME=NEWF,$"};
    // The text editor hands back the file form it was given.
    QStringList oem{QStringLiteral("-TYPE Café")};
    // Converts the list in place. The é has a different code in the two character sets, so the
    // editor's case can only end in "-TYPE Café" if closing converts the text back.
    StringArrayAnsiToOem(oem);
    struct Case {
        const char* what;
        int button;
        std::int16_t kind;
        QStringList history;
        // Passed to SetFileName before the close. For the file tool it names the file that takes
        // the lines, and the history afterwards holds just this path.
        QString file;
        QStringList after;
        QByteArray written;
        // An empty list expects no box. A single "*" expects one box with whatever text, since the
        // reason given for a failed write is not fixed; other entries are compared word for word.
        QStringList boxTexts;
    };
    const Case cases[] = {
        {"the file tool's lines go back to its file",
         wb::FileTool,
         toolkind::FileTool,
         lines,
         master,
         {master},
         "FILENAME=NEWF,SUFFIX=FIX\nSEGNAME=NEWF,$\n",
         {}},
        {"a file that cannot be written is said",
         wb::FileTool,
         toolkind::FileTool,
         lines,
         unwritable,
         {unwritable},
         {},
         {"*"}},
        {"the editor's lines become text", wb::Editor, toolkind::TextEditor, oem, {}, {"-TYPE Café"}, {}, {}},
        {"a settings tool's text stays",
         wb::Set,
         toolkind::Set,
         {"SET LINES 60 -* é"},
         {},
         {"SET LINES 60 -* é"},
         {},
         {}},
        {"a kind no tool has", wb::Set, 19, {"SET LINES 60"}, {}, {"SET LINES 60"}, {}, {"c\\czolmenu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTool tool(&s.bench(), &s.bench().History(c.button));
        s.opened(c.button, tool, c.kind);
        // The assignment fills the same list object the tool was given, so the tool and the
        // workbench go on sharing one history.
        s.bench().History(c.button) = c.history;
        // Also called with an empty name, which removes the path of the case before; otherwise the
        // editor and settings cases would start with the unwritable file still set.
        s.bench().SetFileName(c.file);
        s.place.boxes.clear();
        // True in each case, the unwritable file included: the failure is told in a box but does
        // not hold the tool open.
        EXPECT_TRUE(s.bench().ToolClosing(&tool));
        EXPECT_EQ(s.bench().Button(s.indexOf(c.button))->openTool, nullptr);
        EXPECT_EQ(s.bench().History(c.button), c.after);
        if (!c.written.isEmpty()) {
            EXPECT_EQ(readAll(c.file), c.written);
        }
        ASSERT_EQ(s.place.boxes.size(), static_cast<std::size_t>(c.boxTexts.size()));
        if (!c.boxTexts.isEmpty() && c.boxTexts[0] != "*") {
            EXPECT_EQ(s.place.boxes[0].text, c.boxTexts[0]);
            EXPECT_EQ(s.place.boxes[0].caption, shellText(20529));
        }
        // The list of calls is not emptied between cases, so each pass also covers those before
        // it. Confirm is not called here, so ToolClosing has no Yes to act on.
        EXPECT_TRUE(s.engine.calls.isEmpty()) << "No was the answer: nothing runs";
    }
    EXPECT_FALSE(QFile::exists(unwritable));
}

// Confirm and ToolClosing work as a pair: the first notes the choice made, the second carries it
// out. The test goes through the pair twice, once without a procedure and once with one.
TEST(WorkbenchSessions, AnUnsavedReportGoesToSaveWorkAndOneWithItsProcedureSavesItself)
{
    SessionBench s;
    FakeTool tool(&s.bench(), &s.bench().History(wb::Report));
    // SET gets lines as well, so the later checks mean something: its box must not be ticked in
    // the Save Work dialog, and its line must not turn up in the saved procedure.
    s.bench().History(wb::Report) = {"TABLE FILE CAR", "PRINT COUNTRY", "END"};
    s.bench().History(wb::Set) = {"SET PAGE-NUM OFF"};
    s.opened(wb::Report, tool, toolkind::ReportPainter);
    // Save To File...: dialog 25700 for this tool alone; cancelled, the report stays open.
    whenDialogShows<CSaveSessionDlg>(
        [](CSaveSessionDlg& dialog) { dialog.button(zolva::shell::dlg::SaveToFileButton)->click(); });
    EXPECT_EQ(s.bench().Confirm(toolkind::ReportPainter, nullptr, &tool, ui::MB_YESNOCANCEL), ui::IDYES);
    bool seen = false;
    QStringList ticked;
    whenDialogShows<CSaveWorkDlg>(
        [&ticked](CSaveWorkDlg& dialog) {
            for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
                if (box->isChecked())
                    ticked << box->text();
            }
            dialog.reject();
        },
        &seen);
    // The rejected dialog makes ToolClosing answer false, and the button keeps its tool, so the
    // user can go on working or close again.
    EXPECT_FALSE(s.bench().ToolClosing(&tool));
    EXPECT_TRUE(seen);
    EXPECT_EQ(ticked.size(), 1) << ticked.join(", ").toStdString();
    EXPECT_EQ(s.bench().Button(s.indexOf(wb::Report))->openTool, &tool);

    // A report whose procedure is known saves itself on Yes, there.
    const QString procedure = QDir(s.tasks()).filePath("SALES");
    s.bench().Button(s.indexOf(wb::Report))->thirdText = procedure;
    {
        // Limited to the question itself; the former handler is back before ToolClosing runs.
        BoxAnswers yes(ui::IDYES);
        EXPECT_EQ(s.bench().Confirm(toolkind::ReportPainter, nullptr, &tool, ui::MB_YESNOCANCEL), ui::IDYES);
    }
    EXPECT_TRUE(s.bench().ToolClosing(&tool));
    // One save in all: the cancelled round through the Save Work dialog did not call the tool's
    // Save.
    EXPECT_EQ(tool.saves, 1);
    EXPECT_EQ(readAll(procedure + ".zex"), "TABLE FILE CAR\nPRINT COUNTRY\nEND\n")
        << "no work settings outside a session";
    EXPECT_EQ(s.bench().Button(s.indexOf(wb::Report))->openTool, nullptr);
    EXPECT_TRUE(s.bench().Button(s.indexOf(wb::Report))->thirdText.isEmpty());
}

// Follows one work session from LoadWork to the close of its report. The fake tools come from
// replaced makers, so the workbench takes its usual way of opening tools and the test still holds
// a pointer to each.
TEST(WorkbenchSessions, LoadWorkOpensTheReportToolAndItsCloseSavesTheRequestWithTheSettings)
{
    SessionBench s;
    IdleEngine idle(s.place.tempDir());
    FakeTool* report = nullptr;
    FakeTool* set = nullptr;
    // The maker writes to local variables through references, so the former maker must be put back
    // before the test ends.
    const ToolMaker oldReport = setToolMaker(LaunchedTool::ReportPainter, [&](const ToolArguments& arguments) {
        report = new FakeTool(arguments.owner, arguments.lines);
        return report;
    });
    const ToolMaker oldSet = setToolMaker(LaunchedTool::SetTool, [&](const ToolArguments& arguments) {
        set = new FakeTool(arguments.owner, arguments.lines);
        return set;
    });
    const QString work = QDir(s.tasks()).filePath("WORK.zex");
    {
        QFile file(work);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("TABLE FILE CAR\nPRINT COUNTRY\nEND\n");
    }
    // LoadWork splits the file into the report's history, opens the report tool on it and makes
    // the file the session's procedure; the checks below look at each of these in turn.
    ASSERT_EQ(s.bench().LoadWork(work), 1);
    ASSERT_NE(report, nullptr) << (s.place.boxes.empty() ? "" : s.place.boxes[0].text.toStdString());
    const int reportIndex = s.indexOf(wb::Report);
    EXPECT_EQ(s.bench().Button(reportIndex)->openTool, report);
    EXPECT_EQ(*report->lines_, QStringList({"TABLE FILE CAR", "PRINT COUNTRY", "END"}));
    EXPECT_TRUE(s.bench().workSessionOpen());
    EXPECT_EQ(s.bench().GetName(), work);
    EXPECT_EQ(s.bench().Button(reportIndex)->thirdText, work);
    EXPECT_FALSE(s.bench().IsSourceChanged());

    // A plain click on SET with a history edits it at once in the session.
    s.bench().History(wb::Set) = {"SET PAGE-NUM OFF"};
    const int setIndex = s.indexOf(wb::Set);
    // Outside a session, a plain click on a button with a history brings up the button's menu. No
    // menu steps are armed here, as the tool is expected to open straight away.
    QTest::mouseClick(s.bench().window()->viewport(), Qt::LeftButton, {}, s.bench().ButtonRect(setIndex).center());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(s.bench().Button(setIndex)->openTool, set);
    // Save As during the session gives the work's file and writes nothing.
    QString path;
    // SaveAs supplies only the name in a session, without a prompt. The writing is left to the
    // tool's own Save, so the file must still hold its three lines.
    EXPECT_TRUE(s.bench().SaveAs(report, path));
    EXPECT_EQ(path, work);
    EXPECT_EQ(readAll(work), "TABLE FILE CAR\nPRINT COUNTRY\nEND\n");
    // A new DEFINE starts on the open report's data description.
    FakeTool* define = nullptr;
    const ToolMaker oldDefine = setToolMaker(LaunchedTool::DefineEditor, [&](const ToolArguments& arguments) {
        define = new FakeTool(arguments.owner, arguments.lines);
        return define;
    });
    // These lines name another file, so the check below shows that opening a new DEFINE replaces
    // them: CAR is both the report's GetSourceName and the file its request reads.
    s.bench().History(wb::Define) = {"DEFINE FILE OLD", "X/I5 = 1;", "END"};
    const int defineIndex = s.indexOf(wb::Define);
    // Opening the report sent a request to the engine process; events are handled here until its
    // answer is in, before the next tool is opened.
    ASSERT_TRUE(waitFor([&] { return !idle.process.busy(); })) << "the engine took the report's search path";
    ASSERT_EQ(s.bench().OpenTool(defineIndex, true), 1)
        << (s.place.boxes.empty() ? "" : s.place.boxes.back().text.toStdString());
    ASSERT_NE(define, nullptr);
    EXPECT_EQ(s.bench().History(wb::Define), QStringList({"DEFINE FILE CAR", "END"}));

    BoxAnswers yes(ui::IDYES);
    EXPECT_EQ(s.bench().Confirm(toolkind::ReportPainter, nullptr, report, ui::MB_YESNOCANCEL), ui::IDYES);
    ASSERT_EQ(yes.boxes.size(), 1u);
    EXPECT_EQ(yes.boxes[0].text, shellText(20597) + " " + work);
    // A request that cannot be saved keeps the report open, the session too.
    report->refuseSave = true;
    // The tool's Save answers false, and ToolClosing passes that on. Neither the session nor the
    // settings may be given up at this point, since the request is not on disk.
    EXPECT_FALSE(s.bench().ToolClosing(report));
    EXPECT_EQ(s.bench().Button(reportIndex)->openTool, report);
    EXPECT_TRUE(s.bench().workSessionOpen());
    report->refuseSave = false;
    EXPECT_TRUE(s.bench().ToolClosing(report));
    // The settings come from GetHeaderLines in the order SET, then DEFINE, and FakeTool::Save adds
    // the three request lines behind them. That makes six lines in one file that can run by
    // itself.
    EXPECT_EQ(readAll(work), "SET PAGE-NUM OFF\nDEFINE FILE CAR\nEND\nTABLE FILE CAR\nPRINT COUNTRY\nEND\n");
    // The settings tools close and forget their lines; the session ends.
    EXPECT_EQ(set->closed, 1);
    EXPECT_EQ(define->closed, 1);
    EXPECT_EQ(s.bench().Button(setIndex)->openTool, nullptr);
    EXPECT_EQ(s.bench().Button(defineIndex)->openTool, nullptr);
    EXPECT_TRUE(s.bench().History(wb::Set).isEmpty());
    EXPECT_TRUE(s.bench().History(wb::Define).isEmpty());
    EXPECT_FALSE(s.bench().workSessionOpen());
    EXPECT_EQ(s.bench().GetName(), "zolshell.ses");
    EXPECT_TRUE(s.bench().History(wb::Report).isEmpty());
    EXPECT_TRUE(s.bench().IsSourceChanged());
    // The fake Close merely counts, so the tools still exist and belong to the test. They are
    // deleted after the buttons have let go of them and while their owner is still alive.
    delete report;
    delete set;
    delete define;
    setToolMaker(LaunchedTool::DefineEditor, oldDefine);
    setToolMaker(LaunchedTool::ReportPainter, oldReport);
    setToolMaker(LaunchedTool::SetTool, oldSet);
}

// Goes through the refusals first, a busy engine and a cancelled chooser, and then compares a
// click on FORM with a click on another button while their tools are open.
TEST(WorkbenchSessions, TheFormButtonAsksForTheFormFirst)
{
    SessionBench s;
    const int form = s.indexOf(wb::Form);
    // The engine busy: said, no chooser, no tool.
    s.engine.busy = true;
    EXPECT_EQ(s.bench().OpenTool(form, true), 0);
    ASSERT_EQ(s.place.boxes.size(), 1u);
    EXPECT_EQ(s.place.boxes[0].text, shellText(20504));
    EXPECT_EQ(s.place.boxes[0].style, ui::MB_OK | ui::MB_ICONSTOP);
    s.engine.busy = false;
    // The chooser cancelled: no tool, the history as it was.
    for (const QStringList& history : {QStringList{}, QStringList{"-WINFORM ORDERS IN *"}}) {
        // The history decides how the chooser opens. Without lines it has title 20819 and no name;
        // with "-WINFORM ORDERS IN *" it has title 20820 and offers ORDERS, the word behind
        // -WINFORM.
        s.bench().History(wb::Form) = history;
        QString title;
        QString formName;
        whenDialogShows<CFormChooserDialog>([&](CFormChooserDialog& chooser) {
            title = chooser.windowTitle();
            formName = chooser.GetFormName();
            // Called through the base class, where reject is public; as it is virtual, the
            // chooser's own version would still run.
            static_cast<QDialog&>(chooser).reject();
        });
        EXPECT_EQ(s.bench().OpenTool(form, false), 0);
        EXPECT_EQ(title, shellText(history.isEmpty() ? 20819 : 20820));
        EXPECT_EQ(formName, history.isEmpty() ? QString() : QStringLiteral("ORDERS"));
        EXPECT_EQ(s.bench().History(wb::Form), history);
        EXPECT_EQ(s.bench().Button(form)->openTool, nullptr);
    }
    // While its form painter is open a click on FORM does nothing at all.
    FakeTool painter(&s.bench(), &s.bench().History(wb::Form));
    s.opened(wb::Form, painter, toolkind::Form);
    s.place.boxes.clear();
    ASSERT_TRUE(s.bench().Button(form)->visible);
    QTest::mouseClick(s.bench().window()->viewport(), Qt::LeftButton, {}, s.bench().ButtonRect(form).center());
    // The tool is on the button, so a click that raised it would have counted here; SET below, in
    // the same state, does count its click.
    EXPECT_EQ(painter.activated, 0);
    // Any other button with an open tool raises it.
    FakeTool setTool(&s.bench(), &s.bench().History(wb::Set));
    s.opened(wb::Set, setTool, toolkind::Set);
    QTest::mouseClick(s.bench().window()->viewport(), Qt::LeftButton, {},
                      s.bench().ButtonRect(s.indexOf(wb::Set)).center());
    EXPECT_EQ(setTool.activated, 1);
    s.bench().Button(s.indexOf(wb::Set))->openTool = nullptr;
    EXPECT_TRUE(s.place.boxes.empty());
    s.bench().Button(form)->openTool = nullptr;
}

TEST(WorkbenchSessions, WydOnTheEditorsHistoryShowsItsTextTitledByTheTool)
{
    SessionBench s;
    CWorkbench& bench = s.bench();
    bench.History(wb::Editor) = {"-TYPE Café"};
    // The button has to be visible and the toolbar laid out again before ButtonRect can give a
    // place to click.
    ASSERT_TRUE(bench.SetButtonVisible(wb::Editor, true));
    bench.Redraw();
    const int editor = s.indexOf(wb::Editor);
    QTest::mouseClick(bench.window()->viewport(), Qt::LeftButton, Qt::ShiftModifier, bench.ButtonRect(editor).center());
    auto* wyd = dynamic_cast<CEditorFrame*>(bench.Button(editor)->openTool);
    ASSERT_NE(wyd, nullptr);
    TWpFile& document = wyd->GetEditPane()->model().document();
    ASSERT_EQ(document.GetLineCount(), 1);
    // The editor's document keeps its lines in the OEM character set, so the line is converted to
    // UTF-8 before it is compared.
    EXPECT_EQ(QString::fromStdString(zolva::win::oemToUtf8(*document.GoToLine(1))), "-TYPE Café");
    EXPECT_TRUE(wyd->windowTitle().contains("EDITOR")) << wyd->windowTitle().toStdString();
    EXPECT_FALSE(wyd->windowTitle().contains("zolshell.ses")) << wyd->windowTitle().toStdString();
    QWidget* pane = wyd->GetEditPane();
    pane->setFocus();
    // The cursor goes behind the last character first; Return then starts a second line, and the
    // typed text neither splits nor precedes the existing one.
    QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClicks(pane, "-TYPE NOEL");
    {
        BoxAnswers yes(ui::IDYES);
        // Yes sends the changed text the whole way: back to the history in readable form, out to
        // zolshell.zex in OEM form, and to the engine as a run.
        EXPECT_TRUE(wyd->CloseFrame());
    }
    EXPECT_EQ(bench.History(wb::Editor), QStringList({"-TYPE Café", "-TYPE NOEL"}));
    EXPECT_EQ(s.engine.calls, QStringList({"run zolshell.zex"}));
    // The engine's file is in its OEM form, made once.
    const auto path = zolva::win::privatePath("zolshell.zex");
    EXPECT_EQ(readAll(QString::fromStdString(path.path)),
              QByteArray::fromStdString(zolva::win::utf8ToOem("-TYPE Café\n-TYPE NOEL\n")));
}

TEST(WorkbenchSessions, AClickWithAHistoryOpensTheMenuAndRunPickedByKeysRunsIt)
{
    SessionBench s;
    CWorkbench& bench = s.bench();
    bench.History(wb::Set) = {"SET PAGE-NUM OFF"};
    const int set = s.indexOf(wb::Set);
    bool shown = false;
    // Started before the click because the click does not return until the menu has closed; the
    // timer fires in the menu's own event loop.
    QTimer::singleShot(50, [&shown] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        shown = true;
        // New, Edit, Run: Run is the third entry that can be chosen.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(bench.window()->viewport(), Qt::LeftButton, {}, bench.ButtonRect(set).center());
    EXPECT_TRUE(shown);
    // Run hands the history to the engine in a file and opens no tool; the two checks below
    // confirm both halves.
    EXPECT_EQ(s.engine.calls, QStringList({"run reduduv2.zex"}));
    EXPECT_EQ(bench.Button(set)->openTool, nullptr);
    const auto path = zolva::win::privatePath("reduduv2.zex");
    EXPECT_EQ(readAll(QString::fromStdString(path.path)), "SET PAGE-NUM OFF\n");
}

TEST(WorkbenchSessions, WithoutAnApplicationSaveAsMakesTheSessionsOwn)
{
    SessionBench s;
    // Undoes the application the bench saved, so SaveAs meets a folder without SESSION.QSN and has
    // to make one.
    ASSERT_TRUE(QFile::remove(s.applicationFile()));
    FakeTool tool(&s.bench(), &s.bench().History(wb::Set));
    s.opened(wb::Set, tool, toolkind::Set);
    whenDialogShows<CPromptDialog>([](CPromptDialog& prompt) {
        QTest::keyClicks(prompt.edit(), "mine");
        QTest::keyClick(prompt.edit(), Qt::Key_Return);
    });
    QString path;
    ASSERT_TRUE(s.bench().SaveAs(&tool, path));
    // The procedure lands in the applications folder itself: tasks/ was known only from the
    // application that has just been removed.
    EXPECT_EQ(path, QDir(s.apps).filePath("MINE.zex"));
    EXPECT_EQ(readAll(path), "-* " + path.toUtf8() + "\n");
    CZOLAPP application(s.applicationFile(), 1);
    // A valid application at this path shows that SaveAs created the file again; without it the
    // lookup below would have nothing to search.
    ASSERT_TRUE(application.ISVALID());
    QString listed;
    application.GETFQTASKNAME("MINE.zex", listed);
    EXPECT_EQ(listed, path);
    s.bench().Button(s.indexOf(wb::Set))->openTool = nullptr;
}
