// BRKSTS (slot 39), the output-pass state: the interrupted flag and the word
// the driver clears between FILE parts.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The slot's block has no name on the request side ("output-pass state");
// the output side names it BRKSTS.
class BRKSTS : public BlockView<16> {
public:
    static constexpr int kSlot = 39;
    using BlockView::BlockView;

    // +0, word: set by the retrieval loop on a kill request, cleared by the
    // print pass at its start.
    int16_t interrupted() const { return get<int16_t, 0>(); }
    void setInterrupted(int16_t v) { set<int16_t, 0>(v); }
    // +12, int32: cleared by the driver between FILE parts.
    int32_t filePartWord() const { return get<int32_t, 12>(); }
    void setFilePartWord(int32_t v) { set<int32_t, 12>(v); }
};

}  // namespace zolva::engine
