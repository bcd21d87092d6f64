// The PostScript output driver: measures with AFM font metrics and writes styled reports as
// PostScript through the record writer (PSOUT.PS, OFFLINE.FTM, or the HOLD file NAME.PS).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/style/driver_table.h"

namespace zolva::engine::style {

// The driver's operations, as ssdrv puts them into the table for driver kind 2.
const SSDRIVER& postScriptDriver();

// The directory of the system's Type 1 fonts and their metrics, searched after the record
// search path for a metrics file.
inline constexpr std::string_view kSystemMetricsDirectory = "/usr/share/fonts/type1/urw-base35";

// The glyph name of each byte of code page 437 (".notdef" where there is none); the prolog's
// font operator re-encodes every font to the same vector.
std::string_view cp437GlyphName(int code);

// State the tests look at: the number of font table entries, the font entry of the metrics in
// each loaded slot (-1 free), and the PostScript name of an entry.
int16_t psFontCount();
int16_t psSlotEntry(int slot);
std::string_view psFontName(int16_t entry);

}  // namespace zolva::engine::style
