// Level accumulators and the sub-total, SUMMARIZE and grand-total lines of the print pass.
#include "engine/output/level_totals.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/value_locator.h"
#include "engine/blocks/work_pool.h"
#include "engine/output/line_format.h"
#include "engine/output/output_passes.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/report_output.h"
#include "engine/table/output_phases.h"
#include "engine/output/page_emission.h"
#include "engine/output/styled_hooks.h"
#include "engine/table/phases.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/common_subtp1.h"
#include "platform/engine/report_headings.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/row_format.h"
#include "platform/engine/root_messages.h"

namespace zolva::engine::output {

namespace {

// Cells of all sets together, and the blank text that unused locators point at.
constexpr int32_t kMaxCells = 335;
constexpr std::string_view kBlankTemplate = "    **   **    (        )   ";
constexpr std::string_view kSubTotalLabel = "  *TOTAL";
// One word more than kMaxCells, because cell numbers up to and including kMaxCells are accepted.
// The block is therefore 1344 bytes of cells, 1344 of counts and 32 of text, 2720 in all.
constexpr int32_t kCellBytes = 4 * (kMaxCells + 1);
// The pool block: the cells, one count of present values added per cell, the blank text.
constexpr int32_t kBlankBytes = 32;
static_assert(kBlankTemplate.size() <= kBlankBytes);
constexpr int32_t kBlockBytes = 2 * kCellBytes + kBlankBytes;

// State of one print pass. TOTSET builds it and releaseTotalSets() takes down the sets. A setSize
// of 0 means that there are none: totalSetStart() then answers 0 and TOTALS does nothing.
struct TotalsState {
    // Kept as a pool offset and turned into an address at each use by blockBytes().
    PoolOffset block = 0;
    // Locators per set. Set k begins at locator k * setSize of ROWVAL, and the row's own locators
    // lie below the first set.
    int32_t setSize = 0;
    int32_t levels = 0;    // levels with totals (L); set L + 1 is the grand set
    int32_t lastKind = 0;  // 0 after TOTSUB, 1 after TOTSUM
    // Words of cell storage per set: the cells of set k begin at (k - 1) * cellsPerSet.
    int32_t cellsPerSet = 0;
    // Above 0 it replaces the level that recapLevel() would work out.
    int32_t recapOverride = 0;
    int32_t subtotalTokens = 0;        // the sub-total token level, found once per pass
    std::vector<TotalColumn> columns;  // the row's columns, by row index - 1
    // AVE. columns: per cell the sum of the rows' averages weighted by their record counts and
    // the sum of those counts, so that a total line shows the average of all its records.
    std::map<int32_t, std::pair<double, double>> averages;
    struct PackedSum {
        PackedInteger digits = 0;
        // Once set, it stays until the reset drops the entry: a sum that has lost a value cannot
        // be made right by later ones.
        bool overflow = false;
    };
    std::map<int32_t, std::pair<PackedSum, int64_t>> packedAverages;
    std::map<const std::byte*, PackedInteger> packedSums;  // see notePackedAverageSum
};
TotalsState state;

}  // namespace

int32_t byKeyCount()
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    // Sort levels that print down the page: three levels with one of them ACROSS leave two.
    return std::clamp<int32_t>(srt.sortLevels() - srt.acrossLevels(), 0, SRTBLK::kMaxKeys);
}

int32_t keyLocator(int32_t level)
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    if (level >= 1 && level <= byKeyCount())
        return keyIndex(srt, level);
    // Beyond the BY keys the locator comes from the level's running count, or is the level itself
    // when that count is not positive.
    const int16_t running = srt.key(level).runningCount();
    return running > 0 ? running : level;
}

int32_t subtotalTokenLevel()
{
    const BRKBLK brk = engineBlock<BRKBLK>();
    const HDTEXT hd = engineBlock<HDTEXT>();
    int32_t deepest = 0;
    for (int32_t n = 1; n <= std::min<int32_t>(brk.subheadCount(), 9); ++n) {
        const auto entry = brk.subheadEntry(n);
        const int32_t level = std::abs(entry.level());
        // Level 33 is passed over, and so is a level no deeper than the one already found, because
        // its text could not change the answer.
        if (level == 33 || level <= deepest)
            continue;
        int32_t p = entry.first();
        // The lines are chained, so p moves by nextLine(); the limit of 999 bounds the walk
        // whatever count the entry gives.
        for (int32_t i = 0; i < std::min<int32_t>(entry.count(), 999); ++i, p = hd.nextLine(p)) {
            const auto text = hd.lineText(p);
            if (std::find(text.begin(), text.end(), std::byte(kSubtotalTokenMark)) != text.end()) {
                deepest = level;
                break;
            }
        }
    }
    return deepest;
}

int32_t recapLevel()
{
    if (state.recapOverride > 0)
        return state.recapOverride;
    const BRKBLK brk = engineBlock<BRKBLK>();
    int32_t deepest = 0;
    const int32_t keys = byKeyCount();
    for (int32_t n = 1; n <= std::min<int32_t>(brk.recapCount(), 7); ++n) {
        const int32_t level = brk.recapEntry(n).level();
        // Entries that name no BY level are passed over, so without an override the answer never
        // exceeds byKeyCount().
        if (level >= 1 && level <= keys)
            deepest = std::max(deepest, level);
    }
    return deepest;
}

void overrideRecapLevel(int32_t level)
{
    // A level of 0 or less withdraws the override.
    state.recapOverride = std::max(level, 0);
}

std::string_view detailFormatText()
{
    const PAGCNT pag = engineBlock<PAGCNT>();
    // A long format lies in the pool, and its size includes a slack that is not text. If the pool
    // gives no address, the short format is used. The answer is a view, not a copy, so it must not
    // outlive the text it shows.
    if (pag.longFormatSize() > PAGCNT::kLongFormatSlack) {
        const int32_t length = pag.longFormatSize() - PAGCNT::kLongFormatSlack;
        if (const std::byte* text = rtPoolPlace(pag.longFormatOffset(), length))
            return {reinterpret_cast<const char*>(text), static_cast<size_t>(length)};
    }
    return pag.detailFormat();
}

char overMark()
{
    const std::string_view mark = engineBlock<SETOPT>().overLineEnd();
    // An unset mark, whether empty, blank or a zero byte, becomes '~', so writeTotalLine() has a
    // character to split at.
    return mark.empty() || mark[0] == ' ' || mark[0] == '\0' ? '~' : mark[0];
}

