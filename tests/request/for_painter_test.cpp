// The FOR row painter under the offscreen platform, driven by keys and clicks: the entry lines
// the cells open, the row keys, the kind list, the row dialogs, the Label refusal, the value
// columns, the RECAP rows merged on opening, and the rows it writes back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <type_traits>

#include "request/define_dlg.h"
#include "request/for_assist.h"
#include "request/for_painter.h"
#include "request_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shots.h"

namespace {

using namespace zolva::request;
using zolva::request::test::RequestPlace;
using zolva::test::settle;

class Owner : public CForRowOwner {
public:
    explicit Owner(QStringList names = {}) : names(std::move(names)) {}
    void ForVerbFieldNames(QStringList& out) const override { out = names; }
    void NotifyListChanged() override { ++changes; }
    QStringList names;
    int changes = 0;
};

// A refused text fails the calling test but does not stop it, because EXPECT_TRUE is not fatal;
// the rows read so far are returned. The end position is dropped.
CForRowArray readRows(const char* text)
{
    CForRowArray rows;
    int end = 0;
    QString refusal;
    EXPECT_TRUE(ReadForRows(QString::fromUtf8(text), rows, end, refusal)) << refusal.toStdString();
    return rows;
}

QString written(const CForRowArray& rows)
{
    QString out;
    WriteForRowsRequest(out, rows);
    return out;
}

// One painter open on rows, shown.
struct Painter {
    // With names left empty the painter has no named value columns. A null rows pointer is allowed
    // too: the editor then makes its own row, as WithoutRowsTheEditorMakesOneTagRow checks.
    Painter(CForRowArray* rows, QStringList names = {})
        : owner(std::move(names)),
          controller(owner, nullptr, QStringLiteral("ACCOUNT"), rows)
    {
        controller.window()->resize(640, 300);
        controller.Show(true);
        // QApplication::focusWidget() answers only for the active window, so the focus checks in
        // the tests depend on this call.
        controller.window()->activateWindow();
        settle();
    }
    CForGrid& grid() const { return *controller.editor()->grid(); }
    QTableView& view() const { return *qobject_cast<QTableView*>(grid().gridWindow()); }
    CForAssistWnd& window() const { return *controller.window(); }
    // Goes through the editor and not the caller's array, so it also works when the painter was
    // opened with null. The index must be that of an existing row.
    CForRow& row(int i) const { return *controller.editor()->rows()->GetAt(i); }
    // The text the model shows for the cell, which can differ from what the row holds: a page
    // break row shows "PG BRK", and a quoted tag value loses its quotes.
    QString cell(int record, int column) const { return view().model()->index(record, column).data().toString(); }
    // The click goes to the viewport because an item view takes its mouse events there, and
    // visualRect() gives viewport coordinates. The cell must lie in the visible part of the grid.
    void click(int record, int column) const
    {
        const QRect rect = view().visualRect(view().model()->index(record, column));
        QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, rect.center());
        settle();
    }
    // Makes the cell current by the keyboard: its record from the Type column, then Right.
    void keyTo(int record, int column) const
    {
        grid().SetCurCell(record, CForGrid::kColumnType);
        view().setFocus();
        // The Type column is column 0, so the column number is also the number of Right presses:
        // column 3, the label, takes three.
        for (int c = 0; c < column; ++c)
            QTest::keyClick(&view(), Qt::Key_Right);
        settle();
    }
    std::pair<int, int> current() const
    {
        std::int32_t record = 0;
        int column = 0;
        grid().GetCurCell(record, column);
        return {record, column};
    }
    // Must stay declared before controller: members are built in this order and destroyed in
    // reverse, so the owner exists when the controller receives it and outlives it.
    Owner owner;
    CForRowController controller;
};

// Runs check on the modal dialog that the action opens, then lets the action go on.
template <typename Dialog>
bool onModal(const std::function<void()>& action, const std::function<void(Dialog&)>& check)
{
    // Stays false when no dialog of the expected type is active as the timer fires, so callers
    // wrap the call in EXPECT_TRUE to catch a dialog that never opened.
    bool seen = false;
    // Queued before the action because a modal dialog blocks inside it: the zero timer can then
    // only fire from the dialog's own event loop. The lambda captures locals by reference, so it
    // has to run before this function returns.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        // Set before the check runs, so it tells only that the dialog came up, whatever the check
        // finds.
        seen = true;
        // The row dialogs take the keyboard input at once, as a user's window manager gives it.
        if constexpr (!std::is_same_v<Dialog, QFileDialog>) {
            QApplication::setActiveWindow(dialog);
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        }
        // The check has to close the dialog, by a button, Escape or reject(); until it does, the
        // action below does not return.
        check(*dialog);
    });
    action();
    settle();
    return seen;
}

