// The choosers that items, the canvas and the Title dialog share: the item font (printer faces
// at 1:1) and the colour snapped to the style colours.
#pragma once

#include "painter/printer_dc.h"

class QWidget;

namespace zolva::painter {

using COLORREF = std::uint32_t;
class CReportCanvas;

// The font dialog on the item's font (printer units) and text colour; OK changes both.
bool ChooseItemFont(LOGFONT& font, COLORREF& color, CReportCanvas* canvas, QWidget* owner = nullptr);
// The colour dialog; the chosen colour is snapped to the nearest colour of the style tables.
bool ChooseItemColor(COLORREF& color, QWidget* owner = nullptr);

// The colour of the style tables nearest to the colour.
COLORREF SnapToStyleColour(COLORREF color);

}  // namespace zolva::painter
