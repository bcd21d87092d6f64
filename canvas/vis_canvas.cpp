// The element canvas: painting, hit tests, presses, drags, scrolling and drops.
#include "canvas/vis_canvas.h"

#include "canvas/vis_controller.h"
#include "canvas/vis_element.h"
#include "canvas/vis_element_array.h"
#include "canvas/vis_shapes.h"

#include "platform/engineif/czolva.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace zolva::canvas {

using namespace viscanvas;

namespace {

// One value for the whole program, shared by DragThresholds and SetDragThresholds. An empty
// optional means that no thresholds have been asked for or set yet.
std::optional<QSize>& dragThresholds()
{
    static std::optional<QSize> thresholds;
    return thresholds;
}

// Integer division rounding toward minus and plus infinity.
int FloorDiv(int a, int b)
{
    // C++ division cuts toward zero, so the quotient is one too high when there is a remainder and
    // the signs differ: -7 / 2 gives -3, and the result is -4. Exact divisions and equal signs
    // need no correction. b must not be 0.
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The mirror case: cutting toward zero is one too low when there is a remainder and the signs
// agree. 7 / 2 gives 3 and becomes 4, while -7 / 2 stays at -3. Callers pass a step from
// GetLineStep, which is at least 1.
int CeilDiv(int a, int b)
{
    const int q = a / b;
    return (a % b != 0 && (a < 0) == (b < 0)) ? q + 1 : q;
}

// UpdatePageLines and ScrollLines use only the height, as the base of a line step. The fixed size
// keeps that height above 0 when there is no screen.
QRect DesktopRect()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return QRect(0, 0, 640, 480);
}

// Folds Qt's button and modifier sets into the single flag word the controller callbacks take.
// MouseMove reads the same bits back to decide whether a drag may go on.
unsigned MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= ui::MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= ui::MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= ui::MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= ui::MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= ui::MK_CONTROL;
    return flags;
}

// The virtual-key code of a key, 0 for keys the controllers never see.
unsigned VirtualKeyOf(int key)
{
    // Qt numbers letters, digits and function keys without gaps, so the distance from the first
    // key is enough: Key_C is 'A' + 2 = 67, and Key_F12 is 0x70 + 11 = 0x7B.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return unsigned('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return unsigned('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return unsigned(0x70 + (key - Qt::Key_F1));
    switch (key) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Key_Backtab, a key of its own; both give 9 here, so the
        // controller sees one Tab key.
        case Qt::Key_Backtab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
            return 18;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        default:
            return 0;
    }
}

}  // namespace

// ---- CVisCanvas

CVisCanvas::CVisCanvas(CVisController* controller, CVisElementArray* elements, unsigned styleFlags)
    : controller_(controller),
      style_(static_cast<std::uint16_t>(styleFlags)),
      zoom_(1000, 0, 0),
      elements_(elements)
{
}

// Clearing the back pointer turns the view's remaining event handlers into no-ops, since they test
// canvas_ before they use it. The view itself is not deleted here.
CVisCanvas::~CVisCanvas()
{
    // The MDI canvas's view outlives this part of the object by a moment.
    if (view_ != nullptr)
        view_->canvas_ = nullptr;
}

// Ties both directions at once: the canvas repaints and scrolls through view_, and the view sends
// its events to canvas_. The window is what controller callbacks receive; it is the view itself
// except in the MDI variant. The view must not be null.
void CVisCanvas::AttachView(CVisCanvasView* view, QWidget* window)
{
    view_ = view;
    window_ = window;
    view_->canvas_ = this;
}

// Worked out at the first call and kept from then on. A double-click distance of 5 gives 10 by 10,
// and MouseMove starts a drag only when the pointer has gone further than that along one axis.
QSize CVisCanvas::DragThresholds()
{
    auto& thresholds = dragThresholds();
    if (!thresholds) {
        const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        thresholds = QSize(2 * distance, 2 * distance);
    }
    return *thresholds;
}

// Holds for every canvas. Called before the first DragThresholds, it also keeps the style hint
// from being read at all.
void CVisCanvas::SetDragThresholds(QSize thresholds)
{
    dragThresholds() = thresholds;
}

// A missing array counts as empty. The loops rely on this, because ShapeAt uses elements_ without
// testing it.
int CVisCanvas::ElementCount() const
{
    return elements_ != nullptr ? elements_->GetSize() : 0;
}

// The index must lie below ElementCount. A null answer means an empty slot or an element without a
// shape, so callers test it before use.
CVisShape* CVisCanvas::ShapeAt(int index) const
{
    const CVisElement* element = elements_->GetAt(index);
    return element != nullptr ? element->GetShape() : nullptr;
}

// Takes a point in canvas units, so window points go through zoom_ first. Where elements overlap,
// the lowest index wins, whatever the drawing order; -1 means that no shape was hit.
int CVisCanvas::FirstHit(QPoint canvasPoint) const
{
    const int count = ElementCount();
    for (int i = 0; i < count; ++i) {
        const CVisShape* shape = ShapeAt(i);
        if (shape != nullptr && shape->HitTest(canvasPoint))
            return i;
    }
    return -1;
}

// Only queues a repaint; Qt merges several requests into one paint event, so calling this
// repeatedly in one handler costs little.
void CVisCanvas::Invalidate()
{
    if (view_ != nullptr)
        view_->viewport()->update();
}

