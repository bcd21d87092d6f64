// IMPORT: reads a foreign file twice, once to learn each column's format and once to write the
// fixed-format records, so that memory does not grow with the records. DBF files are read by
// the reader here, worksheets by gnumeric's ssconvert into a CSV file of a private folder,
// statistics files by the transfer component's reader.
#include "platform/engine/import_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/engine/hold_services.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/stat_transfer_calls.h"
#include "platform/win/names.h"

namespace zolva::engine {

namespace fs = std::filesystem;

namespace {

constexpr size_t kFieldNameLength = 12;
constexpr size_t kFileNameLength = 8;
constexpr size_t kMaxAlphaWidth = 4095;
constexpr size_t kMaxFields = 3000;

// One value of a record; missing ones hold no text.
struct Cell {
    std::string text;
    bool missing = false;
};
using Row = std::vector<Cell>;
using RowSink = std::function<bool(const Row&)>;

// A column as declared by the input (DBF, statistics files) or learned from its values.
enum class Declared { none, alpha, number, date };

struct Column {
    std::string label;
    Declared declared = Declared::none;
    int32_t declaredDecimals = -1;
    // Learned from the values.
    size_t width = 0;
    bool anyText = false;     // a value that is no number
    bool anyMissing = false;  // a value that is missing
    int32_t decimals = 0;
    bool fitsInteger = true;
};

// A source reads its records, in order, into the sink; false with the reason.
struct Source {
    std::vector<Column> columns;
    std::function<bool(const RowSink&, std::string&)> scan;
};

std::string upper(std::string_view text)
{
    return win::upperCopy(text);
}

std::vector<std::string> wordsOf(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// A number as the reader of fixed-format files takes it: digits with a sign and a point.
bool numberText(std::string_view text, int32_t& decimals, bool& integer)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    size_t digits = 0;
    size_t afterPoint = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (point)
                ++afterPoint;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    decimals = static_cast<int32_t>(afterPoint);
    integer = !point && digits - afterPoint <= 9;
    return true;
}

void learn(Column& column, const Cell& cell)
{
    if (cell.missing || win::trimBlanks(cell.text).empty()) {
        column.anyMissing = true;
        return;
    }
    const std::string_view text = win::trimBlanks(cell.text);
    column.width = std::max(column.width, text.size());
    if (column.declared == Declared::alpha) {
        column.anyText = true;
        return;
    }
    int32_t decimals = 0;
    bool integer = false;
    if (!numberText(text, decimals, integer)) {
        column.anyText = true;
        return;
    }
    column.decimals = std::max(column.decimals, decimals);
    column.fitsInteger = column.fitsInteger && integer;
}

// The master's name for a label: letters, digits and "_", at most 12, unique.
std::string fieldName(std::string_view label, size_t index, std::set<std::string>& taken)
{
    std::string name;
    for (const char c : upper(win::trimBlanks(label)))
        name += (std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80) ? c : '_';
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0)
        name = "F" + std::to_string(index + 1) + (name.empty() ? "" : "_" + name);
    name.resize(std::min(name.size(), kFieldNameLength));
    std::string unique = name;
    for (int n = 2; taken.contains(unique); ++n) {
        const std::string tail = std::to_string(n);
        unique = name.substr(0, std::min(name.size(), kFieldNameLength - tail.size())) + tail;
    }
    taken.insert(unique);
    return unique;
}

struct Layout {
    std::string name, usage, actual;
    size_t width = 1;
    bool alpha = true;
    bool missing = false;
};

std::vector<Layout> layOut(const std::vector<Column>& columns)
{
    std::vector<Layout> out;
    std::set<std::string> taken;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        Layout l;
        l.name = fieldName(c.label, i, taken);
        l.width = std::max<size_t>(c.width, 1);
        if (c.declared == Declared::date && !c.anyText) {
            l.alpha = false;
            l.width = 8;
            l.usage = "I8YYMD";
        } else if (c.anyText || c.declared == Declared::alpha || c.width == 0) {
            l.width = std::min(l.width, kMaxAlphaWidth);
            l.usage = "A" + std::to_string(l.width);
        } else if (c.fitsInteger && c.decimals == 0 && c.declaredDecimals <= 0) {
            l.alpha = false;
            l.width = std::min<size_t>(l.width, 11);
            l.usage = "I" + std::to_string(l.width);
        } else {
            l.alpha = false;
            const int32_t decimals = std::max(c.decimals, std::max(c.declaredDecimals, 0));
            l.width = std::max<size_t>(l.width, static_cast<size_t>(decimals) + 2);
            l.usage = "D" + std::to_string(l.width) + "." + std::to_string(decimals);
        }
        l.actual = "A" + std::to_string(l.width);
        l.missing = c.anyMissing && !l.alpha;
        out.push_back(std::move(l));
    }
    return out;
}

