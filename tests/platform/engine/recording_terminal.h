// Test support: an engine terminal that keeps every line and message it is given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/procedure.h"

namespace zolva::engine::testing {

struct RecordingTerminal : EngineTerminal {
    void putLine(std::string_view text) override { lines.emplace_back(text); }
    void message(std::string_view text) override { messages.emplace_back(text); }
    std::vector<std::string> lines;
    std::vector<std::string> messages;
};

}  // namespace zolva::engine::testing
