// The canvas's selection, mouse and keys: selecting and multi-selecting items, the insertion
// caret, dragging a column within a painter or into another painter on the same data
// description (move, or copy with Ctrl), auto-scroll, Escape, Delete and the Where/If answer.
#include "painter/report_wnd.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <vector>

#include "painter/break_items.h"
#include "painter/button_bar.h"
#include "painter/column_items.h"
#include "painter/text_items.h"
#include "painter/drag_image.h"
#include "painter/field_pane.h"
#include "painter/item_archive.h"
#include "painter/painter_menus.h"
#include "painter/painter_window.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/posted.h"
#include "request/define_field.h"

namespace zolva::painter {

namespace {

// The drag, one for the whole program: every canvas sees the same.
struct DragState {
    // Set by StartLiveDrag and cleared by EndDrag. A press alone already writes move and
    // autoScroll while this stays false, so those two mean nothing until a drag is under way.
    bool live = false;
    // Taken from the Ctrl key at the press and not read again, so pressing or releasing Ctrl
    // during the drag changes nothing.
    bool move = true;
    bool autoScroll = false;
    QPoint pressPoint;
    CReportWnd* source = nullptr;
    // Set only while the pointer is over a place that accepts the item; EndDrag drops nothing when
    // it is null.
    CReportWnd* target = nullptr;
    // Borrowed, not owned. Source and item are filled when the press is armed, and EndDrag must
    // clear them because a move into another painter can destroy the column.
    CReportItem* item = nullptr;
    // The column after which the drop goes, in the canvas last tested by DropTest. Null means the
    // first place after the ACROSS columns.
    CColumnItem* anchor = nullptr;
    std::unique_ptr<CDragImage> accepting, refusing;
    // The painter-wide windows whose updates the live drag holds.
    std::vector<QPointer<QWidget>> held;
};

DragState& Drag()
{
    static DragState state;
    return state;
}

// While a drag's image is shown the painter-wide windows keep their picture: none of them is
// repainted under the image; each follows the painters again when the drag ends.
void HoldSharedWindows(DragState& drag, bool hold)
{
    if (!hold) {
        // A window may have been destroyed during the drag; its QPointer is then null and is
        // skipped.
        for (const QPointer<QWidget>& window : drag.held)
            if (window != nullptr)
                window->setUpdatesEnabled(true);
        drag.held.clear();
        return;
    }
    const PainterSharedWindows& shared = SharedWindows();
    for (QWidget* window :
         {shared.procedurePane.data(), shared.styleSheetPane.data(), static_cast<QWidget*>(shared.buttonBar.data()),
          static_cast<QWidget*>(shared.fieldsPane.data()), static_cast<QWidget*>(shared.textBar.data())}) {
        // Only windows that were still updating are recorded, so the release does not switch on
        // updates that something else had switched off. A second hold adds nothing twice for the
        // same reason.
        if (window != nullptr && window->updatesEnabled()) {
            window->setUpdatesEnabled(false);
            drag.held.emplace_back(window);
        }
    }
}

// The ACROSS columns that lead a column order.
size_t AcrossColumnsLeading(const std::vector<CColumnItem*>& order)
{
    // The count doubles as the index of the first place behind the leading ACROSS columns; it
    // equals the size of the order when there is nothing else in it.
    size_t i = 0;
    while (i < order.size() && order[i]->IsAcross())
        ++i;
    return i;
}

// The column a selected item stands in: itself, or the column of its title or break item.
CColumnItem* DataColumnOf(CReportItem* item)
{
    if (item == nullptr)
        return nullptr;
    if (auto* title = dynamic_cast<CColumnTitleItem*>(item))
        return title->column();
    // A break item's column is its owner, and the cast gives null when the owner is not a column.
    if (auto* breakItem = dynamic_cast<CBreakItem*>(item))
        return dynamic_cast<CColumnItem*>(breakItem->GetOwner());
    return dynamic_cast<CColumnItem*>(item);
}

// The double-click rectangle around a press.
QRect DoubleClickRect(QPoint point)
{
    // With a drag distance of 10 the rectangle is 21 by 21 pixels with the press in its middle, so
    // 10 pixels away is still inside and 11 is outside.
    const int d = std::max(2, QApplication::styleHints()->startDragDistance());
    return QRect(point - QPoint(d, d), QSize(2 * d + 1, 2 * d + 1));
}

std::unique_ptr<CDragImage> MakeDragImage(const QString& name, QColor color, bool accepting)
{
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    // The 6 extra pixels leave 3 on each side of the text, just the room that the three nested
    // frames below take up.
    const QSize size(metrics.horizontalAdvance(name) + 6, metrics.height() + 6);
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setFont(font);
    if (accepting) {
        p.setPen(color);
        // With a one-pixel pen drawRect covers one pixel more than the size given, hence the extra
        // 1. For a width of 50 the frames end at pixels 49, 48 and 47.
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRect(QPoint(i, i), size - QSize(2 * i + 1, 2 * i + 1)));
        p.drawText(3, 3 + metrics.ascent(), name);
    } else {
        p.setPen(QApplication::palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(3, 3 + metrics.ascent(), name);
        const QImage sign = CReportWnd::CanvasBitmap(410);
        p.drawImage((size.width() - sign.width()) / 2, (size.height() - sign.height()) / 2, sign);
    }
    // Painting has to end before the pixmap is handed on, because the painter still holds it until
    // then.
    p.end();
    return std::make_unique<CDragImage>(size, QPoint(size.width() / 2, size.height() / 2), pixmap);
}

// The canvas in the window under the screen point, or one of its parents; windows that let
// the mouse through (the drag image's overlay) are looked through.
CReportWnd* CanvasUnder(QPoint globalPoint)
{
    QWidget* under = QApplication::widgetAt(globalPoint);
    if (under == nullptr || under->window()->testAttribute(Qt::WA_TransparentForMouseEvents)) {
        under = nullptr;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (auto it = windows.rbegin(); it != windows.rend() && under == nullptr; ++it) {
            QWidget* window = *it;
            if (!window->isVisible() || window->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                !window->frameGeometry().contains(globalPoint))
                continue;
            // childAt gives null when the point lies on the window itself or on its frame; the
            // window then stands in, so that the search still ends here.
            under = window->childAt(window->mapFromGlobal(globalPoint));
            if (under == nullptr)
                under = window;
        }
    }
    // Climbing the parents finds the canvas even when the pointer is over a child widget lying on
    // it.
    for (QWidget* widget = under; widget != nullptr; widget = widget->parentWidget())
        if (auto* canvas = qobject_cast<CReportWnd*>(widget))
            return canvas;
    return nullptr;
}

bool EngineBusy()
{
    // A busy flag alone is not enough: with the run-tool flag at 1 the engine counts as free here.
    engineif::CZOLVA engine;
    return engine.GETBUSYFLAG() != 0 && engine.GETRUNTOOLFLAG() != 1;
}

}  // namespace

CReportItem* CReportWnd::DraggedItem() const
{
    // Null for a copy, whose original stays in its place, and null on a canvas that is not the
    // drag's source.
    const DragState& drag = Drag();
    return drag.live && drag.move && drag.source == this ? drag.item : nullptr;
}

bool CReportWnd::IsDragLive() const
{
    return Drag().live;
}

CReportWnd* CReportWnd::DropTarget() const
{
    // Null as well while the pointer is over a canvas that refuses the item at that place.
    return Drag().target;
}

// ---- selection

CReportItem* CReportWnd::SelectItem(CReportItem* item, int partIndex, bool extend)
{
    // Insert mode wins over the item passed in, so a caller that wants an item selected has to
    // clear the flag first, as SelectAtPoint does.
    if (insertMode)
        item = nullptr;
    if (recalcPending_) {
        // The parts come with the recalculation: the item is outlined then; commands go to it
        // at once.
        pending_ = item;
        // The flag is needed beside the pointer because a remembered null is a valid request,
        // namely to select nothing.
        pendingSet_ = true;
        if (!extend)
            selected_.clear();
        if (item != nullptr) {
            // Erasing before appending keeps the list free of duplicates and puts the current item
            // last, the order that SelectAtPoint relies on when it takes selected_.back().
            std::erase(selected_, item);
            selected_.push_back(item);
        }
        current_ = item;
        currentPart_ = partIndex;
        insertMode = current_ == nullptr;
        return item;
    }
    // The last term catches a list that disagrees with the request although the current item
    // matches: null asked for while items are still listed, or an item asked for while the list is
    // empty.
    const bool changed = item != current_ || partIndex != currentPart_ || (item == nullptr) != selected_.empty();
    if (changed || extend) {
        if (!extend) {
            for (CReportItem* old : selected_) {
                old->SetSelected(false);
            }
            selected_.clear();
        }
        if (item != nullptr) {
            // An item already listed moves to the end instead of appearing twice, so the last
            // entry is the current one.
            const auto at = std::find(selected_.begin(), selected_.end(), item);
            if (at != selected_.end())
                selected_.erase(at);
            selected_.push_back(item);
            item->SetSelected(true, nullptr);
        }
        current_ = item;
        currentPart_ = partIndex;
    }
    // Having no current item and being in insert mode go together: selecting nothing switches the
    // mode on, selecting an item switches it off.
    insertMode = current_ == nullptr;
    update();
    return current_;
}

void CReportWnd::ApplyPendingSelection()
{
    if (!pendingSet_)
        return;
    // recalcPending_ has to be off by the time SelectItem runs below; otherwise the item would
    // only be remembered again.
    pendingSet_ = false;
    CReportItem* item = pending_;
    pending_ = nullptr;
    // The remembered item may have gone with the layout's changes.
    bool known = item == nullptr || item == pageHead_.get() || item == pageFoot_.get() || item == rowTotal_.get() ||
                 item == columnTotal_.get();
    // The remembered pointer is only compared, not followed, because the item behind it may no
    // longer exist.
    for (const auto& part : parts_)
        known = known || part->Holder() == item;
    // Extending keeps the other selected items, and it also makes SelectItem outline the item when
    // it is already the current one and would otherwise count as unchanged.
    SelectItem(known ? item : nullptr, 0, true);
}

CReportItem* CReportWnd::SelectAtPoint(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint point)
{
    // The pointer shape doubles as the hit test: 100 and 104 are the insertion shapes, with the
    // engine free and busy, so a click acts in agreement with the pointer shown.
    const int shape = CursorIdAt(point);
    if (shape == 100 || shape == 104) {
        insertMode = true;
        SelectItem(nullptr, 0, false);
        PlaceInsertionCaret(point);
        return nullptr;
    }
    QPoint at;
    if (!ToReportPoint(point, at))
        return nullptr;
    CItemPart* part = PartAt(at);
    // A press on empty ground that is no insertion place returns null and leaves the selection as
    // it was.
    if (part == nullptr)
        return nullptr;
    CReportItem* item = part->Holder();
    const bool inSelection = std::find(selected_.begin(), selected_.end(), item) != selected_.end();
    bool extend = false;
    if (button == Qt::LeftButton && item->IsColumn()) {
        if ((modifiers & Qt::ShiftModifier) != 0) {
            if (!inSelection || selected_.size() <= 1) {
                // Shift adds the item only when the current item is a column too. Otherwise, and
                // for a sole selected item pressed again, the press selects as it would without
                // Shift.
                extend = current_ != nullptr && current_->IsColumn() && !inSelection;
            } else {
                // Shift on a member of a multiple selection takes it out.
                const bool wasCurrent = selected_.back() == item;
                std::erase(selected_, item);
                item->SetSelected(false);
                if (wasCurrent) {
                    // The list held at least two items before the removal, so a last one is left
                    // to become current.
                    current_ = selected_.back();
                    currentPart_ = 0;
                }
                update();
                return item;
            }
        } else if (inSelection && selected_.size() > 1) {
            // The selection stays; the item pressed becomes its current one.
            std::erase(selected_, item);
            selected_.push_back(item);
            current_ = item;
            update();
            return item;
        }
    } else if (button == Qt::RightButton && inSelection && selected_.size() > 1) {
        // A right press on a member of a multiple selection keeps the whole selection, so that the
        // menu can serve all of it.
        return CommandItem();
    }
    insertMode = false;
    // A value of -1 means no caret; PlaceInsertionCaret writes 0 or a place just right of a
    // column.
    caretX_ = -1;
    const auto& own = item->parts();
    const auto index = std::find(own.begin(), own.end(), part);
    return SelectItem(item, static_cast<int>(index - own.begin()), extend);
}

// ---- the insertion caret and the pointer

std::vector<std::pair<CColumnItem*, QRect>> CReportWnd::ColumnRanges() const
{
    std::vector<std::pair<CColumnItem*, QRect>> ranges;
    // ACROSS columns are left out, so AnchorAt cannot name one from the leading group as the
    // column to insert after.
    for (size_t i = FirstAfterAcross(); i < defaultList_.size(); ++i) {
        CColumnItem* column = defaultList_[i];
        QRect range;
        for (const auto& part : parts_) {
            CReportItem* drawer = part->owner;
            // A column's range joins its own parts with those of its title, so a wide title widens
            // the place where the column is hit.
            if (drawer != column && (column->title() == nullptr || drawer != column->title()))
                continue;
            if (part->copyCount != 0)
                continue;
            range = range.isNull() ? part->rect : range.united(part->rect);
        }
        // A column without any drawn rectangle is left out and so cannot become an anchor.
        if (!range.isNull())
            ranges.emplace_back(column, range);
    }
    return ranges;
}

CColumnItem* CReportWnd::AnchorAt(int x) const
{
    // With columns at 0 to 50 and 60 to 90, x = 53 hits the first through the 4 pixels of
    // tolerance. At x = 57 no column is hit, and the first is returned as the nearest that ends to
    // the left. A null answer means that no column lies there or before it.
    CColumnItem* anchor = nullptr;
    int best = -1;
    for (const auto& [column, range] : ColumnRanges()) {
        if (x >= range.left() && x <= range.right() + 4)
            return column;
        if (range.right() < x && range.right() > best) {
            best = range.right();
            anchor = column;
        }
    }
    return anchor;
}

void CReportWnd::PlaceInsertionCaret(QPoint canvasPoint)
{
    QPoint at;
    if (!ToReportPoint(canvasPoint, at)) {
        // A point outside the panels still gets a caret: left of the first panel it counts as the
        // report's start, anywhere else as its end.
        at.setX(canvasPoint.x() < PanelInnerRect(1).left() ? 0 : reportWidth_);
    }
    insertAnchor_ = AnchorAt(at.x());
    const auto ranges = ColumnRanges();
    // Without an anchor the caret stands at the left edge. Behind a column ending at 50 it stands
    // at 53, still within the tolerance AnchorAt gives that column.
    caretX_ = 0;
    for (const auto& [column, range] : ranges)
        if (column == insertAnchor_)
            caretX_ = range.right() + 3;
    update();
}

int CReportWnd::CursorIdAt(QPoint point) const
{
    // The result mixes Qt's own shape values with numbers such as 100 and 104. SelectAtPoint
    // compares those two literally, so changing them here means changing them there.
    const bool busy = EngineBusy();
    const int arrow = busy ? 102 : Qt::ArrowCursor;
    const int insertion = busy ? 104 : 100;
    QPoint at;
    int panel = 0;
    if (!ToReportPoint(point, at, &panel)) {
        for (int n = 1; n <= panelCount_; ++n) {
            const QRect outer = PanelOuterRect(n);
            const QRect inner = PanelInnerRect(n);
            if (!outer.adjusted(-PanelMarginX(), 0, PanelMarginX(), 0).contains(point))
                continue;
            if ((n == 1 && point.x() < inner.left()) || (n == panelCount_ && point.x() > inner.right()))
                return insertion;
            // Between two panels: an insertion place unless a column runs over the edge.
            const int edge = (point.x() > inner.right() ? n : n - 1) * PrintableWidth();
            // With a printable width of 600, the right side of panel 1 and the left side of panel
            // 2 both give edge 600. A column from 560 to 597 already counts as running over it,
            // because 597 + 4 reaches 600.
            for (const auto& [column, range] : ColumnRanges())
                if (range.left() < edge && range.right() + 4 >= edge)
                    return arrow;
            return insertion;
        }
        return arrow;
    }
    for (const CItemPart* part : PartsIn(QRect(at, QSize(1, 1))))
        if (part->rect.contains(at) && part->Holder() != nullptr)
            return busy ? 105 : Qt::CrossCursor;
    const auto& head = pageHead_->parts();
    const auto& foot = pageFoot_->parts();
    // Above the page heading nothing can be inserted, while below the page footing the insertion
    // shape is given whatever columns stand there.
    if (!head.empty() && at.y() < head.front()->rect.top())
        return arrow;
    if (!foot.empty() && at.y() > foot.front()->rect.bottom())
        return insertion;
    // Report coordinates run on through the panels: with a printable width of 600, panel 2 covers
    // 600 to 1199.
    const int panelLeft = (panel - 1) * PrintableWidth();
    const int panelRight = panelLeft + PrintableWidth();
    for (const auto& [column, range] : ColumnRanges())
        if (at.x() >= range.left() && at.x() <= range.right() + 4 && range.right() >= panelLeft &&
            range.left() < panelRight)
            return arrow;
    return insertion;
}

// ---- the mouse

void CReportWnd::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButtons buttons = event->buttons();
    // A press that leaves both buttons down is ignored, so a right click in the middle of a left
    // drag neither opens a menu nor disturbs the drag.
    if ((buttons & Qt::LeftButton) != 0 && (buttons & Qt::RightButton) != 0)
        return;
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        if (Drag().live)
            return;
        CReportItem* item = SelectAtPoint(Qt::RightButton, event->modifiers(), point);
        if (item != nullptr) {
            // The item's popup menu; the command chosen goes the way of the painter's commands.
            QMenu menu(this);
            BuildPopupMenu(menu, item->GetPopupMenuId());
            item->InitPopupMenu(menu);
            if (menu.isEmpty())
                return;
            // An action without a command number gives 0 and sends nothing, just like a menu
            // closed without a choice.
            if (QAction* chosen = menu.exec(event->globalPosition().toPoint()); chosen != nullptr)
                if (const int id = chosen->data().toInt(); id != 0)
                    SendCommand(id);
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    CReportItem* item = SelectAtPoint(Qt::LeftButton, event->modifiers(), point);
    // Cleared before the tests below, so that a press which fails any of them leaves no drag
    // waiting from an earlier one.
    pressed_ = false;
    armed_ = false;
    if (item == nullptr || selected_.size() > 1)
        return;
    CColumnItem* column = DataColumnOf(item);
    // A title or break item also leads to a column, but only a press on the column itself may
    // start a drag.
    if (column == nullptr || column != item)
        return;
    DragState& drag = Drag();
    drag.move = (event->modifiers() & Qt::ControlModifier) == 0;
    // No auto-scroll while another painter's canvas is on the screen.
    drag.autoScroll = true;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* other = qobject_cast<CReportWnd*>(widget);
        if (other != nullptr && other != this && other->isVisible() && !other->visibleRegion().isEmpty())
            drag.autoScroll = false;
    }
    // A column that refuses leaves pressed_ false, and the later moves then only change the
    // pointer shape.
    if (!column->CanInsertAt(!drag.move, drag.autoScroll))
        return;
    pressed_ = true;
    pressPoint_ = point;
    pressTime_ = event->timestamp();
    pressItem_ = column;
}

void CReportWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    DragState& drag = Drag();
    // Without a held press the move is mere hovering; the pointer shape is left alone while a drag
    // is live, since DragTo sets it.
    if (!pressed_ || (event->buttons() & Qt::LeftButton) == 0) {
        if (!drag.live)
            setCursor(CanvasCursor(CursorIdAt(point)));
        return;
    }
    const bool outside = !DoubleClickRect(pressPoint_).contains(point);
    if (!armed_) {
        // The drag starts once the pointer leaves the double-click rectangle, or the button has
        // been held for the double-click time (at most 250 ms), by the events' own times.
        const unsigned long held = event->timestamp() - pressTime_;
        // A double-click time of 400 ms gives a limit of 250, one of 200 gives 200. The time is
        // looked at only when a move event arrives, so a pointer held quite still does not arm the
        // drag.
        const unsigned long limit =
            static_cast<unsigned long>(std::min(QApplication::styleHints()->mouseDoubleClickInterval(), 250));
        if (!outside && held < limit)
            return;
        armed_ = true;
        drag.pressPoint = pressPoint_;
        drag.item = pressItem_;
        drag.source = this;
        setCursor(Qt::SizeHorCursor);
    }
    // Armed and live are two stages: holding the button long enough arms the drag and changes the
    // pointer, but the image appears only once the pointer has left the rectangle.
    if (!drag.live) {
        if (!outside)
            return;
        StartLiveDrag();
    }
    DragTo(event->globalPosition().toPoint());
    if (drag.autoScroll)
        AutoScroll(point);
}

