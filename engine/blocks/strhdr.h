// The header of a string block: a block of the sort's work file that holds
// part of a sorted string, its records following the header.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// Four words, then 4 bytes no one uses; records start at byte 12. The two
// data offsets run up to the block size (32768), so they are read unsigned.
class STRHDR : public BlockView<12> {
 public:
  using BlockView::BlockView;
  // The header at the start of a block buffer; no bytes when the buffer is
  // too short to hold one.
  explicit STRHDR(std::span<std::byte> block) : BlockView(block.size() >= kSize ? block.data() : nullptr) {}

  // +0, word: the next block of the string (0 = the last).
  int16_t nextBlock() const { return get<int16_t, 0>(); }
  void setNextBlock(int16_t v) { set<int16_t, 0>(v); }
  // +2, word: offset of the first unread record.
  int32_t dataStart() const { return static_cast<uint16_t>(get<int16_t, 2>()); }
  void setDataStart(int32_t v) { set<int16_t, 2>(static_cast<int16_t>(v)); }
  // +4, word: end offset of the data.
  int32_t dataEnd() const { return static_cast<uint16_t>(get<int16_t, 4>()); }
  void setDataEnd(int32_t v) { set<int16_t, 4>(static_cast<int16_t>(v)); }
  // +6, word: the block's own number.
  int16_t ownNumber() const { return get<int16_t, 6>(); }
  void setOwnNumber(int16_t v) { set<int16_t, 6>(v); }
};

static_assert(STRHDR::kSize == 12);

}  // namespace zolva::engine
