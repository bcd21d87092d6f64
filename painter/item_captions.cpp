// The items' field-name and test-data captions.
#include "painter/item_captions.h"

#include <QDebug>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace zolva::painter {
namespace {

constexpr std::int16_t kDateBit = 0x4000;
constexpr std::int16_t kIntegerDateBit = static_cast<std::int16_t>(0x8000);
constexpr std::int16_t kDateBits = static_cast<std::int16_t>(0xC000);
// PrepareValue adds 32 per row, so the three captions use 33672, 33704 and 33736.
constexpr std::int32_t kFirstTestDate = 33672;

// Null here means the root library; CurrentCaptionEngine makes that choice on each call.
CaptionEngine*& override()
{
    static CaptionEngine* engine = nullptr;
    return engine;
}

// Doubles as the flag that the warning was given: it stays non-empty until SetCaptionEngine clears
// it.
QString& notice()
{
    static QString text;
    return text;
}

// The engine is asked once whether it can serve; a missing entry is told once.
bool Usable(CaptionEngine& engine)
{
    // HasEntries is queried on each call; only the warning is held back by the notice.
    QString why;
    if (engine.HasEntries(&why))
        return true;
    if (notice().isEmpty()) {
        notice() = QStringLiteral("Test data shows field names: %1").arg(why);
        qWarning().noquote() << notice();
    }
    return false;
}

// Pads with blanks to eight characters, so "I5" gets six; longer text is passed on uncut.
std::string Format8(const QString& format)
{
    std::string text = format.toLatin1().toStdString();
    if (text.size() < 8)
        text.append(8 - text.size(), ' ');
    return text;
}

// A value of the type for row k, in a buffer as long as the format needs.
std::vector<std::uint8_t> PrepareValue(std::int16_t type, std::int16_t decimals, int length, int row, bool negative)
{
    const int digit = row + 1;
    const bool dated = (decimals & kDateBits) != 0;
    const int places = dated || decimals < 0 ? 0 : (decimals & 0x3FFF);
    // At least 16 bytes, so the 4-byte and 8-byte copies below fit whatever the length is.
    std::vector<std::uint8_t> value(std::max<std::size_t>(16, static_cast<std::size_t>(length) + 2), 0);
    auto put32 = [&](std::int32_t v) { std::memcpy(value.data(), &v, sizeof v); };
    // Type 1 counts as a date with either date bit, type 6 only with kDateBit.
    if ((type == 1 && dated) || (type == 6 && (decimals & kDateBit) != 0)) {
        put32(kFirstTestDate + 32 * row);
        return value;
    }
    if ((type == 1 || type == 2 || type == 3 || type == 8) && !dated) {
        std::string text(static_cast<std::size_t>(length), static_cast<char>('0' + digit));
        // The minus takes the place of a digit, so the width stays the same; it needs a second
        // digit beside it. Length 5 gives "-1111".
        if (row == 0 && negative && length - (places > 0 ? 1 : 0) > 1)
            text[0] = '-';
        if (type == 1) {
            const long long parsed = std::strtoll(text.c_str(), nullptr, 10);
            // A width beyond the 32-bit range shows the largest value, not a wrapped one.
            put32(static_cast<std::int32_t>(std::clamp<long long>(parsed, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max())));
            return value;
        }
        // The point also overwrites a digit: length 6 with 2 places turns "222222" into "222.22".
        if (places > 0 && length - places - 1 >= 0)
            text[static_cast<std::size_t>(length - places - 1)] = '.';
        const double number = std::strtod(text.c_str(), nullptr);
        if (type == 2) {
            const float single = static_cast<float>(number);
            std::memcpy(value.data(), &single, sizeof single);
        } else {
            std::memcpy(value.data(), &number, sizeof number);
        }
        return value;
    }
    const int digits = length - (places > 0 ? 1 : 0);
    if (type == 4) {
        // Packed layout: two digits a byte, with the sign in the low half of the last one. Length
        // 4 in row 0 gives n = 3 and the bytes 11 11 1C; the even digit count then clears the top
        // half, leaving 01 11 1C, which is 1111.
        const int n = (length + 2) / 2;
        const auto both = static_cast<std::uint8_t>((digit << 4) | digit);
        for (int i = 0; i < n - 1; ++i)
            value[static_cast<std::size_t>(i)] = both;
        if (digits % 2 == 0)
            value[0] &= 0x0F;
        value[static_cast<std::size_t>(n - 1)] = static_cast<std::uint8_t>((digit << 4) | 0x0C);
        // A negative value gives up one leading digit to make room for the minus: length 5 goes
        // from 11 11 1C to 01 11 1D (-1111), length 4 from 01 11 1C to 00 11 1D (-111). More than
        // one digit means n is at least 2, so the sign byte is never the byte cleared here.
        if (row == 0 && negative && digits > 1) {
            if (digits % 2 != 0)
                value[0] &= 0x0F;
            else
                value[0] = 0;
            value[static_cast<std::size_t>(n - 1)] = 0x1D;
        }
        return value;
    }
    // Zoned layout: one digit a byte, the sign in the high half of the last. Length 4 gives F1 F1
    // F1 F1, or F0 F1 F1 D1 (-111) when negative.
    if (type == 5) {
        for (int i = 0; i < length; ++i)
            value[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xF0 | digit);
        if (row == 0 && negative && digits > 1 && length > 0) {
            value[0] = 0xF0;
            value[static_cast<std::size_t>(length - 1)] = 0xD1;
        }
    }
    // Types that no branch handles, and dated values of types 2, 3 and 8, leave here as zero
    // bytes.
    return value;
}

// A packed or zoned value of `used` bytes placed at the right of the format's internal length,
// led by zero digits, so that the engine reads it at its own size.
std::vector<std::uint8_t> AlignDecimal(const std::vector<std::uint8_t>& value, int used, int internal,
                                       std::uint8_t zero)
{
    if (internal <= 0 || used <= 0)
        return value;
    std::vector<std::uint8_t> out(std::max<std::size_t>(value.size(), static_cast<std::size_t>(internal)), 0);
    std::fill(out.begin(), out.begin() + internal, zero);
    const int keep = std::min(used, internal);
    // Aligning right keeps the last byte, which holds the sign. With 3 bytes used and an internal
    // length of 8, five zero bytes come first; when used is larger than internal, the leading
    // bytes are dropped.
    std::copy(value.begin() + (used - keep), value.begin() + used, out.begin() + (internal - keep));
    return out;
}

}  // namespace

