// The ZOLVA database store over SQLite: the layout table, a table per segment, the key rule of
// the segment types, the depth-first reader and the transactions of a change.
#include "platform/zoldb/zol_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include <unistd.h>

#include "platform/schema/master_file.h"
#include "platform/schema/master_field.h"
#include "platform/schema/master_segment.h"

namespace zolva::zoldb {

namespace {

// Keeps a tree of segment instances in one SQLite file and gives it back in hierarchical order. A
// layout, taken from a master or from the text stored in the database, drives the rest: it shapes
// one table per segment, whose rows hold their own number and their parent's, and it supplies the
// SQL of the later reads and changes. New and reorganized files are built beside the target and
// renamed into place; changes to an open database belong between begin and commit or rollback. A
// root instance has parent 0.
constexpr int kBusyMilliseconds = 2000;
constexpr std::string_view kLayoutTable = "zol_layout";
// The two columns that schemaOf puts before the fields of a segment table: the row's own number
// and that of its parent row. They need the quoting of sqlName, since a bare SQL identifier cannot
// start with #.
constexpr std::string_view kInstance = "#instance";
constexpr std::string_view kParent = "#parent";

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 127 can be.
std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Strips spaces and tabs at both ends, and gives an empty view for a text of blanks alone. The
// result points into text and must not outlive it.
std::string_view trimmed(std::string_view text)
{
    const size_t a = text.find_first_not_of(" \t");
    if (a == std::string_view::npos)
        return {};
    return text.substr(a, text.find_last_not_of(" \t") - a + 1);
}

std::string tableOf(const SegmentLayout& segment)
{
    return sqlName(segment.name);
}

// Decimals fall into the TEXT case, so their digits are stored as valueFromText wrote them, where
// a REAL column would round. The price is the cast that orderOf needs.
std::string sqlType(ColumnKind kind)
{
    switch (kind) {
        case ColumnKind::integer:
            return "INTEGER";
        case ColumnKind::real:
            return "REAL";
        default:
            return "TEXT";
    }
}

// The ORDER BY of a segment: its keys, then entry order.
std::string orderOf(const SegmentLayout& segment)
{
    std::string order;
    // The key count comes from the segment type and may exceed the fields there are: S9 on a
    // segment of two fields sorts by two.
    const int keys = std::min<int>(segment.keyFields, static_cast<int>(segment.fields.size()));
    for (int k = 0; k < keys; ++k) {
        const FieldLayout& f = segment.fields[static_cast<size_t>(k)];
        std::string column = sqlName(f.name);
        // As text "10" sorts before "9", so a decimal key is ordered by its numeric value.
        if (f.kind == ColumnKind::decimal)
            column = "CAST(" + column + " AS NUMERIC)";
        order += column + (segment.descending ? " DESC, " : ", ");
    }
    // The instance number comes last and stays ascending even in a descending segment, so
    // instances with equal keys keep the order in which they were entered.
    return order + sqlName(kInstance);
}

bool exec(sqlite3* db, const std::string& sql, std::string& error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    // SQLite allocates message and leaves freeing it to the caller; sqlite3_free accepts the null
    // it may be.
    error = message != nullptr ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

Fault faultOfCode(int code)
{
    // Extended codes keep their primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
    // & 0xFF is 5, SQLITE_BUSY. A code not listed here becomes notWritten, also when it came from
    // a read.
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Fault::busy;
        case SQLITE_READONLY:
            return Fault::readOnly;
        case SQLITE_NOTADB:
            return Fault::notDatabase;
        case SQLITE_CORRUPT:
            return Fault::damaged;
        default:
            return Fault::notWritten;
    }
}

// Takes the text of the connection's latest error, so it has to run before another call on db
// replaces that text.
Status statusOf(sqlite3* db, int code)
{
    return Status{faultOfCode(code), sqlite3_errmsg(db)};
}

// The alternative held by value picks the binding, not the kind of the column; a Value without
// content becomes NULL. SQLITE_TRANSIENT makes SQLite copy the text, so value may go before the
// statement is stepped.
void bindValue(sqlite3_stmt* st, int index, const Value& value)
{
    if (std::holds_alternative<int64_t>(value))
        sqlite3_bind_int64(st, index, std::get<int64_t>(value));
    else if (std::holds_alternative<double>(value))
        sqlite3_bind_double(st, index, std::get<double>(value));
    else if (std::holds_alternative<std::string>(value)) {
        const std::string& text = std::get<std::string>(value);
        sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    } else
        sqlite3_bind_null(st, index);
}

// Opens a connection with the store's settings: rollback journal, a busy timeout so that a
// database another run is writing answers busy rather than waiting without end.
sqlite3* connect(const std::string& path, int flags, Status& status)
{
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (code != SQLITE_OK) {
        status = Status{code == SQLITE_CANTOPEN ? Fault::notFound : faultOfCode(code), path};
        // SQLite usually hands out a handle even when opening fails, and it must still be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyMilliseconds);
    // A negative size counts KiB rather than pages: 32768 KiB is a cache of 32 MiB. The result is
    // not looked at, as the store works without it.
    sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    std::string error;
    // This is the first statement on the file whose result is checked, so a file SQLite cannot use
    // shows itself here. A read-only connection carries on after a failure; its caller meets the
    // error at the first query. Busy and readOnly keep their meaning, other faults are told as
    // notDatabase.
    if (!exec(db, "PRAGMA journal_mode=DELETE", error) && (flags & SQLITE_OPEN_READWRITE) != 0) {
        const Fault fault = faultOfCode(sqlite3_errcode(db));
        status = Status{fault == Fault::busy || fault == Fault::readOnly ? fault : Fault::notDatabase, path};
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Gives the value of one row of the layout table, or nullopt with status set. A database without
// that table fails in prepare with plain SQLITE_ERROR, and one without the item yields no row;
// both are reported as notDatabase, since the file may be sound SQLite but is no store of this
// kind.
std::optional<std::string> layoutItem(sqlite3* db, std::string_view item, Status& status)
{
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT value FROM " + sqlName(kLayoutTable) + " WHERE item = ?1";
    int code = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    if (code != SQLITE_OK) {
        status = Status{(code & 0xFF) == SQLITE_ERROR ? Fault::notDatabase : faultOfCode(code), sqlite3_errmsg(db)};
        return std::nullopt;
    }
    sqlite3_bind_text(st, 1, item.data(), static_cast<int>(item.size()), SQLITE_TRANSIENT);
    std::optional<std::string> value;
    code = sqlite3_step(st);
    if (code == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        value = text != nullptr ? text : "";
    } else if (code != SQLITE_DONE) {
        status = statusOf(db, code);
    } else {
        status = Status{Fault::notDatabase, std::string(item)};
    }
    sqlite3_finalize(st);
    return value;
}

// The layout back from its text (see Layout::text).
std::optional<Layout> layoutOfText(std::string_view text)
{
    Layout layout;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        // When the last line has no newline this steps one past the end of text, which the loop
        // condition takes as finished.
        at = end + 1;
        std::vector<std::string> parts;
        size_t p = 0;
        // Empty parts are kept, so a field without an alias still splits into four: FIELD, its
        // name, an empty part and its usage. There is at least one part even for an empty line,
        // which makes parts[0] valid below.
        for (;;) {
            const size_t tab = line.find('\t', p);
            parts.emplace_back(line.substr(p, tab == std::string_view::npos ? std::string_view::npos : tab - p));
            if (tab == std::string_view::npos)
                break;
            p = tab + 1;
        }
        if (parts[0] == "SEGMENT" && parts.size() == 4) {
            SegmentLayout segment;
            segment.name = parts[1];
            segment.parent = std::atoi(parts[2].c_str());
            // The stored text holds just the type, such as SH1; the key count and the flags are
            // derived from it again, as the column kind is from the usage.
            readSegmentType(parts[3], segment);
            layout.segments.push_back(std::move(segment));
        } else if (parts[0] == "FIELD" && parts.size() == 4 && !layout.segments.empty()) {
            FieldLayout field;
            field.name = parts[1];
            field.alias = parts[2];
            field.usage = parts[3];
            field.kind = kindOfUsage(field.usage);
            layout.segments.back().fields.push_back(std::move(field));
        } else if (!line.empty()) {
            // An unknown first word, a wrong number of parts or a FIELD before the first SEGMENT
            // spoils the whole text, which open reports as damaged. Empty lines are passed over.
            return std::nullopt;
        }
    }
    return layout;
}

}  // namespace

// Doubles each quote inside the name, so the name cannot end its own quoting: a"b becomes "a""b".
// Names cannot be bound as parameters, so the SQL here relies on this wherever it inserts one.
std::string sqlName(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// Besides being stored, this text is how open compares two layouts. The indexed marks are not part
// of it, so a master that differs just in them still fits the database.
std::string Layout::text() const
{
    std::string out;
    for (const SegmentLayout& segment : segments) {
        out += "SEGMENT\t" + segment.name + "\t" + std::to_string(segment.parent) + "\t" + segment.segtype + "\n";
        for (const FieldLayout& field : segment.fields)
            out += "FIELD\t" + field.name + "\t" + field.alias + "\t" + field.usage + "\n";
    }
    return out;
}

// The name asked for is trimmed and upper-cased, the stored names are compared as they are; they
// must already be upper case, as layoutOfMaster makes them. Gives -1 when there is none.
int Layout::segmentIndex(std::string_view name) const
{
    const std::string wanted = upper(trimmed(name));
    for (size_t s = 0; s < segments.size(); ++s)
        if (segments[s].name == wanted)
            return static_cast<int>(s);
    return -1;
}

// Derives the key rule from the type: S2 means two ascending keys, SH1 one descending key, U one
// instance per parent, and K or DK at the start a cross-referenced segment, which has no table
// here. Other types, the empty one included, have no keys. The flags are reset first, so segment
// may be reused.
void readSegmentType(std::string_view segtype, SegmentLayout& segment)
{
    const std::string type = upper(trimmed(segtype));
    segment.segtype = type;
    segment.keyFields = 0;
    segment.descending = false;
    segment.unique = false;
    segment.crossReferenced = false;
    // from_chars leaves n untouched when there are no digits or too many for an int, so a bare S
    // has 0 keys. Characters after the digits are ignored, and a negative count becomes 0.
    const auto number = [](std::string_view digits) {
        int n = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), n);
        return std::max(n, 0);
    };
    // SH has to be tested before S, which would also match it and then read "H1" as 0 keys.
    if (type.starts_with("SH")) {
        segment.keyFields = number(std::string_view(type).substr(2));
        segment.descending = true;
    } else if (type.starts_with("S")) {
        segment.keyFields = number(std::string_view(type).substr(1));
    } else if (type == "U") {
        segment.unique = true;
    } else if (type.starts_with("K") || type.starts_with("DK")) {
        segment.crossReferenced = true;
    }
}

// The first letter alone decides, in either case: I4 is an integer, F8 and D12.2 are real, P9.2 is
// decimal. An empty usage is taken as A and so as text.
ColumnKind kindOfUsage(std::string_view usage)
{
    const std::string_view u = trimmed(usage);
    switch (u.empty() ? 'A' : static_cast<char>(std::toupper(static_cast<unsigned char>(u.front())))) {
        case 'I':
            return ColumnKind::integer;
        case 'F':
        case 'D':
            return ColumnKind::real;
        case 'P':
            return ColumnKind::decimal;
        default:
            return ColumnKind::text;
    }
}

std::optional<Layout> layoutOfMaster(const schema::CMASTERFILE& master, std::string& error, bool anySuffix)
{
    // Unless anySuffix is set, a master of another suffix is refused, and error then holds the
    // name of its master file rather than a message.
    if (!anySuffix && upper(trimmed(master.GETSUFFIX())) != "ZOL") {
        error = master.GETMASTERFILENAME();
        return std::nullopt;
    }
    Layout layout;
    const auto segments = master.segments();
    for (const schema::CMASTERSEGMENT* s : segments) {
        SegmentLayout segment;
        segment.name = upper(trimmed(s->GETSEGNAME()));
        readSegmentType(s->GETSEGTYPE(), segment);
        if (s->parent() != nullptr) {
            // The master links segments by pointer, the layout by position in its list, so the
            // parent's place is looked up. A root keeps the default of SegmentLayout.
            const auto at = std::find(segments.begin(), segments.end(), s->parent());
            segment.parent = static_cast<int>(at - segments.begin());
        }
        for (const schema::CMASTERFIELD* f : s->fields()) {
            FieldLayout field;
            field.name = upper(trimmed(f->GETNAME()));
            // The alias keeps its case while name and usage are upper-cased. As it is part of
            // Layout::text, a change of its case alone makes open answer layoutChanged.
            field.alias = std::string(trimmed(f->GETALIAS()));
            field.usage = upper(trimmed(f->GETFORMAT()));
            field.kind = kindOfUsage(field.usage);
            field.indexed = f->GETINDEXED() != 0;
            segment.fields.push_back(std::move(field));
        }
        layout.segments.push_back(std::move(segment));
    }
    return layout;
}

// Turns entered text into the Value a column of this kind stores, and gives false when the text
// does not fit. With mayBeMissing a blank becomes NULL; without it a blank becomes the kind's zero
// or an empty string.
bool valueFromText(ColumnKind kind, std::string_view text, bool mayBeMissing, Value& out)
{
    const std::string_view value = trimmed(text);
    if (kind == ColumnKind::text) {
        // Text loses its trailing spaces but keeps the leading ones, unlike the other kinds, which
        // work on the trimmed value.
        const size_t end = text.find_last_not_of(' ');
        if (end == std::string_view::npos && mayBeMissing) {
            out = std::monostate{};
            return true;
        }
        out = std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
        return true;
    }
    // A lone point stands for a missing value. Where none may be missing, a blank is accepted as
    // zero, but the point gives false although out has been set to zero.
    if (value.empty() || value == ".") {
        if (mayBeMissing)
            out = std::monostate{};
        else if (kind == ColumnKind::integer)
            out = int64_t{0};
        else if (kind == ColumnKind::real)
            out = 0.0;
        else
            out = std::string("0");
        return value.empty() || mayBeMissing;
    }
    if (kind == ColumnKind::integer) {
        // from_chars takes a minus but no plus, so a leading plus is dropped first. The check of
        // the end pointer refuses 12x and 1.5, and the error code refuses numbers beyond 64 bits.
        std::string_view digits = value;
        if (digits.front() == '+')
            digits.remove_prefix(1);
        int64_t n = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (r.ec != std::errc{} || r.ptr != digits.data() + digits.size())
            return false;
        out = n;
        return true;
    }
    // Real and decimal: a plain number with an optional sign and point.
    size_t i = 0;
    std::string canonical;
    // Builds the text that is stored for a decimal: +1.50 becomes 1.50 and -7 stays -7. Trailing
    // zeros are kept, so 1.5 and 1.50 remain different texts.
    if (value[i] == '-' || value[i] == '+') {
        if (value[i] == '-')
            canonical += '-';
        ++i;
    }
    bool digits = false, point = false;
    for (; i < value.size(); ++i) {
        const char c = value[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
            canonical += c;
        } else if (c == '.' && !point) {
            point = true;
            canonical += c;
        } else if ((c == 'E' || c == 'e') && kind == ColumnKind::real && digits) {
            // An exponent is taken for reals only, and after at least one digit; a decimal such as
            // 1E3 falls through to the refusal.
            canonical.append(value.substr(i));
            break;
        } else {
            return false;
        }
    }
    // Refuses what has a sign or a point but no digit, such as "-" or "-.".
    if (!digits)
        return false;
    if (kind == ColumnKind::real) {
        char* end = nullptr;
        const double d = std::strtod(canonical.c_str(), &end);
        // A number too large for a double comes back from strtod as infinity, so 1E999 is refused
        // here rather than stored.
        if (end == canonical.c_str() || !std::isfinite(d))
            return false;
        out = d;
        return true;
    }
    out = canonical;
    return true;
}

// The cached statements go first, because sqlite3_close refuses with SQLITE_BUSY while any
// statement of the connection remains. A Reader holds such statements too, so it must be destroyed
// before its Database.
Database::~Database()
{
    for (sqlite3_stmt* st : inserts_)
        sqlite3_finalize(st);
    for (sqlite3_stmt* st : matches_)
        sqlite3_finalize(st);
    sqlite3_close(db_);
}

// Without a connection there is no SQLite message to take, so the path stands in as the text.
Status Database::fault(Fault kind) const
{
    return Status{kind, db_ != nullptr ? sqlite3_errmsg(db_) : path_};
}

namespace {

// The statements that make an empty database of a layout.
std::vector<std::string> schemaOf(const Layout& layout, bool heldByHold)
{
    std::vector<std::string> sql;
    sql.push_back("CREATE TABLE " + sqlName(kLayoutTable) + " (item TEXT PRIMARY KEY, value TEXT NOT NULL)");
    for (const SegmentLayout& segment : layout.segments) {
        // A cross-referenced segment gets no table. The code that walks the layout later has to
        // skip or refuse it in the same way, or its SQL names a table that does not exist.
        if (segment.crossReferenced)
            continue;
        // An INTEGER PRIMARY KEY column is the rowid itself, so SQLite numbers the rows, starting
        // at 1 in an empty table. That leaves 0 free as the parent of roots and as the failure
        // answer of insert.
        std::string columns = sqlName(kInstance) + " INTEGER PRIMARY KEY, " + sqlName(kParent) + " INTEGER NOT NULL";
        for (const FieldLayout& field : segment.fields)
            columns += ", " + sqlName(field.name) + " " + sqlType(field.kind);
        sql.push_back("CREATE TABLE " + tableOf(segment) + " (" + columns + ")");
        // The key index starts with the parent, as reads ask for the children of one parent. A
        // segment of type S1 with first field ID is indexed by #parent, ID, #instance.
        std::string keys = sqlName(kParent);
        const int n = std::min<int>(segment.keyFields, static_cast<int>(segment.fields.size()));
        for (int k = 0; k < n; ++k)
            keys += ", " + sqlName(segment.fields[static_cast<size_t>(k)].name);
        // An unkeyed root is read in entry order, the table's own: it needs no index of its key.
        if (segment.parent >= 0 || n > 0 || segment.unique)
            sql.push_back("CREATE INDEX " + sqlName("zol_key_" + segment.name) + " ON " + tableOf(segment) + " (" +
                          keys + ", " + sqlName(kInstance) + ")");
        for (const FieldLayout& field : segment.fields)
            if (field.indexed)
                sql.push_back("CREATE INDEX " + sqlName("zol_index_" + field.name) + " ON " + tableOf(segment) + " (" +
                              sqlName(field.name) + ")");
    }
    (void)heldByHold;
    return sql;
}

// The item is the primary key of the layout table, so putting an existing item replaces its value
// instead of adding a second row.
bool putItem(sqlite3* db, std::string_view item, const std::string& value, std::string& error)
{
    sqlite3_stmt* st = nullptr;
    const std::string sql = "INSERT OR REPLACE INTO " + sqlName(kLayoutTable) + " (item, value) VALUES (?1, ?2)";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    sqlite3_bind_text(st, 1, item.data(), static_cast<int>(item.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok)
        error = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return ok;
}

// A temporary file name beside path, made with O_EXCL so that nothing there is reused.
std::optional<std::string> temporaryBeside(const std::string& path)
{
    // The name stays in the folder of path, so the later rename does not have to cross file
    // systems.
    std::string pattern = path + ".new-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    return pattern;
}

// Builds a new database at a temporary file; fill copies data in before it is committed.
template <typename Fill>
Status buildBeside(const std::string& path, const Layout& layout, bool heldByHold, Fill fill)
{
    const auto temporary = temporaryBeside(path);
    if (!temporary)
        return Status{Fault::notWritten, path};
    Status status;
    sqlite3* db = connect(*temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, status);
    // The way out for a failure once the temporary file exists. Closing comes first and rolls back
    // an open transaction, then the file and its journal are removed. db may be null here, which
    // sqlite3_close accepts.
    const auto discard = [&](Status s) {
        sqlite3_close(db);
        std::error_code ignored;
        std::filesystem::remove(*temporary, ignored);
        std::filesystem::remove(*temporary + "-journal", ignored);
        return s;
    };
    if (db == nullptr)
        return discard(Status{status.fault == Fault::none ? Fault::notWritten : status.fault, path});
    std::string error;
    // Tables, items and copied data share one transaction. Once ok is false the && chains skip the
    // remaining steps, so error keeps the message of the first failure.
    bool ok = exec(db, "BEGIN", error);
    for (const std::string& sql : schemaOf(layout, heldByHold))
        ok = ok && exec(db, sql, error);
    ok = ok && putItem(db, "layout", layout.text(), error) && putItem(db, "held", heldByHold ? "1" : "0", error) &&
         putItem(db, "version", "1", error);
    if (ok) {
        // fill runs inside the open transaction and must finalize the statements it makes, or the
        // close below fails.
        Status filled = fill(db);
        if (!filled)
            return discard(filled);
    }
    ok = ok && exec(db, "COMMIT", error);
    if (!ok)
        return discard(Status{Fault::notWritten, error});
    // The file has to be closed completely before it gets its final name; a statement still open
    // would make this answer SQLITE_BUSY.
    if (sqlite3_close(db) != SQLITE_OK) {
        db = nullptr;
        return discard(Status{Fault::notWritten, path});
    }
    db = nullptr;
    std::error_code renamed;
    // An existing database at path stays untouched up to here and is then replaced in one step.
    std::filesystem::rename(*temporary, path, renamed);
    if (renamed)
        return discard(Status{Fault::notWritten, path + ": " + renamed.message()});
    return {};
}

}  // namespace

// Copies nothing in, so the result holds the tables and the layout items but no instances. A
// database already at path is replaced.
Status Database::create(const std::string& path, const Layout& layout, bool heldByHold)
{
    return buildBeside(path, layout, heldByHold, [](sqlite3*) { return Status{}; });
}

// Needs no temporary file and no transaction: on a failure the half-built database vanishes with
// db. The layout is kept as given, index marks included, without the way through text that open
// takes.
std::unique_ptr<Database> Database::createInMemory(const Layout& layout, Status& status)
{
    status = {};
    std::unique_ptr<Database> db(new Database);
    db->path_ = ":memory:";
    if (sqlite3_open_v2(":memory:", &db->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        status = Status{Fault::notWritten, db->db_ != nullptr ? sqlite3_errmsg(db->db_) : ":memory:"};
        return nullptr;
    }
    std::string error;
    bool ok = true;
    for (const std::string& sql : schemaOf(layout, false))
        ok = ok && exec(db->db_, sql, error);
    ok = ok && putItem(db->db_, "layout", layout.text(), error) && putItem(db->db_, "held", "0", error);
    if (!ok) {
        status = Status{Fault::notWritten, error};
        return nullptr;
    }
    db->layout_ = layout;
    return db;
}

// Refuses step by step: what is no regular file is notFound, a foreign header or missing layout is
// notDatabase, a layout text that does not parse is damaged, and one other than expected is
// layoutChanged. expected may be null, and then whatever layout the file holds is accepted. On a
// refusal the connection closes with db.
std::unique_ptr<Database> Database::open(const std::string& path, bool readOnly, const Layout* expected, Status& status)
{
    status = {};
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        status = Status{Fault::notFound, path};
        return nullptr;
    }
    // A file that is not SQLite's is refused before SQLite opens it.
    {
        std::ifstream in(path, std::ios::binary);
        char header[16]{};
        in.read(header, sizeof header);
        // SQLite's header is 16 bytes with a closing zero byte, so the length is given explicitly;
        // a plain literal would stop before the zero. A shorter or empty file fails on the count
        // of bytes read.
        if (in.gcount() != sizeof header || std::string_view(header, 16) != std::string_view("SQLite format 3\0", 16)) {
            status = Status{Fault::notDatabase, path};
            return nullptr;
        }
    }
    std::unique_ptr<Database> db(new Database);
    db->path_ = path;
    db->readOnly_ = readOnly;
    // A reader opens a writable file for writing too, so that it can undo the journal a killed
    // change left; it is kept from changes by query_only.
    const bool writable = ::access(path.c_str(), W_OK) == 0;
    db->db_ = connect(path, readOnly && !writable ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, status);
    if (db->db_ == nullptr)
        return nullptr;
    if (readOnly)
        sqlite3_exec(db->db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    Status item;
    const auto text = layoutItem(db->db_, "layout", item);
    if (!text) {
        status = Status{item.fault == Fault::busy      ? Fault::busy
                        : item.fault == Fault::damaged ? Fault::damaged
                                                       : Fault::notDatabase,
                        path};
        return nullptr;
    }
    auto layout = layoutOfText(*text);
    if (!layout) {
        status = Status{Fault::damaged, path};
        return nullptr;
    }
    if (expected != nullptr && layout->text() != expected->text()) {
        status = Status{Fault::layoutChanged, path};
        return nullptr;
    }
    // The texts were found equal above, so both layouts list the same segments and fields in the
    // same order and one pair of indexes serves both.
    if (expected != nullptr) {
        // The index marks come from the master; the stored layout does not hold them.
        for (size_t s = 0; s < layout->segments.size(); ++s)
            for (size_t f = 0; f < layout->segments[s].fields.size(); ++f)
                layout->segments[s].fields[f].indexed = expected->segments[s].fields[f].indexed;
    }
    db->layout_ = std::move(*layout);
    return db;
}

// Opens the database just to read one item. A file that cannot be opened or has no such item
// counts as not held, so false does not prove that a database is there.
bool Database::heldByHold(const std::string& path)
{
    Status status;
    auto db = open(path, true, nullptr, status);
    if (!db)
        return false;
    Status item;
    const auto held = layoutItem(db->db_, "held", item);
    return held && *held == "1";
}

Status Database::begin()
{
    if (readOnly_)
        return Status{Fault::readOnly, path_};
    // IMMEDIATE takes the write lock at once. Another writer then shows as busy here, after a wait
    // of up to kBusyMilliseconds, and not in the middle of the change.
    const int code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    return code == SQLITE_OK ? Status{} : statusOf(db_, code);
}

Status Database::commit()
{
    const int code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (code == SQLITE_OK)
        return {};
    // The status is taken before the rollback, which would replace the connection's error text. A
    // failed COMMIT can leave the transaction open, hence the rollback.
    Status status = statusOf(db_, code);
    rollback();
    return status;
}

void Database::rollback()
{
    // Autocommit is off just while a transaction is open. SQLite ends some failed transactions by
    // itself, and a ROLLBACK after that would be an error; without a transaction this does
    // nothing.
    if (sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Finds the instance that a new one with these values would coincide with under the same parent:
// for a unique segment its one child, for a keyed segment the first entered with equal keys. A
// segment that is neither unique nor keyed has no such instance.
std::optional<int64_t> Database::findMatch(int segment, int64_t parent, const std::vector<Value>& values)
{
    const SegmentLayout& s = layout_.segments[static_cast<size_t>(segment)];
    const int keys = std::min<int>(s.keyFields, static_cast<int>(s.fields.size()));
    if (!s.unique && keys == 0)
        return std::nullopt;
    if (matches_.empty())
        matches_.resize(layout_.segments.size(), nullptr);
    // The reference points into the cache, so the SQL is built once per segment and reused for the
    // life of the connection.
    sqlite3_stmt*& st = matches_[static_cast<size_t>(segment)];
    if (st == nullptr) {
        std::string sql =
            "SELECT " + sqlName(kInstance) + " FROM " + tableOf(s) + " WHERE " + sqlName(kParent) + " = ?1";
        // IS also matches NULL with NULL, where = would not. The parent is ?1, so key 0 is ?2 and
        // key 1 is ?3; the binding below counts the same way and takes a value missing from the
        // list as NULL.
        for (int k = 0; k < keys && !s.unique; ++k)
            sql += " AND " + sqlName(s.fields[static_cast<size_t>(k)].name) + " IS ?" + std::to_string(k + 2);
        sql += " ORDER BY " + sqlName(kInstance) + " LIMIT 1";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return std::nullopt;
    }
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, parent);
    for (int k = 0; k < keys && !s.unique; ++k)
        bindValue(st, k + 2, k < static_cast<int>(values.size()) ? values[static_cast<size_t>(k)] : Value{});
    std::optional<int64_t> found;
    if (sqlite3_step(st) == SQLITE_ROW)
        found = sqlite3_column_int64(st, 0);
    // Reset at once, since a statement left standing on a row would keep its read open.
    sqlite3_reset(st);
    return found;
}

// Gives the number of the new instance, or 0 with status set. values follow the order of the
// fields, and fields beyond its end are stored as NULL. Neither the existence of the parent nor
// equal keys are tested here: findMatch looks for the latter beforehand, check counts orphans
// afterwards.
int64_t Database::insert(int segment, int64_t parent, const std::vector<Value>& values, Status& status)
{
    const SegmentLayout& s = layout_.segments[static_cast<size_t>(segment)];
    if (inserts_.empty())
        inserts_.resize(layout_.segments.size(), nullptr);
    sqlite3_stmt*& st = inserts_[static_cast<size_t>(segment)];
    if (st == nullptr) {
        std::string columns = sqlName(kParent), marks = "?1";
        // Field f is bound as ?f+2 because ?1 is the parent; the binding loop below has to keep
        // the same shift.
        for (size_t f = 0; f < s.fields.size(); ++f) {
            columns += ", " + sqlName(s.fields[f].name);
            marks += ", ?" + std::to_string(f + 2);
        }
        const std::string sql = "INSERT INTO " + tableOf(s) + " (" + columns + ") VALUES (" + marks + ")";
        const int code = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
        if (code != SQLITE_OK) {
            status = statusOf(db_, code);
            return 0;
        }
    }
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, parent);
    for (size_t f = 0; f < s.fields.size(); ++f)
        bindValue(st, static_cast<int>(f) + 2, f < values.size() ? values[f] : Value{});
    const int code = sqlite3_step(st);
    // The statement is cached, so it is reset after a failure as well; the outcome is already kept
    // in code.
    sqlite3_reset(st);
    if (code != SQLITE_DONE) {
        status = statusOf(db_, code);
        return 0;
    }
    return sqlite3_last_insert_rowid(db_);
}

namespace {

// A prepared statement finalized when it goes out of scope.
struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

Value columnValue(sqlite3_stmt* st, int column, ColumnKind kind)
{
    // The type has to be asked before the value is read, since reading may convert the column and
    // leave its type undefined.
    if (sqlite3_column_type(st, column) == SQLITE_NULL)
        return Value{};
    switch (kind) {
        case ColumnKind::integer:
            return Value{static_cast<int64_t>(sqlite3_column_int64(st, column))};
        case ColumnKind::real:
            return Value{sqlite3_column_double(st, column)};
        default: {
            // Decimals come this way too, as text. The text is fetched before its byte count, so
            // the count belongs to the converted form, and a zero byte inside the value is kept.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
            return Value{
                std::string(text != nullptr ? text : "", static_cast<size_t>(sqlite3_column_bytes(st, column)))};
        }
    }
}

}  // namespace

// Loads the children of one parent into memory, sorted as orderOf says; parent 0 gives the roots.
// out is emptied at the start and again when reading fails, so a caller does not get half a list.
Status Database::rows(int segment, int64_t parent, std::vector<Row>& out)
{
    out.clear();
    if (segment < 0 || static_cast<size_t>(segment) >= layout_.segments.size())
        return Status{Fault::notFound, std::to_string(segment)};
    const SegmentLayout& s = layout_.segments[static_cast<size_t>(segment)];
    if (s.crossReferenced)
        return Status{Fault::notFound, s.name};
    std::string columns = sqlName(kInstance);
    for (const FieldLayout& f : s.fields)
        columns += ", " + sqlName(f.name);
    const std::string sql =
        "SELECT " + columns + " FROM " + tableOf(s) + " WHERE " + sqlName(kParent) + " = ?1 ORDER BY " + orderOf(s);
    Statement statement;
    int code = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement.st, nullptr);
    if (code != SQLITE_OK)
        return statusOf(db_, code);
    sqlite3_bind_int64(statement.st, 1, parent);
    while ((code = sqlite3_step(statement.st)) == SQLITE_ROW) {
        Row row;
        row.instance = sqlite3_column_int64(statement.st, 0);
        // Column 0 is the instance number, so field f sits in column f + 1.
        for (size_t f = 0; f < s.fields.size(); ++f)
            row.values.push_back(columnValue(statement.st, static_cast<int>(f) + 1, s.fields[f].kind));
        out.push_back(std::move(row));
    }
    if (code != SQLITE_DONE) {
        out.clear();
        return statusOf(db_, code);
    }
    return {};
}

// Changes the listed fields of one instance and leaves the others. Whether new key values now
// equal those of a sibling is not tested here. An empty list succeeds without looking for the
// instance.
Status Database::update(int segment, int64_t instance, const std::vector<std::pair<int, Value>>& values)
{
    if (readOnly_)
        return Status{Fault::readOnly, path_};
    if (segment < 0 || static_cast<size_t>(segment) >= layout_.segments.size())
        return Status{Fault::notFound, std::to_string(segment)};
    const SegmentLayout& s = layout_.segments[static_cast<size_t>(segment)];
    if (values.empty())
        return {};
    std::string sets;
    for (size_t i = 0; i < values.size(); ++i) {
        const int f = values[i].first;
        if (f < 0 || static_cast<size_t>(f) >= s.fields.size())
            return Status{Fault::notFound, s.name};
        // Parameters follow the place in the list, not the field number: with values for fields 4
        // and 1, field 4 is ?2 and field 1 is ?3. The instance is ?1.
        sets += (i == 0 ? "" : ", ") + sqlName(s.fields[static_cast<size_t>(f)].name) + " = ?" + std::to_string(i + 2);
    }
    const std::string sql = "UPDATE " + tableOf(s) + " SET " + sets + " WHERE " + sqlName(kInstance) + " = ?1";
    Statement statement;
    int code = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement.st, nullptr);
    if (code != SQLITE_OK)
        return statusOf(db_, code);
    sqlite3_bind_int64(statement.st, 1, instance);
    for (size_t i = 0; i < values.size(); ++i)
        bindValue(statement.st, static_cast<int>(i) + 2, values[i].second);
    code = sqlite3_step(statement.st);
    if (code != SQLITE_DONE)
        return statusOf(db_, code);
    // An UPDATE that matches no row still ends in SQLITE_DONE; the count of changed rows is what
    // reveals a missing instance.
    if (sqlite3_changes(db_) != 1)
        return Status{Fault::notFound, s.name + " " + std::to_string(instance)};
    return {};
}

// Deletes this one row and nothing below it. Children left behind become orphans, which check
// counts and reorganize drops, so a caller asks hasChildren first or removes from the bottom up.
Status Database::remove(int segment, int64_t instance)
{
    if (readOnly_)
        return Status{Fault::readOnly, path_};
    if (segment < 0 || static_cast<size_t>(segment) >= layout_.segments.size())
        return Status{Fault::notFound, std::to_string(segment)};
    const SegmentLayout& s = layout_.segments[static_cast<size_t>(segment)];
    const std::string sql = "DELETE FROM " + tableOf(s) + " WHERE " + sqlName(kInstance) + " = ?1";
    Statement statement;
    int code = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement.st, nullptr);
    if (code != SQLITE_OK)
        return statusOf(db_, code);
    sqlite3_bind_int64(statement.st, 1, instance);
    code = sqlite3_step(statement.st);
    if (code != SQLITE_DONE)
        return statusOf(db_, code);
    if (sqlite3_changes(db_) != 1)
        return Status{Fault::notFound, s.name + " " + std::to_string(instance)};
    return {};
}

// Answers true on an error as well, with status set, so that a caller about to remove the instance
// holds back. status is not cleared here; it must be clean on entry to tell an error from a child.
bool Database::hasChildren(int segment, int64_t instance, Status& status)
{
    for (const SegmentLayout& child : layout_.segments) {
        if (child.crossReferenced || child.parent != segment)
            continue;
        const std::string sql = "SELECT 1 FROM " + tableOf(child) + " WHERE " + sqlName(kParent) + " = ?1 LIMIT 1";
        Statement statement;
        const int code = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement.st, nullptr);
        if (code != SQLITE_OK) {
            status = statusOf(db_, code);
            return true;
        }
        sqlite3_bind_int64(statement.st, 1, instance);
        const int step = sqlite3_step(statement.st);
        if (step == SQLITE_ROW)
            return true;
        if (step != SQLITE_DONE) {
            status = statusOf(db_, step);
            return true;
        }
    }
    return false;
}

