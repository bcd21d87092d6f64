// The load phase of the sort (LODMAT): the in-memory sort matrix in the work area, an index of
// key paths over group records, built from the records the retrieval loop delivers.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/table/record_bytes.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/wrkare.h"
#include "engine/table/bound_blocks.h"
#include "engine/table/descriptor_plan.h"
#include "engine/table/output_phases.h"
#include "engine/table/key_bytes.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/root_messages.h"

namespace zolva::engine::table {
namespace {

// Byte position in the work area of 1-based 4-byte unit u.
enum : int16_t { kInputEnded = 1, kIndexFull = 2, kValuesFull = 3 };

// The index while it is loaded: entries of n arena offsets in key order, kept in chunks of a few
// kilobytes so that an insertion moves one chunk's tail instead of every entry below it. Entry j
// is found through the chunks' first indexes. The work area receives the contiguous array once,
// when the load ends (layOut), which is the only form anything else reads.
class IndexEntries {
public:
    // Empties the index for entries of width offsets; the chunks' storage is kept for reuse.
    void reset(int32_t width)
    {
        width_ = width;
        perChunk_ = std::max<int32_t>(64, kChunkOffsets / width);
        size_ = 0;
        last_ = 0;
        used_ = 0;
        first_.clear();
        count_.clear();
        forgetCachedChunk();
    }
    int32_t size() const { return size_; }
    // Entry j, 0 .. size - 1.
    ArenaOffset* at(int32_t j)
    {
        assert(j >= 0 && j < size_);
        if (j < cachedFirst_ || j >= cachedEnd_) {
            const int32_t c = chunkOf(j);
            cachedFirst_ = first_[c];
            cachedEnd_ = first_[c] + count_[c];
            cachedData_ = chunks_[static_cast<size_t>(c)].data();
        }
        return cachedData_ + static_cast<size_t>(j - cachedFirst_) * width_;
    }
    // Opens entry j (0 .. size) and answers it; its offsets are left for the caller to fill.
    ArenaOffset* insert(int32_t j);
    // Writes entry j at work-area byte top - 4·width·j, as the writer and the output pass read it.
    void layOut(std::byte* top) const;
    // Replaces the entries by count entries laid end to end in key order.
    void assign(const ArenaOffset* data, int32_t count)
    {
        reset(width_);
        const auto w = static_cast<size_t>(width_);
        for (int32_t j = 0; j < count; ++j)
            std::copy(data + static_cast<size_t>(j) * w, data + static_cast<size_t>(j + 1) * w, insert(j));
    }

private:
    static constexpr int32_t kChunkOffsets = 1024;
    int32_t chunkOf(int32_t j)
    {
        if (j >= first_[last_] && j < first_[last_] + count_[last_])
            return last_;
        // The chunk the mean chunk size points at, corrected by a few steps: chunks hold between
        // half and all of perChunk_ entries, so the guess is seldom far off.
        int32_t c = std::clamp<int32_t>(static_cast<int32_t>(int64_t{j} * used_ / std::max(size_, 1)), 0, used_ - 1);
        for (int32_t step = 0; step < 8; ++step) {
            if (first_[c] > j) {
                --c;
            } else if (c + 1 < used_ && first_[c + 1] <= j) {
                ++c;
            } else {
                last_ = c;
                return c;
            }
        }
        // The last chunk whose first index is at or below j.
        const auto it = std::upper_bound(first_.begin(), first_.end(), j);
        last_ = static_cast<int32_t>(it - first_.begin()) - 1;
        return last_;
    }
    void openChunk(int32_t c, int32_t first);
    void forgetCachedChunk()
    {
        cachedFirst_ = 0;
        cachedEnd_ = 0;
        cachedData_ = nullptr;
    }

