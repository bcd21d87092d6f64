// SEGTAB (slot 30), the segment table of the data source: a 12-byte header,
// then one 48-byte entry per segment (segment s at 12 + 48(s - 1)).
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side calls these 48-byte entries SEGDSC; what it calls SEGTAB
// is the 30-byte retrieval path table, PTHTAB here (slot 31).
class SEGTAB : public BlockView<3112> {
public:
    static constexpr int kSlot = 30;
    using BlockView::BlockView;

    static constexpr int32_t kMaxSegments = 64;

    // Segment s; offsets count from the entry's first byte ("segment +d").
    class Segment : public ByteView<0, 48> {
    public:
        using ByteView::ByteView;

        // +2, word: parent segment.
        int16_t parent() const { return get<int16_t, 2>(); }
        void setParent(int16_t v) { set<int16_t, 2>(v); }
        // +4, word: segment type.
        int16_t segmentType() const { return get<int16_t, 4>(); }
        void setSegmentType(int16_t v) { set<int16_t, 4>(v); }
        // +6, word: record-type word; negative = -(the field that tells the type).
        int16_t recordTypeWord() const { return get<int16_t, 6>(); }
        void setRecordTypeWord(int16_t v) { set<int16_t, 6>(v); }
        // +8, word: record length (SEGDSC's record-length word).
        int16_t recordLength() const { return get<int16_t, 8>(); }
        void setRecordLength(int16_t v) { set<int16_t, 8>(v); }
        // +10 / +12, word: first (key) field and last field.
        int16_t firstField() const { return get<int16_t, 10>(); }
        void setFirstField(int16_t v) { set<int16_t, 10>(v); }
        int16_t lastField() const { return get<int16_t, 12>(); }
        void setLastField(int16_t v) { set<int16_t, 12>(v); }
        // The two words' bytes, for the nodes that keep their addresses.
        std::span<std::byte> firstFieldBytes() const { return area<10, 2>(); }
        std::span<std::byte> lastFieldBytes() const { return area<12, 2>(); }
        // +14, word: key flag (zero or negative: the segment ends a path).
        int16_t keyFlag() const { return get<int16_t, 14>(); }
        void setKeyFlag(int16_t v) { set<int16_t, 14>(v); }
        // +36: arena offset of the head of the segment's computed-field chain.
        static constexpr int32_t kComputedChainAt = 36;
        ArenaOffset computedChain() const { return get<int32_t, kComputedChainAt>(); }
        void setComputedChain(ArenaOffset v) { set<int32_t, kComputedChainAt>(v); }
        std::span<std::byte> computedChainBytes() const { return area<kComputedChainAt, 4>(); }
        // +42, word: cross-reference host field (marked referenced by the set-up).
        int16_t crossReferenceField() const { return get<int16_t, 42>(); }
        void setCrossReferenceField(int16_t v) { set<int16_t, 42>(v); }
        // +44, word: number of the USETAB entry of the segment's file; its value
        // lies in the first byte, which some readers take alone.
        int16_t useEntry() const { return get<int16_t, 44>(); }
        void setUseEntry(int16_t v) { set<int16_t, 44>(v); }
        // +46, word: spare.
        int16_t spareWord() const { return get<int16_t, 46>(); }
        void setSpareWord(int16_t v) { set<int16_t, 46>(v); }
    };

    // Segment s (1 ... 64); a view without bytes for any other number.
    Segment segment(int32_t s) const
    {
        if (!valid() || s < 1 || s > kMaxSegments)
            return Segment{};
        return Segment{origin() + 12 + 48 * (s - 1)};
    }

    // +0, int32: number of segments. Some readers take it as a word; the low
    // half of the little-endian int32 answers them.
    int32_t segmentCount() const { return get<int32_t, 0>(); }
    void setSegmentCount(int32_t v) { set<int32_t, 0>(v); }

    // +4 ... +11, 8-byte bit string: the used-segment set (bit s = segment s).
    std::span<std::byte> usedSegments() const { return area<4, 8>(); }
    bool segmentUsed(int32_t s) const { return bit<4, 8>(s); }
    void setSegmentUsed(int32_t s, bool on) { setBit<4, 8>(s, on); }

    // +3104, int32: size of the referenced-field bit string; +3108: its arena
    // offset.
    int32_t referencedBitsSize() const { return get<int32_t, 3104>(); }
    void setReferencedBitsSize(int32_t v) { set<int32_t, 3104>(v); }
    ArenaOffset referencedBits() const { return get<int32_t, 3108>(); }
    void setReferencedBits(ArenaOffset v) { set<int32_t, 3108>(v); }
};

}  // namespace zolva::engine
