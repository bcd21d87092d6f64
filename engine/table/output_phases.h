// The record side of the output machinery that the sort calls too: the
// retrieval loop and its record tests, the use-table step and the level pop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/blocks/arena.h"

namespace zolva::engine::table {

// RETLOP: retrieves the next usable record into RECBUF (FORVAL) and sets
// RETREC (TSTBLK: path mask, segment, 0 = end of data) and SRTBLK's level
// fields. Called once per record by the sort and the unsorted pass.
void RETLOP();

// TSTKEY: adds the current record into the accumulators of every display
// descriptor (aggregation entry) of verb keyNumber (SRTKEY's group or verb word). accumulators
// is the sort record the accumulator and count positions count in: slot p
// (from 1) is bytes 4(p - 1) ... 4p - 1. record is the record the value
// descriptors' offsets address (RECBUF).
void TSTKEY(int16_t& keyNumber, std::span<std::byte> accumulators, std::span<const std::byte> record);

// The sort's load reads the set-up's words once: between bindRecordTests and
// releaseRecordTests, TSTKEY applies the aggregation entries and no-value tests
// that SRTBLK and TSTBLK held at the bind, and RETLOP the segments' control
// levels and path positions and the verb groups' levels (nothing may change
// them meanwhile); outside, both read them from the blocks on every call.
void bindRecordTests();
void releaseRecordTests();

// TSTPAT: 0 when the value is a no-value (equals its type's pattern), 1
// otherwise. descriptorNumber counts the value descriptors from 0 (keys
// first, then the aggregation entries). value is compared when the input is
// pre-counted, else the record at the descriptor's offset.
int16_t TSTPAT(std::span<const std::byte> value, int16_t descriptorNumber, std::span<const std::byte> record);
// The same test of the value at an arena offset against RECBUF.
int16_t TSTPAT(ArenaOffset value, int16_t descriptorNumber);

// The cursor of a string read page by page (a work-file block at a time).
struct MatrixCursor {
    int32_t buffer = 0;    // work-area byte position of the page buffer (one block)
    int32_t position = 0;  // work-area byte position of the next entry; 0 = no page yet
    int32_t pageEnd = 0;   // work-area byte position of the page's data end
    int32_t nextPage = 0;  // work-file block to read next; 0 = none
};

// NXTWRK / NXTWK1: the work-area byte position of the next entry (its 4-byte
// prefix) of the string under cursor, 0 when it is exhausted. recordLength is
// the full record length in bytes (an entry of first level f holds it less
// the key offset of f, taken from SRTBLK's key descriptors). NXTWK1 frees each page's block as it
// is read; NXTWRK keeps the blocks.
int32_t NXTWRK(MatrixCursor& cursor, int32_t recordLength);
int32_t NXTWK1(MatrixCursor& cursor, int32_t recordLength);

// SETUSE: moves the retrieval to the next matching file of the USE list: 2
// when selected and positioned, 0 when there is none (current entry 0) or the
// switch failed (message issued, error byte set).
int16_t SETUSE();

// POPLVL: removes the top level of the level stack; 1 when the popped level
// was above level 3 (its slice was zeroed), else 0. The argument plays no
// part.
int32_t POPLVL(int32_t& unused);

// OVRORD: reorders one row's value locators for OVER so that the columns of
// each OVER line are adjacent across all ACROSS repeats (and the row-total
// columns of the line follow them). values holds the row's locators from the
// first display column and is rewritten in place; scratch is at least as
// long. columns = display columns N, repeats = ACROSS value count.
void OVRORD(int32_t columns, int32_t repeats, std::span<int32_t> values, std::span<int32_t> scratch);

}  // namespace zolva::engine::table
