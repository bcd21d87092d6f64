// REFBLK (slot 12), the data-source description scratch of the generic read
// interface.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The request side calls it the slot 12 block and hands it to REFLNK; the
// output side names it REFBLK and reads its first word. The rest is the
// engine's scratch.
class REFBLK : public BlockView<1024> {
public:
    static constexpr int kSlot = 12;
    using BlockView::BlockView;

    // +0, int32: non-zero = records come through the second read road (REF2).
    int32_t throughRef2() const { return get<int32_t, 0>(); }
    void setThroughRef2(int32_t v) { set<int32_t, 0>(v); }
};

}  // namespace zolva::engine
