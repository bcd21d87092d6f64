// KEYSET: turns the request's sort levels, display columns and segment structure into the sort
// control block SRTBLK, and partitions the work area WRKARE for the sort, merge and matrix.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/arena.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/linbuf.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/wrkare.h"
#include "engine/table/output_phases.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "platform/engine/data_paths.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"

namespace zolva::engine::table {
namespace {

// The key table has room for 32 levels; a request with more BY and ACROSS levels is refused.

constexpr int16_t kOrderConstantOne = 4;

using SegmentSet = std::array<std::byte, 8>;

bool has(std::span<const std::byte> set, int32_t s)
{
    return testBit(set, s);
}
void add(std::span<std::byte> set, int32_t s)
{
    changeBit(set, s, true);
}
bool isEmpty(std::span<const std::byte> set)
{
    return std::all_of(set.begin(), set.end(), [](std::byte b) { return b == std::byte{0}; });
}
void unite(std::span<std::byte> into, std::span<const std::byte> other)
{
    for (size_t i = 0; i < into.size() && i < other.size(); ++i)
        into[i] |= other[i];
}
// Bytes that the other set does not have count as zero, so a shorter set clears the tail instead
// of leaving old members in it.
void intersect(std::span<std::byte> into, std::span<const std::byte> other)
{
    for (size_t i = 0; i < into.size(); ++i)
        into[i] &= i < other.size() ? other[i] : std::byte{0};
}
// a lies wholly inside b.
bool within(std::span<const std::byte> a, std::span<const std::byte> b)
{
    // Looks for a member of a that b lacks. An empty a therefore lies within every b.
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] & ~(i < b.size() ? b[i] : std::byte{0})) != std::byte{0})
            return false;
    return true;
}

// The fill byte of a value slot of a data type: blank for the byte-compared types.
std::byte fillByte(int32_t type)
{
    return (type == 5 || type == 6 || type == 7) ? std::byte{' '} : std::byte{0};
}

// Packed decimal zero: digits of 0 with the plus sign C in the last half byte. Bytes of plain zero
// would carry no sign.
constexpr std::array<std::byte, 8> kPackedZero{std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0},
                                               std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0x0C}};

void putPackedZero(std::span<std::byte> slot)
{
    const size_t n = std::min(slot.size(), kPackedZero.size());
    std::copy_n(kPackedZero.begin(), n, slot.begin());
}

// Record and work area sizes are counted in 4-byte units, rounded up: 8 bytes take 2 units, 9
// bytes take 3.
int32_t units(int32_t bytes)
{
    return (bytes + 3) / 4;
}

// Used for one run and then dropped. The steps share the counters below and the block views, and
// each step relies on what earlier ones left there, above all the record length in SRTBLK, which
// grows as keys and columns are laid out.
class SortControlBuilder {
public:
    explicit SortControlBuilder(int32_t defaultSegment) : defaultSegment_(defaultSegment) {}
    void run();

private:
    // Reports the message, sets the error byte and returns false, so that a step can refuse the
    // request with a single return statement. What was already written to SRTBLK stays.
    bool fail(int32_t message)
    {
        reqsts_.setMessageNumber(message);
        rtSyntaxMsg(message);
        reqsts_.setErrorByte(1);
        return false;
    }

    void clearAndCount();
    void formGroups();
    void screeningPairs();
    void requestPath();
    bool sortLevels();
    bool endOfGroup(int32_t g, int32_t k);
    void buildColumn(int32_t g, int32_t v, int32_t vPrime, int32_t column, int32_t descriptor, int32_t running);
    bool checkDisplayPath(int32_t g, int32_t v, int32_t lowest);
    void controlLevels();
    bool partitionWorkArea();
    void initialiseHoldingRecord();

    // Levels are numbered through, BY first and then ACROSS: with 2 BY levels, level 3 is the
    // first ACROSS level.
    int32_t fieldOfLevel(int32_t k) const
    {
        return k <= byCount_ ? brkblk_.keyField(k) : acrblk_.levelField(k - byCount_);
    }
    int32_t orderOfLevel(int32_t k) const
    {
        return k <= byCount_ ? brkblk_.keyOrder(k) : acrblk_.levelOrder(k - byCount_);
    }
    // The last levels of the groups rise with g, so the first group that reaches k is the one
    // holding it. A level beyond them all falls to the last group.
    int32_t groupOfLevel(int32_t k) const
    {
        for (int32_t g = 1; g <= groups_; ++g)
            if (k <= srtblk_.groupLastLevel(g))
                return g;
        return groups_;
    }
    bool groupHoldsSequence(int32_t g) const
    {
        const int32_t seq = srtblk_.sequenceLevel();
        return seq > 0 && seq >= srtblk_.groupFirstLevel(g) && seq <= srtblk_.groupLastLevel(g);
    }
    std::span<const std::byte> mask(int32_t s) const { return linbuf_.pathMask(s); }
    ArenaOffset valuePlace(int32_t field) const { return rtLoc(forval_.origin()) + fldtab_.field(field).valueOffset(); }
    std::span<std::byte> valueSlot(int32_t field, int32_t bytes) const
    {
        return forval_.valueAt(fldtab_.field(field).valueOffset(), bytes);
    }
    // Reserves one unit for each segment of the request path at the end of the record. At a record
    // length of 10 and 3 path segments the slot starts at unit 11 and the length becomes 13. The
    // path must therefore be known first, which is why requestPath runs before sortLevels.
    void giveVerbSlot(int32_t v)
    {
        srtblk_.setVerbSlot(v, static_cast<int16_t>(srtblk_.recordLength() + 1));
        srtblk_.setRecordLength(static_cast<int16_t>(srtblk_.recordLength() + srtblk_.pathSegments()));
    }
    // STREE writes 16-bit segment numbers into the buffer and returns how many there are. The 128
    // bytes hold 64 of them, and the count is held to that range before the list is read.
    int32_t lowestSegments(std::span<const std::byte> set, std::array<int16_t, 64>& list) const
    {
        std::array<std::byte, 128> words{};
        const int32_t n = std::clamp(STREE(set, words), 0, 64);
        for (int32_t i = 0; i < n; ++i)
            list[static_cast<size_t>(i)] = loadLittle<int16_t>(words.data() + 2 * i);
        return n;
    }

