// The expression lexer: tokens of the expression grammar read from the word
// reader's line, the reader left behind what was read.
#include "platform/engine/common_lexer.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/expctx.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/scratch_blocks.h"
#include "platform/engine/common_expression.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace zolva::engine {

namespace {

constexpr int32_t kAreaLength = REQSTS::kLineAreaLength;

// A reading place in the line area: the next character and where the line ends.
struct Place {
    int32_t position = 0;
    int32_t end = 0;
    bool operator==(const Place&) const = default;
};

struct LexerState {
    Place mirrored;  // what slot 28 +0/+4 and REQSTS +160/+156 were last set to
    bool mirrorSet = false;
    bool written = false;  // mirrored holds what REQSTS was last set to
    bool hasLast = false;  // a token can be given back
    Place lastStart;       // where the last token began
    Place lastAfter;       // where reading stood after it
};

LexerState& state()
{
    static LexerState s;
    return s;
}

int32_t scratchWord(const ForRowScratch& scratch, int64_t offset)
{
    int32_t value = 0;
    const auto b = scratch.bytes(offset, 4);
    if (!b.empty())
        std::memcpy(&value, b.data(), sizeof value);
    return value;
}

void setScratchWord(ForRowScratch& scratch, int64_t offset, int32_t value)
{
    const auto b = scratch.bytes(offset, 4);
    if (!b.empty())
        std::memcpy(b.data(), &value, sizeof value);
}

// The place the reader's fields describe, kept inside the line area. A
// position of 1 in front of a non-blank first character means nothing was
// read yet, as the word reader takes it.
Place placeOf(int64_t position, int64_t unread, std::string_view line)
{
    const int64_t start = std::clamp<int64_t>(position, 0, kAreaLength);
    const int64_t end = std::clamp<int64_t>(position + unread, start, kAreaLength);
    Place p{static_cast<int32_t>(start), static_cast<int32_t>(end)};
    if (p.position == 1 && p.end > 1 && !line.empty() && line[0] != ' ')
        p.position = 0;
    return p;
}

// Where the next token is read: the reader's place, unless slot 28 was set
// back by hand since the lexer last wrote it.
Place currentPlace(const REQSTS& reqsts)
{
    const LexerState& s = state();
    const ForRowScratch scratch = engineBlock<ForRowScratch>();
    if (s.mirrorSet && scratch.valid()) {
        const Place hand{scratchWord(scratch, 0), scratchWord(scratch, 0) + scratchWord(scratch, 4)};
        if (!(hand == Place{s.mirrored.position, s.mirrored.end}))
            return placeOf(scratchWord(scratch, 0), scratchWord(scratch, 4), reqsts.lineText());
    }
    // The lexer's own place is taken as it is: a one-character token at the
    // line's start leaves position 1 with the rest of the line still to read.
    if (s.written && reqsts.readPosition() == s.mirrored.position &&
        reqsts.readPosition() + reqsts.unreadCount() == s.mirrored.end)
        return s.mirrored;
    return placeOf(reqsts.readPosition(), reqsts.unreadCount(), reqsts.lineText());
}

// Leaves the reader (and the slot 28 mirror) at a place.
void putPlace(REQSTS& reqsts, Place p)
{
    reqsts.setReadPosition(p.position);
    reqsts.setUnreadCount(p.end - p.position);
    ForRowScratch scratch = engineBlock<ForRowScratch>();
    setScratchWord(scratch, 0, p.position);
    setScratchWord(scratch, 4, p.end - p.position);
    LexerState& s = state();
    s.mirrored = Place{p.position, p.end};
    s.mirrorSet = scratch.valid();
    s.written = true;
}

void setToken(EXPCTX& ctx, int16_t tokenClass, int16_t code, std::string_view text, int16_t status)
{
    const auto length = std::min<size_t>(text.size(), std::numeric_limits<int16_t>::max());
    ctx.setTokenLength(static_cast<int16_t>(length));
    ctx.setTokenClass(tokenClass);
    ctx.setTokenCode(code);
    ctx.setTokenText(text.substr(0, std::min<size_t>(text.size(), EXPCTX::kTokenTextLength)));
    ctx.setReaderStatus(status);
}

// The request ended: no token, and nothing to give back.
void requestEnded(EXPCTX& ctx)
{
    setToken(ctx, kLexClassNone, 0, {}, kLexRequestEnded);
    state().hasLast = false;
}

// Moves p past blanks to the next token, fetching request lines through the
// word reader when the line is used up (its first word read and given back).
// False when the request or the FILE part ended.
bool skipToToken(REQSTS& reqsts, Place& p, std::string& line)
{
    for (;;) {
        while (p.position < p.end && line[static_cast<size_t>(p.position)] == ' ')
            ++p.position;
        if (p.position < p.end)
            return true;
        putPlace(reqsts, p);
        rtNextWord();
        if (reqsts.wordLength() == 0)
            return false;
        rtUnreadWord();
        line.assign(reqsts.lineText());
        line.resize(static_cast<size_t>(kAreaLength), ' ');
        p = placeOf(reqsts.readPosition(), reqsts.unreadCount(), line);
    }
}

bool isNameDelimiter(char c)
{
    return std::string_view(" (),/=;'\"").find(c) != std::string_view::npos;
}

struct Mapped {
    int16_t tokenClass;
    int16_t code;
    int16_t status;
};

Mapped mapKind(TokenKind kind)
{
    switch (kind) {
        case TokenKind::Name:
            return {kLexClassName, 0, kLexToken};
        case TokenKind::Number:
            return {kLexClassNumber, 0, kLexToken};
        case TokenKind::Text:
            return {kLexClassLiteral, 0, kLexToken};
        case TokenKind::Semicolon:
            return {kLexClassOperator, kLexSemicolon, kLexStatementEnded};
        case TokenKind::Plus:
            return {kLexClassOperator, kLexPlus, kLexToken};
        case TokenKind::Minus:
            return {kLexClassOperator, kLexMinus, kLexToken};
        case TokenKind::Star:
            return {kLexClassOperator, kLexStar, kLexToken};
        case TokenKind::Slash:
            return {kLexClassOperator, kLexSlash, kLexToken};
        case TokenKind::Power:
            return {kLexClassOperator, kLexPower, kLexToken};
        case TokenKind::Concat:
            return {kLexClassOperator, kLexConcat, kLexToken};
        case TokenKind::Eq:
            return {kLexClassOperator, kLexEqual, kLexToken};
        case TokenKind::Ne:
            return {kLexClassOperator, kLexNotEqual, kLexToken};
        case TokenKind::Lt:
            return {kLexClassOperator, kLexLess, kLexToken};
        case TokenKind::Gt:
            return {kLexClassOperator, kLexGreater, kLexToken};
        case TokenKind::Le:
            return {kLexClassOperator, kLexLessEqual, kLexToken};
        case TokenKind::Ge:
            return {kLexClassOperator, kLexGreaterEqual, kLexToken};
        case TokenKind::LeftParen:
            return {kLexClassOperator, kLexLeftParen, kLexToken};
        case TokenKind::RightParen:
            return {kLexClassOperator, kLexRightParen, kLexToken};
        case TokenKind::Comma:
            return {kLexClassOperator, kLexComma, kLexToken};
        case TokenKind::End:
        case TokenKind::Error:
            break;
    }
    return {kLexClassNone, kLexUnknown, kLexNothingUsable};
}

// LEXGET and LEXGTF; asName reads a name up to the next delimiter.
void readToken(bool asName)
{
    REQSTS reqsts = engineBlock<REQSTS>();
    EXPCTX ctx = engineBlock<EXPCTX>();
    if (!reqsts.valid() || !ctx.valid())
        return;
    std::string line(reqsts.lineText());
    line.resize(static_cast<size_t>(kAreaLength), ' ');
    Place p = currentPlace(reqsts);
    if (!skipToToken(reqsts, p, line)) {
        requestEnded(ctx);
        return;
    }

    const Place start = p;
    const std::string_view rest(line.data() + p.position, static_cast<size_t>(p.end - p.position));
    Token token;
    size_t consumed = 0;
    if (asName && !isNameDelimiter(rest[0])) {
        while (consumed < rest.size() && !isNameDelimiter(rest[consumed])) {
            token.text.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(rest[consumed]))));
            ++consumed;
        }
        token.kind = TokenKind::Name;
    } else {
        ExpressionLexer lexer(rest);
        token = lexer.next();
        consumed = std::max<size_t>(lexer.offset(), 1);
    }
    p.position += static_cast<int32_t>(consumed);
    // As the word reader does, the blank behind the token is read too.
    if (p.position < p.end && line[static_cast<size_t>(p.position)] == ' ')
        ++p.position;

    // END or RUN as a whole word is the end of the request: the reader takes it.
    if (token.kind == TokenKind::Name && (token.text == "END" || token.text == "RUN") &&
        (start.position == 0 || line[static_cast<size_t>(start.position) - 1] == ' ') &&
        (p.position >= p.end || line[static_cast<size_t>(p.position)] == ' ')) {
        putPlace(reqsts, start);
        rtNextWord();
        if (reqsts.wordLength() == 0) {
            putPlace(reqsts, placeOf(reqsts.readPosition(), reqsts.unreadCount(), reqsts.lineText()));
            requestEnded(ctx);
            return;
        }
        rtUnreadWord();  // not the end after all: read it as a name
    }

    const Mapped m = mapKind(token.kind);
    setToken(ctx, m.tokenClass, m.code, token.text, m.status);
    putPlace(reqsts, p);
    LexerState& s = state();
    s.hasLast = true;
    s.lastStart = start;
    s.lastAfter = p;
}

}  // namespace

