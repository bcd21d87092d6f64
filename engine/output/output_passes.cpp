// The unsorted and sorted output passes: one report row per call, as value locators in ROWVAL
// with the row's heading and footing levels in PAGCNT.
#include "engine/output/output_passes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/blocks/block_view.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/brksts.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/lvlblk.h"
#include "engine/blocks/matblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/strhdr.h"
#include "engine/blocks/strrec.h"
#include "engine/blocks/tstblk.h"
#include "engine/blocks/value_locator.h"
#include "engine/blocks/work_pool.h"
#include "engine/blocks/wrkare.h"
#include "engine/output/level_totals.h"
#include "engine/output/line_format.h"
#include "engine/table/output_phases.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "platform/engine/screening.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/packed_decimal.h"
#include "platform/engine/root_terminal.h"
#include "platform/engine/work_file.h"

namespace zolva::engine::output {

namespace {

int64_t unitByte(int32_t u)
{
    return 4 * (int64_t{u} - 1);
}

// The state a pass keeps between its calls; one request at a time.
struct PassState {
    int32_t started = 0;
    int16_t previousFooting = 0;
    int32_t groupLevel = 0;
    int32_t groupRecords = 0;
    int32_t counter = 0;        // counting-key row counter
    int32_t countingLevel = 0;  // level of the counting key, 0 = none
    bool rowTotals = false;
    bool finishing = false;
    bool rowPercent = false;
    // NOSORT: the open group's area and the next group's (WRKARE units).
    int32_t openArea = 0;
    int32_t nextArea = 0;
    // SORTOT: the record image rebuilt entry by entry, the ACROSS cell copies and the cursor.
    PoolOffset imageOffset = 0;
    int32_t imageSize = 0;
    int32_t entry = 0;  // in-memory matrix: index of the next entry
    int32_t entries = 0;
    bool paged = false;
    // The final string's block in hand (a pool piece) and the reading position in it.
    PoolOffset blockOffset = 0;
    int32_t blockSize = 0;
    int32_t blockAt = 0;
    int32_t blockEnd = 0;
    int32_t nextBlock = 0;  // a work-file block number (32 bits)
    // The computed columns' (operators 11 and 12) values: one place per column and ACROSS cell
    // in a pool piece of the pass (the sort's set-up keeps no record slot for them).
    PoolOffset computedOffset = 0;
    int32_t computedSize = 0;
    int32_t computedCellBytes = 0;
    std::vector<int32_t> computedAt;  // byte offset of descriptor m's place in a cell, -1 = none
    // PCT. and PCT.CNT. columns: each one's whole-report total per ACROSS cell (gathered by a
    // first pass over the rows), and a pool piece with one 8-byte place per column and cell
    // for the row's share.
    bool percentColumns = false;
    bool totalsKnown = false;
    std::vector<double> columnTotals;  // index (cell - 1) x (descriptors + 1) + descriptor
    PoolOffset percentOffset = 0;
    int32_t percentSize = 0;
    // NOSORT with PCT. columns: the rows are built while the records are read, before the first
    // is delivered, so that the whole-report totals are known; each kept row is its locators
    // and copies of the values behind them (with the record count word in front of each).
    struct KeptRow {
        int16_t heading = 0;
        int16_t footing = 0;
        std::vector<ValueLocator> locators;
        std::vector<int32_t> at;  // byte offset of each value's copy in bytes, -1 = none
        std::vector<std::byte> bytes;
    };
    bool gathering = false;
    bool replaying = false;
    std::vector<KeptRow> keptRows;
    size_t nextKept = 0;
    PoolOffset replayOffset = 0;
    int32_t replaySize = 0;
    // The ROWVAL indexes of the layout the pass set up (commonSetup): of BY key k and of
    // aggregation entry m in the first ACROSS cell, at [k] and [m]; looked up once per pass.
    std::vector<int32_t> keyIndexes;
    std::vector<int32_t> firstCellIndexes;
    // The ACROSS cells (1 without ACROSS) whose computed columns the current row worked out,
    // and the page number they were worked out with.
    std::vector<int32_t> rowCells;
    int32_t computedPage = 0;
};
PassState pass;

bool computedOperator(int16_t op)
{
    return op == 11 || op == 12;
}

void releaseComputedPlaces()
{
    if (pass.computedOffset != 0)
        rtPoolFree(pass.computedSize, pass.computedOffset);
    pass.computedOffset = 0;
    pass.computedSize = 0;
    pass.computedCellBytes = 0;
    pass.computedAt.clear();
}

void releasePercentPlaces()
{
    if (pass.percentOffset != 0)
        rtPoolFree(pass.percentSize, pass.percentOffset);
    pass.percentOffset = 0;
    pass.percentSize = 0;
    pass.percentColumns = false;
    pass.totalsKnown = false;
    pass.columnTotals.clear();
}

void releaseImage()
{
    if (pass.imageOffset != 0)
        rtPoolFree(pass.imageSize, pass.imageOffset);
    pass.imageOffset = 0;
    pass.imageSize = 0;
    if (pass.blockOffset != 0)
        rtPoolFree(pass.blockSize, pass.blockOffset);
    pass.blockOffset = 0;
    pass.blockSize = 0;
    releaseComputedPlaces();
    releasePercentPlaces();
    if (pass.replayOffset != 0)
        rtPoolFree(pass.replaySize, pass.replayOffset);
    pass.replayOffset = 0;
    pass.replaySize = 0;
    pass.keptRows.clear();
    pass.nextKept = 0;
    pass.gathering = pass.replaying = false;
}

ValueLocator locatorOf(const std::byte* place, int16_t type, int32_t length)
{
    return withTag(makeLocator(rtLoc(place)), type, length);
}

// Whether sort key k's value at place is the missing value of a field that may be missing (the
// record had none): the key then has no value in the row and prints as a missing value does.
bool missingKey(const SRTBLK& srt, int32_t k, const std::byte* place)
{
    const SRTKEY key = srt.key(k);
    const int32_t field = srt.descriptorField(k);
    const int32_t length = key.internalLength();
    const FLDTAB fld = engineBlock<FLDTAB>();
    if (place == nullptr || length <= 0 || field <= 0 || field > fld.fieldCount() || !fld.field(field).mayBeMissing())
        return false;
    return isMissingValue(key.dataType(), {place, static_cast<size_t>(length)});
}

}  // namespace

void emptyRowLocators()
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    ROWVAL row = engineBlock<ROWVAL>();
    const WRKARE wrk = engineBlock<WRKARE>();
    // The holding record's empty values (blank texts, zero numbers) in the column's place.
    const auto empty = [&](const SRTKEY& e) {
        const int32_t length = std::max<int32_t>(e.internalLength(), 1);
        const auto place =
            wrk.bytes(4 * (int64_t{srt.holdingRecord()} + std::max<int32_t>(e.recordPosition(), 1) - 1), length);
        return place.empty() ? ValueLocator{0}
                             : withMark(locatorOf(place.data(), e.dataType(), length), kLocatorNotPresent);
    };
    // A key that is not printed carries the order mark, as the sorted rows' keys do.
    for (int32_t k = 1; k <= srt.sortLevels() - srt.acrossLevels(); ++k)
        if (const int32_t j = keyIndex(srt, k); j >= 1 && j <= ROWVAL::kMaxLocators)
            row.setLocator(j, withMark(empty(srt.key(k)), kLocatorOrder, srt.key(k).orderOrOperator() >= 2));
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m)
        for (int32_t a = 1; a <= descriptorCells(srt, m); ++a)
            if (const int32_t j = descriptorIndex(srt, m, a); j >= 1 && j <= ROWVAL::kMaxLocators)
                row.setLocator(j, empty(srt.descriptor(m)));
}

namespace {

// Takes the places of the computed columns with code for `cells` ACROSS cells (1 without
// ACROSS); false when the pool has no room.
bool prepareComputedPlaces(const SRTBLK& srt, int32_t cells)
{
    releaseComputedPlaces();
    pass.computedAt.assign(static_cast<size_t>(srt.descriptorCount()) + 1, -1);
    int32_t at = 0;
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m) {
        const SRTKEY d = srt.descriptor(m);
        if (!computedOperator(d.orderOrOperator()) || d.recordPosition() == 0)
            continue;
        pass.computedAt[static_cast<size_t>(m)] = at;
        at += 8 * ((std::max<int32_t>(d.internalLength(), 1) + 7) / 8);
    }
    if (at == 0)
        return true;
    pass.computedCellBytes = at;
    pass.computedSize = at * std::max<int32_t>(cells, 1);
    if (rtPoolTake(pass.computedSize, pass.computedOffset) == nullptr) {
        pass.computedOffset = 0;
        pass.computedSize = 0;
        return false;
    }
    return true;
}

// The place of computed column m's value in ACROSS cell a (1-based); nullptr when it has none.
std::byte* computedPlace(int32_t m, int32_t a)
{
    if (m < 1 || static_cast<size_t>(m) >= pass.computedAt.size() || pass.computedAt[static_cast<size_t>(m)] < 0 ||
        a < 1 || a * pass.computedCellBytes > pass.computedSize)
        return nullptr;
    std::byte* piece = rtPoolPlace(pass.computedOffset, pass.computedSize);
    return piece == nullptr ? nullptr
                            : piece + pass.computedCellBytes * (a - 1) + pass.computedAt[static_cast<size_t>(m)];
}

