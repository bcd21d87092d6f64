// Where the engine program finds a ZOLVA database and its master, and how it opens one.
#include "platform/engine/database_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/wrkare.h"

#include "platform/engine/engine_commands.h"
#include "platform/engine/hold_services.h"
#include "platform/engine/master_lookup.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_values.h"
#include "platform/engine/procedure.h"
#include "platform/engine/server_settings.h"
#include "platform/engine/server_tables.h"
#include "platform/schema/master_file.h"
#include "platform/win/dos_find.h"
#include "platform/win/names.h"

namespace zolva::engine {

// The place is looked for in three steps and the first hit wins: the USE entries, then a file
// definition on disk, then a .ZOL file in the current directory. Only a USE entry can mark the
// file read-only or new; the other two ways leave both flags as DatabaseFile sets them. The file
// need not exist, so callers such as createDatabase and describeDatabase test for it themselves.
DatabaseFile locateDatabase(std::string_view name)
{
    const std::string key = win::upperCopy(win::trimBlanks(name));
    DatabaseFile file;
    for (const UseFile& use : useFiles()) {
        if (win::upperCopy(win::trimBlanks(use.key)) == key) {
            file.path = use.path;
            file.readOnly = use.readOnly;
            file.newFile = use.newFile;
            return file;
        }
    }
    // A definition on any other device is passed over, and the search goes on to the .ZOL file.
    if (const auto definition = fileDefinition(key); definition && definition->device == FileDevice::disk) {
        file.path = definition->path;
        return file;
    }
    // The name keeps the case it was given in; findNameNoCase then looks for a file whose name
    // differs only in case. With no such file the path is built from the name as given, which is
    // the path CREATE FILE makes the database under.
    const std::string base = std::string(win::trimBlanks(name)) + ".ZOL";
    const auto found = win::findNameNoCase(".", base);
    file.path = std::filesystem::absolute(found ? *found : base).string();
    return file;
}

// A path with no file may be written freely. An existing file may be replaced only if the database
// itself says a HOLD made it. createDatabase asks this only for masters that a HOLD wrote.
bool mayReplaceDatabase(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return true;
    return zoldb::Database::heldByHold(path);
}

// Failure is told by an empty layout, with message and insert saying why; callers test layout
// first. The fields are filled in step by step, so after a failure those found earlier, such as
// masterPath, still hold their values.
DatabaseMaster databaseMaster(std::string_view name, bool serverTables)
{
    DatabaseMaster out;
    const std::string trimmedName(win::trimBlanks(name));
    const auto path = findMasterFile(trimmedName, masterSearchPath());
    if (!path) {
        out.message = msg::kDatabaseNotFound;
        out.insert = trimmedName + ".MAS";
        return out;
    }
    out.masterPath = *path;
    const schema::CMASTERFILE master{std::filesystem::path(*path)};
    if (master.GETERROR() != 0) {
        out.message = msg::kModifyMasterNotRead;
        out.insert = *path + ": " + master.GETPARSEERRORMSG();
        return out;
    }
    out.suffix = win::upperCopy(win::trimBlanks(master.GETSUFFIX()));
    // A server suffix counts only when the caller asks for server tables. Without that request the
    // master is taken as one of a database file, and layoutOfMaster is told so by the same flag.
    out.server = serverTables && isServerSuffix(out.suffix);
    std::string error;
    out.layout = zoldb::layoutOfMaster(master, error, out.server);
    if (!out.layout) {
        out.message = msg::kNotADatabaseMaster;
        out.insert = trimmedName;
    }
    out.heldByHold = writtenByHold(*path);
    return out;
}

// Turns a fault of the database layer into the message number shown to the user, 0 meaning no
// fault. notWritten leaves the switch and shares the last return with any value that has no case,
// so an unmapped fault is still reported as a failure.
int32_t faultMessage(zoldb::Fault fault)
{
    switch (fault) {
        case zoldb::Fault::none:
            return 0;
        case zoldb::Fault::notDatabase:
            return msg::kNotADatabase;
        case zoldb::Fault::layoutChanged:
            return msg::kDatabaseLayoutChanged;
        case zoldb::Fault::readOnly:
            return msg::kDatabaseReadOnly;
        case zoldb::Fault::busy:
            return msg::kDatabaseBusy;
        case zoldb::Fault::damaged:
            return msg::kDatabaseDamaged;
        case zoldb::Fault::notFound:
            return msg::kDatabaseNotFound;
        case zoldb::Fault::notWritten:
            break;
    }
    return msg::kDatabaseNotWritten;
}

// The caller tests database: when it is null, message and insert are ready to be passed on, as
// modifyDatabase does. The master is read first because its suffix decides between a server table
// and a file. An explicit path replaces only the file's place, not the read-only flag of its USE
// entry, and it has no effect on a server table.
OpenDatabase openDatabase(std::string_view name, bool forWriting, const std::optional<std::string>& path)
{
    OpenDatabase out;
    out.master = databaseMaster(name, true);
    if (!out.master.layout) {
        out.message = out.master.message;
        out.insert = out.master.insert;
        return out;
    }
    if (out.master.server) {
        const std::string key = win::upperCopy(win::trimBlanks(name));
        std::string source;
        // The first USE entry of this name that gives a server is taken; source.empty() keeps
        // later ones from replacing it. With none, source stays empty and is passed on like that.
        for (const UseFile& use : useFiles())
            if (!use.server.empty() && win::upperCopy(win::trimBlanks(use.key)) == key && source.empty())
                source = use.server;
        // A server table has no database file, so the master's path stands in as the name that
        // messages show.
        out.file.path = out.master.masterPath;
        if (forWriting) {
            // A change is made in a private database first, then added to the table at once.
            zoldb::Status status;
            out.database = zoldb::Database::createInMemory(*out.master.layout, status);
            if (!out.database) {
                out.message = msg::kServerTableNotWritten;
                out.insert = status.detail;
            }
            return out;
        }
        ServerRead read = readServerTable(*out.master.layout, out.master.masterPath, out.master.suffix, source);
        out.database = std::move(read.database);
        out.message = read.message;
        out.insert = read.insert;
        return out;
    }
    out.file = locateDatabase(name);
    if (path)
        out.file.path = *path;
    if (forWriting && out.file.readOnly) {
        out.message = msg::kDatabaseReadOnly;
        out.insert = out.file.path;
        return out;
    }
    zoldb::Status status;
    // The master's layout goes along, so a database that no longer fits it comes back as a fault.
    // describeDatabase passes no layout and compares the two itself, which lets it still describe
    // such a database.
    out.database = zoldb::Database::open(out.file.path, !forWriting || out.file.readOnly, &*out.master.layout, status);
    if (!out.database) {
        out.message = faultMessage(status.fault);
        out.insert = out.file.path;
    }
    return out;
}

namespace {

std::string columnKindName(zoldb::ColumnKind kind)
{
    switch (kind) {
        case zoldb::ColumnKind::integer:
            return "INTEGER";
        case zoldb::ColumnKind::real:
            return "REAL";
        case zoldb::ColumnKind::decimal:
            return "DECIMAL";
        case zoldb::ColumnKind::text:
            break;
    }
    return "TEXT";
}

// Pads only and never cuts: a text of the full width or longer is returned unchanged, so a
// 13-character name in a column of 13 has no blank after it.
std::string paddedTo(std::string text, size_t width)
{
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

}  // namespace

// A database not made yet is a normal answer with its own summary, not an error. A failed open or
// read sets message and insert as well as the summary. The place lines are added before either is
// known, so they are present in every result. With full set, each segment's type, parent and
// fields are listed; without it, the file size is.
DatabaseDescription describeDatabase(std::string_view name, const std::optional<std::string>& path, bool full)
{
    DatabaseDescription out;
    const DatabaseMaster master = databaseMaster(name);
    DatabaseFile file = locateDatabase(name);
    if (path)
        file.path = *path;
    out.lines.push_back("  DATABASE: " + file.path + (file.readOnly ? "  (READ)" : file.newFile ? "  (NEW)" : ""));
    std::error_code error;
    if (!std::filesystem::exists(file.path, error)) {
        out.summary = "ZOLVA DATABASE NOT MADE YET";
        out.lines.push_back("  NOT MADE YET: CREATE FILE " + win::upperCopy(win::trimBlanks(name)) + " MAKES IT");
        return out;
    }
    // Fills in the result and returns a copy of it, so that a failing step can report and leave in
    // one statement.
    const auto failed = [&](int32_t message) {
        out.message = message;
        out.insert = file.path;
        out.summary = procedureMessage(message, file.path);
        return out;
    };
    zoldb::Status status;
    const auto database = zoldb::Database::open(file.path, true, nullptr, status);
    if (!database)
        return failed(faultMessage(status.fault));
    const zoldb::Database::Contents contents = database->contents();
    if (!contents.status)
        return failed(faultMessage(contents.status.fault));
    const zoldb::Layout& layout = database->layout();
    // A master that gave no layout also counts as not current; its own message is not passed on
    // here.
    const bool current = master.layout && master.layout->text() == layout.text();
    int64_t total = 0;
    int tables = 0;
    // A negative count marks a segment kept in another file. It is left out of both sums: counts
    // of 10, -1 and 5 give 15 instances in 2 segments.
    for (const int64_t n : contents.instances)
        if (n >= 0) {
            total += n;
            ++tables;
        }
    const std::string madeBy = contents.heldByHold ? "MADE BY HOLD" : "MADE BY CREATE";
    out.summary = "ZOLVA DATABASE: " + std::to_string(total) + " INSTANCES IN " + std::to_string(tables) +
                  " SEGMENTS, " + madeBy + (current ? "" : ", LAYOUT NOT ITS MASTER'S");
    out.lines.push_back("  " + madeBy);
    out.lines.push_back(current ? std::string("  LAYOUT: AS ITS MASTER")
                                : "  LAYOUT: NOT ITS MASTER'S, REBUILD IT WITH REORG");
    out.lines.push_back("  INSTANCES: " + std::to_string(total) + " IN " + std::to_string(tables) + " SEGMENTS");
    for (size_t s = 0; s < layout.segments.size(); ++s) {
        const zoldb::SegmentLayout& segment = layout.segments[s];
        const int64_t n = contents.instances[s];
        std::string line = "  SEGMENT " + paddedTo(segment.name, 13);
        if (full) {
            line += "SEGTYPE=" + paddedTo(segment.segtype.empty() ? std::string("S0") : segment.segtype, 5) +
                    "PARENT=" +
                    paddedTo(segment.parent < 0 ? std::string("(ROOT)")
                                                : layout.segments[static_cast<size_t>(segment.parent)].name,
                             13);
        }
        line += n < 0 ? std::string("IN ANOTHER FILE") : "INSTANCES=" + std::to_string(n);
        out.lines.push_back(line);
        if (!full)
            continue;
        const std::vector<std::string>& indexed = contents.indexed[s];
        for (const zoldb::FieldLayout& field : segment.fields) {
            const bool hasIndex = std::find(indexed.begin(), indexed.end(), field.name) != indexed.end();
            out.lines.push_back("   " + paddedTo(field.name, 13) + paddedTo(field.usage, 9) +
                                paddedTo(columnKindName(field.kind), 9) + (hasIndex ? "INDEXED" : ""));
        }
    }
    if (!full)
        out.lines.push_back("  SIZE: " + std::to_string(std::filesystem::file_size(file.path, error)) + " BYTES");
    return out;
}

namespace {

std::string& indexedViewField()
{
    static std::string field;
    return field;
}

// The root values of the request's view, read from the chain once: the sort reuses the work
// area afterwards, and the output passes may read the database again.
std::optional<std::optional<zoldb::Database::RootSelection>>& viewValues()
{
    // Two levels of optional keep three states apart. Outer empty: the chain has not been read for
    // this request. Outer set, inner empty: it was looked at and the request has no indexed view.
    // Both set: the selection, whose list of values may be empty.
    static std::optional<std::optional<zoldb::Database::RootSelection>> values;
    return values;
}

std::optional<zoldb::Database::RootSelection> readViewChain(const zoldb::Layout& layout);

// A packed value's digits as decimal text with the field's decimals: "12.50", and also without
// the trailing zeros of its fraction ("12.5", "12"), since the database keeps a decimal's text
// as it was loaded.
std::vector<zoldb::Value> decimalTexts(int64_t digits, int32_t decimals)
{
    const bool negative = digits < 0;
    // The subtraction is done unsigned because the lowest int64_t has no positive counterpart, and
    // negating it as a signed number would overflow.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(digits) : static_cast<uint64_t>(digits);
    std::string text = std::to_string(magnitude);
    if (decimals > 0) {
        // Zeros are put in front until one digit stands before the point: 5 with two decimals
        // becomes "005" and then "0.05".
        if (text.size() <= static_cast<size_t>(decimals))
            text.insert(0, static_cast<size_t>(decimals) + 1 - text.size(), '0');
        text.insert(text.size() - static_cast<size_t>(decimals), ".");
    }
    std::vector<zoldb::Value> texts;
    const auto add = [&](std::string t) {
        if (negative && t.find_first_not_of("0.") != std::string::npos)
            t.insert(0, "-");
        // A text already in the list is not added twice, as happens when the fraction has no
        // trailing zero: 1234 with two decimals gives just "12.34".
        for (const zoldb::Value& v : texts)
            if (std::get<std::string>(v) == t)
                return;
        texts.emplace_back(std::move(t));
    };
    add(text);
    if (decimals > 0) {
        std::string shorter = text;
        // The point stops the loop, so zeros of the whole part are never cut. 120000 with two
        // decimals gives "1200.00", then "1200." and "1200".
        while (shorter.back() == '0')
            shorter.pop_back();
        add(shorter);
        if (shorter.back() == '.') {
            shorter.pop_back();
            add(shorter);
        }
    }
    return texts;
}

// The stored values one internal value of the field stands for; none when it is no value.
std::vector<zoldb::Value> storedValues(const FLDTAB::Field& field, zoldb::ColumnKind kind,
                                       std::span<const std::byte> value)
{
    const int32_t type = field.dataType();
    // The column's kind decides here, whatever the field's data type. Trailing blanks are dropped;
    // for an all-blank value find_last_not_of gives npos, npos + 1 is 0, and the whole text is
    // erased, leaving an empty string.
    if (kind == zoldb::ColumnKind::text) {
        std::string text(reinterpret_cast<const char*>(value.data()), value.size());
        text.erase(text.find_last_not_of(' ') + 1);
        return {text};
    }
    if (type == kTypeInteger && value.size() >= 4) {
        int32_t v = 0;
        std::memcpy(&v, value.data(), 4);
        return {int64_t{v}};
    }
    if (type == kTypeDouble && value.size() >= 8) {
        double v = 0;
        std::memcpy(&v, value.data(), 8);
        return {v};
    }
    if (type == kTypeSingle && value.size() >= 4) {
        float v = 0;
        std::memcpy(&v, value.data(), 4);
        return {static_cast<double>(v)};
    }
    if (type == kTypePacked) {
        int64_t digits = 0;
        if (!packedToInteger64(value, digits))
            return {};
        // An integer column gets the digits as they stand, with no decimal point applied; other
        // kinds get the decimal texts.
        if (kind == zoldb::ColumnKind::integer)
            return {digits};
        return decimalTexts(digits, rtParseFormat(field.formatText()).decimals);
    }
    return {};
}

}  // namespace

// Keeps the name in upper case for the requests that follow. An empty name means no view, and
// setUpIndexedView then only clears what an earlier request left.
void setIndexedView(std::string_view field)
{
    indexedViewField() = win::upperCopy(win::trimBlanks(field));
}

const std::string& indexedView()
{
    return indexedViewField();
}

// True means the request may go on, also when no view is set. False means the field was refused
// and the message already given. It has to run before indexedSelection is called for the request,
// since it drops the values kept from the previous one.
bool setUpIndexedView()
{
    SETPAR setpar = engineBlock<SETPAR>();
    // This comes before any return, so that even a request without a view cannot pick up the
    // values of the one before.
    viewValues().reset();
    // The words a view of the previous request set are its own.
    if (setpar.indexField() != 0) {
        setpar.setIndexField(0);
        setpar.setFilePartSuffix(0);
    }
    const std::string& name = indexedView();
    if (name.empty())
        return true;
    REQSTS reqsts = engineBlock<REQSTS>();
    // Leaves the word, the message number and the error byte in the request's block and gives the
    // message. It returns false so that the caller can return its result directly.
    const auto refuse = [&](int32_t message, const std::string& insert) {
        reqsts.setCurrentWord(insert);
        reqsts.setMessageNumber(message);
        rtMessage(message, insert);
        reqsts.setErrorByte(1);
        return false;
    };
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    const int32_t n = rtFieldFind(name, 0);
    if (n <= 0 || n > fldtab.sourceFieldCount())
        return refuse(msg::kFieldNotRecognized, name);
    const std::string file(win::trimBlanks(fldtab.fileName()));
    const DatabaseMaster master = databaseMaster(file);
    const int32_t segment = fldtab.field(n).segment();
    // Segments count from 1 and columns from 0: field 7 in a segment whose first field is 5 is
    // column 2.
    const int32_t column = n - engineBlock<SEGTAB>().segment(segment).firstField();
    // The order of the tests matters: the segment number is checked before it indexes segments,
    // and the column before it indexes fields. What passes is an indexed field of a root segment
    // in a database that is not a server table.
    const bool indexed =
        master.layout && !master.server && segment >= 1 &&
        static_cast<size_t>(segment) <= master.layout->segments.size() &&
        master.layout->segments[static_cast<size_t>(segment - 1)].parent < 0 && column >= 0 &&
        static_cast<size_t>(column) < master.layout->segments[static_cast<size_t>(segment - 1)].fields.size() &&
        master.layout->segments[static_cast<size_t>(segment - 1)].fields[static_cast<size_t>(column)].indexed;
    if (!indexed)
        return refuse(msg::kIndexedViewNoIndex, file + "." + name);
    // Both words are needed, because readViewChain takes either one being zero as no view.
    setpar.setIndexField(static_cast<int16_t>(n));
    setpar.setFilePartSuffix(static_cast<int16_t>(n));
    return true;
}

// The chain is read on the first call of a request, and later calls return the kept result. Their
// layout argument is therefore not looked at until setUpIndexedView resets the values.
std::optional<zoldb::Database::RootSelection> indexedSelection(const zoldb::Layout& layout)
{
    if (!viewValues())
        viewValues() = readViewChain(layout);
    return *viewValues();
}

namespace {

std::optional<zoldb::Database::RootSelection> readViewChain(const zoldb::Layout& layout)
{
    const SETPAR setpar = engineBlock<SETPAR>();
    const int32_t n = setpar.indexField();
    // Only here is the answer "no view". Every later return gives a selection, which may hold no
    // values or just those gathered before the walk stopped.
    if (n <= 0 || setpar.filePartSuffix() == 0)
        return std::nullopt;
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    const auto field = fldtab.field(n);
    const int32_t segment = field.segment();
    zoldb::Database::RootSelection selection;
    if (segment < 1 || static_cast<size_t>(segment) > layout.segments.size() ||
        layout.segments[static_cast<size_t>(segment - 1)].parent >= 0)
        return selection;
    selection.field = n - engineBlock<SEGTAB>().segment(segment).firstField();
    if (selection.field < 0 ||
        static_cast<size_t>(selection.field) >= layout.segments[static_cast<size_t>(segment - 1)].fields.size())
        return selection;
    const zoldb::ColumnKind kind =
        layout.segments[static_cast<size_t>(segment - 1)].fields[static_cast<size_t>(selection.field)].kind;

    // The chain starts on the page of block 1, after its two header units; pointer 4 of a record
    // leads to the next (on another block: that block's first record).
    const LVLBLK lvlblk = engineBlock<LVLBLK>();
    const WRKARE wrkare = engineBlock<WRKARE>();
    const int32_t slice = lvlblk.sliceSize();
    const int32_t length = std::max<int32_t>(field.internalLength(), 1);
    // A record is two units (8 bytes) of header followed by the value, rounded up to whole units
    // of 4 bytes. A length of 6 gives (6 + 3) / 4 + 2 = 4 units, of which the last 2 bytes are
    // padding.
    const int32_t recordUnits = (length + 3) / 4 + 2;
    constexpr int32_t kFirstPosition = 3;
    if (slice <= 0)
        return selection;
    int32_t block = 1;
    int32_t position = kFirstPosition;
    // The count bounds the walk at 1,048,576 records, so a chain that leads back into itself still
    // ends.
    for (int32_t guard = 0; guard < (1 << 20); ++guard) {
        if (!lvlblk.indexedPage(block))
            break;
        // Blocks and positions both count from 1, hence the two subtractions. With a work base of
        // 1000 and a slice of 500, position 3 of block 2 is unit 1000 + 500 + 3 - 1 = 1502.
        const int32_t first = lvlblk.workBase() + (block - 1) * slice + position - 1;
        const auto record = wrkare.units(first, recordUnits);
        if (record.empty())
            break;
        // One record may add several values, since a packed decimal is entered in each of its text
        // forms, or none when its bytes are not a value.
        for (zoldb::Value& v : storedValues(field, kind, record.subspan(8, static_cast<size_t>(length))))
            selection.values.push_back(std::move(v));
        // The link lies in the second header unit as two 16-bit numbers, the position at byte 4
        // and the block at byte 6. Both being zero marks the last record, whose value has already
        // been taken above.
        int16_t nextPosition = 0, nextBlock = 0;
        std::memcpy(&nextPosition, record.data() + 4, 2);
        std::memcpy(&nextBlock, record.data() + 6, 2);
        if (nextPosition == 0 && nextBlock == 0)
            break;
        if (nextBlock != block) {
            block = nextBlock;
            position = kFirstPosition;
        } else {
            position = nextPosition;
        }
    }
    return selection;
}

}  // namespace

}  // namespace zolva::engine