std::vector<TotalColumn> totalColumns()
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    const BRKBLK brk = engineBlock<BRKBLK>();
    const ROWVAL row = engineBlock<ROWVAL>();
    const int32_t count = std::clamp<int32_t>(row.valueCount(), 0, ROWVAL::kMaxLocators);
    std::vector<TotalColumn> columns(static_cast<size_t>(count));
    // Keys are entered first, then the descriptors' columns. Indexes count from 1 and the vector
    // from 0. An index outside the row is skipped, and a column that nothing claims keeps its
    // defaults.
    for (int32_t i = 1; i <= byKeyCount(); ++i) {
        const int32_t j = keyLocator(i);
        if (j >= 1 && j <= count) {
            TotalColumn& c = columns[static_cast<size_t>(j - 1)];
            c.keyLevel = i;
            c.field = brk.keyField(i);
            c.type = srt.key(i).dataType();
            c.length = srt.key(i).internalLength();
        }
    }
    const int32_t cells = std::max<int32_t>(srt.acrossColumns(), 1);
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m) {
        const SRTKEY d = srt.descriptor(m);
        const int32_t op = d.orderOrOperator();
        // A descriptor stands once in each ACROSS cell, but no more often than descriptorCells()
        // allows for it.
        const int32_t repeats = std::min(cells, descriptorCells(srt, m));
        for (int32_t a = 1; a <= repeats; ++a) {
            const int32_t j = descriptorIndex(srt, m, a);
            if (j < 1 || j > count)
                continue;
            TotalColumn& c = columns[static_cast<size_t>(j - 1)];
            c.keyLevel = 0;
            c.descriptor = m;
            // An ACROSS computation stands once after the cells, under no ACROSS value.
            c.acrossCell = acrossComputation(srt, m) ? 0 : a;
            c.field = srt.descriptorField(SRTBLK::kMaxKeys + m);
            c.op = op;
            c.type = d.dataType();
            c.length = d.internalLength();
            // Only with the switch at 1 does the choice of columns count; otherwise nothing is
            // hidden here.
            c.hidden = brk.totalColumnSwitch() == 1 && !brk.totalColumn(m);
            const int16_t verb = d.groupOrVerb();
            // For verbs 1 to 6 the level is taken from a byte offset in steps of four: an offset
            // of 8 gives level 3. Other values belong to the deepest sort level. TOTADD uses this
            // to keep a value out of deeper sets.
            c.valueLevel = verb >= 1 && verb <= 6 ? srt.verbLevelOffset(verb) / 4 + 1 : srt.sortLevels();
            // The total's type can differ from the descriptor's, so type, addType and length have
            // to be set together: ADDVAL, the cell size and the printed locator all go by them.
            if (op >= 16) {
                c.type = c.addType = 2;
                c.length = 4;
            } else if (op == 4) {
                // The rows carry their shares as doubles; a total line shows their sum.
                c.type = c.addType = 3;
                c.length = 8;
            } else {
                c.addType = c.type;
            }
            if (c.type >= 1 && c.type < 5) {
                // A cell of 0 only says that this numeric column needs storage; TOTSET puts in the
                // real number. Storage goes by four-byte words, so 8 bytes take 2 units and 16
                // take 4.
                c.cell = 0;
                c.units = std::max((c.length + 3) / 4, 1);
                // Columns with op 11 or 12 are computed. Adding up their row values would give a
                // wrong total, so TOTRCP works them out from the sums instead.
                c.accumulates = op != 11 && op != 12;
            }
        }
    }
    return columns;
}

