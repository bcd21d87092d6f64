// The sort and merge of a request (GOSORT): loads of the in-memory matrix written out as sorted
// strings of work-file blocks, merged with a bounded fan-in (strings of the same age together)
// into one final string.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "engine/blocks/engslots.h"
#include "engine/table/record_bytes.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/strhdr.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/winenv.h"
#include "engine/blocks/wrkare.h"
#include "engine/table/bound_blocks.h"
#include "engine/table/output_phases.h"
#include "engine/entry_points.h"
#include "engine/table/key_bytes.h"
#include "engine/library_frame.h"
#include "engine/table/matrix_blocks.h"
#include "engine/table/phases.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/dummy_hot.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/work_file.h"

namespace zolva::engine::table {
namespace {

constexpr int32_t kMaxStrings = MATBLK::kMaxInputStrings;

void failWith31()
{
    auto req = boundBlock<REQSTS>();
    req.setMessageNumber(msg::kMatrixFull);
    req.setErrorByte(1);
    rtMessage(msg::kMatrixFull);
}

// The work file refused a block read or write: the request stops.
void failWorkFile()
{
    auto req = boundBlock<REQSTS>();
    req.setMessageNumber(msg::kWorkFileFailed);
    req.setErrorByte(1);
    rtMessage(msg::kWorkFileFailed);
}

// The strings do not fit one load and the work area below the holding record has no room for
// the pages of a merge (one for the output string and one for each of two input strings): the
// request stops rather than let the input pages run over the holding record and the areas above.
void failMergeRoom()
{
    auto req = boundBlock<REQSTS>();
    req.setMessageNumber(msg::kNoMergeRoom);
    req.setErrorByte(1);
    rtMessage(msg::kNoMergeRoom);
}

bool failed()
{
    return boundBlock<REQSTS>().errorByte() != 0;
}

// The level geometry of the sort record, shared by the writer and the merge.
struct Levels {
    int32_t n = 0;
    int32_t recordBytes = 0;
    std::array<int32_t, SRTBLK::kMaxKeys + 2> offset{};
    std::array<int16_t, SRTBLK::kMaxKeys + 2> type{};
    std::array<int16_t, SRTBLK::kMaxKeys + 2> length{};
    std::array<bool, SRTBLK::kMaxKeys + 2> descending{};
    std::array<bool, SRTBLK::kMaxKeys + 2> asBytes{};  // the level's keys order as unsigned bytes
    std::array<int16_t, SRTBLK::kMaxKeys + 2> firstVerb{};
    std::array<int16_t, SRTBLK::kMaxKeys + 2> lastVerb{};

