// The grid dialogs under the offscreen platform, driven by clicks and keys: Grid Options with its
// direction list and value radios, Grid Settings on an item that may follow the report, Cancel
// putting the item back, and the drawn samples.
#include "painter/grid_dlgs.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace zolva::painter;
namespace ids = gridids;
namespace ui = zolva::ui;

// Presses six pixels in from the left edge at half height, where a check box or radio button has
// its indicator. Qt takes a click on such a button over its indicator and text, so the middle of a
// wide control with a short label could miss.
void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
    zolva::test::settle();
}

// The id behind w must belong to a button of some kind, since the result of the cast is used at
// once. Check boxes and radios both pass, as QAbstractButton is the base of the two.
bool checked(QWidget* w)
{
    return qobject_cast<QAbstractButton*>(w)->isChecked();
}

// Chooses a direction entry by keys, as a user does.
void chooseDirection(CGridOptionsDlg& dialog, int entry)
{
    // One key moves the list by one entry, so at most one of the two loops runs. The entry must
    // exist: at either end the key leaves the index where it is, and a loop waiting for an entry
    // beyond it would not finish.
    auto* combo = qobject_cast<QComboBox*>(dialog.control(ids::Direction));
    combo->setFocus();
    while (combo->currentIndex() < entry)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > entry)
        QTest::keyClick(combo, Qt::Key_Up);
    zolva::test::settle();
}

TEST(GridOptionsDlg, DirectionsAndValues)
{
    zolva::test::qtApp();
    // The values differ so that the dialog opens on the single direction, entry 1. The radios
    // 1001, 1002 and 1003 stand for 0, 1 and 2, so h = 1 checks 1002 and, once Vertical is chosen,
    // v = 2 checks 1003.
    std::int16_t h = 1, v = 2;
    CGridOptionsDlg dialog(nullptr, &h, &v);
    dialog.show();
    zolva::test::settle();
    auto* combo = qobject_cast<QComboBox*>(dialog.control(ids::Direction));
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Horizontal & Vertical"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Horizontal")) << "the values differ";
    EXPECT_TRUE(checked(dialog.control(1002)));
    chooseDirection(dialog, 2);
    EXPECT_TRUE(checked(dialog.control(1003)));
    chooseDirection(dialog, 0);
    EXPECT_TRUE(checked(dialog.control(1001))) << "differing values show None for both";
    EXPECT_TRUE(zolva::test::saveShot(dialog.grab(), QStringLiteral("grid_options_dlg.png")));
    // Entry 0 would send the click to both values. Going back to entry 1 first confines it to h,
    // which becomes 0 while v keeps its 2.
    chooseDirection(dialog, 1);
    click(dialog.control(1001));  // horizontal none
    QTest::mouseClick(dialog.control(ui::IDOK), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), ui::IDOK);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(v, 2);
}

TEST(GridOptionsDlg, AValueGoesWhereTheDirectionSays)
{
    zolva::test::qtApp();
    struct Case {
        std::int16_t h, v;
        int entry;    // the direction chosen
        int clicked;  // the value radio clicked
        std::int16_t storedH, storedV;
        bool cancel;
    };
    // Entry 0 writes both values, 1 the horizontal and 2 the vertical. In the third case 1 and 1
    // with entry 2 and radio 1001 give 1 and 0. The last case makes the same kind of change and
    // cancels, so both stay 2.
    const Case cases[] = {
        {0, 0, 0, 1003, 2, 2, false}, {1, 1, 1, 1003, 2, 1, false}, {1, 1, 2, 1001, 1, 0, false},
        {2, 0, 0, 1002, 1, 1, false}, {2, 2, 0, 1001, 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << c.v << " entry " << c.entry << " radio " << c.clicked);
        std::int16_t h = c.h, v = c.v;
        CGridOptionsDlg dialog(nullptr, &h, &v);
        dialog.show();
        zolva::test::settle();
        // Read before any key is pressed: equal values open on entry 0, differing ones on entry 1.
        EXPECT_EQ(qobject_cast<QComboBox*>(dialog.control(ids::Direction))->currentIndex(), c.h != c.v ? 1 : 0);
        chooseDirection(dialog, c.entry);
        click(dialog.control(c.clicked));
        QTest::mouseClick(dialog.control(c.cancel ? ui::IDCANCEL : ui::IDOK), Qt::LeftButton);
        EXPECT_EQ(h, c.storedH);
        EXPECT_EQ(v, c.storedV);
    }
}

// An item whose grids follow the report's while its flags say so.
struct TestItem {
    int reportH = 2, reportV = 1;
    int ownH = 0, ownV = 0;
    std::uint16_t flagWord = 4;  // a canvas bit, left alone
    // Gives the value in force: the report's while the follow bit is set, else the item's own. The
    // own value stays stored meanwhile, so clearing the bit brings it back.
    int GetHGrid() const { return (flagWord & GridItem::kFollowHGrid) != 0 ? reportH : ownH; }
    int GetVGrid() const { return (flagWord & GridItem::kFollowVGrid) != 0 ? reportV : ownV; }
    int GetOwnHGrid() const { return ownH; }
    int GetOwnVGrid() const { return ownV; }
    void SetOwnHGrid(int g) { ownH = g; }
    void SetOwnVGrid(int g) { ownV = g; }
    std::uint16_t flags() const { return flagWord; }
    void SetFlags(std::uint16_t f) { flagWord = f; }
};

