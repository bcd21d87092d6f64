// The PostScript output driver: the font table from the font map or ZOLFONT.TXT, metrics on
// demand in 15 slots, and the PostScript text of lines, rules, boxes and EPS images, written
// as records of the output file with its header, prolog and page structure.
#include "engine/style/postscript_driver.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/blocks/hldnam.h"
#include "engine/blocks/outknd.h"
#include "engine/blocks/pagcnt.h"
#include "engine/blocks/reqsts.h"
#include "engine/blocks/setpar.h"
#include "engine/blocks/sspageblock.h"
#include "engine/style/afm_reader.h"
#include "engine/style/checked_heap.h"
#include "engine/style/font_map.h"
#include "engine/style/line_items.h"
#include "engine/style/sheet_parser.h"
#include "engine/style/styled_records.h"
#include "engine/library_frame.h"
#include "platform/engine/message_numbers.h"
#include "platform/engine/record_files.h"
#include "platform/engine/root_messages.h"
#include "platform/engine/root_terminal.h"
#include "platform/win/names.h"

namespace zolva::engine::style {
namespace {

// The index is the byte value. readMetrics finds widths by these names, so an entry out of place
// would measure a byte as another letter. A name may stand at two codes: "space" is at 32 and 255,
// "periodcentered" at 249 and 250.
constexpr std::array<std::string_view, 256> kCp437Names = {
    ".notdef",
    "smileface",
    "invsmileface",
    "heart",
    "diamond",
    "club",
    "spade",
    "bullet",
    "invbullet",
    "circle",
    "invcircle",
    "male",
    "female",
    "musicalnote",
    "musicalnotedbl",
    "sun",
    "triagrt",
    "triaglf",
    "arrowupdn",
    "exclamdbl",
    "paragraph",
    "section",
    "filledrect",
    "arrowupdnbse",
    "arrowup",
    "arrowdown",
    "arrowright",
    "arrowleft",
    "orthogonal",
    "arrowboth",
    "triagup",
    "triagdn",
    "space",
    "exclam",
    "quotedbl",
    "numbersign",
    "dollar",
    "percent",
    "ampersand",
    "quotesingle",
    "parenleft",
    "parenright",
    "asterisk",
    "plus",
    "comma",
    "hyphen",
    "period",
    "slash",
    "zero",
    "one",
    "two",
    "three",
    "four",
    "five",
    "six",
    "seven",
    "eight",
    "nine",
    "colon",
    "semicolon",
    "less",
    "equal",
    "greater",
    "question",
    "at",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "bracketleft",
    "backslash",
    "bracketright",
    "asciicircum",
    "underscore",
    "grave",
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",
    "x",
    "y",
    "z",
    "braceleft",
    "bar",
    "braceright",
    "asciitilde",
    "house",
    "Ccedilla",
    "udieresis",
    "eacute",
    "acircumflex",
    "adieresis",
    "agrave",
    "aring",
    "ccedilla",
    "ecircumflex",
    "edieresis",
    "egrave",
    "idieresis",
    "icircumflex",
    "igrave",
    "Adieresis",
    "Aring",
    "Eacute",
    "ae",
    "AE",
    "ocircumflex",
    "odieresis",
    "ograve",
    "ucircumflex",
    "ugrave",
    "ydieresis",
    "Odieresis",
    "Udieresis",
    "cent",
    "sterling",
    "yen",
    "peseta",
    "florin",
    "aacute",
    "iacute",
    "oacute",
    "uacute",
    "ntilde",
    "Ntilde",
    "ordfeminine",
    "ordmasculine",
    "questiondown",
    "revlogicalnot",
    "logicalnot",
    "onehalf",
    "onequarter",
    "exclamdown",
    "guillemotleft",
    "guillemotright",
    "ltshade",
    "shade",
    "dkshade",
    "SF110000",
    "SF090000",
    "SF190000",
    "SF200000",
    "SF210000",
    "SF220000",
    "SF230000",
    "SF240000",
    "SF250000",
    "SF260000",
    "SF270000",
    "SF280000",
    "SF030000",
    "SF020000",
    "SF070000",
    "SF060000",
    "SF080000",
    "SF100000",
    "SF050000",
    "SF360000",
    "SF370000",
    "SF380000",
    "SF390000",
    "SF400000",
    "SF410000",
    "SF420000",
    "SF430000",
    "SF440000",
    "SF450000",
    "SF460000",
    "SF470000",
    "SF480000",
    "SF490000",
    "SF500000",
    "SF510000",
    "SF520000",
    "SF530000",
    "SF540000",
    "SF040000",
    "SF010000",
    "block",
    "dnblock",
    "lfblock",
    "rtblock",
    "upblock",
    "alpha",
    "germandbls",
    "Gamma",
    "pi",
    "Sigma",
    "sigma",
    "mu",
    "tau",
    "Phi",
    "Theta",
    "uni03A9",
    "delta",
    "infinity",
    "phi",
    "epsilon",
    "intersection",
    "equivalence",
    "plusminus",
    "greaterequal",
    "lessequal",
    "integraltp",
    "integralbt",
    "divide",
    "approxequal",
    "degree",
    "periodcentered",
    "periodcentered",
    "radical",
    "nsuperior",
    "twosuperior",
    "filledbox",
    "space",
};

struct Colour {
    std::string_view name;
    // colourText writes this text unchanged before setrgbcolor; each component runs from 0 to 1.
    std::string_view operands;  // 18 characters: three right-aligned fields of 5 and a blank each
};
// A colour is known by its index here, which is what the text attributes carry. Moving entries
// changes what stored numbers mean, and kBlack has to follow BLACK. Names with the same operands,
// such as NAVY and NAVY BLUE, are separate entries and get different numbers.
constexpr std::array<Colour, 74> kColours = {{
    {"AQUAMARINE", "0.438 0.855 0.574 "},
    {"MEDIUM AQUAMARINE", "0.195 0.797 0.598 "},
    {"BLACK", "    0     0     0 "},
    {"BLUE", "    0     0 0.996 "},
    {"CADET BLUE", "0.371 0.621 0.621 "},
    {"CORNFLOWER BLUE", "0.258 0.258 0.434 "},
    {"DARK SLATE BLUE", "0.418 0.136 0.555 "},
    {"LIGHT BLUE", "0.746 0.844 0.844 "},
    {"LIGHT STEEL BLUE", "0.656 0.656 0.734 "},
    {"MEDIUM BLUE", "0.195 0.195 0.797 "},
    {"MEDIUM SLATE BLUE", "0.496     0 0.996 "},
    {"MIDNIGHT BLUE", "0.184 0.184 0.309 "},
    {"NAVY BLUE", "0.136 0.136 0.555 "},
    {"NAVY", "0.136 0.136 0.555 "},
    {"SKY BLUE", "0.195 0.598 0.797 "},
    {"SLATE BLUE", "    0 0.496 0.996 "},
    {"STEEL BLUE", "0.136 0.418 0.555 "},
    {"CORAL", "0.996 0.496     0 "},
    {"CYAN", "    0 0.996 0.996 "},
    {"FIREBRICK", "0.555 0.136 0.136 "},
    {"GOLD", "0.797 0.496 0.195 "},
    {"GOLDENROD", "0.855 0.855 0.438 "},
    {"MEDIUM GOLDENROD", "0.914 0.914 0.676 "},
    {"LIME", "    0 0.996     0 "},
    {"DARK GREEN", "0.184 0.309 0.184 "},
    {"DARK OLIVE GREEN", "0.309 0.309 0.184 "},
    {"FOREST GREEN", "0.136 0.555 0.136 "},
    {"LIME GREEN", "0.195 0.797 0.195 "},
    {"MEDIUM FOREST GREEN", "0.418 0.555 0.136 "},
    {"MEDIUM SEA GREEN", "0.258 0.434 0.258 "},
    {"MEDIUM SPRING GREEN", "0.496 0.996     0 "},
    {"PALE GREEN", "0.656 0.734 0.656 "},
    {"SEA GREEN", "0.136 0.555 0.418 "},
    {"SPRING GREEN", "    0 0.996 0.496 "},
    {"YELLOW GREEN", "0.598 0.797 0.195 "},
    {"DARK SLATE GREY", "0.184 0.309 0.309 "},
    {"DIM GREY", "0.328 0.328 0.328 "},
    {"LIGHT GREY", "0.656 0.656 0.656 "},
    {"KHAKI", "0.621 0.621 0.371 "},
    {"MAGENTA", "0.996     0 0.996 "},
    {"MAROON", "0.555 0.136 0.418 "},
    {"ORANGE", "0.797 0.195 0.195 "},
    {"ORCHID", "0.855 0.438 0.855 "},
    {"DARK ORCHID", "0.598 0.195 0.797 "},
    {"MEDIUM ORCHID", "0.574 0.438 0.855 "},
    {"PINK", "0.734 0.559 0.559 "},
    {"PLUM", "0.914 0.676 0.914 "},
    {"RED", "0.996     0     0 "},
    {"INDIAN RED", "0.309 0.184 0.184 "},
    {"MEDIUM VIOLET RED", "0.855 0.438 0.574 "},
    {"ORANGE RED", "0.996     0 0.496 "},
    {"VIOLET RED", "0.797 0.195 0.597 "},
    {"SALMON", "0.434 0.258 0.258 "},
    {"SIENNA", "0.554 0.418 0.137 "},
    {"TAN", "0.855 0.574 0.438 "},
    {"THISTLE", "0.844 0.746 0.844 "},
    {"TURQUOISE", "0.676 0.914 0.914 "},
    {"DARK TURQUOISE", "0.438 0.574 0.855 "},
    {"MEDIUM TURQUOISE", "0.438 0.855 0.855 "},
    {"VIOLET", "0.308 0.184 0.309 "},
    {"BLUE VIOLET", "0.621 0.371 0.621 "},
    {"WHEAT", "0.844 0.844 0.746 "},
    {"WHITE", "0.996 0.996 0.996 "},
    {"YELLOW", "0.996 0.996     0 "},
    {"GREEN YELLOW", "0.574 0.855 0.438 "},
    {"GREEN", "0.136 0.555 0.136 "},
    {"OLIVE", "0.418 0.555 0.136 "},
    {"PURPLE", "0.418 0.136 0.555 "},
    {"TEAL", "0.136 0.418 0.555 "},
    {"GRAY", "0.328 0.328 0.328 "},
    {"GREY", "0.328 0.328 0.328 "},
    {"SILVER", "0.750 0.750 0.750 "},
    {"FUCHSIA", "0.996     0 0.996 "},
    {"AQUA", "    0 0.996 0.996 "},
}};
// The index of BLACK in kColours, also used for a colour number outside the table.
constexpr int32_t kBlack = 2;

// Page sizes by PAGESIZE index: width, height in points.
constexpr std::array<std::array<int16_t, 2>, 43> kPageSizes = {{
    {612, 792},   {612, 1008},  {1224, 792},  {612, 792},  {792, 1224}, {1224, 1584}, {1584, 2448}, {2448, 3168},
    {2385, 3373}, {1684, 2384}, {1191, 1684}, {842, 1191}, {595, 842},  {792, 1224},  {396, 612},   {540, 756},
    {419, 595},   {708, 1003},  {515, 728},   {612, 936},  {609, 779},  {720, 1008},  {279, 639},   {297, 684},
    {324, 747},   {324, 792},   {360, 828},   {311, 623},  {918, 1298}, {649, 918},   {459, 649},   {323, 459},
    {323, 649},   {708, 1000},  {498, 708},   {498, 354},  {311, 651},  {279, 540},   {261, 468},   {1071, 792},
    {612, 864},   {612, 936},   {612, 792},
}};

// The limit counts the listed fonts. loadFontTable puts Courier in front afterwards, so a full
// list without a plain Courier makes a table of 101 entries.
constexpr int kMaxFonts = 100;
constexpr int kMetricsSlots = 15;
// One state per panel; panel numbers past the end are clamped and share the last state.
constexpr int kLineStates = 100;
constexpr int16_t kNotLoaded = -1;
// Kept apart from kNotLoaded so that a font whose metrics could not be read is not tried again,
// and its message is not repeated, for every text measured.
constexpr int16_t kLoadFailed = -2;

struct FontEntry {
    std::string metricsFile;
    // Padded with blanks and without an end mark. psRealizeFont compares all 40 bytes, so the
    // padding has to be the same in every entry.
    char name[40];
    // Taken from the metrics file, so it is empty until the font's metrics have been loaded;
    // Courier has its name from the start.
    std::string psName;
    bool bold = false;
    bool italic = false;
    // An index into State::slots, or one of the two negative marks. It changes when metrics are
    // thrown out and the slots behind them move down.
    int16_t slot = kNotLoaded;
};

// The metrics a slot keeps of a loaded AFM: widths by code page 437 byte, the box height.
struct Metrics {
    // The way back from a slot to its font. It must agree with FontEntry::slot, since metricsOf
    // uses it to correct the fonts when slots move.
    int16_t entry = -1;
    std::array<int16_t, 256> widths{};
    int16_t boxBottom = 0, boxTop = 0;
};

// What the PostScript output is known to be set to for one panel. Font, colour and width are
// written only when they differ from it, so anything that changes them in the output must also
// change this record or mark it unknown.
struct LineState {
    int32_t colour = kBlack;
    // No font has this index, so the first text after a reset writes its font.
    int16_t font = 9999;
    int32_t size = 0;
    int16_t style = 0;
    // The callers pass 5, 10 and 20, so this start value differs from all of them and the first
    // rule writes its width.
    int32_t lineWidth = 1;  // in tenths of a point
};

struct EpsFile {
    std::string path;
    int16_t llx = 0, lly = 0, urx = 0, ury = 0;
};

// Everything the driver knows between psOpen and psClose; both assign a fresh State, so nothing is
// carried from one report to the next. The fonts and slots refer to each other by index, and
// nextRecord tells whether an output file is under way.
struct State {
    std::vector<FontEntry> fonts;
    std::vector<Metrics> slots;  // slot 0 is Courier's when its metrics loaded at open
    bool courierLoaded = false;
    std::array<LineState, kLineStates> lines{};
    std::vector<EpsFile> eps;
    std::string fileKey = std::string(kFileKeyLength, ' ');
    int32_t nextRecord = 0;    // 0: header not written yet
    bool failed = false;       // the output cannot be made: nothing more is written
    std::string writeFailure;  // why a record of the output could not be written
    int32_t y = 0;             // the vertical position, in PostScript's upward points
    int32_t spaceBelow = 0;    // the space the previous line leaves below it
    bool noSpaceAbove = false;
    int32_t pageMarks = 0;  // page marks given out (the header writes the first)
    bool fontMap = false;
    int16_t paperWidth = 612, paperHeight = 792;
};

State& state()
{
    static State s;
    return s;
}

SSPAGEBLOCK page()
{
    return blockOf<SSPAGEBLOCK>(ENGSLOTS);
}

std::string trimmed(std::string_view text)
{
    return std::string(win::trimBlanks(text));
}

// With ON or OFF no style sheet is named, and loadFontTable then reads no font list and leaves
// Courier as the sole font.
bool styleOnOrOff()
{
    const std::string setting = trimmed(page().styleSheet());
    return setting == "ON" || setting == "OFF";
}

bool landscape()
{
    return page().orientation() == 1 && page().mode() != 5 && trimmed(page().styleSheet()) != "OFF";
}

// The page size of the page block in PostScript's sense: landscape pages are the paper turned.
void paperSize(int16_t& width, int16_t& height)
{
    // An index outside the table takes the first size, 612 by 792. In landscape the two are
    // swapped, so the width becomes 792 and the height 612, and the rest of the driver can count y
    // from the turned page's height.
    const int32_t index = page().pageSize();
    const auto& size = kPageSizes[static_cast<size_t>(index >= 0 && index < 43 ? index : 0)];
    width = size[0];
    height = size[1];
    if (landscape())
        std::swap(width, height);
}

// --- metrics ---------------------------------------------------------------------------------

std::optional<std::string> findMetrics(const std::string& name)
{
    if (auto found = rtFindOnPath(name))
        return found;
    // The system directory is tried just for plain file names. One that begins with a dot or holds
    // a slash already says where to look and is not joined to it.
    if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos)
        return std::nullopt;
    const std::string directory(kSystemMetricsDirectory);
    std::ifstream probe(directory + "/" + name);
    if (probe)
        return directory + "/" + name;
    return std::nullopt;
}

// Reads a metrics file: the reader's result, or kAfmEarlyEnd when the file cannot be opened.
// The widths are taken by glyph name, so that every byte is measured as the letter the
// re-encoded font prints for it; a name the font lacks keeps the width of its code.
int16_t readMetrics(const std::string& path, Metrics& metrics, std::string& psName, bool& opened)
{
    // The stream closes itself on every return. The deleter is not called for a null pointer, so a
    // failed open needs no case of its own.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(path.c_str(), "r"), std::fclose);
    opened = stream != nullptr;
    if (!opened)
        return kAfmEarlyEnd;
    StyleLink link = 0;
    const int16_t result = afmRead(stream.get(), link, kAfmGlobals | kAfmCharMetrics);
    auto* font = styleRecord<AfmFont>(link);
    if (font != nullptr) {
        if (auto* g = styleRecord<AfmGlobals>(font->globals)) {
            if (g->fontName != 0)
                psName = afmText(g->fontName);
            metrics.boxBottom = g->lly;
            metrics.boxTop = g->ury;
        }
        metrics.widths.fill(0);
        if (font->chars != 0) {
            const auto* chars = reinterpret_cast<const AfmCharEntry*>(ssBytes(font->chars, 1));
            // Marks the codes whose width was found by glyph name, so that a later glyph cannot
            // replace it by its own code. If a file has "quoteright" at code 39 and "quotesingle"
            // without a code, byte 39 first gets the width of quoteright and then, by name, that
            // of quotesingle, which stays.
            std::array<bool, 256> named{};
            for (int i = 0; i < font->charCount; ++i) {
                const std::string_view name = afmText(chars[i].name);
                if (chars[i].code >= 0 && chars[i].code < 256 && !named[static_cast<size_t>(chars[i].code)])
                    metrics.widths[static_cast<size_t>(chars[i].code)] = chars[i].xWidth;
                // The search goes through all 256 codes and does not stop at a match, because one
                // glyph may stand at several: the width of "space" goes to 32 and 255.
                for (int code = 0; code < 256; ++code)
                    if (!named[static_cast<size_t>(code)] && name == kCp437Names[static_cast<size_t>(code)] &&
                        name != ".notdef") {
                        metrics.widths[static_cast<size_t>(code)] = chars[i].xWidth;
                        named[static_cast<size_t>(code)] = true;
                    }
            }
        }
    }
    // The widths, the box and the name have been copied out by now. Views from afmText and
    // pointers into the font must not be used after this call.
    afmFree(link);
    return result;
}

// The slot of an entry's metrics, loaded on demand; nullptr: no metrics (600 per character).
const Metrics* metricsOf(int16_t entryIndex)
{
    State& s = state();
    // An index outside the table is treated as Courier's, which loadFontTable has put at entry 0.
    if (entryIndex < 0 || entryIndex >= static_cast<int16_t>(s.fonts.size()))
        entryIndex = 0;
    FontEntry& entry = s.fonts[static_cast<size_t>(entryIndex)];
    if (entry.slot >= 0)
        return &s.slots[static_cast<size_t>(entry.slot)];
    // Courier is loaded at open or not at all, so it is not tried here. courierLoaded has to be
    // asked before slot 0 is used: without Courier's metrics that slot may belong to another font.
    if (entry.slot == kLoadFailed || entryIndex == 0)
        return s.courierLoaded ? &s.slots[0] : nullptr;
    Metrics metrics;
    metrics.entry = entryIndex;
    bool opened = false;
    const auto path = findMetrics(entry.metricsFile);
    std::string psName;
    const int16_t result = path ? readMetrics(*path, metrics, psName, opened) : kAfmEarlyEnd;
    // Only these results count as a failure; with any other result of the reader, what it has read
    // is used. The font is then measured with Courier's widths, or with 600 per character when
    // there are none.
    if (!path || !opened || result == kAfmEarlyEnd || result == kAfmNoMemory) {
        rtMessage(msg::kFontMetricsUnreadable, entry.metricsFile);
        entry.slot = kLoadFailed;
        return s.courierLoaded ? &s.slots[0] : nullptr;
    }
    // cellText depends on this: it calls metricsOf to have the font's PostScript name filled in
    // before it prints the font change.
    if (!psName.empty())
        entry.psName = psName;
    if (static_cast<int>(s.slots.size()) == kMetricsSlots) {
        // Full: the metrics loaded first after Courier's give way; Courier's slot stays.
        const size_t first = s.courierLoaded ? 1 : 0;
        // The font that loses its slot goes back to kNotLoaded, so it can be read again when next
        // needed. Erasing moves the later slots down by one, and the loop gives their fonts the
        // new numbers. With Courier loaded, slots 2 to 14 become 1 to 13 and the new metrics take
        // 14.
        s.fonts[static_cast<size_t>(s.slots[first].entry)].slot = kNotLoaded;
        s.slots.erase(s.slots.begin() + static_cast<std::ptrdiff_t>(first));
        for (size_t i = first; i < s.slots.size(); ++i)
            s.fonts[static_cast<size_t>(s.slots[i].entry)].slot = static_cast<int16_t>(i);
    }
    s.slots.push_back(metrics);
    entry.slot = static_cast<int16_t>(s.slots.size() - 1);
    // The pointer is good only until the next metrics are loaded, since adding or erasing a slot
    // can move the others.
    return &s.slots.back();
}

int32_t charWidth(const Metrics* metrics, unsigned char c)
{
    // Widths are in thousandths of the font size. 600 is the width of every Courier character: at
    // 12 points that is 7.2 points.
    return metrics == nullptr ? 600 : metrics->widths[c];
}

// --- font table ------------------------------------------------------------------------------

void addFont(std::string_view metricsFile, std::string_view name, bool bold, bool italic)
{
    State& s = state();
    // Entry 0 is Courier's; a table that is full refuses further fonts.
    if (static_cast<int>(s.fonts.size()) >= kMaxFonts) {
        ssTrace("PostScript font table full: " + trimmed(name) + " left out");
        return;
    }
    FontEntry entry;
    entry.metricsFile = std::string(metricsFile);
    std::memset(entry.name, ' ', sizeof entry.name);
    std::memcpy(entry.name, name.data(), std::min(name.size(), sizeof entry.name));
    entry.bold = bold;
    entry.italic = italic;
    s.fonts.push_back(std::move(entry));
}

// The font list file ZOLFONT.TXT in pairs of records: 0, kFontListUnreadable, or -1 when there
// is none.
int16_t readFontList(std::vector<std::array<std::string, 2>>& pairs, std::vector<std::array<bool, 2>>& flags)
{
    const std::string key = makeFileKey("ZOLFONT", "TXT");
    std::array<char, kRecordLimit> record{};
    int32_t status = 0;
    // This first read only tells a missing file from an unreadable or empty one; the loop reads
    // record 1 again. A missing list is no error for loadFontTable, an unreadable one stops the
    // open.
    const int32_t first = rtReadRec(1, FileKey(key.data(), kFileKeyLength), record);
    if (first == kRecordNoFile) {
        rtDropRec(FileKey(key.data(), kFileKeyLength));
        return -1;
    }
    if (first <= 0) {
        rtDropRec(FileKey(key.data(), kFileKeyLength));
        return msg::kFontListUnreadable;
    }
    // An odd record holds the metrics file, the even one after it the font. The list ends at the
    // first record that gives no text, and a file name without its second record is left out.
    for (int32_t n = 1;; n += 2) {
        const int32_t a = rtReadRec(n, FileKey(key.data(), kFileKeyLength), record);
        if (a <= 0)
            break;
        std::string file = trimmed(std::string_view(record.data(), static_cast<size_t>(a)));
        // The buffer is blanked between the reads because the name below is always taken as 40
        // characters; a shorter record would otherwise end in the remains of the file name.
        record.fill(' ');
        const int32_t b = rtReadRec(n + 1, FileKey(key.data(), kFileKeyLength), record);
        if (b <= 0)
            break;
        std::string name(record.data(), 40);
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        pairs.push_back({file, name});
        // Columns 41 and 46 of the font record mark bold and italic; any character but a blank
        // counts. The length is tested first, so a shorter record means neither.
        flags.push_back({b >= 41 && record[40] != ' ', b >= 46 && record[45] != ' '});
    }
    rtCloseRec(status, FileKey(key.data(), kFileKeyLength));
    return 0;
}

// Just the upright, light Courier qualifies for entry 0; its bold and italic forms stay in the
// table as fonts of their own.
bool isCourier(const FontEntry& entry)
{
    return win::equalsNoCase(trimmed(std::string_view(entry.name, sizeof entry.name)), "Courier") && !entry.bold &&
           !entry.italic;
}

// Builds the table from the font map, or from the font list when there is no map, then rebuilds it
// with Courier in front and loads Courier's metrics. The result is 0 or a message number for
// psOpen to report. It expects the empty slots of a fresh State.
int16_t loadFontTable()
{
    State& s = state();
    std::vector<FontEntry> listed;
    s.fonts.clear();
    s.fontMap = false;
    const StyleLink map = page().fontMap();
    if (!styleOnOrOff()) {
        if (map != 0) {
            s.fontMap = true;
            for (auto* e = ssFontMapFirst(map); e != nullptr; e = ssFontMapNext(*e))
                addFont(e->metricsFile, std::string_view(e->fontName, sizeof e->fontName), e->bold != 0,
                        e->italic != 0);
        } else {
            std::vector<std::array<std::string, 2>> pairs;
            std::vector<std::array<bool, 2>> flags;
            const int16_t read = readFontList(pairs, flags);
            if (read == msg::kFontListUnreadable)
                return msg::kFontListUnreadable;
            for (size_t i = 0; i < pairs.size(); ++i)
                addFont(pairs[i][0], pairs[i][1], flags[i][0], flags[i][1]);
        }
    }
    listed.swap(s.fonts);
    // Courier, found whatever the case of its name, becomes entry 0; the others follow it.
    FontEntry courier;
    std::memset(courier.name, ' ', sizeof courier.name);
    std::memcpy(courier.name, "Courier", 7);
    courier.psName = "Courier";
    bool courierListed = false;
    // This pass only looks for Courier's metrics file. It comes before the entries are moved into
    // the new table, because a moved entry has lost its strings.
    for (auto& entry : listed)
        if (!courierListed && isCourier(entry)) {
            courier.metricsFile = entry.metricsFile;
            courierListed = true;
        }
    s.fonts.push_back(courier);
    bool courierSkipped = false;
    for (auto& entry : listed) {
        // Only the first plain Courier is dropped, as entry 0 stands for it. The other fonts keep
        // their order, which decides which one psFontByName finds first.
        if (!courierSkipped && isCourier(entry)) {
            courierSkipped = true;
            continue;
        }
        s.fonts.push_back(std::move(entry));
    }
    // A list without Courier is no error: entry 0 stays without metrics and is measured at 600 per
    // character. A listed Courier whose file cannot be found or opened does stop the open.
    if (!courierListed)
        return 0;
    const auto path = findMetrics(courier.metricsFile);
    Metrics metrics;
    metrics.entry = 0;
    bool opened = false;
    std::string psName;
    const int16_t result = path ? readMetrics(*path, metrics, psName, opened) : kAfmEarlyEnd;
    if (!path || !opened)
        return msg::kCourierMetricsMissing;
    // Without memory for the reader there are no metrics: Courier stays at 600 a character.
    if (result == kAfmNoMemory)
        return msg::kNoStyleMemory;
    if (!psName.empty())
        s.fonts[0].psName = psName;
    // These are the first metrics loaded, so they get slot 0. metricsOf relies on that place when
    // it falls back on Courier and when it chooses the slot to clear.
    s.slots.push_back(metrics);
    s.fonts[0].slot = 0;
    s.courierLoaded = true;
    return 0;
}

// --- output records --------------------------------------------------------------------------

FileKey outputKey()
{
    return FileKey(state().fileKey.data(), kFileKeyLength);
}

void writeRecord(std::string_view line)
{
    State& s = state();
    // After the first failure nothing more is written and nextRecord stands still, so it still
    // names the record that failed.
    if (s.failed)
        return;
    if (rtWriteRec(s.nextRecord, outputKey(), line) < 0) {
        s.failed = true;
        s.writeFailure = "line " + std::to_string(s.nextRecord) + " of " + recordFileName(outputKey()) +
                         " is longer than " + std::to_string(kRecordLimit) + " characters";
        return;
    }
    ++s.nextRecord;
}

// The output file cannot be written: the reason as a line of output, then message 350 with the
// file's name; the request fails and the file that was there before stays as it was.
void failOutput(const std::string& reason)
{
    if (!reason.empty())
        rtPutText(" " + reason);
    auto reqsts = blockOf<REQSTS>(ENGSLOTS);
    const std::string name = recordFileName(outputKey());
    reqsts.setMessageNumber(msg::kCannotWrite);
    rtMessage(msg::kCannotWrite, name);
    reqsts.setErrorByte(1);
}

std::string number(int32_t value)
{
    // The blank at the end separates PostScript operands, so calls can be strung together:
    // number(72) + number(700) gives "72 700 ".
    return std::to_string(value) + " ";
}

std::string pageMarkText(int32_t pageNumber)
{
    // A page comment takes a label and a position in the file. Both are the same number here, as
    // in "%%Page: 3 3".
    return "%%Page: " + std::to_string(pageNumber) + " " + std::to_string(pageNumber);
}

// Chooses the output's name, opens it and writes all that comes before the first page's text.
// psRawOutput calls it with the first text, when the images are prepared and the page settings are
// known. False means that nothing may follow.
bool writeHeader()
{
    State& s = state();
    auto pb = page();
    std::string name, type;
    // A pending hold writes to the HOLD name, or to "HOLD" when that is blank; it is asked first
    // and so wins over offline output. The rest goes to OFFLINE or PSOUT.
    if (pb.psHoldPending() != 0) {
        name = trimmed(blockOf<HLDNAM>(ENGSLOTS).holdName());
        if (name.empty())
            name = "HOLD";
        type = "PS";
    } else if (blockOf<OUTKND>(ENGSLOTS).outputKind() == 2 || blockOf<SETPAR>(ENGSLOTS).offlineState() != 0) {
        name = "OFFLINE";
        type = "FTM";
    } else {
        name = "PSOUT";
        type = "PS";
    }
    s.fileKey = makeFileKey(name, type);
    rtNewRec(outputKey());
    // Records count from 1. From here on a nonzero nextRecord also tells psRawOutput and psClose
    // that a file is under way.
    s.nextRecord = 1;
    char box[64];
    std::snprintf(box, sizeof box, "%%%%BoundingBox: %4d%4d%4d%4d", pb.leftMargin(), pb.bottomMargin(),
                  pb.pageWidth() + pb.leftMargin(), pb.pageHeight() + pb.bottomMargin());
    char when[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    writeRecord("%!PS-Adobe-3.0");
    writeRecord(box);
    writeRecord(std::string("%%CreationDate: ") + when);
    writeRecord("%%Title: " + name + "." + type);
    // The pages are counted at the end, for the filters that page the file.
    writeRecord("%%Pages: (atend)");
    writeRecord("%%EndComments");
    const std::string prolog = makeFileKey("PSHDR", "PS");
    std::array<char, kRecordLimit> record{};
    int32_t n = 1;
    for (;; ++n) {
        const int32_t length = rtReadRec(n, FileKey(prolog.data(), kFileKeyLength), record);
        if (length <= 0)
            break;
        writeRecord(std::string_view(record.data(), static_cast<size_t>(length)));
    }
    int32_t status = 0;
    rtCloseRec(status, FileKey(prolog.data(), kFileKeyLength));
    // The loop stopped at record 1, so the prolog gave nothing. The page text uses operators such
    // as SH and SLW that PostScript itself does not have, so without the prolog no page could be
    // printed. The file already begun is dropped when the output is ended or closed.
    if (n == 1) {
        rtMessage(msg::kPrologUnreadable);
        s.failed = true;
        return false;
    }
    writeRecord("%!");
    // Each image file becomes one procedure, EPSF_1, EPSF_2 and so on, and psDrawImage calls it by
    // that number. An image on many pages is thus written to the file once. The numbers are those
    // psPrepareImage has put into driverData.
    for (size_t i = 0; i < s.eps.size(); ++i) {
        writeRecord("/EPSF_" + std::to_string(i + 1) + " {%def");
        std::ifstream in(s.eps[i].path, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            writeRecord(line);
        }
        writeRecord("} def");
        writeRecord("%%");
    }
    // The paper, for the interpreters that lay the page out by it.
    // (Upright: landscape pages are turned on it by the page marks.)
    int16_t uprightWidth = s.paperWidth, uprightHeight = s.paperHeight;
    // paperSize gives landscape pages with the sides swapped; this swap undoes it, so 792 by 612
    // is asked for as 612 by 792.
    if (landscape())
        std::swap(uprightWidth, uprightHeight);
    // The where test lets interpreters without setpagedevice, those of PostScript Level 1, pass
    // over the request instead of stopping with an error.
    writeRecord("/setpagedevice where { pop << /PageSize [" + std::to_string(uprightWidth) + " " +
                std::to_string(uprightHeight) + "] >> setpagedevice } if");
    // The first page's mark is written here and counted later by pageMark, which adds no text for
    // it.
    writeRecord(pageMarkText(1));
    writeRecord("SV");
    return !s.failed;
}

// --- text of lines ---------------------------------------------------------------------------

void pageMark(std::string& out, int16_t panel)
{
    // Adds the change of page to the front of a panel's text. markLength in the page writer finds
    // the end of this mark by its first words and its number of lines, so the text here cannot
    // change without a change there, or grid rules would be put inside the mark.
    State& s = state();
    if (blockOf<PAGCNT>(ENGSLOTS).outputSuppressed() == 0) {
        // The header writes the first page's mark; later pages close the one before.
        if (s.pageMarks++ > 0)
            out += "RS SP\n" + pageMarkText(s.pageMarks) + "\nSV\n";
        // A new page starts with PostScript's own settings, so what was noted about font, colour
        // and width no longer holds. The first panel's mark clears the notes of all panels, a
        // later panel's only its own.
        if (panel == 0)
            s.lines.fill(LineState{});
        else
            s.lines[static_cast<size_t>(std::clamp<int16_t>(panel, 0, kLineStates - 1))] = LineState{};
    }
    // The page is turned by 90 degrees and then shifted back onto the paper by its height, which
    // for a turned 612 by 792 page is 612. It stands after SV, so that it ends with the page.
    if (landscape())
        out += "90 rt\n0 -" + std::to_string(s.paperHeight) + " tr\n";
}

// A text of the output as a PostScript string: ( ) \ escaped, control bytes in octal, and
// long texts continued on further lines so that no record passes the record limit.
std::string psString(std::string_view text)
{
    std::string out = "(";
    size_t run = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += ch;
            run += 2;
        } else if (c < 32 || c == 127) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
            run += 4;
        } else {
            out += ch;
            ++run;
        }
        // run counts the characters written, not those read, and is tested after a whole escape,
        // so a break cannot split one. A backslash before the line end is dropped by PostScript,
        // so the string goes on unbroken. A piece grows to at most 203 characters before its
        // backslash. "a(b" comes out as (a\(b).
        if (run >= 200) {
            out += "\\\n";
            run = 0;
        }
    }
    return out + ")";
}

