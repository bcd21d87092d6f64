// Level accumulators of the print pass: one total set per sort level with totals and one for
// the grand total, kept beside the row in ROWVAL, and the sub-total and grand-total lines.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace zolva::engine::output {

// Entry numbers of TOTALS, the one body behind the five total entries.
inline constexpr int32_t kTotalsSub = 0;         // TOTSUB
inline constexpr int32_t kTotalsAccumulate = 1;  // TOTACC
inline constexpr int32_t kTotalsReset = 2;       // TOTRST
inline constexpr int32_t kTotalsGrand = 3;       // TOTGRD
inline constexpr int32_t kTotalsSummarize = 4;   // TOTSUM

// TOTSET: builds the accumulator sets once per pass (after the first page heading, when the
// request has totals). Too many locators or cells: message 67 and the error byte.
void TOTSET();

// TOTALS: entry 0 TOTSUB, 1 TOTACC, 2 TOTRST, 3 TOTGRD, 4 TOTSUM. line is the report line the
// total lines are built in (from its position 1); TOTACC and TOTRST do not use it.
void TOTALS(int32_t entry, std::span<char> line);

// TOTSUB: sub-total lines from the SUB-TOTAL level back to PAGCNT's footing level.
void TOTSUB(std::span<char> line);
// TOTSUM: SUMMARIZE / RECOMPUTE lines (computed columns evaluated again from the sums).
void TOTSUM(std::span<char> line);
// TOTGRD: the grand-total line.
void TOTGRD(std::span<char> line);
// TOTACC: adds the current row into the level sets and the grand set.
void TOTACC();
// TOTRST: clears the sets of the levels from the footing level to the deepest with totals.
void TOTRST();

// TOTADD: adds (sign +1) or subtracts (sign -1) set source into set target; the sets are given
// by the ROWVAL index of their first locator (the row itself is index 1). Columns at or right
// of level's key column are added; count is ROWVAL's value count.
void TOTADD(int16_t& level, int32_t sign, int32_t count, int32_t sourceSet, int32_t targetSet);

// TOTRCP: evaluates the computed columns of the set (first locator index) again from its sums.
void TOTRCP(int32_t set);

// The ROWVAL index of the first locator of level k's set (k = levels with totals + 1 is the
// grand set); 0 before TOTSET.
int32_t totalSetStart(int32_t level);
// The number of locators in one set.
int32_t totalSetSize();
// The rows added into level k's set since its last reset.
int32_t totalGroupCount(int32_t level);

// The last total kind (0 after TOTSUB, 1 after TOTSUM); kept between calls and passes.
int32_t lastTotalKind();
// The sum behind a packed AVE. value of the row being built, noted where the average is worked
// out, so that a total line averages the exact sums rather than the rounded averages.
void notePackedAverageSum(const std::byte* value, const std::byte* sum, int32_t length);

// Runs `run` while the set's sums (first locator index `set`; 0 = none) stand in the record
// buffer for the values of their columns' fields, as the computed fields read them; the
// record's own values are put back after.
void runWithSetValues(int32_t set, const std::function<void()>& run);
// The same with the sums of ACROSS cell acrossCell (1-based; 1 without ACROSS; 0 = each
// field's sums over all the cells added up).
void runWithSetValues(int32_t set, int32_t acrossCell, const std::function<void()>& run);
// The deepest break level whose sub-heading or sub-footing shows a sub-total ("<ST.field"); its
// sets are kept even when the request prints no total line.
int32_t subtotalTokenLevel();
// The number of sort levels that carry totals (the grand set is the one after them).
int32_t totalLevels();

// Gives back the work block of the sets' cells (the print pass calls it when it ends).
void releaseTotalSets();

// --- the row layout the total sets, the print pass and the RECAP lines share -----------------

// One column of the report row as the total sets see it (row index j is entry j - 1).
struct TotalColumn {
    int32_t keyLevel = 0;      // sort level whose key the column shows, 0 = a value column
    int32_t descriptor = 0;    // aggregation entry (display descriptor) of a value column
    int32_t acrossCell = 0;    // ACROSS repeat of the value (1 without ACROSS)
    int32_t field = 0;         // field number of the column
    int32_t op = 0;            // operator code
    int32_t type = 0;          // data type of the value
    int32_t length = 0;        // internal length of the value
    int32_t addType = 0;       // type the sums are added in
    int32_t units = 0;         // 4-byte cell units of the column in a set
    int32_t cell = -1;         // first cell unit of the column in a set, -1 = no cell
    bool accumulates = false;  // rows are added into the cell
    bool hidden = false;       // outside the total-column list: blank in total lines
    int32_t valueLevel = 0;    // deepest sort level of the verb that gives the value column
};

// The columns of the current request's row, in row order.
std::vector<TotalColumn> totalColumns();
// Number of BY (sort) columns at the head of the row.
int32_t byKeyCount();
// The row index of the locator of sort level `level`'s key column.
int32_t keyLocator(int32_t level);
// The deepest BY level that has a RECAP or COMPUTE entry; the print pass raises it for the
// table-level RECAP call (overrideRecapLevel; 0 puts the computed level back).
int32_t recapLevel();
void overrideRecapLevel(int32_t level);
// The detail FORMAT text of the report line (PAGCNT's text, or its long copy in the pool).
std::string_view detailFormatText();
// The OVER line-end character the FORMAT texts put where an OVER line ends.
char overMark();

}  // namespace zolva::engine::output