Status Database::addIndexes(std::string_view field)
{
    const std::string wanted = upper(trimmed(field));
    // An empty field picks the fields marked as indexed, a star picks all, and a name picks that
    // field in whichever segments have it. The first two count as known even when nothing is
    // chosen; only an unmatched name ends in notFound.
    bool known = wanted.empty() || wanted == "*";
    std::string error;
    for (const SegmentLayout& segment : layout_.segments) {
        if (segment.crossReferenced)
            continue;
        for (const FieldLayout& f : segment.fields) {
            const bool chosen = wanted == "*" ? true : wanted.empty() ? f.indexed : f.name == wanted;
            if (!chosen)
                continue;
            known = true;
            // IF NOT EXISTS lets the call be repeated, also for indexes that schemaOf already made
            // under the same name.
            const std::string sql = "CREATE INDEX IF NOT EXISTS " + sqlName("zol_index_" + f.name) + " ON " +
                                    tableOf(segment) + " (" + sqlName(f.name) + ")";
            if (!exec(db_, sql, error))
                return Status{faultOfCode(sqlite3_errcode(db_)), error};
        }
    }
    return known ? Status{} : Status{Fault::notFound, wanted};
}

CheckReport Database::check()
{
    CheckReport report;
    sqlite3_stmt* st = nullptr;
    // SQLite answers a sound database with the single row "ok" and otherwise with a row per
    // problem; these are joined with "; ", so just the exact text "ok" passes.
    if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (!report.integrity.empty())
                report.integrity += "; ";
            report.integrity += text != nullptr ? text : "";
        }
    } else {
        report.integrity = sqlite3_errmsg(db_);
    }
    sqlite3_finalize(st);
    report.integrityOk = report.integrity == "ok";
    // Gives -1 when the query fails. That shows as -1 in the counts, and, being other than 0, also
    // as an entry among the orphans, so a failed count is not taken for a good one.
    const auto count = [&](const std::string& sql) -> int64_t {
        sqlite3_stmt* q = nullptr;
        int64_t n = -1;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
            n = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        return n;
    };
    for (const SegmentLayout& segment : layout_.segments) {
        if (segment.crossReferenced)
            continue;
        report.counts.push_back(segment.name + " " + std::to_string(count("SELECT count(*) FROM " + tableOf(segment))));
        std::string orphans;
        // A root must have parent 0, and any other instance must name a row that exists in its
        // parent's table. The query counts the rows that break this.
        if (segment.parent < 0) {
            orphans = "SELECT count(*) FROM " + tableOf(segment) + " WHERE " + sqlName(kParent) + " <> 0";
        } else {
            const SegmentLayout& parent = layout_.segments[static_cast<size_t>(segment.parent)];
            orphans = "SELECT count(*) FROM " + tableOf(segment) + " WHERE " + sqlName(kParent) + " NOT IN (SELECT " +
                      sqlName(kInstance) + " FROM " + tableOf(parent) + ")";
        }
        const int64_t n = count(orphans);
        if (n != 0)
            report.orphans.push_back(segment.name + ": " + std::to_string(n));
    }
    return report;
}

