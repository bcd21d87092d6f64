// The formatted write over value locators: a report line FORMAT text applied to
// the locators of one row (rtFormatRow), and the prepared image of such a text
// that the print pass makes once and applies to every row (rtFormatPrepare).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/blocks/value_locator.h"
#include "platform/engine/root_format.h"

namespace zolva::engine {

// The FORMAT language of report lines (root_format.h describes the engine's
// own nH/nX/I/A texts; everything there holds here as well):
//   nX            n blanks.
//   'text'        literal text; two apostrophes inside stand for one.
//   nHtext        literal text of n characters.
//   nnnQ          continue after the first nnn characters of the line (the
//                 heading area's column nnn, the line keeping its control
//                 character in front): blanks up to it, or back to it, later
//                 items then overwriting. After a "/" the columns count from
//                 the start of that OVER line.
//   /             the OVER line break: one blank at the current position
//                 (the print pass splits OVER lines at the OVER mark and
//                 skips the mark and the character after it), and the
//                 next OVER line starts after it.
//   n( ... )      the group n times; n may stand blank-padded in four places
//                 ("   3(" or "    (" = once).
//   NUL 1         the not-printed value piece: takes one value, writes nothing.
//                 "(NUL 1)" inside a group is the same.
//   Aw            an alphanumeric value: its first w characters.
//   Iw, Fw.d, Dw.d, Pw.d with edit options, and the date formats of the
//                 master-file grammar (I6YMD, A8MDYY ...): a number edited to
//                 w positions. A value too wide for its width prints as w
//                 asterisks.
// A value is read through its locator: the tag's type code tells how it is
// held (0 int32 or packed by length, 1 double or int16 by length, 2 single,
// 3 text), the descriptor how it is shown. A locator with the repeat mark, or
// without a value (not present), gives blanks of the field's width; with the
// show-missing mark it gives the missing symbol right-aligned in the width.
// The line ends at the parenthesis that closes the first "(".

// One field the write placed (the styled writers make a cell of each).
struct FieldDescriptor {
    int32_t start = 0;      // 0-based position of the field in the line
    int16_t length = 0;     // its characters
    int16_t flags = 0;      // kFieldLast, kFieldLiteral
    uint8_t kind = 0;       // data type of the value (root_values.h codes); 5 literal text
    uint8_t editFlags = 0;  // kEditFloatingDollar, kEditCredit, kEditBracket
};
inline constexpr int16_t kFieldLast = 4;
inline constexpr int16_t kFieldLiteral = 2;
inline constexpr uint8_t kFieldKindLiteral = 5;
inline constexpr uint8_t kEditFloatingDollar = 0x80;
inline constexpr uint8_t kEditCredit = 0x01;
inline constexpr uint8_t kEditBracket = 0x02;

// Formats the values the locators designate by format into target, from its
// first character; the result's length is the line's length. Statuses as
// rtFormat's: malformed/unsupported (nothing written), unusedValues,
// targetFull (what fits was written), wrongValue (a locator outside the
// arena: the line ends before it).
FormatResult rtFormatRow(std::string_view format, std::span<const ValueLocator> locators, std::span<char> target);

// The same, also giving one descriptor per written field (value or literal)
// into fields, as many as fit; fieldCount receives how many were written.
FormatResult rtFormatRow(std::string_view format, std::span<const ValueLocator> locators, std::span<char> target,
                         std::span<FieldDescriptor> fields, int32_t& fieldCount);

// rtFormatPrepare: compiles a FORMAT text into image (the print pass's
// 2800-byte format image in the pool). Mode 2 is the report line form (the
// only mode there is; others answer unsupported). Answers the status and,
// for malformed/unsupported, the position in the text; targetFull when the
// image does not hold the compiled text (the image is then not usable).
inline constexpr int32_t kFormatImageBytes = 2800;
FormatResult rtFormatPrepare(int32_t mode, std::string_view format, std::span<std::byte> image);

// Applies a prepared image to a row, as rtFormatRow. An image that
// rtFormatPrepare did not make answers malformed.
FormatResult rtFormatApply(std::span<const std::byte> image, std::span<const ValueLocator> locators,
                           std::span<char> target);
FormatResult rtFormatApply(std::span<const std::byte> image, std::span<const ValueLocator> locators,
                           std::span<char> target, std::span<FieldDescriptor> fields, int32_t& fieldCount);

// The symbol a show-missing value prints (the NODATA setting, "." unless set).
std::string missingSymbol();

}  // namespace zolva::engine
