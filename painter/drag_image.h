// The drag image: a small picture that follows the pointer while report items or list items are
// dragged, one current for the whole program, drawn in a frameless overlay window (the screen is
// neither read nor locked).
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace zolva::painter {

class CDragImage {
public:
    // The hot spot is clamped into the image.
    CDragImage(QSize size, QPoint hotSpot, const QPixmap& image);
    ~CDragImage();
    CDragImage(const CDragImage&) = delete;
    CDragImage& operator=(const CDragImage&) = delete;

    QSize size() const { return size_; }
    QPoint hotSpot() const { return hotSpot_; }
    const QPixmap& image() const { return image_; }

private:
    QSize size_;
    QPoint hotSpot_;
    QPixmap image_;
};

// Makes the image current (null: none) and answers the one before; a shown image stays shown.
CDragImage* SetCurrentDragImage(CDragImage* image);
CDragImage* GetCurrentDragImage();
// Moves the image under the screen point; answers the position before.
QPoint MoveDragImage(QPoint screenPoint);
// The show counter: -1 hidden; showing from -1 draws the image, hiding at 0 takes it away;
// answers the counter before.
int ShowDragImage(bool show);
inline int HideDragImage()
{
    return ShowDragImage(false);
}
int GetDragImageShowCount();
// The screen rectangle the image covers, and whether its overlay is on the screen.
QRect DragImageRect();
bool DragImageVisible();

}  // namespace zolva::painter
