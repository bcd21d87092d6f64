// The painter's rulers under the offscreen platform: inch and centimetre scales at the zoom, the
// ticks as drawn, the margin markers dragged with the mouse, the cursor line, the container's
// one ruler per repetition, and the text bar with its menu help.
#include "painter/rulers.h"
#include "platform/ui/command.h"
#include "platform/ui/strings.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zolva::painter;

// One reported drag, with the members in the order of the call's arguments. The first four after
// the id are pixel positions at the current zoom; the margins are given at 1/1.
struct Drag {
    int id, left, right, startLeft, startRight, leftMargin, rightMargin;
};

struct Owner : CRulerOwner {
    void OnMarkerDragged(CRulerWnd*, int id, int left, int right, int startLeft, int startRight, int leftMargin,
                         int rightMargin) override
    {
        drags.push_back({id, left, right, startLeft, startRight, leftMargin, rightMargin});
    }
    std::vector<Drag> drags;
};

// A ruler of 96 dpi, 600 pixels wide, shown.
struct Shown {
    Shown()
    {
        zolva::test::qtApp();
        ruler.resize(600, ruler.RulerHeight());
        ruler.show();
        zolva::test::settle();
    }
    QImage picture() { return ruler.grab().toImage(); }
    // How many pixels of the column, from just above the baseline upward, are drawn dark.
    int tickLength(int x)
    {
        const QImage image = picture();
        // Ticks stand on a baseline that leaves room below for the markers and two more pixels.
        // With markers 11 high, it lies 13 pixels above the bottom edge.
        const int baseline = ruler.height() - (ruler.markerHeight() + 2);
        int length = 0;
        // The row is checked before the pixel is read, so a tick reaching the top edge ends the
        // loop cleanly. Counting stops at the first light pixel, so only a line that touches the
        // baseline is measured.
        for (int y = baseline - 1; y >= 0 && qGray(image.pixel(x, y)) < 100; --y)
            ++length;
        return length;
    }
    // Declared before the ruler, which keeps its address, so it is destroyed after the ruler.
    Owner owner;
    CRulerWnd ruler{nullptr, &owner, 1, 96};
};

