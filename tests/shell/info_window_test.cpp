// The information popup: its nine placements, centring and cursor offset on an area of known
// size, its frame and text, and its own loop ended by a button release anywhere, which the
// parent then receives at the anchor.
#include "tests/support/shots.h"
#include "shell_test_app.h"

#include "shell/info_window.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

using zolva::shell::CInfoWin;
using zolva::shell::DestroyInfoWindow;
using zolva::shell::ShowInfoWindow;

namespace {

// A parent of known size that records the releases it receives.
class ReleaseRecorder : public QWidget {
public:
    ReleaseRecorder() { resize(400, 300); }
    struct Release {
        Qt::MouseButton button;
        QPoint position;
    };
    std::vector<Release> releases;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        releases.push_back({event->button(), event->position().toPoint()});
    }
};

TEST(InfoWindowTest, PlacesTheBoxAtTheFirstOfNinePlacesThatFits)
{
    const QRect area(0, 0, 400, 300);
    const QSize box(100, 40);  // W 100, H 40
    struct Case {
        const char* where;
        QPoint point;
        QPoint topLeft;
    };
    const Case cases[] = {
        // Right of the point, centred on it; the point lies on the box's edge, so it moves off by
        // half a cursor.
        {"free", {50, 100}, {50 + 16, 80}},
        // (x - W/2, y), the 7th place, covers the point: moved right, then down.
        {"near the top", {50, 10}, {16, 26}},
        {"near the right edge", {350, 100}, {300, 60}},   // (x - W/2, y - H), the 3rd place
        {"far right", {395, 100}, {295, 60}},             // (x - W, y - H), the 4th place
        {"bottom-right corner", {390, 290}, {290, 250}},  // above and to the left
        {"near the left bottom", {10, 290}, {10, 250}},   // (x, y - H), the 2nd place
        {"right and bottom edges", {350, 295}, {300, 255}},
    };
    for (const Case& c : cases) {
        const QRect rect = CInfoWin::CalcRect(c.point, box, area);
        EXPECT_EQ(rect.topLeft(), c.topLeft) << c.where;
        EXPECT_EQ(rect.size(), box) << c.where;
        EXPECT_TRUE(area.contains(rect)) << c.where;
    }
    // Too large for every place: centred in the area, the point covered or not.
    EXPECT_EQ(CInfoWin::CalcRect({10, 10}, {500, 100}, area), QRect(200 - 250, 150 - 50, 500, 100));
    EXPECT_EQ(CInfoWin::CalcRect({10, 10}, {300, 300}, area), QRect(50, 0, 300, 300));
}

TEST(InfoWindowTest, TheBoxHoldsTheWidestLineAndEveryLine)
{
    testApp();
    const QFont font = CInfoWin::InfoFont(QStringLiteral("Sans Serif"), 14);
    const QFontMetrics metrics(font);
    const QSize one = CInfoWin::TextBox(QStringLiteral("Short"), font);
    const QSize three = CInfoWin::TextBox(QStringLiteral("Short\nA much longer line\n"), font);
    EXPECT_EQ(one.width(), metrics.horizontalAdvance(QStringLiteral("Short")) + 16);
    EXPECT_EQ(one.height(), metrics.height() + 16);
    EXPECT_EQ(three.width(), metrics.horizontalAdvance(QStringLiteral("A much longer line")) + 16);
    EXPECT_EQ(three.height(), 3 * metrics.height() + 16);  // the empty last line counts
}

TEST(InfoWindowTest, AChildNearTheRightEdgeOfItsParentGoesLeftOfThePoint)
{
    testApp();
    ReleaseRecorder parent;
    parent.show();
    CInfoWin window(&parent, QStringLiteral("Runs the report"), QPoint(390, 150), QStringLiteral("Sans Serif"), 14,
                    false);
    EXPECT_EQ(window.parentWidget(), &parent);
    EXPECT_FALSE(window.isWindow());
    EXPECT_LE(window.geometry().right(), 399);
    EXPECT_LT(window.geometry().left(), 390);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("CInfoWin"));
}

