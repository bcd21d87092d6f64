// Values at any byte of a sort record, a page or a block, and the byte offset of a unit: the
// sort's records are laid out in 4-byte units counted from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zolva::engine::table {

template <class T>
T load(const std::byte* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void store(std::byte* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// The int32 sum (or difference) of the accumulator and a value, in place: a sum that leaves the 4
// bytes keeps the overflow mark (INT32_MIN) rather than a wrapped sum, as does a mark added.
inline void addInteger(std::byte* accumulator, const std::byte* value, bool subtract)
{
    constexpr int32_t kMark = INT32_MIN;
    const int32_t a = load<int32_t>(accumulator);
    const int32_t b = load<int32_t>(value);
    const int64_t sum = subtract ? int64_t{a} - b : int64_t{a} + b;
    const bool overflow = a == kMark || b == kMark || sum <= kMark || sum > INT32_MAX;
    store<int32_t>(accumulator, overflow ? kMark : static_cast<int32_t>(sum));
}

// The byte offset of 4-byte unit u (from 1).
inline int64_t unitByte(int32_t u) { return 4 * (int64_t{u} - 1); }

}  // namespace zolva::engine::table
