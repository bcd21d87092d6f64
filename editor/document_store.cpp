// The WYD editor's document store: TWpFile, its chunks and swap files, and the editor's
// file-name functions.
#include "editor/document_store.h"

#include "editor/editor_limits.h"

#include "platform/ui/message_box.h"
#include "platform/win/directories.h"
#include "shell/master_notice.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolva::editor {

namespace {

std::string systemReason(int error)
{
    return std::generic_category().message(error);
}

// A file descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    // Closes the descriptor; false when the system reported an error on closing.
    bool close()
    {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }
    void reset()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Reads length bytes at position; answers the bytes read (short at the end of the file or on an
// error, errno then set).
std::int64_t readAt(int fd, char* into, std::int64_t length, std::int64_t position)
{
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t got =
            ::pread(fd, into + done, static_cast<std::size_t>(length - done), static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += got;
    }
    return done;
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                errno = EIO;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Line ends: LF, CR LF or a CR not followed by LF.
bool endsWithLineEnd(std::string_view bytes)
{
    return !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
}

// The line end of bytes that start a file: the end of their first line; LF when they hold none.
// A file whose lines end differently is written with the end of its first line.
std::string firstLineEnd(std::string_view bytes)
{
    const std::size_t at = bytes.find_first_of("\r\n");
    if (at == std::string_view::npos || bytes[at] == '\n') {
        return "\n";
    }
    return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? "\r\n" : "\r";
}

// Hands each line of bytes (without its line end) to take, in order. A line ends at LF, CR LF or
// a lone CR; a CR as the last byte is a line end (chunks are never cut inside a CR LF). Bytes
// after the last line end are not a line.
template <typename Take>
void forEachLine(std::string_view bytes, Take take)
{
    std::size_t lineStart = 0;
    while (lineStart < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", lineStart);
        if (end == std::string_view::npos) {
            break;
        }
        take(bytes.substr(lineStart, end - lineStart));
        lineStart = end + 1;
        if (bytes[end] == '\r' && lineStart < bytes.size() && bytes[lineStart] == '\n') {
            ++lineStart;
        }
    }
}

// Answers how many lines the bytes hold and raises longest with each one's length.
std::int32_t countLines(std::string_view bytes, std::int32_t& longest)
{
    std::int32_t count = 0;
    forEachLine(bytes, [&](std::string_view line) {
        ++count;
        longest = std::max(longest, static_cast<std::int32_t>(line.size()));
    });
    return count;
}

// Splits lines into strings.
void splitLines(std::string_view bytes, std::vector<std::string>& into)
{
    forEachLine(bytes, [&](std::string_view text) {
        std::string line;
        line.reserve(std::max<std::size_t>(kLineBufferHint, text.size()));
        line.assign(text);
        into.push_back(std::move(line));
    });
}

void joinLines(const std::vector<std::string>& lines, std::string_view lineEnd, std::string& into)
{
    for (const auto& line : lines) {
        into += line;
        into += lineEnd;
    }
}

// Appends next to bytes. A lone CR at the end of bytes followed by an LF at the start of next
// would read back as one CR LF and lose a line: the LF then becomes a CR LF.
void appendLines(std::string& bytes, std::string_view next)
{
    if (!bytes.empty() && bytes.back() == '\r' && !next.empty() && next.front() == '\n') {
        bytes += '\r';
    }
    bytes += next;
}

// The position just after the last complete line end in bytes, 0 when there is none. A CR as
// the last byte is not taken: an LF may follow it.
std::size_t endOfLastLineEnd(std::string_view bytes)
{
    for (std::size_t at = bytes.size(); at >= 1; --at) {
        const char c = bytes[at - 1];
        if (c == '\n' || (c == '\r' && at < bytes.size())) {
            return at;
        }
    }
    return 0;
}

// Appends length bytes at position of from to the file to, in the kernel where it can; answers
// 0 or the error number. buffer (of bufferSize bytes) serves when the kernel cannot copy.
int copyRange(int from, std::int64_t position, int to, std::int64_t length, char* buffer, std::int64_t bufferSize)
{
    loff_t in = position;
    while (length > 0) {
        const ssize_t copied = ::copy_file_range(from, &in, to, nullptr, static_cast<std::size_t>(length), 0);
        if (copied < 0 && errno == EINTR) {
            continue;
        }
        if (copied <= 0) {
            if (copied == 0) {
                return EIO;  // the source is shorter than its chunks say
            }
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
                return errno;
            }
            break;
        }
        length -= copied;
    }
    while (length > 0) {
        const std::int64_t step = std::min(length, bufferSize);
        if (readAt(from, buffer, step, in) != step) {
            return errno != 0 ? errno : EIO;
        }
        if (!writeAll(to, std::string_view(buffer, static_cast<std::size_t>(step)))) {
            return errno;
        }
        in += step;
        length -= step;
    }
    return 0;
}

// Creates a new file beside target (same directory, a hidden name made from target's), mode 0666
// less the umask; answers its descriptor (-1 with errno set) and its path.
Fd createBeside(const std::filesystem::path& target, std::string& path)
{
    static std::minstd_rand random(static_cast<unsigned>(std::random_device{}()) ^ static_cast<unsigned>(::getpid()));
    const std::string base = "." + target.filename().string().substr(0, 200) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%06x", static_cast<unsigned>(random() & 0xFFFFFF));
        path = (target.parent_path() / (base + suffix)).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return Fd(fd);
        }
    }
    return Fd();
}

}  // namespace

