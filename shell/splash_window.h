// The splash window of start-up: shows the start-up bitmap (or stays invisible when
// [DEBUG] SPLASH is 0) until the main frame is ready, then shows the main frame and
// goes; two periods on at the latest.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

namespace zolva::shell {

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    // Periods are in milliseconds (start-up uses 2000 for both ticks of timer 1);
    // an animation period of 0 leaves the bitmaps still.
    CSplashWnd(int bitmapCapacity, QWidget* mainFrame, int showCommand, int periodMs, int animationPeriodMs = 0);
    ~CSplashWnd() override;

    // Appends a bitmap while fewer than the capacity are held; others are ignored.
    void AddBitmap(const QPixmap& bitmap);
    // Makes the window at the rectangle (grown to the largest bitmap and centred
    // on the screen when it is smaller), paints the first bitmap, and starts the
    // timers. The window is shown only when visible is true. Should the timer not
    // start, its two ticks are taken at once, so the main frame is still shown.
    bool Create(bool visible, const QRect& rectangle = QRect(0, 0, 1, 1));

    int bitmapCount() const { return static_cast<int>(bitmaps_.size()); }
    int currentBitmap() const { return current_; }
    bool timerRunning() const { return periodTimer_ != 0; }

    // The main frame and the engine are ready: the main frame is shown now and
    // the window goes, without waiting for the timer.
    void FrameReady();

    // Start-up's splash window: visible with the start-up bitmap when the key
    // SPLASH of section DEBUG of ZAVIZE.INI is nonzero (default 1), invisible
    // otherwise; in both cases it shows the main frame at FrameReady, or two
    // periods on should that not come first, and then deletes itself.
    static QPointer<CSplashWnd> createForStartup(QWidget* mainFrame, int showCommand, int periodMs);
    // The start-up bitmap, drawn here (the program carries no bitmap file).
    static QPixmap startupBitmap();

signals:
    // After the main frame was shown, just before the window goes.
    void mainFrameShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void showMainFrame();
    void stopTimers();

    int capacity_;
    std::vector<QPixmap> bitmaps_;
    int current_ = -1;
    QPointer<QWidget> mainFrame_;
    int showCommand_;
    int periodMs_;
    int animationPeriodMs_;
    int periodTimer_ = 0;
    int animationTimer_ = 0;
    bool firstTickSeen_ = false;
    bool finished_ = false;
};

}  // namespace zolva::shell
