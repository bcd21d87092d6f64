// The styled layout over registered column records: SEQUENCE order, column widths, the cut
// into panels and the special column words.
#include <gtest/gtest.h>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/value_locator.h"
#include "engine/style/column_setup.h"
#include "engine/output/styled_hooks.h"
#include "engine/style/styled_records.h"
#include "style_fixture.h"

namespace zolva::engine::style::testing {
namespace {

// The base of the layout tests: a styled request is active with sheet OFF, the test driver sits in
// the PostScript slot, and the column list starts empty. A test adds column records, runs a step
// of the layout and reads the results back from the records and the page block.
class StyledLayoutTest : public StyleTest {
protected:
    void SetUp() override
    {
        StyleTest::SetUp();
        ssRegisterDriver(kDriverPostScript, &testDriver());
        page().setStyleSheet("OFF");
        page().setActive(1);
        page().setDriverKind(kDriverPostScript);
        ssActivate();
        // A failed ASSERT in SetUp keeps the test body from running, so the bodies can take an
        // active request for granted.
        ASSERT_EQ(page().active(), 1);
        ssClearColumns();
    }
    void TearDown() override
    {
        // The request goes first, while its driver is still registered and before the base class
        // looks for heap blocks left over.
        ssReleaseStyledRequest();
        ssRegisterDriver(kDriverPostScript, nullptr);
        StyleTest::TearDown();
    }
    // Returned by value, yet a setter called on the temporary changes the shared page block: it is
    // a view, not a copy.
    SSPAGEBLOCK page() { return blockOf<SSPAGEBLOCK>(ENGSLOTS); }
    // Columns of the widths given, 18 points apart.
    void columns(std::initializer_list<int16_t> widths)
    {
        int16_t n = 0;
        for (const int16_t w : widths) {
            // Slots count from 1. The record is added as n + 1, and the increment in the next line
            // then makes n the slot just added.
            ssAddFieldColumn(static_cast<int16_t>(n + 1), static_cast<int16_t>(n + 1), 0);
            ssColumn(++n)->width = w;
            ssColumn(n)->rightGap = 18;
        }
        // The count is set by hand after the records exist; panelColumns() walks the slots up to
        // it.
        page().setColumns(n);
    }
    // Panels count from 0, while the bits of a panel's column set are the slots from 1. The result
    // is in slot order, not in display order.
    std::vector<int16_t> panelColumns(int32_t p)
    {
        std::vector<int16_t> result;
        for (int16_t n = 1; n <= page().columns(); ++n)
            if (testBit(std::as_bytes(std::span(ssPanel(p)->columns)), n))
                result.push_back(n);
        return result;
    }
};

TEST_F(StyledLayoutTest, FreeSequenceNumbersGoToTheColumnsWithoutOne)
{
    // Column 3 asks for place 1, so columns 1 and 2 take the free places behind it in their own
    // order. With gaps of 18 the x positions are 0 for column 3, 30 + 18 = 48 for column 1 and 48
    // + 10 + 18 = 76 for column 2.
    columns({10, 20, 30});
    ssColumn(3)->sequence = 1;
    ASSERT_EQ(ssSequenceOrder(), 0);
    // SEQUENCE counts from 1, the display index from 0.
    EXPECT_EQ(ssColumn(3)->displayIndex, 0);
    EXPECT_EQ(ssColumn(1)->displayIndex, 1);
    EXPECT_EQ(ssColumn(2)->displayIndex, 2);
    EXPECT_EQ(page().reordered(), 1);
    // Wide enough for one panel, so that x runs on through the three columns without starting
    // again.
    page().setPageWidth(1000);
    ASSERT_EQ(ssPanels(), 0);
    EXPECT_EQ(ssColumn(3)->x, 0);
    EXPECT_EQ(ssColumn(1)->x, 48);
    EXPECT_EQ(ssColumn(2)->x, 76);
}

TEST_F(StyledLayoutTest, PanelsCutAtThePageWidth)
{
    // repeatCols and byColumns are what the layout is given; repeatUsed is the repeat count it
    // leaves in the page block afterwards.
    struct Case {
        const char* name;
        int32_t pageWidth;
        int16_t repeatCols;
        int16_t byColumns;
        int16_t result;
        std::vector<std::vector<int16_t>> panels;
        int16_t repeatUsed;
    };
    // The last column's gap does not count: 100 + 18 + 100 + 18 + 100 = 336 just fits, and at 335
    // column 3 moves to a second panel. At 250 column 1 is repeated before column 3, which takes
    // 218. At 220 the two sort columns with their gaps take 236, so nothing is repeated.
    const Case cases[] = {
        {"exactly page-wide is one panel", 336, 0, 0, 0, {{1, 2, 3}}, 0},
        {"a point less cuts", 335, 0, 0, 0, {{1, 2}, {3}}, 0},
        {"repeatCols -1 repeats every sort column", 250, -1, 1, 0, {{1, 2}, {1, 3}}, 1},
        {"repeated columns leaving no room: none repeated", 220, -1, 2, 0, {{1, 2}, {3}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The slots start again at 1 for the next row of the table, so the records of the row
        // before must be gone.
        ssClearColumns();
        columns({100, 100, 100});
        page().setPageWidth(c.pageWidth);
        page().setRepeatCols(c.repeatCols);
        page().setByColumns(c.byColumns);
        // The total width is then given in inches. The setting outlasts the loop, and the check of
        // 4.42 inches below relies on it.
        page().setUnits(1);
        lines_.clear();
        EXPECT_EQ(ssPanels(), c.result);
        // An ASSERT, because the loop below asks for panel p by number and must not go past the
        // last one.
        ASSERT_EQ(page().panelCount(), static_cast<int16_t>(c.panels.size()));
        for (size_t p = 0; p < c.panels.size(); ++p)
            EXPECT_EQ(panelColumns(static_cast<int32_t>(p)), c.panels[p]) << p;
        // The layout writes back what it really used: -1 becomes 1 with one sort column, and 0
        // when the repeated columns leave no room.
        EXPECT_EQ(page().repeatCols(), c.repeatUsed);
        if (c.panels.size() > 1) {
            ASSERT_FALSE(lines_.empty());
            // Finding the prefix at position 0 means the message starts with it; the width after
            // it differs from case to case. The message is a notice, since the result is still 0.
            EXPECT_EQ(lines_.back().rfind("(ZOL3218) THE REPORT NEEDS SEVERAL PANELS, TOTAL WIDTH ", 0), 0u)
                << lines_.back();
        } else {
            EXPECT_TRUE(lines_.empty());
        }
    }
    // The two panels of 218 and 100 points: 318 points are 4.42 inches.
    ssClearColumns();
    columns({100, 100, 100});
    page().setPageWidth(335);
    page().setRepeatCols(0);
    ssPanels();
    EXPECT_EQ(lines_.back(), "(ZOL3218) THE REPORT NEEDS SEVERAL PANELS, TOTAL WIDTH 4.42 INCHES");
}

TEST_F(StyledLayoutTest, MoreThanNinetyNinePanelsStopTheLayout)
{
    // Columns as wide as the page take a panel apiece, so 120 of them run over the limit of 99.
    for (int16_t n = 1; n <= 120; ++n) {
        ssAddFieldColumn(n, n, 0);
        ssColumn(n)->width = 100;
    }
    page().setColumns(120);
    page().setPageWidth(100);
    page().setRepeatCols(0);
    // Unlike the notice about several panels, this one ends the layout: its number comes back as
    // the result.
    EXPECT_EQ(ssPanels(), 3211);
    EXPECT_EQ(lines_.back(), "(ZOL3211) THE STYLED REPORT NEEDS MORE THAN 99 PANELS: 99");
}

}  // namespace
}  // namespace zolva::engine::style::testing

namespace zolva::engine::style::testing {
namespace {

// In an engine run the special column words match the column records they describe.
TEST_F(StyledLayoutTest, SpecialColumnsMatchBySlotInAnEngineRun)
{
    // Slot 1 becomes a sort column through the count of by columns, slots 2 and 3 stay plain, and
    // slot 4 is marked as a row total. The three rules below then give sizes 7, 8, 8 and 9.
    columns({10, 10, 10, 10});
    page().setByColumns(1);
    // The flag is added to those the record already has, not put in their place.
    ssColumn(4)->flags = static_cast<int16_t>(ssColumn(4)->flags | kColRowTotal);
    write("SPECIAL.STY",
          "TYPE=DATA, COLUMN=B*, SIZE=7, $\nTYPE=DATA, COLUMN=C*, SIZE=8, $\n"
          "TYPE=DATA, COLUMN=ROWTOTAL(*), SIZE=9, $\n");
    Parsed parsed("SPECIAL", Parsed::engineRun);
    ASSERT_EQ(parsed.sheet->result, 0);
    ssInheritTree(*parsed.root(), nullptr);
    const int16_t sizes[] = {7, 8, 8, 9};
    for (int16_t slot = 1; slot <= 4; ++slot) {
        SSNODE q;
        // The node lives on the stack, so its selectors have to be given their defaults before the
        // two that matter are set.
        _SSDEFAULTSELECTORS(&q);
        // Type 1 is the one that TYPE=DATA selects.
        q.selector[kSelType] = 1;
        q.selector[kSelColumn] = slot;
        EXPECT_EQ(_FINDNODE2(&q, parsed.sheet)->text.size, sizes[slot - 1]) << slot;
    }
    // There is no record for slot 5, so none of the three words matches and the search ends at the
    // root instead of returning null.
    SSNODE beyond;
    _SSDEFAULTSELECTORS(&beyond);
    beyond.selector[kSelType] = 1;
    beyond.selector[kSelColumn] = 5;
    EXPECT_EQ(_FINDNODE2(&beyond, parsed.sheet), parsed.root());
}

}  // namespace
}  // namespace zolva::engine::style::testing

namespace zolva::engine::style::testing {
namespace {

TEST_F(StyledLayoutTest, WidthsFollowTheFormatItsSignPartOrTheSqueeze)
{
    // The test driver's default 12-point font: every character 7.2 points, rounded down per text.
    struct Case {
        // The sign and the number are measured apart and rounded down apart. D12.2 is 12 * 7.2 =
        // 86.4, so 86; with R it is 9 characters, 64, plus 3 characters, 21, which makes 85. A
        // given squeeze width of 40 is the whole column, and the number gets 40 - 21 = 19.
        const char* name;
        const char* format;
        int16_t displayLength;
        int16_t flags;
        int16_t squeezeWidth;
        int16_t width;
        int16_t signWidth;
        int16_t numberWidth;
    };
    const Case cases[] = {
        {"plain number", "D12.2", 12, 0, 0, 86, 0, 86},
        {"credit: three characters of sign", "D12.2R", 12, 0, 0, 64 + 21, 21, 64},
        {"bracket: one character of sign", "D12.2B", 12, 0, 0, 79 + 7, 7, 79},
        {"alphanumeric", "A10", 10, 0, 0, 72, 0, 72},
        {"squeeze width given", "D12.2R", 12, 0, 40, 40, 21, 19},
        {"squeezed keeps its measured width", "D12.2", 12, kColSqueeze, 0, 33, 0, 0},
    };
    auto fields = blockOf<FLDTAB>(ENGSLOTS);
    int16_t n = 0;
    for (const auto& c : cases) {
        ++n;
        // Field numbers start at 901 and slots at 1, so a mix-up of the two would show.
        auto field = fields.field(900 + n);
        field.setFormatText(c.format);
        field.setDisplayLength(c.displayLength);
        ssAddFieldColumn(static_cast<int16_t>(900 + n), n, 0);
        SSCOLUMN& column = *ssColumn(n);
        column.fieldKey = static_cast<int16_t>(900 + n);
        column.flags = static_cast<int16_t>(column.flags | c.flags);
        column.squeezeWidth = c.squeezeWidth;
        // A width the formats do not yield: the squeezed column has to keep it and the others have
        // to replace it.
        column.width = 33;
    }
    page().setColumns(n);
    // Wider than the widest column, so the first pass cuts nothing and sends no message.
    page().setPageWidth(500);
    ssColumnWidths();
    n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SSCOLUMN& column = *ssColumn(++n);
        EXPECT_EQ(column.width, c.width);
        EXPECT_EQ(column.signWidth, c.signWidth);
        EXPECT_EQ(column.numberWidth, c.numberWidth);
    }
    EXPECT_TRUE(lines_.empty());
    // A column wider than the page is cut to it, with its number.
    page().setPageWidth(80);
    // The widths are worked out afresh: column 1 would be 86 and is cut to 80, column 4 with 72
    // fits.
    ssColumnWidths();
    EXPECT_EQ(ssColumn(1)->width, 80);
    EXPECT_EQ(ssColumn(4)->width, 72);
    // At least one, not exactly one, because columns 2 and 3 with 85 and 86 points are too wide as
    // well.
    ASSERT_GE(lines_.size(), 1u);
    EXPECT_EQ(lines_.front(), "(ZOL3210) COLUMN 1 IS WIDER THAN THE PAGE AND IS CUT");
}

}  // namespace
}  // namespace zolva::engine::style::testing

namespace zolva::engine::style::testing {
namespace {

TEST_F(StyledLayoutTest, SubtotalHeightsAddTheTallestApplyingNodeOfEachLevel)
{
    // SetUp activated a request for sheet OFF. It is given back before the page block is pointed
    // at TOTALS and activated again.
    ssReleaseStyledRequest();
    write("TOTALS.STY",
          "TYPE=SUBTOTAL, BY=1, SIZE=20, TOPGAP=2, BOTTOMGAP=3, $\n"
          "TYPE=SUBTOTAL, BY=1, COLUMN=N1, SIZE=30, $\n"
          "TYPE=SUBTOTAL, BY=2, SIZE=10, $\n");
    page().setStyleSheet("TOTALS");
    page().setActive(1);
    ssActivate();
    ASSERT_NE(page().root(), 0);
    ssInheritTree(*styleRecord<SSNODE>(page().root()), nullptr);
    // Type 9 is the subtotal. On level 1 the node for N1 is the tallest with 30, and the gaps 2
    // and 3, named on the node without a column, are added: 35. Level 2 has its size of 10 and no
    // gaps.
    EXPECT_EQ(ssTypeHeight(9, 1, kAny), 35);
    EXPECT_EQ(ssTypeHeight(9, 2, kAny), 10);
    auto sorts = blockOf<BRKBLK>(ENGSLOTS);
    sorts.setSortKeyCount(3);
    for (int32_t level = 1; level <= 3; ++level)
        sorts.setSubtotalMark(level, false);
    ssSubtotalHeights();
    // Without a mark on any level the three levels all count. Level 3 has no node of its own and
    // adds the 12 points of the default font.
    EXPECT_EQ(page().subtotalHeight(), 35 + 10 + 12);
    // Once levels are marked, the marked ones alone count, so the 10 points of level 2 drop out.
    sorts.setSubtotalMark(1, true);
    sorts.setSubtotalMark(3, true);
    ssSubtotalHeights();
    EXPECT_EQ(page().subtotalHeight(), 35 + 12);
    // The sort block goes back to no keys and no marks; level 2 was not marked in this test.
    sorts.setSortKeyCount(0);
    sorts.setSubtotalMark(1, false);
    sorts.setSubtotalMark(3, false);
}

}  // namespace
}  // namespace zolva::engine::style::testing

namespace zolva::engine::style::testing {
namespace {

// A value of the row: its bytes in the checked heap behind locator j of ROWVAL.
class RowValues {
public:
    // Frees the blocks but leaves the locators in ROWVAL as they are, so the object has to live as
    // long as the row is read.
    ~RowValues()
    {
        for (const StyleLink l : links_)
            ssFreeMemory(l);
    }
    void set(int32_t j, const std::string& bytes, bool missing = false)
    {
        // At least one byte is asked for, so an empty value still has a block to point to.
        const StyleLink link = ssGetMemory(static_cast<int32_t>(std::max<size_t>(bytes.size(), 1)));
        // Setting the same j again moves the locator to the new block; the old one stays in this
        // list until the destructor.
        links_.push_back(link);
        std::memcpy(ssBytes(link, 1), bytes.data(), bytes.size());
        ValueLocator locator = makeLocator(link);
        // The bytes stay in place and the flag in the locator alone says that the value is
        // missing.
        if (missing)
            locator = static_cast<ValueLocator>(static_cast<uint32_t>(locator) | kLocatorNotPresent);
        blockOf<ROWVAL>(ENGSLOTS).setLocator(j, locator);
    }

private:
    std::vector<StyleLink> links_;
};

template <class T>
std::string bytesOf(T value)
{
    // The value's bytes in the machine's own order, zero bytes included; the string's size later
    // serves as the operand's length.
    return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

// A condition of the first column against a literal or the second column.
StyleLink condition(int16_t relation, int16_t type, int16_t length, const std::string* literal, int16_t secondType,
                    int16_t secondLength)
{
    StyleLink link = 0;
    // The literal's bytes lie in the same block, right behind the record, so one free releases
    // both.
    SSCONDITION* c = ssNew<SSCONDITION>(link, literal != nullptr ? static_cast<int32_t>(literal->size()) : 0);
    c->relation = relation;
    c->operand[0] = SSOPERAND{{kRefData, 1, 0, 0}, 0, type, length, 0};
    // With a literal this operand still carries the literal's type and length.
    c->operand[1] = SSOPERAND{{kRefData, 2, 0, 0}, 1, secondType, secondLength, 0};
    if (literal != nullptr) {
        c->literal = link + static_cast<StyleLink>(sizeof(SSCONDITION));
        c->literalLength = static_cast<int16_t>(literal->size());
        std::memcpy(ssBytes(c->literal, 1), literal->data(), literal->size());
    }
    return link;
}

TEST_F(StyledLayoutTest, ConditionsCompareTheRowsValuesByTheFirstOperandsType)
{
    page().setDescCount(2);
    *ssColDesc(0) = ColDesc{kDescColumn, 0, 0, 0, 1};
    *ssColDesc(1) = ColDesc{kDescColumn, 0, 0, 1, 2};
    struct Case {
        const char* name;
        int16_t relation;
        int16_t type;
        std::string first;
        bool literal;
        int16_t secondType;
        std::string second;
        bool missing;
        int16_t holds;
    };
    // The case names give the codes: relations 1 EQ, 2 NE, 3 GT, 4 LT, 5 GE; types 1 integer, 2
    // short real, 3 long real, 6 text. Shorter text compares as if filled up with blanks. In the
    // last row 1 NE 2 would be true, so the failure comes from the missing flag.
    const Case cases[] = {
        {"150 GT 100", 3, 1, bytesOf<int32_t>(150), true, 1, bytesOf<int32_t>(100), false, 1},
        {"50 GT 100", 3, 1, bytesOf<int32_t>(50), true, 1, bytesOf<int32_t>(100), false, 0},
        {"100 GE 100", 5, 1, bytesOf<int32_t>(100), true, 1, bytesOf<int32_t>(100), false, 1},
        {"100 NE 100", 2, 1, bytesOf<int32_t>(100), true, 1, bytesOf<int32_t>(100), false, 0},
        {"integer EQ a long real column", 1, 1, bytesOf<int32_t>(150), false, 3, bytesOf<double>(150.0), false, 1},
        {"short real LT an integer column", 4, 2, bytesOf<float>(1.5f), false, 1, bytesOf<int32_t>(2), false, 1},
        {"AB EQ AB and two blanks", 1, 6, "AB", false, 6, "AB  ", false, 1},
        {"AB LT ABC", 4, 6, "AB", false, 6, "ABC", false, 1},
        {"ABC GT AB", 3, 6, "ABC", false, 6, "AB", false, 1},
        {"a literal over the operand's length", 1, 6, "AB", true, 6, "AB", false, 1},
        {"text against a number: no", 1, 6, "AB", false, 1, bytesOf<int32_t>(0), false, 0},
        {"a missing value fails", 2, 1, bytesOf<int32_t>(1), true, 1, bytesOf<int32_t>(2), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowValues row;
        row.set(1, c.first, c.missing);
        if (!c.literal)
            row.set(2, c.second);
        const StyleLink chain =
            condition(c.relation, c.type, static_cast<int16_t>(c.first.size()), c.literal ? &c.second : nullptr,
                      c.secondType, static_cast<int16_t>(c.second.size()));
        EXPECT_EQ(ssConditionsHold(0, chain), c.holds);
        // A chain holds when every condition does.
        const std::string never = bytesOf<int32_t>(0);
        // The added condition asks whether column 1 is greater than 0. Column 1 is set to 0 below,
        // so it fails, and the chain with it.
        styleRecord<SSCONDITION>(chain)->next = condition(3, 1, 4, &never, 1, 4);
        row.set(2, bytesOf<int32_t>(0));
        row.set(1, bytesOf<int32_t>(0));
        EXPECT_EQ(ssConditionsHold(0, chain), 0);
        freeConditions(chain);
    }
    // An empty chain sets no condition and therefore holds.
    EXPECT_EQ(ssConditionsHold(0, 0), 1);
}

TEST_F(StyledLayoutTest, AConditionalNodeMatchesOnlyInTheMeasuringAndOutputPasses)
{
    columns({10});
    page().setDescCount(1);
    *ssColDesc(0) = ColDesc{kDescColumn, 0, 0, 0, 1};
    RowValues row;
    row.set(1, bytesOf<int32_t>(150));
    const std::string hundred = bytesOf<int32_t>(100);
    SSNODE node;
    _SSDEFAULTSELECTORS(&node);
    // The condition is 150 GT 100, which is true, so in the loop below the pass alone decides.
    node.condition = condition(3, 1, 4, &hundred, 1, 4);
    SSNODE query;
    _SSDEFAULTSELECTORS(&query);
    query.selector[kSelColumn] = 1;
    SSSHEET sheet{};
    sheet.mode = kModeEngineRun;
    for (const auto& [pass, matches] : {std::pair{1, 1}, {2, 1}, {3, 0}, {0, 0}}) {
        page().setPass(pass);
        EXPECT_EQ(ssNodeMatches(query, node, sheet), matches) << pass;
    }
    // The same node in the same pass, now with 50 in the row: the condition is worked out at the
    // match, not remembered from an earlier one.
    page().setPass(2);
    row.set(1, bytesOf<int32_t>(50));
    EXPECT_EQ(ssNodeMatches(query, node, sheet), 0);
    // The node is on the stack, but its condition is a heap block and has to be freed by hand.
    freeConditions(node.condition);
}

}  // namespace
}  // namespace zolva::engine::style::testing
