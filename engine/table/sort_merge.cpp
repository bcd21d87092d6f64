// The sort and merge of a request (GOSORT): not built yet, it refuses the request.
#include "engine/table/entry_points.h"
#include "engine/table/phases.h"

extern "C" void GOSORT() { zolva::engine::table::refusePendingPhase("GOSORT"); }