    // Must stay ahead of the block views: members are initialised in the order of declaration, and
    // each view below is made from it.
    const EngSlotTable& slots_ = ENGSLOTS;
    SRTBLK srtblk_ = blockOf<SRTBLK>(slots_);
    FLDTAB fldtab_ = blockOf<FLDTAB>(slots_);
    SEGTAB segtab_ = blockOf<SEGTAB>(slots_);
    HOLDBLK holdblk_ = blockOf<HOLDBLK>(slots_);
    BRKBLK brkblk_ = blockOf<BRKBLK>(slots_);
    ACRBLK acrblk_ = blockOf<ACRBLK>(slots_);
    LINBUF linbuf_ = blockOf<LINBUF>(slots_);
    LVLBLK lvlblk_ = blockOf<LVLBLK>(slots_);
    FORVAL forval_ = blockOf<FORVAL>(slots_);
    REQSTS reqsts_ = blockOf<REQSTS>(slots_);
    RETCNT retcnt_ = blockOf<RETCNT>(slots_);
    TSTBLK tstblk_ = blockOf<TSTBLK>(slots_);
    WRKARE wrkare_ = blockOf<WRKARE>(slots_);

    int32_t defaultSegment_;
    int32_t byCount_ = 0;
    int32_t acrossCount_ = 0;
    int32_t levels_ = 0;
    // The verb count of HOLDBLK. SRTBLK may hold 2 while this stays 1, when the extra columns get
    // a verb of their own.
    int32_t verbs_ = 0;
    int32_t groups_ = 1;
    int32_t verbOffset_ = 0;  // e: verbs of SRTBLK numbered one above HOLDBLK's
    // Set when group 1 already takes all BY levels although a second group exists; the segments of
    // the sort fields are then collected in group 1 whatever group the level is in.
    bool allIntoFirstGroup_ = false;
    int32_t highestSortSegment_ = 1;
    // The record length in units once the last level but one has been placed; it stays 0 with a
    // single level. partitionWorkArea uses it to estimate the key slots.
    int32_t keyLengthBeforeLast_ = 0;  // K
    int32_t extraColumns_ = 0;         // X
    bool extrasBuilt_ = false;
    // Number of the last descriptor built from a verb's own columns; it runs on across verbs and
    // groups.
    int32_t descriptors_ = 0;
    std::array<int16_t, 64> pathEnds_{};
    int32_t pathEndCount_ = 0;
};

// The order is fixed by the data: the groups and path masks come first, then the request path,
// then the record layout, and only a complete layout can be given space. The level count is
// checked before anything is written per level, because the key table ends at kMaxKeys. A refused
// step ends the run with the error already reported.
void SortControlBuilder::run()
{
    clearAndCount();
    if (levels_ > SRTBLK::kMaxKeys) {
        fail(msg::kTooManySortLevels);
        return;
    }
    formGroups();
    screeningPairs();
    requestPath();
    if (!sortLevels())
        return;
    controlLevels();
    if (!partitionWorkArea())
        return;
    initialiseHoldingRecord();
    const SETPAR setpar = blockOf<SETPAR>(slots_);
    // The index setup runs only after the rest has succeeded, and only with an index field, a file
    // part suffix and the access suffix tested here.
    if (setpar.indexField() != 0 && fldtab_.accessSuffix().substr(0, 3) == "ZOL" && setpar.filePartSuffix() != 0)
        IDXSET();
}

void SortControlBuilder::clearAndCount()
{
    // Has to come first, since later steps add to record length, totals and row width and count on
    // starting from zero.
    srtblk_.zeroBytes(0, SRTBLK::kClearedBySetup);
    const OUTKND outknd = blockOf<OUTKND>(slots_);
    srtblk_.setAcrossCapacity(outknd.outputKind() == 25 ? 128 : 64);
    srtblk_.setPlaceKeySave(1);
    srtblk_.setSetupWord(0);
    retcnt_.resetForSort();

    // Every count is held to the size of its table here, so that the loops of the later steps can
    // use them as limits without testing again.
    byCount_ = std::clamp(brkblk_.sortKeyCount(), 0, BRKBLK::kMaxSortKeys);
    acrossCount_ = std::clamp(acrblk_.acrossLevels(), 0, ACRBLK::kMaxLevels);
    levels_ = byCount_ + acrossCount_;
    verbs_ = std::clamp<int32_t>(holdblk_.verbLevelCount(), 0, HOLDBLK::kMaxVerbLevels);
    srtblk_.setSortLevels(static_cast<int16_t>(levels_));
    srtblk_.setVerbCount(static_cast<int16_t>(verbs_));
    srtblk_.setDescriptorCount(holdblk_.columnListCount());
    srtblk_.setAcrossLevels(static_cast<int16_t>(acrossCount_));
    // The last BY level is the sequence level unless the last verb is of kind 3. The test after it
    // overrides this for a last verb of kind 0, so the two must stay in this order.
    if (byCount_ != 0 && verbs_ > 0 && holdblk_.verbKind(verbs_) != 3)
        srtblk_.setSequenceLevel(static_cast<int16_t>(byCount_));
    if (holdblk_.verbKind(verbs_) == 0)
        srtblk_.setSequenceLevel(0);
}

