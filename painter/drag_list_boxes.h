// List boxes with drag and drop: a list box with selection, replace and reveal operations, the
// source of a right-button drag that windows of this program accept through a global atom, and
// the list box that reorders its own items by dragging them with a drag image.
#pragma once

#include <QListWidget>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "platform/win/atoms.h"

namespace zolva::painter {

class CDragImage;

// A window that takes drops answers the query (non-zero: it accepts) and takes the drop.
class CDragItemTarget {
public:
    virtual ~CDragItemTarget();
    virtual int OnDragItemQuery(win::ATOM atom) = 0;
    virtual void OnDragItemDrop(win::ATOM atom, void* data) = 0;
};

class CDragListBox : public QListWidget {
    Q_OBJECT
public:
    enum EnsureFlags { kUseSelection = 1, kScrollBackUp = 2, kCutOffIsHidden = 4 };
    explicit CDragListBox(QWidget* parent = nullptr);

    // Selects the item and tells the selection as a user's would be (selectionChangedByCode).
    void SetCurSel(int index);
    // Replaces the item's text, keeping its data; false outside the items.
    bool ReplaceText(int index, const QString& text);
    void EnsureVisible(int index, int flags);
    // Selects without scrolling the view.
    void SelectNoScroll(int index);

    int TopIndex() const;
    void SetTopIndex(int index);
    int LastVisibleIndex() const;
    int ItemAtPoint(QPoint point) const;
    // -1 out of range, 1 above the view, 2 after it, 0 visible.
    int Visibility(int index) const;
    // -1 out of range, 2 at or below the bottom, 1 cut off, 0 fully visible.
    int BottomState(int index) const;

signals:
    void selectionChangedByCode(int index);
};

// Moves the selected item to the insertion point under a right-button press.
class CMoveListBox : public CDragListBox {
    Q_OBJECT
public:
    enum MoveCode { kMayMove = 1, kMoveBegins = 2, kMoveEnded = 3 };
    explicit CMoveListBox(QWidget* parent = nullptr, int dropMargin = 4);
    // The item after which the selected one would go for a point (-1: before the first), or
    // nothing when the point is no insertion point or the move is refused.
    std::optional<int> InsertionPoint(QPoint point);

protected:
    // Code 1 asks whether the move may happen; 2 and 3 tell its start and end.
    virtual bool OnMoveItem(int code, int from, int to);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int dropMargin_;
};

class CDragSourceListBox : public CDragListBox {
    Q_OBJECT
public:
    explicit CDragSourceListBox(QWidget* parent = nullptr);
    ~CDragSourceListBox() override;

    bool IsDragging() const { return dragging_; }
    win::ATOM atom() const { return atom_; }
    bool accepted() const { return accepted_; }
    // The window the drag asks at a screen point; the tests set it (the widget under the
    // pointer by default).
    using TargetFinder = std::function<QWidget*(QPoint screenPoint)>;
    void SetTargetFinder(TargetFinder finder) { finder_ = std::move(finder); }

protected:
    virtual bool BeginDrag(QString& name);
    virtual void OnDragOver(QPoint screenPoint, bool accepted);
    virtual void* GetDropData(QWidget* target, win::ATOM atom);
    virtual void OnDropRefused(win::ATOM atom);
    virtual void OnDragEnd(void* data);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

    QPoint currentPoint_;

private:
    // Ends the drag: OnDragEnd with the drop data (null when there was none) and the atom gone.
    void EndDrag(void* data);
    CDragItemTarget* TargetAt(QPoint screenPoint, QWidget** window) const;

    bool dragging_ = false;
    bool accepted_ = false;
    win::ATOM atom_ = 0;
    bool emptyName_ = false;
    QPoint pressPoint_;
    QPoint lastPoint_;
    TargetFinder finder_;
};

class CReorderListBox : public CDragSourceListBox, public CDragItemTarget {
    Q_OBJECT
public:
    explicit CReorderListBox(QWidget* parent = nullptr);
    ~CReorderListBox() override;

    int OnDragItemQuery(win::ATOM atom) override;
    void OnDragItemDrop(win::ATOM atom, void* data) override;

protected:
    bool BeginDrag(QString& name) override;
    void OnDragOver(QPoint screenPoint, bool accepted) override;
    void* GetDropData(QWidget* target, win::ATOM atom) override;
    void OnDropRefused(win::ATOM atom) override;
    void OnDragEnd(void* data) override;
    virtual void TakeItem(int index, QString& text, QVariant& data);
    virtual void MakeDragImages(int index);

private:
    void DropImages();
    std::unique_ptr<CDragImage> normal_;
    std::unique_ptr<CDragImage> grey_;
    QString text_;
    QVariant data_;
    int dragged_ = -1;
};

}  // namespace zolva::painter