// The locator of computed column m in cell a before it is worked out: its place, not present;
// the page-number column (a computed column without code) shows PAGCNT's page number.
ValueLocator computedLocator(const SRTKEY& d, int32_t m, int32_t a)
{
    if (d.recordPosition() == 0)
        return withTag(makeLocator(rtLoc(engineBlock<PAGCNT>().pageNumberBytes().data())), 1, 4);
    const std::byte* place = computedPlace(m, a);
    if (place == nullptr)
        return withTag(makeLocator(rtLoc(engineBlock<PAGCNT>().pageNumberBytes().data())), 1, 4);
    return withMark(locatorOf(place, d.dataType(), d.internalLength()), kLocatorNotPresent);
}

void endPass()
{
    PAGCNT pag = engineBlock<PAGCNT>();
    pag.setHeadingLevel(0);
    pag.setFootingLevel(0);
    pass.started = 0;
    releaseImage();
}

void publishLayout(SRTBLK& srt);
bool afterCells(const SRTBLK& srt, int32_t m);

// The part of the pass set-up both passes share: the locator vector, the column count, the
// operators that ask for row totals, finishing and row percentages, and the counting key.
void commonSetup()
{
    SRTBLK srt = engineBlock<SRTBLK>();
    ROWVAL row = engineBlock<ROWVAL>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const ArenaOffset vector = rtLoc(row.locatorsFrom(1).data());
    srt.setLocatorVector(1, vector);
    srt.setLocatorVector(2, vector);
    for (int32_t i = 1; i <= 4; ++i)
        srt.setPassWork(i, 0);
    pass.rowTotals = pass.finishing = pass.rowPercent = false;
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m) {
        const int16_t op = srt.descriptor(m).orderOrOperator();
        pass.rowTotals = pass.rowTotals || op == 13;
        pass.finishing = pass.finishing || op == 1 || op == 7 || op == 11 || op == 12;
        pass.rowPercent = pass.rowPercent || op == 14;
    }
    const int32_t byKeys = srt.sortLevels() - srt.acrossLevels();
    int32_t values = srt.descriptorCount() - hold.firstExtraColumns() - hold.secondExtraColumns();
    const int32_t cells = std::max<int32_t>(srt.acrossColumns(), 1);
    if (srt.acrossLevels() > 0) {
        int32_t cellColumns = 0;
        for (int32_t m = 1; m <= srt.descriptorCount(); ++m)
            cellColumns += afterCells(srt, m) ? 0 : 1;
        values = cellColumns * cells + (srt.descriptorCount() - cellColumns);
    }
    row.setValueCount(std::clamp<int32_t>(byKeys + values, 0, ROWVAL::kMaxLocators));
    publishLayout(srt);
    pass.keyIndexes.assign(SRTBLK::kMaxKeys + 1, 0);
    for (int32_t k = 1; k <= SRTBLK::kMaxKeys; ++k)
        pass.keyIndexes[static_cast<size_t>(k)] = keyIndex(srt, k);
    pass.firstCellIndexes.assign(static_cast<size_t>(std::max<int32_t>(srt.descriptorCount(), 0)) + 1, 0);
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m)
        pass.firstCellIndexes[static_cast<size_t>(m)] = descriptorIndex(srt, m, 1);
    pass.countingLevel = 0;
    pass.counter = 0;
    const int16_t seq = srt.sequenceLevel();
    if (seq > 0 && srt.key(seq).orderOrOperator() < 2)
        pass.countingLevel = seq;
}

// The counting key's column shows the row counter; it restarts at 1 with a new group of the
// first sort key unless the counting key is itself the first.
void advanceCounter(std::byte* counterPlace)
{
    if (pass.countingLevel == 0)
        return;
    const PAGCNT pag = engineBlock<PAGCNT>();
    if (pag.headingLevel() == 1 && pass.countingLevel != 1)
        pass.counter = 0;
    ++pass.counter;
    if (counterPlace != nullptr)
        storeLittle<int32_t>(counterPlace, pass.counter);
}

}  // namespace

namespace {

// The verb commands as the format set-up lays them out: per verb its sort columns not yet
// placed, then its display columns; under ACROSS the last verb's columns (with the extra
// columns after them) form the group repeated once per ACROSS cell; the row-total columns
// follow everything. The verb tables give that order only when they cover every sort and
// display column; otherwise the row is laid out with the BY columns first.
struct VerbLayout {
    int32_t verbs = 0;  // 0 = the BY columns first, then the value columns
    int32_t byKeys = 0;
    int32_t display = 0;  // display columns (the value columns before the row totals)
};

VerbLayout verbLayout(const SRTBLK& srt)
{
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const BRKBLK brk = engineBlock<BRKBLK>();
    VerbLayout v;
    v.byKeys = std::clamp<int32_t>(srt.sortLevels() - srt.acrossLevels(), 0, SRTBLK::kMaxKeys);
    v.display = std::clamp<int32_t>(hold.dataColumnCount(), 0, srt.descriptorCount());
    const int32_t verbs = hold.verbLevelCount();
    if (verbs < 1 || verbs > HOLDBLK::kMaxVerbLevels || hold.lastColumnOfVerb(verbs) != v.display ||
        std::min<int32_t>(brk.verbSortCount(verbs), v.byKeys) != v.byKeys)
        return v;
    for (int32_t g = 1; g < verbs; ++g)
        if (hold.lastColumnOfVerb(g) > hold.lastColumnOfVerb(g + 1) || brk.verbSortCount(g) > brk.verbSortCount(g + 1))
            return v;
    v.verbs = verbs;
    return v;
}

// The verb whose display column c is (1-based); 0 when the tables do not place it.
int32_t verbOfColumn(const VerbLayout& v, int32_t c)
{
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    for (int32_t g = 1; g <= v.verbs; ++g)
        if (c <= hold.lastColumnOfVerb(g))
            return g;
    return 0;
}

// The display columns placed before verb g's own (those of the verbs before it).
int32_t columnsBefore(int32_t g)
{
    return g > 1 ? engineBlock<HOLDBLK>().lastColumnOfVerb(g - 1) : 0;
}

// The sort columns placed up to and with verb g.
int32_t sortColumnsThrough(const VerbLayout& v, int32_t g)
{
    return std::clamp<int32_t>(engineBlock<BRKBLK>().verbSortCount(g), 0, v.byKeys);
}

}  // namespace

int32_t keyIndex(const SRTBLK& srt, int32_t k)
{
    const VerbLayout v = verbLayout(srt);
    if (v.verbs == 0 || k < 1 || k > v.byKeys)
        return k;
    for (int32_t g = 1; g <= v.verbs; ++g)
        if (k <= sortColumnsThrough(v, g))
            return k + columnsBefore(g);
    return k;
}

bool acrossComputation(const SRTBLK& srt, int32_t m)
{
    if (srt.acrossLevels() == 0 || m < 1 || m > srt.descriptorCount() ||
        !computedOperator(srt.descriptor(m).orderOrOperator()))
        return false;
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    return m > hold.dataColumnCount() && m <= hold.dataColumnCount() + hold.rowTotalColumns();
}

namespace {

// The columns that stand once after the ACROSS cells: the row totals and the ACROSS
// computations.
bool afterCells(const SRTBLK& srt, int32_t m)
{
    return srt.descriptor(m).orderOrOperator() == 13 || acrossComputation(srt, m);
}

}  // namespace

int32_t descriptorCells(const SRTBLK& srt, int32_t m)
{
    if (srt.acrossLevels() == 0 || afterCells(srt, m))
        return 1;
    const VerbLayout v = verbLayout(srt);
    if (v.verbs > 0 && m <= v.display && verbOfColumn(v, m) != v.verbs)
        return 1;
    return std::max<int32_t>(srt.acrossColumns(), 1);
}

// The ROWVAL index of descriptor m in ACROSS cell a (1-based), in the layout above.
int32_t descriptorIndex(const SRTBLK& srt, int32_t m, int32_t a)
{
    const VerbLayout v = verbLayout(srt);
    const bool total = afterCells(srt, m);
    if (v.verbs > 0 && !total && m <= v.display) {
        const int32_t g = verbOfColumn(v, m);
        if (srt.acrossLevels() == 0 || g != v.verbs)
            return sortColumnsThrough(v, g) + m;
    }
    if (srt.acrossLevels() == 0)
        return v.byKeys + m;
    // The ACROSS group: the last verb's display columns and the extra columns, cell after cell;
    // the row totals and ACROSS computations after every cell.
    const int32_t groupStart = v.verbs > 0 ? v.byKeys + columnsBefore(v.verbs) : v.byKeys;
    const int32_t firstInGroup = groupStart - v.byKeys + 1;
    int32_t cellColumns = 0;
    int32_t position = 0;
    int32_t totals = 0;
    for (int32_t i = 1; i <= srt.descriptorCount(); ++i) {
        const bool isTotal = afterCells(srt, i);
        const bool inGroup = !isTotal && (i >= firstInGroup || i > v.display);
        if (inGroup)
            ++cellColumns;
        if (i == m)
            position = isTotal ? -(++totals) : (inGroup ? cellColumns : 0);
        else if (isTotal)
            ++totals;
    }
    if (position < 0)
        return groupStart + cellColumns * std::max<int32_t>(srt.acrossColumns(), 1) - position;
    return groupStart + (a - 1) * cellColumns + position;
}

