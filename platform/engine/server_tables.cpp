// Server tables: DESCRIBE's masters and access files, and a table's rows read for a report.
// Every name that reaches the server is a quoted identifier, its quotes doubled; the tables
// described are those the driver's catalogue lists.
#include "platform/engine/server_tables.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <unistd.h>

#include "platform/engine/hold_services.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/server_settings.h"
#include "platform/odbc/odbc_connection.h"
#include "platform/win/dos_find.h"
#include "platform/win/names.h"

namespace zolva::engine {

namespace {

namespace fs = std::filesystem;

// Names longer than this are cut, so two tables that agree in their first 8 characters want the
// same master; describeServerTables writes the first of them and answers a notice for the other.
constexpr size_t kMasterNameLength = 8;
// The ceiling of an A usage: a column of 1000 characters is described as A255, one of 20 as A20.
constexpr size_t kLongestText = 255;

// The catalogue's own description files, never taken as a table's master.
constexpr std::array<std::string_view, 26> kReservedNames = {
    "HOLD.MAS",     "TABLIST.MAS", "DBLIST.MAS",  "SYBCOL.MAS",   "SYBCOL.ACX",   "SYBDB.MAS",   "SYBDB.ACX",
    "DATABASE.MAS", "DBCCOL.MAS",  "DBCCOL.ACX",  "DBCTABLE.MAS", "DBCTABLE.ACX", "DBCDB.MAS",   "DBCDB.ACX",
    "ODBCCOL.MAS",  "ODBCCOL.ACX", "ODBCCAT.MAS", "ODBCCAT.ACX",  "DBMAUTH.MAS",  "DBMAUTH.ACX", "DBMCOL.MAS",
    "DBMCOL.ACX",   "ORACOL.MAS",  "ORACOL.ACX",  "ORATABLE.MAS", "ORATABLE.ACX"};

// A value in a master's quotes, a quote inside doubled.
std::string quotedValue(std::string_view value)
{
    // O'BRIEN becomes 'O''BRIEN'. accessItems undoes exactly this doubling, so the two must change
    // together; the quotes also let a table name hold a comma or "$" without ending its item.
    std::string out = "'";
    for (const char c : value) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// A name as an SQL identifier in double quotes.
std::string identifier(std::string_view name)
{
    return zoldb::sqlName(name);
}

std::string tableReference(const ServerAccess& access)
{
    // Schema dbo and table Orders give "dbo"."Orders". With an empty schema the prefix and its dot
    // are left out, and the server finds the table by its own default, since an empty quoted
    // identifier would name nothing.
    return (access.schema.empty() ? std::string() : identifier(access.schema) + ".") + identifier(access.table);
}

// The items NAME=value of an access file's text; quoted values with their quotes undone.
std::vector<std::pair<std::string, std::string>> accessItems(std::string_view text)
{
    // One pass, character by character: text goes to key until "=", then to value until a comma,
    // "$" or line end. From SEGNAME=A, TABLENAME='X,Y', $ come (SEGNAME, A) and (TABLENAME, X,Y):
    // the comma inside the quotes is plain text, and the closing "$" with no key before it starts
    // a comment.
    std::vector<std::pair<std::string, std::string>> items;
    std::string key, value;
    bool inValue = false, quoted = false, wasQuoted = false;
    const auto finish = [&] {
        // Keys are compared in upper case by the caller, hence the copy. A value that was quoted
        // keeps its blanks, an unquoted one is trimmed, and an item with no name before its "=" is
        // dropped.
        const std::string k = win::upperCopy(win::trimBlanks(key));
        if (!k.empty())
            items.emplace_back(k, wasQuoted ? value : std::string(win::trimBlanks(value)));
        key.clear();
        value.clear();
        inValue = wasQuoted = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Must be tested before the single quote below, else the first of a doubled pair would
            // end the value. The extra step over the second quote keeps it from being read again
            // as a closing one.
            if (c == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
                value += '\'';
                ++i;
            } else if (c == '\'') {
                quoted = false;
            } else {
                value += c;
            }
        } else if (c == '$' && !inValue && win::trimBlanks(key).empty()) {
            // A comment to the end of its line.
            while (i < text.size() && text[i] != '\n')
                ++i;
            key.clear();
        } else if (c == '\'' && inValue) {
            quoted = wasQuoted = true;
        } else if (c == '=' && !inValue) {
            // The first "=" alone divides name from value; a later one falls through to the last
            // branch and joins the value, so SOURCE=a=b gives a=b.
            inValue = true;
        } else if (c == ',' || c == '$' || c == '\n') {
            // A line end closes a value but leaves a name still waiting for its "=", so the two
            // may stand on separate lines. A comma or "$" instead throws away a word that had no
            // "=".
            if (inValue)
                finish();
            else if (c != '\n')
                key.clear();
        } else {
            (inValue ? value : key) += c;
        }
    }
    // The last item counts even when the text stops without a comma, "$" or line end after it.
    if (inValue)
        finish();
    return items;
}

// Writes text to path through a temporary file beside it and a rename, so that a failure
// leaves what was there.
bool writeWhole(const fs::path& path, const std::string& text)
{
    // mkstemp fills in the six X in place, so they must stay at the end of the name. The file lies
    // in the target's own folder because a rename replaces a file in one step only within one file
    // system.
    std::string temporary = path.string() + ".new-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = true;
    // write may take fewer bytes than asked, so each turn goes on from what is done. A result of 0
    // or less ends the loop as a failure, and an empty text writes nothing and succeeds.
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    // The call stands before "&& ok" so that it runs after a failed write too, and close below
    // likewise, which keeps the descriptor from leaking. Syncing before the rename puts the
    // contents on disk before the name points to them.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    std::error_code error;
    if (ok)
        fs::rename(temporary, path, error);
    // Reached with a failed write or a failed rename; either way the temporary file is removed and
    // the target has not been touched.
    if (!ok || error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

// A file that cannot be opened reads as an empty text, with no error told. describeServerTables
// leans on this: an existing master it cannot read lacks the mark and is therefore kept.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file of a name in the working directory, found without regard to case, else the name.
fs::path fileHere(const std::string& name)
{
    // With orders.mas already there, ORDERS.MAS leads to that file, so a new description replaces
    // it instead of adding a second file that differs in case alone.
    const auto found = win::findNameNoCase(".", name);
    return fs::absolute(found ? *found : name);
}

// Fits the I8YYMD that usageOfColumn gives to dates, and any other usage holding YYMD;
// readServerTable asks it before turning a date into a number.
bool isDateUsage(std::string_view usage)
{
    return usage.find("YYMD") != std::string_view::npos;
}

}  // namespace

// Widths are chosen to hold the longest value as printed, sign included: -32768 takes 6 places,
// -2147483648 takes 11 and -9223372036854775808 takes 20. Types with no case of their own are
// described as text.
std::string usageOfColumn(const odbc::ColumnInfo& column)
{
    const auto text = [](size_t size) { return "A" + std::to_string(std::clamp<size_t>(size, 1, kLongestText)); };
    switch (column.type) {
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIT:
            return "I6";
        case SQL_INTEGER:
            return "I11";
        case SQL_BIGINT:
            return "P20";
        case SQL_DECIMAL:
        case SQL_NUMERIC: {
            // The width adds a place for the sign and, with decimals, one for the point:
            // DECIMAL(9,2) gives P11.2 and DECIMAL(9,0) gives P10. The clamps keep the precision
            // in 1 to 31 and the scale between 0 and the precision, so a negative scale counts as
            // 0.
            const int digits = std::clamp(static_cast<int>(column.size), 1, 31);
            const int scale = std::clamp(column.digits, 0, digits);
            return "P" + std::to_string(digits + (scale > 0 ? 2 : 1)) +
                   (scale > 0 ? "." + std::to_string(scale) : std::string());
        }
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return "D20.4";
        case SQL_TYPE_DATE:
        case SQL_DATE:
            return "I8YYMD";
        case SQL_TYPE_TIME:
        case SQL_TIME:
            return "A8";
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            // Room for YYYY-MM-DD HH:MM:SS with a point and six decimals: 19 + 1 + 6 = 26.
            return "A26";
        default:
            // A size of 0 means no usable length was told, so 64 is taken; other sizes go through
            // the clamp, which cuts them to 255.
            return text(column.size == 0 ? 64 : column.size);
    }
}

std::string fieldNameOfColumn(std::string_view column)
{
    // "2nd item" becomes F2ND_ITEM and an empty name becomes F, as a name must not start with a
    // digit or be empty. The casts to unsigned char are needed because the character functions are
    // undefined for negative values. Different columns can give the same name;
    // describeServerTables numbers them apart.
    std::string name;
    for (const char c : column)
        name += std::isalnum(static_cast<unsigned char>(c)) != 0
                    ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                    : '_';
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front())) != 0)
        name.insert(0, "F");
    return name;
}

