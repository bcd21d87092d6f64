// Scroll-bar codes as the windows' scroll handlers take them (the Windows SB_ numbers), and the
// code of a Qt scroll-bar action.
#pragma once

#include <QAbstractSlider>

namespace zolva::ui {

inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

// The code of a QAbstractSlider action; a thumb move gives moveCode (the caller decides between
// tracking, the final position and nothing); -1 for actions no handler takes.
inline int ScrollCodeOf(int action, int moveCode)
{
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return SB_LINEUP;
        case QAbstractSlider::SliderSingleStepAdd:
            return SB_LINEDOWN;
        case QAbstractSlider::SliderPageStepSub:
            return SB_PAGEUP;
        case QAbstractSlider::SliderPageStepAdd:
            return SB_PAGEDOWN;
        case QAbstractSlider::SliderToMinimum:
            return SB_TOP;
        case QAbstractSlider::SliderToMaximum:
            return SB_BOTTOM;
        case QAbstractSlider::SliderMove:
            return moveCode;
        default:
            return -1;
    }
}

}  // namespace zolva::ui