std::string masterText(const std::string& name, const std::vector<Layout>& fields, bool hold)
{
    std::string text;
    if (hold)
        text += std::string(kHeldMasterMark) + "\n";
    text += "FILENAME=" + name + ", SUFFIX=FIX, $\n";
    text += "SEGNAME=" + name + ", SEGTYPE=S0, $\n";
    for (size_t i = 0; i < fields.size(); ++i) {
        const Layout& f = fields[i];
        text += "FIELDNAME=" + f.name + ", ALIAS=F" + std::to_string(i + 1) + ", USAGE=" + f.usage +
                ", ACTUAL=" + f.actual + (f.missing ? ", MISSING=ON" : "") + ", $\n";
    }
    return text;
}

// The record's fields in their columns: numbers to the right, text to the left, missing values
// blank; a date of a DBF file is its YYYYMMDD digits.
void appendRecord(std::string& out, const std::vector<Layout>& fields, const Row& row)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        const Layout& f = fields[i];
        std::string_view value;
        if (i < row.size() && !row[i].missing)
            value = win::trimBlanks(row[i].text);
        value = value.substr(0, std::min(value.size(), f.width));
        // Line ends would split the record.
        std::string clean(value);
        std::replace_if(
            clean.begin(), clean.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        if (f.alpha) {
            out += clean;
            out.append(f.width - clean.size(), ' ');
        } else {
            out.append(f.width - clean.size(), ' ');
            out += clean;
        }
    }
    out += '\n';
}

// ---- DBF ------------------------------------------------------------------------------------

uint32_t little32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t little16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

struct DbfField {
    std::string name;
    char type = 'C';
    size_t offset = 0;
    size_t length = 0;
    int32_t decimals = 0;
};

