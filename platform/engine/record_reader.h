// The engine's record reader: the field element of the retrieval program (SETELM) and the
// readers the retrieval loop calls (OUTREC, OUTCHK, REF2, the end-of-file step).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zolva::engine {

// Opcodes of the retrieval program (16-bit words in FORLAB, word 1 first).
inline constexpr int16_t kOpEnd = 0;
inline constexpr int16_t kOpHeader = 1;      // 1, K, 1
inline constexpr int16_t kOpField = 2;       // the field element of SETELM
inline constexpr int16_t kOpRecordType = 4;  // 4, length, value offset, value area, 72, n, 1
inline constexpr int16_t kOpScreen = 5;      // 5, segment, link
inline constexpr int16_t kOpSegmentEnd = 6;  // 6, 1
inline constexpr int16_t kOpSegment = 7;     // 7, segment, 0, record length, USETAB entry
inline constexpr int16_t kOpRetrieved = 9;   // 9 (and the program end 9, 6, 1)
inline constexpr int16_t kOpEpilogue = 10;   // 10, distance, flag
inline constexpr int16_t kOpTypeTest = 11;   // 11, word +6, 0, record length, link
inline constexpr int16_t kOpTypeField = 12;  // 12, field offset + 2, 7, link

// The field element: kOpField, the field number, its byte position in the record (the word
// the caller passes from the field's FLDTAB +36). Three words.
inline constexpr int32_t kFieldElementWords = 3;

// SETELM: appends the element of field to the retrieval program (16-bit words; counter is the
// 1-based index of the next free word) and advances counter past it; counter becomes 0 when
// the program has no room for the element (nothing is written then). The last three
// arguments are the callers' zeros and are not used.
void SETELM(int32_t field, std::span<std::byte> program, int32_t& counter, int16_t recordPosition, int32_t, int32_t,
            int32_t);

// OUTREC: reads the next record of the request's data file (the file of FLDTAB +28's ddname,
// opened on the first call of a request: its FILEDEF, else the default data file) as the
// retrieval program in FORLAB describes it. For each record read it finds the segment (by
// its record type in a file of several segments), converts the fields of the program from
// their stored form into their internal form at FORVAL + FLDTAB +42, looks up the
// cross-referenced segments, runs the segment's computed-field chain (SEGTAB +36) and its
// screening tests. TSTBLK (RETREC) then holds: +8 the segment, and the path mask +0..7 (the
// segment and its parents) when the record is to be used, all 0 when it is passed over. At
// the end of data, or when READLIMIT (RETCNT +72) records have been read, the segment is 0
// and the file is closed. A malformed record is reported with its record number; a value that
// cannot be read becomes missing where its field may be missing, else the record is passed
// over. A record ends at its line end (LF, CR LF or a lone CR). One with no line end within
// 64 KiB is cut at the record length (the FILEDEF's LRECL, else the longest segment's) and
// the reading goes on behind the cut; with an LRECL any longer record is cut so, its rest
// passed over. RECFM F reads records of that length whatever bytes they hold, each followed
// by a line end when the first one is. The first cut record is reported, and the number of
// them at the end of the file. A request whose file cannot be opened sets the REQSTS error byte and ends at once.
void OUTREC();

// OUTCHK: the end-of-file step of the reader: closes the current file and reports the count
// of records refused, if any.
void OUTCHK();

// REF2: the reader of the second read road (records from a read routine linked by REFLNK).
// This engine links no read routine, so the road has no records: the segment becomes 0.
void REF2(int32_t& firstFlag, int32_t& secondFlag, std::span<std::byte> workArea, int32_t& workWord, int32_t constant,
          int32_t& recordLimit);

// The run time's end-of-file step: forgets the file ended so that a following file of a USE
// list (or the next request) opens afresh.
void rtEndOfFile();

// Closes every file the reader holds for the request and drops its state. The driver's
// release step calls it at the end of every request, also after an error; safe to call twice.
void endRequestFiles();

// Records the reader has read from the current request's file so far (every physical record,
// used or not), and the number of those it refused.
int64_t recordsRead();
int64_t recordsRefused();

}  // namespace zolva::engine
