// Tests of the report library's frame: the block table registered at load, the forwarding
// entry ZVTABLE and the entries that do nothing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/blocks/engslots.h"

extern "C" {
int WEP();
int32_t ZVTABLE(int16_t a, int16_t b);
void XTABCTLA();
void XTABCTLE(const int32_t* ignored);
}

namespace zolva::engine {
namespace {

// Every byte of every block of the slot map.
std::vector<std::byte> allBlocks()
{
    std::vector<std::byte> bytes;
    for (const SlotMapEntry& entry : engineSlotMap()) {
        const std::byte* block = slotBlock(engineSlots(), entry.slot);
        if (block)
            bytes.insert(bytes.end(), block, block + entry.size);
    }
    return bytes;
}

TEST(LibraryFrame, BlockTableIsRegisteredWhenTheLibraryLoads)
{
    // The engine answers (0, 0) with 1 only for a table that holds its blocks: the library's
    // table reached it through ZVTABLE, with the table's size of 268 bytes.
    EXPECT_EQ(ZVTABLE(0, 0), 1);
}

TEST(LibraryFrame, ZvtablePassesItsValuesOn)
{
    // Any other pair is one the engine does not know; its answer comes back unchanged.
    EXPECT_EQ(ZVTABLE(1, 2), -1);
    EXPECT_EQ(ZVTABLE(-1, 0), -1);
}

TEST(LibraryFrame, EmptyEntriesChangeNoBlock)
{
    const std::vector<std::byte> before = allBlocks();
    ASSERT_FALSE(before.empty());
    XTABCTLA();
    const int32_t argument = 12345;
    XTABCTLE(&argument);
    XTABCTLE(nullptr);
    EXPECT_TRUE(allBlocks() == before);
}

TEST(LibraryFrame, ExitAlwaysSucceeds)
{
    EXPECT_EQ(WEP(), 1);
    EXPECT_EQ(WEP(), 1);
}

}  // namespace
}  // namespace zolva::engine
