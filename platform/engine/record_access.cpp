// The data browser's record routines: open a master's data file, walk its segments record by
// record under their parents, screen records with the browser's tests, and update, include and
// delete records by writing a new copy of the file that is renamed over the old one.
#include "platform/engine/record_access.h"

#include "platform/records/browse_blocks.h"

#include "platform/engine/data_files.h"
#include "platform/engine/master_lookup.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_values.h"
#include "platform/schema/master_file.h"
#include "platform/win/file_locks.h"
#include "platform/zoldb/zol_database.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolva::engine {
namespace {

namespace bb = browseblock;

// Two indexes use this step: RecordFile keeps byte offsets of records 0, 256, 512 and so on, and
// Walk keeps record numbers of the records that pass the tests. In both, entry k stands for number
// k * kMarkEvery, and the lists have no gaps.
constexpr int64_t kMarkEvery = 256;           // records between two offset marks
constexpr int64_t kWindowBytes = 256 * 1024;  // bytes read at a time
// Where no line end comes within this many bytes, scan cuts the record here and the next one
// begins right behind it, so a file without line ends cannot fill the memory with one record.
constexpr int64_t kLongestRecord = 64 * 1024;

// One text for the whole process, whichever control block a call was made with. Most of the entry
// points clear it first; QMFMESSAGE hands out a pointer into it, so that text lasts only until the
// next call that changes it.
std::string& lastMessage()
{
    static std::string message;
    return message;
}

// Null until setBrowseSaveHook sets it. rewrite calls it when the new copy is written and synced
// but the old file still has its name.
SaveHook& saveHook()
{
    static SaveHook hook = nullptr;
    return hook;
}

// Changes the letters a to z only and does not depend on the locale; other bytes, those above 127
// among them, stay as they are.
std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Takes away blanks alone: tabs and other white space count as content. A text of nothing but
// blanks gives an empty string.
std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// The values of a comma-delimited record, each as the file writes it (quotes kept), split at the
// commas outside quotes; false when a quote is not closed.
bool splitRawValues(std::string_view line, std::vector<std::string>& pieces)
{
    pieces.clear();
    std::string piece;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            quoted = !quoted;  // a doubled quote inside a value turns twice
        if (c == ',' && !quoted) {
            pieces.push_back(std::move(piece));
            // A moved-from string has no promised content, so it is emptied before the next value
            // is gathered.
            piece.clear();
            continue;
        }
        piece.push_back(c);
    }
    // The piece behind the last comma is added even when it is empty, so a line has one value more
    // than it has commas outside quotes: "a,,b" gives three values and an empty line gives one.
    pieces.push_back(std::move(piece));
    return !quoted;
}

// A value as the engine's reader takes it: blanks around it dropped, and a quoted value's
// content with its doubled quotes made single.
std::string comValue(std::string_view piece)
{
    const std::string bare = trimmed(piece);
    // A value that does not begin with a quote is taken as it stands, and so is a lone quote,
    // which has no content to read.
    if (bare.size() < 2 || bare.front() != '"')
        return bare;
    std::string out;
    for (std::size_t i = 1; i < bare.size(); ++i) {
        if (bare[i] == '"') {
            // Two quotes together are one quote of the content; a single one closes the value, and
            // whatever follows it is dropped. So "a""b"x is read as a"b.
            if (i + 1 < bare.size() && bare[i + 1] == '"') {
                out.push_back('"');
                ++i;
                continue;
            }
            break;
        }
        out.push_back(bare[i]);
    }
    return out;
}

// A field's stored text as a comma-delimited value: trailing blanks dropped, quoted (inner quotes
// doubled) when it holds a comma or a quote or starts with a blank, so that the reader reads it
// back as it is.
std::string comPiece(std::string_view stored)
{
    std::string value(stored);
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    // A leading blank needs quotes because comValue trims an unquoted value. Smith, J becomes
    // "Smith, J" with its quotes, while Smith is written plain. An empty value is written as
    // nothing between the commas.
    if (value.find_first_of(",\"") == std::string::npos && (value.empty() || value.front() != ' '))
        return value;
    std::string out = "\"";
    for (const char c : value) {
        out.push_back(c);
        if (c == '"')
            out.push_back('"');
    }
    out.push_back('"');
    return out;
}

// A data file read record by record. Records end at LF, CR LF or a lone CR; a 0x1A as the
// file's last byte ends it. Offsets of every 256th record are kept as they are met, so that a
// record already passed is found again by reading at most 255 records.
class RecordFile {
public:
    ~RecordFile() { close(); }

    bool open(const std::string& path, bool writable, std::string& error)
    {
        char resolved[PATH_MAX];
        // The path is resolved once, so that a symbolic link is followed here and the rename in
        // rewrite replaces the file itself instead of the link.
        path_ = ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
        fd_ = ::open(path_.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        // A file without write permission can still be browsed through a read-only descriptor.
        if (fd_ < 0 && writable && errno == EACCES)
            fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            error = "cannot open " + path + ": " + std::strerror(errno);
            return false;
        }
        // The shared lock stays as long as the file is open. It lets other browsers read, and it
        // makes the exclusive lock that rewrite asks for fail while another one has the file open.
        if (!win::lockFile(fd_, win::FileLock::shared)) {
            // openFile looks for the word "another" in this message to report kLocked instead of
            // kNoFile, so the wording must keep it.
            error = "the data file " + path + " is being changed by another program";
            close();
            return false;
        }
        return refresh(error);
    }

    // May be called more than once: fd_ is -1 afterwards. The destructor and reopen both come
    // here, so the lock is given back on each way out.
    void close()
    {
        if (fd_ >= 0) {
            win::unlockFile(fd_);
            ::close(fd_);
        }
        fd_ = -1;
    }

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // A comma-delimited file: each record's values are laid out at the places of the fields
    // (offset and length in the record), one value a field in order.
    void setCommaLayout(std::vector<std::pair<int, int>> layout, int length)
    {
        // From here on record() lays each record out at these places. The tests, fieldBytes and
        // the browser then see a comma-delimited file just as they see a fixed one.
        comma_ = true;
        commaLayout_ = std::move(layout);
        commaLength_ = length;
    }
    bool comma() const { return comma_; }
    // Whether the last record read split into its values (a comma-delimited one may hold a quote
    // that is not closed).
    bool lastSplit() const { return lastSplit_; }
    // The fields of a record laid out, as a comma-delimited record.
    std::string commaRecord(const std::string& record) const
    {
        std::string out;
        for (std::size_t i = 0; i < commaLayout_.size(); ++i) {
            const auto [offset, length] = commaLayout_[i];
            if (i > 0)
                out.push_back(',');
            // A record too short to reach the field gives an empty value, but its comma is still
            // written, so each value stays at the number of its field.
            if (static_cast<std::size_t>(offset) < record.size())
                out += comPiece(std::string_view(record).substr(static_cast<std::size_t>(offset),
                                                                static_cast<std::size_t>(length)));
        }
        return out;
    }
    int64_t size() const { return size_; }
    int64_t scanned() const { return known_; }
    int64_t marks() const { return static_cast<int64_t>(marks_.size()); }
    bool complete() const { return complete_; }
    // The line end the file's first record has, LF when it has none.
    std::string lineEnd()
    {
        std::string content, end;
        int64_t length = 0;
        // An empty file, or a single record that no line end closes, gives no line end to copy; LF
        // is used then.
        if (scan(0, content, length, &end) && !end.empty())
            return end;
        return "\n";
    }

    // Record i (from 0): its text without the line end (a comma-delimited record's values laid
    // out at the fields' places), its offset and its length with the line end, and the text as
    // the file holds it. False past the last record.
    bool record(int64_t i, std::string& content, int64_t* offset = nullptr, int64_t* length = nullptr,
                std::string* end = nullptr, std::string* raw = nullptr)
    {
        int64_t at = 0, index = 0;
        // The record after the last one read, or the same one again, needs no mark: its offset
        // follows from the remembered one. The test for lastIndex_ >= 0 keeps record 0 from being
        // taken for the successor of "none".
        if (i == lastIndex_ + 1 && lastIndex_ >= 0) {
            at = lastOffset_ + lastLength_;
            index = i;
        } else if (i == lastIndex_ && lastIndex_ >= 0) {
            at = lastOffset_;
            index = i;
        } else {
            // Starts at the nearest mark not behind the record. For record 600 with marks for 0,
            // 256 and 512 that is 512, and 88 records are passed; if only 0 and 256 are known yet,
            // the reading begins at 256 and adds the mark for 512 on its way.
            const int64_t mark = std::min<int64_t>(i / kMarkEvery, static_cast<int64_t>(marks_.size()) - 1);
            if (mark < 0)
                return false;
            at = marks_[static_cast<std::size_t>(mark)];
            index = mark * kMarkEvery;
        }
        int64_t recordLength = 0;
        for (;;) {
            // A mark is added only when it is the next one due. That keeps the list without gaps,
            // so that a position in it gives the record number by multiplication alone.
            if (index % kMarkEvery == 0 && index / kMarkEvery == static_cast<int64_t>(marks_.size()))
                marks_.push_back(at);
            // The end of the file: index is now the number of records there are. The remembered
            // last record is left as it was.
            if (!scan(at, content, recordLength, end)) {
                complete_ = true;
                known_ = std::max(known_, index);
                return false;
            }
            known_ = std::max(known_, index + 1);
            if (index == i)
                break;
            at += recordLength;
            ++index;
        }
        lastIndex_ = i;
        lastOffset_ = at;
        lastLength_ = recordLength;
        if (offset)
            *offset = at;
        if (length)
            *length = recordLength;
        // The raw text must be taken before layOut, which overwrites content. An update needs it
        // to leave the unchanged values of a comma-delimited record as they were written.
        if (raw)
            *raw = content;
        // A fixed-format record has nothing to split and counts as split; layOut sets the real
        // answer for a comma-delimited one.
        lastSplit_ = true;
        if (comma_)
            layOut(content);
        return true;
    }

    // After record `from` changed its length by delta with the count unchanged, the marks behind
    // it move; after a record was added or removed, the marks behind it are dropped.
    void shifted(int64_t from, int64_t delta, bool countChanged)
    {
        if (countChanged) {
            // Marks up to record from still hold, since nothing before them moved. With from = 600
            // the three marks for 0, 256 and 512 stay. With from = -1, a change at the very front,
            // the division gives 0 and the mark of record 0 stays.
            const auto keep = static_cast<std::size_t>(std::min<int64_t>(from / kMarkEvery + 1, marks()));
            marks_.resize(keep);
            known_ = std::min<int64_t>(known_, from + 1);
        } else {
            // The mark of record from itself does not move, because a record that changes its
            // length still begins where it did.
            for (std::size_t k = 0; k < marks_.size(); ++k)
                if (static_cast<int64_t>(k) * kMarkEvery > from)
                    marks_[k] += delta;
        }
        // The window and the remembered record belong to the old bytes and would give stale text,
        // so the next read starts from a mark and the disk.
        complete_ = false;
        lastIndex_ = -1;
        windowStart_ = -1;
        window_.clear();
    }

    // Reads the size again (after the file was replaced and opened anew).
    bool refresh(std::string& error)
    {
        struct stat status {};
        if (::fstat(fd_, &status) != 0) {
            error = std::string("cannot read the data file: ") + std::strerror(errno);
            return false;
        }
        // Called for a first open and after a save. The marks are left alone here: after a save
        // the caller corrects them with shifted, which has to follow before the next record is
        // read.
        size_ = status.st_size;
        device_ = status.st_dev;
        inode_ = status.st_ino;
        mode_ = status.st_mode;
        windowStart_ = -1;
        window_.clear();
        lastIndex_ = -1;
        // Record 0 begins at offset 0. record() relies on this first mark, from which the others
        // are found.
        if (marks_.empty())
            marks_.push_back(0);
        return true;
    }

