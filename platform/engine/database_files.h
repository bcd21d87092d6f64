// The engine program's side of the ZOLVA databases: where the database of a name lies, the
// layout its master gives, and the message of each fault of the store.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/zoldb/zol_database.h"

namespace zolva::engine {

// The database file of a name: the USE list's entry of that key (its NEW and READ kept), else
// the name's FILEDEF, else NAME.ZOL in the working directory (found without regard to case).
struct DatabaseFile {
    std::string path;
    bool readOnly = false;  // USE ... READ
    bool newFile = false;   // USE ... NEW
};
DatabaseFile locateDatabase(std::string_view name);

// Whether a HOLD's load may make the database at path again: it is not there, or a HOLD made it.
bool mayReplaceDatabase(const std::string& path);

// The layout of the database that master NAME describes. On failure message and insert say why
// (the master is not found or not read, or its suffix is not ZOL).
struct DatabaseMaster {
    std::optional<zoldb::Layout> layout;
    std::string masterPath;
    bool heldByHold = false;  // the master carries HOLD's mark
    int32_t message = 0;
    std::string insert;
};
DatabaseMaster databaseMaster(std::string_view name);

// The engine message of a fault of the store.
int32_t faultMessage(zoldb::Fault fault);

// Opens the database of a name for a report or a change, checking it against its master; on
// failure message and insert say why and nothing is open.
struct OpenDatabase {
    std::unique_ptr<zoldb::Database> database;
    DatabaseFile file;
    DatabaseMaster master;
    int32_t message = 0;
    std::string insert;
};
// path, when given, is the file to open in place of the one the name is found by.
OpenDatabase openDatabase(std::string_view name, bool forWriting, const std::optional<std::string>& path = {});

}  // namespace zolva::engine
