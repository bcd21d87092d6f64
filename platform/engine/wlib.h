// ZVWLIB, the engine's Windows library: it fills the report library's block
// table, runs engine steps by name, sends shell command lines and serves the
// small memory and number services of the WHERE translation.
#pragma once

#include "engine/blocks/engslots.h"
#include "platform/engine/procedure.h"
#include "platform/engine/root_format.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zolva::engine {

// The size of ENGSLOTS that ZVTABLE passes on: 67 slots of 4 bytes.
inline constexpr int32_t kEngSlotTableBytes = 268;
static_assert(sizeof(EngSlotTable) == kEngSlotTableBytes);

// Lays the blocks out (layOutEngineBlocks), puts the settings defaults on the
// first call of the process, and fills slots with the blocks' places. When the
// blocks cannot be laid out every slot is 0, which wlModuleCall reports.
void wlRegisterModule(EngSlotTable& slots);

// The library's ZVTABLE(a, b) comes here as (268, a, b, ENGSLOTS). Our engine
// knows one call: (0, 0) asks whether the table is registered, and answers 1
// when slots holds the engine's blocks, 0 when it does not (never registered,
// or the blocks could not be laid out). A table size other than 268, or any
// other a and b, answers -1.
int32_t wlModuleCall(int32_t tableSize, int16_t a, int16_t b, EngSlotTable& slots);

// Runs the engine step of that 8-character name; result (when given) is 0 when
// the step ran, else 1, and the error byte of REQSTS is then set.
//   "SETCTL  "  the SET command of ON TABLE SET: the text planted at REQSTS
//               +164, counted as the word reader counts (+160 characters read,
//               0 and 1 both the start; +156 characters to read), which it
//               consumes (+156 becomes 0). A refused SET issues its message.
//   "FILRET  "  the retrieval step between the passes of a request: the
//               word reader stands at MORE PASS (root_reader.h) and goes on
//               with the next pass's words; anywhere else it fails with
//               message 10305.
//   "COMCTL  "  the command step after a further pass: not available (10304).
// Any other name is refused with message 10304.
void wlRunNamed(std::string_view name8);
void wlRunNamed(std::string_view name8, int32_t& result);

// The channel of shell command lines to zolshell; null (the start) when the
// engine program runs without zolshell.
void setShellChannel(ShellChannel* channel);
ShellChannel* shellChannel();

// Sends a shell command line ("SHELL STATBAR text") to zolshell's channel,
// without its trailing blanks. Without a channel it is dropped, and so is a
// line that begins with the word of the engine's own answers
// (kEngineAnswerWord). Terminal lines written before it are before it on the
// channel: they go out as they are written (setTerminalForwarding).
void wlShellText(std::string_view text);

// While a shell session runs, the standard output carries the answers to
// zolshell, so no terminal line may go there: with a terminal given, the
// engine's terminal output goes to the terminal sink (root_terminal.h), which
// hands each line to that terminal (which makes it an OUTPUT WRITE line) as
// it is written. Null ends the forwarding: standard output is current again.
void setTerminalForwarding(EngineTerminal* terminal);
bool terminalForwarding();

// Copies source into target, as many bytes as both hold (overlap allowed);
// answers the count.
int32_t wlMemCopy(std::span<std::byte> target, std::span<const std::byte> source);

// Fills target with value; answers the count.
int32_t wlMemSet(std::span<std::byte> target, std::byte value);

// The length of a NUL-ended text: the characters before the first NUL, or all
// of them when there is none.
int32_t wlStrLen(std::span<const char> text);

// Debug output: the line that format makes of values (rtFormat's FORMAT
// language), on standard error, which never carries zolshell's answers. A
// FORMAT that cannot be used is written as it is.
void wlPrint(std::string_view format, std::span<const FormatValue> values = {});

// A floating value as 16 significant digits: the digits (rounded), the place
// of the decimal point (the number of digits before it; 0 or less when the
// value is below 0.1, 1 for zero) and the sign (1 negative, 0 not). finite is
// false for an infinity or NaN, whose digits are then zeros.
struct NumberDigits {
    std::array<char, 16> digits{};
    int32_t pointPosition = 0;
    int32_t sign = 0;
    bool finite = true;
};
NumberDigits wlNumToDigits(double value);

}  // namespace zolva::engine
