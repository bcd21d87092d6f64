// The engine's block work file: numbered fixed-size blocks of the sort's
// strings and the internal matrix, kept in one scratch file per request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zolva::engine {

// Status answers of the block operations.
inline constexpr int32_t kWorkFileOk = 0;
inline constexpr int32_t kWorkFileBadArgument = 1;  // block < 1, count < 1, or a buffer that is not count blocks
inline constexpr int32_t kWorkFileNoFile = 2;       // the file could not be made in the private directory
inline constexpr int32_t kWorkFileIoError = 3;      // the system refused the read or the write
inline constexpr int32_t kWorkFileNotWritten = 4;   // a read beyond what the file holds

// The block read: count blocks from block number block (numbered from 1) into
// buffer, which holds count blocks. The block size is fixed by the first
// operation of a request (buffer size / count) and kept until
// endRequestWorkFile(). A block that was extended but never written reads as
// zeros.
int32_t rtBlockRead(int32_t count, int32_t block, std::span<std::byte> buffer);

// The block write: count blocks from buffer to block numbers block ... The
// file grows as far as the write needs; the file is made on first use.
int32_t rtBlockWrite(int32_t count, int32_t block, std::span<const std::byte> buffer);

// Extends the work file so that it holds at least blocks blocks of
// blockBytes bytes each (zeros); a file already that long is left alone.
int32_t rtBlockExtend(int32_t blocks, int32_t blockBytes);

// Closes the request's work file, whose name was removed when it was opened, and
// so frees its space (the driver calls it at the end
// of every request, also after an error; it runs at process exit too).
// Nothing happens when no file is open.
void endRequestWorkFile();

// What the work file is now, for the engine's checks and tests.
struct WorkFileState {
    bool open = false;
    std::string path;        // where it was made, inside the private directory (no longer there)
    int32_t blockBytes = 0;  // 0 until the first operation
    int64_t fileBytes = 0;
};
WorkFileState workFileState();

}  // namespace zolva::engine