namespace {

std::byte* blockBytes()
{
    return state.block != 0 ? rtPoolPlace(state.block, kBlockBytes) : nullptr;
}

int32_t& presentCount(int32_t cell)
{
    static int32_t none = 0;
    std::byte* b = blockBytes();
    // Without a block, or for a cell out of range, the caller gets a spare counter that is set
    // back to 0 each time, so it can write through the reference without touching pool storage.
    if (b == nullptr || cell < 0 || cell > kMaxCells)
        return none = 0;
    // The counts lie behind the cells, one word for each cell word. A value of several words uses
    // the count of its first word.
    return *reinterpret_cast<int32_t*>(b + kCellBytes + 4 * cell);
}

std::byte* cellBytes(int32_t cell)
{
    std::byte* b = blockBytes();
    return b != nullptr && cell >= 0 && cell <= kMaxCells ? b + 4 * cell : nullptr;
}

ValueLocator blankLocator()
{
    std::byte* b = blockBytes();
    // Without a block the locator has no place and only the repeat mark.
    if (b == nullptr)
        return withMark(0, kLocatorRepeat);
    return withMark(withTag(makeLocator(rtLoc(b + 2 * kCellBytes)), 6, 7), kLocatorRepeat);
}

// The locator of a numeric column's cell in a fresh set.
ValueLocator cellLocator(const TotalColumn& c)
{
    std::byte* cell = cellBytes(c.cell);
    ValueLocator loc = withTag(makeLocator(rtLoc(cell)), c.type, c.length);
    // A fresh sum is marked not present until addValue() brings in a value. A computed column
    // starts with the repeat mark, which blanks it, until TOTRCP stores a result. c.cell must
    // already be the number within its set, not the one kept in state.columns.
    loc = withMark(loc, kLocatorNotPresent, c.accumulates);
    return withMark(loc, kLocatorRepeat, c.hidden || !c.accumulates);
}

int32_t levelsWithTotals()
{
    const BRKBLK brk = engineBlock<BRKBLK>();
    // A level count given by the block wins. It stops one short of kMaxLevels because the grand
    // set takes the number after the last level.
    if (brk.levelsWithTotals() > 0)
        return std::min<int32_t>(brk.levelsWithTotals(), ROWVAL::kMaxLevels - 1);
    // Otherwise sets are needed down to the deepest level that a sub-total, SUMMARIZE, recap or
    // sub-total token asks for, but no deeper than the BY levels.
    const int32_t deepest = std::max({brk.subTotalLevel(), brk.summarizeLevel(), recapLevel(), subtotalTokenLevel()});
    const SRTBLK srt = engineBlock<SRTBLK>();
    return std::clamp<int32_t>(deepest, 0, std::max(srt.sortLevels() - srt.acrossLevels(), 0));
}

bool anySubtotalMark()
{
    const BRKBLK brk = engineBlock<BRKBLK>();
    // levelTotals() treats the marks as a selection only when at least one is set; with none, each
    // level in its range qualifies.
    for (int32_t l = 1; l <= 32; ++l)
        if (brk.subtotalMark(l))
            return true;
    return false;
}

// The styled page test (the vertical position reached the body height). Only the plain layout
// is built: the styled writers break their own pages, so this never asks for a break.
bool styledBodyFull()
{
    return false;
}

// Page test with reserve: total lines may use the lines the pass kept below the page capacity.
void pageTestWithReserve()
{
    PAGCNT pag = engineBlock<PAGCNT>();
    const BRKBLK brk = engineBlock<BRKBLK>();
    if (style::ssStyled()) {
        if (styledBodyFull())
            PAGBRK();
        return;
    }
    // With a capacity of 50 and sub-totals down to level 2 the limit is 54, so the total lines of
    // a break can stay on the page of their group.
    int32_t limit = pag.pageCapacity() + brk.summarizeLevel() + brk.subTotalLevel() + recapLevel() + 2;
    // With a sub-footing the recap lines get no reserve, and without sub-totals or SUMMARIZE the
    // two extra lines go as well: capacity 50 with recap level 3 gives 55, then 52, then 50.
    if (brk.deepestSubfoot() > 0 && recapLevel() > 0) {
        limit -= recapLevel();
        if (brk.subTotalLevel() == 0 && brk.summarizeLevel() == 0)
            limit -= 2;
    }
    if (pag.linesOnPage() > limit)
        PAGBRK();
}

void countLine()
{
    PAGCNT pag = engineBlock<PAGCNT>();
    pag.setLinesOnPage(pag.linesOnPage() + 1);
}

void closingBlank(int32_t condition)
{
    // If a blank line is already waiting, a second one is not asked for, but the line is counted
    // either way.
    if (!blankLineWaits())
        style::sscblk(condition);
    countLine();
    if (style::ssStyled() && styledBodyFull())
        PAGBRK();
}

// The set's locators from its first one, as the formatted write takes them.
std::vector<ValueLocator> setLocators(int32_t set, int32_t count)
{
    // The answer is a copy, so formatSet() can reorder it without disturbing the set in ROWVAL.
    const ROWVAL row = engineBlock<ROWVAL>();
    std::vector<ValueLocator> v(static_cast<size_t>(std::max(count, 0)));
    for (int32_t j = 0; j < count; ++j)
        v[static_cast<size_t>(j)] = row.locator(set + j);
    return v;
}

// Formats a set's values into line with the row FORMAT (the OVER order applied first) and
// answers the formatted length.
int32_t formatSet(int32_t set, std::span<char> line)
{
    const ROWVAL row = engineBlock<ROWVAL>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const SRTBLK srt = engineBlock<SRTBLK>();
    SETPAR pagset = engineBlock<SETPAR>();
    std::vector<ValueLocator> values = setLocators(set, row.valueCount());
    if (hold.overCount() > 0 && srt.acrossLevels() > 0) {
        const int32_t keys = byKeyCount();
        std::vector<int32_t> scratch(values.size());
        const int32_t columns = std::max<int32_t>(srt.descriptorCount(), 0);
        // Only the values behind the keys are reordered. The test keeps subspan() from starting
        // beyond the vector when there are more keys than values.
        if (static_cast<size_t>(keys) <= values.size())
            table::OVRORD(columns, std::max<int32_t>(srt.acrossColumns(), 1),
                          std::span<int32_t>(values).subspan(static_cast<size_t>(keys)), scratch);
    }
    const int32_t width = pagset.formattedWriteWidth();
    // The width belongs to a block that other code shares, so it is changed for this one write and
    // put back straight after.
    pagset.setFormattedWriteWidth(1);
    const FormatResult r = rtFormatRow(detailFormatText(), std::span<const ValueLocator>(values), line);
    pagset.setFormattedWriteWidth(width);
    return r.length;
}

// Writes a total line of length characters: in panels from the fixed part, or split at the
// OVER marks, with the page test after each line.
void writeTotalLine(std::span<char> line, int32_t length)
{
    const PAGCNT pag = engineBlock<PAGCNT>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const int32_t fixed = std::clamp<int32_t>(pag.fixedWidth(), 0, static_cast<int32_t>(line.size()));
    length = std::clamp<int32_t>(length, 0, static_cast<int32_t>(line.size()));
    writeWaitingBreak();
    if (hold.overCount() == 0) {
        // From the fixed width on: the panel writer puts a blank fixed part in front.
        const PanelLine kind = fixed > 0 ? PanelLine::rest : PanelLine::sliced;
        PanelLineScope scope(kind);
        // length must not be below fixed, since their difference becomes the size of the view;
        // placeLabelInLine() sees to that by answering at least the fixed width.
        style::SSTBPN(length - fixed, std::string_view(line.data() + fixed, static_cast<size_t>(length - fixed)));
        countLine();
        pageTestWithReserve();
        return;
    }
    if (style::ssStyled() && style::ssPass() == 2) {
        style::ssPanelSplit(length, std::string_view(line.data(), static_cast<size_t>(length)));
        return;
    }
    const char mark = overMark();
    int32_t at = 0;
    int32_t remaining = length;
    // p is the position of the mark counted from 1, or one past the end if there is none. From
    // "AB~ CD" the first piece is AB with p = 3; the step of p + 1 = 4 passes the mark and the
    // character behind it, and the next piece is CD. At most overCount() + 1 pieces are written.
    for (int32_t piece = 0; piece <= hold.overCount() && remaining > 0; ++piece) {
        const std::string_view rest(line.data() + at, static_cast<size_t>(remaining));
        const size_t found = rest.find(mark);
        const int32_t p = found == std::string_view::npos ? remaining + 1 : static_cast<int32_t>(found) + 1;
        writeWaitingBreak();
        LINOUT(p - 1, rest.substr(0, static_cast<size_t>(p - 1)), 0);
        countLine();
        if (engineBlock<PAGCNT>().linesOnPage() > engineBlock<PAGCNT>().pageCapacity())
            pageTestWithReserve();
        remaining -= p + 1;
        at += p + 1;
    }
}

// The sub-total label of level lev at position (1-based) of label: its own label, then the
// sort value. Answers the position after it.
int32_t placeLevelLabel(std::string& label, int32_t lev, int32_t set)
{
    const RETSTA tests = engineBlock<RETSTA>();
    const SRTBLK srt = engineBlock<SRTBLK>();
    const BRKBLK brk = engineBlock<BRKBLK>();
    label.replace(0, kSubTotalLabel.size(), kSubTotalLabel);
    // Positions count from 1: the fixed label fills 1 to 8, 9 stays blank and the level's own
    // label begins at 10.
    int32_t position = 10;
    const int32_t labelFound = tests.totalTestCount() != 0 || srt.sortLevels() >= 3 ? 1 : 0;
    // The start value matters: if BLDFMT leaves it alone, the position stays at 10. A label of 5
    // characters moves it to 16, with one blank in between.
    int32_t length = -1;
    BLDFMT(std::span<char>(label), position, lev, 2, labelFound, length);
    position += length + 1;
    if (tests.totalTestCount() != 0)
        return position;
    const FLDTAB fld = engineBlock<FLDTAB>();
    const FLDTAB::Field field = fld.field(brk.keyField(lev));
    const ROWVAL row = engineBlock<ROWVAL>();
    // Key locators in a set carry the repeat mark, which would blank the sort value here, so this
    // copy is taken without it.
    const ValueLocator key = withMark(row.locator(set + keyLocator(lev) - 1), kLocatorRepeat, false);
    const auto room = static_cast<int32_t>(label.size()) - (position - 1);
    if (room <= 0)
        return position;
    std::span<char> at(label.data() + position - 1, static_cast<size_t>(room));
    // Alphanumeric values are copied as they stand, cut to the room left in the label; others go
    // through a row format made for this one value.
    if (field.dataType() == 6) {
        const int32_t n = std::min<int32_t>(field.displayLength(), room);
        const std::byte* value = arenaBytes(locatorPlace(key), n);
        if (value != nullptr && n > 0)
            std::memcpy(at.data(), value, static_cast<size_t>(n));
        return position + std::max(n, 0);
    }
    // At most eight characters of the field's format replace the blanks from the fifth character
    // on, so the closing parenthesis stays in place.
    std::string format = "(              )";
    format.replace(4, 8, std::string(field.formatText()).substr(0, 8));
    const ValueLocator one[] = {key};
    const FormatResult r = rtFormatRow(format, std::span<const ValueLocator>(one), at);
    return position + r.length;
}

// Puts the label into the line from the fixed part on, or writes it on a line of its own when
// the sort area is too narrow for it. Answers the line length.
int32_t placeLabelInLine(std::span<char> line, const std::string& label, int32_t position, int32_t formatted)
{
    const PAGCNT pag = engineBlock<PAGCNT>();
    const int32_t fixed = std::max<int32_t>(pag.fixedWidth(), 0);
    const int32_t n = std::max(position - 1, 0);
    // The label fits if the space between the fixed part and the first ACROSS column is wider than
    // its end position. With acrossStart 30, no fixed part and position 20, its 19 characters go
    // into the line; with acrossStart 15 they get a line of their own.
    if (pag.acrossStart() - fixed > position) {
        for (int32_t i = 0; i < n && fixed + i < static_cast<int32_t>(line.size()); ++i)
            line[static_cast<size_t>(fixed + i)] = label[static_cast<size_t>(i)];
    } else {
        writeWaitingBreak();
        style::SSTBPN(n, std::string_view(label.data(), static_cast<size_t>(n)));
        countLine();
        pageTestWithReserve();
    }
    return std::max(formatted, fixed + n);
}

void blankLine(std::span<char> line, int32_t count)
{
    const size_t n = std::min(line.size(), static_cast<size_t>(std::max(count, 0)));
    std::fill_n(line.begin(), n, ' ');
}

int32_t workLine()
{
    const int32_t w = engineBlock<SETPAR>().workLineLength();
    return w > 0 ? w : 1000;
}

void levelTotals(bool summarize, std::span<char> line)
{
    const BRKBLK brk = engineBlock<BRKBLK>();
    const PAGCNT pag = engineBlock<PAGCNT>();
    const ROWVAL row = engineBlock<ROWVAL>();
    const int32_t top = summarize ? brk.summarizeLevel() : brk.subTotalLevel();
    // grandTotal() reads this later to decide whether its computed columns are worked out again.
    state.lastKind = summarize ? 1 : 0;
    const int32_t footing = pag.footingLevel();
    const bool marks = anySubtotalMark();
    bool written = false;
    bool oneLineRule = false;
    // lev runs backwards, from the deepest level up to the one that broke: footing 1 and top 3
    // give 3, 2, 1, so inner groups are closed before the outer ones.
    for (int32_t n = footing; n <= top; ++n) {
        const int32_t lev = footing + top - n;
        if (lev < 1 || lev > state.levels)
            continue;
        if (marks && !brk.subtotalMark(lev))
            continue;
        // A group of one row would only repeat that row, so its total is left out when the rule is
        // on; oneLineRule still brings the closing blank line.
        if (brk.oneLineGroup() != 0 && row.rowsSinceReset(lev) <= 1) {
            oneLineRule = true;
            continue;
        }
        blankLine(line, 2 * workLine());
        const int32_t set = totalSetStart(lev);
        // The computed columns have to be worked out before WHNTST() and the formatting, so that
        // both can use this set's results.
        if (summarize)
            TOTRCP(set);
        if (WHNTST(summarize ? 6 : 1, lev, 2) == 0)
            continue;
        // Only the first total line of a break gets the blank line and the page test ahead of it.
        // A level that is skipped further up leaves this to the next one.
        if (!written) {
            if (!blankLineWaits())
                style::sscblk(1);
            countLine();
            const int32_t page = pag.pageNumber();
            if (style::ssStyled()) {
                if (styledBodyFull())
                    PAGBRK();
            } else if (engineBlock<PAGCNT>().linesOnPage() > engineBlock<PAGCNT>().pageCapacity()) {
                PAGBRK();
            }
            // The line moved to a new page: TABPAGENO gives that page.
            if (summarize && pag.pageNumber() != page)
                TOTRCP(set);
        }
        written = true;
        std::string label(static_cast<size_t>(std::max(workLine(), 130)), ' ');
        const int32_t position = placeLevelLabel(label, lev, set);
        if (style::ssStyled()) {
            std::vector<ValueLocator> values = setLocators(set, row.valueCount());
            int32_t counter = 0;
            style::ssTotalLine(std::string_view(label.data(), static_cast<size_t>(std::max(position - 1, 0))), values,
                               line, detailFormatText(), counter, static_cast<int16_t>(lev), style::kTypeSubtotal);
            continue;
        }
        const int32_t formatted = formatSet(set, line);
        // This wipes the sort area after the formatting, so no formatted key values are left
        // around the label that goes there next.
        blankLine(line, pag.acrossStart() - 1);
        const int32_t length = placeLabelInLine(line, label, position, formatted);
        writeTotalLine(line, length);
    }
    if (written || footing <= top || oneLineRule)
        closingBlank(1);
}

void grandTotal(std::span<char> line)
{
    const BRKBLK brk = engineBlock<BRKBLK>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    ROWVAL row = engineBlock<ROWVAL>();
    const int32_t set = totalSetStart(state.levels + 1);
    if (brk.pageBreakLevel() > 0) {
        const ArenaOffset pageNumber = rtLoc(engineBlock<PAGCNT>().pageNumberBytes().data());
        // The row's own columns only: the total sets' locators lie behind them in the same
        // vector, and a repeat mark there would blank the grand total itself.
        const int32_t columns = std::min<int32_t>(row.valueCount(), ROWVAL::kMaxLocators);
        for (int32_t j = 1; j <= columns; ++j) {
            const ValueLocator loc = row.locator(j);
            // All columns of the row are blanked for the page break except one that shows the page
            // number, which must still print on the new page.
            if (locatorPlace(loc) != pageNumber)
                row.setLocator(j, withMark(loc, kLocatorRepeat));
        }
        PAGBRK();
    }
    if (!blankLineWaits())
        style::sscblk(2);
    countLine();
    pageTestWithReserve();
    blankLine(line, workLine());
    // After SUMMARIZE, or with total kind 2, computed columns of the grand total are worked out
    // from the grand sums.
    if (state.lastKind == 1 || hold.totalKind() == 2)
        TOTRCP(set);
    if (style::ssStyled()) {
        std::vector<ValueLocator> values = setLocators(set, row.valueCount());
        int32_t counter = 0;
        style::ssTotalLine("TOTAL", values, line, detailFormatText(), counter, 0, style::kTypeGrandTotal);
        return;
    }
    const int32_t formatted = formatSet(set, line);
    const PAGCNT pag = engineBlock<PAGCNT>();
    const int32_t fixed = std::max<int32_t>(pag.fixedWidth(), 0);
    int32_t length = formatted;
    // In line, the label needs its eight characters and one more. With less space before the first
    // ACROSS column it is written on a line of its own, without the trailing blank.
    if (pag.acrossStart() - fixed < 9) {
        writeWaitingBreak();
        style::SSTBPN(7, "  TOTAL");
        countLine();
    } else {
        constexpr std::string_view label = "  TOTAL ";
        for (size_t i = 0; i < label.size() && fixed + i < line.size(); ++i)
            line[fixed + i] = label[i];
        length = std::max<int32_t>(length, fixed + static_cast<int32_t>(label.size()));
    }
    writeTotalLine(line, length);
}

// Adds or subtracts the present value behind source into the cell behind target, and marks
// the target not present while no present value is in its cell.
// An AVE. column of a row: its finished average and the record count the sort record keeps in
// the word before it; the average is added weighted by that count and the cell shows the
// average over all the records added.
bool addAverage(const TotalColumn& c, ValueLocator source, ValueLocator target, int32_t sign)
{
    // False means "not handled here", and addValue() then adds the value in the ordinary way.
    if (c.op != 1 || c.type < 1 || c.type > 4)
        return false;
    // Only a row's value has its count beside it; a set's cell has none.
    const std::byte* block = blockBytes();
    const std::byte* at = arenaBytes(locatorPlace(source), 1);
    if (block != nullptr && at >= block && at < block + kBlockBytes)
        return false;
    const std::byte* value = arenaBytes(locatorPlace(source), c.length);
    // The count is read from the four bytes directly ahead of the value, which is why a source
    // inside the total block has to be turned away first.
    const std::byte* count = arenaBytes(locatorPlace(source) - 4, 4);
    std::byte* cell = arenaBytes(locatorPlace(target), c.length);
    if (value == nullptr || count == nullptr || cell == nullptr)
        return false;
    int32_t records = 0;
    std::memcpy(&records, count, 4);
    if (c.type == 4) {
        // Packed averages stay decimal: the weighted sum of the digits over the record count.
        const auto n = static_cast<size_t>(std::clamp(c.length, 1, 16));
        auto& [sum, weight] = state.packedAverages[c.cell];
        const auto noted = state.packedSums.find(value);
        const auto digits =
            noted != state.packedSums.end() ? std::optional<PackedInteger>(noted->second) : packedToInteger({value, n});
        // A noted sum already holds every record; an average stands for its records' sum.
        const int32_t factor = noted != state.packedSums.end() ? 1 : records;
        // One value that cannot be read spoils the whole sum, so the cell is marked as overflowed
        // and stays that way until the reset.
        if (!digits || sum.overflow) {
            sum.overflow = true;
            markPackedOverflow({cell, n});
            return true;
        }
        sum.digits += PackedInteger{sign} * *digits * factor;
        weight += int64_t{sign} * records;
        std::byte result[16] = {};
        packedFromInteger(sum.digits, {result, n});
        // The division is left out when no records remain, which avoids dividing by zero.
        if (weight > 0)
            packedDivide({result, n}, weight);
        std::memcpy(cell, result, n);
        return true;
    }
    double v = 0;
    switch (c.type) {
        case 1: {
            int32_t i = 0;
            std::memcpy(&i, value, 4);
            v = i;
            break;
        }
        case 2: {
            float f = 0;
            std::memcpy(&f, value, 4);
            v = f;
            break;
        }
        default:
            std::memcpy(&v, value, 8);
            break;
    }
    // An average of 10 over 3 records and one of 20 over 1 give a sum of 50 and a weight of 4, so
    // the cell shows 12.5 and not the 15 that averaging the averages would give.
    auto& [sum, weight] = state.averages[c.cell];
    sum += sign * v * records;
    weight += sign * records;
    const double average = weight > 0 ? sum / weight : 0;
    switch (c.type) {
        case 1: {
            // Converting a double outside the integer's range is undefined, so the value is
            // limited first. The fraction is cut off: 12.5 is stored as 12.
            const auto i = static_cast<int32_t>(std::clamp(average, -2147483648.0, 2147483647.0));
            std::memcpy(cell, &i, 4);
            break;
        }
        case 2: {
            const auto f = static_cast<float>(average);
            std::memcpy(cell, &f, 4);
            break;
        }
        default:
            std::memcpy(cell, &average, 8);
            break;
    }
    return true;
}

// Negative, 0 or positive as numeric value a orders before, with or after b.
int compareNumbers(int32_t type, int32_t length, const std::byte* a, const std::byte* b)
{
    const auto order = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (type) {
        case 1: {
            int32_t x = 0, y = 0;
            std::memcpy(&x, a, 4);
            std::memcpy(&y, b, 4);
            return order(x, y);
        }
        case 2: {
            float x = 0, y = 0;
            std::memcpy(&x, a, 4);
            std::memcpy(&y, b, 4);
            return order(x, y);
        }
        case 3: {
            double x = 0, y = 0;
            std::memcpy(&x, a, 8);
            std::memcpy(&y, b, 8);
            return order(x, y);
        }
        default: {
            // A packed value has 1 to 16 bytes here; the limit keeps an odd length from reading
            // further.
            const auto n = static_cast<size_t>(std::clamp(length, 1, 16));
            return packedCompare({a, n}, {b, n});
        }
    }
}

// A MAX. or MIN. column: the cell keeps the largest or smallest of the values added, so that a
// total line shows its group's extreme. A set is only ever emptied by the reset, never by a
// subtraction, so a negative sign leaves the cell as it is.
bool keepExtreme(const TotalColumn& c, ValueLocator source, ValueLocator target, int32_t sign)
{
    if ((c.op != 2 && c.op != 3) || c.type < 1 || c.type > 4)
        return false;
    // True means "handled", even if the cell did not change, so that addValue() does not go on to
    // add the value as a sum.
    if (sign < 0)
        return true;
    const std::byte* value = arenaBytes(locatorPlace(source), c.length);
    std::byte* cell = arenaBytes(locatorPlace(target), c.length);
    if (value == nullptr || cell == nullptr || value == cell)
        return true;
    const int order = compareNumbers(c.type, c.length, value, cell);
    // While the count is 0 the cell holds no value yet, so the first one is taken without
    // comparing. Otherwise a MAX. over -5 and -3 would lose to the zero of an empty cell.
    if (presentCount(c.cell) <= 0 || (c.op == 2 ? order > 0 : order < 0))
        std::memcpy(cell, value, static_cast<size_t>(c.length));
    return true;
}

ValueLocator addValue(const TotalColumn& c, ValueLocator source, ValueLocator target, int32_t sign)
{
    // A missing source adds nothing and is not counted, but the target's marks are still brought
    // up to date below.
    if (!hasMark(source, kLocatorNotPresent) && locatorPlace(source) != 0) {
        // The totals of MAX. and MIN. columns are their group's extremes, not sums of extremes.
        if (!keepExtreme(c, source, target, sign) && !addAverage(c, source, target, sign))
            table::ADDVAL(c.addType, locatorPlace(target), locatorPlace(source), sign, c.length);
        // The count changes only after the value is stored, because keepExtreme() tells the first
        // value of a group by a count of 0.
        presentCount(c.cell) += sign < 0 ? -1 : 1;
    }
    // A sum over missing values alone stays marked not present, so it can be told from a true 0.
    target = withMark(target, kLocatorNotPresent, presentCount(c.cell) <= 0);
    return withMark(target, kLocatorShowMissing, hasMark(source, kLocatorShowMissing));
}

}  // namespace

