// The ODBC adapter: the driver manager's functions looked up in libodbc.so.2 by name, and the
// connection, statement and diagnostic calls the engine program makes through them.
#include "platform/odbc/odbc_connection.h"

#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>

#include <cstdint>
#include <mutex>

namespace zolva::odbc {

namespace {

// The driver manager's entry points the adapter calls.
struct DriverManager {
    // Null when loading failed, and then none of the pointers below may be called; error then says
    // why.
    void* library = nullptr;
    std::string error;
    SQLRETURN (*allocHandle)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*) = nullptr;
    SQLRETURN (*freeHandle)(SQLSMALLINT, SQLHANDLE) = nullptr;
    SQLRETURN (*setEnvAttr)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) = nullptr;
    SQLRETURN(*driverConnect)
    (SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) = nullptr;
    SQLRETURN (*disconnect)(SQLHDBC) = nullptr;
    SQLRETURN(*getDiagRec)
    (SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*) = nullptr;
    SQLRETURN (*prepare)(SQLHSTMT, SQLCHAR*, SQLINTEGER) = nullptr;
    SQLRETURN(*bindParameter)
    (SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN,
     SQLLEN*) = nullptr;
    SQLRETURN (*execute)(SQLHSTMT) = nullptr;
    SQLRETURN (*numResultCols)(SQLHSTMT, SQLSMALLINT*) = nullptr;
    SQLRETURN(*describeCol)
    (SQLHSTMT, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*,
     SQLSMALLINT*) = nullptr;
    SQLRETURN (*fetch)(SQLHSTMT) = nullptr;
    SQLRETURN (*getData)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) = nullptr;
    SQLRETURN (*setConnectAttr)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER) = nullptr;
    SQLRETURN (*endTran)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT) = nullptr;
    SQLRETURN(*tables)
    (SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) = nullptr;
};

// F is deduced from the member passed in, so the declared pointer type is the only statement of
// the signature. It has to match the ODBC prototype, because dlsym checks nothing.
template <typename F>
bool lookUp(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

// Loads the library on the first call, once even with several threads. A failure is kept too:
// later calls return the same error without trying again.
const DriverManager& manager()
{
    static DriverManager m;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        // RTLD_NOW makes unresolved functions fail here and not at a later call, RTLD_LOCAL keeps
        // the library's symbols out of the lookups of other libraries, and RTLD_NODELETE keeps it
        // mapped even after dlclose.
        m.library = ::dlopen("libodbc.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (m.library == nullptr) {
            const char* why = ::dlerror();
            m.error = why != nullptr ? why : "libodbc.so.2";
            return;
        }
        // The chain stops at the first missing name and leaves the later pointers null, so a
        // partly filled table must count as not loaded.
        const bool all =
            lookUp(m.library, "SQLAllocHandle", m.allocHandle) && lookUp(m.library, "SQLFreeHandle", m.freeHandle) &&
            lookUp(m.library, "SQLSetEnvAttr", m.setEnvAttr) &&
            lookUp(m.library, "SQLDriverConnect", m.driverConnect) &&
            lookUp(m.library, "SQLDisconnect", m.disconnect) && lookUp(m.library, "SQLGetDiagRec", m.getDiagRec) &&
            lookUp(m.library, "SQLPrepare", m.prepare) && lookUp(m.library, "SQLBindParameter", m.bindParameter) &&
            lookUp(m.library, "SQLExecute", m.execute) && lookUp(m.library, "SQLNumResultCols", m.numResultCols) &&
            lookUp(m.library, "SQLDescribeCol", m.describeCol) && lookUp(m.library, "SQLFetch", m.fetch) &&
            lookUp(m.library, "SQLGetData", m.getData) && lookUp(m.library, "SQLTables", m.tables) &&
            lookUp(m.library, "SQLSetConnectAttr", m.setConnectAttr) && lookUp(m.library, "SQLEndTran", m.endTran);
        if (!all) {
            m.error = "libodbc.so.2 lacks an entry point";
            ::dlclose(m.library);
            m.library = nullptr;
        }
    });
    return m;
}

// SQL_NO_DATA is not a success here, so callers for whom it is a normal end test for it
// themselves.
bool succeeded(SQLRETURN r)
{
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
}