// A group is a run of verbs with the same number of sort levels; it owns the levels added since
// the group before. Verbs with 1, 1 and 2 levels give group 1 with verbs 1 and 2 on level 1, and
// group 2 with verb 3 on level 2.
void SortControlBuilder::formGroups()
{
    srtblk_.setGroupFirstVerb(1, 1);
    srtblk_.setGroupLastVerb(1, 1);
    srtblk_.setGroupFirstLevel(1, 1);
    if (byCount_ > 0)
        srtblk_.setGroupLastLevel(1, brkblk_.verbSortCount(1));
    const int32_t extras = holdblk_.firstExtraColumns() + holdblk_.secondExtraColumns();
    if (verbs_ == 1 && acrossCount_ > 0 && extras != 0) {
        // One verb with ACROSS and extra columns: the extra columns form a verb of their own
        // (verb 1, group 1) in front of the verb's own columns (verb 2, group 2).
        verbOffset_ = 1;
        srtblk_.setVerbCount(2);
        int32_t last = byCount_;
        // Decides where the BY levels are split. With 3 BY levels, 1 ACROSS level and a verb not
        // of kind 3, group 1 gets levels 1 and 2 and group 2 gets 3 and 4. For kind 3, or with
        // fewer than 2 BY levels, group 1 keeps all BY levels and group 2 has the ACROSS levels
        // alone.
        if (byCount_ > 1 && holdblk_.verbKind(1) != 3)
            last = byCount_ - 1;
        else
            allIntoFirstGroup_ = true;
        srtblk_.setGroupLastLevel(1, static_cast<int16_t>(last));
        groups_ = 2;
        srtblk_.setGroupFirstVerb(2, 2);
        srtblk_.setGroupLastVerb(2, 2);
        srtblk_.setGroupFirstLevel(2, static_cast<int16_t>(last + 1));
        srtblk_.setGroupLastLevel(2, static_cast<int16_t>(levels_));
    } else {
        int32_t g = 1;
        for (int32_t v = 2; v <= verbs_; ++v) {
            // With ACROSS the last verb opens a group of its own even if its sort count equals
            // that of the verb before, because the ACROSS levels belong to it alone.
            if ((v == verbs_ && acrossCount_ > 0) || brkblk_.verbSortCount(v) != brkblk_.verbSortCount(v - 1)) {
                ++g;
                srtblk_.setGroupFirstVerb(g, static_cast<int16_t>(srtblk_.groupLastVerb(g - 1) + 1));
                srtblk_.setGroupFirstLevel(g, static_cast<int16_t>(srtblk_.groupLastLevel(g - 1) + 1));
                srtblk_.setGroupLastLevel(g, brkblk_.verbSortCount(v));
            }
            srtblk_.setGroupLastVerb(g, static_cast<int16_t>(v));
        }
        // The verb sort counts cover BY levels only, so the ACROSS levels are added to the last
        // group at the end.
        srtblk_.setGroupLastLevel(g, static_cast<int16_t>(srtblk_.groupLastLevel(g) + acrossCount_));
        groups_ = g;
    }
    srtblk_.setVerbGroups(static_cast<int16_t>(groups_));
    // The path masks are made here, before requestPath and the path checks that read them.
    RPGEN(linbuf_.pathMasks(SRTBLK::kMaxSegments));
}

// The value descriptors of the screening tests: one pair per sort level, then per display
// column; the pairs of described fields name the value's place, type and length.
void SortControlBuilder::screeningPairs()
{
    if (tstblk_.missingValueSwitch() != 0) {
        const int32_t columns = std::clamp<int32_t>(holdblk_.columnListCount(), 0, HOLDBLK::kMaxColumns);
        const int32_t pairs = std::min(levels_ + columns, TSTBLK::kMaxPairs);
        for (int32_t n = 1; n <= pairs; ++n) {
            const int32_t field = n <= levels_ ? fieldOfLevel(n) : holdblk_.columnField(n - levels_);
            tstblk_.pair(n).setFirstWord(static_cast<int16_t>(field));
        }
        // A CNT. column holds the count field made for its field: its value is tested as the
        // counted field's, so that a missing value is not counted.
        if (tstblk_.replacement(1).firstWord() != 0) {
            for (int32_t n = 1; n <= pairs; ++n) {
                auto pair = tstblk_.pair(n);
                // The replacement list ends at the first entry whose first word is 0. The first
                // match is taken, so a replaced pair is not replaced again.
                for (int32_t r = 1; r <= TSTBLK::kMaxReplacements && tstblk_.replacement(r).firstWord() != 0; ++r)
                    if (tstblk_.replacement(r).secondWord() == pair.firstWord()) {
                        pair.setFirstWord(tstblk_.replacement(r).firstWord());
                        break;
                    }
            }
        }
        for (int32_t n = 1; n <= pairs; ++n) {
            auto pair = tstblk_.pair(n);
            const int32_t field = pair.firstWord();
            // The sign tells the two forms of a pair apart: a field number stays positive, a
            // described field becomes its negated value offset, so offset 120 is stored as -120.
            // This must follow the replacements above, which compare field numbers.
            if (field > 0 && tstblk_.describedField(field)) {
                const auto entry = fldtab_.field(field);
                pair.setFirstWord(static_cast<int16_t>(-entry.valueOffset()));
                pair.setDataType(static_cast<uint8_t>(entry.dataType()));
                pair.setLength(static_cast<uint8_t>(entry.internalLength()));
            }
        }
        tstblk_.setDescriptorCount(static_cast<int16_t>(pairs));
    }
    // The replacements are used up at this point, and they are cleared even when the missing value
    // switch is off, so that none carries over into a later request.
    tstblk_.setReplacementCount(0);
    tstblk_.clearReplacements();
}

