// The data-source table: the suffixes of the data descriptions the workbench
// knows, with their automatic-description names, server flags and display
// names. The Options dialog, the Server Settings dialog and the
// file-description choosers read this one table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zolva::shell {

struct DataSourceRecord {
    std::string_view suffix;       // at most 15 characters
    std::string_view autoName;     // the automatic-description name, at most 19; empty for file types
    std::int16_t index;            // the record's position, 0 to 10
    std::int16_t serverFlag;       // 1 a database or server interface, 0 a file type
    std::string_view displayName;  // at most 31; empty for file types
};

inline constexpr std::array<DataSourceRecord, 11> kDataSources = {{
    {"SQLDBM", "AUTODB22", 0, 1, "DB2/2"},
    {"ZDX", "AUTOZDX", 1, 1, "ZDX"},
    {"SQLORA", "AUTOORA", 2, 1, "Oracle"},
    {"SQLSYB", "AUTOSYB", 3, 1, "Microsoft SQL Server"},
    {"SYBASE", "AUTOSYB", 4, 1, "Sybase SQL Server"},
    {"SQLDBC", "AUTODBC", 5, 1, "Teradata"},
    {"SQLODBC", "AUTOODBC", 6, 1, "ODBC"},
    {"COM", "", 7, 0, ""},
    {"ZOL", "", 8, 0, ""},
    {"FIX", "", 9, 0, ""},
    {"BTRIEVE", "AUTOBTRV", 10, 1, "Btrieve"},
}};

// The record of a suffix (case ignored); null when the table has none.
const DataSourceRecord* findDataSource(std::string_view suffix);

}  // namespace zolva::shell
