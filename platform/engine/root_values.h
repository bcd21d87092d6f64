// The root run time's FORMAT analysis and text-to-value conversion, with the internal length
// rules of the field table in one place.
#pragma once

#include "platform/engine/root_memory.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zolva::engine {

// Data-type codes of the field table (+26) and of the value conversion.
inline constexpr int32_t kTypeInteger = 1;  // int32
// The int32 that marks an integer result too large for its 4 bytes: it is shown as the
// overflow mark and is no value a field can be given.
inline constexpr int32_t kIntegerOverflow = INT32_MIN;
inline constexpr int32_t kTypeSingle = 2;  // 4-byte floating
inline constexpr int32_t kTypeDouble = 3;  // 8-byte floating
inline constexpr int32_t kTypePacked = 4;  // packed decimal, 8 or 16 bytes
inline constexpr int32_t kTypeZoned = 5;   // zoned digits, held and compared as text
inline constexpr int32_t kTypeAlpha = 6;   // alphanumeric
inline constexpr int32_t kTypeText7 = 7;   // alphanumeric as well
inline constexpr int32_t kTypeShort = 8;   // int16 (the U2 format)

// The internal length rules, shared by the FORMAT analysis and the field-table set-up:
// I 4 bytes (int32) up to width 9, F 4 (single), D 8 (double), P 8 bytes up to width 15 and 16
// beyond (15 or 31 digits and the sign), A and Z as many bytes as the width, U2 2 (int16).
// Answers 0 for a type code it does not know or a width below 1 where the width counts.
int32_t formatInternalLength(int32_t type, int32_t width);
// The widest I format an int32 holds every value of. A wider I format (I10, I11) is held as an
// 8-byte packed integer: rtParseFormat gives it data type 4 with no decimals, so its values,
// sums and results are exact to the format and show as integers under their I format.
inline constexpr int32_t kWidestInt32Format = 9;
// Whether a FORMAT text is an I format held as a packed integer (see kWidestInt32Format).
bool rtIsPackedIntegerFormat(std::string_view format);
// The internal length in 4-byte units (the field table's +32).
inline int32_t internalWords(int32_t internalLength)
{
    return (internalLength + 3) / 4;
}

// Option word of a parsed FORMAT. Its low byte holds the decimals, or, for a date format, the
// date-format code; either date flag marks a date column.
inline constexpr int16_t kOptionCodeMask = 0x00FF;
inline constexpr int16_t kOptionDateDigits = 0x0100;  // a date held as digits (I8YYMD, A6MDY)
inline constexpr int16_t kOptionDateDays = 0x0200;    // a date held as a day count (codes 0-6)
// Date-format codes of dates held as digits, by the order of their components (the codes the
// worksheet date formats are chosen by). A day-count date takes the same order's code less 31
// (YYMD 1 ... DMY 6); no FORMAT we accept makes one yet.
inline constexpr int16_t kDateYYMD = 32;
inline constexpr int16_t kDateMDYY = 33;
inline constexpr int16_t kDateDMYY = 34;
inline constexpr int16_t kDateYMD = 35;
inline constexpr int16_t kDateMDY = 36;
inline constexpr int16_t kDateDMY = 37;
inline constexpr int16_t kDateYYDM = 45;
inline constexpr int16_t kDateYDM = 46;
// Any other order (YM, MYY, YDM ...): a partial date, written as text with its own FORMAT.
inline constexpr int16_t kDatePartial = 64;

// The FORMAT analysis of one FORMAT text (the field table's +8).
struct ParsedFormat {
    int16_t type = 0;            // data-type code (I 1, F 2, D 3, P 4, Z 5, A 6, U2 8); <= 0 = invalid
    int16_t internalLength = 0;  // bytes of the internal value
    int16_t decimals = 0;        // digits after the point
    int16_t displayLength = 0;   // report columns a value takes: the width, plus a date's separators
    int16_t formatWidth = 0;     // the width written in the FORMAT (a date's digits without separators)
    int16_t options = 0;         // decimals or date-format code, and the date flags

    bool valid() const { return type > 0; }
    bool isDate() const { return (options & (kOptionDateDigits | kOptionDateDays)) != 0; }
    int16_t dateCode() const { return static_cast<int16_t>(options & kOptionCodeMask); }
};

// Analyses a FORMAT text of at most 8 significant characters, blank-padded (trailing blanks and
// zeros are dropped): An, In, Fw.d, Dw.d, Pw.d with their edit options, I and A dates (I8YYMD),
// Zw.d, and U2. The grammar is the master file's USAGE check (Z: the ACTUAL check). A text that
// is not a FORMAT answers type 0; the caller issues its message (253 for a RECAP format).
ParsedFormat rtParseFormat(std::string_view format);
// Whether the FORMAT text is U2, the format of fields left out of star and SEG. expansions.
bool rtIsU2Format(std::string_view format);

// The 34-byte form of a named computed value kept in a RECAP block head: int32 0; the 12-char
// name; the 8-char FORMAT text (both blank-padded); then int16 type, internal length, decimals,
// display length and option word. Writes nothing and answers false when head is shorter.
inline constexpr std::size_t kFormatHeadBytes = 34;
bool rtStoreFormatHead(Bytes head, std::string_view name, std::string_view format, const ParsedFormat& parsed);

// Status of rtToValue.
inline constexpr int32_t kValueValid = 0;
inline constexpr int32_t kValueNotValid = 1;    // the text is not a value of the type
inline constexpr int32_t kValueOutOfRange = 2;  // too large, too precise or too long for the field
inline constexpr int32_t kValueNoRoom = 3;      // unknown type, or the value area is too small

// Converts a word to the internal form of a data type into value (little-endian): 1 int32,
// 2 single, 3 double, 4 packed (sign nibble C, or D when negative), 5-7 the text blank-padded to
// the internal length, 8 int16. lengthFlags is the int32 read at the field table's +28: the flag
// word in its low half and the internal length (+30) in its high half; the length decides packed
// and text sizes (0 gives 8 bytes of packed, or the text's own length). decimals is the scale of
// a packed value (the field FORMAT's decimals): "12.5" with 2 decimals is held as 1250.
// Numbers may have blanks around them and a sign; integers take no point; floating values take
// a point and an exponent (E). "TRUE" is not a number: a caller that takes TRUE as 1 (the WHERE
// screening test) falls back to " 1" itself. Answers a kValue status; value is written only when
// the status is kValueValid.
int32_t rtToValue(std::string_view text, int32_t dataType, int32_t lengthFlags, Bytes value, int32_t decimals = 0);

}  // namespace zolva::engine