// Collects the segments of the sort and display fields, lets STREE reduce them to the request
// path, and then gives each segment its position on that path. A sort field without a segment
// counts as lying in the default segment.
void SortControlBuilder::requestPath()
{
    SegmentSet segments{};
    highestSortSegment_ = 1;
    for (int32_t k = 1; k <= levels_; ++k) {
        int32_t s = fldtab_.field(fieldOfLevel(k)).segment();
        if (s <= 0)
            s = defaultSegment_;
        if (s >= 1 && s <= SRTBLK::kMaxSegments) {
            add(segments, s);
            highestSortSegment_ = std::max(highestSortSegment_, s);
        }
    }
    const int32_t columns = std::clamp<int32_t>(holdblk_.columnListCount(), 0, HOLDBLK::kMaxColumns);
    for (int32_t c = 1; c <= columns; ++c) {
        const int32_t field = holdblk_.columnField(c);
        int32_t s = fldtab_.field(field).segment();
        // Only operators up to 10 fall back to the default segment. A display field with a higher
        // operator and no segment of its own adds nothing to the path.
        if (s <= 0 && displayOperator(field, holdblk_.columnOperator(c)) <= 10)
            s = defaultSegment_;
        if (s >= 1 && s <= SRTBLK::kMaxSegments)
            add(segments, s);
    }
    std::array<int16_t, 64> path{};
    const int32_t pathLength = std::min(lowestSegments(segments, path), 60);
    srtblk_.setPathSegments(static_cast<int16_t>(pathLength));
    for (int32_t i = 1; i <= pathLength; ++i)
        linbuf_.setRequestPathWord(i, path[static_cast<size_t>(i - 1)]);

    // Segments whose key flag is zero or negative are listed as path ends. Each one stands for a
    // whole path through its mask, both below and in controlLevels.
    const int32_t count = std::clamp(segtab_.segmentCount(), 0, SEGTAB::kMaxSegments);
    pathEndCount_ = 0;
    for (int32_t s = 1; s <= count; ++s)
        if (segtab_.segment(s).keyFlag() <= 0) {
            pathEnds_[static_cast<size_t>(pathEndCount_++)] = static_cast<int16_t>(s);
            linbuf_.setPathEndWord(pathEndCount_, static_cast<int16_t>(s));
        }
    SegmentSet covered{};
    // The position is that of the first request path segment found in the mask of the path end.
    // For a request path of 4 and 7, an end whose mask has 7 but not 4 gives position 2 to its
    // segments. Segments already covered by an earlier end keep their position; an end that meets
    // no request segment is passed over and covers nothing.
    for (int32_t i = 0; i < pathEndCount_; ++i) {
        const int32_t r = pathEnds_[static_cast<size_t>(i)];
        int32_t position = 0;
        for (int32_t p = 1; p <= pathLength && position == 0; ++p)
            if (has(mask(r), path[static_cast<size_t>(p - 1)]))
                position = p;
        if (position == 0)
            continue;
        for (int32_t s = 1; s <= SRTBLK::kMaxSegments; ++s)
            if ((s == r || has(mask(r), s)) && !has(covered, s))
                srtblk_.setSegmentPathPosition(s, static_cast<int16_t>(position));
        unite(covered, mask(r));
    }
}

// Lays out the sort record from left to right: the keys of a group, then the columns of its verbs,
// then the next group. Each key also gets its type, length, value place and owning group. Returns
// false once endOfGroup has refused the request.
bool SortControlBuilder::sortLevels()
{
    const int32_t seq = srtblk_.sequenceLevel();
    // The first word of RETCNT serves as the constant 1 and the second as the record count. Keys
    // that are not read from a field point at one of these words.
    const ArenaOffset constantOne = rtLoc(retcnt_.origin());
    const ArenaOffset recordCount = constantOne + 4;
    extraColumns_ = holdblk_.firstExtraColumns() + holdblk_.secondExtraColumns();
    for (int32_t k = 1; k <= levels_; ++k) {
        const int32_t g = groupOfLevel(k);
        const int32_t field = fieldOfLevel(k);
        const int32_t order = orderOfLevel(k);
        const auto entry = fldtab_.field(field);
        int32_t segment = entry.segment();
        if (segment <= 0)
            segment = defaultSegment_;
        // The constant and the sequence level take no value from a segment, so they must not
        // narrow the path their group has to keep.
        if (segment >= 1 && segment <= SRTBLK::kMaxSegments && order != kOrderConstantOne && k != seq)
            add(srtblk_.groupSegments(allIntoFirstGroup_ ? 1 : g), segment);

        srtblk_.setDescriptorField(k, static_cast<int16_t>(field));
        SRTKEY key = srtblk_.key(k);
        key.setSegment(static_cast<int16_t>(segment));
        key.setDataType(entry.dataType());
        key.setFlagWord(entry.flagWord());
        key.setInternalLength(entry.internalLength());
        key.setValuePlace(valuePlace(field));
        const int32_t length = entry.internalLength();
        // The field's value slot starts out empty. The constant and the sequence level are left
        // out, because their values do not come from that slot.
        if (order != kOrderConstantOne && k != seq) {
            auto slot = valueSlot(field, 4 * units(length));
            std::fill(slot.begin(), slot.end(), fillByte(entry.dataType()));
            if (entry.dataType() == 4)
                putPackedZero(slot);
        }
        if (order == kOrderConstantOne)
            key.setValuePlace(constantOne);
        // Comes after the test for the constant, so a level that is both is sorted by the record
        // count.
        if (k == seq)
            key.setValuePlace(recordCount);

        key.setRecordPosition(srtblk_.recordLength() + 1);
        int32_t length228 = srtblk_.recordLength();
        // The last level with ACROSS gets one more unit behind its value. At a record length of 6
        // an 8-byte key starts at unit 7 and the length becomes 9 instead of 8. endOfGroup adds
        // the same unit to the ACROSS row width.
        if (k == levels_ && acrossCount_ > 0)
            ++length228;
        length228 += units(length);
        srtblk_.setRecordLength(static_cast<int16_t>(length228));
        if (k > byCount_)
            srtblk_.setAcrossRowWidth(static_cast<int16_t>(srtblk_.acrossRowWidth() + units(length)));
        if (k < levels_)
            keyLengthBeforeLast_ = srtblk_.recordLength();
        key.setRunningCount(static_cast<int16_t>(std::min(k, byCount_)));
        key.setGroupOrVerb(static_cast<int16_t>(g));
        key.setOrderOrOperator(static_cast<int16_t>(order));
        key.setFirstVerbOrPath(srtblk_.groupFirstVerb(g));
        // When the sequence level closes its group, endOfGroup gives this slot instead, so the
        // first verb gets one slot and not two.
        if (k == seq && k != srtblk_.groupLastLevel(g))
            giveVerbSlot(srtblk_.groupFirstVerb(g));
        if (k == srtblk_.groupLastLevel(g) && !endOfGroup(g, k))
            return false;
    }
    // Runs after the loop because the display segments of the last group are known only when its
    // columns have been built.
    if (seq > 0) {
        const int32_t g = groups_;
        auto target = srtblk_.groupSegments(allIntoFirstGroup_ ? 1 : g);
        for (int32_t v = srtblk_.groupFirstVerb(g); v <= srtblk_.groupLastVerb(g); ++v)
            unite(target, srtblk_.displaySegments(v));
    }
    return true;
}

