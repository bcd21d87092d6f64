// The Polish-code evaluator: runs a computed field's byte code over a record's values, checking
// every code offset, operand, stack depth and field number as it goes.
#include "platform/engine/common_polish.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "engine/blocks/arena.h"
#include "platform/engine/screening.h"
#include "platform/win/names.h"

namespace zolva::engine {

namespace {

// Clamps a result to a finite double: NaN becomes 0, and an infinity becomes the largest finite
// value of its sign. Constants, field numbers and the results of arithmetic pass through here, so
// the later comparisons and integer casts can rely on finite numbers. The square root of -1
// therefore counts as 0, and the exponential of 1000 as the double maximum.
double defined(double r)
{
    if (std::isnan(r))
        return 0.0;
    if (std::isinf(r))
        return r > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    return r;
}

// The search table of a RowSearch: its counts first, then as long as they say.
int32_t searchTableAt(std::span<const std::byte> value, ArenaOffset table)
{
    // The table's length is known only from its contents, so it is fetched in growing prefixes:
    // the eight header bytes, then up to the mask count, then up to the range count, then the
    // whole. Each fetch starts again at the table's beginning, and a null answer at any stage ends
    // the search as "no row", which is 0.
    const std::byte* head = arenaBytes(table, 8);
    if (head == nullptr)
        return 0;
    int32_t count = 0, length = 0;
    std::memcpy(&count, head, 4);
    std::memcpy(&length, head + 4, 4);
    // These limits are checked before the counts enter any size computation. Zero entries are
    // allowed, since a table may hold only masks or ranges, but an entry must have at least one
    // byte of value.
    if (count < 0 || length < 1 || length > 4096 || count > 1 << 20)
        return 0;
    // Counts of masks and ranges follow the entries; read the whole table in steps.
    const int64_t entry = length + 4;
    // Eight header bytes, the entries, and four more for the mask count that follows them. With
    // count 3 and length 2 an entry takes 6 bytes, so size is 8 + 18 + 4 = 30 and the mask count
    // is read at offset 26. BNYSRC walks the same layout, so a change to one must be made in the
    // other.
    int64_t size = 8 + count * entry + 4;
    const std::byte* p = arenaBytes(table, static_cast<int32_t>(size));
    if (p == nullptr)
        return 0;
    int32_t masks = 0;
    std::memcpy(&masks, p + size - 4, 4);
    if (masks < 0 || masks > count)
        return 0;
    size += masks * entry + 4;
    p = arenaBytes(table, static_cast<int32_t>(size));
    if (p == nullptr)
        return 0;
    int32_t ranges = 0;
    std::memcpy(&ranges, p + size - 4, 4);
    if (ranges < 0 || ranges > 1 << 20)
        return 0;
    // The extra four bytes are the data type of the bounds, present only when there are ranges.
    // Each range takes two entries, lower bound and upper bound, hence the factor 2.
    if (ranges > 0)
        size += 4 + 2 * ranges * entry;
    p = arenaBytes(table, static_cast<int32_t>(size));
    if (p == nullptr)
        return 0;
    return BNYSRC(value, std::span<const std::byte>(p, static_cast<size_t>(size)));
}

// Only a number other than zero is true. Zero, a missing value and any text, even a non-empty one,
// are false, so JumpFalse, Not, And and Or accept every kind without a type error.
bool truth(const Value& v)
{
    return v.kind == Value::Kind::Number && v.number != 0.0;
}

// Compares texts as if the shorter were padded with blanks.
int compareTexts(std::string_view a, std::string_view b)
{
    size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The bytes are compared as unsigned, so characters above 127 sort after the ASCII ones
        // whatever the signedness of char. "AB" and "AB  " compare equal, while "AB" is greater
        // than "AB" followed by a tab, because the padding blank is greater than the tab.
        unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
        unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

// Drops trailing blanks only; tabs and other white space stay. The result is a view into the
// caller's characters and must not outlive them.
std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Turns a number into the decimal text of its integer part, dropping the fraction: 12.9 gives "12"
// and -0.5 gives "0".
std::string editNumber(double n)
{
    double t = std::trunc(n);
    // Casting a double that long long cannot hold is undefined, so the value is held to 9.2e18
    // either way, just inside the limit of about 9.22e18.
    if (t >= 9.2e18 || t <= -9.2e18)
        t = t > 0 ? 9.2e18 : -9.2e18;
    return std::to_string(static_cast<long long>(t));
}

// Reads a number out of free text by picking up its digits and passing over whatever else stands
// between them. "1,234.50" gives 1234.5, and a text without digits gives 0.
double editText(std::string_view s)
{
    bool negative = false, seenDigit = false, afterPoint = false;
    double value = 0.0, scale = 1.0;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            seenDigit = true;
            if (afterPoint) {
                // Each digit after the point weighs a tenth of the one before: for "2.75" the
                // value goes 2, then 2 + 7 * 0.1, then + 5 * 0.01.
                scale /= 10.0;
                value += (c - '0') * scale;
            } else {
                value = value * 10.0 + (c - '0');
            }
        } else if (c == '-' && !seenDigit) {
            negative = true;
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
        }
    }
    return defined(negative ? -value : value);
}

// Lays a text out under a mask: '9' copies the next character of the text, '$' drops it, and any
// other mask character is output as it stands without using up the text. "12345" under "999-99"
// gives "123-45", and "abc" under "$99" gives "bc".
std::string editMask(std::string_view s, std::string_view mask)
{
    std::string out;
    size_t i = 0;
    for (char m : mask) {
        if (m == '9') {
            // A text shorter than its mask is filled with blanks, so the output length depends on
            // the mask alone. Characters left over after the mask ends are dropped.
            out.push_back(i < s.size() ? s[i] : ' ');
            ++i;
        } else if (m == '$') {
            ++i;
        } else {
            out.push_back(m);
        }
    }
    return out;
}

// A length or position operand of SUBSTR and UPCASE: its integer part, held to 0 ... 4095.
size_t textCount(double n)
{
    const double t = std::trunc(n);
    // The bounds are tested while the value is still a double, because casting a negative or
    // oversized double to size_t is undefined. This relies on the number being finite already.
    return t <= 0 ? 0 : t >= static_cast<double>(kPolishTextLimit) ? kPolishTextLimit : static_cast<size_t>(t);
}

// Serves the six one-argument functions. The raw result may be NaN or infinite, as for the
// logarithm of 0, and the caller must pass it through defined().
double numericFunction(PolishOp op, double x)
{
    switch (op) {
        case PolishOp::Abs:
            return std::fabs(x);
        case PolishOp::Int:
            return std::trunc(x);
        case PolishOp::Round:
            return std::round(x);
        case PolishOp::Sqrt:
            return std::sqrt(x);
        case PolishOp::Log:
            return std::log(x);
        // Exp is what remains of the group that the evaluator sends here, so another function
        // added to that group needs its own case or it would be computed as an exponential.
        default:
            return std::exp(x);
    }
}

// Compares numbers, or texts as if blank-padded: -1, 0 or 1. Both values are present and of one
// kind.
int compareValues(const Value& a, const Value& b)
{
    if (a.kind == Value::Kind::Number)
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    return compareTexts(a.text, b.text);
}

// Reads the operand bytes of InList/NotInList from `at`: the name, the kind and the count, and
// where the values start. False when they do not lie inside the code.
struct ListHead {
    // A view into the code bytes, not a copy, so a head is usable only while the code is.
    // readPolishList makes its own string of it.
    std::string_view name;
    bool texts = false;
    size_t count = 0;
    size_t values = 0;
};

bool readListHead(std::span<const uint8_t> code, size_t at, ListHead& head)
{
    if (at >= code.size())
        return false;
    const size_t nameLength = code[at];
    // The 3 stands for the kind byte and the two count bytes behind the name. With a name of 3
    // characters at offset 20, the name lies at 21 to 23, the kind at 24, the count at 25 and 26,
    // and the values start at 27.
    if (nameLength > 8 || at + 1 + nameLength + 3 > code.size())
        return false;
    head.name = std::string_view(reinterpret_cast<const char*>(code.data() + at + 1), nameLength);
    size_t p = at + 1 + nameLength;
    if (code[p] > 1)
        return false;
    head.texts = code[p] == 1;
    head.count = static_cast<size_t>(code[p + 1]) | static_cast<size_t>(code[p + 2]) << 8;
    head.values = p + 3;
    // A list without values is refused, although PolishWriter::valueList would write one when
    // given no values.
    return head.count >= 1;
}

// Walks the values of a list, calling visit(value) for each until it answers true; answers
// whether one did, and where the list ends. False in `ok` when a value lies outside the code.
template <class Visit>
bool walkList(std::span<const uint8_t> code, const ListHead& head, size_t& end, bool& ok, const Visit& visit)
{
    size_t p = head.values;
    bool found = false;
    // Stays false until the walk has passed the last value, so each early return reports a damaged
    // list. A caller must look at `ok` before using the answer or `end`, which is then left
    // unchanged.
    ok = false;
    for (size_t k = 0; k < head.count; ++k) {
        Value v;
        if (head.texts) {
            if (p + 2 > code.size())
                return false;
            const size_t len = static_cast<size_t>(code[p]) | static_cast<size_t>(code[p + 1]) << 8;
            if (len > kPolishTextLimit || p + 2 + len > code.size())
                return false;
            // After a hit the remaining values are no longer built or visited, but their lengths
            // are still read and checked, since the offset behind the list is where the next
            // instruction begins.
            if (!found)
                v = Value::ofText(std::string(reinterpret_cast<const char*>(code.data() + p + 2), len));
            p += 2 + len;
        } else {
            if (p + 8 > code.size())
                return false;
            if (!found) {
                uint64_t bits = 0;
                // The eight bytes are stored lowest first. Going from the last to the first and
                // shifting puts them in place whatever the machine's own byte order.
                for (int i = 7; i >= 0; --i)
                    bits = bits << 8 | code[p + static_cast<size_t>(i)];
                double n;
                std::memcpy(&n, &bits, sizeof n);
                v = Value::ofNumber(defined(n));
            }
            p += 8;
        }
        if (!found && visit(v))
            found = true;
    }
    ok = true;
    end = p;
    return found;
}

// Whether pattern[i...] matches text[j...] for some end of the text in [mustReach, text.size()].
bool likeFrom(std::string_view text, std::string_view pattern, size_t mustReach)
{
    // reach[i]: the pattern's first i characters match the text's first j characters.
    std::vector<char> reach(pattern.size() + 1, 0), next(pattern.size() + 1, 0);
    reach[0] = 1;
    // Leading '%' may match nothing, so the positions behind them are open before any character is
    // read. For "%%A" positions 0, 1 and 2 start open.
    for (size_t i = 0; i < pattern.size() && pattern[i] == '%'; ++i)
        reach[i + 1] = 1;
    for (size_t j = 0;; ++j) {
        // The whole pattern is used up and what is left of the text may be ignored. For the text
        // "AB  " and the pattern "AB", mustReach is 2 and the answer is true at j = 2, with two
        // blanks left over.
        if (j >= mustReach && reach[pattern.size()])
            return true;
        if (j == text.size())
            return false;
        std::fill(next.begin(), next.end(), 0);
        for (size_t i = 0; i < pattern.size(); ++i) {
            if (!reach[i])
                continue;
            const char p = pattern[i];
            if (p == '%')
                next[i] = 1;  // % takes the character and may take more
            else if (p == '_' || p == text[j])
                next[i + 1] = 1;
        }
        // A % may also take nothing.
        for (size_t i = 0; i < pattern.size(); ++i)
            if (next[i] && pattern[i] == '%')
                next[i + 1] = 1;
        std::swap(reach, next);
    }
}

// Filters raw bytes before they are used as an opcode. A new instruction has to be listed here as
// well as handled in evaluatePolish; listed here alone, it would end up among the binary
// instructions and be refused there.
bool isKnownOp(uint8_t b)
{
    switch (static_cast<PolishOp>(b)) {
        case PolishOp::End:
        case PolishOp::Number:
        case PolishOp::Text:
        case PolishOp::Missing:
        case PolishOp::Field:
        case PolishOp::Last:
        case PolishOp::Add:
        case PolishOp::Sub:
        case PolishOp::Mul:
        case PolishOp::Div:
        case PolishOp::Power:
        case PolishOp::Negate:
        case PolishOp::Eq:
        case PolishOp::Ne:
        case PolishOp::Lt:
        case PolishOp::Gt:
        case PolishOp::Le:
        case PolishOp::Ge:
        case PolishOp::Contains:
        case PolishOp::Omits:
        case PolishOp::And:
        case PolishOp::Or:
        case PolishOp::Not:
        case PolishOp::Concat:
        case PolishOp::Jump:
        case PolishOp::JumpFalse:
        case PolishOp::Edit:
        case PolishOp::EditMask:
        case PolishOp::Abs:
        case PolishOp::Int:
        case PolishOp::Round:
        case PolishOp::Sqrt:
        case PolishOp::Log:
        case PolishOp::Exp:
        case PolishOp::Max:
        case PolishOp::Min:
        case PolishOp::Substr:
        case PolishOp::Upcase:
        case PolishOp::Like:
        case PolishOp::NotLike:
        case PolishOp::IsMissing:
        case PolishOp::NotMissing:
        case PolishOp::Range:
        case PolishOp::OutOfRange:
        case PolishOp::InList:
        case PolishOp::NotInList:
        case PolishOp::RowSearch:
            return true;
    }
    return false;
}

}  // namespace

