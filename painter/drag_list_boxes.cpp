// The drag-and-drop list boxes.
#include "painter/drag_list_boxes.h"

#include "painter/drag_image.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cstdlib>

namespace zolva::painter {
namespace {
// The double-click rectangle: a press moved less than this is no drag.
constexpr int kDragDistance = 4;
}  // namespace

CDragItemTarget::~CDragItemTarget() = default;

// ---- CDragListBox

CDragListBox::CDragListBox(QWidget* parent) : QListWidget(parent)
{
    // Scrolling by whole rows makes the scroll bar value a row number, which TopIndex falls back
    // on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void CDragListBox::SetCurSel(int index)
{
    setCurrentRow(index);
    // Sent even when the row was already current, a case in which setCurrentRow reports no change.
    emit selectionChangedByCode(index);
}

bool CDragListBox::ReplaceText(int index, const QString& text)
{
    if (index < 0 || index >= count())
        return false;
    QListWidgetItem* old = item(index);
    const QVariant data = old->data(Qt::UserRole);
    auto* replacement = new QListWidgetItem(text);
    replacement->setData(Qt::UserRole, data);
    setUpdatesEnabled(false);
    // The new row goes in ahead of the old one, which then stands at index + 1 and is deleted
    // there. Only the text and the Qt::UserRole data are carried over.
    insertItem(index, replacement);
    delete takeItem(index + 1);
    setUpdatesEnabled(true);
    viewport()->update();
    return true;
}

int CDragListBox::TopIndex() const
{
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : (count() > 0 ? verticalScrollBar()->value() : -1);
}

void CDragListBox::SetTopIndex(int index)
{
    if (index >= 0 && index < count())
        scrollToItem(item(index), QAbstractItemView::PositionAtTop);
}

int CDragListBox::LastVisibleIndex() const
{
    if (count() == 0)
        return -1;
    const QRect client = viewport()->rect();
    int last = -1;
    for (int i = std::max(0, TopIndex()); i < count(); ++i) {
        if (!visualItemRect(item(i)).intersects(client))
            break;
        // A row that is only partly in view still counts as visible here; BottomState tells
        // whether it is cut off.
        last = i;
    }
    return last;
}

int CDragListBox::ItemAtPoint(QPoint point) const
{
    if (!viewport()->rect().contains(point))
        return -1;
    for (int i = std::max(0, TopIndex()); i < count(); ++i) {
        const QRect r = visualItemRect(item(i));
        // Rows run downwards, so the first row that starts below the point ends the search.
        if (r.top() > point.y())
            break;
        if (r.contains(point))
            return i;
    }
    return -1;
}

int CDragListBox::Visibility(int index) const
{
    if (index < 0 || index >= count())
        return -1;
    // The answers are -1 for no such row, 1 above the view, 2 below it and 0 in view, even if only
    // in part.
    if (index < TopIndex())
        return 1;
    if (index > LastVisibleIndex())
        return 2;
    return 0;
}

int CDragListBox::BottomState(int index) const
{
    if (index < 0 || index >= count())
        return -1;
    const QRect r = visualItemRect(item(index));
    const int bottom = viewport()->rect().bottom();
    // 2 means the row lies wholly below the view, 1 that the bottom edge cuts it and 0 that its
    // end is in view.
    if (r.top() >= bottom)
        return 2;
    return r.bottom() > bottom ? 1 : 0;
}

void CDragListBox::EnsureVisible(int index, int flags)
{
    if ((flags & kUseSelection) != 0)
        index = currentRow();
    const int top = TopIndex();
    switch (Visibility(index)) {
        case 1:
            SetTopIndex(index);
            break;
        case 2: {
            const int last = LastVisibleIndex();
            const int extra = (flags & kCutOffIsHidden) != 0 && BottomState(last) == 1 ? 1 : 0;
            // Scrolls just far enough to make the row the last one. With top 5, last 14 and index
            // 16 the new top is 7; if row 14 is cut off and that counts as hidden, it is 8.
            SetTopIndex(std::min(count() - 1, index + extra + top - last));
            break;
        }
        case 0:
            // A cut-off row is brought in by scrolling down one row. Otherwise, with
            // kScrollBackUp, blank space below the last row is used up by scrolling back one row.
            if ((flags & kCutOffIsHidden) != 0 && BottomState(index) == 1)
                SetTopIndex(top + 1);
            else if ((flags & kScrollBackUp) != 0 && LastVisibleIndex() == count() - 1 &&
                     visualItemRect(item(count() - 1)).bottom() < viewport()->rect().bottom())
                SetTopIndex(top >= 2 ? top - 1 : 0);
            break;
        default:
            break;
    }
}

void CDragListBox::SelectNoScroll(int index)
{
    if (index < 0 || index >= count() || index == currentRow())
        return;
    const int top = TopIndex();
    // setCurrentRow can scroll the list to show the row, so the old scroll value is kept and put
    // back.
    const int value = verticalScrollBar()->value();
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    if (top >= 0 && verticalScrollBar()->value() != value)
        verticalScrollBar()->setValue(value);
}

// ---- CMoveListBox

CMoveListBox::CMoveListBox(QWidget* parent, int dropMargin) : CDragListBox(parent), dropMargin_(dropMargin) {}

// Agrees to every move. An override is asked with kMayMove and may refuse; its answer is ignored
// for kMoveBegins and kMoveEnded.
bool CMoveListBox::OnMoveItem(int, int, int)
{
    return true;
}

std::optional<int> CMoveListBox::InsertionPoint(QPoint point)
{
    const int from = currentRow();
    // The client area counts one border more above and below.
    const QRect client = viewport()->rect().adjusted(0, -1, 0, 1);
    if (!client.contains(point) || count() == 0 || from < 0)
        return std::nullopt;
    int to = 0;
    // A point one pixel above or below the view is moved inside for the lookup, but the test after
    // it still sends such a point to the branch for the edges.
    const int over = ItemAtPoint(QPoint(point.x(), std::clamp(point.y(), 0, viewport()->height() - 1)));
    if (over >= 0 && viewport()->rect().contains(point)) {
        // The result names the row after which the moved row will stand. Near the top of row 4 it
        // is 3, near its bottom it is 4, and the middle of the row is no insertion point.
        const QRect r = visualItemRect(item(over));
        if (point.y() < r.top() + dropMargin_)
            to = over - 1;
        else if (point.y() > r.bottom() - dropMargin_)
            to = over;
        else
            return std::nullopt;
    } else {
        to = point.y() < 0 ? TopIndex() - 1 : LastVisibleIndex();
    }
    // Row 5 placed after row 5 or after row 4 would stay where it is, so neither counts as a move.
    if (to == from || to == from - 1 || !OnMoveItem(kMayMove, from, to))
        return std::nullopt;
    return to;
}

void CMoveListBox::mouseMoveEvent(QMouseEvent* event)
{
    // OnMoveItem is asked with kMayMove from here on mouse moves, so an override must not change
    // anything for that question.
    viewport()->setCursor(InsertionPoint(event->position().toPoint()) ? Qt::SplitVCursor : Qt::ArrowCursor);
    CDragListBox::mouseMoveEvent(event);
}

void CMoveListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        CDragListBox::mousePressEvent(event);
        return;
    }
    const std::optional<int> target = InsertionPoint(event->position().toPoint());
    if (!target)
        return;
    const int from = currentRow();
    const int to = *target;
    OnMoveItem(kMoveBegins, from, to);
    const int top = TopIndex();
    QListWidgetItem* moved = takeItem(from);
    // Taking the row out shifts those behind it up by one. Moving row 2 after row 5 inserts at 5;
    // moving row 5 after row 2 inserts at 3.
    const int at = to < from ? to + 1 : to;
    setUpdatesEnabled(false);
    insertItem(at, moved);
    setCurrentRow(at);
    SetTopIndex(top);
    EnsureVisible(at, kCutOffIsHidden);
    setUpdatesEnabled(true);
    OnMoveItem(kMoveEnded, at, to);
}