void CReportWnd::StartLiveDrag()
{
    DragState& drag = Drag();
    drag.live = true;
    // Cleared so that no target of an earlier drag remains before DragTo has tested the first
    // place.
    drag.target = nullptr;
    drag.anchor = nullptr;
    auto* column = dynamic_cast<CColumnItem*>(drag.item);
    QColor color = ToQColor(drag.item->GetTextColor());
    if (column != nullptr && (column->IsVerbColumn() || column->IsBy()))
        color = ToQColor(defaultColor_);
    const QString name = drag.item->GetFieldName();
    // Both pictures are made once here, and DragTo then only switches between them.
    drag.accepting = MakeDragImage(name, color, true);
    drag.refusing = MakeDragImage(name, color, false);
    // From now on DraggedItem answers this item, so its region has to be painted anew; a copy
    // leaves the original as it is.
    if (drag.move)
        drag.item->InvalidateRegion();
    HoldSharedWindows(drag, true);
    update();
}

void CReportWnd::DragTo(QPoint globalPoint)
{
    DragState& drag = Drag();
    // Qt keeps sending the moves to the widget that was pressed while the button is held, so the
    // canvas really under the pointer has to be looked up by its screen position.
    CReportWnd* over = CanvasUnder(globalPoint);
    const int answer = over != nullptr ? DropTest(over, over->mapFromGlobal(globalPoint)) : 0;
    // No canvas, or one that cannot take the item at all: the image goes and a pointer shape shows
    // instead.
    if (answer == 0) {
        drag.target = nullptr;
        SetCurrentDragImage(nullptr);
        setCursor(CanvasCursor(101));
        return;
    }
    drag.target = answer == 2 ? over : nullptr;
    CDragImage* image = answer == 2 ? drag.accepting.get() : drag.refusing.get();
    // The image is exchanged only when the answer changes; the other moves just shift it. A
    // negative show count means that it is hidden.
    if (GetCurrentDragImage() != image) {
        SetCurrentDragImage(image);
        if (GetDragImageShowCount() < 0)
            ShowDragImage(true);
    }
    MoveDragImage(globalPoint);
    setCursor(Qt::BlankCursor);
}

