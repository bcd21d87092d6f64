// The expression lexer and the recursive-descent compiler that writes Polish code, checking
// types, nesting and code size as it goes.
#include "platform/engine/common_expression.h"
#include "platform/engine/message_numbers.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <vector>

namespace zolva::engine {

namespace {

// The cast to unsigned char is needed because isalpha has undefined behaviour for negative values,
// which a plain char holds for bytes above 127 where char is signed.
bool isLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
// A hyphen is no name character, so A-B lexes as a subtraction of two names. That is also why the
// lexer has to join IS-NOT and NOT-FROM by hand.
bool isNameChar(char c)
{
    return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '$' || c == '#';
}

// Expressions nest at most this deep (parentheses, IFs, unary signs, NOTs).
constexpr int kNestingLimit = 48;

// Why a compile stopped: a message number and the position in the text it points at. fail() fills
// it and refused() copies it into the result.
struct Refusal {
    int32_t message;
    int32_t position;
};

// Each grammar rule is a method that starts with tok_ on its first token, writes code in
// evaluation order, and returns with tok_ just past its last token. On success a rule leaves
// exactly one more value on the evaluator's stack and reports its type. On false, refusal_ is set
// and callers return at once without restoring depth_ or nesting_, so a compiler is good for one
// run only. Precedence, loosest first: OR, AND, NOT, relations, ||, + and -, * and /, **, signs.
class Compiler {
public:
    // Reads the first token, so the rules can rely on tok_ from the start. Both arguments are kept
    // by reference and must outlive the compiler.
    Compiler(TokenSource& tokens, const NameResolver& names) : lexer_(tokens), names_(names) { advance(); }

    CompileResult run()
    {
        CompileResult r;
        ExprType type = ExprType::Number;
        if (!expression(type))
            return refused();
        // The token source may declare that a name ends the expression. It is asked only when
        // nothing is read ahead, because otherwise its reading point would already be beyond tok_.
        const bool phraseEnd = tok_.kind == TokenKind::Name && ahead_.empty() && lexer_.endsExpression(tok_);
        if (!phraseEnd && tok_.kind != TokenKind::Semicolon && tok_.kind != TokenKind::End) {
            fail(tok_.kind == TokenKind::Error ? errorMessage() : msg::kWordNotRecognized);
            return refused();
        }
        // End is written before the size check so that it counts towards the limit. The check is
        // repeated here because operators written after the last pushed value are not covered by
        // the one in pushed().
        w_.op(PolishOp::End);
        if (w_.bytes.size() > kPolishCodeLimit) {
            fail(msg::kNoWorkSpace);
            return refused();
        }
        r.ok = true;
        r.code = std::move(w_.bytes);
        r.type = type;
        // The offset lies just after the token that ended the expression. This holds because
        // peek() does not read beyond a semicolon, so nothing of the following text has been taken
        // from the source.
        r.end = lexer_.offset();
        return r;
    }

private:
    TokenSource& lexer_;
    const NameResolver& names_;
    Token tok_;
    PolishWriter w_;
    size_t depth_ = 0;  // values on the evaluator's stack at this point of the code
    // Levels open at the moment. A successful nest() is paired with a decrement once the nested
    // part has been compiled.
    int nesting_ = 0;
    Refusal refusal_{0, 0};

    // Tokens read ahead of tok_ (never past a ";" or the end).
    std::deque<Token> ahead_;

    // Tokens already read by peek() must be used up before the source is asked again, or the order
    // of the text would be lost.
    void advance()
    {
        if (ahead_.empty()) {
            tok_ = lexer_.next();
            return;
        }
        tok_ = std::move(ahead_.front());
        ahead_.pop_front();
    }

    // The k-th token after tok_ (k >= 1); the ";" or end when the text stops before it.
    const Token& peek(size_t k)
    {
        // The loop stops at a semicolon or the end, so the result can be tok_ itself or a token
        // nearer than k. Appending to a deque leaves references to its elements valid, so a token
        // from peek(1) survives a later peek(2), but not an advance() that removes it.
        while (ahead_.size() < k) {
            const Token& last = ahead_.empty() ? tok_ : ahead_.back();
            if (last.kind == TokenKind::End || last.kind == TokenKind::Semicolon)
                return last;
            ahead_.push_back(lexer_.next());
        }
        return ahead_[k - 1];
    }

    // The lexer gives an Error token whose text is a single quote for a text with no closing
    // quote, which counts as an incomplete expression. Other Error tokens hold the offending
    // character.
    int32_t errorMessage() const
    {
        return !tok_.text.empty() && tok_.text[0] == '\'' ? msg::kIncomplete : msg::kWordNotRecognized;
    }

    // Returns false so that a rule can refuse with "return fail(...)". Without a position the
    // current token is blamed, so callers that have already advanced pass the position they saved.
    // A later call overwrites an earlier refusal.
    bool fail(int32_t message, int32_t position = -1)
    {
        refusal_ = {message, position < 0 ? tok_.position : position};
        return false;
    }

    CompileResult refused() const
    {
        CompileResult r;
        r.message = refusal_.message;
        r.position = refusal_.position;
        return r;
    }

    bool keyword(std::string_view k) const { return tok_.kind == TokenKind::Name && tok_.text == k; }