Database::Contents Database::contents()
{
    Contents out;
    Status item;
    const auto held = layoutItem(db_, "held", item);
    out.heldByHold = held && *held == "1";
    const std::string prefix = "zol_index_";
    for (const SegmentLayout& segment : layout_.segments) {
        // Both lists get an entry for each segment, so they run parallel to the layout. -1 stays
        // for a cross-referenced segment and for those from the first failure on.
        out.instances.push_back(-1);
        out.indexed.emplace_back();
        if (segment.crossReferenced || !out.status)
            continue;
        sqlite3_stmt* st = nullptr;
        const std::string count = "SELECT count(*) FROM " + tableOf(segment);
        int code = sqlite3_prepare_v2(db_, count.c_str(), -1, &st, nullptr);
        if (code == SQLITE_OK && (code = sqlite3_step(st)) == SQLITE_ROW)
            out.instances.back() = sqlite3_column_int64(st, 0);
        else
            out.status = statusOf(db_, code);
        sqlite3_finalize(st);
        st = nullptr;
        const char* indexes = "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 ORDER BY name";
        if (sqlite3_prepare_v2(db_, indexes, -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, segment.name.data(), static_cast<int>(segment.name.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                const std::string_view name = text != nullptr ? text : "";
                // The prefix separates field indexes from the zol_key_ indexes of the same table:
                // zol_index_PAY is reported as PAY.
                if (name.starts_with(prefix))
                    out.indexed.back().emplace_back(name.substr(prefix.size()));
            }
        }
        sqlite3_finalize(st);
    }
    return out;
}

// Rebuilds the database at path under a layout that may differ from the old one. Segments and
// fields are matched by name: new ones start without instances or as NULL, dropped ones are left
// behind. Instances get new numbers, so numbers kept from before are no longer valid.
Status Database::reorganize(const std::string& path, const Layout& layout, bool heldByHold)
{
    Status status;
    auto old = open(path, true, nullptr, status);
    if (!old)
        return status;
    return buildBeside(path, layout, heldByHold, [&](sqlite3* db) -> Status {
        // Segment by segment from the root down, so that every parent has its new number.
        std::vector<std::unordered_map<int64_t, int64_t>> renumbered(layout.segments.size());
        std::vector<size_t> order;
        std::vector<bool> placed(layout.segments.size(), false);
        // A child may be listed before its parent, so passes repeat until all are placed. With the
        // parents {1, -1} the first pass places segment 1 and the second segment 0. A pass that
        // places nothing means parents that never reach a root, and ends the loop as damaged.
        while (order.size() < layout.segments.size()) {
            const size_t before = order.size();
            for (size_t s = 0; s < layout.segments.size(); ++s)
                if (!placed[s] &&
                    (layout.segments[s].parent < 0 || placed[static_cast<size_t>(layout.segments[s].parent)])) {
                    placed[s] = true;
                    order.push_back(s);
                }
            if (order.size() == before)
                return Status{Fault::damaged, path};
        }
        for (const size_t s : order) {
            const SegmentLayout& segment = layout.segments[s];
            const int was = old->layout_.segmentIndex(segment.name);
            if (segment.crossReferenced || was < 0)
                continue;
            const SegmentLayout& before = old->layout_.segments[static_cast<size_t>(was)];
            std::string columns = sqlName(kInstance) + ", " + sqlName(kParent);
            // With old fields A, B, C and new fields C, D, A this becomes {2, -1, 0}, and the
            // query selects the instance, the parent, C and A. The values thus arrive in the order
            // of the new fields, with D left out.
            std::vector<int> from;  // the old column of each new field, -1 for none
            for (const FieldLayout& f : segment.fields) {
                int at = -1;
                for (size_t g = 0; g < before.fields.size(); ++g)
                    if (before.fields[g].name == f.name)
                        at = static_cast<int>(g);
                from.push_back(at);
                if (at >= 0)
                    columns += ", " + sqlName(f.name);
            }
            sqlite3_stmt* q = nullptr;
            // Reading in the order of the old numbers makes the new numbers rise in the same
            // order, so entry order survives the renumbering.
            const std::string sql =
                "SELECT " + columns + " FROM " + tableOf(before) + " ORDER BY " + sqlName(kInstance);
            if (sqlite3_prepare_v2(old->db_, sql.c_str(), -1, &q, nullptr) != SQLITE_OK)
                return Status{Fault::damaged, sqlite3_errmsg(old->db_)};
            std::string insertColumns = sqlName(kParent), marks = "?1";
            for (size_t f = 0; f < segment.fields.size(); ++f) {
                insertColumns += ", " + sqlName(segment.fields[f].name);
                marks += ", ?" + std::to_string(f + 2);
            }
            sqlite3_stmt* ins = nullptr;
            const std::string put =
                "INSERT INTO " + tableOf(segment) + " (" + insertColumns + ") VALUES (" + marks + ")";
            if (sqlite3_prepare_v2(db, put.c_str(), -1, &ins, nullptr) != SQLITE_OK) {
                sqlite3_finalize(q);
                return Status{Fault::notWritten, sqlite3_errmsg(db)};
            }
            Status result;
            int code = 0;
            while ((code = sqlite3_step(q)) == SQLITE_ROW) {
                const int64_t id = sqlite3_column_int64(q, 0);
                int64_t parent = sqlite3_column_int64(q, 1);
                if (segment.parent >= 0) {
                    // Maps the parent's old number to its new one. A row that is dropped here gets
                    // no entry of its own, so its children are dropped in turn.
                    const auto& map = renumbered[static_cast<size_t>(segment.parent)];
                    const auto found = map.find(parent);
                    if (found == map.end())
                        continue;  // an instance whose parent is gone is not carried over
                    parent = found->second;
                } else {
                    parent = 0;
                }
                sqlite3_reset(ins);
                // Clearing sets the parameters to NULL, which is what a field without an old
                // column is stored as.
                sqlite3_clear_bindings(ins);
                sqlite3_bind_int64(ins, 1, parent);
                // Columns 0 and 1 are the instance and the parent. column moves on for carried
                // fields only, so it keeps step with the query and not with the fields.
                int column = 2;
                for (size_t f = 0; f < segment.fields.size(); ++f) {
                    if (from[f] < 0)
                        continue;
                    const int target = static_cast<int>(f) + 2;
                    // The new field's kind decides how the old value is read, and SQLite converts
                    // it: text 12 carried into an integer field arrives as the number 12.
                    const FieldLayout& field = segment.fields[f];
                    if (sqlite3_column_type(q, column) == SQLITE_NULL)
                        sqlite3_bind_null(ins, target);
                    else if (field.kind == ColumnKind::integer)
                        sqlite3_bind_int64(ins, target, sqlite3_column_int64(q, column));
                    else if (field.kind == ColumnKind::real)
                        sqlite3_bind_double(ins, target, sqlite3_column_double(q, column));
                    else
                        sqlite3_bind_text(ins, target, reinterpret_cast<const char*>(sqlite3_column_text(q, column)),
                                          sqlite3_column_bytes(q, column), SQLITE_TRANSIENT);
                    ++column;
                }
                if (sqlite3_step(ins) != SQLITE_DONE) {
                    result = Status{faultOfCode(sqlite3_errcode(db)), sqlite3_errmsg(db)};
                    break;
                }
                renumbered[s][id] = sqlite3_last_insert_rowid(db);
            }
            // code is still SQLITE_ROW when the loop was left by the break, and result is then set
            // already. Any other code but SQLITE_DONE means that reading the old database failed.
            if (result && code != SQLITE_DONE && code != SQLITE_ROW)
                result = Status{Fault::damaged, sqlite3_errmsg(old->db_)};
            sqlite3_finalize(q);
            sqlite3_finalize(ins);
            if (!result)
                return result;
        }
        return Status{};
    });
}

std::unique_ptr<Database::Reader> Database::read(const std::vector<bool>& wanted)
{
    return readSelected(wanted, nullptr);
}

std::unique_ptr<Database::Reader> Database::read(const std::vector<bool>& wanted, const RootSelection& roots)
{
    return readSelected(wanted, &roots);
}

// Prepares one statement per wanted segment. A reader is returned in any case; a failure sits in
// its status_, and next then gives -1 at once. Without roots all root instances are read.
std::unique_ptr<Database::Reader> Database::readSelected(const std::vector<bool>& wanted, const RootSelection* roots)
{
    std::unique_ptr<Reader> reader(new Reader);
    const size_t n = layout_.segments.size();
    reader->statements_.assign(n, nullptr);
    reader->children_.assign(n + 1, {});
    for (size_t s = 0; s < n; ++s) {
        const SegmentLayout& segment = layout_.segments[s];
        // A wanted list shorter than the layout leaves the remaining segments wanted. Leaving out
        // a segment also keeps its descendants from being read, since they are reached through its
        // rows.
        if (segment.crossReferenced || (s < wanted.size() && !wanted[s]))
            continue;
        std::string columns = sqlName(kInstance);
        for (const FieldLayout& f : segment.fields)
            columns += ", " + sqlName(f.name);
        std::string selection;
        if (roots != nullptr && segment.parent < 0) {
            if (roots->field < 0 || static_cast<size_t>(roots->field) >= segment.fields.size()) {
                reader->status_ = Status{Fault::notFound, segment.name};
                return reader;
            }
            // The values as one IN list, bound from ?2: the field's index finds the instances.
            selection = " AND " + sqlName(segment.fields[static_cast<size_t>(roots->field)].name) + " IN (";
            // Value v is bound as ?v+2 after the parent: two values give IN (?2, ?3). With no
            // values the list is NULL, which matches nothing, so an empty selection reads no
            // roots.
            for (size_t v = 0; v < roots->values.size(); ++v)
                selection += (v == 0 ? "?" : ", ?") + std::to_string(v + 2);
            selection += roots->values.empty() ? "NULL)" : ")";
            // Kept in the reader because the values are bound when next first descends into a root
            // segment, after this call has returned.
            reader->rootValues_ = roots->values;
        }
        const std::string sql = "SELECT " + columns + " FROM " + tableOf(segment) + " WHERE " + sqlName(kParent) +
                                " = ?1" + selection + " ORDER BY " + orderOf(segment);
        const int code = sqlite3_prepare_v2(db_, sql.c_str(), -1, &reader->statements_[s], nullptr);
        if (code != SQLITE_OK) {
            reader->status_ = statusOf(db_, code);
            return reader;
        }
        // children_[n] lists the roots.
        reader->children_[segment.parent < 0 ? n : static_cast<size_t>(segment.parent)].push_back(static_cast<int>(s));
    }
    return reader;
}

Database::Reader::~Reader()
{
    for (sqlite3_stmt* st : statements_)
        sqlite3_finalize(st);
}

// Moves to the next instance depth first and gives its segment, or -1 at the end or on an error,
// which status_ tells apart. For a root A1 with children B1 and B2 followed by a root A2, the
// calls give A, B, B, A. frames_ holds the path from the top to the current instance, and rows of
// the ancestors stay readable meanwhile.
int Database::Reader::next()
{
    if (!status_)
        return -1;
    const auto push = [&](int segment, int64_t parent) {
        sqlite3_stmt* st = statements_[static_cast<size_t>(segment)];
        // One statement per segment is enough, as the path holds a segment once. It must be reset
        // before it can be bound to the next parent.
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, parent);
        // Instances are numbered from 1, so parent 0 means a root segment, and root statements are
        // the ones with parameters beyond ?1.
        if (!rootValues_.empty() && parent == 0)
            for (size_t v = 0; v < rootValues_.size(); ++v)
                bindValue(st, static_cast<int>(v) + 2, rootValues_[v]);
        frames_.push_back({segment, true, 0});
    };
    if (!started_) {
        started_ = true;
        // The roots, one after the other: a frame of the virtual top holds them.
        frames_.push_back({static_cast<int>(statements_.size()), false, 0});
    }
    while (!frames_.empty()) {
        Frame& top = frames_.back();
        const auto index = static_cast<size_t>(top.segment);
        // A pending frame still has to step its statement. Otherwise its row is current and its
        // child segments are being visited, one per round.
        if (top.pending) {
            sqlite3_stmt* st = statements_[index];
            const int code = sqlite3_step(st);
            if (code == SQLITE_ROW) {
                top.pending = false;
                top.nextChild = 0;
                return top.segment;
            }
            sqlite3_reset(st);
            // No more rows under this parent, or an error: either way the frame goes, and the loop
            // resumes with the frame above it.
            frames_.pop_back();
            if (code != SQLITE_DONE) {
                status_ = Status{faultOfCode(code), sqlite3_errmsg(sqlite3_db_handle(st))};
                return -1;
            }
            continue;
        }
        const auto& children = children_[index];
        if (top.nextChild < children.size()) {
            // nextChild is advanced before push, which may move the frames in memory and leave top
            // dangling; top is not used after it.
            const int child = children[top.nextChild++];
            const int64_t parent = index == statements_.size() ? 0 : sqlite3_column_int64(statements_[index], 0);
            push(child, parent);
            continue;
        }
        // The virtual top has no statement to step, so it ends once its last root segment is done.
        // A real frame goes on to its next sibling instead.
        if (index == statements_.size()) {
            frames_.pop_back();
            continue;
        }
        top.pending = true;
    }
    return -1;
}

