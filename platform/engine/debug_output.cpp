// The engine's debug-log lines.
#include "platform/engine/debug_output.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace zolva::engine {
namespace {

// Message boxes become debug lines too, and each line goes to the sink held here or, without one,
// to standard error if the environment asks.
std::function<void(std::string_view)>& sink()
{
    static std::function<void(std::string_view)> s;
    return s;
}

bool debugWanted()
{
    const char* value = std::getenv("ZOLVA_DEBUG");
    // An empty value counts as unset, while "00" or "no" still turns output on.
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

}  // namespace

void OutputDebugString(std::string_view text)
{
    // Strips the whole run, so "a\r\n\n" becomes "a".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // A sink receives lines even when ZOLVA_DEBUG is unset.
    if (sink()) {
        sink()(text);
        return;
    }
    if (debugWanted())
        std::cerr << text << '\n' << std::flush;
}

void MessageBox(std::string_view text, std::string_view caption)
{
    OutputDebugString(std::string(caption) + ": " + std::string(text));
}

void setDebugOutputSink(std::function<void(std::string_view)> s)
{
    sink() = std::move(s);
}

}  // namespace zolva::engine