namespace {

// Writes the row layout where the other readers of the row find it: each BY key's and each
// aggregation entry's locator index in its descriptor (the entry's value-list slot; an ACROSS
// entry's slot is that of its first cell) and the key columns' indexes in ROWVAL.
void publishLayout(SRTBLK& srt)
{
    ROWVAL row = engineBlock<ROWVAL>();
    const int32_t byKeys = std::clamp<int32_t>(srt.sortLevels() - srt.acrossLevels(), 0, SRTBLK::kMaxKeys);
    for (int32_t k = 1; k <= SRTBLK::kMaxKeys; ++k) {
        const int32_t index = k <= byKeys ? keyIndex(srt, k) : 0;
        row.setKeyLocatorIndex(k, static_cast<int16_t>(index));
        if (index > 0)
            srt.key(k).setRunningCount(static_cast<int16_t>(index));
    }
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m)
        srt.descriptor(m).setRunningCount(static_cast<int16_t>(descriptorIndex(srt, m, 1)));
}

}  // namespace

// The finished value of aggregation entry m in a sort record image: its locator (see the
// header). The accumulator is divided in place for AVE. and ASQ.
ValueLocator finishEntry(int32_t m, std::byte* record, const std::byte* reserve)
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    const SRTKEY d = srt.descriptor(m);
    const int16_t op = d.orderOrOperator();
    const int16_t type = d.dataType();
    const int32_t length = d.internalLength();
    if (op == 13)
        return d.lastVerbOrCount() >= 1 ? locatorOf(record + unitByte(d.lastVerbOrCount()), type, length) : 0;
    if (computedOperator(op))
        return computedLocator(d, m, 1);  // worked out by computeColumns once the row's values are in
    std::byte* value = record + unitByte(d.recordPosition());
    const std::byte* countPlace = record + unitByte(d.lastVerbOrCount());
    const int32_t count = loadLittle<int32_t>(countPlace);
    if (op == 9 || op == 10 || op == 16)
        return locatorOf(value, type, length);
    if (count == 0)
        return withMark(locatorOf(reserve + unitByte(d.recordPosition()), type, length), kLocatorNotPresent);
    if (op == 1 || op == 7) {
        switch (type) {
            case 1:
                storeLittle<int32_t>(value, loadLittle<int32_t>(value) / count);
                break;
            case 2:
                storeLittle<float>(value, static_cast<float>(double{loadLittle<float>(value)} / count));
                break;
            case 3:
                storeLittle<double>(value, loadLittle<double>(value) / count);
                break;
            case 4:
                if (op == 1)
                    notePackedAverageSum(value, value, length);
                packedDivide({value, static_cast<size_t>(std::clamp(length, 1, 16))}, count);
                break;
            default:
                break;
        }
    }
    return locatorOf(value, type, length);
}

namespace {

// TABPAGENO's value slot takes the current page number, for the computed columns that read it.
void bindPageNumber()
{
    const PAGCNT pag = engineBlock<PAGCNT>();
    const int32_t field = pag.pageNumberField();
    if (field <= 0)
        return;
    const FLDTAB::Field f = engineBlock<FLDTAB>().field(field);
    if (f.dataType() != 1 || f.internalLength() < 4)
        return;
    const auto slot = engineBlock<FORVAL>().valueAt(f.valueOffset(), 4);
    if (slot.size() == 4)
        storeLittle<int32_t>(slot.data(), pag.pageNumber());
    pass.computedPage = pag.pageNumber();
}

// Puts a value into its field's value slot, where the compiled code reads it; a value of
// another type or longer than the field's slot is left out.
void bindFieldValue(const FLDTAB& fld, FORVAL& recbuf, int32_t field, const std::byte* value, int16_t type,
                    int32_t length)
{
    if (field <= 0 || value == nullptr || length <= 0)
        return;
    const FLDTAB::Field f = fld.field(field);
    if (f.dataType() != type || f.internalLength() < length)
        return;
    const auto slot = recbuf.valueAt(f.valueOffset(), length);
    if (!slot.empty())
        std::memcpy(slot.data(), value, static_cast<size_t>(length));
}

// Works out the computed columns of ACROSS cell a (1 without ACROSS) of the row in ROWVAL: the
// row's key values (the ACROSS keys from the cell's record image) and the cell's finished value
// columns go into their fields' value slots, where the compiled code reads them; each computed
// column's code then runs in column order (a later one reads an earlier one's result in its
// field's slot) and its result is kept in the column's own place. The record value area is put
// back afterwards: the unsorted pass holds the next group's first record there.
void computeColumns(const SRTBLK& srt, int32_t a, const std::byte* record)
{
    if (pass.computedCellBytes == 0)
        return;
    ROWVAL row = engineBlock<ROWVAL>();
    const FLDTAB fld = engineBlock<FLDTAB>();
    FORVAL recbuf = engineBlock<FORVAL>();
    const auto area = recbuf.recordValueArea();
    const std::vector<std::byte> saved(area.begin(), area.end());
    const auto bind = [&](int32_t field, const std::byte* value, int16_t type, int32_t length) {
        bindFieldValue(fld, recbuf, field, value, type, length);
    };
    const int32_t n = srt.sortLevels();
    const int32_t byKeys = n - srt.acrossLevels();
    for (int32_t k = 1; k <= n; ++k) {
        const SRTKEY key = srt.key(k);
        const int32_t length = key.internalLength();
        const std::byte* value = nullptr;
        if (k <= byKeys) {
            const ValueLocator loc = row.locator(keyIndex(srt, k));
            value = arenaBytes(locatorPlace(loc), std::max(length, 1));
        } else if (record != nullptr) {
            value = record + unitByte(key.recordPosition());
        }
        if (k != pass.countingLevel)
            bind(srt.descriptorField(k), value, key.dataType(), length);
    }
    bindPageNumber();
    // A column that is not printed gives way to a BY key of its field: under SUM it holds the
    // group's sum, where the key holds the group's value.
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const auto isByKey = [&](int32_t field) {
        for (int32_t k = 1; k <= byKeys; ++k)
            if (k != pass.countingLevel && srt.descriptorField(k) == field)
                return true;
        return false;
    };
    // Columns of a field's own values last, so that they win over its prefixed columns.
    for (const bool plain : {false, true}) {
        for (int32_t m = 1; m <= srt.descriptorCount(); ++m) {
            const SRTKEY d = srt.descriptor(m);
            const int16_t op = d.orderOrOperator();
            const bool own = op == 0 || op == 5 || op == 6 || op == 8;
            const bool valued = own || op == 1 || op == 2 || op == 3;
            if (!valued || own != plain)
                continue;
            if (hold.columnNoPrint(m) && isByKey(srt.descriptorField(SRTBLK::kMaxKeys + m)))
                continue;
            const ValueLocator loc = row.locator(descriptorIndex(srt, m, a));
            bind(srt.descriptorField(SRTBLK::kMaxKeys + m),
                 arenaBytes(locatorPlace(loc), std::max<int32_t>(d.internalLength(), 1)), d.dataType(),
                 d.internalLength());
        }
    }
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m) {
        const SRTKEY d = srt.descriptor(m);
        std::byte* place = computedPlace(m, a);
        if (!computedOperator(d.orderOrOperator()) || place == nullptr || acrossComputation(srt, m))
            continue;
        const FLDTAB::Field f = fld.field(srt.descriptorField(SRTBLK::kMaxKeys + m));
        const int32_t length = std::max<int32_t>(d.internalLength(), 1);
        const ComputeStatus status = evaluateComputedCode(d.recordPosition());
        const auto result = recbuf.valueAt(f.valueOffset(), length);
        if (status == ComputeStatus::Done && result.size() == static_cast<size_t>(length))
            std::memcpy(place, result.data(), result.size());
        else
            std::memset(place, 0, static_cast<size_t>(length));
        const ValueLocator loc = locatorOf(place, d.dataType(), d.internalLength());
        row.setLocator(descriptorIndex(srt, m, a), withMark(loc, kLocatorNotPresent, status != ComputeStatus::Done));
    }
    std::copy(saved.begin(), saved.end(), area.begin());
}

double numberAt(const std::byte* p, int16_t type)
{
    switch (type) {
        case 1:
            return loadLittle<int32_t>(p);
        case 2:
            return loadLittle<float>(p);
        case 3:
            return loadLittle<double>(p);
        default:
            return 0;
    }
}

void storeNumber(std::byte* p, int16_t type, double v)
{
    switch (type) {
        case 1:
            storeLittle<int32_t>(p, static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)));
            break;
        case 2:
            storeLittle<float>(p, static_cast<float>(v));
            break;
        case 3:
            storeLittle<double>(p, v);
            break;
        default:
            break;
    }
}

