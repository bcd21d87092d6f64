// The request runner of the engine program: hands each TABLE request to the
// report engine library libzvtable.so, loaded from the program's directory.
#pragma once

#include "platform/engine/procedure.h"
#include "platform/win/modules.h"

#include <string>

namespace zolva::engine {

// Loads libzvtable.so by absolute path on the first request and keeps it
// loaded; finds its entry points ZVTABLE and TABCTL. A request is refused,
// with a message and a failure, while the library or an entry point is
// missing, or while the engine program cannot yet prepare the request.
class LibraryRequestRunner final : public RequestRunner {
public:
    // directory: where libzvtable.so lies; empty for the program's own.
    explicit LibraryRequestRunner(EngineTerminal& terminal, std::string directory = {});
    ~LibraryRequestRunner() override;
    LibraryRequestRunner(const LibraryRequestRunner&) = delete;
    LibraryRequestRunner& operator=(const LibraryRequestRunner&) = delete;

    int runTable(const TableRequest& request) override;

private:
    bool load(const TableRequest& request);
    void refuse(const TableRequest& request, const std::string& why);

    EngineTerminal& terminal_;
    std::string directory_;
    win::HMODULE module_ = nullptr;
    void* zvtable_ = nullptr;  // ZVTABLE: the library's call into the engine's module table
    void* tabctl_ = nullptr;   // TABCTL: runs one TABLE request
};

}  // namespace zolva::engine
