// The Task Viewer's MDI window: the element canvas laid out as pairs of an insertion point and
// a chunk, in rows when two pairs fit side by side, else in one centred column. As a Task Viewer
// frame it carries the menu "TASKVIEW" and its workbench buttons while it is active.
#pragma once

#include "canvas/vis_controller.h"
#include "appmgr/viewer_frames.h"

#include <QSize>

#include <memory>

class QMenuBar;

namespace zolva::appmgr {

// The canvas's events go to the viewer while it is there: the viewer going detaches the window,
// which leaves the canvas without a controller, so that events that come afterwards (while the
// window goes) reach nobody.
class CTaskViewerWindow : public CTaskViewerFrame {
public:
    CTaskViewerWindow(canvas::CVisController* controller, canvas::CVisElementArray* elements, unsigned styleFlags,
                      int rowSpacing);
    ~CTaskViewerWindow() override;

    // Lays the elements out for a width in canvas units and updates the scroll ranges.
    void LayoutAt(int width);
    // The same for a width in pixels (Relayout: the client width).
    void FlowLayout(int width) override;
    // The grid of the last layout: columns (pairs in a row; 1 in the column layout) and rows
    // (rows used; pairs + 1 in the column layout).
    QSize LayoutGrid() const { return QSize(GetColumns(), GetRows()); }
    int GetCanvasKind() const override;
    // The viewer is going: the window tells it nothing more.
    void Detach()
    {
        detached_ = true;
        SetController(nullptr);
    }
    // The viewer the window shows, or null once it went.
    canvas::CVisController* viewer() const { return controller(); }

    // The Task Viewer's own commands answer with the state its menu rules gave them, so that
    // the main frame does not answer for ids it uses for commands of its own.
    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;

private:
    bool detached_ = false;
};

}  // namespace zolva::appmgr
