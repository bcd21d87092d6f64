// Record selection inside the library: the sort of a keyed test's values, and the WHERE
// translation that turns the simple tests of a WHERE expression into IF tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/blocks/arena.h"

namespace zolva::engine::table {

// SRTVAL: sorts count values of width bytes in place (exchange passes), ascending, or descending
// when direction is 4; data type 1 compares int32, 2 and 3 floating values, 4 packed numbers by
// value, the others unsigned bytes. Nothing for a width of 0 or less, a single value, or buffers too small.
void SRTVAL(std::span<std::byte> values, int32_t count, int32_t width, std::span<std::byte> work, int32_t direction,
            int32_t dataType);

// The access-method suffix (3 characters) of the file of a segment, from its USETAB entry.
std::string_view segmentSuffix(int32_t segment);

// The screening test "field EQ TRUE" of a WHERE field (TRUE converted to the field's type, else
// 1), appended to the chain of its segment, or to the TOTAL chain when total is set or the field
// is computed on aggregated values. The field of a test on records is not marked referenced: the
// screening evaluator computes it at its test. Failures (17, 6) set the error byte of REQSTS.
void compileTrueTest(int32_t field, bool total);

// Results of the WHERE translation.
namespace where {
inline constexpr int32_t kSplit = 0;          // parts split into sub-expression fields
inline constexpr int32_t kAllTranslated = 1;  // every test became an IF test
inline constexpr int32_t kNotTranslated = 2;  // the expression stays a WHERE field
inline constexpr int32_t kRejected = 3;       // IFTEST refused a generated phrase
inline constexpr int32_t kNoStorage = 99;
inline constexpr int32_t kNoSegment = 246;
inline constexpr int32_t kInnerRelation = 776;
}  // namespace where

// whTreeToTests: walks the AND structure of the tree whose root node is root and compiles each
// simple test as an IF phrase; answers a where:: result.
int32_t whTreeToTests(ArenaOffset root);
// whNodeToIf: writes the IF phrase of one node (a relation, a LIKE, a value-file test or, when
// list is set, an OR list of EQ tests on one field) into the request line and runs IFTEST on it:
// 0 compiled, 2 not translatable, 3 IFTEST refused it.
int32_t whNodeToIf(ArenaOffset node, bool list);
// whWriteValue: the text of one constant node as an IF phrase writes it (quoted texts, LIKE
// patterns as masks, numbers in the field's edit form), for a test on field with that relation
// kind; answers 0, or 2 when the constant cannot be written.
int32_t whWriteValue(ArenaOffset constant, int32_t field, int32_t relationKind, std::string& out);
// whIsValueList: whether the OR node is a list of EQ tests on one field and constants.
bool whIsValueList(ArenaOffset orNode);

}  // namespace zolva::engine::table
