// The Sort/Group Field List window under the offscreen platform, driven by mouse and key events:
// rows of both sections with the editor over the selected one, the button texts and enable
// rules, a verb changed in the row's combo, To, Up, Down and Delete, with the shared model
// following; the list heights; and screenshots of the window and of a refusal box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <initializer_list>

#include "request/painter_warning.h"
#include "request/sort_group_wnd.h"
#include "request_fixture.h"
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"

namespace {

using namespace zolva::request;

// Walks the entry list from its head and joins one item per entry, so one string checks order,
// section, verb and visibility together. The divider is recognised by its position and shown as
// "|"; an invisible entry gets "!np". An invisible By on REGION, the divider and a Print of CITY
// give "By REGION!np, |, Print CITY".
QString dump(const CSortGroupList& list)
{
    QStringList items;
    for (POSITION pos = list.GetEntries()->GetHeadPosition(); pos != nullptr; pos = CSortEntryList::Next(pos)) {
        const CSortGroupEntry* e = CSortEntryList::GetAt(pos);
        items << (pos == list.GetDivider() ? QStringLiteral("|")
                                           : VerbDisplayWord(e->GetVerbCode()) + QLatin1Char(' ') + e->GetFieldName() +
                                                 (e->IsVisible() ? QString() : QStringLiteral("!np")));
    }
    return items.join(QStringLiteral(", "));
}

// A canvas's list and the window attached to it, as a painter binds them.
struct Bound {
    // The spec is a list of items separated by a comma and a blank, each a verb and a field name.
    // It names no divider: the list has its own, and By and Sum entries come to stand before it
    // and Print entries after it. An empty spec gives no items, since empty parts are skipped.
    explicit Bound(const char* spec)
    {
        // The two are tied in both directions. The canvas gets the window first; the window gets
        // the canvas after the entries are appended and numbered, so its first fill finds a
        // complete list.
        window.Create(nullptr);
        canvas.Attach(&window);
        for (const QString& item : QString::fromLatin1(spec).split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            // Splitting at the last blank keeps verbs of two words whole: "By High UNITS" gives
            // the verb "By High" and the field "UNITS".
            const qsizetype space = item.lastIndexOf(QLatin1Char(' '));
            canvas.AppendEntry(new CSortGroupEntry(VerbCodeFromWord(item.left(space)), item.mid(space + 1), true));
        }
        canvas.Renumber();
        window.Attach(&canvas);
        window.show();
        zolva::test::settle();
    }
    void click(CSortListBox* list, int row)
    {
        // The row counts from 0 within this one list, not over the whole model, and has to exist
        // there, since its item is used for the rectangle.
        const QRect rect = list->visualItemRect(list->item(row));
        // The row's left edge: the group cell, outside the editor's controls once it is shown.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 2, rect.center().y()));
        zolva::test::settle();
    }
    void press(int id)
    {
        // A real mouse event is sent, so a disabled button does nothing and the model check after
        // the press fails too.
        QTest::mouseClick(window.button(id), Qt::LeftButton);
        zolva::test::settle();
    }
    // Declared before the window and so destroyed after it: the window goes away while the list it
    // is attached to still exists.
    CSortGroupList canvas;
    CSortGroupWnd window;
};

TEST(SortGroupWndTest, OnlyTheDividerLeavesEverythingDisabled)
{
    zolva::request::test::RequestPlace place;
    Bound bound("");
    EXPECT_EQ(bound.window.upperList()->count(), 0);
    EXPECT_EQ(bound.window.lowerList()->count(), 0);
    for (int id : {sgw::kUp, sgw::kDown, sgw::kTo, sgw::kDelete})
        EXPECT_FALSE(bound.window.button(id)->isEnabled()) << id;
    EXPECT_EQ(bound.window.lowerLabel()->text(), QStringLiteral("Deta&il"));
    EXPECT_EQ(bound.window.windowTitle(), QStringLiteral("Sort/Group Field List"));
}

// The To button offers a different move for each kind of row: By goes to Matrix, Sum to Detail,
// and Print in the lower list to Aggr. Up and Down follow the row's place in its own section.
TEST(SortGroupWndTest, SelectingARowShowsTheEditorAndTheButtonsFollow)
{
    zolva::request::test::RequestPlace place;
    Bound bound("By REGION, Sum UNITS, Print CITY");
    CSortListBox* upper = bound.window.upperList();
    CSortListBox* lower = bound.window.lowerList();
    ASSERT_EQ(upper->count(), 2);
    ASSERT_EQ(lower->count(), 1);

    bound.click(upper, 0);
    EXPECT_TRUE(upper->editor()->isVisible());
    // visualItemRect answers in viewport coordinates, so the editor's position is compared in
    // those and not in the window's.
    EXPECT_EQ(upper->editor()->pos(), upper->visualItemRect(upper->item(0)).topLeft());
    EXPECT_EQ(upper->editor()->fieldEdit()->text(), QStringLiteral("REGION"));
    EXPECT_EQ(upper->editor()->verbCombo()->currentText(), QStringLiteral("By"));
    EXPECT_EQ(bound.window.button(sgw::kTo)->text(), QStringLiteral("&To Matrix"));
    EXPECT_FALSE(bound.window.button(sgw::kUp)->isEnabled());
    EXPECT_TRUE(bound.window.button(sgw::kDown)->isEnabled());
    // A click also sets the current entry of the shared model, which is how the canvas learns of a
    // selection made in the window.
    EXPECT_EQ(bound.canvas.GetCurrent(), upper->PositionAt(0));

    bound.click(upper, 1);
    EXPECT_EQ(upper->editor()->fieldEdit()->text(), QStringLiteral("UNITS"));
    // The group cell of a Sum row holds three blanks, not an empty text, so the comparison needs
    // exactly three.
    EXPECT_EQ(upper->editor()->groupEdit()->text(), QStringLiteral("   "));
    EXPECT_EQ(bound.window.button(sgw::kTo)->text(), QStringLiteral("&To Detail"));
    EXPECT_TRUE(bound.window.button(sgw::kUp)->isEnabled());
    // UNITS is the last row above the divider. Down is disabled although CITY follows in the
    // model, because Up and Down stay within a section.
    EXPECT_FALSE(bound.window.button(sgw::kDown)->isEnabled());

    bound.click(lower, 0);
    // The two lists share one selection: choosing a row below clears the upper list and hides its
    // editor.
    EXPECT_TRUE(upper->selectedItems().isEmpty());
    EXPECT_FALSE(upper->editor()->isVisible());
    EXPECT_EQ(lower->editor()->groupEdit()->text(), QStringLiteral("2"));
    EXPECT_EQ(bound.window.button(sgw::kTo)->text(), QStringLiteral("&To Aggr"));
    EXPECT_TRUE(bound.window.IsToAggr());
    // Taken last, so the picture has the lower row selected with its editor over it.
    zolva::test::saveShot(bound.window.grab(), QStringLiteral("sort_group_window.png"));
}

TEST(SortGroupWndTest, TheRowEditorChangesTheModel)
{
    zolva::request::test::RequestPlace place;
    Bound bound("By REGION, Sum UNITS, Print CITY");
    CSortListBox* upper = bound.window.upperList();
    bound.click(upper, 1);
    // Sum's choices: Print, By, By High, Sum ...; one step up is By High.
    QComboBox* combo = upper->editor()->verbCombo();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);
    zolva::test::settle();
    // By High belongs above the divider as Sum does, so UNITS changes its verb and keeps its
    // place.
    EXPECT_EQ(dump(bound.canvas), QStringLiteral("By REGION, By High UNITS, |, Print CITY"));

