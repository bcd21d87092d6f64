// The engine program as a child of zolshell: starts zavize NOMENU, writes the
// requests to its input and turns its answer lines into signals.
#include "platform/engineif/engine_process.h"

#include "platform/engineif/czolva.h"
#include "platform/engineif/engine_channel.h"
#include "platform/engineif/password_dialog.h"
#include "platform/engineif/report_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/posted.h"
#include "platform/win/directories.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QRegularExpression>
#include <QWidget>

#include <cstdio>
#include <string>
#include <utility>

namespace zolva::engineif {
namespace {

EngineProcess* theInstance = nullptr;

constexpr int kStartTimeoutMs = 10000;
constexpr int kFlushTimeoutMs = 1000;
constexpr int kServerInfoTimeoutMs = 5000;
const QByteArray kServerInfoAnswer = "ENGINE SERVERINFO ";

const QByteArray kAnswerWord = "ENGINE ";
const QString kReportFileLine = QStringLiteral("OUTPUT WRITE REPORT FILE ");
const QString kGraphFileLine = QStringLiteral("OUTPUT WRITE GRAPH FILE ");

// A graph file the engine's graph pass wrote: "graph-" and six characters in the private
// directory.
bool isEngineGraphFile(const QString& path)
{
    static const QRegularExpression name(QStringLiteral("^graph-[^/]{6}$"));
    const QFileInfo info(path);
    if (!info.isAbsolute() || info.isSymLink() || !info.isFile() || !name.match(info.fileName()).hasMatch())
        return false;
    const win::PathResult directory = win::privateDirectory();
    return directory &&
           QDir(info.absolutePath()).canonicalPath() == QDir(QString::fromStdString(directory.path)).canonicalPath();
}
const QString kOutputWrite = QStringLiteral("OUTPUT WRITE ");

// The lines of strings that may hold line ends themselves (CR LF, LF or CR).
QStringList splitLines(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        QString text = line;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        out += text.split(QLatin1Char('\n'));
    }
    return out;
}

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The name a run's report windows are titled with: the procedure's name, without its directory,
// its extension and the parameters after it.
QString procedureTitle(const QString& request)
{
    const QString file = oneLine(request).trimmed().section(QLatin1Char(' '), 0, 0);
    const QString name = QFileInfo(file).completeBaseName();
    return name.isEmpty() ? QFileInfo(file).fileName() : name;
}

// A typed command names its run: "EX file ..." by the procedure, any other command as typed.
QString commandTitle(const QString& typed)
{
    const QString verb = typed.trimmed().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const QString file = typed.trimmed().section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty);
    const bool run = verb.compare(QLatin1String("EX"), Qt::CaseInsensitive) == 0 ||
                     verb.compare(QLatin1String("EXEC"), Qt::CaseInsensitive) == 0;
    return run && !file.isEmpty() ? procedureTitle(file) : typed;
}

}  // namespace

struct EngineProcess::State {
    QString program;
    QStringList arguments;
    bool argumentsSet = false;
    std::unique_ptr<QProcess> process;
    QByteArray buffer;  // answer bytes not yet ended by a line end
    int pending = 0;    // requests not yet answered
    int runTool = 0;
    int lastStatus = -1;
    QString lastError;
    bool starting = false;
    bool stopping = false;  // the engine was asked to end
    bool destroying = false;
    bool passwordWaits = false;  // the engine waits for the password prompt's answer
    PasswordPrompt passwordPrompt;
    bool valueWaits = false;  // the engine waits for a variable's value
    ValuePrompt valuePrompt;
    QStringList session;
    QStringList requestNames;                    // of the requests not yet answered, in the order sent
    std::optional<ServerInfoAnswer> serverInfo;  // the last SERVERINFO answer
};

EngineProcess::EngineProcess(QObject* parent) : QObject(parent), state_(std::make_unique<State>())
{
    if (theInstance == nullptr)
        theInstance = this;
}

EngineProcess::~EngineProcess()
{
    state_->destroying = true;
    blockSignals(true);
    stop();
    // The process object goes with the state: nothing of it may call back.
    if (state_->process)
        state_->process->disconnect(this);
    if (theInstance == this)
        theInstance = nullptr;
}

EngineProcess* EngineProcess::instance()
{
    return theInstance;
}

QString EngineProcess::defaultProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("zavize"));
}

void EngineProcess::setProgram(const QString& path)
{
    state_->program = path;
}

QString EngineProcess::program() const
{
    return state_->program.isEmpty() ? defaultProgram() : state_->program;
}

