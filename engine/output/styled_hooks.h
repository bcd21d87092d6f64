// The styled writers the report phases call at every line, page and column
// step: the output phase declares what it calls here, and the style phase
// (engine/style) defines it. While the style page block is inactive they do
// what the plain engine does there (or nothing); while it is active they are
// the styled print pass's cells, lines and pages.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/blocks/value_locator.h"
#include "platform/engine/root_format.h"

namespace zolva::engine::style {

// Element types of styled lines (SSTYPE), as the element codes carry them in
// their low byte.
inline constexpr int32_t kTypeData = 1;
inline constexpr int32_t kTypeTitle = 2;
inline constexpr int32_t kTypeUnderline = 10;
inline constexpr int32_t kTypeSubtotal = 9;
inline constexpr int32_t kTypeRecap = 14;
inline constexpr int32_t kTypeSkipLine = 15;
inline constexpr int32_t kTypeGrandTotal = 16;
inline constexpr int32_t kTypeAcrossValue = 11;
inline constexpr int32_t kTypePageNum = 13;
inline constexpr int32_t kTypeFreeText = 20;
// Bit of an element code: the values have no element type.
inline constexpr int32_t kNoElementType = 0x80;

// 1 while the request is styled (the active word of SSPAGEBLOCK).
bool ssStyled();
// The pass word of SSPAGEBLOCK (0 outside the print pass, 1 measure, 3
// apply, 2 output).
int32_t ssPass();

// --- column registration (format set-up) ---------------------------------
// Starts the styled layout of a request (nothing while inactive): the driver,
// the column records and the sheet of the STYLESHEET setting. A sheet that
// cannot be loaded leaves its message in REQSTS, sets the error byte and
// clears active.
void ssActivate();
// Forgets every registered column and its title pieces.
void ssClearColumns();
// Registers column pos - base as field column `field`.
void ssAddFieldColumn(int16_t field, int16_t pos, int16_t base);
// Registers column pos - base as an ACROSS column of ACROSS level `level`.
void ssAddAcrossColumn(int16_t level, int16_t pos, int16_t base);
// Adds a title piece to the column registered last, with its position and
// length in the heading text.
void ssAddColumnText(std::string_view text, int16_t titlePos, int16_t titleLen);

// --- print pass --------------------------------------------------------------
// The styled print pass run instead of the plain page loop (never while
// inactive; then nothing).
void ssTabPrint();

// ZVVB: writes values into line by format from its first character, as the
// plain formatted write does, and (styled only) turns the written fields into
// cells of columns firstColumn (1-based) less columnBase. elementCode's low
// byte is the element type of the line, kNoElementType = none. Result: the
// formatted write's result (its length is the written length).
FormatResult ZVVB(std::span<const FormatValue> values, std::span<char> line, std::string_view format,
                  int16_t firstColumn = 1, int16_t columnBase = 0, int32_t elementCode = kNoElementType);
// The same with the values given by value locators (a negative count).
FormatResult ZVVB(std::span<const ValueLocator> locators, std::span<char> line, std::string_view format,
                  int16_t firstColumn = 1, int16_t columnBase = 0, int32_t elementCode = kNoElementType);

// ssPlaceValues: the value write of the print pass. Takes a pending page
// break first (styled only); inactive it is the plain formatted write.
FormatResult ssPlaceValues(std::span<const ValueLocator> locators, std::span<char> line, std::string_view format,
                           int16_t firstColumn = 1, int16_t columnBase = 0, int32_t elementCode = kTypeData);

// ssLineCells: the line former's write; inactive the same as ZVVB. placed, when not empty,
// is the line as the line former finished it (the columns of their own FORMAT in their spans):
// the cells take their texts from it, at the places the FORMAT wrote them.
FormatResult ssLineCells(std::span<const ValueLocator> locators, std::span<char> line, std::string_view format,
                         std::string_view placed = {}, int16_t firstColumn = 1, int16_t columnBase = 0,
                         int32_t elementCode = kTypeData);

// ssSetLineStyle: label name (12 characters) and line code of the next line
// (line former). Nothing while inactive.
void ssSetLineStyle(std::string_view name, int32_t lineCode);

// SSTBPN: one report line; inactive TABPAN(length, line, kind).
void SSTBPN(int32_t length, std::string_view line, int32_t kind = 0);
// SSHDPN: one heading line; inactive HEDPAN(length, line, kind).
void SSHDPN(int32_t length, std::string_view line, int32_t kind = 0);

// ssPanelSplit: the line cut at the repeated-group columns (styled HOLD lines
// per group). Result: the column after the last one written; 0 and nothing
// written while inactive (the plain pass cuts OVER lines itself).
int32_t ssPanelSplit(int32_t length, std::string_view line, int32_t kind = 0);
// ssWritePending: the fixed part of a folded line: the cells of the fields that line wrote
// before fixedWidth become a line of their own (final pass, when fixedLine), and the other
// cells stay for the line written next (styled only; nothing while inactive or without a
// fixed part).
void ssWritePending(std::string_view line, int32_t fixedWidth, bool fixedLine);
// ssKeepLines: page break before a field group that would not fit (styled).
void ssKeepLines(int32_t elementCode);

// Blank line: inactive TABPAN of "  " (length 2).
void ssBlankLine();
// Skip line: inactive TABPAN of "  " (length 2).
void ssSkipLine();
// Dash line: inactive TABPAN of "  " and n "-" built in buffer, n = width or,
// with HOLD lines per group, PAGCNT's line width; the length passed is n less
// PAGCNT's panel offset. A buffer too short is cut to its size. The line is
// counted on the page (PAGCNT lines on the page), styled or not.
void ssDashLine(int32_t width, std::span<char> buffer);

// Page start (styled only) and page end (inactive: TABPAG).
void ssStartPage();
void ssEndPage();

// sscblk: closes a total block (conditions 1 SUBTOTAL, 2 GRANDTOTAL, 3
// RECAP), then a blank line; inactive just the blank line.
void sscblk(int32_t condition);

// ssTotalLine: the styled total line with its label (styled only; the plain
// writers place the label themselves). counter grows by the lines written.
void ssTotalLine(std::string_view label, std::span<const ValueLocator> values, std::span<char> line,
                 std::string_view format, int32_t& counter, int16_t level, int32_t elementCode);
// ssStarLabelLine: the styled "**" label line (styled only).
void ssStarLabelLine(int16_t field, std::string_view name, std::string_view label, std::span<char> line, int32_t code);

// Rules under values and under column titles (nothing while inactive).
void ssUnderlineRule();
void ssTitleRule();

// Page heading pieces of the styled layout (nothing while inactive).
void ssColumnTitles();
void ssAcrossTitle(std::string_view text);
void ssAcrossValue(int32_t length, std::string_view text, int32_t kind);
// The title line of an ACROSS level: the title as the cell over the level's value columns
// (final pass; nothing while inactive).
void ssAcrossHeadLine(std::string_view title);
// The column (from 0) where the ACROSS values begin: the first ACROSS column.
int32_t ssAcrossStart();
// Clears the cell marks of the ACROSS value columns among cells.
void ssClearCellMarks(std::span<ValueLocator> cells, int16_t level);
// Page break before a sub-heading or sub-footing that would not fit.
void ssFitSubhead();
// Does nothing, styled or not.
void ssEmptyHook();
// Closes a page heading drawn with a grid (styled only).
void ssEndHeading();

// Output driver operations the plain pass reaches: rawOutput (codes 5 text,
// 4 new page, 3 end of report) and pageBottom. No driver while inactive:
// nothing is written.
inline constexpr int32_t kRawText = 5;
inline constexpr int32_t kRawNewPage = 4;
inline constexpr int32_t kRawEndOfReport = 3;
void rawOutput(int32_t length, std::string_view text, int32_t code);
void pageBottom();

}  // namespace zolva::engine::style
