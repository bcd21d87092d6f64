// The records of a parsed master file that cross from the engine library to the workbench: the
// file header, one record a field and one a segment, in fixed-width fields, and the entry points
// of libzvroot.so that fill them. The workbench loads the library by its path and includes this
// header; it links nothing of the engine.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers of the parse.
namespace fieldparse {
inline constexpr int16_t Parsed = 0;
inline constexpr int16_t NotFound = 1;      // no master file of that name along the search path
inline constexpr int16_t ParseError = 2;    // the master cannot be read or used; see the message
inline constexpr int16_t Busy = 3;          // the engine runs a request
inline constexpr int16_t Password = 4;      // the description needs a password that was refused
inline constexpr int16_t DefineError = 5;   // a DEFINE field of the master does not compile
inline constexpr int16_t ObjectFailed = 6;  // the workbench could not make a field object
}  // namespace fieldparse

#pragma pack(push, 1)

// Filled by the caller (name, mode), completed by the parse. Texts are OEM, zero-terminated.
struct TAGFILEINFO {
    int16_t reserved;       // +0
    char name[9];           // +2: up to eight characters; on output the engine's spelling
    char suffix[5];         // +11
    int16_t fieldCount;     // +16
    int16_t relationCount;  // +18: the cross-references of the description
    int16_t segmentCount;   // +20
    int16_t mode;           // +22: set by the caller
};
static_assert(sizeof(TAGFILEINFO) == 24 && offsetof(TAGFILEINFO, suffix) == 11 &&
              offsetof(TAGFILEINFO, fieldCount) == 16 && offsetof(TAGFILEINFO, mode) == 22);

// One field. The texts are offsets into the parse's text pool (ZVPARSETEXT), never addresses.
struct TAGFIELDINFO {
    int16_t number;      // +0: from 1
    int32_t name;        // +2
    int32_t alias;       // +6
    int32_t title;       // +10: the TITLE, a comma starting each further line; may be empty
    int16_t validation;  // +14: 1 when the field has an ACCEPT list
    char format[9];      // +16: the USAGE, zero-terminated
    int16_t type;        // +25: the format's data-type code as FSIZE gives it (6 alphanumeric)
    int16_t mark;        // +27: 1 for a key (indexed, FIELDTYPE=I) field
};
static_assert(sizeof(TAGFIELDINFO) == 29 && offsetof(TAGFIELDINFO, title) == 10 &&
              offsetof(TAGFIELDINFO, format) == 16 && offsetof(TAGFIELDINFO, type) == 25 &&
              offsetof(TAGFIELDINFO, mark) == 27);

// One segment.
struct TAGSEGMENTINFO {
    int16_t number;      // +0: from 1
    int32_t name;        // +2: offset into the text pool
    int16_t parent;      // +6: the parent's number, 0 for the root
    int16_t type;        // +8: the segment type code (S 0, SH 1, U 2, blank 3, S0 4, KU 5 ...)
    int16_t firstField;  // +10: from 1; 0 for a segment without fields
    int16_t lastField;   // +12
    int16_t reserved;    // +14
};
static_assert(sizeof(TAGSEGMENTINFO) == 16 && offsetof(TAGSEGMENTINFO, parent) == 6 &&
              offsetof(TAGSEGMENTINFO, reserved) == 14);

#pragma pack(pop)

// The entry points, by name. One parse is open at a time: ZVPARSE closes the one before, and
// the records and texts hold until ZVPARCLOSE or the next ZVPARSE.
extern "C" {
// Describes the master file named in info through the engine's own set-up (search path,
// cross-references, DEFINE fields compiled); answers a fieldparse code.
int16_t ZVPARSE(TAGFILEINFO* info);
// The record of field or segment index (from 0), or null beyond the counts.
const TAGFIELDINFO* ZVFIELDINFO(int16_t index);
const TAGSEGMENTINFO* ZVSEGINFO(int16_t index);
// The text at a pool offset ("" for an offset outside the pool).
const char* ZVPARSETEXT(int32_t offset);
// The message line of the last parse that failed, "" after one that did not.
const char* ZVPARSEMESSAGE();
void ZVPARCLOSE();
}

using ZVPARSE_FN = int16_t (*)(TAGFILEINFO*);
using ZVFIELDINFO_FN = const TAGFIELDINFO* (*)(int16_t);
using ZVSEGINFO_FN = const TAGSEGMENTINFO* (*)(int16_t);
using ZVPARSETEXT_FN = const char* (*)(int32_t);
using ZVPARSEMESSAGE_FN = const char* (*)();
using ZVPARCLOSE_FN = void (*)();
