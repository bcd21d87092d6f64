// The token scanner of the style sheets.
#include "engine/style/sheet_scanner.h"

#include "engine/style/checked_heap.h"

namespace zolva::engine::style {
namespace {

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Settles the kind of an unquoted token. A leading letter makes it a word without trying a
// conversion; otherwise a point selects the decimal conversion, and its absence the integer one.
// Text whose conversion returns nonzero falls through to word, so a bad number is no error here.
void classify(Token& token)
{
    if (token.quoted || token.text.empty() || isLetter(token.text.front())) {
        token.kind = TokenKind::word;
        return;
    }
    const bool hasPoint = token.text.find('.') != std::string::npos;
    const auto length = static_cast<int16_t>(token.text.size());
    if (hasPoint) {
        double value = 0;
        if (_CCHARCV(3, length, token.text.data(), &value) == 0) {
            token.kind = TokenKind::decimal;
            token.real = value;
            return;
        }
    } else {
        int32_t value = 0;
        if (_CCHARCV(1, length, token.text.data(), &value) == 0) {
            token.kind = TokenKind::integer;
            token.integer = value;
            // An integer fills real as well, so real holds the value for both numeric kinds.
            token.real = value;
            return;
        }
    }
    token.kind = TokenKind::word;
}

}  // namespace

Token SheetScanner::next()
{
    Token token;
    // Blanks go before the delimiter test, so a blank never comes back as a delimiter token, even
    // if it is in the set.
    while (pos_ < text_.size() && text_[pos_] == ' ')
        ++pos_;
    // At the end of the text the token goes back as constructed, and further calls give the same.
    if (pos_ >= text_.size())
        return token;
    const char first = text_[pos_];
    if (delimiters_.find(first) != std::string_view::npos) {
        ++pos_;
        token.kind = TokenKind::delimiter;
        token.delimiter = first;
        token.text.assign(1, first);
        return token;
    }
    if (first == '\'') {
        // A quoted token: up to the closing quote; two quotes stand for one.
        ++pos_;
        token.quoted = true;
        for (;;) {
            if (pos_ >= text_.size()) {
                token.kind = TokenKind::unterminated;
                return token;
            }
            const char c = text_[pos_++];
            if (c == '\'') {
                // With 'IT''S' the second quote of the pair is consumed here and the text becomes
                // IT'S; a lone quote ends the token.
                if (pos_ < text_.size() && text_[pos_] == '\'') {
                    token.text.push_back('\'');
                    ++pos_;
                    continue;
                }
                break;
            }
            token.text.push_back(c);
        }
        token.kind = TokenKind::word;
        return token;
    }
    // Quotes inside an unquoted token stay in its text and shield delimiters: with a comma as
    // delimiter, X'A,B' is one token. The delimiter that ends a token is not consumed, so the next
    // call returns it.
    bool inQuote = false;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (!inQuote && delimiters_.find(c) != std::string_view::npos)
            break;
        if (c == '\'')
            inQuote = !inQuote;
        token.text.push_back(c);
        ++pos_;
    }
    if (inQuote) {
        token.kind = TokenKind::unterminated;
        return token;
    }
    // Blanks that are not delimiters are kept within a token, but those before the ending
    // delimiter are dropped ahead of the number conversion.
    while (!token.text.empty() && token.text.back() == ' ')
        token.text.pop_back();
    classify(token);
    return token;
}

}  // namespace zolva::engine::style