void colourText(std::string& out, LineState& line, int32_t colour)
{
    // The number is corrected before it is compared, so an unknown colour after black writes
    // nothing. A state of -1 matches no colour and always causes one to be written.
    if (colour < 0 || colour >= static_cast<int32_t>(kColours.size()))
        colour = kBlack;
    if (colour == line.colour)
        return;
    out += std::string(kColours[static_cast<size_t>(colour)].operands) + " setrgbcolor\n";
    line.colour = colour;
}

void lineWidthText(std::string& out, LineState& line, int32_t tenths)
{
    if (tenths == line.lineWidth)
        return;
    // Apart from 5, the tenths have to be whole points: 20 gives "2", while 15 would be cut to
    // "1".
    out += tenths == 5 ? "0.5" : std::to_string(tenths / 10);
    out += " SLW\n";
    line.lineWidth = tenths;
}

void cellText(std::string& out, LineState& line, const SSTEXTATTR& attributes, int32_t x, int32_t y,
              std::string_view text)
{
    // A blank text leaves no mark on the paper, so neither it nor its font and colour are written,
    // and the panel's state stays as it was.
    if (text.find_first_not_of(' ') == std::string_view::npos)
        return;
    State& s = state();
    int16_t font = attributes.font;
    if (font < 0 || font >= static_cast<int16_t>(s.fonts.size()))
        font = 0;
    const int16_t style = attributes.style < 0 ? 0 : attributes.style;
    const int32_t size = attributes.size > 0 ? attributes.size : 12;
    // Of the style bits only 8 changes the font's name in the output; bold and italic are entries
    // of their own in the font table.
    if (font != line.font || size != line.size || (style & 8) != (line.style & 8)) {
        // Called for its effect and not its result: it loads the metrics if needed and so fills in
        // psName. A font still without a name prints as Courier.
        metricsOf(font);
        std::string name = s.fonts[static_cast<size_t>(font)].psName;
        if (name.empty())
            name = "Courier";
        out += number(size) + "/" + name + ((style & 8) != 0 ? "-Outline" : "") + " ff\n";
        line.font = font;
        line.size = size;
        line.style = style;
    }
    colourText(out, line, attributes.textColor);
    // Position, move, string and operator make one text, for example "36 742 M (Total) SH". Style
    // bit 4 chooses lshow in place of SH.
    out += number(x) + number(y) + "M " + psString(text) + ((style & 4) != 0 ? " lshow\n" : " SH\n");
}

