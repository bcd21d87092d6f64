// The computed-field compiler services: COMPUTE left sides and right sides compiled into the
// code area, the symbol entries and code lists of compiled code in the work pool, and the
// evaluation of compiled fields over the values in their value slots.
#include "platform/engine/common_compiler.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/packed_decimal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/blocks/block_view.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/expctx.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/whrsta.h"
#include "engine/blocks/work_pool.h"
#include "engine/blocks/wrkare.h"
#include "platform/engine/common_expression.h"
#include "platform/engine/common_lexer.h"
#include "platform/engine/common_phrases.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_values.h"
#include "platform/engine/screening.h"
#include "platform/win/names.h"

namespace zolva::engine {

// ---------------------------------------------------------------------------------------------
// The control record.

int16_t CodeRecord::wordAt(int64_t at) const
{
    // A word that does not lie wholly inside the record reads as 0, so a caller with an empty or
    // short record needs no range test of its own.
    const auto b = area(at, 2);
    return b.empty() ? int16_t{0} : loadLittle<int16_t>(b.data());
}

void CodeRecord::setWordAt(int64_t at, int16_t v)
{
    // A write outside the record is dropped without notice. Callers that have to know test the
    // area first, as addReference does.
    if (const auto b = area(at, 2); !b.empty())
        storeLittle<int16_t>(b.data(), v);
}

int32_t CodeRecord::int32At(int64_t at) const
{
    const auto b = area(at, 4);
    return b.empty() ? 0 : loadLittle<int32_t>(b.data());
}

void CodeRecord::setInt32At(int64_t at, int32_t v)
{
    if (const auto b = area(at, 4); !b.empty())
        storeLittle<int32_t>(b.data(), v);
}

std::span<std::byte> CodeRecord::area(int64_t at, int64_t count) const
{
    // The range is checked before the casts to size_t, which would turn a negative offset into a
    // huge one. In a record of 100 bytes, offset 98 with count 2 is granted and offset 99 with
    // count 2 gives an empty span.
    if (at < 0 || count < 0 || at + count > static_cast<int64_t>(bytes_.size()))
        return {};
    return bytes_.subspan(static_cast<size_t>(at), static_cast<size_t>(count));
}

bool CodeRecord::usesField(int32_t f) const
{
    // One bit stands for each field number. RequestNames looks here first, so that a field met
    // several times in an expression is entered once.
    return testBit(area(kUsedFieldsOffset, kUsedFieldsBytes), f);
}

void CodeRecord::setUsesField(int32_t f)
{
    changeBit(area(kUsedFieldsOffset, kUsedFieldsBytes), f, true);
}

bool CodeRecord::addReference(int16_t field, int16_t column)
{
    // Walk to the chain's end; links that are no reference record end it.
    int32_t last = 0;
    int32_t count = 0;
    // The head holds a byte offset while the links inside the records hold half of one, so only
    // the head is halved. The limit on count ends the walk even if the chain loops.
    for (int32_t k = referenceHead() / 2; isReferenceLink(k) && count < kMaxReferences; k = referenceNext(k)) {
        last = k;
        ++count;
    }
    if (count >= kMaxReferences)
        return false;
    // Records are laid out in the order they are added, so the number in the chain gives the free
    // place: with two chained, the new one starts two record lengths after kReferenceOffset. This
    // holds as long as no record is taken out singly.
    const int32_t at = kReferenceOffset + count * kReferenceBytes;
    const int32_t k = at / 2;
    const auto record = area(at, kReferenceBytes);
    if (record.empty())
        return false;
    // Clears the link word at byte 12 too, which must not keep an old value now that this record
    // is the chain's tail.
    std::fill(record.begin(), record.end(), std::byte{0});
    setWordAt(at, field);
    setWordAt(at + 4, column);
    // last is still 0 only when the walk met no record, so the new one becomes the head; otherwise
    // the old tail is linked to it.
    if (last == 0)
        setReferenceHead(static_cast<int16_t>(2 * k));
    else
        setWordAt(2 * int64_t{last} + 12, static_cast<int16_t>(k));
    return true;
}

std::span<const uint8_t> CodeRecord::code() const
{
    const int32_t length = codeLength();
    const auto b = area(kCodeOffset, length);
    // The length comes out of the record itself, so it is checked against the code room before any
    // byte is given out. A bad length yields no code rather than a shortened piece.
    if (length <= 0 || length > kCodeRoom || b.empty())
        return {};
    return {reinterpret_cast<const uint8_t*>(b.data()), b.size()};
}

bool CodeRecord::setCode(std::span<const uint8_t> code)
{
    const auto b = area(kCodeOffset, static_cast<int64_t>(code.size()));
    // Tested before anything is written, so code that is empty or too long leaves the earlier code
    // and its length in place.
    if (code.empty() || code.size() > static_cast<size_t>(kCodeRoom) || b.empty())
        return false;
    std::memcpy(b.data(), code.data(), code.size());
    setInt32At(kCodeLengthOffset, static_cast<int32_t>(code.size()));
    return true;
}

int32_t CodeRecord::usedBytes() const
{
    // The clamp keeps a stray length from making the record look shorter than its fixed part or
    // longer than its code room.
    return kCodeOffset + std::clamp(codeLength(), 0, kCodeRoom);
}

CodeRecord compileArea()
{
    // LHS writes the field number and result type into this shared area and GENPOL reads them from
    // it, so for a computed field the left side has to be compiled before the right side.
    const WRKARE wrkare = engineBlock<WRKARE>();
    return CodeRecord(wrkare.codeArea());
}

namespace {

constexpr size_t kNameLength = 12;
constexpr size_t kFormatLength = 8;
constexpr uint8_t kComputedKind = 8;

std::string_view trimmed(std::string_view text)
{
    // Blanks alone are removed, not tabs. The result points into the argument and must not outlive
    // it.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void fail(int32_t message, std::string_view insert)
{
    // Leaves both the message number and the error byte in the request block, so that callers only
    // have to add their own return code.
    REQSTS reqsts = engineBlock<REQSTS>();
    reqsts.setMessageNumber(message);
    rtMessage(message, insert);
    reqsts.setErrorByte(1);
}

bool isTextType(int32_t type)
{
    return type == kTypeAlpha || type == kTypeText7;
}

// The token the lexer gave last.
struct LexToken {
    int16_t tokenClass = 0;
    int16_t code = 0;
    int16_t status = 0;
    std::string text;
};

LexToken lexToken()
{
    const EXPCTX ctx = engineBlock<EXPCTX>();
    LexToken t;
    t.tokenClass = ctx.tokenClass();
    t.code = ctx.tokenCode();
    t.status = ctx.readerStatus();
    // The length is clamped to the fixed text area before it cuts the text. The text is then
    // copied, so a token held by a caller survives the next lexer call.
    const auto length = static_cast<size_t>(std::clamp<int32_t>(ctx.tokenLength(), 0, EXPCTX::kTokenTextLength));
    t.text.assign(ctx.tokenText().substr(0, length));
    return t;
}

// ---------------------------------------------------------------------------------------------
// The left side.

// Whether the word (and the one after it) begin a left side "NAME/FORMAT =" or "NAME =".
bool startsLeftSide(std::string_view word)
{
    // A quoted word is a literal and cannot name a field, even when it contains an equal sign.
    if (word.empty() || word.front() == '\'' || word.front() == '"')
        return false;
    const size_t equal = word.find('=');
    const size_t slash = word.find('/');
    // find gives the largest size_t for an absent character, so the smaller value is the end of
    // the name: 3 for PAY/D8=, 3 for PAY=. A 0 means the word starts with one of the two signs and
    // has no name.
    const size_t nameEnd = std::min(equal, slash);
    if (nameEnd == 0)
        return false;
    if (equal != std::string_view::npos)
        return true;
    // A word such as PAY/ is accepted without looking ahead; LHS checks the format that has to
    // follow.
    if (slash != std::string_view::npos && slash + 1 == word.size())
        return true;
    std::array<char, REQSTS::kWordAreaLength> next{};
    const int32_t length = rtLookAhead(next);
    if (length <= 0)
        return false;
    // After NAME/FORMAT only an equal sign will do. After a bare name a slash may come as well, as
    // in PAY / D8 =.
    if (slash != std::string_view::npos)
        return next[0] == '=';
    return next[0] == '=' || next[0] == '/';
}

}  // namespace

int32_t LHS()
{
    REQSTS reqsts = engineBlock<REQSTS>();
    CodeRecord record = compileArea();
    if (!reqsts.valid() || !record.valid())
        return kCompileError;
    rtNextWord();
    const std::string_view word = reqsts.word();
    if (word.empty() || !startsLeftSide(word))
        return kCompileNoText;
    // The word was read only to test it. The lexer has to begin at the same place, since it splits
    // the name, slash, format and equal sign itself.
    rtUnreadWord();

    LEXGTF();
    const LexToken name = lexToken();
    if (name.tokenClass != kLexClassName || name.text.empty()) {
        fail(msg::kComputeEqual, name.text);
        return kCompileError;
    }
    if (name.text.size() > kNameLength) {
        fail(msg::kComputeName, name.text);
        return kCompileError;
    }
    // Stands unless a slash follows the name. For PAY = the next token is already the equal sign;
    // for PAY/D8 = it is the slash, and the equal sign is fetched after the format.
    std::string format(kDefaultComputeFormat);
    LEXGET();
    LexToken next = lexToken();
    if (next.tokenClass == kLexClassOperator && next.code == kLexSlash) {
        LEXGTF();
        const LexToken written = lexToken();
        // The written format is checked before rtDefineField runs, so a bad one is refused without
        // a field having been defined for it.
        if (written.tokenClass != kLexClassName || written.text.size() > kFormatLength ||
            !rtParseFormat(win::blankPadded(written.text, kFormatLength)).valid()) {
            fail(msg::kFormatNotRecognized, written.text);
            return kCompileError;
        }
        format = win::blankPadded(written.text, kFormatLength);
        LEXGET();
        next = lexToken();
    }
    if (next.tokenClass != kLexClassOperator || next.code != kLexEqual) {
        // Names the token found where the equal sign was due, or the field when that token has no
        // text.
        fail(msg::kComputeEqual, next.text.empty() ? name.text : next.text);
        return kCompileError;
    }

    const ParsedFormat parsed = rtParseFormat(format);
    const int32_t field = rtDefineField(win::blankPadded(name.text, kNameLength), format, 0, kComputedKind);
    if (field <= 0) {
        // rtDefineField issued its message; the error byte tells the request.
        reqsts.setErrorByte(1);
        return kCompileError;
    }
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    record.setField(static_cast<int16_t>(field));
    // GENPOL compares this with the type of the compiled expression, so a text expression for a
    // numeric field is refused when it is compiled.
    record.setResultType(isTextType(parsed.type) ? CodeRecord::kResultText : CodeRecord::kResultNumber);
    const auto descriptor = record.valueDescriptor();
    rtStoreFormatHead(descriptor, win::blankPadded(name.text, kNameLength), format, parsed);
    // The first four bytes of the descriptor take the offset of the new field's value slot. They
    // are stored after the format head so that this offset is what remains there.
    storeLittle<int32_t>(descriptor.data(), fldtab.field(field).valueOffset());
    return kCompileGoOn;
}

// ---------------------------------------------------------------------------------------------
// The right side.

namespace {

// The tokens of the engine's lexer, from the reader's position. Positions count the tokens,
// so that a refusal names the token it stopped at.
class ReaderTokens final : public TokenSource {
public:
    // With phraseWords, a statement phrase word after a complete expression ends it: a WHERE
    // test needs no ";" before the next phrase of the request.
    explicit ReaderTokens(bool phraseWords) : phraseWords_(phraseWords) {}

