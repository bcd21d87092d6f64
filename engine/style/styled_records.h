// The records of the styled layout that hang from the style page block: the column records
// SSCOLUMN and the column descriptors ColDesc. Links are arena offsets of the checked heap.
#pragma once

#include <cstdint>

#include "engine/style/style_records.h"

namespace zolva::engine::style {

inline constexpr int kMaxColumns = 128;
inline constexpr int kMaxTitlePieces = 6;

// Flags of a column record.
enum ColumnFlag : int16_t {
    kColGroupStart = 0x0001,
    kColAcrossFirst = 0x0002,
    kColAcrossLast = 0x0004,
    kColRepeatStart = 0x0008,
    kColPanelLast = 0x0010,
    kColField = 0x0020,
    kColAcross = 0x0040,
    kColPanelFirst = 0x0080,
    kColRowTotal = 0x0100,
    kColSqueeze = 0x0200,
    kColReplicated = 0x0400,
    kColRelative = 0x0800,
    kColAbsolute = 0x1000,
};

#pragma pack(push, 2)

// SSCOLUMN: one report column of the styled layout.
struct SSCOLUMN {
    int16_t width;
    int16_t minWidth;
    int16_t titlePos;
    int16_t titleLen;
    int16_t fieldKey;
    int16_t fieldFormat;
    int16_t x;
    int16_t displayIndex;
    int16_t field;
    StyleLink items;
    int16_t flags;
    int16_t subWidth;
    int16_t acrossSeq;
    int16_t acrossOffset;
    StyleLink cellText;
    int16_t cellLen;
    int16_t printNumber;
    int16_t sequence;
    int16_t position;
    int16_t rightGap;
    int16_t leftGap;
    int16_t squeezeWidth;
    int16_t titleCount;  // negative: the pieces belong to another record (ACROSS copies)
    int16_t titleLens[kMaxTitlePieces];
    StyleLink titleTexts[kMaxTitlePieces];
    int16_t numberWidth;
    int16_t signWidth;
    StyleLink lastNode;
    StyleLink prevNode;
    int16_t allCount;     // the running number over all objects ("C" count)
    int16_t acrossCount;  // the running number over the columns of the levels ("A" count)
};

// ColDesc: one column object of the request; kind 0 ends the table.
struct ColDesc {
    int16_t kind;
    int16_t value;
    int16_t value2;
    int16_t column;
    int16_t number;
};

#pragma pack(pop)

// The column records of the page block: record n (from 1) of cols, nullptr beyond 128 or
// before activation.
SSCOLUMN* ssColumn(int32_t n);
// The ColDesc entry i (from 0).
ColDesc* ssColDesc(int32_t i);

// Releases what the activation of a request took (sheet and parse, column records and their
// titles, ColDesc table), leaving every per-request link 0.
void ssReleaseStyledRequest();

}  // namespace zolva::engine::style

namespace zolva::engine::style {

inline constexpr int kMaxPanels = 99;

#pragma pack(push, 2)
// SSPANEL: one panel of the styled report, a part of it one page wide.
struct SSPANEL {
    uint8_t columns[kMaxColumns / 8];  // bit n (from 1) set: the panel prints column record n
    StyleLink pendingFirst;
    StyleLink pendingLast;
    int16_t leadFirst;
    int16_t leadLast;
    int16_t startX;
    int16_t width;
    int16_t firstCol;
    int16_t lastCol;
};
#pragma pack(pop)

// The panel table of the page block, entry i from 0; nullptr before ssPanels.
SSPANEL* ssPanel(int32_t i);

// ssSortPairs: a shell sort of n (key, value) pairs, gaps n/2, n/4 ... 1, ascending; mode 1
// by the key, mode 2 by the key and then the value.
void ssSortPairs(int32_t n, int16_t (*pairs)[2], int16_t mode);

// ssSequenceOrder: the display order from the columns' SEQUENCE values; columns without one
// take the lowest numbers left free, in column order.
int16_t ssSequenceOrder();

// ssColumnWidths: the width of every column from its field's FORMAT (a trailing sign part for
// the bracket and credit options), or its squeeze width; a column wider than the page is cut
// to it with message 3210. Squeezed columns keep the width their values were measured with.
// Columns before the repeated field groups are at least as wide as their titles (minWidth).
void ssColumnWidths();

// ssTypeHeight: the height of a line of the type (sort level and line number, -1 any): the
// height of "W" in the selected node's font with its top and bottom gaps, raised to that of
// every child that can apply to the same line.
int16_t ssTypeHeight(int16_t type, int16_t by, int16_t line);

// ssSubtotalHeights: subtotalHeight of the page block, the sum of the SUBTOTAL line heights of
// the sort levels (only those with a sub-total mark, when any level has one).
void ssSubtotalHeights();

// ssPanels: cuts the report into panels of at most the page width, repeating the leading
// sort columns; 0, 3211 (more than 99 panels) or 3212 (the repeated columns alone are too
// wide, also without repeating). Several panels with a driver other than Windows give 3218.
int16_t ssPanels();

}  // namespace zolva::engine::style
