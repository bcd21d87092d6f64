// The extract column model: the column walk over real requests (NOPRINT BY columns keep their
// row position, ACROSS cells come per group and are named by their ACROSS values), dates decoded
// by their date-format codes, and numbers' FORMATs without edit options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/output/hold/extract_columns.h"
#include "tests/engine/output/hold/held_extract.h"

namespace zolva::engine::output {
namespace {

// Checks the extract column helpers, first the plain conversions and then the walk over a prepared
// request. decodeDigitDate, decodeTextDate and uneditedFormat are called directly with tables of
// inputs and results. The walk tests run prepareRequest, then heldColumns, and look at the kind,
// position and name of each column. The date code sets the order of the parts: under 36 the number
// 63095 stands for 063095, June 30 of 95, since a number loses its leading zero.
TEST(ExtractDatesTest, DigitDatesDecodeByTheirCode)
{
    struct Case {
        int16_t code;
        int64_t number;
        const char* text;  // the same date held as characters, or nullptr
        int32_t year, month, day;
    };
    const std::vector<Case> cases = {
        {32, 19950630, "19950630", 1995, 6, 30},
        {32, 950630, nullptr, 1995, 6, 30},  // six digits: century 19
        {35, 950630, "950630", 1995, 6, 30},
        {35, 20010630, "20010630", 2001, 6, 30},  // eight characters keep their century
        {33, 6301995, "06301995", 1995, 6, 30},
        {34, 30061995, "30061995", 1995, 6, 30},
        {36, 63095, "063095", 1995, 6, 30},
        {37, 300695, "300695", 1995, 6, 30},
        {45, 19953006, "19953006", 1995, 6, 30},
        {46, 953006, "953006", 1995, 6, 30},  // six digits: century 19, no longer the year 95
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.number));
        const auto number = decodeDigitDate(c.code, c.number);
        ASSERT_TRUE(number.has_value());
        EXPECT_EQ(number->year, c.year);
        EXPECT_EQ(number->month, c.month);
        EXPECT_EQ(number->day, c.day);
        // The number 950630 under code 32 has no text form in the table, so only its numeric
        // decoding is checked.
        if (c.text != nullptr) {
            const auto text = decodeTextDate(c.code, c.text);
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(text->year * 10000 + text->month * 100 + text->day, c.year * 10000 + c.month * 100 + c.day);
        }
    }
    // Refused in turn: month 13, a zero number, June 31 in year-day-month order, and a code that
    // does not decode this number.
    for (const auto& [code, number] :
         std::vector<std::pair<int16_t, int64_t>>{{32, 19951330}, {32, 0}, {46, 953106}, {40, 950630}})
        EXPECT_FALSE(decodeDigitDate(code, number).has_value()) << code << " " << number;
    // One letter among the digits is enough for the text to be refused.
    EXPECT_FALSE(decodeTextDate(32, "1995x630").has_value());
}

TEST(ExtractFormatsTest, NumbersAreHeldWithoutEditOptions)
{
    // The type letter, length and decimals stay, and everything from the first edit letter on
    // goes, trailing blanks included: "D12.2CM " becomes D12.2.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"D12.2CM ", "D12.2"}, {"I8C", "I8"}, {"F6.2", "F6.2"}, {"P15.2BR", "P15.2"}, {"I5N", "I5"}, {"D7.2", "D7.2"}};
    for (const auto& [format, unedited] : cases)
        EXPECT_EQ(uneditedFormat(format), unedited) << format;
}

// The base fixture unchanged, under a suite name of its own.
class ExtractColumnsTest : public testing::HeldExtractTest {};

TEST_F(ExtractColumnsTest, TheWalkKeepsRowPositionsAndNamesAcrossCells)
{
    ASSERT_TRUE(prepareRequest({"SUM UNITS", "BY REGION NOPRINT", "BY PRODUCT"}, 31));
    auto columns = heldColumns(true);
    // REGION is not printed and so is left out of the list, although it still takes up a place in
    // the row.
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].kind, HeldKind::byColumn);
    EXPECT_EQ(columns[0].position, 2) << "the NOPRINT BY column keeps position 1";
    EXPECT_EQ(columns[1].kind, HeldKind::dataColumn);
    // REGION is 1, PRODUCT 2 and UNITS 3. Numbering only the held columns would give 2 here and
    // make a writer pick up the wrong value.
    EXPECT_EQ(columns[1].position, 3);
    EXPECT_EQ(heldColumnName(columns[1]), "Units,Sold");

    again();
    ASSERT_TRUE(prepareRequest({"SUM UNITS", "ACROSS REGION", "BY PRODUCT"}, 31));
    columns = heldColumns(true);
    std::vector<std::string> names;
    for (const auto& c : columns)
        names.push_back(heldColumnName(c));
    EXPECT_EQ(names, (std::vector<std::string>{"Product,Code", "EASTUnits,Sold", "NORTHUnits,Sold", "SOUTHUnits,Sold",
                                               "WESTUnits,Sold"}));
    // Starts after the BY column, which has position 1, so the four region cells take positions 2
    // to 5.
    for (size_t i = 1; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].kind, HeldKind::acrossCell);
        EXPECT_EQ(columns[i].position, static_cast<int32_t>(i) + 1);
    }
}

}  // namespace
}  // namespace zolva::engine::output
