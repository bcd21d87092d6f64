// The FOR-report line former: merges the row records of ZOLSML with the data rows of the sort
// into a row matrix (one line of values per label entry), computes the RECAP rows on it and
// forms one report line per printed row.
#include "engine/output/for_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forblk.h"
#include "engine/blocks/forlab.h"
#include "engine/blocks/forrow.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/rowtxt.h"
#include "engine/blocks/rowval.h"
#include "engine/output/level_totals.h"
#include "engine/table/for_statements.h"
#include "platform/engine/common_polish.h"
#include "platform/engine/common_subtp1.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/root_values.h"
#include "platform/engine/row_format.h"
#include "platform/engine/work_space.h"
#include "platform/win/directories.h"
#include "platform/win/names.h"

namespace zolva::engine::output {
namespace {

// Operand numbers above this base are label references that a later row resolves. With base 1000,
// operand 1003 asks FORBLK for label reference 3, while operand 7 is label entry 7 itself.
constexpr int32_t kForwardBase = 1000;
// Width of the scratch field in which formatLine edits one value of its own FORMAT; the result
// length is clamped to it before the text is read back.
constexpr int32_t kOwnFormatField = 32;
// The marks a copied value drops; the order mark of a NOPRINT key stays, so that the FORMAT
// passes over it as over the row's own.
constexpr uint32_t kPresenceMarks = kLocatorRepeat | kLocatorNotPresent | kLocatorShowMissing;

// A locator tagged as a double (type code 1, length 8 counted as 7): the values of their own
// FORMAT are held so.
ValueLocator asDouble(ValueLocator l)
{
    // Only the tag bits are exchanged and the rest of the locator stays. The tag keeps the type
    // code in its two low bits and the length above them, so 1 + 4 * 7 = 29 reads back as code 1,
    // length 7.
    return static_cast<ValueLocator>((static_cast<uint32_t>(l) & ~kLocatorTagMask) |
                                     (static_cast<uint32_t>(1 + 4 * 7) << kLocatorTagShift));
}

// A value cell's kind, read from its locator's tag.
enum class CellKind { integer, shortInteger, single, doubleFloat, packed, text };

// The type code alone does not settle the kind: codes 0 and 1 are each shared by two kinds that
// differ in length. Tag 29 gives code 29 & 3 = 1 and length 29 >> 2 = 7, a double; code 1 with a
// length up to 2 is a short integer.
CellKind cellKind(ValueLocator locator)
{
    const auto tag = static_cast<uint32_t>(locator) & kLocatorTagMask;
    const uint32_t code = (tag >> kLocatorTagShift) & 3;
    const uint32_t length = (tag >> kLocatorTagShift) >> 2;
    switch (code) {
        case 1:
            return length <= 2 ? CellKind::shortInteger : CellKind::doubleFloat;
        case 2:
            return CellKind::single;
        case 3:
            return CellKind::text;
        default:
            return length <= 4 ? CellKind::integer : CellKind::packed;
    }
}

// The packed digits hold no decimal point, so the caller supplies the scale: digits 12345 with 2
// decimals give 123.45. Digits that do not convert give no value rather than zero.
std::optional<double> readPacked(std::span<const std::byte> b, int32_t decimals)
{
    const auto v = packedToInteger(b);
    if (!v)
        return std::nullopt;
    return static_cast<double>(*v) / std::pow(10.0, decimals);
}

// Rounds to the field's decimals, halves away from zero: 12.346 with 2 decimals is stored as the
// digits 1235.
void writePacked(std::span<std::byte> b, double value, int32_t decimals)
{
    const double scaled = std::round(value * std::pow(10.0, decimals));
    const double limit = static_cast<double>(packedLimit(b.size()));
    // This test must precede the cast, because converting an infinity, a NaN or a too large double
    // to an integer type is undefined. Such a value leaves the overflow mark in the field instead
    // of digits.
    if (!std::isfinite(scaled) || std::fabs(scaled) > limit)
        return markPackedOverflow(b);
    packedFromInteger(static_cast<PackedInteger>(scaled), b);
}

// A FORMAT without the edit options that put "," "$" "(" or "CR" into a number, for the POST
// records that a pick-up splits at commas.
std::string plainNumberFormat(std::string_view format)
{
    format = win::trimBlanks(format);
    // A FORMAT that does not parse, one of type 6 and a date return unchanged, since the loop
    // below takes its letters out wherever they stand and would damage them.
    const ParsedFormat parsed = rtParseFormat(format);
    if (!parsed.valid() || parsed.type == 6 || parsed.isDate())
        return std::string(format);
    std::string out;
    // Drops each C, M, N, B and R and keeps the other characters in order, so D12.2CM becomes
    // D12.2.
    for (const char c : format)
        if (std::string_view("CMNBR").find(c) == std::string_view::npos)
            out += c;
    return out;
}

// A text row's stored text with each embedded field reference written back as "<NAME>": the
// row has no data row of its own whose value it could show.
std::string textWithNames(std::string_view stored)
{
    // Walks the stored text once. Plain characters are copied, and the two kinds of fixed-length
    // token are replaced by their written form.
    std::string text;
    for (size_t i = 0; i < stored.size(); ++i) {
        // The length test comes with the mark test: a token cut off by the end of the text is not
        // decoded, and its characters are copied as plain ones.
        if (stored[i] == kMarkTokenMark && i + kMarkTokenLength <= stored.size()) {
            // A position or skip mark stands as it was written.
            const char kind = stored[i + 1];
            const int32_t n = std::atoi(std::string(stored.substr(i + 2, kMarkTokenLength - 2)).c_str());
            // The kind '=' is implied and not written, so '=' with 012 gives <12>, while another
            // kind character stands before the number. Going through atoi drops leading zeros.
            text += "<" + (kind == '=' ? std::string() : std::string(1, kind)) + std::to_string(n) + ">";
            // One less than the token's length, because the loop's own ++i takes the last step.
            i += kMarkTokenLength - 1;
            continue;
        }
        if (stored[i] != kFieldTokenMark || i + kFieldTokenLength > stored.size()) {
            text += stored[i];
            continue;
        }
        const int32_t field = std::atoi(std::string(stored.substr(i + 1, kFieldTokenLength - 1)).c_str());
        std::array<char, 12> name{};
        // A negative length from the name lookup counts as zero and leaves an empty pair of angle
        // brackets in the text.
        const int32_t n = rtFieldName(field, name);
        text += "<" + std::string(name.data(), static_cast<size_t>(std::max(n, 0))) + ">";
        i += kFieldTokenLength - 1;
    }
    return text;
}

}  // namespace

// The former's working data. setUp fixes the layout and gets the space, addRow fills the matrix
// for one group, groupLines computes on it and empties it, and finish returns the space. Indexes
// come in two bases: locator numbers such as forLocator are 1-based, while the value arguments of
// the cell functions are 0-based.
struct ForLineFormer::State {
    // Label width of the row records, either 12 or ROWTXT::kMaxLabelWidth. It decides where the
    // fields of a record lie, so each FORROW here must be built with it.
    int32_t w = 12;
    int32_t valueCount = 0;
    int32_t forLocator = 0;   // index of the row-number locator
    int32_t textLocator = 0;  // index of the row-text locator (0: none)
    // Counted from 1, so firstData - 1 is both the number of key values and the 0-based index of
    // the first data value; the loops below use it in both senses.
    int32_t firstData = 1;    // index of the first data value
    // Size of every matrix cell, a multiple of 8 and at least 8, so that a double fits even where
    // the column's field is shorter.
    int32_t slotBytes = 8;
    int32_t lines = 0;  // matrix lines: label entries
    int32_t textWidth = 1;
    // Set for a hold output: text, bar and page-break rows are then left out and no POST records
    // are collected.
    bool forHold = false;
    std::string format;
    std::vector<std::vector<std::byte>> records;
    std::map<int32_t, int32_t> entryOfRow;           // row number -> label entry of its tag row
    std::vector<int32_t> columnFields;               // field of each data value
    // Cells carry no type of their own. The tag here tells how a column's cells are read, unless
    // the cell is marked in doubles.
    std::vector<ValueLocator> template_;             // the first row's locators (tags)
    // The pair {0, 0} stands for a value that has no print position; users test first < 1 before
    // they write.
    std::vector<std::pair<int32_t, int32_t>> spans;  // per value, 1-based print positions
    std::vector<bool> printed;                       // per value: the FORMAT prints it
    // Work space: the matrix cells, the group's key cells, the row texts.
    PoolOffset space = 0;
    int32_t spaceBytes = 0;
    std::vector<bool> filled;   // per matrix line: data arrived in this group
    std::vector<bool> doubles;  // per cell: a RECAP result of its own FORMAT, a double
    // Set by the first addRow of a group, which also copies the keys, and reset at the end of
    // groupLines.
    bool groupOpen = false;
    std::map<std::string, std::vector<std::string>> posts;  // path -> records
    // Paths in the order of their first record, since the map itself sorts them by name.
    std::vector<std::string> postOrder;

