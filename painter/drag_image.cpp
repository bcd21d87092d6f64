// The program's drag image in a frameless overlay window.
#include "painter/drag_image.h"

#include <QLabel>

#include <algorithm>
#include <memory>

namespace zolva::painter {
namespace {

// Keeps one drag picture on the screen for the whole program, in an overlay label that lets the
// mouse through. The functions all work on a single shared DragState: SetCurrentDragImage picks
// the picture, MoveDragImage the position, and ShowDragImage counts shows and hides. Place keeps
// the rectangle and the label together, and Draw makes the label when it is first needed. The
// state does not own the picture, so a CDragImage that is destroyed while current takes itself
// out.
struct DragState {
    CDragImage* current = nullptr;
    int showCount = -1;
    QPoint position;
    QRect rect;
    std::unique_ptr<QLabel> overlay;
};

DragState& state()
{
    static DragState s;
    return s;
}

void Place()
{
    DragState& s = state();
    if (s.current == nullptr)
        return;
    s.rect = QRect(s.position - s.current->hotSpot(), s.current->size());
    if (s.overlay != nullptr)
        s.overlay->setGeometry(s.rect);
}

void Draw()
{
    DragState& s = state();
    if (s.current == nullptr)
        return;
    if (s.overlay == nullptr) {
        s.overlay = std::make_unique<QLabel>();
        // Without the input flags the overlay would lie under the pointer and take mouse events
        // meant for the widgets below.
        s.overlay->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
        s.overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        s.overlay->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    s.overlay->setPixmap(s.current->image());
    Place();
    s.overlay->show();
}

void Remove()
{
    DragState& s = state();
    if (s.overlay != nullptr)
        s.overlay->hide();
}

}  // namespace

CDragImage::CDragImage(QSize size, QPoint hotSpot, const QPixmap& image)
    : size_(size),
      hotSpot_(std::clamp(hotSpot.x(), 0, std::max(0, size.width() - 1)),
               std::clamp(hotSpot.y(), 0, std::max(0, size.height() - 1))),
      image_(image)
{
}

CDragImage::~CDragImage()
{
    if (state().current == this)
        SetCurrentDragImage(nullptr);
}

CDragImage* SetCurrentDragImage(CDragImage* image)
{
    DragState& s = state();
    CDragImage* previous = s.current;
    if (image == previous)
        return previous;
    // Setting the counter to 0 makes a single hide take the old picture away, however many shows
    // are open. With a count of 2 it runs 2, 0, -1, then 0 when the new picture is drawn, and back
    // to 2.
    const int count = s.showCount;
    if (count >= 0) {
        s.showCount = 0;
        ShowDragImage(false);
    }
    s.current = image;
    Place();
    if (count >= 0) {
        ShowDragImage(true);
        s.showCount = count;
    }
    if (s.current == nullptr)
        s.overlay.reset();
    return previous;
}

CDragImage* GetCurrentDragImage()
{
    return state().current;
}

QPoint MoveDragImage(QPoint screenPoint)
{
    DragState& s = state();
    const QPoint previous = s.position;
    if (screenPoint == previous)
        return previous;
    s.position = screenPoint;
    Place();
    return previous;
}

int ShowDragImage(bool show)
{
    DragState& s = state();
    const int previous = s.showCount;
    if (show) {
        ++s.showCount;
        if (previous < 0)
            Draw();
    } else {
        --s.showCount;
        if (previous == 0)
            Remove();
    }
    return previous;
}

int GetDragImageShowCount()
{
    return state().showCount;
}

QRect DragImageRect()
{
    return state().rect;
}

bool DragImageVisible()
{
    return state().overlay != nullptr && state().overlay->isVisible();
}

}  // namespace zolva::painter
