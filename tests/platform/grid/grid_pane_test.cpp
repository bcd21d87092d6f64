// The grid window on its own: records fetched on demand and memory bounded,
// the definition's checks, redraw off, headings, and the clipboard.
#include "tests/support/qt_app.h"
#include "platform/grid/grid_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zolva::grid;

namespace {

// The formula's record size, which also fixes how many records fit in the cache's 65,535 bytes.
constexpr int kRecordSize = 200;

// The owner: answers 20 from a record formula, logs what it is asked.
struct Owner {
    // Each pair is the first record asked for and the one after the last, so {2, 6} means records
    // 2 to 5.
    std::vector<std::pair<std::int32_t, std::int32_t>> fetches;
    std::vector<std::vector<GridArg>> notes;
    // Anything but 0 refuses the fetch, and the buffer is then left unfilled.
    GridArg fetchAnswer = 0;
    GridArg pasteAnswer = 0;
};
// The notify callback is a plain function with no place for a context, so it finds its owner here.
// SetUp sets it and TearDown clears it; a notification outside that span would go through a null
// pointer.
Owner* theOwner = nullptr;

// Writes "R" and seven digits at offset 0, so record 3 reads "R0000003". The rest is zeroed, which
// leaves the columns at offsets 20 and 40 empty. Eight characters and the zero byte fit the 12
// bytes of the first column.
void fill(std::int32_t record, std::byte* out)
{
    std::memset(out, 0, kRecordSize);
    std::snprintf(reinterpret_cast<char*>(out), 12, "R%07d", record);
}

// Plays the owner's side of the grid's notifications. For a fetch, p1 and p2 are the range with
// its end left out and p3 is the buffer, with record r at (r - p1) * 200. Paste notes are logged
// with their two numbers, and only PasteBegin can be refused.
GridArg notify(QWidget*, int code, GridArg p1, GridArg p2, GridArg p3)
{
    Owner& owner = *theOwner;
    switch (code) {
        case note::FetchRecords:
            owner.fetches.emplace_back(std::int32_t(p1), std::int32_t(p2));
            if (owner.fetchAnswer == 0)
                for (std::int32_t r = std::int32_t(p1); r < p2; ++r)
                    fill(r, reinterpret_cast<std::byte*>(p3) + std::size_t(r - p1) * kRecordSize);
            return owner.fetchAnswer;
        case note::PasteBegin:
        case note::PasteDone:
            owner.notes.push_back({code, p1, p2});
            return code == note::PasteBegin ? owner.pasteAnswer : 0;
        default:
            return 0;
    }
}

class GridPaneTest : public ::testing::Test {
public:
    // Gives the grid three text columns at offsets 0, 20 and 40, each 12 bytes long, so the last
    // ends at byte 52 of 200. The owner is set first, so that any notification raised from the
    // definition on finds it.
    void SetUp() override
    {
        theOwner = &owner;
        for (int c = 0; c < 3; ++c) {
            ColumnDescriptor& d = columns[std::size_t(c)];
            d.type = kColumnText;
            d.access = kColumnEditable;
            d.width = 10;
            d.shown = 1;
            d.offset = std::int16_t(c * 20);
            d.length = 12;
            std::snprintf(d.title, sizeof d.title, "COL %d", c);
        }
        def.style = 0x2000 | kStyleEditable | kStyleMultiSelect;
        def.recordSize = kRecordSize;
        def.columnCount = 3;
        def.columns = columns.data();
        def.notify = &notify;
        pane.resize(400, 300);
        ASSERT_EQ(pane.message(msg::SetTableDef, 0, GridArg(&def)), 0);
    }
    void TearDown() override { theOwner = nullptr; }

