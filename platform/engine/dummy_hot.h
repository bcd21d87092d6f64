// ZVDUMMY and ZVHOT, the engine's host notices and its report viewer: the
// running procedure's name, the database notice, the statistics line, and the
// viewer that keeps a styled report in a report file for zolshell.
#pragma once

#include "platform/records/styled_report_file.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zolva::engine {

// The viewer's report file could not be made (insert: why); the report then
// goes where the other terminal lines go.

// The procedure whose TABLE request runs now, as the procedure runner names
// it (a path, a file name, or the name of lines without a file).
void setRunningProcedure(std::string_view name);

// MYNAME: the running procedure's name in 9 blank-padded characters: its file
// name without directory and extension, in upper case, cut to 9.
void MYNAME(std::span<char, 9> name);

// ZOLSEN(2, "DSCN", the 49-byte notice, ...): the database a request used.
// zolshell has no command line for it, and one it does not know raises its
// "unrecognised command" box, so our engine sends nothing.
void ZOLSEN(int32_t kind, std::string_view tag, std::span<const std::byte> record);

// UAINT: primes the user read-routine interface, which is only asked for when
// the read mode SETPAR +4 is above 1. Our engine has no user read routines:
// the request fails with message 81 (insert "UAINT") and the error byte.
void UAINT(int32_t mode);

// FRM_TYPE(70, buffer): the sort statistics line outside the terminal mode.
// It goes to zolshell's status bar ("SHELL STATBAR" and the line without its
// line-control character) when there is a channel, else to the terminal.
void FRM_TYPE(int32_t length, std::span<const char> buffer);

// SETSSMODE(1): the report about to be shown is styled.
void SETSSMODE(int16_t mode);
// True between SETSSMODE(non-zero) and the end of the viewer's report.
bool viewerStyled();

// LAUNCHHOT(viewer mode word): opens the viewer. In a shell session
// (terminal lines forwarded, wlib.h) the report lines that follow go to a new
// report file in the private directory; run from a terminal they stay on
// standard output. Our viewer keeps the mode word as it is.
void LAUNCHHOT(int16_t& viewerMode);

// ADDTOHOT(length, display line, word, word): adds one display line of a
// styled report to the viewer (the Windows driver's sendLine). The line is a
// sequence of display records (styled_report_file.h), optionally led by a
// carriage-control character ("1" starts a new page). In a shell session the
// lines go, after a header of the page, fonts and drill-down procedures, into
// a styled report file in the private directory; outside one there is no
// viewer and nothing is kept.
void ADDTOHOT(int32_t length, const char* line, int16_t firstWord, int16_t secondWord);
// HSEOR(): ends the viewer's styled report: its file is written whole.
void HSEOR();
// NHSEOR(): ends a report that did not go to the viewer: nothing to do.
void NHSEOR();

// The header of the styled report file: the sheet and margins from the style
// page block, no fonts, procedures or columns. A driver starts from it.
StyledReportHeader viewerPageHeader();
// The header the styled report under way is written with: the driver gives
// its fonts (number, family, font file), the sheet's ZOLEXEC procedures and
// the columns' places, at any time before HSEOR. Without it the file gets
// viewerPageHeader() as HSEOR finds it. Either way every font number of the
// text records that the header does not name is added from the style library
// (its family and the file of the family's regular face).
void setViewerReportHeader(StyledReportHeader header);

// The viewer for a report on the screen: in a shell session whose terminal
// lines go to the session (not to a printer file), the lines that follow go
// to a new report file, as LAUNCHHOT opens it for a styled report, so that
// every report of a workbench run is seen in a report window. Nothing outside
// a session, while the lines go elsewhere, or while the viewer is open.
void openScreenViewer();

// What the viewer did for the request that just ran.
struct ViewerReport {
    bool opened = false;  // LAUNCHHOT opened a report file, or ADDTOHOT wrote one
    bool styled = false;  // the report file is a styled report file
    std::string path;     // the report file
    std::string error;    // why it is incomplete (then removed); empty when it is whole
};

// The engine program's end of a request: closes the viewer's report file,
// gives the terminal output back to the session, and tells zolshell where the
// report is ("OUTPUT WRITE REPORT FILE path"). Nothing when the viewer was not
// opened. A report file that got no line is removed and not told: there is
// nothing to show.
ViewerReport finishViewer();

// rtSessionQuery: 1 while a USE list is in force (the USE table has entries),
// else 0.
int32_t rtSessionQuery();

// rtUseQuery(name): 1 when the 8-character database name (trailing blanks
// and case not counted) is the database name of an entry of the USE table,
// else 0.
int32_t rtUseQuery(std::string_view name);

}  // namespace zolva::engine
