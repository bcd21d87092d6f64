// Heading services of the report engine: heading, footing and sub-heading
// text lines with their embedded field values, the ACROSS value texts of a
// level, and the test whether a column title is the count title.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zolva::engine {

// PSUBTP: writes the text line record of the heading store (HDTEXT) at
// 1-based store position `position` into line from lineOffset (1-based),
// each embedded field (a NUL and five digits) replaced by the current value
// of that field, and writes the line (TABPAN) unless writeLine is 0. Returns
// the line's length (carriage control included); lines grows by the lines
// written.
int32_t PSUBTP(int32_t position, std::span<char> line, int32_t lineOffset, int32_t& lines, int32_t writeLine = 1);

// ACRHD: writes the value texts of ACROSS level `level` into place (each value
// in its column width, side by side) and returns their count in valueCount.
// Returns the length written.
int32_t ACRHD(int16_t level, int32_t& valueCount, std::span<char> place);

// The count-title test of a CNT. column over field: 1 when the column's title
// is the field's name with "COUNT" under it (or after it), 0 when the field's
// name already says COUNT (or the field has no name), so that the name
// alone is the title.
int32_t countTitleTest(int32_t field);
// The same test on a name: 0 for an empty name and for "COUNT".
int32_t isCountTitle(std::string_view name);

}  // namespace zolva::engine
