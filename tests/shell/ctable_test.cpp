// CTable over the grid control: user keys and clicks bring the notifications
// with the right record and column, answers refuse moves and records, and
// the dispatcher calls the handler of each code.
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"
#include "shell/ctable.h"

#include "platform/grid/grid_pane.h"
#include "platform/ui/window_codes.h"

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using zolva::shell::CTable;
using zolva::ui::WS_VISIBLE;

using namespace zolva::grid;

namespace {

// AMOUNT starts at byte 14, which is not a multiple of 4, so the int32 is copied with memcpy and
// not read through a pointer.
constexpr int kRecordSize = 18;  // NAME 10, CODE 4, AMOUNT (int32) 4

// One logged notification. Codes 10 and 11 fill the cell left (record, column) and the cell
// entered (toRecord, toColumn); 31 fills the record, column and text; 1 fills the record. Fields a
// code does not use stay at -1 or empty.
struct Call {
    int code;
    std::int32_t record = -1;
    int column = -1;
    std::int32_t toRecord = -1;
    int toColumn = -1;
    std::string text;
};

// A view over three columns that logs what it receives; AMOUNT is the
// owner's: an int32 shown and parsed as a decimal number.
class RecordingTable : public CTable {
public:
    // Fills in the table definition before the window exists; the fixture hands it to the grid
    // later with SetTableDef.
    RecordingTable()
    {
        auto column = [](std::int16_t type, std::int16_t offset, std::int16_t length, const char* title) {
            ColumnDescriptor d;
            d.type = type;
            d.access = kColumnEditable;
            d.width = 10;
            d.shown = 1;
            d.offset = offset;
            d.length = length;
            std::strncpy(d.title, title, sizeof d.title - 1);
            return d;
        };
        // The offsets and lengths must tile the record without gaps or overlap: 0+10, 10+4 and
        // 14+4 end at kRecordSize.
        columns_ = {column(kColumnText, 0, 10, "NAME"), column(kColumnText, 10, 4, "CODE"),
                    column(kColumnOwner, 14, 4, "AMOUNT")};
        // The flags are added with |= so that the style bits CTable sets by default survive.
        m_tableDef.style |= kStyleEditable | kStyleMultiSelect;
        m_tableDef.recordSize = kRecordSize;
        m_tableDef.columnCount = 3;
        // The definition points into columns_, so the vector must not grow or be replaced while
        // the table is in use.
        m_tableDef.columns = columns_.data();
    }

    std::vector<Call> calls;
    // Answer given to a leave notification: 0 lets the move happen, 3 keeps the current cell.
    Arg leaveAnswer = 0;
    // Answer given when an edited record is offered: 0 takes it, 1 refuses it and holds the user
    // on the row.
    Arg recordAnswer = 0;
    std::string appended;

