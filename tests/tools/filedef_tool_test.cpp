// The FILEDEF tool: its reading and writing of FILEDEF lines, and its page driven by keys and
// clicks.
#include "tools/filedef_tool.h"

#include "tests/shell/shell_test_place.h"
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

// Tests the FILEDEF reader and writer on plain text first, then the tool window that edits such
// lines. The line tests pass text through ReadFiledefLines into entries and back through
// WriteFiledefLines. The window tests build a FiledefFixture, which holds the lines being edited
// and replaces the run handler and the file chooser, so a test sees what would be run and decides
// which file is chosen. open() has to come before page() or button(), because both go through the
// pointer it sets.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
    zolva::test::settle();
}

TEST(FiledefLines, CommandsReadAndWriteBack)
{
    struct Case {
        const char* name;
        QStringList lines;
        QStringList written;
    };
    // The written form is the long one: FI comes back as FILEDEF and TERM as TERMINAL, while an
    // empty line or a -* comment gives no entry at all. Where both lists are the same, the case
    // shows that nothing is lost on the way.
    const Case cases[] = {
        {"terminal in lower case", {"FI OUT TERM LOWER"}, {"FILEDEF OUT TERMINAL LOWER"}},
        {"a fixed disk file with append",
         {"FILEDEF OUTFILE DISK /data/OUT.DAT RECFM F LRECL 80 APPEND"},
         {"FILEDEF OUTFILE DISK /data/OUT.DAT RECFM F LRECL 80 APPEND"}},
        {"RECFM FB stays FB",
         {"FILEDEF OUT DISK X.DAT RECFM FB LRECL 120"},
         {"FILEDEF OUT DISK X.DAT RECFM FB LRECL 120"}},
        {"a variable format and its length stay",
         {"FILEDEF OUT DISK X.DAT RECFM V LRECL 200"},
         {"FILEDEF OUT DISK X.DAT RECFM V LRECL 200"}},
        {"RECFM VB alone stays", {"FILEDEF OUT DISK X.DAT RECFM VB"}, {"FILEDEF OUT DISK X.DAT RECFM VB"}},
        {"a path with a blank is quoted",
         {"FILEDEF IN DISK \"/my data/IN.DAT\""},
         {"FILEDEF IN DISK \"/my data/IN.DAT\""}},
        {"printer and clear",
         {"FILEDEF P PRINTER", "", "FILEDEF OLD CLEAR"},
         {"FILEDEF P PRINTER", "FILEDEF OLD CLEAR"}},
        {"comments hold nothing", {"-* where the report goes", "FILEDEF P PRINTER"}, {"FILEDEF P PRINTER"}},
    };
    for (const Case& c : cases) {
        const FiledefRead read = ReadFiledefLines(c.lines);
        ASSERT_FALSE(read.failedLine.has_value()) << c.name;
        EXPECT_EQ(WriteFiledefLines(read.entries), c.written) << c.name;
    }
    const FiledefRead term = ReadFiledefLines({"FI OUT TERM LOWER"});
    ASSERT_EQ(term.entries.size(), 1u);
    EXPECT_EQ(term.entries[0].device, QStringLiteral("TERMINAL"));
    EXPECT_TRUE(term.entries[0].lower);
    // The written text does not show this flag. V gives false and FB gives true, although both
    // keep their own RECFM word when written.
    EXPECT_FALSE(ReadFiledefLines({"FILEDEF OUT DISK X.DAT RECFM V"}).entries[0].fixed);
    EXPECT_TRUE(ReadFiledefLines({"FILEDEF OUT DISK X.DAT RECFM FB"}).entries[0].fixed);
}

TEST(FiledefLines, ALineTheToolCannotKeepFailsTheRead)
{
    const char* const bad[] = {
        "FILEDEF OUT DISK X.DAT BLKSIZE 80",  // an option the tool does not know
        "FILEDEF OUT",                        // no device
        "FILEDEF",                            // no name
        "FILEDEF OUT DISK",                   // no file
        "FILEDEF OUT DISK X.DAT RECFM",       // RECFM without its value
        "FILEDEF OUT DISK X.DAT LRECL EIGHTY",
        "FILEDEF OUT TERMINAL LOWER EXTRA",  // words that would be lost
        "FILEDEF OUT PRINTER LANDSCAPE",
        "FILEDEF TOOLONGNAME PRINTER",
        "FILEDEF IN DISK \"/open quote",
        "TABLE FILE CAR",
    };
    for (const char* line : bad) {
        // A good line goes first, so the check proves that failedLine holds the text of the
        // offending line and not simply the first line of the input.
        const FiledefRead read = ReadFiledefLines({"FILEDEF OK PRINTER", QString::fromUtf8(line)});
        ASSERT_TRUE(read.failedLine.has_value()) << line;
        EXPECT_EQ(*read.failedLine, QString::fromUtf8(line));
    }
}

