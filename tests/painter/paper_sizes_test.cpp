// The paper-size table: its rows and names against the engine's page-size words, marking from a
// printer's paper codes, the codes a printer may be asked for, and the rows' pages through Qt.
#include "painter/paper_sizes.h"
#include "platform/engineif/czolva.h"
#include "tests/support/test_place.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zolva::painter;

// Every row available again after each test: the flags are shared by every painter.
class PaperSizes : public ::testing::Test {
protected:
    // The framework calls this after a test that stopped at a failed ASSERT as well, so a
    // half-finished case cannot leave rows marked for the next one.
    void TearDown() override { ResetPaperAvailability(); }
};

// Walks the table from the top and returns the first row with exactly this name, or -1 when no row
// has it. The cases can therefore name papers instead of relying on row numbers.
int rowOf(const char* name)
{
    for (int row = 0; row < kPaperRowCount; ++row)
        if (GetPaperName(row) == QLatin1String(name))
            return row;
    return -1;
}

TEST_F(PaperSizes, TheRowsAreTheEnginesPageSizeWords)
{
    const auto& table = PaperSizeTable();
    // Index kPaperRowCount is one past the last named row, so the table must hold kPaperRowCount +
    // 1 entries for this read.
    EXPECT_EQ(table[kPaperRowCount].name[0], '\0') << "an empty row ends the table";
    EXPECT_EQ(GetPaperName(38), QStringLiteral("ENVELOPE-PERSONAL"));
    // Row and code agree here, but that is no general rule: B has code 3 and A0 has code 256. Code
    // that has a paper code must look the row up.
    EXPECT_EQ(GetPaperCode(38), 38);
    EXPECT_EQ(GetPaperName(kPaperRowCount), QString());
    EXPECT_EQ(GetPaperName(-1), QString());
    // The engine's own words, row for row, as the style sheet writer names the paper.
    const char* const* words = zolva::engineif::CZOLVA().GETPAGESIZETABLE();
    // The checks above need no engine library, so they come first and still count where it is
    // absent.
    if (words == nullptr)
        ZOLVA_SKIP_MISSING() << "the engine's style library is not beside the tests";
    for (int row = 0; row < kPaperRowCount; ++row) {
        // A null word would mean the engine's list is shorter than the table. Stopping there keeps
        // the loop from reading on past the list's end.
        ASSERT_NE(words[row], nullptr) << row;
        EXPECT_EQ(GetPaperName(row), QString::fromLatin1(words[row])) << row;
        EXPECT_EQ(table[row].available, 1) << row;
    }
}

TEST_F(PaperSizes, APrintersCodesMarkTheFirstRowOfEachCode)
{
    struct Case {
        const char* name;
        std::vector<std::int16_t> codes;
        std::vector<const char*> available;
        std::vector<const char*> unavailable;
    };
    // Rows can share a code. LETTER and A both have code 1, B and TABLOID both have code 3, and
    // marking makes just the earlier row of each pair available.
    const std::vector<Case> cases = {
        {"code 1: LETTER, not A", {1}, {"LETTER"}, {"A", "LEGAL", "TABLOID"}},
        {"code 3: B, not TABLOID", {3}, {"B"}, {"TABLOID", "LETTER"}},
        {"code 256: A0 only", {256}, {"A0"}, {"A1", "A2", "LETTER"}},
        {"a code no row has", {42}, {}, {"LETTER", "A0", "GERMAN-LEGAL-FANFOLD"}},
        {"several", {9, 5, 38}, {"A4", "LEGAL", "ENVELOPE-PERSONAL"}, {"LETTER", "A3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with every row available, so an unavailable row is the work of this
        // call and not of the case before.
        ResetPaperAvailability();
        MarkAvailablePapers(c.codes);
        for (const char* name : c.available)
            EXPECT_TRUE(IsPaperAvailable(rowOf(name))) << name;
        for (const char* name : c.unavailable)
            EXPECT_FALSE(IsPaperAvailable(rowOf(name))) << name;
    }
    // No reset comes first here: the last case marked codes 9, 5 and 38, and none of those marks
    // may leave a row ahead of B available.
    MarkAvailablePapers(std::vector<std::int16_t>{3});
    EXPECT_EQ(FirstAvailablePaper(), rowOf("B"));
}

TEST_F(PaperSizes, TheEnginesPrinterHasEveryCodeButTheUserDefinedOne)
{
    MarkPrinterPapers();
    EXPECT_TRUE(IsPaperAvailable(rowOf("LETTER")));
    EXPECT_FALSE(IsPaperAvailable(rowOf("A"))) << "A shares LETTER's code";
    // A0 is the row with code 256, the one code this printer does not offer.
    EXPECT_FALSE(IsPaperAvailable(rowOf("A0")));
    EXPECT_TRUE(IsPaperAvailable(rowOf("A4")));
    EXPECT_TRUE(IsPaperAvailable(rowOf("GERMAN-LEGAL-FANFOLD")));
    EXPECT_EQ(FirstAvailablePaper(), 0);
}

TEST_F(PaperSizes, TheCodesAPrinterMayBeAskedFor)
{
    struct Case {
        std::int16_t code;
        bool valid;
    };
    // The accepted codes are 1 to 41 and 256. The values sit on both sides of each edge: 0 and 1,
    // 41 and 42, 255, 256 and 257.
    const Case cases[] = {{0, false},  {-1, false},  {1, true},   {41, true},
                          {42, false}, {255, false}, {256, true}, {257, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsValidPaperCode(c.code), c.valid) << c.code;
}

TEST_F(PaperSizes, TheRowsPagesInPointsAndInches)
{
    struct Case {
        const char* name;
        double width, height;  // points, portrait
    };
    const Case cases[] = {
        {"LETTER", 612, 792}, {"A4", 595, 842}, {"LEGAL", 612, 1008}, {"ENVELOPE-PERSONAL", 261, 468},
        {"A0", 2384, 3370},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPageSize size = PaperPageSize(rowOf(c.name));
        ASSERT_TRUE(size.isValid());
        // A tolerance of one point is needed because the expected sizes are whole points, while A4
        // is really about 595.3 by 841.9.
        EXPECT_NEAR(size.size(QPageSize::Point).width(), c.width, 1.0);
        EXPECT_NEAR(size.size(QPageSize::Point).height(), c.height, 1.0);
        const QPageLayout layout = PaperPageLayout(rowOf(c.name), true, 0.5, 0.25, 0.5, 0.25);
        EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
        // Landscape swaps the sides, so the full width is the portrait height.
        EXPECT_NEAR(layout.fullRect(QPageLayout::Point).width(), c.height, 1.0);
        // The first and third margins are the left and right ones, 0.5 inch each. LETTER gives 792
        // / 72 = 11 inches, less 1.0, so 10 inches to print on.
        EXPECT_NEAR(layout.paintRect(QPageLayout::Inch).width(), c.height / 72.0 - 1.0, 0.02);
    }
    EXPECT_FALSE(PaperPageSize(kPaperRowCount).isValid());
}

}  // namespace
