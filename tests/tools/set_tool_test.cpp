// The SET tool: its stored table, the value checks, the reader and writer of SET lines, and the
// page driven by keys and clicks.
#include "tools/set_tool.h"

#include "tests/support/shots.h"
#include "tests/tools/tool_test_owner.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zolva::tools;

namespace {

TEST(SetTable, RecordsHoldTheRowsInOrder)
{
    const auto& bytes = SetTableResource();
    // 106 records of 32 bytes make 3392 bytes. The last one only marks the end, which is why the
    // table below has 105 rows.
    ASSERT_EQ(bytes.size(), 106u * 32u);
    // The 106th record is all zero bytes; a record's name ends at a NUL among blanks.
    for (std::size_t n = 105 * 32; n < bytes.size(); ++n)
        EXPECT_EQ(bytes[n], 0) << "byte " << n;
    // The length is given on both sides because the text has a NUL in it; built from the literal
    // alone, the string would end after "3D".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 3), std::string("3D\0", 3));
    // Still within the first record but past its name: the rest is filled with blanks, so the name
    // has to be cut at the NUL and not by trimming.
    EXPECT_EQ(bytes[14], ' ');
    const SetTable table;
    ASSERT_EQ(table.size(), 105);
    // Comparing neighbours is enough to prove the order of the whole table, and the strict
    // comparison also rules out a name that appears twice.
    for (int n = 1; n < table.size(); ++n)
        EXPECT_LT(table.row(n - 1).name, table.row(n).name) << n;
    struct Case {
        const char* name;
        int kind;
        const char* defaultValue;
    };
    // Defaults keep their own quotes, as in '$', and may be empty, as for FILENAME. The small
    // letters of page-num show that find does not mind the case.
    const Case cases[] = {{"3D", 0, "OFF"},           {"CURRENCYSYM", 21, "'$'"}, {"FILENAME", 2, ""},
                          {"PAGESIZE", 19, "LETTER"}, {"SORTTEMP", 4, "C:.\\"},   {"WIDTH", 5, "160"},
                          {"BACKPATTERN", 12, "~"},   {"page-num", 17, "ON"}};
    for (const Case& c : cases) {
        const int row = table.find(QString::fromLatin1(c.name));
        // An assertion and not an expectation, because find gives -1 for an unknown name and the
        // next lines use the result as an index.
        ASSERT_GE(row, 0) << c.name;
        EXPECT_EQ(table.row(row).kind, c.kind) << c.name;
        EXPECT_EQ(table.row(row).defaultValue, QString::fromLatin1(c.defaultValue)) << c.name;
    }
    EXPECT_EQ(table.find(QStringLiteral("FOO")), -1);
}

TEST(SetTable, NamesResolve)
{
    const SetTable table;
    struct Case {
        const char* given;
        const char* resolved;
    };
    // PRIN and P are completed to a name that begins with them, and P goes to PAGE-NUM, not PRINT.
    // MSG and TAB stand for names they do not begin. A full name comes back as it was typed, so
    // print keeps its small letters while msg becomes MESSAGE; an unknown name such as FOO is also
    // returned unchanged.
    const Case cases[] = {{"PRIN", "PRINT"},   {"P", "PAGE-NUM"}, {"MSG", "MESSAGE"}, {"msg", "MESSAGE"},
                          {"TAB", "MERVATAB"}, {"FOO", "FOO"},    {"print", "print"}, {"MENU", "MENU"}};
    for (const Case& c : cases)
        EXPECT_EQ(table.resolve(QString::fromLatin1(c.given)), QString::fromLatin1(c.resolved)) << c.given;
}

TEST(SetTable, TypedValuesAreCheckedByKind)
{
    struct Case {
        int kind;
        const char* typed;
        const char* stored;  // null: refused
    };
    // Kind 5 takes whole numbers, so "8O" with the letter O is refused while -12 and an empty
    // value pass. Kind 6 wants a point and no comma. Kind 21 holds up to four characters and adds
    // missing quotes, which do not count: 'EURO' passes, 'DMARK' does not. Kind 12 is one
    // character in quotes or the word off, and kind 18 a number or on.
    const Case cases[] = {
        {5, "8O", nullptr},
        {5, "80", "80"},
        {5, "", ""},
        {5, "-12", "-12"},
        {6, ".5", ".5"},
        {6, "1,5", nullptr},
        {21, "DM", "'DM'"},
        {21, "'EURO'", "'EURO'"},
        {21, "'EUR'", "'EUR'"},
        {21, "EUROS", nullptr},
        {21, "'DMARK'", nullptr},
        {12, "#", "'#'"},
        {12, "off", "off"},
        {12, "##", nullptr},
        {12, "'#'", "'#'"},
        {18, "on", "on"},
        {18, "30", "30"},
        {18, "SOON", nullptr},
        {2, "ANY TEXT", "ANY TEXT"},
        {10, "", ""},
    };
    for (const Case& c : cases) {
        const auto checked = CheckSetValue(c.kind, QString::fromLatin1(c.typed));
        // The null pointer separates a refused value from an accepted empty one, which is stored
        // as "".
        if (c.stored == nullptr)
            EXPECT_FALSE(checked.has_value()) << c.kind << " " << c.typed;
        else
            EXPECT_EQ(checked.value_or(QStringLiteral("<refused>")), QString::fromLatin1(c.stored))
                << c.kind << " " << c.typed;
    }
}

TEST(SetTable, RequestLinesAreReadAndKept)
{
    struct Case {
        const char* name;
        QStringList lines;
        QStringList pairs;
        QStringList kept;
    };
    // A pair is noted as name, comma, value, with the name still as it was written. Only lines
    // that begin with SET in capitals, after any blanks, are taken apart; ON TABLE SET and the
    // small-letter set are kept whole. SET PRINT has no value and is kept too. The USING line is
    // both read and kept: it yields X,1 and also stays as a line.
    const Case cases[] = {
        {"one pair", {"SET MSG=OFF"}, {"MSG,OFF"}, {}},
        {"two pairs", {"SET PRINT=OFFLINE,PAGE-NUM=OFF"}, {"PRINT,OFFLINE", "PAGE-NUM,OFF"}, {}},
        {"blanks", {"  SET PRINT = OFFLINE, PAGE-NUM = OFF"}, {"PRINT,OFFLINE", "PAGE-NUM,OFF"}, {}},
        {"other lines are kept",
         {"TABLE FILE X", "ON TABLE SET PAGE OFF", "set print=online"},
         {},
         {"TABLE FILE X", "ON TABLE SET PAGE OFF", "set print=online"}},
        {"no value", {"SET PRINT"}, {}, {"SET PRINT"}},
        {"USING", {"SET X = 1, USING Y"}, {"X,1"}, {"SET X = 1, USING Y"}},
        {"unknown name", {"SET FOO = 1"}, {"FOO,1"}, {}},
        {"trailing comma", {"SET A=1,"}, {"A,1"}, {}},
    };
    for (const Case& c : cases) {
        const SetRequest read = ReadSetRequest(c.lines);
        EXPECT_EQ(read.usedPairs, c.pairs) << c.name;
        EXPECT_EQ(read.keptLines, c.kept) << c.name;
    }
}

struct SetToolTest : ::testing::Test {
    ShellTestPlace place;
    ToolArea area;
    TestOwner owner;