void TWpLineList::Clear()
{
    lines.clear();
    modified = false;
    lineTotal = 0;
    sourceChunk = -1;
    byteTotal = 0;
}

TFileChunks::~TFileChunks()
{
    DeleteSwapFile();
}

void TFileChunks::DeleteSwapFile()
{
    if (!swapPath.empty()) {
        ::unlink(swapPath.c_str());
        swapPath.clear();
    }
    swapSize = 0;
}

// The chunks of a document and the working list of its current chunk.
//
// A chunk's lines are found, in this order, in: its own line list (after a write-back, while
// bytesCurrent is clear), its bytes (while in memory), its swap file, or its place in the source
// file. A chunk is modified when its place in the source file no longer holds its lines; such a
// chunk is only dropped from memory once its swap file holds them.
struct TWpFile::Impl {
    std::string name;
    std::string source;
    std::string error;
    Fd sourceFd;
    // Size and change time of the source when it was opened: a run of chunks is copied from it
    // unread only while it is unchanged.
    struct stat sourceStatus {};
    std::vector<std::unique_ptr<TFileChunks>> chunks;
    std::int32_t current = kNoChunk;
    std::int32_t firstLine = 0;
    TWpLineList work;
    std::int32_t longest = 0;
    std::int64_t byteCount = 0;
    bool deleteOnClose = false;
    // The file's last line had no line end: the store added one, and a save leaves it out.
    bool finalEndAdded = false;
    // The line end of lines the store writes: the file's own (the end of its first line), LF
    // for a new or empty file.
    std::string lineEnd = "\n";
    // The file ended with an end mark; a save writes one back only then.
    bool endMark = false;
    // The file held no line (empty or new): while the document is its one empty line, a save
    // writes no line end either.
    bool noText = false;
    // Part of the document could not be read back; it is not saved over any file.
    bool damaged = false;

    bool hasCurrent() const { return current >= 0 && current < chunkTotal(); }
    std::int32_t chunkTotal() const { return static_cast<std::int32_t>(chunks.size()); }
    std::int32_t lastIndex() const { return chunkTotal() - 1; }
    TFileChunks& at(std::int32_t index) { return *chunks[static_cast<std::size_t>(index)]; }

    std::int32_t linesOf(std::int32_t index)
    {
        TFileChunks& c = at(index);
        if (index == current && c.expanded) {
            return static_cast<std::int32_t>(work.lines.size());
        }
        return c.lineCount;
    }

    void deleteSource()
    {
        if (deleteOnClose && !source.empty()) {
            ::unlink(source.c_str());
        }
        source.clear();
    }

    void reset()
    {
        name.clear();
        source.clear();
        sourceFd.reset();
        chunks.clear();
        current = kNoChunk;
        firstLine = 0;
        work.Clear();
        longest = 0;
        byteCount = 0;
        deleteOnClose = false;
        finalEndAdded = false;
        lineEnd = "\n";
        endMark = false;
        noText = false;
        damaged = false;
    }

    bool sourceUnchanged() const
    {
        struct stat now {};
        return sourceFd.get() >= 0 && ::fstat(sourceFd.get(), &now) == 0 && now.st_size == sourceStatus.st_size &&
               now.st_mtim.tv_sec == sourceStatus.st_mtim.tv_sec && now.st_mtim.tv_nsec == sourceStatus.st_mtim.tv_nsec;
    }

    void markDamaged(const std::string& why)
    {
        damaged = true;
        error = why;
    }

    // Reads the chunk's bytes back from its swap file or its place in the source file.
    void fetchBytes(TFileChunks& c)
    {
        c.bytes.clear();
        if (!c.swapPath.empty()) {
            Fd fd(::open(c.swapPath.c_str(), O_RDONLY | O_CLOEXEC));
            c.bytes.resize(static_cast<std::size_t>(c.swapSize));
            const std::int64_t got = fd.get() < 0 ? -1 : readAt(fd.get(), c.bytes.data(), c.swapSize, 0);
            if (got != c.swapSize) {
                markDamaged("cannot read the swap file " + c.swapPath + ": " + systemReason(errno));
                c.bytes.clear();
            }
        } else if (c.sourceLength > 0 || c.lineEndAppended) {
            c.bytes.resize(static_cast<std::size_t>(c.sourceLength));
            const std::int64_t got =
                sourceFd.get() < 0 ? -1 : readAt(sourceFd.get(), c.bytes.data(), c.sourceLength, c.sourcePosition);
            if (got != c.sourceLength) {
                markDamaged("cannot read " + source + " again: it changed or went away");
                c.bytes.clear();
            } else {
                if (!c.bytes.empty() && c.bytes.back() == kEndOfFileMark) {
                    c.bytes.pop_back();
                }
                if ((!c.bytes.empty() && !endsWithLineEnd(c.bytes)) || (c.bytes.empty() && c.lineEndAppended)) {
                    c.bytes += lineEnd;
                    c.lineEndAppended = true;
                }
            }
        }
        std::int32_t ignored = 0;
        if (!damaged && countLines(c.bytes, ignored) != c.lineCount) {
            markDamaged("cannot read " + source + " again: it changed or went away");
        }
        if (damaged && countLines(c.bytes, ignored) != c.lineCount) {
            // Keep the line numbering; the document is not saved while damaged.
            c.bytes.clear();
            for (std::int32_t i = 0; i < c.lineCount; ++i) {
                c.bytes += lineEnd;
            }
        }
    }

