// The formatted write over value locators: a FORMAT text is compiled into an
// image of 8-byte operations and literal characters, and the image is run
// over the locators of a row. rtFormatRow compiles for one call;
// rtFormatPrepare keeps the image in the caller's bytes for many rows.
#include "platform/engine/row_format.h"
#include "platform/engine/format_cursor.h"

#include "platform/engine/root_values.h"
#include "platform/engine/settings.h"
#include "platform/schema/master_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace zolva::engine {

namespace {

// The largest count, width or column a FORMAT text may give, and the deepest
// nesting of groups: more is taken for a mistake.
constexpr int32_t largestCount = kLargestFormatCount;
constexpr int32_t deepestGroup = 16;

// One operation of the image. Literals keep their characters in the image's
// literal area; a group start keeps the index of its end.
enum class OpKind : uint8_t { literal = 1, skip, tab, slash, notPrinted, value, groupStart, groupEnd };

// Edit options of a numeric descriptor.
enum Option : uint16_t {
    optBracket = 1 << 0,     // B
    optCredit = 1 << 1,      // R
    optCommas = 1 << 2,      // C
    optFloating = 1 << 3,    // M
    optFixed = 1 << 4,       // N
    optZeroBlank = 1 << 5,   // S
    optLeading = 1 << 6,     // L
    optPercent = 1 << 7,     // %
    optScientific = 1 << 8,  // E
};

// Letters of a descriptor's value: A, I, F, D, P, and U for U2 (an int16).
struct Op {
    OpKind kind{};
    char letter = 0;     // value: the descriptor letter
    uint16_t width = 0;  // value: display width; literal: length; skip, tab, group: count
    uint8_t decimals = 0;
    uint8_t dateParts = 0;  // value: date components (below), 0 = no date
    uint16_t extra = 0;     // value: options; literal: offset of its characters; group start: end index
};
static_assert(sizeof(Op) == 8);

// Date components, two bits each from the first: 1 Y, 2 YY, 3 M; D is 0 in
// a third place only (at most three components, and a zero marks the end
// unless a component count says otherwise), so the count is kept apart.
// Kept as: count in the top two bits, then up to three 2-bit codes
// (0 D, 1 Y, 2 YY, 3 M).
uint8_t packDate(std::string_view order)
{
    uint8_t codes = 0;
    int count = 0;
    for (size_t i = 0; i < order.size() && count < 3;) {
        uint8_t code = 0;
        size_t step = 1;
        switch (order[i]) {
            case 'Y':
                if (i + 1 < order.size() && order[i + 1] == 'Y') {
                    code = 2;
                    step = 2;
                } else {
                    code = 1;
                }
                break;
            case 'M':
                code = 3;
                break;
            default:
                code = 0;
                break;
        }
        codes = static_cast<uint8_t>(codes | (code << (2 * count)));
        ++count;
        i += step;
    }
    return static_cast<uint8_t>(codes | (count << 6));
}

int dateCount(uint8_t parts)
{
    return parts >> 6;
}
int dateCode(uint8_t parts, int index)
{
    return (parts >> (2 * index)) & 3;
}
int dateDigits(int code)
{
    return code == 2 ? 4 : 2;
}

// The image's head: a mark, the operation count and the literal length.
constexpr std::array<char, 4> imageMark{'Z', 'F', 'M', '2'};
constexpr size_t headBytes = 8;

struct Compiled {
    std::vector<Op> ops;
    std::string literals;
    FormatStatus status = FormatStatus::ok;
    int32_t position = 0;
};

class Compiler : FormatCursor {
public:
    explicit Compiler(std::string_view text) : FormatCursor(text) {}

    Compiled compile()
    {
        skipBlanks();
        if (atEnd() || peek() != '(')
            return fail(FormatStatus::malformed);
        ++at_;
        items(1);
        return std::move(out_);
    }

private:
    Compiled fail(FormatStatus status)
    {
        if (out_.status == FormatStatus::ok) {
            out_.status = status;
            out_.position = static_cast<int32_t>(std::min(at_, text_.size()) + 1);
        }
        out_.ops.clear();
        out_.literals.clear();
        return std::move(out_);
    }
    bool failed(FormatStatus status)
    {
        fail(status);
        return false;
    }

    void push(Op op) { out_.ops.push_back(op); }

    bool literal(std::string_view chars)
    {
        if (out_.literals.size() + chars.size() > largestCount)
            return failed(FormatStatus::malformed);
        Op op{OpKind::literal};
        op.width = static_cast<uint16_t>(chars.size());
        op.extra = static_cast<uint16_t>(out_.literals.size());
        out_.literals.append(chars);
        push(op);
        return true;
    }

    // Items up to the parenthesis that closes the group; true when it was found.
    bool items(int depth)
    {
        while (true) {
            skipBlanks();
            if (atEnd())
                return failed(FormatStatus::malformed);
            const char c = peek();
            if (c == ')') {
                ++at_;
                return true;
            }
            if (c == ',') {
                ++at_;
                continue;
            }
            if (!item(depth))
                return false;
        }
    }

