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

// The byte offset of 4-byte unit u (from 1).
inline int64_t unitByte(int32_t u) { return 4 * (int64_t{u} - 1); }

}  // namespace zolva::engine::table
