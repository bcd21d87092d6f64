// The checked heap, the byte scans and conversions, and the style tree's shape and matching.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/style/derived_nodes.h"
#include "style_fixture.h"

namespace zolva::engine::style::testing {
namespace {

// Exercises the style engine's block heap, its byte scans and conversions, and the tree of nodes
// built from style sheets. The heap tests judge a call by its result, by the count of live blocks
// and by the text caught in traces_ and lines_. The tree tests write a sheet to disk, parse it
// through Parsed, then check which node sits under which and ask _FINDNODE2 which node a query
// reaches. Page settings sit in a block in ENGSLOTS reached through blockOf, so the test that
// changes its flags puts them back.
class HeapTest : public StyleTest {};

TEST_F(HeapTest, SecondFreeAndForeignLinksAreTracedAndReleaseNothing)
{
    const StyleLink a = ssGetMemory(40);
    const StyleLink b = ssGetMemory(40);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    // Counted with both blocks live, so freeing a must give live - 1, and the refused frees below
    // must leave it there.
    const int32_t live = ssLiveBlocks();
    EXPECT_EQ(ssFreeMemory(0), 0);
    EXPECT_TRUE(traces_.empty());
    EXPECT_EQ(ssFreeMemory(a), 0);
    EXPECT_EQ(ssLiveBlocks(), live - 1);
    // A header sits 8 bytes before its link. Link b + 8 therefore has zeroed bytes of b's own area
    // where a header would be, and b - 8 points at the header itself. Neither may disturb b, which
    // is still freed normally afterwards.
    const struct {
        StyleLink link;
        const char* trace;
    } cases[] = {
        {a, "ssFreeMemory: block already freed"},
        {b + 8, "ssFreeMemory: bad checkid"},
        {b - 8, "ssFreeMemory: bad checkid"},
    };
    for (const auto& c : cases) {
        traces_.clear();
        EXPECT_EQ(ssFreeMemory(c.link), -1);
        ASSERT_EQ(traces_.size(), 1u);
        EXPECT_EQ(traces_[0], c.trace);
        EXPECT_EQ(ssLiveBlocks(), live - 1);
    }
    // The area is zeroed behind its header of size + 8, 1717 and 0.
    const std::byte* header = ssBytes(b - 8, 8);
    // The 40 bytes asked for plus the 8 of the header.
    EXPECT_EQ(loadLittle<int32_t>(header), 48);
    EXPECT_EQ(loadLittle<int16_t>(header + 4), kLiveBlock);
    EXPECT_EQ(ssFreeMemory(b), 0);
    // One byte over the largest area gives link 0 and a report line in lines_.
    EXPECT_EQ(ssGetMemory(kLargestArea + 1), 0);
    EXPECT_EQ(lines_.back(), "(ZOL3205) NO MEMORY LEFT FOR THE STYLED REPORT");
}

TEST_F(HeapTest, ScansConversionsAndNameLists)
{
    // Positions count from 1 and 0 means not found. In "AB   " the last non-blank is at 2; in
    // "A.B.C" the backward scan stops at the second dot, 4.
    EXPECT_EQ(_CVSCNNEB(5, "AB   ", ' '), 2);
    EXPECT_EQ(_CVSCNNEB(3, "   ", ' '), 0);
    EXPECT_EQ(_CVSCNEQ(4, "A.BC", '.'), 2);
    EXPECT_EQ(ssScanEqualBack(5, "A.B.C", '.'), 4);
    EXPECT_EQ(ssScanNotEqual(4, "  7 ", ' '), 3);
    const char* array[] = {"A", "AB", nullptr};
    // The result is a place counted from 1 in an array ended by a null pointer. Whole entries are
    // compared, so "ABC" gives 0 although "AB" begins it.
    EXPECT_EQ(_LKPPTRARRAY(array, "AB"), 2);
    EXPECT_EQ(_LKPPTRARRAY(array, "ABC"), 0);
    const char* empty[] = {nullptr};
    EXPECT_EQ(_LKPPTRARRAY(empty, "A"), 0);
    char text[16] = {};
    EXPECT_EQ(ssIntToText(-42, text), 3);
    EXPECT_EQ(std::string(text, 3), "-42");
    EXPECT_EQ(ssIntToText(0, text), 1);
    EXPECT_EQ(text[0], '0');
    // The name's trailing blanks are dropped before the dot: 5 + 1 + 3 = 9.
    EXPECT_EQ(ssFileName("SALES   ", "STY", text), 9);
    EXPECT_EQ(std::string(text, 9), "SALES.STY");
    EXPECT_EQ(_CVLKP("  KEY=1", 1, 3, 7, "KEY"), 3);
    int32_t n = 0;
    // The first argument goes with the type of the target: 1 fills an int32_t, 3 a double. A
    // result of 0 is success, and "1.5" is refused for the integer.
    EXPECT_EQ(_CCHARCV(1, 3, "-17", &n), 0);
    EXPECT_EQ(n, -17);
    double r = 0;
    EXPECT_EQ(_CCHARCV(3, 3, ".25", &r), 0);
    EXPECT_DOUBLE_EQ(r, 0.25);
    EXPECT_NE(_CCHARCV(1, 3, "1.5", &n), 0);
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    page.setUnits(1);
    // The divisor follows the units in the page block: 144 / 72 = 2 inches under units 1, and
    // about 5.08 centimetres under units 2.
    EXPECT_DOUBLE_EQ(ssPointsToUnits(144), 2.0);
    page.setUnits(2);
    EXPECT_DOUBLE_EQ(ssPointsToUnits(144), 144 / 28.35);
    const StyleLink list = ssNameListNew();
    const StyleLink first = ssNameListAdd(list, 2, "N1");
    const StyleLink second = ssNameListAdd(list, 2, "N2");
    EXPECT_EQ(ssNameListFind(list, 2, "N2"), second);
    // Adding a name already listed returns its existing entry, so a repeat makes no second one.
    EXPECT_EQ(ssNameListAdd(list, 2, "N1"), first);
    EXPECT_EQ(reinterpret_cast<SSNAMEENTRY*>(ssBytes(first, 8))->position, 0);
    EXPECT_EQ(ssNameListFind(0, 2, "N1"), 0);
    ssNameListFree(list);
}

class TreeTest : public StyleTest {
protected:
    // Starts from the default selectors, so a test states just the type and column it cares about.
    static SSNODE query(int16_t type, int16_t column = kAny)
    {
        SSNODE q;
        _SSDEFAULTSELECTORS(&q);
        q.selector[kSelType] = type;
        q.selector[kSelColumn] = column;
        return q;
    }
};

TEST_F(TreeTest, ShapeFollowsGeneralityAndQueriesFindTheMostSpecific)
{
    write("T.STY",
          "TYPE=DATA, COLOR=RED, $\n"
          "TYPE=REPORT, COLUMN=N1, SIZE=8, $\n"
          "TYPE=DATA, COLUMN=N1, SIZE=14, $\n");
    Parsed parsed("T");
    ASSERT_EQ(parsed.sheet->result, 0);
    // Three declarations give the root two children: DATA, and the any-type node with N1. DATA
    // with N1 is narrower than either and hangs under DATA.
    const auto top = children(parsed.root());
    ASSERT_EQ(top.size(), 2u);
    const SSNODE* b = top[0];
    const SSNODE* a = top[1];
    EXPECT_EQ(b->selector[kSelType], 1);
    EXPECT_EQ(a->selector[kSelType], kAny);
    ASSERT_EQ(children(b).size(), 1u);
    const SSNODE* c = children(b)[0];
    EXPECT_EQ(c->text.size, 14);
    EXPECT_EQ(+c->text.textColor, 1);  // inherited from B
    // The column is matched through q.column, borrowed from the N1 node. Type 1 then reaches the
    // node that has both selectors, while type 2 fits just the any-type node.
    SSNODE q = query(1, kMatchByReference);
    q.column = a->column;
    EXPECT_EQ(_FINDNODE2(&q, parsed.sheet), c);
    q.selector[kSelType] = 2;
    EXPECT_EQ(_FINDNODE2(&q, parsed.sheet), a);
    const SSNODE title = query(2);
    EXPECT_EQ(_FINDNODE2(&title, parsed.sheet), parsed.root());
}

TEST_F(TreeTest, LoneTypedDeclarationGetsADefaultRoot)
{
    write("ONE.STY", "TYPE=DATA, COLOR=RED, $\n");
    Parsed parsed("ONE");
    ASSERT_EQ(children(parsed.root()).size(), 1u);
    // The sheet gives no size, so 12 comes from the default root and passes down to the child.
    EXPECT_EQ(parsed.root()->text.size, 12);
    EXPECT_EQ(children(parsed.root())[0]->text.size, 12);
    const SSNODE title = query(2);
    EXPECT_EQ(_FINDNODE2(&title, parsed.sheet), parsed.root());
}

TEST_F(TreeTest, RelativeStylesAddAndRemoveFromTheInheritedStyle)
{
    write("REL.STY",
          "TYPE=REPORT, STYLE=ITALIC, $\n"
          "TYPE=DATA, STYLE=+BOLD, $\n"
          "TYPE=TITLE, STYLE=BOLD+ITALIC, $\n"
          "TYPE=TITLE, COLUMN=N1, STYLE=-ITALIC, $\n");
    Parsed parsed("REL");
    ASSERT_EQ(parsed.sheet->result, 0);
    const auto top = children(parsed.root());
    // TYPE=REPORT with no other selector became the root itself, which leaves DATA and TITLE
    // beneath it.
    ASSERT_EQ(top.size(), 2u);
    // The style is a sum of bits, bold 1 and italic 2: the root's 2 plus 1 gives 3, and further
    // down 3 less 2 leaves 1.
    EXPECT_EQ(top[0]->text.style, 3);  // DATA: +BOLD on ITALIC
    EXPECT_EQ(top[1]->text.style, 3);
    ASSERT_EQ(children(top[1]).size(), 1u);
    EXPECT_EQ(children(top[1])[0]->text.style, 1);  // -ITALIC on BOLD+ITALIC
}

TEST_F(TreeTest, ManyDeclarationsOfTypeAnyAreAllPlaced)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "TYPE=REPORT, COLUMN=F" + std::to_string(i) + ", SIZE=9, $\n";
    text += "TYPE=DATA, COLOR=RED, $\n";
    write("MANY.STY", text);
    Parsed parsed("MANY");
    ASSERT_EQ(parsed.sheet->result, 0);
    const auto top = children(parsed.root());
    ASSERT_EQ(top.size(), 201u);
    // DATA is written last but comes first among the children, ahead of the 200 any-type nodes.
    EXPECT_EQ(top.front()->selector[kSelType], 1);
    // F199, the last of the REPORT declarations, has column selector 1000 + 199.
    EXPECT_EQ(top.back()->selector[kSelColumn], 1199);
}

TEST_F(TreeTest, TextValuesCompareOverTheShorterLengthThenTheBlanks)
{
    // Past the shorter length the rest is compared with blanks: "AB  " equals "AB", while the C of
    // "ABC" ranks above a blank and gives 1.
    const struct {
        const char* a;
        const char* b;
        int result;
    } cases[] = {{"AB", "AB  ", 0}, {"AB  ", "AB", 0}, {"AB", "ABC", -1}, {"ABC", "AB", 1}, {"AA", "AB", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(
            ssCompareText(c.a, static_cast<int16_t>(std::strlen(c.a)), c.b, static_cast<int16_t>(std::strlen(c.b))),
            c.result)
            << c.a << " / " << c.b;
}

}  // namespace
}  // namespace zolva::engine::style::testing

namespace zolva::engine::style::testing {
namespace {

class DerivedNodesTest : public StyleTest {
protected:
    // Takes the column selector from a parsed node, so the query carries the number the parser
    // gave that column.
    static SSNODE dataQuery(const SSNODE& withColumn)
    {
        SSNODE q;
        _SSDEFAULTSELECTORS(&q);
        q.selector[kSelType] = 1;
        q.selector[kSelColumn] = withColumn.selector[kSelColumn];
        return q;
    }
};

TEST_F(DerivedNodesTest, OverlappingDeclarationsCombineUnderTheEarlierOne)
{
    write("D.STY", "TYPE=DATA, COLOR=RED, $\nTYPE=REPORT, COLUMN=N2, SIZE=14, STYLE=BOLD, $\n");
    // As in an engine run: the attributes are not inherited yet.
    Parsed parsed("D", Parsed::engineRun);
    const SSNODE* data = children(parsed.root())[0];
    const SSNODE* column = children(parsed.root())[1];
    const SSNODE q = dataQuery(*column);
    // Both declarations fit a DATA line in column N2 and neither is narrower than the other, so
    // before derivation the earlier one wins and the size of 14 is lost.
    EXPECT_EQ(_FINDNODE2(&q, parsed.sheet), data);
    const int32_t live = ssLiveBlocks();
    ASSERT_EQ(ssDeriveNodes(parsed.sheet->root), 0);
    // One block more is the one combined node, with the colour of the first declaration and the
    // size of the second.
    EXPECT_EQ(ssLiveBlocks(), live + 1);
    const SSNODE* found = _FINDNODE2(&q, parsed.sheet);
    ASSERT_NE(found, data);
    EXPECT_EQ(+found->text.textColor, 1);
    EXPECT_EQ(found->text.size, 14);
    EXPECT_TRUE(found->flags & kFlagDerived);
}

TEST_F(DerivedNodesTest, ConflictsRepeatsAndTheFlagAddNothing)
{
    // In each case an unchanged count of live blocks shows that no combined node was added.
    const struct {
        const char* name;
        const char* sheet;
        uint8_t flags;
    } cases[] = {
        {"conflicting types never combine", "TYPE=DATA, COLOR=RED, $\nTYPE=TITLE, COLUMN=N2, SIZE=14, $\n", 0},
        {"a repeat adds nothing", "TYPE=DATA, COLUMN=N2, COLOR=RED, $\nTYPE=DATA, COLUMN=N2, SIZE=14, $\n", 0},
        {"more general and more specific stay apart", "TYPE=DATA, $\nTYPE=DATA, COLUMN=N2, SIZE=14, $\n", 0},
        {"flags bit 2 turns derivation off", "TYPE=DATA, COLOR=RED, $\nTYPE=REPORT, COLUMN=N2, SIZE=14, $\n", 0x04},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("D.STY", c.sheet);
        // Set before the parse and the derivation; 0x04 is bit 2.
        blockOf<SSPAGEBLOCK>(ENGSLOTS).setFlags(c.flags);
        {
            Parsed parsed("D", Parsed::engineRun);
            const int32_t live = ssLiveBlocks();
            ASSERT_EQ(ssDeriveNodes(parsed.sheet->root), 0);
            EXPECT_EQ(ssLiveBlocks(), live);
        }
        // The cases rewrite the same D.STY, so the record files are dropped between them, after
        // Parsed has left its scope.
        rtDropRecordFiles();
    }
    blockOf<SSPAGEBLOCK>(ENGSLOTS).setFlags(0);
}

}  // namespace
}  // namespace zolva::engine::style::testing

namespace zolva::engine::style::testing {
namespace {

TEST(PageSizeTableTest, FortyThreeNamesAndANullEnd)
{
    const char* const* table = _GETPAGESIZETABLE();
    int count = 0;
    // The table carries no count; a null pointer ends it.
    while (table[count] != nullptr)
        ++count;
    EXPECT_EQ(count, 43);
    EXPECT_STREQ(table[0], "LETTER");
    // The index is the page size number: SET PAGESIZE = A4 stores 12 in the page block.
    EXPECT_STREQ(table[12], "A4");
    EXPECT_STREQ(table[38], "ENVELOPE-PERSONAL");
    EXPECT_STREQ(table[42], "SCREEN");
}

}  // namespace
}  // namespace zolva::engine::style::testing