void CReportWnd::AutoScroll(QPoint canvasPoint)
{
    QAbstractScrollArea* pane = nullptr;
    // The nearest scroll area among the parents is the one scrolled; without one there is nothing
    // to do.
    for (QWidget* widget = parentWidget(); widget != nullptr && pane == nullptr; widget = widget->parentWidget())
        pane = qobject_cast<QAbstractScrollArea*>(widget);
    if (pane == nullptr)
        return;
    // The canvas lies inside the pane's viewport: map through the screen.
    const QPoint inPane = pane->viewport()->mapFromGlobal(mapToGlobal(canvasPoint));
    const QRect client = pane->viewport()->rect();
    if (client.contains(inPane))
        return;
    const int hidden = HideDragImage();
    const auto step = [](QScrollBar* bar, int direction) {
        // One single step for each move event that lies outside the viewport. At value 5 with a
        // step of 20, scrolling back gives -15, which is held at a minimum of 0.
        bar->setValue(std::clamp(bar->value() + direction * bar->singleStep(), bar->minimum(), bar->maximum()));
    };
    if (inPane.x() < client.left())
        step(pane->horizontalScrollBar(), -1);
    else if (inPane.x() > client.right())
        step(pane->horizontalScrollBar(), 1);
    if (inPane.y() < client.top())
        step(pane->verticalScrollBar(), -1);
    else if (inPane.y() > client.bottom())
        step(pane->verticalScrollBar(), 1);
    if (hidden >= 0)
        ShowDragImage(true);
}

void CReportWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    EndDrag(true);
}

void CReportWnd::EndDrag(bool drop)
{
    DragState& drag = Drag();
    // Must be read before live is cleared below, since the drop further down depends on it.
    const bool wasLive = drag.live && drag.source == this;
    pressed_ = false;
    armed_ = false;
    drag.live = false;
    SetCurrentDragImage(nullptr);
    // Showing is counted, so one hide may not be enough; the image is gone only when the count
    // falls below 0.
    while (GetDragImageShowCount() >= 0)
        HideDragImage();
    // Released before the drop, so that the painter-wide windows can already repaint for the
    // changes the drop makes.
    HoldSharedWindows(drag, false);
    unsetCursor();
    if (wasLive && drop && drag.target != nullptr) {
        // Back onto its own place, or right after the column before it: no move at all.
        if (drag.target == this && drag.move) {
            // In the order A, B, C with B dragged, this ends as A, and an anchor of A or B means B
            // stays put. For A itself it stays null, which matches the null anchor of the first
            // place.
            CColumnItem* before = nullptr;
            const std::vector<CColumnItem*>& order = CurrentOrder();
            for (size_t i = AcrossColumnsLeading(order); i < order.size(); ++i) {
                if (order[i] == drag.item)
                    break;
                before = order[i];
            }
            if (drag.anchor == drag.item || drag.anchor == before)
                drag.target = nullptr;
        }
        // The item is touched only when the insertion failed: after a successful move into another
        // painter it may already have been destroyed.
        if (drag.target != nullptr && !InsertDragged(drag.target, drag.move) && drag.move)
            drag.item->InvalidateRegion();
    } else if (wasLive && drag.move && drag.item != nullptr) {
        drag.item->InvalidateRegion();
    }
    drag.accepting.reset();
    drag.refusing.reset();
    drag.target = nullptr;
    drag.anchor = nullptr;
    drag.item = nullptr;
    drag.source = nullptr;
    update();
}

