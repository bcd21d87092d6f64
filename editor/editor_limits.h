// The WYD editor's fixed sizes and texts: how its document store cuts a file into chunks, and the
// few limits of the text model. Sizes and counts are 32-bit throughout.
#pragma once

#include <cstdint>

namespace zolva::editor {

// Bytes read per chunk when a file is loaded; a write-back starts a new chunk once the running
// size of the lines it has taken first exceeds this.
inline constexpr std::int32_t kChunkReadBytes = 7373;
// A working list of at least this many bytes is cut into chunks on write-back and rebalancing.
inline constexpr std::int32_t kSplitBytes = 16383;
// After an insertion a working list above this many bytes is rebalanced (cut).
inline constexpr std::int32_t kRebalanceAboveBytes = 24574;
// After a removal a working list below this many bytes is merged with a neighbour chunk.
inline constexpr std::int32_t kMergeBelowBytes = 4096;
// Capacity reserved in a chunk's buffer before it is refilled.
inline constexpr std::int32_t kChunkReserveBytes = 8191;
// Chunks kept in memory as bytes on each side of the current chunk.
inline constexpr std::int32_t kChunksKeptEachSide = 3;
// The "none" value of the current chunk index and of its first line number.
inline constexpr std::int32_t kNoChunk = 32763;
// Initial capacity of each line string made while expanding a chunk.
inline constexpr std::int32_t kLineBufferHint = 80;

// The end mark of a text file: reading stops at the first one, a saved file ends with one.
inline constexpr char kEndOfFileMark = 0x1A;
// Line end of the files and of the clipboard text.
inline constexpr const char* kLineEnd = "\r\n";

// Default tab size of a text pane.
inline constexpr int kDefaultTabSize = 8;

// Prefix of the store's temporary names and swap files (in the private directory).
inline constexpr const char* kTempPrefix = "wyd";
// Extension of the backup a save makes of the file it replaces.
inline constexpr const char* kBackupExtension = ".BAK";

// Beep type of an edit refused by a display-only pane.
inline constexpr unsigned kBeepNotEditable = 10;

// Texts of the store's and the model's boxes.
inline constexpr const char* kCantOpenForReadingText = "Can't open that file for reading";
inline constexpr const char* kErrorErrorCaption = "Error, Error.";
inline constexpr const char* kDeleteFailedText = "Delete failed";
inline constexpr const char* kDeleteFailedAfterText = "Delet failed";
inline constexpr const char* kModelErrorCaption = "ERROR";

}  // namespace zolva::editor
