// The main of every test program: runs the tests in a private folder of their own, so that no test
// reads or writes the user's settings, home or temporary directory, and removes it afterwards.
#include "tests/support/test_place.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    zolva::test::RunPlace place;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