// ---- drop and insertion tests

int CReportWnd::DropTest(CReportWnd* target, QPoint point)
{
    // Answers 0 when the target cannot take the item at all, 1 when it can but not at this place,
    // and 2 when a drop is accepted. DragTo chooses the image, or none, by this number.
    DragState& drag = Drag();
    auto* item = dynamic_cast<CColumnItem*>(drag.item);
    if (item == nullptr || target == nullptr)
        return 0;
    if (target == this) {
        if (!item->CanInsertAt(!drag.move, true))
            return 0;
    } else {
        if (target->DataDescriptionName() != DataDescriptionName())
            return 0;
        // A painter already showing row totals takes no second one from another painter.
        if (item->GetItemType() == kind::kRowTotal && target->ShowsRowTotals())
            return 0;
    }
    QPoint at;
    if (!target->ToReportPoint(point, at))
        return 0;
    // The anchor is stored for InsertDragged even when the place is then refused; the target set
    // by DragTo decides whether it is used.
    drag.anchor = target->AnchorAt(at.x());
    return target->CanInsertAt(item->GetItemType(), drag.anchor) ? 2 : 1;
}

bool CReportWnd::CanInsertAt(int type, CColumnItem* anchor) const
{
    // Decides whether a column of this type may follow the anchor; a null anchor stands for the
    // first place after the ACROSS columns.
    const size_t first = FirstAfterAcross();
    if (UsesCustomPlacement()) {
        if (anchor != nullptr && IsAcrossMember(*anchor)) {
            // After an ACROSS member only the kind of the request's verb may follow, PRINT if
            // there is any print column and SUM otherwise. A row total may follow too, but only
            // behind the last column.
            const int verbKind = counts.print > 0 ? kind::kPrint : kind::kSum;
            return type == verbKind || (type == kind::kRowTotal && anchor == defaultList_.back());
        }
        return true;
    }
    // A row total has to come last: after the final column, or without an anchor when nothing
    // follows the ACROSS columns.
    if (type == kind::kRowTotal)
        return anchor != nullptr ? !defaultList_.empty() && anchor == defaultList_.back()
                                 : first == defaultList_.size();
    if (anchor != nullptr && !anchor->IsDataColumn())
        return false;
    if (anchor != nullptr && anchor->GetItemType() == type)
        return true;
    // When the anchor is of another type, the column that follows decides. In an order of BY, BY,
    // SUM, a SUM may go after the second BY because a SUM comes next, but not after the first,
    // where a BY comes next.
    size_t next = first;
    if (anchor != nullptr) {
        const auto at = std::find(defaultList_.begin(), defaultList_.end(), anchor);
        next = at == defaultList_.end() ? defaultList_.size() : static_cast<size_t>(at - defaultList_.begin()) + 1;
    }
    if (next < defaultList_.size())
        return defaultList_[next]->GetItemType() == type;
    // Nothing follows: the type is accepted only when there was no anchor, that is, when no
    // columns stand behind the ACROSS ones.
    return anchor == nullptr;
}

