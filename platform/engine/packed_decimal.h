// Packed decimal arithmetic on the engine's value slots: exact sums, compares and squares of
// packed numbers (two digits a byte, the sign in the last nibble) through scaled integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zolva::engine {

// Up to 31 digits (16 bytes) fit a 128-bit integer with room for the sum of two of them.
using PackedInteger = __int128;

// The digits of a packed number as a signed integer (the scale is the caller's). Bytes that are
// all zero read as zero: a cleared accumulator is a valid packed zero. nullopt for a bad digit
// or sign nibble, and for the overflow pattern.
std::optional<PackedInteger> packedToInteger(std::span<const std::byte> bytes);

// Writes value into the packed slot; false, with the slot holding the overflow pattern, when
// the value has more digits than the slot holds (2 x size - 1).
bool packedFromInteger(PackedInteger value, std::span<std::byte> bytes);

// The same for slots of 1 ... 9 bytes (at most 17 digits) in 64 bits: false for a bad digit or
// sign nibble, the overflow pattern, and a slot of another size.
bool packedToInteger64(std::span<const std::byte> bytes, int64_t& value);

// Fills the slot with the overflow pattern: no valid packed number, so it shows as the overflow
// mark, and any sum with it stays the overflow pattern.
void markPackedOverflow(std::span<std::byte> bytes);

// The largest magnitude a slot of this many bytes holds: 10^(2 x size - 1) - 1.
PackedInteger packedLimit(size_t bytes);

// accumulator := accumulator + value (or - value). A sum that does not fit, or a bad operand,
// leaves the overflow pattern; the answer says whether the sum is valid.
bool packedAdd(std::span<std::byte> accumulator, std::span<const std::byte> value, bool subtract = false);

// Negative, 0 or positive as a orders before, equal to or after b by value; +0 equals -0 and the
// zeroed slot. Slots that are no valid number order after every number.
int packedCompare(std::span<const std::byte> a, std::span<const std::byte> b);

// The square of a packed value of scale decimals, at the same scale (rounded half away from
// zero), written into to; false (overflow pattern) when it does not fit.
bool packedSquare(std::span<std::byte> to, std::span<const std::byte> value, int32_t scale);

// value := value / divisor, rounded half away from zero; a divisor of 0 leaves the value.
bool packedDivide(std::span<std::byte> value, int64_t divisor);

}  // namespace zolva::engine
