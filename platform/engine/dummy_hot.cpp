// ZVDUMMY and ZVHOT: the running procedure's name, the notices the engine does
// or does not pass to zolshell, and the report viewer's file.
#include "platform/engine/dummy_hot.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/usetab.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/wlib.h"
#include "platform/styletab/font_table.h"
#include "platform/win/directories.h"
#include "platform/win/dos_find.h"
#include "platform/win/names.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <system_error>

#include <unistd.h>

namespace zolva::engine {
namespace {

std::string runningProcedure;

struct Viewer {
    bool open = false;
    bool styled = false;
    std::string path;
};

Viewer viewer;

// The styled report under way: its lines are kept until HSEOR writes the file
// whole, header first, so that a file the workbench is told of is complete.
struct StyledViewer {
    bool open = false;   // a display line came
    bool ended = false;  // HSEOR wrote the file
    std::optional<StyledReportHeader> header;
    std::string body;
    uint32_t lines = 0;
    std::set<int16_t> fonts;  // the font numbers of the text records
    bool newPage = false;     // the next line starts a page
    std::string path;
    std::string error;
};

StyledViewer styled;

// The viewer keeps no more than the report window reads.
constexpr size_t kMaxStyledBytes = 64 * 1024 * 1024;

void styledFailure(std::string why)
{
    if (styled.error.empty())
        styled.error = std::move(why);
}

// The fonts the text records use and the header does not name: their family and the file
// of its regular face, as the style library gave the numbers.
void addStyleLibraryFonts(StyledReportHeader& header, const std::set<int16_t>& used)
{
    for (const int16_t number : used) {
        const bool named = std::any_of(header.fonts.begin(), header.fonts.end(),
                                       [number](const StyledReportFont& font) { return font.number == number; });
        const styletab::StyleFont* font = named ? nullptr : styletab::SGETFONTFROMNUM(number);
        if (font == nullptr)
            continue;
        const std::optional<styletab::FontFace> face = styletab::fontFace(font->family, 400, false);
        header.fonts.push_back({number, font->family, face ? face->file : std::string()});
    }
}

// A styled report takes the viewer from the plain report file that was opened
// for the request: its lines so far (the request's messages) go to the session
// as the lines that follow do, and the file goes.
void handOverPlainViewer()
{
    if (!viewer.open || terminalDestination() != TerminalKind::viewer)
        return;
    const std::string plainPath = viewer.path;
    setTerminalDestination(TerminalKind::sink);
    std::ifstream in(plainPath, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    ::unlink(plainPath.c_str());
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + from, end - from);
        std::string shown = " ";
        if (line.starts_with('\f')) {
            shown = "1";
            line.remove_prefix(1);
        }
        rtPutText(shown.append(line));
        from = end + 1;
    }
    viewer.path.clear();
}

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
        rtMessage(msg::kViewerNotOpened, opened.error);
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
    rtMessage(msg::kRoutineNotAvailable, "UAINT");
    engineBlock<REQSTS>().setErrorByte(1);
}

void FRM_TYPE(int32_t length, std::span<const char> buffer)
{
    const auto count = static_cast<size_t>(std::clamp<int32_t>(length, 0, static_cast<int32_t>(buffer.size())));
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

void ADDTOHOT(int32_t length, const char* line, int16_t firstWord, int16_t secondWord)
{
    if (!terminalForwarding() || styled.ended)
        return;
    std::string_view bytes;
    if (line != nullptr && length > 0)
        bytes = std::string_view(line, static_cast<size_t>(length));
    if (!styled.open) {
        styled.open = true;
        handOverPlainViewer();
    }
    // A carriage-control character may lead the records; "1" starts a page.
    if (!bytes.empty() &&
        (bytes.front() == '1' || bytes.front() == ' ' || bytes.front() == '0' || bytes.front() == '+')) {
        styled.newPage = styled.newPage || bytes.front() == '1';
        bytes.remove_prefix(1);
    }
    if (bytes.empty())
        return;
    const DecodedLine decoded = decodeDisplayLine(bytes);
    if (!decoded.error.empty()) {
        styledFailure("display line " + std::to_string(styled.lines + 1) + " holds " + decoded.error);
        return;
    }
    if (styled.body.size() + bytes.size() > kMaxStyledBytes) {
        styledFailure("the styled report passes the viewer's " + std::to_string(kMaxStyledBytes) + " bytes");
        return;
    }
    for (const DisplayRecord& record : decoded.records)
        if (record.isText())
            styled.fonts.insert(record.font);
    styled.body += encodeStyledReportLine({styled.newPage, firstWord, secondWord, std::string(bytes)});
    styled.newPage = false;
    ++styled.lines;
}

void HSEOR()
{
    if (!styled.open || styled.ended)
        return;
    styled.ended = true;
    if (!styled.error.empty()) {
        styled.body.clear();
        return;
    }
    win::PrivateFile file = win::createUniquePrivateFile("report-");
    if (!file) {
        styledFailure(file.error());
        styled.body.clear();
        return;
    }
    StyledReportHeader header = styled.header ? *styled.header : viewerPageHeader();
    addStyleLibraryFonts(header, styled.fonts);
    const bool written = file.write(encodeStyledReportHeader(header)) && file.write(styled.body) &&
                         file.write(encodeStyledReportEnd(styled.lines));
    const std::string writeError = file.error();
    const bool closed = file.close();
    styled.body.clear();
    styled.body.shrink_to_fit();
    if (!written || !closed) {
        ::unlink(file.path().c_str());
        styledFailure((written ? file.error() : writeError) + "; the report file was removed");
        return;
    }
    styled.path = file.path();
}

void NHSEOR() {}

StyledReportHeader viewerPageHeader()
{
    const SSPAGEBLOCK page = engineBlock<SSPAGEBLOCK>();
    StyledReportHeader header;
    header.pageSize = static_cast<int16_t>(page.pageSize());
    header.orientation = page.orientation() == 1 ? 1 : 0;
    const auto points = [](int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, 1, 32767)); };
    // The page block's page is the sheet less its margins.
    if (page.pageWidth() > 0 && page.pageHeight() > 0) {
        header.sheetWidth = points(page.pageWidth() + page.leftMargin() + page.rightMargin());
        header.sheetHeight = points(page.pageHeight() + page.topMargin() + page.bottomMargin());
    } else if (header.orientation == 1) {
        std::swap(header.sheetWidth, header.sheetHeight);
    }
    header.topMargin = page.topMargin();
    header.bottomMargin = page.bottomMargin();
    header.leftMargin = page.leftMargin();
    header.rightMargin = page.rightMargin();
    return header;
}

void setViewerReportHeader(StyledReportHeader header)
{
    styled.header = std::move(header);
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
    if (styled.open) {
        // A request that stopped before the driver's end still shows what it wrote.
        HSEOR();
        StyledViewer ended = std::move(styled);
        styled = StyledViewer{};
        if (viewer.open && terminalDestination() == TerminalKind::viewer)
            handOverPlainViewer();
        viewer.open = false;
        viewer.path.clear();
        report.opened = true;
        report.styled = true;
        report.error = ended.error;
        if (!report.error.empty() && !ended.path.empty())
            ::unlink(ended.path.c_str());
        if (!report.error.empty())
            return report;
        report.path = ended.path;
        if (shellChannel())
            shellChannel()->sendShellCommand("OUTPUT WRITE REPORT FILE " + report.path);
        return report;
    }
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