// The call to make after elements were added, moved or removed: the ranges may move the origin,
// and the repaint then shows the result.
void CVisCanvas::Refresh()
{
    UpdateScrollRanges();
    Invalidate();
}

// Changes the scale and repaints, but leaves the scroll ranges as they are; they follow at the
// next UpdateScrollRanges or Refresh.
void CVisCanvas::SetZoom(int percent)
{
    zoom_.SetPercent(percent);
    Invalidate();
}

int CVisCanvas::GetZoom() const
{
    return zoom_.GetPercent();
}

// QueryViewKind also answers 0 for a widget outside any canvas, so 0 alone does not prove that
// there is a canvas.
int CVisCanvas::GetCanvasKind() const
{
    return 0;
}

// True only when the controller answers non-zero; without a controller the command counts as not
// handled.
bool CVisCanvas::onCommand(int id)
{
    return controller_ != nullptr && controller_->OnCommand(window_, static_cast<std::uintptr_t>(id), 0) != 0;
}

int CVisCanvas::ElementFromPoint(QPoint point) const
{
    return FirstHit(zoom_.UnscalePoint(point));
}

// The height of one scroll line within rect. The controller is asked only when there are elements;
// a refusal, a step of 0 or a step taller than rect falls back to a tenth of the height. With a
// height of 300, a controller step of 20 stays 20, while 400 becomes 30.
int CVisCanvas::GetLineStep(const QRect& rect) const
{
    const int height = rect.height();
    int step = 0;
    if (controller_ != nullptr && ElementCount() > 0 && controller_->GetVertLineStep(&step) == 0)
        step = height / 10;
    if (step == 0)
        step = height / 10;
    if (step > height)
        step = height / 10;
    // Under 10 units high a tenth is 0, which would stall scrolling and divide by zero.
    return std::max(step, 1);
}

void CVisCanvas::UpdatePageLines()
{
    const int step = GetLineStep(DesktopRect());
    const int total = CeilDiv(std::max(bounds_.height(), 0), step);
    firstVisibleLine_ = FloorDiv(zoom_.GetOrigin().y(), step);
    const int clientHeight = view_ != nullptr ? view_->viewport()->height() : 0;
    const int t = std::max(clientHeight + 1 - step, 0);
    lastVisibleLine_ = t / step + firstVisibleLine_;
    if (lastVisibleLine_ >= total)
        lastVisibleLine_ = total - 1;
}

// The busy cursor appears while the engine's busy flag is set, except when its run-tool flag is 1.
// The flags are read anew at each call, so the cursor changes only when a press, a move or a
// controller paint comes by.
void CVisCanvas::UpdateCursor()
{
    if (view_ == nullptr)
        return;
    zolva::engineif::CZOLVA engine;
    if (engine.GETBUSYFLAG() != 0 && engine.GETRUNTOOLFLAG() != 1)
        view_->viewport()->setCursor(Qt::BusyCursor);
    else
        view_->viewport()->setCursor(Qt::ArrowCursor);
}

// Moves only the bar; the origin is the caller's business. The bar clamps the value to its range,
// so a new range has to be set before the thumb.
void CVisCanvas::SetVertThumb(int position)
{
    if (view_ == nullptr)
        return;
    // setValue moves the thumb without triggering a scroll action of its own.
    view_->verticalScrollBar()->setValue(position);
}

void CVisCanvas::SetHorzThumb(int position)
{
    if (view_ == nullptr)
        return;
    // setValue moves the thumb without triggering a scroll action of its own.
    view_->horizontalScrollBar()->setValue(position);
}

// Needs AttachView to have run, as window_ and view_ are used untested. It comes before
// UpdateScrollRanges, which would otherwise measure a viewport of the wrong size.
void CVisCanvas::SettleClientArea()
{
    // Qt lays a hidden or just-added window out later; the scroll ranges need the client size
    // the window will have, as the window system gives it at creation.
    QCoreApplication::sendPostedEvents(window_, QEvent::LayoutRequest);
    if (QLayout* layout = window_->layout())
        layout->activate();
    // Qt holds back the resize event of a widget that is not shown yet. Sending it by hand makes
    // the scroll area lay out its viewport now.
    if (view_->testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent resize(view_->size(), QSize());
        QCoreApplication::sendEvent(view_, &resize);
    }
}

