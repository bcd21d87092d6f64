// The segment tree: one node per segment of a master file, arranged as its parent/child
// hierarchy, each node owning a data object; with a current-node cursor, a depth-first walk and
// the counts the diagram's layout needs. Nothing in it knows about segments.
#pragma once

#include <vector>

namespace zolva::datatools {

// The data object a node owns.
class CSegNodeData {
public:
    virtual ~CSegNodeData();
};

class CSegNode {
public:
    CSegNode() = default;
    explicit CSegNode(CSegNodeData* data) : data_(data) {}
    // Deletes the later siblings, the subtree below and the data, each once.
    virtual ~CSegNode();
    CSegNode(const CSegNode&) = delete;
    CSegNode& operator=(const CSegNode&) = delete;

private:
    friend class CSegTree;
    CSegNode* parent_ = nullptr;
    CSegNode* next_ = nullptr;
    CSegNode* previous_ = nullptr;
    CSegNode* firstChild_ = nullptr;
    CSegNode* lastChild_ = nullptr;
    CSegNodeData* data_ = nullptr;
};

// A null node argument stands for the current node.
class CSegTree {
public:
    CSegTree() = default;
    virtual ~CSegTree();
    CSegTree(const CSegTree&) = delete;
    CSegTree& operator=(const CSegTree&) = delete;

    // Appends node as the last child of parent (the current node when null); on an empty tree
    // without a parent the node becomes root and current. The cursor does not move otherwise.
    CSegNode* AddChild(CSegNode* node, CSegNode* parent = nullptr);
    // Sets the cursor; answers the node that was current.
    CSegNode* SetCurrent(CSegNode* node);
    CSegNode* GetCurrent() const { return current_; }
    CSegNode* GetRoot() const { return root_; }
    CSegNode* GetParent(CSegNode* node = nullptr) const;
    CSegNode* GetNextSibling(CSegNode* node = nullptr) const;
    CSegNode* GetPreviousSibling(CSegNode* node = nullptr) const;
    CSegNode* GetFirstChild(CSegNode* node = nullptr) const;
    CSegNode* GetLastChild(CSegNode* node = nullptr) const;
    CSegNodeData* GetData(CSegNode* node = nullptr) const;
    // Replaces the pointer; the old data is the caller's to delete.
    void SetData(CSegNode* node, CSegNodeData* data);
    // Parent steps up to the root (the root 0).
    int GetDepth(CSegNode* node = nullptr) const;
    int GetChildCount(CSegNode* node = nullptr) const;
    // 1 for a node without children, else the sum over its children; the width of a subtree.
    int GetLeafCount(CSegNode* node = nullptr) const;

private:
    CSegNode* pick(CSegNode* node) const { return node != nullptr ? node : current_; }
    CSegNode* root_ = nullptr;
    CSegNode* current_ = nullptr;
};

// A depth-first (pre-order) walk: a node, then its subtree with the children in order. Started
// below the root it goes on with the start node's later siblings, never above. The tree must not
// change during a walk.
class CSegTreeIterator {
public:
    // A null start means the root.
    explicit CSegTreeIterator(const CSegTree& tree, CSegNode* start = nullptr);
    // The node to visit now, null when the walk is over.
    CSegNode* Next();
    void Reset(CSegNode* node = nullptr);

private:
    const CSegTree& tree_;
    CSegNode* pending_ = nullptr;
    std::vector<CSegNode*> stack_;
};

}  // namespace zolva::datatools
