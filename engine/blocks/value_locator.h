// Value locators: the int32 by which the engine designates one value of a row,
// with its marks and its type-and-length tag. Both the report engine and the
// engine's formatted write use this one encoding.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/blocks/arena.h"

namespace zolva::engine {

// Layout of a locator (engine bit numbers count from 1 at the high bit of the
// first byte of the little-endian int32, so bits 25-32 are the top byte):
//   0x80000000  bit 25  repeat: the value equals the one above, print blank
//   0x40000000  bit 26  the value is not present
//   0x20000000  bit 27  order mark (key copies of NOPRINT sort fields)
//   0x1F000000          tag: type code (0-3) + 4 x value length (0-7)
//   0x00800000  bit 17  show the missing symbol
//   0x007FFFFF          arena offset of the value
// The "show missing" mark would be bit 28 (0x10 of the top byte), but that
// bit is also the high bit of the tag's length, so it lives just below the
// top byte instead, and values a locator reaches lie in the first 8 MiB of
// the arena. Set and test it only through these functions, never as bit 28.
using ValueLocator = int32_t;

inline constexpr uint32_t kLocatorRepeat = 0x80000000u;
inline constexpr uint32_t kLocatorNotPresent = 0x40000000u;
inline constexpr uint32_t kLocatorOrder = 0x20000000u;
inline constexpr uint32_t kLocatorTagMask = 0x1F000000u;
inline constexpr int kLocatorTagShift = 24;
inline constexpr uint32_t kLocatorShowMissing = 0x00800000u;
inline constexpr uint32_t kLocatorOffsetMask = 0x007FFFFFu;
inline constexpr uint32_t kLocatorMarkMask = kLocatorRepeat | kLocatorNotPresent | kLocatorOrder | kLocatorShowMissing;

// Every place a locator can reach lies below this arena offset.
inline constexpr int32_t kLocatorWindowBytes = 8 * 1024 * 1024;

// A locator of the value at an arena offset, without marks or tag; 0 when the
// offset is not a place inside the locator window.
constexpr ValueLocator makeLocator(ArenaOffset place)
{
    if (place < Arena::kFirstPlace || place >= kLocatorWindowBytes)
        return 0;
    return static_cast<ValueLocator>(place);
}

constexpr ArenaOffset locatorPlace(ValueLocator locator)
{
    return static_cast<ArenaOffset>(static_cast<uint32_t>(locator) & kLocatorOffsetMask);
}

// The same locator pointed at another place; marks and tag stay. 0 when the
// place is outside the window.
constexpr ValueLocator repointLocator(ValueLocator locator, ArenaOffset place)
{
    if (makeLocator(place) == 0)
        return 0;
    return static_cast<ValueLocator>((static_cast<uint32_t>(locator) & ~kLocatorOffsetMask) |
                                     static_cast<uint32_t>(place));
}

constexpr bool hasMark(ValueLocator locator, uint32_t mark)
{
    return (static_cast<uint32_t>(locator) & mark) != 0;
}

constexpr ValueLocator withMark(ValueLocator locator, uint32_t mark, bool on = true)
{
    const uint32_t m = mark & kLocatorMarkMask;
    const auto v = static_cast<uint32_t>(locator);
    return static_cast<ValueLocator>(on ? (v | m) : (v & ~m));
}

// The tagger's type code of a data type: 1 int32 and 4 packed -> 0,
// 3 double and 8 -> 1, 2 single -> 2, 6 alphanumeric -> 3, others 0.
constexpr int32_t locatorTypeCode(int32_t dataType)
{
    switch (dataType) {
        case 2:
            return 2;
        case 3:
            return 1;
        case 6:
            return 3;
        case 8:
            return 1;
        default:
            return 0;
    }
}

// The tag of a value of a data type and length (the length counts up to 7).
constexpr uint32_t locatorTag(int32_t dataType, int32_t length)
{
    const int32_t len = std::clamp(length, 0, 7);
    return static_cast<uint32_t>(locatorTypeCode(dataType) + 4 * len) << kLocatorTagShift;
}

// The locator with its tag set for a data type and length. The tag replaces
// any tag the locator had: tagging a locator twice must not add up codes.
constexpr ValueLocator withTag(ValueLocator locator, int32_t dataType, int32_t length)
{
    return static_cast<ValueLocator>((static_cast<uint32_t>(locator) & ~kLocatorTagMask) |
                                     locatorTag(dataType, length));
}

constexpr int32_t locatorTagTypeCode(ValueLocator locator)
{
    return static_cast<int32_t>((static_cast<uint32_t>(locator) & kLocatorTagMask) >> kLocatorTagShift) & 3;
}

constexpr int32_t locatorTagLength(ValueLocator locator)
{
    return static_cast<int32_t>((static_cast<uint32_t>(locator) & kLocatorTagMask) >> kLocatorTagShift) >> 2;
}

}  // namespace zolva::engine
