// LVLBLK (slot 4): the level stack, the geometry of the work area WRKARE and
// the pool places of the settings copies saved by ON TABLE SET.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The output side calls it LVLBLK too. Its per-level word entries lie at
// +424 + 2(d - 1); the matrix set-up's "level words from +296" are these
// words, so the first 296 bytes and the words from +424 are cleared apart.
// With at most 64 levels the int32 entries (+24 ... +279), the page bits
// (+280 ... +295) and the words (+424 ... +551) never touch.
class LVLBLK : public BlockView<848> {
public:
    static constexpr int kSlot = 4;
    using BlockView::BlockView;

    static constexpr int32_t kMaxLevels = 64;
    // The matrix set-up clears the first 296 bytes when it ends.
    static constexpr int32_t kClearedByMatrixSetup = 296;

    // +0, int32: base count, the number of slices of the work area; the depth
    // goes back to it between request parts.
    int32_t baseCount() const { return get<int32_t, 0>(); }
    void setBaseCount(int32_t v) { set<int32_t, 0>(v); }

    // +4, int32: level-stack depth.
    int32_t depth() const { return get<int32_t, 4>(); }
    void setDepth(int32_t v) { set<int32_t, 4>(v); }

    // +8, int32: work base, the first 4-byte unit of the sort's part of WRKARE
    // (above its fixed byte areas).
    int32_t workBase() const { return get<int32_t, 8>(); }
    void setWorkBase(int32_t v) { set<int32_t, 8>(v); }

    // +20, int32: slice (page) size in 4-byte units.
    int32_t sliceSize() const { return get<int32_t, 20>(); }
    void setSliceSize(int32_t v) { set<int32_t, 20>(v); }

    // The top unit of the work area: base count x slice size + work base.
    int32_t workTop() const { return baseCount() * sliceSize() + workBase(); }

    // +24 + 4(d - 1), int32: the entry of level d (1 ... 64).
    int32_t levelEntry(int32_t d) const { return getIndexed<int32_t>(20, 4, d, 1, kMaxLevels); }
    void setLevelEntry(int32_t d, int32_t v) { setIndexed<int32_t>(20, 4, d, 1, kMaxLevels, v); }
    // Zeroes the entries of levels 1 ... count.
    void clearLevelEntries(int32_t count) { zeroBytes(24, 4 * int64_t{count}); }

    // +280 ... +295, bit string: pages that hold the indexed value list.
    bool indexedPage(int32_t page) const { return bit<280, 16>(page); }
    void setIndexedPage(int32_t page, bool on) { setBit<280, 16>(page, on); }

    // +424 + 2(d - 1), word: the word entry of level d (1 ... 64).
    int16_t levelWord(int32_t d) const { return getIndexed<int16_t>(422, 2, d, 1, kMaxLevels); }
    void setLevelWord(int32_t d, int16_t v) { setIndexed<int16_t>(422, 2, d, 1, kMaxLevels, v); }

    // +552, int32: block size in bytes of the sort's work file (one block fits
    // one page of the work area).
    int32_t blockSize() const { return get<int32_t, 552>(); }
    void setBlockSize(int32_t v) { set<int32_t, 552>(v); }

    // +572: arena offset of the first DEFINE record (records in the pool).
    ArenaOffset defineChain() const { return get<int32_t, 572>(); }
    void setDefineChain(ArenaOffset v) { set<int32_t, 572>(v); }

    // +576: arena offset of the chain of computed fields evaluated once per
    // request; the output side's "compiled computation program" that the HOLD
    // pass runs when the sort is skipped. 0 = none.
    static constexpr int32_t kOncePerRequestChainAt = 576;
    ArenaOffset oncePerRequestChain() const { return get<int32_t, kOncePerRequestChainAt>(); }
    void setOncePerRequestChain(ArenaOffset v) { set<int32_t, kOncePerRequestChainAt>(v); }

    // +580, int32: code position of compiled fields: the arena offset of the symbol entry LKCSA
    // reserved last (a field's code link is +24, the copy behind the entry's head).
    int32_t compiledCodePosition() const { return get<int32_t, 580>(); }
    void setCompiledCodePosition(int32_t v) { set<int32_t, 580>(v); }

    // +584, int32: first ACROSS-COMPUTE code link (cleared between parts).
    int32_t firstAcrossComputeLink() const { return get<int32_t, 584>(); }
    void setFirstAcrossComputeLink(int32_t v) { set<int32_t, 584>(v); }

    // +808, int32: 1 = run the engine's command step after the retrieval step
    // of a further pass.
    int32_t commandStepAfterPass() const { return get<int32_t, 808>(); }
    void setCommandStepAfterPass(int32_t v) { set<int32_t, 808>(v); }

    // +824 / +828: size and pool offset of the saved SETPAR (size 0 = none).
    int32_t savedSetparSize() const { return get<int32_t, 824>(); }
    void setSavedSetparSize(int32_t v) { set<int32_t, 824>(v); }
    PoolOffset savedSetparOffset() const { return get<int32_t, 828>(); }
    void setSavedSetparOffset(PoolOffset v) { set<int32_t, 828>(v); }

    // +840 / +844: pool offset and size of the saved SETOPT (offset first).
    PoolOffset savedSetoptOffset() const { return get<int32_t, 840>(); }
    void setSavedSetoptOffset(PoolOffset v) { set<int32_t, 840>(v); }
    int32_t savedSetoptSize() const { return get<int32_t, 844>(); }
    void setSavedSetoptSize(int32_t v) { set<int32_t, 844>(v); }
};

}  // namespace zolva::engine
