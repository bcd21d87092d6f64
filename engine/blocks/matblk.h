// MATBLK (slot 36): the internal matrix's string state, the work file's block
// bitmap and the pass counter of multi-pass requests.
#pragma once

#include "engine/blocks/block_view.h"
#include "engine/blocks/work_pool.h"

namespace zolva::engine {

// Both sides call it MATBLK. The output side's "bitmap-kind word" is the far
// map's pool offset +560: non-zero = the map in the pool is used.
//
// Work-file block numbers are 32 bits, so a sort is bounded by the disk: the
// four block numbers of the writer and the work file are int32 in 16 bytes
// behind the pass counter, +632 ... +647, and the words +12, +14, +564 and
// +566 of the 16-bit layout stay unused (+612 ... +626 belong to the
// multi-pass matrix); the input string's block at +16k + 12 takes the two
// free bytes after it. Every reader goes through the accessors below.
class MATBLK : public BlockView<648> {
public:
    static constexpr int kSlot = 36;
    using BlockView::BlockView;

    static constexpr int32_t kInlineBits = 992;
    // The far map (FARMAP below) starts with 8192 bits and doubles when every
    // bit is set, so block numbers go as far as the pool holds bits.
    static constexpr int32_t kFarMapBits = 8192;

    // +434, word: record length.
    int16_t recordLength() const { return get<int16_t, 434>(); }
    void setRecordLength(int16_t v) { set<int16_t, 434>(v); }
    // The string writer and readers.
    static constexpr int32_t kMaxInputStrings = 22;
    // +0, int32: work-area byte position of the output block buffer.
    int32_t outputBuffer() const { return get<int32_t, 0>(); }
    void setOutputBuffer(int32_t v) { set<int32_t, 0>(v); }
    // +4, int32: write offset in the output block; +8, int32: its capacity.
    int32_t writeOffset() const { return get<int32_t, 4>(); }
    void setWriteOffset(int32_t v) { set<int32_t, 4>(v); }
    int32_t blockCapacity() const { return get<int32_t, 8>(); }
    void setBlockCapacity(int32_t v) { set<int32_t, 8>(v); }
    // +632, int32: block being written (0 = none yet); +636, int32: first
    // block of the string just written.
    int32_t writingBlock() const { return get<int32_t, 632>(); }
    void setWritingBlock(int32_t v) { set<int32_t, 632>(v); }
    int32_t stringFirstBlock() const { return get<int32_t, 636>(); }
    void setStringFirstBlock(int32_t v) { set<int32_t, 636>(v); }
    // +16k, input string k (1 ... 22): int32 +0 work-area byte position of its
    // page buffer, int32 +4 position of its next record (0 = no block read
    // yet), int32 +8 position of the block's data end, int32 +12 block being
    // read.
    int32_t inputBuffer(int32_t k) const { return getIndexed<int32_t>(0, 16, k, 1, kMaxInputStrings); }
    void setInputBuffer(int32_t k, int32_t v) { setIndexed<int32_t>(0, 16, k, 1, kMaxInputStrings, v); }
    int32_t inputNext(int32_t k) const { return getIndexed<int32_t>(4, 16, k, 1, kMaxInputStrings); }
    void setInputNext(int32_t k, int32_t v) { setIndexed<int32_t>(4, 16, k, 1, kMaxInputStrings, v); }
    int32_t inputEnd(int32_t k) const { return getIndexed<int32_t>(8, 16, k, 1, kMaxInputStrings); }
    void setInputEnd(int32_t k, int32_t v) { setIndexed<int32_t>(8, 16, k, 1, kMaxInputStrings, v); }
    int32_t inputBlock(int32_t k) const { return getIndexed<int32_t>(12, 16, k, 1, kMaxInputStrings); }
    void setInputBlock(int32_t k, int32_t v) { setIndexed<int32_t>(12, 16, k, 1, kMaxInputStrings, v); }
    // +368 + 2(i - 1), word: byte offset of key i in the sort record (i = 1 ...
    // 33; the entry after the last key holds the record length).
    int16_t levelOffset(int32_t i) const { return getIndexed<int16_t>(366, 2, i, 1, 33); }
    void setLevelOffset(int32_t i, int16_t v) { setIndexed<int16_t>(366, 2, i, 1, 33, v); }
    // +568 + 2(k - 1), word: record length in bytes used when reading string k.
    int16_t stringRecordLength(int32_t k) const { return getIndexed<int16_t>(566, 2, k, 1, kMaxInputStrings); }
    void setStringRecordLength(int32_t k, int16_t v) { setIndexed<int16_t>(566, 2, k, 1, kMaxInputStrings, v); }
    // +436 ... +559: the inline bitmap of at most 992 blocks.
    bool inlineBit(int32_t n) const { return bit<436, 124>(n); }
    void setInlineBit(int32_t n, bool on) { setBit<436, 124>(n, on); }
    // +560: pool offset of the far block map (0 = none; the driver frees it).
    PoolOffset farMap() const { return get<int32_t, 560>(); }
    void setFarMap(PoolOffset v) { set<int32_t, 560>(v); }
    // +640, int32: work-file blocks, kept over a request.
    int32_t workFileBlocks() const { return get<int32_t, 640>(); }
    void setWorkFileBlocks(int32_t v) { set<int32_t, 640>(v); }
    // +644, int32: highest block in use.
    int32_t highestBlock() const { return get<int32_t, 644>(); }
    void setHighestBlock(int32_t v) { set<int32_t, 644>(v); }
    // +612, int32: first block of the description chain of the multi-pass
    // matrix built so far (0 = none); +616 ... +626 stay unused.
    int32_t matrixDescription() const { return get<int32_t, 612>(); }
    void setMatrixDescription(int32_t v) { set<int32_t, 612>(v); }
    // +628, word: pass counter (0 single pass, 1 first, 2 ... further,
    // negative = the last pass).
    int16_t passCounter() const { return get<int16_t, 628>(); }
    void setPassCounter(int16_t v) { set<int16_t, 628>(v); }

