// The report library's table of the engine's shared blocks, ENGSLOTS, through which every
// phase of the library reaches the blocks.
#pragma once

#include "engine/blocks/engslots.h"

namespace zolva::engine {

// Zero when the library is loaded; the engine fills it when the library registers it at load.
// The library itself never writes it.
extern EngSlotTable ENGSLOTS;

}  // namespace zolva::engine