    // Makes the chunk's bytes hold its lines.
    void bringIn(TFileChunks& c)
    {
        if (c.inMemory) {
            if (!c.ownLines.lines.empty() && !c.bytesCurrent) {
                c.bytes.clear();
                c.bytes.reserve(kChunkReserveBytes);
                joinLines(c.ownLines.lines, lineEnd, c.bytes);
                c.bytesCurrent = true;
            }
        } else {
            fetchBytes(c);
            c.bytesCurrent = true;
        }
        c.inMemory = true;
        c.expanded = false;
    }

    // Drops the chunk's bytes from memory; a modified chunk is first written to a swap file and
    // stays in memory when that cannot be done.
    void swapOut(TFileChunks& c)
    {
        if (!c.inMemory) {
            c.expanded = false;
            return;
        }
        if (c.modified && c.swapPath.empty()) {
            bringIn(c);
            if (!c.bytes.empty()) {
                auto file = zolva::win::createUniquePrivateFile(kTempPrefix);
                if (!file || !file.write(c.bytes) || !file.close()) {
                    if (file) {
                        ::unlink(file.path().c_str());
                    }
                    c.expanded = false;
                    return;
                }
                c.swapPath = file.path();
                c.swapSize = static_cast<std::int64_t>(c.bytes.size());
            }
        }
        c.ownLines.Clear();
        std::string().swap(c.bytes);
        c.bytesCurrent = false;
        c.inMemory = false;
        c.expanded = false;
    }

    void expandCurrent()
    {
        TFileChunks& c = at(current);
        work.lines.clear();
        work.byteTotal = 0;
        // A chunk's own line list, while it has one, holds its lines.
        if (!c.ownLines.lines.empty()) {
            work.lines = c.ownLines.lines;
            c.inMemory = true;
        } else {
            if (!c.inMemory) {
                bringIn(c);
            }
            work.lines.reserve(static_cast<std::size_t>(c.lineCount));
            splitLines(c.bytes, work.lines);
        }
        for (const auto& line : work.lines) {
            work.byteTotal += static_cast<std::int64_t>(line.size());
        }
        c.expanded = true;
        work.sourceChunk = current;
        work.modified = false;
    }

    std::int32_t firstLineOf(std::int32_t index)
    {
        std::int32_t first = 1;
        for (std::int32_t i = 0; i < index; ++i) {
            first += linesOf(i);
        }
        return first;
    }

    // Makes chunk index current with its neighbours in memory and its lines in the working list.
    void makeCurrent(std::int32_t index, std::int32_t knownFirstLine = 0)
    {
        if (index != current) {
            index = std::clamp(index, 0, lastIndex());
            const std::int32_t lo = std::max(index - kChunksKeptEachSide, 0);
            const std::int32_t hi = std::min(index + kChunksKeptEachSide, lastIndex());
            for (std::int32_t i = lo; i <= hi; ++i) {
                if (!at(i).inMemory) {
                    bringIn(at(i));
                }
            }
            for (std::int32_t i = std::max(lo - kChunksKeptEachSide - 1, 0); i < lo; ++i) {
                swapOut(at(i));
            }
            for (std::int32_t i = hi + 1; i <= std::min(hi + kChunksKeptEachSide + 1, lastIndex()); ++i) {
                swapOut(at(i));
            }
            if (hasCurrent()) {
                at(current).expanded = false;
            }
            current = index;
        }
        // The first line number must be known before expanding: linesOf() of the current chunk
        // reads the working list while it is expanded.
        firstLine = knownFirstLine > 0 ? knownFirstLine : firstLineOf(index);
        expandCurrent();
    }

    // Puts lines from index `from` of the working list into chunk c; answers the index after
    // the last line taken. With `cut`, stops at the first line end past the chunk read size.
    std::size_t fill(TFileChunks& c, std::size_t from, bool cut)
    {
        c.modified = true;
        c.sourcePosition = 0;
        c.sourceLength = 0;
        c.DeleteSwapFile();
        c.inMemory = true;
        std::string().swap(c.bytes);
        c.bytesCurrent = false;
        c.ownLines.Clear();
        c.longestLine = 0;
        std::int64_t running = 0;
        std::size_t i = from;
        // A long line is never split: a chunk takes whole lines only, however long.
        while (i < work.lines.size()) {
            const std::string& line = work.lines[i];
            c.ownLines.lines.push_back(line);
            c.ownLines.byteTotal += static_cast<std::int64_t>(line.size());
            c.longestLine = std::max(c.longestLine, static_cast<std::int32_t>(line.size()));
            running += static_cast<std::int64_t>(line.size() + lineEnd.size());
            ++i;
            if (cut && running > kChunkReadBytes) {
                break;
            }
        }
        c.ownLines.modified = true;
        c.lineCount = static_cast<std::int32_t>(c.ownLines.lines.size());
        longest = std::max(longest, c.longestLine);
        return i;
    }

