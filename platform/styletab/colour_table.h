// The style library's colour table: the 74 colour names of style sheets and their RGB values.
#pragma once

#include <cstdint>
#include <string_view>

namespace zolva::styletab {

// The number of colours in the table.
inline constexpr int16_t kColourCount = 74;

// COLORTABLELKP: the colour of that name (blank-padded to 25 characters, or shorter; case
// and trailing blanks not counted) as its number from 1; 0 when the name is unknown.
int16_t COLORTABLELKP(std::string_view name);

// GETRGBFROMINDEX: the RGB value of the colour index (the number minus 1) as 0x00BBGGRR,
// red in the low byte; -1 for an index outside the table.
int32_t GETRGBFROMINDEX(int16_t index);

// The name of the colour index, empty outside the table.
std::string_view colourName(int16_t index);

}  // namespace zolva::styletab
