// The root run time's field and segment services: field look-up by name, alias, qualified name
// and field reference token, internal fields appended to FLDTAB, names and titles as text, and
// the format size and value display services FSIZE and ZVV that the workbench loads by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/blocks/forval.h"
#include "platform/engine/root_values.h"

namespace zolva::engine {

// Field numbers count from 1 to FLDTAB +0: the data-source fields 1 ... +4 (segment by segment,
// in the master's order), then the master's DEFINE fields (+4 + 1 ... +4 + +8), then the internal
// fields the request appends (rtDefineField, rtDefineCount). Names in FLDTAB are upper case;
// every name compare here is blind to the case of the letters a to z.

// Flag bits of the field flag word FLDTAB +28, numbered as bit strings are (bit n from 1, the
// high bit of each byte first, byte +28 before byte +29).
inline constexpr int32_t kFlagDateDisplay = 9;   // a date: shown with separators, aligned as text
inline constexpr int32_t kFlagIntegerDate = 15;  // byte +29 bit 7: a date held in an integer field
bool fieldFlag(int32_t field, int32_t bit);
void setFieldFlag(int32_t field, int32_t bit, bool on);

// Fills what a field's entry takes from its FORMAT: +8 the FORMAT text (upper case), +22 a
// date's code, +26 type, the date flags of +28, +30 internal length, +32 its 4-byte units and
// +34 display length. The data-source set-up and rtDefineField share it.
void setFieldFormat(int32_t field, std::string_view format, const ParsedFormat& parsed);

// The record value area of FORVAL: each field's value lies at its +42, in a slot of its
// internal length rounded up to 4 bytes, from FORVAL::kRecordValueArea up to the end of FORVAL.
inline constexpr int32_t kRecordValueEnd = FORVAL::kSize;
int32_t valueSlotBytes(const ParsedFormat& parsed);
// The first byte after the value slots of fields 1 ... last.
int32_t freeValueOffset(int32_t last);

// rtFieldLookup: the field that text names, looked at from its 1-based character position
// (a position of 0 or 1 takes the whole text; blanks around the name are ignored). Answers the
// field number, 0 when the text names no field, -1 when it is refused as ambiguous. In order:
//   1. a field of that name, the first one from field 1 (fields of the same name in several
//      segments, RECTYPE, JOBCODE, answer the first; the qualified name reaches the others);
//   2. the field reference token: a NUL, then the digits of 100000 + f without the leading 1
//      (what "(I7L)" writes behind a blank with its second character made a NUL), either alone
//      or with the blank before it; a number that is no field answers 0;
//   3. SEGMENT.FIELD: the field of that segment named by name, alias or prefix as in 4-6;
//   4. a field of that alias (the data-source and DEFINE fields; a RECTYPE field's alias is
//      the record-type value of its segment and names nothing);
//   5. the one name that the text begins (REG for REGION), among the data-source and DEFINE
//      fields; two different names that both begin with it answer -1;
//   6. the same on aliases.
// Internal fields (TABPAGENO, COUNT, WH$$$0001, COMPUTE fields) are found by their whole name
// only. Modes 0, 1 and 3 are the callers' (0 an internal name, 1 an ON TABLE field, 3 a field
// word of a phrase); all three resolve the same way.
int32_t rtFieldLookup(std::string_view text, int32_t position, int32_t mode);

// rtFieldFind: the first field numbered above from whose name is name; 0 when none. Finds the
// later field of the same name (a redefined virtual field, the second RECTYPE).
int32_t rtFieldFind(std::string_view name, int32_t from);

// rtFieldByName: the highest-numbered field of first ... last (clamped to 1 ... FLDTAB +0)
// whose name is name, searching downward from last; 0 when none.
int32_t rtFieldByName(std::string_view name, int32_t first, int32_t last);

// rtSegmentFind: the number of the segment of the request's file with that name; 0 when none.
int32_t rtSegmentFind(std::string_view name);

// rtDefineField: appends an internal field with a 12-character name (kept as given, leading
// blanks included, letters made upper case) and an 8-character FORMAT, and answers its number,
// the new FLDTAB +0. The entry is filled from the parsed format (+8 the FORMAT, +22 a date's
// code, +26 type, +28 date flags, +30 internal length, +32 its 4-byte units, +34 display length)
// with +42 a free slot of the record value area of FORVAL. segment goes to +24 (0: none) and
// kind to byte +52 (1 counters COUNT and LIST, 8 computed on aggregated values as TABPAGENO and
// TABLINENO, 11 ROW TOTAL). The present bit (-4) is the field's number. A FORMAT that is not one
// (message 253), a full table or a full value area issue a message, set the error byte and
// answer 0.
int32_t rtDefineField(std::string_view name, std::string_view format, int32_t segment, int32_t kind);

// rtDefineCount: appends the internal count field of a counted field (CNT.f): the counted
// field's name and segment, its 12 bytes from -4 (present bit and value-list head), format I5
// or the one written after the slash, kind 1. Answers the new field number; 0 (nothing
// appended) when countedField is no field, or as rtDefineField fails.
int32_t rtDefineCount(int32_t countedField);
int32_t rtDefineCount(int32_t countedField, std::string_view format);

// The name services write into out (cut to its size, nothing after the text) and answer the
// length written. A number that is no field is written as its digits ("names or numbers").
// rtFieldName: the field's name without its trailing blanks.
int32_t rtFieldName(int32_t field, std::span<char> out);
// rtFieldName2: the qualified name SEGMENT.FIELD (the plain name of a field without segment).
int32_t rtFieldName2(int32_t field, std::span<char> out);
// rtFieldNameEnd: the field's alias (length 0 when it has none).
int32_t rtFieldNameEnd(int32_t field, std::span<char> out);

// The field-title routine given a title: the field's title from now on ("COUNT *" for the count
// field of a counted star), until the field number is given to another field.
void setFieldTitle(int32_t field, std::string_view title);
// rtFieldTitle: the title given to the field (setFieldTitle), else the TITLE of its master field
// (a comma starts a new title line); length 0 when it has none.
int32_t rtFieldTitle(int32_t field, std::span<char> out);

// The texts of the file description that the blocks have no room for, kept by field and
// segment number. SETPL1 fills them; rtDefineField forgets those of the number it hands out.
struct FieldTexts {
    std::string alias;        // the master's ALIAS (a RECTYPE field's record-type value)
    std::string title;        // the TITLE of the master field, or the title given later
    std::string expression;   // a DEFINE field's expression, compiled by the expression phase
    bool recordType = false;  // a segment's RECTYPE field
};
void clearFileTexts();
void setFieldTexts(int32_t field, FieldTexts texts);
const FieldTexts& fieldTexts(int32_t field);
void setSegmentName(int32_t segment, std::string_view name);
std::string_view segmentName(int32_t segment);

// A DEFINE field's expression as the master wrote it ("UNITS * UNIT_PRICE"); empty for any
// other field.
std::string_view fieldDefineExpression(int32_t field);

// The display text of one value in a FORMAT, as the engine prints it and the report painter's
// sample values show it: exactly the format's display length, numbers right-aligned, filled
// with asterisks when the value does not fit. The value's bytes by the format's type: I an
// int32; F a single; D, and U2 as the painter makes it, a double; P packed decimal of
// (width + 2) / 2 bytes; Z zoned digits of width bytes (both at most 16 bytes); A the text.
// An I or A date (I8YYMD, A6MDY) holds its digits; a format of date letters alone (YYMD, the
// painter's form of a date) takes an int32 day count, 1 = 1 January 1901. Edit options: C
// commas, L leading zeros, B brackets and R "CR" for negatives, M floating and N fixed "$",
// S blanks for zero, % a percent sign, E exponent form; they all take their place within the
// width. Empty when the format is not one or value is too short for it.
std::string formatFieldValue(std::string_view format, std::span<const std::byte> value);

// A date from the engine's day count (1 = 1901-01-01, so that the count + 366 is the worksheet
// date serial) and back.
struct CivilDate {
    int32_t year = 0, month = 0, day = 0;
};
CivilDate civilFromDayCount(int32_t days);
int32_t dayCountFromCivil(CivilDate date);

}  // namespace zolva::engine

extern "C" {
// FSIZE(format, type, internal length, format width, display length, decimals), every argument
// by reference: the format is at most 8 characters, blank-padded (a longer padding and a NUL end
// are both taken). For a format answers type (1 I, 2 F, 3 D, 4 P, 5 Z, 6 A, 8 U2) and the four
// sizes; decimals holds the decimal places, or, for a date, 0x4000 (the date letters follow the
// first two characters of the format) with 0x8000 added for a date in an integer field. For a
// text that is no format only type is written, 0; the other outputs keep what they held.
void FSIZE(const char* format, int16_t* type, int16_t* internalLength, int16_t* formatWidth, int16_t* displayLength,
           int16_t* decimals);

// ZVV(count, value, length out, text out, "(" format ")", count): writes the display text of the
// value (formatFieldValue) into text, at most the format's display length (the length FSIZE
// gives), and its length into length out; 0 when the format is not one. Both counts are 1:
// one value.
void ZVV(const int32_t* count, const void* value, int32_t* outLength, char* outText, const char* conversionFormat,
         const int32_t* count2);
}