// Recomputes bounds_ from the shapes, then settles each direction by itself: content that fits
// hides the bar and goes back to 0, other content gets a range and a visible bar. The answer is
// the element count, also when nothing could be updated.
int CVisCanvas::UpdateScrollRanges()
{
    const int count = ElementCount();
    if (updatingRanges_ || view_ == nullptr)
        return count;
    // Switching a bar on or off can resize the viewport, and a call made during that returns at
    // once. The flag is reset at the end only, so any new early return after this line has to
    // reset it too.
    updatingRanges_ = true;

    // Read before bounds_ is replaced, because the old bottom is the base for rescaling the
    // position below.
    const int oldBottom = RectBottomEdge(bounds_);
    QRect bounds;
    // The first rectangle is taken as it stands, so the bounds start from it instead of from a
    // union with an empty one.
    for (int i = 0; i < count; ++i) {
        const CVisShape* shape = ShapeAt(i);
        if (shape != nullptr)
            bounds = i == 0 ? shape->GetRect() : RectUnion(bounds, shape->GetRect());
    }
    bounds_ = count > 0 ? bounds : QRect();

    const QPoint origin = zoom_.GetOrigin();
    // The viewport is measured in pixels and bounds_ in canvas units; the window is converted so
    // that the two can be compared at any zoom.
    const QRect client = zoom_.UnscaleRect(QRect(origin, view_->viewport()->size()));
    const int step = GetLineStep(client);
    const int top = bounds_.y(), bottom = RectBottomEdge(bounds_);
    const int left = bounds_.x(), right = RectRightEdge(bounds_);

    // The content fits when it lies wholly in the window scrolled to 0, which is where a fitting
    // canvas goes; comparing only the sizes cut off content lying below the top or right of the
    // left edge, with no bar to reach it.
    const bool fitsDown = top >= 0 && bottom <= client.height();
    const bool fitsAcross = left >= 0 && right <= client.width();

    QScrollBar* vbar = view_->verticalScrollBar();
    int vpos = origin.y();
    if (fitsDown) {
        vpos = 0;
        SetVertThumb(0);
        zoom_.SetOrigin(QPoint(origin.x(), 0));
        view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        // Keeps the same relative place when the content changes height: an origin of 400 with the
        // bottom going from 1000 to 500 becomes 200. A position at or past the new bottom goes one
        // step above it. An old bottom of 0 offers no ratio, so the position is kept.
        if (oldBottom != 0) {
            vpos = win::MulDiv(vpos, bottom, oldBottom);
            if (vpos >= bottom)
                vpos = bottom - step;
        }
        // The range ends one step above the bottom, so the last line can be scrolled up to the top
        // of the window: bottom 500 with step 20 gives 480.
        vbar->setRange(top, bottom - step);
        vbar->setSingleStep(step);
        vbar->setPageStep(std::max(client.height(), 1));
        view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        SetVertThumb(vpos);
        // A rescaled position becomes the origin too, so the window shows what the thumb says.
        if (oldBottom != 0)
            zoom_.SetOrigin(QPoint(zoom_.GetOrigin().x(), vpos));
    }

    QScrollBar* hbar = view_->horizontalScrollBar();
    if (fitsAcross) {
        horzPosition_ = 0;
        // By now vpos is the y the vertical part settled on, so writing both coordinates resets x
        // without losing it.
        zoom_.SetOrigin(QPoint(0, vpos));
        SetHorzThumb(0);
        view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        // Unlike the vertical range, this one stops when the right edge of the content meets the
        // window's: content from 0 to 1000 in a window 300 wide scrolls from 0 to 700.
        hbar->setRange(left, right - client.width());
        hbar->setSingleStep(std::max(client.width() / 10, 1));
        hbar->setPageStep(std::max(client.width(), 1));
        view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        SetHorzThumb(zoom_.GetOrigin().x());
    }

    // Comes last because it reads the bounds and the origin settled above.
    UpdatePageLines();
    updatingRanges_ = false;
    return count;
}

// Turns a scroll code into a new origin, keeps it within the content, then updates the lines, the
// thumb and the picture. The position matters for the two thumb codes only. The bars, the wheel
// and the release of the slider all come through here.
void CVisCanvas::OnVScroll(int code, int position)
{
    if (view_ == nullptr)
        return;
    const QPoint origin = zoom_.GetOrigin();
    int y = origin.y();
    const QRect client = view_->viewport()->rect();
    const int step = GetLineStep(client);
    const int count = ElementCount();
    const CVisShape* first = count > 0 ? ShapeAt(0) : nullptr;
    const int firstHeight = first != nullptr ? first->GetRect().height() : 0;
    // Aligns the start to a whole line, so that a position between lines does not carry on: with a
    // step of 20, 47 counts as 40 and one line down leads to 60. Elements taller than the step are
    // scrolled from where they are.
    if (count == 0 || step >= firstHeight)
        y = FloorDiv(y, step) * step;

    const int top = bounds_.y(), bottom = RectBottomEdge(bounds_);
    int next = 0;
    switch (code) {
        case SB_LINEUP:
            next = y - step;
            break;
        case SB_LINEDOWN:
            next = y + step;
            break;
        case SB_PAGEUP:
            // A page is rounded up to whole lines: a height of 105 with a step of 20 moves by 6
            // lines, or 120.
            next = y - CeilDiv(client.height(), step) * step;
            break;
        case SB_PAGEDOWN:
            next = y + CeilDiv(client.height(), step) * step;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The thumb is rounded up to a line too, so 45 with a step of 20 lands on 60.
            next = CeilDiv(position, step) * step;
            break;
        case SB_TOP:
            next = top;
            break;
        case SB_BOTTOM:
            next = bottom - step;
            break;
        // Ends a scroll without moving the origin; the bar goes away if the whole content lies
        // inside the window.
        case SB_ENDSCROLL:
            if (top >= client.top() && bottom <= RectBottomEdge(client))
                view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            return;
        default:
            break;
    }
    // Past the bottom, the position goes back by the step or the first element's height, whichever
    // is smaller, so some content stays in view: bottom 500 and step 20 turn 510 into 480.
    if (next < top) {
        next = top;
    } else if (next > bottom) {
        const int s = count > 0 ? std::min(step, firstHeight) : step;
        next = bottom - s;
    }
    if (next == y)
        return;
    // The origin is set first, since UpdatePageLines derives the visible lines from it.
    zoom_.SetOrigin(QPoint(origin.x(), next));
    UpdatePageLines();
    SetVertThumb(next);
    Invalidate();
}

