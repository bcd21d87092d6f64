// The plain report output: panel lines, heading lines, page ends, the table
// screen and the OFFLINE printer file.
#include "platform/engine/message_numbers.h"
#include "platform/engine/report_output.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setpar.h"
#include "platform/engine/engine_commands.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"

namespace zolva::engine {

namespace {

constexpr int32_t kPrinterActive = 2;

// One line of the current page kept for the later panels.
struct KeptLine {
    std::string text;
    PanelLine kind = PanelLine::sliced;
};

struct OutputState {
    bool offline = false;   // printer output started
    bool switched = false;  // ... and the terminal writes to the file
    TerminalKind previous = TerminalKind::standardOutput;
    bool lineFailed = false;  // the last line was refused (one message per run of failures)
    PanelLine lineKind = PanelLine::sliced;
    std::vector<int32_t> columnStarts;  // where the report's columns begin (0-based)
    // The report width and fixed width of the layout the column starts belong to: panels set up
    // in any other way are cut at the panel width.
    int32_t startsWidth = -1;
    int32_t startsFixed = -1;
    std::vector<KeptLine> page;  // lines of the current page, for panels 2 on
    int32_t longestRest = 0;     // the longest rest of a sliced line on the page
};

OutputState& state()
{
    static OutputState s;
    return s;
}

void setErrorByte()
{
    engineBlock<REQSTS>().setErrorByte(1);
}

// Writes one line through the terminal (to the printer file while printer
// output is active).
void putLine(std::string_view text)
{
    OutputState& s = state();
    if (rtPutText(text) == 0) {
        s.lineFailed = false;
        return;
    }
    if (!s.lineFailed) {
        rtMessage(msg::kLineNotWritten, terminalError());
        setErrorByte();
    }
    s.lineFailed = true;
}

// Starts printer output when the print pass made it active for this report.
void followPrinterMode()
{
    if (!state().offline && engineBlock<SETPAR>().offlineState() == kPrinterActive)
        rtOpenOffline();
}

struct Panels {
    int32_t count = 0;
    int32_t width = 0;
    int32_t fixed = 0;
    int32_t rest = 0;  // the report's width after the fixed part
};

Panels panels()
{
    const PAGCNT pagcnt = engineBlock<PAGCNT>();
    Panels p{pagcnt.panelCount(), pagcnt.panelRecordWidth(1), std::max(pagcnt.fixedWidth(), 0), pagcnt.reportWidth()};
    if (p.width <= 0)
        p.width = engineBlock<SETPAR>().panelWidth();
    if (p.width <= 0)
        p.count = 0;
    // A fixed part of the carriage control alone is none.
    if (p.fixed <= 1)
        p.fixed = 0;
    return p;
}

std::string_view tail(std::string_view text, size_t from)
{
    return from < text.size() ? text.substr(from) : std::string_view{};
}

void trimRight(std::string& text)
{
    while (text.size() > 1 && text.back() == ' ')
        text.pop_back();
}

// The part of a report line that panel k (from 0) prints: the fixed part
// (without one, the carriage control on the later panels), then the panel's
// slice of the rest. An ACROSS title line's later slices start with the
// title again.
std::string panelPart(std::string_view line, size_t k, const std::vector<int32_t>& starts, const Panels& p,
                      PanelLine kind)
{
    if (line.empty())
        return {};
    const size_t fixed = static_cast<size_t>(p.fixed);
    std::string part(line.substr(0, fixed > 0 ? std::min(fixed, line.size()) : (k > 0 ? 1 : 0)));
    const std::string_view rest = tail(line, fixed);
    const size_t from = k < starts.size() ? static_cast<size_t>(starts[k]) : rest.size();
    const size_t to = k + 1 < starts.size() ? static_cast<size_t>(starts[k + 1]) : rest.size();
    std::string slice(tail(rest, from).substr(0, to > from ? to - from : 0));
    if (kind == PanelLine::acrossTitle && k > 0) {
        const size_t at = line.find_first_not_of(' ', 1);
        if (at != std::string_view::npos && fixed + from >= at) {
            std::string title(line.substr(at));
            trimRight(title);
            if (slice.size() < title.size())
                slice.resize(title.size(), ' ');
            slice.replace(0, title.size(), title);
        }
    }
    if (!slice.empty() && part.size() < fixed)
        part.resize(fixed, ' ');
    part += slice;
    trimRight(part);
    return part;
}

std::string_view cut(int32_t length, std::string_view line)
{
    return line.substr(0, static_cast<size_t>(std::clamp<int32_t>(length, 0, static_cast<int32_t>(line.size()))));
}

void writeReportLine(int32_t length, std::string_view line, PanelLine kind)
{
    if (length < 0)
        return;
    followPrinterMode();
    const std::string_view text = cut(length, line);
    // Without panels (the common case) the line goes out as it is.
    if (engineBlock<PAGCNT>().panelCount() <= 1) {
        putLine(text);
        return;
    }
    const Panels p = panels();
    if (p.count <= 1) {
        putLine(text);
        return;
    }
    OutputState& s = state();
    std::string joined;
    if (kind == PanelLine::rest) {
        joined.assign(static_cast<size_t>(p.fixed), ' ');
        joined.append(text);
        kind = PanelLine::sliced;
        writeReportLine(static_cast<int32_t>(joined.size()), joined, kind);
        return;
    }
    if (kind == PanelLine::whole) {
        putLine(text);
    } else {
        const int32_t rest = static_cast<int32_t>(text.size()) - p.fixed;
        const std::vector<int32_t> starts = panelSliceStarts(std::max({p.rest, rest, 1}), p.width, p.fixed);
        putLine(panelPart(text, 0, starts, p, kind));
        s.longestRest = std::max(s.longestRest, rest);
    }
    s.page.push_back({std::string(text), kind});
}

}  // namespace

std::vector<int32_t> panelSliceStarts(int32_t restLength, int32_t panelWidth, int32_t fixedWidth)
{
    std::vector<int32_t> starts{0};
    if (panelWidth <= 0)
        return starts;
    const OutputState& s = state();
    const PAGCNT pag = engineBlock<PAGCNT>();
    static const std::vector<int32_t> none;
    const bool current = s.startsWidth == pag.reportWidth() && s.startsFixed == pag.fixedWidth();
    const std::vector<int32_t>& columns = current ? s.columnStarts : none;
    for (int32_t at = 0; at + panelWidth < restLength;) {
        int32_t next = at + panelWidth;
        // The last column that begins within the panel ends it.
        for (const int32_t column : columns) {
            const int32_t c = column - fixedWidth;
            if (c > at && c <= at + panelWidth)
                next = c;
            if (c > at + panelWidth)
                break;
        }
        // A column that begins exactly one panel width on needs no cut.
        starts.push_back(next);
        at = next;
    }
    return starts;
}

PanelLine setPanelLineKind(PanelLine kind)
{
    return std::exchange(state().lineKind, kind);
}

void setPanelColumnStarts(std::vector<int32_t> starts)
{
    // Lines still kept from a report that ended without its last page end go out first.
    if (!state().page.empty())
        TABPAG();
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    OutputState& s = state();
    s.columnStarts = std::move(starts);
    const PAGCNT pag = engineBlock<PAGCNT>();
    s.startsWidth = pag.reportWidth();
    s.startsFixed = pag.fixedWidth();
}

void TABPAN(int32_t length, std::string_view line, int32_t)
{
    writeReportLine(length, line, state().lineKind);
}

void HEDPAN(int32_t length, std::string_view line, int32_t)
{
    writeReportLine(length, line, PanelLine::whole);
}

void TABPAG()
{
    OutputState& s = state();
    const Panels p = panels();
    std::vector<KeptLine> page;
    page.swap(s.page);
    const int32_t longest = std::exchange(s.longestRest, 0);
    if (p.count <= 1 || page.empty())
        return;
    // The rest of the line as the widest line of the page has it: a line longer than the
    // report's width keeps what lies beyond in one more panel.
    const std::vector<int32_t> starts = panelSliceStarts(std::max({p.rest, longest, 1}), p.width, p.fixed);
    for (size_t k = 1; k < starts.size(); ++k) {
        bool first = true;
        for (const KeptLine& kept : page) {
            std::string part =
                kept.kind == PanelLine::whole ? kept.text : panelPart(kept.text, k, starts, p, kept.kind);
            if (part.empty())
                part = " ";
            // Each later panel starts a page of its own; within it no line ejects.
            part[0] = first ? '1' : (part[0] == '1' ? ' ' : part[0]);
            putLine(part);
            first = false;
        }
    }
}

void TABSCR(int32_t length, std::string_view text, int32_t mode)
{
    if (length <= 0) {
        rtLineEnd();
        return;
    }
    if (mode == 1)
        putLine(cut(length, text));
}

std::string offlineDefaultPath()
{
    return "OFFLINE.PRN";
}

std::string offlinePath()
{
    const std::optional<FileDefinition> definition = fileDefinition("OFFLINE");
    if (!definition || definition->device == FileDevice::printer)
        return offlineDefaultPath();
    if (definition->device == FileDevice::terminal)
        return {};
    return definition->path;
}

int32_t rtOpenOffline()
{
    OutputState& s = state();
    if (s.offline)
        return 0;
    const std::string path = offlinePath();
    s.offline = true;
    s.switched = false;
    if (path.empty())
        return 0;  // OFFLINE is the terminal
    const TerminalKind previous = terminalDestination();
    const TerminalResult result = setTerminalDestination(TerminalKind::printerFile, path);
    if (!result) {
        // The report's lines stay on the terminal, and printer output counts as started, so that
        // the next line does not try the file again: one message for the report.
        setTerminalDestination(previous);
        rtMessage(msg::kPrinterFile, result.error);
        setErrorByte();
        return msg::kPrinterFile;
    }
    s.previous = previous;
    s.switched = true;
    return 0;
}

int32_t rtCloseOffline()
{
    OutputState& s = state();
    if (!s.offline)
        return 0;
    s.offline = false;
    // Printer output stays asked for; the next report starts it again.
    SETPAR setpar = engineBlock<SETPAR>();
    if (setpar.offlineState() == kPrinterActive)
        setpar.setOfflineState(1);
    if (!s.switched)
        return 0;
    s.switched = false;
    // Finishing the printer file writes it (temporary file and rename).
    const TerminalResult result = setTerminalDestination(s.previous);
    if (!result) {
        rtMessage(msg::kPrinterFile, result.error);
        setErrorByte();
        return msg::kPrinterFile;
    }
    return 0;
}

bool offlineActive()
{
    return state().offline;
}

}  // namespace zolva::engine
