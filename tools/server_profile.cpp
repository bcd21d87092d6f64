// The server profile's twelve keys, read and written in order.
#include "tools/server_profile.h"

#include <array>
#include <string_view>
#include <utility>

namespace zolva::tools {

namespace {

// Carries twelve text values between ZAVIZE.INI and the members of one object. The constructor
// loads them and the destructor saves them, so a value changed through a setter reaches the file
// at the latest when the object goes. The key table and the pointer lists in Load() and Save() are
// matched by position alone, entry n with entry n.
struct Key {
    std::string_view section;
    std::string_view key;
};

// A key added or moved here needs the same change in both pointer lists; otherwise a value lands
// under another key, such as the Oracle user id under ODBC.
constexpr std::array<Key, 12> kKeys = {{{"SQLServer", "ServerName"},
                                        {"SQLServer", "UserId"},
                                        {"DB2/2", "UserId"},
                                        {"DB2/2", "Database"},
                                        {"DB2/2", "ServerName"},
                                        {"ZDX", "ServerName"},
                                        {"ZDX", "UserId"},
                                        {"Oracle", "ServerName"},
                                        {"Oracle", "UserId"},
                                        {"ODBC", "UserId"},
                                        {"ODBC", "Source"},
                                        {"Teradata", "UserId"}}};

}  // namespace

CServerProfile::CServerProfile() : CIniFile("ZAVIZE.INI")
{
    Load();
}

CServerProfile::~CServerProfile()
{
    // Inside a destructor the call reaches this class's Save(), even for a derived object.
    Save();
}

int CServerProfile::Load()
{
    QString* values[] = {&sqlServerName_, &sqlUserId_,     &db2UserId_,  &db2Database_,
                         &db2ServerName_, &zdxServerName_, &zdxUserId_,  &oracleServerName_,
                         &oracleUserId_,  &odbcUserId_,    &odbcSource_, &teradataUserId_};
    for (std::size_t n = 0; n < kKeys.size(); ++n)
        *values[n] = GetString(kKeys[n].section, kKeys[n].key);
    return 1;
}

int CServerProfile::Save()
{
    const QString* values[] = {&sqlServerName_, &sqlUserId_,     &db2UserId_,  &db2Database_,
                               &db2ServerName_, &zdxServerName_, &zdxUserId_,  &oracleServerName_,
                               &oracleUserId_,  &odbcUserId_,    &odbcSource_, &teradataUserId_};
    // One write of the file for the twelve keys.
    BeginBatch();
    for (std::size_t n = 0; n < kKeys.size(); ++n)
        WriteString(kKeys[n].section, kKeys[n].key, *values[n]);
    EndBatch();
    return 1;
}

}  // namespace zolva::tools
