// Device contexts and logical fonts over FreeType: each font is scaled to its em height in
// the device's pixels, so that the printer (300 dpi) and the screen (96 dpi) measure alike.
#include "platform/engine/device_context.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/virtual_printer.h"
#include "platform/styletab/font_table.h"

namespace zolva::engine {
namespace {

constexpr int kCaptionHeight = 20;
constexpr int kMenuHeight = 19;
constexpr int kScrollBarHeight = 17;
// Slot 1 of the device list is filled with the screen when the state is built, so handle 1 is
// valid before any printer context is made and the first printer context gets handle 2.
constexpr HDC kScreenHandle = 1;

struct Device {
    bool inUse = false;
    int horizontal = 0, vertical = 0;  // printable area in pixels
    int dpi = 0;
    // The selected font's handle, 0 for none. The context does not own the font: DeleteDC leaves
    // it alive, and DeleteObject resets this field.
    HFONT font = 0;
};

struct Font {
    bool inUse = false;
    FT_Face face = nullptr;
    int em = 0;  // pixels
    int16_t weight = 400;
};

// The state shared by the functions below. Handles are indexes into the two vectors, with slot 0
// kept empty so that 0 can mean none; each font in use owns its FreeType face.
struct Devices {
    FT_Library library = nullptr;
    bool libraryTried = false;
    std::vector<Device> devices = std::vector<Device>(2);  // 0 unused, 1 the screen
    std::vector<Font> fonts = std::vector<Font>(1);        // 0 unused
    Devices() { devices[kScreenHandle] = Device{true, kScreenWidth, kScreenHeight, kScreenDpi, 0}; }
    ~Devices()
    {
        // The faces go before the library, because FT_Done_FreeType destroys the faces still open
        // and would leave these pointers dangling.
        for (Font& f : fonts)
            if (f.face != nullptr)
                FT_Done_Face(f.face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

Devices& devices()
{
    static Devices d;
    return d;
}

// Turns a handle into its entry, or null when it is out of range or its slot is free. The pointer
// holds only until the next allocate on the list, which may move the vector.
Device* device(HDC dc)
{
    auto& list = devices().devices;
    return dc > 0 && dc < static_cast<int>(list.size()) && list[static_cast<size_t>(dc)].inUse
               ? &list[static_cast<size_t>(dc)]
               : nullptr;
}

Font* font(HFONT handle)
{
    auto& list = devices().fonts;
    return handle > 0 && handle < static_cast<int>(list.size()) && list[static_cast<size_t>(handle)].inUse
               ? &list[static_cast<size_t>(handle)]
               : nullptr;
}

FT_Library library()
{
    Devices& d = devices();
    if (!d.libraryTried) {
        // Set before the attempt, so that a failed start is not tried again and later calls get
        // null at once.
        d.libraryTried = true;
        if (FT_Init_FreeType(&d.library) != 0)
            d.library = nullptr;
    }
    return d.library;
}

// Code page 1252's characters 0x80-0x9F; the others are those of Latin-1.
constexpr uint16_t kAnsiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

FT_ULong unicodeOf(unsigned code)
{
    // 0x80 gives 0x20AC and 0x41 stays 0x41; a code the page leaves undefined, such as 0x81, gives
    // 0.
    return code >= 0x80 && code < 0xA0 ? kAnsiHigh[code - 0x80] : code;
}

int scaled(int fontUnits, int em, int unitsPerEm)
{
    // Rounds up so that no part of a pixel is lost: 1901 units at an em of 50 with 2048 units per
    // em is 46.4, giving 47.
    return unitsPerEm <= 0 ? 0 : static_cast<int>(std::ceil(static_cast<double>(fontUnits) * em / unitsPerEm));
}

// Points in printer pixels, rounded up so that the printable area gives the paper's points back.
int pixels(int points)
{
    // 595 points are 2479.2 pixels, giving 2480; 612 points are exactly 2550 and stay so.
    return (points * kPrinterDpi + 71) / 72;
}

// Finds the first free slot, or adds one, and returns its index. It does not mark the slot used:
// the caller must store an entry with inUse true, or the next call hands out the same index.
template <class T>
int16_t allocate(std::vector<T>& list)
{
    for (size_t i = 1; i < list.size(); ++i)
        if (!list[i].inUse)
            return static_cast<int16_t>(i);
    // Keeps the index within int16_t; a full list gives 0, the handle for none.
    if (list.size() >= 32767)
        return 0;
    list.emplace_back();
    return static_cast<int16_t>(list.size() - 1);
}

}  // namespace

HDC GetDC(int16_t window)
{
    return window == 0 ? kScreenHandle : 0;
}

int ReleaseDC(int16_t /*window*/, HDC dc)
{
    return dc == kScreenHandle ? 1 : 0;
}

HDC wlPrinterDC(int16_t /*mode*/)
{
    PrinterOptions options{};
    if (wlPrinterOptions(options) == 0)
        return 0;
    int16_t width = 0, height = 0;
    // A paper size that paperPoints does not know is measured as paper 1.
    if (!paperPoints(options.paperSize, width, height))
        paperPoints(1, width, height);
    if (options.orientation == kLandscape)
        std::swap(width, height);
    const HDC handle = allocate(devices().devices);
    if (handle == 0)
        return 0;
    devices().devices[static_cast<size_t>(handle)] = Device{true, pixels(width), pixels(height), kPrinterDpi, 0};
    return handle;
}

bool DeleteDC(HDC dc)
{
    Device* d = device(dc);
    // The screen's context is shared, so it is refused here and stays in use.
    if (d == nullptr || dc == kScreenHandle)
        return false;
    *d = Device{};
    return true;
}

int GetDeviceCaps(HDC dc, int index)
{
    const Device* d = device(dc);
    if (d == nullptr)
        return 0;
    switch (index) {
        case HORZRES:
            return d->horizontal;
        case VERTRES:
            return d->vertical;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return d->dpi;
        default:
            return 0;
    }
}

int GetSystemMetrics(int index)
{
    switch (index) {
        case SM_CXSCREEN:
        case SM_CXFULLSCREEN:
            return kScreenWidth;
        case SM_CYSCREEN:
            return kScreenHeight;
        case SM_CYFULLSCREEN:
            return kScreenHeight - kCaptionHeight;
        case SM_CYCAPTION:
            return kCaptionHeight;
        case SM_CYMENU:
            return kMenuHeight;
        case SM_CYHSCROLL:
            return kScrollBarHeight;
        default:
            return 0;
    }
}

HFONT CreateFontIndirect(const LOGFONT& logical)
{
    FT_Library lib = library();
    if (lib == nullptr)
        return 0;
    const std::string family(logical.lfFaceName, strnlen(logical.lfFaceName, sizeof logical.lfFaceName));
    const auto face = styletab::fontFace(family, logical.lfWeight, logical.lfItalic != 0);
    if (!face)
        return 0;
    FT_Face ftFace = nullptr;
    if (FT_New_Face(lib, face->file.c_str(), face->index, &ftFace) != 0)
        return 0;
    // The sign of lfHeight is dropped, so -50 and 50 both give an em of 50; a height of 0 becomes
    // 1.
    const int em = std::max(1, std::abs(static_cast<int>(logical.lfHeight)));
    // A width of 0 tells FreeType to use the height for both. Until the face is stored in a slot,
    // each failure must close it here.
    if (!FT_IS_SCALABLE(ftFace) || FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(em)) != 0) {
        FT_Done_Face(ftFace);
        return 0;
    }
    const HFONT handle = allocate(devices().fonts);
    if (handle == 0) {
        FT_Done_Face(ftFace);
        return 0;
    }
    devices().fonts[static_cast<size_t>(handle)] = Font{true, ftFace, em, logical.lfWeight};
    return handle;
}

HFONT SelectObject(HDC dc, HFONT handle)
{
    Device* d = device(dc);
    // Checked before anything changes, so a bad handle leaves the current selection alone. Handle
    // 0 is accepted and deselects the font.
    if (d == nullptr || (handle != 0 && font(handle) == nullptr))
        return 0;
    const HFONT before = d->font;
    d->font = handle;
    return before;
}

bool DeleteObject(HFONT handle)
{
    Font* f = font(handle);
    if (f == nullptr)
        return false;
    FT_Done_Face(f->face);
    *f = Font{};
    // The slot can be reused by the next CreateFontIndirect, so a context still holding this
    // handle would silently measure with another font.
    for (Device& d : devices().devices)
        if (d.font == handle)
            d.font = 0;
    return true;
}

bool GetTextMetrics(HDC dc, TEXTMETRIC& metrics)
{
    const Device* d = device(dc);
    const Font* f = d == nullptr ? nullptr : font(d->font);
    if (f == nullptr)
        return false;
    const FT_Face face = f->face;
    int ascent = 0, descent = 0;
    // The font's own Windows ascent and descent where it has them, as a Windows device uses.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks an absent OS/2 table with version 0xFFFF; such a font, or one whose two
    // values are both 0, is measured by its general ascender and descender.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = scaled(os2->usWinAscent, f->em, face->units_per_EM);
        descent = scaled(os2->usWinDescent, f->em, face->units_per_EM);
    } else {
        ascent = scaled(face->ascender, f->em, face->units_per_EM);
        // FreeType gives the descender as negative below the baseline, while tmDescent is a
        // positive distance.
        descent = scaled(-face->descender, f->em, face->units_per_EM);
    }
    std::memset(&metrics, 0, sizeof metrics);
    metrics.tmAscent = static_cast<int16_t>(ascent);
    metrics.tmDescent = static_cast<int16_t>(descent);
    metrics.tmHeight = static_cast<int16_t>(ascent + descent);
    // The part of the height beyond the em: ascent 47 and descent 12 at an em of 50 leave 9.
    metrics.tmInternalLeading = static_cast<int16_t>(std::max(0, ascent + descent - f->em));
    metrics.tmMaxCharWidth = static_cast<int16_t>(scaled(face->max_advance_width, f->em, face->units_per_EM));
    int16_t x = 0;
    // The width of "x" stands for the average width; x stays 0 if the call fails.
    GetCharWidth(dc, 'x', 'x', &x);
    metrics.tmAveCharWidth = x;
    metrics.tmWeight = f->weight;
    return true;
}

bool GetCharWidth(HDC dc, unsigned first, unsigned last, int16_t* widths)
{
    const Device* d = device(dc);
    const Font* f = d == nullptr ? nullptr : font(d->font);
    // The caller's array must hold last - first + 1 entries, as widths[0] belongs to first.
    if (f == nullptr || widths == nullptr || first > last || last > 255)
        return false;
    for (unsigned code = first; code <= last; ++code) {
        FT_UInt glyph = FT_Get_Char_Index(f->face, unicodeOf(code));
        int width = 0;
        // The advance is in 64ths of a pixel, and adding 32 rounds to the nearest: 1000 is 15.6
        // pixels, giving 16. A glyph that does not load counts as width 0 without failing the
        // call.
        if (FT_Load_Glyph(f->face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0)
            width = static_cast<int>((f->face->glyph->advance.x + 32) >> 6);
        widths[code - first] = static_cast<int16_t>(width);
    }
    return true;
}

}  // namespace zolva::engine
