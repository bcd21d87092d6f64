// The output side's row source: the dispatch that the print and HOLD passes pull rows from, the
// unsorted and sorted passes that build one report row per call, and their row steps.
#pragma once

#include <cstdint>

#include "engine/blocks/srtblk.h"

namespace zolva::engine::output {

// SORTT: delivers the next report row. On return either PAGCNT's heading level is nonzero and
// ROWVAL holds the row's locators (its heading and footing levels in PAGCNT), or the heading
// level is 0 (no further row). Rows are screened by the request's total tests (OPTBIT); a row
// whose values fail them is dropped and its break levels carried to the next delivered row.
void SORTT();

// NOSORT: one row of a request that skipped the sort: the records arrive in key order and are
// grouped while they are retrieved (RETLOP). Footing level 0 = no further row.
void NOSORT();

// SORTOT: one row of the sorted matrix (the in-memory matrix or the final string in the block
// work file). Footing level 0 = no further row.
void SORTOT();

// OPNGRP: opens a new group with the record just retrieved: copies the keys from level 1 to the
// record's level into the key area keyArea (WRKARE position, 4-byte units), starts every
// aggregation entry's accumulator in the accumulator area accumulators (WRKARE position) from
// record (RECBUF) and prepares the group's locator row at locatorRow (WRKARE position). The
// group's record count is set to 1 in groupRecords. Counts one more group opened (RETCNT).
void OPNGRP(int32_t keyArea, int32_t accumulators, int32_t locatorRow, int32_t& groupRecords);

// RPCTRW: row percentages (operator 14, and 11 after it when asked) of the row in ROWVAL: each
// ACROSS cell's value becomes value x 100 / the row's total over its cells.
void RPCTRW();

// ROWTOT: the row-total columns (operator 13) of the row in ROWVAL: per ACROSS set, the sum of
// the row's printed numeric value columns, placed in each row-total column in its type.
// firstLocator is the ROWVAL index of the row's first value column (the first locator after the
// BY columns); flag 1 sums the values the locators point at even when they carry the no-value
// mark (the recomputation of a total set), 0 passes such values over.
void ROWTOT(int32_t firstLocator, int32_t flag);

// Works the current row's computed columns out again when the page number has changed since
// they were (the row starts a new page), so that TABPAGENO gives the page the line lands on.
void refreshPageColumns();

// Forgets the passes' and the dispatch's state so that the next call starts a new pass. The
// print and HOLD passes call it when a request stops before its pass has ended (an error, an
// interrupt), so that the next request does not continue in the old one's matrix.
void resetOutputPasses();

// The passes' share of resetOutputPasses (the dispatch calls it).
void resetPassState();

// The row's layout follows the detail FORMAT text: verb command by verb command, the sort
// columns it adds, then its display columns; under ACROSS the last verb's columns repeat once
// per ACROSS cell; the row-total columns come last. Without verb tables that cover every
// column, the BY columns come first and the value columns after them.

// The ROWVAL index of aggregation entry m in ACROSS cell a (1-based).
int32_t descriptorIndex(const SRTBLK& srt, int32_t m, int32_t a);

// The ROWVAL index of BY key k's column (1-based).
int32_t keyIndex(const SRTBLK& srt, int32_t k);

// Points every locator of ROWVAL's row at an empty value of its column's type and length,
// marked not present: the row of a report whose sort delivered none.
void emptyRowLocators();

// The number of ACROSS cells in which aggregation entry m has a column of its own: the ACROSS
// cell count for the columns repeated under the ACROSS values, 1 for every other column.
int32_t descriptorCells(const SRTBLK& srt, int32_t m);

// Whether aggregation entry m is an ACROSS computation (a COMPUTE of the ACROSS phrase): a
// column of the row, laid out once after the ACROSS cells with the row totals and worked out
// from the row's values over all its cells.
bool acrossComputation(const SRTBLK& srt, int32_t m);

}  // namespace zolva::engine::output