    Token next() override
    {
        Token t;
        // Past the end the parser gets default tokens at the last position and the lexer is not
        // called, so the text after a closing semicolon is not consumed.
        if (ended_) {
            t.position = static_cast<int32_t>(texts_.size());
            return t;
        }
        LEXGET();
        const LexToken lex = lexToken();
        // End marks are stored too, which keeps positions and texts in step: position 1 is
        // texts_[0], and textAt can name the token a refusal points to.
        texts_.push_back(lex.text);
        t.position = static_cast<int32_t>(texts_.size());
        t.text = lex.text;
        if (lex.status == kLexRequestEnded) {
            t.kind = TokenKind::End;
            ended_ = true;
        } else if (lex.status == kLexStatementEnded) {
            t.kind = TokenKind::Semicolon;
            ended_ = true;
        } else if (lex.status == kLexNothingUsable) {
            t.kind = TokenKind::Error;
        } else {
            switch (lex.tokenClass) {
                case kLexClassName:
                    t.kind = TokenKind::Name;
                    break;
                case kLexClassLiteral:
                    t.kind = TokenKind::Text;
                    break;
                case kLexClassNumber:
                    t.kind = TokenKind::Number;
                    t.number = std::strtod(lex.text.c_str(), nullptr);
                    break;
                case kLexClassOperator:
                    t.kind = operatorKind(lex.code);
                    break;
                default:
                    t.kind = TokenKind::Error;
                    break;
            }
        }
        return t;
    }
    size_t offset() const override { return texts_.size(); }
    bool endsExpression(const Token& token) override
    {
        if (!phraseWords_ || ended_ || statementPhrase(token.text) == 0)
            return false;
        // The word belongs to the next phrase of the request. Its text leaves the list, so that
        // positions again count the tokens of the expression alone.
        LEXREP();
        texts_.pop_back();
        return true;
    }