// Copies what was built into the caller's buffer, whole lines only, within the room.
int32_t handOver(const std::string& text, char* buffer, int16_t room)
{
    if (buffer == nullptr || room <= 0)
        return 0;
    size_t length = text.size();
    if (length > static_cast<size_t>(room)) {
        // The cut is made after the last line end that fits, as half an operator line would make
        // the output invalid. When not even one line fits, nothing is handed over. The buffer gets
        // no end mark, so the caller must use the length returned.
        length = text.rfind('\n', static_cast<size_t>(room) - 1);
        length = length == std::string::npos ? 0 : length + 1;
        ssTrace("PostScript line longer than the output buffer: cut");
    }
    std::memcpy(buffer, text.data(), length);
    return static_cast<int32_t>(length);
}

bool panelPrints(const SSPANEL* panel, int32_t column)
{
    if (panel == nullptr)
        return true;
    // Columns count from 1 and the highest bit of a byte comes first: column 10 is bit 9, which is
    // mask 0x40 in byte 1. Without a panel table every column prints.
    const int32_t bit = column - 1;
    return (panel->columns[bit / 8] & (0x80 >> (bit % 8))) != 0;
}

// --- operations ------------------------------------------------------------------------------

int32_t psDefaultAttributes(SSTEXTATTR& a)
{
    // Font 0 is Courier, so the defaults hold even when no font list was read. A background of -1
    // means that none is filled.
    a.font = 0;
    a.size = 12;
    a.style = 0;
    a.textColor = kBlack;
    a.backColor = -1;
    return 0;
}

