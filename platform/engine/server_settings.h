// The server settings of the engine program: the values of SQL kw SET per database interface,
// kept in memory only, and the connection each set of values gives through ODBC.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zolva::odbc {
class Connection;
}

namespace zolva::engine {

// The settings of one interface as SERVERINFO tells them: server (or ODBC source), database and
// user id; the password is never told.
struct ServerInfo {
    std::string server;
    std::string database;
    std::string user;
};

// SQL kw SET word value: SOURCE, SERVER, DATABASE (DBSPACE), USER (Oracle's user/password@server),
// DBCLOGON (Teradata's user,password), PASSWORD. After each, the interface connects again when it
// has a data source (the source or server, else the interface's name). Answers the message
// number of the outcome (connected, not connected, an unknown word) and its insert, which never
// holds the password.
struct SqlSetOutcome {
    int32_t message = 0;
    std::string insert;
    bool failed = false;  // the line itself was wrong
};
SqlSetOutcome runSqlSet(std::string_view interface, std::string_view word, std::string_view value);

// The settings of an interface; false when it has none.
bool serverInfo(std::string_view interface, ServerInfo& info);

// The connection of an interface to a data source: its own when source is empty or its own
// source, else one made with its user and password to that source (kept for later reads).
// Nothing, with the driver's message (never the password) in diagnostic, when none can be made.
odbc::Connection* serverConnection(std::string_view interface, std::string_view source, std::string& diagnostic);

// The insert of the refusal of a connection: the interface, the data source it was to reach
// (its own when source is empty) and the driver's message, as SQL kw SET tells it.
std::string serverRefusal(std::string_view interface, std::string_view source, std::string_view diagnostic);

// Whether a master's SUFFIX names a database interface reached through ODBC (SQLODBC, SQLORA …).
bool isServerSuffix(std::string_view suffix);

// Forgets every setting and connection (the end of a session, and the tests).
void clearServerSettings();

}  // namespace zolva::engine