// Walks one row of each entry kind (tag, RECAP, DATA) and checks both the cell text and the edit
// line a click opens. Later steps build on the edits of the earlier ones.
TEST(ForPainter, CellsShowTheirEntryLines)
{
    RequestPlace place;
    // The RECAP and the DATA row are there to fill two value columns: one expression serves both,
    // while the numbers 1 and 2.5 go one to each.
    CForRowArray rows = readRows(
        "4010 OR 'NEW YORK' TO O'Z LABEL SALES OVER\r\n"
        "RECAP NET = SALES * 2; AS 'Net' OVER\r\n"
        "DATA 1,2.5,$ LABEL B NOPRINT WHEN EXISTS\r\n");
    Painter p(&rows, {QStringLiteral("AMOUNT"), QStringLiteral("QUANTITY")});
    EXPECT_EQ(p.window().windowTitle(), QStringLiteral("FOR: ACCOUNT"));
    EXPECT_EQ(p.cell(0, 0), QStringLiteral("Tag"));
    EXPECT_EQ(p.cell(0, 1), QStringLiteral("4010 OR NEW YORK TO O'Z"));
    // Value columns start at column 5, so with two names they are 5 and 6. A tag row has nothing
    // to enter there and shows a placeholder.
    EXPECT_EQ(p.cell(0, 5), QStringLiteral("<DATA>"));
    EXPECT_EQ(p.cell(1, 3), QStringLiteral("NET"));
    EXPECT_EQ(p.cell(1, 6), QStringLiteral("SALES * 2"));
    EXPECT_EQ(p.cell(2, 4), QStringLiteral("NOPRINT, WHEN EXISTS  "));
    // Column 6 is the second value column, so it shows the second number of "1,2.5,$".
    EXPECT_EQ(p.cell(2, 6), QStringLiteral("2.5"));
    EXPECT_EQ(p.view().model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("AMOUNT"));

    p.click(0, CForGrid::kColumnValue);
    EXPECT_TRUE(p.window().tagEdit()->isVisible() && p.window().tagEdit()->isEnabled());
    EXPECT_FALSE(p.window().recapEdit()->isVisible());
    // The cell shows the bare values, but the line must be readable as request text again: values
    // with a blank or an apostrophe are quoted, and the apostrophe in O'Z is doubled.
    EXPECT_EQ(p.window().tagEdit()->text(), QStringLiteral("4010 OR 'NEW YORK' TO 'O''Z'"));
    EXPECT_EQ(QApplication::focusWidget(), p.window().tagEdit());

    // A click on column 6 edits columnFields[1], since the index is the column less 5.
    p.click(1, 6);
    EXPECT_TRUE(p.window().recapEdit()->isVisible() && p.window().recapEdit()->isEnabled());
    EXPECT_EQ(p.window().recapEdit()->text(), QStringLiteral("SALES * 2"));
    // Typing goes into the column's field in upper case; "(" and "&" are entered, Tab is not.
    QTest::keyClicks(p.window().recapEdit(), QStringLiteral(" + (a&b)"));
    EXPECT_EQ(p.row(1).columnFields[1]->GetExpression(), QStringLiteral("SALES * 2 + (A&B)"));
    // Both columns started from the same expression; typing in one must not reach the other's
    // field.
    EXPECT_EQ(p.row(1).columnFields[0]->GetExpression(), QStringLiteral("SALES * 2"));
    // Tab hands the focus back to the grid and disables the line. The expression is compared again
    // afterwards, so that neither a tab character nor a lost edit goes unnoticed.
    QTest::keyClick(p.window().recapEdit(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), &p.view());
    EXPECT_FALSE(p.window().recapEdit()->isEnabled());
    EXPECT_EQ(p.row(1).columnFields[1]->GetExpression(), QStringLiteral("SALES * 2 + (A&B)"));

    p.click(2, 6);
    EXPECT_TRUE(p.window().dataEdit()->isVisible());
    EXPECT_EQ(p.window().dataEdit()->text(), QStringLiteral("2.5"));
    p.window().dataEdit()->selectAll();
    QTest::keyClicks(p.window().dataEdit(), QStringLiteral("7.25"));
    // Moves off the DATA cell before the number is checked, as a user would leave the entry. The
    // first number must stay 1 while the second becomes 7.25.
    p.click(0, 0);
    EXPECT_EQ(p.row(2).numbers(), (CForNumberList{1, 7.25}));
    // A text that is no number leaves the number.
    p.click(2, 5);
    // Column 5 holds the first number, 1. "12x" must not be taken as 12, so the list stays 1 and
    // 7.25.
    p.window().dataEdit()->selectAll();
    QTest::keyClicks(p.window().dataEdit(), QStringLiteral("12x"));
    p.click(0, 0);
    EXPECT_EQ(p.row(2).numbers(), (CForNumberList{1, 7.25}));
    // Checks only that the owner was told at all; how many notices the edits make is left open.
    EXPECT_GT(p.owner.changes, 0);
}

