// The canvas's painting: the page panels on the gray ground, the parts of every item in two
// passes (text lines on top), the selection outline in its pattern and tints, the insertion
// caret, and the canvas's own pointer shapes and bitmaps, drawn here in code.
#include "painter/report_wnd.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "painter/column_items.h"
#include "painter/text_items.h"

namespace zolva::painter {

namespace {

// The outline's tints: every selected item but the last, and the last (current) one.
constexpr QRgb kOtherSelected = qRgb(128, 128, 255);
constexpr QRgb kCurrentSelected = qRgb(255, 128, 128);

QPixmap CursorPixmap(int id)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPen black(Qt::black, 1);
    const QPen white(Qt::white, 3);
    const auto outlined = [&](const QPainterPath& path) {
        p.strokePath(path, white);
        p.strokePath(path, black);
    };
    const auto hourglass = [&](int x, int y) {
        QPainterPath glass;
        glass.moveTo(x, y);
        glass.lineTo(x + 8, y);
        glass.lineTo(x, y + 10);
        glass.lineTo(x + 8, y + 10);
        glass.closeSubpath();
        p.fillPath(glass, Qt::white);
        outlined(glass);
    };
    QPainterPath path;
    switch (id) {
        case 100:
        case 104:
            // The insertion pointer: an I-beam with a small arrow to its right.
            path.moveTo(6, 2);
            path.lineTo(14, 2);
            path.moveTo(10, 2);
            path.lineTo(10, 22);
            path.moveTo(6, 22);
            path.lineTo(14, 22);
            path.moveTo(14, 12);
            path.lineTo(20, 12);
            path.moveTo(17, 9);
            path.lineTo(20, 12);
            path.lineTo(17, 15);
            outlined(path);
            if (id == 104)
                hourglass(20, 18);
            break;
        case 101:
            // No drop here: a circle with a bar.
            p.setPen(QPen(Qt::black, 3));
            p.drawEllipse(QRect(4, 4, 20, 20));
            p.drawLine(8, 8, 20, 20);
            break;
        case 102:
        case 105: {
            if (id == 102) {
                path.moveTo(1, 1);
                path.lineTo(1, 17);
                path.lineTo(5, 13);
                path.lineTo(8, 19);
                path.lineTo(10, 18);
                path.lineTo(7, 12);
                path.lineTo(12, 12);
                path.closeSubpath();
                p.fillPath(path, Qt::white);
            } else {
                path.moveTo(8, 0);
                path.lineTo(8, 16);
                path.moveTo(0, 8);
                path.lineTo(16, 8);
            }
            outlined(path);
            hourglass(14, 16);
            break;
        }
        default:
            break;
    }
    return pixmap;
}

}  // namespace

QCursor CReportWnd::CanvasCursor(int id)
{
    switch (id) {
        case 100:
        case 104:
            return QCursor(CursorPixmap(id), 10, 12);
        case 101:
            return QCursor(CursorPixmap(id), 14, 14);
        case 102:
            return QCursor(CursorPixmap(id), 1, 1);
        case 105:
            return QCursor(CursorPixmap(id), 8, 8);
        default:
            return QCursor(static_cast<Qt::CursorShape>(std::clamp(id, 0, static_cast<int>(Qt::LastCursor))));
    }
}