    // Null before setUp has got the space and after finish has returned it; cell then returns null
    // too.
    std::byte* base() const { return space != 0 ? rtPoolPlace(space, spaceBytes) : nullptr; }
    int32_t dataValues() const { return valueCount - firstData + 1; }
    // The locator indexes (0-based) of the report's value columns in order: the data values the
    // FORMAT prints (a reformatted column also carries a value that is not printed).
    std::vector<int32_t> columns;
    int32_t columnCount() const { return static_cast<int32_t>(columns.size()); }
    // Turns a report column, counted from 1, into a 0-based locator index. With columns {2, 4},
    // column 2 is value 4.
    int32_t column(int32_t c) const { return columns[static_cast<size_t>(c - 1)]; }
    std::byte* cell(int32_t line, int32_t value) const
    {
        std::byte* b = base();
        if (b == nullptr || line < 0 || line > lines + 2 || value < 0 || value >= valueCount)
            return nullptr;
        return b + (static_cast<size_t>(line) * static_cast<size_t>(valueCount) + static_cast<size_t>(value)) *
                       static_cast<size_t>(slotBytes);
    }
    // Line 0 holds the group's keys; lines 1 ... lines the rows; line lines + 1 a DATA row's
    // values; the row texts follow.
    std::byte* textCell() const { return cell(lines + 2, 0); }
    // The field of value j (0-based locator index), 0 for a key or a value without one.
    int32_t fieldOf(int32_t value) const
    {
        // columnFields starts at the first data value, so a key gives a negative i and therefore
        // 0.
        const int32_t i = value - (firstData - 1);
        return i >= 0 && i < static_cast<int32_t>(columnFields.size()) ? columnFields[static_cast<size_t>(i)] : 0;
    }
    int32_t decimalsOf(int32_t value) const
    {
        const int32_t f = fieldOf(value);
        // A value without a field, or a FORMAT that reports negative decimals, counts as having
        // none.
        return f > 0 ? std::max<int16_t>(rtParseFormat(engineBlock<FLDTAB>().field(f).formatText()).decimals, 0) : 0;
    }
    std::optional<double> number(int32_t line, int32_t value) const;
    // The group's value of sort field j (1-based) above the FOR field; none for a text field.
    std::optional<double> keyNumber(int32_t j) const;
    // Each sort field above the FOR field has two entries, so with FOR as the third sort field
    // entries 1 to 4 can be key labels: 1 and 2 for field 1, 3 and 4 for field 2.
    int32_t keyLabels = 0;  // label entries 1 ... keyLabels name the sort fields
    void setNumber(int32_t line, int32_t value, double v, bool ownFormat = false);
    void setDouble(int32_t line, int32_t value, bool on)
    {
        // The same line-by-line numbering as in cell, counted in cells instead of bytes; an index
        // beyond the vector is ignored here and reads as false in isDouble.
        const auto i = static_cast<size_t>(line) * static_cast<size_t>(valueCount) + static_cast<size_t>(value);
        if (i < doubles.size())
            doubles[i] = on;
    }
    bool isDouble(int32_t line, int32_t value) const
    {
        const auto i = static_cast<size_t>(line) * static_cast<size_t>(valueCount) + static_cast<size_t>(value);
        return i < doubles.size() && doubles[i];
    }
    ValueLocator locatorAt(int32_t line, int32_t value, bool present) const;
    std::string post(const ForLine& line, std::string_view label) const;
};

std::optional<double> ForLineFormer::State::number(int32_t line, int32_t value) const
{
    const std::byte* c = cell(line, value);
    if (c == nullptr || line < 1 || line > lines)
        return std::nullopt;
    // A row without data counts as zero in a calculation.
    if (!filled[static_cast<size_t>(line)])
        return cellKind(template_[static_cast<size_t>(value)]) == CellKind::text ? std::nullopt
                                                                                 : std::optional<double>(0.0);
    const ValueLocator t = template_[static_cast<size_t>(value)];
    // Tested before the column's kind: a marked cell holds the eight bytes of a double whatever
    // the template's tag says.
    if (isDouble(line, value)) {
        double d;
        std::memcpy(&d, c, 8);
        return d;
    }
    switch (cellKind(t)) {
        case CellKind::integer:
            return loadLittle<int32_t>(c);
        case CellKind::shortInteger:
            return loadLittle<int16_t>(c);
        case CellKind::single: {
            float f;
            std::memcpy(&f, c, 4);
            return f;
        }
        case CellKind::doubleFloat: {
            double d;
            std::memcpy(&d, c, 8);
            return d;
        }
        case CellKind::packed: {
            const int32_t f = fieldOf(value);
            // The tag does not give the packed length used here; it comes from the field, or is 8
            // without one, and is kept within the cell.
            const int32_t length = f > 0 ? engineBlock<FLDTAB>().field(f).internalLength() : 8;
            return readPacked(std::span<const std::byte>(c, static_cast<size_t>(std::clamp(length, 1, slotBytes))),
                              decimalsOf(value));
        }
        case CellKind::text:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> ForLineFormer::State::keyNumber(int32_t j) const
{
    const int32_t value = keyLocator(j) - 1;
    const std::byte* c = cell(0, value);
    if (c == nullptr || value < 0 || value >= firstData - 1)
        return std::nullopt;
    // decimalsOf and fieldOf know data values only, so the key's field, and with it the length and
    // decimals, is looked up in the sort keys instead.
    const BRKBLK brk = engineBlock<BRKBLK>();
    const int32_t field = j <= brk.sortKeyCount() ? brk.keyField(j) : 0;
    const int32_t length = field > 0 ? engineBlock<FLDTAB>().field(field).internalLength() : 8;
    switch (cellKind(template_[static_cast<size_t>(value)])) {
        case CellKind::integer:
            return loadLittle<int32_t>(c);
        case CellKind::shortInteger:
            return loadLittle<int16_t>(c);
        case CellKind::single: {
            float f;
            std::memcpy(&f, c, 4);
            return f;
        }
        case CellKind::doubleFloat: {
            double d;
            std::memcpy(&d, c, 8);
            return d;
        }
        case CellKind::packed: {
            const int32_t decimals =
                field > 0
                    ? std::max<int16_t>(rtParseFormat(engineBlock<FLDTAB>().field(field).formatText()).decimals, 0)
                    : 0;
            return readPacked(std::span<const std::byte>(c, static_cast<size_t>(std::clamp(length, 1, slotBytes))),
                              decimals);
        }
        case CellKind::text:
            return std::nullopt;
    }
    return std::nullopt;
}

// Stores a calculated value in the form of its column, or as a plain double when the calculation
// has a FORMAT of its own. The mark in doubles is set or cleared together with the bytes, since
// number and groupLines choose the reading by it.
void ForLineFormer::State::setNumber(int32_t line, int32_t value, double v, bool ownFormat)
{
    std::byte* c = cell(line, value);
    if (c == nullptr)
        return;
    // The whole cell is cleared first, so that a shorter value leaves no bytes of the former
    // content behind it.
    std::fill_n(c, slotBytes, std::byte{0});
    const auto i = static_cast<size_t>(line) * static_cast<size_t>(valueCount) + static_cast<size_t>(value);
    if (i < doubles.size())
        doubles[i] = ownFormat;
    if (ownFormat) {
        std::memcpy(c, &v, 8);
        return;
    }
    switch (cellKind(template_[static_cast<size_t>(value)])) {
        case CellKind::integer:
            // Integers are cut, not rounded: 3.9 becomes 3 and -3.9 becomes -3. A value beyond the
            // range stays at its limit, so 3000000000 is stored as 2147483647.
            storeLittle<int32_t>(c, static_cast<int32_t>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0)));
            break;
        case CellKind::shortInteger:
            storeLittle<int16_t>(c, static_cast<int16_t>(std::clamp(std::trunc(v), -32767.0, 32767.0)));
            break;
        case CellKind::single: {
            const auto f = static_cast<float>(v);
            std::memcpy(c, &f, 4);
            break;
        }
        case CellKind::doubleFloat:
            std::memcpy(c, &v, 8);
            break;
        case CellKind::packed: {
            const int32_t f = fieldOf(value);
            const int32_t length = f > 0 ? engineBlock<FLDTAB>().field(f).internalLength() : 8;
            // Unlike the integer kinds, a packed column rounds, and an overflow leaves the mark of
            // writePacked instead of the limit.
            writePacked(std::span<std::byte>(c, static_cast<size_t>(std::clamp(length, 1, slotBytes))), v,
                        decimalsOf(value));
            break;
        }
        case CellKind::text:
            break;
    }
}

// Builds a locator with the column's tag that points at the matrix cell. Old presence marks come
// off first, so that the marks of the row seen in setUp do not show on other lines; the
// not-present mark is then added when the line has no data.
ValueLocator ForLineFormer::State::locatorAt(int32_t line, int32_t value, bool present) const
{
    const ValueLocator t = template_[static_cast<size_t>(value)] & ~static_cast<ValueLocator>(kPresenceMarks);
    const ValueLocator l = repointLocator(t, rtLoc(cell(line, value)));
    return present ? l : withMark(l, kLocatorNotPresent);
}

ForLineFormer::ForLineFormer() : s_(std::make_unique<State>()) {}
ForLineFormer::~ForLineFormer()
{
    // Covers a former that is dropped before finish; finish sets space to 0, so the space is not
    // freed twice.
    if (s_ && s_->space != 0) {
        int32_t status = 0;
        rtFreeSpace(status, s_->space, s_->spaceBytes);
    }
}

const std::vector<std::pair<int32_t, int32_t>>& ForLineFormer::spans() const
{
    return s_->spans;
}

// Prepares everything that stays the same for the whole report: the row records, the locator
// layout, the work space and the print positions. The sizes depend on the records and on the
// fields, so both are gathered before the space is requested. On failure it returns false with the
// message sent and the error byte set.
bool ForLineFormer::setUp(std::string_view detailFormat, std::span<const ValueLocator> locators, bool forHold)
{
    State& s = *s_;
    REQSTS reqsts = engineBlock<REQSTS>();
    const ACRBLK acr = engineBlock<ACRBLK>();
    const BRKBLK brk = engineBlock<BRKBLK>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const FLDTAB fldtab = engineBlock<FLDTAB>();
    const auto fail = [&](int32_t number, std::string_view insert) {
        reqsts.setMessageNumber(number);
        rtMessage(number, insert);
        reqsts.setErrorByte(1);
        return false;
    };
    s.forHold = forHold;
    s.format = std::string(detailFormat);
    const int32_t width = engineBlock<ROWTXT>().labelWidth();
    // Any label width other than the maximum is taken as the 12-byte layout.
    s.w = width == ROWTXT::kMaxLabelWidth ? width : 12;
    // The row records, read back in 512-byte blocks; a record may cross a block's end.
    const std::string& path = table::rowWorkFilePath();
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in)
        return fail(msg::kForRowFileUnreadable, "ZOLSML");
    std::vector<std::byte> bytes;
    std::array<char, table::kRowBlockBytes> block{};
    // Whole blocks only are taken over. The last, short read ends the loop, and its count tells
    // whether bytes were left.
    while (in.read(block.data(), block.size()))
        std::transform(block.begin(), block.end(), std::back_inserter(bytes), [](char c) { return std::byte(c); });
    // The file must be a whole number of blocks: with 512-byte blocks, 1024 bytes end with a count
    // of 0, while 1100 bytes leave 76 and are refused.
    if (in.gcount() != 0 || in.bad())
        return fail(msg::kForRowFileUnreadable, "ZOLSML");
    const int32_t fixed = FORROW::kFixedBytes + s.w;
    for (size_t at = 0; at + static_cast<size_t>(fixed) <= bytes.size();) {
        FORROW row(std::span<std::byte>(bytes).subspan(at), s.w);
        if (row.rowNumber() == 0 && row.kind() == 0)
            break;  // the zero fill of the last block
        const int32_t length = row.recordLength();
        // A length below the fixed part is refused, which also makes sure that at moves forward
        // with each record and the loop ends.
        if (length < fixed || at + static_cast<size_t>(length) > bytes.size())
            return fail(msg::kForRowFileUnreadable, "ZOLSML");
        // Each record is copied out, because bytes is gone when setUp returns while groupLines
        // reads the records for every group.
        s.records.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(length)));
        // emplace keeps the entry already there, so of several tag rows with the same number the
        // first one receives the data.
        if (row.kind() == FORROW::kTag)
            s.entryOfRow.emplace(row.rowNumber(), row.labelEntry());
        at += static_cast<size_t>(length);
    }
    s.valueCount = static_cast<int32_t>(locators.size());
    s.template_.assign(locators.begin(), locators.end());
    s.forLocator = keyLocator(acr.forColumn());
    // The sort key directly behind the FOR column carries the row's text; without such a key the
    // text has no column.
    s.textLocator = acr.forColumn() + 1 <= brk.sortKeyCount() ? keyLocator(acr.forColumn() + 1) : 0;
    // With 2 keys the data starts at value 3. If the keys take up all values, firstData is
    // valueCount + 1 and dataValues is 0.
    s.firstData = std::clamp(byKeyCount() + 1, 1, s.valueCount + 1);
    // A row whose layout does not hold the FOR columns has nothing to place them in.
    if (s.forLocator < 1 || s.forLocator > s.valueCount)
        s.forLocator = 1;
    if (s.textLocator > s.valueCount)
        s.textLocator = 0;
    if (s.valueCount == 0)
        return fail(msg::kNoWorkSpace, {});
    s.lines = std::min(acr.labelEntries(), FORLAB::kMaxEntries);
    // Only the sort fields above the FOR field have a value for the whole group.
    s.keyLabels = std::clamp<int32_t>(std::min<int32_t>(acr.levelBound(), 2 * (acr.forColumn() - 1)), 0, s.lines);
    s.textWidth = std::max<int32_t>(engineBlock<FORBLK>().widestRowText(), 1);
    // The data values' fields, the columns repeating across the ACROSS values.
    int32_t longest = 8;
    // This list is indexed by the same value positions as the locators, keys included, hence the
    // offset firstData - 1 below.
    const std::vector<TotalColumn> rowColumns = totalColumns();
    for (int32_t i = 0; i < s.dataValues(); ++i) {
        const auto at = static_cast<size_t>(s.firstData - 1 + i);
        // A value beyond the list gets field 0, which later means no decimals, no DATA value and
        // no place in a POST record.
        const int32_t f = at < rowColumns.size() ? rowColumns[at].field : 0;
        s.columnFields.push_back(f);
        if (f > 0)
            longest = std::max<int32_t>(longest, fldtab.field(f).internalLength());
    }
    for (int32_t k = 1; k < s.firstData && k <= brk.sortKeyCount(); ++k)
        longest = std::max<int32_t>(longest, fldtab.field(brk.keyField(k)).internalLength());
    // Rounds up to the next multiple of 8: a longest field of 10 bytes gives 17 / 8 * 8 = 16.
    s.slotBytes = (longest + 7) / 8 * 8;
    // One text slot for each record and one more. The slot size must agree with the step of textAt
    // in groupLines.
    const int64_t textBytes = static_cast<int64_t>(s.records.size() + 1) * std::max(s.textWidth, s.w) + 16;
    const int64_t total = static_cast<int64_t>(s.lines + 3) * s.valueCount * s.slotBytes + textBytes;
    // The 64 MB limit also keeps the size within the 32-bit spaceBytes.
    if (total > (64 << 20))
        return fail(msg::kNoWorkSpace, {});
    s.spaceBytes = static_cast<int32_t>(total);
    int32_t status = 0;
    rtGetSpace(status, s.space, s.spaceBytes);
    if (status != 0 || s.base() == nullptr) {
        // Reset so that the destructor does not free space that was not obtained.
        s.space = 0;
        return fail(msg::kNoWorkSpace, {});
    }
    std::fill_n(s.base(), s.spaceBytes, std::byte{0});
    s.filled.assign(static_cast<size_t>(s.lines + 2), false);
    s.doubles.assign(static_cast<size_t>(s.lines + 3) * static_cast<size_t>(s.valueCount), false);
    // The spans: where the report line's FORMAT puts each value, from its own field list, so
    // that a wide FORMAT or two columns without a gap between them move no other column's span.
    std::vector<char> image(4096, ' ');
    std::vector<FieldDescriptor> fields(static_cast<size_t>(s.valueCount) * 2 + 16);
    int32_t fieldCount = 0;
    // A trial run of the FORMAT on copies of the locators. The repeat mark is taken off the
    // copies, so that a key repeated in this row is laid out like any other value.
    std::vector<ValueLocator> probe(locators.begin(), locators.end());
    for (auto& l : probe)
        l = withMark(l, kLocatorRepeat, false);
    (void)rtFormatRow(detailFormat, probe, image, fields, fieldCount);
    std::vector<bool>& printed = s.printed;
    printed.assign(static_cast<size_t>(s.valueCount), true);
    // The FORMAT passes over the values with the order mark (NOPRINT keys) and writes nothing
    // for the NOPRINT columns.
    for (int32_t j = 0; j < s.valueCount; ++j)
        printed[static_cast<size_t>(j)] = !hasMark(locators[static_cast<size_t>(j)], kLocatorOrder);
    // The columns that the request added at either end of the list are not searched for NOPRINT.
    const int32_t columns = hold.columnListCount() - hold.firstExtraColumns() - hold.secondExtraColumns();
    // Values and columns are matched by field, so that a NOPRINT column is found for each of its
    // repetitions across the ACROSS values.
    for (int32_t i = 0; i < s.dataValues(); ++i)
        for (int32_t c = 1; c <= columns; ++c)
            if (hold.columnField(c) == s.columnFields[static_cast<size_t>(i)] && hold.columnNoPrint(c))
                printed[static_cast<size_t>(s.firstData - 1 + i)] = false;
    s.spans.assign(static_cast<size_t>(s.valueCount), {0, 0});
    size_t next = 0;
    // The field list has an entry for each printed value and for literals, but not for skipped
    // values, so the two lists are walked side by side. If the second of three values is not
    // printed, the second non-literal entry belongs to the third value. An entry with start 10 and
    // length 8 becomes the span {11, 18}.
    for (int32_t f = 0; f < fieldCount; ++f) {
        const FieldDescriptor& d = fields[static_cast<size_t>(f)];
        if ((d.flags & kFieldLiteral) != 0)
            continue;
        while (next < printed.size() && !printed[next])
            ++next;
        if (next >= printed.size())
            break;
        s.spans[next] = {d.start + 1, d.start + d.length};
        ++next;
    }
    // Taken after the NOPRINT marks are final; RECAP column numbers count in this list.
    for (int32_t j = s.firstData - 1; j < s.valueCount; ++j)
        if (printed[static_cast<size_t>(j)])
            s.columns.push_back(j);
    return true;
}

