// The engine's screening tests: the test headers of the RETSTA test area, missing values, value
// files, the WHERE expression tree, and the evaluation of the tests on records and report lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/blocks/arena.h"

namespace zolva::engine {

// The test area: words 1 ... 1536 of RETSTA (word t at +526 + 2t). A test at word s has a header
// of 8 words (10 for INCLUDES and EXCLUDES) written by PACTES:
//   byte +0  word  field number (0 for a TOTAL test)
//   byte +2  byte  relation code (1-14, 33, 37, 38, 49; 15 and 16 are the evaluation nodes that
//                  the computed-field placement puts into a chain)
//   byte +3  byte  data type of the values (FLDTAB +26)
//   byte +4  word  number of values
//   byte +6  word  value slot (FLDTAB +36 or +42; for a TOTAL test the display column)
//   byte +8  byte  internal length of a value minus 1
//   byte +9  3 bytes  word position of the first value in the test area
//   byte +12 word  link to the next test of the chain (W[s+6]; 0 ends it)
//   byte +14 word  the second chain word (W[s+7])
// Values follow at the first-value position, each taking (internal length + 1) / 2 words; for
// CONTAINS and OMITS each value is preceded by one word holding its length minus 1.
inline constexpr int32_t kTestAreaWords = 1536;
inline constexpr int32_t kMaxTestValues = 4095;

// Relation codes of the tests.
namespace relation {
inline constexpr int32_t kEq = 1;
inline constexpr int32_t kEqMask = 2;
inline constexpr int32_t kNe = 3;
inline constexpr int32_t kNeMask = 4;
inline constexpr int32_t kLe = 5;
inline constexpr int32_t kLt = 6;
inline constexpr int32_t kGe = 7;
inline constexpr int32_t kGt = 8;
inline constexpr int32_t kContains = 9;
inline constexpr int32_t kOmits = 10;
inline constexpr int32_t kIncludes = 11;
inline constexpr int32_t kExcludes = 12;
inline constexpr int32_t kNotFrom = 13;
inline constexpr int32_t kFromTo = 14;
inline constexpr int32_t kEvaluate = 15;        // evaluation node: run the segment's DEFINE chain
inline constexpr int32_t kEvaluateNative = 16;  // the same for a native database segment
inline constexpr int32_t kKeyed = 32;           // added to a keyed EQ, LE or LT test
inline constexpr int32_t kSimilar = 49;
}  // namespace relation

// The FLDTAB kind (+52) of the FOR row-number field SMLFLD: computed by the screening test that
// reads it.
inline constexpr uint8_t kForRowLinkKind = 12;
// The selection test keeps what it read of the last row search; a new FOR statement's link
// makes it read its own.
void forgetRowSearch();

// PACTES: fills the header of the test at word position (1-based) from its arguments: the field
// (0 for a TOTAL test), the relation code, the data type, the value count, reserved (0), the
// value slot (the display column of a TOTAL test), the internal length of a value, the word
// position of the first value, and the link (written to W[position + 6]). A header that would not
// lie inside the test area is not written.
void PACTES(int32_t position, int32_t field, int32_t relationCode, int32_t dataType, int32_t valueCount,
            int32_t reserved, int32_t valueSlot, int32_t internalLength, int32_t firstValue, int32_t link);

// The 8-byte missing-value pattern of data type t (1 ... 8) in TSTBLK +1840 + 8t, put there on
// first use. A record reader stores the pattern (its first internal-length bytes) as the value of
// a missing field; IS MISSING tests compare with it. Empty for any other type.
std::span<const std::byte> missingValuePattern(int32_t dataType);
// Stores the missing value of a field of that type into its value slot (internal length bytes):
// the pattern over the first bytes (at most 8), blanks behind it for a text. The reader calls it
// for a value that is absent (a blank field that may be missing).
void storeMissingValue(int32_t dataType, std::span<std::byte> slot);
// True when value (a slot as storeMissingValue writes it) holds the missing value of the type.
bool isMissingValue(int32_t dataType, std::span<const std::byte> value);

// Compares two internal values of a data type over width bytes: -1, 0 or 1. Numbers compare by
// value (packed ones on every digit, a slot holding no number after every number), texts and
// zoned digits by their bytes.
int compareValues(int32_t type, std::span<const std::byte> a, std::span<const std::byte> b, int32_t width);

// MVMISS: puts the missing-value form of an alphanumeric field, length characters (1 ... 8), into
// the current word of REQSTS (+8, its length at +0).
void MVMISS(int32_t length);

// SETFIL: makes the value file of that name (8 characters, blank-padded) the active one: the file
// a FILEDEF gave the ddname, else NAME.FTM in the working directory or along ZOLPATH (name without
// regard to case). Answers 0; a file that cannot be found or opened answers 1 and sets the error
// byte of REQSTS. The previous active file is closed.
int32_t SETFIL(std::string_view name8);
// The value-file record reader: the next record (line) of the active file, without its line end,
// into buffer (blank-filled first, a longer record cut). Answers the record's length, or -1 at
// the end of the file or when no file is active (the file is then closed).
int32_t readValueRecord(std::span<char> buffer);
// Closes the active value file (nothing when none is).
void closeValueFile();

// The date-value converter: a date text of a field whose FORMAT is format8 (I8YYMD, A6YMD, YMD,
// MDY, DMY ...) into the field's internal value (type 1 an integer of the display order's digits,
// type 6 the digits as text) of internalLength bytes. The text is read in the format's order of
// year, month and day (separators '/', '-', '.' allowed, a two-digit year taken as 19yy);
// false when it is no such date.
bool convertDateValue(std::string_view text, std::string_view format8, int32_t dataType, int32_t internalLength,
                      std::span<std::byte> out);

// The WHERE expression tree. TREPOL builds it in the engine arena from a compiled expression: an
// array of 40-byte nodes, a subtree's nodes before its root, every address an arena offset:
//   +0 parent (0 at the root), +4 first child, +8 next sibling, +12 descriptor,
//   +16 mark bits (bit 2 a simple test, bit 3 visited, bit 4 translated, bit 6 split off),
//   +22 word flags (0x100 an AND node), +24 text base of the constants, +32 code offset of the
//   subtree's start, +36 code offset behind its end.
// A descriptor (16 bytes): byte 0 kind, byte 1 sub-code (a constant's type: 1 integer, 3 double,
// 6 text, 0 the MISSING of an IS MISSING test; a relation's index for kind 54; a value file's
// number for kind 43), byte 2 a text constant's length minus 1 (255 when longer), word +6 the
// constant's offset from the text base (a text's characters, or a number's 8-byte double), word
// +10 a field reference's number.
// Kinds: 1 field reference, 8 constant, 33 ... 40 the relations EQ NE LT GT LE GE CONTAINS
// OMITS, 41 with flag 0x100 AND, 42 OR, 51 LIKE, 43 a field's test against value file 5, 6 or 7
// (its name put into WHRSTA +72 + 8 × number; a fourth file's test is kind 9), 9 anything else
// (never translated). IS MISSING and IS-NOT MISSING of a field become EQ and NE with the missing
// constant; FROM lo TO hi of a field becomes the AND of its GE and LE tests.
inline constexpr int32_t kTreeNodeBytes = 40;
struct ExpressionTree {
    ArenaOffset nodes = 0;  // first node
    int32_t count = 0;      // nodes
    ArenaOffset root = 0;   // the last node
    PoolOffset piece = 0;   // the work-pool piece that holds it
    int32_t bytes = 0;
};
// TREPOL: builds the tree of Polish code (common_polish.h) in the arena; nullopt when the code
// holds an instruction the tree cannot show or the arena has no room.
std::optional<ExpressionTree> TREPOL(std::span<const uint8_t> code);
// Releases the tree's storage.
void releaseTree(const ExpressionTree& tree);

// CF: the arena offset of a stored code location (a code link of FLDTAB +38), 0 when none;
// ZV: the code location of an arena offset. Our code links are arena offsets, so both answer
// their argument unless it lies outside the arena (0).
ArenaOffset CF(int32_t codeLocation);
int32_t ZV(ArenaOffset offset);

// The evaluators.
// passesScreeningTests: true when the record in hand (its values in FORVAL at field +42) passes
// every test of segment's chain (RETSTA word 2·(segment − 1)). The reader runs the segment's
// computed-field chain first (evaluation nodes pass); the test of a WHERE field (WHRSTA +24)
// computes that field from the record's values. A segment without tests passes. The record
// reader calls it on every record.
bool passesScreeningTests(int32_t segment);
// The value bytes of display column c of the aggregated line (empty when it has none).
using ColumnValue = std::function<std::span<const std::byte>(int32_t column)>;
// passesTotalTests: true when the aggregated line passes every test of the TOTAL chain
// (RETSTA +132), each compared with the value of its display column.
bool passesTotalTests(const ColumnValue& columnValue);
// One test at word position s on a value (its internal form): what both evaluators do for it.
// A missing value (isMissingValue) passes only EQ tests that hold the missing value; it fails
// NE, masks, CONTAINS, OMITS, ranges and the order relations, as the expression evaluator's
// comparisons with a missing operand are false.
bool passesTest(int32_t position, std::span<const std::byte> value);

}  // namespace zolva::engine