// ---- CDragSourceListBox

CDragSourceListBox::CDragSourceListBox(QWidget* parent) : CDragListBox(parent) {}

CDragSourceListBox::~CDragSourceListBox()
{
    // A global atom outlives the object that added it, so one left from an unfinished drag is
    // given back here.
    if (atom_ != 0)
        win::GlobalDeleteAtom(atom_);
}

bool CDragSourceListBox::BeginDrag(QString&)
{
    // The base refuses every drag; a derived list has to override this to start one.
    return false;
}
void CDragSourceListBox::OnDragOver(QPoint, bool) {}
void* CDragSourceListBox::GetDropData(QWidget*, win::ATOM)
{
    return nullptr;
}
void CDragSourceListBox::OnDropRefused(win::ATOM) {}
void CDragSourceListBox::OnDragEnd(void*) {}

CDragItemTarget* CDragSourceListBox::TargetAt(QPoint screenPoint, QWidget** window) const
{
    QWidget* found = finder_ ? finder_(screenPoint) : QApplication::widgetAt(screenPoint);
    *window = found;
    // The widget under the pointer is often a child, such as a list's viewport, so the search
    // climbs the parents. If no target is found, window keeps the widget first hit.
    for (QWidget* w = found; w != nullptr; w = w->parentWidget()) {
        if (auto* target = dynamic_cast<CDragItemTarget*>(w)) {
            *window = w;
            return target;
        }
    }
    return nullptr;
}

void CDragSourceListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton || QWidget::mouseGrabber() != nullptr) {
        if (!dragging_)
            CDragListBox::mousePressEvent(event);
        return;
    }
    const int index = ItemAtPoint(event->position().toPoint());
    if (index >= 0) {
        if (selectionMode() == QAbstractItemView::MultiSelection)
            item(index)->setSelected(true);
        else
            setCurrentRow(index);
    }
    // The press only arms the drag. It begins in mouseMoveEvent once the pointer has gone far
    // enough, and until then atom_ stays 0.
    dragging_ = true;
    atom_ = 0;
    accepted_ = false;
    pressPoint_ = event->position().toPoint();
    lastPoint_ = pressPoint_;
    viewport()->grabMouse();
}

void CDragSourceListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) {
        CDragListBox::mouseMoveEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    if (atom_ == 0) {
        // A move of 4 pixels both ways is still no drag; 5 in either direction is.
        if (std::abs(point.x() - pressPoint_.x()) <= kDragDistance &&
            std::abs(point.y() - pressPoint_.y()) <= kDragDistance)
            return;
        QString name;
        // A refusal leaves atom_ at 0, so the next move beyond the distance asks again.
        if (!BeginDrag(name))
            return;
        // A nonzero atom_ marks a drag that has begun, so an empty name needs an atom too. Targets
        // and overrides are given 0 in its place.
        emptyName_ = name.isEmpty();
        if (emptyName_)
            name = QStringLiteral("#1");
        atom_ = win::GlobalAddAtom(name.left(255).toStdString());
        if (atom_ == 0)
            return;
        // The next move always counts as one.
        lastPoint_ = viewport()->mapToGlobal(pressPoint_) + QPoint(1, 1);
    }
    currentPoint_ = viewport()->mapToGlobal(point);
    if (currentPoint_ == lastPoint_)
        return;
    lastPoint_ = currentPoint_;
    QWidget* window = nullptr;
    CDragItemTarget* target = TargetAt(currentPoint_, &window);
    // The answer is kept for the release, which does not ask the target again.
    accepted_ = target != nullptr && target->OnDragItemQuery(emptyName_ ? 0 : atom_) != 0;
    OnDragOver(currentPoint_, accepted_);
}

void CDragSourceListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::RightButton) {
        if (!dragging_)
            CDragListBox::mouseReleaseEvent(event);
        return;
    }
    void* data = nullptr;
    // With no atom the button was released before a drag began, so there is nothing to drop or
    // refuse.
    if (atom_ != 0) {
        currentPoint_ = viewport()->mapToGlobal(event->position().toPoint());
        QWidget* window = nullptr;
        CDragItemTarget* target = TargetAt(currentPoint_, &window);
        const win::ATOM word = emptyName_ ? 0 : atom_;
        // Data is fetched only from an accepted drag over a target, so target cannot be null where
        // the data is handed on. Null data counts as a refusal.
        if (accepted_ && target != nullptr)
            data = GetDropData(window, word);
        if (data != nullptr)
            target->OnDragItemDrop(word, data);
        else
            OnDropRefused(word);
    }
    EndDrag(data);
}

void CDragSourceListBox::EndDrag(void* data)
{
    if (atom_ != 0) {
        OnDragEnd(data);
        win::GlobalDeleteAtom(atom_);
        atom_ = 0;
    }
    // Cleared before the mouse is released, because the release raises UngrabMouse and
    // viewportEvent would otherwise end the drag a second time.
    dragging_ = false;
    viewport()->releaseMouse();
}

void CDragSourceListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!dragging_)
        CDragListBox::mouseDoubleClickEvent(event);
}

void CDragSourceListBox::keyPressEvent(QKeyEvent* event)
{
    if (!dragging_)
        CDragListBox::keyPressEvent(event);
}

bool CDragSourceListBox::viewportEvent(QEvent* event)
{
    // Losing the mouse in the middle of a drag cancels it.
    if (event->type() == QEvent::UngrabMouse && dragging_)
        EndDrag(nullptr);
    return CDragListBox::viewportEvent(event);
}

