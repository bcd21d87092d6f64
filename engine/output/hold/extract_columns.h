// The held columns of the binary extracts (dBASE, worksheets, statistics packages): which report
// columns an extract holds and in which order, their names, their values in the current output
// row, and their dates as year, month and day.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/root_values.h"

namespace zolva::engine::output {

enum class HeldKind { byColumn, dataColumn, acrossCell, rowTotal, acrossTotal };

// How a held column's values are written.
enum class DateClass {
    none,      // not a date
    fullDate,  // a full date: "YYYYMMDD"
    partial,   // a partial date (year and month ...): its own formatted text
};

struct ExtractColumn {
    HeldKind kind = HeldKind::byColumn;
    int16_t field = 0;        // FLDTAB field number
    int32_t position = 0;     // row position in ROWVAL, from 1
    int16_t index = 0;        // sort-key number (BY) or data column number (others)
    int32_t acrossValue = 0;  // ACROSS cells: the ACROSS value (group) from 1
    std::string format;       // the FORMAT the value is written with (8 characters, blank-padded)
    ParsedFormat parsed;      // its analysis
    DateClass date = DateClass::none;

    bool named() const { return kind != HeldKind::rowTotal && kind != HeldKind::acrossTotal; }
    bool alphanumeric() const { return parsed.type == kTypeAlpha && date == DateClass::none; }
};

// The held columns of the request in walk order: per verb set its printed BY columns and its
// printed data columns (those of the last set only as ACROSS cells when the request has ACROSS
// levels), then the ACROSS cells, the row-total columns and the ACROSS total column. With
// binaryRules (dBASE and worksheets) a PCT.CNT. cell is written with "F6.2" and an ACROSS total
// of several columns with "D12.2".
std::vector<ExtractColumn> heldColumns(bool binaryRules);

// The name of a held column (empty for row-total and ACROSS total columns): the column title of
// a BY or data column, and for an ACROSS cell the ACROSS values of its group, level 1 first,
// followed by the data column's title.
std::string heldColumnName(const ExtractColumn& column);

// The value of the column in the current row of ROWVAL.
bool valueMissing(const ExtractColumn& column);
// An alphanumeric value: its bytes for the internal length.
std::string alphanumericValue(const ExtractColumn& column);
// A numeric value as a double, from its internal form (int32, int16, single, double, packed).
std::optional<double> numericValue(const ExtractColumn& column);
// The value written with "(" + format + ")" by the formatted write over the row's locator.
std::string formattedValue(const ExtractColumn& column, const std::string& format);
// The FORMAT without its edit options (C M N B R L S ...): numbers are held unedited, so that no
// "," "$" "(" or "CR" gets into an extract's figures.
std::string uneditedFormat(const std::string& format);

struct HeldDate {
    int32_t year = 0, month = 0, day = 0;
};
// A full date's year, month and day, by the digit groups of its date-format code; nothing for a
// missing value or one that is not a date.
std::optional<HeldDate> fullDate(const ExtractColumn& column);
// A full date as "YYYYMMDD", or a partial date as its own formatted text.
std::string dateText(const ExtractColumn& column);

// Decodes a date held as digits (an integer N, or characters in pairs) by its date-format code.
// digits: the value's decimal digits for a number, or its characters for a text.
std::optional<HeldDate> decodeDigitDate(int16_t code, int64_t number);
std::optional<HeldDate> decodeTextDate(int16_t code, std::string_view text);

}  // namespace zolva::engine::output
