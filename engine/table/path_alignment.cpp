// The alignment of parallel-path lines in the final string of a sort (PTHALN).
#include "engine/blocks/engslots.h"
#include "engine/blocks/matblk.h"
#include "engine/table/library_frame.h"
#include "engine/table/phases.h"

namespace zolva::engine::table {

// Lines of one load are aligned by the load itself; a key group that spans several loads keeps
// the lines the merge gave it, so the final string stays the given one.
void PTHALN(std::span<const PathPositionEntry> positions, int32_t firstBlock)
{
    (void)positions;
    auto mat = blockOf<MATBLK>(ENGSLOTS);
    mat.setStringFirstBlock(static_cast<int16_t>(firstBlock < 0 ? -firstBlock : firstBlock));
}

}  // namespace zolva::engine::table
