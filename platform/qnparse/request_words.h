// The words of the request language that the report engine and the painter's request parser both
// read: the sort options, the verb-object options and prefixes, the ON TABLE words, the HOLD
// formats, and the rules of quoted words. One source, compiled into both, so that the two
// readers never disagree on a word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zolva::qnparse {

// The statement phrase words, compared whole on at most 12 characters; the index + 1 is the
// phrase number. MULTI-PASS is the summing verb that makes the request multi-pass: each pass
// is parsed and sorted on its own and its result joined into the internal matrix.
extern const std::array<std::string_view, 17> kStatementWords;

// The sort-option words of BY, ACROSS and ON, on their first 8 characters, blank-padded; the
// index + 1 is the option code.
extern const std::array<std::string_view, 26> kSortOptionWords;

// The option words of a verb's object list, on 8 characters; the index + 1 is the option code.
extern const std::array<std::string_view, 18> kVerbOptionWords;

// The prefix operators of a verb object by their first three characters; the index + 1 is the
// code. Codes 10 and 13 have no word (blanks never begin a word).
extern const std::array<std::string_view, 15> kVerbPrefixes;

// The prefix words of a column list (ON TABLE COLUMN-TOTAL ...); the index + 1 is the code.
extern const std::array<std::string_view, 12> kColumnListPrefixes;

// The ON TABLE words, in their 8-character forms (unpadded); the index + 1 is the word's code.
extern const std::array<std::string_view, 13> kTableWords;

// A prefix word written with its point, and the code of the display phrase's prefix table.
struct PrefixWord {
    std::string_view word;
    int32_t code;
};
// The prefix operators written before a field name, with their points.
extern const std::array<PrefixWord, 14> kPrefixWords;

// One word of the HOLD format table: the status the HOLD option parser answers, the output kind
// it stores (when not 0) and the HOLD format code (when not 0).
struct HoldFormatEntry {
    std::string_view word;
    int16_t status;
    int16_t outputKind;
    int16_t code;
};
// The HOLD format table in its search order (entry n is element n - 1).
extern const HoldFormatEntry kHoldFormats[32];

// The words that end the text of a clause (WHERE, IF, WHEN, COMPUTE): ";" first, then the words
// that begin the request's other phrases and options.
extern const std::array<std::string_view, 37> kClauseStopWords;

// A quoted word of a request line: its text and where it ends.
struct QuotedWord {
    std::string text;     // '...': the text between the quotes ('' is one quote); "...": the whole word
    std::size_t end = 0;  // one past the closing quote, or lastUsed when the quote stays open
    bool closed = false;  // false when the line ended first
};

// Reads the quoted word that starts at line[start] (a ' or a "). A '...' word takes '' as one
// quote and runs to its closing quote or to lastUsed (the line's last non-blank character + 1);
// a "..." word (a heading line) runs to the next double quote before end, else to lastUsed.
QuotedWord scanQuotedWord(std::string_view line, std::size_t start, std::size_t end, std::size_t lastUsed);

}  // namespace zolva::qnparse