void EngineProcess::setShellArguments(const QStringList& arguments)
{
    state_->arguments = arguments;
    state_->argumentsSet = true;
}

QStringList EngineProcess::shellArguments() const
{
    if (state_->argumentsSet)
        return state_->arguments;
    return QCoreApplication::arguments().mid(1);
}

bool EngineProcess::start()
{
    if (running())
        return true;
    if (state_->process) {
        // The old process has ended; its object may still be in its own
        // signal, so it goes later.
        state_->process.release()->deleteLater();
    }
    state_->buffer.clear();
    state_->stopping = false;
    state_->lastError.clear();

    auto process = std::make_unique<QProcess>();
    process->setProgram(program());
    process->setArguments(QStringList{QStringLiteral("NOMENU")} + shellArguments());
    // Standard output carries the answers; the engine's standard error is
    // zolshell's, so that its complaints stay visible.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcess* raw = process.get();
    connect(raw, &QProcess::readyReadStandardOutput, this, &EngineProcess::readAnswers);
    connect(raw, &QProcess::finished, this, &EngineProcess::finished);
    connect(raw, &QProcess::errorOccurred, this, &EngineProcess::failed);
    state_->process = std::move(process);

    state_->starting = true;
    raw->start();
    const bool started = raw->waitForStarted(kStartTimeoutMs);
    state_->starting = false;
    if (!started) {
        state_->lastError = QStringLiteral("%1: %2").arg(program(), raw->errorString());
        raw->disconnect(this);
        if (raw->state() != QProcess::NotRunning) {
            raw->kill();
            raw->waitForFinished(1000);
        }
        state_->process.reset();
        return false;
    }
    return true;
}

bool EngineProcess::restart()
{
    if (running()) {
        state_->stopping = true;
        state_->process->kill();
        state_->process->waitForFinished(3000);
    }
    return start();
}

void EngineProcess::stop(int waitMs)
{
    if (!running())
        return;
    state_->stopping = true;
    QProcess* process = state_->process.get();
    process->closeWriteChannel();
    if (!process->waitForFinished(waitMs)) {
        process->kill();
        process->waitForFinished(1000);
    }
}

bool EngineProcess::running() const
{
    return state_->process && state_->process->state() == QProcess::Running && !state_->stopping;
}

bool EngineProcess::busy() const
{
    return state_->pending > 0;
}

int EngineProcess::pendingRequests() const
{
    return state_->pending;
}

QString EngineProcess::lastError() const
{
    return state_->lastError;
}

qint64 EngineProcess::processId() const
{
    return state_->process ? state_->process->processId() : 0;
}

int EngineProcess::runToolFlag() const
{
    return state_->runTool;
}

int EngineProcess::lastStatus() const
{
    return state_->lastStatus;
}

bool EngineProcess::runFile(const QString& path, const QString& title)
{
    const QString request = "EX " + path;
    if (!sendPathLine(QStringLiteral("EX"), path, request))
        return false;
    state_->requestNames.append(title.isEmpty() ? procedureTitle(path) : oneLine(title));
    addSessionLine("> " + request);
    return true;
}

bool EngineProcess::encodeLinesBlock(const QString& word, const QStringList& lines, const QString& name,
                                     QByteArray& block, QString& header)
{
    // The name is the procedure's file name: it goes as named.
    header = name.isEmpty() ? word : word + " " + oneLine(name);
    QString why;
    if (!encodePathLine(word, oneLine(name), block, why))
        return refuse(header, why);
    const QStringList all = splitLines(lines);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString& line = all[i];
        const QString text = line.startsWith(QLatin1Char('.')) ? "." + line : line;
        // The line itself is not shown: the lines may hold a password.
        if (!encodeTextLine(text, block, why))
            return refuse(QStringLiteral("%1 (line %2)").arg(header).arg(i + 1), why);
    }
    block.append(".\n");
    return true;
}

bool EngineProcess::runLines(const QStringList& lines, const QString& name)
{
    QByteArray block;
    QString header;
    if (!encodeLinesBlock(QStringLiteral("LINES"), lines, name, block, header) || !send(header, block, true))
        return false;
    state_->requestNames.append(name.isEmpty() ? QStringLiteral("LINES") : procedureTitle(oneLine(name)));
    addSessionLine("> " + header);
    return true;
}

bool EngineProcess::keyboardCommand(const QString& line)
{
    if (!sendLine("CMD " + line, line, true))
        return false;
    const QString typed = line.startsWith(QChar(0x1B)) ? line.mid(1) : line;
    state_->requestNames.append(commandTitle(typed));
    addSessionLine("> " + typed);
    return true;
}

