// The FORMAT analysis and the conversion of words to internal values.
#include "platform/engine/root_values.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

using namespace zolva::engine;

namespace {

// The int32 at a field's +28: the flag word below, the internal length above.
int32_t lengthFlags(int32_t internalLength, int32_t flags = 0)
{
    // A length of 8 with flags 0x0200 gives 0x00080200. The flags are only or-ed in, so they must
    // fit the low 16 bits or they would change the length.
    return (internalLength << 16) | flags;
}

// Copies the first sizeof(T) bytes out, since the byte vector promises no alignment for T. The
// vector must hold at least that many; further bytes are ignored, which lets a short be read from
// a four-byte area.
template <typename T>
T load(const std::vector<std::byte>& bytes)
{
    std::array<std::byte, sizeof(T)> raw{};
    std::memcpy(raw.data(), bytes.data(), sizeof(T));
    return std::bit_cast<T>(raw);
}

// Lets the expected bytes be written as plain numbers, which do not convert to std::byte by
// themselves. Of a number above 255 only the low byte is kept.
std::vector<std::byte> hex(std::vector<unsigned> values)
{
    std::vector<std::byte> out;
    for (unsigned v : values)
        out.push_back(std::byte{static_cast<unsigned char>(v)});
    return out;
}

}  // namespace