// Tells whether the current row belongs to a new group while rows of the old one are still held.
// It must be asked before addRow takes the row, as addRow keeps the old group's keys as long as
// the group is open.
bool ForLineFormer::startsGroup() const
{
    const State& s = *s_;
    if (!s.groupOpen)
        return false;
    const int32_t level = engineBlock<PAGCNT>().headingLevel();
    // Only a change above the FOR field starts a group: with FOR as the third sort field, levels 1
    // and 2 do, level 3 does not.
    return level >= 1 && level < engineBlock<ACRBLK>().forColumn();
}

// Takes the current row of ROWVAL into the matrix. The values are copied, so they remain when
// ROWVAL's locators move on to another row.
void ForLineFormer::addRow()
{
    State& s = *s_;
    const ROWVAL row = engineBlock<ROWVAL>();
    const auto copy = [&](int32_t line, int32_t value) {
        std::byte* c = s.cell(line, value);
        const ValueLocator l = row.locator(value + 1);
        if (c == nullptr)
            return;
        // Cleared before the test below, so that a value that is not present leaves zeros and not
        // the content of an earlier group.
        std::fill_n(c, s.slotBytes, std::byte{0});
        if (hasMark(l, kLocatorNotPresent))
            return;
        int32_t n = s.slotBytes;
        const std::byte* from = nullptr;
        // The slot may be longer than the value and reach past the bytes that can be addressed, so
        // the request shrinks byte by byte until a place is returned.
        while (n > 0 && (from = arenaBytes(locatorPlace(l), n)) == nullptr)
            --n;
        if (from != nullptr)
            std::copy_n(from, n, c);
    };
    // The keys are the same for the whole group and are taken from its first row, even if that
    // row's number matches no tag row.
    if (!s.groupOpen) {
        for (int32_t j = 0; j < s.firstData - 1; ++j)
            copy(0, j);
        s.groupOpen = true;
    }
    const std::byte* rowNumber = arenaBytes(locatorPlace(row.locator(s.forLocator)), 4);
    const int32_t number = rowNumber != nullptr ? loadLittle<int32_t>(rowNumber) : 0;
    const auto found = s.entryOfRow.find(number);
    // A row number without a tag row, or with an entry outside the matrix, is passed over.
    if (found == s.entryOfRow.end() || found->second < 1 || found->second > s.lines)
        return;
    const int32_t line = found->second;
    // A further row for the same entry replaces the values of the former one; nothing is added up.
    for (int32_t j = s.firstData - 1; j < s.valueCount; ++j)
        copy(line, j);
    s.filled[static_cast<size_t>(line)] = true;
}

