// Tests of the sort's collating sequence: the table CMPSET installs and the comparison CMPEXIT.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <string>

extern "C" {
// The comparison works with the table of the latest CMPSET call, so each test installs its own
// table before it compares.
void CMPSET(const uint8_t* table);
int32_t CMPEXIT(const uint8_t* left, const uint8_t* right, const int32_t* count);
}

namespace {

std::array<uint8_t, 256> identityTable()
{
    std::array<uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
    return table;
}

// The count comes from the left key alone, so the right key has to be at least as long; the
// callers here pass keys of equal length.
int32_t compare(const std::string& left, const std::string& right)
{
    const int32_t count = static_cast<int32_t>(left.size());
    return CMPEXIT(reinterpret_cast<const uint8_t*>(left.data()), reinterpret_cast<const uint8_t*>(right.data()),
                   &count);
}

TEST(CollatingSequence, KeysCompareByTheirWeights)
{
    auto table = identityTable();
    // Lower-case letters weigh as their upper-case ones.
    for (int c = 'a'; c <= 'z'; ++c)
        table[static_cast<size_t>(c)] = static_cast<uint8_t>(std::toupper(c));
    CMPSET(table.data());

    struct Case {
        std::string left, right;
        int32_t order;
    };
    // The expected orders are exactly -1, 0 and 1. "\xff" above "\x01" needs unsigned bytes, since
    // a signed 0xff would be -1. "A B" sorts before "A-B" because the blank (0x20) weighs less
    // than the hyphen (0x2d).
    const Case cases[] = {
        {"abc", "ABC", 0}, {"ABC", "abd", -1},  {"abd", "ABC", 1},
        {"ABC", "ABC", 0}, {"\xff", "\x01", 1}, {"A B", "A-B", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare(c.left, c.right), c.order) << c.left << " against " << c.right;
}

TEST(CollatingSequence, IdenticalKeysAreEqualWhateverTheTable)
{
    // A table of zero weights makes every pair of bytes equal, and identical keys are equal
    // before it is consulted.
    const std::array<uint8_t, 256> zeros{};
    CMPSET(zeros.data());
    EXPECT_EQ(compare("SMITH", "SMITH"), 0);
    EXPECT_EQ(compare("SMITH", "JONES"), 0);

    const auto identity = identityTable();
    CMPSET(identity.data());
    // With identity weights the first byte decides: 'S' (0x53) is above 'J' (0x4a).
    EXPECT_EQ(compare("SMITH", "JONES"), 1);
}

TEST(CollatingSequence, OnlyTheCountIsCompared)
{
    const auto identity = identityTable();
    CMPSET(identity.data());
    const std::string left = "ABCX";
    const std::string right = "ABCY";
    // The keys differ only in their fourth byte, so a count of 3 must stop before it, and a count
    // of 0 makes the keys equal.
    const int32_t three = 3;
    const int32_t none = 0;
    const auto* l = reinterpret_cast<const uint8_t*>(left.data());
    const auto* r = reinterpret_cast<const uint8_t*>(right.data());
    EXPECT_EQ(CMPEXIT(l, r, &three), 0);
    EXPECT_EQ(CMPEXIT(l, r, &none), 0);
}

}  // namespace