    // Writes the working list back into the current chunk, cutting it into several chunks when
    // it has grown large. An unchanged working list already matches its chunk.
    void writeBack()
    {
        if (!hasCurrent() || firstLine == 0) {
            return;
        }
        TFileChunks& c = at(current);
        if (!work.modified) {
            c.expanded = true;
            return;
        }
        const bool big = work.byteTotal >= kSplitBytes;
        // A chunk that held the end of a file without a final line end passes that mark to the
        // chunk that now ends the document.
        const bool wasLast = current == lastIndex();
        std::size_t next = fill(c, 0, big);
        std::int32_t insertAt = current + 1;
        bool created = false;
        while (next < work.lines.size()) {
            auto fresh = std::make_unique<TFileChunks>();
            TFileChunks& added = *fresh;
            chunks.insert(chunks.begin() + insertAt, std::move(fresh));
            next = fill(added, next, big);
            ++insertAt;
            created = true;
        }
        if (created && wasLast) {
            at(insertAt - 1).lineEndAppended = c.lineEndAppended;
            c.lineEndAppended = false;
        }
        work.modified = false;
        if (created) {
            expandCurrent();
        } else {
            c.expanded = true;
        }
    }

    // Merges the current chunk with its neighbour; answers the index of the merged chunk.
    std::int32_t mergeCurrent()
    {
        const std::int32_t a = current;
        const std::int32_t b = a != lastIndex() ? a + 1 : a - 1;
        const std::int32_t earlierIndex = std::min(a, b);
        TFileChunks& earlier = at(earlierIndex);
        TFileChunks& later = at(earlierIndex + 1);
        bringIn(earlier);
        bringIn(later);
        const bool contiguous = earlier.sourcePosition >= 0 && !earlier.lineEndAppended &&
                                later.sourcePosition == earlier.sourcePosition + earlier.sourceLength;
        const bool modified = earlier.modified || later.modified || !contiguous;
        appendLines(earlier.bytes, later.bytes);
        earlier.lineCount += later.lineCount;
        earlier.longestLine = std::max(earlier.longestLine, later.longestLine);
        earlier.modified = modified;
        earlier.ownLines.Clear();
        earlier.bytesCurrent = true;
        earlier.expanded = false;
        earlier.DeleteSwapFile();
        if (modified) {
            earlier.sourcePosition = 0;
            earlier.sourceLength = 0;
        } else {
            earlier.sourceLength += later.sourceLength;
        }
        earlier.lineEndAppended = later.lineEndAppended;
        chunks.erase(chunks.begin() + earlierIndex + 1);
        return earlierIndex;
    }

    void ensureChunk()
    {
        if (chunks.empty()) {
            auto fresh = std::make_unique<TFileChunks>();
            fresh->sourcePosition = 0;
            chunks.push_back(std::move(fresh));
            current = kNoChunk;
        }
        if (!hasCurrent()) {
            work.Clear();
            makeCurrent(0, 1);
        }
    }

    void rebalance(std::int32_t n)
    {
        if (chunks.size() <= 1 && work.byteTotal < kSplitBytes) {
            return;
        }
        if (chunks.size() > 1 && work.byteTotal < kMergeBelowBytes) {
            writeBack();
            const std::int32_t merged = mergeCurrent();
            current = kNoChunk;
            firstLine = kNoChunk;
            makeCurrent(merged);
            return;
        }
        if (work.byteTotal < kSplitBytes) {
            return;
        }
        writeBack();
        goToLine(n);
    }

    // The index in the working list of line n (clamped), after making its chunk current; -1
    // when the document has no line.
    std::int64_t goToLine(std::int32_t n)
    {
        n = std::min(n, work.lineTotal);
        if (n < 1 || chunks.empty()) {
            return -1;
        }
        if (!hasCurrent()) {
            makeCurrent(0, 1);
        }
        if (n < firstLine || n >= firstLine + linesOf(current)) {
            writeBack();
            const std::int32_t old = current;
            // Walk from the current chunk towards line n.
            std::int32_t k = current;
            std::int32_t first = firstLine;
            while (n >= first + linesOf(k) && k < lastIndex()) {
                first += linesOf(k);
                ++k;
            }
            while (n < first && k > 0) {
                --k;
                first -= linesOf(k);
            }
            makeCurrent(k, first);
            const std::int32_t lo = std::max(k - kChunksKeptEachSide, 0);
            const std::int32_t hi = std::min(k + kChunksKeptEachSide, lastIndex());
            for (std::int32_t i = std::max(old - kChunksKeptEachSide, 0);
                 i <= std::min(old + kChunksKeptEachSide, lastIndex()); ++i) {
                if (i < lo || i > hi) {
                    swapOut(at(i));
                }
            }
        }
        if (!at(current).expanded) {
            expandCurrent();
        }
        return n - firstLine;
    }

    void afterInsert(std::int32_t lineNumber, std::size_t length)
    {
        work.modified = true;
        work.byteTotal += static_cast<std::int64_t>(length);
        work.lineTotal += 1;
        byteCount += static_cast<std::int64_t>(length + lineEnd.size());
        longest = std::max(longest, static_cast<std::int32_t>(length));
        if (work.byteTotal > kRebalanceAboveBytes) {
            rebalance(lineNumber);
        }
    }

    // Inserts at index `slot` of the working list, the line then having number lineNumber.
    void insertAt(std::int64_t slot, std::int32_t lineNumber, std::string line)
    {
        const std::size_t length = line.size();
        work.lines.insert(work.lines.begin() + slot, std::move(line));
        afterInsert(lineNumber, length);
    }

