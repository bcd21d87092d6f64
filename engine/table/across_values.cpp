// The ACROSS value table of the sort: the distinct ACROSS value combinations of every load, their
// column totals for the percentage and total operators, ordered when the sort is complete.
#include <algorithm>
#include <array>
#include <cstring>

#include "engine/blocks/acrblk.h"
#include "engine/table/record_bytes.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/wrkare.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/root_arith.h"
#include "platform/engine/root_memory.h"

namespace zolva::engine::table {
namespace {

bool totalOperator(int16_t op)
{
    return op == 4 || op == 8 || op == 16;
}

// The layout of a table entry of w = SRTBLK's ACROSS row width 4-byte units: the ACROSS keys
// laid end to end, each in whole units, then the slots of the descriptors at their ACROSS-row
// positions (the descriptor's position word, counted in the same units from the entry's start).
struct Layout {
    int32_t n = 0;
    int32_t firstAcross = 0;
    int32_t keyBytes = 0;
    int32_t entryBytes = 0;
    std::array<int32_t, SRTBLK::kMaxKeys + 2> at{};

    explicit Layout(const SRTBLK& srt)
    {
        n = std::clamp<int32_t>(srt.sortLevels(), 0, SRTBLK::kMaxKeys);
        firstAcross = std::max<int32_t>(n - srt.acrossLevels() + 1, 1);
        for (int32_t lv = firstAcross; lv <= n; ++lv) {
            at[static_cast<size_t>(lv)] = keyBytes;
            keyBytes += 4 * ((std::max<int32_t>(srt.key(lv).internalLength(), 1) + 3) / 4);
        }
        entryBytes = 4 * std::max<int32_t>(srt.acrossRowWidth(), 0);
    }
    bool usable() const { return keyBytes > 0 && keyBytes <= entryBytes; }
};

// The slot of descriptor d in a table entry, -1 when it has none inside the entry.
int32_t slotOf(const SRTKEY& d, const Layout& layout, int32_t width)
{
    const int32_t at = 4 * (d.positionWord() - 1);
    if (d.positionWord() < 1 || at < layout.keyBytes || at + width > layout.entryBytes)
        return -1;
    return at;
}

// Whether the descriptor belongs to a verb whose group ends at an ACROSS level: its position word
// is then a position in the ACROSS row, not in the totals area.
bool acrossRowDescriptor(const SRTBLK& srt, const SRTKEY& d)
{
    const int32_t byLevels = srt.sortLevels() - srt.acrossLevels();
    const int16_t v = d.groupOrVerb();
    for (int32_t g = 1; g <= std::min<int32_t>(srt.verbGroups(), 6); ++g)
        if (v >= srt.groupFirstVerb(g) && v <= srt.groupLastVerb(g))
            return srt.groupLastLevel(g) > byLevels;
    return false;
}

// ACRORD's order of two entries, level by level from the first ACROSS level: 32-bit integers,
// single and double precision by the engine's comparisons, packed decimal by value (as the sort
// orders it; its bytes put -2.50 after 2.00), every other type by bytes; a level whose order
// word has bit 0 set runs descending.
int32_t compareEntries(const SRTBLK& srt, const Layout& layout, const std::byte* a, const std::byte* b)
{
    for (int32_t lv = layout.firstAcross; lv <= layout.n; ++lv) {
        const SRTKEY k = srt.key(lv);
        const int32_t off = layout.at[static_cast<size_t>(lv)];
        const int32_t length = std::max<int32_t>(k.internalLength(), 1);
        int32_t c = 0;
        switch (k.dataType()) {
            case 1: {
                const auto x = loadLittle<int32_t>(a + off);
                const auto y = loadLittle<int32_t>(b + off);
                c = x < y ? -1 : (x > y ? 1 : 0);
                break;
            }
            case 2:
                c = rtSingleCmp(loadLittle<float>(a + off), loadLittle<float>(b + off));
                break;
            case 3:
                c = rtDoubleCmp(loadLittle<double>(a + off), loadLittle<double>(b + off));
                break;
            case 4: {
                const auto n = static_cast<size_t>(std::min(length, 16));
                const int order = packedCompare(ConstBytes(a + off, n), ConstBytes(b + off, n));
                c = order < 0 ? -1 : (order > 0 ? 1 : 0);
                break;
            }
            default:
                c = rtCmpN(length, ConstBytes(a + off, static_cast<size_t>(length)),
                           ConstBytes(b + off, static_cast<size_t>(length)));
        }
        if ((k.orderOrOperator() & 1) != 0)
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

// Adds one group record's value of a column-total descriptor into its slot.
void addIntoSlot(const SRTKEY& d, std::byte* slot, const std::byte* value, const std::byte* countWord)
{
    switch (d.dataType()) {
        case 1:
            // The column total of an integer field is the sum of its values (its percentages are
            // taken of it), added as the engine adds int32 words.
            storeLittle<int32_t>(slot, static_cast<int32_t>(static_cast<uint32_t>(loadLittle<int32_t>(slot)) +
                                                            static_cast<uint32_t>(loadLittle<int32_t>(value))));
            break;
        case 2:
            storeLittle<float>(slot, rtSingleAdd(loadLittle<float>(slot), loadLittle<float>(value)));
            break;
        case 3:
            storeLittle<double>(slot, rtDoubleAdd(loadLittle<double>(slot), loadLittle<double>(value)));
            break;
        case 4:
            // The slot holds 8 bytes: a longer packed total is an overflow.
            if (d.internalLength() <= 8)
                packedAdd({slot, 8}, {value, static_cast<size_t>(std::max<int32_t>(d.internalLength(), 1))});
            else
                markPackedOverflow({slot, 8});
            break;
        default:
            storeLittle<int32_t>(slot, static_cast<int32_t>(static_cast<uint32_t>(loadLittle<int32_t>(slot)) +
                                                            static_cast<uint32_t>(loadLittle<int32_t>(countWord))));
    }
}

int32_t slotWidth(const SRTKEY& d)
{
    return d.dataType() == 3 || d.dataType() == 4 ? 8 : 4;
}

}  // namespace

void ACRCOL(std::span<std::byte> scratch, int32_t& error)
{
    auto srt = blockOf<SRTBLK>(ENGSLOTS);
    if (srt.acrossLevels() == 0 && srt.percentEntries() == 0)
        return;
    // Without ACROSS levels there is no table to collect into (its width is 0).
    const Layout layout(srt);
    if (srt.acrossLevels() == 0 || !layout.usable() || static_cast<int32_t>(scratch.size()) < layout.entryBytes)
        return;
    std::byte* wrk = blockOf<WRKARE>(ENGSLOTS).origin();
    std::byte* table = wrk + unitByte(srt.acrossTableStart());
    const int32_t entries = matrixEntries();
    const int32_t n = layout.n;
    const int32_t recordBytes = 4 * srt.recordLength();
    const int64_t top = unitByte(srt.levelTableStart());
    const auto width = static_cast<size_t>(layout.entryBytes);
    for (int32_t j = 0; j < entries; ++j) {
        const std::byte* entry = wrk + top - 4 * int64_t{n} * j;
        const std::byte* nextEntry = j + 1 < entries ? entry - 4 * n : nullptr;
        // 1. The entry's ACROSS values, each in its slot of whole units.
        std::memset(scratch.data(), 0, width);
        bool complete = true;
        for (int32_t lv = layout.firstAcross; lv <= n && complete; ++lv) {
            const auto length = std::max<int32_t>(srt.key(lv).internalLength(), 1);
            const std::byte* key = arenaBytes(loadLittle<ArenaOffset>(entry + 4 * (lv - 1)), length);
            if (key == nullptr)
                complete = false;
            else
                std::memcpy(scratch.data() + layout.at[static_cast<size_t>(lv)], key, static_cast<size_t>(length));
        }
        if (!complete)
            continue;
        // 2. Its row in the table; a combination that does not fit counts in the error word.
        const int32_t count = std::max<int32_t>(srt.acrossColumns(), 0);
        int32_t found =
            rtTableFind(ConstBytes(table, width * static_cast<size_t>(count)), layout.entryBytes, layout.keyBytes,
                        count, ConstBytes(scratch.data(), static_cast<size_t>(layout.keyBytes))) -
            1;
        if (found < 0) {
            if (count >= srt.acrossCapacity()) {
                ++error;
                continue;
            }
            found = count;
            std::memcpy(table + width * static_cast<size_t>(found), scratch.data(), width);
            srt.setAcrossColumns(static_cast<int16_t>(count + 1));
        }
        // 3. Column totals from the group records this entry introduces at ACROSS levels that end
        // a verb group: the entry is the last one holding them when the next entry's address at
        // that level differs (from the deepest level up; a shared level shares all above it).
        std::byte* row = table + width * static_cast<size_t>(found);
        for (int32_t lv = n; lv >= layout.firstAcross; --lv) {
            const ArenaOffset a = loadLittle<ArenaOffset>(entry + 4 * (lv - 1));
            if (nextEntry != nullptr && loadLittle<ArenaOffset>(nextEntry + 4 * (lv - 1)) == a)
                break;
            const SRTKEY k = srt.key(lv);
            if (k.lastVerbOrCount() == 0)
                continue;
            const int64_t keyAt = 4 * (int64_t{k.recordPosition()} - 1);
            const std::byte* base = arenaBytes(static_cast<ArenaOffset>(a - keyAt), recordBytes);
            if (base == nullptr)
                continue;
            for (int32_t i = 1; i <= srt.descriptorCount(); ++i) {
                const SRTKEY d = srt.descriptor(i);
                if (!totalOperator(d.orderOrOperator()) || d.groupOrVerb() < k.firstVerbOrPath() ||
                    d.groupOrVerb() > k.lastVerbOrCount())
                    continue;
                const int64_t countAt = 4 * (int64_t{d.lastVerbOrCount()} - 1);
                const int64_t valueAt = 4 * (int64_t{d.recordPosition()} - 1);
                const int32_t slot = slotOf(d, layout, slotWidth(d));
                if (slot < 0 || countAt < keyAt || countAt + 4 > recordBytes || valueAt < keyAt ||
                    valueAt + slotWidth(d) > recordBytes || loadLittle<int32_t>(base + countAt) == 0)
                    continue;
                addIntoSlot(d, row + slot, base + valueAt, base + countAt);
            }
        }
    }
}

void ACRFIN(std::span<std::byte> scratch, int32_t& error)
{
    (void)error;  // ordering by exchanges cannot fail
    auto srt = blockOf<SRTBLK>(ENGSLOTS);
    if (srt.acrossLevels() == 0)
        return;
    const Layout layout(srt);
    const int32_t count = std::clamp<int32_t>(srt.acrossColumns(), 0, std::max<int32_t>(srt.acrossCapacity(), 0));
    const auto width = static_cast<size_t>(layout.entryBytes);
    std::byte* table = blockOf<WRKARE>(ENGSLOTS).origin() + unitByte(srt.acrossTableStart());
    if (layout.usable() && scratch.size() >= width) {
        // 1. Ordered by exchanges: the table holds at most 128 entries.
        for (int32_t i = 0; i < count; ++i)
            for (int32_t j = i + 1; j < count; ++j) {
                std::byte* a = table + width * static_cast<size_t>(i);
                std::byte* b = table + width * static_cast<size_t>(j);
                if (compareEntries(srt, layout, a, b) > 0) {
                    std::memcpy(scratch.data(), a, width);
                    std::memcpy(a, b, width);
                    std::memcpy(b, scratch.data(), width);
                }
            }
    }
    // 2. The count for the output pass.
    srt.setAcrossColumns(static_cast<int16_t>(count));
    blockOf<ACRBLK>(ENGSLOTS).setValueCombinations(count);
    if (!layout.usable())
        return;
    // 3. The slots of the other ACROSS-level aggregates start empty for the output pass: the fill
    // byte of their type (blank for alphanumerics, else zero), a packed zero for packed decimal.
    // The column totals collected above keep their values.
    for (int32_t i = 1; i <= srt.descriptorCount(); ++i) {
        const SRTKEY d = srt.descriptor(i);
        if (totalOperator(d.orderOrOperator()) || !acrossRowDescriptor(srt, d))
            continue;
        const int16_t type = d.dataType();
        const int32_t length = type == 4 ? 8 : std::max<int32_t>(d.internalLength(), 1);
        const int32_t slot = slotOf(d, layout, length);
        if (slot < 0)
            continue;
        for (int32_t e = 0; e < count; ++e) {
            std::byte* at = table + width * static_cast<size_t>(e) + slot;
            std::memset(at, type >= 5 && type <= 7 ? ' ' : 0, static_cast<size_t>(length));
            if (type == 4)
                at[7] = std::byte{0x0C};
        }
    }
}

}  // namespace zolva::engine::table