// Closes group g at its last level k: finds the segment its sort fields lead to, builds the
// columns of its verbs behind the keys and checks that they fit the path.
bool SortControlBuilder::endOfGroup(int32_t g, int32_t k)
{
    if (acrossCount_ > 0 && k == levels_)
        srtblk_.setAcrossRowWidth(static_cast<int16_t>(srtblk_.acrossRowWidth() + 1));
    SRTKEY key = srtblk_.key(k);
    key.setLastVerbOrCount(srtblk_.groupLastVerb(g));
    const int32_t firstVerb = srtblk_.groupFirstVerb(g);
    if (k == srtblk_.sequenceLevel())
        giveVerbSlot(firstVerb);

    int32_t lowest = 0;
    const auto groupSet = srtblk_.groupSegments(g);
    if (!isEmpty(groupSet)) {
        // The sort fields of a group must come down to one segment. An empty set is allowed and
        // leaves 0, which checkDisplayPath takes as no sort segment.
        std::array<int16_t, 64> list{};
        if (lowestSegments(groupSet, list) != 1)
            return fail(msg::kNoLowestSegment);
        lowest = list[0];
    }

    const int32_t columns = std::clamp<int32_t>(holdblk_.columnListCount(), 0, HOLDBLK::kMaxColumns);
    for (int32_t v = firstVerb; v <= srtblk_.groupLastVerb(g); ++v) {
        // Both offsets are in bytes and count from 0: level 3 gives 8, and a key at record
        // position 5 gives 16.
        srtblk_.setVerbLevelOffset(v, static_cast<int16_t>(4 * (k - 1)));
        srtblk_.setVerbKeyOffset(v, static_cast<int16_t>(4 * (key.recordPosition() - 1)));
        if (v != firstVerb && groupHoldsSequence(g))
            giveVerbSlot(v);
        // In the case with extra columns, verb 1 gives 0 here: it has no columns of its own and
        // goes straight to the extra ones, while verb 2 reads the columns of HOLDBLK's verb 1.
        const int32_t vPrime = v - verbOffset_;
        if (vPrime >= 1) {
            const int32_t from = vPrime <= 1 ? 1 : holdblk_.lastColumnOfVerb(vPrime - 1) + 1;
            int32_t to = holdblk_.lastColumnOfVerb(vPrime);
            // The row total columns follow those of the last verb and are built with them. The
            // limit below keeps the range inside the column list.
            if (vPrime == verbs_)
                to += holdblk_.rowTotalColumns();
            to = std::min(to, columns);
            for (int32_t c = from; c <= to; ++c) {
                ++descriptors_;
                buildColumn(g, v, vPrime, c, descriptors_, byCount_ + descriptors_);
            }
        }
        if (extraColumns_ != 0 && !extrasBuilt_) {
            // The extra columns at the end of the list are built once, by the first verb, each
            // as the descriptor numbered like its column.
            extrasBuilt_ = true;
            const int32_t saved = descriptors_;
            // Building the extra columns does not move the counter: their descriptors are numbered
            // by column, while the verbs' own columns go on from where they were.
            srtblk_.setSavedDescriptorCounter(static_cast<int16_t>(saved));
            const int32_t first = std::max(columns - extraColumns_ + 1, 1);
            for (int32_t c = first; c <= columns; ++c)
                buildColumn(g, v, vPrime, c, c, byCount_ + c);
            descriptors_ = saved;
        }
        if (!checkDisplayPath(g, v, lowest))
            return fail(msg::kDisplayOffPath);
    }
    // Groups nest, so the next one starts with the segments of this one and then adds those of its
    // own levels.
    if (g < groups_) {
        const auto next = srtblk_.groupSegments(g + 1);
        std::copy(groupSet.begin(), groupSet.end(), next.begin());
    }
    return true;
}

