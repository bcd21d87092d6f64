// The USE tool: the reader and writer of USE blocks, and the page driven by keys and clicks.
#include "tools/use_tool.h"

#include "tests/support/shots.h"
#include "tests/tools/tool_test_owner.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zolva::tools;

namespace {

TEST(UseRequest, BlocksReadAndWriteBack)
{
    struct Case {
        const char* name;
        QStringList lines;
        QStringList written;  // empty: the read fails
    };
    // What is written is the tidy form, not the text that was read. A file on the USE line moves
    // to a line of its own, comments and blank lines go, and a missing END is added. CLEAR stays
    // only while there are no entries: with CAR and SALES the block starts with a plain USE. A
    // file on a server loses its AS name, so CAR AS CAR2 ON SRV1 NEW becomes CAR ON SRV1 NEW.
    const Case cases[] = {
        {"clear, no entries", {"USE CLEAR", "END"}, {"USE CLEAR", "END"}},
        {"clear with two files", {"USE CLEAR", "CAR", "SALES", "END"}, {"USE", "CAR", "SALES", "END"}},
        {"a server drops the master name",
         {"USE", "CAR AS CAR2 ON SRV1 NEW", "END"},
         {"USE", "CAR ON SRV1 NEW", "END"}},
        {"the file after the action word", {"USE ADD CAR", "END"}, {"USE ADD", "CAR", "END"}},
        {"the file after USE", {"USE CAR READ", "END"}, {"USE", "CAR READ", "END"}},
        {"replace, comments skipped", {"USE REPLACE", "-* old", "A AS B", "END"}, {"USE REPLACE", "A AS B", "END"}},
        {"no END", {"USE ADD", "X"}, {"USE ADD", "X", "END"}},
        {"a name with a blank", {"USE", "\"MY CARS.ZOL\" AS CARS", "END"}, {"USE", "\"MY CARS.ZOL\" AS CARS", "END"}},
        {"a new block: one empty line", {""}, {"USE CLEAR", "END"}},
        {"blank lines around the block", {"", "USE ADD", "  ", "CAR", "END"}, {"USE ADD", "CAR", "END"}},
        {"not a USE", {"TABLE FILE CAR"}, {}},
        {"not a USE after a blank line", {"", "TABLE FILE CAR"}, {}},
        {"unknown option", {"USE", "CAR FAST", "END"}, {}},
        {"AS without a name", {"USE", "CAR AS", "END"}, {}},
    };
    for (const Case& c : cases) {
        const UseReadResult read = ReadUseRequest(c.lines);
        // An empty list stands for a failed read. That cannot clash with a good result, since even
        // a block without entries is written as two lines.
        if (c.written.isEmpty()) {
            EXPECT_FALSE(read.request.has_value()) << c.name;
            // A failed read also has to name a line, because the tool shows it to the user.
            EXPECT_FALSE(read.failedLine.isEmpty()) << c.name;
            continue;
        }
        ASSERT_TRUE(read.request.has_value()) << c.name;
        EXPECT_EQ(WriteUseLines(*read.request), c.written) << c.name;
    }
    // Looks into the request itself: ADD must be taken as the action and CAR as the first file,
    // although both stand on the USE line.
    const UseReadResult add = ReadUseRequest({"USE ADD CAR", "END"});
    EXPECT_EQ(add.request->action, UseAction::Add);
    ASSERT_EQ(add.request->entries.size(), 1u);
    EXPECT_EQ(add.request->entries[0].fileName, QStringLiteral("CAR"));
}

TEST(UseRequest, BareNames)
{
    struct Case {
        const char* path;
        const char* bare;
    };
    // Folder, drive and extension all go, with either kind of slash, and the letters keep their
    // case: /data/car.zol gives car.
    const Case cases[] = {{"C:\\DATA\\CAR.ZOL", "CAR"}, {"/data/car.zol", "car"}, {"D:CAR", "CAR"}, {"CAR", "CAR"}};
    for (const Case& c : cases)
        EXPECT_EQ(BareFileName(QString::fromLatin1(c.path)), QString::fromLatin1(c.bare)) << c.path;
}

struct UseToolTest : ::testing::Test {
    ShellTestPlace place;
    ToolArea area;
    TestOwner owner;