    // The chunk of the last lookup: entries [cachedFirst_, cachedEnd_) at cachedData_.
    int32_t cachedFirst_ = 0;
    int32_t cachedEnd_ = 0;
    ArenaOffset* cachedData_ = nullptr;
    int32_t width_ = 1;
    int32_t perChunk_ = 64;
    int32_t size_ = 0;
    int32_t used_ = 0;            // chunks in use: the first used_ of chunks_
    int32_t last_ = 0;            // the chunk of the last lookup
    std::vector<int32_t> first_;  // index of each chunk's first entry
    std::vector<int32_t> count_;  // entries in each chunk
    std::vector<std::vector<ArenaOffset>> chunks_;
};

void IndexEntries::openChunk(int32_t c, int32_t first)
{
    if (used_ == static_cast<int32_t>(chunks_.size()))
        chunks_.emplace_back();
    // The spare storage at the end of the used chunks moves to position c.
    std::rotate(chunks_.begin() + c, chunks_.begin() + used_, chunks_.begin() + used_ + 1);
    chunks_[static_cast<size_t>(c)].resize(static_cast<size_t>(perChunk_) * width_);
    first_.insert(first_.begin() + c, first);
    count_.insert(count_.begin() + c, 0);
    ++used_;
}

ArenaOffset* IndexEntries::insert(int32_t j)
{
    forgetCachedChunk();
    if (used_ == 0)
        openChunk(0, 0);
    int32_t c = j == size_ ? used_ - 1 : chunkOf(j);
    if (count_[c] == perChunk_) {
        // A full chunk gives its upper half to a new chunk after it.
        const int32_t keep = perChunk_ / 2;
        openChunk(c + 1, first_[c] + keep);
        const ArenaOffset* from = chunks_[static_cast<size_t>(c)].data() + static_cast<size_t>(keep) * width_;
        std::copy(from, from + static_cast<size_t>(perChunk_ - keep) * width_,
                  chunks_[static_cast<size_t>(c) + 1].data());
        count_[c + 1] = perChunk_ - keep;
        count_[c] = keep;
        if (j >= first_[c + 1])
            ++c;
    }
    ArenaOffset* base = chunks_[static_cast<size_t>(c)].data();
    const auto k = static_cast<size_t>(j - first_[c]);
    const auto w = static_cast<size_t>(width_);
    std::copy_backward(base + k * w, base + static_cast<size_t>(count_[c]) * w,
                       base + static_cast<size_t>(count_[c] + 1) * w);
    ++count_[c];
    for (int32_t d = c + 1; d < used_; ++d)
        ++first_[d];
    ++size_;
    last_ = c;
    return base + k * w;
}

void IndexEntries::layOut(std::byte* top) const
{
    const int64_t entryBytes = 4 * int64_t{width_};
    int64_t j = 0;
    for (int32_t c = 0; c < used_; ++c) {
        const ArenaOffset* e = chunks_[static_cast<size_t>(c)].data();
        for (int32_t i = 0; i < count_[c]; ++i, ++j, e += width_)
            std::memcpy(top - entryBytes * j, e, static_cast<size_t>(entryBytes));
    }
}

// Full key paths of the load's groups, hashed, each with the index entry it was last found at
// and that entry's slots: a record whose keys equal a cached path goes to its groups without the
// binary search. Only for keys that are equal exactly when their bytes are, and only where the
// search's answer is the one entry of that path (no sequence level). Any change to the index
// (an entry inserted, a group added to an entry) invalidates every cached path, since entry
// numbers move; the paths are found again by the next search.
class GroupCache {
public:
    // Starts an empty cache for paths of the given key lengths (levels 1 .. n); false when the
    // keys are too long to be cached.
    bool reset(int32_t levels, const int16_t* lengths)
    {
        levels_ = levels;
        words_ = 0;
        for (int32_t lv = 1; lv <= levels; ++lv)
            words_ += lengths[lv] <= 0 ? 0 : lengths[lv] < 8 ? 1 : (lengths[lv] + 7) / 8;
        generation_ = 1;
        lookups_ = 0;
        hits_ = 0;
        on_ = levels > 0 && words_ <= kMaxWords;
        if (!on_)
            return false;
        std::fill(std::begin(generations_), std::end(generations_), 0u);
        return true;
    }
    bool on() const { return on_; }
    void invalidate() { ++generation_; }
    // Gathers the record's key path (the levels' values, each keyLength bytes) and answers the
    // cache position of the path, with the entry found there or -1.
    int32_t find(const std::array<const std::byte*, SRTBLK::kMaxKeys + 2>& values, const int16_t* lengths,
                 int32_t& position)
    {
        int32_t w = 0;
        for (int32_t lv = 1; lv <= levels_; ++lv)
            w += keyWords(values[lv], lengths[lv], key_ + w);
        uint64_t h = 0;
        for (int32_t i = 0; i < w; ++i)
            h = (h ^ key_[i]) * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(i);
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        // Two places for each path: the first, else its neighbour.
        const int32_t first = static_cast<int32_t>(h >> (64 - kPlaceBits)) & ~1;
        ++lookups_;
        for (int32_t p = first; p <= first + 1; ++p) {
            if (generations_[p] != generation_)
                continue;
            const uint64_t* kept = keys_[p];
            bool same = true;
            for (int32_t i = 0; same && i < w; ++i)
                same = kept[i] == key_[i];
            if (same) {
                ++hits_;
                position = p;
                return index_[p];
            }
        }
        // A new path goes to a free place of the two, else to the second.
        position = generations_[first] != generation_ ? first : first + 1;
        // A cache that seldom answers (most records open a group of their own) is dropped for
        // the rest of the load.
        if ((lookups_ & 4095) == 0 && hits_ * 2 < lookups_)
            on_ = false;
        return -1;
    }
    const ArenaOffset* slots(int32_t position) const { return slots_[position]; }
    // Keeps the path last gathered at position, found at entry index with the given slots.
    void store(int32_t position, int32_t index, const ArenaOffset* entry)
    {
        std::copy(key_, key_ + words_, keys_[position]);
        std::copy(entry, entry + levels_, slots_[position]);
        index_[position] = index;
        generations_[position] = generation_;
    }

private:
    static constexpr int32_t kPlaceBits = 10;
    static constexpr int32_t kEntries = 1 << kPlaceBits;
    static constexpr int32_t kMaxWords = 8;
    // The key bytes [p, p + length) as words that are equal exactly when the bytes are (for one
    // length): eight bytes at a time, a short tail or key read as two overlapping pieces.
    static int32_t keyWords(const std::byte* p, int32_t length, uint64_t* out)
    {
        if (length <= 0)
            return 0;
        if (length < 4) {
            out[0] = uint64_t{static_cast<uint8_t>(p[0])} | uint64_t{static_cast<uint8_t>(p[length / 2])} << 8 |
                     uint64_t{static_cast<uint8_t>(p[length - 1])} << 16;
            return 1;
        }
        if (length < 8) {
            uint32_t low, high;
            std::memcpy(&low, p, 4);
            std::memcpy(&high, p + length - 4, 4);
            out[0] = uint64_t{low} | uint64_t{high} << 32;
            return 1;
        }
        int32_t n = 0;
        for (int32_t i = 0; i + 8 <= length; i += 8)
            std::memcpy(&out[n++], p + i, 8);
        if (length % 8 != 0)
            std::memcpy(&out[n++], p + length - 8, 8);
        return n;
    }

    bool on_ = false;
    int32_t levels_ = 0;
    int32_t words_ = 0;  // 8-byte words of a path
    uint32_t generation_ = 1;
    uint64_t lookups_ = 0;
    uint64_t hits_ = 0;
    uint64_t key_[kMaxWords] = {};
    uint32_t generations_[kEntries] = {};
    int32_t index_[kEntries] = {};
    uint64_t keys_[kEntries][kMaxWords] = {};
    ArenaOffset slots_[kEntries][SRTBLK::kMaxKeys] = {};
};

// The load of a request whose deepest level is the sequence level (every record a line of its
// own, in retrieval order under its key path): a record's key path is found by hashing instead
// of the index search, and its entry is added at the end of a list in retrieval order. The
// index in key order is made when the load ends (or when a record needs the search): the paths,
// few beside the lines, are sorted, and the entries are placed path by path, each path's in the
// order they came, which is where the search would have inserted them.
class SequenceIndex {
public:
    void reset(int32_t width)
    {
        width_ = width;
        active = false;
        entries.clear();
        pathOf.clear();
        pathEntry.clear();
        lastCount = 0;
        if (places_.empty())
            places_.resize(kFirstPlaces);
        std::fill(places_.begin(), places_.end(), Place{});
        used_ = 0;
    }
    // The group record of a level under its parent group (the parent's key slot, 0 for level 1)
    // whose key bytes are value: its place, or -1.
    int32_t find(const std::byte* arena, uint32_t parent, const std::byte* value, int32_t length) const
    {
        const uint32_t h = hash(parent, value, length);
        const auto mask = static_cast<uint32_t>(places_.size() - 1);
        for (uint32_t i = h & mask;; i = (i + 1) & mask) {
            const Place& p = places_[i];
            if (p.slot == 0)
                return -1;
            if (p.hash == h && p.parent == parent &&
                std::memcmp(arena + p.slot, value, static_cast<size_t>(length)) == 0)
                return static_cast<int32_t>(i);
        }
    }
    ArenaOffset slotAt(int32_t place) const { return places_[static_cast<size_t>(place)].slot; }
    int32_t pathAt(int32_t place) const { return places_[static_cast<size_t>(place)].path; }
    // Keeps a new group record (its key slot, its bytes already in the arena) under parent.
    void add(const std::byte* arena, uint32_t parent, ArenaOffset slot, int32_t length, int32_t path)
    {
        if (2 * (used_ + 1) > places_.size())
            grow();
        const uint32_t h = hash(parent, arena + slot, length);
        const auto mask = static_cast<uint32_t>(places_.size() - 1);
        uint32_t i = h & mask;
        while (places_[i].slot != 0)
            i = (i + 1) & mask;
        places_[i] = Place{slot, parent, h, path};
        ++used_;
    }
    ArenaOffset* entry(int32_t i) { return entries.data() + static_cast<size_t>(i) * width_; }
    // Opens the next entry in retrieval order, of path.
    ArenaOffset* append(int32_t path)
    {
        entries.resize(entries.size() + static_cast<size_t>(width_));
        pathOf.push_back(path);
        return entries.data() + entries.size() - static_cast<size_t>(width_);
    }
    int32_t size() const { return static_cast<int32_t>(pathOf.size()); }

