// The collating sequence of the sort: the 256-byte table the engine installs with CMPSET and
// the key comparison CMPEXIT that applies it.
#include "engine/table/entry_points.h"

#include <algorithm>
#include <array>
#include <cstring>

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
