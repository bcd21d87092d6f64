// PAGCNT (slot 40): page and line counters, the row's break levels, the
// column geometry of the format set-up and the areas the request borrows.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// One block for both sides. Two borrowed FORMAT areas with two owners: the
// long detail FORMAT of the format set-up at +136/+140 and the held-file
// description's FORMAT block at +148/+156/+160; the driver releases both at
// the end of the request. The second copy of the long FORMAT size and offset
// (+732/+736) is only read, never released, so no piece is freed twice.
class PAGCNT : public BlockView<740> {
public:
    static constexpr int kSlot = 40;
    using BlockView::BlockView;

    static constexpr int32_t kDetailFormatLength = 400;
    static constexpr int32_t kPanelRecords = 4;
    // The blank bytes a long detail FORMAT's pool block holds behind its text.
    static constexpr int32_t kLongFormatSlack = 16;

    // +0, int32: third line counter.
    int32_t thirdLineCounter() const { return get<int32_t, 0>(); }
    void setThirdLineCounter(int32_t v) { set<int32_t, 0>(v); }
    // +4, int32: lines written.
    int32_t linesWritten() const { return get<int32_t, 4>(); }
    void setLinesWritten(int32_t v) { set<int32_t, 4>(v); }
    // +8, int32: page capacity; plain output breaks the page when the lines on
    // the page reach it.
    int32_t pageCapacity() const { return get<int32_t, 8>(); }
    void setPageCapacity(int32_t v) { set<int32_t, 8>(v); }

    // +12, int32: phrase counter of the request parser.
    int32_t phraseCounter() const { return get<int32_t, 12>(); }
    void setPhraseCounter(int32_t v) { set<int32_t, 12>(v); }

    // +16, int32: line width of heading texts (2 or less means 130).
    int32_t headingLineWidth() const { return get<int32_t, 16>(); }
    void setHeadingLineWidth(int32_t v) { set<int32_t, 16>(v); }

    // +20, int32: page number.
    int32_t pageNumber() const { return get<int32_t, 20>(); }
    void setPageNumber(int32_t v) { set<int32_t, 20>(v); }
    // Its bytes, which the page-number column shows in place.
    std::span<std::byte> pageNumberBytes() const { return area<20, 4>(); }
    // +24, int32: lines on the current page.
    int32_t linesOnPage() const { return get<int32_t, 24>(); }
    void setLinesOnPage(int32_t v) { set<int32_t, 24>(v); }
    // +28, int32: lines of the current group.
    int32_t groupLines() const { return get<int32_t, 28>(); }
    void setGroupLines(int32_t v) { set<int32_t, 28>(v); }

    // +32, int32: option bit number of the page-number switch.
    int32_t optionBitNumber() const { return get<int32_t, 32>(); }
    void setOptionBitNumber(int32_t v) { set<int32_t, 32>(v); }

    // +36 / +38, word: heading level and footing level of the row just
    // delivered (the sort-level bounds of sub-headings and sub-footings);
    // footing level 0 = the output pass has ended.
    int16_t headingLevel() const { return get<int16_t, 36>(); }
    void setHeadingLevel(int16_t v) { set<int16_t, 36>(v); }
    int16_t footingLevel() const { return get<int16_t, 38>(); }
    void setFootingLevel(int16_t v) { set<int16_t, 38>(v); }

    // +40 ... +76, int32 each, written by the format set-up.
    int32_t acrossStart() const { return get<int32_t, 40>(); }
    void setAcrossStart(int32_t v) { set<int32_t, 40>(v); }
    int32_t reportWidth() const { return get<int32_t, 44>(); }
    void setReportWidth(int32_t v) { set<int32_t, 44>(v); }
    int32_t acrossFormatPosition() const { return get<int32_t, 48>(); }
    void setAcrossFormatPosition(int32_t v) { set<int32_t, 48>(v); }
    int32_t columnGap() const { return get<int32_t, 52>(); }
    void setColumnGap(int32_t v) { set<int32_t, 52>(v); }
    int32_t fixedWidth() const { return get<int32_t, 56>(); }
    void setFixedWidth(int32_t v) { set<int32_t, 56>(v); }
    int32_t acrossFieldWidth() const { return get<int32_t, 60>(); }
    void setAcrossFieldWidth(int32_t v) { set<int32_t, 60>(v); }
    int32_t acrossGroupWidth() const { return get<int32_t, 64>(); }
    void setAcrossGroupWidth(int32_t v) { set<int32_t, 64>(v); }
    // +68: the print pass's copy of the ACROSS group width.
    int32_t printAcrossGroupWidth() const { return get<int32_t, 68>(); }
    void setPrintAcrossGroupWidth(int32_t v) { set<int32_t, 68>(v); }
    int32_t overTitleWidth() const { return get<int32_t, 72>(); }
    void setOverTitleWidth(int32_t v) { set<int32_t, 72>(v); }
    int32_t overFieldWidth() const { return get<int32_t, 76>(); }
    void setOverFieldWidth(int32_t v) { set<int32_t, 76>(v); }

