// The engine program's conversation with zolshell, which starts it with
// NOMENU: procedure runs come in on standard input, shell command lines go out.
#pragma once

#include "platform/engine/procedure.h"

#include <atomic>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zolva::engine {

// The line protocol. Every line ends with LF; a CR before the LF is dropped.
// Lines are in the engine's (OEM) character set.
//
// Requests, zolshell to the engine, one a line, carried out one after the
// other in the order they come:
//   EX <path>       run the procedure file <path> (the rest of the line, blanks
//                   and all), found as the EX command finds it
//   CMD <line>      a keyboard command: run one command line as typed; an ESC
//                   in front is dropped
//   LINES [<name>]  run the lines that follow, up to a line that is only ".",
//                   as one procedure called <name> in messages; a line of the
//                   procedure that begins with "." is sent with one more "."
//                   in front, and that dot is taken away again
//   ZOLPATH [<dirs>] the engine's search path (ZOLPATH) from now on; none
//                   takes it away
//   SERVERINFO <interface>  what the engine has for a server interface (the
//                   word of its SQL ... SET lines, as SQLODBC): answered by
//                   "ENGINE SERVERINFO 0" when it has no such interface, else
//                   "ENGINE SERVERINFO 1" and a tab before each of the server
//                   (or ODBC source), database and user id set so far (empty
//                   when none; the password is never told)
//   (empty line)    nothing, and no answer
//
// Orders, zolshell to the engine, taken at once, also while a request runs,
// and answered by no DONE line:
//   BREAK           stop every request sent before this line that has not
//                   ended: the one running stops where the engine next tests
//                   breakRequested(), those not started yet do not start (each
//                   still gets its DONE line, with status 1)
//   RUNTOOL 2       the shell's answer to a paused procedure (see waitForShell):
//   RUNTOOL 3 <path>  go on; or run the procedure file <path> first (4 as 3,
//   RUNTOOL 4 <path>  for the button the paused procedure addressed)
//   RUNTOOL 5 [<name>] or run the lines that follow first, as one procedure
//                   called <name> in messages: framed as LINES frames them (up
//                   to a line that is only ".", a leading "." doubled), so that
//                   lines holding a password reach no file
//   CLEAR <name>    forget the DEFINE FILE fields and joins of the file name
//                   (forgetJoinsAndDefines): carried out in its place among the
//                   requests, or, while a procedure waits for the shell, at once
//   PASSWORD <text> the answer to the password prompt (see askForPassword):
//                   the password is the text after the one blank, empty to
//                   clear it; "PASSWORD" alone: the user cancelled
//   VALUE <text>    the answer to the question for a variable's value (see
//                   askForValue): the value is the text after the one blank;
//                   "VALUE" alone: the user cancelled
// A RUNTOOL, PASSWORD or VALUE line while nothing waits for it is dropped.
//
// Answers, the engine to zolshell, one a line:
//   a shell command line for the shell's interpreter: those of ZOLSHELL lines
//     and of the run time ("OUTPUT SHOW", "SHELL STATBAR text" ...);
//   "OUTPUT WRITE <text>" for every terminal line and engine message, as it is
//     written and in order with the shell command lines, so that they reach
//     the shell's Output window; among them "OUTPUT WRITE REPORT FILE <path>"
//     when the engine's viewer has finished a report file;
//   "ENGINE RUNTOOL 1" when a procedure pauses for the shell, and
//     "ENGINE RUNTOOL 0" when it goes on;
//   "ENGINE PASSWORD" when the PASS command asks for the password;
//   "ENGINE VALUE <name>" when a procedure line needs the value of the
//     variable &<name> that the procedure was not given;
//   "ENGINE SERVERINFO ..." for a SERVERINFO request (above);
//   "ENGINE DONE <status>" after every request, last of its answers: status 0
//     when everything ran, 1 when something failed.
// No answer but these ENGINE lines begins with the word ENGINE
// (kEngineAnswerWord).
// The session ends at the end of the input, after the requests read before it
// have run. Nothing else of the engine program may write to the answers'
// stream.

// Message of a request that a BREAK stopped before it started (insert: the
// procedure file, the name of the lines or the command line).

// The channel over the answers' stream: each line is written whole and
// flushed at once, because zolshell reads them as they come.
class ShellStreamChannel final : public ShellChannel {
public:
    explicit ShellStreamChannel(std::ostream& answers) : answers_(answers) {}
    void sendShellCommand(std::string_view line) override { sendLine(line); }
    // Writes one answer. A line end inside it (a file name may hold one)
    // becomes a blank, so that no text can start an answer of its own.
    void sendLine(std::string_view line);
    // True once an answer could not be written: zolshell has gone.
    bool lost() const { return lost_.load(); }

private:
    std::ostream& answers_;
    std::atomic<bool> lost_{false};
};

