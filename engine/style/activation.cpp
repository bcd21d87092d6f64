// Activation of the style page block for a styled request and the registration of its
// columns by format set-up; the engine run's load of the style sheet.
#include <algorithm>
#include <cstring>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/sspageblock.h"
#include "engine/blocks/holdblk.h"
#include "engine/style/checked_heap.h"
#include "engine/style/column_setup.h"
#include "engine/style/driver_table.h"
#include "engine/style/font_map.h"
#include "engine/style/sheet_loading.h"
#include "engine/output/styled_hooks.h"
#include "engine/style/styled_records.h"
#include "engine/style/windows_driver.h"
#include "engine/library_frame.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_fields.h"
#include "platform/engine/root_messages.h"

namespace zolva::engine::style {
namespace {

// The element-type flags set at activation, by type from -1 (the word before REPORT) to 16,
// then FREETEXT (20); the words of types 17-19 are not set.
constexpr int16_t kTypeFlags[] = {0, 0, 237, 77, 258, 258, 258, 258, 2, 2, 245, 13, 69, 69, 0, 0, 0, 245};

struct ColumnBlock {
    StyleLink pointers[kMaxColumns];
    SSCOLUMN records[kMaxColumns];
};

// What the sheet reader resolves against the running request: field names by the engine's
// field look-up, sort fields among the request's sort keys, WHEN operands against the
// request's column descriptors. ACROSS fields resolve to nothing: an ACROSS field leaves its
// selector any.
class RunningRequest final : public SheetRequest {
public:
    int16_t fieldNumber(std::string_view name) const override
    {
        const int32_t field = rtFieldLookup(name, 1, 3);
        return field > 0 && field <= 32767 ? static_cast<int16_t>(field) : 0;
    }
    int16_t sortLevel(int16_t n) const override { return n; }
    int16_t sortLevelOfField(int16_t field) const override
    {
        const auto sorts = blockOf<BRKBLK>(ENGSLOTS);
        for (int32_t k = 1; k <= sorts.sortKeyCount() && k <= BRKBLK::kMaxSortKeys; ++k)
            if (field != 0 && sorts.keyField(k) == field)
                return static_cast<int16_t>(k);
        return -1;
    }
    bool resolveOperand(SSOPERAND& operand) const override { return ssResolveOperand(operand); }
};

// The engine run's sheet load: a sheet record of the page block's settings, loaded by the
// STYLESHEET name; on success its page settings go into the page block.
void loadEngineSheet()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    StyleLink link = 0;
    SSSHEET* sheet = ssNew<SSSHEET>(link);
    if (sheet == nullptr) {
        blockOf<REQSTS>(ENGSLOTS).setMessageNumber(msg::kNoStyleMemory);
        return;
    }
    sheet->mode = kModeEngineRun;
    ssSheetSettingsFromPage(*sheet);
    page.setSheet(link);
    page.setRoot(0);
    const RunningRequest request;
    ssLoadSheet(*sheet, page.styleSheet(), &request);
    if (sheet->result != 0) {
        // The request stops with the sheet's message; nothing styled runs on a broken sheet.
        ssReportSheetError(*sheet);
        ssFreeParse(*sheet);
        blockOf<REQSTS>(ENGSLOTS).setErrorByte(1);
        page.setActive(0);
        return;
    }
    page.setRoot(sheet->root);
    page.setUnits(sheet->units);
    page.setSqueeze(sheet->squeeze);
    page.setOrientation(sheet->orientation);
    page.setPageSize(sheet->pageSize);
    // The printer the Windows driver measures and pages with takes the sheet's paper; the
    // driver gives it back its own at close.
    if (page.driverKind() == kDriverWindows) {
        _SSWIN_SETORIENTATION(static_cast<int16_t>(sheet->orientation));
        _SSWIN_SETPAGESIZE(static_cast<int16_t>(sheet->pageSize));
    }
    page.setScale(sheet->scale);
    page.setTopMargin(sheet->topMargin);
    page.setBottomMargin(sheet->bottomMargin);
    page.setLeftMargin(sheet->leftMargin);
    page.setRightMargin(sheet->rightMargin);
}

// The print columns under each value of the innermost ACROSS level.
int16_t acrossColumns()
{
    const auto hold = blockOf<HOLDBLK>(ENGSLOTS);
    const int16_t columns = hold.dataColumnCount();
    const int16_t levels = hold.verbLevelCount();
    if (levels <= 1)
        return columns;
    return static_cast<int16_t>(columns -
                                hold.lastColumnOfVerb(std::min<int32_t>(levels - 1, HOLDBLK::kMaxVerbLevels)));
}

constexpr int16_t kColumnKinds = kColField | kColAcross;

// The driver of the request was opened and is not closed yet.
bool driverOpen = false;

}  // namespace

