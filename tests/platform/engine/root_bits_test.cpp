// The root run time's bit strings: numbering from the high bit, bounds, and set operations.
#include "platform/engine/root_bits.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

using namespace zolva::engine;

namespace {

// Exercises single-bit access and the union, intersection and difference of byte-wise bit strings,
// using small arrays built by the helper here from plain numbers. Bit n lives in byte (n - 1) / 8
// under the mask 0x80 >> ((n - 1) % 8), so bit 13 is 0x08 in the second byte. Set operations write
// to a result buffer and return 1 when the part they worked on has a bit set, else 0, so the tests
// check return value and bytes together.
template <std::size_t N>
std::array<std::byte, N> bytes(std::array<unsigned, N> values)
{
    std::array<std::byte, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = std::byte{static_cast<unsigned char>(values[i])};
    return out;
}

}  // namespace

TEST(RootBitsTest, BitsCountFromOneAtTheHighBitOfEachByte)
{
    struct Case {
        int32_t bit;
        std::size_t byte;
        unsigned mask;
    };
    const Case cases[] = {{1, 0, 0x80}, {8, 0, 0x01}, {9, 1, 0x80}, {13, 1, 0x08}, {26, 3, 0x40}, {32, 3, 0x01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        std::array<std::byte, 4> string{};
        rtBitSet(c.bit, string);
        EXPECT_EQ(string[c.byte], std::byte{static_cast<unsigned char>(c.mask)});
        EXPECT_EQ(rtBitTest(c.bit, string), 1);
        // Looks at the neighbouring bit to catch a numbering that is off by one. Bit 1 has no
        // lower neighbour, so bit 2 is used instead.
        EXPECT_EQ(rtBitTest(c.bit == 1 ? 2 : c.bit - 1, string), 0);
        rtBitClear(c.bit, string);
        EXPECT_EQ(string, (std::array<std::byte, 4>{}));
        EXPECT_EQ(rtBitTest(c.bit, string), 0);
    }
}

TEST(RootBitsTest, BitsOutsideTheStringAreIgnored)
{
    // Clearing is tried on a string of ones and setting, further down, on a string of zeros, since
    // a stray write would show only there. Bit 17 is the first one past the two bytes.
    auto string = bytes<2>({0xFF, 0xFF});
    const auto full = string;
    for (int32_t bit : {0, -1, 17, 1000}) {
        SCOPED_TRACE(bit);
        EXPECT_EQ(rtBitTest(bit, string), 0);
        rtBitClear(bit, string);
        EXPECT_EQ(string, full);
    }
    std::array<std::byte, 2> empty{};
    rtBitSet(0, empty);
    rtBitSet(17, empty);
    EXPECT_EQ(empty, (std::array<std::byte, 2>{}));
    EXPECT_EQ(rtBitTest(1, ConstBytes{}), 0);
}

TEST(RootBitsTest, TwoWordSetOperationsReportWhetherTheResultHasABit)
{
    // The 0x01 in the last byte belongs to the second word, so a routine that handled just the
    // first word would fail the comparisons below.
    const auto a = bytes<8>({0xF0, 0, 0, 0, 0, 0, 0, 0x01});
    const auto b = bytes<8>({0x30, 0, 0, 0, 0, 0, 0, 0x00});
    const auto c = bytes<8>({0x0F, 0, 0, 0, 0, 0, 0, 0x00});
    std::array<std::byte, 8> result{};

    EXPECT_EQ(rtSetUnion2(a, c, result), 1);
    EXPECT_EQ(result, bytes<8>({0xFF, 0, 0, 0, 0, 0, 0, 0x01}));
    EXPECT_EQ(rtSetIntersect2(a, b, result), 1);
    EXPECT_EQ(result, bytes<8>({0x30, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rtSetIntersect2(a, c, result), 0);
    EXPECT_EQ(result, (std::array<std::byte, 8>{}));
    EXPECT_EQ(rtSetDiff2(a, b, result), 1);
    EXPECT_EQ(result, bytes<8>({0xC0, 0, 0, 0, 0, 0, 0, 0x01}));
    EXPECT_EQ(rtSetDiff2(b, a, result), 0);
    // Relies on the difference just above having left result all zero; the union of that with
    // itself is still empty.
    EXPECT_EQ(rtSetUnion2(result, result, result), 0);
}

TEST(RootBitsTest, SetOperationsMayWriteIntoAnOperand)
{
    auto u = bytes<8>({0x80, 0, 0, 0, 0, 0, 0, 0});
    const auto mask = bytes<8>({0x40, 0, 0, 0, 0, 0, 0, 0x02});
    // The result buffer is also the left operand: 0x80 and 0x40 give 0xC0 in place, and the
    // intersection that follows cuts it back to the mask.
    EXPECT_EQ(rtSetUnion2(u, mask, u), 1);
    EXPECT_EQ(u, bytes<8>({0xC0, 0, 0, 0, 0, 0, 0, 0x02}));
    EXPECT_EQ(rtSetIntersect2(u, mask, u), 1);
    EXPECT_EQ(u, mask);
}

TEST(RootBitsTest, WordSetOperationsCoverTheirWordsOnly)
{
    // Two words of field bits; the third word of each buffer lies beyond the set.
    const auto r = bytes<12>({0xFF, 0, 0, 0, 0, 0, 0, 0x01, 0xAA, 0xAA, 0xAA, 0xAA});
    const auto c = bytes<12>({0xFF, 0, 0, 0, 0, 0, 0, 0x00, 0x55, 0x55, 0x55, 0x55});
    auto a = bytes<12>({0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x11, 0x11, 0x11});

    EXPECT_EQ(rtSetDiffW(2, r, c, a), 1);  // one field still unresolved
    EXPECT_EQ(a, bytes<12>({0, 0, 0, 0, 0, 0, 0, 0x01, 0x11, 0x11, 0x11, 0x11}));
    // The return value covers the counted words alone: a still holds 0x01 in its second word from
    // the call before, yet the answer is 0.
    EXPECT_EQ(rtSetDiffW(1, r, c, a), 0);  // nothing left in the first word
    EXPECT_EQ(rtSetUnionW(3, r, c, a), 1);
    EXPECT_EQ(a, bytes<12>({0xFF, 0, 0, 0, 0, 0, 0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(rtSetIntersectW(2, r, c, a), 1);
    EXPECT_EQ(a, bytes<12>({0xFF, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));

    const auto before = a;
    // A zero or negative count means no words, so nothing is written and the result is reported
    // empty.
    EXPECT_EQ(rtSetUnionW(0, r, c, a), 0);
    EXPECT_EQ(rtSetUnionW(-3, r, c, a), 0);
    EXPECT_EQ(a, before);
}

TEST(RootBitsTest, SetOperationsAreCutToTheShortestBuffer)
{
    const auto a = bytes<4>({0x01, 0x02, 0x03, 0x04});
    const auto b = bytes<8>({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});
    auto result = bytes<8>({0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    // Four bytes of a limit the work to four: 0x01 with 0x10 gives 0x11, up to 0x44, and the last
    // four bytes of result keep 0xEE.
    EXPECT_EQ(rtSetUnion2(a, b, result), 1);
    EXPECT_EQ(result, bytes<8>({0x11, 0x22, 0x33, 0x44, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(rtSetUnionW(1000, a, b, result), 1);
    // An empty operand cuts the length to zero, so the answer is 0 although result still holds
    // bits.
    EXPECT_EQ(rtSetIntersect2(ConstBytes{}, b, result), 0);
}
