// ENGSLOTS: every block of the slot map gets its own place in the locator
// window of the arena, with the engine's start values, and views reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/rowtxt.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/value_locator.h"
#include "engine/blocks/work_pool.h"
#include "engine/blocks/wrkare.h"

namespace zolva::engine {
namespace {

TEST(EngSlots, EveryBlockHasItsOwnPlaceInTheLocatorWindow)
{
    EngSlotTable table{};
    ASSERT_TRUE(layOutEngineBlocks(table));

    struct Range {
        // The slot travels with its range because sorting by start loses the order of the map, and
        // the failure message still has to name both slots.
        int slot;
        int64_t start;
        int64_t end;
    };
    std::vector<Range> ranges;
    for (const auto& block : engineSlotMap()) {
        SCOPED_TRACE(std::string(block.name));
        const ArenaOffset offset = table[block.slot];
        EXPECT_GE(offset, Arena::kFirstPlace);
        // The offset is widened to 64 bits before the size is added, so the sum cannot wrap and
        // pass by mistake.
        EXPECT_LE(int64_t{offset} + block.size, kLocatorWindowBytes);
        EXPECT_NE(arenaBytes(offset, block.size), nullptr);
        ranges.push_back({block.slot, offset, int64_t{offset} + block.size});
    }
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    // Once sorted by start, comparing neighbours is enough: if each range ends before the next
    // begins, no two can overlap. Equal values pass, since blocks may touch.
    for (size_t i = 1; i < ranges.size(); ++i) {
        EXPECT_LE(ranges[i - 1].end, ranges[i].start) << "slots " << ranges[i - 1].slot << " and " << ranges[i].slot;
    }

    // Slots no block uses hold 0.
    for (int slot = 0; slot < kEngSlotCount; ++slot) {
        if (engineBlockSize(slot) == 0) {
            EXPECT_EQ(table[slot], 0) << "slot " << slot;
        }
    }
}

TEST(EngSlots, TheSlotMapNamesItsBlocks)
{
    struct Case {
        int slot;
        std::string_view name;
    };
    const Case cases[] = {{1, "FORBLK"},  {2, "TTLARE"},   {4, "LVLBLK"},  {5, "WRKARE"},       {9, "WRKPOL"},
                          {13, "REQSTS"}, {17, "SETPAR"},  {30, "SEGTAB"}, {31, "PTHTAB"},      {40, "PAGCNT"},
                          {43, "SETOPT"}, {45, "FLDTAB"},  {47, "BRKBLK"}, {49, "SSPAGEBLOCK"}, {50, "SRTBLK"},
                          {52, "TSTBLK"}, {55, "HOLDBLK"}, {58, "ROWVAL"}, {66, "WINENV"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        const auto map = engineSlotMap();
        const auto it = std::find_if(map.begin(), map.end(), [&](const SlotMapEntry& s) { return s.slot == c.slot; });
        // This has to stop the test, because the iterator is dereferenced on the next line.
        ASSERT_NE(it, map.end());
        EXPECT_EQ(it->name, c.name);
    }
    EXPECT_EQ(engineBlockSize(0), 0);
    EXPECT_EQ(engineBlockSize(3), 0);
    EXPECT_EQ(engineBlockSize(67), 0);
    EXPECT_EQ(engineBlockSize(kWorkPoolSlot), kWorkPoolBytes);
}

TEST(EngSlots, AgainLaidOutTheBlocksKeepTheirPlacesAndContents)
{
    EngSlotTable first{};
    ASSERT_TRUE(layOutEngineBlocks(first));
    REQSTS reqsts = blockOf<REQSTS>(first);
    ASSERT_TRUE(reqsts.valid());
    // The number marks the block's contents: a second layout that cleared or moved the block would
    // lose it.
    reqsts.setMessageNumber(4711);

    EngSlotTable second{};
    ASSERT_TRUE(layOutEngineBlocks(second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, engineSlots());
    EXPECT_EQ(blockOf<REQSTS>(second).messageNumber(), 4711);
    EXPECT_EQ(engineBlock<REQSTS>().origin(), reqsts.origin());
    // The engine's blocks outlive this test, so the number is set back for whatever uses them
    // next.
    reqsts.setMessageNumber(0);
}

TEST(EngSlots, TheEngineStartValuesAreInPlace)
{
    const LVLBLK levels = engineBlock<LVLBLK>();
    EXPECT_EQ(levels.workBase(), WorkAreaGeometry::kWorkBase);
    EXPECT_EQ(levels.sliceSize(), WorkAreaGeometry::kSliceUnits);
    EXPECT_LE(levels.baseCount(), LVLBLK::kMaxLevels);
    // The top unit of the work area lies inside WRKARE, and a block of the
    // sort's work file fits one slice.
    EXPECT_LE(4 * int64_t{levels.workTop()}, WRKARE::kSize);
    EXPECT_LE(levels.blockSize(), 4 * levels.sliceSize());
    // The sort's part lies above WRKARE's fixed areas.
    EXPECT_GT(4 * (levels.workBase() - 1), 57344 + WRKARE::kScratchBytes - 1);
    EXPECT_EQ(engineBlock<HOLDBLK>().targetType(), -1);
    EXPECT_EQ(engineBlock<ROWTXT>().labelWidth(), 12);
}

TEST(EngSlots, AnEmptySlotGivesAViewThatTouchesNothing)
{
    // A value-initialised table holds 0 in every slot, which means no block. Writes through the
    // view are dropped, numbers read 0 and texts come back empty, not blank-padded.
    const EngSlotTable empty{};
    REQSTS reqsts = blockOf<REQSTS>(empty);
    EXPECT_FALSE(reqsts.valid());
    reqsts.setErrorByte(1);
    EXPECT_EQ(reqsts.errorByte(), 0);
    EXPECT_TRUE(reqsts.currentWord().empty());

    // A table whose slot points outside the arena is refused the same way.
    EngSlotTable wild = engineSlots();
    // The offset itself is inside the arena, but only 8 bytes remain there and REQSTS holds an
    // 80-byte word alone. The check must therefore cover the whole block and not just its start.
    wild[REQSTS::kSlot] = engineArena().size() - 8;
    EXPECT_FALSE(blockOf<REQSTS>(wild).valid());
    // Valid slots run from 0 to kEngSlotCount - 1; the numbers on either side give null and do not
    // index the table.
    EXPECT_EQ(slotBlock(wild, -1), nullptr);
    EXPECT_EQ(slotBlock(wild, kEngSlotCount), nullptr);
}

TEST(EngSlots, ClearingABlockLeavesItsNeighboursAlone)
{
    const EngSlotTable& slots = engineSlots();
    SRTBLK sort = engineBlock<SRTBLK>();
    REQSTS before = engineBlock<REQSTS>();
    sort.setSortLevels(5);
    before.setEndState(2);
    // Clearing changes contents and not places, so the view taken earlier still reaches the block
    // and sees the zero.
    clearBlock(slots, SRTBLK::kSlot);
    EXPECT_EQ(sort.sortLevels(), 0);
    EXPECT_EQ(before.endState(), 2);
    // The end state lives in the shared engine block, so it is put back to 0 as the test leaves.
    before.setEndState(0);
}

}  // namespace
}  // namespace zolva::engine
