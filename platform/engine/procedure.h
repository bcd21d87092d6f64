// The procedure runner of the engine program: reads a procedure (.ZEX) and
// carries out its lines, handing TABLE requests and engine commands on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/procedure_variables.h"

namespace zolva::engine {

// Run results: 0 when everything ran, anything else when something failed.
inline constexpr int kRunSucceeded = 0;
inline constexpr int kRunFailed = 1;
// A request runner without the report library answers a HELP command so.
inline constexpr int kHelpNotAvailable = 2;
// A request runner that cannot write the last report's rows again answers a HOLD command so.
inline constexpr int kReoutputNotAvailable = 3;

// Procedures may call procedures through EX down to this depth.
inline constexpr int kMaxProcedureDepth = 16;

// The first word of the engine program's own answers to zolshell (see
// procedure_session.h). No shell command line of a procedure may begin with it.
inline constexpr std::string_view kEngineAnswerWord = "ENGINE";

// Messages of the procedure runner, the request runner and the session (the
// insert, where there is one, is in the comment).
// The database verbs belong to the native database, which this engine does not have.

// The text of an engine message for EngineTerminal::message: its line
// (messageLine, root_messages.h) without the line-control character.
std::string procedureMessage(int32_t number, std::string_view insert = {});

// The answer to the question for a variable's value.
struct ValueAnswer {
    enum class Outcome { given, cancelled, cannotAsk };
    Outcome outcome = Outcome::cannotAsk;
    std::string value;  // when given
};

// Where the texts of a run go: the engine's terminal. Texts are in the
// engine's (OEM) character set and hold no line end.
class EngineTerminal {
public:
    virtual ~EngineTerminal() = default;
    // A terminal line: -TYPE texts, report lines written to the terminal.
    virtual void putLine(std::string_view text) = 0;
    // An engine message: an error, a warning or a notice.
    virtual void message(std::string_view text) = 0;
    // Asks the user for the value of the variable name (upper case, no "&"), one question a
    // name. A terminal that has nobody to ask answers cannotAsk.
    virtual ValueAnswer askValue(std::string_view name)
    {
        (void)name;
        return {};
    }
};

// The channel to zolshell: each call is one shell command line, such as
// "OUTPUT SHOW" or "SHELL STATBAR text", for the shell's interpreter.
class ShellChannel {
public:
    virtual ~ShellChannel() = default;
    virtual void sendShellCommand(std::string_view line) = 0;
};

// The channel of a run without zolshell: shell command lines are dropped.
class DiscardingShellChannel final : public ShellChannel {
public:
    void sendShellCommand(std::string_view) override {}
};

// One TABLE request as the procedure holds it.
struct TableRequest {
    std::string fileName;            // the name after TABLE FILE, as written
    std::vector<std::string> lines;  // from the TABLE FILE line to the END or RUN line, both
                                     // included; dialogue lines (-*, -TYPE) left out
    std::size_t filePhraseEnd = 0;   // position in lines[0] just past the file name: the
                                     // word reader starts the request there
    std::string procedure;           // the procedure's name, for messages
    int firstLine = 0;               // line number of the TABLE FILE line in it (from 1)
    bool rowsOnly = false;           // its rows go to a held file for the engine program
                                     // itself (the graph pass): no report window
};

struct EngineCommand;

// Runs TABLE requests, one at a time. Answers kRunSucceeded or a failure; it
// issues its own messages.
class RequestRunner {
public:
    virtual ~RequestRunner() = default;
    virtual int runTable(const TableRequest& request) = 0;
    // Runs a HELP command line (its one line in command.lines). A runner
    // without the report library has no HELP: kHelpNotAvailable.
    virtual int runHelp(const EngineCommand& command);
    // A HOLD, SAVE, SAVB or PCHOLD command after the report of last: its options read and the
    // report's kept rows written to the held file again, without a second retrieval. A runner
    // that cannot write the kept rows answers kReoutputNotAvailable; the request then runs again
    // with the command as its ON TABLE phrase.
    virtual int holdAgain(const TableRequest& last, std::string_view command)
    {
        (void)last;
        (void)command;
        return kReoutputNotAvailable;
    }
    // CHECK STYLE name: checks the style sheet NAME.STY and reports its first error or that
    // it has none. A runner without the report library cannot check and fails.
    virtual int checkStyle(std::string_view name)
    {
        (void)name;
        return kRunFailed;
    }
};

// One engine command that the run hands on whole: SET and FILEDEF (one line),
// USE (its lines up to and including END) and DEFINE (its lines up to and
// including END; DEFINE FILE name CLEAR alone, or with the END after it).
struct EngineCommand {
    std::string verb;                // "SET", "FILEDEF", "USE" or "DEFINE"
    std::vector<std::string> lines;  // as written; in a DEFINE a dialogue line is
                                     // an empty line, so line i is firstLine + i
    std::string procedure;           // the procedure's name, for messages
    int firstLine = 0;               // line number of the command's first line (from 1)
};

// Carries out the engine commands. Answers kRunSucceeded or a failure; it
// issues its own messages.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual int runCommand(const EngineCommand& command) = 0;
};

