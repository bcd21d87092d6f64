// The KINDS fixture, one field of each kind a report meets (text, integer, packed, an integer
// held packed, floating, dates and a field that may be missing), in an engine run's directory,
// and the report lines the tests compare.
#pragma once

#include <string>
#include <vector>

#include "tests/examples/engine_run.h"

namespace zolva::examples {

inline const fs::path kKindsFixtures = fs::path(ZOLVA_FIXTURES) / "kinds";

inline void copyKinds(const EngineRun& engine)
{
    for (const char* name : {"KINDS.MAS", "KINDS.FTM"})
        fs::copy_file(kKindsFixtures / name, engine.directory() / name, fs::copy_options::overwrite_existing);
}

// The data lines of each report of an output: the lines after a report's dashed title rule up
// to its first blank line.
inline std::vector<std::vector<std::string>> reportBodies(const std::string& output)
{
    std::vector<std::vector<std::string>> reports;
    bool inBody = false;
    for (const std::string& line : linesOf(output)) {
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line.compare(first, 5, "-----") == 0 &&
            line.find_first_not_of('-', first) == std::string::npos) {
            reports.emplace_back();
            inBody = true;
        } else if (inBody && line.find_first_not_of(' ') == std::string::npos) {
            inBody = false;
        } else if (inBody) {
            reports.back().push_back(line);
        }
    }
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
