// The request runner over libzvtable.so: loads the library, prepares the
// shared blocks and the word reader for one request, calls TABCTL and reads
// the error byte, refusing what it cannot run so no request passes for run.
#include "platform/engine/message_numbers.h"
#include "platform/engine/procedure_library.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/sspageblock.h"
#include "platform/engine/database_files.h"
#include "platform/engine/dummy_hot.h"
#include "platform/engine/report_headings.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/settings.h"
#include "platform/engine/wlib.h"
#include "platform/win/names.h"

#include <utility>

namespace zolva::engine {
namespace {

constexpr std::string_view kLibraryModule = "ZVTABLE";
constexpr std::string_view kLibraryFile = "libzvtable.so";
constexpr int16_t kViewerDriverKind = 4;

// TABCTL must never be entered while it runs; the engine is single-threaded,
// so a flag is enough.
bool requestRunning = false;

// The output driver kind of a styled report: PostScript (2) for printer output when
// OFFLINE-FMT is STYLED and a style sheet is named, the Windows kind (4) for the viewer when
// ONLINE-FMT is STYLED, a style sheet is named and the viewer takes the output, else none.
int16_t styledDriverKind()
{
    const auto styled = [](std::string_view name) { return settingValue(name).value_or("") == "STYLED"; };
    if (settingValue("STYLESHEET").value_or("").empty())
        return 0;
    if (engineBlock<SETPAR>().offlineState() != 0)
        return styled("OFFLINE-FMT") ? 2 : 0;
    return styled("ONLINE-FMT") && terminalForwarding() ? kViewerDriverKind : 0;
}

// The library's styled heading exports, for the heading formatter.
void findHeadingEntries(win::HMODULE module)
{
    StyledHeadingEntries entries;
    entries.init = reinterpret_cast<void* (*)()>(win::GetProcAddress(module, "SSHDINIT"));
    entries.text = reinterpret_cast<decltype(entries.text)>(win::GetProcAddress(module, "SSHDTEXT"));
    entries.data = reinterpret_cast<decltype(entries.data)>(win::GetProcAddress(module, "SSHDDATA"));
    entries.end = reinterpret_cast<decltype(entries.end)>(win::GetProcAddress(module, "SSHDEND"));
    entries.panelLine = reinterpret_cast<decltype(entries.panelLine)>(win::GetProcAddress(module, "SSHDPN"));
    entries.zvvb = reinterpret_cast<decltype(entries.zvvb)>(win::GetProcAddress(module, "ZVVB"));
    entries.spot = reinterpret_cast<decltype(entries.spot)>(win::GetProcAddress(module, "SSHDSPOT"));
    setStyledHeadingEntries(entries.complete() ? entries : StyledHeadingEntries{});
}

}  // namespace

LibraryRequestRunner::LibraryRequestRunner(EngineTerminal& terminal, std::string directory)
    : terminal_(terminal),
      directory_(std::move(directory))
{
}

LibraryRequestRunner::LibraryRequestRunner(EngineTerminal& terminal, LibraryEntries entries)
    : terminal_(terminal),
      entries_(entries)
{
}

LibraryRequestRunner::~LibraryRequestRunner()
{
    if (module_)
        win::FreeLibrary(module_);
}

void LibraryRequestRunner::refuse(const TableRequest& request, const std::string& why)
{
    terminal_.message(procedureMessage(msg::kTableRequestNotRun, why) +
                      linePlace(request.procedure, request.firstLine));
}

bool LibraryRequestRunner::load(const TableRequest& request)
{
    const std::string why = loadLibrary();
    if (!why.empty())
        refuse(request, why);
    return why.empty();
}

std::string LibraryRequestRunner::loadLibrary()
{
    if (entries_.zvtable && entries_.tabctl)
        return {};
    win::ModuleLoad loaded = win::LoadLibrary(kLibraryModule, directory_);
    if (!loaded)
        return std::string(kLibraryFile) + " CANNOT BE LOADED: " + loaded.error;
    void* zvtable = win::GetProcAddress(loaded.handle, "ZVTABLE");
    void* tabctl = win::GetProcAddress(loaded.handle, "TABCTL");
    if (!zvtable || !tabctl) {
        const std::string missing = !zvtable && !tabctl ? "ZVTABLE AND TABCTL" : !zvtable ? "ZVTABLE" : "TABCTL";
        // Let go of a library that cannot serve, so that the next request
        // loads it afresh.
        win::FreeLibrary(loaded.handle);
        return std::string(kLibraryFile) + " HAS NO ENTRY POINT " + missing;
    }
    module_ = loaded.handle;
    entries_.zvtable = reinterpret_cast<int32_t (*)(int16_t, int16_t)>(zvtable);
    entries_.tabctl = reinterpret_cast<void (*)()>(tabctl);
    entries_.helpct = reinterpret_cast<void (*)()>(win::GetProcAddress(loaded.handle, "HELPCT"));
    entries_.holpar = reinterpret_cast<void (*)(const int16_t*, const int16_t*, int16_t*)>(
        win::GetProcAddress(loaded.handle, "HOLPAR"));
    findHeadingEntries(loaded.handle);
    return {};
}

int LibraryRequestRunner::runTable(const TableRequest& request)
{
    if (!load(request))
        return kRunFailed;
    if (requestRunning) {
        refuse(request, "A TABLE REQUEST IS RUNNING ALREADY");
        return kRunFailed;
    }
    if (entries_.zvtable(0, 0) != 1) {
        refuse(request, std::string(kLibraryFile) + " HAS NOT REGISTERED ITS BLOCK TABLE");
        return kRunFailed;
    }
    // NAME.FIELD: the indexed view of database NAME through the index of its root field FIELD.
    const std::string named = win::upperCopy(win::trimBlanks(request.fileName));
    const size_t dot = named.find('.');
    const std::string fileName = named.substr(0, dot);
    if (dot != std::string::npos && (dot + 1 == named.size() || named.find('.', dot + 1) != std::string::npos)) {
        refuse(request, "FILE NAME AND INDEXED FIELD MUST BE NAME.FIELD: " + request.fileName);
        return kRunFailed;
    }
    if (fileName.empty() || fileName.size() > 8) {
        refuse(request, "FILE NAME MUST HAVE 1 TO 8 CHARACTERS: " + request.fileName);
        return kRunFailed;
    }
    requestRunning = true;
    const int status = run(request);
    requestRunning = false;
    return status;
}

int LibraryRequestRunner::run(const TableRequest& request)
{
    const std::string named = win::upperCopy(win::trimBlanks(request.fileName));
    const size_t dot = named.find('.');
    engineBlock<FLDTAB>().setFileName(named.substr(0, dot));
    setIndexedView(dot == std::string::npos ? std::string() : named.substr(dot + 1));
    engineBlock<OUTKND>().setOutputKind(OUTKND::kScreen);
    REQSTS status = engineBlock<REQSTS>();
    status.setErrorByte(0);
    setRequestText(request.lines, 0, request.filePhraseEnd);
    return callTabctl(request);
}

int LibraryRequestRunner::holdAgain(const TableRequest& last, std::string_view command)
{
    if (!load(last))
        return kRunFailed;
    // A report without records kept nothing to write again: the request runs again, so that the
    // held file is the empty one its ON TABLE phrase would write, not none at all.
    if (entries_.holpar == nullptr || engineBlock<RETCNT>().recordsRetrieved() == 0)
        return kReoutputNotAvailable;
    if (requestRunning) {
        refuse(last, "A TABLE REQUEST IS RUNNING ALREADY");
        return kRunFailed;
    }
    const std::string line(win::trimBlanks(command));
    const std::string verb = win::upperCopy(line.substr(0, line.find(' ')));
    // HOLD, SAVE, SAVB, PCHOLD: the kind HOLPAR takes, the hold code and the MISSING default
    // that the request's ON TABLE phrase would set (none for PCHOLD).
    const int16_t kind = verb == "SAVE" ? 1 : verb == "SAVB" ? 2 : verb == "PCHOLD" ? 3 : 0;
    static constexpr int16_t kCodes[] = {2, 3, 4, 29};
    static constexpr int32_t kMissing[] = {1, 0, 0, -1};
    TableRequest request = last;
    request.lines = {line};
    request.filePhraseEnd = verb.size();
    REQSTS status = engineBlock<REQSTS>();
    status.setErrorByte(0);
    setRequestText(request.lines, 0, request.filePhraseEnd);
    HOLDBLK hold = engineBlock<HOLDBLK>();
    HLDNAM names = engineBlock<HLDNAM>();
    hold.setHoldFormatCode(kCodes[kind]);
    if (kMissing[kind] >= 0)
        names.setMissingFlag(kMissing[kind]);
    names.setHoldName("ZOL$HOLD");
    OUTKND output = engineBlock<OUTKND>();
    // The options are a command's: taken after the report on the screen.
    output.setCommandContext(OUTKND::kScreen);
    const int16_t mode = 0;
    int16_t optionStatus = 0;
    requestRunning = true;
    entries_.holpar(&kind, &mode, &optionStatus);
    requestRunning = false;
    if (status.errorByte() != 0)
        return kRunFailed;
    // A database load (FORMAT ZOLVA, a target) is set up by the request's own parse: that request
    // runs again.
    if (hold.zolvaLoadFlag() == 1 || hold.targetType() != -1)
        return kReoutputNotAvailable;
    output.setOutputKind(OUTKND::kFile);
    requestRunning = true;
    const int result = callTabctl(request);
    requestRunning = false;
    return result;
}

int LibraryRequestRunner::callTabctl(const TableRequest& request)
{
    REQSTS status = engineBlock<REQSTS>();
    setRunningProcedure(request.procedure);
    const KeptSettings kept = keptSettings();
    SSPAGEBLOCK page = engineBlock<SSPAGEBLOCK>();
    const int16_t driverKind = styledDriverKind();
    page.setDefaultKindNoLen(driverKind);
    page.setDefaultKindLen(driverKind);
    // The viewer takes a styled report whole and pages it by its sheet: no page length.
    SETPAR settings = engineBlock<SETPAR>();
    const int32_t pageLength = settings.pageLength();
    const int32_t viewerOutput = settings.viewerOutput();
    if (driverKind == kViewerDriverKind) {
        settings.setViewerOutput(1);
        settings.setPageLength(0);
    }
    // Under the workbench a report on the screen goes to the viewer.
    if (!request.rowsOnly)
        openScreenViewer();
    rtTakeFailureAtEnd();
    entries_.tabctl();
    const bool failedAtEnd = rtTakeFailureAtEnd();
    settings.setPageLength(pageLength);
    settings.setViewerOutput(viewerOutput);

    const ViewerReport viewer = finishViewer();
    restoreKeptSettings(kept);
    if (!viewer.error.empty())
        terminal_.message(procedureMessage(msg::kReportFileNotWritten, viewer.error) +
                          linePlace(request.procedure, request.firstLine));
    return status.errorByte() != 0 || failedAtEnd || !viewer.error.empty() ? kRunFailed : kRunSucceeded;
}

}  // namespace zolva::engine
