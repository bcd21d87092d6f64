// ZVDUMMY and ZVHOT: the running procedure's name, the notices the engine does
// or does not pass to zolshell, and the report viewer's file.
#include "platform/engine/dummy_hot.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/usetab.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/wlib.h"
#include "platform/win/dos_find.h"
#include "platform/win/names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zolva::engine {
namespace {

std::string runningProcedure;

struct Viewer {
    bool open = false;
    bool styled = false;
    std::string path;
};

Viewer viewer;

// The text of a fixed field without its trailing blanks.
std::string_view used(std::string_view text)
{
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// Sends the terminal lines that follow to a new report file of the viewer.
void openViewerFile()
{
    const TerminalResult opened = setTerminalDestination(TerminalKind::viewer);
    if (!opened) {
        // A failed switch leaves standard output current, which carries the
        // session's answers: give the lines back to the session at once.
        setTerminalDestination(TerminalKind::sink);
        rtMessage(kViewerNotOpened, opened.error);
        return;
    }
    viewer.open = true;
    viewer.path = opened.path;
}

}  // namespace

void setRunningProcedure(std::string_view name)
{
    runningProcedure = std::string(name);
}

void MYNAME(std::span<char, 9> name)
{
    const win::PathParts parts = win::splitPath(win::trimBlanks(runningProcedure));
    const std::string base = win::upperCopy(parts.baseName);
    std::fill(name.begin(), name.end(), ' ');
    std::copy_n(base.begin(), std::min(base.size(), name.size()), name.begin());
}

void ZOLSEN(int32_t, std::string_view, std::span<const std::byte>) {}

void UAINT(int32_t)
{
    rtMessage(kReadRoutineNotAvailable, "UAINT");
    engineBlock<REQSTS>().setErrorByte(1);
}

void FRM_TYPE(int32_t length, std::span<const char> buffer)
{
    const auto count =
        static_cast<size_t>(std::clamp<int32_t>(length, 0, static_cast<int32_t>(buffer.size())));
    const std::string_view line(buffer.data(), count);
    if (shellChannel()) {
        // The status bar takes the text without the line-control character.
        wlShellText("SHELL STATBAR " + std::string(line.empty() ? line : line.substr(1)));
        return;
    }
    rtPutText(line);
}

void SETSSMODE(int16_t mode)
{
    viewer.styled = mode != 0;
}

bool viewerStyled()
{
    return viewer.styled;
}

void LAUNCHHOT(int16_t&)
{
    if (viewer.open || !terminalForwarding())
        return;
    openViewerFile();
}

void openScreenViewer()
{
    if (viewer.open || !terminalForwarding() || terminalDestination() != TerminalKind::sink)
        return;
    openViewerFile();
}

ViewerReport finishViewer()
{
    ViewerReport report;
    viewer.styled = false;
    if (!viewer.open)
        return report;
    viewer.open = false;
    report.opened = true;
    report.path = viewer.path;
    // Switching back to the session's sink finishes the file.
    const TerminalResult closed = setTerminalDestination(TerminalKind::sink);
    report.error = closed.error;
    std::error_code sizeError;
    if (report.error.empty() && std::filesystem::file_size(report.path, sizeError) == 0 && !sizeError) {
        std::filesystem::remove(report.path, sizeError);
        report.opened = false;
        report.path.clear();
        return report;
    }
    if (report.error.empty() && shellChannel())
        shellChannel()->sendShellCommand("OUTPUT WRITE REPORT FILE " + report.path);
    return report;
}

int32_t rtSessionQuery()
{
    return engineBlock<USETAB>().searchEnd() > 0 ? 1 : 0;
}

int32_t rtUseQuery(std::string_view name)
{
    const std::string wanted = win::upperCopy(used(name.substr(0, 8)));
    if (wanted.empty())
        return 0;
    const USETAB table = engineBlock<USETAB>();
    const int32_t count = std::min(table.searchEnd(), USETAB::kMaxEntries);
    for (int32_t j = 1; j <= count; ++j) {
        if (win::upperCopy(used(table.entry(j).databaseName())) == wanted)
            return 1;
    }
    return 0;
}

}  // namespace zolva::engine
