// The server profile: per database interface of the Server Settings dialog, the server name,
// database, data source and user id last confirmed, kept in ZAVIZE.INI. No password is kept.
#pragma once

#include "shell/shell_settings.h"

#include <QString>

namespace zolva::tools {

class CServerProfile : public zolva::shell::CIniFile {
public:
    // Reads the twelve values (empty when missing).
    CServerProfile();
    // Writes the twelve values back, empty ones included.
    ~CServerProfile() override;

    int Load() override;
    int Save() override;

#define ZOLVA_PROFILE_VALUE(Name, member) \
    QString Get##Name() const             \
    {                                     \
        return member;                    \
    }                                     \
    void Set##Name(const QString& value)  \
    {                                     \
        member = value;                   \
    }
    ZOLVA_PROFILE_VALUE(SqlServerName, sqlServerName_)
    ZOLVA_PROFILE_VALUE(SqlUserId, sqlUserId_)
    ZOLVA_PROFILE_VALUE(Db2UserId, db2UserId_)
    ZOLVA_PROFILE_VALUE(Db2Database, db2Database_)
    ZOLVA_PROFILE_VALUE(Db2ServerName, db2ServerName_)
    ZOLVA_PROFILE_VALUE(ZdxServerName, zdxServerName_)
    ZOLVA_PROFILE_VALUE(ZdxUserId, zdxUserId_)
    ZOLVA_PROFILE_VALUE(OracleServerName, oracleServerName_)
    ZOLVA_PROFILE_VALUE(OracleUserId, oracleUserId_)
    ZOLVA_PROFILE_VALUE(OdbcUserId, odbcUserId_)
    ZOLVA_PROFILE_VALUE(OdbcSource, odbcSource_)
    ZOLVA_PROFILE_VALUE(TeradataUserId, teradataUserId_)
#undef ZOLVA_PROFILE_VALUE

private:
    QString sqlServerName_, sqlUserId_, db2UserId_, db2Database_, db2ServerName_, zdxServerName_, zdxUserId_,
        oracleServerName_, oracleUserId_, odbcUserId_, odbcSource_, teradataUserId_;
};

}  // namespace zolva::tools
