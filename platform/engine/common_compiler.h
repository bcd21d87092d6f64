// The engine's computed-field compiler services: the left side and the Polish code of a COMPUTE
// text, the code's symbol entries in the work pool, and the evaluation of compiled fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/blocks/arena.h"

namespace zolva::engine {

// The expression control record. The compilers build it in the code area of WRKARE (16384
// bytes from +5032); the code's symbol entry in the work pool holds a copy of its used part
// behind a 24-byte head, and a computed field's code link (FLDTAB +38) is the arena offset of
// that copy. Offsets count from the record's start:
//   +0   int32  next field entry of a definition record (0)
//   +4   int32  link in an evaluation chain (XQPOL follows it; 0 ends the chain)
//   +8   word   size of the code area (16384)
//   +10  word   compile mode
//   +12  word   segment of a reused field
//   +14  word   type of the result: kResultNumber or kResultText
//   +16  word   head of the chain of references: 2k for the first reference k (0 = none)
//   +18  word   code level (the key index of a COMPUTE under a sort phrase)
//   +20  int32  arena offset of the symbol entry's head, once stored
//   +24  34 bytes  value descriptor of the compiled field (the form of rtStoreFormatHead, its
//               first int32 the field's value offset FLDTAB +42)
//   +58  word   the compiled field's number
//   +60  word   segment chosen; +62 placement state; +64 8 bytes of the WHERE compiler
//   +72  bit set, one bit per field the expression uses (bit f = field f), up to +488
//   +508 int32  length of the Polish code
//   +512 the reference records, 16 bytes each (64 at most): the record of reference k lies at
//        2k and holds word +0 the referenced field, +4 its display column (0 = the column the
//        compiled field itself will take) and +12 the next reference k (0 ends the chain)
//   +1536 the Polish code (common_polish.h), at most 14848 bytes.
class CodeRecord {
public:
    static constexpr int32_t kAreaBytes = 16384;
    static constexpr int32_t kHeadBytes = 24;  // the symbol entry's head in front of a copy
    static constexpr int32_t kUsedFieldsOffset = 72;
    static constexpr int32_t kUsedFieldsBytes = 416;
    static constexpr int32_t kCodeLengthOffset = 508;
    static constexpr int32_t kReferenceOffset = 512;
    static constexpr int32_t kReferenceBytes = 16;
    static constexpr int32_t kMaxReferences = 64;
    static constexpr int32_t kCodeOffset = 1536;
    static constexpr int32_t kCodeRoom = kAreaBytes - kCodeOffset;

    static constexpr int16_t kResultNumber = 0;
    static constexpr int16_t kResultText = 1;

    CodeRecord() = default;
    explicit CodeRecord(std::span<std::byte> bytes) : bytes_(bytes) {}
    bool valid() const { return bytes_.size() >= static_cast<size_t>(kCodeOffset); }
    std::span<std::byte> bytes() const { return bytes_; }

    int32_t chainLink() const { return int32At(4); }
    void setChainLink(int32_t v) { setInt32At(4, v); }
    int16_t areaSize() const { return wordAt(8); }
    void setAreaSize(int16_t v) { setWordAt(8, v); }
    int16_t mode() const { return wordAt(10); }
    void setMode(int16_t v) { setWordAt(10, v); }
    int16_t resultType() const { return wordAt(14); }
    void setResultType(int16_t v) { setWordAt(14, v); }
    int16_t referenceHead() const { return wordAt(16); }
    void setReferenceHead(int16_t v) { setWordAt(16, v); }
    int16_t codeLevel() const { return wordAt(18); }
    void setCodeLevel(int16_t v) { setWordAt(18, v); }
    int32_t nodePosition() const { return int32At(20); }
    void setNodePosition(int32_t v) { setInt32At(20, v); }
    std::span<std::byte> valueDescriptor() const { return area(24, 34); }
    int16_t field() const { return wordAt(58); }
    void setField(int16_t v) { setWordAt(58, v); }
    int16_t chosenSegment() const { return wordAt(60); }
    void setChosenSegment(int16_t v) { setWordAt(60, v); }
    int16_t placementState() const { return wordAt(62); }
    void setPlacementState(int16_t v) { setWordAt(62, v); }
    bool usesField(int32_t f) const;
    void setUsesField(int32_t f);

    // Reference k (256 ... 767) of the chain: its field, its column and the next link.
    int16_t referenceField(int32_t k) const { return wordAt(2 * int64_t{k}); }
    int16_t referenceColumn(int32_t k) const { return wordAt(2 * int64_t{k} + 4); }
    void setReferenceColumn(int32_t k, int16_t column) { setWordAt(2 * int64_t{k} + 4, column); }
    int16_t referenceNext(int32_t k) const { return wordAt(2 * int64_t{k} + 12); }
    static constexpr bool isReferenceLink(int32_t k)
    {
        return k >= kReferenceOffset / 2 && k < (kReferenceOffset + kMaxReferences * kReferenceBytes) / 2 &&
               (2 * k - kReferenceOffset) % kReferenceBytes == 0;
    }
    // Appends a reference; false when the record has no room for another.
    bool addReference(int16_t field, int16_t column);

    int32_t codeLength() const { return int32At(kCodeLengthOffset); }
    // The Polish code; empty when its length does not fit the record.
    std::span<const uint8_t> code() const;
    // Stores the code; false when it does not fit.
    bool setCode(std::span<const uint8_t> code);
    // The bytes from the record's start to the end of its code: what a copy keeps.
    int32_t usedBytes() const;

private:
    int16_t wordAt(int64_t at) const;
    void setWordAt(int64_t at, int16_t v);
    int32_t int32At(int64_t at) const;
    void setInt32At(int64_t at, int32_t v);
    std::span<std::byte> area(int64_t at, int64_t count) const;

