// HOLDBLK (slot 55): the verb levels and display-column tables of the request
// and the HOLD/SAVE output descriptor.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// Both sides call it HOLDBLK; the output side lists its fields in order, and
// they map as: verb kinds +2v, OVER count +26, total kind +28, sort-skip flag
// +30, row-total column count +32 and flag +34, first extra-column count +36,
// data column count +38, second extra-column count +44, verb-set count +48
// with the cumulative counts +48 + 2v, column fields +62 + 2j and operators
// +190 + 2j, NOPRINT bits +320, the second column bit string = the OVER
// marks +332 (the column that starts a new line after an OVER; the output
// side calls it the line-start bit), ZOLVA-load flag +1178.
// The load state word lies at +1186: +1182 is the count of sort keys shared
// with the previous pass, which the matrix set-up writes in every later pass
// of a multi-pass request that may also run the ZOLVA load.
// The column list holds 64 columns: columns 65 on would put +62 + 2j into the
// operator words and the sort has 64 display descriptors; the parser refuses
// a 65th column as it refuses the 97th display column.
class HOLDBLK : public BlockView<1228> {
public:
    static constexpr int kSlot = 55;
    using BlockView::BlockView;

    static constexpr int32_t kMaxVerbLevels = 6;
    static constexpr int32_t kMaxColumns = 64;
    static constexpr int32_t kMaxDisplayColumns = 96;
    static constexpr int32_t kClearedPerRequest = 344;

    // +0, word: HOLD/output code (0 none; 1 multi-pass marker; 2 HOLD; 3 SAVE;
    // 4 SAVB; 10 word processor; 26-28 ON GRAPH HOLD/SAVE; 29; 110; 600 RTF
    // file; 601 Windows clipboard; other HOLD FORMAT codes; + 100 under PCHOLD).
    int16_t holdFormatCode() const { return get<int16_t, 0>(); }
    void setHoldFormatCode(int16_t v) { set<int16_t, 0>(v); }
    // +2v, word: kind of verb level v (1 ... 6): 1, 2 or 3 (in level 1, 3 also
    // marks sample data).
    int16_t verbKind(int32_t v) const { return getIndexed<int16_t>(0, 2, v, 1, kMaxVerbLevels); }
    void setVerbKind(int32_t v, int16_t kind) { setIndexed<int16_t>(0, 2, v, 1, kMaxVerbLevels, kind); }
    // +12 + 2v, word: field number of the internal COUNT field of verb level v.
    int16_t countField(int32_t v) const { return getIndexed<int16_t>(12, 2, v, 1, kMaxVerbLevels); }
    void setCountField(int32_t v, int16_t f) { setIndexed<int16_t>(12, 2, v, 1, kMaxVerbLevels, f); }
    // +26, word: number of OVER words (extra lines a record folds into).
    int16_t overCount() const { return get<int16_t, 26>(); }
    void setOverCount(int16_t v) { set<int16_t, 26>(v); }
    // +28, word: column-total and table-level RECAP code (the total kind).
    int16_t totalKind() const { return get<int16_t, 28>(); }
    void setTotalKind(int16_t v) { set<int16_t, 28>(v); }
    // +30, word: 1 = the request is output without a sort. Kept over the
    // per-request clearing.
    int16_t skipSortFlag() const { return get<int16_t, 30>(); }
    void setSkipSortFlag(int16_t v) { set<int16_t, 30>(v); }
    // +32, word: ACROSS computations = row-total columns after the verb columns.
    int16_t rowTotalColumns() const { return get<int16_t, 32>(); }
    void setRowTotalColumns(int16_t v) { set<int16_t, 32>(v); }
    // +34, word: ROW-TOTAL flag.
    int16_t rowTotalFlag() const { return get<int16_t, 34>(); }
    void setRowTotalFlag(int16_t v) { set<int16_t, 34>(v); }
    // +36 and +44, word: the two extra-column counts at the end of the list.
    int16_t firstExtraColumns() const { return get<int16_t, 36>(); }
    void setFirstExtraColumns(int16_t v) { set<int16_t, 36>(v); }
    int16_t secondExtraColumns() const { return get<int16_t, 44>(); }
    void setSecondExtraColumns(int16_t v) { set<int16_t, 44>(v); }
    // +38, word: display columns counted by the verb-object parser (at most
    // 96) = the held record's data column count.
    int16_t dataColumnCount() const { return get<int16_t, 38>(); }
    void setDataColumnCount(int16_t v) { set<int16_t, 38>(v); }
    // +42, word: running count of column entries.
    int16_t runningColumnCount() const { return get<int16_t, 42>(); }
    void setRunningColumnCount(int16_t v) { set<int16_t, 42>(v); }
    // +46, word: display objects after the first.
    int16_t objectsAfterFirst() const { return get<int16_t, 46>(); }
    void setObjectsAfterFirst(int16_t v) { set<int16_t, 46>(v); }
    // +48, word: number of verb levels (at most 6).
    int16_t verbLevelCount() const { return get<int16_t, 48>(); }
    void setVerbLevelCount(int16_t v) { set<int16_t, 48>(v); }
    // +48 + 2v, word: last display column of verb level v (cumulative count).
    int16_t lastColumnOfVerb(int32_t v) const { return getIndexed<int16_t>(48, 2, v, 1, kMaxVerbLevels); }
    void setLastColumnOfVerb(int32_t v, int16_t c) { setIndexed<int16_t>(48, 2, v, 1, kMaxVerbLevels, c); }
    // +62, word: number of entries in the column list.
    int16_t columnListCount() const { return get<int16_t, 62>(); }
    void setColumnListCount(int16_t v) { set<int16_t, 62>(v); }
    // +62 + 2j, word: field number of column j (1 ... 64; 0 = no field).
    int16_t columnField(int32_t j) const { return getIndexed<int16_t>(62, 2, j, 1, kMaxColumns); }
    void setColumnField(int32_t j, int16_t f) { setIndexed<int16_t>(62, 2, j, 1, kMaxColumns, f); }
    // +190 + 2j, word: prefix-operator code of column j (0 none, 1 AVE, 2 MAX,
    // 3 MIN, 4 PCT, 5 FST, 6 LST, 7 ASQ, 8 TOT, 9 CNT, 10 the internal COUNT
    // column, 14 RPCT, 16 PCT.CNT, printed as F6.2).
    int16_t columnOperator(int32_t j) const { return getIndexed<int16_t>(190, 2, j, 1, kMaxColumns); }
    void setColumnOperator(int32_t j, int16_t op) { setIndexed<int16_t>(190, 2, j, 1, kMaxColumns, op); }
    // +320, 12-byte bit string: non-printed columns (bit = column number).
    bool columnNoPrint(int32_t j) const { return bit<320, 12>(j); }
    void setColumnNoPrint(int32_t j, bool on) { setBit<320, 12>(j, on); }
    // +332, 12-byte bit string: OVER marks = the column that starts a new line
    // (the column after an OVER word).
    bool columnStartsLine(int32_t j) const { return bit<332, 12>(j); }
    void setColumnStartsLine(int32_t j, bool on) { setBit<332, 12>(j, on); }
    // The same bit string whole, for a search of its first set bit.
    std::span<const std::byte> lineStartBits() const { return area<332, 12>(); }
    // +344, word: number of WITHIN objects; +344 + 2c the WITHIN field of column c.
    int16_t withinCount() const { return get<int16_t, 344>(); }
    void setWithinCount(int16_t v) { set<int16_t, 344>(v); }
    int16_t withinField(int32_t c) const { return getIndexed<int16_t>(344, 2, c, 1, kMaxDisplayColumns); }
    void setWithinField(int32_t c, int16_t f) { setIndexed<int16_t>(344, 2, c, 1, kMaxDisplayColumns, f); }

