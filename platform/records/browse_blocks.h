// The blocks the data browser hands to the engine library's record routines: the file control
// block, the record request block and the record tests, in fixed-width little-endian fields, and
// the entry points of libzvroot.so that work on them. The workbench loads the library by its
// path and includes this header; it links nothing of the engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace browseblock {

// Reads and writes a little-endian integer at a byte offset of a block.
template <typename T, std::size_t N>
T get(const std::array<unsigned char, N>& bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}
template <typename T, std::size_t N>
void put(std::array<unsigned char, N>& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Request function codes.
inline constexpr int16_t kPositionFirst = 15;  // before the first record of the segment
inline constexpr int16_t kReadNext = 4;        // the next record of the segment
inline constexpr int16_t kUpdate = 6;          // rewrite the current record
inline constexpr int16_t kDelete = 7;          // delete the current record
inline constexpr int16_t kInclude = 8;         // add a record after the current one

// Status codes the routines put into the file control block (0: done).
inline constexpr int32_t kNoFile = 2;           // no master or no data file of that name
inline constexpr int32_t kBadRequest = 4;       // not open, a segment or code out of range
inline constexpr int32_t kLocked = 8;           // another program holds the file: not saved
inline constexpr int32_t kWriteFailed = 12;     // the copy could not be written: old file kept
inline constexpr int32_t kNoCurrent = 16;       // no current record to change
inline constexpr int32_t kHasChildren = 20;     // a record with children is not deleted
inline constexpr int32_t kReadOnly = 24;        // the segment or the file is read-only
inline constexpr int32_t kEncrypted = 28;       // the segment is encrypted
inline constexpr int32_t kNotSupported = 32;    // a kind of data file these routines refuse
inline constexpr int32_t kFileChanged = 36;     // the data file was removed or replaced
inline constexpr int32_t kExists = 40;          // create: the data file exists already
inline constexpr int32_t kBadDescription = 44;  // the master cannot be read or used

}  // namespace browseblock

// The file control block (200 bytes).
struct BrowseFcb {
    std::array<unsigned char, 200> bytes{};

    static constexpr std::size_t kName = 0;        // 8 characters, blank-padded
    static constexpr std::size_t kNameAgain = 24;  // the same
    static constexpr std::size_t kPassword = 72;   // 8 characters
    static constexpr std::size_t kHandle = 88;     // int32: the library's open file, 0 for none
    static constexpr std::size_t kStatus = 92;     // int32: 0 done
    static constexpr std::size_t kCount = 96;      // int32: records returned by the last read
    static constexpr std::size_t kLength = 128;    // int32: segment length of the last copy
    static constexpr std::size_t kTotal = 132;     // int32: length times count

    int32_t status() const { return browseblock::get<int32_t>(bytes, kStatus); }
    void setStatus(int32_t value) { browseblock::put(bytes, kStatus, value); }
    int32_t handle() const { return browseblock::get<int32_t>(bytes, kHandle); }
    void setHandle(int32_t value) { browseblock::put(bytes, kHandle, value); }
};
static_assert(sizeof(BrowseFcb) == 200);

// The record request block (812 bytes).
struct BrowseRequest {
    std::array<unsigned char, 812> bytes{};

    static constexpr std::size_t kSegment = 0;       // int32: segment number + 1
    static constexpr std::size_t kEnd = 8;           // int32: not 0 after a call that found no record
    static constexpr std::size_t kSkip = 12;         // int32: records a read passes over before its own
    static constexpr std::size_t kTarget = 16;       // int32: reads: 0 screened; delete: not 0 done
    static constexpr std::size_t kSegmentBits = 20;  // 64 bits, segment s is bit s
    static constexpr std::size_t kSetSize = 32;      // int32: bytes of one field bit set
    static constexpr std::size_t kFieldSets = 44;    // changed-field set, then segment-field set
    static constexpr std::size_t kFieldSetBytes = 768;

    int32_t get32(std::size_t offset) const { return browseblock::get<int32_t>(bytes, offset); }
    void put32(std::size_t offset, int32_t value) { browseblock::put(bytes, offset, value); }
    // Bit n (from 1, the high bit of each byte first) of the bit string at offset.
    bool bit(std::size_t offset, int32_t n) const
    {
        return n >= 1 && (bytes[offset + static_cast<std::size_t>(n - 1) / 8] & (0x80u >> ((n - 1) % 8))) != 0;
    }
    void setBit(std::size_t offset, int32_t n)
    {
        bytes[offset + static_cast<std::size_t>(n - 1) / 8] |= static_cast<unsigned char>(0x80u >> ((n - 1) % 8));
    }
};
static_assert(sizeof(BrowseRequest) == 812);

// One record test (14 bytes).
struct BrowseTest {
    std::array<unsigned char, 14> bytes{};

    static constexpr std::size_t kField = 0;     // int16: field number + 1
    static constexpr std::size_t kOperator = 2;  // operator code
    static constexpr std::size_t kType = 3;      // field type
    static constexpr std::size_t kValues = 4;    // int16: values stored
    static constexpr std::size_t kOffset = 6;    // int16: field offset in the segment record
    static constexpr std::size_t kLength = 8;    // field length - 1
    static constexpr std::size_t kValue = 9;     // 3 bytes: index of the first value byte in the pool
    static constexpr std::size_t kLink = 12;     // int16: 7 x (next test of the segment) + 1, 0 last

