// SSPAGEBLOCK (slot 49), the style page block through which the styled layout of one TABLE
// request is produced: every field in its order, with its byte offset.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// 2-byte packing; its 15 links are 4-byte arena offsets into the checked heap, so the block
// takes 286 bytes. The request side's "word +228 row-total marker" is the int32 rowTotal at
// +150 and its "word +360 PostScript HOLD pending" the word psHoldPending at +254.
class SSPAGEBLOCK : public BlockView<286> {
public:
    static constexpr int kSlot = 49;
    using BlockView::BlockView;

    // +0, int32_t: 1 while the request is styled; 0 = every styled entry point falls back to the plain routine.
    int32_t active() const { return get<int32_t, 0>(); }
    void setActive(int32_t v) { set<int32_t, 0>(v); }
    // +4, int32_t: 0 outside the print pass; 1 measure, 3 style application, 2 output.
    int32_t pass() const { return get<int32_t, 4>(); }
    void setPass(int32_t v) { set<int32_t, 4>(v); }
    // +8, int32_t: printable page height.
    int32_t pageHeight() const { return get<int32_t, 8>(); }
    void setPageHeight(int32_t v) { set<int32_t, 8>(v); }
    // +12, int32_t: height left for body lines.
    int32_t bodyHeight() const { return get<int32_t, 12>(); }
    void setBodyHeight(int32_t v) { set<int32_t, 12>(v); }
    // +16, int32_t: number of the column record registered last (from 1).
    int32_t columnCount() const { return get<int32_t, 16>(); }
    void setColumnCount(int32_t v) { set<int32_t, 16>(v); }
    // +20, int32_t: number of leading field columns (index of the first ACROSS column).
    int32_t firstAcross() const { return get<int32_t, 20>(); }
    void setFirstAcross(int32_t v) { set<int32_t, 20>(v); }
    // +24, int32_t: number of registered column records.
    int32_t columns() const { return get<int32_t, 24>(); }
    void setColumns(int32_t v) { set<int32_t, 24>(v); }
    // +28, int32_t: vertical position on the page.
    int32_t vpos() const { return get<int32_t, 28>(); }
    void setVpos(int32_t v) { set<int32_t, 28>(v); }
    // +32, int32_t: PAGESIZE index (0-42; 42 = SCREEN).
    int32_t pageSize() const { return get<int32_t, 32>(); }
    void setPageSize(int32_t v) { set<int32_t, 32>(v); }
    // +36, int32_t: 0 portrait, 1 landscape.
    int32_t orientation() const { return get<int32_t, 36>(); }
    void setOrientation(int32_t v) { set<int32_t, 36>(v); }
    // +40, int32_t: 0 points, 1 inches, 2 centimetres.
    int32_t units() const { return get<int32_t, 40>(); }
    void setUnits(int32_t v) { set<int32_t, 40>(v); }
    // +44, uint8_t: bit 0 trace viewer lines, bit 2 no derived nodes and the other sibling order.
    uint8_t flags() const { return get<uint8_t, 44>(); }
    void setFlags(uint8_t v) { set<uint8_t, 44>(v); }
    // +46, int32_t: Windows driver: measure without the printer device.
    int32_t screenMeasure() const { return get<int32_t, 46>(); }
    void setScreenMeasure(int32_t v) { set<int32_t, 46>(v); }
    // +50, int32_t: SSTYPE of the line being written; -1 none.
    int32_t elemType() const { return get<int32_t, 50>(); }
    void setElemType(int32_t v) { set<int32_t, 50>(v); }
    // +54, int32_t: printable page width.
    int32_t pageWidth() const { return get<int32_t, 54>(); }
    void setPageWidth(int32_t v) { set<int32_t, 54>(v); }
    // +58, int32_t: 1 = column widths follow the widest value.
    int32_t squeeze() const { return get<int32_t, 58>(); }
    void setSqueeze(int32_t v) { set<int32_t, 58>(v); }
    // +62, ArenaOffset: the font map list.
    ArenaOffset fontMap() const { return get<ArenaOffset, 62>(); }
    void setFontMap(ArenaOffset v) { set<ArenaOffset, 62>(v); }
    // +66, ArenaOffset: the loaded SSSHEET.
    ArenaOffset sheet() const { return get<ArenaOffset, 66>(); }
    void setSheet(ArenaOffset v) { set<ArenaOffset, 66>(v); }
    // +70, ArenaOffset: column records in display order (128 links).
    ArenaOffset order() const { return get<ArenaOffset, 70>(); }
    void setOrder(ArenaOffset v) { set<ArenaOffset, 70>(v); }
    // +74, ArenaOffset: the 128 ColDesc entries.
    ArenaOffset colDescs() const { return get<ArenaOffset, 74>(); }
    void setColDescs(ArenaOffset v) { set<ArenaOffset, 74>(v); }
    // +78, ArenaOffset: the Windows driver's device record.
    ArenaOffset winDevice() const { return get<ArenaOffset, 78>(); }
    void setWinDevice(ArenaOffset v) { set<ArenaOffset, 78>(v); }
    // +82, ArenaOffset: root SSNODE of the style tree.
    ArenaOffset root() const { return get<ArenaOffset, 82>(); }
    void setRoot(ArenaOffset v) { set<ArenaOffset, 82>(v); }
    // +86, ArenaOffset: 128 links to SSCOLUMN records, the records behind them.
    ArenaOffset cols() const { return get<ArenaOffset, 86>(); }
    void setCols(ArenaOffset v) { set<ArenaOffset, 86>(v); }
    // +90, ArenaOffset: free list of SSITEM records.
    ArenaOffset freeItems() const { return get<ArenaOffset, 90>(); }
    void setFreeItems(ArenaOffset v) { set<ArenaOffset, 90>(v); }
    // +94, ArenaOffset: the 99 SSPANEL entries.
    ArenaOffset panels() const { return get<ArenaOffset, 94>(); }
    void setPanels(ArenaOffset v) { set<ArenaOffset, 94>(v); }
    // +98, ArenaOffset: the SSHDCONTEXT of the heading exports.
    ArenaOffset hdContext() const { return get<ArenaOffset, 98>(); }
    void setHdContext(ArenaOffset v) { set<ArenaOffset, 98>(v); }
    // +102, ArenaOffset: sub-heading and sub-footing heights per sort level.
    ArenaOffset levelHeights() const { return get<ArenaOffset, 102>(); }
    void setLevelHeights(ArenaOffset v) { set<ArenaOffset, 102>(v); }
    // +106, ArenaOffset: the sheet's ZOLEXEC procedures.
    ArenaOffset drills() const { return get<ArenaOffset, 106>(); }
    void setDrills(ArenaOffset v) { set<ArenaOffset, 106>(v); }
    // +110, ArenaOffset: name list of the sheet's LABEL names.
    ArenaOffset labels() const { return get<ArenaOffset, 110>(); }
    void setLabels(ArenaOffset v) { set<ArenaOffset, 110>(v); }
    // +114, ArenaOffset: the node used for measuring blanks.
    ArenaOffset current() const { return get<ArenaOffset, 114>(); }
    void setCurrent(ArenaOffset v) { set<ArenaOffset, 114>(v); }
    // +118, ArenaOffset: the Windows driver's font table.
    ArenaOffset winFonts() const { return get<ArenaOffset, 118>(); }
    void setWinFonts(ArenaOffset v) { set<ArenaOffset, 118>(v); }
    // +122, int16_t: index of the last ACROSS column.
    int16_t lastAcrossCol() const { return get<int16_t, 122>(); }
    void setLastAcrossCol(int16_t v) { set<int16_t, 122>(v); }
    // +124, int16_t: first column of the repeated field group.
    int16_t groupStart() const { return get<int16_t, 124>(); }
    void setGroupStart(int16_t v) { set<int16_t, 124>(v); }
    // +126, int16_t: ACROSS columns registered; 0 at activation.
    int16_t acrossRegistered() const { return get<int16_t, 126>(); }
    void setAcrossRegistered(int16_t v) { set<int16_t, 126>(v); }
    // +128, int16_t: column records per ACROSS value.
    int16_t acrossStride() const { return get<int16_t, 128>(); }
    void setAcrossStride(int16_t v) { set<int16_t, 128>(v); }
    // +130, int16_t: ColDesc entries in use.
    int16_t descCount() const { return get<int16_t, 130>(); }
    void setDescCount(int16_t v) { set<int16_t, 130>(v); }
    // +132, int16_t: 1 while every ACROSS value has one column.
    int16_t oneAcrossCol() const { return get<int16_t, 132>(); }
    void setOneAcrossCol(int16_t v) { set<int16_t, 132>(v); }
    // +134, int16_t: number of ACROSS value groups.
    int16_t acrossGroups() const { return get<int16_t, 134>(); }
    void setAcrossGroups(int16_t v) { set<int16_t, 134>(v); }
    // +136, int16_t: 2 PostScript, 4 Windows, 5 as 2; 0 none.
    int16_t driverKind() const { return get<int16_t, 136>(); }
    void setDriverKind(int16_t v) { set<int16_t, 136>(v); }
    // +138, int16_t: 0 styled, 1 plain text, 5 style sheet OFF.
    int16_t mode() const { return get<int16_t, 138>(); }
    void setMode(int16_t v) { set<int16_t, 138>(v); }
    // +140, int16_t: length of separator.
    int16_t separatorLen() const { return get<int16_t, 140>(); }
    void setSeparatorLen(int16_t v) { set<int16_t, 140>(v); }
    // +142, int16_t: 1 when SEQUENCE or POSITION changed the order.
    int16_t reordered() const { return get<int16_t, 142>(); }
    void setReordered(int16_t v) { set<int16_t, 142>(v); }
    // +144, int16_t: widest heading line of the measuring pass.
    int16_t widestHeading() const { return get<int16_t, 144>(); }
    void setWidestHeading(int16_t v) { set<int16_t, 144>(v); }
    // +146, int16_t: width added to the last ACROSS columns.
    int16_t extraWidth() const { return get<int16_t, 146>(); }
    void setExtraWidth(int16_t v) { set<int16_t, 146>(v); }
    // +148, int16_t: index of the fixed column.
    int16_t fixedCol() const { return get<int16_t, 148>(); }
    void setFixedCol(int16_t v) { set<int16_t, 148>(v); }
    // +150, int32_t: 1 when the request has a row-total column.
    int32_t rowTotal() const { return get<int32_t, 150>(); }
    void setRowTotal(int32_t v) { set<int32_t, 150>(v); }
    // +154, int16_t: SCALE in percent.
    int16_t scale() const { return get<int16_t, 154>(); }
    void setScale(int16_t v) { set<int16_t, 154>(v); }
    // +156, int16_t: top margin.
    int16_t topMargin() const { return get<int16_t, 156>(); }
    void setTopMargin(int16_t v) { set<int16_t, 156>(v); }
    // +158, int16_t: bottom margin.
    int16_t bottomMargin() const { return get<int16_t, 158>(); }
    void setBottomMargin(int16_t v) { set<int16_t, 158>(v); }
    // +160, int16_t: left margin.
    int16_t leftMargin() const { return get<int16_t, 160>(); }
    void setLeftMargin(int16_t v) { set<int16_t, 160>(v); }
    // +162, int16_t: right margin.
    int16_t rightMargin() const { return get<int16_t, 162>(); }
    void setRightMargin(int16_t v) { set<int16_t, 162>(v); }
    // +164, int16_t: sort level of the line being written.
    int16_t byLevel() const { return get<int16_t, 164>(); }
    void setByLevel(int16_t v) { set<int16_t, 164>(v); }
    // +166, int16_t: left margin beyond the unprintable edge.
    int16_t xOrigin() const { return get<int16_t, 166>(); }
    void setXOrigin(int16_t v) { set<int16_t, 166>(v); }
    // +168, int16_t: top margin beyond the unprintable edge.
    int16_t yOrigin() const { return get<int16_t, 168>(); }
    void setYOrigin(int16_t v) { set<int16_t, 168>(v); }
    // +214, int16_t: leading columns repeated on every panel; -1 all sort columns.
    int16_t repeatCols() const { return get<int16_t, 214>(); }
    void setRepeatCols(int16_t v) { set<int16_t, 214>(v); }
    // +216, int16_t: copy of bodyHeight for page-full tests.
    int16_t bodyHeightCopy() const { return get<int16_t, 216>(); }
    void setBodyHeightCopy(int16_t v) { set<int16_t, 216>(v); }
    // +218, int16_t: height of the FOOTING lines.
    int16_t footingHeight() const { return get<int16_t, 218>(); }
    void setFootingHeight(int16_t v) { set<int16_t, 218>(v); }
    // +220, int16_t: height of the page heading so far.
    int16_t headingHeight() const { return get<int16_t, 220>(); }
    void setHeadingHeight(int16_t v) { set<int16_t, 220>(v); }
    // +222, int16_t: report columns under each innermost ACROSS value.
    int16_t acrossCols() const { return get<int16_t, 222>(); }
    void setAcrossCols(int16_t v) { set<int16_t, 222>(v); }
    // +224, int16_t: 1 = the next line starts a page.
    int16_t newPage() const { return get<int16_t, 224>(); }
    void setNewPage(int16_t v) { set<int16_t, 224>(v); }
    // +226, int16_t: 1 while the page heading is written.
    int16_t headingBusy() const { return get<int16_t, 226>(); }
    void setHeadingBusy(int16_t v) { set<int16_t, 226>(v); }
    // +228, int16_t: widest ACROSS title.
    int16_t acrossTitleWidth() const { return get<int16_t, 228>(); }
    void setAcrossTitleWidth(int16_t v) { set<int16_t, 228>(v); }
    // +230, int16_t: height of the ACROSS title rows.
    int16_t acrossHeadHeight() const { return get<int16_t, 230>(); }
    void setAcrossHeadHeight(int16_t v) { set<int16_t, 230>(v); }
    // +232, int16_t: gap of the ACROSS title rows.
    int16_t acrossGap() const { return get<int16_t, 232>(); }
    void setAcrossGap(int16_t v) { set<int16_t, 232>(v); }
    // +234, int16_t: height of the TABFOOTING lines.
    int16_t tabFootHeight() const { return get<int16_t, 234>(); }
    void setTabFootHeight(int16_t v) { set<int16_t, 234>(v); }
    // +236, int16_t: height of the SUBTOTAL lines.
    int16_t subtotalHeight() const { return get<int16_t, 236>(); }
    void setSubtotalHeight(int16_t v) { set<int16_t, 236>(v); }
    // +238, int16_t: LINE of the heading line being built.
    int16_t hdLine() const { return get<int16_t, 238>(); }
    void setHdLine(int16_t v) { set<int16_t, 238>(v); }
    // +240, int16_t: sort columns printed.
    int16_t byColumns() const { return get<int16_t, 240>(); }
    void setByColumns(int16_t v) { set<int16_t, 240>(v); }
    // +242, int16_t: last column of the line just placed; -1 none.
    int16_t lastCol() const { return get<int16_t, 242>(); }
    void setLastCol(int16_t v) { set<int16_t, 242>(v); }
    // +244, int16_t: number of panels.
    int16_t panelCount() const { return get<int16_t, 244>(); }
    void setPanelCount(int16_t v) { set<int16_t, 244>(v); }
    // +246, int16_t: width of the repeated leading columns.
    int16_t repeatWidth() const { return get<int16_t, 246>(); }
    void setRepeatWidth(int16_t v) { set<int16_t, 246>(v); }
    // +248, int16_t: width of the ACROSS title area.
    int16_t acrossTitleSpan() const { return get<int16_t, 248>(); }
    void setAcrossTitleSpan(int16_t v) { set<int16_t, 248>(v); }
    // +250, int16_t: 1 when fixedCol is set.
    int16_t hasFixedCol() const { return get<int16_t, 250>(); }
    void setHasFixedCol(int16_t v) { set<int16_t, 250>(v); }
    // +252, int16_t: 1 when the fixed column is a field column.
    int16_t fixedIsField() const { return get<int16_t, 252>(); }
    void setFixedIsField(int16_t v) { set<int16_t, 252>(v); }
    // +254, int16_t: 1 when HOLD FORMAT POST or PS chose PostScript output.
    int16_t psHoldPending() const { return get<int16_t, 254>(); }
    void setPsHoldPending(int16_t v) { set<int16_t, 254>(v); }
    // +256, int16_t: driver kind when no page length is set.
    int16_t defaultKindNoLen() const { return get<int16_t, 256>(); }
    void setDefaultKindNoLen(int16_t v) { set<int16_t, 256>(v); }
    // +258, int16_t: driver kind when a page length is set.
    int16_t defaultKindLen() const { return get<int16_t, 258>(); }
    void setDefaultKindLen(int16_t v) { set<int16_t, 258>(v); }
    // +260, int16_t: the page length setting copied per request.
    int16_t pageLength() const { return get<int16_t, 260>(); }
    void setPageLength(int16_t v) { set<int16_t, 260>(v); }
    // +262, int16_t: 1 when a styled line overflowed the page.
    int16_t overflowBreak() const { return get<int16_t, 262>(); }
    void setOverflowBreak(int16_t v) { set<int16_t, 262>(v); }
    // +264, int16_t: 1 from a page start to its first body line.
    int16_t pageStarted() const { return get<int16_t, 264>(); }
    void setPageStarted(int16_t v) { set<int16_t, 264>(v); }
    // +266, int16_t: 1 = break before the next values.
    int16_t breakBeforeValues() const { return get<int16_t, 266>(); }
    void setBreakBeforeValues(int16_t v) { set<int16_t, 266>(v); }
    // +268, int16_t: LABEL number of the line being written; -1 none.
    int16_t label() const { return get<int16_t, 268>(); }
    void setLabel(int16_t v) { set<int16_t, 268>(v); }
    // +170, int16 x 22: element-type flags; the word of type t is typeFlags(t + 1), t from -1.
    int16_t typeFlags(int index) const { return getAt<int16_t>(170 + 2 * index); }
    void setTypeFlags(int index, int16_t v) { setAt<int16_t>(170 + 2 * index, v); }
    // +270, 8 characters: separator of plain-text mode (length separatorLen).
    std::string_view separator() const { return text<270, 8>(); }
    void setSeparator(std::string_view v) { setText<270, 8>(v); }
    // +278, 8 characters: the STYLESHEET setting: a sheet name, "ON" or "OFF".
    std::string_view styleSheet() const { return text<278, 8>(); }
    void setStyleSheet(std::string_view v) { setText<278, 8>(v); }
};

}  // namespace zolva::engine
