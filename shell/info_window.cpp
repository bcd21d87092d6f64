// The information popup: its placement, its stacked frame, its own event loop and the release
// that ends it.
#include "shell/info_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace zolva::shell {

namespace {

// Shows text in a small framed window near a point and waits in a local event loop until the left
// or right mouse button is released. Size and place are settled in the constructor. A release
// arrives through the application-wide filter or the window's own handler, and both lead to
// Dismiss, which acts once, passes a release on to the parent and emits the signal that quits the
// loop. ShowInfoWindow deletes the window itself unless the caller takes the pointer, which
// DestroyInfoWindow later clears.
QRect ScreenArea(const QWidget* parent)
{
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect(0, 0, 640, 480);
}

}  // namespace

CInfoWin::CInfoWin(QWidget* parent, const QString& text, QPoint anchor, const QString& face, std::int16_t size,
                   bool popup)
    : QWidget(popup ? nullptr : parent,
              popup ? Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint : Qt::Widget),
      text_(text),
      anchor_(anchor),
      face_(face),
      size_(size),
      popup_(popup),
      owner_(parent)
{
    setWindowTitle(QStringLiteral("CInfoWin"));
    setObjectName(QStringLiteral("CInfoWin"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    const QSize box = TextBox(text_, InfoFont(face_, size_));
    QRect rect;
    if (popup_) {
        // A popup has no parent widget and is placed in screen coordinates, so the anchor is
        // mapped from the parent; a child window uses it unchanged.
        const QPoint screenPoint = parent != nullptr ? parent->mapToGlobal(anchor_) : anchor_;
        rect = CalcRect(screenPoint, box, ScreenArea(parent));
    } else {
        const QRect area = parent != nullptr ? parent->rect() : QRect();
        rect = CalcRect(anchor_, box, area);
    }
    setGeometry(rect);
    // Every release anywhere ends the popup: the application's own windows through this filter,
    // the rest of the screen through the grab taken when it shows.
    qApp->installEventFilter(this);
}

CInfoWin::~CInfoWin()
{
    qApp->removeEventFilter(this);
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

QFont CInfoWin::InfoFont(const QString& face, std::int16_t size)
{
    QFont font(face);
    // Qt accepts only pixel sizes above zero, so zero and negative sizes become 1.
    font.setPixelSize(std::max<int>(size, 1));
    font.setWeight(QFont::Normal);
    return font;
}

QSize CInfoWin::TextBox(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    // The height of "W" as the text extent gives it: the font's cell height.
    const int lineHeight = metrics.height();
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // Two lines of height 12, the wider one 100 across, give a box of 116 by 40. An empty text
    // still counts as one line.
    return QSize(width + 16, int(lines.size()) * lineHeight + 16);
}

QRect CInfoWin::CalcRect(QPoint point, QSize box, const QRect& area)
{
    const int w = box.width(), h = box.height();
    const int halfW = w / 2, halfH = h / 2;
    // Each move starts from the previous place, so their order matters. For the point (100,100)
    // and a 40 by 20 box the corner starts at (100,90), then goes to (100,80), (80,80), (60,80),
    // (60,90), (60,100), (80,100), (100,100) and last (80,90), centred on the point.
    const QPoint moves[8] = {{0, -halfH}, {-halfW, 0}, {-halfW, 0}, {0, halfH},
                             {0, halfH},  {halfW, 0},  {halfW, 0},  {-halfW, -halfH}};
    QRect rect(point.x(), point.y() - halfH, w, h);
    bool fits = area.contains(rect);
    for (int i = 0; i < 8 && !fits; ++i) {
        rect.translate(moves[i]);
        fits = area.contains(rect);
    }
    // When no place fits, the box is centred in the area and may overlap the point.
    if (!fits)
        return QRect(area.x() + area.width() / 2 - halfW, area.y() + area.height() / 2 - halfH, w, h);
    // A rectangle includes its left and top edges, so a box starting at the point still covers it.
    // It moves right first, and down only if that was not enough.
    if (rect.contains(point))
        rect.translate(kCursorWidth / 2, 0);
    if (rect.contains(point))
        rect.translate(0, kCursorHeight / 2);
    return rect;
}

void CInfoWin::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::white);
    // Five rectangles from the lower right to the upper left: a stacked frame.
    QRect frame = rect().adjusted(5, 5, -5, -5).translated(4, 4);
    for (int i = 0; i < 5; ++i) {
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        frame.translate(-2, -2);
    }
    const QFont font = InfoFont(face_, size_);
    painter.setFont(font);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics(font);
    int y = 3;
    for (const QString& line : text_.split(QLatin1Char('\n'))) {
        // drawText takes the baseline, so the ascent is added to the top of the line.
        painter.drawText(QPoint(3, y + metrics.ascent()), line);
        y += metrics.height();
    }
}

void CInfoWin::mouseReleaseEvent(QMouseEvent* event)
{
    Dismiss(event->button(), event->buttons(), event->modifiers());
    // Accepting any button keeps the release from travelling on to the parent of a child window.
    event->accept();
}

bool CInfoWin::eventFilter(QObject* watched, QEvent* event)
{
    // Releases on this window are left to mouseReleaseEvent; those on other widgets are caught
    // here.
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType() && watched != this) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!dismissed_ && (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)) {
            Dismiss(mouse->button(), mouse->buttons(), mouse->modifiers());
            return true;  // the release belongs to the popup; the parent gets its own below
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CInfoWin::Dismiss(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    if (dismissed_ || (button != Qt::LeftButton && button != Qt::RightButton))
        return;
    // Set before anything else, so a second release cannot notify the parent or emit the signal
    // again.
    dismissed_ = true;
    qApp->removeEventFilter(this);
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    // The parent sees the release where the button was pressed.
    if (owner_ != nullptr) {
        const QPointF local(anchor_);
        // The event queue takes ownership of the posted event, and the parent handles it later,
        // after this popup's filter is gone.
        QCoreApplication::postEvent(
            owner_, new QMouseEvent(QEvent::MouseButtonRelease, local, QPointF(owner_->mapToGlobal(anchor_)), button,
                                    buttons, modifiers));
    }
    emit released();
}

void ShowInfoWindow(QWidget* parent, const QString& text, QPoint anchor, const QString& face, std::int16_t size,
                    bool popup, CInfoWin** out)
{
    auto* window = new CInfoWin(parent, text, anchor, face, size, popup);
    // Stored before the loop starts, so code running inside it can already reach the window.
    if (out != nullptr)
        *out = window;
    QEventLoop loop;
    QObject::connect(window, &CInfoWin::released, &loop, &QEventLoop::quit);
    window->show();
    window->grabMouse();
    // A quit sent before exec has no effect, so entering the loop after an early dismissal would
    // wait for a signal that has already gone.
    if (!window->dismissed())
        loop.exec();
    // Without the caller's pointer nobody could delete the window later.
    if (out == nullptr)
        delete window;
}

void DestroyInfoWindow(CInfoWin** window)
{
    if (window != nullptr && *window != nullptr) {
        delete *window;
        *window = nullptr;
    }
}

}  // namespace zolva::shell