    bool active = false;               // the load's entries are here, not in the index
    std::vector<ArenaOffset> entries;  // width offsets per entry, in retrieval order
    std::vector<int32_t> pathOf;       // each entry's path
    std::vector<int32_t> pathEntry;    // each path's first entry
    int32_t lastCount = 0;             // the latest record number loaded

private:
    struct Place {
        ArenaOffset slot = 0;  // 0: free
        uint32_t parent = 0;
        uint32_t hash = 0;
        int32_t path = -1;  // the path of a deepest key level's group
    };
    static constexpr size_t kFirstPlaces = 1024;
    static uint32_t hash(uint32_t parent, const std::byte* p, int32_t length)
    {
        uint64_t h = 0x9E3779B97F4A7C15ull * (uint64_t{parent} + 1);
        int32_t i = 0;
        for (; i + 8 <= length; i += 8) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        }
        for (; i < length; ++i)
            h = (h ^ static_cast<uint8_t>(p[i])) * 0x100000001B3ull;
        h ^= h >> 29;
        h *= 0x94D049BB133111EBull;
        return static_cast<uint32_t>(h >> 32);
    }
    void grow()
    {
        std::vector<Place> old(places_.size() * 2);
        old.swap(places_);
        const auto mask = static_cast<uint32_t>(places_.size() - 1);
        for (const Place& p : old) {
            if (p.slot == 0)
                continue;
            uint32_t i = p.hash & mask;
            while (places_[i].slot != 0)
                i = (i + 1) & mask;
            places_[i] = p;
        }
    }

    int32_t width_ = 1;
    size_t used_ = 0;
    std::vector<Place> places_;
};

// The state of one load. Index entry j (0 = the top, first in key order) holds n arena offsets,
// one per level; when the load ends it lies at work-area byte top - 4n·j.
class Loader {
public:
    Loader(IndexEntries& entries, GroupCache& cache, SequenceIndex& lines);
    bool valid() const { return valid_; }
    int16_t run();

private:
    ArenaOffset slot(int32_t j, int32_t level) { return entries_.at(j)[level - 1]; }
    std::byte* at(ArenaOffset a) const { return arena_ + a; }
    const std::byte* recordValue(int32_t level) const { return arena_ + srt_.key(level).valuePlace(); }
    // The virtual base (record image start) of the group record that entry j's slot for level
    // addresses.
    std::byte* baseOf(int32_t j, int32_t level) { return at(slot(j, level)) - keyOffset_[level]; }
    std::byte* verbBase(int32_t j, int32_t verb)
    {
        return at(entries_.at(j)[srt_.verbLevelOffset(verb) / 4]) - srt_.verbKeyOffset(verb);
    }

    bool process(bool firstPass);
    void accumulate(int32_t verb, std::byte* base);
    void newGroup(ArenaOffset* entry, std::byte* base, int32_t level, bool firstPass);
    bool insert(int32_t at, int32_t found, int32_t level, bool firstPass);
    bool fromCache(int32_t groups, int32_t& position);
    void readSums();
    void addHeld(std::byte* acc, std::byte* count, int32_t n, const std::byte* value);
    void writeHeldSums();
    bool appendLine(bool& ok);
    bool takeLines();
    void leaveLines();
    std::vector<int32_t> linePositions();
    int32_t compareGroups(int32_t level, ArenaOffset a, ArenaOffset b) const;

