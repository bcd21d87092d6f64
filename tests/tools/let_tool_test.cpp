// The LET tool: its reading and writing of a chunk, and its page driven by keys and clicks.
#include "tools/let_tool.h"

#include "tests/shell/shell_test_place.h"
#include "tests/support/shots.h"
#include "tests/tools/tool_test_owner.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zolva::tools;

namespace {

// Settles after the click, so a check on the next line reads the page once the click has been
// dealt with.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
    zolva::test::settle();
}

// An item view takes its mouse events on the viewport, and visualItemRect() answers in viewport
// coordinates, so both must refer to the same widget. The row has to exist, because item() returns
// null beyond the end.
void clickRow(QListWidget* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    zolva::test::settle();
}

QStringList written(const QStringList& lines)
{
    const LetParse parse = ParseLetLines(lines);
    CLetList list;
    for (const CLetEntry& entry : parse.entries)
        list.append(new CLetEntry(entry));
    return WriteLetLines(list);
}

TEST(LetChunk, EntriesReadAndWriteBackInTheToolsForm)
{
    struct Case {
        const char* name;
        QStringList lines;
        QStringList written;
    };
    // The written form depends on the phrase: one that fits a single line becomes its own LET
    // line, even if it came from a block or shared a line, while one with a line break keeps the
    // LET ... END form.
    const Case cases[] = {
        {"one word", {"LET DAYS = 365"}, {"LET DAYS = 365"}},
        {"two definitions on a line", {"LET A = 1; B = 2"}, {"LET A = 1", "LET B = 2"}},
        {"a clear of two words", {"LET CLEAR A B"}, {"LET CLEAR A", "LET CLEAR B"}},
        {"a phrase of two lines", {"LET", "T = FIRST", "SECOND;", "END"}, {"LET", "T = FIRST", "SECOND;", "END"}},
        {"a block of two words", {"LET", "A = X", "B = Y;", "END"}, {"LET A = X", "LET B = Y"}},
        {"blanks kept inside the phrase",
         {"  LET  WHERE = COUNTRY EQ 'NEW YORK'"},
         {"LET WHERE = COUNTRY EQ 'NEW YORK'"}},
        {"a semicolon at the end separates nothing", {"LET A = 1;"}, {"LET A = 1"}},
        {"empty lines after the block", {"LET", "A = 1", "END", "", ""}, {"LET A = 1"}},
        {"no lines", {}, {}},
    };
    for (const Case& c : cases) {
        const LetParse parse = ParseLetLines(c.lines);
        EXPECT_FALSE(parse.unreadable.has_value()) << c.name;
        EXPECT_EQ(written(c.lines), c.written) << c.name;
    }
    const LetParse two = ParseLetLines({"LET", "T = FIRST", "SECOND;", "END"});
    ASSERT_EQ(two.entries.size(), 1u);
    EXPECT_EQ(two.entries[0].word, QStringLiteral("T"));
    // Phrase lines are joined with CR LF, and the semicolon that closes the group is not part of
    // the phrase.
    EXPECT_EQ(two.entries[0].phrase, QStringLiteral("FIRST\r\nSECOND"));
    const LetParse clear = ParseLetLines({"LET CLEAR A B"});
    ASSERT_EQ(clear.entries.size(), 2u);
    EXPECT_TRUE(clear.entries[1].clear);
    EXPECT_EQ(clear.entries[1].word, QStringLiteral("B"));
}

