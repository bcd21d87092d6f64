// The engine's data-file services: commands as 8-character word lists (FILEDEF, STATE), the
// FILEDEF query, FDEF, the DBF call, the file call and the binding of external routines.
#include "platform/engine/data_files.h"

#include "platform/engine/engine_commands.h"
#include "platform/engine/master_lookup.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/record_reader.h"
#include "platform/engine/root_messages.h"
#include "platform/win/dos_find.h"
#include "platform/win/names.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace zolva::engine {

namespace {

bool is(std::string_view word, std::string_view wanted)
{
    return win::equalsNoCase(word, wanted);
}

// The words of a command list up to its end word, without their blanks.
std::vector<std::string_view> commandWords(std::span<const std::string_view> words)
{
    // The words returned are views into the caller's text, so that text must outlive them.
    std::vector<std::string_view> out;
    for (std::string_view word : words) {
        word = win::trimBlanks(word);
        if (word == kCommandEnd)
            break;
        // Blank words are dropped, not kept as empty ones, so the indexes used by the commands
        // count only the filled words.
        if (!word.empty())
            out.push_back(word);
    }
    return out;
}

bool isPathLike(std::string_view name)
{
    // A single dot or slash is enough: "SALES.FTM" counts as a path, "SALES" as a name.
    return name.find_first_of("./\\") != std::string_view::npos;
}

// A FILEDEF of the name-type-mode form takes the file STATE finds when it exists elsewhere than
// in the working directory, so that a default definition reaches the sample files on ZOLPATH.
void placeByState(FileDefinition& definition, const std::vector<std::string_view>& w)
{
    // Counted from the command word, w[3] is the name and w[4] the type, so fewer than five words
    // cannot be the name-type form.
    if (w.size() < 5 || !is(w[2], "DISK") || isPathLike(w[3]))
        return;
    const std::string_view type = w[4];
    // An option word in the type's place means no type was given; the definition then keeps the
    // path the parser gave it.
    if (is(type, "RECFM") || is(type, "LRECL") || is(type, "APPEND"))
        return;
    // Without a mode, w[5] may be an option word such as RECFM; that does no harm, as stateFile
    // ignores its mode.
    const std::string_view mode = w.size() > 5 ? w[5] : std::string_view("*");
    if (const auto found = stateFile(w[3], type, mode))
        definition.path = *found;
}

int32_t runFiledef(const std::vector<std::string_view>& w)
{
    std::string line;
    for (std::string_view word : w) {
        if (!line.empty())
            line += ' ';
        line += word;
    }
    FiledefCommand filedef = parseFiledef(line);
    if (!filedef) {
        rtMessage(msg::kCommandRefused, filedef.error);
        return kCommandRefusedCode;
    }
    if (filedef.clear) {
        releaseFile(filedef.definition.ddname);
        return kCommandDone;
    }
    placeByState(filedef.definition, w);
    // Called for its effect on the reader, which must let go of its files before the definition
    // changes. The answer is dropped, since a file being defined need not exist yet. This has to
    // come before the move below, which gives the ddname away.
    rtFileCall(filedef.definition.ddname, 0);
    defineFile(std::move(filedef.definition));
    return kCommandDone;
}

}  // namespace

int32_t rtCommand(std::span<const std::string_view> words)
{
    const std::vector<std::string_view> w = commandWords(words);
    if (w.empty())
        return kCommandUnknown;
    if (is(w[0], "FILEDEF") || is(w[0], "FI"))
        return runFiledef(w);
    if (is(w[0], "STATE") || is(w[0], "ST")) {
        // STATE needs a name and a type; unlike a refused FILEDEF, this refusal issues no message.
        if (w.size() < 3)
            return kCommandRefusedCode;
        return stateFile(w[1], w[2], w.size() > 3 ? w[3] : std::string_view("*")) ? kCommandDone : kCommandFileNotFound;
    }
    return kCommandUnknown;
}

int32_t rtCommandText(std::string_view packedWords)
{
    std::vector<std::string_view> words;
    // The last word may be shorter than 8: a text of 20 characters gives words at 0, 8 and 16, the
    // last of 4 characters.
    for (size_t at = 0; at < packedWords.size(); at += 8)
        words.push_back(packedWords.substr(at, 8));
    return rtCommand(words);
}

