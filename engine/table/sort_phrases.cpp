// The sort phrases BY, ACROSS, ON and RANKED with their options: not built yet, so each refuses
// the request.
#include "engine/table/phases.h"

namespace zolva::engine::table {

void BYPHR() { refusePhase("BYPHR"); }
void ACRPHR() { refusePhase("ACRPHR"); }
void ONPHR() { refusePhase("ONPHR"); }
void RNKPHR() { refusePhase("RNKPHR"); }

}  // namespace zolva::engine::table
