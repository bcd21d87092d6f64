// Column titles: the title text of a report column, and the title rows,
// prefix labels, underlines and ACROSS titles of the heading area.
#include "engine/output/column_titles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/linbuf.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/ttlchn.h"
#include "engine/output/format_texts.h"
#include "engine/output/styled_hooks.h"
#include "engine/library_frame.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/report_headings.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"

namespace zolva::engine::output {

namespace {

constexpr int32_t kAreaLength = TTLARE::kHeadingAreaLength;  // 1280
constexpr int32_t kTitleListBytes = 2560;                    // 1280 words
constexpr int32_t kMaxTitleRows = 6;

constexpr int16_t kPrefixCount = 9;
constexpr int16_t kPrefixCountColumn = 10;
constexpr int16_t kPrefixRpct = 14;
constexpr int16_t kPrefixPctCnt = 16;
constexpr int16_t kAlphanumeric = 6;

// The prefix names by code (1 ... 16) in the lengths the title texts use:
// each is followed by one blank except COUNT.
constexpr std::array<std::string_view, 16> kPrefixNames{"AVE ", "MAX ",  "MIN ",  "PCT ",    "FST ", "LST ",
                                                        "ASQ ", "TOT ",  "COUNT", "    ",    "    ", "    ",
                                                        "    ", "RPCT ", "    ",  "PCT.CNT "};

std::string_view prefixName(int16_t code)
{
    if (code < 1 || code > 16)
        return {};
    return kPrefixNames[static_cast<size_t>(code - 1)];
}

// The prefix label over a column: 5 characters of the name, 7 for PCT.CNT.
std::string prefixLabel(int16_t code)
{
    std::string label(prefixName(code));
    label.resize(code == kPrefixPctCnt ? 7 : 5, ' ');
    return label;
}

std::string fieldName(int32_t field)
{
    std::array<char, 64> buffer{};
    const int32_t n = rtFieldName(field, buffer);
    return std::string(buffer.data(), static_cast<size_t>(std::max(n, 0)));
}

// The request's AS title of (kind, index) in the title list of LINBUF.
std::optional<std::string> requestTitle(int16_t kind, int16_t index)
{
    const auto list = blockOf<LINBUF>(ENGSLOTS).titleList();
    if (list.empty())
        return std::nullopt;
    int32_t at = 0;
    while (at + TTLARE::TitleRecord::kTextAt <= kTitleListBytes) {
        const TTLARE::TitleRecord record{list.data() + at};
        const int16_t length = record.length();
        if (TTLARE::endsTitleList(length))
            break;
        const int32_t textAt = at + TTLARE::TitleRecord::kTextAt;
        if (textAt + length > kTitleListBytes)
            break;
        if (record.kind() == kind && record.index() == index)
            return std::string(reinterpret_cast<const char*>(list.data() + textAt), static_cast<size_t>(length));
        at = textAt + length + (length % 2);
    }
    return std::nullopt;
}

// The field's title from the field-title chain of TTLCHN: records in the
// arena (4-byte size, 4-byte next, then entries of int16 field, 2 bytes,
// int16 length and the text, from the record's ninth byte). Without a chain
// the engine's own field titles (the master's TITLE) stand in for it.
std::optional<std::string> fieldTitle(int32_t field)
{
    ArenaOffset record = blockOf<TTLCHN>(ENGSLOTS).firstTitle();
    if (record == 0) {
        std::array<char, 512> buffer{};
        const int32_t n = rtFieldTitle(field, buffer);
        if (n <= 0)
            return std::nullopt;
        return std::string(buffer.data(), static_cast<size_t>(n));
    }
    for (int guard = 0; record != 0 && guard < 4096; ++guard) {
        using Record = TTLCHN::TitleRecord;
        using Entry = TTLCHN::TitleEntry;
        const Record head{arenaBytes(record, Record::kHigh)};
        if (!head.valid())
            break;
        const int32_t size = head.size();
        const ArenaOffset next = head.next();
        std::byte* bytes = size >= Record::kEntriesAt ? arenaBytes(record, size) : nullptr;
        for (int32_t at = Record::kEntriesAt; bytes != nullptr && at + Entry::kHigh <= size;) {
            const Entry entry{bytes + at};
            if (entry.endMark() == 0)
                break;
            const int16_t length = entry.length();
            if (length < 0 || at + Entry::kTextAt + length > size)
                break;
            if (entry.field() == field)
                return std::string(reinterpret_cast<const char*>(bytes + at + Entry::kTextAt),
                                   static_cast<size_t>(length));
            at += Entry::kTextAt + length;
        }
        record = next;
    }
    return std::nullopt;
}

// The pieces of a title text between its commas.
std::vector<std::string_view> titlePieces(std::string_view text)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return pieces;
}

// The field and the prefix code of a column.
struct ColumnField {
    int32_t field = 0;
    int16_t prefix = 0;
};

ColumnField columnField(int16_t kind, int16_t index)
{
    if (kind == kTitleSortColumn)
        return {blockOf<BRKBLK>(ENGSLOTS).keyField(index), 0};
    if (kind == kTitleAcross)
        return {blockOf<ACRBLK>(ENGSLOTS).levelField(index), 0};
    const HOLDBLK hold = blockOf<HOLDBLK>(ENGSLOTS);
    return {hold.columnField(index), hold.columnOperator(index)};
}

// Fields whose titles stand left-aligned like their values: alphanumeric
// data, and integers with the alignment flag (dates shown as text).
bool alignsAsText(int32_t field)
{
    const FLDTAB::Field f = blockOf<FLDTAB>(ENGSLOTS).field(field);
    return f.dataType() == kAlphanumeric || (f.dataType() == 1 && fieldFlag(field, kFlagDateDisplay));
}

// Writes text into the heading area from 1-based character position, cut at
// the area's end.
void putArea(std::span<std::byte> area, int32_t position, std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const int64_t at = int64_t{position} - 1 + static_cast<int64_t>(i);
        if (at < 0 || at >= static_cast<int64_t>(area.size()))
            continue;
        area[static_cast<size_t>(at)] = static_cast<std::byte>(text[i]);
    }
}