// Covers both ways an assist dialog can end: first the real dialog closed by Escape, then Done()
// called directly with a prepared definition.
TEST(ForPainter, RecapAssistKeepsTheLineAndCancelChangesNothing)
{
    RequestPlace place;
    CForRowArray rows = readRows("4010 LABEL SALES OVER\r\nRECAP NET = SALES * 2;\r\n");
    Painter p(&rows);
    // Without verb field names the RECAP row has one expression, edited from the Value column and
    // reached through recap().
    p.click(1, CForGrid::kColumnValue);
    ASSERT_TRUE(p.window().recapAssist()->isEnabled());
    EXPECT_TRUE(onModal<CDefineDlg>([&] { QTest::mouseClick(p.window().recapAssist(), Qt::LeftButton); },
                                    [&](CDefineDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }));
    settle();
    EXPECT_TRUE(p.window().recapEdit()->isEnabled());
    EXPECT_EQ(p.window().recapEdit()->text(), QStringLiteral("SALES * 2"));
    EXPECT_EQ(p.row(1).recap().GetExpression(), QStringLiteral("SALES * 2"));
    // An accepted expression comes into the line, and from there into the row.
    CDefineSet set;
    auto* list = new CDefineFieldList;
    list->AddTail(new CDefineField(QStringLiteral("NET"), QString(), QStringLiteral("SALES * 3")));
    set.SetFieldList(list);
    // The same set is passed with both statuses, so the status alone decides: Cancelled leaves
    // SALES * 2, Accepted brings in SALES * 3.
    p.window().Done(exprstatus::Cancelled, &set);
    EXPECT_EQ(p.row(1).recap().GetExpression(), QStringLiteral("SALES * 2"));
    p.window().Done(exprstatus::Accepted, &set);
    EXPECT_EQ(p.row(1).recap().GetExpression(), QStringLiteral("SALES * 3"));
}

// Leaving the tag line by an arrow key has to parse and store its text in the row being left
// before the line is refilled for the row being entered.
TEST(ForPainter, UpInTheTagLineStoresItsText)
{
    RequestPlace place;
    CForRowArray rows = readRows("4010 LABEL A OVER\r\n4020 LABEL B\r\n");
    Painter p(&rows);
    p.click(1, CForGrid::kColumnValue);
    QLineEdit* tag = p.window().tagEdit();
    ASSERT_EQ(QApplication::focusWidget(), tag);
    tag->selectAll();
    // The words "to" and "or" are recognised in lower case, while the values keep their case: this
    // gives a with bound b, then c without a bound.
    QTest::keyClicks(tag, QStringLiteral("a to b or c"));
    QTest::keyClick(tag, Qt::Key_Up);
    settle();
    ASSERT_EQ(p.row(1).values().size(), 2u);
    EXPECT_EQ(p.row(1).values()[0]->value, QStringLiteral("a"));
    EXPECT_EQ(p.row(1).values()[0]->bound, QStringLiteral("b"));
    EXPECT_EQ(p.row(1).values()[1]->value, QStringLiteral("c"));
    EXPECT_TRUE(p.row(1).values()[1]->bound.isEmpty());
    // The Up key pressed in the edit line also moves the grid, from record 1 to record 0 in the
    // same column.
    EXPECT_EQ(p.current(), std::make_pair(0, int(CForGrid::kColumnValue)));
    EXPECT_EQ(p.cell(1, 1), QStringLiteral("a TO b OR c"));
    // The grid's move opened the line on the row above.
    EXPECT_EQ(tag->text(), QStringLiteral("4010"));
    // Row 0 must still be 4010: the text belongs to the row that was left. OVER follows every row
    // but the last.
    EXPECT_EQ(written(rows), QStringLiteral("4010 LABEL A OVER \r\na TO b OR c LABEL B\r\n"));
}

