// An icon canvas that is itself an MDI child, its icons flowing in rows: the base of the
// Application Manager's and the Task Viewer's frames.
#pragma once

#include "canvas/flow_layout.h"
#include "canvas/vis_canvas.h"

namespace zolva::canvas {

// Virtual operations added to the MDI canvas's, in order: FlowLayout, Relayout.
class CCanvasMDIFrame : public CVisCanvasMDIWnd {
    Q_OBJECT
public:
    CCanvasMDIFrame(CVisController* controller, CVisElementArray* elements, unsigned canvasFlags, int rowGap,
                    int columnGap);
    ~CCanvasMDIFrame() override;

    // Lays the icons out for a width in pixels, then recomputes the scroll ranges.
    virtual void FlowLayout(int width);
    // FlowLayout at the client width.
    virtual void Relayout();
    // Sets the canvas zoom, re-lays out, recomputes the scroll ranges.
    void SetZoom(int percent) override;

    int GetColumns() const { return grid_.columns; }
    int GetRows() const { return grid_.rows; }
    int GetRowGap() const { return grid_.rowGap; }
    int GetColumnGap() const { return grid_.columnGap; }
    void SetRowGap(int gap) { grid_.rowGap = gap; }
    void SetColumnGap(int gap) { grid_.columnGap = gap; }
    // Subclasses with a layout of their own keep its counts here.
    void SetColumns(int columns) { grid_.columns = columns; }
    void SetRows(int rows) { grid_.rows = rows; }
    // The width of the area the icons show in.
    int ClientWidth() const;

protected:
    // A size change of the client area lays the icons out at its new width.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CFlowGrid grid_;
};

}  // namespace zolva::canvas
