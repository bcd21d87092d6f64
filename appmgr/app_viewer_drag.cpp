// Dragging icons between the panes of one kind in one or two Application Viewers: Ctrl moves the
// file, else it is copied; the drop place is taken by half icons, and a name the target holds
// already is renamed through a copy of the file.
#include "appmgr/app_viewer.h"
#include "appmgr/appmgr_ids.h"

#include "appmgr/app_viewer_rename_dialog.h"
#include "canvas/vis_canvas.h"
#include "canvas/vis_element.h"
#include "platform/engineif/czolapp.h"
#include "platform/ui/message_box.h"
#include "shell/shell_settings.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace zolva::appmgr {

using zolva::engineif::CZOLAPP;

namespace {

// One drag at a time, whichever viewer it starts in.
struct DragState {
    // True moves, false copies. OnEndDrag decides by this value and not by its own nFlags, so a
    // Ctrl change reported by key during the drag counts.
    bool moveMode = false;
    // True while this code has one override cursor on Qt's stack.
    bool cursorSet = false;
};
DragState& drag()
{
    static DragState state;
    return state;
}

// The drag cursors: copy, move, a window that does not take the icon, no place under the cursor.
enum class DragCursor { Copy, Move, NoDrop, NoPlace };

Qt::CursorShape shapeOf(DragCursor cursor)
{
    switch (cursor) {
        case DragCursor::Copy:
            return Qt::DragCopyCursor;
        case DragCursor::Move:
            return Qt::DragMoveCursor;
        case DragCursor::NoDrop:
            return Qt::ForbiddenCursor;
        case DragCursor::NoPlace:
            return Qt::CrossCursor;
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn about a new enumerator left out.
    return Qt::ArrowCursor;
}

void setDragCursor(DragCursor cursor)
{
    // Qt stacks override cursors. Pushing once and then changing the top one lets a single restore
    // end the drag, however many times the cursor changed.
    if (drag().cursorSet)
        QApplication::changeOverrideCursor(QCursor(shapeOf(cursor)));
    else
        QApplication::setOverrideCursor(QCursor(shapeOf(cursor)));
    drag().cursorSet = true;
}

void releaseDragCursors()
{
    if (drag().cursorSet)
        QApplication::restoreOverrideCursor();
    drag().cursorSet = false;
}

}  // namespace

Qt::CursorShape CAppViewer::DragCursorShape()
{
    return drag().cursorSet && QApplication::overrideCursor() != nullptr ? QApplication::overrideCursor()->shape()
                                                                         : Qt::ArrowCursor;
}

// An icon whose file is open in a tool stays put, as does every icon at experience level 0 or
// without shell settings. A true answer also proves that the pane has at least one icon, which the
// callers rely on when they measure link(pane, 0).
bool CAppViewer::MayDrag(int pane, int index) const
{
    const shell::CShellSettings* s = shell::shellSettings();
    return s != nullptr && s->GetExperience() != 0 && index >= 0 && index < icons(pane).GetSize() &&
           entry(pane, index)->tool == nullptr;
}

// Finds the canvas under the cursor, in whichever viewer it lies, and accepts it only if it is of
// the source pane's kind: 2 for procedures, 3 for data. A null wnd means point is already in
// screen coordinates. targetPoint is written only on success.
canvas::CVisCanvas* CAppViewer::DropTarget(QWidget* wnd, QPoint point, int pane, QPoint& targetPoint) const
{
    const QPoint global = wnd != nullptr ? wnd->mapToGlobal(point) : point;
    canvas::CVisCanvas* target = canvas::CanvasAt(global);
    if (target == nullptr || target->GetCanvasKind() != (pane == 0 ? 2 : 3))
        return nullptr;
    targetPoint = target->canvasWindow()->mapFromGlobal(global);
    return target;
}

void CAppViewer::OnBeginDrag(QWidget* wnd, unsigned nFlags, QPoint, int index)
{
    if (!MayDrag(paneOf(wnd), index))
        return;
    dragging_ = true;
    drag().moveMode = (nFlags & ui::MK_CONTROL) != 0;
    setDragCursor(drag().moveMode ? DragCursor::Move : DragCursor::Copy);
}

void CAppViewer::OnDragOver(QWidget* wnd, unsigned nFlags, QPoint point, int index)
{
    const int pane = paneOf(wnd);
    if (!MayDrag(pane, index))
        return;
    // Set again on each step, because the two refusals below clear it. While it is false,
    // OnKeyUpDuringDrag ignores Ctrl and so cannot replace the refusal cursor.
    dragging_ = true;
    drag().moveMode = (nFlags & ui::MK_CONTROL) != 0;
    QPoint at;
    canvas::CVisCanvas* target = DropTarget(wnd, point, pane, at);
    if (target == nullptr) {
        dragging_ = false;
        setDragCursor(DragCursor::NoDrop);
        return;
    }
    // Half the width of the pane's first icon, so that the insert place is judged by half icons.
    const QSize offset(link(pane, 0)->GetRect().width() / 2, 0);
    if (target->InsertIndexFromPoint(at, offset) < 0) {
        dragging_ = false;
        setDragCursor(DragCursor::NoPlace);
        return;
    }
    setDragCursor(drag().moveMode ? DragCursor::Move : DragCursor::Copy);
}

void CAppViewer::OnEndDrag(QWidget* wnd, unsigned nFlags, QPoint point, int index)
{
    const int pane = paneOf(wnd);
    if (!MayDrag(pane, index)) {
        releaseDragCursors();
        return;
    }
    dragging_ = false;
    QPoint at;
    canvas::CVisCanvas* target = DropTarget(wnd, point, pane, at);
    canvas::CVisCanvas* source = canvas::CVisCanvas::FromWidget(wnd);
    const bool moveMode = drag().moveMode;
    const QSize offset(link(pane, 0)->GetRect().width() / 2, 0);
    const int place = target != nullptr ? target->InsertIndexFromPoint(at, offset) : -1;
    // Moving an icon to its own place changes nothing and ends quietly. A copy dropped there goes
    // on, and meets the duplicate name check in OnDrop.
    if (target == nullptr || (moveMode && target == source && place == index)) {
        releaseDragCursors();
        return;
    }
    if (place < 0) {
        releaseDragCursors();
        QApplication::beep();
        return;
    }
    // DropAt gets the address of this local copy, so a rename made for the target leaves the
    // source entry's name alone.
    QString name = entry(pane, index)->name;
    const QString kept = name;
    QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    // The dragged file is not a duplicate of itself within its own pane.
    if (moveMode)
        entry(pane, index)->name = QStringLiteral(".....");
    const bool dropped = target->DropAt(pane == 0 ? 2 : 3, &name, nFlags, at) != 0;
    if (moveMode) {
        if (dropped) {
            // An insertion before the icon in the same pane pushes it one place on. With A B C D,
            // moving D (index 3) to place 1 gives A D B C D, so the old D is now at 4. Moving B
            // (index 1) to place 3 leaves the old B at 1.
            int old = index;
            if (target == source && place < index)
                ++old;
            // Opened only after the drop, because a drop within one viewer has by then saved its
            // insertion to this same application; an earlier copy would lack the new entry.
            CZOLAPP application(GetPath(), 1);
            WarnIfReadOnly(application);
            if (pane == 0)
                application.DELETETASKAT(old);
            else
                application.DELETEDATAAT(old);
            application.SAVE();
            // The icons and the application's list share their indexes, so both must lose the same
            // one.
            DeleteIcon(pane, old);
            if (frame_) {
                frame_->Relayout();
                frame_->Repaint();
            }
        } else {
            // The drop was refused, so the placeholder name gives way to the real one.
            entry(pane, index)->name = kept;
        }
    }
    releaseDragCursors();
}

void CAppViewer::OnKeyUpDuringDrag(unsigned key, bool down)
{
    if (key != 17 || !dragging_)
        return;
    // Acts only on a real change, so a repeating Ctrl key does not set the cursor again.
    if (down && !drag().moveMode) {
        drag().moveMode = true;
        setDragCursor(DragCursor::Move);
    } else if (!down && drag().moveMode) {
        drag().moveMode = false;
        setDragCursor(DragCursor::Copy);
    }
}

int CAppViewer::OnDrop(int kind, void* data, unsigned, QPoint point, int index)
{
    if (kind != 2 && kind != 3)
        return 0;
    const int pane = kind == 2 ? 0 : 1;
    auto& name = *static_cast<QString*>(data);
    // The index names the icon at the drop point, and its right half means the place after it. For
    // an icon 64 wide with its left edge at 100, x = 131 inserts before it and x = 132 after it.
    int k = index;
    if (icons(pane).GetSize() > 0) {
        const QRect r = link(pane, k)->GetRect();
        if (point.x() - r.left() >= r.width() / 2)
            ++k;
    }
    // Names are compared without regard to case. Giving up returns 0 before the application is
    // opened, so nothing is inserted and a move keeps its source. A new name is written through
    // the reference and is the one inserted.
    for (int i = 0; i < icons(pane).GetSize(); ++i)
        if (entry(pane, i)->name.compare(name, Qt::CaseInsensitive) == 0 && !ResolveDuplicateName(name))
            return 0;
    ServicesCall()->SetStatusText(ViewerText(appmgr::viewer::str::UpdatingApplication));
    {
        CZOLAPP application(GetPath(), 1);
        InsertFile(k, name, pane, application);
        // InsertFile does not save or lay out, so both are done here.
        application.SAVE();
    }
    RelayoutAtZoom();
    ShowStatus();
    return 1;
}

bool CAppViewer::ResolveDuplicateName(QString& name)
{
    QStringList visible;
    {
        // The inner block destroys the application object before the message box or the rename
        // dialog runs.
        const CZOLAPP application(GetPath(), 1);
        if (name.endsWith(QLatin1StringView(".MAS"), Qt::CaseInsensitive))
            application.GETNEWVISIBLEDATALIST(visible, name, 1, 1);
        else
            application.GETNEWVISIBLETASKLIST(visible, name, 1, 1);
    }
    // Without a source file there is nothing to copy under a new name, so the drop is refused as
    // if the user had cancelled.
    if (visible.isEmpty()) {
        zolva::ui::messageBox(ViewerText(appmgr::viewer::str::NoSuchFile), zolva::ui::MB_OK);
        return false;
    }
    const auto answer = viewerDialogs().renameDrop(visible.front());
    if (!answer)
        return false;
    name = *answer;
    return true;
}

std::optional<QString> RunRenameDropDialog(const QString& sourcePath)
{
    CRenameDropDlg dialog(sourcePath);
    if (dialog.DoModal() != zolva::ui::IDOK)
        return std::nullopt;
    return dialog.newName();
}

}  // namespace zolva::appmgr
