// TTLCHN (slot 46), the format work block: the head of the chain of field
// title records that the column set-up reads.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The request side calls slot 46 the format work block of the column set-up;
// the output side names it TTLCHN. Its bytes after the first word are the
// engine's.
class TTLCHN : public BlockView<64> {
 public:
  static constexpr int kSlot = 46;
  using BlockView::BlockView;

  // +0: arena offset of the first field-title record (0 = none; records in
  // the pool).
  ArenaOffset firstTitle() const { return get<int32_t, 0>(); }
  void setFirstTitle(ArenaOffset v) { set<int32_t, 0>(v); }
};

}  // namespace zolva::engine
