// The plain report output of the engine: panel lines to the terminal or the
// OFFLINE printer file, heading panel lines, page ends, the table screen and
// the end of printer output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// TABPAN: writes one report line (its first character is carriage control)
// of length characters of line. With panels (PAGCNT panel count above 1) the
// line is cut into the panels' parts: every panel repeats the fixed part
// (PAGCNT fixed width: the characters before it, carriage control included)
// and prints its own slice of the rest of the line, of at most the panel
// width; a slice ends where a column begins (setPanelColumnStarts) when one
// does within the panel width, so that no column is cut in two. The first
// panel's part goes out now, the other panels' parts when the page ends
// (TABPAG). The line goes to the OFFLINE printer file while printer output
// is active (PAGSET printer mode 2), else to the terminal. kind is the
// caller's work word; it is not read. A line that cannot be written issues
// its message and sets the request's error byte.
void TABPAN(int32_t length, std::string_view line, int32_t kind = 0);

// HEDPAN: writes one heading line that every panel repeats whole: the first
// panel's page gets it now, the other panels' pages when the page ends.
// length and line as for TABPAN.
void HEDPAN(int32_t length, std::string_view line, int32_t kind = 0);

// TABPAG: ends a page: writes the kept lines of the second and later panels,
// each panel as a page of its own (its first line ejects), and empties the
// panel buffer.
void TABPAG();

// How TABPAN treats the lines of a page while panels are in use.
enum class PanelLine {
    sliced,       // a report line: the fixed part and each panel's slice
    whole,        // page tops, heading, footing and sub-heading texts: every panel whole
    acrossTitle,  // an ACROSS title line: sliced, and each later panel's slice
                  // starts with the title again (the text from the line's first
                  // non-blank after the carriage control)
    rest,         // the line from the fixed width on (a total line): sliced as
                  // a report line whose fixed part is blank
};
// Sets how TABPAN treats the lines that follow; answers the kind it replaces.
PanelLine setPanelLineKind(PanelLine kind);

// While one lives, TABPAN treats its lines as the given kind.
class PanelLineScope {
public:
    explicit PanelLineScope(PanelLine kind) : previous_(setPanelLineKind(kind)) {}
    ~PanelLineScope() { setPanelLineKind(previous_); }
    PanelLineScope(const PanelLineScope&) = delete;
    PanelLineScope& operator=(const PanelLineScope&) = delete;

private:
    PanelLine previous_;
};

// The 0-based character positions of the report line where its columns
// begin, as the format set-up laid them out (empty: none known; panels are
// then cut at the panel width exactly). The format set-up sets them for each
// report, once its report width and fixed width stand in PAGCNT; they apply
// while those stay as they were.
void setPanelColumnStarts(std::vector<int32_t> starts);

// Where each panel's own slice of the rest of the line (the line after the
// fixed part) begins, for a rest of restLength characters: 0 first, each
// later start at the last column start within the panel width of the one
// before, else one panel width further on. As many as the rest needs.
std::vector<int32_t> panelSliceStarts(int32_t restLength, int32_t panelWidth, int32_t fixedWidth);

// TABSCR: mode 1 writes one line of the table screen; length 0 ends the
// screen. The engine program has no table screen of its own: lines go to the
// terminal like report lines and the end writes nothing.
void TABSCR(int32_t length, std::string_view text, int32_t mode);

// The OFFLINE printer file: the path of the FILEDEF of ddname OFFLINE when it
// is a DISK definition, else the file the engine names by default
// (offlineDefaultPath). Empty when OFFLINE is defined as the terminal.
std::string offlinePath();
// The default printer file: "OFFLINE.PRN" in the current directory.
std::string offlineDefaultPath();

// rtOpenOffline: starts printer output: report lines now go to the OFFLINE
// file, which is written as a whole when printer output ends. 0 when the file
// could be started (or printer output is already active), else the message
// number issued (error byte set; lines stay on the terminal, and the file is
// not tried again before rtCloseOffline).
int32_t rtOpenOffline();

// rtCloseOffline: ends printer output: the OFFLINE file is finished (through
// a temporary file and a rename, so that a failure leaves no half-written
// file) and lines go to the terminal again; a PAGSET printer mode of 2
// (active) becomes 1 (asked for). 0 when nothing was open or the file was
// written, else the message number issued (error byte set).
int32_t rtCloseOffline();

// 1 while printer output goes to the OFFLINE file.
bool offlineActive();

}  // namespace zolva::engine
