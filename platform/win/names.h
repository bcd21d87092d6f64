// The DOS rules for names and blanks that every layer shares: letters compared
// without regard to case (ASCII letters only: Linux names may be UTF-8), and
// blanks and tabs trimmed from both ends.
#pragma once

#include <string>
#include <string_view>

namespace zolva::win {

inline char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The text with its ASCII letters in upper case.
std::string upperCopy(std::string_view text);

// Equal without regard to the case of ASCII letters.
bool equalsNoCase(std::string_view a, std::string_view b);

// True when text ends with tail, without regard to case.
bool endsWithNoCase(std::string_view text, std::string_view tail);

// Ordering without regard to case; names equal but for case fall back to byte order.
bool lessNoCase(std::string_view a, std::string_view b);

// The text without the blanks and tabs at its two ends.
std::string_view trimBlanks(std::string_view text);

// The text cut or blank-padded to width characters: the fixed-width form of a word.
std::string blankPadded(std::string_view text, std::size_t width);

// The text without its trailing spaces (only spaces: the padding of fixed texts).
std::string_view trimTrailingSpaces(std::string_view text);

}  // namespace zolva::win