    // Whether the path still names the file held open.
    bool stillThere() const
    {
        // A program that replaces the file by a rename leaves this descriptor on the old one.
        // Comparing device and inode finds that out; a save made from the old content would
        // otherwise wipe out the other program's file.
        struct stat status {};
        return ::stat(path_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_;
    }
    mode_t mode() const { return mode_; }

    // Takes the place of the file with a new open of the same path (after a rename over it).
    bool reopen(std::string& error)
    {
        // The new descriptor is opened and locked before the old one is let go, so a failure
        // leaves the object with the descriptor it had.
        const int fresh = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        if (fresh < 0) {
            error = std::string("cannot open the saved data file: ") + std::strerror(errno);
            return false;
        }
        win::lockFile(fresh, win::FileLock::shared);
        close();
        fd_ = fresh;
        return refresh(error);
    }

private:
    // A comma-delimited record's values at the fields' places, each cut to its field's length.
    void layOut(std::string& content)
    {
        std::vector<std::string> pieces;
        lastSplit_ = splitRawValues(content, pieces);
        // The laid-out record always has the full length of the segment. Values that are missing
        // stay blank and values beyond the last field are ignored. With fields at 0 (length 5) and
        // 5 (length 3), the line ab,12 becomes "ab   12 ".
        std::string fixed(static_cast<std::size_t>(commaLength_), ' ');
        for (std::size_t f = 0; f < commaLayout_.size() && f < pieces.size(); ++f) {
            const auto [offset, length] = commaLayout_[f];
            const std::string value = comValue(pieces[f]);
            fixed.replace(static_cast<std::size_t>(offset), std::min<std::size_t>(value.size(), length),
                          value.substr(0, static_cast<std::size_t>(length)));
        }
        content = std::move(fixed);
    }

    // The record at offset: its text, its length with the line end, and the line end.
    bool scan(int64_t at, std::string& content, int64_t& length, std::string* end)
    {
        // A 0x1A as the very last byte is an end mark and not a record of its own; anywhere else
        // it is ordinary data.
        if (at >= size_ || (at == size_ - 1 && byteAt(at) == 0x1A))
            return false;
        int64_t i = at;
        // Reading stops at the end of the file or at the longest record, whichever comes first.
        const int64_t limit = std::min(size_, at + kLongestRecord);
        content.clear();
        while (i < limit) {
            if (!fill(i))
                break;
            const char* base = window_.data() + (i - windowStart_);
            // The bytes that are both in the window and below the limit, so that the search never
            // looks past either.
            const int64_t available = std::min(limit, windowStart_ + static_cast<int64_t>(window_.size())) - i;
            // The first LF, then a CR before it (a lone CR or CR LF), each searched once.
            const auto* lf = static_cast<const char*>(std::memchr(base, '\n', static_cast<std::size_t>(available)));
            // The CR is searched only in front of the LF found, so no byte behind the record's end
            // is looked at twice. In "ab", CR, LF the LF is at 3 and the CR at 2, and the text
            // ends at the CR.
            const std::size_t before = lf ? static_cast<std::size_t>(lf - base) : static_cast<std::size_t>(available);
            const auto* cr = static_cast<const char*>(std::memchr(base, '\r', before));
            const char* stop = cr ? cr : lf;
            if (stop) {
                content.append(base, static_cast<std::size_t>(stop - base));
                i += stop - base;
                int64_t endLength = 1;
                if (*stop == '\r' && i + 1 < size_ && byteAt(i + 1) == '\n')
                    endLength = 2;
                if (end)
                    *end = endLength == 2 ? "\r\n" : std::string(1, *stop);
                // The length counts the line end, so that offset plus length is where the next
                // record begins: "ab", CR, LF has a text of 2 and a length of 4.
                length = i + endLength - at;
                return true;
            }
            // No line end in this window: its bytes are kept and the loop goes on with the next
            // window.
            content.append(base, static_cast<std::size_t>(available));
            i += available;
        }
        // No line end: the record runs to the end of the file (before a closing 0x1A), or is
        // cut at the longest record.
        if (i == size_ && !content.empty() && content.back() == '\x1A')
            content.pop_back();
        if (end)
            end->clear();
        length = i - at;
        // The closing 0x1A is left out of the length. A record included behind this one is
        // therefore written in front of the end mark, which stays the last byte.
        if (i == size_ && byteAt(size_ - 1) == 0x1A && length > 0)
            length -= 1;
        return length > 0 || !content.empty();
    }

    // Makes the byte at this offset available in window_. A new window begins at the offset asked
    // for, so reading forward loads a window once, while a step back before its start loads again.
    // After a failed read there is no window at all.
    bool fill(int64_t at)
    {
        if (windowStart_ >= 0 && at >= windowStart_ && at < windowStart_ + static_cast<int64_t>(window_.size()))
            return true;
        window_.resize(static_cast<std::size_t>(kWindowBytes));
        const ssize_t got = ::pread(fd_, window_.data(), window_.size(), at);
        if (got <= 0) {
            window_.clear();
            windowStart_ = -1;
            return false;
        }
        window_.resize(static_cast<std::size_t>(got));
        windowStart_ = at;
        return true;
    }

    // A byte that cannot be read comes back as 0, which none of the callers takes for a line end
    // or an end mark.
    unsigned char byteAt(int64_t at)
    {
        return fill(at) ? static_cast<unsigned char>(window_[static_cast<std::size_t>(at - windowStart_)]) : 0;
    }

    std::string path_;
    int fd_ = -1;
    int64_t size_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    mode_t mode_ = 0644;
    std::vector<int64_t> marks_;  // offset of record k * kMarkEvery
    int64_t known_ = 0;           // records met so far
    bool complete_ = false;
    // The last record read, for going on without the marks; lastIndex_ is -1 when there is none or
    // the bytes changed.
    int64_t lastIndex_ = -1, lastOffset_ = 0, lastLength_ = 0;
    std::string window_;
    int64_t windowStart_ = -1;
    bool comma_ = false;
    std::vector<std::pair<int, int>> commaLayout_;
    int commaLength_ = 0;
    bool lastSplit_ = true;
};

// One field as the browser sees it. Its offset counts from the start of its segment's record, also
// for a database, whose rows are laid out as text in the same way. Type 6 is treated as text, and
// the ACCEPT members other than accept have a meaning only for the kind that accept names.
struct Field {
    std::string name;
    std::string usage;
    int segment = 0;
    int offset = 0;
    int length = 0;
    int type = 0;
    bool missing = false;
    bool key = false;  // among the segment's key fields
    // The ACCEPT: none, a list, a range, or the values of a field of another file.
    int accept = -1;  // -1 none, else CACCEPTS::LIST, RANGE or FIND
    std::vector<std::string> values;
    std::string from, to, findField, findFile;
    zoldb::ColumnKind kind = zoldb::ColumnKind::text;  // a database field's column
    int column = -1;                                   // its number in the segment's table
};

// One segment. Its fields are first to last in OpenFile::fields; with the starting values 0 and -1
// a segment without fields makes the loops over them run not at all. parent is a position in
// OpenFile::segments, -1 for a root.
struct Segment {
    std::string name;
    int parent = -1;
    int depth = 0;
    int first = 0, last = -1;
    int length = 0;
    bool crossReference = false;
    bool encrypted = false;
    int file = 0;            // 0 the data file, else a cross-referenced file
    std::string recordType;  // the RECTYPE alias, empty without one
    int recordTypeOffset = 0;
    bool comma = false;  // read from a comma-delimited file
    std::string crKey;   // the cross-reference key field
    int keyField = -1;   // the key among this segment's fields
};

// An instance of a database segment: its number, its values and its fields laid out as text.
struct ZolRow {
    int64_t instance = 0;
    std::vector<zoldb::Value> values;
    std::string text;
};

// Where a segment stands: its current record and how far the reads under the current parent
// have come, with an offset mark of every 256th record met, so that a record n reached once is
// reached again without reading the ones before it.
struct Walk {
    int64_t current = -1;  // record index in the segment's file, -1 none
    int64_t position = 0;  // where the next read starts
    // Counted from 0 among the records that pass the tests, so it differs from current, which
    // counts the records of the file.
    int64_t ordinal = -1;  // the current record's number under its parent
    int64_t stop = -1;     // cross-referenced: the key value's records only
    std::string key;
    // -1 is in use for a segment without a parent, so -2 is the value that fits no parent and
    // makes positionFirst drop the marks.
    int64_t parentRecord = -2;   // the parent record the marks are for
    int generation = -1;         // the tests they were made with
    std::vector<int64_t> marks;  // record index of ordinal k * kMarkEvery
    int64_t count = -1;          // all the records under the parent, once known
    int64_t start = 0;           // where the first record under the parent is looked for
    // The marks made under other tests (a locate's), kept for when those tests come back.
    struct Run {
        int64_t parentRecord = -2;
        std::vector<int64_t> marks;
        int64_t count = -1;
    };
    // By generation of the tests. positionFirst keeps at most four and drops the one with the
    // lowest number first.
    std::map<int, Run> saved;
    std::string line;  // the record the next update or include writes
    // A database: the instances under the current parent that pass the tests; current and
    // ordinal are places in it.
    std::vector<ZolRow> rows;
};

// Everything one open handle owns. walks runs parallel to segments. For record files, files[0] is
// the data file and the cross-referenced ones follow; for a database files stays empty and zol is
// set, which is what the routines below ask to choose their way.
struct OpenFile {
    std::string masterPath;
    std::vector<Field> fields;
    std::vector<Segment> segments;
    std::vector<std::unique_ptr<RecordFile>> files;
    std::vector<Walk> walks;
    bool readOnly = false;
    int dataSegments = 0;  // segments of the data file itself
    BrowseScreen screen{};
    std::string values;
    // The number of the tests in force, and below it the last number given out. 0 stands for the
    // time before any tests were installed.
    int generation = 0;
    int generations = 0;
    std::vector<std::pair<std::string, int>> screens;  // the latest tests installed, by content
    // A database (SUFFIX=ZOL) in place of the record files, with the descriptor that holds the
    // browsers' lock on it.
    std::unique_ptr<zoldb::Database> zol;
    int zolLock = -1;

