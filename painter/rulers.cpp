// The painter's rulers, their container and the text bar.
#include "painter/rulers.h"

#include "platform/ui/command.h"
#include "platform/ui/strings.h"

#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace zolva::painter {
namespace {

// Draws rulers with two draggable margin markers, keeps several of them in step, and shows a text
// line for the hovered menu entry. CPaneContainer pulls repetitions, units and margins from its
// host into the rulers. A drag runs through press, move and release in CRulerWnd, then EndDrag
// reports to the container, which updates its rulers and the host. Marker positions are zoomed
// pixels from the ruler's origin, margins are unzoomed; the scroll offset is subtracted for
// drawing and added to mouse positions. CTextBar works independently of the rulers.
int screenPixelsPerInch()
{
    // Without a screen the resolution falls back to 96; the lower bound of 1 keeps a tiny reported
    // value from rounding to zero.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? std::max(1, static_cast<int>(std::lround(screen->logicalDotsPerInchX()))) : 96;
}

// The widest of the digits 0-9 in the font.
int widestDigit(const QFontMetrics& metrics)
{
    int widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

}  // namespace

CRulerOwner::~CRulerOwner() = default;
CRulerHost::~CRulerHost() = default;

// Computes a × b ÷ c rounded to nearest, halves away from zero, with a 64-bit product. Division
// truncates, so half of c is first added in the direction of the result's sign: 5 × 1 ÷ 2 becomes
// 6 / 2 = 3, and -5 × 1 ÷ 2 becomes -6 / 2 = -3. A zero divisor gives 0.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    const long long product = static_cast<long long>(a) * b;
    const long long half = (c > 0 ? c : -c) / 2;
    const long long rounded =
        (product >= 0) == (c > 0) ? product + (c > 0 ? half : -half) : product - (c > 0 ? half : -half);
    return static_cast<int>(rounded / c);
}

// --- the ruler ----------------------------------------------------------------------

CRulerWnd::CRulerWnd(QWidget* parent, CRulerOwner* owner, int id, int screenDpi)
    : QWidget(parent),
      owner_(owner),
      id_(id),
      dpi_(screenDpi > 0 ? screenDpi : screenPixelsPerInch())
{
    setObjectName(QString::number(id));
    setCursor(Qt::ArrowCursor);
    setMouseTracking(true);
    // At 96 dpi a marker is 6 wide and 11 high. These sizes must be set before the resize below,
    // because RulerHeight reads markerHeight_.
    markerWidth_ = dpi_ / 16;
    markerHeight_ = 2 * markerWidth_ - 1;
    // The right marker starts with its right edge two marker widths in.
    right_ = 2 * markerWidth_;
    resize(width(), RulerHeight());
}

CRulerWnd::~CRulerWnd() = default;

// The integer form (n × 5 + 3) / 4 is one and a quarter times n, rounded up. With a font height of
// 16 at 96 dpi, byText is 20 + 11 + 5 = 36.
int CRulerWnd::RulerHeight() const
{
    const QFontMetrics metrics(font());
    const int byText = (metrics.height() * 5 + 3) / 4 + markerHeight_ + 5;
    const int byDigits = (widestDigit(metrics) * 5 + 3) / 4 + (2 * (dpi_ / 16) - 1) + 5;
    return std::max(byText, byDigits);
}

QSize CRulerWnd::sizeHint() const
{
    return {UnitToPixel(16 * 8), RulerHeight()};
}

int CRulerWnd::pixelsPerMark() const
{
    // A centimetre is the inch's pixels × 100 ÷ 254, in whole pixels.
    return metric_ ? dpi_ * 100 / 254 : dpi_;
}

// Each unit is scaled from the origin in one division, so rounding errors don't add up along the
// ruler. With 96 pixels and 16 units to the mark at zoom 3/2, unit 4 lands at 4 × 288 / 32 = 36.
int CRulerWnd::UnitToPixel(int unit) const
{
    return MulDiv(unit, pixelsPerMark() * numerator_, unitsPerMark() * denominator_);
}