// The driver's messages of a handle, "state: text" one after another.
std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    const DriverManager& m = manager();
    std::string out;
    // Diagnostic records are numbered from 1, and the loop ends at the first number the handle has
    // no record for, or after eight. A text cut to the buffer comes back as success with info and
    // is still used.
    for (SQLSMALLINT i = 1; i <= 8; ++i) {
        SQLCHAR state[8]{};
        SQLCHAR text[512]{};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!succeeded(m.getDiagRec(type, handle, i, state, &native, text, sizeof text, &length)))
            break;
        if (!out.empty())
            out += "; ";
        out += reinterpret_cast<const char*>(state);
        out += ": ";
        out += reinterpret_cast<const char*>(text);
    }
    // One line: the driver's line ends and tabs become blanks.
    std::string line;
    // A blank is added only after a non-blank, so leading blanks vanish and runs shrink to one:
    // "a\r\n\tb" becomes "a b".
    for (char c : out) {
        const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (!blank || (!line.empty() && line.back() != ' '))
            line += blank ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    // Callers get a text to show even when the handle has no diagnostic record.
    return line.empty() ? "THE DRIVER GAVE NO MESSAGE" : line;
}

}  // namespace

// A closing brace inside the value is doubled so that it does not end the quoting: a}b becomes
// {a}}b}.
std::string braceQuoted(std::string_view value)
{
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}')
            out += '}';
    }
    return out + "}";
}

// A value as it goes into the connection string: in braces when it could end or change the
// attribute (a semicolon, a brace, an equals sign, blanks at its ends), else as it is, since some
// drivers take a braced data source name with its braces.
std::string attributeValue(std::string_view value)
{
    // Blanks inside a value do no harm, so "my data" stays as it is, while "a;b" becomes "{a;b}".
    // An empty value is plain, and the check for it must come before front() and back().
    const bool plain = value.find_first_of(";{}=") == std::string_view::npos &&
                       (value.empty() || (value.front() != ' ' && value.back() != ' '));
    return plain ? std::string(value) : braceQuoted(value);
}

// The source is always written, the other parts only when they are not empty: source "stock" and
// user "ann" alone give "DSN=stock;UID=ann;".
std::string connectionString(const ConnectionParts& parts)
{
    std::string text = "DSN=" + attributeValue(parts.source) + ";";
    if (!parts.database.empty())
        text += "DATABASE=" + attributeValue(parts.database) + ";";
    if (!parts.user.empty())
        text += "UID=" + attributeValue(parts.user) + ";";
    if (!parts.password.empty())
        text += "PWD=" + attributeValue(parts.password) + ";";
    return text;
}

// The caller's error text is replaced in either case, and is empty when the library loaded.
bool driverManagerAvailable(std::string& error)
{
    const DriverManager& m = manager();
    error = m.error;
    return m.library != nullptr;
}

// ODBC wants this order: disconnect, free the connection, then free the environment it was
// allocated from. A null handle was never made or was already freed by open().
Connection::~Connection()
{
    const DriverManager& m = manager();
    if (connection_ != nullptr) {
        m.disconnect(connection_);
        m.freeHandle(SQL_HANDLE_DBC, connection_);
    }
    if (environment_ != nullptr)
        m.freeHandle(SQL_HANDLE_ENV, environment_);
}

std::unique_ptr<Connection> Connection::open(const ConnectionParts& parts, std::string& diagnostic)
{
    const DriverManager& m = manager();
    if (m.library == nullptr) {
        diagnostic = "THE ODBC DRIVER MANAGER CANNOT BE LOADED: " + m.error;
        return nullptr;
    }
    std::unique_ptr<Connection> c(new Connection);
    // The ODBC version must be set before a connection handle can be allocated from the
    // environment. It is an integer attribute, passed by value in the pointer argument. On failure
    // the destructor frees whatever was made.
    if (!succeeded(m.allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &c->environment_)) ||
        !succeeded(
            m.setEnvAttr(c->environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
        !succeeded(m.allocHandle(SQL_HANDLE_DBC, c->environment_, &c->connection_))) {
        diagnostic = "THE ODBC ENVIRONMENT CANNOT BE MADE";
        return nullptr;
    }
    std::string text = connectionString(parts);
    SQLSMALLINT written = 0;
    // No window and no prompting: the driver connects with what the string holds or fails, without
    // showing a dialog.
    const SQLRETURN r =
        m.driverConnect(c->connection_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                        static_cast<SQLSMALLINT>(text.size()), nullptr, 0, &written, SQL_DRIVER_NOPROMPT);
    // The string held the password: it is wiped before anything else happens.
    std::fill(text.begin(), text.end(), '\0');
    if (!succeeded(r)) {
        // The messages belong to the handle, so they are read before it is freed. Setting it to
        // null then keeps the destructor from disconnecting a connection that was never opened.
        diagnostic = diagnostics(SQL_HANDLE_DBC, c->connection_);
        m.freeHandle(SQL_HANDLE_DBC, c->connection_);
        c->connection_ = nullptr;
        return nullptr;
    }
    return c;
}

// Runs one statement once per row inside a single transaction. If the third of five rows fails,
// the last two are not tried and the first two are rolled back. The statement is prepared anew for
// each row by run(), which also fills the diagnostic.
bool Connection::runEach(const std::string& sql, const std::vector<std::vector<std::optional<std::string>>>& rows,
                         std::string& diagnostic)
{
    const DriverManager& m = manager();
    const auto autocommit = [&](bool on) {
        return succeeded(m.setConnectAttr(
            connection_, SQL_ATTR_AUTOCOMMIT,
            reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)), 0));
    };
    // Must come before the first row, as otherwise each row would be committed on its own.
    if (!autocommit(false)) {
        diagnostic = diagnostics(SQL_HANDLE_DBC, connection_);
        return false;
    }
    bool ok = true;
    for (size_t r = 0; ok && r < rows.size(); ++r)
        ok = run(sql, rows[r], nullptr, nullptr, diagnostic);
    // The messages of a failed commit are fetched before the rollback, since the next call on the
    // connection handle discards them.
    if (ok && !succeeded(m.endTran(SQL_HANDLE_DBC, connection_, SQL_COMMIT))) {
        diagnostic = diagnostics(SQL_HANDLE_DBC, connection_);
        ok = false;
    }
    if (!ok)
        m.endTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
    // Only after the commit or rollback: switching autocommit on while a transaction is open would
    // commit it.
    autocommit(true);
    return ok;
}