int32_t psPageSize(int16_t* record)
{
    int16_t width = 0, height = 0;
    paperSize(width, height);
    // The sheet read after the open may have turned the page.
    state().paperWidth = width;
    state().paperHeight = height;
    // The caller's record takes the height first and then the width, the other way round from
    // paperSize; the four words after them are cleared.
    record[0] = height;
    record[1] = width;
    for (int i = 2; i < 6; ++i)
        record[i] = 0;
    return 0;
}

// Bits of what choose the work: 4 measures one character repeated length times, 1 and 8 together
// fit the text into the available width, 2 adds the heights. The width is returned in any case, so
// result may be null when only that is wanted.
int32_t psMeasure(const char* text, int16_t length, SSTEXTATTR& a, SSMEASURE* result, int16_t what)
{
    const Metrics* metrics = metricsOf(a.font);
    const int32_t size = a.size > 0 ? a.size : 12;
    // Widths are added up in thousandths and turned into points once at the end, so the cut-off
    // fractions do not pile up: five characters of 600 at 12 points are 36, where rounding each
    // would give 35.
    auto points = [size](int64_t units) { return static_cast<int32_t>(units * size / 1000); };
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int64_t units = 0;
    if (length > 0 && (what & 4) != 0) {
        units = static_cast<int64_t>(charWidth(metrics, bytes[0])) * length;
    } else {
        for (int i = 0; i < length; ++i)
            units += charWidth(metrics, bytes[i]);
    }
    int32_t width = points(units);
    if (result != nullptr && (what & 1) != 0 && (what & 8) != 0) {
        const int64_t available = static_cast<int64_t>(result->available) * 1000;
        // Both sides are thousandths of a point, so a text that exceeds the room by a fraction is
        // not taken as fitting. A fitCount of -1 means that the whole text fits.
        if (units * size <= available) {
            result->fitCount = -1;
        } else if (result->fitMode == 6) {
            // Keeps what fits together with a "!" that marks the cut.
            const int64_t mark = charWidth(metrics, '!');
            int64_t kept = 0;
            int count = 0;
            // The room for the mark is kept free at every step. With 30 points available, size 12
            // and widths of 600, three characters and the mark need 28.8 and fit, a fourth does
            // not; fitCount becomes 4 with the mark and the width 28.
            while (count < length && (kept + charWidth(metrics, bytes[count]) + mark) * size <= available)
                kept += charWidth(metrics, bytes[count++]);
            result->fitCount = static_cast<int16_t>(count + 1);
            width = points(kept + mark);
        } else {
            // A text that does not fit is measured as a row of asterisks, no more than it has
            // characters. In 30 points at size 12 and width 600 there is room for 4. The least
            // width of 1 avoids a division by zero for a font without an asterisk.
            const int64_t star = std::max<int64_t>(charWidth(metrics, '*'), 1);
            int64_t count = available / (star * size);
            count = std::min<int64_t>(count, length);
            result->fitCount = static_cast<int16_t>(count);
            width = points(count * star);
        }
    }
    if (result != nullptr) {
        result->width = static_cast<int16_t>(width);
        if ((what & 2) != 0) {
            // Without metrics the height is the font size and eight tenths of it lie above the
            // baseline: size 12 gives height 12, ascent 9 and descent 3.
            if (metrics == nullptr) {
                result->height = static_cast<int16_t>(size);
                result->ascent = static_cast<int16_t>(size * 8 / 10);
            } else {
                // The 500 rounds to the nearest point. A font box from -250 to 805 at size 12
                // gives height 13 and ascent 10. The descent is taken as the difference, so that
                // the two parts always add up to the height.
                result->height = static_cast<int16_t>((size * (metrics->boxTop - metrics->boxBottom) + 500) / 1000);
                result->ascent = static_cast<int16_t>((size * metrics->boxTop + 500) / 1000);
            }
            result->descent = static_cast<int16_t>(result->height - result->ascent);
            result->leading = 0;
        }
    }
    return width;
}

