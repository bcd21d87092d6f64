// Tests of the data-description services: path masks of a segment hierarchy, the lowest
// segments of a set, the segments referenced fields need, member lists and chain pointers.
#include "platform/engine/data_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/segtab.h"

namespace zolva::engine {
namespace {

using Set = std::array<std::byte, 8>;

Set setOf(std::initializer_list<int32_t> segments)
{
    Set set{};
    for (const int32_t s : segments)
        changeBit(set, s, true);
    return set;
}

std::vector<int32_t> membersOf(std::span<const std::byte> set)
{
    std::vector<int32_t> out;
    for (int32_t s = 1; s <= 64; ++s)
        if (testBit(set, s))
            out.push_back(s);
    return out;
}

std::vector<int32_t> listOf(std::span<const std::byte> list, int32_t count)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < count; ++i) {
        int16_t word = 0;
        std::memcpy(&word, list.data() + 2 * i, 2);
        out.push_back(word);
    }
    return out;
}

// A hierarchy of segments given by their parents (0 = a root).
void describeSegments(std::initializer_list<int16_t> parents)
{
    auto segtab = engineBlock<SEGTAB>();
    segtab.clear();
    segtab.setSegmentCount(static_cast<int32_t>(parents.size()));
    int32_t s = 1;
    for (const int16_t parent : parents)
        segtab.segment(s++).setParent(parent);
}

class DataPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        //   1          6
        //   +- 2       +- 7
        //   |  +- 3
        //   |  +- 4
        //   +- 5
        describeSegments({0, 1, 2, 2, 1, 0, 6});
    }
};

TEST_F(DataPathsTest, PathMasksRunFromEachSegmentToItsRoot)
{
    std::array<std::byte, 8 * 64> masks{};
    masks.fill(std::byte{0x5A});
    ASSERT_EQ(RPGEN(masks), 7);
    const std::vector<std::vector<int32_t>> expected = {{1}, {1, 2}, {1, 2, 3}, {1, 2, 4}, {1, 5}, {6}, {6, 7}};
    for (size_t s = 0; s < expected.size(); ++s)
        EXPECT_EQ(membersOf(std::span(masks).subspan(8 * s, 8)), expected[s]) << "segment " << s + 1;
    // Beyond the segments RPGEN writes nothing.
    EXPECT_EQ(masks[8 * 7], std::byte{0x5A});
}