    // Zeroes the first count bytes (630 with the pass counter, 628 without)
    // and the 32-bit block words, and keeps the work-file blocks, as the driver
    // does.
    void clearKeepingBlocks(int32_t count)
    {
        const int32_t blocks = workFileBlocks();
        zeroBytes(0, std::min(count, kSize));
        zeroBytes(632, 16);
        setWorkFileBlocks(blocks);
    }
};

// The far block map, a piece of the work pool at MATBLK +560: a header of
// two int32, then the bits, counted like the inline map's.
class FARMAP : public BlockView<8> {
public:
    using BlockView::BlockView;
    // The piece's bytes for a map of bits bits.
    static constexpr int32_t bytesFor(int32_t bits) { return kSize + bits / 8; }

    // +0, int32: the bits the map holds (a multiple of 64).
    int32_t bitCount() const { return get<int32_t, 0>(); }
    void setBitCount(int32_t v) { set<int32_t, 0>(v); }
    // +4, int32: the first byte of the bits that may hold a clear bit.
    int32_t searchFrom() const { return get<int32_t, 4>(); }
    void setSearchFrom(int32_t v) { set<int32_t, 4>(v); }
    // +8 ...: the bits, bitCount / 8 bytes.
    std::span<std::byte> bits() const
    {
        if (!valid() || bitCount() <= 0)
            return {};
        return {origin() + kSize, static_cast<size_t>(bitCount() / 8)};
    }
};

// Gives the far map back to the work pool, whatever size it has grown to.
inline void releaseFarMap(MATBLK& mat)
{
    if (mat.farMap() == 0)
        return;
    rtPoolFree(engineWorkPool().pieceSize(mat.farMap()), mat.farMap());
    mat.setFarMap(0);
}

}  // namespace zolva::engine