    // The text of the token at a position (1-based); empty when there is none.
    std::string_view textAt(int32_t position) const
    {
        if (position < 1 || position > static_cast<int32_t>(texts_.size()))
            return {};
        return texts_[static_cast<size_t>(position - 1)];
    }
    // Tells a right side with nothing in it from one that breaks off later; GENPOL treats the two
    // differently.
    bool endedAtFirst() const { return ended_ && texts_.size() == 1; }

private:
    static TokenKind operatorKind(int16_t code)
    {
        // A code without a case becomes an Error token, so an operator added to the lexer has to
        // be mapped here before an expression can use it.
        switch (code) {
            case kLexLeftParen:
                return TokenKind::LeftParen;
            case kLexRightParen:
                return TokenKind::RightParen;
            case kLexComma:
                return TokenKind::Comma;
            case kLexStar:
                return TokenKind::Star;
            case kLexSlash:
                return TokenKind::Slash;
            case kLexEqual:
                return TokenKind::Eq;
            case kLexPlus:
                return TokenKind::Plus;
            case kLexMinus:
                return TokenKind::Minus;
            case kLexPower:
                return TokenKind::Power;
            case kLexConcat:
                return TokenKind::Concat;
            case kLexNotEqual:
                return TokenKind::Ne;
            case kLexLess:
                return TokenKind::Lt;
            case kLexGreater:
                return TokenKind::Gt;
            case kLexLessEqual:
                return TokenKind::Le;
            case kLexGreaterEqual:
                return TokenKind::Ge;
            default:
                return TokenKind::Error;
        }
    }

    std::vector<std::string> texts_;
    bool phraseWords_ = false;
    bool ended_ = false;
};

// The request's field names: resolved as the phrases resolve a field word; every field used is
// marked in the record, and in the display-column modes chained as a reference.
class RequestNames final : public NameResolver {
public:
    RequestNames(CodeRecord& record, bool columnReferences) : record_(record), columnReferences_(columnReferences) {}

    bool resolve(std::string_view name, NameInfo& out) const override
    {
        // The whole name is tried first and split at an operator prefix only when no field has it,
        // so a field whose own name contains a dot is still found.
        int32_t field = rtFieldLookup(name, 0, 3);
        if (field <= 0)
            field = prefixedField(name);
        const FLDTAB fldtab = engineBlock<FLDTAB>();
        if (field <= 0 || field > std::min(fldtab.fieldCount(), FLDTAB::kMaxFields))
            return false;
        out.field = field;
        out.type = isTextType(fldtab.field(field).dataType()) ? ExprType::Text : ExprType::Number;
        // The reference is added together with the first mark, so UNITS + UNITS uses up one
        // reference record, not two.
        if (!record_.usesField(field)) {
            record_.setUsesField(field);
            if (columnReferences_)
                addReference(field);
        }
        return true;
    }

    bool referencesFull() const { return full_; }

