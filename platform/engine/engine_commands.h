// The engine commands a procedure hands to the engine program: SET on the
// settings blocks, FILEDEF into the file table the record reader reads by
// ddname, USE into the USE table, and DEFINE FILE (define_files.h).
#pragma once

#include "platform/engine/procedure.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// Where a ddname is allocated.
enum class FileDevice { disk, terminal, printer };

// One FILEDEF of the file table.
struct FileDefinition {
    std::string ddname;  // in upper case, at most 8 characters
    FileDevice device = FileDevice::disk;
    std::string path;          // disk: the file's absolute path
    bool fixed = false;        // RECFM F or FB: fixed-length records
    int32_t recordLength = 0;  // LRECL; 0 when not given
    bool append = false;       // disk: APPEND
    bool lower = false;        // terminal: LOWER
};

// A FILEDEF command read from its line:
//   FILEDEF ddname DISK path [RECFM F|FB|V|VB] [LRECL n] [APPEND]
//   FILEDEF ddname DISK name type [mode] [options]   (the file name.type here;
//                                                      the mode is not used)
//   FILEDEF ddname TERMINAL|TERM [LOWER]
//   FILEDEF ddname PRINTER
//   FILEDEF ddname CLEAR                             (releases the ddname)
// FI stands for FILEDEF; words are compared without regard to case; a path
// with blanks is written in double quotes; a closing "????????" word (the
// engine's own command lists end so) is passed over. A relative path is taken
// from the working directory of the moment; an existing file is found without
// regard to the case of its name.
struct FiledefCommand {
    FileDefinition definition;
    bool clear = false;
    std::string error;  // why the line was refused; empty when it was read

    explicit operator bool() const { return error.empty(); }
};
FiledefCommand parseFiledef(std::string_view line);

// The definition of a ddname (its case not counted); nothing when none.
std::optional<FileDefinition> fileDefinition(std::string_view ddname);

// Every definition, in the order of the ddnames.
std::vector<FileDefinition> fileDefinitions();

// Enters a definition, replacing the ddname's earlier one.
void defineFile(FileDefinition definition);

// Releases a ddname; false when it had no definition.
bool releaseFile(std::string_view ddname);

// One database file of the USE list, in the order of the USE table.
struct UseFile {
    std::string path;  // the file's absolute path
    std::string key;   // the name searched: the AS name, else the file's name
    bool newFile = false;
    bool readOnly = false;
    std::string server;  // ON server: the data source of a server master's table; path is then its name
};

// The USE list in force: entry j of USETAB is element j - 1.
const std::vector<UseFile>& useFiles();

// A USE command from its "USE [CLEAR | ADD | REPLACE]" line to its END:
//   file [AS master] [NEW | READ]    one a line (the first may follow USE or its action word)
//   master [AS master] ON source     a server master's table on that data source
// CLEAR (also a bare USE) replaces the list, ADD appends to it, REPLACE puts
// each file in the place of the entry of the same key, or appends it. The
// list holds at most 20 files; a file must exist unless it is NEW; its name
// and the AS name take at most 8 characters. Fills USETAB: per entry the usable word 1, the key, the file name
// and the database name (in upper case), file mode "A" and the extension as
// the access-method suffix; the counters +12 and +20 with the number of
// entries, the current position and USEIDX's current entry 0. Answers why the
// command was refused (nothing changed then), or an empty text.
std::string runUseCommand(std::span<const std::string> lines);

// The command runner of the engine program: SET, FILEDEF and USE as above,
// DEFINE FILE as runDefineFile (define_files.h); any other command is refused.
// A refused command issues its message with the place of its line (for DEFINE
// FILE the line at fault) and answers kRunFailed; nothing of it is taken.
class EngineCommandRunner final : public CommandRunner {
public:
    explicit EngineCommandRunner(EngineTerminal& terminal) : terminal_(terminal) {}
    int runCommand(const EngineCommand& command) override;

private:
    int refuse(const EngineCommand& command, const std::string& text);

    EngineTerminal& terminal_;
};

}  // namespace zolva::engine