// The horizontal counterpart, without alignment to lines: positions are used as they come, and a
// page is the full window width.
void CVisCanvas::OnHScroll(int code, int position)
{
    if (view_ == nullptr)
        return;
    const QPoint origin = zoom_.GetOrigin();
    const int x = origin.x();
    const int width = view_->viewport()->width();
    int step = 0;
    if (controller_ == nullptr || controller_->GetHorzLineStep(&step) == 0)
        step = width / 10;
    step = std::max(step, 1);  // as the vertical step: never 0
    int next = x;
    switch (code) {
        case SB_LINEUP:
            next = x - step;
            break;
        case SB_LINEDOWN:
            next = x + step;
            break;
        case SB_PAGEUP:
            next = x - width;
            break;
        case SB_PAGEDOWN:
            next = x + width;
            break;
        case SB_THUMBPOSITION:
            next = position;
            break;
        case SB_THUMBTRACK:
            // A thumb being dragged is only noted, and the picture stays still. The move itself
            // comes with SB_THUMBPOSITION, which onSliderReleased sends when the button goes up.
            horzPosition_ = position;
            return;
        case SB_TOP:
            next = bounds_.x();
            break;
        case SB_BOTTOM:
            // Beyond the allowed end on purpose: the limit below brings it back by the window's
            // width, so a right edge of 1000 and a width of 300 end at 700.
            next = RectRightEdge(bounds_);
            break;
        case SB_ENDSCROLL:
            return;
        default:
            break;
    }
    const int rightmost = RectRightEdge(bounds_) - width;
    if (next > rightmost)
        next = rightmost;
    else if (next < bounds_.x())
        next = bounds_.x();
    zoom_.SetOrigin(QPoint(next, origin.y()));
    SetHorzThumb(next);
    Invalidate();
}

// Scrolls by n lines, down for a positive n. The result is held between the top and the bottom of
// bounds_; when the origin does not change, nothing is repainted.
void CVisCanvas::ScrollLines(int n)
{
    if (n == 0 || view_ == nullptr)
        return;
    const QRect desktop = DesktopRect();
    int step = GetLineStep(desktop);
    // A step equal to a tenth of the desktop is taken as the fallback of GetLineStep, not as a
    // step of the controller, and the window's height is used instead. On a desktop 1080 high that
    // is 108, replaced by 30 in a viewport 300 high when no controller step applies; a controller
    // step of 20 is kept.
    if (step == std::max(desktop.height() / 10, 1))
        step = GetLineStep(view_->viewport()->rect());
    const QPoint origin = zoom_.GetOrigin();
    // std::clamp needs an upper limit not below the lower one, which the inner maximum guarantees.
    const int next = std::clamp(origin.y() + n * step, bounds_.y(), std::max(bounds_.y(), RectBottomEdge(bounds_)));
    if (next == origin.y())
        return;
    zoom_.SetOrigin(QPoint(origin.x(), next));
    UpdatePageLines();
    SetVertThumb(next);
    Invalidate();
}

// An empty canvas accepts a drop anywhere and reports index 0. Once there are elements, a drop
// beside them answers 0 without asking the controller. The controller gets the point in canvas
// units.
int CVisCanvas::DropAt(int kind, void* data, unsigned nFlags, QPoint point)
{
    const QPoint canvasPoint = zoom_.UnscalePoint(point);
    if (controller_ == nullptr)
        return 0;
    if (ElementCount() == 0)
        return controller_->OnDrop(kind, data, nFlags, canvasPoint, 0);
    const int hit = FirstHit(canvasPoint);
    return hit >= 0 ? controller_->OnDrop(kind, data, nFlags, canvasPoint, hit) : 0;
}

// Finds the element at which to insert, in three tries: the point itself, the point moved back by
// offset, and last a probe inside the final element. The point is both input and output, and an
// empty canvas answers 0.
int CVisCanvas::InsertIndexFromPoint(QPoint& point, QSize offset) const
{
    zoom_.UnscalePointInPlace(point);
    const int count = ElementCount();
    if (count == 0)
        return 0;
    int hit = FirstHit(point);
    if (hit < 0) {
        point -= QPoint(offset.width(), offset.height());
        hit = FirstHit(point);
    }
    // The caller gets back the point that actually hit, which may be the shifted one, in window
    // coordinates again.
    if (hit >= 0) {
        zoom_.ScalePointInPlace(point);
        return hit;
    }
    const int last = count - 1;
    const CVisShape* shape = ShapeAt(last);
    if (shape == nullptr)
        return -1;
    // The probe sits in the middle of the last element, one unit below its top: a rectangle at
    // (10, 100) that is 80 wide gives (50, 101). So a point beside all elements still leads to the
    // last one, unless its shape does not contain the probe.
    const QRect r = shape->GetRect();
    point = r.topLeft() + QPoint(r.width() / 2, 1);
    return shape->HitTest(point) ? last : -1;
}

