// The plain report output: panel lines, heading lines, page ends, the table
// screen and the OFFLINE printer file.
#include "platform/engine/report_output.h"

#include <algorithm>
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

constexpr int32_t kMessagePrinterFile = 10610;
constexpr int32_t kMessageLineNotWritten = 10611;
constexpr int32_t kPrinterActive = 2;

// One line of the current page kept for the later panels.
struct KeptLine {
  std::string text;
  bool heading = false;  // a heading line: every panel repeats it whole
};

struct OutputState {
  bool offline = false;           // printer output started
  bool switched = false;          // ... and the terminal writes to the file
  TerminalKind previous = TerminalKind::standardOutput;
  bool lineFailed = false;        // the last line was refused (one message per run of failures)
  std::vector<KeptLine> page;     // lines of the current page, for panels 2 on
};

OutputState& state() {
  static OutputState s;
  return s;
}

void setErrorByte() { engineBlock<REQSTS>().setErrorByte(1); }

// Writes one line through the terminal (to the printer file while printer
// output is active).
void putLine(std::string_view text) {
  OutputState& s = state();
  if (rtPutText(text) == 0) {
    s.lineFailed = false;
    return;
  }
  if (!s.lineFailed) {
    rtMessage(kMessageLineNotWritten, terminalError());
    setErrorByte();
  }
  s.lineFailed = true;
}

// Starts printer output when the print pass made it active for this report.
void followPrinterMode() {
  if (!state().offline && engineBlock<SETPAR>().offlineState() == kPrinterActive) rtOpenOffline();
}

struct Panels {
  int32_t count = 0;
  int32_t width = 0;
  int32_t fixed = 0;
};

Panels panels() {
  const PAGCNT pagcnt = engineBlock<PAGCNT>();
  Panels p{pagcnt.panelCount(), pagcnt.panelRecordWidth(1), pagcnt.fixedWidth()};
  if (p.width <= 0) p.width = engineBlock<SETPAR>().panelWidth();
  if (p.width <= 0) p.count = 0;
  return p;
}

// The part of line that panel k (from 1) prints: the first panel its first
// width characters; a later one the carriage control, the fixed part
// (characters 2 to fixed) and its own width characters.
std::string panelPart(std::string_view line, int32_t k, const Panels& p) {
  if (line.empty()) return {};
  if (k <= 1) return std::string(line.substr(0, static_cast<size_t>(p.width)));
  const size_t start = static_cast<size_t>(k - 1) * static_cast<size_t>(p.width);
  std::string part;
  part.reserve(static_cast<size_t>(2 * p.width) + 1);
  part.push_back(line.front());
  if (start >= line.size()) return part;
  const size_t fixed = std::min(static_cast<size_t>(std::clamp<int32_t>(p.fixed, 1, p.width)), line.size());
  for (size_t i = 1; i < fixed; ++i) part.push_back(line[i]);
  const size_t end = std::min(line.size(), start + static_cast<size_t>(p.width));
  for (size_t i = start; i < end; ++i) part.push_back(line[i]);
  return part;
}

std::string_view cut(int32_t length, std::string_view line) {
  return line.substr(0, static_cast<size_t>(std::clamp<int32_t>(length, 0, static_cast<int32_t>(line.size()))));
}

void writeReportLine(int32_t length, std::string_view line, bool heading) {
  if (length < 0) return;
  followPrinterMode();
  const std::string_view text = cut(length, line);
  const Panels p = panels();
  if (p.count <= 1) {
    putLine(text);
    return;
  }
  putLine(heading ? std::string(text) : panelPart(text, 1, p));
  state().page.push_back({std::string(text), heading});
}

}  // namespace

void TABPAN(int32_t length, std::string_view line, int32_t) { writeReportLine(length, line, false); }

void HEDPAN(int32_t length, std::string_view line, int32_t) { writeReportLine(length, line, true); }

void TABPAG() {
  OutputState& s = state();
  const Panels p = panels();
  std::vector<KeptLine> page;
  page.swap(s.page);
  for (int32_t k = 2; k <= p.count; ++k) {
    bool first = true;
    for (const KeptLine& kept : page) {
      std::string part;
      if (kept.heading)
        part.assign(kept.text);
      else
        part = panelPart(kept.text, k, p);
      // Each later panel starts a page of its own.
      if (first && !part.empty()) part[0] = '1';
      putLine(first && part.empty() ? std::string_view("1") : std::string_view(part));
      first = false;
    }
  }
}

void TABSCR(int32_t length, std::string_view text, int32_t mode) {
  if (length <= 0) {
    rtLineEnd();
    return;
  }
  if (mode == 1) putLine(cut(length, text));
}

std::string offlineDefaultPath() { return "OFFLINE.PRN"; }

std::string offlinePath() {
  const std::optional<FileDefinition> definition = fileDefinition("OFFLINE");
  if (!definition || definition->device == FileDevice::printer) return offlineDefaultPath();
  if (definition->device == FileDevice::terminal) return {};
  return definition->path;
}

int32_t rtOpenOffline() {
  OutputState& s = state();
  if (s.offline) return 0;
  const std::string path = offlinePath();
  s.offline = true;
  s.switched = false;
  if (path.empty()) return 0;  // OFFLINE is the terminal
  const TerminalKind previous = terminalDestination();
  const TerminalResult result = setTerminalDestination(TerminalKind::printerFile, path);
  if (!result) {
    s.offline = false;
    setTerminalDestination(previous);
    rtMessage(kMessagePrinterFile, result.error);
    setErrorByte();
    return kMessagePrinterFile;
  }
  s.previous = previous;
  s.switched = true;
  return 0;
}

int32_t rtCloseOffline() {
  OutputState& s = state();
  if (!s.offline) return 0;
  s.offline = false;
  // Printer output stays asked for; the next report starts it again.
  SETPAR setpar = engineBlock<SETPAR>();
  if (setpar.offlineState() == kPrinterActive) setpar.setOfflineState(1);
  if (!s.switched) return 0;
  s.switched = false;
  // Finishing the printer file writes it (temporary file and rename).
  const TerminalResult result = setTerminalDestination(s.previous);
  if (!result) {
    rtMessage(kMessagePrinterFile, result.error);
    setErrorByte();
    return kMessagePrinterFile;
  }
  return 0;
}

bool offlineActive() { return state().offline; }

}  // namespace zolva::engine
