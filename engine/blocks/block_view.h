// Views over the bytes of the engine's shared blocks: little-endian words and
// int32 at byte offsets, blank-padded texts and bit strings numbered from 1.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "engine/blocks/arena.h"

namespace zolva::engine {

// Little-endian loads and stores of 1, 2, 4 and 8 byte integers and of float and double values
// at any address (plain copies on a little-endian machine). The engine's records keep their
// numbers in this one form everywhere.
template <class T>
inline constexpr bool kLittleValue = (std::is_integral_v<T> &&
                                      (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8)) ||
                                     std::is_same_v<T, float> || std::is_same_v<T, double>;

template <class T>
T loadLittle(const std::byte* p)
{
    static_assert(kLittleValue<T>);
    if constexpr (std::is_floating_point_v<T>) {
        using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
        return std::bit_cast<T>(loadLittle<Bits>(p));
    } else if constexpr (std::endian::native == std::endian::little) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<uint64_t>(p[i]) << (8 * i);
        return static_cast<T>(v);
    }
}

template <class T>
void storeLittle(std::byte* p, T value)
{
    static_assert(kLittleValue<T>);
    if constexpr (std::is_floating_point_v<T>) {
        using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
        storeLittle<Bits>(p, std::bit_cast<Bits>(value));
    } else if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &value, sizeof value);
    } else {
        const auto v = static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
        for (size_t i = 0; i < sizeof(T); ++i)
            p[i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
    }
}

// Bit n (from 1) of a bit string: bit n is bit n - 1 counted from the high
// bit of each byte, bytes in address order. A bit beyond the string is clear.
inline bool testBit(std::span<const std::byte> bits, int32_t n)
{
    if (n < 1 || (n - 1) / 8 >= static_cast<int32_t>(bits.size()))
        return false;
    const auto mask = static_cast<std::byte>(0x80 >> ((n - 1) % 8));
    return (bits[static_cast<size_t>((n - 1) / 8)] & mask) != std::byte{0};
}

inline void changeBit(std::span<std::byte> bits, int32_t n, bool on)
{
    if (n < 1 || (n - 1) / 8 >= static_cast<int32_t>(bits.size()))
        return;
    const auto mask = static_cast<std::byte>(0x80 >> ((n - 1) % 8));
    auto& b = bits[static_cast<size_t>((n - 1) / 8)];
    b = on ? (b | mask) : (b & ~mask);
}

// The bytes [Lo, Hi) around an origin: a whole block (origin at its start,
// Lo = 0, Hi = its size), or one entry of a table whose fields the layout
// counts from a point inside the entry (a FLDTAB field starts 16 bytes before
// its point). Fixed offsets are checked at compile time; offsets computed at
// run time are checked against [Lo, Hi): a read outside answers 0 or blanks,
// a write outside changes nothing. A view without origin (a slot that was
// never filled) behaves the same way for every field.
template <int32_t Lo, int32_t Hi>
class ByteView {
    static_assert(Lo <= 0 && Hi > 0);

public:
    static constexpr int32_t kLow = Lo;
    static constexpr int32_t kHigh = Hi;

    ByteView() = default;
    explicit ByteView(std::byte* origin) : origin_(origin) {}

    bool valid() const { return origin_ != nullptr; }
    std::byte* origin() const { return origin_; }

    // The bytes [from, from + count), empty when not wholly inside the view.
    std::span<std::byte> bytes(int64_t from, int64_t count) const
    {
        if (!inside(from, count))
            return {};
        return {origin_ + from, static_cast<size_t>(count)};
    }
    void fillBytes(int64_t from, int64_t count, std::byte value)
    {
        auto b = bytes(from, count);
        std::fill(b.begin(), b.end(), value);
    }
    void zeroBytes(int64_t from, int64_t count) { fillBytes(from, count, std::byte{0}); }
    void blankBytes(int64_t from, int64_t count) { fillBytes(from, count, std::byte{' '}); }

protected:
    bool inside(int64_t from, int64_t count) const
    {
        return origin_ != nullptr && count >= 0 && from >= Lo && from + count <= Hi;
    }

