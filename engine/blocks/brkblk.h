// BRKBLK (slot 47): the sort fields of the request and their break options,
// sub-heading and RECAP entries, and the output side's column words.
#pragma once

#include "engine/blocks/block_view.h"
#include "engine/blocks/in_groups_entry.h"

namespace zolva::engine {

// The output side calls it SUBTAB; its "number of BY columns" is the sort-key
// count +0, its "print control" the order word +286 + 2k (2 or more hidden),
// its "position code" the IN position +414 + 2k, its int16 IN-GROUPS-OF count
// the low half of the int32 at +144.
// The parser's "BRKBLK word +4112" is SRTBLK's word +4112, which the sort
// set-up also keeps 0: this block ends at 1188 bytes.
// The MULTI-LINE bit string at +16 has bits for levels 1-32 only; level 33's
// MULTI flag (sub-headings of the table) is the word +1182, and the MULTILINES
// word of a SUB-TOTAL field list is +1184, because +20 lies right behind the
// bit string.
class BRKBLK : public BlockView<1188> {
public:
    static constexpr int kSlot = 47;
    using BlockView::BlockView;

    static constexpr int32_t kMaxSortKeys = 32;
    static constexpr int32_t kClearedPerRequest = 744;
    // +1182 ... +1187: the words moved out of the bit string at +16, cleared per request too.
    static constexpr int32_t kMovedWordsStart = 1182;
    static constexpr int32_t kMovedWordsLength = 6;

    // One 6-byte entry of the sub-heading and RECAP lists.
    class LevelEntry : public ByteView<0, 6> {
    public:
        using ByteView::ByteView;
        // +0: key index (sub-headings: negative for SUBFOOT, +-33 for the table's
        // own sub-heading and sub-footing) or level (RECAP; 32 for ON TABLE RECAP,
        // the last entry, whose level the print pass sets for its call).
        int16_t level() const { return get<int16_t, 0>(); }
        void setLevel(int16_t v) { set<int16_t, 0>(v); }
        // +2: text position (sub-headings) or first computed field (RECAP).
        int16_t first() const { return get<int16_t, 2>(); }
        void setFirst(int16_t v) { set<int16_t, 2>(v); }
        // +4: line count (sub-headings) or computed-field count (RECAP).
        int16_t count() const { return get<int16_t, 4>(); }
        void setCount(int16_t v) { set<int16_t, 4>(v); }
    };

