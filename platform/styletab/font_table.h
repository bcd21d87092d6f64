// The style library's font table: font names of style sheets and settings (Windows names
// among them) to font numbers, through the families and aliases that fontconfig knows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zolva::styletab {

// A font of the table: the name it was asked by (trimmed, upper case) and the installed
// family that answers it.
struct StyleFont {
    std::string faceName;
    std::string family;
};

// One face of an installed font: its file and the face's index inside it.
struct FontFace {
    std::string file;
    int index = 0;
};

// DGETFONTNUM: the number of the font of that name (trailing blanks and case not counted),
// from 0, the same for the same name; -1 when no installed family answers it. A family
// answers a name when it has the name, or when fontconfig's aliases lead to it; what
// fontconfig offers for any name it does not know (its fallback) does not. The device
// context is the one the font will measure on; every device here has every font.
int16_t DGETFONTNUM(std::string_view name, int16_t deviceContext);

// SGETFONTFROMNUM: the font of a number DGETFONTNUM gave, or nullptr.
const StyleFont* SGETFONTFROMNUM(int16_t number);

// The face of the family nearest to the weight (400 normal, 700 bold) and slant asked for;
// none when fontconfig has no font file at all.
std::optional<FontFace> fontFace(std::string_view family, int weight, bool italic);

}  // namespace zolva::styletab