    IndexEntries& entries_;
    GroupCache& cache_;
    SequenceIndex& lines_;
    // Whether the load's records may go through lines_ (set up for it, none refused so far).
    bool byLines_ = false;
    int32_t appended_ = -1;  // lines_'s entry of the latest record added there
    SRTBLK srt_;
    TSTBLK tst_;
    RETCNT cnt_;
    std::byte* arena_ = nullptr;
    std::byte* wrk_ = nullptr;
    std::span<const std::byte> recbuf_;
    bool valid_ = false;
    int32_t n_ = 0;
    int32_t across_ = 0;
    int64_t recordBytes_ = 0;
    int64_t entryBytes_ = 0;
    int64_t top_ = 0;
    int64_t lowest_ = 0;
    int64_t bound_ = 0;
    int64_t limit_ = 0;
    int64_t pageBytes_ = 0;
    int32_t count_ = 0;  // entries so far (the free slot's index)
    int32_t current_ = -1;
    int32_t m_ = 0;
    int16_t sequenceFlag_ = 0;  // the sequence flag: -1 levels added to a group, 1 a line filled
    int16_t result_ = 0;
    std::array<int64_t, SRTBLK::kMaxKeys + 2> keyOffset_{};
    std::array<int16_t, SRTBLK::kMaxKeys + 2> keyLength_{};
    std::array<int16_t, SRTBLK::kMaxKeys + 2> keyType_{};
    std::array<bool, SRTBLK::kMaxKeys + 2> descending_{};
    std::array<bool, SRTBLK::kMaxKeys + 2> asBytes_{};  // the level's keys order as unsigned bytes
    std::array<ArenaOffset, SRTBLK::kMaxKeys + 2> copy_{};
    // SRTBLK's words that stay the same through a load, read once.
    std::array<int16_t, SRTBLK::kMaxKeys + 2> keyFirstVerb_{};
    std::array<int16_t, SRTBLK::kMaxKeys + 2> keyLastVerb_{};
    std::array<int16_t, SRTBLK::kMaxKeys + 2> keyGroup_{};
    std::array<uint64_t, 7> groupSegments_{};    // by verb group 1 ... 6
    std::array<uint64_t, 7> displaySegments_{};  // by verb 1 ... 6
    std::array<int16_t, 7> groupLastVerb_{};
    std::array<int16_t, 7> groupLastLevel_{};
    std::array<int16_t, 7> verbSlot_{};
    // Verbs 1 ... 6 whose aggregation entries are all sums of an int32, a double or a packed
    // number in the sort record: accumulated here (sumSteps_[v]) without the general record test.
    std::array<std::vector<const DescriptorStep*>, 7> sumSteps_{};
    std::array<bool, 7> sumsOnly_{};
    // By verb, parallel to sumSteps_: the 8-byte packed sums held as 64-bit integers while the
    // load runs, and the slots (accumulator, count) so held, written back as packed at its end.
    static constexpr int64_t kHeldOverflow = INT64_MIN;
    static constexpr int64_t kHeldLimit = 999'999'999'999'999;
    std::array<std::vector<bool>, 7> heldWide_{};
    std::vector<std::pair<ArenaOffset, ArenaOffset>> heldSums_;
    // The largest verb group at which the search stops above the deepest level (INT16_MIN:
    // none), and the levels that accumulate (levels 1 .. n with verbs).
    int32_t stopGroup_ = INT16_MIN;
    std::array<int16_t, SRTBLK::kMaxKeys + 2> verbLevels_{};
    int32_t verbLevelCount_ = 0;
    int32_t pathMaskArea_ = 0;
    int32_t sequenceLevel_ = 0;
    int32_t pathSegments_ = 0;
    int32_t verbCount_ = 0;
    const std::byte* value_ = nullptr;  // the record's key value at the level being searched
    std::byte* zeroSet_ = nullptr;
    std::byte* maskPlace_ = nullptr;
};

Loader::Loader(IndexEntries& entries, GroupCache& cache, SequenceIndex& lines)
    : entries_(entries),
      cache_(cache),
      lines_(lines),
      srt_(boundBlock<SRTBLK>()),
      tst_(boundBlock<TSTBLK>()),
      cnt_(boundBlock<RETCNT>())
{
    const auto wrkare = boundBlock<WRKARE>();
    const auto forval = boundBlock<FORVAL>();
    arena_ = engineArena().base();
    wrk_ = wrkare.origin();
    n_ = srt_.sortLevels();
    if (!srt_.valid() || !tst_.valid() || !wrk_ || !arena_ || n_ < 1 || n_ > SRTBLK::kMaxKeys ||
        srt_.recordLength() < 1)
        return;
    recbuf_ = forval.bytes(0, FORVAL::kSize);
    across_ = srt_.acrossLevels();
    recordBytes_ = 4 * int64_t{srt_.recordLength()};
    entryBytes_ = 4 * int64_t{n_};
    top_ = unitByte(srt_.levelTableStart());
    lowest_ = unitByte(srt_.keyAreaStart());
    bound_ = unitByte(srt_.valueAreaBound());
    limit_ = unitByte(srt_.firstFreeAboveStack()) + recordBytes_;
    pageBytes_ = 4 * int64_t{boundBlock<LVLBLK>().sliceSize()};
    for (int32_t i = 1; i <= n_; ++i) {
        const SRTKEY k = srt_.key(i);
        keyOffset_[i] = 4 * (int64_t{k.recordPosition()} - 1);
        keyType_[i] = k.dataType();
        keyLength_[i] = k.internalLength() > 0 ? k.internalLength() : 4;
        descending_[i] = (k.orderOrOperator() & 1) != 0;
        asBytes_[i] = keyOrdersAsBytes(keyType_[i]);
        keyFirstVerb_[i] = k.firstVerbOrPath();
        keyLastVerb_[i] = k.lastVerbOrCount();
        keyGroup_[i] = k.groupOrVerb();
    }
    keyOffset_[n_ + 1] = recordBytes_;
    for (int32_t i = 1; i <= n_; ++i) {
        if (keyLastVerb_[i] == 0)
            continue;
        verbLevels_[static_cast<size_t>(verbLevelCount_++)] = static_cast<int16_t>(i);
        if (i < n_)
            stopGroup_ = std::max<int32_t>(stopGroup_, keyGroup_[i]);
    }
    for (int32_t g = 1; g <= 6; ++g) {
        groupSegments_[g] = loadLittle<uint64_t>(srt_.groupSegments(g).data());
        displaySegments_[g] = loadLittle<uint64_t>(srt_.displaySegments(g).data());
        groupLastVerb_[g] = srt_.groupLastVerb(g);
        groupLastLevel_[g] = srt_.groupLastLevel(g);
        verbSlot_[g] = srt_.verbSlot(g);
    }
    pathMaskArea_ = srt_.pathMaskArea();
    sequenceLevel_ = srt_.sequenceLevel();
    pathSegments_ = srt_.pathSegments();
    verbCount_ = srt_.verbCount();
    // The 8 zero bytes of the first processing and the place of a narrowed presence set: the
    // last 16 bytes of the scratch buffer, which the load does not otherwise use.
    const auto scratch = wrkare.scratch();
    constexpr size_t kZeroSetBytes = 8;
    constexpr size_t kTailBytes = kZeroSetBytes + 8;
    zeroSet_ = scratch.data() + scratch.size() - kTailBytes;
    maskPlace_ = zeroSet_ + kZeroSetBytes;
    std::memset(zeroSet_, 0, kTailBytes);
    const int64_t wrkSize = WRKARE::kSize;
    valid_ = top_ >= lowest_ && lowest_ >= 0 && top_ + entryBytes_ <= wrkSize && bound_ <= wrkSize &&
             bound_ - recordBytes_ >= 0 && limit_ >= 0;
    entries_.reset(n_);
    // Keys equal exactly when their bytes are: those that order as bytes, and integers of their
    // own width.
    bool bytesOnly = sequenceLevel_ < 1 || sequenceLevel_ > n_;
    for (int32_t i = 1; i <= n_; ++i) {
        const int16_t t = keyType_[i];
        bytesOnly =
            bytesOnly && (asBytes_[i] || ((t == 0 || t == 1) && keyLength_[i] == 4) || (t == 8 && keyLength_[i] == 2));
    }
    if (!bytesOnly || !cache_.reset(n_, keyLength_.data()))
        cache_.reset(0, keyLength_.data());
    // Lines in retrieval order under key paths found by their bytes: the sequence level the
    // deepest, one segment, no ACROSS, and no totals above the lines.
    lines_.reset(n_);
    appended_ = -1;
    byLines_ = sequenceLevel_ == n_ && across_ == 0 && pathSegments_ <= 1;
    for (int32_t i = 1; i < n_; ++i) {
        const int16_t t = keyType_[i];
        byLines_ = byLines_ && keyLastVerb_[i] == 0 &&
                   (asBytes_[i] || ((t == 0 || t == 1) && keyLength_[i] == 4) || (t == 8 && keyLength_[i] == 2));
    }
}

int32_t Loader::compareGroups(int32_t level, ArenaOffset a, ArenaOffset b) const
{
    const int32_t c = asBytes_[level] ? compareKeyBytes(at(a), at(b), keyLength_[level])
                                      : compareLoadKey(keyType_[level], keyLength_[level], at(a), at(b));
    return descending_[level] ? -c : c;
}

// Where each of lines_'s entries goes in key order: the paths sorted by their keys, level by
// level, and each path's entries in the order they came.
std::vector<int32_t> Loader::linePositions()
{
    const auto paths = static_cast<int32_t>(lines_.pathEntry.size());
    std::vector<int32_t> order(static_cast<size_t>(paths));
    for (int32_t p = 0; p < paths; ++p)
        order[static_cast<size_t>(p)] = p;
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const ArenaOffset* ea = lines_.entry(lines_.pathEntry[static_cast<size_t>(a)]);
        const ArenaOffset* eb = lines_.entry(lines_.pathEntry[static_cast<size_t>(b)]);
        for (int32_t lv = 1; lv < n_; ++lv) {
            if (ea[lv - 1] == eb[lv - 1])
                continue;
            return compareGroups(lv, ea[lv - 1], eb[lv - 1]) < 0;
        }
        return false;
    });
    // The first position of each path, then each entry's.
    std::vector<int32_t> start(static_cast<size_t>(paths) + 1, 0);
    for (const int32_t p : lines_.pathOf)
        ++start[static_cast<size_t>(p) + 1];
    std::vector<int32_t> next(static_cast<size_t>(paths), 0);
    int32_t at = 0;
    for (const int32_t p : order) {
        next[static_cast<size_t>(p)] = at;
        at += start[static_cast<size_t>(p) + 1];
    }
    std::vector<int32_t> position(lines_.pathOf.size());
    for (size_t i = 0; i < position.size(); ++i)
        position[i] = next[static_cast<size_t>(lines_.pathOf[i])]++;
    return position;
}

