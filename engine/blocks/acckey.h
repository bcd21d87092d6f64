// ACCKEY (slot 60): the access key of the USE list's stamp test.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

class ACCKEY : public BlockView<4> {
public:
    static constexpr int kSlot = 60;
    using BlockView::BlockView;

    // +0, int32: the access key.
    int32_t accessKey() const { return get<int32_t, 0>(); }
    void setAccessKey(int32_t v) { set<int32_t, 0>(v); }
};

}  // namespace zolva::engine
