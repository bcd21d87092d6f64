// The WHERE translation: the simple tests of a compiled WHERE expression's tree written as IF
// phrases into the request line and compiled by IFTEST, so that records are screened by the
// fast tests instead of the expression.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/blocks/fldtab.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/trenode.h"
#include "engine/blocks/whrsta.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "engine/table/record_selection.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_reader.h"
#include "platform/engine/root_values.h"
#include "platform/engine/screening.h"
#include "platform/engine/wlib.h"

namespace zolva::engine::table {
namespace {

// Walks the tree of a compiled WHERE expression and rewrites the tests it can as IF phrases, which
// IFTEST compiles from the request line. whTreeToTests goes down through the AND nodes. For a
// simple test, or an OR subtree that whIsValueList accepts as one field against a list of
// constants, it calls whNodeToIf, which builds the phrase and has whWriteValue spell the
// constants. The outcome is kept in mark bits on the tree nodes and summed up in the return code.
// Phrases are compiled one at a time during the walk, so earlier ones have already been through
// IFTEST when a later node fails.
constexpr int32_t kLineLength = 416;
constexpr uint8_t kMarkSimple = 0x40;      // bit 2
constexpr uint8_t kMarkVisited = 0x20;     // bit 3
constexpr uint8_t kMarkTranslated = 0x10;  // bit 4
// Indexed in two ways by whNodeToIf: by node kind less 33, so kind 34 gives NE, and by the
// sub-code of a kind 54 node, so sub-code 3 gives GT. The order of the words must fit both.
constexpr std::array<std::string_view, 9> kRelationWords = {"EQ", "NE",       "LT",    "GT", "LE",
                                                            "GE", "CONTAINS", "OMITS", "IS"};

// A node of the tree in the arena.
class Node {
public:
    // Offset 0 stands for no node and gives an empty view, for which valid() is false.
    explicit Node(ArenaOffset at) : node_(at != 0 ? arenaBytes(at, TRENODE::kSize) : nullptr), at_(at) {}
    bool valid() const { return node_.valid(); }
    ArenaOffset at() const { return at_; }
    ArenaOffset parent() const { return node_.parent(); }
    ArenaOffset child() const { return node_.child(); }
    ArenaOffset sibling() const { return node_.sibling(); }
    int32_t kind() const { return descriptor().kind(); }
    int32_t subCode() const { return descriptor().subCode(); }
    int32_t textLength() const { return descriptor().textLength(); }
    int32_t field() const { return descriptor().field(); }
    // Finds the constant's bytes in the arena from the node's text base plus the descriptor's
    // offset. Returns null when the node has no descriptor.
    const std::byte* constant(int32_t length) const
    {
        const TREDSC d = descriptor();
        if (!d.valid())
            return nullptr;
        return arenaBytes(node_.textBase() + d.constantOffset(), length);
    }
    // Kind 41 alone is not enough: whNodeToIf also takes kind 41 as the IS relation, so the flag
    // tells the two apart.
    bool isAnd() const { return kind() == 41 && (node_.flags() & TRENODE::kAndFlag) != 0; }
    bool marked(uint8_t m) const { return valid() && (node_.marks() & m) != 0; }
    void mark(uint8_t m, bool on) const
    {
        if (!valid())
            return;
        // The view is copied because this method is const; the copy refers to the same arena
        // bytes, so another Node made for this offset sees the new marks.
        TRENODE node = node_;
        const uint8_t b = node.marks();
        node.setMarks(static_cast<uint8_t>(on ? (b | m) : (b & ~m)));
    }

private:
    TREDSC descriptor() const
    {
        const ArenaOffset d = node_.descriptor();
        return TREDSC{d != 0 ? arenaBytes(d, TREDSC::kSize) : nullptr};
    }
    TRENODE node_;
    ArenaOffset at_;
};

// The field's name as the phrase writes it: the plain name when the look-up finds the field by
// it, else the qualified name; RECTYPE always qualified.
std::string fieldWord(int32_t field)
{
    std::array<char, 80> out{};
    const int32_t n = rtFieldName(field, out);
    std::string name(out.data(), static_cast<size_t>(std::max(n, 0)));
    if (name != "RECTYPE" && rtFieldLookup(name, 0, 3) == field)
        return name;
    const int32_t q = rtFieldName2(field, out);
    return std::string(out.data(), static_cast<size_t>(std::max(q, 0)));
}

// The text of a floating value: its 16 significant digits with the point after the integer
// digits.
std::string realText(double value)
{
    const NumberDigits d = wlNumToDigits(value);
    if (!d.finite)
        return {};
    std::string digits(d.digits.begin(), d.digits.end());
    std::string text = d.sign != 0 ? "-" : "";
    // pointPosition counts the digits before the point. Digits 1250000000000000 with position 2
    // give 12.5, and with position -1 give 0.0125, once the trimming below is done. One zero right
    // after the point stays, so a whole number ends in .0.
    if (d.pointPosition <= 0)
        text += "0." + std::string(static_cast<size_t>(-d.pointPosition), '0') + digits;
    else if (d.pointPosition >= 16)
        text += digits + std::string(static_cast<size_t>(d.pointPosition - 16), '0') + ".0";
    else
        text += digits.substr(0, static_cast<size_t>(d.pointPosition)) + "." +
                digits.substr(static_cast<size_t>(d.pointPosition));
    // Trailing zeros of the fraction say nothing.
    while (text.size() > 2 && text.back() == '0' && text[text.size() - 2] != '.')
        text.pop_back();
    return text;
}

// The first field reference below node (following first children).
int32_t firstField(Node node)
{
    for (int32_t guard = 0; node.valid() && guard < 4096; ++guard) {
        if (node.kind() == 1)
            return node.field();
        node = Node(node.child());
    }
    return 0;
}

// The node after a translated or visited one: its next sibling, else up to its parent, which is
// marked visited and, when every child of it is translated, translated.
ArenaOffset moveOn(Node node)
{
    // Gives the next sibling, or 0 after the last child; that 0 ends both loops over an AND node's
    // children in whTreeToTests.
    if (node.sibling() != 0)
        return node.sibling();
    return 0;
}

}  // namespace

// Scans the nodes by address rather than by links: it goes down the first children to the leftmost
// leaf, then steps through the arena one node size at a time up to the OR node. This relies on the
// subtree lying in one unbroken run that ends with its OR node. X EQ 'A' OR X EQ 'B' passes, since
// it holds one field, constants, and kinds 33 and 42.
bool whIsValueList(ArenaOffset orNode)
{
    const Node top(orNode);
    if (!top.valid() || top.kind() != 42)
        return false;
    Node leftmost = top;
    for (int32_t guard = 0; leftmost.child() != 0 && guard < 4096; ++guard)
        leftmost = Node(leftmost.child());
    int32_t field = 0;
    bool sawConstant = false;
    for (ArenaOffset at = leftmost.at(); at <= orNode; at += kTreeNodeBytes) {
        const Node n(at);
        switch (n.kind()) {
            case 1:
                if (field != 0 && n.field() != field)
                    return false;
                field = n.field();
                break;
            case 8:
                sawConstant = true;
                break;
            case 33:
            case 42:
                break;
            default:
                return false;
        }
    }
    return field != 0 && sawConstant;
}

// Appends the constant in the phrase's spelling, with a blank after it, and returns 0. Refusals
// come before anything is added to out, so a failed call leaves it unchanged.
int32_t whWriteValue(ArenaOffset constant, int32_t field, int32_t relationKind, std::string& out)
{
    const Node node(constant);
    if (!node.valid() || node.kind() != 8)
        return where::kNotTranslated;
    const auto f = blockOf<FLDTAB>(ENGSLOTS).field(field);
    // The missing constant of an IS MISSING or IS-NOT MISSING test.
    if (node.subCode() == 0) {
        if (relationKind != 33 && relationKind != 34)
            return where::kNotTranslated;
        out += "MISSING ";
        return 0;
    }
    if (node.subCode() == kTypeAlpha) {
        if (node.textLength() == 256)
            return where::kNotTranslated;
        const std::byte* bytes = node.constant(node.textLength());
        if (bytes == nullptr)
            return where::kNotTranslated;
        std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(node.textLength()));
        std::string value;
        // Kind 51 patterns are respelled: _ becomes $ and % becomes $*, so A_C% gives A$C$*. A %
        // must come last, since anything after it is refused. A $ already in the pattern is
        // refused because the phrase would read it as a wildcard.
        if (relationKind == 51) {
            bool percent = false;
            bool underscore = false;
            for (char c : text) {
                if (percent || c == '$')
                    return where::kNotTranslated;
                if (c == '_') {
                    value += '$';
                    underscore = true;
                } else if (c == '%') {
                    value += "$*";
                    percent = true;
                } else {
                    value += c;
                }
            }
            const auto length = static_cast<size_t>(std::max<int16_t>(f.internalLength(), 1));
            // The pattern may not be longer than the field. One character over is let through just
            // for a closing $*, whose * is then dropped: for a field of 3, AB% becomes AB$* and
            // then AB$, while ABC% becomes ABC$*, five characters, and is refused.
            if (value.size() > length) {
                if (value.size() != length + 1 || !value.ends_with("$*"))
                    return where::kNotTranslated;
                value.pop_back();
            }
            // Without a %, a pattern with _ must fill the field exactly: for a field of 3, A_ is
            // refused and A_C becomes A$C.
            if (underscore && !percent && value.size() != length)
                return where::kNotTranslated;
        } else {
            value = text;
        }
        out += '\'';
        for (char c : value) {
            out += c;
            if (c == '\'')
                out += '\'';
        }
        out += "' ";
        return 0;
    }
    const std::byte* bytes = node.constant(8);
    if (bytes == nullptr)
        return where::kNotTranslated;
    double number = 0;
    std::memcpy(&number, bytes, 8);
    // Below 1e15 an integer constant is written without a point, and the cast to long long cannot
    // overflow. Larger ones, and a NaN, which fails the comparison, go through realText.
    if (node.subCode() == kTypeInteger && std::fabs(number) < 1e15) {
        out += std::to_string(static_cast<long long>(number));
    } else {
        const std::string text = realText(number);
        if (text.empty())
            return where::kNotTranslated;
        out += text;
    }
    out += ' ';
    return 0;
}

