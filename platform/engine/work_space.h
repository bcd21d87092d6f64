// The report work space (GETSP, FREESP): blocks of the engine pool taken
// under one handle and all given back together.
#pragma once

#include <cstdint>

#include "engine/blocks/arena.h"

namespace zolva::engine {

// The work-space handle a report routine keeps (one int32 word in its
// block; 0 = nothing held). It names the list of blocks taken under it.
using WorkSpaceHandle = int32_t;

// GETSP: a block of size bytes of the pool (zeroed) under the handle; result
// is its pool offset, 0 when there is no room or the size is not above 0
// (nothing is then taken). A handle of 0 gets a new work space.
void GETSP(WorkSpaceHandle& handle, int32_t size, PoolOffset& result);

// FREESP: releases every block taken under the handle and sets it to 0. A
// handle of 0, or one already released, changes nothing.
void FREESP(WorkSpaceHandle& handle);

// The blocks held under a handle (0 for none or an unknown handle).
int32_t workSpaceBlocks(WorkSpaceHandle handle);

// rtGetSpace / rtFreeSpace, the root's names of the pool services: status 0
// and the block's pool offset, or a non-zero status and 0.
void rtGetSpace(int32_t& status, PoolOffset& offset, int32_t size);
void rtFreeSpace(int32_t& status, PoolOffset offset, int32_t size);

}  // namespace zolva::engine
