// The detail-line FORMAT text of a report: its pieces, column positions, the OVER and packed
// OVER layouts, and the squeeze and store of the finished text.
#include "engine/output/format_texts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/work_pool.h"
#include "engine/output/column_titles.h"
#include "engine/output/styled_hooks.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/report_pieces.h"

namespace zolva::engine::output {
namespace {

// Title kind of a display column in the title records and the title routines.
constexpr int16_t kDisplayTitle = 4;
// Prefix codes from this one on print as F6.2.
constexpr int16_t kPercentPrefix = 16;
constexpr int32_t kPercentWidth = 6;

// Blanks and NUL characters both count as padding, so a name or piece from a fixed-length field is
// measured by its real text. A string of padding alone comes back empty.
std::string_view trimmedRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

FLDTAB::Field fieldOf(int16_t f)
{
    return engineBlock<FLDTAB>().field(f);
}

// The 1-based display column's field, prefix and geometry.
struct DisplayColumn {
    int32_t column = 0;
    FLDTAB::Field field;
    int16_t prefix = 0;
    bool printed = true;
    int32_t position = 0;

    bool percent() const { return prefix >= kPercentPrefix; }
    // A percent column takes both its width and its descriptor from the constants, whatever format
    // the field has. The two must change together, because the layouts compute padding from the
    // width before they write the descriptor.
    int32_t valueWidth() const { return percent() ? kPercentWidth : field.displayLength(); }
    std::string_view descriptor() const { return percent() ? kPercentDescriptor : field.formatText(); }
    // Type codes below 5 count as numeric. layOutOverColumns() pads such values on the left and
    // the others on the right.
    bool numeric() const { return field.dataType() < 5; }
    // How far the field name sticks out over the field's display length: a 10-character name over
    // a length of 7 gives 3, a shorter name gives 0. The layouts skip this many places before a
    // row total's value.
    int32_t nameExcess() const
    {
        const auto name = static_cast<int32_t>(trimmedRight(field.name()).size());
        return std::max(0, name - field.displayLength());
    }
};

// The column number may run past the data columns: rowTotalColumn() passes dataColumnCount() + k,
// and the same HOLDBLK lookups then answer for a row total.
DisplayColumn displayColumn(int32_t c)
{
    const auto hold = engineBlock<HOLDBLK>();
    DisplayColumn d;
    d.column = c;
    d.field = fieldOf(hold.columnField(c));
    d.prefix = hold.columnOperator(c);
    d.printed = !hold.columnNoPrint(c);
    d.position = engineBlock<BRKBLK>().columnInPosition(c);
    return d;
}

// The row-total columns follow the display columns in the column list.
int32_t rowTotalCount()
{
    // A negative count is taken as no row totals, so the loops up to this number do not run.
    return std::max<int32_t>(engineBlock<HOLDBLK>().rowTotalColumns(), 0);
}

bool rowTotalsShown()
{
    // A single total over a single ACROSS value would only repeat that value, so it is left out.
    // Two totals, or one total over several values, are shown.
    return rowTotalCount() > 0 && !(rowTotalCount() == 1 && acrossValueCount() == 1);
}

// The tab column of an OVER position code: absolute codes count from the fixed part, relative
// ones from the ACROSS start.
int32_t overTabColumn(int32_t code)
{
    const auto pag = engineBlock<PAGCNT>();
    // With a fixed width of 20, absolute code 12 gives column 32. With an ACROSS start of 40, the
    // relative code kRelativePosition + 3 gives column 43.
    return isRelativePosition(code) ? pag.acrossStart() + code - kRelativePosition : code + pag.fixedWidth();
}

// Not-printed columns take an ordinal too, so the map has an entry for them as well. Starting from
// zero counters, with columns 1 and 3 printed and 2 not, the style hook gets ordinal 1 with 0
// not-printed columns before it, then ordinal 3 with 1.
void numberColumn(int32_t sortColumns, int32_t column, ColumnCounters& counters, bool printed)
{
    ++counters.ordinal;
    engineBlock<ROWVAL>().setColumnMap(sortColumns + column, counters.ordinal);
    if (!printed)
        ++counters.notPrinted;
    else if (style::ssStyled())
        style::ssAddAcrossColumn(static_cast<int16_t>(column), counters.ordinal, counters.notPrinted);
}

// The title of a display column as the OVER layouts print it: one line, so the comma-separated
// lines of a title are joined by a blank ("Units,Sold" prints as "Units Sold"). An apostrophe
// would end the literal early and spoil the rest of the text; it is written as a blank.
std::string overTitle(int32_t column)
{
    std::array<char, 256> title{};
    // The answered length is held within the buffer, so a negative answer becomes an empty title
    // and a longer one is cut at 256 characters.
    const int32_t length = std::clamp(columnTitleText(kDisplayTitle, static_cast<int16_t>(column), title, 1), 0,
                                      static_cast<int32_t>(title.size()));
    std::string joined;
    std::string_view rest(title.data(), static_cast<size_t>(length));
    for (;;) {
        const size_t comma = rest.find(',');
        std::string_view piece = rest.substr(0, comma);
        while (!piece.empty() && piece.front() == ' ')
            piece.remove_prefix(1);
        piece = trimmedRight(piece);
        // Pieces that are empty after trimming add neither text nor a blank: "Units, ,Sold" still
        // gives "Units Sold".
        if (!piece.empty()) {
            if (!joined.empty())
                joined += ' ';
            joined += piece;
        }
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    std::replace(joined.begin(), joined.end(), '\'', ' ');
    return joined;
}

// The title literal of a display column: ",'" title "'," (nothing for an empty title). Answers
// the title's length.
int32_t titleLiteral(FormatText& text, int32_t column)
{
    // The answered length leaves out the quotes and commas, because the caller subtracts it from
    // the title width to find the padding that follows.
    const std::string body = overTitle(column);
    if (body.empty())
        return 0;
    text.put(kLiteralOpen);
    text.put(body);
    text.put(kLiteralClose);
    return static_cast<int32_t>(body.size());
}

// The line end of an OVER line with the OVER line-end character in place of "~".
std::string lineEnd(std::string_view piece)
{
    std::string s(piece);
    const std::string_view mark = engineBlock<SETOPT>().overLineEnd();
    // With no line-end character set, "~" is replaced by itself and the piece stays as it is.
    std::replace(s.begin(), s.end(), '~', mark.empty() ? '~' : mark.front());
    return s;
}

// Row-total column k (1-based) as a display column of the list.
DisplayColumn rowTotalColumn(int32_t k)
{
    return displayColumn(engineBlock<HOLDBLK>().dataColumnCount() + k);
}

bool rowTotalStartsLine(int32_t k)
{
    const auto hold = engineBlock<HOLDBLK>();
    return hold.columnStartsLine(hold.dataColumnCount() + k);
}

}  // namespace

// PPADD works with 1-based positions and answers the next free one. The skip is written from
// position 2, behind the comma, so the piece is end - 1 characters long.
std::string makeGapPiece(int32_t columnGap)
{
    std::array<char, 8> piece{};
    piece.fill(' ');
    piece[0] = ',';
    const int32_t end = PPADD(piece, 2, columnGap, kSkipPiece);
    return std::string(piece.data(), static_cast<size_t>(end - 1));
}

// --- FormatText ---------------------------------------------------------------------------

FormatText::FormatText(std::span<char> buffer) : buffer_(buffer) {}

// Must run before the text is built: advance() and count() pass over places without clearing them
// and rely on the blanks written here. It is also the one place here that resets the overflow
// flag.
void FormatText::blank()
{
    std::fill(buffer_.begin(), buffer_.end(), ' ');
    position_ = 1;
    lastGap_ = 9;
    overflowed_ = false;
}

// Leaves four blank places in front of the start piece and five behind it. The place right after
// the start piece is noted as the last gap, so a relative code on the first column has something
// to shorten.
void FormatText::start()
{
    position_ = 1;
    advance(4);
    put(kStartPiece);
    lastGap_ = position_;
    advance(5);
}

// A piece goes in whole or not at all. After an overflow the position stays put and later, shorter
// pieces may still fit, so the text is complete only if the overflow flag is unset at the end.
void FormatText::put(std::string_view piece)
{
    if (position_ < 1 || static_cast<size_t>(position_ - 1) + piece.size() > buffer_.size()) {
        overflowed_ = true;
        return;
    }
    std::copy(piece.begin(), piece.end(), buffer_.begin() + (position_ - 1));
    position_ += static_cast<int32_t>(piece.size());
}

// Moves without writing. A negative step goes back, but not before position 1.
void FormatText::advance(int32_t n)
{
    if (static_cast<int64_t>(position_) - 1 + n > static_cast<int64_t>(buffer_.size())) {
        overflowed_ = true;
        return;
    }
    position_ = std::max(1, position_ + n);
}

void FormatText::skip(int32_t n)
{
    const int32_t next = PPADD(buffer_, position_, n, kSkipPiece);
    // An unchanged position is read as a lack of room, since a written skip moves it on.
    if (next == position_)
        overflowed_ = true;
    position_ = next;
}

// Writes at most four characters of the gap piece but takes up five places, so at least one blank
// follows it. The start of the piece, its comma, is kept in lastGap_ for dropLastGapSkip().
void FormatText::gap(std::string_view gapPiece)
{
    const int32_t at = position_;
    put(gapPiece.substr(0, std::min<size_t>(gapPiece.size(), 4)));
    position_ = at;
    lastGap_ = at;
    advance(5);
}

void FormatText::descriptor(std::string_view formatText)
{
    std::string_view d = trimmedRight(formatText);
    while (!d.empty() && d.front() == ' ')
        d.remove_prefix(1);
    put(d);
}

void FormatText::notPrinted()
{
    put(kNotPrintedPiece);
    advance(4);
}

// The 1-based start position is used as a 0-based offset, so the count lands from the second
// character of the piece on, leaving its first character in place. With n at 0 the piece stays
// without a count.
void FormatText::repeatedNotPrinted(int32_t n)
{
    const int32_t at = position_;
    put(kRepeatedNotPrintedPiece);
    if (n > 0 && !overflowed_)
        QPADD(buffer_.subspan(static_cast<size_t>(at), 4), n);
}

void FormatText::count(int32_t n)
{
    // Four places are reserved whatever the number of digits. The count is written only if nothing
    // has overflowed so far, because the position would otherwise not mark reserved room.
    const int32_t at = position_;
    advance(4);
    if (!overflowed_)
        QPADD(buffer_.subspan(static_cast<size_t>(at - 1), 4), n);
}

void FormatText::tab(int32_t column, std::string_view tabPiece, int32_t& currentColumn)
{
    const int32_t next = PQPADD(buffer_, position_, column, tabPiece, currentColumn);
    if (next == position_)
        overflowed_ = true;
    position_ = next;
}

void FormatText::dropLastGapSkip()
{
    if (lastGap_ < 1 || static_cast<size_t>(lastGap_) + 4 > buffer_.size())
        return;
    // lastGap_ is the 1-based position of the comma, so as a 0-based index it is the place behind
    // it. With the comma at position 9, which is index 8, indexes 9 to 12 are blanked and the
    // comma stays as separator.
    std::fill_n(buffer_.begin() + lastGap_, 4, ' ');
}

std::string_view FormatText::text() const
{
    const auto length = static_cast<size_t>(std::clamp<int64_t>(position_ - 1, 0, buffer_.size()));
    return {buffer_.data(), length};
}

// --- position codes ----------------------------------------------------------------------

void applyPositionCode(FormatText& text, int32_t code, std::string_view tabPiece, ColumnPosition& at)
{
    // A code of zero or less means that no position was given, and the column follows the standard
    // gap.
    if (code <= 0)
        return;
    if (isAbsolutePosition(code)) {
        int32_t column = 0;
        text.tab(code + at.fixedWidth, tabPiece, column);
        at.currentColumn = code;
        at.reportWidth = std::max(at.reportWidth, code);
        return;
    }
    const int32_t n = code - kRelativePosition;
    // The standard gap is already in the text, so only the difference counts. With a gap of 2, a
    // distance of 5 adds a skip of 3. A distance of 1 gives d = -1: the old skip is blanked and a
    // skip of 1 written. A distance of 0 blanks the skip and writes none, so the columns touch.
    const int32_t d = n - at.columnGap;
    if (d == 0)
        return;
    if (d > 0) {
        text.skip(d);
    } else {
        text.dropLastGapSkip();
        if (n != 0)
            text.skip(n);
    }
    // Both widths move by the difference only, as the standard gap is already counted in them, and
    // neither falls below 2.
    at.currentColumn = std::max(2, at.currentColumn + d);
    at.reportWidth = std::max(2, at.reportWidth + d);
}

// --- squeeze and store -------------------------------------------------------------------

int32_t squeezeFormat(std::span<char> text, int32_t length, int32_t* keep)
{
    // Works in place, which is possible because out never passes in. "(A4,  ,  'A B')" becomes
    // "(A4,'A B')": the first comma goes because another follows after blanks, blanks outside the
    // literal go, the one inside stays. The length drops from 15 to 10 and the five freed places
    // are blanked.
    const int32_t end = std::clamp<int32_t>(length, 0, static_cast<int32_t>(text.size()));
    const int32_t kept = keep ? *keep : 0;
    int32_t out = 0;
    bool literal = false;
    for (int32_t in = 0; in < end; ++in) {
        const char c = text[static_cast<size_t>(in)];
        // The kept position is 1-based on the way in and out, hence in + 1 here and out + 1 below.
        // Blanks in these four places are copied too, since a later count may need the full width.
        if (kept > 0 && in + 1 >= kept && in + 1 < kept + 4) {
            // The four places of the ACROSS repeat count stay, so that the count still finds them.
            if (in + 1 == kept)
                *keep = out + 1;
            text[static_cast<size_t>(out++)] = c;
            continue;
        }
        if (c == '\'') {
            // A doubled apostrophe inside a literal flips the state twice, so the text behind it
            // is still treated as literal.
            literal = !literal;
        } else if (!literal) {
            if (c == ' ')
                continue;
            if (c == ',') {
                // A comma directly followed by another comma (blanks between them go as well).
                int32_t next = in + 1;
                // The look-ahead stops at the repeat count, so blanks reserved there are not
                // passed over and the comma in front of them is not dropped for one that lies
                // behind.
                while (next < end && text[static_cast<size_t>(next)] == ' ' &&
                       !(kept > 0 && next + 1 >= kept && next + 1 < kept + 4))
                    ++next;
                if (next < end && text[static_cast<size_t>(next)] == ',')
                    continue;
            }
        }
        text[static_cast<size_t>(out++)] = c;
    }
    std::fill(text.begin() + out, text.begin() + end, ' ');
    return out;
}

// Short texts are stored as they are. From kDetailFormatLength on the text is squeezed first, and
// only if it is still longer does it go to the work pool. Answers 0, or the message number when
// the pool has no room.
int32_t storeDetailFormat(std::span<char> text, int32_t length)
{
    auto pag = engineBlock<PAGCNT>();
    length = std::clamp<int32_t>(length, 0, static_cast<int32_t>(text.size()));
    if (length >= kDetailFormatLength) {
        int32_t keep = pag.acrossFormatPosition();
        length = squeezeFormat(text, length, keep > 0 ? &keep : nullptr);
        // Squeezing moves the ACROSS repeat count, so its position in PAGCNT must follow, or a
        // later count would be written over other parts of the text.
        if (keep > 0)
            pag.setAcrossFormatPosition(keep);
    }
    const std::string_view stored(text.data(), static_cast<size_t>(length));
    if (length > kDetailFormatLength) {
        const int32_t size = length + PAGCNT::kLongFormatSlack;
        PoolOffset offset = 0;
        std::byte* place = rtPoolTake(size, offset);
        if (place == nullptr) {
            // Size 0 means that no long text is stored, so storedDetailFormat() will not look for
            // one in the pool.
            pag.setLongFormatSize(0);
            return msg::kNoLayoutSpace;
        }
        // The slack behind the text must hold blanks, because the stored size includes it and
        // storedDetailFormat() finds the real end by trimming.
        std::memset(place, ' ', static_cast<size_t>(size));
        std::memcpy(place, stored.data(), stored.size());
        pag.setLongFormatSize(size);
        pag.setLongFormatOffset(offset);
        pag.setLongFormatSizeCopy(size);
        pag.setLongFormatOffsetCopy(offset);
        return 0;
    }
    // A text of exactly kDetailFormatLength still goes here. The size of 0 set next tells
    // storedDetailFormat() to read this field and not the pool.
    pag.setDetailFormat(stored);
    pag.setLongFormatSize(0);
    pag.setLongFormatSizeCopy(0);
    pag.setLongFormatOffsetCopy(0);
    return 0;
}

std::string_view storedDetailFormat()
{
    const auto pag = engineBlock<PAGCNT>();
    std::string_view text;
    // The size alone decides which of the two stores is read, so storeDetailFormat() sets it on
    // each of its paths. A long text is viewed where it lies in the pool, without a copy.
    if (pag.longFormatSize() > 0) {
        const std::byte* place = rtPoolPlace(pag.longFormatOffset(), pag.longFormatSize());
        if (place == nullptr)
            return {};
        text = {reinterpret_cast<const char*>(place), static_cast<size_t>(pag.longFormatSize())};
    } else {
        text = pag.detailFormat();
    }
    return trimmedRight(text);
}

int32_t acrossValueCount()
{
    const auto acr = engineBlock<ACRBLK>();
    return std::max(0, acr.acrossValueCount() + acr.valueCombinations());
}

// --- OVER layouts ------------------------------------------------------------------------

void layOutOverColumns(int32_t first, int32_t last, int32_t sortColumns, FormatText& text, ColumnCounters& counters)
{
    auto pag = engineBlock<PAGCNT>();
    const auto acr = engineBlock<ACRBLK>();
    const bool across = acr.acrossLevels() > 0;
    const int32_t values = acrossValueCount();
    const int32_t gap = pag.columnGap();
    const std::string gapPiece = makeGapPiece(gap);

    // 1. Widths over the printed columns; the titles are measured with a gap of 1.
    int32_t fieldWidth = 0;
    int32_t titleWidth = 0;
    for (int32_t c = first; c <= last; ++c) {
        const DisplayColumn d = displayColumn(c);
        if (!d.printed)
            continue;
        // Percent columns count with their fixed width here, not with the field's display length.
        fieldWidth = std::max(fieldWidth, d.valueWidth());
        int32_t width = 0;
        placeColumnTitle(kDisplayTitle, static_cast<int16_t>(c), width, 1);
        // The printed title is the whole joined title, so the column is as wide as that;
        // the + 2 below keeps two blanks between the widest title and its value.
        width = std::max(width, static_cast<int32_t>(overTitle(c).size()));
        titleWidth = std::max(titleWidth, width);
    }
    pag.setOverFieldWidth(fieldWidth);
    // With titles of 10 and 4 characters and no wider placement, the width is 12. Step 2 then
    // skips 2 places after the first title and 8 after the second, so both values start in the
    // same column.
    pag.setOverTitleWidth(titleWidth + 2);
    pag.setAcrossGroupWidth(std::max(fieldWidth + gap, pag.acrossFieldWidth() + gap));

    // 2. One line per printed column.
    const std::string end = lineEnd(kOverLineEnd);
    int32_t nextRowTotal = 1;
    bool previousRepeated = false;
    for (int32_t c = first; c <= last; ++c) {
        const DisplayColumn d = displayColumn(c);
        const bool startsLine = engineBlock<HOLDBLK>().columnStartsLine(c);
        numberColumn(sortColumns, c, counters, d.printed);
        if (!d.printed) {
            // A not-printed column within a line was written into the line before it.
            const bool own = startsLine || c == first || previousRepeated;
            // Under ACROSS the piece carries the number of values, as the columns of a printed
            // line do. Without ACROSS it gets no count.
            if (own)
                text.repeatedNotPrinted(across ? values : 0);
            previousRepeated = own;
            continue;
        }
        previousRepeated = false;
        int32_t column = 0;
        if (d.position > 0)
            text.tab(overTabColumn(d.position), kTabPiece, column);
        const int32_t titleLength = titleLiteral(text, c);
        if (pag.overTitleWidth() - titleLength > 0)
            text.skip(pag.overTitleWidth() - titleLength);
        // The count stands before the parenthesis, so the value group repeats once for each ACROSS
        // value while the title in front of it prints once.
        if (across) {
            text.put(",");
            text.count(values);
        }
        text.put("(");
        // Numbers are padded on the left so that their right ends line up, other values on the
        // right. In a field width of 12, a value of 8 gets 4 places.
        const int32_t pad = fieldWidth - d.valueWidth();
        if (d.numeric()) {
            if (pad != 0)
                text.skip(pad);
            text.descriptor(d.descriptor());
        } else {
            text.descriptor(d.descriptor());
            if (pad != 0) {
                text.put(",");
                text.skip(pad);
            }
        }
        if (across) {
            text.put(",");
            // Fills the group up to the ACROSS group width set in step 1. With field width 8,
            // ACROSS field width 10 and gap 2, the skip is 4 and the group is 12 wide.
            text.skip(gap + std::max(0, pag.acrossFieldWidth() - fieldWidth));
        }
        if (c < last) {
            const DisplayColumn next = displayColumn(c + 1);
            // The piece must stand inside the parenthesis to repeat along with the value. The
            // branch for not-printed columns makes the same line-start test and writes nothing for
            // this column.
            if (!next.printed && !engineBlock<HOLDBLK>().columnStartsLine(c + 1)) {
                text.put(kNotPrintedPiece);
                text.advance(4);
                text.put(",");
            }
        }
        text.put(")");
        if (rowTotalsShown()) {
            // nextRowTotal runs on over the printed columns. With four totals of which the third
            // starts a line, the first line takes totals 1 and 2 and the next takes 3 and 4.
            // firstOfLine lets a total that starts a line open this one; without it the loop would
            // stop there for good.
            for (bool firstOfLine = true; nextRowTotal <= rowTotalCount(); firstOfLine = false) {
                if (!firstOfLine && rowTotalStartsLine(nextRowTotal))
                    break;
                const DisplayColumn t = rowTotalColumn(nextRowTotal);
                text.put(",");
                text.gap(gapPiece);
                if (t.position > 0)
                    text.tab(overTabColumn(t.position), kTabPiece, column);
                if (t.nameExcess() > 0) {
                    text.skip(t.nameExcess());
                    text.put(",");
                }
                text.descriptor(t.descriptor());
                // Only the first total widens the report here.
                if (nextRowTotal == 1)
                    pag.setReportWidth(pag.reportWidth() + t.valueWidth() + t.nameExcess());
                ++nextRowTotal;
            }
        }
        text.put(end);
        // Moves the next line in by the distance between the fixed part and the ACROSS start, so
        // that it begins under the first one.
        text.skip(pag.acrossStart() - pag.fixedWidth());
    }
}

int32_t packedOverWord()
{
    return 0;
}

void layOutPackedOverColumns(int32_t first, int32_t last, int32_t sortColumns, FormatText& text,
                             ColumnCounters& counters)
{
    auto pag = engineBlock<PAGCNT>();
    const auto acr = engineBlock<ACRBLK>();
    const auto hold = engineBlock<HOLDBLK>();
    const bool across = acr.acrossLevels() > 0;
    const int32_t values = acrossValueCount();
    const int32_t gap = pag.columnGap();

    // 1. Line widths: a line ends before a column that starts one.
    std::vector<int32_t> lineWidths{0};
    for (int32_t c = first; c <= last; ++c) {
        const DisplayColumn d = displayColumn(c);
        // Must stay the same test as in the column loop below: endLine() uses the line number as
        // index into lineWidths, so each line ended there needs its entry here.
        if (c > first && hold.columnStartsLine(c))
            lineWidths.push_back(0);
        if (!d.printed)
            continue;
        int32_t titleWidth = 0;
        placeColumnTitle(kDisplayTitle, static_cast<int16_t>(c), titleWidth, gap);
        titleWidth = std::max(titleWidth, static_cast<int32_t>(overTitle(c).size()));
        int32_t& sum = lineWidths.back();
        // An absolute code restarts the sum at that column, a relative one adds its distance. With
        // no code, a title of 5, a field of 8 and a gap of 2 add 5 + 8 + 4 = 17, matching the
        // title, skip, value and skip written in the column loop.
        if (isAbsolutePosition(d.position))
            sum = d.position;
        else if (isRelativePosition(d.position))
            sum += d.position - kRelativePosition;
        sum += titleWidth + d.field.displayLength() + 2 * gap;
    }
    const int32_t widest = *std::max_element(lineWidths.begin(), lineWidths.end());
    pag.setAcrossGroupWidth(std::max(widest, pag.acrossFieldWidth()));
    if (across)
        pag.setOverFieldWidth(pag.acrossGroupWidth() - gap);

    // 2. Opening.
    int32_t column = 0;
    if (across) {
        // Under ACROSS an absolute position is applied once, before the repeated group. Inside the
        // group the tab would bring each repetition back to the same column, so the column loop
        // passes over absolute codes in that case.
        const int32_t code = displayColumn(first).position;
        if (isAbsolutePosition(code))
            text.tab(code + pag.fixedWidth(), kPackedTabPiece, column);
        text.put(",");
        text.count(values);
    }
    text.put("(");

    // 3. and 4. The columns, line by line.
    const std::string end = lineEnd(kPackedOverLineEnd);
    size_t line = 0;
    int32_t nextRowTotal = 1;
    auto endLine = [&](bool more) {
        // Shorter lines are filled up to the widest, so the group has the same width on each line
        // and repeated values stay under each other.
        if (lineWidths[line] < widest)
            text.skip(widest - lineWidths[line]);
        if (rowTotalCount() > 0 && values != 1) {
            for (bool firstOfLine = true; nextRowTotal <= rowTotalCount(); firstOfLine = false) {
                if (!firstOfLine && rowTotalStartsLine(nextRowTotal))
                    break;
                const DisplayColumn t = rowTotalColumn(nextRowTotal);
                text.put(kRowTotalGroup);
                if (gap - 1 > 0)
                    text.skip(gap - 1);
                if (t.position > 0)
                    text.tab(overTabColumn(t.position), kPackedTabPiece, column);
                if (t.nameExcess() > 0) {
                    text.skip(t.nameExcess());
                    text.put(",");
                }
                text.descriptor(t.descriptor());
                text.put(",");
                ++nextRowTotal;
            }
        }
        text.put(end);
        // Only when another line follows are the indent, the repeat count and the new parenthesis
        // written. The last call just closes the group.
        if (more) {
            text.skip(pag.acrossStart() - pag.fixedWidth());
            if (across)
                text.count(values);
            text.put("(");
        }
        ++line;
    };
    for (int32_t c = first; c <= last; ++c) {
        const DisplayColumn d = displayColumn(c);
        // The line is ended before the column is numbered or written, even if the column itself is
        // not printed, as in the width pass.
        if (c > first && hold.columnStartsLine(c))
            endLine(true);
        numberColumn(sortColumns, c, counters, d.printed);
        if (!d.printed) {
            text.put(kNotPrintedPiece);
            text.advance(4);
            text.put(",");
            continue;
        }
        if (isRelativePosition(d.position) || (!across && isAbsolutePosition(d.position))) {
            ColumnPosition at{column, pag.reportWidth(), gap, pag.fixedWidth()};
            applyPositionCode(text, d.position, kPackedTabPiece, at);
            column = at.currentColumn;
        }
        titleLiteral(text, c);
        text.skip(gap);
        text.descriptor(d.descriptor());
        // The trailing comma and skip take the place of a gap piece, which a relative position
        // code of the next column may shorten.
        text.setLastGap(text.position());
        text.put(",");
        text.skip(gap);
    }
    endLine(false);
}

}  // namespace zolva::engine::output
