// The compression library as the packager calls it: DZIP writes one zip archive of files, each
// stored under its file name with its time and Unix mode, and DUNZIP lists an archive's members.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zolva::zip {

// The answers of DZIP: 0 is success; any other value k is an error whose text is the library
// user's message 20753 + k.
namespace dziperror {
inline constexpr int None = 0;
inline constexpr int NothingToCompress = 1;  // the file list is empty
inline constexpr int CannotReadFile = 2;     // a file of the list cannot be opened or read
inline constexpr int CannotCreate = 3;       // the archive (its temporary file) cannot be created
inline constexpr int CannotWrite = 4;        // writing the archive failed (a full disk)
inline constexpr int Cancelled = 5;          // the cancel query asked to stop
inline constexpr int SpanningRefused = 6;    // archives spread over several disks are not made
inline constexpr int SameName = 7;           // two files of the list have the same file name
inline constexpr int Count = 8;
}  // namespace dziperror

// What DZIP is asked to do.
struct DzipRequest {
    std::string archive;             // the archive's path
    std::vector<std::string> files;  // full paths, in the order they are stored
    bool spanning = false;           // refused: an archive is always one file
    int level = 6;                   // deflate level
    // Asked before each file and between blocks of it: true stops the run.
    std::function<bool()> cancelQuery;
    // Told the file being compressed, before its first block.
    std::function<void(const std::string& file)> progress;
};

// Writes the archive: deflated members named by the files' names (no folders), each with its
// modification time, its Unix mode and "made by Unix", so that unzip restores execute bits.
// The archive is written under a temporary name beside it and renamed over the archive when
// it is whole; on any failure (or a cancel) the temporary file goes and an existing archive
// stays as it was. why, when given, says what failed.
int DZIP(const DzipRequest& request, std::string* why = nullptr);

// One member of an archive.
struct ZipMember {
    std::string name;
    std::int64_t compressedSize = 0;
    std::int64_t size = 0;
    std::uint32_t unixMode = 0;  // 0 when the archive was not made on Unix
};

// The members of an archive in archive order; false when it cannot be read as a zip archive.
bool DUNZIP(const std::string& archive, std::vector<ZipMember>& members, std::string* why = nullptr);

}  // namespace zolva::zip
