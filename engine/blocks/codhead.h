// The head of a compiled code copy: the 24 bytes of its symbol entry in the
// work pool in front of the copy of the expression control record.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

class CODHEAD : public BlockView<24> {
public:
    using BlockView::BlockView;

    // +18, word: int32 words of the field bit string the code was compiled
    // with.
    int16_t bitStringWords() const { return get<int16_t, 18>(); }
    void setBitStringWords(int16_t v) { set<int16_t, 18>(v); }
};

}  // namespace zolva::engine
