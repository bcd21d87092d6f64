// Tests of the column titles: real requests parsed into the blocks, the
// title list moved to LINBUF as the format set-up does, then the titles
// placed and read back from the heading area.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/blocks/holdblk.h"
#include "engine/blocks/linbuf.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/ttlare.h"
#include "engine/output/column_titles.h"
#include "tests/engine/table/request_fixture.h"

// Runs sample requests through REQCTL and checks where the column titles land in the heading area.
// A test first calls parse, which fills the engine blocks and readies the area, then places titles
// one at a time and reads the rows back as text. The blocks are shared state: a placed title
// normally moves the current column on, so the order of the place calls decides the layout. Tests
// that loop over several requests call again() before each new parse.
extern "C" void REQCTL();

namespace zolva::engine::output {
namespace {

using testing::RequestFixture;

// Keeps no data of its own: the helpers fetch the engine blocks afresh on each call, so they see
// whatever the last parse or placement left there.
class ColumnTitlesTest : public RequestFixture {
protected:
    // Parses the request and readies the heading area as the format set-up
    // does before a layout: the AS titles go to LINBUF, the area is blanked,
    // the title rows start at column 2 with row 5 free.
    void parse(std::vector<std::string> lines, int32_t lineWidth = 130)
    {
        prepare(std::move(lines));
        REQCTL();
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after parse still run and may fail as well.
        ASSERT_EQ(error(), 0) << terminalText();
        TTLARE t = engineBlock<TTLARE>();
        const auto area = t.headingArea();
        const auto list = engineBlock<LINBUF>().titleList();
        // The order of these steps matters: the list is filled with 0xFF first, so that bytes
        // beyond the copied area keep that value, and the area is blanked only after its titles
        // have been copied out. The list must be at least as long as the area.
        std::fill(list.begin(), list.end(), std::byte{0xFF});
        std::copy(area.begin(), area.end(), list.begin());
        std::fill(area.begin(), area.end(), std::byte{' '});
        t.setHeadingLineWidth(lineWidth);
        t.setCurrentColumn(2);
        t.setFreeLine(5);
        t.setSplitFlag(0);
    }

