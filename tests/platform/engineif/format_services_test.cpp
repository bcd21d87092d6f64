// The engine library's format services as the workbench calls them in process: FSIZE's sizes and
// ZVV's display text of a value of each data type.
#include "platform/engineif/czolva.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace zolva::engineif;

namespace {

// The value's bytes in the machine's own order. The array takes its size from T, so an int32_t
// gives 4 bytes and a double 8.
template <class T>
std::vector<unsigned char> bytesOf(T value)
{
    const auto raw = std::bit_cast<std::array<unsigned char, sizeof(T)>>(value);
    return {raw.begin(), raw.end()};
}

std::string shown(const std::vector<unsigned char>& value, const char* format, int capacity = 64)
{
    // One byte more than ZVV is told of, all filled with '#': the last one is a guard that must be
    // unchanged after the call.
    std::vector<char> text(static_cast<size_t>(capacity) + 1, '#');
    const int length = CZOLVA().ZVV(value.data(), format, text.data(), capacity);
    EXPECT_EQ(text[static_cast<size_t>(capacity)], '#') << format << ": written past the capacity";
    // Cut by the returned length and not at a zero byte, so the text need not be terminated.
    return std::string(text.data(), static_cast<size_t>(length));
}

TEST(FormatServices, LibraryIsFound)
{
    EXPECT_EQ(lastFormatSizeMessage().toStdString(), "");
}

TEST(FormatServices, SizesComeFromTheEngine)
{
    struct Case {
        const char* format;
        int16_t type, internal, display;
    };
    const Case cases[] = {
        {"A12     ", 6, 12, 12}, {"I5      ", 1, 4, 5},  {"P9.2    ", 4, 8, 9},
        {"D12.2   ", 3, 8, 12},  {"I8YYMD  ", 1, 4, 10},
    };
    for (const Case& c : cases) {
        int16_t type = -1, internal = -1, width = -1, display = -1, decimals = -1;
        CZOLVA().FSIZE(c.format, &type, &internal, &width, &display, &decimals);
        EXPECT_EQ(type, c.type) << c.format;
        EXPECT_EQ(internal, c.internal) << c.format;
        EXPECT_EQ(display, c.display) << c.format;
    }
    int16_t type = -1, other = 0;
    // Q is no known type and gives 0, which differs from the -1 set before. The other outputs can
    // share one variable, as none of them is looked at.
    CZOLVA().FSIZE("Q12     ", &type, &other, &other, &other, &other);
    EXPECT_EQ(type, 0);
}

// Each data type's sample value, read by its format's own size.
TEST(FormatServices, ValuesShowInTheirFormat)
{
    struct Case {
        std::vector<unsigned char> value;
        const char* format;
        const char* text;
    };
    // Zoned decimal takes a byte for each digit, 0xF0 being 0; in the last byte the high half D is
    // the minus sign.
    std::vector<unsigned char> zoned(11, 0xF0);
    zoned.push_back(0xD7);            // 12 digits, the last one 7, negative
    // This comes to 34348, a count in which 1900-12-31 is day 0.
    const int32_t day = 34714 - 366;  // 1995-01-15 as a day count
    // A packed value has two digits to a byte and its sign in the last half byte, C for plus and D
    // for minus: the digits 12345678 with two decimals show as 123456.78. A number too wide for
    // its format, 123456 in I5, shows as asterisks.
    const Case cases[] = {
        {{'W', 'W', 'W', 'W', 'W'}, "A5", "WWWWW"},
        {bytesOf<int32_t>(-42), "I5", "  -42"},
        {bytesOf<int32_t>(123456), "I5", "*****"},
        {{0x00, 0x00, 0x00, 0x01, 0x23, 0x45, 0x67, 0x8C}, "P9.2", "123456.78"},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x5D}, "P9.2B", " (123.45)"},
        {bytesOf(1234.5), "D12.2", "     1234.50"},
        {bytesOf<int32_t>(19950115), "I8YYMD", "1995/01/15"},
        {bytesOf<int32_t>(day), "YYMD", "1995/01/15"},
        {zoned, "Z12", "          -7"},
        {bytesOf<int32_t>(1), "Q5", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.value, c.format), c.text) << c.format;
    // The caller's room bounds what is written.
    EXPECT_EQ(shown(bytesOf(1234.5), "D12.2", 4), "    ");
    // Without a value or any room the answer is length 0, and neither null pointer may be read or
    // written through.
    EXPECT_EQ(CZOLVA().ZVV(nullptr, "I5", nullptr, 0), 0);
}

}  // namespace
