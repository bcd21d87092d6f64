// The pane that scrolls the painter's canvas in steps of whole multiples of 8 pixels, and the
// frame pane that holds the canvas with the rulers' container over it.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

namespace zolva::painter {

// A pixel position p of a scroll bar whose largest position is m, in steps of s: p ÷ s, one more
// at the end when m is no multiple of s, so that the end can always be reached.
int PixelsToSteps(int pixels, int largest, int step);

class CReportScrollPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    // thumbTracking: the content follows the scroll box while it is dragged.
    CReportScrollPane(QWidget* parent, bool thumbTracking);
    ~CReportScrollPane() override;

    // The content is the window the pane scrolls (its top child); not owned.
    void SetContent(QWidget* content);
    QWidget* content() const { return content_; }
    // Positions and content size in pixels; -1 keeps a value (the content's own size for cx, cy).
    void UpdateScrollBars(int x = -1, int y = -1, int cx = -1, int cy = -1);
    // Scroll to a position in steps.
    void ScrollToX(int steps);
    void ScrollToY(int steps);

    int horizontalStep() const { return stepX_; }
    int verticalStep() const { return stepY_; }
    int scrollX() const { return x_; }
    int scrollY() const { return y_; }
    int largestX() const { return maxX_; }
    int largestY() const { return maxY_; }

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    // The content's resize updates the bars with its new size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MoveContent();
    void OnScrollBar(Qt::Orientation orientation, int steps);

    QPointer<QWidget> content_;
    int stepX_ = 8;
    int stepY_ = 8;
    int x_ = 0;
    int y_ = 0;
    int maxX_ = 0;
    int maxY_ = 0;
    bool updating_ = false;
};

// The scroll pane of the painter window: its canvas, and the container of the rulers laid over
// the canvas's top edge.
class CReportFramePane : public CReportScrollPane {
    Q_OBJECT
public:
    explicit CReportFramePane(QWidget* parent);
    ~CReportFramePane() override;
    // The canvas window, owned by the pane from now on.
    void SetCanvas(QWidget* canvas);
    QWidget* canvas() const { return content(); }
};

}  // namespace zolva::painter
