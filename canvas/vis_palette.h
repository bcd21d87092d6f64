// The icon canvases whose icons flow in rows: the palette child window, and the two panes of the
// Application Viewer's frame (procedures above, data below), which carry a caption bar and tell
// their frame when they gain the keyboard input.
#pragma once

#include "canvas/flow_layout.h"
#include "canvas/vis_canvas.h"

#include <QString>
#include <QWidget>

namespace zolva::canvas {

class CPaneCaption;
class CViewerPane;

// The window that holds viewer panes: told which pane gained the keyboard input.
class CPaneHost {
public:
    virtual ~CPaneHost();
    virtual void SetActivePane(CViewerPane* pane) = 0;
};

// A canvas child window whose icons flow in rows (FlowLayoutElements). Virtual operations added
// to the canvas's, in order: FlowLayout, Relayout.
class CVisPalette : public CVisCanvasWnd {
public:
    CVisPalette(CVisController* controller, CVisElementArray* elements, unsigned styleFlags, int rowGap, int columnGap);
    ~CVisPalette() override;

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
    // The width the icons flow in: the width of the area the canvas shows them in.
    int ClientWidth() const;

protected:
    // A size change lays the icons out at the new width first.
    void resizeEvent(QResizeEvent* event) override;

private:
    CFlowGrid grid_;
};

// A pane of the viewer's frame. Its caption bar (the window text) cannot move it: a press there
// reaches the pane as a press in its client area, which gives the pane the keyboard input before
// the canvas handles the press. A pane that gains the keyboard input becomes its frame's active
// pane and draws its caption active.
class CViewerPane : public CVisPalette {
public:
    CViewerPane(CVisController* controller, CPaneHost* frame, CVisElementArray* elements, unsigned styleFlags,
                int rowGap, int columnGap);
    ~CViewerPane() override;

    virtual int GetPaneIndex() const = 0;
    CPaneHost* frame() const { return frame_; }

    // The caption text (the window text of the pane).
    void SetCaption(const QString& text);
    QString caption() const;
    bool captionActive() const;
    // The caption bar widget, above the canvas; null when the pane has no caption.
    QWidget* captionBar() const;
    void ShowCaption(bool show);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CPaneCaption;
    void CaptionPressed(QMouseEvent* event);
    void PlaceCaption();

    CPaneHost* frame_;
    CPaneCaption* caption_ = nullptr;
};

// The procedures pane: pane index 0, drop-target kind 2.
class CProcPane : public CViewerPane {
public:
    using CViewerPane::CViewerPane;
    int GetPaneIndex() const override { return 0; }
    int GetCanvasKind() const override { return 2; }
};

// The data pane: pane index 1, drop-target kind 3.
class CDataPane : public CViewerPane {
public:
    using CViewerPane::CViewerPane;
    int GetPaneIndex() const override { return 1; }
    int GetCanvasKind() const override { return 3; }
};

// The caption bar of a pane: the pane's text on the active or inactive caption colours.
class CPaneCaption : public QWidget {
public:
    explicit CPaneCaption(CViewerPane* pane);

    void SetActive(bool active);
    bool isActive() const { return active_; }
    int barHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CViewerPane* pane_;
    bool active_ = false;
};

}  // namespace zolva::canvas
