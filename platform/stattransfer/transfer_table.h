// The rows a transfer gathers, and the writers of the packages that libreadstat does not write:
// PARADOX tables (through pxlib), QUATTRO notebooks and SYSTAT files (written here).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zolva::stattransfer {

struct Variable {
    bool declared = false;
    std::string name;  // valid for the package once the file is written
    int16_t type = 1;  // kStatNumeric, kStatText or kStatDate
    int16_t length = 0;
    int16_t options = 0;
};

// One value of a row: nothing when the variable was not set. Texts are in UTF-8; a date is its
// text "YYYYMMDD".
struct Value {
    bool set = false;
    double number = 0;
    std::string text;
};

struct TransferTable {
    std::vector<Variable> variables;
    std::vector<std::vector<Value>> rows;
};

// The bytes of a Quattro Pro notebook (.WB1): one page, the variables' names in its first row,
// a row of cells for each row; numbers as floating cells, texts and dates as labels.
std::string quattroNotebook(const TransferTable& table);

// The bytes of a SYSTAT file (.SYD, rectangular, double precision): the numbers first, then the
// texts (names ending in "$", at most 12 characters a value), in the Fortran packets of the
// format. A date is the number YYYYMMDD; a missing number is the package's missing value.
// Empty, with why, when the table does not fit the format.
std::string systatFile(const TransferTable& table, std::string& why);

// The bytes of a Paradox table (.DB) written by pxlib: texts as alpha fields, numbers as number
// fields, dates as date fields. Empty, with why, when pxlib fails or is not there.
std::string paradoxTable(const TransferTable& table, std::string& why);

}  // namespace zolva::stattransfer