    // Row r (from 1) of the title rows, trailing blanks dropped.
    static std::string row(int32_t r)
    {
        const TTLARE t = engineBlock<TTLARE>();
        const int32_t w = t.headingLineWidth();
        const auto area = t.headingArea();
        // Rows lie end to end without separators, each as wide as the heading line: at width 130,
        // row 5 starts at byte 520.
        std::string text(reinterpret_cast<const char*>(area.data()) + (r - 1) * w, static_cast<size_t>(w));
        // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
        // erased and the result is empty.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    static int32_t place(int16_t kind, int16_t column, int32_t gap = 2)
    {
        // Starts at -1 so that a call that never sets the width cannot pass for one that returns
        // 0.
        int32_t width = -1;
        placeColumnTitle(kind, column, width, gap);
        return width;
    }

    static std::string titleText(int16_t kind, int16_t index)
    {
        std::array<char, 80> buffer{};
        buffer.fill('.');
        // The start position counts from 1, so position 3 is index 2, where the text is read back.
        // A negative result is taken as length 0, since it would otherwise turn into a huge
        // size_t.
        const int32_t n = columnTitleText(kind, index, buffer, 3);
        return std::string(buffer.data() + 2, static_cast<size_t>(std::max(n, 0)));
    }
};

TEST_F(ColumnTitlesTest, CommaTitlesStandOnTheRowsAboveTheUnderline)
{
    struct Case {
        const char* request;
        std::vector<std::string> rows;  // rows 3 ... 6
        int32_t width;
        // Start column, plus gap, plus the wider of value and title: 2 + 2 + 12 = 16 for a D12.2,
        // but 2 + 2 + 8 = 12 where the title RETURNED is wider than its value.
        int32_t nextColumn;
    };
    const std::vector<Case> cases = {
        // A D12.2: the pieces right-aligned over the value as one block (offset 7).
        {"SUM REVENUE AS 'DAILY,SALES'", {"", "        DAILY", "        SALES", "        -----"}, 5, 2 + 2 + 12},
        {"SUM REVENUE AS 'NET,AMOUNT'", {"", "       NET", "       AMOUNT", "       ------"}, 6, 2 + 2 + 12},
        // Text and dates shown as text stand left-aligned.
        {"PRINT CITY AS 'TOWN,OF,SALE'", {" TOWN", " OF", " SALE", " ----"}, 4, 2 + 2 + 12},
        {"PRINT SALE_DATE AS 'ON'", {"", "", " ON", " --"}, 2, 2 + 2 + 10},
        // A title wider than its value.
        {"SUM RETURNS AS 'RETURNED,UNITS'", {"", " RETURNED", " UNITS", " --------"}, 8, 2 + 2 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        again();
        parse({"TABLE FILE SALES", c.request, "END"});
        EXPECT_EQ(place(kTitleDisplayColumn, 1, 2), c.width);
        EXPECT_EQ(engineBlock<TTLARE>().titleRows(), 6);
        for (int32_t r = 3; r <= 6; ++r)
            EXPECT_EQ(row(r), c.rows[static_cast<size_t>(r - 3)]) << "row " << r;
        EXPECT_EQ(engineBlock<TTLARE>().currentColumn(), c.nextColumn);
        EXPECT_EQ(error(), 0);
    }
}

TEST_F(ColumnTitlesTest, TitlesOfSortAndDisplayColumnsFollowEachOther)
{
    // The master's titles: 'Product,Code' over an A3 (left-aligned, wider than
    // the value) and 'Units,Sold' over an I5.
    parse({"TABLE FILE SALES", "SUM UNITS", "BY PRODUCT", "END"});
    EXPECT_EQ(place(kTitleSortColumn, 1), 7);
    // The sort title moved the column to 2 + 2 + 7 = 11, so this title begins at index 10 of each
    // row.
    EXPECT_EQ(place(kTitleDisplayColumn, 1), 5);
    EXPECT_EQ(row(4), " Product  Units");
    EXPECT_EQ(row(5), " Code     Sold");
    EXPECT_EQ(row(6), " -------  -----");
}

TEST_F(ColumnTitlesTest, PrefixLabelsAndNames)
{
    struct Case {
        const char* request;
        std::vector<std::string> rows;  // rows 3 ... 6
        int32_t width;
    };
    // The prefix stands on a row above the field name, except that CNT puts COUNT below it.
    // REVENUE is 7 wide over a 12-wide value, which gives an offset of 5 after the leading blank.
    const std::vector<Case> cases = {
        {"SUM AVE.UNITS", {"", " AVE", " UNITS", " -----"}, 5},
        {"SUM PCT.CNT.UNITS", {"", " PCT.CNT", " UNITS", " -------"}, 7},
        {"SUM CNT.CITY", {"", " CITY", " COUNT", " -----"}, 5},
        {"SUM MAX.REVENUE", {"", "      MAX", "      REVENUE", "      -------"}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        again();
        parse({"TABLE FILE SALES", c.request, "END"});
        EXPECT_EQ(place(kTitleDisplayColumn, 1), c.width);
        for (int32_t r = 3; r <= 6; ++r)
            EXPECT_EQ(row(r), c.rows[static_cast<size_t>(r - 3)]) << "row " << r;
    }
}

TEST_F(ColumnTitlesTest, RowsOfTheHeadingLineWidth)
{
    struct Case {
        int32_t lineWidth;
        int16_t rows;
        bool fails;
    };
    // The area holds 1280 bytes and at most six rows are used: 213 * 6 = 1278 still fits, 300
    // allows only 4 rows, and 700 allows one, too few for three pieces and an underline.
    const Case cases[] = {{130, 6, false}, {213, 6, false}, {300, 4, false}, {700, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineWidth);
        again();
        parse({"TABLE FILE SALES", "SUM UNITS AS 'A,B,C'", "END"}, c.lineWidth);
        place(kTitleDisplayColumn, 1);
        EXPECT_EQ(engineBlock<TTLARE>().titleRows(), c.rows);
        EXPECT_EQ(error(), c.fails ? 1 : 0);
        if (c.fails) {
            EXPECT_TRUE(printed({"(ZOL022)", "700"})) << terminalText();
            // The width is stored as text, right-aligned in four characters.
            EXPECT_EQ(engineBlock<REQSTS>().word(), " 700");
        } else {
            // Pieces one wide over an I5: offset 4, underline of the title's width.
            EXPECT_EQ(row(c.rows), "     -");
            // Three pieces stand above the underline, so the first is three rows up: row 3 of 6,
            // or row 1 of 4.
            EXPECT_EQ(row(c.rows - 3), "     A");
        }
    }
}

TEST_F(ColumnTitlesTest, TooManyTitleLinesFails)
{
    // Six pieces and the underline need seven rows, one more than the six there are at width 130.
    parse({"TABLE FILE SALES", "SUM UNITS AS 'A,B,C,D,E,F'", "END"});
    place(kTitleDisplayColumn, 1);
    EXPECT_EQ(error(), 1);
    EXPECT_TRUE(printed({"(ZOL022)"})) << terminalText();
}

TEST_F(ColumnTitlesTest, AWideRequestTitleWidensItsColumn)
{
    parse({"TABLE FILE SALES", "SUM UNITS AS 'TOTAL UNITS' REVENUE AS 'R'", "END"});
    EXPECT_EQ(place(kTitleDisplayColumn, 1), 11);
    EXPECT_EQ(engineBlock<TTLARE>().currentColumn(), 2 + 2 + 11);
    EXPECT_EQ(place(kTitleDisplayColumn, 2), 1);
    // The second title starts from column 15. R is right-aligned over 12 characters, an offset of
    // 11, so it stands at index 14 + 11 = 25.
    EXPECT_EQ(row(5), " TOTAL UNITS             R");
}

TEST_F(ColumnTitlesTest, OneDisplayColumnUnderAcrossHasNoTitle)
{
    struct Case {
        const char* request;
        int32_t width;  // the AS title's length, 0 for a field title, else 1
    };
    const Case cases[] = {
        {"SUM REVENUE ACROSS REGION", 1}, {"SUM UNITS ACROSS REGION", 0}, {"SUM REVENUE AS 'NET' ACROSS REGION", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        again();
        parse({"TABLE FILE SALES", c.request, "END"});
        // The width is still reported although no title is written and the column does not move.
        EXPECT_EQ(place(kTitleDisplayColumn, 1), c.width);
        for (int32_t r = 1; r <= 6; ++r)
            EXPECT_EQ(row(r), "");
        EXPECT_EQ(engineBlock<TTLARE>().currentColumn(), 2);
    }
}

TEST_F(ColumnTitlesTest, OverLayoutWritesNoTitleRows)
{
    // With OVER, prefix and name form one text joined by a blank instead of being stacked: AVE
    // UNITS is 3 + 1 + 5 = 9 wide and CITY COUNT is 4 + 1 + 5 = 10.
    parse({"TABLE FILE SALES", "SUM UNITS OVER AVE.UNITS OVER CNT.CITY", "END"});
    EXPECT_EQ(place(kTitleDisplayColumn, 1), 5);   // "Sold", the last piece, wider value: "Units"
    EXPECT_EQ(place(kTitleDisplayColumn, 2), 9);   // AVE UNITS
    EXPECT_EQ(place(kTitleDisplayColumn, 3), 10);  // CITY COUNT
    for (int32_t r = 1; r <= 6; ++r)
        EXPECT_EQ(row(r), "");
    EXPECT_EQ(engineBlock<TTLARE>().currentColumn(), 2);
}

TEST_F(ColumnTitlesTest, PanelSplitMovesTheFixedRowsUp)
{
    parse({"TABLE FILE SALES", "SUM UNITS REVENUE", "BY PRODUCT", "END"});
    place(kTitleSortColumn, 1);
    // The format set-up ends the fixed part after the sort column.
    engineBlock<PAGCNT>().setFixedWidth(10);
    // Column 14 is index 13, which is where Units and Sold must begin in the rows below.
    engineBlock<TTLARE>().setCurrentColumn(14);
    place(kTitleDisplayColumn, 1);
    const TTLARE t = engineBlock<TTLARE>();
    // parse set the flag to 0; placing the first title after the fixed part changed it to the
    // fixed width.
    EXPECT_EQ(t.splitFlag(), 10);
    EXPECT_EQ(t.previousFreeLine(), 4);
    // The fixed part's three rows (titles and underline) now stand on rows 1-3.
    EXPECT_EQ(row(1), " Product");
    EXPECT_EQ(row(2), " Code");
    EXPECT_EQ(row(3), " -------");
    // The rows that held the sort title now carry only the display title, so the move must also
    // clear the old text.
    EXPECT_EQ(row(4), "             Units");
    EXPECT_EQ(row(5), "             Sold");
    EXPECT_EQ(row(6), "             -----");
    EXPECT_EQ(error(), 0);
}

TEST_F(ColumnTitlesTest, AcrossTitlesAreStoredFromTheEndBackwards)
{
    parse({"TABLE FILE SALES", "SUM UNITS ACROSS REGION AS 'AREA' ACROSS CATEGORY ACROSS CITY AS 'TOWN'", "END"});
    moveAcrossTitle(1);
    moveAcrossTitle(2);  // no title record: nothing stored
    moveAcrossTitle(3);
    const auto area = engineBlock<TTLARE>().headingArea();
    // Built with an explicit length because the records contain zero bytes, which would end a C
    // string early.
    const std::string tail(reinterpret_cast<const char*>(area.data()) + 1280 - 16, 16);
    // Each record is the text, then its length and its column number as two bytes each, low byte
    // first. AREA was stored first and takes the last 8 bytes; TOWN goes in front of it.
    const std::string expected =
        std::string("TOWN") + '\x04' + '\0' + '\x03' + '\0' + "AREA" + '\x04' + '\0' + '\x01' + '\0';
    EXPECT_EQ(tail, expected);
    // Still blank, which shows that the call for column 2 left no record behind.
    EXPECT_EQ(static_cast<char>(area[1280 - 17]), ' ');
}

TEST_F(ColumnTitlesTest, TitleTexts)
{
    struct Case {
        const char* request;
        int16_t kind;
        int16_t index;
        std::string text;
    };
    // An AS title wins over the master's title, and the field name serves when there is neither;
    // commas stay in the text. Without OVER the prefix is left out, as the last case shows.
    const std::vector<Case> cases = {
        {"SUM UNITS AS 'UNIT,PRICE'", kTitleDisplayColumn, 1, "UNIT,PRICE"},
        {"SUM UNITS", kTitleDisplayColumn, 1, "Units,Sold"},
        {"SUM UNITS BY PRODUCT AS 'PROD'", kTitleSortColumn, 1, "PROD"},
        {"SUM UNITS BY PRODUCT", kTitleSortColumn, 1, "Product,Code"},
        {"SUM UNITS ACROSS REGION", kTitleAcross, 1, "REGION"},
        {"SUM UNITS OVER AVE.UNITS", kTitleDisplayColumn, 2, "AVE UNITS"},
        {"SUM UNITS OVER PCT.CNT.UNITS", kTitleDisplayColumn, 2, "PCT.CNT UNITS"},
        {"SUM UNITS OVER CNT.CITY", kTitleDisplayColumn, 2, "CITY COUNT"},
        {"SUM UNITS OVER AVE.UNITS AS 'MEAN'", kTitleDisplayColumn, 2, "MEAN"},
        {"SUM AVE.UNITS", kTitleDisplayColumn, 1, "UNITS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        again();
        parse({"TABLE FILE SALES", c.request, "END"});
        EXPECT_EQ(titleText(c.kind, c.index), c.text);
    }
}

TEST_F(ColumnTitlesTest, TitleTextStaysInItsBuffer)
{
    parse({"TABLE FILE SALES", "SUM UNITS AS 'UNIT,PRICE'", "END"});
    std::array<char, 6> buffer{};
    // From position 3 a buffer of 6 has four places left, so UNIT,PRICE is cut to UNIT. Positions
    // 7 and 0 lie outside the buffer and give length 0.
    EXPECT_EQ(columnTitleText(kTitleDisplayColumn, 1, buffer, 3), 4);
    EXPECT_EQ(std::string(buffer.data() + 2, 4), "UNIT");
    EXPECT_EQ(columnTitleText(kTitleDisplayColumn, 1, buffer, 7), 0);
    EXPECT_EQ(columnTitleText(kTitleDisplayColumn, 1, buffer, 0), 0);
}

}  // namespace
}  // namespace zolva::engine::output