    // Without a buffer the records exist by number only and are fetched when needed; with one, the
    // grid is handed the content at once.
    GridArg add(std::uintptr_t count, const void* buffer = nullptr)
    {
        CellBlock block{0, 0, 0, 0, const_cast<void*>(buffer)};
        return pane.message(msg::AddRecord, count, GridArg(&block));
    }
    // Reads the record through the message, as an owner would, up to its first zero byte. That is
    // the text of column 0, because the column starts the record.
    std::string recordText(std::int32_t record)
    {
        std::vector<char> buffer(kRecordSize, 0);
        CellBlock block{0, record, 0, 0, buffer.data()};
        pane.message(msg::GetRecord, 0, GridArg(&block));
        return buffer.data();
    }

    // The pane is declared last and so destroyed first, while the definition and the columns it
    // was given still exist.
    Owner owner;
    std::array<ColumnDescriptor, 3> columns{};
    TableDef def;
    GridPane pane;
};

TEST_F(GridPaneTest, RecordsComeThroughTwentyWhenShownAndMemoryStaysFlat)
{
    // Adding asks for no content. The fetches counted below come from painting, hence the wait for
    // the window and the turn of the event loop.
    ASSERT_EQ(add(32766), 0);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QApplication::processEvents();
    ASSERT_FALSE(owner.fetches.empty());
    for (const auto& [first, end] : owner.fetches) {
        EXPECT_LT(first, 100) << "only the first screen is asked for";
        EXPECT_LE(end - first, RecordCache::kFetchRun);
    }
    EXPECT_EQ(pane.cellText(3, 0), QStringLiteral("R0000003"));

    // The log is emptied so that its front is the first fetch after the jump to the end. A start
    // above 32000 shows that the records between are skipped, not read through.
    owner.fetches.clear();
    pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_FALSE(owner.fetches.empty());
    EXPECT_GT(owner.fetches.front().first, 32000);
    EXPECT_EQ(pane.cellText(32765, 2), QString());  // offset 40 of the formula's record is empty
    EXPECT_EQ(pane.cellText(32765, 0), QStringLiteral("R0032765"));
    // Forty pages back bring in many more records than one screen, which puts the limit on held
    // records to the test.
    for (int page = 0; page < 40; ++page) {
        pane.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        QApplication::processEvents();
    }
    // 65,535 bytes of 200-byte records: 327 held, whatever the count.
    EXPECT_LE(pane.heldRecords(), std::size_t(65535 / kRecordSize));
    owner.fetches.clear();
    // Record 0 was held when the first screen was painted. That it takes one new fetch shows that
    // it has since been dropped, and that a dropped record comes back with the same content.
    EXPECT_EQ(recordText(0), "R0000000");
    ASSERT_EQ(owner.fetches.size(), 1u);
    EXPECT_EQ(owner.fetches[0].first, 0);
}

TEST_F(GridPaneTest, AGivenRecordIsHeldAndARefusedFetchShowsEmpty)
{
    std::vector<std::byte> record(kRecordSize);
    // Six bytes, so the zero after "GIVEN" is copied too.
    std::memcpy(record.data(), "GIVEN", 6);
    ASSERT_EQ(add(1, record.data()), 0);
    ASSERT_EQ(add(5), 0);
    // Refusal is on before any cell is read, so "GIVEN" can only come from the record handed over
    // with the add.
    owner.fetchAnswer = 1;
    EXPECT_EQ(pane.cellText(0, 0), QStringLiteral("GIVEN"));
    EXPECT_TRUE(owner.fetches.empty());
    // Record 2 is missing, so a fetch goes out and is refused; the cell then shows empty and the
    // refusal raises no second fetch. Six records exist, so the run stops at 6.
    EXPECT_EQ(pane.cellText(2, 0), QString());
    ASSERT_EQ(owner.fetches.size(), 1u);
    EXPECT_EQ(owner.fetches[0],
              std::make_pair(std::int32_t(2), std::int32_t(6)));  // from the record asked for to the end
}

TEST_F(GridPaneTest, TheDefinitionIsChecked)
{
    // Each change works on a fresh copy of the definition that SetUp got accepted, so one case
    // can't spoil the next and the answer comes from that one change.
    struct Case {
        const char* name;
        std::function<void(TableDef&, std::vector<ColumnDescriptor>&)> change;
        GridArg answer;
    };
    // The column past the record starts at 196 and is 12 long, so it would end at 208 of 200. Too
    // many columns has an error of its own, apart from the one for a definition that contradicts
    // itself.
    const std::vector<Case> cases = {
        {"no record size", [](TableDef& d, auto&) { d.recordSize = 0; }, kErrBadDefinition},
        {"no columns", [](TableDef& d, auto&) { d.columnCount = 0; }, kErrBadDefinition},
        {"a column past the record", [](TableDef&, auto& c) { c[2].offset = kRecordSize - 4; }, kErrBadDefinition},
        {"too many columns",
         [](TableDef& d, auto& c) {
             c.resize(2000, c[0]);
             d.columnCount = 2000;
         },
         kErrTooLarge},
        {"as given", [](TableDef&, auto&) {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<ColumnDescriptor> cols(columns.begin(), columns.end());
        TableDef d = def;
        c.change(d, cols);
        // The pointer is set after the change, because growing to 2000 columns can move the
        // vector's storage.
        d.columns = cols.data();
        EXPECT_EQ(pane.message(msg::SetTableDef, 0, GridArg(&d)), c.answer) << c.name;
    }
}

TEST_F(GridPaneTest, RedrawOffGathersTheNewRecords)
{
    // The model has a row beyond the records, so the counts are compared with this start and not
    // with zero.
    const int before = pane.model()->rowCount();  // the empty row
    pane.message(WM_SETREDRAW, 0, 0);
    add(100);
    // While redraw is off the model keeps its old row count, although the records are already
    // added; turning it on brings in all 100.
    EXPECT_EQ(pane.model()->rowCount(), before);
    pane.message(WM_SETREDRAW, 1, 0);
    EXPECT_EQ(pane.model()->rowCount(), before + 100);
}

TEST_F(GridPaneTest, HeadingsAreSetAndFoundFromAColumnOn)
{
    // Columns 0 and 2 now share a heading. The search includes the column it starts from, so from
    // 0 it finds 0 and from 1 it finds 2. No match gives -1, and column 3 is refused because the
    // last is 2.
    EXPECT_EQ(TABLESETCOLHEADING(&pane, 2, "COL 0"), 0);
    EXPECT_EQ(pane.model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("COL 0"));
    EXPECT_EQ(TABLEFINDCOLHEADING(&pane, "COL 0", 0), 0);
    EXPECT_EQ(TABLEFINDCOLHEADING(&pane, "COL 0", 1), 2);
    EXPECT_EQ(TABLEFINDCOLHEADING(&pane, "COL 9", 0), -1);
    EXPECT_NE(TABLESETCOLHEADING(&pane, 3, "X"), 0);
}

TEST_F(GridPaneTest, CopiedRecordsPasteOverTheCurrentOnes)
{
    add(10);
    // Two records are selected, and a copy takes the selection and not the current cell.
    for (std::int32_t r : {2, 3}) {
        SelectionBlock select{0, r, 1};
        pane.message(msg::SetRecordSelected, 0, GridArg(&select));
    }
    ASSERT_EQ(pane.message(WM_COPY, 0, 0), 0);
    // The text form has a tab between columns and a line feed after each record. The two tabs at
    // each end stand for the empty columns 1 and 2.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("R0000002\t\t\nR0000003\t\t\n"));
    EXPECT_EQ(pane.message(msg::CanPaste, 0, 0), 1);

    CellBlock at{0, 8, 0, 0, nullptr};
    pane.message(msg::SetCurCell, 0, GridArg(&at));
    // A refused PasteBegin makes the paste fail before any record changes, so record 8 keeps its
    // own text.
    owner.pasteAnswer = 1;
    EXPECT_NE(pane.message(WM_PASTE, 0, 0), 0);
    EXPECT_EQ(recordText(8), "R0000008");
    owner.pasteAnswer = 0;
    // The refused attempt was logged as well, so it is dropped before the order of the accepted
    // paste is checked.
    owner.notes.clear();
    ASSERT_EQ(pane.message(WM_PASTE, 0, 0), 0);
    // Both notes carry the number of records, 2, and the first one written, 8. The paste
    // overwrites records 8 and 9 and adds none, so the count stays at 10.
    EXPECT_EQ(owner.notes, (std::vector<std::vector<GridArg>>{{note::PasteBegin, 2, 8}, {note::PasteDone, 2, 8}}));
    EXPECT_EQ(recordText(8), "R0000002");
    EXPECT_EQ(recordText(9), "R0000003");
    EXPECT_EQ(pane.recordCount(), 10);

    // Another record size cannot paste.
    def.recordSize = 100;
    for (ColumnDescriptor& c : columns)
        c.offset = 0;
    ASSERT_EQ(pane.message(msg::SetTableDef, 0, GridArg(&def)), 0);
    EXPECT_EQ(pane.message(msg::CanPaste, 0, 0), 0);
}

TEST_F(GridPaneTest, AKeyTheEditorLeavesDoesNotComeBackToIt)
{
    add(3);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    CellBlock at{0, 1, 0, 0, nullptr};
    pane.message(msg::SetCurCell, 0, GridArg(&at));
    pane.setFocus();
    // Typing on a cell opens the editor, and the letter that opened it becomes its first
    // character.
    QTest::keyClicks(&pane, QStringLiteral("M"));
    ASSERT_TRUE(pane.isEditing());
    // Keys sent to the grid while it edits: printable ones the editor takes, a lone modifier or
    // a function key it leaves to its parent, the grid's viewport.
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Case& c :
         {Case{"shift", Qt::Key_Shift, Qt::ShiftModifier}, Case{"control", Qt::Key_Control, Qt::ControlModifier},
          Case{"a function key", Qt::Key_F7, Qt::NoModifier}, Case{"a letter", Qt::Key_I, Qt::ShiftModifier},
          Case{"another", Qt::Key_D, Qt::ShiftModifier}}) {
        // Qt's codes for the letter keys equal the capital letters' character codes, so the key
        // doubles as its text. The other keys carry no text.
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers,
                        c.key >= Qt::Key_A && c.key <= Qt::Key_Z ? QString(QChar(c.key)) : QString());
        // The key goes to the grid, not to the editor, so it takes the way round under test: on to
        // the editor and, when left there, back to the parent. The grid must not hand it to the
        // editor again, or the two would pass it on without end.
        QApplication::sendEvent(&pane, &press);
        EXPECT_TRUE(pane.isEditing()) << c.name;
    }
    QTest::keyClick(&pane, Qt::Key_Return);
    EXPECT_FALSE(pane.isEditing());
    EXPECT_EQ(pane.cellText(1, 0), QStringLiteral("MID"));
}

TEST(RecordCacheTest, InsertAndEraseKeepEachRecordWithItsNumber)
{
    RecordCache cache;
    // Four bytes a record: three letters and the zero that lets text() read it as a string.
    cache.reset(4, 0);
    const char* texts[] = {"AAA", "BBB", "CCC"};
    for (const char* t : texts)
        cache.append(reinterpret_cast<const std::byte*>(t), 1);
    // The new record takes number 1 and moves BBB to 2 and CCC to 3. Erasing 0 then moves each one
    // down, so three remain as 0 to 2 and number 3 gives an empty record.
    cache.insert(1, reinterpret_cast<const std::byte*>("NEW"));
    auto text = [&](std::int32_t r) { return std::string(reinterpret_cast<const char*>(cache.record(r).data())); };
    EXPECT_EQ(text(0), "AAA");
    EXPECT_EQ(text(1), "NEW");
    EXPECT_EQ(text(2), "BBB");
    cache.erase(0);
    EXPECT_EQ(cache.count(), 3);
    EXPECT_EQ(text(0), "NEW");
    EXPECT_EQ(text(2), "CCC");
    EXPECT_TRUE(cache.record(3).empty());
}

TEST(RecordCacheTest, ThePinnedRecordOutlivesTheOthers)
{
    RecordCache cache;
    cache.reset(65535, 0);  // room for the least the cache holds
    // Records of the largest size leave room for the fewest, so the appends below soon overfill
    // the cache.
    const std::size_t room = cache.capacity();
    std::vector<std::byte> record(65535, std::byte{'x'});
    cache.append(record.data(), 1);
    // Record 0 is the oldest and would be dropped first. Three times the room is appended after
    // it, so without the pin it would be gone, as record 1 is.
    cache.pin(0);
    for (std::size_t i = 0; i < room * 3; ++i)
        cache.append(record.data(), 1);
    EXPECT_TRUE(cache.isHeld(0));
    EXPECT_FALSE(cache.isHeld(1));
    // The pinned record counts toward the limit and does not come on top of it.
    EXPECT_LE(cache.held(), room);
}

}  // namespace