int32_t psStyleBits(const char* word, int16_t length)
{
    return ssStyleBits(word, length);
}

int32_t psRealizeFont(SSTEXTATTR& a)
{
    State& s = state();
    if (a.font < 0 || a.font >= static_cast<int16_t>(s.fonts.size()))
        return 0;
    const int16_t style = a.style < 0 ? 0 : a.style;
    const FontEntry& current = s.fonts[static_cast<size_t>(a.font)];
    // Looks for the entry of the same name whose bold and italic marks match style bits 1 and 2.
    // When the table has none, the font stays as it is and is still printed, and the result is 0
    // in either case.
    for (size_t i = 0; i < s.fonts.size(); ++i)
        if (std::memcmp(s.fonts[i].name, current.name, sizeof current.name) == 0 &&
            s.fonts[i].bold == ((style & 1) != 0) && s.fonts[i].italic == ((style & 2) != 0)) {
            a.font = static_cast<int16_t>(i);
            break;
        }
    return 0;
}

int32_t psColorByName(const char* name, int16_t length, int32_t& colour)
{
    // Blanks around the name and its case do not matter. A name not in the table leaves the
    // caller's colour unchanged and gives the message number.
    const std::string wanted = trimmed(std::string_view(name, static_cast<size_t>(std::max<int16_t>(length, 0))));
    for (size_t i = 0; i < kColours.size(); ++i)
        if (win::equalsNoCase(kColours[i].name, wanted)) {
            colour = static_cast<int32_t>(i);
            return 0;
        }
    return msg::kInvalidValue;
}

