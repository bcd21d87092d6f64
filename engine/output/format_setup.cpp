// The report format set-up FORSET: column positions, panels, column titles and the detail
// FORMAT text of a TABLE report, laid out before anything is printed or held.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/linbuf.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/smlbuf.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/ttlare.h"
#include "engine/blocks/work_pool.h"
#include "engine/output/column_titles.h"
#include "engine/output/format_texts.h"
#include "engine/output/styled_hooks.h"
#include "engine/entry_points.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/report_output.h"
#include "platform/engine/report_pieces.h"
#include "platform/engine/root_format.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/settings.h"

namespace zolva::engine::output {
namespace {

constexpr int32_t kMaxAcrossColumns = 256;
constexpr int32_t kMaxPanels = 4;

constexpr int16_t kSortTitle = 1;
constexpr int16_t kDisplayTitle = 4;
constexpr int16_t kPercentPrefix = 16;
constexpr int32_t kPercentWidth = 6;
constexpr int16_t kAlphanumeric = 6;
// A detail verb whose last sort column is an internal key that is never printed.
constexpr int16_t kDetailVerb = 2;
// Output kinds: re-output of the last report, and the two kinds laid out only for column
// references.
constexpr int16_t kReferenceKind = 25;
constexpr int16_t kReferenceFileKind = 26;

// The title of a row-total column (its field's name, "TOTAL") over the column that starts at
// title-row column `column` and is `width` wide: right-aligned on the lowest title row, with its
// underline below. A title that does not fit in the heading area is left out.
void placeRowTotalTitle(int32_t column, std::string_view name, int32_t width)
{
    TTLARE ttl = engineBlock<TTLARE>();
    const int32_t w = ttl.headingLineWidth();
    const int32_t rows = ttl.titleRows();
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    if (w <= 0 || rows <= 1 || name.empty())
        return;
    const auto size = static_cast<int32_t>(name.size());
    const int32_t at = column + std::max(0, width - size);
    if (at < 1 || at + size - 1 > w)
        return;
    const auto area = ttl.headingArea();
    const auto put = [&](int32_t row, std::string_view text) {
        const int64_t from = int64_t{row - 1} * w + at - 1;
        if (from < 0 || from + static_cast<int64_t>(text.size()) > static_cast<int64_t>(area.size()))
            return;
        std::memcpy(area.data() + from, text.data(), text.size());
    };
    put(rows - 1, name);
    put(rows, std::string(name.size(), '-'));
    if (ttl.freeLine() > rows - 1)
        ttl.setFreeLine(rows - 1);
    if (style::ssStyled())
        style::ssAddColumnText(name, static_cast<int16_t>((rows - 2) * w + at), static_cast<int16_t>(size));
}

constexpr std::string_view kWidthLineFormat = "(17H0 REPORT WIDTH IS,I4,34H IT EXCEEDS TERMINAL PRINT LINE OF,  I4)";
constexpr std::string_view kPanelPrompt = "+ TO PROCEED ENTER A PANEL WIDTH (40-130) OR 0 TO END=";

bool isWordProcessingHold(int16_t code)
{
    return code == 10 || code == 110;
}

std::span<char> asChars(std::span<std::byte> bytes)
{
    return {reinterpret_cast<char*>(bytes.data()), bytes.size()};
}

// What one layout attempt ends in.
enum class Outcome {
    restart,     // lay the report out again
    store,       // the layout stands: store the FORMAT text
    references,  // nothing to lay out: only the column references
    fail,        // message_ is issued with parameter_
    stop,        // the error byte stays set, no message (or the title block issued its own)
};

class FormatSetup {
public:
    void run();

private:
    Outcome attempt();
    Outcome layOutVerbs();
    Outcome widthCheck(int32_t w);
    Outcome squeezeOrAsk(int32_t w, bool atSplit = false);
    Outcome askPanelWidth(int32_t w);
    Outcome panels(int32_t w);
    Outcome fail(int32_t message, int32_t parameter = 0)
    {
        message_ = message;
        parameter_ = parameter;
        return Outcome::fail;
    }
    bool placeSortColumn(int32_t k, int32_t verb, int32_t lastSortOfVerb);
    Outcome placeDisplayColumn(int32_t c);
    Outcome afterDisplaySplit(int32_t c);
    void acrossStart(bool across);
    void openAcrossGroup(int32_t first, int32_t last);
    void closeGroup(int32_t first, int32_t last, bool lastVerb, bool acrossHere);
    void rowTotals();
    int32_t settingSplit() const;
    void issue();
    void translateReferences();
    void finish();

