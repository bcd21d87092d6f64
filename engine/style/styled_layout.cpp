// The horizontal layout of a styled report: the display order from SEQUENCE and the cut of
// the columns into panels one page wide.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/sspageblock.h"
#include "engine/style/checked_heap.h"
#include "engine/style/driver_table.h"
#include "engine/style/style_tree.h"
#include "engine/style/styled_records.h"
#include "engine/library_frame.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_values.h"

namespace zolva::engine::style {
namespace {

// The room after a fixed field column.
constexpr int32_t kFixedFieldRoom = 18;

// The display order: the records the order array points at.
std::vector<int16_t> displayOrder(int32_t columns)
{
    // Returns one-based column numbers, found by matching each link in the order array to its slot
    // in the column array. With columns A, B, C and the order C, A, B the result is 3, 1, 2. A
    // link that matches no slot adds nothing, so the result can be shorter than the column count;
    // splitPanels goes by its size.
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    std::vector<int16_t> order;
    const auto* links = reinterpret_cast<const StyleLink*>(ssBytes(page.order(), sizeof(StyleLink) * kMaxColumns));
    const auto* cols = reinterpret_cast<const StyleLink*>(ssBytes(page.cols(), sizeof(StyleLink) * kMaxColumns));
    if (links == nullptr || cols == nullptr)
        return order;
    for (int32_t i = 0; i < columns; ++i)
        for (int32_t n = 0; n < kMaxColumns; ++n)
            if (cols[n] == links[i])
                order.push_back(static_cast<int16_t>(n + 1));
    return order;
}

// True when a vertical grid on one of the line types makes the widths include the last gap.
bool widthsIncludeGaps()
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const SSSHEET* sheet = styleRecord<SSSHEET>(page.sheet());
    if (sheet == nullptr || page.root() == 0)
        return false;
    // The query sets no selector but the type, so it asks for the node of the whole line type. One
    // positive vgrid among the types is enough. Without a sheet or root the answer is false, and
    // the last right gap is then left out of the width tests.
    for (const int16_t type : {1, 2, 7, 8, 9, 16}) {
        SSNODE query;
        _SSDEFAULTSELECTORS(&query);
        query.selector[kSelType] = type;
        const SSNODE* node = ssFindNodeFrom(query, page.root(), *sheet);
        if (node != nullptr && node->vgrid > 0)
            return true;
    }
    return false;
}

// The bit index is the one-based column number as it stands, while firstCol and lastCol hold the
// number less one.
void setPanelBit(SSPANEL& panel, int32_t n)
{
    changeBit(std::as_writable_bytes(std::span(panel.columns)), n, true);
}

// Fills panels from left to right, giving every column its x and its panel bit. Returns 0 or a
// message number. kRepeatTooWide is returned without being reported, because ssPanels may try
// again with no repeated columns; too many panels is reported here.
int16_t splitPanels(int32_t repeat, const std::vector<int16_t>& order)
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const int32_t pageWidth = page.pageWidth();
    const bool withGaps = widthsIncludeGaps();
    const auto columns = static_cast<int32_t>(order.size());
    repeat = std::min(repeat, columns);
    // A second attempt must start clean: column bits, widths and first or last marks left by a
    // failed attempt would otherwise mix with the new cut. The other column flags are input and
    // stay.
    for (int i = 0; i < kMaxPanels; ++i)
        *ssPanel(i) = SSPANEL{{}, 0, 0, -1, -1, 0, 0, 0, 0};
    for (const int16_t n : order)
        ssColumn(n)->flags = static_cast<int16_t>(ssColumn(n)->flags & ~(kColPanelFirst | kColPanelLast));
    auto span = [&](const SSCOLUMN& c) { return c.leftGap + c.width + c.rightGap; };
    int32_t repeatWidth = 0;
    for (int32_t i = 0; i < repeat; ++i)
        repeatWidth += span(*ssColumn(order[static_cast<size_t>(i)]));
    // The right gap of the last repeated column counts only with a vertical grid. Two columns of 2
    // + 50 + 3 take 110, but are tested as 107 without a grid, so they pass on a page 108 wide.
    if (repeat > 0 &&
        repeatWidth - (withGaps ? 0 : ssColumn(order[static_cast<size_t>(repeat - 1)])->rightGap) > pageWidth)
        return msg::kRepeatTooWide;
    int32_t panel = 0;
    int32_t x = repeatWidth;
    int32_t lastRightGap = 0;
    int16_t lastColumn = 0;
    // Run once for each panel, when it is first reached. With repeated columns firstCol is 0 from
    // the start; without them -1 stands until a column is placed.
    auto openPanel = [&](int32_t p) {
        SSPANEL& entry = *ssPanel(p);
        for (int32_t i = 0; i < repeat; ++i)
            setPanelBit(entry, order[static_cast<size_t>(i)]);
        entry.firstCol = repeat > 0 ? 0 : -1;
    };
    openPanel(0);
    // The repeated columns lie at the start of every panel.
    for (int32_t i = 0, rx = 0; i < repeat; ++i) {
        SSCOLUMN& c = *ssColumn(order[static_cast<size_t>(i)]);
        // The position lies after the left gap. With gaps of 2 and 3 and a width of 50, the first
        // column gets x = 2 and the next one starts from 55. One x serves every panel.
        c.x = static_cast<int16_t>(rx + c.leftGap);
        rx += span(c);
    }
    int32_t from = repeat;
    // A fixed column and those before it lead the first panel; the distribution starts after it.
    if (page.hasFixedCol() != 0 && repeat == 0) {
        // fixedCol counts from zero, so one is added to get the number of leading columns: 2 gives
        // three columns. The clamp keeps the loop inside the order.
        const int32_t fixed = std::clamp<int32_t>(page.fixedCol() + 1, 0, columns);
        for (; from < fixed; ++from) {
            const int16_t n = order[static_cast<size_t>(from)];
            SSCOLUMN& c = *ssColumn(n);
            c.x = static_cast<int16_t>(x + c.leftGap);
            setPanelBit(*ssPanel(0), n);
            if (ssPanel(0)->firstCol < 0)
                ssPanel(0)->firstCol = static_cast<int16_t>(n - 1);
            ssPanel(0)->lastCol = static_cast<int16_t>(n - 1);
            x += span(c);
            lastRightGap = c.rightGap;
            lastColumn = n;
        }
        if (page.fixedIsField() != 0)
            x += kFixedFieldRoom;
        // When the fixed part takes in all columns, nothing is left to mark. Otherwise the mark
        // goes on the first distributed column although it shares panel 0 with the fixed ones.
        if (from < columns) {
            SSCOLUMN& next = *ssColumn(order[static_cast<size_t>(from)]);
            next.flags = static_cast<int16_t>(next.flags | kColPanelFirst);
        }
    }
    int32_t lastPanel = 0;
    int32_t groupPanel = -1;
    for (int32_t i = from; i < columns; ++i) {
        const int16_t n = order[static_cast<size_t>(i)];
        SSCOLUMN& c = *ssColumn(n);
        // A later line group goes on below the first, where the first began on its panel.
        if ((c.flags & kColGroupStart) != 0 && groupPanel >= 0) {
            // Going back makes panel smaller than the highest one opened, which is why lastPanel
            // is kept apart. Columns of the later group share the panel's entry with those of the
            // first.
            panel = groupPanel;
            x = ssPanel(panel)->startX;
        }
        // The right gap matters to the fit only when a grid is drawn in it. At x = 90 with gaps of
        // 2 and 3 and a width of 10, the column ends at 102 without a grid and needs 105 with one.
        int32_t need = c.leftGap + c.width + (withGaps ? c.rightGap : 0);
        // An ACROSS value group goes whole onto a panel when its title span fits the page.
        if ((c.flags & kColAcrossFirst) != 0 && page.acrossTitleSpan() > 0 && page.acrossTitleSpan() <= pageWidth)
            need = std::max(need, c.leftGap + page.acrossTitleSpan());
        // A column at an absolute position lies there within the panel's page width of the
        // report, when that is beyond the columns placed so far.
        auto placeAbsolute = [&] {
            // The position is measured across the whole report, so the width of the earlier panels
            // is taken off. Position 700 on panel 1 with pages 500 wide means 200; if x is already
            // 260, it stays at 260.
            if ((c.flags & kColAbsolute) != 0 && c.position - panel * pageWidth > x)
                x = c.position - panel * pageWidth;
        };
        // Placing comes before the fit test so that a far position can itself force a break.
        // Position 700 on panel 0 with a page of 500 moves x to 700, the panel is closed, and the
        // second call on panel 1 gives 200.
        placeAbsolute();
        // The second condition stops a break while nothing stands beyond the repeated columns. A
        // column too wide for any panel would otherwise leave an empty panel behind it.
        if (x + need > pageWidth && x > repeatWidth) {
            SSPANEL& closed = *ssPanel(panel);
            // Several line groups can end on the same panel, so the widest one decides. The limit
            // to the page width covers an x pushed beyond the page by an absolute position.
            closed.width =
                std::max(closed.width, static_cast<int16_t>(std::min(x - (withGaps ? 0 : lastRightGap), pageWidth)));
            ssColumn(lastColumn)->flags = static_cast<int16_t>(ssColumn(lastColumn)->flags | kColPanelLast);
            if (++panel >= kMaxPanels) {
                blockOf<REQSTS>(ENGSLOTS).setMessageNumber(msg::kTooManyStyledPanels);
                rtMessage(msg::kTooManyStyledPanels, "99");
                return msg::kTooManyStyledPanels;
            }
            // A later line group can flow onto a panel the first group already opened. Opening it
            // again would reset its firstCol.
            if (panel > lastPanel)
                openPanel(panel);
            lastPanel = std::max(lastPanel, panel);
            c.flags = static_cast<int16_t>(c.flags | kColPanelFirst);
            x = repeatWidth;
            placeAbsolute();
        }
        // A column that does not fit beside the repeated columns even on a panel of its own.
        if (x + need > pageWidth && repeat > 0)
            return msg::kRepeatTooWide;
        SSPANEL& entry = *ssPanel(panel);
        // The first repeated field group fixes the panel's leading part: the columns before it.
        if ((c.flags & kColRepeatStart) != 0 && groupPanel < 0) {
            // This has to come before firstCol is set for the current column, since a firstCol of
            // -1 shows here that no column leads the group. leadLast is then -1 too, even when
            // lastColumn names a column of the panel before. startX is taken before the left gap,
            // because later groups add their own.
            groupPanel = panel;
            entry.leadFirst = entry.firstCol;
            entry.leadLast = lastColumn > 0 && entry.firstCol >= 0 ? static_cast<int16_t>(lastColumn - 1) : -1;
            entry.startX = static_cast<int16_t>(x);
        }
        if (entry.firstCol < 0)
            entry.firstCol = static_cast<int16_t>(n - 1);
        entry.lastCol = static_cast<int16_t>(n - 1);
        c.x = static_cast<int16_t>(x + c.leftGap);
        setPanelBit(entry, n);
        x += span(c);
        lastRightGap = c.rightGap;
        lastColumn = n;
    }
    SSPANEL& last = *ssPanel(panel);
    last.width = std::max(last.width, static_cast<int16_t>(std::min(x - (withGaps ? 0 : lastRightGap), pageWidth)));
    // A later group may end on an earlier panel than the first one did. If the first reached panel
    // 2 and the last ended on panel 1, the count is still 3.
    panel = std::max(panel, lastPanel);
    page.setPanelCount(static_cast<int16_t>(panel + 1));
    page.setRepeatWidth(static_cast<int16_t>(repeatWidth));
    blockOf<PAGCNT>(ENGSLOTS).setPanelCount(panel + 1);
    return 0;
}

