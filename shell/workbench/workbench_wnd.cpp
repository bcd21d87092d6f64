// The workbench toolbar's canvas window and the layout of its buttons.
#include "shell/workbench/workbench_wnd.h"

#include "canvas/vis_element.h"
#include "canvas/vis_element_array.h"
#include "canvas/vis_shapes.h"
#include "shell/workbench/workbench.h"

#include <QHelpEvent>
#include <QPalette>
#include <QToolTip>

namespace zolva::workbench {

// Shows the toolbar's buttons as canvas elements on grey, lays them out in a grid and answers
// tooltip requests. The element array handed to the constructor is the shared state: LayoutButtons
// moves its shapes, and viewportEvent looks up the element under the pointer and asks the
// controller for its text. LayoutButtons answers the size needed in pixels but does not resize the
// window, which is left to its caller.
CWorkbenchWnd::CWorkbenchWnd(canvas::CVisController* controller, canvas::CVisElementArray* elements)
    : canvas::CVisCanvasWnd(controller, elements, canvas::viscanvas::DrawElements)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    QPalette colours = viewport()->palette();
    colours.setColor(QPalette::Window, QColor(192, 192, 192));
    colours.setColor(QPalette::Base, QColor(192, 192, 192));
    viewport()->setPalette(colours);
    viewport()->setAutoFillBackground(true);
    setPalette(colours);
}

CWorkbenchWnd::~CWorkbenchWnd() = default;

bool CWorkbenchWnd::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = ElementFromPoint(help->pos());
        // Another kind of controller gives null and so an empty text, which is why bench can be
        // used unchecked in the showText branch.
        const auto* bench = dynamic_cast<const CWorkbench*>(controller());
        const QString text = bench != nullptr && index >= 0 ? bench->ToolTipText(index) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport(), bench->ButtonRect(index));
        // Handled even when there is no text, so the base class does not see the request.
        return true;
    }
    return canvas::CVisCanvasWnd::viewportEvent(event);
}

int CWorkbenchWnd::UpdateScrollRanges()
{
    return elements()->GetSize();
}

int CWorkbenchWnd::GetCanvasKind() const
{
    return workbench::kViewKind;
}

QRect CWorkbenchWnd::LayoutButtons(int mode)
{
    canvas::CVisElementArray& buttons = *elements();
    int visible = 0;
    for (int i = 0; i < buttons.GetSize(); ++i) {
        if (const CWorkbenchButton* button = CWorkbench::ButtonOf(buttons.GetAt(i)); button && button->visible)
            ++visible;
    }
    if (visible == 0)
        return {};
    // The first element sets the cell size even if it is hidden. Places are in canvas units, while
    // the answer uses the size scaled by the zoom.
    const QSize cell = buttons.GetAt(0)->GetShape()->GetRect().size();
    const QSize pixels = zoom().ScaleRect(QRect(QPoint(0, 0), cell)).size();
    int rows = 1;
    int perRow = visible;
    // The divisions round up: 7 visible buttons give 4 per row in mode 2, 3 per row in mode 3, 4
    // rows in mode 5 and 3 rows in mode 6.
    switch (mode) {
        case 2:
            rows = 2;
            perRow = (visible + 1) / 2;
            break;
        case 3:
            rows = 3;
            perRow = (visible + 2) / 3;
            break;
        case 4:
            rows = visible;
            perRow = 1;
            break;
        case 5:
            rows = (visible + 1) / 2;
            perRow = 2;
            break;
        case 6:
            rows = (visible + 2) / 3;
            perRow = 3;
            break;
        default:
            break;
    }
    int placed = 0;
    for (int i = 0; i < buttons.GetSize(); ++i) {
        canvas::CVisElement* element = buttons.GetAt(i);
        const CWorkbenchButton* button = CWorkbench::ButtonOf(element);
        if (button == nullptr || !button->visible) {
            element->GetShape()->MoveTo(workbench::kHiddenPlace, workbench::kHiddenPlace);
            continue;
        }
        // Counting placed buttons rather than i leaves no gap for hidden ones. With 4 per row, the
        // sixth visible button (placed is 5) goes to row 1, column 1.
        const int row = placed / perRow;
        const int column = placed % perRow;
        element->GetShape()->MoveTo(column * cell.width() + 1, row * cell.height() + 1);
        ++placed;
    }
    return QRect(0, 0, perRow * pixels.width(), rows * pixels.height());
}

}  // namespace zolva::workbench
