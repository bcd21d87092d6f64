// The colour table of style sheets: names as the sheets write them, RGB as the screen shows them.
#include "platform/styletab/colour_table.h"

#include <array>
#include <cctype>

namespace zolva::styletab {
namespace {

// Answers three lookups over one constant table: a colour name to its number, and an index to its
// RGB value or its name. Numbers count from 1 and indexes from 0, so a caller takes 1 from the
// name lookup's result before asking for the RGB value. Nothing here changes at run time, so calls
// may come in any order.
struct Colour {
    std::string_view name;
    uint8_t red, green, blue;
};

// The position of an entry is its identity: inserting or reordering shifts the numbers of the
// entries after it. Too many entries for kColourCount fail to compile, but too few would leave
// black entries with empty names at the end.
constexpr std::array<Colour, kColourCount> kColours = {{
    {"AQUAMARINE", 112, 219, 147},
    {"MEDIUM AQUAMARINE", 50, 204, 153},
    {"BLACK", 0, 0, 0},
    {"BLUE", 0, 0, 255},
    {"CADET BLUE", 95, 159, 159},
    {"CORNFLOWER BLUE", 66, 66, 111},
    {"DARK SLATE BLUE", 107, 35, 142},
    {"LIGHT BLUE", 191, 216, 216},
    {"LIGHT STEEL BLUE", 168, 168, 188},
    {"MEDIUM BLUE", 50, 50, 204},
    {"MEDIUM SLATE BLUE", 127, 0, 255},
    {"MIDNIGHT BLUE", 47, 47, 79},
    {"NAVY BLUE", 35, 35, 142},
    {"NAVY", 35, 35, 142},
    {"SKY BLUE", 50, 153, 204},
    {"SLATE BLUE", 0, 127, 255},
    {"STEEL BLUE", 35, 107, 142},
    {"CORAL", 255, 127, 0},
    {"CYAN", 0, 255, 255},
    {"FIREBRICK", 142, 35, 35},
    {"GOLD", 204, 127, 50},
    {"GOLDENROD", 219, 219, 112},
    {"MEDIUM GOLDENROD", 234, 234, 173},
    {"LIME", 0, 255, 0},
    {"DARK GREEN", 47, 79, 47},
    {"DARK OLIVE GREEN", 79, 79, 47},
    {"FOREST GREEN", 35, 142, 35},
    {"LIME GREEN", 50, 204, 50},
    {"MEDIUM FOREST GREEN", 107, 142, 35},
    {"MEDIUM SEA GREEN", 66, 111, 66},
    {"MEDIUM SPRING GREEN", 127, 255, 0},
    {"PALE GREEN", 168, 188, 168},
    {"SEA GREEN", 35, 142, 107},
    {"SPRING GREEN", 0, 255, 127},
    {"YELLOW GREEN", 153, 204, 50},
    {"DARK SLATE GREY", 47, 79, 79},
    {"DIM GREY", 84, 84, 84},
    {"LIGHT GREY", 168, 168, 168},
    {"KHAKI", 159, 159, 95},
    {"MAGENTA", 255, 0, 255},
    {"MAROON", 142, 35, 107},
    {"ORANGE", 204, 50, 50},
    {"ORCHID", 219, 112, 219},
    {"DARK ORCHID", 153, 50, 204},
    {"MEDIUM ORCHID", 147, 112, 219},
    {"PINK", 188, 143, 143},
    {"PLUM", 234, 173, 234},
    {"RED", 255, 0, 0},
    {"INDIAN RED", 79, 47, 47},
    {"MEDIUM VIOLET RED", 219, 112, 147},
    {"ORANGE RED", 255, 0, 127},
    {"VIOLET RED", 204, 50, 153},
    {"SALMON", 111, 66, 66},
    {"SIENNA", 142, 107, 35},
    {"TAN", 219, 147, 112},
    {"THISTLE", 216, 191, 216},
    {"TURQUOISE", 173, 234, 234},
    {"DARK TURQUOISE", 112, 147, 219},
    {"MEDIUM TURQUOISE", 112, 219, 219},
    {"VIOLET", 79, 47, 79},
    {"BLUE VIOLET", 159, 95, 159},
    {"WHEAT", 216, 216, 191},
    {"WHITE", 255, 255, 255},
    {"YELLOW", 255, 255, 0},
    {"GREEN YELLOW", 147, 219, 112},
    {"GREEN", 35, 142, 35},
    {"OLIVE", 107, 142, 35},
    {"PURPLE", 107, 35, 142},
    {"TEAL", 35, 107, 142},
    {"GRAY", 84, 84, 84},
    {"GREY", 84, 84, 84},
    {"SILVER", 192, 192, 192},
    {"FUCHSIA", 255, 0, 255},
    {"AQUA", 0, 255, 255},
}};

// Zero bytes count as padding too, in any mix with blanks; leading blanks stay and so prevent a
// match.
std::string_view trimmedRight(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The cast keeps bytes above 127 from reaching toupper as negative values, for which its
    // behaviour is undefined.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

int16_t COLORTABLELKP(std::string_view name)
{
    // Cut first, then trimmed: "RED", 22 blanks and an "X" still finds RED, as the 26th character
    // is dropped.
    const std::string_view wanted = trimmedRight(name.substr(0, 25));
    if (wanted.empty())
        return 0;
    // BLUE is the fourth entry, so i is 3 and the result 4.
    for (size_t i = 0; i < kColours.size(); ++i)
        if (sameName(kColours[i].name, wanted))
            return static_cast<int16_t>(i + 1);
    return 0;
}

int32_t GETRGBFROMINDEX(int16_t index)
{
    if (index < 0 || index >= kColourCount)
        return -1;
    const Colour& c = kColours[static_cast<size_t>(index)];
    // The bytes widen to int before the shifts, so BLUE gives 255 << 16 = 0xFF0000. The top byte
    // stays 0, so no colour can equal the -1 of a bad index.
    return static_cast<int32_t>(c.red | (c.green << 8) | (c.blue << 16));
}

// The view points into a string literal, so it stays valid for the whole run.
std::string_view colourName(int16_t index)
{
    return index >= 0 && index < kColourCount ? kColours[static_cast<size_t>(index)].name : std::string_view();
}

}  // namespace zolva::styletab
