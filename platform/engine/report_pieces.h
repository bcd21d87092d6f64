// The report module's small text services: numbered FORMAT pieces (PPADD, PQPADD, QPADD), the
// first set bit of a bit string (FIRSTB) and the reading of a terminal answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zolva::engine {

// Positions count characters of text from 1. A piece that would pass the end of text is not
// written: the position stays where it was and the answer is that position, so a full buffer
// never grows past its end (the caller sees that nothing moved).

// PPADD: writes count in decimal at position, then the significant (non-blank) characters of
// piece, and answers the position after them. PPADD(t, 5, 12, "  X,") writes "12X," at 5 ... 8
// and answers 9. A negative count is written with its "-".
int32_t PPADD(std::span<char> text, int32_t position, int32_t count, std::string_view piece);

// PQPADD: writes the tab piece (",000Q," or ",   Q,") at position with column in the three
// places before its "Q" (right-aligned; the places the number does not need keep the piece's
// own character), answers the position after it and sets currentColumn to column. A column
// of four or more digits widens the piece by the digits it needs, so the column it names is
// never cut. A piece without "Q" is written as it is.
int32_t PQPADD(std::span<char> text, int32_t position, int32_t column, std::string_view piece, int32_t& currentColumn);

// QPADD: writes number in decimal, right-aligned, into field (the places of a text piece),
// filling the places before it with fill. A number that does not fit fills the field with
// asterisks and answers false.
bool QPADD(std::span<char> field, int32_t number, char fill = ' ');

// FIRSTB: the index (from 1) of the first set bit among the first count bits of bits (bit 1 is
// the high bit of the first byte), 0 when none is set there.
int32_t FIRSTB(int32_t count, std::span<const std::byte> bits);

// The terminal answer read by the engine's prompts: the line the user typed, or nothing when
// the input has ended. Standard input by default.
using AnswerSource = std::function<std::optional<std::string>()>;
// Replaces the answer source (tests hand their answers in); an empty source restores
// standard input.
void setAnswerSource(AnswerSource source);
// Reads one answer: its text with trailing blanks removed, or nothing at the end of input.
std::optional<std::string> rtReadAnswer();

}  // namespace zolva::engine
