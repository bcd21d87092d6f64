// The docking MDI frame base: ten bar slots round the MDI client.
#include "platform/ui/docking_frame.h"

#include <QEvent>

#include <algorithm>

namespace zolva::ui {

// Lays out control bars along the edges of a central docking area and gives the MDI client what is
// left. Docking fills a slot and undocking clears it, and both then run RecalcLayout, which works
// from the slots alone. The same pass runs when the area is resized or when something else moves
// the client. The client rectangle it stores is shared with the client, which compares itself with
// it after each move or resize.
CMDIClientWnd::CMDIClientWnd(QWidget* parent) : QMdiArea(parent)
{
    setObjectName(QString::number(kControlId));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

CMDIClientWnd::~CMDIClientWnd() = default;

CMDIClientLayoutWnd::CMDIClientLayoutWnd(CDockFrame* frame, QWidget* parent) : CMDIClientWnd(parent), frame_(frame) {}

CMDIClientLayoutWnd::~CMDIClientLayoutWnd() = default;

// RecalcLayout stores the new client rectangle before it moves the client, so the events of that
// move find both equal and the correction ends there.
void CMDIClientLayoutWnd::keepToClientRect()
{
    // Whoever moved the client, it goes back to the rectangle the bars leave.
    if (frame_ != nullptr && geometry() != frame_->clientRect())
        frame_->RecalcLayout();
}

void CMDIClientLayoutWnd::moveEvent(QMoveEvent* event)
{
    CMDIClientWnd::moveEvent(event);
    keepToClientRect();
}

void CMDIClientLayoutWnd::resizeEvent(QResizeEvent* event)
{
    CMDIClientWnd::resizeEvent(event);
    keepToClientRect();
}

CDockFrame::CDockFrame(QWidget* parent) : QMainWindow(parent)
{
    dockArea_ = new QWidget(this);
    dockArea_->setObjectName(QStringLiteral("dockArea"));
    // Watching the area instead of the frame also catches resizes that come from the main window's
    // own tool bars or status bar taking room.
    dockArea_->installEventFilter(this);
    setCentralWidget(dockArea_);
}

CDockFrame::~CDockFrame()
{
    dockArea_->removeEventFilter(this);
}

bool CDockFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The area already has its new size when the resize event arrives, so the layout can read it.
    // The event is then passed on, not consumed.
    if (watched == dockArea_ && event->type() == QEvent::Resize)
        RecalcLayout();
    return QMainWindow::eventFilter(watched, event);
}

void CDockFrame::dropDeletedBars()
{
    // DockBar looks for a free slot by its side alone, so the slot of a bar deleted elsewhere
    // stays taken until it is reset here.
    for (Slot& slot : slots_) {
        if (slot.side != DOCK_FREE && slot.bar.isNull())
            slot = Slot{};
    }
}

bool CDockFrame::DockBar(std::int16_t side, QWidget* bar)
{
    if (bar == nullptr || side < DOCK_TOP || side > DOCK_RIGHT)
        return false;
    dropDeletedBars();
    if (sideOf(bar) == DOCK_FREE) {
        Slot* free = nullptr;
        for (Slot& slot : slots_) {
            if (slot.side == DOCK_FREE) {
                free = &slot;
                break;
            }
        }
        if (free == nullptr)
            return false;
        // setParent hides a widget, so the show() at the end is needed even for a bar that was
        // visible before.
        if (bar->parentWidget() != dockArea_)
            bar->setParent(dockArea_);
        // A bar that never chose a size takes the size it asks for, not a new widget's default.
        if (!bar->testAttribute(Qt::WA_Resized))
            bar->resize(bar->sizeHint().expandedTo(QSize(1, 1)));
        // The slot is filled before the layout, which finds the bars through the slots. A bar that
        // reuses an earlier freed slot is placed before the bars of its side in later slots, and
        // so lies nearer the edge.
        free->side = side;
        free->bar = bar;
        RecalcLayout();
    }
    // Shown without taking the activation from anyone.
    bar->setAttribute(Qt::WA_ShowWithoutActivating);
    bar->show();
    return true;
}

void CDockFrame::UndockBar(QWidget* bar)
{
    if (bar == nullptr)
        return;
    // A bar without a slot is hidden too. An undocked bar remains a child of the docking area.
    bar->hide();
    for (Slot& slot : slots_) {
        if (slot.bar == bar)
            slot = Slot{};
    }
    RecalcLayout();
}

std::int16_t CDockFrame::sideOf(const QWidget* bar) const
{
    for (const Slot& slot : slots_) {
        if (slot.side != DOCK_FREE && slot.bar == bar)
            return slot.side;
    }
    return DOCK_FREE;
}

int CDockFrame::dockedCount() const
{
    int count = 0;
    for (const Slot& slot : slots_)
        count += slot.side != DOCK_FREE && !slot.bar.isNull() ? 1 : 0;
    return count;
}

QRect CDockFrame::GetInnerClientRect() const
{
    // A client rectangle of 700 by 570 gives (0, 0, 698, 568); the origin is the client's own, not
    // the docking area's.
    return QRect(0, 0, clientRect_.width() - 2, clientRect_.height() - 2);
}

bool CDockFrame::CreateMDIClient()
{
    if (mdiClient_ == nullptr) {
        // The pointer is set before the layout runs, so the client has its place before it is
        // first shown.
        mdiClient_ = new CMDIClientLayoutWnd(this, dockArea_);
        RecalcLayout();
        mdiClient_->show();
    }
    return mdiClient_ != nullptr;
}

void CDockFrame::RecalcLayout()
{
    // Moving the bars and the client sends events that can lead back here; the nested call returns
    // at once and the running pass finishes.
    if (layingOut_)
        return;
    layingOut_ = true;
    dropDeletedBars();
    // Left, top, right and bottom edges as exclusive coordinates, as the
    // rectangles of the layout are.
    int left = 0;
    int top = 0;
    int right = dockArea_->width();
    int bottom = dockArea_->height();
    // Top and bottom bars first, so they span the whole width; the order of
    // docking decides within a side.
    for (const std::int16_t side : {DOCK_TOP, DOCK_BOTTOM, DOCK_LEFT, DOCK_RIGHT}) {
        for (const Slot& slot : slots_) {
            if (slot.side != side || slot.bar.isNull())
                continue;
            QWidget* bar = slot.bar;
            const int width = bar->width();
            const int height = bar->height();
            // A bar keeps only its thickness: the height at top and bottom, the width at left and
            // right. In an area of 800 by 600 a top bar 30 high gets (0, 0, 800, 30), and a left
            // bar 100 wide then gets (0, 30, 100, 570).
            switch (side) {
                case DOCK_TOP:
                    bar->setGeometry(left, top, right - left, height);
                    top += height;
                    break;
                case DOCK_BOTTOM:
                    bar->setGeometry(left, bottom - height, right - left, height);
                    bottom -= height;
                    break;
                case DOCK_LEFT:
                    bar->setGeometry(left, top, width, bottom - top);
                    left += width;
                    break;
                default:
                    bar->setGeometry(right - width, top, width, bottom - top);
                    right -= width;
                    break;
            }
        }
    }
    // With those two bars the client gets (100, 30, 700, 570). Bars thicker than the area push the
    // edges past each other, so the size is held at 0 or more.
    clientRect_ = QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
    if (mdiClient_ != nullptr)
        mdiClient_->setGeometry(clientRect_);
    layingOut_ = false;
}

}  // namespace zolva::ui