// The node of the column's detail cells: TYPE=DATA, COLUMN=n.
SSNODE* dataNode(int16_t n)
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const SSSHEET* sheet = styleRecord<SSSHEET>(page.sheet());
    // A null node is allowed for the caller: measured answers 0 for it.
    if (sheet == nullptr)
        return nullptr;
    SSNODE query;
    _SSDEFAULTSELECTORS(&query);
    query.selector[kSelType] = 1;
    query.selector[kSelColumn] = n;
    return ssFindNodeFrom(query, page.root(), *sheet);
}

// Gives 0 when there is no measuring routine, no node or no text, so a column without a sign gets
// a sign width of 0 without asking the driver.
int16_t measured(const std::string& text, SSNODE* node, int16_t what)
{
    SSDRIVER& driver = driverTable();
    if (driver.measure == nullptr || node == nullptr || text.empty())
        return 0;
    SSMEASURE m{};
    return static_cast<int16_t>(driver.measure(text.data(), static_cast<int16_t>(text.size()), node->text, &m, what));
}

// The edit options of a numeric FORMAT: the letters after its width and decimals.
std::string editOptions(std::string_view format)
{
    std::string options;
    // The scan starts after the type letter: "D12.2CB" skips "12.2" and gives "CB". An empty
    // format gives no options, as the index is already past its end.
    size_t i = 1;
    while (i < format.size() && ((format[i] >= '0' && format[i] <= '9') || format[i] == '.'))
        ++i;
    for (; i < format.size() && format[i] != ' '; ++i)
        options.push_back(format[i]);
    return options;
}