    std::string removeAt(std::int64_t slot, std::int32_t lineNumber)
    {
        std::string old = std::move(work.lines[static_cast<std::size_t>(slot)]);
        work.lines.erase(work.lines.begin() + slot);
        work.modified = true;
        work.byteTotal -= static_cast<std::int64_t>(old.size());
        work.lineTotal -= 1;
        byteCount -= static_cast<std::int64_t>(old.size()) +
                     ((work.lineTotal == 1 && finalEndAdded) ? 0 : static_cast<std::int64_t>(lineEnd.size()));
        if (work.byteTotal < kMergeBelowBytes) {
            rebalance(std::max(lineNumber, 1));
        }
        return old;
    }

    bool load(std::string_view path, bool removeOnClose);
    bool save(std::string_view path);
};

TWpFile::TWpFile() : impl_(std::make_unique<Impl>()) {}

TWpFile::~TWpFile()
{
    impl_->deleteSource();
    impl_->reset();
}

bool TWpFile::Impl::load(std::string_view path, bool removeOnClose)
{
    reset();
    error.clear();
    source = path.empty() ? MakeTempFileName() : MakeFullPath(path);
    name = source;
    deleteOnClose = removeOnClose;
    if (source.empty()) {
        return true;
    }
    if (FileExists(source)) {
        Fd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat status {};
        if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
            error =
                "cannot read " + source + ": " + (fd.get() < 0 ? systemReason(errno) : std::string("not a plain file"));
            zolva::ui::messageBox(QString::fromLatin1(kCantOpenForReadingText), zolva::ui::MB_OK,
                                  QString::fromLatin1(kErrorErrorCaption));
            return false;
        }
        // The file is read in large blocks and cut into chunks: each chunk holds up to the chunk
        // read size, cut after its last line end, so that the next one starts on a line.
        std::string buffer;
        std::int64_t bufferStart = 0;  // file position of buffer[0]
        std::int64_t position = 0;
        bool atEnd = false;
        constexpr std::int64_t kBlock = 1 << 20;
        auto fillTo = [&](std::int64_t wanted) {
            while (!atEnd && bufferStart + static_cast<std::int64_t>(buffer.size()) < wanted) {
                const std::size_t old = buffer.size();
                buffer.resize(old + kBlock);
                const std::int64_t got =
                    readAt(fd.get(), buffer.data() + old, kBlock, bufferStart + static_cast<std::int64_t>(old));
                buffer.resize(old + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
                if (got < kBlock) {
                    atEnd = true;
                }
            }
        };
        while (!endMark) {
            // Drop what earlier chunks took.
            if (position - bufferStart > kBlock) {
                buffer.erase(0, static_cast<std::size_t>(position - bufferStart));
                bufferStart = position;
            }
            fillTo(position + kChunkReadBytes);
            std::string_view rest(buffer.data() + (position - bufferStart),
                                  buffer.size() - static_cast<std::size_t>(position - bufferStart));
            if (rest.empty() && position > 0) {
                break;
            }
            std::string_view piece = rest.substr(0, kChunkReadBytes);
            const std::size_t mark = piece.find(kEndOfFileMark);
            if (mark != std::string_view::npos) {
                piece = piece.substr(0, mark);
                endMark = true;
            } else if (piece.size() == static_cast<std::size_t>(kChunkReadBytes)) {
                const std::size_t cut = endOfLastLineEnd(piece);
                if (cut > 0) {
                    piece = piece.substr(0, cut);
                } else {
                    // One line longer than a chunk read: the chunk takes the whole line. Only
                    // the piece's last byte can be a line end (a CR, whose next byte decides).
                    constexpr char kStops[] = {'\r', '\n', kEndOfFileMark};
                    std::size_t searched = piece.size() - 1;
                    for (;;) {
                        std::string_view view(buffer.data() + (position - bufferStart),
                                              buffer.size() - static_cast<std::size_t>(position - bufferStart));
                        const std::size_t stop = view.find_first_of(std::string_view(kStops, 3), searched);
                        if (stop != std::string_view::npos && view[stop] == kEndOfFileMark) {
                            piece = view.substr(0, stop);
                            endMark = true;
                            break;
                        }
                        if (stop != std::string_view::npos && view[stop] == '\n') {
                            piece = view.substr(0, stop + 1);
                            break;
                        }
                        if (stop != std::string_view::npos && stop + 1 < view.size()) {
                            piece = view.substr(0, stop + (view[stop + 1] == '\n' ? 2 : 1));
                            break;
                        }
                        if (atEnd) {
                            piece = view;
                            break;
                        }
                        searched = stop != std::string_view::npos ? stop : view.size();
                        fillTo(bufferStart + static_cast<std::int64_t>(buffer.size()) + kBlock);
                    }
                }
            }
            auto c = std::make_unique<TFileChunks>();
            c->sourcePosition = position;
            c->sourceLength = static_cast<std::int64_t>(piece.size());
            const bool last = endMark || (atEnd && position + static_cast<std::int64_t>(piece.size()) >=
                                                       bufferStart + static_cast<std::int64_t>(buffer.size()));
            if (chunks.empty()) {
                lineEnd = firstLineEnd(piece);
            }
            std::string bytes(piece);
            if (last && !bytes.empty() && !endsWithLineEnd(bytes)) {
                bytes += lineEnd;
                c->lineEndAppended = true;
            }
            c->lineCount = countLines(bytes, c->longestLine);
            longest = std::max(longest, c->longestLine);
            work.lineTotal += c->lineCount;
            finalEndAdded = c->lineEndAppended;
            byteCount += c->sourceLength;
            c->inMemory = false;
            chunks.push_back(std::move(c));
            position += static_cast<std::int64_t>(piece.size());
            if (last || piece.empty()) {
                break;
            }
        }
        sourceStatus = status;
        sourceFd = std::move(fd);
    } else {
        deleteOnClose = false;
    }
    if (work.lineTotal == 0) {
        chunks.clear();
        auto empty = std::make_unique<TFileChunks>();
        empty->sourcePosition = 0;
        chunks.push_back(std::move(empty));
    }
    current = kNoChunk;
    makeCurrent(0, 1);
    if (work.lineTotal == 0) {
        insertAt(0, 1, std::string());
        noText = true;
    }
    return true;
}

