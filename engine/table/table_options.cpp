// The ON TABLE, ON GRAPH and ON MATCH options: not built yet.
#include "engine/table/phases.h"

namespace zolva::engine::table {

void ONTAB() { refusePhase("ONTAB"); }
void ONMAT() { refusePhase("ONMAT"); }

}  // namespace zolva::engine::table
