// The styled heading and footing lines: the exports through which the engine's heading
// formatter hands a free line piece by piece (texts, field values, positions), each piece an
// item of its own style, cut with "!" at the page edge, spread over the column slots at the
// end of the line for the line writer.
#include <algorithm>
#include <string>

#include "engine/blocks/sspageblock.h"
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

// Builds the style query of a heading piece from the page block: element type, sort level, heading
// line and label, plus the caller's object and item. A sort level of 0 matches any level, while a
// label of 0 is a real label and only a negative one matches any. The answer depends on hdLine, so
// a line's pieces must be looked up before SSHDEND moves on to the next line.
SSNODE* pieceNode(int16_t object, int16_t item)
{
    const auto pb = page();
    SSNODE query;
    _SSDEFAULTSELECTORS(&query);
    query.selector[kSelType] = static_cast<int16_t>(pb.elemType());
    query.selector[kSelBy] = pb.byLevel() > 0 ? pb.byLevel() : kAny;
    query.selector[kSelLine] = pb.hdLine();
    query.selector[kSelLabel] = pb.label() >= 0 ? pb.label() : kAny;
    query.selector[kSelObject] = object;
    query.selector[kSelItem] = item;
    return ssLookUp(query);
}

// The node of a text piece: OBJECT=TEXT and its number among the line's texts.
SSNODE* textNode(const SSHDCONTEXT& line)
{
    return pieceNode(1, line.textCount);
}

// ssHdPosition: a POSITION of the piece's node that names a column, or of the line's first piece.
void position(SSHDCONTEXT& line, SSITEM& item, const SSNODE* node)
{
    if (node == nullptr || (node->marks & kMarkPosition) == 0)
        return;
    // A position not marked as naming a column moves only the first piece of the line; later
    // pieces simply follow the one before them.
    if ((node->marks & kMarkAtColumn) == 0 && line.first != 0)
        return;
    if ((node->marks & kMarkRelative) != 0) {
        // The offset is held at -line.x so that the piece cannot start left of the line's
        // beginning. With line.x at 30 and a position of -50, the offset becomes -30.
        item.xOffset = static_cast<int16_t>(std::max<int32_t>(item.xOffset + node->position, -line.x));
    } else {
        item.flags = static_cast<int16_t>(item.flags | kItemAbsolute);
        item.position = std::max<int16_t>(node->position, 0);
        // The running position jumps to the column at once, because append measures the room up to
        // the page edge from line.x.
        line.x = item.position;
    }
}

// ssHdAppend: links the item after the line's last one; a piece that passes the page width is
// cut to what fits and ends in "!", one that starts beyond it is dropped.
void append(SSHDCONTEXT& line, SSITEM* item, const SSNODE* node)
{
    if (item == nullptr)
        return;
    auto pb = page();
    if (line.x + item->width + item->xOffset > pb.pageWidth()) {
        // With a page width of 100, line.x at 80, no offset and a piece 30 wide, the piece would
        // end at 110, so it is cut to a room of 20.
        const int32_t room = pb.pageWidth() - item->xOffset - line.x;
        const std::string whole(ssItemText(*item));
        // A piece of which not one character fits beside the mark is dropped as well.
        if (room <= 0 || ssFitWithMark(whole, node, static_cast<int16_t>(room)) == 0) {
            // A dropped piece goes back to the free list and leaves the line as it was, so line.x
            // still ends at the last piece kept.
            item->next = pb.freeItems();
            pb.setFreeItems(styleLink(item));
            return;
        }
        const std::string text(ssItemText(*item));
        const int16_t keep = ssFitWithMark(text, node, static_cast<int16_t>(room));
        // The item's font copy is saved before the shortened text is set and put back afterwards;
        // the mark gets the same one, so both print in one font.
        const SSTEXTATTR font = item->fontCopy;
        ssSetItemText(*item, std::string_view(text).substr(0, static_cast<size_t>(keep)), node);
        item->fontCopy = font;
        // The width is measured again for the shortened text, since the loop below adds it to
        // line.x.
        item->width = ssMeasureText(ssItemText(*item), node, 3).width;
        SSITEM* mark = ssNewItem(0);
        if (mark != nullptr) {
            ssSetItemText(*mark, "!", node);
            mark->fontCopy = font;
            const SSMEASURE m = ssMeasureText("!", node, 3);
            mark->width = m.width;
            mark->height = item->height;
            mark->ascent = item->ascent;
            mark->kind = kItemContinuation;
            // The mark is linked behind the piece before the loop below runs, so its width and
            // height are counted too. If no item could be had for it, the shortened piece stands
            // alone.
            item->next = styleLink(mark);
        }
    }
    const StyleLink link = styleLink(item);
    if (line.last == 0) {
        line.first = link;
    } else {
        styleRecord<SSITEM>(line.last)->next = link;
    }
    // Walks the new item and its mark, if there is one, leaving line.last on the final item,
    // line.x behind it and line.height at the tallest item so far.
    for (SSITEM* i = item; i != nullptr; i = styleRecord<SSITEM>(i->next)) {
        line.last = styleLink(i);
        line.x = static_cast<int16_t>(line.x + i->width + i->xOffset + i->rightOffset);
        line.height = std::max(line.height, i->height);
    }
}