// The index takes the load's entries back in key order, and the search goes on from there.
void Loader::leaveLines()
{
    byLines_ = false;
    if (!lines_.active)
        return;
    lines_.active = false;
    const std::vector<int32_t> position = linePositions();
    const auto w = static_cast<size_t>(n_);
    std::vector<ArenaOffset> sorted(lines_.entries.size());
    for (size_t i = 0; i < position.size(); ++i)
        std::copy_n(lines_.entry(static_cast<int32_t>(i)), w, sorted.data() + static_cast<size_t>(position[i]) * w);
    entries_.assign(sorted.data(), lines_.size());
    if (appended_ >= 0)
        current_ = position[static_cast<size_t>(appended_)];
    else if (current_ >= 0 && current_ < lines_.size())
        current_ = position[static_cast<size_t>(current_)];
}

// Moves the load's entries (in key order so far) to lines_ with their key paths; false, and
// nothing moved, when an entry ends above the deepest level or the next record was loaded
// already.
bool Loader::takeLines()
{
    const int32_t count = cnt_.recordsRetrieved();
    const int64_t instanceOffset = 4 * int64_t{std::max<int32_t>(srt_.pathPosition(), 1)};
    int32_t last = INT32_MIN;
    for (int32_t j = 0; j < count_; ++j) {
        const ArenaOffset* e = entries_.at(j);
        for (int32_t lv = 1; lv <= n_; ++lv)
            if (e[lv - 1] == 0)
                return false;
        if (loadLittle<int16_t>(at(e[n_ - 1]) + instanceOffset) != 1)
            return false;
        last = std::max(last, loadLittle<int32_t>(at(e[n_ - 1])));
    }
    if (count <= last)
        return false;
    for (int32_t j = 0; j < count_; ++j) {
        const ArenaOffset* from = entries_.at(j);
        int32_t path = 0;
        uint32_t parent = 0;
        for (int32_t lv = 1; lv < n_; ++lv) {
            const ArenaOffset slot = from[lv - 1];
            const int32_t place = lines_.find(arena_, parent, at(slot), keyLength_[lv]);
            if (place < 0) {
                const int32_t newPath = lv == n_ - 1 ? static_cast<int32_t>(lines_.pathEntry.size()) : -1;
                if (newPath >= 0)
                    lines_.pathEntry.push_back(j);
                lines_.add(arena_, parent, slot, keyLength_[lv], newPath);
                path = newPath;
            } else {
                path = lines_.pathAt(place);
            }
            parent = slot;
        }
        if (n_ == 1 && lines_.pathEntry.empty())
            lines_.pathEntry.push_back(j);
        std::copy_n(from, n_, lines_.append(path));
    }
    lines_.lastCount = last;
    lines_.active = true;
    return true;
}

// A line of the sequence level whose path goes through lines_: its entry at the end of the list,
// its levels from the first new one in new group records, as the search would have made them.
// False when the record needs the search (the load's entries then go back to the index); else
// ok as insert answers.
bool Loader::appendLine(bool& ok)
{
    const int32_t count = cnt_.recordsRetrieved();
    if (!lines_.active) {
        if (!takeLines()) {
            // The record in hand is the first one, loaded again to accumulate it; a second
            // refusal ends the lines for this load.
            if (count_ > 1)
                byLines_ = false;
            return false;
        }
    } else if (count <= lines_.lastCount) {
        leaveLines();
        return false;
    }
    std::array<ArenaOffset, SRTBLK::kMaxKeys + 2> found{};
    int32_t path = 0;
    uint32_t parent = 0;
    int32_t level = 1;
    for (; level < n_; ++level) {
        const int32_t place = lines_.find(arena_, parent, recordValue(level), keyLength_[level]);
        if (place < 0)
            break;
        found[level] = lines_.slotAt(place);
        path = lines_.pathAt(place);
        parent = found[level];
    }
    const int32_t index = lines_.size();
    if (level < n_) {
        path = static_cast<int32_t>(lines_.pathEntry.size());
        lines_.pathEntry.push_back(index);
    }
    ArenaOffset* e = lines_.append(path);
    for (int32_t lv = 1; lv < level; ++lv)
        e[lv - 1] = found[lv];
    ++count_;
    std::byte* base = wrk_ + bound_ - recordBytes_;
    bound_ = bound_ - recordBytes_ + keyOffset_[level];
    std::memset(base + keyOffset_[level], 0, static_cast<size_t>(recordBytes_ - keyOffset_[level]));
    newGroup(e, base, level, false);
    for (int32_t lv = level; lv < n_; ++lv)
        lines_.add(arena_, lv == 1 ? 0 : e[lv - 2], e[lv - 1], keyLength_[lv], lv == n_ - 1 ? path : -1);
    lines_.lastCount = count;
    appended_ = index;
    current_ = index;
    // A line whose segment instance is not the first would order later lines differently.
    const int64_t instanceOffset = 4 * int64_t{std::max<int32_t>(srt_.pathPosition(), 1)};
    if (loadLittle<int16_t>(at(e[n_ - 1]) + instanceOffset) != 1)
        leaveLines();
    ok = true;
    if (bound_ <= limit_) {
        int32_t unused = 1;
        if (POPLVL(unused) == 0) {
            result_ = kValuesFull;
            ok = false;
            return true;
        }
        limit_ -= pageBytes_;
    }
    if (top_ - entryBytes_ * count_ < lowest_) {
        result_ = kIndexFull;
        ok = false;
    }
    return true;
}

