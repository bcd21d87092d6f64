// The shape base, the sized shape and the line, box, text and tabbed text shapes.
#include "canvas/vis_shapes.h"

#include "canvas/vis_fonts.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <functional>

namespace zolva::canvas {

bool RectHolds(const QRect& r, QPoint point)
{
    // Because the far edges are excluded, two rectangles that touch never both hold the same
    // point: one 10 wide at x 0 holds x 9, and its neighbour holds x 10.
    return point.x() >= r.x() && point.x() < RectRightEdge(r) && point.y() >= r.y() && point.y() < RectBottomEdge(r);
}

QRect RectUnion(const QRect& a, const QRect& b)
{
    const bool aEmpty = a.width() <= 0 || a.height() <= 0;
    const bool bEmpty = b.width() <= 0 || b.height() <= 0;
    // The result is then a null rectangle at (0, 0); the positions of the two inputs are lost.
    if (aEmpty && bEmpty)
        return QRect();
    if (aEmpty)
        return b;
    if (bEmpty)
        return a;
    // For 10x10 rectangles at (0, 0) and (20, 5) the edges are 0, 0, 30 and 15, giving a 30x15
    // rectangle at (0, 0).
    const int left = std::min(a.x(), b.x()), top = std::min(a.y(), b.y());
    const int right = std::max(RectRightEdge(a), RectRightEdge(b));
    const int bottom = std::max(RectBottomEdge(a), RectBottomEdge(b));
    return QRect(left, top, right - left, bottom - top);
}

// ---- CVisShape

CVisShape::CVisShape(const QPoint& position, std::uint32_t rop) : position_(position), rasterOp_(rop) {}

CVisShape::~CVisShape() = default;

QRect CVisShape::GetAnchorRect() const
{
    return GetRect();
}

bool CVisShape::HitTest(QPoint point) const
{
    return RectHolds(GetRect(), point);
}

// Stores the point only. A shape with further points or parts overrides this, moves them by the
// same offset and then calls this version.
void CVisShape::SetPosition(QPoint point)
{
    position_ = point;
}

QPen CVisShape::CreateLinkPen() const
{
    QPen pen(QColor(70, 0, 0));
    pen.setWidth(1);
    pen.setStyle(Qt::SolidLine);
    return pen;
}

QPen CVisShape::DottedLinkPen()
{
    QPen pen(QColor(0, 70, 0));
    pen.setWidth(1);
    pen.setStyle(Qt::DotLine);
    return pen;
}

void CVisShape::MoveTo(int x, int y)
{
    // Goes through the virtual SetPosition, so a line brings its end along and a link both its
    // shapes.
    SetPosition(QPoint(x, y));
}

QPoint CVisShape::GetCenter() const
{
    const QRect r = GetRect();
    return QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2);
}

void CVisShape::DrawLinkTo(QPainter* dc, const CVisShape* other) const
{
    const QPen previous = dc->pen();
    // The pen comes from this shape, not from the other, so swapping the two can change the look
    // of the connector.
    dc->setPen(CreateLinkPen());
    dc->drawLine(GetCenter(), other->GetCenter());
    dc->setPen(previous);
}

void CVisShape::DrawLinked(QPainter* dc, const CVisShape* other) const
{
    // The connector runs from centre to centre, so it is drawn first and the shapes are painted
    // over its ends.
    DrawLinkTo(dc, other);
    Draw(dc);
    other->Draw(dc);
}

void CVisShape::MoveAndDraw(QPainter* dc, QPoint point)
{
    SetPosition(point);
    Draw(dc);
}

void CVisShape::MoveBothAndDrawLinked(QPainter* dc, QPoint point, CVisShape* other, QPoint otherPoint)
{
    // Both shapes must be moved before any drawing, since the connector takes its ends from their
    // current centres.
    SetPosition(point);
    other->SetPosition(otherPoint);
    DrawLinkTo(dc, other);
    DrawLinked(dc, other);
}

// ---- CVisRectElement

CVisRectElement::CVisRectElement(const QPoint& position, const QSize& size, std::uint32_t rop)
    : CVisShape(position, rop),
      size_(size)
{
}

QRect CVisRectElement::GetRect() const
{
    return QRect(GetPosition(), size_);
}

void CVisRectElement::SetSize(int cx, int cy)
{
    SetSize(QSize(cx, cy));
}

