// The plain report output of the engine: panel lines to the terminal or the
// OFFLINE printer file, heading panel lines, page ends, the table screen and
// the end of printer output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zolva::engine {

// TABPAN: writes one report line (its first character is carriage control)
// of length characters of line. With panels (PAGCNT panel count above 1) the
// first panel's part goes out now and the parts of the other panels, each
// led by the fixed part, are kept until the page ends (TABPAG). The line goes
// to the OFFLINE printer file while printer output is active (PAGSET printer
// mode 2), else to the terminal. kind is the caller's work word; it is not
// read. A line that cannot be written issues its message and sets the
// request's error byte.
void TABPAN(int32_t length, std::string_view line, int32_t kind = 0);

// HEDPAN: writes one heading line that every panel repeats: the first
// panel's page gets it now, the other panels' pages when the page ends.
// length and line as for TABPAN.
void HEDPAN(int32_t length, std::string_view line, int32_t kind = 0);

// TABPAG: ends a page: writes the kept lines of the second and later panels,
// each panel as a page of its own, and empties the panel buffer.
void TABPAG();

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
// number issued (error byte set; lines stay on the terminal).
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
