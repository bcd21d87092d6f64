// The procedure runner: finds and reads procedure files, recognises their
// commands and carries them out or hands them on.
#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure.h"

#include "platform/engine/define_files.h"
#include "platform/engine/file_encryption.h"
#include "platform/engine/hold_services.h"
#include "platform/engine/let_words.h"
#include "platform/engine/master_lookup.h"
#include "platform/engine/procedure_session.h"
#include "platform/engine/root_messages.h"
#include "platform/win/dos_find.h"
#include "platform/win/names.h"
#include "platform/win/text_lines.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace zolva::engine {

namespace {

// Runs procedures line by line. Files, sets of lines and single command lines all end in
// runProcedure, which pushes a Frame, lets readLine put variables and LET words into one line at a
// time, and gives that line to runLine. Block commands read the further lines they own through the
// same readLine and move index past them. An EX comes back through runNamed and runs on a new
// Frame. fail() tells the terminal what went wrong, and a failed line does not stop the procedure;
// a break or a variable without a value does.
std::string_view trimLeading(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && win::isBlank(text[start]))
        ++start;
    return text.substr(start);
}

// The first word of text (after its leading blanks) and what follows it.
struct Split {
    std::string_view word;
    std::string_view rest;
};

// Both parts view the text passed in, so that text must outlive them; collectTable even computes
// an offset from the address of a word. The rest keeps its leading blanks: "TABLE FILE CAR" gives
// "TABLE" and " FILE CAR". Text of blanks only gives two empty parts.
Split splitWord(std::string_view text)
{
    text = trimLeading(text);
    std::size_t end = 0;
    while (end < text.size() && !win::isBlank(text[end]))
        ++end;
    return {text.substr(0, end), text.substr(end)};
}

// One name or path argument: a word, or a text in double quotes that may hold
// blanks. error is set when the closing quote is missing.
struct Argument {
    std::string text;
    std::string_view rest;
    bool error = false;
};

// Quotes have no escape: the next double quote closes the text, and what follows it, even without
// a blank between, is the rest. Empty quotes give an empty text without an error, which takePath
// and execute then treat as a missing name.
Argument takeArgument(std::string_view text)
{
    text = trimLeading(text);
    if (!text.empty() && text.front() == '"') {
        const auto close = text.find('"', 1);
        if (close == std::string_view::npos)
            return {{}, {}, true};
        return {std::string(text.substr(1, close - 1)), text.substr(close + 1), false};
    }
    const Split split = splitWord(text);
    return {std::string(split.word), split.rest, false};
}

// What is wrong with the path of a DEL or a CD: added to the command's first
// path message (msg::kDelWithoutPath, msg::kCdWithoutPath) it gives its message.
enum class PathProblem : int32_t { missing = 0, quoteMissing = 1, textAfterQuote = 2 };

// The one path of DEL and CD: the whole rest of the line, or one quoted text.
// Nothing when the argument is missing or malformed; why is in problem.
std::optional<std::string> takePath(std::string_view text, PathProblem& problem)
{
    text = win::trimBlanks(text);
    if (text.empty()) {
        problem = PathProblem::missing;
        return std::nullopt;
    }
    if (text.front() != '"')
        return std::string(text);
    const Argument argument = takeArgument(text);
    if (argument.error) {
        problem = PathProblem::quoteMissing;
        return std::nullopt;
    }
    if (!win::trimBlanks(argument.rest).empty()) {
        problem = PathProblem::textAfterQuote;
        return std::nullopt;
    }
    if (argument.text.empty()) {
        problem = PathProblem::missing;
        return std::nullopt;
    }
    return argument.text;
}

// A remote block runs on a remote server, and this engine has none: the index past the block
// that begins at index (past its "-REMOTE END", or past the last line when it has none); any
// other -REMOTE line is a block of its own.
std::size_t remoteBlockEnd(std::span<const std::string> lines, std::size_t index)
{
    const auto isRemote = [&](std::size_t at, std::string_view word) {
        const Split split = splitWord(lines[at]);
        return win::equalsNoCase(split.word, "-REMOTE") && win::equalsNoCase(splitWord(split.rest).word, word);
    };
    if (!isRemote(index, "BEGIN"))
        return index + 1;
    // The lines ahead are looked at without readLine, so skipping a block asks for no variable
    // named in it.
    for (std::size_t at = index + 1; at < lines.size(); ++at)
        if (isRemote(at, "END"))
            return at + 1;
    return lines.size();
}

