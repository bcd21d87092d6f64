// The flow layout of the icon canvases: elements placed left to right in rows, a new row begun
// when the next one would not fit in the width.
#pragma once

namespace zolva::canvas {

class CVisElementArray;
class CVisZoom;

// What a flow layout leaves behind: columns is the number of icons of the last full row (kept
// when everything fits in one row), rows the number of rows.
struct CFlowGrid {
    int columns = 0;
    int rows = 0;
    int rowGap = 0;
    int columnGap = 0;
};

// Moves the elements into rows for a width in canvas units. An element goes on the current row
// only while its right edge plus the gaps so far stays strictly below the width (compared
// unsigned, so a negative width holds everything); otherwise it starts a new row. Slots without
// a shape are passed over. Nothing happens without elements.
void FlowLayoutElements(CVisElementArray& elements, int width, CFlowGrid& grid);

// A window width in pixels as canvas units through the zoom (a size: the origin is not added).
int LogicalWidth(const CVisZoom& zoom, int width);

}  // namespace zolva::canvas