    // +1178, int32: ZOLVA-load flag (1 = result held in the own database
    // format; 2 = join required). Cleared per request by the driver.
    int32_t zolvaLoadFlag() const { return get<int32_t, 1178>(); }
    void setZolvaLoadFlag(int32_t v) { set<int32_t, 1178>(v); }
    // +1182, int32: sort keys shared with the previous pass.
    int32_t sharedSortKeys() const { return get<int32_t, 1182>(); }
    void setSharedSortKeys(int32_t v) { set<int32_t, 1182>(v); }
    // +1186, int32: load state word of the driver and the ZOLVA load.
    int32_t loadState() const { return get<int32_t, 1186>(); }
    void setLoadState(int32_t v) { set<int32_t, 1186>(v); }
    // +1190, 16-byte bit string: indexed columns (bytes 0-3 sort-field marks,
    // 4-11 column marks).
    bool indexedColumn(int32_t n) const { return bit<1190, 16>(n); }
    void setIndexedColumn(int32_t n, bool on) { setBit<1190, 16>(n, on); }
    void clearIndexedColumns() { zeroBytes(1190, 16); }
    // +1206, word: INDEX count; +1208, word: numbered-segments flag.
    int16_t indexCount() const { return get<int16_t, 1206>(); }
    void setIndexCount(int16_t v) { set<int16_t, 1206>(v); }
    int16_t numberedSegments() const { return get<int16_t, 1208>(); }
    void setNumberedSegments(int16_t v) { set<int16_t, 1208>(v); }
    // +1222, int32: database target type (-1 = none; anything else asks the
    // matrix set-up for a join).
    int32_t targetType() const { return get<int32_t, 1222>(); }
    void setTargetType(int32_t v) { set<int32_t, 1222>(v); }
    // +1226, word: spare, cleared by the HOLD options.
    int16_t spareWord() const { return get<int16_t, 1226>(); }
    void setSpareWord(int16_t v) { set<int16_t, 1226>(v); }

    // The parser's start of a request: bytes 0 ... 343 zeroed with the skip-sort
    // flag put back, verb level 1 of kind 3, and no target type.
    // The target type is reset here too: it is set only by the HOLD options, so
    // a type left by an earlier request (or a 0 from the start) would otherwise
    // make a later multi-pass request ask for a join.
    void resetForRequest()
    {
        const int16_t skipSort = skipSortFlag();
        zeroBytes(0, kClearedPerRequest);
        setSkipSortFlag(skipSort);
        setVerbKind(1, 3);
        setTargetType(-1);
    }
};

}  // namespace zolva::engine
