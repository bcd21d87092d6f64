// The styled writers the report phases call: while the style page block is
// inactive the plain engine's lines (or nothing where the plain pass does the
// work itself), while it is active the styled print pass's writers.
#include "engine/output/styled_hooks.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/value_locator.h"
#include "engine/output/level_totals.h"
#include "engine/output/page_emission.h"
#include "engine/style/checked_heap.h"
#include "engine/style/column_setup.h"
#include "engine/style/driver_table.h"
#include "engine/style/print_pass.h"
#include "engine/style/styled_records.h"
#include "engine/library_frame.h"
#include "platform/engine/report_output.h"
#include "platform/engine/row_format.h"

namespace zolva::engine::style {

namespace {
SSPAGEBLOCK page()
{
    return blockOf<SSPAGEBLOCK>(ENGSLOTS);
}
// True only in the second pass of an active style block. Writers guarded by it print nothing while
// the first pass measures.
bool finalPass()
{
    return ssStyled() && ssPass() == 2;
}
}  // namespace

bool ssStyled()
{
    return blockOf<SSPAGEBLOCK>(ENGSLOTS).active() != 0;
}
// A pass of 0 means that no styled pass is running even though the block may be active; the
// formatted writes then make the plain line and register no cells.
int32_t ssPass()
{
    return blockOf<SSPAGEBLOCK>(ENGSLOTS).pass();
}

void ssTabPrint()
{
    if (ssStyled())
        ssStyledTabPrint();
}

// The plain line is made in any case and its result returned unchanged. In a styled pass the
// format is then matched against the finished text to find where each field lies, and those fields
// become the cells of the next line writer.
FormatResult ZVVB(std::span<const FormatValue> values, std::span<char> line, std::string_view format,
                  int16_t firstColumn, int16_t columnBase, int32_t elementCode)
{
    const FormatResult r = rtFormat(format, values, line);
    if (!ssStyled() || ssPass() == 0)
        return r;
    std::vector<FieldDescriptor> fields(values.size() * 2 + 16);
    // The reported length is held within the buffer, because the view below must not reach past it
    // and a failed format may report a length that is no valid count.
    const int32_t written = std::clamp<int32_t>(r.length, 0, static_cast<int32_t>(line.size()));
    const int32_t count = ssTextFields(format, written, fields);
    ssRegisterCells(std::span<const FieldDescriptor>(fields).first(static_cast<size_t>(count)),
                    std::string_view(line.data(), static_cast<size_t>(written)), firstColumn, columnBase, elementCode);
    return r;
}

// Makes the same cells as the overload for text values, but gets the field descriptors from the
// row formatter while it writes, so the finished text need not be searched for them.
FormatResult ZVVB(std::span<const ValueLocator> locators, std::span<char> line, std::string_view format,
                  int16_t firstColumn, int16_t columnBase, int32_t elementCode)
{
    if (!ssStyled() || ssPass() == 0)
        return rtFormatRow(format, locators, line);
    // The FORMAT is compiled once for the lines that share it; each line applies the image and
    // gets its field descriptors.
    static std::string compiledFormat;
    // The compiled image is shared by all calls and holds one format at a time, so a call with
    // another format replaces it.
    static std::vector<std::byte> image(kFormatImageBytes);
    static bool compiled = false;
    if (format != compiledFormat) {
        compiledFormat.assign(format);
        // A format that fails to compile is remembered as failed: the lines that share it go
        // through rtFormatRow and are not compiled again each time.
        compiled = rtFormatPrepare(2, format, image).status == FormatStatus::ok;
    }
    // Room for the descriptors: on the stack for the usual row, taken only for a wider one.
    std::array<FieldDescriptor, 160> room;
    std::vector<FieldDescriptor> more;
    std::span<FieldDescriptor> fields(room);
    // Two descriptors for each value and 16 spare: 72 locators need exactly 160 and fit the array,
    // 73 need 162 and take the vector.
    if (const size_t needed = locators.size() * 2 + 16; needed > room.size()) {
        more.resize(needed);
        fields = more;
    } else {
        fields = fields.first(needed);
        // The array is declared without initial values, so the part in use is reset before the
        // formatter fills it.
        std::fill(fields.begin(), fields.end(), FieldDescriptor{});
    }
    int32_t count = 0;
    const FormatResult r = compiled ? rtFormatApply(image, locators, line, fields, count)
                                    : rtFormatRow(format, locators, line, fields, count);
    const int32_t written = std::clamp<int32_t>(r.length, 0, static_cast<int32_t>(line.size()));
    // Both the descriptor count and the text length are clamped before the views are cut, so
    // neither can reach past its buffer.
    ssRegisterCells(std::span<const FieldDescriptor>(fields).first(
                        static_cast<size_t>(std::clamp<int32_t>(count, 0, static_cast<int32_t>(fields.size())))),
                    std::string_view(line.data(), static_cast<size_t>(written)), firstColumn, columnBase, elementCode);
    return r;
}

// Writes a row's values, first making the page break that was put off until a row really followed.
// Without a pending break it is the same as the locator form of ZVVB.
FormatResult ssPlaceValues(std::span<const ValueLocator> locators, std::span<char> line, std::string_view format,
                           int16_t firstColumn, int16_t columnBase, int32_t elementCode)
{
    if (ssStyled() && page().breakBeforeValues() != 0) {
        // The request is cleared before the break is made, so values written during the break do
        // not start another one. It is also used up when a heading is being written, in which case
        // no break follows.
        page().setBreakBeforeValues(0);
        if (page().headingBusy() == 0) {
            output::PAGBRK();
            // The new page shows the row's sort values again: the break took their repeat marks off
            // the row.
            const ROWVAL row = blockOf<ROWVAL>(ENGSLOTS);
            // The caller's locators may still carry the repeat marks, so a copy is changed: where
            // the row's own locator has lost its mark, the mark is taken off the copy as well. Row
            // locators count from 1, the copy from 0.
            std::vector<ValueLocator> shown(locators.begin(), locators.end());
            for (size_t j = 0; j < shown.size() && j < static_cast<size_t>(ROWVAL::kMaxLocators); ++j)
                if (!hasMark(row.locator(static_cast<int32_t>(j) + 1), kLocatorRepeat))
                    shown[j] = withMark(shown[j], kLocatorRepeat, false);
            return ZVVB(std::span<const ValueLocator>(shown), line, format, firstColumn, columnBase, elementCode);
        }
    }
    return ZVVB(locators, line, format, firstColumn, columnBase, elementCode);
}

// For a line whose finished text differs from what its format gives. The format is run only to
// learn where the fields lie; the placed text then overwrites the line and the cells are cut from
// that. The result returned is the format's, so its length may be shorter than the placed text.
FormatResult ssLineCells(std::span<const ValueLocator> locators, std::span<char> line, std::string_view format,
                         std::string_view placed, int16_t firstColumn, int16_t columnBase, int32_t elementCode)
{
    if (!ssStyled() || ssPass() == 0 || placed.empty())
        return ZVVB(locators, line, format, firstColumn, columnBase, elementCode);
    std::vector<FieldDescriptor> fields(locators.size() * 2 + 16);
    int32_t count = 0;
    const FormatResult r = rtFormatRow(format, locators, line, fields, count);
    const auto n = std::min(placed.size(), line.size());
    std::copy_n(placed.begin(), n, line.begin());
    // The cells may reach to the longer of the two: with 40 characters from the format and 60
    // placed, all 60 are used.
    const int32_t written =
        std::clamp<int32_t>(std::max<int32_t>(r.length, static_cast<int32_t>(n)), 0, static_cast<int32_t>(line.size()));
    ssRegisterCells(std::span<const FieldDescriptor>(fields).first(
                        static_cast<size_t>(std::clamp<int32_t>(count, 0, static_cast<int32_t>(fields.size())))),
                    std::string_view(line.data(), static_cast<size_t>(written)), firstColumn, columnBase, elementCode);
    return r;
}

// Sets the label and the element type under which the next line is styled. An unknown or blank
// name leaves the label at -1, so a label from an earlier line does not carry over.
void ssSetLineStyle(std::string_view name, int32_t lineCode)
{
    if (!ssStyled())
        return;
    auto pb = page();
    pb.setLabel(-1);
    const size_t first = name.find_first_not_of(' ');
    if (first != std::string_view::npos && pb.labels() != 0) {
        // Names in the label list are 12 characters wide and padded with blanks, so the key is cut
        // or filled to that width: "TOTAL" is looked up with seven blanks behind it.
        std::string label(name.substr(0, 12));
        label.resize(12, ' ');
        if (const StyleLink entry = ssNameListFind(pb.labels(), 12, label.data()); entry != 0)
            pb.setLabel(styleRecord<SSNAMEENTRY>(entry)->position);
    }
    // Codes 2 and 3 are free text and underline, codes above 5 become type 255, and the rest, 4
    // and 5 among them, count as data.
    pb.setElemType(lineCode == 2 ? kTypeFreeText : lineCode == 3 ? kTypeUnderline : lineCode > 5 ? 255 : kTypeData);
}

// In styled mode the text passed in is not read: the line printed is the one whose cells were
// registered before, so the formatted write must come first.
void SSTBPN(int32_t length, std::string_view line, int32_t kind)
{
    if (!ssStyled()) {
        TABPAN(length, line, kind);
        return;
    }
    ssStyledTableLine();
}
// In the print pass the columns from 0 to the last one filled are written directly, as SSHDEND
// left them. A negative last column, or the measuring pass, goes through the ordinary table line.
void SSHDPN(int32_t length, std::string_view line, int32_t kind)
{
    if (!ssStyled()) {
        HEDPAN(length, line, kind);
        return;
    }
    if (ssPass() == 2 && page().lastCol() >= 0) {
        ssPanelLine(0, page().lastCol(), 1);
    } else {
        ssStyledTableLine();
    }
}

// Returns 0 when styling is off and the caller's line has not been handled, otherwise the number
// of columns up to the last one.
int32_t ssPanelSplit(int32_t length, std::string_view line, int32_t)
{
    if (!ssStyled())
        return 0;
    auto pb = page();
    // The last column and the element type are read once before the loop and set again for each
    // line, so that every part is written with the values of the whole row.
    const int32_t last = pb.lastCol();
    // Each OVER line of the row is a line of its own: the fields the row's FORMAT wrote between
    // two OVER marks become the cells of that line, ending in the column of the first line's
    // last field (a later line leaves the sort columns out). The first line's cells are cut again from the
    // finished text, which shows a repeated sort value blank.
    const RegisteredCells cells = ssLastCells();
    const char mark = output::overMark();
    const std::string_view whole = line.substr(0, std::min(line.size(), static_cast<size_t>(std::max(length, 0))));
    const int32_t type = pb.elemType();
    const int32_t lines = std::max<int32_t>(blockOf<HOLDBLK>(ENGSLOTS).overCount(), 0) + 1;
    size_t begin = 0;
    int32_t lastField = last;  // the column of the first line's last field
    for (int32_t written = 0; written < lines && begin <= whole.size(); ++written) {
        const size_t at = whole.find(mark, begin);
        const size_t end = at == std::string_view::npos ? whole.size() : at;
        const std::string_view piece = whole.substr(begin, end - begin);
        std::vector<FieldDescriptor> fields;
        // A field belongs to this line only if it lies wholly between the two marks. Its start is
        // then counted from the beginning of the piece, because the piece is what gets registered.
        for (FieldDescriptor f : cells.fields) {
            if (f.start < static_cast<int32_t>(begin) ||
                f.start + std::max<int16_t>(f.length, 0) > static_cast<int32_t>(end))
                continue;
            f.start -= static_cast<int32_t>(begin);
            fields.push_back(f);
        }
        const auto count = static_cast<int32_t>(fields.size());
        if (written == 0)
            lastField = cells.firstColumn - 1 - cells.columnBase + count - 1;
        // Later lines are aligned at the right. With a first column of 1, a base of 0 and five
        // fields, lastField is 4; a second line of three fields starts in column 4 - 3 + 2 = 3 and
        // so ends in column 5, below the first line's last field. The start never falls below 1.
        const int16_t firstColumn =
            written == 0 ? cells.firstColumn
                         : static_cast<int16_t>(std::max<int32_t>(lastField - count + 2 + cells.columnBase, 1));
        ssRegisterCells(fields, piece, firstColumn, cells.columnBase, type);
        pb.setLastCol(static_cast<int16_t>(last));
        pb.setElemType(type);
        ssStyledTableLine();
        if (at == std::string_view::npos)
            break;
        // The mark and the character after it.
        begin = at + 2;
    }
    return last + 1;
}
// Splits the registered cells at fixedWidth. In the print pass the fixed part can be written as a
// line of its own; the rest is registered again and left for the caller's next line writer. With a
// fixed width of 20 and fields starting at 0, 10, 20 and 30, the first two are fixed and the rest
// begin two columns further on.
void ssWritePending(std::string_view line, int32_t fixedWidth, bool fixedLine)
{
    if (!ssStyled() || fixedWidth <= 0)
        return;
    auto pb = page();
    const RegisteredCells cells = ssLastCells();
    const int32_t type = pb.elemType();
    std::vector<FieldDescriptor> fixedFields, rest;
    for (const FieldDescriptor& f : cells.fields)
        (f.start < fixedWidth ? fixedFields : rest).push_back(f);
    if (fixedLine && pb.pass() == 2) {
        ssRegisterCells(fixedFields, line, cells.firstColumn, cells.columnBase, type);
        pb.setElemType(type);
        ssStyledTableLine();
    }
    // The rest in their own columns, those of the fixed part blank.
    ssRegisterCells(rest, line, static_cast<int16_t>(cells.firstColumn + static_cast<int32_t>(fixedFields.size())),
                    cells.columnBase, type);
    pb.setElemType(type);
}
// Breaks the page before a group whose OVER lines would not all fit on it. It acts only in the
// print pass, when lines are held together per group and the element type is numeric.
void ssKeepLines(int32_t elementCode)
{
    if (!finalPass() || !ssHoldLinesPerGroup() || (ssTypeFlagsOf(elementCode) & kTypeNumeric) == 0)
        return;
    auto pb = page();
    // A page just begun takes the group whatever its height: a break would only leave it empty.
    if (pb.pageStarted() != 0)
        return;
    const int32_t lines = blockOf<HOLDBLK>(ENGSLOTS).overCount() + 1;
    const int32_t height = ssTypeHeight(static_cast<int16_t>(elementCode), kAny, kAny) * lines;
    const int32_t kept = pb.elemType();
    // With a body height of 1000 and three lines of 40, the group may start at 880 at the latest;
    // at 881 the page is broken.
    if (pb.bodyHeight() - height < pb.vpos())
        output::PAGBRK();
    // The element type is put back in case the break changed it, since the line about to be
    // written still needs it.
    pb.setElemType(kept);
}

void ssBlankLine()
{
    if (ssStyled()) {
        ssStyledBlankLine(kTypeData, true);
        return;
    }
    TABPAN(2, "  ", 0);
}
// Differs from ssBlankLine only in the element type, which lets a skipped line have a style of its
// own; the plain line is the same.
void ssSkipLine()
{
    if (ssStyled()) {
        ssStyledBlankLine(kTypeSkipLine, true);
        return;
    }
    TABPAN(2, "  ", 0);
}
// Writes the dashes as a drawn rule or as text. Both ways add one to the lines on the page here,
// so a caller must not count the line again.
void ssDashLine(int32_t width, std::span<char> buffer)
{
    if (ssStyled()) {
        ssStyledRule(3);
        PAGCNT pagcnt = blockOf<PAGCNT>(ENGSLOTS);
        pagcnt.setLinesOnPage(pagcnt.linesOnPage() + 1);
        return;
    }
    // "  " and n dashes; the line handed on is n less the panel offset long.
    const auto n = static_cast<size_t>(std::max(width, 0));
    // The buffer limits what is written: for a width of 10 twelve characters are filled, two
    // blanks and ten dashes, or fewer if the buffer is shorter. With no panel offset the length
    // handed on is 10. An offset larger than the width would make it negative, so it is raised to
    // 0 in the call.
    const size_t filled = std::min(buffer.size(), n + 2);
    std::fill_n(buffer.begin(), std::min<size_t>(filled, 2), ' ');
    if (filled > 2)
        std::fill(buffer.begin() + 2, buffer.begin() + static_cast<ptrdiff_t>(filled), '-');
    const int32_t length =
        std::min(static_cast<int32_t>(n) - blockOf<PAGCNT>(ENGSLOTS).panelOffset(), static_cast<int32_t>(filled));
    TABPAN(std::max(length, 0), std::string_view(buffer.data(), filled), 0);
    PAGCNT pagcnt = blockOf<PAGCNT>(ENGSLOTS);
    pagcnt.setLinesOnPage(pagcnt.linesOnPage() + 1);
}

void ssStartPage()
{
    if (ssStyled())
        ssStyledStartPage();
}
void ssEndPage()
{
    if (!ssStyled()) {
        TABPAG();
        return;
    }
    ssStyledEndPage();
}

// An unknown condition is only traced; the blank line is written all the same.
void sscblk(int32_t condition)
{
    if (ssStyled() && (condition < 1 || condition > 3))
        ssTrace("sscblk: unknown condition");
    ssBlankLine();
}

// Does nothing while styling is off, so the line buffer and the counter keep their values for the
// plain pass.
void ssTotalLine(std::string_view label, std::span<const ValueLocator> values, std::span<char> line,
                 std::string_view format, int32_t& counter, int16_t level, int32_t elementCode)
{
    if (ssStyled())
        ssStyledTotalLine(label, values, line, format, counter, level, elementCode);
}
void ssStarLabelLine(int16_t field, std::string_view name, std::string_view, std::span<char> line, int32_t code)
{
    if (!finalPass())
        return;
    auto pb = page();
    // "** " and the field name in the first column, the field's value in its FORMAT in the first
    // ACROSS column (without ACROSS the first after the sort columns), the columns between blank.
    std::string label = "** " + std::string(name);
    while (!label.empty() && label.back() == ' ')
        label.pop_back();
    std::string shown;
    // Field numbers count from 1. With a number outside the table the value stays empty, and the
    // line then has the label as its only cell.
    if (field > 0 && field <= blockOf<FLDTAB>(ENGSLOTS).fieldCount()) {
        const FLDTAB::Field f = blockOf<FLDTAB>(ENGSLOTS).field(field);
        const auto cell = blockOf<FORVAL>(ENGSLOTS).bytes(f.valueOffset(), std::max<int32_t>(f.internalLength(), 1));
        const ValueLocator value[] = {withTag(makeLocator(rtLoc(cell.data())), f.dataType(), f.internalLength())};
        // The value is formatted into 256 blanks and its length clamped to that, so a longer
        // result is cut.
        std::vector<char> text(256, ' ');
        const FormatResult r = rtFormatRow("(" + std::string(f.formatText()) + ")", value, text);
        shown.assign(text.data(), static_cast<size_t>(std::clamp<int32_t>(r.length, 0, 256)));
    }
    // This column counts from 0 and is kept from 1 to the last column, so the value never lands on
    // the label in the first.
    const int32_t valueColumn = std::clamp<int32_t>(pb.firstAcross() > 0 ? pb.firstAcross() : pb.byColumns(), 1,
                                                    std::max<int32_t>(pb.columns() - 1, 1));
    std::vector<FormatValue> values{std::string_view(label)};
    std::string format = "(A" + std::to_string(std::max<size_t>(label.size(), 1));
    if (!shown.empty()) {
        // Each column between gets one blank as a value of its own, so that the value's cell falls
        // into the right column. For valueColumn 3, a label of 9 characters and a value of 4, the
        // format is (A9,A1,A1,A4), which puts the value in the fourth cell.
        for (int32_t c = 1; c < valueColumn; ++c) {
            values.emplace_back(std::string_view(" "));
            format += ",A1";
        }
        values.emplace_back(std::string_view(shown));
        format += ",A" + std::to_string(shown.size());
    }
    format += ")";
    // The text is built in a buffer of its own, sized for label, blanks and value, because the
    // caller's line may be too short; only the size of that line is used.
    std::vector<char> room(std::max(line.size(), label.size() + shown.size() + static_cast<size_t>(valueColumn) + 8),
                           ' ');
    pb.setByLevel(static_cast<int16_t>(code));
    ZVVB(std::span<const FormatValue>(values), room, format, 1, 0, kTypeRecap);
    ssStyledTableLine();
}

// Left out when data lines have a horizontal grid, and during the measuring pass.
void ssUnderlineRule()
{
    if (finalPass() && ssTypeHGrid(kTypeData) == 0)
        ssStyledRule(2);
}
// The rule under the titles is placed with them (ssColumnTitles).
void ssTitleRule() {}
void ssColumnTitles()
{
    if (ssStyled())
        ssStyledColumnTitles();
}
void ssAcrossTitle(std::string_view) {}
void ssAcrossValue(int32_t, std::string_view, int32_t) {}
// Prints the ACROSS title as one cell over the first ACROSS column. Blanks on both sides are
// trimmed first, so they do not shift the title within its cell, and a blank title prints no line.
// The page block counts that column from 0 and ZVVB from 1, hence the 1 added.
void ssAcrossHeadLine(std::string_view title)
{
    if (!finalPass())
        return;
    while (!title.empty() && title.back() == ' ')
        title.remove_suffix(1);
    while (!title.empty() && title.front() == ' ')
        title.remove_prefix(1);
    if (title.empty())
        return;
    const FormatValue value = title;
    const std::string format = "(A" + std::to_string(title.size()) + ")";
    std::vector<char> line(title.size() + 8, ' ');
    ZVVB(std::span<const FormatValue>(&value, 1), line, format, static_cast<int16_t>(page().firstAcross() + 1), 0,
         kTypeAcrossTitle);
    ssStyledTableLine();
}
int32_t ssAcrossStart()
{
    return ssStyled() ? page().firstAcross() : 0;
}

void ssClearCellMarks(std::span<ValueLocator>, int16_t) {}
// Breaks the page when the heading of the current level would not fit into what is left of it.
// Nothing happens on a page just begun, where a break would gain no room, or when no level heights
// were recorded.
void ssFitSubhead()
{
    if (!finalPass())
        return;
    auto pb = page();
    if (pb.pageStarted() != 0 || pb.levelHeights() == 0)
        return;
    // The table has 33 entries of two 16-bit numbers, one for each level from 0 to 32, and the
    // first number of each is the height compared here. The level is clamped so that the index
    // stays inside the table.
    const auto* heights = reinterpret_cast<const int16_t*>(ssBytes(pb.levelHeights(), 4 * 33));
    const int32_t level = std::clamp<int32_t>(blockOf<PAGCNT>(ENGSLOTS).headingLevel(), 0, 32);
    const int32_t kept = pb.elemType();
    // Unlike in ssKeepLines, an exact fit also breaks: with 120 left and a height of 120 the
    // heading goes to the next page.
    if (heights != nullptr && pb.bodyHeight() - pb.vpos() <= heights[2 * level])
        output::PAGBRK();
    pb.setElemType(kept);
}
void ssEmptyHook() {}
void ssEndHeading() {}

// At the end of the report the kept page is finished before the driver gets the closing text, so
// the page comes out ahead of it. The length is cut to the size of the text, and a driver without
// this entry gets nothing.
void rawOutput(int32_t length, std::string_view text, int32_t code)
{
    if (!ssStyled())
        return;
    // The end of the report hands on the page still kept.
    if (code == kRawEndOfReport)
        ssStyledEndPage();
    if (driverTable().rawOutput != nullptr)
        driverTable().rawOutput(std::min<int32_t>(length, static_cast<int32_t>(text.size())), text.data(), code);
}
void pageBottom()
{
    if (ssStyled() && driverTable().pageBottom != nullptr)
        driverTable().pageBottom();
}

}  // namespace zolva::engine::style