    void read()
    {
        const auto srt = boundBlock<SRTBLK>();
        n = std::clamp<int32_t>(srt.sortLevels(), 0, SRTBLK::kMaxKeys);
        recordBytes = 4 * srt.recordLength();
        for (int32_t i = 1; i <= n; ++i) {
            const SRTKEY k = srt.key(i);
            offset[i] = 4 * (k.recordPosition() - 1);
            type[i] = k.dataType();
            length[i] = k.internalLength() > 0 ? k.internalLength() : 4;
            descending[i] = (k.orderOrOperator() & 1) != 0;
            asBytes[i] = keyOrdersAsBytes(type[i]);
            firstVerb[i] = k.firstVerbOrPath();
            lastVerb[i] = k.lastVerbOrCount();
        }
        offset[n + 1] = recordBytes;
    }
};

Levels levels;

// Work-area geometry of the phase.
std::byte* workArea()
{
    return boundBlock<WRKARE>().origin();
}

}  // namespace

void MRGSTA()
{
    const auto par = boundBlock<SETPAR>();
    if (par.quiet() != 0 || boundBlock<OUTKND>().outputKind() == 32)
        return;
    const auto opt = boundBlock<SETOPT>();
    const auto cnt = boundBlock<RETCNT>();
    // Ten digits: a 32-bit count always fits.
    const auto i10 = [](int32_t v) {
        std::array<char, 16> b{};
        std::snprintf(b.data(), b.size(), "%10d", v);
        std::string s(b.data());
        return s.size() > 10 ? std::string(10, '*') : s;
    };
    const std::string line = "+ MERGE:   RECORDS=" + i10(cnt.recordsRetrieved()) + " LINES=" + i10(cnt.reportLines());
    if (opt.viewerMode() == -1) {
        if (par.pageLength() == 0 && opt.styledScreenWord() != 0)
            return;
        rtPutText("+\r");
        rtPutText(line);
        return;
    }
    if (par.pageLength() == 0)
        return;
    auto scratch = boundBlock<WRKARE>().scratch();
    std::memset(scratch.data(), ' ', 70);
    std::memcpy(scratch.data(), line.data(), std::min<size_t>(line.size(), 70));
    FRM_TYPE(70, std::span<const char>(reinterpret_cast<const char*>(scratch.data()), 70));
}

int32_t WRTSTR()
{
    const auto srt = boundBlock<SRTBLK>();
    const int32_t n = levels.n;
    const int32_t entries = matrixEntries();
    std::byte* wrk = workArea();
    const int64_t top = unitByte(srt.levelTableStart());
    std::array<ArenaOffset, SRTBLK::kMaxKeys + 1> previous{};
    std::array<ArenaOffset, SRTBLK::kMaxKeys + 1> current{};
    for (int32_t j = 0; j < entries; ++j) {
        std::memcpy(current.data(), wrk + top - 4 * int64_t{n} * j, 4 * static_cast<size_t>(n));
        int32_t f = 1;
        if (j > 0)
            while (f <= n && current[static_cast<size_t>(f - 1)] == previous[static_cast<size_t>(f - 1)])
                ++f;
        f = std::min(f, n);
        int32_t l = n;
        while (l > 1 && current[static_cast<size_t>(l - 1)] == 0)
            --l;
        // The deepest level's slice runs to the end of the record.
        auto mat = boundBlock<MATBLK>();
        const int16_t kept = mat.levelOffset(l + 1);
        mat.setLevelOffset(l + 1, static_cast<int16_t>(levels.recordBytes));
        const StringRecordHeader header{0, static_cast<int16_t>(f), static_cast<int16_t>(l)};
        const int32_t ok = PUTLVL(header, std::span<const ArenaOffset>(current.data(), static_cast<size_t>(n)));
        mat.setLevelOffset(l + 1, kept);
        if (ok == 0)
            return 0;
        previous = current;
    }
    auto mat = boundBlock<MATBLK>();
    if (mat.writingBlock() == 0)
        return 0;
    // The last block: no next block, data from 12 to the write offset.
    const auto buffer = boundBlock<WRKARE>().bytes(mat.outputBuffer(), boundBlock<LVLBLK>().blockSize());
    if (buffer.empty())
        return 0;
    STRHDR head{buffer};
    head.setNextBlock(0);
    head.setDataStart(kStringBlockHeader);
    head.setDataEnd(mat.writeOffset());
    if (rtBlockWrite(1, mat.writingBlock(), buffer) != kWorkFileOk) {
        failWorkFile();
        return 0;
    }
    return mat.stringFirstBlock();
}

namespace {

// A head of the merge: a record of one input string waiting to be output.
struct Head {
    int32_t position = 0;  // work-area byte position of the record's prefix
    int16_t first = 0;
    int16_t last = 0;
    int16_t string = 0;
    int16_t coded = 0;  // the first level the record's bytes start at (its prefix's)
};

// The virtual base of a head's record image; first may have moved deeper since it was read, the
// bytes still start at the key of the level the record was written with.
std::byte* baseOf(std::byte* wrk, const Head& h)
{
    return wrk + h.position + kStringRecordPrefix - levels.offset[h.coded];
}

Head headAt(std::byte* wrk, int32_t position, int16_t k)
{
    const STRREC record{wrk + position};
    const int16_t first = record.firstLevel();
    return Head{position, first, record.lastLevel(), k, first};
}

int32_t compareLevel(int32_t level, const std::byte* a, const std::byte* b)
{
    const int32_t off = levels.offset[level];
    const int32_t c = levels.asBytes[level]
                          ? compareKeyBytes(a + off, b + off, levels.length[level])
                          : compareMergeKey(levels.type[level], levels.length[level], a + off, b + off);
    return levels.descending[level] ? -c : c;
}

void combineLevels(int32_t from, int32_t to, std::byte* into, std::byte* other)
{
    for (int32_t lv = from; lv <= to; ++lv) {
        if (levels.lastVerb[lv] == 0)
            continue;
        for (int32_t v = levels.firstVerb[lv]; v <= levels.lastVerb[lv]; ++v)
            combineGroups(v, into, other);
    }
}

class Merge {
public:
    void run();

private:
    bool read(int16_t k);
    void insert(Head r);
    void fold(Head& h, const Head& r);
    std::byte* baseOf(const Head& h) const { return table::baseOf(wrk_, h); }
    Head headAt(int32_t position, int16_t k) const { return table::headAt(wrk_, position, k); }
    std::array<Head, kMaxStrings> heads_{};
    int32_t count_ = 0;
    std::byte* wrk_ = nullptr;  // the work area, taken once for the merge
};

bool Merge::read(int16_t k)
{
    const int32_t position = GETREC(k);
    if (position == 0)
        return false;
    insert(headAt(position, k));
    return true;
}

// Folds record r into head h, equal on every level both carry: the values of the levels from
// r's first on are combined into the head, and levels that only the record carries are taken
// into the head (its key prefix stays, the presence bits of both are kept).
void Merge::fold(Head& h, const Head& r)
{
    std::byte* hb = baseOf(h);
    std::byte* rb = baseOf(r);
    combineLevels(r.first, std::min(r.last, h.last), hb, rb);
    if (r.last > h.last) {
        const int32_t from = levels.offset[h.last + 1];
        const int32_t presence = levels.recordBytes - 4;
        const auto bits = loadLittle<uint32_t>(hb + presence);
        std::memcpy(hb + from, rb + from, static_cast<size_t>(levels.recordBytes - from));
        storeLittle<uint32_t>(hb + presence, bits | loadLittle<uint32_t>(hb + presence));
        h.last = r.last;
    }
    auto cnt = boundBlock<RETCNT>();
    cnt.setReportLines(cnt.reportLines() - 1);
}

// Places record r, coded against the last record output, in the list of heads. Each head's first
// level is where it differs from the head before it (the front's: from the last record output),
// and r's is kept so against the head it has just stepped past.
void Merge::insert(Head r)
{
    int32_t i = 0;
    // Set when r is known to equal the head at i through r.first - 1 and to carry level
    // r.first where that head does too: the keys decide from there.
    bool compareHere = false;
    for (;;) {
        bool equal = false;
        for (; i < count_; ++i) {
            Head& h = heads_[static_cast<size_t>(i)];
            if (!compareHere) {
                if (h.first < r.first)
                    break;
                if (h.first > r.first)
                    continue;
            }
            const bool continuing = compareHere;
            compareHere = false;
            std::byte* rb = baseOf(r);
            std::byte* hb = baseOf(h);
            const int32_t deepest = std::min(r.last, h.last);
            int32_t lv = r.first;
            int32_t c = 0;
            while (lv <= deepest && (c = compareLevel(lv, rb, hb)) == 0)
                ++lv;
            if (c == 0) {
                equal = true;
                break;
            }
            // A record that continues a folded one never orders before the head it folded
            // into: a string does not hold a path without a level followed by the same path
            // with it (the load fills the level in; the merge folds the two).
            if (c < 0 && !continuing) {
                // The record goes first and introduces the shared levels' totals.
                combineLevels(r.first, lv - 1, rb, hb);
                h.first = static_cast<int16_t>(lv);
                break;
            }
            combineLevels(r.first, lv - 1, hb, rb);
            r.first = static_cast<int16_t>(lv);
        }
        if (!equal) {
            std::memmove(&heads_[static_cast<size_t>(i) + 1], &heads_[static_cast<size_t>(i)],
                         sizeof(Head) * static_cast<size_t>(count_ - i));
            heads_[static_cast<size_t>(i)] = r;
            ++count_;
            return;
        }
        // Equal keys: the record folds into the head at i and its string moves on. The next
        // record of that string is coded against the folded one, which now equals the head at i
        // on every level up to r.last: it follows that head, or (when it only adds a level the
        // folded record lacked) the keys from its first level on decide.
        Head& h = heads_[static_cast<size_t>(i)];
        fold(h, r);
        const int16_t shared = r.last;
        const int16_t k = r.string;
        const int32_t position = GETREC(k);
        if (position == 0)
            return;
        r = headAt(position, k);
        if (r.first > shared)
            compareHere = true;
        else
            ++i;
    }
}

void Merge::run()
{
    auto srt = boundBlock<SRTBLK>();
    wrk_ = workArea();
    if (wrk_ == nullptr)
        return;
    const int32_t total = std::clamp<int32_t>(srt.mergeStrings(), 0, kMaxStrings);
    for (int16_t k = 1; k <= total; ++k)
        read(k);
    while (count_ > 0) {
        const Head front = heads_[0];
        std::memmove(&heads_[0], &heads_[1], sizeof(Head) * static_cast<size_t>(count_ - 1));
        --count_;
        const StringRecordHeader header{static_cast<int32_t>(baseOf(front) - wrk_), front.first, front.last};
        if (PUTREC(header) == 0) {
            srt.setSingleLoad(4);
            return;
        }
        if (count_ == 0) {
            ENDSTR(front.string);
            return;
        }
        read(front.string);
    }
}

}  // namespace

void MRGSTR()
{
    Merge merge;
    merge.run();
}

}  // namespace zolva::engine::table