// The command runner of an engine program whose settings blocks are not in
// place: it refuses every command with a message, so that nothing is taken as
// done that was not.
class UnavailableCommandRunner final : public CommandRunner {
public:
    explicit UnavailableCommandRunner(EngineTerminal& terminal) : terminal_(terminal) {}
    int runCommand(const EngineCommand& command) override;

private:
    EngineTerminal& terminal_;
};

// The place of a line for the end of a message: " (LINE n OF procedure)".
std::string linePlace(std::string_view procedure, int line);

// The path of the procedure file for name. A name with a directory is looked
// for there only; a plain name along directories. The file name is matched
// without regard to case; ".ZEX" is added when it has no extension. Only
// regular files (or links to them) are found.
std::optional<std::string> findProcedureFile(std::string_view name, const std::vector<std::string>& directories);

// The lines of a procedure's bytes: lines end with LF, CR LF or a lone CR, a last line
// may lack its end, and a Ctrl-Z ends the text as it ends a DOS text file.
std::vector<std::string> splitProcedureText(std::string_view text);

// True for a ZOLSHELL command line that the workbench answers: WORKBENCH with a verb other
// than REPARSE. The procedure pauses after sending it until zolshell answers.
bool answersWorkbenchLine(std::string_view command);

// Runs procedures line by line. Each command that fails issues its message
// and the run goes on with the next line, so that later lines (a DEL of the
// procedure, a message to the shell) still run; the run's result is then a
// failure. Lines the runner knows:
//   -* comment            skipped
//   -RUN                  nothing: every line is carried out as it is read
//   -TYPE text            text to the terminal
//   TABLE FILE name ...   the request up to END or RUN, to the request runner
//   GRAPH FILE name ...   the graph request up to END or RUN: run as a TABLE request
//                         whose rows are the graph's points (graph_pass.cpp)
//   SET ..., FILEDEF ...  to the command runner; USE ... up to END likewise
//   HELP [name | n]       to the request runner (RequestRunner::runHelp)
//   DEFINE ...            to the command runner, up to END (or the one line of
//                         DEFINE FILE name CLEAR, with an END right after it)
//   EX name [parameters]  runs the procedure name, found in the working directory
//                         or along ZOLPATH, with the parameters a=v, b='text'
//                         (parseParameters) as its variables
//   DEL path              deletes one plain file (no directory, link or mask)
//   CD directory          changes the working directory
//   ZOLSHELL command      the command, as a shell command line, to the channel
//                         (one that begins with kEngineAnswerWord is refused);
//                         after ZOLSHELL WORKBENCH verb (not REPARSE) the procedure
//                         waits for zolshell (waitForShell): it goes on, or runs the
//                         procedure file zolshell names and then goes on; a break ends it
//   PASS                  asks zolshell for the password that opens secured
//                         files (askForPassword, procedure_session.h); an
//                         empty one clears it. Words after PASS are refused
//                         unseen: a password is never written in a line
//   DOS DEL path          as DEL (no shell is started)
//   -IF a op b GOTO label;  jumps to the line "-label" when the test holds: a and b
//                         are numbers or &RETCODE, op EQ NE LT LE GT GE
//   -GOTO label           jumps to the line "-label"
//   -label                a label: does nothing
//   CREATE FILE name      makes the empty ZOLVA database of master name
//   MODIFY FILE name ... END  loads records into it: FIXFORM FROM master [ALIAS],
//                         MATCH *, ON NOMATCH INCLUDE, ON MATCH INCLUDE, DATA ON ddname;
//                         one transaction: a failure keeps nothing of it
//   REBUILD               with its answer lines: REBUILD, REORG DUMP|LOAD, INDEX, CHECK
//   SQL kw SET word value a server setting of interface kw (server_settings.h); the
//                         answer says whether the interface is connected
// &RETCODE is 0 after a line that ran and the failure's message number after
// one that failed (8 when the failure had no number of its own).
// Before a line is read, every &name in it is replaced by its value
// (substituteVariables; comment lines are left as they are): &RETCODE, or a
// variable of the running procedure, which its EX gave it or the user was
// asked for (EngineTerminal::askValue) when the line first needed it. A question
// cancelled or not possible, or a value holding a line end, stops the procedure
// with a message. A procedure sees its own variables only, not its caller's.
// The last name of a DEL or CD path is matched without regard to case.
// Commands are recognised without regard to case; a blank line does nothing.
// A name or path may be written in double quotes when it holds blanks.
// Dialogue lines (-*, -TYPE) inside a request or a USE are carried out as
// they are read and left out of it; a -RUN there drops the unended request.
class ProcedureRunner {
public:
    ProcedureRunner(RequestRunner& requests, CommandRunner& commands, EngineTerminal& terminal, ShellChannel& shell);

