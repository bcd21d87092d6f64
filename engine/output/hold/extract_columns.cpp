// The extract column model of the binary HOLD writers: the column walk, names, values and dates.
#include "engine/output/hold/extract_columns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/arena.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/linbuf.h"
#include "engine/blocks/smlbuf.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/value_locator.h"
#include "engine/output/column_titles.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/report_headings.h"
#include "platform/engine/row_format.h"
#include "platform/engine/screening.h"

namespace zolva::engine::output {

namespace {

// Lays out which report columns a binary extract holds and reads their values from the current
// output row. heldColumns walks the verb sets once and gives each column its row position, format,
// parsed format and date class; the value functions take that record and follow the position to a
// locator in ROWVAL, and from there to bytes in the arena. The records therefore stay the same
// from row to row while the values follow whatever row ROWVAL currently holds. Dates go through
// fullDate, which splits digits or characters into two-digit groups and orders them by the date
// code.
constexpr int16_t kOperatorPctCount = 16;

std::string padded(std::string_view text)
{
    std::string out(text.substr(0, 8));
    out.resize(8, ' ');
    return out;
}

std::string trimmed(std::string_view text)
{
    const size_t a = text.find_first_not_of(' ');
    if (a == std::string_view::npos)
        return {};
    const size_t b = text.find_last_not_of(' ');
    return std::string(text.substr(a, b - a + 1));
}

// Decides how dateText writes the column: a full date is decoded into year, month and day, a
// partial one keeps its own formatted text. A format that is no date must be sorted out first,
// because the date code is read from the parsed format.
DateClass dateClassOf(const ParsedFormat& parsed)
{
    if (!parsed.isDate())
        return DateClass::none;
    const int16_t code = parsed.dateCode();
    if (code <= 6 || (code >= 32 && code <= 37) || code == 45 || code == 46)
        return DateClass::fullDate;
    return DateClass::partial;
}

// The order matters: the format is padded to 8 characters, the parse reads that padded text, and
// the date class comes from the parse.
ExtractColumn makeColumn(HeldKind kind, int16_t field, int32_t position, int16_t index, std::string_view format)
{
    ExtractColumn column;
    column.kind = kind;
    column.field = field;
    column.position = position;
    column.index = index;
    column.format = padded(format);
    column.parsed = rtParseFormat(column.format);
    column.date = dateClassOf(column.parsed);
    return column;
}

std::string fieldFormat(int16_t field)
{
    return std::string(engineBlock<FLDTAB>().field(field).formatText());
}

ValueLocator rowLocator(const ExtractColumn& column)
{
    return engineBlock<ROWVAL>().locator(column.position);
}

}  // namespace

// Row positions run set by set, each set's BY columns first and then its data columns. With two
// sets, one BY column new in each, and two and then three data columns, set 1 has its BY at 1 and
// data at 2 and 3; set 2 starts at 1 + 2 + 1 = 4, with its BY at 4 and data at 5 to 7. NOPRINT
// columns are skipped in the result but still counted in the positions, so the arithmetic must run
// over all columns and not over the held ones.
std::vector<ExtractColumn> heldColumns(bool binaryRules)
{
    const auto hold = engineBlock<HOLDBLK>();
    const auto sub = engineBlock<BRKBLK>();
    const auto acr = engineBlock<ACRBLK>();
    const int32_t sets = std::max<int32_t>(1, hold.verbLevelCount());
    const int32_t levels = acr.acrossLevels();
    // The ACROSS groups of a row: the column groups the layout counted, else the value
    // combinations the sort found.
    const int32_t groups = acr.columnGroups() > 0 ? acr.columnGroups() : std::max<int32_t>(1, acr.valueCombinations());
    // V(g): the BY columns before set g; E(g): the data columns up to set g.
    const auto byBefore = [&](int32_t g) -> int32_t {
        if (g <= 1)
            return 0;
        // Asking for the set after the last gives all sort keys, so that byBefore(g + 1) -
        // byBefore(g) also works for the last set.
        if (g > sets)
            return sub.sortKeyCount();
        return sub.verbSortCount(g - 1);
    };
    const auto dataUpTo = [&](int32_t g) -> int32_t { return g <= 0 ? 0 : hold.lastColumnOfVerb(g); };

    std::vector<ExtractColumn> columns;
    for (int32_t g = 1; g <= sets; ++g) {
        const int32_t by = byBefore(g + 1) - byBefore(g);
        const int32_t first = byBefore(g) + dataUpTo(g - 1) + 1;
        for (int32_t i = 1; i <= by; ++i) {
            const int32_t key = byBefore(g) + i;
            if (sub.keyOrder(key) >= 2)
                continue;  // a NOPRINT BY column keeps its row position but is not held
            const int16_t field = sub.keyField(key);
            columns.push_back(
                makeColumn(HeldKind::byColumn, field, first - 1 + i, static_cast<int16_t>(key), fieldFormat(field)));
        }
        // With ACROSS levels the last set's data columns repeat once per group, so the loop over
        // the groups below adds them instead.
        if (levels > 0 && g == sets)
            break;
        for (int32_t t = dataUpTo(g - 1) + 1; t <= dataUpTo(g); ++t) {
            if (hold.columnNoPrint(t))
                continue;
            const int16_t field = hold.columnField(t);
            columns.push_back(makeColumn(HeldKind::dataColumn, field, first + by - 1 + (t - dataUpTo(g - 1)),
                                         static_cast<int16_t>(t), fieldFormat(field)));
        }
    }
    const int32_t lastBy = byBefore(sets + 1) - byBefore(sets);
    const int32_t lastFirst = byBefore(sets) + dataUpTo(sets - 1) + 1;
    const int32_t lastData = dataUpTo(sets) - dataUpTo(sets - 1);
    if (levels > 0) {
        for (int32_t a = 1; a <= groups; ++a)
            for (int32_t j = 1; j <= lastData; ++j) {
                const int32_t t = dataUpTo(sets - 1) + j;
                if (hold.columnNoPrint(t))
                    continue;
                const int16_t field = hold.columnField(t);
                const bool pctCount = binaryRules && hold.columnOperator(t) == kOperatorPctCount;
                // Each group takes lastData positions, printed or not. With one set, one BY column
                // and two data columns, group 1 is at 2 and 3 and group 3 at 1 + 2 * 2 + j, which
                // is 6 and 7.
                ExtractColumn cell =
                    makeColumn(HeldKind::acrossCell, field, lastFirst + lastBy - 1 + (a - 1) * lastData + j,
                               static_cast<int16_t>(t), pctCount ? "F6.2" : fieldFormat(field));
                cell.acrossValue = a;
                columns.push_back(std::move(cell));
            }
    }
    const int32_t rowTotalFlag = hold.rowTotalFlag();
    const int32_t afterCells = lastFirst + lastBy - 1 + lastData * groups;
    // rowTotalColumns counts the ACROSS total too, so the flag is taken off. In the row the ACROSS
    // total comes directly after the cells and pushes the row totals one place on: with the last
    // cell at 7, it is at 8 and the first row total at 9. The row totals' column numbers follow
    // those of the data columns.
    for (int32_t m = 1; m <= hold.rowTotalColumns() - rowTotalFlag; ++m) {
        const int32_t t = hold.dataColumnCount() + m;
        const int16_t field = hold.columnField(t);
        columns.push_back(makeColumn(HeldKind::rowTotal, field, afterCells + rowTotalFlag + m, static_cast<int16_t>(t),
                                     fieldFormat(field)));
    }
    // Held last although its row position is before the row totals, so the result is not sorted by
    // position. It takes its field from the first data column of the last set.
    if (rowTotalFlag != 0) {
        const int32_t t = dataUpTo(sets - 1) + 1;
        const int16_t field = hold.columnField(t);
        const bool wide = binaryRules && lastData > 1;
        columns.push_back(makeColumn(HeldKind::acrossTotal, field, afterCells + 1, static_cast<int16_t>(t),
                                     wide ? "D12.2" : fieldFormat(field)));
    }
    return columns;
}

// Needs the ACROSS headings and the saved heading area of the current request. The values of
// several levels are joined without a separator, and the title follows directly.
std::string heldColumnName(const ExtractColumn& column)
{
    if (!column.named())
        return {};
    std::array<char, 512> buffer{};
    const int16_t kind = column.kind == HeldKind::byColumn ? kTitleSortColumn : kTitleDisplayColumn;
    std::string prefix;
    if (column.kind == HeldKind::acrossCell) {
        const int32_t levels = engineBlock<ACRBLK>().acrossLevels();
        for (int16_t level = 1; level <= levels; ++level) {
            std::array<char, 4096> place;
            place.fill(' ');
            int32_t count = 0;
            const int32_t length = ACRHD(level, count, place);
            // A level with fewer values than this group's number adds nothing to the name.
            if (count <= 0 || length <= 0 || column.acrossValue > count)
                continue;
            // The heading values lie side by side in equal widths: a length of 24 for 3 values
            // gives 8 each, and value 2 starts at offset 8. The blanks around each value are
            // trimmed off.
            const int32_t width = length / count;
            prefix +=
                trimmed(std::string_view(place.data() + (column.acrossValue - 1) * width, static_cast<size_t>(width)));
        }
    }
    // The title look-up reads the request's titles in the line buffer: the saved copy of the
    // heading area goes there for the look-up, and the line buffer is put back after it.
    const auto titles = engineBlock<LINBUF>().titleList();
    const auto saved = engineBlock<SMLBUF>().headingSaveCopy();
    // Keeps the bytes that the look-up overwrites. Nothing may return between here and the copy
    // back, or the line buffer would be left holding the saved headings.
    std::vector<std::byte> line(titles.begin(), titles.end());
    // Clears the whole area first, so that what lies beyond the saved copy does not show remains
    // of the current line. The saved copy must not be longer than this area.
    std::fill(titles.begin(), titles.end(), std::byte{0xFF});
    std::copy(saved.begin(), saved.end(), titles.begin());
    const int32_t length = columnTitleText(kind, column.index, buffer, 1);
    std::copy(line.begin(), line.end(), titles.begin());
    // A negative title length counts as no title, and the name is then the ACROSS prefix alone.
    return prefix + std::string(buffer.data(), static_cast<size_t>(std::max(0, length)));
}

// Tests the locator first, since a value that is not present has no bytes to look at. The bytes
// are compared with the missing value just for BY columns that are not text; for other kinds the
// locator alone decides.
bool valueMissing(const ExtractColumn& column)
{
    const ValueLocator locator = rowLocator(column);
    if (hasMark(locator, kLocatorNotPresent) || locator == 0)
        return true;
    // A sort key of a field that may be missing holds the missing value itself; a text's is
    // blanks, which are written as they are.
    const int32_t length = column.parsed.internalLength;
    if (column.kind != HeldKind::byColumn || column.parsed.type == kTypeAlpha || length <= 0)
        return false;
    const FLDTAB fields = engineBlock<FLDTAB>();
    // The field number is checked against the table before the field is read, and a field that
    // cannot be missing keeps its value even if the bytes equal the missing value.
    if (column.field <= 0 || column.field > fields.fieldCount() || !fields.field(column.field).mayBeMissing())
        return false;
    const std::byte* bytes = arenaBytes(locatorPlace(locator), length);
    return bytes != nullptr && isMissingValue(column.parsed.type, {bytes, static_cast<size_t>(length)});
}

// Returns the full internal length, trailing blanks included, and blanks of that length when the
// arena gives no bytes, so the width is the same for each row.
std::string alphanumericValue(const ExtractColumn& column)
{
    const int32_t length = std::max<int32_t>(0, column.parsed.internalLength);
    const std::byte* bytes = arenaBytes(locatorPlace(rowLocator(column)), length);
    if (bytes == nullptr)
        return std::string(static_cast<size_t>(length), ' ');
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

// The stored form is chosen by the locator's tag type and length, not by the column's format; the
// format just settles size and scale of packed values. The not-present mark is not tested here, so
// call valueMissing first, as fullDate does. The bytes are copied out with memcpy because their
// place need not be aligned for the type.
std::optional<double> numericValue(const ExtractColumn& column)
{
    const ValueLocator locator = rowLocator(column);
    const ArenaOffset place = locatorPlace(locator);
    const int32_t tagLength = locatorTagLength(locator);
    switch (locatorTagTypeCode(locator)) {
        case 0:
            if (tagLength == 4) {
                int32_t v;
                const std::byte* p = arenaBytes(place, 4);
                if (p == nullptr)
                    return std::nullopt;
                std::memcpy(&v, p, 4);
                return v;
            } else {
                // Packed: 8 bytes, or 16 for a wide P format.
                const int32_t size = column.parsed.type == kTypePacked && column.parsed.internalLength == 16 ? 16 : 8;
                const std::byte* p = arenaBytes(place, size);
                if (p == nullptr)
                    return std::nullopt;
                const auto digits = packedToInteger(std::span<const std::byte>(p, static_cast<size_t>(size)));
                if (!digits)
                    return std::nullopt;
                // Packed digits carry no decimal point: 12345 in a P format with 2 decimals
                // becomes 123.45. Under another format type the digits are taken as a whole
                // number.
                const int32_t scale = column.parsed.type == kTypePacked ? column.parsed.decimals : 0;
                return static_cast<double>(*digits) / std::pow(10.0, scale);
            }
        case 1:
            if (tagLength == 2) {
                int16_t v;
                const std::byte* p = arenaBytes(place, 2);
                if (p == nullptr)
                    return std::nullopt;
                std::memcpy(&v, p, 2);
                return v;
            } else {
                double v;
                const std::byte* p = arenaBytes(place, 8);
                if (p == nullptr)
                    return std::nullopt;
                std::memcpy(&v, p, 8);
                return v;
            }
        case 2: {
            float v;
            const std::byte* p = arenaBytes(place, 4);
            if (p == nullptr)
                return std::nullopt;
            std::memcpy(&v, p, 4);
            return v;
        }
        default:
            return std::nullopt;
    }
}

// The format is trimmed before the parentheses go on, so the padded "D12.2   " is passed as
// "(D12.2)". The mark is cleared in a local copy of the locator, and the one in ROWVAL stays as it
// is.
std::string formattedValue(const ExtractColumn& column, const std::string& format)
{
    // The repeat mark only blanks a value on a printed page; an extract holds every value.
    const ValueLocator locator = withMark(rowLocator(column), kLocatorRepeat, false);
    std::array<char, 512> target;
    target.fill(' ');
    const FormatResult result =
        rtFormatRow("(" + trimmed(format) + ")", std::span<const ValueLocator>(&locator, 1), target);
    // The length is held between 0 and the size of the target, so a negative result gives an empty
    // text.
    return std::string(target.data(), static_cast<size_t>(std::clamp<int32_t>(result.length, 0, 512)));
}

// Keeps the type letter and the digits and point directly after it, and stops at the first other
// character: "D12.2CM" becomes "D12.2".
std::string uneditedFormat(const std::string& format)
{
    const std::string text = trimmed(format);
    if (text.empty())
        return text;
    std::string out(1, text.front());
    for (size_t i = 1; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'); ++i)
        out += text[i];
    return out;
}

namespace {

bool validDay(const HeldDate& d)
{
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month range must be tested before the day, because the month is the index into kDays.
    return d.year > 0 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= kDays[d.month - 1];
}

// Takes the four two-digit groups from left to right and puts them in year, month, day order. For
// code 33, 03152024 arrives as 3, 15, 20, 24 and gives 2024, 3, 15. Codes 36 and 37 have a
// two-digit year in the last group and leave the first unused. An unlisted code or an impossible
// month or day gives nothing.
std::optional<HeldDate> fromGroups(int16_t code, int32_t p1, int32_t p2, int32_t p3, int32_t p4)
{
    HeldDate d;
    switch (code) {
        case 32:
        case 35:
            // A first group of 0 means that no century was given: 240315 arrives as 0, 24, 3, 15
            // and becomes 1924, while 20240315 keeps its 20.
            d = {(p1 == 0 ? 19 : p1) * 100 + p2, p3, p4};
            break;
        case 33:
            d = {p3 * 100 + p4, p1, p2};
            break;
        case 34:
            d = {p3 * 100 + p4, p2, p1};
            break;
        case 36:
            d = {1900 + p4, p2, p3};
            break;
        case 37:
            d = {1900 + p4, p3, p2};
            break;
        case 45:
        case 46:
            // A six-digit year-day-month date takes the century 19, as a six-digit year-month-day
            // date does; it used to come out as the year 00yy.
            d = {(p1 == 0 ? 19 : p1) * 100 + p2, p4, p3};
            break;
        default:
            return std::nullopt;
    }
    if (!validDay(d))
        return std::nullopt;
    return d;
}

}  // namespace

// Splitting from the right makes leading zeros unimportant: 3152024 still gives 3, 15, 20, 24.
// Zero and negative numbers count as no date.
std::optional<HeldDate> decodeDigitDate(int16_t code, int64_t n)
{
    if (n <= 0)
        return std::nullopt;
    return fromGroups(code, static_cast<int32_t>(n / 1000000), static_cast<int32_t>(n % 1000000 / 10000),
                      static_cast<int32_t>(n % 10000 / 100), static_cast<int32_t>(n % 100));
}

std::optional<HeldDate> decodeTextDate(int16_t code, std::string_view text)
{
    // Yields -1 for a pair that runs past the end or has a character other than a digit; one such
    // pair rejects the whole text below.
    const auto pair = [&](size_t at) -> int32_t {
        if (at + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[at])) ||
            !std::isdigit(static_cast<unsigned char>(text[at + 1])))
            return -1;
        return (text[at] - '0') * 10 + (text[at + 1] - '0');
    };
    int32_t p[4];
    if (text.size() == 8) {
        for (size_t i = 0; i < 4; ++i)
            p[i] = pair(2 * i);
    } else {
        // Any length other than 8 is read as six digits without a century, so "240315" gives 0,
        // 24, 3, 15. A shorter text fails in pair, and characters after the sixth are not looked
        // at.
        p[0] = 0;
        for (size_t i = 0; i < 3; ++i)
            p[i + 1] = pair(2 * i);
    }
    if (std::any_of(std::begin(p), std::end(p), [](int32_t v) { return v < 0; }))
        return std::nullopt;
    return fromGroups(code, p[0], p[1], p[2], p[3]);
}

std::optional<HeldDate> fullDate(const ExtractColumn& column)
{
    if (column.date != DateClass::fullDate || valueMissing(column))
        return std::nullopt;
    const int16_t code = column.parsed.dateCode();
    const int16_t storedType = engineBlock<FLDTAB>().field(column.field).dataType();
    // Characters are decoded as text if either the field or the output format is alphanumeric;
    // everything else goes through its numeric value.
    if (storedType == kTypeAlpha || column.parsed.type == kTypeAlpha) {
        const int16_t stored = engineBlock<FLDTAB>().field(column.field).storedLength();
        std::string text = alphanumericValue(column);
        // The value comes back in its internal length, which can exceed what the field stores.
        // With 8 and 6, the cut leaves six characters, and the length is what tells decodeTextDate
        // whether a century is present.
        if (stored > 0 && static_cast<size_t>(stored) < text.size())
            text.resize(static_cast<size_t>(stored));
        return decodeTextDate(code, trimmed(text));
    }
    const auto value = numericValue(column);
    if (!value)
        return std::nullopt;
    // Rounds, because the digits may have been held in floating point and a plain cast would cut
    // 20240314.9999 down to the day before.
    return decodeDigitDate(code, std::llround(*value));
}

// A full date that is missing or cannot be decoded gives an empty text, as does a column that is
// no date, so callers must expect fewer than 8 characters.
std::string dateText(const ExtractColumn& column)
{
    if (column.date == DateClass::partial)
        return trimmed(formattedValue(column, column.format));
    const auto date = fullDate(column);
    if (!date)
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date->year % 10000, date->month, date->day);
    return text;
}

}  // namespace zolva::engine::output