namespace {

using namespace zolva::engine;
using namespace zolva::engine::table;

// The phase's own string table.
struct StringTable {
    std::array<int32_t, kMaxStrings + 1> first{};
    // How many merges each string's records have been through (0 = written by a load). The
    // table holds them oldest first, so the generations never rise from front to back.
    std::array<int32_t, kMaxStrings + 1> generation{};
    int32_t passes = 0;
    int32_t fanIn = 1;
    // Input pages that fit below the holding record besides the output page; a merge needs 2.
    int32_t inputPages = 0;
    int32_t error = 0;
    int16_t lastLoad = 0;
    // Whether key copy 1 ... 4 holds a value for every level (so that its levels lie at fixed
    // places and can be compared one by one).
    std::array<bool, 5> complete{};
};

bool loadAndCollect(StringTable& t)
{
    auto srt = boundBlock<SRTBLK>();
    srt.setMatrixEnd(0);
    LODMAT();
    if (failed())
        return false;
    ACRCOL(boundBlock<WRKARE>().scratch(), t.error);
    if (t.error != 0) {
        failWith31();
        return false;
    }
    t.lastLoad = srt.singleLoad();
    return true;
}

// The page buffers of the strings: one page each, and never less than a block.
int32_t pageBytes()
{
    const auto lvl = boundBlock<LVLBLK>();
    return std::max(4 * lvl.sliceSize(), (lvl.blockSize() + 3) / 4 * 4);
}

// The key copies of the ordered-string check: the first and last key paths of the previous
// string and of the string just written, each the key values laid end to end (levels without a
// value skipped), in the work-area places of SRTBLK's key-save areas 1 ... 4.
std::span<std::byte> keyCopy(int32_t which)
{
    const auto srt = boundBlock<SRTBLK>();
    return boundBlock<WRKARE>().units(srt.keySaveArea(which), std::max(srt.keySaveLength(), 0) / 2);
}

// The string blocks of the check (SRTBLK's check blocks 1 ... 4).
constexpr int32_t kPreviousFirst = 1;
constexpr int32_t kPreviousLast = 2;
constexpr int32_t kNewFirst = 3;
constexpr int32_t kNewLast = 4;
int32_t srtWord(int32_t which)
{
    return boundBlock<SRTBLK>().checkBlock(which);
}
void setSrtWord(int32_t which, int32_t v)
{
    boundBlock<SRTBLK>().setCheckBlock(which, v);
}

// Copies the key path of index entry `entry` (0 = the first in order) into a key copy; true
// when the entry has a value at every level.
bool copyEntryKeys(int32_t entry, std::span<std::byte> to)
{
    const auto srt = boundBlock<SRTBLK>();
    const std::byte* slots = workArea() + unitByte(srt.levelTableStart()) - 4 * int64_t{levels.n} * entry;
    std::memset(to.data(), 0, to.size());
    size_t at = 0;
    bool complete = true;
    for (int32_t lv = 1; lv <= levels.n; ++lv) {
        const auto address = loadLittle<ArenaOffset>(slots + 4 * (lv - 1));
        const auto length = static_cast<size_t>(levels.length[lv]);
        const std::byte* key = address == 0 ? nullptr : boundBytes(address, levels.length[lv]);
        if (key == nullptr) {
            complete = false;
            continue;
        }
        if (at + length > to.size())
            return false;
        std::memcpy(to.data() + at, key, length);
        at += length;
    }
    return complete;
}

// Before a string is written: the string before it becomes the previous one, and the end key
// paths of the loaded matrix are kept for the string about to be written.
void keepEndKeys(StringTable& t)
{
    const auto srt = boundBlock<SRTBLK>();
    if (srt.placeKeySave() == 0)
        return;
    const auto previousFirst = keyCopy(1), previousLast = keyCopy(2), newFirst = keyCopy(3), newLast = keyCopy(4);
    std::memcpy(previousFirst.data(), newFirst.data(), std::min(previousFirst.size(), newFirst.size()));
    std::memcpy(previousLast.data(), newLast.data(), std::min(previousLast.size(), newLast.size()));
    t.complete[1] = t.complete[3];
    t.complete[2] = t.complete[4];
    setSrtWord(kPreviousFirst, srtWord(kNewFirst));
    setSrtWord(kPreviousLast, srtWord(kNewLast));
    setSrtWord(kNewFirst, 0);
    setSrtWord(kNewLast, 0);
    const int32_t entries = matrixEntries();
    t.complete[3] = entries > 0 && copyEntryKeys(0, newFirst);
    t.complete[4] = entries > 0 && copyEntryKeys(entries - 1, newLast);
}

// Where two key paths kept as key copies first differ, and in which order: {level, negative
// when a goes first}; {0, 0} when they are equal. Only the first level is compared unless both
// copies hold every level.
struct PathOrder {
    int32_t level = 0;
    int32_t order = 0;
};
PathOrder comparePaths(std::span<const std::byte> a, bool aComplete, std::span<const std::byte> b, bool bComplete)
{
    const int32_t deepest = aComplete && bComplete ? levels.n : std::min(levels.n, 1);
    size_t at = 0;
    for (int32_t lv = 1; lv <= deepest; ++lv) {
        const auto length = static_cast<size_t>(levels.length[lv]);
        if (at + length > a.size() || at + length > b.size())
            break;
        int32_t c = compareMergeKey(levels.type[lv], levels.length[lv], a.data() + at, b.data() + at);
        if (levels.descending[lv])
            c = -c;
        if (c != 0)
            return {lv, c};
        at += length;
    }
    return {};
}

// The output page buffer, free once a string has been written: block work goes through it.
std::span<std::byte> spareBuffer()
{
    return boundBlock<WRKARE>().bytes(boundBlock<MATBLK>().outputBuffer(), boundBlock<LVLBLK>().blockSize());
}

// Links block `block` of a string on to block `next` (its next-block word).
bool linkBlock(int32_t block, int32_t next)
{
    const auto buffer = spareBuffer();
    if (buffer.size() < static_cast<size_t>(kStringBlockHeader) || rtBlockRead(1, block, buffer) != kWorkFileOk)
        return false;
    STRHDR{buffer}.setNextBlock(next);
    return rtBlockWrite(1, block, buffer) == kWorkFileOk;
}

// Codes the first record of a string (in its first block) against a record before it that
// equals it on the levels above `level`: the record then starts at that level. Its bytes from
// that level's key on are already in place, so only the prefix moves forward over the keys it
// no longer carries and the block's data start follows it.
enum class Recode { done, notPossible, failed };
Recode recodeFirstRecord(int32_t block, int32_t level)
{
    if (level <= 1)
        return Recode::done;
    const auto buffer = spareBuffer();
    if (buffer.size() < static_cast<size_t>(kStringBlockHeader) || rtBlockRead(1, block, buffer) != kWorkFileOk)
        return Recode::failed;
    STRHDR head{buffer};
    const auto start = static_cast<uint16_t>(head.dataStart());
    if (start + static_cast<size_t>(kStringRecordPrefix) > buffer.size())
        return Recode::notPossible;
    const STRREC record{buffer.data() + start};
    const int16_t first = record.firstLevel();
    const int16_t last = record.lastLevel();
    if (first != 1 || last < level)
        return Recode::notPossible;
    const int32_t moved = start + levels.offset[level] - levels.offset[first];
    STRREC recoded{buffer.data() + moved};
    recoded.setFirstLevel(static_cast<int16_t>(level));
    recoded.setLastLevel(last);
    head.setDataStart(moved);
    return rtBlockWrite(1, block, buffer) == kWorkFileOk ? Recode::done : Recode::failed;
}

// Chains the later string (its first block) behind the earlier one (its last block) after coding the later string's first record against the earlier one's last at `level`;
// false when the strings stay apart.
bool chain(int32_t earlierLast, int32_t laterFirst, int32_t level)
{
    const Recode recoded = recodeFirstRecord(laterFirst, level);
    if (recoded == Recode::notPossible)
        return false;
    if (recoded == Recode::failed || !linkBlock(earlierLast, laterFirst)) {
        failWorkFile();
        return false;
    }
    return true;
}

// Whether a record may leave out the levels above `level`: only when none of them ends a verb
// group, since such a level's totals travel with the record that introduces its value.
bool noTotalsAbove(int32_t level)
{
    for (int32_t lv = 1; lv < level; ++lv)
        if (levels.lastVerb[lv] != 0)
            return false;
    return true;
}

// Chains the string just written onto the one before it when the two are in key order: after
// it (previous last before new first) or before it (new last before previous first). The first
// record of the later string is then coded against the last record of the earlier one. Strings
// that meet on an equal key path stay apart and are merged, where the two records fold into one;
// so do strings whose junction records share levels that carry totals. A string of a single
// block is never appended.
void APPSTR(StringTable& t)
{
    const int32_t previousFirst = srtWord(kPreviousFirst);
    const int32_t previousLast = srtWord(kPreviousLast);
    const int32_t newFirst = srtWord(kNewFirst);
    const int32_t newLast = srtWord(kNewLast);
    if (t.passes < 2 || previousFirst == 0 || newFirst == 0 || newFirst == newLast)
        return;
    if (t.first[static_cast<size_t>(t.passes - 1)] != previousFirst ||
        t.first[static_cast<size_t>(t.passes)] != newFirst)
        return;
    const auto keptFirst = keyCopy(1), keptLast = keyCopy(2), copyFirst = keyCopy(3), copyLast = keyCopy(4);
    if (const PathOrder after = comparePaths(keptLast, t.complete[2], copyFirst, t.complete[3]);
        after.order < 0 && noTotalsAbove(after.level)) {
        if (!chain(previousLast, newFirst, after.level))
            return;
        // The combined string: the previous first block and key path, the new last ones.
        std::memcpy(copyFirst.data(), keptFirst.data(), std::min(copyFirst.size(), keptFirst.size()));
        t.complete[3] = t.complete[1];
        setSrtWord(kNewFirst, previousFirst);
    } else if (const PathOrder before = comparePaths(copyLast, t.complete[4], keptFirst, t.complete[1]);
               before.order < 0 && noTotalsAbove(before.level)) {
        if (!chain(newLast, previousFirst, before.level))
            return;
        // The combined string starts with the new string and ends with the previous one.
        std::memcpy(copyLast.data(), keptLast.data(), std::min(copyLast.size(), keptLast.size()));
        t.complete[4] = t.complete[2];
        setSrtWord(kNewLast, previousLast);
        t.first[static_cast<size_t>(t.passes - 1)] = newFirst;
    } else {
        return;
    }
    t.first[static_cast<size_t>(t.passes)] = 0;
    --t.passes;
}

// Writes the loaded matrix as the next string; false when no block could be had.
bool writeString(StringTable& t)
{
    auto cnt = boundBlock<RETCNT>();
    const auto srt = boundBlock<SRTBLK>();
    keepEndKeys(t);
    boundBlock<MATBLK>().setWritingBlock(0);
    cnt.setStringsWritten(cnt.stringsWritten() + 1);
    const int32_t first = WRTSTR();
    // A string the work file refused has had its message; a second one would mislead.
    if (first == 0 && failed())
        return false;
    MRGSTA();
    if (first == 0) {
        failWith31();
        return false;
    }
    t.first[static_cast<size_t>(++t.passes)] = first;
    t.generation[static_cast<size_t>(t.passes)] = 0;
    if (srt.placeKeySave() == 1) {
        setSrtWord(kNewFirst, first);
        setSrtWord(kNewLast, boundBlock<MATBLK>().writingBlock());
        APPSTR(t);
    }
    return !failed();
}

// The first string of the next merge while the input goes on: the youngest strings of one
// generation, or, when the youngest generation has a single string, the strings of the
// generations before it as well. Each record is then merged again only when its string has
// grown by a factor of about the fan-in, not with every batch of new strings.
int32_t mergeFrom(const StringTable& t)
{
    const auto gen = [&](int32_t k) { return t.generation[static_cast<size_t>(k)]; };
    int32_t from = t.passes;
    while (from > 1 && gen(from - 1) == gen(t.passes))
        --from;
    while (from > 1 && t.passes - from + 1 < 2) {
        --from;
        while (from > 1 && gen(from - 1) == gen(from))
            --from;
    }
    return from;
}

// Merges strings from ... passes of the table into one, which takes the place of the first.
void merge(StringTable& t, int32_t from)
{
    auto srt = boundBlock<SRTBLK>();
    const int32_t count = t.passes - from + 1;
    if (count > t.inputPages) {
        failMergeRoom();
        return;
    }
    srt.setMergeStrings(static_cast<int16_t>(count));
    auto mat = boundBlock<MATBLK>();
    mat.setWritingBlock(0);
    const int32_t page = pageBytes();
    const int32_t out = mat.outputBuffer();
    for (int32_t k = 1; k <= count; ++k) {
        mat.setInputBuffer(k, out + k * page);
        mat.setInputNext(k, 0);
        mat.setInputEnd(k, 0);
        mat.setInputBlock(k, t.first[static_cast<size_t>(from + k - 1)]);
    }
    MRGSTR();
    const int32_t generation = t.generation[static_cast<size_t>(from)] + 1;
    for (int32_t k = from; k <= kMaxStrings; ++k) {
        t.first[static_cast<size_t>(k)] = 0;
        t.generation[static_cast<size_t>(k)] = 0;
    }
    t.first[static_cast<size_t>(from)] = mat.stringFirstBlock();
    t.generation[static_cast<size_t>(from)] = generation;
    t.passes = from;
    // The merged string's last block and end keys are not kept: nothing is chained onto it.
    setSrtWord(kNewFirst, 0);
    setSrtWord(kNewLast, 0);
}

void finish()
{
    const auto par = boundBlock<SETPAR>();
    if (par.quiet() != 0 || boundBlock<OUTKND>().outputKind() == 32)
        return;
    if (boundBlock<SETOPT>().styledScreenWord() != 0 && boundBlock<WINENV>().styledScreenWord() != 0)
        return;
    rtLineEnd();
}

void finalString(StringTable& t)
{
    auto srt = boundBlock<SRTBLK>();
    srt.setFinalStringBlock(t.first[1]);
    const int32_t positions = srt.pathSegments();
    if (srt.sequenceLevel() != 0 && positions > 1) {
        std::array<PathPositionEntry, kMaxStrings> list{};
        const int32_t p = std::min(positions, kMaxStrings);
        const int32_t key = srt.key(srt.sequenceLevel()).recordPosition();
        for (int32_t i = 1; i <= p; ++i)
            list[static_cast<size_t>(i - 1)] =
                PathPositionEntry{1, static_cast<int16_t>(4 * (key + i - 1)), static_cast<int16_t>(i), 1};
        srt.setMergeStrings(static_cast<int16_t>(p));
        PTHALN(std::span<const PathPositionEntry>(list.data(), static_cast<size_t>(p)), -t.first[1]);
        srt.setFinalStringBlock(boundBlock<MATBLK>().stringFirstBlock());
    }
    ACRFIN(boundBlock<WRKARE>().scratch(), t.error);
    if (t.error != 0)
        failWith31();
}

}  // namespace

