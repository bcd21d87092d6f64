// The checked heap of the style sheets and the styled layout, in the engine arena, and the
// small services they share: byte scans, conversions, record files by key, name lists.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/style/style_records.h"

namespace zolva::engine::style {

// Check ids of a block header.
inline constexpr int16_t kLiveBlock = 1717;
inline constexpr int16_t kFreedBlock = 2323;
// The largest area a block may hand out.
inline constexpr int32_t kLargestArea = 65527;

// ssGetMemory: a zero-filled area of size bytes behind an 8-byte header (size + 8, 1717, 0),
// taken from the engine's work pool. 0 and message 3205 when there is no room (or the size is
// beyond kLargestArea).
StyleLink ssGetMemory(int32_t size);

// ssFreeMemory: releases a live block: 0. 0 for the link 0. A block released already gives the
// trace "ssFreeMemory: block already freed" and -1; any other link that is no live block the
// trace "ssFreeMemory: bad checkid" and -1; neither releases anything.
int16_t ssFreeMemory(StyleLink area);

// The number of live blocks of the heap.
int32_t ssLiveBlocks();

// The area of a link as bytes, nullptr for 0.
std::byte* ssBytes(StyleLink area, int32_t length);

// The typed record of a fresh zeroed block: link and record, or 0 and nullptr.
template <class R>
R* ssNew(StyleLink& link, int32_t extra = 0)
{
    link = ssGetMemory(static_cast<int32_t>(sizeof(R)) + extra);
    return styleRecord<R>(link);
}

// The trace channel of the styled layout: internal consistency errors, never a stop. The
// lines go to standard error, or to the sink when one is set (tests).
void ssTrace(std::string_view text);
void setStyleTraceSink(std::function<void(std::string_view)> sink);

// Byte scans; lengths and positions from 1, 0 = none.
int16_t ssScanNotEqual(int16_t length, const char* bytes, char c);
int16_t ssScanEqualBack(int16_t length, const char* bytes, char c);
void ssUpperCase(char* buffer, int16_t length);

// ssIntToText, ssRealToText: the value's digits without leading blanks ("(I8)", "(D12.2)").
int16_t ssIntToText(int16_t value, char* target);
int16_t ssRealToText(double value, char* target);

// ssPointsToUnits: points in the page block's UNITS.
double ssPointsToUnits(int16_t points);

// File keys and names.
void ssFileKey(std::string_view name, std::string_view type, char* key);
int16_t ssFileName(const char* name, const char* type, char* target);
int16_t ssReadRecord(int32_t recordNumber, const char* key, char* buffer);
int16_t ssWriteRecord(int32_t recordNumber, const char* key, const char* buffer, int16_t length);
// ssFindOnPath: 0 and the full path in target (zero-terminated, at most size - 1 characters),
// or 1 with target unchanged.
int16_t ssFindOnPath(char* target, int32_t size, std::string_view fileName);

// Name lists: a head of two links (first, last) and entries of length, position, next, text.
#pragma pack(push, 2)
struct SSNAMELIST {
    StyleLink first;
    StyleLink last;
};
struct SSNAMEENTRY {
    int16_t length;
    int16_t position;
    StyleLink next;
    char text[1];  // length bytes and a zero byte
};
#pragma pack(pop)
StyleLink ssNameListNew();
StyleLink ssNameListAdd(StyleLink list, int16_t length, const char* text);
StyleLink ssNameListFind(StyleLink list, int16_t length, const char* text);
void ssNameListFree(StyleLink list);

}  // namespace zolva::engine::style

extern "C" {
// Byte scans of the rest of the engine: first byte equal, last byte not equal (positions from
// 1, 0 = none).
int16_t _CVSCNEQ(int16_t length, const char* bytes, char c);
int16_t _CVSCNNEB(int16_t length, const char* bytes, char c);
// The position (from 1) of the first text of a null-ended array equal to text, 0 = none.
int16_t _LKPPTRARRAY(const char* const* array, const char* text);
// The engine's table search over the table: count entries of width bytes, length compared.
int32_t _CVLKP(const char* table, int16_t count, int16_t width, int16_t length, const char* key);
// Text to number: mode 1 a 32-bit integer, mode 3 a real (double) into target; 0 when the
// text converted.
int16_t _CCHARCV(int16_t mode, int16_t length, const char* text, void* target);
}