// The terminal of a session: lines and messages become OUTPUT WRITE lines.
class ShellTerminal final : public EngineTerminal {
public:
    explicit ShellTerminal(ShellChannel& channel) : channel_(channel) {}
    void putLine(std::string_view text) override;
    void message(std::string_view text) override;
    // Asks zolshell (askForValue).
    ValueAnswer askValue(std::string_view name) override;

private:
    ShellChannel& channel_;
};

struct SessionRequest;

// One session: build it over the answers' stream, give its channel and
// terminal to the procedure runner, then run it over the requests. The
// requests are read by a thread of the session's own, so that orders (BREAK,
// RUNTOOL) are taken while a request runs; requests run on the caller's thread.
class ShellSession {
public:
    explicit ShellSession(std::ostream& answers);
    ~ShellSession();
    ShellSession(const ShellSession&) = delete;
    ShellSession& operator=(const ShellSession&) = delete;

    ShellChannel& channel() { return channel_; }
    EngineTerminal& terminal() { return terminal_; }

    // Serves requests until the end of the input; answers 0 then. While it
    // runs, breakRequested() and waitForShell() answer for this session.
    int run(std::istream& requests, ProcedureRunner& runner);

    struct Inbox;

private:
    int serve(const SessionRequest& request, ProcedureRunner& runner);

    ShellStreamChannel channel_;
    ShellTerminal terminal_;
    std::unique_ptr<Inbox> inbox_;
};

// True while the request now running in the session is to stop: zolshell sent
// BREAK after it, or can no longer be answered. The procedure runner tests it before each line. False
// outside a session. Safe to call from any thread.
bool breakRequested();

// Forgets the DEFINE FILE fields and the joins the engine holds for the file (the name's case
// not counted). Called on the thread that runs the requests.
void forgetJoinsAndDefines(std::string_view fileName);

// The shell's answer to a paused procedure.
struct ShellAnswer {
    int flag = 2;                    // 2 go on, 3 or 4 run procedure first, 5 run lines first
    std::string procedure;           // for 3 and 4: the procedure file; for 5: the lines' name
    std::vector<std::string> lines;  // for 5: the lines, dots taken back

    ShellAnswer() = default;
    ShellAnswer(int flagValue, std::string procedureText) : flag(flagValue), procedure(std::move(procedureText)) {}
    ShellAnswer(const ShellAnswer&) = default;
    ShellAnswer(ShellAnswer&&) noexcept = default;
    ShellAnswer& operator=(const ShellAnswer&) = default;
    ShellAnswer& operator=(ShellAnswer&&) noexcept = default;
    // The lines may hold a password: they are overwritten before they are let go.
    ~ShellAnswer();
};

// Pauses the running procedure until zolshell answers with RUNTOOL: sends
// "ENGINE RUNTOOL 1", waits, sends "ENGINE RUNTOOL 0" and gives the answer.
// None (and nothing sent) outside a session's request; none also when a
// BREAK or the end of the input ends the wait (then "ENGINE RUNTOOL 0" is
// sent too). The caller runs the procedure of a 3 or 4 answer, or the lines of
// a 5 answer, itself.
std::optional<ShellAnswer> waitForShell();

// The outcome of the password prompt.
struct PasswordAnswer {
    enum class Outcome { given, cancelled, noShell };
    Outcome outcome = Outcome::noShell;
};

// The PASS command's prompt: sends "ENGINE PASSWORD" and waits for zolshell's
// PASSWORD order. A password given is kept as the engine's password (see
// enginePassword) and the text it came in is wiped. Cancelled also when a
// BREAK or the end of the input ends the wait; noShell (and nothing sent)
// outside a session's request.
PasswordAnswer askForPassword();

// The question for a variable's value: sends "ENGINE VALUE <name>" and waits
// for zolshell's VALUE order. Cancelled also when a BREAK or the end of the
// input ends the wait; cannotAsk (and nothing sent) outside a session's request.
ValueAnswer askForValue(std::string_view name);

// The password that opens secured files, kept in the engine's memory only:
// never written to a file, a line or a message. Empty while none is given.
const std::string& enginePassword();
bool enginePasswordSet();
// Wipes the password (the end of the program, tests).
void clearEnginePassword();

}  // namespace zolva::engine