SSCOLUMN* ssColumn(int32_t n)
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    auto* block = styleRecord<ColumnBlock>(page.cols());
    if (block == nullptr || n < 1 || n > kMaxColumns)
        return nullptr;
    return styleRecord<SSCOLUMN>(block->pointers[n - 1]);
}

ColDesc* ssColDesc(int32_t i)
{
    const auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    auto* table = reinterpret_cast<ColDesc*>(ssBytes(page.colDescs(), sizeof(ColDesc) * kMaxColumns));
    if (table == nullptr || i < 0 || i >= kMaxColumns)
        return nullptr;
    return table + i;
}

void ssActivate()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    auto reqsts = blockOf<REQSTS>(ENGSLOTS);
    reqsts.setMessageNumber(0);
    if (page.active() == 0)
        return;
    page.setMode(page.styleSheet().starts_with("OFF ") ? 5 : 0);
    // A font map that cannot be read has reported itself; the request stops there.
    if (ssLoadFontMap() != 0)
        return;
    ssdrv();
    if (driverTable().open != nullptr) {
        if (const int32_t opened = driverTable().open(); opened != 0) {
            reqsts.setMessageNumber(opened);
            page.setActive(0);
            return;
        }
        driverOpen = true;
    }
    page.setPass(0);
    StyleLink cols = 0;
    ColumnBlock* block = ssNew<ColumnBlock>(cols);
    const StyleLink descs = ssGetMemory(static_cast<int32_t>(sizeof(ColDesc) * kMaxColumns));
    if (block == nullptr || descs == 0) {
        ssFreeMemory(cols);
        ssFreeMemory(descs);
        reqsts.setMessageNumber(msg::kNoStyleMemory);
        return;
    }
    for (int i = 0; i < kMaxColumns; ++i)
        block->pointers[i] = cols + static_cast<StyleLink>(offsetof(ColumnBlock, records) + sizeof(SSCOLUMN) * i);
    page.setCols(cols);
    page.setOrder(cols);
    page.setColDescs(descs);
    page.setFreeItems(0);
    for (int t = 0; t < static_cast<int>(std::size(kTypeFlags)); ++t)
        page.setTypeFlags(t, kTypeFlags[t]);
    page.setTypeFlags(21, 2);
    const auto sorts = blockOf<BRKBLK>(ENGSLOTS);
    int16_t printed = 0;
    for (int32_t k = 1; k <= sorts.sortKeyCount() && k <= BRKBLK::kMaxSortKeys; ++k)
        if (sorts.keyOrder(k) < 2)
            ++printed;
    page.setByColumns(printed);
    page.setReordered(0);
    page.setAcrossRegistered(0);
    page.setDrills(0);
    page.setLabels(0);
    page.setLabel(-1);
    page.setAcrossCols(acrossColumns());
    // The descriptors of the request's columns, for the WHEN operands of the sheet.
    ssBuildColDescs(false);
    loadEngineSheet();
    page.setCurrent(page.root());
}

void ssClearColumns()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    for (int32_t n = 1; n <= kMaxColumns; ++n) {
        SSCOLUMN* column = ssColumn(n);
        if (column == nullptr)
            break;
        if (column->titleCount > 0)
            for (int i = 0; i < column->titleCount && i < kMaxTitlePieces; ++i)
                ssFreeMemory(column->titleTexts[i]);
        for (int i = 0; i < kMaxTitlePieces; ++i)
            column->titleTexts[i] = 0;
        column->width = column->minWidth = column->fieldFormat = column->subWidth = column->titleCount = 0;
    }
    page.setColumnCount(0);
    page.setFirstAcross(0);
    page.setAcrossRegistered(0);
    page.setColumns(0);
}