// Runs one painter through a chain of inserts and deletes, so each count and index depends on the
// steps before it.
TEST(ForPainter, InsertAndDeleteKeys)
{
    RequestPlace place;
    CForRowArray rows = readRows("4010 LABEL A OVER\r\n4020 LABEL B OVER\r\n4030 LABEL C\r\n");
    Painter p(&rows);
    p.keyTo(0, 0);
    QTest::keyClick(&p.view(), Qt::Key_Insert);
    settle();
    ASSERT_EQ(rows.GetCount(), 4);
    EXPECT_EQ(p.grid().GetRecordCount(), 4);
    // A new row goes in before the current one and is labelled R plus its position counted from 1:
    // record 0 gives R1, and the inserts below give R3 at record 2 and R5 at record 4.
    EXPECT_EQ(p.row(0).tag, QStringLiteral("R1"));
    EXPECT_EQ(p.row(1).tag, QStringLiteral("A"));
    EXPECT_EQ(p.cell(1, 1), QStringLiteral("4010"));
    EXPECT_EQ(p.cell(3, 3), QStringLiteral("C"));

    // The Insert key works in the Label edit as well.
    p.keyTo(2, CForGrid::kColumnLabel);
    QTest::keyClick(&p.view(), Qt::Key_F2);
    ASSERT_TRUE(p.grid().labelEdit()->isVisible());
    // Sent to the edit and not to the view, because the open edit has the keyboard. The labels
    // become R1, A, R3, B, C.
    QTest::keyClick(p.grid().labelEdit(), Qt::Key_Insert);
    settle();
    ASSERT_EQ(rows.GetCount(), 5);
    EXPECT_EQ(p.row(2).tag, QStringLiteral("R3"));
    EXPECT_EQ(p.row(3).tag, QStringLiteral("B"));

    // Delete removes the selected records, from the last to the first.
    p.keyTo(0, 0);
    // Selects the inserted R1 row alone; deleting it leaves A, R3, B, C.
    p.grid().SetRecordSelected(0, 1);
    QTest::keyClick(&p.view(), Qt::Key_Delete);
    settle();
    ASSERT_EQ(rows.GetCount(), 4);
    EXPECT_EQ(p.row(0).tag, QStringLiteral("A"));
    EXPECT_EQ(p.cell(0, 1), QStringLiteral("4010"));
    EXPECT_EQ(p.cell(3, 3), QStringLiteral("C"));
    // Without a selection Delete deletes no row.
    QTest::keyClick(&p.view(), Qt::Key_Delete);
    EXPECT_EQ(rows.GetCount(), 4);

    // Moving down from the last record appends a tag row for it.
    p.keyTo(3, 0);
    QTest::keyClick(&p.view(), Qt::Key_Down);
    settle();
    ASSERT_EQ(rows.GetCount(), 5);
    EXPECT_EQ(p.row(4).tag, QStringLiteral("R5"));
    EXPECT_EQ(p.row(4).kind, kForTag);
    EXPECT_EQ(p.grid().GetRecordCount(), 5);
}

// Picks a kind from the list in the Type column, then types a title in the As column.
TEST(ForPainter, KindListAndTheAsEdit)
{
    RequestPlace place;
    CForRowArray rows = readRows("4010 LABEL A OVER\r\n4020 LABEL B\r\n");
    Painter p(&rows);
    ASSERT_NE(p.grid().kindList(), nullptr);
    QStringList offered;
    for (int i = 0; i < p.grid().kindList()->count(); ++i)
        offered << p.grid().kindList()->itemText(i);
    EXPECT_EQ(offered, CForGrid::kindWords());

    p.keyTo(1, 0);
    QTest::keyClick(&p.view(), Qt::Key_F2);
    p.grid().kindList()->setCurrentIndex(p.grid().kindList()->findText(QStringLiteral("Page")));
    // setCurrentIndex() does not emit activated(), which Qt sends only for a user's choice, so the
    // test emits it itself.
    emit p.grid().kindList()->activated(p.grid().kindList()->currentIndex());
    QTest::keyClick(&p.view(), Qt::Key_Up);
    settle();
    EXPECT_EQ(p.row(1).kind, kForPage);
    // The cell's word differs from the word offered in the list: "Page" is chosen and "PG BRK" is
    // shown.
    EXPECT_EQ(p.cell(1, 0), QStringLiteral("PG BRK"));

    // The row follows each keystroke of the As edit, up to 40 characters.
    p.keyTo(0, CForGrid::kColumnAs);
    QTest::keyClicks(&p.view(), QStringLiteral("Sales"));
    EXPECT_EQ(p.row(0).title, QStringLiteral("Sales"));
    // The edit already holds "Sales", so 50 more characters would make 55; the title stops at 40.
    QTest::keyClicks(p.grid().asEdit(), QString(50, QLatin1Char('x')));
    EXPECT_EQ(p.row(0).title.size(), 40);
}