void EngineProcess::setPasswordPrompt(PasswordPrompt prompt)
{
    state_->passwordPrompt = std::move(prompt);
}

bool EngineProcess::answerPassword(const std::optional<QString>& password)
{
    if (!state_->passwordWaits || !running())
        return false;
    state_->passwordWaits = false;
    QByteArray bytes;
    QString why;
    // The password is named nowhere: a refusal shows the order's word only,
    // and the engine is told it was not given, so that it does not wait on.
    if (password && !encodeTextLine("PASSWORD " + *password, bytes, why)) {
        refuse(QStringLiteral("PASSWORD"), why);
        bytes.clear();
    }
    if (bytes.isEmpty())
        bytes = "PASSWORD\n";
    const bool sent = send(QStringLiteral("PASSWORD"), bytes, false);
    bytes.fill('\0');
    return sent;
}

void EngineProcess::promptForPassword()
{
    if (!state_->passwordWaits || state_->destroying)
        return;
    // Over the window the user works in (the session window, say), so that
    // the input goes back there afterwards.
    QWidget* owner = QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : registeredShellWindow();
    std::optional<QString> password = state_->passwordPrompt ? state_->passwordPrompt() : PasswordDialog::ask(owner);
    answerPassword(password);
    if (password)
        password->fill(QLatin1Char(' '));
}

void EngineProcess::setValuePrompt(ValuePrompt prompt)
{
    state_->valuePrompt = std::move(prompt);
}

bool EngineProcess::answerValue(const std::optional<QString>& value)
{
    if (!state_->valueWaits || !running())
        return false;
    state_->valueWaits = false;
    QByteArray bytes;
    QString why;
    // A value is one line of text: it cannot end the line it goes into.
    if (value && (value->contains(QLatin1Char('\n')) || value->contains(QLatin1Char('\r'))))
        refuse(QStringLiteral("VALUE"), QStringLiteral("The value holds a line end."));
    else if (value && !encodeTextLine("VALUE " + *value, bytes, why))
        refuse(QStringLiteral("VALUE"), why);
    if (bytes.isEmpty())
        bytes = "VALUE\n";
    return send(QStringLiteral("VALUE"), bytes, false);
}

void EngineProcess::promptForValue(const QString& name)
{
    if (!state_->valueWaits || state_->destroying)
        return;
    QWidget* owner = QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : registeredShellWindow();
    std::optional<QString> value;
    if (state_->valuePrompt) {
        value = state_->valuePrompt(name);
    } else {
        bool given = false;
        const QString text =
            QInputDialog::getText(owner, QStringLiteral("Procedure Value"), QStringLiteral("Value of &&%1:").arg(name),
                                  QLineEdit::Normal, QString(), &given);
        if (given)
            value = text;
    }
    answerValue(value);
}

QString EngineProcess::runningRequest() const
{
    return state_->requestNames.value(0);
}

QStringList EngineProcess::sessionLines() const
{
    return state_->session;
}

void EngineProcess::addSessionLine(const QString& line)
{
    if (state_->session.size() >= kSessionLineLimit)
        state_->session.removeFirst();
    state_->session.append(line);
    emit sessionLine(line);
}

bool EngineProcess::setSearchPath(const QString& value)
{
    const QString request = value.isEmpty() ? QStringLiteral("ZOLPATH") : "ZOLPATH " + value;
    if (!sendPathLine(QStringLiteral("ZOLPATH"), value, request))
        return false;
    state_->requestNames.append(request);
    return true;
}

bool EngineProcess::clearJoinsAndDefines(const QString& dataName)
{
    const QString order = "CLEAR " + dataName;
    QByteArray bytes;
    QString why;
    if (!encodeTextLine(order, bytes, why))
        return refuse(order, why);
    return send(order, bytes, false);
}

