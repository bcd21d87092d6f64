// PTHTAB (slot 31), the retrieval path table of the USE-list positioning: one
// 30-byte entry per segment of the retrieval path.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side names this table SEGTAB; it is not the 48-byte segment
// table of slot 30, so it has a name of its own here. It is the USE
// positioning scratch of slot 31, which only SETUSE uses.
class PTHTAB : public BlockView<1920> {
public:
    static constexpr int kSlot = 31;
    using BlockView::BlockView;

    static constexpr int32_t kMaxEntries = 64;

    // Entry e of the path (offsets from its first byte). Bytes +20 ... +29 are
    // the reader's. The 12-byte access stamp of a file does not fit here; it is
    // kept in the file's USETAB entry.
    class Entry : public ByteView<0, 30> {
    public:
        using ByteView::ByteView;

        // +0, word: the segment's USE entry number.
        int16_t useEntry() const { return get<int16_t, 0>(); }
        void setUseEntry(int16_t v) { set<int16_t, 0>(v); }
        // +2 / +4, word: the two path position words (which = 1 or 2).
        int16_t pathPosition(int32_t which) const { return getIndexed<int16_t>(0, 2, which, 1, 2); }
        void setPathPosition(int32_t which, int16_t v) { setIndexed<int16_t>(0, 2, which, 1, 2, v); }
        // +6, word: started word.
        int16_t startedWord() const { return get<int16_t, 6>(); }
        void setStartedWord(int16_t v) { set<int16_t, 6>(v); }
        // +8, 2-byte bit string: bit 1 read from the USE list, bit 4 re-pointed.
        bool readFromUseList() const { return bit<8, 2>(1); }
        void setReadFromUseList(bool on) { setBit<8, 2>(1, on); }
        bool repointed() const { return bit<8, 2>(4); }
        void setRepointed(bool on) { setBit<8, 2>(4, on); }
        // +10, int32: first-record word.
        int32_t firstRecordWord() const { return get<int32_t, 10>(); }
        void setFirstRecordWord(int32_t v) { set<int32_t, 10>(v); }
        // +14, +16, +18, word: line counters (995 - heading lines, first line,
        // last line; which = 1 ... 3).
        int16_t lineCounter(int32_t which) const { return getIndexed<int16_t>(12, 2, which, 1, 3); }
        void setLineCounter(int32_t which, int16_t v) { setIndexed<int16_t>(12, 2, which, 1, 3, v); }
    };

    Entry entry(int32_t e) const
    {
        if (!valid() || e < 1 || e > kMaxEntries)
            return Entry{};
        return Entry{origin() + 30 * (e - 1)};
    }
};

}  // namespace zolva::engine
