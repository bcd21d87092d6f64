// OUTKND (slot 21): the output kind of the request and the words the HOLD
// options and the ZOLVA load take from the command that runs the request.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

class OUTKND : public BlockView<24> {
public:
    static constexpr int kSlot = 21;
    using BlockView::BlockView;

    static constexpr int16_t kScreen = 1;
    static constexpr int16_t kPrinter = 2;
    static constexpr int16_t kFile = 16;  // also the re-output of the last report

    // +0, word: output kind: 1 screen, 2 printer, 16 file output (and re-output),
    // 25, 26 and 32 special kinds.
    int16_t outputKind() const { return get<int16_t, 0>(); }
    void setOutputKind(int16_t v) { set<int16_t, 0>(v); }

    // +4, int32: command-context word; HOLD options in parse mode 0 are taken
    // only when it is 1 or 25.
    int32_t commandContext() const { return get<int32_t, 4>(); }
    void setCommandContext(int32_t v) { set<int32_t, 4>(v); }

    // +8 and +16, 8 characters each: the create word and the modify word that
    // the ZOLVA load writes into its procedure.
    std::string_view createWord() const { return text<8, 8>(); }
    void setCreateWord(std::string_view v) { setText<8, 8>(v); }
    std::string_view modifyWord() const { return text<16, 8>(); }
    void setModifyWord(std::string_view v) { setText<16, 8>(v); }
};

}  // namespace zolva::engine
