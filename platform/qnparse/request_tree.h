// The request grammar of the report painter: a TABLE request read into a tree of clauses. Each
// node has a kind, the token it stands for, its first child and its next sibling; the painter
// walks the tree clause by clause and re-reads the wording of expressions from the request text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::qnparse {

// The node kinds.
namespace kind {
inline constexpr int16_t kRoot = 0;
inline constexpr int16_t kSum = 1;  // the aggregate verbs: SUM, WRITE, ADD
inline constexpr int16_t kWhereIf = 14;
inline constexpr int16_t kAcrossField = 34;
inline constexpr int16_t kAcross = 35;
inline constexpr int16_t kPrintStar = 36;
inline constexpr int16_t kLimit = 37;
inline constexpr int16_t kAppend = 39;
inline constexpr int16_t kHoldName = 40;
inline constexpr int16_t kCaption = 41;
inline constexpr int16_t kQuotedCaption = 42;
inline constexpr int16_t kByField = 47;
inline constexpr int16_t kBy = 48;
inline constexpr int16_t kColumnTotal = 49;
inline constexpr int16_t kBreakCompute = 50;
inline constexpr int16_t kCompute = 51;
inline constexpr int16_t kCount = 59;
inline constexpr int16_t kFootingBottom = 62;
inline constexpr int16_t kFootingCenter = 63;
inline constexpr int16_t kObjects = 64;  // a verb's object list
inline constexpr int16_t kFieldList = 65;
inline constexpr int16_t kFieldName = 66;
inline constexpr int16_t kTableFile = 67;
inline constexpr int16_t kFooting = 69;
inline constexpr int16_t kFormat = 71;
inline constexpr int16_t kFor = 72;
inline constexpr int16_t kComputedName = 31;  // the name and format of a computed field
inline constexpr int16_t kNotPrintedFor = 91;
inline constexpr int16_t kHeadingLine = 95;
inline constexpr int16_t kHeadingText = 96;  // the lines of a heading statement
inline constexpr int16_t kHeadingCenter = 97;
inline constexpr int16_t kHeading = 98;
inline constexpr int16_t kHighest = 101;
inline constexpr int16_t kHoldWord = 102;
inline constexpr int16_t kHold = 103;  // HOLD (with a kHoldWord child) or PCHOLD
inline constexpr int16_t kIf = 106;
inline constexpr int16_t kInGroupsOf = 108;
inline constexpr int16_t kList = 109;
inline constexpr int16_t kLowest = 110;
inline constexpr int16_t kMultiLines = 112;
inline constexpr int16_t kNoTotal = 114;
inline constexpr int16_t kOnField = 116;
inline constexpr int16_t kOnTable = 117;
inline constexpr int16_t kAs = 118;
inline constexpr int16_t kAsQuoted = 119;
inline constexpr int16_t kNoPrint = 121;
inline constexpr int16_t kOver = 122;
inline constexpr int16_t kPageBreak = 123;
inline constexpr int16_t kPrint = 125;
inline constexpr int16_t kRecap = 127;
inline constexpr int16_t kRecompute = 128;
inline constexpr int16_t kPageBreakRepage = 129;
inline constexpr int16_t kRowTotal = 130;
inline constexpr int16_t kField = 131;
inline constexpr int16_t kSavb = 134;
inline constexpr int16_t kHoldFormat = 136;
inline constexpr int16_t kSave = 137;
inline constexpr int16_t kSet = 138;
inline constexpr int16_t kSkipLine = 142;
inline constexpr int16_t kSubTotalAll = 147;  // SUB-TOTAL
inline constexpr int16_t kSubfoot = 148;
inline constexpr int16_t kSubhead = 149;
inline constexpr int16_t kSubTotal = 150;  // SUBTOTAL
inline constexpr int16_t kWrite = 151;
inline constexpr int16_t kSummarize = 152;
inline constexpr int16_t kUnderLine = 154;
inline constexpr int16_t kWhen = 156;
inline constexpr int16_t kWhere = 158;
inline constexpr int16_t kAdd = 160;
// A clause the painter does not model; its token names it ("RANKED", "ON TABLE RECAP" ...).
inline constexpr int16_t kUnmodelled = 900;
}  // namespace kind

struct ParseNode {
    int16_t kind = 0;
    std::string token;
    int32_t firstChild = 0;   // 0 = none
    int32_t nextSibling = 0;  // 0 = none
};

// The tree of one request. Node 0 stands for none; the root is node 1, of kind 0, and its first
// child is the TABLE FILE node, whose siblings are the clauses in request order.
class RequestTree {
public:
    RequestTree();
    const ParseNode& node(int32_t index) const;
    int32_t root() const { return nodes_.size() > 1 ? 1 : 0; }
    int32_t size() const { return static_cast<int32_t>(nodes_.size()); }

    // Appends a node of that kind and token as the last child of parent (0: a new root).
    int32_t add(int32_t parent, int16_t kind, std::string token = {});

private:
    std::vector<ParseNode> nodes_;
    std::vector<int32_t> lastChild_;
};

struct RequestParse {
    bool ok = false;
    RequestTree tree;
    std::string error;  // why the request could not be read
};

// Reads the TABLE request of the text (lines joined by line feeds) up to its END. Comment lines
// (-*) are passed over. A request that breaks the grammar gives ok false and the reason.
RequestParse parseTableRequest(std::string_view text);

}  // namespace zolva::qnparse