// The header of a DBF file, checked against the file's size: every record it counts must be
// there whole.
std::optional<Source> dbfSource(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 32> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) {
        error = "DBF HEADER CUT SHORT: " + path;
        return std::nullopt;
    }
    const uint32_t count = little32(&head[4]);
    const uint16_t headerLength = little16(&head[8]);
    const uint16_t recordLength = little16(&head[10]);
    std::error_code size;
    const uintmax_t fileSize = fs::file_size(path, size);
    if (size || headerLength < 33 || recordLength < 1 || headerLength > fileSize) {
        error = "NOT A DBF FILE: " + path;
        return std::nullopt;
    }
    std::vector<unsigned char> descriptors(headerLength - 32);
    if (!in.read(reinterpret_cast<char*>(descriptors.data()), static_cast<std::streamsize>(descriptors.size()))) {
        error = "DBF HEADER CUT SHORT: " + path;
        return std::nullopt;
    }
    std::vector<DbfField> fields;
    size_t offset = 1;  // the deletion flag
    bool ended = false;
    for (size_t at = 0; at + 32 <= descriptors.size(); at += 32) {
        if (descriptors[at] == 0x0D) {
            ended = true;
            break;
        }
        DbfField f;
        const auto* name = reinterpret_cast<const char*>(&descriptors[at]);
        f.name.assign(name, strnlen(name, 11));
        f.type = static_cast<char>(std::toupper(descriptors[at + 11]));
        f.length = descriptors[at + 16];
        f.decimals = descriptors[at + 17];
        f.offset = offset;
        offset += f.length;
        fields.push_back(std::move(f));
    }
    if (!ended && descriptors.size() % 32 == 1 && descriptors.back() == 0x0D)
        ended = true;
    if (!ended || fields.empty() || fields.size() > kMaxFields || offset != recordLength) {
        error = "DBF FIELD DESCRIPTIONS DO NOT FIT ITS RECORDS: " + path;
        return std::nullopt;
    }
    if (static_cast<uintmax_t>(headerLength) + static_cast<uintmax_t>(count) * recordLength > fileSize) {
        error = "DBF FILE CUT SHORT: " + std::to_string(count) + " RECORDS DECLARED: " + path;
        return std::nullopt;
    }
    Source source;
    for (const DbfField& f : fields) {
        Column c;
        c.label = f.name;
        switch (f.type) {
            case 'N':
            case 'F':
                c.declared = Declared::number;
                c.declaredDecimals = f.decimals;
                break;
            case 'D':
                c.declared = Declared::date;
                break;
            default:
                c.declared = Declared::alpha;
                break;
        }
        source.columns.push_back(std::move(c));
    }
    source.scan = [path, fields, count, headerLength, recordLength](const RowSink& sink, std::string& why) {
        std::ifstream data(path, std::ios::binary);
        data.seekg(headerLength);
        std::vector<char> record(recordLength);
        Row row(fields.size());
        for (uint32_t n = 0; n < count; ++n) {
            if (!data.read(record.data(), recordLength)) {
                why = "DBF FILE CUT SHORT AT RECORD " + std::to_string(n + 1) + ": " + path;
                return false;
            }
            if (record[0] == '*')
                continue;  // deleted
            for (size_t i = 0; i < fields.size(); ++i) {
                const DbfField& f = fields[i];
                std::string_view text(record.data() + f.offset, f.length);
                text = win::trimBlanks(text);
                row[i].text.assign(text);
                row[i].missing = text.empty() && f.type != 'C';
                if (f.type == 'L') {
                    row[i].missing = text.empty() || text == "?";
                }
            }
            if (!sink(row))
                return false;
        }
        return true;
    };
    return source;
}

// ---- worksheets -----------------------------------------------------------------------------

// A folder of our own under the temporary directory, removed with the object.
class PrivateFolder {
public:
    PrivateFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "zolva-import-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~PrivateFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Runs a program by its argument vector, its output thrown away; its exit status, -1 when it
// could not run or was stopped.
int runProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (child < 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> csvFields(std::istream& in, bool& ok)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    ok = false;
    for (int ch; (ch = in.get()) != EOF;) {
        const char c = static_cast<char>(ch);
        if (quoted) {
            if (c == '"') {
                if (in.peek() == '"') {
                    field += '"';
                    in.get();
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            fields.push_back(std::move(field));
            ok = true;
            return fields;
        } else if (c != '\r') {
            field += c;
        }
    }
    if (!field.empty() || !fields.empty()) {
        fields.push_back(std::move(field));
        ok = !quoted;
    }
    return fields;
}

// A cell reference "B12" as its column and row from 0; false when it is none.
bool cellOf(std::string_view text, size_t& column, size_t& row)
{
    size_t i = 0;
    column = 0;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) != 0)
        column = column * 26 + static_cast<size_t>(std::toupper(static_cast<unsigned char>(text[i++])) - 'A' + 1);
    if (i == 0 || i == text.size() || column > 16384)
        return false;
    row = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])) || row > 10000000)
            return false;
        row = row * 10 + static_cast<size_t>(text[i] - '0');
    }
    if (row == 0)
        return false;
    --column;
    --row;
    return true;
}