    OpenFile() = default;
    // The lock's descriptor is closed by the destructor, so a copy would close it twice.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    // On POSIX systems, closing any descriptor of a file drops the record locks the process holds
    // on it, and SQLite uses such locks. Closing zolLock first could take them from a database
    // that is still open.
    ~OpenFile()
    {
        zol.reset();  // the database is closed before the descriptor that locks its file
        if (zolLock >= 0)
            ::close(zolLock);
    }
};

// The open files by handle. The map owns them: erasing an entry closes its descriptors and gives
// its locks back.
std::map<int32_t, std::unique_ptr<OpenFile>>& openFiles()
{
    static std::map<int32_t, std::unique_ptr<OpenFile>> files;
    return files;
}

// Puts the message where QMFMESSAGE finds it and the status into both the control block and rc,
// either of which may be null. The status is also the result, so that a caller can fail and return
// in one line.
int32_t fail(int32_t* rc, BrowseFcb* fcb, int32_t status, std::string message)
{
    lastMessage() = std::move(message);
    if (fcb)
        fcb->setStatus(status);
    if (rc)
        *rc = status;
    return status;
}

// Sets success in both places. Unlike fail it needs both pointers.
void done(int32_t* rc, BrowseFcb* fcb)
{
    fcb->setStatus(0);
    *rc = 0;
}

// The name takes eight bytes of the control block, filled up with blanks and without a closing
// zero, hence the fixed length and the trimming.
std::string fcbName(const BrowseFcb* fcb)
{
    return trimmed(std::string_view(reinterpret_cast<const char*>(fcb->bytes.data() + BrowseFcb::kName), 8));
}

// Null when the block's handle is not that of an open file. Handles start at 1, so the 0 that
// QMFCLO leaves finds nothing.
OpenFile* openOf(const BrowseFcb* fcb)
{
    auto& files = openFiles();
    const auto found = files.find(fcb->handle());
    return found == files.end() ? nullptr : found->second.get();
}

int fieldType(std::string_view usage)
{
    return rtParseFormat(usage).type;
}

// The ACCEPT of a master's field: a list, a range, or the values of a field of another file.
void takeAccept(const schema::CMASTERFIELD& field, Field& f)
{
    // A field without an ACCEPT keeps accept at -1. Otherwise the list, the range and the FIND
    // names are all copied, and accept tells which of them counts.
    if (const schema::CACCEPTS* accepts = field.GETACCEPTS()) {
        f.accept = accepts->GETFORMAT();
        for (const std::string& item : accepts->items())
            f.values.push_back(item);
        f.from = accepts->GETFROM();
        f.to = accepts->GETTO();
        f.findField = upper(accepts->GETFIELD());
        f.findFile = accepts->GETFILE();
    }
}

// Counts up from 1 and does not give a closed file's number out again, so a control block left
// over from it does not reach a file opened later.
int32_t nextHandle()
{
    static int32_t next = 0;
    return ++next;
}

// Lays the segments and fields of the master out as the browser sees them: every field of the
// data segments at its offset in its record; a cross-referenced segment with the fields of its
// own master's segment.
bool describe(const schema::CMASTERFILE& master, OpenFile& open, int32_t& status, std::string& message)
{
    const auto segments = master.segments();
    for (const schema::CMASTERSEGMENT* segment : segments) {
        Segment out;
        out.name = upper(segment->GETSEGNAME());
        out.encrypted = segment->GETENCRYPTED() != 0;
        // The parent is looked for among the segments already laid out, so a parent has to come
        // before its children in the master. This also means that following parent upwards always
        // comes to an end.
        for (std::size_t i = 0; i < open.segments.size(); ++i)
            if (!segment->GETPARENTNAME().empty() && open.segments[i].name == upper(segment->GETPARENTNAME()))
                out.parent = static_cast<int>(i);
        out.depth = out.parent < 0 ? 0 : open.segments[static_cast<std::size_t>(out.parent)].depth + 1;
        const int code = segment->GETSEGTYPECODE();
        std::vector<const schema::CMASTERFIELD*> fields = segment->fields();
        // Declared outside the branch because fields may point into this master; it has to live
        // until the fields have been copied at the end of this turn.
        std::unique_ptr<schema::CMASTERFILE> crossMaster;
        // A cross-referenced segment takes its fields from the other master's segment (the named
        // one, or the root when none is named) and its records from that master's own data file,
        // opened for reading only.
        if (code >= 5 && !segment->GETCRFILE().empty()) {
            out.crossReference = true;
            out.crKey = upper(segment->GETCRKEY());
            const auto path = findMasterFile(segment->GETCRFILE(), masterSearchPath());
            if (!path) {
                status = bb::kNoFile;
                message = "the cross-referenced master " + segment->GETCRFILE() + " is not found";
                return false;
            }
            crossMaster = std::make_unique<schema::CMASTERFILE>(*path);
            out.comma = upper(crossMaster->GETSUFFIX()) == "COM";
            const schema::CMASTERSEGMENT* crossSegment =
                crossMaster->GETERROR() == 0
                    ? (segment->GETCRSEG().empty() ? crossMaster->rootSegment()
                                                   : crossMaster->findSegment(segment->GETCRSEG()))
                    : nullptr;
            if (!crossSegment) {
                status = bb::kBadDescription;
                message = "the cross-referenced master " + segment->GETCRFILE() + " cannot be used";
                return false;
            }
            fields = crossSegment->fields();
            auto data = dataFilePath(segment->GETCRFILE());
            if (!data) {
                status = bb::kNoFile;
                message = "no data file for " + segment->GETCRFILE();
                return false;
            }
            auto file = std::make_unique<RecordFile>();
            if (!file->open(*data, false, message)) {
                status = bb::kNoFile;
                return false;
            }
            // The number has to be taken before the file is added. The data file is already in the
            // list as number 0, so this is at least 1.
            out.file = static_cast<int>(open.files.size());
            open.files.push_back(std::move(file));
        } else {
            ++open.dataSegments;
        }
        out.first = static_cast<int>(open.fields.size());
        int offset = 0;
        for (const schema::CMASTERFIELD* field : fields) {
            const auto actual = field->actualInfo();
            // Offsets, tests and the text shown all treat a record as characters, so one field
            // held in another form makes the whole file unusable here.
            if (!actual || (actual->type != 'A' && actual->type != 'Z')) {
                status = bb::kNotSupported;
                message = "the field " + field->GETNAME() + " is not held as text (ACTUAL " + field->GETACTUAL() +
                          "): such files are not browsed";
                return false;
            }
            Field f;
            f.name = upper(field->GETNAME());
            f.usage = upper(field->GETFORMAT());
            f.segment = static_cast<int>(open.segments.size());
            f.offset = offset;
            f.length = actual->width;
            f.type = fieldType(f.usage);
            f.missing = field->GETMISSING() != 0;
            f.key = field->GETKEYED() != 0;
            takeAccept(*field, f);
            // The first field named RECTYPE tells the records of the segments apart: its alias is
            // the text that a record of this segment holds at that place.
            if (f.name == "RECTYPE" && out.recordType.empty()) {
                out.recordType = field->GETALIAS();
                out.recordTypeOffset = offset;
            }
            if (out.crossReference && f.name == out.crKey)
                out.keyField = static_cast<int>(open.fields.size());
            // The fields lie one behind the other without gaps: widths of 4, 10 and 6 give the
            // offsets 0, 4 and 14 and a length of 20.
            offset += f.length;
            open.fields.push_back(std::move(f));
        }
        out.last = static_cast<int>(open.fields.size()) - 1;
        out.length = offset;
        open.segments.push_back(std::move(out));
    }
    if (open.dataSegments > 1)
        for (const Segment& segment : open.segments)
            if (!segment.crossReference && segment.recordType.empty()) {
                status = bb::kNotSupported;
                message = "the segment " + segment.name + " has no RECTYPE: the records cannot be told apart";
                return false;
            }
    return true;
}

// The data segment a record of the data file belongs to, -1 for none.
int segmentOf(const OpenFile& open, const std::string& record)
{
    // With a single data segment each record is taken for one of its records, whatever its RECTYPE
    // field holds.
    if (open.dataSegments == 1) {
        for (std::size_t s = 0; s < open.segments.size(); ++s)
            if (!open.segments[s].crossReference)
                return static_cast<int>(s);
    }
    for (std::size_t s = 0; s < open.segments.size(); ++s) {
        const Segment& segment = open.segments[s];
        if (segment.crossReference)
            continue;
        const auto at = static_cast<std::size_t>(segment.recordTypeOffset);
        // A record too short to hold the RECTYPE text does not match. The first segment that
        // matches wins.
        if (record.size() >= at + segment.recordType.size() &&
            record.compare(at, segment.recordType.size(), segment.recordType) == 0)
            return static_cast<int>(s);
    }
    return -1;
}

// A stored numeric text as a number; none for a text that is not one.
std::optional<double> storedNumber(std::string_view text)
{
    const std::string value = trimmed(text);
    // A blank text counts as 0 here; callers for whom blank means missing test for it first.
    if (value.empty())
        return 0.0;
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // The whole text has to be a number: 12x is none.
    if (end == value.c_str() || *end != '\0')
        return std::nullopt;
    return number;
}

int compareValues(int type, std::string_view a, std::string_view b)
{
    // Numbers are compared as numbers when both sides are filled or both are blank, so "  7"
    // equals "007". With one side blank the texts are compared, and a blank does not equal a 0.
    // Texts that are not numbers also fall through to the text comparison.
    if (type != 6 && trimmed(a).empty() == trimmed(b).empty()) {
        // A blank number is missing: it equals only another blank.
        const auto x = storedNumber(a), y = storedNumber(b);
        if (x && y)
            return *x < *y ? -1 : (*x > *y ? 1 : 0);
    }
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Whether a record of a segment passes every test of that segment; several values of one test
// pass when any of them does (all of them must fail for NE and OMITS).
bool passes(const OpenFile& open, int segment, const std::string& record)
{
    // The screen has room for the tests of a limited number of segments; a segment beyond it has
    // none, so its records pass.
    if (segment >= bb::kMaxTestSegments)
        return true;
    int link = open.screen.heads[segment];
    // The links come from the caller's block. Counting the steps ends a chain that leads back into
    // itself.
    int guard = 0;
    while (link > 0 && guard++ < bb::kMaxTests) {
        // A link counts from 1 in steps of seven a test: 1 is test 0 and 8 is test 1. A link of 0
        // ends the chain.
        const int index = (link - 1) / 7;
        if (index < 0 || index >= bb::kMaxTests)
            return true;
        const BrowseTest& test = open.screen.tests[index];
        const int offset = browseblock::get<int16_t>(test.bytes, BrowseTest::kOffset);
        // The length is stored one less than it is: 0 stands for one byte.
        const int length = test.bytes[BrowseTest::kLength] + 1;
        const int op = test.bytes[BrowseTest::kOperator];
        const int type = test.bytes[BrowseTest::kType];
        const int count = browseblock::get<int16_t>(test.bytes, BrowseTest::kValues);
        std::string value = record.substr(std::min<std::size_t>(record.size(), static_cast<std::size_t>(offset)),
                                          static_cast<std::size_t>(length));
        // A short record is filled with blanks, so that value and test value have the same length.
        value.resize(static_cast<std::size_t>(length), ' ');
        bool any = false;
        // Stops at the first value that matches. A test without values matches nothing: it then
        // fails, except for NE and OMITS, which pass.
        for (int v = 0; v < count && !any; ++v) {
            const std::size_t at = static_cast<std::size_t>(test.valueIndex()) + static_cast<std::size_t>(v * length);
            // A value that would lie beyond the text handed over by QMFSCR is not read.
            if (at + static_cast<std::size_t>(length) > open.values.size())
                break;
            const std::string_view wanted(open.values.data() + at, static_cast<std::size_t>(length));
            const int c = compareValues(type, value, wanted);
            switch (op) {
                case bb::kEq:
                case bb::kNe:
                    any = c == 0;
                    break;
                case bb::kGt:
                    any = c > 0;
                    break;
                case bb::kLt:
                    any = c < 0;
                    break;
                case bb::kGe:
                    any = c >= 0;
                    break;
                case bb::kLe:
                    any = c <= 0;
                    break;
                case bb::kContains:
                case bb::kOmits: {
                    // Blanks around the searched text do not count; a blank search text is
                    // contained in any value.
                    const std::string part = trimmed(wanted);
                    any = value.find(part) != std::string::npos;
                    break;
                }
                default:
                    any = true;
            }
        }
        // NE and OMITS turn the answer round after all the values were tried: NE with the values A
        // and B passes C and refuses both A and B.
        const bool ok = (op == bb::kNe || op == bb::kOmits) ? !any : any;
        if (!ok)
            return false;
        link = browseblock::get<int16_t>(test.bytes, BrowseTest::kLink);
    }
    return true;
}

// Lets the reading loops leave out passes() for a segment on which no test is installed.
bool hasTests(const OpenFile& open, int segment)
{
    return segment < bb::kMaxTestSegments && open.screen.heads[segment] != 0;
}

// To be called when the current record of a segment changes: the records below it belonged to the
// old one. Each segment climbs its parents to see whether it stands below; the segment itself
// keeps its place.
void forgetBelow(OpenFile& open, int segment)
{
    for (std::size_t s = 0; s < open.segments.size(); ++s) {
        int p = open.segments[s].parent;
        while (p >= 0 && p != segment)
            p = open.segments[static_cast<std::size_t>(p)].parent;
        if (p == segment) {
            open.walks[s].current = -1;
            open.walks[s].ordinal = -1;
        }
    }
}

// A field's stored bytes in a record (blank-padded when the record is short).
std::string fieldBytes(const OpenFile& open, int field, const std::string& record)
{
    const Field& f = open.fields[static_cast<std::size_t>(field)];
    const int offset = f.offset;
    std::string out = record.size() > static_cast<std::size_t>(offset)
                          ? record.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(f.length))
                          : std::string();
    out.resize(static_cast<std::size_t>(f.length), ' ');
    return out;
}

// The browsers' lock on a database: one byte of the file that SQLite never locks itself, held
// shared while a browser has the file open and exclusive, without waiting, while it saves.
bool lockDatabase(int fd, short kind)
{
    // The lock belongs to the open descriptor and not to the process, so two browsers inside one
    // process also keep each other out. The structure starts as zeros because this kind of lock
    // wants l_pid to be 0. Taking the other kind on the same descriptor changes the lock held.
    struct flock lock {};
    lock.l_type = kind;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// A database field's value laid out as text in its place: text left-aligned, numbers
// right-aligned, a missing value blank.
std::string zolText(const Field& field, const zoldb::Value& value)
{
    std::string text;
    // A missing value matches none of the branches: its empty text is filled up to blanks over the
    // whole width.
    bool right = true;
    if (std::holds_alternative<int64_t>(value)) {
        text = std::to_string(std::get<int64_t>(value));
    } else if (std::holds_alternative<double>(value)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", std::max<int>(0, rtParseFormat(field.usage).decimals),
                      std::get<double>(value));
        text = buffer;
    } else if (std::holds_alternative<std::string>(value)) {
        text = std::get<std::string>(value);
        right = field.kind != zoldb::ColumnKind::text;
    }
    const auto width = static_cast<std::size_t>(field.length);
    if (text.size() > width)
        text.resize(width);
    // The result has exactly the field's length, which keeps the fields behind it at their
    // offsets. In a width of 6 the number 42 becomes "    42" and the text AB becomes "AB    ".
    return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

void layOutRow(const OpenFile& open, const Segment& segment, ZolRow& row)
{
    row.text.clear();
    for (int f = segment.first; f <= segment.last; ++f) {
        const Field& field = open.fields[static_cast<std::size_t>(f)];
        // A row with fewer values than the segment has fields shows the rest as blank.
        const auto column = static_cast<std::size_t>(field.column);
        row.text += zolText(field, column < row.values.size() ? row.values[column] : zoldb::Value{});
    }
}

// Turns a database fault into the browser's status and a message. The message is left untouched
// when there is no fault.
int32_t zolStatus(const zoldb::Status& status, std::string& message)
{
    switch (status.fault) {
        case zoldb::Fault::none:
            return 0;
        case zoldb::Fault::busy:
            message = "the database is being changed by another program: " + status.detail;
            return bb::kLocked;
        case zoldb::Fault::readOnly:
            message = "the database cannot be written: " + status.detail;
            return bb::kReadOnly;
        case zoldb::Fault::notFound:
            message = "the instance is not in the database any more: " + status.detail;
            return bb::kFileChanged;
        default:
            message = "the database could not be changed: " + status.detail;
            return bb::kWriteFailed;
    }
}

// The instances of a database segment under its parent's current one, screened by the tests.
int32_t zolPositionFirst(OpenFile& open, int s, BrowseRequest& request)
{
    const Segment& segment = open.segments[static_cast<std::size_t>(s)];
    Walk& walk = open.walks[static_cast<std::size_t>(s)];
    walk.current = -1;
    walk.ordinal = -1;
    walk.rows.clear();
    walk.count = -1;
    forgetBelow(open, s);
    int64_t parent = 0;
    // A parent without a current record has no children to show. That is the end of the records
    // and not an error, so the end flag is set and 0 returned.
    if (segment.parent >= 0) {
        const Walk& up = open.walks[static_cast<std::size_t>(segment.parent)];
        if (up.current < 0 || up.current >= static_cast<int64_t>(up.rows.size())) {
            request.put32(BrowseRequest::kEnd, 1);
            return 0;
        }
        parent = up.rows[static_cast<std::size_t>(up.current)].instance;
    }
    // All the instances under the parent are read at once and kept in walk.rows; later reads only
    // move along this list. A root segment asks with the parent 0.
    std::vector<zoldb::Database::Row> rows;
    const zoldb::Status status = open.zol->rows(s, parent, rows);
    if (!status) {
        std::string message;
        const int32_t code = zolStatus(status, message);
        lastMessage() = message;
        return code;
    }
    const bool screened = hasTests(open, s);
    for (auto& row : rows) {
        ZolRow out{row.instance, std::move(row.values), {}};
        layOutRow(open, segment, out);
        // The tests work on the laid-out text, so that the same passes() serves databases and
        // record files.
        if (!screened || passes(open, s, out.text))
            walk.rows.push_back(std::move(out));
    }
    walk.count = static_cast<int64_t>(walk.rows.size());
    return 0;
}

int32_t zolReadNext(OpenFile& open, int s, BrowseRequest& request)
{
    const Segment& segment = open.segments[static_cast<std::size_t>(s)];
    Walk& walk = open.walks[static_cast<std::size_t>(s)];
    if (segment.parent >= 0 && open.walks[static_cast<std::size_t>(segment.parent)].current < 0) {
        request.put32(BrowseRequest::kEnd, 1);
        return 0;
    }
    // After zolPositionFirst the ordinal is -1, so a read without a skip takes row 0. From row 4 a
    // skip of 10 leads to row 15.
    const int64_t wanted = walk.ordinal + 1 + std::max(0, request.get32(BrowseRequest::kSkip));
    forgetBelow(open, s);
    if (wanted >= static_cast<int64_t>(walk.rows.size())) {
        walk.current = -1;
        // Standing behind the last row makes a further read end again instead of starting over.
        walk.ordinal = static_cast<int64_t>(walk.rows.size());
        request.put32(BrowseRequest::kEnd, 1);
        return 0;
    }
    walk.current = wanted;
    walk.ordinal = wanted;
    return 0;
}

// The values of the given fields of a segment from the record the browser put.
int32_t zolValues(const OpenFile& open, const Segment& segment, const std::string& record,
                  const std::vector<int>& fields, std::vector<std::pair<int, zoldb::Value>>& out, std::string& message)
{
    for (const int f : fields) {
        const Field& field = open.fields[static_cast<std::size_t>(f)];
        zoldb::Value value;
        // The text must convert to the column's kind; the first one that does not stops the
        // request before anything is locked or written.
        if (!zoldb::valueFromText(field.kind, fieldBytes(open, f, record), field.missing, value)) {
            message = "the value of " + field.name + " in " + segment.name + " is not one of its format " + field.usage;
            return bb::kBadRequest;
        }
        out.emplace_back(field.column, std::move(value));
    }
    return 0;
}

// Update, include or delete on a database: one transaction, taken only while no other browser
// has the file open; any failure rolls it back and leaves the file as it was.
int32_t zolWrite(OpenFile& open, int16_t code, int s, BrowseRequest& request, std::string& message)
{
    const Segment& segment = open.segments[static_cast<std::size_t>(s)];
    Walk& walk = open.walks[static_cast<std::size_t>(s)];
    // The place must lie within the rows kept, and the parent's is checked in the same way below.
    const bool hasCurrent = walk.current >= 0 && walk.current < static_cast<int64_t>(walk.rows.size());
    if ((code == bb::kUpdate || code == bb::kDelete) && !hasCurrent) {
        message = "there is no current record of " + segment.name;
        return bb::kNoCurrent;
    }
    int64_t parent = 0;
    if (segment.parent >= 0) {
        const Walk& up = open.walks[static_cast<std::size_t>(segment.parent)];
        if (up.current < 0 || up.current >= static_cast<int64_t>(up.rows.size())) {
            message = "there is no current record of the parent segment";
            return bb::kNoCurrent;
        }
        parent = up.rows[static_cast<std::size_t>(up.current)].instance;
    }
    std::vector<int> fields;
    // The number of bytes in the request's field set. Fields count from 1 in it, so a size of 2
    // covers the fields 1 to 16, and a field beyond it counts as not changed. An include takes the
    // segment's fields whether marked or not.
    const int32_t setSize = request.get32(BrowseRequest::kSetSize);
    for (int f = segment.first; f <= segment.last; ++f)
        if (code == bb::kInclude || (request.bit(BrowseRequest::kFieldSets, f + 1) && f + 1 <= setSize * 8))
            fields.push_back(f);
    std::vector<std::pair<int, zoldb::Value>> values;
    if (code != bb::kDelete)
        if (const int32_t status = zolValues(open, segment, walk.line, fields, values, message); status != 0)
            return status;
    // The exclusive lock is refused while another browser holds its shared one. Each way out below
    // goes back to the shared lock; one that did not would shut the other browsers out until this
    // file is closed.
    if (!lockDatabase(open.zolLock, F_WRLCK)) {
        message = "the database is open in another browser: it is not saved";
        return bb::kLocked;
    }
    int64_t instance = hasCurrent ? walk.rows[static_cast<std::size_t>(walk.current)].instance : 0;
    zoldb::Status status = open.zol->begin();
    if (status && code == bb::kUpdate) {
        status = open.zol->update(s, instance, values);
    } else if (status && code == bb::kDelete) {
        // The lookup reports its own failure through status, so a true answer counts only together
        // with a good status; otherwise the failure goes on to the rollback below.
        if (open.zol->hasChildren(s, instance, status) && status) {
            open.zol->rollback();
            lockDatabase(open.zolLock, F_RDLCK);
            message = "the record of " + segment.name + " has records below it: delete them first";
            return bb::kHasChildren;
        }
        if (status)
            status = open.zol->remove(s, instance);
    } else if (status) {
        // For an include the values hold each column in order, since the fields were gathered from
        // first to last, so their position alone tells the column.
        std::vector<zoldb::Value> all;
        for (auto& [column, value] : values)
            all.push_back(std::move(value));
        if (open.zol->findMatch(s, parent, all)) {
            open.zol->rollback();
            lockDatabase(open.zolLock, F_RDLCK);
            message = "an instance of " + segment.name + " with the same key is there already";
            return bb::kExists;
        }
        instance = open.zol->insert(s, parent, all, status);
    }
    // An error in any step above arrives here as a bad status and rolls the transaction back. A
    // failed commit is reported by the same check below.
    if (status)
        status = open.zol->commit();
    else
        open.zol->rollback();
    lockDatabase(open.zolLock, F_RDLCK);
    if (const int32_t failed = zolStatus(status, message); failed != 0)
        return failed;
    if (code == bb::kUpdate) {
        // The kept row is changed only after the commit, so it never shows what the database
        // refused. It stays in the list even if its new values no longer pass the tests.
        ZolRow& row = walk.rows[static_cast<std::size_t>(walk.current)];
        for (auto& [column, value] : values)
            row.values[static_cast<std::size_t>(column)] = std::move(value);
        layOutRow(open, segment, row);
        return 0;
    }
    if (code == bb::kDelete) {
        walk.rows.erase(walk.rows.begin() + walk.current);
        walk.count = static_cast<int64_t>(walk.rows.size());
        walk.current = -1;
        // One step back makes the next read take the row that moved up: after row 3 is deleted the
        // ordinal is 2, and the read wants row 3, formerly row 4.
        walk.ordinal -= 1;
        forgetBelow(open, s);
        request.put32(BrowseRequest::kTarget, 1);
        return 0;
    }
    // Include: the instances under the parent again, the new one current where its key puts it.
    BrowseRequest again{};
    if (const int32_t failed = zolPositionFirst(open, s, again); failed != 0) {
        message = lastMessage();
        return failed;
    }
    // When the tests in force hide the new instance it is not in the rows, and the segment is left
    // without a current record.
    for (std::size_t i = 0; i < walk.rows.size(); ++i)
        if (walk.rows[i].instance == instance) {
            walk.current = static_cast<int64_t>(i);
            walk.ordinal = static_cast<int64_t>(i);
        }
    return 0;
}

// Places the walk in front of the first record under the parent's current one; no record of the
// segment is read yet. It also brings the marks into line with the tests in force and with the
// parent, so readNext and ordinalOfCurrent depend on it having run.
int32_t positionFirst(OpenFile& open, int s, BrowseRequest& request)
{
    if (open.zol)
        return zolPositionFirst(open, s, request);
    Segment& segment = open.segments[static_cast<std::size_t>(s)];
    Walk& walk = open.walks[static_cast<std::size_t>(s)];
    walk.current = -1;
    walk.ordinal = -1;
    walk.stop = -1;
    forgetBelow(open, s);
    int64_t parentRecord = -1;
    if (segment.parent >= 0) {
        const Walk& parent = open.walks[static_cast<std::size_t>(segment.parent)];
        if (parent.current < 0) {
            request.put32(BrowseRequest::kEnd, 1);
            return 0;
        }
        parentRecord = parent.current;
        if (segment.crossReference) {
            // The key's value is the parent record's field of that name.
            const Segment& up = open.segments[static_cast<std::size_t>(segment.parent)];
            walk.key.clear();
            std::string record;
            // For a cross-reference the parent's record is read for its key value, and the other
            // file is then searched from its beginning.
            open.files[static_cast<std::size_t>(up.file)]->record(parent.current, record);
            for (int f = up.first; f <= up.last; ++f)
                if (open.fields[static_cast<std::size_t>(f)].name == segment.crKey)
                    walk.key = fieldBytes(open, f, record);
            walk.position = 0;
        } else {
            // In the data file the records below a parent follow it directly, so the search starts
            // at the next record.
            walk.position = parent.current + 1;
        }
    } else {
        walk.position = 0;
    }
    walk.start = walk.position;
    // The tests changed since the marks were made. The marks are put aside under their old number,
    // and those made earlier under the tests now in force are taken back if they are still kept.
    if (walk.generation != open.generation) {
        if (walk.generation >= 0) {
            walk.saved[walk.generation] = {walk.parentRecord, std::move(walk.marks), walk.count};
            while (walk.saved.size() > 4)
                walk.saved.erase(walk.saved.begin());
        }
        const auto found = walk.saved.find(open.generation);
        if (found != walk.saved.end()) {
            walk.parentRecord = found->second.parentRecord;
            walk.marks = std::move(found->second.marks);
            walk.count = found->second.count;
            walk.saved.erase(found);
        } else {
            // No parent has this number, so the comparison below clears the marks.
            walk.parentRecord = -2;
        }
        walk.generation = open.generation;
    }
    // Marks and count hold for one parent record alone; under another one they are started anew.
    if (walk.parentRecord != parentRecord) {
        walk.parentRecord = parentRecord;
        walk.marks.clear();
        walk.count = -1;
    }
    return 0;
}

int32_t readNext(OpenFile& open, int s, BrowseRequest& request)
{
    if (open.zol)
        return zolReadNext(open, s, request);
    const Segment& segment = open.segments[static_cast<std::size_t>(s)];
    Walk& walk = open.walks[static_cast<std::size_t>(s)];
    RecordFile& file = *open.files[static_cast<std::size_t>(segment.file)];
    if (segment.parent >= 0 && open.walks[static_cast<std::size_t>(segment.parent)].current < 0) {
        request.put32(BrowseRequest::kEnd, 1);
        return 0;
    }
    int64_t skip = std::max(0, request.get32(BrowseRequest::kSkip));
    // A record reached before is reached again from the nearest mark.
    const int64_t wanted = walk.ordinal + 1 + skip;
    const int64_t mark = wanted / kMarkEvery;
    // A mark is used only when it lies ahead of where the reading would go on anyway. From ordinal
    // 9 with a skip of 590, record 600 is wanted: mark 2 stands for 512, the ordinal becomes 511
    // and the skip 88.
    if (mark < static_cast<int64_t>(walk.marks.size()) && mark * kMarkEvery > walk.ordinal + 1) {
        walk.position = walk.marks[static_cast<std::size_t>(mark)];
        walk.ordinal = mark * kMarkEvery - 1;
        skip = wanted - mark * kMarkEvery;
    }
    // Once the count is known, a read beyond it ends without touching the file.
    if (walk.count >= 0 && wanted >= walk.count) {
        request.put32(BrowseRequest::kEnd, 1);
        walk.current = -1;
        return 0;
    }
    const bool screened = hasTests(open, s);
    std::string record;
    for (int64_t j = walk.position;; ++j) {
        if (!file.record(j, record)) {
            // The end was met, so the records passed so far are all there are: the last ordinal
            // plus one.
            walk.count = walk.ordinal + 1;
            break;
        }
        bool mine = false;
        if (segment.crossReference) {
            // The other file need not be sorted by the key, so each of its records is compared, up
            // to the end of the file.
            mine = segment.keyField >= 0 && fieldBytes(open, segment.keyField, record) == walk.key;
        } else {
            // A record that fits no segment is passed over; it does not end the parent's records.
            const int of = segmentOf(open, record);
            if (of < 0)
                continue;
            // A record of a higher level begins the next parent's group. Records of the same level
            // but another segment, and deeper ones, are passed over.
            if (open.segments[static_cast<std::size_t>(of)].depth < segment.depth) {
                walk.count = walk.ordinal + 1;
                break;
            }
            mine = of == s;
        }
        if (!mine || (screened && !passes(open, s, record)))
            continue;
        ++walk.ordinal;
        // Adds the record's number when this ordinal is the next mark due. Records that are only
        // skipped are marked as well, which makes a long jump cheap the second time.
        if (walk.ordinal % kMarkEvery == 0 && walk.ordinal / kMarkEvery == static_cast<int64_t>(walk.marks.size()))
            walk.marks.push_back(j);
        if (skip > 0) {
            --skip;
            continue;
        }
        walk.current = j;
        walk.position = j + 1;
        forgetBelow(open, s);
        return 0;
    }
    walk.current = -1;
    // A position that no record has; half of the largest number leaves room to add to it without
    // an overflow.
    walk.position = std::numeric_limits<int64_t>::max() / 2;
    forgetBelow(open, s);
    request.put32(BrowseRequest::kEnd, 1);
    return 0;
}

// Writes the data file anew with length bytes at offset replaced by the given bytes: a copy in
// the file's own folder, synced, then renamed over the file, so that the old file stays whole
// until the rename. The copy keeps the file's mode; it is an unnamed file until it is complete,
// so that a program killed while writing it leaves nothing behind.
int32_t rewrite(RecordFile& file, int64_t offset, int64_t length, const std::string& bytes, std::string& message)
{
    // Checked before anything is written: the copy is made from the open descriptor, and renaming
    // it over a file that someone else put there would lose that file.
    if (!file.stillThere()) {
        message = "the data file " + file.path() + " was removed or replaced since it was opened";
        return bb::kFileChanged;
    }
    // Fails while any other browser holds its shared lock. Failures from here up to the rename go
    // back to the shared lock; after the rename, reopen locks the new file.
    if (!win::lockFile(file.fd(), win::FileLock::exclusive)) {
        message = "the data file " + file.path() + " is open in another browser or program: not saved";
        return bb::kLocked;
    }
    const auto relock = [&] { win::lockFile(file.fd(), win::FileLock::shared); };
    const std::string& path = file.path();
    // The copy must be in the same folder, because a rename works only within one file system.
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    int out = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    std::string named;  // the fallback's temporary name
    // These errors mean that the file system or the kernel has no unnamed files. The copy then
    // gets a temporary name from the start, which give_up removes.
    if (out < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        named = folder + "/.browse-XXXXXX";
        out = ::mkstemp(named.data());
    }
    if (out < 0) {
        message = "cannot write a copy of the data file in " + folder + ": " + std::strerror(errno);
        relock();
        return bb::kWriteFailed;
    }
    // The reason comes in as a finished text, made from errno before the calls in here can change
    // it.
    const auto give_up = [&](const std::string& why) {
        message = "cannot write the data file " + path + ": " + why;
        ::close(out);
        if (!named.empty())
            ::unlink(named.c_str());
        relock();
        return bb::kWriteFailed;
    };
    const auto put = [&](const char* data, std::size_t n) {
        // A write may take fewer bytes than asked or be interrupted by a signal; the loop goes on
        // with the rest.
        while (n > 0) {
            const ssize_t wrote = ::write(out, data, n);
            if (wrote < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += wrote;
            n -= static_cast<std::size_t>(wrote);
        }
        return true;
    };
    const auto copy = [&](int64_t from, int64_t to) {
        // In the kernel where it can, else through a buffer.
        while (from < to) {
            // With an offset of its own the call leaves the descriptor's file position alone.
            loff_t in = from;
            const ssize_t moved =
                ::copy_file_range(file.fd(), &in, out, nullptr, static_cast<std::size_t>(to - from), 0);
            // On an error the loop is left with from at the first byte not yet copied, and the
            // buffer below goes on from there.
            if (moved <= 0)
                break;
            from += moved;
        }
        std::vector<char> buffer(from < to ? 1 << 20 : 0);
        while (from < to) {
            const auto n = static_cast<std::size_t>(std::min<int64_t>(to - from, static_cast<int64_t>(buffer.size())));
            const ssize_t got = ::pread(file.fd(), buffer.data(), n, from);
            if (got <= 0)
                return false;
            if (!put(buffer.data(), static_cast<std::size_t>(got)))
                return false;
            from += got;
        }
        return true;
    };
    struct stat status {};
    ::fstat(file.fd(), &status);
    // The part before, the new bytes, the part behind. For a file of 100 bytes, 12 bytes in place
    // of 10 at offset 40 give 40 + 12 + 50 = 102. A length of 0 inserts, and empty bytes delete.
    if (!copy(0, offset) || !put(bytes.data(), bytes.size()) || !copy(offset + length, status.st_size))
        return give_up(std::strerror(errno));
    // The content must be on the disk before the name points to it; otherwise a power failure
    // after the rename could leave an incomplete file under the old name.
    if (::fchmod(out, status.st_mode & 07777) != 0 || ::fsync(out) != 0)
        return give_up(std::strerror(errno));
    if (saveHook())
        saveHook()();
    if (named.empty()) {
        // Give the complete copy a name beside the file, then rename it over the file.
        std::random_device random;
        // A link, unlike a rename, does not replace an existing file, so a name that is taken
        // shows as EEXIST and another one is tried. Once the link is made, named is set and
        // give_up knows what to remove.
        for (int attempt = 0; attempt < 100 && named.empty(); ++attempt) {
            char name[64];
            std::snprintf(name, sizeof name, "/.browse-%08x", static_cast<unsigned>(random()));
            const std::string candidate = folder + name;
            const std::string self = "/proc/self/fd/" + std::to_string(out);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
                named = candidate;
            else if (errno != EEXIST)
                return give_up(std::strerror(errno));
        }
        if (named.empty())
            return give_up("no free temporary name");
    }
    // The rename replaces the file in one step: other programs see either the whole old file or
    // the whole new one.
    if (::rename(named.c_str(), path.c_str()) != 0)
        return give_up(std::strerror(errno));
    ::close(out);
    // Syncing the folder makes the rename itself last through a power failure. When the folder
    // cannot be opened this is left out, and the save still counts.
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    std::string error;
    // The descriptor held so far belongs to the file that was just replaced, so the path is opened
    // again. The marks still describe the old content until the caller runs shifted.
    if (!file.reopen(error)) {
        message = error;
        return bb::kFileChanged;
    }
    return 0;
}

// The number under the installed tests of the current record of segment s, found from the
// nearest mark before it; -1 when the record does not pass them. The reads go on behind it.
int32_t ordinalOfCurrent(OpenFile& open, int s)
{
    Walk& walk = open.walks[static_cast<std::size_t>(s)];
    // Kept aside because positionFirst clears the walk's current record.
    const int64_t target = walk.current;
    if (target < 0)
        return -1;
    // The rows of a database are already numbered under the tests, so the place is at hand.
    if (open.zol)
        return static_cast<int32_t>(std::min<int64_t>(walk.ordinal, INT32_MAX));
    BrowseRequest request{};
    positionFirst(open, s, request);  // the run of the installed tests under this parent
    if (request.get32(BrowseRequest::kEnd) != 0)
        return -1;
    const Segment& segment = open.segments[static_cast<std::size_t>(s)];
    RecordFile& file = *open.files[static_cast<std::size_t>(segment.file)];
    // The last mark at or before the record. With marks at the records 3, 700 and 1500 and the
    // target 900 that is the second one: reading starts at 700 with the ordinal 255, so that 700
    // itself counts as 256.
    const auto next = std::upper_bound(walk.marks.begin(), walk.marks.end(), target);
    int64_t j = walk.start;
    int64_t ordinal = -1;
    if (next != walk.marks.begin()) {
        const auto k = static_cast<int64_t>(std::distance(walk.marks.begin(), next)) - 1;
        j = walk.marks[static_cast<std::size_t>(k)];
        ordinal = k * kMarkEvery - 1;
    }
    const bool screened = hasTests(open, s);
    std::string record;
    for (; j <= target && file.record(j, record); ++j) {
        bool mine = false;
        if (segment.crossReference)
            mine = segment.keyField >= 0 && fieldBytes(open, segment.keyField, record) == walk.key;
        else
            mine = segmentOf(open, record) == s;
        if (!mine || (screened && !passes(open, s, record)))
            continue;
        ++ordinal;
        if (ordinal % kMarkEvery == 0 && ordinal / kMarkEvery == static_cast<int64_t>(walk.marks.size()))
            walk.marks.push_back(j);
        if (j == target) {
            walk.current = target;
            walk.ordinal = ordinal;
            walk.position = target + 1;
            return static_cast<int32_t>(std::min<int64_t>(ordinal, INT32_MAX));
        }
    }
    // The record does not pass. The walk is left in front of its first record, without a current
    // one.
    return -1;
}

// The index behind the current record of segment s and all its descendants.
int64_t afterSubtree(OpenFile& open, int s, int64_t record)
{
    // Descendants follow their record in the file, so the group ends at the next record of the
    // same or a higher level. Records that fit no segment are counted with the group.
    RecordFile& file = *open.files[0];
    const int depth = open.segments[static_cast<std::size_t>(s)].depth;
    std::string text;
    int64_t j = record + 1;
    for (; file.record(j, text); ++j) {
        const int of = segmentOf(open, text);
        if (of >= 0 && open.segments[static_cast<std::size_t>(of)].depth <= depth)
            break;
    }
    return j;
}

// Marks hold record numbers, and adding or removing a record renumbers those behind it. The marks
// kept for other tests are dropped too. The places where the walks stand are left for the caller
// to set.
void invalidate(OpenFile& open)
{
    for (Walk& walk : open.walks) {
        walk.marks.clear();
        walk.count = -1;
        walk.parentRecord = -2;
        walk.saved.clear();
    }
}

int32_t writeRequest(OpenFile& open, int16_t code, int s, BrowseRequest& request, std::string& message)
{
    const Segment& segment = open.segments[static_cast<std::size_t>(s)];
    Walk& walk = open.walks[static_cast<std::size_t>(s)];
    // A cross-referenced segment is never changed from here, whatever mode the data file was
    // opened in.
    if (open.readOnly || segment.crossReference) {
        message = segment.crossReference ? "the segment " + segment.name + " is read from its own file and not changed"
                                         : "the data file is open for reading only";
        return bb::kReadOnly;
    }
    if (segment.encrypted) {
        message = "the segment " + segment.name + " is encrypted";
        return bb::kEncrypted;
    }
    if (open.zol)
        return zolWrite(open, code, s, request, message);
    RecordFile& file = *open.files[0];
    // Taken before the change, from the first record, so that an added record ends as the rest of
    // the file does.
    const std::string lineEnd = file.lineEnd();
    if (code == bb::kUpdate || code == bb::kDelete) {
        std::string old, end, raw;
        int64_t offset = 0, length = 0;
        if (walk.current < 0 || !file.record(walk.current, old, &offset, &length, &end, &raw)) {
            message = "there is no current record of " + segment.name;
            return bb::kNoCurrent;
        }
        if (code == bb::kDelete) {
            std::string next;
            // Looking at one record is enough: a child, if there is any, stands directly behind
            // its parent.
            if (file.record(walk.current + 1, next)) {
                const int of = segmentOf(open, next);
                if (of >= 0 && open.segments[static_cast<std::size_t>(of)].depth > segment.depth) {
                    message = "the record of " + segment.name + " has records below it: delete them first";
                    return bb::kHasChildren;
                }
            }
            std::string previous, previousEnd;
            // Otherwise the file would end in a line end that it did not have. From "a", LF, "b"
            // the deletion of b takes out 2 bytes at offset 1 and leaves "a".
            if (end.empty() && walk.current > 0 &&
                file.record(walk.current - 1, previous, nullptr, nullptr, &previousEnd)) {
                // A last record without a line end goes with the line end before it.
                offset -= static_cast<int64_t>(previousEnd.size());
                length += static_cast<int64_t>(previousEnd.size());
            }
            if (const int32_t status = rewrite(file, offset, length, std::string(), message); status != 0)
                return status;
            file.shifted(walk.current - 1, -length, true);
            invalidate(open);
            // The next record has moved up to this number, so the next read takes it; the ordinal
            // goes one back to match.
            walk.position = walk.current;
            walk.current = -1;
            walk.ordinal -= 1;
            request.put32(BrowseRequest::kTarget, 1);
            return 0;
        }
        // Update: the record as read, the changed fields put in from the new record.
        std::string record = old;
        // A short record is filled up first, so that each field has its place to be replaced.
        if (record.size() < static_cast<std::size_t>(segment.length))
            record.resize(static_cast<std::size_t>(segment.length), ' ');
        const int32_t setSize = request.get32(BrowseRequest::kSetSize);
        for (int f = segment.first; f <= segment.last; ++f) {
            if (!request.bit(BrowseRequest::kFieldSets, f + 1) || f + 1 > setSize * 8)
                continue;
            const Field& field = open.fields[static_cast<std::size_t>(f)];
            record.replace(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.length),
                           fieldBytes(open, f, walk.line));
        }
        // The record type is put back after the fields, so an update cannot turn the record into
        // one of another segment.
        if (!segment.recordType.empty())
            record.replace(static_cast<std::size_t>(segment.recordTypeOffset), segment.recordType.size(),
                           segment.recordType);
        std::string written = record;
        if (file.comma()) {
            // Only the changed values are written anew; the others stay as the file has them.
            std::vector<std::string> pieces;
            // With an open quote the commas cannot be told from content, so it is not known which
            // piece belongs to which field.
            if (!splitRawValues(raw, pieces)) {
                message = "the record of " + segment.name + " has a quote that is not closed: it is not changed";
                return bb::kBadRequest;
            }
            const auto count = static_cast<std::size_t>(segment.last - segment.first + 1);
            // A record with fewer values than fields gets empty ones, so that a changed field at
            // the end has a piece to go into. Values beyond the last field are kept.
            if (pieces.size() < count)
                pieces.resize(count);
            for (int f = segment.first; f <= segment.last; ++f) {
                if (!request.bit(BrowseRequest::kFieldSets, f + 1) || f + 1 > setSize * 8)
                    continue;
                pieces[static_cast<std::size_t>(f - segment.first)] = comPiece(fieldBytes(open, f, walk.line));
            }
            written.clear();
            for (std::size_t i = 0; i < pieces.size(); ++i)
                written += (i > 0 ? "," : "") + pieces[i];
        }
        // Only the text is replaced: raw.size() leaves out the line end, which stays as the file
        // has it.
        const int32_t status = rewrite(file, offset, static_cast<int64_t>(raw.size()), written, message);
        if (status != 0)
            return status;
        // The number of records is the same, so the walks' marks, which are record numbers, stay
        // valid; only byte offsets behind this record move.
        file.shifted(walk.current, static_cast<int64_t>(written.size()) - static_cast<int64_t>(raw.size()), false);
        return 0;
    }
    // Include: after the current record and its descendants, else behind the parent's record.
    std::string record = walk.line;
    // Cut or filled to the segment's length, whatever length was put by QMFPUTREC.
    record.resize(static_cast<std::size_t>(segment.length), ' ');
    if (!segment.recordType.empty())
        record.replace(static_cast<std::size_t>(segment.recordTypeOffset), segment.recordType.size(),
                       segment.recordType);
    int64_t at = 0;
    if (walk.current >= 0)
        at = afterSubtree(open, s, walk.current);
    else if (segment.parent >= 0) {
        const Walk& parent = open.walks[static_cast<std::size_t>(segment.parent)];
        if (parent.current < 0) {
            message = "there is no current record of the parent segment";
            return bb::kNoCurrent;
        }
        at = parent.current + 1;
    } else {
        std::string text;
        at = 0;
        // Without a current record a root record goes to the end of the file: the loop leaves at
        // as the number of records.
        while (file.record(at, text))
            ++at;
    }
    if (file.comma())
        record = file.commaRecord(record);
    std::string previous, previousEnd;
    int64_t previousOffset = 0, previousLength = 0;
    std::string bytes;
    int64_t offset = 0;
    // The new record goes right behind record at - 1. Reading that record gives both the offset
    // and the line end to use.
    if (at > 0 && file.record(at - 1, previous, &previousOffset, &previousLength, &previousEnd)) {
        offset = previousOffset + previousLength;
        // When the record before has no line end, it gets one first and the new last record has
        // none, so the file ends as it did. Otherwise the new record copies its neighbour's line
        // end.
        bytes = previousEnd.empty() ? lineEnd + record : record + previousEnd;
    } else {
        bytes = record + lineEnd;
    }
    const int32_t status = rewrite(file, offset, 0, bytes, message);
    if (status != 0)
        return status;
    file.shifted(at - 1, static_cast<int64_t>(bytes.size()), true);
    invalidate(open);
    // The new record has the number at and becomes the current one; what stood there before is now
    // at + 1.
    walk.current = at;
    walk.position = at + 1;
    walk.ordinal += 1;
    forgetBelow(open, s);
    return 0;
}

// Opens a database file (SUFFIX=ZOL): its layout from the master, the file beside the master
// (NAME.ZOL), and the browsers' shared lock on it.
int32_t openDatabase(int32_t* rc, BrowseFcb* fcb, int16_t mode, const schema::CMASTERFILE& master,
                     const std::string& name, const std::string& masterPath)
{
    std::string error;
    const auto layout = zoldb::layoutOfMaster(master, error);
    if (!layout)
        return fail(rc, fcb, bb::kBadDescription, "the master file " + name + " cannot be used: " + error);
    // A cross-referenced segment keeps its instances elsewhere, and the database walk has no way
    // to read them, so the whole database is refused.
    for (const zoldb::SegmentLayout& segment : layout->segments)
        if (segment.crossReferenced)
            return fail(rc, fcb, bb::kNotSupported,
                        "the database " + name + " has the cross-referenced segment " + segment.name +
                            ": it cannot be browsed");
    const std::filesystem::path folder = std::filesystem::path(masterPath).parent_path();
    std::filesystem::path path = folder / (upper(name) + ".ZOL");
    std::error_code ignored;
    // The name in capitals is tried first, then the one in small letters; with both in the folder
    // the first is opened.
    if (!std::filesystem::exists(path, ignored)) {
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (std::filesystem::exists(folder / (lower + ".zol"), ignored))
            path = folder / (lower + ".zol");
        else
            return fail(rc, fcb, bb::kNoFile, "no database " + path.string() + " for " + name);
    }
    auto open = std::make_unique<OpenFile>();
    open->masterPath = masterPath;
    open->readOnly = mode == 1;
    zoldb::Status status;
    open->zol = zoldb::Database::open(path.string(), open->readOnly, &*layout, status);
    if (!open->zol || !status) {
        // A changed layout and a busy database get a status of their own, since the user can do
        // something about them; other faults are reported as a file that cannot be opened.
        if (status.fault == zoldb::Fault::layoutChanged)
            return fail(rc, fcb, bb::kBadDescription,
                        "the database " + path.string() + " was made for another master: REBUILD it");
        if (status.fault == zoldb::Fault::busy)
            return fail(rc, fcb, bb::kLocked, "the database " + path.string() + " is being changed by another program");
        return fail(rc, fcb, bb::kNoFile, "the database " + path.string() + " cannot be opened: " + status.detail);
    }
    // Only a browser that may write takes the lock. One opened for reading therefore does not keep
    // others from saving.
    if (!open->readOnly) {
        open->zolLock = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (open->zolLock < 0)
            return fail(rc, fcb, bb::kReadOnly,
                        "the database " + path.string() + " cannot be opened for changes: " + std::strerror(errno));
        if (!lockDatabase(open->zolLock, F_RDLCK))
            return fail(rc, fcb, bb::kLocked, "the database " + path.string() + " is being saved by another browser");
    }
    const auto segments = master.segments();
    // The segments keep the layout's order, because their position is the number that the database
    // calls take.
    for (std::size_t s = 0; s < layout->segments.size(); ++s) {
        const zoldb::SegmentLayout& in = layout->segments[s];
        const schema::CMASTERSEGMENT* masterSegment = nullptr;
        // The layout knows names, kinds and parents; encryption, keys, MISSING and ACCEPT come
        // from the master's segment of the same name.
        for (const schema::CMASTERSEGMENT* segment : segments)
            if (upper(segment->GETSEGNAME()) == in.name)
                masterSegment = segment;
        Segment out;
        out.name = in.name;
        out.parent = in.parent;
        out.depth = in.parent < 0 ? 0 : open->segments[static_cast<std::size_t>(in.parent)].depth + 1;
        out.encrypted = masterSegment != nullptr && masterSegment->GETENCRYPTED() != 0;
        out.first = static_cast<int>(open->fields.size());
        const std::vector<const schema::CMASTERFIELD*> masterFields =
            masterSegment != nullptr ? masterSegment->fields() : std::vector<const schema::CMASTERFIELD*>{};
        int offset = 0;
        for (std::size_t c = 0; c < in.fields.size(); ++c) {
            const zoldb::FieldLayout& column = in.fields[c];
            Field f;
            f.name = column.name;
            f.usage = column.usage;
            f.segment = static_cast<int>(s);
            f.offset = offset;
            f.kind = column.kind;
            f.column = static_cast<int>(c);
            const ParsedFormat parsed = rtParseFormat(f.usage);
            f.type = parsed.type;
            // Numbers get room for a sign and a point beside their digits.
            f.length = std::max<int>(1, parsed.formatWidth) + (column.kind == zoldb::ColumnKind::text ? 0 : 2);
            for (const schema::CMASTERFIELD* described : masterFields)
                if (upper(described->GETNAME()) == f.name) {
                    f.missing = described->GETMISSING() != 0;
                    f.key = described->GETKEYED() != 0;
                    takeAccept(*described, f);
                }
            offset += f.length;
            open->fields.push_back(std::move(f));
        }
        out.last = static_cast<int>(open->fields.size()) - 1;
        out.length = offset;
        open->segments.push_back(std::move(out));
    }
    open->walks.resize(open->segments.size());
    // The handle is given out after everything has succeeded. On the failures above, the
    // unique_ptr closes what was opened and the control block stays without a file.
    const int32_t handle = nextHandle();
    openFiles()[handle] = std::move(open);
    fcb->setHandle(handle);
    done(rc, fcb);
    return 0;
}

int32_t openFile(int32_t* rc, BrowseFcb* fcb, int16_t mode)
{
    lastMessage().clear();
    // Opening over a used block would lose the handle of the file that it still holds.
    if (openOf(fcb) != nullptr)
        return fail(rc, fcb, bb::kBadRequest, "the control block has a file open already");
    const std::string name = fcbName(fcb);
    const auto masterPath = findMasterFile(name, masterSearchPath());
    if (!masterPath)
        return fail(rc, fcb, bb::kNoFile, "the master file " + name + " is not found");
    schema::CMASTERFILE master(*masterPath);
    if (master.GETERROR() != 0)
        return fail(rc, fcb, bb::kBadDescription,
                    "the master file " + name + " cannot be used: " + master.GETPARSEERRORMSG());
    const std::string suffix = upper(master.GETSUFFIX());
    if (suffix == "ZOL")
        return openDatabase(rc, fcb, mode, master, name, *masterPath);
    // A master without a SUFFIX is read as a fixed-format file.
    if (suffix != "FIX" && suffix != "COM" && !suffix.empty())
        return fail(rc, fcb, bb::kNotSupported,
                    "the data of " + name + " (SUFFIX=" + suffix +
                        ") cannot be browsed: only fixed-format and comma-delimited files and databases can");
    if (suffix == "COM") {
        int own = 0;
        // The same test by which describe tells the file's own segments from cross-referenced
        // ones.
        for (const schema::CMASTERSEGMENT* segment : master.segments())
            if (segment->GETSEGTYPECODE() < 5 || segment->GETCRFILE().empty())
                ++own;
        if (own > 1)
            return fail(rc, fcb, bb::kNotSupported,
                        "the comma-delimited data of " + name + " has more than one segment: it cannot be browsed");
    }
    auto open = std::make_unique<OpenFile>();
    open->masterPath = *masterPath;
    open->readOnly = mode == 1;
    const auto data = dataFilePath(name);
    if (!data)
        return fail(rc, fcb, bb::kNoFile, "no data file for " + name);
    auto file = std::make_unique<RecordFile>();
    std::string message;
    if (!file->open(*data, !open->readOnly, message))
        return fail(rc, fcb, message.find("another") != std::string::npos ? bb::kLocked : bb::kNoFile, message);
    // Must come before describe: the data file has to be number 0, and describe adds the
    // cross-referenced files behind it.
    open->files.push_back(std::move(file));
    int32_t status = 0;
    if (!describe(master, *open, status, message))
        return fail(rc, fcb, status, message);
    if (suffix == "COM")
        for (Segment& segment : open->segments)
            segment.comma = segment.comma || !segment.crossReference;
    // Can be done only after describe, which works out the offsets. Each comma-delimited file, a
    // cross-referenced one included, learns here where its values go.
    for (const Segment& segment : open->segments) {
        if (!segment.comma)
            continue;
        std::vector<std::pair<int, int>> layout;
        for (int f = segment.first; f <= segment.last; ++f)
            layout.emplace_back(open->fields[static_cast<std::size_t>(f)].offset,
                                open->fields[static_cast<std::size_t>(f)].length);
        open->files[static_cast<std::size_t>(segment.file)]->setCommaLayout(std::move(layout), segment.length);
    }
    open->walks.resize(open->segments.size());
    const int32_t handle = nextHandle();
    openFiles()[handle] = std::move(open);
    fcb->setHandle(handle);
    done(rc, fcb);
    return 0;
}

// The digits of an I8YYMD-style date text, checked; none when it is not a date of the format.
std::optional<std::string> dateDigits(std::string_view text, int width)
{
    // Separators may stand anywhere and are dropped; only the number of digits counts. With a
    // width of 4, 12/31 and 1231 both give 1231, while 1/31 has three digits and is refused.
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digits.push_back(c);
        else if (c != '/' && c != '-' && c != '.' && c != ' ')
            return std::nullopt;
    }
    if (static_cast<int>(digits.size()) != width)
        return std::nullopt;
    return digits;
}

// Whether a stored value is one the field's ACCEPT takes; a blank value of a field that may be
// missing always is.
bool accepted(const Field& field, const std::string& stored, std::string& message)
{
    const std::string value = trimmed(stored);
    if (field.accept < 0 || (value.empty() && field.missing))
        return true;
    if (field.accept == schema::CACCEPTS::LIST) {
        // A list is compared without regard to capitals.
        for (const std::string& item : field.values)
            if (upper(item) == upper(value))
                return true;
        return false;
    }
    if (field.accept == schema::CACCEPTS::RANGE) {
        // As numbers, 9 lies between 5 and 10; as texts it would not, since "9" sorts behind "10".
        // Text fields, and values or limits that are not numbers, are compared as texts.
        const auto number = storedNumber(value), low = storedNumber(field.from), high = storedNumber(field.to);
        if (number && low && high && field.type != 6)
            return *number >= *low && *number <= *high;
        return value >= field.from && value <= field.to;
    }
    // FIND: the value must be a value of the field in the other file's data.
    const auto masterPath = findMasterFile(field.findFile, masterSearchPath());
    const auto data = dataFilePath(field.findFile);
    if (!masterPath || !data) {
        message = "the file " + field.findFile + " that the values are found in is not there";
        return false;
    }
    schema::CMASTERFILE other(*masterPath);
    // The place of the field in the other file's root record is the sum of the widths before it.
    // Only the root segment is searched.
    int offset = 0, length = 0;
    bool found = false;
    const schema::CMASTERSEGMENT* root = other.GETERROR() == 0 ? other.rootSegment() : nullptr;
    const std::vector<const schema::CMASTERFIELD*> fields =
        root ? root->fields() : std::vector<const schema::CMASTERFIELD*>{};
    for (const schema::CMASTERFIELD* f : fields) {
        const auto actual = f->actualInfo();
        if (!actual)
            break;
        if (upper(f->GETNAME()) == field.findField) {
            length = actual->width;
            found = true;
            break;
        }
        offset += actual->width;
    }
    RecordFile file;
    if (!found || !file.open(*data, false, message))
        return false;
    std::string record;
    // Reads the other file from its start until the value is found, at each check. Capitals matter
    // here, unlike in a list.
    for (int64_t j = 0; file.record(j, record); ++j) {
        std::string key = record.size() > static_cast<std::size_t>(offset)
                              ? record.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length))
                              : std::string();
        if (trimmed(key) == value)
            return true;
    }
    return false;
}

}  // namespace

