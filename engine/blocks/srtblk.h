// SRTBLK (slot 50), the sort control block: the key and display descriptors
// (SRTKEY), the work-area partition in 4-byte units, the verb groups and the
// per-segment control levels; and the output passes' row state behind them.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// SRTKEY, a 28-byte descriptor: sort key k at +300 + 28(k - 1) (k = 1 ... 32)
// or display descriptor m at +1196 + 28(m - 1) (m = 1 ... 64), which the
// output side numbers as aggregation entries 33 ... 96.
// +0 holds the segment of the field, not the field: the field of descriptor
// i is SRTBLK's word +4112 + 2i (the output side's "field number, 0 = none").
// Fields that the two descriptor kinds use differently have one accessor
// named for both uses.
class SRTKEY : public ByteView<0, 28> {
public:
    using ByteView::ByteView;

    // +0, word: segment of the field (a field without one takes the default).
    int16_t segment() const { return get<int16_t, 0>(); }
    void setSegment(int16_t v) { set<int16_t, 0>(v); }
    // +2, word: data type (0 for a sequence level that is not compared).
    int16_t dataType() const { return get<int16_t, 2>(); }
    void setDataType(int16_t v) { set<int16_t, 2>(v); }
    // +4, word: the field's flag word (its display length; the output side's
    // "length").
    int16_t flagWord() const { return get<int16_t, 4>(); }
    void setFlagWord(int16_t v) { set<int16_t, 4>(v); }
    // +6, word: internal length in bytes.
    int16_t internalLength() const { return get<int16_t, 6>(); }
    void setInternalLength(int16_t v) { set<int16_t, 6>(v); }
    // +8: arena offset of the value (the record value area at the field's
    // offset, RETCNT +0 or +4, or an IN-GROUPS-OF slot).
    ArenaOffset valuePlace() const { return get<int32_t, 8>(); }
    void setValuePlace(ArenaOffset v) { set<int32_t, 8>(v); }
    // +12, int32: position in the sort record (4-byte units, 1-based) = the
    // accumulator or key-slot position. The output side reads its low half.
    int32_t recordPosition() const { return get<int32_t, 12>(); }
    void setRecordPosition(int32_t v) { set<int32_t, 12>(v); }
    // +16, word: BY levels up to this level (keys) / running descriptor count
    // (descriptors); the index of the ROWVAL locator that shows the entry.
    int16_t runningCount() const { return get<int16_t, 16>(); }
    void setRunningCount(int16_t v) { set<int16_t, 16>(v); }
    // +18, word: verb group of the level (keys) / verb (descriptors).
    int16_t groupOrVerb() const { return get<int16_t, 18>(); }
    void setGroupOrVerb(int16_t v) { set<int16_t, 18>(v); }
    // +20, word: IN-GROUPS-OF offset word (keys) / position in the totals area
    // or ACROSS row, 2-byte units (descriptors).
    int16_t positionWord() const { return get<int16_t, 20>(); }
    void setPositionWord(int16_t v) { set<int16_t, 20>(v); }
    // +22, word: order word (keys: 1 descending, +2 NOPRINT, 4 the constant 1)
    // / operator code 0-16 (descriptors).
    int16_t orderOrOperator() const { return get<int16_t, 22>(); }
    void setOrderOrOperator(int16_t v) { set<int16_t, 22>(v); }
    // +24, word: first verb of the level's group (keys) / path position of the
    // field's segment (descriptors).
    int16_t firstVerbOrPath() const { return get<int16_t, 24>(); }
    void setFirstVerbOrPath(int16_t v) { set<int16_t, 24>(v); }
    // +26, word: last verb of the group at its last level (keys) / record
    // position - 1 = count-slot position (descriptors).
    int16_t lastVerbOrCount() const { return get<int16_t, 26>(); }
    void setLastVerbOrCount(int16_t v) { set<int16_t, 26>(v); }
};

// The output side's names map onto this block's layout: the six retrieval
// totals it keeps "at the head" live at +2988 (the head holds the verb
// groups' segment sets, which the load phase still matches); its "segment
// key level" is word 1 of the per-segment pair and the path position word 0;
// its "end of the in-memory matrix" is the int32 +136; its "paged-matrix
// flag" is the first block +244 (positive paged, negative special/empty).
// The second half (+4416 on) holds the previous pass's description in a
// multi-pass request.
class SRTBLK : public BlockView<8832> {
public:
    static constexpr int kSlot = 50;
    using BlockView::BlockView;

