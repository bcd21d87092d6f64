// The data source and sort set-up of a request (SETSRT): not built yet, it refuses the request.
#include "engine/table/entry_points.h"
#include "engine/table/phases.h"

extern "C" void SETSRT() { zolva::engine::table::refusePendingPhase("SETSRT"); }