// The style picks one of three ways, tested in this order: the controller paints everything, each
// element draws itself, or neighbours draw themselves as linked pairs. With none of the bits set,
// nothing is drawn.
void CVisCanvas::Paint(QPainter& painter, const QRegion& region)
{
    // The controller gets the painter before the zoom is applied, and also when the canvas has no
    // elements.
    if (style_.IsSet(ControllerPaints)) {
        if (controller_ != nullptr)
            controller_->OnPaint(window_, &painter);
        UpdateCursor();
        return;
    }
    const int count = ElementCount();
    if (count == 0)
        return;
    // Has to come before the transform is read below, since the visibility test maps canvas
    // rectangles to viewport pixels with it.
    zoom_.Apply(&painter);
    // The device context's defaults: a one-pixel black pen and a white brush.
    QPen pen(Qt::black);
    // A cosmetic pen stays one pixel wide at every zoom.
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::white);
    const QTransform transform = painter.worldTransform();
    // Skips shapes outside the area to repaint. The mapped rectangle is rounded outward and
    // widened by a pixel on each side, so outlines on the edge are not left out: at 1:1, a 20 by
    // 20 shape at (10, 10) is tested as 22 by 22 at (9, 9).
    const auto visible = [&](const QRect& rect) {
        return region.intersects(transform.mapRect(QRectF(rect)).toAlignedRect().adjusted(-1, -1, 1, 1));
    };
    if (style_.IsSet(DrawElements)) {
        for (int i = 0; i < count; ++i) {
            const CVisShape* shape = ShapeAt(i);
            if (shape != nullptr && visible(shape->GetRect()))
                shape->Draw(&painter);
        }
    } else if (style_.IsSet(DrawChain)) {
        // A lone element is drawn too; only pairs would leave it out.
        if (count == 1) {
            if (const CVisShape* shape = ShapeAt(0))
                shape->Draw(&painter);
            return;
        }
        // Three elements give the pairs 0-1 and 1-2. The test uses the union of both rectangles,
        // because what joins them may cross the area to repaint while neither end does.
        for (int i = 0; i + 1 < count; ++i) {
            const CVisShape* shape = ShapeAt(i);
            const CVisShape* next = ShapeAt(i + 1);
            if (shape != nullptr && next != nullptr && visible(RectUnion(next->GetRect(), shape->GetRect())))
                shape->DrawLinked(&painter, next);
        }
    }
}

// Starts the press that LButtonUp and MouseMove continue. The press point stays in window
// coordinates, as MouseMove measures the drag distance in pixels.
void CVisCanvas::LButtonDown(unsigned flags, QPoint point)
{
    pressPoint_ = point;
    state_.Set(LeftDown);
    // Drops what an earlier press left behind, so an old drag cannot run on into this one.
    state_.Clear(PressedOnElement | Dragging);
    UpdateCursor();
    const int hit = FirstHit(zoom_.UnscalePoint(point));
    if (hit >= 0) {
        state_.Set(PressedOnElement);
        // The two indices part ways later: pressedElement_ stays with the press and names the
        // dragged element, while lastElement_ follows the release and serves the double click.
        lastElement_ = pressedElement_ = hit;
        if (controller_ != nullptr)
            controller_->OnElementLButtonDown(window_, flags, point, hit);
        return;
    }
    if (controller_ != nullptr)
        controller_->OnLButtonDown(window_, flags, point);
}

// A release without a press seen here is ignored. That includes the second release of a double
// click, because Qt sends the double click in place of the second press and LeftDown is not set by
// it.
void CVisCanvas::LButtonUp(unsigned flags, QPoint point)
{
    if (!state_.IsSet(LeftDown))
        return;
    state_.Clear(LeftDown);
    const QPoint canvasPoint = zoom_.UnscalePoint(point);
    // Decided anew at the place of the release, so the flag tells a following double click where
    // the first click ended.
    state_.Clear(PressedOnElement);
    const int hit = FirstHit(canvasPoint);
    if (hit >= 0) {
        state_.Set(PressedOnElement);
        lastElement_ = hit;
        if (controller_ != nullptr)
            controller_->OnElementLButtonUp(window_, flags, point, hit);
    } else if (controller_ != nullptr) {
        controller_->OnLButtonUp(window_, flags, canvasPoint);
    }
    // The drag ends after the release has been reported, with the element it began on and not the
    // one under the pointer. The flag is cleared before the controller is called.
    if (state_.IsSet(Dragging)) {
        state_.Clear(Dragging);
        if (controller_ != nullptr)
            controller_->OnEndDrag(window_, flags, point, pressedElement_);
    }
}

// Does no hit test of its own; it relies on the flag and the index left by the release of the
// first click.
void CVisCanvas::LButtonDblClk(unsigned flags, QPoint point)
{
    if (controller_ == nullptr)
        return;
    if (state_.IsSet(PressedOnElement))
        controller_->OnElementLButtonDblClk(window_, flags, point, lastElement_);
    else
        controller_->OnLButtonDblClk(window_, flags, point);
}

// Keeps its own flags and index, so a right press does not disturb a left press or drag in
// progress.
void CVisCanvas::RButtonDown(unsigned flags, QPoint point)
{
    const QPoint canvasPoint = zoom_.UnscalePoint(point);
    state_.Clear(RightOnElement);
    state_.Set(RightDown);
    const int hit = FirstHit(canvasPoint);
    if (hit >= 0) {
        state_.Set(RightOnElement);
        rightElement_ = hit;
        if (controller_ != nullptr)
            controller_->OnElementRButtonDown(window_, flags, point, hit);
        return;
    }
    if (controller_ != nullptr)
        controller_->OnRButtonDown(window_, flags, point);
}

