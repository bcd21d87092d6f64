// The Task Viewer's window: pair layout, layout grid and the state of its menu items.
#include "appmgr/task_viewer_window.h"
#include "appmgr/appmgr_ids.h"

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

namespace zolva::appmgr {

namespace {
// The margin around the laid-out elements, in canvas units.
constexpr int kMargin = 8;

// An element that is missing or has no shape counts as an empty rectangle, so it adds nothing to
// the column widths and takes no height in the single column.
QRect rectOf(canvas::CVisElementArray& elements, int index)
{
    canvas::CVisElement* element = elements[index];
    return element != nullptr && element->GetShape() != nullptr ? element->GetShape()->GetRect() : QRect();
}

void moveTo(canvas::CVisElementArray& elements, int index, QPoint point)
{
    canvas::CVisElement* element = elements[index];
    if (element != nullptr && element->GetShape() != nullptr)
        element->GetShape()->SetPosition(point);
}
}  // namespace

CTaskViewerWindow::CTaskViewerWindow(canvas::CVisController* controller, canvas::CVisElementArray* elements,
                                     unsigned styleFlags, int rowSpacing)
    : CTaskViewerFrame(controller, elements, styleFlags, rowSpacing, 0)
{
    // Closing the window must not destroy it, so whoever created it remains responsible for
    // deleting it.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CTaskViewerWindow::~CTaskViewerWindow() = default;

// Turns the pixel width into canvas units at the current zoom, as LayoutAt measures in canvas
// units.
void CTaskViewerWindow::FlowLayout(int width)
{
    if (!detached_)
        LayoutAt(canvas::LogicalWidth(zoom(), width));
}

void CTaskViewerWindow::LayoutAt(int width)
{
    // After Detach the viewer is going and its elements may no longer be used, so nothing is laid
    // out.
    if (detached_ || elements() == nullptr)
        return;
    const int rowSpacing = GetRowGap();
    canvas::CVisElementArray& all = *elements();
    const int count = all.GetSize();
    const int pairs = count / 2;
    // Every pair takes the room of the widest, so that the rows form a grid.
    int gapWidth = 0, gapHeight = 0, chunkWidth = 0, chunkHeight = 0;
    // Even indexes are insertion points and odd ones chunks. A list of n chunks closed by an
    // insertion point has 2n + 1 elements, and count / 2 gives n.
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
    // Rows need room for two pairs. With width 500, an insertion point of 20 and a chunk of 100,
    // usable is 484 and a pair 120, so 240 fits and 484 / 120 gives 4 columns.
    if (pairs > 0 && pairWidth > 0 && 2 * pairWidth <= usable) {
        SetColumns(usable / pairWidth);
        int x = kMargin, y = kMargin, row = 0;
        for (int i = 0; i < count; i += 2) {
            // The last insertion point has no chunk and needs just its own width. In the example a
            // full row ends at x = 488, and 488 + 20 passes the limit of 492, so it wraps to a row
            // of its own, which SetRows counts too. The test on x keeps the first pair of a row
            // from wrapping again.
            if (x + (i + 1 < count ? pairWidth : gapWidth) > kMargin + usable && x > kMargin) {
                x = kMargin;
                y += chunkHeight + rowSpacing;
                ++row;
            }
            // The insertion point is centred on the height of the tallest chunk; the chunk itself
            // stays at the top of the row and is centred across its column.
            moveTo(all, i, QPoint(x, y + (chunkHeight - rectOf(all, i).height()) / 2));
            if (i + 1 < count)
                moveTo(all, i + 1, QPoint(x + gapWidth + (chunkWidth - rectOf(all, i + 1).width()) / 2, y));
            x += pairWidth;
        }
        SetRows(row + 1);
    } else {
        SetColumns(1);
        SetRows(pairs + 1);
        // A window narrower than a pair centres on the pair's width instead, so no element gets a
        // negative x.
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
    static constexpr int kOwn[] = {taskviewer::FileOpen,    shell::cmd::EditFile,   shell::cmd::Run,
                                   taskviewer::FileRunWith, taskviewer::FileSave,   taskviewer::FileSaveAs,
                                   taskviewer::FileClose,   taskviewer::EditUndo,   taskviewer::EditCut,
                                   taskviewer::EditCopy,    taskviewer::EditPaste,  taskviewer::EditDelete,
                                   taskviewer::EditRedo,    taskviewer::EditInvert, taskviewer::FilePrint};
    // False leaves the command to other handlers. An inactive or detached window must not answer,
    // because its menu state is not the one the user sees.
    if (!isActiveFrame() || detached_ || std::find(std::begin(kOwn), std::end(kOwn), update.id) == std::end(kOwn))
        return false;
    const QAction* action = FindCommandAction(MenuBarOf(this), update.id);
    if (action == nullptr)
        return false;
    update.enabled = action->isEnabled();
    update.checked = action->isChecked();
    return true;
}

}  // namespace zolva::appmgr