bool EngineProcess::serverInfo(const QString& interfaceWord, ServerInfoAnswer& answer)
{
    answer = {};
    // Asked while the dialog waits: a busy engine would answer only after its runs.
    if (!running() || busy())
        return false;
    const QString request = "SERVERINFO " + interfaceWord.trimmed();
    state_->serverInfo.reset();
    if (!sendLine(request, request, true))
        return false;
    state_->requestNames.append(request);
    QDeadlineTimer deadline(kServerInfoTimeoutMs);
    while (busy() && running() && !deadline.hasExpired()) {
        if (!state_->process->waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        readAnswers();
    }
    if (!state_->serverInfo)
        return false;
    answer = *state_->serverInfo;
    return true;
}

void EngineProcess::sendBreak()
{
    // A break with nothing outstanding has nothing to stop.
    if (running() && busy()) {
        state_->process->write("BREAK\n");
        flush();
    }
}

bool EngineProcess::answerRunTool(int value, const QString& procedure)
{
    if (state_->runTool != 1 || value < 2 || value > 4)
        return false;
    const QString word = "RUNTOOL " + QString::number(value);
    if (value != 2 && procedure.isEmpty())
        return refuse(word, QStringLiteral("no procedure was named to run"));
    const QString order = value == 2 ? word : word + " " + procedure;
    QByteArray bytes;
    QString why;
    if (!encodePathLine(word, value == 2 ? QString() : procedure, bytes, why))
        return refuse(order, why);
    if (!send(order, bytes, false))
        return false;
    setRunToolFlag(value);
    return true;
}

bool EngineProcess::answerRunToolLines(const QStringList& lines, const QString& name)
{
    if (state_->runTool != 1)
        return false;
    QByteArray block;
    QString header;
    if (!encodeLinesBlock(QStringLiteral("RUNTOOL 5"), lines, name, block, header) || !send(header, block, false))
        return false;
    addSessionLine("> " + header);
    setRunToolFlag(3);
    return true;
}

bool EngineProcess::sendPathLine(const QString& head, const QString& path, const QString& shown)
{
    QByteArray bytes;
    QString why;
    if (!encodePathLine(head, path, bytes, why))
        return refuse(shown, why);
    return send(shown, bytes, true);
}

bool EngineProcess::sendLine(const QString& line, const QString& shown, bool isRequest)
{
    QByteArray bytes;
    QString why;
    if (!encodeTextLine(line, bytes, why))
        return refuse(shown, why);
    return send(shown, bytes, isRequest);
}

bool EngineProcess::send(const QString& what, const QByteArray& lines, bool isRequest)
{
    if (!running())
        return refuse(what, QStringLiteral("the engine is not running"));
    if (state_->process->write(lines) != lines.size())
        return refuse(what, QStringLiteral("it could not be written to the engine: ") + state_->process->errorString());
    if (isRequest)
        setPending(state_->pending + 1);
    flush();
    return true;
}

void EngineProcess::flush()
{
    // QProcess writes from the event loop; the lines go into the pipe now, so
    // that they reach the engine in the order the shell sent them, before
    // anything the shell does next (the engine's reader takes them at once).
    // Whatever a full pipe holds back still goes out from the event loop.
    QProcess* process = state_->process.get();
    QDeadlineTimer deadline(kFlushTimeoutMs);
    while (process->bytesToWrite() > 0 && !deadline.hasExpired() &&
           process->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
    }
}

bool EngineProcess::refuse(const QString& request, const QString& why)
{
    emit requestRefused(request, why);
    if (!state_->destroying) {
        ui::messageBox(QStringLiteral("This was not sent to the ZOLVA engine, because %1:\n\"%2\"").arg(why, request),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION, GETRESSTRING(20696));
    }
    return false;
}

void EngineProcess::readAnswers()
{
    if (!state_->process)
        return;
    state_->buffer += state_->process->readAllStandardOutput();
    qsizetype end;
    while ((end = state_->buffer.indexOf('\n')) >= 0) {
        QByteArray line = state_->buffer.left(end);
        state_->buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        handleAnswer(line);
    }
}

void EngineProcess::handleAnswer(const QByteArray& line)
{
    if (line.startsWith(kServerInfoAnswer)) {
        const QList<QByteArray> parts = line.mid(kServerInfoAnswer.size()).split('\t');
        ServerInfoAnswer answer;
        answer.available = parts[0] == "1";
        if (answer.available && parts.size() == 4) {
            answer.server = decodeAnswerLine(parts[1]);
            answer.database = decodeAnswerLine(parts[2]);
            answer.userId = decodeAnswerLine(parts[3]);
        }
        state_->serverInfo = answer;
        return;
    }
    if (line.startsWith(kAnswerWord)) {
        const QList<QByteArray> words = line.mid(kAnswerWord.size()).split(' ');
        bool number = false;
        const int value = words.size() == 2 ? words[1].toInt(&number) : 0;
        if (number && words[0] == "DONE") {
            state_->lastStatus = value;
            if (!state_->requestNames.isEmpty())
                state_->requestNames.removeFirst();
            emit engineDone(value);
            setPending(state_->pending > 0 ? state_->pending - 1 : 0);
            return;
        }
        if (number && words[0] == "RUNTOOL" && (value == 0 || value == 1)) {
            setRunToolFlag(value);
            return;
        }
        if (words.size() == 1 && words[0] == "PASSWORD") {
            // The dialog is modal: it runs from the event loop, not inside
            // the read of the engine's answers.
            state_->passwordWaits = true;
            ui::postCall(this, [this] { promptForPassword(); });
            return;
        }
        if (words.size() == 2 && words[0] == "VALUE" && !words[1].isEmpty()) {
            state_->valueWaits = true;
            const QString name = QString::fromLatin1(words[1]);
            ui::postCall(this, [this, name] { promptForValue(name); });
            return;
        }
        std::fprintf(stderr, "zolshell: answer of the engine not known: %s\n", line.constData());
        return;
    }
    const QString text = decodeAnswerLine(line);
    emit shellCommandLine(text);
    // The report file the viewer wrote opens a report window; it is no line the engine wrote
    // for the user, so neither the session nor the Output window shows it.
    if (text.startsWith(kReportFileLine)) {
        const QString path = text.mid(kReportFileLine.size());
        if (ReportWindow::isEngineReportFile(path))
            emit reportReady(path);
        return;
    }
    // The points of a graph open its chart in the same way.
    if (text.startsWith(kGraphFileLine)) {
        const QString path = text.mid(kGraphFileLine.size());
        if (isEngineGraphFile(path))
            emit graphReady(path);
        return;
    }
    if (text.startsWith(kOutputWrite))
        addSessionLine(text.mid(kOutputWrite.size()));
    if (ShellApplicationHooks* hooks = shellApplicationHooks(); hooks != nullptr && !state_->destroying)
        hooks->PostShellCommand(text);
}

void EngineProcess::setPending(int pending)
{
    const bool wasBusy = busy();
    state_->pending = pending;
    if (wasBusy == busy())
        return;
    emit engineStateChanged(busy());
    if (ShellApplicationHooks* hooks = shellApplicationHooks(); hooks != nullptr && !state_->destroying)
        hooks->PostEngineState(busy() ? 1 : 0);
}

void EngineProcess::setRunToolFlag(int value)
{
    if (state_->runTool == value)
        return;
    state_->runTool = value;
    emit runToolFlagChanged(value);
}

void EngineProcess::finished(int exitCode, QProcess::ExitStatus status)
{
    // What the engine wrote before it ended is still answered, a last line
    // that it did not end too.
    readAnswers();
    if (!state_->buffer.isEmpty()) {
        const QByteArray last = std::exchange(state_->buffer, {});
        handleAnswer(last.endsWith('\r') ? last.chopped(1) : last);
    }
    const QString how = status == QProcess::CrashExit
                            ? QStringLiteral("The ZOLVA engine program ended abnormally")
                            : QStringLiteral("The ZOLVA engine program ended with exit code %1").arg(exitCode);
    died(how);
}

void EngineProcess::failed(QProcess::ProcessError error)
{
    if (state_->starting || !state_->process)
        return;
    // A crash is told by finished(), which follows.
    if (error != QProcess::Crashed)
        state_->lastError = state_->process->errorString();
}

void EngineProcess::died(const QString& how)
{
    const int outstanding = state_->pending;
    const bool asked = state_->stopping;
    state_->passwordWaits = false;
    state_->requestNames.clear();
    state_->stopping = true;
    setRunToolFlag(0);
    setPending(0);
    QString why = how;
    if (outstanding > 0)
        why += QStringLiteral("; %1 request(s) sent to it had not been answered").arg(outstanding);
    state_->lastError = why;
    if (!asked || outstanding > 0)
        emit engineDied(why);
    // An engine that ended by itself is offered to be started again, from the
    // event loop: the box is modal, and this runs inside QProcess's signal.
    if (!asked && !state_->destroying)
        ui::postCall(this, [this, why] { offerRestart(why); });
}

void EngineProcess::offerRestart(const QString& why)
{
    // The shell may have started it again meanwhile.
    if (running() || state_->destroying)
        return;
    const int answer = ui::messageBox(why + QStringLiteral(".\nStart the ZOLVA engine program again?"),
                                      ui::MB_YESNO | ui::MB_ICONEXCLAMATION, GETRESSTRING(20696));
    if (answer == ui::IDYES && !start()) {
        ui::messageBox(QStringLiteral("The ZOLVA engine program could not be started: ") + lastError(),
                       ui::MB_OK | ui::MB_ICONSTOP, GETRESSTRING(20696));
    }
}

bool EngineProcess::event(QEvent* event)
{
    if (ui::PostedEvent::is(event, ui::WM_CLOSE)) {
        stop();
        return true;
    }
    return QObject::event(event);
}

}  // namespace zolva::engineif
