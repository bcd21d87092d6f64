// The line format builder of ACROSS heading lines and total-line labels, and the small services
// of the line writers: the line router, the WHEN test and the row-expression runner.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/blocks/arena.h"

namespace zolva::engine::output {

// BLDFMT mode 1: builds the FORMAT of the value line of ACROSS level `level` into PAGCNT's
// 64-character FORMAT buffer (blank-filled first).
void BLDFMT(int32_t level);

// BLDFMT mode 3: places the label of a total line of sort level `level` and column `column`
// into line at position (1-based): the label of the ACROSS label table (SCRTCH) whose keys
// match, else (labelFound nonzero) the column's label number. Returns the label's length, -1
// when there is none; outputLength receives the same.
int32_t BLDFMT(std::span<char> line, int32_t position, int32_t level, int32_t column, int32_t labelFound,
               int32_t& outputLength);

// BLDFM2 (mode 2): places the text of the ACROSS title or value `item` (its 4-byte key) into line
// at position (1-based) and returns its length (also in outputLength). column is the ACROSS
// column the text heads (used for the number of an item without text).
int32_t BLDFM2(std::span<char> line, int32_t position, int32_t item, int32_t& outputLength, int32_t column);

// LINOUT / LINOU1: writes one line through the panel writer TABPAN, or as a plain text line when
// the line is a text line for the routing flag (LINOUT flag 0, LINOU1 flag 1).
void LINOUT(int32_t length, std::string_view line, int32_t kind);
void LINOU1(int32_t length, std::string_view line, int32_t kind);

// WHNTST: 1 when the WHEN condition of item (phrase code) at sort level `level` holds for the
// current row, or when it has none; else 0. kind 1-6 are heading and footing items (the test
// also keeps the page capacity adjusted), 9 a page break.
int32_t WHNTST(int32_t item, int32_t level, int32_t kind);

// ROWEXP: binds the current row's column values (ROWVAL's locators) into the expression
// executor's value slots and runs the compiled expression at `expression`; returns its result
// (nonzero = true for a condition).
int32_t ROWEXP(PoolOffset expression);

// ROWEXP's binding step: copies the values ROWVAL's key and value locators reach into their
// fields' value slots in FORVAL, so that compiled code reads the row's aggregated values.
void bindRowValues();

}  // namespace zolva::engine::output
