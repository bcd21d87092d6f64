// The default controller operations: nothing happens.
#include "canvas/vis_controller.h"

namespace zolva::canvas {

// Gives each optional controller event an empty body, so a derived controller overrides just the
// events it cares about and the canvas can call the rest without checking. The operations that
// answer a value answer 0. OnClose has no default here because it is pure virtual, so a controller
// cannot be created until a derived class decides what closing means.
CVisController::~CVisController() = default;

void CVisController::OnChar(QWidget*, unsigned, unsigned, unsigned) {}
void CVisController::OnKeyDown(QWidget*, unsigned, unsigned, unsigned) {}
void CVisController::OnKeyUp(QWidget*, unsigned, unsigned, unsigned) {}
void CVisController::OnElementLButtonUp(QWidget*, unsigned, QPoint, int) {}
void CVisController::OnLButtonUp(QWidget*, unsigned, QPoint) {}
void CVisController::OnElementLButtonDown(QWidget*, unsigned, QPoint, int) {}
void CVisController::OnLButtonDown(QWidget*, unsigned, QPoint) {}
void CVisController::OnElementLButtonDblClk(QWidget*, unsigned, QPoint, int) {}
void CVisController::OnLButtonDblClk(QWidget*, unsigned, QPoint) {}
void CVisController::OnElementRButtonUp(QWidget*, unsigned, QPoint, int) {}
void CVisController::OnRButtonUp(QWidget*, unsigned, QPoint) {}
void CVisController::OnElementRButtonDown(QWidget*, unsigned, QPoint, int) {}
void CVisController::OnRButtonDown(QWidget*, unsigned, QPoint) {}
void CVisController::OnElementRButtonDblClk(QWidget*, unsigned, QPoint, int) {}
void CVisController::OnRButtonDblClk(QWidget*, unsigned, QPoint) {}
void CVisController::OnElementMouseMove(QWidget*, unsigned, QPoint, int) {}
void CVisController::OnMouseMove(QWidget*, unsigned, QPoint) {}
void CVisController::OnBeginDrag(QWidget*, unsigned, QPoint, int) {}
void CVisController::OnEndDrag(QWidget*, unsigned, QPoint, int) {}
void CVisController::OnDragOver(QWidget*, unsigned, QPoint, int) {}
// The 0 is also what DropAt answers when the point hits no element, so a caller cannot tell an
// ignored drop from a miss.
int CVisController::OnDrop(int, void*, unsigned, QPoint, int)
{
    return 0;
}
void CVisController::OnPaint(QWidget*, QPainter*) {}
int CVisController::OnCommand(QWidget*, std::uintptr_t, std::intptr_t)
{
    // Zero leaves the command unhandled.
    return 0;
}
void CVisController::OnInputGained(QWidget*, QWidget*) {}
void CVisController::OnInputLost(QWidget*, QWidget*) {}
void CVisController::OnSize(QWidget*, unsigned, int, int) {}
void CVisController::OnMDIActivate(QWidget*, bool, QWidget*, QWidget*) {}
int CVisController::GetVertLineStep(int*)
{
    // The step is left unwritten, so a caller must not read it after a 0. The canvas then takes a
    // tenth of the rectangle's height, at least 1: 240 gives 24, and 5 gives 1.
    return 0;
}
int CVisController::GetHorzLineStep(int*)
{
    return 0;
}

}  // namespace zolva::canvas
