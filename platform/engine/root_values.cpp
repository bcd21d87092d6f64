// The FORMAT analysis (on the master file's format check) and the conversion of words to the
// internal forms of the data types.
#include "platform/engine/root_values.h"

#include "platform/schema/master_format.h"
#include "platform/win/names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace zolva::engine {

namespace {

// storeLittle copies a number's bytes in the order they lie in memory, with no swapping, so the
// little-endian form promised to callers holds only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "internal values are little-endian");

using win::trimBlanks;

// Counted after trailing blanks and zeros are dropped. It matches the 8 bytes that
// rtStoreFormatHead gives the FORMAT text.
constexpr std::size_t kMaxFormatChars = 8;
constexpr int32_t kMaxPackedBytes = 16;
// Taken by rtToValue when the length half of lengthFlags is 0.
constexpr int32_t kDefaultPackedBytes = 8;
// 16 bytes are 32 nibbles, and one of them is the sign.
constexpr int32_t kMaxPackedScale = 31;

// Works on a view, so the caller's text is unchanged. Blanks and zeros inside or in front stay and
// still count towards the length.
std::string_view dropTrailing(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    return text;
}

// Expects the capital letter. The 0 for any other letter makes rtParseFormat answer an invalid
// format.
int32_t typeOfLetter(char letter)
{
    switch (letter) {
        case 'I':
            return kTypeInteger;
        case 'F':
            return kTypeSingle;
        case 'D':
            return kTypeDouble;
        case 'P':
            return kTypePacked;
        case 'Z':
            return kTypeZoned;
        case 'A':
            return kTypeAlpha;
        default:
            return 0;
    }
}

// The whole order must match, capitals included. An order outside the table is still a date, but a
// partial one.
int16_t dateCodeOf(std::string_view order)
{
    struct Known {
        std::string_view order;
        int16_t code;
    };
    static constexpr std::array<Known, 8> kKnown{{{"YMD", kDateYMD},
                                                  {"MDYY", kDateMDYY},
                                                  {"DMYY", kDateDMYY},
                                                  {"YYMD", kDateYYMD},
                                                  {"MDY", kDateMDY},
                                                  {"DMY", kDateDMY},
                                                  {"YYDM", kDateYYDM},
                                                  {"YDM", kDateYDM}}};
    for (const Known& known : kKnown)
        if (known.order == order)
            return known.code;
    return kDatePartial;
}

// The date's components: Y or YY counts as one.
int32_t dateComponents(std::string_view order)
{
    // Counts runs of equal letters: in YYMD the second Y equals the one before it and is passed
    // over, which leaves 3.
    int32_t count = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (i == 0 || order[i] != order[i - 1])
            ++count;
    return count;
}

// Keeps the low 16 bits without a range check, so it suits only codes, widths and lengths known to
// be small.
int16_t narrow(int32_t value)
{
    return static_cast<int16_t>(value);
}

// Writes sizeof(T) bytes at the front of value and does not check the room. The caller must have
// compared value.size() first.
template <typename T>
void storeLittle(T number, Bytes value)
{
    auto bytes = std::bit_cast<std::array<std::byte, sizeof(T)>>(number);
    std::copy(bytes.begin(), bytes.end(), value.begin());
}

// Unlike std::isdigit, this depends on no locale and takes a negative char.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A signed decimal number: its sign, integer digits and fraction digits, without blanks.
struct Decimal {
    // The two views point into the text given to splitDecimal, so that text must outlive this
    // struct.
    bool negative = false;
    std::string_view integer;
    std::string_view fraction;
    // Set even when no digit follows, which lets toInteger refuse "12." as well as "12.0".
    bool point = false;
};

// Needs a fresh Decimal, because negative and point are set only when a sign or a point is met.
// One side of the point may be empty, so "-.5" and "5." pass, while "", "+" and "." fail. The
// whole text must be used up: an inner blank or a second sign fails it. After false, number may be
// partly filled.
bool splitDecimal(std::string_view text, Decimal& number)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        number.negative = text[i++] == '-';
    std::size_t start = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    number.integer = text.substr(start, i - start);
    if (i < text.size() && text[i] == '.') {
        number.point = true;
        start = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        number.fraction = text.substr(start, i - start);
    }
    return i == text.size() && !(number.integer.empty() && number.fraction.empty());
}