std::optional<Source> worksheetSource(const ImportCommand& command, std::string& error)
{
    struct Bounds {
        size_t firstColumn = 0, firstRow = 0, lastColumn = SIZE_MAX, lastRow = SIZE_MAX;
    } bounds;
    if (!command.range.empty()) {
        std::string range = upper(command.range);
        size_t split = range.find("..");
        size_t gap = 2;
        if (split == std::string::npos) {
            split = range.find(':');
            gap = 1;
        }
        if (split == std::string::npos || !cellOf(range.substr(0, split), bounds.firstColumn, bounds.firstRow) ||
            !cellOf(range.substr(split + gap), bounds.lastColumn, bounds.lastRow) ||
            bounds.lastColumn < bounds.firstColumn || bounds.lastRow < bounds.firstRow) {
            error = "RANGE NOT UNDERSTOOD: " + command.range;
            return std::nullopt;
        }
    }
    PrivateFolder folder;
    if (folder.path().empty()) {
        error = "NO PRIVATE FOLDER FOR THE WORKSHEET";
        return std::nullopt;
    }
    const fs::path csv = folder.path() / "sheet.csv";
    const int status = runProgram({"ssconvert", "--export-type=Gnumeric_stf:stf_csv", command.input, csv.string()});
    std::error_code exists;
    if (status != 0 || !fs::exists(csv, exists)) {
        error = status == 127 || status == -1 ? "THE WORKSHEET READER SSCONVERT CANNOT BE RUN"
                                              : "WORKSHEET CANNOT BE READ: " + command.input;
        return std::nullopt;
    }
    // A worksheet is small: its cells are kept, turned when its records are its columns.
    std::vector<std::vector<std::string>> cells;
    {
        std::ifstream in(csv, std::ios::binary);
        for (size_t r = 0; in.peek() != EOF; ++r) {
            bool ok = false;
            std::vector<std::string> fields = csvFields(in, ok);
            if (!ok && !in.eof()) {
                error = "WORKSHEET CANNOT BE READ: " + command.input;
                return std::nullopt;
            }
            if (r < bounds.firstRow || r > bounds.lastRow)
                continue;
            std::vector<std::string> kept;
            for (size_t c = bounds.firstColumn; c < fields.size() && c <= bounds.lastColumn; ++c)
                kept.push_back(std::move(fields[c]));
            cells.push_back(std::move(kept));
        }
    }
    if (command.columns) {
        size_t width = 0;
        for (const auto& r : cells)
            width = std::max(width, r.size());
        std::vector<std::vector<std::string>> turned(width, std::vector<std::string>(cells.size()));
        for (size_t r = 0; r < cells.size(); ++r)
            for (size_t c = 0; c < cells[r].size(); ++c)
                turned[c][r] = cells[r][c];
        cells = std::move(turned);
    }
    size_t width = 0;
    for (const auto& r : cells)
        width = std::max(width, r.size());
    if (width == 0 || width > kMaxFields) {
        error = width == 0 ? "WORKSHEET HAS NO CELLS: " + command.input : "WORKSHEET HAS TOO MANY COLUMNS";
        return std::nullopt;
    }
    Source source;
    source.columns.resize(width);
    size_t firstData = 0;
    if (command.labels > 0) {
        const auto labelRow = static_cast<size_t>(command.labels - 1);
        if (labelRow >= cells.size()) {
            error = "LABELS " + std::to_string(command.labels) + " IS OUTSIDE THE WORKSHEET";
            return std::nullopt;
        }
        for (size_t c = 0; c < cells[labelRow].size(); ++c)
            source.columns[c].label = cells[labelRow][c];
        firstData = labelRow + 1;
    }
    auto shared = std::make_shared<std::vector<std::vector<std::string>>>(std::move(cells));
    source.scan = [shared, firstData, width](const RowSink& sink, std::string&) {
        Row row(width);
        for (size_t r = firstData; r < shared->size(); ++r) {
            const auto& values = (*shared)[r];
            bool empty = true;
            for (size_t c = 0; c < width; ++c) {
                row[c].text = c < values.size() ? values[c] : std::string();
                // The CSV writes a worksheet's numbers with all the digits of their binary value
                // (9.99 as 9.9900000000000002): they are taken to the 15 digits a value holds.
                int32_t decimals = 0;
                bool integer = false;
                if (row[c].text.find('.') != std::string::npos && numberText(row[c].text, decimals, integer)) {
                    char shortest[40];
                    std::snprintf(shortest, sizeof shortest, "%.15g", std::strtod(row[c].text.c_str(), nullptr));
                    if (std::strchr(shortest, 'e') == nullptr)
                        row[c].text = shortest;
                }
                row[c].missing = row[c].text.empty();
                empty = empty && row[c].missing;
            }
            if (!empty && !sink(row))
                return false;
        }
        return true;
    };
    return source;
}

