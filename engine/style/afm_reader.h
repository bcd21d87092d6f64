// The AFM font metrics reader: parses an Adobe Font Metrics text file from an open stream into
// records of the checked heap, each part only when the caller asks for it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/style/style_records.h"

namespace zolva::engine::style {

// Request flags; a section whose bit is clear is scanned for its end but nothing is stored.
inline constexpr int16_t kAfmGlobals = 1;
inline constexpr int16_t kAfmWidths = 2;  // only when kAfmCharMetrics is clear
inline constexpr int16_t kAfmCharMetrics = 4;
inline constexpr int16_t kAfmPairs = 8;
inline constexpr int16_t kAfmTracks = 16;
inline constexpr int16_t kAfmComposites = 32;

// Results of afmRead.
inline constexpr int16_t kAfmParseError = -1;  // read to the end, a parse error on the way
inline constexpr int16_t kAfmEarlyEnd = -2;    // the file ended before EndFontMetrics
inline constexpr int16_t kAfmNoMemory = -3;    // storage could not be allocated

// The longest token the reader keeps; a longer one is refused as a parse error.
inline constexpr int kAfmTokenLimit = 4095;

// Texts are links to zero-terminated copies in checked blocks (0 = none). The records are
// the reader's own, naturally aligned in blocks of the checked heap.
struct AfmGlobals {
    StyleLink formatVersion, fontName, fullName, familyName, weight;
    double italicAngle;
    int16_t fixedPitch;
    int16_t llx, lly, urx, ury;
    int16_t underlinePosition, underlineThickness;
    StyleLink version, encodingScheme;
    int16_t capHeight, xHeight, ascender, descender;
};
struct AfmLigature {
    StyleLink successor, ligature, next;
};
struct AfmCharEntry {
    int16_t code, xWidth, yWidth;
    StyleLink name;
    int16_t llx, lly, urx, ury;
    StyleLink firstLigature;
};
struct AfmTrack {
    int16_t degree;
    float minSize, minKern, maxSize, maxKern;
};
struct AfmPair {
    StyleLink first, second;
    int16_t x, y;
};
struct AfmPiece {
    StyleLink name;
    int16_t x, y;
};
struct AfmComposite {
    StyleLink name;
    int16_t pieceCount;
    StyleLink pieces;
};
struct AfmFont {
    StyleLink globals;
    StyleLink widths;  // 256 int16 by character code
    int16_t charCount;
    StyleLink chars;
    int16_t trackCount;
    StyleLink tracks;
    int16_t pairCount;
    StyleLink pairs;
    int16_t compositeCount;
    StyleLink composites;
};

// afmRead: 0 read completely, kAfmParseError, kAfmEarlyEnd or kAfmNoMemory. The font is handed
// out through font (a link) as soon as it is allocated, also with a negative result.
int16_t afmRead(std::FILE* stream, StyleLink& font, int16_t flags);

// afmFree: releases the font and everything read into it; 0 does nothing.
void afmFree(StyleLink font);

// The text of a text link ("" for 0).
const char* afmText(StyleLink text);

}  // namespace zolva::engine::style