// The height of a node's lines: "W" in its font with its top and bottom gaps.
int16_t ownHeight(SSNODE& node)
{
    SSDRIVER& driver = driverTable();
    // The measure starts at zero, so without a measuring routine the height is the two gaps alone.
    SSMEASURE m{};
    if (driver.measure != nullptr)
        driver.measure("W", 1, node.text, &m, 2);
    return static_cast<int16_t>(node.topGap + node.bottomGap + m.height);
}

// Decides whether a child of the found node counts for the line type. Below a node that names a
// type every child does. Below a general node, a child naming its own type does not, and for a
// type with the block flag neither does one narrowed to a column, an ACROSS part or a label.
bool childApplies(const SSNODE& selected, const SSNODE& child, int16_t type)
{
    if (selected.selector[kSelType] != kAny)
        return true;
    if (child.selector[kSelType] != kAny)
        return false;
    const bool block = (blockOf<SSPAGEBLOCK>(ENGSLOTS).typeFlags(type + 1) & 0x02) != 0;
    return !block || (child.selector[kSelColumn] == kAny && child.selector[kSelAcrossColumn] == kAny &&
                      child.selector[kSelAcross] == kAny && child.selector[kSelLabel] == kAny);
}

// The parts stand side by side on the line, so the tallest decides and heights are not added: an
// own height of 14 with children of 12 and 20 gives 20. A child that does not apply takes its
// whole subtree out.
int16_t treeHeight(SSNODE& node, int16_t type)
{
    int16_t height = ownHeight(node);
    for (StyleLink c = node.firstChild; c != 0; c = styleRecord<SSNODE>(c)->nextSibling) {
        SSNODE& child = *styleRecord<SSNODE>(c);
        if (childApplies(node, child, type))
            height = std::max(height, treeHeight(child, type));
    }
    return height;
}

}  // namespace

