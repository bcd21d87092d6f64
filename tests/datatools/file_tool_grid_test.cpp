// The file tool grid window: its geometry from the font, the scroll bars that show only when
// needed, the stretched last column, hit tests, and the clicks and keys handed to the subclass,
// driven by mouse and key events.
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"

#include "datatools/filetool/file_tool_grid.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolva::datatools {
namespace {

using zolva::test::settle;

// Stands in for a real grid subclass: each hook the base class calls on mouse or key input adds
// one line to heard, so a test can compare what arrived and in what order.
class TestGrid : public CFileToolGrid {
public:
    TestGrid(int dataRows, QWidget* parent) : CFileToolGrid(parent, 3, 7), dataRows_(dataRows) {}
    std::vector<std::string> heard;
    int dataRows_;

protected:
    // This count is what the tests vary to decide whether the rows overflow the window; rows
    // numbered above it cannot be selected.
    int DataRowCount() const override { return dataRows_; }
    void DrawRow(QPainter& painter, int row) override
    {
        // Columns count from 1 to columnCount() inclusive, as rows do. Index 0 belongs to the
        // heading and to the row numbers, so starting at 0 would ask CellRect for an empty
        // rectangle.
        for (int c = 1; c <= columnCount(); ++c)
            painter.drawText(CellRect(row, c), QStringLiteral("%1.%2").arg(row).arg(c));
    }
    void CellClicked(int row, int column) override
    {
        heard.push_back("click " + std::to_string(row) + "," + std::to_string(column));
        // Making the clicked cell current is left to this hook. The double click test depends on
        // it, because a cell must be current before a double click activates it.
        setCurrentCell(row, column);
    }
    void ActivateCell(int row, int column) override
    {
        heard.push_back("activate " + std::to_string(row) + "," + std::to_string(column));
    }
    void NextCell(bool forward) override { heard.push_back(forward ? "next" : "previous"); }
    void MoveLeft() override { heard.push_back("left"); }
    void MoveRight() override { heard.push_back("right"); }
    void MoveUp() override { heard.push_back("up"); }
    void MoveDown() override { heard.push_back("down"); }
    void DeleteKey(bool shift, bool) override { heard.push_back(shift ? "shift delete" : "delete"); }
    void InsertKey(bool, bool ctrl) override { heard.push_back(ctrl ? "ctrl insert" : "insert"); }
};

const std::vector<GridColumn> kColumns{
    {QStringLiteral("Name"), 10}, {QStringLiteral("Alias"), 6}, {QStringLiteral("Format"), 8}};
const std::vector<int> kWidths{80, 50, 60};

// The grid is a child of frame, so Qt deletes it along with frame and no delete is needed here.
// frame must stay declared before grid, whose initializer takes its address.
struct Place {
    QWidget frame;
    TestGrid* grid;
    // dataRows is what DataRowCount() reports, while rows goes to SetUp as the number of rows to
    // lay out. The two are independent: the geometry test lays out 4 rows for 3 rows of data.
    Place(int dataRows, int width, int height, int rows = 20) : grid(new TestGrid(dataRows, &frame))
    {
        frame.resize(1200, 800);
        // A Qt widget counts as visible only when its parents are shown, so without this the
        // isVisible() checks on the scroll bars would fail.
        frame.show();
        // The tests work out their expected sizes from this same family and point size; changing
        // it here alone breaks them.
        grid->SetGridFont(QFont(QStringLiteral("Sans Serif"), 9));
        grid->SetUp(0, 0, width, height, kColumns, kWidths, rows);
        settle();
    }
};

// Scroll bar thickness depends on the active style, so expected sizes are built from it at run
// time instead of from a fixed pixel count.
int extent()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

TEST(FileToolGrid, GeometryFollowsTheFont)
{
    Place place(3, 400, 2000, 4);
    const QFontMetrics metrics(QFont(QStringLiteral("Sans Serif"), 9));
    const int h = metrics.height();
    const auto& y = place.grid->yBounds();
    // The heading and the 4 rows asked for make five bands, which need six boundaries.
    ASSERT_EQ(y.size(), 6U);
    EXPECT_EQ(y[0], 2);
    for (std::size_t i = 1; i < y.size(); ++i)
        EXPECT_EQ(y[i] - y[i - 1], h + 5) << i;
    EXPECT_EQ(place.grid->rowHeight(), h + 5);
    const auto& x = place.grid->xBounds();
    // The row number column and three data columns make four bands, hence five boundaries.
    ASSERT_EQ(x.size(), 5U);
    // The row number column is as wide as the text 3333 in the grid font, plus 5, after a left
    // offset of 2.
    EXPECT_EQ(x[1], 2 + 5 + metrics.horizontalAdvance(QStringLiteral("3333")));
    // Each of the first two columns is its requested width plus 5. The third is left out, since
    // the last column stretches with the window.
    EXPECT_EQ(x[2] - x[1], 80 + 5);
    EXPECT_EQ(x[3] - x[2], 50 + 5);
    // Natural height includes the thickness of a horizontal bar. The 2000 requested above is far
    // more than four rows need, so the grid must come out at this height.
    EXPECT_EQ(place.grid->naturalHeight(), y.back() + 1 + extent());
    // The height never exceeds the natural height.
    EXPECT_EQ(place.grid->height(), place.grid->naturalHeight());
}

TEST(FileToolGrid, TheScrollBarsShowOnlyWhenNeeded)
{
    const QFontMetrics metrics(QFont(QStringLiteral("Sans Serif"), 9));
    const int rowHeight = metrics.height() + 5;
    const int headingBottom = 2 + rowHeight;
    // The data columns add 80 + 5, 50 + 5 and 60 + 5, which gives the 85, 55 and 65 here.
    const int natural = 2 + 5 + metrics.horizontalAdvance(QStringLiteral("3333")) + 85 + 55 + 65 + 1 + extent();
    // The right edge of the last column before any stretching. The case widths are measured from
    // it, so they hold for whatever font metrics the machine has.
    const int gridRight = natural - 1 - extent();
    struct Case {
        const char* name;
        int dataRows;
        int width;
        int visibleRows;
        bool vertical, horizontal;
    };
    // The four rows include the heading, so three fields just fit and ten do not. A window 100
    // wider than the unstretched columns still counts as narrow; one 250 wider does not.
    const Case cases[] = {
        {"three fields, room for four rows", 3, gridRight + 250, 4, false, false},
        {"ten fields, room for four rows", 10, gridRight + 250, 4, true, false},
        {"a narrow window", 3, gridRight + 100, 4, false, true},
    };
    for (const Case& c : cases) {
        // Room for the rows asked, with a horizontal bar below them.
        const int height = headingBottom + (c.visibleRows - 1) * rowHeight + extent() + 2;
        Place place(c.dataRows, c.width, height);
        EXPECT_EQ(place.grid->verticalBarShown(), c.vertical) << c.name;
        EXPECT_EQ(place.grid->verticalBar()->isVisible(), c.vertical) << c.name;
        EXPECT_EQ(place.grid->horizontalBarShown(), c.horizontal) << c.name;
        // Room for the vertical bar stays reserved even when it is hidden: the first case shows no
        // bar and still ends extent() short of the edge.
        if (!c.horizontal) {
            // The last column reaches the window's right edge.
            EXPECT_EQ(place.grid->xBounds().back(), c.width - 1 - extent()) << c.name;
        }
        zolva::test::saveShot(place.grid->grab(), QStringLiteral("grid_%1.png").arg(c.dataRows));
    }
}

TEST(FileToolGrid, ClicksReachTheCellsAndTheRowNumbersSelect)
{
    Place place(5, 600, 400);
    TestGrid& grid = *place.grid;
    const QRect cell = grid.CellRect(2, 3);
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_EQ(grid.RowAt(cell.center().y()), 2);
    EXPECT_EQ(grid.ColumnAt(cell.center().x()), 3);
    // Row 0 and column 4 lie outside the data cells, and CellRect answers with an empty rectangle.
    EXPECT_TRUE(grid.CellRect(0, 1).isEmpty());
    EXPECT_TRUE(grid.CellRect(1, 4).isEmpty());
    EXPECT_EQ(grid.RowAt(1), 0) << "the heading";
    QTest::mouseClick(&grid, Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(grid.heard, std::vector<std::string>{"click 2,3"});
    EXPECT_EQ(grid.currentRow(), 2);
    // A double click on the current cell activates it.
    QTest::mouseDClick(&grid, Qt::LeftButton, {}, cell.center());
    // Only the last entry is compared, because a simulated double click also contains an ordinary
    // press, which may record a click first.
    EXPECT_EQ(grid.heard.back(), "activate 2,3");
    // The row numbers select a row, and the selected one again clears it; the current cell goes.
    const QPoint number(grid.xBounds()[0] + 3, grid.CellRect(4, 1).center().y());
    QTest::mouseClick(&grid, Qt::LeftButton, {}, number);
    EXPECT_EQ(grid.selectedRow(), 4);
    // Zero means no current row, just as zero from selectedRow() means no selection.
    EXPECT_EQ(grid.currentRow(), 0);
    QTest::mouseClick(&grid, Qt::LeftButton, {}, number);
    EXPECT_EQ(grid.selectedRow(), 0);
    // A row beyond the data is not taken.
    grid.SelectRow(9);
    EXPECT_EQ(grid.selectedRow(), 0);
    zolva::test::saveShot(grid.grab(), QStringLiteral("grid_clicks.png"));
}

TEST(FileToolGrid, KeysGoToTheSubclassAndScrollingShiftsTheRows)
{
    // Twenty rows cannot fit in a height of 150, which guarantees the vertical bar that the
    // scrolling half needs.
    Place place(20, 600, 150);
    TestGrid& grid = *place.grid;
    grid.setFocus();
    grid.heard.clear();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* heard;
    };
    // Qt reports Shift+Tab as its own key, Key_Backtab, so going back is not tested as Key_Tab
    // with a modifier.
    const Case cases[] = {{Qt::Key_Tab, {}, "next"},
                          {Qt::Key_Backtab, Qt::ShiftModifier, "previous"},
                          {Qt::Key_Left, {}, "left"},
                          {Qt::Key_Right, {}, "right"},
                          {Qt::Key_Up, {}, "up"},
                          {Qt::Key_Down, {}, "down"},
                          {Qt::Key_Delete, Qt::ShiftModifier, "shift delete"},
                          {Qt::Key_Insert, Qt::ControlModifier, "ctrl insert"}};
    for (const Case& c : cases) {
        QTest::keyClick(&grid, c.key, c.modifiers);
        // Calling back() on an empty vector is undefined, so this must stop the test first. The
        // eight expected words all differ, so a key that records nothing is caught by the previous
        // word still being last.
        ASSERT_FALSE(grid.heard.empty()) << c.heard;
        EXPECT_EQ(grid.heard.back(), c.heard);
    }
    ASSERT_TRUE(grid.verticalBarShown());
    // Taken before scrolling, this is a fixed height in the window. The checks below ask which row
    // lies there after the bar moves.
    const int y = grid.CellRect(1, 1).center().y();
    EXPECT_EQ(grid.RowAt(y), 1);
    // The bar's value is the number of the first visible row, so 3 puts row 3 where row 1 was and
    // hides rows 1 and 2.
    grid.verticalBar()->setValue(3);
    EXPECT_EQ(grid.firstVisibleRow(), 3);
    EXPECT_EQ(grid.RowAt(y), 3);
    EXPECT_TRUE(grid.CellRect(1, 1).isEmpty()) << "scrolled out";
    EXPECT_EQ(grid.CellRect(3, 1).center().y(), y);
}

}  // namespace
}  // namespace zolva::datatools
