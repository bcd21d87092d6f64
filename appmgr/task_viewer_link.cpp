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
        const zolva::canvas::CVisBitmapElement loaded(id, QPoint(0, 0), QSize(0, 0), zolva::canvas::SRCCOPY);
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
    const zolva::canvas::CVisFont font(height, nullptr, face, flags);
    const QFontMetrics metrics(font.font());
    return sizes[key] = QSize(metrics.horizontalAdvance(text), metrics.height());
}
}  // namespace

CTaskViewerLabel::CTaskViewerLabel(const QString& text, int height, const QString& face, unsigned flags)
    : zolva::canvas::CVisRectElement(QPoint(0, 0), measured(text, height, face, flags), zolva::canvas::SRCCOPY),
      text_(text),
      face_(face),
      flags_(flags)
{
}

void CTaskViewerLabel::Draw(QPainter* dc) const
{
    dc->setBackgroundMode(Qt::TransparentMode);
    const zolva::canvas::CVisFont font(GetSize().height(), dc, face_, flags_);
    const QPoint p = GetPosition();
    dc->drawText(p.x(), p.y() + dc->fontMetrics().ascent(), text_);
}

QPen CTaskViewerLabel::CreateLinkPen() const
{
    return DottedLinkPen();
}

CTaskViewerLink::CTaskViewerLink(zolva::canvas::CVisShape* icon, zolva::canvas::CVisShape* label, QPoint position)
    : zolva::canvas::CVisSelectableLink(icon, label, position, zolva::canvas::vislink::BelowCentred)
{
    CTaskViewerLink::SetPosition(position);
}

QRect CTaskViewerLink::GetRect() const
{
    return rect_;
}

bool CTaskViewerLink::HitTest(QPoint point) const
{
    return zolva::canvas::RectHolds(rect_, point);
}

void CTaskViewerLink::SetPosition(QPoint point)
{
    zolva::canvas::CVisShape::SetPosition(point);
    zolva::canvas::CVisShape* icon = GetFirstShape();
    zolva::canvas::CVisShape* label = GetSecondShape();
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

zolva::canvas::CVisSelectableLink* MakeInsertionPointShape()
{
    auto* diamond =
        new zolva::canvas::CVisTransparentBitmapElement(picture(zolva::canvas::kGapDiamondBitmap), false, QPoint(0, 0),
                                                        QSize(0, 0), zolva::canvas::SRCCOPY, kGapTransparency);
    auto* dot =
        new zolva::canvas::CVisTransparentBitmapElement(picture(zolva::canvas::kGapDotBitmap), false, QPoint(0, 0),
                                                        QSize(0, 0), zolva::canvas::SRCCOPY, kGapTransparency);
    return new zolva::canvas::CVisSelectableLink(diamond, dot, QPoint(0, 0), zolva::canvas::vislink::AboveCentred);
}

zolva::canvas::CVisShape* MakeChunkIcon(unsigned iconId)
{
    return new zolva::canvas::CVisBitmapElement(picture(iconId), false, QPoint(0, 0), QSize(0, 0),
                                                zolva::canvas::SRCCOPY);
}

CTaskViewerLink* MakeChunkShape(unsigned iconId, const QString& label, const QString& fontName, int fontSize,
                                unsigned fontAttrib)
{
    auto* text = new CTaskViewerLabel(label, fontSize, fontName, fontAttrib);
    return new CTaskViewerLink(MakeChunkIcon(iconId), text, QPoint(0, 0));
}
