// Derived style nodes: where two declarations can apply to the same cell, a node combining
// both is added under the earlier one, so that the later one's attributes are not lost where
// the earlier one is the most specific.
#pragma once

#include "engine/style/style_records.h"

namespace zolva::engine::style {

// True when q can be combined into p (ssCanCombine).
bool ssCanCombine(const SSNODE& p, const SSNODE& q);

// ssDeriveNodes: completes the tree under root with the combined nodes. Nothing is derived
// while bit 2 of the page block's flags is set. Answers 0, or 3205 when memory ran out.
int16_t ssDeriveNodes(StyleLink root);

}  // namespace zolva::engine::style