bool TWpFile::Load(std::string_view path, bool deleteOnClose)
{
    return impl_->load(path, deleteOnClose);
}

bool TWpFile::Impl::save(std::string_view path)
{
    error.clear();
    const std::string target = path.empty() ? name : MakeFullPath(path);
    if (target.empty() || !IsValidDosFileName(target)) {
        error = "\"" + std::string(path.empty() ? name : path) + "\" does not name a file";
        return false;
    }
    if (damaged) {
        error = "the document was not saved: part of it could not be read back";
        return false;
    }
    struct stat existing {};
    const bool targetExists = ::lstat(target.c_str(), &existing) == 0;
    if (targetExists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
        error = "cannot write " + target + ": it is not a plain file";
        return false;
    }
    writeBack();
    bool dropFinal = finalEndAdded;
    if (noText && work.lineTotal == 1) {
        const std::int64_t slot = goToLine(1);
        dropFinal = dropFinal || (slot >= 0 && work.lines[static_cast<std::size_t>(slot)].empty());
    }

    // The text goes to a new file beside the target; only when it is complete is the file it
    // replaces kept as the backup and the new one given the name, so a write that fails leaves
    // the file as it was and says so.
    const std::filesystem::path targetPath(target);
    const std::string directory = targetPath.parent_path().string();
    std::string temporary;
    Fd out = createBeside(targetPath, temporary);
    if (out.get() < 0) {
        error = "cannot write " + target + ": " + systemReason(errno);
        return false;
    }
    if (targetExists && S_ISREG(existing.st_mode)) {
        ::fchmod(out.get(), existing.st_mode & 07777);
    }
    auto fail = [&](const std::string& why) {
        out.reset();
        ::unlink(temporary.c_str());
        error = "cannot write " + target + ": " + why;
        return false;
    };

    constexpr std::size_t kFlushBytes = 1 << 20;
    constexpr std::int64_t kRunBytes = 4 << 20;
    std::string pending;
    pending.reserve(2 * kFlushBytes);
    std::int64_t written = 0;
    auto flush = [&] {
        if (!writeAll(out.get(), pending)) {
            return false;
        }
        written += static_cast<std::int64_t>(pending.size());
        pending.clear();
        return true;
    };
    std::vector<std::int64_t> positions(chunks.size());
    std::vector<std::int64_t> lengths(chunks.size());
    std::int32_t newLongest = 0;
    // Unchanged chunks that lie one after another in the source and are not held in memory are
    // copied in runs, straight from the source file to the new one.
    auto copiedWhole = [&](const TFileChunks& c, std::int32_t index) {
        return !c.inMemory && c.ownLines.lines.empty() && c.swapPath.empty() && c.sourceLength > 0 &&
               !c.lineEndAppended && index != lastIndex();
    };
    auto run = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(kRunBytes));
    auto sourceByteAt = [&](std::int64_t position) {
        char byte = 0;
        return readAt(sourceFd.get(), &byte, 1, position) == 1 ? byte : '\0';
    };
    // The last byte written: a lone CR there and an LF starting the next chunk need a CR between.
    char lastOut = '\0';
    for (std::int32_t i = 0; i < chunkTotal(); ++i) {
        TFileChunks& c = at(i);
        if (copiedWhole(c, i) && c.sourceLength <= kRunBytes && sourceFd.get() >= 0 &&
            !(lastOut == '\r' && sourceByteAt(c.sourcePosition) == '\n')) {
            std::int32_t j = i;
            std::int64_t runLength = c.sourceLength;
            while (j + 1 < chunkTotal() && copiedWhole(at(j + 1), j + 1) &&
                   at(j + 1).sourcePosition == at(j).sourcePosition + at(j).sourceLength &&
                   runLength + at(j + 1).sourceLength <= kRunBytes) {
                ++j;
                runLength += at(j).sourceLength;
            }
            if (!flush()) {
                return fail(systemReason(errno));
            }
            if (!sourceUnchanged()) {
                markDamaged("cannot read " + source + " again: it changed or went away");
                return fail(error);
            }
            std::int64_t offset = 0;
            for (std::int32_t k = i; k <= j; ++k) {
                TFileChunks& piece = at(k);
                positions[static_cast<std::size_t>(k)] = written + offset;
                lengths[static_cast<std::size_t>(k)] = piece.sourceLength;
                newLongest = std::max(newLongest, piece.longestLine);
                offset += piece.sourceLength;
            }
            const int why = copyRange(sourceFd.get(), c.sourcePosition, out.get(), runLength, run.get(), kRunBytes);
            if (why != 0) {
                return fail(systemReason(why));
            }
            written += runLength;
            lastOut = sourceByteAt(at(j).sourcePosition + at(j).sourceLength - 1);
            i = j;
            continue;
        }
        const std::size_t begin = pending.size();
        if (!c.ownLines.lines.empty()) {
            joinLines(c.ownLines.lines, lineEnd, pending);
        } else if (c.inMemory) {
            pending += c.bytes;
        } else if (!c.swapPath.empty() || c.sourceLength > 0) {
            fetchBytes(c);
            if (damaged) {
                return fail(error);
            }
            pending += c.bytes;
            std::string().swap(c.bytes);
        }
        if (lastOut == '\r' && pending.size() > begin && pending[begin] == '\n') {
            pending.insert(begin, 1, '\r');
        }
        c.longestLine = 0;
        countLines(std::string_view(pending).substr(begin), c.longestLine);
        newLongest = std::max(newLongest, c.longestLine);
        if (i == lastIndex()) {
            // The file had no line end after its last line: it gets none back.
            if (dropFinal && endsWithLineEnd(std::string_view(pending).substr(begin))) {
                pending.resize(pending.size() - std::min(lineEnd.size(), pending.size() - begin));
            }
            if (endMark) {
                pending += kEndOfFileMark;
            }
        }
        if (pending.size() > begin) {
            lastOut = pending.back();
        }
        positions[static_cast<std::size_t>(i)] = written + static_cast<std::int64_t>(begin);
        lengths[static_cast<std::size_t>(i)] = static_cast<std::int64_t>(pending.size() - begin);
        if ((pending.size() >= kFlushBytes || i == lastIndex()) && !flush()) {
            return fail(systemReason(errno));
        }
    }
    if (::fsync(out.get()) != 0 || !out.close()) {
        return fail(systemReason(errno));
    }
    const std::string backup = MakeBackupFileName(target, kBackupExtension);
    bool movedAway = false;
    if (targetExists && backup != target) {
        if (::unlink(backup.c_str()) != 0 && errno != ENOENT) {
            return fail("cannot remove the old backup " + backup + ": " + systemReason(errno));
        }
        // A hard link keeps the file at its name until the rename below replaces it.
        if (::link(target.c_str(), backup.c_str()) != 0) {
            if (::rename(target.c_str(), backup.c_str()) != 0) {
                return fail("cannot make the backup " + backup + ": " + systemReason(errno));
            }
            movedAway = true;
        }
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int why = errno;
        if (movedAway) {
            ::rename(backup.c_str(), target.c_str());
        }
        return fail(systemReason(why));
    }
    Fd directoryFd(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directoryFd.get() >= 0) {
        ::fsync(directoryFd.get());
    }

    // Every chunk now lies in the saved file.
    for (std::int32_t i = 0; i < chunkTotal(); ++i) {
        TFileChunks& c = at(i);
        c.sourcePosition = positions[static_cast<std::size_t>(i)];
        c.sourceLength = lengths[static_cast<std::size_t>(i)];
        c.modified = false;
        c.DeleteSwapFile();
        c.ownLines.Clear();
        std::string().swap(c.bytes);
        c.bytesCurrent = false;
        c.inMemory = false;
        c.expanded = false;
        c.lineEndAppended = i == lastIndex() && dropFinal;
    }
    work.modified = false;
    sourceFd = Fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
    if (sourceFd.get() >= 0) {
        ::fstat(sourceFd.get(), &sourceStatus);
    }
    longest = newLongest;
    deleteOnClose = false;
    name = target;
    source = target;
    return true;
}

