// The canvas zoom.
#include "canvas/vis_zoom.h"

#include <QPainter>
#include <QTransform>

namespace zolva::canvas {

// Converts between window pixels and canvas units, and gives a painter the same mapping. The zoom
// is the ratio of the two extents; a new percent changes the window extent alone, so the viewport
// extent stays the fixed base. Unscaling multiplies by the ratio and then adds the origin, and
// scaling takes the same steps backwards.
CVisZoom::CVisZoom(int extent, int x, int y)
    : windowExtent_(extent),
      viewportExtent_(extent),
      x_(x),
      y_(y),
      percent_(100)
{
}

void CVisZoom::SetPercent(int percent)
{
    if (percent == 0)
        percent = 1;
    // Worked from the viewport extent, so calls do not compound: with extent 1000, 200 gives 2000
    // and a later 100 gives 1000 again.
    windowExtent_ = win::MulDiv(percent, viewportExtent_, 100);
    percent_ = percent;
}

void CVisZoom::SetOrigin(QPoint origin)
{
    x_ = origin.x();
    y_ = origin.y();
}

void CVisZoom::Apply(QPainter* dc) const
{
    QTransform transform;
    if (windowExtent_ != 0) {
        const double scale = double(viewportExtent_) / double(windowExtent_);
        transform.scale(scale, scale);
    }
    // Qt applies the later call to the points first, so the origin comes off before the scaling.
    // At 200 percent with origin 100, canvas 300 is drawn at 100.
    transform.translate(-x_, -y_);
    dc->setWorldTransform(transform);
}

void CVisZoom::ApplyAt(QPainter* dc, int x, int y)
{
    SetOrigin(QPoint(x, y));
    Apply(dc);
}

int CVisZoom::UnscaleX(int x) const
{
    return win::MulDiv(x, windowExtent_, viewportExtent_) + x_;
}

int CVisZoom::UnscaleY(int y) const
{
    return win::MulDiv(y, windowExtent_, viewportExtent_) + y_;
}

QPoint CVisZoom::UnscalePoint(QPoint point) const
{
    return QPoint(UnscaleX(point.x()), UnscaleY(point.y()));
}

QPoint CVisZoom::UnscalePointInPlace(QPoint& point) const
{
    point = UnscalePoint(point);
    return point;
}

QRect CVisZoom::UnscaleRect(const QRect& rect) const
{
    // Edges are converted instead of the size, so rectangles that touch still share an edge after
    // rounding.
    const int left = UnscaleX(rect.x()), top = UnscaleY(rect.y());
    const int right = UnscaleX(rect.x() + rect.width()), bottom = UnscaleY(rect.y() + rect.height());
    return QRect(left, top, right - left, bottom - top);
}

QRect CVisZoom::UnscaleRectInPlace(QRect& rect) const
{
    rect = UnscaleRect(rect);
    return rect;
}

// The origin is in canvas units, so it comes off before the scaling; subtracting it after would
// put every scrolled point off by the origin times the zoom.
int CVisZoom::ScaleX(int x) const
{
    return win::MulDiv(x - x_, viewportExtent_, windowExtent_);
}

int CVisZoom::ScaleY(int y) const
{
    return win::MulDiv(y - y_, viewportExtent_, windowExtent_);
}

QPoint CVisZoom::ScalePoint(QPoint point) const
{
    return QPoint(ScaleX(point.x()), ScaleY(point.y()));
}

QPoint CVisZoom::ScalePointInPlace(QPoint& point) const
{
    point = ScalePoint(point);
    return point;
}

QRect CVisZoom::ScaleRect(const QRect& rect) const
{
    const int left = ScaleX(rect.x()), top = ScaleY(rect.y());
    const int right = ScaleX(rect.x() + rect.width()), bottom = ScaleY(rect.y() + rect.height());
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace zolva::canvas
