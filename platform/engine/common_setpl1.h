// SETPL1: the field table, the segment table, the USE entries and the cross-references of the
// request's file, filled from its master file at the start of every request or FILE part.
#pragma once

#include "platform/engine/define_files.h"
#include "platform/engine/message_numbers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// The master file of the request is not found; it cannot be read or does not suit the engine
// (the insert is the file name, then the reason: "EMPLOYEE: LINE 12 COLUMN 18: ...").

// The file mode of the USE entries the set-up makes, and the format of a DEFINE written
// without one.
inline constexpr std::string_view kSetUpFileMode = "A";
inline constexpr std::string_view kDefineDefaultFormat = "D12.2";

// SETPL1: reads the master file named by the 8-character file name (FLDTAB +44; NAME.MAS along
// the master search path; a name with a path separator or a period names no master) and fills:
//   FLDTAB header: +0 = +4 + +8; +4 the data-source fields; +8 the virtual fields (the master's
//     DEFINE fields and the file's DEFINE FILE fields), which follow them; +12 = +8 (the fields
//     kept across the request's parts, which the computed-field placement does not take for
//     the request's own); +16, +20 and +24 cleared (no referenced-field bit-string set-up of the
//     parser); +28 the ddname (the file name); +36 the SUFFIX; +44 the file name in upper case;
//   each field (segment by segment in the master's order; a cross-referenced segment with CRFILE
//     takes the fields of the referenced master's segment, CRSEG or its root, unless it declares
//     its own): the name in upper case, its present bit (the field number), the FORMAT (USAGE)
//     with what follows from it (setFieldFormat), the segment, +36 its byte position in the
//     record (the stored lengths of the fields before it in its segment), +42 its value slot in
//     the record value area of FORVAL, +46 and +48 the stored type and length of its ACTUAL
//     (A 6, Z 5, I 1, F 2, D 3, P 4), and mark bit 13 for MISSING=ON. DEFINE fields have the
//     DEFINE's segment and format (D12.2 when it gives none) and no record place; their
//     expressions are kept (fieldDefineExpression) and compiled, in order, over the fields
//     before them (as runDefineFile compiles, define_files.h);
//   after them the file's DEFINE FILE fields (defineFileFields), compiled again over the file as
//     it is now, as further virtual fields (counted in +8): the segment the deepest of those
//     their expression names (the root when it names none), the expression kept as a DEFINE's;
//   the compiled virtual fields with the fields each names, kept for the definition record
//     that the computed-field placement lays out (setFileDefinitions, define_files.h);
//   the record value area: a RECTYPE field's slot holds its segment's record-type value (the
//     field's alias), from which the data-source set-up takes the value it looks for;
//   SEGTAB: +0 the segments, the used set cleared, and per segment +2 the parent, +4 the type code
//     (S 0, SH 1, U 2, blank 3, S0 4, KU 5, KM 6, DKU 7, DKM 8, KLU 9, KL 10), +6 minus its RECTYPE
//     field (0 without one), +8 the record length, +10/+12 its first and last data field (both 0
//     for a segment without fields), +42 the cross-reference host field, +44 its file's USETAB
//     entry;
//   USETAB: one entry for the file and one for each file a cross-reference reads, after the
//     entries of the USE list (+12 / +20 keep their counts): usable, key and file name the
//     file's name, mode "A", the first 3 characters of its SUFFIX;
//   TSTBLK: +1080 the bit string of the fields that may be missing (MISSING=ON), and the
//     missing-value switch +276 = 1 when there is one (else 0), so that the sort set-up
//     describes their values for the missing-value test;
//   XRFTAB: the cross-references of this file made before are replaced by one entry for each
//     cross-referenced segment with CRKEY: host field CRKEY (8 characters), the file name,
//     unresolved (-1), target the referenced segment's field of that name (else its first
//     field), lengths that must match.
// A master that is not found, cannot be read, or does not fit the tables (more than 64
// segments or 3056 fields, a name longer than 12 characters, a field without USAGE or
// ACTUAL, values beyond the record value area, no USE entry left) issues message
// msg::kMasterNotFound or msg::kMasterUnusable, and a virtual field whose expression does
// not compile msg::kMasterDefineNotCompiled or msg::kDefineFileFieldNotCompiled (define_files.h), and sets
// the error byte; the field table is then empty (its counts 0, the file name kept), the segment
// table too, and no virtual field is kept.
void SETPL1(std::string_view fileName);

// The fields of the file's master as SETPL1 numbers them, the data-source fields and then the
// master's DEFINE fields (their expressions not compiled), for compiling DEFINE FILE fields
// over them; fieldCount is their number. Writes no table. A master SETPL1 could not describe
// gives message msg::kMasterNotFound or msg::kMasterUnusable with its insert, and no names.
struct MasterFieldNames {
    int32_t message = 0;
    std::string insert;
    VirtualFieldNames names;
    int32_t fieldCount = 0;
};
MasterFieldNames masterFieldNames(std::string_view fileName);

// The description SETPL1 would lay out, for the workbench's field list: the fields in FLDTAB's
// order (data-source fields, then the virtual fields, compiled), the segments in SEGTAB's, and
// the message SETPL1 would issue (0 when it would lay the description out). Writes no table.
struct MasterOutline {
    struct Field {
        std::string name, alias, title, format;
        int16_t type = 0;  // the format's data-type code (FSIZE's)
        int32_t segment = 0;
        bool virtualField = false;
        bool accept = false;
        bool indexed = false;
    };
    struct Segment {
        std::string name;
        int16_t parent = 0, type = 0;
        int32_t first = 0, last = 0;
    };
    int32_t message = 0;
    std::string insert;
    std::string fileName, suffix;
    int32_t crossReferences = 0;
    std::vector<Field> fields;
    std::vector<Segment> segments;
};
MasterOutline outlineMaster(std::string_view fileName);

}  // namespace zolva::engine