namespace {

TEST_F(GridPaneTest, RecordsAddedWhileScrolledAwayLeaveTheViewWhereItIs)
{
    add(2000);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    CellBlock at{0, 0, 0, 0, nullptr};
    pane.message(msg::SetCurCell, 0, GridArg(&at));
    // The current cell stays at record 0, far from what is shown. Adding records must not scroll
    // back to it, neither for a batch gathered with redraw off nor for a single add with redraw
    // on.
    pane.verticalScrollBar()->setValue(1500);
    pane.message(WM_SETREDRAW, 0, 0);
    add(500);
    pane.message(WM_SETREDRAW, 1, 0);
    add(1);
    EXPECT_EQ(pane.verticalScrollBar()->value(), 1500);
}

TEST_F(GridPaneTest, RecordColoursFollowTheirRecordsOverDeletes)
{
    add(12);
    // The colour is in Windows order, with red in the lowest byte, so 0x000000FF must come out as
    // QColor(255, 0, 0).
    const ColourBlock red{1, 1, 0x00FFFFFF, 0x000000FF};
    for (std::int32_t r = 5; r < 10; ++r) {
        CellBlock block{0, r, 0, 0, const_cast<ColourBlock*>(&red)};
        ASSERT_EQ(pane.message(msg::SetRecordColors, 0, GridArg(&block)), 0);
    }
    // Asks every record for its colour, so a colour left on a wrong record shows up as well as one
    // that was lost.
    auto redRecords = [this] {
        std::vector<std::int32_t> out;
        for (std::int32_t r = 0; r < pane.recordCount(); ++r)
            if (pane.recordTextColour(r) == QColor(255, 0, 0))
                out.push_back(r);
        return out;
    };
    CellBlock first{0, 5, 0, 0, nullptr};
    // Records 5 to 9 are red. With 5 deleted, the old 6 to 9 become 5 to 8. Deleting record 1,
    // which has no colour, moves the run to 4 to 7, and deleting 7 cuts its far end to leave 4 to
    // 6.
    pane.message(msg::DeleteRecord, 0, GridArg(&first));  // the first of the run
    EXPECT_EQ(redRecords(), (std::vector<std::int32_t>{5, 6, 7, 8}));
    CellBlock before{0, 1, 0, 0, nullptr};
    pane.message(msg::DeleteRecord, 0, GridArg(&before));
    EXPECT_EQ(redRecords(), (std::vector<std::int32_t>{4, 5, 6, 7}));
    CellBlock last{0, 7, 0, 0, nullptr};
    pane.message(msg::DeleteRecord, 0, GridArg(&last));
    EXPECT_EQ(redRecords(), (std::vector<std::int32_t>{4, 5, 6}));
}

}  // namespace

