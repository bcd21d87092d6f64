// The KINDS fixture, one field of each kind a report meets (text, integer, packed, an integer
// held packed, floating, dates and a field that may be missing), in an engine run's directory,
// and the report lines the tests compare.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/examples/engine_run.h"

namespace zolva::examples {

inline const fs::path kKindsFixtures = fs::path(ZOLVA_FIXTURES) / "kinds";

// The fixture's files (the master, its data, a three-record copy KINDS3.FTM and the style sheet
// ORDER.STY) copied into the run's directory.
inline void copyKinds(const EngineRun& engine)
{
    for (const auto& entry : fs::directory_iterator(kKindsFixtures))
        fs::copy_file(entry.path(), engine.directory() / entry.path().filename(), fs::copy_options::overwrite_existing);
}

// The data lines of each report of an output: the lines after a report's dashed title rule up
// to the engine's next line (a count, a message, the next page), without the blank lines at
// its end. A blank line inside is a value shown as blanks.
inline std::vector<std::vector<std::string>> reportBodies(const std::string& output)
{
    std::vector<std::vector<std::string>> reports;
    bool inBody = false;
    const auto endBody = [&] {
        if (!inBody)
            return;
        while (!reports.back().empty() && reports.back().back().find_first_not_of(' ') == std::string::npos)
            reports.back().pop_back();
        inBody = false;
    };
    for (const std::string& line : linesOf(output)) {
        const size_t first = line.find_first_not_of(' ');
        const std::string_view text =
            first == std::string::npos ? std::string_view() : std::string_view(line).substr(first);
        if (text.size() >= 3 && text.find_first_not_of('-') == std::string_view::npos) {
            endBody();
            reports.emplace_back();
            inBody = true;
            continue;
        }
        for (const std::string_view engineLine :
             {"RECORDS=", "PAGE ", "DEFAULT FILEDEF", "HOLDING", "(ZOL", "ASCII RECORD", "INTERNAL RECORD"})
            if (text.rfind(engineLine, 0) == 0)
                endBody();
        if (inBody)
            reports.back().push_back(line);
    }
    endBody();
    return reports;
}

inline bool hasMessageNumber(const Outcome& outcome, const std::string& number)
{
    for (const std::string& m : outcome.messages)
        if (m.rfind("(ZOL" + number + ")", 0) == 0)
            return true;
    return false;
}

}  // namespace zolva::examples