// The value of descriptor m over the ACROSS cells of the row in ROWVAL, as one value of its
// type: the sum of the cells' values (SUM, TOT.), the largest (MAX.) or smallest (MIN.), the
// average weighted by the cells' record counts (AVE.), the first cell's (FST.), else the last
// cell's. Cells without a value are passed over; false when no cell has one.
bool rowValue(const SRTBLK& srt, int32_t m, int32_t cells, const std::byte* cellBase, int32_t recordBytes,
              std::vector<std::byte>& out)
{
    const ROWVAL row = engineBlock<ROWVAL>();
    const SRTKEY d = srt.descriptor(m);
    const int16_t op = d.orderOrOperator();
    const int16_t type = d.dataType();
    const int32_t length = std::max<int32_t>(d.internalLength(), 1);
    const bool numeric = type >= 1 && type <= 4 && length <= 16;
    out.assign(static_cast<size_t>(length), std::byte{0});
    bool any = false;
    double sum = 0;
    PackedInteger packedSum = 0;
    int64_t records = 0;
    bool packedFault = false;
    for (int32_t a = 1; a <= std::min(cells, descriptorCells(srt, m)); ++a) {
        const ValueLocator loc = row.locator(descriptorIndex(srt, m, a));
        const std::byte* p = arenaBytes(locatorPlace(loc), length);
        if (p == nullptr || hasMark(loc, kLocatorNotPresent))
            continue;
        const std::span<const std::byte> value(p, static_cast<size_t>(length));
        int64_t weight = 1;
        if (op == 1 && cellBase != nullptr)
            weight = loadLittle<int32_t>(cellBase + int64_t{recordBytes} * (a - 1) + unitByte(d.lastVerbOrCount()));
        const bool first = !any;
        any = true;
        if (!numeric || op == 5 || op == 6 || (op != 0 && op != 1 && op != 2 && op != 3 && op != 8)) {
            if (first || op != 5)
                std::copy(value.begin(), value.end(), out.begin());
            continue;
        }
        if (type == 4) {
            const auto v = packedToInteger(value);
            if (!v) {
                packedFault = true;
                continue;
            }
            const auto kept = packedToInteger(out);
            if (op == 2 || op == 3) {
                if (first || !kept || (op == 2 ? *v > *kept : *v < *kept))
                    std::copy(value.begin(), value.end(), out.begin());
                continue;
            }
            packedSum += *v * (op == 1 ? weight : 1);
            records += weight;
            continue;
        }
        const double v = numberAt(p, type);
        if (op == 2 || op == 3) {
            if (first || (op == 2 ? v > numberAt(out.data(), type) : v < numberAt(out.data(), type)))
                std::copy(value.begin(), value.end(), out.begin());
            continue;
        }
        sum += v * static_cast<double>(op == 1 ? weight : 1);
        records += weight;
    }
    if (!any || !numeric || op == 2 || op == 3 || op == 5 || (op != 0 && op != 1 && op != 8))
        return any;
    if (type == 4) {
        if (packedFault)
            markPackedOverflow(out);
        else
            packedFromInteger(op == 1 && records > 0 ? packedSum / records : packedSum, out);
    } else {
        storeNumber(out.data(), type, op == 1 && records > 0 ? sum / static_cast<double>(records) : sum);
    }
    return true;
}

// Works out the ACROSS computations of the row in ROWVAL once its cells are in: the fields
// they name hold the row's values over all its cells (rowValue), the computed columns of the
// cells are worked out again from them in column order, and each ACROSS computation's result
// goes to its own place after the cells.
void computeAcrossColumns(const SRTBLK& srt, int32_t cells, const std::byte* cellBase, int32_t recordBytes)
{
    bool any = false;
    for (int32_t m = 1; m <= srt.descriptorCount() && !any; ++m)
        any = acrossComputation(srt, m);
    if (!any || pass.computedCellBytes == 0)
        return;
    ROWVAL row = engineBlock<ROWVAL>();
    const FLDTAB fld = engineBlock<FLDTAB>();
    FORVAL recbuf = engineBlock<FORVAL>();
    const auto area = recbuf.recordValueArea();
    const std::vector<std::byte> saved(area.begin(), area.end());
    const auto bind = [&](int32_t field, const std::byte* value, int16_t type, int32_t length) {
        bindFieldValue(fld, recbuf, field, value, type, length);
    };
    const int32_t byKeys = srt.sortLevels() - srt.acrossLevels();
    for (int32_t k = 1; k <= byKeys; ++k) {
        const SRTKEY key = srt.key(k);
        const int32_t length = key.internalLength();
        const ValueLocator loc = row.locator(keyIndex(srt, k));
        if (k != pass.countingLevel)
            bind(srt.descriptorField(k), arenaBytes(locatorPlace(loc), std::max(length, 1)), key.dataType(), length);
    }
    bindPageNumber();
    std::vector<std::byte> value;
    for (const bool plain : {false, true}) {
        for (int32_t m = 1; m <= srt.descriptorCount(); ++m) {
            const SRTKEY d = srt.descriptor(m);
            const int16_t op = d.orderOrOperator();
            const bool own = op == 0 || op == 5 || op == 6 || op == 8;
            const bool valued = own || op == 1 || op == 2 || op == 3;
            if (!valued || own != plain)
                continue;
            if (rowValue(srt, m, cells, cellBase, recordBytes, value))
                bind(srt.descriptorField(SRTBLK::kMaxKeys + m), value.data(), d.dataType(), d.internalLength());
        }
    }
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m) {
        const SRTKEY d = srt.descriptor(m);
        std::byte* place = computedPlace(m, 1);
        if (!computedOperator(d.orderOrOperator()) || place == nullptr)
            continue;
        const FLDTAB::Field f = fld.field(srt.descriptorField(SRTBLK::kMaxKeys + m));
        const int32_t length = std::max<int32_t>(d.internalLength(), 1);
        const ComputeStatus status = evaluateComputedCode(d.recordPosition());
        if (!acrossComputation(srt, m))
            continue;
        const auto result = recbuf.valueAt(f.valueOffset(), length);
        if (status == ComputeStatus::Done && result.size() == static_cast<size_t>(length))
            std::memcpy(place, result.data(), result.size());
        else
            std::memset(place, 0, static_cast<size_t>(length));
        const ValueLocator loc = locatorOf(place, d.dataType(), d.internalLength());
        row.setLocator(descriptorIndex(srt, m, 1), withMark(loc, kLocatorNotPresent, status != ComputeStatus::Done));
    }
    std::copy(saved.begin(), saved.end(), area.begin());
}

// The ACROSS cell (1-based) of a sort record image: the position of its ACROSS key values in
// the sort's ACROSS value table; 1 when the table does not hold them.
int32_t acrossCell(const SRTBLK& srt, const std::byte* record)
{
    const int32_t n = srt.sortLevels();
    const int32_t first = n - srt.acrossLevels() + 1;
    const int32_t width = 4 * std::max<int32_t>(srt.acrossRowWidth(), 0);
    const std::byte* table = engineBlock<WRKARE>().units(srt.acrossTableStart(), 1).data();
    if (table == nullptr || width <= 0)
        return 1;
    for (int32_t a = 1; a <= srt.acrossColumns(); ++a) {
        const std::byte* e = table + static_cast<int64_t>(width) * (a - 1);
        int32_t at = 0;
        bool equal = true;
        for (int32_t lv = first; lv <= n && equal; ++lv) {
            const SRTKEY k = srt.key(lv);
            const int32_t len = std::max<int32_t>(k.internalLength(), 1);
            equal = std::memcmp(e + at, record + unitByte(k.recordPosition()), static_cast<size_t>(len)) == 0;
            at += 4 * ((len + 3) / 4);
        }
        if (equal)
            return a;
    }
    return 1;
}

bool percentOperator(int16_t op)
{
    return op == 4 || op == 16;
}

// A numeric value of a sort record as a double; a packed value as its digits without scale
// (a share is the same whatever the scale).
double numericValue(const std::byte* p, int16_t type, int32_t length)
{
    if (p == nullptr)
        return 0;
    switch (type) {
        case 1:
            return loadLittle<int32_t>(p);
        case 2:
            return loadLittle<float>(p);
        case 3:
            return loadLittle<double>(p);
        case 4: {
            double v = 0;
            const int32_t n = std::clamp<int32_t>(length, 1, 16);
            for (int32_t i = 0; i < n; ++i) {
                const auto b = static_cast<uint8_t>(p[i]);
                v = 10 * v + (b >> 4);
                if (i + 1 < n)
                    v = 10 * v + (b & 0x0F);
                else if ((b & 0x0F) == 0x0D || (b & 0x0F) == 0x0B)
                    v = -v;
            }
            return v;
        }
        default:
            return 0;
    }
}

// The level whose groups carry descriptor m's values: the last level of its verb's group.
int32_t descriptorLevel(const SRTBLK& srt, const SRTKEY& d)
{
    const int32_t n = std::max<int32_t>(srt.sortLevels(), 1);
    const int16_t verb = d.groupOrVerb();
    if (verb < 1 || verb > 6)
        return n;
    return std::clamp<int32_t>(srt.verbLevelOffset(verb) / 4 + 1, 1, n);
}

// The value of a PCT. or PCT.CNT. entry in a sort record image (PCT.CNT. counts in a single
// float); false when the entry has no value there.
bool percentSource(const SRTKEY& d, const std::byte* record, double& value)
{
    const std::byte* count = record + unitByte(d.lastVerbOrCount());
    if (d.orderOrOperator() == 16) {
        value = loadLittle<float>(count);
        return true;
    }
    if (loadLittle<int32_t>(count) == 0)
        return false;
    value = numericValue(record + unitByte(d.recordPosition()), d.dataType(), d.internalLength());
    return true;
}

size_t totalIndex(const SRTBLK& srt, int32_t m, int32_t a)
{
    return static_cast<size_t>(a - 1) * static_cast<size_t>(srt.descriptorCount() + 1) + static_cast<size_t>(m);
}

// Takes the places of the rows' shares for `cells` ACROSS cells (1 without ACROSS) and clears
// the column totals; false when the pool has no room. Nothing is taken without PCT. columns.
bool preparePercentPlaces(const SRTBLK& srt, int32_t cells)
{
    releasePercentPlaces();
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m)
        pass.percentColumns = pass.percentColumns || percentOperator(srt.descriptor(m).orderOrOperator());
    if (!pass.percentColumns)
        return true;
    const size_t places = totalIndex(srt, srt.descriptorCount(), std::max(cells, 1)) + 1;
    pass.columnTotals.assign(places, 0.0);
    pass.percentSize = static_cast<int32_t>(8 * places);
    if (rtPoolTake(pass.percentSize, pass.percentOffset) == nullptr) {
        pass.percentOffset = 0;
        pass.percentSize = 0;
        return false;
    }
    return true;
}

