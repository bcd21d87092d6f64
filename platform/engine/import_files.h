// IMPORT: a foreign data file (a DBF database, a worksheet, a SAS transport, SPSS portable or
// STATA file) becomes a fixed-format file NAME.FTM and its master NAME.MAS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zolva::engine {

// IMPORT file [AS name] [OVERWRITE] [HOLD] [VAX] [COLUMNS] [RANGE from..to] [LABELS n]
struct ImportCommand {
    std::string input;  // the file as written (a path)
    std::string name;   // the AS name, else the input's base name; upper case
    bool overwrite = false;
    bool hold = false;     // the files are HOLD files, in the HOLD folder
    bool columns = false;  // a worksheet's records are its columns
    std::string range;     // a worksheet's cells, "A1..D20"
    int32_t labels = 0;    // the row (column) of a worksheet that holds the field names; 0: none
    std::string error;     // why the text is not an IMPORT command
};
ImportCommand parseImport(std::string_view text);

// What the import did: message 0 and the files written, or the message and its insert. Nothing
// is written unless the whole input was read: both files go through temporary files and a
// rename; an existing master is replaced only with OVERWRITE.
struct ImportOutcome {
    int32_t message = 0;
    std::string insert;
    std::string masterPath, dataPath;
    int64_t records = 0;
};
ImportOutcome importFile(const ImportCommand& command);

}  // namespace zolva::engine