TEST(LetChunk, ALineTheToolCannotKeepIsNamed)
{
    struct Case {
        const char* name;
        QStringList lines;
        const char* unreadable;
    };
    // The whole offending line is reported, not just the bad word. In the third case the words
    // beside LET are blamed, so the first line is named and not B = 2.
    const Case cases[] = {
        {"a definition without = or CLEAR", {"LET A = 1", "LET NOTHING"}, "LET NOTHING"},
        {"a line without LET", {"LET A = 1", "TABLE FILE CAR"}, "TABLE FILE CAR"},
        {"words beside the block's LET", {"LET A = 1", "B = 2", "END"}, "LET A = 1"},
        {"words after the block's END", {"LET", "B = 2", "END OF IT"}, "END OF IT"},
        {"a group without = in the block", {"LET", "JUST WORDS", "END"}, "JUST WORDS"},
    };
    for (const Case& c : cases) {
        const LetParse parse = ParseLetLines(c.lines);
        // Must be an ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(parse.unreadable.has_value()) << c.name;
        EXPECT_EQ(*parse.unreadable, QString::fromUtf8(c.unreadable)) << c.name;
    }
}

TEST(LetChunk, LongPhraseLinesAreSplitAtTheLimit)
{
    CLetList list;
    // 11 characters, ten words of 7 and nine blanks make 90, which is over the 78 allowed for a
    // written line.
    const QString longLine = QStringLiteral("COUNTRY EQ ") + QStringList(10, QStringLiteral("ENGLAND")).join(u' ');
    list.append(new CLetEntry(QStringLiteral("W"), longLine + QStringLiteral("\r\nOR X"), false));
    const QStringList lines = WriteLetLines(list);
    EXPECT_EQ(lines.front(), QStringLiteral("LET"));
    EXPECT_EQ(lines.back(), QStringLiteral("END"));
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 78) << line.toStdString();
    // The phrase's own line break survives the splitting: OR X stays on its own line instead of
    // filling up the rest of the split one.
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("OR X;"));
}

// Holds everything the tool points to. The destructor body runs before the members are destroyed,
// so the tool is closed while lines, owner and area still exist.
struct LetToolFixture {
    ShellTestPlace place;
    ToolArea area;
    TestOwner owner;
    QStringList lines;
    CLetToolWnd* tool = nullptr;
    std::vector<QStringList> runs;
    CCommandToolWnd::RunHandler oldRun;

    explicit LetToolFixture(QStringList chunk) : lines(std::move(chunk))
    {
        // The handler is shared by all command tools and captures this, so the destructor has to
        // put the old one back before the fixture goes.
        oldRun =
            CCommandToolWnd::setRunHandler([this](const QStringList& run, const QString&) { runs.push_back(run); });
    }
    ~LetToolFixture()
    {
        CCommandToolWnd::setRunHandler(oldRun);
        // Once the owner has counted a closing, the tool pointer must not be used again. Otherwise
        // Open() is called once more and its result decides: an open tool is closed, one that
        // refuses its chunk is deleted directly.
        if (tool != nullptr && owner.closings == 0) {
            if (tool->Open())
                tool->CloseTool(CCommandToolWnd::CloseMode::Silent);
            else
                delete tool;
        }
        flushDeletes();
    }
    // Must come before any use of page() or button(), which dereference tool. The tool gets the
    // address of lines, so kept changes show up there. When Open() fails, tool is still set and
    // the destructor disposes of it.
    bool open()
    {
        tool = new CLetToolWnd(&lines, &owner, QStringLiteral("/apps/PROC.ZEX"), QStringLiteral("/apps/SALES.QSN"),
                               nullptr, area.area);
        zolva::test::settle();
        return tool->Open();
    }
    CLetWordsPage* page() const { return tool->letPage(); }
    // Buttons are found by object name, which is the id in decimal; an unknown id gives null.
    QPushButton* button(int id) const { return page()->findChild<QPushButton*>(QString::number(id)); }
    // Selecting all first makes the typed keys replace the old word. An empty word sends no keys
    // and leaves the old text selected.
    void typeWord(const QString& word)
    {
        page()->wordsEdit()->setFocus();
        page()->wordsEdit()->selectAll();
        QTest::keyClicks(page()->wordsEdit(), word);
    }
    void typePhrase(const QString& text)
    {
        page()->phraseEdit()->setFocus();
        page()->phraseEdit()->selectAll();
        QTest::keyClicks(page()->phraseEdit(), text);
        zolva::test::settle();
    }
};

