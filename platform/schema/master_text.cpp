// Small text rules of the master-file library: case, trimming, quoting and cleaning of values.
#include "platform/schema/master_text.h"

namespace zolva::schema::text {

// One such character anywhere is enough: SALES stays bare, while NET SALES and A,B get quotes.
bool needsQuotes(std::string_view value)
{
    for (char c : value) {
        if (c == ',' || c == '$' || c == '\'' || isBlank(c))
            return true;
    }
    return false;
}

// The value's own quotes are doubled inside the enclosing pair, so O'BRIEN is written as
// 'O''BRIEN'.
std::string quoted(std::string_view value)
{
    if (!needsQuotes(value))
        return std::string(value);
    std::string out = "'";
    for (char c : value) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    out += '\'';
    return out;
}

// The result never grows beyond the value's length, since each character gives one and a CR LF
// pair also gives one.
std::string cleanValue(std::string_view value, char lineBreak)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\r' || c == '\n') {
            out += lineBreak;
            // Skipping the LF makes CR LF one break: with a blank as lineBreak, A CR LF B becomes
            // "A B", with one blank and not two.
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
        } else if (isControl(c)) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string forMessage(std::string_view value)
{
    constexpr std::size_t kShown = 40;
    std::string out;
    for (std::size_t i = 0; i < value.size() && i < kShown; ++i)
        out += isControl(value[i]) ? '?' : value[i];
    // The dots come on top of the 40 characters, so a value of 50 characters shows as 43.
    if (value.size() > kShown)
        out += "...";
    return out;
}

}  // namespace zolva::schema::text
