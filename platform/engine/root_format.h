// The formatted write of the engine (rtFormat, rtFormatPut): FORMAT texts
// applied to a list of values to make one line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace zolva::engine {

// The FORMAT language, as far as the engine's own texts use it:
//   "(" items ")"  the items between the first "(" and the parenthesis that
//                  closes it; the characters after it are not read. Blanks
//                  before the "(" and between items are ignored (not inside
//                  a literal), and so is an empty item between two commas.
//   nH<n chars>    literal text of exactly n characters, blanks, commas and
//                  parentheses included.
//   nX             n blanks.
//   Iw             an int32 right-aligned in w positions, "-" before a
//                  negative number's digits.
//   IwL            an int32 left-aligned: its digits (and sign) only, at most
//                  w of them, and what follows comes right after them. So
//                  "(1HD,I2L,1H.,I1)" of 8 and 2 gives "D8.2", and "(I7L)" of
//                  100005 gives the 6 characters "100005".
//   Aw, A          the next w characters of a text value, blank-padded when
//                  fewer are left; A alone takes the rest of the text. A text
//                  value lasts until its characters are used up, so one
//                  8-character name feeds "2A4", as a word array did.
//   r before I or A  a repeat count: "2A4" is "A4,A4".
// A number that does not fit its width prints as w asterisks. When the values
// run out, the line ends before the first I or A item left without a value;
// the literals and blanks before that item are written.
//
// Line control: the line keeps its line-control character where the FORMAT
// puts it, in position 1 ("(19H+ MERGE:..." gives "+", "(2X,..." a blank,
// "(29H0 DEFAULT..." a "0"). rtFormatPut hands the whole line to rtPutText,
// which applies that character (see root_terminal.h).
//
// Not known here, and reported as unsupported: 'text' literals, Fw.d, Dw.d
// and the other numeric descriptors, nnnQ, "/", repeated groups n( ... ) and
// the not-printed value piece; the report line write over value locators
// (rtFormatRow, row_format.h) reads them.

// One value of the list: an int32 or a text (a view; it must outlive the call).
using FormatValue = std::variant<int32_t, std::string_view>;

enum class FormatStatus : int32_t {
    ok = 0,
    malformed,     // the FORMAT text cannot be read; nothing was written
    unsupported,   // a descriptor this formatter does not know; nothing was written
    wrongValue,    // a value of the wrong kind for its item; the line ends before it
    unusedValues,  // values were left over at the closing parenthesis
    targetFull,    // the line is longer than the target; what fits was written
    notWritten,    // rtFormatPut only: the terminal did not take the line
};

struct FormatResult {
    int32_t length = 0;  // characters written into the target
    FormatStatus status = FormatStatus::ok;
    // For malformed and unsupported: the 1-based position in the FORMAT text
    // of the character where reading stopped; otherwise 0.
    int32_t position = 0;
};

// The longest line made without a target of the caller's (the size of the
// engine's line buffer).
inline constexpr int32_t formatLineLimit = 4096;

// A line and how it was made.
struct FormattedLine {
    std::string text;
    FormatResult result;
};

// Formats values by format into target, from its first character (rtFormat).
// The characters of target after the written length are left as they were;
// callers that want a blank-padded field blank it first.
FormatResult rtFormat(std::string_view format, std::span<const FormatValue> values, std::span<char> target);

// Formats values by format into a new line of at most formatLineLimit
// characters.
FormattedLine formatLine(std::string_view format, std::span<const FormatValue> values);

// Formats values into target and writes the line through the terminal output
// (rtFormatPut). The line is written unless the status is malformed,
// unsupported or wrongValue; a terminal that does not take it gives
// notWritten.
FormatResult rtFormatPut(std::string_view format, std::span<const FormatValue> values, std::span<char> target);

// The same without a target of the caller's (the formatted terminal line).
FormatResult rtFormatPut(std::string_view format, std::span<const FormatValue> values);

// A short upper-case name of a status, for messages and test output.
std::string_view formatStatusName(FormatStatus status);

}  // namespace zolva::engine