// Reports the element of the press, even if the pointer has moved off it since; the left button
// tests the place of the release instead. RightOnElement stays set for a double click to read.
void CVisCanvas::RButtonUp(unsigned flags, QPoint point)
{
    if (!state_.IsSet(RightDown))
        return;
    if (controller_ != nullptr) {
        if (state_.IsSet(RightOnElement))
            controller_->OnElementRButtonUp(window_, flags, point, rightElement_);
        else
            controller_->OnRButtonUp(window_, flags, point);
    }
    state_.Clear(RightDown);
}

void CVisCanvas::RButtonDblClk(unsigned flags, QPoint point)
{
    if (controller_ == nullptr)
        return;
    if (state_.IsSet(RightOnElement))
        controller_->OnElementRButtonDblClk(window_, flags, point, rightElement_);
    else
        controller_->OnRButtonDblClk(window_, flags, point);
}

// Reports the move to every element under the pointer, overlapping ones included, and to the
// canvas itself only when there is none. After that it starts or continues a drag.
void CVisCanvas::MouseMove(unsigned flags, QPoint point)
{
    const QPoint canvasPoint = zoom_.UnscalePoint(point);
    bool anyHit = false;
    const int count = ElementCount();
    for (int i = 0; i < count; ++i) {
        const CVisShape* shape = ShapeAt(i);
        if (shape != nullptr && shape->HitTest(canvasPoint)) {
            anyHit = true;
            if (controller_ != nullptr)
                controller_->OnElementMouseMove(window_, flags, point, i);
        }
    }
    if (!anyHit && controller_ != nullptr)
        controller_->OnMouseMove(window_, flags, point);

    // A drag needs the left button down, Shift up and a press that began on this canvas.
    if ((flags & (ui::MK_LBUTTON | ui::MK_SHIFT)) == ui::MK_LBUTTON && state_.IsSet(LeftDown)) {
        if (!state_.IsSet(Dragging) && state_.IsSet(PressedOnElement)) {
            const QSize thresholds = DragThresholds();
            const int dx = point.x() - pressPoint_.x(), dy = point.y() - pressPoint_.y();
            // The distance has to exceed the threshold: with 10, a move of 10 pixels is still a
            // click and 11 starts the drag. OnBeginDrag gets the point of the press; OnDragOver
            // starts with the next move.
            if (std::abs(dx) > thresholds.width() || std::abs(dy) > thresholds.height()) {
                state_.Set(Dragging);
                if (controller_ != nullptr)
                    controller_->OnBeginDrag(window_, flags, pressPoint_, pressedElement_);
                return;
            }
        } else if (state_.IsSet(Dragging)) {
            if (controller_ != nullptr)
                controller_->OnDragOver(window_, flags, point, pressedElement_);
            return;
        }
    }
    // Pressing Shift in mid-drag leads here: the drag is dropped without OnEndDrag, and a later
    // move without Shift can begin it again from the same press.
    state_.Clear(Dragging);
    UpdateCursor();
}

// Climbs from a widget to the canvas around it, so the viewport or a scroll bar will do as the
// start. The climb stops after the first top-level window, so a popup is not taken for part of its
// parent's canvas. Null in gives null out.
CVisCanvas* CVisCanvas::FromWidget(QWidget* widget)
{
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* view = dynamic_cast<CVisCanvasView*>(w); view != nullptr && view->canvas() != nullptr)
            return view->canvas();
        if (auto* mdi = dynamic_cast<CVisCanvasMDIWnd*>(w))
            return mdi;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

int QueryViewKind(QWidget* widget)
{
    const CVisCanvas* canvas = CVisCanvas::FromWidget(widget);
    return canvas != nullptr ? canvas->GetCanvasKind() : 0;
}

// Takes screen coordinates; a point over no widget of this program gives null.
CVisCanvas* CanvasAt(QPoint globalPoint)
{
    return CVisCanvas::FromWidget(QApplication::widgetAt(globalPoint));
}

// ---- CVisCanvasView

CVisCanvasView::CVisCanvasView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Both bars start hidden; UpdateScrollRanges shows them when the content does not fit.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is down, and the controller would hear
    // nothing of a pointer passing over elements.
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Kept so that the destructor can cut them. The focus signal is used because it names both
    // widgets, which the controller's input callbacks pass on.
    connections_ = {
        QObject::connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
                         [this](int action) { onScrollAction(true, action); }),
        QObject::connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
                         [this](int action) { onScrollAction(false, action); }),
        QObject::connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] { onSliderReleased(true); }),
        QObject::connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this, [this] { onSliderReleased(false); }),
        QObject::connect(qApp, &QApplication::focusChanged, this,
                         [this](QWidget* old, QWidget* now) { onFocusChanged(old, now); }),
    };
}

// The widget's own destruction moves the focus and may move the bars: nothing of that may
// reach this half-destroyed object or its canvas.
CVisCanvasView::~CVisCanvasView()
{
    for (const QMetaObject::Connection& connection : connections_)
        QObject::disconnect(connection);
}