std::optional<ServerAccess> readServerAccess(const std::string& masterPath, std::string& error)
{
    // Made absolute first, since a bare ORDERS.MAS has no parent folder to search. The access file
    // is then sought by the master's stem without regard to case.
    const fs::path master = fs::absolute(masterPath);
    const std::string name = master.stem().string() + ".ACX";
    const auto found = win::findNameNoCase(master.parent_path().string(), name);
    if (!found) {
        error = (master.parent_path() / name).string();
        return std::nullopt;
    }
    std::ifstream in(*found, std::ios::binary);
    // Opened here just to tell an unreadable file from an empty one, as slurp answers an empty
    // text for both.
    if (!in) {
        error = *found;
        return std::nullopt;
    }
    ServerAccess access;
    for (const auto& [key, value] : accessItems(slurp(*found))) {
        // Unknown keys are passed over, and a key that comes twice keeps its last value.
        if (key == "SEGNAME")
            access.segment = value;
        else if (key == "TABLENAME")
            access.table = value;
        else if (key == "SCHEMA")
            access.schema = value;
        else if (key == "SOURCE")
            access.source = value;
    }
    // The table is the one item required. An empty schema leaves the table unqualified, and an
    // empty source makes serverConnection take the interface's own.
    if (access.table.empty()) {
        error = *found + ": NO TABLENAME";
        return std::nullopt;
    }
    return access;
}