void CVisRectElement::SetSize(QSize size)
{
    size_ = size;
}

// ---- CVisLineElement

CVisLineElement::CVisLineElement(QPoint a, const QPoint& b, std::uint32_t rop, int tolerance)
    : CVisShape(a, rop),
      tolerance_(tolerance)
{
    SetEnds(a, b);
    SetRasterOp(rop);
}

// Ends (30, 5) and (10, 20) are stored as position (10, 20) and end (30, 5). GetRect and HitTest
// rely on the end never lying left of the position. The base SetPosition is called by name because
// this class's own version would also shift end_.
void CVisLineElement::SetEnds(QPoint a, QPoint b)
{
    if (b.x() < a.x()) {
        CVisShape::SetPosition(b);
        end_ = a;
    } else {
        CVisShape::SetPosition(a);
        end_ = b;
    }
}

QRect CVisLineElement::GetRect() const
{
    const QPoint p = GetPosition();
    const int top = std::min(p.y(), end_.y());
    // The end pixels belong to the line, hence the extra one on the exclusive edges. The line from
    // (10, 20) to (30, 5) gives a 21x16 rectangle at (10, 5), and a horizontal line still has
    // height 1.
    const int bottom = std::max(p.y(), end_.y()) + 1;
    return QRect(p.x(), top, end_.x() + 1 - p.x(), bottom - top);
}

void CVisLineElement::SetPosition(QPoint point)
{
    // The end moves first, while GetPosition still returns the old point; afterwards the offset
    // would be zero.
    end_ += point - GetPosition();
    CVisShape::SetPosition(point);
}

void CVisLineElement::Draw(QPainter* dc) const
{
    dc->drawLine(GetPosition(), end_);
}

bool CVisLineElement::HitTest(QPoint point) const
{
    const QPoint p = GetPosition();
    const QPoint e = end_;
    const int dx = p.x() - e.x();
    const int dy = p.y() - e.y();
    // A vertical line has no slope to divide by, so it is tested alone. The limit is strict: with
    // tolerance 3, x may differ by at most 2.
    if (dx == 0) {
        return point.y() >= std::min(p.y(), e.y()) && point.y() <= std::max(p.y(), e.y()) &&
               point.x() - tolerance_ < e.x() && e.x() < point.x() + tolerance_;
    }
    const QPoint d = point - p;
    // The band is measured along y for flat lines and lines rising to the right, along x for
    // steep lines falling to the right.
    if (dy / dx < 1) {
        const double slope = double(dy) / double(dx);
        const int lo = static_cast<int>(d.x() * slope - tolerance_);
        const int hi = static_cast<int>(d.x() * slope + tolerance_);
        if (d.y() < lo || d.y() > hi)
            return false;
    } else {
        // The quotient is at least 1 here, so dy cannot be zero. From (0, 0) to (50, 100) the
        // slope is 0.5 again, now x per y: at y 40 the x values 17 to 23 pass.
        const double slope = double(dx) / double(dy);
        const int lo = static_cast<int>(d.y() * slope - tolerance_);
        const int hi = static_cast<int>(d.y() * slope + tolerance_);
        if (d.x() < lo || d.x() > hi)
            return false;
    }
    // The rectangle of a horizontal line is one unit high and would cut the tolerance away, so
    // only the x range is checked. For sloped lines the rectangle stops the band from running on
    // past the ends.
    if (dy == 0)
        return point.x() >= p.x() && point.x() <= e.x();
    return RectHolds(GetRect(), point);
}

// ---- CVisBoxElement

CVisBoxElement::CVisBoxElement(const QPoint& position, const QSize& size, std::uint32_t rop)
    : CVisRectElement(position, size, rop)
{
}

void CVisBoxElement::Draw(QPainter* dc) const
{
    // The outline runs along the inside of the rectangle, as the window system draws it: the
    // right and bottom edges are exclusive.
    const QRect r = GetRect();
    // Taking one off an empty size below would make it negative.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    dc->drawRect(QRect(r.x(), r.y(), r.width() - 1, r.height() - 1));
}

// ---- text shapes

