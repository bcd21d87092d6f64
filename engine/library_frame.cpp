// The report library's frame: its block table ENGSLOTS, registered with the engine when the
// library is loaded, the library exit and the entry points that only forward or do nothing.
#include "engine/library_frame.h"

#include "engine/entry_points.h"
#include "platform/engine/wlib.h"

namespace zolva::engine {

EngSlotTable ENGSLOTS{};

namespace {

// The start routine: the engine fills every slot before the first request. There is no
// segment to fix in memory here and no failure path.
__attribute__((constructor)) void startLibrary()
{
    wlRegisterModule(ENGSLOTS);
}

}  // namespace
}  // namespace zolva::engine

extern "C" {

int WEP()
{
    return 1;
}

int32_t ZVTABLE(int16_t a, int16_t b)
{
    return zolva::engine::wlModuleCall(static_cast<int32_t>(sizeof(zolva::engine::ENGSLOTS)), a, b,
                                       zolva::engine::ENGSLOTS);
}

void XTABCTLA() {}

void XTABCTLE(const int32_t*) {}

}  // extern "C"