DescribeOutcome describeServerTables(std::string_view interfaceName, std::string_view pattern)
{
    DescribeOutcome out;
    const std::string suffix = win::upperCopy(win::trimBlanks(interfaceName));
    std::string diagnostic;
    odbc::Connection* connection = serverConnection(suffix, {}, diagnostic);
    if (connection == nullptr) {
        out.message = msg::kServerNotConnected;
        out.insert = serverRefusal(suffix, {}, diagnostic);
        return out;
    }
    ServerInfo info;
    serverInfo(suffix, info);
    // The source is written into each access file so that later reads reach the same place;
    // without a server setting the interface's name stands in for it, as it does when connecting.
    const std::string source = !info.server.empty() ? info.server : suffix;
    std::string like(win::trimBlanks(pattern));
    // "ORD*" is asked of the catalogue as "ORD%", and a blank pattern asks for every table.
    std::replace(like.begin(), like.end(), '*', '%');
    if (like.empty())
        like = "%";
    std::vector<odbc::TableName> tables;
    if (!connection->tables(like, tables, diagnostic)) {
        out.message = msg::kServerTableNotDescribed;
        out.insert = std::string(win::trimBlanks(pattern)) + ": " + diagnostic;
        return out;
    }
    int written = 0;
    std::set<std::string> taken;
    for (const odbc::TableName& table : tables) {
        // customer_orders becomes CUSTOMER_ORDERS and then CUSTOMER. This name serves as file
        // name, FILENAME and SEGNAME alike, while the access file keeps the table's full name.
        const std::string name = win::upperCopy(fieldNameOfColumn(table.name)).substr(0, kMasterNameLength);
        const std::string masterName = name + ".MAS";
        const bool reserved = std::any_of(kReservedNames.begin(), kReservedNames.end(), [&](std::string_view r) {
            return win::equalsNoCase(r, masterName) || win::equalsNoCase(r, name + ".ACX");
        });
        // The reserved test comes first, so a reserved name is not entered in taken. For
        // customer_old and customer_new both names are CUSTOMER: the second insert fails, and the
        // master just written for the first is not replaced by the second.
        if (reserved || !taken.insert(name).second) {
            out.notices.emplace_back(msg::kServerMasterKept, masterName + " (" + table.name + ")");
            continue;
        }
        const fs::path masterPath = fileHere(masterName);
        std::error_code error;
        if (fs::exists(masterPath, error) && !slurp(masterPath).starts_with(kDescribedMark)) {
            out.notices.emplace_back(msg::kServerMasterKept, masterPath.string());
            continue;
        }
        ServerAccess access{name, table.name, table.schema, source};
        std::vector<odbc::ColumnInfo> columns;
        // The condition is false for every row, so the server answers the columns without sending
        // data. A description with no columns is refused too, since it would make a master without
        // fields.
        if (!connection->describe("SELECT * FROM " + tableReference(access) + " WHERE 1 = 0", columns, diagnostic) ||
            columns.empty()) {
            out.notices.emplace_back(msg::kServerTableNotDescribed, table.name + ": " + diagnostic);
            continue;
        }
        // The mark has to be the very first text of the master, because the next DESCRIBE checks
        // it with starts_with before writing over the file.
        std::string master = std::string(kDescribedMark) + "\n";
        master += "FILENAME=" + name + ", SUFFIX=" + suffix + ", $\n";
        master += "SEGNAME=" + name + ", SEGTYPE=S0, $\n";
        std::set<std::string> fields;
        for (const odbc::ColumnInfo& column : columns) {
            std::string field = fieldNameOfColumn(column.name);
            // The insert in the condition both tests and claims the name. Columns "a b" and "a_b"
            // give A_B and A_B_2, and another of the kind A_B_3; ALIAS keeps the true column name,
            // by which the table is read.
            for (int n = 2; !fields.insert(field).second; ++n)
                field = fieldNameOfColumn(column.name) + "_" + std::to_string(n);
            master += "FIELDNAME=" + field + ", ALIAS=" + quotedValue(column.name) +
                      ", USAGE=" + usageOfColumn(column) + (column.nullable ? ", MISSING=ON" : "") + ", $\n";
        }
        std::string acx = std::string(kDescribedMark) + "\n";
        acx += "SEGNAME=" + name + ", TABLENAME=" + quotedValue(table.name) + ", SCHEMA=" + quotedValue(table.schema) +
               ", SOURCE=" + quotedValue(source) + ", $\n";
        // Named after the master's path as found, so the pair agrees in case. The access file is
        // written first: should it fail, no new master appears that lacks one.
        const fs::path acxPath = masterPath.parent_path() / (masterPath.stem().string() + ".ACX");
        if (!writeWhole(acxPath, acx) || !writeWhole(masterPath, master)) {
            out.notices.emplace_back(msg::kServerTableNotDescribed, masterPath.string());
            continue;
        }
        out.notices.emplace_back(msg::kServerTableDescribed, masterPath.string());
        ++written;
    }
    // Every table leaves exactly one notice on its way through the loop, so with tables found and
    // none written the list is not empty and back() is valid. The last notice becomes the outcome
    // and is taken off the list so that it is not told twice.
    if (written == 0) {
        out.message = tables.empty() ? msg::kServerNoTableMatches : out.notices.back().first;
        out.insert = tables.empty() ? std::string(win::trimBlanks(pattern)) : out.notices.back().second;
        if (!tables.empty())
            out.notices.pop_back();
    }
    return out;
}

