// The CZOLVA handle, CDOSENV, the library's texts and the shell's registered
// window and application object.
#include "platform/engineif/czolva.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/engine_process.h"
#include "platform/engineif/session_window.h"
#include "platform/records/virtual_printer.h"
#include "platform/ui/help.h"
#include "platform/ui/message_box.h"
#include "platform/win/codepage.h"
#include "platform/win/directories.h"
#include "platform/win/environment.h"
#include "platform/win/profile.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace zolva::engineif {
namespace {

// One static holds the registered object, and the reference lets setShellApplication write it and
// the look-ups read it. A QPointer turns null when its object is destroyed, so a later look-up
// gets null instead of a dangling pointer. Nothing here owns the object.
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

// Holds the last name given to SETRUNEXECNAME. It is not cleared once handed over, so a later
// SETRUNTOOLFLAG of 3 or 4 sends the same name again unless a new one was set.
QString& execName()
{
    static QString name;
    return name;
}

// The library's texts by number.
const std::map<int, QString>& texts()
{
    // Built on the first call and never changed afterwards, which is what lets GETRESSTRING hand
    // out references into it.
    static const std::map<int, QString> table = {
        {20501, "ZOLVA Tools"},
        {20504,
         "The ZOLVA engine is busy running a request.\n"
         "Open the tool again when the engine has finished."},
        {20533, "Sans Serif"},
        {20709, "No timer is available to watch the engine.\nThe request runs on without being watched."},
        {20534, "Sans Serif"},
        {20565, "Application Editor"},
        {20566, "The application has changed.\nDo you want to save the changes first?"},
        {20567, "An application file of this name exists already.\nDo you want to replace it?"},
        {20568, "Choose a Data Description"},
        {20629, "Builds a report request (TABLE)"},
        {20630, "Defines computed fields of a data file (DEFINE)"},
        {20631, "Writes a report request as text"},
        {20632, "Paints a data entry form"},
        {20633, "Describes a file for the engine (FILEDEF)"},
        {20634, "Joins data files (JOIN)"},
        {20635, "Sets parameters of the engine (SET)"},
        {20636, "Names the data files to use (USE)"},
        {20637, "Writes substitution rules (LET)"},
        {20638, "Runs a procedure (EX)"},
        {20639, "Includes a procedure (-INCLUDE)"},
        {20640, "Sets up a host link profile"},
        {20641, "Edits a text"},
        {20642, "Builds a graph request (GRAPH)"},
        {20647, "Procedures (*.zex)|*.zex|Text Files (*.txt)|*.txt|All Files (*)|*|"},
        {20648,
         "Procedures (*.zex)|*.zex|Command Files (*.zcm)|*.zcm|Scripts (*.scr)|*.scr|"
         "All Files (*)|*|"},
        {20649,
         "The master has been saved.\n"
         "REBUILD can reorganize its data file to fit the new description.\nRun REBUILD now?"},
        {20650, "The master has been saved.\nIts data file may need to be rebuilt.\nRun REBUILD now?"},
        {20651, "Rebuild the Data File"},
        {20696, "ZOLVA Workbench"},
        {20704, "Choose a task with the mouse or the arrow keys; Enter takes it, Escape cancels."},
        {20711,
         "File sharing (record locking) is not available on this system.\n"
         "The ZOLVA Workbench cannot start without it."},
        {20712,
         "The ZOLVA engine program could not be started.\n"
         "The ZOLVA Workbench cannot start without it."},
        {20665, "ZOLVA Workbench"},
        {20745, "Engine Command"},
        {20746, "The workbench does not recognise this command from the engine:"},
        {20753, "The form file cannot be found along the application's search path."},
        {20810, "ZOLVA Workbench"},
        {20821, "New Data Description"},
        {20833, " - Ad Hoc View"},
        {20834, " - Application View"},
        {20858, "Retrieval Limits"},
        {20861, "A retrieval limit must be a whole number of 0 or more."},
        {20862, "Retrieval Limits"},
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
    // A null answer means the user has already been told, so callers just return. Queries such as
    // GETBUSYFLAG use engine() directly and stay silent. The request text appears in the message,
    // so whatever a caller passes here can be read on the screen.
    EngineProcess* process = engine();
    if (process == nullptr) {
        ui::messageBox(QStringLiteral("The ZOLVA engine is not running; this was not sent to it:\n\"%1\"").arg(request),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION, GETRESSTRING(20696));
    }
    return process;
}

EditorOpener& editorOpener()
{
    // Empty until setEditorOpener installs one; CALLVED tests for that before calling it.
    static EditorOpener opener;
    return opener;
}

// The engine's search path as the shell started it: the shell's own ZOLPATH,
// which the engine inherited.
QString startingSearchPath();

QString variable(const QString& name)
{
    // An unset variable and one set to nothing both read as empty text, so callers cannot tell
    // them apart.
    return QString::fromStdString(win::environmentVariable(name.toStdString()).value_or(std::string()));
}

QString startingSearchPath()
{
    // Read afresh on each call, so this is the starting path only as long as the shell leaves its
    // own ZOLPATH unchanged.
    return variable(QStringLiteral("ZOLPATH"));
}

// The search path last handed to the engine; empty until then.
QString& lastSearchPath()
{
    static QString path;
    return path;
}

QString printerSetting(const char* key, const char* fallback)
{
    // A key that is missing and a key with an empty value both give the fallback, so the three
    // printer names below are never empty.
    const auto value = win::profileString("ZAVIZE.INI", "Printer", key);
    return value && !value->empty() ? QString::fromStdString(*value) : QString::fromLatin1(fallback);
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
    // Null in three cases: nothing was registered, the object has been destroyed, or it does not
    // implement the hooks. Callers must test the result.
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
    // The answer is a reference, so an unknown id needs an empty text that outlives the call; a
    // temporary would dangle.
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

void CZOLVA::EXECUTEZEX(const QString& procedureFile, const QString&, const QString& title)
{
    EngineProcess* process = engineOrTell("EX " + procedureFile);
    if (process == nullptr)
        return;
    // A paused procedure waits for the shell: the file is handed to it.
    if (process->runToolFlag() == 1) {
        // The name must be stored before the flag is set, because SETRUNTOOLFLAG(3) reads it at
        // once and sends it with the answer. In the other order the waiting procedure would get
        // the previous name. The title is not used on this path.
        SETRUNEXECNAME(procedureFile);
        SETRUNTOOLFLAG(3);
        return;
    }
    process->runFile(procedureFile, title);
}

void CZOLVA::EXECUTEZEXFROMARRAY(const QStringList& lines, const QString& name)
{
    // Only the name goes into the text that a refusal would show, not the lines, since the message
    // box would put their content on the screen.
    EngineProcess* process = engineOrTell("LINES " + name);
    if (process == nullptr)
        return;
    // A paused procedure waits for the shell: the lines are handed to it through the pipe, so
    // that no file holds them (they may hold a password).
    if (process->runToolFlag() == 1) {
        process->answerRunToolLines(lines, name);
        return;
    }
    process->runLines(lines, name);
}

void CZOLVA::KEYBOARDCOMMAND(const QString& line)
{
    if (EngineProcess* process = engineOrTell(line))
        process->keyboardCommand(line);
}

// Without an engine object there is nothing to interrupt, so this does nothing and shows no
// message.
void CZOLVA::BREAKKEY(QWidget*)
{
    if (EngineProcess* process = engine())
        process->sendBreak();
}

int CZOLVA::GETBUSYFLAG()
{
    const EngineProcess* process = engine();
    // 0 also covers the case of no engine object, so it does not prove that an engine is ready;
    // GETTOPBACKENDWINDOW tells whether one is running.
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
    // Only 2, 3 and 4 are answers to a waiting procedure; other values are ignored, among them 1,
    // which is the state the engine object itself reports while a procedure waits. With 2 an empty
    // name is sent, with 3 or 4 the stored one: after SETRUNEXECNAME("a.zex"), a flag of 3 sends 3
    // and "a.zex".
    if (process == nullptr || value < 2 || value > 4)
        return;
    process->answerRunTool(value, value == 2 ? QString() : execName());
}

// Only stores the name; nothing reaches the engine until SETRUNTOOLFLAG is called.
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
    // An engine object can exist while its engine is not running, so both are tested. The caller
    // may pass null for window when only the answer matters; otherwise it is always written, with
    // null when nothing runs.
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
    // Text without a percent sign is taken as a variable's name as a whole, so "ZOLPATH" gives
    // that variable's value. Otherwise the references inside the text are replaced: an unset
    // variable becomes empty text, and an empty name becomes a percent sign.
    if (!text.contains(QLatin1Char('%')))
        return variable(text);
    return ui::replaceReferences(text,
                                 [](const QString& name) -> std::optional<QString> {
                                     return name.isEmpty() ? QStringLiteral("%") : variable(name);
                                 })
        .value_or(QString());
}

int CZOLVA::SETZOLPATHSVIAAPPLICATION(const QString& applicationFile)
{
    // An empty file name keeps this value, which puts the engine back on the path it started with.
    QString searchPath = startingSearchPath();
    if (!applicationFile.isEmpty()) {
        const CZOLAPP application(applicationFile, 1);
        if (!application.ISVALID()) {
            // A damaged or unreadable file has been told about by CZOLAPP; a
            // missing one has not.
            if (!QFileInfo::exists(application.GETFILENAME()))
                ui::messageBox(application.error(), ui::MB_OK | ui::MB_ICONSTOP, GETRESSTRING(20696));
            // Leaves before the engine is asked for anything, so both its search path and the
            // remembered one stay as they were.
            return 0;
        }
        QString tasks;
        QString data;
        application.GETTASKSEARCHPATH(tasks);
        application.GETDATASEARCHPATH(data);
        QStringList directories;
        // Procedure directories come before data directories, and a repeated directory keeps its
        // first place. Tasks "/a;/b" with data "/c;/b" give "/a;/b;/c". The comparison is exact,
        // so spellings that differ in case both stay.
        for (const QString& directory : (tasks + u';' + data).split(u';', Qt::SkipEmptyParts)) {
            if (!directories.contains(directory))
                directories << directory;
        }
        searchPath = directories.join(u';');
    }
    EngineProcess* process = engineOrTell("ZOLPATH " + searchPath);
    const bool set = process != nullptr && process->setSearchPath(searchPath);
    // Remembered only after the engine object has accepted the path; otherwise GETFIRSTSEARCHPATH
    // would answer a directory that the engine is not using.
    if (set)
        lastSearchPath() = searchPath;
    return set ? 1 : 0;
}

int CZOLVA::GETFIRSTSEARCHPATH(const QString&, QString& result)
{
    // Until a path has been handed over, the engine still has the one it inherited, so that one is
    // used.
    const QString path = lastSearchPath().isEmpty() ? startingSearchPath() : lastSearchPath();
    result.clear();
    // The first entry that is not blank wins, trimmed and ending in one added slash if it had
    // none: " ;/rep ;/x" gives "/rep/". When no entry is left, the answer is 0 and result stays
    // empty. The directory is not checked for existence.
    for (const QString& directory : path.split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = directory.trimmed();
        if (trimmed.isEmpty())
            continue;
        result = trimmed.endsWith(u'/') ? trimmed : trimmed + u'/';
        return 1;
    }
    return 0;
}

int CZOLVA::GETZOLVAPRINTERDRIVERNAME(QString& name)
{
    name = printerSetting("Driver", "PSCRIPT");
    return 1;
}

int CZOLVA::GETZOLVAPRINTERDEVICENAME(QString& name)
{
    name = printerSetting("Device", "ZOLVA virtual printer");
    return 1;
}

int CZOLVA::GETZOLVAPRINTERPORTNAME(QString& name)
{
    name = printerSetting("Port", "FILE:");
    return 1;
}

int CZOLVA::GETZOLVAPRINTERDEVMODE(DEVMODE& settings)
{
    // Clearing first matters twice: a failure leaves an all-zero record, and the device name
    // copied below gets its terminating zero from here.
    std::memset(&settings, 0, sizeof settings);
    engine::PrinterOptions options{};
    if (engine::wlPrinterOptions(options) == 0)
        return 0;
    // The engine's name is blank-padded; the settings' is zero-terminated.
    std::string_view device(options.deviceName, sizeof options.deviceName);
    // For "PS   " the last character that is not blank is at 1, so 2 characters stay. A name of
    // blanks only gives npos, and npos + 1 wraps to 0, which leaves an empty name.
    device = device.substr(0, device.find_last_not_of(' ') + 1);
    // Copies at most one byte less than the field holds, so a longer name is cut and the last byte
    // stays zero.
    std::memcpy(settings.dmDeviceName, device.data(), std::min(device.size(), sizeof settings.dmDeviceName - 1));
    settings.dmSize = sizeof settings;
    settings.dmOrientation = options.orientation;
    settings.dmPaperSize = options.paperSize;
    settings.dmPaperLength = options.paperLength;
    settings.dmPaperWidth = options.paperWidth;
    settings.dmScale = options.scale;
    settings.dmCopies = options.copies;
    settings.dmPrintQuality = options.printQuality;
    settings.dmYResolution = options.yResolution;
    settings.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION;
    // dmFields tells the reader which members count. The paper length and width are copied above
    // in any case, but are marked as set only when the length is not 0.
    if (options.paperLength != 0)
        settings.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    return 1;
}

std::vector<std::int16_t> CZOLVA::GETZOLVAPRINTERPAPERS()
{
    return engine::paperCodes();
}

void CZOLVA::CLEARJOINSANDDEFINES(const QString& dataName)
{
    // The name must be a single word: an empty one, or one with a space, a quote or a semicolon in
    // it, such as "CAR DATA", is dropped without a message and nothing is sent.
    static const QRegularExpression word(QStringLiteral("^[^\\s\"';]+$"));
    if (!word.match(dataName).hasMatch())
        return;
    // An order, not a run: while a procedure waits for the shell it is carried out at once,
    // not after the paused procedure (which may be about to replay a DEFINE of that file).
    if (EngineProcess* process = engineOrTell("CLEAR " + dataName))
        process->clearJoinsAndDefines(dataName);
}

int CZOLVA::SERVERINFO(const QString& interfaceWord, SERVERINFORECORD& record)
{
    // Emptied first, so an answer of 0 never leaves values from an earlier call in the caller's
    // record.
    record = {};
    EngineProcess* process = engine();
    EngineProcess::ServerInfoAnswer answer;
    if (process == nullptr || !process->serverInfo(interfaceWord, answer) || !answer.available)
        return 0;
    // Each text is cut to its first 20 characters; a longer server, database or user name arrives
    // shortened without notice.
    record.server = answer.server.left(20);
    record.database = answer.database.left(20);
    record.userId = answer.userId.left(20);
    return 1;
}

int CZOLVA::CALLVED(const QString& path, int)
{
    // Calling an empty opener would throw, so its absence is told to the user and answered with 0.
    // The second argument is not used.
    if (!editorOpener()) {
        ui::messageBox(QStringLiteral("There is no editor to open %1 in.").arg(path),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION, GETRESSTRING(20696));
        return 0;
    }
    return editorOpener()(path) ? 1 : 0;
}

EditorOpener setEditorOpener(EditorOpener opener)
{
    // Hands back the opener that was installed before, so that a caller can put it back when done.
    return std::exchange(editorOpener(), std::move(opener));
}

// The argument is ignored; GETVAR reads the environment itself on each call.
CDOSENV::CDOSENV(const char* const*) {}

QString CDOSENV::GETVAR(const QString& name) const
{
    return variable(name);
}

QString CDOSENV::PREPENDTEMPDIRPATH(const QString& fileName)
{
    // On failure the answer is empty and error_ holds the reason, so callers must test for empty
    // text before using it as a path. Success clears the reason left by an earlier failure.
    const win::PathResult path = win::privatePath(fileName.toStdString());
    if (!path) {
        error_ = QString::fromStdString(path.error);
        return {};
    }
    error_.clear();
    return QString::fromStdString(path.path);
}

// Neither the remote data-access middleware nor the host link is part of this system.
int CZOLVA::CANWEDOZDX()
{
    return 0;
}

int CZOLVA::CANWEDOVTELL()
{
    return 0;
}

}  // namespace zolva::engineif
