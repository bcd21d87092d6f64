// The style records that the request model and the painter's items hold by value: a logical
// font with its text colour, and the grids and background of a styled thing.
#pragma once

#include <QString>

#include <cstdint>

namespace zolva::request {

inline constexpr std::uint32_t kWhite = 0x00FFFFFF;

// A logical font: height in device units (negative: the character height), weight (400
// normal, 700 bold), italic and underline bytes and the face name.
struct LogFont {
    std::int32_t height = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    QString faceName;
    bool operator==(const LogFont&) const = default;
};

// A font and a text colour (RGB); unset until the painter's defaults or a style sheet fill them.
struct CFontColor {
    LogFont font;
    std::uint32_t color = 0;
    CFontColor& Copy(const CFontColor& source) { return *this = source; }
    bool operator==(const CFontColor&) const = default;
};

// Horizontal and vertical grid (-1 unset, 0 off, 1 on, 2 heavy) and the background colour.
struct CBackColor {
    std::int16_t hGrid = -1;
    std::int16_t vGrid = -1;
    std::uint32_t color = kWhite;
    CBackColor& Copy(const CBackColor& source) { return *this = source; }
    bool operator==(const CBackColor&) const = default;
};

}  // namespace zolva::request
