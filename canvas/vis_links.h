// Link shapes: a second shape (usually a label) placed beside a first one (usually an icon) by
// one of twelve attachment types, shown and hit as one shape; and the link that can be selected.
#pragma once

#include "canvas/vis_shapes.h"

#include <memory>

namespace zolva::canvas {

// Attachment types: where the second shape goes, relative to the first.
namespace vislink {
inline constexpr int BelowLeft = 0;
inline constexpr int BelowCentred = 1;
inline constexpr int BelowRight = 2;
inline constexpr int LeftBottom = 3;
inline constexpr int LeftCentred = 4;
inline constexpr int LeftTop = 5;
inline constexpr int AboveLeft = 6;
inline constexpr int AboveCentred = 7;
inline constexpr int AboveRight = 8;
inline constexpr int RightTop = 9;
inline constexpr int RightCentred = 10;
inline constexpr int RightBottom = 11;
}  // namespace vislink

class CVisLinkElement : public CVisShape {
public:
    // Takes both shapes; moves the first to the position and lays the two out.
    CVisLinkElement(CVisShape* first, CVisShape* second, QPoint position, int attachmentType);
    ~CVisLinkElement() override;

    // The union of both shapes' rectangles.
    QRect GetRect() const override;
    // The first shape, then the second.
    void Draw(QPainter* dc) const override;
    // The first shape's rectangle.
    QRect GetAnchorRect() const override;
    bool HitTest(QPoint point) const override;
    // Moves both shapes by the same offset.
    void SetPosition(QPoint point) override;

    // Places the two shapes by the attachment type; the first is normally already at position.
    // A type outside 0-11 leaves the second shape at the first's bottom-left corner.
    void Layout(QPoint position);
    // Delete the shape in that place and take the new one, placed at the link's position.
    // (SetFirstShape is also known as ReplaceFirst.)
    void SetFirstShape(CVisShape* shape);
    void SetSecondShape(CVisShape* shape);

    CVisShape* GetFirstShape() const { return first_.get(); }
    CVisShape* GetSecondShape() const { return second_.get(); }
    int GetAttachmentType() const { return attachmentType_; }

private:
    int attachmentType_;
    std::unique_ptr<CVisShape> first_;
    std::unique_ptr<CVisShape> second_;
};

// A link that its owner can mark as selected: then its union rectangle is outlined in the link
// pen.
class CVisSelectableLink : public CVisLinkElement {
public:
    CVisSelectableLink(CVisShape* first, CVisShape* second, QPoint position, int attachmentType);

    void Draw(QPainter* dc) const override;

    void Select() { selected_ = true; }
    void Deselect() { selected_ = false; }
    bool IsSelected() const { return selected_; }
    // Inverts the flag and answers the new value.
    bool ToggleSelected();

private:
    bool selected_ = false;
};

}  // namespace zolva::canvas