CaptionEngine::~CaptionEngine() = default;

// The engine is not owned: the caller keeps it alive while it is set. Clearing the notice lets the
// new engine's failure be told again.
CaptionEngine* SetCaptionEngine(CaptionEngine* engine)
{
    CaptionEngine* previous = override();
    override() = engine;
    notice().clear();
    return previous;
}

CaptionEngine& CurrentCaptionEngine()
{
    return override() != nullptr ? *override() : RootCaptionEngine();
}

QString TestCaptionNotice()
{
    return notice();
}

CaptionTriple FieldNameCaptions(const QString& fieldName)
{
    QString name = fieldName;
    // Starts at 1 so that the first letter keeps its case: "REGION" becomes "Region". An empty
    // name skips the loop and gives "<A", "<B", "<C".
    for (int i = 1; i < name.size(); ++i) {
        if (name[i].isUpper())
            name[i] = name[i].toLower();
    }
    CaptionTriple out;
    for (int k = 0; k < 3; ++k)
        out[static_cast<std::size_t>(k)] = QStringLiteral("<") + QChar(u'A' + k) + name;
    return out;
}

FormatSize SizeOfFormat(const QString& format)
{
    FormatSize size;
    CaptionEngine& engine = CurrentCaptionEngine();
    if (!Usable(engine))
        return size;
    const std::string format8 = Format8(format);
    std::int16_t width = 0;
    // The format width is received only because the entry requires it; it is not passed on.
    engine.Fsize(format8.c_str(), &size.type, &size.internalLength, &width, &size.length, &size.decimals);
    return size;
}

bool IsNumericFormat(const QString& format)
{
    const FormatSize size = SizeOfFormat(format);
    // The type 0 test also covers an unusable engine, since SizeOfFormat then answers its
    // defaults.
    return size.type != 0 && size.type != 6 && (size.decimals & kDateBits) == 0;
}

CaptionTriple TestDataCaptions(const QString& format, const QString& fieldName)
{
    CaptionEngine& engine = CurrentCaptionEngine();
    if (!Usable(engine))
        return FieldNameCaptions(fieldName);
    const FormatSize size = SizeOfFormat(format);
    CaptionTriple out;
    // Text that is no format gives three empty captions, not field names; those are only for an
    // engine without its entries.
    if (size.type == 0)
        return out;
    const bool dated = (size.decimals & kDateBits) != 0;
    QString shown = format.trimmed();
    // With kDateBit set, the conversion gets the format without its first two characters, while
    // SizeOfFormat above saw the whole text.
    if ((size.decimals & kDateBit) != 0)
        shown = shown.mid(2);
    const std::string conversion = shown.toLatin1().toStdString();
    // The match is case-sensitive, and PrepareValue applies the sign to row 0 only.
    const bool negative =
        size.type != 6 && !dated && (format.contains(QLatin1Char('B')) || format.contains(QLatin1Char('R')));
    for (int row = 0; row < 3; ++row) {
        QString& caption = out[static_cast<std::size_t>(row)];
        // Alphanumeric rows never reach the engine: length 3 shows "WWW", "XXX" and "YYY".
        if (size.type == 6 && (size.decimals & kDateBit) == 0) {
            caption = QString(std::max<int>(0, size.length), QChar(u'W' + row));
            continue;
        }
        int length = std::max<int>(1, size.length);
        // A text starting with '*' is taken as a value too wide for the format and retried one
        // position shorter, for example 222222 and then 22222. The loop ends because length falls
        // each time and whatever comes back at length 1 is kept.
        for (;;) {
            std::vector<std::uint8_t> value = PrepareValue(size.type, size.decimals, length, row, negative);
            // The byte count follows the shortened length, so each retry is padded with more
            // leading zeros up to the internal length.
            if (size.type == 4 || size.type == 5)
                value = AlignDecimal(value, size.type == 4 ? (length + 2) / 2 : length, size.internalLength,
                                     size.type == 4 ? 0x00 : 0xF0);
            std::vector<char> text(static_cast<std::size_t>(std::max<int>(size.length, 64)) + 1, '\0');
            // The capacity leaves out the last byte, which stays a terminator. Clamping the answer
            // keeps fromLatin1 inside the buffer, and a negative answer gives an empty caption.
            const int written =
                std::clamp(engine.Zvv(value.data(), conversion.c_str(), text.data(), static_cast<int>(text.size()) - 1),
                           0, static_cast<int>(text.size()) - 1);
            if (written > 0 && text[0] == '*' && length > 1) {
                --length;
                continue;
            }
            caption = QString::fromLatin1(text.data(), written);
            break;
        }
    }
    return out;
}

}  // namespace zolva::painter