// Each triangle has its upright edge exactly on the marker's position and its tip towards the
// other marker. The w - 1 makes that hold for the right one: at width 6 its tip is 5 pixels left
// of right_.
QPolygon CRulerWnd::markerShape(Marker marker) const
{
    const int w = markerWidth_;
    const int h = markerHeight_;
    const int top = height() - h - 2;
    if (marker == Marker::Left) {
        const int x = left_ - offset_;
        return QPolygon({QPoint(x, top), QPoint(x, top + h - 1), QPoint(x + w - 1, top + h / 2)});
    }
    const int x = right_ - offset_ - (w - 1);
    return QPolygon({QPoint(x, top + h / 2), QPoint(x + w - 1, top), QPoint(x + w - 1, top + h - 1)});
}

// The whole bounding box counts, not just the triangle, and the left marker wins where the boxes
// overlap.
CRulerWnd::Marker CRulerWnd::HitTestMarker(QPoint point) const
{
    for (Marker marker : {Marker::Left, Marker::Right}) {
        const QRect box = markerShape(marker).boundingRect();
        if (box.contains(point))
            return marker;
    }
    return Marker::None;
}

int CRulerWnd::GetDragPos() const
{
    if (held_ == Marker::Left)
        return left_;
    if (held_ == Marker::Right)
        return right_;
    return -1;
}

// Positions include the scroll offset, so the first test limits the held marker to the part of the
// ruler in sight. With no marker held the answer is false.
bool CRulerWnd::CanMoveTo(int position) const
{
    if (position < offset_ || position >= offset_ + width())
        return false;
    // The markers keep two marker widths between them.
    if (held_ == Marker::Left)
        return position <= right_ - 2 * markerWidth_;
    if (held_ == Marker::Right)
        return position >= left_ + 2 * markerWidth_;
    return false;
}

// Hiding resets cursor_ before asking for the repaint, so paintEvent finds no line to draw in that
// column. Otherwise the line goes to the mouse's present place, or is hidden if that lies outside.
void CRulerWnd::TrackCursor(bool hide)
{
    if (hide) {
        const int old = cursor_;
        cursor_ = -1;
        if (old >= 0)
            update(old, 0, 1, height());
        return;
    }
    TrackCursorAt(mapFromGlobal(QCursor::pos()).x());
}

void CRulerWnd::TrackCursorAt(int x)
{
    if (x < 0 || x >= width()) {
        TrackCursor(true);
        return;
    }
    if (x == cursor_)
        return;
    const int old = cursor_;
    cursor_ = x;
    // Only the old and the new one-pixel column are invalidated, not the whole ruler.
    if (old >= 0)
        update(old, 0, 1, height());
    update(x, 0, 1, height());
}

void CRulerWnd::MoveMarker(Marker marker, int position)
{
    if (marker == Marker::Left)
        left_ = position;
    else if (marker == Marker::Right)
        right_ = position;
    update();
}

// The moved flags are set before the margins are read, because the getters use them to choose
// between the dragged position and the stored margin. They are only raised here; SetMargins and
// SetZoom clear them.
void CRulerWnd::EndDrag()
{
    if (left_ != startLeft_)
        leftMoved_ = true;
    if (right_ != startRight_)
        rightMoved_ = true;
    if (owner_ != nullptr)
        owner_->OnMarkerDragged(this, id_, left_, right_, startLeft_, startRight_, GetLeftMargin(), GetRightMargin());
}

void CRulerWnd::PlaceMarkers(int left, int right)
{
    left_ = left;
    right_ = right;
    update();
}

// Stores the margins exactly and derives the marker pixels from them. Clearing the flags makes the
// getters return these values instead of converting the pixels back.
void CRulerWnd::SetMargins(int left, int right)
{
    leftMargin_ = left;
    rightMargin_ = right;
    leftMoved_ = rightMoved_ = false;
    PlaceMarkers(MulDiv(left, numerator_, denominator_), MulDiv(right, numerator_, denominator_));
}

