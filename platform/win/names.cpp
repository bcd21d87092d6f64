// Case-blind comparison and trimming of names.
#include "platform/win/names.h"

#include <algorithm>

namespace zolva::win {

// The functions work byte by byte and fold only ASCII letters, leaving the bytes of UTF-8
// characters as they are. Those that change or pad text return new strings. The trimming ones
// return views into the caller's text, which must outlive them.
std::string upperCopy(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upperAscii);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // Equal sizes are checked first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool endsWithNoCase(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && equalsNoCase(text.substr(text.size() - tail.size()), tail);
}

bool lessNoCase(std::string_view a, std::string_view b)
{
    const bool folded = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
        return static_cast<unsigned char>(lowerAscii(x)) < static_cast<unsigned char>(lowerAscii(y));
    });
    // Only names equal but for case go on to byte order, which puts "Abc" before "abc".
    if (folded || !equalsNoCase(a, b))
        return folded;
    return a < b;
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string blankPadded(std::string_view text, std::size_t width)
{
    std::string out(text.substr(0, std::min(text.size(), width)));
    out.resize(width, ' ');
    return out;
}

std::string_view trimTrailingSpaces(std::string_view text)
{
    // Text that is empty or all spaces gives npos, hence an empty view.
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

}  // namespace zolva::win