bool writeServerAccess(std::string_view holdName, std::string_view interfaceName)
{
    const std::string name = win::upperCopy(win::trimBlanks(holdName));
    const auto path = heldFilePath(name, "ACX");
    if (!path)
        return false;
    ServerInfo info;
    serverInfo(interfaceName, info);
    const std::string source = !info.server.empty() ? info.server : win::upperCopy(win::trimBlanks(interfaceName));
    // The schema is left empty, so the table is created and read unqualified, under the server's
    // default schema.
    const std::string text = std::string(kDescribedMark) + "\nSEGNAME=S0, TABLENAME=" + quotedValue(name) +
                             ", SCHEMA='', SOURCE=" + quotedValue(source) + ", $\n";
    return writeWhole(*path, text);
}

namespace {

// The connection and table of a server master, or the message of why there are none.
struct ServerTarget {
    // A null connection is how callers see failure, and failure then holds the message; otherwise
    // access is filled. The connection is borrowed from the server settings and must not be
    // deleted here.
    odbc::Connection* connection = nullptr;
    ServerAccess access;
    ServerChange failure;
};

ServerTarget serverTarget(const std::string& masterPath, std::string_view interfaceName)
{
    ServerTarget target;
    std::string error;
    // The access file is read before connecting because it names the source to connect to.
    const auto access = readServerAccess(masterPath, error);
    if (!access) {
        target.failure = {msg::kServerAccessFileMissing, error};
        return target;
    }
    target.access = *access;
    std::string diagnostic;
    target.connection = serverConnection(interfaceName, access->source, diagnostic);
    if (target.connection == nullptr)
        target.failure = {msg::kServerNotConnected, serverRefusal(interfaceName, access->source, diagnostic)};
    return target;
}

// The SQL type of a field's column, from its USAGE.
std::string columnType(const zoldb::FieldLayout& field)
{
    // Reads the digits from a position on: A20 from 1 gives 20, and no digits give 0. The cap of
    // 4000 is applied at each digit, so a long run of digits cannot overflow the int.
    const auto width = [&](size_t from) {
        int n = 0;
        for (size_t i = from; i < field.usage.size() && std::isdigit(static_cast<unsigned char>(field.usage[i])); ++i)
            n = std::min(n * 10 + (field.usage[i] - '0'), 4000);
        return n;
    };
    switch (field.kind) {
        case zoldb::ColumnKind::integer:
            return "INTEGER";
        case zoldb::ColumnKind::real:
            return "DOUBLE PRECISION";
        case zoldb::ColumnKind::decimal: {
            // For P11.2 the digits after the point give NUMERIC(31, 2); without a point the scale
            // is 0. The full precision of 31 is asked for whatever the width, and the cap of 30
            // keeps the scale below it.
            const size_t dot = field.usage.find('.');
            const int scale = dot == std::string::npos ? 0 : std::min(width(dot + 1), 30);
            return "NUMERIC(31, " + std::to_string(scale) + ")";
        }
        case zoldb::ColumnKind::text:
            break;
    }
    // A20 gives VARCHAR(20); a usage without a length gives VARCHAR(1), as a length of 0 is not
    // valid SQL.
    return "VARCHAR(" + std::to_string(std::max(width(1), 1)) + ")";
}

std::string columnOf(const zoldb::FieldLayout& field)
{
    // The alias holds the column's real name on the server, which the field name may have lost by
    // upper case and "_"; the field name serves when there is no alias. Creating and inserting
    // share this so that both name the same columns.
    return identifier(field.alias.empty() ? field.name : field.alias);
}

}  // namespace

