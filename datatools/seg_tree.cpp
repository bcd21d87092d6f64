// The segment tree's links, counts and depth-first walk.
#include "datatools/seg_tree.h"

namespace zolva::datatools {

// Holds a tree of nodes joined by raw parent, sibling and child pointers and walks it in
// pre-order. AddChild is what links nodes in; the getters follow one link from the node given, or
// from the cursor when it is null. Ownership runs downwards: the tree deletes the root, and a node
// deletes its later siblings, its children and its data. The iterator reads the tree only through
// its getters and keeps its own stack.
CSegNodeData::~CSegNodeData() = default;

CSegNode::~CSegNode()
{
    // The sibling chain is freed from the back, so a long chain does not nest destructors.
    CSegNode* last = this;
    while (last->next_ != nullptr)
        last = last->next_;
    while (last != this) {
        CSegNode* before = last->previous_;
        // This makes before the end of the chain, so its own destructor later finds no sibling
        // left to free.
        before->next_ = nullptr;
        last->previous_ = nullptr;
        delete last;
        last = before;
    }
    // Deleting the first child frees all children, since its destructor takes its later siblings
    // with it.
    delete firstChild_;
    delete data_;
}

CSegTree::~CSegTree()
{
    delete root_;
}

CSegNode* CSegTree::AddChild(CSegNode* node, CSegNode* parent)
{
    if (node == nullptr)
        return nullptr;
    parent = pick(parent);
    // Without a parent or a cursor, only an empty tree takes the node. Otherwise the answer is
    // null and the node stays the caller's.
    if (parent == nullptr) {
        if (root_ != nullptr)
            return nullptr;
        root_ = current_ = node;
        return node;
    }
    node->parent_ = parent;
    node->next_ = nullptr;
    // Read before lastChild_ is replaced below, or the node would point back at itself.
    node->previous_ = parent->lastChild_;
    if (parent->lastChild_ != nullptr)
        parent->lastChild_->next_ = node;
    else
        parent->firstChild_ = node;
    parent->lastChild_ = node;
    return node;
}

CSegNode* CSegTree::SetCurrent(CSegNode* node)
{
    CSegNode* previous = current_;
    current_ = node;
    return previous;
}

CSegNode* CSegTree::GetParent(CSegNode* node) const
{
    node = pick(node);
    return node != nullptr ? node->parent_ : nullptr;
}

CSegNode* CSegTree::GetNextSibling(CSegNode* node) const
{
    node = pick(node);
    return node != nullptr ? node->next_ : nullptr;
}

CSegNode* CSegTree::GetPreviousSibling(CSegNode* node) const
{
    node = pick(node);
    return node != nullptr ? node->previous_ : nullptr;
}

CSegNode* CSegTree::GetFirstChild(CSegNode* node) const
{
    node = pick(node);
    return node != nullptr ? node->firstChild_ : nullptr;
}

CSegNode* CSegTree::GetLastChild(CSegNode* node) const
{
    node = pick(node);
    return node != nullptr ? node->lastChild_ : nullptr;
}

CSegNodeData* CSegTree::GetData(CSegNode* node) const
{
    node = pick(node);
    return node != nullptr ? node->data_ : nullptr;
}

void CSegTree::SetData(CSegNode* node, CSegNodeData* data)
{
    node = pick(node);
    if (node != nullptr)
        node->data_ = data;
}

int CSegTree::GetDepth(CSegNode* node) const
{
    node = pick(node);
    int depth = 0;
    for (; node != nullptr && node->parent_ != nullptr; node = node->parent_)
        ++depth;
    return depth;
}

int CSegTree::GetChildCount(CSegNode* node) const
{
    node = pick(node);
    if (node == nullptr)
        return 0;
    int count = 0;
    for (CSegNode* child = node->firstChild_; child != nullptr; child = child->next_)
        ++count;
    return count;
}

int CSegTree::GetLeafCount(CSegNode* node) const
{
    node = pick(node);
    if (node == nullptr)
        return 0;
    if (node->firstChild_ == nullptr)
        return 1;
    int leaves = 0;
    for (CSegNode* child = node->firstChild_; child != nullptr; child = child->next_)
        leaves += GetLeafCount(child);
    return leaves;
}

CSegTreeIterator::CSegTreeIterator(const CSegTree& tree, CSegNode* start) : tree_(tree)
{
    Reset(start);
}

void CSegTreeIterator::Reset(CSegNode* node)
{
    stack_.clear();
    pending_ = node != nullptr ? node : tree_.GetRoot();
}

CSegNode* CSegTreeIterator::Next()
{
    CSegNode* visit = pending_;
    // A null must stop here, because the getters below would take it for the current node.
    if (visit == nullptr)
        return nullptr;
    // With root A, its children B and C, and D below B, the visits run A, B, D, C: C waits on the
    // stack while D is visited.
    stack_.push_back(tree_.GetNextSibling(visit));
    CSegNode* candidate = tree_.GetFirstChild(visit);
    while (candidate == nullptr && !stack_.empty()) {
        candidate = stack_.back();
        stack_.pop_back();
    }
    pending_ = candidate;
    return visit;
}

}  // namespace zolva::datatools