// Runs the code as a stack machine: operands are pushed, and instructions replace them by their
// result until End hands over the single value left. Any fault stops the run at once, with a
// status and the offset of the instruction's opcode. Values are typed, and a missing operand gives
// either a missing result or 0, depending on the instruction, rather than a type error.
PolishResult evaluatePolish(std::span<const uint8_t> code, const ValueSource& source)
{
    std::vector<Value> stack;
    stack.reserve(16);
    size_t pc = 0;
    auto refuse = [&](PolishStatus s, size_t at) {
        PolishResult r;
        r.status = s;
        r.offset = static_cast<uint32_t>(at);
        return r;
    };
    auto readU32 = [&](size_t at, uint32_t& v) {
        if (at + 4 > code.size())
            return false;
        v = static_cast<uint32_t>(code[at]) | static_cast<uint32_t>(code[at + 1]) << 8 |
            static_cast<uint32_t>(code[at + 2]) << 16 | static_cast<uint32_t>(code[at + 3]) << 24;
        return true;
    };
    while (true) {
        // Only End finishes a run. Code that reaches its last byte without one is refused, with
        // the offset just past the code.
        if (pc >= code.size())
            return refuse(PolishStatus::CodeOverrun, pc);
        const size_t at = pc;
        const uint8_t byte = code[pc++];
        if (!isKnownOp(byte))
            return refuse(PolishStatus::BadOpcode, at);
        const auto op = static_cast<PolishOp>(byte);
        auto push = [&](Value v) {
            // The depth is tested before the push, so the stack never grows beyond the limit.
            // Instructions that replace the top value in place need no such test.
            if (stack.size() >= kPolishStackLimit)
                return false;
            stack.push_back(std::move(v));
            return true;
        };
        switch (op) {
            case PolishOp::End: {
                // Exactly one value must remain. An empty stack has no result, and extra values
                // mean that the code was not balanced.
                if (stack.size() != 1)
                    return refuse(PolishStatus::BadEnd, at);
                PolishResult r;
                r.value = std::move(stack.back());
                r.offset = static_cast<uint32_t>(at);
                return r;
            }
            case PolishOp::Number: {
                // The operand must lie wholly inside the code before it is read. The refusal names
                // `at`, the opcode's offset, and not pc, which has already moved on.
                if (pc + 8 > code.size())
                    return refuse(PolishStatus::CodeOverrun, at);
                uint64_t bits = 0;
                for (int i = 7; i >= 0; --i)
                    bits = bits << 8 | code[pc + static_cast<size_t>(i)];
                pc += 8;
                double n;
                std::memcpy(&n, &bits, sizeof n);
                if (!push(Value::ofNumber(defined(n))))
                    return refuse(PolishStatus::StackOverflow, at);
                break;
            }
            case PolishOp::Text: {
                if (pc + 2 > code.size())
                    return refuse(PolishStatus::CodeOverrun, at);
                size_t len = static_cast<size_t>(code[pc]) | static_cast<size_t>(code[pc + 1]) << 8;
                pc += 2;
                if (len > kPolishTextLimit)
                    return refuse(PolishStatus::BadConstant, at);
                if (pc + len > code.size())
                    return refuse(PolishStatus::CodeOverrun, at);
                std::string t(reinterpret_cast<const char*>(code.data() + pc), len);
                pc += len;
                if (!push(Value::ofText(std::move(t))))
                    return refuse(PolishStatus::StackOverflow, at);
                break;
            }
            case PolishOp::Missing:
                if (!push(Value::missing()))
                    return refuse(PolishStatus::StackOverflow, at);
                break;
            case PolishOp::Field:
            case PolishOp::Last: {
                uint32_t raw;
                if (!readU32(pc, raw))
                    return refuse(PolishStatus::CodeOverrun, at);
                pc += 4;
                // The source answers false for a field number that it does not know, which refuses
                // the code. A known field without a value is a missing value instead, and the run
                // goes on.
                Value v;
                const bool known = op == PolishOp::Field ? source.field(static_cast<int32_t>(raw), v)
                                                         : source.lastField(static_cast<int32_t>(raw), v);
                if (!known)
                    return refuse(PolishStatus::BadField, at);
                // Numbers from a record get the same clamp as constants, so the rest of the
                // evaluator need not expect NaN or infinity from the source.
                if (v.kind == Value::Kind::Number)
                    v.number = defined(v.number);
                if (!push(std::move(v)))
                    return refuse(PolishStatus::StackOverflow, at);
                break;
            }
            case PolishOp::RowSearch: {
                uint32_t field, table;
                if (!readU32(pc, field) || !readU32(pc + 4, table))
                    return refuse(PolishStatus::CodeOverrun, at);
                pc += 8;
                const std::span<const std::byte> value = source.fieldBytes(static_cast<int32_t>(field));
                // An empty span means that the source gives no raw bytes for this field, as the
                // base ValueSource does, and it is refused as a bad field. A value that is merely
                // not in the table gives row 0 and the run continues.
                if (value.empty())
                    return refuse(PolishStatus::BadField, at);
                if (!push(Value::ofNumber(searchTableAt(value, static_cast<ArenaOffset>(table)))))
                    return refuse(PolishStatus::StackOverflow, at);
                break;
            }
            case PolishOp::Jump:
            case PolishOp::JumpFalse: {
                uint32_t target;
                if (!readU32(pc, target))
                    return refuse(PolishStatus::CodeOverrun, at);
                pc += 4;
                // Jumps go forward only, which is what makes each run end: every step leaves pc
                // above the offset of its own opcode, so there can be no loop. The target must
                // also lie inside the code. A jump at offset 10 in code of 40 bytes accepts 11 to
                // 39.
                if (target <= at || target >= code.size())
                    return refuse(PolishStatus::BadJump, at);
                if (op == PolishOp::JumpFalse) {
                    if (stack.empty())
                        return refuse(PolishStatus::StackUnderflow, at);
                    // The condition is taken off the stack whether or not the jump is taken, so
                    // both paths go on with the same depth. A missing condition counts as false
                    // and jumps.
                    bool c = truth(stack.back());
                    stack.pop_back();
                    if (!c)
                        pc = target;
                } else {
                    pc = target;
                }
                break;
            }
            case PolishOp::Abs:
            case PolishOp::Int:
            case PolishOp::Round:
            case PolishOp::Sqrt:
            case PolishOp::Log:
            case PolishOp::Exp: {
                if (stack.empty())
                    return refuse(PolishStatus::StackUnderflow, at);
                Value& a = stack.back();
                // A missing argument stays on the stack as it is and becomes the result, before
                // its kind is tested.
                if (a.isMissing())
                    break;
                if (a.kind != Value::Kind::Number)
                    return refuse(PolishStatus::TypeMismatch, at);
                a.number = defined(numericFunction(op, a.number));
                break;
            }
            case PolishOp::Substr: {
                // inlen text start end outlen
                if (stack.size() < 5)
                    return refuse(PolishStatus::StackUnderflow, at);
                const auto args = std::span<Value>(stack).last(5);
                bool anyMissing = false;
                // All five kinds are checked even after a missing one has turned up, so a wrong
                // kind is refused whether or not another argument is missing.
                for (size_t i = 0; i < 5; ++i) {
                    const Value::Kind want = i == 1 ? Value::Kind::Text : Value::Kind::Number;
                    if (args[i].isMissing())
                        anyMissing = true;
                    else if (args[i].kind != want)
                        return refuse(PolishStatus::TypeMismatch, at);
                }
                Value r;
                if (!anyMissing) {
                    const std::string in = win::blankPadded(args[1].text, textCount(args[0].number));
                    // Positions count from 1 and both ends are included. A start below 1 is raised
                    // to 1 and the end is held to the text's size, so substr never starts outside
                    // the text. Start 2 and end 4 take 3 characters from index 1; a start beyond
                    // the end gives an empty piece.
                    const size_t start = std::max<size_t>(textCount(args[2].number), 1);
                    const size_t end = std::min(textCount(args[3].number), in.size());
                    const std::string_view piece =
                        start <= end ? std::string_view(in).substr(start - 1, end - start + 1) : std::string_view();
                    r = Value::ofText(win::blankPadded(piece, textCount(args[4].number)));
                }
                // Five arguments become one result: four slots are dropped and the fifth is
                // overwritten. `args` points into the stack, so it must not be used after this.
                stack.resize(stack.size() - 4);
                stack.back() = std::move(r);
                break;
            }
            case PolishOp::IsMissing:
            case PolishOp::NotMissing: {
                if (stack.empty())
                    return refuse(PolishStatus::StackUnderflow, at);
                Value& a = stack.back();
                // The comparison serves both instructions. For a missing value it reads true ==
                // true under IsMissing, giving 1, and true == false under NotMissing, giving 0.
                // The result is always a number, never missing.
                a = Value::ofNumber(a.isMissing() == (op == PolishOp::IsMissing) ? 1.0 : 0.0);
                break;
            }
            case PolishOp::Range:
            case PolishOp::OutOfRange: {
                if (stack.size() < 3)
                    return refuse(PolishStatus::StackUnderflow, at);
                const Value hi = std::move(stack.back());
                stack.pop_back();
                const Value lo = std::move(stack.back());
                stack.pop_back();
                Value& a = stack.back();
                // With any part missing both instructions answer 0, so OutOfRange is not simply
                // the opposite of Range. This comes before the kind test, because a missing value
                // matches no other kind.
                if (a.isMissing() || lo.isMissing() || hi.isMissing()) {
                    a = Value::ofNumber(0.0);
                    break;
                }
                if (a.kind != lo.kind || a.kind != hi.kind)
                    return refuse(PolishStatus::TypeMismatch, at);
                // Both bounds belong to the range: 5 lies inside 5 to 9. If the lower bound is
                // above the upper one, nothing is inside and OutOfRange gives 1 for every present
                // value.
                const bool inside = compareValues(a, lo) >= 0 && compareValues(a, hi) <= 0;
                a = Value::ofNumber(inside == (op == PolishOp::Range) ? 1.0 : 0.0);
                break;
            }
            case PolishOp::InList:
            case PolishOp::NotInList: {
                ListHead head;
                if (!readListHead(code, pc, head))
                    return refuse(PolishStatus::CodeOverrun, at);
                if (stack.empty())
                    return refuse(PolishStatus::StackUnderflow, at);
                Value& a = stack.back();
                const Value::Kind want = head.texts ? Value::Kind::Text : Value::Kind::Number;
                if (!a.isMissing() && a.kind != want)
                    return refuse(PolishStatus::TypeMismatch, at);
                bool ok = false;
                // The walk is made even when the value is missing, as it is also what moves pc
                // past the list. Passing pc as `end` is sound because walkList has copied the
                // start from the head and writes `end` only when the list was whole.
                const bool found = walkList(code, head, pc, ok,
                                            [&](const Value& v) { return !a.isMissing() && compareValues(a, v) == 0; });
                if (!ok)
                    return refuse(PolishStatus::CodeOverrun, at);
                // A missing value gives 0 for both instructions. Otherwise `found` is compared
                // with what the instruction asks for: 5 against the list 1, 5 is found, so InList
                // gives 1 and NotInList gives 0.
                a = Value::ofNumber(!a.isMissing() && found == (op == PolishOp::InList) ? 1.0 : 0.0);
                break;
            }
            case PolishOp::Negate:
            case PolishOp::Not:
            case PolishOp::Edit: {
                if (stack.empty())
                    return refuse(PolishStatus::StackUnderflow, at);
                Value& a = stack.back();
                // Not is tested before the missing check, since it turns a missing value into 1
                // where Negate and Edit leave it missing.
                if (op == PolishOp::Not) {
                    a = Value::ofNumber(truth(a) ? 0.0 : 1.0);
                } else if (a.isMissing()) {
                    // stays missing
                } else if (op == PolishOp::Negate) {
                    if (a.kind != Value::Kind::Number)
                        return refuse(PolishStatus::TypeMismatch, at);
                    a.number = -a.number;
                } else if (a.kind == Value::Kind::Number) {
                    a = Value::ofText(editNumber(a.number));
                } else {
                    a = Value::ofNumber(editText(a.text));
                }
                break;
            }
            default: {
                // The binary instructions.
                if (stack.size() < 2)
                    return refuse(PolishStatus::StackUnderflow, at);
                // The right operand is on top. It is moved out and popped before `a` is bound to
                // the left one, which then takes the result in place. Nothing may be pushed while
                // `a` is in use, as that could move the stack's storage.
                Value b = std::move(stack.back());
                stack.pop_back();
                Value& a = stack.back();
                const bool anyMissing = a.isMissing() || b.isMissing();
                const bool numbers = a.kind == Value::Kind::Number && b.kind == Value::Kind::Number;
                const bool texts = a.kind == Value::Kind::Text && b.kind == Value::Kind::Text;
                const bool sameKind = anyMissing || numbers || texts;
                switch (op) {
                    case PolishOp::Add:
                    case PolishOp::Sub:
                    case PolishOp::Mul:
                    case PolishOp::Div:
                    case PolishOp::Power: {
                        if (!anyMissing && !numbers)
                            return refuse(PolishStatus::TypeMismatch, at);
                        if (anyMissing) {
                            a = Value::missing();
                            break;
                        }
                        double x = a.number, y = b.number, r = 0.0;
                        if (op == PolishOp::Add)
                            r = x + y;
                        else if (op == PolishOp::Sub)
                            r = x - y;
                        else if (op == PolishOp::Mul)
                            r = x * y;
                        else if (op == PolishOp::Div)
                            r = y == 0.0 ? 0.0 : x / y;
                        else
                            r = std::pow(x, y);
                        a.number = defined(r);
                        break;
                    }
                    case PolishOp::Eq:
                    case PolishOp::Ne:
                    case PolishOp::Lt:
                    case PolishOp::Gt:
                    case PolishOp::Le:
                    case PolishOp::Ge: {
                        if (!sameKind)
                            return refuse(PolishStatus::TypeMismatch, at);
                        // Any comparison with a missing value is false, and that includes Ne:
                        // missing is neither equal nor unequal to something, not even to another
                        // missing value.
                        if (anyMissing) {
                            a = Value::ofNumber(0.0);
                            break;
                        }
                        int c = numbers ? (a.number < b.number   ? -1
                                           : a.number > b.number ? 1
                                                                 : 0)
                                        : compareTexts(a.text, b.text);
                        bool r = op == PolishOp::Eq   ? c == 0
                                 : op == PolishOp::Ne ? c != 0
                                 : op == PolishOp::Lt ? c < 0
                                 : op == PolishOp::Gt ? c > 0
                                 : op == PolishOp::Le ? c <= 0
                                                      : c >= 0;
                        a = Value::ofNumber(r ? 1.0 : 0.0);
                        break;
                    }
                    case PolishOp::Contains:
                    case PolishOp::Omits: {
                        if (!anyMissing && !texts)
                            return refuse(PolishStatus::TypeMismatch, at);
                        if (anyMissing) {
                            a = Value::ofNumber(0.0);
                            break;
                        }
                        // Trailing blanks of the search text are ignored, so "AB  " is found in
                        // "XABY". A search text of blanks only becomes empty and is found in every
                        // text.
                        bool holds = a.text.find(trimRight(b.text)) != std::string::npos;
                        a = Value::ofNumber(holds == (op == PolishOp::Contains) ? 1.0 : 0.0);
                        break;
                    }
                    case PolishOp::Like:
                    case PolishOp::NotLike: {
                        if (!anyMissing && !texts)
                            return refuse(PolishStatus::TypeMismatch, at);
                        if (anyMissing) {
                            a = Value::ofNumber(0.0);
                            break;
                        }
                        const bool matches = likeMatches(a.text, b.text);
                        a = Value::ofNumber(matches == (op == PolishOp::Like) ? 1.0 : 0.0);
                        break;
                    }
                    case PolishOp::Max:
                    case PolishOp::Min: {
                        if (!anyMissing && !numbers)
                            return refuse(PolishStatus::TypeMismatch, at);
                        if (anyMissing) {
                            a = Value::missing();
                            break;
                        }
                        a.number = op == PolishOp::Max ? std::max(a.number, b.number) : std::min(a.number, b.number);
                        break;
                    }
                    case PolishOp::Upcase: {
                        // len text
                        if (!anyMissing && (a.kind != Value::Kind::Number || b.kind != Value::Kind::Text))
                            return refuse(PolishStatus::TypeMismatch, at);
                        if (anyMissing) {
                            a = Value::missing();
                            break;
                        }
                        std::string r = win::blankPadded(b.text, textCount(a.number));
                        // Only the letters a to z are changed. Accented and other bytes stay as
                        // they are, independent of the locale.
                        for (char& c : r)
                            if (c >= 'a' && c <= 'z')
                                c = static_cast<char>(c - 'a' + 'A');
                        a = Value::ofText(std::move(r));
                        break;
                    }
                    case PolishOp::And:
                        // Both operands were computed before this point, so neither And nor Or
                        // skips the right one; code that wants that uses JumpFalse. A missing
                        // operand counts as false, so missing Or 1 gives 1.
                        a = Value::ofNumber(truth(a) && truth(b) ? 1.0 : 0.0);
                        break;
                    case PolishOp::Or:
                        a = Value::ofNumber(truth(a) || truth(b) ? 1.0 : 0.0);
                        break;
                    case PolishOp::Concat:
                    case PolishOp::EditMask: {
                        if (!anyMissing && !texts)
                            return refuse(PolishStatus::TypeMismatch, at);
                        if (anyMissing) {
                            a = Value::missing();
                            break;
                        }
                        if (op == PolishOp::Concat)
                            a.text += b.text;
                        else
                            a.text = editMask(a.text, b.text);
                        // A result that is too long is cut, not refused, which keeps texts built
                        // here within the limit that constants must also keep.
                        if (a.text.size() > kPolishTextLimit)
                            a.text.resize(kPolishTextLimit);
                        break;
                    }
                    // Reached when isKnownOp accepts an instruction that neither switch handles.
                    default:
                        return refuse(PolishStatus::BadOpcode, at);
                }
                break;
            }
        }
    }
}

