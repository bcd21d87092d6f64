// Font maps: the fonts an output driver knows, read from the record file of its driver kind
// (PSCRIPT.FMP, WINDOWS.FMP, PCL.FMP) in the declaration syntax of the style sheets.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/style/style_records.h"

namespace zolva::engine::style {

// One font of the map; its identity is the font name, size, bold and italic flags.
struct SSFONTMAPENTRY {
    StyleLink next;
    StyleLink previous;
    int16_t size;
    int16_t bold;
    int16_t italic;
    char fontName[40];     // as style sheets name it, upper case, blank-padded
    char deviceName[40];   // the font's name on the device, blank-padded
    char metricsFile[88];  // zero-terminated, with ".afm" or ".tfm" appended when it had no "."
    char fontFile[80];
};

// The font map record: the file it was read from, the state of the parse for messages, the
// map's directories and the entry list.
struct SSFONTMAP {
    int16_t flags;
    int32_t recordNumber;
    char fileKey[20];
    char keyword[12];
    char offending[80];
    int16_t offendingLength;
    int16_t result;
    char metricsDir[80];
    char fontDir[80];
    StyleLink first;
    StyleLink last;
};

// The font map file name of a driver kind ("PSCRIPT ", "WINDOWS ", "PCL     "), or empty.
std::string_view ssFontMapName(int16_t driverKind);

// ssLoadFontMap: loads the font map of the page block's driver kind into its fontMap. 0 when
// it was loaded or there is none; else the message number of the error, already reported.
int16_t ssLoadFontMap();

// ssFreeFontMap: releases the entries and the record; 0 does nothing.
void ssFreeFontMap(StyleLink map);

// The map's entries in order (the list walk of the readers).
SSFONTMAPENTRY* ssFontMapFirst(StyleLink map);
SSFONTMAPENTRY* ssFontMapNext(const SSFONTMAPENTRY& entry);

}  // namespace zolva::engine::style