// The statement really runs, so one that changes data changes it here too. No parameters are
// bound. Columns are added after those already in the vector, and some may have been added when a
// later one fails.
bool Connection::describe(const std::string& sql, std::vector<ColumnInfo>& columns, std::string& diagnostic)
{
    const DriverManager& m = manager();
    SQLHSTMT statement = nullptr;
    if (!succeeded(m.allocHandle(SQL_HANDLE_STMT, connection_, &statement))) {
        diagnostic = diagnostics(SQL_HANDLE_DBC, connection_);
        return false;
    }
    // A copy, because the ODBC call takes a pointer to non-const text.
    std::string text = sql;
    // Executed, not only prepared: some drivers describe a statement's columns only after it ran.
    if (!succeeded(
            m.prepare(statement, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()))) ||
        !succeeded(m.execute(statement))) {
        diagnostic = diagnostics(SQL_HANDLE_STMT, statement);
        m.freeHandle(SQL_HANDLE_STMT, statement);
        return false;
    }
    // Stays 0 for a statement without a result set, which then succeeds with no columns added.
    SQLSMALLINT count = 0;
    m.numResultCols(statement, &count);
    for (SQLUSMALLINT c = 1; c <= count; ++c) {
        SQLCHAR name[256]{};
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!succeeded(m.describeCol(statement, c, name, sizeof name, &length, &type, &size, &digits, &nullable))) {
            diagnostic = diagnostics(SQL_HANDLE_STMT, statement);
            m.freeHandle(SQL_HANDLE_STMT, statement);
            return false;
        }
        // Only a definite "no nulls" counts as not nullable; a driver that does not know is taken
        // as nullable.
        columns.push_back(
            {reinterpret_cast<const char*>(name), type, static_cast<size_t>(size), digits, nullable != SQL_NO_NULLS});
    }
    m.freeHandle(SQL_HANDLE_STMT, statement);
    return true;
}

// Catalogue and schema are passed as null and so do not narrow the search. The name is an ODBC
// search pattern, in which % and _ are wildcards.
bool Connection::tables(const std::string& pattern, std::vector<TableName>& found, std::string& diagnostic)
{
    const DriverManager& m = manager();
    SQLHSTMT statement = nullptr;
    if (!succeeded(m.allocHandle(SQL_HANDLE_STMT, connection_, &statement))) {
        diagnostic = diagnostics(SQL_HANDLE_DBC, connection_);
        return false;
    }
    std::string name = pattern;
    std::string kinds = "TABLE,VIEW";
    const SQLRETURN r = m.tables(statement, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(name.data()),
                                 static_cast<SQLSMALLINT>(name.size()), reinterpret_cast<SQLCHAR*>(kinds.data()),
                                 static_cast<SQLSMALLINT>(kinds.size()));
    // Reads one column of the current row as text. NULL becomes an empty string, as for the schema
    // in a database that has none.
    const auto column = [&](SQLUSMALLINT c) {
        char buffer[512]{};
        SQLLEN length = 0;
        const SQLRETURN g = m.getData(statement, c, SQL_C_CHAR, buffer, sizeof buffer, &length);
        return succeeded(g) && length != SQL_NULL_DATA ? std::string(buffer) : std::string();
    };
    bool ok = succeeded(r);
    while (ok) {
        const SQLRETURN f = m.fetch(statement);
        if (f == SQL_NO_DATA)
            break;
        ok = succeeded(f);
        // Columns 2 and 3 of this result are the schema and the table name. The braces evaluate
        // them left to right, which matters because many drivers let columns be read only in
        // ascending order.
        if (ok)
            found.push_back({column(2), column(3)});
    }
    if (!ok)
        diagnostic = diagnostics(SQL_HANDLE_STMT, statement);
    m.freeHandle(SQL_HANDLE_STMT, statement);
    return ok;
}

