// The shapes an element canvas shows: the shape base (position, raster operation, hit test,
// connectors), the sized shape, and the line, box, text and tabbed text shapes.
#pragma once

#include "platform/ui/window_codes.h"

#include <QPen>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

class QPainter;

namespace zolva::canvas {

// Rectangles of shapes are QRect(left, top, width, height): left and top inclusive, and the
// exclusive right and bottom edges are left + width and top + height (QRect::right() is one less).
inline int RectRightEdge(const QRect& r)
{
    return r.x() + r.width();
}
inline int RectBottomEdge(const QRect& r)
{
    return r.y() + r.height();
}
// True when the point lies inside the rectangle, right and bottom edges excluded. An empty or
// inverted rectangle holds no point.
bool RectHolds(const QRect& r, QPoint point);
// The smallest rectangle holding both; an empty rectangle (no width or no height) adds nothing.
QRect RectUnion(const QRect& a, const QRect& b);

// A shape at a position in logical canvas units. The canvas maps these units to the window
// through its zoom, so a shape knows neither the window nor the scroll position.
// Virtual slots, in order: destructor, GetRect, Draw, GetAnchorRect, HitTest, SetPosition,
// CreateLinkPen. Draw paints through the painter the canvas gives it, with the painter's
// transform already set to the zoom and scroll position.
class CVisShape {
public:
    CVisShape(const QPoint& position, std::uint32_t rop);
    virtual ~CVisShape();
    CVisShape(const CVisShape&) = delete;
    CVisShape& operator=(const CVisShape&) = delete;

    virtual QRect GetRect() const = 0;
    virtual void Draw(QPainter* dc) const = 0;
    // The part of the shape that other things line up with; the whole shape by default.
    virtual QRect GetAnchorRect() const;
    virtual bool HitTest(QPoint point) const;
    virtual void SetPosition(QPoint point);
    // The pen connectors and selection outlines of this shape are drawn with: solid, 1 unit,
    // RGB(70, 0, 0) unless a shape gives its own.
    virtual QPen CreateLinkPen() const;

    QPoint GetPosition() const { return position_; }
    void MoveTo(int x, int y);
    void SetRasterOp(std::uint32_t rop) { rasterOp_ = rop; }
    std::uint32_t GetRasterOp() const { return rasterOp_; }
    // (left + width / 2, top + height / 2) of GetRect, integer division.
    QPoint GetCenter() const;

    // Connectors: a line in this shape's link pen from its centre to the other's centre.
    void DrawLinkTo(QPainter* dc, const CVisShape* other) const;
    // The connector, then this shape, then the other.
    void DrawLinked(QPainter* dc, const CVisShape* other) const;
    void MoveAndDraw(QPainter* dc, QPoint point);
    void MoveBothAndDrawLinked(QPainter* dc, QPoint point, CVisShape* other, QPoint otherPoint);

protected:
    // The pens of the text and bitmap shapes: dotted, 1 unit, RGB(0, 70, 0).
    static QPen DottedLinkPen();

private:
    QPoint position_;
    std::uint32_t rasterOp_;
};

// A shape with a size; its rectangle is its position and size. Still abstract (no Draw).
// SetSize(int, int) calls SetSize(QSize), so a subclass overrides the QSize form (and keeps the
// other visible with `using CVisRectElement::SetSize;`).
class CVisRectElement : public CVisShape {
public:
    CVisRectElement(const QPoint& position, const QSize& size, std::uint32_t rop);

    QRect GetRect() const override;
    virtual void SetSize(int cx, int cy);
    virtual void SetSize(QSize size);
    QSize GetSize() const { return size_; }

private:
    QSize size_;
};

// A straight line between two points. The position is always the left end.
class CVisLineElement : public CVisShape {
public:
    CVisLineElement(QPoint a, const QPoint& b, std::uint32_t rop, int tolerance);

    QRect GetRect() const override;
    // A line in the painter's current pen; the shape chooses no pen.
    void Draw(QPainter* dc) const override;
    bool HitTest(QPoint point) const override;
    // Moves the whole line: the end point keeps its offset from the position.
    void SetPosition(QPoint point) override;

    // The left end becomes the position (a when both x values are equal).
    void SetEnds(QPoint a, QPoint b);
    QPoint GetEnd() const { return end_; }
    int GetTolerance() const { return tolerance_; }

private:
    QPoint end_;
    int tolerance_;
};

// A rectangle in the painter's current pen and brush.
class CVisBoxElement : public CVisRectElement {
public:
    CVisBoxElement(const QPoint& position, const QSize& size, std::uint32_t rop);

    void Draw(QPainter* dc) const override;
};

// Font flags of the text shapes and the font objects; other bits are ignored.
namespace visfont {
inline constexpr unsigned Italic = 1;
inline constexpr unsigned Bold = 2;
inline constexpr unsigned Underline = 4;
inline constexpr unsigned StrikeOut = 8;
}  // namespace visfont

// One line of text. Construction measures it in the font of the requested height and keeps the
// measured extent as its size; drawing uses the stored height, so the text fills its rectangle.
class CVisTextElement : public CVisRectElement {
public:
    CVisTextElement(const QString& text, const QPoint& position, int height, const QString& face, unsigned flags,
                    std::uint32_t rop);

    void Draw(QPainter* dc) const override;
    QPen CreateLinkPen() const override;

    const QString& GetText() const { return text_; }
    const QString& GetFaceName() const { return face_; }
    unsigned GetFontFlags() const { return flags_; }

private:
    QString text_;
    QString face_;
    unsigned flags_;
};

// Text with tab stops. The tab-stop block is a count n followed by n positions, measured from
// the element's left edge; the element keeps only the pointer, so the block must outlive it.
// No stops: a tab every 8 average character widths; one stop: a tab every that many units.
class CVisTabbedTextElement : public CVisRectElement {
public:
    CVisTabbedTextElement(const QString& text, const std::int16_t* tabStops, const QPoint& position, int height,
                          const QString& face, unsigned flags, std::uint32_t rop);

    void Draw(QPainter* dc) const override;
    QPen CreateLinkPen() const override;

    const QString& GetText() const { return text_; }
    const std::int16_t* GetTabStops() const { return tabStops_; }

private:
    QString text_;
    QString face_;
    unsigned flags_;
    const std::int16_t* tabStops_;
};

}  // namespace zolva::canvas
