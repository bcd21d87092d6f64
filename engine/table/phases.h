// The phrase parsers and services of the request that the dispatcher and the driver call
// inside the library, beside the exported phases of entry_points.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/blocks/brkblk.h"

namespace zolva::engine::table {

// Phrase parsers. Each starts with its phrase word current, leaves the next unparsed word
// current and sets the error byte of REQSTS when it fails.
void VRBOBJ();   // the objects of a verb phrase
void BYPHR();    // BY
void ACRPHR();   // ACROSS
void ONPHR();    // ON
void RNKPHR();   // RANKED
void IFTEST();   // IF, WHERE READLIMIT/RECORDLIMIT, WHERE ... INCLUDES/EXCLUDES, stored screening texts
void WHRCMP();   // WHERE compilation
void WHRTST();   // the WHERE field test
void FORPAR();   // FOR
// The ON TABLE / ON GRAPH options (ONTAB, with TABLE or GRAPH current) and the ON MATCH options
// (ONMAT, with MATCH current), entered from ONPHR.
void ONTAB();
void ONMAT();
// The IF tests that the sort options FROM, TO and COLUMNS generate for a field: the next word
// is the bound (IFTGE: field GE value, IFTLE: field LE value, IFTEQ: field EQ value).
void IFTLE(int32_t field);
void IFTEQ(int32_t field);
void IFTGE(int32_t field);
// The text lines of a sub-heading or sub-footing, stored in HDTEXT; the entry's level word is
// set by the caller, its start position and line count are filled here.
void SUBTXT(BRKBLK::LevelEntry entry);
// The heading and footing text collector: REQSTS +152 holds the kind (2 heading, 3 footing)
// and is 0 again afterwards.
void collectTextLines();
// The computed-field compiler in mode m: 3 a COMPUTE of a verb phrase, 4 of an ACROSS phrase,
// 6 under a sort phrase, -3 and -4 the ROW-TOTAL column.
void compileComputedFields(int32_t& mode);
// The IN option: reads the column position of kind 1 (a sort key), 2 (a display column) or
// 3 (an ACROSS level) from the next word.
void readColumnPosition(int32_t kind);
// The AS option: stores a title of the text with its two codes (the index and the kind of what
// it titles) in TTLARE; message 22 when the area is full.
void storeTitle(int32_t index, int32_t kind, std::string_view text);

// The style sheets' page set-up around a request.
void ssSavePageSetup();
void ssSelectStyledMode();
void ssRestorePageSetup();

// Refuses the request with message 9001 naming a phase this engine does not have yet.
void refusePendingPhase(std::string_view phase);

// Engine services that the request needs beyond those of the engine program so far.
// Releases the symbol entries of a finished FILE part.
void releasePartSymbols();
// The type of the access method of a suffix: -1 when it has no generic read interface.
int32_t accessMethodType(std::string_view suffix);
// A message box of a title and a text.
void showMessageBox(std::string_view title, std::string_view text);

}  // namespace zolva::engine::table