bool exists(const std::string& path)
{
    // symlink_status does not follow a link, so a link whose target is gone still exists here, and
    // DEL can refuse it as a link instead of reporting that there is no such file.
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// path with its last name found without regard to case when it is not there
// as written; nothing when neither is there.
std::optional<std::string> resolveNoCase(std::string_view written)
{
    std::string path = win::toForwardSlashes(written);
    if (exists(path))
        return path;
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const auto found = win::findNameNoCase(directory.empty() ? "." : directory, name);
    if (!found)
        return std::nullopt;
    return directory + *found;
}

bool isRegularFile(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The whole content of a file, or nothing with the reason in problem.
std::optional<std::string> readWholeFile(const std::string& path, std::string& problem)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        problem = std::strerror(errno);
        return std::nullopt;
    }
    std::string content;
    char buffer[8192];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        content.append(buffer, got);
    if (std::ferror(file.get())) {
        problem = std::strerror(errno);
        return std::nullopt;
    }
    // An encrypted procedure runs as its plain text.
    auto readable = readableText(std::move(content));
    if (!readable)
        problem = "THE ENCRYPTED FILE IS DAMAGED";
    return readable;
}

// An indented line of a request that begins with a minus sign and a digit or a point: a FOR
// row or an OR continuation that starts with a negative number, not a dialogue line.
bool carriesRequestText(std::string_view line)
{
    // The indentation decides: "  -5" is request text, while "-5" in the first column is a
    // dialogue line.
    if (line.empty() || !win::isBlank(line.front()))
        return false;
    const std::string_view text = trimLeading(line);
    return text.size() > 1 && text.front() == '-' &&
           (std::isdigit(static_cast<unsigned char>(text[1])) != 0 || text[1] == '.');
}

