// The Task Viewer's MDI window: the element canvas laid out as pairs of an insertion point and
// a chunk, in rows when two pairs fit side by side, else in one centred column. As a Task Viewer
// frame it carries the menu "TASKVIEW" and its workbench buttons while it is active.
#pragma once

#include "canvas/vis_controller.h"
#include "appmgr/viewer_frames.h"

#include <QSize>

#include <memory>

class QMenuBar;

// Hands the canvas's events to the viewer while it is there. The window is its own relay (the
// first base, so it outlives the canvas part): events that come while the window goes, after
// the viewer has gone, reach nobody.
class CTaskViewerRelay : public CVisController {
public:
    explicit CTaskViewerRelay(CVisController* target) : target_(target) {}

    void OnChar(QWidget* w, unsigned c, unsigned r, unsigned f) override;
    void OnKeyDown(QWidget* w, unsigned c, unsigned r, unsigned f) override;
    void OnKeyUp(QWidget* w, unsigned c, unsigned r, unsigned f) override;
    void OnElementLButtonUp(QWidget* w, unsigned f, QPoint p, int i) override;
    void OnLButtonUp(QWidget* w, unsigned f, QPoint p) override;
    void OnElementLButtonDown(QWidget* w, unsigned f, QPoint p, int i) override;
    void OnLButtonDown(QWidget* w, unsigned f, QPoint p) override;
    void OnElementLButtonDblClk(QWidget* w, unsigned f, QPoint p, int i) override;
    void OnLButtonDblClk(QWidget* w, unsigned f, QPoint p) override;
    void OnElementRButtonUp(QWidget* w, unsigned f, QPoint p, int i) override;
    void OnRButtonUp(QWidget* w, unsigned f, QPoint p) override;
    void OnElementRButtonDown(QWidget* w, unsigned f, QPoint p, int i) override;
    void OnRButtonDown(QWidget* w, unsigned f, QPoint p) override;
    void OnElementRButtonDblClk(QWidget* w, unsigned f, QPoint p, int i) override;
    void OnRButtonDblClk(QWidget* w, unsigned f, QPoint p) override;
    void OnElementMouseMove(QWidget* w, unsigned f, QPoint p, int i) override;
    void OnMouseMove(QWidget* w, unsigned f, QPoint p) override;
    void OnBeginDrag(QWidget* w, unsigned f, QPoint p, int i) override;
    void OnEndDrag(QWidget* w, unsigned f, QPoint p, int i) override;
    void OnDragOver(QWidget* w, unsigned f, QPoint p, int i) override;
    int OnDrop(int kind, void* data, unsigned f, QPoint p, int i) override;
    void OnPaint(QWidget* w, QPainter* dc) override;
    void OnClose(QWidget* w) override;
    int OnCommand(QWidget* w, std::uintptr_t wp, std::intptr_t lp) override;
    void OnInputGained(QWidget* w, QWidget* o) override;
    void OnInputLost(QWidget* w, QWidget* n) override;
    void OnSize(QWidget* w, unsigned t, int cx, int cy) override;
    void OnMDIActivate(QWidget* w, bool a, QWidget* on, QWidget* off) override;
    int GetVertLineStep(int* step) override;
    int GetHorzLineStep(int* step) override;

protected:
    CVisController* target_;
};

class CTaskViewerWindow : private CTaskViewerRelay, public CTaskViewerFrame {
public:
    CTaskViewerWindow(CVisController* controller, CVisElementArray* elements, unsigned styleFlags,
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
        target_ = nullptr;
    }
    // The viewer the window shows.
    CVisController* viewer() const { return target_; }

    // The Task Viewer's own commands answer with the state its menu rules gave them, so that
    // the main frame does not answer for ids it uses for commands of its own.
    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;

private:
    bool detached_ = false;
};
