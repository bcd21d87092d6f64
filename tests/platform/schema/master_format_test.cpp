// Tests of the USAGE and ACTUAL format check: what it reads from good texts, where it stops on bad ones.
#include "platform/schema/master_format.h"

#include <gtest/gtest.h>

namespace zolva::schema {
namespace {

TEST(MasterFormat, ReadsGoodUsageTexts)
{
    struct Case {
        const char* text;
        char type;
        int width;
        int decimals;
        const char* options;
        const char* date;
    };
    // A date goes with a width equal to its digits, YY counting four and the other letters two:
    // YYMD needs 4+2+2 = 8, YYM 6, YM 4.
    const Case cases[] = {
        {"A10", 'A', 10, 0, "", ""},       {"a8", 'A', 8, 0, "", ""},
        {"I5", 'I', 5, 0, "", ""},         {"I5S", 'I', 5, 0, "S", ""},
        {"I8C", 'I', 8, 0, "C", ""},       {"D12.2C", 'D', 12, 2, "C", ""},
        {"D12.2CM", 'D', 12, 2, "CM", ""}, {"F8.3", 'F', 8, 3, "", ""},
        {"P15.2B", 'P', 15, 2, "B", ""},   {"I8YYMD", 'I', 8, 0, "", "YYMD"},
        {"i6mdy", 'I', 6, 0, "", "MDY"},   {"A8YYMD", 'A', 8, 0, "", "YYMD"},
        {"I4YM", 'I', 4, 0, "", "YM"},     {"I6YYM", 'I', 6, 0, "", "YYM"},
        {"I5M", 'I', 5, 0, "M", ""},  // one component is no date: M is the currency option
        {"A4095", 'A', 4095, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto check = checkUsage(c.text);
        ASSERT_TRUE(check.ok) << check.error;
        EXPECT_EQ(check.info.type, c.type);
        EXPECT_EQ(check.info.width, c.width);
        EXPECT_EQ(check.info.decimals, c.decimals);
        EXPECT_EQ(check.info.editOptions, c.options);
        EXPECT_EQ(check.info.dateFormat, c.date);
    }
}

// Offsets count from 0 and point to where the faulty part starts, so a bad width is reported at 1
// and the second C of D12.2CC at 6.
TEST(MasterFormat, RefusesBadUsageTextsAtTheOffendingCharacter)
{
    struct Case {
        const char* text;
        std::size_t offset;
        const char* error;
    };
    // The widest width depends on the type: 4095 for A, 11 for I, 33 for D. The twenty-digit width
    // does not fit a 64-bit integer and must still give the range error, not a wrapped number.
    const Case cases[] = {
        {"", 0, "FORMAT IS EMPTY"},
        {"Q5", 0, "UNKNOWN TYPE Q"},
        {"Z5", 0, "UNKNOWN TYPE Z"},  // zoned is a stored form only
        {"A", 1, "WIDTH MISSING"},
        {"A0", 1, "WIDTH MUST BE 1 TO 4095"},
        {"A4096", 1, "WIDTH MUST BE 1 TO 4095"},
        {"I12", 1, "WIDTH MUST BE 1 TO 11"},
        {"D99999999999999999999", 1, "WIDTH MUST BE 1 TO 33"},
        {"D12.", 4, "DECIMALS MISSING AFTER POINT"},
        {"D12.X", 4, "DECIMALS MISSING AFTER POINT"},
        {"A10.2", 3, "NO DECIMALS IN A FORMAT"},
        {"I5.1", 2, "NO DECIMALS IN I FORMAT"},
        {"D4.4", 3, "DECIMALS MUST BE FEWER THAN THE WIDTH"},
        {"D12.2Q", 5, "INVALID EDIT OPTION Q"},
        {"D12.2CC", 6, "REPEATED EDIT OPTION C"},
        {"A10C", 3, "NO EDIT OPTIONS IN A FORMAT"},
        {"I6YYMD", 1, "DATE FORMAT YYMD NEEDS WIDTH 8"},
        {"D12 .2", 3, "INVALID EDIT OPTION X'20'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto check = checkUsage(c.text);
        EXPECT_FALSE(check.ok);
        EXPECT_EQ(check.errorOffset, c.offset);
        EXPECT_EQ(check.error, c.error);
    }
}

TEST(MasterFormat, ActualTextsHaveTheirStoredForms)
{
    struct Case {
        const char* text;
        bool ok;
        char type;
        int width;
        int decimals;
    };
    const Case cases[] = {
        {"A5", true, 'A', 5, 0},    {"Z8.2", true, 'Z', 8, 2}, {"I4", true, 'I', 4, 0},   {"I2", true, 'I', 2, 0},
        {"F4", true, 'F', 4, 0},    {"D8", true, 'D', 8, 0},   {"P8.2", true, 'P', 8, 2}, {"I3", false, 0, 0, 0},
        {"D12.2", false, 0, 0, 0},  {"F8", false, 0, 0, 0},    {"A5C", false, 0, 0, 0},   {"P17", false, 0, 0, 0},
        {"A8YYMD", false, 0, 0, 0}, {"Z32", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto check = checkActual(c.text);
        EXPECT_EQ(check.ok, c.ok) << check.error;
        // The parts count only when the text was both expected and found to be good; a wrong
        // verdict is already reported above.
        if (!c.ok || !check.ok)
            continue;
        EXPECT_EQ(check.info.type, c.type);
        EXPECT_EQ(check.info.width, c.width);
        EXPECT_EQ(check.info.decimals, c.decimals);
    }
}

}  // namespace
}  // namespace zolva::schema