ServerChange createServerTable(const zoldb::Layout& layout, const std::string& masterPath,
                               std::string_view interfaceName)
{
    const ServerTarget target = serverTarget(masterPath, interfaceName);
    if (target.connection == nullptr)
        return target.failure;
    // One master maps to one table, so a layout with more segments, or none, is refused before
    // anything is asked of the server.
    if (layout.segments.size() != 1)
        return {msg::kServerTableNotWritten, masterPath + ": ONE SEGMENT"};
    std::vector<odbc::TableName> tables;
    std::string diagnostic;
    if (!target.connection->tables(target.access.table, tables, diagnostic))
        return {msg::kServerTableNotWritten, target.access.table + ": " + diagnostic};
    // The name was passed as a pattern, in which a character of the name may act as a wildcard, so
    // the answers are compared exactly. Schemas must differ to let a like-named table pass; if
    // either is empty, the table counts as existing.
    for (const odbc::TableName& table : tables)
        if (table.name == target.access.table &&
            (target.access.schema.empty() || table.schema.empty() || table.schema == target.access.schema))
            return {msg::kServerTableExists, target.access.table};
    std::string columns;
    for (const zoldb::FieldLayout& field : layout.segments.front().fields)
        columns += (columns.empty() ? "" : ", ") + columnOf(field) + " " + columnType(field);
    if (!target.connection->run("CREATE TABLE " + tableReference(target.access) + " (" + columns + ")", {}, nullptr,
                                nullptr, diagnostic))
        return {msg::kServerTableNotWritten, target.access.table + ": " + diagnostic};
    return {};
}