    // +80 / +84, int32: FORMAT-text capacity and next position of the held-file
    // description.
    int32_t heldFormatCapacity() const { return get<int32_t, 80>(); }
    void setHeldFormatCapacity(int32_t v) { set<int32_t, 80>(v); }
    int32_t heldFormatNext() const { return get<int32_t, 84>(); }
    void setHeldFormatNext(int32_t v) { set<int32_t, 84>(v); }

    // +88 ... +100: panel count, panel pass, panel buffer size (int32) and the
    // panel buffer's pool offset.
    int32_t panelCount() const { return get<int32_t, 88>(); }
    void setPanelCount(int32_t v) { set<int32_t, 88>(v); }
    int32_t panelPass() const { return get<int32_t, 92>(); }
    void setPanelPass(int32_t v) { set<int32_t, 92>(v); }
    int32_t panelBufferSize() const { return get<int32_t, 96>(); }
    void setPanelBufferSize(int32_t v) { set<int32_t, 96>(v); }
    PoolOffset panelBufferOffset() const { return get<int32_t, 100>(); }
    void setPanelBufferOffset(PoolOffset v) { set<int32_t, 100>(v); }

    // +104 / +108, int32: line width; length of a held record.
    int32_t lineWidth() const { return get<int32_t, 104>(); }
    void setLineWidth(int32_t v) { set<int32_t, 104>(v); }
    int32_t heldRecordLength() const { return get<int32_t, 108>(); }
    void setHeldRecordLength(int32_t v) { set<int32_t, 108>(v); }

    // +112, pool offset of the row expression's code; +116 / +120, int32: the
    // row-group reset level and row-group counter.
    PoolOffset rowExpression() const { return get<int32_t, 112>(); }
    void setRowExpression(PoolOffset v) { set<int32_t, 112>(v); }
    int32_t rowGroupResetLevel() const { return get<int32_t, 116>(); }
    void setRowGroupResetLevel(int32_t v) { set<int32_t, 116>(v); }
    int32_t rowGroupCounter() const { return get<int32_t, 120>(); }
    void setRowGroupCounter(int32_t v) { set<int32_t, 120>(v); }

    // +124 / +128, int32: first position of the report line; panel offset.
    int32_t firstLinePosition() const { return get<int32_t, 124>(); }
    void setFirstLinePosition(int32_t v) { set<int32_t, 124>(v); }
    int32_t panelOffset() const { return get<int32_t, 128>(); }
    void setPanelOffset(int32_t v) { set<int32_t, 128>(v); }
    // +132, int32: non-zero = nothing is written.
    int32_t outputSuppressed() const { return get<int32_t, 132>(); }
    void setOutputSuppressed(int32_t v) { set<int32_t, 132>(v); }

    // +136, int32: size of the long detail FORMAT (its length + 16), 0 = the
    // text is held here at +164; +140: its pool offset. Released by the driver.
    int32_t longFormatSize() const { return get<int32_t, 136>(); }
    void setLongFormatSize(int32_t v) { set<int32_t, 136>(v); }
    PoolOffset longFormatOffset() const { return get<int32_t, 140>(); }
    void setLongFormatOffset(PoolOffset v) { set<int32_t, 140>(v); }

    // +144 / +146, word: the two more-lines flags (which = 1 or 2).
    int16_t moreLinesFlag(int32_t which) const { return getIndexed<int16_t>(142, 2, which, 1, 2); }
    void setMoreLinesFlag(int32_t which, int16_t v) { setIndexed<int16_t>(142, 2, which, 1, 2, v); }