// Finds the node for the type, BY level and line, then takes the tallest applying node in its
// tree. Gives 0 when there is no sheet, root or matching node, so a caller can add the result
// without a test.
int16_t ssTypeHeight(int16_t type, int16_t by, int16_t line)
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const SSSHEET* sheet = styleRecord<SSSHEET>(page.sheet());
    if (sheet == nullptr || page.root() == 0)
        return 0;
    SSNODE query;
    _SSDEFAULTSELECTORS(&query);
    query.selector[kSelType] = type;
    query.selector[kSelBy] = by;
    query.selector[kSelLine] = line;
    SSNODE* node = ssFindNodeFrom(query, page.root(), *sheet);
    return node == nullptr ? 0 : treeHeight(*node, type);
}

void ssSubtotalHeights()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const auto sorts = blockOf<BRKBLK>(ENGSLOTS);
    const int32_t levels = std::min(sorts.sortKeyCount(), BRKBLK::kMaxSortKeys);
    // Marks narrow the sum only if at least one level has one. With heights of 15, 12 and 12, a
    // mark on level 2 alone gives 12, and no marks at all give 39.
    bool marked = false;
    for (int32_t i = 1; i <= levels; ++i)
        marked = marked || sorts.subtotalMark(i);
    int32_t height = 0;
    for (int32_t i = 1; i <= levels; ++i)
        if (!marked || sorts.subtotalMark(i))
            height += ssTypeHeight(9, static_cast<int16_t>(i), kAny);
    // The sum is kept in 32 bits and capped, since the page block takes a 16-bit height.
    page.setSubtotalHeight(static_cast<int16_t>(std::min(height, 32767)));
}

