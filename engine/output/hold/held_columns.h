// The columns of a held record: which values of the report row a HOLD file keeps, how each is
// edited, and the held file's names and files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/blocks/value_locator.h"
#include "platform/engine/hold_services.h"

namespace zolva::engine::output {

// One column of the report row that the held record keeps (NOPRINT columns are left out).
struct HeldRecordColumn {
    int32_t locator = 0;     // ROWVAL index, from 1
    int32_t field = 0;       // FLDTAB field number
    int32_t keyLevel = 0;    // the BY level of a sort column, 0 for a value column
    int32_t acrossCell = 0;  // the ACROSS repeat of a value column (1 without ACROSS)
    int32_t op = 0;          // aggregation operator (16 PCT.CNT, 13 row total)
    int32_t type = 0;        // data type of the value (6 alphanumeric)
    int32_t length = 0;      // internal length of the value
    std::string format;      // the FORMAT the report prints it with (up to its first blank)
    int32_t width = 0;       // the FORMAT's output width
    bool date = false;       // the FORMAT is a date format
    bool mayBeMissing = false;
    std::string edit;       // "(" FORMAT ")", as the formatted write takes it
    std::string plainEdit;  // the same without the options that add characters to numbers
    int32_t plainWidth = 0;
    std::string heldFormat;  // how a fixed-record file holds the value (heldFormatOf)
    std::string heldEdit;    // "(" heldFormat ")"
    int32_t heldWidth = 0;   // the held FORMAT's output width
};

// The FORMAT a fixed-record HOLD or SAVE file holds a value with, so that a master giving the
// report's FORMAT as USAGE and the held width as ACTUAL reads it back: the FORMAT without the
// edit options that add characters around the digits (C, M, N, B, R, %, S), and a date as its
// digits without separators (I8YYMD held as I8L, A6MDY as A6).
std::string heldFormatOf(std::string_view format);

// The held columns of the current request, in row order.
std::vector<HeldRecordColumn> heldColumns();

// The value of a column in the current row (ROWVAL): its locator; missing when the locator
// carries the not-present mark and the field may be missing.
ValueLocator columnLocator(const HeldRecordColumn& column);
bool columnMissing(const HeldRecordColumn& column);

// The value edited by the column's FORMAT, as the report shows it (width characters).
std::string editedValue(const HeldRecordColumn& column, ValueLocator locator);
// The value as a fixed-record file holds it (heldWidth characters).
std::string heldValue(const HeldRecordColumn& column, ValueLocator locator);
// A number edited for a data exchange format: its FORMAT without the options that add
// characters around the digits (C commas, M and N "$", B brackets, R "CR"), without blanks
// around it.
std::string plainNumber(const HeldRecordColumn& column);
// editedValue and plainNumber (of the value at locator) appended to a line, for the writers
// that make a line a row.
void appendEditedValue(std::string& line, const HeldRecordColumn& column, ValueLocator locator);
void appendPlainNumber(std::string& line, const HeldRecordColumn& column, ValueLocator locator);
// The column's title for a label: its title lines joined by blanks, else its field name.
std::string columnTitle(const HeldRecordColumn& column);
std::string fieldName(int32_t field);
// The field's title as given (a comma starts a new title line); empty when it has none.
std::string fieldTitle(int32_t field);
std::string fieldAlias(int32_t field);

// The file a held name writes in the working directory: NAME.TYPE as the name is written.
std::string heldFilePath(std::string_view name, std::string_view type);
// kHeldMasterMark (hold_services.h) marks a master as written by HOLD.
// Whether a HOLD may write NAME.TYPE: false (message 10054 issued, error byte set) when a master
// NAME.MAS is there that no HOLD wrote.
bool mayReplaceHeldFiles(std::string_view name);

// Issues message 350 for the file name (8 characters into REQSTS's current word) and sets the
// error byte.
void reportWriteFailure(std::string_view name);

}  // namespace zolva::engine::output
