// The engine program as zolshell's child: zavize NOMENU run over a private pipe
// pair, its requests written as protocol lines and its answers turned into signals.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zolva::engineif {

// One per shell, owned by the application object. Requests go out as the line
// protocol of platform/engine/procedure_session.h; each request the engine
// takes is answered by exactly one "ENGINE DONE", so the engine is busy from
// the first request sent until the last one is answered.
//
// Texts are Unicode here and OEM (code page 437) on the pipe: the requests are
// encoded, the answers decoded; paths go as the bytes Linux names them with
// (engine_channel.h). A request whose text the OEM set cannot carry, or that
// holds a line end where one line is needed, is refused.
//
// Nothing is lost silently: a request that cannot go to the engine (none runs,
// it died, the text cannot be sent) is refused with a message box owned by the
// main frame (ui::messageBox) and the signal requestRefused; when the engine
// dies while requests are outstanding, engineDied names how many.
class EngineProcess : public QObject {
    Q_OBJECT

public:
    explicit EngineProcess(QObject* parent = nullptr);
    // Ends a running engine as stop() does.
    ~EngineProcess() override;

    // The object the shell made (the first one alive), or null.
    static EngineProcess* instance();

    // <the directory of zolshell's executable>/zavize.
    static QString defaultProgram();
    // The engine program to run, an absolute path (tests point it into the
    // build's bin directory). Takes effect at the next start.
    void setProgram(const QString& path);
    QString program() const;
    // The words after NOMENU: zolshell's own command line as it was given
    // (QCoreApplication::arguments() without the program), unless set here.
    void setShellArguments(const QStringList& arguments);
    QStringList shellArguments() const;

    // Runs the engine program (argument vector, no shell): program, "NOMENU",
    // then the shell's arguments. True when it runs (also when it already
    // ran); false when it could not be started, lastError() saying why.
    bool start();
    // Ends a running engine at once (killed, its outstanding requests told
    // through engineDied) and starts a new one.
    bool restart();
    // Closes the engine's input: it finishes what it was sent and ends. After
    // waitMs it is killed. Nothing more can be sent until the next start.
    void stop(int waitMs = 3000);

    bool running() const;
    // True while requests sent have not all been answered.
    bool busy() const;
    int pendingRequests() const;
    // Why the last start failed or the engine last ended; empty otherwise.
    QString lastError() const;
    qint64 processId() const;

    // Requests. Each answers true when it was sent to the engine, false when
    // it was refused (see above).
    // EX: runs the procedure file (found as the engine's EX finds it). Its
    // reports are titled with title, or without one with the file's base name.
    bool runFile(const QString& path, const QString& title = {});
    // LINES: runs the lines as one procedure called name in messages. A
    // string holding line ends counts as several lines; a line end in the
    // name becomes a blank.
    bool runLines(const QStringList& lines, const QString& name = {});
    // CMD: one command line as typed at the engine's prompt (an ESC in front
    // is allowed and dropped by the engine).
    bool keyboardCommand(const QString& line);
    // ZOLPATH: the engine's search path for procedures and master files from
    // now on (directories separated by ";"); empty takes it away.
    bool setSearchPath(const QString& value);

    // CLEAR: the engine forgets the DEFINE FILE fields and joins of the data description, in
    // order with the requests sent before, or at once while a procedure waits for the shell.
    // An order: no DONE answers it. False when it was refused.
    bool clearJoinsAndDefines(const QString& dataName);

    // SERVERINFO: what the engine has for a server interface (the word of its SQL ... SET
    // lines, as "SQLODBC"), waited for here. False when the engine does not run, is busy, or
    // does not answer within a few seconds; else available tells whether it has the interface,
    // with the server (or ODBC source), database and user id set so far.
    struct ServerInfoAnswer {
        bool available = false;
        QString server;
        QString database;
        QString userId;
    };
    bool serverInfo(const QString& interfaceWord, ServerInfoAnswer& answer);

    // BREAK: the engine stops the requests sent before it that have not
    // ended (the one that runs stops where the engine next looks, those still
    // queued do not start). Nothing is sent while the engine is not busy.
    void sendBreak();

    // The run-tool flag (0 no paused procedure, 1 a paused procedure waits
    // for the shell, 2/3/4 the shell's answers until the engine goes on).
    int runToolFlag() const;
    // The shell's answer to a paused procedure: 2 go on; 3 or 4 run the
    // procedure file first (the name set by SETRUNEXECNAME). Only while the
    // flag is 1; false otherwise (and for any other value).
    bool answerRunTool(int value, const QString& procedure = {});
    // The same answer with lines to run first, as runLines frames them: they go over the pipe
    // only (no file holds them; the session shows only "> RUNTOOL 5 name"), and the flag
    // becomes 3 as for a procedure file. Only while the flag is 1; false otherwise.
    bool answerRunToolLines(const QStringList& lines, const QString& name = {});