// ---- the insertion of a dropped column

std::unique_ptr<CColumnItem> CReportWnd::DetachColumn(CColumnItem* column)
{
    // The column leaves the order and the selection first, so no pointer to it stays there should
    // the caller destroy it.
    std::erase(defaultList_, column);
    std::erase(selected_, static_cast<CReportItem*>(column));
    if (current_ == column)
        current_ = nullptr;
    for (auto it = owned_.begin(); it != owned_.end(); ++it) {
        if (it->get() == column) {
            std::unique_ptr<CColumnItem> out(it->release());
            owned_.erase(it);
            return out;
        }
    }
    // A column not held in owned_, such as the row total, gives an empty pointer although it has
    // already left the order.
    return {};
}

void CReportWnd::AdoptColumn(std::unique_ptr<CColumnItem> column, CColumnItem* anchor)
{
    CColumnItem* raw = column.get();
    // Without an anchor, or with one not found in the order, the column goes right after the
    // ACROSS columns and takes the group of the column standing there, or 1 if there is none.
    size_t at = FirstAfterAcross();
    int group = at < defaultList_.size() ? defaultList_[at]->GetGroup() : 1;
    if (anchor != nullptr) {
        const auto found = std::find(defaultList_.begin(), defaultList_.end(), anchor);
        if (found != defaultList_.end()) {
            at = static_cast<size_t>(found - defaultList_.begin()) + 1;
            group = anchor->GetGroup();
        }
    }
    // The sort group entry has to agree with the new neighbours; a group below 1 is raised to 1.
    if (auto* field = dynamic_cast<CFieldColumnItem*>(raw); field != nullptr && field->GetSortGroupEntry() != nullptr)
        field->GetSortGroupEntry()->SetGroup(static_cast<std::int16_t>(std::max(1, group)));
    defaultList_.insert(defaultList_.begin() + static_cast<std::ptrdiff_t>(std::min(at, defaultList_.size())), raw);
    // The row total already belongs to rowTotal_. Storing it in owned_ too would delete it twice,
    // so the pointer passed in gives up its hold instead.
    if (raw != rowTotal_.get())
        owned_.push_back(std::move(column));
    else
        static_cast<void>(column.release());
    RequestRecalc();
}

