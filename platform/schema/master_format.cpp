// The light check of USAGE and ACTUAL format texts: one scanner for both, with the limits of each.
#include "platform/schema/master_format.h"

#include "platform/win/names.h"

#include <cstdio>

namespace zolva::schema {
namespace {

using win::upperAscii;

// Widest values check() accepts. The packed limit counts bytes and the others characters or
// digits, so the same letter P has two limits: 33 in USAGE, 16 in ACTUAL.
constexpr int kMaxAlphaWidth = 4095;
constexpr int kMaxNumericWidth = 33;
constexpr int kMaxIntegerWidth = 11;
constexpr int kMaxDecimals = 31;
constexpr int kMaxZonedWidth = 31;
constexpr int kMaxPackedBytes = 16;
// Edit options of numeric display formats: brackets, commas, exponent, leading zeros, floating
// and fixed currency sign, credit sign, blank when zero, percent.
constexpr std::string_view kEditOptions = "BCELMNRS%";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string shown(char c)
{
    // The cast keeps bytes from 0x80 up from turning negative where char is signed. A blank is
    // shown as X'20', since it could not be seen in a message.
    auto byte = static_cast<unsigned char>(c);
    if (byte > ' ' && byte < 0x7F)
        return std::string(1, c);
    char hex[8];
    std::snprintf(hex, sizeof hex, "X'%02X'", byte);
    return hex;
}

FormatCheck fail(std::size_t at, std::string why)
{
    FormatCheck check;
    check.errorOffset = at;
    check.error = std::move(why);
    return check;
}

// Reads digits from position i; the value saturates above any limit so a long run stays out of range.
bool readNumber(std::string_view text, std::size_t& i, int& value)
{
    std::size_t start = i;
    long long n = 0;
    while (i < text.size() && isDigit(text[i])) {
        // Digits are added only while n is below 1,000,000, so n never passes 9,999,999 and fits
        // an int. The index still runs over the whole digit run, so what follows it is read as the
        // suffix.
        if (n < 1'000'000)
            n = n * 10 + (text[i] - '0');
        ++i;
    }
    value = static_cast<int>(n);
    return i > start;
}

// A date format is two or three of Y (2 digits) or YY (4 digits), M and D, each once, in any
// order. Answers the digits it needs, or 0 when the text is not a date format.
int dateDigits(std::string_view suffix)
{
    bool year = false, month = false, day = false;
    int digits = 0, components = 0;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = upperAscii(suffix[i]);
        if (c == 'Y') {
            if (year)
                return 0;
            year = true;
            // YY is taken as one component of four digits, so YYMD needs 4 + 2 + 2 = 8 and MDY
            // needs 6. In YYY the third Y meets a year already set and the text is no date.
            if (i + 1 < suffix.size() && upperAscii(suffix[i + 1]) == 'Y') {
                ++i;
                digits += 4;
            } else {
                digits += 2;
            }
        } else if (c == 'M') {
            if (month)
                return 0;
            month = true;
            digits += 2;
        } else if (c == 'D') {
            if (day)
                return 0;
            day = true;
            digits += 2;
        } else {
            return 0;
        }
        ++components;
    }
    // A single component is no date. This leaves the M of I5M to be read as an edit option, while
    // I4MD is a date of four digits.
    return components >= 2 ? digits : 0;
}

// Works from left to right: type, width, decimals, then the suffix. For D12.2C the width is 12,
// the point is at index 3, the decimals are 2 and the suffix C starts at index 5. The first rule
// broken ends the check, with the index of the place in the text.
FormatCheck check(std::string_view text, bool usage)
{
    if (text.empty())
        return fail(0, "FORMAT IS EMPTY");
    FormatInfo info;
    info.type = upperAscii(text[0]);
    // Z, zoned digits, describes stored data only, so it is known in ACTUAL and refused in USAGE.
    std::string_view types = usage ? "AIFDP" : "AZIFDP";
    if (types.find(info.type) == std::string_view::npos)
        return fail(0, "UNKNOWN TYPE " + shown(text[0]));

    std::size_t i = 1;
    if (!readNumber(text, i, info.width))
        return fail(1, "WIDTH MISSING");
    std::size_t point = std::string_view::npos;
    if (i < text.size() && text[i] == '.') {
        point = i++;
        std::size_t digitsAt = i;
        if (!readNumber(text, i, info.decimals))
            return fail(digitsAt, "DECIMALS MISSING AFTER POINT");
    }
    // Kept because errors inside the suffix are counted from the start of the whole text.
    const std::size_t suffixAt = i;
    std::string_view suffix = text.substr(suffixAt);

    int maxWidth = 0;
    bool decimalsAllowed = true;
    int exactWidth = 0;  // binary ACTUAL forms have fixed lengths
    switch (info.type) {
        case 'A':
            maxWidth = kMaxAlphaWidth;
            decimalsAllowed = false;
            break;
        case 'I':
            maxWidth = usage ? kMaxIntegerWidth : 8;
            decimalsAllowed = false;
            break;
        case 'Z':
            maxWidth = kMaxZonedWidth;
            break;
        case 'P':
            maxWidth = usage ? kMaxNumericWidth : kMaxPackedBytes;
            break;
        case 'F':
            maxWidth = kMaxNumericWidth;
            if (!usage) {
                exactWidth = 4;
                decimalsAllowed = false;
            }
            break;
        case 'D':
            maxWidth = kMaxNumericWidth;
            if (!usage) {
                exactWidth = 8;
                decimalsAllowed = false;
            }
            break;
        default:
            break;
    }
    // The fixed length is tested before the range, so F5 in ACTUAL is told that it needs 4 and not
    // that 1 to 33 is allowed.
    if (exactWidth != 0 && info.width != exactWidth)
        return fail(1, std::string("ACTUAL ") + info.type + " MUST HAVE LENGTH " + std::to_string(exactWidth));
    if (!usage && info.type == 'I' && info.width != 1 && info.width != 2 && info.width != 4 && info.width != 8)
        return fail(1, "ACTUAL I MUST HAVE LENGTH 1, 2, 4 OR 8");
    if (info.width < 1 || info.width > maxWidth)
        return fail(1, "WIDTH MUST BE 1 TO " + std::to_string(maxWidth));
    // The test is on the point and not on the number of decimals, so A10.0 is refused as well.
    if (point != std::string_view::npos) {
        if (!decimalsAllowed)
            return fail(point, std::string("NO DECIMALS IN ") + info.type + " FORMAT");
        if (info.decimals > kMaxDecimals)
            return fail(point + 1, "TOO MANY DECIMALS");
        // Packed lengths count bytes of two digits; display widths count characters.
        int digitsRoom = (!usage && info.type == 'P') ? info.width * 2 - 1 : info.width;
        // At least one digit must be left before the point. P8.2 in ACTUAL has room for 8 * 2 - 1
        // = 15 digits, a half byte being taken by the sign; the same text in USAGE has room for 8.
        if (info.decimals >= digitsRoom)
            return fail(point + 1, "DECIMALS MUST BE FEWER THAN THE WIDTH");
    }

    if (suffix.empty()) {
        FormatCheck ok;
        ok.ok = true;
        ok.info = info;
        return ok;
    }
    if (!usage)
        return fail(suffixAt, "NO EDIT OPTIONS IN ACTUAL");

    if (info.type == 'A' || info.type == 'I') {
        if (int digits = dateDigits(suffix); digits != 0) {
            if (digits != info.width)
                return fail(1, "DATE FORMAT " + std::string(suffix) + " NEEDS WIDTH " + std::to_string(digits));
            for (char c : suffix)
                info.dateFormat += upperAscii(c);
            FormatCheck ok;
            ok.ok = true;
            ok.info = info;
            return ok;
        }
        if (info.type == 'A')
            return fail(suffixAt, "NO EDIT OPTIONS IN A FORMAT");
    }
    for (std::size_t k = 0; k < suffix.size(); ++k) {
        char c = upperAscii(suffix[k]);
        if (kEditOptions.find(c) == std::string_view::npos)
            return fail(suffixAt + k, "INVALID EDIT OPTION " + shown(suffix[k]));
        // The options already taken are in upper case, so Cc counts as a repeat too. In D12.2CC
        // the second C is reported at index 5 + 1 = 6.
        if (info.editOptions.find(c) != std::string::npos)
            return fail(suffixAt + k, "REPEATED EDIT OPTION " + shown(suffix[k]));
        info.editOptions += c;
    }
    FormatCheck ok;
    ok.ok = true;
    ok.info = info;
    return ok;
}

}  // namespace

// The same text can pass here and fail in checkActual: P17 is a display width within 33 but a
// packed length above 16 bytes.
FormatCheck checkUsage(std::string_view text)
{
    return check(text, true);
}
FormatCheck checkActual(std::string_view text)
{
    return check(text, false);
}

}  // namespace zolva::schema
