// Where the engine program finds a ZOLVA database and its master, and how it opens one.
#include "platform/engine/database_files.h"

#include <algorithm>
#include <filesystem>

#include "platform/engine/engine_commands.h"
#include "platform/engine/hold_services.h"
#include "platform/engine/master_lookup.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure.h"
#include "platform/engine/server_settings.h"
#include "platform/engine/server_tables.h"
#include "platform/schema/master_file.h"
#include "platform/win/dos_find.h"
#include "platform/win/names.h"

namespace zolva::engine {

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
    if (const auto definition = fileDefinition(key); definition && definition->device == FileDevice::disk) {
        file.path = definition->path;
        return file;
    }
    const std::string base = std::string(win::trimBlanks(name)) + ".ZOL";
    const auto found = win::findNameNoCase(".", base);
    file.path = std::filesystem::absolute(found ? *found : base).string();
    return file;
}

bool mayReplaceDatabase(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return true;
    return zoldb::Database::heldByHold(path);
}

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
        for (const UseFile& use : useFiles())
            if (!use.server.empty() && win::upperCopy(win::trimBlanks(use.key)) == key && source.empty())
                source = use.server;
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

std::string paddedTo(std::string text, size_t width)
{
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

}  // namespace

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
    const bool current = master.layout && master.layout->text() == layout.text();
    int64_t total = 0;
    int tables = 0;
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

}  // namespace zolva::engine