// The accessors need a current row of the segment, so next must have returned it and still be on
// it or below it. This one is to be asked before the others, which turn NULL into 0 or an empty
// text.
bool Database::Reader::isNull(int segment, int field) const
{
    return sqlite3_column_type(statements_[static_cast<size_t>(segment)], field + 1) == SQLITE_NULL;
}

int64_t Database::Reader::integer(int segment, int field) const
{
    return sqlite3_column_int64(statements_[static_cast<size_t>(segment)], field + 1);
}

double Database::Reader::real(int segment, int field) const
{
    return sqlite3_column_double(statements_[static_cast<size_t>(segment)], field + 1);
}

// The view points into memory of the statement, which is valid until next steps or resets this
// segment or the column is read as another type. Use text for a copy that lasts.
std::string_view Database::Reader::textView(int segment, int field) const
{
    sqlite3_stmt* st = statements_[static_cast<size_t>(segment)];
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, field + 1));
    return text != nullptr ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(st, field + 1)))
                           : std::string_view();
}

std::string Database::Reader::text(int segment, int field) const
{
    sqlite3_stmt* st = statements_[static_cast<size_t>(segment)];
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, field + 1));
    return text != nullptr ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(st, field + 1)))
                           : std::string();
}

}  // namespace zolva::zoldb
