// ROWVAL (slot 58), the current output row: the value locators of its columns
// and of the accumulator sets, with the column map and the per-level words.
#pragma once

#include "engine/blocks/block_view.h"
#include "engine/blocks/value_locator.h"

namespace zolva::engine {

// A block of the output side only. Locator j lies at +4j, right behind the
// count: the row builders write locators from position 1 and the format
// set-up counts a column's locator offset as (map - 1) x 4 from the first
// locator. The three work words come after the 512 locators.
class ROWVAL : public BlockView<3496> {
public:
    static constexpr int kSlot = 58;
    using BlockView::BlockView;

    static constexpr int32_t kMaxLocators = 512;
    static constexpr int32_t kMaxLevels = 33;

    // +0, int32: value count (negated when handed to the formatted write, which
    // then reads the locators by reference).
    int32_t valueCount() const { return get<int32_t, 0>(); }
    void setValueCount(int32_t v) { set<int32_t, 0>(v); }
    // +4j, int32: value locator j (1 ... 512).
    ValueLocator locator(int32_t j) const { return getIndexed<int32_t>(0, 4, j, 1, kMaxLocators); }
    void setLocator(int32_t j, ValueLocator v) { setIndexed<int32_t>(0, 4, j, 1, kMaxLocators, v); }
    // The locators from j on, as the formatted write takes them.
    std::span<std::byte> locatorsFrom(int32_t j) const
    {
        if (j < 1 || j > kMaxLocators)
            return {};
        return bytes(4 * j, 4 * (kMaxLocators - j + 1));
    }
    // +2052, int32: held-block size; +2056 rows added since the last totals;
    // +2060 pool offset of the held block.
    int32_t heldBlockSize() const { return get<int32_t, 2052>(); }
    void setHeldBlockSize(int32_t v) { set<int32_t, 2052>(v); }
    int32_t rowsSinceTotals() const { return get<int32_t, 2056>(); }
    void setRowsSinceTotals(int32_t v) { set<int32_t, 2056>(v); }
    PoolOffset heldBlockOffset() const { return get<int32_t, 2060>(); }
    void setHeldBlockOffset(PoolOffset v) { set<int32_t, 2060>(v); }
    // +2064 + 2(c - 1), word: output position of logical column c (1 ... 512).
    int16_t columnMap(int32_t c) const { return getIndexed<int16_t>(2062, 2, c, 1, kMaxLocators); }
    void setColumnMap(int32_t c, int16_t v) { setIndexed<int16_t>(2062, 2, c, 1, kMaxLocators, v); }
    // +3088 + 2(l - 1), word: locator index of sort level l's key column (1 ... 32).
    int16_t keyLocatorIndex(int32_t l) const { return getIndexed<int16_t>(3086, 2, l, 1, 32); }
    void setKeyLocatorIndex(int32_t l, int16_t v) { setIndexed<int16_t>(3086, 2, l, 1, 32, v); }
    // +3152 + 2(c - 1), word: base position of BY column c (1 ... 32).
    int16_t byColumnBase(int32_t c) const { return getIndexed<int16_t>(3150, 2, c, 1, 32); }
    void setByColumnBase(int32_t c, int16_t v) { setIndexed<int16_t>(3150, 2, c, 1, 32, v); }
    // +3216 + 4(l - 1), int32: first locator of level l's accumulator set (1 ... 33).
    int32_t accumulatorSetStart(int32_t l) const { return getIndexed<int32_t>(3212, 4, l, 1, kMaxLevels); }
    void setAccumulatorSetStart(int32_t l, int32_t v) { setIndexed<int32_t>(3212, 4, l, 1, kMaxLevels, v); }
    // +3348 + 2(l - 1), word: rows added into level l's set since its reset.
    int16_t rowsSinceReset(int32_t l) const { return getIndexed<int16_t>(3346, 2, l, 1, kMaxLevels); }
    void setRowsSinceReset(int32_t l, int16_t v) { setIndexed<int16_t>(3346, 2, l, 1, kMaxLevels, v); }
    // +3414 + 2(l - 1), word: row count of level l.
    int16_t levelRowCount(int32_t l) const { return getIndexed<int16_t>(3412, 2, l, 1, kMaxLevels); }
    void setLevelRowCount(int32_t l, int16_t v) { setIndexed<int16_t>(3412, 2, l, 1, kMaxLevels, v); }
    // +3480 + 2(h - 1), word: key columns of heading set h (1 ... 8).
    int16_t headingSetKeys(int32_t h) const { return getIndexed<int16_t>(3478, 2, h, 1, 8); }
    void setHeadingSetKeys(int32_t h, int16_t v) { setIndexed<int16_t>(3478, 2, h, 1, 8, v); }
};

}  // namespace zolva::engine