    bool quoted()
    {
        ++at_;
        std::string chars;
        while (true) {
            if (atEnd())
                return failed(FormatStatus::malformed);
            const char c = text_[at_++];
            if (c == '\'') {
                if (!atEnd() && peek() == '\'') {
                    chars.push_back('\'');
                    ++at_;
                    continue;
                }
                break;
            }
            chars.push_back(c);
        }
        return literal(chars);
    }

    bool group(int depth, int32_t count)
    {
        if (depth >= deepestGroup)
            return failed(FormatStatus::malformed);
        ++at_;
        const size_t start = out_.ops.size();
        Op open{OpKind::groupStart};
        open.width = static_cast<uint16_t>(count);
        push(open);
        if (!items(depth + 1))
            return false;
        if (out_.ops.size() > largestCount)
            return failed(FormatStatus::malformed);
        out_.ops[start].extra = static_cast<uint16_t>(out_.ops.size());
        push(Op{OpKind::groupEnd});
        return true;
    }

    bool item(int depth)
    {
        const char c = peek();
        if (c == '\'')
            return quoted();
        if (c == '/') {
            ++at_;
            push(Op{OpKind::slash});
            return true;
        }
        if (c == '\0') {
            ++at_;
            skipBlanks();
            if (atEnd() || peek() != '1')
                return failed(FormatStatus::malformed);
            ++at_;
            push(Op{OpKind::notPrinted});
            return true;
        }
        const size_t start = at_;
        const int32_t count = readNumber();
        if (count == -2) {
            at_ = start;
            return failed(FormatStatus::malformed);
        }
        skipBlanks();
        if (atEnd())
            return failed(FormatStatus::malformed);
        switch (upper(peek())) {
            case '(':
                return group(depth, count < 0 ? 1 : count);
            case 'X': {
                ++at_;
                Op op{OpKind::skip};
                op.width = static_cast<uint16_t>(count < 0 ? 1 : count);
                push(op);
                return true;
            }
            case 'Q': {
                if (count < 0)
                    return failed(FormatStatus::malformed);
                ++at_;
                Op op{OpKind::tab};
                op.width = static_cast<uint16_t>(count);
                push(op);
                return true;
            }
            case 'H':
                if (count < 1 || text_.size() - (at_ + 1) < static_cast<size_t>(count))
                    return failed(FormatStatus::malformed);
                at_ += 1;
                at_ += static_cast<size_t>(count);
                return literal(text_.substr(at_ - static_cast<size_t>(count), static_cast<size_t>(count)));
            case 'A':
            case 'I':
            case 'F':
            case 'D':
            case 'P':
            case 'U':
                if (count == 0)
                    return failed(FormatStatus::malformed);
                return descriptor(count < 0 ? 1 : count);
            case 'E':
            case 'G':
            case 'L':
            case 'T':
            case 'Z':
            case 'B':
            case ':':
                return failed(FormatStatus::unsupported);
            default:
                return failed(FormatStatus::malformed);
        }
    }

    // A field's own descriptor: the characters up to the next separator,
    // read by the master file's USAGE grammar.
    bool descriptor(int32_t repeat)
    {
        const size_t start = at_;
        while (!atEnd()) {
            const char c = peek();
            if (c == ',' || c == ')' || c == '(' || c == ' ' || c == '/' || c == '\'' || c == '\0')
                break;
            ++at_;
        }
        const std::string_view token = text_.substr(start, at_ - start);
        Op op{OpKind::value};
        if (token == "U2" || token == "u2") {
            op.letter = 'U';
            op.width = 6;
        } else {
            const schema::FormatCheck check = schema::checkUsage(token);
            if (!check.ok) {
                at_ = start + std::min(check.errorOffset, token.size());
                return failed(FormatStatus::malformed);
            }
            const schema::FormatInfo& info = check.info;
            op.letter = info.type;
            op.decimals = static_cast<uint8_t>(info.decimals);
            int width = info.width;
            if (!info.dateFormat.empty()) {
                op.dateParts = packDate(info.dateFormat);
                width += dateCount(op.dateParts) - 1;
            }
            op.width = static_cast<uint16_t>(width);
            for (const char o : info.editOptions) {
                switch (o) {
                    case 'B':
                        op.extra |= optBracket;
                        break;
                    case 'R':
                        op.extra |= optCredit;
                        break;
                    case 'C':
                        op.extra |= optCommas;
                        break;
                    case 'M':
                        op.extra |= optFloating;
                        break;
                    case 'N':
                        op.extra |= optFixed;
                        break;
                    case 'S':
                        op.extra |= optZeroBlank;
                        break;
                    case 'L':
                        op.extra |= optLeading;
                        break;
                    case '%':
                        op.extra |= optPercent;
                        break;
                    case 'E':
                        op.extra |= optScientific;
                        break;
                    default:
                        break;
                }
            }
        }
        if (repeat == 1) {
            push(op);
            return true;
        }
        // "3A4" is a group of one descriptor, three times.
        Op open{OpKind::groupStart};
        open.width = static_cast<uint16_t>(repeat);
        open.extra = static_cast<uint16_t>(out_.ops.size() + 2);
        push(open);
        push(op);
        push(Op{OpKind::groupEnd});
        return true;
    }

