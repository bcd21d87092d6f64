// The style node tree: build, merge, inheritance, matching and release.
#include "engine/style/style_tree.h"

#include <cstring>
#include <vector>

#include "engine/blocks/sspageblock.h"
#include "engine/style/checked_heap.h"
#include "engine/style/column_setup.h"
#include "engine/style/driver_table.h"
#include "engine/style/styled_records.h"
#include "engine/library_frame.h"

namespace zolva::engine::style {
namespace {

// True when the node names nothing at all. ssBuildTree asks this of the first sorted entry to
// decide whether a declared node can serve as the root.
bool allAny(const SSNODE& n)
{
    for (const int16_t w : n.selector)
        if (w != kAny)
            return false;
    return true;
}

// Signed comparison of the build sort's words.
int buildOrder(const SSNODE& a, const SSNODE& b)
{
    // The order of the words sets the order in which ssBuildTree inserts the entries. Any is
    // stored as -1, so an entry that leaves a word open sorts before one that gives it a value of
    // zero or more.
    static constexpr int kWords[] = {kSelType, kSelBy, kSelLine, kSelAcross, kSelObject, kSelColumn, kSelLabel};
    for (const int w : kWords)
        if (a.selector[w] != b.selector[w])
            return a.selector[w] < b.selector[w] ? -1 : 1;
    // The across number takes part only when both entries name the across column; at this point
    // their column words are known to be equal.
    if (a.selector[kSelColumn] == kAcrossColumn && a.selector[kSelAcrossColumn] != b.selector[kSelAcrossColumn])
        return a.selector[kSelAcrossColumn] < b.selector[kSelAcrossColumn] ? -1 : 1;
    for (const int w : {kSelItem, kSelCondition})
        if (a.selector[w] != b.selector[w])
            return a.selector[w] < b.selector[w] ? -1 : 1;
    return 0;
}

// True when child could be the parent of entry: every word child gives has the same value in
// entry, and entry gives at least one word that child leaves open. With child type 1, an entry of
// type 1 and column 3 passes, while one of type 2 and column 3 fails. Equal selectors fail as
// well, so two such nodes become siblings, not parent and child.
bool moreGeneral(const SSNODE& child, const SSNODE& entry)
{
    bool wider = false;
    for (int w = 0; w < kSelectorWords; ++w) {
        if (child.selector[w] == kAny) {
            if (entry.selector[w] != kAny)
                wider = true;
        } else if (child.selector[w] != entry.selector[w]) {
            return false;
        }
    }
    return wider;
}

// Gives the root a value for what it leaves unset, since it has no parent to inherit from and the
// nodes below take theirs from it.
void rootDefaults(SSNODE& root)
{
    SSDRIVER& driver = driverTable();
    SSTEXTATTR defaults{-1, -1, -1, -1, -1, 0};
    // Without this driver entry the defaults stay -1, and the root's font, size and colours then
    // remain unset.
    if (driver.defaultAttributes != nullptr)
        driver.defaultAttributes(defaults);
    // Remembered before the font is filled in, because the test for realizeFont further down would
    // otherwise no longer see that the sheet gave no font.
    const bool fontUnset = root.text.font == -1;
    if (root.text.size == -1)
        root.text.size = defaults.size;
    // A root with a relative style is left alone: its style of -1 does not mean unset while the
    // flag is set.
    if (root.text.style == -1 && (root.flags & kFlagRelativeStyle) == 0) {
        root.text.style = defaults.style;
        root.effectiveStyle = defaults.style;
    }
    if (root.text.textColor == -1)
        root.text.textColor = defaults.textColor;
    if (fontUnset)
        root.text.font = defaults.font;
    // Comes after size, style and font are filled in, as the driver gets the whole attribute
    // record.
    if (fontUnset && blockOf<SSPAGEBLOCK>(ENGSLOTS).driverKind() == kDriverPostScript && driver.realizeFont != nullptr)
        driver.realizeFont(root.text);
    if (root.hgrid == -1)
        root.hgrid = 0;
    if (root.vgrid == -1)
        root.vgrid = 0;
    if (root.text.backColor == -1)
        root.text.backColor = kNoBackground;
    // Stored as -2 because -1 means unset to ssMergeNode and ssInheritTree; the nodes below
    // inherit it like any given value.
    if (root.drill == -1)
        root.drill = -2;
}

// Allocates a node that matches everything and sets nothing; link receives its arena link. The -1
// in the text, drill and grid fields is the unset mark that merging and inheritance test for, so
// zero stays usable as a given value. Returns nullptr when the allocation fails.
SSNODE* newBlankNode(StyleLink& link)
{
    SSNODE* node = ssNew<SSNODE>(link);
    if (node == nullptr)
        return nullptr;
    for (int16_t& w : node->selector)
        w = kAny;
    node->text = SSTEXTATTR{-1, -1, -1, -1, -1, 0};
    node->drill = -1;
    node->hgrid = -1;
    node->vgrid = -1;
    return node;
}

// The column word's place in sibling order: any orders before the special words and after
// every other value.
int columnRank(int16_t word, bool columnOption)
{
    if (word != kAny)
        return 0;
    return columnOption ? 1 : 1;
}

// Tells on which side of any a column word is sorted. Among siblings that differ only in the
// column word, column 3 comes first, then any, then kAllDataColumns. The across column moves
// behind any only when the column option is on.
bool specialAfterAny(int16_t word, bool columnOption)
{
    return word == kAllRowTotals || word == kEveryUse || word == kAllSortColumns || word == kAllDataColumns ||
           (columnOption && word == kAcrossColumn);
}

// In an engine run: a special column word of the node against the query's column slot.
bool specialColumnMatches(const SSNODE& n, int16_t slot)
{
    // A node of one column or of none names no group of columns: nothing to look up.
    switch (n.selector[kSelColumn]) {
        case kAllRowTotals:
        case kAcrossColumn:
        case kEveryUse:
        case kAllSortColumns:
        case kAllDataColumns:
            break;
        default:
            return false;
    }
    // The group words are answered from the column record of the slot, so a slot outside 1 to the
    // column count matches no group.
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    if (slot == kAny || slot < 1 || slot > page.columns())
        return false;
    const SSCOLUMN* c = ssColumn(slot);
    if (c == nullptr)
        return false;
    const bool rowTotal = (c->flags & kColRowTotal) != 0;
    switch (n.selector[kSelColumn]) {
        case kAllRowTotals:
            return rowTotal;
        case kAcrossColumn:
            // The node's flag chooses which of the column's two across numbers is compared with
            // the node's across word.
            return (c->flags & kColAcross) != 0 &&
                   ((n.flags & kFlagAcrossPosition) != 0 ? c->acrossOffset : c->acrossCount) ==
                       n.selector[kSelAcrossColumn];
        case kEveryUse:
            // A field number of 0 in the node never matches, even against a column whose field is
            // 0 too.
            return c->field == n.column.number && n.column.number != 0;
        case kAllSortColumns:
            // Sort columns occupy the first slots: with two of them, slots 1 and 2 can match here
            // and slot 3 falls to the data columns.
            return (c->flags & kColField) != 0 && slot <= page.byColumns();
        case kAllDataColumns:
            // Row totals are excluded first, so an across column that is also a row total does not
            // count as data.
            return !rowTotal &&
                   ((c->flags & kColAcross) != 0 || ((c->flags & kColField) != 0 && slot > page.byColumns()));
        default:
            return false;
    }
}

}  // namespace

// Compares word by word and lets the first difference decide. The order matters for the result of
// a search, because ssFindNodeFrom takes the first child that matches and never looks at its later
// siblings.
int ssSiblingOrder(const SSNODE& a, const SSNODE& b, bool columnOption)
{
    static constexpr int kWords[] = {kSelType,   kSelBy,   kSelLine,  kSelAcross,       kSelObject,
                                     kSelColumn, kSelItem, kSelLabel, kSelAcrossColumn, kSelCondition};
    (void)columnRank;
    for (const int w : kWords) {
        const int16_t x = a.selector[w], y = b.selector[w];
        if (x == y)
            continue;
        // The column word has its own rule, since some special words sort behind any and the other
        // values in front of it.
        if (w == kSelColumn && (x == kAny || y == kAny)) {
            // any before the special words, after every other value
            if (x == kAny)
                return specialAfterAny(y, columnOption) ? -1 : 1;
            return specialAfterAny(x, columnOption) ? 1 : -1;
        }
        // For the remaining words any sorts last, so a node that gives the word is tried before
        // one that leaves it open.
        if (x == kAny)
            return 1;
        if (y == kAny)
            return -1;
        return x < y ? -1 : 1;
    }
    return 0;
}

void ssMergeNode(SSNODE& target, SSNODE& source)
{
    // The marks are united first; the later steps read the source's marks to see which fields it
    // gives, and the squeeze steps then remove the contradicting mark from this union.
    target.marks = static_cast<uint16_t>(target.marks | source.marks);
    target.flags = static_cast<uint8_t>(target.flags | (source.flags & kFlagAcrossPosition));
    if (source.text.font != -1)
        target.text.font = source.text.font;
    if (source.text.size != -1)
        target.text.size = source.text.size;
    // The style fields move as one set, together with the relative flag. The flag is replaced, not
    // united, so an absolute style in the source ends a relative one in the target.
    if (source.text.style != -1 || (source.flags & kFlagRelativeStyle) != 0) {
        target.text.style = source.text.style;
        target.effectiveStyle = source.effectiveStyle;
        target.styleAdded = source.styleAdded;
        target.styleRemoved = source.styleRemoved;
        target.flags = static_cast<uint8_t>((target.flags & ~kFlagRelativeStyle) | (source.flags & kFlagRelativeStyle));
    }
    // The two colours travel as a pair: a source that gives only textColor also puts the target's
    // backColor back to -1. ssInheritTree treats them as a pair in the same way.
    if (source.text.textColor != -1 || source.text.backColor != -1) {
        target.text.textColor = source.text.textColor;
        target.text.backColor = source.text.backColor;
    }
    if (source.marks & kMarkSequence)
        target.sequence = source.sequence;
    // Three marks share the one position field, so whichever of them is given brings its value
    // along.
    if (source.marks & (kMarkPosition | kMarkRelative | kMarkAtColumn))
        target.position = source.position;
    if (source.marks & kMarkSqueezeWidth)
        target.squeezeWidth = source.squeezeWidth;
    if (source.marks & kMarkRightGap)
        target.rightGap = source.rightGap;
    if (source.marks & kMarkLeftGap)
        target.leftGap = source.leftGap;
    if (source.marks & kMarkTopGap)
        target.topGap = source.topGap;
    if (source.marks & kMarkBottomGap)
        target.bottomGap = source.bottomGap;
    // On and off exclude each other and the later declaration wins. A target marked off that meets
    // a source marked on holds both marks after the union, and this step drops the off mark.
    if (source.marks & kMarkSqueezeOn)
        target.marks = static_cast<uint16_t>(target.marks & ~kMarkSqueezeOff);
    if (source.marks & kMarkSqueezeOff)
        target.marks = static_cast<uint16_t>(target.marks & ~kMarkSqueezeOn);
    if (source.hgrid != -1)
        target.hgrid = source.hgrid;
    if (source.vgrid != -1)
        target.vgrid = source.vgrid;
    if (source.drill != -1)
        target.drill = source.drill;
    // A new condition list replaces the old one, which is released here. Zeroing the source's link
    // hands over ownership, so that releasing the source afterwards does not free the list a
    // second time.
    if (source.condition != 0) {
        freeConditions(target.condition);
        target.condition = source.condition;
        source.condition = 0;
    }
    if (source.image != 0) {
        // The source's images go first, the target's former ones follow.
        StyleLink last = source.image;
        while (styleRecord<SSIMAGE>(last)->next != 0)
            last = styleRecord<SSIMAGE>(last)->next;
        styleRecord<SSIMAGE>(last)->next = target.image;
        target.image = source.image;
        // The images now belong to the target; a link left in the source would let freeNode
        // release them twice.
        source.image = 0;
    }
}

// Makes the same root that ssBuildTree creates when no declared node is all any. Returns 0 when
// the node cannot be allocated.
StyleLink ssDefaultRoot()
{
    StyleLink link = 0;
    SSNODE* root = newBlankNode(link);
    if (root == nullptr)
        return 0;
    rootDefaults(*root);
    return link;
}

StyleLink ssBuildTree(int32_t count, StyleLink list, SSSHEET& sheet)
{
    // The links are collected before anything is changed, because the declared list runs through
    // firstChild, which becomes the child link of the tree. count only reserves room; the walk
    // itself ends at link 0.
    std::vector<StyleLink> nodes;
    nodes.reserve(static_cast<size_t>(count));
    for (StyleLink l = list; l != 0; l = styleRecord<SSNODE>(l)->firstChild)
        nodes.push_back(l);
    // The list is newest first, so reading it backwards gives the order of declaration.
    std::vector<StyleLink> order(nodes.rbegin(), nodes.rend());
    for (const StyleLink l : order) {
        // Both links are cleared, or the old list would show up as children in the new tree.
        styleRecord<SSNODE>(l)->firstChild = 0;
        styleRecord<SSNODE>(l)->nextSibling = 0;
    }
    // Selection sort: the first of the smallest remaining entries swapped into place.
    for (size_t i = 0; i < order.size(); ++i) {
        size_t smallest = i;
        for (size_t j = i + 1; j < order.size(); ++j)
            if (buildOrder(*styleRecord<SSNODE>(order[j]), *styleRecord<SSNODE>(order[smallest])) < 0)
                smallest = j;
        std::swap(order[i], order[smallest]);
    }
    // An all-any entry that sorted to the front becomes the root and is skipped by the insertion;
    // otherwise a blank node is made and every entry is inserted.
    StyleLink root = 0;
    size_t first = 0;
    if (!order.empty() && allAny(*styleRecord<SSNODE>(order[0]))) {
        root = order[0];
        first = 1;
    } else {
        StyleLink link = 0;
        if (newBlankNode(link) == nullptr) {
            // The declared nodes belong to this function by now, so they are released here; their
            // list links are already cleared and freeNodeList could no longer walk them.
            for (const StyleLink l : order)
                freeNode(l);
            return 0;
        }
        root = link;
    }
    rootDefaults(*styleRecord<SSNODE>(root));
    // Entries of type any (right behind the root after the sort) go behind the typed ones; all
    // of them are moved, however many there are.
    std::vector<StyleLink> typed, untyped;
    // Nodes are never moved to another parent once placed. As the typed entries go in first, an
    // entry without a type cannot become the parent of a typed one; it ends up under the root or
    // under another untyped entry.
    for (size_t i = first; i < order.size(); ++i)
        (styleRecord<SSNODE>(order[i])->selector[kSelType] == kAny ? untyped : typed).push_back(order[i]);
    typed.insert(typed.end(), untyped.begin(), untyped.end());
    const bool columnOption = (blockOf<SSPAGEBLOCK>(ENGSLOTS).flags() & 0x04) != 0;
    for (const StyleLink entryLink : typed) {
        SSNODE& entry = *styleRecord<SSNODE>(entryLink);
        // Descends from the root as long as some child is more general than the entry. With type 1
        // already placed under the root, an entry of type 1 and column 3 goes below that node,
        // while one of type 2 stays a child of the root. The first suitable child is taken; no
        // other branch is tried.
        SSNODE* current = styleRecord<SSNODE>(root);
        for (;;) {
            SSNODE* descend = nullptr;
            for (StyleLink c = current->firstChild; c != 0; c = styleRecord<SSNODE>(c)->nextSibling)
                if (moreGeneral(*styleRecord<SSNODE>(c), entry)) {
                    descend = styleRecord<SSNODE>(c);
                    break;
                }
            if (descend == nullptr)
                break;
            current = descend;
        }
        // place points at the link to be rewritten, either the parent's firstChild or a sibling's
        // nextSibling, so inserting at the front needs no special case. Because of the <= an entry
        // goes behind siblings that compare equal and the earlier one is found first.
        StyleLink* place = &current->firstChild;
        while (*place != 0 && ssSiblingOrder(*styleRecord<SSNODE>(*place), entry, columnOption) <= 0)
            place = &styleRecord<SSNODE>(*place)->nextSibling;
        entry.nextSibling = *place;
        *place = entryLink;
    }
    SSNODE& top = *styleRecord<SSNODE>(root);
    // These gaps must be set before the inheritance below, which copies them to every node without
    // a gap mark of its own. The marks are left untouched, so the gaps still count as not given.
    if ((sheet.usageMarks & kUsesHGrids) != 0) {
        if ((top.marks & kMarkTopGap) == 0)
            top.topGap = 1;
        if ((top.marks & kMarkBottomGap) == 0)
            top.bottomGap = 2;
    }
    if ((sheet.usageMarks & (kUsesVGrids | kUsesBackColors)) != 0) {
        if ((sheet.pageMarks & kPageLeftGapGiven) == 0)
            sheet.leftGap = 9;
        if ((sheet.pageMarks & kPageRightGapGiven) == 0)
            sheet.rightGap = 9;
    }
    // In an engine run the tree is returned without inheritance, and fields below the root can
    // still hold the unset value.
    if ((sheet.mode & kModeEngineRun) == 0)
        ssInheritTree(top, nullptr);
    return root;
}

// A node is completed before its children are visited, so each child copies from a parent that has
// already taken over everything from above. The root is passed with a null parent and keeps its
// own values.
void ssInheritTree(SSNODE& node, const SSNODE* parent)
{
    if (parent != nullptr) {
        if (node.text.font == -1)
            node.text.font = parent->text.font;
        if (node.text.size == -1)
            node.text.size = parent->text.size;
        // A relative style changes the parent's effective style: added bits are set first, then
        // removed bits are cleared. With a parent style of 1, 2 added and 1 removed, the result is
        // (1 | 2) & ~1 = 2. A bit both added and removed ends up cleared.
        if ((node.flags & kFlagRelativeStyle) != 0) {
            node.effectiveStyle = static_cast<int16_t>((parent->effectiveStyle | node.styleAdded) & ~node.styleRemoved);
            node.text.style = node.effectiveStyle;
        } else if (node.text.style == -1) {
            node.text.style = parent->text.style;
            node.effectiveStyle = parent->effectiveStyle;
        }
        // Colours are inherited as a pair and only when both are unset; a node that gives one of
        // them keeps the other at -1.
        if (node.text.textColor == -1 && node.text.backColor == -1) {
            node.text.textColor = parent->text.textColor;
            node.text.backColor = parent->text.backColor;
        }
        // Called once font, size and style are settled, since the driver works on the completed
        // text attributes.
        if (blockOf<SSPAGEBLOCK>(ENGSLOTS).driverKind() == kDriverPostScript && driverTable().realizeFont != nullptr)
            driverTable().realizeFont(node.text);
        if (node.hgrid == -1)
            node.hgrid = parent->hgrid;
        if (node.vgrid == -1)
            node.vgrid = parent->vgrid;
        if (node.drill == -1)
            node.drill = parent->drill;
        // Gaps have no unset value, so the marks tell whether the node gave one; a given gap of 0
        // is kept.
        if ((node.marks & kMarkTopGap) == 0)
            node.topGap = parent->topGap;
        if ((node.marks & kMarkBottomGap) == 0)
            node.bottomGap = parent->bottomGap;
    }
    for (StyleLink c = node.firstChild; c != 0; c = styleRecord<SSNODE>(c)->nextSibling)
        ssInheritTree(*styleRecord<SSNODE>(c), &node);
}

int16_t ssNodeMatches(const SSNODE& q, const SSNODE& n, const SSSHEET& sheet)
{
    // A word given in the node must be equal in the query, so a node of sort level 2 does not
    // match a query that leaves the level open. The column words follow below, and the condition
    // word is not compared at all.
    for (const int w : {kSelType, kSelObject, kSelBy, kSelLine, kSelAcross, kSelItem, kSelLabel})
        if (n.selector[w] != kAny && n.selector[w] != q.selector[w])
            return 0;
    bool column = false;
    const int16_t qc = q.selector[kSelColumn];
    if (qc == kMatchByReference && n.selector[kSelColumn] == kAny) {
        // A node of no column matches every column, also one asked for by reference.
        column = true;
    } else if (qc == kMatchByReference) {
        // Both references must be of the same kind. Some kinds are told apart by number, field
        // kinds also by prefix and occurrence, and for the remaining kinds the kind alone decides.
        const SSCOLREF& a = q.column;
        const SSCOLREF& b = n.column;
        if (a.kind == b.kind) {
            if (a.kind == kRefPhysical || a.kind == kRefSort || a.kind == kRefData || a.kind == kRefRowTotal)
                column = a.number == b.number;
            else if (a.kind == kRefField || a.kind == kRefFieldRowTotal)
                column = a.number == b.number && a.prefix == b.prefix && a.occurrence == b.occurrence;
            else
                column = true;
        }
    } else if (qc == kAcrossColumn) {
        // This case needs both the column word and the across number to be equal; a node of any
        // column does not pass it.
        column =
            n.selector[kSelColumn] == kAcrossColumn && n.selector[kSelAcrossColumn] == q.selector[kSelAcrossColumn];
    } else {
        column = n.selector[kSelColumn] == kAny || n.selector[kSelColumn] == qc;
    }
    // Outside an engine run there is no current row, so the selectors alone decide and a node's
    // conditions are not looked at.
    if ((sheet.mode & kModeEngineRun) == 0)
        return column ? 1 : 0;
    // A column word that failed the direct comparison may still name a group, such as all row
    // totals, that the query's column belongs to.
    if (!column && !specialColumnMatches(n, qc))
        return 0;
    if (n.condition != 0) {
        // Conditions are tested against the current row in the measuring and output passes only.
        const int32_t pass = blockOf<SSPAGEBLOCK>(ENGSLOTS).pass();
        if (pass != 1 && pass != 2)
            return 0;
        return ssConditionsHold(ssEntryOfColumn(qc), n.condition);
    }
    return 1;
}

// Finds the node by the normal search, then compares the width of a "W" in its font with those of
// its conditional children. Conditions are not evaluated, because a child counts if it could apply
// to some row. Returns nullptr with width 0 when there is no sheet, no root or no node.
SSNODE* ssWidestStyle(int16_t type, int16_t by, int16_t slot, int16_t& width)
{
    width = 0;
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const SSSHEET* sheet = styleRecord<SSSHEET>(page.sheet());
    if (sheet == nullptr || page.root() == 0)
        return nullptr;
    SSNODE query;
    _SSDEFAULTSELECTORS(&query);
    query.selector[kSelType] = type;
    query.selector[kSelBy] = by;
    // Slots count from 0 here, while column words count from 1.
    query.selector[kSelColumn] = static_cast<int16_t>(slot + 1);
    SSNODE* widest = ssFindNodeFrom(query, page.root(), *sheet);
    // Without a driver measure every width is 0, so no child is wider and the node found first is
    // returned.
    auto widthOf = [](SSNODE& node) {
        SSMEASURE m{};
        return driverTable().measure == nullptr ? 0
                                                : static_cast<int16_t>(driverTable().measure("W", 1, node.text, &m, 3));
    };
    if (widest == nullptr)
        return nullptr;
    width = widthOf(*widest);
    // The conditional children may apply to some rows of the column: the widest of them counts.
    for (StyleLink c = widest->firstChild; c != 0; c = styleRecord<SSNODE>(c)->nextSibling) {
        SSNODE& child = *styleRecord<SSNODE>(c);
        const int16_t column = child.selector[kSelColumn];
        // Skips children without a condition and those whose type, sort level or column cannot
        // apply; a group word such as all data columns is resolved through the column record.
        if (child.condition == 0 || (child.selector[kSelType] != kAny && child.selector[kSelType] != type) ||
            (child.selector[kSelBy] != kAny && child.selector[kSelBy] != by) ||
            (column != kAny && column != slot + 1 && !specialColumnMatches(child, static_cast<int16_t>(slot + 1))))
            continue;
        if (const int16_t w = widthOf(child); w > width) {
            width = w;
            // The loop continues along the sibling links of c, so replacing widest does not change
            // the list being walked.
            widest = &child;
        }
    }
    return widest;
}

// Goes down one level at a time, each time into the first matching child, and stops at the node
// none of whose children match. The choice is not taken back: if the first matching child leads
// nowhere deeper, its siblings are not tried. The root itself is not tested.
SSNODE* ssFindNodeFrom(const SSNODE& query, StyleLink root, const SSSHEET& sheet)
{
    SSNODE* node = styleRecord<SSNODE>(root);
    while (node != nullptr) {
        SSNODE* next = nullptr;
        // Each child is looked up once; a link to no record ends the list.
        for (StyleLink c = node->firstChild; c != 0;) {
            SSNODE* child = styleRecord<SSNODE>(c);
            if (child == nullptr)
                break;
            if (ssNodeMatches(query, *child, sheet) != 0) {
                next = child;
                break;
            }
            c = child->nextSibling;
        }
        if (next == nullptr)
            return node;
        node = next;
    }
    return nullptr;
}

void freeConditions(StyleLink condition)
{
    while (condition != 0) {
        // The next link is read before the record is released, as it lies inside that record; the
        // other release loops follow the same order.
        const StyleLink next = styleRecord<SSCONDITION>(condition)->next;
        ssFreeMemory(condition);
        condition = next;
    }
}

// Releases the node with the images and conditions it owns, including the conditions of each
// image. Its child and sibling links are not followed, so the caller must have read them before.
// Link 0 is ignored.
void freeNode(StyleLink link)
{
    SSNODE* node = styleRecord<SSNODE>(link);
    if (node == nullptr)
        return;
    for (StyleLink image = node->image; image != 0;) {
        SSIMAGE* record = styleRecord<SSIMAGE>(image);
        const StyleLink next = record->next;
        freeConditions(record->condition);
        ssFreeMemory(image);
        image = next;
    }
    freeConditions(node->condition);
    ssFreeMemory(link);
}

// For the declared nodes before ssBuildTree has run, while firstChild still links the list. In a
// built tree firstChild means the child, and ssFreeTree is the one to use.
void freeNodeList(StyleLink list)
{
    while (list != 0) {
        const StyleLink next = styleRecord<SSNODE>(list)->firstChild;
        freeNode(list);
        list = next;
    }
}

// Releases the children recursively and the node itself last, because its firstChild starts the
// walk. A sibling of the root passed in is not followed.
void ssFreeTree(StyleLink root)
{
    SSNODE* node = styleRecord<SSNODE>(root);
    if (node == nullptr)
        return;
    for (StyleLink c = node->firstChild; c != 0;) {
        const StyleLink next = styleRecord<SSNODE>(c)->nextSibling;
        ssFreeTree(c);
        c = next;
    }
    freeNode(root);
}

int ssCompareText(const char* a, int16_t aLength, const char* b, int16_t bLength)
{
    const int16_t shorter = std::min(aLength, bLength);
    // The bytes are compared as unsigned values, and a negative length counts as 0.
    const int c = std::memcmp(a, b, static_cast<size_t>(std::max<int16_t>(shorter, 0)));
    if (c != 0)
        return c < 0 ? -1 : 1;
    if (aLength == bLength)
        return 0;
    const char* longer = aLength > bLength ? a : b;
    const int16_t longLength = std::max(aLength, bLength);
    // "AB" equals "AB" followed by two blanks, but orders before "ABC". One extra character that
    // is not a blank makes the longer value the greater, even if its code is below that of a
    // blank.
    for (int16_t i = shorter; i < longLength; ++i)
        if (longer[i] != ' ')
            return aLength > bLength ? 1 : -1;
    return 0;
}

}  // namespace zolva::engine::style

using namespace zolva::engine::style;

extern "C" {

__attribute__((visibility("default"))) int16_t _SSDEFAULTSELECTORS(SSNODE* query)
{
    if (query == nullptr)
        return -1;
    // Everything but the selector words is zero, also the fields in which a blank node holds -1.
    // The record serves as a query and not as a node to merge or inherit from.
    std::memset(static_cast<void*>(query), 0, sizeof(SSNODE));
    for (int16_t& w : query->selector)
        w = kAny;
    return -1;
}

__attribute__((visibility("default"))) SSNODE* _FINDNODE2(const SSNODE* query, const SSSHEET* sheet)
{
    // Besides a missing argument, a sheet whose root link is 0 also gives nullptr, through
    // ssFindNodeFrom.
    if (query == nullptr || sheet == nullptr)
        return nullptr;
    return ssFindNodeFrom(*query, sheet->root, *sheet);
}

}  // extern "C"
