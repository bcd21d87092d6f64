// The drag image and the drag-and-drop list boxes, driven by mouse events.
#include "painter/drag_image.h"
#include "painter/drag_list_boxes.h"
#include "tests/support/qt_app.h"

#include <QTest>

#include <array>

#include <gtest/gtest.h>

namespace zolva::painter {
namespace {

QPixmap Picture()
{
    QPixmap pixmap(20, 10);
    pixmap.fill(Qt::red);
    return pixmap;
}

// Both the show and the hide call return the count from before the change, and the image is drawn
// while the count is 0 or more and an image is current. From -1 the first ShowDragImage returns -1
// and leaves 0, yet nothing shows because no image is current.
TEST(DragImage, ShowCounterCurrentImageAndMoves)
{
    ::zolva::test::qtApp();
    // The counter outlives a single test, so this one needs a start at -1 and must leave it there;
    // the last HideDragImage below does that.
    ASSERT_EQ(GetDragImageShowCount(), -1);
    EXPECT_EQ(ShowDragImage(true), -1) << "shown without an image: the counter only";
    EXPECT_FALSE(DragImageVisible());
    {
        CDragImage image(QSize(20, 10), QPoint(30, -4), Picture());
        EXPECT_EQ(image.hotSpot(), QPoint(19, 0)) << "the hot spot is clamped into the image";
        SetCurrentDragImage(&image);
        EXPECT_TRUE(DragImageVisible()) << "made current while shown, it is drawn";
        MoveDragImage(QPoint(100, 50));
        // The corner is the pointer less the clamped hot spot (19, 0), cut down from (30, -4): 100
        // - 19 = 81 and 50 - 0 = 50.
        EXPECT_EQ(DragImageRect(), QRect(81, 50, 20, 10));
        EXPECT_EQ(MoveDragImage(QPoint(100, 50)), QPoint(100, 50)) << "the same point twice does nothing";
        // The count goes 0, 1, 0, -1 here: the first HideDragImage returns 1 and leaves 0, which
        // still shows the image, and the second takes it to -1 and hides it.
        EXPECT_EQ(ShowDragImage(true), 0);
        EXPECT_EQ(HideDragImage(), 1);
        EXPECT_TRUE(DragImageVisible());
        EXPECT_EQ(HideDragImage(), 0);
        EXPECT_FALSE(DragImageVisible());
        // Shown again so that the image is visible when its scope ends, which leaves it to the
        // destructor to take it off the screen.
        ShowDragImage(true);
        EXPECT_TRUE(DragImageVisible());
    }
    EXPECT_EQ(GetCurrentDragImage(), nullptr) << "a destroyed image is no longer current";
    EXPECT_FALSE(DragImageVisible());
    HideDragImage();
    EXPECT_EQ(GetDragImageShowCount(), -1);
}

// A target that counts what it is asked.
class Target : public QWidget, public CDragItemTarget {
public:
    int OnDragItemQuery(win::ATOM atom) override
    {
        atoms.push_back(atom);
        return accept ? 1 : 0;
    }
    void OnDragItemDrop(win::ATOM, void*) override { ++drops; }
    std::vector<win::ATOM> atoms;
    int drops = 0;
    bool accept = true;
};

class Source : public CDragSourceListBox {
public:
    bool BeginDrag(QString& name) override
    {
        name = named;
        return true;
    }
    void* GetDropData(QWidget*, win::ATOM) override { return this; }
    void OnDropRefused(win::ATOM) override { ++refused; }
    QString named;
    int refused = 0;
};

// The point is in viewport coordinates, so the mouse events have to go to the list's viewport()
// and not to the list itself.
QPoint RowPoint(CDragListBox& list, int row)
{
    return list.visualItemRect(list.item(row)).center();
}

TEST(DragListBoxes, TheSourceAsksTheWindowUnderThePointer)
{
    ::zolva::test::qtApp();
    // A move of (2, 2) counts as no drag and the target is not asked; (0, 30) does count and gives
    // one question, although the release comes at the same point as the move.
    struct Case {
        const char* name;
        const char* itemName;
        QPoint move;
        bool accept;
        std::size_t queries;
        int drops;
        int refused;
    } const cases[] = {
        {"a press without a move", "Region", QPoint(2, 2), true, 0, 0, 0},
        {"a drag that is taken", "Region", QPoint(0, 30), true, 1, 1, 0},
        {"a drag that is refused", "Region", QPoint(0, 30), false, 1, 0, 1},
        {"an empty name", "", QPoint(0, 30), true, 1, 1, 0},
    };
    for (const auto& c : cases) {
        Target target;
        Source source;
        source.named = QString::fromLatin1(c.itemName);
        source.addItems({QStringLiteral("REGION"), QStringLiteral("CITY"), QStringLiteral("PRODUCT")});
        source.resize(200, 120);
        // Replaces the lookup of the window under the pointer, so target need not be on screen.
        source.SetTargetFinder([&](QPoint) { return static_cast<QWidget*>(&target); });
        source.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&source)) << c.name;
        const QPoint start = RowPoint(source, 0);
        QTest::mousePress(source.viewport(), Qt::RightButton, {}, start);
        EXPECT_TRUE(source.IsDragging()) << c.name;
        target.accept = c.accept;
        QTest::mouseMove(source.viewport(), start + c.move);
        QTest::mouseRelease(source.viewport(), Qt::RightButton, {}, start + c.move);
        EXPECT_FALSE(source.IsDragging()) << c.name;
        EXPECT_EQ(source.atom(), 0) << c.name << ": the atom goes with the drag";
        ASSERT_EQ(target.atoms.size(), c.queries) << c.name;
        if (c.queries > 0) {
            EXPECT_EQ(target.atoms[0] == 0, *c.itemName == '\0') << c.name << ": an empty name asks with 0";
        }
        EXPECT_EQ(target.drops, c.drops) << c.name;
        EXPECT_EQ(source.refused, c.refused) << c.name;
    }
    // Atoms live in a global table, so one left by a finished drag would still be found here after
    // its list is gone.
    EXPECT_EQ(win::GlobalFindAtom("Region"), 0) << "no atom is left behind";
}

