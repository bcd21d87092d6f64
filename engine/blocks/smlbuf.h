// SMLBUF (slot 10): the block buffer of the FOR row work file "ZOLSML" and the
// scratch of the output side's format set-up, FOR reports and HOLD writers.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side calls it SCRTCH. Its INDEX list of a HOLD lies at +552,
// behind the ZOLSML buffer (+24 ... +551): a FOR report held as FORMAT ZOLVA
// needs both at once. Its other areas follow in the order it lists them.
class SMLBUF : public BlockView<9888> {
public:
    static constexpr int kSlot = 10;
    using BlockView::BlockView;

    static constexpr int32_t kIndexListWords = 1024;

    // +24, int32: cleared by the driver on every call.
    int32_t driverWord() const { return get<int32_t, 24>(); }
    void setDriverWord(int32_t v) { set<int32_t, 24>(v); }
    // +28 / +32 / +36, int32: ZOLSML buffer: bytes used, bytes free, block size
    // (512); +40, 512 bytes: the block.
    int32_t bufferUsed() const { return get<int32_t, 28>(); }
    void setBufferUsed(int32_t v) { set<int32_t, 28>(v); }
    int32_t bufferFree() const { return get<int32_t, 32>(); }
    void setBufferFree(int32_t v) { set<int32_t, 32>(v); }
    int32_t bufferBlockSize() const { return get<int32_t, 36>(); }
    void setBufferBlockSize(int32_t v) { set<int32_t, 36>(v); }
    std::span<std::byte> bufferBlock() const { return area<40, 512>(); }
    // +552 + 2(i - 1), word: INDEX list entry i (field numbers, 0 ends; at
    // most 1023 entries so that the list always ends with 0).
    int16_t indexEntry(int32_t i) const { return getIndexed<int16_t>(550, 2, i, 1, kIndexListWords); }
    void setIndexEntry(int32_t i, int16_t v) { setIndexed<int16_t>(550, 2, i, 1, kIndexListWords, v); }
    void clearIndexList() { zeroBytes(552, 2 * kIndexListWords); }
    // +2600, 1280 bytes: save copy of the heading area.
    std::span<std::byte> headingSaveCopy() const { return area<2600, 1280>(); }
    // +3880, 2420 bytes: ACROSS label table (int16 length, int16 level key,
    // int16 column key, text; length -1 ends).
    std::span<std::byte> acrossLabelTable() const { return area<3880, 2420>(); }
    // +6300, 2048 bytes: FOR-report work descriptor.
    std::span<std::byte> forReportDescriptor() const { return area<6300, 2048>(); }
    // +8348, 1536 bytes: extract writers' ACROSS-name scratch.
    std::span<std::byte> extractNameScratch() const { return area<8348, 1536>(); }
    // +9884, int32: print-pass work-space descriptor (non-zero = held).
    int32_t printWorkSpace() const { return get<int32_t, 9884>(); }
    void setPrintWorkSpace(int32_t v) { set<int32_t, 9884>(v); }
};

}  // namespace zolva::engine