int32_t totalSetStart(int32_t level)
{
    // 0 stands for "no such set" and callers have to test for it. Level L + 1 is accepted and is
    // the grand set.
    if (state.setSize == 0 || level < 1 || level > state.levels + 1)
        return 0;
    // With 25 locators per set, level 2 begins at locator 50.
    return level * state.setSize;
}

int32_t totalSetSize()
{
    return state.setSize;
}

int32_t totalGroupCount(int32_t level)
{
    return engineBlock<ROWVAL>().rowsSinceReset(level);
}

int32_t lastTotalKind()
{
    return state.lastKind;
}

// Keeps the exact sum behind a packed average so that addAverage() need not multiply the rounded
// average back. The key is the address of the value, so value must be the place that the row's
// locator leads to.
void notePackedAverageSum(const std::byte* value, const std::byte* sum, int32_t length)
{
    const auto digits = packedToInteger({sum, static_cast<size_t>(std::clamp(length, 1, 16))});
    if (digits)
        state.packedSums[value] = *digits;
    else
        state.packedSums.erase(value);
}

void releaseTotalSets()
{
    if (state.block != 0)
        rtPoolFree(kBlockBytes, state.block);
    state.block = 0;
    state.setSize = 0;
    state.columns.clear();
    state.averages.clear();
    state.packedAverages.clear();
    state.packedSums.clear();
}

