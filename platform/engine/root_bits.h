// The root run time's bit strings: single bits by number and the set operations over two-word
// (64-bit segment) sets and W-word (field) sets.
#pragma once

#include "platform/engine/root_memory.h"

#include <cstdint>

namespace zolva::engine {

// Bit n counts from 1: bit n is bit n - 1 counted from the high bit of each byte, bytes in
// address order (bit 1 is 0x80 of the first byte, bit 9 is 0x80 of the second). A bit number
// below 1 or beyond the string is ignored: it tests as 0 and is neither set nor cleared.
int32_t rtBitTest(int32_t bit, ConstBytes bits);  // 1 when the bit is set, else 0
void rtBitSet(int32_t bit, Bytes bits);
void rtBitClear(int32_t bit, Bytes bits);

// Set operations, byte by byte over the sets' bytes: result := a op b. The result may be either
// operand (U := U | mask). Each answers 1 when the result has a bit set, 0 when it is empty.
// A set that holds fewer bytes than the operation's width cuts the operation to what all three
// hold; bytes of the result beyond that are left alone.

// Two-word sets: 8 bytes, the segment sets and path masks of the sort set-up.
inline constexpr int32_t kTwoWordSetBytes = 8;
int32_t rtSetUnion2(ConstBytes a, ConstBytes b, Bytes result);
int32_t rtSetIntersect2(ConstBytes a, ConstBytes b, Bytes result);
int32_t rtSetDiff2(ConstBytes a, ConstBytes b, Bytes result);  // a without b

// W-word sets: words int32 words (4 bytes each), the field sets of the computed-field placement.
// A word count below 1 does nothing and answers 0.
int32_t rtSetUnionW(int32_t words, ConstBytes a, ConstBytes b, Bytes result);
int32_t rtSetIntersectW(int32_t words, ConstBytes a, ConstBytes b, Bytes result);
int32_t rtSetDiffW(int32_t words, ConstBytes a, ConstBytes b, Bytes result);  // a without b

}  // namespace zolva::engine
