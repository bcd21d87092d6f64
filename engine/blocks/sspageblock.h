// SSPAGEBLOCK (slot 49), the style-sheet page block of the styled layout: the
// fields the request driver and the parser touch, and the block's size.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The styled layout owns this block and its field order; with 2-byte packing
// and 4-byte arena offsets for its 15 pointers it takes 286 bytes. The
// request side's "word +228 row-total marker" is the int32 rowTotal at +150
// and its "word +360 PostScript HOLD pending" the word psHoldPending at +254.
// The styled layout adds the rest of its fields with its own code.
class SSPAGEBLOCK : public BlockView<286> {
 public:
  static constexpr int kSlot = 49;
  using BlockView::BlockView;

  // +0, int32: 1 while the request is styled.
  int32_t active() const { return get<int32_t, 0>(); }
  void setActive(int32_t v) { set<int32_t, 0>(v); }
  // +4, int32: pass (0 outside the print pass, 1 measure, 3 apply, 2 output).
  int32_t pass() const { return get<int32_t, 4>(); }
  void setPass(int32_t v) { set<int32_t, 4>(v); }
  // +150, int32: 1 when the request has a row-total column.
  int32_t rowTotal() const { return get<int32_t, 150>(); }
  void setRowTotal(int32_t v) { set<int32_t, 150>(v); }
  // +254, word: 1 when HOLD FORMAT POST or PS chose PostScript output.
  int16_t psHoldPending() const { return get<int16_t, 254>(); }
  void setPsHoldPending(int16_t v) { set<int16_t, 254>(v); }
  // +260, word: the page length setting copied per request.
  int16_t pageLength() const { return get<int16_t, 260>(); }
  void setPageLength(int16_t v) { set<int16_t, 260>(v); }
};

}  // namespace zolva::engine
