// The Server Settings dialog: a database interface of the engine chosen, its server, database
// or data source and a user id and password given, and the engine command lines that connect
// to it built from them. The lines (which may hold the password) go back to the opener in
// memory; the dialog remembers all but the password in the server profile.
#pragma once

#include "platform/ui/help_dialog.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zolva::tools {

class CServerProfile;

// The server kinds of the offered interfaces.
namespace serverkind {
inline constexpr std::int16_t SqlServer = 24980;
inline constexpr std::int16_t Db2 = 24981;
inline constexpr std::int16_t Teradata = 24982;
inline constexpr std::int16_t Zdx = 24983;
inline constexpr std::int16_t Odbc = 24984;
inline constexpr std::int16_t Btrieve = 24985;
inline constexpr std::int16_t Oracle = 24986;
}  // namespace serverkind

namespace serverdlg {
inline constexpr unsigned Id = 24900;
inline constexpr int UserId = 24901;
inline constexpr int Password = 24902;
inline constexpr int RequiredField = 24903;
inline constexpr int Database = 24904;
inline constexpr int Server = 24905;
inline constexpr int OdbcSource = 24910;
inline constexpr int ZdxServer = 24912;
inline constexpr int Source = 24913;
inline constexpr int Type = 24914;
inline constexpr int NoInterface = 20822;
inline constexpr int NoInterfaceCaption = 20674;
inline constexpr int ZdxNotStarted = 24862;
inline constexpr int ZdxInspectFailed = 24888;
inline constexpr int ZdxServersFailed = 24889;
inline constexpr int ZdxTermFailed = 24891;
}  // namespace serverdlg

// The kind of a row of the data-source table (0 for a row that is no interface).
std::int16_t ServerKindOfRow(int row);
// The interface word of the command lines ("SQLSYB " …), empty for a kind without one.
QString InterfaceKeyword(std::int16_t kind);

// What the dialog reads on OK, each at most 20 characters.
struct ServerValues {
    QString server;
    QString database;
    QString userId;
    QString password;
    QString source;
};
// The command lines for the kind, in their order, each only under its condition.
QStringList BuildServerLines(std::int16_t kind, const ServerValues& values);

// The engine's answers about servers. The default asks the engine program (CZOLVA::SERVERINFO)
// for the kind's interface; there is no middleware here, so the ZDX calls fail.
struct ServerInfoRecord {
    QString server;
    QString database;
    QString userId;
};
class ServerEngine {
public:
    virtual ~ServerEngine();
    // Nonzero when the engine has the kind's interface; the record gets its current values.
    virtual int ServerInfo(std::int32_t kind, ServerInfoRecord& record);
    // The middleware's id, -1 while it is not started.
    virtual std::int32_t GetZdxId();
    // Nonzero (with a status) when the middleware cannot be started.
    virtual int ZdxInit(std::int32_t& id, std::int32_t& status);
    virtual void ZdxInspect(std::int32_t id, int code, std::int32_t& count, std::int32_t& status);
    // The servers as 8-character names one after another.
    virtual void ZdxServers(std::int32_t id, QByteArray& names, std::int32_t& status);
    virtual void ZdxTerm(std::int32_t id, std::int32_t& status);
    virtual void SetPopup(int flag);
};
// Sets the engine the dialogs ask; null restores the default. Answers the one set before.
std::unique_ptr<ServerEngine> setServerEngine(std::unique_ptr<ServerEngine> engine);
ServerEngine& serverEngine();

// The ODBC data sources the driver manager knows (SQLAllocEnv, SQLDataSources, SQLFreeEnv of
// libodbc.so.2, loaded by name), in its order; empty when there is no driver manager.
QStringList ListOdbcSources();

// The required-field message of the Rebuild dialog: text 24903 under the caption, the stop
// icon, Retry and Cancel; answers the button.
int RequiredFieldMessage(const QString& caption);

class CServerSettingsDlg : public zolva::ui::CHelpDialog {
    Q_OBJECT
public:
    // lines receives the command lines on OK (not owned).
    CServerSettingsDlg(QWidget* parent, QStringList* lines);
    ~CServerSettingsDlg() override;

    std::int16_t kind() const { return kind_; }
    QComboBox* typeBox() const { return type_; }
    QComboBox* odbcBox() const { return odbc_; }
    QPushButton* okButton() const { return ok_; }
    // Chooses the type by its display name (as picking it in the list does).
    void chooseType(const QString& displayName);

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    bool setUp(std::int16_t kind);
    bool listZdxServers();
    void useField(QLineEdit* edit, QLabel* label, const QString& value, bool used);
    static void selectStarting(QComboBox* box, const QString& value);

    QStringList* lines_;
    std::unique_ptr<CServerProfile> profile_;
    std::int16_t kind_ = 0;
    ServerInfoRecord info_;
    std::vector<std::pair<std::int16_t, QString>> offered_;
    QComboBox* type_ = nullptr;
    QLineEdit* server_ = nullptr;
    QComboBox* zdx_ = nullptr;
    QLineEdit* source_ = nullptr;
    QComboBox* odbc_ = nullptr;
    QLineEdit* database_ = nullptr;
    QLineEdit* userId_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* serverLabel_ = nullptr;
    QLabel* sourceLabel_ = nullptr;
    QLabel* databaseLabel_ = nullptr;
    QLabel* userLabel_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// Runs the dialog modally; the lines on OK (empty when nothing was given), none on Cancel.
std::optional<QStringList> RunServerSettings(QWidget* parent);

}  // namespace zolva::tools
