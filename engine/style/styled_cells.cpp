// Styled cells: the item pool of the column records, the style look-ups of the writers, and the
// placement of the fields a formatted write produced as cells of the report's columns.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/blocks/sspageblock.h"
#include "engine/style/checked_heap.h"
#include "engine/style/column_setup.h"
#include "engine/style/driver_table.h"
#include "engine/style/print_pass.h"
#include "engine/style/style_tree.h"
#include "engine/output/styled_hooks.h"
#include "engine/style/styled_records.h"
#include "engine/library_frame.h"

namespace zolva::engine::style {
namespace {

// Returns a handle by value, not a copy of the data: what one function sets through its handle is
// read by the next through another, as ssFreeItems does after ssReleaseItems.
SSPAGEBLOCK page()
{
    return blockOf<SSPAGEBLOCK>(ENGSLOTS);
}

// An item with its text area behind it.
struct ItemBlock {
    // Must stay the first member: the link of an item is then also the link of its block, which
    // the free list and ssFreeMemory depend on.
    SSITEM item;
    char text[kItemTextRoom];
};

// Takes a position in display order, from 0; nullptr past the last column ends the loops that use
// it.
SSCOLUMN* column0(int32_t e)
{
    return ssDisplayColumn(e);
}

bool isNumberKind(uint8_t kind)
{
    return kind >= 1 && kind <= 4;
}

// Shortens the view and copies nothing; a text of blanks only becomes empty.
std::string_view trimmedRight(std::string_view t)
{
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    return t;
}

}  // namespace

// The table is shifted by one so that type -1, a line without an element type, reads entry 0.
// Types -1 to 20 thus use entries 0 to 21, and anything outside gives no flags.
int16_t ssTypeFlagsOf(int32_t type)
{
    if (type < -1 || type > 20)
        return 0;
    return page().typeFlags(type + 1);
}

SSNODE* ssLookUp(const SSNODE& query)
{
    const auto pb = page();
    const SSSHEET* sheet = styleRecord<SSSHEET>(pb.sheet());
    // Without a sheet there is nothing to search by, so the root itself is returned, or nullptr
    // when there is no root either.
    if (sheet == nullptr || pb.root() == 0)
        return styleRecord<SSNODE>(pb.root());
    return ssFindNodeFrom(query, pb.root(), *sheet);
}

// Only the type is given in the query, so nodes that also name a column, a sort level or an item
// do not match, and the result holds for the type as a whole.
SSNODE* ssTypeNode(int16_t type)
{
    SSNODE query;
    _SSDEFAULTSELECTORS(&query);
    query.selector[kSelType] = type;
    return ssLookUp(query);
}

int16_t ssTypeHGrid(int16_t type)
{
    const SSNODE* node = ssTypeNode(type);
    // A grid still unset is negative and reads as 0, just like a missing node, so callers can test
    // for greater than 0.
    return node == nullptr || node->hgrid < 0 ? 0 : node->hgrid;
}
int16_t ssTypeVGrid(int16_t type)
{
    const SSNODE* node = ssTypeNode(type);
    return node == nullptr || node->vgrid < 0 ? 0 : node->vgrid;
}
bool ssTypeHasGrid(int16_t type)
{
    return ssTypeHGrid(type) > 0 || ssTypeVGrid(type) > 0;
}

// The node's attributes are used, or the driver's defaults without a node. Without a driver
// measure the result is all zeros, so callers must cope with a width of 0.
SSMEASURE ssMeasureText(std::string_view text, const SSNODE* node, int16_t what)
{
    SSMEASURE m{};
    SSTEXTATTR attributes{};
    if (node != nullptr) {
        attributes = node->text;
    } else if (driverTable().defaultAttributes != nullptr) {
        driverTable().defaultAttributes(attributes);
    }
    // The driver takes the length as an int16, so a longer text is measured over its first 32767
    // characters.
    if (driverTable().measure != nullptr)
        driverTable().measure(text.data(), static_cast<int16_t>(std::min<size_t>(text.size(), 32767)), attributes, &m,
                              what);
    return m;
}

// Returns how many leading characters fit the room together with a closing "!". At least one
// character is dropped, as callers come here when the full text is too wide. With 10 units per
// character and a room of 40, "ABCDE" is tried as "ABCD!" (50) and then "ABC!" (40), which gives
// 3. Returns 0 if not even "!" fits.
int16_t ssFitWithMark(std::string_view text, const SSNODE* node, int16_t room)
{
    std::string probe;
    for (size_t n = text.size(); n > 0; --n) {
        probe.assign(text.substr(0, n - 1));
        probe += '!';
        if (ssMeasureText(probe, node, 3).width <= room)
            return static_cast<int16_t>(n - 1);
    }
    return 0;
}

// --- item pool -------------------------------------------------------------------------------

SSITEM* ssNewItem(int32_t n)
{
    // Items released by ssReleaseItems are used again before new memory is taken; the free list
    // runs through the items' own next links.
    auto pb = page();
    StyleLink link = pb.freeItems();
    ItemBlock* block = styleRecord<ItemBlock>(link);
    if (block != nullptr) {
        pb.setFreeItems(block->item.next);
        // Clears the item but not the text behind it. The old characters stay out of sight because
        // the length is now 0.
        std::memset(&block->item, 0, sizeof block->item);
    } else {
        block = ssNew<ItemBlock>(link);
        if (block == nullptr)
            return nullptr;
    }
    // Set again for recycled items too, since clearing the item has wiped the link to its text
    // area.
    block->item.text = link + static_cast<StyleLink>(offsetof(ItemBlock, text));
    // With n of 0 or less the item is left unattached. It then hangs from no column, and
    // ssReleaseItems does not reach it.
    if (n > 0)
        ssAppendItem(n, block->item);
    return &block->item;
}

// Adds at the end, so a column's items keep the order of their creation. placeCell relies on this
// when it makes the "$" items first, then the digits, then the sign. Any next link the item had is
// dropped.
void ssAppendItem(int32_t n, SSITEM& item)
{
    SSCOLUMN* column = ssColumn(n);
    if (column == nullptr)
        return;
    item.next = 0;
    const StyleLink link = styleLink(&item);
    if (column->items == 0) {
        column->items = link;
        return;
    }
    SSITEM* last = styleRecord<SSITEM>(column->items);
    while (last->next != 0)
        last = styleRecord<SSITEM>(last->next);
    last->next = link;
}

void ssSetItemText(SSITEM& item, std::string_view text, const SSNODE* node)
{
    // A text longer than the item's text room is cut without a mark.
    const size_t n = std::min<size_t>(text.size(), kItemTextRoom);
    char* target = reinterpret_cast<char*>(ssBytes(item.text, kItemTextRoom));
    if (target != nullptr && n > 0)
        std::memcpy(target, text.data(), n);
    item.length = static_cast<int16_t>(n);
    if (node != nullptr) {
        // The attributes are copied into the item and the font link points at that copy, so the
        // item does not depend on the node afterwards.
        item.fontCopy = node->text;
    } else if (driverTable().defaultAttributes != nullptr) {
        driverTable().defaultAttributes(item.fontCopy);
    }
    item.font = styleLink(&item.fontCopy);
}

std::string_view ssItemText(const SSITEM& item)
{
    // Tested before the bytes are fetched, so an empty or blank item gives an empty view. The view
    // refers to the item's own text area and is valid until the item is reused or freed.
    if (item.length <= 0)
        return {};
    const char* text = reinterpret_cast<const char*>(ssBytes(item.text, item.length));
    return text == nullptr ? std::string_view() : std::string_view(text, static_cast<size_t>(item.length));
}

void ssReleaseItems()
{
    auto pb = page();
    // Items hang only from the registered columns, whose records lie side by side.
    SSCOLUMN* first = ssColumn(1);
    const int32_t columns = std::clamp<int32_t>(pb.columns(), 0, kMaxColumns);
    // Steps through the records by pointer instead of looking up each column; the count is limited
    // to kMaxColumns to stay inside the column table.
    for (int32_t n = 1; first != nullptr && n <= columns; ++n) {
        SSCOLUMN* column = first + (n - 1);
        for (StyleLink l = column->items; l != 0;) {
            SSITEM* item = styleRecord<SSITEM>(l);
            // Read first, because the next line reuses the same link for the free list.
            const StyleLink next = item->next;
            item->next = pb.freeItems();
            pb.setFreeItems(l);
            l = next;
        }
        // The items are on the free list now; a link left here would let the column show items
        // that are handed out again.
        column->items = 0;
    }
}

void ssFreeItems()
{
    // Brings the items still hanging from columns into the free list first, so that the loop below
    // releases them all.
    ssReleaseItems();
    auto pb = page();
    for (StyleLink l = pb.freeItems(); l != 0;) {
        const StyleLink next = styleRecord<SSITEM>(l)->next;
        ssFreeMemory(l);
        l = next;
    }
    // The list is emptied so that ssNewItem does not hand out released memory.
    pb.setFreeItems(0);
}

SSCOLUMN* ssDisplayColumn(int32_t i)
{
    const int32_t n = ssDisplayRecord(i);
    return n > 0 ? ssColumn(n) : nullptr;
}

// Turns a display position, from 0, into a record number, from 1. Positions outside the columns
// give 0, which ssDisplayColumn turns into nullptr.
int32_t ssDisplayRecord(int32_t i)
{
    const auto pb = page();
    if (i < 0 || i >= std::min<int32_t>(pb.columns(), kMaxColumns))
        return 0;
    // Without an order table of its own the display order is the record order, so position 0 is
    // record 1.
    if (pb.order() == 0 || pb.order() == pb.cols())
        return i + 1;
    const auto* order = reinterpret_cast<const StyleLink*>(ssBytes(pb.order(), sizeof(StyleLink) * kMaxColumns));
    const auto* cols = reinterpret_cast<const StyleLink*>(ssBytes(pb.cols(), sizeof(StyleLink) * kMaxColumns));
    if (order == nullptr || cols == nullptr)
        return i + 1;
    // Both tables hold column links, so the record number is the place of the ordered link in
    // cols. With cols 100, 200, 300 and order 300, 100, 200, position 0 gives record 3. A link
    // that is not found falls back to the plain order.
    for (int32_t n = 0; n < kMaxColumns; ++n)
        if (cols[n] == order[i])
            return n + 1;
    return i + 1;
}

void ssBlankItems(int32_t first, int32_t last)
{
    auto pb = page();
    for (int32_t e = std::max(first, 0); e <= last; ++e) {
        const SSCOLUMN* column = column0(e);
        if (column == nullptr)
            break;
        SSITEM* item = ssNewItem(ssDisplayRecord(e));
        if (item == nullptr)
            return;
        ssSetItemText(*item, {}, nullptr);
        // An empty cell still takes up its column's space: left gap and width go before the empty
        // text, the right gap after it, so the following cells keep their place.
        item->xOffset = static_cast<int16_t>(column->leftGap + column->width);
        item->rightOffset = column->rightGap;
    }
    // The last column is only ever raised here. ssRegisterCells sets the final value after its own
    // calls.
    if (last > pb.lastCol())
        pb.setLastCol(static_cast<int16_t>(last));
}

// Sums gaps and widths in display order and stops early at a missing column. Two columns with left
// gap 2, width 50 and right gap 3 give 52 + 3 + 52 = 107, or 110 with the last gap.
int32_t ssColumnsWidth(int32_t first, int32_t last, bool withLastGap)
{
    int32_t width = 0;
    for (int32_t e = first; e <= last; ++e) {
        const SSCOLUMN* column = column0(e);
        if (column == nullptr)
            break;
        width += column->leftGap + column->width;
        if (e != last || withLastGap)
            width += column->rightGap;
    }
    return width;
}

// --- cells -----------------------------------------------------------------------------------

namespace {

// The fitting measure: width and height, and how many characters fit the available width.
constexpr int16_t kMeasureFit = 1 + 2 + 8;

// Places one field as the cell of column e (from 0, display order).
void placeCell(const FieldDescriptor& field, std::string_view line, int16_t type, int32_t e)
{
    auto pb = page();
    const int16_t flags = ssTypeFlagsOf(type);
    // A literal without the kFieldLiteral flag. It never counts as a number and does not widen a
    // squeezed column in the measuring pass.
    const bool literal = field.kind == kFieldKindLiteral && (field.flags & kFieldLiteral) == 0;
    SSNODE query;
    _SSDEFAULTSELECTORS(&query);
    // A literal in a line of a numeric type is styled like a title, not like the data around it.
    query.selector[kSelType] = literal && (flags & kTypeNumeric) != 0 ? kTypeTitle : type;
    // A sort level of 0 means none and leaves the word open; the label below is different, as 0 is
    // a valid label there.
    query.selector[kSelBy] = pb.byLevel() > 0 ? pb.byLevel() : kAny;
    query.selector[kSelLabel] = pb.label() >= 0 ? pb.label() : kAny;
    const int32_t n = ssDisplayRecord(e);
    SSCOLUMN* column = ssColumn(n);
    if ((flags & kTypeBlock) != 0) {
        // A field of a heading line: OBJECT=FIELD and its number among the line's fields.
        query.selector[kSelLine] = pb.hdLine();
        query.selector[kSelObject] = 2;
        const auto* line = styleRecord<SSHDCONTEXT>(pb.hdContext());
        // Items are numbered from 1: with two fields already in the heading context, this one is
        // item 3.
        query.selector[kSelItem] = static_cast<int16_t>(line == nullptr ? 1 : line->fieldCount + 1);
    } else if ((flags & kTypeColumns) != 0 && type != kTypeAcrossTitle) {
        // Nodes name columns by record number and not by display position, so reordered columns
        // keep their style.
        query.selector[kSelColumn] = static_cast<int16_t>(n);
    }
    const SSNODE* node = ssLookUp(query);
    if (column != nullptr) {
        // Done in every pass and before the early returns below, so the last two nodes used in a
        // column are known even where no item is made.
        column->prevNode = column->lastNode;
        column->lastNode = styleLink(node);
    }
    // The field is clamped to the line: a negative start counts as 0, and a field beyond the end
    // gives an empty text.
    const size_t start = std::min<size_t>(static_cast<size_t>(std::max(field.start, 0)), line.size());
    std::string_view text = line.substr(
        start, std::min<size_t>(static_cast<size_t>(std::max<int16_t>(field.length, 0)), line.size() - start));
    // A value already formatted for the column takes the place of the field's characters.
    if (column != nullptr && column->cellLen > 0) {
        const char* pre = reinterpret_cast<const char*>(ssBytes(column->cellText, column->cellLen));
        if (pre != nullptr)
            text = std::string_view(pre, static_cast<size_t>(column->cellLen));
    }
    const bool number = isNumberKind(field.kind) && !literal;
    // Blanks would count in a proportional font's width, so numbers lose them on both sides and
    // texts at the end. The offsets computed below do the aligning instead.
    if ((flags & kTypeColumns) != 0) {
        if (number)
            text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
        text = trimmedRight(text);
    }
    // The floating "$" of a number stands at the left of its column in the output pass, each "$"
    // an item of its own; the digits keep their right alignment.
    size_t dollars = 0;
    if ((flags & kTypeColumns) != 0 && number && (field.editFlags & kEditFloatingDollar) != 0 && pb.pass() == 2 &&
        type != kTypeAcrossTitle && type != kTypeAcrossValue) {
        // A text made of nothing but "$" keeps them, so that the digits' item does not end up
        // empty.
        dollars = std::min(text.find_first_not_of('$'), text.size());
        if (dollars == text.size())
            dollars = 0;
        text.remove_prefix(dollars);
    }
    // A credit sign (" CR") or a closing bracket is measured and placed on its own after the
    // digits, so that the digits of positive and negative values line up as in the plain
    // report. An overflow ("*") has no sign.
    const bool signed_ = (flags & kTypeColumns) != 0 && (flags & kTypeNumeric) != 0 && number &&
                         (field.editFlags & (kEditCredit | kEditBracket)) != 0;
    // Stays empty for values without a sign or bracket; an empty sign means no sign item at the
    // end.
    std::string_view sign;
    if (signed_ && text.find('*') == std::string_view::npos) {
        if ((field.editFlags & kEditCredit) != 0 && text.size() >= 3 && text.ends_with(" CR"))
            sign = text.substr(text.size() - 3);
        else if ((field.editFlags & kEditBracket) != 0 && text.ends_with(")"))
            sign = text.substr(text.size() - 1);
        text.remove_suffix(sign.size());
    }
    SSMEASURE m = ssMeasureText(text, node, 3);
    const SSMEASURE signMeasure = sign.empty() ? SSMEASURE{} : ssMeasureText(sign, node, 3);
    // The widest digits and the widest sign are kept separately, as they may come from different
    // values. Digits 50 wide without a sign and digits 30 wide with a sign of 12 make a squeezed
    // column 62 wide.
    if (signed_ && column != nullptr) {
        column->numberWidth = std::max<int16_t>(column->numberWidth, m.width);
        column->signWidth = std::max<int16_t>(column->signWidth, signMeasure.width);
    }
    if (pb.pass() == 1) {
        // The measuring pass widens the squeezed columns to their widest value. A field of a
        // heading line still becomes an item, for the heading record to take and measure.
        if (column != nullptr && (flags & kTypeColumns) != 0 && !literal && (column->flags & kColSqueeze) != 0)
            column->width = std::max<int16_t>(
                column->width, signed_ ? static_cast<int16_t>(column->numberWidth + column->signWidth) : m.width);
        if ((flags & kTypeBlock) == 0)
            return;
    }
    // Outside the measuring and output passes only the fields of heading lines become items.
    if (pb.pass() != 2 && (flags & kTypeBlock) == 0)
        return;
    if (column == nullptr)
        return;
    // An ACROSS title has the whole ACROSS part of the line for its room.
    const int16_t width = type == kTypeAcrossTitle
                              ? static_cast<int16_t>(std::min(ssColumnsWidth(e, pb.columns() - 1, false), 32767))
                              : column->width;
    const SSMEASURE dollarMeasure = dollars == 0 ? SSMEASURE{} : ssMeasureText("$", node, 3);
    const auto dollarWidth = static_cast<int16_t>(dollarMeasure.width * static_cast<int32_t>(dollars));
    std::string cut;
    // A column of a given squeeze width: the driver's fitting measure says how many characters
    // fit the room left beside the "$" items (the digits' room for a pre-formatted value).
    const bool fitted =
        (flags & kTypeColumns) != 0 && column->squeezeWidth > 0 && !text.empty() && driverTable().measure != nullptr;
    if (fitted) {
        // A pre-formatted value is fitted to the widest digits measured for the column, any other
        // value to the given squeeze width. The "$" items are taken off in both cases.
        const int32_t room = (column->cellLen > 0 ? column->numberWidth : column->squeezeWidth) - dollarWidth;
        SSMEASURE fit{};
        fit.available = static_cast<int16_t>(std::max(room, 0));
        fit.fitMode = number ? 0 : 6;
        fit.fitCount = -1;  // all fit, unless the driver says otherwise
        SSTEXTATTR attributes{};
        if (node != nullptr)
            attributes = node->text;
        else if (driverTable().defaultAttributes != nullptr)
            driverTable().defaultAttributes(attributes);
        driverTable().measure(text.data(), static_cast<int16_t>(std::min<size_t>(text.size(), 32767)), attributes, &fit,
                              kMeasureFit);
        // When the driver gives a count, the text is replaced. With a count of 4, "ABCDEF" becomes
        // "ABC!", the mark taking the place of one character, and a number becomes "****". A
        // number shows at least one "*". The new text is measured again for the offsets below.
        if (fit.fitCount >= 0) {
            if (number)
                cut.assign(static_cast<size_t>(std::max<int16_t>(fit.fitCount, 1)), '*');
            else
                cut.assign(text.substr(0, static_cast<size_t>(std::max(fit.fitCount - 1, 0)))).append("!");
            text = cut;
            m = ssMeasureText(text, node, 3);
        }
    } else if ((flags & kTypeColumns) != 0 && width > 0 && m.width + dollarWidth > width) {
        if (number) {
            // A number that does not fit shows as many "*" as fit.
            const int16_t star = std::max<int16_t>(ssMeasureText("*", node, 3).width, 1);
            // With a width of 35 and a star of 10 this gives three stars. The star's width is at
            // least 1 to rule out a division by zero, and at least one star is shown.
            cut.assign(static_cast<size_t>(std::max<int32_t>(width / star, 1)), '*');
        } else {
            const int16_t keep = ssFitWithMark(text, node, width);
            cut.assign(text.substr(0, static_cast<size_t>(keep)));
            cut += '!';
        }
        text = cut;
        m = ssMeasureText(text, node, 3);
    }
    // A number cut to "*" shows no "$".
    const bool withDollars = dollars > 0 && cut.empty();
    // Each "$" gets its own item ahead of the digits. The number of items thus varies with the
    // value, and a failed allocation leaves the rest of the cell out.
    for (size_t d = 0; withDollars && d < dollars; ++d) {
        SSITEM* dollar = ssNewItem(n);
        if (dollar == nullptr)
            return;
        ssSetItemText(*dollar, "$", node);
        dollar->flags = kItemDollar;
        dollar->width = dollarMeasure.width;
        dollar->height = dollarMeasure.height;
        dollar->ascent = dollarMeasure.ascent;
        dollar->lineGap = dollarMeasure.leading;
        dollar->descIndex = ssEntryOfColumn(static_cast<int16_t>(n));
        // Only the first "$" carries the column's left gap; the others follow it directly.
        dollar->xOffset = d == 0 ? column->leftGap : 0;
    }
    const int16_t before = withDollars ? dollarWidth : 0;  // the "$" items' width before the digits
    SSITEM* item = ssNewItem(n);
    if (item == nullptr)
        return;
    ssSetItemText(*item, text, node);
    item->width = m.width;
    item->height = m.height;
    item->ascent = m.ascent;
    item->lineGap = m.leading;
    item->descIndex = ssEntryOfColumn(static_cast<int16_t>(n));
    // Heading items get their measures but no offsets here.
    if ((flags & kTypeBlock) != 0)
        return;
    if (type == kTypeAcrossTitle) {
        item->xOffset = column->leftGap;
        // The rest of the ACROSS part becomes the right offset, and 0 if the title is wider than
        // that.
        item->rightOffset = static_cast<int16_t>(std::max(0, width - column->leftGap - m.width));
        return;
    }
    if (type == kTypeAcrossValue) {
        // An ACROSS value stands over its value group, left-aligned in the group's width.
        const int32_t span = std::max<int16_t>(pb.acrossStride(), 1);
        // A title wider than the value columns below it widens the group, so the larger of the two
        // widths is the room. A stride of 0 counts as one column.
        const int32_t groupWidth = std::max<int32_t>(ssColumnsWidth(e, e + span - 1, true), pb.acrossTitleWidth());
        item->xOffset = column->leftGap;
        item->rightOffset = static_cast<int16_t>(std::max(0, groupWidth - column->leftGap - m.width));
        return;
    }
    // A value wider than its column widens the room, so the differences below do not go negative.
    const int16_t room = std::max<int16_t>(width, m.width);
    int16_t shift = 0;
    // The digits of a signed column end where its widest sign begins.
    const int16_t signRoom = signed_ ? std::min<int16_t>(column->signWidth, std::max<int16_t>(room - m.width, 0)) : 0;
    if (number) {
        item->flags = static_cast<int16_t>(item->flags | kItemNumeric | kItemRightAligned);
        // In a room of 100, digits 30 wide in a column with a sign room of 12 get a shift of 100 -
        // 12 - 30 = 58. Text keeps a shift of 0 and starts at the left.
        shift = static_cast<int16_t>(room - signRoom - m.width);
    }
    // The space left of the digits inside the room: the "$" items take their part of it.
    const int16_t lead = static_cast<int16_t>(std::max<int16_t>(shift, 0) - before);
    const int16_t used = static_cast<int16_t>(before + std::max<int16_t>(lead, 0));
    // The digits' offset counts from the last "$", so the left gap is left out when there are any.
    // Continuing with shift 58 and two "$" of 6 each: before is 12, lead 46, used 58, the left
    // offset 46, and the right offset 100 - 30 - 58 = 12 plus the right gap.
    item->xOffset = static_cast<int16_t>((before > 0 ? 0 : column->leftGap) + std::max<int16_t>(lead, 0));
    item->rightOffset = static_cast<int16_t>(std::max(0, room - m.width - used) + column->rightGap);
    if (sign.empty())
        return;
    SSITEM* signItem = ssNewItem(n);
    if (signItem == nullptr)
        return;
    // The sign follows directly, so the right space moves from the digits to the sign item. In the
    // same example a sign 12 wide leaves 100 - 58 - 30 - 12 = 0 plus the right gap.
    item->flags = static_cast<int16_t>(item->flags | kItemSignedNumber);
    item->rightOffset = 0;
    ssSetItemText(*signItem, sign, node);
    signItem->flags = kItemSign;
    signItem->width = signMeasure.width;
    signItem->height = signMeasure.height;
    signItem->ascent = signMeasure.ascent;
    signItem->lineGap = signMeasure.leading;
    signItem->descIndex = item->descIndex;
    signItem->xOffset = 0;
    signItem->rightOffset =
        static_cast<int16_t>(std::max(0, room - used - m.width - signMeasure.width) + column->rightGap);
}

}  // namespace

namespace {
// Shared by all calls: each ssRegisterCells replaces it, and a reference obtained from ssLastCells
// then shows the new content.
RegisteredCells lastCells;
}  // namespace

const RegisteredCells& ssLastCells()
{
    return lastCells;
}

void ssRegisterCells(std::span<const FieldDescriptor> fields, std::string_view line, int16_t firstColumn,
                     int16_t columnBase, int32_t elementCode)
{
    auto pb = page();
    // The field descriptions are copied, so the caller's array need not outlive the call; the
    // line's text is not kept.
    lastCells.fields.assign(fields.begin(), fields.end());
    lastCells.firstColumn = firstColumn;
    lastCells.columnBase = columnBase;
    // The low seven bits hold the type. The marker for no element type gives -1, which
    // ssTypeFlagsOf accepts.
    const int16_t type = (elementCode & kNoElementType) != 0 ? -1 : static_cast<int16_t>(elementCode & 0x7F);
    pb.setElemType(type);
    const int16_t flags = ssTypeFlagsOf(type);
    // Display position of the first field, from 0: first column 5 with a base of 2 starts at
    // position 2, and the output pass fills positions 0 and 1 with blank items.
    int32_t e = firstColumn - 1 - columnBase;
    // The items of the previous line go back to the pool before the new line is built. In other
    // passes only block lines make items, so only they need this.
    if (pb.pass() == 2) {
        ssReleaseItems();
        ssBlankItems(0, e - 1);
    } else if ((flags & kTypeBlock) != 0) {
        ssReleaseItems();
    }
    for (const FieldDescriptor& field : fields) {
        if ((flags & kTypeBlock) != 0) {
            // A block line's cells all go to its first column, for the heading record to take.
            placeCell(field, line, type, 0);
            continue;
        }
        // Fields beyond the last column are dropped.
        if (e >= pb.columns())
            break;
        placeCell(field, line, type, e);
        // ACROSS values stand one per value group, so the position moves on by the group's stride;
        // other fields take one column each.
        e += type == kTypeAcrossValue ? std::max<int16_t>(pb.acrossStride(), 1) : 1;
    }
    if (type == kTypeAcrossValue && pb.pass() == 2) {
        // The columns before the ACROSS values, and those after the last, are blank.
        ssBlankItems(e, pb.columns() - 1);
    }
    // Set last, as ssBlankItems may have raised it to the end of the line. For a block line it is
    // 0, the column that holds all its items.
    pb.setLastCol(static_cast<int16_t>((flags & kTypeBlock) != 0 ? 0 : e - 1));
}

int32_t ssTextFields(std::string_view format, int32_t written, std::span<FieldDescriptor> fields)
{
    // Items between the first "(" and its ")": nH literals, nX blanks, rAw, rIw.
    const size_t open = format.find('(');
    // A format without a bracket describes no fields; the array is left untouched.
    if (open == std::string_view::npos)
        return 0;
    size_t at = open + 1;
    int32_t position = 0;
    int32_t count = 0;
    // Drops fields that do not fit the array or start behind the characters written, and shortens
    // one that runs past them. The caller moves the position on in either case, so later fields
    // keep their places.
    const auto add = [&](int32_t start, int32_t length, uint8_t kind, int16_t flags) {
        if (count >= static_cast<int32_t>(fields.size()) || start >= written)
            return;
        length = std::min(length, written - start);
        fields[static_cast<size_t>(count++)] = FieldDescriptor{start, static_cast<int16_t>(length), flags, kind, 0};
    };
    // "(3HABC,2X,A5,2I4)" gives a literal at 0 with length 3, moves over two blanks, then gives a
    // text at 5 with length 5 and numbers at 10 and 14. With 16 characters written, the last
    // number is cut to length 2.
    while (at < format.size() && format[at] != ')') {
        while (at < format.size() && (format[at] == ' ' || format[at] == ','))
            ++at;
        int32_t number = 0;
        bool digits = false;
        while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
            number = number * 10 + (format[at++] - '0');
            digits = true;
        }
        if (at >= format.size() || format[at] == ')')
            break;
        const char letter = static_cast<char>(format[at++]);
        if (letter == 'H') {
            add(position, number, kFieldKindLiteral, 0);
            position += number;
            // Skips the literal's own characters, which may contain commas and brackets that would
            // otherwise be read as format items.
            at += static_cast<size_t>(number);
            continue;
        }
        if (letter == 'X') {
            // Blanks make no field, they only move the position; a bare X counts as one.
            position += digits ? number : 1;
            continue;
        }
        int32_t width = 0;
        while (at < format.size() && format[at] >= '0' && format[at] <= '9')
            width = width * 10 + (format[at++] - '0');
        // Passes over whatever follows the width, such as a number of decimals, up to the next
        // item.
        while (at < format.size() && format[at] != ',' && format[at] != ')')
            ++at;
        // A repeat count gives that many separate fields and not one wide field; no count, or a
        // count of 0, means one.
        const int32_t repeat = digits ? std::max(number, 1) : 1;
        for (int32_t r = 0; r < repeat; ++r) {
            add(position, width, letter == 'I' ? 1 : 6, 0);
            position += width;
        }
    }
    // The mark goes to the last field actually kept, even if later items of the format were
    // dropped.
    if (count > 0)
        fields[static_cast<size_t>(count - 1)].flags |= kFieldLast;
    return count;
}

}  // namespace zolva::engine::style
