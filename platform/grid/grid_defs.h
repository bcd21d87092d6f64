// The grid control's interface: its window class, the table definition and
// column descriptors it is given, the parameter blocks of its messages, the
// message numbers and the notification codes it sends to its owner.
#pragma once

#include <QFont>

#include <cstddef>
#include <cstdint>

class QWidget;

namespace zolva::grid {

// The blocks keep the fields and their order as the owners know them. The
// blocks that carry no pointer keep their byte offsets too (static_asserts);
// in those that carry one (cell block, table definition) a pointer takes the
// machine's width, so their later fields sit where the compiler puts them.

// The window class that TABLEINSTALL registers.
inline constexpr char kGridClassName[] = "GridPane-Table";

// Far procedure of the definition: (grid window, code, p1, p2, p3) → answer.
using GridArg = std::intptr_t;
using GridNotify = GridArg (*)(QWidget* grid, int code, GridArg p1, GridArg p2, GridArg p3);

// Column types (descriptor word +0).
inline constexpr std::int16_t kColumnText = 1;      // the field's bytes shown as text, edited in place
inline constexpr std::int16_t kColumnDropDown = 2;  // a text chosen from the column's drop-down list
inline constexpr std::int16_t kColumnOwner = 7;     // shown through notification 30, parsed through 31;
                                                    // a click sends 40
// Column access (descriptor word +4).
inline constexpr std::int16_t kColumnReadOnly = 1;
inline constexpr std::int16_t kColumnEditable = 2;

// Column descriptor, 44 bytes; also the record-heading column (WM_USER+72),
// whose type and length are ignored: the heading shows the record number
// from 1.
struct ColumnDescriptor {
    std::int16_t type = 0;      // +0  flag word: kColumnText, kColumnDropDown, kColumnOwner
    std::int16_t reserved = 0;  // +2
    std::int16_t access = 0;    // +4  kind word: kColumnReadOnly or kColumnEditable
    std::int16_t width = 0;     // +6  display width in characters
    std::int16_t shown = 0;     // +8  1 shown, 0 hidden (WM_USER+19 changes it)
    std::int16_t offset = 0;    // +10 offset of the column's bytes in a record
    std::int16_t length = 0;    // +12 their length
    char title[30] = {};        // +14 the heading, zero-terminated
};
static_assert(sizeof(ColumnDescriptor) == 44);
static_assert(offsetof(ColumnDescriptor, offset) == 10 && offsetof(ColumnDescriptor, title) == 14);

// Column-information block, 46 bytes (WM_USER+28): the column's descriptor
// as the grid holds it now, then its width in pixels.
struct ColumnInfo {
    ColumnDescriptor column;      // +0; the shown flag is the word at +8
    std::int16_t pixelWidth = 0;  // +44
};
static_assert(sizeof(ColumnInfo) == 46 && offsetof(ColumnInfo, column.shown) == 8);

// Style bits (definition word +0) that this grid reads; the others are kept.
inline constexpr std::uint16_t kStyleEditable = 0x0001;     // cells may be edited; an empty row follows the last record
inline constexpr std::uint16_t kStyleMultiSelect = 0x0002;  // more than one record may be selected

// The table definition (38 bytes where pointers take 32 bits).
struct TableDef {
    std::uint16_t style = 0;                    // +0
    std::uint16_t style2 = 0;                   // +2
    std::uint16_t reserved4 = 0;                // +4
    std::uint16_t reserved6 = 0;                // +6
    QFont font;                                 // +8  the font the grid draws with
    std::uint32_t bufferSize = 0;               // +10 record buffer in bytes: how many records the grid keeps
    GridNotify notify = nullptr;                // +14 the notification procedure
    std::uint32_t reserved18 = 0;               // +18
    std::int32_t recordLimit = 0;               // +22 most records the grid takes (0: no limit below 2^31)
    std::uint32_t reserved26 = 0;               // +26
    std::uint16_t recordSize = 0;               // +30 bytes per record
    std::uint16_t columnCount = 0;              // +32
    const ColumnDescriptor* columns = nullptr;  // +34 columnCount descriptors, the owner's
};

// Cell/record block (16 bytes with 32-bit pointers). In notifications 10
// and 11 the two words after the record say whether the cell (+6) and the
// record (+8) were changed since the record was entered.
struct CellBlock {
    std::int16_t column = 0;          // +0
    std::int32_t record = 0;          // +2 from 0
    std::int16_t cellModified = 0;    // +6
    std::int16_t recordModified = 0;  // +8
    void* buffer = nullptr;           // +10 a record (or cell) buffer, or a colour block
};

// Selection block, 8 bytes.
struct SelectionBlock {
    std::int16_t zero = 0;    // +0
    std::int32_t record = 0;  // +2
    std::int16_t state = 0;   // +6 1 selected, 0 not
};

// Colour block, 12 bytes; colours are 0x00BBGGRR.
struct ColourBlock {
    std::int16_t one = 1;          // +0
    std::int16_t alsoOne = 1;      // +2
    std::uint32_t background = 0;  // +4
    std::uint32_t text = 0;        // +8
};
static_assert(sizeof(ColourBlock) == 12 && offsetof(ColourBlock, text) == 8);

// Count block, 6 bytes.
struct CountBlock {
    std::int32_t count = 0;  // +0
    std::int16_t unused = 0;
};

// The block that p1 of notifications 30 and 31 points to; the grid owns it.
struct FormatBlock {
    std::int32_t record = 0;      // +0
    std::int16_t column = 0;      // +4
    std::int16_t unused = 0;      // +6
    std::int16_t outputSize = 0;  // +8 bytes of the output text (30 only), its terminator included
};
static_assert(offsetof(FormatBlock, column) == 4 && offsetof(FormatBlock, outputSize) == 8);

// Messages: the grid's message entry takes (message, wParam, lParam) and
// answers as each line says; "0 / error" is 0 on success, else one of the
// error codes below.
inline constexpr unsigned WM_USER = 0x0400;
inline constexpr unsigned WM_SETREDRAW = 0x000B;  // wParam 0 redraw off (changes gathered), 1 on
inline constexpr unsigned WM_COPY = 0x0301;       // the selected records, else the current one, to the clipboard
inline constexpr unsigned WM_PASTE = 0x0302;      // clipboard records over the current record on (52, 53)
namespace msg {
inline constexpr unsigned SetTableDef = WM_USER + 10;       // lParam TableDef*: 0 / kErrBadDefinition, kErrTooLarge
inline constexpr unsigned SetCurCell = WM_USER + 12;        // CellBlock*: 0 / error; sends no notification
inline constexpr unsigned GetCurCell = WM_USER + 13;        // CellBlock* filled: 0, kErrNoCell before the definition
inline constexpr unsigned AddRecord = WM_USER + 14;         // wParam count, CellBlock* (buffer, or none: fetched
                                                            // through 20 when shown): 0 / kErrLimit
inline constexpr unsigned InsertRecord = WM_USER + 15;      // CellBlock* (record, buffer): 0 / error
inline constexpr unsigned DeleteRecord = WM_USER + 16;      // CellBlock* (record): 0 / error
inline constexpr unsigned DeleteAllRecords = WM_USER + 17;  // 0
inline constexpr unsigned ShowColumn = WM_USER + 19;        // wParam column, lParam 1 show / 0 hide: 0 / error
inline constexpr unsigned SetRecord = WM_USER + 20;         // CellBlock* (record, buffer): 0 / error
inline constexpr unsigned GetRecord = WM_USER + 21;         // CellBlock* (record, buffer): 0 / error
inline constexpr unsigned GetRecordCount = WM_USER + 22;    // CountBlock*: the count
inline constexpr unsigned GetColumnInfo = WM_USER + 28;     // wParam column, ColumnInfo*: 0 / error
inline constexpr unsigned GetPartWindow = WM_USER + 30;     // wParam column, QWidget** ← its edit: 0 / error
inline constexpr unsigned GetListWindow = WM_USER + 31;     // wParam column, QWidget** ← its drop-down list
                                                            // (a QComboBox): 0 / error (none)
inline constexpr unsigned GetCell = WM_USER + 34;           // CellBlock*: the field's bytes into buffer: 0 / error
inline constexpr unsigned SetCell = WM_USER + 35;           // CellBlock*: the field's bytes from buffer: 0 / error
inline constexpr unsigned GetSelCount = WM_USER + 42;       // CountBlock*: the count
inline constexpr unsigned ClearSelection = WM_USER + 44;    // 0
inline constexpr unsigned GetSelRecords = WM_USER + 46;     // wParam room, int32_t* ← record numbers: how many
inline constexpr unsigned EndEdit = WM_USER + 47;           // ends a cell edit, storing its text: 0, or the refusal
inline constexpr unsigned CanPaste = WM_USER + 48;  // 1 when the grid is editable and the clipboard holds records
inline constexpr unsigned SetRecordSelected = WM_USER + 50;  // SelectionBlock*: 0 / error
inline constexpr unsigned SetColors = WM_USER + 54;          // ColourBlock*: the grid's colours; 0
inline constexpr unsigned SetRecordColors = WM_USER + 58;    // CellBlock* (record, buffer → ColourBlock): 0 / error
inline constexpr unsigned HasLayoutValue = WM_USER + 62;     // 1 once the grid has a definition
inline constexpr unsigned SetLayoutValue = WM_USER + 64;     // wParam: the first column shown at the left
inline constexpr unsigned GetLayoutValue = WM_USER + 65;     // int32_t* ← that column
inline constexpr unsigned RedrawCell = WM_USER + 70;         // wParam column, lParam record
inline constexpr unsigned RedrawRecord = WM_USER + 71;       // lParam record
inline constexpr unsigned SetHeadingColumn = WM_USER + 72;   // ColumnDescriptor*: the record-heading column
}  // namespace msg

// Error answers.
inline constexpr int kErrBadDefinition = 1;  // record size 0, no columns, or a column outside the record
inline constexpr int kErrNoCell = 2;         // no such record or column; no definition yet
inline constexpr int kErrLimit = 3;          // the record limit is reached
inline constexpr int kErrTooLarge = 4;       // more columns or a larger record than the grid takes

// Notifications through the definition's procedure: when each is sent, what
// p1, p2 and p3 carry, and what an answer does.
namespace note {
// Leaving the edited empty row after the last record: p1 its number, p2 an
// int32_t* for the record's number, p3 the record. 0 adds the record to the
// grid; any other answer keeps the cell.
inline constexpr int RecordChanged = 1;
// A cell's edit was stored into the record: p1 the column.
inline constexpr int CellEdited = 2;
// Before the current cell moves (keys, clicks, paste): p1 the old cell
// (CellBlock*, with its changed words), p2 the new one. 3 (any answer but 0)
// keeps the old cell.
inline constexpr int LeaveCell = 10;
// After the current cell moved: p1 the old cell (record −1 when there was
// none), p2 the new one.
inline constexpr int EnterCell = 11;
// The top record shown changed (scrolling): p1 the new top record.
inline constexpr int TopRowChanged = 12;
// Records the grid does not hold are needed (drawn, read): p1 the first,
// p2 the end (one past the last), p3 a buffer for them in order. Any
// answer but 0: they show empty.
inline constexpr int FetchRecords = 20;
// A cell of a kColumnOwner column is drawn or edited: p1 a FormatBlock*,
// p2 the field's bytes, p3 the output text (zero-terminated, outputSize
// bytes), which holds the bytes as text when the owner leaves it.
inline constexpr int FormatCell = 30;
// After an edit, once the text was stored into the field as it stands
// (zero-filled): p1 a FormatBlock*, p2 the field's bytes to replace, p3 the
// zero-terminated text. Any answer but 0 keeps the field as it was before
// and the edit open.
inline constexpr int ParseCell = 31;
// A click, Space or Enter on a cell of a kColumnOwner column: p1 the
// record, p2 the column, p3 the column type in the high word and a flag in
// the low one (0 the mouse, 1 a key).
inline constexpr int CellButton = 40;
// The record heading was clicked: p1 the record, p2 1 a click, 7 a double
// click, p3 1 with Shift or Ctrl, else 0.
inline constexpr int RowEvent = 42;
// A cell edit: p1 1 begun, 3 ended with its text stored, 4 cancelled; p2 0.
inline constexpr int EditEvent = 44;
// WM_PASTE: before, p1 the count, p2 the first record (any answer but 0
// refuses the paste); after, the same.
inline constexpr int PasteBegin = 52;
inline constexpr int PasteDone = 53;
// Codes 13 to 15, 21, 41, 43, 45, 50 and 51 have handlers in the owner's
// wrapper; this grid does not send them.
}  // namespace note

// The fixed-pitch font a definition starts with.
QFont stockFixedFont();

// Registers and withdraws the window class (0 when it succeeded).
int TABLEINSTALL();
int TABLEUNINSTALL();
bool isGridClassRegistered();

// Makes a grid window of the registered class under parent; null when the
// class is not registered.
QWidget* createGridWindow(QWidget* parent);

// The grid's message entry: answers as the message's line says; 0 for a
// window that is no grid.
GridArg sendGridMessage(QWidget* grid, unsigned message, std::uintptr_t wParam, GridArg lParam);

// Sets the heading of a column (0 / error).
int TABLESETCOLHEADING(QWidget* grid, int column, const char* text);
// The first column from firstColumn on whose heading equals text; −1 when none.
int TABLEFINDCOLHEADING(QWidget* grid, const char* text, int firstColumn);

}  // namespace zolva::grid
