// Heading services of the report engine: heading, footing and sub-heading
// text lines with their embedded field values, the ACROSS value texts of a
// level, and the test whether a column title is the count title.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// PSUBTP: writes the text line record of the heading store (HDTEXT) at
// 1-based store position `position` into line from lineOffset (1-based),
// each embedded field (a NUL and five digits) replaced by the current value
// of that field, and writes the line (TABPAN) unless writeLine is 0. Returns
// the line's length (carriage control included); lines grows by the lines
// written. While the report is styled the line is also handed to the styled
// heading exports piece by piece (SSHDINIT, SSHDTEXT, ZVVB and SSHDDATA,
// SSHDEND) and written by SSHDPN instead of TABPAN.
//
// A position mark moves the place of what follows (SSHDSPOT when styled); a skip mark ends the
// line and n blank lines follow it, each written as the line is (when writeLine is 0, handed
// to lineOut when given); the text after the mark goes on in a new line. A sub-total token
// shows the value the sub-total source gives for the line's break level.
int32_t PSUBTP(int32_t position, std::span<char> line, int32_t lineOffset, int32_t& lines, int32_t writeLine = 1,
               const std::function<void(std::string_view)>& lineOut = {});

// The report columns without a prefix operator, each with its field and the index of its
// locator in the current row (the sort keys' locators come first, then the columns' in their
// order). None when the request has ACROSS, whose columns repeat per value.
struct RowColumn {
    int32_t field;
    int32_t locatorIndex;
};
std::vector<RowColumn> plainRowColumns();

// The text of field f's current value as a heading shows it, in its display width.
std::string headingValueText(int32_t field);
// Where a sub-total token's value comes from: the output pass's total sets (field, break level).
using SubtotalValueSource = std::string (*)(int32_t field, int16_t level);
void setSubtotalValueSource(SubtotalValueSource source);

// The styled heading exports of the report engine library, which PSUBTP
// calls while the report is styled (every argument by reference). The
// request runner fills them from the loaded library; all or none are set.
struct StyledHeadingEntries {
    void* (*init)() = nullptr;  // SSHDINIT: the line record
    int16_t (*text)(void* line, const int32_t* length, const char* text, const int16_t* untrimmed,
                    const int16_t* kind) = nullptr;                                  // SSHDTEXT
    int16_t (*data)(void* line) = nullptr;                                           // SSHDDATA: the piece ZVVB placed
    int16_t (*end)(void* line, const int16_t* flag, const int16_t* kind) = nullptr;  // SSHDEND
    void (*panelLine)(const char* line, const int32_t* length, const char* carriageControl,
                      const int32_t* flags) = nullptr;  // SSHDPN
    int32_t (*zvvb)(const int32_t* count, const void* values, int32_t* written, char* line, const char* format,
                    int32_t* formatStatus, const int16_t* firstColumn, const int16_t* columnBase,
                    const int32_t* elementCode) = nullptr;  // ZVVB
    // SSHDSPOT: the piece of a position mark; a line goes on without it.
    int16_t (*spot)(void* line, const int16_t* unused, const int16_t* at, const int32_t* relative) = nullptr;
    bool complete() const { return init && text && data && end && panelLine && zvvb; }
};
void setStyledHeadingEntries(const StyledHeadingEntries& entries);
const StyledHeadingEntries& styledHeadingEntries();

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