    static constexpr int32_t kMaxKeys = 32;
    static constexpr int32_t kMaxDescriptors = 64;
    static constexpr int32_t kMaxSegments = 64;
    // The sort set-up zeroes bytes 0 ... 4111 and the word +4112.
    static constexpr int32_t kClearedBySetup = 4114;

    // Sort key k (1 ... 32).
    SRTKEY key(int32_t k) const
    {
        if (!valid() || k < 1 || k > kMaxKeys)
            return SRTKEY{};
        return SRTKEY{origin() + 300 + 28 * (k - 1)};
    }
    // Display descriptor m (1 ... 64).
    SRTKEY descriptor(int32_t m) const
    {
        if (!valid() || m < 1 || m > kMaxDescriptors)
            return SRTKEY{};
        return SRTKEY{origin() + 1196 + 28 * (m - 1)};
    }
    // Entry j as the output side numbers them: keys 1 ... 32, then aggregation
    // entries 33 ... 96 (descriptor j - 32).
    SRTKEY entry(int32_t j) const { return j <= kMaxKeys ? key(j) : descriptor(j - kMaxKeys); }

    // +0 + 8(g - 1), 8 bytes: segment set of verb group g (1 ... 6).
    std::span<std::byte> groupSegments(int32_t g) const
    {
        if (g < 1 || g > 6)
            return {};
        return bytes(8 * (g - 1), 8);
    }
    // +48 + 8(v - 1), 8 bytes: display segment set of verb v (1 ... 6).
    std::span<std::byte> displaySegments(int32_t v) const
    {
        if (v < 1 || v > 6)
            return {};
        return bytes(48 + 8 * (v - 1), 8);
    }
    // +96: arena offset of the segment-presence set the display descriptors are
    // tested against (the output side's present-field string address).
    ArenaOffset presenceSet() const { return get<int32_t, 96>(); }
    void setPresenceSet(ArenaOffset v) { set<int32_t, 96>(v); }

    // Work-area partition, int32 in 4-byte units of WRKARE.
    // +100: copy of the path masks.
    int32_t pathMaskArea() const { return get<int32_t, 100>(); }
    void setPathMaskArea(int32_t v) { set<int32_t, 100>(v); }
    // +104: first free position above the level stack.
    int32_t firstFreeAboveStack() const { return get<int32_t, 104>(); }
    void setFirstFreeAboveStack(int32_t v) { set<int32_t, 104>(v); }
    // +108: start of the sort-key area.
    int32_t keyAreaStart() const { return get<int32_t, 108>(); }
    void setKeyAreaStart(int32_t v) { set<int32_t, 108>(v); }
    // +112: start of the level table (the output side's current row position).
    int32_t levelTableStart() const { return get<int32_t, 112>(); }
    void setLevelTableStart(int32_t v) { set<int32_t, 112>(v); }
    // +116: totals-area length (2-byte units), after placement its start.
    int32_t totalsArea() const { return get<int32_t, 116>(); }
    void setTotalsArea(int32_t v) { set<int32_t, 116>(v); }
    // +120: start of the ACROSS value table.
    int32_t acrossTableStart() const { return get<int32_t, 120>(); }
    void setAcrossTableStart(int32_t v) { set<int32_t, 120>(v); }
    // +124: running lower bound of the placement, then the value area's bound.
    int32_t valueAreaBound() const { return get<int32_t, 124>(); }
    void setValueAreaBound(int32_t v) { set<int32_t, 124>(v); }
    // +128: sort-record length, after placement the start of the holding
    // record (the output side's reserve row).
    int32_t holdingRecord() const { return get<int32_t, 128>(); }
    void setHoldingRecord(int32_t v) { set<int32_t, 128>(v); }
    // +132: LVLBLK depth at set-up.
    int32_t setupDepth() const { return get<int32_t, 132>(); }
    void setSetupDepth(int32_t v) { set<int32_t, 132>(v); }
    // +136, int32: lowest index entry / 4 = end of the in-memory matrix (some
    // writers store a word; +138 stays free for the high half).
    int32_t matrixEnd() const { return get<int32_t, 136>(); }
    void setMatrixEnd(int32_t v) { set<int32_t, 136>(v); }
    // +140: IN-GROUPS-OF value area, length then start (non-zero = grouping).
    int32_t groupValueArea() const { return get<int32_t, 140>(); }
    void setGroupValueArea(int32_t v) { set<int32_t, 140>(v); }
    // +144 / +148, 4-byte bit strings: level mask of the record, and previous.
    std::span<std::byte> levelMask() const { return area<144, 4>(); }
    std::span<std::byte> previousLevelMask() const { return area<148, 4>(); }