    // A value file's records as values, read as the IF tests read them (screening.h SETFIL and
    // readValueRecord): a quoted record without its quotes, another cut to the field's display
    // length; trailing blanks do not count.
    int32_t valueFile(std::string_view name, ExprType type, int32_t field, std::vector<Value>& values) const override
    {
        if (SETFIL(win::blankPadded(name, 8)) != 0)
            return msg::kFileNotFound;
        const FLDTAB fldtab = engineBlock<FLDTAB>();
        const int32_t display = field > 0 && field <= std::min(fldtab.fieldCount(), FLDTAB::kMaxFields)
                                    ? fldtab.field(field).displayLength()
                                    : 0;
        // The buffer has kPolishTextLimit bytes at least, also when the field is unknown and its
        // display length counts as 0.
        std::vector<char> record(std::max<size_t>(static_cast<size_t>(std::max(display, 0)), kPolishTextLimit));
        int32_t message = 0;
        // A negative length ends the file. A length of 0 is a record like the others: it becomes
        // an empty text value, but is refused where numbers are wanted.
        for (int32_t length = readValueRecord(record); length >= 0; length = readValueRecord(record)) {
            std::string value(record.data(), static_cast<size_t>(length));
            if (!value.empty() && (value.front() == '\'' || value.front() == '"')) {
                // Only the same kind of quote closes the value, so an apostrophe inside double
                // quotes is kept. What follows the closing quote is dropped; without one, the rest
                // of the record is taken.
                const char quote = value.front();
                value.erase(0, 1);
                if (const auto close = value.find(quote); close != std::string::npos)
                    value.erase(close);
            } else if (display > 0) {
                value.resize(std::min(value.size(), static_cast<size_t>(display)));
            }
            while (!value.empty() && value.back() == ' ')
                value.pop_back();
            if (type == ExprType::Text) {
                values.push_back(Value::ofText(std::move(value)));
                continue;
            }
            const std::string number(trimmed(value));
            char* end = nullptr;
            const double n = std::strtod(number.c_str(), &end);
            // The whole record has to be a number. For 12A strtod stops at the A, end falls short
            // of the text's end and the record is refused; infinities and NaN are refused too.
            if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(n)) {
                message = msg::kValueNotSuitable;
                break;
            }
            values.push_back(Value::ofNumber(n));
        }
        // The break above leads here as well, so the file is closed after a bad record too. The
        // values read before it remain in the list.
        closeValueFile();
        return message;
    }

private:
    // A field written with a prefix operator (AVE.UNITS, PCT.CNT.UNITS): the value of the
    // display column that shows the field with that operator (for CNT. the column's own count
    // field), or the plain field when no column shows it so.
    static int32_t prefixedField(std::string_view name)
    {
        // The longest prefix comes first: taking 4 characters at once would split PCT.CNT.UNITS
        // into PCT. and CNT.UNITS. For AVE.UNITS, the characters at places 8 and 5 are no dots, so
        // the prefix is found at 4.
        for (const size_t length : {size_t{8}, size_t{5}, size_t{4}}) {
            if (name.size() <= length || name[length - 1] != '.')
                continue;
            const int32_t prefix = OPTPH(static_cast<int32_t>(length), name);
            if (prefix <= 0)
                continue;
            const int32_t field = rtFieldLookup(name.substr(length), 0, 3);
            // The operator was recognised but no field follows it. That settles the name as
            // unknown, and no shorter prefix is tried.
            if (field <= 0)
                return 0;
            const FLDTAB fldtab = engineBlock<FLDTAB>();
            const HOLDBLK holdblk = engineBlock<HOLDBLK>();
            const int32_t columns =
                std::clamp(holdblk.rowTotalColumns() + holdblk.dataColumnCount(), 0, HOLDBLK::kMaxColumns);
            // Runs from the last column down, so the latest one showing the field with this
            // operator wins. Names are compared too, because the column may hold another entry of
            // the same name; that entry is what is returned.
            for (int32_t j = columns; j >= 1; --j) {
                const int32_t shown = holdblk.columnField(j);
                if (holdblk.columnOperator(j) == prefix &&
                    (shown == field || (shown > 0 && fldtab.field(shown).name() == fldtab.field(field).name())))
                    return shown;
            }
            return field;
        }
        return 0;
    }

    // The column a field's value comes from: the latest display column that shows it, or 0
    // (the compiled column's own place) for the compiled field itself.
    void addReference(int32_t field) const
    {
        // Stays -1 when no display column shows the field. No reference is made then, and the
        // field is just marked as used.
        int16_t column = -1;
        if (field == record_.field()) {
            column = 0;
        } else {
            const HOLDBLK holdblk = engineBlock<HOLDBLK>();
            const int32_t columns =
                std::clamp(holdblk.rowTotalColumns() + holdblk.dataColumnCount(), 0, HOLDBLK::kMaxColumns);
            for (int32_t j = columns; j >= 1 && column < 0; --j)
                if (holdblk.columnField(j) == field)
                    column = static_cast<int16_t>(j);
        }
        // resolve is const, so a chain without room can only be noted in the mutable flag. GENPOL
        // asks for it after the compilation and refuses the code.
        if (column >= 0 && !record_.addReference(static_cast<int16_t>(field), column))
            full_ = true;
    }