// Replaces the value of PCT. and PCT.CNT. entry m in ACROSS cell a of the row in ROWVAL by its
// share of the column's whole-report total, in percent: a double for PCT. (shown with the
// field's own FORMAT), a single float for PCT.CNT. (F6.2). A column whose total is 0 shows 0;
// without a gathered total (rows built while retrieving) PCT. shows the value as summed.
void placeShare(const SRTBLK& srt, int32_t m, int32_t a)
{
    const SRTKEY d = srt.descriptor(m);
    const int16_t op = d.orderOrOperator();
    if (!pass.percentColumns || !percentOperator(op) || pass.gathering)
        return;
    ROWVAL row = engineBlock<ROWVAL>();
    const int32_t index = descriptorIndex(srt, m, a);
    const ValueLocator loc = row.locator(index);
    const size_t at = totalIndex(srt, m, a);
    std::byte* piece = rtPoolPlace(pass.percentOffset, pass.percentSize);
    if (hasMark(loc, kLocatorNotPresent) || piece == nullptr || 8 * (at + 1) > static_cast<size_t>(pass.percentSize))
        return;
    const std::byte* source = arenaBytes(locatorPlace(loc), std::max<int32_t>(d.internalLength(), 1));
    if (source == nullptr)
        return;
    const double value = numericValue(source, d.dataType(), d.internalLength());
    const double total = at < pass.columnTotals.size() ? pass.columnTotals[at] : 0;
    double share = value;
    if (pass.totalsKnown)
        share = total == 0 ? 0 : value * 100 / total;
    else if (op == 16)
        return;
    std::byte* place = piece + 8 * at;
    if (op == 16) {
        storeLittle<float>(place, static_cast<float>(share));
        row.setLocator(index, withMark(locatorOf(place, 2, 4), kLocatorShowMissing, hasMark(loc, kLocatorShowMissing)));
    } else {
        storeLittle<double>(place, share);
        row.setLocator(index, withMark(locatorOf(place, 3, 8), kLocatorShowMissing, hasMark(loc, kLocatorShowMissing)));
    }
}

void unsortedRowEnd();

// One row of the unsorted pass, built from the records as they are read.
void unsortedRow()
{
    SRTBLK srt = engineBlock<SRTBLK>();
    PAGCNT pag = engineBlock<PAGCNT>();
    ROWVAL row = engineBlock<ROWVAL>();
    WRKARE wrk = engineBlock<WRKARE>();
    TSTBLK rec = engineBlock<TSTBLK>();
    const int32_t keys = srt.sortLevels();
    const int32_t descriptors = srt.descriptorCount();
    const int32_t recordUnits = srt.recordLength();
    const auto presencePoint = [&] {
        const int32_t segment = std::max<int32_t>(rec.segment(), 1);
        srt.setPresenceSet(rtLoc(wrk.origin()) +
                           static_cast<ArenaOffset>(unitByte(srt.pathMaskArea() + 1) + 8 * (segment - 1)));
    };
    if (pass.started == 0) {
        commonSetup();
        if (!prepareComputedPlaces(srt, 1) || !preparePercentPlaces(srt, 1))
            return endPass();
        pass.groupLevel = 1;
        pag.setHeadingLevel(1);
        pag.setFootingLevel(1);
        pass.started = 1;
        pass.openArea = srt.keyAreaStart();
        pass.nextArea = srt.levelTableStart();
        srt.setKeyArea(pass.openArea);
        srt.setNextGroupKeyArea(pass.nextArea);
        table::RETLOP();
        if (rec.segment() == 0)
            return endPass();
        presencePoint();
        OPNGRP(pass.openArea, pass.openArea, pass.openArea + recordUnits, pass.groupRecords);
    }
    if (pag.footingLevel() == 0)
        return endPass();
    const auto keyAt = [&](int32_t area, int32_t k) {
        return wrk.units(area, recordUnits).subspan(static_cast<size_t>(unitByte(srt.key(k).recordPosition())));
    };
    int32_t breakLevel = 0;
    bool ended = false;
    for (;;) {
        table::RETLOP();
        if (rec.segment() == 0) {
            pag.setHeadingLevel(pag.footingLevel());
            pag.setFootingLevel(0);
            pass.started = 0;
            ended = true;
            break;
        }
        presencePoint();
        const int32_t recordLevel = srt.controlLevel() > 0 ? std::clamp<int32_t>(srt.controlLevel(), 0, keys) : keys;
        if (pass.countingLevel == 1) {
            breakLevel = 1;
        } else {
            for (int32_t k = 1; k <= recordLevel && breakLevel == 0; ++k) {
                if (k > srt.previousControlLevel() && srt.previousControlLevel() > 0) {
                    breakLevel = k;
                    break;
                }
                if (k == pass.countingLevel)
                    continue;
                const SRTKEY key = srt.key(k);
                const std::byte* value = arenaBytes(key.valuePlace(), key.internalLength());
                const auto open = keyAt(pass.openArea, k);
                if (value == nullptr || open.size() < static_cast<size_t>(key.internalLength()) ||
                    std::memcmp(value, open.data(), static_cast<size_t>(key.internalLength())) != 0)
                    breakLevel = k;
            }
            if (breakLevel == 0 && pass.countingLevel != 0)
                breakLevel = std::min<int32_t>(recordLevel + 1, keys);
        }
        if (breakLevel != 0)
            break;
        int16_t verb = 1;
        auto group = wrk.units(pass.openArea, recordUnits);
        table::TSTKEY(verb, group, engineBlock<FORVAL>().bytes(0, FORVAL::kSize));
        ++pass.groupRecords;
    }
    if (!ended) {
        pag.setHeadingLevel(static_cast<int16_t>(pass.groupLevel));
        pass.groupLevel = breakLevel;
        pag.setFootingLevel(static_cast<int16_t>(breakLevel));
    }
    // The row of the group that ended.
    const auto locators = wrk.units(pass.openArea + recordUnits, keys + descriptors);
    std::byte* record = wrk.units(pass.openArea, recordUnits).data();
    const std::byte* reserve = wrk.units(srt.holdingRecord(), recordUnits).data();
    const int32_t rowRecords = pass.groupRecords;
    for (int32_t k = 1; k <= keys - srt.acrossLevels(); ++k)
        if (!locators.empty())
            row.setLocator(keyIndex(srt, k), loadLittle<int32_t>(locators.data() + 4 * (k - 1)));
    for (int32_t m = 1; m <= descriptors; ++m) {
        ValueLocator loc = locators.empty() ? 0 : loadLittle<int32_t>(locators.data() + 4 * (keys + m - 1));
        if (record != nullptr && reserve != nullptr &&
            ((pass.finishing || rowRecords > 1) || srt.descriptor(m).orderOrOperator() == 13))
            loc = finishEntry(m, record, reserve);
        row.setLocator(descriptorIndex(srt, m, 1), loc);
    }
    computeColumns(srt, 1, record);
    pass.rowCells.assign(1, 1);
    for (int32_t m = 1; m <= descriptors; ++m)
        placeShare(srt, m, 1);
    if (!ended) {
        // The record that broke opens the next group in the other area.
        std::swap(pass.openArea, pass.nextArea);
        srt.setKeyArea(pass.openArea);
        srt.setNextGroupKeyArea(pass.nextArea);
        OPNGRP(pass.openArea, pass.openArea, pass.openArea + recordUnits, pass.groupRecords);
    }
}

// The row totals and the row counter of the row in ROWVAL.
void unsortedRowEnd()
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    const ROWVAL row = engineBlock<ROWVAL>();
    if (pass.rowTotals)
        ROWTOT(srt.sortLevels() - srt.acrossLevels() + 1, 0);
    if (pass.countingLevel != 0) {
        const ValueLocator c = row.locator(keyIndex(srt, pass.countingLevel));
        advanceCounter(arenaBytes(locatorPlace(c), 4));
    }
}

// The bytes a row's locator j points at: its key's or value's internal length.
int32_t valueBytes(const SRTBLK& srt, int32_t j)
{
    for (int32_t k = 1; k <= srt.sortLevels() - srt.acrossLevels(); ++k)
        if (keyIndex(srt, k) == j)
            return std::max<int32_t>(srt.key(k).internalLength(), 8);
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m)
        if (descriptorIndex(srt, m, 1) == j)
            return std::max<int32_t>(srt.descriptor(m).internalLength(), 8);
    return 8;
}

// Keeps the row in ROWVAL and adds its PCT. and PCT.CNT. values into their column totals.
void keepRow()
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    const ROWVAL row = engineBlock<ROWVAL>();
    const PAGCNT pag = engineBlock<PAGCNT>();
    PassState::KeptRow kept;
    kept.heading = pag.headingLevel();
    kept.footing = pag.footingLevel();
    const int32_t count = std::clamp<int32_t>(row.valueCount(), 0, ROWVAL::kMaxLocators);
    for (int32_t j = 1; j <= count; ++j) {
        const ValueLocator loc = row.locator(j);
        const int32_t length = valueBytes(srt, j);
        const std::byte* place = locatorPlace(loc) > 4 ? arenaBytes(locatorPlace(loc) - 4, length + 4) : nullptr;
        kept.locators.push_back(loc);
        kept.at.push_back(place == nullptr ? -1 : static_cast<int32_t>(kept.bytes.size()));
        if (place != nullptr)
            kept.bytes.insert(kept.bytes.end(), place, place + length + 4);
    }
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m) {
        const SRTKEY d = srt.descriptor(m);
        const ValueLocator loc = row.locator(descriptorIndex(srt, m, 1));
        const std::byte* source = arenaBytes(locatorPlace(loc), std::max<int32_t>(d.internalLength(), 1));
        const size_t at = totalIndex(srt, m, 1);
        if (percentOperator(d.orderOrOperator()) && !hasMark(loc, kLocatorNotPresent) && source != nullptr &&
            at < pass.columnTotals.size())
            pass.columnTotals[at] += numericValue(source, d.dataType(), d.internalLength());
    }
    pass.keptRows.push_back(std::move(kept));
}