    Compiled out_;
};

// The line as it fills: a current position that tabs may move back, and the
// furthest character written.
class Line {
public:
    explicit Line(std::span<char> target) : target_(target) {}

    void put(char c)
    {
        if (at_ < target_.size())
            target_[at_] = c;
        else
            full_ = true;
        ++at_;
        extent_ = std::max(extent_, at_);
    }
    void put(std::string_view text)
    {
        if (text.size() <= target_.size() - std::min(at_, target_.size())) {
            std::memcpy(target_.data() + at_, text.data(), text.size());
            at_ += text.size();
            extent_ = std::max(extent_, at_);
            return;
        }
        for (const char c : text)
            put(c);
    }
    void putRepeated(char c, size_t count)
    {
        if (count <= target_.size() - std::min(at_, target_.size())) {
            std::memset(target_.data() + at_, c, count);
            at_ += count;
            extent_ = std::max(extent_, at_);
            return;
        }
        for (size_t i = 0; i < count; ++i)
            put(c);
    }
    void putBlanks(size_t count) { putRepeated(' ', count); }
    // Moves to a column of the current piece; the characters between the
    // end and a column beyond it become blanks.
    void moveTo(size_t column)
    {
        column += base_;
        if (column > extent_) {
            at_ = extent_;
            putBlanks(column - extent_);
        }
        at_ = column;
    }
    // An OVER line break: the next piece counts its columns from here.
    void startPiece() { base_ = at_; }
    size_t at() const { return at_; }
    bool full() const { return full_; }
    int32_t length() const { return static_cast<int32_t>(std::min(extent_, target_.size())); }

private:
    std::span<char> target_;
    size_t at_ = 0;
    size_t base_ = 0;
    size_t extent_ = 0;
    bool full_ = false;
};

// Characters of one edited value, held in place: a value is edited without
// taking memory. Room for the longest: the digits of a double written out in
// full, with a descriptor's decimal places and commas. Characters past the
// room are dropped (no value comes near it).
template <size_t Room>
class Chars {
public:
    Chars() = default;
    // Only the characters held are copied.
    Chars(const Chars& other) : size_(other.size_) { std::memcpy(data_, other.data_, size_); }
    Chars& operator=(const Chars&) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char& operator[](size_t i) { return data_[i]; }
    char operator[](size_t i) const { return data_[i]; }
    std::string_view view() const { return {data_, size_}; }

    void clear() { size_ = 0; }
    void push(char c)
    {
        if (size_ < Room)
            data_[size_++] = c;
    }
    void append(std::string_view text)
    {
        const size_t n = std::min(text.size(), Room - size_);
        std::memcpy(data_ + size_, text.data(), n);
        size_ += n;
    }
    void append(size_t count, char c)
    {
        const size_t n = std::min(count, Room - size_);
        std::memset(data_ + size_, c, n);
        size_ += n;
    }
    void insertFront(size_t count, char c)
    {
        count = std::min(count, Room - size_);
        std::memmove(data_ + count, data_, size_);
        std::memset(data_, c, count);
        size_ += count;
    }
    void eraseFront(size_t count)
    {
        count = std::min(count, size_);
        std::memmove(data_, data_ + count, size_ - count);
        size_ -= count;
    }
    void resize(size_t n) { size_ = std::min(n, size_); }
    void popBack() { --size_; }

private:
    char data_[Room];
    size_t size_ = 0;
};

using Digits = Chars<640>;
using Core = Chars<1024>;

// A number ready for editing: its sign and its decimal digits with the
// count of them that follow the point.
struct Decimal {
    bool negative = false;
    Digits digits;  // no sign; may have leading zeros
    int scale = 0;
    bool valid = true;  // false: no value can be shown (NaN, a bad packed digit)
};

void fromInteger(Decimal& d, int64_t value, int scale)
{
    d.negative = value < 0;
    const uint64_t magnitude = d.negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::array<char, 24> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), magnitude).ptr;
    d.digits.append(std::string_view(text.data(), static_cast<size_t>(end - text.data())));
    d.scale = scale;
}

// A floating value by its shortest exact-enough decimal form, so that 0.285
// rounds to 0.29 as it reads rather than by its binary neighbour.
template <typename Real>
void fromReal(Decimal& d, Real value)
{
    if (!std::isfinite(value)) {
        d.valid = false;
        return;
    }
    d.negative = std::signbit(value);
    std::array<char, 512> buffer;
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value), std::chars_format::fixed);
    if (result.ec != std::errc()) {
        d.valid = false;
        return;
    }
    const std::string_view text(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
    const size_t point = text.find('.');
    if (point == std::string_view::npos) {
        d.digits.append(text);
    } else {
        d.digits.append(text.substr(0, point));
        d.digits.append(text.substr(point + 1));
        d.scale = static_cast<int>(text.size() - point - 1);
    }
}

// The places a descriptor shows after the point.
int shownPlaces(const Op& op)
{
    return op.letter == 'I' || op.letter == 'U' ? 0 : op.decimals;
}

