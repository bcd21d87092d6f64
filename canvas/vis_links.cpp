// Link shapes and their twelve layouts.
#include "canvas/vis_links.h"

#include <QPainter>
#include <QPolygon>

namespace zolva::canvas {

// Takes ownership of both shapes, and neither may be null. The second shape's own position does
// not matter, as Layout places it from the first one's rectangle.
CVisLinkElement::CVisLinkElement(CVisShape* first, CVisShape* second, QPoint position, int attachmentType)
    : CVisShape(position, ui::SRCCOPY),
      attachmentType_(attachmentType),
      first_(first),
      second_(second)
{
    first_->SetPosition(position);
    Layout(position);
}

CVisLinkElement::~CVisLinkElement() = default;

QRect CVisLinkElement::GetRect() const
{
    return RectUnion(first_->GetRect(), second_->GetRect());
}

QRect CVisLinkElement::GetAnchorRect() const
{
    return first_->GetRect();
}

void CVisLinkElement::Draw(QPainter* dc) const
{
    first_->Draw(dc);
    second_->Draw(dc);
}

bool CVisLinkElement::HitTest(QPoint point) const
{
    // A point inside the union but outside both shapes is a miss, such as the corner beside a
    // narrow icon centred over a wide label.
    return second_->HitTest(point) || first_->HitTest(point);
}

void CVisLinkElement::SetPosition(QPoint point)
{
    // The offset is taken from the link's position, not the first shape's, which may be inset from
    // it. It must be computed before the base stores the new point, or it would be zero.
    const QPoint offset = point - GetPosition();
    first_->SetPosition(first_->GetPosition() + offset);
    second_->SetPosition(second_->GetPosition() + offset);
    CVisShape::SetPosition(point);
}

// Works in two passes: the second shape is first put roughly below or beside the first to find the
// size of the union, then both are placed against the edges of that union. The union's top-left
// corner is the link's position only if the first shape starts there.
void CVisLinkElement::Layout(QPoint position)
{
    const QRect a = first_->GetRect();
    const QRect b = second_->GetRect();
    const int wA = a.width(), hA = a.height();
    const int wB = b.width(), hB = b.height();

    // Left and right attachments need a union as wide as both shapes together, above and below
    // ones a union as high as both together. The side itself is settled in the switch.
    const bool beside =
        (attachmentType_ >= 3 && attachmentType_ <= 5) || (attachmentType_ >= 9 && attachmentType_ <= 11);
    if (beside)
        second_->MoveTo(RectRightEdge(a), a.y());
    else
        second_->MoveTo(a.x(), RectBottomEdge(a));

    // Taken after the trial placement and fixed from here on, so the moves below do not disturb
    // the edges they are computed from.
    const QRect r = GetRect();
    const int left = r.x(), top = r.y(), right = RectRightEdge(r), bottom = RectBottomEdge(r);
    const int cx = left + (right - left) / 2;
    const int cy = top + (bottom - top) / 2;

    CVisShape& first = *first_;
    CVisShape& second = *second_;
    switch (attachmentType_) {
        case vislink::BelowLeft:
            second.MoveTo(left, bottom - hB);
            first.SetPosition(position);
            break;
        case vislink::BelowCentred:
            // With a 32x32 first shape at (10, 10) and a 60x12 second one, the union is 60x44 and
            // cx is 40. The second shape goes to (10, 42) and the first to (24, 10).
            second.MoveTo(cx - wB / 2, bottom - hB);
            first.MoveTo(cx - wA / 2, top);
            break;
        case vislink::BelowRight:
            second.MoveTo(right - wB, bottom - hB);
            first.MoveTo(right - wA, top);
            break;
        case vislink::LeftBottom:
            // With the same sizes the union is 92x32, its right edge 102 and its bottom edge 42.
            // The second shape goes to (10, 30) and the first to (70, 10).
            second.MoveTo(left, bottom - hB);
            first.MoveTo(right - wA, bottom - hA);
            break;
        case vislink::LeftCentred:
            second.MoveTo(left, cy - hB / 2);
            first.MoveTo(right - wA, cy - hA / 2);
            break;
        case vislink::LeftTop:
            second.SetPosition(position);
            first.MoveTo(right - wA, top);
            break;
        case vislink::AboveLeft:
            // The union's height is the sum of both heights, so moving the first shape down by hB
            // makes it end exactly at the union's bottom edge.
            second.SetPosition(position);
            first.MoveTo(left, top + hB);
            break;
        case vislink::AboveCentred:
            second.MoveTo(cx - wB / 2, top);
            first.MoveTo(cx - wA / 2, top + hB);
            break;
        case vislink::AboveRight:
            second.MoveTo(right - wB, top);
            first.MoveTo(right - wA, top + hB);
            break;
        case vislink::RightTop:
            second.MoveTo(right - wB, top);
            first.SetPosition(position);
            break;
        case vislink::RightCentred:
            second.MoveTo(right - wB, cy - hB / 2);
            first.MoveTo(left, cy - hA / 2);
            break;
        case vislink::RightBottom:
            second.MoveTo(right - wB, bottom - hB);
            first.MoveTo(left, bottom - hA);
            break;
        default:
            break;
    }
}

void CVisLinkElement::SetFirstShape(CVisShape* shape)
{
    // Deletes the shape held so far, so the argument must be a different, non-null shape. Pointers
    // from an earlier GetFirstShape are invalid afterwards.
    first_.reset(shape);
    first_->SetPosition(GetPosition());
    Layout(GetPosition());
    // The offset is zero here, so both shapes stay where Layout has put them.
    SetPosition(GetPosition());
}

void CVisLinkElement::SetSecondShape(CVisShape* shape)
{
    // The old shape is deleted here too, so the same shape must not be passed in again.
    second_.reset(shape);
    second_->SetPosition(GetPosition());
    // The layout starts from the first shape at the link's position; left where the last layout
    // put it, the link would creep away from its position with every new label.
    first_->SetPosition(GetPosition());
    Layout(GetPosition());
    SetPosition(GetPosition());
}

CVisSelectableLink::CVisSelectableLink(CVisShape* first, CVisShape* second, QPoint position, int attachmentType)
    : CVisLinkElement(first, second, position, attachmentType)
{
}

void CVisSelectableLink::Draw(QPainter* dc) const
{
    CVisLinkElement::Draw(dc);
    if (!selected_)
        return;
    const QRect r = GetRect();
    // The edges are exclusive, so one is taken off to keep the outline inside the union: for a
    // 60x44 union at (10, 10) the far corner is (69, 53).
    const int right = RectRightEdge(r) - 1, bottom = RectBottomEdge(r) - 1;
    const QPen previous = dc->pen();
    dc->setPen(CreateLinkPen());
    dc->drawPolyline(QPolygon({QPoint(r.x(), r.y()), QPoint(right, r.y()), QPoint(right, bottom), QPoint(r.x(), bottom),
                               QPoint(r.x(), r.y())}));
    dc->setPen(previous);
}

// Changes only the flag; the outline appears or goes at the next Draw.
bool CVisSelectableLink::ToggleSelected()
{
    selected_ = !selected_;
    return selected_;
}

}  // namespace zolva::canvas
