// The controller of an element canvas: every event of the canvas arrives here with the index of
// the element concerned. Each screen built on elements derives its own and overrides what it
// needs; the defaults do nothing.
#pragma once

#include "platform/ui/window_codes.h"

#include <QPoint>

#include <cstdint>

class QPainter;
class QWidget;

namespace zolva::canvas {

// wnd is the canvas window (the widget, or the MDI child for the MDI canvas); point is in
// window coordinates (client pixels) unless a comment says canvas coordinates; index is the
// element's index in the canvas's array. Virtual slots in this order: destructor, then the 30
// operations below.
class CVisController {
public:
    CVisController() = default;
    virtual ~CVisController();
    CVisController(const CVisController&) = delete;
    CVisController& operator=(const CVisController&) = delete;

    // Keys: nChar is the character (OnChar) or the virtual-key code.
    virtual void OnChar(QWidget* wnd, unsigned nChar, unsigned nRepCnt, unsigned nFlags);
    virtual void OnKeyDown(QWidget* wnd, unsigned nChar, unsigned nRepCnt, unsigned nFlags);
    virtual void OnKeyUp(QWidget* wnd, unsigned nChar, unsigned nRepCnt, unsigned nFlags);
    virtual void OnElementLButtonUp(QWidget* wnd, unsigned nFlags, QPoint point, int index);
    // A left release over no element: the point is in canvas coordinates.
    virtual void OnLButtonUp(QWidget* wnd, unsigned nFlags, QPoint point);
    virtual void OnElementLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index);
    virtual void OnLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point);
    // Double clicks are not hit-tested: index is the element of the click before.
    virtual void OnElementLButtonDblClk(QWidget* wnd, unsigned nFlags, QPoint point, int index);
    virtual void OnLButtonDblClk(QWidget* wnd, unsigned nFlags, QPoint point);
    virtual void OnElementRButtonUp(QWidget* wnd, unsigned nFlags, QPoint point, int index);
    virtual void OnRButtonUp(QWidget* wnd, unsigned nFlags, QPoint point);
    virtual void OnElementRButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index);
    virtual void OnRButtonDown(QWidget* wnd, unsigned nFlags, QPoint point);
    virtual void OnElementRButtonDblClk(QWidget* wnd, unsigned nFlags, QPoint point, int index);
    virtual void OnRButtonDblClk(QWidget* wnd, unsigned nFlags, QPoint point);
    // Once for every element under the point.
    virtual void OnElementMouseMove(QWidget* wnd, unsigned nFlags, QPoint point, int index);
    virtual void OnMouseMove(QWidget* wnd, unsigned nFlags, QPoint point);
    // point is the press point; index the pressed element.
    virtual void OnBeginDrag(QWidget* wnd, unsigned nFlags, QPoint point, int index);
    virtual void OnEndDrag(QWidget* wnd, unsigned nFlags, QPoint point, int index);
    virtual void OnDragOver(QWidget* wnd, unsigned nFlags, QPoint point, int index);
    // Something of a kind the source and this target agree on dropped at a canvas point. Kinds 2
    // and 3: data is the caller's string with the dragged file name (the receiver may change it,
    // never frees it); kind 4 (a workbench history): a new string list that the receiver owns.
    virtual int OnDrop(int kind, void* data, unsigned nFlags, QPoint point, int index);
    // Paints the canvas when its style has flag 4; the painter is not zoomed.
    virtual void OnPaint(QWidget* wnd, QPainter* dc);
    // The canvas was asked to close; the controller decides what happens to it.
    virtual void OnClose(QWidget* wnd) = 0;
    // A command routed to the canvas; nonzero when handled.
    virtual int OnCommand(QWidget* wnd, std::uintptr_t wParam, std::intptr_t lParam);
    virtual void OnInputGained(QWidget* wnd, QWidget* old);
    virtual void OnInputLost(QWidget* wnd, QWidget* next);
    // Called by canvas subclasses that handle size changes, and by nothing else.
    virtual void OnSize(QWidget* wnd, unsigned nType, int cx, int cy);
    // Called by the MDI frames that host a controller.
    virtual void OnMDIActivate(QWidget* wnd, bool activate, QWidget* activated, QWidget* deactivated);
    // Nonzero and step set: the canvas scrolls by that step; 0: the canvas's default step.
    virtual int GetVertLineStep(int* step);
    virtual int GetHorzLineStep(int* step);
};

}  // namespace zolva::canvas
