// Record access by file key: text files read and written a record (a line) at a time by
// record number, found by name and type along the engine's search path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::engine {

// A file key: the 8-character file name, the 8-character file type ("STY", "FMP", "TXT",
// "PS"), both blank-padded, and the 4-character file mode ("*   ").
inline constexpr int32_t kFileKeyLength = 20;
using FileKey = std::span<const char, kFileKeyLength>;

// The longest record the services hand out; a longer one is refused, never cut.
inline constexpr int32_t kRecordLimit = 256;

// Answers of rtReadRec and rtWriteRec below 1.
inline constexpr int32_t kRecordEnd = -1;         // no record of that number: the file ends
inline constexpr int32_t kRecordNoFile = -2;      // the file is not found or cannot be read
inline constexpr int32_t kRecordTooLong = -3;     // the record is longer than the buffer or 256
inline constexpr int32_t kRecordBadNumber = -4;   // 0, negative, or a write beyond the end + 1
inline constexpr int32_t kRecordNotWritten = -5;  // the file cannot be written

// The file name of a key: the trimmed name, ".", the trimmed type ("SALES.STY").
std::string recordFileName(FileKey key);

// The directories searched for a record file and rtFindOnPath: the working directory, the
// directories of ZOLPATH, then the engine's data directory (the directory of libzvroot.so).
std::vector<std::string> recordSearchPath();

// rtFindOnPath: the path of the file called name (NAME.TYPE, without regard to case) in the
// first directory of the search path that holds it. A name with a "/", or one that begins
// with ".", names no file here.
std::optional<std::string> rtFindOnPath(std::string_view name);

// rtReadRec: reads record n (from 1) of the file of the key into buffer, which is not
// blank-filled here. Answers the record's length (an empty line is one blank, so that every
// record has a length of 1 or more), or kRecordEnd, kRecordNoFile, kRecordTooLong (the record
// is longer than the buffer or than kRecordLimit), kRecordBadNumber. The file is opened at the
// first read and stays open (its records in memory) until rtCloseRec. Lines end with LF,
// CR LF or a lone CR; a 0x1A ends the file.
int32_t rtReadRec(int32_t recordNumber, FileKey key, std::span<char> buffer);

// rtWriteRec: makes record n (at most the record count + 1) of the file of the key the given
// text. A file that does not exist yet is created in the working directory at close. Answers
// the length written, or kRecordTooLong, kRecordBadNumber.
int32_t rtWriteRec(int32_t recordNumber, FileKey key, std::string_view record);

// rtCloseRec: closes the file of the key. A file that was written goes to a temporary file in
// its directory, which then takes the file's place, with the line ends the file had (LF for a
// new file) and its end-of-file byte when it had one; a symbolic link is followed to its file,
// a pipe or a device is written into where it stands. status 0, or kRecordNotWritten (the old
// file stays as it was; rtRecordCloseError says why). Closing a key that is not open does
// nothing (status 0).
void rtCloseRec(int32_t& status, FileKey key);

// Why the last rtCloseRec that answered kRecordNotWritten could not write its file.
const std::string& rtRecordCloseError();

// rtNewRec: opens the file of the key as a new, empty file in the working directory, whatever
// a file of that name holds or the search path finds (output files written afresh). Its
// records go to the temporary file in batches as they are written, so that a file of any size
// is written in bounded memory: only the latest few thousand records can still be read or
// rewritten (an earlier one answers kRecordBadNumber).
void rtNewRec(FileKey key);

// rtDropRec: closes the file of the key without writing it; the file on disk stays as it was.
void rtDropRec(FileKey key);

// Closes every open record file without writing (the end of a request that failed, tests).
void rtDropRecordFiles();

// The number of record files open.
int32_t rtOpenRecordFiles();

// A file key from a name and a type, both cut to 8 characters and blank-padded, mode "*   ".
std::string makeFileKey(std::string_view name, std::string_view type);

}  // namespace zolva::engine
