// SETOPT (slot 43), the second settings block: output mode, viewer mode,
// collating switch, and the output side's run settings behind them.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side calls it RUNSET. Its "output route word" is the output
// mode +206 and its "viewer switch" the viewer mode word +442. ON TABLE SET
// saves the first 660 bytes, so the kill request and the viewer's run words
// lie beyond them and survive the restore.
class SETOPT : public BlockView<674> {
public:
    static constexpr int kSlot = 43;
    using BlockView::BlockView;

    static constexpr int32_t kSavedPrefix = 660;

    // +194, byte: 1 = alphanumeric keys compare through the collating table.
    int8_t collatingSwitch() const { return get<int8_t, 194>(); }
    void setCollatingSwitch(int8_t v) { set<int8_t, 194>(v); }
    // +206, word: output mode = output route (0 normal screen end, 1 print this
    // report, 3 with output kind 16 print pass then screen kind / clear the
    // viewer page word, 5 normal). Kept over the settings restore.
    int16_t outputMode() const { return get<int16_t, 206>(); }
    void setOutputMode(int16_t v) { set<int16_t, 206>(v); }
    // +206 + 2i, i = 1 ... 4 (+208 ... +214), and +488, word: kept over the
    // settings restore.
    int16_t restoreKeptWord(int32_t i) const { return getIndexed<int16_t>(206, 2, i, 1, 4); }
    void setRestoreKeptWord(int32_t i, int16_t v) { setIndexed<int16_t>(206, 2, i, 1, 4, v); }
    int16_t restoreKeptLast() const { return get<int16_t, 488>(); }
    void setRestoreKeptLast(int16_t v) { set<int16_t, 488>(v); }
    // +260, word: the WHERE compiler's word, cleared when it starts.
    int16_t whereWord() const { return get<int16_t, 260>(); }
    void setWhereWord(int16_t v) { set<int16_t, 260>(v); }
    // +268, word: 1 = keep the fields' segment words aside during the request;
    // +270, int32: size and +274 pool offset of the kept words.
    int16_t keepFieldFlag() const { return get<int16_t, 268>(); }
    void setKeepFieldFlag(int16_t v) { set<int16_t, 268>(v); }
    int32_t keptFieldSize() const { return get<int32_t, 270>(); }
    void setKeptFieldSize(int32_t v) { set<int32_t, 270>(v); }
    PoolOffset keptFieldOffset() const { return get<int32_t, 274>(); }
    void setKeptFieldOffset(PoolOffset v) { set<int32_t, 274>(v); }
    // +442, word: viewer mode word (-1 terminal mode; the viewer may change it;
    // -1 also lets the viewer take the screen output flag).
    int16_t viewerMode() const { return get<int16_t, 442>(); }
    void setViewerMode(int16_t v) { set<int16_t, 442>(v); }
    // +498, int32: 1 when the generic read routine is chosen.
    int32_t genericReadRoutine() const { return get<int32_t, 498>(); }
    void setGenericReadRoutine(int32_t v) { set<int32_t, 498>(v); }
    // +534, word: styled-screen word (with WINENV +10: no terminal lines).
    int16_t styledScreenWord() const { return get<int16_t, 534>(); }
    void setStyledScreenWord(int16_t v) { set<int16_t, 534>(v); }
    // +544, word: non-zero = a report without records still gets its output.
    int16_t reportWithoutRecords() const { return get<int16_t, 544>(); }
    void setReportWithoutRecords(int16_t v) { set<int16_t, 544>(v); }
    // +546 / +548, word: with +546 = 1 and +548 = 0 a single-load sort clears
    // its records count.
    int16_t countClearWord() const { return get<int16_t, 546>(); }
    void setCountClearWord(int16_t v) { set<int16_t, 546>(v); }
    int16_t countKeepWord() const { return get<int16_t, 548>(); }
    void setCountKeepWord(int16_t v) { set<int16_t, 548>(v); }

    // Settings of the output side, inside the saved prefix.
    // +560, word: output medium (1 and 2 eject at the end of a printed report;
    // 1 and 3 no eject before the first page); +562, word: line width.
    int16_t outputMedium() const { return get<int16_t, 560>(); }
    void setOutputMedium(int16_t v) { set<int16_t, 560>(v); }
    int16_t lineWidth() const { return get<int16_t, 562>(); }
    void setLineWidth(int16_t v) { set<int16_t, 562>(v); }
    // +564, 1 character: the OVER line-end character.
    std::string_view overLineEnd() const { return text<564, 1>(); }
    void setOverLineEnd(std::string_view v) { setText<564, 1>(v); }
    // +566, word: 1 = generate sample records.
    int16_t sampleData() const { return get<int16_t, 566>(); }
    void setSampleData(int16_t v) { set<int16_t, 566>(v); }
    // +568 / +570, word: styled-output suppression; held-file listing suppression.
    int16_t styledOutputSuppressed() const { return get<int16_t, 568>(); }
    void setStyledOutputSuppressed(int16_t v) { set<int16_t, 568>(v); }
    int16_t listingSuppressed() const { return get<int16_t, 570>(); }
    void setListingSuppressed(int16_t v) { set<int16_t, 570>(v); }
    // +572, 32 characters: form-control name (blank = none).
    std::string_view formControlName() const { return text<572, 32>(); }
    void setFormControlName(std::string_view v) { setText<572, 32>(v); }
    // +604, word: ZOL441 state (0 = the ZOLVA load turns ZOL441 off and on).
    int16_t zol441State() const { return get<int16_t, 604>(); }
    void setZol441State(int16_t v) { set<int16_t, 604>(v); }

    // Run state, beyond the saved prefix.
    // +660, int32: kill request (1 = the user asked to stop).
    int32_t killRequest() const { return get<int32_t, 660>(); }
    void setKillRequest(int32_t v) { set<int32_t, 660>(v); }
    // +664, int32: viewer page word.
    int32_t viewerPage() const { return get<int32_t, 664>(); }
    void setViewerPage(int32_t v) { set<int32_t, 664>(v); }
    // +668, word: viewer output flag; +670 restart word; +672 PCHOLD flag (set
    // for PCHOLD, cleared by the HOLD options).
    int16_t viewerOutputFlag() const { return get<int16_t, 668>(); }
    void setViewerOutputFlag(int16_t v) { set<int16_t, 668>(v); }
    int16_t restartWord() const { return get<int16_t, 670>(); }
    void setRestartWord(int16_t v) { set<int16_t, 670>(v); }
    int16_t pcholdFlag() const { return get<int16_t, 672>(); }
    void setPcholdFlag(int16_t v) { set<int16_t, 672>(v); }
};

}  // namespace zolva::engine