void noTitleRoom(int32_t lineWidth)
{
    REQSTS req = blockOf<REQSTS>(ENGSLOTS);
    std::string image = std::to_string(lineWidth);
    if (image.size() < 4)
        image.insert(0, 4 - image.size(), ' ');
    req.setCurrentWord(image);
    req.setWordLength(4);
    req.setErrorByte(1);
    rtMessage(msg::kNoTitleRoom, image);
}

void addStyledText(std::string_view text, int32_t position, int32_t width)
{
    if (!style::ssStyled())
        return;
    style::ssAddColumnText(text, static_cast<int16_t>(position), static_cast<int16_t>(width));
}

// The rows each half of the title block has after the fixed part of panels
// was moved up (titles and underline; 0 = not moved).
int32_t splitRows = 0;

// The title block of one placement: the area, its rows and the counters.
class TitleBlock {
public:
    TitleBlock() : area_(blockOf<TTLARE>(ENGSLOTS)) {}

    TTLARE& block() { return area_; }
    int32_t width() const { return area_.headingLineWidth(); }
    int32_t rows() const { return area_.titleRows(); }
    // Character position of column `column` of row `row`.
    int32_t at(int32_t row, int32_t column) const { return (row - 1) * width() + column; }
    void put(int32_t row, int32_t column, std::string_view text)
    {
        putArea(area_.headingArea(), at(row, column), text);
    }
    void lowerFreeLine(int32_t row)
    {
        if (row < area_.freeLine())
            area_.setFreeLine(row);
    }

    // Copies the rows of the fixed part of panels higher so that the titles of
    // the other columns start on the lower rows again. false when out of room.
    // The block is cut in halves where it can be: the other columns' titles
    // then have as many rows as the fixed part's, however few those used (two
    // title rows each in six), and never write into the fixed part's rows.
    bool rearrangeForPanels(int32_t fixedWidth)
    {
        area_.setSplitFlag(fixedWidth);
        const int32_t maxLines = rows();
        const int32_t n = std::min(3, std::max(maxLines - area_.freeLine() + 1, maxLines / 2));
        splitRows = n;
        const auto bytes = area_.headingArea();
        const int32_t w = width();
        for (int32_t k = 1; k <= n; ++k) {
            const int32_t from = maxLines - k + 1;
            const int32_t to = maxLines - n - k + 1;
            if ((from - 1) * w + 1 > 2 * kAreaLength || to < 1)
                return false;
            if (from * w > kAreaLength)
                continue;  // the row lies outside the area
            std::memmove(bytes.data() + (to - 1) * w, bytes.data() + (from - 1) * w, static_cast<size_t>(w));
            std::fill_n(bytes.data() + (from - 1) * w, w, std::byte{' '});
        }
        area_.setPreviousFreeLine(static_cast<int16_t>(area_.freeLine()));
        area_.setFreeLine(maxLines - 2 * n + 1);
        return area_.freeLine() > 0;
    }

private:
    TTLARE area_;
};

}  // namespace

