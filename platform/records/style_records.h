// The style-sheet records the engine builds and the workbench reads through the engine's
// exports: sheet record, style node (and query), image and condition records. Links between
// records are arena offsets (0 = none), never pointers; the engine's side follows them with
// styleRecord (engine/style/style_records.h), the workbench's through the engine interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolva::engine::style {

// A link kept in a style record: the arena offset of another record of the checked heap.
using StyleLink = int32_t;

#pragma pack(push, 2)

// Selector words of a node or a query (SSSELECTOR); -1 is any.
enum SelectorWord : int {
    kSelType = 0,
    kSelBy = 1,
    kSelLine = 2,
    kSelAcross = 3,
    kSelObject = 4,
    kSelColumn = 5,
    kSelItem = 6,
    kSelCondition = 7,
    kSelAcrossColumn = 8,
    kSelLabel = 9,
};
inline constexpr int kSelectorWords = 10;
inline constexpr int16_t kAny = -1;

// Column words of a selector beside 1000 + n (the n-th column text of the sheet).
inline constexpr int16_t kColumnText = 1000;
inline constexpr int16_t kAllRowTotals = 10001;
inline constexpr int16_t kAcrossColumn = 10002;
inline constexpr int16_t kEveryUse = 10003;
inline constexpr int16_t kAllSortColumns = 10004;
inline constexpr int16_t kAllDataColumns = 10005;
// Column word of a query that matches by the column reference.
inline constexpr int16_t kMatchByReference = -3;

// Kinds of a column reference.
enum ColumnKind : int16_t {
    kRefPhysical = 0,       // Pn (and a plain number in COLUMN)
    kRefNumber = 1,         // n
    kRefSort = 2,           // Bn
    kRefData = 3,           // Cn
    kRefRowTotal = 4,       // ROWTOTAL, ROWTOTAL(n)
    kRefField = 5,          // field, field(n)
    kRefFieldRowTotal = 6,  // ROWTOTAL(field)
};

// A column reference: kind, number (column or field number), prefix operator, occurrence.
struct SSCOLREF {
    int16_t kind;
    int16_t number;
    int16_t prefix;
    int16_t occurrence;
};
static_assert(sizeof(SSCOLREF) == 8);

// The text attributes a driver reads and writes. font, size, style and both colours are -1
// while unset; a background colour of -2 is none.
struct SSTEXTATTR {
    int16_t font;
    int16_t size;
    int16_t style;  // 1 bold, 2 italic, 4 underline, 8 outline
    int32_t textColor;
    int32_t backColor;
    StyleLink fontMetrics;  // the driver's
};
static_assert(sizeof(SSTEXTATTR) == 18);
inline constexpr int32_t kNoBackground = -2;

// Attribute marks of a node.
enum NodeMark : uint16_t {
    kMarkSequence = 1 << 0,
    kMarkPosition = 1 << 1,
    kMarkRightGap = 1 << 2,
    kMarkLeftGap = 1 << 3,
    kMarkSqueezeWidth = 1 << 4,
    kMarkSqueezeOn = 1 << 5,
    kMarkSqueezeOff = 1 << 6,
    kMarkRelative = 1 << 7,
    kMarkAtColumn = 1 << 8,
    kMarkTopGap = 1 << 10,
    kMarkBottomGap = 1 << 11,
};
// Node flags.
inline constexpr uint8_t kFlagRelativeStyle = 0x01;
inline constexpr uint8_t kFlagAcrossPosition = 0x02;
inline constexpr uint8_t kFlagDerived = 0x04;

// SSNODE: one style node, and the shape of a query. 100 bytes.
struct SSNODE {
    int16_t selector[kSelectorWords];  // +0
    SSTEXTATTR text;                   // +20
    int16_t drill;                     // +38: -1 unset, -2 none
    int16_t hgrid;                     // +40: -1 unset, 0 off, 1 on, 2 heavy
    int16_t vgrid;                     // +42
    StyleLink firstChild;              // +44: while the sheet is read, the next node of the list
    StyleLink nextSibling;             // +48
    SSCOLREF column;                   // +52
    uint8_t flags;                     // +60
    uint8_t reserved1;                 // +61
    int16_t effectiveStyle;            // +62
    int16_t styleAdded;                // +64
    int16_t styleRemoved;              // +66
    StyleLink condition;               // +68
    uint16_t marks;                    // +72
    int16_t sequence;                  // +74
    int16_t position;                  // +76
    int16_t rightGap;                  // +78
    int16_t leftGap;                   // +80
    int16_t squeezeWidth;              // +82
    int16_t topGap;                    // +84
    int16_t bottomGap;                 // +86
    StyleLink image;                   // +88
    int16_t recordNumber;              // +92
    int16_t order;                     // +94: pre-order number of the derivation; derived nodes -n
    char reserved2[4];                 // +96
};
static_assert(sizeof(SSNODE) == 100);