// Works in two passes. The first settles each column's width and title width; the second copies
// title widths within the repeated groups, so it needs the final minWidth values. splitPanels
// later reads the widths set here.
void ssColumnWidths()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const auto fields = blockOf<FLDTAB>(ENGSLOTS);
    const int32_t pageWidth = page.pageWidth();
    for (int16_t n = 1; n <= std::min(page.columns(), static_cast<int32_t>(kMaxColumns)); ++n) {
        SSCOLUMN& c = *ssColumn(n);
        SSNODE* node = dataNode(n);
        // Columns flagged for squeezing keep the width and sign width they already have; they
        // still pass the page width test below.
        if ((c.flags & kColSqueeze) == 0) {
            const auto field = fields.field(c.fieldKey);
            const std::string_view format = field.formatText();
            const ParsedFormat parsed = rtParseFormat(format);
            const bool numeric = parsed.valid() && parsed.type != 6 && !parsed.isDate();
            std::string sign;
            if (numeric) {
                // The sign text stands for what an edit option prints after the number. When both
                // letters occur, R wins because it is tested last.
                const std::string options = editOptions(format);
                if (options.find('B') != std::string::npos)
                    sign = ")";
                if (options.find('R') != std::string::npos)
                    sign = " CR";
            }
            c.signWidth = measured(sign, node, 1);
            if (c.squeezeWidth == 0) {
                // The display length includes the sign, which is measured by itself. A length of
                // 10 with " CR" is measured as seven 8s plus the sign. Text columns are measured
                // with W over the full length.
                const int32_t length =
                    std::max<int32_t>(field.displayLength() - (numeric ? static_cast<int32_t>(sign.size()) : 0), 0);
                const int16_t digits = measured(std::string(static_cast<size_t>(length), numeric ? '8' : 'W'), node, 4);
                c.width = static_cast<int16_t>(digits + c.signWidth);
                c.numberWidth = digits;
            } else {
                c.width = c.squeezeWidth;
                // The title width is lowered too, or the widening at the end of the loop would
                // undo the given width.
                c.minWidth = std::min(c.minWidth, c.squeezeWidth);
                c.numberWidth = static_cast<int16_t>(std::max(c.width - c.signWidth, 0));
            }
        }
        if (c.width > pageWidth) {
            rtMessage(msg::kColumnCut, std::to_string(n));
            // All the widths are cut together, so that the title cannot widen the column again.
            // With squeezeWidth set and the squeeze flag cleared, another run takes this width as
            // given instead of measuring.
            c.squeezeWidth = c.width = static_cast<int16_t>(pageWidth);
            c.minWidth = std::min<int16_t>(c.minWidth, static_cast<int16_t>(pageWidth));
            c.numberWidth = static_cast<int16_t>(std::max<int32_t>(pageWidth - c.signWidth, 0));
            c.flags = static_cast<int16_t>(c.flags & ~kColSqueeze);
        }
        // Before the repeated field groups a column is at least as wide as its title.
        if (page.groupStart() <= 0 || n < page.groupStart())
            c.width = std::max(c.width, c.minWidth);
    }
    // The repeated field groups: each column's title area is the title width of its place in
    // the first group.
    const bool everyColumn = blockOf<HOLDBLK>(ENGSLOTS).overCount() != 0 && page.acrossCols() > 1;
    // start is the first column of the first group and place the offset inside the current one. If
    // groups begin at columns 3 and 6, column 7 has place 1 and takes the title width of column 4,
    // provided everyColumn holds.
    int16_t start = 0, place = 0;
    for (int16_t n = 1; n <= std::min(page.columns(), static_cast<int32_t>(kMaxColumns)); ++n) {
        SSCOLUMN& c = *ssColumn(n);
        if ((c.flags & kColRepeatStart) != 0) {
            if (start == 0)
                start = n;
            place = 0;
        } else if ((c.flags & kColAcrossFirst) != 0) {
            place = 0;
        }
        if (start == 0)
            continue;
        // Without everyColumn just the first column of a group takes a title width; its place is
        // 0, so that is always the one of column start.
        const bool takes = everyColumn || (c.flags & kColRepeatStart) != 0;
        if (takes && (c.flags & kColSqueeze) == 0)
            if (const SSCOLUMN* match = ssColumn(start + place); match != nullptr)
                c.subWidth = match->minWidth;
        ++place;
    }
}

