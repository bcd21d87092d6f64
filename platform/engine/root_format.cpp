// The formatted write: a FORMAT text is read into its items once per call,
// then the items are applied to the values into the target line.
#include "platform/engine/root_format.h"
#include "platform/engine/format_cursor.h"

#include "platform/engine/root_terminal.h"

#include <array>
#include <charconv>
#include <vector>

namespace zolva::engine {

namespace {

// The largest count, width or repeat a FORMAT text may give; more is taken
// for a mistake rather than a line of that length.
constexpr int32_t largestCount = kLargestFormatCount;

// One edit item of a FORMAT text. literal is a view into that text, so the text must outlive the
// item. A width of 0 stands only for an A without a number, since readData refuses a written 0.
struct Item {
    enum class Kind { literal, blanks, integer, text };
    Kind kind = Kind::literal;
    std::string_view literal;  // literal: its characters
    int32_t count = 1;         // blanks: how many; integer and text: the repeat
    int32_t width = 0;         // integer and text: the field width (0 = text A alone)
    bool leftAligned = false;  // integer: IwL
};

// What Reader makes of a FORMAT text: either the items in their written order with status ok, or
// no items with the failure and its 1-based position.
struct Program {
    std::vector<Item> items;
    FormatStatus status = FormatStatus::ok;
    int32_t position = 0;
};

// Reads a FORMAT text in one forward pass. A Reader serves one read() only, because read() moves
// the collected program out of it.
class Reader : FormatCursor {
public:
    explicit Reader(std::string_view text) : FormatCursor(text) {}

    // Returns at the first ")" met between items. Commas are merely skipped, so "(1HA,1HB)" and
    // "(1HA1HB)" give the same two items, and "()" gives an empty program with status ok.
    Program read()
    {
        skipBlanks();
        if (atEnd() || peek() != '(')
            return fail(FormatStatus::malformed);
        ++at_;
        while (true) {
            skipBlanks();
            if (atEnd())
                return fail(FormatStatus::malformed);
            const char c = peek();
            if (c == ')')
                return std::move(program_);
            if (c == ',') {
                ++at_;
                continue;
            }
            // On false, failItem has already put the status and position into program_, so it is
            // handed out as it stands.
            if (!readItem())
                return std::move(program_);
        }
    }

private:
    // Clears the items already read, so that a text failing halfway leaves nothing to apply. The
    // position is at_ + 1: an empty text fails at position 1.
    Program fail(FormatStatus status)
    {
        program_.items.clear();
        program_.status = status;
        program_.position = static_cast<int32_t>(at_ + 1);
        return std::move(program_);
    }

    // The Program that fail() returns is dropped here. Moving it out takes only the items, already
    // cleared; status and position are plain values and stay in program_ for read() to return.
    bool failItem(FormatStatus status)
    {
        fail(status);
        return false;
    }

    // Letters that are edit descriptors elsewhere but not here.
    static bool isUnsupportedDescriptor(char c)
    {
        switch (c) {
            case 'B':
            case 'D':
            case 'E':
            case 'F':
            case 'G':
            case 'L':
            case 'P':
            case 'Q':
            case 'S':
            case 'T':
            case 'Z':
            case '/':
            case ':':
            case '\'':
            case '(':
            case '\0':
                return true;
            default:
                return false;
        }
    }

    bool readItem()
    {
        const size_t start = at_;
        int32_t count = readNumber();
        if (count == -2) {
            // Goes back to the start of the number, so that the reported position names its first
            // character and not the place where reading gave up.
            at_ = start;
            return failItem(FormatStatus::malformed);
        }
        skipBlanks();
        if (atEnd())
            return failItem(FormatStatus::malformed);
        const char c = peek();
        switch (c) {
            case 'H':
                // The length is checked before substr, which would otherwise quietly give a
                // shorter literal: "(5HABC)" has only 4 characters after the H and is refused.
                if (count < 1 || text_.size() - (at_ + 1) < static_cast<size_t>(count))
                    return failItem(FormatStatus::malformed);
                program_.items.push_back({Item::Kind::literal, text_.substr(at_ + 1, count), 1, 0, false});
                // Steps over the letter and the whole literal at once, so blanks, commas and
                // parentheses inside it are never taken for FORMAT syntax.
                at_ += 1 + count;
                return true;
            case 'X':
                if (count < 1)
                    return failItem(FormatStatus::malformed);
                ++at_;
                program_.items.push_back({Item::Kind::blanks, {}, count, 0, false});
                return true;
            case 'I':
            case 'A':
                // A written repeat of 0 is an error, not an item to skip.
                if (count == 0)
                    return failItem(FormatStatus::malformed);
                return readData(c, count < 0 ? 1 : count);
            default:
                if (isUnsupportedDescriptor(c))
                    return failItem(FormatStatus::unsupported);
                return failItem(FormatStatus::malformed);
        }
    }

