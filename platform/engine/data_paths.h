// Data-description services of the engine: segment path masks and the lists built from them,
// the retrieval state and the pointers of work-area chains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zolva::engine {

// The set operations on two-word (segment) and W-word (field) sets are those of root_bits.h.

// Bytes of one path mask: bit s = segment s, 64 segments at most.
inline constexpr int32_t kPathMaskBytes = 8;

// RPGEN: the path mask of every segment of SEGTAB (segment s and its parents up to the root),
// 8 bytes per segment from masks[0], for as many segments as the area holds. A parent link
// that leaves the table or runs in a circle ends the path there. Answers the number of masks
// written.
int32_t RPGEN(std::span<std::byte> masks);

// STREE: the lowest segments of a segment set, that is the members of the set that lie on no
// other member's path (one per branch of the path the set needs), written as int16 words in
// segment order from list[0]. Answers their count: 0 for an empty set, 1 when the set lies on
// one path, more when it branches. When pathBits is given it receives the union of the lowest
// segments' path masks (every segment the path passes). The masks are those of RPGEN over
// SEGTAB, built here.
int32_t STREE(std::span<const std::byte> set, std::span<std::byte> list, std::span<std::byte> pathBits = {});

// FTREE: the lowest segments that the referenced fields need. referenced is a field bit set
// (bit f = field f of FLDTAB), masks the path masks from RPGEN; the segments of the referenced
// fields (field word +24, 1 ... 64) are reduced to their lowest members as STREE does, listed
// as int16 words from list[0], count receives their number.
void FTREE(std::span<const std::byte> referenced, std::span<const std::byte> masks, int32_t& count,
           std::span<std::byte> list);

// PTOL: the members of a segment set as int16 words from list[0], from the root downward (by
// depth on the path, then by number). Answers their count.
int32_t PTOL(std::span<const std::byte> set, std::span<std::byte> list);

// TABSET: the native-database road's set-up of the retrieval path table (PTHTAB) from the
// request path: one entry per segment of the data source, pointed at the current USE entry.
void TABSET();

// FINIT: starts the retrieval afresh for the state area (RETSTA +144, the referenced fields):
// the record counters and the record status are cleared and the data files of the request are
// closed, so that the next record read starts at the first record.
void FINIT(std::span<std::byte> state);

// Work-area chain records: a record's first two units hold its pointers 2 and 4, pointer k
// (from 2) being the 4 bytes at 2(k - 2), a word for the position on the page and a word for the
// block; the record's value follows them. NPOINT sets pointer k of the record (position 0 and
// block 0 clear it).
void NPOINT(std::span<std::byte> record, int32_t pointer, int32_t position, int32_t block);
// INITRK: starts a new block of a work-area chain: its first unit links back to the block it
// follows, the second holds the number of records (units) in use. header is the new block's
// first 8 bytes.
void INITRK(std::span<std::byte> header, int32_t newBlock, int32_t previousBlock, int32_t used);

}  // namespace zolva::engine
