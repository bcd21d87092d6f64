// The worksheet writer of HOLD FORMAT WKS, WK1, WRK, WR1 (Lotus and Symphony worksheets) and
// EXCEL (BIFF version 2): opening records, column widths and a title row, then a worksheet row
// of cells per output row.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/retcnt.h"
#include "engine/output/hold/extract_columns.h"
#include "engine/output/hold/extract_file.h"
#include "engine/output/hold/extract_writers.h"
#include "platform/engine/hold_services.h"
#include "platform/engine/message_numbers.h"

namespace zolva::engine::output {

namespace {

// Code asks only whether the sheet is excel; the four others share one record layout and differ in
// the file type and version that kSheets gives them.
enum class Sheet { wks, wk1, wrk, wr1, excel };

struct SheetKind {
    // The HOLD format code without its hundreds, as start() reduces it.
    int16_t code;
    Sheet sheet;
    const char* type;
    uint16_t version;
};

// The first entry is also the fallback of start() for a code that is not in the table.
constexpr std::array<SheetKind, 5> kSheets{{
    {20, Sheet::wks, "WKS", 0x0404},
    {21, Sheet::wk1, "WK1", 0x0406},
    {22, Sheet::wrk, "WRK", 0x0405},
    {23, Sheet::wr1, "WR1", 0x0406},
    {32, Sheet::excel, "XLS", 2},
}};

// Record types of the two families.
struct RecordTypes {
    // Both families have a record for each of these roles, so the writing functions can ask
    // types() for the role and leave the number to the table.
    uint16_t bof, eof, dimensions, width, label, number;
};
constexpr RecordTypes kLotus{0, 1, 6, 8, 15, 14};
constexpr RecordTypes kExcel{9, 10, 0, 36, 4, 3};
constexpr uint16_t kExcelFormat = 30;
constexpr uint16_t kExcelFont = 0x31;
constexpr uint16_t kExcelXf = 0x43;
constexpr uint16_t kExcelCodePage = 0x42;

// The position of a format is its number: excelNumberFormat(), excelDateFormat() and kTitleFormat
// name entries by index, and the XF of entry f is 1 + f. An entry put in the middle shifts all
// that follow, so those numbers must change with it.
constexpr std::array<const char*, 39> kExcelFormats{{
    "General",
    "yyyymmdd",
    "mmddyyyy",
    "ddmmyyyy",
    "yymmdd",
    "mmddyy",
    "ddmmyy",
    "yyyyddmm",
    "yyddmm",
    "yyyymmmdd",
    "mmmddyyyy",
    "ddmmmyyyy",
    "yymmmdd",
    "mmmddyy",
    "ddmmmyy",
    "yyyyddmmm",
    "yyddmmm",
    "yyyymmmmdd",
    "mmmmddyyyy",
    "ddmmmmyyyy",
    "yymmmmdd",
    "mmmmddyy",
    "ddmmmmyy",
    "yyyyddmmmm",
    "yyddmmmm",
    "0.00E+00",
    "0",
    "#,##0",
    "$#,##0 ;[Red]($#,##0)",
    "0.0",
    "#,##0.0",
    "0.00",
    "#,##0.00",
    "$#,##0.00 ;[Red]($#,##0.00)",
    "0.000",
    "#,##0.000",
    "0.0000",
    "#,##0.0000",
    "[BLUE]General",
}};

// Index of the last entry of kExcelFormats.
constexpr uint8_t kTitleFormat = 38;
// The Excel label stores its length in one byte, which cannot hold more; Lotus labels are cut at
// the same length.
constexpr size_t kLabelLimit = 255;
// Column widths in 1/256 of a character stop at 255 characters.
constexpr int32_t kWidestExcelColumn = 255 * 256;
// The Lotus width record has one byte for the width, so the limit must stay below 256.
constexpr int32_t kWidestLotusColumn = 240;

struct SheetState {
    // Set once the file exists and cleared by the finish step and by fail(); the .active step
    // reports it to runWriter.
    bool active = false;
    SheetKind kind{};
    ExtractFile file;
    std::vector<ExtractColumn> columns;
    // True when row 0 holds the titles, which moves the data rows down by one.
    bool titles = false;
};

SheetState& state()
{
    static SheetState current;
    return current;
}

bool excel()
{
    return state().kind.sheet == Sheet::excel;
}
// Depends on state().kind, so start() must choose the kind before it writes its first record.
const RecordTypes& types()
{
    return excel() ? kExcel : kLotus;
}

void put16(std::string& bytes, uint16_t v)
{
    // Low byte first, as both formats store words: 1252, which is 0x04E4, goes out as E4 04.
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
}

void putDouble(std::string& bytes, double v)
{
    char raw[8];
    std::memcpy(raw, &v, 8);
    bytes.append(raw, 8);
}

bool writeRecord(uint16_t type, const std::string& data)
{
    std::string record;
    put16(record, type);
    // The length counts the data alone, without the four bytes of type and length, and has 16
    // bits. The longest record here is a label of some 260 bytes.
    put16(record, static_cast<uint16_t>(data.size()));
    record += data;
    return state().file.write(record);
}

// The extended formats (XF records) of the Excel file: the readers take a cell's font, number
// format and alignment from the XF its first attribute byte names, so there is one for every
// attribute combination the writer uses: 0 the default, 1 + f number format f, then the text
// cells and the titles.
constexpr uint8_t kTextXf = 1 + kExcelFormats.size();
// With 39 formats, XF 1 to 39 carry the number formats, 40 is for text cells and 41 for titles.
constexpr uint8_t kTitleXf = kTextXf + 1;

uint8_t extendedFormatOf(const std::array<uint8_t, 3>& attributes)
{
    // The title test has to come first: a title's third byte is 0x41, whose low three bits are 1,
    // so it would pass the text test as well. A number with format 31 gets XF 32.
    if (attributes[1] == (0x40 | kTitleFormat))
        return kTitleXf;
    if ((attributes[2] & 0x07) == 1)
        return kTextXf;
    return static_cast<uint8_t>(1 + (attributes[1] & 0x3F));
}

bool writeExtendedFormats()
{
    const auto xf = [](uint8_t font, uint8_t format, uint8_t alignment) {
        std::string data;
        data += static_cast<char>(font);
        data += '\0';
        data += static_cast<char>(format & 0x3F);
        data += static_cast<char>(alignment);
        return writeRecord(kExcelXf, data);
    };
    // Cells name an XF by its position in the file, so the order here must match
    // extendedFormatOf(): the default, one for each number format, the text cells, the titles.
    if (!xf(0, 0, 0))
        return false;
    for (uint8_t f = 0; f < kExcelFormats.size(); ++f)
        if (!xf(0, f, 0))
            return false;
    return xf(0, 0, 1) && xf(1, kTitleFormat, 0x41);
}

// The cell's place: Lotus gives a format byte, column and row; Excel row, column and three
// attribute bytes.
std::string cellStart(int32_t row, int32_t column, uint8_t lotusFormat, std::array<uint8_t, 3> attributes)
{
    std::string data;
    if (excel()) {
        put16(data, static_cast<uint16_t>(row));
        put16(data, static_cast<uint16_t>(column));
        // The caller leaves the first byte at 0; it is filled from the other two here. attributes
        // is passed by value, so the caller's array does not change.
        attributes[0] = extendedFormatOf(attributes);
        for (uint8_t a : attributes)
            data += static_cast<char>(a);
    } else {
        data += static_cast<char>(lotusFormat);
        put16(data, static_cast<uint16_t>(column));
        put16(data, static_cast<uint16_t>(row));
    }
    return data;
}

bool writeLabel(int32_t row, int32_t column, std::string text, std::array<uint8_t, 3> attributes)
{
    if (text.size() > kLabelLimit)
        text.resize(kLabelLimit);
    // Only the label's text is converted; the cell's place and attribute bytes stay as they are.
    IBM2LT(text);
    std::string data = cellStart(row, column, 0xFF, attributes);
    if (excel()) {
        // Excel puts the length in front of the text; Lotus begins with an apostrophe, its prefix
        // for a left-aligned label, and ends with a zero byte.
        data += static_cast<char>(text.size());
        data += text;
    } else {
        data += '\'';
        data += text;
        data += '\0';
    }
    return writeRecord(types().label, data);
}

bool writeNumber(int32_t row, int32_t column, double value, uint8_t lotusFormat, uint8_t excelFormat)
{
    // Both families' formats are passed, and cellStart() uses the one that fits. The 0 in the
    // third attribute byte keeps the cell from being taken for text by extendedFormatOf().
    std::string data = cellStart(row, column, lotusFormat, {0, excelFormat, 0});
    putDouble(data, value);
    return writeRecord(types().number, data);
}

std::string trimmedRight(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string optionLetters(const ExtractColumn& column)
{
    std::string text = trimmedRight(column.format);
    // The first character is the type letter and is dropped, so that the searches below see only
    // what follows it: "P9.2C" gives "9.2C".
    return text.size() > 1 ? text.substr(1) : std::string{};
}

uint8_t lotusNumberFormat(const ExtractColumn& column)
{
    // The decimals share a byte with the kind of format and have its low four bits, hence the
    // limit of 15. The tests below run from weakest to strongest: with two decimals a D format
    // gives 0xC2, an M in its options turns that into 0xA2, and an E would make it 0x92.
    const uint8_t d = static_cast<uint8_t>(std::min(15, column.parsed.options & 0xFF));
    const std::string options = optionLetters(column);
    const char first = column.format.empty() ? ' ' : column.format.front();
    uint8_t format = 0x80 + d;
    if (first == 'F' || first == 'D' || options.find_first_of("CB") != std::string::npos)
        format = 0xC0 + d;
    if (options.find_first_of("MN") != std::string::npos)
        format = 0xA0 + d;
    if (options.find('E') != std::string::npos)
        format = 0x90 + d;
    return format;
}

uint8_t excelNumberFormat(const ExtractColumn& column)
{
    // The two tables have entries for 0 to 4 decimals, so d must not pass 4.
    const int32_t d = std::min(4, column.parsed.options & 0xFF);
    const std::string options = optionLetters(column);
    const char first = column.format.empty() ? ' ' : column.format.front();
    static constexpr uint8_t kPlain[] = {26, 29, 31, 34, 36};
    static constexpr uint8_t kComma[] = {27, 30, 32, 35, 37};
    uint8_t format = kPlain[d];
    if (first == 'F' || first == 'D' || options.find('C') != std::string::npos)
        format = kComma[d];
    // The currency formats exist with no decimals or with two, so one decimal or four are also
    // shown as two. An E, tested last, overrides this.
    if (options.find_first_of("MN") != std::string::npos)
        format = d == 0 ? 28 : 33;
    if (options.find('E') != std::string::npos)
        format = 25;
    return format;
}

uint8_t excelDateFormat(const ExtractColumn& column)
{
    const int32_t code = column.parsed.dateCode();
    uint8_t index = 0;
    if (code >= 1 && code <= 6)
        index = static_cast<uint8_t>(code);
    else if (code >= 32 && code <= 37)
        index = static_cast<uint8_t>(code - 31);
    else if (code == 45)
        index = 7;
    else if (code == 46)
        index = 8;
    const std::string text = trimmedRight(column.format);
    const size_t t = text.find_first_of("Tt");
    // The date formats stand in three blocks of eight: month as a number, as mmm and as mmmm. A T
    // moves the index by 8, a T followed by R by 16: code 2 is mmddyyyy (2), with T mmmddyyyy
    // (10), with TR mmmmddyyyy (18).
    if (t != std::string::npos)
        index += t + 1 < text.size() && (text[t + 1] == 'R' || text[t + 1] == 'r') ? 16 : 8;
    return index;
}

// The width of a named column: Lotus in characters, Excel in 1/256 of a character.
int32_t columnWidth(const ExtractColumn& column, size_t titleLength)
{
    const auto title = static_cast<int32_t>(titleLength);
    if (excel()) {
        int32_t display = column.parsed.displayLength;
        if (column.date != DateClass::none)
            display = std::min(display, 15);
        // One character is added as margin and each is given 350/256 of a width unit: title 8 and
        // display length 12 give 13 * 350 = 4550. The upper limit also keeps the value within the
        // 16 bits that writeWidth() stores.
        return std::min((std::max(title, display) + 1) * 350, kWidestExcelColumn);
    }
    int32_t first = column.parsed.displayLength + 1;
    if (column.date != DateClass::none)
        first = 12;
    else if ((column.parsed.type == 2 || column.parsed.type == 3) && column.parsed.options != 0)
        first = (column.parsed.options & 0xFF) + 7;
    // The wider of value and title wins: a type 3 column with two decimals needs 2 + 7 = 9, but
    // under a title of 10 characters it gets 11.
    return std::min(std::max(first, title + 1), kWidestLotusColumn);
}

bool writeWidth(int32_t column, int32_t width)
{
    std::string data;
    if (excel()) {
        // The Excel record covers a range of columns, so first and last are the same column here.
        data += static_cast<char>(column);
        data += static_cast<char>(column);
        put16(data, static_cast<uint16_t>(width));
    } else {
        put16(data, static_cast<uint16_t>(column));
        data += static_cast<char>(width);
    }
    return writeRecord(types().width, data);
}

bool writeFonts()
{
    // Font 0 for the cells, font 1 (bold) for the titles: 10 points, in 1/20 of a point.
    for (uint16_t attributes : {uint16_t{0}, uint16_t{1}}) {
        std::string data;
        put16(data, 200);
        put16(data, attributes);
        const std::string name = "Arial";
        data += static_cast<char>(name.size());
        data += name;
        if (!writeRecord(kExcelFont, data))
            return false;
    }
    return true;
}

// Opening records, widths, formats and titles.
bool start()
{
    SheetState& s = state();
    // Codes 100 higher select the same sheet: 132 is treated as 32.
    const int16_t code = engineBlock<HOLDBLK>().holdFormatCode() % 100;
    s.kind = kSheets[0];
    for (const SheetKind& kind : kSheets)
        if (kind.code == code)
            s.kind = kind;
    s.columns = heldColumns(true);
    s.titles = false;
    if (!s.file.create(s.kind.type))
        return false;
    s.active = true;
    std::string bof;
    put16(bof, s.kind.version);
    if (excel())
        put16(bof, 0x0010);
    if (!writeRecord(types().bof, bof))
        return false;
    // The labels are in code page 1252 (IBM2LT); the readers are told so.
    std::string codePage;
    put16(codePage, 1252);
    if (excel() && (!writeRecord(kExcelCodePage, codePage) || !writeFonts()))
        return false;
    // Titled also when no record was retrieved: an empty extract still says what its columns are.
    const bool named = true;
    // Runs parallel to the columns, with an empty string for an unnamed one, so that one index
    // serves both.
    std::vector<std::string> names;
    for (const ExtractColumn& column : s.columns)
        names.push_back(named && column.named() ? trimmedRight(heldColumnName(column)) : std::string{});
    const bool titleRow =
        named && std::any_of(s.columns.begin(), s.columns.end(), [](const ExtractColumn& c) { return c.named(); });
    // The range of the cells: last row and column indexes (Lotus), one past them (Excel).
    const int32_t rows = engineBlock<RETCNT>().reportLines() + (titleRow ? 1 : 0);
    const auto n = static_cast<int32_t>(s.columns.size());
    std::string dimensions;
    // With ten records, a title row and three columns Excel gets rows 0 to 11 and columns 0 to 3;
    // Lotus gets the corners 0,0 and 2,10, each with the column before the row.
    if (excel()) {
        put16(dimensions, 0);
        put16(dimensions, static_cast<uint16_t>(std::max(rows, 0)));
        put16(dimensions, 0);
        put16(dimensions, static_cast<uint16_t>(n));
    } else {
        put16(dimensions, 0);
        put16(dimensions, 0);
        put16(dimensions, static_cast<uint16_t>(std::max(n - 1, 0)));
        put16(dimensions, static_cast<uint16_t>(std::max(rows - 1, 0)));
    }
    if (!writeRecord(types().dimensions, dimensions))
        return false;
    if (named)
        for (int32_t c = 0; c < n; ++c)
            if (s.columns[static_cast<size_t>(c)].named() &&
                !writeWidth(c, columnWidth(s.columns[static_cast<size_t>(c)], names[static_cast<size_t>(c)].size())))
                return false;
    if (excel())
        for (const char* format : kExcelFormats) {
            std::string data(1, static_cast<char>(std::strlen(format)));
            data += format;
            if (!writeRecord(kExcelFormat, data))
                return false;
        }
    if (excel() && !writeExtendedFormats())
        return false;
    if (titleRow) {
        for (int32_t c = 0; c < n; ++c)
            if (s.columns[static_cast<size_t>(c)].named() &&
                !writeLabel(0, c, names[static_cast<size_t>(c)], {0x00, 0x40 | kTitleFormat, 0x41}))
                return false;
        // Set only after the titles are written; the row step reads it to place the data rows.
        s.titles = true;
    }
    return true;
}

bool writeRow(int32_t row)
{
    SheetState& s = state();
    for (size_t i = 0; i < s.columns.size(); ++i) {
        const ExtractColumn& column = s.columns[i];
        const auto c = static_cast<int32_t>(i);
        // A missing value leaves its cell out of the file. The column number comes from the index,
        // so the later cells stay in their columns.
        if (valueMissing(column))
            continue;
        bool written = true;
        if (column.alphanumeric()) {
            std::string text = alphanumericValue(column);
            const std::string cut = trimmedRight(text);
            // Trailing blanks are cut, but a value that is all blanks is written with them, so its
            // cell does not become an empty label.
            written = writeLabel(row, c, cut.empty() ? text : cut, {0, 0, 1});
        } else if (column.date == DateClass::fullDate) {
            const auto date = fullDate(column);
            const int32_t day = date ? worksheetDayNumber(date->year, date->month, date->day) : 0;
            // A date that could not be read or converted leaves day at 0, and then no cell is
            // written rather than a false date.
            if (day != 0)
                written = writeNumber(row, c, day + 366, 0xF2, excelDateFormat(column));
        } else if (column.date == DateClass::partial) {
            written = writeLabel(row, c, dateText(column), {0, 0, 1});
        } else if (const auto value = numericValue(column)) {
            written = writeNumber(row, c, *value, lotusNumberFormat(column), excelNumberFormat(column));
        }
        if (!written)
            return false;
    }
    return true;
}

void fail(int32_t& status)
{
    SheetState& s = state();
    s.file.discard();
    s.active = false;
    failExtract(msg::kCannotWrite, holdName());
    status = msg::kCannotWrite;
}

}  // namespace

void worksheetWriter(int32_t& context, int32_t& status, int32_t& phase)
{
    static constexpr WriterSteps steps{
        .start =
            [](int32_t&, int32_t& status) {
                SheetState& s = state();
                // A file left over from an extract that did not finish is dropped before the new
                // one is made.
                s.file.discard();
                s.active = false;
                if (!start()) {
                    fail(status);
                    return false;
                }
                return true;
            },
        .active = [] { return state().active; },
        .row =
            [](int32_t& context, int32_t& status) {
                // With a title row the counter is increased first and is the row number.
                int32_t row = context;
                if (state().titles)
                    row = context + 1;
                if (!writeRow(row)) {
                    fail(status);
                    return false;
                }
                return true;
            },
        .finish =
            [](int32_t&, int32_t& status) {
                state().active = false;
                // The end record has no data, just its type and a length of 0. The file is closed
                // only if that record was written; any failure drops it through fail().
                if (!writeRecord(types().eof, {}) || !state().file.close())
                    fail(status);
            },
    };
    runWriter(steps, context, status, phase);
}

}  // namespace zolva::engine::output