// Puts the next kept row into ROWVAL, its values in the pass's replay piece; false when the
// pool has no room for them.
bool replayRow()
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    ROWVAL row = engineBlock<ROWVAL>();
    PAGCNT pag = engineBlock<PAGCNT>();
    const PassState::KeptRow& kept = pass.keptRows[pass.nextKept++];
    const auto size = static_cast<int32_t>(std::max<size_t>(kept.bytes.size(), 8));
    if (size > pass.replaySize) {
        if (pass.replayOffset != 0)
            rtPoolFree(pass.replaySize, pass.replayOffset);
        pass.replayOffset = 0;
        pass.replaySize = size;
        if (rtPoolTake(pass.replaySize, pass.replayOffset) == nullptr) {
            pass.replayOffset = 0;
            pass.replaySize = 0;
            return false;
        }
    }
    std::byte* piece = rtPoolPlace(pass.replayOffset, pass.replaySize);
    if (piece == nullptr)
        return false;
    std::copy(kept.bytes.begin(), kept.bytes.end(), piece);
    for (size_t i = 0; i < kept.locators.size(); ++i) {
        const ValueLocator loc = kept.locators[i];
        row.setLocator(static_cast<int32_t>(i) + 1,
                       kept.at[i] < 0 ? loc : repointLocator(loc, rtLoc(piece + kept.at[i] + 4)));
    }
    pag.setHeadingLevel(kept.heading);
    pag.setFootingLevel(kept.footing);
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m)
        placeShare(srt, m, 1);
    return true;
}

}  // namespace

void NOSORT()
{
    PAGCNT pag = engineBlock<PAGCNT>();
    if (!pass.replaying) {
        const bool starting = pass.started == 0;
        pass.gathering = starting;
        unsortedRow();
        if (!pass.percentColumns || !starting) {
            pass.gathering = false;
            unsortedRowEnd();
            return;
        }
        // PCT. columns need the whole-report totals before the first row: every row is built
        // and kept first (the same records, read once).
        while (pag.headingLevel() != 0) {
            keepRow();
            if (pag.footingLevel() == 0)
                break;
            unsortedRow();
        }
        pass.gathering = false;
        pass.totalsKnown = true;
        pass.replaying = true;
        pass.nextKept = 0;
        if (pass.keptRows.empty()) {
            pass.replaying = false;
            return endPass();
        }
    }
    if (pass.nextKept >= pass.keptRows.size() || !replayRow()) {
        pass.replaying = false;
        return endPass();
    }
    if (pag.footingLevel() == 0)
        pass.started = 0;
    unsortedRowEnd();
}

void OPNGRP(int32_t keyArea, int32_t accumulators, int32_t locatorRow, int32_t& groupRecords)
{
    SRTBLK srt = engineBlock<SRTBLK>();
    WRKARE wrk = engineBlock<WRKARE>();
    RETCNT cnt = engineBlock<RETCNT>();
    const int32_t keys = srt.sortLevels();
    const int32_t descriptors = srt.descriptorCount();
    const int32_t recordUnits = srt.recordLength();
    auto record = wrk.units(keyArea, recordUnits);
    auto acc = wrk.units(accumulators, recordUnits);
    auto locators = wrk.units(locatorRow, keys + descriptors);
    const auto reserve = wrk.units(srt.holdingRecord(), recordUnits);
    groupRecords = 1;
    if (record.empty() || acc.empty() || locators.empty() || reserve.empty())
        return;
    const int32_t level = std::clamp<int32_t>(srt.recordLevel(), 0, keys);
    const auto mask = srt.levelMask();
    for (int32_t k = 1; k <= level; ++k) {
        const SRTKEY key = srt.key(k);
        const int32_t length = std::max<int32_t>(key.internalLength(), 0);
        std::byte* slot = record.data() + unitByte(key.recordPosition());
        if (k == pass.countingLevel) {
            storeLittle<int32_t>(slot, pass.counter + 1);
        } else if (const std::byte* value = arenaBytes(key.valuePlace(), length); value != nullptr && length > 0) {
            std::memcpy(slot, value, static_cast<size_t>(length));
        }
        ValueLocator loc = locatorOf(slot, key.dataType(), length);
        loc = withMark(loc, kLocatorOrder, key.orderOrOperator() >= 2);
        loc = withMark(loc, kLocatorNotPresent,
                       !testBit(mask, k) || (k != pass.countingLevel && missingKey(srt, k, slot)));
        storeLittle<int32_t>(locators.data() + 4 * (k - 1), loc);
    }
    const std::byte* presence = arenaBytes(srt.presenceSet(), 8);
    for (int32_t m = 1; m <= descriptors; ++m) {
        const SRTKEY d = srt.descriptor(m);
        const int16_t op = d.orderOrOperator();
        const int16_t type = d.dataType();
        const int32_t length = std::max<int32_t>(d.internalLength(), 0);
        std::byte* count = d.lastVerbOrCount() >= 1 ? acc.data() + unitByte(d.lastVerbOrCount()) : nullptr;
        std::byte* value =
            d.recordPosition() >= 1 && op != 11 && op != 12 ? acc.data() + unitByte(d.recordPosition()) : count;
        if (count == nullptr || value == nullptr)
            continue;
        storeLittle<int32_t>(count, 0);
        const bool hasField = srt.descriptorField(SRTBLK::kMaxKeys + m) != 0;
        const std::byte* source = arenaBytes(d.valuePlace(), std::max(length, 1));
        const int32_t segment = d.segment();
        const bool segmentPresent =
            presence != nullptr && segment >= 1 && segment <= 64 && testBit({presence, 8}, segment);
        bool present = hasField && source != nullptr && segmentPresent;
        if (present && op <= 10)
            present = table::TSTPAT(d.valuePlace(), static_cast<int16_t>(keys + m - 1)) != 0;
        if (op >= 11 && op <= 14) {
            storeLittle<int32_t>(count, 0);
            if (op != 11 && op != 12)
                std::memset(value, 0, static_cast<size_t>(length));
        } else if (op == 10 || (op == 9 && !hasField)) {
            storeLittle<int32_t>(count, 1);
        } else if (present) {
            if (op == 9) {
                storeLittle<int32_t>(count, srt.preCounted() != 0 && length >= 4 ? loadLittle<int32_t>(source) : 1);
            } else if (op == 16) {
                storeLittle<float>(count, 1.0f);
            } else if (op == 7 && type >= 1 && type <= 3) {
                if (type == 1) {
                    const int64_t v = loadLittle<int32_t>(source);
                    storeLittle<int32_t>(value, static_cast<int32_t>(static_cast<uint32_t>(v * v)));
                } else if (type == 2) {
                    const float v = loadLittle<float>(source);
                    storeLittle<float>(value, v * v);
                } else {
                    const double v = loadLittle<double>(source);
                    storeLittle<double>(value, v * v);
                }
                storeLittle<int32_t>(count, 1);
            } else {
                std::memcpy(value, source, static_cast<size_t>(length));
                storeLittle<int32_t>(count, type <= 4 ? 1 : cnt.recordsRetrieved());
            }
        }
        const int32_t c = loadLittle<int32_t>(count);
        ValueLocator loc = 0;
        if (op == 9 || op == 10 || op == 16)
            loc = locatorOf(count, type, length);
        else if (c == 0 && op < 11)
            loc = withMark(locatorOf(reserve.data() + unitByte(d.recordPosition()), type, length), kLocatorNotPresent);
        else
            loc = locatorOf(value, type, length);
        storeLittle<int32_t>(locators.data() + 4 * (keys + m - 1), loc);
    }
    cnt.setReportLines(cnt.reportLines() + 1);
}