// Fills descriptor m for one display column and appends the column's space to the record. It also
// adds to the totals area or the ACROSS row width where the operator needs a total.
void SortControlBuilder::buildColumn(int32_t g, int32_t v, int32_t vPrime, int32_t column, int32_t m, int32_t running)
{
    const int32_t field = holdblk_.columnField(column);
    const auto entry = fldtab_.field(field);
    int32_t op = displayOperator(field, holdblk_.columnOperator(column));
    // Under a verb of kind 3 an alphanumeric or date value cannot be summed. Operator 6 keeps the
    // value of the later record instead.
    if (op == 0 && vPrime >= 1 && holdblk_.verbKind(vPrime) == 3 &&
        (entry.dataType() > 4 || fieldFlag(field, kFlagDateDisplay)))
        op = 6;

    SRTKEY d = srtblk_.descriptor(m);
    int32_t segment = entry.segment();
    if (segment <= 0 && op <= 10)
        segment = defaultSegment_;
    if (segment >= 1 && segment <= SRTBLK::kMaxSegments)
        add(srtblk_.displaySegments(v), segment);
    // Without a segment the position is 1 only if the request path has at most one segment;
    // otherwise 0 leaves it open.
    int32_t pathPosition = 0;
    if (segment > 0)
        pathPosition = srtblk_.segmentPathPosition(segment);
    else
        pathPosition = srtblk_.pathSegments() <= 1 ? 1 : 0;

    d.setSegment(static_cast<int16_t>(segment));
    int32_t type = entry.dataType();
    int32_t length = entry.internalLength();
    // Operator 16 keeps a single-precision count, so its descriptor gets type 2 and 4 bytes
    // whatever the type of the field is.
    if (op == 16) {
        type = 2;
        length = 4;
        d.setDataType(2);
        d.setFlagWord(2);
        d.setInternalLength(4);
    } else {
        d.setDataType(entry.dataType());
        d.setFlagWord(entry.flagWord());
        d.setInternalLength(entry.internalLength());
    }
    d.setValuePlace(valuePlace(field));
    const bool counts = op == 9 || op == 10 || op == 16;
    auto slot = valueSlot(field, 4 * units(length));
    if (op != 9 && op != 10) {
        std::fill(slot.begin(), slot.end(), fillByte(type));
        if (type == 4)
            putPackedZero(slot);
    }
    // Counting columns read the constant 1 in RETCNT instead of the field.
    if (counts) {
        if (slot.size() >= 4)
            storeLittle<int32_t>(slot.data(), 1);
        d.setValuePlace(rtLoc(retcnt_.origin()));
    }

    int32_t recordLength = srtblk_.recordLength();
    // At a record length of 10, a counting column takes unit 11 alone. An 8-byte value with
    // operator 0 gets its count word at 11 and the value at 12 and 13. With operator 11 the value
    // takes 11 and 12 without a count word; its place goes into the other word, because the record
    // position holds the code link.
    if (counts) {
        ++recordLength;
        d.setRecordPosition(recordLength);
    } else if (op <= 10 || op == 14) {
        d.setRecordPosition(recordLength + 2);
        recordLength += units(length) + 1;
    } else {
        d.setRecordPosition(entry.codeLink());
        d.setLastVerbOrCount(static_cast<int16_t>(recordLength + 1));
        recordLength += units(length);
    }
    srtblk_.setRecordLength(static_cast<int16_t>(recordLength));

    d.setRunningCount(static_cast<int16_t>(running));
    d.setGroupOrVerb(static_cast<int16_t>(v));
    // Reserves room for a total. An 8-byte value takes (8 + 3) / 2 = 5 units, a 4-byte one 3. A
    // group that ends within the BY levels uses the totals area, one that reaches into ACROSS uses
    // the row of the ACROSS table, where operators 11, 12 and 15 take half, 2 units for 8 bytes.
    if (op == 1 || op == 4 || op == 7 || op == 8 || (op > 10 && op != 13)) {
        const int32_t grow = (length + 3) / 2;
        if (srtblk_.groupLastLevel(g) <= byCount_) {
            d.setPositionWord(static_cast<int16_t>(srtblk_.totalsArea() + 1));
            // The totals area serves as a running length until partitionWorkArea replaces it with
            // the start of the area.
            srtblk_.setTotalsArea(srtblk_.totalsArea() + grow);
        } else {
            d.setPositionWord(static_cast<int16_t>(srtblk_.acrossRowWidth() + 1));
            const bool halved = op == 11 || op == 12 || op == 15;
            srtblk_.setAcrossRowWidth(static_cast<int16_t>(srtblk_.acrossRowWidth() + (halved ? grow / 2 : grow)));
        }
    }
    if (op == 4 || op == 8 || op == 14 || op == 16)
        srtblk_.setPercentEntries(static_cast<int16_t>(srtblk_.percentEntries() + 1));
    d.setOrderOrOperator(static_cast<int16_t>(op));
    // A counting column is its own count word; the others have it one unit before the value.
    // Operators 11, 12, 13 and 15 are left out, as this word already holds their place in the
    // record.
    if (op <= 10 || op == 14 || op == 16) {
        d.setFirstVerbOrPath(static_cast<int16_t>(pathPosition));
        d.setLastVerbOrCount(static_cast<int16_t>(counts ? d.recordPosition() : d.recordPosition() - 1));
    }
    srtblk_.setDescriptorField(SRTBLK::kMaxKeys + m, static_cast<int16_t>(field));
}

// A verb's display fields must lie on the path of its group's sort fields.
bool SortControlBuilder::checkDisplayPath(int32_t g, int32_t v, int32_t lowest)
{
    const int32_t seq = srtblk_.sequenceLevel();
    // Sorting by sequence alone puts no segment in the way, so the display passes on a path of
    // several segments. The sequence key then gets data type 0.
    if (lowest == 0 && srtblk_.pathSegments() > 1 && seq > 0) {
        srtblk_.key(seq).setDataType(0);
        return true;
    }
    const auto display = srtblk_.displaySegments(v);
    // Without sort segments or display segments there is no path to keep to.
    if (lowest == 0 || isEmpty(display))
        return true;
    std::array<int16_t, 64> list{};
    const int32_t n = lowestSegments(display, list);
    // With a single display segment it is enough that one of the two lies on the path of the
    // other, in either direction.
    if (n == 1) {
        const int32_t s = list[0];
        return has(mask(s), lowest) || has(mask(lowest), s);
    }
    if (n < 1)
        return true;
    // With several display segments their paths are cut down to the common part, starting from all
    // bits set so that the first mask passes unchanged. For paths of segments 1, 2, 4 and 1, 2, 6
    // that leaves 1 and 2, and the sort segment must lie on the path of the segment STREE lists
    // first for it.
    SegmentSet common{};
    std::fill(common.begin(), common.end(), std::byte{0xFF});
    for (int32_t i = 0; i < n; ++i)
        intersect(common, mask(list[static_cast<size_t>(i)]));
    std::array<int16_t, 64> commonLowest{};
    if (lowestSegments(common, commonLowest) < 1 || !has(mask(commonLowest[0]), lowest))
        return false;
    if (srtblk_.groupLastLevel(g) == seq && seq > 0)
        srtblk_.key(seq).setDataType(0);
    return true;
}

