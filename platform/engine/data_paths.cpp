// Data-description services: path masks of the segments, the lowest segments of a set, the
// segments the referenced fields need, member lists, the retrieval state and chain pointers.
#include "platform/engine/data_paths.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/pthtab.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/useidx.h"
#include "platform/engine/record_reader.h"

namespace zolva::engine {
namespace {

using Mask = std::array<std::byte, kPathMaskBytes>;

int32_t segmentCount()
{
    return std::clamp(engineBlock<SEGTAB>().segmentCount(), 0, SEGTAB::kMaxSegments);
}

// The path mask of segment s: s and its parents. A parent outside the table, or one met a
// second time (a circle), ends the walk.
Mask pathMaskOf(const SEGTAB& segtab, int32_t count, int32_t s)
{
    Mask mask{};
    while (s >= 1 && s <= count && !testBit(mask, s)) {
        changeBit(mask, s, true);
        s = segtab.segment(s).parent();
    }
    return mask;
}

std::vector<Mask> allMasks()
{
    const auto segtab = engineBlock<SEGTAB>();
    const int32_t count = segmentCount();
    std::vector<Mask> masks;
    for (int32_t s = 1; s <= count; ++s)
        masks.push_back(pathMaskOf(segtab, count, s));
    return masks;
}

// Mask s from an RPGEN area (empty when the area does not hold it).
Mask maskFrom(std::span<const std::byte> masks, int32_t s)
{
    Mask mask{};
    const size_t at = static_cast<size_t>(s - 1) * kPathMaskBytes;
    if (s >= 1 && at + kPathMaskBytes <= masks.size())
        std::copy_n(masks.begin() + static_cast<std::ptrdiff_t>(at), kPathMaskBytes, mask.begin());
    return mask;
}

// Writes the segments as int16 words from list[0], as many as the list holds.
void writeList(const std::vector<int32_t>& segments, std::span<std::byte> list)
{
    for (size_t i = 0; i < segments.size() && 2 * i + 2 <= list.size(); ++i)
        storeLittle<int16_t>(list.data() + 2 * i, static_cast<int16_t>(segments[i]));
}

// The members of set (1 ... 64) that lie on no other member's path, by the masks given.
std::vector<int32_t> lowestMembers(std::span<const std::byte> set, const auto& maskOf)
{
    std::vector<int32_t> members;
    for (int32_t s = 1; s <= SEGTAB::kMaxSegments; ++s)
        if (testBit(set, s))
            members.push_back(s);
    std::vector<int32_t> lowest;
    for (const int32_t s : members) {
        const bool aboveAnother = std::any_of(members.begin(), members.end(),
                                              [&](int32_t other) { return other != s && testBit(maskOf(other), s); });
        if (!aboveAnother)
            lowest.push_back(s);
    }
    return lowest;
}

}  // namespace

int32_t RPGEN(std::span<std::byte> masks)
{
    const std::vector<Mask> all = allMasks();
    int32_t written = 0;
    for (const Mask& mask : all) {
        const size_t at = static_cast<size_t>(written) * kPathMaskBytes;
        if (at + kPathMaskBytes > masks.size())
            break;
        std::copy(mask.begin(), mask.end(), masks.begin() + static_cast<std::ptrdiff_t>(at));
        ++written;
    }
    return written;
}

int32_t STREE(std::span<const std::byte> set, std::span<std::byte> list, std::span<std::byte> pathBits)
{
    const std::vector<Mask> all = allMasks();
    // A segment beyond the table has no parents: its mask is itself.
    auto maskOf = [&](int32_t s) {
        if (s >= 1 && s <= static_cast<int32_t>(all.size()))
            return all[static_cast<size_t>(s - 1)];
        Mask own{};
        changeBit(own, s, true);
        return own;
    };
    const std::vector<int32_t> lowest = lowestMembers(set, maskOf);
    writeList(lowest, list);
    if (!pathBits.empty()) {
        std::fill(pathBits.begin(), pathBits.end(), std::byte{0});
        for (const int32_t s : lowest) {
            const Mask mask = maskOf(s);
            for (size_t i = 0; i < mask.size() && i < pathBits.size(); ++i)
                pathBits[i] |= mask[i];
        }
    }
    return static_cast<int32_t>(lowest.size());
}

void FTREE(std::span<const std::byte> referenced, std::span<const std::byte> masks, int32_t& count,
           std::span<std::byte> list)
{
    const auto fldtab = engineBlock<FLDTAB>();
    const int32_t fields = std::clamp(fldtab.fieldCount(), 0, FLDTAB::kMaxFields);
    Mask needed{};
    for (int32_t f = 1; f <= fields; ++f) {
        if (!testBit(referenced, f))
            continue;
        const int32_t s = fldtab.field(f).segment();
        if (s >= 1 && s <= SEGTAB::kMaxSegments)
            changeBit(needed, s, true);
    }
    auto maskOf = [&](int32_t s) {
        Mask mask = maskFrom(masks, s);
        changeBit(mask, s, true);
        return mask;
    };
    const std::vector<int32_t> lowest = lowestMembers(needed, maskOf);
    writeList(lowest, list);
    count = static_cast<int32_t>(lowest.size());
}

int32_t PTOL(std::span<const std::byte> set, std::span<std::byte> list)
{
    const std::vector<Mask> all = allMasks();
    struct Member {
        int32_t depth;
        int32_t segment;
    };
    std::vector<Member> members;
    for (int32_t s = 1; s <= SEGTAB::kMaxSegments; ++s) {
        if (!testBit(set, s))
            continue;
        // The depth is the length of the segment's path; one beyond the table stands alone.
        int32_t depth = 1;
        if (s <= static_cast<int32_t>(all.size())) {
            depth = 0;
            for (int32_t t = 1; t <= SEGTAB::kMaxSegments; ++t)
                depth += testBit(all[static_cast<size_t>(s - 1)], t) ? 1 : 0;
        }
        members.push_back({depth, s});
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.depth < b.depth; });
    std::vector<int32_t> ordered;
    for (const Member& m : members)
        ordered.push_back(m.segment);
    writeList(ordered, list);
    return static_cast<int32_t>(ordered.size());
}