// A null pointer takes the hook away again.
void setBrowseSaveHook(SaveHook hook)
{
    saveHook() = hook;
}

// Counts for the data file alone. 0 for an unknown handle and for a database, which has no record
// files.
int64_t browseRecordsScanned(int32_t handle)
{
    const auto found = openFiles().find(handle);
    return found == openFiles().end() || found->second->files.empty() ? 0 : found->second->files[0]->scanned();
}

int64_t browseIndexMarks(int32_t handle)
{
    const auto found = openFiles().find(handle);
    return found == openFiles().end() || found->second->files.empty() ? 0 : found->second->files[0]->marks();
}

}  // namespace zolva::engine

using namespace zolva::engine;

extern "C" {

// Mode 1 opens for reading only, any other value for changes too. The outcome is in rc and in the
// control block, and the text of a failure in QMFMESSAGE.
void QMFOPN(int32_t* rc, BrowseFcb* fcb, int16_t mode)
{
    openFile(rc, fcb, mode);
}

void QMFCRT(int32_t* rc, BrowseFcb* fcb)
{
    lastMessage().clear();
    const std::string name = fcbName(fcb);
    // A slash would let the name choose another folder.
    if (name.empty() || name.find('/') != std::string::npos)
        return void(fail(rc, fcb, browseblock::kBadRequest, "no data file name"));
    // A database's master: a new empty database of its layout beside it.
    if (const auto masterPath = findMasterFile(name, masterSearchPath())) {
        zolva::schema::CMASTERFILE master(*masterPath);
        if (master.GETERROR() == 0 && upper(master.GETSUFFIX()) == "ZOL") {
            std::string error;
            const auto layout = zolva::zoldb::layoutOfMaster(master, error);
            if (!layout)
                return void(fail(rc, fcb, browseblock::kBadDescription,
                                 "the master file " + name + " cannot be used: " + error));
            const std::filesystem::path target =
                std::filesystem::path(*masterPath).parent_path() / (upper(name) + ".ZOL");
            std::error_code ignored;
            if (std::filesystem::exists(target, ignored))
                return void(fail(rc, fcb, browseblock::kExists, "the database " + target.string() + " exists already"));
            const zolva::zoldb::Status made = zolva::zoldb::Database::create(target.string(), *layout, false);
            if (!made)
                return void(fail(rc, fcb, browseblock::kWriteFailed,
                                 "cannot create the database " + target.string() + ": " + made.detail));
            return done(rc, fcb);
        }
    }
    std::string path;
    // Where a data file is already known for the name its path is used, and the creation below
    // then reports that it exists; otherwise the name with .FTM in the working folder.
    if (const auto found = dataFilePath(name)) {
        path = *found;
    } else {
        path = name + ".FTM";
    }
    // O_EXCL makes the call fail when the file is there, so an existing file is never emptied. The
    // new one is closed at once; it is opened for browsing with QMFOPN.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return void(fail(rc, fcb, errno == EEXIST ? browseblock::kExists : browseblock::kWriteFailed,
                         "cannot create " + path + ": " + std::strerror(errno)));
    ::close(fd);
    done(rc, fcb);
}

