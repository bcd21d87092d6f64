// The extract writers this engine does not have yet: each refuses the request with message 9001
// naming itself and writes nothing.
#include "engine/output/extract_writers.h"

#include "engine/table/phases.h"

extern "C" void HLDLOD() { zolva::engine::table::refusePendingPhase("HLDLOD"); }
