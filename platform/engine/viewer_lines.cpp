// Stand-ins for the viewer's display-line calls while the engine program has no styled
// viewer: weak, so that the viewer's own ADDTOHOT and HSEOR take their place when linked.
#include "platform/engine/dummy_hot.h"

namespace zolva::engine {

__attribute__((weak)) void ADDTOHOT(int32_t, const char*, int16_t, int16_t) {}
__attribute__((weak)) void HSEOR() {}

}  // namespace zolva::engine