// Word 1 of the per-segment pairs: the sort level at which a record of the segment closes.
void SortControlBuilder::controlLevels()
{
    const int32_t seq = srtblk_.sequenceLevel();
    // Level 1 is passed over when group 1 has no segments, and the sequence level at the end is
    // left out because it has no segment to close. If nothing remains, the last level is used for
    // every segment.
    const int32_t start = isEmpty(srtblk_.groupSegments(1)) ? 2 : 1;
    const int32_t end = levels_ - (seq > 0 ? 1 : 0);
    const int32_t count = std::clamp(segtab_.segmentCount(), 0, SEGTAB::kMaxSegments);
    if (start > end) {
        for (int32_t s = 1; s <= count; ++s)
            srtblk_.setSegmentControlLevel(s, static_cast<int16_t>(levels_));
        return;
    }
    SegmentSet running{};
    for (int32_t k = start; k <= end; ++k) {
        const int32_t sk = srtblk_.key(k).segment();
        if (sk < 1 || sk > SRTBLK::kMaxSegments)
            continue;
        // The reach of a level is its own segment plus what lies beyond it on the paths running
        // through it: all such paths together, less the mask of the segment itself.
        SegmentSet reach{};
        for (int32_t i = 0; i < pathEndCount_; ++i) {
            const int32_t r = pathEnds_[static_cast<size_t>(i)];
            if (has(mask(r), sk))
                unite(reach, mask(r));
        }
        SegmentSet own{};
        for (int32_t i = 0; i < 8; ++i)
            own[static_cast<size_t>(i)] = ~mask(sk)[static_cast<size_t>(i)];
        intersect(reach, own);
        add(reach, sk);
        // Each further level narrows the set to the segments reached by the levels before as well.
        // An empty set starts afresh with the reach of the current level.
        if (isEmpty(running))
            running = reach;
        else
            intersect(running, reach);
        if (isEmpty(running))
            continue;
        // The last level examined also stands for the sequence level behind it: with 4 levels of
        // which the last is the sequence, level 3 is stored as 4. Later levels overwrite earlier
        // ones, so a segment ends with the last level that still reaches it.
        const int32_t level = k == end ? k + (levels_ - end) : k;
        for (int32_t s = 1; s <= SRTBLK::kMaxSegments; ++s)
            if (has(running, s))
                srtblk_.setSegmentControlLevel(s, static_cast<int16_t>(level));
    }
    // With several groups, segments off the path of the highest numbered sort segment are placed
    // again. They get the last level of the latest group before the final one whose sort segments
    // all lie on their path, or that of group 1 if there is none.
    if (srtblk_.pathSegments() >= 2 && groups_ >= 2) {
        const int32_t h = highestSortSegment_;
        for (int32_t s = 1; s <= SRTBLK::kMaxSegments; ++s) {
            if (srtblk_.segmentControlLevel(s) == 0 || has(mask(h), s) || has(mask(s), h))
                continue;
            int32_t level = srtblk_.groupLastLevel(1);
            for (int32_t g = groups_ - 1; g >= 1; --g)
                if (within(srtblk_.groupSegments(g), mask(s))) {
                    level = srtblk_.groupLastLevel(g);
                    break;
                }
            srtblk_.setSegmentControlLevel(s, static_cast<int16_t>(level));
        }
    }
}