// ---- statistics files -----------------------------------------------------------------------

struct StatRead {
    std::vector<Column>* columns = nullptr;
    const RowSink* sink = nullptr;
    Row row;
    int32_t currentRow = -1;
    bool stopped = false;
};

int statVariable(void* context, int32_t index, const char* name, int16_t type, int32_t)
{
    auto& read = *static_cast<StatRead*>(context);
    if (read.sink != nullptr)
        return 0;  // the second pass knows the columns
    if (index < 0 || static_cast<size_t>(index) != read.columns->size() || read.columns->size() >= kMaxFields)
        return 1;
    Column c;
    c.label = name ? name : "";
    c.declared = type == 2 ? Declared::alpha : Declared::number;
    read.columns->push_back(std::move(c));
    return 0;
}

bool flushRow(StatRead& read)
{
    if (read.currentRow < 0)
        return true;
    if (read.sink != nullptr && !(*read.sink)(read.row))
        return false;
    if (read.sink == nullptr)
        for (size_t i = 0; i < read.row.size(); ++i)
            learn((*read.columns)[i], read.row[i]);
    for (Cell& c : read.row) {
        c.text.clear();
        c.missing = true;
    }
    return true;
}

int statValue(void* context, int32_t row, int32_t index, const char* text)
{
    auto& read = *static_cast<StatRead*>(context);
    if (row != read.currentRow) {
        if (!flushRow(read)) {
            read.stopped = true;
            return 1;
        }
        read.currentRow = row;
        read.row.assign(read.columns->size(), Cell{{}, true});
    }
    if (index < 0 || static_cast<size_t>(index) >= read.row.size())
        return 1;
    read.row[static_cast<size_t>(index)] = text ? Cell{text, false} : Cell{{}, true};
    return 0;
}

std::optional<Source> statisticsSource(const std::string& path, int16_t kind, std::string& error)
{
    auto columns = std::make_shared<std::vector<Column>>();
    // The first pass learns the columns and their values; the scan then reads the file again.
    StatRead first;
    first.columns = columns.get();
    const auto readError = [&]() {
        char text[256];
        int16_t length = sizeof text;
        STAT_GETERROR(text, &length);
        std::string why(text, static_cast<size_t>(std::max<int16_t>(length, 0)));
        if (why.empty())
            why = statTransferLoadError().empty() ? "THE STATISTICS READER CANNOT BE LOADED" : statTransferLoadError();
        return why;
    };
    if (STAT_READFILE(path.c_str(), &kind, &first, statVariable, statValue) != 0 || !flushRow(first)) {
        error = "STATISTICS FILE CANNOT BE READ: " + path + ": " + readError();
        return std::nullopt;
    }
    if (columns->empty()) {
        error = "STATISTICS FILE HAS NO VARIABLES: " + path;
        return std::nullopt;
    }
    Source source;
    source.columns = *columns;
    source.scan = [path, kind, columns, readError](const RowSink& sink, std::string& why) {
        StatRead read;
        read.columns = columns.get();
        read.sink = &sink;
        int16_t k = kind;
        if (STAT_READFILE(path.c_str(), &k, &read, statVariable, statValue) != 0 || !flushRow(read)) {
            why = "STATISTICS FILE CANNOT BE READ: " + path + ": " + readError();
            return false;
        }
        return true;
    };
    return source;
}