// Typing on the Value cell of a bar or text row opens a dialog instead of an edit line, and the
// typed character decides what the dialog starts with.
TEST(ForPainter, HashOnABarRowOpensTheBarDialogWithTwelveHashes)
{
    RequestPlace place;
    CForRowArray rows = readRows("BAR OVER\r\n\"Costs\" OVER\r\n4010\r\n");
    Painter p(&rows);
    p.keyTo(0, CForGrid::kColumnValue);
    QString shown;
    EXPECT_TRUE(onModal<CForOperatorDlg>([&] { QTest::keyClicks(&p.view(), QStringLiteral("#")); },
                                         [&](CForOperatorDlg& dialog) {
                                             shown = dialog.combo()->currentText();
                                             // The button is found by its object name, "1";
                                             // pressing it accepts the dialog, which is what
                                             // brings the bar into the row.
                                             QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")),
                                                               Qt::LeftButton);
                                         }));
    EXPECT_EQ(shown, QStringLiteral("############"));
    EXPECT_EQ(p.row(0).text(), QStringLiteral("############"));
    EXPECT_EQ(p.cell(0, 1), QStringLiteral("############"));
    // Another character opens it with the row's bar; typing one character makes twelve.
    EXPECT_TRUE(onModal<CForOperatorDlg>([&] { QTest::keyClicks(&p.view(), QStringLiteral("x")); },
                                         [&](CForOperatorDlg& dialog) {
                                             shown = dialog.combo()->currentText();
                                             // Emptied first, so that the single "=" is the whole
                                             // text and the widening to twelve can be seen.
                                             dialog.combo()->lineEdit()->clear();
                                             QTest::keyClicks(dialog.combo()->lineEdit(), QStringLiteral("="));
                                             QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")),
                                                               Qt::LeftButton);
                                         }));
    EXPECT_EQ(shown, QStringLiteral("############"));
    EXPECT_EQ(p.row(0).text(), QStringLiteral("============"));

    // The Text dialog starts with the typed character alone; Escape changes nothing.
    p.keyTo(1, CForGrid::kColumnValue);
    EXPECT_TRUE(onModal<CForTextDlg>([&] { QTest::keyClicks(&p.view(), QStringLiteral("N")); },
                                     [&](CForTextDlg& dialog) {
                                         shown = dialog.edit()->text();
                                         QTest::keyClicks(dialog.edit(), QStringLiteral("et"));
                                         QTest::keyClick(&dialog, Qt::Key_Escape);
                                     }));
    EXPECT_EQ(shown, QStringLiteral("N"));
    EXPECT_EQ(p.row(1).text(), QStringLiteral("Costs"));
    // The twelve equal signs are written as the one character they repeat. The third row had no
    // label in the request and gets R3 from its position.
    EXPECT_EQ(written(rows), QStringLiteral("BAR AS '=' OVER \r\n\"Costs\" OVER \r\n4010 LABEL R3\r\n"));
}

// The dialog's list, and not the order of adding, decides the order of the values stored in the
// row.
TEST(ForPainter, TagDialogKeepsTheListOrderOnOk)
{
    RequestPlace place;
    CForRowArray rows = readRows("4010 LABEL A\r\n");
    Painter p(&rows);
    p.click(0, CForGrid::kColumnValue);
    ASSERT_TRUE(p.window().tagAssist()->isEnabled());
    QStringList listed;
    EXPECT_TRUE(
        onModal<CForTagDlg>([&] { QTest::mouseClick(p.window().tagAssist(), Qt::LeftButton); },
                            [&](CForTagDlg& dialog) {
                                EXPECT_FALSE(dialog.addButton()->isEnabled());
                                // Blanks only cannot be added; a To of blanks adds no bound.
                                QTest::keyClicks(dialog.tagEdit(), QStringLiteral("    "));
                                EXPECT_FALSE(dialog.addButton()->isEnabled());
                                dialog.tagEdit()->clear();
                                QTest::keyClicks(dialog.tagEdit(), QStringLiteral("B"));
                                QTest::keyClicks(dialog.toEdit(), QStringLiteral("   "));
                                QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
                                // The edits must be empty again after an add for this to work:
                                // otherwise the new entry would not come out as plain "A TO C".
                                QTest::keyClicks(dialog.tagEdit(), QStringLiteral("A"));
                                QTest::keyClicks(dialog.toEdit(), QStringLiteral("C"));
                                QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
                                // Choosing a line fills the edits; Delete removes it.
                                QTest::mouseClick(dialog.list()->viewport(), Qt::LeftButton, {},
                                                  dialog.list()->visualItemRect(dialog.list()->item(0)).center());
                                // 4010 stands first because the list is sorted and digits come
                                // before letters.
                                EXPECT_EQ(dialog.tagEdit()->text(), QStringLiteral("4010"));
                                EXPECT_TRUE(dialog.deleteButton()->isEnabled());
                                QTest::mouseClick(dialog.deleteButton(), Qt::LeftButton);
                                for (int i = 0; i < dialog.list()->count(); ++i)
                                    listed << dialog.list()->item(i)->text();
                                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                            }));
    // B was added before A, yet A TO C is listed first. The same order must reach the row's values
    // and the tag line below.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("A TO C"), QStringLiteral("B")}));
    ASSERT_EQ(p.row(0).values().size(), 2u);
    EXPECT_EQ(p.row(0).values()[0]->value, QStringLiteral("A"));
    EXPECT_EQ(p.row(0).values()[0]->bound, QStringLiteral("C"));
    EXPECT_EQ(p.row(0).values()[1]->value, QStringLiteral("B"));
    EXPECT_EQ(p.window().tagEdit()->text(), QStringLiteral("A TO C OR B"));
}

