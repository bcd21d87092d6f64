// The root run time's long and floating arithmetic: wrapping, divisions by zero, compare order.
#include "platform/engine/root_arith.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace zolva::engine;

namespace {
// Pins down the results of the 32-bit integer and floating helpers at the edges where plain C++
// operators would be undefined or give infinities and unordered compares. Most tests walk a table
// of cases and name the failing one through SCOPED_TRACE. The integer limits defined here feed the
// overflow cases, and the division test also uses the multiply helper to put its results back
// together.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
}  // namespace

TEST(RootArithTest, LongMultiplyKeepsTheLow32Bits)
{
    struct Case {
        int32_t left, right, expected;
    };
    // Products are taken modulo 2^32 and read as signed: 65536 * 65536 is 2^32 and leaves 0, kMax
    // * 2 is 2^32 - 2 and reads as -2, and kMin * -1 is 2^31, which reads as kMin again.
    const Case cases[] = {
        {6, 7, 42},
        {-6, 7, -42},
        {0, kMax, 0},
        {65536, 65536, 0},
        {kMax, 2, -2},
        {kMin, -1, kMin},
        {100000, 100000, 1410065408},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " * " << c.right);
        EXPECT_EQ(rtLongMul(c.left, c.right), c.expected);
        int32_t value = c.left;
        rtMulInPlace(value, c.right);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(RootArithTest, LongDivideTakesTheDivisorFirstAndIsAlwaysDefined)
{
    struct Case {
        int32_t divisor, dividend, quotient, remainder;
    };
    // Quotients truncate toward zero and the remainder takes the sign of the dividend, so -17 by 4
    // gives -4 and -1. A zero divisor gives quotient 0 and the whole dividend as remainder; kMin
    // by -1 wraps to kMin with remainder 0.
    const Case cases[] = {
        {4, 17, 4, 1}, {4, -17, -4, -1},    {-4, 17, -4, 1}, {1, kMin, kMin, 0}, {0, 17, 0, 17},
        {0, 0, 0, 0},  {-1, kMin, kMin, 0}, {-1, 5, -5, 0},  {kMin, kMin, 1, 0}, {7, 3, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dividend << " / " << c.divisor);
        EXPECT_EQ(rtLongDiv(c.divisor, c.dividend), c.quotient);
        EXPECT_EQ(rtLongRem(c.divisor, c.dividend), c.remainder);
        // Quotient and remainder always give the dividend back.
        EXPECT_EQ(rtLongMul(c.quotient, c.divisor) + c.remainder, c.dividend);
    }
}

TEST(RootArithTest, LongShiftLosesTheTopBits)
{
    struct Case {
        int32_t value, count, expected;
    };
    // Counts of 32 and more give 0, and a negative count leaves the value as it is. With 3 shifted
    // by 30, both set bits land in the top two places.
    const Case cases[] = {
        {1, 0, 1},  {1, 2, 4},  {3, 30, kMin | (1 << 30)}, {1, 31, kMin}, {-1, 4, -16}, {1, 32, 0},
        {5, 99, 0}, {5, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " << " << c.count);
        EXPECT_EQ(rtLongShl(c.value, c.count), c.expected);
    }
}

TEST(RootArithTest, FloatingArithmeticAndDivisionByZero)
{
    EXPECT_FLOAT_EQ(rtSingleAdd(1.5f, 2.25f), 3.75f);
    EXPECT_FLOAT_EQ(rtSingleSub(1.5f, 2.25f), -0.75f);
    EXPECT_FLOAT_EQ(rtSingleMul(1.5f, -2.0f), -3.0f);
    EXPECT_FLOAT_EQ(rtSingleDiv(3.0f, 2.0f), 1.5f);
    EXPECT_EQ(rtSingleDiv(3.0f, 0.0f), 0.0f);
    EXPECT_DOUBLE_EQ(rtDoubleAdd(0.1, 0.2), 0.1 + 0.2);
    EXPECT_DOUBLE_EQ(rtDoubleSub(10.0, 0.5), 9.5);
    EXPECT_DOUBLE_EQ(rtDoubleMul(1e3, 1e-3), 1.0);
    EXPECT_DOUBLE_EQ(rtDoubleDiv(1.0, 4.0), 0.25);
    EXPECT_EQ(rtDoubleDiv(1.0, 0.0), 0.0);
    // Negative zero counts as a zero divisor too. The compare accepts either sign of zero in the
    // result.
    EXPECT_EQ(rtDoubleDiv(1.0, -0.0), 0.0);
}

TEST(RootArithTest, FloatingComparesGiveATotalOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double left, right;
        int32_t expected;
    };
    const Case cases[] = {
        {"lower", 1.0, 2.0, -1},
        {"higher", 2.0, 1.0, 1},
        {"equal", 2.5, 2.5, 0},
        {"negative", -3.0, -2.0, -1},
        {"signed zeros", -0.0, 0.0, 0},
        {"infinity", inf, 1e30, 1},
        {"nan above numbers", nan, inf, 1},
        {"numbers below nan", -inf, nan, -1},
        {"nan equals nan", nan, nan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rtDoubleCmp(c.left, c.right), c.expected);
        // The same table serves the single compare because its values survive narrowing: 1e30 is
        // still finite as a float, so infinity stays above it, and NaN stays NaN.
        EXPECT_EQ(rtSingleCmp(static_cast<float>(c.left), static_cast<float>(c.right)), c.expected);
    }
}
