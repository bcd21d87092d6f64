// The splash window: visible with the start-up bitmap or invisible as [DEBUG] SPLASH
// says, and in every case the main frame shown two periods after start-up.
#include "shell/splash_window.h"

#include "shell/shell_ids.h"
#include "shell_test_app.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using zolva::shell::CSplashWnd;

using namespace zolva;

namespace {

QPixmap filled(int width, int height, Qt::GlobalColor colour)
{
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    return pixmap;
}

TEST(SplashWindowTest, FollowsTheSplashSettingAndAlwaysShowsTheMainFrame)
{
    struct Case {
        const char* what;
        const char* ini;  // null: no ZAVIZE.INI
        bool visible;
    };
    const Case cases[] = {
        {"no setting: shown", nullptr, true},
        {"SPLASH=1: shown", "[DEBUG]\nSPLASH=1\n", true},
        {"SPLASH=0: invisible", "[DEBUG]\nSPLASH=0\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testApp();
        ShellTestPlace place;
        if (c.ini != nullptr) {
            QFile ini(place.iniPath());
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(c.ini);
        }
        QWidget frame;
        bool shownSignal = false;
        QPointer<CSplashWnd> splash = CSplashWnd::createForStartup(&frame, shell::SW_SHOWNORMAL, 40);
        ASSERT_FALSE(splash.isNull());
        QObject::connect(splash.data(), &CSplashWnd::mainFrameShown, [&shownSignal] { shownSignal = true; });
        EXPECT_EQ(splash->isVisible(), c.visible);
        EXPECT_EQ(splash->bitmapCount(), c.visible ? 1 : 0);
        if (c.visible) {
            // The window takes the bitmap's size and shows it.
            EXPECT_EQ(splash->size(), CSplashWnd::startupBitmap().size());
            const QImage shown = splash->grab().toImage();
            EXPECT_EQ(shown.pixelColor(5, 5), CSplashWnd::startupBitmap().toImage().pixelColor(5, 5));
        }
        EXPECT_FALSE(frame.isVisible());
        EXPECT_TRUE(waitFor([&frame] { return frame.isVisible(); }));
        EXPECT_TRUE(shownSignal);
        EXPECT_TRUE(waitFor([&splash] { return splash.isNull(); })) << "the splash window goes";
    }
}

TEST(SplashWindowTest, WithoutABitmapItStaysBlankAndShowsTheFrameAfterTwoPeriods)
{
    testApp();
    QWidget frame;
    // The window deletes itself once it has shown the frame.
    CSplashWnd* splash = new CSplashWnd(2, &frame, shell::SW_SHOWMAXIMIZED, 150);
    QPointer<CSplashWnd> watch(splash);
    QElapsedTimer clock;
    clock.start();
    splash->Create(true);
    EXPECT_EQ(splash->currentBitmap(), -1);
    EXPECT_TRUE(splash->timerRunning());
    // Shown no earlier than two periods on (a time measured when it shows, so that a busy
    // machine cannot make the test fail).
    EXPECT_TRUE(waitFor([&frame] { return frame.isVisible(); }));
    EXPECT_GE(clock.elapsed(), 285);  // coarse timers may fire up to 5 % early
    EXPECT_TRUE(frame.isMaximized());
    EXPECT_TRUE(waitFor([&watch] { return watch.isNull(); }));
}

TEST(SplashWindowTest, KeepsBitmapsUpToItsCapacityAndAnimatesThem)
{
    testApp();
    QWidget frame;
    auto owned = std::make_unique<CSplashWnd>(2, &frame, shell::SW_SHOWNORMAL, 5000, 100);
    CSplashWnd* splash = owned.get();
    splash->AddBitmap(filled(40, 30, Qt::red));
    splash->AddBitmap(filled(60, 20, Qt::blue));
    splash->AddBitmap(filled(90, 90, Qt::green));
    EXPECT_EQ(splash->bitmapCount(), 2);
    splash->Create(true);
    // Grown to the larger of each pair, and centred on the screen.
    EXPECT_EQ(splash->size(), QSize(60, 30));
    EXPECT_EQ(splash->currentBitmap(), 0);
    EXPECT_TRUE(waitFor([splash] { return splash->currentBitmap() == 1; }));
    EXPECT_TRUE(waitFor([splash] { return splash->currentBitmap() == 0; })) << "wraps to the first";
    owned.reset();
    EXPECT_FALSE(frame.isVisible()) << "a splash window destroyed early shows nothing";
}

}  // namespace