    template <class T, int32_t Off>
    T get() const
    {
        static_assert(Off >= Lo && Off + static_cast<int32_t>(sizeof(T)) <= Hi, "field outside its block");
        return origin_ ? loadLittle<T>(origin_ + Off) : T{};
    }
    template <class T, int32_t Off>
    void set(T value)
    {
        static_assert(Off >= Lo && Off + static_cast<int32_t>(sizeof(T)) <= Hi, "field outside its block");
        if (origin_)
            storeLittle<T>(origin_ + Off, value);
    }

    template <class T>
    T getAt(int64_t off) const
    {
        return inside(off, sizeof(T)) ? loadLittle<T>(origin_ + off) : T{};
    }
    template <class T>
    void setAt(int64_t off, T value)
    {
        if (inside(off, sizeof(T)))
            storeLittle<T>(origin_ + off, value);
    }

    // Entry i (lo <= i <= hi) of a run of fields at base + stride * i; an index
    // outside the run reads 0 and writes nothing, whatever lies beside it.
    template <class T>
    T getIndexed(int64_t base, int64_t stride, int64_t i, int64_t lo, int64_t hi) const
    {
        return (i >= lo && i <= hi) ? getAt<T>(base + stride * i) : T{};
    }
    template <class T>
    void setIndexed(int64_t base, int64_t stride, int64_t i, int64_t lo, int64_t hi, T value)
    {
        if (i >= lo && i <= hi)
            setAt<T>(base + stride * i, value);
    }

    // Fixed texts: blank-padded, no terminator. A longer value is cut.
    template <int32_t Off, int32_t Len>
    std::string_view text() const
    {
        static_assert(Off >= Lo && Off + Len <= Hi && Len > 0, "text outside its block");
        return textAt(Off, Len);
    }
    template <int32_t Off, int32_t Len>
    void setText(std::string_view value)
    {
        static_assert(Off >= Lo && Off + Len <= Hi && Len > 0, "text outside its block");
        setTextAt(Off, Len, value);
    }
    std::string_view textAt(int64_t off, int32_t len) const
    {
        if (!inside(off, len))
            return {};
        return {reinterpret_cast<const char*>(origin_ + off), static_cast<size_t>(len)};
    }
    void setTextAt(int64_t off, int32_t len, std::string_view value)
    {
        if (!inside(off, len))
            return;
        const size_t n = std::min(value.size(), static_cast<size_t>(len));
        if (n > 0)
            std::memcpy(origin_ + off, value.data(), n);
        std::memset(origin_ + off + n, ' ', static_cast<size_t>(len) - n);
    }

    // A byte area of the layout, for texts and records read or written whole.
    template <int32_t Off, int32_t Len>
    std::span<std::byte> area() const
    {
        static_assert(Off >= Lo && Off + Len <= Hi && Len > 0, "area outside its block");
        return bytes(Off, Len);
    }

    // Bit n (from 1) of the Len-byte bit string at Off.
    template <int32_t Off, int32_t Len>
    bool bit(int32_t n) const
    {
        return testBit(area<Off, Len>(), n);
    }
    template <int32_t Off, int32_t Len>
    void setBit(int32_t n, bool on)
    {
        changeBit(area<Off, Len>(), n, on);
    }

private:
    std::byte* origin_ = nullptr;
};

// A whole block of Size bytes.
template <int32_t Size>
class BlockView : public ByteView<0, Size> {
public:
    static constexpr int32_t kSize = Size;
    BlockView() = default;
    explicit BlockView(std::byte* base) : ByteView<0, Size>(base) {}
    void clear() { this->zeroBytes(0, Size); }
};

}  // namespace zolva::engine
