// Test support: an engine terminal that keeps every line and message it is given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/procedure.h"

namespace zolva::engine::testing {

// Questions for values are answered from answers, in order; none left: nobody to ask.
struct RecordingTerminal : EngineTerminal {
    void putLine(std::string_view text) override { lines.emplace_back(text); }
    void message(std::string_view text) override { messages.emplace_back(text); }
    ValueAnswer askValue(std::string_view name) override
    {
        asked.emplace_back(name);
        if (answers.empty())
            return {};
        ValueAnswer answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<std::string> lines;
    std::vector<std::string> messages;
    std::vector<std::string> asked;
    std::vector<ValueAnswer> answers;
};

}  // namespace zolva::engine::testing
