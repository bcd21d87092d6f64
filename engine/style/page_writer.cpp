// The styled page writer: the cells of a line become one text per panel through the driver,
// after the grid rules and backgrounds of the line; the texts wait per panel until the page
// is complete and are then handed on panel after panel. Also the page start, the end of the
// print pass and the line-by-line panel writer.
#include <algorithm>
#include <array>
#include <utility>
#include <cstring>
#include <string>

#include "engine/blocks/hdtext.h"
#include "engine/blocks/hldnam.h"
#include "engine/blocks/holdblk.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/sspageblock.h"
#include "engine/style/checked_heap.h"
#include "engine/style/column_setup.h"
#include "engine/style/driver_table.h"
#include "engine/style/print_pass.h"
#include "engine/output/styled_hooks.h"
#include "engine/style/styled_records.h"
#include "engine/library_frame.h"
#include "platform/engine/hold_services.h"
#include "platform/engine/root_terminal.h"

namespace zolva::engine::style {
namespace {

SSPAGEBLOCK page()
{
    return blockOf<SSPAGEBLOCK>(ENGSLOTS);
}

constexpr int32_t kLineRoom = 8000;

#pragma pack(push, 2)
// One output text kept until the page is complete.
struct SSPENDING {
    int16_t elemType;
    int16_t hdLine;
    int16_t length;
    int16_t height;
    int16_t byLevel;
    StyleLink node;
    StyleLink next;
    char text[2];  // length bytes: the carriage control, then the driver's text
};
#pragma pack(pop)

bool postScriptKind()
{
    const int16_t kind = page().driverKind();
    return kind == kDriverPostScript || kind == 5;
}

int32_t panelCount()
{
    return std::max<int32_t>(page().panelCount(), 1);
}

// Panels whose next text is the first of the page (it then carries the page's mark).
std::array<bool, kMaxPanels> pageMarkDue{};

bool panelHas(const SSPANEL* panel, int32_t n)
{
    if (panel == nullptr)
        return true;
    const int32_t bit = n - 1;
    return (panel->columns[bit / 8] & (0x80 >> (bit % 8))) != 0;
}

void queueText(int32_t panelIndex, char cc, std::string_view text, int16_t height, int16_t type, const SSNODE* node)
{
    SSPANEL* panel = ssPanel(panelIndex);
    StyleLink link = 0;
    const auto length = static_cast<int16_t>(std::min<size_t>(text.size() + 1, kLineRoom));
    SSPENDING* pending = ssNew<SSPENDING>(link, length);
    if (pending == nullptr)
        return;
    auto pb = page();
    pending->elemType = type;
    pending->hdLine = static_cast<int16_t>(pb.hdLine() - 1);
    pending->length = length;
    pending->height = height;
    pending->byLevel = pb.byLevel();
    pending->node = styleLink(node);
    pending->text[0] = cc;
    if (length > 1)
        std::memcpy(pending->text + 1, text.data(), static_cast<size_t>(length - 1));
    if (panel == nullptr) {
        // Without a panel table (a report of no columns) the text is handed on at once.
        ssTrace("styled text without a panel table");
        ssFreeMemory(link);
        return;
    }
    if (panel->pendingLast == 0) {
        panel->pendingFirst = link;
    } else {
        styleRecord<SSPENDING>(panel->pendingLast)->next = link;
    }
    panel->pendingLast = link;
}

// The type of the last text kept for the panel, -2 when none.
// The node each column's cells took on the last line whose grid was drawn, for the rule that
// an ACROSS title or RECAP line takes from the line before it. Read only while that line is
// pending on the page, so never across reports or pages.
std::array<const SSNODE*, kMaxColumns + 1>& previousNodes()
{
    static std::array<const SSNODE*, kMaxColumns + 1> nodes{};
    return nodes;
}

int16_t lastPendingType(int32_t panelIndex)
{
    const SSPANEL* panel = ssPanel(panelIndex);
    const SSPENDING* last = panel == nullptr ? nullptr : styleRecord<SSPENDING>(panel->pendingLast);
    return last == nullptr ? -2 : last->elemType;
}

// ssWriteTextLine: kinds 0 and 1 through the engine's line writer; kind 2 appends the line after
// seven blanks to the .WP file of the HOLD name (cut at its first blank); others are refused (100).
int32_t writeTextLine(int32_t kind, std::string_view text)
{
    if (kind == 2) {
        std::string name(blockOf<HLDNAM>(ENGSLOTS).holdName());
        name.erase(std::min(name.find(' '), name.size()));
        int32_t status = 100;
        const std::string line = "       " + std::string(text);
        if (!name.empty())
            HOLDPC(static_cast<int32_t>(line.size()), name + ".WP", line, status);
        return status;
    }
    if (kind > 1)
        return 100;
    rtPutText(text);
    return 0;
}

// A pending text of a panel handed on: to the PostScript file, the line writer, or the viewer
// (whose line carries the panel, from 0, as its second word).
void outputText(std::string_view text, int32_t panel)
{
    auto pb = page();
    if (text.empty())
        return;
    if (postScriptKind()) {
        if (driverTable().rawOutput != nullptr)
            driverTable().rawOutput(static_cast<int32_t>(text.size() - 1), text.data() + 1, kRawText);
        return;
    }
    const SETPAR set = blockOf<SETPAR>(ENGSLOTS);
    if (set.viewerOutput() == 0 || pb.pageLength() != 0) {
        // Only plain text goes to the line writer; display records are the viewer's.
        if (pb.mode() == 1) {
            const int32_t code = blockOf<HOLDBLK>(ENGSLOTS).holdFormatCode();
            writeTextLine(code == 10 ? 1 : code == 13 ? 2 : 0, text);
        }
        return;
    }
    if (driverTable().sendLine != nullptr)
        driverTable().sendLine(static_cast<int32_t>(text.size()), text.data(), 1, static_cast<int16_t>(panel));
}

// The tallest item of the line over all columns (rules count 12 points); 0 without items.
// inked: some item has a text that is not blank, or is a rule.
int16_t lineHeight(bool& anyItem, bool& inked)
{
    int16_t height = 0;
    anyItem = false;
    inked = false;
    const SSCOLUMN* first = ssColumn(1);
    const int32_t columns = std::clamp<int32_t>(page().columns(), 0, kMaxColumns);
    for (int32_t n = 1; first != nullptr && n <= columns; ++n) {
        const SSCOLUMN* column = first + (n - 1);
        for (const SSITEM* item = styleRecord<SSITEM>(column->items); item != nullptr;
             item = styleRecord<SSITEM>(item->next)) {
            height = std::max<int16_t>(height, (item->flags & kItemRule) != 0 ? 12 : item->height);
            anyItem = true;
            inked = inked || (item->flags & kItemRule) != 0 ||
                    ssItemText(*item).find_first_not_of(' ') != std::string_view::npos;
        }
    }
    return height;
}

// The height of the whole block a line of type t begins.
int32_t blockHeight(int16_t type)
{
    const auto pb = page();
    const HDTEXT hd = blockOf<HDTEXT>(ENGSLOTS);
    int32_t lines = 0;
    if (type == kTypeHeading)
        lines = hd.headingLines();
    if (type == kTypeFooting)
        lines = hd.footingLines();
    if (lines > 0) {
        int32_t height = 0;
        for (int16_t l = 1; l <= std::min<int32_t>(lines, 99); ++l)
            height += ssTypeHeight(type, kAny, l);
        return height;
    }
    if ((type == kTypeSubhead || type == kTypeSubfoot) && pb.levelHeights() != 0) {
        const auto* heights = reinterpret_cast<const int16_t*>(ssBytes(pb.levelHeights(), 4 * 33));
        const int32_t level = std::clamp<int32_t>(pb.byLevel(), 0, 32);
        if (heights != nullptr)
            return heights[2 * level + (type == kTypeSubfoot ? 1 : 0)];
    }
    return 0;
}

// The text of a PostScript page's mark at the start of a panel's text: "RS SP", "%%Page:" and
// "SV" lines, then the turn of a landscape page.
size_t markLength(std::string_view text)
{
    size_t at = 0;
    const auto skipLines = [&](int n) {
        for (int i = 0; i < n && at < text.size(); ++i) {
            const size_t end = text.find('\n', at);
            at = end == std::string_view::npos ? text.size() : end + 1;
        }
    };
    if (text.starts_with("RS SP\n"))
        skipLines(3);
    if (text.substr(at).starts_with("90 rt\n"))
        skipLines(2);
    return at;
}

// The width a block's box and a full rule span: under SQUEEZE the report's columns or its
// widest heading, else the page.
int32_t gridExtent(int16_t type)
{
    const auto pb = page();
    if (pb.squeeze() == 0)
        return pb.pageWidth();
    const SSNODE* node = ssTypeNode(type);
    int32_t width = std::max<int32_t>(pb.widestHeading(), ssColumnsWidth(0, pb.columns() - 1, true));
    if (node != nullptr && node->vgrid > 0)
        width += 18;
    return std::min<int32_t>(width, pb.pageWidth());
}

// The rule that opens or closes the box of a block type at y (its HGRID; heavy for 2), as the
// driver writes it; empty for a type that is no block or has no rule.
std::string boxRule(int16_t type, int32_t y)
{
    if ((ssTypeFlagsOf(type) & kTypeBlock) == 0 || driverTable().drawRule == nullptr)
        return {};
    const SSNODE* node = ssTypeNode(type);
    if (node == nullptr || node->hgrid <= 0)
        return {};
    const auto pb = page();
    SSGRID grid{static_cast<int16_t>(kGridHorizontal | (node->hgrid == 2 ? kGridHeavy : 0)),
                static_cast<int16_t>(pb.leftMargin()),
                static_cast<int16_t>(y),
                static_cast<int16_t>(pb.leftMargin() + gridExtent(type)),
                static_cast<int16_t>(y),
                0};
    char buffer[512];
    const int32_t n = driverTable().drawRule(&grid, buffer, static_cast<int16_t>(sizeof buffer));
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The grid records of the line for the panel's columns: background fills, then horizontal
// rules over the cells and vertical rules at their sides, from the cells' own nodes.
std::string gridText(int32_t panelIndex, bool allColumns, int32_t top, int32_t height)
{
    const auto pb = page();
    const SSSHEET* sheet = styleRecord<SSSHEET>(pb.sheet());
    if (sheet == nullptr || (sheet->usageMarks & (kUsesHGrids | kUsesVGrids | kUsesBackColors)) == 0)
        return {};
    if (driverTable().drawRule == nullptr)
        return {};
    const SSPANEL* panel = allColumns ? nullptr : ssPanel(panelIndex);
    const SSNODE* typeNode = ssTypeNode(static_cast<int16_t>(pb.elemType()));
    std::string out;
    char buffer[1024];
    const auto rule = [&](int16_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
        SSGRID grid{flags,
                    static_cast<int16_t>(x1),
                    static_cast<int16_t>(y1),
                    static_cast<int16_t>(x2),
                    static_cast<int16_t>(y2),
                    colour};
        const int32_t n = driverTable().drawRule(&grid, buffer, static_cast<int16_t>(sizeof buffer));
        if (n > 0)
            out.append(buffer, static_cast<size_t>(n));
    };
    const int32_t y = pb.topMargin() + top;
    // Boxes of block lines (headings, footings, sub-headings): the box of the block before this
    // line closes above it; a block line draws its box's top (when the block starts) and sides
    // across the report, in place of its cells' grid.
    const auto type = static_cast<int16_t>(pb.elemType());
    const int16_t flags = ssTypeFlagsOf(type);
    const int16_t previous = lastPendingType(panelIndex);
    if (panelIndex == 0 && previous >= 0 && previous != type)
        out += boxRule(previous, y);
    // The nodes of the line before, for the panel's columns; this line's replace them (none
    // for the columns it leaves empty, and none at all for a block line).
    auto& before = previousNodes();
    std::array<const SSNODE*, kMaxColumns + 1> earlier{};
    for (int32_t n = 1; n <= std::min<int32_t>(pb.columns(), kMaxColumns); ++n)
        if (panelHas(panel, n))
            earlier[static_cast<size_t>(n)] = std::exchange(before[static_cast<size_t>(n)], nullptr);
    if ((flags & kTypeBlock) != 0) {
        if (panelIndex == 0 && typeNode != nullptr) {
            const int32_t left = pb.leftMargin();
            const int32_t right = left + gridExtent(type);
            if (typeNode->text.backColor >= 0)
                rule(kGridFill, left, y, right, y + height, typeNode->text.backColor);
            if (previous != type)
                out += boxRule(type, y);
            if (typeNode->vgrid > 0) {
                const auto side = static_cast<int16_t>(kGridVertical | (typeNode->vgrid == 2 ? kGridHeavy : 0));
                rule(side, left, y, left, y + height, 0);
                rule(side, right, y, right, y + height, 0);
            }
        }
        return out;
    }
    // A title line after lines of another kind, under a title grid, has a heavy rule above it;
    // its cells' own rules follow.
    if (type == kTypeTitle && previous != kTypeTitle && typeNode != nullptr && typeNode->hgrid > 0)
        rule(static_cast<int16_t>(kGridHorizontal | kGridHeavy), pb.leftMargin(), y, pb.leftMargin() + gridExtent(type),
             y, 0);
    // An ACROSS title or RECAP line closes the lines above it: each of its cells takes the rule
    // and the background of the node that the column's cells had on the line before.
    const bool closesAbove = (type == kTypeAcrossTitle || type == kTypeRecap) && previous >= 0;
    // The cells lie side by side as the driver writes them: in record order, item after item.
    int32_t x = pb.leftMargin();
    for (int32_t n = 1; n <= std::min<int32_t>(pb.columns(), kMaxColumns); ++n) {
        const SSCOLUMN* column = ssColumn(n);
        if (column == nullptr || !panelHas(panel, n) || column->items == 0)
            continue;
        int32_t extent = 0;
        for (const SSITEM* item = styleRecord<SSITEM>(column->items); item != nullptr;
             item = styleRecord<SSITEM>(item->next))
            extent += item->xOffset + item->width + item->rightOffset;
        const SSNODE* node = styleRecord<SSNODE>(column->lastNode);
        if (node == nullptr || (ssTypeFlagsOf(pb.elemType()) & kTypeColumns) == 0)
            node = typeNode;
        before[static_cast<size_t>(n)] = node;
        if (closesAbove)
            node = earlier[static_cast<size_t>(n)];
        if (node != nullptr && extent > 0) {
            if (node->text.backColor >= 0)
                rule(kGridFill, x, y, x + extent, y + height, node->text.backColor);
            if (node->hgrid > 0)
                rule(static_cast<int16_t>(kGridHorizontal | (node->hgrid == 2 ? kGridHeavy : 0)), x, y, x + extent, y,
                     0);
            if (node->vgrid > 0) {
                const auto flags = static_cast<int16_t>(kGridVertical | (node->vgrid == 2 ? kGridHeavy : 0));
                rule(flags, x, y, x, y + height, 0);
                rule(flags, x + extent, y, x + extent, y + height, 0);
            }
        }
        x += extent;
    }
    return out;
}

// ssDrawImages: the images of the sheet's image declarations whose condition holds, on every
// panel's page.
void drawImages()
{
    auto pb = page();
    if (driverTable().drawImage == nullptr)
        return;
    SSNODE query;
    _SSDEFAULTSELECTORS(&query);
    query.selector[kSelObject] = 3;
    const SSNODE* node = ssLookUp(query);
    if (node == nullptr || node->selector[kSelObject] != 3)
        return;
    char buffer[kLineRoom];
    bool wrote = false;
    for (StyleLink l = node->image; l != 0; l = styleRecord<SSIMAGE>(l)->next) {
        SSIMAGE* image = styleRecord<SSIMAGE>(l);
        if (image->condition != 0 && ssConditionsHold(-1, image->condition) == 0)
            continue;
        for (int32_t p = 0; p < panelCount(); ++p) {
            const size_t at = static_cast<size_t>(std::clamp<int32_t>(p, 0, kMaxPanels - 1));
            const int16_t newPage = pb.newPage();
            pb.setNewPage(pageMarkDue[at] ? 1 : 0);
            const int32_t length = driverTable().drawImage(*image, buffer, kLineRoom);
            pb.setNewPage(newPage);
            if (length <= 0)
                continue;
            queueText(p, pageMarkDue[at] ? '1' : ' ',
                      std::string_view(buffer, static_cast<size_t>(std::min(length, kLineRoom))), 0, -1, node);
            pageMarkDue[at] = false;
            wrote = true;
        }
    }
    if (wrote)
        pb.setNewPage(0);
}

}  // namespace

void ssPanelLine(int32_t first, int32_t last, int32_t mode)
{
    auto pb = page();
    if (pb.pass() == 2) {
        const char cc = pb.newPage() != 0 ? '1' : ' ';
        const int32_t type = pb.elemType();
        if (type != kTypeTitle && type != kTypeTabHeading && type != kTypeHeading && type != kTypePageNum && type != -1)
            pb.setPageStarted(0);
        ssWriteLine(cc, first, last, mode == 2);
        pb.setNewPage(0);
    }
    ssReleaseItems();
    pb.setLastCol(-1);
}

int32_t ssWriteLine(char carriageControl, int32_t, int32_t, bool wholeLine)
{
    auto pb = page();
    if (pb.pass() != 2)
        return 0;
    const auto type = static_cast<int16_t>(pb.elemType());
    const int16_t flags = ssTypeFlagsOf(type);
    const SSNODE* node = ssTypeNode(type);
    bool anyItem = false, inked = false;
    const int16_t height = lineHeight(anyItem, inked);
    if (!anyItem)
        return 0;
    const int16_t topGap = node == nullptr ? 0 : std::max<int16_t>(node->topGap, 0);
    const int16_t bottomGap = node == nullptr ? 0 : std::max<int16_t>(node->bottomGap, 0);
    const bool block = (flags & kTypeBlock) != 0 || wholeLine || type == kTypeRecap;
    if ((flags & kTypeBlock) != 0 && pb.vpos() > 0) {
        // A block that does not fit below moves whole to the next page; a line of it that
        // does not fit moves alone.
        const int32_t whole = lastPendingType(0) != type ? blockHeight(type) : 0;
        if (pb.vpos() + std::max<int32_t>(whole, topGap + height) > pb.pageHeight()) {
            pb.setOverflowBreak(1);
            ssStyledEndPage();
            ssStyledStartPage();
            carriageControl = '1';
        }
    }
    pb.setVpos(pb.vpos() + topGap);
    const int32_t panels = panelCount();
    std::string text;
    char buffer[kLineRoom];
    for (int32_t p = 0; p < panels; ++p) {
        if (block && p > 0)
            break;
        SSPANEL* panel = ssPanel(p);
        // Block lines print every column on the first panel: its column set is lent to them.
        std::array<uint8_t, kMaxColumns / 8> kept{};
        const bool lend = panel != nullptr && (block || (flags & kTypeColumns) == 0);
        if (lend) {
            std::memcpy(kept.data(), panel->columns, kept.size());
            std::memset(panel->columns, 0xFF, kept.size());
        }
        // The page number of a page's panels: n.1, n.2 ...
        SSITEM* number = nullptr;
        int16_t numberLength = 0;
        if (type == kTypePageNum && panels > 1)
            if (const SSCOLUMN* second = ssColumn(2); second != nullptr)
                number = styleRecord<SSITEM>(second->items);
        SSITEM numberKept{};
        if (number != nullptr) {
            numberKept = *number;
            numberLength = number->length;
            const std::string mark = "." + std::to_string(p + 1);
            const std::string with = std::string(ssItemText(*number)) + mark;
            ssSetItemText(*number, with, nullptr);
            number->fontCopy = numberKept.fontCopy;
            SSMEASURE m{};
            if (driverTable().measure != nullptr)
                driverTable().measure(mark.data(), static_cast<int16_t>(mark.size()), number->fontCopy, &m, 3);
            number->width = static_cast<int16_t>(number->width + m.width);
            number->rightOffset = static_cast<int16_t>(std::max(0, number->rightOffset - m.width));
        }
        const size_t pIndex = static_cast<size_t>(std::clamp<int32_t>(p, 0, kMaxPanels - 1));
        const bool marked = pageMarkDue[pIndex];
        const int16_t newPage = pb.newPage();
        pb.setNewPage(marked ? 1 : 0);
        // The rules and bands go under the text: they are made first, so that the text sets its
        // colours after them.
        // Blank lines draw no grid.
        const std::string grid = inked && pb.mode() != 1 ? gridText(p, lend && block, pb.vpos(), height) : "";
        int32_t length = 0;
        if (pb.mode() == 1) {
            length = ssPlainText(buffer, kLineRoom, p);
        } else if (driverTable().writeLine != nullptr) {
            length = driverTable().writeLine(buffer, kLineRoom, static_cast<int16_t>(p), 0, node);
        }
        pb.setNewPage(newPage);
        text.assign(buffer, static_cast<size_t>(std::clamp(length, 0, kLineRoom)));
        // A display line of the Windows driver begins with its line record; the grid follows it.
        if (!grid.empty() && postScriptKind())
            text.insert(marked ? markLength(text) : 0, grid);
        else if (!grid.empty() && text.size() >= 12)
            text.insert(12, grid);
        if (number != nullptr) {
            number->length = numberLength;
            number->width = numberKept.width;
            number->rightOffset = numberKept.rightOffset;
        }
        if (lend)
            std::memcpy(panel->columns, kept.data(), kept.size());
        if (!text.empty()) {
            pageMarkDue[pIndex] = false;
            queueText(p, carriageControl, text, static_cast<int16_t>(height + topGap + bottomGap), type, node);
        }
    }
    pb.setVpos(pb.vpos() + height + bottomGap);
    return height + topGap + bottomGap;
}

int32_t ssPlainText(char* buffer, int32_t room, int32_t panelIndex)
{
    const auto pb = page();
    const SSPANEL* panel = ssPanel(panelIndex);
    int32_t at = 0;
    bool first = true;
    const auto put = [&](std::string_view piece) {
        const auto n =
            static_cast<int32_t>(std::min<size_t>(piece.size(), static_cast<size_t>(std::max(room - at, 0))));
        if (n > 0)
            std::memcpy(buffer + at, piece.data(), static_cast<size_t>(n));
        at += n;
    };
    const std::string separator(pb.separator().substr(0, static_cast<size_t>(std::max<int16_t>(pb.separatorLen(), 0))));
    for (int32_t n = 1; n <= std::min<int32_t>(pb.columns(), kMaxColumns); ++n) {
        const SSCOLUMN* column = ssColumn(n);
        if (column == nullptr || !panelHas(panel, n))
            continue;
        for (const SSITEM* item = styleRecord<SSITEM>(column->items); item != nullptr;
             item = styleRecord<SSITEM>(item->next)) {
            if (!first)
                put(separator);
            first = false;
            if ((item->flags & kItemRule) != 0)
                put(std::string(static_cast<size_t>(std::max<int16_t>(column->titleLen, 0)), '-'));
            else
                put(ssItemText(*item));
        }
    }
    return at;
}

void ssStyledEndPage()
{
    const auto pb = page();
    if (pb.pass() != 2 || pb.panels() == 0)
        return;
    for (int32_t p = 0; p < panelCount(); ++p) {
        SSPANEL* panel = ssPanel(p);
        if (panel == nullptr)
            break;
        // A block that ends the page closes its box at the page's last line.
        if (p == 0)
            if (const std::string close = boxRule(lastPendingType(0), pb.topMargin() + pb.vpos()); !close.empty())
                queueText(0, ' ', close, 0, -1, nullptr);
        for (StyleLink l = panel->pendingFirst; l != 0;) {
            SSPENDING* pending = styleRecord<SSPENDING>(l);
            const StyleLink next = pending->next;
            outputText(std::string_view(pending->text, static_cast<size_t>(std::max<int16_t>(pending->length, 0))), p);
            ssFreeMemory(l);
            l = next;
        }
        panel->pendingFirst = panel->pendingLast = 0;
    }
}

void ssStyledStartPage()
{
    auto pb = page();
    pb.setNewPage(1);
    pb.setPageStarted(1);
    pb.setVpos(0);
    pageMarkDue.fill(true);
    if (pb.pass() != 2)
        return;
    // The PostScript driver counts its lines from the top margin already.
    if (driverTable().skipDown != nullptr)
        driverTable().skipDown(postScriptKind() ? 0 : pb.yOrigin(), 0);
    drawImages();
}

void ssEndPrint(int32_t)
{
    auto pb = page();
    if (const SSPANEL* first = ssPanel(0); first != nullptr && first->pendingFirst != 0)
        ssStyledEndPage();
    // Texts of a pass that stopped early are dropped.
    for (int32_t p = 0; p < kMaxPanels && pb.panels() != 0; ++p) {
        SSPANEL* panel = ssPanel(p);
        for (StyleLink l = panel->pendingFirst; l != 0;) {
            const StyleLink next = styleRecord<SSPENDING>(l)->next;
            ssFreeMemory(l);
            l = next;
        }
        panel->pendingFirst = panel->pendingLast = 0;
    }
    ssFreeItems();
    ssFreeMemory(pb.hdContext());
    pb.setHdContext(0);
}

}  // namespace zolva::engine::style