// Builds one phrase, such as 'REGION' EQ 'N' OR 'S' BY, puts it in the reader's line and lets
// IFTEST compile it as if it had been read from the request. Returns 0 when compiled, kRejected
// when IFTEST sets the error byte, and kNotTranslated when no phrase could be made, in which case
// the reader has not been touched.
int32_t whNodeToIf(ArenaOffset at, bool list)
{
    const Node node(at);
    auto reqsts = blockOf<REQSTS>(ENGSLOTS);
    std::string relation;
    int32_t field = 0;
    std::string values;
    int32_t result = 0;
    if (node.kind() == 43 && node.subCode() >= 5 && node.subCode() <= 7) {
        relation = "EQ";
        field = firstField(node);
        std::string dd(blockOf<WHRSTA>(ENGSLOTS).valueFileName(node.subCode()));
        dd = dd.substr(0, dd.find(' '));
        values = "(" + dd + ") ";
    } else if (list) {
        relation = "EQ";
        field = firstField(node);
        Node leftmost = node;
        for (int32_t guard = 0; leftmost.child() != 0 && guard < 4096; ++guard)
            leftmost = Node(leftmost.child());
        for (ArenaOffset c = leftmost.at(); c < at && result == 0; c += kTreeNodeBytes) {
            if (Node(c).kind() != 8)
                continue;
            result = whWriteValue(c, field, 33, values);
            values += "OR ";
        }
        // Drops the last OR and its blank: the text 'N' OR 'S' OR is cut back to 'N' OR 'S'.
        if (values.size() >= 3)
            values.resize(values.size() - 3);
    } else {
        const int32_t kind = node.kind();
        if (kind == 54)
            relation = kRelationWords[static_cast<size_t>(std::clamp(node.subCode(), 0, 8))];
        else if (kind == 51)
            relation = "IS";
        else if (kind >= 33 && kind <= 41)
            relation = kRelationWords[static_cast<size_t>(kind - 33)];
        else
            return where::kNotTranslated;
        const Node operand(node.child());
        const Node constant(operand.sibling());
        // Only a field followed by a constant is translated; a constant on the left or a
        // comparison of two fields is refused.
        if (operand.kind() != 1 || constant.kind() != 8)
            return where::kNotTranslated;
        field = operand.field();
        result = whWriteValue(constant.at(), field, kind, values);
    }
    if (result != 0 || field <= 0)
        return where::kNotTranslated;
    std::string phrase = " '" + fieldWord(field) + "' " + relation + " " + values;
    if (!phrase.ends_with(' '))
        phrase += ' ';
    phrase += "BY ";
    // Keeps the text plus the 4 blanks counted as unread below inside the 416-character line: the
    // longest phrase let through has 411 characters, giving 415 unread.
    if (static_cast<int32_t>(phrase.size()) >= kLineLength - 4)
        return where::kNotTranslated;

    // The reader's state is kept around the generated phrase.
    const int8_t error = reqsts.errorByte();
    const int32_t pending = reqsts.messageNumber();
    rtReaderSave();
    std::string line = phrase;
    line.resize(kLineLength, ' ');
    reqsts.setLineText(line);
    reqsts.setReadPosition(1);
    reqsts.setUnreadCount(static_cast<int32_t>(phrase.size()) + 4);
    reqsts.setEndState(0);
    reqsts.setErrorByte(0);
    IFTEST();
    if (reqsts.errorByte() != 0) {
        reqsts.setEndState(1);
        return where::kRejected;
    }
    rtReaderRestore();
    reqsts.setErrorByte(error);
    reqsts.setMessageNumber(pending);
    return 0;
}

