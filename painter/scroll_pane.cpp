// The canvas's scroll pane: sizes, ranges and positions in steps, and the frame pane.
#include "painter/scroll_pane.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace zolva::painter {

// Integer division drops the remainder, so only the exact end position gets the extra step: with
// largest 36 and step 8, pixel 35 gives 4 and pixel 36 gives 5. Passing largest as pixels
// therefore yields the bar's range.
int PixelsToSteps(int pixels, int largest, int step)
{
    if (step <= 0)
        return 0;
    int steps = pixels / step;
    if (pixels == largest && largest % step != 0)
        ++steps;
    return steps;
}

CReportScrollPane::CReportScrollPane(QWidget* parent, bool thumbTracking) : QAbstractScrollArea(parent)
{
    // Both steps are multiples of 8 from the system font's metrics.
    const QFontMetrics metrics(QApplication::font());
    // Adding 7 before dividing rounds up to a multiple of 8, so 13 becomes 16; the lower bound of
    // 8 keeps the step from being zero, as it is used as a divisor.
    stepX_ = std::max(8, (metrics.maxWidth() + 7) / 8 * 8);
    stepY_ = std::max(8, (metrics.height() + metrics.leading() + 7) / 8 * 8);
    horizontalScrollBar()->setTracking(thumbTracking);
    verticalScrollBar()->setTracking(thumbTracking);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    viewport()->setAutoFillBackground(false);
}

CReportScrollPane::~CReportScrollPane() = default;

void CReportScrollPane::SetContent(QWidget* content)
{
    content_ = content;
    if (content_ != nullptr) {
        content_->setParent(viewport());
        // The filter reports later resizes of the content to eventFilter. show() is needed because
        // setParent hides a widget.
        content_->installEventFilter(this);
        content_->show();
    }
    UpdateScrollBars();
}

void CReportScrollPane::UpdateScrollBars(int x, int y, int cx, int cy)
{
    // Changing policies, bar values or the content's size below can call back through resizeEvent,
    // scrollContentsBy or eventFilter; the flag stops these from re-entering with half-updated
    // positions.
    if (updating_)
        return;
    updating_ = true;
    // The content's own size: its size hint when it has one (the pane may have made the window
    // larger, up to the client size), else its window size.
    QSize contentSize;
    if (content_ != nullptr)
        contentSize = content_->sizeHint().isValid() ? content_->sizeHint() : content_->size();
    if (cx < 0)
        cx = contentSize.width();
    if (cy < 0)
        cy = contentSize.height();
    if (x < 0)
        x = x_;
    if (y < 0)
        y = y_;
    // The client area without scroll bars, then with those the content needs; a bar that
    // appears narrows the other direction, which may then need its bar too.
    const int frame = 2 * frameWidth();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int fullWidth = std::max(0, width() - frame);
    const int fullHeight = std::max(0, height() - frame);
    // Each direction is tested twice because one bar takes room from the other. With a 100 by 100
    // area, a bar extent of 16 and content of 90 by 120, only the vertical bar seems needed at
    // first; it leaves 84 pixels of width, so the horizontal one is needed too, and the largest
    // positions become 6 and 36.
    bool needH = cx > fullWidth;
    bool needV = cy > (fullHeight - (needH ? extent : 0));
    needH = cx > (fullWidth - (needV ? extent : 0));
    needV = cy > (fullHeight - (needH ? extent : 0));
    const int clientWidth = fullWidth - (needV ? extent : 0);
    const int clientHeight = fullHeight - (needH ? extent : 0);
    maxX_ = std::max(0, cx - clientWidth);
    maxY_ = std::max(0, cy - clientHeight);
    // A kept position may lie beyond the new end after the content shrinks or the pane grows, so
    // it is clamped again.
    x_ = std::clamp(x, 0, maxX_);
    y_ = std::clamp(y, 0, maxY_);
    setHorizontalScrollBarPolicy(needH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(needV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    auto setBar = [](QScrollBar* bar, int largest, int position, int step, int page) {
        const int range = PixelsToSteps(largest, largest, step);
        if (bar->maximum() != range)
            bar->setRange(0, range);
        bar->setPageStep(std::max(1, page / step));
        const int at = PixelsToSteps(position, largest, step);
        if (bar->value() != at)
            bar->setValue(at);
    };
    setBar(horizontalScrollBar(), maxX_, x_, stepX_, clientWidth);
    setBar(verticalScrollBar(), maxY_, y_, stepY_, clientHeight);
    if (content_ != nullptr) {
        // Content smaller than the client area is stretched to fill it. The resize event this
        // causes is ignored while updating_ is set.
        content_->resize(std::max(cx, clientWidth), std::max(cy, clientHeight));
    }
    MoveContent();
    updating_ = false;
}

void CReportScrollPane::MoveContent()
{
    if (content_ != nullptr)
        content_->move(-x_, -y_);
}

void CReportScrollPane::OnScrollBar(Qt::Orientation orientation, int steps)
{
    const bool horizontal = orientation == Qt::Horizontal;
    // The last step may overshoot, so it is clamped to the pixel end: with step 8 and a largest
    // position of 36, step 5 gives 40 and becomes 36.
    const int next = std::clamp(steps * (horizontal ? stepX_ : stepY_), 0, horizontal ? maxX_ : maxY_);
    int& position = horizontal ? x_ : y_;
    if (next == position)
        return;
    position = next;
    MoveContent();
}

void CReportScrollPane::ScrollToX(int steps)
{
    OnScrollBar(Qt::Horizontal, steps);
    // OnScrollBar has already moved the content and clamped the position; blocking the bar's
    // signals keeps setValue from triggering scrollContentsBy for the same move.
    const QSignalBlocker blocker(horizontalScrollBar());
    horizontalScrollBar()->setValue(PixelsToSteps(x_, maxX_, stepX_));
}

void CReportScrollPane::ScrollToY(int steps)
{
    OnScrollBar(Qt::Vertical, steps);
    const QSignalBlocker blocker(verticalScrollBar());
    verticalScrollBar()->setValue(PixelsToSteps(y_, maxY_, stepY_));
}

void CReportScrollPane::scrollContentsBy(int, int)
{
    if (updating_)
        return;
    // The deltas are not used, since they count steps rather than pixels. Both bars are read
    // afresh, and OnScrollBar returns early where the pixel position stays the same.
    OnScrollBar(Qt::Horizontal, horizontalScrollBar()->value());
    OnScrollBar(Qt::Vertical, verticalScrollBar()->value());
}

void CReportScrollPane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

bool CReportScrollPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_ && event->type() == QEvent::Resize && !updating_)
        UpdateScrollBars();
    return QAbstractScrollArea::eventFilter(watched, event);
}

CReportFramePane::CReportFramePane(QWidget* parent) : CReportScrollPane(parent, true)
{
    setObjectName(QStringLiteral("ReportFramePane"));
}

CReportFramePane::~CReportFramePane() = default;

// SetContent makes the canvas a child of the viewport, which is how Qt's parent ownership comes to
// delete it with the pane.
void CReportFramePane::SetCanvas(QWidget* canvas)
{
    SetContent(canvas);
}

}  // namespace zolva::painter