    // +0, int32: number of sort keys (at most 32).
    int32_t sortKeyCount() const { return get<int32_t, 0>(); }
    void setSortKeyCount(int32_t v) { set<int32_t, 0>(v); }
    // +4, +8, +12, int32: PAGE-BREAK, SUB-TOTAL and SUMMARIZE levels.
    int32_t pageBreakLevel() const { return get<int32_t, 4>(); }
    void setPageBreakLevel(int32_t v) { set<int32_t, 4>(v); }
    int32_t subTotalLevel() const { return get<int32_t, 8>(); }
    void setSubTotalLevel(int32_t v) { set<int32_t, 8>(v); }
    int32_t summarizeLevel() const { return get<int32_t, 12>(); }
    void setSummarizeLevel(int32_t v) { set<int32_t, 12>(v); }
    // +16, 4-byte bit string: MULTI-LINE per level 1 ... 32 (the output side's
    // multi-line bit string); level 33 is level33Multi() at +1182.
    bool multiLine(int32_t level) const { return bit<16, 4>(level); }
    void setMultiLine(int32_t level, bool on) { setBit<16, 4>(level, on); }
    // +20, int32: SKIP-LINE level (33 = after every detail line).
    int32_t skipLineLevel() const { return get<int32_t, 20>(); }
    void setSkipLineLevel(int32_t v) { set<int32_t, 20>(v); }
    // +28, int32: FOLD-LINE level; +32 table-total kind; +40 deepest
    // COMPUTE/RECAP/WHEN level.
    int32_t foldLineLevel() const { return get<int32_t, 28>(); }
    void setFoldLineLevel(int32_t v) { set<int32_t, 28>(v); }
    int32_t tableTotalKind() const { return get<int32_t, 32>(); }
    void setTableTotalKind(int32_t v) { set<int32_t, 32>(v); }
    int32_t computeLevel() const { return get<int32_t, 40>(); }
    void setComputeLevel(int32_t v) { set<int32_t, 40>(v); }
    // +44 + 20(n - 1): IN-GROUPS-OF entry n (1 ... 5) of the BY keys; +144,
    // int32: their count.
    InGroupsEntry groupEntry(int32_t n) const
    {
        if (!valid() || n < 1 || n > 5)
            return InGroupsEntry{};
        return InGroupsEntry{origin() + 44 + 20 * (n - 1)};
    }
    int32_t groupEntryCount() const { return get<int32_t, 144>(); }
    void setGroupEntryCount(int32_t v) { set<int32_t, 144>(v); }
    // +146 + 2v, word: cumulative sort-key count of verb level v (1 ... 6).
    int16_t verbSortCount(int32_t v) const { return getIndexed<int16_t>(146, 2, v, 1, 6); }
    void setVerbSortCount(int32_t v, int16_t n) { setIndexed<int16_t>(146, 2, v, 1, 6, n); }
    // +158 + 2k, word: field of sort key k (1 ... 32).
    int16_t keyField(int32_t k) const { return getIndexed<int16_t>(158, 2, k, 1, kMaxSortKeys); }
    void setKeyField(int32_t k, int16_t f) { setIndexed<int16_t>(158, 2, k, 1, kMaxSortKeys, f); }
    // +224 / +226, word: deepest SUBHEAD / SUBFOOT level.
    int16_t deepestSubhead() const { return get<int16_t, 224>(); }
    void setDeepestSubhead(int16_t v) { set<int16_t, 224>(v); }
    int16_t deepestSubfoot() const { return get<int16_t, 226>(); }
    void setDeepestSubfoot(int16_t v) { set<int16_t, 226>(v); }
    // +228, word: sub-heading entries (at most 9); entry n at +230 + 6(n - 1).
    int16_t subheadCount() const { return get<int16_t, 228>(); }
    void setSubheadCount(int16_t v) { set<int16_t, 228>(v); }
    LevelEntry subheadEntry(int32_t n) const
    {
        if (!valid() || n < 1 || n > 9)
            return LevelEntry{};
        return LevelEntry{origin() + 230 + 6 * (n - 1)};
    }
    // +284, 4-byte bit string: SUBTOTAL/RECOMPUTE marks by sort level; in a
    // MATCH request the word +284 holds the merge code instead.
    bool subtotalMark(int32_t level) const { return bit<284, 4>(level); }
    void setSubtotalMark(int32_t level, bool on) { setBit<284, 4>(level, on); }
    int16_t mergeCode() const { return get<int16_t, 284>(); }
    void setMergeCode(int16_t v) { set<int16_t, 284>(v); }
    // +286 + 2k, word: order word of key k (1 descending, +2 not printed, 4
    // internal counter).
    int16_t keyOrder(int32_t k) const { return getIndexed<int16_t>(286, 2, k, 1, kMaxSortKeys); }
    void setKeyOrder(int32_t k, int16_t v) { setIndexed<int16_t>(286, 2, k, 1, kMaxSortKeys, v); }
    // +352, word: COMPUTE/RECAP entries (at most 7); entry n at +354 + 6(n - 1).
    int16_t recapCount() const { return get<int16_t, 352>(); }
    void setRecapCount(int16_t v) { set<int16_t, 352>(v); }
    LevelEntry recapEntry(int32_t n) const
    {
        if (!valid() || n < 1 || n > 7)
            return LevelEntry{};
        return LevelEntry{origin() + 354 + 6 * (n - 1)};
    }
    // +396, word: UNDER-LINE level.
    int16_t underLineLevel() const { return get<int16_t, 396>(); }
    void setUnderLineLevel(int16_t v) { set<int16_t, 396>(v); }
    // +398, word: total-column switch; +400, 12-byte bit string: its columns.
    int16_t totalColumnSwitch() const { return get<int16_t, 398>(); }
    void setTotalColumnSwitch(int16_t v) { set<int16_t, 398>(v); }
    bool totalColumn(int32_t c) const { return bit<400, 12>(c); }
    void setTotalColumn(int32_t c, bool on) { setBit<400, 12>(c, on); }
    // +412, word: the output side's "TABLE heading line count": the parser
    // stores the number of the table sub-heading entry (level 33), negated
    // after ON TABLE PAGE-BREAK; readers use only nonzero (there is a TABLE
    // heading) and negative (it takes a page of its own). +414, word:
    // table-footing entry number (level -33; negative = at the page bottom).
    int16_t tableHeadingLines() const { return get<int16_t, 412>(); }
    void setTableHeadingLines(int16_t v) { set<int16_t, 412>(v); }
    int16_t tableFootingEntry() const { return get<int16_t, 414>(); }
    void setTableFootingEntry(int16_t v) { set<int16_t, 414>(v); }
    // +414 + 2k, word: IN position of key k.
    int16_t keyInPosition(int32_t k) const { return getIndexed<int16_t>(414, 2, k, 1, kMaxSortKeys); }
    void setKeyInPosition(int32_t k, int16_t v) { setIndexed<int16_t>(414, 2, k, 1, kMaxSortKeys, v); }
    // +478 + 2c, word: IN position of display column c (1 ... 96).
    int16_t columnInPosition(int32_t c) const { return getIndexed<int16_t>(478, 2, c, 1, 96); }
    void setColumnInPosition(int32_t c, int16_t v) { setIndexed<int16_t>(478, 2, c, 1, 96, v); }
    // +672, int32: REPAGE = page-reset level.
    int32_t repageLevel() const { return get<int32_t, 672>(); }
    void setRepageLevel(int32_t v) { set<int32_t, 672>(v); }
    // Bit 1 of byte +675 + k: key k is a RANK column.
    bool rankColumn(int32_t k) const { return (k >= 1 && k <= kMaxSortKeys) && (getAt<uint8_t>(675 + k) & 0x80) != 0; }
    void setRankColumn(int32_t k, bool on)
    {
        if (k < 1 || k > kMaxSortKeys)
            return;
        const auto b = getAt<uint8_t>(675 + k);
        setAt<uint8_t>(675 + k, static_cast<uint8_t>(on ? (b | 0x80) : (b & 0x7F)));
    }
    // Zeroes +676 ... +739: the RANK bytes and the bytes behind them.
    void clearRankBytes() { zeroBytes(676, 64); }
    // +740, word: grand-total suppression (ON TABLE code 11).
    int16_t grandTotalSuppression() const { return get<int16_t, 740>(); }
    void setGrandTotalSuppression(int16_t v) { set<int16_t, 740>(v); }

