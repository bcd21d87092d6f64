// The slot map of the engine's shared blocks and their one layout in the
// engine arena.
#include "engine/blocks/engslots.h"

#include <cstring>

#include "engine/blocks/acckey.h"
#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/brksts.h"
#include "engine/blocks/expctx.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/fltblk.h"
#include "engine/blocks/forblk.h"
#include "engine/blocks/forlab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/linbuf.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/pchflg.h"
#include "engine/blocks/pthtab.h"
#include "engine/blocks/recprm.h"
#include "engine/blocks/refblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/rowtxt.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/scratch_blocks.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/smlbuf.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/ttlchn.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/useidx.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/value_locator.h"
#include "engine/blocks/whnctl.h"
#include "engine/blocks/whntab.h"
#include "engine/blocks/whrsta.h"
#include "engine/blocks/winenv.h"
#include "engine/blocks/work_pool.h"
#include "engine/blocks/wrkare.h"
#include "engine/blocks/xrftab.h"

namespace zolva::engine {
namespace {

// Slot and size both come from the view class, so a map entry cannot disagree with the view that
// later reads the block; only the name is typed by hand.
template <class View>
constexpr SlotMapEntry entryFor(std::string_view name)
{
    return {View::kSlot, name, View::kSize};
}

// The order here is also the order in the arena: growing a block or inserting one can move every
// block after it. The work pool takes its slot and size from constants instead of a view.
constexpr std::array kSlotMap = {
    entryFor<FORBLK>("FORBLK"),
    entryFor<TTLARE>("TTLARE"),
    entryFor<LVLBLK>("LVLBLK"),
    entryFor<WRKARE>("WRKARE"),
    entryFor<ACRBLK>("ACRBLK"),
    entryFor<EXPCTX>("EXPCTX"),
    SlotMapEntry{kWorkPoolSlot, "WRKPOL", kWorkPoolBytes},
    entryFor<SMLBUF>("SMLBUF"),
    entryFor<FORLAB>("FORLAB"),
    entryFor<REFBLK>("REFBLK"),
    entryFor<REQSTS>("REQSTS"),
    entryFor<FORVAL>("FORVAL"),
    entryFor<SETPAR>("SETPAR"),
    entryFor<USETAB>("USETAB"),
    entryFor<USEIDX>("USEIDX"),
    entryFor<OUTKND>("OUTKND"),
    entryFor<RETSTA>("RETSTA"),
    entryFor<HDTEXT>("HDTEXT"),
    entryFor<HLDNAM>("HLDNAM"),
    entryFor<XRFTAB>("XRFTAB"),
    entryFor<ForRowScratch>("FOR row scratch"),
    entryFor<SEGTAB>("SEGTAB"),
    entryFor<PTHTAB>("PTHTAB"),
    entryFor<LINBUF>("LINBUF"),
    entryFor<ROWTXT>("ROWTXT"),
    entryFor<MATBLK>("MATBLK"),
    entryFor<BRKSTS>("BRKSTS"),
    entryFor<PAGCNT>("PAGCNT"),
    entryFor<RequestWordBlock>("request word block"),
    entryFor<ForWhereScratch>("FOR and WHERE scratch"),
    entryFor<SETOPT>("SETOPT"),
    entryFor<FLTBLK>("FLTBLK"),
    entryFor<FLDTAB>("FLDTAB"),
    entryFor<TTLCHN>("TTLCHN"),
    entryFor<BRKBLK>("BRKBLK"),
    entryFor<SSPAGEBLOCK>("SSPAGEBLOCK"),
    entryFor<SRTBLK>("SRTBLK"),
    entryFor<RETCNT>("RETCNT"),
    entryFor<TSTBLK>("TSTBLK"),
    entryFor<WHNTAB>("WHNTAB"),
    entryFor<HOLDBLK>("HOLDBLK"),
    entryFor<WHNCTL>("WHNCTL"),
    entryFor<WHRSTA>("WHRSTA"),
    entryFor<ROWVAL>("ROWVAL"),
    entryFor<RECPRM>("RECPRM"),
    entryFor<ACCKEY>("ACCKEY"),
    entryFor<PCHFLG>("PCHFLG"),
    entryFor<WINENV>("WINENV"),
};

// Runs at compile time, so a bad map stops the build instead of making two blocks share a slot.
constexpr bool slotsAscendAndFit()
{
    // Starting at 0 rejects slot 0 as well, since a slot must be greater than the one before it;
    // the same test catches duplicates, such as a second 9 after 9.
    int previous = 0;
    for (const auto& s : kSlotMap) {
        if (s.slot <= previous || s.slot >= kEngSlotCount || s.size <= 0)
            return false;
        previous = s.slot;
    }
    return true;
}
static_assert(slotsAscendAndFit(), "one block per slot, in slot order");

// Blocks start on 64-byte boundaries, from the first place of the arena on.
constexpr int32_t kAlignment = 64;

// Places the blocks one after another, each size rounded up to a multiple of 64: BRKSTS with 16
// bytes takes 64, FLTBLK with 72 takes 128, EXPCTX with 296 takes 320. Slots not in the map keep
// the 0 of the initial table, which slotBlock reads as no block.
constexpr EngSlotTable computeLayout()
{
    EngSlotTable table{};
    int64_t next = Arena::kFirstPlace;
    for (const auto& s : kSlotMap) {
        table[s.slot] = static_cast<ArenaOffset>(next);
        next += (s.size + kAlignment - 1) / kAlignment * kAlignment;
    }
    return table;
}

// Must step exactly as computeLayout does, or the window check below would test a different layout
// from the one in use. The 64-bit sum keeps a too large map from wrapping before it is compared.
constexpr int64_t layoutEnd()
{
    int64_t next = Arena::kFirstPlace;
    for (const auto& s : kSlotMap)
        next += (s.size + kAlignment - 1) / kAlignment * kAlignment;
    return next;
}

constexpr EngSlotTable kLayout = computeLayout();

// Every block, the pool and the work area included, must be reachable by a
// value locator and by the 3-byte addresses of the screening nodes.
static_assert(layoutEnd() <= kLocatorWindowBytes, "the blocks must lie in the locator window");

// Lays the start values into the fresh (zero) blocks, once per process.
bool blocksReady()
{
    // The static runs the set-up a single time and keeps its result, a failure too: if the arena
    // is not valid at the first call, every later call also returns false.
    static const bool ready = [] {
        Arena& arena = engineArena();
        if (!arena.valid())
            return false;
        std::byte* base = arena.base();

        // The views are built straight from the base and kLayout. Going through engineBlock would
        // call engineSlots, which comes back to this function while its static is still being
        // initialised.
        LVLBLK levels{base + kLayout[LVLBLK::kSlot]};
        levels.setBaseCount(WorkAreaGeometry::kSlices);
        levels.setDepth(WorkAreaGeometry::kSlices);
        levels.setWorkBase(WorkAreaGeometry::kWorkBase);
        levels.setSliceSize(WorkAreaGeometry::kSliceUnits);
        levels.setBlockSize(WorkAreaGeometry::kBlockBytes);

        // No database target type until the HOLD options name one.
        HOLDBLK{base + kLayout[HOLDBLK::kSlot]}.setTargetType(-1);
        // The short row-label and held-file name width.
        ROWTXT{base + kLayout[ROWTXT::kSlot]}.setLabelWidth(12);
        return true;
    }();
    return ready;
}

}  // namespace

std::span<const SlotMapEntry> engineSlotMap()
{
    return kSlotMap;
}

// The block size of every slot, 0 for a slot without a block: every block view
// asks for it, so it is one index, not a search of the map.
constexpr std::array<int32_t, kEngSlotCount> kSlotSizes = [] {
    // Starts as all zeros, so a slot without a map entry reports size 0.
    std::array<int32_t, kEngSlotCount> sizes{};
    for (const auto& s : kSlotMap)
        sizes[static_cast<size_t>(s.slot)] = s.size;
    return sizes;
}();

int32_t engineBlockSize(int slot)
{
    if (slot < 0 || slot >= kEngSlotCount)
        return 0;
    return kSlotSizes[static_cast<size_t>(slot)];
}

// Each caller's table gets the same offsets, so separate tables lead to the same blocks. On
// failure the table is zeroed, which makes slotBlock return nullptr for every slot.
bool layOutEngineBlocks(EngSlotTable& table)
{
    if (!blocksReady()) {
        table.fill(0);
        return false;
    }
    table = kLayout;
    return true;
}

const EngSlotTable& engineSlots()
{
    // The result of the layout call can be dropped because a failed layout leaves t all zero, and
    // that table then stays for the rest of the process.
    static const EngSlotTable table = [] {
        EngSlotTable t{};
        layOutEngineBlocks(t);
        return t;
    }();
    return table;
}

// The table belongs to the caller and may be unfilled, so the slot number, the size and the offset
// are each checked before a pointer is handed out.
std::byte* slotBlock(const EngSlotTable& table, int slot)
{
    if (slot < 0 || slot >= kEngSlotCount)
        return nullptr;
    const int32_t size = engineBlockSize(slot);
    if (size == 0 || table[slot] == 0)
        return nullptr;
    return arenaBytes(table[slot], size);
}

// Clears the mapped size, not the padding up to the next block, and does nothing when slotBlock
// finds no block. Start values go too and are not laid again: after clearing HOLDBLK its target
// type reads 0, not -1.
void clearBlock(const EngSlotTable& table, int slot)
{
    if (std::byte* block = slotBlock(table, slot))
        std::memset(block, 0, static_cast<size_t>(engineBlockSize(slot)));
}

}  // namespace zolva::engine