// Inches are divided into 16 units and centimetres into 10. At 96 dpi a centimetre is cut to 37
// whole pixels before it is multiplied, so 5 centimetres are 185 pixels and not 189.
TEST(Rulers, InchesAtHalfZoomSpan48PixelsAndCentimetres37)
{
    Shown s;
    EXPECT_EQ(s.ruler.GetMarkerSize(), 6);
    EXPECT_EQ(s.ruler.markerHeight(), 11);
    struct Case {
        const char* name;
        bool metric;
        int numerator, denominator;
        int unit, pixel;
    };
    const Case cases[] = {
        {"inch at 1/2", false, 1, 2, 16, 48},      {"3 inches at 1/2", false, 1, 2, 48, 144},
        {"inch at 1/1", false, 1, 1, 16, 96},      {"half inch at 2/1", false, 2, 1, 8, 96},
        {"centimetre at 1/1", true, 1, 1, 10, 37}, {"5 centimetres", true, 1, 1, 50, 185},
        {"centimetre at 1/2", true, 1, 2, 10, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ruler is shared by all rows and keeps its settings, so each row sets both the scale
        // and the zoom. Half of 37 is 18.5, which is rounded up to 19.
        s.ruler.SetMetric(c.metric);
        s.ruler.SetZoom(c.numerator, c.denominator);
        EXPECT_EQ(s.ruler.UnitToPixel(c.unit), c.pixel);
    }
}

TEST(Rulers, TheTicksAsDrawn)
{
    Shown s;
    s.ruler.SetZoom(1, 2);
    zolva::test::settle();
    const int baseline = s.ruler.height() - (s.ruler.markerHeight() + 2);
    // A full tick starts just above the baseline and leaves the top two rows of pixels free. The
    // shorter ticks are measured as fractions of it.
    const int full = baseline - 2;
    // Whole inches every 48 pixels, the half between them at half length, quarters shorter.
    for (int x : {48, 96, 144, 192})
        EXPECT_EQ(s.tickLength(x), full) << x;
    EXPECT_EQ(s.tickLength(24), full / 2);
    EXPECT_EQ(s.tickLength(12), full / 4);
    // At this zoom a sixteenth of an inch is 3 pixels. The nearest ticks stand at 39 and 42, so
    // column 40 is blank.
    EXPECT_EQ(s.tickLength(40), 0) << "no tick between the sixteenths";
    EXPECT_TRUE(zolva::test::saveShot(s.picture(), QStringLiteral("ruler_inches_50.png")));
    s.ruler.SetMetric(true);
    // The zoom goes back to 1/1 so that the centimetres fall on multiples of 37.
    s.ruler.SetZoom(1, 1);
    zolva::test::settle();
    for (int x : {37, 74})
        EXPECT_EQ(s.tickLength(x), full) << x;
    EXPECT_EQ(s.tickLength(19), full / 2) << "half a centimetre, 5 mm, at 18.5 rounded";
    EXPECT_TRUE(zolva::test::saveShot(s.picture(), QStringLiteral("ruler_centimetres.png")));
}

// A marker cannot pass the other one or leave the ruler. The owner hears of a drag once, when the
// button is released, with the positions before and after it.
TEST(Rulers, MarkersDraggedStopTwoMarkerWidthsApart)
{
    Shown s;
    // Both values count from the left end of the ruler. At zoom 1/1 they are the same as the
    // marker positions.
    s.ruler.SetMargins(48, 400);
    EXPECT_EQ(s.ruler.leftPosition(), 48);
    EXPECT_EQ(s.ruler.rightPosition(), 400);
    // Half-way up the strip below the baseline where the markers are drawn; the same columns
    // higher up would not necessarily hit a marker.
    const int y = s.ruler.height() - s.ruler.markerHeight() / 2 - 2;
    ASSERT_EQ(s.ruler.HitTestMarker(QPoint(50, y)), CRulerWnd::Marker::Left);
    ASSERT_EQ(s.ruler.HitTestMarker(QPoint(398, y)), CRulerWnd::Marker::Right);
    EXPECT_EQ(s.ruler.HitTestMarker(QPoint(200, y)), CRulerWnd::Marker::None);

    QTest::mousePress(&s.ruler, Qt::LeftButton, {}, QPoint(50, y));
    // The press was 2 pixels to the right of the marker's position. That distance is kept during
    // the drag, so the marker does not jump to the pointer.
    EXPECT_EQ(s.ruler.GetDragPos(), 48);
    for (int x = 60; x <= 560; x += 50)
        QTest::mouseMove(&s.ruler, QPoint(x, y));
    QTest::mouseRelease(&s.ruler, Qt::LeftButton, {}, QPoint(560, y));
    // The pointer goes on to 560, past the right marker at 400. The left one stops 12 pixels short
    // of it, twice the marker size of 6.
    EXPECT_EQ(s.ruler.leftPosition(), 400 - 12);
    // The many mouse moves produced no reports of their own.
    ASSERT_EQ(s.owner.drags.size(), 1u);
    const Drag& drag = s.owner.drags[0];
    EXPECT_EQ(drag.left, 388);
    EXPECT_EQ(drag.startLeft, 48);
    EXPECT_EQ(drag.leftMargin, 388);
    EXPECT_EQ(drag.rightMargin, 400) << "the right marker did not move";

    // The right marker dragged off the end stops at the last pixel; a zoom keeps the margins.
    QTest::mousePress(&s.ruler, Qt::LeftButton, {}, QPoint(398, y));
    QTest::mouseMove(&s.ruler, QPoint(700, y));
    QTest::mouseRelease(&s.ruler, Qt::LeftButton, {}, QPoint(700, y));
    // The ruler is 600 pixels wide, so its last pixel is 599.
    EXPECT_EQ(s.ruler.rightPosition(), 599);
    // The margins are kept at 1/1 and the positions are worked out from them: 388 becomes 194, and
    // 599 becomes 299.5, rounded to 300.
    s.ruler.SetZoom(1, 2);
    EXPECT_EQ(s.ruler.GetLeftMargin(), 388);
    EXPECT_EQ(s.ruler.GetRightMargin(), 599);
    EXPECT_EQ(s.ruler.leftPosition(), 194);
    EXPECT_EQ(s.ruler.rightPosition(), 300);
    // A drag at 1/2 reports its margins at 1/1.
    QTest::mousePress(&s.ruler, Qt::LeftButton, {}, QPoint(196, y));
    // The grip is again 2 pixels right of the marker, so moving to 102 puts it at 100. Divided by
    // the zoom of 1/2, that is a margin of 200.
    QTest::mouseMove(&s.ruler, QPoint(102, y));
    QTest::mouseRelease(&s.ruler, Qt::LeftButton, {}, QPoint(102, y));
    EXPECT_EQ(s.owner.drags.back().left, 100);
    EXPECT_EQ(s.owner.drags.back().leftMargin, 200);
    // A zoom of 0 or the same ratio is ignored.
    s.ruler.SetZoom(0, 1);
    // 2/4 is the same ratio as the current 1/2, so the comparison has to be of the ratios and not
    // of the separate numbers.
    s.ruler.SetZoom(2, 4);
    EXPECT_EQ(s.ruler.leftPosition(), 100);
}

TEST(Rulers, TheCursorLineFollowsTheMouse)
{
    Shown s;
    // This picture is the reference for the whole test: first to find what the line changed, and
    // at the end to show that nothing of it remains.
    const QImage before = s.picture();
    s.ruler.TrackCursorAt(100);
    zolva::test::settle();
    EXPECT_EQ(s.ruler.cursorLine(), 100);
    const QImage with = s.picture();
    int changed = 0;
    for (int y = 0; y < with.height(); ++y) {
        changed += with.pixel(100, y) != before.pixel(100, y) ? 1 : 0;
        EXPECT_EQ(with.pixel(101, y), before.pixel(101, y)) << "only its own column changes";
    }
    // The limit asks for a line of real length without fixing how many pixels it must change.
    EXPECT_GT(changed, with.height() / 3);
    // The pointer passing over the ruler with no button held.
    QMouseEvent passing(QEvent::MouseMove, QPointF(250, 5), s.ruler.mapToGlobal(QPointF(250, 5)), Qt::NoButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&s.ruler, &passing);
    EXPECT_EQ(s.ruler.cursorLine(), 250);
    // This call removes the line, and -1 stands for no line. The picture must then equal the first
    // one, so column 100 as well as column 250 has been restored.
    s.ruler.TrackCursor(true);
    EXPECT_EQ(s.ruler.cursorLine(), -1);
    zolva::test::settle();
    EXPECT_EQ(s.picture(), before);
}

// Three repetitions side by side, numbered from 1 and each 300 pixels wide: a gap of 10, a page of
// 280 and another 10.
struct Host : CRulerHost {
    int GetRepetitions() const override { return repetitions; }
    QRect GetRepetitionRect(int repetition) const override { return {(repetition - 1) * 300, 0, 300, 400}; }
    int GetGapWidth() const override { return 10; }
    int GetZoomNumerator() const override { return 1; }
    int GetZoomDenominator() const override { return 1; }
    int GetLeftMargin() const override { return left; }
    // This margin is measured from the right edge of the page, unlike the ruler's own, which
    // counts from the left. The container has to convert in both directions.
    int GetRightMargin() const override { return right; }
    int GetPageWidth() const override { return 280; }
    bool IsRulerMetric() const override { return true; }
    void SetMargins(int l, int r) override
    {
        left = l;
        right = r;
    }
    int repetitions = 3;
    int left = 24, right = 24;
};

// The container keeps one ruler for each repetition the host reports and gives them all the host's
// scale, zoom and margins. A drag on one goes back to the host and from there to all of them.
TEST(Rulers, OneRulerOverEachRepetition)
{
    zolva::test::qtApp();
    QWidget frame;
    frame.resize(900, 400);
    Host host;
    CPaneContainer container(&frame, &host, 96);
    container.resize(900, 40);
    frame.show();
    container.UpdateRulers();
    zolva::test::settle();
    ASSERT_EQ(container.rulers().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        CRulerWnd* ruler = container.rulers()[static_cast<std::size_t>(i)];
        EXPECT_EQ(ruler->id(), i + 1);
        // Each ruler begins after the gap of its repetition, so the second starts at 310. It
        // covers the page width only.
        EXPECT_EQ(ruler->geometry(), QRect(i * 300 + 10, -1, 280, ruler->RulerHeight()));
        EXPECT_TRUE(ruler->IsMetric());
        EXPECT_EQ(ruler->rightPosition(), 256) << "the page width less the right margin";
    }
    // The point at 5 lies in the gap before the first ruler, which covers 10 to 289. The mask
    // leaves the gap out of the container, and the point at 20 is inside.
    EXPECT_FALSE(container.mask().contains(QPoint(5, 5))) << "between the rulers clicks fall through";
    EXPECT_TRUE(container.mask().contains(QPoint(20, 5)));
    EXPECT_TRUE(zolva::test::saveShot(frame.grab(), QStringLiteral("rulers_container.png")));

    // A marker dragged on one ruler moves them all and becomes the painter's margins.
    CRulerWnd* second = container.rulers()[1];
    const int y = second->height() - second->markerHeight() / 2 - 2;
    // The marker stands at 24 and is gripped at 26, so moving to 52 takes it to 50. The right
    // margin has to come back as 24, converted from position 256.
    QTest::mousePress(second, Qt::LeftButton, {}, QPoint(26, y));
    QTest::mouseMove(second, QPoint(52, y));
    QTest::mouseRelease(second, Qt::LeftButton, {}, QPoint(52, y));
    EXPECT_EQ(host.left, 50);
    EXPECT_EQ(host.right, 24);
    for (CRulerWnd* ruler : container.rulers())
        EXPECT_EQ(ruler->leftPosition(), 50);

    // With fewer repetitions the extra rulers must be destroyed, not just dropped from the list.
    // That is why the child widgets are counted as well. The pointer to the second ruler must not
    // be used after this.
    host.repetitions = 1;
    container.UpdateRulers();
    EXPECT_EQ(container.rulers().size(), 1u);
    EXPECT_EQ(container.findChildren<CRulerWnd*>().size(), 1);
}

TEST(TextBar, ShowsTextOnceAndFollowsMenuHelp)
{
    zolva::test::qtApp();
    QWidget frame;
    frame.resize(400, 60);
    CTextBar bar(&frame);
    bar.resize(400, bar.sizeHint().height());
    frame.show();
    zolva::test::settle();
    // One and a half times the height of the font plus one pixel, in whole numbers: a font 15 high
    // gives 45 / 2 + 1 = 23.
    EXPECT_EQ(bar.sizeHint().height(), bar.fontMetrics().height() * 3 / 2 + 1);
    const int before = bar.paintCount();
    bar.SetText(QStringLiteral("Changes the margins"));
    bar.SetText(QStringLiteral("Changes the margins"));
    // No events are processed between the two calls and this count, so the first SetText has to
    // paint at once. The second finds the text unchanged and does not paint.
    EXPECT_EQ(bar.paintCount(), before + 1) << "the same text repaints nothing";
    EXPECT_EQ(bar.GetTextLength(), 19);
    EXPECT_GT(zolva::test::drawnPixels(bar.grab().toImage()), 50);
    EXPECT_TRUE(zolva::test::saveShot(bar.grab(), QStringLiteral("text_bar.png")));

    zolva::ui::registerStrings(
        {{457, "Sets the paper, orientation and margins of the page"}, {730, "Sets the size of the layout"}});
    // An entry with a command id shows that id's string, and one without an id clears the bar. A
    // submenu has no id of its own and takes the one before its first entry, here 731 - 1 = 730.
    QMenu menu;
    QAction* pageSetup = menu.addAction(QStringLiteral("&Page Setup..."));
    zolva::ui::setCommandId(pageSetup, 457);
    QAction* plain = menu.addAction(QStringLiteral("Plain"));
    QMenu* size = menu.addMenu(QStringLiteral("Si&ze"));
    zolva::ui::setCommandId(size->addAction(QStringLiteral("&100%")), 731);
    // The bar has to follow the menu before the pointer moves over it, or it would miss the entry
    // being highlighted.
    bar.FollowMenu(&menu);
    menu.popup(QPoint(0, 0));
    zolva::test::settle();
    // The menu is already open, so its entries have their places and a real mouse move can
    // highlight one.
    QTest::mouseMove(&menu, menu.actionGeometry(pageSetup).center());
    zolva::test::settle();
    EXPECT_EQ(bar.GetText(), QStringLiteral("Sets the paper, orientation and margins of the page"));
    QTest::mouseMove(&menu, menu.actionGeometry(plain).center());
    zolva::test::settle();
    EXPECT_EQ(bar.GetText(), QString());
    QTest::mouseMove(&menu, menu.actionGeometry(size->menuAction()).center());
    zolva::test::settle();
    EXPECT_EQ(bar.GetText(), QStringLiteral("Sets the size of the layout")) << "a popup: the id before its first entry";
    menu.hide();
}

// Halves are rounded away from zero, so 2.5 becomes 3 and -2.5 becomes -3. A zero divisor gives 0,
// where the Windows function of this name returns -1. In the last row the product is 10000000000,
// too large for 32 bits, so it must be formed in a wider type before dividing.
TEST(Rulers, MulDivRounds)
{
    struct Case {
        int a, b, c, result;
    };
    const Case cases[] = {{48, 1, 2, 24}, {5, 1, 2, 3}, {-5, 1, 2, -3}, {7, 3, 0, 0}, {100000, 100000, 100000, 100000}};
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