std::optional<std::string> stateFile(std::string_view name, std::string_view type, std::string_view mode)
{
    (void)mode;
    name = win::trimBlanks(name);
    type = win::trimBlanks(type);
    if (name.empty() || type.empty() || isPathLike(name) || isPathLike(type))
        return std::nullopt;
    const std::string file = std::string(name) + "." + std::string(type);
    // The first directory in search order that holds a regular file wins; a match that is
    // something else, such as a directory, is passed over and the search goes on.
    for (const std::string& directory : masterSearchPath()) {
        if (const auto onDisk = win::findNameNoCase(directory, file)) {
            const std::string path = win::joinPath(directory, *onDisk);
            // With the error code, is_regular_file does not throw; a path it cannot examine counts
            // as not found.
            std::error_code ec;
            if (std::filesystem::is_regular_file(path, ec)) {
                const auto full = win::fullPath(path);
                return full ? *full : path;
            }
        }
    }
    return std::nullopt;
}

int32_t rtFiledefQuery(std::string_view ddname)
{
    const std::string_view name = win::trimBlanks(ddname);
    return !name.empty() && fileDefinition(name) ? 1 : 0;
}

std::optional<std::string> dataFilePath(std::string_view ddname)
{
    const std::string_view name = win::trimBlanks(ddname);
    if (name.empty())
        return std::nullopt;
    // A definition hides the default file: one for a device other than disk answers nothing and
    // does not fall back to type FTM.
    if (const auto definition = fileDefinition(name)) {
        if (definition->device != FileDevice::disk)
            return std::nullopt;
        return definition->path;
    }
    return stateFile(name, "FTM", "*");
}

int32_t FDEF(std::string_view ddname, std::string_view fileName, int32_t recordLength, std::string_view recordFormat)
{
    // "NAME TYPE [MODE]" becomes the words of a FILEDEF; a path stays one word.
    std::vector<std::string> parts{"FILEDEF", std::string(win::trimBlanks(ddname)), "DISK"};
    std::string_view rest = win::trimBlanks(fileName);
    while (!rest.empty()) {
        const size_t blank = rest.find(' ');
        parts.emplace_back(rest.substr(0, blank));
        // The remainder still starts with the blank just found, so the trim must remove it or the
        // loop would not advance.
        rest = blank == std::string_view::npos ? std::string_view{} : win::trimBlanks(rest.substr(blank));
    }
    const std::string_view format = win::trimBlanks(recordFormat);
    if (!format.empty()) {
        parts.emplace_back("RECFM");
        parts.emplace_back(format);
    }
    // A length of zero or less adds no LRECL. With all arguments given, SALES, "DATA FTM", 80 and
    // "FB" become FILEDEF SALES DISK DATA FTM RECFM FB LRECL 80.
    if (recordLength > 0) {
        parts.emplace_back("LRECL");
        parts.push_back(std::to_string(recordLength));
    }
    // The views are taken only once parts is complete, because a later insertion could move the
    // strings they point into.
    std::vector<std::string_view> words(parts.begin(), parts.end());
    return rtCommand(words);
}

void rtDbfFile(std::string_view ddname, std::string_view fileName, char, int32_t, char, int32_t, char, int32_t& status,
               int32_t& out)
{
    (void)fileName;
    rtMessage(msg::kDbfNotRead, win::trimBlanks(ddname));
    status = 1;
    out = 0;
}

int32_t rtFileCall(std::string_view ddname, int32_t status)
{
    (void)status;
    // This takes no ddname: it ends the files of the whole request, and does so even when the
    // ddname turns out to have no file.
    endRequestFiles();
    return dataFilePath(ddname) ? kCommandDone : kCommandFileNotFound;
}

int32_t LNKXTM(std::span<std::byte> slot, std::string_view routine)
{
    // A slot under 4 bytes is left untouched and answered with 1, without a message.
    if (slot.size() < 4)
        return 1;
    int32_t number = 0;
    // The routine name must match in upper case, unlike the command words, which match in either
    // case.
    if (win::trimBlanks(routine) == "BNYSRC")
        number = kRoutineBinarySearch;
    // Stored before the check, so an unknown name also wipes out an earlier binding. The byte copy
    // makes no demand on the slot's alignment, and boundRoutine reads it back the same way.
    std::memcpy(slot.data(), &number, 4);
    if (number == 0) {
        rtMessage(msg::kRoutineNotKnown, win::trimBlanks(routine));
        return 1;
    }
    return 0;
}

int32_t boundRoutine(std::span<const std::byte> slot)
{
    int32_t number = 0;
    // A slot too short to hold a number reads as 0, the same as one with nothing bound.
    if (slot.size() >= 4)
        std::memcpy(&number, slot.data(), 4);
    return number;
}

}  // namespace zolva::engine
