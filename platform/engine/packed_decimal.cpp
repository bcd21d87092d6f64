// Packed decimal arithmetic on the engine's value slots, through 128-bit scaled integers.
#include "platform/engine/packed_decimal.h"

#include <algorithm>

namespace zolva::engine {

namespace {

constexpr size_t kMaxBytes = 16;
constexpr std::byte kOverflowByte{0xFF};

PackedInteger magnitudeOf(PackedInteger v)
{
    return v < 0 ? -v : v;
}

}  // namespace

PackedInteger packedLimit(size_t bytes)
{
    PackedInteger limit = 1;
    const size_t digits = std::min(bytes, kMaxBytes) * 2 - 1;
    for (size_t i = 0; i < digits; ++i)
        limit *= 10;
    return limit - 1;
}

std::optional<PackedInteger> packedToInteger(std::span<const std::byte> bytes)
{
    if (bytes.empty() || bytes.size() > kMaxBytes)
        return std::nullopt;
    if (std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; }))
        return PackedInteger{0};
    PackedInteger value = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = std::to_integer<unsigned>(bytes[i]);
        const unsigned high = b >> 4;
        const unsigned low = b & 0xF;
        if (high > 9)
            return std::nullopt;
        value = value * 10 + high;
        if (i + 1 < bytes.size()) {
            if (low > 9)
                return std::nullopt;
            value = value * 10 + low;
        } else {
            if (low < 0xA)
                return std::nullopt;
            if (low == 0xD || low == 0xB)
                value = -value;
        }
    }
    return value;
}

void markPackedOverflow(std::span<std::byte> bytes)
{
    std::fill(bytes.begin(), bytes.end(), kOverflowByte);
}

bool packedFromInteger(PackedInteger value, std::span<std::byte> bytes)
{
    if (bytes.empty() || bytes.size() > kMaxBytes || magnitudeOf(value) > packedLimit(bytes.size())) {
        markPackedOverflow(bytes);
        return false;
    }
    const bool negative = value < 0;
    PackedInteger rest = magnitudeOf(value);
    std::fill(bytes.begin(), bytes.end(), std::byte{0});
    // Nibbles from the right: the sign, then the digits; a zero is positive.
    size_t nibble = 0;
    const auto put = [&](unsigned v) {
        const size_t at = bytes.size() - 1 - nibble / 2;
        bytes[at] |= std::byte{static_cast<unsigned char>(nibble % 2 == 0 ? v : v << 4)};
        ++nibble;
    };
    put(negative ? 0xD : 0xC);
    while (rest != 0) {
        put(static_cast<unsigned>(rest % 10));
        rest /= 10;
    }
    return true;
}

bool packedAdd(std::span<std::byte> accumulator, std::span<const std::byte> value, bool subtract)
{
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