namespace {

// The full record image of the next matrix entry merged into image; its first level, or 0
// when the matrix has no further entry.
int32_t nextMatrixEntry(std::byte* image)
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    const int32_t n = srt.sortLevels();
    const int32_t recordBytes = 4 * srt.recordLength();
    const auto offset = [&](int32_t lv) {
        return lv > n ? recordBytes : static_cast<int32_t>(unitByte(srt.key(lv).recordPosition()));
    };
    if (pass.paged) {
        // The final string in the block work file: blocks {next, data start, data end, own
        // number}, then records {first level f, last level} carrying the record from level f's
        // key to its end.
        std::byte* block = rtPoolPlace(pass.blockOffset, pass.blockSize);
        if (block == nullptr)
            return 0;
        while (pass.blockAt >= pass.blockEnd) {
            if (pass.nextBlock <= 0 ||
                rtBlockRead(1, pass.nextBlock, {block, static_cast<size_t>(pass.blockSize)}) != kWorkFileOk)
                return 0;
            const STRHDR head{block};
            pass.nextBlock = head.nextBlock();
            pass.blockAt = std::clamp<int32_t>(head.dataStart(), 8, pass.blockSize);
            pass.blockEnd = std::clamp<int32_t>(head.dataEnd(), pass.blockAt, pass.blockSize);
        }
        const int16_t f = STRREC{block + pass.blockAt}.firstLevel();
        if (f < 1 || f > std::max(n, 1))
            return 0;
        const int32_t from = n < 1 ? 0 : offset(f);
        const int32_t length = recordBytes - from;
        if (pass.blockAt + STRREC::kSize + length > pass.blockEnd)
            return 0;
        std::memcpy(image + from, block + pass.blockAt + STRREC::kSize, static_cast<size_t>(length));
        pass.blockAt += STRREC::kSize + length;
        return f;
    }
    if (pass.entry >= pass.entries)
        return 0;
    const std::byte* wrk = engineBlock<WRKARE>().origin();
    const std::byte* entry = wrk + unitByte(srt.levelTableStart()) - 4 * int64_t{n} * pass.entry;
    int32_t first = 0;
    for (int32_t lv = 1; lv <= n; ++lv) {
        const ArenaOffset a = loadLittle<int32_t>(entry + 4 * (lv - 1));
        if (a == 0)
            break;
        const ArenaOffset next = lv < n ? loadLittle<int32_t>(entry + 4 * lv) : 0;
        const int32_t from = offset(lv);
        const int32_t to = next == 0 ? recordBytes : offset(lv + 1);
        const std::byte* slice = arenaBytes(a, to - from);
        if (slice == nullptr)
            break;
        // Levels the entry shares with the one before it hold the same bytes.
        if (first == 0 && (pass.entry == 0 || std::memcmp(image + from, slice, static_cast<size_t>(to - from)) != 0))
            first = lv;
        std::memcpy(image + from, slice, static_cast<size_t>(to - from));
    }
    ++pass.entry;
    if (n == 0)
        return 1;
    return first == 0 ? n : first;
}

// The first pass over the rows: adds every PCT. and PCT.CNT. entry's value into its column's
// whole-report total (per ACROSS cell), then puts the cursor back at the first entry. A value
// that belongs to a level above the deepest is counted once, with the entry that starts its
// group.
void gatherColumnTotals(const SRTBLK& srt, int32_t cells)
{
    if (!pass.percentColumns)
        return;
    std::vector<std::byte> image(static_cast<size_t>(4 * srt.recordLength()));
    for (int32_t first = nextMatrixEntry(image.data()); first != 0; first = nextMatrixEntry(image.data())) {
        const int32_t a = cells > 0 ? acrossCell(srt, image.data()) : 1;
        for (int32_t m = 1; m <= srt.descriptorCount(); ++m) {
            const SRTKEY d = srt.descriptor(m);
            double value = 0;
            if (!percentOperator(d.orderOrOperator()) || first > descriptorLevel(srt, d) ||
                !percentSource(d, image.data(), value))
                continue;
            const size_t at = totalIndex(srt, m, a);
            if (at < pass.columnTotals.size())
                pass.columnTotals[at] += value;
        }
    }
    pass.totalsKnown = true;
    pass.entry = 0;
    pass.blockAt = pass.blockEnd = 0;
    pass.nextBlock = srt.finalStringBlock();
}

}  // namespace

namespace {

// keyIndex and descriptorIndex for the layout of the pass, from its tables where they hold them.
int32_t passKeyIndex(const SRTBLK& srt, int32_t k)
{
    const auto at = static_cast<size_t>(k);
    return k >= 1 && at < pass.keyIndexes.size() ? pass.keyIndexes[at] : keyIndex(srt, k);
}

int32_t passEntryIndex(const SRTBLK& srt, int32_t m, int32_t a)
{
    const auto at = static_cast<size_t>(m);
    return a == 1 && m >= 1 && at < pass.firstCellIndexes.size() ? pass.firstCellIndexes[at]
                                                                 : descriptorIndex(srt, m, a);
}

}  // namespace

void SORTOT()
{
    SRTBLK srt = engineBlock<SRTBLK>();
    PAGCNT pag = engineBlock<PAGCNT>();
    ROWVAL row = engineBlock<ROWVAL>();
    TSTBLK rec = engineBlock<TSTBLK>();
    if (engineBlock<BRKSTS>().interrupted() != 0) {
        pag.setFootingLevel(0);
        pag.setHeadingLevel(0);
        pass.started = 0;
        releaseImage();
        return;
    }
    const int32_t n = srt.sortLevels();
    const int32_t byKeys = n - srt.acrossLevels();
    const int32_t recordBytes = 4 * srt.recordLength();
    const int32_t cells = srt.acrossLevels() > 0 ? std::max<int32_t>(srt.acrossColumns(), 1) : 0;
    if (pass.started == 0) {
        releaseImage();
        pass.paged = srt.finalStringBlock() > 0;
        pass.entry = 0;
        pass.entries = 0;
        if (srt.finalStringBlock() < 0 || recordBytes <= 0)
            return endPass();
        if (pass.paged) {
            pass.blockSize = std::max<int32_t>(engineBlock<LVLBLK>().blockSize(), 16);
            if (rtPoolTake(pass.blockSize, pass.blockOffset) == nullptr) {
                pass.blockOffset = 0;
                return endPass();
            }
            pass.blockAt = pass.blockEnd = 0;
            pass.nextBlock = srt.finalStringBlock();
        } else {
            if (n < 1 || srt.levelTableStart() < srt.matrixEnd())
                return endPass();
            pass.entries = (srt.levelTableStart() - srt.matrixEnd()) / n + 1;
        }
        // The record image, the ACROSS cells' copies and the reserve of an absent cell.
        pass.imageSize = recordBytes * (3 + cells);
        std::byte* image = rtPoolTake(pass.imageSize, pass.imageOffset);
        if (image == nullptr) {
            pass.imageOffset = 0;
            return endPass();
        }
        commonSetup();
        if (!prepareComputedPlaces(srt, cells) || !preparePercentPlaces(srt, cells)) {
            releaseImage();
            return endPass();
        }
        gatherColumnTotals(srt, cells);
        pag.setHeadingLevel(1);
        pag.setFootingLevel(1);
        srt.setCellsPerRow(static_cast<int16_t>(cells));
        srt.setAcrossCellWidth(static_cast<int16_t>(srt.recordLength()));
        pass.previousFooting = 1;
        pass.started = 1;
        const int32_t first = nextMatrixEntry(image);
        if (first == 0)
            return endPass();
        pass.previousFooting = 1;
        // Keep the first entry's image: the row loop starts from it.
        pass.groupRecords = 1;
    }
    if (pag.footingLevel() == 0 || pass.previousFooting == 0)
        return endPass();
    if (rec.killFlag() != 0) {
        rtPutText("  ...REPORT KILLED");
        rec.setKillFlag(0);
        return endPass();
    }
    std::byte* image = rtPoolPlace(pass.imageOffset, pass.imageSize);
    if (image == nullptr)
        return endPass();
    // The entry read ahead is merged into image; the row's values stay in its own copy while the
    // print pass reads them.
    std::byte* current = image + recordBytes;
    std::byte* reserve = current + recordBytes;
    std::byte* cellBase = reserve + recordBytes;
    std::memcpy(current, image, static_cast<size_t>(recordBytes));
    const std::byte* presenceWord = current + recordBytes - 4;
    const int32_t level = pass.groupRecords;  // first level of the entry in image
    // Key columns from the entry's first level through the last BY key.
    for (int32_t k = std::max(level, 1); k <= byKeys; ++k) {
        const SRTKEY key = srt.key(k);
        const std::byte* place = current + unitByte(key.recordPosition());
        ValueLocator loc = locatorOf(place, key.dataType(), key.internalLength());
        loc = withMark(loc, kLocatorOrder, key.orderOrOperator() >= 2);
        loc = withMark(loc, kLocatorNotPresent,
                       !testBit({presenceWord, 4}, k) || (k != pass.countingLevel && missingKey(srt, k, place)));
        row.setLocator(passKeyIndex(srt, k), loc);
    }
    if (cells > 0) {
        // A BY row starts with every cell empty.
        for (int32_t a = 1; a <= cells; ++a)
            for (int32_t m = 1; m <= srt.descriptorCount(); ++m)
                if (const SRTKEY d = srt.descriptor(m); a > descriptorCells(srt, m) && d.orderOrOperator() != 13) {
                    continue;
                } else if (computedOperator(d.orderOrOperator())) {
                    row.setLocator(descriptorIndex(srt, m, a), withMark(computedLocator(d, m, a), kLocatorNotPresent));
                } else if (d.orderOrOperator() != 13) {
                    row.setLocator(
                        descriptorIndex(srt, m, a),
                        withMark(locatorOf(reserve + unitByte(d.recordPosition()), d.dataType(), d.internalLength()),
                                 kLocatorNotPresent));
                }
    }
    int32_t footing = 0;
    pass.rowCells.clear();
    for (;;) {
        const int32_t a = cells > 0 ? acrossCell(srt, image) : 1;
        std::byte* record = current;
        if (cells > 0) {
            record = cellBase + static_cast<int64_t>(recordBytes) * (a - 1);
            std::memcpy(record, image, static_cast<size_t>(recordBytes));
        }
        for (int32_t m = 1; m <= srt.descriptorCount(); ++m) {
            const SRTKEY d = srt.descriptor(m);
            if (cells > 0 && acrossComputation(srt, m))
                continue;  // worked out once the row's cells are in
            row.setLocator(passEntryIndex(srt, m, a), computedOperator(d.orderOrOperator())
                                                          ? computedLocator(d, m, a)
                                                          : finishEntry(m, record, reserve));
        }
        computeColumns(srt, a, record);
        pass.rowCells.push_back(a);
        for (int32_t m = 1; m <= srt.descriptorCount(); ++m)
            placeShare(srt, m, a);
        const int32_t next = nextMatrixEntry(image);
        footing = next;
        if (next == 0 || next <= byKeys || cells == 0)
            break;
    }
    pass.groupRecords = footing;
    if (cells > 0)
        computeAcrossColumns(srt, cells, cellBase, recordBytes);
    if (pass.rowPercent)
        RPCTRW();
    if (pag.rowExpression() != 0)
        ROWEXP(pag.rowExpression());
    if (pass.rowTotals)
        ROWTOT(byKeys + 1, 0);
    pag.setHeadingLevel(pass.previousFooting);
    pag.setFootingLevel(static_cast<int16_t>(footing == 0 ? 0 : std::min(footing, std::max(byKeys, 1))));
    pass.previousFooting = pag.footingLevel();
    if (pass.countingLevel != 0 && pass.countingLevel <= byKeys) {
        const ValueLocator c = row.locator(keyIndex(srt, pass.countingLevel));
        advanceCounter(arenaBytes(locatorPlace(c), 4));
    }
    // Row-group counter.
    const int32_t reset = pag.rowGroupResetLevel();
    if (reset > 0) {
        if (pag.headingLevel() <= reset) {
            pag.setRowGroupCounter(1);
        } else if (pag.headingLevel() == reset + 1) {
            pag.setRowGroupCounter(pag.rowGroupCounter() + 1);
            pag.setHeadingLevel(static_cast<int16_t>(reset));
        }
    }
    // The last row's locators point into the image: it is given back by the call after the
    // last row, or when the print pass ends.
}

