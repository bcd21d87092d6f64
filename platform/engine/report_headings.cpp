// Heading services: heading text lines with their embedded field values, the
// ACROSS value texts of a level, and the count-title test.
#include "platform/engine/report_headings.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/wrkare.h"
#include "platform/engine/common_subtp1.h"
#include "platform/engine/report_output.h"
#include "platform/engine/root_fields.h"

namespace zolva::engine {

namespace {

// The value bytes a locator points at, length bytes long; empty when the
// value is not present or the place is outside the arena.
std::span<const std::byte> locatorValue(ValueLocator locator, int32_t length)
{
    if (locator == 0 || hasMark(locator, kLocatorNotPresent) || length <= 0)
        return {};
    const std::byte* bytes = arenaBytes(locatorPlace(locator), length);
    if (bytes == nullptr)
        return {};
    return {bytes, static_cast<size_t>(length)};
}

// The text of the current value of field f as a heading shows it: exactly its
// display width. TABPAGENO is the page number; a sort field the value of its
// sort level in the current row; with rowColumns a report column its value
// in the current row; any other field the value of the record last read (a
// sub-total puts its totals there). A value that cannot be found is blank.
std::string currentValueText(int32_t f, bool rowColumns)
{
    const FLDTAB::Field field = engineBlock<FLDTAB>().field(f);
    const int32_t width = std::max<int32_t>(field.displayLength(), 0);
    const PAGCNT pagcnt = engineBlock<PAGCNT>();
    if (f == pagcnt.pageNumberField() && f != 0) {
        std::string text = std::to_string(pagcnt.pageNumber());
        if (static_cast<int32_t>(text.size()) < width)
            text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
        return text;
    }
    std::string format(field.formatText());
    format.erase(format.find_last_not_of(' ') + 1);
    const int32_t length = field.internalLength();
    std::span<const std::byte> value;
    const BRKBLK brk = engineBlock<BRKBLK>();
    const ROWVAL row = engineBlock<ROWVAL>();
    const int32_t keys = std::clamp(brk.sortKeyCount(), 0, BRKBLK::kMaxSortKeys);
    const SRTBLK srt = engineBlock<SRTBLK>();
    for (int32_t k = 1; k <= keys && value.empty(); ++k) {
        if (brk.keyField(k) != f)
            continue;
        // The row's locator of sort level k: where the output pass keeps it, else
        // the key's running position in the row.
        int32_t index = row.keyLocatorIndex(k);
        if (index <= 0)
            index = srt.key(k).runningCount() > 0 ? srt.key(k).runningCount() : k;
        value = locatorValue(row.locator(index), length);
    }
    // A report column: its value in the current row, so that a sub-footing shows its own group's
    // last row and not the record read last (with the rows sorted, that is a record of the whole
    // file's end).
    if (rowColumns && value.empty()) {
        for (const RowColumn& c : plainRowColumns()) {
            if (c.field != f)
                continue;
            const ValueLocator locator = row.locator(c.locatorIndex);
            if (locator != 0 && !hasMark(locator, kLocatorNotPresent))
                value = locatorValue(locator, length);
            break;
        }
    }
    if (value.empty()) {
        const auto v = engineBlock<FORVAL>().valueAt(static_cast<uint16_t>(field.valueOffset()), length);
        value = {v.data(), v.size()};
    }
    std::string text = value.empty() ? std::string() : formatFieldValue(format, value);
    text.resize(static_cast<size_t>(width), ' ');
    return text;
}

SubtotalValueSource& subtotalSource()
{
    static SubtotalValueSource source = nullptr;
    return source;
}

StyledHeadingEntries& headingEntries()
{
    static StyledHeadingEntries entries;
    return entries;
}

// Element types of the styled heading lines.
constexpr int16_t kTabHeading = 3, kTabFooting = 4, kHeading = 5, kFooting = 6, kSubhead = 7, kSubfoot = 8;

// The element type, line number and sort level of the heading text at a store
// position: a page heading or footing line, or a line of a sub-heading entry.
struct HeadingPlace {
    int16_t type = kHeading;
    int16_t line = 1;
    int16_t level = 0;
};
HeadingPlace headingPlace(int32_t position)
{
    const HDTEXT hd = engineBlock<HDTEXT>();
    const auto inChain = [&](int32_t first, int32_t count, int16_t type, HeadingPlace& place) {
        int32_t p = first;
        for (int32_t i = 0; i < std::min(count, 999); ++i) {
            if (p == position) {
                place = HeadingPlace{type, static_cast<int16_t>(i + 1), 0};
                return true;
            }
            p = hd.nextLine(p);
        }
        return false;
    };
    HeadingPlace place;
    if (inChain(hd.firstHeading(), hd.headingLines(), kHeading, place))
        return place;
    if (inChain(hd.firstFooting(), hd.footingLines(), kFooting, place))
        return place;
    const BRKBLK brk = engineBlock<BRKBLK>();
    for (int32_t n = 1; n <= std::min<int32_t>(brk.subheadCount(), 9); ++n) {
        const auto entry = brk.subheadEntry(n);
        const int16_t level = entry.level();
        const int16_t type = level == 33 ? kTabHeading : level == -33 ? kTabFooting : level > 0 ? kSubhead : kSubfoot;
        if (inChain(entry.first(), entry.count(), type, place)) {
            place.level = static_cast<int16_t>(std::abs(level) == 33 ? 0 : std::abs(level));
            return place;
        }
    }
    return place;
}

// The styled form of a heading line: its texts and field values as pieces.
class StyledHeading {
public:
    explicit StyledHeading(int32_t position) : entries_(headingEntries())
    {
        SSPAGEBLOCK page = engineBlock<SSPAGEBLOCK>();
        const HeadingPlace place = headingPlace(position);
        page.setElemType(place.type);
        page.setHdLine(place.line);
        page.setByLevel(place.level);
        line_ = entries_.init();
    }
    void text(std::string_view t) { run_.append(t); }
    void field(const std::string& value)
    {
        flush();
        std::array<char, 512> buffer{};
        buffer.fill(' ');
        const std::string format = "(A" + std::to_string(std::max<size_t>(value.size(), 1)) + ")";
        const char* values[] = {value.c_str()};
        const int32_t count = 1;
        int32_t written = static_cast<int32_t>(buffer.size());
        int32_t status = 0;
        const int16_t first = 1, base = 0;
        const int32_t code = engineBlock<SSPAGEBLOCK>().elemType();
        entries_.zvvb(&count, values, &written, buffer.data(), format.c_str(), &status, &first, &base, &code);
        entries_.data(line_);
    }
    // A position mark: a piece that moves the next one to column `at`, or by `at` columns.
    void spot(int16_t at, bool relative)
    {
        flush();
        if (entries_.spot == nullptr)
            return;
        const int32_t r = relative ? 1 : 0;
        entries_.spot(line_, nullptr, &at, &r);
    }
    // The next line of a heading text that a skip mark cut. A line that ends without pieces is a
    // blank line, which SSHDEND adds through SSHDSKIP.
    void restart()
    {
        line_ = entries_.init();
        run_.clear();
    }
    void end()
    {
        // The stored text ends in blanks; so does the line's last piece.
        while (!run_.empty() && run_.back() == ' ')
            run_.pop_back();
        flush();
        const int16_t flag = 0, kind = 0;
        entries_.end(line_, &flag, &kind);
    }

private:
    void flush()
    {
        if (run_.empty())
            return;
        const auto length = static_cast<int32_t>(run_.size());
        const int16_t untrimmed = 1, kind = 0;
        entries_.text(line_, &length, run_.data(), &untrimmed, &kind);
        run_.clear();
    }
    const StyledHeadingEntries& entries_;
    void* line_ = nullptr;
    std::string run_;
};

bool styledHeadings()
{
    return engineBlock<SSPAGEBLOCK>().active() != 0 && headingEntries().complete();
}

bool isDigits(std::span<const std::byte> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) {
        const auto c = static_cast<char>(b);
        return c >= '0' && c <= '9';
    });
}

}  // namespace

