// The Windows output driver: ZAVIZE.INI defaults, measuring with the metrics of the printer's
// (or the screen's) fonts, the page size of the printer, the screen or a form control, and
// the display records of styled lines for the viewer; the printer exports and _YDEBUG.
#include "engine/style/windows_driver.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/blocks/setopt.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/sspageblock.h"
#include "engine/style/checked_heap.h"
#include "engine/style/column_setup.h"
#include "engine/style/font_map.h"
#include "engine/style/line_items.h"
#include "engine/style/sheet_parser.h"
#include "engine/style/style_tree.h"
#include "engine/output/styled_hooks.h"
#include "engine/style/styled_records.h"
#include "engine/library_frame.h"
#include "platform/engine/debug_output.h"
#include "platform/engine/device_context.h"
#include "platform/engine/dummy_hot.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/virtual_printer.h"
#include "platform/styletab/colour_table.h"
#include "platform/styletab/font_table.h"
#include "platform/win/codepage.h"
#include "platform/win/modules.h"
#include "platform/win/names.h"
#include "platform/win/profile.h"

namespace zolva::engine::style {
namespace {

// Profile file for the driver's defaults: winDefaultAttributes reads the font entries of its
// "Table" section, winPageSize the FrmViaPrt switch of "HSTable".
constexpr const char* kProfile = "ZAVIZE.INI";
// Page-size index of the screen page. It is the last entry of kPaperCodes, where the code is -1,
// so no printer paper ever maps to it.
constexpr int16_t kScreenPage = 42;
// The mode word when styling is off. winOpen may overwrite it with kPlainTextMode, which is why
// Driver::styleOff keeps a copy of the fact.
constexpr int16_t kStyleOffMode = 5;
constexpr int16_t kPlainTextMode = 1;

// Windows paper-size codes by page-size index; -1 none.
constexpr std::array<int16_t, 43> kPaperCodes = {1,  5,  4,  -1, -1, 24, 25, 26, -1, -1, -1, 8,  9,  3,  6,
                                                 7,  11, 12, 13, 14, 15, 16, 19, 20, 21, 22, 23, 27, 29, 30,
                                                 28, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, -1};

// The driver state the page block links while the driver is open.
struct WinDevice {
    // Measures all text while the driver is open; 0 makes measuringDc fall back to the screen.
    int16_t dc;
    // Tells winClose how to give dc back: 1 means it came from GetDC and needs ReleaseDC, 0 means
    // a printer context that needs DeleteDC.
    int16_t isScreen;
};

// What the driver keeps outside the page block. winOpen and winPageSize fill it, winSendLine
// counts in it, and winClose uses it to decide what to hand over, release and restore.
struct Driver {
    int16_t pageHeight = 0, pageWidth = 0;  // the page record, points
    // Lines sent since winOpen. winClose hands the viewer its header and calls HSEOR only when
    // this is above 0.
    int32_t linesSent = 0;
    // True only when this winOpen made the WinDevice record; a record found already linked is left
    // alone by winClose.
    bool createdState = false;
    bool styleOff = false;                  // STYLE OFF: the mode word may have become plain text since
    std::optional<PrinterOptions> printer;  // the printer's settings when the driver opened
};

// The one driver state of the process. It outlives open and close, so winOpen and winClose must
// reset the parts that belong to a single report.
Driver& driver()
{
    static Driver d;
    return d;
}

// Looks the page block up anew on each call. Setters used on the returned object reach the block
// itself: winOpen links the device through one and deviceState finds it through another.
SSPAGEBLOCK page()
{
    return blockOf<SSPAGEBLOCK>(ENGSLOTS);
}

std::string trimmed(std::string_view text)
{
    return std::string(win::trimBlanks(text));
}

// The record linked by the page block. Callers check for null, since text can be measured before
// winOpen or after winClose.
WinDevice* deviceState()
{
    return styleRecord<WinDevice>(page().winDevice());
}

// The device context that measures: the open driver's, else the screen's.
int16_t measuringDc()
{
    const WinDevice* state = deviceState();
    return state != nullptr && state->dc != 0 ? state->dc : GetDC(0);
}

// Both tests are needed: before winOpen the mode word itself says so, afterwards it may read plain
// text. Plain text alone is not enough, because winOpen also sets it for reports that have styling
// but no viewer.
bool styleOff()
{
    return page().mode() == kStyleOffMode || (page().mode() == kPlainTextMode && driver().styleOff);
}

// --- font metrics ----------------------------------------------------------------------------

// Metrics of a font number, size and style on a device context; false when the font cannot
// be made there.
bool readMetrics(int16_t dc, int16_t fontNumber, int16_t size, int16_t style, WinFontMetrics& metrics)
{
    const styletab::StyleFont* font = styletab::SGETFONTFROMNUM(fontNumber);
    if (font == nullptr || dc == 0)
        return false;
    // The two resolutions are kept apart because they can differ: the vertical one scales heights,
    // the horizontal one widths.
    const int vertical = GetDeviceCaps(dc, LOGPIXELSY);
    const int horizontal = GetDeviceCaps(dc, LOGPIXELSX);
    if (vertical <= 0 || horizontal <= 0)
        return false;
    LOGFONT logical{};
    // A negative lfHeight asks Windows for the character height without internal leading, which is
    // what a point size means. 12 points at 600 dpi give -(12 * 600 / 72) = -100. Sizes below 1
    // are raised to 1, as height 0 would select a default size.
    logical.lfHeight = static_cast<int16_t>(-MulDiv(std::max<int16_t>(size, 1), vertical, 72));
    // Style is a bit set: 1 bold, 2 italic, 4 underlined. A negative value would have all of these
    // bits set, so callers pass it through normalised first.
    logical.lfWeight = (style & 1) != 0 ? 700 : 400;
    logical.lfItalic = (style & 2) != 0 ? 1 : 0;
    logical.lfUnderline = (style & 4) != 0 ? 1 : 0;
    logical.lfCharSet = 1;
    logical.lfOutPrecision = 4;
    logical.lfClipPrecision = 1;
    logical.lfQuality = 2;
    logical.lfPitchAndFamily = 18;
    // snprintf cuts a family name longer than the field and still ends it with a zero byte.
    std::snprintf(logical.lfFaceName, sizeof logical.lfFaceName, "%s", font->family.c_str());
    const HFONT handle = CreateFontIndirect(logical);
    if (handle == 0)
        return false;
    // The previous font goes back before DeleteObject, because GDI does not delete a font that is
    // still selected into a device context.
    const HFONT before = SelectObject(dc, handle);
    TEXTMETRIC text{};
    const bool measured = GetTextMetrics(dc, text) && GetCharWidth(dc, 0, 255, metrics.widths);
    SelectObject(dc, before);
    DeleteObject(handle);
    if (!measured)
        return false;
    // Vertical values are stored in points, but the widths stay in device units together with
    // horizontalDpi. Widths are added up first and converted once by toPoints, so rounding does
    // not pile up character by character.
    metrics.height = static_cast<int16_t>(MulDiv(text.tmHeight, 72, vertical));
    metrics.ascent = static_cast<int16_t>(MulDiv(text.tmAscent, 72, vertical));
    metrics.descent = static_cast<int16_t>(MulDiv(text.tmDescent, 72, vertical));
    metrics.leading = static_cast<int16_t>(MulDiv(text.tmInternalLeading, 72, vertical));
    metrics.horizontalDpi = static_cast<int16_t>(horizontal);
    // Font, size and style are stored as requested, not as adjusted above, because
    // ssWinTreeMetrics compares them with the nodes' own values to share a record.
    metrics.font = fontNumber;
    metrics.size = size;
    metrics.style = style;
    return true;
}

// The nodes of a tree, parents before children.
std::vector<SSNODE*> treeNodes(StyleLink root)
{
    std::vector<SSNODE*> nodes;
    std::vector<StyleLink> pending{root};
    while (!pending.empty()) {
        SSNODE* node = styleRecord<SSNODE>(pending.back());
        pending.pop_back();
        // The bound also ends the walk when links form a loop: past it nothing new is pushed and
        // the pending list drains.
        if (node == nullptr || nodes.size() > 100000)
            continue;
        nodes.push_back(node);
        // The sibling is pushed before the child, so the child comes off the stack first and a
        // node's whole subtree precedes its next sibling.
        if (node->nextSibling != 0)
            pending.push_back(node->nextSibling);
        if (node->firstChild != 0)
            pending.push_back(node->firstChild);
    }
    return nodes;
}

// A negative style counts as plain. Metrics are made and looked up with this value, so nodes with
// -1 and 0 share one record.
int16_t normalised(int16_t style)
{
    return style < 0 ? 0 : style;
}

// --- measuring -------------------------------------------------------------------------------

int32_t charWidth(const WinFontMetrics& metrics, unsigned char c)
{
    return metrics.widths[c];
}

// Turns a sum of device units into points, rounded by MulDiv: 1000 units at 600 dpi are 120
// points. The sum is capped at the largest int before the cast, and the divisor is at least 1.
int32_t toPoints(int64_t units, const WinFontMetrics& metrics)
{
    return MulDiv(static_cast<int>(std::min<int64_t>(units, 0x7FFFFFFF)), 72,
                  std::max<int16_t>(metrics.horizontalDpi, 1));
}

// --- display records -------------------------------------------------------------------------

class RecordWriter {
public:
    // A null buffer or negative room counts as room 0, so every record is refused and nothing is
    // written through the pointer.
    RecordWriter(char* buffer, int16_t room)
        : buffer_(buffer),
          room_(buffer == nullptr ? 0 : std::max<int16_t>(room, 0))
    {
    }