void LEXINI()
{
    EXPCTX ctx = engineBlock<EXPCTX>();
    setToken(ctx, kLexClassNone, 0, {}, kLexToken);
    ctx.setFailureReason(0);
    LexerState& s = state();
    s.hasLast = false;
    REQSTS reqsts = engineBlock<REQSTS>();
    if (reqsts.valid())
        putPlace(reqsts, placeOf(reqsts.readPosition(), reqsts.unreadCount(), reqsts.lineText()));
}

void LEXGET()
{
    readToken(false);
}

void LEXGTF()
{
    readToken(true);
}

void LEXREP()
{
    EXPCTX ctx = engineBlock<EXPCTX>();
    REQSTS reqsts = engineBlock<REQSTS>();
    if (!ctx.valid() || !reqsts.valid())
        return;
    LexerState& s = state();
    // Only while reading still stands where the token left it.
    if (s.hasLast && currentPlace(reqsts) == s.lastAfter)
        putPlace(reqsts, s.lastStart);
    s.hasLast = false;
    if (const int32_t message = ctx.failureReason(); message != 0) {
        const auto length = static_cast<size_t>(std::clamp<int32_t>(ctx.tokenLength(), 0, EXPCTX::kTokenTextLength));
        rtMessage(message, ctx.tokenText().substr(0, length));
    }
}

}  // namespace zolva::engine
