// The nodes of a WHERE expression tree in the arena and their 16-byte
// descriptors: every address an arena offset.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// A descriptor: its kind, a sub-code (a constant's type, a relation's index,
// a value file's number), a text constant's length, the constant's offset
// from the node's text base and a field reference's number.
class TREDSC : public BlockView<16> {
public:
    using BlockView::BlockView;
    // +0, +1, +2, byte: kind, sub-code, text length - 1 (255 when longer).
    uint8_t kind() const { return get<uint8_t, 0>(); }
    uint8_t subCode() const { return get<uint8_t, 1>(); }
    int32_t textLength() const { return get<uint8_t, 2>() + 1; }
    // +6, word: offset of the constant from the node's text base.
    int16_t constantOffset() const { return get<int16_t, 6>(); }
    // +10, word: number of the field referenced.
    int16_t field() const { return get<int16_t, 10>(); }
};

// A tree node of 40 bytes; a subtree's nodes lie before its root.
class TRENODE : public BlockView<40> {
public:
    using BlockView::BlockView;

    static constexpr int16_t kAndFlag = 0x100;

    // +0 / +4 / +8: parent (0 at the root), first child, next sibling.
    ArenaOffset parent() const { return get<int32_t, 0>(); }
    ArenaOffset child() const { return get<int32_t, 4>(); }
    ArenaOffset sibling() const { return get<int32_t, 8>(); }
    // +12: the node's descriptor.
    ArenaOffset descriptor() const { return get<int32_t, 12>(); }
    // +16, byte: mark bits.
    uint8_t marks() const { return get<uint8_t, 16>(); }
    void setMarks(uint8_t v) { set<uint8_t, 16>(v); }
    // +22, word: flags (kAndFlag on an AND node).
    int16_t flags() const { return get<int16_t, 22>(); }
    // +24: text base of the constants.
    ArenaOffset textBase() const { return get<int32_t, 24>(); }
    // +32 / +36, int32: code offsets of the subtree's start and behind its end.
    int32_t codeStart() const { return get<int32_t, 32>(); }
    int32_t codeEnd() const { return get<int32_t, 36>(); }
};

}  // namespace zolva::engine
