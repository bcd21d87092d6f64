// The WYD editor's document store: one text document kept as chunks of raw bytes, of which only
// the current chunk is expanded into line strings; the rest stay in the file or in swap files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::editor {

class TWpFile;

// A list of line strings (no line terminators) with the counters the store keeps for it.
struct TWpLineList {
    std::vector<std::string> lines;
    bool modified = false;          // set by every insertion, removal or replacement
    std::int32_t lineTotal = 0;     // working list only: the lines of the whole document
    std::int32_t sourceChunk = -1;  // index of the chunk whose lines the list holds; -1 detached
    std::int64_t byteTotal = 0;     // sum of the line lengths

    // Drops every line and resets the counters.
    void Clear();
};

// One chunk of a document: its bytes (each line ended by LF, CR LF or a lone CR) while in memory,
// and where to find them again when not: a place in the source file, or a swap file of its own.
struct TFileChunks {
    std::string bytes;
    std::int32_t lineCount = 0;    // lines counted in the bytes
    std::int32_t longestLine = 0;  // length of its longest line
    std::int64_t swapSize = 0;     // bytes written to the swap file
    bool inMemory = true;
    bool expanded = false;      // its lines are in the document's working list
    bool bytesCurrent = false;  // bytes reflect ownLines
    std::string swapPath;       // empty when none
    bool modified = false;      // differs from what the source holds at its place
    std::int64_t sourcePosition = -1;
    std::int64_t sourceLength = 0;
    bool lineEndAppended = false;  // a line end was added because the file's last line had none
    TWpLineList ownLines;          // its lines after a write-back from the working list

    TFileChunks() = default;
    TFileChunks(const TFileChunks&) = delete;
    TFileChunks& operator=(const TFileChunks&) = delete;
    // Removes the swap file.
    ~TFileChunks();
    void DeleteSwapFile();
};

// The document. Lines are addressed by 1-based line numbers; a number above the line count is
// taken as the last line. Pointers to lines stay valid only until the next call on the store.
class TWpFile {
public:
    TWpFile();
    TWpFile(const TWpFile&) = delete;
    TWpFile& operator=(const TWpFile&) = delete;
    // Deletes the source file when the delete-on-close flag is set, and every swap file.
    ~TWpFile();

    // Starts the document over from the file at path (its full path becomes the name), or with
    // a temporary name when path is empty. A line ends at LF, CR LF or a lone CR; reading stops
    // at the first end mark (0x1A). A path that does not exist, an empty file and a
    // temporary name give one empty line. False (after the "Can't open that file for reading"
    // box) when an existing file cannot be read; the document then has no line.
    bool Load(std::string_view path, bool deleteOnClose);
    // Writes the document to path (its own name when empty) through a temporary file in the
    // same directory. Lines keep the file's own line ends; lines the store writes anew end like
    // the file's first line (LF for a new file). An end mark is written only when the file had
    // one, and a last line that had no line end gets none. An existing file is kept as its
    // ".BAK" backup once the new one is complete. False, with the file as it was and lastError() saying why, when it cannot be written.
    bool Save(std::string_view path = {});
    // Empties the document: no name, no chunk, no line.
    void Reset();

    // The slot of line n in the working list (null when the document has no line); n >= 1.
    std::string* GoToLine(std::int32_t n);
    std::int32_t GetLineCount() const;
    // The last line, null when the document has no line.
    const std::string* GetLastLine();

    std::int32_t InsertLineBefore(std::int32_t n, std::string line);  // -> n
    std::int32_t InsertLineAfter(std::int32_t n, std::string line);   // -> n + 1
    void InsertFirstLine(std::string line);
    std::int32_t AppendLine(std::string line);  // -> new line count
    // Each answers the line taken out.
    std::string DeleteLine(std::int32_t n);
    std::string RemoveFirstLine();
    std::string ReplaceLine(std::int32_t n, std::string line);

    std::int32_t GetLongestLine() const;
    // The size as on disk: each line counts its length plus its line end.
    std::int64_t GetByteCount() const;
    // The path given to Load or Save, or the temporary name.
    const std::string& GetName() const;
    const std::string& GetSourcePath() const;
    bool GetDeleteOnClose() const;
    // Why the last Load, Save or fetch failed; empty after success.
    const std::string& lastError() const;

    // Line cursors: 1-based line numbers, 0 invalid.
    static std::int32_t CursorFromIndex(std::int64_t index, std::int32_t lineCount);
    bool IsValidCursor(std::int32_t cursor) const;
    // The line at the cursor, null for an invalid cursor.
    const std::string* GetLineAt(std::int32_t cursor);
    // The line at the cursor; the cursor moves on (to 0 past the last line) or back (to 0
    // before the first line).
    const std::string* GetNextLine(std::int32_t& cursor);
    const std::string* GetPrevLine(std::int32_t& cursor);

    // For tests and the benchmark: the chunk list as it stands.
    std::int32_t chunkCount() const;
    std::int32_t chunksInMemory() const;
    std::int32_t swapFileCount() const;
    const TFileChunks& chunk(std::int32_t index) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// File-name functions of the editor.
// A fresh name in the private directory (prefix "wyd"); empty when there is no private directory.
std::string MakeTempFileName();
// The absolute, normalised form of name (relative to the current directory); empty name: empty.
std::string MakeFullPath(std::string_view name);
// The full path with its extension replaced by extension (".BAK" when empty).
std::string MakeBackupFileName(std::string_view path, std::string_view extension = {});
// True when path can name a file to create or open: not empty, no NUL or control character, a
// final name that is not "." or "..", and no part longer than the system allows.
bool IsValidDosFileName(std::string_view path);
bool FileExists(std::string_view name);
// True when the file exists and this user may not write it.
bool IsFileReadOnly(std::string_view name);

}  // namespace zolva::editor
