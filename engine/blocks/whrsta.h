// WHRSTA (slot 57), the WHERE compile state.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

class WHRSTA : public BlockView<140> {
public:
    static constexpr int kSlot = 57;
    using BlockView::BlockView;

    // +0, int32: 1 while a WHERE phrase is compiled.
    int32_t compiling() const { return get<int32_t, 0>(); }
    void setCompiling(int32_t v) { set<int32_t, 0>(v); }
    // +4, int32: number of WH$$$ fields made.
    int32_t whereFields() const { return get<int32_t, 4>(); }
    void setWhereFields(int32_t v) { set<int32_t, 4>(v); }
    // +8, 12 characters: name of the current WHERE field; +20, int32: its
    // length (9, or 10 for WHERE TOTAL).
    std::string_view fieldName() const { return text<8, 12>(); }
    void setFieldName(std::string_view v) { setText<8, 12>(v); }
    int32_t fieldNameLength() const { return get<int32_t, 20>(); }
    void setFieldNameLength(int32_t v) { set<int32_t, 20>(v); }
    // +24, 32-byte bit string: one bit per WHERE field (bit = field - +136 + 1).
    bool whereFieldBit(int32_t n) const { return bit<24, 32>(n); }
    void setWhereFieldBit(int32_t n, bool on) { setBit<24, 32>(n, on); }
    // +56, int32: 1 = the phrase is WHERE TOTAL.
    int32_t wherePhraseTotal() const { return get<int32_t, 56>(); }
    void setWherePhraseTotal(int32_t v) { set<int32_t, 56>(v); }
    // +60, int32: number of WH$$$T fields made.
    int32_t totalFields() const { return get<int32_t, 60>(); }
    void setTotalFields(int32_t v) { set<int32_t, 60>(v); }
    // +72 + 8 x sub-code (5 ... 7), 8 characters: ddname of a value-file test.
    std::string_view valueFileName(int32_t subCode) const
    {
        return (subCode >= 5 && subCode <= 7) ? textAt(72 + 8 * subCode, 8) : std::string_view{};
    }
    void setValueFileName(int32_t subCode, std::string_view v)
    {
        if (subCode >= 5 && subCode <= 7)
            setTextAt(72 + 8 * subCode, 8, v);
    }
    // +100, word: 1 while an INCLUDES/EXCLUDES test is parsed.
    int16_t includesTest() const { return get<int16_t, 100>(); }
    void setIncludesTest(int16_t v) { set<int16_t, 100>(v); }
    // +136, int32: first WHERE field number.
    int32_t firstWhereField() const { return get<int32_t, 136>(); }
    void setFirstWhereField(int32_t v) { set<int32_t, 136>(v); }

    // The WHERE fields are numbered afresh for every request and every FILE part of one: the
    // field table is set up again for each, so numbers and bits of an earlier one mean nothing.
    void resetForFilePart()
    {
        setWhereFields(0);
        setTotalFields(0);
        zeroBytes(24, 32);
        setFirstWhereField(0);
    }
};

}  // namespace zolva::engine
