// The engine's WORKBENCH lines through the main frame's interpreter: every verb and alias, the
// boxes of the bad ones, the histories SAVE, LOAD and NEW make, the tool run procedure and the
// run-tool flag calls of each answer.
#include "shell_test_app.h"

#include "editor/editor_frame.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_strings.h"
#include "shell/workbench/workbench.h"
#include "shell/workbench/workbench_wnd.h"

#include "platform/ui/message_box.h"
#include "platform/win/directories.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using zolva::workbench::CShellFrame;
using zolva::workbench::CWorkbench;
using zolva::workbench::CWorkbenchButton;

using zolva::editor::CEditorFrame;

using zolva::shell::CShellServices;
using zolva::shell::shellServices;

namespace {

namespace wb = zolva::workbench;

// Records what the toolbar asks of the engine interface; the run-tool flag reads as set.
class RecordingEngine : public wb::EngineLink {
public:
    // Reads are not logged, so a test's call list holds writes, names, runs and key lines but no
    // trace of how often the flag was asked for.
    int GetRunToolFlag() override { return flag; }
    void SetRunToolFlag(int value) override
    {
        // The value is logged and then kept, so a later read in the same command sees what was
        // just written: after "flag 2" the flag no longer reads 1.
        calls.append(QStringLiteral("flag %1").arg(value));
        flag = value;
    }
    // The part after the last slash is logged, so the expected lists do not depend on which
    // private directory a run uses.
    void SetRunExecName(const QString& file) override { calls.append("name " + file.section('/', -1)); }
    void ExecuteZex(const QString& file, const QString&) override { calls.append("run " + file.section('/', -1)); }
    void KeyboardCommand(const QString& line) override { calls.append("key " + line); }
    int flag = 0;
    QStringList calls;
};

// A file that cannot be opened reads as empty, so a missing file fails a comparison with expected
// text instead of stopping the test.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A main frame with a recording engine behind it. Members are destroyed in reverse order, so the
// frame goes before the engine and services, and the place, declared first, goes last.
struct VerbBench {
    VerbBench()
    {
        testApp();
        // Services are made here just when none exist yet; otherwise the optional stays empty and
        // the bench leaves the existing ones alone when it ends.
        if (shellServices() == nullptr)
            services.emplace();
        // The recorder goes in before the frame is built, so it is already the current link while
        // the frame is constructed and shown.
        old = wb::setEngineLink(&engine);
        frame = std::make_unique<CShellFrame>(&testApp());
        frame->show();
    }
    ~VerbBench()
    {
        // The frame is torn down while the recorder is still linked. The old link is then put back
        // before the engine member dies, so no pointer to it is left behind.
        frame.reset();
        wb::setEngineLink(old);
    }
    CWorkbench& bench() const { return *frame->workbench(); }
    void says(const QString& line) { frame->OnShellCommand(line); }
    QString targetLabel() const
    {
        // With no target, engineTarget() is -1 and there is no button to ask; the empty string
        // then stands for "none set" in the tests.
        const CWorkbenchButton* button = bench().Button(bench().engineTarget());
        return button != nullptr ? button->label : QString();
    }

    ShellTestPlace place;
    std::optional<CShellServices> services;
    RecordingEngine engine;
    wb::EngineLink* old = nullptr;
    std::unique_ptr<CShellFrame> frame;
};

}  // namespace