namespace {
// A sub-total in a sub-heading or sub-footing: the field's value while the sums of the break
// level's set stand for it; without a set the record's own value.
std::string subtotalText(int32_t field, int16_t level)
{
    std::string text;
    const int32_t set = totalSetStart(level);
    if (set == 0)
        return headingValueText(field);
    runWithSetValues(set, [&] { text = headingValueText(field); });
    return text;
}
}  // namespace

void TOTSET()
{
    setSubtotalValueSource(&subtotalText);
    ROWVAL row = engineBlock<ROWVAL>();
    REQSTS reqsts = engineBlock<REQSTS>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    releaseTotalSets();
    row.setHeldBlockSize(0);
    row.setHeldBlockOffset(0);
    reqsts.setMessageNumber(0);

    state.subtotalTokens = subtotalTokenLevel();
    state.levels = levelsWithTotals();
    state.columns = totalColumns();
    const int32_t count = std::clamp<int32_t>(row.valueCount(), 0, ROWVAL::kMaxLocators);
    state.setSize =
        std::max<int32_t>(hold.firstExtraColumns(), 0) + std::max<int32_t>(hold.secondExtraColumns(), 0) + count + 10;
    int32_t cellsPerSet = 0;
    for (TotalColumn& c : state.columns) {
        if (c.cell >= 0) {
            c.cell = cellsPerSet;
            cellsPerSet += c.units;
        }
    }
    const int32_t sets = state.levels + 1;
    const int64_t slots = int64_t{sets} * state.setSize + count;
    PoolOffset block = 0;
    if (slots > ROWVAL::kMaxLocators || int64_t{sets} * cellsPerSet > kMaxCells ||
        rtPoolTake(kBlockBytes, block) == nullptr) {
        state.setSize = 0;
        state.columns.clear();
        reqsts.setMessageNumber(msg::kTotalSetsTooLarge);
        rtMessage(msg::kTotalSetsTooLarge);
        reqsts.setErrorByte(1);
        return;
    }
    state.block = block;
    if (std::byte* b = rtPoolPlace(block, kBlockBytes); b != nullptr)
        std::memcpy(b + 2 * kCellBytes, kBlankTemplate.data(), kBlankTemplate.size());
    const ValueLocator blank = blankLocator();
    for (int32_t j = state.setSize; j <= ROWVAL::kMaxLocators - 1; ++j)
        row.setLocator(j, blank);
    for (int32_t k = 1; k <= sets; ++k) {
        const int32_t start = k * state.setSize;
        row.setAccumulatorSetStart(k, start);
        row.setRowsSinceReset(k, 0);
        for (size_t i = 0; i < state.columns.size(); ++i) {
            TotalColumn c = state.columns[i];
            const auto j = static_cast<int32_t>(i);
            if (c.cell >= 0) {
                c.cell += (k - 1) * cellsPerSet;
                row.setLocator(start + j, cellLocator(c));
            } else if (c.keyLevel > 0) {
                row.setLocator(start + j, withMark(row.locator(1 + j), kLocatorRepeat));
            } else {
                row.setLocator(start + j, blank);
            }
        }
    }
    state.cellsPerSet = cellsPerSet;
}

