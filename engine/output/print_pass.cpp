// The print pass: rows from SORTT become report lines with their totals, footings and breaks.
#include "engine/output/print_pass.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/brksts.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/linbuf.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/pchflg.h"
#include "engine/blocks/recprm.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/value_locator.h"
#include "engine/blocks/winenv.h"
#include "engine/blocks/work_pool.h"
#include "engine/output/for_report.h"
#include "engine/output/level_totals.h"
#include "engine/output/line_format.h"
#include "engine/output/output_passes.h"
#include "engine/table/output_phases.h"
#include "engine/output/page_emission.h"
#include "engine/output/recap_lines.h"
#include "engine/output/styled_hooks.h"
#include "engine/table/phases.h"
#include "platform/engine/report_headings.h"
#include "platform/engine/data_files.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/report_output.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/row_format.h"
#include "platform/engine/work_space.h"

namespace zolva::engine::output {

namespace {

constexpr int32_t kImageBytes = 2800;
constexpr std::string_view kReclenText = "  FOR THIS REPORT RESTART ZOLVA WITH BIGGER RECLEN PARAMETER";
constexpr std::string_view kOfflineText = "0 OFFLINE...";
constexpr std::string_view kWpHoldText = "0 HOLDING... FORMAT WP";
constexpr std::string_view kPcWpHoldText = "0 PC HOLDING... FORMAT WP";

// What one pass keeps between its steps.
struct PassState {
    PoolOffset lineImage = 0;
    PoolOffset formatImage = 0;
    int32_t lineBase = 1;
    int32_t formatCode = 0;
    int32_t savedPrinterMode = 0;
    int32_t footingReserve = 0;
    int32_t fullLineLength = 0;
    int32_t lineLength = 0;
    int32_t underLineOn = 1;
    int32_t skipLineOn = 1;
    int32_t savedScreen = 0;
    bool lookAhead = false;
    bool formatReady = false;
    std::vector<ValueLocator> values;  // the row's locators as the formatted write takes them
    // Rows read from the sorted work file: nothing but the print pass writes the report line.
    bool sortedRows = false;
    // The length the last row's formatted write gave while nothing else has written the report
    // line since (the rest of the line is then blank still); -1 otherwise.
    int32_t rowWrote = -1;
    std::array<int32_t, SRTBLK::kMaxKeys + 1> lastKeyIndex{};  // keyLocator(level) - 1 at [level], -1 unknown
};
PassState pass;

bool interrupted()
{
    return engineBlock<BRKSTS>().interrupted() != 0;
}

// Something other than the row's formatted write may write the report line now.
void lineTouched()
{
    pass.rowWrote = -1;
}

// The report line: LINBUF's line from the line base.
std::span<char> reportLine()
{
    const auto bytes = engineBlock<LINBUF>().reportLine();
    const auto base = static_cast<size_t>(std::clamp<int32_t>(pass.lineBase, 1, 1000) - 1);
    return {reinterpret_cast<char*>(bytes.data()) + base, bytes.size() - base};
}

void countLine(bool ofGroup)
{
    PAGCNT pag = engineBlock<PAGCNT>();
    pag.setLinesOnPage(pag.linesOnPage() + 1);
    if (ofGroup)
        pag.setGroupLines(pag.groupLines() + 1);
}

// The page is full: plain output when the lines on the page reach the page capacity. The styled
// writers break their own pages.
bool pageFull()
{
    const PAGCNT pag = engineBlock<PAGCNT>();
    return !style::ssStyled() && pag.linesOnPage() >= pag.pageCapacity();
}

void breakIfFull()
{
    if (pageFull()) {
        lineTouched();
        PAGBRK();
    }
}

// The next row; answers false when the user interrupted.
bool nextRow()
{
    SORTT();
    return !interrupted();
}

std::span<char> lineImage()
{
    std::byte* b = pass.lineImage != 0 ? rtPoolPlace(pass.lineImage, kImageBytes) : nullptr;
    return b != nullptr ? std::span<char>(reinterpret_cast<char*>(b), kImageBytes) : std::span<char>{};
}

void releaseImages()
{
    int32_t status = 0;
    if (pass.lineImage != 0)
        rtFreeSpace(status, pass.lineImage, kImageBytes);
    if (pass.formatImage != 0)
        rtFreeSpace(status, pass.formatImage, kImageBytes);
    pass.lineImage = pass.formatImage = 0;
}

// Formats the current row into the report line; answers its length.
int32_t formatRow(std::span<char> line)
{
    const ROWVAL row = engineBlock<ROWVAL>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const SRTBLK srt = engineBlock<SRTBLK>();
    SETPAR pagset = engineBlock<SETPAR>();
    // A styled row that would not fit breaks the page first, so that the row takes the values the
    // new page shows (its sort values again). A page jump may write headings through the line.
    const uint64_t jumps = pageJumpsEntered();
    style::ssKeepLines(style::kTypeData);
    if (pageJumpsEntered() != jumps)
        lineTouched();
    refreshPageColumns();
    std::vector<ValueLocator>& values = pass.values;
    values.resize(static_cast<size_t>(std::clamp<int32_t>(row.valueCount(), 0, ROWVAL::kMaxLocators)));
    for (size_t j = 0; j < values.size(); ++j)
        values[j] = row.locator(static_cast<int32_t>(j) + 1);
    if (hold.overCount() > 0 && srt.acrossLevels() > 0) {
        const auto keys = static_cast<size_t>(std::min<int32_t>(byKeyCount(), static_cast<int32_t>(values.size())));
        std::vector<int32_t> scratch(values.size());
        table::OVRORD(srt.descriptorCount(), std::max<int32_t>(srt.acrossColumns(), 1),
                      std::span<int32_t>(values).subspan(keys), scratch);
    }
    const int32_t width = pagset.formattedWriteWidth();
    pagset.setFormattedWriteWidth(1);
    // The line is blank but for what the last row wrote when only rows have written it since.
    const size_t used = pass.rowWrote >= 0 ? std::min(static_cast<size_t>(pass.rowWrote), line.size()) : line.size();
    std::fill_n(line.begin(), used, ' ');
    FormatResult r;
    const std::byte* image = pass.formatImage != 0 ? rtPoolPlace(pass.formatImage, kImageBytes) : nullptr;
    const bool prepared = !style::ssStyled() && image != nullptr && pass.formatReady;
    if (!prepared)
        r = style::ssPlaceValues(values, line, detailFormatText());
    else
        r = rtFormatApply(std::span<const std::byte>(image, kImageBytes), values, line);
    // The formatted write writes the line up to its length and nothing beyond; a page jump on
    // the way (a styled row that starts a page) may have.
    const bool onlyTheRow = pageJumpsEntered() == jumps && (prepared || style::ssStyled());
    pass.rowWrote = onlyTheRow && pass.sortedRows ? std::max(r.length, 0) : -1;
    pagset.setFormattedWriteWidth(width);
    return r.length;
}

// Writes the formatted row: folded, split into OVER lines or whole.
void writeRow(std::span<char> line)
{
    const PAGCNT pag = engineBlock<PAGCNT>();
    const BRKBLK brk = engineBlock<BRKBLK>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    int32_t length = std::clamp<int32_t>(pass.lineLength, 0, static_cast<int32_t>(line.size()));
    int32_t remaining = length;
    int32_t start = 0;
    const int32_t fixed = std::clamp<int32_t>(pag.fixedWidth(), 0, length);
    const auto text = [&](int32_t from, int32_t n) {
        return std::string_view(line.data() + from, static_cast<size_t>(std::max(n, 0)));
    };
    if (brk.foldLineLevel() != 0 || hold.overCount() != 0)
        lineTouched();
    if (brk.foldLineLevel() != 0) {
        const bool fixedLine = !(pag.headingLevel() > brk.foldLineLevel() && pag.groupLines() != 0);
        if (style::ssStyled()) {
            // The fixed part's cells on a line of their own when due; the rest stay for the line
            // below.
            style::ssWritePending(text(0, length), fixed, fixedLine);
            if (fixedLine)
                countLine(true);
        } else if (fixedLine && fixed > 0) {
            TABPAN(fixed, text(0, fixed), 0);
            countLine(true);
        }
        remaining -= fixed;
        start = fixed;
        if (hold.overCount() == 0) {
            style::SSTBPN(length - fixed, text(fixed, length - fixed));
            countLine(true);
            return;
        }
    } else if (hold.overCount() == 0) {
        style::SSTBPN(length, text(0, length));
        countLine(true);
        return;
    }
    // OVER lines: the pieces between the OVER marks, the mark and the character after it skipped.
    length = std::clamp<int32_t>(pass.fullLineLength, 0, static_cast<int32_t>(line.size()));
    remaining = std::max(length - start, remaining);
    remaining = std::min(remaining, static_cast<int32_t>(line.size()) - start);
    if (style::ssStyled()) {
        style::ssPanelSplit(remaining, text(start, remaining));
        // Each OVER line counts, as the plain lines do: the group's later rows show their
        // repeated sort values blank.
        for (int32_t piece = 0; piece <= hold.overCount(); ++piece)
            countLine(true);
        return;
    }
    const char mark = overMark();
    for (int32_t piece = 0; piece <= hold.overCount(); ++piece) {
        const std::string_view rest = text(start, remaining);
        const size_t found = rest.find(mark);
        const int32_t p = found == std::string_view::npos ? remaining + 1 : static_cast<int32_t>(found) + 1;
        if (p <= 0)
            break;
        TABPAN(p - 1, rest.substr(0, static_cast<size_t>(std::min(p - 1, remaining))), 0);
        countLine(true);
        remaining -= p + 1;
        if (remaining < 0)
            break;
        start += p + 1;
        if (pageFull() && piece < hold.overCount())
            PAGBRK();
    }
}

void endOfData(std::span<char> line);
void endOfPass();

// The rows of a FOR report: the line former forms them, group by group (a new value of a sort
// field above the FOR field starts a group), from the row records and the data rows.
enum class After;
After forRowLoop(std::span<char> line, bool withoutDataRows);

// Set-up steps 1 to 8: the pass words, the page capacity, printer output and a WP hold.
void setUp()
{
    PAGCNT pag = engineBlock<PAGCNT>();
    SETPAR pagset = engineBlock<SETPAR>();
    SETOPT runset = engineBlock<SETOPT>();
    REQSTS reqsts = engineBlock<REQSTS>();
    ROWVAL row = engineBlock<ROWVAL>();
    HOLDBLK hold = engineBlock<HOLDBLK>();
    const BRKBLK brk = engineBlock<BRKBLK>();
    pass = PassState{};
    pass.lastKeyIndex.fill(-1);
    holdPageBreaks(false);
    pass.lineBase = hold.skipSortFlag() == 1 ? std::max(runset.lineWidth() / 2, 1) : 1;
    pass.sortedRows = hold.skipSortFlag() != 1;
    reqsts.setErrorByte(0);
    pass.formatCode = hold.holdFormatCode();
    if (runset.outputMode() == 3)
        runset.setViewerPage(0);
    if (runset.outputMode() == 1) {
        runset.setViewerPage(2);
        pagset.setOfflineState(2);
    }
    pag.setHeadingLevel(0);
    BRKSTS brksts = engineBlock<BRKSTS>();
    brksts.setInterrupted(0);
    row.setHeldBlockSize(0);
    row.setRowsSinceTotals(0);
    row.setHeldBlockOffset(0);
    pag.setPageNumber(0);
    pag.setLinesOnPage(0);
    pag.setGroupLines(0);
    overrideRecapLevel(0);
    pass.footingReserve = hold.totalKind() + brk.subTotalLevel() + brk.summarizeLevel() + recapLevel();
    int32_t capacity = pagset.pageLength();
    const int32_t footingLines = engineBlock<HDTEXT>().footingLines();
    if (footingLines > 0)
        capacity -= footingLines + 1;
    if (pass.footingReserve > hold.totalKind())
        capacity -= brk.subTotalLevel() + brk.summarizeLevel() + recapLevel() + 2;
    pag.setPageCapacity(capacity);
    // Sub-totals shown in sub-footings need the level sets, but no room for total lines.
    pass.footingReserve += subtotalTokenLevel();
    if (pagset.offlineState() == 1 && pass.formatCode == 0)
        pagset.setOfflineState(2);
    if (pass.formatCode == 10 || pass.formatCode == 110) {
        // HOLD FORMAT WP: the report is printed into the HOLD file.
        pass.savedPrinterMode = pagset.offlineState();
        pagset.setOfflineState(2);
        const std::string name(engineBlock<HLDNAM>().holdName());
        const std::string mode(pagset.fileMode());
        const std::array<std::string_view, 7> words = {"FILEDEF", "OFFLINE", "DISK", name, "WP", mode, kCommandEnd};
        rtCommand(words);
        hold.setHoldFormatCode(0);
    }
}

// The values a sub-footing shows of the row it closes. With total tests the next row is read
// before the footings of the last printed one are known; its key values and the record value
// area it computed its tests in replace the row's. The row's values are kept here and put back
// around the sub-footings, then taken out again.
class HeldRowValues {
public:
    void keep()
    {
        const BRKBLK brk = engineBlock<BRKBLK>();
        kept_ = brk.deepestSubfoot() > 0;
        if (!kept_)
            return;
        const ROWVAL row = engineBlock<ROWVAL>();
        const SRTBLK srt = engineBlock<SRTBLK>();
        const FLDTAB fldtab = engineBlock<FLDTAB>();
        locators_.resize(static_cast<size_t>(std::clamp<int32_t>(row.valueCount(), 0, ROWVAL::kMaxLocators)));
        for (size_t j = 0; j < locators_.size(); ++j)
            locators_[j] = row.locator(static_cast<int32_t>(j) + 1);
        cells_.clear();
        const int32_t keys = std::clamp(brk.sortKeyCount(), 0, BRKBLK::kMaxSortKeys);
        for (int32_t k = 1; k <= keys; ++k) {
            int32_t index = row.keyLocatorIndex(k);
            if (index <= 0)
                index = srt.key(k).runningCount() > 0 ? srt.key(k).runningCount() : k;
            const ValueLocator locator = row.locator(index);
            const int32_t length = fldtab.field(brk.keyField(k)).internalLength();
            if (locator == 0 || length <= 0)
                continue;
            const ArenaOffset place = locatorPlace(locator);
            const std::byte* bytes = arenaBytes(place, length);
            if (bytes != nullptr)
                cells_.push_back({place, std::vector<std::byte>(bytes, bytes + length)});
        }
        // The report columns, which a sub-footing shows from the row.
        for (const RowColumn& c : plainRowColumns()) {
            const ValueLocator locator = row.locator(c.locatorIndex);
            const int32_t length = fldtab.field(c.field).internalLength();
            if (locator == 0 || hasMark(locator, kLocatorNotPresent) || length <= 0)
                continue;
            const ArenaOffset place = locatorPlace(locator);
            const std::byte* bytes = arenaBytes(place, length);
            if (bytes != nullptr)
                cells_.push_back({place, std::vector<std::byte>(bytes, bytes + length)});
        }
        const auto area = engineBlock<FORVAL>().recordValueArea();
        record_.assign(area.begin(), area.end());
    }
    void forget() { kept_ = false; }
    // Exchanges the kept values with the current ones: twice gives the current ones back.
    void exchange()
    {
        if (!kept_)
            return;
        ROWVAL row = engineBlock<ROWVAL>();
        for (size_t j = 0; j < locators_.size(); ++j) {
            const ValueLocator current = row.locator(static_cast<int32_t>(j) + 1);
            row.setLocator(static_cast<int32_t>(j) + 1, locators_[j]);
            locators_[j] = current;
        }
        for (auto& [place, bytes] : cells_)
            if (std::byte* at = arenaBytes(place, static_cast<int32_t>(bytes.size())))
                std::swap_ranges(bytes.begin(), bytes.end(), at);
        const auto area = engineBlock<FORVAL>().recordValueArea();
        if (record_.size() == area.size())
            std::swap_ranges(record_.begin(), record_.end(), area.begin());
    }

private:
    struct Cell {
        ArenaOffset place;
        std::vector<std::byte> bytes;
    };
    bool kept_ = false;
    std::vector<ValueLocator> locators_;
    std::vector<Cell> cells_;
    std::vector<std::byte> record_;
};

// The footings after a row (steps 1-10); answers false at the end of the data or the pass.
enum class After { nextRow, endOfData, endOfPass };

After footings(std::span<char> line)
{
    PAGCNT pag = engineBlock<PAGCNT>();
    ROWVAL row = engineBlock<ROWVAL>();
    const BRKBLK brk = engineBlock<BRKBLK>();
    const HDTEXT hdtext = engineBlock<HDTEXT>();
    int16_t keptFooting = 0;
    static HeldRowValues closed;  // kept between rows, so that its buffers are reused
    closed.forget();
    if (pass.lookAhead) {
        closed.keep();
        if (!nextRow())
            return After::endOfPass;
        if (pag.headingLevel() == 0)
            return After::endOfData;
        keptFooting = pag.footingLevel();
        pag.setFootingLevel(pag.headingLevel());
    }
    const int32_t footing = pag.footingLevel();
    // Totals, footings, underlines, tests and page ends may write the report line.
    if ((pass.footingReserve != 0 &&
         (footing <= brk.subTotalLevel() || footing <= brk.summarizeLevel() || footing <= recapLevel())) ||
        footing <= brk.deepestSubfoot() || footing <= brk.underLineLevel() || footing <= brk.skipLineLevel() ||
        footing <= brk.pageBreakLevel() || footing <= totalLevels())
        lineTouched();
    if (pass.footingReserve != 0) {
        if (footing <= brk.subTotalLevel()) {
            TOTSUB(line);
            row.setRowsSinceTotals(0);
        } else if (footing <= brk.summarizeLevel()) {
            TOTSUM(line);
            row.setRowsSinceTotals(0);
        }
        if (footing <= recapLevel()) {
            RCPLIN(line);
            row.setRowsSinceTotals(0);
        }
    }
    if (footing <= brk.deepestSubfoot()) {
        closed.exchange();
        SUBHFT(line, 1, 2);
        closed.exchange();
    }
    pass.underLineOn = footing <= brk.underLineLevel() ? WHNTST(11, footing, 2) : 1;
    pass.skipLineOn = footing <= brk.skipLineLevel() ? WHNTST(10, footing, 2) : 1;
    const bool underLineDue = footing <= brk.underLineLevel() && pass.underLineOn == 1;
    if (!pass.lookAhead && underLineDue) {
        style::ssDashLine(pass.lineLength, line);
        breakIfFull();
    }
    bool pageBreak = false;
    if (footing <= brk.pageBreakLevel())
        pageBreak = pass.lookAhead ? pag.groupLines() != 0 : WHNTST(8, footing, 9) == 1;
    if (footing <= totalLevels())
        TOTRST();
    if (pass.lookAhead) {
        pag.setFootingLevel(keptFooting);
        if (underLineDue)
            style::ssDashLine(pass.lineLength, line);
    }
    if (pageBreak || pageFull()) {
        lineTouched();
        if (hdtext.footingLines() > 0) {
            int32_t kind = 3;
            PAGEJT(kind);
        }
        if (!pass.lookAhead && !nextRow())
            return After::endOfPass;
        if (pag.headingLevel() != 0) {
            int32_t kind = 2;
            PAGEJT(kind);
        }
    } else if (!pass.lookAhead && !nextRow()) {
        return After::endOfPass;
    }
    return pag.headingLevel() == 0 ? After::endOfData : After::nextRow;
}

// keyLocator(level) - 1: the locators before the level's key, which a row of the same group
// shows as repeats. The layout stands for the pass: each level is looked up once.
int32_t keysBefore(int32_t level)
{
    if (level < 1 || level >= static_cast<int32_t>(pass.lastKeyIndex.size()))
        return keyLocator(level) - 1;
    int32_t& known = pass.lastKeyIndex[static_cast<size_t>(level)];
    if (known < 0)
        known = keyLocator(level) - 1;
    return known;
}

After forRowLoop(std::span<char> line, bool withoutDataRows)
{
    const PAGCNT pag = engineBlock<PAGCNT>();
    const ROWVAL row = engineBlock<ROWVAL>();
    ForLineFormer former;
    if (withoutDataRows)
        emptyRowLocators();
    std::vector<ValueLocator> first(
        static_cast<size_t>(std::clamp<int32_t>(row.valueCount(), 0, ROWVAL::kMaxLocators)));
    for (size_t j = 0; j < first.size(); ++j)
        first[j] = row.locator(static_cast<int32_t>(j) + 1);
    if (!former.setUp(detailFormatText(), first))
        return After::endOfPass;
    // A page break waits for the next line, so that the report does not end on an empty page.
    bool breakDue = false;
    const auto write = [&](std::string_view text) {
        lineTouched();
        if (breakDue) {
            breakDue = false;
            PAGBRK();
        }
        const auto n = std::min(text.size(), line.size());
        std::copy_n(text.begin(), n, line.begin());
        style::SSTBPN(static_cast<int32_t>(n), text.substr(0, n));
        countLine(true);
        pass.lineLength = static_cast<int32_t>(n);
        breakDue = breakDue || pageFull();
    };
    // The page of the last values line: the first values line of a page shows the keys again.
    int32_t keysPage = -1;
    const auto lines = [&] {
        for (ForLine& l : former.groupLines()) {
            switch (l.kind) {
                case ForLine::Kind::values:
                    if (breakDue || (keysPage >= 0 && pag.pageNumber() != keysPage))
                        former.showKeys(l);
                    if (breakDue) {
                        breakDue = false;
                        lineTouched();
                        PAGBRK();
                    }
                    keysPage = pag.pageNumber();
                    if (style::ssStyled()) {
                        // Styled, each value is a cell of its column in the row's style.
                        const std::string text = former.formatLine(l);
                        style::ssSetLineStyle(l.label, l.lineCode);
                        style::ssLineCells(l.locators, line, former.lineFormat(), text);
                        write(text);
                    } else {
                        write(former.formatLine(l));
                    }
                    break;
                // A text row starts in the row-label column.
                case ForLine::Kind::text:
                    if (style::ssStyled()) {
                        style::ssSetLineStyle(l.label, l.lineCode);
                        const FormatValue value = std::string_view(l.text);
                        const std::string format = "(A" + std::to_string(std::max<size_t>(l.text.size(), 1)) + ")";
                        style::ZVVB(std::span<const FormatValue>(&value, 1), line, format,
                                    static_cast<int16_t>(former.textColumn()), 0, style::kTypeFreeText);
                    }
                    write(former.textLine(l.text));
                    break;
                case ForLine::Kind::bar:
                    if (style::ssStyled()) {
                        // Styled, a bar is a rule under the columns.
                        lineTouched();
                        if (breakDue) {
                            breakDue = false;
                            PAGBRK();
                        }
                        style::ssUnderlineRule();
                        countLine(true);
                        breakDue = pageFull();
                        break;
                    }
                    write(former.barLine(l.text.empty() ? '-' : l.text.front(), 0));
                    break;
                case ForLine::Kind::pageBreak:
                    breakDue = true;
                    break;
            }
        }
    };
    for (; !withoutDataRows;) {
        if (former.startsGroup())
            lines();
        // The totals take every data row, as in any report.
        if (pass.footingReserve != 0) {
            lineTouched();
            TOTACC();
        }
        former.addRow();
        if (!nextRow()) {
            former.finish();
            return After::endOfPass;
        }
        if (pag.headingLevel() == 0)
            break;
    }
    lines();
    former.finish();
    return After::endOfData;
}

// The row loop; answers how it ended.
After rowLoop(std::span<char> line, bool firstWithoutColumns)
{
    PAGCNT pag = engineBlock<PAGCNT>();
    ROWVAL row = engineBlock<ROWVAL>();
    const BRKBLK brk = engineBlock<BRKBLK>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    bool skipToCount = firstWithoutColumns;
    for (;;) {
        if (!skipToCount) {
            if (pass.footingReserve != 0) {
                lineTouched();
                TOTACC();
                row.setRowsSinceTotals(row.rowsSinceTotals() + 1);
            }
            if (pag.headingLevel() <= brk.deepestSubhead()) {
                lineTouched();
                SUBHFT(line, 1, 1);
                breakIfFull();
            }
            if (pag.headingLevel() != 1 && pag.groupLines() != 0) {
                const int32_t last = keysBefore(std::max<int32_t>(pag.headingLevel(), 1));
                for (int32_t j = 1; j <= last; ++j)
                    row.setLocator(j, withMark(row.locator(j), kLocatorRepeat));
            }
        }
        if (skipToCount || hold.dataColumnCount() == 0) {
            pag.setGroupLines(pag.groupLines() + 1);
        } else {
            if (pag.headingLevel() <= brk.skipLineLevel() && pass.skipLineOn == 1) {
                lineTouched();
                style::ssSkipLine();
                countLine(brk.foldLineLevel() == 0);
            }
            pass.lineLength = formatRow(line);
            const int32_t reclen = engineBlock<RECPRM>().recordLength();
            if (pass.lineLength > engineBlock<SETOPT>().lineWidth() && reclen > 0 && pass.lineLength > reclen) {
                rtPutText(kReclenText);
                engineBlock<REQSTS>().setErrorByte(1);
                return After::endOfPass;
            }
            writeRow(line);
        }
        skipToCount = false;
        if (pag.footingLevel() == 0)
            return After::endOfData;
        const After next = footings(line);
        if (next != After::nextRow)
            return next;
    }
}

void endOfData(std::span<char> line)
{
    PAGCNT pag = engineBlock<PAGCNT>();
    ROWVAL row = engineBlock<ROWVAL>();
    BRKBLK brk = engineBlock<BRKBLK>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const HDTEXT hdtext = engineBlock<HDTEXT>();
    const SETPAR pagset = engineBlock<SETPAR>();
    const bool totals = pass.footingReserve != 0;
    holdPageBreaks(true);
    if (totals && row.rowsSinceTotals() > 0) {
        if (brk.pageBreakLevel() > 0 && pag.headingLevel() == 0)
            pag.setHeadingLevel(1);
        pag.setFootingLevel(1);
        if (brk.subTotalLevel() > 0)
            TOTSUB(line);
        if (brk.summarizeLevel() > 0)
            TOTSUM(line);
        if (recapLevel() > 0)
            RCPLIN(line);
    }
    if (brk.deepestSubfoot() > 0) {
        pag.setFootingLevel(1);
        SUBHFT(line, 1, 2);
    }
    if (brk.underLineLevel() > 0 && WHNTST(11, brk.underLineLevel(), 2) == 1) {
        writeWaitingBreak();
        style::ssDashLine(pass.lineLength, line);
        pag.setGroupLines(0);
        breakIfFull();
    }
    const int32_t kind = hold.totalKind();
    if (totals && (brk.summarizeLevel() > 0 || brk.subTotalLevel() > 0 || kind == 1 || kind == 2 || kind == 4) &&
        brk.grandTotalSuppression() == 0)
        TOTGRD(line);
    if (totals && kind >= 3) {
        // Table-level RECAP lines: the last RECAP entry stands for the table for this call.
        const int32_t table = totalLevels() + 1;
        pag.setFootingLevel(static_cast<int16_t>(table));
        const int16_t entries = std::min<int16_t>(brk.recapCount(), 7);
        BRKBLK::LevelEntry last = brk.recapEntry(entries);
        const int16_t keptLevel = last.level();
        if (entries > 0)
            last.setLevel(static_cast<int16_t>(table));
        overrideRecapLevel(table);
        RCPLIN(line);
        overrideRecapLevel(0);
        if (entries > 0)
            last.setLevel(keptLevel);
        pag.setFootingLevel(0);
    }
    // The closing lines are written: the last page ends here.
    holdPageBreaks(false);
    if (hdtext.footingLines() > 0) {
        int32_t pageEnd = 3;
        PAGEJT(pageEnd);
    }
    const int16_t entry = brk.tableFootingEntry();
    if (entry != 0) {
        const int16_t kept = pag.footingLevel();
        pag.setFootingLevel(33);
        const int32_t lines = brk.subheadEntry(std::abs(entry)).count();
        const bool now = entry > 0 && lines + pag.linesOnPage() <= pagset.linesPerScreen();
        if (!now) {
            if (pagset.screenOutputCopy() != 0 && pagset.offlineState() != 2)
                while (pag.linesOnPage() < pagset.linesPerScreen()) {
                    TABPAN(2, "  ", 0);
                    countLine(false);
                }
            TABPAN(3, "1  ", 0);
            style::ssStartPage();
            style::ssBlankLine();
            pag.setLinesOnPage(0);
            pag.setPageNumber(pag.pageNumber() + 1);
        }
        SUBHFT(line, 1, 2);
        pag.setFootingLevel(kept);
    }
    if (pagset.screenOutputCopy() != 0 && pagset.offlineState() != 2 && !style::ssStyled())
        while (!interrupted() && pag.linesOnPage() < pagset.linesPerScreen()) {
            TABPAN(2, "  ", 0);
            countLine(false);
        }
    if (pag.panelCount() != 0)
        style::ssEndPage();
    if (row.heldBlockSize() != 0 && row.heldBlockOffset() != 0) {
        int32_t status = 0;
        rtFreeSpace(status, row.heldBlockOffset(), row.heldBlockSize());
        row.setHeldBlockSize(0);
        row.setHeldBlockOffset(0);
    }
}

void endOfPass()
{
    SETPAR pagset = engineBlock<SETPAR>();
    SETOPT runset = engineBlock<SETOPT>();
    const bool wpHold = pass.formatCode == 10 || pass.formatCode == 110;
    if (pagset.offlineState() == 2) {
        if (runset.outputMedium() == 1 || runset.outputMedium() == 2)
            TABPAN(2, "1 ", 0);
        rtCloseOffline();
        if (pass.formatCode == 110)
            rtPutText("");
        pagset.setOfflineState(1);
        if (wpHold) {
            pagset.setOfflineState(pass.savedPrinterMode);
            // OFFLINE goes back to the printer file.
            const std::array<std::string_view, 4> words = {"FILEDEF", "OFFLINE", "CLEAR", kCommandEnd};
            rtCommand(words);
            if (pagset.messageSuppression() == 0 && runset.outputMode() == 0) {
                rtPutText(engineBlock<PCHFLG>().printerPending() != 0 ? kPcWpHoldText : kWpHoldText);
                if (engineBlock<WINENV>().environmentCode() == 10)
                    table::showMessageBox("HOLDING...", "WP FILE");
            }
        }
    }
    // The styled report's measuring pass prints nothing.
    if (!wpHold && pagset.offlineState() == 1 && pagset.messageSuppression() == 0 && runset.outputMode() == 0 &&
        style::ssPass() != 1)
        rtPutText(kOfflineText);
    if (style::ssPass() == 2)
        style::rawOutput(0, {}, style::kRawEndOfReport);
    if (pagset.screenOutputCopy() != 0 && pagset.offlineState() == 0 && !wpHold && !style::ssStyled()) {
        int32_t a = runset.outputMode() == 0 || runset.outputMode() == 5 ? 0 : -1;
        int32_t b = 0;
        int32_t c = 0;
        TABEOR(a, b, c);
    }
    if (runset.viewerMode() == -1) {
        runset.setViewerPage(pass.savedScreen);
        pagset.setScreenOutputCopy(0);
    } else {
        pagset.setScreenOutputCopy(pass.savedScreen);
    }
}

void releaseAll()
{
    releaseImages();
    releaseTotalSets();
}

}  // namespace

void PRTPAS()
{
    PAGCNT pag = engineBlock<PAGCNT>();
    REQSTS reqsts = engineBlock<REQSTS>();
    SETPAR pagset = engineBlock<SETPAR>();
    SETOPT runset = engineBlock<SETOPT>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const ACRBLK acr = engineBlock<ACRBLK>();
    // Every print pass starts a new output pass, whatever an earlier request left behind.
    resetOutputPasses();
    setUp();
    pass.lookAhead = engineBlock<RETSTA>().totalTestCount() != 0;
    if (!nextRow()) {
        releaseAll();
        resetOutputPasses();
        return;
    }
    pass.savedScreen = pagset.screenOutputCopy();
    if (runset.viewerMode() == -1)
        pagset.setScreenOutputCopy(runset.viewerPage());
    pass.savedScreen = pagset.screenOutputCopy();
    pagset.setScreenOutputCopy(pagset.screenOutput());
    const std::span<char> line = reportLine();
    const auto finish = [&] {
        endOfPass();
        releaseAll();
        // The pass keeps the last row's image until the report is written; now it goes back.
        resetOutputPasses();
    };
    if (pag.headingLevel() == 0 && hold.dataColumnCount() == 0)
        return finish();
    {
        int32_t kind = 2;
        PAGEJT(kind);
    }
    // A FOR report with DATA rows prints its rows when no record matched: the DATA rows carry
    // their own values.
    const bool forRowsOnly =
        pag.headingLevel() == 0 && acr.forColumn() != 0 && acr.dataAreaLength() > 0 && hold.dataColumnCount() != 0;
    if (pag.headingLevel() == 0 && !forRowsOnly)
        return finish();
    pass.fullLineLength =
        pag.acrossGroupWidth() * (acr.acrossValueCount() + 1) + pag.reportWidth() + pag.overTitleWidth();
    if (hold.skipSortFlag() == 1) {
        int32_t unused = 0;
        table::POPLVL(unused);
    }
    if (pass.footingReserve != 0)
        TOTSET();
    if (reqsts.errorByte() != 0) {
        endOfData(line);
        return finish();
    }
    int32_t status = 0;
    rtGetSpace(status, pass.lineImage, kImageBytes);
    if (status == 0)
        rtGetSpace(status, pass.formatImage, kImageBytes);
    if (status != 0 || pass.lineImage == 0 || pass.formatImage == 0) {
        reqsts.setMessageNumber(msg::kNoPrintWorkSpace);
        rtMessage(msg::kNoPrintWorkSpace);
        reqsts.setEndState(1);
        reqsts.setErrorByte(1);
        resetOutputPasses();
        return finish();
    }
    auto li = lineImage();
    std::fill(li.begin(), li.end(), ' ');
    const bool noColumns = hold.dataColumnCount() == 0;
    if (!noColumns) {
        std::byte* image = rtPoolPlace(pass.formatImage, kImageBytes);
        const FormatResult prepared =
            image != nullptr ? rtFormatPrepare(2, detailFormatText(), std::span<std::byte>(image, kImageBytes))
                             : FormatResult{0, FormatStatus::malformed, 0};
        pass.formatReady = prepared.status == FormatStatus::ok;
        engineBlock<LVLBLK>().setLevelEntry(1, 0);
    }
    const After how = acr.forColumn() != 0 && !noColumns ? forRowLoop(line, forRowsOnly) : rowLoop(line, noColumns);
    if (how == After::endOfData && reqsts.errorByte() == 0)
        endOfData(line);
    finish();
}

void TABEOR(int32_t& a, int32_t& b, int32_t& c)
{
    (void)c;
    TABSCR(b, {}, a);
}

}  // namespace zolva::engine::output

extern "C" void TABPRT()
{
    using namespace zolva::engine;
    if (style::ssStyled()) {
        style::ssTabPrint();
        return;
    }
    engineBlock<SSPAGEBLOCK>().setPass(0);
    output::PRTPAS();
}
