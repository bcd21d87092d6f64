// The style page block's life per TABLE call: the page settings saved before the first request
// and put back after the last, and the choice per request whether the report is styled.
#include <array>
#include <optional>
#include <string>

#include "engine/blocks/holdblk.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/sspageblock.h"
#include "engine/style/driver_table.h"
#include "engine/style/sheet_parser.h"
#include "engine/style/styled_records.h"
#include "engine/library_frame.h"
#include "engine/table/phases.h"
#include "platform/engine/settings.h"

namespace zolva::engine::table {
namespace {

// What ssSavePageSetup keeps for ssRestorePageSetup.
struct SavedPage {
    std::string styleSheet;
    int32_t pageSize = 0, orientation = 0, units = 0, squeeze = 0, screenMeasure = 0;
    int16_t scale = 100, top = 0, bottom = 0, left = 0, right = 0, kindNoLen = 0, kindLen = 0, repeatCols = 0;
    int32_t pageLength = 0;
};
// One copy serves the whole TABLE call: ssSavePageSetup overwrites it and ssRestorePageSetup reads
// it, so saves cannot be nested.
SavedPage saved;

// The result is the position of the value in the list, compared exactly, case included. An unset
// or unknown value also gives 0, so the default has to be the first word: for UNITS, "CM" gives 2
// and "FEET" gives 0 like "PTS".
int32_t indexOf(const std::optional<std::string>& value, std::initializer_list<std::string_view> words)
{
    int32_t i = 0;
    for (const auto w : words) {
        if (value && *value == w)
            return i;
        ++i;
    }
    return 0;
}

// A margin setting in inches, as points.
int16_t marginPoints(std::string_view name)
{
    const auto value = settingValue(name);
    double inches = 0.5;
    if (value) {
        try {
            inches = std::stod(*value);
        } catch (...) {
            inches = 0.5;
        }
    }
    const double points = inches * 72.0;
    // The range is tested before the cast, because a double that does not fit int16_t has no
    // defined conversion. Fractions are cut off, so 0.33 inch is 23.76 and becomes 23 points.
    // Zero, negative and too large values take 36, the same half inch an unset or unreadable
    // setting gets.
    return points > 0 && points < 32767 ? static_cast<int16_t>(points) : 36;
}

// The STYLESHEET setting in upper case; "ON" when it is empty.
std::string styleSheetSetting()
{
    std::string sheet = settingValue("STYLESHEET").value_or("");
    if (sheet.empty())
        return "ON";
    for (char& c : sheet)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return sheet;
}

bool styledOutputKind(int16_t kind)
{
    return kind == OUTKND::kScreen || kind == OUTKND::kPrinter || kind == OUTKND::kFile;
}

}  // namespace

// The settings go into the page block first and are then read back from it, so the saved copy also
// holds the fields that are not set here, such as the default driver kinds. It must run before
// ssSelectStyledMode, which changes the style sheet and may clear SQUEEZE.
void ssSavePageSetup()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    // The page settings of the SET command.
    page.setStyleSheet(styleSheetSetting());
    page.setUnits(indexOf(settingValue("UNITS"), {"PTS", "INCHES", "CM"}));
    page.setOrientation(indexOf(settingValue("ORIENTATION"), {"PORTRAIT", "LANDSCAPE"}));
    const auto size = settingValue("PAGESIZE");
    int32_t sizeIndex = 0;
    // The list ends with a null pointer. A size not found keeps index 0, and the PostScript driver
    // uses the same index for its own table of widths and heights, so both tables must keep the
    // same order.
    if (size)
        for (const char* const* name = style::pageSizeTable(); *name != nullptr; ++name)
            if (*size == *name)
                sizeIndex = static_cast<int32_t>(name - style::pageSizeTable());
    page.setPageSize(sizeIndex);
    page.setSqueeze(settingValue("SQUEEZE").value_or("ON") == "OFF" ? 0 : 1);
    page.setScale(100);
    page.setTopMargin(marginPoints("TOPMARGIN"));
    page.setBottomMargin(marginPoints("BOTTOMMARGIN"));
    page.setLeftMargin(marginPoints("LEFTMARGIN"));
    page.setRightMargin(marginPoints("RIGHTMARGIN"));
    // The values are matched to SavedPage by position. Several neighbours share a type, so a field
    // added or moved in the struct must be moved here too, or margins and kinds would be swapped
    // without an error.
    saved = SavedPage{std::string(page.styleSheet()),
                      page.pageSize(),
                      page.orientation(),
                      page.units(),
                      page.squeeze(),
                      page.screenMeasure(),
                      page.scale(),
                      page.topMargin(),
                      page.bottomMargin(),
                      page.leftMargin(),
                      page.rightMargin(),
                      page.defaultKindNoLen(),
                      page.defaultKindLen(),
                      page.repeatCols(),
                      blockOf<SETPAR>(ENGSLOTS).pageLength()};
}