// A caller may pass null to mean the line kept in the page block. That is null as well until
// SSHDINIT has made one, so the callers test the result.
SSHDCONTEXT* context(SSHDCONTEXT* line)
{
    return line != nullptr ? line : styleRecord<SSHDCONTEXT>(page().hdContext());
}

// Puts each item of the chain at the head of the free list. The next link is read first because it
// is overwritten; releasing a, b leaves the list as b, a and then the older items.
void releaseChain(StyleLink first)
{
    auto pb = page();
    for (StyleLink l = first; l != 0;) {
        SSITEM* item = styleRecord<SSITEM>(l);
        const StyleLink next = item->next;
        item->next = pb.freeItems();
        pb.setFreeItems(l);
        l = next;
    }
}

}  // namespace
}  // namespace zolva::engine::style

using namespace zolva::engine::style;
using zolva::engine::blockOf;
using zolva::engine::ENGSLOTS;
using zolva::engine::SSPAGEBLOCK;

extern "C" {

// Must run before the pieces of a line are handed over. The first call creates the line record and
// keeps it in the page block; later calls use it again after giving back pieces left from a line
// that was not ended. Null is returned when the record cannot be created.
__attribute__((visibility("default"))) SSHDCONTEXT* SSHDINIT()
{
    auto pb = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    ssReleaseItems();
    SSHDCONTEXT* line = styleRecord<SSHDCONTEXT>(pb.hdContext());
    if (line == nullptr) {
        StyleLink link = 0;
        line = ssNew<SSHDCONTEXT>(link);
        if (line == nullptr)
            return nullptr;
        pb.setHdContext(link);
    } else {
        releaseChain(line->first);
    }
    *line = SSHDCONTEXT{};
    return line;
}

__attribute__((visibility("default"))) int16_t SSHDTEXT(SSHDCONTEXT* line, const int32_t* length, const char* text,
                                                        const int16_t* untrimmed, const int16_t* kind)
{
    line = context(line);
    if (line == nullptr || length == nullptr || text == nullptr)
        return 0;
    // Counted before the style is looked up, so the first text of the line is item 1. The count
    // rises even if no item can be had for the text.
    ++line->textCount;
    std::string_view piece(text, static_cast<size_t>(std::max(*length, 0)));
    // For kind 1 the first two characters are left out unless untrimmed is set: a text of 7
    // characters gives a piece of 5, and one shorter than two gives an empty piece.
    if (kind != nullptr && *kind == 1 && (untrimmed == nullptr || *untrimmed == 0))
        piece.remove_prefix(std::min<size_t>(2, piece.size()));
    const SSNODE* node = textNode(*line);
    SSITEM* item = ssNewItem(0);
    if (item == nullptr)
        return line->x;
    ssSetItemText(*item, piece, node);
    const SSMEASURE m = ssMeasureText(ssItemText(*item), node, 3);
    item->width = m.width;
    item->height = m.height;
    item->ascent = m.ascent;
    position(*line, *item, node);
    append(*line, item, node);
    return line->x;
}

// Takes the field's value from the items of column 1, so its cell must have been made there before
// this call. The item moves into the line with the width and height it already has. When the
// column is empty the field is still counted, but the line stays unchanged.
__attribute__((visibility("default"))) int16_t SSHDDATA(SSHDCONTEXT* line)
{
    line = context(line);
    if (line == nullptr)
        return 0;
    ++line->fieldCount;
    SSCOLUMN* first = ssColumn(1);
    SSITEM* item = first == nullptr ? nullptr : styleRecord<SSITEM>(first->items);
    if (item == nullptr) {
        ssTrace("bad pobject");
        return line->x;
    }
    // The column lets go of its items before they are linked into the line, as an item can hang in
    // only one chain.
    first->items = 0;
    const SSNODE* node = styleRecord<SSNODE>(first->lastNode);
    line->node = first->lastNode;
    // The field's cells become one piece.
    SSITEM* rest = styleRecord<SSITEM>(item->next);
    // The link to the remaining cells is cut before they are released; otherwise append would walk
    // on into the free list.
    item->next = 0;
    releaseChain(styleLink(rest));
    position(*line, *item, node);
    append(*line, item, node);
    return line->x;
}

// Moves the line position by character counts, each character taken as the width of a "W" in the
// current style. Absolute positions count from 1, so 11 lies ten widths from the start and 0 is
// treated as 1. A relative 3 moves three widths to the right, a relative -3 three to the left.
__attribute__((visibility("default"))) int16_t SSHDSPOT(SSHDCONTEXT* line, const int16_t*, const int16_t* at,
                                                        const int32_t* relative)
{
    line = context(line);
    if (line == nullptr || at == nullptr)
        return 0;
    int16_t p = *at;
    const bool r = relative != nullptr && *relative != 0;
    // These two cases add no piece and return a fixed 1 or 0 instead of the line position.
    if ((p == 0 && r) || (p < 0 && !r))
        return static_cast<int16_t>(r ? 1 : 0);
    if (p == 0)
        p = 1;
    const SSNODE* current = styleRecord<SSNODE>(blockOf<SSPAGEBLOCK>(ENGSLOTS).current());
    const int32_t count = p < 0 ? -p : (r ? p : p - 1);
    const std::string ws(static_cast<size_t>(std::max(count, 0)), 'W');
    int32_t w = ws.empty() ? 0 : ssMeasureText(ws, current, 4).width;
    if (p < 0)
        w = -w;
    SSITEM* item = ssNewItem(0);
    if (item == nullptr)
        return line->x;
    ssSetItemText(*item, {}, current);
    if (r) {
        // Only the offset is set here, because append adds it to line.x; an absolute position
        // below is put into line.x directly.
        item->xOffset = static_cast<int16_t>(std::max<int32_t>(w, -line->x));
    } else {
        item->flags = static_cast<int16_t>(item->flags | kItemAbsolute);
        item->position = static_cast<int16_t>(std::max(w, 0));
        line->x = item->position;
    }
    append(*line, item, nullptr);
    return line->x;
}

// Makes a heading line that holds a single blank in column 1, measured in the line's own style so
// that the empty line gets the height of its font. The heading line number goes up even if no item
// could be had, which keeps the styles of later lines in step.
__attribute__((visibility("default"))) void SSHDSKIP(const int16_t*, const int16_t*)
{
    auto pb = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    ssReleaseItems();
    SSNODE query;
    _SSDEFAULTSELECTORS(&query);
    query.selector[kSelType] = static_cast<int16_t>(pb.elemType());
    query.selector[kSelObject] = 1;
    query.selector[kSelBy] = pb.byLevel() > 0 ? pb.byLevel() : kAny;
    query.selector[kSelLine] = pb.hdLine();
    const SSNODE* node = ssLookUp(query);
    SSITEM* item = ssNewItem(1);
    if (item != nullptr) {
        ssSetItemText(*item, " ", node);
        const SSMEASURE m = ssMeasureText(" ", node, 3);
        item->width = m.width;
        item->height = m.height;
        item->ascent = m.ascent;
        item->kind = kItemBlankLine;
    }
    pb.setLastCol(0);
    pb.setHdLine(static_cast<int16_t>(pb.hdLine() + 1));
}

__attribute__((visibility("default"))) int16_t SSHDEND(SSHDCONTEXT* line, const int16_t* flag, const int16_t* kind)
{
    auto pb = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    line = context(line);
    if (line == nullptr)
        return 0;
    // The first pass only measures: the line's width goes into the widest heading, its pieces are
    // given back and nothing is placed in the columns.
    if (pb.pass() == 1) {
        pb.setWidestHeading(std::max<int16_t>(pb.widestHeading(), line->x));
        releaseChain(line->first);
        *line = SSHDCONTEXT{};
        return 0;
    }
    const int16_t type = static_cast<int16_t>(pb.elemType());
    const bool vgrid = ssTypeVGrid(type) > 0;
    // With a vertical grid the line counts as 18 wider and its first piece moves 9 to the right
    // further down, which leaves equal room on both sides. For a page width of 1000 and a line of
    // 400, centring gives (1000 - 418) / 2 = 291, and 9 more puts the text at 300.
    if (vgrid)
        line->x = static_cast<int16_t>(line->x + 18);
    int16_t height = line->height;
    if (line->first != 0) {
        SSITEM* first = styleRecord<SSITEM>(line->first);
        if (kind != nullptr && *kind == 4 && (flag == nullptr || *flag == 0)) {
            // Centred: on the page width.
            const int32_t x = line->x < pb.pageWidth() ? (pb.pageWidth() - line->x) / 2 : 0;
            first->xOffset = static_cast<int16_t>(first->xOffset + x);
        }
        if (vgrid)
            first->xOffset = static_cast<int16_t>(first->xOffset + 9);
        // The i-th piece becomes the item of column i; pieces beyond the columns join the last.
        const int32_t columns = std::max<int32_t>(std::min<int32_t>(pb.columns(), kMaxColumns), 1);
        int32_t i = 0;
        for (StyleLink l = line->first; l != 0; ++i) {
            SSITEM* item = styleRecord<SSITEM>(l);
            // The next link is read before it is cleared, since each item goes to its column
            // alone. The columns own the items from here on, so the line is later reset without
            // releasing them.
            l = item->next;
            item->next = 0;
            ssAppendItem(std::min(i, columns - 1) + 1, *item);
        }
        // The last column is counted from 0. Five pieces over three columns fill columns 1, 2 and
        // 3, with the last two pieces joining column 3, and lastCol becomes 2.
        pb.setLastCol(static_cast<int16_t>(std::min(i, columns) - 1));
        pb.setHdLine(static_cast<int16_t>(pb.hdLine() + 1));
    } else {
        // SSHDSKIP sets the last column and raises the heading line itself, so this branch must
        // not do it again; only the height is fetched from the blank it placed.
        SSHDSKIP(nullptr, nullptr);
        if (const SSCOLUMN* c = ssColumn(1); c != nullptr)
            if (const SSITEM* blank = styleRecord<SSITEM>(c->items); blank != nullptr)
                height = blank->height;
    }
    *line = SSHDCONTEXT{};
    pb.setHeadingHeight(static_cast<int16_t>(pb.headingHeight() + height));
    return height;
}

}  // extern "C"