bool TWpFile::Save(std::string_view path)
{
    if (!impl_->save(path))
        return false;
    // The painters on a data description written here take up its fields.
    shell::CMasterNotice::instance().ReportSaved(QString::fromStdString(GetName()));
    return true;
}

void TWpFile::Reset()
{
    impl_->reset();
}

std::string* TWpFile::GoToLine(std::int32_t n)
{
    const std::int64_t slot = impl_->goToLine(n);
    return slot < 0 ? nullptr : &impl_->work.lines[static_cast<std::size_t>(slot)];
}

std::int32_t TWpFile::GetLineCount() const
{
    return impl_->work.lineTotal;
}

const std::string* TWpFile::GetLastLine()
{
    return GetLineCount() > 0 ? GoToLine(GetLineCount()) : nullptr;
}

std::int32_t TWpFile::InsertLineBefore(std::int32_t n, std::string line)
{
    Impl& d = *impl_;
    if (d.work.lineTotal == 0) {
        InsertFirstLine(std::move(line));
        return n;
    }
    const std::int64_t slot = d.goToLine(std::max(n, 1));
    d.insertAt(slot, static_cast<std::int32_t>(d.firstLine + slot), std::move(line));
    return n;
}

std::int32_t TWpFile::InsertLineAfter(std::int32_t n, std::string line)
{
    Impl& d = *impl_;
    if (d.work.lineTotal == 0) {
        InsertFirstLine(std::move(line));
        return n + 1;
    }
    const std::int64_t slot = d.goToLine(std::max(n, 1));
    d.insertAt(slot + 1, static_cast<std::int32_t>(d.firstLine + slot + 1), std::move(line));
    return n + 1;
}

void TWpFile::InsertFirstLine(std::string line)
{
    Impl& d = *impl_;
    d.ensureChunk();
    if (d.work.lineTotal > 0) {
        d.goToLine(1);
    }
    d.insertAt(0, 1, std::move(line));
}

