// The element canvas on real (offscreen) windows: hit order and overlap, zoomed points, drag
// thresholds, double clicks, right releases, scroll bars and line steps, drops, keys, commands,
// the kind a window answers, and the MDI variant.
#include "vis_test_app.h"

#include "canvas/vis_canvas.h"
#include "canvas/vis_controller.h"
#include "canvas/vis_element.h"
#include "canvas/vis_element_array.h"
#include "canvas/vis_shapes.h"

#include "platform/engineif/engine_process.h"
#include "platform/ui/message_box.h"

#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace zolva::canvas;

using namespace viscanvas;

namespace {

// The format has no spaces, and the expected strings in the tests are compared with it character
// by character.
std::string At(QPoint p)
{
    return "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
}

// Writes every call down as one line: the slot, the element index where there is one, the point.
class RecordingController : public CVisController {
public:
    std::vector<std::string> calls;
    // The window passed with the latest call. OnDrop has no window to pass and sets this back to
    // null.
    QWidget* lastWnd = nullptr;
    int vertStep = 0;  // nonzero: the answer to GetVertLineStep
    // Differs from 0, the value DropAt returns for a miss, so a test can tell the controller's
    // answer from the canvas's own.
    int dropAnswer = 7;
    bool recordFocus = false;  // focus comes and goes with the windows of other tests

    void Add(QWidget* wnd, const std::string& call)
    {
        lastWnd = wnd;
        calls.push_back(call);
    }
    // Hands over the recorded lines and leaves the list empty, so the next expectation covers only
    // what happened in between. Tests also call it just to discard the calls of their setup steps.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    void OnChar(QWidget* w, unsigned c, unsigned, unsigned) override { Add(w, "Char " + std::to_string(c)); }
    void OnKeyDown(QWidget* w, unsigned c, unsigned, unsigned) override { Add(w, "KeyDown " + std::to_string(c)); }
    void OnKeyUp(QWidget* w, unsigned c, unsigned, unsigned) override { Add(w, "KeyUp " + std::to_string(c)); }
    void OnElementLButtonUp(QWidget* w, unsigned, QPoint p, int i) override
    {
        Add(w, "ElementLUp " + std::to_string(i) + " " + At(p));
    }
    void OnLButtonUp(QWidget* w, unsigned, QPoint p) override { Add(w, "LUp " + At(p)); }
    void OnElementLButtonDown(QWidget* w, unsigned, QPoint p, int i) override
    {
        Add(w, "ElementLDown " + std::to_string(i) + " " + At(p));
    }
    void OnLButtonDown(QWidget* w, unsigned, QPoint p) override { Add(w, "LDown " + At(p)); }
    // The double click, right button and plain move slots leave the point out of their line, so
    // tests of these check the slot and the index but not the coordinates.
    void OnElementLButtonDblClk(QWidget* w, unsigned, QPoint, int i) override
    {
        Add(w, "ElementLDbl " + std::to_string(i));
    }
    void OnLButtonDblClk(QWidget* w, unsigned, QPoint) override { Add(w, "LDbl"); }
    void OnElementRButtonUp(QWidget* w, unsigned, QPoint, int i) override { Add(w, "ElementRUp " + std::to_string(i)); }
    void OnRButtonUp(QWidget* w, unsigned, QPoint) override { Add(w, "RUp"); }
    void OnElementRButtonDown(QWidget* w, unsigned, QPoint, int i) override
    {
        Add(w, "ElementRDown " + std::to_string(i));
    }
    void OnRButtonDown(QWidget* w, unsigned, QPoint) override { Add(w, "RDown"); }
    void OnElementRButtonDblClk(QWidget* w, unsigned, QPoint, int i) override
    {
        Add(w, "ElementRDbl " + std::to_string(i));
    }
    void OnRButtonDblClk(QWidget* w, unsigned, QPoint) override { Add(w, "RDbl"); }
    void OnElementMouseMove(QWidget* w, unsigned, QPoint, int i) override
    {
        Add(w, "ElementMove " + std::to_string(i));
    }
    void OnMouseMove(QWidget* w, unsigned, QPoint) override { Add(w, "Move"); }
    void OnBeginDrag(QWidget* w, unsigned, QPoint p, int i) override
    {
        Add(w, "BeginDrag " + std::to_string(i) + " " + At(p));
    }
    void OnEndDrag(QWidget* w, unsigned, QPoint p, int i) override
    {
        Add(w, "EndDrag " + std::to_string(i) + " " + At(p));
    }
    void OnDragOver(QWidget* w, unsigned, QPoint p, int i) override
    {
        Add(w, "DragOver " + std::to_string(i) + " " + At(p));
    }
    // The kind comes before the index in the line: "Drop 2 1 (70,20)" is kind 2 on element 1.
    int OnDrop(int kind, void*, unsigned, QPoint p, int i) override
    {
        Add(nullptr, "Drop " + std::to_string(kind) + " " + std::to_string(i) + " " + At(p));
        return dropAnswer;
    }
    void OnPaint(QWidget* w, QPainter*) override { Add(w, "Paint"); }
    void OnClose(QWidget* w) override { Add(w, "Close"); }
    void OnInputGained(QWidget* w, QWidget*) override
    {
        if (recordFocus)
            Add(w, "InputGained");
    }
    void OnInputLost(QWidget* w, QWidget*) override
    {
        if (recordFocus)
            Add(w, "InputLost");
    }
    // Accepts a single id and refuses the others, so both outcomes of the canvas's onCommand can
    // be tested.
    int OnCommand(QWidget* w, std::uintptr_t id, std::intptr_t) override
    {
        Add(w, "Command " + std::to_string(id));
        return id == 20488 ? 1 : 0;
    }
    // Returning 0 leaves *step unwritten and declines to answer. The canvas then scrolls by its
    // own step, a tenth of the client height.
    int GetVertLineStep(int* step) override
    {
        if (vertStep == 0)
            return 0;
        *step = vertStep;
        return 1;
    }
};

// An element array that deletes its elements.
class Elements : public CVisElementArray {
public:
    // The second argument is a count, so this removes everything, and on an empty array it asks
    // for zero elements.
    ~Elements() { RemoveAndDeleteAt(0, GetSize()); }
    // Only the array changes here. A canvas that already exists takes in the new box at its next
    // Refresh.
    void AddBox(QRect r) { Add(new CVisElement(new CVisBoxElement(r.topLeft(), r.size(), zolva::ui::SRCCOPY))); }
};

// A canvas of boxes, shown offscreen at 200 x 150 (a viewport without scroll bars).
struct CanvasPlace {
    // The canvas holds pointers to the controller and the elements. Members are destroyed in
    // reverse order, so the canvas has to stay declared after both of them.
    RecordingController controller;
    Elements elements;
    std::unique_ptr<CVisCanvasWnd> canvas;

