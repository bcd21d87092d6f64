// A screening node of the retrieval state's test area: one test of a
// segment's screening chain, or the node that runs the segment's computed
// fields.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// Node t starts at test word t; the largest node (a native evaluation node)
// takes 18 words. A value-list test is followed elsewhere by its values.
class SCRNODE : public ByteView<0, 36> {
public:
    using ByteView::ByteView;

    static constexpr uint8_t kValueListTest = 1;
    static constexpr uint8_t kEvaluationNode = 15;
    static constexpr uint8_t kNativeEvaluationNode = 16;
    // Words of an evaluation node and of a native evaluation node.
    static constexpr int32_t kEvaluationWords = 8;
    static constexpr int32_t kNativeEvaluationWords = 18;
    static_assert(2 * kNativeEvaluationWords == kHigh);

    // +0, word: field number.
    int16_t field() const { return get<int16_t, 0>(); }
    void setField(int16_t v) { set<int16_t, 0>(v); }
    // +2, byte: the kind of node.
    uint8_t kind() const { return get<uint8_t, 2>(); }
    void setKind(uint8_t v) { set<uint8_t, 2>(v); }
    // +4, word: number of values (value-list test).
    int16_t valueCount() const { return get<int16_t, 4>(); }
    void setValueCount(int16_t v) { set<int16_t, 4>(v); }
    // +6, word: the field's value offset, set by the retrieval set-up.
    int16_t valueOffset() const { return get<int16_t, 6>(); }
    void setValueOffset(int16_t v) { set<int16_t, 6>(v); }
    // +8, byte: value length - 1 (value-list test).
    int32_t valueLength() const { return get<uint8_t, 8>() + 1; }
    // +9, 3 bytes: arena offset of the node's data: the value list, or the
    // segment's computed chain (evaluation nodes).
    ArenaOffset dataAddress() const { return get<uint8_t, 9>() | get<uint8_t, 10>() << 8 | get<uint8_t, 11>() << 16; }
    void setDataAddress(ArenaOffset v)
    {
        set<uint8_t, 9>(static_cast<uint8_t>(v & 0xFF));
        set<uint8_t, 10>(static_cast<uint8_t>((v >> 8) & 0xFF));
        set<uint8_t, 11>(static_cast<uint8_t>((v >> 16) & 0xFF));
    }
    // +12, word: the next node of the chain (0 = the last).
    int16_t link() const { return get<int16_t, 12>(); }
    void setLink(int16_t v) { set<int16_t, 12>(v); }

    // Native evaluation node: +16 / +20, arena offsets of the segment entry's
    // first and last field words; +28 of the FORVAL block; +32 of FLDTAB +56.
    void setFirstFieldAddress(ArenaOffset v) { set<int32_t, 16>(v); }
    void setLastFieldAddress(ArenaOffset v) { set<int32_t, 20>(v); }
    void setValueBlockAddress(ArenaOffset v) { set<int32_t, 28>(v); }
    void setFieldTableAddress(ArenaOffset v) { set<int32_t, 32>(v); }
};

}  // namespace zolva::engine
