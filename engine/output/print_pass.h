// The print pass of a TABLE request: detail lines in panels, folded or split into OVER lines,
// with the totals, RECAP lines, sub-headings and footings and page breaks each row calls for.
#pragma once

#include <cstdint>

// TABPRT (declared there): the request driver's entry. Plain output (style page block
// inactive): pass word 0, then PRTPAS; styled: the styled print pass.
#include "engine/entry_points.h"

namespace zolva::engine::output {

// PRTPAS: one print pass over the rows SORTT delivers; the pass word of the style page block
// says which (0 plain, 1 measure, 2 final styled output).
void PRTPAS();

// TABEOR: end of the report on the screen side: the table screen ends (TABSCR with the three
// words unchanged). The pass calls it with (0, 0, 0), or (-1, 0, 0) for a route word other
// than 0 and 5.
void TABEOR(int32_t& a, int32_t& b, int32_t& c);

}  // namespace zolva::engine::output
