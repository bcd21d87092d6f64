// Column titles: the title text of a sort, display, ACROSS or OVER column,
// and the title block in the heading area that the page heading writes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zolva::engine::output {

// Title kinds of placeColumnTitle and columnTitleText: a sort column (index
// = sort key), an ACROSS level (index = level) and a display column (index =
// display column); any kind other than 1 and 3 is read as a display column.
inline constexpr int16_t kTitleSortColumn = 1;
inline constexpr int16_t kTitleAcross = 3;
inline constexpr int16_t kTitleDisplayColumn = 4;

// Places the title of column `column` (a sort key for kind 1, a display
// column for kind 4) in the heading area of ACRTXT at its current column:
// the request's AS title, else the field's title, else the prefix label and
// the field name, split at commas over the rows above the underline row, and
// the underline. titleWidth receives the title's width (what the format
// set-up compares with the value width); the current column then moves on by
// gap + the column's width. In the OVER layout nothing is written (the OVER
// lines carry their titles), and a single display column under ACROSS gets
// no title (width 1). Out of rows or columns: message 22 and the error byte.
void placeColumnTitle(int16_t kind, int16_t column, int32_t& titleWidth, int32_t gap);

// The column title lines of the heading area as a page prints them, top to
// bottom, each led by its carriage control (a blank), without the underline
// row and without blank lines above the titles. After the fixed part of
// panels was moved up, each line joins the fixed part's row, up to the fixed
// width, with the row of the other columns, so that every title stands over
// its column in the report line.
std::vector<std::string> columnTitleLines();

// Copies the AS title of ACROSS level `level` to the free end of the heading
// area (records from the area's end backwards: text, int16 length, int16
// level); a level without a title leaves the area as it is.
void moveAcrossTitle(int16_t level);

// Writes the title text of column `index` of kind `kind` (1 sort column, 3
// ACROSS level, else display column) into buffer from position (1-based), as
// the OVER literals and the extract writers use it: the AS title, else the
// field's title, else (OVER layout) the prefixed name, else the field name.
// Returns the length written (0 for an empty title or no room).
int32_t columnTitleText(int16_t kind, int16_t index, std::span<char> buffer, int32_t position);

}  // namespace zolva::engine::output
