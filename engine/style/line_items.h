// The records through which the styled page writer hands a line to an output driver: the line
// item SSITEM hanging from the column records, and the grid record of drawRule.
#pragma once

#include <cstdint>

#include "engine/style/style_records.h"

namespace zolva::engine::style {

// Item flags.
inline constexpr int16_t kItemRule = 0x02;
inline constexpr int16_t kItemRightAligned = 0x10;
inline constexpr int16_t kItemAbsolute = 0x20;
inline constexpr int16_t kItemNumeric = 0x40;
inline constexpr int16_t kItemDollar = 0x80;         // a leading "$" of a number, placed on its own
inline constexpr int16_t kItemSign = 0x100;          // the sign part of a number (" CR", ")")
inline constexpr int16_t kItemSignedNumber = 0x200;  // the digits of a number whose sign follows
// Item kinds.
inline constexpr uint8_t kItemBlankLine = 32;
inline constexpr uint8_t kItemContinuation = 33;

// Grid record flags.
inline constexpr int16_t kGridHorizontal = 0x01;
inline constexpr int16_t kGridVertical = 0x04;
inline constexpr int16_t kGridHeavy = 0x08;
inline constexpr int16_t kGridFill = 0x10;

// SSITEM: one text or space of a styled line, in the chain of its column record.
struct SSITEM {
    StyleLink text;
    int16_t length;
    int16_t width, height, ascent, lineGap;
    int16_t xOffset;
    int16_t rightOffset;
    uint8_t kind;
    uint8_t reserved;
    SSTEXTATTR fontCopy;  // the node's text attributes
    StyleLink font;       // the copy above
    int16_t flags;
    int16_t position;  // of an absolute item
    int16_t descIndex;
    StyleLink next;
};

// The grid record: points from the page's top-left corner.
struct SSGRID {
    int16_t flags;
    int16_t x1, y1, x2, y2;
    int32_t backColor;
};

}  // namespace zolva::engine::style