    // The Visible box of the selected row.
    bound.click(upper, 0);
    QTest::mouseClick(upper->editor()->visibleCheck(), Qt::LeftButton);
    zolva::test::settle();
    // Clearing the box marks this one entry; its verb and place and the other entries stay as they
    // were.
    EXPECT_EQ(dump(bound.canvas), QStringLiteral("By REGION!np, By High UNITS, |, Print CITY"));
}

// Each step starts from the list the step before left. The selection follows a moved entry, which
// is why several buttons can be pressed in a row without clicking the row again.
TEST(SortGroupWndTest, ToUpDownAndDeleteMoveTheEntries)
{
    zolva::request::test::RequestPlace place;
    Bound bound("By REGION, Sum UNITS, Sum REVENUE, Print CITY");
    CSortListBox* upper = bound.window.upperList();
    CSortListBox* lower = bound.window.lowerList();

    bound.click(upper, 2);
    bound.press(sgw::kUp);
    EXPECT_EQ(dump(bound.canvas), QStringLiteral("By REGION, Sum REVENUE, Sum UNITS, |, Print CITY"));
    // REVENUE was row 2 and changed places with UNITS, so the selection has to be on row 1 now;
    // the Down that follows relies on this.
    EXPECT_EQ(upper->RowOf(upper->SelectedPosition()), 1);
    bound.press(sgw::kDown);
    EXPECT_EQ(dump(bound.canvas), QStringLiteral("By REGION, Sum UNITS, Sum REVENUE, |, Print CITY"));

    bound.press(sgw::kTo);
    // Crossing the divider changes the verb as well: Sum REVENUE becomes Print REVENUE and goes to
    // the end of the lower section, behind CITY.
    EXPECT_EQ(dump(bound.canvas), QStringLiteral("By REGION, Sum UNITS, |, Print CITY, Print REVENUE"));
    EXPECT_EQ(lower->count(), 2);
    EXPECT_EQ(bound.window.button(sgw::kTo)->text(), QStringLiteral("&To Aggr"));

    bound.press(sgw::kTo);
    // The way back makes it a Sum again at the end of the upper section, which here is the place
    // it came from.
    EXPECT_EQ(dump(bound.canvas), QStringLiteral("By REGION, Sum UNITS, Sum REVENUE, |, Print CITY"));

    bound.click(lower, 0);
    bound.press(sgw::kDelete);
    // The divider stays when the lower section is empty, so the text ends with "|".
    EXPECT_EQ(dump(bound.canvas), QStringLiteral("By REGION, Sum UNITS, Sum REVENUE, |"));
    EXPECT_EQ(lower->count(), 0);

    // The Delete key deletes as the button does.
    bound.click(upper, 0);
    QTest::keyClick(upper, Qt::Key_Delete);
    zolva::test::settle();
    EXPECT_EQ(dump(bound.canvas), QStringLiteral("Sum UNITS, Sum REVENUE, |"));
}