void RPCTRW()
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    const ROWVAL row = engineBlock<ROWVAL>();
    const int32_t cells = std::max<int32_t>(srt.acrossColumns(), 1);
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m) {
        const SRTKEY d = srt.descriptor(m);
        if (d.orderOrOperator() != 14)
            continue;
        const int16_t type = d.dataType();
        const int32_t own = std::min(cells, descriptorCells(srt, m));
        double total = 0;
        for (int32_t a = 1; a <= own; ++a) {
            const ValueLocator loc = row.locator(descriptorIndex(srt, m, a));
            const std::byte* p = arenaBytes(locatorPlace(loc), 8);
            if (p != nullptr && !hasMark(loc, kLocatorNotPresent))
                total += numberAt(p, type);
        }
        for (int32_t a = 1; a <= own; ++a) {
            const ValueLocator loc = row.locator(descriptorIndex(srt, m, a));
            std::byte* p = arenaBytes(locatorPlace(loc), 8);
            if (p == nullptr || hasMark(loc, kLocatorNotPresent))
                continue;
            if (total == 0) {
                if (type == 3)
                    storeLittle<double>(p, 0.0);
                continue;
            }
            storeNumber(p, type, numberAt(p, type) * 10 * 10 / total);
        }
    }
}

namespace {

// The row total of a packed column, exactly: each summed column's value at the total's scale.
void packedRowTotal(int32_t m, int32_t firstLocator, int32_t flag)
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    ROWVAL row = engineBlock<ROWVAL>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const int32_t byKeys = srt.sortLevels() - srt.acrossLevels();
    const int32_t shift = firstLocator - (byKeys + 1);
    const int32_t cells = srt.acrossLevels() > 0 ? std::max<int32_t>(srt.acrossColumns(), 1) : 1;
    const SRTKEY d = srt.descriptor(m);
    const auto length = static_cast<size_t>(std::clamp<int32_t>(d.internalLength(), 1, 16));
    const auto power = [](int32_t n) {
        PackedInteger p = 1;
        for (int32_t i = 0; i < std::clamp(n, 0, 31); ++i)
            p *= 10;
        return p;
    };
    int32_t scale = -1;
    PackedInteger sum = 0;
    bool overflow = false;
    for (int32_t j = 1; j < m; ++j) {
        const SRTKEY s = srt.descriptor(j);
        if (s.orderOrOperator() == 13 || hold.columnNoPrint(j) || s.dataType() > 4 || s.dataType() < 1 ||
            acrossComputation(srt, j))
            continue;
        const int32_t own = s.dataType() == 4 ? table::descriptorDecimals(j) : 0;
        if (scale < 0)
            scale = srt.descriptorField(SRTBLK::kMaxKeys + m) > 0 ? table::descriptorDecimals(m) : own;
        for (int32_t a = 1; a <= std::min(cells, descriptorCells(srt, j)); ++a) {
            const ValueLocator loc = row.locator(descriptorIndex(srt, j, a) + shift);
            const int32_t n = std::clamp<int32_t>(s.internalLength(), 1, 16);
            const std::byte* p = arenaBytes(locatorPlace(loc), n);
            if (p == nullptr || (flag == 0 && hasMark(loc, kLocatorNotPresent)))
                continue;
            const bool share = s.orderOrOperator() == 4 && locatorTagTypeCode(loc) == 1;
            if (s.dataType() == 4 && !share) {
                const auto v = packedToInteger({p, static_cast<size_t>(n)});
                if (!v)
                    overflow = true;
                else
                    sum += own <= scale ? *v * power(scale - own) : *v / power(own - scale);
            } else {
                sum += static_cast<PackedInteger>(
                    std::llround(numberAt(p, share ? 3 : s.dataType()) * static_cast<double>(power(scale))));
            }
        }
    }
    const int32_t index = descriptorIndex(srt, m, 1) + shift;
    const ValueLocator loc = row.locator(index);
    std::byte* place = arenaBytes(locatorPlace(loc), static_cast<int32_t>(length));
    if (loc == 0 || place == nullptr)
        return;
    if (overflow)
        markPackedOverflow({place, length});
    else
        packedFromInteger(sum, {place, length});
    row.setLocator(index, withMark(loc, kLocatorNotPresent, false));
}

}  // namespace

void ROWTOT(int32_t firstLocator, int32_t flag)
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    ROWVAL row = engineBlock<ROWVAL>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const FLDTAB fld = engineBlock<FLDTAB>();
    const int32_t byKeys = srt.sortLevels() - srt.acrossLevels();
    const int32_t shift = firstLocator - (byKeys + 1);
    const int32_t cells = srt.acrossLevels() > 0 ? std::max<int32_t>(srt.acrossColumns(), 1) : 1;
    // Each row-total column takes the sum of the numeric value columns before it.
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m) {
        const SRTKEY d = srt.descriptor(m);
        if (d.orderOrOperator() == 13 && d.dataType() == 4) {
            packedRowTotal(m, firstLocator, flag);
            continue;
        }
        if (d.orderOrOperator() == 13) {
            double sum = 0;
            for (int32_t j = 1; j < m; ++j) {
                const SRTKEY s = srt.descriptor(j);
                const int16_t field = srt.descriptorField(SRTBLK::kMaxKeys + j);
                if (s.orderOrOperator() == 13 || hold.columnNoPrint(j) || s.dataType() > 4 || s.dataType() < 1 ||
                    (field > 0 && fld.field(field).dataType() > 15) || acrossComputation(srt, j))
                    continue;
                // A packed column adds its value at its own scale.
                const double scale = s.dataType() == 4 ? std::pow(10.0, table::descriptorDecimals(j)) : 1.0;
                const int32_t length = std::max<int32_t>(s.internalLength(), 8);
                for (int32_t a = 1; a <= std::min(cells, descriptorCells(srt, j)); ++a) {
                    const ValueLocator loc = row.locator(descriptorIndex(srt, j, a) + shift);
                    const std::byte* p = arenaBytes(locatorPlace(loc), length);
                    // A PCT. column's share is held as a double.
                    const int16_t type = s.orderOrOperator() == 4 && locatorTagTypeCode(loc) == 1 ? 3 : s.dataType();
                    if (p == nullptr || (flag == 0 && hasMark(loc, kLocatorNotPresent)))
                        continue;
                    sum += type == 4 ? numericValue(p, 4, s.internalLength()) / scale : numberAt(p, type);
                }
            }
            // The total goes where the column's locator points (the row's slot, or a total set's).
            const int32_t index = descriptorIndex(srt, m, 1) + shift;
            const ValueLocator loc = row.locator(index);
            std::byte* place = arenaBytes(locatorPlace(loc), 8);
            if (loc == 0 || place == nullptr)
                continue;
            storeNumber(place, d.dataType(), sum);
            row.setLocator(index, withMark(loc, kLocatorNotPresent, false));
        }
    }
}

void refreshPageColumns()
{
    const PAGCNT pag = engineBlock<PAGCNT>();
    if (pass.computedCellBytes == 0 || pass.rowCells.empty() || pag.pageNumber() == pass.computedPage)
        return;
    const SRTBLK srt = engineBlock<SRTBLK>();
    const int32_t cells = srt.acrossLevels() > 0 ? std::max<int32_t>(srt.acrossColumns(), 1) : 0;
    const int32_t recordBytes = 4 * srt.recordLength();
    std::byte* image = pass.imageOffset != 0 ? rtPoolPlace(pass.imageOffset, pass.imageSize) : nullptr;
    // The sorted pass keeps the row's cell images after its record image, its copy and the reserve.
    std::byte* cellBase = image != nullptr && cells > 0 ? image + int64_t{3} * recordBytes : nullptr;
    for (const int32_t a : pass.rowCells)
        computeColumns(srt, a, cellBase != nullptr ? cellBase + int64_t{recordBytes} * (a - 1) : nullptr);
    if (cells > 0)
        computeAcrossColumns(srt, cells, cellBase, recordBytes);
    if (pass.rowTotals)
        ROWTOT(srt.sortLevels() - srt.acrossLevels() + 1, 0);
}

void resetPassState()
{
    releaseImage();
    pass = PassState{};
}

}  // namespace zolva::engine::output