// fromReal's digits for a double that is a whole number of 10^-places parts,
// found without writing the number out: its magnitude times 10^places is
// below 2^50 and that whole number divided back gives the value exactly.
// Then the shortest form of the value has at most places decimals, and it is
// that whole number: at that size two numbers 10^-places apart are never
// the same double. False (d untouched) for any other value.
bool wholeParts(double value, int places, uint64_t& parts)
{
    static constexpr std::array<double, 16> powers = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (places < 0 || places >= static_cast<int>(powers.size()) || !std::isfinite(value))
        return false;
    const double magnitude = std::fabs(value);
    const double power = powers[static_cast<size_t>(places)];
    const double whole = std::nearbyint(magnitude * power);
    if (!(whole < 0x1p50) || whole / power != magnitude)
        return false;
    parts = static_cast<uint64_t>(whole);
    return true;
}

bool fromWholeParts(Decimal& d, double value, int places)
{
    uint64_t parts = 0;
    if (!wholeParts(value, places, parts))
        return false;
    fromInteger(d, static_cast<int64_t>(parts), places);
    d.negative = std::signbit(value);
    return true;
}

// A packed decimal of length bytes: two digits a byte, the last nibble the
// sign (D or B negative).
void fromPacked(Decimal& d, std::span<const std::byte> bytes, int scale)
{
    d.scale = scale;
    // A cleared slot (a total cell before its first value) is a packed zero.
    if (std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; })) {
        d.digits.push('0');
        return;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = std::to_integer<unsigned>(bytes[i]);
        const unsigned high = b >> 4;
        const unsigned low = b & 0xF;
        if (high > 9) {
            d.valid = false;
            return;
        }
        d.digits.push(static_cast<char>('0' + high));
        if (i + 1 < bytes.size()) {
            if (low > 9) {
                d.valid = false;
                return;
            }
            d.digits.push(static_cast<char>('0' + low));
        } else {
            if (low < 0xA) {
                d.valid = false;
                return;
            }
            d.negative = low == 0xD || low == 0xB;
        }
    }
}

// fromPacked's number as a whole number of parts, when it is a valid packed
// decimal of at most 18 significant digits; false (parts untouched) otherwise.
bool packedParts(std::span<const std::byte> bytes, uint64_t& parts, bool& negative)
{
    if (bytes.empty())
        return false;
    uint64_t value = 0;
    int significant = 0;
    const auto digit = [&](unsigned d) {
        if (d > 9)
            return false;
        if (value != 0 || d != 0)
            ++significant;
        value = value * 10 + d;
        return significant <= 18;
    };
    const size_t last = bytes.size() - 1;
    for (size_t i = 0; i < last; ++i) {
        const auto b = std::to_integer<unsigned>(bytes[i]);
        if (!digit(b >> 4) || !digit(b & 0xF))
            return false;
    }
    const auto b = std::to_integer<unsigned>(bytes[last]);
    const unsigned sign = b & 0xF;
    if (b == 0 && value == 0) {
        // A cleared slot (a total cell before its first value) is a packed zero.
        parts = 0;
        negative = false;
        return true;
    }
    if (!digit(b >> 4) || sign < 0xA)
        return false;
    parts = value;
    negative = sign == 0xD || sign == 0xB;
    return true;
}

size_t leadingZeros(std::string_view digits)
{
    const size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? digits.size() : first;
}

// Rounds (half away from zero) or extends to places digits after the point.
void rescale(Decimal& d, int places)
{
    Digits& digits = d.digits;
    if (places >= d.scale) {
        digits.append(static_cast<size_t>(places - d.scale), '0');
    } else {
        const size_t drop = static_cast<size_t>(d.scale - places);
        bool up = false;
        if (drop >= digits.size() + 1) {
            digits.clear();
        } else {
            const size_t keep = digits.size() - std::min(drop, digits.size());
            up = drop <= digits.size() && digits[keep] >= '5';
            digits.resize(keep);
        }
        if (up) {
            size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            if (i == 0)
                digits.insertFront(1, '1');
            else
                ++digits[i - 1];
        }
    }
    d.scale = places;
    digits.eraseFront(leadingZeros(digits.view()));
}

bool isZero(const Decimal& d)
{
    return leadingZeros(d.digits.view()) == d.digits.size();
}

void appendWithCommas(Core& out, std::string_view whole)
{
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out.push(',');
        out.push(whole[i]);
    }
}

// The mantissa and exponent of a number: one digit before the point,
// places after it, then E, the exponent's sign and at least two digits.
void scientific(Core& out, const Decimal& value, int places)
{
    Decimal d = value;
    const size_t first = leadingZeros(d.digits.view());
    int exponent = 0;
    if (first == d.digits.size()) {
        d.digits.clear();
        d.digits.push('0');
        d.scale = 0;
    } else {
        d.digits.eraseFront(first);
        exponent = static_cast<int>(d.digits.size()) - 1 - d.scale;
        d.scale = static_cast<int>(d.digits.size()) - 1;
    }
    rescale(d, places);
    if (d.digits.size() > static_cast<size_t>(places) + 1) {  // 9.99 rounded up to 10.0
        ++exponent;
        d.digits.popBack();
    }
    if (d.digits.size() < static_cast<size_t>(places) + 1)
        d.digits.insertFront(static_cast<size_t>(places) + 1 - d.digits.size(), '0');
    out.push(d.digits[0]);
    if (places > 0) {
        out.push('.');
        out.append(d.digits.view().substr(1));
    }
    out.push('E');
    out.push(exponent < 0 ? '-' : '+');
    std::array<char, 8> e{};
    const auto end = std::to_chars(e.data(), e.data() + e.size(), std::abs(exponent)).ptr;
    if (end - e.data() < 2)
        out.push('0');
    out.append(std::string_view(e.data(), static_cast<size_t>(end - e.data())));
}

