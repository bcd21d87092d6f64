// The value words of the SET parameters that take a word of a fixed list and that the engine and
// the SET tool share: the engine takes these words, the SET tool offers them.
#pragma once

#include <array>
#include <string_view>

namespace zolva::engine {

// What a PF key does (PF01-PF12).
inline constexpr std::array<std::string_view, 10> kSetKeyActions{"RETURN", "END",  "CANCEL", "BACKWARD", "FORWARD",
                                                                 "DEBUG",  "HELP", "ENTER",  "ACCEPT",   "FIND"};

// The paper names of PAGESIZE.
inline constexpr std::array<std::string_view, 37> kSetPageSizes{"LETTER",
                                                                "TABLOID",
                                                                "LEDGER",
                                                                "LEGAL",
                                                                "STATEMENT",
                                                                "EXECUTIVE",
                                                                "A3",
                                                                "A4",
                                                                "A5",
                                                                "B4",
                                                                "B5",
                                                                "FOLIO",
                                                                "QUARTO",
                                                                "10X14",
                                                                "ENVELOPE-9",
                                                                "ENVELOPE-10",
                                                                "ENVELOPE-11",
                                                                "ENVELOPE-12",
                                                                "ENVELOPE-14",
                                                                "C",
                                                                "D",
                                                                "E",
                                                                "ENVELOPE-DL",
                                                                "ENVELOPE-C3",
                                                                "ENVELOPE-C4",
                                                                "ENVELOPE-C5",
                                                                "ENVELOPE-C6",
                                                                "ENVELOPE-C65",
                                                                "ENVELOPE-B4",
                                                                "ENVELOPE-B5",
                                                                "ENVELOPE-B6",
                                                                "ENVELOPE-ITALY",
                                                                "ENVELOPE-MONARCH",
                                                                "ENVELOPE-PERSONAL",
                                                                "US-STANDARD-FANFOLD",
                                                                "GERMAN-STANDARD-FANFOLD",
                                                                "GERMAN-LEGAL-FANFOLD"};

}  // namespace zolva::engine