// Runs ShowInfoWindow while a timer releases the button on another widget.
struct ShownPopup {
    CInfoWin* window = nullptr;
    bool loopRan = false;
};

ShownPopup ShowAndRelease(ReleaseRecorder& parent, QWidget& elsewhere, Qt::MouseButton button, bool popup,
                          QPixmap* picture = nullptr)
{
    ShownPopup shown;
    QTimer::singleShot(100, &elsewhere, [&] {
        shown.loopRan = shown.window != nullptr && shown.window->isVisible();
        if (picture != nullptr && shown.window != nullptr)
            *picture = shown.window->grab();
        QTest::mousePress(&elsewhere, button, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseRelease(&elsewhere, button, Qt::NoModifier, QPoint(5, 5));
    });
    ShowInfoWindow(&parent, QStringLiteral("Report Tool\nBuilds a report request"), QPoint(120, 80),
                   QStringLiteral("Sans Serif"), 14, popup, &shown.window);
    return shown;
}

TEST(InfoWindowTest, EitherButtonReleasedAnywhereEndsItAndTheParentGetsTheReleaseAtTheAnchor)
{
    testApp();
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        for (const bool popup : {true, false}) {
            ReleaseRecorder parent;
            parent.show();
            QWidget elsewhere;
            elsewhere.resize(50, 50);
            elsewhere.show();
            ShownPopup shown = ShowAndRelease(parent, elsewhere, button, popup);
            ASSERT_NE(shown.window, nullptr);
            EXPECT_TRUE(shown.loopRan);
            EXPECT_TRUE(shown.window->dismissed());
            EXPECT_TRUE(shown.window->isVisible());  // until the caller destroys it
            EXPECT_EQ(shown.window->isWindow(), popup);
            QCoreApplication::processEvents();
            ASSERT_EQ(parent.releases.size(), 1u);
            EXPECT_EQ(parent.releases[0].button, button);
            EXPECT_EQ(parent.releases[0].position, QPoint(120, 80));
            DestroyInfoWindow(&shown.window);
            EXPECT_EQ(shown.window, nullptr);
            DestroyInfoWindow(&shown.window);  // a null pointer does nothing
        }
    }
}

TEST(InfoWindowTest, AReleaseOnThePopupItselfEndsIt)
{
    testApp();
    ReleaseRecorder parent;
    parent.show();
    CInfoWin* window = nullptr;
    QTimer::singleShot(50, &parent, [&] { QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4)); });
    ShowInfoWindow(&parent, QStringLiteral("One line"), QPoint(10, 10), QStringLiteral("Sans Serif"), 14, true,
                   &window);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->dismissed());
    QCoreApplication::processEvents();
    EXPECT_EQ(parent.releases.size(), 1u);
    DestroyInfoWindow(&window);
}

TEST(InfoWindowTest, PaintsAStackedFrameAndTheText)
{
    testApp();
    ReleaseRecorder parent;
    parent.show();
    QWidget elsewhere;
    elsewhere.show();
    QPixmap picture;
    ShownPopup shown = ShowAndRelease(parent, elsewhere, Qt::LeftButton, true, &picture);
    ASSERT_FALSE(picture.isNull());
    zolva::test::saveShot(picture, QStringLiteral("zolshell-info-popup.png"));
    const QImage image = picture.toImage();
    const int w = image.width(), h = image.height();
    // The topmost rectangle's corner at (1, 1) and the lowest one's at (w - 2, h - 2) are drawn.
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(w - 2, h - 2), QColor(Qt::black));
    // Some text is drawn inside the frame.
    int dark = 0;
    for (int y = 4; y < h - 10; ++y)
        for (int x = 4; x < w - 10; ++x)
            dark += image.pixelColor(x, y).lightness() < 128 ? 1 : 0;
    EXPECT_GT(dark, 20);
    DestroyInfoWindow(&shown.window);
}

}  // namespace