    // Opens the tool on the caller's list and lets the events settle so that its controls can be
    // clicked. The tool gets the address of that list and writes to it when it closes, so the list
    // must outlive the tool. The QPointer turns null once the window is deleted, which is how the
    // tests see that it has gone.
    QPointer<CSetToolWnd> open(QStringList& lines)
    {
        auto* tool = new CSetToolWnd(&lines, &owner, QStringLiteral("PROC"), QString(), nullptr, area.area);
        QPointer<CSetToolWnd> kept(tool);
        tool->show();
        zolva::test::settle();
        return kept;
    }
    // Controls are found by their number, which they carry as object name; a number that does not
    // belong to a control of this type gives null.
    static QListWidget* list(CSetToolWnd* tool, int id) { return tool->findChild<QListWidget*>(QString::number(id)); }
    static QPushButton* button(CSetToolWnd* tool, int id) { return tool->findChild<QPushButton*>(QString::number(id)); }
    // Adds a setting the way a user does, by a double-click in the Available list. A failed
    // assertion in here leaves only this function; the calling test goes on.
    static void pickAvailable(CSetToolWnd* tool, const QString& name)
    {
        QListWidget* available = list(tool, setpage::Available);
        const auto found = available->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        available->setFocus();
        available->setCurrentItem(found[0]);
        // The click goes to a position in the view, so the item has to be scrolled into sight
        // before its rectangle is taken.
        available->scrollToItem(found[0]);
        zolva::test::settle();
        const QRect place = available->visualItemRect(found[0]);
        // A double-click is a click and the second press (the view pairs it with the first).
        QTest::mouseClick(available->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(available->viewport(), Qt::LeftButton, {}, place.center());
        zolva::test::settle();
    }
};

TEST_F(SetToolTest, AddPickTypeAndWriteBack)
{
    QStringList lines;
    QPointer<CSetToolWnd> tool = open(lines);
    ASSERT_TRUE(tool->Open());
    CSetToolPage* page = tool->setPage();
    // Nothing is selected in the Available list yet, so there is nothing to add.
    EXPECT_FALSE(button(tool, setpage::Add)->isEnabled());
    pickAvailable(tool, QStringLiteral("PAGE-NUM"));
    ASSERT_EQ(page->usedNames(), QStringList{QStringLiteral("PAGE-NUM")});
    // The value list is open below the edit: OFF is picked with a click.
    QListWidget* values = page->valueBox()->list();
    EXPECT_EQ(values->count(), 4);
    const auto off = values->findItems(QStringLiteral("OFF"), Qt::MatchExactly);
    ASSERT_EQ(off.size(), 1);
    // The click is sent to the viewport because that is the widget on which the list's items are
    // drawn and which receives the mouse.
    QTest::mouseClick(values->viewport(), Qt::LeftButton, {}, values->visualItemRect(off[0]).center());
    EXPECT_EQ(page->valueOf(QStringLiteral("PAGE-NUM")), QStringLiteral("OFF"));

    pickAvailable(tool, QStringLiteral("WIDTH"));
    QLineEdit* edit = page->valueBox()->edit();
    ASSERT_TRUE(edit->isEnabled());
    edit->setFocus();
    edit->selectAll();
    // The count runs on over the whole program, so the test looks at the difference and not at the
    // number itself.
    const int beeps = toolBeepCount();
    // The second character is the letter O. Leaving the field with Tab sets off the check, which
    // refuses the text: one beep, the focus stays in the edit, and the setting keeps its default
    // of 160.
    QTest::keyClicks(edit, QStringLiteral("8O"));
    QTest::keyClick(edit, Qt::Key_Tab);
    zolva::test::settle();
    EXPECT_EQ(toolBeepCount(), beeps + 1);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(page->valueOf(QStringLiteral("WIDTH")), QStringLiteral("160"));
    // The refused text is still in the edit; with it selected, the new keys replace it instead of
    // being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("80"));
    QTest::keyClick(edit, Qt::Key_Tab);
    zolva::test::settle();
    // Still one more than at the start: the good value caused no second beep.
    EXPECT_EQ(toolBeepCount(), beeps + 1);
    EXPECT_EQ(page->valueOf(QStringLiteral("WIDTH")), QStringLiteral("80"));
    zolva::test::saveShot(tool->grab(), QStringLiteral("set_tool.png"));

    QStringList ran;
    // The handler is shared by all command tools. This one only notes the lines, and it refers to
    // a local variable, so the previous handler must be put back before the test ends.
    const auto previous = CCommandToolWnd::setRunHandler([&](const QStringList& run, const QString&) { ran = run; });
    QTest::mouseClick(button(tool, setpage::Run), Qt::LeftButton);
    CCommandToolWnd::setRunHandler(previous);
    const QStringList expected = {QStringLiteral("SET PAGE-NUM = OFF"), QStringLiteral("SET WIDTH = 80")};
    EXPECT_EQ(ran, expected);
    EXPECT_TRUE(lines.isEmpty()) << "a run leaves the request as it is";

    // The answer is set first, because the click on Exit asks its question at once.
    owner.answer = zolva::ui::IDYES;
    QTest::mouseClick(button(tool, setpage::Exit), Qt::LeftButton);
    // A closed window is deleted later through the event queue; without this the pointer checked
    // below would not be null yet.
    flushDeletes();
    EXPECT_EQ(owner.asked, 1);
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(tool.isNull());
}

TEST_F(SetToolTest, ReadRequestShowsResolvedNamesAndKeepsLines)
{
    QStringList lines = {"SET MSG=OFF", "SET TAB = ENTER", "SET FOO = 1", "SET X = 1, USING Y", "TABLE FILE X"};
    QPointer<CSetToolWnd> tool = open(lines);
    CSetToolPage* page = tool->setPage();
    // MSG and TAB appear under their full names, FOO stays as it is, and the TABLE line is no
    // setting and so has no entry.
    const QStringList used = {"MESSAGE", "MERVATAB", "FOO", "X"};
    EXPECT_EQ(page->usedNames(), used);
    // Selecting a name the table does not know beeps and leaves the value box as it was.
    const int beeps = toolBeepCount();
    // Row 2, counted from 0, is FOO.
    page->usedList()->setCurrentRow(2);
    EXPECT_EQ(toolBeepCount(), beeps + 1);
    // The entries are written first, in the order of the list, and the kept lines follow. X
    // therefore shows up twice, once as an entry and once in the USING line that was kept whole.
    const QStringList expected = {"SET MESSAGE = OFF", "SET MERVATAB = ENTER", "SET FOO = 1",
                                  "SET X = 1",         "SET X = 1, USING Y",   "TABLE FILE X"};
    EXPECT_EQ(page->SetLines(), expected);
    // No edit: Exit closes without a question and the request stays as it was.
    const QStringList before = lines;
    // The selection and the beep above did not count as an edit, or the owner would have been
    // asked.
    QTest::mouseClick(button(tool, setpage::Exit), Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(owner.asked, 0);
    EXPECT_EQ(lines, before);
    EXPECT_TRUE(tool.isNull());
}

TEST_F(SetToolTest, DeleteMoveAndTheCloseAnswers)
{
    QStringList lines = {"SET PRINT=OFFLINE,PAGE-NUM=OFF", "SET WIDTH=80"};
    QPointer<CSetToolWnd> tool = open(lines);
    CSetToolPage* page = tool->setPage();
    // The first line holds two pairs, so the list is PRINT, PAGE-NUM, WIDTH and row 2 is WIDTH.
    page->usedList()->setCurrentRow(2);
    QTest::mouseClick(button(tool, setpage::ToTop), Qt::LeftButton);
    EXPECT_EQ(page->usedNames(), (QStringList{"WIDTH", "PRINT", "PAGE-NUM"}));
    EXPECT_FALSE(button(tool, setpage::Up)->isEnabled());
    // Up on the top entry changes nothing.
    page->changed = false;
    // Called directly, as the grey button would not take a click. The flag was cleared just before
    // because the move to the top had set it.
    page->moveSelected(setpage::Up);
    EXPECT_FALSE(page->changed);
    page->usedList()->setCurrentRow(1);
    QTest::mouseClick(button(tool, setpage::Delete), Qt::LeftButton);
    EXPECT_EQ(page->usedNames(), (QStringList{"WIDTH", "PAGE-NUM"}));
    // PAGE-NUM has moved up into the place of the deleted PRINT, and the selection stays on that
    // row.
    EXPECT_EQ(page->usedList()->currentRow(), 1);
    // Cancel on the window's close keeps it open; No leaves the request exactly as it was.
    owner.answer = zolva::ui::IDCANCEL;
    tool->close();
    zolva::test::settle();
    ASSERT_FALSE(tool.isNull());
    // Closing the window offers the three answers, so the user can still stay in the tool.
    EXPECT_EQ(owner.lastBox, zolva::ui::MB_YESNOCANCEL);
    const QStringList before = lines;
    owner.answer = zolva::ui::IDNO;
    // The move and the deletion were real edits, yet with No as the answer none of them may reach
    // the request.
    tool->close();
    flushDeletes();
    EXPECT_TRUE(tool.isNull());
    EXPECT_EQ(lines, before);
}

TEST_F(SetToolTest, DeletingTheOnlyEntryEmptiesTheValueBox)
{
    QStringList lines = {"SET MENUBACK = RED"};
    QPointer<CSetToolWnd> tool = open(lines);
    CSetToolPage* page = tool->setPage();
    // Adding MENU while MENUBACK is used appends MENU.
    pickAvailable(tool, QStringLiteral("MENU"));
    // MENUBACK begins with MENU, so looking for a used entry by the start of its name would
    // wrongly find MENU already there.
    EXPECT_EQ(page->usedNames(), (QStringList{"MENUBACK", "MENU"}));
    page->usedList()->setCurrentRow(0);
    page->deleteSelected();
    // The second call works without a new selection: after MENUBACK is gone, the entry that is
    // left is the selected one.
    page->deleteSelected();
    EXPECT_TRUE(page->usedNames().isEmpty());
    EXPECT_TRUE(page->valueBox()->edit()->text().isEmpty());
    // Both parts of the value box are emptied, the edit and its list, so no value of a deleted
    // setting stays on show.
    EXPECT_EQ(page->valueBox()->list()->count(), 0);
    EXPECT_FALSE(button(tool, setpage::Delete)->isEnabled());
    for (int id : {setpage::ToTop, setpage::Up, setpage::Down, setpage::ToBottom})
        EXPECT_FALSE(button(tool, id)->isEnabled()) << id;
    tool->CloseTool(CCommandToolWnd::CloseMode::Silent);
    flushDeletes();
    EXPECT_TRUE(tool.isNull());
}

TEST_F(SetToolTest, PageNeverShrinksBelowItsMinimum)
{
    QStringList lines;
    QPointer<CSetToolWnd> tool = open(lines);
    // Smaller than the page may become: the window shrinks to 200 by 150, but the page keeps 350
    // by 250 and is cut off by the window.
    tool->resize(200, 150);
    zolva::test::settle();
    EXPECT_EQ(tool->page()->size(), QSize(350, 250));
    tool->resize(700, 600);
    zolva::test::settle();
    // Above the minimum the page follows the inner area of the window in both directions.
    EXPECT_EQ(tool->page()->size(), tool->widget()->size());
    tool->CloseTool(CCommandToolWnd::CloseMode::Silent);
}

}  // namespace
