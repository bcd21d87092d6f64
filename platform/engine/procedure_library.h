// The request runner of the engine program: hands each TABLE request to the
// report engine library libzvtable.so, loaded from the program's directory.
#pragma once

#include "platform/engine/procedure.h"
#include "platform/win/modules.h"

#include <cstdint>
#include <string>

namespace zolva::engine {

// The library's entry points that the runner calls.
struct LibraryEntries {
    int32_t (*zvtable)(int16_t a, int16_t b) = nullptr;  // ZVTABLE: into wlModuleCall
    void (*tabctl)() = nullptr;                          // TABCTL: runs one request
    void (*helpct)() = nullptr;                          // HELPCT: the HELP command
    // HOLPAR: the HOLD options, here of a HOLD command (mode 0)
    void (*holpar)(const int16_t* kind, const int16_t* mode, int16_t* status) = nullptr;
};

// Runs each TABLE request through TABCTL, one at a time:
//   1. loads libzvtable.so by absolute path on the first request and keeps it
//      loaded (its load registers the library's block table) and finds its
//      entry points ZVTABLE and TABCTL;
//   2. asks the library, through ZVTABLE(0, 0), whether its table holds the
//      engine's blocks;
//   3. puts the file name, in upper case, in FLDTAB +44, output kind 1
//      (screen) in OUTKND word 0, and clears the error byte of REQSTS;
//   4. gives the word reader the request's lines, positioned after the file
//      name, and MYNAME the procedure's name;
//   5. calls TABCTL, never while a request runs;
//   6. closes the viewer's report file when the request opened one, puts back
//      the settings that ON TABLE SET may have changed outside SETPAR and
//      SETOPT (the library puts those two back itself), and hands the terminal
//      lines on in a shell session (wlib.h);
//   7. answers kRunFailed when the request left the error byte set (the
//      library issued its messages), kRunSucceeded otherwise.
// A request is refused, with a message and a failure, while the library or an
// entry point is missing, while the library's table is not registered, and
// when the file name is empty or longer than 8 characters.
class LibraryRequestRunner final : public RequestRunner {
public:
    // directory: where libzvtable.so lies; empty for the program's own.
    explicit LibraryRequestRunner(EngineTerminal& terminal, std::string directory = {});
    // Runs requests through entry points at hand instead of loading the
    // library (a library the caller loaded itself).
    LibraryRequestRunner(EngineTerminal& terminal, LibraryEntries entries);
    ~LibraryRequestRunner() override;
    LibraryRequestRunner(const LibraryRequestRunner&) = delete;
    LibraryRequestRunner& operator=(const LibraryRequestRunner&) = delete;

    int runTable(const TableRequest& request) override;
    // A HOLD command after a report: HOLPAR reads its options in command mode, and TABCTL,
    // called for output kind 16, writes the report it kept to the held file (no parse, no
    // retrieval, no sort). A database load (FORMAT ZOLVA, a target) is not written so: the
    // request runs again.
    int holdAgain(const TableRequest& last, std::string_view command) override;
    // The HELP command (help_command.cpp): the words after HELP go to the
    // word reader and HELPCT reads them. A help file that cannot be shown
    // (message 158) makes the command fail.
    int runHelp(const EngineCommand& command) override;
    // Runs the library's SSCSTY over the name (check_style.cpp).
    int checkStyle(std::string_view name) override;

private:
    bool load(const TableRequest& request);
    // Loads the library and finds its entry points; why it could not, or empty.
    std::string loadLibrary();
    int run(const TableRequest& request);
    // Calls TABCTL for the request prepared in the blocks, with the viewer and the kept settings
    // around it; the run's result.
    int callTabctl(const TableRequest& request);
    void refuse(const TableRequest& request, const std::string& why);

    EngineTerminal& terminal_;
    std::string directory_;
    win::HMODULE module_ = nullptr;
    LibraryEntries entries_;
};

}  // namespace zolva::engine