    // These words cannot be fields. TO, MISSING, LAST, DECODE, IS and LIKE are not in the list,
    // since they have a special meaning only in certain places and remain usable as names
    // elsewhere.
    static bool reserved(std::string_view n)
    {
        for (std::string_view k : {"IF", "THEN", "ELSE", "AND", "OR", "NOT", "EQ", "NE", "LT", "GT", "LE", "GE",
                                   "CONTAINS", "OMITS", "IS-NOT", "NOT-FROM"})
            if (n == k)
                return true;
        return false;
    }

    // Counts a value pushed; refuses code whose stack would outgrow the evaluator's.
    bool pushed(int32_t position)
    {
        // Called after the push instruction has been written, so the size test below sees it.
        // Testing at each push stops a long expression early instead of only at the end of run().
        if (++depth_ > kPolishStackLimit)
            return fail(msg::kNoWorkSpace, position);
        if (w_.bytes.size() > kPolishCodeLimit)
            return fail(msg::kNoWorkSpace, position);
        return true;
    }

    // Two operands are replaced by one result, so the depth falls by one. The operands must
    // already be in the code, left one first.
    bool binary(PolishOp op)
    {
        w_.op(op);
        --depth_;
        return true;
    }

    // Bounds the recursion of the compiler itself. The outermost expression() takes a level too,
    // so with a limit of 48 an expression may have 47 parentheses open at once, and the 48th is
    // refused.
    bool nest(int32_t position)
    {
        if (++nesting_ > kNestingLimit)
            return fail(msg::kNoWorkSpace, position);
        return true;
    }

    // Entry for a complete expression, used at the top and wherever the grammar starts afresh:
    // parentheses, the parts of an IF, and function arguments.
    bool expression(ExprType& type)
    {
        if (!nest(tok_.position))
            return false;
        bool ok = orExpr(type);
        --nesting_;
        return ok;
    }

    // The loop makes OR group from the left. Both operands are compiled in full with no jump
    // between them, so the right one is evaluated even when the left one already decides the
    // result. Truth values are numbers, hence the type test.
    bool orExpr(ExprType& type)
    {
        if (!andExpr(type))
            return false;
        while (keyword("OR")) {
            int32_t at = tok_.position;
            advance();
            ExprType right;
            if (!andExpr(right))
                return false;
            if (type != ExprType::Number || right != ExprType::Number)
                return fail(msg::kValueNotSuitable, at);
            binary(PolishOp::Or);
        }
        return true;
    }

    // Sits below orExpr(), so A OR B AND C compiles as A B C And Or. As with OR, both sides are
    // evaluated.
    bool andExpr(ExprType& type)
    {
        if (!notExpr(type))
            return false;
        while (keyword("AND")) {
            int32_t at = tok_.position;
            advance();
            ExprType right;
            if (!notExpr(right))
                return false;
            if (type != ExprType::Number || right != ExprType::Number)
                return fail(msg::kValueNotSuitable, at);
            binary(PolishOp::And);
        }
        return true;
    }

    // NOT takes a whole comparison as its operand: NOT A EQ B writes A B Eq Not. NOT NOT A
    // recurses here, which is why each NOT takes a nesting level.
    bool notExpr(ExprType& type)
    {
        if (!keyword("NOT"))
            return comparison(type);
        int32_t at = tok_.position;
        advance();
        if (!nest(at))
            return false;
        bool ok = notExpr(type);
        --nesting_;
        if (!ok)
            return false;
        // Not replaces the top value in place, so the depth stays as it is.
        if (type != ExprType::Number)
            return fail(msg::kValueNotSuitable, at);
        w_.op(PolishOp::Not);
        return true;
    }

    // Whether the tokens from tok_ are a relation: its instruction and how many tokens it takes
    // (NOT LIKE two). FROM and NOT-FROM give Range and OutOfRange, whose TO comes later.
    bool relation(PolishOp& op, size_t& words)
    {
        // Nothing is consumed here, so the caller can look without committing and must advance by
        // words itself. When the answer is false, op has not been set.
        words = 1;
        switch (tok_.kind) {
            case TokenKind::Eq:
                op = PolishOp::Eq;
                return true;
            case TokenKind::Ne:
                op = PolishOp::Ne;
                return true;
            case TokenKind::Lt:
                op = PolishOp::Lt;
                return true;
            case TokenKind::Gt:
                op = PolishOp::Gt;
                return true;
            case TokenKind::Le:
                op = PolishOp::Le;
                return true;
            case TokenKind::Ge:
                op = PolishOp::Ge;
                return true;
            case TokenKind::Name:
                break;
            default:
                return false;
        }
        struct Word {
            std::string_view name;
            PolishOp op;
        };
        static constexpr Word table[] = {{"EQ", PolishOp::Eq},
                                         {"IS", PolishOp::Eq},
                                         {"NE", PolishOp::Ne},
                                         {"IS-NOT", PolishOp::Ne},
                                         {"LT", PolishOp::Lt},
                                         {"GT", PolishOp::Gt},
                                         {"LE", PolishOp::Le},
                                         {"GE", PolishOp::Ge},
                                         {"CONTAINS", PolishOp::Contains},
                                         {"OMITS", PolishOp::Omits},
                                         {"LIKE", PolishOp::Like},
                                         {"FROM", PolishOp::Range},
                                         {"NOT-FROM", PolishOp::OutOfRange}};
        for (const Word& w : table)
            if (tok_.text == w.name) {
                op = w.op;
                return true;
            }
        // NOT after an operand can only begin NOT LIKE.
        if (tok_.text == "NOT") {
            const Token& next = peek(1);
            if (next.kind == TokenKind::Name && next.text == "LIKE") {
                op = PolishOp::NotLike;
                words = 2;
                return true;
            }
        }
        return false;
    }

