// Tests of the record side of the output machinery: the level pop, the OVER order, the
// no-value test, the accumulation of a record, sample records and the kill request.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/blocks/engslots.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/usetab.h"
#include "engine/blocks/wrkare.h"
#include "engine/table/output_phases.h"
#include "engine/library_frame.h"

namespace zolva::engine::table {
namespace {

// Calls the record-side routines one at a time over the engine blocks in ENGSLOTS, with no request
// being read. A test writes the block fields that a routine looks at, calls it, and checks its
// result, the blocks or the buffers it was handed. The blocks are shared state that outlives a
// test. SetUp therefore clears five of them and resets two options, while tests that alter LVLBLK
// or FLDTAB save the old values and put them back themselves.
class RetrievalLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The blocks must be laid out before blockOf can reach them; a failure here is fatal, so
        // the test body does not run.
        ASSERT_TRUE(layOutEngineBlocks(ENGSLOTS));
        for (int slot : {SRTBLK::kSlot, TSTBLK::kSlot, RETCNT::kSlot, HOLDBLK::kSlot, USETAB::kSlot}) {
            clearBlock(ENGSLOTS, slot);
        }
        // SETOPT is not cleared as a whole: just the two switches that tests here turn on go back
        // to 0.
        blockOf<SETOPT>(ENGSLOTS).setSampleData(0);
        blockOf<SETOPT>(ENGSLOTS).setKillRequest(0);
    }
};

TEST_F(RetrievalLoopTest, PopClearsTheTopLevelAndItsSliceOnlyAboveLevelThree)
{
    LVLBLK lvl = blockOf<LVLBLK>(ENGSLOTS);
    WRKARE wrk = blockOf<WRKARE>(ENGSLOTS);
    const int32_t savedDepth = lvl.depth();
    // The result is 1 when the level popped lies above three: depth 4 gives 1 although 3 levels
    // remain, depth 3 gives 0.
    struct Case {
        int32_t depth;
        int32_t result;
    };
    for (const Case c : {Case{5, 1}, Case{4, 1}, Case{3, 0}, Case{1, 0}}) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        lvl.setDepth(c.depth);
        lvl.setLevelEntry(c.depth, 77);
        lvl.setLevelWord(c.depth, 7);
        // Level n owns the n-th slice counted from workBase, so depth 4 starts three slices past
        // it. The first and last units are both marked, which exposes a clear that stops short.
        const int32_t firstUnit = lvl.workBase() + (c.depth - 1) * lvl.sliceSize();
        wrk.setUnit(firstUnit, 99);
        wrk.setUnit(firstUnit + lvl.sliceSize() - 1, 98);
        int32_t unused = 0;
        EXPECT_EQ(POPLVL(unused), c.result);
        EXPECT_EQ(lvl.depth(), c.depth - 1);
        EXPECT_EQ(lvl.levelEntry(c.depth), 0);
        EXPECT_EQ(lvl.levelWord(c.depth), 0);
        // Compares two truths: the slice is zero exactly when the result is 1. At depths 3 and 1
        // the marks 99 and 98 must survive, though the level's entry and word are cleared at those
        // depths too.
        EXPECT_EQ(wrk.unit(firstUnit) == 0, c.result == 1);
        EXPECT_EQ(wrk.unit(firstUnit + lvl.sliceSize() - 1) == 0, c.result == 1);
        // The lower levels keep their marks after the pop, so the test removes them from the
        // shared work area.
        wrk.setUnit(firstUnit, 0);
        wrk.setUnit(firstUnit + lvl.sliceSize() - 1, 0);
    }
    lvl.setDepth(savedDepth);
}

