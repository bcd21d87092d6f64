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
