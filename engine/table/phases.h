// The phrase parsers and services of the request that the dispatcher and the driver call
// inside the library, beside the exported phases of entry_points.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/blocks/arena.h"
#include "engine/blocks/brkblk.h"

namespace zolva::engine::table {

// Phrase parsers. Each starts with its phrase word current, leaves the next unparsed word
// current and sets the error byte of REQSTS when it fails.
void VRBOBJ();  // the objects of a verb phrase
void BYPHR();   // BY
void ACRPHR();  // ACROSS
void ONPHR();   // ON
void RNKPHR();  // RANKED
void IFTEST();  // IF, WHERE READLIMIT/RECORDLIMIT, WHERE ... INCLUDES/EXCLUDES, stored screening texts
void WHRCMP();  // WHERE compilation
void WHRTST();  // the WHERE field test
void FORPAR();  // FOR
// The ON TABLE / ON GRAPH options (ONTAB, with TABLE or GRAPH current) and the ON MATCH options
// (ONMAT, with MATCH current), entered from ONPHR.
void ONTAB();
void ONMAT();
// The IF tests that the sort options FROM, TO and COLUMNS generate for a field: the next word
// is the bound (IFTGE: field GE value, IFTLE: field LE value, IFTEQ: field EQ value).
void IFTLE(int32_t field);
void IFTEQ(int32_t field);
void IFTGE(int32_t field);
// The text lines of a sub-heading or sub-footing, stored in HDTEXT; the entry's level word is
// set by the caller, its start position and line count are filled here.
void SUBTXT(BRKBLK::LevelEntry entry);
// The heading and footing text collector: REQSTS's message number word holds the kind (2 heading, 3 footing)
// and is 0 again afterwards.
void collectTextLines();
// The computed-field compiler in mode m: 3 a COMPUTE of a verb phrase, 4 of an ACROSS phrase,
// 6 under a sort phrase, -3 and -4 the ROW-TOTAL column.
void compileComputedFields(int32_t& mode);
// The IN option: reads the column position of kind 1 (a sort key), 2 (a display column) or
// 3 (an ACROSS level) from the next word.
void readColumnPosition(int32_t kind);
// The AS option: stores a title of the text with its two codes (the index and the kind of what
// it titles) in TTLARE; message 22 when the area is full.
void storeTitle(int32_t index, int32_t kind, std::string_view text);

// The style sheets' page set-up around a request.
void ssSavePageSetup();
void ssSelectStyledMode();
void ssRestorePageSetup();

// Refuses the request with message 9001 naming a phase this engine does not have yet.
void refusePendingPhase(std::string_view phase);

// Engine services that the request needs beyond those of the engine program so far.
// Releases the symbol entries of a finished FILE part.
void releasePartSymbols();
// The type of the access method of a suffix: -1 when it has no generic read interface.
int32_t accessMethodType(std::string_view suffix);
// A message box of a title and a text.
void showMessageBox(std::string_view title, std::string_view text);

// The sort set-up and the computed-field placement that SETSRT runs.
// Places the computed fields the request needs: the evaluation chains of the segments and of
// the once-per-request chain, and an evaluation node per segment in its screening chain. The
// definitions are those of the request's file (FLDTAB's file name); referenced is RETSTA's
// referenced-field bit set, which grows by the fields the placed expressions use. Failure
// (messages 243, 17) sets the error byte of REQSTS.
void DEFSET(std::span<std::byte> referenced, const int32_t& defaultSegment);
// Builds the sort control block SRTBLK from the request tables and partitions WRKARE.
// Failure (messages 29, 30, 98) sets the error byte of REQSTS.
void KEYSET(const int32_t& defaultSegment);
// The indexed value list of a native database request (the values of the value-list test on
// SETPAR's index field, chained in work-area records). Message 269 when the test is missing.
void IDXSET();
// The operator of display column c as the sort set-up derives it: format class 8 gives 11,
// 9 gives 12, 11 gives 13, else the column's prefix code.
int32_t displayOperator(int32_t field, int32_t prefixCode);

// ---- The sort: load phase, strings and merge, aggregation, ACROSS values, path alignment ----
// Comparison of two values of one sort level by its data-type code, before the level's
// direction is applied: negative when a orders before b, 0 equal, positive after. length is the
// internal length in bytes (alphanumeric and packed keys). The load phase's rules (packed
// decimal by sign and magnitude, 16-bit integers for code 8, code 0 as a 32-bit count).
int32_t compareLoadKey(int16_t type, int32_t length, const std::byte* a, const std::byte* b);
// The same for the string merge (the load phase's order, so that strings merge as they load).
int32_t compareMergeKey(int16_t type, int32_t length, const std::byte* a, const std::byte* b);
// The comparison of the first and last keys when an ordered string is appended.
int32_t compareAppendKey(int16_t type, int32_t length, const std::byte* a, const std::byte* b);
// The comparison that MIN and MAX aggregation use (no collating table).
int32_t compareMinMax(int16_t type, int32_t length, const std::byte* a, const std::byte* b);
// Copies SETOPT's collating switch for the comparisons of this sort phase.
void loadCollatingSwitch();

// The load phase: loads the records RETLOP delivers (the first already in hand) into the
// in-memory sort matrix; SRTBLK's single-load word := 1 input ended, 2 index full, 3 value area
// full; its value area bound := the bound / 4, its matrix end := the lowest index entry's byte
// position / 4.
void LODMAT();
// The number of entries of the loaded index (from SRTBLK's level table start and matrix end).
int32_t matrixEntries();
// Writes the in-memory matrix as one string; its first block number, 0 when no block was had.
int32_t WRTSTR();
// Merges the strings of MATBLK (their count in SRTBLK's merge strings) into one; its first block
// is left in MATBLK's string first block.
void MRGSTR();
// The merge statistics line (records and lines of RETCNT).
void MRGSTA();
// Initialises the value and count words of the display descriptors of verbs firstVerb ..
// lastVerb in a new group record (virtual base base) from the record in hand.
void initialiseGroupValues(int32_t firstVerb, int32_t lastVerb, std::byte* base);
// The same combination as AGGREC on record images given by address.
void combineGroups(int32_t verb, std::byte* a, std::byte* b);
// Whether the value at an arena place is a value (not the missing-value pattern of descriptor
// number descriptor, counted as the retrieval loop counts them).
bool valuePresent(ArenaOffset value, int32_t descriptor);
// Combines record image B into A for every aggregation entry of verb. A and B are arena offsets
// of the records' virtual bases: value position p of a descriptor lies at base + 4(p - 1).
void AGGREC(int32_t verb, ArenaOffset a, ArenaOffset b);
// Typed add of the value at place value into the accumulator at place accumulator (arena
// offsets): type 1 int32, 2 single, 3 double precision, 4 packed decimal of length bytes
// (exact; a sum that does not fit leaves the overflow pattern); subtracts when sign < 0; other
// types do nothing.
void ADDVAL(int32_t type, ArenaOffset accumulator, ArenaOffset value, int32_t sign, int32_t length = 8);
// The typed add of the aggregation (types 1-4, as ADDVAL) on two value places in memory.
void addTyped(int16_t type, int32_t length, std::byte* accumulator, const std::byte* value, bool subtract);
// The comparison of MIN. and MAX.: compareMinMax, with packed decimals compared by value.
int32_t compareAggregate(int16_t type, int32_t length, const std::byte* a, const std::byte* b);
// The square that ASQ. accumulates: int32, single and double as the engine multiplies, packed
// decimal exactly at its scale of decimals; other types are copied.
void squareValue(std::byte* to, const std::byte* from, int16_t type, int32_t length, int32_t decimals);
// The decimal places of aggregation entry m's field (0 without a field).
int32_t descriptorDecimals(int32_t m);
// Collects the ACROSS value combinations and column totals of the loaded matrix into the
// ACROSS value table; error is incremented for every combination that does not fit.
void ACRCOL(std::span<std::byte> scratch, int32_t& error);
// Orders the ACROSS value table and publishes its count (SRTBLK's ACROSS columns, ACRBLK's value combinations); prepares the
// column-total slots for the output pass. error is non-zero when the ordering failed.
void ACRFIN(std::span<std::byte> scratch, int32_t& error);
// One entry of the position list of the path alignment: 1, byte offset of the instance word in
// a record image, first path position, number of path positions.
struct PathPositionEntry {
    int16_t one = 1;
    int16_t instanceOffset = 0;
    int16_t firstPosition = 0;
    int16_t positions = 1;
};
// Aligns the parallel-path lines of the final string whose first block is -firstBlock (negated:
// a new string is written); the new string's first block is left in MATBLK's string first block.
void PTHALN(std::span<const PathPositionEntry> positions, int32_t firstBlock);

// The data-source set-up that SETSRT runs on every road but the native database's.
// RETSET lays out the records of the segments, makes sure the data file can be read (a
// default FILEDEF when none exists) and writes the retrieval program as 16-bit words into
// program (FORLAB +0). Failure (messages 28, 32, 81, 207, 226, 351, or a failed link of the
// read interface) sets the error byte of REQSTS.
void RETSET(std::span<std::byte> program);
// ELMSET appends the element of field f to the retrieval program at word counter (1-based),
// a group field's components instead of the group where the record holds them apart; counter
// moves past the elements and is 0 when the program is full.
void ELMSET(int32_t field, std::span<std::byte> program, int32_t& counter);

}  // namespace zolva::engine::table