namespace {

// The values a RECAP calculation reads: the row matrix's cells of the current column, by label
// entry.
class MatrixValues final : public ValueSource {
public:
    // Adapts a function to the interface through which evaluatePolish asks for its operands. The
    // function refers to locals of groupLines, so the object must not outlive the calculation it
    // was made for.
    explicit MatrixValues(std::function<bool(int32_t, Value&)> read) : read_(std::move(read)) {}
    bool field(int32_t number, Value& out) const override { return read_(number, out); }

private:
    std::function<bool(int32_t, Value&)> read_;
};

}  // namespace

// Closes the group in three passes: DATA values into the matrix, then the RECAP results, then one
// ForLine for each row to be shown. The first two come first because a printed row may show
// another entry's line. The locators returned point into the matrix and the text area, so the
// lines must be formatted before addRow or groupLines runs again.
std::vector<ForLine> ForLineFormer::groupLines()
{
    State& s = *s_;
    std::vector<ForLine> lines;
    std::byte* texts = s.textCell();
    int32_t textAt = 0;
    // The DATA rows' values go into the matrix lines of their rows (the ordinary record behind
    // each DATA record names the row's entry), so that RECAP rows can use them.
    std::map<int32_t, std::vector<std::pair<int32_t, std::string>>> dataFormats;
    // Looks at neighbouring records in pairs. The condition is written with r + 1 so that an empty
    // list does not wrap below zero.
    for (size_t r = 0; r + 1 < s.records.size(); ++r) {
        const FORROW data(std::span<std::byte>(s.records[r]), s.w);
        const FORROW row(std::span<std::byte>(s.records[r + 1]), s.w);
        // The DATA record and the record behind it belong together only if they have the same row
        // number.
        if (data.kind() != FORROW::kData || row.rowNumber() != data.rowNumber())
            continue;
        const int32_t entry = row.labelEntry();
        if (entry < 1 || entry > s.lines)
            continue;
        auto& formats = dataFormats[entry];
        formats.clear();
        for (int32_t j = s.firstData - 1; j < s.valueCount; ++j) {
            std::fill_n(s.cell(entry, j), s.slotBytes, std::byte{0});
            s.setDouble(entry, j, false);
        }
        // The values, one item each, in the order of the data columns that have a field.
        const auto area = data.textArea();
        size_t at = 0;
        int32_t c = 1;
        // Goes back to column 1 after the last one, so a value list longer than the columns
        // continues from the front.
        const auto nextColumn = [&] { c = c >= s.columnCount() ? 1 : c + 1; };
        for (int32_t k = 0; k < data.textLength() && at + 2 <= area.size() && s.columnCount() > 0; ++k) {
            // Passes over columns without a field. The guard ends the search after one full round,
            // when no column has one; the test on f then leaves the loop.
            for (int32_t guard = 0; guard <= s.columnCount() && s.fieldOf(s.column(c)) <= 0; ++guard)
                nextColumn();
            const int32_t value = s.column(c);
            const int32_t f = s.fieldOf(value);
            if (f <= 0)
                break;
            const int16_t kind = loadLittle<int16_t>(area.data() + at);
            const int32_t n = kind == 1 ? 8 : std::max<int16_t>(engineBlock<FLDTAB>().field(f).internalLength(), 1);
            // An item is a 2-byte kind, the value and, for kind 1, an 8-byte FORMAT. Kind 1
            // therefore takes 2 + 8 + 8 = 18 bytes, and a value of a 4-byte field takes 6.
            const size_t width = 2 + static_cast<size_t>(n) + (kind == 1 ? 8 : 0);
            // An item that runs past the record or does not fit in a cell ends the list; the
            // remaining columns keep their zeros.
            if (at + width > area.size() || n > s.slotBytes)
                break;
            std::copy_n(area.data() + at + 2, n, s.cell(entry, value));
            s.setDouble(entry, value, kind == 1);
            if (kind == 1)
                formats.emplace_back(value + 1,
                                     std::string(reinterpret_cast<const char*>(area.data() + at + 2 + 8), 8));
            at += width;
            nextColumn();
        }
        // Without this mark the row's values would read as zero in a calculation and the row would
        // count as having no data.
        s.filled[static_cast<size_t>(entry)] = true;
    }
    // The RECAP rows next, in the order of the rows, so that each sees the rows before it.
    for (const auto& bytes : s.records) {
        const FORROW row(std::span<std::byte>(const_cast<std::byte*>(bytes.data()), bytes.size()), s.w);
        if (row.kind() != FORROW::kRecap)
            continue;
        // Follows the chain of calculations of one RECAP row. The guard of 64 ends the walk even
        // if the links form a circle.
        for (ArenaOffset at = row.link(), guard = 0; at != 0 && guard < 64; ++guard) {
            std::byte* place = arenaBytes(at, FORCALC::kHeadBytes);
            if (place == nullptr)
                break;
            const FORCALC calc(place);
            const int32_t entry = calc.resultEntry();
            const std::byte* code = arenaBytes(at + FORCALC::kHeadBytes, calc.codeLength());
            // The next link is taken before the tests, so that a calculation passed over by
            // continue does not stop the walk on the same place.
            at = calc.next();
            if (entry < 1 || entry > s.lines || code == nullptr)
                continue;
            const int32_t values = s.columnCount();
            // Brings the column range into 1 ... values. With 6 columns, first 2, last 0 and step
            // 2 give last = 6 and the columns 2, 4 and 6. The sign of the step is no direction: a
            // negative step says that the calculation has its own FORMAT.
            int32_t first = std::max<int32_t>(calc.firstColumn(), 1);
            int32_t last = calc.lastColumn();
            if (last > values || last < first)
                last = values;
            int32_t step = std::abs(calc.step());
            if (step < 1 || step > values)
                step = 1;
            // A first column of 0 means that the calculation has no column range and runs for all
            // columns.
            if (calc.firstColumn() == 0)
                first = 1, last = values, step = 1;
            // Cleared for the first calculation of the row only; the later ones must leave the
            // results in the other columns standing.
            if (!s.filled[static_cast<size_t>(entry)]) {
                for (int32_t j = s.firstData - 1; j < s.valueCount; ++j)
                    std::fill_n(s.cell(entry, j), s.slotBytes, std::byte{0});
            }
            s.filled[static_cast<size_t>(entry)] = true;
            for (int32_t c = first; c <= last; c += step) {
                const int32_t value = s.column(c);
                if (cellKind(s.template_[static_cast<size_t>(value)]) == CellKind::text)
                    continue;
                // A label defined by a later row is reached through its resolved reference.
                const MatrixValues values([&](int32_t number, Value& out) {
                    int32_t e = number;
                    // Operand 1003 is resolved through label reference 3. If the reference is not
                    // valid, e becomes 0 and the operand is reported as unknown below.
                    if (number > kForwardBase) {
                        const auto ref = engineBlock<FORBLK>().labelReference(number - kForwardBase);
                        e = ref.valid() ? ref.slot() : 0;
                    }
                    if (e < 1 || e > s.lines)
                        return false;
                    // The labels of the sort fields above the FOR field (the name, then the
                    // alias) stand for the group's value of that field in every column.
                    if (e <= s.keyLabels) {
                        // Two entries lead to one sort field: 1 and 2 give field 1, 3 and 4 give
                        // field 2.
                        const auto v = s.keyNumber((e + 1) / 2);
                        out = v ? Value::ofNumber(*v) : Value::missing();
                        return true;
                    }
                    // Reads the same column of the other row, so one calculation text serves every
                    // column. Rows without data give zero here, text cells a missing value.
                    const auto v = s.number(e, value);
                    out = v ? Value::ofNumber(*v) : Value::missing();
                    return true;
                });
                const PolishResult r = evaluatePolish(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(code),
                                                                               static_cast<size_t>(calc.codeLength())),
                                                      values);
                // A calculation that fails or does not yield a number stores 0, so that rows
                // further down still have a value to work with.
                s.setNumber(entry, value,
                            r.status == PolishStatus::Ok && r.value.kind == Value::Kind::Number ? r.value.number : 0.0,
                            calc.step() < 0);
            }
        }
    }
    for (const auto& bytes : s.records) {
        const FORROW row(std::span<std::byte>(const_cast<std::byte*>(bytes.data()), bytes.size()), s.w);
        ForLine line;
        line.label = std::string(row.label().substr(0, std::min<size_t>(row.label().size(), 12)));
        line.lineCode = row.kind();
        switch (row.kind()) {
            case FORROW::kText:
                if (s.forHold)
                    continue;
                line.kind = ForLine::Kind::text;
                line.text = textWithNames(row.rowText());
                lines.push_back(std::move(line));
                continue;
            case FORROW::kBar:
                if (s.forHold)
                    continue;
                line.kind = ForLine::Kind::bar;
                // One character is kept, which barLine repeats over the width of each column; an
                // empty row text gives a hyphen.
                line.text = std::string(row.rowText().empty() ? std::string_view("-") : row.rowText().substr(0, 1));
                lines.push_back(std::move(line));
                continue;
            case FORROW::kPageBreak:
                if (s.forHold)
                    continue;
                line.kind = ForLine::Kind::pageBreak;
                lines.push_back(std::move(line));
                continue;
            case FORROW::kTag:
            case FORROW::kRecap:
            case FORROW::kData:
                break;
            default:
                continue;
        }
        // A DATA record's values are in its row's line; the ordinary record behind it prints.
        if (row.kind() == FORROW::kData)
            continue;
        // A record may name another entry's line to print; without one it prints its own.
        const int32_t entry = row.matrixRow() != 0 ? row.matrixRow() : row.labelEntry();
        const auto data = dataFormats.find(entry);
        // Tag rows alone depend on rows having arrived. The other kinds that get this far count as
        // having data.
        const bool hasData =
            row.kind() != FORROW::kTag || (entry >= 1 && entry <= s.lines && s.filled[static_cast<size_t>(entry)]);
        line.locators.resize(static_cast<size_t>(s.valueCount));
        for (int32_t j = 0; j < s.firstData - 1; ++j)
            line.locators[static_cast<size_t>(j)] = s.locatorAt(0, j, true);
        for (int32_t j = s.firstData - 1; j < s.valueCount; ++j) {
            ValueLocator l = s.locatorAt(entry, j, hasData);
            // A cell that holds a double gets a matching tag, since with the column's own tag its
            // bytes would be read in the wrong form.
            line.locators[static_cast<size_t>(j)] = s.isDouble(entry, j) ? asDouble(l) : l;
        }
        if (data != dataFormats.end())
            line.ownFormats = data->second;
        if (row.kind() == FORROW::kRecap) {
            // The columns of the calculations show their results, the others nothing; a
            // calculation with its own FORMAT prints its columns with it.
            for (int32_t j = s.firstData - 1; j < s.valueCount; ++j)
                line.locators[static_cast<size_t>(j)] = withMark(line.locators[static_cast<size_t>(j)], kLocatorRepeat);
            // The same walk as in the calculation pass. The column range must be worked out in the
            // same way, or results would be stored in columns that stay blank here.
            for (ArenaOffset at = row.link(), guard = 0; at != 0 && guard < 64; ++guard) {
                std::byte* place = arenaBytes(at, FORCALC::kHeadBytes);
                if (place == nullptr)
                    break;
                const FORCALC calc(place);
                at = calc.next();
                if (calc.resultEntry() != entry)
                    continue;
                const int32_t values = s.columnCount();
                int32_t first = std::max<int32_t>(calc.firstColumn(), 1), last = calc.lastColumn();
                if (last > values || last < first)
                    last = values;
                int32_t step = std::abs(calc.step());
                if (step < 1 || step > values)
                    step = 1;
                if (calc.firstColumn() == 0)
                    first = 1, last = values, step = 1;
                for (int32_t c = first; c <= last; c += step) {
                    const int32_t value = s.column(c);
                    // Built afresh, so the repeat mark set above is gone and the column prints
                    // again.
                    ValueLocator l = s.locatorAt(entry, value, true);
                    if (calc.step() < 0) {
                        l = asDouble(l);
                        // Two calculations for the same column both leave an entry; formatLine and
                        // post go through them in order, so the last one stands.
                        line.ownFormats.emplace_back(value + 1, std::string(calc.format()));
                    }
                    line.locators[static_cast<size_t>(value)] = l;
                }
            }
        }
        // The row's text in the row-label column.
        if (s.textLocator > 0 && texts != nullptr) {
            // Each line gets a text slot of its own, because the locators of all lines are used
            // together after this function has returned.
            std::byte* t = texts + textAt;
            const std::string_view text = row.rowText();
            // Filled with blanks before the text, so that a short text shows nothing of what an
            // earlier group left in the slot.
            std::fill_n(t, s.textWidth, std::byte{' '});
            std::transform(text.begin(),
                           text.begin() + static_cast<std::ptrdiff_t>(
                                              std::min<size_t>(text.size(), static_cast<size_t>(s.textWidth))),
                           t, [](char c) { return std::byte(c); });
            ValueLocator l =
                s.template_[static_cast<size_t>(s.textLocator - 1)] & ~static_cast<ValueLocator>(kPresenceMarks);
            line.locators[static_cast<size_t>(s.textLocator - 1)] = repointLocator(l, rtLoc(t));
            textAt += std::max(s.textWidth, s.w);
        }
        // Tested after both passes above: the row's values are there for the calculations of other
        // rows, but it gives neither a line nor a POST record.
        if (row.printOption() == FORROW::kNoPrint)
            continue;
        if (row.printOption() == FORROW::kPrintWhenExists && !hasData)
            continue;
        // After the first line of the group the keys above the FOR field print blank.
        const bool later =
            std::any_of(lines.begin(), lines.end(), [](const ForLine& l) { return l.kind == ForLine::Kind::values; });
        // Sets or removes the mark according to later. Rows left out above are not in lines, so
        // the keys appear on the first line of values that is really returned.
        for (int32_t j = 0; j < s.forLocator - 1; ++j)
            line.locators[static_cast<size_t>(j)] =
                withMark(line.locators[static_cast<size_t>(j)], kLocatorRepeat, later);
        // Reached by printed rows only. The records pile up over all groups until finish writes
        // them.
        const std::string_view postName = win::trimBlanks(row.postName());
        if (!postName.empty() && !s.forHold) {
            const std::string path = table::postFilePath(postName);
            if (!s.posts.count(path))
                s.postOrder.push_back(path);
            auto key = line;
            // The record's key is the row's label, else its text.
            s.posts[path].push_back(s.post(key, win::trimBlanks(row.label()).empty() ? row.rowText() : row.label()));
        }
        lines.push_back(std::move(line));
    }
    // The group is done: its cells are cleared for the next one.
    std::fill(s.filled.begin(), s.filled.end(), false);
    s.groupOpen = false;
    return lines;
}

