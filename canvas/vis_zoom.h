// The zoom of an element canvas: a ratio of window extent to viewport extent and an origin, the
// scroll position in canvas units. A larger percent shows the elements smaller (200 halves them).
#pragma once

#include "platform/win/mul_div.h"

#include <QPoint>
#include <QRect>

class QPainter;

namespace zolva::canvas {

class CVisZoom {
public:
    // Both extents = extent, origin (x, y), percent 100. The canvas uses (1000, 0, 0).
    CVisZoom(int extent, int x, int y);

    // 0 is taken as 1. Window extent = MulDiv(percent, viewport extent, 100).
    void SetPercent(int percent);
    int GetPercent() const { return percent_; }
    void SetOrigin(QPoint origin);
    QPoint GetOrigin() const { return QPoint(x_, y_); }
    int GetWindowExtent() const { return windowExtent_; }
    int GetViewportExtent() const { return viewportExtent_; }

    // Sets the painter's transform: canvas point p is drawn at (p - origin) * viewport / window.
    void Apply(QPainter* dc) const;
    void ApplyAt(QPainter* dc, int x, int y);

    // Window (client pixel) to canvas: MulDiv(value, window extent, viewport extent) + origin.
    int UnscaleX(int x) const;
    int UnscaleY(int y) const;
    QPoint UnscalePoint(QPoint point) const;
    QPoint UnscalePointInPlace(QPoint& point) const;
    // All four edges converted (right and bottom exclusive).
    QRect UnscaleRect(const QRect& rect) const;
    QRect UnscaleRectInPlace(QRect& rect) const;
    // Canvas to window: MulDiv(value - origin, viewport extent, window extent), the inverse of
    // the unscaling and of the painter transform.
    int ScaleX(int x) const;
    int ScaleY(int y) const;
    QPoint ScalePoint(QPoint point) const;
    QPoint ScalePointInPlace(QPoint& point) const;
    QRect ScaleRect(const QRect& rect) const;

    bool operator==(const CVisZoom& other) const = default;

private:
    int windowExtent_;
    int viewportExtent_;
    int x_;
    int y_;
    int percent_;
};

}  // namespace zolva::canvas