    std::span<std::byte> bytes_;
};

// The expression control record in the code area of WRKARE; invalid when the block is missing.
CodeRecord compileArea();

// Statuses of LHS and GENPOL.
inline constexpr int32_t kCompileGoOn = 0;    // compiled
inline constexpr int32_t kCompileNoText = 1;  // LHS: no further COMPUTE text; GENPOL: an empty text
inline constexpr int32_t kCompileError = 2;   // refused: a message was issued, the error byte is set

// The default FORMAT of a computed field written without one.
inline constexpr std::string_view kDefaultComputeFormat = "D12.2   ";

// LHS: the left side "NAME/FORMAT =" (or "NAME =", which takes kDefaultComputeFormat) of the
// next COMPUTE text, read from the word reader's position. Status 1 when the next word starts
// no left side (the word is then the reader's current word, for the phrase that follows);
// status 2, with a message and the error byte, when the left side is malformed (a name of more
// than 12 characters, a FORMAT that is none, no "=") or the new field cannot be defined.
// Status 0: the computed field is appended to FLDTAB (kind 8, computed on aggregated values) and
// its number, value descriptor and result type are in the code area; the reader stands behind
// the "=".
int32_t LHS();

// GENPOL: compiles the right side of the text, from the reader's position up to its ";" (or the
// end of the request), into the code area. The field numbers of the names are resolved as the
// request's phrases resolve them; in compile modes 3, 4 and 6 (a COMPUTE of a display column,
// of an ACROSS phrase, under a sort phrase) every field that a display column shows, and the
// compiled field itself (column 0), is chained as a reference with its column. The result's
// type must suit the compiled field's FORMAT. Status 0 compiled, 1 an empty text (";" alone),
// 2 refused (message with the offending token, error byte set).
int32_t GENPOL();

// LSTPOL: appends an element to the code list of the part named name (eight blanks: the
// request's) and answers its pool position p: the 16 bytes at byte 4p of WRKPOL hold int32 +0
// the code link the caller stores there, int32 +4 the second link (the ACROSS repetition's
// start), word +8 the element's type (the compile mode EXPCTX +20). listKind and elementKind are
// the callers' (3 and 7 for computed fields) and are kept with the element. 0 when the pool has
// no room.
int32_t LSTPOL(std::string_view name, int32_t listKind, int32_t elementKind);

// LKCSA: reserves a symbol entry of size bytes (a 24-byte head and the copy of the code area's
// used part) in WRKPOL for the part named name, and answers its symbol number s: the entry lies
// at byte 4s of WRKPOL, and LVLBLK +580 gets the entry's arena offset (the code link is that
// + 24). The head keeps the size, the name and the mode; its word +18 is the caller's (the
// field bit-string size). 0 when the pool has no room (message 417, error byte).
int32_t LKCSA(std::string_view name, int32_t size, int32_t mode);

// RLCSA: releases every symbol entry and code-list element registered for the part named name;
// listKind and elementKind as given to LSTPOL. Entries another user of the pool took over since
// (after the pool was reset) are left alone.
void RLCSA(std::string_view name, int32_t listKind, int32_t elementKind);

// ZBINS: enters a level in the level table of LVLBLK: the level after depth gets value and
// the answer is the new depth; a full table (64 levels) answers depth and changes nothing.
int32_t ZBINS(int32_t value, int32_t depth);

// KVFAST: the 1-based position of the first blank of text; 0 when it has none.
int32_t KVFAST(std::string_view text);

// LUINIT: initialises the look-up area of a field entry. Our code keeps no look-up state between
// evaluations, so there is nothing to set; the call is kept for its callers.
void LUINIT(ArenaOffset entry);

// What the evaluation of a computed field did.
enum class ComputeStatus : uint8_t {
    Done,      // the value is in the field's value slot
    Missing,   // the value is missing: the slot holds 0 (blanks for a text) and the caller
               // marks the value not present
    NoCode,    // the field has no compiled code (link 0, or no symbol entry there any more)
    BadCode,   // the code was refused by the evaluator (it never runs outside its bytes)
    BadField,  // the compiled field, or a field the code reads, has no usable value slot
};

// The evaluation of one compiled field, for the retrieval, sort and output passes: runs the
// code whose link is codeLink (the arena offset FLDTAB +38 holds) over the current values of
// the fields it reads, each taken from its value slot in FORVAL (FLDTAB +42, of its data type
// +26 and internal length +30), and stores the result in the compiled field's own slot in that
// field's type: integers truncated toward zero and held in their range, floating values in
// theirs, packed values rounded to their decimals (the largest value of their digits when they
// overflow), texts blank-padded or cut. Division by zero gives 0 and an overflow the largest
// value of its sign, as the evaluator defines them. The values a pass binds (the row's
// aggregated column values) go into the fields' slots before the call.
ComputeStatus evaluateComputedCode(ArenaOffset codeLink);
// The same for field f through its code link FLDTAB +38.
ComputeStatus evaluateComputedField(int32_t field);

// XQPOL: runs a chain of compiled codes from the code whose link is chain (the once-per-request
// chain of LVLBLK +576, or one field's code link), following each record's +4; answers the
// number evaluated. It stops at a link that is no compiled code and after FLDTAB's field count
// of records, so a looped chain ends.
int32_t XQPOL(ArenaOffset chain);

}  // namespace zolva::engine
