// The segment diagram: a segment tree drawn as boxes joined by connector lines, in one of three
// layouts (top-down, left-to-right, indented outline), on a canvas window of its own that the
// diagram owns. The master-file diagram and the segment chooser derive from it and give the
// boxes.
#pragma once

#include "canvas/vis_canvas.h"
#include "canvas/vis_controller.h"
#include "canvas/vis_element_array.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

namespace zolva::canvas {
class CVisShape;
}

namespace zolva::datatools {

class CSegNode;
class CSegTree;

// The element data of every element of a diagram: the node it belongs to, and for a connector
// line the second node of the link (null for a box).
struct CSegRef {
    CSegNode* node = nullptr;
    CSegNode* other = nullptr;
};

class CSegDiagram;

// The diagram's window: a tool window owned by the diagram's parent; a size change recomputes
// the scroll ranges and tells the diagram.
class CDiagramWnd : public canvas::CVisCanvasPopupWnd {
public:
    CDiagramWnd(CSegDiagram* diagram, canvas::CVisElementArray* elements);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

namespace segdiagram {
inline constexpr int TopDown = 0;
inline constexpr int LeftToRight = 1;
inline constexpr int Outline = 2;
inline constexpr std::uint32_t kCopy = 0x00CC0020;  // the copy raster operation
inline constexpr int kLineTolerance = 6;
inline constexpr unsigned kDiagramIcon = 20485;
}  // namespace segdiagram

class CSegDiagram : public canvas::CVisController {
public:
    // Creates the window (hidden unless show) and takes the tree (may be null). The boxes come
    // from the subclass, so a subclass given a tree lays it out (Relayout) once it is built.
    CSegDiagram(QWidget* parent, const QString& title, int mode, int topMargin, int leftMargin, int horizontalGap,
                int verticalGap, CSegTree* tree, bool standalone, bool show);
    // Deletes the elements, the tree and the window.
    ~CSegDiagram() override;

    // Deletes the old tree, takes the new one and lays it out.
    void SetTree(CSegTree* tree);
    CSegTree* GetTree() const { return tree_.get(); }
    // Rebuilds the elements from the tree in the current layout and repaints.
    void Relayout();
    // Shows the window, or hides it unless it is the window given.
    virtual void Show(bool flag, QWidget* except);

    int GetMode() const { return mode_; }
    void SetMode(int mode);
    canvas::CVisElementArray& Elements() { return elements_; }
    CDiagramWnd* Canvas() const { return canvas_.data(); }
    // The element's reference, null for an index outside the array.
    const CSegRef* RefAt(int index) const;
    // The index of the box element of the node, -1 when it has none.
    int BoxIndex(const CSegNode* node) const;

    // Shift + left on the empty canvas cycles the zoom 90 -> 60 -> 180 -> 90 percent.
    void OnLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point) override;
    // Shift + right on the empty canvas cycles the layouts.
    void OnRButtonDown(QWidget* wnd, unsigned nFlags, QPoint point) override;
    // Hides the window; a standalone diagram deletes itself once the close has been handled.
    void OnClose(QWidget* wnd) override;
    // Line steps: the root box's height and width.
    int GetVertLineStep(int* step) override;
    int GetHorzLineStep(int* step) override;

protected:
    // The box shape of a node, kept by the node's data; null for none (the node is skipped).
    virtual canvas::CVisShape* BoxShape(CSegNode* node) const;
    // Repaints the rectangle of a box (scaled by the zoom).
    void RepaintShape(const canvas::CVisShape* shape) const;

private:
    // Where the diagram's window first opens, on the screen.
    static QRect InitialPlace();
    void clearElements();
    void addBox(CSegNode* node, QPoint at);
    void addLine(QPoint a, QPoint b, CSegNode* node, CSegNode* other);
    QSize boxSize(CSegNode* node) const;
    double balance(CSegNode* node) const;
    void layoutTree();
    void layoutChildren(CSegNode* parent, int parentPos, int slotStart, int slotWidth, bool across);
    void layoutOutline();

    int mode_;
    int top_;
    int left_;
    int hgap_;
    int vgap_;
    std::unique_ptr<CSegTree> tree_;
    canvas::CVisElementArray elements_;
    bool standalone_;
    // The window goes with its parent when that goes first.
    QPointer<CDiagramWnd> canvas_;
    // The size of the first child box laid out, which the children's cells use.
    QSize childBox_;
    bool childBoxKnown_ = false;
};

}  // namespace zolva::datatools