    // The field of an operand whose code is one Field instruction from `start`; 0 otherwise.
    int32_t singleField(size_t start) const
    {
        // A Field instruction is one opcode byte followed by the field's number in four bytes,
        // lowest first. The bytes 2C 01 00 00 are read from the last backwards: 0, 0, 1, then 1 *
        // 256 + 44 = 300. Parentheses write no code, so a field inside them qualifies too.
        if (w_.bytes.size() != start + 5 || w_.bytes[start] != static_cast<uint8_t>(PolishOp::Field))
            return 0;
        uint32_t f = 0;
        for (int i = 3; i >= 0; --i)
            f = f << 8 | w_.bytes[start + 1 + static_cast<size_t>(i)];
        return static_cast<int32_t>(f);
    }

    // After EQ or NE: "( name )" where the name is no field but a value file. Compiles the list
    // test and answers true in `done`; false with a refusal when the file gives no values.
    bool valueFileTest(PolishOp op, ExprType type, size_t leftStart, bool& done)
    {
        // Returning true with done still false means that this is no value file test. No token has
        // been consumed by then, so the caller compiles the right operand as usual.
        done = false;
        if (tok_.kind != TokenKind::LeftParen)
            return true;
        // A file name has one to eight characters. A name starting with NUL is a field reference
        // of generated text and is left to the normal path.
        const Token& name = peek(1);
        if (name.kind != TokenKind::Name || name.text.empty() || name.text.size() > 8 || name.text[0] == '\0' ||
            reserved(name.text))
            return true;
        if (peek(2).kind != TokenKind::RightParen)
            return true;
        // The name and position are copied because the three advance() calls below remove the
        // token from the queue.
        const std::string file = peek(1).text;
        const int32_t at = peek(1).position;
        NameInfo info;
        // Fields are looked up first, so a field hides a value file of the same name.
        if (names_.resolve(file, info))
            return true;  // a field in parentheses
        std::vector<Value> values;
        // The left type tells the resolver which kind of values is wanted. The field number is 0
        // when the left operand is more than a plain field.
        const int32_t message = names_.valueFile(file, type, singleField(leftStart), values);
        if (message != 0)
            return fail(message, at);
        if (values.empty())
            return fail(msg::kNoFileValue, at);
        // One value of the wrong kind refuses the whole list, so the written list holds values of
        // a single kind, matching the left operand.
        for (const Value& v : values)
            if (v.kind != (type == ExprType::Text ? Value::Kind::Text : Value::Kind::Number))
                return fail(msg::kValueNotSuitable, at);
        // The list instruction turns the left value already on the stack into a truth value, so
        // depth_ does not change. More than 65535 values are refused even if the code would fit.
        w_.valueList(op == PolishOp::Eq ? PolishOp::InList : PolishOp::NotInList, file, values);
        if (w_.bytes.size() > kPolishCodeLimit || values.size() > 0xFFFF)
            return fail(msg::kNoWorkSpace, at);
        // Takes the opening parenthesis, the file name and the closing parenthesis, all three
        // checked by peek() above.
        advance();
        advance();
        advance();
        done = true;
        return true;
    }

    // Whether a token goes on an operand or starts a comparison: then the value before it is no
    // list value of its own.
    bool continuesOperand(const Token& t) const
    {
        switch (t.kind) {
            case TokenKind::Eq:
            case TokenKind::Ne:
            case TokenKind::Lt:
            case TokenKind::Gt:
            case TokenKind::Le:
            case TokenKind::Ge:
            case TokenKind::Plus:
            case TokenKind::Minus:
            case TokenKind::Star:
            case TokenKind::Slash:
            case TokenKind::Power:
            case TokenKind::Concat:
                return true;
            // A NOT counts here even without LIKE after it, which is broader than in relation().
            case TokenKind::Name:
                for (std::string_view w : {"EQ", "IS", "NE", "IS-NOT", "LT", "GT", "LE", "GE", "CONTAINS", "OMITS",
                                           "LIKE", "FROM", "NOT-FROM", "NOT"})
                    if (t.text == w)
                        return true;
                return false;
            default:
                return false;
        }
    }

