// The phrase tables of the language services: statement phrases, ON TABLE words and prefix
// operators, and the store that appends a display column to the request's column list.
#pragma once

#include <cstdint>
#include <string_view>

namespace zolva::engine {

// Statement phrase numbers that STAPH answers; the request parser's dispatch table gives each
// its handler.
namespace phrase {
inline constexpr int32_t kFile = 1;       // FILE
inline constexpr int32_t kHeading = 2;    // HEADING
inline constexpr int32_t kPrint = 3;      // PRINT: verb of kind 2 (its counter key is hidden)
inline constexpr int32_t kSum = 4;        // SUM: verb of kind 3
inline constexpr int32_t kMultiPass = 5;  // MULTI-PASS: verb of kind 3 that makes the request multi-pass
inline constexpr int32_t kWrite = 6;      // WRITE: verb of kind 3
inline constexpr int32_t kAdd = 7;        // ADD: verb of kind 3
inline constexpr int32_t kCount = 8;      // COUNT: counting verb
inline constexpr int32_t kBy = 9;         // BY
inline constexpr int32_t kAcross = 10;    // ACROSS
inline constexpr int32_t kIf = 11;        // IF
inline constexpr int32_t kOn = 12;        // ON
inline constexpr int32_t kList = 13;      // LIST: verb of kind 1 (its counter key is printed)
inline constexpr int32_t kFooting = 14;   // FOOTING
inline constexpr int32_t kFor = 15;       // FOR
inline constexpr int32_t kRanked = 16;    // RANKED
inline constexpr int32_t kWhere = 17;     // WHERE
inline constexpr int32_t kLast = 17;
}  // namespace phrase

// The statement phrase number (1-17) of the current word of REQSTS, 0 when it is no phrase
// word (or there is no word). The word is compared whole, on at most 12 characters.
int32_t STAPH();
// The statement phrase number of a word, compared as STAPH compares it; 0 when it is none.
int32_t statementPhrase(std::string_view word);

// ON TABLE option codes that TABPH answers.
namespace tableWord {
inline constexpr int32_t kRecap = 1;        // RECAP: table-level RECAP
inline constexpr int32_t kColumnTotal = 2;  // COLUMN-TOTAL: grand-total line
inline constexpr int32_t kSummarize = 3;    // SUMMARIZE: grand total with recomputed columns
inline constexpr int32_t kRowTotal = 4;     // ROW-TOTAL
inline constexpr int32_t kHold = 5;         // HOLD
inline constexpr int32_t kSave = 6;         // SAVE
inline constexpr int32_t kSavb = 7;         // SAVB
inline constexpr int32_t kSubhead = 8;      // SUBHEAD: table sub-heading
inline constexpr int32_t kSubfoot = 9;      // SUBFOOT: table sub-footing
inline constexpr int32_t kPageBreak = 10;   // PAGE-BREAK: table sub-heading and sub-footing on pages of their own
inline constexpr int32_t kNoTotal = 11;     // NOTOTAL: no grand-total line
inline constexpr int32_t kSet = 12;         // SET: a setting for this request only
inline constexpr int32_t kPcHold = 13;      // PCHOLD: the fourth hold word
}  // namespace tableWord

// The code (1-13) of an ON TABLE word, 0 when it is none. The first `length` characters of
// word are the word; it is compared on its first 8 characters, so COLUMN-TOTAL, ROW-TOTAL,
// SUMMARIZE and PAGE-BREAK match their 8-character forms, as the option words of a display
// phrase do.
int32_t TABPH(int32_t length, std::string_view word);

// The prefix-operator code of a prefix word written apart from its field ("AVE." before
// "UNITS"), 0 when the word is none. The prefixes are the three letters of an operator with a
// dot (AVE. MAX. MIN. PCT. FST. LST. ASQ. TOT. CNT. SUM. SEG. and ALL., whose code
// 12 marks the field's segment instead of an operator), RPCT. (14) and PCT.CNT. (16). The
// first `length` characters of word are the word; it must be the prefix and nothing more.
int32_t OPTPH(int32_t length, std::string_view word);

// Appends a display column for field (0 = a column without a field) with the prefix-operator
// code to the column list of HOLDBLK, behind the display columns and the ACROSS computations
// and in front of the trailing entries, which move up one place: raises the display column
// count (+38), the running count (+42) and the list count (+62), and marks the field in the
// referenced-field bit string of RETSTA. Answers 0, or the number of the message that refuses
// the column, which is also left in REQSTS +152: 5 when the list would pass 64 columns or the
// display columns 96, 3 when the field number names no field of FLDTAB.
int32_t VERBST(int32_t field, int32_t prefixCode);

}  // namespace zolva::engine
