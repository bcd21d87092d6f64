// The ACROSS value table of the sort: the distinct ACROSS value combinations of every load, their
// column totals for the percentage and total operators, ordered when the sort is complete.
#include <algorithm>
#include <array>
#include <cstring>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/wrkare.h"
#include "engine/table/library_frame.h"
#include "engine/table/phases.h"

namespace zolva::engine::table {
namespace {

template <class T>
T load(const std::byte* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void store(std::byte* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

int64_t unitByte(int32_t u) { return 4 * (int64_t{u} - 1); }

bool totalOperator(int16_t op) { return op == 4 || op == 8 || op == 16; }

// The layout of a table entry: the ACROSS keys, each in whole 4-byte units, then the slots.
struct Layout {
    int32_t n = 0;
    int32_t firstAcross = 0;
    int32_t keyBytes = 0;
    int32_t entryBytes = 0;
    std::array<int32_t, SRTBLK::kMaxKeys + 2> at{};

    explicit Layout(const SRTBLK& srt)
    {
        n = srt.sortLevels();
        firstAcross = n - srt.acrossLevels() + 1;
        for (int32_t lv = firstAcross; lv <= n; ++lv) {
            at[static_cast<size_t>(lv)] = keyBytes;
            const int32_t length = std::max<int32_t>(srt.key(lv).internalLength(), 4);
            keyBytes += 4 * ((length + 3) / 4);
        }
        entryBytes = 4 * srt.acrossRowWidth() / 2;
        if (entryBytes < keyBytes)
            entryBytes = keyBytes;
    }
};

// The slot of descriptor d in a table entry: its ACROSS-row position (2-byte units) behind the keys.
int32_t slotOf(const SRTKEY& d, const Layout& layout) { return layout.keyBytes + 2 * std::max<int32_t>(d.positionWord() - 1, 0); }

int32_t compareEntries(const SRTBLK& srt, const Layout& layout, const std::byte* a, const std::byte* b)
{
    for (int32_t lv = layout.firstAcross; lv <= layout.n; ++lv) {
        const SRTKEY k = srt.key(lv);
        const int32_t off = layout.at[static_cast<size_t>(lv)];
        int32_t c = compareAppendKey(k.dataType() == 0 ? 1 : k.dataType(), std::max<int32_t>(k.internalLength(), 1),
                                     a + off, b + off);
        if ((k.orderOrOperator() & 1) != 0)
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

}  // namespace

void ACRCOL(std::span<std::byte> scratch, int32_t& error)
{
    auto srt = blockOf<SRTBLK>(ENGSLOTS);
    if (srt.acrossLevels() == 0 && srt.percentEntries() == 0)
        return;
    if (srt.acrossLevels() == 0)
        return;
    const Layout layout(srt);
    std::byte* arena = engineArena().base();
    std::byte* wrk = blockOf<WRKARE>(ENGSLOTS).origin();
    const int32_t entries = matrixEntries();
    const int32_t n = layout.n;
    const int64_t top = unitByte(srt.levelTableStart());
    std::byte* table = wrk + unitByte(srt.acrossTableStart());
    if (static_cast<int32_t>(scratch.size()) < layout.entryBytes || layout.entryBytes <= 0)
        return;
    for (int32_t j = 0; j < entries; ++j) {
        const std::byte* entry = wrk + top - 4 * int64_t{n} * j;
        const std::byte* nextEntry = j + 1 < entries ? entry - 4 * n : nullptr;
        std::memset(scratch.data(), 0, static_cast<size_t>(layout.entryBytes));
        bool complete = true;
        for (int32_t lv = layout.firstAcross; lv <= n; ++lv) {
            const ArenaOffset a = load<ArenaOffset>(entry + 4 * (lv - 1));
            if (a == 0) {
                complete = false;
                break;
            }
            std::memcpy(scratch.data() + layout.at[static_cast<size_t>(lv)], arena + a,
                        static_cast<size_t>(std::max<int32_t>(srt.key(lv).internalLength(), 4)));
        }
        if (!complete)
            continue;
        const int32_t count = srt.acrossColumns();
        int32_t found = -1;
        for (int32_t i = 0; i < count && found < 0; ++i)
            if (std::memcmp(table + int64_t{i} * layout.entryBytes, scratch.data(), static_cast<size_t>(layout.keyBytes)) == 0)
                found = i;
        if (found < 0) {
            if (count >= srt.acrossCapacity()) {
                ++error;
                continue;
            }
            found = count;
            std::memcpy(table + int64_t{found} * layout.entryBytes, scratch.data(), static_cast<size_t>(layout.entryBytes));
            srt.setAcrossColumns(static_cast<int16_t>(count + 1));
        }
        // Column totals from the group records this entry introduces at ACROSS levels that end a
        // verb group (its level addresses differ from the next entry's).
        std::byte* row = table + int64_t{found} * layout.entryBytes;
        for (int32_t lv = n; lv >= layout.firstAcross; --lv) {
            const ArenaOffset a = load<ArenaOffset>(entry + 4 * (lv - 1));
            if (nextEntry != nullptr && load<ArenaOffset>(nextEntry + 4 * (lv - 1)) == a)
                break;
            const SRTKEY k = srt.key(lv);
            if (k.lastVerbOrCount() == 0)
                continue;
            std::byte* base = arena + a - 4 * (k.recordPosition() - 1);
            for (int32_t i = 1; i <= srt.descriptorCount(); ++i) {
                const SRTKEY d = srt.descriptor(i);
                if (!totalOperator(d.orderOrOperator()) || d.groupOrVerb() < k.firstVerbOrPath() ||
                    d.groupOrVerb() > k.lastVerbOrCount())
                    continue;
                const std::byte* countWord = base + 4 * (d.lastVerbOrCount() - 1);
                if (load<int32_t>(countWord) == 0)
                    continue;
                const std::byte* value = base + 4 * (d.recordPosition() - 1);
                std::byte* slot = row + slotOf(d, layout);
                if (slot + 8 > row + layout.entryBytes)
                    continue;
                switch (d.dataType()) {
                case 2:
                    store<float>(slot, load<float>(slot) + load<float>(value));
                    break;
                case 3:
                    store<double>(slot, load<double>(slot) + load<double>(value));
                    break;
                default:
                    store<int32_t>(slot, load<int32_t>(slot) + load<int32_t>(countWord));
                }
            }
        }
    }
}

void ACRFIN(std::span<std::byte> scratch, int32_t& error)
{
    (void)error;
    auto srt = blockOf<SRTBLK>(ENGSLOTS);
    if (srt.acrossLevels() == 0)
        return;
    const Layout layout(srt);
    std::byte* table = blockOf<WRKARE>(ENGSLOTS).origin() + unitByte(srt.acrossTableStart());
    const int32_t count = srt.acrossColumns();
    const auto width = static_cast<size_t>(layout.entryBytes);
    if (scratch.size() < width)
        return;
    // Ordered by exchanges: the table holds at most 128 entries.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j) {
            std::byte* a = table + int64_t{i} * layout.entryBytes;
            std::byte* b = table + int64_t{j} * layout.entryBytes;
            if (compareEntries(srt, layout, a, b) > 0) {
                std::memcpy(scratch.data(), a, width);
                std::memcpy(a, b, width);
                std::memcpy(b, scratch.data(), width);
            }
        }
    srt.setAcrossColumns(static_cast<int16_t>(count));
    blockOf<ACRBLK>(ENGSLOTS).setValueCombinations(count);
}

}  // namespace zolva::engine::table
