// The choosers that items, the canvas and the Title dialog share: the item font (printer faces
// at 1:1), the colour snapped to the style colours, and the grid settings of an item.
#pragma once

#include <functional>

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

// The Grid Settings dialog on an item's two grids (0 off, 1 on, 2 heavy); set by the dialogs'
// library at start-up. Without one the grids do not change.
using GridEditor = std::function<bool(int& hGrid, int& vGrid, QWidget* owner)>;
GridEditor SetGridEditor(GridEditor editor);
bool EditItemGrid(int& hGrid, int& vGrid, QWidget* owner = nullptr);

}  // namespace zolva::painter
