// The root run time's 32-bit integer and single/double floating arithmetic, each with a defined
// answer for every operand (no trap, no undefined overflow).
#pragma once

#include <cstdint>

namespace zolva::engine {

// 32-bit long arithmetic. Results wrap modulo 2^32 as the machine's long arithmetic did.
// The product's low 32 bits.
int32_t rtLongMul(int32_t left, int32_t right);
// dividend / divisor, truncated toward zero. A divisor of 0 answers 0; INT32_MIN / -1 wraps to
// INT32_MIN. Note the order: the divisor comes first.
int32_t rtLongDiv(int32_t divisor, int32_t dividend);
// The remainder that goes with rtLongDiv: it takes the dividend's sign, and
// rtLongDiv(d, x) * d + rtLongRem(d, x) == x always holds (a divisor of 0 answers the dividend).
int32_t rtLongRem(int32_t divisor, int32_t dividend);
// value shifted left by count bits; bits leaving the top are lost. A count of 32 or more answers
// 0; a negative count leaves the value as it is.
int32_t rtLongShl(int32_t value, int32_t count);
// value := value * factor, wrapping as rtLongMul.
void rtMulInPlace(int32_t& value, int32_t factor);

// Single and double precision: IEEE arithmetic, except that a division by zero answers 0.
float rtSingleAdd(float left, float right);
float rtSingleSub(float left, float right);
float rtSingleMul(float left, float right);
float rtSingleDiv(float dividend, float divisor);
double rtDoubleAdd(double left, double right);
double rtDoubleSub(double left, double right);
double rtDoubleMul(double left, double right);
double rtDoubleDiv(double dividend, double divisor);

// Compares: -1 when left is lower, 0 when equal, 1 when higher. -0 equals +0. A NaN is taken as
// higher than every number and equal to another NaN, so that a sort always gets a consistent
// order.
int32_t rtSingleCmp(float left, float right);
int32_t rtDoubleCmp(double left, double right);

}  // namespace zolva::engine
