// WHNTAB (slot 53): the WHEN-condition tables of sub-headings, sub-footings
// and styled options.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// Both sides call it WHNTAB. The output side's "per kind 240-byte tables" are
// the tables from +2400 (kind 1 heading, 2 footing); its condition count is
// the int32 +4320, counted by the WHEN compiler and cleared with the tables.
class WHNTAB : public BlockView<4324> {
public:
    static constexpr int kSlot = 53;
    using BlockView::BlockView;

    static constexpr int32_t kClearedPerRequest = 4320;

    // +64(c - 1) + 2(k - 1), word: WHEN field of option c (1 ... 15), level k
    // (1 ... 32).
    int16_t whenField(int32_t c, int32_t k) const { return cell(0, c, k); }
    void setWhenField(int32_t c, int32_t k, int16_t v) { setCell(0, c, k, v); }
    // +960 + 64(c - 1) + 2(k - 1), word: its computed field.
    int16_t computedField(int32_t c, int32_t k) const { return cell(960, c, k); }
    void setComputedField(int32_t c, int32_t k, int16_t v) { setCell(960, c, k, v); }
    // Per kind j (1, 2): 240-byte tables of 120 words from +2400 (first line),
    // +2880 (line count), +3360 (sort field) and +3840 (WHEN field).
    int16_t firstLine(int32_t j, int32_t i) const { return kindWord(2400, j, i); }
    void setFirstLine(int32_t j, int32_t i, int16_t v) { setKindWord(2400, j, i, v); }
    int16_t lineCount(int32_t j, int32_t i) const { return kindWord(2880, j, i); }
    void setLineCount(int32_t j, int32_t i, int16_t v) { setKindWord(2880, j, i, v); }
    int16_t sortField(int32_t j, int32_t i) const { return kindWord(3360, j, i); }
    void setSortField(int32_t j, int32_t i, int16_t v) { setKindWord(3360, j, i, v); }
    int16_t kindWhenField(int32_t j, int32_t i) const { return kindWord(3840, j, i); }
    void setKindWhenField(int32_t j, int32_t i, int16_t v) { setKindWord(3840, j, i, v); }
    // +4320, int32: number of conditions.
    int32_t conditionCount() const { return get<int32_t, 4320>(); }
    void setConditionCount(int32_t v) { set<int32_t, 4320>(v); }

    // The parser's start of a request: the tables zeroed and the bytes
    // 1920 ... 2399 (the presence words) set to 1.
    void resetForRequest()
    {
        zeroBytes(0, kClearedPerRequest);
        fillBytes(1920, 480, std::byte{1});
        setConditionCount(0);
    }

private:
    // Word (r, c) of a table of rows of rowBytes bytes from base; r and c count
    // from 1 up to their limits.
    int16_t tableWord(int32_t base, int32_t rowBytes, int32_t r, int32_t rows, int32_t c, int32_t cols) const
    {
        return (r >= 1 && r <= rows && c >= 1 && c <= cols) ? getAt<int16_t>(base + rowBytes * (r - 1) + 2 * (c - 1))
                                                            : 0;
    }
    void setTableWord(int32_t base, int32_t rowBytes, int32_t r, int32_t rows, int32_t c, int32_t cols, int16_t v)
    {
        if (r >= 1 && r <= rows && c >= 1 && c <= cols)
            setAt<int16_t>(base + rowBytes * (r - 1) + 2 * (c - 1), v);
    }
    int16_t cell(int32_t base, int32_t c, int32_t k) const { return tableWord(base, 64, c, 15, k, 32); }
    void setCell(int32_t base, int32_t c, int32_t k, int16_t v) { setTableWord(base, 64, c, 15, k, 32, v); }
    int16_t kindWord(int32_t base, int32_t j, int32_t i) const { return tableWord(base, 240, j, 2, i, 120); }
    void setKindWord(int32_t base, int32_t j, int32_t i, int16_t v) { setTableWord(base, 240, j, 2, i, 120, v); }
};

}  // namespace zolva::engine
