// The engine's record reader: reads the request's fixed-format or comma-delimited data file as
// the retrieval program describes it and hands each record to the retrieval loop.
#include "platform/engine/message_numbers.h"
#include "platform/engine/record_reader.h"

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forlab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/xrftab.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/data_files.h"
#include "platform/engine/database_files.h"
#include "platform/engine/engine_commands.h"
#include "platform/engine/join_list.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_values.h"
#include "platform/engine/screening.h"
#include "platform/win/names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace zolva::engine {

namespace {

constexpr int32_t kMaxSegments = SEGTAB::kMaxSegments;
// Malformed records reported one by one; the rest are counted at the end of the file.
constexpr int64_t kReportedRecords = 10;
constexpr size_t kReadChunk = 1 << 20;
// How far the reader looks for a record's line end before it cuts the record at its length.
constexpr size_t kLineEndLookAhead = 1 << 16;

// One field to convert: where its stored value lies and where its internal value goes.
struct FieldPlan {
    int32_t field = 0;
    int32_t position = 0;      // byte position in the record (fixed files)
    int32_t column = 0;        // 0-based value number (comma-delimited files)
    int32_t storedLength = 0;  // ACTUAL length
    int32_t storedType = 0;
    int32_t dataType = 0;  // internal type
    int32_t internalLength = 0;
    int32_t valueOffset = 0;
    int32_t lengthFlags = 0;
    int32_t decimals = 0;
    int16_t dateCode = 0;
    bool mayBeMissing = false;
    // How the stored value becomes the internal one, decided when the plan is made: integer
    // and decimal are text read into an int32 or a double, tried by a reader of the usual
    // numbers before the general conversion; packed is text read into a packed slot of up to 8
    // bytes the same way.
    enum class Kind : uint8_t { text, alpha, binary, integer, decimal, packed } kind = Kind::text;
};

struct CrossFile {
    std::unordered_map<std::string, std::string> records;  // key bytes -> record
    int32_t hostPosition = 0;
    int32_t hostLength = 0;
    int32_t hostColumn = -1;   // the host field's column when the host file is comma-delimited
    int32_t hostField = 0;     // the host field, whose value a database instance gives
    int32_t targetLength = 0;  // the stored length of the keys in the cross-referenced file
    // A cross-referenced database: its instance of a key is found through the index of the
    // target field in its root segment, one look-up per host instance.
    std::unique_ptr<zoldb::Database> database;
    int32_t targetColumn = -1;
    zoldb::ColumnKind targetKind = zoldb::ColumnKind::text;
    std::unique_ptr<zoldb::Database::Reader> found;  // the instance of the last look-up
    std::vector<bool> wanted;                        // the database segments a look-up reads: the root, linked ones
    // A linked segment (KL) of a cross-referenced database: the instances of its database
    // segment under its parent's instance, read on from that instance's look-up.
    int linkedSegment = -1;
    // A joined file: its key is the value of up to four fields on each side (keyPart), and a
    // multiple join keeps every record of a key, in file order.
    bool joined = false;
    bool multiple = false;
    std::vector<FieldPlan> hostKeys;
    std::vector<bool> hostComputed;  // the host key field is a DEFINE field: its value is at hand
    std::unordered_map<std::string, std::vector<std::string>> many;
    std::vector<std::byte> scratch;
    // A comma-delimited joined file: its kept records are split again when one is taken.
    bool comma = false;
    std::vector<std::string_view> columns;
    std::string unquoted;
};

struct SegmentPlan {
    bool present = false;    // the program names the segment
    bool retrieved = false;  // its records are handed to the loop
    bool screened = false;   // the program asks for its screening tests
    bool tested = false;     // the segment has a screening chain
    ArenaOffset chain = 0;   // its computed-field chain (SEGTAB +36)
    bool cross = false;      // a cross-referenced segment of another file
    int32_t parent = 0;
    std::string tag;  // record-type bytes (hierarchical fixed files)
    int32_t tagPosition = 0;
    std::vector<FieldPlan> fields;
    std::vector<int32_t> crossChildren;
    std::unique_ptr<CrossFile> crossFile;
    bool ok = false;  // the last record of the segment was taken
    // A multiple join: the joined records of the host's current record, and the next to take.
    const std::vector<std::string>* matches = nullptr;
    size_t nextMatch = 0;
};

// Where the next byte of a kind lies in the read buffer, so that each byte is looked at once
// however the line ends fall: at when found, else nothing of that kind before searchedTo.
struct ByteScan {
    size_t at = 0;
    bool found = false;
    size_t searchedTo = 0;
};

struct Reader {
    bool planned = false;
    bool ended = false;
    bool failed = false;
    int fd = -1;
    std::string path;
    std::vector<char> buffer;
    size_t begin = 0;
    size_t end = 0;
    bool atEof = false;
    ByteScan lineFeed;
    ByteScan carriageReturn;
    // A record is cut at recordCap bytes when no line end comes within lookAhead of its start
    // (reported, unless fixedRecords: RECFM F with an LRECL, records that need no line end),
    // or, with an LRECL given (cutLongLines), when its line is longer.
    size_t recordCap = kLineEndLookAhead;
    size_t lookAhead = kLineEndLookAhead;
    bool cutLongLines = false;
    bool fixedRecords = false;
    bool sawLineEnd = false;
    bool lastCut = false;  // the record nextLine gave was cut
    int64_t cut = 0;
    int64_t number = 0;
    int64_t refused = 0;
    int32_t usePosition = 0;
    bool comma = false;
    int32_t segmentCount = 0;
    int32_t ownSegments = 0;  // the segments of the file itself, without cross-referenced ones
    int32_t rootUseEntry = 0;
    int32_t pendingHost = 0;  // the segment whose multiple joins have records left
    // A database instance whose linked cross-referenced segment has instances left: the host
    // segment, the cross-referenced one and the linked one.
    std::array<int32_t, 3> pendingLinked{};
    std::vector<SegmentPlan> segments;  // index = segment number
    // The blocks read for every record, taken once a request (the arena never moves).
    TSTBLK status;
    RETCNT counts;
    std::byte* forval = nullptr;
    std::vector<std::string_view> columns;
    std::string unquoted;  // the values of a comma-delimited record with quotes removed
    // A ZOLVA database: its instances depth first in place of the file's records.
    bool native = false;
    std::unique_ptr<zoldb::Database> database;
    std::unique_ptr<zoldb::Database::Reader> instances;
};

[[gnu::always_inline]] inline Reader& reader()
{
    static Reader r;
    return r;
}

void closeFile(Reader& r)
{
    r.instances.reset();
    r.database.reset();
    if (r.fd >= 0)
        ::close(r.fd);
    r.fd = -1;
    r.begin = r.end = 0;
    r.atEof = false;
    r.sawLineEnd = false;
    r.lineFeed = r.carriageReturn = ByteScan{};
}

void setEndOfData(TSTBLK t)
{
    std::fill(t.pathMask().begin(), t.pathMask().end(), std::byte{0});
    t.setSegment(0);
}

void failRequest(int32_t message, std::string_view insert)
{
    rtMessage(message, insert);
    engineBlock<REQSTS>().setErrorByte(1);
    Reader& r = reader();
    r.failed = true;
    r.ended = true;
    closeFile(r);
}

void reportRecord(int32_t message, std::string_view detail = {})
{
    Reader& r = reader();
    ++r.refused;
    if (r.refused <= kReportedRecords) {
        std::string insert = std::to_string(r.number);
        if (!detail.empty())
            insert += ", FIELD " + std::string(detail);
        rtMessage(message, insert);
    }
}

// The position of the next byte c at or after r.begin; npos when the buffer holds none.
[[gnu::always_inline]] inline size_t findByte(Reader& r, ByteScan& scan, char c)
{
    if (scan.found && scan.at >= r.begin)
        return scan.at;
    const size_t from = std::max(scan.searchedTo, r.begin);
    const void* at = from < r.end ? std::memchr(r.buffer.data() + from, c, r.end - from) : nullptr;
    if (at == nullptr) {
        scan.found = false;
        scan.searchedTo = r.end;
        return std::string_view::npos;
    }
    scan.at = static_cast<size_t>(static_cast<const char*>(at) - r.buffer.data());
    scan.found = true;
    scan.searchedTo = scan.at + 1;
    return scan.at;
}

// The buffer's bytes moved down by shift.
void shiftScan(ByteScan& scan, size_t shift)
{
    if (scan.found && scan.at >= shift) {
        scan.at -= shift;
    } else {
        scan.found = false;
    }
    scan.searchedTo = scan.searchedTo >= shift ? scan.searchedTo - shift : 0;
}

// Takes the record [r.begin, r.begin + length) and moves on to next.
void takeRecord(Reader& r, std::string_view& line, size_t length, size_t next)
{
    line = std::string_view(r.buffer.data() + r.begin, length);
    r.begin = next;
}

// The next record of the file without its line end (LF, CR LF or a lone CR); false at the end
// of the file. A record is never longer than the reader's cap (see Reader).
bool nextLine(Reader& r, std::string_view& line)
{
    r.lastCut = false;
    for (;;) {
        const char* data = r.buffer.data();
        const size_t available = r.end - r.begin;
        // Fixed records (RECFM F with an LRECL) are the record length each, whatever bytes they
        // hold: a binary value may hold the byte of a line end.
        if (r.fixedRecords && (available >= r.recordCap || (r.atEof && available > 0))) {
            takeRecord(r, line, std::min(available, r.recordCap), r.begin + std::min(available, r.recordCap));
            return true;
        }
        const size_t lf = r.fixedRecords ? std::string_view::npos : findByte(r, r.lineFeed, '\n');
        const size_t cr = r.fixedRecords ? std::string_view::npos : findByte(r, r.carriageReturn, '\r');
        const size_t stop = std::min(lf, cr);
        const bool waitForLf = stop == cr && cr + 1 == r.end && !r.atEof;  // CR LF split by a read
        const bool near = stop != std::string_view::npos && stop - r.begin <= r.lookAhead;
        if (near && !waitForLf) {
            const size_t next = stop == cr && cr + 1 < r.end && data[cr + 1] == '\n' ? cr + 2 : stop + 1;
            size_t length = stop - r.begin;
            if (r.cutLongLines && length > r.recordCap) {
                length = r.recordCap;
                r.lastCut = true;
            }
            takeRecord(r, line, length, next);
            r.sawLineEnd = true;
            return true;
        }
        // A file without any line end is read as records of the record length up to its end.
        if (!near && (available > r.lookAhead || (r.atEof && !r.sawLineEnd && available > r.recordCap))) {
            // No line end near: the record is cut at its length and the rest read as records
            // (which is the fixed format of RECFM F with an LRECL).
            takeRecord(r, line, r.recordCap, r.begin + r.recordCap);
            r.lastCut = !r.fixedRecords;
            return true;
        }
        if (r.atEof) {
            if (available == 0)
                return false;
            size_t length = available;
            if (r.cutLongLines && length > r.recordCap) {
                length = r.recordCap;
                r.lastCut = true;
            }
            takeRecord(r, line, length, r.end);
            return true;
        }
        // Keep the partial record and fill the rest of the buffer.
        if (r.begin > 0) {
            std::memmove(r.buffer.data(), data + r.begin, available);
            shiftScan(r.lineFeed, r.begin);
            shiftScan(r.carriageReturn, r.begin);
            r.begin = 0;
            r.end = available;
        }
        if (r.end == r.buffer.size())
            r.buffer.resize(r.buffer.size() * 2);
        const ssize_t got = ::read(r.fd, r.buffer.data() + r.end, r.buffer.size() - r.end);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failRequest(msg::kDataFileReadError, r.path);
            return false;
        }
        if (got == 0)
            r.atEof = true;
        r.end += static_cast<size_t>(got);
    }
}

