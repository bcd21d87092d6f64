// WRKARE (slot 5), the paged work area: the compilers' fixed byte areas in its
// first 64 KB, then the sort's slices in 4-byte units from the work base up.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The geometry the engine gives the work area (kept in LVLBLK +0, +8, +20,
// +552): 64 slices of 8192 units (32 KB) above the first 64 KB, one work-file
// block per slice. Units are 1-based: unit u is bytes 4(u - 1) ... 4u - 1.
struct WorkAreaGeometry {
    static constexpr int32_t kWorkBase = 16385;  // first unit above the fixed areas
    static constexpr int32_t kSliceUnits = 8192;
    static constexpr int32_t kSlices = 64;
    static constexpr int32_t kBlockBytes = 4 * kSliceUnits;
    static constexpr int32_t kTopUnit = kSlices * kSliceUnits + kWorkBase;
    static constexpr int32_t kBytes = 4 * kTopUnit;
};

// The output side's areas of the work area (matrix pages, key rows,
// accumulator cells, level slices, reserve row, presence strings, kept empty
// locators) are all placed in the sort's part by the sort set-up and named in
// SRTBLK; only the fixed byte areas below have names here.
class WRKARE : public BlockView<WorkAreaGeometry::kBytes> {
public:
    static constexpr int kSlot = 5;
    using BlockView::BlockView;

    static constexpr int32_t kCodeAreaBytes = 16384;
    static constexpr int32_t kScratchBytes = 8192;

    // Unit u (1-based, 4 bytes) of the work area; outside the area reads 0.
    int32_t unit(int32_t u) const { return getIndexed<int32_t>(-4, 4, u, 1, WorkAreaGeometry::kTopUnit); }
    void setUnit(int32_t u, int32_t v) { setIndexed<int32_t>(-4, 4, u, 1, WorkAreaGeometry::kTopUnit, v); }
    // Units first ... first + count - 1 as bytes; empty when not all inside.
    std::span<std::byte> units(int32_t first, int32_t count) const
    {
        return bytes(4 * (int64_t{first} - 1), 4 * int64_t{count});
    }

    // +272: path code of the retrieval path builder (WHERE compiler).
    std::span<std::byte> pathCode() const { return area<272, 512>(); }
    // +784, word: the evaluation segment the WHERE compiler found.
    int16_t evaluationSegment() const { return get<int16_t, 784>(); }
    void setEvaluationSegment(int16_t v) { set<int16_t, 784>(v); }

    // +912, 24 bytes: the compile header, cleared before each compilation.
    std::span<std::byte> compileHeader() const { return area<912, 24>(); }
    void clearCompileHeader() { zeroBytes(912, 24); }
    // +920, 8 characters: the request file's name.
    std::string_view compileFileName() const { return text<920, 8>(); }
    void setCompileFileName(std::string_view v) { setText<920, 8>(v); }
    // +930, word: int32 words of a field bit string.
    int16_t bitStringWords() const { return get<int16_t, 930>(); }
    void setBitStringWords(int16_t v) { set<int16_t, 930>(v); }
    // +932, word: the compile mode |m|.
    int16_t compileMode() const { return get<int16_t, 932>(); }
    void setCompileMode(int16_t v) { set<int16_t, 932>(v); }

    // +5032, 16384 bytes: the Polish-code area (the expression control record).
    std::span<std::byte> codeArea() const { return area<5032, kCodeAreaBytes>(); }
    // +5040, word: size of the code area; +5042, word: its mode.
    int16_t codeAreaSize() const { return get<int16_t, 5040>(); }
    void setCodeAreaSize(int16_t v) { set<int16_t, 5040>(v); }
    int16_t codeAreaMode() const { return get<int16_t, 5042>(); }
    void setCodeAreaMode(int16_t v) { set<int16_t, 5042>(v); }
    // +5048, word: head of the chain of references (twice the first link).
    int16_t referenceChainHead() const { return get<int16_t, 5048>(); }
    void setReferenceChainHead(int16_t v) { set<int16_t, 5048>(v); }
    // +5036 + 2k / +5044 + 2k, word: column and next link of reference link k.
    int16_t referenceColumn(int32_t k) const { return getIndexed<int16_t>(5036, 2, k, 1, 8000); }
    void setReferenceColumn(int32_t k, int16_t v) { setIndexed<int16_t>(5036, 2, k, 1, 8000, v); }
    int16_t referenceNext(int32_t k) const { return getIndexed<int16_t>(5044, 2, k, 1, 8000); }
    void setReferenceNext(int32_t k, int16_t v) { setIndexed<int16_t>(5044, 2, k, 1, 8000, v); }
    // +5050, word: the code level.
    int16_t codeLevel() const { return get<int16_t, 5050>(); }
    void setCodeLevel(int16_t v) { set<int16_t, 5050>(v); }

    // +57344, 8 KB: scratch buffer at the end of the first 64 KB.
    std::span<std::byte> scratch() const { return area<57344, kScratchBytes>(); }
};

}  // namespace zolva::engine
