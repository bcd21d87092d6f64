// The styled line writers of the print pass: table lines, blank and rule lines, the column
// titles and the total lines with their labels.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/blocks/fldtab.h"
#include "engine/blocks/sspageblock.h"
#include "engine/output/page_emission.h"
#include "engine/style/checked_heap.h"
#include "engine/style/print_pass.h"
#include "engine/output/styled_hooks.h"
#include "engine/style/styled_records.h"
#include "engine/library_frame.h"

namespace zolva::engine::style {
namespace {

SSPAGEBLOCK page()
{
    return blockOf<SSPAGEBLOCK>(ENGSLOTS);
}

// Column numbers run from 1 to this count; the cap keeps the loops below within kMaxColumns
// whatever the page block says.
int32_t columnCount()
{
    return std::min<int32_t>(page().columns(), kMaxColumns);
}

// Looks up the node for a type in one column; the selectors not set here keep their defaults.
SSNODE* columnNode(int16_t type, int32_t n)
{
    SSNODE query;
    _SSDEFAULTSELECTORS(&query);
    query.selector[kSelType] = type;
    query.selector[kSelColumn] = static_cast<int16_t>(n);
    return ssLookUp(query);
}

// Decides the side a title stands on: a column flagged kColField counts as alphanumeric whatever
// its format, otherwise the format must begin with 'A'. So "A20" gives true, while "D12.2" and an
// empty format give false.
bool alphanumericColumn(const SSCOLUMN& column)
{
    if ((column.flags & kColField) != 0)
        return true;
    const std::string_view format = blockOf<FLDTAB>(ENGSLOTS).field(column.fieldKey).formatText();
    return !format.empty() && format.front() == 'A';
}

// A measured item of text in column n.
SSITEM* textItem(int32_t n, std::string_view text, const SSNODE* node)
{
    SSITEM* item = ssNewItem(n);
    if (item == nullptr)
        return nullptr;
    ssSetItemText(*item, text, node);
    const SSMEASURE m = ssMeasureText(text, node, 3);
    item->width = m.width;
    item->height = m.height;
    item->ascent = m.ascent;
    return item;
}

// The page test after a line: the next values wait for a new page once the body is full.
void afterLine()
{
    auto pb = page();
    // Only sets the flag; ssStyledTotalLine takes the break before its next output. A vpos equal
    // to bodyHeight still counts as fitting.
    if (pb.pass() == 2 && pb.headingBusy() == 0 && pb.vpos() > pb.bodyHeight())
        pb.setBreakBeforeValues(1);
}

// A rule item across column n's title or cell width.
void ruleItem(int32_t n, int16_t type, int16_t width)
{
    const SSCOLUMN* column = ssColumn(n);
    SSITEM* item = ssNewItem(n);
    if (column == nullptr || item == nullptr)
        return;
    ssSetItemText(*item, {}, columnNode(type, n));
    item->flags = kItemRule;
    item->width = width;
    item->height = 12;
    item->xOffset = column->leftGap;
    // What the rule leaves of the column goes to the right: in a column 50 wide with a right gap
    // of 4, a rule of 30 gets 20 + 4 = 24. A rule wider than the column leaves just the gap.
    item->rightOffset = static_cast<int16_t>(std::max(0, column->width - width) + column->rightGap);
}

}  // namespace

// Writes the items gathered on the columns as one line. Only pass 2 prints; in other passes the
// items are dropped and lastCol goes back to -1, which marks a line without cells.
void ssStyledTableLine()
{
    auto pb = page();
    if (pb.pass() != 2) {
        if (pb.lastCol() >= 0 || pb.pass() == 1)
            ssReleaseItems();
        pb.setLastCol(-1);
        return;
    }
    if (pb.lastCol() < 0) {
        // No column was filled, so a blank line stands in for the row; false keeps it from
        // breaking the page itself.
        ssStyledBlankLine(kTypeData, false);
        return;
    }
    ssPanelLine(0, pb.lastCol(), 0);
    afterLine();
}

void ssStyledBlankLine(int16_t type, bool pageTest)
{
    auto pb = page();
    if (pb.pass() != 2)
        return;
    // Saved because ZVVB is run with the blank line's own type; the caller's element type is put
    // back once the line is out.
    const int32_t kept = pb.elemType();
    std::array<char, 4> line{' ', ' ', ' ', ' '};
    const FormatValue blank = std::string_view("  ");
    ZVVB(std::span<const FormatValue>(&blank, 1), line, "(A2)", 1, 0, type);
    // With lastCol at -1 the line still covers column 0, so there is something to write.
    ssPanelLine(0, std::max<int16_t>(pb.lastCol(), 0), 0);
    pb.setElemType(kept);
    // Breaks at once, where afterLine would only leave a flag for a later line.
    if (pageTest && pb.mode() != 5 && pb.headingBusy() == 0 && pb.vpos() > pb.bodyHeight())
        output::PAGBRK();
}

// Prints the titles row by row, top row first, and notes the widest piece of each column on the
// way. Those widths then become rule items that are left hanging on the columns for the next line
// writer.
void ssStyledColumnTitles()
{
    auto pb = page();
    if (pb.pass() != 2)
        return;
    const int32_t columns = columnCount();
    // The columns of a later ACROSS value group carry the titles of the first group's.
    const int32_t firstAcross = pb.firstAcross();
    // At least 1, since the group arithmetic below divides by it.
    const int32_t stride = std::max<int16_t>(pb.acrossStride(), 1);
    const auto titled = [&](int32_t n) -> const SSCOLUMN* {
        const SSCOLUMN* own = ssColumn(n);
        if (own == nullptr || own->titleCount > 0 || firstAcross <= 0 || n - 1 < firstAcross + stride)
            return own;
        // Steps back by whole groups. With firstAcross 2 and stride 3 the first group is columns 3
        // to 5; column 6 gives 6 - 3 * 1 = 3 and column 9 gives 9 - 3 * 2 = 3.
        const SSCOLUMN* first = ssColumn(n - stride * ((n - 1 - firstAcross) / stride));
        return first != nullptr && first->titleCount > 0 ? first : own;
    };
    int16_t rows = 0;
    for (int32_t n = 1; n <= columns; ++n)
        if (const SSCOLUMN* c = titled(n); c != nullptr && c->titleCount > 0)
            rows = std::max<int16_t>(rows, std::min<int16_t>(c->titleCount, kMaxTitlePieces));
    // Indexed by column number, so entry 0 stays unused.
    std::vector<int16_t> ruleWidths(static_cast<size_t>(columns) + 1, 0);
    for (int16_t r = 0; r < rows; ++r) {
        ssReleaseItems();
        pb.setElemType(kTypeTitle);
        for (int32_t n = 1; n <= columns; ++n) {
            const SSCOLUMN* column = ssColumn(n);
            const SSCOLUMN* titles = titled(n);
            // The pieces are kept from the lowest row up; titles of fewer pieces stand on the lower rows.
            const int16_t count = std::min<int16_t>(titles->titleCount, kMaxTitlePieces);
            // With 3 rows and a title of 2 pieces, row 0 gives -1 and stays blank, row 1 takes
            // piece 1 and row 2 takes piece 0.
            const int16_t piece = static_cast<int16_t>(count > 0 && rows - 1 - r < count ? rows - 1 - r : -1);
            std::string_view text;
            if (titles->titleCount > 0 && piece >= 0) {
                const int16_t length = titles->titleLens[piece];
                if (const char* t =
                        reinterpret_cast<const char*>(ssBytes(titles->titleTexts[piece], std::max<int16_t>(length, 1)));
                    t != nullptr && length > 0)
                    text = std::string_view(t, static_cast<size_t>(length));
            }
            // Blanks on either side would count in the measured width, and so shift the title and
            // lengthen its rule.
            while (!text.empty() && text.back() == ' ')
                text.remove_suffix(1);
            while (!text.empty() && text.front() == ' ')
                text.remove_prefix(1);
            const SSNODE* node = columnNode(kTypeTitle, n);
            // The order matters: lastNode must be saved in prevNode before the title's node
            // replaces it.
            ssColumn(n)->prevNode = column->lastNode;
            ssColumn(n)->lastNode = styleLink(node);
            SSITEM* item = textItem(n, text, node);
            if (item == nullptr)
                continue;
            const int16_t room = std::max(column->width, item->width);
            // In a column 60 wide, a title measuring 40 moves right by 20 over numbers and by 0
            // over text, where rightOffset takes the 20 instead. A title wider than the column
            // makes its own room, so the shift is never negative.
            const int16_t shift = alphanumericColumn(*column) ? 0 : static_cast<int16_t>(room - item->width);
            item->xOffset = static_cast<int16_t>(column->leftGap + shift);
            item->rightOffset = static_cast<int16_t>(room - item->width - shift + column->rightGap);
            ruleWidths[static_cast<size_t>(n)] = std::max(ruleWidths[static_cast<size_t>(n)], item->width);
        }
        pb.setLastCol(static_cast<int16_t>(columns - 1));
        ssPanelLine(0, columns - 1, 0);
    }
    // The rule under the titles is the underline line that follows them, each as wide as its
    // title; a grid on the titles draws its own.
    pb.setElemType(kTypeTitle);
    if (ssTypeHGrid(kTypeTitle) > 0)
        return;
    for (int32_t n = 1; n <= columns; ++n)
        ruleItem(n, kTypeTitle, ruleWidths[static_cast<size_t>(n)]);
    // Nothing is written here: the type and lastCol describe the waiting rule items, which
    // ssStyledTableLine prints in pass 2 because lastCol is not negative.
    pb.setElemType(kTypeUnderline);
    pb.setLastCol(static_cast<int16_t>(columns - 1));
}

// Kind 3 draws a single rule over all columns, any other kind one rule per column as wide as its
// cells. Unlike the rule under the titles, it is written at once.
void ssStyledRule(int32_t kind)
{
    auto pb = page();
    if (pb.pass() != 2)
        return;
    const int32_t columns = columnCount();
    ssReleaseItems();
    pb.setElemType(kTypeUnderline);
    if (kind == 3) {
        // The dash line: one rule across the report.
        const SSCOLUMN* first = ssColumn(1);
        SSITEM* item = ssNewItem(1);
        if (first == nullptr || item == nullptr)
            return;
        ssSetItemText(*item, {}, ssTypeNode(kTypeUnderline));
        item->flags = kItemRule;
        item->height = 12;
        item->xOffset = first->leftGap;
        // xOffset already skips the left gap, so the gap comes off the width to keep the rule's
        // end in place.
        item->width = static_cast<int16_t>(std::max(0, ssColumnsWidth(0, columns - 1, false) - first->leftGap));
        // The single item hangs on the first column, so the line needs no further ones.
        pb.setLastCol(0);
    } else {
        for (int32_t n = 1; n <= columns; ++n)
            ruleItem(n, kTypeData, ssColumn(n)->width);
        pb.setLastCol(static_cast<int16_t>(columns - 1));
    }
    ssPanelLine(0, pb.lastCol(), 0);
    afterLine();
}

// Prints a total line whose label either replaces the sort columns' cells or, when it does not
// fit, stands on a line above. The fit is settled before ZVVB formats the values, and the line
// itself goes out through ssStyledTableLine.
void ssStyledTotalLine(std::string_view label, std::span<const ValueLocator> values, std::span<char> line,
                       std::string_view format, int32_t& counter, int16_t level, int32_t elementCode)
{
    auto pb = page();
    // The low seven bits are the element type; ZVVB still gets the whole code.
    const auto type = static_cast<int16_t>(elementCode & 0x7F);
    if (pb.breakBeforeValues() != 0 && pb.headingBusy() == 0) {
        // A break put off by an earlier line is taken before any of this total prints, and
        // clearing the flag makes it happen once.
        pb.setBreakBeforeValues(0);
        output::PAGBRK();
    }
    pb.setByLevel(level);
    while (!label.empty() && label.back() == ' ')
        label.remove_suffix(1);
    while (!label.empty() && label.front() == ' ')
        label.remove_prefix(1);
    // The columns the label may cover: 3 sort columns with repeatCols 2 give 2, and none at all
    // still gives 1.
    int32_t sorts = std::max<int16_t>(pb.byColumns(), 1);
    if (pb.repeatCols() > 0)
        sorts = std::min<int32_t>(sorts, pb.repeatCols());
    const int32_t room = ssColumnsWidth(0, sorts - 1, false);
    SSNODE query;
    _SSDEFAULTSELECTORS(&query);
    query.selector[kSelType] = type;
    // Only subtotals are looked up by their level; other totals match with kAny.
    query.selector[kSelBy] = type == kTypeSubtotal ? level : kAny;
    const SSNODE* node = ssLookUp(query);
    const int16_t labelWidth = ssMeasureText(label, node, 3).width;
    // A label measuring 130 in a room of 100 gets its own line; reordered columns force that at
    // any width.
    const bool ownLine = labelWidth > room || pb.reordered() != 0;
    const int16_t vgridShift = ssTypeVGrid(type) > 0 ? 9 : 0;
    if (ownLine && pb.pass() == 2 && !label.empty()) {
        // A label wider than the sort columns prints on a line of its own above the values.
        ssReleaseItems();
        pb.setElemType(type);
        const int32_t n = ssDisplayRecord(0);
        if (SSITEM* item = textItem(n, label, node); item != nullptr) {
            item->xOffset = static_cast<int16_t>(ssColumn(n)->leftGap + vgridShift);
        }
        pb.setLastCol(0);
        ssPanelLine(0, 0, 0);
        // The label's line counts too, so the counter rises by two for such a total.
        ++counter;
        if (pb.vpos() > pb.bodyHeightCopy())
            output::PAGBRK();
    }
    // Runs in every pass and before the label is placed, so that the loop below can replace the
    // sort columns' items.
    ZVVB(values, line, format, 1, 0, elementCode);
    if (!ownLine && pb.pass() == 2 && !label.empty()) {
        // The label takes the place of the sort columns' cells, right-aligned in their room.
        for (int32_t e = 0; e < sorts; ++e) {
            SSCOLUMN* column = ssDisplayColumn(e);
            if (column == nullptr)
                break;
            // The chain is unhooked first and then moved to the free list item by item; next has
            // to be read before the link is overwritten.
            StyleLink items = column->items;
            column->items = 0;
            for (StyleLink l = items; l != 0;) {
                SSITEM* item = styleRecord<SSITEM>(l);
                const StyleLink next = item->next;
                item->next = pb.freeItems();
                pb.setFreeItems(l);
                l = next;
            }
            const int32_t n = ssDisplayRecord(e);
            if (e == 0) {
                SSITEM* item = textItem(n, label, node);
                const SSCOLUMN* last = ssDisplayColumn(sorts - 1);
                if (item != nullptr) {
                    // A label of 70 in a room of 100 starts at 30, which puts its end at the
                    // room's right edge, before any grid shift.
                    item->xOffset = static_cast<int16_t>(std::max(0, room - labelWidth) + vgridShift);
                    item->rightOffset = static_cast<int16_t>(last == nullptr ? 0 : last->rightGap);
                }
            } else if (SSITEM* blank = ssNewItem(n); blank != nullptr) {
                // The other sort columns get empty items in the label's node, so no cell text
                // shows beside the label.
                ssSetItemText(*blank, {}, node);
            }
        }
        // The line must reach at least the last sort column, even when the values filled fewer
        // columns; a higher lastCol stays.
        pb.setLastCol(std::max<int16_t>(pb.lastCol(), static_cast<int16_t>(sorts - 1)));
    }
    // Set only now, after ZVVB and a possible page break, so that the line goes out under the
    // total's type.
    pb.setElemType(type);
    ssStyledTableLine();
    ++counter;
    if (pb.pass() == 2 && pb.vpos() > pb.bodyHeightCopy())
        pb.setBreakBeforeValues(1);
}

}  // namespace zolva::engine::style