    // Once a record did not fit, nothing more is written: the line ends where it was cut.
    bool fits(int bytes) const { return !overflowed_ && used_ + bytes <= room_; }
    int32_t used() const { return used_; }
    // Moves on without writing or checking. The caller tests fits first and fills the gap later
    // with controlAt.
    void skip(int bytes) { used_ += bytes; }

    // Writes two tag bytes and five words, twelve bytes in all. The space is checked for the whole
    // record beforehand, so a record is never left half written.
    bool control(uint8_t subtype, std::array<int16_t, 5> values)
    {
        if (!fits(kControlRecordBytes))
            return overflow();
        put8(kControlRecord);
        put8(subtype);
        for (const int16_t v : values)
            put16(v);
        return true;
    }

    // Has the same twelve bytes as a control record, but the colour takes two of the five words:
    // width, x, colour low, colour high, 0.
    bool background(int16_t width, int16_t x, int32_t colour)
    {
        if (!fits(kControlRecordBytes))
            return overflow();
        put8(kControlRecord);
        put8(kRecordBackground);
        put16(width);
        put16(x);
        put32(colour);
        put16(0);
        return true;
    }

    // Writes the fixed part with the font, size, style and colour, then the text bytes without a
    // terminating zero; the length word tells where they end. Fixed part and text are checked
    // together, so text that does not fit is dropped whole, not shortened.
    bool text(const SSTEXTATTR& a, int16_t x, std::string_view text, int16_t flags1, int16_t flags2, int16_t drill)
    {
        if (!fits(kTextRecordBytes + static_cast<int>(text.size())))
            return overflow();
        put8(kTextRecord);
        put8(0);
        put16(a.font);
        put16(a.size);
        put16(a.style);
        put32(a.textColor);
        put16(x);
        put16(static_cast<int16_t>(text.size()));
        put16(flags1);
        put16(flags2);
        put16(drill);
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += static_cast<int32_t>(text.size());
        return true;
    }

