// WHNCTL (slot 56): the WHEN-condition control of the sort phrases and the
// computed-field compiler.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

class WHNCTL : public BlockView<52> {
public:
    static constexpr int kSlot = 56;
    using BlockView::BlockView;

    // +0, int32: 1 while a WHEN condition is compiled.
    int32_t compiling() const { return get<int32_t, 0>(); }
    void setCompiling(int32_t v) { set<int32_t, 0>(v); }
    // +4, int32: number of WH@@@ fields made (cleared per request).
    int32_t whenFieldCount() const { return get<int32_t, 4>(); }
    void setWhenFieldCount(int32_t v) { set<int32_t, 4>(v); }
    // +8, 12 characters: name of the condition's computed field; +20, int32:
    // its length.
    std::string_view fieldName() const { return text<8, 12>(); }
    void setFieldName(std::string_view v) { setText<8, 12>(v); }
    int32_t fieldNameLength() const { return get<int32_t, 20>(); }
    void setFieldNameLength(int32_t v) { set<int32_t, 20>(v); }
    // +28, int32: the condition's sort level.
    int32_t sortLevel() const { return get<int32_t, 28>(); }
    void setSortLevel(int32_t v) { set<int32_t, 28>(v); }
    // +30 + 2k, word: styled sub-heading count k (1, 2); they are the int32
    // +32 that the parser clears per request.
    int16_t styledSubheadCount(int32_t k) const { return getIndexed<int16_t>(30, 2, k, 1, 2); }
    void setStyledSubheadCount(int32_t k, int16_t v) { setIndexed<int16_t>(30, 2, k, 1, 2, v); }
    // +36, int32: non-zero = WHEN is allowed.
    int32_t whenAllowed() const { return get<int32_t, 36>(); }
    void setWhenAllowed(int32_t v) { set<int32_t, 36>(v); }
    // +48, int32: 4336, set by the parser.
    int32_t tableSize() const { return get<int32_t, 48>(); }
    void setTableSize(int32_t v) { set<int32_t, 48>(v); }

    // The parser's start of a request: +48 = 4336, +36 = 1, +4, +24, +32 = 0.
    void resetForRequest()
    {
        setTableSize(4336);
        setWhenAllowed(1);
        set<int32_t, 4>(0);
        set<int32_t, 24>(0);
        set<int32_t, 32>(0);
    }
};

}  // namespace zolva::engine
