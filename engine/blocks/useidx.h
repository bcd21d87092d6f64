// USEIDX (slot 19): the current USE entry, the reader's USE state and the
// page-call block of the indexed value list.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side calls it USECUR. The indexed value list's page-call block
// (mode, block, page, first unit) lies at +48 ... +75: at +0 it would
// overwrite the current entry that later positioning relies on.
class USEIDX : public BlockView<76> {
public:
    static constexpr int kSlot = 19;
    using BlockView::BlockView;

    // +0, int32: number of the current USETAB entry (some readers take the word).
    int32_t currentEntry() const { return get<int32_t, 0>(); }
    void setCurrentEntry(int32_t v) { set<int32_t, 0>(v); }

    // +28, int32: switch word (2 = switched by the path's own file entry).
    int32_t switchWord() const { return get<int32_t, 28>(); }
    void setSwitchWord(int32_t v) { set<int32_t, 28>(v); }
    // +32, int32: first-record word.
    int32_t firstRecordWord() const { return get<int32_t, 32>(); }
    void setFirstRecordWord(int32_t v) { set<int32_t, 32>(v); }
    // +36, int32: position word.
    int32_t positionWord() const { return get<int32_t, 36>(); }
    void setPositionWord(int32_t v) { set<int32_t, 36>(v); }
    // +40, int32: reader-started word.
    int32_t readerStarted() const { return get<int32_t, 40>(); }
    void setReaderStarted(int32_t v) { set<int32_t, 40>(v); }
    // +44, int32: reader word (4 = call OUTCHK at the end of the file).
    int32_t readerWord() const { return get<int32_t, 44>(); }
    void setReaderWord(int32_t v) { set<int32_t, 44>(v); }

    // +48 / +52, int32: page-call mode and current block of the indexed list.
    int32_t pageCallMode() const { return get<int32_t, 48>(); }
    void setPageCallMode(int32_t v) { set<int32_t, 48>(v); }
    int32_t pageCallBlock() const { return get<int32_t, 52>(); }
    void setPageCallBlock(int32_t v) { set<int32_t, 52>(v); }
    // +64 / +72, int32: the page the call answers and its first unit.
    int32_t pageNumber() const { return get<int32_t, 64>(); }
    void setPageNumber(int32_t v) { set<int32_t, 64>(v); }
    int32_t pageFirstUnit() const { return get<int32_t, 72>(); }
    void setPageFirstUnit(int32_t v) { set<int32_t, 72>(v); }
};

}  // namespace zolva::engine
