// Helpers of the master-file tests: a parsed master built on its own lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/schema/master_file.h"

namespace zolva::schema::testing {

// The lines outlive the file, which writes back into them on SAVE.
struct Master {
    std::vector<std::string> lines;
    CMASTERFILE file;

    explicit Master(std::string_view text) : lines(CMASTERFILE::splitLines(text)), file(lines, 1) {}
};

inline std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines)
        out += line + "\n";
    return out;
}

}  // namespace zolva::schema::testing
