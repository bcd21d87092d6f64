// The small engine blocks that have no name of their own: the FOR row scratch
// (slot 28), the per-request word block (slot 41) and the FOR/WHERE scratch
// (slot 42).
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// Slot 28: scratch of the FOR parser's rows; its bytes are the engine's.
class ForRowScratch : public BlockView<1024> {
public:
    static constexpr int kSlot = 28;
    using BlockView::BlockView;
};

// Slot 41: the engine's block whose int32 +1780 the driver clears per call.
class RequestWordBlock : public BlockView<1784> {
public:
    static constexpr int kSlot = 41;
    using BlockView::BlockView;

    // +1780, int32: cleared by the driver at the start of every call.
    int32_t requestWord() const { return get<int32_t, 1780>(); }
    void setRequestWord(int32_t v) { set<int32_t, 1780>(v); }
};

// Slot 42: scratch of the FOR and WHERE parsers.
class ForWhereScratch : public BlockView<48> {
public:
    static constexpr int kSlot = 42;
    using BlockView::BlockView;

    // +44, int32: status of a quoted row text (1 ended in a RECAP, 6 overflow).
    int32_t textStatus() const { return get<int32_t, 44>(); }
    void setTextStatus(int32_t v) { set<int32_t, 44>(v); }
};

}  // namespace zolva::engine
