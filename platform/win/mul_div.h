// number * numerator / denominator as the window system's MulDiv computes it: through 64 bits,
// rounded half away from zero, and -1 for a denominator of 0.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace zolva::win {

inline int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t(number) * numerator;
    const std::int64_t half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(denominator);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace zolva::win