// Deals out the work area from the top downwards, in units; bound is the lowest unit given away so
// far. From above come the path masks, ACROSS table, key saves, grouped values, totals, holding
// record and key area. The order of the subtractions is the layout, so an area cannot be moved
// without moving those below it.
bool SortControlBuilder::partitionWorkArea()
{
    const int32_t slice = lvlblk_.sliceSize();
    const int32_t base = lvlblk_.workBase();
    const int32_t top = lvlblk_.workTop();
    const int32_t segments = std::clamp(segtab_.segmentCount(), 0, SEGTAB::kMaxSegments);
    srtblk_.setRecordLength(static_cast<int16_t>(srtblk_.recordLength() + 1));
    const int32_t recordLength = srtblk_.recordLength();

    srtblk_.setPathMaskArea(top - 2 * segments);
    int32_t bound = srtblk_.pathMaskArea() - srtblk_.acrossCapacity() * srtblk_.acrossRowWidth();
    if (srtblk_.acrossRowWidth() > 0)
        srtblk_.setAcrossTableStart(bound);

    int32_t keyBytes = 0;
    for (int32_t k = 1; k <= levels_; ++k)
        keyBytes += srtblk_.key(k).internalLength();
    // Room for all keys plus at least one byte more: 20 bytes of keys take 6 units.
    const int32_t save = keyBytes / 4 + 1;
    // Going down in this order puts area 2 right behind area 1 and area 4 right behind area 3.
    // Each pair is one stretch of the double length stored below.
    for (int32_t area : {2, 1, 4, 3}) {
        srtblk_.setKeySaveArea(area, bound - save);
        bound -= save;
    }
    srtblk_.clearCheckBlocks();
    srtblk_.setKeySaveLength(2 * save);

    // IN-GROUPS-OF keys of a numeric type keep their grouped value in an area of their own.
    int32_t groupUnits = 0;
    // Reserves units below bound without moving it, since bound drops once for all values
    // afterwards. From bound 1000, an 8-byte value goes to 998 and a 4-byte one to 997. The
    // position word keeps the offset of the field's own value, because the value place now points
    // into the work area.
    auto reserveGroupValue = [&](int32_t level) {
        SRTKEY key = srtblk_.key(level);
        if (level < 1 || level > levels_ || key.dataType() > 4)
            return;
        const int32_t n = units(key.internalLength());
        groupUnits += n;
        key.setPositionWord(fldtab_.field(srtblk_.descriptorField(level)).valueOffset());
        key.setValuePlace(rtLoc(wrkare_.origin()) + 4 * (bound - groupUnits));
    };
    const int32_t byEntries = std::clamp(brkblk_.groupEntryCount(), 0, 5);
    for (int32_t n = 1; n <= byEntries; ++n)
        reserveGroupValue(brkblk_.groupEntry(n).level());
    const int32_t acrossEntries = std::clamp(acrblk_.groupEntryCount(), 0, ACRBLK::kMaxLevels);
    // The ACROSS entries count their levels from 1, so the BY levels are added to get the level in
    // the key table.
    for (int32_t n = 1; n <= acrossEntries; ++n)
        reserveGroupValue(acrblk_.groupEntry(n).level() + byCount_);
    bound -= groupUnits;
    srtblk_.setGroupValueArea(groupUnits > 0 ? bound : 0);

    const int32_t totals = srtblk_.totalsArea();
    // The totals field still holds a length here. It is saved as the length before the start of
    // the area replaces it.
    bound -= totals;
    srtblk_.setTotalsLengthBefore(static_cast<int16_t>(totals));
    if (totals > 0)
        srtblk_.setTotalsArea(bound);

    bound -= recordLength;
    srtblk_.setHoldingRecord(recordLength > 0 ? bound : 0);

    const int32_t perLevel = levels_ + recordLength;
    // Without a sort there are no key slots to work out: the key area and the level table each get
    // the same fixed room.
    if (holdblk_.skipSortFlag() == 1) {
        const int32_t room = perLevel + srtblk_.descriptorCount();
        srtblk_.setKeyAreaStart(bound - room);
        srtblk_.setLevelTableStart(srtblk_.keyAreaStart() - room);
        bound = srtblk_.levelTableStart();
    } else {
        const int32_t free = bound - base;
        const int32_t k = keyLengthBeforeLast_;
        // Estimates how many key slots the free space supports, from the full record and from one
        // shortened by the keys before the last level, weighted three to one. With 10000 units
        // free, 50 per record and 10 for the earlier keys, a is 200, b is 249 and n becomes 212.
        const int32_t a = perLevel > 0 ? free / perLevel : 0;
        const int32_t b = perLevel - k > 0 ? (free - k) / (perLevel - k) : a;
        int32_t n = (3 * a + b) / 4;
        if (levels_ == 1 && srtblk_.key(1).orderOrOperator() == kOrderConstantOne)
            n = 4;
        n = std::max(n, 1);
        srtblk_.setLevelTableStart(bound - levels_);
        if (perLevel >= slice)
            return fail(msg::kSortRecordTooLong);
        // Adds key slots until the space left below the key area ends in a part slice longer than
        // a record. With 2 levels, a slice of 1000, a record of 60 and 40 units left over, 21 more
        // slots bring the rest to 998. Running below the base refuses the request.
        for (;;) {
            srtblk_.setKeyAreaStart(bound - n * levels_);
            if (srtblk_.keyAreaStart() < base)
                return fail(msg::kSortRecordTooLong);
            // Without sort levels more key slots would not move the key area: it stays empty.
            if (slice <= 0 || levels_ == 0 || (srtblk_.keyAreaStart() - base) % slice > recordLength)
                break;
            ++n;
        }
        bound = srtblk_.keyAreaStart();
    }
    srtblk_.setValueAreaBound(bound);
    // Calls POPLVL once for each slice the areas above reach into, a part slice counting as whole:
    // 2500 units with slices of 1000 give 3 calls. The depth is read only afterwards, so that it
    // reflects them.
    if (slice > 0) {
        int32_t unused = bound;
        for (int32_t i = (top - bound + slice - 1) / slice; i > 0; --i)
            POPLVL(unused);
    }
    srtblk_.setSetupDepth(lvlblk_.depth());
    srtblk_.setFirstFreeAboveStack(lvlblk_.depth() * slice + base);
    const int32_t firstFree = srtblk_.firstFreeAboveStack();
    // Clears from the first free unit up to the top. This has to come before the masks are copied
    // and the holding record is filled, as both lie in the cleared range or would start from old
    // bytes.
    if (firstFree < top) {
        auto area = wrkare_.units(firstFree + 1, top - firstFree);
        std::fill(area.begin(), area.end(), std::byte{0});
    }
    auto copy = wrkare_.units(srtblk_.pathMaskArea() + 1, 2 * segments);
    const auto masks = linbuf_.pathMasks(segments);
    if (copy.size() == masks.size())
        std::copy(masks.begin(), masks.end(), copy.begin());
    return true;
}

// The holding record starts with the empty value of every descriptor.
void SortControlBuilder::initialiseHoldingRecord()
{
    const int32_t start = srtblk_.holdingRecord();
    if (start == 0)
        return;
    const int32_t descriptors = std::clamp<int32_t>(srtblk_.descriptorCount(), 0, SRTBLK::kMaxDescriptors);
    for (int32_t m = 1; m <= descriptors; ++m) {
        SRTKEY d = srtblk_.descriptor(m);
        const int32_t op = d.orderOrOperator();
        int32_t position = d.recordPosition();
        // buildColumn left the place of these two operators in the count word. It is taken from
        // there and both words are then reset, so this step can run only once for a layout.
        if (op == 11 || op == 12) {
            position = d.lastVerbOrCount();
            d.setFirstVerbOrPath(0);
            d.setLastVerbOrCount(0);
        }
        // Start counts units from 0 and position from 1: a record at unit 100 with a value at
        // position 3 gives byte 408.
        auto slot = wrkare_.bytes(4 * (int64_t{start} + position - 1), d.internalLength());
        if (d.dataType() == 6)
            std::fill(slot.begin(), slot.end(), std::byte{' '});
        else if (d.dataType() == 4)
            putPackedZero(slot);
    }
}

}  // namespace

// Fields of kind 8, 9 and 11 carry their operator with them, 11, 12 and 13, and override the
// prefix of the column. Other fields take the prefix code as it is.
int32_t displayOperator(int32_t field, int32_t prefixCode)
{
    switch (blockOf<FLDTAB>(ENGSLOTS).field(field).kind()) {
        case 8:
            return 11;
        case 9:
            return 12;
        case 11:
            return 13;
        default:
            return prefixCode;
    }
}

// Returns nothing: the layout is left in SRTBLK, and a refused request shows in the error byte and
// message number of REQSTS, which the caller has to test before it sorts.
void KEYSET(const int32_t& defaultSegment)
{
    SortControlBuilder(defaultSegment).run();
}

}  // namespace zolva::engine::table