// Splits a comma-delimited record into its values, views into the line or, where values are
// quoted, into unquoted; false when a quote is not closed.
bool splitValues(std::string_view line, std::vector<std::string_view>& columns, std::string& unquoted)
{
    columns.clear();
    unquoted.clear();
    if (line.find('"') == std::string_view::npos) {
        size_t at = 0;
        for (;;) {
            const size_t comma = line.find(',', at);
            columns.push_back(win::trimBlanks(line.substr(at, comma - at)));
            if (comma == std::string_view::npos)
                return true;
            at = comma + 1;
        }
    }
    // Quoted values: collect them into one text, then take views into it.
    std::vector<std::pair<size_t, size_t>> spans;
    unquoted.reserve(line.size());
    size_t at = 0;
    for (;;) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        const size_t first = unquoted.size();
        if (at < line.size() && line[at] == '"') {
            ++at;
            bool closed = false;
            while (at < line.size()) {
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        unquoted += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    closed = true;
                    break;
                }
                unquoted += line[at++];
            }
            if (!closed)
                return false;
            while (at < line.size() && line[at] != ',')
                ++at;
            spans.emplace_back(first, unquoted.size() - first);
        } else {
            const size_t comma = line.find(',', at);
            const std::string_view value = win::trimBlanks(line.substr(at, comma - at));
            unquoted.append(value);
            spans.emplace_back(first, value.size());
            at = comma == std::string_view::npos ? line.size() : comma;
        }
        if (at >= line.size())
            break;
        ++at;  // the comma
    }
    for (const auto& [first, length] : spans)
        columns.push_back(std::string_view(unquoted).substr(first, length));
    return true;
}

// Splits a record of the request's comma-delimited file into r.columns.
bool splitColumns(Reader& r, std::string_view line)
{
    return splitValues(line, r.columns, r.unquoted);
}

// The number of spaces a text starts with, eight at a time while it can (numbers in fixed
// columns are mostly right-aligned behind spaces).
size_t leadingSpaces(std::string_view text)
{
    static_assert(std::endian::native == std::endian::little);
    // A word's bytes in memory order are its low bytes first on the little-endian hosts the
    // engine runs on, so the first byte that is not a space is the lowest non-zero one.
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        if (w != 0x2020202020202020ull)
            return i + static_cast<size_t>(std::countr_zero(w ^ 0x2020202020202020ull) / 8);
    }
    if (i + 4 <= text.size()) {
        uint32_t w;
        std::memcpy(&w, text.data() + i, 4);
        if (w != 0x20202020u)
            return i + static_cast<size_t>(std::countr_zero(w ^ 0x20202020u) / 8);
        i += 4;
    }
    while (i < text.size() && text[i] == ' ')
        ++i;
    return i;
}

// The text without the blanks and tabs around it.
[[gnu::always_inline]] inline std::string_view trimmed(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && win::isBlank(text[b]))
        ++b;
    while (e > b && win::isBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// Fast readings of the usual numbers: [blanks][sign]digits[.digits][blanks].
bool readInteger(std::string_view text, int32_t& out)
{
    text = trimmed(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size() || text.size() - i > 10)
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool readDecimal(std::string_view text, double& out)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    text = trimmed(text);
    const size_t n = text.size();
    size_t i = 0;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Unsigned, so that a run of too many digits wraps harmlessly before it is refused.
    uint64_t mantissa = 0;
    const size_t first = i;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        mantissa = mantissa * 10 + static_cast<uint64_t>(text[i++] - '0');
    size_t digits = i - first;
    size_t scale = 0;
    if (i < n && text[i] == '.') {
        const size_t point = ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            mantissa = mantissa * 10 + static_cast<uint64_t>(text[i++] - '0');
        scale = i - point;
        digits += scale;
    }
    if (i != n || digits == 0 || digits > 15)
        return false;
    // Both are exact doubles, so the quotient is the correctly rounded value.
    double v = static_cast<double>(mantissa) / kPowers[scale];
    out = negative ? -v : v;
    return true;
}

int32_t daysInMonth(int32_t year, int32_t month)
{
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return kDays[month - 1];
}

// Whether the digits of a date held as a number name a real day; 0 is the empty date.
bool validDate(int32_t value, int16_t code)
{
    if (value == 0)
        return true;
    if (value < 0)
        return false;
    int32_t y = 0, m = 0, d = 0;
    switch (code) {
        case kDateYYMD:
            y = value / 10000;
            m = value / 100 % 100;
            d = value % 100;
            break;
        case kDateYMD:
            y = 1900 + value / 10000;
            m = value / 100 % 100;
            d = value % 100;
            break;
        case kDateMDYY:
            m = value / 1000000;
            d = value / 10000 % 100;
            y = value % 10000;
            break;
        case kDateDMYY:
            d = value / 1000000;
            m = value / 10000 % 100;
            y = value % 10000;
            break;
        case kDateMDY:
            m = value / 10000;
            d = value / 100 % 100;
            y = 1900 + value % 100;
            break;
        case kDateDMY:
            d = value / 10000;
            m = value / 100 % 100;
            y = 1900 + value % 100;
            break;
        case kDateYYDM:
            y = value / 10000;
            d = value / 100 % 100;
            m = value % 100;
            break;
        case kDateYDM:
            y = 1900 + value / 10000;
            d = value / 100 % 100;
            m = value % 100;
            break;
        default:
            return true;
    }
    return m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

enum class Conversion { ok, badNumber, badDate };

// The text of a number in a fixed column without the blanks around it; empty when it is all
// blanks. Spaces are skipped eight at a time first.
[[gnu::always_inline]] inline std::string_view numberText(std::string_view text)
{
    size_t b = leadingSpaces(text);
    size_t e = text.size();
    while (b < e && win::isBlank(text[b]))
        ++b;
    while (e > b && win::isBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// What readInteger reads from a text that is not all spaces, in one pass: false when it is not
// a usual integer (the general conversion then decides).
[[gnu::always_inline]] inline bool quickInteger(std::string_view stored, int32_t& out)
{
    const std::string_view text = numberText(stored);
    size_t i = 0;
    const size_t n = text.size();
    if (n == 0)
        return false;
    const bool negative = text[0] == '-';
    if (negative || text[0] == '+')
        ++i;
    if (i == n || n - i > 10)
        return false;
    int64_t v = 0;
    for (; i < n; ++i) {
        const auto d = static_cast<unsigned>(static_cast<unsigned char>(text[i])) - '0';
        if (d > 9)
            return false;
        v = v * 10 + d;
    }
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

// What readDecimal reads from a text that is not all spaces, in one pass.
[[gnu::always_inline]] inline bool quickDecimal(std::string_view stored, double& out)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    const std::string_view text = numberText(stored);
    const size_t n = text.size();
    if (n == 0)
        return false;
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative || text[0] == '+')
        ++i;
    uint64_t mantissa = 0;
    const size_t first = i;
    for (; i < n; ++i) {
        const auto d = static_cast<unsigned>(static_cast<unsigned char>(text[i])) - '0';
        if (d > 9)
            break;
        mantissa = mantissa * 10 + d;
    }
    size_t digits = i - first;
    size_t scale = 0;
    if (i < n && text[i] == '.') {
        const size_t point = ++i;
        for (; i < n; ++i) {
            const auto d = static_cast<unsigned>(static_cast<unsigned char>(text[i])) - '0';
            if (d > 9)
                break;
            mantissa = mantissa * 10 + d;
        }
        scale = i - point;
        digits += scale;
    }
    if (i != n || digits == 0 || digits > 15)
        return false;
    const double v = static_cast<double>(mantissa) / kPowers[scale];
    out = negative ? -v : v;
    return true;
}

// A plain decimal number ([sign] digits [. digits], blanks after it) into a packed slot at the
// given scale, its digits placed as nibbles; false, the slot untouched, for any other text (the
// general conversion answers those) and for a value the slot cannot hold.
bool readPacked(std::string_view text, int32_t decimals, std::byte* slot, size_t length)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const size_t n = text.size();
    if (n == 0 || decimals < 0 || decimals > 31)
        return false;
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative || text[0] == '+')
        ++i;
    const auto digitAt = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(text[at])) - '0' <= 9;
    };
    const size_t intStart = i;
    while (i < n && digitAt(i))
        ++i;
    const size_t intEnd = i;
    size_t fracStart = i, fracEnd = i;
    if (i < n && text[i] == '.') {
        fracStart = ++i;
        while (i < n && digitAt(i))
            ++i;
        fracEnd = i;
    }
    const size_t fraction = fracEnd - fracStart;
    if (i != n || (intEnd == intStart && fraction == 0) || fraction > static_cast<size_t>(decimals))
        return false;
    // Digits from the first that is not zero, with the zeros that fill the scale.
    size_t first = intStart;
    while (first < fracEnd && (first == intEnd || text[first] == '0'))
        ++first;
    const size_t pad = static_cast<size_t>(decimals) - fraction;
    const bool point = fracStart != intEnd;
    const size_t significant = first == fracEnd ? 0 : fracEnd - first - (point && first < intEnd ? 1 : 0) + pad;
    const size_t nibbles = 2 * length;
    if (significant > nibbles - 1)
        return false;
    std::memset(slot, 0, length);
    size_t nibble = 0;
    const auto put = [&](unsigned v) {
        if (nibble < nibbles)
            slot[length - 1 - nibble / 2] |= std::byte{static_cast<unsigned char>(nibble % 2 == 0 ? v : v << 4)};
        ++nibble;
    };
    put(negative && significant > 0 ? 0xD : 0xC);
    nibble += pad;
    for (size_t j = fracEnd; j > fracStart; --j)
        put(static_cast<unsigned>(text[j - 1] - '0'));
    for (size_t j = intEnd; j > intStart && nibble < nibbles; --j)
        put(static_cast<unsigned>(text[j - 1] - '0'));
    return true;
}

