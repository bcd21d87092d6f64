// Tests of the sort control block: requests over the sample masters parsed and set up, then the
// key and display descriptors, the record layout and the work-area partition read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/blocks/brkblk.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/linbuf.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/segtab.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/wrkare.h"
#include "platform/engine/root_fields.h"
#include "request_fixture.h"

extern "C" void REQCTL();
extern "C" void SETSRT();

namespace zolva::engine::table {
namespace {

using testing::RequestFixture;

int32_t field(std::string_view name)
{
    return rtFieldLookup(name, 1, 0);
}

class SortControlTest : public RequestFixture {
protected:
    // Parses the request and runs the set-up. The data-source part that follows the sort block
    // may refuse a request for reasons of its own; the sort block is built before it runs.
    void setUp(std::string file, std::vector<std::string> lines, int16_t outputKind = OUTKND::kScreen)
    {
        lines.insert(lines.begin(), "TABLE FILE " + file);
        lines.emplace_back("END");
        prepare(std::move(lines), outputKind);
        REQCTL();
        ASSERT_EQ(error(), 0) << "the request does not parse";
        SETSRT();
    }
    static SRTBLK srt() { return engineBlock<SRTBLK>(); }
    static int32_t message() { return engineBlock<REQSTS>().messageNumber(); }
    static bool sortBlockRefused()
    {
        return error() != 0 && (message() == 29 || message() == 30 || message() == 98 || message() == 10500);
    }
    static ArenaOffset valueOf(int32_t f)
    {
        return rtLoc(engineBlock<FORVAL>().origin()) + engineBlock<FLDTAB>().field(f).valueOffset();
    }
    static ArenaOffset countsAt(int32_t offset) { return rtLoc(engineBlock<RETCNT>().origin()) + offset; }
};

TEST_F(SortControlTest, KeysAndColumnsFollowEachOtherInTheSortRecord)
{
    setUp("SALES", {"SUM UNITS UNIT_PRICE BY REGION BY PRODUCT"});
    ASSERT_FALSE(sortBlockRefused());
    const SRTBLK s = srt();
    EXPECT_EQ(s.sortLevels(), 2);
    EXPECT_EQ(s.acrossLevels(), 0);
    EXPECT_EQ(s.sequenceLevel(), 0) << "SUM keeps one line per key";
    // REGION A5 takes two units from 1, PRODUCT A3 one unit from 3.
    EXPECT_EQ(s.key(1).recordPosition(), 1);
    EXPECT_EQ(s.key(2).recordPosition(), 3);
    EXPECT_EQ(s.key(1).valuePlace(), valueOf(field("REGION")));
    EXPECT_EQ(s.key(2).lastVerbOrCount(), 1) << "the group's last level names its last verb";
    EXPECT_EQ(s.key(1).lastVerbOrCount(), 0);
    EXPECT_EQ(s.descriptorField(1), field("REGION"));
    EXPECT_EQ(s.descriptorField(2), field("PRODUCT"));
    // Each column: a count unit, then the value.
    const SRTKEY units = s.descriptor(1);
    const SRTKEY price = s.descriptor(2);
    EXPECT_EQ(units.recordPosition(), 5);
    EXPECT_EQ(units.lastVerbOrCount(), 4);
    // UNITS holds a 4-byte integer: one unit after its count unit.
    EXPECT_EQ(price.recordPosition(), 5 + 1 + 1);
    EXPECT_EQ(price.lastVerbOrCount(), 6);
    EXPECT_EQ(units.groupOrVerb(), 1);
    EXPECT_EQ(units.runningCount(), 3) << "the descriptor count goes on from the BY levels";
    EXPECT_EQ(s.descriptorField(SRTBLK::kMaxKeys + 2), field("UNIT_PRICE"));
    // 3 key units, 2 + 3 column units and the record's final unit.
    EXPECT_EQ(s.recordLength(), 3 + 2 + 3 + 1);
    EXPECT_EQ(s.verbGroups(), 1);
    EXPECT_EQ(s.groupLastLevel(1), 2);
    EXPECT_EQ(s.verbKeyOffset(1), 4 * (3 - 1));
    EXPECT_EQ(s.verbLevelOffset(1), 4 * (2 - 1));
    // One segment: every display field sits at path position 1 and closes at the last level.
    EXPECT_EQ(units.firstVerbOrPath(), 1);
    EXPECT_EQ(s.segmentControlLevel(1), 2);
}

TEST_F(SortControlTest, OperatorsDecideSlotAndValuePlace)
{
    struct Case {
        const char* name;
        const char* request;
        int16_t op;
        int32_t unitsTaken;   // growth of the record for the column
        bool countsOne;       // the value is RETCNT's constant 1
        bool totalsPosition;  // the column has a place in the totals area
    };
    const Case cases[] = {
        {"plain sum", "SUM UNITS BY REGION", 0, 2, false, false},
        {"count", "SUM CNT.UNITS BY REGION", 9, 1, true, false},
        {"average", "SUM AVE.UNITS BY REGION", 1, 2, false, true},
        {"total percent", "SUM PCT.UNITS BY REGION", 4, 2, false, true},
        {"maximum", "SUM MAX.UNIT_PRICE BY REGION", 2, 3, false, false},
        {"percent of count", "SUM PCT.CNT.UNITS BY REGION", 16, 1, true, true},
        {"alphanumeric under SUM keeps the last", "SUM CITY BY REGION", 6, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        setUp("SALES", {c.request});
        ASSERT_FALSE(sortBlockRefused());
        const SRTBLK s = srt();
        const SRTKEY d = s.descriptor(1);
        EXPECT_EQ(d.orderOrOperator(), c.op);
        EXPECT_EQ(s.recordLength(), 2 + c.unitsTaken + 1);
        EXPECT_EQ(d.valuePlace() == countsAt(0), c.countsOne);
        EXPECT_EQ(d.positionWord() != 0, c.totalsPosition);
        if (c.countsOne) {
            EXPECT_EQ(d.recordPosition(), 3);
            EXPECT_EQ(d.lastVerbOrCount(), 3);
            EXPECT_EQ(d.internalLength(), 4);
        }
        EXPECT_EQ(s.percentEntries(), c.op == 4 || c.op == 16 ? 1 : 0);
    }
}

// The value descriptors of the missing-value test: a key, then a column per pair; a field that
// may be missing names its value, and a CNT. column names the value of the field it counts.
TEST_F(SortControlTest, FieldsThatMayBeMissingGetValueDescriptors)
{
    setUp("SALES", {"SUM UNITS RETURNS CNT.RETURNS BY REGION"});
    ASSERT_FALSE(sortBlockRefused());
    const TSTBLK t = engineBlock<TSTBLK>();
    ASSERT_NE(t.missingValueSwitch(), 0);
    ASSERT_EQ(t.descriptorCount(), 4);
    const auto returns = engineBlock<FLDTAB>().field(field("RETURNS"));
    EXPECT_EQ(t.pair(1).firstWord(), field("REGION"));
    EXPECT_EQ(t.pair(2).firstWord(), field("UNITS"));
    for (const int32_t n : {3, 4}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(t.pair(n).firstWord(), -returns.valueOffset());
        EXPECT_EQ(t.pair(n).dataType(), returns.dataType());
        EXPECT_EQ(t.pair(n).length(), returns.internalLength());
    }
    EXPECT_EQ(t.replacementCount(), 0) << "the CNT. pairs are used up";
}

// A file none of whose fields may be missing describes no value.
TEST_F(SortControlTest, WithoutMissingValuesNoDescriptorsAreBuilt)
{
    setUp("EMPLOYEE", {"SUM CNT.EMP_ID SALARY BY DEPT_CODE"});
    ASSERT_FALSE(sortBlockRefused());
    EXPECT_EQ(engineBlock<TSTBLK>().missingValueSwitch(), 0);
    EXPECT_EQ(engineBlock<TSTBLK>().descriptorCount(), 0);
}

TEST_F(SortControlTest, PrintKeepsRecordsApartByTheirCount)
{
    setUp("SALES", {"PRINT CITY UNITS BY REGION"});
    ASSERT_FALSE(sortBlockRefused());
    const SRTBLK s = srt();
    const int32_t seq = s.sequenceLevel();
    ASSERT_GT(seq, 0);
    EXPECT_EQ(seq, engineBlock<BRKBLK>().sortKeyCount());
    EXPECT_EQ(s.key(seq).valuePlace(), countsAt(4));
    EXPECT_EQ(s.key(1).valuePlace(), valueOf(field("REGION")));
}

TEST_F(SortControlTest, RequestWithoutSortLevelsBuildsNoDescriptors)
{
    prepare({"TABLE FILE SALES", "SUM UNITS", "END"});
    REQCTL();
    ASSERT_EQ(error(), 0);
    engineBlock<BRKBLK>().setSortKeyCount(0);
    engineBlock<BRKBLK>().setVerbSortCount(1, 0);
    SETSRT();
    ASSERT_FALSE(sortBlockRefused());
    const SRTBLK s = srt();
    EXPECT_EQ(s.sortLevels(), 0);
    EXPECT_EQ(s.descriptor(1).orderOrOperator(), 0);
    EXPECT_EQ(s.descriptor(1).recordPosition(), 0);
    EXPECT_EQ(s.descriptorField(SRTBLK::kMaxKeys + 1), 0);
    EXPECT_EQ(s.segmentControlLevel(1), 0);
    EXPECT_EQ(s.recordLength(), 1);
}

// Without sort levels the key area is empty: the set-up must not look for a key-slot count
// that moves it off the slice boundary, whatever the slice size.
TEST_F(SortControlTest, RequestWithoutSortLevelsTakesNoKeyArea)
{
    for (const int32_t slice : {7, 8, 9, 16, 64}) {
        SCOPED_TRACE(slice);
        again();
        prepare({"TABLE FILE SALES", "SUM UNITS", "END"});
        REQCTL();
        ASSERT_EQ(error(), 0);
        engineBlock<BRKBLK>().setSortKeyCount(0);
        engineBlock<BRKBLK>().setVerbSortCount(1, 0);
        engineBlock<LVLBLK>().setSliceSize(slice);
        SETSRT();
        ASSERT_FALSE(sortBlockRefused()) << message();
        const SRTBLK s = srt();
        EXPECT_EQ(s.sortLevels(), 0);
        EXPECT_EQ(s.keyAreaStart(), s.holdingRecord());
        EXPECT_EQ(s.levelTableStart(), s.holdingRecord());
        EXPECT_EQ(s.valueAreaBound(), s.holdingRecord());
    }
}

TEST_F(SortControlTest, AcrossLevelsGetTheirValueTable)
{
    struct Case {
        int16_t outputKind;
        int16_t capacity;
    };
    for (const Case& c : {Case{OUTKND::kScreen, 64}, Case{25, 128}}) {
        SCOPED_TRACE(c.outputKind);
        again();
        setUp("SALES", {"SUM UNITS BY REGION ACROSS PRODUCT"}, c.outputKind);
        ASSERT_FALSE(sortBlockRefused());
        const SRTBLK s = srt();
        EXPECT_EQ(s.sortLevels(), 2);
        EXPECT_EQ(s.acrossLevels(), 1);
        EXPECT_EQ(s.acrossCapacity(), c.capacity);
        // The ACROSS key's unit and the row's closing unit.
        EXPECT_EQ(s.acrossRowWidth(), 1 + 1);
        EXPECT_EQ(s.acrossTableStart(), s.pathMaskArea() - c.capacity * s.acrossRowWidth());
        // The last level carries one unit more behind its key.
        EXPECT_EQ(s.key(2).recordPosition(), 3);
        EXPECT_EQ(s.descriptor(1).recordPosition(), 3 + 1 + 2);
    }
}

TEST_F(SortControlTest, WorkAreaIsPartitionedFromTheTop)
{
    setUp("SALES", {"SUM UNITS BY REGION BY PRODUCT"});
    ASSERT_FALSE(sortBlockRefused());
    const SRTBLK s = srt();
    const LVLBLK l = engineBlock<LVLBLK>();
    const int32_t top = l.workTop();
    const int32_t segments = engineBlock<SEGTAB>().segmentCount();
    EXPECT_EQ(s.pathMaskArea(), top - 2 * segments);
    // From the top down: masks, key-save areas, holding record, level table, key area.
    EXPECT_LT(s.keySaveArea(3), s.keySaveArea(4));
    EXPECT_LT(s.keySaveArea(4), s.keySaveArea(1));
    EXPECT_LT(s.keySaveArea(1), s.keySaveArea(2));
    EXPECT_LE(s.keySaveArea(2), s.pathMaskArea());
    EXPECT_EQ(s.holdingRecord(), s.keySaveArea(3) - s.recordLength());
    EXPECT_EQ(s.levelTableStart(), s.holdingRecord() - s.sortLevels());
    EXPECT_LT(s.keyAreaStart(), s.levelTableStart());
    EXPECT_GE(s.keyAreaStart(), l.workBase());
    EXPECT_EQ(s.valueAreaBound(), s.keyAreaStart());
    // The slices the areas take leave the level stack.
    const int32_t slice = l.sliceSize();
    EXPECT_EQ(s.setupDepth(), l.baseCount() - (top - s.keyAreaStart() + slice - 1) / slice);
    EXPECT_EQ(s.firstFreeAboveStack(), s.setupDepth() * slice + l.workBase());
    // The path masks are copied behind +100.
    const auto copy = engineBlock<WRKARE>().units(s.pathMaskArea() + 1, 2 * segments);
    const auto masks = engineBlock<LINBUF>().pathMask(1);
    ASSERT_FALSE(copy.empty());
    EXPECT_TRUE(std::equal(masks.begin(), masks.end(), copy.begin()));
    EXPECT_TRUE(testBit(masks, 1));
}

TEST_F(SortControlTest, ConstantKeyTakesFourSlotsPerLevel)
{
    // A verb without sort phrase sorts on the constant 1 (order word 4).
    setUp("SALES", {"SUM UNITS"});
    ASSERT_FALSE(sortBlockRefused());
    const SRTBLK s = srt();
    ASSERT_EQ(s.sortLevels(), 1);
    ASSERT_EQ(s.key(1).orderOrOperator(), 4);
    EXPECT_EQ(s.key(1).valuePlace(), countsAt(0));
    EXPECT_EQ(s.levelTableStart() - s.keyAreaStart(), 4 - 1);
}

TEST_F(SortControlTest, SortRecordLongerThanASliceIsRefused)
{
    prepare({"TABLE FILE SALES", "SUM UNITS UNIT_PRICE BY REGION BY CITY", "END"});
    REQCTL();
    ASSERT_EQ(error(), 0);
    engineBlock<LVLBLK>().setSliceSize(8);
    SETSRT();
    EXPECT_EQ(error(), 1);
    EXPECT_EQ(message(), 98);
}

TEST_F(SortControlTest, FieldsOffThePathOfTheSortFieldsAreRefused)
{
    struct Case {
        const char* name;
        const char* request;
        int32_t message;  // 0 = accepted
    };
    const Case cases[] = {
        {"sort fields in two branches", "SUM GROSS BY PAY_DATE BY JOB_DESC", 29},
        {"display field in another branch", "SUM GROSS BY JOB_DESC", 30},
        {"display field below the sort field", "SUM GROSS BY LAST_NAME", 0},
        {"display field above the sort field", "SUM BUDGET BY PAY_DATE", 0},
        // Without a sort segment there is no sort path for the display fields to keep to.
        {"no sort segment, display fields in two branches", "SUM GROSS GRADE", 0},
        {"no sort segment, records kept apart", "PRINT GROSS GRADE", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        again();
        setUp("EMPLOYEE", {c.request});
        if (c.message != 0) {
            EXPECT_EQ(error(), 1);
            EXPECT_EQ(message(), c.message);
        } else {
            EXPECT_FALSE(sortBlockRefused());
        }
    }
}

TEST_F(SortControlTest, HierarchyGivesPathPositionsAndControlLevels)
{
    setUp("EMPLOYEE", {"SUM GROSS BY DEPT_CODE BY LAST_NAME"});
    ASSERT_FALSE(sortBlockRefused());
    const SRTBLK s = srt();
    const FLDTAB f = engineBlock<FLDTAB>();
    const int32_t dept = f.field(field("DEPT_CODE")).segment();
    const int32_t emp = f.field(field("LAST_NAME")).segment();
    const int32_t pay = f.field(field("GROSS")).segment();
    EXPECT_EQ(s.pathSegments(), 1);
    EXPECT_EQ(s.key(1).segment(), dept);
    EXPECT_EQ(s.key(2).segment(), emp);
    EXPECT_TRUE(testBit(s.groupSegments(1), dept));
    EXPECT_TRUE(testBit(s.groupSegments(1), emp));
    EXPECT_TRUE(testBit(s.displaySegments(1), pay));
    EXPECT_EQ(s.segmentPathPosition(pay), 1);
    // A department record closes the first level, an employee's and a pay record the second.
    EXPECT_EQ(s.segmentControlLevel(dept), 1);
    EXPECT_EQ(s.segmentControlLevel(emp), 2);
    EXPECT_EQ(s.segmentControlLevel(pay), 2);
}

}  // namespace
}  // namespace zolva::engine::table
