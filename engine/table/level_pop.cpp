// The level pop of the level stack (POPLVL) and the OVER order of a row's
// value locators (OVRORD).
#include <algorithm>

#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/wrkare.h"
#include "engine/table/output_phases.h"
#include "engine/library_frame.h"

namespace zolva::engine::table {

int32_t POPLVL(int32_t& /*unused*/)
{
    LVLBLK lvl = blockOf<LVLBLK>(ENGSLOTS);
    const int32_t depth = lvl.depth();
    if (depth < 1)
        return 0;  // an empty stack has nothing to pop
    lvl.setLevelEntry(depth, 0);
    lvl.setLevelWord(depth, 0);
    lvl.setDepth(depth - 1);
    if (depth - 1 <= 2)
        return 0;
    // The popped level's slice is handed back zeroed.
    WRKARE wrk = blockOf<WRKARE>(ENGSLOTS);
    const int32_t slice = lvl.sliceSize();
    const int32_t firstUnit = lvl.workBase() + (depth - 1) * slice;
    const auto bytes = wrk.units(firstUnit, slice);
    std::fill(bytes.begin(), bytes.end(), std::byte{0});
    return 1;
}

void OVRORD(int32_t columns, int32_t repeats, std::span<int32_t> values, std::span<int32_t> scratch)
{
    const HOLDBLK hold = blockOf<HOLDBLK>(ENGSLOTS);
    const bool totalIsRepeat = hold.rowTotalFlag() == 1;
    const int32_t rowTotals = hold.rowTotalColumns();
    const int32_t rows = repeats + (totalIsRepeat ? 1 : 0);
    if (columns < 1 || rows < 0)
        return;
    size_t count = 0;
    auto append = [&](int64_t index) {
        if (index >= 1 && index <= static_cast<int64_t>(values.size()) && count < scratch.size()) {
            scratch[count++] = values[static_cast<size_t>(index - 1)];
        }
    };
    int32_t cursor = 1;
    int32_t groupStart = 1;
    for (int32_t c = 1; c <= columns + 1; ++c) {
        if (c <= columns && !hold.columnStartsLine(c))
            continue;
        for (int32_t r = 1; r <= rows; ++r) {
            for (int32_t g = groupStart; g < c; ++g)
                append(int64_t{r - 1} * columns + g);
        }
        if (!totalIsRepeat) {
            // The row totals of this line: up to the one after which a line starts.
            while (cursor <= rowTotals) {
                const int32_t j = cursor++;
                append(int64_t{rows} * columns + j);
                if (hold.columnStartsLine(columns + j + 1))
                    break;
            }
        }
        groupStart = c;
    }
    std::copy_n(scratch.begin(), count, values.begin());
}

}  // namespace zolva::engine::table