    CodeRecord& record_;
    bool columnReferences_;
    mutable bool full_ = false;
};

}  // namespace

int32_t GENPOL()
{
    CodeRecord record = compileArea();
    if (!record.valid())
        return kCompileError;
    const int16_t mode = record.mode();
    // In these three modes a name also chains a reference to its display column; in the others it
    // is only marked as used.
    RequestNames names(record, mode == 3 || mode == 4 || mode == 6);
    ReaderTokens tokens(engineBlock<WHRSTA>().compiling() != 0);
    const CompileResult result = compileExpression(tokens, names);
    if (!result.ok) {
        // An end met at the first token is no error while the request itself goes on: there is
        // simply no right side. If the request has ended too, the same result is reported as
        // incomplete.
        if (result.message == msg::kIncomplete && tokens.endedAtFirst() && engineBlock<REQSTS>().endState() == 0)
            return kCompileNoText;  // ";" alone
        fail(result.message, tokens.textAt(result.position));
        return kCompileError;
    }
    // When the references are full the second test is skipped, so the new code is not copied into
    // the record.
    if (names.referencesFull() || !record.setCode(result.code)) {
        fail(msg::kNoWorkSpace, {});
        return kCompileError;
    }
    const bool text = result.type == ExprType::Text;
    // Both sides must be text or both numeric. The code is already in the record at this point, so
    // the error return is the caller's only sign that it must not be used.
    if (text != (record.resultType() == CodeRecord::kResultText)) {
        const FLDTAB fldtab = engineBlock<FLDTAB>();
        fail(msg::kValueNotSuitable, trimmed(fldtab.field(record.field()).name()));
        return kCompileError;
    }
    return kCompileGoOn;
}

// ---------------------------------------------------------------------------------------------
// Symbol entries and code lists in the work pool.

namespace {

// Marks of our pieces, so that a piece the pool gave to someone else is never taken for ours.
constexpr int32_t kNodeMark = 0x4153435A;     // symbol entry head
constexpr int32_t kElementMark = 0x4C53505A;  // code-list element
constexpr int32_t kElementBytes = 16;

// What is kept about a piece outside the pool: the name by which RLCSA finds it, the size needed
// to check and free it, and which of the two layouts it has.
struct Registered {
    std::string name;
    int32_t size = 0;
    bool node = false;
};

std::map<PoolOffset, Registered>& registry()
{
    static std::map<PoolOffset, Registered> entries;
    return entries;
}

// The values that LAST operands of a code saw at its previous evaluation, by the code's
// symbol entry.
using History = std::map<int32_t, Value>;
std::map<PoolOffset, History>& histories()
{
    // Keyed by pool offset like the registry. An offset can be given out again, so LKCSA and RLCSA
    // both drop the history kept under it.
    static std::map<PoolOffset, History> kept;
    return kept;
}

ArenaOffset poolBase()
{
    return engineSlots()[kWorkPoolSlot];
}

// Whether the piece at offset is still the one registered there.
bool stillOurs(PoolOffset offset, const Registered& entry)
{
    // The pool is asked first, so that the marks are read only from a piece at least as large as
    // the one registered.
    if (engineWorkPool().pieceSize(offset) < entry.size)
        return false;
    const std::byte* bytes = rtPoolPlace(offset, entry.size);
    if (bytes == nullptr)
        return false;
    // A symbol entry has its mark at byte 0 and its size at byte 4, and both are compared. A list
    // element has its mark at byte 12 and stores no size.
    const int32_t markAt = entry.node ? 0 : 12;
    return loadLittle<int32_t>(bytes + markAt) == (entry.node ? kNodeMark : kElementMark) &&
           (!entry.node || loadLittle<int32_t>(bytes + 4) == entry.size);
}

// The compiled code whose code link is link: the copy behind its symbol entry's head.
CodeRecord codeAt(ArenaOffset link, PoolOffset* nodeOut = nullptr)
{
    const ArenaOffset base = poolBase();
    // A code link points just behind the entry's head. Were the head 32 bytes and the base 1000,
    // link 1232 would lead to the entry at pool offset 200. Links that would give offset 0 or less
    // are refused.
    if (base == 0 || link <= base + CodeRecord::kHeadBytes)
        return {};
    const PoolOffset node = link - base - CodeRecord::kHeadBytes;
    // Set before the lookup, so it is filled even when no code is found. Callers have to test the
    // record before they use the node.
    if (nodeOut)
        *nodeOut = node;
    const auto found = registry().find(node);
    if (found == registry().end() || !found->second.node || !stillOurs(node, found->second))
        return {};
    std::byte* bytes = rtPoolPlace(node, found->second.size);
    if (bytes == nullptr)
        return {};
    const auto copy = std::span<std::byte>(bytes + CodeRecord::kHeadBytes,
                                           static_cast<size_t>(found->second.size - CodeRecord::kHeadBytes));
    // This is a view into the pool, not a copy: it holds only until RLCSA frees the piece, and
    // reads through it see the current bytes.
    return CodeRecord(copy);
}

}  // namespace

int32_t LSTPOL(std::string_view name, int32_t listKind, int32_t elementKind)
{
    PoolOffset offset = 0;
    std::byte* bytes = rtPoolTake(kElementBytes, offset);
    if (bytes == nullptr)
        return 0;
    storeLittle<int16_t>(bytes + 8, engineBlock<EXPCTX>().compileMode());
    storeLittle<int8_t>(bytes + 10, static_cast<int8_t>(listKind));
    storeLittle<int8_t>(bytes + 11, static_cast<int8_t>(elementKind));
    storeLittle<int32_t>(bytes + 12, kElementMark);
    registry()[offset] = Registered{win::blankPadded(name, 8), kElementBytes, false};
    // The place is counted in words of four bytes, so offset 64 is returned as 16. A return of 0
    // means that the pool had no room; unlike LKCSA, no message is issued for it.
    return offset / 4;
}

int32_t LKCSA(std::string_view name, int32_t size, int32_t mode)
{
    // The entry must at least hold its head, because codeAt subtracts kHeadBytes from this size to
    // get the length of the code behind it.
    if (size < CodeRecord::kHeadBytes || size > kWorkPoolBytes) {
        fail(msg::kNoWorkSpace, {});
        return 0;
    }
    PoolOffset offset = 0;
    std::byte* bytes = rtPoolTake(size, offset);
    if (bytes == nullptr) {
        fail(msg::kNoWorkSpace, {});
        return 0;
    }
    const std::string key = win::blankPadded(name, 8);
    // stillOurs compares the mark and the size with the registry. Without them codeAt would refuse
    // the entry and RLCSA would not free it.
    storeLittle<int32_t>(bytes, kNodeMark);
    storeLittle<int32_t>(bytes + 4, size);
    std::memcpy(bytes + 8, key.data(), 8);
    storeLittle<int16_t>(bytes + 16, static_cast<int16_t>(mode));
    registry()[offset] = Registered{key, size, true};
    // The pool may hand out an offset used before, and the LAST values of the code that was there
    // must not reach the new one.
    histories().erase(offset);
    // This is the position of the entry's head. A code link, as codeAt takes it, lies kHeadBytes
    // further on.
    engineBlock<LVLBLK>().setCompiledCodePosition(poolBase() + offset);
    return offset / 4;
}

void RLCSA(std::string_view name, int32_t, int32_t)
{
    const std::string key = win::blankPadded(name, 8);
    auto& entries = registry();
    // Symbol entries and list elements of the name go alike. The iterator is advanced by hand,
    // because erase invalidates the one for the removed entry and returns the next.
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.name != key) {
            ++it;
            continue;
        }
        // A piece that the pool has since given to someone else is neither cleared nor freed; only
        // its registration here is removed.
        if (stillOurs(it->first, it->second)) {
            // The mark goes first, so that a stale code link never reaches the freed bytes.
            if (std::byte* bytes = rtPoolPlace(it->first, it->second.size))
                std::memset(bytes, 0, static_cast<size_t>(it->second.size));
            rtPoolFree(it->second.size, it->first);
        }
        // Has to come before the erase, which destroys the key that is used here.
        histories().erase(it->first);
        it = entries.erase(it);
    }
}

