// The pop-up palette window and the grid arrangement.
#include "shell/popup_palette.h"

#include "canvas/vis_element.h"
#include "canvas/vis_element_array.h"

#include <algorithm>

namespace zolva::shell {

CPopupPaletteWnd::CPopupPaletteWnd(canvas::CVisController* controller, canvas::CVisElementArray* elements,
                                   unsigned styleFlags)
    : canvas::CVisCanvasPopupWnd(controller, elements, styleFlags)
{
}

CPopupPaletteWnd::~CPopupPaletteWnd() = default;

bool CPopupPaletteWnd::Create(const QString& name, QWidget* parent, std::uint32_t style, const QRect& rect)
{
    // The base gets only the inner area: a rect of 62 by 51 at (0, 0) gives 60 by 30 at (1, 20).
    // The clamps keep a rect smaller than its frame from giving a negative size.
    const QRect client(rect.x() + palette::kBorderWidth, rect.y() + palette::kCaptionHeight,
                       std::max(rect.width() - 2 * palette::kBorderWidth, 0),
                       std::max(rect.height() - palette::kCaptionHeight - palette::kBorderHeight, 0));
    const bool made = canvas::CVisCanvasPopupWnd::Create(name, parent, style, client);
    // The window's border is the window manager's, counted in the rectangle: the canvas takes
    // the whole client area, and the caption has only the system menu's Close.
    setFrameShape(QFrame::NoFrame);
    // Qt::Tool makes this a window of its own even with a parent, so the geometry set next is in
    // screen coordinates. Changing the flags hides a Qt widget, so any show must come after this.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setGeometry(client);
    created_ = 1;
    UpdateScrollRanges();
    return made;
}

int CPopupPaletteWnd::UpdateScrollRanges()
{
    return elements() != nullptr ? elements()->GetSize() : 0;
}

int CPopupPaletteWnd::GetCanvasKind() const
{
    return palette::kViewKind;
}

bool CPopupPaletteWnd::focusNextPrevChild(bool)
{
    // False tells Qt that the focus did not move, so Tab goes on to the key handler.
    return false;
}

QRect ArrangePaletteGrid(int arrangement, CPopupPaletteWnd* window)
{
    canvas::CVisElementArray* elements = window != nullptr ? window->elements() : nullptr;
    const int n = elements != nullptr ? elements->GetSize() : 0;
    // The first element sets the cell for all, so without its shape there is nothing to measure; n
    // is tested first because elements may be null.
    if (n == 0 || elements->GetAt(0) == nullptr || elements->GetAt(0)->GetShape() == nullptr)
        return QRect(0, 0, 0, 0);
    const QRect cell = elements->GetAt(0)->GetShape()->GetRect();
    const int w = cell.width(), h = cell.height();
    const canvas::CVisZoom& zoom = window->zoom();
    // The scaled sizes serve only the answered rectangle; the elements are placed by the unscaled
    // w and h.
    const int wd = zoom.ScaleX(w + zoom.GetOrigin().x());
    const int hd = zoom.ScaleY(h + zoom.GetOrigin().y());

    int columns = n, rows = 1;
    switch (arrangement) {
        case 2:
            // Rounded up so that the last row takes the remainder: 7 elements give 4 columns,
            // filled 4 and then 3.
            columns = (n + 1) / 2;
            rows = 2;
            break;
        case 3:
            columns = (n + 2) / 3;
            rows = 3;
            break;
        case 4:
            columns = 1;
            rows = n;
            break;
        case 5:
            columns = 2;
            rows = (n + 1) / 2;
            break;
        case 6:
            columns = 3;
            rows = (n + 2) / 3;
            break;
        default:
            break;
    }
    int x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
        if (canvas::CVisElement* element = elements->GetAt(i); element != nullptr && element->GetShape() != nullptr)
            element->GetShape()->SetPosition(QPoint(x, y));
        x += w;
        // columns is at least 1, as n is not 0 here. With 5 elements in two columns, index 2
        // starts at (0, h) and the answer is 2 * wd + 2 by 3 * hd + 21.
        if ((i + 1) % columns == 0) {
            x = 0;
            y += h;
        }
    }
    return QRect(0, 0, columns * wd + 2 * palette::kBorderWidth,
                 rows * hd + palette::kCaptionHeight + palette::kBorderHeight);
}

}  // namespace zolva::shell
