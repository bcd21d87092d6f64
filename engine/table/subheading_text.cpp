// The text lines of a sub-heading or sub-footing: not built yet.
#include "engine/table/phases.h"

namespace zolva::engine::table {

void SUBTXT(BRKBLK::LevelEntry) { refusePhase("SUBTXT"); }

}  // namespace zolva::engine::table
