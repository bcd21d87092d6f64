// The Server Settings dialog, its command lines and the engine's server answers.
#include "tools/server_settings.h"

#include "tools/tool_texts.h"

#include "platform/engineif/czolva.h"
#include "platform/ui/message_box.h"
#include "platform/ui/strings.h"
#include "shell/data_sources.h"
#include "tools/server_profile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zolva::tools {

using zolva::shell::DataSourceRecord;
using zolva::shell::kDataSources;

namespace ui = zolva::ui;

namespace {

// Asks for the connection values of one database interface and turns them into command lines for
// the engine. Choosing a type runs chooseType() and then setUp(), which fills the fields from the
// engine's answer and the stored profile. On OK, accept() puts the values into the profile and
// hands them to BuildServerLines(); RunServerSettings() returns the resulting lines. The engine is
// reached through one shared ServerEngine object, which setServerEngine() can exchange. The
// message texts are registered once, before ToolText() asks for them.
void registerServerStrings()
{
    static const bool registered = [] {
        RegisterToolTexts({{serverdlg::RequiredField, "A required field has not been completed"},
                           {serverdlg::NoInterface, "The engine has no interface for %s."},
                           {serverdlg::NoInterfaceCaption, "Server Settings"},
                           {serverdlg::ZdxNotStarted, "The ZDX middleware cannot be started:"},
                           {serverdlg::ZdxInspectFailed, "The ZDX middleware cannot be asked for its servers:"},
                           {serverdlg::ZdxServersFailed, "The ZDX middleware does not list its servers:"},
                           {serverdlg::ZdxTermFailed, "The ZDX middleware cannot be stopped:"}});
        return true;
    }();
    (void)registered;
}

std::unique_ptr<ServerEngine>& engineSlot()
{
    static std::unique_ptr<ServerEngine> engine;
    return engine;
}

// Each value as it is read on OK: the control's text, at most 20 characters.
QString value(const QString& text)
{
    // The cut matters for the combo box texts, since the line edits already stop at 20 characters.
    return text.left(20);
}

QString firstWord(const QString& text)
{
    return text.trimmed().section(u' ', 0, 0);
}

}  // namespace

std::int16_t ServerKindOfRow(int row)
{
    switch (row) {
        case 0:
            return serverkind::Db2;
        case 1:
            return serverkind::Zdx;
        case 2:
            return serverkind::Oracle;
        case 3:
        case 4:
            return serverkind::SqlServer;
        case 5:
            return serverkind::Teradata;
        case 6:
            return serverkind::Odbc;
        case 10:
            return serverkind::Btrieve;
        default:
            // Zero means no interface; chooseType() and accept() both test for it.
            return 0;
    }
}

QString InterfaceKeyword(std::int16_t kind)
{
    switch (kind) {
        case serverkind::SqlServer:
            // The trailing blank belongs to the keyword because BuildServerLines() puts SET right
            // after it; ServerInfo() trims it off.
            return QStringLiteral("SQLSYB ");
        case serverkind::Db2:
            return QStringLiteral("SQLDBM ");
        case serverkind::Teradata:
            return QStringLiteral("SQLDBC ");
        case serverkind::Zdx:
            return QStringLiteral("ZDX ");
        case serverkind::Oracle:
            return QStringLiteral("SQLORA ");
        case serverkind::Odbc:
            return QStringLiteral("SQLODBC ");
        default:
            // Btrieve ends here too, and the empty word makes ServerInfo() refuse the kind.
            return {};
    }
}