    // +152, +164, +176 + 2(g - 1), word: last verb, first verb and first sort
    // level of verb group g (1 ... 6).
    int16_t groupLastVerb(int32_t g) const { return getIndexed<int16_t>(150, 2, g, 1, 6); }
    void setGroupLastVerb(int32_t g, int16_t v) { setIndexed<int16_t>(150, 2, g, 1, 6, v); }
    int16_t groupFirstVerb(int32_t g) const { return getIndexed<int16_t>(162, 2, g, 1, 6); }
    void setGroupFirstVerb(int32_t g, int16_t v) { setIndexed<int16_t>(162, 2, g, 1, 6, v); }
    int16_t groupFirstLevel(int32_t g) const { return getIndexed<int16_t>(174, 2, g, 1, 6); }
    void setGroupFirstLevel(int32_t g, int16_t v) { setIndexed<int16_t>(174, 2, g, 1, 6, v); }
    // +188 + 2(v - 1), word: record position of verb v's segment-instance slot.
    int16_t verbSlot(int32_t v) const { return getIndexed<int16_t>(186, 2, v, 1, 6); }
    void setVerbSlot(int32_t v, int16_t p) { setIndexed<int16_t>(186, 2, v, 1, 6, p); }
    // +202, word: sequence level (the key is the running record count; 0 =
    // none) = the output side's counting-key number.
    int16_t sequenceLevel() const { return get<int16_t, 202>(); }
    void setSequenceLevel(int16_t v) { set<int16_t, 202>(v); }
    // +204, word: number of verbs (2 in the single-verb ACROSS layout).
    int16_t verbCount() const { return get<int16_t, 204>(); }
    void setVerbCount(int16_t v) { set<int16_t, 204>(v); }
    // +208, word: 1 = the input ended in the first load.
    int16_t singleLoad() const { return get<int16_t, 208>(); }
    void setSingleLoad(int16_t v) { set<int16_t, 208>(v); }
    // +210, word: last sort level of the record's verb group; +212 that group
    // (the output side's level index); +214 previous and +216 current control
    // level (segment key level); +224 path position of the record's segment.
    int16_t recordLevel() const { return get<int16_t, 210>(); }
    void setRecordLevel(int16_t v) { set<int16_t, 210>(v); }
    int16_t recordGroup() const { return get<int16_t, 212>(); }
    void setRecordGroup(int16_t v) { set<int16_t, 212>(v); }
    int16_t previousControlLevel() const { return get<int16_t, 214>(); }
    void setPreviousControlLevel(int16_t v) { set<int16_t, 214>(v); }
    int16_t controlLevel() const { return get<int16_t, 216>(); }
    void setControlLevel(int16_t v) { set<int16_t, 216>(v); }
    int16_t pathPosition() const { return get<int16_t, 224>(); }
    void setPathPosition(int16_t v) { set<int16_t, 224>(v); }
    // +228, word: sort-record length (4-byte units).
    int16_t recordLength() const { return get<int16_t, 228>(); }
    void setRecordLength(int16_t v) { set<int16_t, 228>(v); }
    // +230, word: display descriptors = aggregation entry count.
    int16_t descriptorCount() const { return get<int16_t, 230>(); }
    void setDescriptorCount(int16_t v) { set<int16_t, 230>(v); }
    // +232, word: sort levels (BY plus ACROSS) = key count.
    int16_t sortLevels() const { return get<int16_t, 232>(); }
    void setSortLevels(int16_t v) { set<int16_t, 232>(v); }
    // +234, word: ACROSS levels = ACROSS key count.
    int16_t acrossLevels() const { return get<int16_t, 234>(); }
    void setAcrossLevels(int16_t v) { set<int16_t, 234>(v); }
    // +236, word: ACROSS value count = ACROSS column count.
    int16_t acrossColumns() const { return get<int16_t, 236>(); }
    void setAcrossColumns(int16_t v) { set<int16_t, 236>(v); }
    // +238, word: capacity of the ACROSS value table (64, 128 for kind 25).
    int16_t acrossCapacity() const { return get<int16_t, 238>(); }
    void setAcrossCapacity(int16_t v) { set<int16_t, 238>(v); }
    // +240, word: width of one ACROSS value-table row (4-byte units).
    int16_t acrossRowWidth() const { return get<int16_t, 240>(); }
    void setAcrossRowWidth(int16_t v) { set<int16_t, 240>(v); }
    // +3832, int32: first block of the final string; negative = a special case
    // (the output side's paged-matrix flag: positive paged, negative empty).
    // Work-file block numbers take 32 bits, so the number moved from the word
    // +244 of the 16-bit layout, which stays unused; the flag's readers take
    // its sign.
    int32_t finalStringBlock() const { return get<int32_t, 3832>(); }
    void setFinalStringBlock(int32_t v) { set<int32_t, 3832>(v); }
    // The paged-matrix flag: 1, 0 or -1, the sign of the final string's block.
    int16_t pagedMatrixFlag() const
    {
        const int32_t v = finalStringBlock();
        return static_cast<int16_t>(v > 0 ? 1 : v < 0 ? -1 : 0);
    }
    // +246, word: totals-area length before placement.
    int16_t totalsLengthBefore() const { return get<int16_t, 246>(); }
    void setTotalsLengthBefore(int16_t v) { set<int16_t, 246>(v); }
    // +250, word: saved display-entry counter.
    int16_t savedDescriptorCounter() const { return get<int16_t, 250>(); }
    void setSavedDescriptorCounter(int16_t v) { set<int16_t, 250>(v); }
    // +254, word: number of verb groups (= the output side's default level index).
    int16_t verbGroups() const { return get<int16_t, 254>(); }
    void setVerbGroups(int16_t v) { set<int16_t, 254>(v); }
    // +256, word: segments on the request path.
    int16_t pathSegments() const { return get<int16_t, 256>(); }
    void setPathSegments(int16_t v) { set<int16_t, 256>(v); }
    // +258, word: display entries with operators 4, 8, 14 or 16.
    int16_t percentEntries() const { return get<int16_t, 258>(); }
    void setPercentEntries(int16_t v) { set<int16_t, 258>(v); }
    // +260 + 2(g - 1), word: last sort level of verb group g (the level table).
    int16_t groupLastLevel(int32_t g) const { return getIndexed<int16_t>(258, 2, g, 1, 6); }
    void setGroupLastLevel(int32_t g, int16_t v) { setIndexed<int16_t>(258, 2, g, 1, 6, v); }
    // +272 + 4(v - 1), two words per verb v: 4 x (last level of its group - 1)
    // and 4 x (record position of that level's key - 1).
    int16_t verbLevelOffset(int32_t v) const { return getIndexed<int16_t>(268, 4, v, 1, 6); }
    void setVerbLevelOffset(int32_t v, int16_t o) { setIndexed<int16_t>(268, 4, v, 1, 6, o); }
    int16_t verbKeyOffset(int32_t v) const { return getIndexed<int16_t>(270, 4, v, 1, 6); }
    void setVerbKeyOffset(int32_t v, int16_t o) { setIndexed<int16_t>(270, 4, v, 1, 6, o); }
    // +296, word: number of strings being merged.
    int16_t mergeStrings() const { return get<int16_t, 296>(); }
    void setMergeStrings(int16_t v) { set<int16_t, 296>(v); }

