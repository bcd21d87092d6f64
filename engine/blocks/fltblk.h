// FLTBLK (slot 44): the stored screening texts that a database applies to
// every request.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

class FLTBLK : public BlockView<72> {
public:
    static constexpr int kSlot = 44;
    using BlockView::BlockView;

    // +54, word: non-zero = stored screening texts are active.
    int16_t textsActive() const { return get<int16_t, 54>(); }
    void setTextsActive(int16_t v) { set<int16_t, 54>(v); }
    // +64, int32: non-zero when texts are stored.
    int32_t textsStored() const { return get<int32_t, 64>(); }
    void setTextsStored(int32_t v) { set<int32_t, 64>(v); }
    // +68: pool offset of the first text record (int32 length L, 0 ends;
    // 8-character segment name at +4; the IF text from +17).
    PoolOffset firstRecord() const { return get<int32_t, 68>(); }
    void setFirstRecord(PoolOffset v) { set<int32_t, 68>(v); }

    // A text record of the pool: +0 int32 its length (0 ends the list), +4 the
    // 8-character segment name, the IF text from +17 to the record's end.
    class TextRecord : public ByteView<0, 17> {
    public:
        using ByteView::ByteView;
        static constexpr int32_t kTextAt = 17;
        int32_t length() const { return get<int32_t, 0>(); }
        std::string_view segmentName() const { return text<4, 8>(); }
    };
};

}  // namespace zolva::engine