    // Runs the procedure file name, found as EX finds it (in the working
    // directory, then along ZOLPATH), with the parameters as its variables.
    int runFile(std::string_view name, std::span<const Parameter> parameters = {});
    // The EX request of a session: a procedure file's path, blanks and all, and parameters
    // after it (parameterStart).
    int runFileWithParameters(std::string_view text);
    // Runs the lines of a procedure that has no file (standard input, lines
    // sent by the shell); name stands for it in messages.
    int runLines(std::span<const std::string> lines, std::string_view name);
    // Runs one command line as typed (a leading ESC is dropped).
    int runCommandLine(std::string_view line);

private:
    // Where a line stands, for messages.
    struct Place {
        std::string_view procedure;
        int line = 0;
    };
    int runNamed(std::string_view name, const Place* caller, std::span<const Parameter> parameters);
    // A procedure file's path, blanks and all, with parameters after it (runFileWithParameters).
    int runPathWithParameters(std::string_view text, const Place* caller);
    int runProcedure(std::span<const std::string> lines, std::string_view name,
                     std::span<const Parameter> parameters = {});
    // Replaces the variables of line index of the running procedure before it is read (its
    // text in the procedure's working lines). False when the procedure is to stop: the
    // message is told.
    bool readLine(std::size_t index);
    // The value of a variable for the line at place, asked for when the procedure has none.
    std::optional<std::string> variableValue(const std::string& name, const Place& place);
    int runLine(std::span<const std::string> lines, std::size_t& index, std::string_view name);
    int runDialogueLine(std::string_view line, const Place& place);
    // Gathers the lines of a TABLE request or a USE command from lines[index]
    // to its END (or RUN), leaving index after them. False when it has none:
    // the message is unended, or unendedBeforeRun when a -RUN cut it off.
    bool collectBlock(std::span<const std::string> lines, std::size_t& index, const Place& place, bool endsAtRun,
                      int32_t unended, int32_t unendedBeforeRun, std::vector<std::string>& block, int& status);
    int collectTable(std::span<const std::string> lines, std::size_t& index, const Place& place);
    // GRAPH FILE name ... END: the graph pass (graph_pass.cpp).
    int collectGraph(std::span<const std::string> lines, std::size_t& index, const Place& place);
    int collectUse(std::span<const std::string> lines, std::size_t& index, const Place& place);
    int collectDefine(std::span<const std::string> lines, std::size_t& index, const Place& place);
    int execute(std::string_view arguments, const Place& place);
    int deleteFile(std::string_view arguments, const Place& place);
    int encryptCommand(std::string_view arguments, const Place& place, bool encrypt);
    int changeDirectory(std::string_view arguments, const Place& place);
    int sendToShell(std::string_view command, const Place& place);
    // After a WORKBENCH line that the toolbar answers: waits for zolshell (workbench_wait.cpp).
    int waitForWorkbench(std::string_view command, const Place& place);
    int askPassword(std::string_view arguments, const Place& place);
    // HOLD, SAVE, SAVB and PCHOLD after a report: the last report held with the options of line.
    int holdLastReport(std::string_view line, std::string_view procedure, int lineNumber);
    // The command a request left to run next (the load procedure of a database HOLD), if any.
    int runPlantedCommand(const Place& place);
    // Commands after which the last report could read other data or settings: a HOLD command
    // then no longer has a report to hold.
    static bool changesWhatReportsRead(std::string_view verb);
    int checkCommand(std::string_view arguments, const Place& place);
    // Issues the message with the place of the line at its end.
    void fail(int32_t number, std::string_view insert, const Place& place);
    // The lines of procedure_control.cpp: -IF, -GOTO and labels (false when the line is
    // none of them), DOS commands, and the database verbs.
    bool isControlLine(std::string_view text) const;
    int runControlLine(std::span<const std::string> lines, std::size_t& index, const Place& place);
    int runDosCommand(std::string_view arguments, const Place& place);
    // The database verbs (database_commands.cpp): CREATE FILE, MODIFY FILE ... END, REBUILD.
    int runDatabaseVerb(std::span<const std::string> lines, std::size_t& index, const Place& place);
    int createDatabase(const std::vector<std::string>& words, std::size_t& index, const Place& place);
    int modifyDatabase(std::span<const std::string> lines, std::size_t& index, const Place& place);
    int rebuildDatabase(std::span<const std::string> lines, std::size_t& index, const Place& place);
    // SQL kw SET word value (server_commands.cpp).
    int runSqlCommand(std::string_view arguments, const Place& place);
    // JOIN statements, one line or JOIN ... END, and JOIN CLEAR (join_command.cpp).
    int runJoin(std::span<const std::string> lines, std::size_t& index, const Place& place);
    // LET word = phrase, LET ... END and LET CLEAR (let_command.cpp).
    int runLet(std::span<const std::string> lines, std::size_t& index, const Place& place);
    // IMPORT file [AS name] [OVERWRITE] [HOLD] ... END (import_command.cpp).
    int runImport(std::span<const std::string> lines, std::size_t& index, const Place& place);
    // "? subject": what the engine holds (query_subjects.cpp).
    int runQuery(std::string_view subject, const Place& place);
    // LINK SET path, LINK name, LINK TALK and SCRIPT name (host_link.cpp).
    int runLinkLine(std::string_view verb, std::string_view arguments, const Place& place);

    RequestRunner& requests_;
    CommandRunner& commands_;
    EngineTerminal& terminal_;
    ShellChannel& shell_;
    std::vector<std::string> running_;        // full paths of the procedure files now running
    int depth_ = 0;                           // procedures now running, files or not
    bool breakTold_ = false;                  // the stop by a break has been told in this run
    std::optional<TableRequest> lastReport_;  // the last TABLE request that ran
    int32_t retcode_ = 0;                     // &RETCODE: the result of the last command line
    int32_t lastFailure_ = 0;                 // the message number of the last failure told
    bool readingLet_ = false;                 // the lines of a LET block are read as written
    std::string linkProfile_;                 // the host link profile taken up last (its path)
    std::string linkDevice_;                  // and its device
    // A running procedure: its lines as written, as read (variables replaced), its variables,
    // and whether a variable stopped it.
    struct Frame {
        std::span<const std::string> written;
        std::vector<std::string> read;
        std::vector<Parameter> variables;
        std::string_view name;
        bool stopped = false;
    };
    std::deque<Frame> frames_;  // a deque: a nested run keeps the frames below in place
};

}  // namespace zolva::engine