std::string ForLineFormer::State::post(const ForLine& line, std::string_view label) const
{
    // The label, then every printed value in its FORMAT without edit options, each followed by
    // a comma, then "$".
    std::string record(label.substr(0, std::min<size_t>(label.size(), static_cast<size_t>(w))));
    // Pads to the full label width: with w = 12, the label CASH is followed by 8 blanks and then
    // the comma.
    record.resize(static_cast<size_t>(w), ' ');
    record += ",";
    for (const int32_t j : columns) {
        const int32_t f = fieldOf(j);
        if (f <= 0)
            continue;
        std::string format = plainNumberFormat(engineBlock<FLDTAB>().field(f).formatText());
        // A FORMAT of the line's own replaces that of the field, as it must for a cell that holds
        // a double.
        for (const auto& [index, own] : line.ownFormats)
            if (index == j + 1)
                format = plainNumberFormat(own);
        std::array<char, 128> text{};
        std::fill(text.begin(), text.end(), ' ');
        ValueLocator l = line.locators[static_cast<size_t>(j)];
        // Columns without a result in a RECAP row carry the repeat mark and would come out blank;
        // the record gets their cell value instead.
        l = withMark(l, kLocatorRepeat, false);
        const FormatResult r = rtFormatRow("(" + format + ")", std::span<const ValueLocator>(&l, 1), text);
        record.append(text.data(), static_cast<size_t>(std::clamp(r.length, 0, static_cast<int32_t>(text.size()))));
        record += ",";
    }
    record += "$";
    return record;
}

