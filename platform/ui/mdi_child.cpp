// The MDI child frame that opens at its saved position and records where it
// goes, and the clamp of a place onto an area.
#include "platform/ui/mdi_child.h"

#include <QMdiArea>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>

CSavedPosMDIChild::CSavedPosMDIChild(QWidget* parent, Qt::WindowFlags flags) : QMdiSubWindow(parent, flags) {}

CSavedPosMDIChild::~CSavedPosMDIChild() = default;

bool CSavedPosMDIChild::Create(const QString& title, const QRect& rect, QMdiArea* parent, bool show)
{
    if (parent == nullptr)
        return false;
    QRect place;
    const bool restored = RestorePlacement(place) != 0;
    if (!restored)
        place = rect;
    setWindowTitle(title);
    parent->addSubWindow(this);
    // A saved place counts even when its size is zero; a null rect from the
    // caller leaves the MDI area to place the child. A place off the MDI
    // area (another screen, a larger frame) is brought back onto it.
    if (restored || !place.isNull()) {
        QWidget* viewport = parent->viewport();
        if (parent->isVisible() && viewport != nullptr)
            place = ClampToArea(place, viewport->rect());
        setGeometry(place);
        // Made before the frame is on the screen (the windows a start restores): the place is
        // fitted once the workspace has its size.
        if (!parent->isVisible() && viewport != nullptr)
            FitWhenShown(viewport, place);
    }
    keepNormalPlacement();
    if (show)
        QMdiSubWindow::show();
    return true;
}

namespace {

// Waits for the workspace's first size on the screen, fits the child into it and goes.
class FitOnShow : public QObject {
public:
    FitOnShow(CSavedPosMDIChild* child, QWidget* viewport, const QRect& place)
        : QObject(child),
          child_(child),
          viewport_(viewport),
          place_(place)
    {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == viewport_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize) &&
            viewport_->isVisible() && !viewport_->rect().isEmpty()) {
            viewport_->removeEventFilter(this);
            // A child the user or the program has moved meanwhile keeps its new place.
            if (child_->geometry() == place_ && !child_->isMinimized() && !child_->isMaximized())
                child_->setGeometry(ClampToArea(place_, viewport_->rect()));
            deleteLater();
        }
        return false;
    }

private:
    CSavedPosMDIChild* child_;
    QPointer<QWidget> viewport_;
    QRect place_;
};

}  // namespace

void CSavedPosMDIChild::FitWhenShown(QWidget* viewport, const QRect& place)
{
    new FitOnShow(this, viewport, place);
}

void CSavedPosMDIChild::SavePlacement() {}

int CSavedPosMDIChild::RestorePlacement(QRect&)
{
    return 0;
}

void CSavedPosMDIChild::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    keepNormalPlacement();
    OnMove();
}

void CSavedPosMDIChild::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    keepNormalPlacement();
    OnSize();
}

void CSavedPosMDIChild::keepNormalPlacement()
{
    if (!isMinimized() && !isMaximized())
        normalPlacement_ = geometry();
}

// A minimised child moves to the bottom of the area as an icon strip: that
// place is never saved as the child's own (it would reopen as a strip).
void CSavedPosMDIChild::OnMove()
{
    if (!isMinimized() && !isMaximized())
        SavePlacement();
}

void CSavedPosMDIChild::OnSize()
{
    if (!isMinimized() && !isMaximized())
        SavePlacement();
}

QRect ClampToArea(const QRect& rect, const QRect& area)
{
    if (area.isEmpty())
        return rect;
    QRect result = rect;
    result.setWidth(std::min(rect.width(), area.width()));
    result.setHeight(std::min(rect.height(), area.height()));
    const int width = std::max(result.width(), 0);
    const int height = std::max(result.height(), 0);
    result.moveLeft(std::clamp(rect.left(), area.left(), area.left() + area.width() - width));
    result.moveTop(std::clamp(rect.top(), area.top(), area.top() + area.height() - height));
    return result;
}