int32_t ZBINS(int32_t value, int32_t depth)
{
    // A depth that is negative or already full comes back unchanged, which tells the caller that
    // nothing was stored. Entries count from 1: depth 0 fills entry 1 and returns 1.
    if (depth < 0 || depth >= LVLBLK::kMaxLevels)
        return depth;
    engineBlock<LVLBLK>().setLevelEntry(depth + 1, value);
    return depth + 1;
}

int32_t KVFAST(std::string_view text)
{
    const size_t blank = text.find(' ');
    // The position counts from 1, which leaves 0 free to mean that there is no blank: "AB C" gives
    // 3.
    return blank == std::string_view::npos ? 0 : static_cast<int32_t>(blank + 1);
}

void LUINIT(ArenaOffset) {}

// ---------------------------------------------------------------------------------------------
// Evaluation.

namespace {

int32_t packedDigits(int32_t length)
{
    // Each byte holds two digits except the last, whose low half is the sign: 4 bytes hold 7
    // digits.
    return 2 * length - 1;
}

double decodePacked(std::span<const std::byte> bytes, int32_t decimals)
{
    long double value = 0;
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        const int high = b >> 4;
        const int low = b & 0x0F;
        // A half byte above 9 is no decimal digit and counts as 9, so damaged data still gives a
        // bounded number.
        value = value * 10 + std::min(high, 9);
        // The low half of the last byte is the sign and is left out of the digits. The bytes 12 34
        // 5D with 2 decimals build up 12345 and end as -123.45.
        if (i + 1 < n)
            value = value * 10 + std::min(low, 9);
    }
    const int sign = n == 0 ? 0x0C : static_cast<uint8_t>(bytes[n - 1]) & 0x0F;
    // D and B mean minus; every other half byte is read as plus. An empty field was given C above
    // and so comes out as 0.
    if (sign == 0x0D || sign == 0x0B)
        value = -value;
    return static_cast<double>(value / std::pow(10.0L, decimals));
}

// A field's entry, its value slot and its type, when they are usable.
struct Slot {
    int16_t type = 0;
    int32_t decimals = 0;
    int32_t integerDigits = 0;  // an I format held packed (I10, I11): its width, else 0
    bool mayBeMissing = false;  // the field's values may be missing (MISSING=ON)
    std::span<std::byte> bytes;
};

bool slotOf(int32_t field, Slot& slot)
{
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    // The table's own count is held to kMaxFields, so a stray count does not admit a field number
    // beyond the table.
    if (field < 1 || field > std::min(fldtab.fieldCount(), FLDTAB::kMaxFields))
        return false;
    const FLDTAB::Field entry = fldtab.field(field);
    const int32_t length = entry.internalLength();
    if (length < 1)
        return false;
    slot.type = entry.dataType();
    slot.mayBeMissing = entry.mayBeMissing();
    // The span refers to the field's live value, so the same function serves reading and storing,
    // and a write through the slot changes the field itself.
    slot.bytes = engineBlock<FORVAL>().valueAt(entry.valueOffset(), length);
    if (slot.bytes.empty())
        return false;
    if (slot.type == kTypePacked || slot.type == kTypeZoned)
        slot.decimals = std::clamp<int32_t>(rtParseFormat(entry.formatText()).decimals, 0, 31);
    if (slot.type == kTypePacked && rtIsPackedIntegerFormat(entry.formatText()))
        slot.integerDigits = rtParseFormat(entry.formatText()).formatWidth;
    return true;
}

bool readSlot(const Slot& slot, Value& out)
{
    const std::span<const std::byte> b = slot.bytes;
    // A field that may be missing holds the missing value as the reader stores it.
    if (slot.mayBeMissing && isMissingValue(slot.type, b)) {
        out = Value::missing();
        return true;
    }
    switch (slot.type) {
        case kTypeInteger:
            // A slot shorter than its type is refused rather than read beyond its end; the other
            // fixed-size types do the same.
            if (b.size() < 4)
                return false;
            out = Value::ofNumber(loadLittle<int32_t>(b.data()));
            return true;
        case kTypeShort:
            if (b.size() < 2)
                return false;
            out = Value::ofNumber(loadLittle<int16_t>(b.data()));
            return true;
        case kTypeSingle: {
            if (b.size() < 4)
                return false;
            float f = 0;
            std::memcpy(&f, b.data(), sizeof f);
            // An infinity or NaN found in a slot is read as 0, so that it does not spread through
            // the expression.
            out = Value::ofNumber(std::isfinite(f) ? f : 0.0);
            return true;
        }
        case kTypeDouble: {
            if (b.size() < 8)
                return false;
            double d = 0;
            // Copied byte by byte because nothing here ensures that the slot is aligned for a
            // double.
            std::memcpy(&d, b.data(), sizeof d);
            out = Value::ofNumber(std::isfinite(d) ? d : 0.0);
            return true;
        }
        case kTypePacked:
            out = Value::ofNumber(decodePacked(b, slot.decimals));
            return true;
        case kTypeZoned: {
            // The slot has no terminating zero, which strtod needs, hence the string. Content that
            // is no number reads as 0.
            const std::string text(reinterpret_cast<const char*>(b.data()), b.size());
            out = Value::ofNumber(std::strtod(text.c_str(), nullptr));
            return true;
        }
        case kTypeAlpha:
        case kTypeText7:
            // The value has the full width of the slot, trailing blanks included: a field of 10
            // bytes gives a text of 10.
            out = Value::ofText(std::string(reinterpret_cast<const char*>(b.data()), b.size()));
            return true;
        default:
            return false;
    }
}

