// The Windows numbers the windows are still described by, beside the scroll codes: window, dialog,
// button and static style bits as templates and Create calls pass them, the virtual-key codes of
// the keyboard handlers (OnKeyDown, OnChar), the key and button flags of the mouse handlers, and
// the ternary raster-operation codes the element canvas draws bitmaps with.
#pragma once

#include <cstdint>

namespace zolva::ui {

// Window styles.
inline constexpr std::uint32_t WS_CHILD = 0x40000000u;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
inline constexpr std::uint32_t WS_BORDER = 0x00800000u;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000u;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000u;
// Dialog, button and static control styles.
inline constexpr std::uint32_t DS_SETFONT = 0x40u;
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x00u;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x01u;
inline constexpr std::uint32_t BS_CHECKBOX = 0x02u;
inline constexpr std::uint32_t BS_OWNERDRAW = 0x0Bu;
inline constexpr std::uint32_t SS_LEFT = 0x00u;
inline constexpr std::uint32_t SS_GRAYRECT = 0x05u;

// Virtual-key codes.
inline constexpr int VK_BACK = 8;
inline constexpr int VK_TAB = 9;
inline constexpr int VK_RETURN = 13;
inline constexpr int VK_SHIFT = 16;
inline constexpr int VK_CONTROL = 17;
inline constexpr int VK_PRIOR = 33;
inline constexpr int VK_NEXT = 34;
inline constexpr int VK_END = 35;
inline constexpr int VK_HOME = 36;
inline constexpr int VK_LEFT = 37;
inline constexpr int VK_UP = 38;
inline constexpr int VK_RIGHT = 39;
inline constexpr int VK_DOWN = 40;
inline constexpr int VK_INSERT = 45;
inline constexpr int VK_DELETE = 46;

// The keys and buttons held down, as the mouse handlers take them.
inline constexpr unsigned MK_LBUTTON = 0x0001;
inline constexpr unsigned MK_RBUTTON = 0x0002;
inline constexpr unsigned MK_SHIFT = 0x0004;
inline constexpr unsigned MK_CONTROL = 0x0008;
inline constexpr unsigned MK_MBUTTON = 0x0010;

// Ternary raster operations.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t SRCPAINT = 0x00EE0086;
inline constexpr std::uint32_t SRCAND = 0x008800C6;
inline constexpr std::uint32_t SRCINVERT = 0x00660046;
inline constexpr std::uint32_t SRCERASE = 0x00440328;
inline constexpr std::uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr std::uint32_t NOTSRCERASE = 0x001100A6;
inline constexpr std::uint32_t MERGEPAINT = 0x00BB0226;
inline constexpr std::uint32_t SRCNOTXOR = 0x00990066;  // NOT (source XOR destination)
inline constexpr std::uint32_t PATCOPY = 0x00F00021;
inline constexpr std::uint32_t PATINVERT = 0x005A0049;
inline constexpr std::uint32_t DSTINVERT = 0x00550009;
inline constexpr std::uint32_t BLACKNESS = 0x00000042;
inline constexpr std::uint32_t WHITENESS = 0x00FF0062;

}  // namespace zolva::ui