    // An I or A item at the letter, with its repeat count.
    bool readData(char letter, int32_t repeat)
    {
        ++at_;
        skipBlanks();
        const int32_t width = readNumber();
        // A written width of 0 is refused because Item uses 0 for A alone; let through, "A0" would
        // take the whole rest of a text.
        if (width == -2 || width == 0)
            return failItem(FormatStatus::malformed);
        skipBlanks();
        if (!atEnd() && peek() == '.')
            return failItem(FormatStatus::unsupported);  // Iw.m
        Item item{letter == 'I' ? Item::Kind::integer : Item::Kind::text, {}, repeat, width < 0 ? 0 : width, false};
        if (letter == 'I') {
            if (width < 0)
                return failItem(FormatStatus::malformed);
            if (!atEnd() && peek() == 'L') {
                item.leftAligned = true;
                ++at_;
            }
        }
        program_.items.push_back(item);
        return true;
    }

    Program program_;
};

// The target line as it fills; characters past its end are counted as lost.
class Line {
public:
    explicit Line(std::span<char> target) : target_(target) {}

    void put(std::string_view text)
    {
        for (const char c : text)
            put(c);
    }
    void put(char c)
    {
        // length_ never goes back, so once a character is lost every later one is lost too. A line
        // that exactly fills the target is not full: full_ needs one character more.
        if (length_ < target_.size())
            target_[length_++] = c;
        else
            full_ = true;
    }
    void putBlanks(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            put(' ');
    }
    bool full() const { return full_; }
    int32_t length() const { return static_cast<int32_t>(length_); }

private:
    std::span<char> target_;
    size_t length_ = 0;
    bool full_ = false;
};

// Writes exactly width characters, except when left-aligned, where no blanks are added. In width
// 4, -12 gives " -12", or "-12" with L; 100 in width 2 gives "**". The sign counts towards the
// width.
void putInteger(Line& line, int32_t value, int32_t width, bool leftAligned)
{
    // 16 characters hold any int32, whose longest form is 11 characters with the sign, so to_chars
    // cannot run out of room.
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    const auto length = static_cast<int32_t>(end - digits.data());
    if (length > width) {
        for (int32_t i = 0; i < width; ++i)
            line.put('*');
        return;
    }
    if (!leftAligned)
        line.putBlanks(width - length);
    line.put(std::string_view(digits.data(), static_cast<size_t>(length)));
}

// Walks the values as the items take them: a text value is used up piece by
// piece by the A items that take it.
class Values {
public:
    explicit Values(std::span<const FormatValue> values) : values_(values) {}

    // True when there is a value for the next I item (a text partly taken
    // counts as used up).
    bool nextForInteger()
    {
        // Drops the rest of a text that an A item has begun: "(A2,I3)" with "ABCD" and 7 gives "AB
        // 7", and "CD" is not written.
        if (taken_ > 0) {
            ++index_;
            taken_ = 0;
        }
        return index_ < values_.size();
    }
    // Unlike nextForInteger this keeps a partly taken text current, so that the next A item goes
    // on where the last one stopped.
    bool nextForText() const { return index_ < values_.size(); }
    const FormatValue& current() const { return values_[index_]; }

    // Call it only after nextForInteger, which has set taken_ to 0; otherwise the next text would
    // start in its middle.
    void takeInteger() { ++index_; }

    // The next width characters of the current text (all the rest when width
    // is 0).
    std::string_view takeText(int32_t width)
    {
        // std::get throws when the current value is not a text, so the caller must test the kind
        // first, as apply does.
        const std::string_view text = std::get<std::string_view>(current());
        const std::string_view rest = text.substr(taken_);
        const std::string_view piece = width == 0 ? rest : rest.substr(0, static_cast<size_t>(width));
        taken_ += piece.size();
        // Moves on as soon as the text is used up: with "2A4", "ABCDEFGH" gives "ABCD", then
        // "EFGH", and the next item starts on the next value. An empty text is also used up by one
        // item.
        if (width == 0 || taken_ >= text.size()) {
            ++index_;
            taken_ = 0;
        }
        return piece;
    }

