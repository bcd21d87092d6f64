// Small text rules of the master-file library shared by its reader and writer: blanks, case,
// quoting of values, and the cleaning of values that callers set.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/names.h"

namespace zolva::schema::text {

using win::isBlank;
using win::upperCopy;
// Control characters other than the tab have no place in a declaration.
inline bool isControl(char c)
{
    return static_cast<unsigned char>(c) < 0x20 && c != '\t';
}
inline bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline char upper(char c)
{
    return win::upperAscii(c);
}
inline std::string_view trim(std::string_view s)
{
    return win::trimBlanks(s);
}

// A value needs quotes when unquoted it would read back differently, and when it holds blanks
// (so that a title or a description stands out as one text).
bool needsQuotes(std::string_view value);
// The value as written in canonical form: as it is, or in single quotes with '' for a quote.
std::string quoted(std::string_view value);

// A value given by a caller, made fit to be written: line breaks (CR LF, CR, LF) become
// lineBreak, other control characters a blank.
std::string cleanValue(std::string_view value, char lineBreak);

// A value shown inside an error message: at most 40 characters, control characters as '?'.
std::string forMessage(std::string_view value);

}  // namespace zolva::schema::text