    // Raw bytes that follow a record, such as the path after an image record. The caller has to
    // check the room for both together, otherwise the record could stand without its data.
    bool bytes(std::string_view data)
    {
        if (!fits(static_cast<int>(data.size())))
            return overflow();
        std::memcpy(buffer_ + used_, data.data(), data.size());
        used_ += static_cast<int32_t>(data.size());
        return true;
    }

    // Writes a control record at a place already passed (the line record at the start).
    void controlAt(int32_t at, uint8_t subtype, std::array<int16_t, 5> values)
    {
        // Writing goes through used_, so it is set back to the place and then restored. No room is
        // checked here: the place must have been reserved with skip, which also lets the line
        // record be written after an overflow.
        const int32_t keep = used_;
        used_ = at;
        put8(kControlRecord);
        put8(subtype);
        for (const int16_t v : values)
            put16(v);
        used_ = keep;
    }

private:
    bool overflow()
    {
        // Traced for the first refused record only; the flag then makes fits refuse all later
        // ones, even those small enough for the space left.
        if (!overflowed_)
            ssTrace("Windows driver: display line longer than the output buffer: cut");
        overflowed_ = true;
        return false;
    }
    void put8(uint8_t v) { buffer_[used_++] = static_cast<char>(v); }
    // Low byte first, whatever the byte order of the machine. The unsigned copy keeps the shift
    // free of sign bits.
    void put16(int16_t v)
    {
        const auto u = static_cast<uint16_t>(v);
        put8(static_cast<uint8_t>(u & 0xFF));
        put8(static_cast<uint8_t>(u >> 8));
    }
    // Low word first, so the four bytes run from lowest to highest: 0x00112233 is written as 33 22
    // 11 00.
    void put32(int32_t v)
    {
        const auto u = static_cast<uint32_t>(v);
        put16(static_cast<int16_t>(u & 0xFFFF));
        put16(static_cast<int16_t>(u >> 16));
    }

