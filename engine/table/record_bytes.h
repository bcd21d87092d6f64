// Values at any byte of a sort record, a page or a block, and the byte offset of a unit: the
// sort's records are laid out in 4-byte units counted from 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/blocks/block_view.h"

namespace zolva::engine::table {

// The int32 sum (or difference) of the accumulator and a value, in place: a sum that leaves the 4
// bytes keeps the overflow mark (INT32_MIN) rather than a wrapped sum, as does a mark added.
inline void addInteger(std::byte* accumulator, const std::byte* value, bool subtract)
{
    constexpr int32_t kMark = INT32_MIN;
    const int32_t a = loadLittle<int32_t>(accumulator);
    const int32_t b = loadLittle<int32_t>(value);
    const int64_t sum = subtract ? int64_t{a} - b : int64_t{a} + b;
    const bool overflow = a == kMark || b == kMark || sum <= kMark || sum > INT32_MAX;
    storeLittle<int32_t>(accumulator, overflow ? kMark : static_cast<int32_t>(sum));
}

// The byte offset of 4-byte unit u (from 1).
inline int64_t unitByte(int32_t u)
{
    return 4 * (int64_t{u} - 1);
}

}  // namespace zolva::engine::table
