// ACRBLK (slot 7): the ACROSS levels of the request and the FOR report's
// counters and geometry.
#pragma once

#include "engine/blocks/block_view.h"
#include "engine/blocks/in_groups_entry.h"

namespace zolva::engine {

// Both sides call it ACRBLK. The output side reads the IN position (+12) and
// the IN-GROUPS-OF count (+116) as int16; they are int32 here, whose low half
// answers it. Its "values added by the sort phase" are the ACROSS value
// combinations +4, its "FOR column number" the FOR field's sort position
// +140, its "matrix line count" the label-table entries +144.
class ACRBLK : public BlockView<202> {
public:
    static constexpr int kSlot = 7;
    using BlockView::BlockView;

    static constexpr int32_t kMaxLevels = 5;
    static constexpr int32_t kClearedPerRequest = 190;

    // +0, int32: number of ACROSS levels (at most 5; 0 = none).
    int32_t acrossLevels() const { return get<int32_t, 0>(); }
    void setAcrossLevels(int32_t v) { set<int32_t, 0>(v); }
    // +4, int32: ACROSS value combinations, written by the sort.
    int32_t valueCombinations() const { return get<int32_t, 4>(); }
    void setValueCombinations(int32_t v) { set<int32_t, 4>(v); }
    // +8, byte: layout value count, set by the styled print pass.
    uint8_t layoutValueCount() const { return get<uint8_t, 8>(); }
    void setLayoutValueCount(uint8_t v) { set<uint8_t, 8>(v); }
    // +12, int32: IN position code of the ACROSS block.
    int32_t inPosition() const { return get<int32_t, 12>(); }
    void setInPosition(int32_t v) { set<int32_t, 12>(v); }
    // +16 + 20(n - 1): IN-GROUPS-OF entry n (1 ... 5) of the ACROSS keys.
    InGroupsEntry groupEntry(int32_t n) const
    {
        if (!valid() || n < 1 || n > kMaxLevels)
            return InGroupsEntry{};
        return InGroupsEntry{origin() + 16 + 20 * (n - 1)};
    }
    // +116, int32: number of those entries.
    int32_t groupEntryCount() const { return get<int32_t, 116>(); }
    void setGroupEntryCount(int32_t v) { set<int32_t, 116>(v); }
    // +118 + 2n, word: field of ACROSS level n.
    int16_t levelField(int32_t n) const { return getIndexed<int16_t>(118, 2, n, 1, kMaxLevels); }
    void setLevelField(int32_t n, int16_t v) { setIndexed<int16_t>(118, 2, n, 1, kMaxLevels, v); }
    // +128 + 2n, word: order word of level n (1 descending, +2 not printed;
    // below 2 = shown).
    int16_t levelOrder(int32_t n) const { return getIndexed<int16_t>(128, 2, n, 1, kMaxLevels); }
    void setLevelOrder(int32_t n, int16_t v) { setIndexed<int16_t>(128, 2, n, 1, kMaxLevels, v); }
    // +140, int32: the FOR field's sort position = FOR column number (0 = no FOR
    // report; non-zero refuses a skip-sort request).
    int32_t forColumn() const { return get<int32_t, 140>(); }
    void setForColumn(int32_t v) { set<int32_t, 140>(v); }
    // +144, int32: FOR label-table entries = matrix line count.
    int32_t labelEntries() const { return get<int32_t, 144>(); }
    void setLabelEntries(int32_t v) { set<int32_t, 144>(v); }
    // +148, word: row-record fixed-part length (24 + label width).
    int16_t rowFixedLength() const { return get<int16_t, 148>(); }
    void setRowFixedLength(int16_t v) { set<int16_t, 148>(v); }
    // +150, word: RECAP rows = kept-row count.
    int16_t recapRows() const { return get<int16_t, 150>(); }
    void setRecapRows(int16_t v) { set<int16_t, 150>(v); }
    // +152, word: DATA area length.
    int16_t dataAreaLength() const { return get<int16_t, 152>(); }
    void setDataAreaLength(int16_t v) { set<int16_t, 152>(v); }
    // +154, word: longest row record = row-record text-area length.
    int16_t longestRowRecord() const { return get<int16_t, 154>(); }
    void setLongestRowRecord(int16_t v) { set<int16_t, 154>(v); }
    // +156 / +158, word: ACROSS bound; level bound.
    int16_t acrossBound() const { return get<int16_t, 156>(); }
    void setAcrossBound(int16_t v) { set<int16_t, 156>(v); }
    int16_t levelBound() const { return get<int16_t, 158>(); }
    void setLevelBound(int16_t v) { set<int16_t, 158>(v); }
    // +160, word: RECAP rows without a new name = the two-phase flag.
    int16_t twoPhaseFlag() const { return get<int16_t, 160>(); }
    void setTwoPhaseFlag(int16_t v) { set<int16_t, 160>(v); }
    // +162, word: POST rows = POST flag.
    int16_t postFlag() const { return get<int16_t, 162>(); }
    void setPostFlag(int16_t v) { set<int16_t, 162>(v); }
    // +164, int32: current ACROSS value.
    int32_t currentAcrossValue() const { return get<int32_t, 164>(); }
    void setCurrentAcrossValue(int32_t v) { set<int32_t, 164>(v); }
    // +168, int32: number of ACROSS column groups; +172 ACROSS value count.
    int32_t columnGroups() const { return get<int32_t, 168>(); }
    void setColumnGroups(int32_t v) { set<int32_t, 168>(v); }
    int32_t acrossValueCount() const { return get<int32_t, 172>(); }
    void setAcrossValueCount(int32_t v) { set<int32_t, 172>(v); }
    // +176, int32: the ACROSS sort column kept for HOLD output.
    int32_t holdSortColumn() const { return get<int32_t, 176>(); }
    void setHoldSortColumn(int32_t v) { set<int32_t, 176>(v); }
    // +178 + 2n, word: test start of the ACROSS value-list test of level n.
    int16_t valueTestStart(int32_t n) const { return getIndexed<int16_t>(178, 2, n, 1, kMaxLevels); }
    void setValueTestStart(int32_t n, int16_t v) { setIndexed<int16_t>(178, 2, n, 1, kMaxLevels, v); }
    // +190 + 2n, word: key field of level n; beyond the per-request clearing,
    // its writer sets it.
    int16_t levelKeyField(int32_t n) const { return getIndexed<int16_t>(190, 2, n, 1, kMaxLevels); }
    void setLevelKeyField(int32_t n, int16_t v) { setIndexed<int16_t>(190, 2, n, 1, kMaxLevels, v); }
};

}  // namespace zolva::engine
