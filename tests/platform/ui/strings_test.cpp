// The string table: registered texts by id, later registrations replacing earlier ones.
#include "platform/ui/strings.h"

#include <gtest/gtest.h>

namespace zolva::ui {
namespace {

// Registers small batches of texts under ids from 910001 up and reads them back through loadString
// and hasString, which together tell an id registered with an empty text from one never
// registered.
TEST(StringTable, AnswersRegisteredTextsAndEmptyForUnknownIds)
{
    registerStrings({{910001, "Output Window"}, {910002, "Caf\xc3\xa9 %s"}, {910003, ""}});
    EXPECT_EQ(loadString(910001), QStringLiteral("Output Window"));
    EXPECT_EQ(loadString(910002), QString::fromUtf8("Caf\xc3\xa9 %s"));
    EXPECT_TRUE(loadString(910003).isEmpty());
    EXPECT_TRUE(hasString(910003));
    EXPECT_TRUE(loadString(910004).isEmpty());
    EXPECT_FALSE(hasString(910004));
}

TEST(StringTable, ALaterRegistrationReplacesTheText)
{
    registerStrings({{910010, "first"}});
    // A null text still registers its id, and loads as an empty string.
    registerStrings({{910010, "second"}, {910011, nullptr}});
    EXPECT_EQ(loadString(910010), QStringLiteral("second"));
    EXPECT_TRUE(hasString(910011));
    EXPECT_TRUE(loadString(910011).isEmpty());
}

}  // namespace
}  // namespace zolva::ui