TEST(WorkbenchVerbs, EachLineAndWhatItLeaves)
{
    // The rows also pin how aliases and failures behave. SCRIPT and LINK share one history but
    // keep their own word ("SCRIPT X", "LINK X"), while FILETOOL stores the bare name. SET SAVE
    // without a file shows a box yet still leaves SET as the target; an unknown word leaves none.
    struct Case {
        const char* line;
        // A 0 skips the history check, so a row that expects an empty history must still name its
        // tool, as the WYD RUN row does.
        int tool;             // the history looked at (0: none)
        QStringList history;  // what it holds afterwards
        QString caption;      // the box shown (empty: none)
        QStringList calls;    // run-tool flag calls, the flag reading 1
        QString target;       // the engine target's label afterwards (empty: none set)
    } cases[] = {
        {"WORKBENCH SCRIPT LOAD X", wb::Link, {"SCRIPT X"}, {}, {"flag 2"}, "LINK"},
        {"WORKBENCH LINK LOAD X", wb::Link, {"LINK X"}, {}, {"flag 2"}, "LINK"},
        {"WORKBENCH FILETOOL LOAD CAR.MAS", wb::FileTool, {"CAR.MAS"}, {}, {"flag 2"}, "FILETOOL"},
        {"WORKBENCH REPORT BUTTON SHOW", 0, {}, {}, {"flag 2"}, {}},
        {"WORKBENCH REPORT BUTTON BLINK", 0, {}, "Workbench", {"flag 2"}, {}},
        {"WORKBENCH FORM EDIT", 0, {}, "Workbench", {"flag 2"}, {}},
        {"WORKBENCH NOSUCH RUN", 0, {}, "Workbench", {"flag 2"}, {}},
        {"WORKBENCH SET SAVE", 0, {}, "Save History", {"flag 2"}, "SET"},
        {"WORKBENCH SET LOAD", 0, {}, "Load History", {"flag 2"}, "SET"},
        {"WORKBENCH LOCK", 0, {}, {}, {"flag 2"}, {}},
        {"WORKBENCH DEFINE NEW ORDERS", wb::Define, {"DEFINE FILE ORDERS", "END"}, "Launch", {"flag 2"}, "DEFINE"},
        {"WORKBENCH GRAPH NEW CAR", wb::Graph, {"GRAPH FILE CAR", "END"}, "Launch", {"flag 2"}, "GRAPH"},
        {"WORKBENCH RPAINT NEW ORDERS",
         wb::Report,
         {"TABLE FILE ORDERS", "HEADING", "\"PAGE <TABPAGENO \"", "ON TABLE SET PAGE-NUM OFF", "END"},
         "Launch",
         {"flag 2"},
         "REPORT"},
        {"WORKBENCH TABLE EDIT", 0, {}, "Launch", {"flag 2"}, "REPORT"},
        {"WORKBENCH RPAINT EDIT", 0, {}, "Launch", {"flag 2"}, "REPORT"},
        // A blank run of the engine target releases the engine and clears the target.
        {"WORKBENCH WYD RUN", wb::Editor, {}, "Run", {"flag 2"}, {}},
    };
    for (const Case& c : cases) {
        // A fresh bench for each row keeps histories, target and lock from leaking; otherwise the
        // LOCK row would leave the bench locked for the rows after it.
        VerbBench b;
        b.engine.flag = 1;
        b.says(QString::fromLatin1(c.line));
        if (c.tool != 0) {
            EXPECT_EQ(b.bench().History(c.tool), c.history) << c.line;
        }
        // There are three outcomes: an empty caption demands no box, "Launch" accepts a box or
        // none and checks nothing, and any other caption must match the first box shown.
        if (QString(c.caption).isEmpty()) {
            EXPECT_TRUE(b.place.boxes.empty()) << c.line;
        } else if (QString(c.caption) != "Launch") {
            // This has to be an ASSERT because front() on an empty list is undefined; a failure
            // here also ends the test before the remaining rows.
            ASSERT_FALSE(b.place.boxes.empty()) << c.line;
            EXPECT_EQ(b.place.boxes.front().caption, c.caption) << c.line;
        }
        EXPECT_EQ(b.engine.calls, c.calls) << c.line;
        EXPECT_EQ(b.targetLabel(), c.target) << c.line;
    }
}

TEST(WorkbenchVerbs, TheUnknownWordIsNamedInItsBox)
{
    VerbBench b;
    b.says("WORKBENCH NOSUCH RUN");
    ASSERT_EQ(b.place.boxes.size(), 1u);
    // The flag was left at 0 here, unlike in the table above, where the same line with the flag at
    // 1 gives "flag 2".
    EXPECT_TRUE(b.place.boxes[0].text.contains("\"NOSUCH\"")) << b.place.boxes[0].text.toStdString();
    // Outside a paused procedure nothing is released.
    EXPECT_TRUE(b.engine.calls.isEmpty());
}

TEST(WorkbenchVerbs, LockLetsOnlyTheEngineTargetAnswer)
{
    VerbBench b;
    b.says("WORKBENCH LOCK");
    EXPECT_TRUE(b.bench().locked());
    // The line is sent while the bench is locked, and the SET button must still end up hidden.
    b.says("WORKBENCH SET BUTTON HIDE");
    int set = -1;
    // FindButton turns the tool constant into a button index, which is what Button() takes; a
    // hidden button must still be found.
    ASSERT_TRUE(b.bench().FindButton(wb::Set, set));
    EXPECT_FALSE(b.bench().Button(set)->visible);
    b.says("WORKBENCH UNLOCK");
    EXPECT_FALSE(b.bench().locked());
}