ServerChange insertServerRows(zoldb::Database& rows, const std::string& masterPath, std::string_view interfaceName)
{
    const ServerTarget target = serverTarget(masterPath, interfaceName);
    if (target.connection == nullptr)
        return target.failure;
    const zoldb::Layout& layout = rows.layout();
    if (layout.segments.size() != 1)
        return {msg::kServerTableNotWritten, masterPath + ": ONE SEGMENT"};
    const zoldb::SegmentLayout& segment = layout.segments.front();
    // Both lists grow together, one mark per column, in field order; the values of each row below
    // are pushed in that same order. Three fields give "?, ?, ?".
    std::string columns, marks;
    for (const zoldb::FieldLayout& field : segment.fields) {
        columns += (columns.empty() ? "" : ", ") + columnOf(field);
        marks += marks.empty() ? "?" : ", ?";
    }
    // All rows are gathered before the first statement is sent, so a failure while reading the
    // private database leaves the server's table unchanged. The cost is that they are all held in
    // memory.
    std::vector<std::vector<std::optional<std::string>>> values;
    const auto reader = rows.read({true});
    while (reader->next() == 0) {
        std::vector<std::optional<std::string>> row;
        for (size_t f = 0; f < segment.fields.size(); ++f) {
            const int i = static_cast<int>(f);
            // A missing value becomes an empty optional, which keeps it apart from an empty text.
            if (reader->isNull(0, i)) {
                row.emplace_back();
                continue;
            }
            switch (segment.fields[f].kind) {
                case zoldb::ColumnKind::integer:
                    row.emplace_back(std::to_string(reader->integer(0, i)));
                    break;
                case zoldb::ColumnKind::real: {
                    char text[40];
                    // 17 significant digits bring back the same double when read again; 0.1 goes
                    // out as 0.10000000000000001. The longest such text, about 24 characters, fits
                    // the buffer.
                    std::snprintf(text, sizeof text, "%.17g", reader->real(0, i));
                    row.emplace_back(text);
                    break;
                }
                // Decimals and text go out as the reader's own text, so a decimal is not rounded
                // through a double.
                default:
                    row.emplace_back(reader->text(0, i));
            }
        }
        values.push_back(std::move(row));
    }
    // next() ends the loop on an error as well as at the last row; the status tells which, and
    // must be asked before inserting or a part of the rows would pass for all.
    if (!reader->status())
        return {msg::kServerTableNotWritten, target.access.table + ": " + reader->status().detail};
    std::string diagnostic;
    if (!target.connection->runEach(
            "INSERT INTO " + tableReference(target.access) + " (" + columns + ") VALUES (" + marks + ")", values,
            diagnostic))
        return {msg::kServerTableNotWritten, target.access.table + ": " + diagnostic};
    return {};
}

