// PCHFLG (slot 64), the printer block of the output passes.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The request side calls slot 64 the output-pass block; the output side
// names it the printer block and PCHFLG, and reads only its first word.
class PCHFLG : public BlockView<16> {
public:
    static constexpr int kSlot = 64;
    using BlockView::BlockView;

    // +0, int32: non-zero = printer (PC) output pending: the "0 PC HOLDING..."
    // wording, and no "0 OFFLINE...".
    int32_t printerPending() const { return get<int32_t, 0>(); }
    void setPrinterPending(int32_t v) { set<int32_t, 0>(v); }
};

}  // namespace zolva::engine