std::string_view polishStatusName(PolishStatus status)
{
    switch (status) {
        case PolishStatus::Ok:
            return "OK";
        case PolishStatus::BadOpcode:
            return "BAD OPCODE";
        case PolishStatus::CodeOverrun:
            return "CODE OVERRUN";
        case PolishStatus::BadJump:
            return "BAD JUMP";
        case PolishStatus::StackUnderflow:
            return "STACK UNDERFLOW";
        case PolishStatus::StackOverflow:
            return "STACK OVERFLOW";
        case PolishStatus::BadField:
            return "BAD FIELD";
        case PolishStatus::BadConstant:
            return "BAD CONSTANT";
        case PolishStatus::TypeMismatch:
            return "TYPE MISMATCH";
        case PolishStatus::BadEnd:
            return "BAD END";
    }
    // A status value without a case above ends here, so the caller gets printable text in every
    // case.
    return "UNKNOWN";
}

// Fits a computed value to the format of its target: for an integer format it cuts the fraction
// and holds the number to the 32-bit range, so 3e9 is stored as 2147483647 and -2.7 as -2. Texts,
// missing values and numbers for other formats are returned unchanged.
Value storeNumber(const Value& value, bool integerFormat)
{
    if (value.kind != Value::Kind::Number || !integerFormat)
        return value;
    double t = std::trunc(defined(value.number));
    if (t > std::numeric_limits<int32_t>::max())
        t = std::numeric_limits<int32_t>::max();
    if (t < std::numeric_limits<int32_t>::min())
        t = std::numeric_limits<int32_t>::min();
    return Value::ofNumber(t);
}