// What reads a file of the extension; the kind's name when nothing here reads it.
enum class Reader { dbf, worksheet, sasTransport, stata, none };

Reader readerOf(const std::string& extension, std::string& kindName)
{
    const std::string e = upper(extension);
    if (e == ".DBF")
        return Reader::dbf;
    if (e == ".WKS" || e == ".WK1" || e == ".WRK" || e == ".WR1" || e == ".XLS" || e == ".WQ1")
        return Reader::worksheet;
    if (e == ".TPT" || e == ".XPT")
        return Reader::sasTransport;
    if (e == ".DTA")
        return Reader::stata;
    kindName = e == ".DB"    ? "PARADOX TABLE"
               : e == ".SYS" ? "SYSTAT FILE"
               : e == ".IBM" ? "ZOLVA FILE OF AN IBM MAINFRAME"
               : e == ".VAX" ? "ZOLVA FILE OF A VAX"
                             : "ZOLVA FILE OF ANOTHER PLATFORM (" + (e.empty() ? std::string("NO EXTENSION") : e) + ")";
    return Reader::none;
}

// Writes the text to a temporary file beside path; its name, or nothing when it failed.
std::optional<fs::path> writeTemporary(const fs::path& path, const std::function<bool(std::ofstream&)>& write)
{
    fs::path temporary = path;
    temporary += ".import-" + std::to_string(::getpid());
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out || !write(out) || !out.flush()) {
        out.close();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return std::nullopt;
    }
    out.close();
    if (!out) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return std::nullopt;
    }
    return temporary;
}

}  // namespace