// Qt emits this after moving the slider position but before taking it over as the value. That is
// why the position is read here and can still be corrected at the end.
void CVisCanvasView::onScrollAction(bool vertical, int action)
{
    if (canvas_ == nullptr)
        return;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    const int code = zolva::ui::ScrollCodeOf(action, bar->isSliderDown() ? SB_THUMBTRACK : SB_THUMBPOSITION);
    if (code < 0)
        return;
    const int position = bar->sliderPosition();
    if (vertical)
        canvas_->OnVScroll(code, position);
    else
        canvas_->OnHScroll(code, position);
    // The bar shows where the canvas is, not where the bar's own step would have put it; a
    // horizontal thumb being dragged is left where the pointer has it.
    if (!vertical && code == SB_THUMBTRACK)
        return;
    const QPoint after = canvas_->zoom().GetOrigin();
    bar->setSliderPosition(vertical ? after.y() : after.x());
}

// Sends the final position first and the end of the scroll second. For the horizontal bar this is
// the moment the canvas really moves, since dragging only noted the position.
void CVisCanvasView::onSliderReleased(bool vertical)
{
    if (canvas_ == nullptr)
        return;
    if (vertical) {
        canvas_->OnVScroll(SB_THUMBPOSITION, verticalScrollBar()->sliderPosition());
        canvas_->OnVScroll(SB_ENDSCROLL, 0);
    } else {
        canvas_->OnHScroll(SB_THUMBPOSITION, horizontalScrollBar()->sliderPosition());
        canvas_->OnHScroll(SB_ENDSCROLL, 0);
    }
}

// Hears of every focus change in the program and passes on those in which this view is one of the
// two sides. The other widget may be null, for instance when the program loses the focus.
void CVisCanvasView::onFocusChanged(QWidget* old, QWidget* now)
{
    if (canvas_ == nullptr || canvas_->controller() == nullptr || old == now)
        return;
    if (now == this)
        canvas_->controller()->OnInputGained(canvas_->canvasWindow(), old);
    else if (old == this)
        canvas_->controller()->OnInputLost(canvas_->canvasWindow(), now);
}

void CVisCanvasView::scrollContentsBy(int, int)
{
    // The canvas moves its origin and repaints itself; the bars only show where it is.
}

void CVisCanvasView::paintEvent(QPaintEvent* event)
{
    if (canvas_ == nullptr)
        return;
    // A scroll area has to be painted on its viewport, not on the widget itself.
    QPainter painter(viewport());
    canvas_->Paint(painter, event->region());
}

void CVisCanvasView::mousePressEvent(QMouseEvent* event)
{
    if (canvas_ == nullptr)
        return;
    const unsigned flags = MouseFlags(event->buttons(), event->modifiers());
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        canvas_->LButtonDown(flags, point);
    else if (event->button() == Qt::RightButton)
        canvas_->RButtonDown(flags, point);
}

void CVisCanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    if (canvas_ == nullptr)
        return;
    // On a release Qt's buttons no longer include the one let go, so the flags of a left release
    // lack MK_LBUTTON.
    const unsigned flags = MouseFlags(event->buttons(), event->modifiers());
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        canvas_->LButtonUp(flags, point);
    else if (event->button() == Qt::RightButton)
        canvas_->RButtonUp(flags, point);
}

void CVisCanvasView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (canvas_ == nullptr)
        return;
    const unsigned flags = MouseFlags(event->buttons(), event->modifiers());
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        canvas_->LButtonDblClk(flags, point);
    else if (event->button() == Qt::RightButton)
        canvas_->RButtonDblClk(flags, point);
}

void CVisCanvasView::mouseMoveEvent(QMouseEvent* event)
{
    if (canvas_ != nullptr)
        canvas_->MouseMove(MouseFlags(event->buttons(), event->modifiers()), event->position().toPoint());
}

// The wheel scrolls three lines a notch, as the arrows of the bars do.
void CVisCanvasView::wheelEvent(QWheelEvent* event)
{
    if (canvas_ == nullptr)
        return;
    const QPoint delta = event->angleDelta();
    const bool vertical = std::abs(delta.y()) >= std::abs(delta.x());
    const int amount = vertical ? delta.y() : delta.x();
    // A wheel or touchpad reporting less than 120 still counts as a full notch in its direction:
    // 240 gives 2 notches and 6 line steps, 30 gives 1 and 3 steps, and 0 gives none.
    const int notches = amount / 120 != 0 ? amount / 120 : (amount > 0 ? 1 : amount < 0 ? -1 : 0);
    for (int i = 0; i < 3 * std::abs(notches); ++i) {
        const int code = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
        if (vertical)
            canvas_->OnVScroll(code, 0);
        else
            canvas_->OnHScroll(code, 0);
    }
    event->accept();
}

// Sends the key first and then each character of its text, so a key without a virtual code, such
// as a punctuation key, still arrives through OnChar. The base class is not called, so the arrow
// keys do not scroll by themselves.
void CVisCanvasView::keyPressEvent(QKeyEvent* event)
{
    if (canvas_ == nullptr || canvas_->controller() == nullptr)
        return;
    const unsigned repeat = static_cast<unsigned>(std::max(event->count(), 1));
    const unsigned flags = event->isAutoRepeat() ? 0x4000u : 0u;  // the previous key state
    // The controller is asked afresh for each call: a key may take it away (the viewer closes).
    if (const unsigned key = VirtualKeyOf(event->key()); key != 0)
        canvas_->controller()->OnKeyDown(canvas_->canvasWindow(), key, repeat, flags);
    for (const QChar c : event->text()) {
        if (CVisController* controller = canvas_->controller())
            controller->OnChar(canvas_->canvasWindow(), c.unicode(), repeat, flags);
    }
}

