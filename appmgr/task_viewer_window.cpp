// The Task Viewer's window: pair layout, layout grid and the state of its menu items.
#include "appmgr/task_viewer_window.h"

#include "appmgr/viewer_frame.h"
#include "appmgr/viewer_menus.h"
#include "canvas/vis_controller.h"
#include "canvas/vis_element.h"
#include "canvas/vis_element_array.h"
#include "shell/frame_services.h"
#include "shell/shell_settings.h"

#include "platform/ui/command.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStringList>

#include <algorithm>

namespace {
// The margin around the laid-out elements, in canvas units.
constexpr int kMargin = 8;

QRect rectOf(CVisElementArray& elements, int index)
{
    CVisElement* element = elements[index];
    return element != nullptr && element->GetShape() != nullptr ? element->GetShape()->GetRect() : QRect();
}

void moveTo(CVisElementArray& elements, int index, QPoint point)
{
    CVisElement* element = elements[index];
    if (element != nullptr && element->GetShape() != nullptr)
        element->GetShape()->SetPosition(point);
}
}  // namespace

void CTaskViewerRelay::OnChar(QWidget* w, unsigned c, unsigned r, unsigned f)
{
    if (target_ != nullptr)
        target_->OnChar(w, c, r, f);
}

void CTaskViewerRelay::OnKeyDown(QWidget* w, unsigned c, unsigned r, unsigned f)
{
    if (target_ != nullptr)
        target_->OnKeyDown(w, c, r, f);
}

void CTaskViewerRelay::OnKeyUp(QWidget* w, unsigned c, unsigned r, unsigned f)
{
    if (target_ != nullptr)
        target_->OnKeyUp(w, c, r, f);
}

void CTaskViewerRelay::OnElementLButtonUp(QWidget* w, unsigned f, QPoint p, int i)
{
    if (target_ != nullptr)
        target_->OnElementLButtonUp(w, f, p, i);
}

void CTaskViewerRelay::OnLButtonUp(QWidget* w, unsigned f, QPoint p)
{
    if (target_ != nullptr)
        target_->OnLButtonUp(w, f, p);
}

void CTaskViewerRelay::OnElementLButtonDown(QWidget* w, unsigned f, QPoint p, int i)
{
    if (target_ != nullptr)
        target_->OnElementLButtonDown(w, f, p, i);
}

void CTaskViewerRelay::OnLButtonDown(QWidget* w, unsigned f, QPoint p)
{
    if (target_ != nullptr)
        target_->OnLButtonDown(w, f, p);
}

void CTaskViewerRelay::OnElementLButtonDblClk(QWidget* w, unsigned f, QPoint p, int i)
{
    if (target_ != nullptr)
        target_->OnElementLButtonDblClk(w, f, p, i);
}

void CTaskViewerRelay::OnLButtonDblClk(QWidget* w, unsigned f, QPoint p)
{
    if (target_ != nullptr)
        target_->OnLButtonDblClk(w, f, p);
}

void CTaskViewerRelay::OnElementRButtonUp(QWidget* w, unsigned f, QPoint p, int i)
{
    if (target_ != nullptr)
        target_->OnElementRButtonUp(w, f, p, i);
}

void CTaskViewerRelay::OnRButtonUp(QWidget* w, unsigned f, QPoint p)
{
    if (target_ != nullptr)
        target_->OnRButtonUp(w, f, p);
}

void CTaskViewerRelay::OnElementRButtonDown(QWidget* w, unsigned f, QPoint p, int i)
{
    if (target_ != nullptr)
        target_->OnElementRButtonDown(w, f, p, i);
}

void CTaskViewerRelay::OnRButtonDown(QWidget* w, unsigned f, QPoint p)
{
    if (target_ != nullptr)
        target_->OnRButtonDown(w, f, p);
}

void CTaskViewerRelay::OnElementRButtonDblClk(QWidget* w, unsigned f, QPoint p, int i)
{
    if (target_ != nullptr)
        target_->OnElementRButtonDblClk(w, f, p, i);
}

void CTaskViewerRelay::OnRButtonDblClk(QWidget* w, unsigned f, QPoint p)
{
    if (target_ != nullptr)
        target_->OnRButtonDblClk(w, f, p);
}

void CTaskViewerRelay::OnElementMouseMove(QWidget* w, unsigned f, QPoint p, int i)
{
    if (target_ != nullptr)
        target_->OnElementMouseMove(w, f, p, i);
}

void CTaskViewerRelay::OnMouseMove(QWidget* w, unsigned f, QPoint p)
{
    if (target_ != nullptr)
        target_->OnMouseMove(w, f, p);
}

void CTaskViewerRelay::OnBeginDrag(QWidget* w, unsigned f, QPoint p, int i)
{
    if (target_ != nullptr)
        target_->OnBeginDrag(w, f, p, i);
}

void CTaskViewerRelay::OnEndDrag(QWidget* w, unsigned f, QPoint p, int i)
{
    if (target_ != nullptr)
        target_->OnEndDrag(w, f, p, i);
}

void CTaskViewerRelay::OnDragOver(QWidget* w, unsigned f, QPoint p, int i)
{
    if (target_ != nullptr)
        target_->OnDragOver(w, f, p, i);
}

void CTaskViewerRelay::OnPaint(QWidget* w, QPainter* dc)
{
    if (target_ != nullptr)
        target_->OnPaint(w, dc);
}