// Writes an edited number's digits (core) with its sign, currency and
// percent marks into exactly its width of the line, or asterisks.
void placeNumber(std::string_view core, bool zero, bool negativeValue, const Op& op, Line& line)
{
    const size_t width = op.width;
    if (zero && (op.extra & optZeroBlank))
        return line.putBlanks(width);
    const bool negative = negativeValue && !zero;
    Chars<4> before;
    Chars<4> after;
    if (op.extra & optPercent)
        after.push('%');
    if (negative) {
        if (op.extra & optBracket) {
            before.push('(');
            after.push(')');
        } else if (op.extra & optCredit) {
            after.append(" CR");
        } else {
            before.push('-');
        }
    }
    if (op.extra & optFloating)
        before.push('$');
    const size_t fixed = (op.extra & optFixed) ? 1 : 0;
    const size_t length = fixed + before.size() + core.size() + after.size();
    if (length > width)
        return line.putRepeated('*', width);
    if (fixed)
        line.put('$');
    if ((op.extra & optLeading) && (op.extra & optScientific) == 0) {
        line.put(before.view());
        line.putRepeated('0', width - length);
    } else {
        line.putBlanks(width - length);
        line.put(before.view());
    }
    line.put(core);
    line.put(after.view());
}

// Edits a number by the descriptor into exactly its width of the line, or
// asterisks.
void editNumber(Decimal& d, const Op& op, Line& line)
{
    if (!d.valid)
        return line.putRepeated('*', op.width);
    const int places = shownPlaces(op);
    Core core;
    bool zero = isZero(d);
    if (op.extra & optScientific) {
        scientific(core, d, places);
    } else {
        rescale(d, places);
        zero = isZero(d);
        if (d.digits.size() < static_cast<size_t>(places) + 1)
            d.digits.insertFront(static_cast<size_t>(places) + 1 - d.digits.size(), '0');
        const std::string_view all = d.digits.view();
        const std::string_view whole = all.substr(0, all.size() - static_cast<size_t>(places));
        if (op.extra & optCommas)
            appendWithCommas(core, whole);
        else
            core.append(whole);
        if (places > 0) {
            core.push('.');
            core.append(all.substr(all.size() - static_cast<size_t>(places)));
        }
    }
    placeNumber(core.view(), zero, d.negative, op, line);
}

// The same edit for a number held as magnitude / 10^scale, without the
// general form's digit strings: false (nothing written) where that form is
// needed, for scientific notation, a scale beyond the places shown or more
// places than a small number has room for.
bool editWhole(uint64_t magnitude, int scale, bool negative, const Op& op, Line& line)
{
    const int places = shownPlaces(op);
    if ((op.extra & optScientific) || scale < 0 || scale > places || places > 24)
        return false;
    // The digits with the places' zeros, at least one digit before the point.
    std::array<char, 48> digits;
    char* end = std::to_chars(digits.data(), digits.data() + 20, magnitude).ptr;
    const bool zero = magnitude == 0;
    auto count = static_cast<size_t>(end - digits.data());
    if (zero)
        count = 0;  // the general form drops every leading zero
    std::memset(digits.data() + count, '0', static_cast<size_t>(places - scale));
    count += static_cast<size_t>(places - scale);
    if (count < static_cast<size_t>(places) + 1) {
        const size_t pad = static_cast<size_t>(places) + 1 - count;
        std::memmove(digits.data() + pad, digits.data(), count);
        std::memset(digits.data(), '0', pad);
        count += pad;
    }
    const std::string_view all(digits.data(), count);
    const std::string_view whole = all.substr(0, count - static_cast<size_t>(places));
    Chars<80> core;
    if (op.extra & optCommas) {
        for (size_t i = 0; i < whole.size(); ++i) {
            if (i > 0 && (whole.size() - i) % 3 == 0)
                core.push(',');
            core.push(whole[i]);
        }
    } else {
        core.append(whole);
    }
    if (places > 0) {
        core.push('.');
        core.append(all.substr(whole.size()));
    }
    placeNumber(core.view(), zero, negative, op, line);
    return true;
}

// The digits of a date, zero-filled to the width of its components, with a
// "/" between the components, in the width of the line; asterisks when they
// do not fit.
void editDate(std::string_view digits, const Op& op, Line& line)
{
    const int count = dateCount(op.dateParts);
    size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += static_cast<size_t>(dateDigits(dateCode(op.dateParts, i)));
    if (digits.size() > total)
        return line.putRepeated('*', op.width);
    Chars<16> filled;
    filled.append(total - digits.size(), '0');
    filled.append(digits);
    Chars<24> out;
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out.push('/');
        const auto n = static_cast<size_t>(dateDigits(dateCode(op.dateParts, i)));
        out.append(filled.view().substr(at, n));
        at += n;
    }
    const std::string_view shown = out.view().substr(0, op.width);
    line.put(shown);
    line.putBlanks(op.width - shown.size());
}

