// Tests of the formatted write over value locators and of its prepared image:
// descriptors, edit options, dates, marks and the report line pieces.
#include "platform/engine/row_format.h"

#include "engine/blocks/work_pool.h"
#include "platform/engine/settings.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace zolva::engine {
namespace {

using namespace std::string_literals;

// A packed decimal given by its digits and sign, in a number of bytes.
struct Packed {
    // Digits only, without a point. The descriptor places it: "12345" shows as 123.45 under P9.2
    // and as 1.2345 under P9.4.
    std::string digits;
    bool negative = false;
    // Eight bytes hold up to 15 digits beside the sign, sixteen hold up to 31.
    int32_t bytes = 8;
};
// A text value as the field holds it.
struct Text {
    std::string chars;
};
using Value = std::variant<int32_t, int16_t, float, double, Packed, Text>;

// Builds the stored form: zeros on the left up to 2 * bytes - 1 digits, then the sign as the last
// half byte. Minus 5 in eight bytes is seven zero bytes and 0x5D. The digits must not outnumber
// those places, or the count of zeros would go below zero.
std::vector<std::byte> packedBytes(const Packed& p)
{
    std::string nibbles(static_cast<size_t>(2 * p.bytes - 1 - static_cast<int32_t>(p.digits.size())), '0');
    nibbles += p.digits;
    std::vector<std::byte> out;
    // The number of digits is odd, so taking them in pairs leaves the last one over; it shares its
    // byte with the sign.
    for (size_t i = 0; i + 1 < nibbles.size(); i += 2)
        out.push_back(std::byte(((nibbles[i] - '0') << 4) | (nibbles[i + 1] - '0')));
    out.push_back(std::byte(((nibbles.back() - '0') << 4) | (p.negative ? 0xD : 0xC)));
    return out;
}

// Values placed in a piece of the engine pool, with their tagged locators,
// as the output passes leave them for a row.
class Row {
public:
    Row()
    {
        // The row's values must lie in the pool, since a locator is made from a place there. The
        // offset is kept for the destructor, which has to return the same size at the same offset.
        place_ = rtPoolTake(4096, offset_);
        // An EXPECT, because an ASSERT would return from the function and cannot be used in a
        // constructor.
        EXPECT_NE(place_, nullptr);
    }
    ~Row() { rtPoolFree(4096, offset_); }
    // A copy would give the same piece of the pool back twice.
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;