void QMFCLO(int32_t* rc, BrowseFcb* fcb)
{
    lastMessage().clear();
    const auto found = openFiles().find(fcb->handle());
    if (found == openFiles().end())
        return void(fail(rc, fcb, browseblock::kBadRequest, "no file is open"));
    // Destroying the entry closes the files and gives their locks back. The handle is then
    // cleared, so that the block can be used for another open.
    openFiles().erase(found);
    fcb->setHandle(0);
    done(rc, fcb);
}

// The one entry for walking and changing. A segment must be positioned before it is read, and its
// parent must have a current record. For an update or an include the new record is put with
// QMFPUTREC first.
void QMFINT(int32_t* rc, int16_t code, BrowseRequest* request, BrowseFcb* fcb)
{
    lastMessage().clear();
    OpenFile* open = openOf(fcb);
    if (open == nullptr)
        return void(fail(rc, fcb, browseblock::kBadRequest, "no file is open"));
    // The request counts segments from 1, while QMFGETREC, QMFPUTREC and the layout calls count
    // them from 0.
    const int s = request->get32(BrowseRequest::kSegment) - 1;
    if (s < 0 || s >= static_cast<int>(open->segments.size()))
        return void(fail(rc, fcb, browseblock::kBadRequest, "no segment " + std::to_string(s + 1)));
    if (open->segments[static_cast<std::size_t>(s)].encrypted)
        return void(fail(rc, fcb, browseblock::kEncrypted,
                         "the segment " + open->segments[static_cast<std::size_t>(s)].name + " is encrypted"));
    // Cleared first, because the routines below only ever set it.
    request->put32(BrowseRequest::kEnd, 0);
    std::string message;
    int32_t status = 0;
    switch (code) {
        case browseblock::kPositionFirst:
            status = positionFirst(*open, s, *request);
            break;
        case browseblock::kReadNext:
            status = readNext(*open, s, *request);
            break;
        case browseblock::kUpdate:
        case browseblock::kDelete:
        case browseblock::kInclude:
            request->put32(BrowseRequest::kTarget, 0);
            status = writeRequest(*open, code, s, *request, message);
            break;
        default:
            status = browseblock::kBadRequest;
            message = "no request " + std::to_string(code);
    }
    // A skip is good for one request, failed or not; left standing, it would make the next read
    // jump again.
    request->put32(BrowseRequest::kSkip, 0);
    // Some routines leave their text in the shared message instead of returning it, so that one is
    // used when message is empty.
    if (status != 0)
        return void(fail(rc, fcb, status, message.empty() ? lastMessage() : message));
    done(rc, fcb);
}