template <typename T>
T readLittle(const std::byte* place)
{
    std::array<std::byte, sizeof(T)> bytes{};
    std::memcpy(bytes.data(), place, sizeof(T));
    return std::bit_cast<T>(bytes);
}

// How a present value is held, from its locator's tag or, untagged, from the
// descriptor that shows it.
enum class Held { int32, int16, single, real, packed, text };

Held heldForm(ValueLocator locator, const Op& op)
{
    const int32_t length = locatorTagLength(locator);
    if (length == 0) {
        switch (op.letter) {
            case 'A':
                return Held::text;
            case 'F':
                return Held::single;
            case 'D':
                return Held::real;
            case 'P':
                return Held::packed;
            case 'U':
                return Held::int16;
            default:
                return Held::int32;
        }
    }
    switch (locatorTagTypeCode(locator)) {
        case 0:
            return length <= 4 ? Held::int32 : Held::packed;
        case 1:
            return length == 2 ? Held::int16 : Held::real;
        case 2:
            return Held::single;
        default:
            return Held::text;
    }
}

int32_t packedBytes(const Op& op)
{
    return op.letter == 'P' && op.width > 15 ? 16 : 8;
}

// Writes a present value, edited by its descriptor, into its width of the
// line; false, with nothing written, when the value lies outside the arena.
bool editValue(ValueLocator locator, const Op& op, Line& line)
{
    const ArenaOffset place = locatorPlace(locator);
    const Held held = op.letter == 'A' ? Held::text : heldForm(locator, op);
    auto bytes = [&](int32_t n) { return arenaBytes(place, n); };
    if (held == Held::text) {
        const int32_t n = op.letter == 'A' ? (op.dateParts ? op.width - dateCount(op.dateParts) + 1 : op.width)
                                           : std::max(locatorTagLength(locator), 1);
        const std::byte* p = bytes(n);
        if (p == nullptr)
            return false;
        std::string_view text(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
        if (op.letter == 'A') {
            if (op.dateParts)
                editDate(text.substr(0, text.find_last_not_of(' ') + 1), op, line);
            else
                line.put(text);
            return true;
        }
        // A text under a numeric descriptor: its number when it reads as one.
        const size_t a = text.find_first_not_of(' ');
        const size_t b = text.find_last_not_of(' ');
        double number = 0;
        bool ok = a != std::string_view::npos;
        if (ok) {
            const auto r = std::from_chars(text.data() + a, text.data() + b + 1, number);
            ok = r.ec == std::errc() && r.ptr == text.data() + b + 1;
        }
        Decimal d;
        fromReal(d, number);
        d.valid = ok && d.valid;
        editNumber(d, op, line);
        return true;
    }
    Decimal d;
    switch (held) {
        case Held::int32: {
            const std::byte* p = bytes(4);
            if (p == nullptr)
                return false;
            const auto v = readLittle<int32_t>(p);
            if (!op.dateParts && v != kIntegerOverflow &&
                editWhole(v < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(v)) : static_cast<uint64_t>(v), 0,
                          v < 0, op, line))
                return true;
            fromInteger(d, v, 0);
            d.valid = v != kIntegerOverflow;
            break;
        }
        case Held::int16: {
            const std::byte* p = bytes(2);
            if (p == nullptr)
                return false;
            const int64_t v = readLittle<int16_t>(p);
            if (!op.dateParts && editWhole(static_cast<uint64_t>(v < 0 ? -v : v), 0, v < 0, op, line))
                return true;
            fromInteger(d, v, 0);
            break;
        }
        case Held::single: {
            const std::byte* p = bytes(4);
            if (p == nullptr)
                return false;
            fromReal(d, readLittle<float>(p));
            break;
        }
        case Held::real: {
            const std::byte* p = bytes(8);
            if (p == nullptr)
                return false;
            const auto v = readLittle<double>(p);
            uint64_t parts = 0;
            if (!op.dateParts && (op.extra & optScientific) == 0 && wholeParts(v, shownPlaces(op), parts) &&
                editWhole(parts, shownPlaces(op), std::signbit(v), op, line))
                return true;
            if (op.dateParts || (op.extra & optScientific) || !fromWholeParts(d, v, shownPlaces(op)))
                fromReal(d, v);
            break;
        }
        case Held::packed: {
            const int32_t n = packedBytes(op);
            const std::byte* p = bytes(n);
            if (p == nullptr)
                return false;
            const int scale = op.letter == 'P' ? op.decimals : 0;
            uint64_t parts = 0;
            bool negative = false;
            if (!op.dateParts && packedParts(std::span(p, static_cast<size_t>(n)), parts, negative) &&
                editWhole(parts, scale, negative, op, line))
                return true;
            fromPacked(d, std::span(p, static_cast<size_t>(n)), scale);
            break;
        }
        case Held::text:
            break;
    }
    if (op.dateParts) {
        if (!d.valid || d.negative || d.scale != 0) {
            line.putRepeated('*', op.width);
            return true;
        }
        const std::string_view digits = d.digits.view();
        editDate(digits.substr(leadingZeros(digits)), op, line);
        return true;
    }
    editNumber(d, op, line);
    return true;
}