ImportCommand parseImport(std::string_view text)
{
    ImportCommand out;
    const std::vector<std::string> words = wordsOf(text);
    size_t at = !words.empty() && upper(words[0]) == "IMPORT" ? 1 : 0;
    if (at >= words.size()) {
        out.error = "NO FILE TO IMPORT";
        return out;
    }
    out.input = words[at++];
    for (; at < words.size(); ++at) {
        const std::string w = upper(words[at]);
        const auto next = [&]() -> std::optional<std::string> {
            if (at + 1 >= words.size())
                return std::nullopt;
            return words[++at];
        };
        if (w == "AS") {
            const auto name = next();
            if (!name) {
                out.error = "NAME EXPECTED AFTER AS";
                return out;
            }
            out.name = upper(*name);
        } else if (w == "OVERWRITE") {
            out.overwrite = true;
        } else if (w == "HOLD") {
            out.hold = true;
        } else if (w == "VAX") {
            // The platform of a ZOLVA file: no such file is read here.
        } else if (w == "COLUMNS") {
            out.columns = true;
        } else if (w == "RANGE") {
            const auto range = next();
            if (!range) {
                out.error = "CELLS EXPECTED AFTER RANGE";
                return out;
            }
            out.range = *range;
        } else if (w == "LABELS") {
            const auto labels = next();
            char* end = nullptr;
            const long n = labels ? std::strtol(labels->c_str(), &end, 10) : 0;
            if (!labels || end == labels->c_str() || *end != '\0' || n < 1 || n > 1000000) {
                out.error = "ROW NUMBER EXPECTED AFTER LABELS";
                return out;
            }
            out.labels = static_cast<int32_t>(n);
        } else {
            out.error = "WORD NOT KNOWN: " + words[at];
            return out;
        }
    }
    if (out.name.empty())
        out.name = upper(fs::path(out.input).stem().string());
    const bool plain = !out.name.empty() && out.name.size() <= kFileNameLength &&
                       std::all_of(out.name.begin(), out.name.end(),
                                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
    if (!plain)
        out.error = "NOT A FILE NAME OF AT MOST 8 LETTERS AND DIGITS: " + out.name;
    return out;
}

ImportOutcome importFile(const ImportCommand& command)
{
    ImportOutcome out;
    const auto refuse = [&](int32_t message, std::string insert) {
        out.message = message;
        out.insert = std::move(insert);
        return out;
    };
    std::error_code error;
    const fs::file_status status = fs::status(command.input, error);
    if (error || !fs::exists(status))
        return refuse(msg::kImportNotRead, "NO SUCH FILE: " + command.input);
    if (!fs::is_regular_file(status))
        return refuse(msg::kImportNotRead, "NOT A PLAIN FILE: " + command.input);
    std::string kindName;
    const Reader reader = readerOf(fs::path(command.input).extension().string(), kindName);
    if (reader == Reader::none)
        return refuse(msg::kImportKindNotAvailable, kindName + ": " + command.input);

    const fs::path folder = command.hold ? fs::path(heldFilesDirectory()) : fs::path(".");
    const fs::path master = folder / (command.name + ".MAS");
    const fs::path data = folder / (command.name + ".FTM");
    if (fs::exists(master, error) && !command.overwrite)
        return refuse(msg::kImportMasterExists, master.string());

    std::string why;
    std::optional<Source> source;
    switch (reader) {
        case Reader::dbf:
            source = dbfSource(command.input, why);
            break;
        case Reader::worksheet:
            source = worksheetSource(command, why);
            break;
        case Reader::sasTransport:
            // A transport file of SAS, else an export (portable) file of SPSS.
            source = statisticsSource(command.input, kStatReadSasTransportKind, why);
            if (!source) {
                std::string portable;
                source = statisticsSource(command.input, kStatReadSpssPortableKind, portable);
            }
            break;
        case Reader::stata:
            source = statisticsSource(command.input, kStatReadStataKind, why);
            break;
        case Reader::none:
            break;
    }
    if (!source)
        return refuse(msg::kImportNotRead, why);

    // First pass: the columns' formats (a statistics file's were learned as it was opened).
    if (reader != Reader::sasTransport && reader != Reader::stata) {
        if (!source->scan(
                [&](const Row& row) {
                    for (size_t i = 0; i < source->columns.size() && i < row.size(); ++i)
                        learn(source->columns[i], row[i]);
                    return true;
                },
                why))
            return refuse(msg::kImportNotRead, why);
    }
    const std::vector<Layout> fields = layOut(source->columns);

    // Second pass: the records, into a temporary file.
    int64_t records = 0;
    const auto dataFile = writeTemporary(data, [&](std::ofstream& file) {
        std::string line;
        return source->scan(
            [&](const Row& row) {
                line.clear();
                appendRecord(line, fields, row);
                file.write(line.data(), static_cast<std::streamsize>(line.size()));
                ++records;
                return static_cast<bool>(file);
            },
            why);
    });
    if (!dataFile)
        return refuse(why.empty() ? msg::kImportNotWritten : msg::kImportNotRead, why.empty() ? data.string() : why);
    const auto masterFile = writeTemporary(master, [&](std::ofstream& file) {
        const std::string text = masterText(command.name, fields, command.hold);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        return static_cast<bool>(file);
    });
    if (!masterFile) {
        fs::remove(*dataFile, error);
        return refuse(msg::kImportNotWritten, master.string());
    }
    fs::rename(*dataFile, data, error);
    if (!error)
        fs::rename(*masterFile, master, error);
    if (error) {
        std::error_code ignored;
        fs::remove(*dataFile, ignored);
        fs::remove(*masterFile, ignored);
        return refuse(msg::kImportNotWritten, master.string() + ": " + error.message());
    }
    out.masterPath = master.string();
    out.dataPath = data.string();
    out.records = records;
    return out;
}

}  // namespace zolva::engine
