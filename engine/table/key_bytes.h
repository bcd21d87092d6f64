// The sort's comparison of keys that order as plain unsigned bytes, inline for the load and the
// merge, and which keys those are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zolva::engine::table {

// Whether compareLoadKey and compareMergeKey order keys of a data-type code as unsigned bytes
// (alphanumeric codes without the collating table of SETOPT's collating switch, and the codes they do not
// name); as loadCollatingSwitch last read the switch.
bool keyOrdersAsBytes(int16_t type);

// Negative, 0 or positive as a orders before, equal to or after b, as unsigned bytes; eight
// bytes, then four, at a time (a word loaded big-end first orders as its bytes do).
inline int32_t compareKeyBytes(const std::byte* a, const std::byte* b, int32_t length)
{
    int32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            x = __builtin_bswap64(x);
            y = __builtin_bswap64(y);
            return x < y ? -1 : 1;
        }
    }
    if (i + 4 <= length) {
        uint32_t x, y;
        std::memcpy(&x, a + i, 4);
        std::memcpy(&y, b + i, 4);
        if (x != y) {
            x = __builtin_bswap32(x);
            y = __builtin_bswap32(y);
            return x < y ? -1 : 1;
        }
        i += 4;
    }
    for (; i < length; ++i)
        if (a[i] != b[i])
            return static_cast<uint8_t>(a[i]) < static_cast<uint8_t>(b[i]) ? -1 : 1;
    return 0;
}

}  // namespace zolva::engine::table