void TABSET()
{
    const auto segtab = engineBlock<SEGTAB>();
    auto pthtab = engineBlock<PTHTAB>();
    pthtab.clear();
    const int32_t count = std::min(segmentCount(), PTHTAB::kMaxEntries);
    for (int32_t s = 1; s <= count; ++s) {
        auto entry = pthtab.entry(s);
        const int16_t use = segtab.segment(s).useEntry();
        entry.setUseEntry(use > 0 ? use : static_cast<int16_t>(engineBlock<USEIDX>().currentEntry()));
        entry.setPathPosition(1, 1);
    }
}

// The referenced fields themselves stay: the reader takes them from the retrieval program.
// The counters of RETCNT stay too, since the output passes start the retrieval again after
// the sort and the request's record count must survive that.
void FINIT(std::span<std::byte>)
{
    engineBlock<TSTBLK>().zeroBytes(0, 12);
    endRequestFiles();
}

void NPOINT(std::span<std::byte> record, int32_t pointer, int32_t position, int32_t block)
{
    if (pointer < 2)
        return;
    const size_t at = static_cast<size_t>(pointer - 2) * 2;
    if (at + 4 > record.size())
        return;
    storeLittle<int16_t>(record.data() + at, static_cast<int16_t>(position));
    storeLittle<int16_t>(record.data() + at + 2, static_cast<int16_t>(block));
}

void INITRK(std::span<std::byte> header, int32_t newBlock, int32_t previousBlock, int32_t used)
{
    if (header.size() < 8 || newBlock < 1)
        return;
    storeLittle<int32_t>(header.data(), previousBlock);
    storeLittle<int32_t>(header.data() + 4, used);
}

}  // namespace zolva::engine
