// FORROW, the FOR row record of the row work file ZOLSML, and FORCALC, the head of one compiled
// RECAP calculation: the FOR statement parser writes both, the FOR-report line former reads them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// A row record: a fixed part of 24 + w bytes (w the row-label width, ROWTXT +0) and its text.
// The records follow each other in ZOLSML with no gap and no length prefix. The output side
// calls kind 0 a tag row (its "line code 1"), and reads the matrix row at +12, 0 meaning "use
// the label entry at +14"; the writer always leaves +12 at 0. A DATA record (kind 5) carries its
// own length at +8 and its values from the text offset; the ordinary record of the same row
// follows it.
class FORROW {
public:
    static constexpr int16_t kTag = 0;
    static constexpr int16_t kText = 2;
    static constexpr int16_t kBar = 3;
    static constexpr int16_t kRecap = 4;
    static constexpr int16_t kData = 5;
    static constexpr int16_t kPageBreak = 6;

    static constexpr int16_t kPrintAlways = 0;
    static constexpr int16_t kPrintWhenExists = 1;
    static constexpr int16_t kNoPrint = 2;

    static constexpr int32_t kFixedBytes = 24;  // + w
    static constexpr int32_t kPostNameBytes = 8;

    FORROW() = default;
    FORROW(std::span<std::byte> bytes, int32_t labelWidth) : bytes_(bytes), width_(labelWidth) {}
    bool valid() const { return bytes_.size() >= static_cast<size_t>(fixedLength()); }
    int32_t labelWidth() const { return width_; }
    int32_t fixedLength() const { return kFixedBytes + width_; }

    // +0, word: row number (position in the statement from 1; 0 on a bar row).
    int16_t rowNumber() const { return word(0); }
    void setRowNumber(int16_t v) { setWord(0, v); }
    // +2, word: text length; a DATA record: values per record read.
    int16_t textLength() const { return word(2); }
    void setTextLength(int16_t v) { setWord(2, v); }
    // +4, word: row kind (kTag ... kPageBreak).
    int16_t kind() const { return word(4); }
    void setKind(int16_t v) { setWord(4, v); }
    // +6, word: print option (kPrintAlways, kPrintWhenExists, kNoPrint).
    int16_t printOption() const { return word(6); }
    void setPrintOption(int16_t v) { setWord(6, v); }
    // +8, int32: RECAP rows: arena offset of the first compiled calculation; DATA records: the
    // record length.
    int32_t link() const { return int32(8); }
    void setLink(int32_t v) { setInt32(8, v); }
    // +12, word: matrix row (0: take the label entry at +14).
    int16_t matrixRow() const { return word(12); }
    void setMatrixRow(int16_t v) { setWord(12, v); }
    // +14, word: the row's entry in the label table FORLAB.
    int16_t labelEntry() const { return word(14); }
    void setLabelEntry(int16_t v) { setWord(14, v); }
    // +16, w bytes: the label, or the text of a text or bar row, blank padded.
    std::string_view label() const { return text(16, width_); }
    void setLabel(std::string_view v) { setText(16, width_, v); }
    // +16 + w, 8 bytes: the POST file name (blank: not posted).
    std::string_view postName() const { return text(16 + width_, kPostNameBytes); }
    void setPostName(std::string_view v) { setText(16 + width_, kPostNameBytes, v); }
    // +24 + w: the row text (textLength() bytes), or the values of a DATA record.
    std::span<std::byte> textArea() const
    {
        return fixedLength() <= static_cast<int32_t>(bytes_.size()) ? bytes_.subspan(static_cast<size_t>(fixedLength()))
                                                                    : std::span<std::byte>{};
    }
    std::string_view rowText() const
    {
        const auto area = textArea();
        const auto n = std::clamp<size_t>(static_cast<size_t>(std::max<int16_t>(textLength(), 0)), 0, area.size());
        return {reinterpret_cast<const char*>(area.data()), n};
    }
    // The length of the record in ZOLSML: a DATA record's own, else fixed part + text.
    int32_t recordLength() const
    {
        return kind() == kData ? link() : fixedLength() + std::max<int16_t>(textLength(), 0);
    }

private:
    int16_t word(int32_t at) const { return inside(at, 2) ? loadLittle<int16_t>(bytes_.data() + at) : int16_t{0}; }
    void setWord(int32_t at, int16_t v)
    {
        if (inside(at, 2))
            storeLittle(bytes_.data() + at, v);
    }
    int32_t int32(int32_t at) const { return inside(at, 4) ? loadLittle<int32_t>(bytes_.data() + at) : 0; }
    void setInt32(int32_t at, int32_t v)
    {
        if (inside(at, 4))
            storeLittle(bytes_.data() + at, v);
    }
    std::string_view text(int32_t at, int32_t n) const
    {
        if (!inside(at, n))
            return {};
        return {reinterpret_cast<const char*>(bytes_.data() + at), static_cast<size_t>(n)};
    }
    void setText(int32_t at, int32_t n, std::string_view v)
    {
        if (!inside(at, n))
            return;
        for (int32_t i = 0; i < n; ++i)
            bytes_[static_cast<size_t>(at + i)] =
                std::byte(static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : ' ');
    }
    bool inside(int32_t at, int32_t n) const
    {
        return at >= 0 && n >= 0 && static_cast<size_t>(at) + static_cast<size_t>(n) <= bytes_.size();
    }

