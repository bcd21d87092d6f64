// Packed decimal arithmetic on the engine's value slots, through 128-bit scaled integers.
#include "platform/engine/packed_decimal.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zolva::engine {

namespace {

constexpr size_t kMaxBytes = 16;
constexpr std::byte kOverflowByte{0xFF};

PackedInteger magnitudeOf(PackedInteger v)
{
    return v < 0 ? -v : v;
}

// limits[n]: the largest magnitude of n bytes, 10^(2n - 1) - 1.
constexpr std::array<PackedInteger, kMaxBytes + 1> limits = [] {
    std::array<PackedInteger, kMaxBytes + 1> l{};
    PackedInteger p = 10;
    for (size_t n = 1; n <= kMaxBytes; ++n) {
        l[n] = p - 1;
        p *= 100;
    }
    return l;
}();

// The two digits of a byte as 0 ... 99, -1 where a nibble is no digit.
constexpr std::array<int8_t, 256> byteDigits = [] {
    std::array<int8_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        t[b] = (b >> 4) > 9 || (b & 0xF) > 9 ? int8_t{-1} : static_cast<int8_t>((b >> 4) * 10 + (b & 0xF));
    return t;
}();

std::byte pairByte(unsigned pair)
{
    return std::byte{static_cast<unsigned char>(((pair / 10) << 4) | (pair % 10))};
}

// Writes magnitude into the n bytes at to: with withSign, the sign nibble and a digit in the last
// byte and two digits in each byte before it; without, two digits in each of the n bytes.
void putDigits(uint64_t magnitude, bool negative, std::byte* to, size_t n, bool withSign = true)
{
    size_t at = n;
    if (withSign) {
        to[--at] = std::byte{static_cast<unsigned char>((magnitude % 10) << 4 | (negative ? 0xDu : 0xCu))};
        magnitude /= 10;
    }
    while (at > 0) {
        to[--at] = pairByte(static_cast<unsigned>(magnitude % 100));
        magnitude /= 100;
    }
}

// The value of a packed number of 1 ... 9 bytes (at most 17 digits), or false for a bad digit or
// sign nibble and for the overflow pattern; all zero bytes read as zero.
bool smallValue(const std::byte* from, size_t n, int64_t& value)
{
    const auto last = std::to_integer<unsigned>(from[n - 1]);
    const unsigned sign = last & 0xF;
    if (sign < 0xA || (last >> 4) > 9) {
        for (size_t i = 0; i < n; ++i)
            if (from[i] != std::byte{0})
                return false;
        value = 0;
        return true;
    }
    uint64_t v = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const int8_t pair = byteDigits[std::to_integer<unsigned>(from[i])];
        if (pair < 0)
            return false;
        v = v * 100 + static_cast<uint64_t>(pair);
    }
    v = v * 10 + (last >> 4);
    value = sign == 0xD || sign == 0xB ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
}

}  // namespace

PackedInteger packedLimit(size_t bytes)
{
    return limits[std::clamp<size_t>(bytes, 1, kMaxBytes)];
}

std::optional<PackedInteger> packedToInteger(std::span<const std::byte> bytes)
{
    const size_t n = bytes.size();
    if (n == 0 || n > kMaxBytes)
        return std::nullopt;
    const auto last = std::to_integer<unsigned>(bytes[n - 1]);
    const unsigned sign = last & 0xF;
    if (sign < 0xA) {
        // No sign nibble: valid only as the cleared slot, which reads as zero.
        if (std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; }))
            return PackedInteger{0};
        return std::nullopt;
    }
    // Two digits a byte, up to 17 digits (9 bytes) in 64 bits, the rest carried on in 128.
    uint64_t low = 0;
    const size_t head = n > 9 ? n - 9 : 0;
    PackedInteger high = 0;
    for (size_t i = 0; i < head; ++i) {
        const int8_t pair = byteDigits[std::to_integer<unsigned>(bytes[i])];
        if (pair < 0)
            return std::nullopt;
        high = high * 100 + pair;
    }
    for (size_t i = head; i + 1 < n; ++i) {
        const int8_t pair = byteDigits[std::to_integer<unsigned>(bytes[i])];
        if (pair < 0)
            return std::nullopt;
        low = low * 100 + static_cast<uint64_t>(pair);
    }
    if ((last >> 4) > 9)
        return std::nullopt;
    low = low * 10 + (last >> 4);
    // The low part holds 2 (n - head - 1) + 1 digits.
    PackedInteger value = static_cast<PackedInteger>(low);
    if (head > 0)
        value += high * static_cast<PackedInteger>(limits[n - head] + 1);
    return sign == 0xD || sign == 0xB ? -value : value;
}

