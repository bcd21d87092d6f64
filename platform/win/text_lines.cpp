// The lines of a text file, whatever line ends it was written with.
#include "platform/win/text_lines.h"

namespace zolva::win {

std::vector<std::string> splitTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1);
    }
    return lines;
}

}  // namespace zolva::win
