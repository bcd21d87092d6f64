// The engine program's conversation with zolshell, which starts it with
// NOMENU: procedure runs come in on standard input, shell command lines go out.
#pragma once

#include "platform/engine/procedure.h"

#include <istream>
#include <ostream>
#include <string_view>

namespace zolva::engine {

// The line protocol. Every line ends with LF; a CR before the LF is dropped.
//
// Requests, zolshell to the engine, one a line:
//   EX <path>       run the procedure file <path> (the rest of the line, blanks
//                   and all), found as the EX command finds it
//   CMD <line>      run one command line as typed; an ESC in front is dropped
//   LINES [<name>]  run the lines that follow, up to a line that is only ".",
//                   as one procedure called <name> in messages; a line of the
//                   procedure that begins with "." is sent with one more "."
//                   in front, and that dot is taken away again
//   (empty line)    nothing, and no answer
//
// Answers, the engine to zolshell, one a line:
//   a shell command line for the shell's interpreter: those of ZOLSHELL lines
//     and of the run time ("OUTPUT SHOW", "SHELL STATBAR text" ...);
//   "OUTPUT WRITE <text>" for every terminal line and engine message, as it is
//     written and in order with the shell command lines, so that they reach
//     the shell's Output window;
//   "ENGINE DONE <status>" after every request, last of its answers: status 0
//     when everything ran, 1 when something failed. No other answer begins
//     with the word ENGINE (kEngineAnswerWord).
// The session ends at the end of the input. Nothing else of the engine
// program may write to the answers' stream.

// The channel over the answers' stream: each line is written whole and
// flushed at once, because zolshell reads them as they come.
class ShellStreamChannel final : public ShellChannel {
public:
    explicit ShellStreamChannel(std::ostream& answers) : answers_(answers) {}
    void sendShellCommand(std::string_view line) override { sendLine(line); }
    // Writes one answer. A line end inside it (a file name may hold one)
    // becomes a blank, so that no text can start an answer of its own.
    void sendLine(std::string_view line);

private:
    std::ostream& answers_;
};

// The terminal of a session: lines and messages become OUTPUT WRITE lines.
class ShellTerminal final : public EngineTerminal {
public:
    explicit ShellTerminal(ShellChannel& channel) : channel_(channel) {}
    void putLine(std::string_view text) override;
    void message(std::string_view text) override;

private:
    ShellChannel& channel_;
};

// One session: build it over the answers' stream, give its channel and
// terminal to the procedure runner, then run it over the requests.
class ShellSession {
public:
    explicit ShellSession(std::ostream& answers) : channel_(answers), terminal_(channel_) {}
    ShellChannel& channel() { return channel_; }
    EngineTerminal& terminal() { return terminal_; }

    // Serves requests until the end of the input; answers 0 then.
    int run(std::istream& requests, ProcedureRunner& runner);

private:
    int serve(std::string_view request, std::istream& requests, ProcedureRunner& runner);

    ShellStreamChannel channel_;
    ShellTerminal terminal_;
};

}  // namespace zolva::engine
