// The computed-field compiler of COMPUTE texts and the ROW-TOTAL column, the IN column
// position and the AS title store: not built yet.
#include "engine/table/phases.h"

namespace zolva::engine::table {

void compileComputedFields(int32_t&) { refusePhase("COMPUTE"); }
void readColumnPosition(int32_t) { refusePhase("IN"); }
void storeTitle(int32_t, int32_t, std::string_view) { refusePhase("AS"); }

}  // namespace zolva::engine::table