// Appends the value lowest byte first, the order in which readU32 in evaluatePolish puts it
// together; 258 is written as 2, 1, 0, 0.
void PolishWriter::u32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PolishWriter::number(double n)
{
    op(PolishOp::Number);
    uint64_t bits;
    // The double's bits are copied unchanged and then written lowest byte first, so the evaluator
    // gets back exactly the same number, apart from NaN and infinities, which it clamps on
    // reading.
    std::memcpy(&bits, &n, sizeof bits);
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void PolishWriter::text(std::string_view t)
{
    // The text is cut before its length is written, so the length always agrees with the bytes
    // that follow, and the evaluator does not refuse the constant as too long.
    if (t.size() > kPolishTextLimit)
        t = t.substr(0, kPolishTextLimit);
    op(PolishOp::Text);
    bytes.push_back(static_cast<uint8_t>(t.size() & 0xFF));
    bytes.push_back(static_cast<uint8_t>(t.size() >> 8));
    bytes.insert(bytes.end(), t.begin(), t.end());
}

// Writes a list in the layout that readListHead and walkList read: name length, name, kind, count,
// values. The name is cut to 8 characters, the longest the reader accepts.
void PolishWriter::valueList(PolishOp o, std::string_view name, std::span<const Value> values)
{
    op(o);
    name = name.substr(0, std::min<size_t>(name.size(), 8));
    bytes.push_back(static_cast<uint8_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    // The first value decides the kind for the whole list, so all values must be of that kind. The
    // list carries one kind byte, and nothing marks a value that differs.
    const bool texts = !values.empty() && values.front().kind == Value::Kind::Text;
    bytes.push_back(texts ? 1 : 0);
    // The count has only two bytes, so values after the first 65535 are not written. The loop
    // below uses the same reduced count, which keeps the two in step.
    const size_t count = std::min<size_t>(values.size(), 0xFFFF);
    bytes.push_back(static_cast<uint8_t>(count & 0xFF));
    bytes.push_back(static_cast<uint8_t>(count >> 8));
    for (size_t k = 0; k < count; ++k) {
        const Value& v = values[k];
        if (texts) {
            const std::string_view t = std::string_view(v.text).substr(0, std::min(v.text.size(), kPolishTextLimit));
            bytes.push_back(static_cast<uint8_t>(t.size() & 0xFF));
            bytes.push_back(static_cast<uint8_t>(t.size() >> 8));
            bytes.insert(bytes.end(), t.begin(), t.end());
        } else {
            uint64_t bits;
            std::memcpy(&bits, &v.number, sizeof bits);
            for (int i = 0; i < 8; ++i)
                bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        }
    }
}

bool likeMatches(std::string_view text, std::string_view pattern)
{
    // The text's trailing blanks may be matched or left over.
    return likeFrom(text, pattern, trimRight(text).size());
}

// Decodes a list without running the code. `at` is the offset just after the opcode, and on
// success `end` is the offset of the next instruction. Both outputs are set only at the very end,
// so a failed read leaves them as they were.
bool readPolishList(std::span<const uint8_t> code, size_t at, PolishList& out, size_t& end)
{
    ListHead head;
    if (!readListHead(code, at, head))
        return false;
    PolishList list;
    list.name = std::string(head.name);
    bool ok = false;
    size_t after = 0;
    walkList(code, head, after, ok, [&](const Value& v) {
        list.values.push_back(v);
        // Answering false keeps the walk going, so every value is built and collected; answering
        // true would stop the visits at the first one.
        return false;
    });
    if (!ok)
        return false;
    out = std::move(list);
    end = after;
    return true;
}

// The default for a source that keeps no earlier values: every field it knows has a missing last
// value. The current value is fetched only to learn whether the number is known, so an unknown
// field is still refused.
bool ValueSource::lastField(int32_t number, Value& out) const
{
    Value current;
    if (!field(number, current))
        return false;
    out = Value::missing();
    return true;
}

// By default a source offers no raw bytes, and RowSearch over it ends in BadField. A source must
// override this to support row searches.
std::span<const std::byte> ValueSource::fieldBytes(int32_t) const
{
    return {};
}

void PolishWriter::rowSearch(int32_t field, uint32_t table)
{
    op(PolishOp::RowSearch);
    u32(static_cast<uint32_t>(field));
    u32(table);
}

namespace {

// The byte compare of two values of n bytes, inline: the values are a few bytes long.
int compareBytes(const std::byte* a, const std::byte* b, size_t n)
{
    // The first differing byte decides, taken as unsigned. The entries of a search table must be
    // sorted in this very order, or the binary search in BNYSRC would miss some of them.
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<uint8_t>(a[i]) < static_cast<uint8_t>(b[i]) ? -1 : 1;
    return 0;
}

// Reads four bytes in the machine's own order from any offset, aligned or not. A read past the end
// gives 0, which the callers take as a count of zero or as no row.
int32_t int32At(std::span<const std::byte> b, size_t at)
{
    int32_t v = 0;
    if (at + 4 <= b.size())
        std::memcpy(&v, b.data() + at, 4);
    return v;
}

}  // namespace

// Finds the row number for a value, trying exact entries first, then masks, then ranges; the first
// hit wins, and 0 means no row. The table holds count and length, the sorted entries, the mask
// count and masks, then the range count, data type and pairs of bounds. Each entry is `length`
// bytes of value followed by a row number. Only the first `length` bytes of the value take part,
// and a shorter value finds nothing.
int32_t BNYSRC(std::span<const std::byte> value, std::span<const std::byte> table)
{
    const int32_t count = int32At(table, 0);
    const int32_t length = int32At(table, 4);
    if (count < 0 || length < 1 || value.size() < static_cast<size_t>(length))
        return 0;
    const auto n = static_cast<size_t>(length);
    const size_t entry = n + 4;
    size_t at = 8;
    if (at + static_cast<size_t>(count) * entry + 4 > table.size())
        return 0;
    // The first of equal entries: the row given first.
    size_t lo = 0, hi = static_cast<size_t>(count);
    // Narrows down to the first entry that is not below the value. For A, B, B, D and the value B,
    // mid goes 2, 1, 0 and lo ends at 1, the first B. If every entry is below the value, lo ends
    // at count, which is why that is tested before the entry is read.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (compareBytes(table.data() + at + mid * entry, value.data(), n) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < static_cast<size_t>(count) && compareBytes(table.data() + at + lo * entry, value.data(), n) == 0)
        return int32At(table, at + lo * entry + n);
    at += static_cast<size_t>(count) * entry;
    const int32_t masks = int32At(table, at);
    at += 4;
    if (masks < 0 || at + static_cast<size_t>(masks) * entry + 4 > table.size())
        return 0;
    // Masks are tried in table order, so an earlier one hides a later one that also fits. `at`
    // moves with the loop, and when no mask fits it stands on the range count.
    for (int32_t m = 0; m < masks; ++m, at += entry) {
        bool match = true;
        for (size_t i = 0; i < n && match; ++i) {
            const std::byte c = table[at + i];
            // A '$' in the mask accepts any byte in that place; every other byte must be equal.
            // The mask "A$C" accepts "ABC" but not "ABD".
            match = c == std::byte{'$'} || c == value[i];
        }
        if (match)
            return int32At(table, at + n);
    }
    const int32_t ranges = int32At(table, at);
    at += 4;
    // With no ranges the table ends after the count, without a data type, so this must return
    // before the type is read.
    if (ranges <= 0 || at + 4 + static_cast<size_t>(ranges) * 2 * entry > table.size())
        return 0;
    const int32_t type = int32At(table, at);
    at += 4;
    // A range holds the values from its lower to its upper bound by the value's data type; a
    // missing value lies in no range.
    const auto v = value.first(n);
    if (isMissingValue(type, v))
        return 0;
    for (int32_t r = 0; r < ranges; ++r, at += 2 * entry) {
        const auto low = table.subspan(at, n);
        const auto high = table.subspan(at + entry, n);
        if (compareValues(type, v, low, length) >= 0 && compareValues(type, v, high, length) <= 0)
            return int32At(table, at + n);
    }
    return 0;
}

void PolishWriter::last(int32_t number)
{
    op(PolishOp::Last);
    u32(static_cast<uint32_t>(number));
}

void PolishWriter::field(int32_t number)
{
    op(PolishOp::Field);
    u32(static_cast<uint32_t>(number));
}

// Writes a jump whose target is not known yet and returns the offset of the four target bytes, to
// be given to patch() later. If it is never patched, the target stays 0 and the evaluator refuses
// it as a bad jump, since targets must lie ahead.
size_t PolishWriter::jump(PolishOp o)
{
    op(o);
    size_t at = bytes.size();
    u32(0);
    return at;
}

// Points an earlier jump at the current end of the code, which is where the next instruction will
// go. With 25 bytes written so far, the target becomes 25. Something must still be written after
// this, at least End, because a target equal to the code's size is refused.
void PolishWriter::patch(size_t at)
{
    uint32_t v = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace zolva::engine
