// Packed decimal arithmetic: sums, compares, squares and averages exact on the digits, the
// cleared slot as zero, and overflow kept as the overflow pattern rather than wrapped.
#include <gtest/gtest.h>

#include "platform/engine/packed_decimal.h"

#include <string>
#include <vector>

using namespace zolva::engine;

namespace {

// Checks packed decimal slots of 1 to 16 bytes through conversion, adding, comparing, squaring and
// dividing. packed turns an integer into a slot and text turns a slot back into digits, so a case
// reads as numbers in and a string out; a slot that holds no number reads as "overflow". packedAdd
// and packedDivide change their first slot in place and packedSquare writes into its first, so
// cases start from fresh slots.
std::vector<std::byte> packed(PackedInteger value, size_t bytes = 8)
{
    std::vector<std::byte> slot(bytes);
    EXPECT_TRUE(packedFromInteger(value, slot));
    return slot;
}

std::string text(const std::vector<std::byte>& slot)
{
    const auto v = packedToInteger(slot);
    if (!v)
        return "overflow";
    const bool negative = *v < 0;
    // The digits are made by hand because a 16-byte slot holds 31 of them, more than the integer
    // overloads of std::to_string take.
    PackedInteger m = negative ? -*v : *v;
    std::string digits;
    // The lowest digit comes first, so each is put in front: 120 gives "0", "20", "120". The body
    // runs once even for zero, which gives "0" and not an empty string.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    return (negative ? "-" : "") + digits;
}

TEST(PackedDecimalTest, ReadsAndWritesTheNibbles)
{
    // Three bytes hold five digits and a sign: -1234 is 01234 followed by D. Zero is written with
    // the positive sign C.
    EXPECT_EQ(packed(-1234, 3), (std::vector<std::byte>{std::byte{0x01}, std::byte{0x23}, std::byte{0x4D}}));
    EXPECT_EQ(packed(0, 2), (std::vector<std::byte>{std::byte{0x00}, std::byte{0x0C}}));
    EXPECT_EQ(text(std::vector<std::byte>(8)), "0") << "a cleared slot is a packed zero";
    EXPECT_EQ(text({std::byte{0x12}, std::byte{0x3B}}), "-123") << "B is a negative sign too";
    EXPECT_EQ(text({std::byte{0x1A}, std::byte{0x3C}}), "overflow") << "a bad digit is no number";
    EXPECT_EQ(text({std::byte{0x12}, std::byte{0x34}}), "overflow") << "a digit where the sign goes";
}

TEST(PackedDecimalTest, SumsAreExactAndAnOverflowStays)
{
    struct Case {
        const char* name;
        PackedInteger a, b;
        bool subtract;
        size_t bytes;
        std::string sum;
    };
    const PackedInteger big = packedLimit(8);  // 15 nines
    // The limit is tried from both sides: 999999999999998 + 1 still fits, 999999999999999 + 1 does
    // not, and neither does -999999999999999 - 1.
    const Case cases[] = {
        {"beyond a double's exact integers", 4503599627370497, 4503599627370497, false, 16, "9007199254740994"},
        {"cents of a large ledger", 99999999999999, 99999999999999, false, 8, "199999999999998"},
        {"a credit note", 2170395, -3000000, false, 8, "-829605"},
        {"subtracting to zero", 42, 42, true, 8, "0"},
        {"the largest 8-byte value", big - 1, 1, false, 8, "999999999999999"},
        {"one past it", big, 1, false, 8, "overflow"},
        {"one below the lowest", -big, 1, true, 8, "overflow"},
        {"31 digits in 16 bytes", packedLimit(16) - 5, 5, false, 16, "9999999999999999999999999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::byte> acc = packed(c.a, c.bytes);
        packedAdd(acc, packed(c.b, c.bytes), c.subtract);
        EXPECT_EQ(text(acc), c.sum);
    }
    // The true sum, 999999999999999 + 1 - 5, would fit again, but the slot has already lost its
    // value at the second step.
    std::vector<std::byte> acc = packed(big);
    packedAdd(acc, packed(1));
    packedAdd(acc, packed(-5));
    EXPECT_EQ(text(acc), "overflow") << "an overflowed sum does not come back by later values";
}

TEST(PackedDecimalTest, ComparesSquaresAndDividesByValue)
{
    EXPECT_LT(packedCompare(packed(-500), packed(3)), 0) << "negative bytes are larger, the value is lower";
    EXPECT_EQ(packedCompare(packed(0), std::vector<std::byte>(8)), 0);
    EXPECT_GT(packedCompare(packed(-3), packed(-500)), 0);
    struct Case {
        const char* name;
        PackedInteger value;
        int32_t scale;
        std::string square;
    };
    // The square is brought back to the scale of the value: 1234 * 1234 = 1522756, divided by 100
    // is 15227.56, rounded to 15228. 100000000 squared has 17 digits, and 8 bytes hold 15.
    const Case squares[] = {
        {"an integer", -12, 0, "144"},
        {"12.34 at two places: 152.2756 rounds to 152.28", 1234, 2, "15228"},
        {"0.05 squared is 0.0025: 0.00", 5, 2, "0"},
        {"too large for the slot", 100000000, 0, "overflow"},
    };
    for (const Case& c : squares) {
        SCOPED_TRACE(c.name);
        std::vector<std::byte> to(8);
        packedSquare(to, packed(c.value), c.scale);
        EXPECT_EQ(text(to), c.square);
    }
    struct Division {
        PackedInteger value;
        int64_t divisor;
        std::string quotient;
    };
    // Quotients round to the nearest integer, a half away from zero: 338 / 23 = 14.69 gives 15,
    // -2.5 gives -3 and 2.4 gives 2. A divisor of zero leaves the value as it was.
    for (const Division& d :
         {Division{338, 23, "15"}, Division{-25, 10, "-3"}, Division{24, 10, "2"}, Division{7, 0, "7"}}) {
        SCOPED_TRACE(std::to_string(d.divisor));
        std::vector<std::byte> v = packed(d.value);
        packedDivide(v, d.divisor);
        EXPECT_EQ(text(v), d.quotient);
    }
}

TEST(PackedDecimalTest, EveryWidthHoldsItsLargestValueAndNoMore)
{
    // Slots of 1 ... 9 bytes add in 64 bits, wider ones in 128: each width's limit, its negative,
    // a step past either, a raw unsigned or blank operand, through both.
    for (size_t bytes = 1; bytes <= 16; ++bytes) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        const PackedInteger limit = packedLimit(bytes);
        // The last half byte is the sign, so n bytes hold 2n - 1 digits: one byte goes from -9 to
        // 9.
        const std::string nines(2 * bytes - 1, '9');
        EXPECT_EQ(text(packed(limit, bytes)), nines);
        EXPECT_EQ(text(packed(-limit, bytes)), "-" + nines);
        std::vector<std::byte> slot(bytes);
        // A value that does not fit is reported by the result, and the slot is left with the
        // overflow pattern.
        EXPECT_FALSE(packedFromInteger(limit + 1, slot));
        EXPECT_EQ(text(slot), "overflow");
        struct Case {
            const char* name;
            PackedInteger a, b;
            std::string sum;
        };
        // For one byte these are 8 + 1 = 9, -8 - 1 = -9, 9 - 9 = 0, and 9 + 1 and -9 - 1, which
        // overflow.
        const Case cases[] = {
            {"up to the limit", limit - 1, 1, nines},           {"down to its negative", -limit + 1, -1, "-" + nines},
            {"the limit and its negative", limit, -limit, "0"}, {"past the limit", limit, 1, "overflow"},
            {"past its negative", -limit, -1, "overflow"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<std::byte> acc = packed(c.a, bytes);
            // The result of packedAdd must agree with what the slot then holds.
            EXPECT_EQ(packedAdd(acc, packed(c.b, bytes)), c.sum != "overflow");
            EXPECT_EQ(text(acc), c.sum);
        }
        // An unsigned (F) value adds as positive; a blank accumulator as zero; the overflow
        // pattern and a bad digit leave the overflow pattern.
        std::vector<std::byte> unsignedOne(bytes);
        // 0x1F is the digit 1 with the sign F, so the sum is -3 + 1 = -2.
        unsignedOne[bytes - 1] = std::byte{0x1F};
        std::vector<std::byte> acc = packed(-3, bytes);
        packedAdd(acc, unsignedOne);
        EXPECT_EQ(text(acc), "-2");
        // A blank slot is all zero bytes and so has no sign half byte, yet it must work as the
        // start of a sum.
        std::vector<std::byte> blank(bytes);
        packedAdd(blank, packed(-7, bytes));
        EXPECT_EQ(text(blank), "-7");
        std::vector<std::byte> bad = packed(5, bytes);
        // The A stands where the lowest digit goes and the sign C is valid, so only the digit
        // makes this operand bad. The accumulator held a good 1 and still loses it.
        bad[bytes - 1] = std::byte{0xAC};
        acc = packed(1, bytes);
        EXPECT_FALSE(packedAdd(acc, bad));
        EXPECT_EQ(text(acc), "overflow");
        std::vector<std::byte> over(bytes);
        markPackedOverflow(over);
        EXPECT_FALSE(packedAdd(over, packed(1, bytes)));
        EXPECT_EQ(text(over), "overflow");
    }
}

}  // namespace