// The rows of pixels of the sample that are drawn in its colour.
int drawnRows(GridSample* sample, QColor& seen)
{
    // Renders the widget into an image and looks for exact matches with the sample's colour, so a
    // blended edge pixel does not count. When nothing matches, seen keeps what the caller had in
    // it.
    const QImage image = sample->grab().toImage();
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        bool drawn = false;
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == sample->color()) {
                drawn = true;
                seen = QColor(image.pixel(x, y));
            }
        // A row counts once however many of its pixels match, which makes the result the thickness
        // of a horizontal line.
        rows += drawn ? 1 : 0;
    }
    return rows;
}

TEST(GridSettingsDlg, FollowingTheReportAndOwnLines)
{
    zolva::test::qtApp();
    TestItem item;
    // Horizontal has its own value 1, shown by radio 102 of 101 to 103. Vertical follows the
    // report, so its radios 111 to 113 must be disabled.
    item.ownH = 1;
    item.flagWord = 4 | GridItem::kFollowVGrid;
    // The dialog works on the item through this adapter and is handed its address, so item and
    // adapter are declared before the dialog and outlive it.
    GridItemOf<TestItem> access(item);
    CGridSettingsDlg dialog(nullptr, &access);
    dialog.show();
    zolva::test::settle();
    EXPECT_FALSE(checked(dialog.control(ids::FollowHorizontal)));
    EXPECT_TRUE(checked(dialog.control(ids::FollowVertical)));
    EXPECT_TRUE(checked(dialog.control(102)));
    EXPECT_TRUE(dialog.control(101)->isEnabled());
    for (int id : {111, 112, 113})
        EXPECT_FALSE(dialog.control(id)->isEnabled()) << id;
    // The samples: a following row in dark gray, the lines one and three pixels high.
    QColor seen;
    // The sample's first index is the row, 0 horizontal and 1 vertical, and the second is the grid
    // value it shows.
    EXPECT_EQ(drawnRows(dialog.sample(0, 1), seen), 1);
    EXPECT_EQ(seen, QColor(Qt::black));
    EXPECT_EQ(drawnRows(dialog.sample(0, 2), seen), 3);
    EXPECT_EQ(drawnRows(dialog.sample(1, 2), seen), 3);
    EXPECT_EQ(seen, QColor(64, 64, 64));
    EXPECT_GT(zolva::test::drawnPixels(dialog.sample(0, 0)->grab().toImage()), 10) << "None is written";
    EXPECT_TRUE(zolva::test::saveShot(dialog.grab(), QStringLiteral("grid_settings_dlg.png")));

    // The item changes with the click, well before OK. Cancel therefore has something to undo,
    // which the next test covers.
    click(dialog.control(103));
    EXPECT_EQ(item.ownH, 2);
    click(dialog.control(ids::FollowHorizontal));
    EXPECT_EQ(item.flagWord, 4 | GridItem::kFollowVGrid | GridItem::kFollowHGrid);
    EXPECT_FALSE(dialog.control(101)->isEnabled());
    click(dialog.control(ids::FollowVertical));
    EXPECT_TRUE(dialog.control(111)->isEnabled());
    EXPECT_TRUE(checked(dialog.control(111))) << "its own vertical value, 0";
    // A click on a sample clicks its radio.
    click(dialog.sample(1, 1));
    EXPECT_EQ(item.ownV, 1);
    QTest::mouseClick(dialog.control(ui::IDOK), Qt::LeftButton);
    EXPECT_EQ(item.ownH, 2);
    EXPECT_EQ(item.ownV, 1);
    // Bit 4 came in with the item and has to survive the setting and clearing of the follow bits
    // beside it.
    EXPECT_EQ(item.flagWord, 4 | GridItem::kFollowHGrid);
}

TEST(GridSettingsDlg, CancelPutsTheItemBack)
{
    zolva::test::qtApp();
    TestItem item;
    item.ownH = 1;
    item.ownV = 2;
    GridItemOf<TestItem> access(item);
    CGridSettingsDlg dialog(nullptr, &access);
    dialog.show();
    zolva::test::settle();
    // Three clicks in all take the box on, off and on again, so Cancel meets an item that was
    // changed more than once. With 111 and the vertical box clicked too, both follow bits and an
    // own value have to be put back.
    click(dialog.control(ids::FollowHorizontal));
    EXPECT_NE(item.flagWord & GridItem::kFollowHGrid, 0);
    click(dialog.control(ids::FollowHorizontal));
    click(dialog.control(ids::FollowHorizontal));
    click(dialog.control(111));
    click(dialog.control(ids::FollowVertical));
    QTest::mouseClick(dialog.control(ui::IDCANCEL), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), ui::IDCANCEL);
    EXPECT_EQ(item.flagWord, 4);
    EXPECT_EQ(item.ownH, 1);
    EXPECT_EQ(item.ownV, 2);
}

}  // namespace
