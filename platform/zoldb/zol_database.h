// The ZOLVA database store: a NAME.ZOL file is one SQLite database holding its master's layout
// and a table per segment, read depth first and changed one transaction at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zolva::schema {
class CMASTERFILE;
}

namespace zolva::zoldb {

// How a field's values are kept, by its USAGE: A text, I integer, F and D real, P exact decimal
// text. A missing value is NULL.
enum class ColumnKind { text, integer, real, decimal };

struct FieldLayout {
    std::string name;   // FIELDNAME, in upper case
    std::string alias;  // ALIAS as written
    std::string usage;  // USAGE, in upper case
    ColumnKind kind = ColumnKind::text;
    bool indexed = false;  // FIELDTYPE=I
};

struct SegmentLayout {
    std::string name;  // SEGNAME, in upper case
    int parent = -1;   // index of the parent segment, -1 for the root
    std::string segtype;
    // Sn and SHn: the first n fields key the instances under their parent, ascending (S) or
    // descending (SH), entry order within. S0 and blank: entry order. U: one per parent.
    int keyFields = 0;
    bool descending = false;
    bool unique = false;
    bool crossReferenced = false;  // KU, KL ...: its instances live in another file
    std::vector<FieldLayout> fields;
};

struct Layout {
    std::vector<SegmentLayout> segments;
    // The layout as one text, what a database keeps of its master to tell a changed one.
    std::string text() const;
    int segmentIndex(std::string_view name) const;
};

// The key rule of a SEGTYPE: keyed fields, order and uniqueness (see SegmentLayout).
void readSegmentType(std::string_view segtype, SegmentLayout& segment);

// The column kind of a USAGE.
ColumnKind kindOfUsage(std::string_view usage);

// The layout of a master file; error receives why it has none (a master of another suffix,
// unless anySuffix: a server table's master is laid out the same way).
std::optional<Layout> layoutOfMaster(const schema::CMASTERFILE& master, std::string& error, bool anySuffix = false);

// A stored value: missing, integer, real, or text (A and P fields).
using Value = std::variant<std::monostate, int64_t, double, std::string>;

// A field's value from its text in a held or data record; false when the text is no value of
// the field's kind. Blanks, and the missing mark ".", are missing when the field may be missing,
// else zero (text fields keep their text without its trailing blanks).
bool valueFromText(ColumnKind kind, std::string_view text, bool mayBeMissing, Value& out);

// Why a call failed, and the engine message that says it.
enum class Fault { none, notDatabase, layoutChanged, readOnly, busy, notWritten, damaged, notFound };

struct Status {
    Fault fault = Fault::none;
    std::string detail;  // the driver's text or the name at fault
    explicit operator bool() const { return fault == Fault::none; }
};

struct CheckReport {
    bool integrityOk = false;
    std::string integrity;             // what the integrity check said
    std::vector<std::string> orphans;  // "SEGMENT: n" per segment with instances of no parent
    std::vector<std::string> counts;   // "SEGMENT n" per segment
};

class Database {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Makes a new empty database for the layout at path: built in a temporary file beside it
    // and renamed over the old one, so that a failure keeps the old file. heldByHold marks it as
    // a HOLD's database, which a later HOLD may make again.
    static Status create(const std::string& path, const Layout& layout, bool heldByHold);

    // A private database of the layout in memory, gone when it is closed (a server table's
    // rows, read for one report).
    static std::unique_ptr<Database> createInMemory(const Layout& layout, Status& status);

    // Opens an existing database. With an expected layout, a database made for another one is
    // refused (layoutChanged). A read-only database refuses every change.
    static std::unique_ptr<Database> open(const std::string& path, bool readOnly, const Layout* expected,
                                          Status& status);

    // Whether the file at path is a database that a HOLD made; false for any other file.
    static bool heldByHold(const std::string& path);

    const Layout& layout() const { return layout_; }
    bool readOnly() const { return readOnly_; }

    // One transaction per change: everything between begin and commit is kept, or nothing.
    Status begin();
    Status commit();
    void rollback();

