/*
 * Resizes the window to its content and emits contentResized from the resize event when the new
 * size differs from the old, so an unchanged size stays silent.
 */
#include "painter/scroll_client.h"

#include <QResizeEvent>

namespace zolva::painter {

CScrollClientWnd::CScrollClientWnd(QWidget* parent) : QWidget(parent) {}

void CScrollClientWnd::SetContentSize(const QSize& size)
{
    contentSize_ = size;
    updateGeometry();
    if (this->size() != size)
        resize(size);
}

void CScrollClientWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size() != event->oldSize())
        emit contentResized(event->size());
}

}  // namespace zolva::painter