void QMFSCR(int32_t* rc, BrowseFcb* fcb, const BrowseScreen* screen, const char* values, int32_t valuesLength)
{
    lastMessage().clear();
    OpenFile* open = openOf(fcb);
    if (open == nullptr)
        return void(fail(rc, fcb, browseblock::kBadRequest, "no file is open"));
    // No screen means no tests. The walks are not moved here: their marks follow the new tests at
    // the next positionFirst.
    open->screen = screen ? *screen : BrowseScreen{};
    open->values.assign(values ? values : "", values ? static_cast<std::size_t>(std::max(0, valuesLength)) : 0);
    // Tests installed again (after a locate) find the marks made under them.
    std::string key(reinterpret_cast<const char*>(&open->screen), sizeof open->screen);
    key += open->values;
    const auto known =
        std::find_if(open->screens.begin(), open->screens.end(), [&](const auto& entry) { return entry.first == key; });
    if (known != open->screens.end()) {
        open->generation = known->second;
    } else {
        // A new set gets a number not used before in this file, so marks kept under an old number
        // cannot be taken for its own.
        open->generation = ++open->generations;
        open->screens.emplace_back(std::move(key), open->generation);
        // Four sets are remembered. One that was dropped gets a new number when it comes back, and
        // its marks are made anew.
        if (open->screens.size() > 4)
            open->screens.erase(open->screens.begin());
    }
    done(rc, fcb);
}