uint8_t kindOf(const Op& op)
{
    switch (op.letter) {
        case 'I':
            return 1;
        case 'F':
            return 2;
        case 'D':
            return 3;
        case 'P':
            return 4;
        case 'U':
            return 8;
        default:
            return 6;
    }
}

// Runs the operations of an image over the locators.
class Runner {
public:
    Runner(std::span<const std::byte> ops, std::string_view literals, std::span<const ValueLocator> values, Line& line,
           std::span<FieldDescriptor> fields)
        : ops_(ops),
          literals_(literals),
          values_(values),
          line_(line),
          fields_(fields)
    {
    }

    FormatStatus run()
    {
        const size_t count = ops_.size() / sizeof(Op);
        run(0, count);
        if (status_ != FormatStatus::ok)
            return status_;
        return !stopped_ && next_ < values_.size() ? FormatStatus::unusedValues : FormatStatus::ok;
    }
    int32_t fieldCount() const { return written_; }

private:
    Op op(size_t index) const
    {
        Op o;
        std::memcpy(&o, ops_.data() + index * sizeof(Op), sizeof(Op));
        return o;
    }

    void field(size_t start, size_t length, uint8_t kind, uint8_t edit, int16_t flags)
    {
        if (static_cast<size_t>(written_) >= fields_.size())
            return;
        FieldDescriptor& f = fields_[static_cast<size_t>(written_)];
        f.start = static_cast<int32_t>(start);
        f.length = static_cast<int16_t>(length);
        f.flags = flags;
        f.kind = kind;
        f.editFlags = edit;
        if (written_ > 0)
            fields_[static_cast<size_t>(written_) - 1].flags &= static_cast<int16_t>(~kFieldLast);
        f.flags |= kFieldLast;
        ++written_;
    }

    // Runs [begin, end); false once the line has ended.
    bool run(size_t begin, size_t end)
    {
        for (size_t i = begin; i < end; ++i) {
            // A line is bounded by its target, and the work of one line by
            // a budget, so that nested repeats of nothing cannot run on.
            if (line_.full())
                return stop();
            if (++steps_ > kMostSteps)
                return fault();
            const Op o = op(i);
            switch (o.kind) {
                case OpKind::literal: {
                    const size_t start = line_.at();
                    line_.put(literals_.substr(o.extra, o.width));
                    field(start, o.width, kFieldKindLiteral, 0, kFieldLiteral);
                    break;
                }
                case OpKind::skip:
                    line_.putBlanks(o.width);
                    break;
                case OpKind::tab:
                    line_.moveTo(o.width);
                    break;
                case OpKind::slash:
                    line_.put(' ');
                    line_.startPiece();
                    break;
                case OpKind::notPrinted:
                    skipOrderMarked();
                    if (next_ >= values_.size())
                        return stop();
                    ++next_;
                    break;
                case OpKind::value:
                    if (!value(o))
                        return false;
                    break;
                case OpKind::groupStart: {
                    const size_t last = o.extra;
                    if (last <= i || last > end)
                        return fault();
                    for (uint16_t r = 0; r < o.width; ++r) {
                        if (++steps_ > kMostSteps)
                            return fault();
                        if (!run(i + 1, last))
                            return false;
                    }
                    i = last;
                    break;
                }
                case OpKind::groupEnd:
                    break;
                default:
                    return fault();
            }
        }
        return true;
    }

    bool stop()
    {
        stopped_ = true;
        return false;
    }
    bool fault()
    {
        status_ = FormatStatus::malformed;
        return false;
    }

    // The key copies of NOPRINT sort fields carry the order mark: the FORMAT has no item for
    // them, so they take no place in the line.
    void skipOrderMarked()
    {
        while (next_ < values_.size() && hasMark(values_[next_], kLocatorOrder))
            ++next_;
    }

    bool value(const Op& o)
    {
        skipOrderMarked();
        if (next_ >= values_.size())
            return stop();
        const ValueLocator locator = values_[next_];
        const size_t start = line_.at();
        if (hasMark(locator, kLocatorRepeat) ||
            (hasMark(locator, kLocatorNotPresent) && !hasMark(locator, kLocatorShowMissing))) {
            line_.putBlanks(o.width);
        } else if (hasMark(locator, kLocatorShowMissing)) {
            std::string symbol = missingSymbol();
            symbol.resize(std::min<size_t>(symbol.size(), o.width));
            line_.putBlanks(o.width - symbol.size());
            line_.put(symbol);
        } else if (!editValue(locator, o, line_)) {
            status_ = FormatStatus::wrongValue;
            return false;
        }
        ++next_;
        uint8_t edit = 0;
        if (o.extra & optFloating)
            edit |= kEditFloatingDollar;
        if (o.extra & optCredit)
            edit |= kEditCredit;
        if (o.extra & optBracket)
            edit |= kEditBracket;
        field(start, line_.at() - start, kindOf(o), o.letter == 'A' ? 0 : edit, 0);
        return true;
    }