ServerRead readServerTable(const zoldb::Layout& layout, const std::string& masterPath, std::string_view interfaceName,
                           std::string_view source)
{
    ServerRead out;
    std::string error;
    const auto access = readServerAccess(masterPath, error);
    if (!access) {
        out.message = msg::kServerAccessFileMissing;
        out.insert = error;
        return out;
    }
    if (layout.segments.size() != 1) {
        out.message = msg::kServerTableNotRead;
        out.insert = masterPath + ": ONE SEGMENT";
        return out;
    }
    std::string diagnostic;
    // A view into either the argument or access->source; access must outlive it, since the refusal
    // below still uses it.
    const std::string_view wanted = !source.empty() ? source : std::string_view(access->source);
    odbc::Connection* connection = serverConnection(interfaceName, wanted, diagnostic);
    if (connection == nullptr) {
        out.message = msg::kServerNotConnected;
        out.insert = serverRefusal(interfaceName, wanted, diagnostic);
        return out;
    }
    const zoldb::SegmentLayout& segment = layout.segments.front();
    // Columns are named one by one rather than with "*", so that column f of a row belongs to
    // field f whatever order the server's table has.
    std::string select;
    for (const zoldb::FieldLayout& field : segment.fields)
        select += (select.empty() ? "SELECT " : ", ") + identifier(field.alias.empty() ? field.name : field.alias);
    std::vector<odbc::Row> rows;
    if (!connection->run(select + " FROM " + tableReference(*access), {}, &rows, nullptr, diagnostic)) {
        out.message = msg::kServerTableNotRead;
        out.insert = access->table + ": " + diagnostic;
        return out;
    }
    zoldb::Status status;
    // The rows are loaded in a single transaction. From here on an empty out.database is the sign
    // of failure, with the reason in status, and each later step tests it first.
    out.database = zoldb::Database::createInMemory(layout, status);
    if (out.database && !(status = out.database->begin()))
        out.database.reset();
    for (size_t r = 0; out.database && r < rows.size(); ++r) {
        std::vector<zoldb::Value> values(segment.fields.size());
        for (size_t f = 0; f < segment.fields.size() && f < rows[r].size(); ++f) {
            if (!rows[r][f])
                continue;
            // A copy, as a date is rewritten: 2024-03-05 becomes 20240305, and a time after the
            // tenth character is dropped. Text of another shape goes on to the conversion
            // unchanged.
            std::string text = *rows[r][f];
            const zoldb::FieldLayout& field = segment.fields[f];
            // A date comes as YYYY-MM-DD and is kept as its YYYYMMDD number.
            if (isDateUsage(field.usage) && text.size() >= 10 && text[4] == '-' && text[7] == '-')
                text = text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
            // A value that does not convert to the field's kind is left out, and the read goes on
            // with the rest of the row.
            if (!zoldb::valueFromText(field.kind, text, true, values[f]))
                values[f] = std::monostate{};
        }
        // An insert answering 0 has failed; dropping the database also ends the outer loop through
        // its condition.
        if (out.database->insert(0, 0, values, status) == 0)
            out.database.reset();
    }
    if (out.database && !(status = out.database->commit()))
        out.database.reset();
    // One test for creating, beginning, inserting and committing, so the caller gets the whole
    // table or none of it.
    if (!out.database) {
        out.message = msg::kServerTableNotRead;
        out.insert = access->table + ": " + status.detail;
    }
    return out;
}

}  // namespace zolva::engine