void Loader::readSums()
{
    const DescriptorPlan* plan = boundDescriptors();
    for (int32_t v = 1; v <= 6; ++v) {
        sumSteps_[v].clear();
        heldWide_[v].clear();
        sumsOnly_[v] = plan != nullptr;
    }
    heldSums_.clear();
    if (plan == nullptr)
        return;
    for (int32_t i = 0; i < plan->count; ++i) {
        const DescriptorStep& d = plan->steps[static_cast<size_t>(i)];
        if (d.verb < 1 || d.verb > 6)
            continue;
        // Entries TSTKEY passes over whatever the record: no count slot, or an operator that
        // takes no value here.
        if (d.countByte < 0 || d.countByte + 4 > recordBytes_ ||
            (d.hasField && (d.op == 11 || d.op == 12 || d.op == 13 || d.op == 15)))
            continue;
        // Sums of an int32, a double or a packed number of up to 16 bytes.
        const bool packed = d.type == 4 && d.length >= 1 && d.length <= 16;
        const int32_t width = d.type == 1 ? 4 : packed ? d.length : 8;
        const bool sum = d.hasField && (d.op == 0 || d.op == 1 || d.op == 4 || d.op == 8 || d.op == 14) &&
                         (d.type == 1 || d.type == 3 || packed) && d.length == width && d.value != nullptr &&
                         d.valueByte >= 0 && d.valueByte + width <= recordBytes_;
        sumsOnly_[d.verb] = sumsOnly_[d.verb] && sum;
        sumSteps_[d.verb].push_back(&d);
        // An 8-byte packed sum (15 digits) with a count of its own is held as a 64-bit integer
        // from its second value on; the count tells the forms apart.
        bool ownCount = true;
        for (int32_t k = 0; k < plan->count; ++k)
            ownCount = ownCount && (k == i || plan->steps[static_cast<size_t>(k)].countByte != d.countByte);
        heldWide_[d.verb].push_back(sum && packed && d.length == 8 && ownCount);
    }
}

void Loader::writeHeldSums()
{
    // A slot may have been listed twice when its group record was started again.
    std::sort(heldSums_.begin(), heldSums_.end());
    heldSums_.erase(std::unique(heldSums_.begin(), heldSums_.end()), heldSums_.end());
    for (const auto& [accOffset, countOffset] : heldSums_) {
        if (loadLittle<int32_t>(at(countOffset)) < 2)
            continue;
        const std::span<std::byte> acc{at(accOffset), 8};
        const auto sum = loadLittle<int64_t>(acc.data());
        if (sum == kHeldOverflow)
            markPackedOverflow(acc);
        else
            packedFromInteger(sum, acc);
    }
    heldSums_.clear();
}

void Loader::accumulate(int32_t verb, std::byte* base)
{
    if (verb >= 1 && verb <= 6 && sumsOnly_[verb]) {
        // TSTKEY's steps for these entries: the segment present, the value not missing, then
        // the first value taken or the value added, and counted.
        const std::byte* presence = boundBytes(srt_.presenceSet(), 8);
        const auto& steps = sumSteps_[verb];
        for (size_t k = 0; k < steps.size(); ++k) {
            const DescriptorStep* d = steps[k];
            if (presence == nullptr || d->segmentByte < 0 || (presence[d->segmentByte] & d->segmentBit) == std::byte{0})
                continue;
            if (runPatternTest(d->test, {d->value, static_cast<size_t>(d->length)}, recbuf_) == 0)
                continue;
            std::byte* count = base + d->countByte;
            std::byte* acc = base + d->valueByte;
            const int32_t n = loadLittle<int32_t>(count);
            if (n == 0) {
                std::memcpy(acc, d->value, static_cast<size_t>(d->length));
                storeLittle<int32_t>(count, 1);
                continue;
            }
            storeLittle<int32_t>(count, static_cast<int32_t>(static_cast<uint32_t>(n) + 1));
            if (heldWide_[verb][k]) {
                addHeld(acc, count, n, d->value);
                continue;
            }
            if (d->type == 1)
                addInteger(acc, d->value, false);
            else if (d->type == 3)
                storeLittle<double>(acc, loadLittle<double>(acc) + loadLittle<double>(d->value));
            else
                packedAdd({acc, static_cast<size_t>(d->length)}, {d->value, static_cast<size_t>(d->length)});
        }
        return;
    }
    auto key = static_cast<int16_t>(verb);
    TSTKEY(key, std::span<std::byte>(base, static_cast<size_t>(recordBytes_)), recbuf_);
}

