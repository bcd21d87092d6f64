// Derived style nodes for overlapping declarations.
#include "engine/style/derived_nodes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/blocks/sspageblock.h"
#include "engine/style/checked_heap.h"
#include "engine/style/style_tree.h"
#include "engine/library_frame.h"

namespace zolva::engine::style {
namespace {

// Completes a style tree with nodes that merge two declarations able to meet in the same cell.
// ssDeriveNodes numbers the nodes in pre-order, ssCanCombine picks the pairs by those numbers and
// the selectors, and combine builds the merged node, which is then linked among the children of
// the earlier one. The numbering must come first, because ssCanCombine accepts only positive,
// ascending order words. The words listed here are those in which two selectors may not hold
// different values.
constexpr int kCompared[] = {kSelType,   kSelBy,   kSelLine,         kSelAcross, kSelObject,
                             kSelColumn, kSelItem, kSelAcrossColumn, kSelLabel};

// The link must not be 0, as its record is read without a test; ssDeriveNodes checks the root.
void preOrder(StyleLink link, std::vector<StyleLink>& nodes)
{
    nodes.push_back(link);
    for (StyleLink c = styleRecord<SSNODE>(link)->firstChild; c != 0; c = styleRecord<SSNODE>(c)->nextSibling)
        preOrder(c, nodes);
}

// Strictly more general: every word any or equal, and an any word where the other has a value.
bool strictlyMoreGeneral(const SSNODE& a, const SSNODE& b)
{
    bool wider = false;
    for (int w = 0; w < kSelectorWords; ++w) {
        if (a.selector[w] == kAny) {
            if (b.selector[w] != kAny)
                wider = true;
        } else if (a.selector[w] != b.selector[w]) {
            return false;
        }
    }
    return wider;
}

StyleLink copyCondition(StyleLink condition)
{
    const SSCONDITION* source = styleRecord<SSCONDITION>(condition);
    StyleLink link = 0;
    // One allocation holds the record and the literal behind it, so the copied literal link has to
    // be moved to the new place.
    SSCONDITION* copy = ssNew<SSCONDITION>(link, source->literalLength);
    if (copy == nullptr)
        return 0;
    *copy = *source;
    copy->next = 0;
    if (source->literal != 0) {
        copy->literal = link + static_cast<StyleLink>(sizeof(SSCONDITION));
        std::memcpy(ssBytes(copy->literal, copy->literalLength), ssBytes(source->literal, source->literalLength),
                    static_cast<size_t>(copy->literalLength));
    }
    return link;
}

StyleLink combine(const SSNODE& p, const SSNODE& q)
{
    StyleLink link = 0;
    SSNODE* node = ssNew<SSNODE>(link);
    if (node == nullptr)
        return 0;
    *node = p;
    // These links came over with p's record; kept, they would make two nodes share one subtree,
    // condition and image.
    node->firstChild = node->nextSibling = node->condition = node->image = 0;
    for (int w = 0; w < kSelectorWords; ++w)
        if (node->selector[w] == kAny)
            node->selector[w] = q.selector[w];
    if (node->text.font == -1)
        node->text.font = q.text.font;
    if (node->text.size == -1)
        node->text.size = q.text.size;
    // The colours go as a pair: if p sets just one of them, neither is taken from q.
    if (node->text.textColor == -1 && node->text.backColor == -1) {
        node->text.textColor = q.text.textColor;
        node->text.backColor = q.text.backColor;
    }
    // Styles add up as bits: 1 in p and 2 in q give 3.
    if (node->text.style == -1)
        node->text.style = q.text.style;
    else if (q.text.style != -1)
        node->text.style = static_cast<int16_t>(node->text.style | q.text.style);
    node->hgrid = std::max(node->hgrid, q.hgrid);
    node->vgrid = std::max(node->vgrid, q.vgrid);
    // A pair of orders 2 and 5 gives -5; being negative, the word also keeps the node from being
    // combined again.
    if (p.order < q.order)
        node->order = static_cast<int16_t>(-q.order);
    if (q.condition != 0) {
        node->condition = copyCondition(q.condition);
        if (node->condition == 0) {
            ssFreeMemory(link);
            return 0;
        }
    }
    return link;
}

}  // namespace

bool ssCanCombine(const SSNODE& p, const SSNODE& q)
{
    if (std::memcmp(p.selector, q.selector, sizeof p.selector) == 0 && p.order == q.order)
        return false;
    if ((p.selector[kSelType] == kAny && p.selector[kSelObject] == 3) ||
        (q.selector[kSelType] == kAny && q.selector[kSelObject] == 3))
        return false;
    // Order 0, the root, and negative orders take no part; the strict ascent lets a pair through
    // one way round only.
    if (p.order <= 0 || q.order <= 0 || p.order >= q.order)
        return false;
    for (const int w : kCompared)
        if (p.selector[w] != kAny && q.selector[w] != kAny && p.selector[w] != q.selector[w])
            return false;
    if (p.condition != 0 && q.condition != 0 &&
        std::memcmp(&styleRecord<SSCONDITION>(p.condition)->operand[0],
                    &styleRecord<SSCONDITION>(q.condition)->operand[0], sizeof(SSOPERAND)) != 0)
        return false;
    // Selectors (1, any) and (any, 2) overlap and combine to (1, 2); with (1, any) and (1, 2) the
    // first already covers the second, so nothing is derived.
    return !strictlyMoreGeneral(p, q) && !strictlyMoreGeneral(q, p);
}

int16_t ssDeriveNodes(StyleLink root)
{
    if (root == 0 || (blockOf<SSPAGEBLOCK>(ENGSLOTS).flags() & 0x04) != 0)
        return 0;
    std::vector<StyleLink> nodes;
    preOrder(root, nodes);
    for (size_t i = 0; i < nodes.size(); ++i)
        styleRecord<SSNODE>(nodes[i])->order = static_cast<int16_t>(i);
    const bool columnOption = false;
    for (const StyleLink pl : nodes) {
        std::vector<StyleLink> partners;
        for (const StyleLink ql : nodes)
            if (ssCanCombine(*styleRecord<SSNODE>(pl), *styleRecord<SSNODE>(ql)))
                partners.push_back(ql);
        // The partners in ascending order word (they are collected in it already: pre-order).
        for (const StyleLink ql : partners) {
            const StyleLink derived = combine(*styleRecord<SSNODE>(pl), *styleRecord<SSNODE>(ql));
            if (derived == 0)
                return 3205;
            SSNODE& parent = *styleRecord<SSNODE>(pl);
            SSNODE& entry = *styleRecord<SSNODE>(derived);
            entry.flags = static_cast<uint8_t>(entry.flags | kFlagDerived);
            StyleLink* place = &parent.firstChild;
            // Stops at the first sibling that sorts after the new node, so equal ones keep the
            // order in which they were added.
            while (*place != 0 && ssSiblingOrder(*styleRecord<SSNODE>(*place), entry, columnOption) <= 0)
                place = &styleRecord<SSNODE>(*place)->nextSibling;
            entry.nextSibling = *place;
            *place = derived;
        }
    }
    return 0;
}

}  // namespace zolva::engine::style
