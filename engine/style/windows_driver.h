// The Windows output driver: measures with the printer's fonts (or the screen's), names fonts
// and colours through the style library, and builds each styled line as the display records
// that the report viewer draws. Also the library's printer exports and _YDEBUG.
#pragma once

#include <cstdint>

#include "engine/style/driver_table.h"

namespace zolva::engine::style {

// The driver's operations, as ssdrv puts them into the table for driver kind 4.
const SSDRIVER& windowsDriver();

// The font metrics record of one font, size and style, in the checked heap, linked from the
// text attributes of every node that uses it.
#pragma pack(push, 2)
struct WinFontMetrics {
    int16_t height, ascent, descent, leading;  // points
    int16_t horizontalDpi;
    int16_t widths[256];        // device units, by code page 1252 character
    int16_t font, size, style;  // what the metrics are of
};
#pragma pack(pop)

// Display records.
inline constexpr uint8_t kControlRecord = 6;
inline constexpr uint8_t kTextRecord = 8;
inline constexpr uint8_t kRecordBackground = 1;
inline constexpr uint8_t kRecordMove = 2;
inline constexpr uint8_t kRecordLine = 3;
inline constexpr uint8_t kRecordImage = 6;
inline constexpr uint8_t kRecordRule = 7;
inline constexpr int kControlRecordBytes = 12;
inline constexpr int kTextRecordBytes = 22;

// Gives every node of the tree under root metrics for its font number, size and style,
// shared by the nodes with the same three; measured on the driver's device context.
void ssWinTreeMetrics(StyleLink root);
// Frees the metrics of the tree under root and clears the link of every node that shared them.
void ssWinFreeTreeMetrics(StyleLink root);

// The Windows paper-size code of a page-size index (0-42), -1 for none or outside the table.
int16_t ssWinPaperCode(int32_t pageSizeIndex);

// The number of display lines sent to the viewer since the driver opened.
int32_t ssWinLinesSent();

extern "C" {
// () -> the page-size index of the printer's paper, which also becomes the page block's.
__attribute__((visibility("default"))) int16_t _SSWIN_GETPRINTEROPTIONS();
// (0 portrait, 1 landscape) -> the printer's answer: 1 kept, 0 refused.
__attribute__((visibility("default"))) int16_t _SSWIN_SETORIENTATION(int16_t orientation);
// (page-size index) -> 0, or 3227 when the printer has no such paper.
__attribute__((visibility("default"))) int16_t _SSWIN_SETPAGESIZE(int16_t pageSizeIndex);
// (text) -> writes the text to the debug output and returns.
__attribute__((visibility("default"))) void _YDEBUG(const char* text);
}

}  // namespace zolva::engine::style