const std::string& ForLineFormer::lineFormat() const
{
    return s_->format;
}

int32_t ForLineFormer::textColumn() const
{
    const State& s = *s_;
    if (s.textLocator < 1)
        return 1;
    // Counts the printed values before the text's position and adds one. With the text at locator
    // 3 and the second key not printed, the row text is print column 2. Without a text locator the
    // answer is 1.
    const auto before = static_cast<size_t>(std::min<int32_t>(s.textLocator - 1, s.valueCount));
    return 1 + static_cast<int32_t>(std::count(
                   s.printed.begin(),
                   s.printed.begin() + static_cast<std::ptrdiff_t>(std::min(before, s.printed.size())), true));
}

// The whole line goes through the report's FORMAT first. The values that have their own FORMAT are
// then edited singly and laid over their spans.
std::string ForLineFormer::formatLine(const ForLine& line) const
{
    const State& s = *s_;
    std::vector<char> image(4096, ' ');
    const FormatResult r = rtFormatRow(s.format, line.locators, image);
    std::string text(image.data(), static_cast<size_t>(std::clamp(r.length, 0, static_cast<int32_t>(image.size()))));
    for (const auto& [index, format] : line.ownFormats) {
        if (index < 1 || index > static_cast<int32_t>(s.spans.size()))
            continue;
        const auto [first, last] = s.spans[static_cast<size_t>(index - 1)];
        if (first < 1 || last < first)
            continue;
        // The line may end before the span does; without the added blanks the replacement below
        // could start behind its end.
        if (static_cast<size_t>(last) > text.size())
            text.resize(static_cast<size_t>(last), ' ');
        std::array<char, kOwnFormatField> field{};
        std::fill(field.begin(), field.end(), ' ');
        ValueLocator l = line.locators[static_cast<size_t>(index - 1)];
        const std::string own(win::trimBlanks(format));
        const FormatResult f = rtFormatRow("(" + own + ")", std::span<const ValueLocator>(&l, 1), field);
        std::string result(field.data(), static_cast<size_t>(std::clamp(f.length, 0, kOwnFormatField)));
        result = std::string(win::trimBlanks(result));
        // Leading blanks go, so that the value's length without padding decides whether it fits
        // and where it stands.
        while (!result.empty() && result.front() == ' ')
            result.erase(0, 1);
        const auto spanWidth = static_cast<size_t>(last - first + 1);
        // Right-justified in the span: with a width of 8, 123.45 gets 2 blanks in front, and a
        // result of 10 characters becomes 8 asterisks, so that no neighbouring column is
        // overwritten.
        std::string placed = result.size() > spanWidth ? std::string(spanWidth, '*')
                                                       : std::string(spanWidth - result.size(), ' ') + result;
        text.replace(static_cast<size_t>(first - 1), spanWidth, placed);
    }
    return text;
}

