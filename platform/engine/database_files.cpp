// Where the engine program finds a ZOLVA database and its master, and how it opens one.
#include "platform/engine/database_files.h"

#include <filesystem>

#include "platform/engine/engine_commands.h"
#include "platform/engine/hold_services.h"
#include "platform/engine/master_lookup.h"
#include "platform/engine/message_numbers.h"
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

DatabaseMaster databaseMaster(std::string_view name)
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
    std::string error;
    out.layout = zoldb::layoutOfMaster(master, error);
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
    out.master = databaseMaster(name);
    if (!out.master.layout) {
        out.message = out.master.message;
        out.insert = out.master.insert;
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

}  // namespace zolva::engine
