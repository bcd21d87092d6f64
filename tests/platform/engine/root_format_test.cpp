// The formatted write: each edit descriptor, repeats, overflow, running out of
// values, malformed FORMAT texts, targets and the line written to the terminal.
#include "platform/engine/root_format.h"
#include "platform/engine/root_terminal.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace zolva::engine;

namespace {

// The status comes last with a default, so only cases that should end otherwise have to name one.
struct Case {
    const char* name;
    std::string_view format;
    std::vector<FormatValue> values;
    std::string expected;
    FormatStatus status = FormatStatus::ok;
};

// Puts the line in quotes in a failure message, so that leading and trailing blanks can be seen.
std::string describe(const FormattedLine& line)
{
    return "\"" + line.text + "\" " + std::string(formatStatusName(line.result.status));
}

TEST(RootFormat, DescriptorsValuesAndOverflow)
{
    // A64 pads SALES, 5 characters, with 59 blanks to its full width.
    const std::string sixtyFourWide = "SALES" + std::string(59, ' ');
    // Values are used in order. A text stays current until its characters are used up, so one
    // 8-character name feeds both items of 2A4, just as two words of four do. A number that does
    // not fit becomes asterisks over the whole width: 123 under I2L gives D**.2. Literals are
    // taken by count, so 5H swallows the comma and parentheses in its five characters. When values
    // run out the line stops at that item, and the literal B of (1HA,I3,1HB) is not written.
    const std::vector<Case> cases = {
        // The FORMAT texts of the request compiler and the data-source set-up.
        {"I7L is left-aligned and closes up", "(I7L)", {100005}, "100005"},
        {"I7 is right-aligned", "(I7)", {100005}, " 100005"},
        {"row text width", "(1HA,I3)", {12}, "A 12"},
        {"row text width overflow", "(1HA,I3)", {1234}, "A***"},
        {"D format of one-digit width", "(1HD,I2L,1H.,I1)", {8, 2}, "D8.2"},
        {"D format of two-digit width", "(1HD,I2L,1H.,I1)", {12, 2}, "D12.2"},
        {"left-aligned overflow", "(1HD,I2L,1H.,I1)", {123, 2}, "D**.2"},
        {"merge statistics",
         "(19H+ MERGE:   RECORDS=,I6,7H LINES=,I6)",
         {120, 45},
         "+ MERGE:   RECORDS=   120 LINES=    45"},
        {"read routine as one 8-character name",
         "(2X,14HPROGRAM NAMED ,2A4,20H CALLED TO READ DATA)",
         {"ZOLREAD "},
         "  PROGRAM NAMED ZOLREAD  CALLED TO READ DATA"},
        {"read routine as two words",
         "(2X,14HPROGRAM NAMED ,2A4,20H CALLED TO READ DATA)",
         {"ZOLR", "EAD "},
         "  PROGRAM NAMED ZOLREAD  CALLED TO READ DATA"},
        {"default FILEDEF",
         "(29H0 DEFAULT FILEDEF ISSUED FOR ,A64)",
         {"SALES"},
         "0 DEFAULT FILEDEF ISSUED FOR " + sixtyFourWide},
        // Integers.
        {"zero", "(I3)", {0}, "  0"},
        {"negative", "(I5)", {-42}, "  -42"},
        {"the sign counts for the width", "(I3)", {-100}, "***"},
        {"negative left-aligned", "(I4L,1H|)", {-5}, "-5|"},
        {"smallest int32", "(I11)", {INT32_MIN}, "-2147483648"},
        {"exact width", "(I4)", {9999}, "9999"},
        {"repeat count", "(3I2)", {1, 2, 3}, " 1 2 3"},
        // Texts.
        {"A alone takes the whole text", "(A,1H|)", {"ABC"}, "ABC|"},
        {"short text is blank-padded", "(A5,1H|)", {"AB"}, "AB   |"},
        {"empty text", "(A2,1H|)", {""}, "  |"},
        {"long text gives its first characters", "(A2)", {"ABCD"}, "AB", FormatStatus::unusedValues},
        {"a text feeds A items until used up", "(A2,1H|,A2,1H|,A)", {"ABCDEFG"}, "AB|CD|EFG"},
        {"an I item passes over the rest of a text", "(A2,I3)", {"ABCD", 7}, "AB  7"},
        // Literals, blanks and the shape of the text.
        {"literal keeps commas, parentheses and blanks", "(5H(,) ,,I1)", {7}, "(,) ,7"},
        {"blanks", "(3X,1H*)", {}, "   *"},
        {"blanks and empty items are passed over", "  ( 1 HX , , I 3 L,,)", {7}, "X7"},
        {"nothing after the closing parenthesis is read", "(1HA)GARBAGE(", {}, "A"},
        {"empty FORMAT", "()", {}, ""},
        // Running out of values, or having too many.
        {"the line ends at the first item without a value",
         "(19H+ MERGE:   RECORDS=,I6,7H LINES=,I6)",
         {5},
         "+ MERGE:   RECORDS=     5 LINES="},
        {"no values", "(1HA,I3,1HB)", {}, "A"},
        {"values left over", "(I3)", {1, 2}, "  1", FormatStatus::unusedValues},
        {"a text for an I item", "(1HA,I3)", {"X"}, "A", FormatStatus::wrongValue},
        {"a number for an A item", "(1HA,A3)", {3}, "A", FormatStatus::wrongValue},
    };
    for (const Case& c : cases) {
        const FormattedLine line = formatLine(c.format, c.values);
        EXPECT_EQ(line.text, c.expected) << c.name << ": " << describe(line);
        EXPECT_EQ(line.result.status, c.status) << c.name << ": " << describe(line);
        // The length must agree with the text also when the line ended early or stopped at a wrong
        // value.
        EXPECT_EQ(line.result.length, static_cast<int32_t>(c.expected.size())) << c.name;
    }
}

TEST(RootFormat, MalformedAndUnsupportedTextsWriteNothing)
{
    // The position counts from 1 and names the character where reading stopped. For a text that
    // ends too soon it is one past the end: (I3 has three characters and gives 4.
    struct Bad {
        std::string_view format;
        FormatStatus status;
        int32_t position;
    };
    // In (5HABC) the count asks for five characters and only four follow the H, so the H at
    // position 3 is reported. Unsupported items are refused where they stand: the slash of (I3/I3)
    // is position 4. The last text is split so that the escape does not take in the digit 1, and
    // its length of 8 is given because it contains a NUL.
    const std::vector<Bad> cases = {
        {"", FormatStatus::malformed, 1},
        {"I3", FormatStatus::malformed, 1},
        {"X(I3)", FormatStatus::malformed, 1},
        {"(I3", FormatStatus::malformed, 4},
        {"(1HA,", FormatStatus::malformed, 6},
        {"(5HABC)", FormatStatus::malformed, 3},
        {"(0HA)", FormatStatus::malformed, 3},
        {"(I)", FormatStatus::malformed, 3},
        {"(I0)", FormatStatus::malformed, 4},
        {"(0I3)", FormatStatus::malformed, 3},
        {"(X)", FormatStatus::malformed, 2},
        {"(0X)", FormatStatus::malformed, 3},
        {"(3)", FormatStatus::malformed, 3},
        {"(I99999)", FormatStatus::malformed, 7},
        {"(99999X)", FormatStatus::malformed, 2},
        {"(i3)", FormatStatus::malformed, 2},
        {"(*3)", FormatStatus::malformed, 2},
        {"(F6.2)", FormatStatus::unsupported, 2},
        {"(D12.2)", FormatStatus::unsupported, 2},
        {"('ABC')", FormatStatus::unsupported, 2},
        {"(2(I3))", FormatStatus::unsupported, 3},
        {"((I3))", FormatStatus::unsupported, 2},
        {"(I3/I3)", FormatStatus::unsupported, 4},
        {"(010Q)", FormatStatus::unsupported, 5},
        {"(I3.2)", FormatStatus::unsupported, 4},
        {std::string_view("(1X,\0"
                          "1 )",
                          8),
         FormatStatus::unsupported, 5},
    };
    // Two integers are at hand, enough for the integer items in these texts, so a refusal comes
    // from the FORMAT and not from a lack of values.
    const std::vector<FormatValue> values = {1, 2};
    for (const Bad& c : cases) {
        // The marks show any write. They must survive even when the text starts with a good item,
        // as (I3/I3) does, so a bad FORMAT leaves no half-written line.
        std::string target(8, '#');
        const FormatResult result = rtFormat(c.format, values, target);
        const std::string name(c.format);
        EXPECT_EQ(result.status, c.status) << name << ": " << formatStatusName(result.status);
        EXPECT_EQ(result.position, c.position) << name;
        EXPECT_EQ(result.length, 0) << name;
        EXPECT_EQ(target, std::string(8, '#')) << name;
    }
}

TEST(RootFormat, TargetKeepsWhatFollowsAndTakesWhatFits)
{
    const std::vector<FormatValue> values = {42};
    std::string target(8, '.');
    FormatResult result = rtFormat("(1HA,I3)", values, target);
    EXPECT_EQ(result.status, FormatStatus::ok);
    EXPECT_EQ(result.length, 4);
    // Only the four characters of the line are stored. The target is not blank-padded, so a caller
    // who wants blanks behind the line must put them there first.
    EXPECT_EQ(target, "A 42....");

    std::string small(3, '.');
    // The whole line would be A, three blanks and 42. The three places take A and two blanks, and
    // the length counts what was stored.
    result = rtFormat("(1HA,I5)", values, small);
    EXPECT_EQ(result.status, FormatStatus::targetFull);
    EXPECT_EQ(result.length, 3);
    EXPECT_EQ(small, "A  ");

    // formatLine brings its own buffer, and a line longer than formatLineLimit is cut there with
    // the same status as a full target.
    const FormattedLine wide = formatLine("(30000X)", {});
    EXPECT_EQ(wide.result.status, FormatStatus::targetFull);
    EXPECT_EQ(wide.text.size(), static_cast<size_t>(formatLineLimit));
}

// A field reference token is a blank, then 100000 + the field number written
// with "(I7L)", whose first digit becomes a NUL, in 8 characters.
TEST(RootFormat, FieldReferenceTokenFromI7L)
{
    std::string token(8, ' ');
    const std::vector<FormatValue> values = {100000 + 5};
    // Writing from the second character keeps the leading blank. I7L closes up, so 100005 fills
    // only six places and the last blank of the token also survives.
    const FormatResult result = rtFormat("(I7L)", values, std::span<char>(token).subspan(1));
    ASSERT_EQ(result.status, FormatStatus::ok);
    // This must follow the write, which puts the digit 1 of 100005 in this place.
    token[1] = '\0';
    EXPECT_EQ(token, std::string(" \0"
                                 "00005 ",
                                 8));
}

// rtFormatPut writes to the engine's terminal, so each test sets a memory destination and closes
// it afterwards. That is what lets a test expect no captured lines at all.
class RootFormatPut : public ::testing::Test {
protected:
    void SetUp() override { setTerminalDestination(TerminalKind::memory); }
    void TearDown() override { closeTerminalDestination(); }
};

TEST_F(RootFormatPut, WritesTheLineWithItsLineControl)
{
    // The eight characters, with the trailing blank, feed both A4 items. The blank is why two
    // blanks stand before CALLED in the line.
    const std::vector<FormatValue> name = {"ZOLREAD "};
    const std::vector<FormatValue> file = {"SALES"};
    const std::vector<FormatValue> counts = {120, 45};
    EXPECT_EQ(rtFormatPut("(2X,14HPROGRAM NAMED ,2A4,20H CALLED TO READ DATA)", name).status, FormatStatus::ok);
    EXPECT_EQ(rtFormatPut("(29H0 DEFAULT FILEDEF ISSUED FOR ,A64)", file).status, FormatStatus::ok);
    // With a target given, the line is formatted there and still goes to the terminal.
    std::string target(80, ' ');
    EXPECT_EQ(rtFormatPut("(19H+ MERGE:   RECORDS=,I6,7H LINES=,I6)", counts, target).status, FormatStatus::ok);

    // The captured lines are kept as formatted, with the control character in front and the 59
    // blanks of A64 at the end.
    const std::vector<std::string> expectedLines = {
        "  PROGRAM NAMED ZOLREAD  CALLED TO READ DATA",
        "0 DEFAULT FILEDEF ISSUED FOR SALES" + std::string(59, ' '),
        "+ MERGE:   RECORDS=   120 LINES=    45",
    };
    EXPECT_EQ(capturedTerminalLines(), expectedLines);
    // In the terminal text the first character of each line has been acted on and removed: 0 puts
    // an empty line before its line, while the blank and the + add nothing here. Trailing blanks
    // are dropped.
    EXPECT_EQ(capturedTerminalText(),
              " PROGRAM NAMED ZOLREAD  CALLED TO READ DATA\n"
              "\n DEFAULT FILEDEF ISSUED FOR SALES\n"
              " MERGE:   RECORDS=   120 LINES=    45\n");
}

TEST_F(RootFormatPut, WritesNothingForAFormatThatCannotBeApplied)
{
    const std::vector<FormatValue> values = {"X"};
    EXPECT_EQ(rtFormatPut("(I3", values).status, FormatStatus::malformed);
    EXPECT_EQ(rtFormatPut("(F6.2)", values).status, FormatStatus::unsupported);
    EXPECT_EQ(rtFormatPut("(1HA,I3)", values).status, FormatStatus::wrongValue);
    EXPECT_TRUE(capturedTerminalLines().empty());

    // A line with values left over is still whole, and is written.
    const std::vector<FormatValue> two = {1, 2};
    // The literal blank supplies the line control, and I3 follows with two blanks and the 1.
    EXPECT_EQ(rtFormatPut("(1H ,I3)", two).status, FormatStatus::unusedValues);
    EXPECT_EQ(capturedTerminalLines(), std::vector<std::string>{"   1"});
}

}  // namespace