// Row 0 dropped on row 2 is taken out first and then put in at index 2, which gives B, C, A, D. A
// finder that returns null stands for a drop outside, after which the old order must be back.
TEST(DragListBoxes, AReorderListMovesItsItemAndARefusedDropRestoresIt)
{
    ::zolva::test::qtApp();
    struct Case {
        const char* name;
        bool onItself;
        QStringList expected;
    } const cases[] = {
        {"dropped on the third row",
         true,
         {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("D")}},
        {"dropped outside",
         false,
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}},
    };
    for (const auto& c : cases) {
        CReorderListBox list;
        list.addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        // Stores the starting row with the item; A carries 0, which is looked for at row 2 after
        // the move and at row 0 after a drop outside.
        for (int i = 0; i < list.count(); ++i)
            list.item(i)->setData(Qt::UserRole, i);
        list.resize(160, 160);
        list.SetTargetFinder([&](QPoint) { return c.onItself ? static_cast<QWidget*>(&list) : nullptr; });
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list)) << c.name;
        QTest::mousePress(list.viewport(), Qt::RightButton, {}, RowPoint(list, 0));
        QTest::mouseMove(list.viewport(), RowPoint(list, 2));
        EXPECT_TRUE(DragImageVisible()) << c.name << ": the image follows the pointer";
        QTest::mouseRelease(list.viewport(), Qt::RightButton, {}, RowPoint(list, 2));
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.item(i)->text();
        EXPECT_EQ(texts, c.expected) << c.name;
        EXPECT_EQ(list.item(c.onItself ? 2 : 0)->data(Qt::UserRole).toInt(), 0) << c.name << ": the data moves too";
        EXPECT_FALSE(DragImageVisible()) << c.name;
    }
}

class Mover : public CMoveListBox {
public:
    bool OnMoveItem(int code, int from, int to) override
    {
        calls.push_back({code, from, to});
        return !(code == kMayMove && refuse);
    }
    std::vector<std::array<int, 3>> calls;
    bool refuse = false;
};