void TOTADD(int16_t& level, int32_t sign, int32_t count, int32_t sourceSet, int32_t targetSet)
{
    ROWVAL row = engineBlock<ROWVAL>();
    const BRKBLK brk = engineBlock<BRKBLK>();
    if (sourceSet < 1 || targetSet < 1)
        return;
    const int32_t first = keyLocator(std::max<int32_t>(level, 1));
    const int32_t cellShift =
        targetSet >= state.setSize && state.setSize > 0 ? (targetSet / state.setSize - 1) * state.cellsPerSet : 0;
    const auto n = std::min<int32_t>(count, static_cast<int32_t>(state.columns.size()));
    for (int32_t j = 1; j <= n; ++j) {
        TotalColumn c = state.columns[static_cast<size_t>(j - 1)];
        const ValueLocator source = row.locator(sourceSet + j - 1);
        const ValueLocator target = row.locator(targetSet + j - 1);
        if (c.keyLevel > 0) {
            ValueLocator copy = withMark(source, kLocatorOrder, brk.keyOrder(c.keyLevel) >= 2);
            row.setLocator(targetSet + j - 1, withMark(copy, kLocatorRepeat));
            continue;
        }
        if (j < first)
            continue;
        // A verb's values belong to the groups of its own sort levels: a sub-total of a deeper
        // level leaves them out (the region's sum stood in the last city's sub-total).
        const int32_t targetLevel = state.setSize > 0 ? targetSet / state.setSize : 0;
        if (targetLevel <= state.levels && c.keyLevel == 0 && c.valueLevel > 0 && c.valueLevel < targetLevel)
            continue;
        if (c.cell >= 0 && c.accumulates) {
            c.cell += cellShift;
            row.setLocator(targetSet + j - 1, addValue(c, source, target, sign));
        } else if (c.cell < 0) {
            row.setLocator(targetSet + j - 1, withMark(source, kLocatorRepeat));
        }
    }
}