TEST(FiledefLines, EntriesWithoutANameOrADiskFileAreLeftOut)
{
    // Entry 0 has a device but no name, and entry 1 is a disk entry without a file. Only entry 2
    // is complete, so three entries give one line.
    std::vector<CFiledefEntry> entries(3);
    entries[0].device = QStringLiteral("PRINTER");
    entries[1].name = QStringLiteral("OUT");
    entries[1].device = QStringLiteral("DISK");
    entries[2].name = QStringLiteral("SHOW");
    entries[2].device = QStringLiteral("TERMINAL");
    EXPECT_EQ(WriteFiledefLines(entries), QStringList{"FILEDEF SHOW TERMINAL"});
}

// Members are destroyed after the destructor's body has run, so place, area, owner and lines are
// all still there while that body closes the window.
struct FiledefFixture {
    ShellTestPlace place;
    ToolArea area;
    TestOwner owner;
    // The window gets a pointer to this list, so after closing a test reads here what was written
    // back.
    QStringList lines;
    CFiledefToolWnd* tool = nullptr;
    std::vector<QStringList> runs;
    CCommandToolWnd::RunHandler oldRun;
    CFiledefToolPage::Chooser oldChooser;
    // The replaced chooser returns this as it stands; it holds no file until a test sets one.
    std::optional<QString> chosen;

    explicit FiledefFixture(QStringList chunk) : lines(std::move(chunk))
    {
        // Both handlers are static and so shared beyond this fixture. The lambdas capture this, so
        // the earlier handlers are kept here and put back in the destructor before the fixture is
        // gone.
        oldRun =
            CCommandToolWnd::setRunHandler([this](const QStringList& run, const QString&) { runs.push_back(run); });
        oldChooser = CFiledefToolPage::setChooser(
            [this](QWidget*, const QString&, const QString&, const QString&) { return chosen; });
    }
    ~FiledefFixture()
    {
        CCommandToolWnd::setRunHandler(oldRun);
        CFiledefToolPage::setChooser(oldChooser);
        // Once the owner has counted a closing, the pointer is left alone. Otherwise an open
        // window is closed silently, and one that never opened, as with an unreadable chunk, is
        // deleted directly.
        if (tool != nullptr && owner.closings == 0) {
            if (tool->Open())
                tool->CloseTool(CCommandToolWnd::CloseMode::Silent);
            else
                delete tool;
        }
        flushDeletes();
    }
    bool open()
    {
        tool = new CFiledefToolWnd(&lines, &owner, QStringLiteral("/apps/PROC.ZEX"), QStringLiteral("/apps/SALES.QSN"),
                                   nullptr, area.area);
        zolva::test::settle();
        return tool->Open();
    }
    CFiledefToolPage* page() const { return tool->filedefPage(); }
    // A button's object name is its command id in decimal. findChild returns null when no child
    // has that name.
    QPushButton* button(int id) const { return page()->findChild<QPushButton*>(QString::number(id)); }
    void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // Selecting the old text first makes the typed keys replace it: 80 becomes 132 and not
        // 80132.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        zolva::test::settle();
    }
};

TEST(FiledefTool, EditsAnEntryAndWritesItBackOnYes)
{
    FiledefFixture f({"FILEDEF OUT DISK X.DAT RECFM F LRECL 80", "FI SHOW TERM"});
    ASSERT_TRUE(f.open());
    EXPECT_EQ(f.tool->windowTitle(), QStringLiteral("FILEDEF ZolExec PROC Application SALES"));
    CFiledefToolPage* page = f.page();
    EXPECT_EQ(page->list()->count(), 2);
    EXPECT_EQ(page->nameEdit()->text(), QStringLiteral("OUT"));
    EXPECT_TRUE(page->deviceButton(0)->isChecked());
    EXPECT_TRUE(page->recordSizeEdit()->isEnabled());
    EXPECT_EQ(page->recordSizeEdit()->text(), QStringLiteral("80"));
    EXPECT_FALSE(page->lowerBox()->isEnabled());
    zolva::test::saveShot(f.tool->grab(), QStringLiteral("filedef_tool.png"));

    f.type(page->recordSizeEdit(), QStringLiteral("132"));
    click(page->appendBox());
    // Clearing Fixed empties the record size: no RECFM is written.
    click(f.button(filedefpage::Run));
    ASSERT_EQ(f.runs.size(), 1u);
    // Run sends the state of the page without closing the window. The second entry was never
    // touched, yet its FI and TERM are written out in full.
    EXPECT_EQ(f.runs[0], (QStringList{"FILEDEF OUT DISK X.DAT RECFM F LRECL 132 APPEND", "FILEDEF SHOW TERMINAL"}));
    // The run above still had Fixed set, hence its RECFM F LRECL 132. This click is what removes
    // both words from the lines compared at the end.
    click(page->fixedBox());
    EXPECT_FALSE(page->recordSizeEdit()->isEnabled());
    EXPECT_TRUE(page->recordSizeEdit()->text().isEmpty());

    // The terminal entry: only Lower Case is there to choose.
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {},
                      page->list()->visualItemRect(page->list()->item(1)).center());
    zolva::test::settle();
    // The device buttons are numbered: 0 is the disk, 2 the terminal and, in a later test, 3 is
    // CLEAR.
    EXPECT_TRUE(page->deviceButton(2)->isChecked());
    EXPECT_TRUE(page->lowerBox()->isEnabled());
    EXPECT_FALSE(page->fileEdit()->isEnabled());
    click(page->lowerBox());

    f.owner.answer = zolva::ui::IDYES;
    click(f.button(filedefpage::Exit));
    EXPECT_EQ(f.owner.lastBox, zolva::ui::MB_YESNOCANCEL);
    EXPECT_EQ(f.owner.closings, 1);
    // APPEND was set before the run and survives the clearing of Fixed, so the two settings do not
    // depend on each other.
    EXPECT_EQ(f.lines, (QStringList{"FILEDEF OUT DISK X.DAT APPEND", "FILEDEF SHOW TERMINAL LOWER"}));
}

