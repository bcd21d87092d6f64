// The request runner over libzvtable.so: loads the library, finds its entry
// points and refuses what it cannot run, so no request passes for run.
#include "platform/engine/procedure_library.h"

#include <utility>

namespace zolva::engine {
namespace {

constexpr std::string_view kLibraryModule = "ZVTABLE";
constexpr std::string_view kLibraryFile = "libzvtable.so";

}  // namespace

LibraryRequestRunner::LibraryRequestRunner(EngineTerminal& terminal, std::string directory)
    : terminal_(terminal), directory_(std::move(directory))
{
}

LibraryRequestRunner::~LibraryRequestRunner()
{
    if (module_)
        win::FreeLibrary(module_);
}

void LibraryRequestRunner::refuse(const TableRequest& request, const std::string& why)
{
    terminal_.message("TABLE REQUEST NOT RUN: " + why + linePlace(request.procedure, request.firstLine));
}

bool LibraryRequestRunner::load(const TableRequest& request)
{
    if (module_)
        return true;
    win::ModuleLoad loaded = win::LoadLibrary(kLibraryModule, directory_);
    if (!loaded) {
        refuse(request, std::string(kLibraryFile) + " CANNOT BE LOADED: " + loaded.error);
        return false;
    }
    void* zvtable = win::GetProcAddress(loaded.handle, "ZVTABLE");
    void* tabctl = win::GetProcAddress(loaded.handle, "TABCTL");
    if (!zvtable || !tabctl) {
        const std::string missing = !zvtable && !tabctl ? "ZVTABLE AND TABCTL"
                                    : !zvtable          ? "ZVTABLE"
                                                        : "TABCTL";
        refuse(request, std::string(kLibraryFile) + " HAS NO ENTRY POINT " + missing);
        // Let go of a library that cannot serve, so that the next request
        // loads it afresh.
        win::FreeLibrary(loaded.handle);
        return false;
    }
    module_ = loaded.handle;
    zvtable_ = zvtable;
    tabctl_ = tabctl;
    return true;
}

int LibraryRequestRunner::runTable(const TableRequest& request)
{
    if (!load(request))
        return kRunFailed;
    // TABCTL reads the request through the word reader and the shared blocks
    // that the engine program fills; until those are set up it must not be
    // called, and the request is refused rather than reported as run. The
    // call, once made here, runs one request at a time: TABCTL is never
    // re-entered.
    refuse(request, "THE ENGINE'S REQUEST SET-UP IS NOT IN PLACE");
    return kRunFailed;
}

}  // namespace zolva::engine
