// The styled print pass: the page geometry and column set-up of a styled report, then the
// print pass run once to measure (when the sheet squeezes), the styles applied, and the print
// pass run again for the output.
#include <algorithm>

#include "engine/blocks/acrblk.h"
#include "engine/blocks/brkblk.h"
#include "engine/blocks/hdtext.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/sspageblock.h"
#include "engine/output/print_pass.h"
#include "engine/style/checked_heap.h"
#include "engine/style/column_setup.h"
#include "engine/style/derived_nodes.h"
#include "engine/style/driver_table.h"
#include "engine/style/print_pass.h"
#include "engine/style/style_tree.h"
#include "engine/output/styled_hooks.h"
#include "engine/style/styled_records.h"
#include "engine/style/windows_driver.h"
#include "engine/library_frame.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/root_messages.h"

namespace zolva::engine::style {
namespace {

// Prepares a styled report and runs its print passes. prepare() turns the driver's sheet size and
// margins into page geometry, derives style nodes, sets up the columns and reserves room for
// footings and totals. ssStyledTabPrint() then calls PRTPAS to measure if the page squeezes,
// applies the styles and calls PRTPAS for the output. The steps pass results through the page
// block rather than arguments, so their order matters. A nonzero message skips the remaining steps
// up to ssEndPrint().
SSPAGEBLOCK page()
{
    return blockOf<SSPAGEBLOCK>(ENGSLOTS);
}

void pageGeometry()
{
    auto pb = page();
    if (pb.mode() == 5)
        pb.setPageSize(0);
    // Height, width, then the top, bottom, left and right margins; these values stand when the
    // driver has no pageSize operation.
    int16_t record[6] = {792, 612, 0, 0, 0, 0};
    if (driverTable().pageSize != nullptr)
        driverTable().pageSize(record);
    int32_t height = record[0], width = record[1];
    const int16_t top = record[2], bottom = record[3], left = record[4], right = record[5];
    // Mode 5 fixes each margin at 18, so 36 comes off both dimensions: 792 by 612 leaves 756 by
    // 576. The body height is set later, in prepare().
    if (pb.mode() == 5) {
        pb.setSqueeze(0);
        pb.setTopMargin(18);
        pb.setBottomMargin(18);
        pb.setLeftMargin(18);
        pb.setRightMargin(18);
        pb.setPageHeight(height - 36);
        pb.setPageWidth(width - 36);
    } else {
        // A margin is never smaller than the driver's own. With a page margin of 36 and a driver
        // margin of 18, 36 stays; two such margins leave 720 of 792.
        pb.setTopMargin(std::max(pb.topMargin(), top));
        pb.setBottomMargin(std::max(pb.bottomMargin(), bottom));
        pb.setLeftMargin(std::max(pb.leftMargin(), left));
        pb.setRightMargin(std::max(pb.rightMargin(), right));
        pb.setPageHeight(height - pb.topMargin() - pb.bottomMargin());
        pb.setPageWidth(width - pb.leftMargin() - pb.rightMargin());
        pb.setBodyHeight(pb.pageHeight());
        pb.setBodyHeightCopy(static_cast<int16_t>(std::min<int32_t>(pb.bodyHeight(), 32767)));
    }
    // The origin is counted from the driver's margin, not the sheet edge: a left margin of 36 over
    // a driver margin of 18 gives 18.
    pb.setXOrigin(static_cast<int16_t>(pb.leftMargin() - left));
    pb.setYOrigin(static_cast<int16_t>(pb.topMargin() - top));
    pb.setReordered(0);
    // The fixed column of the sort table: a field (up to 256) or an ACROSS field.
    pb.setHasFixedCol(0);
    if (const int32_t fixed = blockOf<BRKBLK>(ENGSLOTS).fixedColumn(); fixed != 0) {
        // One number covers both kinds: 12 is field 12, while 300 is ACROSS field 44.
        const bool field = fixed <= 256;
        const int16_t column =
            ssColumnOfField(field ? kColField : kColAcross, static_cast<int16_t>(field ? fixed : fixed - 256));
        // Column numbers start at 1 but the stored fixed column starts at 0, so column 3 is kept
        // as 2. Without a match the flag cleared above stays 0.
        if (column != kNoColumn && column > 0) {
            pb.setFixedIsField(field ? 1 : 0);
            pb.setFixedCol(static_cast<int16_t>(column - 1));
            pb.setHasFixedCol(1);
        }
    }
    if (pb.rowTotal() != 0 && blockOf<ACRBLK>(ENGSLOTS).acrossLevels() == 0)
        if (SSCOLUMN* last = ssColumn(pb.columns()); last != nullptr)
            last->flags = static_cast<int16_t>(last->flags | kColRowTotal);
    pb.setNewPage(0);
    pb.setHeadingBusy(0);
}

// The height of one line in the node's font, measured on a "Y", plus its gaps. A negative gap
// counts as 0: height 12 with gaps 2 and -1 gives 14.
int16_t nodeLineHeight(const SSNODE* node)
{
    if (node == nullptr)
        return 0;
    const SSMEASURE m = ssMeasureText("Y", node, 2);
    return static_cast<int16_t>(m.height + std::max<int16_t>(node->topGap, 0) + std::max<int16_t>(node->bottomGap, 0));
}

// The copy keeps the height before total lines are reserved; the body height itself is less that
// reserve. With page height 720, a footing of 24, a subtotal of 12, total kind 1 and 12 for each
// line height, the copy is 720 - 12 - 36 = 672 and the body 672 - 24 - 36 = 612.
void bodyHeight()
{
    auto pb = page();
    const int32_t a = ssTypeHeight(kAny, kAny, kAny);
    const int32_t b = ssTypeHeight(kTypeRecap, kAny, kAny);
    const int32_t c = ssTypeHeight(kTypeGrandTotal, kAny, kAny);
    const int32_t d = nodeLineHeight(styleRecord<SSNODE>(pb.root()));
    int32_t body = pb.pageHeight() - a;
    if (pb.footingHeight() > 0)
        body -= d + pb.footingHeight();
    pb.setBodyHeightCopy(static_cast<int16_t>(std::clamp(body, 0, 32767)));
    int32_t reserve = pb.subtotalHeight() > 0 ? pb.subtotalHeight() + d : 0;
    if (const int16_t g = blockOf<HOLDBLK>(ENGSLOTS).totalKind(); g > 0)
        reserve += c * g + 2 * d;
    body -= reserve;
    (void)b;
    pb.setBodyHeight(std::max(body, 0));
}

// Adds up at most 99 footing lines, and one more footing height when the type has a grid: three
// lines of 12 with a grid give 48. Without lines the result is 0, and bodyHeight() then reserves
// nothing for a footing.
void footingHeight()
{
    auto pb = page();
    const int32_t lines = blockOf<HDTEXT>(ENGSLOTS).footingLines();
    int32_t height = 0;
    for (int16_t l = 1; l <= std::min<int32_t>(lines, 99); ++l)
        height += ssTypeHeight(kTypeFooting, kAny, l);
    if (lines > 0 && ssTypeHasGrid(kTypeFooting))
        height += ssTypeHeight(kTypeFooting, kAny, kAny);
    pb.setFootingHeight(static_cast<int16_t>(std::min(height, 32767)));
}

// Steps before the passes; 0 or the message that ends the pass.
int32_t prepare()
{
    auto pb = page();
    const ACRBLK acr = blockOf<ACRBLK>(ENGSLOTS);
    if (acr.acrossLevels() > 0) {
        if (pb.firstAcross() >= pb.columns())
            return msg::kNoAcrossColumn;
        if (acr.valueCombinations() <= 0)
            return msg::kNoAcrossValue;
    }
    pageGeometry();
    // Without the viewer the Windows driver's lines are plain text for the line writer.
    if (pb.driverKind() == kDriverWindows && pb.mode() != 5 &&
        (blockOf<SETPAR>(ENGSLOTS).viewerOutput() == 0 || pb.pageLength() != 0))
        pb.setMode(1);
    // Must follow the switch to mode 1 above, because plain text joins its columns with this
    // separator.
    if (pb.mode() == 1 && pb.separatorLen() <= 0) {
        pb.setSeparator(" ");
        pb.setSeparatorLen(1);
    }
    if ((pb.flags() & 0x04) == 0)
        if (const int16_t derived = ssDeriveNodes(pb.root()); derived != 0)
            return derived;
    // The Windows driver measures with the metrics of each node's font: the tree takes its
    // inherited attributes first (the column set-up passes them down again, which changes
    // nothing), then every node its metrics, freed with the parse.
    if (pb.driverKind() == kDriverWindows)
        if (SSNODE* root = styleRecord<SSNODE>(pb.root()); root != nullptr) {
            ssInheritTree(*root, nullptr);
            ssWinTreeMetrics(pb.root());
        }
    if (acr.acrossLevels() > 0) {
        ACRBLK across = blockOf<ACRBLK>(ENGSLOTS);
        // The layout count is a single byte, so 300 combinations are stored as 255.
        across.setLayoutValueCount(static_cast<uint8_t>(std::clamp(acr.valueCombinations(), 0, 255)));
    }
    if (const int16_t result = ssSetUpColumns(); result != 0)
        return result;
    if (pb.mode() == 5) {
        // The pages of the default style fill to the page height less one line.
        const int32_t line = ssMeasureText("Y", ssTypeNode(kAny), 2).height;
        // A page shorter than two lines still gets a body of one line.
        pb.setBodyHeight(std::max(pb.pageHeight() - line, line));
        pb.setBodyHeightCopy(static_cast<int16_t>(std::min<int32_t>(pb.bodyHeight(), 32767)));
    }
    const bool squeeze = pb.squeeze() != 0;
    // Columns that already have a squeeze width are not flagged here.
    for (int32_t n = 1; n <= std::min<int32_t>(pb.columns(), kMaxColumns); ++n)
        if (SSCOLUMN* column = ssColumn(n); column != nullptr && squeeze && column->squeezeWidth == 0)
            column->flags = static_cast<int16_t>(column->flags | kColSqueeze);
    // Must come before bodyHeight(), which subtracts the height stored here. Mode 5 keeps the body
    // height set above.
    footingHeight();
    if (pb.mode() != 5)
        bodyHeight();
    return 0;
}

}  // namespace

void ssStyledTabPrint()
{
    auto pb = page();
    auto reqsts = blockOf<REQSTS>(ENGSLOTS);
    int32_t message = prepare();
    // Set even when prepare() has failed, since ssEndPrint() runs on that path too.
    pb.setBreakBeforeValues(0);
    pb.setPageStarted(1);
    pb.setWidestHeading(0);
    pb.setAcrossTitleWidth(0);
    pb.setLastCol(-1);
    if (message == 0 && pb.squeeze() != 0) {
        pb.setPass(1);
        output::PRTPAS();
        // An error raised while measuring ends the print here, before styles or output, with no
        // message number passed on.
        if (reqsts.errorByte() != 0) {
            ssEndPrint(0);
            return;
        }
    }
    if (message == 0) {
        pb.setPass(3);
        message = ssApplyStyles();
    }
    if (message == 0) {
        pb.setPass(2);
        // The output pass starts from position 0 whatever the measuring pass left behind.
        pb.setVpos(0);
        output::PRTPAS();
    }
    if (message != 0) {
        reqsts.setMessageNumber(message);
        // Message 3205 is recorded but not shown here; the request still fails.
        if (message != 3205)
            rtMessage(message);
        // The report stopped before its output: the request fails.
        reqsts.setErrorByte(1);
    }
    ssEndPrint(message);
}

}  // namespace zolva::engine::style