    // F EQ 'A' OR 'B': a list of values after a field's EQ, NE, CONTAINS or OMITS, as the
    // record-selection dialogs write it. The field is tested against each value: EQ and CONTAINS
    // hold when one test holds, NE and OMITS when every one does. A value followed by a relation
    // or an operator begins a comparison of its own.
    bool valueList(PolishOp op, ExprType left, const std::vector<uint8_t>& fieldCode)
    {
        // F EQ 'A' OR 'B' gives F 'A' Eq F 'B' Eq Or, while F NE 'A' OR 'B' gives F 'A' Ne F 'B'
        // Ne And. With Or in the second case the test would hold for any F, since F cannot equal
        // both values.
        const bool any = op == PolishOp::Eq || op == PolishOp::Contains;
        // The two tokens after OR decide whether the list goes on. In F EQ 'A' OR 'B' EQ G the
        // second EQ shows that 'B' starts a comparison, so the OR is left for orExpr(). A list
        // belongs to its comparison and thus binds tighter than a following AND.
        while (keyword("OR") && (peek(1).kind == TokenKind::Text || peek(1).kind == TokenKind::Number) &&
               !continuesOperand(peek(2))) {
            advance();
            const int32_t at = tok_.position;
            // The stack holds the truth value so far. The repeated field and the value raise it to
            // three entries, and the two operators bring it back to one.
            w_.bytes.insert(w_.bytes.end(), fieldCode.begin(), fieldCode.end());
            if (!pushed(at))
                return false;
            ExprType value;
            if (!concat(value))
                return false;
            if (value != left)
                return fail(msg::kValueNotSuitable, at);
            binary(op);
            binary(any ? PolishOp::Or : PolishOp::And);
        }
        return true;
    }

    bool comparison(ExprType& type)
    {
        // Marks where the left operand's code begins. Whether it is a lone field must be found out
        // before the right operand is written, because singleField() requires the field to be the
        // last thing in the code. The bytes are copied since the code buffer grows afterwards.
        const size_t leftStart = w_.bytes.size();
        if (!concat(type))
            return false;
        // The code of a left operand that is one field, for the tests of a list of values.
        const std::vector<uint8_t> fieldCode =
            singleField(leftStart) != 0
                ? std::vector<uint8_t>(w_.bytes.begin() + static_cast<std::ptrdiff_t>(leftStart), w_.bytes.end())
                : std::vector<uint8_t>();
        PolishOp op;
        size_t words = 1;
        if (!relation(op, words))
            return true;
        int32_t at = tok_.position;
        for (size_t k = 0; k < words; ++k)
            advance();
        // From here on type is the type of the result, a truth value held as a number. The
        // operand's own type is kept aside for the checks against the right side.
        const ExprType left = type;
        type = ExprType::Number;
        // MISSING is tested before any name lookup, so right after EQ, IS, NE or IS-NOT it cannot
        // refer to a field. The test works on the one value already pushed and leaves the depth
        // unchanged.
        if ((op == PolishOp::Eq || op == PolishOp::Ne) && keyword("MISSING")) {
            advance();
            w_.op(op == PolishOp::Eq ? PolishOp::IsMissing : PolishOp::NotMissing);
            return noSecondRelation();
        }
        if (op == PolishOp::Eq || op == PolishOp::Ne) {
            bool done = false;
            if (!valueFileTest(op, left, leftStart, done))
                return false;
            if (done)
                return noSecondRelation();
        }
        ExprType right;
        if (!concat(right))
            return false;
        // A FROM 1 TO 5 pushes A, 1 and 5 and then writes one instruction that turns three values
        // into one, hence the depth falls by two. All three must have the same type.
        if (op == PolishOp::Range || op == PolishOp::OutOfRange) {
            if (!keyword("TO"))
                return missingToken();
            advance();
            ExprType upper;
            if (!concat(upper))
                return false;
            if (left != right || left != upper)
                return fail(msg::kValueNotSuitable, at);
            w_.op(op);
            depth_ -= 2;
            return noSecondRelation();
        }
        const bool textOnly =
            op == PolishOp::Contains || op == PolishOp::Omits || op == PolishOp::Like || op == PolishOp::NotLike;
        if (left != right || (textOnly && left != ExprType::Text))
            return fail(msg::kValueNotSuitable, at);
        binary(op);
        // A list needs a plain field on the left, because its code is repeated for each value. For
        // any other left operand a following OR stays an ordinary OR.
        const bool listable =
            op == PolishOp::Eq || op == PolishOp::Ne || op == PolishOp::Contains || op == PolishOp::Omits;
        if (listable && !fieldCode.empty() && !valueList(op, left, fieldCode))
            return false;
        return noSecondRelation();
    }

    // One comparison only: A LT B LT C is refused.
    bool noSecondRelation()
    {
        PolishOp again;
        size_t words = 1;
        if (relation(again, words))
            return fail(msg::kRelationNotRecognized);
        return true;
    }

    // Joins texts from left to right. Arithmetic binds tighter, so each side is a full additive()
    // operand, and a number on either side is refused at the operator.
    bool concat(ExprType& type)
    {
        if (!additive(type))
            return false;
        while (tok_.kind == TokenKind::Concat) {
            int32_t at = tok_.position;
            advance();
            ExprType right;
            if (!additive(right))
                return false;
            if (type != ExprType::Text || right != ExprType::Text)
                return fail(msg::kValueNotSuitable, at);
            binary(PolishOp::Concat);
        }
        return true;
    }

    // Shared check of the arithmetic rules, with the operator's position. It runs before the
    // instruction is written.
    bool arithmetic(ExprType left, ExprType right, int32_t at)
    {
        if (left != ExprType::Number || right != ExprType::Number)
            return fail(msg::kValueNotSuitable, at);
        return true;
    }