extern "C" void GOSORT()
{
    auto srt = boundBlock<SRTBLK>();
    auto lvl = boundBlock<LVLBLK>();
    auto tst = boundBlock<TSTBLK>();
    auto cnt = boundBlock<RETCNT>();
    if (!srt.valid() || !lvl.valid() || failed())
        return;
    loadCollatingSwitch();
    levels.read();
    // The output page is the first slice of the sort's part, which the level stack never hands
    // to the value area; the input pages follow it.
    auto mat = boundBlock<MATBLK>();
    mat.setOutputBuffer(static_cast<int32_t>(unitByte(lvl.workBase())));
    tst.setSortStartWord(0);
    for (int32_t i = 1; i <= levels.n; ++i)
        mat.setLevelOffset(i, static_cast<int16_t>(levels.offset[i]));
    mat.setLevelOffset(levels.n + 1, static_cast<int16_t>(levels.recordBytes));
    mat.setRecordLength(static_cast<int16_t>(levels.recordBytes));
    for (int32_t k = 1; k <= kMaxStrings; ++k)
        mat.setStringRecordLength(k, static_cast<int16_t>(levels.recordBytes));
    StringTable t;
    // One page for the output string and one per input string, below the holding record.
    const int64_t room = 4 * (int64_t{srt.holdingRecord()} - lvl.workBase());
    t.inputPages = static_cast<int32_t>(std::clamp<int64_t>(room / std::max(pageBytes(), 4) - 1, 0, kMaxStrings));
    t.fanIn = std::max(t.inputPages, 2);
    for (const int32_t word : {kPreviousFirst, kPreviousLast, kNewFirst, kNewLast})
        setSrtWord(word, 0);

    RETLOP();
    if (!loadAndCollect(t))
        return;
    if (t.lastLoad == 1) {
        ACRFIN(boundBlock<WRKARE>().scratch(), t.error);
        if (t.error != 0) {
            failWith31();
            return;
        }
        const auto opt = boundBlock<SETOPT>();
        if (opt.countClearWord() == 1 && opt.countKeepWord() == 0)
            cnt.setRecordsRetrieved(0);
        if (boundBlock<MATBLK>().passCounter() == 0 || cnt.recordsRetrieved() <= 0) {
            finish();
            return;
        }
        boundBlock<MATBLK>().setWritingBlock(0);
        const int32_t first = WRTSTR();
        srt.setFinalStringBlock(first);
        if (first == 0 && failed())
            return;
        MRGSTA();
        if (first == 0)
            failWith31();
        finish();
        return;
    }
    if (!writeString(t))
        return;
    bool ended = false;
    for (;;) {
        // A further load starts from an empty matrix.
        srt.setValueAreaBound(srt.keyAreaStart());
        lvl.setDepth(srt.setupDepth());
        ZBINS(1, lvl.depth());
        if (auto area = boundBlock<WRKARE>().units(lvl.workBase(), srt.holdingRecord() - lvl.workBase()); !area.empty())
            std::memset(area.data(), 0, area.size());
        RETLOP();
        if (tst.segment() == 0) {
            ended = true;
        } else {
            const int32_t g = srt.verbGroups();
            if (g > 1 && srt.sequenceLevel() > 0) {
                const uint64_t set = loadLittle<uint64_t>(srt.groupSegments(g).data()) |
                                     loadLittle<uint64_t>(srt.displaySegments(g).data());
                if ((set & loadLittle<uint64_t>(tst.pathMask().data())) == 0)
                    cnt.setRecordsRetrieved(cnt.recordsRetrieved() - 1);
            }
            if (!loadAndCollect(t))
                return;
            ended = t.lastLoad == 1;
            if (!writeString(t))
                return;
        }
        if (!ended && t.passes < t.fanIn && !failed())
            continue;
        if (t.passes > 1) {
            // At the end of the input (or after an error) every string goes into the final one.
            merge(t, ended || failed() ? 1 : mergeFrom(t));
            if (srt.singleLoad() == 4 || failed())
                break;
        }
        if (ended || failed())
            break;
    }
    if (failed())
        return;
    finalString(t);
    finish();
}
