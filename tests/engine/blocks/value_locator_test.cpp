// Value locators: the marks, the type-and-length tag and the offset each keep
// their own bits, so setting one never changes another.
#include <gtest/gtest.h>

#include <string>

#include "engine/blocks/value_locator.h"

namespace zolva::engine {
namespace {

TEST(ValueLocator, MarksTagAndOffsetAreIndependent)
{
    const ArenaOffset place = 0x7ABCDE;
    ValueLocator loc = makeLocator(place);
    ASSERT_NE(loc, 0);
    for (int length = 0; length <= 7; ++length) {
        for (int type : {1, 2, 3, 4, 5, 6, 8}) {
            SCOPED_TRACE("type " + std::to_string(type) + " length " + std::to_string(length));
            ValueLocator v = withTag(loc, type, length);
            v = withMark(v, kLocatorRepeat);
            v = withMark(v, kLocatorOrder);
            // A tag with a length of 4 or more must not read as "show missing".
            EXPECT_FALSE(hasMark(v, kLocatorShowMissing));
            v = withMark(v, kLocatorShowMissing);
            EXPECT_EQ(locatorPlace(v), place);
            EXPECT_EQ(locatorTagLength(v), length);
            EXPECT_EQ(locatorTagTypeCode(v), locatorTypeCode(type));
            EXPECT_TRUE(hasMark(v, kLocatorRepeat));
            EXPECT_FALSE(hasMark(v, kLocatorNotPresent));
            EXPECT_TRUE(hasMark(v, kLocatorOrder));
            EXPECT_TRUE(hasMark(v, kLocatorShowMissing));
            v = withMark(v, kLocatorShowMissing, false);
            EXPECT_FALSE(hasMark(v, kLocatorShowMissing));
            EXPECT_EQ(locatorTagLength(v), length);
        }
    }
}

TEST(ValueLocator, TheMarksAreTheEngineBitsOfTheTopByte)
{
    // Engine bits count from the high bit of the first byte of the
    // little-endian int32, so bits 25, 26 and 27 are the top byte's high bits.
    EXPECT_EQ(kLocatorRepeat, 0x80000000u);
    EXPECT_EQ(kLocatorNotPresent, 0x40000000u);
    EXPECT_EQ(kLocatorOrder, 0x20000000u);
    EXPECT_EQ(kLocatorTagMask & kLocatorShowMissing, 0u);
    EXPECT_EQ(kLocatorOffsetMask & kLocatorShowMissing, 0u);
}

TEST(ValueLocator, TaggerCodesAndLengthLimit)
{
    struct Case {
        int dataType;
        int length;
        uint32_t topByte;
    };
    const Case cases[] = {
        {1, 4, 0 + 16}, {2, 4, 2 + 16},  {3, 8, 1 + 28}, {4, 8, 0 + 28},
        {5, 3, 0 + 12}, {6, 12, 3 + 28}, {8, 2, 1 + 8},  {7, 1, 0 + 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.dataType));
        EXPECT_EQ(locatorTag(c.dataType, c.length) >> 24, c.topByte);
    }
    // Tagging again replaces the tag; it does not add up.
    const ValueLocator once = withTag(makeLocator(0x10000), 6, 7);
    EXPECT_EQ(withTag(once, 6, 7), once);
    EXPECT_EQ(locatorTagTypeCode(withTag(once, 2, 1)), 2);
    EXPECT_EQ(locatorTagLength(withTag(once, 2, 1)), 1);
}

TEST(ValueLocator, PlacesOutsideTheWindowHaveNoLocator)
{
    EXPECT_EQ(makeLocator(0), 0);
    EXPECT_EQ(makeLocator(Arena::kFirstPlace - 1), 0);
    EXPECT_EQ(makeLocator(kLocatorWindowBytes), 0);
    EXPECT_EQ(makeLocator(-8), 0);
    EXPECT_EQ(makeLocator(kLocatorWindowBytes - 1), kLocatorWindowBytes - 1);
    // Repointing keeps the marks and tag, and refuses a place outside.
    const ValueLocator marked = withMark(withTag(makeLocator(0x20000), 6, 5), kLocatorNotPresent);
    const ValueLocator moved = repointLocator(marked, 0x30000);
    EXPECT_EQ(locatorPlace(moved), 0x30000);
    EXPECT_TRUE(hasMark(moved, kLocatorNotPresent));
    EXPECT_EQ(locatorTagLength(moved), 5);
    EXPECT_EQ(repointLocator(marked, kLocatorWindowBytes), 0);
}

}  // namespace
}  // namespace zolva::engine