// What readPacked gives for a text that is not all spaces and a slot of up to 8 bytes, in one
// pass: the digits gathered as the nibbles of one word, stored with one copy. False, the slot
// untouched, for any other text (the general conversion then decides).
[[gnu::always_inline]] inline bool quickPacked(std::string_view stored, int32_t decimals, std::byte* slot,
                                               size_t length)
{
    std::string_view text = stored.substr(leadingSpaces(stored));
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const size_t n = text.size();
    if (n == 0 || decimals < 0 || decimals > 31 || length < 1 || length > 8)
        return false;
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative || text[0] == '+')
        ++i;
    // At most 15 digits in all (leading zeros too), so that every nibble stays in the word.
    if (n - i > 16)
        return false;
    uint64_t nibbles = 0;
    size_t digits = 0;
    size_t point = SIZE_MAX;  // digits before the point
    for (; i < n; ++i) {
        const auto d = static_cast<unsigned>(static_cast<unsigned char>(text[i])) - '0';
        if (d <= 9) {
            nibbles = nibbles << 4 | d;
            ++digits;
        } else if (text[i] == '.' && point == SIZE_MAX) {
            point = digits;
        } else {
            return false;
        }
    }
    const size_t fraction = point == SIZE_MAX ? 0 : digits - point;
    if (digits == 0 || digits > 15 || fraction > static_cast<size_t>(decimals))
        return false;
    const size_t pad = static_cast<size_t>(decimals) - fraction;
    // Digits from the first that is not zero, and the zeros that fill the scale.
    const size_t significant = nibbles == 0 ? 0 : static_cast<size_t>(64 - std::countl_zero(nibbles) + 3) / 4 + pad;
    if (significant > 2 * length - 1)
        return false;
    if (significant > 0)
        nibbles <<= 4 * pad;
    const uint64_t word = __builtin_bswap64(nibbles << 4 | (negative && significant > 0 ? 0xD : 0xC));
    std::memcpy(slot, reinterpret_cast<const std::byte*>(&word) + (8 - length), length);
    return true;
}

// Copies n bytes of a record's text into a value slot; short copies without a library call.
[[gnu::always_inline]] inline void copyText(std::byte* to, const char* from, size_t n)
{
    if (n >= 8 && n <= 16) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n != 0) {
        std::memcpy(to, from, n);
    }
}

void storeMissing(std::byte* slot, const FieldPlan& f)
{
    const auto pattern = missingValuePattern(f.dataType);
    const size_t n = std::min<size_t>(static_cast<size_t>(f.internalLength), pattern.size());
    std::memset(slot, 0, static_cast<size_t>(f.internalLength));
    if (n)
        std::memcpy(slot, pattern.data(), n);
}

// Converts one stored text value into the field's internal form at slot.
Conversion convertText(std::string_view text, const FieldPlan& f, std::byte* slot)
{
    const size_t length = static_cast<size_t>(f.internalLength);
    switch (f.dataType) {
        case kTypeZoned:
        case kTypeAlpha:
        case kTypeText7: {
            const size_t n = std::min(text.size(), length);
            if (n != 0)
                std::memcpy(slot, text.data(), n);
            if (n < length)
                std::memset(slot + n, ' ', length - n);
            return Conversion::ok;
        }
        default:
            break;
    }
    const size_t blanks = leadingSpaces(text);
    // Blanks, or the missing symbol a HOLD with MISSING ON writes, in a field that may be missing.
    const bool missingSymbol = f.mayBeMissing && win::trimBlanks(text) == ".";
    if (blanks == text.size() || missingSymbol) {
        if (f.mayBeMissing)
            storeMissing(slot, f);
        else
            std::memset(slot, 0, length);
        return Conversion::ok;
    }
    // The fast readers start at the first character that is not a space.
    const std::string_view digits = text.substr(blanks);
    if (f.dataType == kTypeInteger) {
        int32_t v = 0;
        if (!readInteger(digits, v)) {
            std::byte value[8]{};
            if (rtToValue(text, f.dataType, f.lengthFlags, Bytes(value, 8), f.decimals) != kValueValid)
                return Conversion::badNumber;
            std::memcpy(&v, value, 4);
        }
        if (f.dateCode && !validDate(v, f.dateCode))
            return Conversion::badDate;
        std::memcpy(slot, &v, 4);
        return Conversion::ok;
    }
    if (f.dataType == kTypeDouble) {
        double v = 0;
        if (readDecimal(digits, v)) {
            std::memcpy(slot, &v, 8);
            return Conversion::ok;
        }
    }
    if (f.dataType == kTypePacked && length <= 16 && readPacked(digits, f.decimals, slot, length))
        return Conversion::ok;
    std::byte value[16]{};
    const size_t room = std::min<size_t>(length, sizeof value);
    if (rtToValue(text, f.dataType, f.lengthFlags, Bytes(value, room), f.decimals) != kValueValid)
        return Conversion::badNumber;
    std::memcpy(slot, value, room);
    return Conversion::ok;
}

// Converts a stored binary value (ACTUAL I, F, D or P) by copying its bytes; a binary integer
// read into a packed field (an I10 or I11 USAGE) becomes its packed number.
void convertBinary(std::string_view stored, const FieldPlan& f, std::byte* slot)
{
    const size_t length = static_cast<size_t>(f.internalLength);
    std::memset(slot, 0, length);
    if (f.storedType == kTypePacked && f.dataType == kTypePacked) {
        const size_t n = std::min(stored.size(), length);
        std::memcpy(slot + (length - n), stored.data(), n);  // packed digits end at the sign
        return;
    }
    if (f.storedType == kTypeInteger && f.dataType == kTypePacked) {
        // Little-endian two's complement of 1, 2, 4 or 8 bytes, the sign taken from its top byte.
        const size_t n = std::min<size_t>(stored.size(), 8);
        uint64_t bits = 0;
        std::memcpy(&bits, stored.data(), n);
        if (n > 0 && n < 8 && (static_cast<uint8_t>(stored[n - 1]) & 0x80) != 0)
            bits |= ~uint64_t{0} << (8 * n);
        PackedInteger value = static_cast<int64_t>(bits);
        const PackedInteger limit = packedLimit(length);
        for (int32_t d = 0; d < f.decimals && value <= limit && -value <= limit; ++d)
            value *= 10;                           // the scale of a packed field with decimals
        packedFromInteger(value, {slot, length});  // too many digits: the overflow pattern
        return;
    }
    std::memcpy(slot, stored.data(), std::min(stored.size(), length));
}

// Converts the fields of a plan from a record, the values of a comma-delimited one split into
// columns (null for a fixed record); false when the record is refused.
bool convertFields(Reader& r, const std::vector<FieldPlan>& fields, std::string_view line,
                   const std::vector<std::string_view>* columns, std::byte* forval)
{
    const bool commaRecord = columns != nullptr;
    for (const FieldPlan& f : fields) {
        std::string_view stored;
        if (commaRecord) {
            if (static_cast<size_t>(f.column) >= columns->size()) {
                reportRecord(msg::kRecordTooShort);
                return false;
            }
            stored = (*columns)[static_cast<size_t>(f.column)];
        } else {
            // Plans have no negative positions or lengths (buildPlan refuses them).
            const auto position = static_cast<size_t>(f.position);
            const auto length = static_cast<size_t>(f.storedLength);
            if (position + length > line.size()) {
                reportRecord(msg::kRecordTooShort);
                return false;
            }
            stored = std::string_view(line.data() + position, length);
        }
        std::byte* slot = forval + f.valueOffset;
        if (f.kind == FieldPlan::Kind::alpha) {
            // Text kept as text (what convertText does for these types, without its call).
            const size_t length = static_cast<size_t>(f.internalLength);
            const size_t n = std::min(stored.size(), length);
            copyText(slot, stored.data(), n);
            if (n < length)
                std::memset(slot + n, ' ', length - n);
            continue;
        }
        if (f.kind == FieldPlan::Kind::integer) {
            int32_t v = 0;
            if (quickInteger(stored, v) && (f.dateCode == 0 || validDate(v, f.dateCode))) {
                std::memcpy(slot, &v, 4);
                continue;
            }
        } else if (f.kind == FieldPlan::Kind::decimal) {
            double v = 0;
            if (quickDecimal(stored, v)) {
                std::memcpy(slot, &v, 8);
                continue;
            }
        } else if (f.kind == FieldPlan::Kind::packed) {
            if (quickPacked(stored, f.decimals, slot, static_cast<size_t>(f.internalLength)))
                continue;
        }
        if (!commaRecord && f.kind == FieldPlan::Kind::binary) {
            convertBinary(stored, f, slot);
            continue;
        }
        const Conversion c = convertText(stored, f, slot);
        if (c == Conversion::ok)
            continue;
        const std::string name = std::string(win::trimBlanks(engineBlock<FLDTAB>().field(f.field).name()));
        reportRecord(c == Conversion::badDate ? msg::kRecordBadDate : msg::kRecordBadNumber, name);
        if (!f.mayBeMissing)
            return false;
        --r.refused;  // the record is kept with the value missing
        storeMissing(slot, f);
    }
    return true;
}