    int32_t valueIndex() const { return bytes[kValue] | (bytes[kValue + 1] << 8) | (bytes[kValue + 2] << 16); }
    void setValueIndex(int32_t index)
    {
        bytes[kValue] = static_cast<unsigned char>(index & 0xFF);
        bytes[kValue + 1] = static_cast<unsigned char>((index >> 8) & 0xFF);
        bytes[kValue + 2] = static_cast<unsigned char>((index >> 16) & 0xFF);
    }
};
static_assert(sizeof(BrowseTest) == 14);

// Operator codes of a test.
namespace browseblock {
inline constexpr int kEq = 1, kNe = 3, kLe = 5, kLt = 6, kGe = 7, kGt = 8, kContains = 9, kOmits = 10;
inline constexpr int kMaxTests = 153;
inline constexpr int kMaxTestSegments = 64;
}  // namespace browseblock

// The tests of a file: a head per segment (7 x its first test + 1, 0 for none) and the tests.
struct BrowseScreen {
    int16_t heads[browseblock::kMaxTestSegments]{};
    BrowseTest tests[browseblock::kMaxTests]{};
};

// How a field of the open file lies in its segment's record.
#pragma pack(push, 1)
struct BrowseFieldLayout {
    int16_t segment;  // from 0
    int16_t offset;   // in the segment record
    int16_t length;   // the ACTUAL length
    int16_t type;     // the USAGE's data type as FSIZE gives it (6 alphanumeric)
    int16_t missing;  // 1 with MISSING=ON
    char format[9];   // the USAGE, zero-terminated
    char name[13];    // the field name, zero-terminated
    int16_t key;      // 1 for one of its segment's key fields
};
struct BrowseSegmentLayout {
    int16_t parent;      // from 0, -1 for the root
    int16_t firstField;  // from 0
    int16_t lastField;   // inclusive; firstField - 1 for none
    int16_t length;      // record length
    int16_t readOnly;    // 1 for a cross-referenced segment, read from its own file
    int16_t encrypted;   // 1 with ENCRYPT=ON
    char name[9];        // zero-terminated
};
#pragma pack(pop)

extern "C" {
// Open (mode 0 for changes, 1 read-only) or create the data file of the master named in the
// control block; close it. rc is 0 when done, else the status also in the block.
void QMFOPN(int32_t* rc, BrowseFcb* fcb, int16_t mode);
void QMFCRT(int32_t* rc, BrowseFcb* fcb);
void QMFCLO(int32_t* rc, BrowseFcb* fcb);
// One record request (the function codes above) on the open file.
void QMFINT(int32_t* rc, int16_t code, BrowseRequest* request, BrowseFcb* fcb);
// The tests the reads apply from now on; values is the pool the tests' value indexes point into.
void QMFSCR(int32_t* rc, BrowseFcb* fcb, const BrowseScreen* screen, const char* values, int32_t valuesLength);
// The current record of a segment into buffer (COPYFROMDATREC) and the record the next update or
// include writes (COPYTOLINREC); both answer the bytes copied, 0 when nothing was.
int32_t QMFGETREC(const BrowseFcb* fcb, int16_t segment, void* buffer, int32_t length);
int32_t QMFPUTREC(BrowseFcb* fcb, int16_t segment, const void* record, int32_t length);
// The layout of the open file: counts, a field, a segment (answers 0 when there is no such one).
int32_t QMFCOUNTS(const BrowseFcb* fcb, int16_t* fields, int16_t* segments);
int32_t QMFFIELD(const BrowseFcb* fcb, int16_t field, BrowseFieldLayout* out);
int32_t QMFSEGMENT(const BrowseFcb* fcb, int16_t segment, BrowseSegmentLayout* out);
// The records a segment has under its parent's current record as far as they are known, and 1 in
// *complete when that is all of them.
int32_t QMFCOUNT(const BrowseFcb* fcb, int16_t segment, int32_t* complete);
// The number under the installed tests of the segment's current record (after a read made under
// other tests, a locate's), -1 when it does not pass them; the reads go on behind it.
int32_t QMFORDINAL(BrowseFcb* fcb, int16_t segment);
// Whether a stored value (length bytes) of a field is one its ACCEPT takes (1), else 0; a field
// without ACCEPT takes every value. A FIND looks the value up in the other file's data.
int32_t ZOLFIELDVALIDATION(BrowseFcb* fcb, int16_t field, const void* value, int32_t length);
// The accepted value number index of a field's list (or the range's two ends) into out; answers
// its length, 0 after the last. kind is 14 for a range, else 0.
int32_t ZOLACCEPTNEXT(const BrowseFcb* fcb, int16_t field, int32_t index, char* out, int32_t outSize, int32_t* kind);
// Why the last routine on the block failed, "" after one that did not.
const char* QMFMESSAGE(const BrowseFcb* fcb);
// The path of the master file the block's open file was described by; "" when none is open.
const char* QMFMASTER(const BrowseFcb* fcb);
// The display text of a stored value (length bytes as the data file holds them) in the format
// "(USAGE)"; answers the text's length. missing: the field may be missing.
int32_t PFCV(const void* value, int32_t length, const char* format, int32_t missing, char* out, int32_t outSize);
// A typed text into a stored value of length bytes for the USAGE format; 0 when converted, else
// the destination is unchanged. mode as the browser passes it (1 integer, 2 float, 3 others).
int32_t PCHARC(const char* text, void* destination, int32_t mode, int32_t length, const char* format, int32_t missing);
}