    ColumnPosition position() const
    {
        return {ttl_.currentColumn(), pag_.reportWidth(), pag_.columnGap(), pag_.fixedWidth()};
    }
    void keep(const ColumnPosition& at)
    {
        ttl_.setCurrentColumn(at.currentColumn);
        pag_.setReportWidth(at.reportWidth);
    }
    bool styled() const { return style::ssStyled(); }
    int32_t sortColumns() const { return std::clamp(brk_.sortKeyCount(), 0, BRKBLK::kMaxSortKeys); }
    int32_t displayColumns() const { return std::clamp<int32_t>(hold_.dataColumnCount(), 0, HOLDBLK::kMaxColumns); }

    PAGCNT pag_ = engineBlock<PAGCNT>();
    SETPAR par_ = engineBlock<SETPAR>();
    BRKBLK brk_ = engineBlock<BRKBLK>();
    HOLDBLK hold_ = engineBlock<HOLDBLK>();
    ACRBLK acr_ = engineBlock<ACRBLK>();
    TTLARE ttl_ = engineBlock<TTLARE>();
    REQSTS reqsts_ = engineBlock<REQSTS>();
    ROWVAL row_ = engineBlock<ROWVAL>();
    FLDTAB fld_ = engineBlock<FLDTAB>();
    FormatText text_{asChars(engineBlock<FORVAL>().forLists()).first(kFormatWorkLength)};