void placeColumnTitle(int16_t kind, int16_t column, int32_t& titleWidth, int32_t gap)
{
    TitleBlock block;
    TTLARE& t = block.block();
    const int32_t w = t.headingLineWidth();

    // 1. Capacity.
    int32_t maxLines = kMaxTitleRows;
    if (w <= 0) {
        maxLines = 0;
    } else if (kMaxTitleRows * w > kAreaLength) {
        maxLines = kAreaLength / w;
    }
    t.setTitleRows(static_cast<int16_t>(maxLines));
    if (maxLines <= 1)
        return noTitleRoom(w);
    if (t.freeLine() >= maxLines)
        t.setFreeLine(maxLines - 1);

    // 2. The column's field, prefix and mode.
    const HOLDBLK hold = blockOf<HOLDBLK>(ENGSLOTS);
    const bool display = kind != kTitleSortColumn;
    const ColumnField cf = columnField(display ? kTitleDisplayColumn : kTitleSortColumn, column);
    const int16_t prefix = display ? cf.prefix : int16_t{0};
    const bool over = display && hold.overCount() != 0;
    const bool singleAcross =
        display && !over && hold.dataColumnCount() == 1 && blockOf<ACRBLK>(ENGSLOTS).acrossLevels() > 0;
    const FLDTAB::Field field = blockOf<FLDTAB>(ENGSLOTS).field(cf.field);
    const bool asText = alignsAsText(cf.field);
    const bool counted = prefix == kPrefixCount && countTitleTest(cf.field) != 0;
    const std::string name = fieldName(cf.field);

    // 3-4. Start width.
    int32_t width = static_cast<int32_t>(name.size());
    if (singleAcross)
        width = 1;
    if (over && prefix != 0) {
        if (prefix == kPrefixPctCnt)
            width += 7;
        else if (prefix == kPrefixRpct)
            width += 5;
        else if (prefix >= 1 && prefix <= 9)
            width += 4;
        if (prefix == kPrefixCount)
            width += counted ? 2 : -4;
    }

    // 5. Column width.
    int32_t columnWidth = std::max<int32_t>(width, field.displayLength());
    if (prefix >= kPrefixPctCnt && (columnWidth < 7 || width < 7 || field.dataType() == kAlphanumeric))
        columnWidth = 7;

    // 6-7. The title's text: the request's, else the field's.
    std::optional<std::string> text = requestTitle(display ? kTitleDisplayColumn : kTitleSortColumn, column);
    const bool fromRequest = text.has_value();
    if (!text && prefix == 0)
        text = fieldTitle(cf.field);
    if (singleAcross) {
        titleWidth = fromRequest ? static_cast<int32_t>(text->size()) : (text ? 0 : 1);
        return;
    }

    // Panels: the first title after the fixed part moves the fixed part's rows up.
    const int32_t fixedWidth = blockOf<PAGCNT>(ENGSLOTS).fixedWidth();
    if (!over && fixedWidth != 0 && t.splitFlag() == 0) {
        if (!block.rearrangeForPanels(fixedWidth))
            return noTitleRoom(w);
    }

    int32_t offset = 0;
    const int32_t current = t.currentColumn();
    int32_t topRow = maxLines;
    if (text) {
        // 8. The pieces from the last to the first, one row each upwards.
        const std::vector<std::string_view> pieces = titlePieces(*text);
        width = 0;
        if (!asText) {
            for (const auto& piece : pieces)
                width = std::max(width, static_cast<int32_t>(piece.size()));
            const int32_t valueWidth = prefix == kPrefixPctCnt ? 6 : field.displayLength();
            offset = std::max(0, valueWidth - width);
        }
        if (over) {
            titleWidth = std::max(width, static_cast<int32_t>(pieces.back().size()));
            return;
        }
        int32_t row = maxLines - 1;
        for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece, --row) {
            if (row < 1)
                return noTitleRoom(w);
            block.put(row, current + offset, *piece);
            addStyledText(*piece, block.at(row, current + offset), static_cast<int32_t>(piece->size()));
            width = std::max(width, static_cast<int32_t>(piece->size()));
            topRow = row;
        }
        // The column is as wide as the title placed and the value, as the format set-up lays it
        // out; the field name's length (step 3) counts only when the name is the title.
        columnWidth = std::max<int32_t>(width, prefix >= kPrefixPctCnt ? 6 : field.displayLength());
    } else {
        // 9. Prefix label and field name.
        if (prefix >= kPrefixPctCnt)
            width = std::max(width, 7);
        else if (prefix == kPrefixCount)
            width = std::max(width, 5);
        else if (prefix != 0)
            width = std::max(width, 4);
        if (!asText)
            offset = std::max(0, columnWidth - width);
        if (over) {
            titleWidth = width;
            return;
        }
        int32_t nameRow = maxLines - 1;
        if (prefix != 0 && prefix != kPrefixCountColumn) {
            const int32_t labelRow = prefix == kPrefixCount ? maxLines - 1 : maxLines - 2;
            if (labelRow < 1)
                return noTitleRoom(w);
            const std::string label = prefixLabel(prefix);
            block.put(labelRow, current + offset, label);
            addStyledText(label, block.at(labelRow, current + offset), static_cast<int32_t>(label.size()));
            if (t.freeLine() > maxLines - 2)
                t.setFreeLine(maxLines - 2);
            if (t.previousFreeLine() > maxLines - 2)
                t.setPreviousFreeLine(static_cast<int16_t>(maxLines - 2));
            topRow = labelRow;
            if (counted)
                nameRow = maxLines - 2;
        }
        if (nameRow < 1)
            return noTitleRoom(w);
        block.put(nameRow, current + offset, name);
        addStyledText(name, block.at(nameRow, current + offset), static_cast<int32_t>(name.size()));
        topRow = std::min(topRow, nameRow);
    }

    // 11. Underline and advance. A title wider than the column widens it, so
    // that the next title starts where the format set-up puts its column.
    const int32_t underlineAt = block.at(maxLines, current + offset);
    if (underlineAt + width - 1 <= kAreaLength)
        block.put(maxLines, current + offset, std::string(static_cast<size_t>(width), '-'));
    block.lowerFreeLine(topRow);
    columnWidth = std::max(columnWidth, width);
    t.setCurrentColumn(current + gap + columnWidth);
    titleWidth = width;
    if (t.currentColumn() > kAreaLength)
        noTitleRoom(w);
}