void CRulerWnd::ScrollTo(int position)
{
    if (position == offset_)
        return;
    offset_ = position;
    update();
}

void CRulerWnd::SetZoom(int numerator, int denominator)
{
    if (numerator <= 0 || denominator <= 0)
        return;
    // Cross-multiplying compares the ratios without division, so 2/4 counts as the same zoom as
    // 1/2 and changes nothing.
    if (static_cast<long long>(numerator) * denominator_ == static_cast<long long>(denominator) * numerator_)
        return;
    // The margins must be read while the old zoom is still set, since a dragged marker's pixels
    // can only be converted back with the zoom they were dragged at.
    const int left = GetLeftMargin();
    const int right = GetRightMargin();
    numerator_ = numerator;
    denominator_ = denominator;
    leftMargin_ = left;
    rightMargin_ = right;
    leftMoved_ = rightMoved_ = false;
    PlaceMarkers(MulDiv(left, numerator, denominator), MulDiv(right, numerator, denominator));
    repaint();
}

void CRulerWnd::SetMetric(bool metric)
{
    if (metric_ == metric)
        return;
    metric_ = metric;
    update();
}

// A marker that was not dragged reports its stored margin, which avoids rounding drift: at zoom
// 1/2 a margin of 101 is placed at pixel 51, and converting that back would give 102.
int CRulerWnd::GetLeftMargin() const
{
    return leftMoved_ ? MulDiv(left_, denominator_, numerator_) : leftMargin_;
}

int CRulerWnd::GetRightMargin() const
{
    return rightMoved_ ? MulDiv(right_, denominator_, numerator_) : rightMargin_;
}

void CRulerWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Button));
    const QColor text = colours.color(QPalette::ButtonText);
    const int baseline = height() - (markerHeight_ + 2);
    painter.setPen(text);
    painter.drawLine(0, baseline, width() - 1, baseline);
    const int d = baseline - 2;
    const int full = d, half = d / 2, quarter = d / 4;
    const int eighth = std::max(d / 8, 1), sixteenth = std::max(d / 16, 1);

    const int perMark = unitsPerMark();
    // The first and last units in sight, from the left edge rounded down to a whole mark.
    const long long span = static_cast<long long>(pixelsPerMark()) * numerator_;
    const int firstUnit = std::max(
        0, static_cast<int>(static_cast<long long>(offset_) * perMark * denominator_ / span) / perMark * perMark);
    const int lastUnit =
        static_cast<int>(static_cast<long long>(offset_ + width()) * perMark * denominator_ / span) + 1;
    for (int unit = firstUnit; unit <= lastUnit; ++unit) {
        // Units left of the edge are skipped along with their number. Scrolled by 100 at 96 pixels
        // and 16 units to the mark, the loop starts at unit 16, whose x is -4, and the first line
        // drawn is unit 17 at x 2.
        const int x = UnitToPixel(unit) - offset_;
        if (x < 0)
            continue;
        int length = 0;
        const int step = unit % perMark;
        if (metric_)
            length = step == 0 ? full : step == 5 ? half : quarter;
        else if (step == 0)
            length = full;
        else if (step == 8)
            length = half;
        else if (step == 4 || step == 12)
            length = quarter;
        else if (step % 2 == 0)
            length = eighth;
        else
            length = sixteenth;
        painter.drawLine(x, baseline - 1, x, baseline - length);
        if (step == 0 && unit > 0)
            painter.drawText(QRect(x + 1, markerHeight_ + 2 - painter.fontMetrics().ascent() + 2, 64, height()),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::number(unit / perMark));
    }

    painter.setPen(Qt::NoPen);
    for (Marker marker : {Marker::Left, Marker::Right}) {
        painter.setBrush(held_ == marker ? colours.color(QPalette::Light) : text);
        painter.drawPolygon(markerShape(marker));
    }
    // The tracking line is painted last because XOR works on the pixels already there, so it shows
    // over marks and markers alike.
    if (cursor_ >= 0) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(cursor_, 0, 1, height(), QBrush(Qt::white, Qt::Dense4Pattern));
    }
}

void CRulerWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    held_ = HitTestMarker(point);
    if (held_ == Marker::None)
        return;
    // EndDrag compares against these starting positions to tell which marker moved.
    startLeft_ = left_;
    startRight_ = right_;
    // Remembers how far from the marker's position it was gripped, so it doesn't jump to the
    // mouse. Scrolled by 20 with left_ at 100, a press at x 83 stores 3; moving to x 93 then gives
    // 93 + 20 - 3 = 110.
    grabOffset_ = point.x() + offset_ - GetDragPos();
    update();
}

void CRulerWnd::mouseMoveEvent(QMouseEvent* event)
{
    // This runs with or without a drag, as mouse tracking is on, so the line follows the pointer
    // either way.
    TrackCursorAt(event->position().toPoint().x());
    if (held_ == Marker::None)
        return;
    int position = event->position().toPoint().x() + offset_ - grabOffset_;
    position = std::clamp(position, offset_, offset_ + width() - 1);
    // A marker pulled past the other stops two marker widths before it.
    if (held_ == Marker::Left)
        position = std::min(position, right_ - 2 * markerWidth_);
    else
        position = std::max(position, left_ + 2 * markerWidth_);
    // Keeping the distance to the other marker can push the position back out of sight after the
    // clamp, when that marker is near or beyond the edge. CanMoveTo then refuses it and the marker
    // stays put.
    if (position != GetDragPos() && CanMoveTo(position))
        MoveMarker(held_, position);
}

void CRulerWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || held_ == Marker::None)
        return;
    // Released before EndDrag, so the owner's calls back into the ruler find no marker held. A
    // click without movement is reported too, with start and end positions equal.
    held_ = Marker::None;
    update();
    EndDrag();
}

// --- the container ------------------------------------------------------------------

CPaneContainer::CPaneContainer(QWidget* parent, CRulerHost* host, int screenDpi)
    : QWidget(parent),
      host_(host),
      dpi_(screenDpi)
{
    setCursor(Qt::ArrowCursor);
}

CPaneContainer::~CPaneContainer() = default;

// Matches the number of rulers to the host's repetitions. Ids count from 1 and rulers are added
// and removed only at the end, so the ruler at index i keeps id i + 1, which LayoutRulers uses to
// ask for its rectangle.
void CPaneContainer::UpdateRulers()
{
    const int repetitions = std::max(0, host_->GetRepetitions());
    for (int i = static_cast<int>(rulers_.size()) + 1; i <= repetitions; ++i) {
        auto* ruler = new CRulerWnd(this, this, i, dpi_);
        // Only a new ruler takes the zoom from the host here; existing ones get a changed zoom
        // through SetZoom.
        ruler->SetZoom(host_->GetZoomNumerator(), host_->GetZoomDenominator());
        ruler->show();
        rulers_.push_back(ruler);
    }
    while (static_cast<int>(rulers_.size()) > repetitions) {
        delete rulers_.back();
        rulers_.pop_back();
    }
    for (CRulerWnd* ruler : rulers_) {
        ruler->SetMetric(host_->IsRulerMetric());
        // The host measures the right margin from the page's right edge, the ruler from its left:
        // a page width of 800 and a margin of 50 give 750.
        ruler->SetMargins(host_->GetLeftMargin(), host_->GetPageWidth() - host_->GetRightMargin());
    }
    LayoutRulers();
}

// Each ruler sits one pixel above the container's top, which is why its height counts one less.
// With no ruler shown the mask is a single pixel, because Qt takes an empty region as no mask at
// all.
void CPaneContainer::LayoutRulers()
{
    QRegion shown;
    int height = 0;
    for (CRulerWnd* ruler : rulers_) {
        const QRect over = host_->GetRepetitionRect(ruler->id());
        const int gap = host_->GetGapWidth();
        ruler->setGeometry(over.left() + gap, -1, std::max(0, over.width() - 2 * gap), ruler->RulerHeight());
        shown += ruler->geometry();
        height = std::max(height, ruler->RulerHeight() - 1);
    }
    resize(width(), height);
    // Only the rulers take the mouse; elsewhere clicks reach what lies under the container.
    setMask(shown.isEmpty() ? QRegion(0, 0, 1, 1) : shown);
}