    // Row state of the output passes, between the descriptors and the
    // per-segment pairs.
    // +2988 + 8(i - 1), 8 bytes: retrieval total i (1 ... 6), cleared by the
    // retrieval loop at a new retrieval.
    std::span<std::byte> retrievalTotal(int32_t i) const
    {
        if (i < 1 || i > 6)
            return {};
        return bytes(2988 + 8 * (i - 1), 8);
    }
    // +3036 / +3040: arena offset of ROWVAL's locator vector (which = 1, 2).
    ArenaOffset locatorVector(int32_t which) const { return getIndexed<int32_t>(3032, 4, which, 1, 2); }
    void setLocatorVector(int32_t which, ArenaOffset v) { setIndexed<int32_t>(3032, 4, which, 1, 2, v); }
    // +3044 + 4(i - 1), int32: pass work word i (1 ... 4), cleared per pass.
    int32_t passWork(int32_t i) const { return getIndexed<int32_t>(3040, 4, i, 1, 4); }
    void setPassWork(int32_t i, int32_t v) { setIndexed<int32_t>(3040, 4, i, 1, 4, v); }
    // +3060, word: pre-counted flag; +3062 ACROSS cell width; +3064 cells per
    // row; +3066 sort-pass word.
    int16_t preCounted() const { return get<int16_t, 3060>(); }
    void setPreCounted(int16_t v) { set<int16_t, 3060>(v); }
    int16_t acrossCellWidth() const { return get<int16_t, 3062>(); }
    void setAcrossCellWidth(int16_t v) { set<int16_t, 3062>(v); }
    int16_t cellsPerRow() const { return get<int16_t, 3064>(); }
    void setCellsPerRow(int16_t v) { set<int16_t, 3064>(v); }
    int16_t sortPassWord() const { return get<int16_t, 3066>(); }
    void setSortPassWord(int16_t v) { set<int16_t, 3066>(v); }
    // +3068 / +3072: arena offsets of the current-value bases (redirected by
    // the total recomputation; which = 1, 2).
    ArenaOffset currentValueBase(int32_t which) const { return getIndexed<int32_t>(3064, 4, which, 1, 2); }
    void setCurrentValueBase(int32_t which, ArenaOffset v) { setIndexed<int32_t>(3064, 4, which, 1, 2, v); }
    // +3076 / +3080, int32 units: key area; next-group key area.
    int32_t keyArea() const { return get<int32_t, 3076>(); }
    void setKeyArea(int32_t v) { set<int32_t, 3076>(v); }
    int32_t nextGroupKeyArea() const { return get<int32_t, 3080>(); }
    void setNextGroupKeyArea(int32_t v) { set<int32_t, 3080>(v); }
    // +3084 / +3088, int32 units: work-area base of the accumulator cells; of
    // the kept empty-value locators of dropped ACROSS groups.
    int32_t accumulatorBase() const { return get<int32_t, 3084>(); }
    void setAccumulatorBase(int32_t v) { set<int32_t, 3084>(v); }
    int32_t emptyLocatorBase() const { return get<int32_t, 3088>(); }
    void setEmptyLocatorBase(int32_t v) { set<int32_t, 3088>(v); }