// The selected item moves, not the one under the pointer, and a press near a row's edge chooses
// the gap beside it. Item 0 pressed at the bottom of row 2 goes to gap 3, which is index 2 once A
// is out: B, C, A, D. The middle of a row names no gap, and the gap just after the item itself
// changes nothing.
TEST(DragListBoxes, AMoveListPutsTheSelectedItemAtTheInsertionPoint)
{
    ::zolva::test::qtApp();
    struct Case {
        const char* name;
        int selected;
        int row;
        int offset;  // from the row's top; negative: from its bottom
        bool refuse;
        QStringList expected;
    } const cases[] = {
        {"below the third item", 0, 2, -1, false, {"B", "C", "A", "D"}},
        {"above the second item", 3, 1, 1, false, {"A", "D", "B", "C"}},
        {"the middle of an item", 0, 2, 8, false, {"A", "B", "C", "D"}},
        {"just after itself", 1, 1, -1, false, {"A", "B", "C", "D"}},
        {"refused by the owner", 0, 2, -1, true, {"A", "B", "C", "D"}},
    };
    for (const auto& c : cases) {
        Mover list;
        list.refuse = c.refuse;
        list.addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        list.resize(160, 160);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list)) << c.name;
        list.setCurrentRow(c.selected);
        const QRect r = list.visualItemRect(list.item(c.row));
        // QRect::bottom() is the last pixel inside the rectangle, so the added 1 makes offset -1
        // land on that last pixel row.
        const QPoint point(r.center().x(), c.offset >= 0 ? r.top() + c.offset : r.bottom() + 1 + c.offset);
        QTest::mousePress(list.viewport(), Qt::RightButton, {}, point);
        QTest::mouseRelease(list.viewport(), Qt::RightButton, {}, point);
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.item(i)->text();
        EXPECT_EQ(texts, c.expected) << c.name;
        const bool moved = texts != QStringList{"A", "B", "C", "D"};
        if (moved) {
            ASSERT_EQ(list.calls.size(), 3u) << c.name;
            EXPECT_EQ(list.calls[1][0], CMoveListBox::kMoveBegins) << c.name;
            EXPECT_EQ(list.calls[2][0], CMoveListBox::kMoveEnded) << c.name;
            // After the move the from value of kMoveEnded is the item's new row, which is also the
            // current row; the texts are distinct, so equal texts mean the same row.
            EXPECT_EQ(list.item(list.calls[2][1])->text(), list.item(list.currentRow())->text()) << c.name;
        }
    }
}

TEST(DragListBoxes, ReplaceRevealAndSelectWithoutScrolling)
{
    ::zolva::test::qtApp();
    CDragListBox list;
    for (int i = 0; i < 40; ++i) {
        list.addItem(QStringLiteral("Item %1").arg(i));
        list.item(i)->setData(Qt::UserRole, i * 10);
    }
    list.resize(160, 100);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_FALSE(list.ReplaceText(40, QStringLiteral("x"))) << "an index equal to the count";
    EXPECT_EQ(list.count(), 40);
    EXPECT_TRUE(list.ReplaceText(3, QStringLiteral("Three")));
    EXPECT_EQ(list.item(3)->text(), QStringLiteral("Three"));
    EXPECT_EQ(list.item(3)->data(Qt::UserRole).toInt(), 30);
    EXPECT_EQ(list.count(), 40);
    // Row 39 lies below the view and gives 2, a row that is in view gives 0, as row 30 does
    // further down, and an index without a row gives -1.
    EXPECT_EQ(list.Visibility(39), 2);
    EXPECT_EQ(list.Visibility(99), -1);
    list.EnsureVisible(30, 0);
    EXPECT_EQ(list.Visibility(30), 0);
    const int top = list.TopIndex();
    // Row 0 is above the view by now, so an ordinary selection would scroll up to it.
    list.SelectNoScroll(0);
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(list.TopIndex(), top) << "the view does not scroll";
    std::vector<int> told;
    QObject::connect(&list, &CDragListBox::selectionChangedByCode, [&](int index) { told.push_back(index); });
    list.SetCurSel(5);
    EXPECT_EQ(told, std::vector<int>{5});
}

}  // namespace
}  // namespace zolva::painter
