// The engine's terminal output: report and message lines, each led by its
// line-control character, written to one current destination.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// Where terminal lines go. The engine program switches; standard output is
// where they go until it does.
enum class TerminalKind {
    standardOutput,  // the program's standard output, a line at a time
    printerFile,     // a file at a path the engine program names
    viewer,          // a new report file in the private directory
    memory,          // lines kept in memory, for tests
    sink,            // each line handed at once to the sink (setTerminalSink)
};

// Receives one shown line, without its line end, as standard output would show
// it: the empty line of "0" and of a new page comes as a line of its own.
using TerminalSink = std::function<void(std::string_view line)>;

// The outcome of a switch or a close: error is empty on success; path is the
// file of the new destination (printer and viewer), else empty.
struct TerminalResult {
    std::string path;
    std::string error;

    explicit operator bool() const { return error.empty(); }
};

// Every line's first character is its line control; the rest is the text:
//   " "  the text on a new line;
//   "0"  an empty line, then the text;
//   "1"  a new page, then the text: a form feed on a file, the viewer and the
//        memory destination, an empty line on standard output and the sink
//        (which the workbench reads line by line, and where a form feed shows
//        as junk);
//   "+"  overprint: no destination here can print over a line, so the text is
//        written as a new line; an overprint with no text writes nothing.
// Any other first character counts as " " and is not shown either, as on a
// line printer. In the text, control characters (a NUL of a field token, a
// carriage return) become blanks, so that a line stays one line, and trailing
// blanks are dropped: fixed texts arrive blank-padded.

// Writes one line (rtPutText). Returns 0 when the destination took it, else 1;
// terminalError() says why. An empty text is an empty line.
int32_t rtPutText(std::string_view text);

// Writes an empty line (rtBlankLine).
int32_t rtBlankLine();

// The terminal line-end operation: ends whatever line is under way and pushes
// the lines written so far out to the destination (standard output is
// flushed). Every line here ends as it is written, so nothing else is due.
int32_t rtLineEnd();

// Standard output writes each line as it comes (the default), or, with blocks
// true and when it is not a terminal, gathers lines and writes them a large
// block at a time: at rtLineEnd, when a block is full, at a switch of
// destination and when the program ends. A writer of standard output other
// than the terminal calls rtLineEnd first, so that lines stay in order. A
// failed write is reported on the line that filled the block.
void setStandardOutputBlocks(bool blocks);

// Sets the sink that the sink destination hands its lines to, each one as it
// is written. An empty sink takes it away; when the sink destination is
// current, standard output is current then. A sink must not write terminal
// lines itself: such a line is refused (rtPutText answers 1).
void setTerminalSink(TerminalSink sink);

// Finishes the current destination and makes kind the current one; path names
// the printer file and is used for no other kind. The printer file is
// written when it is finished, through a temporary file and a rename, so
// that a failed report leaves the file as it was. The viewer's report file is
// made at once (its path is in the result) and filled as lines come; one that
// cannot be written in full is removed when it is finished. The sink
// destination needs a sink set (setTerminalSink). When the new
// destination cannot be made, standard output is current and error says why;
// error also reports a failure to finish the old one.
TerminalResult setTerminalDestination(TerminalKind kind, std::string_view path = {});

// Finishes the current destination (writes the printer file, closes the
// viewer's) and goes back to standard output. The engine program must do this
// (or switch) before it ends: a printer file not finished is never written.
TerminalResult closeTerminalDestination();

// The kind of the current destination.
TerminalKind terminalDestination();

// Why the last line could not be written; empty when it was.
const std::string& terminalError();

// The first failure to write standard output in this run, empty when there was none. The run's
// messages go there too, so the engine program tells it where it still can.
const std::string& standardOutputFailure();

// The memory destination's lines as they were given, line control included;
// kept from the switch to memory until the next switch to memory.
const std::vector<std::string>& capturedTerminalLines();

// The memory destination's lines as a printer file would hold them.
const std::string& capturedTerminalText();

}  // namespace zolva::engine