// Each format is checked in all its parsed parts, with padding and lower case among the texts.
TEST(RootValuesTest, FormatsGiveTypeLengthsAndDecimals)
{
    struct Case {
        const char* format;
        int16_t type, internalLength, decimals, displayLength, formatWidth, options;
    };
    // P15 needs 15 digits and a sign, 16 half bytes, so 8 bytes do; P16.3 needs 16 bytes. U2 is
    // two bytes wide as a format but six characters as shown, enough for -32768. The C of a format
    // changes none of these numbers.
    const Case cases[] = {
        {"I5      ", 1, 4, 0, 5, 5, 0},
        {"I8C", 1, 4, 0, 8, 8, 0},
        {"I9", 1, 4, 0, 9, 9, 0},
        {"I10", 4, 8, 0, 10, 10, 0},  // wider than an int32 holds: a packed integer
        {"I11C", 4, 8, 0, 11, 11, 0},
        {"F6.2", 2, 4, 2, 6, 6, 2},
        {"D12.2   ", 3, 8, 2, 12, 12, 2},
        {"D10.2C", 3, 8, 2, 10, 10, 2},
        {"P8.2", 4, 8, 2, 8, 8, 2},
        {"P15", 4, 8, 0, 15, 15, 0},
        {"P16.3", 4, 16, 3, 16, 16, 3},
        {"Z7.2", 5, 7, 2, 7, 7, 2},
        {"A12     ", 6, 12, 0, 12, 12, 0},
        {"a1", 6, 1, 0, 1, 1, 0},
        {"A4095", 6, 4095, 0, 4095, 4095, 0},
        {"U2      ", 8, 2, 0, 6, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ParsedFormat parsed = rtParseFormat(c.format);
        EXPECT_TRUE(parsed.valid());
        EXPECT_EQ(parsed.type, c.type);
        EXPECT_EQ(parsed.internalLength, c.internalLength);
        EXPECT_EQ(parsed.decimals, c.decimals);
        EXPECT_EQ(parsed.displayLength, c.displayLength);
        EXPECT_EQ(parsed.formatWidth, c.formatWidth);
        EXPECT_EQ(parsed.options, c.options);
        // Plain formats must not be taken for dates, even where their options are not zero, as
        // with F6.2.
        EXPECT_FALSE(parsed.isDate());
    }
}

// A date format keeps the type of its first letter, so the same kind of date can be held as an
// integer or as text.
TEST(RootValuesTest, DateFormatsCarryTheirCodeAndFlag)
{
    struct Case {
        const char* format;
        int16_t type, code, displayLength, formatWidth;
    };
    // The codes are those the worksheet date formats are chosen by: 32 yyyymmdd ... 46 yyddmm.
    const Case cases[] = {
        {"I8YYMD", 1, 32, 10, 8}, {"I6YMD", 1, 35, 8, 6}, {"A8MDYY", 6, 33, 10, 8},
        {"A8DMYY", 6, 34, 10, 8}, {"I6MDY", 1, 36, 8, 6}, {"A6DMY", 6, 37, 8, 6},
        {"I8YYDM", 1, 45, 10, 8}, {"A6YDM", 6, 46, 8, 6}, {"I4YM", 1, kDatePartial, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ParsedFormat parsed = rtParseFormat(c.format);
        EXPECT_EQ(parsed.type, c.type);
        EXPECT_TRUE(parsed.isDate());
        // Masked with the flag, so that the other bits of the options do not matter here.
        EXPECT_EQ(parsed.options & kOptionDateDigits, kOptionDateDigits);
        EXPECT_EQ(parsed.dateCode(), c.code);
        EXPECT_EQ(parsed.displayLength, c.displayLength);
        EXPECT_EQ(parsed.formatWidth, c.formatWidth);
    }
}

TEST(RootValuesTest, TextsThatAreNoFormatGiveTypeZero)
{
    // They fail for different reasons: no width (I), a point without decimals (D12.), a zero width
    // (A0), a width beyond the largest (I12, where I11 is still taken), decimals as wide as the
    // field (P8.8), or letters left over after a format that would be good alone (I5Q, A8YYMDX).
    for (const char* format :
         {"", "        ", "X5", "I", "D12.", "A0", "I5Q", "A12345678", "F6.2 X", "I12", "P8.8", "U3", "U", "A8YYMDX"}) {
        SCOPED_TRACE(format);
        ParsedFormat parsed = rtParseFormat(format);
        // Zero and negative types both count as no format, so callers should ask valid() or
        // compare with zero, not with one value.
        EXPECT_LE(parsed.type, 0);
        EXPECT_FALSE(parsed.valid());
    }
}

TEST(RootValuesTest, OnlyWideIFormatsArePackedIntegers)
{
    for (const char* format : {"I10", "I11     ", "i11"})
        EXPECT_TRUE(rtIsPackedIntegerFormat(format)) << format;
    for (const char* format : {"I9", "I8YYMD", "P11", "D11.2", "A11", "", "I12"})
        EXPECT_FALSE(rtIsPackedIntegerFormat(format)) << format;
}

TEST(RootValuesTest, U2IsRecognisedInAnyPadding)
{
    EXPECT_TRUE(rtIsU2Format("U2      "));
    EXPECT_TRUE(rtIsU2Format("u2"));
    // The whole text has to match, not only its beginning.
    EXPECT_FALSE(rtIsU2Format("U22"));
    EXPECT_FALSE(rtIsU2Format("I2"));
    EXPECT_FALSE(rtIsU2Format(""));
}

// The length follows from type and width alone; the decimals have no part in it.
TEST(RootValuesTest, InternalLengthRules)
{
    struct Case {
        int32_t type, width, expected;
    };
    // Numbers have fixed lengths, while text and zoned fields take their width. Packed changes
    // from 8 to 16 bytes between widths 15 and 16. A packed width of 0 and the types 0 and 9 give
    // 0, which stands for no length.
    const Case cases[] = {{kTypeInteger, 9, 4},
                          {kTypeSingle, 6, 4},
                          {kTypeDouble, 12, 8},
                          {kTypePacked, 1, 8},
                          {kTypePacked, 15, 8},
                          {kTypePacked, 16, 16},
                          {kTypePacked, 0, 0},
                          {kTypeAlpha, 20, 20},
                          {kTypeZoned, 7, 7},
                          {kTypeShort, 2, 2},
                          {9, 4, 0},
                          {0, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " width " << c.width);
        EXPECT_EQ(formatInternalLength(c.type, c.width), c.expected);
    }
    // Words have four bytes and a started word counts whole: 13 bytes take 4 words.
    EXPECT_EQ(internalWords(1), 1);
    EXPECT_EQ(internalWords(8), 2);
    EXPECT_EQ(internalWords(13), 4);
}

TEST(RootValuesTest, FormatHeadHoldsNameFormatAndFiveWords)
{
    // Two bytes more than the head needs, to see whether the store runs past its end.
    std::array<std::byte, kFormatHeadBytes + 2> head;
    // A filler that is neither zero nor a blank, so a byte that was not written differs from each
    // value expected below.
    head.fill(std::byte{0xEE});
    ParsedFormat parsed = rtParseFormat("D12.2");
    ASSERT_TRUE(rtStoreFormatHead(head, "MARGIN", "D12.2", parsed));
    const std::string text(reinterpret_cast<const char*>(head.data()), head.size());
    // Four zero bytes come first, then the name padded to 12 places and the format padded to 8.
    // The number words therefore start at byte 24.
    EXPECT_EQ(text.substr(0, 4), std::string(4, '\0'));
    EXPECT_EQ(text.substr(4, 12), "MARGIN      ");
    EXPECT_EQ(text.substr(16, 8), "D12.2   ");
    const std::vector<std::byte> words(head.begin() + 24, head.begin() + 34);
    // Five 16-bit words with the low byte first: 3, 8, 2, 12 and 2, starting with the type and the
    // internal length of D12.2.
    EXPECT_EQ(words, hex({3, 0, 8, 0, 2, 0, 12, 0, 2, 0}));
    EXPECT_EQ(head[34], std::byte{0xEE});

    // One byte too few is refused before anything is written, and the area stays all zero.
    std::array<std::byte, kFormatHeadBytes - 1> small{};
    EXPECT_FALSE(rtStoreFormatHead(small, "MARGIN", "D12.2", parsed));
    EXPECT_EQ(small, (std::array<std::byte, kFormatHeadBytes - 1>{}));
}

TEST(RootValuesTest, IntegerWords)
{
    struct Case {
        std::string text;
        int32_t type;
        int32_t status;
        // Compared only when the status is valid; in the other cases the 0 is a filler.
        int32_t value;
    };
    // Blanks around the number are allowed, blanks inside it or after the sign are not. Text that
    // is no number is told apart from a number that does not fit, whatever its length. The short
    // takes its whole range down to -32768, while the int32 gives up its lowest value.
    const Case cases[] = {
        {"512", kTypeInteger, kValueValid, 512},
        {" 1", kTypeInteger, kValueValid, 1},
        {"  -42  ", kTypeInteger, kValueValid, -42},
        {"+7", kTypeInteger, kValueValid, 7},
        {"2147483647", kTypeInteger, kValueValid, 2147483647},
        {"-2147483647", kTypeInteger, kValueValid, -2147483647},
        {"-2147483648", kTypeInteger, kValueOutOfRange, 0},  // the overflow mark is no value
        {"2147483648", kTypeInteger, kValueOutOfRange, 0},
        {"99999999999999999999999", kTypeInteger, kValueOutOfRange, 0},
        {"TRUE", kTypeInteger, kValueNotValid, 0},
        {"", kTypeInteger, kValueNotValid, 0},
        {"   ", kTypeInteger, kValueNotValid, 0},
        {"-", kTypeInteger, kValueNotValid, 0},
        {"12.5", kTypeInteger, kValueNotValid, 0},
        {"1 2", kTypeInteger, kValueNotValid, 0},
        {"12A", kTypeInteger, kValueNotValid, 0},
        {"- 5", kTypeInteger, kValueNotValid, 0},
        {"32767", kTypeShort, kValueValid, 32767},
        {"-32768", kTypeShort, kValueValid, -32768},
        {"32768", kTypeShort, kValueOutOfRange, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Four bytes even for the short, so that the two behind it can be seen to stay as they
        // were.
        std::vector<std::byte> value(4, std::byte{0x5A});
        EXPECT_EQ(rtToValue(c.text, c.type, lengthFlags(4), value), c.status);
        if (c.status != kValueValid) {
            EXPECT_EQ(value, std::vector<std::byte>(4, std::byte{0x5A})) << "nothing written";
        } else if (c.type == kTypeShort) {
            EXPECT_EQ(load<int16_t>(value), c.value);
            EXPECT_EQ(value[2], std::byte{0x5A}) << "two bytes only";
        } else {
            EXPECT_EQ(load<int32_t>(value), c.value);
        }
    }
}

// Each text is converted twice, as a double and as a single, and the status has to be the same for
// both.
TEST(RootValuesTest, FloatingWords)
{
    struct Case {
        std::string text;
        int32_t status;
        double value;
    };
    // The digits may stand on one side of the point only, but there must be at least one.
    // Spellings the C library would read, such as inf, nan and 0x10, are not numbers here.
    const Case cases[] = {
        {"2.50", kValueValid, 2.5},     {" -1.25 ", kValueValid, -1.25}, {"+3", kValueValid, 3.0},
        {".5", kValueValid, 0.5},       {"5.", kValueValid, 5.0},        {"1E3", kValueValid, 1000.0},
        {"1.5e-2", kValueValid, 0.015}, {"-2E+2", kValueValid, -200.0},  {"1E400", kValueOutOfRange, 0},
        {"inf", kValueNotValid, 0},     {"nan", kValueNotValid, 0},      {".", kValueNotValid, 0},
        {"1E", kValueNotValid, 0},      {"E5", kValueNotValid, 0},       {"1,5", kValueNotValid, 0},
        {"0x10", kValueNotValid, 0},    {"", kValueNotValid, 0},         {"1.2.3", kValueNotValid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::byte> value(8);
        EXPECT_EQ(rtToValue(c.text, kTypeDouble, lengthFlags(8), value), c.status);
        if (c.status == kValueValid) {
            EXPECT_DOUBLE_EQ(load<double>(value), c.value);
        }
        std::vector<std::byte> single(4);
        EXPECT_EQ(rtToValue(c.text, kTypeSingle, lengthFlags(4), single), c.status);
        if (c.status == kValueValid) {
            // The nearest single to the double is what is expected, since 0.015, for one, has no
            // exact form in either.
            EXPECT_FLOAT_EQ(load<float>(single), static_cast<float>(c.value));
        }
    }
    // The largest single is about 3.4E38, so these two lie on either side of it, though both would
    // fit a double.
    std::vector<std::byte> single(4);
    EXPECT_EQ(rtToValue("1E39", kTypeSingle, lengthFlags(4), single), kValueOutOfRange);
    EXPECT_EQ(rtToValue("1E38", kTypeSingle, lengthFlags(4), single), kValueValid);
}

TEST(RootValuesTest, PackedWordsCarryTheScaleAndSignNibble)
{
    struct Case {
        const char* name;
        std::string text;
        // The length in bytes for the flag word. A 0 leaves it to the conversion, which then fills
        // eight bytes.
        int32_t length;
        // How many of the stored digits stand behind the point; the point itself is not stored.
        int32_t decimals;
        int32_t status;
        std::vector<std::byte> value;
    };
    // 12.5 with two decimals becomes the digits 1250, and with the sign C the half bytes 01 25 0C.
    // D marks a negative value, but -0.00 gets C. Extra digits behind the scale pass only if they
    // are zeros: 2.500 at one decimal gives 02 5C, while 2.55 is out of range and is not rounded.
    const Case cases[] = {
        {"five", "5", 8, 0, kValueValid, hex({0x5C})},
        {"minus five", "-5", 8, 0, kValueValid, hex({0x5D})},
        {"scaled", "12.5", 8, 2, kValueValid, hex({0x01, 0x25, 0x0C})},
        {"zero is positive", "-0.00", 8, 2, kValueValid, hex({0x0C})},
        {"fifteen digits", "123456789012345", 8, 0, kValueValid, hex({0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x5C})},
        {"sixteen digits", "1234567890123456", 8, 0, kValueOutOfRange, {}},
        {"sixteen digits in 16 bytes", "1234567890123456", 16, 0, kValueValid,
         hex({0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x45, 0x6C})},
        {"leading zeros do not count", "0000000000000000001", 8, 0, kValueValid, hex({0x1C})},
        {"trailing zeros beyond the scale", "2.500", 8, 1, kValueValid, hex({0x02, 0x5C})},
        {"digits beyond the scale", "2.55", 8, 1, kValueOutOfRange, {}},
        {"an I11 value beyond the int32", "3000000000", 8, 0, kValueValid, hex({0x03, 0x00, 0x00, 0x00, 0x00, 0x0C})},
        {"an I11 value with a point", "3000000000.5", 8, 0, kValueOutOfRange, {}},
        {"default length", "7", 0, 0, kValueValid, hex({0x7C})},
        {"not a number", "7X", 8, 0, kValueNotValid, {}},
        {"no digits", "-.", 8, 0, kValueNotValid, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with 0xEE to show two things: leading bytes must be cleared on success, and
        // nothing may be touched on failure.
        std::vector<std::byte> value(c.length == 0 ? 8 : static_cast<std::size_t>(c.length), std::byte{0xEE});
        const auto untouched = value;
        EXPECT_EQ(rtToValue(c.text, kTypePacked, lengthFlags(c.length), value, c.decimals), c.status);
        if (c.status == kValueValid) {
            // Shown here as the significant bytes; the rest of the field is zero.
            std::vector<std::byte> expected(value.size() - c.value.size(), std::byte{0});
            expected.insert(expected.end(), c.value.begin(), c.value.end());
            EXPECT_EQ(value, expected);
        } else {
            EXPECT_EQ(value, untouched);
        }
    }
}

TEST(RootValuesTest, AlphanumericWordsArePaddedToTheFieldLength)
{
    struct Case {
        std::string text;
        int32_t type;
        int32_t length;
        int32_t status;
        std::string value;
    };
    // Text that is too long is refused and not cut, so TOOLONG leaves the four stars. With length
    // 0 the text's own length counts and no blank is added: OWN leaves the fourth star standing.
    const Case cases[] = {
        {"PARIS", kTypeAlpha, 8, kValueValid, "PARIS   "},    {"TRUE", kTypeAlpha, 4, kValueValid, "TRUE"},
        {"ROME", kTypeZoned, 6, kValueValid, "ROME  "},       {"AB", kTypeText7, 3, kValueValid, "AB "},
        {"TOOLONG", kTypeAlpha, 4, kValueOutOfRange, "****"}, {"OWN", kTypeAlpha, 0, kValueValid, "OWN*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string field(c.length == 0 ? 4 : static_cast<std::size_t>(c.length), '*');
        // The flag 0x0200 stands in the low half to show that it does not leak into the length.
        // The span writes straight into the string.
        EXPECT_EQ(rtToValue(c.text, c.type, lengthFlags(c.length, 0x0200), std::as_writable_bytes(std::span(field))),
                  c.status);
        EXPECT_EQ(field, c.value);
    }
}

TEST(RootValuesTest, ValueAreaAndTypeAreChecked)
{
    // One byte short of the smallest field tried below, an integer or a text of four bytes.
    std::vector<std::byte> three(3);
    EXPECT_EQ(rtToValue("1", kTypeInteger, lengthFlags(4), three), kValueNoRoom);
    EXPECT_EQ(rtToValue("1", kTypeDouble, lengthFlags(8), three), kValueNoRoom);
    EXPECT_EQ(rtToValue("1", kTypePacked, lengthFlags(8), three), kValueNoRoom);
    EXPECT_EQ(rtToValue("ABCD", kTypeAlpha, lengthFlags(4), three), kValueNoRoom);
    EXPECT_EQ(three, std::vector<std::byte>(3));
    std::vector<std::byte> big(32);
    // Here there is room enough, yet 17 is more than the 16 bytes a packed value may have.
    EXPECT_EQ(rtToValue("1", kTypePacked, lengthFlags(17), big), kValueNoRoom);
    // Types without a conversion give the same status as an area that is too small, and they too
    // write nothing.
    EXPECT_EQ(rtToValue("1", 0, lengthFlags(4), big), kValueNoRoom);
    EXPECT_EQ(rtToValue("1", 9, lengthFlags(4), big), kValueNoRoom);
    EXPECT_EQ(big, std::vector<std::byte>(32));
}
