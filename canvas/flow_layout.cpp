/*
 * Places shapes in a single pass, keeping the current row's item count, summed widths and tallest
 * item as running totals. Gaps stay out of those totals and are added when a position is computed.
 * The grid's gaps must be set beforehand; its rows and columns are results.
 */
#include "canvas/flow_layout.h"

#include "canvas/vis_element.h"
#include "canvas/vis_element_array.h"
#include "canvas/vis_shapes.h"
#include "canvas/vis_zoom.h"

#include <algorithm>

namespace zolva::canvas {

namespace {

CVisShape* ShapeOf(const CVisElementArray& elements, int index)
{
    const CVisElement* element = elements.GetAt(index);
    return element != nullptr ? element->GetShape() : nullptr;
}

}  // namespace

int LogicalWidth(const CVisZoom& zoom, int width)
{
    if (zoom.GetViewportExtent() == 0)
        return width;
    return win::MulDiv(width, zoom.GetWindowExtent(), zoom.GetViewportExtent());
}

void FlowLayoutElements(CVisElementArray& elements, int width, CFlowGrid& grid)
{
    const int count = elements.GetSize();
    int first = 0;
    while (first < count && ShapeOf(elements, first) == nullptr)
        ++first;
    if (first >= count)
        return;

    // The first shape is placed without a width test, so even one wider than the limit cannot
    // leave an empty row above it.
    CVisShape* shape = ShapeOf(elements, first);
    shape->MoveTo(0, 0);
    int row = 0;
    int column = 1;
    int rowTop = 0;
    int rowHeight = shape->GetRect().height();
    int x = shape->GetRect().width();
    const auto limit = static_cast<unsigned>(width);

    for (int i = first + 1; i < count; ++i) {
        shape = ShapeOf(elements, i);
        if (shape == nullptr)
            continue;
        const QRect r = shape->GetRect();
        const int left = x + column * grid.columnGap;
        // With width 100, gap 10 and three 30-wide shapes, the second ends at 70 and stays; the
        // third would end at 110 and wraps, giving columns 2.
        if (static_cast<unsigned>(r.width() + left) < limit) {
            shape->MoveTo(left, rowTop + row * grid.rowGap);
            rowHeight = std::max(rowHeight, r.height());
            x += r.width();
            ++column;
        } else {
            grid.columns = column;
            column = 1;
            ++row;
            rowTop += rowHeight;
            shape->MoveTo(0, rowTop + row * grid.rowGap);
            rowHeight = r.height();
            x = r.width();
        }
    }
    grid.rows = row + 1;
}

}  // namespace zolva::canvas