    void clear() { calls.clear(); }
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const Call& c : calls)
            out.push_back(c.code);
        return out;
    }

    // p1 is the record number, p2 the address of an int32 for the number the record is to get, and
    // p3 the record's bytes. When the answer is 0 the number is written back unchanged, so the row
    // 1000 becomes record 1000; on a refusal p2 is left alone.
    Arg OnRecordChanged(Arg p1, Arg p2, Arg p3) override
    {
        // NAME may fill its ten bytes without a closing zero, so the length is bounded by strnlen.
        appended.assign(reinterpret_cast<const char*>(p3), strnlen(reinterpret_cast<const char*>(p3), 10));
        calls.push_back({1, std::int32_t(p1), -1, -1, -1, {}});
        if (recordAnswer == 0)
            *reinterpret_cast<std::int32_t*>(p2) = std::int32_t(p1);
        return recordAnswer;
    }
    Arg OnLeaveCell(Arg p1, Arg p2) override
    {
        const auto* from = reinterpret_cast<const CellBlock*>(p1);
        const auto* to = reinterpret_cast<const CellBlock*>(p2);
        // The move has not happened yet: p1 describes the cell being left and p2 the one the user
        // is heading for.
        calls.push_back({10, from->record, from->column, to->record, to->column, {}});
        return leaveAnswer;
    }
    Arg OnEnterCell(Arg p1, Arg p2) override
    {
        const auto* from = reinterpret_cast<const CellBlock*>(p1);
        const auto* to = reinterpret_cast<const CellBlock*>(p2);
        calls.push_back({11, from->record, from->column, to->record, to->column, {}});
        return 0;
    }
    // Supplies the text of AMOUNT. It is not logged, because cells are formatted whenever they are
    // drawn and such entries would upset the exact code lists the tests compare.
    Arg OnFormatCellShort(std::int16_t, std::int16_t size, Arg p2, Arg p3) override
    {
        std::int32_t amount = 0;
        std::memcpy(&amount, reinterpret_cast<const void*>(p2), 4);
        // The buffer belongs to the caller; size keeps a long number from running past its end.
        std::snprintf(reinterpret_cast<char*>(p3), std::size_t(size), "%d", amount);
        return 0;
    }
    // Logs the typed text and converts it for AMOUNT, writing the int32 to p2. For the text
    // columns nothing is written here, yet the tests find the typed text in the record: the grid
    // stores those itself.
    Arg OnParseCell(std::int32_t record, std::int16_t column, Arg p2, Arg p3) override
    {
        const std::string text = reinterpret_cast<const char*>(p3);
        calls.push_back({31, record, column, -1, -1, text});
        if (column == 2) {
            const std::int32_t amount = std::atoi(text.c_str());
            std::memcpy(reinterpret_cast<void*>(p2), &amount, 4);
        }
        return 0;
    }

private:
    std::vector<ColumnDescriptor> columns_;
};

// Builds the bytes of record i: for 3 the name is "NAME0003", the code "C" and the amount 30. The
// buffer starts zeroed, so short fields are zero-padded.
std::vector<char> recordFor(int i)
{
    std::vector<char> r(kRecordSize, 0);
    std::snprintf(r.data(), 10, "NAME%04d", i);
    std::memcpy(r.data() + 10, "C", 1);
    const std::int32_t amount = i * 10;
    std::memcpy(r.data() + 14, &amount, 4);
    return r;
}

class CTableTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The grid class must be installed before Create, which otherwise fails.
        TABLEINSTALL();
        host.resize(520, 360);
        ASSERT_TRUE(table.Create(WS_VISIBLE, QRect(0, 0, 500, 340), &host, 7));
        // The definition has to be applied before records are added, since SetTableDef also
        // empties the table.
        ASSERT_EQ(table.SetTableDef(), 0);
        // Redrawing is off while the thousand records go in, and must be turned on again before
        // the grid is shown.
        table.SetRedraw(false);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(table.AddRecord(recordFor(i).data()), 0);
        table.SetRedraw(true);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        pane = qobject_cast<GridPane*>(table.gridWindow());
        ASSERT_NE(pane, nullptr);
        // A known current cell is needed, since the tests' expected moves start from record 0,
        // column 0.
        ASSERT_EQ(table.SetCurCell(0, 0), 0);
        pane->setFocus();
        // Setting up brings notifications of its own; dropping them lets a test see just what its
        // own actions cause.
        table.clear();
    }

    // Scrolls the cell into view first, because the rectangle of a cell outside the viewport gives
    // no point that can be clicked. The point is in viewport coordinates.
    QPoint cellCentre(int record, int column)
    {
        pane->scrollTo(pane->model()->index(record, column));
        return pane->visualRect(pane->model()->index(record, column)).center();
    }
    void click(int record, int column, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, mods, cellCentre(record, column));
    }
    // Both values start at -1, so a call that stores nothing cannot pass for cell 0, 0.
    std::pair<std::int32_t, int> current()
    {
        std::int32_t record = -1;
        int column = -1;
        table.GetCurCell(record, column);
        return {record, column};
    }

    // Declared before the table so that it is destroyed after it: the grid window is a child of
    // this widget.
    QWidget host;
    RecordingTable table;
    // The table's grid window, borrowed and not owned; set in SetUp once the window exists.
    GridPane* pane = nullptr;
};