// Null means no panel array yet or an index outside it. splitPanels uses the result untested, so
// ssPanels has to get the array first and the panel number must stay below kMaxPanels.
SSPANEL* ssPanel(int32_t i)
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    auto* panels = reinterpret_cast<SSPANEL*>(ssBytes(page.panels(), sizeof(SSPANEL) * kMaxPanels));
    return panels == nullptr || i < 0 || i >= kMaxPanels ? nullptr : panels + i;
}

// A Shell sort in place, ascending by the first number. Only mode 2 settles ties, by the second
// number. In other modes equal keys may change places: keys 2, 2, 1, 3 for columns 1 to 4 come out
// as columns 3, 2, 1, 4.
void ssSortPairs(int32_t n, int16_t (*pairs)[2], int16_t mode)
{
    auto before = [mode](const int16_t* a, const int16_t* b) {
        return a[0] < b[0] || (mode == 2 && a[0] == b[0] && a[1] < b[1]);
    };
    for (int32_t gap = n / 2; gap > 0; gap /= 2)
        for (int32_t i = gap; i < n; ++i)
            for (int32_t j = i - gap; j >= 0 && before(pairs[j + gap], pairs[j]); j -= gap) {
                std::swap(pairs[j][0], pairs[j + gap][0]);
                std::swap(pairs[j][1], pairs[j + gap][1]);
            }
}