void setStyledHeadingEntries(const StyledHeadingEntries& entries)
{
    headingEntries() = entries;
}
const StyledHeadingEntries& styledHeadingEntries()
{
    return headingEntries();
}

std::vector<RowColumn> plainRowColumns()
{
    std::vector<RowColumn> found;
    if (engineBlock<ACRBLK>().acrossLevels() != 0)
        return found;
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const int32_t keys = std::clamp(engineBlock<BRKBLK>().sortKeyCount(), 0, BRKBLK::kMaxSortKeys);
    const int32_t columns = std::clamp<int32_t>(hold.columnListCount(), 0, HOLDBLK::kMaxColumns);
    for (int32_t j = 1; j <= columns && keys + j <= ROWVAL::kMaxLocators; ++j)
        if (hold.columnField(j) > 0 && hold.columnOperator(j) == 0)
            found.push_back({hold.columnField(j), keys + j});
    return found;
}

std::string headingValueText(int32_t field)
{
    return currentValueText(field, false);
}

void setSubtotalValueSource(SubtotalValueSource source)
{
    subtotalSource() = source;
}

int32_t PSUBTP(int32_t position, std::span<char> line, int32_t lineOffset, int32_t& lines, int32_t writeLine,
               const std::function<void(std::string_view)>& lineOut)
{
    const HDTEXT hd = engineBlock<HDTEXT>();
    if (lineOffset < 1 || lineOffset > static_cast<int32_t>(line.size()))
        return 0;
    const std::span<char> out = line.subspan(static_cast<size_t>(lineOffset - 1));
    const std::span<const std::byte> text = hd.lineText(position);
    if (text.empty())
        return 0;

    std::optional<StyledHeading> styled;
    const HeadingPlace place = headingPlace(position);
    if (styledHeadings())
        styled.emplace(position);
    size_t at = 0;
    size_t used = 0;  // the line's length so far: a move left leaves what stands behind it
    const auto put = [&](char c) {
        if (at < out.size())
            out[at++] = c;
        used = std::max(used, at);
    };
    const auto moveTo = [&](size_t to) {
        to = std::clamp<size_t>(to, 1, out.size());
        while (at < to)
            put(' ');
        at = to;
    };
    // The line's length without the blanks that end it.
    const auto trimmed = [&] {
        size_t n = used;
        while (n > 1 && out[n - 1] == ' ')
            --n;
        return static_cast<int32_t>(n);
    };
    // Writes the line so far and starts a new one: its text at the carriage control.
    const auto endLine = [&] {
        const int32_t length = trimmed();
        if (styled)
            styled->end();
        if (writeLine != 0) {
            if (styled) {
                const int32_t flags = 0;
                headingEntries().panelLine(out.data(), &length, " ", &flags);
            } else {
                TABPAN(length, std::string_view(out.data(), static_cast<size_t>(length)), 0);
            }
        } else if (lineOut) {
            lineOut(std::string_view(out.data(), static_cast<size_t>(length)));
        }
        ++lines;
        std::fill(out.begin(), out.begin() + static_cast<ptrdiff_t>(used), ' ');
        at = 0;
        used = 0;
        put(' ');
        if (styled)
            styled->restart();
    };
    put(' ');  // carriage control: a new line
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<char>(text[i]);
        const bool fieldToken = (c == kFieldTokenMark || c == kSubtotalTokenMark) &&
                                i + kFieldTokenLength <= text.size() &&
                                isDigits(text.subspan(i + 1, kFieldTokenLength - 1));
        if (fieldToken) {
            const std::string digits(reinterpret_cast<const char*>(text.data()) + i + 1, kFieldTokenLength - 1);
            const int32_t f = std::stoi(digits);
            const SubtotalValueSource source = subtotalSource();
            const std::string value =
                c == kSubtotalTokenMark && source != nullptr ? source(f, place.level) : currentValueText(f, true);
            for (char v : value)
                put(v);
            if (styled)
                styled->field(value);
            i += kFieldTokenLength;
            continue;
        }
        if (c == kMarkTokenMark && i + kMarkTokenLength <= text.size() &&
            isDigits(text.subspan(i + 2, kMarkTokenLength - 2))) {
            const char kind = static_cast<char>(text[i + 1]);
            const auto n = static_cast<int16_t>(
                std::stoi(std::string(reinterpret_cast<const char*>(text.data()) + i + 2, kMarkTokenLength - 2)));
            i += kMarkTokenLength;
            if (kind == '/') {
                // The line ends here; n blank lines follow it.
                // When only blanks follow, the last blank line is the line written at the end.
                const bool restBlank = std::all_of(text.begin() + static_cast<ptrdiff_t>(i), text.end(),
                                                   [](std::byte b) { return b == std::byte{' '}; });
                for (int16_t b = 0; b < n + (restBlank ? 0 : 1); ++b)
                    endLine();
                if (restBlank)
                    break;
                continue;
            }
            if (styled)
                styled->spot(kind == '-' ? static_cast<int16_t>(-n) : n, kind != '=');
            if (kind == '=')
                moveTo(static_cast<size_t>(std::max<int16_t>(n, 1)));  // column n follows the carriage control
            else if (kind == '+')
                moveTo(at + static_cast<size_t>(n));
            else if (kind == '-')
                moveTo(at > static_cast<size_t>(n) ? at - static_cast<size_t>(n) : 1);
            continue;
        }
        put(c == kFieldTokenMark ? ' ' : c);
        if (styled)
            styled->text(std::string(1, c == kFieldTokenMark ? ' ' : c));
        ++i;
    }
    // The stored text ends in blanks; the line ends with its last character.
    const int32_t length = trimmed();
    if (styled)
        styled->end();
    if (writeLine != 0) {
        if (styled) {
            const int32_t flags = 0;
            headingEntries().panelLine(out.data(), &length, " ", &flags);
        } else {
            TABPAN(length, std::string_view(out.data(), static_cast<size_t>(length)), 0);
        }
        ++lines;
    }
    return length;
}