// Image record of IMAGE.
struct SSIMAGE {
    int16_t nameLength;
    int16_t x;
    int16_t y;
    StyleLink condition;
    StyleLink next;
    char name[80];
    char path[80];  // the full path found, zero-terminated when shorter
    int16_t width;
    int16_t height;
    StyleLink driverData;
};

// One operand of a condition.
struct SSOPERAND {
    SSCOLREF column;
    int16_t item;    // index into the ColDesc table; -1 none
    int16_t type;    // 1 int32, 2 short real, 3 long real, 6 alphanumeric
    int16_t length;  // bytes
    int16_t flags;   // bit 0: a data column of an ACROSS group
};

// Condition record of WHEN, followed by the literal's bytes.
struct SSCONDITION {
    int16_t relation;   // 1 EQ, 2 NE, 3 GT, 4 LT, 5 GE, 6 LE
    StyleLink literal;  // the bytes behind the record, 0 when the second operand is a column
    SSOPERAND operand[2];
    StyleLink next;
    int16_t literalLength;
};

// Mode flags of a sheet record.
inline constexpr int16_t kModeEngineRun = 1;
inline constexpr int16_t kModeCheck = 8;
inline constexpr int16_t kModeWorkbench = 6;
inline constexpr int16_t kModeCheckEntry = 10;

// Page-setting marks and usage marks of a sheet record.
inline constexpr int16_t kPageRightGapGiven = 4;
inline constexpr int16_t kPageLeftGapGiven = 8;
inline constexpr int16_t kPageSqueezeGiven = 0x200;
inline constexpr int16_t kUsesHGrids = 1;
inline constexpr int16_t kUsesVGrids = 2;
inline constexpr int16_t kUsesBackColors = 4;

// SSSHEET: the sheet record of one parse, 426 bytes, zeroed when allocated.
struct SSSHEET {
    int16_t mode;             // +0
    StyleLink root;           // +2
    int16_t pageMarks;        // +6
    int16_t usageMarks;       // +8
    int16_t units;            // +10: 0 points, 1 inches, 2 centimetres
    int16_t squeeze;          // +12
    int16_t orientation;      // +14
    int16_t pageSize;         // +16
    int16_t scale;            // +18
    int16_t topMargin;        // +20
    int16_t bottomMargin;     // +22
    int16_t leftMargin;       // +24
    int16_t rightMargin;      // +26
    int16_t leftGap;          // +28
    int16_t rightGap;         // +30
    int16_t squeezeWidth;     // +32
    StyleLink name;           // +34: the sheet name (8 characters; _SSPGO: zero-terminated)
    int32_t recordNumber;     // +38
    StyleLink recordBuffer;   // +42
    int16_t recordLength;     // +46
    StyleLink keyword;        // +48: the keyword last interpreted (12 characters)
    StyleLink offending;      // +52: the offending text
    int16_t offendingLength;  // +56
    StyleLink valueBuffer;    // +58
    int16_t result;           // +62
    char fileKey[20];         // +64
    StyleLink columnTexts;    // +84
    StyleLink workArea;       // +88: the reader's buffers, which the links above point into
    char reserved[334];       // +92
};
static_assert(sizeof(SSSHEET) == 426);

#pragma pack(pop)

}  // namespace zolva::engine::style

// The entry points through which the workbench reaches the engine's style sheets: the report
// library's (libzvtable) and the run-time's arena access (libzvroot), all with C linkage.
namespace zolva::engine::style {
using SSPGO_FN = void (*)(SSSHEET*);                                    // _SSPGO
using SSDEFAULTSELECTORS_FN = int16_t (*)(SSNODE*);                     // _SSDEFAULTSELECTORS
using FINDNODE2_FN = SSNODE* (*)(const SSNODE* query, const SSSHEET*);  // _FINDNODE2
using FREEPARSE_FN = void (*)(SSSHEET*);                                // _FREEPARSE
// _SSERRORTEXT(sheet, buffer, size): the engine's message line for a failed parse, without its
// line control, NUL-terminated in the buffer; answers its length (0 when the parse succeeded).
using SSERRORTEXT_FN = int32_t (*)(const SSSHEET*, char* buffer, int32_t size);
using GETPAGESIZETABLE_FN = const char* const* (*)();  // _GETPAGESIZETABLE
// ZVPOOLTAKE(size, offset): a zeroed piece of the engine's pool (null when there is no room);
// ZVPOOLFREE(size, offset) gives it back; ZVARENABYTES(link, length): the bytes at a link of a
// style record (null outside the arena).
using ZVPOOLTAKE_FN = void* (*)(int32_t size, int32_t* offset);
using ZVPOOLFREE_FN = int32_t (*)(int32_t size, int32_t offset);
using ZVARENABYTES_FN = void* (*)(int32_t link, int32_t length);
// ZVARENALINK(place): the link of a place in the arena (0 outside it).
using ZVARENALINK_FN = int32_t (*)(const void* place);
// ZVFONTNAME(number): the face name of a font number of the engine's font table ("" for none).
using ZVFONTNAME_FN = const char* (*)(int16_t number);
}  // namespace zolva::engine::style