// Gathers the magnitude without its sign and applies sign and limits at the end; result counts
// only when the answer is kValueValid.
int32_t toInteger(std::string_view text, int64_t low, int64_t high, int64_t& result)
{
    Decimal number;
    if (!splitDecimal(text, number) || number.point)
        return kValueNotValid;
    int64_t magnitude = 0;
    for (char c : number.integer) {
        magnitude = magnitude * 10 + (c - '0');
        // One above high is let through because a negative number may reach it. With the int16
        // limits 32768 passes here, then -32768 is accepted below and +32768 is refused.
        if (magnitude > high + 1)
            return kValueOutOfRange;  // stays far below int64 overflow
    }
    result = number.negative ? -magnitude : magnitude;
    return result < low || result > high ? kValueOutOfRange : kValueValid;
}

// The floating grammar: a decimal number and an optional exponent E[sign]digits.
int32_t toReal(std::string_view text, double& result)
{
    // Without an exponent the position is npos, and substr(0, npos) gives the whole text to the
    // decimal check.
    std::size_t exponentAt = text.find_first_of("Ee");
    Decimal number;
    // Checking the grammar first also keeps out "inf" and "nan", which from_chars would read as
    // values. It refuses an empty text too, so text.front() below has a character to look at.
    if (!splitDecimal(text.substr(0, exponentAt), number))
        return kValueNotValid;
    if (exponentAt != std::string_view::npos) {
        std::string_view exponent = text.substr(exponentAt + 1);
        if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-'))
            exponent.remove_prefix(1);
        if (exponent.empty() || !std::all_of(exponent.begin(), exponent.end(), isDigit))
            return kValueNotValid;
    }
    // from_chars takes no leading plus; the grammar is already checked, so it reads it all.
    if (text.front() == '+')
        text.remove_prefix(1);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error == std::errc::result_out_of_range)
        return kValueOutOfRange;
    if (error != std::errc() || end != text.data() + text.size())
        return kValueNotValid;
    return kValueValid;
}

// Builds the digits of the number times 10^decimals as text, then packs them. "12.5" with 2
// decimals gives "12", "5" and a filling "0", so 1250, and the last three bytes are 01 25 0C. The
// caller must ensure that length is at least 1, that value holds length bytes and that decimals is
// not negative.
int32_t toPacked(std::string_view text, int32_t length, int32_t decimals, Bytes value)
{
    Decimal number;
    if (!splitDecimal(text, number))
        return kValueNotValid;
    std::string_view fraction = number.fraction;
    // Digits beyond the scale are refused unless they are zeros, so no value is silently cut.
    if (fraction.size() > static_cast<std::size_t>(decimals)) {
        // With 2 decimals "1.500" has the extra digit 0 and becomes 150, while "1.234" has the
        // extra digit 4 and is refused.
        std::string_view extra = fraction.substr(static_cast<std::size_t>(decimals));
        if (extra.find_first_not_of('0') != std::string_view::npos)
            return kValueOutOfRange;
        fraction = fraction.substr(0, static_cast<std::size_t>(decimals));
    }
    // For an empty or all-zero integer part the search gives npos; the min turns that into an
    // empty piece instead of a substr beyond the end.
    std::string digits(number.integer.substr(std::min(number.integer.find_first_not_of('0'), number.integer.size())));
    digits += fraction;
    digits.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    // A second pass is needed for zeros that came from the fraction: "0.05" with 2 decimals is
    // "05" here and becomes "5". Zero ends as an empty string, which the sign test below relies
    // on.
    std::size_t significant = std::min(digits.find_first_not_of('0'), digits.size());
    digits.erase(0, significant);
    // Two digits a byte less the sign nibble: 15 digits in 8 bytes, 31 in 16.
    const auto capacity = static_cast<std::size_t>(length) * 2 - 1;
    if (digits.size() > capacity)
        return kValueOutOfRange;

    // Nibbles from the right: the sign, then the digits; a zero is positive.
    const bool negative = number.negative && !digits.empty();
    // put only ORs nibbles in, so the bytes must start at zero; places left of the number then
    // read as leading zeros. Every refusal comes before this line, which keeps value untouched on
    // failure.
    std::fill_n(value.begin(), length, std::byte{0});
    std::size_t nibble = 0;  // counted from the low nibble of the last byte
    // Nibble 0 is the low half of the last byte, nibble 1 its high half, nibble 2 the low half of
    // the byte before. The capacity check keeps the count within length * 2, so byteIndex does not
    // run below 0.
    auto put = [&](unsigned v) {
        std::size_t byteIndex = static_cast<std::size_t>(length) - 1 - nibble / 2;
        unsigned shift = (nibble % 2 == 0) ? 0 : 4;
        value[byteIndex] |= std::byte{static_cast<unsigned char>(v << shift)};
        ++nibble;
    };
    put(negative ? 0xD : 0xC);
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        put(static_cast<unsigned>(*it - '0'));
    return kValueValid;
}

}  // namespace

