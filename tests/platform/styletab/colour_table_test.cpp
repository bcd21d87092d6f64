// The style library's colour table: names to numbers and numbers to RGB.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/styletab/colour_table.h"

namespace zolva::styletab {
namespace {

// Trailing blanks and case are ignored, but a leading blank makes the name unknown. Colours hold
// red in the lowest byte, so RED is 0x0000FF and AQUA, green with blue, is 0xFFFF00.
TEST(ColourTableTest, NamesLookUpWithoutCaseOrTrailingBlanks)
{
    struct Case {
        std::string name;
        int32_t rgb;  // -2: unknown
    } cases[] = {
        {"BLACK", 0x000000},
        {"RED                      ", 0x0000FF},
        {"white", 0xFFFFFF},
        {"Navy Blue", 0x8E2323},
        {"AQUA", 0xFFFF00},
        {"CHARTREUSE", -2},
        {"", -2},
        {"RED BLUE", -2},
        {" RED", -2},
    };
    for (const auto& c : cases) {
        const int16_t number = COLORTABLELKP(c.name);
        if (c.rgb == -2) {
            EXPECT_EQ(number, 0) << c.name;
        } else {
            ASSERT_GT(number, 0) << c.name;
            // The look-up counts from 1 to keep 0 for unknown names, while the RGB table counts
            // from 0, hence the minus one.
            EXPECT_EQ(GETRGBFROMINDEX(static_cast<int16_t>(number - 1)), c.rgb) << c.name;
        }
    }
}

TEST(ColourTableTest, EverySeventyFourNamesItsOwnNumber)
{
    std::set<int16_t> numbers;
    for (int16_t i = 0; i < kColourCount; ++i) {
        const std::string name(colourName(i));
        ASSERT_FALSE(name.empty());
        // A name listed twice could not give both its numbers, so it would fail here.
        EXPECT_EQ(COLORTABLELKP(name), i + 1) << name;
        numbers.insert(COLORTABLELKP(name));
        EXPECT_GE(GETRGBFROMINDEX(i), 0);
    }
    EXPECT_EQ(numbers.size(), 74u);
    // One step outside either end gives -1, not a colour.
    EXPECT_EQ(GETRGBFROMINDEX(-1), -1);
    EXPECT_EQ(GETRGBFROMINDEX(kColourCount), -1);
    EXPECT_TRUE(colourName(kColourCount).empty());
}

}  // namespace
}  // namespace zolva::styletab
