// TSTBLK (slot 52): the record in hand with its path mask and segment, the
// screening-test pairs and value descriptors, and the missing-value patterns.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side calls it RETREC. Its "two status words" (both 0 = pass the
// record over) are the 8-byte path mask at +0, whose bits are segments, not
// fields (8 bytes cannot hold a bit per field): a sample record sets the
// bit of segment 1, the retrieval loop the bit of its key field's segment.
// The record's segment at +8 is an int32 (upper half 0), which readers of
// the word see unchanged.
class TSTBLK : public BlockView<1912> {
public:
    static constexpr int kSlot = 52;
    using BlockView::BlockView;

    static constexpr int32_t kClearedBeforeSetup = 272;
    static constexpr int32_t kMaxPairs = 200;
    static constexpr int32_t kMaxReplacements = 96;

    // A 4-byte pair of the +280 list. The sort set-up writes the first word as
    // a field number, then turns the pairs of described fields into value
    // descriptors: word -(value offset), byte data type, byte length.
    class Pair : public ByteView<0, 4> {
    public:
        using ByteView::ByteView;
        int16_t firstWord() const { return get<int16_t, 0>(); }
        void setFirstWord(int16_t v) { set<int16_t, 0>(v); }
        int16_t secondWord() const { return get<int16_t, 2>(); }
        void setSecondWord(int16_t v) { set<int16_t, 2>(v); }
        uint8_t dataType() const { return get<uint8_t, 2>(); }
        void setDataType(uint8_t v) { set<uint8_t, 2>(v); }
        uint8_t length() const { return get<uint8_t, 3>(); }
        void setLength(uint8_t v) { set<uint8_t, 3>(v); }
    };

    // +0, 8 bytes: path mask of the record in hand (bit s = segment s).
    std::span<std::byte> pathMask() const { return area<0, 8>(); }
    bool pathSegment(int32_t s) const { return bit<0, 8>(s); }
    void setPathSegment(int32_t s, bool on) { setBit<0, 8>(s, on); }
    // +8, int32: the record's segment (0 = end of input).
    int32_t segment() const { return get<int32_t, 8>(); }
    void setSegment(int32_t v) { set<int32_t, 8>(v); }
    // +12, int32: kill flag.
    int32_t killFlag() const { return get<int32_t, 12>(); }
    void setKillFlag(int32_t v) { set<int32_t, 12>(v); }
    // +16, word: number of value descriptors, set by the sort set-up.
    int16_t descriptorCount() const { return get<int16_t, 16>(); }
    void setDescriptorCount(int16_t v) { set<int16_t, 16>(v); }
    // +272, int32: cleared at the start of the sort.
    int32_t sortStartWord() const { return get<int32_t, 272>(); }
    void setSortStartWord(int32_t v) { set<int32_t, 272>(v); }
    // +276, word: missing-value switch (the sort set-up builds the pairs only
    // when it is set).
    int16_t missingValueSwitch() const { return get<int16_t, 276>(); }
    void setMissingValueSwitch(int16_t v) { set<int16_t, 276>(v); }
    // +278, word: count of the replacement pairs at +1464.
    int16_t replacementCount() const { return get<int16_t, 278>(); }
    void setReplacementCount(int16_t v) { set<int16_t, 278>(v); }
    // +280 + 4(n - 1): pair n (1 ... 200); keys first, then display columns.
    Pair pair(int32_t n) const
    {
        if (!valid() || n < 1 || n > kMaxPairs)
            return Pair{};
        return Pair{origin() + 280 + 4 * (n - 1)};
    }
    // +1080 ... +1463, bit string: fields that get value descriptors.
    bool describedField(int32_t f) const { return bit<1080, 384>(f); }
    void setDescribedField(int32_t f, bool on) { setBit<1080, 384>(f, on); }
    // +1464 + 4(n - 1): replacement pair n (1 ... 96).
    Pair replacement(int32_t n) const
    {
        if (!valid() || n < 1 || n > kMaxReplacements)
            return Pair{};
        return Pair{origin() + 1464 + 4 * (n - 1)};
    }
    // +1840 + 8t: the 8-byte no-value (missing) pattern of data type t (1 ... 8).
    std::span<std::byte> missingPattern(int32_t t) const
    {
        if (t < 1 || t > 8)
            return {};
        return bytes(1840 + 8 * t, 8);
    }

    // The driver's and parser's clearing of the pair tables for a request.
    void clearPairs()
    {
        setReplacementCount(0);
        zeroBytes(280, 4 * kMaxPairs);
        clearReplacements();
    }
    // Zeroes the replacement pairs.
    void clearReplacements() { zeroBytes(1464, 4 * kMaxReplacements); }
};

}  // namespace zolva::engine
