// Tables of database servers as the engine program reads them: the master and access file that
// SQL kw DESCRIBE writes for each table of a data source, and a table's rows read for a report.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zoldb/zol_database.h"

namespace zolva::odbc {
struct ColumnInfo;
}

namespace zolva::engine {

// The first line of every master and access file DESCRIBE writes: a master without it is never
// written over.
inline constexpr std::string_view kDescribedMark = "$ SERVER TABLE: written by SQL DESCRIBE";

// What the access file NAME.ACX beside a server master holds: the segment, the table it reads,
// the table's schema (empty when the source has none) and the data source it was described on.
struct ServerAccess {
    std::string segment;
    std::string table;
    std::string schema;
    std::string source;
};

// The access file of the master at masterPath; nothing, with why in error, when it is missing
// or cannot be read.
std::optional<ServerAccess> readServerAccess(const std::string& masterPath, std::string& error);

// The USAGE a column of the driver's description is given: text A (its length, at most 255),
// integers I, BIGINT and exact numbers P, other numbers D, dates I8YYMD, times and timestamps as text.
std::string usageOfColumn(const odbc::ColumnInfo& column);

// A FIELDNAME from a column name: upper case, letters, digits and "_" only.
std::string fieldNameOfColumn(std::string_view column);

// SQL kw DESCRIBE pattern: a master NAME.MAS (SUFFIX=kw, one segment, a field per column with
// ALIAS = the column) and NAME.ACX in the working directory for each table of the interface's
// data source whose name matches the pattern ("*" is any text); NAME is the table's name in upper
// case, cut to 8 characters. A master that DESCRIBE did not write is kept, as are the catalogue's
// reserved names. notices are the message lines of the tables (written, kept, not described);
// message is 0 when at least one master was written.
struct DescribeOutcome {
    std::vector<std::pair<int32_t, std::string>> notices;
    int32_t message = 0;
    std::string insert;
};
DescribeOutcome describeServerTables(std::string_view interface, std::string_view pattern);

// The access file of a HOLD's server table: NAME.ACX in the HOLD folder, the table named as the
// HOLD, on the interface's data source. False when it cannot be written.
bool writeServerAccess(std::string_view holdName, std::string_view interface);

// CREATE FILE on a server master: CREATE TABLE with a column per field (by its alias), refused
// when the catalogue already has the table. message is 0 when the table was made.
struct ServerChange {
    int32_t message = 0;
    std::string insert;
};
ServerChange createServerTable(const zoldb::Layout& layout, const std::string& masterPath, std::string_view interface);

// The instances of a private database of a server master's layout added to its table, one
// statement per row with its values bound, in one transaction: all of them or none.
ServerChange insertServerRows(zoldb::Database& rows, const std::string& masterPath, std::string_view interface);

// The rows of a server master's table read into a private database of the master's layout, on
// the source given (the USE list's ON source), else the access file's. Nothing, with message and
// insert, when the table cannot be read.
struct ServerRead {
    std::unique_ptr<zoldb::Database> database;
    int32_t message = 0;
    std::string insert;
};
ServerRead readServerTable(const zoldb::Layout& layout, const std::string& masterPath, std::string_view interface,
                           std::string_view source);

}  // namespace zolva::engine
