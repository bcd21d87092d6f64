// The engine program's side of the ZOLVA databases: where the database of a name lies, the
// layout its master gives, and the message of each fault of the store.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/database_view.h"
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
// (the master is not found or not read, or its suffix is not ZOL). With serverTables a server
// table's master (SUFFIX=SQLODBC …) is laid out too, for reading.
struct DatabaseMaster {
    std::optional<zoldb::Layout> layout;
    std::string masterPath;
    std::string suffix;       // in upper case
    bool server = false;      // a server table's master
    bool heldByHold = false;  // the master carries HOLD's mark
    int32_t message = 0;
    std::string insert;
};
DatabaseMaster databaseMaster(std::string_view name, bool serverTables = false);

// The engine message of a fault of the store.
int32_t faultMessage(zoldb::Fault fault);

// Opens the database of a name for a report or a change, checking it against its master; on
// failure message and insert say why and nothing is open. For a report, a server table's rows are
// read into a private database of its master's layout, on the USE list's ON source if it has one;
// for a change, the private database starts empty and its instances are then added to the table
// (insertServerRows).
struct OpenDatabase {
    std::unique_ptr<zoldb::Database> database;
    DatabaseFile file;
    DatabaseMaster master;
    int32_t message = 0;
    std::string insert;
};
// path, when given, is the file to open in place of the one the name is found by.
OpenDatabase openDatabase(std::string_view name, bool forWriting, const std::optional<std::string>& path = {});

// What the query command tells of the database of a name (at path, when given, in place of the
// one the name is found by): its file, who made it, whether its layout is still its master's,
// and its instances per segment (with each field's column and index when full). summary is the
// same in one line, for the USE list. A database that cannot be read gives message and insert,
// and its summary is that message.
struct DatabaseDescription {
    std::vector<std::string> lines;
    std::string summary;
    int32_t message = 0;
    std::string insert;
};
DatabaseDescription describeDatabase(std::string_view name, const std::optional<std::string>& path, bool full);

// The root instances an indexed view reads: the values of the request's test on the indexed
// field (SETPAR +194), read from the work-area chain the sort set-up built for them (one record
// per value: two pointer units, then the value in the field's internal form), as the database
// keeps them. nullopt when the request reads no indexed view.
std::optional<zoldb::Database::RootSelection> indexedSelection(const zoldb::Layout& layout);

}  // namespace zolva::engine