// The value of an 8-byte packed number with a sign nibble and 15 decimal digits, all its
// nibbles converted at once; anything else (the cleared slot, the overflow pattern, a bad digit)
// is answered by packedToInteger64.
[[gnu::always_inline]] inline bool heldValue(const std::byte* bytes, int64_t& value)
{
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    word = __builtin_bswap64(word);
    const auto sign = static_cast<unsigned>(word & 0xF);
    const uint64_t nibbles = word >> 4;
    // A nibble above 9 carries when 6 is added to it.
    constexpr uint64_t kSixes = 0x0666'6666'6666'6666;
    const uint64_t carries = (nibbles + kSixes) ^ nibbles ^ kSixes;
    if (sign < 0xA || (carries & 0x1111'1111'1111'1110) != 0)
        return packedToInteger64({bytes, 8}, value);
    uint64_t v = (nibbles & 0x0F0F'0F0F'0F0F'0F0F) + ((nibbles >> 4) & 0x0F0F'0F0F'0F0F'0F0F) * 10;
    v = (v & 0x00FF'00FF'00FF'00FF) + ((v >> 8) & 0x00FF'00FF'00FF'00FF) * 100;
    v = (v & 0x0000'FFFF'0000'FFFF) + ((v >> 16) & 0x0000'FFFF'0000'FFFF) * 10'000;
    v = (v & 0xFFFF'FFFF) + (v >> 32) * 100'000'000;
    value = sign == 0xD || sign == 0xB ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
}

// The sum of an 8-byte packed slot held as a 64-bit integer: with one value so far the slot still
// holds that value's packed bytes. kHeldOverflow stands for the overflow pattern.
void Loader::addHeld(std::byte* acc, std::byte* count, int32_t n, const std::byte* value)
{
    int64_t sum = 0;
    if (n == 1) {
        heldSums_.emplace_back(static_cast<ArenaOffset>(acc - arena_), static_cast<ArenaOffset>(count - arena_));
        if (!heldValue(acc, sum))
            sum = kHeldOverflow;
    } else {
        sum = loadLittle<int64_t>(acc);
    }
    int64_t add = 0;
    if (sum != kHeldOverflow) {
        if (heldValue(value, add) && std::abs(sum + add) <= kHeldLimit)
            sum += add;
        else
            sum = kHeldOverflow;
    }
    storeLittle<int64_t>(acc, sum);
}

// NEWGRP: the levels level .. m of the record go into the group record of virtual base base,
// which the entry's slots then address.
void Loader::newGroup(ArenaOffset* entry, std::byte* base, int32_t level, bool firstPass)
{
    const ArenaOffset baseOffset = static_cast<ArenaOffset>(base - arena_);
    cache_.invalidate();
    for (int32_t lv = level; lv <= m_; ++lv) {
        entry[lv - 1] = baseOffset + static_cast<ArenaOffset>(keyOffset_[lv]);
        std::memcpy(base + keyOffset_[lv], recordValue(lv), static_cast<size_t>(keyLength_[lv]));
    }
    // Level-presence bits: levels 1 .. m, masked by the record's level mask.
    uint32_t bits = m_ >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> m_);
    std::array<std::byte, 4> mask{};
    std::memcpy(mask.data(), srt_.levelMask().data(), 4);
    std::byte* presence = base + recordBytes_ - 4;
    for (int b = 0; b < 4; ++b) {
        const auto levelByte = static_cast<uint8_t>(bits >> (24 - 8 * b));
        presence[b] |= std::byte{levelByte} & mask[static_cast<size_t>(b)];
    }
    if (!firstPass)
        initialiseGroupValues(keyFirstVerb_[level], keyLastVerb_[m_], base);
    const int32_t positions = std::max<int32_t>(pathSegments_, 1);
    const int32_t position = std::max<int32_t>(srt_.pathPosition(), 1);
    const int32_t verbs = std::min<int32_t>(verbCount_, 6);
    for (int32_t v = std::max<int32_t>(keyFirstVerb_[level], 1); v <= verbs; ++v) {
        const int32_t at = verbSlot_[v];
        if (at < 1)
            continue;
        std::byte* area = base + 4 * (int64_t{at} - 1);
        if (sequenceFlag_ <= 0)
            std::memset(area, 0, 4 * static_cast<size_t>(positions));
        if (position <= positions)
            area[4 * (position - 1)] = std::byte{1};
    }
    const int16_t was = sequenceFlag_;
    sequenceFlag_ = 0;
    if (was == 0 && level <= n_ - across_)
        cnt_.setReportLines(cnt_.reportLines() + 1);
}

// Inserts a new entry at index at, its levels 1 .. level - 1 those of entry found, a new group
// record for level; false when an area is full (result_ set).
bool Loader::insert(int32_t at, int32_t found, int32_t level, bool firstPass)
{
    for (int32_t lv = 1; lv < level; ++lv)
        copy_[lv] = slot(found, lv);
    // Entries at .. count - 1 move one entry on (down in the work area's array).
    cache_.invalidate();
    ArenaOffset* e = entries_.insert(at);
    ++count_;
    for (int32_t lv = 1; lv < level; ++lv)
        e[lv - 1] = copy_[lv];
    for (int32_t lv = m_ + 1; lv <= n_; ++lv)
        e[lv - 1] = 0;
    std::byte* base = wrk_ + bound_ - recordBytes_;
    bound_ = bound_ - recordBytes_ + keyOffset_[level];
    std::memset(base + keyOffset_[level], 0, static_cast<size_t>(recordBytes_ - keyOffset_[level]));
    newGroup(e, base, level, firstPass);
    current_ = at;
    if (bound_ <= limit_) {
        int32_t unused = 1;
        if (POPLVL(unused) == 0) {
            result_ = kValuesFull;
            return false;
        }
        limit_ -= pageBytes_;
    }
    if (top_ - entryBytes_ * count_ < lowest_) {
        result_ = kIndexFull;
        return false;
    }
    return true;
}

// A record whose key path is cached: its groups accumulate it as the search would have found
// them, and true. Else false, with position the cache place where the search is to keep the path
// it finds (-1: none). Not for a record whose search would stop above the deepest level.
bool Loader::fromCache(int32_t groups, int32_t& position)
{
    position = -1;
    if (!cache_.on())
        return false;
    if (stopGroup_ >= groups)
        return false;
    std::array<const std::byte*, SRTBLK::kMaxKeys + 2> values;  // levels 1 .. n are set
    for (int32_t lv = 1; lv <= n_; ++lv)
        values[lv] = recordValue(lv);
    const int32_t hit = cache_.find(values, keyLength_.data(), position);
    if (hit < 0)
        return false;
    const ArenaOffset* slots = cache_.slots(position);
    for (int32_t i = 0; i < verbLevelCount_; ++i) {
        const int32_t lv = verbLevels_[static_cast<size_t>(i)];
        std::byte* base = at(slots[lv - 1]) - keyOffset_[lv];
        for (int32_t v = keyFirstVerb_[lv]; v <= keyLastVerb_[lv]; ++v)
            accumulate(v, base);
    }
    current_ = hit;
    return true;
}

// One record; false when the load must stop (result_ set).
bool Loader::process(bool firstPass)
{
    const int32_t segment = tst_.segment();
    if (segment == 0) {
        result_ = kInputEnded;
        return false;
    }
    const std::byte* pathMask = tst_.pathMask().data();
    // The path masks are copied to the units after SRTBLK's path mask area a: segment k's at byte
    // 4a + 8(k - 1).
    const ArenaOffset segmentMask =
        static_cast<ArenaOffset>((wrk_ - arena_) + 4 * int64_t{pathMaskArea_} + 8 * (int64_t{segment} - 1));
    srt_.setPresenceSet(firstPass ? static_cast<ArenaOffset>(zeroSet_ - arena_) : segmentMask);
    m_ = std::clamp<int32_t>(srt_.recordLevel(), 1, n_);
    const int32_t groups = srt_.recordGroup();
    int32_t g = 1;
    const uint64_t path = loadLittle<uint64_t>(pathMask);
    while (g <= groups && (g > 6 || (groupSegments_[g] & path) == 0))
        ++g;
    const bool line = byLines_ && !firstPass && g == 1 && m_ == n_ && count_ > 0;
    if (lines_.active && !line)
        leaveLines();
    int32_t level = 1;
    int32_t found = current_;
    if (g > 1 && count_ > 0 && current_ >= 0) {
        bool matched = g <= groups;
        const int32_t lastVerb = groupLastVerb_[g - 1];
        for (int32_t v = 1; v <= lastVerb; ++v) {
            const uint64_t display = v <= 6 ? displaySegments_[v] : 0;
            if ((display & path) == 0)
                continue;
            matched = true;
            storeLittle<uint64_t>(maskPlace_, display & path);
            srt_.setPresenceSet(static_cast<ArenaOffset>(maskPlace_ - arena_));
            accumulate(v, verbBase(current_, v));
            srt_.setPresenceSet(segmentMask);
        }
        if (!matched)
            return true;
        const int32_t lastLevel = groupLastLevel_[g - 1];
        if (lastLevel >= m_)
            return true;
        level = lastLevel + 1;
    }
    if (count_ == 0)
        return insert(0, 0, 1, firstPass);
    if (line) {
        bool ok = true;
        if (appendLine(ok))
            return ok;
    }
    int32_t cachePosition = -1;
    if (g == 1 && m_ == n_ && fromCache(groups, cachePosition))
        return true;

    const int32_t sequenceLevel = sequenceLevel_;
    const int32_t count = cnt_.recordsRetrieved();
    const int64_t instanceOffset = 4 * int64_t{std::max<int32_t>(srt_.pathPosition(), 1)};
    int32_t lo = 0;
    int32_t hi = count_;
    for (; level <= m_; ++level) {
        const ArenaOffset prefix = level > 1 ? slot(found, level - 1) : 0;
        value_ = recordValue(level);
        bool firstProbe = found >= lo && found < hi;
        int32_t equal = -1;
        while (lo < hi) {
            const int32_t e = firstProbe ? found : lo + (hi - lo) / 2;
            firstProbe = false;
            const ArenaOffset* entry = entries_.at(e);
            if (level > 1 && entry[level - 2] != prefix) {
                if (e < found)
                    lo = e + 1;
                else
                    hi = e;
                continue;
            }
            const ArenaOffset stored = entry[level - 1];
            if (stored == 0) {
                // The entry ends above this level: the record's deeper levels join its group
                // record of the level above.
                sequenceFlag_ = -1;
                std::byte* base = baseOf(e, level - 1);
                newGroup(entries_.at(e), base, level, firstPass);
                current_ = e;
                return true;
            }
            int32_t c;
            if (level == sequenceLevel) {
                if (loadLittle<int32_t>(at(stored)) == count)
                    c = 0;
                else
                    c = loadLittle<int16_t>(at(stored) + instanceOffset) == 1 ? 1 : -1;
            } else {
                c = asBytes_[level] ? compareKeyBytes(value_, at(stored), keyLength_[level])
                                    : compareLoadKey(keyType_[level], keyLength_[level], value_, at(stored));
                if (descending_[level])
                    c = -c;
            }
            if (c == 0) {
                equal = e;
                break;
            }
            if (c < 0)
                hi = e;
            else
                lo = e + 1;
        }
        if (equal < 0) {
            if (level == sequenceLevel && lo < count_ && (level == 1 || slot(lo, level - 1) == prefix) &&
                slot(lo, level) != 0) {
                // The first line of the group without an instance of the record's segment.
                sequenceFlag_ = 1;
                std::byte* base = baseOf(lo, level);
                newGroup(entries_.at(lo), base, level, firstPass);
                current_ = lo;
                return true;
            }
            return insert(lo, found, level, firstPass);
        }
        found = equal;
        current_ = equal;
        if (cachePosition >= 0 && level == n_)
            cache_.store(cachePosition, equal, entries_.at(equal));
        if (keyLastVerb_[level] != 0) {
            std::byte* base = baseOf(equal, level);
            for (int32_t v = keyFirstVerb_[level]; v <= keyLastVerb_[level]; ++v)
                accumulate(v, base);
            if (keyGroup_[level] >= groups)
                return true;
        }
    }
    return true;
}

int16_t Loader::run()
{
    readSums();
    // The record in hand is processed twice: once to create its path, once to accumulate it.
    bool firstPass = true;
    for (;;) {
        if (!process(firstPass))
            break;
        if (firstPass && count_ == 1 && tst_.segment() != 0) {
            firstPass = false;
            srt_.setPresenceSet(0);
            if (!process(false))
                break;
        }
        RETLOP();
    }
    writeHeldSums();
    if (lines_.active) {
        const std::vector<int32_t> position = linePositions();
        for (size_t i = 0; i < position.size(); ++i)
            std::memcpy(wrk_ + top_ - entryBytes_ * position[i], lines_.entry(static_cast<int32_t>(i)),
                        static_cast<size_t>(entryBytes_));
        lines_.active = false;
    } else {
        entries_.layOut(wrk_ + top_);
    }
    srt_.setValueAreaBound(static_cast<int32_t>(bound_ / 4 + 1));
    srt_.setMatrixEnd(static_cast<int32_t>((top_ - entryBytes_ * (count_ - 1)) / 4 + 1));
    return result_;
}

}  // namespace

// The number of entries of the loaded index.
int32_t matrixEntries()
{
    const auto srt = boundBlock<SRTBLK>();
    const int32_t n = srt.sortLevels();
    if (n < 1)
        return 0;
    return (srt.levelTableStart() - srt.matrixEnd()) / n + 1;
}

void LODMAT()
{
    auto srt = boundBlock<SRTBLK>();
    // The chunks are kept from load to load: their size is bounded by the index area.
    static IndexEntries entries;
    static GroupCache cache;
    static SequenceIndex lines;
    Loader loader(entries, cache, lines);
    if (!loader.valid()) {
        // A sort without a usable partition of the work area cannot hold a record.
        auto req = boundBlock<REQSTS>();
        req.setMessageNumber(msg::kMatrixFull);
        req.setErrorByte(1);
        rtMessage(msg::kMatrixFull);
        srt.setMatrixEnd(srt.levelTableStart() + std::max<int32_t>(srt.sortLevels(), 1));
        srt.setSingleLoad(kInputEnded);
        return;
    }
    bindRecordTests();
    const int16_t result = loader.run();
    releaseRecordTests();
    srt.setSingleLoad(result);
}

}  // namespace zolva::engine::table
