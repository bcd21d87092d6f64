// SUBTP1: turns one logical heading or footing line of a request into the stored form that the
// output passes read from the text store of HDTEXT; with the line steps the text collectors share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/blocks/hdtext.h"

namespace zolva::engine {

// The kind codes: a sub-heading or sub-footing line, a heading line, a footing line.
inline constexpr int32_t kSubtp1SubheadLine = 2;
// A FOR text row (one line of a quoted text), stored as the heading lines are.
inline constexpr int32_t kSubtp1ForText = 3;
inline constexpr int32_t kSubtp1HeadingLine = 4;
inline constexpr int32_t kSubtp1FootingLine = 5;

// The stored form of a line: its text as written, except that each embedded field "<NAME"
// (a "<" followed by a letter; the name runs to the next blank or ">", and a ">" that ends it
// is dropped) becomes the field reference token: a NUL and the five digits of 100000 + f
// without the leading 1, the token rtFieldLookup resolves back to field f. A "<" followed by
// anything else is text.
inline constexpr char kFieldTokenMark = '\0';
inline constexpr int32_t kFieldTokenLength = 6;
// In a sub-heading or sub-footing line, "<ST.NAME" is the sub-total of field NAME at the break:
// stored as the field token with this mark in place of the NUL.
inline constexpr char kSubtotalTokenMark = '\2';
// A position or skip mark: "<n" (to column n), "<+n" (n columns right), "<-n" (n columns left)
// and "</n" (the line ends and n blank lines follow), n being digits and a ">" right behind them
// dropped. Stored as this mark, the kind character ('=', '+', '-' or '/') and three digits of n
// (at most 999). A "<", "<+", "<-" or "</" without digits is text.
inline constexpr char kMarkTokenMark = '\1';
inline constexpr int32_t kMarkTokenLength = 5;

// Stores the first `length` characters of `line` into `store`
// from the 1-based position `position` (the record's text position, behind its code and
// length). On return `position` holds the stored length m, `code` the number of embedded
// fields and `width` the stored length without trailing blanks. kind is kSubtp1HeadingLine,
// kSubtp1FootingLine, kSubtp1SubheadLine or kSubtp1ForText: all are stored alike, so that the output passes
// read every line of the store one way; the caller writes the record's code and length in front
// of the text. On failure the error byte of REQSTS is set, a message is issued, nothing
// is written and position is 0: message 3 with the name for an embedded field that names no
// field, 16 for one that is ambiguous, 21 when the stored text does not fit in the store.
void SUBTP1(std::string_view line, int32_t length, std::span<std::byte> store, int32_t& position, int16_t& code,
            int32_t& width, int32_t kind);

// The steps the heading, footing and sub-heading collectors share. They read the request line
// by line through the word reader and assemble each logical line in the collector's line buffer
// (the first 300 bytes of FORVAL).

// "TOO MUCH HEADING AND FOOTING TEXT"

// The current request line, blank beyond its end over the whole line area.
std::string collectorLine();

// Takes one logical line into buffer: the text of `text` from its 0-based start p (behind an
// opening quote) up to a closing quote that is the line's last non-blank character; without one
// the text runs to column `width` and on with the next request line, read up to its last
// non-blank character (a closing quote there is dropped). An empty quoted text becomes one
// blank. open becomes 2 when the quote was closed, 1 when the text still runs on; text is then
// the line that was joined. A blank follows the text in the buffer. Answers the text's length;
// -1 when the collection ends: at the end of the request while a joined line was wanted, or with
// message 21 and the error byte when the text does not fit the buffer.
int32_t takeLogicalLine(std::string& text, int32_t p, int32_t width, int32_t& open, std::span<std::byte> buffer);

// Stores the first n characters of buffer as one record at the free position of the text store
// (2-byte code, 2-byte stored length, the text through SUBTP1 of the kind) and moves the free
// position behind it. False, with the error byte set, when SUBTP1 refuses the line or when the
// store would pass its 6120 positions (message 21).
bool storeTextRecord(HDTEXT hdtext, std::span<const std::byte> buffer, int32_t n, int32_t kind);

}  // namespace zolva::engine