bool CReportWnd::InsertDragged(CReportWnd* target, bool move)
{
    DragState& drag = Drag();
    auto* column = dynamic_cast<CColumnItem*>(drag.item);
    if (column == nullptr)
        return false;
    // Found by the last DropTest, and a member of the target's order, not necessarily of this
    // canvas's.
    CColumnItem* anchor = drag.anchor;
    if (target == this && move) {
        // A move within the painter keeps the column itself, with its break items and editors.
        if (column == rowTotal_.get())
            return false;
        if (UsesCustomPlacement()) {
            // Under custom placement a move changes the custom order only: the default order,
            // and so the request, stay as they are.
            SyncCustomList();
            // Removed before the place is worked out, so the index fits the shortened list. Moving
            // A behind C in A, B, C leaves B, C, finds C at 1 and inserts at 2, giving B, C, A.
            // The maximum keeps the column behind the leading ACROSS columns.
            std::erase(customList_, column);
            size_t at = AcrossColumnsLeading(customList_);
            if (const auto found = std::find(customList_.begin(), customList_.end(), anchor);
                anchor != nullptr && found != customList_.end())
                at = std::max(at, static_cast<size_t>(found - customList_.begin()) + 1);
            customList_.insert(customList_.begin() + static_cast<std::ptrdiff_t>(at), column);
            RequestRecalc();
            SelectItem(column, 0, false);
            return true;
        }
        std::unique_ptr<CColumnItem> taken = DetachColumn(column);
        if (taken == nullptr)
            return false;
        AdoptColumn(std::move(taken), anchor);
        SelectItem(column, 0, false);
        return true;
    }
    // A copy, or a move into another painter, goes through the clipboard form: the column is
    // written to a block and read back as a new item for the target.
    const QByteArray block = BuildClipboardBlock(DataDescriptionName(), *column);
    QString why;
    std::unique_ptr<CColumnItem> copy;
    {
        // The target is made the current canvas just for the reading, and the scope ends before
        // anything is inserted.
        CurrentCanvasScope scope(target);
        copy = ReadClipboardItem(block, *target, &why);
    }
    if (copy == nullptr)
        return false;
    // Kept because the pointer is handed over in the next line, while the new column still has to
    // be selected at the end.
    CColumnItem* raw = copy.get();
    target->AdoptColumn(std::move(copy), anchor);
    // The original is removed only once its copy stands in the target, so a block that cannot be
    // read loses nothing.
    if (move && target != this) {
        std::unique_ptr<CColumnItem> gone = DetachColumn(column);
        RequestRecalc();
        gone.reset();
    }
    target->SelectItem(raw, 0, false);
    return true;
}

// ---- keys, focus and the Where/If answer

void CReportWnd::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Delete:
            ui::postCall(this, [this] { emit commandPosted(cmd::kDelete); });
            return;
        case Qt::Key_Escape:
            // A press that has not yet become a drag is cancelled too. With pressed_ cleared,
            // further moves under the still held button only change the pointer shape.
            if (pressed_ || Drag().live) {
                Drag().target = nullptr;
                EndDrag(false);
            }
            return;
        default:
            CScrollClientWnd::keyPressEvent(event);
    }
}

void CReportWnd::focusInEvent(QFocusEvent* event)
{
    CScrollClientWnd::focusInEvent(event);
    // The part index may no longer fit, since the parts change with a recalculation, so it is
    // checked against the present parts first.
    if (current_ != nullptr && currentPart_ >= 0 && currentPart_ < static_cast<int>(current_->parts().size()))
        current_->OnEditorMouse(*current_->parts()[static_cast<size_t>(currentPart_)]);
}

void CReportWnd::OnWhereIfAnswer(bool ok, const QStringList& expressions)
{
    if (!ok)
        return;
    // The answer replaces all earlier conditions, so a confirmed empty list removes them, while a
    // cancelled one has already returned above.
    request::DeleteObListContents(&selectionLines_);
    // The word has to end at a space or at the end of the text: "IF A EQ 1" matches, but "IFFY EQ
    // 1" does not and becomes "WHERE IFFY EQ 1" below.
    const auto startsWithWord = [](const QString& text, QLatin1String word) {
        return text.startsWith(word, Qt::CaseInsensitive) &&
               (text.size() == word.size() || text[word.size()] == QLatin1Char(' '));
    };
    for (QString text : expressions) {
        text = text.trimmed();
        if (text.endsWith(QLatin1Char(';')))
            text.chop(1);
        // Trimmed again because a space may stand before the semicolon: "IF A EQ 1 ;" would
        // otherwise keep one at its end. Only one semicolon is taken off.
        text = text.trimmed();
        if (text.isEmpty())
            continue;
        // The list holds bare pointers; the lines made here are deleted by the next confirmed
        // answer through DeleteObListContents.
        if (startsWithWord(text, QLatin1String("IF")))
            selectionLines_.Append(new request::CConditionLine(request::CConditionLine::kIf, text));
        else if (startsWithWord(text, QLatin1String("WHERE")))
            selectionLines_.Append(new request::CConditionLine(request::CConditionLine::kWhere, text));
        else
            selectionLines_.Append(
                new request::CConditionLine(request::CConditionLine::kWhere, QStringLiteral("WHERE ") + text));
    }
    RepaintPanes();
}

}  // namespace zolva::painter