// ---- CReorderListBox

CReorderListBox::CReorderListBox(QWidget* parent) : CDragSourceListBox(parent) {}

CReorderListBox::~CReorderListBox()
{
    DropImages();
}

void CReorderListBox::DropImages()
{
    if (GetCurrentDragImage() == normal_.get() || GetCurrentDragImage() == grey_.get()) {
        // Lowers the counter that OnDragOver raised; destroying the images alone would clear the
        // picture but leave the counter up.
        if (GetDragImageShowCount() >= 0)
            HideDragImage();
        SetCurrentDragImage(nullptr);
    }
    normal_.reset();
    grey_.reset();
}

void CReorderListBox::TakeItem(int index, QString& text, QVariant& data)
{
    QListWidgetItem* it = item(index);
    text = it->text();
    data = it->data(Qt::UserRole);
    // The row is emptied but stays in place, so dragged_ and the other indexes hold during the
    // drag.
    it->setText(QString());
    it->setData(Qt::UserRole, QVariant());
}

void CReorderListBox::MakeDragImages(int index)
{
    const QString text = item(index)->text();
    const QFontMetrics metrics(font());
    // Leaves one pixel on each side for the frame: a text 40 wide and 13 high gives 42 by 15.
    const QSize size(metrics.horizontalAdvance(text) + 2, metrics.height() + 2);
    auto make = [&](bool greyed) {
        QPixmap pixmap(size);
        pixmap.fill(palette().color(QPalette::Highlight));
        QPainter p(&pixmap);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
        p.setPen(greyed ? palette().color(QPalette::Disabled, QPalette::Text)
                        : palette().color(QPalette::HighlightedText));
        p.drawText(QPoint(1, 1 + metrics.ascent()), text);
        return std::make_unique<CDragImage>(size, QPoint(0, 0), pixmap);
    };
    normal_ = make(false);
    grey_ = make(true);
}

bool CReorderListBox::BeginDrag(QString& name)
{
    dragged_ = currentRow();
    if (dragged_ < 0)
        return false;
    // The images are made first, because TakeItem blanks the text they show.
    MakeDragImages(dragged_);
    TakeItem(dragged_, text_, data_);
    name.clear();
    return true;
}

void CReorderListBox::OnDragOver(QPoint screenPoint, bool accepted)
{
    SetCurrentDragImage(accepted ? normal_.get() : grey_.get());
    MoveDragImage(screenPoint);
    // Shown once per drag; later moves only change the picture and its place.
    if (GetDragImageShowCount() < 0)
        ShowDragImage(true);
}

void* CReorderListBox::GetDropData(QWidget*, win::ATOM)
{
    DropImages();
    // The list itself serves as the data, since null would mean a refusal; OnDragItemDrop does not
    // read it.
    return this;
}

void CReorderListBox::OnDropRefused(win::ATOM)
{
    if (dragged_ >= 0 && dragged_ < count()) {
        item(dragged_)->setText(text_);
        item(dragged_)->setData(Qt::UserRole, data_);
    }
}

void CReorderListBox::OnDragEnd(void*)
{
    DropImages();
}

int CReorderListBox::OnDragItemQuery(win::ATOM)
{
    return IsDragging() ? 1 : 0;
}

void CReorderListBox::OnDragItemDrop(win::ATOM, void*)
{
    if (!IsDragging() || dragged_ < 0)
        return;
    const QPoint local = viewport()->mapFromGlobal(currentPoint_);
    const int under = ItemAtPoint(local);
    // Goes after the row under the pointer, to the top when the pointer is above the list, and
    // otherwise after the last visible row.
    int insertAt = under >= 0 ? under + 1 : (local.y() < 0 ? 0 : LastVisibleIndex() + 1);
    setUpdatesEnabled(false);
    auto* moved = new QListWidgetItem(text_);
    moved->setData(Qt::UserRole, data_);
    insertItem(insertAt, moved);
    // The insertion may have pushed the emptied row down. Dragging row 5 to 2 leaves it at 6;
    // dragging row 2 to 5 leaves it at 2.
    const int old = insertAt <= dragged_ ? dragged_ + 1 : dragged_;
    delete takeItem(old);
    setCurrentItem(moved);
    setUpdatesEnabled(true);
    // Marks the row as dropped, so OnDropRefused cannot write the old text into another row.
    dragged_ = -1;
}

}  // namespace zolva::painter
