// The DEFINE tool's window over the Define editor: the master chosen for a new block, Run and
// Exit with the owner's answer, a block the tool cannot read.
#include "tools/define_tool.h"

#include "shell/shell_ids.h"

#include "tests/shell/shell_test_place.h"
#include "tests/support/shots.h"
#include "tests/tools/tool_test_owner.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace zolva::tools;

namespace {

// Opens a DEFINE tool over a chunk of lines, with the Run handler and the master chooser replaced
// by ones that record their calls. The tests set the chooser's answer before open(), drive the
// window by keys and commands, and then look at runs, lines and the owner. The tool works on lines
// and owner through pointers, so it has to be gone before the fixture's members are.
struct DefineFixture {
    ShellTestPlace place;
    SamplePath path;
    ToolArea area;
    TestOwner owner;
    QStringList lines;
    CDefineToolWnd* tool = nullptr;
    std::vector<QStringList> runs;
    CCommandToolWnd::RunHandler oldRun;
    CDefineToolWnd::MasterChooser oldChooser;
    // Empty stands for a cancelled choice, which is what a test gets unless it sets a master.
    std::optional<QString> master;
    int chooserAsked = 0;

    explicit DefineFixture(QStringList chunk) : lines(std::move(chunk))
    {
        // Both replacements capture this fixture, so the destructor must put the old ones back.
        oldRun =
            CCommandToolWnd::setRunHandler([this](const QStringList& run, const QString&) { runs.push_back(run); });
        oldChooser = CDefineToolWnd::setMasterChooser([this](const QString&) {
            ++chooserAsked;
            return master;
        });
    }
    ~DefineFixture()
    {
        CCommandToolWnd::setRunHandler(oldRun);
        CDefineToolWnd::setMasterChooser(oldChooser);
        // A tool closed through its owner has been counted in closings and must not be touched
        // again. One that never opened is deleted directly.
        if (tool != nullptr && owner.closings == 0) {
            if (tool->Open())
                tool->CloseTool(CCommandToolWnd::CloseMode::Silent);
            else
                delete tool;
        }
        // Done here, while lines and owner still exist; members are destroyed only after this
        // body.
        flushDeletes();
    }
    bool open()
    {
        tool = new CDefineToolWnd(&lines, &owner, QStringLiteral("/apps/PROC.ZEX"), QStringLiteral("/apps/SALES.QSN"),
                                  nullptr, area.area);
        zolva::test::settle();
        return tool->Open();
    }
};

TEST(DefineTool, ANewBlockAsksForItsMasterAndCancelOpensNothing)
{
    DefineFixture f({});
    EXPECT_FALSE(f.open());
    EXPECT_EQ(f.chooserAsked, 1);
    EXPECT_TRUE(f.lines.isEmpty());
}

TEST(DefineTool, AFieldTypedIsRunAsACopyAndKeptOnYes)
{
    DefineFixture f({});
    f.master = QStringLiteral("SALES");
    ASSERT_TRUE(f.open());
    // The first SALES is the chosen master; PROC and the last SALES come from the two paths given
    // in open().
    EXPECT_EQ(f.tool->windowTitle(), QStringLiteral("DEFINE FILE SALES ZolExec PROC Application SALES"));
    auto* editor = f.tool->definePage()->editor();
    ASSERT_NE(editor, nullptr);
    editor->fieldCombo()->setFocus();
    QTest::keyClicks(editor->fieldCombo(), QStringLiteral("NET"));
    editor->formatEdit()->setFocus();
    // The typed format replaces whatever the box already holds.
    editor->formatEdit()->selectAll();
    QTest::keyClicks(editor->formatEdit(), QStringLiteral("D12.2"));
    editor->expressionEdit()->setFocus();
    QTest::keyClicks(editor->expressionEdit(), QStringLiteral("UNITS - RETURNS"));
    zolva::test::settle();
    zolva::test::saveShot(f.tool->grab(), QStringLiteral("define_tool.png"));
    f.tool->onCommand(zolva::shell::cmd::Run);
    ASSERT_EQ(f.runs.size(), 1u);
    EXPECT_EQ(f.runs[0], (QStringList{"DEFINE FILE SALES", "NET/D12.2=UNITS - RETURNS;", "END"}));
    // Run hands over a copy of the block; the caller's lines change only on Exit, when the owner
    // answers Yes.
    EXPECT_TRUE(f.lines.isEmpty());
    f.owner.answer = zolva::ui::IDYES;
    f.tool->onCommand(zolva::shell::cmd::Exit);
    flushDeletes();
    EXPECT_EQ(f.owner.closings, 1);
    EXPECT_EQ(f.lines, f.runs[0]);
}

TEST(DefineTool, ABlockItCannotReadWholeOpensNoTool)
{
    const QStringList chunk = {"DEFINE FILE SALES", "NET/D12.2 UNITS;", "END"};
    DefineFixture f(chunk);
    EXPECT_FALSE(f.open());
    // The count must hold before the first box is read below.
    ASSERT_EQ(f.place.boxes.size(), 1u);
    EXPECT_TRUE(f.place.boxes[0].text.contains(QStringLiteral("NET/D12.2 UNITS;")));
    EXPECT_EQ(f.lines, chunk);
}

}  // namespace
