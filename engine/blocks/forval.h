// FORVAL (slot 14): the FOR tag values and ranges while a FOR statement is
// parsed, the set-up lists, and the record value area of retrieval and sort.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side calls it RECBUF ("the record just retrieved"; its FORMAT
// work buffer of 4000 characters and the HELP display's 4096-byte line buffer
// use its start). The uses share the block in time; only the record value
// area must survive the others, so it starts at +26624, above the FOR lists.
// Field value offsets (FLDTAB +42) are words, which the screening pairs
// negate, so the block ends at 32768.
class FORVAL : public BlockView<32768> {
public:
    static constexpr int kSlot = 14;
    using BlockView::BlockView;

    static constexpr int32_t kRecordValueArea = 26624;
    static constexpr int32_t kCollectorLineBytes = 300;

    // +0, 300 bytes: line buffer of the heading, footing and sub-heading text
    // collectors (parse time).
    std::span<std::byte> collectorLine() const { return area<0, kCollectorLineBytes>(); }
    // +3584 + 8(s - 1), 8 bytes: the sort set-up's path mask of segment s
    // (1 ... 64), up to +4096.
    std::span<std::byte> setupPathMasks() const { return area<3584, 8 * 64>(); }
    std::span<std::byte> setupPathMask(int32_t s) const
    {
        if (s < 1 || s > 64)
            return {};
        return bytes(3576 + 8 * s, 8);
    }
    // +0, int32: the capacity of the FOR tag value list, +4 its count of values; +19964 and +19968
    // the same for the range list (FOR parse only).
    void setValueListCapacity(int32_t v) { set<int32_t, 0>(v); }
    void setValueListCount(int32_t v) { set<int32_t, 4>(v); }
    void setRangeListCapacity(int32_t v) { set<int32_t, 19964>(v); }
    void setRangeListCount(int32_t v) { set<int32_t, 19968>(v); }
    // +0 ... +26623: the FOR tag value list and range list (FOR parse only).
    std::span<std::byte> forLists() const { return area<0, kRecordValueArea>(); }
    // +26624 ...: the record value area; field f's value at FLDTAB +42.
    std::span<std::byte> recordValueArea() const { return area<kRecordValueArea, 32768 - kRecordValueArea>(); }
    // The value bytes at a field's value offset.
    std::span<std::byte> valueAt(int32_t offset, int32_t length) const
    {
        if (offset < kRecordValueArea)
            return {};
        return bytes(offset, length);
    }
};

}  // namespace zolva::engine