void CVisCanvasView::keyReleaseEvent(QKeyEvent* event)
{
    // While a key is held down, Qt sends a release before each repeat; skipping those gives the
    // controller one OnKeyUp when the key is really let go.
    CVisController* controller = canvas_ != nullptr ? canvas_->controller() : nullptr;
    if (controller == nullptr || event->isAutoRepeat())
        return;
    if (const unsigned key = VirtualKeyOf(event->key()); key != 0)
        controller->OnKeyUp(canvas_->canvasWindow(), key, 1, 0xC000u);
}

// Closing only tells the controller; it decides what becomes of the window.
void CVisCanvasView::closeEvent(QCloseEvent* event)
{
    // Refused whether or not there is a controller, so the window stays until other code removes
    // it.
    event->ignore();
    if (canvas_ != nullptr && canvas_->controller() != nullptr)
        canvas_->controller()->OnClose(canvas_->canvasWindow());
}

// ---- the three variants

CVisCanvasWnd::CVisCanvasWnd(CVisController* controller, CVisElementArray* elements, unsigned styleFlags)
    : CVisCanvasView(nullptr),
      CVisCanvas(controller, elements, styleFlags)
{
    // The widget is view and window in one, so controller callbacks receive this same object.
    AttachView(this, this);
}

CVisCanvasWnd::~CVisCanvasWnd() = default;

bool CVisCanvasWnd::Create(const QString& name, unsigned id, QWidget* parent, std::uint32_t style, const QRect& rect)
{
    setObjectName(name);
    controlId_ = id;
    // Changing the parent hides a widget, so this comes before the geometry is set and the window
    // is shown.
    setParent(parent);
    if (style & WS_BORDER)
        setFrameShape(QFrame::Box);
    setGeometry(rect);
    if (style & WS_VISIBLE)
        show();
    // The order matters: the geometry is set above, this call settles the viewport's size, and the
    // ranges are computed from it.
    SettleClientArea();
    UpdateScrollRanges();
    return true;
}

CVisCanvasPopupWnd::CVisCanvasPopupWnd(CVisController* controller, CVisElementArray* elements, unsigned styleFlags)
    : CVisCanvasView(nullptr),
      CVisCanvas(controller, elements, styleFlags)
{
    AttachView(this, this);
}

CVisCanvasPopupWnd::~CVisCanvasPopupWnd() = default;

// Unlike the other two variants, this leaves the scroll ranges alone; UpdateScrollRanges or
// Refresh sets them.
bool CVisCanvasPopupWnd::Create(const QString& name, QWidget* parent, std::uint32_t style, const QRect& rect)
{
    setWindowTitle(name);
    Qt::WindowFlags flags = Qt::Tool;
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so the whole mask is compared; a
    // style with a border alone gets no title bar. A style with a caption also gets the box frame
    // below.
    if ((style & WS_CAPTION) != WS_CAPTION)
        flags |= Qt::FramelessWindowHint;
    setParent(parent, flags);
    if (style & WS_BORDER)
        setFrameShape(QFrame::Box);
    setGeometry(rect);
    if (style & WS_VISIBLE)
        show();
    return true;
}

CVisCanvasMDIWnd::CVisCanvasMDIWnd(CVisController* controller, CVisElementArray* elements, unsigned styleFlags)
    : CSavedPosMDIChild(nullptr),
      CVisCanvas(controller, elements, styleFlags)
{
    // The view is a child of this window, which owns it. The controller is given the MDI child as
    // its window, not the inner view.
    auto* view = new CVisCanvasView(this);
    setWidget(view);
    AttachView(view, this);
}

CVisCanvasMDIWnd::~CVisCanvasMDIWnd() = default;

bool CVisCanvasMDIWnd::Create(const QString& title, QMdiArea* parent, unsigned iconId, const QRect& rect)
{
    iconId_ = iconId;
    // A failure is passed on before anything is measured, so the ranges are computed only for a
    // window that was created.
    if (!CSavedPosMDIChild::Create(title, rect, parent))
        return false;
    SettleClientArea();
    UpdateScrollRanges();
    return true;
}

void CVisCanvasMDIWnd::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (controller() != nullptr)
        controller()->OnClose(this);
}

// Looks through one level of entries for the first whose text matches, and answers its submenu.
// Null means that there is no menu, no match, or a matching entry that opens no submenu.
QMenu* CVisCanvasMDIWnd::FindSubMenu(QWidget* menu, const QString& text) const
{
    // Without a menu given, the search uses the menu bar of the nearest main window among the
    // parents.
    if (menu == nullptr) {
        for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (auto* frame = qobject_cast<QMainWindow*>(w)) {
                menu = frame->menuBar();
                break;
            }
        }
    }
    if (menu == nullptr)
        return nullptr;
    for (QAction* action : menu->actions()) {
        // Only the first 18 characters of an entry are compared, with the whole of text: "Arrange
        // all the windows" is found as "Arrange all the wi", and a longer text never matches. Case
        // is ignored, but an & in the entry counts as a character.
        if (action->text().left(18).compare(text, Qt::CaseInsensitive) == 0)
            return action->menu();
    }
    return nullptr;
}

}  // namespace zolva::canvas