QStringList BuildServerLines(std::int16_t kind, const ServerValues& v)
{
    using namespace serverkind;
    const QString p = QStringLiteral("SQL ") + InterfaceKeyword(kind) + QStringLiteral("SET ");
    QStringList lines;
    const bool server = !v.server.isEmpty();
    const bool user = !v.userId.isEmpty();
    const bool password = !v.password.isEmpty();
    // The dialog passes the ODBC list's text for every kind, and that list keeps its entries after
    // a change of type, so the kind is tested here.
    if (kind == Odbc && !v.source.isEmpty())
        lines.append(p + QStringLiteral("SOURCE ") + v.source);
    // Oracle carries its server in the USER line, and ZDX does so when there is a user id as well.
    if (server && kind != Oracle && (kind != Zdx || !user))
        lines.append(p + QStringLiteral("SERVER ") + v.server);
    // The dialog leaves the database empty except for Db2; the Oracle wording applies when a
    // caller fills it in.
    if (!v.database.isEmpty() && kind != Zdx)
        lines.append(p + (kind == Oracle ? QStringLiteral("DBSPACE ") : QStringLiteral("DATABASE ")) + v.database);
    if (user && kind != Zdx) {
        QString line = p + (kind == Teradata ? QStringLiteral("DBCLOGON ") : QStringLiteral("USER ")) + v.userId;
        // With server s1, user u1 and password pw, Oracle gets "SQL SQLORA SET USER u1/pw@s1" and
        // Teradata "SQL SQLDBC SET DBCLOGON u1,pw". An absent part is left out together with its
        // separator.
        if (kind == Oracle) {
            if (password)
                line += u'/' + v.password;
            if (server)
                line += u'@' + v.server;
        }
        if (kind == Teradata && password)
            line += u',' + v.password;
        lines.append(line);
    }
    // The three ZDX cases exclude one another: user alone, server alone, or both. User u1 with
    // password pw gives REMOTE USERID, REMOTE USERPASS and "SQL ZDX SET USER u1,pw"; without a
    // user id the password is not written.
    if (kind == Zdx && user && !server) {
        lines.append(QStringLiteral("REMOTE USERID = ") + v.userId);
        if (password)
            lines.append(QStringLiteral("REMOTE USERPASS = ") + v.password);
        lines.append(p + QStringLiteral("USER ") + v.userId + (password ? u',' + v.password : QString()));
    }
    // The kinds left out here carry the password within the user line; the others get this line
    // even without a user id.
    if (password && kind != Zdx && kind != Oracle && kind != Teradata)
        lines.append(p + QStringLiteral("PASSWORD ") + v.password);
    if (kind == Zdx && server && !user)
        lines.append(QStringLiteral("REMOTE DESTINATION = ") + v.server);
    // The server goes in front of the user id here, as in "SQL ZDX SET USER s1/u1,pw".
    if (kind == Zdx && server && user) {
        lines.append(QStringLiteral("REMOTE DESTINATION = ") + v.server);
        lines.append(QStringLiteral("REMOTE USERID = ") + v.userId);
        if (password)
            lines.append(QStringLiteral("REMOTE USERPASS = ") + v.password);
        lines.append(p + QStringLiteral("USER ") + v.server + u'/' + v.userId +
                     (password ? u',' + v.password : QString()));
    }
    return lines;
}

// --- The engine's answers -----------------------------------------------------------------

ServerEngine::~ServerEngine() = default;

int ServerEngine::ServerInfo(std::int32_t kind, ServerInfoRecord& record)
{
    // Cleared first, so that a result of 0 leaves no values from an earlier kind in the record.
    record = {};
    const QString word = InterfaceKeyword(static_cast<std::int16_t>(kind)).trimmed();
    if (word.isEmpty())
        return 0;
    engineif::CZOLVA::SERVERINFORECORD info;
    if (engineif::CZOLVA().SERVERINFO(word, info) == 0)
        return 0;
    record = {info.server, info.database, info.userId};
    return 1;
}

std::int32_t ServerEngine::GetZdxId()
{
    // -1 tells listZdxServers() that there is no id yet, so it goes on to ZdxInit().
    return -1;
}

int ServerEngine::ZdxInit(std::int32_t& id, std::int32_t& status)
{
    id = -1;
    // The negative status together with the result 1 is what listZdxServers() takes for a failed
    // start, so without a derived engine a ZDX choice leads to that message.
    status = -1;
    return 1;
}

void ServerEngine::ZdxInspect(std::int32_t, int, std::int32_t& count, std::int32_t& status)
{
    count = 0;
    status = -1;
}

void ServerEngine::ZdxServers(std::int32_t, QByteArray& names, std::int32_t& status)
{
    names.clear();
    status = -1;
}

void ServerEngine::ZdxTerm(std::int32_t, std::int32_t& status)
{
    status = 0;
}

void ServerEngine::SetPopup(int) {}

std::unique_ptr<ServerEngine> setServerEngine(std::unique_ptr<ServerEngine> engine)
{
    // Ownership of the previous engine passes to the caller, and references to it from
    // serverEngine() last only as long as the caller keeps it. A null engine brings back the
    // default at the next serverEngine() call.
    return std::exchange(engineSlot(), std::move(engine));
}

