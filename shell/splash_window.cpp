// The splash window: the start-up bitmap until the main frame is ready, then the main frame.
#include "shell/splash_window.h"

#include "platform/ui/message_box.h"
#include "platform/win/profile.h"
#include "shell/frame_services.h"
#include "shell/shell_ids.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

namespace zolva::shell {

// Shows bitmaps during start-up, then shows the main frame and deletes itself. AddBitmap has to
// come before Create, which takes the window size and the first picture from the bitmaps held by
// then and starts the timers. The first tick of the period timer is merely noted and the second
// calls showMainFrame; FrameReady goes there directly. The finished_ flag lets whichever comes
// first win and turns the other into a no-op. As the end is a deleteLater, the object has to be
// created with new.
CSplashWnd::CSplashWnd(int bitmapCapacity, QWidget* mainFrame, int showCommand, int periodMs, int animationPeriodMs)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      capacity_(std::max(0, bitmapCapacity)),
      mainFrame_(mainFrame),
      showCommand_(showCommand),
      periodMs_(periodMs),
      animationPeriodMs_(animationPeriodMs)
{
    setWindowTitle(QString());
    // paintEvent draws just the bitmap, so Qt has to fill the area around it.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

CSplashWnd::~CSplashWnd()
{
    stopTimers();
}

void CSplashWnd::AddBitmap(const QPixmap& bitmap)
{
    if (int(bitmaps_.size()) < capacity_)
        bitmaps_.push_back(bitmap);
}

bool CSplashWnd::Create(bool visible, const QRect& rectangle)
{
    setGeometry(rectangle);
    QSize size = rectangle.size();
    for (const QPixmap& bitmap : bitmaps_)
        size = size.expandedTo(bitmap.deviceIndependentSize().toSize());
    // Centres the window just when a bitmap made it grow. The default 1 x 1 rectangle with a 360 x
    // 200 bitmap on a 1920 x 1080 screen gives position 780, 440.
    if (size != rectangle.size()) {
        resize(size);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
        }
    }
    if (!bitmaps_.empty())
        current_ = 0;
    if (visible) {
        show();
        // Asks for painting at once, where update() would wait for the event loop.
        repaint();
    }
    periodTimer_ = startTimer(periodMs_);
    if (periodTimer_ == 0) {
        // Without the timer the two ticks come at once, so the main frame is still shown.
        QTimerEvent first(0);
        QTimerEvent second(0);
        timerEvent(&first);
        if (!finished_)
            timerEvent(&second);
        return true;
    }
    // The timer runs at a tenth of the period: 500 gives 50 ms. A period below 10 would divide to
    // 0, which fires on every pass of the event loop, so 1 ms is the least.
    if (animationPeriodMs_ != 0)
        animationTimer_ = startTimer(std::max(1, animationPeriodMs_ / 10));
    return true;
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    // current_ is -1 while there is no bitmap and again after showMainFrame.
    if (current_ < 0 || current_ >= int(bitmaps_.size()))
        return;
    QPainter painter(this);
    const QPixmap& bitmap = bitmaps_[current_];
    const QSize size = bitmap.deviceIndependentSize().toSize();
    painter.drawPixmap((width() - size.width()) / 2, (height() - size.height()) / 2, bitmap);
}

void CSplashWnd::timerEvent(QTimerEvent* event)
{
    if (finished_)
        return;
    // The test against 0 matters when Create passes events with id 0: without it they would count
    // as animation ticks and the main frame would not be shown.
    if (event->timerId() == animationTimer_ && animationTimer_ != 0) {
        if (!bitmaps_.empty()) {
            current_ = (current_ + 1) % int(bitmaps_.size());
            update();
        }
        return;
    }
    if (event->timerId() != periodTimer_)
        return;
    if (!firstTickSeen_) {
        firstTickSeen_ = true;
        return;
    }
    showMainFrame();
}

void CSplashWnd::FrameReady()
{
    if (!finished_)
        showMainFrame();
}

void CSplashWnd::showMainFrame()
{
    // Set first, so that a tick or FrameReady arriving while the frame is being shown does not
    // start this again.
    finished_ = true;
    stopTimers();
    hide();
    bitmaps_.clear();
    current_ = -1;
    // The pointer is null when the frame has already been destroyed; the signal and the deletion
    // still follow.
    if (QWidget* frame = mainFrame_.data()) {
        if (auto* shellFrame = qobject_cast<CFrameServices*>(frame)) {
            if (!shellFrame->destroyed())
                shellFrame->ShowWithCommand(showCommand_);
        } else {
            // A plain widget takes no show command, so the command is translated; values not
            // listed show it normally.
            switch (showCommand_) {
                case shell::SW_HIDE:
                    frame->hide();
                    break;
                case shell::SW_SHOWMINIMIZED:
                case shell::SW_MINIMIZE:
                case shell::SW_SHOWMINNOACTIVE:
                    frame->showMinimized();
                    break;
                case shell::SW_SHOWMAXIMIZED:
                    frame->showMaximized();
                    break;
                default:
                    frame->show();
                    break;
            }
        }
        frame->update();
    }
    emit mainFrameShown();
    // Deferred because this may run inside the window's own timerEvent, which still uses the
    // object.
    deleteLater();
}

void CSplashWnd::stopTimers()
{
    if (periodTimer_ != 0)
        killTimer(periodTimer_);
    if (animationTimer_ != 0)
        killTimer(animationTimer_);
    // Zeroed ids make a second call harmless, as when the destructor runs after showMainFrame.
    periodTimer_ = 0;
    animationTimer_ = 0;
}

QPixmap CSplashWnd::startupBitmap()
{
    QPixmap bitmap(360, 200);
    QPainter painter(&bitmap);
    QLinearGradient background(0, 0, 0, bitmap.height());
    background.setColorAt(0, QColor(0, 64, 128));
    background.setColorAt(1, QColor(0, 24, 64));
    painter.fillRect(bitmap.rect(), background);
    painter.setPen(Qt::white);
    QFont title = painter.font();
    title.setPointSize(28);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(0, 40, bitmap.width(), 70), Qt::AlignCenter, QStringLiteral("ZOLVA"));
    QFont line = painter.font();
    line.setPointSize(11);
    line.setBold(false);
    painter.setFont(line);
    painter.drawText(QRect(0, 110, bitmap.width(), 40), Qt::AlignCenter, QStringLiteral("Workbench"));
    return bitmap;
}

QPointer<CSplashWnd> CSplashWnd::createForStartup(QWidget* mainFrame, int showCommand, int periodMs)
{
    const bool visible = win::profileInt("ZAVIZE.INI", "DEBUG", "SPLASH", 1) != 0;
    auto* splash = new CSplashWnd(1, mainFrame, showCommand, periodMs);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    // Without a bitmap the window stays 1 x 1 and hidden, but its timers still run.
    if (visible)
        splash->AddBitmap(startupBitmap());
    splash->Create(visible);
    return splash;
}

}  // namespace zolva::shell