TEST_F(DataPathsTest, PathMasksSurviveBrokenParentLinks)
{
    // 2 and 3 are each other's parent; 4 names a parent beyond the table.
    describeSegments({0, 3, 2, 9});
    std::array<std::byte, 8 * 4> masks{};
    ASSERT_EQ(RPGEN(masks), 4);
    EXPECT_EQ(membersOf(std::span(masks).subspan(8, 8)), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(membersOf(std::span(masks).subspan(16, 8)), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(membersOf(std::span(masks).subspan(24, 8)), (std::vector<int32_t>{4}));

    // An area for fewer masks takes as many as fit.
    std::array<std::byte, 12> small{};
    EXPECT_EQ(RPGEN(small), 1);
}

TEST_F(DataPathsTest, LowestSegmentsOfASet)
{
    struct Case {
        const char* name;
        Set set;
        std::vector<int32_t> lowest;
        std::vector<int32_t> path;
    };
    const std::vector<Case> cases = {
        {"empty set", setOf({}), {}, {}},
        {"one root", setOf({1}), {1}, {1}},
        {"a segment and its parent", setOf({1, 2}), {2}, {1, 2}},
        {"a segment without its parents", setOf({3}), {3}, {1, 2, 3}},
        {"one path with a gap", setOf({1, 3}), {3}, {1, 2, 3}},
        {"two branches under one parent", setOf({3, 4}), {3, 4}, {1, 2, 3, 4}},
        {"branches at different depths", setOf({2, 3, 5}), {3, 5}, {1, 2, 3, 5}},
        {"two roots", setOf({1, 7}), {1, 7}, {1, 6, 7}},
        {"a segment beyond the table", setOf({2, 9}), {2, 9}, {1, 2, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::byte, 128> list{};
        Set path{};
        const int32_t count = STREE(c.set, list, path);
        EXPECT_EQ(listOf(list, count), c.lowest);
        EXPECT_EQ(membersOf(path), c.path);
        // The answer is the same without the path bits.
        EXPECT_EQ(STREE(c.set, list), count);
    }
}

TEST_F(DataPathsTest, SegmentsTheReferencedFieldsNeed)
{
    auto fldtab = engineBlock<FLDTAB>();
    fldtab.clear();
    // Fields 1-7 lie in segments 1, 2, 3, 4, 5, 0 (none) and 70 (out of range).
    const std::array<int16_t, 7> segments{1, 2, 3, 4, 5, 0, 70};
    fldtab.setFieldCount(static_cast<int32_t>(segments.size()));
    for (size_t f = 0; f < segments.size(); ++f)
        fldtab.field(static_cast<int32_t>(f + 1)).setSegment(segments[f]);
    std::array<std::byte, 8 * 64> masks{};
    RPGEN(masks);

    struct Case {
        const char* name;
        std::vector<int32_t> referenced;
        std::vector<int32_t> lowest;
    };
    const std::vector<Case> cases = {
        {"nothing referenced", {}, {}},     {"fields without a segment", {6, 7}, {}}, {"root and child", {1, 2}, {2}},
        {"a deeper field alone", {3}, {3}}, {"two branches", {1, 3, 5}, {3, 5}},      {"siblings", {3, 4, 6}, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::byte, 16> referenced{};
        for (const int32_t f : c.referenced)
            changeBit(referenced, f, true);
        std::array<std::byte, 128> list{};
        int32_t count = -1;
        FTREE(referenced, masks, count, list);
        EXPECT_EQ(listOf(list, count), c.lowest);
    }
}

TEST_F(DataPathsTest, MembersAreListedFromTheRootDown)
{
    // Renumbered so that a parent comes after its child: 3 is the root, 1 its child, 2 below 1.
    describeSegments({3, 1, 0});
    struct Case {
        const char* name;
        Set set;
        std::vector<int32_t> members;
    };
    const std::vector<Case> cases = {
        {"empty", setOf({}), {}},
        {"a whole path", setOf({1, 2, 3}), {3, 1, 2}},
        {"part of a path", setOf({2, 3}), {3, 2}},
        {"with a segment beyond the table", setOf({2, 40}), {40, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::byte, 128> list{};
        const int32_t count = PTOL(c.set, list);
        EXPECT_EQ(listOf(list, count), c.members);
    }
}

TEST_F(DataPathsTest, ListsStopAtTheEndOfTheirArea)
{
    std::array<std::byte, 2> list{};
    // Three lowest segments, room for one word: the count is still the whole answer.
    EXPECT_EQ(STREE(setOf({3, 4, 5}), list), 3);
    EXPECT_EQ(listOf(list, 1), (std::vector<int32_t>{3}));
    EXPECT_EQ(PTOL(setOf({1, 2}), list), 2);
    EXPECT_EQ(listOf(list, 1), (std::vector<int32_t>{1}));
}

TEST(ChainPointersTest, PointersAreSetAndClearedInsideTheRecord)
{
    // Pointers 2 and 4 fill the record's two link units; the value after them stays.
    std::array<std::byte, 16> record{};
    record.fill(std::byte{0xFF});
    NPOINT(record, 2, 0, 0);
    NPOINT(record, 4, 17, 3);
    NPOINT(record, 9, 1, 1);  // beyond the record: nothing
    NPOINT(record, 1, 1, 1);  // no such pointer: nothing
    NPOINT(record, 0, 1, 1);
    const std::array<int16_t, 8> expected{0, 0, 17, 3, -1, -1, -1, -1};
    for (size_t i = 0; i < expected.size(); ++i) {
        int16_t word = 0;
        std::memcpy(&word, record.data() + 2 * i, 2);
        EXPECT_EQ(word, expected[i]) << "word " << i;
    }

    std::array<std::byte, 8> header{};
    INITRK(header, 5, 4, 1);
    int32_t back = 0, used = 0;
    std::memcpy(&back, header.data(), 4);
    std::memcpy(&used, header.data() + 4, 4);
    EXPECT_EQ(back, 4);
    EXPECT_EQ(used, 1);
}

}  // namespace
}  // namespace zolva::engine
