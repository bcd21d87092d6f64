// Tests of the global atom table.
#include "platform/win/atoms.h"

#include <gtest/gtest.h>

#include <string>

namespace zolva::win {
namespace {

// The table is shared by the whole test program: every test uses its own names.

TEST(Atoms, AddFindAndNameWithoutRegardToCase)
{
    const ATOM atom = GlobalAddAtom("Sales.Region");
    ASSERT_NE(atom, 0);
    // Numbers below kMaxIntAtom belong to integer atoms such as #123.
    EXPECT_GE(atom, kMaxIntAtom);
    EXPECT_EQ(GlobalFindAtom("SALES.REGION"), atom);
    EXPECT_EQ(GlobalAddAtom("sales.region"), atom);
    // The first spelling is the one kept.
    EXPECT_EQ(GlobalGetAtomName(atom), "Sales.Region");
    // Two adds made two references, so the first delete keeps the atom and the second removes it;
    // both return 0 for success.
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalFindAtom("Sales.Region"), 0);
}

TEST(Atoms, TheLastReferenceRemovesTheAtom)
{
    const ATOM atom = GlobalAddAtom("Counted");
    ASSERT_NE(atom, 0);
    ASSERT_EQ(GlobalAddAtom("COUNTED"), atom);
    ASSERT_EQ(GlobalAddAtom("counted"), atom);
    // Takes the count from 3 to 1; the name must still be found after each step.
    for (int reference = 3; reference > 1; --reference) {
        EXPECT_EQ(GlobalDeleteAtom(atom), 0) << reference;
        EXPECT_EQ(GlobalFindAtom("Counted"), atom) << reference;
    }
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalFindAtom("Counted"), 0);
    EXPECT_EQ(GlobalGetAtomName(atom), "");
    // A failed delete returns the atom it was given, where success returns 0.
    EXPECT_EQ(GlobalDeleteAtom(atom), atom) << "a deleted atom is unknown";
}

TEST(Atoms, DistinctNamesGetDistinctAtoms)
{
    const ATOM first = GlobalAddAtom("Distinct one");
    const ATOM second = GlobalAddAtom("Distinct two");
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(GlobalGetAtomName(second), "Distinct two");
    // The table outlives the test, so the references are given back.
    GlobalDeleteAtom(first);
    GlobalDeleteAtom(second);
}

TEST(Atoms, IntegerAtoms)
{
    struct Case {
        const char* name;
        ATOM atom;
    };
    // Leading zeros do not count, so #0049151 is 49151, the highest integer atom. Zero and 49152
    // lie just outside the range, and a number with too many digits must be refused, not wrapped
    // into it.
    const Case cases[] = {
        {"#1", 1}, {"#123", 123}, {"#0049151", 49151}, {"#0", 0}, {"#49152", 0}, {"#99999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GlobalAddAtom(c.name), c.atom) << c.name;
        EXPECT_EQ(GlobalFindAtom(c.name), c.atom) << c.name;
    }
    EXPECT_EQ(GlobalGetAtomName(123), "#123");
    EXPECT_EQ(GlobalDeleteAtom(123), 0);
    EXPECT_EQ(GlobalFindAtom("#123"), 123) << "integer atoms are never removed";

    // Not all digits: an ordinary string atom.
    const ATOM text = GlobalAddAtom("#12a");
    EXPECT_GE(text, kMaxIntAtom);
    EXPECT_EQ(GlobalGetAtomName(text), "#12a");
    GlobalDeleteAtom(text);
}

TEST(Atoms, RefusedNames)
{
    EXPECT_EQ(GlobalAddAtom(""), 0);
    EXPECT_EQ(GlobalFindAtom(""), 0);
    // A name of exactly kMaxAtomName characters is accepted; one more is refused.
    const std::string longest(kMaxAtomName, 'L');
    const ATOM atom = GlobalAddAtom(longest);
    EXPECT_NE(atom, 0);
    EXPECT_EQ(GlobalGetAtomName(atom), longest);
    GlobalDeleteAtom(atom);
    EXPECT_EQ(GlobalAddAtom(longest + "L"), 0);
    EXPECT_EQ(GlobalFindAtom(longest + "L"), 0);
}

TEST(Atoms, NameIntoABufferFollowsTheWindowsConventions)
{
    const ATOM atom = GlobalAddAtom("Buffered");
    ASSERT_NE(atom, 0);
    char buffer[16];
    // The result counts the characters without the terminator. With room for 5, four characters
    // and the terminator fit.
    EXPECT_EQ(GlobalGetAtomName(atom, buffer, sizeof buffer), 8u);
    EXPECT_STREQ(buffer, "Buffered");
    EXPECT_EQ(GlobalGetAtomName(atom, buffer, 5), 4u) << "cut to the room, terminated";
    EXPECT_STREQ(buffer, "Buff");
    EXPECT_EQ(GlobalGetAtomName(atom, buffer, 0), 0u);
    EXPECT_EQ(GlobalGetAtomName(atom, nullptr, 16), 0u);
    // An integer atom needs no earlier add, since its name is made from its number.
    EXPECT_EQ(GlobalGetAtomName(7, buffer, sizeof buffer), 2u);
    EXPECT_STREQ(buffer, "#7");
    GlobalDeleteAtom(atom);
    EXPECT_EQ(GlobalGetAtomName(atom, buffer, sizeof buffer), 0u);
    // For an unknown atom the buffer is set to an empty string, so the earlier "#7" does not
    // remain.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GlobalGetAtomName(0, buffer, sizeof buffer), 0u);
}

}  // namespace
}  // namespace zolva::win
