// RETSTA (slot 22), the retrieval state: screening-test chains and test area,
// referenced fields, segment sets, and the output side's options and column
// references.
#pragma once

#include "engine/blocks/block_view.h"
#include "engine/blocks/scrnode.h"

namespace zolva::engine {

// The output side calls it OPTBIT. Its "compiled total tests" are the
// TOTAL-test chain (+132, tests in the test area) and its "retrieval state
// area handed to FINIT" starts at the referenced-field string (+144).
// The count of total tests (+136) is counted by the IF parser as it chains a
// TOTAL test, so that the output side has a writer for it.
// The column references of computed fields (+3648) are one list: the
// computed-field compiler appends each display-column reference, the format
// set-up rewrites the column to its locator offset, and the code evaluator
// reads the offsets there.
class RETSTA : public BlockView<4164> {
public:
    static constexpr int kSlot = 22;
    using BlockView::BlockView;

    static constexpr int32_t kClearedPerRequest = 3616;
    static constexpr int32_t kTestAreaWords = 1536;
    static constexpr int32_t kReferencedBytes = 382;
    static constexpr int32_t kMaxColumnReferences = 128;
    // +144: where the referenced-field string starts.
    static constexpr int32_t kReferencedFieldsAt = 144;

    // +2(s - 1), word: head of the screening-test chain of segment s (1 ... 64).
    int16_t screeningChain(int32_t s) const { return getIndexed<int16_t>(-2, 2, s, 1, 64); }
    void setScreeningChain(int32_t s, int16_t v) { setIndexed<int16_t>(-2, 2, s, 1, 64, v); }
    // +128, int32: next free word of the test area (at most 1536).
    int32_t testWordsUsed() const { return get<int32_t, 128>(); }
    void setTestWordsUsed(int32_t v) { set<int32_t, 128>(v); }
    // +132, int32: head of the TOTAL-test chain (non-zero: notice 10222 after
    // the report; the print pass's compiled total tests).
    int32_t totalTestChain() const { return get<int32_t, 132>(); }
    void setTotalTestChain(int32_t v) { set<int32_t, 132>(v); }
    // +136, word: count of total tests (non-zero: look-ahead order of the print
    // pass).
    int16_t totalTestCount() const { return get<int16_t, 136>(); }
    void setTotalTestCount(int16_t v) { set<int16_t, 136>(v); }
    // +140, int32: words of the referenced-field bit string.
    int32_t referencedWords() const { return get<int32_t, 140>(); }
    void setReferencedWords(int32_t v) { set<int32_t, 140>(v); }
    // +144, bit string: referenced fields (bit f = field f); the start of the
    // retrieval state area handed to FINIT.
    std::span<std::byte> referencedFields() const { return area<144, kReferencedBytes>(); }
    bool fieldReferenced(int32_t f) const { return bit<144, kReferencedBytes>(f); }
    void setFieldReferenced(int32_t f, bool on) { setBit<144, kReferencedBytes>(f, on); }
    // Zeroes the first count bytes of the string.
    void clearReferencedFields(int32_t count) { zeroBytes(144, count); }
    // +526 + 2t, word: word t (1 ... 1536) of the test area.
    int16_t testWord(int32_t t) const { return getIndexed<int16_t>(526, 2, t, 1, kTestAreaWords); }
    void setTestWord(int32_t t, int16_t v) { setIndexed<int16_t>(526, 2, t, 1, kTestAreaWords, v); }
    // The bytes of test words t ... t + count - 1; empty outside the test area.
    std::span<std::byte> testWords(int32_t t, int32_t count) const
    {
        if (t < 1 || count < 1 || int64_t{t} + count - 1 > kTestAreaWords)
            return {};
        return bytes(526 + 2 * int64_t{t}, 2 * int64_t{count});
    }
    // The screening node at test word t (1 ... 1536).
    SCRNODE testNode(int32_t t) const
    {
        if (!valid() || t < 1 || t > kTestAreaWords)
            return SCRNODE{};
        return SCRNODE{origin() + 526 + 2 * t};
    }
    // The bytes from test word 1 to the end of the block, as the generic read
    // routine takes them.
    std::span<std::byte> testAreaOnward() const { return bytes(528, kSize - 528); }
    // +3600, 8-byte bit string: segments of the ALL prefix and ALL setting.
    std::span<std::byte> allSegments() const { return area<3600, 8>(); }
    // +3608, 8-byte bit string: segments with INCLUDES/EXCLUDES tests.
    std::span<std::byte> includesSegments() const { return area<3608, 8>(); }

    // +3616, 32-byte bit string: option bits (bit = PAGCNT's option bit number).
    bool optionBit(int32_t n) const { return bit<3616, 32>(n); }
    void setOptionBit(int32_t n, bool on) { setBit<3616, 32>(n, on); }
    // +3648, int32: index of the first column reference (0 = none).
    int32_t columnReferenceHead() const { return get<int32_t, 3648>(); }
    void setColumnReferenceHead(int32_t v) { set<int32_t, 3648>(v); }
    // Reference e (1 ... 128) at +3648 + 4e: word display column (rewritten to
    // the column's locator offset), word index of the next reference.
    int16_t referenceColumn(int32_t e) const { return getIndexed<int16_t>(3648, 4, e, 1, kMaxColumnReferences); }
    void setReferenceColumn(int32_t e, int16_t v) { setIndexed<int16_t>(3648, 4, e, 1, kMaxColumnReferences, v); }
    int16_t referenceNext(int32_t e) const { return getIndexed<int16_t>(3650, 4, e, 1, kMaxColumnReferences); }
    void setReferenceNext(int32_t e, int16_t v) { setIndexed<int16_t>(3650, 4, e, 1, kMaxColumnReferences, v); }
};

}  // namespace zolva::engine
