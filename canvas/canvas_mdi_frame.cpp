/*
 * Keeps the icons of an MDI canvas flowed to the width of its view. The constructor puts an event
 * filter on the viewport, and each resize caught there lays the elements out with the gaps held in
 * the grid. A zoom change ends in the same layout, because it alters how many logical units fit in
 * the width.
 */
#include "canvas/canvas_mdi_frame.h"

#include <QResizeEvent>
#include <QScrollBar>

namespace zolva::canvas {

CCanvasMDIFrame::CCanvasMDIFrame(CVisController* controller, CVisElementArray* elements, unsigned canvasFlags,
                                 int rowGap, int columnGap)
    : CVisCanvasMDIWnd(controller, elements, canvasFlags)
{
    grid_.rowGap = rowGap;
    grid_.columnGap = columnGap;
    // The view's viewport takes its size only after the frame's resize; its own resize is the
    // moment the client width is known.
    canvasView()->viewport()->installEventFilter(this);
}

CCanvasMDIFrame::~CCanvasMDIFrame()
{
    canvasView()->viewport()->removeEventFilter(this);
}

int CCanvasMDIFrame::ClientWidth() const
{
    return canvasView()->viewport()->width();
}

void CCanvasMDIFrame::FlowLayout(int width)
{
    // With no elements only the scroll ranges are refreshed.
    if (elements() != nullptr)
        FlowLayoutElements(*elements(), LogicalWidth(zoom(), width), grid_);
    UpdateScrollRanges();
}

void CCanvasMDIFrame::Relayout()
{
    FlowLayout(ClientWidth());
}

void CCanvasMDIFrame::SetZoom(int percent)
{
    CVisCanvasMDIWnd::SetZoom(percent);
    Relayout();
    UpdateScrollRanges();
}

bool CCanvasMDIFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == canvasView()->viewport() && event->type() == QEvent::Resize)
        FlowLayout(static_cast<QResizeEvent*>(event)->size().width());
    return CVisCanvasMDIWnd::eventFilter(watched, event);
}

}  // namespace zolva::canvas
