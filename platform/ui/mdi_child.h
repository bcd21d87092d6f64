// The MDI child frame that opens at, and keeps track of, a saved position,
// and the clamp that brings a saved place back onto the area that shows it.
#pragma once

#include <QMdiSubWindow>
#include <QRect>
#include <QString>

class QMdiArea;

// The base of MDI child frames that open at, and keep track of, a saved
// position. A derived frame overrides the pair with its position accessors on
// the shell-wide settings object.
class CSavedPosMDIChild : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CSavedPosMDIChild(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~CSavedPosMDIChild() override;

    // Adds the child to the MDI area with the title, at the saved rectangle
    // when RestorePlacement gives one, else at rect (a null rect lets the MDI
    // area place and size it), and shows it when show is true. False when
    // there is no MDI area.
    bool Create(const QString& title, const QRect& rect, QMdiArea* parent, bool show = true);

    // The child's last rectangle in the MDI area while it was neither
    // minimised nor maximised: what a frame keeps as its place.
    QRect normalPlacement() const { return normalPlacement_; }

    // Records the frame's position; the base does nothing.
    virtual void SavePlacement();
    // Fills rect and answers nonzero when a position is saved; the base answers 0.
    virtual int RestorePlacement(QRect& rect);

protected:
    // WM_MOVE and WM_SIZE: default handling, then SavePlacement (for a size
    // change only while the frame is neither minimized nor maximized).
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void OnMove();
    void OnSize();

private:
    void keepNormalPlacement();
    // Fits place into the viewport once the viewport is first on the screen with its size.
    void FitWhenShown(QWidget* viewport, const QRect& place);
    QRect normalPlacement_;
};

// The rectangle moved (and, when it is larger, shrunk) so that it lies wholly
// inside area; a null area leaves it as it is.
QRect ClampToArea(const QRect& rect, const QRect& area);
