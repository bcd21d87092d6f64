// The root run time's bit strings: bits numbered from 1 at the high bit, and byte-wise set
// operations that report whether their result is empty.
#include "platform/engine/root_bits.h"

#include <algorithm>
#include <cstddef>

namespace zolva::engine {

namespace {

// The byte that holds bit n and its mask, or no byte when n is outside the string.
struct BitPlace {
    std::size_t byte = 0;
    std::byte mask{0};
    bool valid = false;
};

BitPlace placeOf(int32_t bit, std::size_t size)
{
    if (bit < 1)
        return {};
    auto index = static_cast<std::size_t>(bit - 1);
    if (index / 8 >= size)
        return {};
    return {index / 8, std::byte{static_cast<unsigned char>(0x80u >> (index % 8))}, true};
}

template <typename Op>
int32_t combine(int32_t bytes, ConstBytes a, ConstBytes b, Bytes result, Op op)
{
    if (bytes < 1)
        return 0;
    std::size_t n = std::min({static_cast<std::size_t>(bytes), a.size(), b.size(), result.size()});
    std::byte any{0};
    for (std::size_t i = 0; i < n; ++i) {
        // Both operands are read before the result is written, so the result may be an operand.
        std::byte value = op(a[i], b[i]);
        result[i] = value;
        any |= value;
    }
    return any != std::byte{0} ? 1 : 0;
}

int32_t wordBytes(int32_t words)
{
    // Beyond this no buffer could hold the set; the cut to the buffers happens in combine.
    constexpr int32_t kMaxWords = INT32_MAX / 4;
    return words < 1 ? 0 : std::min(words, kMaxWords) * 4;
}

std::byte unite(std::byte x, std::byte y)
{
    return x | y;
}
std::byte meet(std::byte x, std::byte y)
{
    return x & y;
}
std::byte without(std::byte x, std::byte y)
{
    return x & ~y;
}

}  // namespace

int32_t rtBitTest(int32_t bit, ConstBytes bits)
{
    BitPlace place = placeOf(bit, bits.size());
    if (!place.valid)
        return 0;
    return (bits[place.byte] & place.mask) != std::byte{0} ? 1 : 0;
}

void rtBitSet(int32_t bit, Bytes bits)
{
    BitPlace place = placeOf(bit, bits.size());
    if (place.valid)
        bits[place.byte] |= place.mask;
}

void rtBitClear(int32_t bit, Bytes bits)
{
    BitPlace place = placeOf(bit, bits.size());
    if (place.valid)
        bits[place.byte] &= ~place.mask;
}

int32_t rtSetUnion2(ConstBytes a, ConstBytes b, Bytes result)
{
    return combine(kTwoWordSetBytes, a, b, result, unite);
}

int32_t rtSetIntersect2(ConstBytes a, ConstBytes b, Bytes result)
{
    return combine(kTwoWordSetBytes, a, b, result, meet);
}

int32_t rtSetDiff2(ConstBytes a, ConstBytes b, Bytes result)
{
    return combine(kTwoWordSetBytes, a, b, result, without);
}

int32_t rtSetUnionW(int32_t words, ConstBytes a, ConstBytes b, Bytes result)
{
    return combine(wordBytes(words), a, b, result, unite);
}

int32_t rtSetIntersectW(int32_t words, ConstBytes a, ConstBytes b, Bytes result)
{
    return combine(wordBytes(words), a, b, result, meet);
}

int32_t rtSetDiffW(int32_t words, ConstBytes a, ConstBytes b, Bytes result)
{
    return combine(wordBytes(words), a, b, result, without);
}

}  // namespace zolva::engine