void ForLineFormer::showKeys(ForLine& line) const
{
    // Undoes the blanking that groupLines gave to the later lines of a group. Text, bar and
    // page-break lines have no locators, which the second condition allows for.
    for (int32_t j = 0; j < s_->forLocator - 1 && j < static_cast<int32_t>(line.locators.size()); ++j)
        line.locators[static_cast<size_t>(j)] = withMark(line.locators[static_cast<size_t>(j)], kLocatorRepeat, false);
}

std::string ForLineFormer::textLine(std::string_view text) const
{
    const State& s = *s_;
    // Starts at the row text's column, or at the first value that has a print position if the text
    // has none.
    int32_t first = s.textLocator > 0 ? s.spans[static_cast<size_t>(s.textLocator - 1)].first : 0;
    for (size_t j = 0; first < 1 && j < s.spans.size(); ++j)
        first = s.spans[j].first;
    // A start of 11 gives 10 blanks in front of the text; at least one blank is written even if no
    // position is known.
    return std::string(static_cast<size_t>(std::max(first - 1, 1)), ' ') + std::string(text);
}

// Draws the bar over the print positions of the data values and leaves the keys and the gaps
// blank. The line grows beyond length if a column reaches further.
std::string ForLineFormer::barLine(char bar, int32_t length) const
{
    const State& s = *s_;
    std::string text(static_cast<size_t>(std::max(length, 0)), ' ');
    for (int32_t j = s.firstData - 1; j < s.valueCount; ++j) {
        const auto [first, last] = s.spans[static_cast<size_t>(j)];
        if (first < 1 || last < first)
            continue;
        if (static_cast<size_t>(last) > text.size())
            text.resize(static_cast<size_t>(last), ' ');
        // The span is 1-based and includes its end: {11, 18} fills the offsets 10 to 17.
        std::fill(text.begin() + first - 1, text.begin() + last, bar);
    }
    return text;
}

// Writes each POST file once, with the records of all groups, and then returns the work space.
// Locators of lines formed earlier are no longer usable after this.
void ForLineFormer::finish()
{
    State& s = *s_;
    for (const std::string& path : s.postOrder) {
        std::string contents;
        for (const std::string& record : s.posts[path])
            contents += record + "\n";
        // The report goes on without the file, and the request fails at its end.
        if (const win::PathResult written = win::writeFileReplacing(path, contents); !written) {
            rtPutText(" " + written.error);
            rtMessageFailingAtEnd(msg::kCannotWrite, path);
        }
    }
    s.posts.clear();
    s.postOrder.clear();
    if (s.space != 0) {
        int32_t status = 0;
        rtFreeSpace(status, s.space, s.spaceBytes);
        // Marks the space as returned, so that the destructor leaves it alone and a second call
        // frees nothing.
        s.space = 0;
    }
}

}  // namespace zolva::engine::output