QImage CReportWnd::CanvasBitmap(int id)
{
    if (id == 401) {
        // The selection pattern: alternate pixels, so that the item shows through the outline.
        QImage pattern(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                pattern.setPixel(x, y, (x + y) % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        return pattern;
    }
    // 410: the refused drop, a red circle with a bar on a clear ground.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 0, 0), 2));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    return image;
}

QRegion CReportWnd::InsertionCaret() const
{
    if (!insertMode || caretX_ < 0)
        return {};
    const auto& head = pageHead_->parts();
    const auto& foot = pageFoot_->parts();
    const int top = head.empty() ? 0 : head.front()->rect.bottom() + 1;
    const int bottom = foot.empty() ? reportHeight_ : foot.front()->rect.top();
    if (bottom - top < 7)
        return {};
    // An I-beam as wide as the panel gap: a bar at the top and at the bottom, a stem between.
    const QPoint at = ToCanvasRect(QRect(caretX_, top, 1, 1)).topLeft();
    const int left = at.x() - kPanelGap / 2;
    const int height = bottom - top;
    QRegion caret(QRect(left, at.y(), kPanelGap, 3));
    caret += QRect(left, at.y() + height - 3, kPanelGap, 3);
    caret += QRect(left + (kPanelGap - 5) / 2, at.y() + 3, 5, height - 6);
    return caret;
}

void CReportWnd::paintEvent(QPaintEvent* event)
{
    QPainter dc(this);
    // While a recalculation is queued nothing is drawn: the recalculation repaints.
    if (recalcPending_)
        return;
    const QRegion update = event->region();
    // The ground outside the panels, and each panel's frame.
    QRegion panels;
    for (int n = 1; n <= panelCount_; ++n)
        panels += PanelOuterRect(n);
    for (const QRect& r : update.subtracted(panels))
        dc.fillRect(r, Qt::gray);
    for (int n = 1; n <= panelCount_; ++n) {
        const QRect outer = PanelOuterRect(n);
        if (!update.intersects(outer))
            continue;
        dc.fillRect(outer, Qt::white);
        dc.setPen(QPen(Qt::black, 1));
        dc.drawRect(outer.adjusted(0, 0, -1, -1));
        dc.setPen(QPen(Qt::darkGray, 1));
        dc.drawLine(outer.topRight() + QPoint(1, 2), outer.bottomRight() + QPoint(1, 1));
        dc.drawLine(outer.bottomLeft() + QPoint(2, 1), outer.bottomRight() + QPoint(1, 1));
    }
    const QRect clip = update.boundingRect();
    for (int n = 1; n <= panelCount_; ++n)
        if (PanelInnerRect(n).intersects(clip))
            PaintPanel(dc, n, clip);
    if (pendingSet_) {
        ApplyPendingSelection();
    } else {
        PaintSelection(dc);
    }
    if (insertMode) {
        const QRegion caret = InsertionCaret();
        for (const QRect& r : caret)
            dc.fillRect(r, palette().button());
    }
}

void CReportWnd::PaintPanel(QPainter& dc, int panel, const QRect& clip)
{
    const QRect inner = PanelInnerRect(panel);
    const QPoint origin = PanelOrigin(panel);
    dc.save();
    dc.setClipRect(inner);
    dc.translate(origin);
    const QRect wanted = clip.intersected(inner).translated(-origin);
    const std::vector<CItemPart*> parts = PartsIn(wanted);
    // Two passes: headings and break texts lie over the columns.
    for (int pass = 0; pass < 2; ++pass) {
        for (CItemPart* part : parts) {
            CReportItem* item = part->owner;
            if (item == nullptr || item->IsTextLines() != (pass == 1))
                continue;
            dc.save();
            item->PrepareDC(dc);
            CItemPart drawn = *part;
            drawn.rect.setRight(drawn.rect.right() + 4);
            if (drawn.rect.height() <= 1)
                drawn.rect.setHeight(1);
            item->DrawCaption(dc, drawn, part->rect.topLeft());
            dc.restore();
        }
    }
    dc.restore();
}

void CReportWnd::PaintSelection(QPainter& dc)
{
    const std::vector<CReportItem*> items =
        !selected_.empty() ? selected_
                           : (current_ != nullptr ? std::vector<CReportItem*>{current_} : std::vector<CReportItem*>{});
    if (items.empty())
        return;
    const QBrush pattern(CanvasBitmap(401));
    for (size_t i = 0; i < items.size(); ++i) {
        const QRegion outline = items[i]->MakeOutlineRgn();
        if (outline.isEmpty())
            continue;
        // The outline is in report coordinates: each panel shows its share.
        for (int n = 1; n <= panelCount_; ++n) {
            const QRegion shown = outline.translated(PanelOrigin(n)).intersected(PanelOuterRect(n));
            if (shown.isEmpty())
                continue;
            dc.save();
            dc.setClipRegion(shown);
            const QRect box = shown.boundingRect();
            dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
            dc.fillRect(box, pattern);
            // The tint where the pattern is black, black where it is white.
            dc.setCompositionMode(QPainter::RasterOp_SourceAndNotDestination);
            dc.fillRect(box, QColor(i + 1 == items.size() ? kCurrentSelected : kOtherSelected));
            dc.restore();
        }
    }
}

}  // namespace zolva::painter