    // The loop groups from the left: 9 - 4 - 2 writes 9 4 Sub 2 Sub, which is 3. Recursing on the
    // right instead would compute 9 - 2 = 7.
    bool additive(ExprType& type)
    {
        if (!multiplicative(type))
            return false;
        while (tok_.kind == TokenKind::Plus || tok_.kind == TokenKind::Minus) {
            PolishOp op = tok_.kind == TokenKind::Plus ? PolishOp::Add : PolishOp::Sub;
            int32_t at = tok_.position;
            advance();
            ExprType right;
            if (!multiplicative(right) || !arithmetic(type, right, at))
                return false;
            binary(op);
        }
        return true;
    }

    bool multiplicative(ExprType& type)
    {
        if (!power(type))
            return false;
        while (tok_.kind == TokenKind::Star || tok_.kind == TokenKind::Slash) {
            PolishOp op = tok_.kind == TokenKind::Star ? PolishOp::Mul : PolishOp::Div;
            int32_t at = tok_.position;
            advance();
            ExprType right;
            if (!power(right) || !arithmetic(type, right, at))
                return false;
            binary(op);
        }
        return true;
    }

    // Recursion on the right operand makes ** group from the right: 2 ** 3 ** 2 is 2 ** 9 = 512,
    // not 8 ** 2 = 64. Each step takes a nesting level, since a long chain recurses as deeply as
    // parentheses do.
    bool power(ExprType& type)
    {
        if (!unary(type))
            return false;
        if (tok_.kind != TokenKind::Power)
            return true;
        int32_t at = tok_.position;
        advance();
        if (!nest(at))
            return false;
        ExprType right;
        bool ok = power(right);
        --nesting_;
        if (!ok || !arithmetic(type, right, at))
            return false;
        binary(PolishOp::Power);
        return true;
    }

    // A sign binds tighter than **, because power() reads its left operand here: -2 ** 2 writes 2
    // Negate 2 Power and gives 4. A sign is allowed in the exponent as well. Plus writes no code
    // but still requires a number.
    bool unary(ExprType& type)
    {
        if (tok_.kind != TokenKind::Minus && tok_.kind != TokenKind::Plus)
            return primary(type);
        bool negate = tok_.kind == TokenKind::Minus;
        int32_t at = tok_.position;
        advance();
        if (!nest(at))
            return false;
        bool ok = unary(type);
        --nesting_;
        if (!ok)
            return false;
        if (type != ExprType::Number)
            return fail(msg::kValueNotSuitable, at);
        if (negate)
            w_.op(PolishOp::Negate);
        return true;
    }

    // The code is: condition, JumpFalse to the else part, then part, Jump to the end, else part.
    // ELSE is mandatory. The else part is a whole expression and takes in what follows, so 1 + IF
    // A THEN 2 ELSE 3 + 4 gives 3 when A holds and 1 + 7 = 8 otherwise.
    bool ifExpr(ExprType& type)
    {
        int32_t at = tok_.position;
        advance();
        ExprType cond;
        if (!expression(cond))
            return false;
        if (cond != ExprType::Number)
            return fail(msg::kValueNotSuitable, at);
        if (!keyword("THEN"))
            return fail(tok_.kind == TokenKind::End ? msg::kIncomplete : msg::kWordNotRecognized);
        advance();
        size_t toElse = w_.jump(PolishOp::JumpFalse);
        // The conditional jump removes the condition from the stack.
        --depth_;
        if (!expression(type))
            return false;
        if (!keyword("ELSE"))
            return fail(tok_.kind == TokenKind::End ? msg::kIncomplete : msg::kWordNotRecognized);
        int32_t elseAt = tok_.position;
        advance();
        // This jump must be written before toElse is patched, so that a false condition lands
        // behind it, at the start of the else part.
        size_t toEnd = w_.jump(PolishOp::Jump);
        w_.patch(toElse);
        // Only one branch runs. The else part therefore starts without the then value, and the
        // count has to drop it, or each IF would seem to leave two values.
        --depth_;
        ExprType other;
        if (!expression(other))
            return false;
        // The evaluator may arrive at the end by either branch, so both must give the same type
        // for the type of the IF to be known here.
        if (other != type)
            return fail(msg::kValueNotSuitable, elseAt);
        w_.patch(toEnd);
        return true;
    }

    // With one argument EDIT converts between the types: a number becomes text and a text becomes
    // a number. With a mask both arguments must be text and the result is text.
    bool edit(ExprType& type)
    {
        // The current token is the "(" after EDIT.
        advance();
        ExprType arg;
        if (!expression(arg))
            return false;
        if (tok_.kind == TokenKind::Comma) {
            int32_t commaAt = tok_.position;
            advance();
            ExprType mask;
            if (!expression(mask))
                return false;
            if (arg != ExprType::Text || mask != ExprType::Text)
                return fail(msg::kValueNotSuitable, commaAt);
            binary(PolishOp::EditMask);
            type = ExprType::Text;
        } else {
            w_.op(PolishOp::Edit);
            type = arg == ExprType::Number ? ExprType::Text : ExprType::Number;
        }
        return closeParen();
    }

    // The token is not the one the grammar needs: the text ended too early, or a wrong word.
    bool missingToken()
    {
        return fail(tok_.kind == TokenKind::End || tok_.kind == TokenKind::Semicolon ? msg::kIncomplete
                                                                                     : msg::kWordNotRecognized);
    }