    // The first instance of segment under parent (0 for the root) whose key fields equal the
    // values (only the first keyFields of values are looked at); a unique segment matches its
    // one instance, an unkeyed segment never matches.
    std::optional<int64_t> findMatch(int segment, int64_t parent, const std::vector<Value>& values);
    // Adds an instance of segment under parent with a value per field; answers its number, 0
    // when it could not be written (status says why).
    int64_t insert(int segment, int64_t parent, const std::vector<Value>& values, Status& status);

    // One instance of a segment: its number and a value per field.
    struct Row {
        int64_t instance = 0;
        std::vector<Value> values;
    };
    // The instances of segment under parent (0 for the root), in the segment's order.
    Status rows(int segment, int64_t parent, std::vector<Row>& out);
    // Sets the given fields (by their number in the segment) of one instance; notFound when
    // there is no such instance.
    Status update(int segment, int64_t instance, const std::vector<std::pair<int, Value>>& values);
    // Removes one instance; notFound when there is none.
    Status remove(int segment, int64_t instance);
    // Whether an instance has instances of any child segment under it.
    bool hasChildren(int segment, int64_t instance, Status& status);

    // Adds the indexes of the fields marked indexed (those it lacks), or of the named field.
    Status addIndexes(std::string_view field = {});

    // PRAGMA integrity_check and the instances whose parent is gone, with counts.
    CheckReport check();

    // What the database holds, segment by segment: its instances (-1 for a cross-referenced
    // segment, which has no table here) and the fields its indexes are on; whether a HOLD made it.
    struct Contents {
        std::vector<int64_t> instances;
        std::vector<std::vector<std::string>> indexed;
        bool heldByHold = false;
        Status status;  // a fault while counting (busy, damaged)
    };
    Contents contents();

    // Copies every instance into a new database of layout at path (fields matched by name, new
    // fields missing), keeping parents and entry order; the new file replaces path by rename.
    static Status reorganize(const std::string& path, const Layout& layout, bool heldByHold);

    // The instances depth first: each instance, then its children segment by segment. Only the
    // segments marked wanted are read (and their parents, which the caller must want too).
    class Reader {
    public:
        ~Reader();
        // The next instance's segment index, or -1 at the end (or on a fault: status says).
        int next();
        bool isNull(int segment, int field) const;
        int64_t integer(int segment, int field) const;
        double real(int segment, int field) const;
        std::string text(int segment, int field) const;
        // The text without a copy, valid until the segment's next instance.
        std::string_view textView(int segment, int field) const;
        const Status& status() const { return status_; }

    private:
        friend class Database;
        struct Frame {
            int segment = 0;
            bool pending = true;
            size_t nextChild = 0;
        };
        std::vector<sqlite3_stmt*> statements_;
        std::vector<std::vector<int>> children_;
        std::vector<Value> rootValues_;  // bound after the parent in the root's statement
        std::vector<Frame> frames_;
        Status status_;
        bool started_ = false;
    };
    std::unique_ptr<Reader> read(const std::vector<bool>& wanted);
    // The same, with only the root instances whose field (counted from 0 among the root
    // segment's fields) holds one of the values: an indexed view, found through the field's
    // index. No values give no instances.
    struct RootSelection {
        int field = -1;
        std::vector<Value> values;
    };
    std::unique_ptr<Reader> read(const std::vector<bool>& wanted, const RootSelection& roots);

private:
    Database() = default;
    Status fault(Fault kind) const;
    std::unique_ptr<Reader> readSelected(const std::vector<bool>& wanted, const RootSelection* roots);
    sqlite3* db_ = nullptr;
    Layout layout_;
    bool readOnly_ = false;
    std::string path_;
    std::vector<sqlite3_stmt*> inserts_;
    std::vector<sqlite3_stmt*> matches_;
};

// A name as an SQL identifier in double quotes (a quote inside doubled).
std::string sqlName(std::string_view name);

}  // namespace zolva::zoldb
