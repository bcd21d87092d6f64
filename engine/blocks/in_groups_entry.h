// The 20-byte IN-GROUPS-OF entry that BRKBLK keeps for BY keys and ACRBLK for
// ACROSS keys.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side reads the level as an int16 key index with a reserved
// word after it: the low half of the int32 here.
class InGroupsEntry : public ByteView<0, 20> {
public:
    using ByteView::ByteView;

    // +0, int32: the sort level (ACROSS entries: the ACROSS level).
    int32_t level() const { return get<int32_t, 0>(); }
    void setLevel(int32_t v) { set<int32_t, 0>(v); }
    // +4, 8 bytes: the group size, in the key's type.
    std::span<std::byte> groupSize() const { return area<4, 8>(); }
    // +12, 8 bytes: the TOP value (upper limit; 0 = none), in the key's type.
    std::span<std::byte> topValue() const { return area<12, 8>(); }
};

}  // namespace zolva::engine