int32_t totalLevels()
{
    return state.setSize > 0 ? state.levels : levelsWithTotals();
}

void runWithSetValues(int32_t set, const std::function<void()>& run)
{
    runWithSetValues(set, 1, run);
}

void runWithSetValues(int32_t set, int32_t acrossCell, const std::function<void()>& run)
{
    const ROWVAL row = engineBlock<ROWVAL>();
    FORVAL recbuf = engineBlock<FORVAL>();
    const FLDTAB fld = engineBlock<FLDTAB>();
    struct Saved {
        int32_t offset;
        std::vector<std::byte> bytes;
    };
    std::vector<Saved> saved;
    // Over all cells (acrossCell 0) a field takes the sum of its columns' sums in every cell.
    std::map<int32_t, bool> summed;
    if (set >= 1 && state.setSize > 0) {
        for (size_t i = 0; i < state.columns.size(); ++i) {
            const TotalColumn& c = state.columns[i];
            if (c.cell < 0 || !c.accumulates || c.field <= 0 || (c.op != 0 && c.op != 8) ||
                (acrossCell != 0 && std::max(c.acrossCell, 1) != std::max(acrossCell, 1)))
                continue;
            const ValueLocator loc = row.locator(set + static_cast<int32_t>(i));
            const std::byte* value = arenaBytes(locatorPlace(loc), c.length);
            const FLDTAB::Field f = fld.field(c.field);
            auto slot = recbuf.bytes(f.valueOffset(), c.length);
            if (slot.empty() || value == nullptr)
                continue;
            const bool first = summed.emplace(c.field, true).second;
            if (first)
                saved.push_back({f.valueOffset(), std::vector<std::byte>(slot.begin(), slot.end())});
            if (acrossCell != 0 || first || c.type < 1 || c.type > 4) {
                std::memcpy(slot.data(), value, slot.size());
                continue;
            }
            switch (c.type) {
                case 1:
                    storeLittle<int32_t>(slot.data(), loadLittle<int32_t>(slot.data()) + loadLittle<int32_t>(value));
                    break;
                case 2:
                    storeLittle<float>(slot.data(), loadLittle<float>(slot.data()) + loadLittle<float>(value));
                    break;
                case 3:
                    storeLittle<double>(slot.data(), loadLittle<double>(slot.data()) + loadLittle<double>(value));
                    break;
                default: {
                    const auto a = packedToInteger(slot);
                    const auto b = packedToInteger({value, slot.size()});
                    if (a && b)
                        packedFromInteger(*a + *b, slot);
                    else
                        markPackedOverflow(slot);
                    break;
                }
            }
        }
    }
    // TABPAGENO reads the page the total line is printed on.
    if (const int32_t page = engineBlock<PAGCNT>().pageNumberField(); page > 0) {
        const FLDTAB::Field f = fld.field(page);
        auto slot = recbuf.bytes(f.valueOffset(), 4);
        if (f.dataType() == 1 && f.internalLength() >= 4 && slot.size() == 4) {
            saved.push_back({f.valueOffset(), std::vector<std::byte>(slot.begin(), slot.end())});
            storeLittle<int32_t>(slot.data(), engineBlock<PAGCNT>().pageNumber());
        }
    }
    run();
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        auto slot = recbuf.bytes(it->offset, static_cast<int32_t>(it->bytes.size()));
        if (slot.size() == it->bytes.size())
            std::memcpy(slot.data(), it->bytes.data(), slot.size());
    }
}

