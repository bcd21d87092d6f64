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