    // +3856 + 4(s - 1), two words per segment s (1 ... 64): word 0 the path
    // position, word 1 the control level.
    int16_t segmentPathPosition(int32_t s) const { return getIndexed<int16_t>(3852, 4, s, 1, kMaxSegments); }
    void setSegmentPathPosition(int32_t s, int16_t v) { setIndexed<int16_t>(3852, 4, s, 1, kMaxSegments, v); }
    int16_t segmentControlLevel(int32_t s) const { return getIndexed<int16_t>(3854, 4, s, 1, kMaxSegments); }
    void setSegmentControlLevel(int32_t s, int16_t v) { setIndexed<int16_t>(3854, 4, s, 1, kMaxSegments, v); }

    // +4112 + 2i, word: field number of descriptor i (keys i = 1 ... 32,
    // display descriptors i = 32 + m); i = 0 is the word that stays 0.
    int16_t descriptorField(int32_t i) const { return getIndexed<int16_t>(4112, 2, i, 0, kMaxKeys + kMaxDescriptors); }
    void setDescriptorField(int32_t i, int16_t f) { setIndexed<int16_t>(4112, 2, i, 0, kMaxKeys + kMaxDescriptors, f); }

    // +4372 + 4(i - 1), int32: start of key-save area i (1 ... 4).
    int32_t keySaveArea(int32_t i) const { return getIndexed<int32_t>(4368, 4, i, 1, 4); }
    void setKeySaveArea(int32_t i, int32_t v) { setIndexed<int32_t>(4368, 4, i, 1, 4, v); }
    // +4388, int32: length of one key-save area (2-byte units).
    int32_t keySaveLength() const { return get<int32_t, 4388>(); }
    void setKeySaveLength(int32_t v) { set<int32_t, 4388>(v); }
    // +3836 + 4(i - 1), int32: the string blocks of the ordered-string check,
    // i = 1 ... 4: first and last block of the string before, first and last
    // block of the string just written (0 = not known). They are work-file
    // block numbers of 32 bits; the four words +4392 ... +4398 of the 16-bit
    // layout stay unused.
    int32_t checkBlock(int32_t i) const { return getIndexed<int32_t>(3832, 4, i, 1, 4); }
    void setCheckBlock(int32_t i, int32_t v) { setIndexed<int32_t>(3832, 4, i, 1, 4, v); }
    void clearCheckBlocks() { zeroBytes(3836, 16); }
    // First block of string 1 kept for the key-save areas (check block 3).
    int32_t firstStringBlock() const { return checkBlock(3); }
    void setFirstStringBlock(int32_t v) { setCheckBlock(3, v); }
    // +4400, int32: 1 = place the key-save areas.
    int32_t placeKeySave() const { return get<int32_t, 4400>(); }
    void setPlaceKeySave(int32_t v) { set<int32_t, 4400>(v); }
    // +4412, int32: cleared by the sort set-up.
    int32_t setupWord() const { return get<int32_t, 4412>(); }
    void setSetupWord(int32_t v) { set<int32_t, 4412>(v); }

    // +4416 ...: the previous pass's description (multi-pass requests).
    std::span<std::byte> previousPass() const { return area<4416, 4416>(); }
};

}  // namespace zolva::engine
