// The output dispatch: hands the print and HOLD passes one report row per call from the pass
// that fits the request, screening rows by the request's total tests.
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/engslots.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/retcnt.h"
#include "engine/blocks/retsta.h"
#include "engine/blocks/rowval.h"
#include "engine/blocks/srtblk.h"
#include "engine/blocks/value_locator.h"
#include "engine/blocks/wrkare.h"
#include "engine/blocks/fldtab.h"
#include "engine/blocks/forval.h"
#include "engine/output/line_format.h"
#include "engine/output/output_passes.h"
#include "platform/engine/common_compiler.h"
#include "platform/engine/screening.h"

namespace zolva::engine::output {
namespace {

struct DispatchState {
    int32_t started = 0;
    bool sorted = false;
};
DispatchState dispatch;

// The ROWVAL index of aggregation entry m (its first ACROSS cell) in a row or total set whose
// first value column stands at ROWVAL index first.
int32_t entryIndex(const SRTBLK& srt, int32_t first, int32_t m)
{
    const int32_t byKeys = srt.sortLevels() - srt.acrossLevels();
    return descriptorIndex(srt, m, 1) + first - (byKeys + 1);
}

// The value bytes of display column c of a row whose first value column is ROWVAL index
// first: the bytes its locator reaches, empty when the column has no value.
std::span<const std::byte> columnValue(int32_t first, int32_t c)
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    const ROWVAL row = engineBlock<ROWVAL>();
    if (c < 1 || c > srt.descriptorCount())
        return {};
    const ValueLocator loc = row.locator(entryIndex(srt, first, c));
    if (loc == 0 || hasMark(loc, kLocatorNotPresent))
        return {};
    const int32_t length = std::max<int32_t>(srt.descriptor(c).internalLength(), 1);
    const std::byte* p = arenaBytes(locatorPlace(loc), length);
    return p == nullptr ? std::span<const std::byte>{} : std::span<const std::byte>{p, static_cast<size_t>(length)};
}

// The hidden columns of WHERE TOTAL tests (the WH$$$T fields) are computed from the row's
// aggregated values, not accumulated from the records: each is evaluated on the bound row and
// its value put where its column's locator points.
void computeTotalColumns(int32_t first)
{
    const SRTBLK srt = engineBlock<SRTBLK>();
    ROWVAL row = engineBlock<ROWVAL>();
    const FLDTAB fld = engineBlock<FLDTAB>();
    bool bound = false;
    for (int32_t m = 1; m <= srt.descriptorCount(); ++m) {
        const int16_t f = srt.descriptorField(SRTBLK::kMaxKeys + m);
        const auto field = fld.field(f);
        if (f <= 0 || field.codeLink() == 0 || !field.name().starts_with("WH$$$T"))
            continue;
        if (!bound) {
            bindRowValues();
            bound = true;
        }
        const int32_t index = entryIndex(srt, first, m);
        const ValueLocator loc = row.locator(index);
        const int32_t length = std::max<int32_t>(field.internalLength(), 1);
        std::byte* place = arenaBytes(locatorPlace(loc), length);
        const auto result = engineBlock<FORVAL>().bytes(field.valueOffset(), length);
        if (loc == 0 || place == nullptr || result.empty())
            continue;
        if (evaluateComputedField(f) != ComputeStatus::Done) {
            row.setLocator(index, withMark(loc, kLocatorNotPresent));
            continue;
        }
        std::memcpy(place, result.data(), result.size());
        row.setLocator(index, withMark(loc, kLocatorNotPresent, false));
    }
}

// SGTST2: 1 when the values from ROWVAL index first pass every total test.
int32_t SGTST2(int32_t first)
{
    computeTotalColumns(first);
    return passesTotalTests([first](int32_t c) { return columnValue(first, c); }) ? 1 : 0;
}

void runPass()
{
    if (dispatch.sorted)
        SORTOT();
    else
        NOSORT();
}

}  // namespace