    std::span<std::byte> bytes_;
    int32_t width_ = 12;
};

// The head of one compiled RECAP calculation. The calculation lies in the work pool behind a
// 24-byte symbol head; its arena offset is what the row record (+8) and the label entry (+12)
// hold. Offsets from the calculation's start; the Polish code follows the head.
class FORCALC : public ByteView<0, 128> {
public:
    using ByteView::ByteView;
    static constexpr int32_t kHeadBytes = 128;

    // +0, int32: the next calculation of the same row (arena offset, 0 ends).
    int32_t next() const { return get<int32_t, 0>(); }
    void setNext(int32_t v) { set<int32_t, 0>(v); }
    // +8, word: length of the whole calculation (head and code).
    int16_t length() const { return get<int16_t, 8>(); }
    void setLength(int16_t v) { set<int16_t, 8>(v); }
    // +10, word: compile mode (7).
    int16_t mode() const { return get<int16_t, 10>(); }
    void setMode(int16_t v) { set<int16_t, 10>(v); }
    // +28, 12 characters: the result name.
    std::string_view name() const { return text<28, 12>(); }
    void setName(std::string_view v) { setText<28, 12>(v); }
    // +40, 8 characters: the FORMAT text ("D12.2" unless given).
    std::string_view format() const { return text<40, 8>(); }
    void setFormat(std::string_view v) { setText<40, 8>(v); }
    // +48, word: the format's data type; +50 its internal length.
    int16_t formatType() const { return get<int16_t, 48>(); }
    void setFormatType(int16_t v) { set<int16_t, 48>(v); }
    int16_t formatLength() const { return get<int16_t, 50>(); }
    void setFormatLength(int16_t v) { set<int16_t, 50>(v); }
    // +58, word: label-table entry count when it was compiled.
    int16_t entryCount() const { return get<int16_t, 58>(); }
    void setEntryCount(int16_t v) { set<int16_t, 58>(v); }
    // +76 / +78 / +80, word: first column (0 = all), last (9999 for "*"), step (negative when
    // the calculation has its own FORMAT; -1 for a step of 0).
    int16_t firstColumn() const { return get<int16_t, 76>(); }
    void setFirstColumn(int16_t v) { set<int16_t, 76>(v); }
    int16_t lastColumn() const { return get<int16_t, 78>(); }
    void setLastColumn(int16_t v) { set<int16_t, 78>(v); }
    int16_t step() const { return get<int16_t, 80>(); }
    void setStep(int16_t v) { set<int16_t, 80>(v); }
    // +86, word: the label-table entry of the result.
    int16_t resultEntry() const { return get<int16_t, 86>(); }
    void setResultEntry(int16_t v) { set<int16_t, 86>(v); }
    // +88, int32: length of the Polish code behind the head.
    int32_t codeLength() const { return get<int32_t, 88>(); }
    void setCodeLength(int32_t v) { set<int32_t, 88>(v); }
};

}  // namespace zolva::engine
