// The sort's block allocator over MATBLK's bitmap and the record operations
// on strings of work-file blocks: read the next record, append, close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/blocks/arena.h"
#include "engine/blocks/strhdr.h"
#include "engine/blocks/strrec.h"

namespace zolva::engine::table {

// A string block starts with its header (STRHDR); records follow from its
// end. A string record is a
// 4-byte prefix {word first level f, word last level l} and the bytes of the
// sort record from the key of level f to the record's end.
inline constexpr int32_t kStringBlockHeader = STRHDR::kSize;
inline constexpr int32_t kStringRecordPrefix = STRREC::kSize;

// Positions below are byte positions in the work area WRKARE (0-based from
// its start), as MATBLK keeps them; level addresses of index entries are
// arena offsets. MATBLK's level offsets, record length and per-string record
// lengths must be set before any call.

// The record header of PUTBLK, PUTREC and PUTLVL. For PUTREC the record's
// bytes are taken from virtualBase + key offset of firstLevel (a record read
// by GETREC at position p has the virtual base p + 4 - key offset of its
// first level).
struct StringRecordHeader {
    int32_t virtualBase = 0;
    int16_t firstLevel = 1;
    int16_t lastLevel = 1;
};

// GETBLK: a free block number (2 or more; block 1 is never handed out), 0
// when none can be had (then a message has been issued and the request's
// error byte set: 135 when the work pool has no room for a larger block map,
// 10590 when the work file cannot grow). Numbers take 32 bits; a freed number
// is handed out again, lowest first.
int32_t GETBLK();

// BITCLR: marks block n free; 0, a negative number or one beyond the map in
// use changes nothing.
void BITCLR(int32_t n);

// GETREC: the work-area byte position of the next record (its prefix) of
// input string k (1 ... 22), 0 when the string is exhausted. Blocks are
// freed as they are used up.
int32_t GETREC(int16_t k);

// PUTBLK: reserves room for a record of the given first level in the output
// block; position = work-area byte position of its prefix (written). full =
// 1 when no block could be had (position is then 0), else 0.
void PUTBLK(const StringRecordHeader& record, int16_t& full, int32_t& position);

// PUTREC: appends a record whose bytes lie in the work area; 1, or 0 when no
// block could be had.
int32_t PUTREC(const StringRecordHeader& record);

// PUTLVL: appends a record whose level slices come from the group records
// that levelAddresses (arena offsets, index 0 = level 1) point at, levels
// first ... last, stopping at a 0 address; 1, or 0 when no block could be had.
int32_t PUTLVL(const StringRecordHeader& record, std::span<const ArenaOffset> levelAddresses);

// ENDSTR: closes the output string after a merge, linking the rest of input
// string k (not yet read) on as its tail without copying it.
void ENDSTR(int16_t k);

// Description chains: the saved descriptions of a multi-pass request's matrix
// live in the work file as a chain of blocks whose 40-byte header holds int32
// +0 the entries in the block, +4 the block's own number and +8 the next
// block (0 = the last); the entries follow from byte 40, never split across
// blocks.
inline constexpr int32_t kChainBlockHeader = 40;

// Writes the entries (entryBytes each; entries.size() a multiple of it) as a
// chain; answers its first block. 0 when a block could not be had (message
// 501 after the allocator's own, the request stopped) or written; blocks
// taken before that are freed.
int32_t writeDescriptionChain(std::span<const std::byte> entries, int32_t entryBytes);

// Reads the chain that starts at block first, appending its entries to
// entries and freeing each block as it is read; answers the number of
// entries, -1 when a block cannot be read or does not hold a chain block of
// entries of that size (message 10590, the request stopped).
int32_t readDescriptionChain(int32_t first, int32_t entryBytes, std::vector<std::byte>& entries);

}  // namespace zolva::engine::table
