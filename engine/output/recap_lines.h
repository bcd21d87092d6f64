// RECAP and COMPUTE lines at a sort-level break: the named values computed from the level's
// totals, printed "  ** name value" when no sub-footing of the level shows them.
#pragma once

#include <span>

namespace zolva::engine::output {

// RCPLIN: evaluates the RECAP entries of the levels from SUBTAB's RECAP level down to PAGCNT's
// footing level (deepest first) and prints them when the printing condition holds. line is
// the print pass's report line (the plain writer builds its lines in the REQSTS text area).
void RCPLIN(std::span<char> line);

}  // namespace zolva::engine::output