    char* buffer_;
    int32_t room_;
    int32_t used_ = 0;
    bool overflowed_ = false;
};

// Without a panel every column prints. Otherwise the bit of the column, numbered from 1, decides,
// highest bit first: column 1 is 0x80 of byte 0, and column 10 is 0x40 of byte 1, since (10 - 1) /
// 8 = 1 and 0x80 >> 1 = 0x40.
bool panelPrints(const SSPANEL* panel, int32_t column)
{
    if (panel == nullptr)
        return true;
    if (column < 1 || column > kMaxColumns)
        return false;
    return (panel->columns[(column - 1) / 8] & (0x80 >> ((column - 1) % 8))) != 0;
}

// The drill-down procedure of a column's style on the current line; -2 none.
int16_t drillOf(const SSCOLUMN& column, const SSNODE* line)
{
    // The column's own style wins over that of the line. Drill number 0 is valid, so only negative
    // values mean that none is set.
    const SSNODE* node = styleRecord<SSNODE>(column.lastNode);
    if (node != nullptr && node->drill >= 0)
        return node->drill;
    if (line != nullptr && line->drill >= 0)
        return line->drill;
    return -2;
}

// --- page size -------------------------------------------------------------------------------

// The page of a form control: never here, the forms library does not run in the engine; the
// reason goes to the debug output as the message box would show it.
bool formControlPage(std::string_view name)
{
    const std::string form = trimmed(name);
    if (form.empty())
        return false;
    if (win::GetModuleHandle("VUZEZA.DLL") == nullptr) {
        MessageBox("VUZEZA.DLL not found", "SSWIN Error");
        return false;
    }
    MessageBox("Form-Control not found", "SSWIN Error");
    return false;
}

// Works out the page in points and keeps it in Driver, where winDrawImage and handViewerHeader
// read it. A given record receives height, width and four zero words, so it needs room for six;
// winOpen passes null because it wants only the Driver values.
int32_t winPageSize(int16_t* record)
{
    Driver& d = driver();
    auto pb = page();
    int16_t height = 0, width = 0;
    // Called for its debug messages only: it returns false on every path, and the size always
    // comes from the device below.
    formControlPage(blockOf<SETOPT>(ENGSLOTS).formControlName());
    if (pb.pageSize() != kScreenPage) {
        int16_t dc = 0;
        bool own = false;
        // The printer's paper as it is now: the sheet may have set it since the driver opened.
        if (win::profileInt16(kProfile, "HSTable", "FrmViaPrt", 1) != 0 && pb.screenMeasure() == 0) {
            dc = wlPrinterDC(1);
            own = dc != 0;
        }
        if (dc == 0)
            dc = GetDC(0);
        // Device units become points: 6600 units at 600 dpi are 6600 * 72 / 600 = 792. The divisor
        // is kept at 1 or more in case the device reports no resolution.
        height = static_cast<int16_t>(GetDeviceCaps(dc, VERTRES) * 72 / std::max(1, GetDeviceCaps(dc, LOGPIXELSY)));
        width = static_cast<int16_t>(GetDeviceCaps(dc, HORZRES) * 72 / std::max(1, GetDeviceCaps(dc, LOGPIXELSX)));
        if (own)
            DeleteDC(dc);
    } else {
        // The usable height is what remains of the full-screen client area after a menu bar and a
        // horizontal scroll bar.
        const int pixels =
            GetSystemMetrics(SM_CYFULLSCREEN) - GetSystemMetrics(SM_CYMENU) - GetSystemMetrics(SM_CYHSCROLL);
        height = static_cast<int16_t>(pixels * 72 / std::max(1, GetDeviceCaps(GetDC(0), LOGPIXELSY)));
        // The largest int16_t: a screen page is bounded in height, while its width is left as good
        // as unlimited.
        width = 32767;
    }
    d.pageHeight = height;
    d.pageWidth = width;
    if (record != nullptr) {
        record[0] = height;
        record[1] = width;
        std::memset(record + 2, 0, 8);
    }
    return 0;
}

// --- operations ------------------------------------------------------------------------------

int32_t winColorByName(const char* name, int16_t length, int32_t& colour)
{
    std::string padded(name == nullptr ? ""
                                       : std::string_view(name, static_cast<size_t>(std::max<int16_t>(length, 0))));
    padded.resize(25, ' ');
    const int16_t index = styletab::COLORTABLELKP(padded);
    if (index == 0)
        return msg::kInvalidValue;
    colour = styletab::GETRGBFROMINDEX(static_cast<int16_t>(index - 1));
    return 0;
}

// Fills font, size, style and colours from the profile, with fixed Courier 12 when styling is off.
// It leaves fontMetrics alone; ssWinTreeMetrics makes the metrics for nodes, and probeWidth reads
// its own.
int32_t winDefaultAttributes(SSTEXTATTR& a)
{
    std::string name = "COURIER";
    int16_t size = 12;
    if (!styleOff()) {
        name =
            win::upperCopy(win::profileString(kProfile, "Table", "FontName").value_or("TIMES NEW ROMAN").substr(0, 80));
        size = win::profileInt16(kProfile, "Table", "FontSize", 10);
        // A size outside 1 to 72 is replaced, not clamped: 100 gives 10, not 72.
        if (size < 1 || size > 72)
            size = 10;
    }
    a.font = styletab::DGETFONTNUM(name, measuringDc());
    // A default font that no installed family answers measures as Courier.
    if (a.font < 0)
        a.font = styletab::DGETFONTNUM("COURIER", measuringDc());
    a.size = size;
    a.style = win::profileInt16(kProfile, "Table", "FontStyle", 0);
    const std::string colour = win::upperCopy(win::profileString(kProfile, "Table", "FontColor").value_or("Black"));
    int32_t value = 0;
    // An unknown colour name falls back to 0, so a mistyped profile entry does not stop the
    // report.
    if (winColorByName(colour.data(), static_cast<int16_t>(std::min<size_t>(colour.size(), 25)), value) != 0)
        value = 0;
    a.textColor = value;
    // A negative back colour means none: winWriteLine and winDrawRule write a background only for
    // values from 0.
    a.backColor = -1;
    return 0;
}

// Measures text in points with the metrics the attributes link to. The bits of what: 1 with 8
// tests the fit into result->available, 2 adds the height values, 4 takes the first character
// repeated length times. Without metrics, result is left as it was, so callers start with a zeroed
// record.
int32_t winMeasure(const char* text, int16_t length, SSTEXTATTR& a, SSMEASURE* result, int16_t what)
{
    const auto* metrics = styleRecord<WinFontMetrics>(a.fontMetrics);
    if (metrics == nullptr) {
        MessageBox("measureText(): no fontInfo!", "ERROR");
        return 0;
    }
    if (result != nullptr)
        result->width = result->height = result->ascent = result->descent = result->leading = 0;
    if (length < 1 || text == nullptr)
        return 0;
    // Every text is measured in the character set the fonts have, whatever its length.
    const std::string ansi = win::oemToAnsi(std::string_view(text, static_cast<size_t>(length)));
    const auto* bytes = reinterpret_cast<const unsigned char*>(ansi.data());
    const bool repeated = (what & 4) != 0;
    // For a repeated character every position reads byte 0, so the fitting loop below serves both
    // cases.
    auto at = [&](int i) { return repeated ? bytes[0] : bytes[i]; };
    int64_t units = 0;
    if (repeated)
        units = static_cast<int64_t>(charWidth(*metrics, bytes[0])) * length;
    else
        for (int i = 0; i < length; ++i)
            units += charWidth(*metrics, bytes[i]);
    int32_t width = toPoints(units, *metrics);
    if (result != nullptr && (what & 1) != 0 && (what & 8) != 0) {
        // The available points are turned into device units so that the comparison uses the
        // unrounded character widths. 72 points at 100 dpi are 100 units.
        const int64_t available = MulDiv(result->available, metrics->horizontalDpi, 72);
        int64_t sum = 0;
        int fitting = 0;
        while (fitting < length && sum + charWidth(*metrics, at(fitting)) <= available)
            sum += charWidth(*metrics, at(fitting++));
        if (fitting == length) {
            // -1 means that everything fits; the width worked out above then stands.
            result->fitCount = -1;
        } else if (result->fitMode == 6) {
            // The characters that fit together with a "!" that marks the cut.
            const int64_t mark = charWidth(*metrics, '!');
            // Characters are given up until the mark fits as well. With 100 units available,
            // characters of 12 and a "!" of 8, eight characters take 96, but 96 + 8 is too much;
            // seven take 84 + 8 = 92. fitCount becomes 8, the mark included, and the width at 100
            // dpi is 66 points.
            while (fitting > 0 && sum + mark > available)
                sum -= charWidth(*metrics, at(--fitting));
            result->fitCount = static_cast<int16_t>(fitting + 1);
            width = toPoints(sum + mark, *metrics);
        } else {
            // In the other fit modes the field is filled with stars instead. With 100 units
            // available and a star of 15, fitCount is 100 / 15 = 6, but never more than the text's
            // length. The minimum of 1 avoids a division by zero.
            const int64_t star = std::max<int32_t>(charWidth(*metrics, '*'), 1);
            const int64_t count = std::min<int64_t>(std::max<int64_t>(available, 0) / star, length);
            result->fitCount = static_cast<int16_t>(count);
            width = toPoints(count * star, *metrics);
        }
    }
    if (result != nullptr) {
        result->width = static_cast<int16_t>(width);
        if ((what & 2) != 0) {
            result->height = metrics->height;
            result->ascent = metrics->ascent;
            result->descent = metrics->descent;
            result->leading = metrics->leading;
        }
    }
    return width;
}

int32_t winStyleBits(const char* word, int16_t length)
{
    return ssStyleBits(word, length);
}

// Sets the font number for a name from the sheet. The name is brought to 40 characters with blanks
// because the font map is compared over the whole fixed-length field. When no font answers, the
// attributes keep their font and kInvalidValue is returned.
int32_t winFontByName(const char* name, int16_t length, SSTEXTATTR& a)
{
    std::string value(
        name == nullptr ? "" : std::string_view(name, static_cast<size_t>(std::clamp<int16_t>(length, 0, 80))));
    value.resize(40, ' ');
    std::string wanted = trimmed(value);
    // A font map names the printer's font for the sheet's name.
    for (auto* e = ssFontMapFirst(page().fontMap()); e != nullptr; e = ssFontMapNext(*e))
        if (std::string_view(e->fontName, sizeof e->fontName) == std::string_view(value)) {
            wanted = trimmed(std::string_view(e->deviceName, sizeof e->deviceName));
            break;
        }
    const int16_t number = styletab::DGETFONTNUM(wanted, measuringDc());
    if (number < 0)
        return msg::kInvalidValue;
    a.font = number;
    return 0;
}

int32_t winSetSize(int16_t size, SSTEXTATTR& a)
{
    a.size = size;
    return 0;
}

// The width of "Rabbit" in the default font on a device context; 0 or less: no usable metrics.
int32_t probeWidth(int16_t dc)
{
    // Reads its own metrics on the given context instead of using winMeasure, because it runs in
    // winOpen before the device is linked.
    SSTEXTATTR a{};
    winDefaultAttributes(a);
    WinFontMetrics metrics{};
    if (!readMetrics(dc, a.font, a.size, normalised(a.style), metrics))
        return 0;
    int64_t units = 0;
    for (const char c : std::string_view("Rabbit"))
        units += charWidth(metrics, static_cast<unsigned char>(c));
    return toPoints(units, metrics);
}

// Opens the device for a report: mode, page size, then a printer context or the screen's. winClose
// undoes it. The only failure is a missing WinDevice record, returned as kNoStyleMemory before any
// context is taken for it.
int32_t winOpen()
{
    Driver& d = driver();
    auto pb = page();
    d.linesSent = 0;
    // Has to be noted before setMode below, which would erase the difference between STYLE OFF and
    // plain text; winDefaultAttributes needs it later to choose the font.
    d.styleOff = pb.mode() == kStyleOffMode;
    // The display records are for the viewer alone: without it the lines are plain text.
    if (blockOf<SETPAR>(ENGSLOTS).viewerOutput() == 0 || pb.pageLength() != 0)
        pb.setMode(kPlainTextMode);
    winPageSize(nullptr);
    // A device that is already linked is used as it stands, and createdState false keeps winClose
    // from releasing it.
    if (pb.winDevice() != 0) {
        d.createdState = false;
        return 0;
    }
    StyleLink link = 0;
    WinDevice* state = ssNew<WinDevice>(link);
    if (state == nullptr)
        return msg::kNoStyleMemory;
    if (pb.screenMeasure() == 0) {
        state->dc = wlPrinterDC(1);
        // A printer context counts only if it can measure. One that gives no width for the default
        // font is deleted, and the screen takes its place.
        if (state->dc != 0 && probeWidth(state->dc) <= 0) {
            DeleteDC(state->dc);
            state->dc = 0;
        }
    }
    if (state->dc == 0) {
        state->dc = GetDC(0);
        state->isScreen = 1;
    }
    pb.setWinDevice(link);
    d.createdState = true;
    // Read before the sheet can change the printer, so that winClose can put the orientation and
    // paper back. If the options cannot be read, printer stays empty and nothing is restored.
    if (PrinterOptions options{}; wlPrinterOptions(options) != 0)
        d.printer = options;
    return 0;
}

// Fills a height with blank lines of the report's general style. Only whole lines are sent: height
// 100 with lines of 14 gives 7. A negative height, or a flag other than 0, sends nothing.
void winSkipDown(int16_t height, int16_t flag)
{
    if (flag != 0)
        return;
    auto pb = page();
    const SSNODE* root = styleRecord<SSNODE>(pb.root());
    if (const auto* sheet = styleRecord<SSSHEET>(pb.sheet()); sheet != nullptr && root != nullptr) {
        // A query with every selector set to kAny finds the node for the report as a whole, not
        // one for a particular line or column.
        SSNODE query{};
        for (int16_t& w : query.selector)
            w = kAny;
        root = ssFindNodeFrom(query, pb.root(), *sheet);
    }
    if (root == nullptr)
        return;
    SSTEXTATTR a = root->text;
    SSMEASURE m{};
    // Only the height is wanted, hence the value 2. If the node has no metrics, m stays zero and
    // the gaps alone make up the line.
    winMeasure(" ", 1, a, &m, 2);
    const int32_t line = std::max<int16_t>(root->topGap, 0) + std::max<int16_t>(root->bottomGap, 0) + m.height;
    // Guards the division below and covers a node with neither metrics nor gaps.
    if (line <= 0)
        return;
    // Kept and put back, so that the blank lines leave the caller's element type as it was.
    const int32_t type = pb.elemType();
    for (int32_t n = height / line; n > 0; --n)
        ssBlankLine();
    pb.setElemType(type);
}

// Moves down to where the footing starts, less 2 points. The rest is clamped to int16_t before the
// cast; when the position is already past that point it is negative and winSkipDown sends nothing.
void winPageBottom()
{
    auto pb = page();
    const int32_t rest = pb.pageHeight() - pb.vpos() - pb.footingHeight() - 2;
    winSkipDown(static_cast<int16_t>(std::clamp<int32_t>(rest, -32768, 32767)), 0);
}

int32_t winNodeDefaults(SSNODE& node)
{
    return winDefaultAttributes(node.text);
}

// The debug output's dump of a display line: rows of 16 bytes in hexadecimal, then as text.
void dumpLine(std::string_view line)
{
    for (size_t row = 0; row < line.size(); row += 16) {
        std::string out;
        char hex[8];
        for (size_t i = row; i < row + 16; ++i) {
            if (i < line.size()) {
                std::snprintf(hex, sizeof hex, "%02x ", static_cast<unsigned char>(line[i]));
                out += hex;
            } else {
                // A short last row is padded with three blanks per missing byte, so its text
                // column lines up with the rows above.
                out += "   ";
            }
        }
        out += "    ";
        for (size_t i = row; i < row + 16 && i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            out += c >= ' ' && c <= '~' ? static_cast<char>(c) : '.';
        }
        OutputDebugString(out);
    }
}

// Every styled line passes here and is counted, empty ones too. Bit 1 of the page flags adds the
// hexadecimal dump.
void winSendLine(int32_t length, const char* line, int16_t a, int16_t b)
{
    ++driver().linesSent;
    ADDTOHOT(length, line, a, b);
    if ((page().flags() & 1) != 0 && line != nullptr && length > 0)
        dumpLine(std::string_view(line, static_cast<size_t>(length)));
}

// Builds the display records of one line for one panel and returns the bytes used. Room for the
// line record is set aside first, then the columns' items follow from left to right, and the line
// record is written last because only then is the height known. Returns 0 when not even that first
// record fits.
int32_t winWriteLine(char* buffer, int16_t room, int16_t panelIndex, int16_t xOffset, const SSNODE* node)
{
    auto pb = page();
    const SSPANEL* panel = ssPanel(panelIndex);
    RecordWriter out(buffer, room);
    if (!out.fits(kControlRecordBytes))
        return 0;
    out.skip(kControlRecordBytes);
    const int32_t type = pb.elemType();
    // The flags are stored from type -1 on, hence the + 1; types outside -1 to 20 have none.
    const int16_t typeFlags = type >= -1 && type <= 20 ? pb.typeFlags(type + 1) : 0;
    const bool fixedPositions = (typeFlags & 0x04) != 0 && pb.reordered() != 0;
    const int32_t panelStart = panel != nullptr ? panel->startX : 0;
    int32_t lastColumn = 0;
    // The last printing column has to be known beforehand: its right offset is not added, since no
    // column follows it.
    for (int32_t c = 1; c <= pb.columns(); ++c)
        if (ssColumn(c) != nullptr && panelPrints(panel, c))
            lastColumn = c;
    int32_t x = xOffset;
    int16_t height = 0;
    for (int32_t c = 1; c <= pb.columns(); ++c) {
        const SSCOLUMN* column = ssColumn(c);
        if (column == nullptr || !panelPrints(panel, c))
            continue;
        if (fixedPositions && (column->flags & (kColAbsolute | kColRelative)) != 0) {
            // Column positions count from the start of the report, a line from the start of its
            // panel: x 700 on a panel that starts at 612 becomes 88.
            x = column->x - panelStart;
            out.control(kRecordMove, {static_cast<int16_t>(x), 0, 0, 0, 0});
        }
        for (auto* item = styleRecord<SSITEM>(column->items); item != nullptr; item = styleRecord<SSITEM>(item->next)) {
            height = std::max(height, item->height);
            // An absolute item restarts the running position; items after it continue from there.
            if ((item->flags & kItemAbsolute) != 0)
                x = item->position;
            const char* text =
                item->length > 0 ? reinterpret_cast<const char*>(ssBytes(item->text, item->length)) : nullptr;
            const int32_t left = x + item->xOffset;
            if (text == nullptr) {
                // A box: its background when it has one, else only the move past it.
                if (item->height > 0) {
                    if (item->fontCopy.backColor >= 0)
                        out.background(item->width, static_cast<int16_t>(x + pb.leftMargin()),
                                       item->fontCopy.backColor);
                    else
                        out.control(kRecordMove, {static_cast<int16_t>(x), 0, 0, 0, 0});
                }
            } else {
                out.control(kRecordMove, {static_cast<int16_t>(left), 0, 0, 0, 0});
                const bool right = (item->flags & kItemRightAligned) != 0;
                // A negative position carries the right edge instead of the left one: left 100 and
                // width 50 give -150. The reader tells the two cases apart by the sign.
                const auto position = static_cast<int16_t>(right ? -(left + item->width) : left);
                out.text(item->fontCopy, position, std::string_view(text, static_cast<size_t>(item->length)),
                         item->flags, column->flags, drillOf(*column, node));
            }
            // The next item starts after this one's full width, whether it held text or only a
            // box.
            x = left + item->width;
            if (item->rightOffset > 0 && c != lastColumn) {
                x += item->rightOffset;
                out.control(kRecordMove, {static_cast<int16_t>(x), 0, 0, 0, 0});
            }
        }
    }
    const int16_t above = node == nullptr ? 0 : std::max<int16_t>(node->topGap, 0);
    const int16_t below = node == nullptr ? 0 : std::max<int16_t>(node->bottomGap, 0);
    // The first value is the full line height with both gaps, the third the height without the
    // lower gap. With items of 12 and gaps of 2 and 1 they are 15 and 14.
    out.controlAt(0, kRecordLine,
                  {static_cast<int16_t>(height + above + below), 0, static_cast<int16_t>(height + above), 0, 0});
    return out.used();
}

// The viewer's header of the report: the page, the sheet's drill-down procedures with the
// report column of each parameter, and where each column's cells print on each panel that
// prints it (a column's place is its panel's own: repeated columns lie alike on every panel).
void handViewerHeader()
{
    const Driver& d = driver();
    auto pb = page();
    StyledReportHeader header = viewerPageHeader();
    // The size known to the driver replaces the one from viewerPageHeader only when both values
    // are usable.
    if (d.pageWidth > 0 && d.pageHeight > 0) {
        header.sheetWidth = d.pageWidth;
        header.sheetHeight = d.pageHeight;
    }
    for (const SheetDrill& drill : ssSheetDrills()) {
        StyledReportProcedure procedure{drill.number, drill.name, {}};
        for (const auto& [text, reference] : drill.parameters) {
            const int16_t column = ssColumnFromDesc(reference);
            // A parameter without a report column is passed on as -1.
            procedure.parameters.push_back({text, column == kNoColumn ? static_cast<int16_t>(-1) : column});
        }
        header.procedures.push_back(std::move(procedure));
    }
    for (int32_t i = 0; i < std::clamp<int32_t>(pb.descCount(), 0, kMaxColumns); ++i) {
        const ColDesc* desc = ssColDesc(i);
        if (desc == nullptr)
            break;
        // Descriptor columns count from 0, the column records and the viewer's numbers from 1. A
        // negative column has no record, and columns without width do not print, so both are left
        // out.
        const SSCOLUMN* column = desc->column >= 0 ? ssColumn(desc->column + 1) : nullptr;
        if (column == nullptr || column->width <= 0)
            continue;
        const auto number = static_cast<int16_t>(desc->column + 1);
        const auto right = static_cast<int16_t>(column->x + column->width);
        const int32_t panels = std::clamp<int32_t>(pb.panelCount(), 0, kMaxPanels);
        if (panels <= 1) {
            // Panel -1 says that the report has no division into panels and the place holds for
            // every page.
            header.columns.push_back({number, column->x, right, -1});
            continue;
        }
        for (int32_t p = 0; p < panels; ++p)
            if (const SSPANEL* panel = ssPanel(p); panel != nullptr && panelPrints(panel, number))
                header.columns.push_back({number, column->x, right, static_cast<int16_t>(p)});
    }
    setViewerReportHeader(std::move(header));
}

// Ends the report: the header for the viewer comes first, while the page block and columns still
// hold the report, then the device is released and the printer restored. It may be called again,
// because createdState and linesSent are reset.
void winClose()
{
    Driver& d = driver();
    auto pb = page();
    if (d.linesSent > 0) {
        handViewerHeader();
        HSEOR();
    }
    if (d.createdState) {
        if (WinDevice* state = deviceState(); state != nullptr) {
            if (state->isScreen != 0)
                ReleaseDC(0, state->dc);
            else
                DeleteDC(state->dc);
        }
        ssFreeMemory(pb.winDevice());
        pb.setWinDevice(0);
        d.createdState = false;
        // The printer gets back the orientation and paper the sheet changed.
        if (PrinterOptions now{}; d.printer && wlPrinterOptions(now) != 0) {
            // Only a setting that differs is written back, so an untouched printer is not set
            // again.
            if (now.orientation != d.printer->orientation)
                wlSetOrientation(d.printer->orientation);
            if (now.paperSize != d.printer->paperSize)
                wlSetPaperSize(d.printer->paperSize);
        }
        d.printer.reset();
    }
    d.linesSent = 0;
}

// Writes an image record followed by the path with its zero byte, and returns the bytes used. The
// image's name serves when it has no path. Record and path are checked together, so either both
// are written or the answer is 0.
int32_t winDrawImage(SSIMAGE& image, char* buffer, int16_t room)
{
    const Driver& d = driver();
    RecordWriter out(buffer, room);
    // The image is cut to the page.
    const int16_t x = std::min(image.x, d.pageWidth);
    const int16_t y = std::min(image.y, d.pageHeight);
    // With a page width of 595, an image at x 500 and 200 wide is cut to 95. One that starts
    // beyond the page gets x 595 and width 0.
    const int16_t width = std::min<int16_t>(image.width, static_cast<int16_t>(d.pageWidth - x));
    const int16_t height = std::min<int16_t>(image.height, static_cast<int16_t>(d.pageHeight - y));
    std::string path(image.path, strnlen(image.path, sizeof image.path));
    if (path.empty())
        path = trimmed(std::string_view(image.name, sizeof image.name));
    path.push_back('\0');
    if (!out.fits(kControlRecordBytes + static_cast<int>(path.size())))
        return 0;
    out.control(kRecordImage, {x, y, width, height, 0});
    out.bytes(path);
    return out.used();
}

// Turns a grid record into up to two records: a background for a fill that has a colour, and a
// rule with thickness 2 when heavy, else 1. A grid with neither gives 0 bytes.
int32_t winDrawRule(const void* record, char* buffer, int16_t room)
{
    const auto* grid = static_cast<const SSGRID*>(record);
    if (grid == nullptr)
        return 0;
    RecordWriter out(buffer, room);
    // A fill is the viewer's cell background; the rules are rule records.
    if ((grid->flags & kGridFill) != 0 && grid->backColor >= 0)
        out.background(static_cast<int16_t>(grid->x2 - grid->x1), grid->x1, grid->backColor);
    if ((grid->flags & (kGridHorizontal | kGridVertical)) != 0)
        out.control(kRecordRule, {grid->x1, grid->y1, grid->x2, grid->y2,
                                  static_cast<int16_t>((grid->flags & kGridHeavy) != 0 ? 2 : 1)});
    return out.used();
}

}  // namespace

// Gives each node without metrics a link to them, made on the measuring device. Nodes with the
// same font, size and style share one record, so ssWinFreeTreeMetrics has to release each link
// only once.
void ssWinTreeMetrics(StyleLink root)
{
    const int16_t dc = measuringDc();
    std::vector<std::pair<StyleLink, WinFontMetrics*>> made;
    for (SSNODE* node : treeNodes(root)) {
        if (node->text.fontMetrics != 0)
            continue;
        const int16_t style = normalised(node->text.style);
        for (const auto& [link, metrics] : made)
            if (metrics->font == node->text.font && metrics->size == node->text.size && metrics->style == style) {
                node->text.fontMetrics = link;
                break;
            }
        if (node->text.fontMetrics != 0)
            continue;
        StyleLink link = 0;
        WinFontMetrics* metrics = ssNew<WinFontMetrics>(link);
        // Out of memory: the remaining nodes keep link 0, which winMeasure reports and answers
        // with width 0.
        if (metrics == nullptr)
            return;
        if (!readMetrics(dc, node->text.font, node->text.size, style, *metrics)) {
            // The font cannot be made on this device: its texts measure as Courier's.
            if (!readMetrics(dc, styletab::DGETFONTNUM("COURIER", dc), node->text.size, style, *metrics)) {
                // Not even Courier can be read: the record is released and the node stays without
                // metrics, while the walk goes on with the next one.
                ssFreeMemory(link);
                continue;
            }
            // readMetrics stored Courier's number. The node's own number is put back, so that
            // later nodes with the same missing font find this record instead of making another.
            metrics->font = node->text.font;
            metrics->style = style;
        }
        node->text.fontMetrics = link;
        made.emplace_back(link, metrics);
    }
}

// Releases the metrics of a whole tree and sets every link to 0, so that ssWinTreeMetrics can make
// them anew, for example for another device. Links already released are remembered because several
// nodes may share one.
void ssWinFreeTreeMetrics(StyleLink root)
{
    const std::vector<SSNODE*> nodes = treeNodes(root);
    std::vector<StyleLink> freed;
    for (SSNODE* node : nodes) {
        const StyleLink link = node->text.fontMetrics;
        if (link != 0 && std::find(freed.begin(), freed.end(), link) == freed.end()) {
            ssFreeMemory(link);
            freed.push_back(link);
        }
        node->text.fontMetrics = 0;
    }
}

// The Windows paper code of a page-size index, or -1 for an index outside the table as well as for
// one without a printer paper.
int16_t ssWinPaperCode(int32_t pageSizeIndex)
{
    return pageSizeIndex >= 0 && pageSizeIndex < static_cast<int32_t>(kPaperCodes.size())
               ? kPaperCodes[static_cast<size_t>(pageSizeIndex)]
               : -1;
}

int32_t ssWinLinesSent()
{
    return driver().linesSent;
}

// The driver's function table, filled once on first use and shared by all callers afterwards.
const SSDRIVER& windowsDriver()
{
    static const SSDRIVER table = [] {
        SSDRIVER d;
        d.defaultAttributes = winDefaultAttributes;
        d.pageSize = winPageSize;
        d.measure = winMeasure;
        d.styleBits = winStyleBits;
        d.colorByName = winColorByName;
        d.fontByName = winFontByName;
        d.setSize = winSetSize;
        d.open = winOpen;
        d.pageBottom = winPageBottom;
        d.nodeDefaults = winNodeDefaults;
        d.sendLine = winSendLine;
        d.skipDown = winSkipDown;
        d.writeLine = winWriteLine;
        d.close = winClose;
        d.drawImage = winDrawImage;
        d.drawRule = winDrawRule;
        return d;
    }();
    return table;
}

extern "C" {

// Takes orientation and paper from the printer into the page block and returns the page-size
// index. It returns 0 for the screen page and when the printer's options cannot be read, although
// 0 is also a valid index; in the second case the block is unchanged.
int16_t _SSWIN_GETPRINTEROPTIONS()
{
    auto pb = page();
    if (pb.pageSize() == kScreenPage) {
        pb.setOrientation(0);
        return 0;
    }
    PrinterOptions options{};
    if (wlPrinterOptions(options) == 0)
        return 0;
    pb.setOrientation(options.orientation == kLandscape ? 1 : 0);
    // Codes 10 and 17 are not in kPaperCodes, so they are replaced by ones that are: 10 becomes 9
    // and gives index 12, 17 becomes 3 and gives index 13.
    int16_t code = options.paperSize;
    if (code == 10)
        code = 9;
    if (code == 17)
        code = 3;
    for (size_t index = 0; index < kPaperCodes.size(); ++index)
        if (kPaperCodes[index] == code) {
            pb.setPageSize(static_cast<int32_t>(index));
            return static_cast<int16_t>(index);
        }
    // A paper the table does not know leaves the page size as it was.
    return static_cast<int16_t>(pb.pageSize());
}

// Takes 1 for landscape, the same coding the page block uses; every other value means portrait.
int16_t _SSWIN_SETORIENTATION(int16_t orientation)
{
    return wlSetOrientation(orientation == 1 ? kLandscape : kPortrait);
}

// Sets the printer's paper by index. The screen page needs no paper and succeeds at once; an index
// without a paper code is refused without asking the printer. wlSetPaperSize answers nonzero on
// success, while this function returns 0.
int16_t _SSWIN_SETPAGESIZE(int16_t pageSizeIndex)
{
    if (pageSizeIndex == kScreenPage)
        return 0;
    const int16_t code = ssWinPaperCode(pageSizeIndex);
    if (code == -1)
        return msg::kPaperRefused;
    return wlSetPaperSize(code) != 0 ? 0 : msg::kPaperRefused;
}

// Traces never stop the run: no break into a debugger, which would end a program that has
// none.
void _YDEBUG(const char* text)
{
    if (text != nullptr)
        OutputDebugString(text);
}

}  // extern "C"

}  // namespace zolva::engine::style