TEST_F(CTableTest, KeysAndClicksBringLeaveAndEnterWithTheCells)
{
    struct Case {
        const char* name;
        std::function<void(CTableTest&)> act;
        std::int32_t fromRecord;
        int fromColumn;
        std::int32_t toRecord;
        int toColumn;
    };
    // The cases run in order on one table, and each starts where the one before it ended, so none
    // can be moved or dropped alone. Tab at 5, 2 wraps to 6, 0. Ctrl+End reaches row 1000, the
    // empty row after records 0 to 999, and keeps the column.
    const std::vector<Case> cases = {
        {"click", [](CTableTest& t) { t.click(5, 1); }, 0, 0, 5, 1},
        {"Tab", [](CTableTest& t) { QTest::keyClick(t.pane, Qt::Key_Tab); }, 5, 1, 5, 2},
        {"Tab past the last column", [](CTableTest& t) { QTest::keyClick(t.pane, Qt::Key_Tab); }, 5, 2, 6, 0},
        {"Shift+Tab back", [](CTableTest& t) { QTest::keyClick(t.pane, Qt::Key_Backtab); }, 6, 0, 5, 2},
        {"Down", [](CTableTest& t) { QTest::keyClick(t.pane, Qt::Key_Down); }, 5, 2, 6, 2},
        {"Left", [](CTableTest& t) { QTest::keyClick(t.pane, Qt::Key_Left); }, 6, 2, 6, 1},
        {"Up", [](CTableTest& t) { QTest::keyClick(t.pane, Qt::Key_Up); }, 6, 1, 5, 1},
        {"Right", [](CTableTest& t) { QTest::keyClick(t.pane, Qt::Key_Right); }, 5, 1, 5, 2},
        {"Ctrl+End", [](CTableTest& t) { QTest::keyClick(t.pane, Qt::Key_End, Qt::ControlModifier); }, 5, 2, 1000, 2},
        {"Ctrl+Home", [](CTableTest& t) { QTest::keyClick(t.pane, Qt::Key_Home, Qt::ControlModifier); }, 1000, 2, 0, 2},
    };
    for (const Case& c : cases) {
        table.clear();
        c.act(*this);
        // A move brings leave first, then enter, and both carry the same pair of cells.
        ASSERT_EQ(table.codes(), (std::vector<int>{10, 11})) << c.name;
        for (const Call& call : table.calls) {
            EXPECT_EQ(call.record, c.fromRecord) << c.name << " code " << call.code;
            EXPECT_EQ(call.column, c.fromColumn) << c.name << " code " << call.code;
            EXPECT_EQ(call.toRecord, c.toRecord) << c.name << " code " << call.code;
            EXPECT_EQ(call.toColumn, c.toColumn) << c.name << " code " << call.code;
        }
        EXPECT_EQ(current(), std::make_pair(c.toRecord, c.toColumn)) << c.name;
    }
}