int32_t formatInternalLength(int32_t type, int32_t width)
{
    switch (type) {
        case kTypeInteger:
        case kTypeSingle:
            return 4;
        case kTypeDouble:
            return 8;
        case kTypePacked:
            // An I10 or I11 format comes here too, as type packed, and gets 8 bytes.
            return width < 1 ? 0 : (width <= 15 ? 8 : 16);
        case kTypeZoned:
        case kTypeAlpha:
        case kTypeText7:
            return std::max(width, 0);
        case kTypeShort:
            return 2;
        default:
            return 0;
    }
}

bool rtIsU2Format(std::string_view format)
{
    return win::equalsNoCase(dropTrailing(format), "U2");
}

// Each refusal returns a default ParsedFormat, whose type 0 makes valid() false.
ParsedFormat rtParseFormat(std::string_view format)
{
    std::string_view text = dropTrailing(format);
    if (text.empty() || text.size() > kMaxFormatChars)
        return {};
    ParsedFormat parsed;
    // Taken before the grammar check because typeOfLetter has no U. Decimals and options stay 0.
    if (rtIsU2Format(text)) {
        parsed.type = narrow(kTypeShort);
        parsed.internalLength = narrow(formatInternalLength(kTypeShort, 2));
        parsed.formatWidth = 2;
        parsed.displayLength = 6;  // -32768
        return parsed;
    }
    // One grammar for formats: the master file's. Zoned digits are an ACTUAL form only there.
    const bool zoned = win::upperAscii(text.front()) == 'Z';
    schema::FormatCheck check = zoned ? schema::checkActual(text) : schema::checkUsage(text);
    if (!check.ok)
        return {};
    const schema::FormatInfo& info = check.info;
    const int32_t type = typeOfLetter(info.type);
    if (type == 0)
        return {};
    // I10 and I11 hold values beyond the int32: they are kept as packed integers.
    const bool packedInteger = type == kTypeInteger && info.dateFormat.empty() && info.width > kWidestInt32Format;
    const int32_t held = packedInteger ? kTypePacked : type;
    parsed.type = narrow(held);
    // Uses the held type, not the letter's: an I10 measured as an integer would get only 4 bytes
    // for its packed value.
    parsed.internalLength = narrow(formatInternalLength(held, info.width));
    parsed.decimals = narrow(info.decimals);
    parsed.formatWidth = narrow(info.width);
    parsed.displayLength = parsed.formatWidth;
    parsed.options = narrow(info.decimals & kOptionCodeMask);
    // I8YYMD has 3 components, so it shows 8 + 3 - 1 = 10 columns. The date code replaces the
    // decimals in the option word: 0x0100 with 32 gives 0x0120.
    if (!info.dateFormat.empty()) {
        // A date is shown with a separator between its components: I8YYMD as 1999/12/31.
        parsed.displayLength = narrow(info.width + dateComponents(info.dateFormat) - 1);
        parsed.options = narrow(kOptionDateDigits | dateCodeOf(info.dateFormat));
    }
    return parsed;
}

bool rtIsPackedIntegerFormat(std::string_view format)
{
    const std::string_view text = dropTrailing(format);
    // Type 4 alone is not enough, since a P format has it too; the letter tells the two apart.
    return !text.empty() && win::upperAscii(text.front()) == 'I' && rtParseFormat(text).type == kTypePacked;
}

