// The root run time's moves, fills, compares, scans and table search over engine buffers, each
// count checked against the buffers it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zolva::engine {

using Bytes = std::span<std::byte>;
using ConstBytes = std::span<const std::byte>;

// The bytes of a text, for handing a fixed text ("        ", "FILRET  ") to a byte service.
inline ConstBytes bytesOf(std::string_view text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}
// The text a byte range holds, for reading a blank-padded field as characters.
inline std::string_view textOf(ConstBytes bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// One rule for every count below: a count beyond a buffer is cut to what the buffer holds, and a
// count below 1 touches nothing. Nothing is ever read or written outside the spans given. Moves
// and fills answer the number of bytes they wrote, so a caller can see a cut.

// Moves n bytes from source to target. Overlapping places are moved as if through a buffer.
int32_t rtMove(int32_t count, ConstBytes source, Bytes target);

// Character moves by position. Positions count from 1; a position of 0 names the first
// character as 1 does (the keyed-test check moves "source 1, target 0" to take a segment's file
// number, the first byte of its word, into the first byte of a cleared int32). A negative
// position moves nothing.
int32_t rtMoveChars(int32_t count, ConstBytes source, int32_t sourcePosition, Bytes target, int32_t targetPosition);
// The one-character form of rtMoveChars.
int32_t rtMoveChars2(ConstBytes source, int32_t sourcePosition, Bytes target, int32_t targetPosition);

// Copies of 1, 2, 4 and 8 bytes from source to target.
int32_t rtCharMove(ConstBytes source, Bytes target);
int32_t rtCopy2(ConstBytes source, Bytes target);
int32_t rtCopy4(ConstBytes source, Bytes target);
int32_t rtCopy8(ConstBytes source, Bytes target);

// Copies source into the target field and blanks the rest of it; a source longer than the field
// is cut to it. Answers the number of source bytes copied.
int32_t rtAssign(ConstBytes source, Bytes target);

// n bytes of target become the character, blanks or binary zeros.
int32_t rtFill(int32_t count, Bytes target, char fill);
int32_t rtBlank(int32_t count, Bytes target);
int32_t rtZero(int32_t count, Bytes target);

// Compares n bytes as unsigned values: 0 when equal, -1 when left is lower at the first byte that
// differs, 1 when it is higher. An operand that holds fewer than n bytes ends there, and when all
// it holds equals the other's first bytes it is the lower one, so a short operand never compares
// equal.
int32_t rtCmpN(int32_t count, ConstBytes left, ConstBytes right);
// The fixed-width compares of 1 to 8 characters that the phrase parsers use on words.
int32_t rtCmp1(ConstBytes left, ConstBytes right);
int32_t rtCmp2(ConstBytes left, ConstBytes right);
int32_t rtCmp3(ConstBytes left, ConstBytes right);
int32_t rtCmp4(ConstBytes left, ConstBytes right);
int32_t rtCmp5(ConstBytes left, ConstBytes right);
int32_t rtCmp6(ConstBytes left, ConstBytes right);
int32_t rtCmp7(ConstBytes left, ConstBytes right);
int32_t rtCmp8(ConstBytes left, ConstBytes right);

// Scans of the first n bytes of a text. Each answers a 1-based position or a length, 0 when none.
enum class Occurrence { first, last };
// Position of the first (or last) byte equal to the character.
int32_t rtCharPos(int32_t count, ConstBytes text, char wanted, Occurrence which = Occurrence::first);
// The output side's name for the first-occurrence search (the OVER mark of a line).
inline int32_t rtFindMark(int32_t count, ConstBytes text, char mark)
{
    return rtCharPos(count, text, mark);
}
// Position of the first and of the last byte that is not a blank.
int32_t rtFirstNonBlank(int32_t count, ConstBytes text);
int32_t rtLastNonBlank(int32_t count, ConstBytes text);
// Length without trailing blanks and binary zeros, so that a zero-ended name in a fixed field
// (a 9-byte procedure name) gives its used part.
int32_t rtUsedLength(int32_t count, ConstBytes text);

// Table search: the 1-based index of the first of `count` entries, entryWidth bytes apart, whose
// first compareLength bytes equal the key; 0 when none, or when a width, length or count is below
// 1. An entry whose compared bytes would run past the table is not examined. compareLength may
// exceed entryWidth: with entryWidth 1, compareLength the key's length and count the line's
// length, the answer is the key's 1-based character position in the line.
// With entryWidth and compareLength both -1 it answers the length of the table's text up to its
// first blank, within its first `count` bytes (all of it when count is below 1); the key is not
// read.
// The output side writes the same arguments as (table, count, width, length, key): its "count"
// is entryWidth here, its "width" compareLength and its "length" count.
int32_t rtTableFind(ConstBytes table, int32_t entryWidth, int32_t compareLength, int32_t count, ConstBytes key);

}  // namespace zolva::engine
