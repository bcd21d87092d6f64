// The statistics transfer component libzolstat.so: the STAT_ calls by which the engine writes a
// HOLD extract for a statistics package: SAS (.sas7bdat), SPSS (.sav) and STATA (.dta) over
// libreadstat, PARADOX (.db) through pxlib, QUATTRO (.wb1) and SYSTAT (.syd) by writers of its own;
// and STAT_READFILE, by which the engine imports SAS transport, SPSS portable and STATA files.
#pragma once

#include <cstdint>

extern "C" {

// Transfer file types of STAT_TRANSFERCREATEFILE.
enum : int16_t {
    kStatParadox = 10,
    kStatQuattro = 11,
    kStatSas = 12,
    kStatSpss = 13,
    kStatStata = 14,
    kStatSystat = 16,
};

// Variable types of STAT_ADDUSERVARIABLE.
enum : int16_t {
    kStatNumeric = 1,  // data: a reference to the address of a double
    kStatText = 2,     // data: a reference to the address of the text (length bytes)
    kStatDate = 4,     // data: the text "YYYYMMDD" itself
};

// Every argument by reference. Results: 0 (or true for the open) when done.
// Starts a transfer: forgets any earlier one. True when the component is ready.
bool STAT_TRANSFEROPEN();
// The number of variables of the file's dictionary; -1 when it is not above 0 ... 32767.
int16_t STAT_INITUSERDICTIONARY(const int16_t* count);
// Declares variable index (from 0): its name (zero-ended, at most 255 characters, made valid and
// unique for the package when the file is created), type, length and option word (the low byte
// gives the decimal places of a number).
int16_t STAT_ADDUSERVARIABLE(const int32_t* index, const char* name, const int16_t* type, const int16_t* length,
                             const int16_t* options);
// Names the file: the 8-character name (zero-padded to 256) and the type give NAME.sas7bdat,
// NAME.sav, NAME.dta, NAME.db, NAME.wb1 or NAME.syd in the working directory. Fails for a type
// not known and for a name that is no file name.
int16_t STAT_TRANSFERCREATEFILE(const int16_t* fileType, const char* name);
// Sets variable index of the row being built; a variable not set in a row is written missing.
int16_t STAT_SETVARIABLEDATA(const int32_t* index, const void* data);
// Ends the row.
int16_t STAT_WRITERECORD();
// Writes the file: by temporary file and rename, so that a failure leaves no file and keeps an
// old one. 0 when written.
int16_t STAT_TRANSFERCLOSE();
// The text of the last failure: into text (length bytes on entry, at most), length = its length
// on return (0 = no failure).
void STAT_GETERROR(char* text, int16_t* length);

// Kinds of STAT_READFILE: SAS transport (.tpt, .xpt), SPSS portable and STATA (.dta).
enum : int16_t {
    kStatReadSasTransport = 20,
    kStatReadSpssPortable = 21,
    kStatReadStata = 22,
};

// The reader's calls back: each variable once, in order (type kStatNumeric or kStatText, the
// stored width), then each value row by row, text null for a missing value; a call answering
// nonzero stops the read.
typedef int (*StatVariableCall)(void* context, int32_t index, const char* name, int16_t type, int32_t width);
typedef int (*StatValueCall)(void* context, int32_t row, int32_t index, const char* text);

// Reads a file of the kind through libreadstat's parser; 0 when it was read whole, else the
// failure is in STAT_GETERROR. A number arrives as its shortest exact text.
int16_t STAT_READFILE(const char* path, const int16_t* kind, void* context, StatVariableCall variable,
                      StatValueCall value);

}  // extern "C"