// The titles of the columns under ACROSS are placed once, over the first value's group; every
// further ACROSS value's group gets the same titles. line starts with its carriage control,
// so heading-area column c is line[c].
namespace {
std::string repeatAcrossGroup(std::string line)
{
    const PAGCNT pag = blockOf<PAGCNT>(ENGSLOTS);
    if (blockOf<ACRBLK>(ENGSLOTS).acrossLevels() <= 0 || blockOf<HOLDBLK>(ENGSLOTS).overCount() != 0)
        return line;
    const int32_t start = pag.acrossStart();
    const int32_t group = pag.printAcrossGroupWidth();
    const int32_t values = acrossValueCount();
    if (start < 1 || group <= 0 || values <= 1 || static_cast<size_t>(start) >= line.size())
        return line;
    const std::string first = line.substr(static_cast<size_t>(start), static_cast<size_t>(group));
    if (first.find_first_not_of(' ') == std::string::npos)
        return line;
    // The row-total titles already stand after the last group, where the row totals print.
    const size_t end = static_cast<size_t>(start) + static_cast<size_t>(group) * static_cast<size_t>(values);
    if (line.size() < end)
        line.resize(end, ' ');
    for (int32_t v = 1; v < values; ++v)
        line.replace(static_cast<size_t>(start + v * group), first.size(), first);
    return line;
}
}  // namespace

