// A reading place in a FORMAT text, shared by the engine's two FORMAT readers (the formatted
// write of plain values and the one over value locators).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zolva::engine {

// Repeat counts and widths above this are refused by both readers.
inline constexpr int32_t kLargestFormatCount = 32767;

class FormatCursor {
public:
    explicit FormatCursor(std::string_view text) : text_(text) {}

protected:
    bool atEnd() const { return at_ >= text_.size(); }
    char peek() const { return text_[at_]; }
    void skipBlanks()
    {
        while (!atEnd() && peek() == ' ')
            ++at_;
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

    // Digits, with the blanks between them ignored (a count may be written in four places);
    // -1 when there are none, -2 when the number is larger than any count may be.
    int32_t readNumber()
    {
        if (atEnd() || !isDigit(peek()))
            return -1;
        int32_t value = 0;
        while (!atEnd() && (isDigit(peek()) || peek() == ' ')) {
            if (peek() != ' ') {
                value = value * 10 + (peek() - '0');
                if (value > kLargestFormatCount)
                    return -2;
            }
            ++at_;
        }
        return value;
    }

    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace zolva::engine