// A comma ends the word as a blank does, so sendToShell still recognises the answer word when a
// comma follows it directly.
bool isShellSeparator(char c)
{
    return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// The first character of messageLine's answer is dropped. That answer must not be empty, since
// substr(1) throws on an empty text.
std::string procedureMessage(int32_t number, std::string_view insert)
{
    return messageLine(number, insert).substr(1);
}

std::string linePlace(std::string_view procedure, int line)
{
    return " (LINE " + std::to_string(line) + " OF " + std::string(procedure) + ")";
}

int UnavailableCommandRunner::runCommand(const EngineCommand& command)
{
    terminal_.message(procedureMessage(msg::kCommandNotAvailable, command.verb) +
                      linePlace(command.procedure, command.firstLine));
    return kRunFailed;
}

// A name without a dot in its last part gets .ZEX, so DAILY is looked for as DAILY.ZEX and
// DAILY.TXT as written; a dot in the directory does not count. When the name has a directory, only
// that directory is searched.
std::optional<std::string> findProcedureFile(std::string_view name, const std::vector<std::string>& directories)
{
    const std::string path = win::toForwardSlashes(win::trimBlanks(name));
    const auto slash = path.rfind('/');
    std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    if (fileName.empty())
        return std::nullopt;
    if (fileName.find('.') == std::string::npos)
        fileName += ".ZEX";
    if (slash != std::string::npos) {
        const std::string directory = path.substr(0, slash + 1);
        const auto found = win::findNameNoCase(directory, fileName);
        if (found && isRegularFile(directory + *found))
            return directory + *found;
        return std::nullopt;
    }
    for (const auto& directory : directories) {
        const auto found = win::findNameNoCase(directory, fileName);
        if (!found)
            continue;
        std::string candidate = directory == "." ? *found : win::joinPath(directory, *found);
        if (isRegularFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> splitProcedureText(std::string_view text)
{
    // Text from the first 0x1A on, the DOS end of file mark, is not read. Without one, find gives
    // npos and substr keeps the whole text.
    return win::splitTextLines(text.substr(0, text.find('\x1A')));
}

ProcedureRunner::ProcedureRunner(RequestRunner& requests, CommandRunner& commands, EngineTerminal& terminal,
                                 ShellChannel& shell)
    : requests_(requests),
      commands_(commands),
      terminal_(terminal),
      shell_(shell)
{
}

// The number kept here is also the source of RETCODE: runProcedure takes it after a failed
// command. A message sent to the terminal directly leaves lastFailure_ alone.
void ProcedureRunner::fail(int32_t number, std::string_view insert, const Place& place)
{
    lastFailure_ = number;
    terminal_.message(procedureMessage(number, insert) + linePlace(place.procedure, place.line));
}

int ProcedureRunner::runFile(std::string_view name, std::span<const Parameter> parameters)
{
    return runNamed(name, nullptr, parameters);
}

int ProcedureRunner::runFileWithParameters(std::string_view text)
{
    return runPathWithParameters(text, nullptr);
}

int ProcedureRunner::runPathWithParameters(std::string_view text, const Place* caller)
{
    // Without a caller there is no line to name: the message goes out without a place and
    // lastFailure_ is left alone. runNamed does the same.
    const auto complain = [&](int32_t number, const std::string& insert) {
        if (caller)
            fail(number, insert, *caller);
        else
            terminal_.message(procedureMessage(number, insert));
        return kRunFailed;
    };
    // parameterStart is handed a test for whether a path finds a procedure file, so the split can
    // depend on the files present. npos means there are no parameters, and the whole text is the
    // name.
    const std::size_t start = parameterStart(
        text, [](std::string_view path) { return findProcedureFile(path, masterSearchPath()).has_value(); });
    if (start == std::string_view::npos)
        return runNamed(text, caller, {});
    std::string problem;
    const auto parameters = parseParameters(text.substr(start), problem);
    if (!parameters)
        return complain(msg::kExParametersNotUnderstood, problem);
    // A value is put into a single line of the procedure, and readLine keeps the result as one
    // line, so a value with a line end is refused here before anything runs.
    for (const Parameter& parameter : *parameters)
        if (holdsLineEnd(parameter.value))
            return complain(msg::kVariableValueLineEnd, parameter.name);
    return runNamed(text.substr(0, start), caller, *parameters);
}

int ProcedureRunner::runNamed(std::string_view name, const Place* caller, std::span<const Parameter> parameters)
{
    const auto complain = [&](int32_t number, const std::string& insert) {
        if (caller)
            fail(number, insert, *caller);
        else
            terminal_.message(procedureMessage(number, insert));
        return kRunFailed;
    };
    const std::string shown(win::trimBlanks(name));
    if (shown.empty())
        return complain(msg::kExWithoutName, {});
    if (depth_ >= kMaxProcedureDepth)
        return complain(msg::kExNestedTooDeep, std::to_string(kMaxProcedureDepth) + ": " + shown);
    // Procedures are looked for where master files are: here, then along ZOLPATH.
    const auto path = findProcedureFile(name, masterSearchPath());
    if (!path)
        return complain(msg::kProcedureNotFound, shown);
    std::error_code error;
    // The canonical path makes two spellings of one file equal, and it stays valid when a CD
    // changes the directory meanwhile, which a relative path would not. If it cannot be had, the
    // path as found has to serve.
    std::string identity = fs::weakly_canonical(*path, error).string();
    if (error)
        identity = *path;
    // Indirect calls are refused too: when A runs B, B cannot run A, since A stays in running_
    // until its runProcedure returns. Running the same file twice in a row is allowed.
    if (std::find(running_.begin(), running_.end(), identity) != running_.end())
        return complain(msg::kExAlreadyRunning, *path);
    std::string problem;
    const auto content = readWholeFile(*path, problem);
    if (!content)
        return complain(msg::kProcedureNotRead, *path + ": " + problem);
    const std::vector<std::string> lines = splitProcedureText(*content);
    // The frame keeps a span over lines, so lines has to outlive runProcedure. The push and the
    // pop enclose just that call, so the refusals above leave running_ unchanged.
    running_.push_back(identity);
    const int status = runProcedure(lines, *path, parameters);
    running_.pop_back();
    return status;
}

// Lines given directly have no file identity and are not entered in running_, so the depth is what
// bounds their nesting. They start without parameters, and a variable in them is asked for.
int ProcedureRunner::runLines(std::span<const std::string> lines, std::string_view name)
{
    if (depth_ >= kMaxProcedureDepth) {
        terminal_.message(
            procedureMessage(msg::kExNestedTooDeep, std::to_string(kMaxProcedureDepth) + ": " + std::string(name)));
        return kRunFailed;
    }
    return runProcedure(lines, name);
}

int ProcedureRunner::runCommandLine(std::string_view line)
{
    // The shell sends some commands with ESC in front, as if typed after it.
    if (!line.empty() && line.front() == '\x1B')
        line.remove_prefix(1);
    const std::string lines[] = {std::string(line)};
    return runLines(lines, "COMMAND LINE");
}

int ProcedureRunner::runProcedure(std::span<const std::string> written, std::string_view name,
                                  std::span<const Parameter> parameters)
{
    // This reference is used after called procedures have added and removed frames of their own,
    // so growing frames_ must not move the frames already in it.
    Frame& frame = frames_.emplace_back();
    frame.written = written;
    // read starts as a copy of the written lines and is replaced entry by entry as readLine gets
    // to them. Its size must not change, because the span below and the views taken from it stay
    // in use while the procedure runs.
    frame.read.assign(written.begin(), written.end());
    frame.variables.assign(parameters.begin(), parameters.end());
    frame.name = name;
    const std::span<const std::string> lines = frame.read;
    ++depth_;
    int status = kRunSucceeded;
    std::size_t index = 0;
    while (index < lines.size()) {
        // A break from zolshell stops the procedure, and every procedure that called it,
        // before its next line; it is told once.
        if (breakRequested()) {
            if (!breakTold_)
                fail(msg::kRequestStoppedByBreak, name, Place{name, static_cast<int>(index + 1)});
            breakTold_ = true;
            status = kRunFailed;
            break;
        }
        // Cleared before each line, so that the failure of an earlier one is not taken for this
        // line's.
        lastFailure_ = 0;
        if (!readLine(index)) {
            status = kRunFailed;
            break;
        }
        // Worked out before runLine, which moves index on. Blank lines and lines with a leading
        // minus sign leave RETCODE as it was, so a -TYPE after a command can still show that
        // command's result.
        const bool command = !trimLeading(lines[index]).starts_with("-") && !trimLeading(lines[index]).empty();
        const int lineStatus = runLine(lines, index, name);
        if (lineStatus != kRunSucceeded)
            status = kRunFailed;
        // A failed command gives the number of the last failure, or 8 when none was recorded. If a
        // procedure called by EX has a failing line followed by a good last one, the good line has
        // cleared lastFailure_, so the EX itself gives 8.
        if (command)
            retcode_ = lineStatus == kRunSucceeded ? 0 : (lastFailure_ != 0 ? lastFailure_ : 8);
        // A variable that got no value stops the procedure in the middle of a command.
        if (frame.stopped) {
            status = kRunFailed;
            break;
        }
    }
    frames_.pop_back();
    if (--depth_ == 0)
        breakTold_ = false;
    return status;
}

bool ProcedureRunner::readLine(std::size_t index)
{
    Frame& frame = frames_.back();
    const std::string& written = frame.written[index];
    // Comments are not read: a variable named in one is never asked for.
    if (frame.stopped || trimLeading(written).starts_with("-*")) {
        frame.read[index] = written;
        // For a comment this is true. After a stop it is false, so no further line is substituted
        // and nobody is asked again.
        return !frame.stopped;
    }
    const Place place{frame.name, static_cast<int>(index + 1)};
    // Variables go in first and LET words second, so a value may hold a LET word, but a variable
    // named in a phrase is not looked up. The work starts from the written line, not from an
    // earlier result, so a line read again gets the values of that moment.
    auto read = substituteVariables(written, [&](const std::string& name) { return variableValue(name, place); });
    if (!read) {
        frame.stopped = true;
        return false;
    }
    // LET words are replaced in every line but the LET statements' own.
    const bool letLine = win::equalsNoCase(splitWord(trimLeading(*read)).word, "LET");
    frame.read[index] = readingLet_ || letLine ? std::move(*read) : substituteLetWords(*read);
    return true;
}

// Parameters and answers already given share frame.variables, so a name is asked for once per
// procedure. A called procedure has a frame of its own and does not see the variables of its
// caller. RETCODE is tested first, so a parameter of that name cannot hide it.
std::optional<std::string> ProcedureRunner::variableValue(const std::string& name, const Place& place)
{
    if (name == "RETCODE")
        return std::to_string(retcode_);
    Frame& frame = frames_.back();
    for (const Parameter& variable : frame.variables)
        if (variable.name == name)
            return variable.value;
    ValueAnswer answer = terminal_.askValue(name);
    switch (answer.outcome) {
        case ValueAnswer::Outcome::given:
            if (holdsLineEnd(answer.value)) {
                fail(msg::kVariableValueLineEnd, name, place);
                return std::nullopt;
            }
            frame.variables.push_back({name, answer.value});
            return answer.value;
        case ValueAnswer::Outcome::cancelled:
            fail(msg::kVariableNotGiven, name, place);
            return std::nullopt;
        case ValueAnswer::Outcome::cannotAsk:
            break;
    }
    fail(msg::kVariableNobodyToAsk, name, place);
    return std::nullopt;
}

// Must leave index at the next line to run, or the loop in runProcedure would take the same line
// again. The block commands move it themselves; for the simple ones it moves before they run. text
// and split view the current line, so that line must stay unchanged until the command is done.
int ProcedureRunner::runLine(std::span<const std::string> lines, std::size_t& index, std::string_view name)
{
    const Place place{name, static_cast<int>(index + 1)};
    const std::string_view text = trimLeading(lines[index]);
    if (text.empty()) {
        ++index;
        return kRunSucceeded;
    }
    if (text.front() == '-') {
        // The block is skipped as a whole, so its inner lines do not run as local commands, and it
        // gives one message however long it is.
        if (win::equalsNoCase(splitWord(text).word, "-REMOTE")) {
            fail(msg::kRemoteBlockNotRun, {}, place);
            index = remoteBlockEnd(lines, index);
            return kRunFailed;
        }
        if (isControlLine(text))
            return runControlLine(lines, index, place);
        ++index;
        return runDialogueLine(text, place);
    }
    const Split split = splitWord(text);
    const std::string verb = win::upperCopy(split.word);
    // This comes before the command runs, so the last report is forgotten even when the command
    // then fails.
    if (changesWhatReportsRead(verb))
        lastReport_.reset();
    if (verb == "TABLE")
        return collectTable(lines, index, place);
    if (verb == "GRAPH")
        return collectGraph(lines, index, place);
    if (verb == "USE")
        return collectUse(lines, index, place);
    if (verb == "DEFINE")
        return collectDefine(lines, index, place);
    if (verb == "CREATE" || verb == "MODIFY" || verb == "REBUILD")
        return runDatabaseVerb(lines, index, place);
    if (verb == "JOIN")
        return runJoin(lines, index, place);
    if (verb == "LET")
        return runLet(lines, index, place);
    if (verb == "IMPORT")
        return runImport(lines, index, place);
    if (verb == "?" || verb.starts_with("?")) {
        ++index;
        return runQuery(verb == "?" ? split.rest : text.substr(1), place);
    }
    // A drive line ("C:") changes nothing: the engine has no drives.
    if (verb.size() == 2 && verb[1] == ':' && std::isalpha(static_cast<unsigned char>(verb[0])) &&
        win::trimBlanks(split.rest).empty()) {
        ++index;
        return kRunSucceeded;
    }
    // From here on a command takes just this one line. index is already past it, so the line
    // itself is lines[index - 1], while place still holds its own number.
    ++index;
    if (verb == "HELP") {
        const EngineCommand command{verb, {lines[index - 1]}, std::string(name), place.line};
        const int status = requests_.runHelp(command);
        if (status == kHelpNotAvailable)
            fail(msg::kCommandNotAvailable, split.word, place);
        return status == kRunSucceeded ? kRunSucceeded : kRunFailed;
    }
    if (verb == "SET" || verb == "FILEDEF") {
        const EngineCommand command{verb, {lines[index - 1]}, std::string(name), place.line};
        return commands_.runCommand(command) == kRunSucceeded ? kRunSucceeded : kRunFailed;
    }
    if (verb == "EX")
        return execute(split.rest, place);
    if (verb == "DEL")
        return deleteFile(split.rest, place);
    if (verb == "ENCRYPT" || verb == "DECRYPT")
        return encryptCommand(split.rest, place, verb == "ENCRYPT");
    if (verb == "DOS")
        return runDosCommand(split.rest, place);
    if (verb == "CD")
        return changeDirectory(split.rest, place);
    if (verb == "ZOLSHELL")
        return sendToShell(split.rest, place);
    if (verb == "PASS")
        return askPassword(split.rest, place);
    if (verb == "HOLD" || verb == "SAVE" || verb == "SAVB" || verb == "PCHOLD")
        return holdLastReport(text, place.procedure, place.line);
    if (verb == "CHECK")
        return checkCommand(split.rest, place);
    if (verb == "SQL")
        return runSqlCommand(split.rest, place);
    if (verb == "LINK" || verb == "SCRIPT")
        return runLinkLine(verb, split.rest, place);
    fail(msg::kUnknownCommand, split.word, place);
    return kRunFailed;
}

// CHECK STYLE name: the report library checks the sheet (procedure_library's checkStyle).
int ProcedureRunner::checkCommand(std::string_view arguments, const Place& place)
{
    const Split what = splitWord(arguments);
    if (!win::equalsNoCase(what.word, "STYLE")) {
        fail(msg::kUnknownCommand, "CHECK", place);
        return kRunFailed;
    }
    return requests_.checkStyle(splitWord(what.rest).word);
}

int ProcedureRunner::runDialogueLine(std::string_view line, const Place& place)
{
    // Tested before a word is split off, because the text of a comment may follow "-*" without a
    // blank.
    if (line.starts_with("-*"))
        return kRunSucceeded;
    const Split split = splitWord(line);
    const std::string verb = win::upperCopy(split.word);
    // Outside a block nothing is waiting to be run: the commands before it were carried out as
    // they were read.
    if (verb == "-RUN")
        return kRunSucceeded;
    if (verb == "-TYPE") {
        // The text starts one separator after the word, so its own leading
        // blanks are kept.
        std::string_view text = split.rest;
        if (!text.empty())
            text.remove_prefix(1);
        terminal_.putLine(text);
        return kRunSucceeded;
    }
    fail(msg::kUnknownCommand, split.word, place);
    return kRunFailed;
}

// Gathers the lines of a command through its END into block. True means it is complete and index
// is past the end line. False means the failure has been told, here or by readLine, and the caller
// must not run the block. status is only ever lowered to kRunFailed, so a failed dialogue line
// inside a complete block makes the command fail although the block still runs.
bool ProcedureRunner::collectBlock(std::span<const std::string> lines, std::size_t& index, const Place& place,
                                   bool endsAtRun, int32_t unended, int32_t unendedBeforeRun,
                                   std::vector<std::string>& block, int& status)
{
    block.push_back(lines[index]);
    for (++index; index < lines.size(); ++index) {
        if (!readLine(index)) {
            status = kRunFailed;
            return false;
        }
        const std::string_view text = trimLeading(lines[index]);
        if (!text.empty() && text.front() == '-' && !carriesRequestText(lines[index])) {
            // Dialogue lines are carried out as they are read, not sent on.
            if (win::equalsNoCase(splitWord(text).word, "-RUN")) {
                // The -RUN came before any END. Giving up here keeps the rest of the procedure
                // from being swallowed by the block, and the line after the -RUN runs as a command
                // again.
                fail(unendedBeforeRun, {}, place);
                ++index;
                return false;
            }
            const Place here{place.procedure, static_cast<int>(index + 1)};
            if (runDialogueLine(text, here) != kRunSucceeded)
                status = kRunFailed;
            continue;
        }
        block.push_back(lines[index]);
        const std::string verb = win::upperCopy(splitWord(text).word);
        // RUN ends a TABLE just as END does, but for USE, which passes false, it is a line like
        // any other.
        if (verb == "END" || (endsAtRun && verb == "RUN")) {
            ++index;
            return true;
        }
    }
    fail(unended, {}, place);
    return false;
}

int ProcedureRunner::collectTable(std::span<const std::string> lines, std::size_t& index, const Place& place)
{
    // This line stays unchanged while the block is gathered, as readLine replaces only lines after
    // it. That matters because name views it and is used again below.
    const std::string& first = lines[index];
    const Split table = splitWord(first);
    const Split file = splitWord(table.rest);
    const Split name = splitWord(file.rest);
    // A TABLE without FILE and a name is still gathered to its end; otherwise its lines would be
    // run one by one as commands, with further messages.
    const bool wellFormed = win::equalsNoCase(file.word, "FILE") && !name.word.empty();
    if (!wellFormed)
        fail(msg::kTableWithoutFileName, {}, place);

    TableRequest request;
    int status = kRunSucceeded;
    if (!collectBlock(lines, index, place, true, msg::kTableWithoutEnd, msg::kTableWithoutEndBeforeRun, request.lines,
                      status) ||
        !wellFormed)
        return kRunFailed;
    request.fileName = std::string(name.word);
    // The offset just past the file name: in "TABLE FILE CAR" the name starts at 11 and has 3
    // characters, so the value is 14. It fits request.lines[0] as well, which is a copy of that
    // line.
    request.filePhraseEnd = static_cast<std::size_t>(name.word.data() - first.data()) + name.word.size();
    request.procedure = std::string(place.procedure);
    request.firstLine = place.line;
    if (requests_.runTable(request) != kRunSucceeded) {
        status = kRunFailed;
        takePlantedCommand();
    } else {
        lastReport_ = std::move(request);
        if (runPlantedCommand(place) != kRunSucceeded)
            status = kRunFailed;
    }
    return status;
}

int ProcedureRunner::collectUse(std::span<const std::string> lines, std::size_t& index, const Place& place)
{
    EngineCommand command{"USE", {}, std::string(place.procedure), place.line};
    int status = kRunSucceeded;
    if (!collectBlock(lines, index, place, false, msg::kUseWithoutEnd, msg::kUseWithoutEndBeforeRun, command.lines,
                      status))
        return kRunFailed;
    if (commands_.runCommand(command) != kRunSucceeded)
        status = kRunFailed;
    return status;
}

int ProcedureRunner::collectDefine(std::span<const std::string> lines, std::size_t& index, const Place& place)
{
    EngineCommand command{"DEFINE", {lines[index]}, std::string(place.procedure), place.line};
    const Split define = splitWord(lines[index]);
    const Split file = splitWord(define.rest);
    const Split name = splitWord(file.rest);
    const Split option = splitWord(name.rest);
    ++index;
    int status = kRunSucceeded;
    if (win::equalsNoCase(option.word, "CLEAR")) {
        // The workbench follows a CLEAR with an END; other procedures may not.
        std::size_t next = index;
        // The lines ahead are only peeked at. If the next line that is not blank is an END, it and
        // the blanks before it go with the command; otherwise index stays where it is and those
        // lines run as usual.
        while (next < lines.size() && trimLeading(lines[next]).empty())
            ++next;
        if (next < lines.size() && win::equalsNoCase(splitWord(lines[next]).word, "END")) {
            command.lines.insert(command.lines.end(), lines.begin() + static_cast<std::ptrdiff_t>(index),
                                 lines.begin() + static_cast<std::ptrdiff_t>(next + 1));
            index = next + 1;
        }
    } else {
        bool ended = false;
        for (; index < lines.size() && !ended; ++index) {
            if (!readLine(index))
                return kRunFailed;
            const std::string_view text = trimLeading(lines[index]);
            const std::string verb = win::upperCopy(splitWord(text).word);
            // Only the dialogue lines proper: a line that begins with a minus sign may
            // carry on an expression.
            if (text.starts_with("-*") || verb == "-TYPE" || verb == "-RUN") {
                if (verb == "-RUN") {
                    fail(msg::kDefineWithoutEndBeforeRun, {}, place);
                    ++index;
                    return kRunFailed;
                }
                const Place here{place.procedure, static_cast<int>(index + 1)};
                if (runDialogueLine(text, here) != kRunSucceeded)
                    status = kRunFailed;
                command.lines.emplace_back();
                continue;
            }
            command.lines.push_back(lines[index]);
            ended = verb == "END";
        }
        if (!ended) {
            fail(msg::kDefineWithoutEnd, {}, place);
            return kRunFailed;
        }
    }
    if (commands_.runCommand(command) != kRunSucceeded)
        status = kRunFailed;
    return status;
}

int ProcedureRunner::execute(std::string_view arguments, const Place& place)
{
    const Argument name = takeArgument(arguments);
    if (name.error) {
        fail(msg::kExQuoteMissing, {}, place);
        return kRunFailed;
    }
    if (name.text.empty()) {
        fail(msg::kExWithoutName, {}, place);
        return kRunFailed;
    }
    std::string problem;
    const auto parameters = parseParameters(name.rest, problem);
    if (!parameters) {
        fail(msg::kExParametersNotUnderstood, problem, place);
        return kRunFailed;
    }
    for (const Parameter& parameter : *parameters)
        if (holdsLineEnd(parameter.value)) {
            fail(msg::kVariableValueLineEnd, parameter.name, place);
            return kRunFailed;
        }
    return runNamed(name.text, &place, *parameters);
}

int ProcedureRunner::encryptCommand(std::string_view arguments, const Place& place, bool encrypt)
{
    const std::string_view verb = encrypt ? "ENCRYPT" : "DECRYPT";
    PathProblem problem{};
    const auto written = takePath(arguments, problem);
    if (!written) {
        // The three messages from kEncryptWithoutName on must be numbered in the order of
        // PathProblem, as those of DEL and CD are.
        fail(msg::kEncryptWithoutName + static_cast<int32_t>(problem), verb, place);
        return kRunFailed;
    }
    const auto path = resolveNoCase(*written);
    if (!path || !isRegularFile(*path)) {
        fail(msg::kEncryptNoSuchFile, *written, place);
        return kRunFailed;
    }
    const EncryptionOutcome outcome = encryptFile(*path, encrypt);
    if (outcome.message != msg::kFileEncrypted && outcome.message != msg::kFileDecrypted) {
        fail(outcome.message, outcome.insert, place);
        return kRunFailed;
    }
    terminal_.message(procedureMessage(outcome.message, outcome.insert));
    return kRunSucceeded;
}

int ProcedureRunner::deleteFile(std::string_view arguments, const Place& place)
{
    PathProblem problem{};
    const auto written = takePath(arguments, problem);
    if (!written) {
        fail(msg::kDelWithoutPath + static_cast<int32_t>(problem), {}, place);
        return kRunFailed;
    }
    if (written->find_first_of("*?") != std::string::npos) {
        fail(msg::kDelMask, *written, place);
        return kRunFailed;
    }
    const auto path = resolveNoCase(*written);
    if (!path) {
        fail(msg::kDelNoSuchFile, *written, place);
        return kRunFailed;
    }
    std::error_code error;
    // The type is that of the name itself, not of what a link points to. The test is needed
    // because fs::remove would also take a link or an empty directory.
    const auto type = fs::symlink_status(*path, error).type();
    if (error || type != fs::file_type::regular) {
        const int32_t refusal = type == fs::file_type::directory ? msg::kDelDirectory
                                : type == fs::file_type::symlink ? msg::kDelLink
                                                                 : msg::kDelNotPlainFile;
        fail(refusal, *path, place);
        return kRunFailed;
    }
    // remove answers false without an error when the name is already gone, hence the fixed text.
    if (!fs::remove(*path, error) || error) {
        fail(msg::kDelFailed, *path + ": " + (error ? error.message() : "NOT REMOVED"), place);
        return kRunFailed;
    }
    return kRunSucceeded;
}

int ProcedureRunner::changeDirectory(std::string_view arguments, const Place& place)
{
    PathProblem problem{};
    const auto written = takePath(arguments, problem);
    if (!written) {
        fail(msg::kCdWithoutPath + static_cast<int32_t>(problem), {}, place);
        return kRunFailed;
    }
    const auto path = resolveNoCase(*written);
    std::error_code error;
    if (!path || !fs::is_directory(*path, error)) {
        fail(msg::kCdNoSuchDirectory, *written, place);
        return kRunFailed;
    }
    // This moves the whole process, not just this procedure: later relative names, and the "." at
    // the head of the search path, start from the new directory, in the calling procedures too.
    fs::current_path(*path, error);
    if (error) {
        fail(msg::kCdFailed, *path + ": " + error.message(), place);
        return kRunFailed;
    }
    return kRunSucceeded;
}

int ProcedureRunner::sendToShell(std::string_view command, const Place& place)
{
    command = trimLeading(command);
    if (command.empty()) {
        fail(msg::kShellLineWithoutCommand, {}, place);
        return kRunFailed;
    }
    // A procedure must not pass for the engine program in its own answers.
    const auto wordEnd = std::find_if(command.begin(), command.end(), isShellSeparator);
    const std::string_view first(command.begin(), wordEnd);
    if (win::equalsNoCase(first, kEngineAnswerWord)) {
        fail(msg::kShellLineAnswerWord, kEngineAnswerWord, place);
        return kRunFailed;
    }
    shell_.sendShellCommand(command);
    return waitForWorkbench(command, place);
}

int ProcedureRunner::askPassword(std::string_view arguments, const Place& place)
{
    // What follows PASS is not shown: it may be the password itself.
    if (!win::trimBlanks(arguments).empty()) {
        fail(msg::kPasswordNotChanged, "WORDS AFTER PASS ARE NOT TAKEN; THE PASSWORD IS ASKED FOR", place);
        return kRunFailed;
    }
    const PasswordAnswer answer = askForPassword();
    switch (answer.outcome) {
        case PasswordAnswer::Outcome::given:
            // An answer can also take the password away, so the message is chosen by whether one
            // is set now.
            terminal_.message(procedureMessage(enginePasswordSet() ? msg::kPasswordSet : msg::kPasswordCleared));
            return kRunSucceeded;
        // Declining is not a failure: the line succeeds and RETCODE becomes 0.
        case PasswordAnswer::Outcome::cancelled:
            terminal_.message(procedureMessage(msg::kPasswordNotChanged, "NOT GIVEN"));
            return kRunSucceeded;
        case PasswordAnswer::Outcome::noShell:
            break;
    }
    fail(msg::kPasswordNotChanged, "NO WORKBENCH TO ASK FOR IT", place);
    return kRunFailed;
}

}  // namespace zolva::engine
