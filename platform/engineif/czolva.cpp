// The CZOLVA handle, CDOSENV, the library's texts and the shell's registered
// window and application object.
#include "platform/engineif/czolva.h"

#include "platform/engineif/engine_process.h"
#include "platform/engineif/session_window.h"
#include "platform/ui/help.h"
#include "platform/ui/message_box.h"
#include "platform/win/directories.h"
#include "platform/win/environment.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>

namespace zolva::engineif {
namespace {

QPointer<QObject>& application()
{
    static QPointer<QObject> object;
    return object;
}

QPointer<QWidget>& shellWindow()
{
    static QPointer<QWidget> window;
    return window;
}

int& serverFlagValue()
{
    static int flag = 0;
    return flag;
}

QString& execName()
{
    static QString name;
    return name;
}

// The library's texts by number.
const std::map<int, QString>& texts()
{
    static const std::map<int, QString> table = {
        {20533, "Sans Serif"},
        {20534, "Sans Serif"},
        {20647, "Procedures (*.zex)|*.zex|Text Files (*.txt)|*.txt|All Files (*)|*|"},
        {20648, "Procedures (*.zex)|*.zex|Command Files (*.zcm)|*.zcm|Scripts (*.scr)|*.scr|"
                "All Files (*)|*|"},
        {20696, "ZOLVA Workbench"},
        {20711, "File sharing (record locking) is not available on this system.\n"
                "The ZOLVA Workbench cannot start without it."},
        {20712, "The ZOLVA engine program could not be started.\n"
                "The ZOLVA Workbench cannot start without it."},
        {20665, "ZOLVA Workbench"},
        {20745, "Engine Command"},
        {20746, "The workbench does not recognise this command from the engine:"},
        {20753, "The form file cannot be found along the application's search path."},
        {20810, "ZOLVA Workbench"},
        {20833, " - Ad Hoc View"},
        {20834, " - Application View"},
        {20873, "Engine Busy"},
        {20874, "Engine Ready"},
    };
    return table;
}

EngineProcess* engine()
{
    return EngineProcess::instance();
}

// A request made while there is no engine object at all is refused visibly,
// as the engine object refuses one while its engine is not running.
EngineProcess* engineOrTell(const QString& request)
{
    EngineProcess* process = engine();
    if (process == nullptr) {
        ui::messageBox(QStringLiteral("The ZOLVA engine is not running; this was not sent to it:\n\"%1\"")
                           .arg(request),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION, GETRESSTRING(20696));
    }
    return process;
}

QString variable(const QString& name)
{
    return QString::fromStdString(
        win::environmentVariable(name.toStdString()).value_or(std::string()));
}

}  // namespace

ShellApplicationHooks::~ShellApplicationHooks() = default;

void setShellApplication(QObject* object)
{
    application() = object;
}

QObject* shellApplication()
{
    return application().data();
}

ShellApplicationHooks* shellApplicationHooks()
{
    return dynamic_cast<ShellApplicationHooks*>(application().data());
}

void REGISTERSHELLWINDOW(QWidget* mainWindow)
{
    shellWindow() = mainWindow;
}

QWidget* registeredShellWindow()
{
    return shellWindow().data();
}

QObject* GETANALYSEHWND()
{
    return nullptr;
}

const QString& GETRESSTRING(int id)
{
    static const QString none;
    const auto& table = texts();
    const auto found = table.find(id);
    return found == table.end() ? none : found->second;
}

QString GETRESSTRING2(int id)
{
    return GETRESSTRING(id);
}

int serverFlag()
{
    return serverFlagValue();
}

QString runExecName()
{
    return execName();
}

void CZOLVA::EXECUTEZEX(const QString& procedureFile, const QString&, const QString&)
{
    EngineProcess* process = engineOrTell("EX " + procedureFile);
    if (process == nullptr)
        return;
    // A paused procedure waits for the shell: the file is handed to it.
    if (process->runToolFlag() == 1) {
        SETRUNEXECNAME(procedureFile);
        SETRUNTOOLFLAG(3);
        return;
    }
    process->runFile(procedureFile);
}

void CZOLVA::EXECUTEZEXFROMARRAY(const QStringList& lines, const QString& name)
{
    if (EngineProcess* process = engineOrTell("LINES " + name))
        process->runLines(lines, name);
}

void CZOLVA::KEYBOARDCOMMAND(const QString& line)
{
    if (EngineProcess* process = engineOrTell(line))
        process->keyboardCommand(line);
}

void CZOLVA::BREAKKEY(QWidget*)
{
    if (EngineProcess* process = engine())
        process->sendBreak();
}

int CZOLVA::GETBUSYFLAG()
{
    const EngineProcess* process = engine();
    return process != nullptr && process->busy() ? 1 : 0;
}

int CZOLVA::GETRUNTOOLFLAG()
{
    const EngineProcess* process = engine();
    return process != nullptr ? process->runToolFlag() : 0;
}

void CZOLVA::SETRUNTOOLFLAG(int value)
{
    EngineProcess* process = engine();
    if (process == nullptr || value < 2 || value > 4)
        return;
    process->answerRunTool(value, value == 2 ? QString() : execName());
}

void CZOLVA::SETRUNEXECNAME(const QString& procedureFile)
{
    execName() = procedureFile;
}

void CZOLVA::SHOWTHEZOLVAWINDOW()
{
    SessionWindow::showSession();
}

int CZOLVA::GETTOPBACKENDWINDOW(QObject** window)
{
    EngineProcess* process = engine();
    const bool runs = process != nullptr && process->running();
    if (window != nullptr)
        *window = runs ? process : nullptr;
    return runs ? 1 : 0;
}

void CZOLVA::SETSERVERFLAG(int flag)
{
    serverFlagValue() = flag;
}

void CZOLVA::SETUPPRINTERPORT()
{
    ui::messageBox(QStringLiteral("The ZOLVA engine prints reports to files; it has no printer to set up."),
                   ui::MB_OK | ui::MB_ICONINFORMATION, GETRESSTRING(20696));
}

QString CZOLVA::ZOLVASCANENV(const QString& text)
{
    if (!text.contains(QLatin1Char('%')))
        return variable(text);
    return ui::replaceReferences(text, [](const QString& name) -> std::optional<QString> {
               return name.isEmpty() ? QStringLiteral("%") : variable(name);
           })
        .value_or(QString());
}

CDOSENV::CDOSENV(const char* const*) {}

QString CDOSENV::PREPENDTEMPDIRPATH(const QString& fileName)
{
    const win::PathResult path = win::privatePath(fileName.toStdString());
    if (!path) {
        error_ = QString::fromStdString(path.error);
        return {};
    }
    error_.clear();
    return QString::fromStdString(path.path);
}

}  // namespace zolva::engineif