// Copies the current record of a segment, counted from 0. The result is the length copied, or 0
// with the buffer untouched when there is no current record.
int32_t QMFGETREC(const BrowseFcb* fcb, int16_t segment, void* buffer, int32_t length)
{
    OpenFile* open = openOf(fcb);
    if (open == nullptr || segment < 0 || segment >= static_cast<int>(open->segments.size()) || length <= 0)
        return 0;
    const Segment& s = open->segments[static_cast<std::size_t>(segment)];
    const Walk& walk = open->walks[static_cast<std::size_t>(segment)];
    std::string record;
    if (open->zol) {
        if (walk.current < 0 || walk.current >= static_cast<int64_t>(walk.rows.size()))
            return 0;
        record = walk.rows[static_cast<std::size_t>(walk.current)].text;
    } else if (walk.current < 0 || !open->files[static_cast<std::size_t>(s.file)]->record(walk.current, record)) {
        return 0;
    }
    // Filled up with blanks to at least the length asked for, so the copy does not read past the
    // record; a shorter length cuts it.
    record.resize(static_cast<std::size_t>(std::max(length, s.length)), ' ');
    std::memcpy(buffer, record.data(), static_cast<std::size_t>(length));
    return length;
}

// Only keeps a copy of the record; nothing reaches the file until QMFINT asks for an update or an
// include.
int32_t QMFPUTREC(BrowseFcb* fcb, int16_t segment, const void* record, int32_t length)
{
    OpenFile* open = openOf(fcb);
    if (open == nullptr || segment < 0 || segment >= static_cast<int>(open->segments.size()) || length <= 0)
        return 0;
    open->walks[static_cast<std::size_t>(segment)].line.assign(static_cast<const char*>(record),
                                                               static_cast<std::size_t>(length));
    return length;
}