TEST(FiledefTool, TypingANameIntoAnEmptyListMakesADiskEntryThatNeedsAFile)
{
    FiledefFixture f({});
    ASSERT_TRUE(f.open());
    CFiledefToolPage* page = f.page();
    // There is no entry to edit yet, so typing the name has to create one, and its device starts
    // as DISK.
    f.type(page->nameEdit(), QStringLiteral("REPORT"));
    ASSERT_EQ(page->entries().size(), 1u);
    EXPECT_EQ(page->entries()[0].device, QStringLiteral("DISK"));
    // The list's text is checked only after the focus has left the name field.
    page->fileEdit()->setFocus();
    zolva::test::settle();
    EXPECT_EQ(page->list()->item(0)->text(), QStringLiteral("REPORT"));

    // Exit without the file is refused.
    f.place.boxes.clear();
    click(f.button(filedefpage::Exit));
    ASSERT_EQ(f.place.boxes.size(), 1u);
    EXPECT_EQ(f.place.boxes[0].text, QStringLiteral("Enter a Filename"));
    EXPECT_EQ(f.place.boxes[0].caption, QStringLiteral("Filedef Error"));
    EXPECT_EQ(f.owner.closings, 0);

    // The path has a blank in it, so the line written at the end must have it in quotes.
    f.chosen = QStringLiteral("/data/my reports/OUT.DAT");
    click(page->browseButton());
    EXPECT_EQ(page->fileEdit()->text(), QStringLiteral("/data/my reports/OUT.DAT"));
    // The window's close box offers Yes and No only.
    f.owner.answer = zolva::ui::IDYES;
    f.tool->close();
    flushDeletes();
    EXPECT_EQ(f.owner.lastBox, zolva::ui::MB_YESNO);
    EXPECT_EQ(f.owner.closings, 1);
    EXPECT_EQ(f.lines, QStringList{"FILEDEF REPORT DISK \"/data/my reports/OUT.DAT\""});
}

TEST(FiledefTool, NewAndDeleteAndAnUnreadableChunk)
{
    {
        FiledefFixture f({"FILEDEF A PRINTER", "FILEDEF B CLEAR"});
        ASSERT_TRUE(f.open());
        CFiledefToolPage* page = f.page();
        click(f.button(filedefpage::New));
        EXPECT_EQ(page->list()->count(), 3);
        // A second New while the new entry has no name does nothing.
        click(f.button(filedefpage::New));
        EXPECT_EQ(page->list()->count(), 3);
        // The unnamed entry at index 2 is deleted, and the selection falls back to index 1, the
        // entry B, whose CLEAR device the page then shows.
        click(f.button(filedefpage::Delete));
        EXPECT_EQ(page->list()->count(), 2);
        EXPECT_EQ(page->current(), 1);
        EXPECT_EQ(page->nameEdit()->text(), QStringLiteral("B"));
        EXPECT_TRUE(page->deviceButton(3)->isChecked());
        // No still closes the window, but the lines stay as they were given.
        f.owner.answer = zolva::ui::IDNO;
        click(f.button(filedefpage::Exit));
        EXPECT_EQ(f.owner.closings, 1);
        EXPECT_EQ(f.lines, (QStringList{"FILEDEF A PRINTER", "FILEDEF B CLEAR"}));
    }
    {
        const QStringList chunk = {"FILEDEF OUT DISK X.DAT BLKSIZE 80"};
        FiledefFixture f(chunk);
        // The chunk cannot be read, so the tool does not open. One box shows the offending line,
        // and the chunk stays unchanged.
        EXPECT_FALSE(f.open());
        ASSERT_EQ(f.place.boxes.size(), 1u);
        EXPECT_EQ(f.place.boxes[0].text, chunk[0]);
        EXPECT_EQ(f.place.boxes[0].caption, QStringLiteral("Filedef Error"));
        EXPECT_EQ(f.lines, chunk);
    }
}

}  // namespace