    // Words of the output side, beyond the per-request clearing.
    // +744, int32: deepest break level of the format set-up.
    int32_t deepestBreakLevel() const { return get<int32_t, 744>(); }
    void setDeepestBreakLevel(int32_t v) { set<int32_t, 744>(v); }
    // +748, int32: number of levels with totals.
    int32_t levelsWithTotals() const { return get<int32_t, 748>(); }
    void setLevelsWithTotals(int32_t v) { set<int32_t, 748>(v); }
    // +752, word: the second (int16) sort-level count.
    int16_t sortLevelWord() const { return get<int16_t, 752>(); }
    void setSortLevelWord(int16_t v) { set<int16_t, 752>(v); }
    // +754, word: one-line-group switch.
    int16_t oneLineGroup() const { return get<int16_t, 754>(); }
    void setOneLineGroup(int16_t v) { set<int16_t, 754>(v); }
    // +756, int32: panel split (b > 0 after sort column b; -d or 256 + d after
    // display column d); +760, int32: fixed-column setting.
    int32_t panelSplit() const { return get<int32_t, 756>(); }
    void setPanelSplit(int32_t v) { set<int32_t, 756>(v); }
    int32_t fixedColumn() const { return get<int32_t, 760>(); }
    void setFixedColumn(int32_t v) { set<int32_t, 760>(v); }
    // +764 + 2c, word: format word of logical column c (1 ... 128).
    int16_t columnFormatWord(int32_t c) const { return getIndexed<int16_t>(764, 2, c, 1, 128); }
    void setColumnFormatWord(int32_t c, int16_t v) { setIndexed<int16_t>(764, 2, c, 1, 128, v); }
    // +1020 + 2c, word: label number word of column c (1 ... 80).
    int16_t labelNumberWord(int32_t c) const { return getIndexed<int16_t>(1020, 2, c, 1, 80); }
    void setLabelNumberWord(int32_t c, int16_t v) { setIndexed<int16_t>(1020, 2, c, 1, 80, v); }
    // +1182, word: MULTI flag of level 33; +1184, word: MULTILINES word of a
    // SUB-TOTAL field list.
    int16_t level33Multi() const { return get<int16_t, 1182>(); }
    void setLevel33Multi(int16_t v) { set<int16_t, 1182>(v); }
    int16_t multiLinesWord() const { return get<int16_t, 1184>(); }
    void setMultiLinesWord(int16_t v) { set<int16_t, 1184>(v); }
    // +1186, word: 1 when PAGE-BREAK is given while a SUB-TOTAL level exists;
    // kept here rather than in the word +18, which lies inside the MULTI-LINE
    // bit string (levels 17-32).
    int16_t pageBreakUnderSubTotal() const { return get<int16_t, 1186>(); }
    void setPageBreakUnderSubTotal(int16_t v) { set<int16_t, 1186>(v); }
};

}  // namespace zolva::engine