    // One argument of a function: an expression of the given type.
    bool argument(ExprType want)
    {
        const int32_t at = tok_.position;
        ExprType got;
        if (!expression(got))
            return false;
        if (got != want)
            return fail(msg::kValueNotSuitable, at);
        return true;
    }

    bool comma()
    {
        if (tok_.kind != TokenKind::Comma)
            return missingToken();
        advance();
        return true;
    }

    // The output argument of SUBSTR and UPCASE: a quoted format or a field name. It only says
    // where the result goes, which the compiled field already does, so it compiles to nothing.
    bool outputArgument()
    {
        // The name is not looked up, so an unknown field passes here. Exactly one token is taken,
        // and the caller then expects the closing parenthesis.
        if (tok_.kind == TokenKind::Text || (tok_.kind == TokenKind::Name && !reserved(tok_.text))) {
            advance();
            return true;
        }
        return missingToken();
    }

    // The common functions other than EDIT; the current token is the "(" after the name.
    bool call(const std::string& name, int32_t at, ExprType& type)
    {
        struct Unary {
            std::string_view name;
            PolishOp op;
        };
        static constexpr Unary unaries[] = {{"ABS", PolishOp::Abs},     {"INT", PolishOp::Int},
                                            {"ROUND", PolishOp::Round}, {"SQRT", PolishOp::Sqrt},
                                            {"LOG", PolishOp::Log},     {"EXP", PolishOp::Exp}};
        for (const Unary& u : unaries) {
            if (name != u.name)
                continue;
            advance();
            if (!argument(ExprType::Number))
                return false;
            w_.op(u.op);
            type = ExprType::Number;
            return closeParen();
        }
        // At least two arguments are needed. Further ones are folded in one at a time: MAX(3, 7,
        // 5) writes 3 7 Max 5 Max, going from 7 to 7, so the stack does not grow with the number
        // of arguments.
        if (name == "MAX" || name == "MIN") {
            const PolishOp op = name == "MAX" ? PolishOp::Max : PolishOp::Min;
            advance();
            if (!argument(ExprType::Number) || !comma() || !argument(ExprType::Number))
                return false;
            binary(op);
            while (tok_.kind == TokenKind::Comma) {
                advance();
                if (!argument(ExprType::Number))
                    return false;
                binary(op);
            }
            type = ExprType::Number;
            return closeParen();
        }
        if (name == "SUBSTR") {
            advance();
            if (!argument(ExprType::Number) || !comma() || !argument(ExprType::Text) || !comma() ||
                !argument(ExprType::Number) || !comma() || !argument(ExprType::Number) || !comma() ||
                !argument(ExprType::Number) || !comma() || !outputArgument())
                return false;
            w_.op(PolishOp::Substr);
            // Five values are replaced by one text. The sixth argument is the output format, which
            // pushed nothing.
            depth_ -= 4;
            type = ExprType::Text;
            return closeParen();
        }
        if (name == "UPCASE") {
            advance();
            if (!argument(ExprType::Number) || !comma() || !argument(ExprType::Text) || !comma() || !outputArgument())
                return false;
            binary(PolishOp::Upcase);
            type = ExprType::Text;
            return closeParen();
        }
        return fail(msg::kWordNotRecognized, at);
    }

    // A constant of DECODE: a number (with an optional sign) or a quoted text, pushed.
    bool constant(ExprType& type)
    {
        const int32_t at = tok_.position;
        bool negative = false;
        if (tok_.kind == TokenKind::Minus || tok_.kind == TokenKind::Plus) {
            negative = tok_.kind == TokenKind::Minus;
            advance();
            if (tok_.kind != TokenKind::Number)
                return fail(msg::kWordNotRecognized);
        }
        if (tok_.kind == TokenKind::Number) {
            w_.number(negative ? -tok_.number : tok_.number);
            type = ExprType::Number;
        } else if (tok_.kind == TokenKind::Text) {
            if (tok_.text.size() > kPolishTextLimit)
                return fail(msg::kNoWorkSpace);
            w_.text(tok_.text);
            type = ExprType::Text;
        } else {
            return missingToken();
        }
        advance();
        return pushed(at);
    }

