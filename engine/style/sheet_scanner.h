// The token scanner of the style sheets: splits a text at a set of delimiter characters into
// numbers, words, quoted words and the delimiters themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zolva::engine::style {

enum class TokenKind { integer, decimal, word, end, unterminated, delimiter };

struct Token {
    TokenKind kind = TokenKind::end;
    std::string text;       // a quoted token's text without its quotes, doubled quotes closed up
    int32_t integer = 0;    // integer tokens
    double real = 0.0;      // integer and decimal tokens
    char delimiter = '\0';  // delimiter tokens
    bool quoted = false;
};

// Scans text with the delimiters. Blanks before a token are skipped; a token runs to the next
// delimiter or the end, keeping its inner blanks and dropping trailing ones. A quote opens a
// quoted stretch that delimiters and blanks do not end; a token that starts with one is a word
// whatever it holds.
class SheetScanner {
public:
    SheetScanner(std::string_view text, std::string_view delimiters) : text_(text), delimiters_(delimiters) {}
    Token next();
    // The text not scanned yet.
    std::string_view rest() const { return text_.substr(pos_); }
    std::size_t position() const { return pos_; }
    void skipToEnd() { pos_ = text_.size(); }

private:
    std::string_view text_;
    std::string_view delimiters_;
    std::size_t pos_ = 0;
};

}  // namespace zolva::engine::style
