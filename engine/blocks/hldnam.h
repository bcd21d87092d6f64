// HLDNAM (slot 25): the names of the held files and the options of the HOLD
// writers.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// Both sides call it HLDNAM; the output side's field order maps as: model
// file name = the ddname +4, file type +12, file-defined flag +20, HOLD name
// +24, record count +32, SAVB name +36, SAVE name +44, MISSING flag +64,
// ZOLCALC start cell +68, titles flag +76, variant +80, second option word
// +84, saved name +88, full AS name +96.
class HLDNAM : public BlockView<160> {
public:
    static constexpr int kSlot = 25;
    using BlockView::BlockView;

    // +4, 8 characters: ddname = the ZOLCALC model file name (also written by
    // ON GRAPH HOLD/SAVE).
    std::string_view ddname() const { return text<4, 8>(); }
    void setDdname(std::string_view v) { setText<4, 8>(v); }
    // +12, 8 characters: file type (FTM, PIC).
    std::string_view fileType() const { return text<12, 8>(); }
    void setFileType(std::string_view v) { setText<12, 8>(v); }
    // +20, int32: non-zero once the held file is defined.
    int32_t fileDefined() const { return get<int32_t, 20>(); }
    void setFileDefined(int32_t v) { set<int32_t, 20>(v); }
    // +24, 8 characters: HOLD name ("TERM" sends text extracts to the terminal).
    std::string_view holdName() const { return text<24, 8>(); }
    void setHoldName(std::string_view v) { setText<24, 8>(v); }
    // +32, int32: records written for SAVE and SAVB.
    int32_t recordCount() const { return get<int32_t, 32>(); }
    void setRecordCount(int32_t v) { set<int32_t, 32>(v); }
    // +36 / +44, 8 characters: SAVB name; SAVE name (also ZOLCALC's data file).
    std::string_view savbName() const { return text<36, 8>(); }
    void setSavbName(std::string_view v) { setText<36, 8>(v); }
    std::string_view saveName() const { return text<44, 8>(); }
    void setSaveName(std::string_view v) { setText<44, 8>(v); }
    // +64, int32: MISSING flag (1 = missing values are written as missing).
    int32_t missingFlag() const { return get<int32_t, 64>(); }
    void setMissingFlag(int32_t v) { set<int32_t, 64>(v); }
    // +68, 8 characters: ZOLCALC start cell ("row,column"; "." = 0, 0).
    std::string_view calcStartCell() const { return text<68, 8>(); }
    void setCalcStartCell(std::string_view v) { setText<68, 8>(v); }
    // +76, +80, +84, int32: ZOLCALC titles flag, variant (0 CALC, 2 CALCC,
    // 3 CALCB) and second option word.
    int32_t calcTitles() const { return get<int32_t, 76>(); }
    void setCalcTitles(int32_t v) { set<int32_t, 76>(v); }
    int32_t calcVariant() const { return get<int32_t, 80>(); }
    void setCalcVariant(int32_t v) { set<int32_t, 80>(v); }
    int32_t calcOption() const { return get<int32_t, 84>(); }
    void setCalcOption(int32_t v) { set<int32_t, 84>(v); }
    // +88, 8 characters: the user's AS name of a ZOLVA or target HOLD.
    std::string_view savedName() const { return text<88, 8>(); }
    void setSavedName(std::string_view v) { setText<88, 8>(v); }
    // +96, 64 characters: the full AS name ("HOLD" when there is no AS).
    std::string_view fullAsName() const { return text<96, 64>(); }
    void setFullAsName(std::string_view v) { setText<96, 64>(v); }
};

}  // namespace zolva::engine