TEST(WorkbenchVerbs, ToolRunProcedureAndTheFlagHandshake)
{
    struct Case {
        const char* name;
        int flag;
        QByteArray text;
        QStringList calls;
    } cases[] = {
        {"no paused procedure", 0, "-TYPE HELLO\n", {"run reduduv2.zex"}},
        {"a paused procedure takes the file", 1, "-TYPE HELLO\n-RUN\n", {"name zoltool3.zex", "flag 4"}},
    };
    for (const Case& c : cases) {
        VerbBench b;
        // The history is filled directly, so the run has text to write without going through LOAD
        // or an editor.
        b.bench().History(wb::Editor) = {"-TYPE HELLO"};
        b.engine.flag = c.flag;
        b.says("WORKBENCH WYD RUN");
        // List equality also fixes the order: with the flag at 1 the file name must be handed over
        // before "flag 4" is set. With it at 0 the file is run directly and the flag is never
        // written.
        EXPECT_EQ(b.engine.calls, c.calls) << c.name;
        // The two paths use different files, and the one for a paused procedure gets an extra
        // "-RUN" line after the history.
        const auto path = zolva::win::privatePath(c.flag == 1 ? "zoltool3.zex" : "reduduv2.zex");
        EXPECT_EQ(readAll(QString::fromStdString(path.path)), c.text) << c.name;
    }
    // A blank history says so and lets the paused procedure go on.
    VerbBench b;
    b.engine.flag = 1;
    b.says("WORKBENCH SET RUN");
    ASSERT_EQ(b.place.boxes.size(), 1u);
    // A blank run answers 2, not the 4 of a run that supplied a file, and the target is cleared to
    // -1.
    EXPECT_EQ(b.engine.calls, QStringList({"flag 2"}));
    EXPECT_EQ(b.bench().engineTarget(), -1);
}

TEST(WorkbenchVerbs, SaveAndLoadAHistoryFile)
{
    VerbBench b;
    const QString path = b.place.tempDir() + "/set.zex";
    b.bench().History(wb::Set) = {"SET PAGE-NUM OFF"};
    b.says("WORKBENCH SET SAVE " + path);
    EXPECT_EQ(readAll(path), "SET PAGE-NUM OFF\n");
    b.bench().History(wb::Set) = {"SET LINES 60"};
    b.says("WORKBENCH SET SAVE " + path + " APPEND");
    EXPECT_EQ(readAll(path), "SET PAGE-NUM OFF\nSET LINES 60\n");
    b.says("WORKBENCH USE LOAD " + path);
    // Loading into a different tool's history shows that the lines come from the file, and that
    // its final newline adds no blank entry.
    EXPECT_EQ(b.bench().History(wb::Use), QStringList({"SET PAGE-NUM OFF", "SET LINES 60"}));
    // Checked before the failing save, so the single box counted below must come from that save.
    EXPECT_TRUE(b.place.boxes.empty());
    // A file that cannot be written is said.
    b.says("WORKBENCH SET SAVE " + b.place.tempDir() + "/no/such/dir/set.zex");
    ASSERT_EQ(b.place.boxes.size(), 1u);
    EXPECT_EQ(b.place.boxes[0].caption, "Save History");
}

TEST(WorkbenchVerbs, ShiftClickOnEditorOpensWydAndYesOnCloseRunsThePostCloseProcedure)
{
    VerbBench b;
    CWorkbench& bench = b.bench();
    bench.History(wb::Editor) = {"-TYPE HELLO"};
    // The button is made visible and the bar redrawn before ButtonRect is asked for the place to
    // click.
    ASSERT_TRUE(bench.SetButtonVisible(wb::Editor, true));
    bench.Redraw();
    int editor = -1;
    ASSERT_TRUE(bench.FindButton(wb::Editor, editor));
    QTest::mouseClick(bench.window()->viewport(), Qt::LeftButton, Qt::ShiftModifier, bench.ButtonRect(editor).center());
    auto* wyd = dynamic_cast<CEditorFrame*>(bench.Button(editor)->openTool);
    ASSERT_NE(wyd, nullptr);
    QWidget* pane = wyd->GetEditPane();
    pane->setFocus();
    // Moving to the end of the text first makes Return open a new line after "-TYPE HELLO" instead
    // of splitting or preceding it.
    QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClicks(pane, "-TYPE WORLD");
    // Yes to the save question.
    const auto old =
        zolva::ui::setMessageBoxHandler([](const zolva::ui::MessageBoxRequest&) { return zolva::ui::IDYES; });
    // The closing answer is Yes, so the edited text must reach the history and the file; the frame
    // pointer is not used after this call.
    EXPECT_TRUE(wyd->CloseFrame());
    zolva::ui::setMessageBoxHandler(old);
    EXPECT_EQ(bench.Button(editor)->openTool, nullptr);
    EXPECT_EQ(bench.History(wb::Editor), QStringList({"-TYPE HELLO", "-TYPE WORLD"}));
    // The flag is 0, so the file is run at once, under a different name from the one the RUN verb
    // writes.
    EXPECT_EQ(b.engine.calls, QStringList({"run zolshell.zex"}));
    const auto path = zolva::win::privatePath("zolshell.zex");
    EXPECT_EQ(readAll(QString::fromStdString(path.path)), "-TYPE HELLO\n-TYPE WORLD\n");
}