    bool left() const { return index_ < values_.size(); }

private:
    std::span<const FormatValue> values_;
    size_t index_ = 0;
    size_t taken_ = 0;
};

// Applies the items; the result's status stays ok unless a value does not
// fit its item.
FormatStatus apply(const Program& program, Values& values, Line& line)
{
    for (const Item& item : program.items) {
        switch (item.kind) {
            case Item::Kind::literal:
                line.put(item.literal);
                break;
            case Item::Kind::blanks:
                line.putBlanks(item.count);
                break;
            case Item::Kind::integer:
                for (int32_t r = 0; r < item.count; ++r) {
                    if (!values.nextForInteger())
                        return FormatStatus::ok;
                    if (!std::holds_alternative<int32_t>(values.current()))
                        return FormatStatus::wrongValue;
                    putInteger(line, std::get<int32_t>(values.current()), item.width, item.leftAligned);
                    values.takeInteger();
                }
                break;
            case Item::Kind::text:
                for (int32_t r = 0; r < item.count; ++r) {
                    if (!values.nextForText())
                        return FormatStatus::ok;
                    if (!std::holds_alternative<std::string_view>(values.current()))
                        return FormatStatus::wrongValue;
                    const std::string_view piece = values.takeText(item.width);
                    line.put(piece);
                    // Pads a short last piece to the width, so "ABC" under A6 gets three blanks.
                    // The piece is never longer than the width, and A alone gets no padding.
                    if (item.width > 0)
                        line.putBlanks(item.width - static_cast<int32_t>(piece.size()));
                }
                break;
        }
    }
    // A text taken only in part still counts as left: "(A2)" with "ABCD" ends as unusedValues.
    return values.left() ? FormatStatus::unusedValues : FormatStatus::ok;
}

// Leftover values and a cut line do not stop the output; such a line still goes to the terminal.
bool lineIsComplete(FormatStatus status)
{
    return status != FormatStatus::malformed && status != FormatStatus::unsupported &&
           status != FormatStatus::wrongValue;
}

FormatResult putLine(std::string_view line, FormatResult result)
{
    // The status is tested first, so a refused line never reaches rtPutText. A nonzero answer from
    // it replaces an earlier unusedValues or targetFull.
    if (lineIsComplete(result.status) && rtPutText(line) != 0)
        result.status = FormatStatus::notWritten;
    return result;
}

}  // namespace

FormatResult rtFormat(std::string_view format, std::span<const FormatValue> values, std::span<char> target)
{
    // The whole FORMAT is read before anything is written, so a mistake near its end leaves the
    // target untouched.
    const Program program = Reader(format).read();
    if (program.status != FormatStatus::ok)
        return {0, program.status, program.position};
    Values walk(values);
    Line line(target);
    FormatResult result;
    result.status = apply(program, walk, line);
    result.length = line.length();
    // targetFull takes precedence over ok and unusedValues, but wrongValue is kept, because
    // rtFormatPut must not write such a line.
    if (line.full() && result.status != FormatStatus::wrongValue)
        result.status = FormatStatus::targetFull;
    return result;
}

FormattedLine formatLine(std::string_view format, std::span<const FormatValue> values)
{
    FormattedLine line;
    // The text is given its full size first, because rtFormat writes only into existing
    // characters; it is then cut to the length written.
    line.text.assign(formatLineLimit, ' ');
    line.result = rtFormat(format, values, line.text);
    line.text.resize(static_cast<size_t>(line.result.length));
    return line;
}

FormatResult rtFormatPut(std::string_view format, std::span<const FormatValue> values, std::span<char> target)
{
    const FormatResult result = rtFormat(format, values, target);
    // Only the written part goes out, not what the target held behind it.
    return putLine(std::string_view(target.data(), static_cast<size_t>(result.length)), result);
}

FormatResult rtFormatPut(std::string_view format, std::span<const FormatValue> values)
{
    const FormattedLine line = formatLine(format, values);
    return putLine(line.text, line.result);
}

std::string_view formatStatusName(FormatStatus status)
{
    switch (status) {
        case FormatStatus::ok:
            return "OK";
        case FormatStatus::malformed:
            return "MALFORMED";
        case FormatStatus::unsupported:
            return "UNSUPPORTED";
        case FormatStatus::wrongValue:
            return "WRONG VALUE";
        case FormatStatus::unusedValues:
            return "UNUSED VALUES";
        case FormatStatus::targetFull:
            return "TARGET FULL";
        case FormatStatus::notWritten:
            return "NOT WRITTEN";
    }
    // Reached only by a number cast to FormatStatus that is none of its enumerators.
    return "UNKNOWN";
}

}  // namespace zolva::engine