std::int32_t TWpFile::AppendLine(std::string line)
{
    Impl& d = *impl_;
    d.ensureChunk();
    if (d.work.lineTotal > 0) {
        d.goToLine(d.work.lineTotal);
    }
    d.insertAt(static_cast<std::int64_t>(d.work.lines.size()), d.work.lineTotal + 1, std::move(line));
    return d.work.lineTotal;
}

std::string TWpFile::DeleteLine(std::int32_t n)
{
    Impl& d = *impl_;
    const std::int64_t slot = d.goToLine(std::max(n, 1));
    if (slot < 0) {
        return {};
    }
    return d.removeAt(slot, static_cast<std::int32_t>(d.firstLine + slot));
}

std::string TWpFile::RemoveFirstLine()
{
    return DeleteLine(1);
}

std::string TWpFile::ReplaceLine(std::int32_t n, std::string line)
{
    Impl& d = *impl_;
    const std::int64_t slot = d.goToLine(std::max(n, 1));
    if (slot < 0) {
        return {};
    }
    std::string& place = d.work.lines[static_cast<std::size_t>(slot)];
    const auto oldLength = static_cast<std::int64_t>(place.size());
    const auto newLength = static_cast<std::int64_t>(line.size());
    std::string old = std::exchange(place, std::move(line));
    d.work.modified = true;
    d.work.byteTotal += newLength - oldLength;
    d.byteCount += newLength - oldLength;
    d.longest = std::max(d.longest, static_cast<std::int32_t>(std::min<std::int64_t>(newLength, INT32_MAX)));
    return old;
}

std::int32_t TWpFile::GetLongestLine() const
{
    return impl_->longest;
}

std::int64_t TWpFile::GetByteCount() const
{
    return impl_->byteCount;
}

const std::string& TWpFile::GetName() const
{
    return impl_->name;
}

const std::string& TWpFile::GetSourcePath() const
{
    return impl_->source;
}

bool TWpFile::GetDeleteOnClose() const
{
    return impl_->deleteOnClose;
}

const std::string& TWpFile::lastError() const
{
    return impl_->error;
}

std::int32_t TWpFile::CursorFromIndex(std::int64_t index, std::int32_t lineCount)
{
    return index >= 0 && index < lineCount ? static_cast<std::int32_t>(index + 1) : 0;
}

bool TWpFile::IsValidCursor(std::int32_t cursor) const
{
    return cursor > 0 && cursor <= GetLineCount();
}

const std::string* TWpFile::GetLineAt(std::int32_t cursor)
{
    return IsValidCursor(cursor) ? GoToLine(cursor) : nullptr;
}

const std::string* TWpFile::GetNextLine(std::int32_t& cursor)
{
    const std::string* line = GetLineAt(cursor);
    if (line != nullptr) {
        cursor = cursor < GetLineCount() ? cursor + 1 : 0;
    }
    return line;
}

const std::string* TWpFile::GetPrevLine(std::int32_t& cursor)
{
    const std::string* line = GetLineAt(cursor);
    if (line != nullptr) {
        cursor -= 1;
    }
    return line;
}

std::int32_t TWpFile::chunkCount() const
{
    return impl_->chunkTotal();
}

std::int32_t TWpFile::chunksInMemory() const
{
    return static_cast<std::int32_t>(
        std::count_if(impl_->chunks.begin(), impl_->chunks.end(), [](const auto& c) { return c->inMemory; }));
}

std::int32_t TWpFile::swapFileCount() const
{
    return static_cast<std::int32_t>(
        std::count_if(impl_->chunks.begin(), impl_->chunks.end(), [](const auto& c) { return !c->swapPath.empty(); }));
}

const TFileChunks& TWpFile::chunk(std::int32_t index) const
{
    return *impl_->chunks.at(static_cast<std::size_t>(index));
}

std::string MakeTempFileName()
{
    // A name no file has: the private directory is this user's alone, so reserving the name with
    // mkstemp and giving the file up again leaves nothing behind and nobody to take the name.
    auto file = zolva::win::createUniquePrivateFile(kTempPrefix);
    if (!file) {
        return {};
    }
    std::string path = file.path();
    file.close();
    ::unlink(path.c_str());
    return path;
}

std::string MakeFullPath(std::string_view name)
{
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        return {};
    }
    std::error_code failed;
    const auto full = std::filesystem::absolute(std::filesystem::path(std::string(name)), failed);
    if (failed) {
        return {};
    }
    return full.lexically_normal().string();
}

std::string MakeBackupFileName(std::string_view path, std::string_view extension)
{
    std::filesystem::path full(MakeFullPath(path));
    full.replace_extension(extension.empty() ? std::string_view(kBackupExtension) : extension);
    return full.string();
}

bool IsValidDosFileName(std::string_view path)
{
    const std::string full = MakeFullPath(path);
    if (full.empty()) {
        return false;
    }
    for (const char c : full) {
        if (static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
    }
    const std::filesystem::path asPath(full);
    const std::string last = asPath.filename().string();
    if (last.empty() || last == "." || last == ".." || full.size() >= PATH_MAX) {
        return false;
    }
    for (const auto& part : asPath) {
        if (part.string().size() > NAME_MAX) {
            return false;
        }
    }
    return true;
}

bool FileExists(std::string_view name)
{
    return !name.empty() && ::access(std::string(name).c_str(), F_OK) == 0;
}

bool IsFileReadOnly(std::string_view name)
{
    const std::string path(name);
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && ::access(path.c_str(), W_OK) != 0;
}

}  // namespace zolva::editor
