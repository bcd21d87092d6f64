// The engine arena: offsets and places convert both ways inside it, and any
// offset or range outside it is refused rather than reaching memory.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "engine/blocks/arena.h"

namespace zolva::engine {
namespace {

TEST(Arena, OffsetsAndPlacesRoundTrip)
{
    ASSERT_TRUE(engineArena().valid());
    const int32_t size = engineArena().size();
    for (ArenaOffset offset : {Arena::kFirstPlace, Arena::kFirstPlace + 1, 1 << 20, size - 1}) {
        SCOPED_TRACE(offset);
        std::byte* place = arenaBytes(offset, 1);
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(rtLoc(place), offset);
    }
    // Differences of answers are lengths.
    std::byte* a = arenaBytes(100000, 64);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(rtLoc(a + 64) - rtLoc(a), 64);
}

TEST(Arena, RangesOutsideTheArenaAreRefused)
{
    const int32_t size = engineArena().size();
    struct Case {
        std::string name;
        ArenaOffset offset;
        int32_t length;
    };
    const Case cases[] = {
        {"offset 0 means none", 0, 1},
        {"inside the unused first page", 8, 4},
        {"just below the first place", Arena::kFirstPlace - 1, 1},
        {"negative offset", -4, 4},
        {"at the end", size, 1},
        {"runs past the end", size - 2, 4},
        {"negative length", Arena::kFirstPlace, -1},
        {"largest offset", INT32_MAX, 1},
        {"largest length", Arena::kFirstPlace, INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(arenaBytes(c.offset, c.length), nullptr);
    }
    // The last byte itself is a place.
    EXPECT_NE(arenaBytes(size - 4, 4), nullptr);
}

TEST(Arena, PlacesOutsideTheArenaHaveNoOffset)
{
    int onTheStack = 0;
    EXPECT_EQ(rtLoc(&onTheStack), 0);
    EXPECT_EQ(rtLoc(nullptr), 0);
    EXPECT_EQ(rtLoc(engineArena().base()), 0);  // the unused first page
    EXPECT_EQ(rtLoc(engineArena().base() + engineArena().size()), 0);
}

TEST(Arena, TypedPlacesAreCheckedForRangeAndAlignment)
{
    EXPECT_NE(arenaPlace<int32_t>(Arena::kFirstPlace, 4), nullptr);
    EXPECT_EQ(arenaPlace<int32_t>(Arena::kFirstPlace + 2), nullptr);  // misaligned
    EXPECT_EQ(arenaPlace<int32_t>(engineArena().size() - 4, 2), nullptr);
    EXPECT_EQ(arenaPlace<int32_t>(Arena::kFirstPlace, 0), nullptr);
    EXPECT_EQ(arenaPlace<double>(Arena::kFirstPlace, INT32_MAX), nullptr);
}

TEST(Arena, AnotherArenaIsAPlaceOfItsOwn)
{
    Arena other;
    ASSERT_TRUE(other.valid());
    std::byte* place = other.bytesAt(Arena::kFirstPlace, 8);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(other.offsetOf(place), Arena::kFirstPlace);
    EXPECT_EQ(rtLoc(place), 0);  // not a place of the engine's arena
}

}  // namespace
}  // namespace zolva::engine