void CTaskViewerRelay::OnClose(QWidget* w)
{
    if (target_ != nullptr)
        target_->OnClose(w);
}

int CTaskViewerRelay::OnCommand(QWidget* w, std::uintptr_t wp, std::intptr_t lp)
{
    return target_ != nullptr ? target_->OnCommand(w, wp, lp) : 0;
}

void CTaskViewerRelay::OnInputGained(QWidget* w, QWidget* o)
{
    if (target_ != nullptr)
        target_->OnInputGained(w, o);
}

void CTaskViewerRelay::OnInputLost(QWidget* w, QWidget* n)
{
    if (target_ != nullptr)
        target_->OnInputLost(w, n);
}

void CTaskViewerRelay::OnSize(QWidget* w, unsigned t, int cx, int cy)
{
    if (target_ != nullptr)
        target_->OnSize(w, t, cx, cy);
}

void CTaskViewerRelay::OnMDIActivate(QWidget* w, bool a, QWidget* on, QWidget* off)
{
    if (target_ != nullptr)
        target_->OnMDIActivate(w, a, on, off);
}

int CTaskViewerRelay::GetVertLineStep(int* step)
{
    return target_ != nullptr ? target_->GetVertLineStep(step) : 0;
}

int CTaskViewerRelay::GetHorzLineStep(int* step)
{
    return target_ != nullptr ? target_->GetHorzLineStep(step) : 0;
}

int CTaskViewerRelay::OnDrop(int kind, void* data, unsigned f, QPoint p, int i)
{
    if (target_ != nullptr)
        return target_->OnDrop(kind, data, f, p, i);
    // Nobody takes the lines: they are freed here, as the receiver would.
    if (kind == 4)
        delete static_cast<QStringList*>(data);
    return 0;
}

CTaskViewerWindow::CTaskViewerWindow(CVisController* controller, CVisElementArray* elements, unsigned styleFlags,
                                     int rowSpacing)
    : CTaskViewerRelay(controller),
      CTaskViewerFrame(static_cast<CTaskViewerRelay*>(this), elements, styleFlags, rowSpacing, 0)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CTaskViewerWindow::~CTaskViewerWindow() = default;

void CTaskViewerWindow::FlowLayout(int width)
{
    if (!detached_)
        LayoutAt(LogicalWidth(zoom(), width));
}

void CTaskViewerWindow::LayoutAt(int width)
{
    if (detached_ || elements() == nullptr)
        return;
    const int rowSpacing = GetRowGap();
    CVisElementArray& all = *elements();
    const int count = all.GetSize();
    const int pairs = count / 2;
    // Every pair takes the room of the widest, so that the rows form a grid.
    int gapWidth = 0, gapHeight = 0, chunkWidth = 0, chunkHeight = 0;
    for (int i = 0; i < count; ++i) {
        const QRect r = rectOf(all, i);
        if (i % 2 == 0) {
            gapWidth = std::max(gapWidth, r.width());
            gapHeight = std::max(gapHeight, r.height());
        } else {
            chunkWidth = std::max(chunkWidth, r.width());
            chunkHeight = std::max(chunkHeight, r.height());
        }
    }
    const int pairWidth = gapWidth + chunkWidth;
    const int usable = std::max(0, width - 2 * kMargin);
    if (pairs > 0 && pairWidth > 0 && 2 * pairWidth <= usable) {
        SetColumns(usable / pairWidth);
        int x = kMargin, y = kMargin, row = 0;
        for (int i = 0; i < count; i += 2) {
            if (x + (i + 1 < count ? pairWidth : gapWidth) > kMargin + usable && x > kMargin) {
                x = kMargin;
                y += chunkHeight + rowSpacing;
                ++row;
            }
            moveTo(all, i, QPoint(x, y + (chunkHeight - rectOf(all, i).height()) / 2));
            if (i + 1 < count)
                moveTo(all, i + 1, QPoint(x + gapWidth + (chunkWidth - rectOf(all, i + 1).width()) / 2, y));
            x += pairWidth;
        }
        SetRows(row + 1);
    } else {
        SetColumns(1);
        SetRows(pairs + 1);
        const int centre = std::max(width, pairWidth) / 2;
        int y = kMargin;
        for (int i = 0; i < count; ++i) {
            const QRect r = rectOf(all, i);
            moveTo(all, i, QPoint(centre - r.width() / 2, y));
            // Pairs follow each other without a gap: a pair is one line step of the canvas.
            y += r.height();
        }
    }
    Refresh();
}

int CTaskViewerWindow::GetCanvasKind() const
{
    return 4;
}

bool CTaskViewerWindow::onUpdateCommand(zolva::ui::CommandUpdate& update)
{
    static constexpr int kOwn[] = {20480, 20487, 20489, 20491, 20493, 20495, 20501, 20504, 20505,
                                   20506, 20507, 20508, 20520, 20521, 20844};
    if (!isActiveFrame() || detached_ ||
        std::find(std::begin(kOwn), std::end(kOwn), update.id) == std::end(kOwn))
        return false;
    const QAction* action = FindCommandAction(MenuBarOf(this), update.id);
    if (action == nullptr)
        return false;
    update.enabled = action->isEnabled();
    update.checked = action->isChecked();
    return true;
}