FieldPlan planField(int32_t f, int32_t position, int32_t column)
{
    const FLDTAB::Field entry = engineBlock<FLDTAB>().field(f);
    FieldPlan p;
    p.field = f;
    p.position = position;
    p.column = column;
    p.storedLength = entry.storedLength();
    p.storedType = entry.storageType();
    p.dataType = entry.dataType();
    p.internalLength = entry.internalLength();
    p.valueOffset = entry.valueOffset();
    p.lengthFlags = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(entry.internalLength())) << 16) |
                                         static_cast<uint16_t>(entry.flagWord()));
    const ParsedFormat format = rtParseFormat(entry.formatText());
    p.decimals = format.decimals;
    if (format.isDate() && p.dataType == kTypeInteger)
        p.dateCode = format.dateCode();
    p.mayBeMissing = entry.mayBeMissing();
    const bool text =
        p.storedType == kTypeAlpha || p.storedType == kTypeZoned || p.storedType == kTypeText7 || p.storedType == 0;
    const bool alpha = p.dataType == kTypeZoned || p.dataType == kTypeAlpha || p.dataType == kTypeText7;
    p.kind = !text ? FieldPlan::Kind::binary : alpha ? FieldPlan::Kind::alpha : FieldPlan::Kind::text;
    if (p.kind == FieldPlan::Kind::text && p.internalLength >= 4 && p.dataType == kTypeInteger)
        p.kind = FieldPlan::Kind::integer;
    else if (p.kind == FieldPlan::Kind::text && p.internalLength >= 8 && p.dataType == kTypeDouble)
        p.kind = FieldPlan::Kind::decimal;
    else if (p.kind == FieldPlan::Kind::text && p.internalLength >= 1 && p.internalLength <= 8 &&
             p.dataType == kTypePacked)
        p.kind = FieldPlan::Kind::packed;
    return p;
}

bool slotUsable(const FieldPlan& p)
{
    return p.internalLength > 0 && p.internalLength <= 256 && p.valueOffset >= FORVAL::kRecordValueArea &&
           p.valueOffset + p.internalLength <= FORVAL::kSize;
}

// The segment whose records hold data field f: the one the master lists it under (SEGTAB's field
// ranges), else `fallback`. The field's own segment word is not asked: while the driver keeps the
// field words aside it has set every one of them to 1, and a field read from another segment's
// record would take bytes of that record for its value.
int32_t segmentHolding(const SEGTAB& segtab, int32_t segments, int32_t f, int32_t fallback)
{
    for (int32_t s = 1; s <= segments; ++s) {
        const SEGTAB::Segment entry = segtab.segment(s);
        if (entry.firstField() >= 1 && f >= entry.firstField() && f <= entry.lastField())
            return s;
    }
    return fallback;
}

// Reads the retrieval program and the tables into the reader's plan; false with the error
// byte set when the program cannot be used.
bool buildPlan(Reader& r)
{
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    const SEGTAB segtab = engineBlock<SEGTAB>();
    const auto program = engineBlock<FORLAB>().retrievalProgram();
    const int32_t words = static_cast<int32_t>(program.size() / 2);
    auto word = [&](int32_t w) -> int32_t {
        if (w < 1 || w > words)
            return -1;
        int16_t v = 0;
        std::memcpy(&v, program.data() + 2 * (w - 1), 2);
        return v;
    };
    r.segmentCount = std::clamp(segtab.segmentCount(), 0, kMaxSegments);
    r.segments.clear();
    r.segments.resize(static_cast<size_t>(r.segmentCount) + 1);
    r.comma = win::trimBlanks(fldtab.accessSuffix()) == "COM";
    if (r.segmentCount < 1 || word(1) != kOpHeader) {
        failRequest(msg::kProgramNotUsable, "HEADER");
        return false;
    }
    r.rootUseEntry = segtab.segment(1).useEntry() & 0xFF;
    const int32_t kind = word(2);
    const int32_t last = std::clamp(word(3) > 0 ? word(3) : words, 1, words);
    int32_t current = 0;
    std::vector<std::vector<int32_t>> elementFields(r.segments.size());
    std::vector<std::vector<int32_t>> elementPositions(r.segments.size());
    for (int32_t w = 4; w <= last;) {
        const int32_t op = word(w);
        switch (op) {
            case kOpEnd:
                w = last + 1;
                break;
            case kOpHeader:
                w += 3;
                break;
            case kOpField: {
                const int32_t f = word(w + 1);
                const int32_t s =
                    segmentHolding(segtab, r.segmentCount, f, current != 0 ? current : fldtab.field(f).segment());
                if (f < 1 || f > fldtab.sourceFieldCount() || s < 1 || s > r.segmentCount) {
                    failRequest(msg::kProgramNotUsable, std::to_string(w));
                    return false;
                }
                elementFields[static_cast<size_t>(s)].push_back(f);
                elementPositions[static_cast<size_t>(s)].push_back(word(w + 2));
                w += kFieldElementWords;
                break;
            }
            case kOpRecordType: {
                const int32_t length = word(w + 1);
                const int32_t n = word(w + 5);
                if (length < 0 || n < 0) {
                    failRequest(msg::kProgramNotUsable, std::to_string(w));
                    return false;
                }
                w += 7 + n + (length * n + 1) / 2;
                break;
            }
            case kOpScreen:
                if (const int32_t s = word(w + 1); s >= 1 && s <= r.segmentCount)
                    r.segments[static_cast<size_t>(s)].screened = true;
                w += 3;
                break;
            case kOpSegmentEnd:
                current = 0;
                w += 2;
                break;
            case kOpSegment: {
                const int32_t s = word(w + 1);
                if (s < 1 || s > r.segmentCount) {
                    failRequest(msg::kProgramNotUsable, std::to_string(w));
                    return false;
                }
                current = s;
                r.segments[static_cast<size_t>(s)].present = true;
                w += 5;
                break;
            }
            case kOpRetrieved:
                if (current)
                    r.segments[static_cast<size_t>(current)].retrieved = true;
                w += 1;
                break;
            case kOpEpilogue:
                w += 3;
                break;
            case kOpTypeTest:
                w += 5;
                break;
            case kOpTypeField:
                w += 4;
                break;
            default:
                failRequest(msg::kProgramNotUsable, std::to_string(w));
                return false;
        }
    }
    // A cross-referenced segment's records come from its own file: the request's file has the
    // other segments only, and with one of them no record type.
    r.ownSegments = 0;
    for (int32_t s = 1; s <= r.segmentCount; ++s) {
        SegmentPlan& plan = r.segments[static_cast<size_t>(s)];
        plan.cross = (segtab.segment(s).useEntry() & 0xFF) != r.rootUseEntry;
        r.ownSegments += plan.cross ? 0 : 1;
    }
    for (int32_t s = 1; s <= r.segmentCount; ++s) {
        SegmentPlan& plan = r.segments[static_cast<size_t>(s)];
        const SEGTAB::Segment entry = segtab.segment(s);
        plan.parent = std::clamp<int32_t>(entry.parent(), 0, r.segmentCount);
        plan.tested = engineBlock<RETSTA>().screeningChain(s) != 0;
        plan.chain = entry.computedChain();
        if (entry.recordTypeWord() < 0) {
            // The record type is the RECTYPE field's alias. The value slot where the set-up also
            // puts it is the field's own: a request that names the field resets it first.
            const int32_t typeField = -entry.recordTypeWord();
            const FLDTAB::Field type = fldtab.field(typeField);
            plan.tag = fieldTexts(typeField).alias;
            if (plan.tag.empty()) {
                const auto slot = engineBlock<FORVAL>().valueAt(type.valueOffset(), type.internalLength());
                plan.tag.assign(reinterpret_cast<const char*>(slot.data()), slot.size());
            }
            plan.tag.resize(static_cast<size_t>(std::max<int16_t>(type.storedLength(), 0)), ' ');
            plan.tagPosition = type.recordPosition();
        }
        // Comma-delimited files and programs without elements read every field of the segment.
        const bool everyField = r.comma || kind == 2 || kind == 3;
        const int32_t first = entry.firstField();
        const int32_t lastField = entry.lastField();
        const int32_t columnBase = r.comma && r.ownSegments > 1 ? 1 : 0;
        if (everyField && plan.present && first > 0) {
            for (int32_t f = first; f <= lastField; ++f)
                plan.fields.push_back(planField(f, fldtab.field(f).recordPosition(), columnBase + f - first));
        } else {
            const auto& fs = elementFields[static_cast<size_t>(s)];
            for (size_t i = 0; i < fs.size(); ++i)
                plan.fields.push_back(
                    planField(fs[i], elementPositions[static_cast<size_t>(s)][i], columnBase + fs[i] - first));
        }
        for (const FieldPlan& p : plan.fields) {
            if (!slotUsable(p) || p.position < 0 || p.storedLength < 0) {
                failRequest(msg::kProgramNotUsable, std::string(win::trimBlanks(fldtab.field(p.field).name())));
                return false;
            }
        }
    }
    for (int32_t s = 1; s <= r.segmentCount; ++s)
        if (r.segments[static_cast<size_t>(s)].cross && r.segments[static_cast<size_t>(s)].present)
            r.segments[static_cast<size_t>(r.segments[static_cast<size_t>(s)].parent)].crossChildren.push_back(s);
    return true;
}