void SORTT()
{
    PAGCNT pag = engineBlock<PAGCNT>();
    const HOLDBLK hold = engineBlock<HOLDBLK>();
    const SRTBLK srt = engineBlock<SRTBLK>();
    if (dispatch.started <= 0) {
        dispatch.started = 1;
        // The retrieval state needs no preparing here: the passes read the blocks directly.
        // Every key and aggregation entry starts with a locator marked not yet present.
        ROWVAL row = engineBlock<ROWVAL>();
        WRKARE wrk = engineBlock<WRKARE>();
        const int32_t keys = srt.sortLevels();
        const int32_t byKeys = keys - srt.acrossLevels();
        for (int32_t i = 1; i <= keys + srt.descriptorCount(); ++i) {
            if (i > byKeys && i <= keys)
                continue;  // the ACROSS keys have no column of their own in the row
            const int32_t j = i <= keys ? i : i - keys + SRTBLK::kMaxKeys;
            const SRTKEY e = srt.entry(j);
            const auto cell = wrk.units(srt.accumulatorBase() + e.positionWord(), 1);
            const int32_t index = i <= keys ? keyIndex(srt, i) : descriptorIndex(srt, i - keys, 1);
            if (index >= 1 && !cell.empty())
                row.setLocator(index, withMark(makeLocator(rtLoc(cell.data())), kLocatorNotPresent));
        }
        row.setValueCount(std::clamp<int32_t>(
            keys - hold.firstExtraColumns() - hold.secondExtraColumns() - srt.acrossLevels() + srt.descriptorCount(), 0,
            ROWVAL::kMaxLocators));
        if (hold.skipSortFlag() == 1) {
            dispatch.sorted = false;
            if (engineBlock<REQSTS>().errorByte() != 0) {
                pag.setHeadingLevel(0);
                pag.setFootingLevel(0);
                dispatch.started = 0;
                return;
            }
        } else {
            dispatch.sorted = true;
        }
    }
    const RETSTA tests = engineBlock<RETSTA>();
    if (tests.totalTestCount() == 0) {
        runPass();
    } else {
        RETCNT cnt = engineBlock<RETCNT>();
        const ACRBLK acr = engineBlock<ACRBLK>();
        const int32_t byKeys = srt.sortLevels() - srt.acrossLevels();
        int32_t lowestHeading = 256;
        int32_t lowestFooting = 256;
        for (;;) {
            runPass();
            if (pag.headingLevel() == 0)
                break;
            lowestHeading = std::min<int32_t>(lowestHeading, pag.headingLevel());
            lowestFooting = std::min<int32_t>(lowestFooting, pag.footingLevel());
            bool delivered = false;
            if (acr.acrossLevels() == 0) {
                if (SGTST2(byKeys + 1) == 1) {
                    delivered = true;
                } else {
                    cnt.setReportLines(cnt.reportLines() - 1);
                    lowestFooting = 256;
                }
            } else {
                const int32_t c = std::max<int32_t>(hold.dataColumnCount(), 1);
                const int32_t groups = (c * srt.acrossColumns() + c - 1) / c;
                int32_t failed = 0;
                ROWVAL row = engineBlock<ROWVAL>();
                const WRKARE wrk = engineBlock<WRKARE>();
                for (int32_t g = 1; g <= groups; ++g) {
                    const int32_t k = 1 + (g - 1) * c;
                    if (SGTST2(byKeys + k) == 1)
                        continue;
                    ++failed;
                    for (int32_t i = 0; i < c; ++i)
                        row.setLocator(byKeys + k + i, wrk.unit(srt.emptyLocatorBase() + 2 + i));
                }
                if (failed == std::max<int32_t>(acr.columnGroups(), groups))
                    cnt.setReportLines(cnt.reportLines() - 1);
                else
                    delivered = true;
            }
            if (delivered) {
                pag.setHeadingLevel(static_cast<int16_t>(lowestHeading));
                pag.setFootingLevel(static_cast<int16_t>(lowestFooting));
                break;
            }
            if (pag.footingLevel() == 0) {
                pag.setHeadingLevel(0);
                dispatch.started = 0;
                break;
            }
        }
    }
    if (pag.footingLevel() == 0)
        dispatch.started = 0;
}

void resetOutputPasses()
{
    resetPassState();
    dispatch = DispatchState{};
}

}  // namespace zolva::engine::output