    // DECODE field ( code1 result1 code2 result2 ... [ELSE default] ), compiled as the chain
    // IF field EQ code1 THEN result1 ELSE IF ... ELSE default. The current token is the field.
    bool decode(ExprType& type)
    {
        const int32_t fieldAt = tok_.position;
        NameInfo info;
        if (!names_.resolve(tok_.text, info))
            return fail(msg::kFieldNotRecognized);
        advance();
        if (tok_.kind != TokenKind::LeftParen)
            return missingToken();
        advance();
        std::vector<size_t> toEnd;
        bool typed = false;
        // The first result fixes the type of the whole DECODE; later results and the default must
        // match it.
        auto result = [&](int32_t at) {
            ExprType got;
            if (!constant(got))
                return false;
            if (typed && got != type)
                return fail(msg::kValueNotSuitable, at);
            type = got;
            typed = true;
            return true;
        };
        while (true) {
            if (keyword("ELSE")) {
                advance();
                if (!result(tok_.position))
                    return false;
                break;
            }
            if (tok_.kind == TokenKind::RightParen) {
                // Without ELSE a default is still needed, because a path on which no code matches
                // must leave one value too. It takes the type of the results: an empty text or 0.
                if (!typed)
                    return fail(msg::kWordNotRecognized);  // nothing to decode to
                if (type == ExprType::Text)
                    w_.text({});
                else
                    w_.number(0);
                if (!pushed(tok_.position))
                    return false;
                break;
            }
            const int32_t codeAt = tok_.position;
            w_.field(info.field);
            if (!pushed(fieldAt))
                return false;
            ExprType codeType;
            if (!constant(codeType))
                return false;
            // Codes are compared with the field and must have its type. Results may have another
            // type, as in a numeric code decoded to a text.
            if (codeType != info.type)
                return fail(msg::kValueNotSuitable, codeAt);
            binary(PolishOp::Eq);
            const size_t toNext = w_.jump(PolishOp::JumpFalse);
            --depth_;
            // Commas between codes and results are optional, so a blank alone separates them as
            // well.
            if (tok_.kind == TokenKind::Comma)
                advance();
            if (!result(tok_.position))
                return false;
            toEnd.push_back(w_.jump(PolishOp::Jump));
            w_.patch(toNext);
            // The next test begins without this result on the stack. The default at the end of the
            // chain pushes the one value that remains counted.
            --depth_;
            if (tok_.kind == TokenKind::Comma)
                advance();
        }
        // The end of the chain is known only after the default has been written, so all the saved
        // jumps are patched together here.
        for (size_t at : toEnd)
            w_.patch(at);
        return closeParen();
    }

    bool closeParen()
    {
        if (tok_.kind != TokenKind::RightParen)
            return missingToken();
        advance();
        return true;
    }