bool openFile(Reader& r, const std::string& path)
{
    r.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (r.fd < 0) {
        failRequest(msg::kDataFileNotOpened, path);
        return false;
    }
    r.path = path;
    if (r.buffer.size() < kReadChunk)
        r.buffer.resize(kReadChunk);
    r.begin = r.end = 0;
    r.atEof = false;
    r.sawLineEnd = false;
    r.lineFeed = r.carriageReturn = ByteScan{};
    return true;
}

// One field of a join key as a text both files agree on whatever their formats: alpha without
// its trailing blanks, a number (integer, decimal, packed, date) as its value. False for a
// missing value, which joins nothing.
bool keyPart(const FieldPlan& f, const std::byte* value, std::string& key)
{
    const auto length = static_cast<size_t>(std::max(f.internalLength, 0));
    if (f.dataType == kTypeAlpha || f.dataType == kTypeZoned || f.dataType == kTypeText7) {
        const std::string_view text(reinterpret_cast<const char*>(value), length);
        key += win::trimTrailingSpaces(text);
        key += '\x1f';
        return true;
    }
    if (f.mayBeMissing) {
        const auto pattern = missingValuePattern(f.dataType);
        const size_t n = std::min(pattern.size(), length);
        if (n != 0 && std::memcmp(value, pattern.data(), n) == 0)
            return false;
    }
    long double number = 0;
    switch (f.dataType) {
        case kTypeInteger: {
            int32_t v = 0;
            std::memcpy(&v, value, 4);
            number = v;
            break;
        }
        case kTypeSingle: {
            float v = 0;
            std::memcpy(&v, value, 4);
            number = v;
            break;
        }
        case kTypeDouble: {
            double v = 0;
            std::memcpy(&v, value, 8);
            number = v;
            break;
        }
        case kTypePacked: {
            const auto v = packedToInteger({value, length});
            if (!v)
                return false;
            number = static_cast<long double>(*v);
            for (int32_t d = 0; d < f.decimals; ++d)
                number /= 10;
            break;
        }
        default:
            return false;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.15Lg", number);
    key += text;
    key += '\x1f';
    return true;
}

// The key of a joined record from its stored fields, the values of a comma-delimited record
// split into columns (null for a fixed one); false when a part is missing or unreadable.
bool storedKey(std::span<const FieldPlan> fields, std::string_view line, const std::vector<std::string_view>* columns,
               std::vector<std::byte>& scratch, std::string& key)
{
    key.clear();
    for (const FieldPlan& f : fields) {
        std::string_view stored;
        if (columns != nullptr) {
            if (static_cast<size_t>(f.column) >= columns->size())
                return false;
            stored = (*columns)[static_cast<size_t>(f.column)];
        } else {
            const auto at = static_cast<size_t>(f.position);
            const auto n = static_cast<size_t>(std::max<int32_t>(f.storedLength, 0));
            if (at + n > line.size())
                return false;
            stored = line.substr(at, n);
        }
        if (columns == nullptr && f.kind == FieldPlan::Kind::binary)
            convertBinary(stored, f, scratch.data());
        else if (convertText(stored, f, scratch.data()) != Conversion::ok)
            return false;
        if (!keyPart(f, scratch.data(), key))
            return false;
    }
    return true;
}

// The key of the host's current record for a joined file: its stored key fields (the columns
// of a comma-delimited record), a DEFINE field's value as computed.
bool hostKey(Reader& r, CrossFile& cross, std::string_view line, const std::byte* forval, std::string& key)
{
    key.clear();
    for (size_t i = 0; i < cross.hostKeys.size(); ++i) {
        const FieldPlan& f = cross.hostKeys[i];
        if (cross.hostComputed[i]) {
            if (!keyPart(f, forval + f.valueOffset, key))
                return false;
            continue;
        }
        std::string_view stored;
        if (r.comma) {
            if (static_cast<size_t>(f.column) >= r.columns.size())
                return false;
            stored = r.columns[static_cast<size_t>(f.column)];
        } else {
            const auto at = static_cast<size_t>(f.position);
            const auto n = static_cast<size_t>(std::max<int32_t>(f.storedLength, 0));
            if (at + n > line.size())
                return false;
            stored = line.substr(at, n);
        }
        if (!r.comma && f.kind == FieldPlan::Kind::binary)
            convertBinary(stored, f, cross.scratch.data());
        else if (convertText(stored, f, cross.scratch.data()) != Conversion::ok)
            return false;
        if (!keyPart(f, cross.scratch.data(), key))
            return false;
    }
    return true;
}

// Loads a joined file: its records by their key, the first of a key for a unique join.
bool loadJoinedFile(Reader& r, int32_t s, const JoinKey& join)
{
    SegmentPlan& plan = r.segments[static_cast<size_t>(s)];
    const SEGTAB segtab = engineBlock<SEGTAB>();
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    const USETAB::Entry use = engineBlock<USETAB>().entry(segtab.segment(s).useEntry() & 0xFF);
    const std::string fileName(win::trimBlanks(use.fileName()));
    const auto path = dataFilePath(fileName);
    if (!path) {
        failRequest(msg::kCrossFileNotRead, fileName);
        return false;
    }
    auto cross = std::make_unique<CrossFile>();
    cross->joined = true;
    cross->multiple = join.multiple;
    size_t widest = 16;
    for (const int32_t h : join.hostFields) {
        const FLDTAB::Field field = fldtab.field(h);
        const bool computed = h > fldtab.sourceFieldCount();
        const int32_t hostSegment = field.segment();
        const int32_t column = r.comma && hostSegment >= 1
                                   ? (r.ownSegments > 1 ? 1 : 0) + h - segtab.segment(hostSegment).firstField()
                                   : 0;
        cross->hostKeys.push_back(planField(h, field.recordPosition(), column));
        cross->hostComputed.push_back(computed);
        widest = std::max(widest, static_cast<size_t>(std::max<int16_t>(field.internalLength(), 0)));
    }
    // A comma-delimited joined file (its only segment is the joined one) holds the values of
    // its fields in order: a field's column is its place in the segment.
    cross->comma = win::trimBlanks(use.accessSuffix()) == "COM";
    const int32_t firstField = segtab.segment(s).firstField();
    if (cross->comma)
        for (FieldPlan& f : plan.fields)
            f.column = f.field - firstField;
    std::vector<FieldPlan> targets;
    for (const int32_t t : join.targetFields) {
        const FLDTAB::Field field = fldtab.field(t);
        targets.push_back(planField(t, field.recordPosition(), t - firstField));
        widest = std::max(widest, static_cast<size_t>(std::max<int16_t>(field.internalLength(), 0)));
    }
    cross->scratch.assign(widest + 16, std::byte{0});
    Reader sub;
    sub.buffer.resize(1 << 16);
    sub.fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (sub.fd < 0) {
        failRequest(msg::kCrossFileNotRead, *path);
        return false;
    }
    std::string_view line;
    std::string key;
    int64_t number = 0;
    int64_t unclosed = 0;
    while (nextLine(sub, line)) {
        ++number;
        // A record whose quotes do not close (said, as the request's file's are), or whose key
        // is missing or unreadable, joins nothing.
        if (cross->comma && !splitValues(line, cross->columns, cross->unquoted)) {
            if (++unclosed <= kReportedRecords)
                rtMessage(msg::kRecordBadQuotes, std::to_string(number) + " OF " + *path);
            continue;
        }
        if (!storedKey(targets, line, cross->comma ? &cross->columns : nullptr, cross->scratch, key))
            continue;
        if (cross->multiple)
            cross->many[key].emplace_back(line);
        else
            cross->records.emplace(key, std::string(line));
    }
    closeFile(sub);
    plan.crossFile = std::move(cross);
    return true;
}

// Converts a joined record kept by loadJoinedFile into the segment's fields.
bool convertJoined(Reader& r, SegmentPlan& child, std::string_view record, std::byte* forval)
{
    CrossFile& cross = *child.crossFile;
    if (!cross.comma)
        return convertFields(r, child.fields, record, nullptr, forval);
    // Kept records were split once when loaded, so their quotes close.
    splitValues(record, cross.columns, cross.unquoted);
    return convertFields(r, child.fields, record, &cross.columns, forval);
}

// Opens the cross-referenced database of segment s: its target field must be an indexed field
// of its root segment, the segment s reads.
bool openCrossDatabase(int32_t s, CrossFile& cross, const std::string& fileName, int32_t host, int32_t target)
{
    OpenDatabase open = openDatabase(fileName, false);
    if (!open.database) {
        failRequest(open.message, open.insert);
        return false;
    }
    const zoldb::Layout& layout = open.database->layout();
    const int column = target - engineBlock<SEGTAB>().segment(s).firstField();
    const std::string name(win::trimBlanks(engineBlock<FLDTAB>().field(target).name()));
    if (layout.segments.empty() || column < 0 || static_cast<size_t>(column) >= layout.segments[0].fields.size() ||
        !layout.segments[0].fields[static_cast<size_t>(column)].indexed) {
        failRequest(msg::kIndexedViewNoIndex, fileName + "." + name);
        return false;
    }
    cross.hostField = host;
    cross.targetColumn = column;
    cross.targetKind = layout.segments[0].fields[static_cast<size_t>(column)].kind;
    cross.wanted.assign(layout.segments.size(), false);
    cross.wanted[0] = true;
    cross.database = std::move(open.database);
    return true;
}

// A linked segment s (KL) under a cross-referenced database segment: the database segment with
// its fields (found by its first field's name), read with its parent's look-ups.
bool linkCrossSegment(Reader& r, int32_t s, const std::string& fileName)
{
    SegmentPlan& plan = r.segments[static_cast<size_t>(s)];
    CrossFile& parent = *r.segments[static_cast<size_t>(plan.parent)].crossFile;
    const zoldb::Layout& layout = parent.database->layout();
    const int32_t first = engineBlock<SEGTAB>().segment(s).firstField();
    const std::string name =
        first > 0 ? win::upperCopy(win::trimBlanks(engineBlock<FLDTAB>().field(first).name())) : std::string();
    int linked = -1;
    for (size_t g = 1; g < layout.segments.size() && linked < 0; ++g)
        if (!layout.segments[g].fields.empty() && layout.segments[g].fields[0].name == name)
            linked = static_cast<int>(g);
    if (linked < 0) {
        failRequest(msg::kCrossFileNotRead, fileName);
        return false;
    }
    for (int g = linked; g >= 0; g = layout.segments[static_cast<size_t>(g)].parent)
        parent.wanted[static_cast<size_t>(g)] = true;
    auto cross = std::make_unique<CrossFile>();
    cross->linkedSegment = linked;
    plan.crossFile = std::move(cross);
    return true;
}

bool convertStored(Reader& r, const zoldb::Database::Reader& instances, int segment, int32_t s,
                   const SegmentPlan& plan);
void evaluateSegment(const SegmentPlan& plan);
void readLinkedChildren(Reader& r, int32_t s, int32_t c);

// Finds the instance of a key in a cross-referenced database; false when it has none (or the
// look-up failed: cross.found's status says).
bool findCrossInstance(CrossFile& cross, const zoldb::Value& key)
{
    cross.found.reset();
    if (std::holds_alternative<std::monostate>(key))
        return false;
    cross.found = cross.database->read(cross.wanted, zoldb::Database::RootSelection{cross.targetColumn, {key}});
    return cross.found->next() == 0;
}

// The instance of cross-referenced segment c for the host's key value, from its database, into
// the fields' internal forms (blanks and zeros when it has none); false when the look-up failed,
// and the request with it.
bool lookUpCrossDatabase(Reader& r, int32_t c, SegmentPlan& child, const zoldb::Value& key, std::byte* forval)
{
    CrossFile& cross = *child.crossFile;
    if (findCrossInstance(cross, key)) {
        child.ok = convertStored(r, *cross.found, 0, c, child);
    } else if (cross.found && !cross.found->status()) {
        child.ok = false;
        failRequest(faultMessage(cross.found->status().fault), cross.found->status().detail);
        return false;
    } else {
        for (const FieldPlan& f : child.fields)
            convertText({}, f, forval + f.valueOffset);
        child.ok = true;
    }
    if (child.ok) {
        evaluateSegment(child);
        child.ok = !child.tested || passesScreeningTests(c);
    }
    return true;
}

// Loads a cross-referenced segment's file, keyed by its target field's stored bytes.
bool loadCrossFile(Reader& r, int32_t s)
{
    if (const JoinKey* join = joinKeyOf(s))
        return loadJoinedFile(r, s, *join);
    SegmentPlan& plan = r.segments[static_cast<size_t>(s)];
    const SEGTAB::Segment entry = engineBlock<SEGTAB>().segment(s);
    const USETAB::Entry use = engineBlock<USETAB>().entry(entry.useEntry() & 0xFF);
    const std::string fileName(win::trimBlanks(use.fileName()));
    const XRFTAB xrf = engineBlock<XRFTAB>();
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    // A linked segment under a cross-referenced database has no key of its own.
    if (const SegmentPlan& up = r.segments[static_cast<size_t>(plan.parent)];
        up.cross && up.crossFile && up.crossFile->database && win::trimBlanks(use.accessSuffix()) == "ZOL")
        return linkCrossSegment(r, s, fileName);
    int32_t host = entry.crossReferenceField();
    int32_t target = 0;
    for (int32_t j = 1; j <= std::min(xrf.entryCount(), 64); ++j) {
        // The entries of this file name the host file; the target field tells the segment.
        const auto x = xrf.entry(j);
        if (!win::equalsNoCase(win::trimBlanks(x.fileName()), win::trimBlanks(fldtab.fileName())))
            continue;
        const int32_t t = x.targetField();
        if (t >= entry.firstField() && t <= entry.lastField()) {
            target = t;
            if (host <= 0) {
                for (int32_t f = engineBlock<SEGTAB>().segment(plan.parent).firstField();
                     f > 0 && f <= engineBlock<SEGTAB>().segment(plan.parent).lastField(); ++f)
                    if (win::trimBlanks(fldtab.field(f).name()).substr(0, 8) == win::trimBlanks(x.hostField()))
                        host = f;
            }
            break;
        }
    }
    const bool database = win::trimBlanks(use.accessSuffix()) == "ZOL";
    const auto path = database ? std::optional<std::string>(fileName) : dataFilePath(fileName);
    if (target <= 0 || host <= 0 || !path) {
        failRequest(msg::kCrossFileNotRead, fileName);
        return false;
    }
    auto cross = std::make_unique<CrossFile>();
    const FLDTAB::Field h = fldtab.field(host);
    cross->hostPosition = h.recordPosition();
    cross->hostLength = h.storedLength();
    if (r.comma)
        cross->hostColumn =
            (r.ownSegments > 1 ? 1 : 0) + host - engineBlock<SEGTAB>().segment(plan.parent).firstField();
    if (database) {
        if (!openCrossDatabase(s, *cross, fileName, host, target))
            return false;
        plan.crossFile = std::move(cross);
        return true;
    }
    const FLDTAB::Field t = fldtab.field(target);
    cross->hostField = host;
    cross->targetLength = t.storedLength();
    Reader sub;
    sub.buffer.resize(1 << 16);
    sub.fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (sub.fd < 0) {
        failRequest(msg::kCrossFileNotRead, *path);
        return false;
    }
    std::string_view line;
    while (nextLine(sub, line)) {
        const size_t at = static_cast<size_t>(t.recordPosition());
        const size_t n = static_cast<size_t>(std::max<int16_t>(t.storedLength(), 0));
        if (at + n > line.size())
            continue;
        cross->records.emplace(std::string(line.substr(at, n)), std::string(line));
    }
    closeFile(sub);
    plan.crossFile = std::move(cross);
    // The cross-referenced file is fixed-format: its fields are read by position.
    return true;
}

// A database's instances are read from the segments the program names, depth first.
bool openDatabaseRequest(Reader& r, const std::string& name)
{
    // With a USE list, its files of the name are read in turn from the first: the walk goes on
    // from the entry read (SETUSE at the end of each).
    USETAB use = engineBlock<USETAB>();
    const auto& files = useFiles();
    int32_t position = use.currentPosition();
    if (position == 0)
        for (size_t i = 0; i < files.size() && position == 0; ++i)
            if (win::equalsNoCase(win::trimBlanks(files[i].key), name)) {
                position = static_cast<int32_t>(i) + 1;
                use.setCurrentPosition(position);
            }
    r.usePosition = position;
    const std::optional<std::string> usePath =
        position > 0 && static_cast<size_t>(position) <= files.size()
            ? std::optional<std::string>(files[static_cast<size_t>(position - 1)].path)
            : std::nullopt;
    OpenDatabase open = openDatabase(name, false, usePath);
    if (!open.database) {
        failRequest(open.message, open.insert);
        return false;
    }
    if (static_cast<int32_t>(open.database->layout().segments.size()) < r.ownSegments) {
        failRequest(msg::kDatabaseLayoutChanged, open.file.path);
        return false;
    }
    std::vector<bool> wanted(open.database->layout().segments.size(), false);
    for (int32_t s = 1; s <= r.segmentCount && static_cast<size_t>(s) <= wanted.size(); ++s)
        wanted[static_cast<size_t>(s - 1)] = r.segments[static_cast<size_t>(s)].present;
    r.database = std::move(open.database);
    // An indexed view reads only the root instances of its test's values.
    const auto view = indexedSelection(r.database->layout());
    r.instances = view ? r.database->read(wanted, *view) : r.database->read(wanted);
    if (!r.instances->status()) {
        failRequest(faultMessage(r.instances->status().fault), open.file.path);
        return false;
    }
    r.path = open.file.path;
    r.number = 0;
    r.fd = -2;  // open, without a descriptor of its own
    return true;
}

// Converts the stored values of an instance (of the database segment segment that instances
// is on) into the internal forms of the fields of s.
bool convertStored(Reader& r, const zoldb::Database::Reader& instances, int segment, int32_t s, const SegmentPlan& plan)
{
    const int32_t first = engineBlock<SEGTAB>().segment(s).firstField();
    for (const FieldPlan& f : plan.fields) {
        const int column = f.field - first;
        std::byte* slot = r.forval + f.valueOffset;
        if (column < 0) {
            continue;
        }
        if (instances.isNull(segment, column)) {
            if (f.mayBeMissing)
                storeMissing(slot, f);
            else
                convertText({}, f, slot);
            continue;
        }
        switch (f.dataType) {
            case kTypeInteger: {
                const auto v = static_cast<int32_t>(instances.integer(segment, column));
                std::memcpy(slot, &v, 4);
                continue;
            }
            case kTypeDouble: {
                const double v = instances.real(segment, column);
                std::memcpy(slot, &v, 8);
                continue;
            }
            case kTypeSingle: {
                const auto v = static_cast<float>(instances.real(segment, column));
                std::memcpy(slot, &v, 4);
                continue;
            }
            default:
                break;
        }
        const std::string_view text = instances.textView(segment, column);
        if (f.kind == FieldPlan::Kind::alpha) {
            const size_t length = static_cast<size_t>(f.internalLength);
            const size_t n = std::min(text.size(), length);
            copyText(slot, text.data(), n);
            if (n < length)
                std::memset(slot + n, ' ', length - n);
            continue;
        }
        if (convertText(text, f, slot) != Conversion::ok) {
            reportRecord(msg::kRecordBadNumber,
                         std::string(win::trimBlanks(engineBlock<FLDTAB>().field(f.field).name())));
            if (!f.mayBeMissing)
                return false;
            --r.refused;
            storeMissing(slot, f);
        }
    }
    return true;
}

bool convertInstance(Reader& r, int32_t s, const SegmentPlan& plan)
{
    return convertStored(r, *r.instances, s - 1, s, plan);
}

bool openRequest(Reader& r)
{
    if (!r.planned) {
        if (!buildPlan(r))
            return false;
        r.planned = true;
        for (int32_t s = 1; s <= r.segmentCount; ++s)
            if (r.segments[static_cast<size_t>(s)].cross && r.segments[static_cast<size_t>(s)].present &&
                !loadCrossFile(r, s))
                return false;
    }
    const std::string ddname(win::trimBlanks(engineBlock<FLDTAB>().ddname()));
    r.native = win::trimBlanks(engineBlock<FLDTAB>().accessSuffix()) == "ZOL";
    if (r.native)
        return openDatabaseRequest(r, ddname);
    std::optional<std::string> path;
    std::optional<FileDefinition> definition;
    const USETAB use = engineBlock<USETAB>();
    r.usePosition = use.currentPosition();
    if (r.usePosition > 0 && static_cast<size_t>(r.usePosition) <= useFiles().size()) {
        path = useFiles()[static_cast<size_t>(r.usePosition - 1)].path;
    } else {
        path = dataFilePath(ddname);
        definition = fileDefinition(ddname);
    }
    if (!path) {
        failRequest(msg::kDataFileNotFound, ddname);
        return false;
    }
    // The record length: the FILEDEF's LRECL, else the longest segment of the file's own.
    size_t longest = 0;
    for (int32_t s = 1; s <= r.segmentCount; ++s)
        if (!r.segments[static_cast<size_t>(s)].cross)
            longest = std::max<size_t>(
                longest, static_cast<size_t>(std::max<int16_t>(engineBlock<SEGTAB>().segment(s).recordLength(), 0)));
    const size_t lrecl = definition ? static_cast<size_t>(std::max(definition->recordLength, 0)) : 0;
    r.recordCap = lrecl > 0 ? lrecl : longest > 0 ? longest : kLineEndLookAhead;
    r.lookAhead = std::max(r.recordCap, kLineEndLookAhead);
    r.cutLongLines = lrecl > 0;
    r.fixedRecords = definition && definition->fixed && lrecl > 0;
    r.cut = 0;
    r.number = 0;
    return openFile(r, *path);
}

// The segment of a record of the request's file; 0 when no segment has its record type.
int32_t recognise(Reader& r, std::string_view line)
{
    if (r.ownSegments == 1)
        return 1;
    if (r.comma) {
        int32_t s = 0;
        if (!r.columns.empty() && readInteger(r.columns[0], s) && s >= 1 && s <= r.segmentCount &&
            !r.segments[static_cast<size_t>(s)].cross)
            return s;
        return 0;
    }
    for (int32_t s = 1; s <= r.segmentCount; ++s) {
        const SegmentPlan& plan = r.segments[static_cast<size_t>(s)];
        if (plan.cross || plan.tag.empty())
            continue;
        const size_t at = static_cast<size_t>(plan.tagPosition);
        if (at + plan.tag.size() <= line.size() && line.compare(at, plan.tag.size(), plan.tag) == 0)
            return s;
    }
    return 0;
}

// The computed fields placed in the segment's chain, in their order, before its screening tests
// (whose evaluation node then has nothing left to do).
void evaluateSegment(const SegmentPlan& plan)
{
    if (plan.chain != 0)
        XQPOL(plan.chain);
}

bool ancestorsTaken(const Reader& r, int32_t s)
{
    for (int32_t p = r.segments[static_cast<size_t>(s)].parent, guard = 0; p > 0 && guard < kMaxSegments;
         p = r.segments[static_cast<size_t>(p)].parent, ++guard)
        if (!r.segments[static_cast<size_t>(p)].ok)
            return false;
    return true;
}

// Takes the next joined record of a multiple join into the segment's fields (blanks and zeros
// when the host's record joins none).
void takeMatch(Reader& r, int32_t c, std::byte* forval)
{
    SegmentPlan& child = r.segments[static_cast<size_t>(c)];
    if (child.matches == nullptr || child.nextMatch >= child.matches->size()) {
        for (const FieldPlan& f : child.fields)
            convertText({}, f, forval + f.valueOffset);
        child.ok = true;
    } else {
        child.ok = convertJoined(r, child, (*child.matches)[child.nextMatch], forval);
    }
    ++child.nextMatch;
    if (child.ok) {
        evaluateSegment(child);
        child.ok = !child.tested || passesScreeningTests(c);
    }
}

// The next combination of the records of s's multiple joins, the last join turning fastest;
// false when every combination was handed on.
bool nextCombination(Reader& r, int32_t s, std::byte* forval)
{
    const std::vector<int32_t>& children = r.segments[static_cast<size_t>(s)].crossChildren;
    for (size_t i = children.size(); i-- > 0;) {
        SegmentPlan& child = r.segments[static_cast<size_t>(children[i])];
        if (!child.crossFile || !child.crossFile->multiple || child.matches == nullptr ||
            child.nextMatch >= child.matches->size())
            continue;
        takeMatch(r, children[i], forval);
        for (size_t j = i + 1; j < children.size(); ++j) {
            SegmentPlan& later = r.segments[static_cast<size_t>(children[j])];
            if (later.crossFile && later.crossFile->multiple) {
                later.nextMatch = 0;
                takeMatch(r, children[j], forval);
            }
        }
        return true;
    }
    return false;
}

// Looks up the cross-referenced segments under s and converts their fields; false when a
// record of one of them is refused.
bool readCrossChildren(Reader& r, int32_t s, std::string_view line, std::byte* forval)
{
    for (const int32_t c : r.segments[static_cast<size_t>(s)].crossChildren) {
        SegmentPlan& child = r.segments[static_cast<size_t>(c)];
        CrossFile& cross = *child.crossFile;
        if (cross.joined) {
            std::string joinKey;
            const bool keyed = hostKey(r, cross, line, forval, joinKey);
            if (cross.multiple) {
                const auto found = keyed ? cross.many.find(joinKey) : cross.many.end();
                child.matches = found == cross.many.end() ? nullptr : &found->second;
                child.nextMatch = 0;
                takeMatch(r, c, forval);
                if (child.matches != nullptr && child.matches->size() > 1)
                    r.pendingHost = s;
                continue;
            }
            const auto found = keyed ? cross.records.find(joinKey) : cross.records.end();
            if (found == cross.records.end()) {
                for (const FieldPlan& f : child.fields)
                    convertText({}, f, forval + f.valueOffset);
                child.ok = true;
            } else {
                child.ok = convertJoined(r, child, found->second, forval);
            }
            if (child.ok) {
                evaluateSegment(child);
                child.ok = !child.tested || passesScreeningTests(c);
            }
            continue;
        }
        std::string_view key;
        if (cross.hostColumn >= 0) {
            if (static_cast<size_t>(cross.hostColumn) < r.columns.size())
                key = r.columns[static_cast<size_t>(cross.hostColumn)];
        } else if (static_cast<size_t>(cross.hostPosition + cross.hostLength) <= line.size()) {
            key = line.substr(static_cast<size_t>(cross.hostPosition), static_cast<size_t>(cross.hostLength));
        }
        if (cross.database) {
            zoldb::Value value;
            zoldb::valueFromText(cross.targetKind, key, true, value);
            if (!lookUpCrossDatabase(r, c, child, value, forval))
                return false;
            readLinkedChildren(r, s, c);
            continue;
        }
        const auto found = cross.records.find(std::string(key));
        if (found == cross.records.end()) {
            // No instance: blanks and zeros (missing where the field may be missing).
            for (const FieldPlan& f : child.fields)
                convertText({}, f, forval + f.valueOffset);
            child.ok = true;
        } else {
            child.ok = convertFields(r, child.fields, found->second, nullptr, forval);
        }
        if (!child.ok)
            continue;
        evaluateSegment(child);
        child.ok = !child.tested || passesScreeningTests(c);
    }
    return true;
}

bool limitReached(const Reader& r)
{
    const RETCNT& counts = r.counts;
    const int32_t readLimit = counts.readLimit();
    const int32_t recordLimit = counts.recordLimit();
    return (readLimit > 0 && r.number >= readLimit) || (recordLimit > 0 && counts.recordsRetrieved() >= recordLimit);
}

// Hands on the record of s with its cross-referenced children; false when a child the request
// retrieves has no record taken.
bool deliverRecord(Reader& r, int32_t s, TSTBLK& tst)
{
    const SegmentPlan& plan = r.segments[static_cast<size_t>(s)];
    int32_t delivered = plan.retrieved ? s : 0;
    for (const int32_t c : plan.crossChildren) {
        if (r.segments[static_cast<size_t>(c)].retrieved) {
            if (!r.segments[static_cast<size_t>(c)].ok)
                return false;
            delivered = c;
        }
        // The linked segments under a cross-referenced database segment.
        for (const int32_t k : r.segments[static_cast<size_t>(c)].crossChildren)
            if (r.segments[static_cast<size_t>(k)].retrieved) {
                if (!r.segments[static_cast<size_t>(k)].ok || !r.segments[static_cast<size_t>(c)].ok)
                    return false;
                delivered = k;
            }
    }
    if (delivered == 0)
        return false;
    for (int32_t p = delivered, guard = 0; p > 0 && guard < kMaxSegments;
         p = r.segments[static_cast<size_t>(p)].parent, ++guard)
        tst.setPathSegment(p, true);
    for (const int32_t c : plan.crossChildren) {
        if (r.segments[static_cast<size_t>(c)].ok)
            tst.setPathSegment(c, true);
        for (const int32_t k : r.segments[static_cast<size_t>(c)].crossChildren)
            if (r.segments[static_cast<size_t>(k)].ok && r.segments[static_cast<size_t>(c)].ok)
                tst.setPathSegment(k, true);
    }
    tst.setSegment(delivered);
    return true;
}

void finishFile(Reader& r)
{
    closeFile(r);
    r.ended = true;
    if (r.refused > kReportedRecords)
        rtMessage(msg::kRecordsRefused, std::to_string(r.refused));
    if (r.cut > 1)
        rtMessage(msg::kRecordsCut, std::to_string(r.cut));
}

// The next instance of linked segment k under the instance its cross-referenced parent c
// found that passes k's tests; false when there is none left.
bool advanceLinked(Reader& r, int32_t c, int32_t k)
{
    CrossFile& up = *r.segments[static_cast<size_t>(c)].crossFile;
    SegmentPlan& linked = r.segments[static_cast<size_t>(k)];
    const int segment = linked.crossFile->linkedSegment;
    while (up.found && up.found->status()) {
        const int next = up.found->next();
        if (next < 0) {
            if (!up.found->status())
                failRequest(faultMessage(up.found->status().fault), up.found->status().detail);
            return false;
        }
        if (next != segment || !convertStored(r, *up.found, segment, k, linked))
            continue;
        evaluateSegment(linked);
        if (!linked.tested || passesScreeningTests(k)) {
            linked.ok = true;
            return true;
        }
    }
    return false;
}

// The linked segments under cross-referenced segment c of host s: their first instances (blanks
// and zeros when there is none); one with more left is noted to be read on.
void readLinkedChildren(Reader& r, int32_t s, int32_t c)
{
    for (const int32_t k : r.segments[static_cast<size_t>(c)].crossChildren) {
        SegmentPlan& linked = r.segments[static_cast<size_t>(k)];
        if (!linked.crossFile || linked.crossFile->linkedSegment < 0)
            continue;
        linked.ok = false;
        if (advanceLinked(r, c, k)) {
            r.pendingLinked = {s, c, k};
            continue;
        }
        for (const FieldPlan& f : linked.fields)
            convertText({}, f, r.forval + f.valueOffset);
        evaluateSegment(linked);
        linked.ok = !linked.tested || passesScreeningTests(k);
    }
}

// The cross-referenced segments under the database instance of s: each looked up in its file
// by the host field's value, as the file keeps its keys (text from the left, numbers to the
// right of the key's width). A joined file is not looked up from a database: its segment has
// no instance.
void readNativeCrossChildren(Reader& r, int32_t s)
{
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    const SEGTAB segtab = engineBlock<SEGTAB>();
    const zoldb::Layout& layout = r.database->layout();
    for (const int32_t c : r.segments[static_cast<size_t>(s)].crossChildren) {
        SegmentPlan& child = r.segments[static_cast<size_t>(c)];
        CrossFile& cross = *child.crossFile;
        std::string key;
        bool found = false;
        if (cross.database) {
            // The host's value as the cross-referenced database keeps it.
            const int32_t hs = fldtab.field(cross.hostField).segment();
            const int32_t column = cross.hostField - segtab.segment(hs).firstField();
            zoldb::Value value;
            if (hs >= 1 && static_cast<size_t>(hs) <= layout.segments.size() && column >= 0 &&
                static_cast<size_t>(column) < layout.segments[static_cast<size_t>(hs - 1)].fields.size() &&
                !r.instances->isNull(hs - 1, column))
                zoldb::valueFromText(cross.targetKind, r.instances->text(hs - 1, column), true, value);
            lookUpCrossDatabase(r, c, child, value, r.forval);
            readLinkedChildren(r, s, c);
            continue;
        }
        if (!cross.joined && cross.hostField > 0) {
            const int32_t hs = fldtab.field(cross.hostField).segment();
            const int32_t column = cross.hostField - segtab.segment(hs).firstField();
            if (hs >= 1 && static_cast<size_t>(hs) <= layout.segments.size() && column >= 0 &&
                static_cast<size_t>(column) < layout.segments[static_cast<size_t>(hs - 1)].fields.size() &&
                !r.instances->isNull(hs - 1, column)) {
                key = r.instances->text(hs - 1, column);
                const auto width = static_cast<size_t>(std::max(cross.targetLength, 0));
                const bool text =
                    layout.segments[static_cast<size_t>(hs - 1)].fields[static_cast<size_t>(column)].kind ==
                    zoldb::ColumnKind::text;
                if (key.size() < width)
                    key.insert(text ? key.size() : 0, width - key.size(), ' ');
                found = cross.records.count(key) != 0;
            }
        }
        if (!found) {
            // No instance: blanks and zeros (missing where the field may be missing).
            for (const FieldPlan& f : child.fields)
                convertText({}, f, r.forval + f.valueOffset);
            child.ok = true;
        } else {
            child.ok = convertFields(r, child.fields, cross.records.find(key)->second, nullptr, r.forval);
        }
        if (!child.ok)
            continue;
        evaluateSegment(child);
        child.ok = !child.tested || passesScreeningTests(c);
    }
}

// The next instance that the request takes, as OUTREC hands a record on.
// The further instances of a linked segment, each with the same host record; false when there
// is none left to hand on.
bool nextLinked(Reader& r, TSTBLK& tst)
{
    while (r.pendingLinked[0] != 0 && !limitReached(r)) {
        const auto [s, c, k] = r.pendingLinked;
        if (!advanceLinked(r, c, k))
            break;
        if (deliverRecord(r, s, tst))
            return true;
    }
    r.pendingLinked = {};
    return false;
}

void nextInstance(Reader& r, TSTBLK& tst)
{
    if (nextLinked(r, tst))
        return;
    for (;;) {
        const int li = limitReached(r) ? -1 : r.instances->next();
        if (li < 0) {
            if (!r.instances->status()) {
                failRequest(faultMessage(r.instances->status().fault), r.path);
                return;
            }
            finishFile(r);
            return;
        }
        ++r.number;
        const int32_t s = li + 1;
        if (s > r.segmentCount)
            continue;
        SegmentPlan& plan = r.segments[static_cast<size_t>(s)];
        plan.ok = false;
        for (int32_t d = 1; d <= r.segmentCount; ++d)
            for (int32_t p = r.segments[static_cast<size_t>(d)].parent, guard = 0; p > 0 && guard < kMaxSegments;
                 p = r.segments[static_cast<size_t>(p)].parent, ++guard)
                if (p == s)
                    r.segments[static_cast<size_t>(d)].ok = false;
        if (!plan.present || !ancestorsTaken(r, s) || !convertInstance(r, s, plan))
            continue;
        evaluateSegment(plan);
        if (plan.tested && !passesScreeningTests(s))
            continue;
        plan.ok = true;
        readNativeCrossChildren(r, s);
        if (!deliverRecord(r, s, tst))
            continue;
        return;
    }
}

}  // namespace

