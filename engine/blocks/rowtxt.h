// ROWTXT (slot 34): the row-label width, the field-name and alias work areas
// and the pending text of the FOR row being parsed.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side calls it LBLBLK; its "FOR row label width" and "held-file
// name width" are the same int32 +0 (12 or 66; 12 = the short listing), its
// field-name text area starts at +8.
class ROWTXT : public BlockView<588> {
public:
    static constexpr int kSlot = 34;
    using BlockView::BlockView;

    static constexpr int32_t kMaxLabelWidth = 66;

    // +0, int32: row-label width w (12 or 66), set by the engine.
    int32_t labelWidth() const { return get<int32_t, 0>(); }
    void setLabelWidth(int32_t v) { set<int32_t, 0>(v); }
    // +8, 40 characters: field-name text area (from +8 also a field-name
    // scratch of the parser).
    std::span<std::byte> fieldNameArea() const { return area<8, 40>(); }
    // +48, 16 characters: alias text area.
    std::span<std::byte> aliasArea() const { return area<48, 16>(); }
    // +520, w bytes: the pending text of the current row (w = label width).
    std::span<std::byte> pendingRowText() const { return area<520, kMaxLabelWidth>(); }
};

}  // namespace zolva::engine