    // The caller's list is written to when the tool closes, so it has to outlive the window. The
    // two paths are there for the title, which shows SALES and DEMO without folder or extension.
    QPointer<CUseToolWnd> open(QStringList& lines)
    {
        auto* tool = new CUseToolWnd(&lines, &owner, QStringLiteral("/apps/SALES.ZEX"),
                                     QStringLiteral("/apps/DEMO.APP"), nullptr, area.area);
        QPointer<CUseToolWnd> kept(tool);
        tool->show();
        zolva::test::settle();
        return kept;
    }
    template <typename W>
    static W* control(CUseToolWnd* tool, int id)
    {
        // Both the type and the number must fit; otherwise the result is null.
        return tool->findChild<W*>(QString::number(id));
    }
};

TEST_F(UseToolTest, TypeBrowseAndWriteBack)
{
    QStringList lines = {"USE", "END"};
    QPointer<CUseToolWnd> tool = open(lines);
    ASSERT_TRUE(tool->Open());
    EXPECT_EQ(tool->windowTitle(), QStringLiteral("USE ZolExec SALES Application DEMO"));
    // The window fits its page.
    EXPECT_EQ(tool->widget()->size(), tool->page()->size());
    auto* file = control<QLineEdit>(tool, usepage::FileName);
    file->setFocus();
    QTest::keyClicks(file, QStringLiteral("C:\\DATA\\CAR.ZOL"));
    auto* master = control<QLineEdit>(tool, usepage::MasterName);
    master->setFocus();
    QTest::keyClicks(master, QStringLiteral("CAR2"));
    auto* server = control<QLineEdit>(tool, usepage::Server);
    server->setFocus();
    QTest::keyClicks(server, QStringLiteral("SRV1"));
    // Tab takes the focus out of the server field, which is when the file name and the master name
    // are adjusted.
    QTest::keyClick(server, Qt::Key_Tab);
    zolva::test::settle();
    // A server makes the file name bare and empties the master name.
    EXPECT_EQ(file->text(), QStringLiteral("CAR"));
    EXPECT_TRUE(master->text().isEmpty());
    // Read Only while New File is ticked clears New File.
    QTest::mouseClick(control<QCheckBox>(tool, usepage::NewFile), Qt::LeftButton);
    // The two options exclude each other and the later click wins, so the entry is written with
    // READ below.
    QTest::mouseClick(control<QCheckBox>(tool, usepage::ReadOnly), Qt::LeftButton);
    EXPECT_FALSE(control<QCheckBox>(tool, usepage::NewFile)->isChecked());

    // New, then Browse picks a file with a blank in its name.
    const auto previous = CUseToolPage::setChooser(
        [](QWidget*, const QString& title, const QString& filter, const QString& start) -> std::optional<QString> {
            // The replacement chooser checks what the page asks for and returns a path at once, so
            // no file dialog opens and waits for a user.
            EXPECT_EQ(title, QStringLiteral("Browse"));
            EXPECT_EQ(start, QStringLiteral("*.ZOL"));
            EXPECT_TRUE(filter.contains(QStringLiteral("*.zol"))) << filter.toStdString();
            return QStringLiteral("/data/MY CARS.ZOL");
        });
    // New comes first so that Browse fills a fresh entry; otherwise the chosen file would go into
    // the entry for CAR.
    QTest::mouseClick(control<QPushButton>(tool, usepage::New), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(tool, usepage::Browse), Qt::LeftButton);
    CUseToolPage::setChooser(previous);
    // A radio button takes a click on its circle or its text.
    auto* append = control<QRadioButton>(tool, usepage::Add);
    // Without a position the click goes to the middle of the widget, which may lie to the right of
    // the text, where the button does not react. Eight pixels from the left edge falls on the
    // circle.
    QTest::mouseClick(append, Qt::LeftButton, {}, QPoint(8, append->height() / 2));
    zolva::test::saveShot(tool->grab(), QStringLiteral("use_tool.png"));

    QStringList ran;
    const auto run = CCommandToolWnd::setRunHandler([&](const QStringList& l, const QString&) { ran = l; });
    QTest::mouseClick(control<QPushButton>(tool, usepage::Run), Qt::LeftButton);
    // The handler above refers to a local list and is shared by all tools, so the earlier one is
    // put back straight after the run.
    CCommandToolWnd::setRunHandler(run);
    // ADD comes from the radio button. CAR has no AS because the server emptied its master name,
    // and the browsed path is in quotes because of its blank.
    const QStringList expected = {"USE ADD", "CAR ON SRV1 READ", "\"/data/MY CARS.ZOL\"", "END"};
    EXPECT_EQ(ran, expected);

    // The window's close offers Yes and No only.
    owner.answer = zolva::ui::IDYES;
    tool->close();
    flushDeletes();
    EXPECT_EQ(owner.lastBox, zolva::ui::MB_YESNO);
    // With Yes the close writes the same lines to the request that the run was given.
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(tool.isNull());
}

TEST_F(UseToolTest, DeleteAndExitCancel)
{
    QStringList lines = {"USE", "A", "B", "C", "END"};
    QPointer<CUseToolWnd> tool = open(lines);
    CUseToolPage* page = tool->usePage();
    // Rows count from 0, so this is C, the last entry.
    page->select(2);
    QTest::mouseClick(control<QPushButton>(tool, usepage::Delete), Qt::LeftButton);
    EXPECT_EQ(page->list()->count(), 2);
    // The row of the deleted last entry no longer exists, so the selection falls back to the new
    // last one, and the fields below show B.
    EXPECT_EQ(page->selected(), 1);
    EXPECT_EQ(page->fileEdit()->text(), QStringLiteral("B"));
    owner.answer = zolva::ui::IDCANCEL;
    QTest::mouseClick(control<QPushButton>(tool, usepage::Exit), Qt::LeftButton);
    flushDeletes();
    ASSERT_FALSE(tool.isNull());
    // Exit offers Cancel as well, unlike the window's own close, which has only Yes and No.
    EXPECT_EQ(owner.lastBox, zolva::ui::MB_YESNOCANCEL);
    owner.answer = zolva::ui::IDNO;
    // The request still has its three files here, as Cancel wrote nothing and No must not either.
    const QStringList before = lines;
    QTest::mouseClick(control<QPushButton>(tool, usepage::Exit), Qt::LeftButton);
    flushDeletes();
    EXPECT_TRUE(tool.isNull());
    EXPECT_EQ(lines, before);
}

TEST_F(UseToolTest, AnUnreadableBlockIsShownAndTheToolCloses)
{
    QStringList lines = {"USE", "CAR FAST", "END"};
    const QStringList before = lines;
    // The read fails while the tool opens, and it closes itself again without any step from the
    // test.
    QPointer<CUseToolWnd> tool = open(lines);
    flushDeletes();
    // The window is gone only after its deferred delete has run, hence the flush before this
    // check.
    EXPECT_TRUE(tool.isNull());
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text, QStringLiteral("CAR FAST"));
    EXPECT_EQ(place.boxes[0].caption, QStringLiteral("Error in USE"));
    // There is nothing to save from a block that could not be read, so the update question must
    // not come up.
    EXPECT_EQ(owner.asked, 0);
    EXPECT_EQ(lines, before);
}

