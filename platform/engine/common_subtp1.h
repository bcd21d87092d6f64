// SUBTP1: turns one logical heading or footing line of a request into the stored form that the
// output passes read from the text store of HDTEXT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zolva::engine {

// The kind codes: a sub-heading or sub-footing line, a heading line, a footing line.
inline constexpr int32_t kSubtp1SubheadLine = 2;
inline constexpr int32_t kSubtp1HeadingLine = 4;
inline constexpr int32_t kSubtp1FootingLine = 5;

// The stored form of a line: its text as written, except that each embedded field "<NAME"
// (a "<" followed by a letter; the name runs to the next blank or ">", and a ">" that ends it
// is dropped) becomes the field reference token: a NUL and the five digits of 100000 + f
// without the leading 1, the token rtFieldLookup resolves back to field f. A "<" followed by
// anything else is text.
inline constexpr char kFieldTokenMark = '\0';
inline constexpr int32_t kFieldTokenLength = 6;

// Stores the first `length` characters of `line` into `store`
// from the 1-based position `position` (the record's text position, behind its code and
// length). On return `position` holds the stored length m, `code` the number of embedded
// fields and `width` the stored length without trailing blanks. kind is kSubtp1HeadingLine,
// kSubtp1FootingLine or kSubtp1SubheadLine: the three are stored alike, so that the output passes
// read every line of the store one way; the caller writes the record's code and length in front
// of the text. On failure the error byte of REQSTS is set, a message is issued, nothing
// is written and position is 0: message 3 with the name for an embedded field that names no
// field, 16 for one that is ambiguous, 21 when the stored text does not fit in the store.
// The FOR text-row form (kind 3) is not part of this engine yet: it is refused with message
// 9001 like any phase that is not available.
void SUBTP1(std::string_view line, int32_t length, std::span<std::byte> store, int32_t& position, int16_t& code,
            int32_t& width, int32_t kind);

}  // namespace zolva::engine
