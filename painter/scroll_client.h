// The base of the windows a scroll pane scrolls: the window is as large as its content, and
// every change of its size is told to the pane so that the pane's scroll bars follow.
#pragma once

#include <QSize>
#include <QWidget>

namespace zolva::painter {

class CScrollClientWnd : public QWidget {
    Q_OBJECT

public:
    explicit CScrollClientWnd(QWidget* parent = nullptr);

    // Makes the window the given size (the size of its content) and tells the pane.
    void SetContentSize(const QSize& size);
    QSize sizeHint() const override { return contentSize_; }

signals:
    // The window's size changed: the pane updates its scroll bars with its positions kept and
    // this size as the content size. A QScrollArea follows the resize by itself.
    void contentResized(QSize size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize contentSize_{0, 0};
};

}  // namespace zolva::painter
