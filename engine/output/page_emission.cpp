// Page emission: the page boundary (footing, fill, eject, page number), the TABLE and page
// headings, the ACROSS heading lines and column titles, and the sub-headings and footings.
#include "engine/output/page_emission.h"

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
#include "engine/blocks/hdtext.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/linbuf.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/value_locator.h"
#include "engine/blocks/work_pool.h"
#include "engine/output/column_titles.h"
#include "engine/output/line_format.h"
#include "engine/output/styled_hooks.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/report_headings.h"
#include "platform/engine/report_output.h"
#include "platform/engine/root_format.h"
#include "platform/engine/root_messages.h"

namespace zolva::engine::output {

using namespace style;

namespace {

constexpr int32_t kNoPaging = 999;
constexpr int32_t kDefaultHeadingWidth = 130;
constexpr int32_t kHeadingLine = 392;
constexpr int32_t kAcrossLine = 1000;
constexpr int32_t kAcrossTexts = 1024;

int32_t pages = 0;  // pages written since the report's first page

// The break held back while the report's closing lines are written, and the blank lines
// after it.
struct WaitingBreak {
    bool held = false;
    bool waiting = false;
    int32_t blankLines = 0;
};
WaitingBreak waitingBreak;

std::span<char> chars(std::span<std::byte> bytes)
{
    return {reinterpret_cast<char*>(bytes.data()), bytes.size()};
}

// Writes one line through the panel writer and counts it on the page. Page tops, headings and
// titles are no lines of the current group: the group's first row on a new page must still
// show its sort values.
void emit(std::string_view line, int32_t kind)
{
    SSTBPN(static_cast<int32_t>(line.size()), line, kind);
    PAGCNT pag = engineBlock<PAGCNT>();
    pag.setLinesOnPage(pag.linesOnPage() + 1);
}

// Writes a row of the heading area, which holds no carriage control: a blank goes before it.
void emitRow(std::string_view row, int32_t kind)
{
    std::string line(1, ' ');
    line.append(row);
    while (line.size() > 2 && line.back() == ' ')
        line.pop_back();
    emit(line, kind);
}

void blankLine(int32_t kind)
{
    emit("  ", kind);
}

// The text of the ACROSS title of a level: its title record at the back of the heading area
// (text, int16 length, int16 level), else the ACROSS field's name.
std::string acrossTitle(int32_t level)
{
    const TTLARE ttl = engineBlock<TTLARE>();
    const auto area = ttl.headingArea();
    int32_t end = static_cast<int32_t>(area.size());
    while (end >= 4) {
        const int16_t lv = loadLittle<int16_t>(area.data() + end - 2);
        const int16_t length = loadLittle<int16_t>(area.data() + end - 4);
        if (lv < 1 || lv > 256 || length < 0 || length > end - 4)
            break;
        if (lv == level)
            return std::string(reinterpret_cast<const char*>(area.data()) + end - 4 - length,
                               static_cast<size_t>(length));
        end -= 4 + length;
    }
    const ACRBLK acr = engineBlock<ACRBLK>();
    const int16_t field = acr.levelField(level);
    std::string name(engineBlock<FLDTAB>().field(field).name());
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// The value-line FORMAT with its inner group "( ... )", which repeats for each ACROSS value,
// written out count times, for the formatted write of texts that knows no groups.
std::string repeatGroup(std::string_view format, int32_t count)
{
    const size_t outer = format.find('(');
    const size_t open = outer == std::string_view::npos ? outer : format.find('(', outer + 1);
    const size_t close = open == std::string_view::npos ? open : format.find(')', open + 1);
    if (close == std::string_view::npos)
        return std::string(format);
    std::string inner(format.substr(open + 1, close - open - 1));
    while (!inner.empty() && (inner.back() == ',' || inner.back() == ' '))
        inner.pop_back();
    std::string out(format.substr(0, open));
    for (int32_t v = 0; v < count && !inner.empty(); ++v) {
        out += inner;
        out += ',';
    }
    out += format.substr(close + 1);
    return out;
}

// One ACROSS level's title line and value line (plain output).
bool acrossLines(int32_t level, int32_t kind)
{
    const ACRBLK acr = engineBlock<ACRBLK>();
    PAGCNT pag = engineBlock<PAGCNT>();
    LINBUF lin = engineBlock<LINBUF>();
    const bool hold = engineBlock<HOLDBLK>().holdFormatCode() >= 1;
    const bool quiet = engineBlock<SETPAR>().quiet() != 0;
    const bool shown = acr.levelOrder(level) < 2 && !(hold && quiet);
    const auto area = chars(lin.acrossHeadingArea());
    std::fill(area.begin(), area.end(), ' ');
    const int32_t start = std::clamp<int32_t>(pag.acrossStart() > 0 ? pag.acrossStart() : 2, 2, kAcrossLine);
    if (!ssStyled()) {
        const std::string title = acrossTitle(level);
        const size_t n = std::min<size_t>(title.size(), static_cast<size_t>(kAcrossLine - start + 1));
        std::memcpy(area.data() + start - 1, title.data(), n);
        const int32_t length = static_cast<int32_t>(start - 1 + n);
        // With panels every later panel's part starts with the title again.
        const PanelLineScope titleLine(PanelLine::acrossTitle);
        if (shown)
            emitRow({area.data(), static_cast<size_t>(std::max(length, 1))}, kind);
    } else if (ssPass() == 2 && shown) {
        ssAcrossHeadLine(acrossTitle(level));
    }
    PoolOffset piece = 0;
    std::byte* texts = rtPoolTake(kAcrossTexts, piece);
    if (texts == nullptr) {
        REQSTS reqsts = engineBlock<REQSTS>();
        reqsts.setMessageNumber(msg::kNoWorkSpace);
        rtMessage(msg::kNoWorkSpace);
        reqsts.setErrorByte(1);
        return false;
    }
    BLDFMT(level);
    int32_t count = 0;
    const std::span<char> place{reinterpret_cast<char*>(texts), static_cast<size_t>(kAcrossTexts)};
    std::fill(place.begin(), place.end(), ' ');
    const int32_t written = std::clamp(ACRHD(static_cast<int16_t>(level), count, place), 0, kAcrossTexts);
    std::fill(area.begin(), area.end(), ' ');
    // The value texts stand side by side in equal widths; the FORMAT of the value line places
    // them over their columns.
    std::vector<FormatValue> values;
    const int32_t width = count > 0 ? written / count : 0;
    for (int32_t v = 0; v < count && width > 0; ++v)
        values.emplace_back(std::string_view(place.data() + v * width, static_cast<size_t>(width)));
    const auto buffer = pag.lineFormatBuffer();
    std::string_view format(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    while (!format.empty() && format.back() == ' ')
        format.remove_suffix(1);
    const std::string expanded = repeatGroup(format, count);
    // Styled, the values become the cells over their ACROSS groups.
    FormatResult r = ZVVB(values, area, expanded, static_cast<int16_t>(ssAcrossStart() + 1), 0,
                          ssStyled() ? kTypeAcrossValue : kNoElementType);
    int32_t length = r.length;
    if (r.status != FormatStatus::ok && r.status != FormatStatus::unusedValues) {
        // A FORMAT the formatted write cannot apply: the texts stand from the ACROSS start.
        std::fill(area.begin(), area.end(), ' ');
        const int32_t n = std::min(written, kAcrossLine - start + 1);
        std::memcpy(area.data() + start - 1, place.data(), static_cast<size_t>(n));
        length = start - 1 + n;
    }
    rtPoolFree(kAcrossTexts, piece);
    if (shown)
        emitRow({area.data(), static_cast<size_t>(std::clamp(length, 1, kAcrossLine - 1))}, kind);
    return true;
}

// The column title rows of the heading area and their underline.
void columnTitles(int32_t kind)
{
    TTLARE ttl = engineBlock<TTLARE>();
    const int32_t width = ttl.headingLineWidth();
    const int32_t rows = ttl.titleRows();
    if (width <= 0 || rows <= 1)
        return;
    if (ssStyled() && ssPass() == 2) {
        ssColumnTitles();
    } else {
        for (const std::string& line : columnTitleLines())
            emit(line, kind);
    }
    // The underline spans the column titles, that is the report, or the heading texts' width
    // when that is larger (not the whole print line the title rows are kept in).
    const PAGCNT pag = engineBlock<PAGCNT>();
    const int32_t spanned = std::max(pag.reportWidth(), pag.headingLineWidth());
    int32_t rule = spanned > 2 ? std::min(width, spanned) : width;
    // After a fixed part of panels the report width counts from its end.
    if (pag.fixedWidth() > 0)
        rule += pag.fixedWidth();
    std::string underline(static_cast<size_t>(std::max(rule, 2)), '-');
    underline[0] = underline[1] = ' ';
    emit(underline, kind);
    if (ssStyled() && ssPass() == 2)
        ssTitleRule();
}

// The page number line or the plain page top (step 8 of the page emitter).
void pageTop(bool firstPage, int32_t kind)
{
    // Every panel of the page has the page top.
    const PanelLineScope whole(PanelLine::whole);
    PAGCNT pag = engineBlock<PAGCNT>();
    const SETPAR set = engineBlock<SETPAR>();
    const int16_t medium = engineBlock<SETOPT>().outputMedium();
    const int32_t mode = set.pageNumberMode();
    const bool eject = pages >= 2 || medium == 0 || medium == 2;
    if (mode == 2)
        return;
    if (set.pageLength() >= kNoPaging) {
        if (!ssStyled() && eject)
            SSTBPN(2, "1 ", kind);
        return;
    }
    if (mode == 0 && !engineBlock<RETSTA>().optionBit(pag.optionBitNumber())) {
        std::array<char, 164> text{};
        text.fill(' ');
        const FormatValue number = pag.pageNumber();
        const FormatResult r =
            ZVVB({&number, 1}, text, ssStyled() ? "(7H PAGE  ,I4)" : "(8H1 PAGE  ,I4)", 1, 0, kTypePageNum);
        if (firstPage && (medium == 1 || medium == 3))
            text[0] = ' ';
        SSTBPN(std::max(r.length, 1), {text.data(), static_cast<size_t>(std::max(r.length, 1))}, 0);
        SSTBPN(2, "  ", kind);
        pag.setLinesOnPage(2);
        return;
    }
    if (!ssStyled() && eject)
        emit("1 ", kind);
    if (mode != 3)
        blankLine(kind);
}

uint64_t jumpsEntered = 0;

}  // namespace

int32_t pagesWritten()
{
    return pages;
}

uint64_t pageJumpsEntered()
{
    return jumpsEntered;
}

void PAGEJT(int32_t& kind)
{
    ++jumpsEntered;
    if (engineBlock<BRKSTS>().interrupted() != 0)
        return;
    PAGCNT pag = engineBlock<PAGCNT>();
    const HDTEXT hd = engineBlock<HDTEXT>();
    const SETPAR set = engineBlock<SETPAR>();
    const BRKBLK brk = engineBlock<BRKBLK>();
    bool footing = false;
    if (kind == 3) {
        footing = true;
    } else if (kind == 2) {
        if (pag.pageNumber() == 0)
            pages = 0;
    } else if (pages != 0 && hd.footingLines() > 0) {
        footing = true;
    }
    if (footing) {
        blankLine(kind);
        PAGTXT(2);
        if (kind == 3 || pages <= 0)
            return;
    } else {
        pag.setLinesOnPage(0);
        pag.setGroupLines(0);
        ACRBLK acr = engineBlock<ACRBLK>();
        if (acr.currentAcrossValue() < 1)
            acr.setCurrentAcrossValue(1);
    }
    const bool holdOutput = engineBlock<HOLDBLK>().holdFormatCode() >= 1;
    bool tableHeadingDone = false;
    if (!holdOutput || footing) {
        for (;;) {
            // New page.
            pag.setPageNumber(pag.pageNumber() + 1);
            ++pages;
            const int32_t reset = brk.repageLevel();
            if (reset != 0 && reset >= pag.headingLevel() && WHNTST(9, reset, 9) == 1)
                pag.setPageNumber(1);
            const int32_t perPage = set.linesPerPage(1);
            if (set.fillToLength() != 0 && set.fillExemption() <= 0 && pages > 1 && pag.linesOnPage() <= perPage &&
                set.pageLength() < kNoPaging && !ssStyled()) {
                for (int32_t l = pag.linesOnPage() + 1; l <= perPage; ++l)
                    SSTBPN(2, "  ", kind);
            }
            if (pages >= 2)
                ssEndPage();
            // The new page holds no line yet, of the page or of the current group.
            pag.setLinesOnPage(0);
            pag.setGroupLines(0);
            if (ssStyled())
                ssStartPage();
            pageTop(pages == 1, kind);
            // Headings: the sort values print again on a new page.
            ROWVAL row = engineBlock<ROWVAL>();
            const SRTBLK srt = engineBlock<SRTBLK>();
            for (int32_t j = 1; j <= srt.sortLevels() - srt.acrossLevels(); ++j)
                row.setLocator(j, withMark(row.locator(j), kLocatorRepeat, false));
            if (pages == 1 && !tableHeadingDone && brk.tableHeadingLines() != 0) {
                tableHeadingDone = true;
                const int16_t level = pag.headingLevel();
                pag.setHeadingLevel(33);
                std::array<char, kAcrossLine> line{};
                line.fill(' ');
                SUBHFT(line, 1, 1);
                pag.setHeadingLevel(level);
                if (brk.tableHeadingLines() < 0)
                    continue;
            }
            break;
        }
        if (hd.headingLines() <= 0 || engineBlock<BRKSTS>().interrupted() != 0) {
            if (set.pageNumberMode() != 3)
                blankLine(kind);
        } else {
            PAGTXT(1);
        }
        if (engineBlock<TTLARE>().titleRows() <= 0)
            return;
    }
    const ACRBLK acr = engineBlock<ACRBLK>();
    for (int32_t level = 1; level <= std::min<int32_t>(acr.acrossLevels(), ACRBLK::kMaxLevels); ++level)
        if (!acrossLines(level, kind))
            return;
    columnTitles(kind);
}

void PAGBRK()
{
    if (waitingBreak.held) {
        waitingBreak.waiting = true;
        return;
    }
    int32_t kind = 1;
    PAGEJT(kind);
}

// A page break with nothing after it is not written (it left a page of headings only after
// the grand total).
void holdPageBreaks(bool held)
{
    waitingBreak = WaitingBreak{held, false, 0};
}

void writeWaitingBreak()
{
    if (!waitingBreak.waiting)
        return;
    const WaitingBreak kept = waitingBreak;
    waitingBreak = WaitingBreak{};
    int32_t kind = 1;
    PAGEJT(kind);
    PAGCNT pag = engineBlock<PAGCNT>();
    for (int32_t i = 0; i < kept.blankLines; ++i) {
        ssBlankLine();
        pag.setLinesOnPage(pag.linesOnPage() + 1);
    }
    waitingBreak.held = kept.held;
}

bool blankLineWaits()
{
    if (!waitingBreak.waiting)
        return false;
    ++waitingBreak.blankLines;
    return true;
}

void SUBHFT(std::span<char> lineArea, int32_t lineOffset, int32_t kind)
{
    PAGCNT pag = engineBlock<PAGCNT>();
    const BRKBLK brk = engineBlock<BRKBLK>();
    const ROWVAL row = engineBlock<ROWVAL>();
    const HDTEXT hd = engineBlock<HDTEXT>();
    const int32_t sign = kind == 1 ? 1 : -1;
    const int32_t start = kind == 1 ? pag.headingLevel() : pag.footingLevel();
    const int32_t deepest = std::clamp<int32_t>(brk.sortKeyCount(), 0, 32);
    std::vector<int32_t> levels;
    if (start == 33) {
        levels.push_back(33);
    } else {
        for (int32_t l = std::max(start, 1); l <= deepest; ++l)
            levels.push_back(l);
        if (kind != 1)
            std::reverse(levels.begin(), levels.end());
    }
    for (const int32_t level : levels) {
        for (int32_t n = 1; n <= std::min<int32_t>(brk.subheadCount(), 9); ++n) {
            const auto entry = brk.subheadEntry(n);
            if (entry.level() != sign * level)
                continue;
            const bool multi = level == 33 ? brk.level33Multi() != 0 : brk.multiLine(level);
            if (multi && level <= ROWVAL::kMaxLevels && row.levelRowCount(level) < 2)
                continue;
            const int32_t item = kind == 1 ? 3 : 4;
            if (level != 33 && WHNTST(item, level, item) == 0)
                continue;
            if (level != 33 && pag.linesOnPage() > 0 && pag.linesOnPage() + entry.count() > pag.pageCapacity()) {
                if (ssStyled())
                    ssFitSubhead();
                else
                    PAGBRK();
            }
            writeWaitingBreak();
            // Sub-headings and sub-footings stand whole on every panel.
            const PanelLineScope whole(PanelLine::whole);
            int32_t p = entry.first();
            for (int32_t i = 0; i < entry.count(); ++i) {
                int32_t lines = 0;
                PSUBTP(p, lineArea, lineOffset, lines);
                pag.setLinesOnPage(pag.linesOnPage() + std::max(lines, 1));
                p = hd.nextLine(p);
            }
        }
    }
}

void PAGTXT(int32_t kind)
{
    PAGCNT pag = engineBlock<PAGCNT>();
    const HDTEXT hd = engineBlock<HDTEXT>();
    const SETPAR set = engineBlock<SETPAR>();
    if (ssStyled())
        ssEmptyHook();
    // Page headings and footings stand whole on every panel of the page.
    const PanelLineScope whole(PanelLine::whole);
    const int32_t count = kind == 1 ? hd.headingLines() : hd.footingLines();
    const int16_t placement = kind == 1 ? hd.headingPlacement() : hd.footingPlacement();
    bool centred = kind == 1 ? placement == 5 : (placement == 5 || placement == 6);
    if (kind == 2 && placement > 5) {
        if (ssStyled() && ssPass() == 2) {
            pageBottom();
        } else if (!ssStyled()) {
            for (int32_t l = set.linesPerPage(1) - count - pag.linesOnPage(); l > 0; --l)
                emit("  ", kind);
        }
    }
    int32_t width = pag.headingLineWidth();
    if (width <= 2) {
        width = kDefaultHeadingWidth;
        centred = false;
    }
    int32_t p = kind == 1 ? hd.firstHeading() : hd.firstFooting();
    REQSTS reqsts = engineBlock<REQSTS>();
    // A line of the text, centred in the heading width when asked for.
    const auto write = [&](std::string_view text) {
        std::array<char, kHeadingLine> centredLine{};
        centredLine.fill(' ');
        int32_t length = std::clamp(static_cast<int32_t>(text.size()), 0, kHeadingLine);
        std::copy_n(text.begin(), length, centredLine.begin());
        if (centred && length < width) {
            // The text (after the carriage control) moves to the middle of the heading width.
            const int32_t shift = (width - length) / 2;
            const int32_t moved = std::min(length - 1, kHeadingLine - 1 - shift);
            if (shift > 0 && moved > 0) {
                std::memmove(centredLine.data() + 1 + shift, centredLine.data() + 1, static_cast<size_t>(moved));
                std::fill(centredLine.data() + 1, centredLine.data() + 1 + shift, ' ');
                length = 1 + shift + moved;
            }
        }
        emit({centredLine.data(), static_cast<size_t>(std::max(length, 2))}, kind);
    };
    for (int32_t i = 0; i < count; ++i) {
        std::array<char, kHeadingLine> line{};
        line.fill(' ');
        const auto work = reqsts.headingWorkText();
        const std::vector<std::byte> saved(work.begin(), work.end());
        int32_t lines = 0;
        // The lines a skip mark ends are written as they come; the last one here.
        const int32_t length = std::clamp(PSUBTP(p, line, 1, lines, 0, write), 0, kHeadingLine);
        std::copy(saved.begin(), saved.end(), work.begin());
        write({line.data(), static_cast<size_t>(length)});
        p = hd.nextLine(p);
    }
    if (ssStyled())
        ssEndHeading();
}

}  // namespace zolva::engine::output
