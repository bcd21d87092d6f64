// The phrase parsers and services of the request that the dispatcher and the driver call
// inside the library, beside the exported phases of entry_points.h.
#pragma once

#include <cstdint>
#include <string_view>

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
// The heading and footing text collector: REQSTS +152 holds the kind (2 heading, 3 footing)
// and is 0 again afterwards.
void collectTextLines();
// The computed-field compiler in mode m: 3 a COMPUTE of a verb phrase, 4 of an ACROSS phrase,
// 6 under a sort phrase, -3 and -4 the ROW-TOTAL column.
void compileComputedFields(int32_t& mode);

// The style sheets' page set-up around a request.
void ssSavePageSetup();
void ssSelectStyledMode();
void ssRestorePageSetup();

// Engine services that the request needs beyond those of the engine program so far.
// Releases the symbol entries of a finished FILE part.
void releasePartSymbols();
// The type of the access method of a suffix: -1 when it has no generic read interface.
int32_t accessMethodType(std::string_view suffix);
// A message box of a title and a text.
void showMessageBox(std::string_view title, std::string_view text);

}  // namespace zolva::engine::table