// Builds the order array that displayOrder reads, so it has to run before ssPanels. Returns 0, or
// 3205 when no memory is to be had.
int16_t ssSequenceOrder()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const int32_t columns = std::min(page.columns(), static_cast<int32_t>(kMaxColumns));
    bool any = false;
    for (int32_t n = 1; n <= columns; ++n)
        any = any || ssColumn(n)->sequence > 0;
    if (!any) {
        // With no SEQUENCE the order simply shares the column array. A separate array from an
        // earlier call is released, but the shared one must not be.
        if (page.order() != page.cols())
            ssFreeMemory(page.order());
        page.setOrder(page.cols());
        for (int32_t n = 1; n <= columns; ++n)
            ssColumn(n)->displayIndex = static_cast<int16_t>(n - 1);
        return 0;
    }
    std::vector<int16_t> used;
    for (int32_t n = 1; n <= columns; ++n)
        if (ssColumn(n)->sequence > 0)
            used.push_back(ssColumn(n)->sequence);
    int16_t pairs[kMaxColumns][2];
    int16_t next = 1;
    for (int32_t n = 1; n <= columns; ++n) {
        int16_t sequence = ssColumn(n)->sequence;
        if (sequence <= 0) {
            // A column without SEQUENCE takes the lowest number not in use. If columns 2 and 4
            // have 1 and 2, columns 1 and 3 get 3 and 4, and the display order is 2, 4, 1, 3.
            while (std::find(used.begin(), used.end(), next) != used.end())
                ++next;
            sequence = next;
            used.push_back(next);
        }
        pairs[n - 1][0] = sequence;
        pairs[n - 1][1] = static_cast<int16_t>(n);
    }
    ssSortPairs(columns, pairs, 1);
    // The order needs memory of its own before it is written: the loop below reads cols while it
    // fills links, and in a shared array it would overwrite links still to be read. A separate
    // array from an earlier call is used again.
    if (page.order() == page.cols() || page.order() == 0) {
        const StyleLink order = ssGetMemory(static_cast<int32_t>(sizeof(StyleLink) * kMaxColumns));
        if (order == 0)
            return 3205;
        page.setOrder(order);
    }
    auto* links = reinterpret_cast<StyleLink*>(ssBytes(page.order(), sizeof(StyleLink) * kMaxColumns));
    const auto* cols = reinterpret_cast<const StyleLink*>(ssBytes(page.cols(), sizeof(StyleLink) * kMaxColumns));
    for (int32_t i = 0; i < columns; ++i) {
        links[i] = cols[pairs[i][1] - 1];
        ssColumn(pairs[i][1])->displayIndex = static_cast<int16_t>(i);
    }
    page.setReordered(1);
    return 0;
}

// Needs the order from ssSequenceOrder and the widths from ssColumnWidths. The panel array is
// allocated on the first call and reused afterwards.
int16_t ssPanels()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    if (page.panels() == 0) {
        const StyleLink panels = ssGetMemory(static_cast<int32_t>(sizeof(SSPANEL) * kMaxPanels));
        if (panels == 0)
            return 3205;
        page.setPanels(panels);
    }
    // A fixed column rules out repeated ones. A repeat count below zero or above the number of BY
    // columns means all BY columns: -1 with three of them gives 3.
    int32_t repeat = page.hasFixedCol() != 0 ? 0 : page.repeatCols();
    if (repeat < 0 || repeat > page.byColumns())
        repeat = page.byColumns();
    const std::vector<int16_t> order = displayOrder(std::min(page.columns(), static_cast<int32_t>(kMaxColumns)));
    int16_t result = splitPanels(repeat, order);
    // Columns that do not fit beside the repeated ones may fit without them, so the cut is done
    // once more with no repeat before the failure is reported.
    if (result == msg::kRepeatTooWide && repeat != 0) {
        repeat = 0;
        result = splitPanels(0, order);
    }
    if (result != 0) {
        if (result == msg::kRepeatTooWide) {
            blockOf<REQSTS>(ENGSLOTS).setMessageNumber(msg::kRepeatTooWide);
            rtMessage(msg::kRepeatTooWide);
        }
        return result;
    }
    // The count actually used is stored, which is 0 after a second attempt.
    page.setRepeatCols(static_cast<int16_t>(repeat));
    if (page.panelCount() > 1 && page.driverKind() != kDriverWindows) {
        int32_t total = 0;
        for (int32_t i = 0; i < page.panelCount(); ++i)
            total += ssPanel(i)->width;
        char digits[32];
        // The total is capped before the cast to 16 bits; a larger sum would turn into a wrong
        // number.
        const int16_t length = ssRealToText(ssPointsToUnits(static_cast<int16_t>(std::min(total, 32767))), digits);
        static constexpr const char* kUnitNames[] = {" POINTS", " INCHES", " CM    "};
        const int32_t units = std::clamp(page.units(), 0, 2);
        rtMessage(msg::kSeveralPanels, std::string(digits, static_cast<size_t>(length)) + kUnitNames[units]);
    }
    return 0;
}

}  // namespace zolva::engine::style
