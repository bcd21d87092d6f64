/*
 * Flows canvas elements in rows that fit the window, and builds on that a pane with a caption bar
 * showing whether it has the keyboard input. Resizes and zoom changes lead to FlowLayout, which
 * converts the pixel width to logical units, places the elements and then updates the scroll
 * ranges. The pane keeps room for its bar in the viewport margins, and passes focus changes to the
 * bar and focus gains to its host. A press on the bar travels back to the pane, which takes the
 * focus before handling it as a canvas press.
 */
#include "canvas/vis_palette.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace zolva::canvas {

// ---- CVisPalette

CVisPalette::CVisPalette(CVisController* controller, CVisElementArray* elements, unsigned styleFlags, int rowGap,
                         int columnGap)
    : CVisCanvasWnd(controller, elements, styleFlags)
{
    // Only stores the gaps; the constructor lays nothing out.
    grid_.rowGap = rowGap;
    grid_.columnGap = columnGap;
}

CVisPalette::~CVisPalette() = default;

int CVisPalette::ClientWidth() const
{
    return viewport()->width();
}

void CVisPalette::FlowLayout(int width)
{
    // Without an element array nothing is placed, but the scroll ranges are still brought up to
    // date.
    if (elements() != nullptr)
        FlowLayoutElements(*elements(), LogicalWidth(zoom(), width), grid_);
    UpdateScrollRanges();
}

void CVisPalette::Relayout()
{
    FlowLayout(ClientWidth());
}

void CVisPalette::SetZoom(int percent)
{
    // The zoom must be set first, because FlowLayout reads it to work out the logical width.
    CVisCanvasWnd::SetZoom(percent);
    Relayout();
    UpdateScrollRanges();
}

void CVisPalette::resizeEvent(QResizeEvent* event)
{
    FlowLayout(ClientWidth());
    CVisCanvasWnd::resizeEvent(event);
}

// ---- CViewerPane

CPaneHost::~CPaneHost() = default;

CViewerPane::CViewerPane(CVisController* controller, CPaneHost* frame, CVisElementArray* elements, unsigned styleFlags,
                         int rowGap, int columnGap)
    : CVisPalette(controller, elements, styleFlags, rowGap, columnGap),
      frame_(frame)
{
    // The bar is a child of the pane, so Qt deletes it with the pane. It must exist before
    // ShowCaption, which uses it at once.
    caption_ = new CPaneCaption(this);
    ShowCaption(true);
}

CViewerPane::~CViewerPane() = default;

void CViewerPane::SetCaption(const QString& text)
{
    // The window title is the only store of the caption text; the bar reads it when painting and
    // so needs a repaint.
    setWindowTitle(text);
    caption_->update();
}

QString CViewerPane::caption() const
{
    return windowTitle();
}

bool CViewerPane::captionActive() const
{
    return caption_->isActive();
}

QWidget* CViewerPane::captionBar() const
{
    // Tests for an explicit hide, so a pane that is not on screen yet still returns its bar.
    return caption_->isHidden() ? nullptr : caption_;
}

void CViewerPane::ShowCaption(bool show)
{
    caption_->setVisible(show);
    // The top margin and the bar's height in PlaceCaption both come from barHeight and must agree,
    // or the bar would overlap the canvas or leave a gap.
    setViewportMargins(0, show ? caption_->barHeight() : 0, 0, 0);
    PlaceCaption();
}

void CViewerPane::PlaceCaption()
{
    const QRect inner = contentsRect();
    caption_->setGeometry(inner.x(), inner.y(), inner.width(), caption_->barHeight());
}

void CViewerPane::resizeEvent(QResizeEvent* event)
{
    PlaceCaption();
    CVisPalette::resizeEvent(event);
}

void CViewerPane::focusInEvent(QFocusEvent* event)
{
    // The frame is told before the caption changes colour, and may be null.
    if (frame_ != nullptr)
        frame_->SetActivePane(this);
    caption_->SetActive(true);
    CVisPalette::focusInEvent(event);
}

void CViewerPane::focusOutEvent(QFocusEvent* event)
{
    caption_->SetActive(false);
    CVisPalette::focusOutEvent(event);
}

void CViewerPane::CaptionPressed(QMouseEvent* event)
{
    // The focus comes first, so this is already the active pane when the canvas handles the press.
    setFocus(Qt::MouseFocusReason);
    // The press as the canvas would have had it in its client area (above its top edge).
    const QPointF local = viewport()->mapFromGlobal(event->globalPosition());
    QMouseEvent press(event->type(), local, event->globalPosition(), event->button(), event->buttons(),
                      event->modifiers());
    // The qualified call bypasses virtual dispatch, so mousePressEvent overrides in classes
    // derived from the view are not run.
    CVisCanvasView::mousePressEvent(&press);
}

// ---- CPaneCaption

CPaneCaption::CPaneCaption(CViewerPane* pane) : QWidget(pane), pane_(pane)
{
    // Qt no longer clears the background, so paintEvent has to fill the whole bar.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int CPaneCaption::barHeight() const
{
    return fontMetrics().height() + 4;
}

void CPaneCaption::SetActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    update();
}

void CPaneCaption::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette::ColorGroup group = active_ ? QPalette::Active : QPalette::Inactive;
    const QColor back =
        active_ ? palette().color(group, QPalette::Highlight) : palette().color(group, QPalette::Button);
    const QColor text =
        active_ ? palette().color(group, QPalette::HighlightedText) : palette().color(group, QPalette::ButtonText);
    painter.fillRect(rect(), back);
    painter.setPen(text);
    painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, pane_->caption());
}

void CPaneCaption::mousePressEvent(QMouseEvent* event)
{
    pane_->CaptionPressed(event);
    // Keeps Qt from passing the press on to the parent pane, which has just handled its own copy.
    event->accept();
}

}  // namespace zolva::canvas
