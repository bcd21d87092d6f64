// Tests of the environment variables and of splitting search-path values.
#include "platform/win/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace zolva::win {
namespace {

// Keeps the variables a test touches and puts them back afterwards.
class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unset variable is remembered as nullopt and is removed again in TearDown, so it does
        // not come back as an empty one.
        for (const char* name : touched) {
            const char* value = std::getenv(name);
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < std::size(touched); ++i) {
            if (saved[i]) {
                ::setenv(touched[i], saved[i]->c_str(), 1);
            } else {
                ::unsetenv(touched[i]);
            }
        }
    }

    // Both spellings are kept because they are separate variables. TearDown walks this list by
    // index, so saved must have the same order.
    static constexpr const char* touched[] = {"ZOLDATA", "zoldata", "ZOLPATH"};
    std::vector<std::optional<std::string>> saved;
};

TEST_F(EnvironmentTest, SetReadAndUnsetByExactName)
{
    ::unsetenv("zoldata");
    ASSERT_TRUE(setEnvironmentVariable(env::ZOLDATA, "/data/sales"));
    EXPECT_EQ(environmentVariable("ZOLDATA"), "/data/sales");
    EXPECT_EQ(std::getenv("ZOLDATA"), std::string("/data/sales"));
    // Linux names are exact: the lower-case name is another variable.
    EXPECT_EQ(environmentVariable("zoldata"), std::nullopt);

    // An empty value is still a value: reading gives an empty string here, and nullopt only after
    // the variable is removed.
    ASSERT_TRUE(setEnvironmentVariable(env::ZOLDATA, ""));
    EXPECT_EQ(environmentVariable(env::ZOLDATA), "");

    ASSERT_TRUE(unsetEnvironmentVariable(env::ZOLDATA));
    EXPECT_EQ(environmentVariable(env::ZOLDATA), std::nullopt);
    // Removing a variable that is already gone counts as success.
    EXPECT_TRUE(unsetEnvironmentVariable(env::ZOLDATA));
}

TEST_F(EnvironmentTest, NamesThatCannotBeVariablesAreRefused)
{
    ::setenv("ZOLPATH", "kept", 1);
    struct Case {
        const char* what;
        std::string name;
        std::string value;
    };
    // The third name is 9 characters long with the NUL in the middle. Handed on as a C string it
    // would end at "ZOLPATH" and change the wrong variable, which the check for "kept" would show.
    const Case cases[] = {
        {"empty name", "", "x"},
        {"name with =", "ZOLPATH=X", "x"},
        {"name with NUL", std::string("ZOLPATH\0X", 9), "x"},
        {"value with NUL", "ZOLPATH", std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(setEnvironmentVariable(c.name, c.value));
        EXPECT_EQ(std::getenv("ZOLPATH"), std::string("kept"));
        // In the last row the name is valid and only the value is bad. Reading it would rightly
        // give "kept", and unsetting it would succeed and spoil the final check.
        if (c.name != "ZOLPATH") {
            EXPECT_EQ(environmentVariable(c.name), std::nullopt);
            EXPECT_FALSE(unsetEnvironmentVariable(c.name));
        }
    }
    EXPECT_EQ(std::getenv("ZOLPATH"), std::string("kept"));
}

TEST(SplitSearchPathTest, SplitsAtSemicolonsOrElseColons)
{
    struct Case {
        const char* value;
        std::vector<std::string> directories;
    };
    // One semicolon anywhere makes it the only separator, so "/srv/b:c" stays whole and drive
    // letters survive. Without one, colons split. Blanks around a part are trimmed and empty parts
    // dropped, but duplicates stay, in order.
    const Case cases[] = {
        {"C:\\ZOL;D:\\DATA", {"C:\\ZOL", "D:\\DATA"}},
        {"/srv/zol:/srv/data", {"/srv/zol", "/srv/data"}},
        {"/srv/a;/srv/b:c", {"/srv/a", "/srv/b:c"}},
        {" /srv/a ; ;/srv/b;", {"/srv/a", "/srv/b"}},
        {"/srv/a;/srv/a", {"/srv/a", "/srv/a"}},
        {"/only", {"/only"}},
        {"", {}},
        {" ", {}},
        {"::", {}},
        {";", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("value \"") + c.value + "\"");
        EXPECT_EQ(splitSearchPath(c.value), c.directories);
    }
}

}  // namespace
}  // namespace zolva::win