ServerEngine& serverEngine()
{
    if (engineSlot() == nullptr)
        engineSlot() = std::make_unique<ServerEngine>();
    return *engineSlot();
}

int RequiredFieldMessage(const QString& caption)
{
    registerServerStrings();
    return ui::messageBox(ToolText(serverdlg::RequiredField), ui::MB_ICONERROR | ui::MB_RETRYCANCEL, caption);
}

// --- Dialog -------------------------------------------------------------------------------

CServerSettingsDlg::CServerSettingsDlg(QWidget* parent, QStringList* lines)
    : CHelpDialog(serverdlg::Id, parent),
      lines_(lines),
      profile_(std::make_unique<CServerProfile>())
{
    registerServerStrings();
    setWindowTitle(QStringLiteral("Server Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const auto named = [](auto* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    type_ = named(new QComboBox(this), serverdlg::Type);
    server_ = named(new QLineEdit(this), serverdlg::Server);
    zdx_ = named(new QComboBox(this), serverdlg::ZdxServer);
    source_ = named(new QLineEdit(this), serverdlg::Source);
    odbc_ = named(new QComboBox(this), serverdlg::OdbcSource);
    database_ = named(new QLineEdit(this), serverdlg::Database);
    userId_ = named(new QLineEdit(this), serverdlg::UserId);
    password_ = named(new QLineEdit(this), serverdlg::Password);
    password_->setEchoMode(QLineEdit::Password);
    // Each value holds at most 20 characters.
    for (QLineEdit* edit : {server_, source_, database_, userId_, password_})
        edit->setMaxLength(20);
    // This field stays disabled and empty; it fills the row while a kind other than ODBC is
    // chosen.
    source_->setEnabled(false);
    auto* typeLabel = new QLabel(QStringLiteral("Database &Type:"), this);
    serverLabel_ = new QLabel(QStringLiteral("&Server Name:"), this);
    sourceLabel_ = new QLabel(QStringLiteral("S&ource:"), this);
    databaseLabel_ = new QLabel(QStringLiteral("&Database:"), this);
    userLabel_ = new QLabel(QStringLiteral("&User Id:"), this);
    passwordLabel_ = new QLabel(QStringLiteral("&Password:"), this);
    typeLabel->setBuddy(type_);
    serverLabel_->setBuddy(server_);
    // The shortcut goes to the list, because the line edit in the same row is never enabled.
    sourceLabel_->setBuddy(odbc_);
    databaseLabel_->setBuddy(database_);
    userLabel_->setBuddy(userId_);
    passwordLabel_->setBuddy(password_);
    auto* serverRow = new QVBoxLayout;
    serverRow->addWidget(server_);
    serverRow->addWidget(zdx_);
    auto* sourceRow = new QVBoxLayout;
    sourceRow->addWidget(source_);
    sourceRow->addWidget(odbc_);
    form->addRow(typeLabel, type_);
    form->addRow(serverLabel_, serverRow);
    form->addRow(sourceLabel_, sourceRow);
    form->addRow(databaseLabel_, database_);
    form->addRow(userLabel_, userId_);
    form->addRow(passwordLabel_, password_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CServerSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CServerSettingsDlg::reject);
    // activated() is sent for the user's choice and not for setCurrentIndex(), so chooseType() can
    // set the index without being called again.
    connect(type_, &QComboBox::activated, this, [this] { chooseType(type_->currentText()); });
}

CServerSettingsDlg::~CServerSettingsDlg()
{
    serverEngine().SetPopup(0);
}

bool CServerSettingsDlg::OnInitDialog()
{
    offered_.clear();
    for (const DataSourceRecord& row : kDataSources) {
        // The kind is kept with the display name because the list is sorted below and its
        // positions no longer match the table rows.
        if (row.serverFlag == 1)
            offered_.emplace_back(
                ServerKindOfRow(row.index),
                QString::fromLatin1(row.displayName.data(), static_cast<qsizetype>(row.displayName.size())));
    }
    QStringList names;
    for (std::size_t n = 0; n < offered_.size(); ++n) {
        // Btrieve (row 10) is offered by the table but has no command lines.
        if (offered_[n].first != serverkind::Btrieve)
            names.append(offered_[n].second);
    }
    names.sort(Qt::CaseInsensitive);
    type_->addItems(names);
    // Nothing is preselected, and OK stays off until setUp() gets an engine answer for a chosen
    // type.
    type_->setCurrentIndex(-1);
    zdx_->hide();
    odbc_->hide();
    ok_->setEnabled(false);
    if (QScreen* screen = this->screen()) {
        // The size has to be settled before the centre is worked out: on a screen 1920 wide a
        // dialog 400 wide goes to x = 960 - 200 = 760.
        adjustSize();
        const QRect area = screen->geometry();
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
    return CHelpDialog::OnInitDialog();
}

void CServerSettingsDlg::chooseType(const QString& displayName)
{
    const int at = type_->findText(displayName);
    if (at >= 0 && type_->currentIndex() != at)
        type_->setCurrentIndex(at);
    std::int16_t kind = 0;
    for (const auto& [k, name] : offered_) {
        if (QString::compare(name, displayName.left(47), Qt::CaseInsensitive) == 0) {
            kind = k;
            break;
        }
    }
    kind_ = kind;
    // An unknown name and a failed setUp() give the same message; after a ZDX failure it follows
    // the box that listZdxServers() has shown.
    if (kind == 0 || !setUp(kind))
        ui::messageBox(ToolText(serverdlg::NoInterface).replace(QStringLiteral("%s"), displayName), ui::MB_ICONWARNING,
                       ToolText(serverdlg::NoInterfaceCaption));
}

void CServerSettingsDlg::selectStarting(QComboBox* box, const QString& value)
{
    const int count = box->count();
    if (value.isEmpty() || count == 0)
        return;
    // From the second entry on, then from the top.
    for (int step = 0; step < count; ++step) {
        // With three entries the order is 1, 2, 0, and the first one that starts with the value
        // wins, whatever its case. Without a match the selection stays as it was.
        const int n = (1 + step) % count;
        if (box->itemText(n).startsWith(value, Qt::CaseInsensitive)) {
            box->setCurrentIndex(n);
            return;
        }
    }
}

void CServerSettingsDlg::useField(QLineEdit* edit, QLabel* label, const QString& text, bool used)
{
    if (used) {
        edit->setText(text);
    } else {
        // Emptied and not just disabled, because accept() reads the text of disabled fields too.
        edit->clear();
    }
    edit->setEnabled(used);
    label->setEnabled(used);
}

bool CServerSettingsDlg::listZdxServers()
{
    zdx_->clear();
    ServerEngine& engine = serverEngine();
    std::int32_t id = engine.GetZdxId();
    std::int32_t status = 0;
    bool started = false;
    const auto fail = [](int message, std::int32_t code) {
        ui::messageBox(QStringLiteral("%1 %2").arg(ToolText(message)).arg(code), ui::MB_ICONWARNING,
                       QStringLiteral("ZDX"));
        return false;
    };
    // Only middleware started here is stopped at the end; an id that already existed is left
    // running.
    if (id == -1) {
        if (engine.ZdxInit(id, status) != 0 && status < 0)
            return fail(serverdlg::ZdxNotStarted, status);
        started = true;
    }
    std::int32_t count = 0;
    engine.ZdxInspect(id, 18, count, status);
    if (status != 0)
        return fail(serverdlg::ZdxInspectFailed, status);
    QByteArray names;
    engine.ZdxServers(id, names, status);
    if (status != 0)
        return fail(serverdlg::ZdxServersFailed, status);
    // The names are packed in fields of 8 bytes, and an incomplete last field is dropped: a count
    // of 5 with 20 bytes gives two entries. More than 32 are not listed.
    for (int n = 0; n < std::min(count, 32) && (n + 1) * 8 <= names.size(); ++n)
        zdx_->addItem(QString::fromLatin1(names.mid(n * 8, 8)).trimmed());
    if (started) {
        engine.ZdxTerm(id, status);
        if (status != 0)
            return fail(serverdlg::ZdxTermFailed, status);
    }
    return true;
}

bool CServerSettingsDlg::setUp(std::int16_t kind)
{
    using namespace serverkind;
    if (kind == Zdx && !listZdxServers())
        return false;
    if (kind == Odbc) {
        odbc_->clear();
        odbc_->addItems(ListOdbcSources());
    }
    server_->setVisible(kind != Zdx);
    zdx_->setVisible(kind == Zdx);
    source_->setVisible(kind != Odbc);
    odbc_->setVisible(kind == Odbc);
    if (serverEngine().ServerInfo(kind, info_) == 0)
        return false;
    ok_->setEnabled(true);
    const auto chosen = [](const QString& profile, const QString& engine) {
        // A value the engine already has goes before the one last confirmed.
        return engine.isEmpty() ? profile : engine;
    };
    const CServerProfile& p = *profile_;
    QString user;
    switch (kind) {
        case SqlServer:
            useField(server_, serverLabel_, chosen(p.GetSqlServerName(), info_.server), true);
            useField(database_, databaseLabel_, {}, false);
            user = p.GetSqlUserId();
            break;
        case Db2:
            useField(server_, serverLabel_, chosen(p.GetDb2ServerName(), info_.server), true);
            useField(database_, databaseLabel_, chosen(p.GetDb2Database(), info_.database), true);
            user = p.GetDb2UserId();
            break;
        case Oracle:
            useField(server_, serverLabel_, chosen(p.GetOracleServerName(), info_.server), true);
            useField(database_, databaseLabel_, {}, false);
            user = p.GetOracleUserId();
            break;
        case Teradata:
            useField(server_, serverLabel_, {}, false);
            useField(database_, databaseLabel_, {}, false);
            user = p.GetTeradataUserId();
            break;
        case Zdx:
            useField(server_, serverLabel_, {}, false);
            // useField() has just turned the label off, but it also names the ZDX list shown in
            // this row.
            serverLabel_->setEnabled(true);
            zdx_->setEnabled(true);
            selectStarting(zdx_, p.GetZdxServerName());
            // The engine's server is tried last so that it wins over the profile; if it is empty
            // or not in the list, the profile's choice stands, and failing both, the first entry
            // stays selected.
            selectStarting(zdx_, info_.server);
            useField(database_, databaseLabel_, {}, false);
            user = p.GetZdxUserId();
            break;
        case Odbc:
            useField(server_, serverLabel_, {}, false);
            odbc_->setEnabled(true);
            selectStarting(odbc_, p.GetOdbcSource());
            selectStarting(odbc_, info_.server);
            useField(database_, databaseLabel_, {}, false);
            user = p.GetOdbcUserId();
            break;
        default:
            break;
    }
    sourceLabel_->setEnabled(kind == Odbc);
    useField(userId_, userLabel_, chosen(user, info_.userId), true);
    // Emptied at each change of type, so a password typed for one kind does not reach another.
    useField(password_, passwordLabel_, {}, true);
    return true;
}

void CServerSettingsDlg::accept()
{
    using namespace serverkind;
    if (kind_ == 0) {
        ok_->setEnabled(false);
        return;
    }
    ServerValues v;
    // For ODBC and Teradata the server edit was cleared by setUp(), so no server is passed on.
    v.server = value(firstWord(kind_ == Zdx ? zdx_->currentText() : server_->text()));
    v.database = value(database_->text());
    v.userId = value(userId_->text());
    v.password = value(password_->text());
    v.source = value(odbc_->currentText());
    CServerProfile& p = *profile_;
    switch (kind_) {
        // The setters change memory only; the file is written when the profile goes with the
        // dialog.
        case SqlServer:
            p.SetSqlServerName(v.server);
            p.SetSqlUserId(v.userId);
            break;
        case Db2:
            p.SetDb2Database(v.database);
            p.SetDb2ServerName(v.server);
            p.SetDb2UserId(v.userId);
            break;
        case Teradata:
            p.SetTeradataUserId(v.userId);
            break;
        case Zdx:
            p.SetZdxServerName(v.server);
            p.SetZdxUserId(v.userId);
            break;
        case Odbc:
            p.SetOdbcUserId(v.userId);
            p.SetOdbcSource(v.source);
            break;
        case Oracle:
            p.SetOracleServerName(v.server);
            p.SetOracleUserId(v.userId);
            break;
        default:
            break;
    }
    if (lines_ != nullptr)
        lines_->append(BuildServerLines(kind_, v));
    // The password goes no further than the lines.
    password_->clear();
    CHelpDialog::accept();
}

std::optional<QStringList> RunServerSettings(QWidget* parent)
{
    QStringList lines;
    int result = 0;
    {
        // The inner block destroys the dialog before the return, so the profile has been written
        // to ZAVIZE.INI by the time the caller gets the lines.
        CServerSettingsDlg dialog(parent, &lines);
        result = dialog.DoModal();
    }
    // No value means the dialog was not confirmed; an empty list means OK with nothing to set,
    // such as Teradata without a user id.
    if (result != ui::IDOK)
        return std::nullopt;
    return lines;
}

}  // namespace zolva::tools
