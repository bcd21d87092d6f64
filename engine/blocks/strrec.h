// The prefix of a string record in a string block: the levels the record
// carries, before the bytes of the sort record from the first level's key to
// the record's end.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

class STRREC : public BlockView<4> {
public:
    using BlockView::BlockView;
    // The prefix at the start of a span; no bytes when the span is too short.
    explicit STRREC(std::span<std::byte> bytes) : BlockView(bytes.size() >= kSize ? bytes.data() : nullptr) {}

    // +0, word: first level f; the record's bytes start at the key of level f.
    int16_t firstLevel() const { return get<int16_t, 0>(); }
    void setFirstLevel(int16_t v) { set<int16_t, 0>(v); }
    // +2, word: last level.
    int16_t lastLevel() const { return get<int16_t, 2>(); }
    void setLastLevel(int16_t v) { set<int16_t, 2>(v); }
};

}  // namespace zolva::engine