int32_t psFontByName(const char* name, int16_t length, SSTEXTATTR& a)
{
    State& s = state();
    const std::string wanted = trimmed(std::string_view(name, static_cast<size_t>(std::max<int16_t>(length, 0))));
    const int16_t style = a.style < 0 ? 0 : a.style;
    for (size_t i = 0; i < s.fonts.size(); ++i) {
        const FontEntry& entry = s.fonts[i];
        // With a font map the whole 40-character name counts, else the value's length.
        const std::string entryName = s.fontMap ? trimmed(std::string_view(entry.name, sizeof entry.name))
                                                : std::string(entry.name, std::min(wanted.size(), sizeof entry.name));
        // Without a font map a shortened name is enough, since just as many characters as the
        // value has are compared: "HELV" finds the first entry that begins so and has the wanted
        // bold and italic marks. The order of the font list therefore matters.
        if (win::equalsNoCase(entryName, wanted) && entry.bold == ((style & 1) != 0) &&
            entry.italic == ((style & 2) != 0)) {
            a.font = static_cast<int16_t>(i);
            return 0;
        }
    }
    return msg::kFontUnknownPs;
}

int32_t psSetSize(int16_t size, SSTEXTATTR& a)
{
    a.size = size;
    return 0;
}

int32_t psOpen()
{
    State& s = state();
    // Clears what an earlier report left before anything is loaded; loadFontTable needs the slots
    // empty.
    s = State{};
    paperSize(s.paperWidth, s.paperHeight);
    blockOf<PAGCNT>(ENGSLOTS).setPageNumber(1);
    if (const int16_t failure = loadFontTable(); failure != 0) {
        // The checked heap has said 3205 already.
        if (failure != msg::kNoStyleMemory)
            rtMessage(failure, failure == msg::kCourierMetricsMissing
                                   ? trimmed(s.fonts.empty() ? "" : s.fonts[0].metricsFile)
                                   : std::string());
        return failure;
    }
    auto pb = page();
    // The top of the printing area, measured upwards from the foot of the paper: 720 points of
    // page over a margin of 36 start at 756, and lines move down from there.
    s.y = pb.pageHeight() + pb.bottomMargin();
    return 0;
}