TEST_F(CTableTest, AnsweringThreeToLeaveKeepsTheCell)
{
    click(4, 1);
    table.leaveAnswer = 3;
    table.clear();
    // A click, Tab and Down are all refused: the three attempts bring three leave codes, no enter
    // code, and the cell stays at 4, 1.
    click(8, 2);
    QTest::keyClick(pane, Qt::Key_Tab);
    QTest::keyClick(pane, Qt::Key_Down);
    EXPECT_EQ(table.codes(), (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(current(), std::make_pair(std::int32_t(4), 1));
    table.leaveAnswer = 0;
    QTest::keyClick(pane, Qt::Key_Down);
    EXPECT_EQ(current(), std::make_pair(std::int32_t(5), 1));
}

TEST_F(CTableTest, TypingAndEnterParseTheTextIntoTheRecord)
{
    click(3, 0);
    table.clear();
    // Typing on a cell opens the editor, and the typed text replaces the old name instead of being
    // added to it.
    QTest::keyClicks(pane, "ABC");
    ASSERT_TRUE(pane->isEditing());
    // While editing, the focus is in the editor and not in the pane, so the key goes to whichever
    // widget has it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(pane->isEditing());
    // Return stores the text and stays on the cell, so no leave or enter code may appear beside
    // 31.
    ASSERT_EQ(table.codes(), std::vector<int>{31});
    EXPECT_EQ(table.calls[0].record, 3);
    EXPECT_EQ(table.calls[0].column, 0);
    EXPECT_EQ(table.calls[0].text, "ABC");
    char name[10] = {};
    ASSERT_EQ(table.GetCell(3, 0, name), 0);
    EXPECT_EQ(std::string(name, strnlen(name, 10)), "ABC");

    // The owner's column: its text through 30, the typed text parsed through 31.
    EXPECT_EQ(pane->cellText(3, 2), QStringLiteral("30"));
    // Two Tabs lead from column 0 to AMOUNT in column 2; the codes they bring are cleared before
    // the edit.
    QTest::keyClick(pane, Qt::Key_Tab);
    QTest::keyClick(pane, Qt::Key_Tab);
    table.clear();
    QTest::keyClick(pane, Qt::Key_Return);  // edit the shown text
    // Part 2 is the line edit of the cell being edited. Return opened it with the formatted text,
    // whereas typing would have replaced that text.
    QLineEdit* edit = qobject_cast<QLineEdit*>(table.GetPartWindow(2));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("30"));
    edit->setText(QStringLiteral("1234"));
    QTest::keyClick(edit, Qt::Key_Tab);  // stores, then moves on
    // Tab also moves on, so more codes may follow; what matters is that parsing comes first. From
    // the last column the move ends at 4, 0.
    ASSERT_GE(table.calls.size(), 1u);
    EXPECT_EQ(table.calls[0].code, 31);
    EXPECT_EQ(table.calls[0].text, "1234");
    EXPECT_EQ(pane->cellText(3, 2), QStringLiteral("1234"));
    EXPECT_EQ(current(), std::make_pair(std::int32_t(4), 0));
}

TEST_F(CTableTest, TheEditedEmptyRowBecomesARecordWhenTheOwnerTakesIt)
{
    QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(current().first, 1000);
    QTest::keyClicks(pane, "NEW");
    // Return puts the text into the empty row but adds no record yet. The owner is asked when the
    // user tries to leave the row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    table.recordAnswer = 1;  // refused: the cell stays
    table.clear();
    QTest::keyClick(pane, Qt::Key_Up);
    // The record is offered before the leave notification, so a refusal ends the move there: code
    // 10 is not sent and the count stays at 1000.
    EXPECT_EQ(table.codes(), std::vector<int>{1});
    EXPECT_EQ(current().first, 1000);
    EXPECT_EQ(table.GetRecordCount(), 1000);

    table.recordAnswer = 0;
    table.clear();
    QTest::keyClick(pane, Qt::Key_Up);
    // The same key now goes through: the record is settled first, then the cell is left and
    // entered. The count becomes 1001, and Up from row 1000 ends on 999.
    EXPECT_EQ(table.codes(), (std::vector<int>{1, 10, 11}));
    EXPECT_EQ(table.calls[0].record, 1000);
    EXPECT_EQ(table.appended, "NEW");
    EXPECT_EQ(table.GetRecordCount(), 1001);
    EXPECT_EQ(current().first, 999);
    char name[10] = {};
    table.GetCell(1000, 0, name);
    EXPECT_EQ(std::string(name, 3), "NEW");
}

TEST_F(CTableTest, ShiftClickSelectsTheRecordsBetween)
{
    click(5, 1);
    // The range includes both ends, so 5 to 9 makes five records. The clicked cell, 9, 0, becomes
    // the current one.
    click(9, 0, Qt::ShiftModifier);
    std::int32_t records[16] = {};
    std::int32_t count = 0;
    // The call takes no array size, so the array must have room for the whole selection.
    table.GetSelRecords(records, count);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(std::vector<std::int32_t>(records, records + 5), (std::vector<std::int32_t>{5, 6, 7, 8, 9}));
    EXPECT_EQ(current(), std::make_pair(std::int32_t(9), 0));

    table.ClearSelection();
    EXPECT_EQ(table.GetSelCount(), 0);
    // Records can be selected singly and need not be neighbours; setting 700 keeps 2 selected.
    table.SetRecordSelected(2, 1);
    table.SetRecordSelected(700, 1);
    table.GetSelRecords(records, count);
    EXPECT_EQ(std::vector<std::int32_t>(records, records + count), (std::vector<std::int32_t>{2, 700}));
}

TEST_F(CTableTest, NoSelectionStoresZeroAndStillAsks)
{
    std::vector<std::pair<unsigned, std::uintptr_t>> sent;
    pane->setMessageObserver([&](unsigned m, std::uintptr_t w) { sent.emplace_back(m, w); });
    // The values -1 and 99 are markers: count must be overwritten with 0, while the array must
    // stay untouched.
    std::int32_t records[4] = {-1, -1, -1, -1};
    std::int32_t count = 99;
    table.GetSelRecords(records, count);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, msg::GetSelCount);
    // With nothing selected the second message is still sent, now with a count of 0.
    EXPECT_EQ(sent[1], std::make_pair(msg::GetSelRecords, std::uintptr_t(0)));
    EXPECT_EQ(records[0], -1);
}