void markPackedOverflow(std::span<std::byte> bytes)
{
    std::fill(bytes.begin(), bytes.end(), kOverflowByte);
}

bool packedFromInteger(PackedInteger value, std::span<std::byte> bytes)
{
    const size_t n = bytes.size();
    if (n == 0 || n > kMaxBytes || magnitudeOf(value) > limits[n]) {
        markPackedOverflow(bytes);
        return false;
    }
    const bool negative = value < 0;
    const PackedInteger magnitude = magnitudeOf(value);
    if (magnitude <= PackedInteger{UINT64_MAX}) {
        putDigits(static_cast<uint64_t>(magnitude), negative, bytes.data(), n);
        return true;
    }
    // The sign in the last nibble, the digits leftwards from it, two a byte; 64-bit steps once
    // the rest fits.
    PackedInteger rest = magnitude;
    size_t at = n - 1;
    bytes[at] = std::byte{static_cast<unsigned char>((static_cast<unsigned>(rest % 10) << 4) | (negative ? 0xD : 0xC))};
    rest /= 10;
    while (at > 0 && rest > PackedInteger{UINT64_MAX}) {
        bytes[--at] = pairByte(static_cast<unsigned>(rest % 100));
        rest /= 100;
    }
    putDigits(static_cast<uint64_t>(rest), false, bytes.data(), at, false);
    return true;
}

bool packedToInteger64(std::span<const std::byte> bytes, int64_t& value)
{
    return !bytes.empty() && bytes.size() <= 9 && smallValue(bytes.data(), bytes.size(), value);
}

bool packedAdd(std::span<std::byte> accumulator, std::span<const std::byte> value, bool subtract)
{
    const size_t n = accumulator.size();
    if (n >= 1 && n <= 9 && value.size() == n) {
        // Up to 17 digits: the sum of two stays within 64 bits.
        int64_t a = 0, b = 0;
        if (!smallValue(accumulator.data(), n, a) || !smallValue(value.data(), n, b)) {
            markPackedOverflow(accumulator);
            return false;
        }
        const int64_t sum = subtract ? a - b : a + b;
        const uint64_t magnitude = sum < 0 ? 0 - static_cast<uint64_t>(sum) : static_cast<uint64_t>(sum);
        if (magnitude > static_cast<uint64_t>(limits[n])) {
            markPackedOverflow(accumulator);
            return false;
        }
        putDigits(magnitude, sum < 0, accumulator.data(), n);
        return true;
    }
    const auto a = packedToInteger(accumulator);
    const auto b = packedToInteger(value);
    if (!a || !b) {
        markPackedOverflow(accumulator);
        return false;
    }
    // Both magnitudes are below 10^31, so the sum cannot leave the 128-bit range.
    return packedFromInteger(subtract ? *a - *b : *a + *b, accumulator);
}

int packedCompare(std::span<const std::byte> a, std::span<const std::byte> b)
{
    const auto x = packedToInteger(a);
    const auto y = packedToInteger(b);
    if (!x || !y)
        return x ? -1 : (y ? 1 : 0);
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

bool packedSquare(std::span<std::byte> to, std::span<const std::byte> value, int32_t scale)
{
    const auto v = packedToInteger(value);
    // A magnitude of 2^63 or more would square past 128 bits; such a square (37 digits and more
    // before the scale is taken off) is an overflow for any slot short of the widest scales.
    if (!v || magnitudeOf(*v) >= (PackedInteger{1} << 63)) {
        markPackedOverflow(to);
        return false;
    }
    PackedInteger square = *v * *v;
    PackedInteger unit = 1;
    for (int32_t i = 0; i < std::clamp(scale, 0, 31); ++i)
        unit *= 10;
    square = (square + unit / 2) / unit;
    return packedFromInteger(square, to);
}

bool packedDivide(std::span<std::byte> value, int64_t divisor)
{
    const auto v = packedToInteger(value);
    if (!v) {
        markPackedOverflow(value);
        return false;
    }
    if (divisor == 0)
        return true;
    const PackedInteger d = divisor < 0 ? -PackedInteger{divisor} : PackedInteger{divisor};
    const PackedInteger m = (magnitudeOf(*v) * 2 + d) / (2 * d);
    return packedFromInteger(((*v < 0) != (divisor < 0)) ? -m : m, value);
}

}  // namespace zolva::engine
