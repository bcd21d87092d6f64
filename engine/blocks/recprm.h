// RECPRM (slot 59): the RECLEN parameter, the longest line the engine holds.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

class RECPRM : public BlockView<4> {
public:
    static constexpr int kSlot = 59;
    using BlockView::BlockView;

    // +0, int32: RECLEN.
    int32_t recordLength() const { return get<int32_t, 0>(); }
    void setRecordLength(int32_t v) { set<int32_t, 0>(v); }
};

}  // namespace zolva::engine