TEST_F(CTableTest, HiddenColumnsAndRecordColoursReadBack)
{
    EXPECT_EQ(table.IsColumnShown(1), 1);
    table.HideColumn(1);
    EXPECT_EQ(table.IsColumnShown(1), 0);
    EXPECT_TRUE(pane->isColumnHidden(1));
    table.clear();
    QTest::keyClick(pane, Qt::Key_Tab);  // from column 0 past the hidden one
    EXPECT_EQ(current(), std::make_pair(std::int32_t(0), 2));
    table.ShowColumn(1);
    EXPECT_EQ(table.IsColumnShown(1), 1);
    EXPECT_FALSE(pane->isColumnHidden(1));

    table.SetColors(0x00000000, 0x00FFFFFF);
    // Colours are 0x00BBGGRR, with red in the lowest byte: 0x000000FF is red text and 0x0000FFFF a
    // yellow background, as the two QColor checks confirm.
    ASSERT_EQ(table.SetRecordColors(7, 0x000000FF, 0x0000FFFF), 0);
    const QModelIndex seven = pane->model()->index(7, 0);
    EXPECT_EQ(pane->model()->data(seven, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(pane->model()->data(seven, Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));
    for (int other : {6, 8, 999})
        EXPECT_EQ(pane->recordTextColour(other), QColor(0, 0, 0)) << other;
    // Colours follow their record when one is inserted before it.
    const std::vector<char> r = recordFor(5000);
    // The new record becomes 0 and the others move up by one, so the coloured record 7 is now 8,
    // and 7 has the table's black again.
    table.InsertRecord(0, r.data());
    EXPECT_EQ(pane->recordTextColour(8), QColor(255, 0, 0));
    EXPECT_EQ(pane->recordTextColour(7), QColor(0, 0, 0));
    // A record number past the end is answered with an error code other than 0.
    EXPECT_NE(table.SetRecordColors(5000, 0, 0), 0);
}

TEST_F(CTableTest, PartWindowsAndTheRecordLimit)
{
    // Part numbers outside the known ones, such as 3 and -1, give null, and so does a list window
    // for a column that has none.
    EXPECT_NE(table.GetPartWindow(0), nullptr);
    EXPECT_EQ(table.GetPartWindow(3), nullptr);
    EXPECT_EQ(table.GetPartWindow(-1), nullptr);
    EXPECT_EQ(table.GetListWindow(0), nullptr);

    // The limit takes effect through SetTableDef, which also drops the thousand records. Two more
    // fit; the third is answered with kErrLimit and the count stays at 2.
    table.definition().recordLimit = 2;
    ASSERT_EQ(table.SetTableDef(), 0);
    EXPECT_EQ(table.GetRecordCount(), 0);
    EXPECT_EQ(table.AddRecord(recordFor(1).data()), 0);
    EXPECT_EQ(table.AddRecord(recordFor(2).data()), 0);
    EXPECT_EQ(table.AddRecord(recordFor(3).data()), kErrLimit);
    EXPECT_EQ(table.GetRecordCount(), 2);
    EXPECT_EQ(pane->model()->rowCount(), 2);  // no empty row at the limit
}

// The dispatcher: which handler each code reaches, and with what.
class SlotTable : public CTable {
public:
    std::vector<std::vector<Arg>> calls;  // slot, arguments...
    // Answers 100 plus the slot number, so slot 9 gives 109. The test can tell which handler's
    // answer came back, and none can be mistaken for the default 0. The slot is read from the
    // stored entry because call has been moved from.
    Arg log(std::vector<Arg> call)
    {
        calls.push_back(std::move(call));
        return 100 + Arg(calls.back()[0]);
    }
    Arg OnRecordChanged(Arg a, Arg b, Arg c) override { return log({1, a, b, c}); }
    Arg OnCellEdited(Arg a, Arg b, Arg c) override { return log({2, a, b, c}); }
    Arg OnLeaveCell(Arg a, Arg b) override { return log({3, a, b}); }
    Arg OnEnterCell(Arg a, Arg b) override { return log({4, a, b}); }
    Arg OnTopRowChanged(Arg a, Arg b, Arg c) override { return log({5, a, b, c}); }
    Arg OnNotify15(Arg a, Arg b, Arg c) override { return log({8, a, b, c}); }
    Arg OnFetchRecords(Arg a, Arg b, Arg c, Arg d) override { return log({9, a, b, c, d}); }
    Arg OnNotify21() override { return log({10}); }
    // 11 and 13 keep their defaults: they reach 12 and 14.
    Arg OnFormatCellShort(std::int16_t column, std::int16_t size, Arg p2, Arg p3) override
    {
        return log({12, column, size, p2, p3});
    }
    Arg OnParseText(std::int16_t column, Arg p2, Arg p3) override { return log({14, column, p2, p3}); }
    Arg OnCellButton(Arg a, Arg b, Arg c) override { return log({15, a, b, c}); }
    Arg OnNotify45(Arg a, Arg b, Arg c) override { return log({20, a, b, c}); }
    Arg OnNotify50(Arg a) override { return log({21, a}); }
    Arg OnPasteDone(Arg a, Arg b) override { return log({24, a, b}); }
};

TEST(CTableDispatchTest, EachCodeReachesItsHandler)
{
    TABLEINSTALL();
    QWidget host;
    SlotTable table;
    ASSERT_TRUE(table.Create(0, QRect(0, 0, 100, 100), &host, 1));
    // Code 20 needs the record size: its handler gets p3 and also p3 plus this size, here segment
    // + 100 and segment + 160.
    table.definition().recordSize = 60;
    QWidget* grid = table.gridWindow();
    // The dispatcher is called straight through the definition's pointer, with made-up arguments,
    // so no user action or grid state is involved.
    const GridNotify notify = table.definition().notify;
    ASSERT_EQ(notify, &CTable::Dispatch);

    // Of this block, column 4 and size 80 reach the short format handler, and column 4 alone
    // reaches the parse handler; 123456 appears in neither logged call.
    FormatBlock block{123456, 4, 0, 80};
    const CTable::Arg b = CTable::Arg(&block);
    static char segment[200];
    const CTable::Arg p3 = CTable::Arg(segment + 100);
    struct Case {
        int code;
        CTable::Arg p1, p2, p3;
        std::vector<CTable::Arg> call;  // empty: no handler, answer 0
    };
    // The first number of an expected call is the slot, not the code: code 10 reaches slot 3.
    // Arguments a handler does not take are dropped, as 23 is there, and code 21 passes none.
    const std::vector<Case> cases = {
        {1, 11, 12, 13, {1, 11, 12, 13}},
        {2, 2, 0, 0, {2, 2, 0, 0}},
        {10, 21, 22, 23, {3, 21, 22}},
        {11, 31, 32, 33, {4, 31, 32}},
        {12, 40, 0, 0, {5, 40, 0, 0}},
        {15, 1, 2, 3, {8, 1, 2, 3}},
        {20, 5, 9, p3, {9, 5, 9, p3, CTable::Arg(segment + 160)}},
        {21, 1, 2, 3, {10}},
        {30, b, 77, 88, {12, 4, 80, 77, 88}},
        {31, b, 77, 88, {14, 4, 77, 88}},
        {40, 3, 1, (7 << 16) | 0, {15, 3, 1, 7 << 16}},
        {45, 1, 2, 3, {20, 1, 2, 3}},
        {50, 6, 7, 8, {21, 6}},
        {53, 2, 9, 0, {24, 2, 9}},
        // Handlers left at their defaults answer 0.
        {13, 1, 2, 3, {}},
        {42, 1, 1, 0, {}},
        {52, 1, 0, 0, {}},
        // Codes without a handler.
        {0, 1, 2, 3, {}},
        {3, 1, 2, 3, {}},
        {9, 1, 2, 3, {}},
        {16, 1, 2, 3, {}},
        {22, 1, 2, 3, {}},
        {29, 1, 2, 3, {}},
        {32, 1, 2, 3, {}},
        {39, 1, 2, 3, {}},
        {46, 1, 2, 3, {}},
        {49, 1, 2, 3, {}},
        {54, 1, 2, 3, {}},
        {1000, 1, 2, 3, {}},
    };
    for (const Case& c : cases) {
        table.calls.clear();
        const CTable::Arg answer = notify(grid, c.code, c.p1, c.p2, c.p3);
        // An empty expectation covers both a default handler and an unknown code: nothing is
        // logged and the answer is 0.
        if (c.call.empty()) {
            EXPECT_TRUE(table.calls.empty()) << "code " << c.code;
            EXPECT_EQ(answer, 0) << "code " << c.code;
            continue;
        }
        ASSERT_EQ(table.calls.size(), 1u) << "code " << c.code;
        EXPECT_EQ(table.calls[0], c.call) << "code " << c.code;
        EXPECT_EQ(answer, 100 + c.call[0]) << "code " << c.code;
    }
    // A window that is no CTable's reaches nothing.
    EXPECT_EQ(notify(&host, 1, 0, 0, 0), 0);
}

TEST(CTableDispatchTest, CreateFailsWithoutTheGridClass)
{
    // Removes the grid class that Create needs. It has to be installed again below, or later tests
    // could not create their tables.
    TABLEUNINSTALL();
    QWidget host;
    CTable table;
    EXPECT_FALSE(table.Create(WS_VISIBLE, QRect(0, 0, 10, 10), &host, 1));
    // Without a grid window the table can still be asked for its count and answers 0.
    EXPECT_EQ(table.GetRecordCount(), 0);
    TABLEINSTALL();
    // These are the values a new CTable starts with; they can be read although no window was made.
    EXPECT_EQ(table.definition().style, 0x2000);
    EXPECT_EQ(table.definition().style2, 8);
    EXPECT_EQ(table.definition().recordSize, 0);
    EXPECT_EQ(table.definition().recordLimit, 0);
    EXPECT_TRUE(table.definition().font.fixedPitch());
}

}  // namespace

namespace {

// Grabs a view with a selection, a coloured record and the heading column to
// zolshell-grid.png in $ZOLVA_SHOTS, to look at how the grid appears.
TEST_F(CTableTest, GrabsTheGrid)
{
    ColumnDescriptor heading;
    heading.type = 1;
    heading.access = 1;
    heading.width = 4;
    heading.shown = 1;
    table.SetHeadingColumn(heading);
    table.SetRecordColors(2, 0x000000C0, 0x00E0FFFF);
    click(3, 1);
    // Records 4 and 5 are selected but record 2 is not, so the colour check below sees the
    // record's own background and not the selection's.
    table.SetRecordSelected(4, 1);
    table.SetRecordSelected(5, 1);
    // Typing leaves the editor open on the current cell, so the picture shows it too.
    QTest::keyClicks(pane, "X9");
    zolva::test::settle();
    const QPixmap picture = host.grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(zolva::test::saveShot(picture, QStringLiteral("zolshell-grid.png")));
    // The coloured record draws in its colour.
    const QRect cell = pane->visualRect(pane->model()->index(2, 0));
    // The viewport is grabbed separately because visualRect is relative to it, while the picture
    // of host has the grid's headings and offset in it.
    const QImage image = pane->viewport()->grab().toImage();
    // The pixel lies two in from the cell's right edge, clear of the short name. 0x00E0FFFF has
    // blue E0 and full green and red, which gives 255, 255, 224.
    EXPECT_EQ(QColor(image.pixel(cell.right() - 2, cell.center().y())), QColor(255, 255, 224));
}

}  // namespace