void TOTRCP(int32_t set)
{
    ROWVAL row = engineBlock<ROWVAL>();
    const SRTBLK srt = engineBlock<SRTBLK>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    if (set < 1 || state.columns.empty())
        return;
    FORVAL recbuf = engineBlock<FORVAL>();
    const FLDTAB fld = engineBlock<FLDTAB>();
    // Each ACROSS cell's computed columns are worked out from that cell's sums.
    int32_t cells = 1;
    for (const TotalColumn& c : state.columns)
        cells = std::max(cells, c.acrossCell);
    for (int32_t a = 1; a <= cells; ++a) {
        runWithSetValues(set, a, [&] {
            for (size_t i = 0; i < state.columns.size(); ++i) {
                const TotalColumn& c = state.columns[i];
                if (c.cell < 0 || (c.op != 11 && c.op != 12) || std::max(c.acrossCell, 1) != a ||
                    acrossComputation(srt, c.descriptor))
                    continue;
                const auto j = set + static_cast<int32_t>(i);
                const ValueLocator loc = row.locator(j);
                ComputeStatus status = evaluateComputedCode(srt.descriptor(c.descriptor).recordPosition());
                if (status == ComputeStatus::NoCode)
                    status = evaluateComputedField(c.field);
                const auto result = recbuf.bytes(fld.field(c.field).valueOffset(), c.length);
                std::byte* cell = arenaBytes(locatorPlace(loc), c.length);
                if (status == ComputeStatus::Done && !result.empty() && cell != nullptr)
                    std::memcpy(cell, result.data(), result.size());
                const ValueLocator done = withMark(loc, kLocatorNotPresent, status != ComputeStatus::Done);
                row.setLocator(j, withMark(done, kLocatorRepeat, c.hidden));
            }
        });
    }
    // The ACROSS computations are worked out once, from the sums over all the cells; the
    // cells' computed columns are worked out again from them first, in column order.
    bool acrossComputations = false;
    for (const TotalColumn& c : state.columns)
        acrossComputations = acrossComputations || (c.cell >= 0 && acrossComputation(srt, c.descriptor));
    if (acrossComputations) {
        runWithSetValues(set, 0, [&] {
            for (size_t i = 0; i < state.columns.size(); ++i) {
                const TotalColumn& c = state.columns[i];
                if (c.cell < 0 || (c.op != 11 && c.op != 12))
                    continue;
                ComputeStatus status = evaluateComputedCode(srt.descriptor(c.descriptor).recordPosition());
                if (status == ComputeStatus::NoCode)
                    status = evaluateComputedField(c.field);
                if (!acrossComputation(srt, c.descriptor))
                    continue;
                const auto j = set + static_cast<int32_t>(i);
                const ValueLocator loc = row.locator(j);
                const auto result = recbuf.bytes(fld.field(c.field).valueOffset(), c.length);
                std::byte* cell = arenaBytes(locatorPlace(loc), c.length);
                if (status == ComputeStatus::Done && !result.empty() && cell != nullptr)
                    std::memcpy(cell, result.data(), result.size());
                const ValueLocator done = withMark(loc, kLocatorNotPresent, status != ComputeStatus::Done);
                row.setLocator(j, withMark(done, kLocatorRepeat, c.hidden));
            }
        });
    }
    bool rowTotals = false;
    for (const TotalColumn& c : state.columns)
        rowTotals = rowTotals || c.op == 13;
    if (hold.rowTotalFlag() == 0 && rowTotals)
        ROWTOT(set + byKeyCount(), 1);
}

void TOTALS(int32_t entry, std::span<char> line)
{
    ROWVAL row = engineBlock<ROWVAL>();
    const PAGCNT pag = engineBlock<PAGCNT>();
    const BRKBLK brk = engineBlock<BRKBLK>();
    if (state.setSize == 0)
        return;
    switch (entry) {
        case kTotalsSub:
            levelTotals(false, line);
            break;
        case kTotalsSummarize:
            levelTotals(true, line);
            break;
        case kTotalsGrand:
            grandTotal(line);
            break;
        case kTotalsAccumulate: {
            int16_t level = pag.footingLevel();
            const int32_t count = row.valueCount();
            if (brk.subTotalLevel() > 0 || brk.summarizeLevel() > 0 || recapLevel() > 0 || state.subtotalTokens > 0) {
                for (int32_t k = 1; k <= state.levels; ++k) {
                    row.setRowsSinceReset(k, static_cast<int16_t>(row.rowsSinceReset(k) + 1));
                    TOTADD(level, 1, count, 1, totalSetStart(k));
                }
            }
            TOTADD(level, 1, count, 1, totalSetStart(state.levels + 1));
            break;
        }
        case kTotalsReset:
            for (int32_t k = std::max<int32_t>(pag.footingLevel(), 1); k <= state.levels; ++k) {
                row.setRowsSinceReset(k, 0);
                const int32_t set = totalSetStart(k);
                for (size_t i = 0; i < state.columns.size(); ++i) {
                    TotalColumn c = state.columns[i];
                    if (c.cell < 0)
                        continue;
                    c.cell += (k - 1) * state.cellsPerSet;
                    if (std::byte* cell = cellBytes(c.cell))
                        std::memset(cell, 0, static_cast<size_t>(4 * c.units));
                    presentCount(c.cell) = 0;
                    state.averages.erase(c.cell);
                    state.packedAverages.erase(c.cell);
                    row.setLocator(set + static_cast<int32_t>(i), cellLocator(c));
                }
            }
            break;
        default:
            break;
    }
}

void TOTSUB(std::span<char> line)
{
    TOTALS(kTotalsSub, line);
}
void TOTSUM(std::span<char> line)
{
    TOTALS(kTotalsSummarize, line);
}
void TOTGRD(std::span<char> line)
{
    TOTALS(kTotalsGrand, line);
}
void TOTACC()
{
    TOTALS(kTotalsAccumulate, {});
}
void TOTRST()
{
    TOTALS(kTotalsReset, {});
}

}  // namespace zolva::engine::output
