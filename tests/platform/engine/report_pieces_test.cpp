// Tests of the numbered FORMAT pieces and the first-set-bit search of the report module.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/engine/report_pieces.h"

namespace zolva::engine {
namespace {

// Checks the routines that patch a number into a piece of format text or a fixed field, the
// first-set-bit search and the reading of answers. The text routines take a position counted from
// 1 and return the position where the next piece would go, so each case compares both the buffer
// and that result. The answer source stays installed between calls, so the test that sets one also
// replaces it at the end.
std::string blanks(size_t n)
{
    return std::string(n, ' ');
}

TEST(ReportPieces, PpaddWritesTheCountAndTheSignificantCharacters)
{
    struct Case {
        const char* name;
        int32_t count;
        std::string_view piece;
        std::string text;
        int32_t next;
    };
    const Case cases[] = {
        {"skip of 3", 3, "  X,", "  3X,   ", 6},
        {"skip of 12", 12, "  X,", "  12X,  ", 7},
        {"skip of 0", 0, "  X,", "  0X,   ", 6},
        {"descriptor width", 105, "A   ", "  105A  ", 7},
    };
    // Blanks in front of the piece are dropped, not kept as padding: count 12 at position 3 puts
    // 12X, into positions 3 to 6 and returns 7.
    for (const auto& c : cases) {
        std::string text = blanks(8);
        EXPECT_EQ(PPADD(text, 3, c.count, c.piece), c.next) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
    // A piece that does not fit is not written and the position stays.
    std::string small = blanks(4);
    // From position 2 of 4 only three characters are left, while 123X, needs five.
    EXPECT_EQ(PPADD(small, 2, 123, "  X,"), 2);
    EXPECT_EQ(small, blanks(4));
}

TEST(ReportPieces, PqpaddPutsTheColumnBeforeQ)
{
    struct Case {
        const char* name;
        int32_t column;
        std::string_view piece;
        std::string written;
    };
    const Case cases[] = {
        {"main tab", 30, ",000Q,", ",030Q,"},
        {"main tab, three digits", 125, ",000Q,", ",125Q,"},
        {"packed tab", 7, ",   Q,", ",  7Q,"},
        // A column of four digits widens the piece rather than lose a digit.
        {"four digits", 1030, ",000Q,", ",1030Q,"},
    };
    for (const auto& c : cases) {
        std::string text = blanks(10);
        int32_t current = 0;
        // The piece supplies the fill: column 30 becomes 030 in the zero-filled piece, while
        // column 7 keeps two blanks in the blank one. The column is also handed back through
        // current.
        const int32_t next = PQPADD(text, 1, c.column, c.piece, current);
        EXPECT_EQ(text.substr(0, c.written.size()), c.written) << c.name;
        EXPECT_EQ(next, 1 + static_cast<int32_t>(c.written.size())) << c.name;
        EXPECT_EQ(current, c.column) << c.name;
    }
}

TEST(ReportPieces, QpaddRightAlignsAndMarksOverflow)
{
    std::array<char, 4> field{};
    EXPECT_TRUE(QPADD(field, 300));
    EXPECT_EQ(std::string(field.data(), 4), " 300");
    EXPECT_TRUE(QPADD(field, 7, '0'));
    EXPECT_EQ(std::string(field.data(), 4), "0007");
    EXPECT_FALSE(QPADD(field, 12345));
    EXPECT_EQ(std::string(field.data(), 4), "****");
}

TEST(ReportPieces, FirstbFindsTheFirstSetBitWithinTheCount)
{
    const std::array<std::byte, 3> bits{std::byte{0x00}, std::byte{0x20}, std::byte{0x80}};
    // 0x20 is the third bit from the high end of the second byte, hence 8 + 3 = 11. Bit 17 is set
    // too, but comes later.
    EXPECT_EQ(FIRSTB(24, bits), 11);
    EXPECT_EQ(FIRSTB(10, bits), 0);    // bit 11 lies beyond the count
    EXPECT_EQ(FIRSTB(100, bits), 11);  // a count beyond the string stops at its end
    const std::array<std::byte, 2> none{};
    EXPECT_EQ(FIRSTB(16, none), 0);
}

TEST(ReportPieces, AnswersComeFromTheSourceWithoutTrailingBlanks)
{
    int calls = 0;
    setAnswerSource([&calls]() -> std::optional<std::string> {
        if (calls++ == 0)
            return std::string("  60  ");
        return std::nullopt;
    });
    EXPECT_EQ(rtReadAnswer(), std::optional<std::string>("  60"));
    EXPECT_EQ(rtReadAnswer(), std::nullopt);
    // The lambda refers to the local calls, so it must be replaced before this test returns.
    setAnswerSource({});
}

}  // namespace
}  // namespace zolva::engine
