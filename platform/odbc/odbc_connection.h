// Connections to database servers through the ODBC driver manager (unixODBC), which is loaded by
// name when first needed, so that the engine program runs without it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::odbc {

// What a connection is made from. The password is only ever passed to the driver.
struct ConnectionParts {
    std::string source;  // the data source name (DSN)
    std::string database;
    std::string user;
    std::string password;
};

// A value in braces for a connection string, a closing brace inside doubled, so that no value
// can add an attribute of its own.
std::string braceQuoted(std::string_view value);

// The connection string of the parts: DSN, DATABASE, UID and PWD; a value that holds a semicolon,
// a brace or an equals sign, or blanks at its ends, is brace-quoted.
std::string connectionString(const ConnectionParts& parts);

// Whether the driver manager can be loaded; error receives why not.
bool driverManagerAvailable(std::string& error);

// A row of a result: each column's text, nothing for NULL.
using Row = std::vector<std::optional<std::string>>;

// A column of a result as the driver describes it: its name, SQL type code (SQL_INTEGER …),
// size (characters or digits), decimal digits, and whether it may be NULL.
struct ColumnInfo {
    std::string name;
    int type = 0;
    size_t size = 0;
    int digits = 0;
    bool nullable = true;
};

// A table of the catalogue: its schema (empty when the driver has none) and name.
struct TableName {
    std::string schema;
    std::string name;
};

class Connection {
public:
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects without a prompt; on failure diagnostic receives the driver's messages (never the
    // connection string).
    static std::unique_ptr<Connection> open(const ConnectionParts& parts, std::string& diagnostic);

    // Runs a statement with its values bound in order (nothing binds NULL); the rows of a query
    // go to rows, the names of its columns to columns. False with the driver's messages.
    bool run(const std::string& sql, const std::vector<std::optional<std::string>>& values, std::vector<Row>* rows,
             std::vector<std::string>* columns, std::string& diagnostic);

    // Runs one statement per set of values, in one transaction: every one is kept, or, when one
    // fails, none (the driver's messages in diagnostic).
    bool runEach(const std::string& sql, const std::vector<std::vector<std::optional<std::string>>>& rows,
                 std::string& diagnostic);

    // The columns a query would give, described by the driver without fetching a row.
    bool describe(const std::string& sql, std::vector<ColumnInfo>& columns, std::string& diagnostic);

    // The tables (and views) of the catalogue whose names match the pattern (SQL LIKE: % and _).
    bool tables(const std::string& pattern, std::vector<TableName>& found, std::string& diagnostic);

private:
    Connection() = default;
    void* environment_ = nullptr;
    void* connection_ = nullptr;
};

}  // namespace zolva::odbc