int32_t QMFCOUNTS(const BrowseFcb* fcb, int16_t* fields, int16_t* segments)
{
    OpenFile* open = openOf(fcb);
    if (open == nullptr)
        return 0;
    *fields = static_cast<int16_t>(open->fields.size());
    *segments = static_cast<int16_t>(open->segments.size());
    return 1;
}

// Gives one field by its number in the whole file, counted from 0 across the segments. The result
// is 0, with out untouched, for a number that does not exist.
int32_t QMFFIELD(const BrowseFcb* fcb, int16_t field, BrowseFieldLayout* out)
{
    OpenFile* open = openOf(fcb);
    if (open == nullptr || field < 0 || field >= static_cast<int>(open->fields.size()))
        return 0;
    const auto& f = open->fields[static_cast<std::size_t>(field)];
    // The zeros matter to the strncpy calls below: they copy one byte less than the room, so the
    // last byte stays 0 and ends a name that was cut.
    std::memset(out, 0, sizeof *out);
    out->segment = static_cast<int16_t>(f.segment);
    out->offset = static_cast<int16_t>(f.offset);
    out->length = static_cast<int16_t>(f.length);
    out->type = static_cast<int16_t>(f.type);
    out->missing = f.missing ? 1 : 0;
    out->key = f.key ? 1 : 0;
    std::strncpy(out->format, f.usage.c_str(), sizeof out->format - 1);
    std::strncpy(out->name, f.name.c_str(), sizeof out->name - 1);
    return 1;
}

// The layout of one segment: parent is -1 for a root, and the field numbers are those that
// QMFFIELD takes. Cross-referenced segments are marked read-only.
int32_t QMFSEGMENT(const BrowseFcb* fcb, int16_t segment, BrowseSegmentLayout* out)
{
    OpenFile* open = openOf(fcb);
    if (open == nullptr || segment < 0 || segment >= static_cast<int>(open->segments.size()))
        return 0;
    const auto& s = open->segments[static_cast<std::size_t>(segment)];
    std::memset(out, 0, sizeof *out);
    out->parent = static_cast<int16_t>(s.parent);
    out->firstField = static_cast<int16_t>(s.first);
    out->lastField = static_cast<int16_t>(s.last);
    out->length = static_cast<int16_t>(s.length);
    out->readOnly = s.crossReference ? 1 : 0;
    out->encrypted = s.encrypted ? 1 : 0;
    std::strncpy(out->name, s.name.c_str(), sizeof out->name - 1);
    return 1;
}

// How many records the segment has under its parent as far as is known, without reading on. After
// ordinal 41 with the end not yet met the answer is 42 and complete is 0.
int32_t QMFCOUNT(const BrowseFcb* fcb, int16_t segment, int32_t* complete)
{
    OpenFile* open = openOf(fcb);
    if (open == nullptr || segment < 0 || segment >= static_cast<int>(open->segments.size()))
        return 0;
    const Walk& walk = open->walks[static_cast<std::size_t>(segment)];
    *complete = walk.count >= 0 ? 1 : 0;
    const int64_t known = walk.count >= 0 ? walk.count : std::max<int64_t>(walk.ordinal + 1, 0);
    return static_cast<int32_t>(std::min<int64_t>(known, INT32_MAX));
}

// Unlike QMFCOUNT this may read the file: after other tests were installed it counts the current
// record's number anew. It answers -1 when there is no current record or the tests hide it.
int32_t QMFORDINAL(BrowseFcb* fcb, int16_t segment)
{
    OpenFile* open = openOf(fcb);
    if (open == nullptr || segment < 0 || segment >= static_cast<int>(open->segments.size()))
        return -1;
    return ordinalOfCurrent(*open, segment);
}

// 1 when the field's ACCEPT takes the value, else 0. A reason, where there is one, is left for
// QMFMESSAGE.
int32_t ZOLFIELDVALIDATION(BrowseFcb* fcb, int16_t field, const void* value, int32_t length)
{
    lastMessage().clear();
    OpenFile* open = openOf(fcb);
    if (open == nullptr || field < 0 || field >= static_cast<int>(open->fields.size()) || length < 0)
        return 0;
    return accepted(open->fields[static_cast<std::size_t>(field)],
                    std::string(static_cast<const char*>(value), static_cast<std::size_t>(length)), lastMessage())
               ? 1
               : 0;
}

// For calling with index 0, 1, 2 and so on until it returns 0: the items of a list, or the low and
// then the high end of a range. A FIND gives nothing, as its values are in another file.
int32_t ZOLACCEPTNEXT(const BrowseFcb* fcb, int16_t field, int32_t index, char* out, int32_t outSize, int32_t* kind)
{
    OpenFile* open = openOf(fcb);
    if (open == nullptr || field < 0 || field >= static_cast<int>(open->fields.size()) || outSize <= 0)
        return 0;
    const Field& f = open->fields[static_cast<std::size_t>(field)];
    std::string value;
    if (f.accept == zolva::schema::CACCEPTS::LIST && index >= 0 && index < static_cast<int32_t>(f.values.size()))
        value = f.values[static_cast<std::size_t>(index)];
    else if (f.accept == zolva::schema::CACCEPTS::RANGE && (index == 0 || index == 1))
        value = index == 0 ? f.from : f.to;
    else
        return 0;
    *kind = f.accept == zolva::schema::CACCEPTS::RANGE ? 14 : 0;
    // One byte is kept for the closing zero, so a longer value is cut.
    const auto n = std::min<std::size_t>(value.size(), static_cast<std::size_t>(outSize - 1));
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return static_cast<int32_t>(n);
}

const char* QMFMESSAGE(const BrowseFcb*)
{
    return lastMessage().c_str();
}

// The pointer is into the open file's own data and lasts until that file is closed.
const char* QMFMASTER(const BrowseFcb* fcb)
{
    const OpenFile* open = openOf(fcb);
    return open != nullptr ? open->masterPath.c_str() : "";
}

// Shows a stored text in the field's format: it is read as a number, put into the internal form
// the format calls for and edited by formatFieldValue. The result is the length written, without
// the closing zero.
int32_t PFCV(const void* value, int32_t length, const char* format, int32_t missing, char* out, int32_t outSize)
{
    if (outSize <= 0)
        return 0;
    std::string usage = format ? format : "";
    // The format may come in parentheses; one at each end is taken off.
    if (!usage.empty() && usage.front() == '(')
        usage.erase(0, 1);
    if (!usage.empty() && usage.back() == ')')
        usage.pop_back();
    const std::string stored(static_cast<const char*>(value), static_cast<std::size_t>(std::max(0, length)));
    const ParsedFormat parsed = rtParseFormat(usage);
    std::string text;
    const std::string bare = trimmed(stored);
    if (parsed.type == 6 || parsed.type <= 0) {
        text = stored;
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
    } else if (bare.empty() && missing) {
        text = ".";
    } else if (const auto number = storedNumber(stored); !number) {
        text = bare;  // not a number: shown as the file holds it
    } else {
        // At least 8 bytes, so that the copy of a double in the last branch always fits.
        std::vector<std::byte> internal(static_cast<std::size_t>(std::max<int16_t>(parsed.internalLength, 8)));
        if (parsed.type == 1) {
            const auto n = static_cast<int32_t>(std::llround(*number));
            std::memcpy(internal.data(), &n, sizeof n);
        } else if (parsed.type == 2) {
            const auto f = static_cast<float>(*number);
            std::memcpy(internal.data(), &f, sizeof f);
        } else if (parsed.type == 4) {
            // A packed number is held as a whole number with its decimals shifted in: 12.5 with
            // two decimals becomes 1250.
            const auto scaled = static_cast<PackedInteger>(std::llround(*number * std::pow(10.0, parsed.decimals)));
            internal.resize(static_cast<std::size_t>(parsed.internalLength));
            packedFromInteger(scaled, internal);
        } else {
            const double d = *number;
            std::memcpy(internal.data(), &d, sizeof d);
        }
        text = trimmed(formatFieldValue(usage, internal));
        if (text.empty())
            text = bare;
    }
    const auto n = static_cast<int32_t>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(outSize - 1)));
    std::memcpy(out, text.data(), static_cast<std::size_t>(n));
    out[n] = '\0';
    return n;
}

// The way back from PFCV: typed text to the field's stored form. It returns 0 when stored, 1 for a
// missing text or length, 2 for too long, 3 for a value not of the format and 4 for a type it does
// not handle. The destination is written only with 0.
int32_t PCHARC(const char* text, void* destination, int32_t, int32_t length, const char* format, int32_t missing)
{
    if (length <= 0 || text == nullptr)
        return 1;
    const std::string usage = format ? format : "";
    const ParsedFormat parsed = rtParseFormat(usage);
    const std::string typed = text;
    std::string out;
    const std::string bare = trimmed(typed);
    if (parsed.type == 6) {
        std::string value = typed;
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        // Trailing blanks are taken off first, so only real content can be too long.
        if (static_cast<int32_t>(value.size()) > length)
            return 2;
        out = value;
    } else if (bare.empty() || (missing && bare == ".")) {
        out.clear();  // missing or empty: written blank
    } else if (parsed.isDate()) {
        const auto digits = dateDigits(bare, parsed.formatWidth);
        if (!digits)
            return 3;
        out = *digits;
        const int lengthDigits = static_cast<int>(digits->size());
        // In eight or more digits the last four are taken as month and day. The day is checked
        // against 31 alone, whatever the month.
        if (lengthDigits >= 8) {
            const int month = std::atoi(digits->substr(static_cast<std::size_t>(lengthDigits - 4), 2).c_str());
            const int day = std::atoi(digits->substr(static_cast<std::size_t>(lengthDigits - 2), 2).c_str());
            if (month < 1 || month > 12 || day < 1 || day > 31)
                return 3;
        }
    } else if (parsed.type >= 1 && parsed.type <= 5) {
        std::string plain;
        // Commas, dollar signs and blanks are only editing: $1,234.50 is read as 1234.50.
        for (const char c : bare)
            if (c != ',' && c != '$' && c != ' ')
                plain.push_back(c);
        char* end = nullptr;
        const double number = std::strtod(plain.c_str(), &end);
        if (plain.empty() || end == plain.c_str() || *end != '\0' || !std::isfinite(number))
            return 3;
        const int decimals = parsed.type == 1 ? 0 : parsed.decimals;
        // An integer field takes no fraction: 12.0 passes and 12.5 is refused rather than rounded.
        if (parsed.type == 1 && std::floor(number) != number)
            return 3;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, number);
        out = buffer;
        // The digits the USAGE allows.
        int digits = 0;
        // Counts the digits after rounding to the format's decimals, without sign and point:
        // 1234.5 with two decimals is 1234.50 and has six, too many for a width of 5.
        for (const char c : out)
            digits += (c >= '0' && c <= '9') ? 1 : 0;
        if (digits > std::max<int>(parsed.formatWidth, 1))
            return 2;
        if (static_cast<int32_t>(out.size()) > length)
            return 2;
        // Numbers are stored right-aligned; the length check above keeps this difference from
        // going below zero.
        out.insert(0, static_cast<std::size_t>(length) - out.size(), ' ');
    } else {
        return 4;
    }
    out.resize(static_cast<std::size_t>(length), ' ');
    std::memcpy(destination, out.data(), static_cast<std::size_t>(length));
    return 0;
}

}  // extern "C"
