// The engine commands of a procedure: SET through the settings, FILEDEF into
// the file table, USE into the USE table, DEFINE FILE into the virtual fields,
// each checked whole before it is taken.
#include "platform/engine/engine_commands.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/useidx.h"
#include "engine/blocks/usetab.h"
#include "platform/engine/define_files.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/settings.h"
#include "platform/win/dos_find.h"
#include "platform/win/names.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>

namespace zolva::engine {
namespace {

// Longest ddname, USE file name and AS name the parsers below let through: eight characters pass,
// nine are refused.
constexpr size_t kNameLength = 8;

// The words of a command line: runs of characters between blanks, or a text
// in double quotes (without them).
std::vector<std::string> words(std::string_view line)
{
    // A quote opens a quoted word only where a word starts: AB"C D" gives the two words AB"C and
    // D". Blanks inside a quoted word are kept, and "" gives an empty word.
    std::vector<std::string> out;
    size_t at = 0;
    while (true) {
        while (at < line.size() && win::isBlank(line[at]))
            ++at;
        if (at >= line.size())
            break;
        if (line[at] == '"') {
            const size_t close = line.find('"', at + 1);
            // Without a closing quote the word takes the rest of the line; at then becomes size +
            // 1, which the >= test above still takes as the end.
            const size_t end = close == std::string_view::npos ? line.size() : close;
            out.emplace_back(line.substr(at + 1, end - at - 1));
            at = end + 1;
            continue;
        }
        const size_t start = at;
        while (at < line.size() && !win::isBlank(line[at]))
            ++at;
        out.emplace_back(line.substr(start, at - start));
    }
    return out;
}

bool is(std::string_view word, std::string_view wanted)
{
    return win::equalsNoCase(word, wanted);
}

// The absolute path of a file named in a command, with an existing file's
// name as it is on disk; nothing for a path no Linux file can have.
std::optional<std::string> filePath(std::string_view given)
{
    // A path ending in a slash names a directory, so it is refused along with one that fullPath
    // cannot form.
    const auto full = win::fullPath(given);
    if (!full || full->ends_with('/'))
        return std::nullopt;
    const auto slash = full->rfind('/');
    // For /data the last slash is at 0 and the plain cut would leave an empty directory, so the
    // root is named outright; /a/b gives /a.
    const std::string directory = slash == 0 ? "/" : full->substr(0, slash);
    if (const auto onDisk = win::findNameNoCase(directory, full->substr(slash + 1)))
        return win::joinPath(directory, *onDisk);
    // No entry of that name in any case: the path stays as given, so a file still to be made can
    // be named.
    return full;
}

// Keyed by the ddname in upper case, so every find, insert and erase must fold the case first. The
// map lives from its first use until the program ends.
std::map<std::string, FileDefinition>& fileTable()
{
    static std::map<std::string, FileDefinition> table;
    return table;
}

// The order of the elements matters: writeUseTable numbers the USETAB entries by it.
std::vector<UseFile>& useList()
{
    static std::vector<UseFile> list;
    return list;
}

// Tells readDisk where the words of the file name end and the options begin. A file whose type is
// one of these words therefore needs the dotted form, such as X.LRECL.
bool isFileOption(std::string_view word)
{
    return is(word, "RECFM") || is(word, "LRECL") || is(word, "APPEND");
}

// The disk part of a FILEDEF after its DISK word; false with error set when
// the words cannot be read.
bool readDisk(const std::vector<std::string>& w, size_t at, FiledefCommand& out)
{
    FileDefinition& d = out.definition;
    if (at >= w.size()) {
        out.error = "FILEDEF DISK WITHOUT A FILE: " + d.ddname;
        return false;
    }
    std::string file = w[at++];
    // The name-type-mode form of the engine's own commands.
    if (at < w.size() && !isFileOption(w[at])) {
        // A first word with a dot or slash is already a whole path, so a further word that is no
        // option is an error. Otherwise MYFILE DATA A becomes MYFILE.DATA and the A is passed
        // over.
        if (file.find_first_of("./\\") != std::string::npos) {
            out.error = "FILEDEF OPTION NOT KNOWN: " + w[at];
            return false;
        }
        file += "." + w[at++];
        if (at < w.size() && !isFileOption(w[at]))
            ++at;
    }
    // Options may come in any order; when RECFM or LRECL is repeated, the last value stands.
    while (at < w.size()) {
        const std::string& option = w[at++];
        if (is(option, "APPEND")) {
            d.append = true;
        } else if (is(option, "RECFM")) {
            // A missing format becomes an empty text, which the test below refuses, so front() has
            // a character to read.
            const std::string format = at < w.size() ? win::upperCopy(w[at++]) : std::string();
            if (format != "F" && format != "FB" && format != "V" && format != "VB") {
                out.error = "RECFM MUST BE F, FB, V OR VB: " + d.ddname;
                return false;
            }
            d.fixed = format.front() == 'F';
        } else if (is(option, "LRECL")) {
            const std::string length = at < w.size() ? w[at++] : std::string();
            int32_t n = 0;
            // The whole word must be digits in range: 80X stops before its end, 99999999999
            // overflows int32_t, and 0 or 70000 parse but fail the limits. All are refused with
            // the same text.
            const auto [end, failed] = std::from_chars(length.data(), length.data() + length.size(), n);
            if (length.empty() || failed != std::errc() || end != length.data() + length.size() || n < 1 || n > 65535) {
                out.error = "LRECL MUST BE A NUMBER FROM 1 TO 65535: " + d.ddname;
                return false;
            }
            d.recordLength = n;
        } else {
            out.error = "FILEDEF OPTION NOT KNOWN: " + option;
            return false;
        }
    }
    // The path is resolved after the options, so d.path is set only for a line that was read to
    // its end.
    const auto path = filePath(win::toForwardSlashes(file));
    if (!path) {
        out.error = "FILE PATH CANNOT BE USED: " + file;
        return false;
    }
    d.path = *path;
    return true;
}

// One file line of a USE command, from its word at.
std::optional<UseFile> readUseFile(const std::vector<std::string>& w, size_t at, std::string& error)
{
    // Reads the options first, because ON decides whether the name is a master or a file on disk.
    // On refusal the reason goes to error and the caller gets nothing.
    UseFile file;
    const std::string& name = w[at++];
    while (at < w.size()) {
        const std::string& option = w[at++];
        // AS or ON as the last word has no value to take; it falls through to the last branch and
        // is reported as an unknown option.
        if (is(option, "AS") && at < w.size()) {
            file.key = win::upperCopy(w[at++]);
        } else if (is(option, "ON") && at < w.size()) {
            file.server = w[at++];
        } else if (is(option, "NEW")) {
            file.newFile = true;
        } else if (is(option, "READ")) {
            file.readOnly = true;
        } else {
            error = "USE OPTION NOT KNOWN: " + option;
            return std::nullopt;
        }
    }
    if (file.newFile && file.readOnly) {
        error = "USE FILE CANNOT BE BOTH NEW AND READ: " + name;
        return std::nullopt;
    }
    if (!file.server.empty()) {
        // A server master's table: no file of the engine's, found by its master's name.
        if (file.newFile || name.find_first_of("./\\") != std::string::npos || name.size() > kNameLength) {
            error = "USE ON A SERVER NAMES A MASTER OF 1 TO 8 CHARACTERS, WITHOUT NEW: " + name;
            return std::nullopt;
        }
        // For a server's table the path field holds just the master's name. The return below comes
        // before the disk checks, since there is no file to look for.
        file.path = win::upperCopy(name);
        if (file.key.empty())
            file.key = file.path;
        if (file.key.size() > kNameLength) {
            error = "USE AS NAME LONGER THAN 8 CHARACTERS: " + file.key;
            return std::nullopt;
        }
        return file;
    }
    const auto path = filePath(win::toForwardSlashes(name));
    if (!path) {
        error = "USE FILE PATH CANNOT BE USED: " + name;
        return std::nullopt;
    }
    file.path = *path;
    // The length limit applies to the name without directory and extension: /data/car.dat gives
    // CAR, three characters.
    const std::string base = win::upperCopy(win::splitPath(file.path).baseName);
    if (base.empty() || base.size() > kNameLength) {
        error = "USE FILE NAME MUST HAVE 1 TO 8 CHARACTERS: " + name;
        return std::nullopt;
    }
    if (file.key.empty())
        file.key = base;
    if (file.key.size() > kNameLength) {
        error = "USE AS NAME LONGER THAN 8 CHARACTERS: " + file.key;
        return std::nullopt;
    }
    // The overload with an error code does not throw; a path that cannot be examined counts as not
    // found. NEW skips the test, so a NEW file may or may not exist.
    std::error_code ignored;
    if (!file.newFile && !std::filesystem::is_regular_file(file.path, ignored)) {
        error = "USE FILE NOT FOUND: " + name;
        return std::nullopt;
    }
    return file;
}

// Rewrites the table from the whole list. The caller must keep files within USETAB::kMaxEntries,
// which runUseCommand checks before calling.
void writeUseTable(const std::vector<UseFile>& files)
{
    USETAB table = engineBlock<USETAB>();
    table.clear();
    for (size_t i = 0; i < files.size(); ++i) {
        const win::PathParts parts = win::splitPath(files[i].path);
        const std::string base = win::upperCopy(parts.baseName);
        // The extension carries its leading dot, so .dat gives DAT. A server's table has a bare
        // name as path and gets an empty suffix.
        std::string suffix = win::upperCopy(parts.extension.empty() ? "" : parts.extension.substr(1));
        // Table entries count from 1: element 0 of the list becomes entry 1.
        USETAB::Entry entry = table.entry(static_cast<int32_t>(i + 1));
        // No access stamp: the switch to the file checks none (entry 1 has no stamp bytes).
        if (i > 0)
            entry.setAccessStamp("");
        entry.setUsable(1);
        entry.setKey(files[i].key);
        entry.setFileName(base);
        entry.setFileMode("A");
        entry.setDatabaseName(base);
        entry.setAccessSuffix(suffix);
    }
    const auto count = static_cast<int32_t>(files.size());
    table.setSearchEnd(count);
    table.setPartCount(count);
    // Positions kept from the former list could point at a different file or past the end, so both
    // go back to 0.
    table.setCurrentPosition(0);
    engineBlock<USEIDX>().setCurrentEntry(0);
}

}  // namespace

// Works word by word and returns at the first fault. The definition may be partly filled by then,
// so callers test the result before they use it.
FiledefCommand parseFiledef(std::string_view line)
{
    FiledefCommand out;
    std::vector<std::string> w = words(line);
    // Removed before the words are counted, so the closing word is not mistaken for a ddname,
    // device or option.
    if (!w.empty() && w.back() == "????????")
        w.pop_back();
    if (w.empty() || !(is(w[0], "FILEDEF") || is(w[0], "FI"))) {
        out.error = "NOT A FILEDEF COMMAND: " + std::string(win::trimBlanks(line));
        return out;
    }
    if (w.size() < 2) {
        out.error = "FILEDEF WITHOUT A DDNAME";
        return out;
    }
    FileDefinition& d = out.definition;
    d.ddname = win::upperCopy(w[1]);
    if (d.ddname.size() > kNameLength) {
        out.error = "DDNAME LONGER THAN 8 CHARACTERS: " + w[1];
        return out;
    }
    if (w.size() < 3) {
        out.error = "FILEDEF WITHOUT A DEVICE: " + d.ddname;
        return out;
    }
    const std::string& device = w[2];
    if (is(device, "CLEAR")) {
        out.clear = true;
    } else if (is(device, "TERMINAL") || is(device, "TERM")) {
        d.device = FileDevice::terminal;
        // LOWER counts only as the word right after the device.
        d.lower = w.size() > 3 && is(w[3], "LOWER");
    } else if (is(device, "PRINTER")) {
        d.device = FileDevice::printer;
    } else if (is(device, "DISK")) {
        // The answer can be dropped here because readDisk puts its reason in out.error, which is
        // what the caller tests.
        readDisk(w, 3, out);
    } else {
        out.error = "FILEDEF DEVICE NOT KNOWN: " + device;
    }
    return out;
}

// Hands out a copy, so the answer stays valid after the ddname is redefined or released.
std::optional<FileDefinition> fileDefinition(std::string_view ddname)
{
    const auto& table = fileTable();
    const auto found = table.find(win::upperCopy(win::trimBlanks(ddname)));
    if (found == table.end())
        return std::nullopt;
    return found->second;
}

std::vector<FileDefinition> fileDefinitions()
{
    std::vector<FileDefinition> out;
    for (const auto& [ddname, definition] : fileTable())
        out.push_back(definition);
    return out;
}

void defineFile(FileDefinition definition)
{
    definition.ddname = win::upperCopy(definition.ddname);
    // The key is copied out first, because the definition itself is moved from in the call below.
    std::string key = definition.ddname;
    fileTable().insert_or_assign(std::move(key), std::move(definition));
}

bool releaseFile(std::string_view ddname)
{
    return fileTable().erase(win::upperCopy(win::trimBlanks(ddname))) > 0;
}

// Refers to the live list: the next accepted USE command changes what the caller sees and
// invalidates references to its elements.
const std::vector<UseFile>& useFiles()
{
    return useList();
}

// Works in three steps: read every line into given, merge into a copy of the list, then put the
// copy in force and write USETAB. A return before the last step leaves both the list and the table
// untouched.
std::string runUseCommand(std::span<const std::string> lines)
{
    enum class Action { clear, add, replace };
    Action action = Action::clear;
    std::vector<UseFile> given;
    bool ended = false;
    for (size_t i = 0; i < lines.size() && !ended; ++i) {
        const std::vector<std::string> w = words(lines[i]);
        size_t at = 0;
        if (i == 0) {
            if (w.empty() || !is(w[0], "USE"))
                return "NOT A USE COMMAND: " + std::string(win::trimBlanks(lines[i]));
            at = 1;
            // The action word may be followed by a file on the same line.
            if (at < w.size() && (is(w[at], "CLEAR") || is(w[at], "ADD") || is(w[at], "REPLACE"))) {
                action = is(w[at], "ADD") ? Action::add : is(w[at], "REPLACE") ? Action::replace : Action::clear;
                ++at;
            }
        }
        // Passes over blank lines, and also a first line that holds only USE and its action word.
        if (at >= w.size())
            continue;
        if (is(w[at], "END")) {
            ended = true;
            continue;
        }
        std::string error;
        auto file = readUseFile(w, at, error);
        if (!file)
            return error;
        given.push_back(std::move(*file));
    }

    // CLEAR merges into an empty list, the other actions into a copy of the present one.
    std::vector<UseFile> list = action == Action::clear ? std::vector<UseFile>{} : useList();
    for (UseFile& file : given) {
        // Plain comparison is enough, since readUseFile leaves each key in upper case. Under
        // REPLACE the search also sees files added earlier by this command, so a repeated key
        // replaces its first mention; ADD and CLEAR keep both.
        const auto same = std::find_if(list.begin(), list.end(), [&](const UseFile& f) { return f.key == file.key; });
        if (action == Action::replace && same != list.end())
            *same = std::move(file);
        else
            list.push_back(std::move(file));
    }
    // Tested after the merge, because replaced entries do not lengthen the list: 18 entries and 3
    // added make 21 and are refused, while 18 and 3 replaced stay 18.
    if (list.size() > static_cast<size_t>(USETAB::kMaxEntries))
        return "MORE THAN 20 FILES IN THE USE LIST";
    useList() = std::move(list);
    writeUseTable(useList());
    return {};
}

int EngineCommandRunner::refuse(const EngineCommand& command, const std::string& text)
{
    terminal_.message(text + linePlace(command.procedure, command.firstLine));
    return kRunFailed;
}

// Each branch checks its command before taking it, and a refusal ends in a message and kRunFailed.
int EngineCommandRunner::runCommand(const EngineCommand& command)
{
    const std::string verb = win::upperCopy(command.verb);
    if (verb == "SET") {
        const SetOutcome outcome = setCommand(command.lines.empty() ? std::string_view{} : command.lines.front());
        if (outcome)
            return kRunSucceeded;
        // The message line without its line-control character.
        return refuse(command, messageLine(outcome.message, outcome.insert).substr(1));
    }
    if (verb == "FILEDEF") {
        // A command without lines is parsed as an empty line, which parseFiledef refuses, so no
        // separate test is needed.
        const FiledefCommand filedef = parseFiledef(command.lines.empty() ? std::string_view{} : command.lines.front());
        if (!filedef)
            return refuse(command, filedef.error);
        // Releasing a ddname that has no definition still succeeds; the answer of releaseFile is
        // not used.
        if (filedef.clear)
            releaseFile(filedef.definition.ddname);
        else
            defineFile(filedef.definition);
        return kRunSucceeded;
    }
    if (verb == "USE") {
        const std::string error = runUseCommand(command.lines);
        return error.empty() ? kRunSucceeded : refuse(command, error);
    }
    if (verb == "DEFINE") {
        const DefineFileOutcome outcome = runDefineFile(command.lines);
        if (outcome)
            return kRunSucceeded;
        // The place is the line at fault, not the command's first.
        terminal_.message(procedureMessage(outcome.message, outcome.insert) +
                          linePlace(command.procedure, command.firstLine + static_cast<int>(outcome.line)));
        return kRunFailed;
    }
    return refuse(command, procedureMessage(msg::kCommandNotAvailable, command.verb));
}

}  // namespace zolva::engine