void CPaneContainer::TrackCursor(bool hide)
{
    for (CRulerWnd* ruler : rulers_)
        ruler->TrackCursor(hide);
}

void CPaneContainer::SetZoom(int numerator, int denominator)
{
    for (CRulerWnd* ruler : rulers_)
        ruler->SetZoom(numerator, denominator);
}

// Hands the margins to the dragged ruler as well, which clears its moved flags, and then converts
// the right one back for the host: 800 - 750 = 50.
void CPaneContainer::OnMarkerDragged(CRulerWnd*, int, int, int, int, int, int leftMargin, int rightMargin)
{
    for (CRulerWnd* ruler : rulers_)
        ruler->SetMargins(leftMargin, rightMargin);
    host_->SetMargins(leftMargin, host_->GetPageWidth() - rightMargin);
}

// --- the text bar -------------------------------------------------------------------

CTextBar::CTextBar(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(width(), sizeHint().height());
}

CTextBar::~CTextBar() = default;

QSize CTextBar::sizeHint() const
{
    // One line and a half, and the border line along the top.
    return {QWidget::sizeHint().width(), fontMetrics().height() * 3 / 2 + 1};
}

void CTextBar::SetText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    repaint();
}

void CTextBar::SetFont(const QFont& font, bool redraw)
{
    setFont(font);
    if (redraw)
        repaint();
}

void CTextBar::FollowMenu(QMenu* menu)
{
    // Passing this as the context ends the connection when the bar is destroyed, so the lambda
    // can't run on a dead object.
    connect(menu, &QMenu::hovered, this, [this](QAction* action) {
        int id = ui::commandIdOf(action);
        // A popup entry shows the text of the id before its first entry's.
        if (id == 0 && action->menu() != nullptr && !action->menu()->actions().isEmpty()) {
            // If the first entry has id 500, the popup shows text 499. A first entry without an id
            // gives 0, which empties the bar.
            const int first = ui::commandIdOf(action->menu()->actions().front());
            id = first != 0 ? first - 1 : 0;
        }
        SetText(id != 0 ? ui::loadString(id) : QString());
    });
    connect(menu, &QMenu::aboutToHide, this, [this] { SetText(QString()); });
}

void CTextBar::paintEvent(QPaintEvent*)
{
    ++paints_;
    QPainter painter(this);
    const QPalette& colours = palette();
    const QFontMetrics metrics = fontMetrics();
    const int average = metrics.averageCharWidth();
    painter.fillRect(rect(), colours.color(QPalette::Button));
    painter.setPen(colours.color(QPalette::Shadow));
    painter.drawLine(0, 0, width() - 1, 0);
    // The recessed field: shadow on its upper left, highlight on its lower right.
    const QRect field =
        rect().adjusted(2 * average - 2, 1 + metrics.height() / 4, -(2 * average - 2), -(metrics.height() / 4));
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawLine(field.topLeft(), field.topRight());
    painter.drawLine(field.topLeft(), field.bottomLeft());
    painter.setPen(colours.color(QPalette::Light));
    painter.drawLine(field.bottomLeft(), field.bottomRight());
    painter.drawLine(field.topRight(), field.bottomRight());
    painter.setPen(colours.color(QPalette::ButtonText));
    // The text is clipped two pixels inside the field's left and right edges, so a long one can't
    // paint over the frame.
    const QRect clip = rect().adjusted(2 * average, 0, -2 * average, 0);
    painter.setClipRect(clip);
    // drawText takes the baseline here, hence the ascent added to the centred top. With a line
    // height of 16 the bar's own height is 25 and the text's top is at 4.
    painter.drawText(QPoint(2 * average, (height() - metrics.height()) / 2 + metrics.ascent()), text_);
}

}  // namespace zolva::painter