void psPageBottom()
{
    auto pb = page();
    State& s = state();
    s.y = s.paperHeight + pb.bottomMargin() - pb.pageHeight() - pb.topMargin();
}

int32_t psNodeDefaults(SSNODE& node)
{
    return psDefaultAttributes(node.text);
}

void psSkipDown(int16_t height, int16_t flag)
{
    auto pb = page();
    State& s = state();
    // The height is counted from the top of the page and not from the last line, so a height of 0
    // puts the position back to the top. The page writer uses that at each page start.
    s.y = pb.pageHeight() + pb.bottomMargin() - height;
    if (flag != 0)
        s.noSpaceAbove = true;
}

// Builds one panel's part of a line as PostScript text. It must be called for panel 0 first, since
// only that call moves the vertical position. The items come from the columns, the fonts and
// colours already set from the panel's LineState.
int32_t psWriteLine(char* buffer, int16_t room, int16_t panelIndex, int16_t xOffset, const SSNODE* node)
{
    State& s = state();
    auto pb = page();
    const SSPANEL* panel = ssPanel(panelIndex);
    LineState& line = s.lines[static_cast<size_t>(std::clamp<int16_t>(panelIndex, 0, kLineStates - 1))];
    std::string out;
    // The tallest cell of the whole line, over every panel: the line moves down once, with the
    // first panel, and the others write at the same height.
    int32_t height = 0;
    bool anyItem = false;
    int32_t lastColumn = 0;
    for (int32_t c = 1; c <= pb.columns(); ++c) {
        const SSCOLUMN* column = ssColumn(c);
        if (column == nullptr)
            continue;
        if (panelPrints(panel, c))
            lastColumn = c;
        for (auto* item = styleRecord<SSITEM>(column->items); item != nullptr; item = styleRecord<SSITEM>(item->next)) {
            height = std::max<int32_t>(height, (item->flags & kItemRule) != 0 ? 12 : item->height);
            anyItem = true;
        }
    }
    // A line without items takes no height and leaves the position as it was.
    if (!anyItem)
        return 0;
    // The mark has to come before any text of the page. It may clear the panel's state, which line
    // refers to, so the font and colour are then written anew.
    if (pb.newPage() != 0)
        pageMark(out, panelIndex);
    if (panelIndex == 0) {
        const int32_t above = s.noSpaceAbove || node == nullptr ? 0 : std::max<int16_t>(node->topGap, 0);
        s.noSpaceAbove = false;
        // The space below a line is held back until the next one is placed. From y 742, a line of
        // height 14 with a gap of 3 above it, after one that leaves 2 below, goes to 742 - 19 =
        // 723. y is then the bottom of the line.
        s.y -= above + height + s.spaceBelow;
        s.spaceBelow = node == nullptr ? 0 : std::max<int16_t>(node->bottomGap, 0);
    }
    int32_t x = pb.leftMargin() + xOffset;
    for (int32_t c = 1; c <= pb.columns(); ++c) {
        const SSCOLUMN* column = ssColumn(c);
        if (column == nullptr || !panelPrints(panel, c))
            continue;
        for (auto* item = styleRecord<SSITEM>(column->items); item != nullptr; item = styleRecord<SSITEM>(item->next)) {
            // An absolute item is placed from the left margin, whatever the items before it took
            // up; the items after it follow on from there.
            if ((item->flags & kItemAbsolute) != 0)
                x = pb.leftMargin() + item->position;
            const int32_t left = x + item->xOffset;
            if ((item->flags & kItemRule) != 0) {
                lineWidthText(out, line, 10);
                colourText(out, line, item->fontCopy.textColor);
                // The rule runs through the middle of the line's full height, so it is level
                // across columns whose texts differ in size.
                const int32_t middle = s.y + height / 2;
                out += number(left) + number(middle) + "M " + number(left + item->width) + number(middle) + "L S\n";
            } else {
                const char* text =
                    reinterpret_cast<const char*>(ssBytes(item->text, std::max<int16_t>(item->length, 1)));
                if (text != nullptr && item->length > 0) {
                    // The baseline lies above the line's bottom by the descent of the cell.
                    const int32_t baseline = s.y + std::max(0, item->height - item->ascent);
                    cellText(out, line, item->fontCopy, left, baseline,
                             std::string_view(text, static_cast<size_t>(item->length)));
                }
            }
            x = left + item->width;
            if (c != lastColumn)
                x += item->rightOffset;
        }
    }
    return handOver(out, buffer, room);
}

void psClose()
{
    State& s = state();
    // An output that never reached its end is dropped: no part-written report is left.
    if (s.nextRecord > 0)
        rtDropRec(outputKey());
    blockOf<PAGCNT>(ENGSLOTS).setPageNumber(0);
    page().setPanelCount(0);
    s = State{};
}

// Takes finished text for the file. Code 5 writes it and makes the header first when there is
// none, 4 ends a page, 3 ends the file. Other codes do nothing, and 4 and 3 do nothing before the
// first text.
void psRawOutput(int32_t length, const char* text, int32_t code)
{
    State& s = state();
    switch (code) {
        case 5: {
            if (blockOf<PAGCNT>(ENGSLOTS).outputSuppressed() != 0 || s.failed)
                return;
            if (s.nextRecord == 0 && !writeHeader())
                return;
            std::string_view rest(text, static_cast<size_t>(std::max<int32_t>(length, 0)));
            // Each line becomes a record without its line end. "a\nb\n" gives two records and no
            // empty third, because the loop stops when nothing is left.
            while (!rest.empty()) {
                const auto end = rest.find('\n');
                writeRecord(rest.substr(0, end));
                if (end == std::string_view::npos)
                    break;
                rest.remove_prefix(end + 1);
            }
            return;
        }
        case 4:
            if (s.nextRecord == 0)
                return;
            writeRecord("RS");
            writeRecord("SP");
            return;
        case 3: {
            if (s.nextRecord == 0)
                return;
            // A failed report leaves no file; the file that was there before stays as it was.
            if (blockOf<REQSTS>(ENGSLOTS).errorByte() != 0 || s.failed) {
                rtDropRec(outputKey());
                // A record that could not be written fails the request (a missing prolog has said
                // its message already).
                if (s.failed && blockOf<REQSTS>(ENGSLOTS).errorByte() == 0) {
                    // The reason is empty when the prolog was missing, and then only the error
                    // byte is set.
                    if (!s.writeFailure.empty())
                        failOutput(s.writeFailure);
                    blockOf<REQSTS>(ENGSLOTS).setErrorByte(1);
                }
                // With no file under way any more, psClose has nothing left to drop.
                s.nextRecord = 0;
                return;
            }
            writeRecord("RS");
            writeRecord("SP");
            writeRecord("%%Trailer");
            // The header always opens page 1, so the count is at least 1 even if no text asked for
            // a page mark.
            writeRecord("%%Pages: " + std::to_string(std::max(s.pageMarks, 1)));
            writeRecord("%%EOF");
            int32_t status = 0;
            // Asked again because one of the trailer's own records may have failed. Then the file
            // is dropped, as an output without its end would be incomplete.
            if (!s.failed) {
                rtCloseRec(status, outputKey());
                if (status != 0)
                    failOutput(rtRecordCloseError());
            } else {
                rtDropRec(outputKey());
                failOutput(s.writeFailure);
            }
            s.nextRecord = 0;
            return;
        }
        default:
            return;
    }
}

