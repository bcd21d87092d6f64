// The style node tree: building it from the declared nodes, merging repeated declarations,
// inheritance of unset attributes, selector matching and the search for the most specific
// node, and the release of nodes and trees.
#pragma once

#include <cstdint>

#include "engine/style/style_records.h"

namespace zolva::engine::style {

// ssMergeNode: the attributes given in source copied into target.
void ssMergeNode(SSNODE& target, SSNODE& source);

// ssBuildTree: the tree of the declared nodes (a list through firstChild, newest first, count
// long); the root, or 0 when memory ran out (the nodes are then released).
StyleLink ssBuildTree(int32_t count, StyleLink list, SSSHEET& sheet);

// A tree of one default root: all words any, the driver's default attributes.
StyleLink ssDefaultRoot();

// ssInheritTree: unset attributes pushed down from the parent, depth first.
void ssInheritTree(SSNODE& node, const SSNODE* parent);

// ssNodeMatches: 1 when the node matches the query, else 0. pass: the page block's pass word
// in an engine run (conditional nodes match only in passes 1 and 2).
int16_t ssNodeMatches(const SSNODE& query, const SSNODE& node, const SSSHEET& sheet);

// The most specific node of the tree under root for the query (root when nothing deeper
// matches); nullptr without a root.
SSNODE* ssFindNodeFrom(const SSNODE& query, StyleLink root, const SSSHEET& sheet);

// ssWidestStyle: for the type, sort level and column slot (from 0) of the page block's tree,
// the node found and the conditional children that can apply to the column, the one whose "W"
// is widest (a tie keeps the earlier); width its width.
SSNODE* ssWidestStyle(int16_t type, int16_t by, int16_t slot, int16_t& width);

// Sibling order of two nodes: negative when a orders before b.
int ssSiblingOrder(const SSNODE& a, const SSNODE& b, bool columnOption);

// Releases a node with its images and conditions; freeNodeList a list through firstChild;
// ssFreeTree a whole tree (children and siblings).
void freeNode(StyleLink node);
void freeNodeList(StyleLink list);
void freeConditions(StyleLink condition);
void ssFreeTree(StyleLink root);

// Byte comparison of two alphanumeric values of a condition: over the shorter length, then the
// extra characters of the longer one (all blanks: equal; otherwise the longer is the greater).
int ssCompareText(const char* a, int16_t aLength, const char* b, int16_t bLength);

}  // namespace zolva::engine::style

extern "C" {
// Fills a 100-byte node-shaped record with zeros and its ten selector words with -1.
int16_t _SSDEFAULTSELECTORS(zolva::engine::style::SSNODE* query);
// The most specific node of the sheet's tree for the query.
zolva::engine::style::SSNODE* _FINDNODE2(const zolva::engine::style::SSNODE* query,
                                         const zolva::engine::style::SSSHEET* sheet);
}
