// The lines of a text file: a line ends at LF, CR LF or a lone CR, whichever the file was
// written with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zolva::win {

// The lines of text without their line ends; a last line without a line end counts, an empty
// text has no lines.
std::vector<std::string> splitTextLines(std::string_view text);

}  // namespace zolva::win