namespace {
// The registered record n: the last one registered and the number of records.
void registerRecord(int32_t n)
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    page.setColumnCount(n);
    if (n >= 1 && n <= kMaxColumns)
        page.setColumns(std::max(page.columns(), n));
}
}  // namespace

void ssAddFieldColumn(int16_t field, int16_t pos, int16_t base)
{
    registerRecord(pos - base);
    if (SSCOLUMN* column = ssColumn(pos - base); column != nullptr) {
        const auto sorts = blockOf<BRKBLK>(ENGSLOTS);
        column->field = field;
        column->fieldKey = field >= 1 && field <= BRKBLK::kMaxSortKeys ? sorts.keyField(field) : 0;
        column->fieldFormat = field >= 1 && field <= 128 ? sorts.columnFormatWord(field) : 0;
        column->flags = static_cast<int16_t>((column->flags & ~kColumnKinds) | kColField);
    }
}

void ssAddAcrossColumn(int16_t level, int16_t pos, int16_t base)
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    // With ACROSS levels the first column of the verb columns begins the ACROSS part.
    if (blockOf<ACRBLK>(ENGSLOTS).acrossLevels() > 0 && page.acrossRegistered() == 0) {
        page.setFirstAcross(pos - base - 1);
        page.setAcrossRegistered(1);
    }
    registerRecord(pos - base);
    if (SSCOLUMN* column = ssColumn(pos - base); column != nullptr) {
        const auto hold = blockOf<HOLDBLK>(ENGSLOTS);
        column->field = level;
        // The column's field and its prefix operator identify its FORMAT.
        column->fieldKey = level >= 1 && level <= HOLDBLK::kMaxColumns ? hold.columnField(level) : 0;
        column->fieldFormat = level >= 1 && level <= HOLDBLK::kMaxColumns ? hold.columnOperator(level) : 0;
        column->flags = static_cast<int16_t>((column->flags & ~kColumnKinds) | kColAcross);
    }
}

void ssAddColumnText(std::string_view text, int16_t titlePos, int16_t titleLen)
{
    SSCOLUMN* column = ssColumn(blockOf<SSPAGEBLOCK>(ENGSLOTS).columnCount());
    if (column == nullptr || column->titleCount < 0 || column->titleCount >= kMaxTitlePieces)
        return;
    const StyleLink piece = ssGetMemory(static_cast<int32_t>(text.size()));
    if (piece == 0)
        return;
    if (!text.empty())
        std::memcpy(ssBytes(piece, static_cast<int32_t>(text.size())), text.data(), text.size());
    column->titleTexts[column->titleCount] = piece;
    column->titleLens[column->titleCount] = static_cast<int16_t>(text.size());
    ++column->titleCount;
    column->titlePos = titlePos;
    column->titleLen = titleLen;
}

void ssReleaseStyledRequest()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    if (driverOpen && driverTable().close != nullptr)
        driverTable().close();
    driverOpen = false;
    ssFreeFontMap(page.fontMap());
    page.setFontMap(0);
    if (page.cols() != 0)
        ssClearColumns();
    if (page.order() != page.cols())
        ssFreeMemory(page.order());
    ssFreeMemory(page.cols());
    ssFreeMemory(page.colDescs());
    ssFreeMemory(page.panels());
    page.setPanels(0);
    ssFreeMemory(page.levelHeights());
    page.setLevelHeights(0);
    if (SSSHEET* sheet = styleRecord<SSSHEET>(page.sheet()); sheet != nullptr) {
        ssFreeParse(*sheet);
        ssFreeMemory(page.sheet());
    } else {
        ssNameListFree(page.labels());
    }
    page.setCols(0);
    page.setOrder(0);
    page.setColDescs(0);
    page.setSheet(0);
    page.setRoot(0);
    page.setCurrent(0);
    page.setLabels(0);
    page.setDrills(0);
}

}  // namespace zolva::engine::style
