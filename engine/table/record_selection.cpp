// Record selection (IF, WHERE and the generated bound tests): not built yet, each refuses the
// request.
#include "engine/table/phases.h"

namespace zolva::engine::table {

void IFTEST() { refusePendingPhase("IFTEST"); }
void WHRCMP() { refusePendingPhase("WHRCMP"); }
void WHRTST() { refusePendingPhase("WHRTST"); }
void IFTLE(int32_t) { refusePendingPhase("IFTLE"); }
void IFTEQ(int32_t) { refusePendingPhase("IFTEQ"); }
void IFTGE(int32_t) { refusePendingPhase("IFTGE"); }

}  // namespace zolva::engine::table
