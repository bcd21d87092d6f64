// The element canvas: a window that shows an element array through a zoom, scrolls over the
// union of the element rectangles, hit-tests every mouse event and hands it, with the index of the
// element concerned, to its controller. Three variants behave alike: a child widget, a pop-up
// window and an MDI child.
#pragma once

#include "canvas/flag_word.h"
#include "canvas/vis_zoom.h"

#include "platform/ui/command.h"
#include "platform/ui/mdi_child.h"
#include "platform/ui/posted.h"
#include "platform/ui/scroll_codes.h"
#include "platform/ui/window_codes.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

class QMdiArea;
class QMenu;
class QPainter;

namespace zolva::canvas {

class CVisController;
class CVisElementArray;
class CVisShape;

// Asks a window what kind of drop target it is; a canvas answers GetCanvasKind (QueryViewKind).
inline constexpr unsigned WM_QUERYVIEWKIND = zolva::ui::WM_USER + 0x29A;

namespace viscanvas {
// Style flags.
inline constexpr std::uint16_t DrawElements = 1;
inline constexpr std::uint16_t DrawChain = 2;  // consecutive elements joined by connectors
inline constexpr std::uint16_t ControllerPaints = 4;

// Mouse-state flags.
inline constexpr std::uint16_t PressedOnElement = 1;  // the last left press or release hit one
inline constexpr std::uint16_t LeftDown = 2;          // pressed in this canvas, not yet released
inline constexpr std::uint16_t RightDown = 4;
inline constexpr std::uint16_t RightOnElement = 8;
inline constexpr std::uint16_t Dragging = 16;

// Scroll codes of the scroll handlers.
using zolva::ui::SB_BOTTOM;
using zolva::ui::SB_ENDSCROLL;
using zolva::ui::SB_LINEDOWN;
using zolva::ui::SB_LINEUP;
using zolva::ui::SB_PAGEDOWN;
using zolva::ui::SB_PAGEUP;
using zolva::ui::SB_THUMBPOSITION;
using zolva::ui::SB_THUMBTRACK;
using zolva::ui::SB_TOP;

// Window style bits that Create honours.
using zolva::ui::WS_BORDER;
using zolva::ui::WS_CAPTION;
using zolva::ui::WS_VISIBLE;
}  // namespace viscanvas

class CVisCanvasView;

// What the three canvas windows share. The controller and the elements belong to the caller.
// Virtual operations, in order: Refresh, SetZoom, GetZoom, UpdateScrollRanges, GetCanvasKind,
// DropAt. Other names for the same operations: UpdateExtent = UpdateScrollRanges, GetViewKind =
// GetCanvasKind, ScrollRows = ScrollLines, DropIndex = InsertIndexFromPoint.
class CVisCanvas : public zolva::ui::CommandTarget {
public:
    CVisCanvas(CVisController* controller, CVisElementArray* elements, unsigned styleFlags);
    ~CVisCanvas() override;
    CVisCanvas(const CVisCanvas&) = delete;
    CVisCanvas& operator=(const CVisCanvas&) = delete;

    // UpdateScrollRanges, then repaint everything.
    virtual void Refresh();
    // Sets the zoom percent (0 is taken as 1) and repaints; the scroll ranges stay (owners call
    // Refresh).
    virtual void SetZoom(int percent);
    virtual int GetZoom() const;
    // Recomputes the bounds, the scroll bars and the visible lines; answers the element count.
    virtual int UpdateScrollRanges();
    // The answer to WM_QUERYVIEWKIND: 0 for a plain canvas.
    virtual int GetCanvasKind() const;
    // Something dropped at a window point: OnDrop with the canvas point and the first element hit
    // (0 on an empty canvas); 0 when the point hits no element.
    virtual int DropAt(int kind, void* data, unsigned nFlags, QPoint point);

    // The first element (lowest index) whose shape the window point hits, or -1.
    int ElementFromPoint(QPoint point) const;
    // Where a dropped item goes: the element under the point, else the one under the point moved
    // back by offset (point then back in window coordinates); else the last element when the point
    // (width / 2, 1) inside it hits it (point left at that canvas point); else -1. 0 on an empty
    // canvas.
    int InsertIndexFromPoint(QPoint& point, QSize offset) const;
    // Scrolls by n vertical line steps.
    void ScrollLines(int n);
    void SetMouseState(std::uint16_t mask) { state_.Set(mask); }
    int GetFirstVisibleLine() const { return firstVisibleLine_; }
    int GetLastVisibleLine() const { return lastVisibleLine_; }

    // The scroll handlers, with the scroll codes above.
    void OnVScroll(int code, int position);
    void OnHScroll(int code, int position);

    // The window handed to the controller as wnd.
    QWidget* canvasWindow() const { return window_; }
    // The widget that shows the elements; points are in its viewport's coordinates.
    CVisCanvasView* canvasView() const { return view_; }
    CVisController* controller() const { return controller_; }
    // A window whose controller goes before it is given none: from then on it tells nobody.
    void SetController(CVisController* controller) { controller_ = controller; }
    CVisElementArray* elements() const { return elements_; }
    const CVisZoom& zoom() const { return zoom_; }
    // The union of the element rectangles at the last scroll-range update, in canvas units.
    QRect bounds() const { return bounds_; }
    CFlagWord style() const { return style_; }
    CFlagWord mouseState() const { return state_; }
    int lastElement() const { return lastElement_; }
    int rightElement() const { return rightElement_; }
    int pressedElement() const { return pressedElement_; }