// Opens the dialog on a row with a POST target, turns NOPRINT on and POST off, and checks that the
// target goes with POST.
TEST(ForPainter, OptionsDialog)
{
    RequestPlace place;
    CForRowArray rows = readRows("4010 LABEL A POST TO BALPOST\r\n");
    Painter p(&rows);
    // A click on the Options cell opens the dialog at once, so the click itself is the blocking
    // action.
    EXPECT_TRUE(onModal<CForOptionsDlg>([&] { p.click(0, CForGrid::kColumnOptions); },
                                        [&](CForOptionsDlg& dialog) {
                                            EXPECT_TRUE(dialog.check(103)->isChecked());
                                            EXPECT_EQ(dialog.targetEdit()->text(), QStringLiteral("BALPOST"));
                                            // Space toggles a check box that has the focus. Check
                                            // 101 sets noPrint and check 103 sets post, as the row
                                            // shows afterwards.
                                            QTest::keyClick(dialog.check(101), Qt::Key_Space);
                                            QTest::keyClick(dialog.check(103), Qt::Key_Space);
                                            EXPECT_FALSE(dialog.targetEdit()->isEnabled());
                                            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")),
                                                              Qt::LeftButton);
                                        }));
    EXPECT_EQ(p.row(0).noPrint, 1);
    EXPECT_EQ(p.row(0).post, 0);
    // Turning POST off also empties the target; BALPOST does not stay behind in the row.
    EXPECT_TRUE(p.row(0).postTarget.isEmpty());
    EXPECT_EQ(p.cell(0, 4), QStringLiteral("NOPRINT  "));
}

// Turns a tag row into a RECAP row, which needs a name, and tries to leave it without one.
TEST(ForPainter, ARecapRowWithoutLabelIsRefusedAndTheThirdRefusalSays)
{
    RequestPlace place;
    CForRowArray rows = readRows("4010 LABEL A OVER\r\n4020 LABEL B\r\n");
    Painter p(&rows);
    p.keyTo(1, 0);
    QTest::keyClick(&p.view(), Qt::Key_F2);
    p.grid().kindList()->setCurrentIndex(p.grid().kindList()->findText(QStringLiteral("Recap")));
    emit p.grid().kindList()->activated(p.grid().kindList()->currentIndex());
    QTest::keyClick(&p.view(), Qt::Key_Right);
    settle();
    EXPECT_EQ(p.row(1).kind, kForRecap);
    // The old label B is not taken over as the name, so the row starts without one.
    EXPECT_TRUE(p.row(1).recap().GetName().isEmpty());
    // One Right press from the Type column would reach column 1; the current cell is the Label
    // column instead, where the missing name is entered.
    EXPECT_EQ(p.current(), std::make_pair(1, int(CForGrid::kColumnLabel)));
    for (int press = 1; press <= 3; ++press) {
        QTest::keyClick(&p.view(), Qt::Key_Up);
        settle();
        EXPECT_EQ(p.current(), std::make_pair(1, int(CForGrid::kColumnLabel))) << press;
        // The first two refusals only hold the cell; the third also shows a message box. The count
        // is checked on each press so that an early box fails too.
        EXPECT_EQ(place.boxes.size(), press < 3 ? 0u : 1u) << press;
    }
    EXPECT_EQ(place.boxes[0].text, ForMessageText(formsg::kLabelMissing));
    EXPECT_EQ(place.boxes[0].caption, ForMessageText(formsg::kLabelMissingCaption));
    // A label lets the move go; the RECAP row takes it as its name.
    QTest::keyClicks(&p.view(), QStringLiteral("TOT"));
    QTest::keyClick(p.grid().labelEdit(), Qt::Key_Return);
    QTest::keyClick(&p.view(), Qt::Key_Up);
    settle();
    EXPECT_EQ(p.current().first, 0);
    EXPECT_EQ(p.row(1).recap().GetName(), QStringLiteral("TOT"));
    // The label is kept twice, as the RECAP field's name and as the row's tag, and the two must
    // agree.
    EXPECT_EQ(p.row(1).tag, QStringLiteral("TOT"));
}

