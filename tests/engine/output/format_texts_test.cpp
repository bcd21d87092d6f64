// Tests of the FORMAT text pieces: the start, the column position codes, the not-printed
// pieces and the squeeze and store of a finished text.
#include <gtest/gtest.h>

#include <string>

#include "engine/blocks/engslots.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/work_pool.h"
#include "engine/output/format_texts.h"

namespace zolva::engine::output {
namespace {

// Shows zero bytes as '@', so that the pieces of unprinted columns can be compared with plain
// literals.
std::string visible(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (c == '\0')
            c = '@';
    return s;
}

TEST(FormatTexts, StartLeavesRoomForTheFirstGapAndColumn)
{
    // Filled with '#' so that the blanks in the expected text prove that blank() cleared the
    // buffer.
    std::string buffer(60, '#');
    FormatText text(buffer);
    text.blank();
    text.start();
    // Positions count from 1. The opening takes characters 5 to 8, the five blanks from 9 are the
    // place of the first gap, and the first descriptor lands at 14.
    EXPECT_EQ(text.position(), 14);
    EXPECT_EQ(text.lastGap(), 9);
    // The trailing blanks of the descriptor are not kept: the gap piece follows right after "A5".
    text.descriptor("A5      ");
    text.gap(makeGapPiece(2));
    text.notPrinted();
    text.repeatedNotPrinted(12);
    EXPECT_EQ(visible(text.text()), "    (2X,     A5,2X, ,@1 ,    ,  12(@1),");
    EXPECT_EQ(makeGapPiece(1), ",1X,");
}

// One column and its gap piece, then the next column's relative position code.
TEST(FormatTexts, RelativePositionCodesAdjustTheLastGap)
{
    // A code of 2048 + n means n columns after the last value, in place of the normal gap. With a
    // gap of 2 the column goes from 10 to 10 - 2 + n, and the width moves by the same amount: +5
    // gives 13 and 23, +1 gives 9 and 19.
    struct Case {
        const char* name;
        int32_t code;
        std::string text;
        int32_t column;
        int32_t width;
    };
    const Case cases[] = {
        {"IN +5 adds 3", 2048 + 5, "I5,2X, 3X,", 13, 23},
        {"IN +1 takes the gap's skip and skips 1", 2048 + 1, "I5,    1X,", 9, 19},
        {"IN +0 takes the gap's skip only", 2048 + 0, "I5,", 8, 18},
        {"IN +2 changes nothing", 2048 + 2, "I5,2X,", 10, 20},
    };
    for (const auto& c : cases) {
        std::string buffer(30, ' ');
        FormatText text(buffer);
        text.blank();
        text.descriptor("I5");
        text.gap(",2X,");
        ColumnPosition at{10, 20, 2, 0};
        applyPositionCode(text, c.code, kTabPiece, at);
        std::string written(text.text());
        // The rest of the buffer is blank, so trailing blanks are cut; blanks inside the text,
        // left where the gap's skip was taken out, remain.
        written.erase(written.find_last_not_of(' ') + 1);
        EXPECT_EQ(written, c.text) << c.name;
        EXPECT_EQ(at.currentColumn, c.column) << c.name;
        EXPECT_EQ(at.reportWidth, c.width) << c.name;
    }
}

TEST(FormatTexts, AbsolutePositionTabsPastTheFixedPart)
{
    std::string buffer(30, ' ');
    FormatText text(buffer);
    text.blank();
    ColumnPosition at{10, 20, 2, 12};
    // The tab counts the fixed part of 12 as well, 30 + 12 = 42 written in three digits, while the
    // running column and width take the plain 30.
    applyPositionCode(text, 30, kTabPiece, at);
    EXPECT_EQ(text.text(), ",042Q,");
    EXPECT_EQ(at.currentColumn, 30);
    EXPECT_EQ(at.reportWidth, 30);
    // A position left of the running width keeps the width.
    ColumnPosition narrow{10, 40, 2, 0};
    applyPositionCode(text, 5, kTabPiece, narrow);
    EXPECT_EQ(narrow.reportWidth, 40);
    // Columns never fall below 2.
    ColumnPosition left{2, 2, 2, 0};
    // IN +0 takes back the gap, 2 - 2 = 0, and both values are then raised to 2.
    applyPositionCode(text, 2048, kTabPiece, left);
    EXPECT_EQ(left.currentColumn, 2);
    EXPECT_EQ(left.reportWidth, 2);
}

TEST(FormatTexts, SqueezeKeepsLiteralsAndTheAcrossCountPlaces)
{
    // keep is the position, from 1, of the four places for the ACROSS count, with 0 for a text
    // without them. In the last case one blank before position 12 goes, so the places move to 11.
    // Those four blanks stay and the fifth, just before the bracket, is dropped.
    struct Case {
        const char* name;
        std::string text;
        int32_t keep;
        std::string squeezed;
        int32_t kept;
    };
    const Case cases[] = {
        {"blanks go", "    (2X,     A5,2X, I5))", 0, "(2X,A5,2X,I5))", 0},
        {"double comma goes", "(A5,3X,,2X, I5)", 0, "(A5,3X,2X,I5)", 0},
        {"commas with blanks between", "(A5,  ,I5)", 0, "(A5,I5)", 0},
        {"literal stays", "(2X, 'UNIT PRICE',, 2X,D7.2)", 0, "(2X,'UNIT PRICE',2X,D7.2)", 0},
        {"count places stay", "(2X, A5,2X,     (I5))", 12, "(2X,A5,2X,    (I5))", 11},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        int32_t keep = c.keep;
        // The text is squeezed in place and the new length returned; what stands behind that
        // length is not compared.
        const int32_t length = squeezeFormat(text, static_cast<int32_t>(text.size()), keep > 0 ? &keep : nullptr);
        EXPECT_EQ(text.substr(0, static_cast<size_t>(length)), c.squeezed) << c.name;
        if (c.keep > 0) {
            EXPECT_EQ(keep, c.kept) << c.name;
        }
    }
}

TEST(FormatTexts, StoreKeepsShortTextsInPlaceAndLongOnesInThePool)
{
    rtPoolReset();
    auto pag = engineBlock<PAGCNT>();
    // Position 0 says that there are no count places to preserve, whatever an earlier set-up left
    // in the block.
    pag.setAcrossFormatPosition(0);

    std::string shortText = "    (2X,     A5,2X, I5))";
    ASSERT_EQ(storeDetailFormat(shortText, static_cast<int32_t>(shortText.size())), 0);
    EXPECT_EQ(pag.longFormatSize(), 0);
    EXPECT_EQ(storedDetailFormat(), shortText);  // under 400 characters: not squeezed

    // 100 columns of "A5,2X, " squeeze to 600 characters: too long for the detail area.
    std::string longText = "(2X,";
    for (int i = 0; i < 100; ++i)
        longText += "A5,2X, ";
    longText += ")";
    ASSERT_EQ(storeDetailFormat(longText, static_cast<int32_t>(longText.size())), 0);
    // The 705 characters lose the blank after each of the 100 columns: 4 + 600 + 1 = 605. The pool
    // piece is 16 larger than the text it holds.
    const int32_t squeezed = 4 + 100 * 6 + 1;
    EXPECT_EQ(pag.longFormatSize(), squeezed + 16);
    EXPECT_EQ(storedDetailFormat().size(), static_cast<size_t>(squeezed));
    EXPECT_EQ(storedDetailFormat().substr(0, 10), "(2X,A5,2X,");
    // A piece is given back with the same size and offset it was stored under.
    EXPECT_EQ(rtPoolFree(pag.longFormatSize(), pag.longFormatOffset()), 0);
    // With the piece freed, the size must return to 0 so that the block no longer points to it.
    pag.setLongFormatSize(0);
}

}  // namespace
}  // namespace zolva::engine::output
