// Page emission: the footing of the page that ends, page fill and eject, page number line,
// TABLE heading, page heading, ACROSS heading lines and column titles; sub-headings and
// sub-footings of sort levels and the page heading and footing text lines.
#pragma once

#include <cstdint>
#include <span>

namespace zolva::engine::output {

// PAGEJT: kind 1 = page break, 2 = start of a report or of a HOLD output, 3 = end of report
// (the footing of the last page only). The kind is handed to the panel writer as its kind.
void PAGEJT(int32_t& kind);
// PAGBRK: the page break entry (PAGEJT kind 1). While page breaks are held it only marks the
// break as waiting.
void PAGBRK();
// How many times a page jump (PAGEJT) was entered: a caller keeping what it knows of the report
// line across a call sees whether a heading may have written the line in between.
uint64_t pageJumpsEntered();

// The report's closing lines (the totals, RECAP lines and sub-footings after the last row):
// while page breaks are held, a break waits for the next line, and blank lines written while
// it waits wait with it, so that a break with nothing after it writes no page. Letting go
// drops a break still waiting.
void holdPageBreaks(bool held);
// Before a line is written: writes the waiting break and its blank lines.
void writeWaitingBreak();
// Before a blank line is written: true when a break waits, the blank line then waits with it
// (the caller writes nothing but counts it as usual).
bool blankLineWaits();

// SUBHFT: kind 1 writes the sub-headings due before the row (from PAGCNT's heading level down
// to the deepest level), kind 2 the sub-footings due after it (deepest level first, up to the
// footing level). lineArea is the work line the text lines are built in (at least 392
// characters from lineOffset, 1-based).
void SUBHFT(std::span<char> lineArea, int32_t lineOffset, int32_t kind);

// PAGTXT: kind 1 writes the page heading lines, kind 2 the page footing lines (a footing placed
// at the page bottom is preceded by blank lines up to its place).
void PAGTXT(int32_t kind);

// The pages written since the report's first page (0 before it).
int32_t pagesWritten();

}  // namespace zolva::engine::output