// RECAP rows numbered per column, such as TOT(1) and TOT(2), are folded into one row with a field
// for each column when the painter opens, and split again when written.
TEST(ForPainter, RecapRowsMergeOnOpeningAndWriteBackPerColumn)
{
    RequestPlace place;
    CForRowArray rows = readRows(
        "4010 LABEL R1 OVER\r\n"
        "RECAP TOT(1) = R1; OVER\r\n"
        "BAR OVER\r\n"
        "RECAP TOT(2) = R1*2; OVER\r\n"
        "RECAP TOT(3)/D12.2 = R1*3; OVER\r\n"
        "RECAP BIG(4) = R1;\r\n");
    // A number below 1 cannot be read from a request; a row can still carry it.
    rows.rows.push_back(std::make_unique<CForRow>(kForRecap, QString(), QString()));
    // Has to be added before the painter is built, because the merge happens on opening.
    rows.rows.back()->recap() = CDefineField(QStringLiteral("NONE(0)"), QString(), QStringLiteral("R1"));
    Painter p(&rows, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Seven rows go in. TOT(2) and TOT(3) join TOT(1), even across the BAR row between them, which
    // leaves 4010, TOT, BAR, BIG(4) and NONE(0).
    ASSERT_EQ(rows.GetCount(), 5);
    EXPECT_EQ(p.row(1).recap().GetName(), QStringLiteral("TOT"));
    // Each column keeps its own format: D12.2 came with TOT(3), so it is found at index 2.
    EXPECT_EQ(p.row(1).columnFields[2]->GetFormat(), QStringLiteral("D12.2"));
    EXPECT_EQ(p.row(1).columnFields[1]->GetExpression(), QStringLiteral("R1*2"));
    // Numbers past the columns, or below 1, leave their rows as they were.
    EXPECT_EQ(p.row(3).recap().GetName(), QStringLiteral("BIG(4)"));
    EXPECT_EQ(p.row(4).recap().GetName(), QStringLiteral("NONE(0)"));
    // Column 7 is 5 plus index 2, the third value column.
    EXPECT_EQ(p.cell(1, 7), QStringLiteral("R1*3"));
    // The merged row is written at the place of TOT(1), with its three parts in column order.
    // Labels are written without the number: BIG for BIG(4), NONE for NONE(0).
    EXPECT_EQ(written(rows), QStringLiteral("4010 LABEL R1 OVER \r\n"
                                            "RECAP TOT(1)=R1; TOT(2)=R1*2; TOT(3)/D12.2=R1*3; LABEL TOT OVER \r\n"
                                            "BAR OVER \r\n"
                                            "RECAP BIG(4)=R1; LABEL BIG OVER \r\n"
                                            "RECAP NONE(0)=R1; LABEL NONE\r\n"));
}

// Removed columns are hidden but keep their slot, so the limit of ten counts every column ever
// added and not just those shown.
TEST(ForPainter, ValueColumnsComeAndGoAndAnEleventhIsRefused)
{
    RequestPlace place;
    CForRowArray rows = readRows("RECAP T = 1; LABEL T\r\n");
    Painter p(&rows, {QStringLiteral("A"), QStringLiteral("B")});
    // Clears the flag first, so that IsChanged() below can only come from the removal.
    p.controller.ClearChanged();
    p.controller.RemoveColumn(QStringLiteral("A"));
    EXPECT_TRUE(p.controller.IsChanged());
    EXPECT_EQ(p.grid().IsColumnShown(5), 0);
    EXPECT_EQ(p.controller.editor()->columnMap().GetColumnCount(), 1);
    // The shown column keeps its slot: B's field is written as the first column now.
    p.row(0).columnFields[1]->SetExpression(QStringLiteral("B1"));
    EXPECT_EQ(written(rows), QStringLiteral("RECAP T(1)=B1; LABEL T\r\n"));
    for (int n = 0; n < 8; ++n)
        p.controller.AddColumn(QStringLiteral("F%1").arg(n));
    EXPECT_TRUE(place.boxes.empty());
    // A and B took columns 5 and 6, and F0 to F7 take 7 to 14, so the next would be 15. All ten
    // slots are used although only nine columns are shown.
    EXPECT_EQ(p.grid().nextValueColumn(), 15);
    p.controller.AddColumn(QStringLiteral("ELEVEN"));
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_TRUE(place.boxes[0].text.contains(QStringLiteral("ELEVEN")));
    // B and F0 to F7 make nine; the refused column leaves the map as it was.
    EXPECT_EQ(p.controller.editor()->columnMap().GetColumnCount(), 9);
    EXPECT_EQ(p.view().model()->headerData(14, Qt::Horizontal).toString(), QStringLiteral("F7"));
}

// Null and an empty array are different cases: null makes the editor start its own array with one
// row R1, while an empty array given by the caller stays empty.
TEST(ForPainter, WithoutRowsTheEditorMakesOneTagRow)
{
    RequestPlace place;
    Painter own(nullptr);
    EXPECT_EQ(own.controller.editor()->GetRowCount(), 1);
    EXPECT_EQ(own.row(0).tag, QStringLiteral("R1"));
    EXPECT_EQ(own.grid().GetRecordCount(), 1);
    CForRowArray empty;
    Painter none(&empty);
    EXPECT_EQ(none.grid().GetRecordCount(), 0);
}

// A FOR phrase without rows must not be written: the call returns false, leaves the request text
// alone and tells the user which field is meant.
TEST(ForPainter, AllRowsDeletedRefusesRunAndSave)
{
    RequestPlace place;
    CForRowArray rows = readRows("4010 LABEL A OVER\r\n4020 LABEL B\r\n");
    Painter p(&rows);
    p.keyTo(0, 0);
    p.grid().SetRecordSelected(0, 1);
    QTest::keyClick(&p.view(), Qt::Key_Delete);
    // Record 0 again, because the second row moved up when the first was deleted.
    p.grid().SetRecordSelected(0, 1);
    QTest::keyClick(&p.view(), Qt::Key_Delete);
    settle();
    ASSERT_EQ(rows.GetCount(), 0);
    const QString request = QStringLiteral("TABLE FILE LEDGER\r\nSUM AMOUNT\r\n");
    // The names only mark the failure messages; both passes make the same call, which shows that
    // the refusal is repeated each time.
    for (const char* step : {"Run", "Save"}) {
        QString out = request;
        // Cleared on each pass, so that the single box counted below belongs to this step.
        place.boxes.clear();
        EXPECT_FALSE(WriteForColumnRequest(out, QStringLiteral("ACCOUNT"), false, rows)) << step;
        EXPECT_EQ(out, request) << step;
        ASSERT_EQ(place.boxes.size(), 1u) << step;
        EXPECT_EQ(place.boxes[0].text, ForMessageText(formsg::kForNoRows, QStringLiteral("ACCOUNT"))) << step;
    }
}

// A file dialog can change the process's current directory, and relative paths elsewhere depend on
// it, so the painter has to put it back whether a file was chosen or not.
TEST(ForPainter, PickupFileDialogKeepsTheCurrentDirectory)
{
    RequestPlace place;
    zolva::test::ScratchDir scratch;
    const QString dir = QString::fromStdString(scratch.path().string());
    QFile file(dir + QStringLiteral("/BALPOST.FTM"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file stays empty; it only has to exist so that the dialog can choose it.
    file.close();
    CForRowArray rows = readRows("DATA PICKUP LABEL P\r\n");
    Painter p(&rows);
    const QString before = QDir::currentPath();
    struct Case {
        const char* name;
        bool choose;
        QString expected;
    };
    // The cancelled case runs first, while the row has no file yet: a cancel after the choice
    // would find the chosen path and not an empty text.
    const Case cases[] = {{"cancelled", false, QString()}, {"chosen", true, dir + QStringLiteral("/BALPOST.FTM")}};
    for (const auto& c : cases) {
        QString title;
        EXPECT_TRUE(onModal<QFileDialog>([&] { p.click(0, CForGrid::kColumnValue); },
                                         [&](QFileDialog& dialog) {
                                             title = dialog.windowTitle();
                                             QDir::setCurrent(dir);  // a dialog that moves about
                                             if (!c.choose) {
                                                 dialog.reject();
                                                 return;
                                             }
                                             dialog.setDirectory(dir);
                                             dialog.selectFile(dir + QStringLiteral("/BALPOST.FTM"));
                                             // accept() is protected in QFileDialog, so it is
                                             // called by name through the meta-object.
                                             QMetaObject::invokeMethod(&dialog, "accept");
                                         }))
            << c.name;
        EXPECT_EQ(title, QStringLiteral("Data Pickup")) << c.name;
        EXPECT_EQ(p.row(0).text(), c.expected) << c.name;
        EXPECT_EQ(QDir::currentPath(), before) << c.name;
    }
}

// Draws a report with text, tag, bar, RECAP, DATA and page break rows and saves the picture for
// viewing.
TEST(ForPainter, Screenshot)
{
    RequestPlace place;
    CForRowArray rows = readRows(
        "\"Income\" OVER\r\n"
        "4010 AS 'Sales' LABEL SALES OVER\r\n"
        "4020 TO 4029 OR 4090 AS 'Service' LABEL SERV WHEN EXISTS OVER\r\n"
        "BAR OVER\r\n"
        "RECAP INCOME = SALES + SERV; AS 'Income' OVER\r\n"
        "DATA 750000, 15000, $ AS 'Budget' LABEL BUDGET POST TO BALPOST OVER\r\n"
        "PAGE-BREAK\r\n");
    Painter p(&rows, {QStringLiteral("AMOUNT"), QStringLiteral("QUANTITY")});
    p.window().resize(720, 320);
    // Opens the tag line on the row with a range, so the picture shows the entry line in use.
    p.click(2, CForGrid::kColumnValue);
    const QImage shot = p.window().grab().toImage();
    // A low bound that only rules out an empty picture; the layout itself is not compared.
    EXPECT_GT(zolva::test::drawnPixels(shot), 1000);
    EXPECT_TRUE(zolva::test::saveShot(shot, QStringLiteral("for_painter.png")));
}

}  // namespace