    // The drag thresholds of all canvases: a drag starts when the pointer moves further than
    // this from the press point. Twice the double-click distance unless set.
    static QSize DragThresholds();
    static void SetDragThresholds(QSize thresholds);

    // Commands routed to the canvas go to the controller.
    bool onCommand(int id) override;

    // The canvas a widget belongs to (the widget itself, its view or an MDI canvas around it).
    static CVisCanvas* FromWidget(QWidget* widget);

protected:
    // Called by each variant's constructor once its view exists.
    void AttachView(CVisCanvasView* view, QWidget* window);
    // The vertical line step for a rectangle: the controller's, else a tenth of its height;
    // never below 1.
    int GetLineStep(const QRect& rect) const;
    void UpdatePageLines();
    void UpdateCursor();
    // Applies pending layout, so that the view's client area has its final size.
    void SettleClientArea();

private:
    friend class CVisCanvasView;
    int ElementCount() const;
    CVisShape* ShapeAt(int index) const;
    int FirstHit(QPoint canvasPoint) const;
    void SetVertThumb(int position);
    void SetHorzThumb(int position);
    void Invalidate();

    void Paint(QPainter& painter, const QRegion& region);
    void LButtonDown(unsigned flags, QPoint point);
    void LButtonUp(unsigned flags, QPoint point);
    void LButtonDblClk(unsigned flags, QPoint point);
    void RButtonDown(unsigned flags, QPoint point);
    void RButtonUp(unsigned flags, QPoint point);
    void RButtonDblClk(unsigned flags, QPoint point);
    void MouseMove(unsigned flags, QPoint point);

    CVisController* controller_;
    int lastElement_ = 0;
    int rightElement_ = 0;
    int pressedElement_ = 0;
    QRect bounds_;
    CFlagWord style_;
    int firstVisibleLine_ = 0;
    int lastVisibleLine_ = 0;
    CFlagWord state_;
    CVisZoom zoom_;
    CVisElementArray* elements_;

    QPoint pressPoint_;
    bool updatingRanges_ = false;
    int horzPosition_ = 0;
    CVisCanvasView* view_ = nullptr;
    QWidget* window_ = nullptr;
};

// The scrolling widget of a canvas: paints it and passes its mouse, key, focus, close and scroll
// events on.
class CVisCanvasView : public QAbstractScrollArea {
public:
    explicit CVisCanvasView(QWidget* parent = nullptr);
    ~CVisCanvasView() override;

    CVisCanvas* canvas() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class CVisCanvas;
    void onScrollAction(bool vertical, int action);
    void onSliderReleased(bool vertical);
    void onFocusChanged(QWidget* old, QWidget* now);

    CVisCanvas* canvas_ = nullptr;
    std::vector<QMetaObject::Connection> connections_;
};

// A child-window canvas.
class CVisCanvasWnd : public CVisCanvasView, public CVisCanvas {
public:
    CVisCanvasWnd(CVisController* controller, CVisElementArray* elements, unsigned styleFlags);
    ~CVisCanvasWnd() override;

    // Places the canvas in parent at rect, shows it when style has WS_VISIBLE, then computes the
    // scroll ranges.
    bool Create(const QString& name, unsigned id, QWidget* parent, std::uint32_t style, const QRect& rect);
    unsigned controlId() const { return controlId_; }

private:
    unsigned controlId_ = 0;
};

// A pop-up canvas: a window of its own, owned by parent, framed only when style has WS_CAPTION.
// Its owner fills the array and calls Refresh.
class CVisCanvasPopupWnd : public CVisCanvasView, public CVisCanvas {
public:
    CVisCanvasPopupWnd(CVisController* controller, CVisElementArray* elements, unsigned styleFlags);
    ~CVisCanvasPopupWnd() override;

    bool Create(const QString& name, QWidget* parent, std::uint32_t style, const QRect& rect);
};

// An MDI child canvas that keeps its placement; the view is its widget.
class CVisCanvasMDIWnd : public CSavedPosMDIChild, public CVisCanvas {
public:
    CVisCanvasMDIWnd(CVisController* controller, CVisElementArray* elements, unsigned styleFlags);
    ~CVisCanvasMDIWnd() override;

    // Adds the child to the frame's MDI area at the saved placement, else at rect, then computes
    // the scroll ranges.
    bool Create(const QString& title, QMdiArea* parent, unsigned iconId, const QRect& rect);
    unsigned iconId() const { return iconId_; }

    // The pop-up menu of the first top-level item of menu (a QMenu or QMenuBar; null: the menu
    // bar of the frame this window is in) whose text, cut to 18 characters, equals text without
    // regard to letter case ("&" markers included); null when none does.
    QMenu* FindSubMenu(QWidget* menu, const QString& text) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    unsigned iconId_ = 0;
};

// The answer of the window to WM_QUERYVIEWKIND: the canvas kind of the canvas the widget
// belongs to, 0 for any other window.
int QueryViewKind(QWidget* widget);
// The canvas under a screen point, or null.
CVisCanvas* CanvasAt(QPoint globalPoint);

}  // namespace zolva::canvas