TEST_F(RetrievalLoopTest, OverPutsEachLinesColumnsTogetherAcrossRepeats)
{
    HOLDBLK hold = blockOf<HOLDBLK>(ENGSLOTS);
    // Columns 1 to 3 are the first repeat and 4 to 6 the second. With a line starting at column 2,
    // the first line gathers 1 and 4, the second 2, 3, 5 and 6. Row totals 7 and 8 then close one
    // line each.
    struct Case {
        const char* name;
        std::vector<int32_t> lineStarts;  // columns that start a new line
        int16_t rowTotals;
        std::vector<int32_t> order;  // 3 columns, 2 repeats, then the row totals
    };
    const Case cases[] = {
        {"no OVER", {}, 0, {1, 2, 3, 4, 5, 6}},
        {"no OVER with row totals", {}, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"OVER after column 1", {2}, 0, {1, 4, 2, 3, 5, 6}},
        {"OVER after column 1, a row total per line", {2, 5}, 2, {1, 4, 7, 2, 3, 5, 6, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop below only turns marks on, so those of the case before must be wiped first.
        hold.zeroBytes(332, 12);
        for (int32_t col : c.lineStarts)
            hold.setColumnStartsLine(col, true);
        hold.setRowTotalColumns(c.rowTotals);
        std::vector<int32_t> values(c.order.size());
        // Numbering the values by their starting place makes the reordered vector read as a list
        // of original columns.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<int32_t>(i + 1);
        std::vector<int32_t> scratch(values.size());
        OVRORD(3, 2, values, scratch);
        EXPECT_EQ(values, c.order);
    }
}

TEST_F(RetrievalLoopTest, NoValueTestComparesThePatternOfTheType)
{
    TSTBLK rec = blockOf<TSTBLK>(ENGSLOTS);
    std::vector<std::byte> record(64, std::byte{0});
    const std::byte missingInt[8] = {std::byte{0x80}, {}, {}, {}, {}, {}, {}, {}};
    std::memcpy(rec.missingPattern(1).data(), missingInt, 8);
    std::memset(rec.missingPattern(6).data(), '.', 8);
    std::memcpy(record.data() + 8, missingInt, 4);
    record[20] = std::byte{'.'};
    record[21] = std::byte{'A'};
    // The count is still 0 from SetUp, and 1 means that a value is there.
    EXPECT_EQ(TSTPAT({}, 0, record), 1) << "an empty descriptor table reports a value";
    rec.setDescriptorCount(4);
    // Descriptors are numbered from 1 here, while TSTPAT takes an index from 0. A negative offset
    // points into the record: -8 is byte 8.
    auto describe = [&](int32_t n, int16_t offset, uint8_t type, uint8_t length) {
        rec.pair(n).setFirstWord(offset);
        rec.pair(n).setDataType(type);
        rec.pair(n).setLength(length);
    };
    describe(1, -8, 1, 4);    // the missing integer
    describe(2, -12, 1, 4);   // a present integer (zero)
    describe(3, -20, 6, 12);  // type 6 compares one byte only
    describe(4, 8, 1, 4);     // a positive offset is never tested
    EXPECT_EQ(TSTPAT({}, 0, record), 0);
    EXPECT_EQ(TSTPAT({}, 1, record), 1);
    // Byte 20 matches the pattern's dot but byte 21 is an A, so comparing the full length would
    // have reported a value.
    EXPECT_EQ(TSTPAT({}, 2, record), 0);
    // Without its sign, offset 8 would be the place of the missing integer; the result 1 shows
    // that the sign decides.
    EXPECT_EQ(TSTPAT({}, 3, record), 1);
}

// One display descriptor of verb 1 over an int32 field at the value place, accumulator in
// slot 1 and count in slot 2.
struct Accumulation {
    int16_t op;
    int16_t type;
    std::vector<int32_t> values;  // int32 values, one record each
    int32_t accumulator;
    // What this slot holds depends on the operator: MAX. leaves 1 after four records, CNT. leaves
    // 3 after three.
    int32_t count;
};

TEST_F(RetrievalLoopTest, AccumulationFollowsTheOperator)
{
    SRTBLK srt = blockOf<SRTBLK>(ENGSLOTS);
    RETCNT cnt = blockOf<RETCNT>(ENGSLOTS);
    FORVAL recbuf = blockOf<FORVAL>(ENGSLOTS);
    std::byte presence[8] = {std::byte{0x80}};  // segment 1 present
    WRKARE wrk = blockOf<WRKARE>(ENGSLOTS);
    auto presenceArea = wrk.bytes(60000, 8);
    std::memcpy(presenceArea.data(), presence, 8);
    // The block holds the location, not the bits, so changing presenceArea later changes what
    // TSTKEY sees.
    srt.setPresenceSet(rtLoc(presenceArea.data()));
    srt.setDescriptorCount(1);
    srt.setDescriptorField(SRTBLK::kMaxKeys + 1, 5);
    SRTKEY d = srt.descriptor(1);
    d.setSegment(1);
    d.setGroupOrVerb(1);
    d.setInternalLength(4);
    // Slots are four bytes wide and numbered from 1: slot 1 is bytes 0 to 3 of the accumulators,
    // slot 2 bytes 4 to 7.
    d.setRecordPosition(1);
    d.setLastVerbOrCount(2);
    auto value = recbuf.bytes(100, 4);
    d.setValuePlace(rtLoc(value.data()));
    const Accumulation cases[] = {
        {0, 1, {5, 7, -2}, 10, 3},     // sum, counted for the average
        {2, 1, {5, 9, 9, 1}, 9, 1},    // MAX.
        {3, 1, {5, 9, -3, 1}, -3, 1},  // MIN.
        {5, 1, {5, 9, 4}, 5, 1},       // FST. keeps the first, with its sequence number
        {6, 1, {5, 9, 4}, 4, 3},       // LST. the last
        {7, 1, {3, 4}, 25, 2},         // ASQ. sum of squares, counted
        {9, 1, {5, 9, 4}, 0, 3},       // CNT.
        {11, 1, {5, 9}, 0, 0},         // computed at output: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("operator " + std::to_string(c.op));
        d.setOrderOrOperator(c.op);
        d.setDataType(c.type);
        std::vector<std::byte> accumulators(8, std::byte{0});
        for (size_t i = 0; i < c.values.size(); ++i) {
            // FST. stores this number beside the value it keeps, so it must advance with the
            // records.
            cnt.setRecordsRetrieved(static_cast<int32_t>(i + 1));
            std::memcpy(value.data(), &c.values[i], 4);
            int16_t verb = 1;
            TSTKEY(verb, accumulators, recbuf.bytes(0, 512));
        }
        int32_t acc = 0, count = 0;
        std::memcpy(&acc, accumulators.data(), 4);
        std::memcpy(&count, accumulators.data() + 4, 4);
        EXPECT_EQ(acc, c.accumulator);
        EXPECT_EQ(count, c.count);
    }
    // A record of a segment the presence set lacks adds nothing.
    presenceArea[0] = std::byte{0};
    // The last case left operator 11, which adds nothing even for a present segment; with the sum
    // back, the zeros can only come from the missing presence bit.
    d.setOrderOrOperator(0);
    std::vector<std::byte> accumulators(8, std::byte{0});
    int16_t verb = 1;
    TSTKEY(verb, accumulators, recbuf.bytes(0, 512));
    EXPECT_EQ(accumulators, std::vector<std::byte>(8, std::byte{0}));
}

TEST_F(RetrievalLoopTest, SampleDataGivesTenRecordsXThenY)
{
    blockOf<SETOPT>(ENGSLOTS).setSampleData(1);
    FLDTAB fld = blockOf<FLDTAB>(ENGSLOTS);
    const int32_t savedCount = fld.fieldCount();
    auto field = fld.field(1);
    const int16_t savedType = field.dataType(), savedLength = field.internalLength();
    const int16_t savedOffset = field.valueOffset(), savedFlags = field.flagWord();
    field.setDataType(5);
    field.setInternalLength(3);
    field.setValueOffset(40);
    field.setFlagWord(0);
    // With a field count of 1, the altered field 1 is the whole table that the sample records are
    // made from.
    fld.setFieldCount(1);
    std::string letters;
    TSTBLK rec = blockOf<TSTBLK>(ENGSLOTS);
    // Twelve calls leave room for the end at the eleventh, and a retrieval that failed to stop
    // would yield too many letters instead of looping forever.
    for (int i = 0; i < 12; ++i) {
        RETLOP();
        if (rec.segment() == 0)
            break;
        letters += static_cast<char>(blockOf<FORVAL>(ENGSLOTS).bytes(40, 1)[0]);
    }
    EXPECT_EQ(letters, "XXXXXYYYYY");
    EXPECT_EQ(blockOf<RETCNT>(ENGSLOTS).recordsRetrieved(), 10);
    fld.setFieldCount(savedCount);
    field.setDataType(savedType);
    field.setInternalLength(savedLength);
    field.setValueOffset(savedOffset);
    field.setFlagWord(savedFlags);
    blockOf<SETOPT>(ENGSLOTS).setSampleData(0);
}

TEST_F(RetrievalLoopTest, AKillOnTheFirstCallEndsAnEmptyRetrievalCountedAsOne)
{
    blockOf<SETOPT>(ENGSLOTS).setKillRequest(1);
    RETLOP();
    // The request is withdrawn before the second call, so the end found there cannot come from the
    // kill switch.
    blockOf<SETOPT>(ENGSLOTS).setKillRequest(0);
    EXPECT_EQ(blockOf<TSTBLK>(ENGSLOTS).segment(), 0);
    EXPECT_EQ(blockOf<RETCNT>(ENGSLOTS).recordsRetrieved(), 1);
    // The stop-at count keeps the retrieval at its end.
    RETLOP();
    EXPECT_EQ(blockOf<TSTBLK>(ENGSLOTS).segment(), 0);
    EXPECT_EQ(blockOf<RETCNT>(ENGSLOTS).recordsRetrieved(), 1);
}

TEST_F(RetrievalLoopTest, UseListWithoutAFurtherFileSelectsNone)
{
    // SetUp cleared USETAB, so the list holds no file to move on to.
    EXPECT_EQ(SETUSE(), 0);
    EXPECT_EQ(blockOf<USETAB>(ENGSLOTS).currentPosition(), 0);
}

}  // namespace
}  // namespace zolva::engine::table
