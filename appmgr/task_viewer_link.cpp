// The Task Viewer's chunk and insertion point shapes.
#include "appmgr/task_viewer_link.h"

#include "canvas/vis_bitmap.h"
#include "canvas/vis_fonts.h"
#include "canvas/vis_shapes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

// The chunk icons' resource lives in a static library: started once, before the first picture
// is read (outside any namespace, as Q_INIT_RESOURCE needs).
static void StartChunkIconResources()
{
    static const bool started = [] {
        Q_INIT_RESOURCE(task_viewer_bitmaps);
        return true;
    }();
    Q_UNUSED(started);
}

namespace zolva::appmgr {

namespace {
// The transparency value the insertion point's bitmaps keep.
constexpr std::uint8_t kGapTransparency = 136;
// The bounding rectangle is this much wider than the icon, and this much taller than icon and
// label together.
constexpr int kExtraWidth = 23;
constexpr int kExtraHeight = 2;
// Room on each side of a label for its highlight.
constexpr int kLabelMargin = 5;

// The pictures, read once each: a long procedure has thousands of elements that show the same
// few, and the shapes only borrow them.
QImage* picture(unsigned id)
{
    static std::map<unsigned, std::unique_ptr<QImage>> pictures;
    std::unique_ptr<QImage>& kept = pictures[id];
    if (!kept) {
        StartChunkIconResources();
        const canvas::CVisBitmapElement loaded(id, QPoint(0, 0), QSize(0, 0), ui::SRCCOPY);
        kept = std::make_unique<QImage>(loaded.GetBitmap() != nullptr ? *loaded.GetBitmap() : QImage());
    }
    return kept.get();
}
}  // namespace

namespace {
QSize measured(const QString& text, int height, const QString& face, unsigned flags)
{
    static std::map<std::tuple<QString, int, QString, unsigned>, QSize> sizes;
    const auto key = std::make_tuple(text, height, face, flags);
    if (const auto found = sizes.find(key); found != sizes.end())
        return found->second;
    const canvas::CVisFont font(height, nullptr, face, flags);
    const QFontMetrics metrics(font.font());
    return sizes[key] = QSize(metrics.horizontalAdvance(text), metrics.height());
}
}  // namespace

CTaskViewerLabel::CTaskViewerLabel(const QString& text, int height, const QString& face, unsigned flags)
    : canvas::CVisRectElement(QPoint(0, 0), measured(text, height, face, flags), ui::SRCCOPY),
      text_(text),
      face_(face),
      flags_(flags)
{
}

void CTaskViewerLabel::Draw(QPainter* dc) const
{
    dc->setBackgroundMode(Qt::TransparentMode);
    const canvas::CVisFont font(GetSize().height(), dc, face_, flags_);
    const QPoint p = GetPosition();
    dc->drawText(p.x(), p.y() + dc->fontMetrics().ascent(), text_);
}

QPen CTaskViewerLabel::CreateLinkPen() const
{
    return DottedLinkPen();
}

CTaskViewerLink::CTaskViewerLink(canvas::CVisShape* icon, canvas::CVisShape* label, QPoint position)
    : canvas::CVisSelectableLink(icon, label, position, canvas::vislink::BelowCentred)
{
    CTaskViewerLink::SetPosition(position);
}

QRect CTaskViewerLink::GetRect() const
{
    return rect_;
}

bool CTaskViewerLink::HitTest(QPoint point) const
{
    return canvas::RectHolds(rect_, point);
}

void CTaskViewerLink::SetPosition(QPoint point)
{
    canvas::CVisShape::SetPosition(point);
    canvas::CVisShape* icon = GetFirstShape();
    canvas::CVisShape* label = GetSecondShape();
    const QRect iconRect = icon->GetRect();
    const QRect labelRect = label->GetRect();
    // A label wider than the icon widens the rectangle, so that labels side by side never run
    // into each other; the old rectangle was the icon's width plus 23 whatever the label.
    const int width = std::max(iconRect.width() + kExtraWidth, labelRect.width() + 2 * kLabelMargin);
    rect_ = QRect(point.x(), point.y(), width, iconRect.height() + labelRect.height() + kExtraHeight);
    const int centre = point.x() + rect_.width() / 2;
    icon->SetPosition(QPoint(centre - iconRect.width() / 2, point.y()));
    label->SetPosition(QPoint(centre - labelRect.width() / 2, point.y() + iconRect.height()));
}

void CTaskViewerLink::Draw(QPainter* dc) const
{
    if (!IsSelected()) {
        GetFirstShape()->Draw(dc);
        GetSecondShape()->Draw(dc);
        return;
    }
    const QPalette palette = QApplication::palette();
    const QRect label = GetSecondShape()->GetRect();
    dc->save();
    dc->setBrush(palette.color(QPalette::Highlight));
    dc->drawRect(label.adjusted(-4, -1, 4, 1));
    dc->setPen(palette.color(QPalette::HighlightedText));
    GetFirstShape()->Draw(dc);
    GetSecondShape()->Draw(dc);
    dc->restore();
}

canvas::CVisSelectableLink* MakeInsertionPointShape()
{
    auto* diamond = new canvas::CVisTransparentBitmapElement(picture(canvas::kGapDiamondBitmap), false, QPoint(0, 0),
                                                             QSize(0, 0), ui::SRCCOPY, kGapTransparency);
    auto* dot = new canvas::CVisTransparentBitmapElement(picture(canvas::kGapDotBitmap), false, QPoint(0, 0),
                                                         QSize(0, 0), ui::SRCCOPY, kGapTransparency);
    return new canvas::CVisSelectableLink(diamond, dot, QPoint(0, 0), canvas::vislink::AboveCentred);
}

canvas::CVisShape* MakeChunkIcon(unsigned iconId)
{
    return new canvas::CVisBitmapElement(picture(iconId), false, QPoint(0, 0), QSize(0, 0), ui::SRCCOPY);
}

CTaskViewerLink* MakeChunkShape(unsigned iconId, const QString& label, const QString& fontName, int fontSize,
                                unsigned fontAttrib)
{
    auto* text = new CTaskViewerLabel(label, fontSize, fontName, fontAttrib);
    return new CTaskViewerLink(MakeChunkIcon(iconId), text, QPoint(0, 0));
}

}  // namespace zolva::appmgr
