// ZVWLIB's device contexts: the virtual printer's at 300 dpi and a 1024 x 768 screen's at
// 96 dpi, with logical fonts that measure through FreeType in the device's units.
#pragma once

#include "platform/win/mul_div.h"

#include <cstdint>

namespace zolva::engine {

// Handles of device contexts and fonts; 0 is none.
using HDC = int16_t;
using HFONT = int16_t;

// GetDeviceCaps indexes.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
// GetSystemMetrics indexes.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;

inline constexpr int kScreenDpi = 96;
inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;

// GetDC(0): the screen's device context (the same one each time); ReleaseDC gives it back.
HDC GetDC(int16_t window);
int ReleaseDC(int16_t window, HDC dc);

// wlPrinterDC(1): a new device context of the virtual printer: its printable area is the
// paper of ZAVIZE.INI [Printer], turned for landscape. 0 when the settings cannot be read.
HDC wlPrinterDC(int16_t mode);
// Deletes a device context wlPrinterDC made; false for any other handle.
bool DeleteDC(HDC dc);

// HORZRES, VERTRES (pixels of the printable area), LOGPIXELSX, LOGPIXELSY; 0 otherwise.
int GetDeviceCaps(HDC dc, int index);
// The screen's sizes: screen, full-screen client area, caption, menu bar, scroll bar.
int GetSystemMetrics(int index);

#pragma pack(push, 2)
struct LOGFONT {
    int16_t lfHeight;  // negative: the character height (em) in device units
    int16_t lfWidth;
    int16_t lfEscapement;
    int16_t lfOrientation;
    int16_t lfWeight;  // 400 normal, 700 bold
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    char lfFaceName[32];  // an installed family (zero-terminated)
};

struct TEXTMETRIC {
    int16_t tmHeight;
    int16_t tmAscent;
    int16_t tmDescent;
    int16_t tmInternalLeading;
    int16_t tmExternalLeading;
    int16_t tmAveCharWidth;
    int16_t tmMaxCharWidth;
    int16_t tmWeight;
};
#pragma pack(pop)

// A logical font: the face fontconfig gives for the family, weight and slant, at the size
// asked for. 0 when there is no such font file or it cannot be read.
HFONT CreateFontIndirect(const LOGFONT& font);
// Selects the font into the device context: the font selected before (0 none).
HFONT SelectObject(HDC dc, HFONT font);
// Deletes a font (it leaves every device context it was selected into).
bool DeleteObject(HFONT font);

// The metrics of the selected font in the device's units; false without one.
bool GetTextMetrics(HDC dc, TEXTMETRIC& metrics);
// The advance widths of the characters first to last (code page 1252) in device units.
bool GetCharWidth(HDC dc, unsigned first, unsigned last, int16_t* widths);

// number * numerator / denominator, rounded half away from zero; -1 for a denominator of 0.
using win::MulDiv;

}  // namespace zolva::engine