// Settings > USE > New hands the tool one empty line: it opens on an empty list, with no box.
TEST_F(UseToolTest, ANewBlockOpensOnAnEmptyList)
{
    // The list has one line, and that line is empty; the reader takes this for a new block and not
    // for a text that is no USE.
    QStringList lines = {QString()};
    QPointer<CUseToolWnd> tool = open(lines);
    flushDeletes();
    // The flush above would have removed a tool that gave up on opening, so a pointer that still
    // holds proves it stayed.
    ASSERT_FALSE(tool.isNull());
    EXPECT_TRUE(place.boxes.empty()) << place.boxes.front().text.toStdString();
    EXPECT_EQ(control<QListWidget>(tool, usepage::List)->count(), 0);
    tool->close();
    flushDeletes();
}

TEST_F(UseToolTest, ResizingOnlyGrowsThePage)
{
    QStringList lines = {"USE", "END"};
    QPointer<CUseToolWnd> tool = open(lines);
    // The size on opening is the smallest the page takes, and the shrunken window below is
    // measured against it.
    const QSize pageSize = tool->page()->size();
    tool->resize(tool->size() - QSize(100, 80));
    zolva::test::settle();
    EXPECT_EQ(tool->page()->size(), pageSize);
    // Adds 300 each way to a window that had lost 100 by 80, so it ends 200 by 220 above its first
    // size and the page has room to grow.
    tool->resize(tool->size() + QSize(300, 300));
    zolva::test::settle();
    EXPECT_EQ(tool->page()->size(), tool->widget()->size());
    tool->CloseTool(CCommandToolWnd::CloseMode::Silent);
    flushDeletes();
}

}  // namespace