    // The position is saved before advancing so that an error about a name or a full stack points
    // at the operand and not at the token behind it.
    bool primary(ExprType& type)
    {
        const int32_t at = tok_.position;
        switch (tok_.kind) {
            case TokenKind::Number:
                w_.number(tok_.number);
                type = ExprType::Number;
                advance();
                return pushed(at);
            case TokenKind::Text:
                if (tok_.text.size() > kPolishTextLimit)
                    return fail(msg::kNoWorkSpace);
                w_.text(tok_.text);
                type = ExprType::Text;
                advance();
                return pushed(at);
            case TokenKind::LeftParen: {
                advance();
                if (!expression(type))
                    return false;
                return closeParen();
            }
            case TokenKind::Name: {
                if (tok_.text == "IF")
                    return ifExpr(type);
                if (reserved(tok_.text))
                    return fail(msg::kWordNotRecognized);
                // Copied because advance() replaces tok_, and the next token is needed to tell
                // LAST, DECODE, functions and plain fields apart. LAST and DECODE count as special
                // only when a name follows, so fields called that can still be used.
                std::string name = tok_.text;
                advance();
                // LAST field: the field's value at the previous evaluation.
                if (name == "LAST" && tok_.kind == TokenKind::Name && !reserved(tok_.text) && tok_.text != "LAST") {
                    const int32_t fieldAt = tok_.position;
                    NameInfo last;
                    if (!names_.resolve(tok_.text, last))
                        return fail(msg::kFieldNotRecognized, fieldAt);
                    advance();
                    w_.last(last.field);
                    type = last.type;
                    return pushed(at);
                }
                // DECODE field ( code result ... ): a name follows, not a parenthesis.
                if (name == "DECODE" && tok_.kind == TokenKind::Name && !reserved(tok_.text))
                    return decode(type);
                // A name directly before a parenthesis is taken as a function even if a field has
                // that name; call() refuses the ones it does not know.
                if (tok_.kind == TokenKind::LeftParen) {
                    if (name == "EDIT")
                        return edit(type);
                    return call(name, at, type);
                }
                NameInfo info;
                if (!names_.resolve(name, info))
                    return fail(msg::kFieldNotRecognized, at);
                w_.field(info.field);
                type = info.type;
                return pushed(at);
            }
            case TokenKind::End:
            case TokenKind::Semicolon:
                return fail(msg::kIncomplete);
            case TokenKind::Error:
                return fail(errorMessage());
            default:
                return fail(msg::kWordNotRecognized);
        }
    }
};

}  // namespace

// Each call skips blanks and tabs, then returns the longest token at the current place. Positions
// count from 1, so in "A + B" the plus is at 3. Once the text is used up, further calls give the
// same end token again.
Token ExpressionLexer::next()
{
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
        ++pos_;
    Token t;
    t.position = static_cast<int32_t>(pos_ + 1);
    if (pos_ >= text_.size())
        return t;
    const size_t start = pos_;
    const char c = text_[pos_];
    auto one = [&](TokenKind k, size_t len) {
        t.kind = k;
        pos_ += len;
        t.text = std::string(text_.substr(start, len));
        return t;
    };
    // Looks relative to the current pos_, which moves as the token is read, and gives NUL beyond
    // the end so that callers need no bounds test.
    auto peek = [&](size_t ahead) { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; };
    // A field reference token of generated text: a NUL and the digits of the field's number.
    if (c == '\0') {
        ++pos_;
        while (pos_ < text_.size() && isDigit(text_[pos_]))
            ++pos_;
        t.kind = TokenKind::Name;
        t.text = std::string(text_.substr(start, pos_ - start));
        return t;
    }
    if (isLetter(c)) {
        while (pos_ < text_.size() && isNameChar(text_[pos_]))
            ++pos_;
        t.kind = TokenKind::Name;
        // Names are folded to upper case, which lets keywords, functions and fields be compared
        // exactly. Quoted text keeps its case.
        for (char ch : text_.substr(start, pos_ - start))
            t.text.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
        // The relation words IS-NOT and NOT-FROM are one word.
        const std::string_view tail = t.text == "IS" ? "-NOT" : t.text == "NOT" ? "-FROM" : "";
        // The character behind the tail must not continue a name: IS-NOT is joined, but IS-NOTE
        // stays IS, a minus and NOTE. The first test keeps the reads below inside the text.
        if (!tail.empty() && pos_ + tail.size() <= text_.size() &&
            (pos_ + tail.size() == text_.size() || !isNameChar(text_[pos_ + tail.size()]))) {
            bool same = true;
            for (size_t i = 0; i < tail.size() && same; ++i)
                same = std::toupper(static_cast<unsigned char>(text_[pos_ + i])) == tail[i];
            if (same) {
                pos_ += tail.size();
                t.text += tail;
            }
        }
        return t;
    }
    // A leading point needs a digit after it, so .5 is a number while a lone point is an error. A
    // trailing point, as in 5., is accepted.
    if (isDigit(c) || (c == '.' && isDigit(peek(1)))) {
        while (pos_ < text_.size() && isDigit(text_[pos_]))
            ++pos_;
        if (peek(0) == '.') {
            ++pos_;
            while (pos_ < text_.size() && isDigit(text_[pos_]))
                ++pos_;
        }
        // The exponent is taken only if a digit follows, directly or after a sign. In 3E the
        // number ends at 3 and E becomes a name.
        if ((peek(0) == 'E' || peek(0) == 'e') &&
            (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
            // Skips the E and the character after it, which is a sign or the first digit. The loop
            // then takes the remaining digits, so 1E5 and 1E-5 both end correctly.
            pos_ += 2;
            while (pos_ < text_.size() && isDigit(text_[pos_]))
                ++pos_;
        }
        t.kind = TokenKind::Number;
        t.text = std::string(text_.substr(start, pos_ - start));
        t.number = std::strtod(t.text.c_str(), nullptr);
        return t;
    }
    if (c == '\'') {
        ++pos_;
        std::string value;
        while (true) {
            if (pos_ >= text_.size()) {
                // The quote as token text lets errorMessage() tell an unclosed text from an
                // unknown character.
                t.kind = TokenKind::Error;
                t.text.assign(1, '\'');
                return t;
            }
            if (text_[pos_] == '\'') {
                // Two quotes in a row stand for one inside the text: 'IT''S' gives IT'S. The test
                // must come before the closing one, or the text would end after IT.
                if (peek(1) == '\'') {
                    value.push_back('\'');
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            value.push_back(text_[pos_++]);
        }
        t.kind = TokenKind::Text;
        t.text = std::move(value);
        return t;
    }
    switch (c) {
        case ';':
            return one(TokenKind::Semicolon, 1);
        case '+':
            return one(TokenKind::Plus, 1);
        case '-':
            return one(TokenKind::Minus, 1);
        case '*':
            return peek(1) == '*' ? one(TokenKind::Power, 2) : one(TokenKind::Star, 1);
        case '/':
            return one(TokenKind::Slash, 1);
        case '|':
            return peek(1) == '|' ? one(TokenKind::Concat, 2) : one(TokenKind::Error, 1);
        case '=':
            return one(TokenKind::Eq, 1);
        case '<':
            if (peek(1) == '>')
                return one(TokenKind::Ne, 2);
            if (peek(1) == '=')
                return one(TokenKind::Le, 2);
            return one(TokenKind::Lt, 1);
        case '>':
            return peek(1) == '=' ? one(TokenKind::Ge, 2) : one(TokenKind::Gt, 1);
        case '(':
            return one(TokenKind::LeftParen, 1);
        case ')':
            return one(TokenKind::RightParen, 1);
        case ',':
            return one(TokenKind::Comma, 1);
        default:
            // The unknown character is consumed, so the lexer moves on, and its text is kept in
            // the token for the choice of message.
            return one(TokenKind::Error, 1);
    }
}

// Default for resolvers without value files: the name is neither a field nor a file, so the
// compiler refuses it at its position. The values are left untouched.
int32_t NameResolver::valueFile(std::string_view, ExprType, int32_t, std::vector<Value>&) const
{
    return msg::kFieldNotRecognized;
}

// Convenience form for plain text. The lexer lives until the compile has finished, which is as
// long as the compiler's reference to it is used.
CompileResult compileExpression(std::string_view text, const NameResolver& names)
{
    ExpressionLexer lexer(text);
    return compileExpression(lexer, names);
}

// For callers with their own token source. After success the source has been read through the
// token that ended the expression, so the caller can continue from there.
CompileResult compileExpression(TokenSource& tokens, const NameResolver& names)
{
    Compiler c(tokens, names);
    return c.run();
}

}  // namespace zolva::engine