    // The last "ENGINE DONE" status (0 everything ran, 1 something failed),
    // -1 before the first.
    int lastStatus() const;

    // The engine's password prompt ("ENGINE PASSWORD", its PASS command): the
    // prompt runs from the event loop and its answer goes back at once, the
    // password (empty to clear it) or none for Cancel. The password is sent
    // over the pipe only: never shown, logged or kept here. The default
    // prompt is the password dialog over the registered shell window.
    using PasswordPrompt = std::function<std::optional<QString>()>;
    void setPasswordPrompt(PasswordPrompt prompt);
    // Answers a prompt the engine is waiting on; false when none waits.
    bool answerPassword(const std::optional<QString>& password);

    // The engine's question for the value of a procedure's variable ("ENGINE VALUE name": a
    // line needs &name and the procedure was not given it): the prompt runs from the event
    // loop and its answer goes back at once, the value or none for Cancel, which stops the
    // procedure. The default prompt asks over the active window.
    using ValuePrompt = std::function<std::optional<QString>(const QString& name)>;
    void setValuePrompt(ValuePrompt prompt);
    // Answers the question the engine is waiting on; false when none waits. A value holding a
    // line end, or that the engine's character set cannot carry, is refused and the question
    // taken as cancelled.
    bool answerValue(const std::optional<QString>& value);

    // The session as the engine's own window shows it: the lines the engine
    // wrote ("OUTPUT WRITE" texts) and the keyboard commands sent ("> " and
    // the line; "> EX path" and "> LINES name" for runs), the last
    // kSessionLineLimit of them, since the object was made.
    QStringList sessionLines() const;
    // The name of the request the engine is answering now: the procedure's
    // name (its title, or its file's base name), the name of lines, the
    // procedure an EX command runs, or the command line; empty when idle.
    QString runningRequest() const;
    static constexpr int kSessionLineLimit = 5000;

signals:
    // Each answer line for the shell's interpreter, "OUTPUT WRITE ..." lines
    // included, in the order the engine wrote them. The application's hooks
    // (czolva.h) receive the same lines when they are set.
    void shellCommandLine(const QString& line);
    // A request was answered.
    void engineDone(int status);
    // Busy (first request outstanding) or idle (last one answered, or died).
    void engineStateChanged(bool busy);
    void runToolFlagChanged(int value);
    // The engine's viewer finished a report file (a file of the private
    // directory that the engine named): the shell shows it (report_window.h).
    void reportReady(const QString& path);
    // The engine's graph pass wrote the points of a graph (a file of the private directory
    // that the engine named): the shell shows, prints or saves the chart (tools/graph_output.h).
    void graphReady(const QString& path);
    // The engine ended without being asked to (crashed, killed, or could not
    // be read from); why says how and what was outstanding. The user is then
    // asked, in a box from the event loop, whether to start it again.
    void engineDied(const QString& why);
    // A request that did not go to the engine, and why.
    void requestRefused(const QString& request, const QString& why);
    // A line was added to the session (sessionLines).
    void sessionLine(const QString& line);

protected:
    // A posted ui::WM_CLOSE (a zolva::ui::PostedEvent) ends the
    // engine as stop() does: GETTOPBACKENDWINDOW names this object as the
    // engine's window, and the shell's close sequence posts WM_CLOSE to it.
    bool event(QEvent* event) override;

private:
    struct State;
    // One protocol line, encoded and sent, or refused naming shown.
    bool sendLine(const QString& line, const QString& shown, bool isRequest);
    // A request of a head word and a path, the path sent as the bytes Linux names it with.
    bool sendPathLine(const QString& head, const QString& path, const QString& shown);
    // The lines framed after "word name" as LINES sends them, into block; header is what
    // messages and the session show. False (refused with a message) when one cannot be sent.
    bool encodeLinesBlock(const QString& word, const QStringList& lines, const QString& name, QByteArray& block,
                          QString& header);
    bool send(const QString& what, const QByteArray& lines, bool isRequest);
    bool refuse(const QString& request, const QString& why);
    void flush();
    void readAnswers();
    void handleAnswer(const QByteArray& line);
    void finished(int exitCode, QProcess::ExitStatus status);
    void failed(QProcess::ProcessError error);
    void setPending(int pending);
    void setRunToolFlag(int value);
    void died(const QString& how);
    void offerRestart(const QString& why);
    void addSessionLine(const QString& line);
    void promptForPassword();
    void promptForValue(const QString& name);

    std::unique_ptr<State> state_;
};

}  // namespace zolva::engineif
