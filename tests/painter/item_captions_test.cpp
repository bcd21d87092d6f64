// The items' captions: field names, and the test values the engine's root library formats.
#include "painter/column_items.h"
#include "painter/item_captions.h"
#include "tests/painter/stand_in_canvas.h"
#include "tests/support/qt_app.h"

#include <gtest/gtest.h>

namespace zolva::painter {
namespace {

using test::StandInCanvas;
using test::TestFont;

// The letter after the bracket tells the three rows apart. The first letter of the name is kept as
// it is and not raised, so rEGION gives Aregion; an empty name leaves just the bracket and the row
// letter.
TEST(ItemCaptions, FieldNameCaptionsKeepTheFirstLetterAndLowerTheRest)
{
    struct Case {
        const char* name;
        const char* expected[3];
    } const cases[] = {
        {"REGION", {"<ARegion", "<BRegion", "<CRegion"}},
        {"rEGION", {"<Aregion", "<Bregion", "<Cregion"}},
        {"UNIT_PRICE", {"<AUnit_price", "<BUnit_price", "<CUnit_price"}},
        {"", {"<A", "<B", "<C"}},
    };
    for (const auto& c : cases) {
        const CaptionTriple got = FieldNameCaptions(QString::fromLatin1(c.name));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(got[static_cast<std::size_t>(k)], QString::fromLatin1(c.expected[k])) << c.name << " row " << k;
    }
}

TEST(ItemCaptions, TestValuesOfEveryTypeLookAsTheEnginePrintsThem)
{
    // Without the engine the captions fall back to field names and every row below would fail, so
    // the test stops here and shows the notice instead.
    ASSERT_TRUE(TestCaptionNotice().isEmpty()) << TestCaptionNotice().toStdString();
    // The rows are filled with the digits 1, 2 and 3, or with W, X and Y for text. With the
    // options B and R the first row is negative and its sign takes up places: in I5B the two
    // brackets leave three of five digits, and in D12.2R the CR leaves ten of twelve characters.
    struct Case {
        const char* format;
        const char* expected[3];
    } const cases[] = {
        {"A5", {"WWWWW", "XXXXX", "YYYYY"}},
        {"I5", {"11111", "22222", "33333"}},
        {"D12.2", {"111111111.11", "222222222.22", "333333333.33"}},
        {"F8.2", {"11111.11", "22222.22", "33333.33"}},
        {"P7.2", {"1111.11", "2222.22", "3333.33"}},
        {"I5B", {"(111)", "22222", "33333"}},
        {"D12.2R", {"1111111.11CR", "222222222.22", "333333333.33"}},
        {"I8YYMD", {"1993/03/10", "1993/04/11", "1993/05/13"}},
        // The negative packed row is retried narrower until its brackets fit.
        {"P7.2B", {" (1.11)", "2222.22", "3333.33"}},
        {"P8", {"11111111", "22222222", "33333333"}},
        {"Z5", {"11111", "22222", "33333"}},
        {"A6YMD", {"93/03/10", "93/04/11", "93/05/13"}},
        // Wider than the 16 bytes a fixed value buffer would hold.
        {"P31.2",
         {"1111111111111111111111111111.11", "2222222222222222222222222222.22", "3333333333333333333333333333.33"}},
    };
    for (const auto& c : cases) {
        // FIELD is the name used for the fallback captions, so it must not turn up in any result.
        const CaptionTriple got = TestDataCaptions(QString::fromLatin1(c.format), QStringLiteral("FIELD"));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(got[static_cast<std::size_t>(k)].toStdString(), c.expected[k]) << c.format << " row " << k;
    }
}

TEST(ItemCaptions, TotalRowsAndLabelsInBothDisplayModes)
{
    StandInCanvas canvas;
    shell::CZolField* sales = canvas.AddField(QStringLiteral("SALES"), QStringLiteral("D12.2"));
    CPrintItem item(&canvas, sales, TestFont(), 0, kWhiteColor);
    // An index is one of the caption constants or a row from 0 to 2. The closing character is kept
    // apart from the caption, and 0 in the table means there is none. The index -7 belongs to no
    // row and gives an empty caption.
    struct Case {
        bool testData;
        int index;
        const char* caption;
        char end;
    } const cases[] = {
        {false, caption::kTotalLabel, "Total", 0},
        {true, caption::kTotalLabel, "Total", 0},
        {false, caption::kSubtotalRow, "[Subtotal", ']'},
        {false, caption::kTotalRow, "[Total", ']'},
        {true, caption::kSubtotalRow, "999999999.99", 0},
        {false, 0, "<ASales", '>'},
        {true, 2, "333333333.33", 0},
        {false, -7, "", ']'},
    };
    for (const auto& c : cases) {
        // The mode is set on the canvas and on the item, so the two agree in every round. The one
        // item goes through all cases, which also covers switching back and forth.
        canvas.testData = c.testData;
        item.SelectCaption(c.testData);
        EXPECT_EQ(item.GetCaption(c.index).toStdString(), c.caption) << c.index << " test data " << c.testData;
        EXPECT_EQ(item.GetCaptionEndChar(c.index), c.end == 0 ? QChar() : QChar(QLatin1Char(c.end)))
            << c.index << " test data " << c.testData;
    }
}

TEST(ItemCaptions, ItemWithoutFieldShowsTheDefaultFormat)
{
    StandInCanvas canvas;
    // With no field to ask, the item falls back to D12.2, which makes it numeric and gives
    // twelve-character test values.
    CReportItem item(&canvas, nullptr, TestFont(), 0, kWhiteColor);
    item.BuildCaptions();
    EXPECT_EQ(item.GetFormat(), QStringLiteral("D12.2"));
    EXPECT_EQ(item.TestDataCaptionTriple()[0], QStringLiteral("111111111.11"));
    EXPECT_TRUE(item.IsNumericDisplay());
}

// A root library without its entries: captions fall back to field names, told once, never called.
class MissingEngine final : public CaptionEngine {
public:
    // The reason is optional, so a caller that only wants the answer may pass null.
    bool HasEntries(QString* why) const override
    {
        if (why != nullptr)
            *why = QStringLiteral("ZVV is missing");
        return false;
    }
    // Leaves its outputs untouched and only counts, so a call that should not happen shows up in
    // the total.
    void Fsize(const char*, std::int16_t*, std::int16_t*, std::int16_t*, std::int16_t*, std::int16_t*) override
    {
        ++calls;
    }
    int Zvv(const void*, const char*, char*, int) override
    {
        ++calls;
        return 0;
    }
    int calls = 0;
};

TEST(ItemCaptions, MissingEntriesGiveFieldNamesAndAreNeverCalled)
{
    MissingEngine engine;
    // The engine is shared by all captions and this one lives on the stack, so the previous one
    // must be put back before the function ends.
    CaptionEngine* previous = SetCaptionEngine(&engine);
    const CaptionTriple got = TestDataCaptions(QStringLiteral("D12.2"), QStringLiteral("REGION"));
    const bool numeric = IsNumericFormat(QStringLiteral("I5"));
    const QString notice = TestCaptionNotice();
    SetCaptionEngine(previous);
    EXPECT_EQ(got[0], QStringLiteral("<ARegion"));
    // I5 is a numeric format, but without the engine nothing can tell, and the answer is false.
    EXPECT_FALSE(numeric);
    EXPECT_EQ(engine.calls, 0);
    EXPECT_TRUE(notice.contains(QStringLiteral("ZVV is missing"))) << notice.toStdString();
}

}  // namespace
}  // namespace zolva::painter
