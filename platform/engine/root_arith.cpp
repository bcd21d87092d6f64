// The root run time's 32-bit and floating arithmetic: wrapping integer results, defined
// divisions by zero and a total order for compares.
#include "platform/engine/root_arith.h"

#include <cmath>
#include <limits>

namespace zolva::engine {

namespace {

// Wrapping is done in unsigned arithmetic, where it is defined, and converted back (C++20
// defines the conversion as modulo 2^32).
int32_t wrap(uint32_t bits)
{
    return static_cast<int32_t>(bits);
}

template <typename Real>
int32_t compareReal(Real left, Real right)
{
    // NaN is settled before the ordered compares, which are false for it and would make it equal
    // to every number. Here it ranks above all numbers, infinity included, and equals another NaN.
    bool leftNan = std::isnan(left);
    bool rightNan = std::isnan(right);
    if (leftNan || rightNan)
        return leftNan == rightNan ? 0 : (leftNan ? 1 : -1);
    if (left < right)
        return -1;
    return left > right ? 1 : 0;
}

template <typename Real>
Real divideReal(Real dividend, Real divisor)
{
    // A zero divisor of either sign gives +0, even for a NaN or infinite dividend; a NaN divisor
    // is not equal to 0 and passes through to the quotient.
    return divisor == Real(0) ? Real(0) : dividend / divisor;
}

}  // namespace

int32_t rtLongMul(int32_t left, int32_t right)
{
    return wrap(static_cast<uint32_t>(left) * static_cast<uint32_t>(right));
}

// The divisor comes first, so rtLongDiv(2, -7) is -7 / 2 = -3, cut toward zero.
int32_t rtLongDiv(int32_t divisor, int32_t dividend)
{
    if (divisor == 0)
        return 0;
    // INT32_MIN / -1 overflows, which is undefined for signed integers; the unsigned negation
    // wraps back to INT32_MIN.
    if (divisor == -1)
        return wrap(0u - static_cast<uint32_t>(dividend));
    return dividend / divisor;
}

int32_t rtLongRem(int32_t divisor, int32_t dividend)
{
    // Matches the quotient 0 of rtLongDiv, so quotient * divisor + remainder still gives the
    // dividend.
    if (divisor == 0)
        return dividend;
    // INT32_MIN % -1 is undefined too, although the remainder by -1 is 0 for every dividend.
    if (divisor == -1)
        return 0;
    return dividend % divisor;
}

int32_t rtLongShl(int32_t value, int32_t count)
{
    if (count < 0)
        return value;
    // C++ leaves a shift by 32 or more undefined.
    if (count >= 32)
        return 0;
    return wrap(static_cast<uint32_t>(value) << count);
}

void rtMulInPlace(int32_t& value, int32_t factor)
{
    value = rtLongMul(value, factor);
}

float rtSingleAdd(float left, float right)
{
    return left + right;
}
float rtSingleSub(float left, float right)
{
    return left - right;
}
float rtSingleMul(float left, float right)
{
    return left * right;
}
float rtSingleDiv(float dividend, float divisor)
{
    return divideReal(dividend, divisor);
}
double rtDoubleAdd(double left, double right)
{
    return left + right;
}
double rtDoubleSub(double left, double right)
{
    return left - right;
}
double rtDoubleMul(double left, double right)
{
    return left * right;
}
double rtDoubleDiv(double dividend, double divisor)
{
    return divideReal(dividend, divisor);
}

int32_t rtSingleCmp(float left, float right)
{
    return compareReal(left, right);
}
int32_t rtDoubleCmp(double left, double right)
{
    return compareReal(left, right);
}

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "the floating services assume IEEE single and double precision");

}  // namespace zolva::engine
