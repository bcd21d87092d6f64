// The style library's font table: installed families and the Windows names that fontconfig's
// aliases lead to are known; a name fontconfig only falls back for is not.
#include <gtest/gtest.h>

#include <string>

#include "platform/styletab/font_table.h"

namespace zolva::styletab {
namespace {

// Looks names up with DGETFONTNUM, turns the numbers into fonts with SGETFONTFROMNUM and checks
// the family and face name that come back; the last test asks fontFace for faces by weight and
// slant. The number links the first two calls: -1 means an unknown name, and it gives a null font.
// The expected families are real ones, so the machine needs the Nimbus and DejaVu fonts installed.
TEST(FontTableTest, FamiliesAndWindowsNamesAreKnownFallbacksAreNot)
{
    struct Case {
        const char* name;
        const char* family;  // nullptr: unknown
    } cases[] = {
        {"TIMES NEW ROMAN", "Nimbus Roman"}, {"ARIAL", "Nimbus Sans"},        {"COURIER NEW", "Nimbus Mono PS"},
        {"COURIER", "Nimbus Mono PS"},       {"HELVETICA", "Nimbus Sans"},    {"nimbus sans", "Nimbus Sans"},
        {"DEJAVU SANS", "DejaVu Sans"},      {"ZOLVA NO SUCH FONT", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        const int16_t number = DGETFONTNUM(c.name, 0);
        if (c.family == nullptr) {
            EXPECT_EQ(number, -1) << c.name;
            continue;
        }
        // Stops the test here, since a negative number gives a null font below.
        ASSERT_GE(number, 0) << c.name;
        const StyleFont* font = SGETFONTFROMNUM(number);
        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_EQ(font->family, c.family) << c.name;
    }
}

TEST(FontTableTest, OneNameOneNumber)
{
    const int16_t arial = DGETFONTNUM("ARIAL", 0);
    // Lower case and trailing blanks must not make a second entry for the same name.
    EXPECT_EQ(DGETFONTNUM("Arial   ", 1), arial);
    EXPECT_NE(DGETFONTNUM("TIMES NEW ROMAN", 0), arial);
    EXPECT_EQ(SGETFONTFROMNUM(arial)->faceName, "ARIAL");
    EXPECT_EQ(SGETFONTFROMNUM(-1), nullptr);
    // A number past the end of the table gives null, just as -1 does.
    EXPECT_EQ(SGETFONTFROMNUM(32000), nullptr);
}

TEST(FontTableTest, FacesByWeightAndSlant)
{
    const auto regular = fontFace("Nimbus Sans", 400, false);
    const auto bold = fontFace("Nimbus Sans", 700, false);
    const auto italic = fontFace("Nimbus Sans", 400, true);
    // Each result may be empty, so all three are checked before their files are read.
    ASSERT_TRUE(regular && bold && italic);
    EXPECT_NE(regular->file, bold->file);
    EXPECT_NE(regular->file, italic->file);
    EXPECT_NE(bold->file, italic->file);
}

}  // namespace
}  // namespace zolva::styletab