namespace {

// The FOR-row painter's kinds of column: a drop-down list and a read-only
// owner column that answers clicks and keys with 40.
std::vector<std::vector<GridArg>> buttonNotes;
// Logs clicks and parsed cells in one list, so their order can be checked. ParseCell passes a
// block's address in p1, which differs from run to run, so its column is logged instead and the
// other two are set to 0. Other notifications get 0.
GridArg buttonNotify(QWidget*, int code, GridArg p1, GridArg p2, GridArg p3)
{
    if (code == note::CellButton || code == note::ParseCell)
        buttonNotes.push_back({code, code == note::ParseCell ? reinterpret_cast<FormatBlock*>(p1)->column : p1,
                               code == note::ParseCell ? 0 : p2, code == note::ParseCell ? 0 : p3});
    return 0;
}

TEST(GridColumnKindsTest, DropDownChoicesAndOwnerButtons)
{
    // The two fields fill the record exactly: 8 bytes for the list's text and 4 for the owner's
    // value make 12.
    std::array<ColumnDescriptor, 2> columns{};
    columns[0] = {kColumnDropDown, 0, kColumnEditable, 8, 1, 0, 8, "Type"};
    columns[1] = {kColumnOwner, 0, kColumnReadOnly, 8, 1, 8, 4, "Value"};
    TableDef def;
    def.style = 0x2000 | kStyleEditable;
    def.recordSize = 12;
    def.columnCount = 2;
    def.columns = columns.data();
    def.notify = &buttonNotify;
    GridPane pane;
    pane.resize(300, 200);
    ASSERT_EQ(pane.message(msg::SetTableDef, 0, GridArg(&def)), 0);
    std::array<char, 12> record{};
    // One block serves both adds. The records are handed over with their content, so this owner
    // never has to fill a fetch.
    CellBlock add{0, 0, 0, 0, record.data()};
    pane.message(msg::AddRecord, 1, GridArg(&add));
    pane.message(msg::AddRecord, 1, GridArg(&add));
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));

    QWidget* list = nullptr;
    ASSERT_EQ(pane.message(msg::GetListWindow, 0, GridArg(&list)), 0);
    // The list window is a real combo box that the owner fills itself; the grid supplies it empty.
    auto* combo = qobject_cast<QComboBox*>(list);
    ASSERT_NE(combo, nullptr);
    combo->addItems({QStringLiteral("Tag"), QStringLiteral("Recap"), QStringLiteral("Page")});
    EXPECT_NE(pane.message(msg::GetListWindow, 1, GridArg(&list)), 0) << "an owner column has no list";

    buttonNotes.clear();
    CellBlock at{0, 1, 0, 0, nullptr};
    pane.message(msg::SetCurCell, 0, GridArg(&at));
    pane.setFocus();
    QTest::keyClick(&pane, Qt::Key_Return);
    ASSERT_TRUE(pane.isEditing());
    combo->setCurrentIndex(2);
    // Setting the index from code does not emit activated, which Qt keeps for the user's choice,
    // so the test emits it. The grid takes it as the end of the edit and stores the chosen text.
    emit combo->activated(2);  // the user picks "Page" from the list
    EXPECT_FALSE(pane.isEditing());
    EXPECT_EQ(pane.cellText(1, 0), QStringLiteral("Page"));

    // The cell's place is known only once the window is laid out, so this comes after show().
    const QRect value = pane.visualRect(pane.model()->index(0, 1));
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, value.center());
    QTest::keyClick(&pane, Qt::Key_Space);
    // The pick from the list is parsed first, for column 0. The click and the space key then each
    // report record 0 and column 1, and the lowest bit of the last number tells them apart: 0 for
    // the mouse, 1 for the key.
    EXPECT_EQ(buttonNotes, (std::vector<std::vector<GridArg>>{{note::ParseCell, 0, 0, 0},
                                                              {note::CellButton, 0, 1, GridArg(7) << 16},
                                                              {note::CellButton, 0, 1, (GridArg(7) << 16) | 1}}));
    EXPECT_FALSE(pane.isEditing()) << "a read-only cell does not open for edit";
}

}  // namespace