TEST(LetTool, OpensOnTheFirstEntryAndKeepsTheChangesOnYes)
{
    LetToolFixture f({"LET", "DAYS = 365", "T = FIRST", "SECOND;", "END"});
    ASSERT_TRUE(f.open());
    EXPECT_EQ(f.tool->windowTitle(), QStringLiteral("LET  ZolExec PROC Application SALES"));
    ASSERT_EQ(f.page()->list()->count(), 2);
    EXPECT_EQ(f.page()->wordsEdit()->text(), QStringLiteral("DAYS"));
    EXPECT_EQ(f.page()->phraseEdit()->toPlainText(), QStringLiteral("365"));
    zolva::test::saveShot(f.tool->grab(), QStringLiteral("let_tool.png"));

    clickRow(f.page()->list(), 1);
    EXPECT_EQ(f.page()->wordsEdit()->text(), QStringLiteral("T"));
    // The editor shows the break as a plain LF, though the entry stores CR LF.
    EXPECT_EQ(f.page()->phraseEdit()->toPlainText(), QStringLiteral("FIRST\nSECOND"));
    f.typePhrase(QStringLiteral("LAST"));

    click(f.button(letpage::Run));
    ASSERT_EQ(f.runs.size(), 1u);
    EXPECT_EQ(f.runs[0], (QStringList{"LET DAYS = 365", "LET T = LAST"}));
    // Run passes on the edited entries but leaves the chunk alone: it still has its five original
    // lines until Exit is answered with yes.
    EXPECT_EQ(f.lines.size(), 5);

    // Set before the click, because the question is asked while the click is handled.
    f.owner.answer = zolva::ui::IDYES;
    click(f.button(letpage::Exit));
    EXPECT_EQ(f.owner.asked, 1);
    EXPECT_EQ(f.owner.closings, 1);
    EXPECT_EQ(f.lines, (QStringList{"LET DAYS = 365", "LET T = LAST"}));
}

TEST(LetTool, ExitRefusesAWordWithABlankAndAPhraseLineOver80)
{
    LetToolFixture f({"LET DAYS = 365"});
    ASSERT_TRUE(f.open());
    f.typeWord(QStringLiteral("MY WORD"));
    click(f.button(letpage::Exit));
    ASSERT_EQ(f.place.boxes.size(), 1u);
    EXPECT_EQ(f.place.boxes[0].text, QStringLiteral("LET words may not contain spaces"));
    EXPECT_TRUE(f.place.boxes[0].caption.isEmpty());
    EXPECT_EQ(f.owner.closings, 0);

    // Outer blanks are trimmed, not refused, so this time only the phrase stops the exit, and the
    // word is later written as WORD.
    f.typeWord(QStringLiteral("  WORD  "));
    // 81 is the shortest length over the limit.
    f.typePhrase(QString(81, u'P'));
    click(f.button(letpage::Exit));
    ASSERT_EQ(f.place.boxes.size(), 2u);
    EXPECT_EQ(f.place.boxes[1].text, QStringLiteral("Line 1 is longer than 80 characters"));
    EXPECT_EQ(f.owner.closings, 0);
    // The entry is checked before the question is put, so a refused exit never reaches the owner.
    EXPECT_EQ(f.owner.asked, 0);

    f.typePhrase(QStringLiteral("366"));
    f.owner.answer = zolva::ui::IDYES;
    click(f.button(letpage::Exit));
    EXPECT_EQ(f.owner.closings, 1);
    EXPECT_EQ(f.lines, QStringList{"LET WORD = 366"});
}

TEST(LetTool, DeletingTheLastEntryAndKeepingLeavesNoLines)
{
    LetToolFixture f({"LET CLEAR A"});
    ASSERT_TRUE(f.open());
    EXPECT_TRUE(f.page()->clearBox()->isChecked());
    click(f.button(letpage::Delete));
    EXPECT_FALSE(f.page()->deleteButton()->isEnabled());
    EXPECT_EQ(f.page()->current(), -1);
    EXPECT_TRUE(f.page()->wordsEdit()->text().isEmpty());
    f.owner.answer = zolva::ui::IDYES;
    click(f.button(letpage::Exit));
    EXPECT_EQ(f.owner.closings, 1);
    // With no entries left the chunk becomes empty, not a bare LET and END.
    EXPECT_TRUE(f.lines.isEmpty());
}

