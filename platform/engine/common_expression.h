// The expression lexer and the compiler from the text of a computed field's right side
// ("expression;") to Polish code (common_polish.h).
#pragma once

#include "platform/engine/common_polish.h"
#include "platform/engine/message_numbers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// The type an expression or a field has at compile time.
enum class ExprType : uint8_t { Number, Text };

// What a name of the expression stands for.
struct NameInfo {
    int32_t field = 0;  // the field number the evaluator asks the ValueSource for
    ExprType type = ExprType::Number;
};

// Resolves names at compile time. The name comes in upper case; answer false when unknown.
struct NameResolver {
    virtual ~NameResolver() = default;
    virtual bool resolve(std::string_view name, NameInfo& out) const = 0;
    // The values of the value file of that name (1 to 8 characters) for a test "operand EQ
    // (name)" or NE: one value a record, of the operand's type, a text cut to the display length
    // of field (the operand's field number, 0 when the operand is no single field). Answers 0,
    // or the message of a refusal (msg::kFileNotFound, msg::kNoFileValue, msg::kValueNotSuitable). A resolver
    // that knows no value files answers msg::kFieldNotRecognized, as for an unknown name.
    virtual int32_t valueFile(std::string_view name, ExprType type, int32_t field, std::vector<Value>& values) const;
};

enum class TokenKind : uint8_t {
    End,        // end of the text
    Semicolon,  // ;
    Name,       // a name or keyword, in upper case; letters, digits and _ . $ # after a letter
                // (a "-" ends a name: A-B is A minus B, except in the relation words IS-NOT
                // and NOT-FROM); or a field reference token, a NUL and digits
    Number,     // 12, 1.5, .5, 2E3, 1.5E-2
    Text,       // 'A''B' gives A'B
    Plus,
    Minus,
    Star,
    Slash,
    Power,   // + - * / **
    Concat,  // ||
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,  // = <> < > <= >=
    LeftParen,
    RightParen,
    Comma,
    Error,  // a character no token starts with, or a quote left open
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;      // a name in upper case, or a literal's characters
    double number = 0.0;   // a number's value
    int32_t position = 0;  // 1-based column where the token starts
};

// Where the compiler takes its tokens from: a text (ExpressionLexer) or the engine's lexer
// reading the request (the COMPUTE compiler's GENPOL). After a Semicolon or End token the
// compiler asks for no further token.
struct TokenSource {
    virtual ~TokenSource() = default;
    virtual Token next() = 0;
    // Offset just past the last token given (what CompileResult::end reports).
    virtual size_t offset() const = 0;
    // True when a name standing where an operator could follow a complete expression ends the
    // expression instead (a phrase word after a WHERE test); the source then takes it back.
    virtual bool endsExpression(const Token&) { return false; }
};

// Splits an expression text into tokens. Blanks separate tokens and are otherwise ignored.
class ExpressionLexer final : public TokenSource {
public:
    explicit ExpressionLexer(std::string_view text) : text_(text) {}
    Token next() override;
    // Offset just past the last token given.
    size_t offset() const override { return pos_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

struct CompileResult {
    bool ok = false;
    std::vector<uint8_t> code;  // the Polish code, ending in End, when ok
    ExprType type = ExprType::Number;
    int32_t message = 0;   // when refused: the message number
    int32_t position = 0;  // when refused: 1-based column of the offending token
    size_t end = 0;        // when ok: offset just past the ";" (or the text's end)
};

// Compiles an expression that ends at ";". Text after the ";" is left to the caller. When the
// text ends without ";" the expression is taken as ending there. Grammar, lowest precedence
// first: IF c THEN a ELSE b (its ELSE part reaches as far as possible; IF may start any
// operand, so IFs nest), OR, AND, NOT, one comparison (EQ NE LT GT LE GE CONTAINS OMITS, or
// = <> < > <= >=; IS as EQ and IS-NOT as NE; a LIKE 'pattern' and a NOT LIKE 'pattern';
// a FROM lo TO hi and a NOT-FROM lo TO hi; after EQ or NE (any spelling) the word MISSING
// tests whether the value is missing, and ( name ) naming no field is a value file whose records
// are the values: NameResolver::valueFile), || concatenation, + -, * /, ** (right to left),
// unary - and +, and operands:
// numbers, quoted texts, names, LAST name (the field's previous value), ( expression ),
// EDIT(x) and EDIT(text, mask), and the common functions of common_polish.h: ABS INT ROUND
// SQRT LOG EXP (x), MAX and MIN (x, y, ...), SUBSTR(inlen, text, start, end, outlen, output),
// UPCASE(len, text, output) and DECODE field (code result ... [ELSE default]).
// Types: arithmetic takes numbers, || takes texts, a comparison takes operands of one type
// (MISSING any), CONTAINS, OMITS and LIKE texts, AND OR NOT and an IF condition numbers; both IF branches have
// one type. EDIT of a number is a text, EDIT of a text a number, EDIT with a mask a text. The
// numeric functions take and give numbers, SUBSTR and UPCASE give texts; DECODE's codes have
// the field's type and its results one type, which is the DECODE's.
CompileResult compileExpression(std::string_view text, const NameResolver& names);
// The same over the tokens of a source; the tokens' positions are what a refusal reports.
CompileResult compileExpression(TokenSource& tokens, const NameResolver& names);

}  // namespace zolva::engine