// Binds the values to the statement's markers by position, with nullopt as SQL NULL, and runs it.
// Either output may be null when the caller doesn't want it. Both are appended to, and rows read
// before a failed fetch stay in the vector.
bool Connection::run(const std::string& sql, const std::vector<std::optional<std::string>>& values,
                     std::vector<Row>* rows, std::vector<std::string>* columns, std::string& diagnostic)
{
    const DriverManager& m = manager();
    SQLHSTMT statement = nullptr;
    if (!succeeded(m.allocHandle(SQL_HANDLE_STMT, connection_, &statement))) {
        diagnostic = diagnostics(SQL_HANDLE_DBC, connection_);
        return false;
    }
    // Reads the messages before freeing the statement. The handle is gone afterwards, so each use
    // returns at once.
    const auto fail = [&] {
        diagnostic = diagnostics(SQL_HANDLE_STMT, statement);
        m.freeHandle(SQL_HANDLE_STMT, statement);
        return false;
    };
    std::string text = sql;
    if (!succeeded(m.prepare(statement, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()))))
        return fail();
    // Binding stores only addresses, and the driver reads the text and lengths at execute. Both
    // vectors therefore get their full size first and must neither grow nor go away before then.
    std::vector<std::string> bound(values.size());
    std::vector<SQLLEN> lengths(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i])
            bound[i] = *values[i];
        lengths[i] = values[i] ? static_cast<SQLLEN>(bound[i].size()) : SQL_NULL_DATA;
        // Parameters are numbered from 1. The column size is at least 1 because some drivers
        // refuse zero, which an empty string or a NULL would otherwise give.
        if (!succeeded(m.bindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                       SQL_VARCHAR, std::max<SQLULEN>(bound[i].size(), 1), 0, bound[i].data(),
                                       static_cast<SQLLEN>(bound[i].size()), &lengths[i])))
            return fail();
    }
    const SQLRETURN executed = m.execute(statement);
    // An UPDATE or DELETE that matches no row answers SQL_NO_DATA, which is no failure here.
    if (!succeeded(executed) && executed != SQL_NO_DATA)
        return fail();
    SQLSMALLINT count = 0;
    m.numResultCols(statement, &count);
    if (columns != nullptr)
        for (SQLUSMALLINT c = 1; c <= count; ++c) {
            SQLCHAR name[256]{};
            SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            m.describeCol(statement, c, name, sizeof name, &length, &type, &size, &digits, &nullable);
            columns->emplace_back(reinterpret_cast<const char*>(name));
        }
    // Without a result set the count is 0 and nothing is fetched, as fetching would be an error
    // then.
    while (rows != nullptr && count > 0) {
        const SQLRETURN f = m.fetch(statement);
        if (f == SQL_NO_DATA)
            break;
        if (!succeeded(f))
            return fail();
        Row row;
        for (SQLUSMALLINT c = 1; c <= count; ++c) {
            std::string value;
            char buffer[1024];
            SQLLEN length = 0;
            bool isNull = false;
            // Long values arrive in pieces of at most 1023 characters, the last byte being the
            // terminator. A value of 2500 characters comes as 1023, 1023 and 454, with reported
            // lengths 2500, 1477 and 454. The first two answer success with info, the last plain
            // success, which ends the loop.
            for (;;) {
                const SQLRETURN g = m.getData(statement, c, SQL_C_CHAR, buffer, sizeof buffer, &length);
                if (g == SQL_NO_DATA)
                    break;
                if (!succeeded(g))
                    return fail();
                // Tested before the length is used as a size, since the NULL mark is a negative
                // number.
                if (length == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                // The length is what remained before this call, not what was copied, and may be
                // unknown. In both the unknown and the too long case the buffer is full. A length
                // of exactly 1024 is too long as well, because of the terminator.
                const size_t got = length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof buffer)
                                       ? sizeof buffer - 1
                                       : static_cast<size_t>(length);
                value.append(buffer, got);
                if (g == SQL_SUCCESS)
                    break;
            }
            // NULL stays distinct from an empty string, which is stored as a value.
            row.push_back(isNull ? std::nullopt : std::optional<std::string>(value));
        }
        rows->push_back(std::move(row));
    }
    // Freeing the statement also closes its cursor and drops the parameter bindings, before the
    // bound vectors go out of scope.
    m.freeHandle(SQL_HANDLE_STMT, statement);
    return true;
}

}  // namespace zolva::odbc