std::vector<std::string> columnTitleLines()
{
    const TTLARE t = blockOf<TTLARE>(ENGSLOTS);
    const int32_t w = t.headingLineWidth();
    const int32_t maxLines = t.titleRows();
    const auto area = t.headingArea();
    std::vector<std::string> lines;
    if (w <= 0 || maxLines <= 1)
        return lines;
    // Row r (from 1) led by the carriage control; rows outside the area are blank.
    const auto row = [&](int32_t r) {
        std::string line(1, ' ');
        const int64_t from = int64_t{r - 1} * w;
        if (r >= 1 && from + w <= static_cast<int64_t>(area.size()))
            line.append(reinterpret_cast<const char*>(area.data()) + from, static_cast<size_t>(w));
        return line;
    };
    const auto add = [&](std::string line, bool skipBlankTop) {
        while (line.size() > 2 && line.back() == ' ')
            line.pop_back();
        if (skipBlankTop && lines.empty() && line.find_first_not_of(' ') == std::string::npos)
            return;
        lines.push_back(std::move(line));
    };
    const int32_t fixedWidth = t.splitFlag();
    const int32_t n = splitRows;
    if (fixedWidth > 0 && n >= 2 && 2 * n <= maxLines) {
        // The fixed part's rows stand n rows above the others'; the others' rows
        // start at the fixed width in the line.
        for (int32_t j = 1; j < n; ++j) {
            std::string line = row(maxLines - 2 * n + j);
            line.resize(static_cast<size_t>(fixedWidth), ' ');
            line += row(maxLines - n + j);
            add(std::move(line), true);  // no title on the top rows of either half
        }
        return lines;
    }
    for (int32_t r = std::clamp<int32_t>(t.freeLine(), 1, maxLines - 1); r < maxLines; ++r)
        add(repeatAcrossGroup(row(r)), false);
    return lines;
}

void moveAcrossTitle(int16_t level)
{
    const std::optional<std::string> title = requestTitle(kTitleAcross, level);
    if (!title)
        return;
    TTLARE t = blockOf<TTLARE>(ENGSLOTS);
    const auto area = t.headingArea();
    if (area.empty())
        return;
    // The level word of a record stands at characters p and p + 1 (1-based),
    // its length word just before it and the text before that.
    const auto word = [&](int32_t p) { return loadLittle<int16_t>(area.data() + p - 1); };
    int32_t p = kAreaLength - 1;
    while (p >= 3 && word(p) <= 256) {
        const int16_t length = word(p - 2);
        if (length < 0)
            return;
        p -= length + 4;
    }
    const auto length = static_cast<int32_t>(title->size());
    if (p < 3 || p - 2 - length < 1)
        return;  // no room left before the title rows
    storeLittle<int16_t>(area.data() + p - 1, level);
    storeLittle<int16_t>(area.data() + p - 3, static_cast<int16_t>(length));
    putArea(area, p - 2 - length, *title);
}

int32_t columnTitleText(int16_t kind, int16_t index, std::span<char> buffer, int32_t position)
{
    const int16_t titleKind = kind == kTitleSortColumn || kind == kTitleAcross ? kind : kTitleDisplayColumn;
    const ColumnField cf = columnField(titleKind, index);
    const bool display = titleKind == kTitleDisplayColumn;
    const int16_t prefix = display ? cf.prefix : int16_t{0};

    std::string text;
    if (std::optional<std::string> request = requestTitle(titleKind, index)) {
        text = std::move(*request);
    } else {
        const std::optional<std::string> master = fieldTitle(cf.field);
        const bool over = display && blockOf<HOLDBLK>(ENGSLOTS).overCount() != 0;
        if (master && prefix == 0) {
            text = *master;
        } else if (over && prefix == kPrefixCount && countTitleTest(cf.field) != 0) {
            text = (master ? *master : fieldName(cf.field)) + " COUNT";
        } else if (over && prefix >= 1 && prefix <= 16 && prefix != kPrefixCount) {
            text = std::string(prefixName(prefix)) + fieldName(cf.field);
        } else {
            text = fieldName(cf.field);
        }
    }
    if (position < 1 || position > static_cast<int32_t>(buffer.size()))
        return 0;
    const size_t room = buffer.size() - static_cast<size_t>(position - 1);
    const size_t n = std::min(room, text.size());
    std::copy_n(text.data(), n, buffer.data() + position - 1);
    return static_cast<int32_t>(n);
}

}  // namespace zolva::engine::output
