// RECAP and COMPUTE lines written at the breaks of the print pass.
#include "engine/output/recap_lines.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/value_locator.h"
#include "engine/output/level_totals.h"
#include "engine/output/line_format.h"
#include "engine/output/page_emission.h"
#include "engine/output/styled_hooks.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/row_format.h"
#include "platform/engine/root_fields.h"

namespace zolva::engine::output {

namespace {

// Works out the RECAP fields for a run of break levels and, where the conditions allow, writes one
// label line per field. For each field RCPLIN clears the value cell in the record buffer,
// evaluates the field under the level's total set, then tests its WHEN condition. buildLabel reads
// the same cell back to format the value, so it must run after the evaluation. The line counts
// live in the shared PAGCNT block, and pageTest relies on countLine having raised them first.
constexpr std::string_view kStarLabel = "  ** ";
constexpr size_t kLabelArea = 130;
constexpr int32_t kShortestName = 12;

void countLine(bool ofGroup = false)
{
    PAGCNT pag = engineBlock<PAGCNT>();
    pag.setLinesOnPage(pag.linesOnPage() + 1);
    if (ofGroup)
        pag.setGroupLines(pag.groupLines() + 1);
}

// RECAP lines may run into the lines the print pass reserved below the page capacity.
void pageTest()
{
    // With a capacity of 50 and a RECAP level of 3, the break comes when the count reaches 56.
    // Styled output never breaks here.
    const PAGCNT pag = engineBlock<PAGCNT>();
    if (!style::ssStyled() && pag.linesOnPage() > pag.pageCapacity() + recapLevel() + 2)
        PAGBRK();
}

// The computed field's value cell in the record buffer, cleared to the empty value of its type.
void clearValueCell(const FLDTAB::Field& field)
{
    FORVAL recbuf = engineBlock<FORVAL>();
    const int16_t type = field.dataType();
    if (type == 4) {
        auto cell = recbuf.bytes(field.valueOffset(), std::max<int32_t>(field.internalLength(), 1));
        std::fill(cell.begin(), cell.end(), std::byte{0});
        // The sign sits in the last byte, so a 4-byte cell becomes 00 00 00 0C; all zero bytes
        // would carry no sign.
        if (!cell.empty())
            cell.back() = std::byte{0x0C};  // packed +0
        return;
    }
    // Types above 4 get width 0, so their cells keep what they held.
    const int32_t width = type == 3 ? 8 : (type < 3 ? 4 : 0);
    recbuf.zeroBytes(field.valueOffset(), width);
}

// The label area of one printed RECAP value: "  ** ", the field's name and the value.
int32_t buildLabel(std::string& label, int32_t fieldNumber)
{
    const FLDTAB::Field field = engineBlock<FLDTAB>().field(fieldNumber);
    const PAGCNT pag = engineBlock<PAGCNT>();
    std::span<char> nameArea(label.data() + kStarLabel.size(), label.size() - kStarLabel.size());
    const int32_t nameLength = std::max(rtFieldName(fieldNumber, nameArea), kShortestName);
    // start is a column counted from 1. A 12-character name fills columns 6 to 17 after the star
    // label, which puts the value at 19 with one blank between.
    int32_t start = nameLength + 7;
    if (start < pag.acrossStart())
        start = std::max(start, pag.acrossStart() - pag.fixedWidth() + 1);
    // Without this exit the size of the span below could wrap around; the line then goes out at
    // full length without its value.
    if (start > static_cast<int32_t>(label.size()))
        return static_cast<int32_t>(label.size());
    const std::string format = "(" + std::string(field.formatText()) + ")";
    const FORVAL recbuf = engineBlock<FORVAL>();
    const auto cell = recbuf.bytes(field.valueOffset(), std::max<int32_t>(field.internalLength(), 1));
    const ValueLocator value[] = {withTag(makeLocator(rtLoc(cell.data())), field.dataType(), field.internalLength())};
    std::span<char> at(label.data() + start - 1, label.size() - static_cast<size_t>(start - 1));
    const FormatResult r = rtFormatRow(format, std::span<const ValueLocator>(value), at);
    // Gives the last column written: start 19 and 8 characters give 26.
    return start + r.length - 1;
}

}  // namespace

void RCPLIN(std::span<char> line)
{
    const BRKBLK brk = engineBlock<BRKBLK>();
    const PAGCNT pag = engineBlock<PAGCNT>();
    const int32_t top = recapLevel();
    const int32_t footing = std::max<int32_t>(pag.footingLevel(), 1);
    const int32_t subfoot = brk.deepestSubfoot();
    const bool tableLevel = top == totalLevels() + 1;
    const bool possible = subfoot < top;
    const bool printing = possible && !(tableLevel && brk.tableFootingEntry() != 0);
    std::string label(kLabelArea, ' ');
    bool firstOfCall = true;
    for (int32_t lev = top; lev >= footing; --lev) {
        if (possible) {
            // Counted for each level visited, even one that has no RECAP entry.
            countLine();
            label.assign(kLabelArea, ' ');
            if (!(style::ssStyled() && style::ssPass() == 2))
                label.replace(0, kStarLabel.size(), kStarLabel);
        }
        int32_t levelLines = 0;
        int32_t lastWhen = 1;
        bool firstOfLevel = true;
        const int32_t set = totalSetStart(lev);
        for (int32_t n = 1; n <= std::min<int32_t>(brk.recapCount(), 7); ++n) {
            const BRKBLK::LevelEntry entry = brk.recapEntry(n);
            if (entry.level() != lev)
                continue;
            for (int32_t f = entry.first(); f < entry.first() + entry.count(); ++f) {
                const FLDTAB::Field field = engineBlock<FLDTAB>().field(f);
                // Cleared before each evaluation because every level reuses the same cell.
                clearValueCell(field);
                runWithSetValues(set, [&] { evaluateComputedField(f); });
                // Comes after the evaluation, so the computed values are stored even when no line
                // is printed.
                if (!printing)
                    continue;
                lastWhen = WHNTST(5, lev, 2);
                if (lastWhen != 1)
                    continue;
                if (firstOfCall && !blankLineWaits())
                    style::sscblk(3);
                firstOfCall = false;
                if (firstOfLevel)
                    countLine();
                firstOfLevel = false;
                // Every RECAP line carries the star label, not only a level's first.
                label.assign(kLabelArea, ' ');
                if (!(style::ssStyled() && style::ssPass() == 2))
                    label.replace(0, kStarLabel.size(), kStarLabel);
                if (style::ssStyled() && style::ssPass() == 2) {
                    style::ssStarLabelLine(static_cast<int16_t>(f), field.name(), label, line, lev);
                } else {
                    const int32_t length = buildLabel(label, f);
                    // A page break still waiting must go out before this line, or the line would
                    // land on the old page.
                    writeWaitingBreak();
                    style::SSTBPN(length, std::string_view(label.data(), static_cast<size_t>(length)));
                }
                ++levelLines;
                label.assign(kLabelArea, ' ');
                // Only value lines raise the group count. Two values printed at one level add 5 to
                // the page count here (1 for the level, 1 before the first value, 2 for the
                // values, 1 at the close) but 2 to the group count.
                countLine(true);
                pageTest();
            }
        }
        // lastWhen holds the result for the last field tested, so a level whose last field fails
        // its condition gets no closing line, even after printing others.
        if (levelLines > 0 && lastWhen == 1) {
            if (!blankLineWaits())
                style::sscblk(3);
            countLine();
            pageTest();
        }
    }
}

}  // namespace zolva::engine::output