    // Stores the value in its native form behind those already there and appends a locator for it.
    // The order of the calls is the order in which the format's items take the values. Without a
    // tag the locator says only where the value is, not what it is.
    ValueLocator add(const Value& value, bool tagged = true)
    {
        std::vector<std::byte> bytes;
        int32_t type = 0;
        // Takes over the bytes of a number as they lie in memory. Packed and text values are built
        // byte by byte further down instead.
        auto raw = [&](const auto& v) {
            const auto a = std::bit_cast<std::array<std::byte, sizeof(v)>>(v);
            bytes.assign(a.begin(), a.end());
        };
        // The variant holds exactly one alternative, so just one of these tests sets the bytes and
        // the type number for the tag.
        if (auto* i = std::get_if<int32_t>(&value)) {
            raw(*i);
            type = 1;
        }
        if (auto* s = std::get_if<int16_t>(&value)) {
            raw(*s);
            type = 8;
        }
        if (auto* f = std::get_if<float>(&value)) {
            raw(*f);
            type = 2;
        }
        if (auto* d = std::get_if<double>(&value)) {
            raw(*d);
            type = 3;
        }
        if (auto* p = std::get_if<Packed>(&value)) {
            bytes = packedBytes(*p);
            type = 4;
        }
        if (auto* t = std::get_if<Text>(&value)) {
            for (char c : t->chars)
                bytes.push_back(std::byte(c));
            type = 6;
        }
        // Rounded up to the next multiple of eight, so a double behind a three-byte text is still
        // aligned: 3 becomes 8, and 8 stays 8.
        used_ = (used_ + 7) / 8 * 8;
        std::byte* at = place_ + used_;
        std::memcpy(at, bytes.data(), bytes.size());
        used_ += static_cast<int32_t>(bytes.size());
        const ValueLocator plain = makeLocator(rtLoc(at));
        // Zero is no usable locator, so a value placed in the pool must not get it.
        EXPECT_NE(plain, 0);
        locators_.push_back(tagged ? withTag(plain, type, static_cast<int32_t>(bytes.size())) : plain);
        return locators_.back();
    }
    // Marks the value added last, so at least one add must come before it.
    void mark(uint32_t mark) { locators_.back() = withMark(locators_.back(), mark); }
    std::span<const ValueLocator> locators() const { return locators_; }

private:
    std::byte* place_ = nullptr;
    PoolOffset offset_ = 0;
    // The bytes taken so far, fillers for alignment included; the next value goes behind them.
    int32_t used_ = 0;
    std::vector<ValueLocator> locators_;
};

struct Written {
    std::string line;
    FormatResult result;
};

// Formats one row and returns the line cut to the length reported. The target is filled with #
// first, so a place that was counted but not written shows up in the comparison. A smaller room is
// used to try lines that do not fit.
Written write(std::string_view format, std::span<const ValueLocator> locators, size_t room = 512)
{
    std::string target(room, '#');
    Written w;
    w.result = rtFormatRow(format, locators, target);
    w.line = target.substr(0, static_cast<size_t>(w.result.length));
    return w;
}

struct ValueCase {
    // Without the parentheses, which the test adds.
    const char* descriptor;
    // The type of the literal chooses the alternative and so the tag: 2.5f is a single, 2.5 a
    // double, a bare 17 an int32.
    Value value;
    // Its length is the width of the field in the line. For dates that is more than the number in
    // the descriptor: I8YYMD takes ten places.
    const char* expected;
};

// Every descriptor and edit option with positive, negative, zero and too
// wide values; each value is tagged as its own data type. Each is written
// from the text and from its prepared image.
TEST(RowFormat, DescriptorsAndEditOptions)
{
    // A number that does not fit fills its field with stars: -1234567.891 under D12.2C would need
    // 13 places. Text is cut instead, ABCDE under A3 giving ABC. Halves round away from zero on
    // the decimal form, 0.285 to 0.29 and -2.5 to -3, and a value that rounds to zero loses its
    // minus. The tag decides how a value is read and the descriptor how it is shown, so an int16
    // under D8.2 or a text " 42 " under I5 works too.
    const std::vector<ValueCase> cases = {
        {"I5", 123, "  123"},
        {"I5", -45, "  -45"},
        {"I5", 0, "    0"},
        {"I5", 123456, "*****"},
        {"I5", -1234, "-1234"},
        {"I5", -12345, "*****"},
        {"I5S", 0, "     "},
        {"I5S", 7, "    7"},
        {"I5L", 42, "00042"},
        {"I5L", -42, "-0042"},
        {"I9C", 1234567, "1,234,567"},
        {"I9C", -1234, "   -1,234"},
        {"I9C", 999, "      999"},
        {"I7C", 1234567, "*******"},
        {"I6B", -12, "  (12)"},
        {"I6B", 12, "    12"},
        {"I4B", -123, "****"},
        {"I6R", -12, " 12 CR"},
        {"I6R", 12, "    12"},
        {"I6M", 12, "   $12"},
        {"I6M", -12, "  -$12"},
        {"I6N", 12, "$   12"},
        {"I6N", -12, "$  -12"},
        {"I5%", 12, "  12%"},
        {"I8BC", -12345, "(12,345)"},
        {"I8MBC", -1234, "($1,234)"},
        {"F7.2", 3.14159f, "   3.14"},
        {"F7.2", -3.14159f, "  -3.14"},
        {"F7.2", -0.004f, "   0.00"},
        {"F7.2S", -0.004f, "       "},
        {"F5", 2.5f, "    3"},
        {"F5", -2.5f, "   -3"},
        {"D8.2", 0.285, "    0.29"},
        {"D8.2", 9.995, "   10.00"},
        {"D12.2C", 1234567.891, "1,234,567.89"},
        {"D12.2C", -1234567.891, "************"},
        {"D12.2CM", 1234.5, "   $1,234.50"},
        {"D10.2E", 12345.678, "  1.23E+04"},
        {"D10.2E", -0.00012345, " -1.23E-04"},
        {"D10.2E", 0.0, "  0.00E+00"},
        {"D10.2E", 9.999, "  1.00E+01"},
        {"D6.1E", 1e200, "******"},
        {"D7.1%", 12.25, "  12.3%"},
        {"D9.2L", -1.5, "-00001.50"},
        {"P9.2", Packed{"12345"}, "   123.45"},
        {"P9.2", Packed{"5", true}, "    -0.05"},
        {"P9.2", Packed{"0"}, "     0.00"},
        {"P5.2", Packed{"123456"}, "*****"},
        {"P9.2C", Packed{"123456", true}, "-1,234.56"},
        {"P9.2R", Packed{"123456", true}, "*********"},
        {"P20.2", Packed{"123456789012345678", false, 16}, " 1234567890123456.78"},
        {"P20", Packed{"9999999999999999999999999999999", false, 16}, "********************"},
        {"F6.2", 12.345, " 12.35"},
        {"F6.2", 1234.5, "******"},
        {"U2", int16_t{-32768}, "-32768"},
        {"I4", int16_t{17}, "  17"},
        {"I4", 2.5, "   3"},
        {"D8.2", 17, "   17.00"},
        {"A5", Text{"ABCDE"}, "ABCDE"},
        {"A3", Text{"A  "}, "A  "},
        {"I8YYMD", 19991231, "1999/12/31"},
        {"I6MDY", 123199, "12/31/99"},
        {"I6YMD", 10203, "01/02/03"},
        {"I4YM", 9912, "99/12"},
        {"I8DMYY", 1022000, "01/02/2000"},
        {"I6MDY", 1234567, "********"},
        {"I6MDY", -10101, "********"},
        {"A8MDYY", Text{"12311999"}, "12/31/1999"},
        {"A6YMD", Text{"991231"}, "99/12/31"},
        {"I10", Packed{"1234567890"}, "1234567890"},
        {"I11", Packed{"1234567890", true}, "-1234567890"},
        {"I11", Packed{"12345678901", true}, "***********"},
        {"I11C", Packed{"1234567"}, "  1,234,567"},
        {"I10S", Packed{"0"}, "          "},
        {"P11.2", Packed{"12345678901234"}, "***********"},
        {"P12.3B", Packed{"1", true}, "     (0.001)"},
        {"A3", Text{"ABCDE"}, "ABC"},
        {"A1", Text{"Z"}, "Z"},
        {"I9CS", 0, "         "},
        {"I9SC", -1000, "   -1,000"},
        {"I8R", 0, "       0"},
        {"I6L%", 5, "00005%"},
        {"I1", -1, "*"},
        {"I1", 9, "9"},
        {"I11", -2147483647, "-2147483647"},
        {"D13.2", 34446.45, "     34446.45"},
        {"D13.2", -0.5, "        -0.50"},
        {"D13.2", 1e300, "*************"},
        {"D13.2", 0.005, "         0.01"},
        {"D13.2", -0.005, "        -0.01"},
        {"D13", 2.5, "            3"},
        {"D13", -0.4, "            0"},
        {"D8.2S", 0.0, "        "},
        {"D8.2B", -0.001, "    0.00"},
        {"D10.2L", 0.0, "0000000.00"},
        {"D12.2MC", -1234.5, "  -$1,234.50"},
        {"D12.2BM", -1234.5, "  ($1234.50)"},
        {"D12.2NC", 99999.999, "$ 100,000.00"},
        {"D12.2RC", -0.1, "     0.10 CR"},
        {"D20.5", 1e-300, "             0.00000"},
        {"D25.2C", 123456789012345.67, "   123,456,789,012,345.67"},
        {"F9.3", 1e-30f, "    0.000"},
        {"F12.1", 16777217.0f, "  16777216.0"},
        {"I5", Text{" 42 "}, "   42"},
        {"I5", Text{"4x"}, "*****"},
        {"D8.2", Text{"  -1.5"}, "   -1.50"},
        {"I5", Text{"     "}, "*****"},
        {"I6YMD", 0, "00/00/00"},
        {"I8YYMD", 991231, "0099/12/31"},
        {"A6MDY", Text{"1231  "}, "00/12/31"},
        {"I11", 2147483647, " 2147483647"},
        {"I11", INT32_MIN, "***********"},
        {"I11C", -2147483647, "***********"},
        {"I9C", 0, "        0"},
        {"I3L", 0, "000"},
        {"D8.2", int16_t{-5}, "   -5.00"},
        {"I6S", int16_t{0}, "      "},
        {"D20.15", 0.5, "   0.500000000000000"},
        {"D24.20", 1.5, "  1.50000000000000000000"},
        {"D9.3", -0.0, "    0.000"},
        {"D6.2", 9.999, " 10.00"},
        {"P22", Packed{"1234567890123456789", true, 16}, "  -1234567890123456789"},
        {"P22.2", Packed{"123456789012345678", true, 16}, "  -1234567890123456.78"},
        {"P5.1", Packed{"0", true}, "  0.0"},
        {"P9.2S", Packed{"0", true}, "         "},
        {"P9.4", Packed{"12345"}, "   1.2345"},
        {"I11", Packed{"99999999999", true}, "***********"},
        {"I11", Packed{"9999999999", true}, "-9999999999"},
        {"P15.2", Packed{"999999999999999"}, "***************"},
        {"P15.2", Packed{"9999999999999", true}, "-99999999999.99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.descriptor) + " -> '" + c.expected + "'");
        // A new row for each case, so that its one value is also the first one the format takes.
        Row row;
        row.add(c.value);
        const Written w = write(std::string("(") + c.descriptor + ")", row.locators());
        EXPECT_EQ(w.result.status, FormatStatus::ok);
        EXPECT_EQ(w.line, c.expected);
        // The image prepared once gives the same line as the text read for the row.
        std::vector<std::byte> image(kFormatImageBytes);
        // The first argument is 2 because 1 is refused as unsupported. An ASSERT, since applying
        // an image that was not prepared would say nothing about the case.
        ASSERT_EQ(rtFormatPrepare(2, std::string("(") + c.descriptor + ")", image).status, FormatStatus::ok);
        std::string target(512, '#');
        const FormatResult applied = rtFormatApply(image, row.locators(), target);
        EXPECT_EQ(applied.status, FormatStatus::ok);
        EXPECT_EQ(target.substr(0, static_cast<size_t>(applied.length)), c.expected);
    }
}

// The shortest decimal form of v rounded half up to places, as a report shows it.
std::string shortestRounded(double v, int places)
{
    // Long enough for any double in fixed form: the largest has 309 digits, and the smallest needs
    // 324 places behind the point.
    std::array<char, 400> text{};
    // Without a precision, to_chars gives the fewest digits that read back as the same double. The
    // sign is left out here and put back at the end, so the rounding works on digits alone.
    const auto end = std::to_chars(text.data(), text.data() + text.size(), std::fabs(v), std::chars_format::fixed).ptr;
    const std::string shortest(text.data(), end);
    const size_t point = shortest.find('.');
    std::string digits = shortest.substr(0, point);
    // A whole number comes without a point, and its fraction is then empty.
    std::string fraction = point == std::string::npos ? "" : shortest.substr(point + 1);
    // One digit more than is shown must exist, because that digit decides the rounding.
    fraction.resize(std::max(fraction.size(), static_cast<size_t>(places) + 1), '0');
    // The zero in front takes a carry out of the first digit. 99.995 at two places gives 09999 and
    // the deciding digit 5, then 10000, which becomes 100.00.
    digits = "0" + digits + fraction.substr(0, static_cast<size_t>(places));
    if (fraction[static_cast<size_t>(places)] >= '5') {
        size_t i = digits.size();
        // Each 9 from the right turns to 0 until another digit can take the carry. The zero in
        // front makes sure there is one.
        while (digits[--i] == '9')
            digits[i] = '0';
        ++digits[i];
    }
    // Drops leading zeros but leaves one digit before the point: 0.05 at two places is 0005 here
    // and keeps 005. When all digits are zero the search finds nothing, and the second bound
    // decides.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - static_cast<size_t>(places) - 1));
    if (places > 0)
        digits.insert(digits.size() - static_cast<size_t>(places), ".");
    // Tested after rounding, so -0.004 at two places is 0.00 without a minus.
    const bool zero = digits.find_first_not_of("0.") == std::string::npos;
    return (std::signbit(v) && !zero ? "-" : "") + digits;
}

// A double is shown as its shortest decimal form rounded to the places: whole hundredths or
// not, at the edges of exactness and on either side of a rounding half.
TEST(RowFormat, DoublesAreShownByTheirShortestDecimalForm)
{
    // The list has exact halves such as 0.125 beside decimals without an exact binary form such as
    // 1.005 and 2.675, and both ends of size: 5e-324 rounds to zero at each of the places tried,
    // 1e17 is a whole number of 18 digits.
    std::vector<double> values = {0.0,          -0.0,        0.005,        0.015,
                                  1.005,        2.675,       0.125,        34446.45,
                                  -34446.45,    0.1,         0.7,          99999.995,
                                  123456789.01, 1e15 + 0.25, 0x1p50 / 100, 0x1p50 / 100 + 0.01,
                                  0x1p53,       1e-7,        5e-324,       4503599627370495.5,
                                  -9.995,       0.045,       1e17};
    // Three series: hundredths running from -7.3 up through zero, scattered thousandths, and
    // powers of two from -40 to 59 with changing fractions. They are computed and not random, so a
    // failure can be repeated.
    for (int i = 0; i < 2000; ++i) {
        values.push_back(i / 100.0 - 7.3);
        values.push_back((i * 7919 % 1000003) / 1000.0);
        values.push_back(std::ldexp(1.0 + i / 2048.0, (i % 100) - 40));
    }
    for (const int places : {0, 1, 2, 3, 5, 9, 15}) {
        const std::string format = "(D33." + std::to_string(places) + ")";
        for (const double v : values) {
            Row row;
            row.add(v);
            const Written w = write(format, row.locators());
            ASSERT_EQ(w.result.status, FormatStatus::ok) << format;
            // Worked out on the decimal text alone, apart from the engine's own conversion.
            const std::string expected = shortestRounded(v, places);
            // The field has 33 places. 1e17 with 15 decimals needs 18 digits, a point and 15 more,
            // 34 in all, and must show as stars.
            const std::string shown =
                expected.size() > 33 ? std::string(33, '*') : std::string(33 - expected.size(), ' ') + expected;
            EXPECT_EQ(w.line, shown) << format << " of " << v;
        }
    }
}

// Without a tag the descriptor says how the value is held.
TEST(RowFormat, UntaggedValuesAreReadByTheirDescriptor)
{
    Row row;
    // The values have to be added in the types their descriptors stand for: int32 for I, single
    // for F, double for D, packed for P and characters for A. No conversion can happen here,
    // because nothing tells the engine of another type.
    row.add(42, false);
    row.add(2.5f, false);
    row.add(1.25, false);
    row.add(Packed{"1250"}, false);
    row.add(Text{"XY"}, false);
    const Written w = write("(I3,F5.1,D6.2,P6.2,A2)", row.locators());
    EXPECT_EQ(w.result.status, FormatStatus::ok);
    // The fields join without gaps: 3, 5, 6, 6 and 2 places, with 1250 shown as 12.50 by the two
    // decimals of P6.2.
    EXPECT_EQ(w.line, " 42  2.5  1.25 12.50XY");
}

// Repeat marks and absent values give blanks of the field's width; the
// show-missing mark gives the missing symbol right-aligned, whatever the value.
TEST(RowFormat, MarksGiveBlanksOrTheMissingSymbol)
{
    struct Case {
        const char* descriptor;
        uint32_t mark;
        const char* expected;
    };
    // Blanks fill the width as shown, ten places for I8YYMD. The show-missing mark wins even where
    // a value is present: ABCD under A3 gives only the symbol. A mark of 0 leaves the value to be
    // shown as usual.
    const std::vector<Case> cases = {
        {"I5", kLocatorRepeat, "     "},
        {"A4", kLocatorRepeat, "    "},
        {"I8YYMD", kLocatorRepeat, "          "},
        {"D12.2C", kLocatorNotPresent, "            "},
        {"I5", kLocatorNotPresent | kLocatorShowMissing, "    ."},
        {"A3", kLocatorShowMissing, "  ."},
        {"I8YYMD", kLocatorNotPresent | kLocatorShowMissing, "         ."},
        {"P9.2", 0, "   123.45"},
        // The key copy of a NOPRINT sort field takes no item: the line ends before it.
        {"P9.2", kLocatorOrder, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptor);
        Row row;
        // The value is chosen to suit the descriptor, and it would be seen if it were read:
        // 19991231 under I5 would give stars, not blanks.
        if (std::string_view(c.descriptor).starts_with("A"))
            row.add(Text{"ABCD"});
        else if (std::string_view(c.descriptor).starts_with("P"))
            row.add(Packed{"12345"});
        else
            row.add(19991231);
        row.mark(c.mark);
        EXPECT_EQ(write(std::string("(") + c.descriptor + ")", row.locators()).line, c.expected);
    }
    // A marked locator is not read: an absent value may point nowhere.
    const std::vector<ValueLocator> nowhere = {withMark(0, kLocatorNotPresent), withMark(0, kLocatorRepeat)};
    EXPECT_EQ(write("(I3,A2)", nowhere).line, "     ");
}

TEST(RowFormat, MissingSymbolFollowsTheNodataSetting)
{
    Row row;
    row.add(1);
    row.mark(kLocatorShowMissing);
    // The setting holds for the whole process and not just for this row.
    ASSERT_EQ(runSetCommand("SET NODATA = NONE"), 0);
    // One locator serves both fields. The symbol is right-aligned in six places, and in two places
    // only its first two characters, NO, remain.
    EXPECT_EQ(write("(I6,1H|,I2)", std::vector<ValueLocator>{row.locators()[0], row.locators()[0]}).line, "  NONE|NO");
    // Puts the point back, which the other tests on missing values count on.
    ASSERT_EQ(runSetCommand("SET NODATA = ."), 0);
    EXPECT_EQ(write("(I3)", row.locators()).line, "  .");
}

struct LineCase {
    const char* name;
    // A string and not a char pointer, since some formats hold a NUL in the middle.
    std::string format;
    const char* expected;
    // The plain ok is for formats that use up all four values of the row; the others name
    // unusedValues.
    FormatStatus status = FormatStatus::ok;
};

// The pieces the format set-up writes, applied to the row "ABCD", 42, 3.5, 7.
TEST(RowFormat, ReportLinePieces)
{
    // A NUL item takes a value without showing it: one skips 42, and with the count 3 only the 7
    // is left. The NUL and the digit behind it are separate literals because "\01" would be a
    // single character. A number before Q is a place from the start of the line: 012Q puts 42
    // after twelve characters, 002Q goes back and writes over CD. After a / it counts from the
    // start of that part, as 004Q does before N.
    const std::vector<LineCase> cases = {
        {"one sort column and two display columns", "    (2X,     A4,2X,     (I5,2X, D8.2))X, ",
         "  ABCD     42      3.50", FormatStatus::unusedValues},
        {"title wider than an alphanumeric column: two commas", "    (2X,     A4,,3X,,2X,     (I3))", "  ABCD      42",
         FormatStatus::unusedValues},
        {"blanked gap piece keeps its comma", "(2X,A4,    ,1X,I3,    ,I2)", "  ABCD  42 4", FormatStatus::unusedValues},
        {"a title literal keeps its blanks", "(2X,'UNIT PRICE',1X,A4)", "  UNIT PRICE ABCD",
         FormatStatus::unusedValues},
        {"not-printed value piece",
         "(2X,A4,\0"
         "1 ,2X,F5.1,I3)"s,
         "  ABCD    3.5  7"},
        {"repeated not-printed value piece with a count",
         "(2X,   3(\0"
         "1),I3)"s,
         "    7"},
        {"repeat group with its count in four places", "(A4,   2(I4,1X))", "ABCD  42    4 ",
         FormatStatus::unusedValues},
        {"a group with four blank places runs once", "(A4,    (1X,I3))", "ABCD  42", FormatStatus::unusedValues},
        {"absolute position code", "(2X,A4,012Q,I2)", "  ABCD      42", FormatStatus::unusedValues},
        {"a position back overwrites", "(A4,002Q,'XY')", "ABXY", FormatStatus::unusedValues},
        {"OVER lines end at the mark with a blank", "(2X,'NAME',2X,(A4),'~',/,004Q,'N',(I3),'~',/,2X)",
         "  NAME  ABCD~     N 42~   ", FormatStatus::unusedValues},
        {"packed OVER row-total group", "(2X,    (A4,1X,I3),1(1X,F4.1),'~',/,I2)", "  ABCD  42  3.5~  7"},
        {"values run out before a value item", "(A4,'|',I3,'|',D5.1,'|',I2,'|',I2,'|')", "ABCD| 42|  3.5| 7|"},
        {"text after the closing parenthesis is not read", "(A2)I5,'ZZ'", "AB", FormatStatus::unusedValues},
        {"nH literals and lower-case letters", "(2h->,1x,a4)", "-> ABCD", FormatStatus::unusedValues},
        {"doubled apostrophe", "('O''K',A1)", "O'KA", FormatStatus::unusedValues},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same four values for each format, so the cases differ only in how many they take and
        // in which form.
        Row row;
        row.add(Text{"ABCD"});
        row.add(42);
        row.add(3.5);
        row.add(7);
        const Written w = write(c.format, row.locators());
        EXPECT_EQ(w.line, c.expected);
        EXPECT_EQ(w.result.status, c.status) << formatStatusName(w.result.status);
    }
}

// A row of an ACROSS report: the group count stands in the four places the
// set-up kept for it, and each pass of the group takes the next values.
TEST(RowFormat, AcrossGroupTakesTheNextValuesEachTime)
{
    Row row;
    row.add(Text{"EAST"});
    for (int32_t v : {10, -20, 30})
        row.add(v);
    // The blanks before the 3 belong to its count. The three passes take 10, -20 and 30, each
    // followed by two blanks, which stay in the line. I5 then finds no value and ends the line
    // without a field; as nothing is left over either, the status is ok.
    const Written w = write("    (2X,     A4,2X,   3(I4,2X,),I5)", row.locators());
    EXPECT_EQ(w.line, "  EAST    10   -20    30  ");
    EXPECT_EQ(w.result.status, FormatStatus::ok);
}

TEST(RowFormat, BadTextsAreRefusedWithTheirPosition)
{
    struct Case {
        std::string format;
        FormatStatus status;
        // Counted from 1. A text that ends too early is reported one place behind its end: 4 for
        // "(I3".
        int32_t position;
    };
    // An unclosed literal runs to the end of the text, so ('abc) is reported at 7. E and T items
    // get a status of their own, apart from texts that are simply wrong. In the last case the
    // seventeenth open parenthesis is the one refused, at place 17.
    const std::vector<Case> cases = {
        {"", FormatStatus::malformed, 1},
        {"I3", FormatStatus::malformed, 1},
        {"(I3", FormatStatus::malformed, 4},
        {"('abc)", FormatStatus::malformed, 7},
        {"(3H12)", FormatStatus::malformed, 7},  // the literal takes the ")"
        {"(99999X)", FormatStatus::malformed, 2},
        {"(I0)", FormatStatus::malformed, 3},
        {"(I3,Q)", FormatStatus::malformed, 5},
        {"(\0"
         "2)"s,
         FormatStatus::malformed, 3},
        {"(A3,K5)", FormatStatus::malformed, 5},
        {"(D5.7)", FormatStatus::malformed, 5},
        {"(E10.2)", FormatStatus::unsupported, 2},
        {"(1X,T10,I2)", FormatStatus::unsupported, 5},
        {std::string(17, '(') + "I1" + std::string(17, ')'), FormatStatus::malformed, 17},
    };
    Row row;
    row.add(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // The fill must survive whole: a refused text writes nothing, not even the pieces before
        // the bad place, such as the 1X in front of T10.
        std::string target(20, '#');
        const FormatResult r = rtFormatRow(c.format, row.locators(), target);
        EXPECT_EQ(r.status, c.status) << formatStatusName(r.status);
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(r.length, 0);
        EXPECT_EQ(target, std::string(20, '#'));
    }
}

TEST(RowFormat, RunawayRepeatsAndShortTargetsEnd)
{
    Row row;
    row.add(5);
    // Nested repeats of nothing stop on the work budget, not after 32767^3 passes.
    EXPECT_EQ(write("(32767(32767(32767())))", row.locators()).result.status, FormatStatus::malformed);
    // A line longer than its target keeps what fits.
    const Written w = write("(32767(32767(10X)))", row.locators(), 30);
    // The status tells a cut line from a complete one, and the length stays within the 30 places
    // given.
    EXPECT_EQ(w.result.status, FormatStatus::targetFull);
    EXPECT_EQ(w.line, std::string(30, ' '));
    // A present value outside the arena ends the line before it.
    const std::vector<ValueLocator> stray = {withTag(123, 1, 4)};
    const Written s = write("('A=',I3,'.')", stray);
    EXPECT_EQ(s.result.status, FormatStatus::wrongValue);
    // The literal before the bad value is kept, while neither the field nor the point behind it is
    // written.
    EXPECT_EQ(s.line, "A=");
}

TEST(RowFormat, FieldDescriptorsNameEachWrittenField)
{
    Row row;
    // A negative number, so that the brackets are really used in the field described.
    row.add(-12);
    row.add(Text{"XY"});
    std::string target(40, ' ');
    std::array<FieldDescriptor, 8> fields{};
    // Set by the call to the number of descriptors filled in, which may be fewer than the array
    // has room for.
    int32_t count = 0;
    const FormatResult r = rtFormatRow("(2X,'AB',I6B,1X,A2,D7.2M)", row.locators(), target, fields, count);
    EXPECT_EQ(r.status, FormatStatus::ok);  // the line ends before D7.2M, no value left
    // The literal, I6B and A2. The gaps of 2X and 1X move the next start but get no descriptor,
    // and D7.2M was not written.
    ASSERT_EQ(count, 3);
    // Starts count from 0: two blanks put the literal at 2, its two characters put the number at
    // 4, and six more places and a gap put the text at 11.
    EXPECT_EQ(fields[0].start, 2);
    EXPECT_EQ(fields[0].length, 2);
    EXPECT_EQ(fields[0].kind, kFieldKindLiteral);
    EXPECT_EQ(fields[0].flags, kFieldLiteral);
    EXPECT_EQ(fields[1].start, 4);
    EXPECT_EQ(fields[1].length, 6);
    EXPECT_EQ(fields[1].kind, 1);
    EXPECT_EQ(fields[1].editFlags, kEditBracket);
    EXPECT_EQ(fields[2].start, 11);
    EXPECT_EQ(fields[2].kind, 6);
    // The flag goes to the last field written, not to the last one in the format text.
    EXPECT_EQ(fields[2].flags, kFieldLast);
    // Fewer places than fields: as many as fit.
    std::array<FieldDescriptor, 1> one{};
    rtFormatRow("(2X,'AB',I6B,1X,A2)", row.locators(), target, one, count);
    EXPECT_EQ(count, 1);
    // With room for one descriptor, the one that was kept carries the last flag in addition to its
    // own.
    EXPECT_EQ(one[0].flags, kFieldLiteral | kFieldLast);
}

// The prepared image in a pool block gives the same lines as the text for
// every row it is applied to.
TEST(RowFormatImage, PreparedOnceAppliedToEveryRow)
{
    // Has what preparing must carry over from the text: a group, a double comma, edit options, a
    // literal and a / into a second part of the line.
    const std::string format = "    (2X,     A4,2X,     (I5,,2X, D9.2C,2X,'~',/,F6.2))";
    PoolOffset offset = 0;
    std::byte* image = rtPoolTake(kFormatImageBytes, offset);
    ASSERT_NE(image, nullptr);
    // The span covers just the piece taken from the pool, so the image has to stay inside it.
    const std::span<std::byte> bytes(image, kFormatImageBytes);
    const FormatResult prepared = rtFormatPrepare(2, format, bytes);
    ASSERT_EQ(prepared.status, FormatStatus::ok);
    // For a prepared image the length is the size of the image, not of a line.
    EXPECT_GT(prepared.length, 0);
    struct Rows {
        const char* name;
        int32_t count;
        double amount;
        double pct;
    };
    // Longer, negative and zero values follow one another on the same image, so anything a row
    // left behind in it would show in the next.
    for (const Rows& r : {Rows{"WEST", 3, 1234.5, 12.5}, Rows{"EAST", -40, -0.5, 100.0}, Rows{"NONE", 0, 0, 0}}) {
        SCOPED_TRACE(r.name);
        Row row;
        row.add(Text{r.name});
        row.add(r.count);
        row.add(r.amount);
        row.add(r.pct);
        std::string a(100, ' ');
        std::string b(100, ' ');
        const FormatResult fromImage = rtFormatApply(bytes, row.locators(), a);
        const FormatResult fromText = rtFormatRow(format, row.locators(), b);
        EXPECT_EQ(fromImage.status, FormatStatus::ok);
        EXPECT_EQ(fromImage.length, fromText.length);
        // Compares all 100 places and not only the written ones. Both targets started as blanks,
        // so a write behind the line's end on one side would be seen.
        EXPECT_EQ(a, b);
    }
    // Size and offset must be those of the take above.
    rtPoolFree(kFormatImageBytes, offset);
}

TEST(RowFormatImage, RefusesWhatItCannotHoldOrDidNotMake)
{
    // Too few bytes for a literal of 14 characters and the four other items.
    std::vector<std::byte> small(24);
    const FormatResult tooBig = rtFormatPrepare(2, "(2X,'A LONG LITERAL',I3,I4)", small);
    EXPECT_EQ(tooBig.status, FormatStatus::targetFull);
    std::string target(10, ' ');
    const std::vector<ValueLocator> none;
    // After a preparation that did not fit, the area must not pass for an image.
    EXPECT_EQ(rtFormatApply(small, none, target).status, FormatStatus::malformed);

    std::vector<std::byte> image(kFormatImageBytes);
    EXPECT_EQ(rtFormatPrepare(1, "(I3)", image).status, FormatStatus::unsupported);
    // The text ends where an item is expected, so the position is one behind its four characters.
    const FormatResult bad = rtFormatPrepare(2, "(I3,", image);
    EXPECT_EQ(bad.status, FormatStatus::malformed);
    EXPECT_EQ(bad.position, 5);
    // The I3 before the error was good, yet no partly prepared image may be applied.
    EXPECT_EQ(rtFormatApply(image, none, target).status, FormatStatus::malformed);

    // A literal whose place was changed after preparing is refused, not read past the image.
    ASSERT_EQ(rtFormatPrepare(2, "('AB')", image).status, FormatStatus::ok);
    // The index depends on how the image is laid out: byte 14 belongs to the place noted for the
    // literal, and 0xFF moves that place out of range. If the layout changes, this index has to
    // change with it, or the test would alter some other part.
    image[8 + 6] = std::byte{0xFF};
    EXPECT_EQ(rtFormatApply(image, none, target).status, FormatStatus::malformed);
}

}  // namespace
}  // namespace zolva::engine
