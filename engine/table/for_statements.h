// The FOR statement's routines inside the library: the set-up and finish, the row work file
// ZOLSML and its block buffer, the tag-value sort, the RECAP compiler and the DATA rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/blocks/arena.h"

namespace zolva::engine::table {

// Messages of the FOR statement.
namespace formsg {
inline constexpr int32_t kNotRecognised = 2;
inline constexpr int32_t kNoField = 3;
inline constexpr int32_t kTagType = 6;
inline constexpr int32_t kTagLong = 15;
inline constexpr int32_t kAmbiguous = 16;
inline constexpr int32_t kWord = 80;
inline constexpr int32_t kRange = 84;
inline constexpr int32_t kLabelUsed = 91;
inline constexpr int32_t kLabelLong = 92;
inline constexpr int32_t kAreaFull = 135;
inline constexpr int32_t kPickupRecord = 147;
inline constexpr int32_t kDataLong = 209;
inline constexpr int32_t kDataType = 210;
inline constexpr int32_t kNoFile = 226;
inline constexpr int32_t kFormat = 253;
inline constexpr int32_t kRecapToken = 258;
inline constexpr int32_t kRecapName = 259;
inline constexpr int32_t kRecapParen = 262;
inline constexpr int32_t kWorkFile = 325;
inline constexpr int32_t kColumnValue = 341;
inline constexpr int32_t kColumnLast = 342;
inline constexpr int32_t kColumnStep = 343;
inline constexpr int32_t kRecapConflict = 344;
inline constexpr int32_t kLabelUndefined = 345;
inline constexpr int32_t kPostFile = 403;
// The request ends where a FOR row, or the word an option needs, is due.
inline constexpr int32_t kCutOff = 10470;
}  // namespace formsg

// The FOR field's values in FORVAL: the value list from +16 and the range list from +19972.
inline constexpr int32_t kValueListOffset = 16;
inline constexpr int32_t kValueListCapacity = 19956;
inline constexpr int32_t kRangeListOffset = 19972;
inline constexpr int32_t kRangeListCapacity = 6652;
// The label table holds 249 entries: entry n takes 16n + 5 of its 4000 bytes.
inline constexpr int32_t kMaxLabelEntries = 249;
// The block size of ZOLSML.
inline constexpr int32_t kRowBlockBytes = 512;

// FORINI: the set-up of a FOR statement when ACRBLK +144 is 0, its finish otherwise.
void FORINI();
// The two halves, for FORPAR, which knows which one it wants.
void forSetUp();
void forFinish();

// FORFUL: a FOR area is full: message 135, slot 42 +44 = 6, the error byte.
void FORFUL();

// FORCLR: an empty block buffer. FORWRT: copies a record into the buffer, writing each full
// block to ZOLSML; status 0 when every block was written. FORFLU: writes a partly used block.
void FORCLR();
void FORWRT(int32_t& status, std::span<const std::byte> record);
void FORFLU(int32_t& status);

// FORSRT: sorts count entries of length + 4 bytes (value, row number) in place, ascending by
// the value's bytes; equal values keep their order.
void FORSRT(std::span<std::byte> values, int32_t count, int32_t length);

// FORRCP: compiles the calculations of a RECAP row from the reader's position; answers the
// arena offset of the first (0 when the row failed). newName tells whether a new label entry
// was added; lastEntry is the entry of the last calculation's result.
ArenaOffset FORRCP(bool& newName, int32_t& lastEntry);

// FORDAT: the rest of a DATA row after the word DATA: writes its DATA record to ZOLSML.
void FORDAT();
// FORDFM: a decimal text for a column whose FORMAT has no flags of its own becomes a double
// with a FORMAT of its width and decimals; false when the text holds no decimal point.
bool FORDFM(int32_t field, std::string_view text, double& value, std::string& format);

// The row work file: the path of the current statement's ZOLSML in the private directory
// (empty when none), and its removal at the end of the request, also after an error.
const std::string& rowWorkFilePath();
void removeRowWorkFile();

// A syntax error of a FOR statement: the message (with the insert as the current word, when
// given) and the error byte; answers false.
bool forSyntaxError(int32_t number, std::string_view insert = {});

// A ddname named in a request (POST TO, DATA PICKUP FROM, a value file): at most 8 characters,
// none of "/", "\" and no "..", so that it never leaves the directories the engine reads.
bool plainDdname(std::string_view name);

// The path a POST file of that ddname is written to: its FILEDEF's file, else NAME.FTM in the
// working directory.
std::string postFilePath(std::string_view ddname);

}  // namespace zolva::engine::table