int32_t ACRHD(int16_t level, int32_t& valueCount, std::span<char> place)
{
    valueCount = 0;
    const SRTBLK srt = engineBlock<SRTBLK>();
    const int32_t n = std::clamp<int32_t>(srt.sortLevels(), 0, SRTBLK::kMaxKeys);
    const int32_t across = std::clamp<int32_t>(srt.acrossLevels(), 0, n);
    if (level < 1 || level > across)
        return 0;
    const int32_t firstAcross = n - across + 1;
    const int32_t sortLevel = firstAcross + level - 1;

    // The ACROSS value table of the sort: one entry per value combination, the
    // keys of the ACROSS levels laid end to end in whole 4-byte units.
    std::array<int32_t, SRTBLK::kMaxKeys + 2> at{};
    int32_t keyBytes = 0;
    for (int32_t lv = firstAcross; lv <= n; ++lv) {
        at[static_cast<size_t>(lv)] = keyBytes;
        keyBytes += 4 * ((std::max<int32_t>(srt.key(lv).internalLength(), 1) + 3) / 4);
    }
    const int32_t entryBytes = 4 * std::max<int32_t>(srt.acrossRowWidth(), 0);
    const int32_t count = std::max<int32_t>(srt.acrossColumns(), 0);
    if (keyBytes <= 0 || keyBytes > entryBytes || count == 0)
        return 0;
    const WRKARE wrk = engineBlock<WRKARE>();
    const int64_t start = 4 * (int64_t{srt.acrossTableStart()} - 1);
    if (!wrk.valid() || start < 0 || start + int64_t{entryBytes} * count > WRKARE::kSize)
        return 0;
    const std::byte* table = wrk.origin() + start;

    const int32_t f = engineBlock<ACRBLK>().levelField(level);
    const FLDTAB::Field field = engineBlock<FLDTAB>().field(f);
    std::string format(field.formatText());
    format.erase(format.find_last_not_of(' ') + 1);
    const int32_t width = std::max<int32_t>(field.displayLength(), 1);
    const int32_t length = std::max<int32_t>(srt.key(sortLevel).internalLength(), 1);
    // A new value of the level starts where a key of it or of an outer level changes.
    const int32_t prefixBytes = at[static_cast<size_t>(sortLevel)] + length;

    size_t written = 0;
    const std::byte* previous = nullptr;
    for (int32_t e = 0; e < count; ++e) {
        const std::byte* entry = table + static_cast<ptrdiff_t>(entryBytes) * e;
        if (previous != nullptr && std::memcmp(previous, entry, static_cast<size_t>(prefixBytes)) == 0)
            continue;
        previous = entry;
        if (written + static_cast<size_t>(width) > place.size())
            break;
        std::string text = formatFieldValue(
            format,
            std::span<const std::byte>(entry + at[static_cast<size_t>(sortLevel)], static_cast<size_t>(length)));
        text.resize(static_cast<size_t>(width), ' ');
        std::copy(text.begin(), text.end(), place.begin() + static_cast<ptrdiff_t>(written));
        written += static_cast<size_t>(width);
        ++valueCount;
    }
    return static_cast<int32_t>(written);
}

int32_t isCountTitle(std::string_view name)
{
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return 0;
    const size_t last = name.find_last_not_of(' ');
    return name.substr(first, last - first + 1) == "COUNT" ? 0 : 1;
}

int32_t countTitleTest(int32_t field)
{
    std::array<char, 64> buffer{};
    const int32_t n = rtFieldName(field, buffer);
    return isCountTitle(std::string_view(buffer.data(), static_cast<size_t>(std::max(n, 0))));
}

}  // namespace zolva::engine