    // +148, int32: non-zero = the held-file description's FORMAT block is held;
    // +156 its size and +160 its pool offset. Released by the driver.
    int32_t heldFormatMarker() const { return get<int32_t, 148>(); }
    void setHeldFormatMarker(int32_t v) { set<int32_t, 148>(v); }
    int32_t heldFormatSize() const { return get<int32_t, 156>(); }
    void setHeldFormatSize(int32_t v) { set<int32_t, 156>(v); }
    PoolOffset heldFormatOffset() const { return get<int32_t, 160>(); }
    void setHeldFormatOffset(PoolOffset v) { set<int32_t, 160>(v); }

    // +164, 400 characters: the detail FORMAT text when it fits here.
    std::string_view detailFormat() const { return text<164, kDetailFormatLength>(); }
    void setDetailFormat(std::string_view v) { setText<164, kDetailFormatLength>(v); }

    // +564 + 12(r - 1), r = 1 ... 4: the panel table, three int32 per record:
    // buffer offset, 1 and panel width (offset and 1 in the first record only).
    PoolOffset panelRecordBuffer(int32_t r) const { return getIndexed<int32_t>(552, 12, r, 1, 4); }
    void setPanelRecordBuffer(int32_t r, PoolOffset v) { setIndexed<int32_t>(552, 12, r, 1, 4, v); }
    int32_t panelRecordOne(int32_t r) const { return getIndexed<int32_t>(556, 12, r, 1, 4); }
    void setPanelRecordOne(int32_t r, int32_t v) { setIndexed<int32_t>(556, 12, r, 1, 4, v); }
    int32_t panelRecordWidth(int32_t r) const { return getIndexed<int32_t>(560, 12, r, 1, 4); }
    void setPanelRecordWidth(int32_t r, int32_t v) { setIndexed<int32_t>(560, 12, r, 1, 4, v); }

    // +616, int32: field number of the internal field TABPAGENO.
    int32_t pageNumberField() const { return get<int32_t, 616>(); }
    void setPageNumberField(int32_t v) { set<int32_t, 616>(v); }
    // +624, int32: sort level of the RANK column.
    int32_t rankLevel() const { return get<int32_t, 624>(); }
    void setRankLevel(int32_t v) { set<int32_t, 624>(v); }
    // Zeroes +620, +624 and +628, which the parser clears per request.
    void clearRankWords() { zeroBytes(620, 12); }

    // +632 ... +648, int32: column-position words of the ACROSS format.
    int32_t acrossLineOrigin() const { return get<int32_t, 632>(); }
    void setAcrossLineOrigin(int32_t v) { set<int32_t, 632>(v); }
    int32_t acrossFirstColumnOffset() const { return get<int32_t, 636>(); }
    void setAcrossFirstColumnOffset(int32_t v) { set<int32_t, 636>(v); }
    int32_t acrossIndent() const { return get<int32_t, 640>(); }
    void setAcrossIndent(int32_t v) { set<int32_t, 640>(v); }
    int32_t acrossSpacing() const { return get<int32_t, 644>(); }
    void setAcrossSpacing(int32_t v) { set<int32_t, 644>(v); }
    int32_t acrossColumnWidth() const { return get<int32_t, 648>(); }
    void setAcrossColumnWidth(int32_t v) { set<int32_t, 648>(v); }

    // +652, int32: first-line word of the styled panel writer; +656 / +660 its
    // line-written pair (which = 1 or 2).
    int32_t styledFirstLine() const { return get<int32_t, 652>(); }
    void setStyledFirstLine(int32_t v) { set<int32_t, 652>(v); }
    int32_t styledLineWritten(int32_t which) const { return getIndexed<int32_t>(652, 4, which, 1, 2); }
    void setStyledLineWritten(int32_t which, int32_t v) { setIndexed<int32_t>(652, 4, which, 1, 2, v); }

    // +664, int32: group number limit of DATA-line grids.
    int32_t dataGridGroupLimit() const { return get<int32_t, 664>(); }
    void setDataGridGroupLimit(int32_t v) { set<int32_t, 664>(v); }

    // +668, 64 characters: FORMAT buffer of the line format builder.
    std::span<std::byte> lineFormatBuffer() const { return area<668, 64>(); }

    // +732 / +736: read-only copy of the long FORMAT size and pool offset.
    int32_t longFormatSizeCopy() const { return get<int32_t, 732>(); }
    void setLongFormatSizeCopy(int32_t v) { set<int32_t, 732>(v); }
    PoolOffset longFormatOffsetCopy() const { return get<int32_t, 736>(); }
    void setLongFormatOffsetCopy(PoolOffset v) { set<int32_t, 736>(v); }
};

}  // namespace zolva::engine