void SETELM(int32_t field, std::span<std::byte> program, int32_t& counter, int16_t recordPosition, int32_t, int32_t,
            int32_t)
{
    const int64_t words = static_cast<int64_t>(program.size() / 2);
    if (counter < 1 || counter + kFieldElementWords - 1 > words || field < 1 || field > INT16_MAX) {
        counter = 0;
        return;
    }
    const int16_t element[kFieldElementWords] = {kOpField, static_cast<int16_t>(field), recordPosition};
    std::memcpy(program.data() + 2 * (counter - 1), element, sizeof element);
    counter += kFieldElementWords;
}

void OUTREC()
{
    Reader& r = reader();
    if (!r.planned) {
        r.status = engineBlock<TSTBLK>();
        r.counts = engineBlock<RETCNT>();
        r.forval = engineBlock<FORVAL>().bytes(0, FORVAL::kSize).data();
    }
    TSTBLK& tst = r.status;
    setEndOfData(tst);
    if (r.failed)
        return;
    if (r.ended) {
        // A USE list moved on to another file: read it; else the data stay ended.
        const int32_t position = engineBlock<USETAB>().currentPosition();
        if (position == 0 || position == r.usePosition)
            return;
        r.ended = false;
    }
    if (r.fd == -1 && !openRequest(r))
        return;
    if (r.native) {
        nextInstance(r, tst);
        return;
    }
    std::byte* forval = r.forval;
    std::string_view line;
    if (nextLinked(r, tst))
        return;
    for (;;) {
        if (r.pendingHost != 0 && !limitReached(r)) {
            const int32_t s = r.pendingHost;
            if (nextCombination(r, s, forval)) {
                if (deliverRecord(r, s, tst))
                    return;
                continue;
            }
            r.pendingHost = 0;
        }
        r.pendingHost = 0;
        if (limitReached(r) || !nextLine(r, line)) {
            if (!r.failed)
                finishFile(r);
            return;
        }
        ++r.number;
        if (r.lastCut && ++r.cut == 1)
            rtMessage(msg::kRecordCut, std::to_string(r.number) + ", LENGTH " + std::to_string(line.size()));
        if (r.comma && !splitColumns(r, line)) {
            reportRecord(msg::kRecordBadQuotes);
            continue;
        }
        const int32_t s = recognise(r, line);
        if (s == 0) {
            reportRecord(msg::kRecordTypeUnknown);
            continue;
        }
        SegmentPlan& plan = r.segments[static_cast<size_t>(s)];
        plan.ok = false;
        // A new record of s leaves its descendants without a current record.
        for (int32_t d = 1; d <= r.segmentCount; ++d)
            for (int32_t p = r.segments[static_cast<size_t>(d)].parent, guard = 0; p > 0 && guard < kMaxSegments;
                 p = r.segments[static_cast<size_t>(p)].parent, ++guard)
                if (p == s)
                    r.segments[static_cast<size_t>(d)].ok = false;
        if (!plan.present || !ancestorsTaken(r, s))
            continue;
        if (!convertFields(r, plan.fields, line, r.comma ? &r.columns : nullptr, forval))
            continue;
        evaluateSegment(plan);
        if (plan.tested && !passesScreeningTests(s))
            continue;
        plan.ok = true;
        readCrossChildren(r, s, line, forval);
        if (deliverRecord(r, s, tst))
            return;
    }
}

void OUTCHK()
{
    Reader& r = reader();
    if (r.fd != -1)
        finishFile(r);
}

void REF2(int32_t& firstFlag, int32_t& secondFlag, std::span<std::byte> workArea, int32_t& workWord, int32_t constant,
          int32_t& recordLimit)
{
    (void)firstFlag;
    (void)secondFlag;
    (void)workArea;
    (void)workWord;
    (void)constant;
    (void)recordLimit;
    setEndOfData(engineBlock<TSTBLK>());
}

void rtEndOfFile()
{
    Reader& r = reader();
    closeFile(r);
}

void endRequestFiles()
{
    Reader& r = reader();
    closeFile(r);
    std::vector<char> keep = std::move(r.buffer);
    r = Reader{};
    r.buffer = std::move(keep);
}

int64_t recordsRead()
{
    return reader().number;
}

int64_t recordsRefused()
{
    return reader().refused;
}

}  // namespace zolva::engine