TEST(LetTool, EmptyingTheCurrentWordRemovesItsEntryOnly)
{
    LetToolFixture f({"LET A = 1", "LET B = 2", "LET C = 3"});
    ASSERT_TRUE(f.open());
    clickRow(f.page()->list(), 1);
    f.typeWord(QString());
    // typeWord() with an empty string only selected the old word; this key deletes it.
    QTest::keyClick(f.page()->wordsEdit(), Qt::Key_Backspace);
    // Focus leaves the word field here, and afterwards the entry without a word is gone and no row
    // is current.
    f.page()->phraseEdit()->setFocus();
    zolva::test::settle();
    EXPECT_EQ(f.page()->list()->count(), 2);
    EXPECT_EQ(f.page()->current(), -1);
    // Row 1 was B and is now C, so this also shows that list rows and entries still match after
    // the removal.
    clickRow(f.page()->list(), 1);
    EXPECT_EQ(f.page()->wordsEdit()->text(), QStringLiteral("C"));
    EXPECT_EQ(f.page()->phraseEdit()->toPlainText(), QStringLiteral("3"));
    EXPECT_EQ(f.tool->entries().entryAt(0)->phrase, QStringLiteral("1"));
    click(f.button(letpage::Run));
    ASSERT_EQ(f.runs.size(), 1u);
    EXPECT_EQ(f.runs[0], (QStringList{"LET A = 1", "LET C = 3"}));
}

TEST(LetTool, NewEntriesAndTheCloseQuestion)
{
    {
        // An empty chunk: what is typed becomes the first entry.
        LetToolFixture f({});
        ASSERT_TRUE(f.open());
        EXPECT_FALSE(f.tool->IsModified());
        f.typeWord(QStringLiteral("REGION"));
        f.typePhrase(QStringLiteral("'EAST'"));
        EXPECT_TRUE(f.tool->IsModified());
        click(f.button(letpage::New));
        f.typeWord(QStringLiteral("CITY"));
        f.typePhrase(QStringLiteral("'BOSTON'"));
        f.owner.answer = zolva::ui::IDYES;
        // Closing the window takes the same path as Exit: the owner is asked once and the entries
        // are written back.
        f.tool->close();
        flushDeletes();
        EXPECT_EQ(f.owner.asked, 1);
        EXPECT_EQ(f.owner.closings, 1);
        EXPECT_EQ(f.lines, (QStringList{"LET REGION = 'EAST'", "LET CITY = 'BOSTON'"}));
    }
    {
        // Unchanged: Exit asks nothing and leaves the chunk as it was.
        LetToolFixture f({"LET   A=1"});
        ASSERT_TRUE(f.open());
        click(f.button(letpage::Exit));
        EXPECT_EQ(f.owner.asked, 0);
        EXPECT_EQ(f.owner.closings, 1);
        // The uneven blanks prove the point: had the entries been written back, the line would
        // read LET A = 1.
        EXPECT_EQ(f.lines, QStringList{"LET   A=1"});
    }
}

TEST(LetTool, AChunkItCannotReadWholeOpensNoTool)
{
    const QStringList chunk = {"LET A = 1", "LET JUNK"};
    LetToolFixture f(chunk);
    // One unreadable line is enough to refuse the chunk, even though LET A = 1 can be read;
    // opening anyway would risk losing LET JUNK on the way back.
    EXPECT_FALSE(f.open());
    ASSERT_EQ(f.place.boxes.size(), 1u);
    EXPECT_TRUE(f.place.boxes[0].text.contains(QStringLiteral("LET JUNK")));
    EXPECT_EQ(f.lines, chunk);
}

}  // namespace
