// The Windows numbers the windows are still described by, beside the scroll codes: window, dialog,
// button and static style bits as templates and Create calls pass them, and the virtual-key codes
// of the keyboard handlers (OnKeyDown, OnChar).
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

}  // namespace zolva::ui