    // The boxes go into the array before Create, so the first measurement of the content already
    // sees them and a test can check bounds and scroll bars without a Refresh.
    explicit CanvasPlace(const std::vector<QRect>& boxes, unsigned style = DrawElements, QSize size = QSize(200, 150))
    {
        visTestApp();
        for (const QRect& r : boxes)
            elements.AddBox(r);
        canvas = std::make_unique<CVisCanvasWnd>(&controller, &elements, style);
        canvas->Create(QStringLiteral("canvas"), 100, nullptr, WS_VISIBLE, QRect(QPoint(40, 40), size));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        // Drops whatever was recorded while the window was created and shown, so each test starts
        // with an empty list.
        controller.Take();
    }
    QWidget* viewport() const { return canvas->viewport(); }
    // Builds the move event by hand so that the held buttons and modifiers are exactly those the
    // test names. sendEvent delivers it before returning, so the recorded calls can be read
    // straight away.
    void Move(QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(viewport()->mapToGlobal(p)), Qt::NoButton, buttons,
                         modifiers);
        QApplication::sendEvent(viewport(), &move);
    }
};

using Calls = std::vector<std::string>;

TEST(VisCanvasTest, PressGoesToTheLowestIndexAndMovesReportEveryElementUnderThePointer)
{
    // The boxes cover 10 to 59 and 30 to 79 on both axes. (40,40) is therefore in both, (70,70)
    // only in the second and (150,20) in neither.
    CanvasPlace place({QRect(10, 10, 50, 50), QRect(30, 30, 50, 50)});
    QTest::mousePress(place.viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(place.controller.Take(), (Calls{"ElementLDown 0 (40,40)"}));
    EXPECT_EQ(place.controller.lastWnd, place.canvas.get());
    EXPECT_TRUE(place.canvas->mouseState().IsSet(LeftDown | PressedOnElement));
    // Without this release the left button would still count as down during the moves below, which
    // are meant to be plain hovering.
    QTest::mouseRelease(place.viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    place.controller.Take();

    struct Case {
        QPoint point;
        Calls calls;
    };
    for (const auto& c : std::vector<Case>{
             {{40, 40}, {"ElementMove 0", "ElementMove 1"}}, {{70, 70}, {"ElementMove 1"}}, {{150, 20}, {"Move"}}}) {
        place.Move(c.point, Qt::NoButton);
        EXPECT_EQ(place.controller.Take(), c.calls) << At(c.point);
    }
    EXPECT_EQ(place.canvas->ElementFromPoint({70, 70}), 1);
    EXPECT_EQ(place.canvas->ElementFromPoint({5, 5}), -1);
}

TEST(VisCanvasTest, ZoomedCanvasHitTestsInCanvasUnitsAndReleasesOverNothingInCanvasUnits)
{
    // At 200 percent a window point is doubled to get the canvas point: (100,50) becomes
    // (200,100), the top left corner of the box. Without the conversion the click would miss.
    CanvasPlace place({QRect(200, 100, 10, 10)});
    place.canvas->SetZoom(200);
    EXPECT_EQ(place.canvas->GetZoom(), 200);
    QTest::mouseClick(place.viewport(), Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(place.controller.Take(), (Calls{"ElementLDown 0 (100,50)", "ElementLUp 0 (100,50)"}))
        << "window points go to the element slots";
    QTest::mouseClick(place.viewport(), Qt::LeftButton, {}, QPoint(20, 30));
    EXPECT_EQ(place.controller.Take(), (Calls{"LDown (20,30)", "LUp (40,60)"}))
        << "the release over no element gets the canvas point";
    // Zero is raised to the smallest zoom, 1.
    place.canvas->SetZoom(0);
    EXPECT_EQ(place.canvas->GetZoom(), 1);
}

TEST(VisCanvasTest, DragStartsBeyondTheThresholdsOnlyFromAnElementWithTheLeftButtonAndNoShift)
{
    // The thresholds are static and so shared by all canvases. Setting them here keeps the test
    // independent of what ran before.
    CVisCanvas::SetDragThresholds(QSize(8, 8));
    struct Case {
        const char* name;
        QPoint press;
        QPoint move;
        Qt::KeyboardModifiers modifiers;
        bool drags;
    };
    // Each axis is checked by itself and the distance has to exceed 8. Moving from 20 to 28 on
    // both axes is exactly 8 and starts nothing, while 20 to 29 on one axis is 9 and is enough.
    // The direction does not matter, as the upward case shows.
    const std::vector<Case> cases = {
        {"3 pixels", {20, 20}, {23, 20}, {}, false},
        {"8 pixels both ways", {20, 20}, {28, 28}, {}, false},
        {"9 pixels right", {20, 20}, {29, 20}, {}, true},
        {"9 pixels up", {20, 20}, {20, 11}, {}, true},
        {"9 pixels with Shift", {20, 20}, {29, 20}, Qt::ShiftModifier, false},
        {"far from empty space", {150, 120}, {10, 10}, {}, false},
    };
    for (const auto& c : cases) {
        // A new canvas for each case, so no mouse state carries over from the case before.
        CanvasPlace place({QRect(10, 10, 30, 30)});
        QTest::mousePress(place.viewport(), Qt::LeftButton, {}, c.press);
        place.controller.Take();
        place.Move(c.move, Qt::LeftButton, c.modifiers);
        const Calls calls = place.controller.Take();
        // BeginDrag comes after the move reports of the same event, so only the last call is
        // examined. rfind with position 0 tests for a prefix.
        const bool began = !calls.empty() && calls.back().rfind("BeginDrag", 0) == 0;
        EXPECT_EQ(began, c.drags) << c.name;
        EXPECT_EQ(place.canvas->mouseState().IsSet(Dragging), c.drags) << c.name;
        if (c.drags) {
            EXPECT_EQ(calls.back(), "BeginDrag 0 " + At(c.press)) << c.name << ": the press point";
        }
        QTest::mouseRelease(place.viewport(), Qt::LeftButton, {}, c.move);
    }
    // Leaves the shared thresholds at 8 by 8 for the tests that follow.
    CVisCanvas::SetDragThresholds(QSize(8, 8));
}

TEST(VisCanvasTest, DragGoesOverAndEndsAfterTheRelease)
{
    CVisCanvas::SetDragThresholds(QSize(8, 8));
    CanvasPlace place({QRect(10, 10, 30, 30), QRect(100, 10, 30, 30)});
    QTest::mousePress(place.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    // Ten pixels to the right is past the threshold. This move reports the element under the
    // pointer and then BeginDrag, but no DragOver yet; that starts with the next move.
    place.Move({30, 20}, Qt::LeftButton);
    place.Move({60, 20}, Qt::LeftButton);
    place.Move({110, 20}, Qt::LeftButton);
    QTest::mouseRelease(place.viewport(), Qt::LeftButton, {}, QPoint(110, 20));
    // The move and release slots name what is under the pointer, the drag slots the element where
    // the drag began. At (110,20) these differ: ElementMove 1 goes with DragOver 0, and ElementLUp
    // 1 comes before EndDrag 0.
    EXPECT_EQ(place.controller.Take(),
              (Calls{"ElementLDown 0 (20,20)", "ElementMove 0", "BeginDrag 0 (20,20)", "Move", "DragOver 0 (60,20)",
                     "ElementMove 1", "DragOver 0 (110,20)", "ElementLUp 1 (110,20)", "EndDrag 0 (110,20)"}));
    EXPECT_FALSE(place.canvas->mouseState().IsSet(Dragging | LeftDown));

    // A move with Shift ends a drag without OnEndDrag.
    QTest::mousePress(place.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    place.Move({60, 20}, Qt::LeftButton);
    // The button is still down, so Shift alone cancels the drag. The move itself is still
    // reported, but without a DragOver.
    place.Move({62, 20}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(place.canvas->mouseState().IsSet(Dragging));
    QTest::mouseRelease(place.viewport(), Qt::LeftButton, {}, QPoint(62, 20));
    EXPECT_EQ(place.controller.Take(),
              (Calls{"ElementLDown 0 (20,20)", "Move", "BeginDrag 0 (20,20)", "Move", "LUp (62,20)"}));
}

TEST(VisCanvasTest, DoubleClickReportsTheElementOfTheClickBefore)
{
    CanvasPlace place({QRect(10, 10, 30, 30), QRect(100, 10, 30, 30)});
    // This click on element 1 is what the canvas remembers. The double click below lands on empty
    // space and still reports index 1.
    QTest::mouseClick(place.viewport(), Qt::LeftButton, {}, QPoint(110, 20));
    place.controller.Take();
    QTest::mouseDClick(place.viewport(), Qt::LeftButton, {}, QPoint(170, 120));
    QTest::mouseRelease(place.viewport(), Qt::LeftButton, {}, QPoint(170, 120));
    EXPECT_EQ(place.controller.Take(), (Calls{"ElementLDbl 1"})) << "no new hit test, release ignored";

    // The reverse case: the remembered click hit nothing, so a double click on top of element 0
    // goes to the slot without an element.
    QTest::mouseClick(place.viewport(), Qt::LeftButton, {}, QPoint(170, 120));
    place.controller.Take();
    QTest::mouseDClick(place.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(place.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(place.controller.Take(), (Calls{"LDbl"}));

    QTest::mouseClick(place.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    place.controller.Take();
    QTest::mouseDClick(place.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(place.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(place.controller.Take(), (Calls{"ElementLDbl 0"}));
}

TEST(VisCanvasTest, RightReleaseReportsTheElementOfTheRightPress)
{
    std::vector<QRect> boxes;
    // The boxes start at x = 10, 45, 80, 115 and 150. The press at x = 155 is in the fifth, index
    // 4.
    for (int i = 0; i < 5; ++i)
        boxes.push_back(QRect(10 + 35 * i, 10, 30, 30));
    CanvasPlace place(boxes);
    QTest::mousePress(place.viewport(), Qt::RightButton, {}, QPoint(155, 20));
    // Released over empty space, yet reported for element 4, because the index comes from the
    // press. The release at (155,20) further down shows the opposite: pressed on nothing, it gives
    // RUp although element 4 is under the pointer.
    QTest::mouseRelease(place.viewport(), Qt::RightButton, {}, QPoint(100, 120));
    QTest::mouseRelease(place.viewport(), Qt::RightButton, {}, QPoint(100, 120));
    QTest::mousePress(place.viewport(), Qt::RightButton, {}, QPoint(100, 120));
    QTest::mouseRelease(place.viewport(), Qt::RightButton, {}, QPoint(155, 20));
    EXPECT_EQ(place.controller.Take(), (Calls{"ElementRDown 4", "ElementRUp 4", "RDown", "RUp"}))
        << "the second release without a press reports nothing";
    // The right double click also takes its element from the click before, here index 0, not from
    // its own point.
    QTest::mouseClick(place.viewport(), Qt::RightButton, {}, QPoint(20, 20));
    place.controller.Take();
    QTest::mouseDClick(place.viewport(), Qt::RightButton, {}, QPoint(100, 120));
    QTest::mouseRelease(place.viewport(), Qt::RightButton, {}, QPoint(100, 120));
    EXPECT_EQ(place.controller.Take(), (Calls{"ElementRDbl 0"})) << "the release after it reports nothing";
}

TEST(VisCanvasTest, ShortContentHidesTheBarsAndTallContentScrollsInLineSteps)
{
    // The content ends at y = 120, less than the client height of 150, so there is nothing to
    // scroll.
    CanvasPlace place({QRect(0, 0, 50, 20), QRect(0, 100, 50, 20)});
    QScrollBar* vbar = place.canvas->verticalScrollBar();
    EXPECT_EQ(place.canvas->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(place.canvas->zoom().GetOrigin(), QPoint(0, 0));
    EXPECT_EQ(place.canvas->bounds(), QRect(0, 0, 50, 120));

    // Taller than the window: elements down to y = 400.
    place.elements.AddBox(QRect(0, 380, 50, 20));
    place.canvas->Refresh();
    EXPECT_EQ(place.canvas->bounds(), QRect(0, 0, 50, 400));
    EXPECT_EQ(place.canvas->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    const int step = 15;  // a tenth of the 150-pixel client height
    EXPECT_EQ(vbar->minimum(), 0);
    // The vertical range ends one line step before the content's bottom, not one window height
    // before it: 400 - 15 = 385. The horizontal range is computed differently.
    EXPECT_EQ(vbar->maximum(), 400 - step);

    struct Case {
        const char* name;
        int code;
        int position;
        int originY;
    };
    // The rows run in order on one canvas and each starts from the origin the row before left. The
    // page goes from 15 to 15 + 10 * 15 = 165. Thumb positions are rounded up to a multiple of 15:
    // 52 gives 60 and 200 gives 210. Moving or removing a row changes the expected values after
    // it.
    const std::vector<Case> cases = {
        {"line down", SB_LINEDOWN, 0, 15},
        {"line down", SB_LINEDOWN, 0, 30},
        {"line up", SB_LINEUP, 0, 15},
        {"page down: ten steps", SB_PAGEDOWN, 0, 165},
        {"thumb track rounds up to a step", SB_THUMBTRACK, 52, 60},
        {"thumb position", SB_THUMBPOSITION, 200, 210},
        {"bottom", SB_BOTTOM, 0, 385},
        {"line down past the bottom", SB_LINEDOWN, 0, 400},
        {"line down at the bottom stops short by the first element's height", SB_LINEDOWN, 0, 385},
        {"top", SB_TOP, 0, 0},
        {"line up at the top", SB_LINEUP, 0, 0},
    };
    for (const auto& c : cases) {
        place.canvas->OnVScroll(c.code, c.position);
        EXPECT_EQ(place.canvas->zoom().GetOrigin().y(), c.originY) << c.name;
    }

    // Through the bar itself: an arrow and a thumb drag scroll live.
    vbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(place.canvas->zoom().GetOrigin().y(), 15);
    EXPECT_EQ(vbar->value(), 15);
    // While the slider is down, Qt reports a new slider position as a drag, which takes the thumb
    // track path. 100 is rounded up to 7 * 15 = 105.
    vbar->setSliderDown(true);
    vbar->setSliderPosition(100);
    EXPECT_EQ(place.canvas->zoom().GetOrigin().y(), 105) << "the thumb track scrolls at once";
    vbar->setSliderDown(false);
    EXPECT_EQ(place.canvas->zoom().GetOrigin().y(), 105);

    // A click below an element now scrolled into view hits it in canvas units.
    QTest::mouseClick(place.viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(place.controller.Take(), (Calls{"ElementLDown 1 (10,5)", "ElementLUp 1 (10,5)"}));

    place.canvas->ScrollLines(0);
    EXPECT_EQ(place.canvas->zoom().GetOrigin().y(), 105) << "no lines, no change";
    // Two steps of 15 from 105 give 135. The large negative count below is stopped at 0.
    place.canvas->ScrollLines(2);
    EXPECT_EQ(place.canvas->zoom().GetOrigin().y(), 135);
    place.canvas->ScrollLines(-100);
    EXPECT_EQ(place.canvas->zoom().GetOrigin().y(), 0);

    // The controller's step.
    place.controller.vertStep = 40;
    place.canvas->OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(place.canvas->zoom().GetOrigin().y(), 40);
}

TEST(VisCanvasTest, HorizontalThumbTrackWaitsForTheRelease)
{
    CanvasPlace place({QRect(0, 0, 50, 20), QRect(600, 0, 50, 20)});
    QScrollBar* hbar = place.canvas->horizontalScrollBar();
    EXPECT_EQ(place.canvas->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The content is 650 wide and the window 200. Here the whole window width is taken off, so at
    // the right end the content's edge meets the window's edge.
    EXPECT_EQ(hbar->maximum(), 650 - 200);

    hbar->setSliderDown(true);
    hbar->setSliderPosition(120);
    EXPECT_EQ(place.canvas->zoom().GetOrigin().x(), 0) << "the thumb track does nothing";
    hbar->setSliderDown(false);
    EXPECT_EQ(place.canvas->zoom().GetOrigin().x(), 120) << "the release moves";

    struct Case {
        const char* name;
        int code;
        int originX;
    };
    // These rows also build on each other, starting at 120: a tenth of the width adds 20, a page
    // adds 200, and the next page would reach 540 but is held at 450.
    for (const auto& c : std::vector<Case>{{"line right: a tenth", SB_LINEDOWN, 140},
                                           {"page right: a width", SB_PAGEDOWN, 340},
                                           {"page right, clamped", SB_PAGEDOWN, 450},
                                           {"left end", SB_TOP, 0},
                                           {"right end", SB_BOTTOM, 450}}) {
        place.canvas->OnHScroll(c.code, 0);
        EXPECT_EQ(place.canvas->zoom().GetOrigin().x(), c.originX) << c.name;
    }
}

TEST(VisCanvasTest, ScrollRangesFollowTheContent)
{
    CanvasPlace place({QRect(0, 0, 50, 20), QRect(0, 380, 50, 20)});
    // 100 is rounded up to the step of 15, giving 105 as the starting position for the scaling
    // below.
    place.canvas->OnVScroll(SB_THUMBPOSITION, 100);
    ASSERT_EQ(place.canvas->zoom().GetOrigin().y(), 105);

    // Twice as tall: the position keeps its share of the content.
    place.elements.GetAt(1)->GetShape()->MoveTo(0, 780);
    place.canvas->Refresh();
    EXPECT_EQ(place.canvas->bounds(), QRect(0, 0, 50, 800));
    // The origin is scaled with the content height: 105 * 800 / 400 = 210.
    EXPECT_EQ(place.canvas->zoom().GetOrigin().y(), 210);
    EXPECT_EQ(place.canvas->verticalScrollBar()->value(), 210);
    // The visible line functions count in tenths of the desktop height, not in the window's own
    // scroll step, so the expected value depends on the screen the test runs on.
    const int desktopStep = QGuiApplication::primaryScreen()->geometry().height() / 10;
    EXPECT_EQ(place.canvas->GetFirstVisibleLine(), 210 / desktopStep) << "lines of the desktop's step";

    // Short again: no bar, back at the top.
    place.elements.GetAt(1)->GetShape()->MoveTo(0, 40);
    place.canvas->Refresh();
    EXPECT_EQ(place.canvas->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(place.canvas->zoom().GetOrigin(), QPoint(0, 0));
    EXPECT_EQ(place.canvas->GetFirstVisibleLine(), 0);
    EXPECT_EQ(place.canvas->GetLastVisibleLine(), 0) << "one desktop line of content";

    // As tall as the window less a margin, but starting below the top: the bottom is out of view.
    place.elements.GetAt(0)->GetShape()->MoveTo(0, 20);
    place.elements.GetAt(1)->GetShape()->MoveTo(0, 140);
    place.canvas->Refresh();
    ASSERT_EQ(place.canvas->bounds(), QRect(0, 20, 50, 140));
    EXPECT_EQ(place.canvas->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    place.canvas->OnVScroll(SB_BOTTOM, 0);
    EXPECT_EQ(place.canvas->zoom().GetOrigin().y(), 160 - 15) << "the bottom can be reached";

    // With the array emptied there is nothing to measure: the range is 0 and the bounds become a
    // null rectangle.
    place.elements.RemoveAndDeleteAt(0, 2);
    EXPECT_EQ(place.canvas->UpdateScrollRanges(), 0);
    EXPECT_EQ(place.canvas->bounds(), QRect());
}

TEST(VisCanvasTest, BusyCursorWhileTheEngineRunsUnlessItWaitsForTheShell)
{
    // Answers message boxes with OK instead of showing them, since a modal box would stop the
    // test. The previous handler is kept to be put back at the end.
    const auto previous =
        zolva::ui::setMessageBoxHandler([](const zolva::ui::MessageBoxRequest&) { return zolva::ui::IDOK; });
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("engine.sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "#!/bin/sh\n"
        "while IFS= read -r line; do\n"
        "  case \"$line\" in\n"
        "    'EX pause'*) echo 'ENGINE RUNTOOL 1'; IFS= read -r answer; echo 'ENGINE DONE 0';;\n"
        "    'EX slow'*) IFS= read -r more; echo 'ENGINE DONE 0';;\n"
        "  esac\n"
        "done\n");
    // Closing writes out the buffered text, which has to be in the file before the engine starts
    // it. The execute permission lets it run as a program.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    CanvasPlace place({QRect(10, 10, 30, 30)});
    // Clicks on empty space and reads the cursor afterwards. The click comes first because the
    // test relies on the canvas choosing its cursor when the mouse is used.
    const auto cursorAfterPress = [&] {
        QTest::mouseClick(place.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
        return place.viewport()->cursor().shape();
    };
    EXPECT_EQ(cursorAfterPress(), Qt::ArrowCursor) << "no engine";
    {
        // The canvas is never given this object and has to find out about a running engine by
        // itself. The block ends the engine's life before the last cursor check.
        zolva::engineif::EngineProcess engine;
        engine.setProgram(script);
        engine.setShellArguments({});
        ASSERT_TRUE(engine.start());
        ASSERT_TRUE(engine.runFile(QStringLiteral("slow")));
        ASSERT_TRUE(engine.busy());
        EXPECT_EQ(cursorAfterPress(), Qt::BusyCursor) << "the engine runs a request";
        // Nothing sends the further line that "slow" waits for, so the engine is restarted before
        // the next request.
        engine.restart();
        ASSERT_TRUE(engine.runFile(QStringLiteral("pause")));
        // The RUNTOOL line arrives from another process, so the test has to run the event loop
        // until the flag is set.
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine.runToolFlag() == 1; }));
        EXPECT_EQ(cursorAfterPress(), Qt::ArrowCursor) << "a paused procedure waits for the shell";
        engine.stop(0);
    }
    EXPECT_EQ(cursorAfterPress(), Qt::ArrowCursor);
    zolva::ui::setMessageBoxHandler(previous);
}

TEST(VisCanvasTest, HiddenCanvasMeasuresItsClientAtCreation)
{
    visTestApp();
    RecordingController controller;
    Elements elements;
    elements.AddBox(QRect(0, 0, 50, 150));
    QWidget parent;
    parent.resize(300, 300);
    // Declared after the parent, the controller and the elements, so it is destroyed first. It
    // leaves the parent's child list in time and is not deleted a second time by the parent.
    CVisCanvasWnd canvas(&controller, &elements, DrawElements);
    // The style is 0, so the window is not shown. The bar must already be right here: the content
    // is 150 high in a client of 100, the step is 10 and the range ends at 140.
    canvas.Create(QStringLiteral("hidden"), 7, &parent, 0, QRect(10, 10, 200, 100));
    EXPECT_EQ(canvas.controlId(), 7u);
    EXPECT_EQ(canvas.parentWidget(), &parent);
    EXPECT_EQ(canvas.viewport()->height(), 100);
    EXPECT_EQ(canvas.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(canvas.verticalScrollBar()->maximum(), 150 - 10);
}

TEST(VisCanvasTest, PopupCanvasTakesTheReleaseOfTheButtonThatOpenedIt)
{
    visTestApp();
    RecordingController controller;
    Elements elements;
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    CVisCanvasPopupWnd popup(&controller, &elements, DrawElements);
    ASSERT_TRUE(popup.Create(QStringLiteral("palette"), &owner, WS_VISIBLE, QRect(50, 50, 160, 60)));
    EXPECT_TRUE(popup.isWindow());
    EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(popup.parentWidget(), &owner);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    elements.AddBox(QRect(5, 5, 40, 40));
    popup.Refresh();  // the owner's duty once the array is filled
    EXPECT_EQ(popup.bounds(), QRect(5, 5, 40, 40));

    // Stands for a press that another window received before the popup opened. With LeftDown set,
    // the popup accepts a release whose press it never saw. That release uses the state up, so the
    // second one is ignored.
    popup.SetMouseState(LeftDown);
    QTest::mouseRelease(popup.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(controller.Take(), (Calls{"ElementLUp 0 (20,20)"}));
    EXPECT_EQ(controller.lastWnd, &popup);
    QTest::mouseRelease(popup.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(controller.Take().empty()) << "a release without a press in the canvas reports nothing";
}

TEST(VisCanvasTest, LineStepOfALowWindowIsAtLeastOne)
{
    // Client height 8: a tenth is 0, which made every scroll divide by zero.
    CanvasPlace place({QRect(0, 0, 50, 5), QRect(0, 100, 50, 5)}, DrawElements, QSize(200, 8));
    // The numbers below hold only for this height. With a step of 1 the range ends at 104 and a
    // thumb position of 50 needs no rounding.
    ASSERT_EQ(place.viewport()->height(), 8);
    EXPECT_EQ(place.canvas->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(place.canvas->verticalScrollBar()->maximum(), 105 - 1);
    place.canvas->OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(place.canvas->zoom().GetOrigin().y(), 1);
    place.canvas->OnVScroll(SB_THUMBTRACK, 50);
    EXPECT_EQ(place.canvas->zoom().GetOrigin().y(), 50);
}

TEST(VisCanvasTest, DropsAndInsertIndexes)
{
    CanvasPlace place({QRect(10, 10, 32, 32), QRect(60, 10, 32, 32)});
    EXPECT_EQ(place.canvas->DropAt(2, nullptr, 0, QPoint(70, 20)), 7);
    // The canvas itself answers 0 here and the controller is not called.
    EXPECT_EQ(place.canvas->DropAt(2, nullptr, 0, QPoint(150, 120)), 0);
    EXPECT_EQ(place.controller.Take(), (Calls{"Drop 2 1 (70,20)"})) << "a miss asks nobody";

    struct Case {
        const char* name;
        QPoint point;
        int index;
        QPoint after;
    };
    // A point that hits nothing is tried again moved left by the given offset of 16: 100 becomes
    // 84, inside the second box, and 50 becomes 34, inside the first. From 180 this still misses,
    // so the last element is taken and the point is set inside it, at (60 + 16, 10 + 1).
    const std::vector<Case> cases = {
        {"on the second", {70, 20}, 1, {70, 20}},
        {"right of the second, within half an icon", {100, 20}, 1, {84, 20}},
        {"between the two", {50, 20}, 0, {34, 20}},
        {"far right: the last element", {180, 100}, 1, {76, 11}},
    };
    for (const auto& c : cases) {
        // The function writes the adjusted point back through its argument, so it gets a copy of
        // the constant case.
        QPoint point = c.point;
        EXPECT_EQ(place.canvas->InsertIndexFromPoint(point, QSize(16, 0)), c.index) << c.name;
        EXPECT_EQ(point, c.after) << c.name;
    }

    CanvasPlace empty({});
    QPoint point(5, 5);
    EXPECT_EQ(empty.canvas->InsertIndexFromPoint(point, QSize(16, 0)), 0);
    // Unlike a miss among existing elements, a drop on an empty canvas does reach the controller,
    // so a first element can be dropped in.
    EXPECT_EQ(empty.canvas->DropAt(4, nullptr, 0, QPoint(5, 5)), 7);
    EXPECT_EQ(empty.controller.Take(), (Calls{"Drop 4 0 (5,5)"})) << "an empty canvas drops at 0";
}

// A canvas that answers its own kind, as the palettes and toolbars do.
class PaletteCanvas : public CVisCanvasWnd {
public:
    using CVisCanvasWnd::CVisCanvasWnd;
    // Any nonzero value would do to tell this canvas from a plain widget, for which QueryViewKind
    // gives 0.
    int GetCanvasKind() const override { return 5; }
};

TEST(VisCanvasTest, KindKeysCommandsAndClose)
{
    visTestApp();
    RecordingController controller;
    Elements elements;
    elements.AddBox(QRect(0, 0, 20, 20));
    PaletteCanvas palette(&controller, &elements, DrawElements);
    palette.Create(QStringLiteral("palette"), 1, nullptr, WS_VISIBLE, QRect(10, 10, 120, 80));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    QWidget plain;
    // The viewport is the widget that lies under the mouse, so asking it must give the same kind
    // as asking the canvas.
    EXPECT_EQ(QueryViewKind(palette.viewport()), 5);
    EXPECT_EQ(QueryViewKind(&palette), 5);
    EXPECT_EQ(QueryViewKind(&plain), 0);
    EXPECT_EQ(QueryViewKind(nullptr), 0);
    EXPECT_EQ(CanvasAt(palette.viewport()->mapToGlobal(QPoint(5, 5))), &palette);

    palette.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&palette));
    // Recording of focus starts only after the window is active, so the focus change from the
    // activation itself stays out of the list.
    controller.Take();
    controller.recordFocus = true;
    palette.clearFocus();
    palette.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.calls.empty(); }));
    EXPECT_EQ(controller.Take(), (Calls{"InputLost", "InputGained"}));
    QTest::keyClick(&palette, Qt::Key_A);
    QTest::keyClick(&palette, Qt::Key_Return);
    // The key slots get the key code and OnChar the character: the A key without Shift is 65 down
    // and up, but character 97. Return is 13 in both.
    EXPECT_EQ(controller.Take(), (Calls{"KeyDown 65", "Char 97", "KeyUp 65", "KeyDown 13", "Char 13", "KeyUp 13"}));
    EXPECT_TRUE(palette.onCommand(20488));
    EXPECT_FALSE(palette.onCommand(20481));
    // Closing only calls the controller's OnClose, and this controller just records it, so the
    // palette stays open and can still lose the focus below.
    palette.close();
    EXPECT_EQ(controller.Take(), (Calls{"Command 20488", "Command 20481", "Close"}));
    QLineEdit other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.calls.empty(); }));
    EXPECT_EQ(controller.Take(), (Calls{"InputLost"}));
    EXPECT_TRUE(palette.isVisible()) << "closing is the controller's business";
}

TEST(VisCanvasTest, ControllerPaintsWhenTheStyleSaysSo)
{
    CanvasPlace place({QRect(0, 0, 20, 20)}, ControllerPaints);
    place.canvas->Refresh();
    // Painting happens later, in the event loop, so the test waits for it. Only the first call is
    // checked, because further paints may follow.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !place.controller.calls.empty(); }));
    EXPECT_EQ(place.controller.calls.front(), "Paint");
}

TEST(VisCanvasTest, MdiCanvasHandsItsWindowToTheControllerAndFindsMenus)
{
    visTestApp();
    QMainWindow frame;
    auto* area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    QMenu* file = frame.menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* options = frame.menuBar()->addMenu(QStringLiteral("&Options for the canvas"));
    frame.resize(500, 400);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    RecordingController controller;
    Elements elements;
    // The box ends at y = 190. It would fit into the 200 pixels of the whole window but not into
    // the client area once title and borders are taken off, so the bar shows which height was
    // measured.
    elements.AddBox(QRect(10, 10, 30, 180));
    auto* canvas = new CVisCanvasMDIWnd(&controller, &elements, DrawElements);
    ASSERT_TRUE(canvas->Create(QStringLiteral("Task Viewer"), area, 20501, QRect(0, 0, 300, 200)));
    EXPECT_EQ(canvas->iconId(), 20501u);
    const QSize clientAtCreation = canvas->canvasView()->viewport()->size();
    EXPECT_LT(clientAtCreation.height(), 190) << "the frame's title and borders are already off";
    EXPECT_EQ(canvas->canvasView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn)
        << "content taller than the window at creation";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas->canvasView()));
    // Showing the window must not change the size measured at creation, otherwise the scroll
    // ranges computed then would be wrong.
    EXPECT_EQ(canvas->canvasView()->viewport()->size(), clientAtCreation);

    QTest::mouseClick(canvas->canvasView()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(controller.Take(), (Calls{"ElementLDown 0 (20,20)", "ElementLUp 0 (20,20)"}));
    // The controller gets the MDI window, not the inner view that received the mouse event.
    // FromWidget leads from the viewport to the same object.
    EXPECT_EQ(controller.lastWnd, canvas);
    EXPECT_EQ(CVisCanvas::FromWidget(canvas->canvasView()->viewport()), canvas);

    // Upper and lower case are treated alike, but the ampersand is part of the compared text.
    EXPECT_EQ(canvas->FindSubMenu(nullptr, QStringLiteral("&FILE")), file);
    // This text has 16 characters and the menu title goes on, so the first 18 differ. The text in
    // the next check has exactly 18 and matches, although the title is longer.
    EXPECT_EQ(canvas->FindSubMenu(nullptr, QStringLiteral("&Options for the")), nullptr)
        << "18 characters are compared";
    EXPECT_EQ(canvas->FindSubMenu(nullptr, QStringLiteral("&options for the c")), options);
    EXPECT_EQ(canvas->FindSubMenu(nullptr, QStringLiteral("File")), nullptr) << "the marker counts";

    canvas->close();
    EXPECT_EQ(controller.Take(), (Calls{"Close"}));
    // Closing did not destroy the canvas. The controller and the elements are destroyed before the
    // frame, so the canvas is deleted here, while both still exist, and not left to its parent.
    delete canvas;
}

}  // namespace
