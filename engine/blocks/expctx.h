// EXPCTX (slot 8), the expression-compile context: the lexer's token data
// and the compile mode shared by the computed-field and WHERE compilers.
#pragma once

#include "engine/blocks/block_view.h"

namespace zolva::engine {

// The compile mode (+20) and the failure reason (+36) are words. The WHERE
// compiler writes them as int32, but an int32 at +36 would overwrite the
// lexer's reader status at +38, so every writer stores the word.
class EXPCTX : public BlockView<296> {
public:
    static constexpr int kSlot = 8;
    using BlockView::BlockView;

    static constexpr int32_t kTokenTextLength = 256;

    // +20, word: compile mode |m| (3 verb COMPUTE or WHERE TOTAL, 4 ACROSS
    // COMPUTE, 6 under a sort phrase, 7 FOR RECAP, 12 WHERE on records).
    int16_t compileMode() const { return get<int16_t, 20>(); }
    void setCompileMode(int16_t v) { set<int16_t, 20>(v); }
    // +30, word: token length; +32 token class (3 = number); +34 token code.
    int16_t tokenLength() const { return get<int16_t, 30>(); }
    void setTokenLength(int16_t v) { set<int16_t, 30>(v); }
    int16_t tokenClass() const { return get<int16_t, 32>(); }
    void setTokenClass(int16_t v) { set<int16_t, 32>(v); }
    int16_t tokenCode() const { return get<int16_t, 34>(); }
    void setTokenCode(int16_t v) { set<int16_t, 34>(v); }
    // +36, word: reason of a failed compilation (5, 61, 62, 246) = the message
    // number handed to the lexer's re-read service.
    int16_t failureReason() const { return get<int16_t, 36>(); }
    void setFailureReason(int16_t v) { set<int16_t, 36>(v); }
    // +38, word: reader status (1 nothing usable, read again; 2 the request
    // ended; 4 the statement ended).
    int16_t readerStatus() const { return get<int16_t, 38>(); }
    void setReaderStatus(int16_t v) { set<int16_t, 38>(v); }
    // +40, 256 characters: the token text.
    std::string_view tokenText() const { return text<40, kTokenTextLength>(); }
    void setTokenText(std::string_view v) { setText<40, kTokenTextLength>(v); }
};

}  // namespace zolva::engine
