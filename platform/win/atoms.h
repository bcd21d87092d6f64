// Global atoms of this process: short names shared between windows by a
// 16-bit number, as the list boxes' drag-and-drop protocol uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zolva::win {

using ATOM = std::uint16_t;

// String atoms take the values 0xC000-0xFFFF; "#nnn" (decimal digits only)
// names the integer atom nnn, 1-0xBFFF, which needs no table entry.
inline constexpr ATOM kMaxIntAtom = 0xC000;
inline constexpr std::size_t kMaxAtomName = 255;

// Adds name (compared without regard to case; the first spelling is kept) or
// counts one more reference to it. Answers the atom, or 0 when the name is
// empty, longer than 255 characters, "#0" or "#" with a number above 0xBFFF,
// or the table is full.
ATOM GlobalAddAtom(std::string_view name);

// The atom of name, or 0 when there is none; "#nnn" answers nnn.
ATOM GlobalFindAtom(std::string_view name);

// Copies the atom's name ("#nnn" for an integer atom) into buffer, cut to
// size - 1 characters and zero-terminated; answers the number of characters
// copied, 0 when the atom is unknown or there is no room.
unsigned GlobalGetAtomName(ATOM atom, char* buffer, int size);

// The atom's name, empty when the atom is unknown.
std::string GlobalGetAtomName(ATOM atom);

// Drops one reference; the atom goes at the last one. Answers 0 on success
// (always for an integer atom), the atom itself when it is unknown.
ATOM GlobalDeleteAtom(ATOM atom);

}  // namespace zolva::win
