// The collating sequence of the sort: the 256-byte table the engine installs with CMPSET and
// the key comparison CMPEXIT that applies it.
#include "engine/entry_points.h"
#include "engine/table/record_bytes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/blocks/engslots.h"
#include "engine/blocks/setopt.h"
#include "engine/library_frame.h"
#include "engine/table/key_bytes.h"
#include "engine/table/phases.h"
#include "platform/engine/root_arith.h"

namespace {

// Entry b is the collating weight of the byte value b; zero until a table is installed.
std::array<uint8_t, 256> collatingTable{};

}  // namespace

extern "C" {

void CMPSET(const uint8_t* table)
{
    if (table)
        std::copy(table, table + collatingTable.size(), collatingTable.begin());
}

int32_t CMPEXIT(const uint8_t* left, const uint8_t* right, const int32_t* count)
{
    if (!left || !right || !count || *count < 1)
        return 0;
    const auto n = static_cast<size_t>(*count);
    // Equal bytes are equal under any table; only keys that differ are translated.
    if (std::memcmp(left, right, n) == 0)
        return 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t l = collatingTable[left[i]];
        const uint8_t r = collatingTable[right[i]];
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

}  // extern "C"

// The comparisons of sort key values by data-type code. Each answers negative, 0 or positive for
// a against b before a level's direction is applied.
namespace zolva::engine::table {
namespace {

// The collating switch as the sort phase copied it.
bool collateAlphanumeric = false;

int32_t compareBytes(const std::byte* a, const std::byte* b, int32_t length)
{
    if (length < 1)
        return 0;
    return compareKeyBytes(a, b, length);
}

int32_t compareAlphanumeric(const std::byte* a, const std::byte* b, int32_t length)
{
    if (!collateAlphanumeric)
        return compareBytes(a, b, length);
    return CMPEXIT(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b), &length);
}

// Single precision by the sign bits first, then the bit patterns, reversed for two negatives.
int32_t compareSingleBits(const std::byte* a, const std::byte* b)
{
    const auto x = loadLittle<uint32_t>(a);
    const auto y = loadLittle<uint32_t>(b);
    const bool xn = (x >> 31) != 0;
    const bool yn = (y >> 31) != 0;
    if (xn != yn)
        return xn ? -1 : 1;
    const int32_t r = x < y ? -1 : (x > y ? 1 : 0);
    return xn ? -r : r;
}

// Packed decimal: the sign is the low nibble of the last byte (D and B negative); magnitudes are
// compared as unsigned bytes with that nibble cleared; +0 and -0 are equal.
int32_t comparePacked(const std::byte* a, const std::byte* b, int32_t length)
{
    if (length < 1)
        return 0;
    const auto last = static_cast<size_t>(length - 1);
    const auto na = static_cast<uint8_t>(a[last]) & 0x0F;
    const auto nb = static_cast<uint8_t>(b[last]) & 0x0F;
    const bool negA = na == 0x0D || na == 0x0B;
    const bool negB = nb == 0x0D || nb == 0x0B;
    int32_t magnitude = 0;
    for (size_t i = 0; i <= last; ++i) {
        auto x = static_cast<uint8_t>(a[i]);
        auto y = static_cast<uint8_t>(b[i]);
        if (i == last) {
            x &= 0xF0;
            y &= 0xF0;
        }
        if (x != y) {
            magnitude = x < y ? -1 : 1;
            break;
        }
    }
    if (negA == negB)
        return negA ? -magnitude : magnitude;
    if (magnitude == 0) {
        // Equal magnitudes with different signs: +0 = -0, otherwise the positive is greater.
        bool allZero = true;
        for (size_t i = 0; i <= last && allZero; ++i)
            allZero = (static_cast<uint8_t>(a[i]) & (i == last ? 0xF0 : 0xFF)) == 0;
        if (allZero)
            return 0;
    }
    return negA ? -1 : 1;
}

}  // namespace

bool keyOrdersAsBytes(int16_t type)
{
    switch (type) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 8:
            return false;
        case 5:
        case 6:
        case 7:
            return !collateAlphanumeric;
        default:
            return true;
    }
}

void loadCollatingSwitch()
{
    collateAlphanumeric = blockOf<SETOPT>(ENGSLOTS).collatingSwitch() == 1;
}

int32_t compareLoadKey(int16_t type, int32_t length, const std::byte* a, const std::byte* b)
{
    switch (type) {
        case 0:
        case 1: {
            const auto x = loadLittle<int32_t>(a);
            const auto y = loadLittle<int32_t>(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case 2:
            return compareSingleBits(a, b);
        case 3:
            return rtDoubleCmp(loadLittle<double>(a), loadLittle<double>(b));
        case 4:
            return comparePacked(a, b, length);
        case 5:
        case 6:
        case 7:
            return compareAlphanumeric(a, b, length);
        case 8: {
            const auto x = loadLittle<int16_t>(a);
            const auto y = loadLittle<int16_t>(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        default:
            return compareBytes(a, b, length);
    }
}

// The merge orders every level as the load did, so that strings merge in the order they were
// written: packed decimal by sign and magnitude, 16-bit integers signed, and the sequence level
// by its whole running count (lines of different records never fold).
int32_t compareMergeKey(int16_t type, int32_t length, const std::byte* a, const std::byte* b)
{
    if (type == 2)
        return rtSingleCmp(loadLittle<float>(a), loadLittle<float>(b));
    return compareLoadKey(type, length, a, b);
}

int32_t compareAppendKey(int16_t type, int32_t length, const std::byte* a, const std::byte* b)
{
    switch (type) {
        case 2:
            return rtSingleCmp(loadLittle<float>(a), loadLittle<float>(b));
        case 3:
            return rtDoubleCmp(loadLittle<double>(a), loadLittle<double>(b));
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            return compareBytes(a, b, length);
        default: {
            const auto x = loadLittle<int32_t>(a);
            const auto y = loadLittle<int32_t>(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
}

int32_t compareMinMax(int16_t type, int32_t length, const std::byte* a, const std::byte* b)
{
    // As the appended strings' keys, except that type 8 compares as an int32 here.
    if (type == 8) {
        const auto x = loadLittle<int32_t>(a);
        const auto y = loadLittle<int32_t>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return compareAppendKey(type, length, a, b);
}

}  // namespace zolva::engine::table