TEST(SortGroupWndTest, ListsGrowWithTheirRowsAndTheBottomEdgeStays)
{
    zolva::request::test::RequestPlace place;
    Bound bound("Print P");
    // Taken before the rows are added, as the edge that has to stay while the window grows.
    const int bottom = bound.window.geometry().bottom();
    for (int i = 0; i < 10; ++i)
        bound.canvas.AppendEntry(new CSortGroupEntry(verb::kSum, QStringLiteral("S%1").arg(i), true));
    bound.window.Renumber();
    zolva::test::settle();
    const int h = bound.window.upperList()->itemHeight();
    EXPECT_EQ(bound.window.upperList()->count(), 10);
    // Ten rows, but the height stops at nine. With rows 20 pixels high the upper list is 183 high
    // and the lower one, with its single row, 23.
    EXPECT_EQ(bound.window.upperList()->height(), 9 * h + 3);
    EXPECT_EQ(bound.window.lowerList()->height(), h + 3);
    EXPECT_EQ(bound.window.geometry().bottom(), bottom);
}

// The window is wide enough for its whole title beside the title bar's buttons, its lists and
// buttons inside it; it first opens at the bottom right of the workbench and keeps the place the
// user gives it afterwards.
TEST(SortGroupWndTest, TheWindowShowsItsTitleAndOpensAtTheWorkbenchsBottomRight)
{
    zolva::request::test::RequestPlace place;
    // Declared first so that it is destroyed last: a parent widget deletes its children, and a
    // window on the stack has to be gone by then.
    QWidget frame;
    frame.setGeometry(20, 30, 760, 540);
    frame.show();
    zolva::test::settle();
    CSortGroupList canvas;
    CSortGroupWnd window;
    // Bound cannot be used here, because it creates its window without a parent and this test is
    // about the place relative to one.
    window.Create(&frame);
    canvas.Attach(&window);
    for (const char* item : {"By REGION", "By SALE_DATE", "Sum UNITS", "Max UNIT_PRICE", "Print RETURNS"}) {
        const QString text = QString::fromLatin1(item);
        const qsizetype space = text.lastIndexOf(QLatin1Char(' '));
        canvas.AppendEntry(new CSortGroupEntry(VerbCodeFromWord(text.left(space)), text.mid(space + 1), true));
    }
    canvas.Renumber();
    window.Attach(&canvas);
    window.show();
    zolva::test::settle();

    const QFontMetrics metrics(QApplication::font());
    // The title's width in the application font, with three font heights allowed for the title
    // bar's buttons.
    EXPECT_GT(window.width(), metrics.horizontalAdvance(window.windowTitle()) + 3 * metrics.height());
    const QRect inside = window.rect();
    // The element type is spelled out because the pointers are of different widget classes, from
    // which a plain braced list could not deduce one.
    for (QWidget* part : std::initializer_list<QWidget*>{window.upperList(), window.lowerList(), window.lowerLabel(),
                                                         window.button(sgw::kUp), window.button(sgw::kDown),
                                                         window.button(sgw::kTo), window.button(sgw::kDelete)})
        EXPECT_TRUE(inside.contains(part->geometry())) << part->objectName().toStdString();
    // Each row's editor fits in its list.
    EXPECT_GE(window.upperList()->viewport()->width(), window.upperList()->editor()->width());
    // Five entries were appended; Print RETURNS is in the lower list.
    EXPECT_EQ(window.upperList()->count(), 4);

    const QRect workbench = frame.geometry();
    const QRect shown = window.frameGeometry();
    EXPECT_TRUE(workbench.contains(shown)) << shown.x() << "," << shown.y();
    // With the geometry set above, the centre is at 399, 299, so the window has to start right of
    // 399 and end below 299.
    EXPECT_GT(shown.left(), workbench.center().x());
    EXPECT_GT(shown.bottom(), workbench.center().y());

    // Rows that come later grow it upwards, its bottom edge where it was.
    canvas.AppendEntry(new CSortGroupEntry(verb::kSum, QStringLiteral("COST"), true));
    window.Renumber();
    zolva::test::settle();
    EXPECT_EQ(window.frameGeometry().bottom(), shown.bottom());

    window.hide();
    window.move(workbench.topLeft() + QPoint(40, 40));
    // Read back after the move instead of using the requested point, so the check holds even if
    // the platform adjusts it. The spot is near the top left, where a second automatic placing
    // would be noticed.
    const QPoint moved = window.pos();
    window.show();
    zolva::test::settle();
    EXPECT_EQ(window.pos(), moved);
}

TEST(SortGroupWndTest, DetachingEmptiesAndHidesTheWindow)
{
    zolva::request::test::RequestPlace place;
    Bound bound("By REGION, Across CATEGORY, Sum UNITS");
    // The Across entry turns the lower section's label from Detail to Matrix.
    EXPECT_EQ(bound.window.lowerLabel()->text(), QStringLiteral("Matr&ix"));
    bound.window.Attach(nullptr);
    EXPECT_FALSE(bound.window.isVisible());
    EXPECT_EQ(bound.window.upperList()->count(), 0);
    EXPECT_EQ(bound.window.lowerList()->count(), 0);
    // Three entries and the divider: detaching clears the window's lists but leaves the model
    // alone.
    EXPECT_EQ(bound.canvas.GetEntries()->GetCount(), 4);
}

TEST(SortGroupWndTest, ARefusalBoxShot)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Report Painter"),
                    QStringLiteral("MULTI-PASS is not currently supported."), QMessageBox::Ok);
    // Shown with show(), since exec() would wait for an answer and the test would not go on.
    box.show();
    zolva::test::settle();
    EXPECT_TRUE(zolva::test::saveShot(box.grab(), QStringLiteral("painter_refusal.png")));
}

}  // namespace