    std::span<const std::byte> ops_;
    std::string_view literals_;
    std::span<const ValueLocator> values_;
    Line& line_;
    std::span<FieldDescriptor> fields_;
    static constexpr size_t kMostSteps = size_t{1} << 22;
    size_t next_ = 0;
    size_t steps_ = 0;
    int32_t written_ = 0;
    bool stopped_ = false;
    FormatStatus status_ = FormatStatus::ok;
};

FormatResult runImage(std::span<const std::byte> ops, std::string_view literals, std::span<const ValueLocator> locators,
                      std::span<char> target, std::span<FieldDescriptor> fields, int32_t& fieldCount)
{
    Line line(target);
    Runner runner(ops, literals, locators, line, fields);
    FormatResult result;
    result.status = runner.run();
    result.length = line.length();
    fieldCount = std::min(runner.fieldCount(), static_cast<int32_t>(fields.size()));
    if (line.full() && result.status != FormatStatus::wrongValue && result.status != FormatStatus::malformed)
        result.status = FormatStatus::targetFull;
    return result;
}

}  // namespace

std::string missingSymbol()
{
    if (auto value = settingValue("NODATA"); value && !value->empty())
        return *value;
    return ".";
}

FormatResult rtFormatRow(std::string_view format, std::span<const ValueLocator> locators, std::span<char> target,
                         std::span<FieldDescriptor> fields, int32_t& fieldCount)
{
    fieldCount = 0;
    const Compiled compiled = Compiler(format).compile();
    if (compiled.status != FormatStatus::ok)
        return {0, compiled.status, compiled.position};
    return runImage(std::as_bytes(std::span(compiled.ops)), compiled.literals, locators, target, fields, fieldCount);
}

FormatResult rtFormatRow(std::string_view format, std::span<const ValueLocator> locators, std::span<char> target)
{
    int32_t count = 0;
    return rtFormatRow(format, locators, target, {}, count);
}

FormatResult rtFormatPrepare(int32_t mode, std::string_view format, std::span<std::byte> image)
{
    if (!image.empty())
        std::fill(image.begin(), image.end(), std::byte{0});
    if (mode != 2)
        return {0, FormatStatus::unsupported, 0};
    const Compiled compiled = Compiler(format).compile();
    if (compiled.status != FormatStatus::ok)
        return {0, compiled.status, compiled.position};
    const size_t opBytes = compiled.ops.size() * sizeof(Op);
    const size_t total = headBytes + opBytes + compiled.literals.size();
    if (total > image.size()) {
        if (!image.empty())
            std::fill(image.begin(), image.end(), std::byte{0});
        return {0, FormatStatus::targetFull, 0};
    }
    std::memcpy(image.data(), imageMark.data(), imageMark.size());
    const auto opCount = static_cast<uint16_t>(compiled.ops.size());
    const auto literalLength = static_cast<uint16_t>(compiled.literals.size());
    std::memcpy(image.data() + 4, &opCount, 2);
    std::memcpy(image.data() + 6, &literalLength, 2);
    if (opBytes > 0)
        std::memcpy(image.data() + headBytes, compiled.ops.data(), opBytes);
    if (!compiled.literals.empty())
        std::memcpy(image.data() + headBytes + opBytes, compiled.literals.data(), compiled.literals.size());
    return {static_cast<int32_t>(total), FormatStatus::ok, 0};
}

FormatResult rtFormatApply(std::span<const std::byte> image, std::span<const ValueLocator> locators,
                           std::span<char> target, std::span<FieldDescriptor> fields, int32_t& fieldCount)
{
    fieldCount = 0;
    if (image.size() < headBytes || std::memcmp(image.data(), imageMark.data(), imageMark.size()) != 0)
        return {0, FormatStatus::malformed, 0};
    uint16_t opCount = 0;
    uint16_t literalLength = 0;
    std::memcpy(&opCount, image.data() + 4, 2);
    std::memcpy(&literalLength, image.data() + 6, 2);
    const size_t opBytes = size_t{opCount} * sizeof(Op);
    if (headBytes + opBytes + literalLength > image.size())
        return {0, FormatStatus::malformed, 0};
    const std::span<const std::byte> ops = image.subspan(headBytes, opBytes);
    const std::string_view literals(reinterpret_cast<const char*>(image.data() + headBytes + opBytes), literalLength);
    // Literal pieces must lie inside the literal area: an image changed
    // after it was prepared is refused, not read past its end.
    for (size_t i = 0; i < opCount; ++i) {
        Op o;
        std::memcpy(&o, ops.data() + i * sizeof(Op), sizeof(Op));
        if (o.kind == OpKind::literal && size_t{o.extra} + o.width > literalLength)
            return {0, FormatStatus::malformed, 0};
    }
    return runImage(ops, literals, locators, target, fields, fieldCount);
}

FormatResult rtFormatApply(std::span<const std::byte> image, std::span<const ValueLocator> locators,
                           std::span<char> target)
{
    int32_t count = 0;
    return rtFormatApply(image, locators, target, {}, count);
}

}  // namespace zolva::engine
