// The C entry points of libzvtable.so: the library frame, the TABLE request driver and the
// request parser, and the phases the engine program or the driver call by name.
#pragma once

#include <cstdint>

#define ZOLVA_TABLE_EXPORT __attribute__((visibility("default")))

extern "C" {

// Library exit: always 1.
ZOLVA_TABLE_EXPORT int WEP();
// Forwards to the engine's wlModuleCall(268, a, b, ENGSLOTS) and answers what it answers.
ZOLVA_TABLE_EXPORT int32_t ZVTABLE(int16_t a, int16_t b);

// Runs one TABLE request: parse, set-up, sort and output, with the count messages.
ZOLVA_TABLE_EXPORT void TABCTL();
// Empty entry points: they change nothing.
ZOLVA_TABLE_EXPORT void XTABCTLA();
ZOLVA_TABLE_EXPORT void XTABCTLE(const int32_t* ignored);
// Opens the on-screen report viewer (flag non-zero) or puts its saved mode word back (flag
// zero), for a styled screen or printer report without HOLD.
ZOLVA_TABLE_EXPORT void XTABCTLD(const uint8_t* flag);

// Parses the request (or its next FILE part) into the request tables.
ZOLVA_TABLE_EXPORT void REQCTL();

// The later phases. Each sets the error byte of REQSTS when it fails.
ZOLVA_TABLE_EXPORT void FORSET();  // report columns and line formats
ZOLVA_TABLE_EXPORT void SETSRT();  // data source and sort set-up
ZOLVA_TABLE_EXPORT void GOSORT();  // sort and merge
ZOLVA_TABLE_EXPORT void DMINIT();  // internal matrix of a multi-pass request
ZOLVA_TABLE_EXPORT void TABPRT();  // print pass
ZOLVA_TABLE_EXPORT void TABACT();  // HOLD and SAVE output pass
// Reads the HOLD options (kind 0 HOLD, 1 SAVE, 2 SAVB, 3 the fourth hold word; flag 1); status
// becomes 1 at entry.
ZOLVA_TABLE_EXPORT void HOLPAR(const int16_t* kind, const int16_t* flag, int16_t* status);

// Installs a 256-byte collating table for the sort's alphanumeric keys.
ZOLVA_TABLE_EXPORT void CMPSET(const uint8_t* table);
// The order of two keys of count bytes (at least 1): 0 equal, -1 left below, 1 left above;
// unequal bytes are compared through the collating table.
ZOLVA_TABLE_EXPORT int32_t CMPEXIT(const uint8_t* left, const uint8_t* right, const int32_t* count);

// The HELP command, after the word HELP: shows the help file named by the next word (HELP when
// none) or, for a number, that engine message.
ZOLVA_TABLE_EXPORT void HELPCT();

}  // extern "C"
