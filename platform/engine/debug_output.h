// The engine's debug output, in place of the Windows debugger channel and message boxes:
// debug-log lines on standard error while ZOLVA_DEBUG is set, never a stop.
#pragma once

#include <functional>
#include <string_view>

namespace zolva::engine {

// OutputDebugString: one debug-log line (a trailing line end is not doubled). Written to
// standard error when the environment variable ZOLVA_DEBUG is set and not "0"; to the sink
// instead when one is set.
void OutputDebugString(std::string_view text);

// MessageBox of the engine libraries: the engine shows no windows, so the box becomes the
// debug-log line "caption: text".
void MessageBox(std::string_view text, std::string_view caption);

// The receiver of the debug-log lines (tests); an empty function restores the default.
void setDebugOutputSink(std::function<void(std::string_view)> sink);

}  // namespace zolva::engine
