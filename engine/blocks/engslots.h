// ENGSLOTS, the table of the engine's shared blocks: slot k holds the arena
// offset of its block. Lays the blocks out in the arena and hands out views.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/blocks/arena.h"

namespace zolva::engine {

// Slots 0 ... 66, slot k at byte 4k: 67 offsets, the 268 bytes the library's
// frame passes on. A slot that no block uses holds 0.
inline constexpr int kEngSlotCount = 67;
using EngSlotTable = std::array<ArenaOffset, kEngSlotCount>;
static_assert(sizeof(EngSlotTable) == 268);

inline constexpr int kWorkPoolSlot = 9;

// One block of the slot map: its slot, its name and its size in bytes.
struct SlotMapEntry {
    int slot;
    std::string_view name;
    int32_t size;
};

// Every block of the slot map, in slot order.
std::span<const SlotMapEntry> engineSlotMap();

// The size of the block of a slot; 0 for a slot no block uses.
int32_t engineBlockSize(int slot);

// Lays out every block in the engine arena on the first call (zeroed, with
// the engine's start values: the work-area geometry in LVLBLK, no target type
// in HOLDBLK, the short row-label width in ROWTXT) and fills table with their
// offsets; later calls fill table with the same offsets and change no block.
// false when the arena could not be reserved (table is then all 0).
// The engine's wlRegisterModule calls this with the library's ENGSLOTS.
bool layOutEngineBlocks(EngSlotTable& table);

// The engine's own copy of the table (laid out on first use).
const EngSlotTable& engineSlots();

// The first byte of the block of a slot in a table, nullptr when the slot is
// unused, empty or its block does not lie inside the arena.
std::byte* slotBlock(const EngSlotTable& table, int slot);

// Zeroes the whole block of a slot.
void clearBlock(const EngSlotTable& table, int slot);

// The view of a block last found through a table: the same table holding the same place gives
// the same block, so the views the output passes ask for at every row are found once. The
// blocks are the state of the one thread that runs requests.
template <class View>
struct FoundBlock {
    const EngSlotTable* table = nullptr;
    ArenaOffset place = 0;
    View view{};
};
template <class View>
inline FoundBlock<View> foundBlock;

// blockOf's look-up when the view last found does not serve.
template <class View>
[[gnu::noinline]] View findBlock(const EngSlotTable& table)
{
    const ArenaOffset place = table[View::kSlot];
    std::byte* base = slotBlock(table, View::kSlot);
    // slotBlock has checked the block's own size; a view longer than its block is checked again.
    if (base == nullptr || (View::kSize > engineBlockSize(View::kSlot) && arenaBytes(place, View::kSize) == nullptr))
        return View{};
    foundBlock<View> = {&table, place, View{base}};
    return foundBlock<View>.view;
}

// The view of a block through a table: blockOf<REQSTS>(ENGSLOTS). A slot that
// was never filled gives a view without bytes (reads 0, writes nothing).
template <class View>
inline View blockOf(const EngSlotTable& table)
{
    static_assert(View::kSlot >= 0 && View::kSlot < kEngSlotCount);
    const FoundBlock<View>& found = foundBlock<View>;
    const ArenaOffset place = table[View::kSlot];
    if (place != 0 && found.table == &table && found.place == place) [[likely]]
        return found.view;
    return findBlock<View>(table);
}

template <class View>
View engineBlock()
{
    static const View view = blockOf<View>(engineSlots());
    return view;
}

}  // namespace zolva::engine