class SlotValues final : public ValueSource {
public:
    explicit SlotValues(History& history) : history_(history) {}

    bool field(int32_t number, Value& out) const override
    {
        Slot slot;
        return slotOf(number, slot) && readSlot(slot, out);
    }
    // A field first asked for has no previous value; from then on it is kept after every
    // evaluation (remember()).
    bool lastField(int32_t number, Value& out) const override
    {
        Value current;
        if (!field(number, current))
            return false;
        // try_emplace leaves an existing value alone, so a second LAST of the field in the same
        // evaluation sees the same old value. The entry made here is also what tells remember() to
        // follow the field.
        const auto [kept, added] = history_.try_emplace(number, Value::missing());
        out = kept->second;
        return true;
    }
    std::span<const std::byte> fieldBytes(int32_t number) const override
    {
        Slot slot;
        return slotOf(number, slot) ? std::span<const std::byte>(slot.bytes) : std::span<const std::byte>{};
    }
    void remember() const
    {
        // Only fields that a LAST has asked for are refreshed. evaluate calls this after the
        // result is stored, so a code that takes LAST of its own field finds that result the next
        // time.
        for (auto& [number, value] : history_)
            if (!field(number, value))
                value = Value::missing();
    }

private:
    History& history_;
};

// The text of a number in fixed notation with the given decimals.
std::string fixedText(double number, int32_t decimals)
{
    // The largest double has 309 digits before the point. With a sign, the point and 31 decimals
    // that makes 342 characters, so 400 are enough for every finite number.
    std::array<char, 400> text{};
    const int n = std::snprintf(text.data(), text.size(), "%.*f", std::clamp(decimals, 0, 31), number);
    return n > 0 ? std::string(text.data(), std::min<size_t>(static_cast<size_t>(n), text.size() - 1)) : "0";
}

void writeText(std::span<std::byte> slot, std::string_view text)
{
    // Longer text is cut and shorter text filled with blanks: in 3 bytes ABCDE becomes ABC, and A
    // is followed by two blanks.
    const size_t n = std::min(text.size(), slot.size());
    std::memcpy(slot.data(), text.data(), n);
    std::fill(slot.begin() + static_cast<std::ptrdiff_t>(n), slot.end(), std::byte{' '});
}

void writePacked(const Slot& slot, double number)
{
    const auto length = static_cast<int32_t>(slot.bytes.size());
    // An integer format takes the whole part, as an int32 result does, and holds no more digits
    // than its width.
    if (slot.integerDigits > 0)
        number = std::trunc(number);
    // The format's width may be less than the bytes could hold: a width of 10 in 8 bytes allows 10
    // digits, not 15.
    const int32_t digits =
        slot.integerDigits > 0 ? std::min(slot.integerDigits, packedDigits(length)) : packedDigits(length);
    std::string text = fixedText(number, slot.decimals);
    // Sign and decimal point are not digits. With 2 decimals, -123.45 has a magnitude of 6
    // characters and so 5 digits, just what 3 packed bytes hold; 1234.56 has 6 digits and
    // overflows. The text is already rounded, so a digit gained by rounding is counted.
    const std::string_view magnitude = text.front() == '-' ? std::string_view(text).substr(1) : text;
    // Too many digits: the overflow pattern, which shows as the overflow mark, never the largest
    // value of the field's digits as if it were the result.
    if (magnitude.size() - (slot.decimals > 0 ? 1 : 0) > static_cast<size_t>(digits) ||
        rtToValue(text, kTypePacked, length << 16, slot.bytes, slot.decimals) != kValueValid)
        markPackedOverflow(slot.bytes);
}

template <class T>
T clampedTo(double number)
{
    const double high = static_cast<double>(std::numeric_limits<T>::max());
    // For a floating type min() is the smallest positive number, not the lowest one, so the lower
    // bound is the negated maximum. Clamping comes before the cast because converting a value
    // outside the type's range is undefined.
    const double low = std::is_integral_v<T> ? static_cast<double>(std::numeric_limits<T>::min()) : -high;
    return static_cast<T>(std::clamp(number, low, high));
}

