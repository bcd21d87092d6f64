// The values of SQL kw SET, per interface and in memory only, and their ODBC connections.
#include "platform/engine/server_settings.h"

#include <map>
#include <memory>

#include "platform/engine/message_numbers.h"
#include "platform/odbc/odbc_connection.h"
#include "platform/win/names.h"

namespace zolva::engine {

namespace {

// An interface's settings together with the connections opened from them. A null connection means
// not opened yet or refused at the last attempt, and serverConnection then tries again.
struct Interface {
    std::string source, server, database, user, password;
    std::unique_ptr<odbc::Connection> connection;
    // Keyed by the source name as the caller wrote it, case kept. These share the interface's
    // database, user and password, so a change of settings makes them stale too.
    std::map<std::string, std::unique_ptr<odbc::Connection>> others;  // to other sources, by name
};

std::map<std::string, Interface>& interfaces()
{
    static std::map<std::string, Interface> all;
    return all;
}

// The connections of interfaces that no SQL SET line named.
std::map<std::string, Interface>& unnamedInterfaces()
{
    static std::map<std::string, Interface> all;
    return all;
}

// An empty text gives an empty word, so a SET line without a value clears its setting.
std::string firstWord(std::string_view text)
{
    text = win::trimBlanks(text);
    const size_t end = text.find_first_of(" \t");
    return std::string(text.substr(0, end));
}

}  // namespace

// Stores one setting and reconnects at once with all settings held so far. With SERVER, USER and
// PASSWORD on three lines, three connections are attempted, and the early ones may be refused
// until the last value is there.
SqlSetOutcome runSqlSet(std::string_view interfaceName, std::string_view word, std::string_view value)
{
    const std::string name = win::upperCopy(win::trimBlanks(interfaceName));
    const std::string what = win::upperCopy(win::trimBlanks(word));
    const std::string given = firstWord(value);
    Interface& i = interfaces()[name];
    if (what == "SOURCE") {
        i.source = given;
    } else if (what == "SERVER") {
        i.server = given;
    } else if (what == "DATABASE" || what == "DBSPACE") {
        i.database = given;
    } else if (what == "PASSWORD") {
        i.password = given;
    } else if (what == "USER" || what == "DBCLOGON") {
        // user/password@server (Oracle) and user,password (Teradata).
        std::string user = given;
        // The server part is cut off first so that it doesn't end up in the password: u1/pw@srv
        // gives server srv, then user u1 and password pw.
        const size_t at = user.find('@');
        if (at != std::string::npos) {
            i.server = user.substr(at + 1);
            user.resize(at);
        }
        // Without a separator the password of an earlier line stays in force.
        const size_t split = user.find_first_of(what == "DBCLOGON" ? "," : "/");
        if (split != std::string::npos) {
            i.password = user.substr(split + 1);
            user.resize(split);
        }
        i.user = user;
    } else {
        // Returns before the connections are touched, so an unknown word leaves the open ones in
        // place.
        return {msg::kSqlSetWordNotKnown, name + " " + what, true};
    }
    const std::string source = !i.source.empty() ? i.source : !i.server.empty() ? i.server : name;
    // The old connections were opened with the previous settings. Closing them invalidates the
    // pointers serverConnection gave out for this interface.
    i.connection.reset();
    i.others.clear();
    // Lookups prefer the named entry from now on, so an unnamed one left here would keep its
    // connections open but unreachable.
    unnamedInterfaces().erase(name);
    std::string diagnostic;
    i.connection = odbc::Connection::open({source, i.database, i.user, i.password}, diagnostic);
    if (i.connection)
        return {msg::kServerConnected, name + " " + source, false};
    // A driver's message may quote what it was given; the password is taken out of it.
    for (size_t at; !i.password.empty() && (at = diagnostic.find(i.password)) != std::string::npos;)
        diagnostic.replace(at, i.password.size(), "********");
    // A refused connection doesn't count as a failed command: runSqlCommand shows the message and
    // the procedure goes on, with the setting kept.
    return {msg::kServerNotConnected, name + " " + source + ": " + diagnostic, false};
}

// Unlike ownSource, this doesn't fall back to the interface name, so the server can come back
// empty. When the answer is false, info is unchanged.
bool serverInfo(std::string_view interfaceName, ServerInfo& info)
{
    const auto found = interfaces().find(win::upperCopy(win::trimBlanks(interfaceName)));
    if (found == interfaces().end())
        return false;
    info.server = !found->second.source.empty() ? found->second.source : found->second.server;
    info.database = found->second.database;
    info.user = found->second.user;
    return true;
}

namespace {

// The data source an interface connects to of its own: its source, else its server, else the
// source of its name.
std::string ownSource(const std::string& name, const Interface& i)
{
    return !i.source.empty() ? i.source : !i.server.empty() ? i.server : name;
}

std::string withoutPassword(std::string text, const std::string& password)
{
    for (size_t at; !password.empty() && (at = text.find(password)) != std::string::npos;)
        text.replace(at, password.size(), "********");
    return text;
}

}  // namespace

std::string serverRefusal(std::string_view interfaceName, std::string_view source, std::string_view diagnostic)
{
    const std::string name = win::upperCopy(win::trimBlanks(interfaceName));
    std::string wanted(win::trimBlanks(source));
    if (wanted.empty()) {
        // Uses find, not the index operator, so that building a message doesn't make the interface
        // known.
        const auto known = interfaces().find(name);
        wanted = known != interfaces().end() ? ownSource(name, known->second) : name;
    }
    return name + " " + wanted + ": " + std::string(diagnostic);
}

// Opens on first need and keeps the connection for later calls. The pointer stays owned here and
// holds until the interface's next accepted SET line or clearServerSettings; it is null when the
// open failed.
odbc::Connection* serverConnection(std::string_view interfaceName, std::string_view source, std::string& diagnostic)
{
    const std::string name = win::upperCopy(win::trimBlanks(interfaceName));
    // An interface no SQL SET line named connects to the source of its name, with no user; it
    // stays unknown to SERVERINFO.
    const auto known = interfaces().find(name);
    Interface& i = known != interfaces().end() ? known->second : unnamedInterfaces()[name];
    const std::string own = ownSource(name, i);
    const std::string wanted(win::trimBlanks(source));
    // The comparison minds case: for an interface ABC without settings, source abc gets its own
    // entry in others.
    if (wanted.empty() || wanted == own) {
        if (!i.connection)
            i.connection = odbc::Connection::open({own, i.database, i.user, i.password}, diagnostic);
        diagnostic = withoutPassword(diagnostic, i.password);
        return i.connection.get();
    }
    std::unique_ptr<odbc::Connection>& other = i.others[wanted];
    if (!other)
        other = odbc::Connection::open({wanted, i.database, i.user, i.password}, diagnostic);
    diagnostic = withoutPassword(diagnostic, i.password);
    return other.get();
}

bool isServerSuffix(std::string_view suffix)
{
    static constexpr std::string_view kSuffixes[] = {"SQLODBC", "SQLORA", "SQLSYB", "SYBASE", "SQLDBM", "SQLDBC"};
    const std::string wanted = win::upperCopy(win::trimBlanks(suffix));
    for (const std::string_view s : kSuffixes)
        if (wanted == s)
            return true;
    return false;
}

void clearServerSettings()
{
    interfaces().clear();
    unnamedInterfaces().clear();
}

}  // namespace zolva::engine
