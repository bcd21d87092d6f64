// FORBLK (slot 1), the FOR control block: the label references of RECAP rows,
// the row record under construction and the FOR parser's counters.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The native database road's table (the display column count, a 0 and 256
// offsets of RETCNT for the native reader) lies at +1372 ... +2411, behind
// the FOR fields: at +0 ... +1039 it would overwrite the FOR counters and the
// row record that the output passes still read. Only the engine's TABSET
// reads it.
class FORBLK : public BlockView<2412> {
public:
    static constexpr int kSlot = 1;
    using BlockView::BlockView;

    static constexpr int32_t kRowRecordBytes = 800;
    static constexpr int32_t kLabelReferences = 20;
    static constexpr int32_t kNativeSlots = 256;

    // One pending label reference of a RECAP row (16 bytes from +24).
    class LabelReference : public ByteView<0, 16> {
    public:
        using ByteView::ByteView;
        // +0, 12 characters: the referenced label.
        std::string_view label() const { return text<0, 12>(); }
        void setLabel(std::string_view v) { setText<0, 12>(v); }
        // +12: arena offset, in the compiled code, of the slot that receives the
        // label's entry number.
        ArenaOffset slot() const { return get<int32_t, 12>(); }
        void setSlot(ArenaOffset v) { set<int32_t, 12>(v); }
    };

    // +0 ... +20, int32: the reference list's header (0, base 1, references,
    // 1, 20 entries, 320 bytes).
    int32_t listWord(int32_t i) const { return getIndexed<int32_t>(-4, 4, i, 1, 6); }
    void setListWord(int32_t i, int32_t v) { setIndexed<int32_t>(-4, 4, i, 1, 6, v); }
    // +8, int32: number of label references.
    int32_t referenceCount() const { return get<int32_t, 8>(); }
    void setReferenceCount(int32_t v) { set<int32_t, 8>(v); }
    LabelReference labelReference(int32_t n) const
    {
        if (!valid() || n < 1 || n > kLabelReferences)
            return LabelReference{};
        return LabelReference{origin() + 24 + 16 * (n - 1)};
    }
    // +344, 800 bytes: the row record under construction.
    std::span<std::byte> rowRecord() const { return area<344, kRowRecordBytes>(); }

    // +1144 ... +1192, int32: the FOR parser's counters.
    int32_t tagValues() const { return get<int32_t, 1144>(); }
    void setTagValues(int32_t v) { set<int32_t, 1144>(v); }
    int32_t rangeListNext() const { return get<int32_t, 1148>(); }
    void setRangeListNext(int32_t v) { set<int32_t, 1148>(v); }
    int32_t valueListNext() const { return get<int32_t, 1152>(); }
    void setValueListNext(int32_t v) { set<int32_t, 1152>(v); }
    int32_t valueLength() const { return get<int32_t, 1156>(); }
    void setValueLength(int32_t v) { set<int32_t, 1156>(v); }
    int32_t forField() const { return get<int32_t, 1160>(); }
    void setForField(int32_t v) { set<int32_t, 1160>(v); }
    int32_t rangeCount() const { return get<int32_t, 1164>(); }
    void setRangeCount(int32_t v) { set<int32_t, 1164>(v); }
    int32_t labelEntryWidth() const { return get<int32_t, 1168>(); }
    void setLabelEntryWidth(int32_t v) { set<int32_t, 1168>(v); }
    int32_t awaitingUpperBound() const { return get<int32_t, 1172>(); }
    void setAwaitingUpperBound(int32_t v) { set<int32_t, 1172>(v); }
    int32_t rowCounter() const { return get<int32_t, 1176>(); }
    void setRowCounter(int32_t v) { set<int32_t, 1176>(v); }
    int32_t rowNumber() const { return get<int32_t, 1180>(); }
    void setRowNumber(int32_t v) { set<int32_t, 1180>(v); }
    int32_t textContinuation() const { return get<int32_t, 1184>(); }
    void setTextContinuation(int32_t v) { set<int32_t, 1184>(v); }
    int32_t rowTextLength() const { return get<int32_t, 1188>(); }
    void setRowTextLength(int32_t v) { set<int32_t, 1188>(v); }
    int32_t rowHasLabel() const { return get<int32_t, 1192>(); }
    void setRowHasLabel(int32_t v) { set<int32_t, 1192>(v); }
    // +1196, 133 bytes: saved copy of the reader's line; +1336, 32 bytes: saved
    // current word, while the selection test is generated.
    std::span<std::byte> savedLine() const { return area<1196, 133>(); }
    std::span<std::byte> savedWord() const { return area<1336, 32>(); }
    // +1368, word: widest row text; +1370, word: 1 = the FOR field not printed.
    int16_t widestRowText() const { return get<int16_t, 1368>(); }
    void setWidestRowText(int16_t v) { set<int16_t, 1368>(v); }
    int16_t forFieldNoPrint() const { return get<int16_t, 1370>(); }
    void setForFieldNoPrint(int16_t v) { set<int16_t, 1370>(v); }

    // +1372, int32: display column count for the native road; +1376 a 0.
    int32_t nativeColumnCount() const { return get<int32_t, 1372>(); }
    void setNativeColumnCount(int32_t v) { set<int32_t, 1372>(v); }
    int32_t nativeSecondWord() const { return get<int32_t, 1376>(); }
    void setNativeSecondWord(int32_t v) { set<int32_t, 1376>(v); }
    // +1388 + 4(i - 1): native slot i (1 ... 256), the arena offset of RETCNT.
    ArenaOffset nativeSlot(int32_t i) const { return getIndexed<int32_t>(1384, 4, i, 1, kNativeSlots); }
    void setNativeSlot(int32_t i, ArenaOffset v) { setIndexed<int32_t>(1384, 4, i, 1, kNativeSlots, v); }
};

}  // namespace zolva::engine