void writeNumber(const Slot& slot, double number)
{
    // NaN becomes 0 and an infinity the largest double of its sign, so that the branches below
    // work on a finite number.
    if (!std::isfinite(number))
        number = std::isnan(number) ? 0.0 : (number > 0 ? 1 : -1) * std::numeric_limits<double>::max();
    std::byte* b = slot.bytes.data();
    switch (slot.type) {
        case kTypeInteger: {
            // A result outside the 4 bytes keeps the overflow mark rather than a clamped number.
            const double whole = std::trunc(number);
            // The range is tested before the cast. A result equal to kIntegerOverflow is stored as
            // the mark too, since the two cannot be told apart in the slot.
            storeLittle<int32_t>(
                b, whole > INT32_MAX || whole <= kIntegerOverflow ? kIntegerOverflow : static_cast<int32_t>(whole));
            break;
        }
        case kTypeShort:
            // This type has no overflow mark: 40000 is stored as 32767.
            storeLittle<int16_t>(b, clampedTo<int16_t>(std::trunc(number)));
            break;
        case kTypeSingle: {
            const float f = clampedTo<float>(number);
            std::memcpy(b, &f, sizeof f);
            break;
        }
        case kTypeDouble:
            std::memcpy(b, &number, sizeof number);
            break;
        case kTypePacked:
            writePacked(slot, number);
            break;
        default:
            writeText(slot.bytes, trimmed(fixedText(number, 0)));
            break;
    }
}

bool slotSizeFits(const Slot& slot)
{
    // The lower limits protect the fixed-size writes of writeNumber. Packed slots have an upper
    // limit instead: 16 bytes, which is 31 digits.
    switch (slot.type) {
        case kTypeInteger:
        case kTypeSingle:
            return slot.bytes.size() >= 4;
        case kTypeShort:
            return slot.bytes.size() >= 2;
        case kTypeDouble:
            return slot.bytes.size() >= 8;
        case kTypePacked:
            return slot.bytes.size() <= 16;
        case kTypeZoned:
        case kTypeAlpha:
        case kTypeText7:
            return true;
        default:
            return false;
    }
}

ComputeStatus store(const CodeRecord& record, const PolishResult& result);

ComputeStatus evaluate(const CodeRecord& record, PoolOffset node)
{
    // Tested before the history is looked up, because the lookup by node would create an empty
    // history for an entry that does not exist.
    if (!record.valid())
        return ComputeStatus::NoCode;
    const SlotValues values(histories()[node]);
    const PolishResult result = evaluatePolish(record.code(), values);
    const ComputeStatus status = store(record, result);
    // After a bad field or bad code the kept values stay as they are, so a failed evaluation does
    // not count as the previous one for LAST.
    if (status == ComputeStatus::Done || status == ComputeStatus::Missing)
        values.remember();
    return status;
}

ComputeStatus store(const CodeRecord& record, const PolishResult& result)
{
    Slot target;
    // This and the two status tests below return before anything is written, so the field keeps
    // its earlier value.
    if (!slotOf(record.field(), target) || !slotSizeFits(target))
        return ComputeStatus::BadField;
    if (result.status == PolishStatus::BadField)
        return ComputeStatus::BadField;
    if (result.status != PolishStatus::Ok)
        return ComputeStatus::BadCode;
    const bool textTarget = target.type == kTypeZoned || isTextType(target.type);
    const Value& value = result.value;
    // The field takes the missing value only if it allows one; otherwise a text field is blanked
    // and a numeric one set to 0. The status is Missing either way, so the caller can tell this 0
    // from a computed one.
    if (value.isMissing()) {
        if (target.mayBeMissing)
            storeMissingValue(target.type, target.bytes);
        else if (textTarget && target.type != kTypeZoned)
            writeText(target.bytes, {});
        else
            writeNumber(target, 0.0);
        return ComputeStatus::Missing;
    }
    if (value.kind == Value::Kind::Text) {
        if (isTextType(target.type))
            writeText(target.bytes, value.text);
        else
            writeNumber(target, std::strtod(value.text.c_str(), nullptr));
    } else if (isTextType(target.type)) {
        // A number in a text field is rounded to a whole one and starts at the left: 12.7 is
        // stored as 13 followed by blanks.
        writeText(target.bytes, trimmed(fixedText(value.number, 0)));
    } else if (target.type == kTypeZoned) {
        // Zoned fields hold their digits as text, with the decimals of the format: 123.456 with 2
        // decimals is written as 123.46.
        writeText(target.bytes, fixedText(value.number, target.decimals));
    } else {
        writeNumber(target, value.number);
    }
    return ComputeStatus::Done;
}

}  // namespace

ComputeStatus evaluateComputedCode(ArenaOffset codeLink)
{
    if (codeLink == 0)
        return ComputeStatus::NoCode;
    PoolOffset node = 0;
    const CodeRecord record = codeAt(codeLink, &node);
    return evaluate(record, node);
}

ComputeStatus evaluateComputedField(int32_t field)
{
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    if (field < 1 || field > std::min(fldtab.fieldCount(), FLDTAB::kMaxFields))
        return ComputeStatus::BadField;
    PoolOffset node = 0;
    const CodeRecord record = codeAt(fldtab.field(field).codeLink(), &node);
    if (!record.valid())
        return ComputeStatus::NoCode;
    // store() writes to the field named in the record, not to the one asked for. A link leading to
    // another field's code would change that other field, so it is refused.
    if (record.field() != field)
        return ComputeStatus::BadField;
    return evaluate(record, node);
}

int32_t XQPOL(ArenaOffset chain)
{
    // The field count limits the walk, so a chain that loops comes to an end. The lower bound of 1
    // lets the first code run even when the table's count is 0.
    const int32_t limit = std::clamp(engineBlock<FLDTAB>().fieldCount(), 1, FLDTAB::kMaxFields);
    int32_t evaluated = 0;
    for (ArenaOffset link = chain; link != 0 && evaluated < limit; ++evaluated) {
        PoolOffset node = 0;
        const CodeRecord record = codeAt(link, &node);
        if (!record.valid())
            break;
        // A code that fails does not stop those after it; only a link without valid code ends the
        // walk. The chain's order matters, since each result is stored before the next code reads
        // its fields.
        evaluate(record, node);
        link = record.chainLink();
    }
    // Counts the codes that were run, those that failed included.
    return evaluated;
}

}  // namespace zolva::engine