bool rtStoreFormatHead(Bytes head, std::string_view name, std::string_view format, const ParsedFormat& parsed)
{
    // Tested before anything is written, so a short head is left as it was.
    if (head.size() < kFormatHeadBytes)
        return false;
    std::fill_n(head.begin(), 4, std::byte{0});
    rtAssign(bytesOf(name), head.subspan(4, 12));
    rtAssign(bytesOf(format), head.subspan(16, 8));
    const std::array<int16_t, 5> words{parsed.type, parsed.internalLength, parsed.decimals, parsed.displayLength,
                                       parsed.options};
    // The five words fill bytes 24 to 33, the end of the 34-byte head. formatWidth is not among
    // them.
    for (std::size_t i = 0; i < words.size(); ++i)
        storeLittle(words[i], head.subspan(24 + 2 * i, 2));
    return true;
}

// In each case the room is checked before the text is read, so a value area that is too small
// answers kValueNoRoom even for a text that is no number.
int32_t rtToValue(std::string_view text, int32_t dataType, int32_t lengthFlags, Bytes value, int32_t decimals)
{
    // The shift is done unsigned so that no sign bits come in, and the mask drops the top bit: the
    // length is 0 to 32767, never negative.
    const int32_t internalLength = static_cast<int32_t>((static_cast<uint32_t>(lengthFlags) >> 16) & 0x7FFF);
    switch (dataType) {
        case kTypeInteger:
        case kTypeShort: {
            const bool wide = dataType == kTypeInteger;
            const std::size_t size = wide ? 4 : 2;
            if (value.size() < size)
                return kValueNoRoom;
            int64_t number = 0;
            // The low limit is one above INT32_MIN, because that value is the overflow mark;
            // "-2147483648" is therefore out of range. An int16 has no such mark and may use its
            // full range.
            int32_t status = wide ? toInteger(trimBlanks(text), kIntegerOverflow + 1, INT32_MAX, number)
                                  : toInteger(trimBlanks(text), INT16_MIN, INT16_MAX, number);
            if (status != kValueValid)
                return status;
            if (wide)
                storeLittle(static_cast<int32_t>(number), value);
            else
                storeLittle(static_cast<int16_t>(number), value);
            return kValueValid;
        }
        case kTypeSingle:
        case kTypeDouble: {
            const bool single = dataType == kTypeSingle;
            if (value.size() < (single ? 4u : 8u))
                return kValueNoRoom;
            std::string_view number = trimBlanks(text);
            if (number.empty())
                return kValueNotValid;
            double real = 0;
            if (int32_t status = toReal(number, real); status != kValueValid)
                return status;
            if (single) {
                // Tested before the cast, since converting a double beyond float's range is
                // undefined. Digits a float cannot hold are rounded without a status.
                if (std::abs(real) > std::numeric_limits<float>::max())
                    return kValueOutOfRange;
                storeLittle(static_cast<float>(real), value);
            } else {
                storeLittle(real, value);
            }
            return kValueValid;
        }
        case kTypePacked: {
            const int32_t length = internalLength == 0 ? kDefaultPackedBytes : internalLength;
            if (length > kMaxPackedBytes)
                return kValueNoRoom;
            if (value.size() < static_cast<std::size_t>(length))
                return kValueNoRoom;
            // The clamp keeps a negative scale from turning into a huge size in toPacked.
            return toPacked(trimBlanks(text), length, std::clamp(decimals, 0, kMaxPackedScale), value);
        }
        case kTypeZoned:
        case kTypeAlpha:
        case kTypeText7: {
            // The text is not trimmed here, so its blanks count: "AB  " does not fit a length of
            // 2. Zoned text is not checked for digits.
            const auto length = internalLength == 0 ? text.size() : static_cast<std::size_t>(internalLength);
            if (text.size() > length)
                return kValueOutOfRange;
            if (value.size() < length)
                return kValueNoRoom;
            rtAssign(bytesOf(text), value.first(length));
            return kValueValid;
        }
        default:
            return kValueNoRoom;
    }
}

}  // namespace zolva::engine
