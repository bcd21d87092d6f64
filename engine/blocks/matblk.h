// MATBLK (slot 36): the internal matrix's string state, the work file's block
// bitmap and the pass counter of multi-pass requests.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// Both sides call it MATBLK. The output side's "bitmap-kind word" is the far
// map's pool offset +560: non-zero = the 8192-bit map in the pool is used.
class MATBLK : public BlockView<630> {
 public:
  static constexpr int kSlot = 36;
  using BlockView::BlockView;

  static constexpr int32_t kInlineBits = 992;
  static constexpr int32_t kFarMapBits = 8192;
  // The far map: 8192 bits and a word overflow counter.
  static constexpr int32_t kFarMapBytes = 1028;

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
  // +12, word: block being written (0 = none yet); +14, word: first block of
  // the string just written.
  int16_t writingBlock() const { return get<int16_t, 12>(); }
  void setWritingBlock(int16_t v) { set<int16_t, 12>(v); }
  int16_t stringFirstBlock() const { return get<int16_t, 14>(); }
  void setStringFirstBlock(int16_t v) { set<int16_t, 14>(v); }
  // +16k, input string k (1 ... 22): int32 +0 work-area byte position of its
  // page buffer, int32 +4 position of its next record (0 = no block read
  // yet), int32 +8 position of the block's data end, word +12 block being read.
  int32_t inputBuffer(int32_t k) const { return getIndexed<int32_t>(0, 16, k, 1, kMaxInputStrings); }
  void setInputBuffer(int32_t k, int32_t v) { setIndexed<int32_t>(0, 16, k, 1, kMaxInputStrings, v); }
  int32_t inputNext(int32_t k) const { return getIndexed<int32_t>(4, 16, k, 1, kMaxInputStrings); }
  void setInputNext(int32_t k, int32_t v) { setIndexed<int32_t>(4, 16, k, 1, kMaxInputStrings, v); }
  int32_t inputEnd(int32_t k) const { return getIndexed<int32_t>(8, 16, k, 1, kMaxInputStrings); }
  void setInputEnd(int32_t k, int32_t v) { setIndexed<int32_t>(8, 16, k, 1, kMaxInputStrings, v); }
  int16_t inputBlock(int32_t k) const { return getIndexed<int16_t>(12, 16, k, 1, kMaxInputStrings); }
  void setInputBlock(int32_t k, int16_t v) { setIndexed<int16_t>(12, 16, k, 1, kMaxInputStrings, v); }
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
  // +564, word: work-file blocks, kept over a request.
  int16_t workFileBlocks() const { return get<int16_t, 564>(); }
  void setWorkFileBlocks(int16_t v) { set<int16_t, 564>(v); }
  // +566, word: highest block in use.
  int16_t highestBlock() const { return get<int16_t, 566>(); }
  void setHighestBlock(int16_t v) { set<int16_t, 566>(v); }
  // +628, word: pass counter (0 single pass, 1 first, 2 ... further,
  // negative = the last pass).
  int16_t passCounter() const { return get<int16_t, 628>(); }
  void setPassCounter(int16_t v) { set<int16_t, 628>(v); }

  // Zeroes the first count bytes (630 with the pass counter, 628 without)
  // and keeps the work-file blocks word, as the driver does.
  void clearKeepingBlocks(int32_t count) {
    const int16_t blocks = workFileBlocks();
    zeroBytes(0, std::min(count, kSize));
    setWorkFileBlocks(blocks);
  }
};

}  // namespace zolva::engine
