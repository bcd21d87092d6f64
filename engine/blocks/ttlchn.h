// TTLCHN (slot 46), the format work block: the head of the chain of field
// title records that the column set-up reads.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The request side calls slot 46 the format work block of the column set-up;
// the output side names it TTLCHN. Its bytes after the first word are the
// engine's.
class TTLCHN : public BlockView<64> {
public:
    static constexpr int kSlot = 46;
    using BlockView::BlockView;

    // +0: arena offset of the first field-title record (0 = none; records in
    // the pool).
    ArenaOffset firstTitle() const { return get<int32_t, 0>(); }
    void setFirstTitle(ArenaOffset v) { set<int32_t, 0>(v); }

    // A field-title record: +0 int32 its size, +4 the next record (0 ends the
    // chain), entries from +8.
    class TitleRecord : public ByteView<0, 8> {
    public:
        using ByteView::ByteView;
        static constexpr int32_t kEntriesAt = 8;
        int32_t size() const { return get<int32_t, 0>(); }
        ArenaOffset next() const { return get<int32_t, 4>(); }
    };
    // An entry of a record: +0 word the field, +4 word the title's length, the
    // title from +6; an int32 0 ends the entries.
    class TitleEntry : public ByteView<0, 6> {
    public:
        using ByteView::ByteView;
        static constexpr int32_t kTextAt = 6;
        int32_t endMark() const { return get<int32_t, 0>(); }
        int16_t field() const { return get<int16_t, 0>(); }
        int16_t length() const { return get<int16_t, 4>(); }
    };
};

}  // namespace zolva::engine