// Checks an EPS file and gives the image its number in State::eps. It has to run before the first
// text is written, since writeHeader copies the files into the output. Results: 0 accepted, 3 not
// an EPS file, 4 no bounding box, 5 unreadable or a line too long, 6 a box that is not four
// numbers.
int32_t psPrepareImage(SSIMAGE& image)
{
    State& s = state();
    // The path may fill its field without an end mark, so the length is limited to the field. The
    // name serves when there is no path.
    std::string path(image.path, strnlen(image.path, sizeof image.path));
    if (path.empty())
        path = trimmed(std::string_view(image.name, sizeof image.name));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 5;
    std::string line;
    EpsFile eps;
    eps.path = path;
    bool first = true, box = false;
    // The file is read to its end even after the box is found, because every line has to pass the
    // length test.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Each line becomes one record of the output.
        if (line.size() > 255)
            return 5;
        if (first) {
            if (line.find("EPSF-") == std::string::npos)
                return 3;
            first = false;
            continue;
        }
        const auto at = line.find("%%BoundingBox:");
        // The first bounding box counts. One given as "(atend)" is not read from the end of the
        // file: it yields no numbers and ends with 6.
        if (box || at == std::string::npos)
            continue;
        int values[4] = {};
        int used = 0;
        const std::string rest = line.substr(at + 14);
        const int got =
            std::sscanf(rest.c_str(), "%d %d %d %d%n", &values[0], &values[1], &values[2], &values[3], &used);
        // A box comment with nothing after it is told apart from one with wrong contents: the
        // first gives 5, the second 6.
        if (got == EOF || (got == 0 && rest.find_first_not_of(" \t") == std::string::npos))
            return 5;
        if (got != 4)
            return 6;
        eps.llx = static_cast<int16_t>(values[0]);
        eps.lly = static_cast<int16_t>(values[1]);
        eps.urx = static_cast<int16_t>(values[2]);
        eps.ury = static_cast<int16_t>(values[3]);
        box = true;
    }
    if (first)
        return 3;
    if (!box)
        return 4;
    // A file already prepared keeps its number, so images that share a path share one procedure in
    // the output.
    for (size_t i = 0; i < s.eps.size(); ++i)
        if (s.eps[i].path == path) {
            image.driverData = static_cast<StyleLink>(i + 1);
            return 0;
        }
    s.eps.push_back(eps);
    image.driverData = static_cast<StyleLink>(s.eps.size());
    return 0;
}

int32_t psDrawImage(SSIMAGE& image, char* buffer, int16_t room)
{
    State& s = state();
    // Numbers start at 1, so 0 can stand for an image that was not prepared; it is passed over
    // without an error.
    if (image.driverData < 1 || image.driverData > static_cast<StyleLink>(s.eps.size()))
        return 0;
    const EpsFile& eps = s.eps[static_cast<size_t>(image.driverData - 1)];
    std::string out;
    if (page().newPage() != 0)
        pageMark(out, 0);
    out += "BeginEPSF\n";
    // The image's y is counted down from the top of the paper, while PostScript counts up to the
    // lower edge: on paper 792 high, an image at y 72 with height 100 starts at 620.
    out += number(image.x) + number(s.paperHeight - image.y - image.height) + "translate\n";
    // The box of the file is stretched to the size asked for: 200 units wide into 100 points gives
    // a factor of 0.5. Without a size, or with an empty box, the image keeps its own scale, which
    // also avoids a division by zero.
    if (image.width > 0 && image.height > 0 && eps.urx > eps.llx && eps.ury > eps.lly) {
        char scale[64];
        std::snprintf(scale, sizeof scale, "%.4f %.4f scale\n", static_cast<double>(image.width) / (eps.urx - eps.llx),
                      static_cast<double>(image.height) / (eps.ury - eps.lly));
        out += scale;
    }
    out += "-" + number(eps.llx) + " -" + number(eps.lly) + " translate\n";
    out += "EPSF_" + std::to_string(image.driverData) + "\nEndEPSF\n";
    return handOver(out, buffer, room);
}

int32_t psDrawRule(const void* record, char* buffer, int16_t room)
{
    const auto* grid = static_cast<const SSGRID*>(record);
    if (grid == nullptr)
        return 0;
    State& s = state();
    // Grids go into the text of a panel that this operation is not told, so they set their
    // colour and width whatever the state, and leave every panel's state unknown.
    LineState unknown;
    unknown.colour = -1;
    unknown.lineWidth = -1;
    std::string out;
    // The grid's y runs down from the top of the paper; y1 of 100 on paper 792 high becomes 692.
    const int32_t top = s.paperHeight - grid->y1;
    const int32_t bottom = s.paperHeight - grid->y2;
    // The fill is written before the rule. PostScript paints later marks over earlier ones, so the
    // other order would cover the line with the background.
    if ((grid->flags & kGridFill) != 0 && grid->backColor >= 0) {
        LineState fill = unknown;
        colourText(out, fill, grid->backColor);
        const std::pair<const char*, int32_t> corners[] = {{"ULX", grid->x1}, {"ULY", top},      {"URX", grid->x2},
                                                           {"URY", top},      {"LRX", grid->x2}, {"LRY", bottom},
                                                           {"LLX", grid->x1}, {"LLY", bottom}};
        for (const auto& [name, value] : corners)
            out += std::string("/") + name + " " + number(value) + "def\n";
        out += "ULX ULY M URX URY L LRX LRY L LLX LLY L closepath fill\n";
    }
    if ((grid->flags & (kGridHorizontal | kGridVertical)) != 0) {
        LineState rule = unknown;
        // A heavy rule is 2 points wide, an ordinary one half a point.
        lineWidthText(out, rule, (grid->flags & kGridHeavy) != 0 ? 20 : 5);
        colourText(out, rule, kBlack);
        out += number(grid->x1) + number(top) + "M " + number(grid->x2) + number(bottom) + "L S\n";
    }
    // -1 matches neither a colour nor a width, so the next text or rule of any panel sets its own
    // again. The font is left alone, because no rule changes it.
    for (auto& line : s.lines) {
        line.colour = -1;
        line.lineWidth = -1;
    }
    return handOver(out, buffer, room);
}

}  // namespace

std::string_view cp437GlyphName(int code)
{
    return code >= 0 && code < 256 ? kCp437Names[static_cast<size_t>(code)] : std::string_view(".notdef");
}

int16_t psFontCount()
{
    return static_cast<int16_t>(state().fonts.size());
}
int16_t psSlotEntry(int slot)
{
    const auto& slots = state().slots;
    // An empty or impossible slot gives -1, which is no font entry.
    return slot >= 0 && slot < static_cast<int>(slots.size()) ? slots[static_cast<size_t>(slot)].entry : -1;
}
std::string_view psFontName(int16_t entry)
{
    const auto& fonts = state().fonts;
    // The view points into the font table and is lost when the driver is opened or closed again.
    // It is empty for a font whose metrics have not been loaded yet, unless that is Courier.
    return entry >= 0 && entry < static_cast<int16_t>(fonts.size())
               ? std::string_view(fonts[static_cast<size_t>(entry)].psName)
               : std::string_view();
}

const SSDRIVER& postScriptDriver()
{
    // The table is filled once, at the first call, and shared from then on. An operation not
    // assigned here keeps the default of SSDRIVER.
    static const SSDRIVER driver = [] {
        SSDRIVER d;
        d.defaultAttributes = psDefaultAttributes;
        d.pageSize = psPageSize;
        d.measure = psMeasure;
        d.styleBits = psStyleBits;
        d.realizeFont = psRealizeFont;
        d.colorByName = psColorByName;
        d.fontByName = psFontByName;
        d.setSize = psSetSize;
        d.open = psOpen;
        d.pageBottom = psPageBottom;
        d.nodeDefaults = psNodeDefaults;
        d.skipDown = psSkipDown;
        d.writeLine = psWriteLine;
        d.close = psClose;
        // pageStart stays empty: the landscape turn goes with each page's mark, inside its save.
        d.rawOutput = psRawOutput;
        d.prepareImage = psPrepareImage;
        d.drawImage = psDrawImage;
        d.drawRule = psDrawRule;
        return d;
    }();
    return driver;
}

}  // namespace zolva::engine::style
