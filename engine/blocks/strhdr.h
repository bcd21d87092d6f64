// The header of a string block: a block of the sort's work file that holds
// part of a sorted string, its records following the header.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// Two block numbers of 32 bits around the two data offsets; records start at
// byte 12. The work file is the request's own scratch file, so its block
// numbers take 32 bits and a sort is bounded by the disk, not by a word. The
// two data offsets run up to the block size (32768), so they are read
// unsigned.
class STRHDR : public BlockView<12> {
public:
    using BlockView::BlockView;
    // The header at the start of a block buffer; no bytes when the buffer is
    // too short to hold one.
    explicit STRHDR(std::span<std::byte> block) : BlockView(block.size() >= kSize ? block.data() : nullptr) {}

    // +0, int32: the next block of the string (0 = the last).
    int32_t nextBlock() const { return get<int32_t, 0>(); }
    void setNextBlock(int32_t v) { set<int32_t, 0>(v); }
    // +4, word: offset of the first unread record.
    int32_t dataStart() const { return static_cast<uint16_t>(get<int16_t, 4>()); }
    void setDataStart(int32_t v) { set<int16_t, 4>(static_cast<int16_t>(v)); }
    // +6, word: end offset of the data.
    int32_t dataEnd() const { return static_cast<uint16_t>(get<int16_t, 6>()); }
    void setDataEnd(int32_t v) { set<int16_t, 6>(static_cast<int16_t>(v)); }
    // +8, int32: the block's own number.
    int32_t ownNumber() const { return get<int32_t, 8>(); }
    void setOwnNumber(int32_t v) { set<int32_t, 8>(v); }
};

static_assert(STRHDR::kSize == 12);

}  // namespace zolva::engine