void ssSelectStyledMode()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    const int32_t pageLength = blockOf<SETPAR>(ENGSLOTS).pageLength();
    page.setPageLength(static_cast<int16_t>(pageLength));
    // The request counts as plain from here on; each early return below leaves it so, and only the
    // end of the method turns styling on.
    page.setActive(0);
    // ON TABLE SET STYLESHEET of the request just parsed.
    page.setStyleSheet(styleSheetSetting());
    const int16_t outputKind = blockOf<OUTKND>(ENGSLOTS).outputKind();
    if (!styledOutputKind(outputKind))
        return;
    int16_t kind = 0;
    // A pending PostScript hold has its driver kind in the block already, so the tests of hold
    // format and suppressed styling are passed over for it.
    if (page.psHoldPending() != 0) {
        kind = page.driverKind();
    } else if (blockOf<HOLDBLK>(ENGSLOTS).holdFormatCode() > 1 ||
               blockOf<SETOPT>(ENGSLOTS).styledOutputSuppressed() != 0) {
        return;
    } else {
        // A page length of 0 and a nonzero one have separate default kinds. The Windows kind is
        // given up when the output does not go to the viewer, and kind 0 then means a plain
        // report.
        kind = pageLength != 0 ? page.defaultKindLen() : page.defaultKindNoLen();
        if (kind == style::kDriverWindows && blockOf<SETPAR>(ENGSLOTS).viewerOutput() == 0)
            kind = 0;
    }
    if (kind == 0)
        return;
    // Without a driver of its kind the report prints plain.
    if (!style::ssHasDriver(kind))
        return;
    page.setDriverKind(kind);
    page.setActive(1);
    page.setPass(0);
    // The printer overrides the SQUEEZE setting for the request; ssRestorePageSetup puts the saved
    // value back.
    if (outputKind == OUTKND::kPrinter)
        page.setSqueeze(0);
}

void ssRestorePageSetup()
{
    auto page = blockOf<SSPAGEBLOCK>(ENGSLOTS);
    // Whatever the styled layout of the request still holds goes back to the heap.
    style::ssReleaseStyledRequest();
    // The output kind is tested as in ssSelectStyledMode: for other kinds the page length in
    // SETPAR is left as the requests set it.
    if (styledOutputKind(blockOf<OUTKND>(ENGSLOTS).outputKind()))
        blockOf<SETPAR>(ENGSLOTS).setPageLength(saved.pageLength);
    page.setActive(0);
    page.setPass(0);
    page.setPsHoldPending(0);
    page.setStyleSheet(saved.styleSheet);
    page.setPageSize(saved.pageSize);
    page.setOrientation(saved.orientation);
    page.setUnits(saved.units);
    page.setSqueeze(saved.squeeze);
    page.setScale(saved.scale);
    page.setTopMargin(saved.top);
    page.setBottomMargin(saved.bottom);
    page.setLeftMargin(saved.left);
    page.setRightMargin(saved.right);
    page.setDefaultKindNoLen(saved.kindNoLen);
    page.setDefaultKindLen(saved.kindLen);
    page.setRepeatCols(saved.repeatCols);
    page.setScreenMeasure(saved.screenMeasure);
}

}  // namespace zolva::engine::table
