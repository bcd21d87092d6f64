// The styled print pass and its writers: the item pool of the styled cells, the placement of
// formatted values as cells, the page writer that turns the cells of a line into one text per
// panel and keeps the texts until the page ends, and the heading line record.
#pragma once

#include <cstdint>
#include <span>
#include <vector>
#include <string_view>

#include "engine/style/driver_table.h"
#include "engine/style/line_items.h"
#include "engine/style/style_records.h"
#include "engine/style/styled_records.h"
#include "engine/style/style_tree.h"
#include "platform/engine/row_format.h"

namespace zolva::engine::style {

// Element types beside those of styled_hooks.h.
inline constexpr int16_t kTypeTabHeading = 3;
inline constexpr int16_t kTypeTabFooting = 4;
inline constexpr int16_t kTypeHeading = 5;
inline constexpr int16_t kTypeFooting = 6;
inline constexpr int16_t kTypeSubhead = 7;
inline constexpr int16_t kTypeSubfoot = 8;
inline constexpr int16_t kTypeAcrossTitle = 12;
inline constexpr int16_t kTypeRule = 19;

// Bits of the element-type flags.
inline constexpr int16_t kTypeColumns = 0x01;
inline constexpr int16_t kTypeBlock = 0x02;
inline constexpr int16_t kTypeNumeric = 0x20;
inline constexpr int16_t kTypePageLevel = 0x100;

// The flags of element type t (0 for none and for types without flags).
int16_t ssTypeFlagsOf(int32_t type);

// The node of a query in the page block's tree; nullptr without a tree.
SSNODE* ssLookUp(const SSNODE& query);
// The node of TYPE=type alone, and its grids.
SSNODE* ssTypeNode(int16_t type);
bool ssTypeHasGrid(int16_t type);
int16_t ssTypeHGrid(int16_t type);
int16_t ssTypeVGrid(int16_t type);

// Measures text with the attributes of node (the driver's defaults without one).
SSMEASURE ssMeasureText(std::string_view text, const SSNODE* node, int16_t what);
// The number of characters of text that fit in room points with a "!" after them (0 when not
// even one does).
int16_t ssFitWithMark(std::string_view text, const SSNODE* node, int16_t room);

// --- item pool -----------------------------------------------------------------------------
// The longest text an item holds.
inline constexpr int16_t kItemTextRoom = 512;
// ssNewItem: a cleared item from the free list (or the heap), appended to the chain of column
// record n (from 1) when n > 0; nullptr when there is no memory.
SSITEM* ssNewItem(int32_t n);
// Sets the item's text (cut to kItemTextRoom) and its font copy from node.
void ssSetItemText(SSITEM& item, std::string_view text, const SSNODE* node);
std::string_view ssItemText(const SSITEM& item);
// Appends an item that is on no chain to column n's chain.
void ssAppendItem(int32_t n, SSITEM& item);
// ssReleaseItems: every column's chain back onto the free list; ssFreeItems: and the free list
// back to the heap.
void ssReleaseItems();
void ssFreeItems();
// ssBlankItems: an empty item in each column first..last (from 0, display order).
void ssBlankItems(int32_t first, int32_t last);
// ssColumnsWidth: leftGap + width + rightGap of the columns first..last (from 0, display order);
// without withLastGap the last one's rightGap is left out.
int32_t ssColumnsWidth(int32_t first, int32_t last, bool withLastGap);
// The column record in display position i (from 0).
SSCOLUMN* ssDisplayColumn(int32_t i);
// The record number (from 1) of the column in display position i.
int32_t ssDisplayRecord(int32_t i);

// --- cells -----------------------------------------------------------------------------------
// ssRegisterCells: the written fields of a line as cells of the columns from firstColumn
// (1-based) less columnBase, the element type in the code's low byte.
void ssRegisterCells(std::span<const FieldDescriptor> fields, std::string_view line, int16_t firstColumn,
                     int16_t columnBase, int32_t elementCode);
// The fields of the last line registered (all of them, also those past the last column), with
// its first column: an OVER row's later lines are cut from them.
struct RegisteredCells {
    std::vector<FieldDescriptor> fields;
    int16_t firstColumn = 1;
    int16_t columnBase = 0;
};
const RegisteredCells& ssLastCells();
// The fields a FORMAT of nH, nX, Aw and Iw items wrote into line for values.
int32_t ssTextFields(std::string_view format, int32_t written, std::span<FieldDescriptor> fields);

// --- page writer -----------------------------------------------------------------------------
// ssPanelLine: the current line from column first to last (from 0) through ssWriteLine, with
// the carriage control of the page; mode 1 = heading mode.
void ssPanelLine(int32_t first, int32_t last, int32_t mode);
// ssWriteLine: the line's texts per panel, kept until the page ends; the height used.
int32_t ssWriteLine(char carriageControl, int32_t first, int32_t last, bool wholeLine);
void ssStyledEndPage();
void ssStyledStartPage();
// ssEndPrint: the last page and the release of the pass's memory.
void ssEndPrint(int32_t message);
// ssPlainText (mode 1): the items of the panel's columns joined by the separator.
int32_t ssPlainText(char* buffer, int32_t room, int32_t panel);

// --- line writers (styled only) --------------------------------------------------------------
void ssStyledTableLine();
void ssStyledBlankLine(int16_t type, bool pageTest);
void ssStyledColumnTitles();
void ssStyledRule(int32_t kind);
void ssStyledTotalLine(std::string_view label, std::span<const ValueLocator> values, std::span<char> line,
                       std::string_view format, int32_t& counter, int16_t level, int32_t elementCode);

// The styled print pass (ssTabPrint while active).
void ssStyledTabPrint();

// The heading exports' line record.
#pragma pack(push, 2)
struct SSHDCONTEXT {
    StyleLink first;
    StyleLink last;
    int16_t x;
    int16_t height;
    int16_t textCount;
    int16_t fieldCount;
    StyleLink node;
};
#pragma pack(pop)

}  // namespace zolva::engine::style

// The heading exports the engine's heading formatter calls (arguments by reference).
extern "C" {
zolva::engine::style::SSHDCONTEXT* SSHDINIT();
int16_t SSHDTEXT(zolva::engine::style::SSHDCONTEXT* line, const int32_t* length, const char* text,
                 const int16_t* untrimmed, const int16_t* kind);
int16_t SSHDDATA(zolva::engine::style::SSHDCONTEXT* line);
int16_t SSHDSPOT(zolva::engine::style::SSHDCONTEXT* line, const int16_t* unused, const int16_t* position,
                 const int32_t* relative);
void SSHDSKIP(const int16_t* unused1, const int16_t* unused2);
int16_t SSHDEND(zolva::engine::style::SSHDCONTEXT* line, const int16_t* flag, const int16_t* kind);
// The panel line writers as other modules call them: line, length, carriage control, flags.
// The carriage control replaces the line's first character.
void SSTBPN(const char* line, const int32_t* length, const char* carriageControl, const int32_t* flags);
void SSHDPN(const char* line, const int32_t* length, const char* carriageControl, const int32_t* flags);
}

extern "C" {
// ZVVB as other modules call it, every argument by reference: count texts (zero-terminated)
// or, with a negative count, -count value locators; written holds the room of line on entry
// and the written length on return; format is zero-terminated; formatStatus receives the
// formatted write's status.
int32_t ZVVB(const int32_t* count, const void* values, int32_t* written, char* line, const char* format,
             int32_t* formatStatus, const int16_t* firstColumn, const int16_t* columnBase, const int32_t* elementCode);
}
