// The workbench toolbar's window: a canvas child window that draws the buttons on light
// grey, sizes nothing itself and answers the view-kind query with 6.
#pragma once

#include "canvas/vis_canvas.h"

#include <QRect>

namespace zolva::workbench {

// The view kind the toolbar's window answers.
inline constexpr int kViewKind = 6;
// The control id of the toolbar's window in the main frame.
inline constexpr unsigned kControlId = 998;
// Where an invisible button is put.
inline constexpr int kHiddenPlace = -32000;

class CWorkbenchWnd : public canvas::CVisCanvasWnd {
public:
    CWorkbenchWnd(canvas::CVisController* controller, canvas::CVisElementArray* elements);
    ~CWorkbenchWnd() override;

    // Answers the element count only: the toolbar sizes its window itself.
    int UpdateScrollRanges() override;
    int GetCanvasKind() const override;

    // Places the visible buttons in cells of the first button's size: mode 1 one row, 2 two
    // rows, 3 three rows, 4 one column, 5 two columns, 6 three columns. Hidden buttons go
    // far off. Answers the rectangle (0, 0, width, height) that holds the cells, empty when
    // no button is visible.
    QRect LayoutButtons(int mode);

protected:
    // Every button says in its tooltip what it does.
    bool viewportEvent(QEvent* event) override;
};

}  // namespace zolva::workbench
