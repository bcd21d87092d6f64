// The engine's settings: the defaults of the settings blocks SETPAR and SETOPT
// and the SET command that changes them ("SET name = value, name = value").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// The parameters, as the SET command knows them. Names are compared without
// regard to case; a name may be shortened: it stands for the first parameter,
// in the order of the names, that begins with it ("PRIN" is PRINT, "STYLE" is
// STYLESHEET, "P" is PAGE-NUM), and MSG stands for MESSAGE, TAB for MERVATAB.
// Each parameter takes the values the workbench's SET tool offers for it.
//
// Parameters the engine blocks hold, and their defaults:
//   ALL = OFF | ON | PASS       SETPAR +132: 0, 1, 2                          OFF
//   EMPTYREPORT = ON | OFF      SETOPT +544: a report without records is
//                               still written                                OFF
//   FORMFEED = START | END | BOTH | NONE
//                               SETOPT +560, the output medium: 0, 1, 2, 3
//                               (eject before the first page: START, BOTH;
//                               eject at the end: END, BOTH)                 START
//   LINES = n (1 ... 99999)     SETPAR +28, the page length: lines of a page
//                               before it breaks; 999 or more: no paging     22
//   MESSAGE = ON | OFF          OFF sets the message setting +640, the
//                               message suppression +644 and quiet +96 of
//                               SETPAR (no count lines, no notices); ON clears
//                               them                                         ON
//   PAGE-NUM = ON | OFF | NOPAGE | NOLEAD
//                               SETPAR +620, the page-number mode: 0 numbered
//                               pages; 1 no number, the blank line kept; 2 no
//                               page top at all; 3 no number, no blank line  ON
//   PANEL = n (0 ... 4090)      SETPAR +600, the panel width (0 = none)      160
//   PAPER = n (1 ... 99999)     SETPAR +604 and +608 (the lines-per-page
//                               settings) and +612 (lines per screen page):
//                               the lines a page holds, filled to            24
//   PRINT = ONLINE | OFFLINE    SETPAR +800, the printer mode: 0 or 1
//                               (printer output asked for)                   ONLINE
//   SCREEN = ON | OFF           SETPAR +636, the screen output setting       OFF
//   WIDTH = n (1 ... 4090)      SETPAR +8, the line width setting (the width
//                               of heading texts and of the terminal line)   160
//   ZOL441 = ON | OFF           SETOPT +604, the ZOL441 state word: 0 or 1   ON
// The engine program has no table screen, so SCREEN starts OFF (the SET tool
// shows ON, the setting of an engine with one). The printer mode lies beyond
// the part of SETPAR that a request's ON TABLE SET saves and restores, so an
// ON TABLE SET PRINT outlives its request.
//
// Every other parameter of the SET tool (NODATA, STYLESHEET, SQUEEZE,
// ORIENTATION, PAGESIZE, UNITS, the margins, ONLINE-FMT, OFFLINE-FMT, CDN,
// CURRENCYSYM, and the colours, keys and screens of the interactive engine)
// is checked and kept here, starting from the SET tool's default, for the
// parts of the engine that read it (settingValue); no block holds it.
//
// Other defaults of the blocks: SETPAR read mode +4 0 (files are defined by
// FILEDEF commands), file mode +36 "A", read routine +48 blanks, work-line
// length +616 130, batch flag +632 1 (the engine program never prompts: its
// standard input carries procedures), everything else 0; SETOPT viewer mode
// +442 -1 (terminal mode), line width +562 2048 (and RECPRM's RECLEN 2048,
// so that a line fits LINBUF from either of its two line bases), OVER mark
// +564 "~", form-control name +572 blanks, everything else 0: no READLIMIT or
// RECORDLIMIT forcing, the collating table off, output mode 0.

// Puts the defaults into SETPAR and SETOPT (both cleared first) and the kept
// parameters back to theirs.
void putSettingsDefaults();

// Puts the defaults once, on the first call of the process; later calls
// change nothing. The SET command and wlRegisterModule call it first.
void ensureSettingsDefaults();

// The outcome of a SET command: message 0 when every pair was taken.
struct SetOutcome {
    int32_t message = 0;
    std::string insert;

    explicit operator bool() const { return message == 0; }
};

// Carries out "[SET] name = value [, name = value ...] [$]": the "=" may be
// left out, the pairs are separated by commas, a "$" ends the list (ON TABLE
// SET hands "name = value ,$"). A value is a word, or a text in single quotes
// (which may hold commas and blanks). Every pair is checked before any is
// taken, so a refused command changes nothing.
SetOutcome setCommand(std::string_view text);

// The same, issuing the message of a refused command (rtMessage). Answers 0
// when the command was carried out, else 1.
int32_t runSetCommand(std::string_view text);

// The current value of a parameter (its name resolved as the SET command
// resolves it), as the SET command takes it: a number in decimal, a word of
// the parameter's list in upper case, a text as it was given. Nothing for a
// name that is no parameter.
std::optional<std::string> settingValue(std::string_view name);

// The kept parameters' values, taken before a request runs and put back after
// it, so that an ON TABLE SET of them lasts for its request only, as the
// request driver does for SETPAR and SETOPT.
// The names of the parameters, in the order of the table.
std::vector<std::string> settingNames();

struct KeptSettings {
    std::vector<std::string> values;
};
KeptSettings keptSettings();
void restoreKeptSettings(const KeptSettings& kept);

}  // namespace zolva::engine
