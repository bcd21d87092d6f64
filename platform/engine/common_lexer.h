// The engine's expression lexer: reads the tokens of a COMPUTE, WHERE or RECAP
// text from the word reader's line and position into the EXPCTX block.
#pragma once

#include <cstdint>

namespace zolva::engine {

// Where the lexer reads. The lexer has no line of its own: it reads the line
// area of REQSTS (+164) from the reader's position (+160) for the reader's
// remaining count (+156), and after every token it leaves both there, just
// behind what it consumed and the blank after it, as the word reader leaves a
// word, so that the word reader goes on with the next word. Generated text is read by planting
// it (at +164 or, for the format-change text, at +364: position 200) and
// setting +160/+156 around it; the caller keeps and restores the reader's
// state with rtReaderSave/rtReaderRestore.
//
// Line ends are skipped: when the line is used up the next request line is
// fetched through the word reader (its first word read and given back), so
// that the reader's own rules hold there too: the end word END or RUN, MORE
// FILE name, a refused line. A whole word END or RUN met inside a line ends
// the request as well.
//
// ForRowScratch (slot 28) +0 and +4 (int32) mirror the reading position and
// remaining count after every call. A caller that sets them back by hand (to
// the start of a word it does not want) is followed at the next lexer call,
// which then reads from there and puts the reader there too; LEXREP with
// EXPCTX +36 = 0 gives a token back to the lexer and the reader at once.
//
// The token data in EXPCTX: +30 token length, +32 class, +34 code, +38 reader
// status, +40 text (blank-padded). The compile mode +20 is the caller's.

// Token classes (EXPCTX +32).
inline constexpr int16_t kLexClassNone = 0;      // no token: see the reader status
inline constexpr int16_t kLexClassName = 1;      // a name or keyword, upper case
inline constexpr int16_t kLexClassLiteral = 2;   // a quoted text without its quotes, '' made '
inline constexpr int16_t kLexClassNumber = 3;    // a number, its text as written
inline constexpr int16_t kLexClassOperator = 4;  // punctuation or an operator: see the code

// Token codes (EXPCTX +34) of class kLexClassOperator; names, literals and
// numbers have code 0.
inline constexpr int16_t kLexLeftParen = 1;      // (
inline constexpr int16_t kLexRightParen = 2;     // )
inline constexpr int16_t kLexComma = 3;          // ,
inline constexpr int16_t kLexStar = 4;           // *
inline constexpr int16_t kLexSlash = 5;          // /
inline constexpr int16_t kLexEqual = 6;          // =
inline constexpr int16_t kLexPlus = 7;           // +
inline constexpr int16_t kLexMinus = 8;          // -
inline constexpr int16_t kLexPower = 9;          // **
inline constexpr int16_t kLexConcat = 10;        // ||
inline constexpr int16_t kLexNotEqual = 11;      // <>
inline constexpr int16_t kLexLess = 12;          // <
inline constexpr int16_t kLexGreater = 13;       // >
inline constexpr int16_t kLexLessEqual = 14;     // <=
inline constexpr int16_t kLexGreaterEqual = 15;  // >=
inline constexpr int16_t kLexSemicolon = 16;     // ; (with reader status 4)
inline constexpr int16_t kLexUnknown = 17;       // a character no token starts with, a quote left open

// Reader status (EXPCTX +38) after a call.
inline constexpr int16_t kLexToken = 0;           // a token was given
inline constexpr int16_t kLexNothingUsable = 1;   // nothing usable (kLexUnknown): read again
inline constexpr int16_t kLexRequestEnded = 2;    // the request (or FILE part) ended: no token
inline constexpr int16_t kLexStatementEnded = 4;  // ";" was read: the statement ended

// Starts the lexer at the word reader's current position: clears the token
// data (+30 ... +40, not the compile mode +20) and forgets the last token.
void LEXINI();

// Reads the next token into EXPCTX. The token grammar is the expression
// compiler's (names with letters, digits and _ . $ # after a letter; numbers
// 12 1.5 .5 2E3; 'quoted' literals; the operators above). The text is cut to
// the 256 characters of +40; +30 holds its whole length.
void LEXGET();

// Reads the next token as a name: everything up to a blank or one of
// ( ) , / = ; and the quotes is one name, in upper case, whatever its
// characters (R-1, 1ST); its length may exceed 12, which the caller refuses.
// A delimiter there is read as LEXGET reads it.
void LEXGTF();

// Gives the last token back, so that the next LEXGET or LEXGTF (or the word
// reader) reads it again, and issues the message whose number is at EXPCTX
// +36 with the token's text (none when +36 is 0). The error byte is the
// caller's. After the end of the request there is no token to give back; a
// token is given back once.
void LEXREP();

}  // namespace zolva::engine