    int16_t holdCode_ = 0;
    int32_t printWidth_ = 0;
    int32_t attempt_ = -1;
    // The column gap an attempt starts with: 2, or 1 after the squeeze retry. The narrower gap
    // under ACROSS columns lasts for the rest of one attempt only.
    int32_t attemptGap_ = 2;
    int32_t split_ = 0;
    bool widthReached_ = false;
    int32_t message_ = 0;
    int32_t parameter_ = 0;
    ColumnCounters counters_;
    int32_t nextSort_ = 1;
    int32_t nextDisplay_ = 1;
    int32_t rowTotalWidth_ = 0;
    std::string gapPiece_;
    // Where the printed columns begin in the report line (the index of the character in the
    // line handed to the panel writer, whose first is the carriage control): panels are cut there.
    std::vector<int32_t> columnStarts_;
};

void FormatSetup::run()
{
    // A new layout: the panels of the last one no longer apply.
    setPanelColumnStarts({});
    // 1. The style sheet first; a sheet that cannot be used ends the call at once.
    if (styled()) {
        style::ssActivate();
        if (reqsts_.messageNumber() != 0) {
            reqsts_.setErrorByte(1);
            engineBlock<SSPAGEBLOCK>().setActive(0);
            return;
        }
    }
    // 2. A report held as a word-processing text is laid out like a printed one.
    holdCode_ = hold_.holdFormatCode();
    if (isWordProcessingHold(holdCode_))
        hold_.setHoldFormatCode(0);

    // 3. Clear. A long text or a panel buffer still held from an earlier call goes back to the
    // pool first: clearing its words alone would lose it.
    par_.setReportWidth(0);
    pag_.setReportWidth(0);
    if (pag_.longFormatSize() > 0)
        rtPoolFree(pag_.longFormatSize(), pag_.longFormatOffset());
    if (pag_.panelBufferSize() > 0)
        rtPoolFree(pag_.panelBufferSize(), pag_.panelBufferOffset());
    pag_.setLongFormatSize(0);
    pag_.setLongFormatOffset(0);
    pag_.setPanelBufferSize(0);
    pag_.setPanelBufferOffset(0);
    pag_.setPanelCount(0);
    pag_.setPanelPass(0);
    brk_.setDeepestBreakLevel(std::max({brk_.pageBreakLevel(), brk_.subTotalLevel(), brk_.summarizeLevel()}));

    // 4. Line width.
    const int32_t lineWidth = par_.headingTextWidth();
    par_.setTerminalWidth(par_.panelWidth() > 0 ? par_.panelWidth() : lineWidth);
    printWidth_ = (styled() || par_.offlineState() == 1) ? lineWidth : par_.terminalWidth();
    ttl_.setHeadingLineWidth(printWidth_);

    // 5. Title records: a re-output takes the saved copy back, any other kind saves them.
    const int16_t kind = engineBlock<OUTKND>().outputKind();
    auto saved = engineBlock<SMLBUF>().headingSaveCopy();
    auto area = ttl_.headingArea();
    if (kind == OUTKND::kFile || kind == kReferenceFileKind)
        std::copy(saved.begin(), saved.end(), area.begin());
    else
        std::copy(area.begin(), area.end(), saved.begin());
    if (reqsts_.messageNumber() == msg::kMatrixFull) {
        reqsts_.setErrorByte(1);
        finish();
        return;
    }
    const bool noReferences = engineBlock<RETSTA>().columnReferenceHead() == 0;
    if ((kind == kReferenceKind || kind == kReferenceFileKind) && noReferences) {
        translateReferences();
        finish();
        return;
    }
    // The list goes to LINBUF; what lies behind it reads as the end of the list.
    auto titles = engineBlock<LINBUF>().titleList();
    std::fill(titles.begin(), titles.end(), std::byte{0xFF});
    std::copy(area.begin(), area.end(), titles.begin());
    pag_.setColumnGap(2);
    attemptGap_ = 2;

    Outcome outcome = Outcome::restart;
    while (outcome == Outcome::restart)
        outcome = attempt();

    if (outcome == Outcome::store) {
        // 15. The text is stored; a text the buffer could not hold has no room either.
        const int32_t status =
            text_.overflowed() ? msg::kNoLayoutSpace : storeDetailFormat(text_.buffer(), text_.position() - 1);
        if (status != 0) {
            message_ = status;
            outcome = Outcome::fail;
        } else {
            setPanelColumnStarts(columnStarts_);
            outcome = Outcome::references;
        }
    }
    if (outcome == Outcome::references)
        translateReferences();
    else if (outcome == Outcome::fail)
        issue();
    finish();
}

Outcome FormatSetup::attempt()
{
    // 7. Attempt start.
    ++attempt_;
    pag_.setColumnGap(attemptGap_);
    if (styled())
        style::ssClearColumns();
    text_.blank();
    int32_t split = brk_.panelSplit();
    if (split > 256) {
        split = 256 - split;
        brk_.setPanelSplit(split);
    }
    // Without a split of its own the request takes the one the BYPANEL setting asks for. It
    // is worked out afresh for every request and never kept in the block, so that a later
    // request laid out with BYPANEL OFF has no fixed part.
    if (split == 0)
        split = settingSplit();
    split_ = split;
    pag_.setOverTitleWidth(0);
    pag_.setAcrossFieldWidth(0);
    pag_.setOverFieldWidth(0);
    pag_.setFixedWidth(0);
    // The group width grows column by column; what an earlier attempt or request left in it
    // must not count again.
    pag_.setAcrossGroupWidth(0);
    auto headingArea = ttl_.headingArea();
    std::fill(headingArea.begin(), headingArea.end(), std::byte{' '});
    counters_ = {};
    nextSort_ = 1;
    nextDisplay_ = 1;
    rowTotalWidth_ = 0;
    columnStarts_.clear();
    row_.setColumnMap(1, 1);
    ttl_.setCurrentColumn(2);
    ttl_.setSplitFlag(0);
    ttl_.setFreeLine(5);
    ttl_.setPreviousFreeLine(5);
    ttl_.setTitleRows(6);
    pag_.setReportWidth(2);

    // 8. Nothing to lay out.
    const bool across = acr_.acrossLevels() > 0;
    if (displayColumns() == 0)
        return Outcome::references;
    if (hold_.holdFormatCode() != 0 && !across && acr_.holdSortColumn() == 0 &&
        engineBlock<RETSTA>().columnReferenceHead() == 0)
        return Outcome::references;

    // 9. Start.
    gapPiece_ = makeGapPiece(pag_.columnGap());
    par_.setGapPiece(gapPiece_);
    text_.start();
    pag_.setAcrossStart(2);

    const Outcome verbs = layOutVerbs();
    if (verbs != Outcome::store)
        return verbs;

    // 11. Row totals and the text end.
    rowTotals();
    text_.put(")");

    // 12. Report width.
    if (hold_.holdFormatCode() > 0)
        return Outcome::store;
    const int32_t n = acrossValueCount();
    const bool over = hold_.overCount() != 0;
    const int32_t fixed = pag_.fixedWidth();
    int32_t w = 0;
    if (!across && !over)
        w = pag_.reportWidth() - fixed;
    else if (across && !over)
        w = pag_.acrossStart() + rowTotalWidth_ + n * pag_.acrossGroupWidth() - fixed;
    else if (across)
        w = n * pag_.acrossGroupWidth() + pag_.overTitleWidth() + pag_.reportWidth() - fixed;
    else
        w = pag_.acrossGroupWidth() + pag_.reportWidth() - fixed + pag_.overTitleWidth();
    w = std::max(w, fixed);
    pag_.setPrintAcrossGroupWidth(pag_.acrossGroupWidth());
    // The ACROSS value line moves on by one group per value: the skip after a value text of
    // the ACROSS field's width is what is left of the group.
    pag_.setAcrossSpacing(across && !over ? std::max(0, pag_.acrossGroupWidth() - pag_.acrossFieldWidth()) : 0);
    pag_.setAcrossColumnWidth(0);
    if (across && !over && pag_.acrossGroupWidth() > 0)
        for (int32_t v = 0; v < n; ++v)
            columnStarts_.push_back(pag_.acrossStart() + v * pag_.acrossGroupWidth());
    if (over)
        pag_.setAcrossGroupWidth(0);
    pag_.setReportWidth(w);
    widthReached_ = true;
    return widthCheck(w);
}

Outcome FormatSetup::layOutVerbs()
{
    const bool across = acr_.acrossLevels() > 0;
    const int32_t verbs = std::clamp<int32_t>(hold_.verbLevelCount(), 0, HOLDBLK::kMaxVerbLevels);
    // The first column that starts an OVER line decides which verb command is laid out OVER.
    const int32_t firstLineStart = FIRSTB(HOLDBLK::kMaxColumns, hold_.lineStartBits());
    for (int32_t g = 1; g <= verbs; ++g) {
        const bool lastVerb = g == verbs;
        // 10.1 Sort columns of g.
        const int32_t lastSort = std::min<int32_t>(brk_.verbSortCount(g), sortColumns());
        for (int32_t k = nextSort_; k <= lastSort; ++k) {
            const bool printed = placeSortColumn(k, g, lastSort);
            // The title block has issued its message and set the error byte.
            if (reqsts_.errorByte() != 0)
                return Outcome::stop;
            if (printed && k == split_) {
                if (pag_.reportWidth() > printWidth_ && par_.panelWidth() == 0)
                    return squeezeOrAsk(pag_.reportWidth(), true);
                pag_.setFixedWidth(pag_.reportWidth());
                ttl_.setCurrentColumn(4);
                text_.skip(2);
                text_.setLastGap(text_.position() - 1);
                text_.skip(2);
                pag_.setReportWidth(pag_.reportWidth() + 4);
            }
        }
        nextSort_ = std::max(nextSort_, lastSort + 1);

        // 10.2 ACROSS start.
        if (across ? (g == 1 || lastVerb) : g == 1) {
            if (across) {
                const int32_t columns = displayColumns() * acrossValueCount();
                if (columns > kMaxAcrossColumns)
                    return fail(msg::kTooManyAcrossColumns, columns);
            }
            acrossStart(across);
        }

        // 10.3 Group.
        const int32_t first = nextDisplay_;
        const int32_t last = std::min<int32_t>(hold_.lastColumnOfVerb(g), displayColumns());
        const bool over = hold_.overCount() != 0 && firstLineStart >= first && firstLineStart <= last;
        const bool acrossHere = across && lastVerb;
        text_.advance(over ? 5 : 4);
        if (!over)
            text_.put("(");
        if (acrossHere) {
            // The repeat count of the group: the number of ACROSS values.
            const int32_t countAt = pag_.acrossFormatPosition();
            if (countAt > 0 && countAt + 3 <= kFormatWorkLength)
                QPADD(text_.buffer().subspan(static_cast<size_t>(countAt - 1), 4), acrossValueCount());
            openAcrossGroup(first, last);
        }

        // 10.4 / 10.5 The display columns of g.
        if (over) {
            if (packedOverWord() > 0)
                layOutPackedOverColumns(first, last, sortColumns(), text_, counters_);
            else
                layOutOverColumns(first, last, sortColumns(), text_, counters_);
        } else {
            for (int32_t c = first; c <= last; ++c) {
                const Outcome placed = placeDisplayColumn(c);
                if (placed != Outcome::store)
                    return placed;
            }
        }
        nextDisplay_ = std::max(nextDisplay_, last + 1);

        // 10.6 Group end.
        closeGroup(first, last, lastVerb, acrossHere);
    }
    return Outcome::store;
}

bool FormatSetup::placeSortColumn(int32_t k, int32_t verb, int32_t lastSortOfVerb)
{
    ++counters_.ordinal;
    row_.setColumnMap(k, counters_.ordinal);
    const bool internalKey = hold_.verbKind(verb) == kDetailVerb && k == lastSortOfVerb;
    if (brk_.keyOrder(k) >= 2 || internalKey) {
        ++counters_.notPrinted;
        text_.advance(5);
        return false;
    }
    if (styled())
        style::ssAddFieldColumn(static_cast<int16_t>(k), counters_.ordinal, counters_.notPrinted);
    ColumnPosition at = position();
    applyPositionCode(text_, brk_.keyInPosition(k), kTabPiece, at);
    keep(at);
    columnStarts_.push_back(pag_.reportWidth());
    int32_t titleWidth = 0;
    placeColumnTitle(kSortTitle, static_cast<int16_t>(k), titleWidth, pag_.columnGap());
    if (reqsts_.errorByte() != 0)
        return true;
    const FLDTAB::Field field = fld_.field(brk_.keyField(k));
    const int32_t excess = std::max(0, titleWidth - field.displayLength());
    const bool alpha = field.dataType() == kAlphanumeric;
    pag_.setReportWidth(pag_.reportWidth() + excess);
    // A title wider than the value right-aligns a number under it and leaves text left-aligned.
    if (excess > 0 && !alpha)
        text_.skip(excess);
    text_.descriptor(field.formatText());
    if (excess > 0 && alpha) {
        text_.put(",");
        text_.skip(excess);
    }
    text_.gap(gapPiece_);
    pag_.setReportWidth(pag_.reportWidth() + field.displayLength() + pag_.columnGap());
    return true;
}

void FormatSetup::acrossStart(bool across)
{
    if (across) {
        int32_t code = static_cast<int16_t>(acr_.inPosition() & 0xFFFF);
        if (code == 0)
            code = brk_.columnInPosition(1);
        if (isAbsolutePosition(code)) {
            ColumnPosition at = position();
            applyPositionCode(text_, code, kTabPiece, at);
            keep(at);
            pag_.setAcrossStart(std::min(pag_.reportWidth(), ttl_.currentColumn() + pag_.fixedWidth()));
        } else {
            pag_.setAcrossStart(pag_.reportWidth());
        }
    } else {
        pag_.setAcrossStart(pag_.reportWidth());
    }
    pag_.setAcrossFormatPosition(text_.position());
}

void FormatSetup::openAcrossGroup(int32_t first, int32_t last)
{
    int32_t widest = 0;
    const int32_t levels = std::clamp(acr_.acrossLevels(), 0, ACRBLK::kMaxLevels);
    for (int32_t n = 1; n <= levels; ++n)
        widest = std::max<int32_t>(widest, fld_.field(acr_.levelField(n)).displayLength());
    pag_.setAcrossFieldWidth(widest);
    for (int32_t n = 1; n <= levels; ++n)
        moveAcrossTitle(static_cast<int16_t>(n));
    if (last - first + 1 > 1) {
        gapPiece_ = makeGapPiece(1);
        par_.setGapPiece(gapPiece_);
        if (hold_.overCount() == 0)
            pag_.setColumnGap(1);
    }
}

Outcome FormatSetup::placeDisplayColumn(int32_t c)
{
    const bool across = acr_.acrossLevels() > 0;
    ++counters_.ordinal;
    row_.setColumnMap(sortColumns() + c, counters_.ordinal);
    if (hold_.columnNoPrint(c)) {
        ++counters_.notPrinted;
        text_.notPrinted();
        return afterDisplaySplit(c);
    }
    if (styled())
        style::ssAddAcrossColumn(static_cast<int16_t>(c), counters_.ordinal, counters_.notPrinted);
    const int32_t code = brk_.columnInPosition(c);
    if (code > 0 && (!across || isRelativePosition(code))) {
        ColumnPosition at = position();
        applyPositionCode(text_, code, kTabPiece, at);
        keep(at);
        pag_.setAcrossStart(std::min(pag_.acrossStart(), ttl_.currentColumn() + pag_.fixedWidth()));
        if (isRelativePosition(code))
            pag_.setAcrossGroupWidth(pag_.acrossGroupWidth() + code - kRelativePosition - pag_.columnGap());
    }
    // Under ACROSS values the groups are kept whole (step 12 adds their starts).
    if (!across)
        columnStarts_.push_back(pag_.reportWidth());
    int32_t titleWidth = 0;
    placeColumnTitle(kDisplayTitle, static_cast<int16_t>(c), titleWidth, pag_.columnGap());
    if (reqsts_.errorByte() != 0)
        return Outcome::stop;

    const FLDTAB::Field field = fld_.field(hold_.columnField(c));
    const int32_t gap = pag_.columnGap();
    auto grow = [this](int32_t by) {
        pag_.setReportWidth(pag_.reportWidth() + by);
        pag_.setAcrossGroupWidth(pag_.acrossGroupWidth() + by);
    };
    int32_t trailing = 0;
    if (hold_.columnOperator(c) >= kPercentPrefix) {
        const int32_t excess = std::max(0, titleWidth - kPercentWidth);
        if (excess > 0) {
            grow(excess);
            text_.skip(excess);
        }
        text_.descriptor(kPercentDescriptor);
        grow(gap + kPercentWidth);
    } else {
        const int32_t excess = std::max(0, titleWidth - field.displayLength());
        const bool leftAligned = field.dataType() == kAlphanumeric || field.alignsLikeAlphanumeric();
        if (excess > 0) {
            grow(excess);
            if (leftAligned)
                trailing = excess;
            else
                text_.skip(excess);
        }
        text_.descriptor(field.formatText());
        const int32_t w = field.displayLength() + gap;
        if (code > 0 && pag_.reportWidth() > code) {
            pag_.setReportWidth(std::max(pag_.reportWidth(), code + w));
            if (across)
                pag_.setAcrossGroupWidth(pag_.acrossGroupWidth() + w);
            else
                pag_.setAcrossGroupWidth(std::max(pag_.acrossGroupWidth(), code + w));
        } else {
            grow(w);
        }
    }
    if (trailing > 0) {
        text_.put(",");
        text_.skip(trailing);
    }
    if (gap != 0)
        text_.gap(gapPiece_);
    return afterDisplaySplit(c);
}

Outcome FormatSetup::afterDisplaySplit(int32_t c)
{
    if (split_ >= 0 || -split_ != c)
        return Outcome::store;
    pag_.setFixedWidth(pag_.reportWidth());
    ttl_.setCurrentColumn(2);
    if (pag_.fixedWidth() > printWidth_ && par_.panelWidth() == 0)
        return squeezeOrAsk(pag_.reportWidth(), true);
    text_.setLastGap(text_.position() - 1);
    text_.skip(2);
    pag_.setReportWidth(pag_.reportWidth() + 2);
    brk_.setPanelSplit(256 + c);
    return Outcome::store;
}

void FormatSetup::closeGroup(int32_t first, int32_t last, bool lastVerb, bool acrossHere)
{
    // The last printed display column of the command and its position code.
    int32_t lastCode = 0;
    for (int32_t c = last; c >= first; --c)
        if (!hold_.columnNoPrint(c)) {
            lastCode = brk_.columnInPosition(c);
            break;
        }
    const bool relative = isRelativePosition(lastCode);
    const int32_t n = relative ? lastCode - kRelativePosition : 0;
    if (acrossHere) {
        if (last - first + 1 > 1 && attempt_ == 0) {
            text_.gap(gapPiece_);
            pag_.setReportWidth(pag_.reportWidth() + pag_.columnGap());
            pag_.setAcrossGroupWidth(pag_.acrossGroupWidth() + pag_.columnGap());
        }
        int32_t spacing = pag_.columnGap() == 1 ? 1 : 2;
        if (relative)
            spacing = n;
        const int32_t wanted = pag_.acrossFieldWidth() + spacing;
        if (wanted > pag_.acrossGroupWidth()) {
            text_.skip(wanted - pag_.acrossGroupWidth());
            pag_.setAcrossGroupWidth(wanted);
        }
    } else if (lastVerb) {
        text_.setPosition(std::max(1, text_.position() - 5));
        pag_.setReportWidth(pag_.reportWidth() - pag_.columnGap());
        pag_.setAcrossGroupWidth(pag_.acrossGroupWidth() - pag_.columnGap());
    }
    if (acr_.acrossLevels() > 0 && relative && n < pag_.columnGap()) {
        text_.setPosition(text_.lastGap());
        pag_.setColumnGap(n);
    }
    text_.put(")");
}

void FormatSetup::rowTotals()
{
    const int32_t count = std::max<int32_t>(hold_.rowTotalColumns(), 0);
    if (count == 0 || hold_.overCount() != 0 || (count == 1 && acrossValueCount() == 1))
        return;
    const int32_t before = pag_.reportWidth();
    // Where the row-total columns start in the title rows: after the ACROSS groups, or where the
    // next title would go.
    int32_t column = acr_.acrossLevels() > 0 ? pag_.acrossStart() + acrossValueCount() * pag_.acrossGroupWidth()
                                             : ttl_.currentColumn() - pag_.columnGap();
    for (int32_t k = 1; k <= count; ++k) {
        const int32_t c = displayColumns() + k;
        const FLDTAB::Field field = fld_.field(hold_.columnField(c));
        text_.put(",");
        text_.gap(gapPiece_);
        ColumnPosition at = position();
        applyPositionCode(text_, brk_.columnInPosition(c), kTabPiece, at);
        keep(at);
        const auto name = field.name();
        const auto nameLength = static_cast<int32_t>(name.find_last_not_of(' ') + 1);
        const int32_t excess = std::max(0, nameLength - field.displayLength());
        if (excess > 0) {
            text_.skip(excess);
            text_.put(",");
        }
        text_.descriptor(field.formatText());
        pag_.setReportWidth(pag_.reportWidth() + field.displayLength() + pag_.columnGap() + excess);
        column += pag_.columnGap();
        columnStarts_.push_back(column);
        placeRowTotalTitle(column, name.substr(0, static_cast<size_t>(nameLength)), field.displayLength() + excess);
        column += field.displayLength() + excess;
    }
    rowTotalWidth_ = pag_.reportWidth() - before;
}

Outcome FormatSetup::widthCheck(int32_t w)
{
    // 13.1 - 13.3.
    if (par_.panelWidth() > 0 && w <= par_.panelWidth())
        return Outcome::store;
    if (styled()) {
        if (w <= ttl_.headingLineWidth())
            return Outcome::store;
        if (attempt_ == 0) {
            ttl_.setHeadingLineWidth(w);
            return Outcome::restart;
        }
        return fail(msg::kReportTooWide, w);
    }
    if (par_.panelWidth() == 0 && w <= printWidth_)
        return Outcome::store;
    if (par_.panelWidth() == 0)
        return squeezeOrAsk(w);
    return panels(w);
}

Outcome FormatSetup::squeezeOrAsk(int32_t w, bool atSplit)
{
    // 13.4 One blank between columns may make the report fit; at a panel split only while the
    // gap is still 2.
    if (attempt_ == 0 && (!atSplit || pag_.columnGap() == 2)) {
        attemptGap_ = 1;
        return Outcome::restart;
    }
    reqsts_.setErrorByte(1);
    if (par_.batch() != 0)
        return fail(msg::kReportTooWide, w);
    return askPanelWidth(w);
}

Outcome FormatSetup::askPanelWidth(int32_t w)
{
    // 13.5 The width line once, then the prompt until the answer is usable.
    const std::array<FormatValue, 2> values{w, printWidth_};
    rtFormatPut(kWidthLineFormat, values);
    for (;;) {
        rtPutText(kPanelPrompt);
        const std::optional<std::string> answer = rtReadAnswer();
        if (!answer || answer->find_first_not_of(' ') == std::string::npos)
            return fail(msg::kReportTooWide, w);
        const size_t from = answer->find_first_not_of(' ');
        reqsts_.setCurrentWord(std::string_view(*answer).substr(from));
        const std::string_view token = reqsts_.word();
        int32_t number = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
        if (error != std::errc{} || end != token.data() + token.size())
            continue;
        if (number == 0)
            return Outcome::stop;
        if (number < 40 || number > 130)
            continue;
        par_.setPanelWidth(number);
        return panels(w);
    }
}

Outcome FormatSetup::panels(int32_t w)
{
    // 13.6 Panels of the panel width.
    reqsts_.setErrorByte(0);
    const int32_t lineWidth = par_.headingTextWidth();
    if (pag_.panelPass() == 0) {
        pag_.setPanelPass(1);
        if (w > lineWidth) {
            ttl_.setHeadingLineWidth(w);
            return Outcome::restart;
        }
    }
    const int32_t panelWidth = par_.panelWidth();
    const int32_t count = (w - 1) / panelWidth + 1;
    // The panel count is checked before the buffer is taken, so that a refused report keeps
    // no buffer.
    if (count > kMaxPanels)
        return fail(msg::kTooManyPanels, w);
    const int32_t lines = std::max({par_.linesPerPage(1), par_.linesPerPage(2), 1});
    const int32_t size = lines * (w - panelWidth + 2);
    PoolOffset offset = 0;
    std::byte* buffer = size > 0 ? rtPoolTake(size, offset) : nullptr;
    if (buffer == nullptr) {
        pag_.setLongFormatSize(0);
        return fail(msg::kNoLayoutSpace);
    }
    std::memset(buffer, ' ', static_cast<size_t>(size));
    pag_.setPanelBufferSize(size);
    pag_.setPanelBufferOffset(offset);
    pag_.setPanelCount(count);
    pag_.setPanelPass(0);
    pag_.setPanelRecordBuffer(1, offset);
    pag_.setPanelRecordOne(1, 1);
    for (int32_t r = 1; r <= kMaxPanels; ++r)
        pag_.setPanelRecordWidth(r, panelWidth);
    return Outcome::store;
}

int32_t FormatSetup::settingSplit() const
{
    // BYPANEL = ON repeats every printed sort column on each panel, BYPANEL = n the first n
    // printed ones (more than there are: all of them); OFF and 0 repeat none. A report that is
    // not laid out in panels has no fixed part: its lines print whole.
    if (par_.panelWidth() <= 0)
        return 0;
    const std::optional<std::string> setting = settingValue("BYPANEL");
    if (!setting || *setting == "OFF")
        return 0;
    int32_t wanted = 0;
    if (*setting == "ON") {
        wanted = BRKBLK::kMaxSortKeys;
    } else {
        const auto [end, error] = std::from_chars(setting->data(), setting->data() + setting->size(), wanted);
        if (error != std::errc{} || end != setting->data() + setting->size() || wanted <= 0)
            return 0;
    }
    // The printed sort columns, in the order the layout places them (10.1).
    int32_t split = 0;
    int32_t printed = 0;
    int32_t next = 1;
    const int32_t verbs = std::clamp<int32_t>(hold_.verbLevelCount(), 0, HOLDBLK::kMaxVerbLevels);
    for (int32_t g = 1; g <= verbs && printed < wanted; ++g) {
        const int32_t lastSort = std::min<int32_t>(brk_.verbSortCount(g), sortColumns());
        for (int32_t k = next; k <= lastSort && printed < wanted; ++k) {
            const bool internalKey = hold_.verbKind(g) == kDetailVerb && k == lastSort;
            if (brk_.keyOrder(k) >= 2 || internalKey)
                continue;
            ++printed;
            split = k;
        }
        next = std::max(next, lastSort + 1);
    }
    return split;
}

void FormatSetup::issue()
{
    // 14. The message, with the width or the column count as a 4-character number image.
    reqsts_.setMessageNumber(message_);
    std::string insert;
    if (message_ == msg::kReportTooWide || message_ == msg::kTooManyPanels || message_ == msg::kTooManyAcrossColumns) {
        std::array<char, 4> image{};
        QPADD(image, parameter_);
        reqsts_.setCurrentWord(std::string_view(image.data(), image.size()));
        insert.assign(image.data(), image.size());
    }
    rtMessage(message_, insert);
    reqsts_.setErrorByte(1);
}

void FormatSetup::translateReferences()
{
    // 16. A column reference by display column number becomes its locator's offset in the row.
    auto refs = engineBlock<RETSTA>();
    if (engineBlock<OUTKND>().outputKind() == OUTKND::kFile)
        return;
    int32_t e = refs.columnReferenceHead();
    // A chain that runs in a circle stops after every entry has been seen once.
    for (int32_t seen = 0; e > 0 && e <= RETSTA::kMaxColumnReferences && seen < RETSTA::kMaxColumnReferences; ++seen) {
        const int32_t c = refs.referenceColumn(e);
        const int32_t map = row_.columnMap(sortColumns() + c);
        refs.setReferenceColumn(e, static_cast<int16_t>((map - 1) * 4));
        e = refs.referenceNext(e);
    }
}

void FormatSetup::finish()
{
    // 17. The output line width in effect and the HOLD code.
    par_.setReportWidth(widthReached_ ? pag_.reportWidth() : 0);
    // Heading and footing texts are centred over the report, and the column titles' underline
    // spans it: the page counters' heading line width is the report width.
    if (widthReached_)
        pag_.setHeadingLineWidth(pag_.reportWidth());
    if (isWordProcessingHold(holdCode_))
        hold_.setHoldFormatCode(holdCode_);
}

}  // namespace
}  // namespace zolva::engine::output

extern "C" {

void FORSET()
{
    zolva::engine::output::FormatSetup setup;
    setup.run();
}

}  // extern "C"