// A node left untranslated turns the result to kNotTranslated and the walk goes on, while
// kRejected and kInnerRelation end it at once. A root offset of 0 gives kAllTranslated.
int32_t whTreeToTests(ArenaOffset rootAt)
{
    bool allTranslated = true;
    int32_t last = 0;
    // Depth first through the AND structure; an explicit stack keeps a deep tree off the call
    // stack.
    struct Frame {
        ArenaOffset node;
        bool entered;
    };
    std::vector<Frame> stack{{rootAt, false}};
    int32_t steps = 0;
    while (!stack.empty() && steps++ < 100000) {
        Frame& frame = stack.back();
        const Node node(frame.node);
        if (!node.valid()) {
            stack.pop_back();
            continue;
        }
        // Tested before the other cases because an OR over one field is translated as a whole,
        // without pushing its children.
        const bool list = node.kind() == 42 && whIsValueList(node.at());
        if ((node.marked(kMarkSimple) && node.kind() != 9) || list) {
            if (node.kind() == 54 && (node.parent() != 0 || node.sibling() != 0))
                return where::kInnerRelation;
            const int32_t r = whNodeToIf(node.at(), list);
            node.mark(kMarkVisited, true);
            if (r == 0) {
                node.mark(kMarkTranslated, true);
            } else {
                allTranslated = false;
                node.mark(kMarkSimple, false);
                last = r;
                if (r == where::kRejected)
                    return where::kRejected;
            }
            stack.pop_back();
            continue;
        }
        if (node.isAnd()) {
            if (!frame.entered) {
                // An AND node is met twice: now, to push its children, and again once they are
                // popped, to sum up their marks. entered is set before the pushes, because
                // push_back may move the frames and leave this reference dangling.
                frame.entered = true;
                node.mark(kMarkVisited, true);
                // Children in order: pushed last to first.
                std::vector<ArenaOffset> children;
                for (ArenaOffset c = node.child(); c != 0 && children.size() < 4096; c = moveOn(Node(c)))
                    children.push_back(c);
                for (auto it = children.rbegin(); it != children.rend(); ++it)
                    stack.push_back({*it, false});
                continue;
            }
            bool every = true;
            for (ArenaOffset c = node.child(); c != 0; c = moveOn(Node(c)))
                every = every && Node(c).marked(kMarkTranslated);
            node.mark(kMarkTranslated, every);
            stack.pop_back();
            continue;
        }
        allTranslated = false;
        node.mark(kMarkVisited, true);
        stack.pop_back();
    }
    if (allTranslated)
        return where::kAllTranslated;
    Node(rootAt).mark(kMarkTranslated, false);
    if (last == where::kRejected || last == where::kInnerRelation)
        return last;
    // The parts left are not split into fields of their own: the WHERE field keeps the whole
    // expression and its test screens the records.
    return where::kNotTranslated;
}

}  // namespace zolva::engine::table