namespace {

// Walks a tabbed text: calls draw(x, segment) for every segment between tabs, x from the left edge,
// and returns the width of the whole text.
int LayOutTabbedText(const QFontMetrics& metrics, const QString& text, const std::int16_t* tabStops,
                     const std::function<void(int, const QString&)>& draw)
{
    // A null block or a negative count is treated as having no stops.
    const int count = tabStops != nullptr ? std::max<int>(tabStops[0], 0) : 0;
    int interval = 0;
    if (count == 0)
        interval = 8 * metrics.averageCharWidth();
    else if (count == 1)
        interval = tabStops[1];
    // A single stop of zero or less falls back to the default spacing. The minimum of 1 keeps the
    // division below from dividing by zero.
    if (count <= 1 && interval <= 0)
        interval = std::max(1, 8 * metrics.averageCharWidth());
    int x = 0;
    // Empty segments are kept, so two tabs in a row advance twice and a trailing tab adds to the
    // width.
    const QStringList segments = text.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i > 0) {
            if (count <= 1) {
                // Moves to the next multiple, even from a multiple: with an interval of 40, x 39
                // goes to 40 and x 40 goes to 80.
                x = (x / interval + 1) * interval;
            } else {
                int next = -1;
                // Takes the first stop in block order that lies beyond x, so the stops should
                // ascend. With stops 50 and 120, text ending at 50 goes on at 120.
                for (int s = 1; s <= count; ++s) {
                    if (tabStops[s] > x) {
                        next = tabStops[s];
                        break;
                    }
                }
                // Past the last stop a tab takes the room of one blank.
                x = next >= 0 ? next : x + metrics.horizontalAdvance(QLatin1Char(' '));
            }
        }
        // An empty function means that the caller only wants the width.
        if (draw)
            draw(x, segments[i]);
        x += metrics.horizontalAdvance(segments[i]);
    }
    return x;
}

}  // namespace

CVisTextElement::CVisTextElement(const QString& text, const QPoint& position, int height, const QString& face,
                                 unsigned flags, std::uint32_t rop)
    : CVisRectElement(position, QSize(height, height), rop),
      text_(text),
      face_(face),
      flags_(flags)
{
    // No painter is needed for measuring. The square size given to the base is a placeholder,
    // replaced below by the measured extent.
    const CVisFont font(height, nullptr, face_, flags_);
    const QFontMetrics metrics(font.font());
    CVisRectElement::SetSize(QSize(metrics.horizontalAdvance(text_), metrics.height()));
}

void CVisTextElement::Draw(QPainter* dc) const
{
    dc->setBackgroundMode(Qt::TransparentMode);
    // The stored height is positive and so is read as a cell height. Calling SetSize with another
    // height therefore changes the font at the next Draw, while the width is not measured again.
    const CVisFont font(GetSize().height(), dc, face_, flags_);
    const QPoint p = GetPosition();
    // The position is the top of the text but drawText expects the baseline: top 10 with ascent 12
    // gives 22. The metrics must be read after the font is selected.
    dc->drawText(p.x(), p.y() + dc->fontMetrics().ascent(), text_);
}

QPen CVisTextElement::CreateLinkPen() const
{
    return DottedLinkPen();
}

CVisTabbedTextElement::CVisTabbedTextElement(const QString& text, const std::int16_t* tabStops, const QPoint& position,
                                             int height, const QString& face, unsigned flags, std::uint32_t rop)
    : CVisRectElement(position, QSize(height, height), rop),
      text_(text),
      face_(face),
      flags_(flags),
      tabStops_(tabStops)
{
    const CVisFont font(height, nullptr, face_, flags_);
    const QFontMetrics metrics(font.font());
    // Runs the same walk as Draw, without drawing, so that both place the segments by the same tab
    // rules.
    const int width = LayOutTabbedText(metrics, text_, tabStops_, {});
    CVisRectElement::SetSize(QSize(width, metrics.height()));
}

void CVisTabbedTextElement::Draw(QPainter* dc) const
{
    dc->setBackgroundMode(Qt::TransparentMode);
    const CVisFont font(GetSize().height(), dc, face_, flags_);
    const QPoint p = GetPosition();
    const QFontMetrics metrics = dc->fontMetrics();
    const int baseline = p.y() + metrics.ascent();
    // The stops are read again at each Draw; changing the block after construction moves the
    // segments but not the stored width.
    LayOutTabbedText(metrics, text_, tabStops_,
                     [&](int x, const QString& segment) { dc->drawText(p.x() + x, baseline, segment); });
}

QPen CVisTabbedTextElement::CreateLinkPen() const
{
    return DottedLinkPen();
}

}  // namespace zolva::canvas
