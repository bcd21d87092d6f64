// The segment diagram's window, its three layouts and the clicks on the empty canvas.
#include "datatools/seg_diagram.h"

#include "datatools/seg_tree.h"

#include "canvas/vis_element.h"
#include "canvas/vis_shapes.h"
#include "shell/frame_services.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMdiArea>
#include <QResizeEvent>

#include <array>
#include <cmath>

namespace zolva::datatools {

using canvas::CVisElement;
using canvas::CVisLineElement;
using canvas::CVisShape;

namespace {

// A box element shows the shape that the node's data keeps, without owning it: a relayout
// rebuilds the elements while the boxes (and their marks) stay.
class CBoxProxy : public CVisShape {
public:
    // The proxy keeps only a pointer, so the node's box has to outlive it. Deleting the proxy
    // leaves the box alone.
    explicit CBoxProxy(CVisShape* box) : CVisShape(box->GetPosition(), segdiagram::kCopy), box_(box) {}
    QRect GetRect() const override { return box_->GetRect(); }
    void Draw(QPainter* dc) const override { box_->Draw(dc); }
    QRect GetAnchorRect() const override { return box_->GetAnchorRect(); }
    bool HitTest(QPoint point) const override { return box_->HitTest(point); }
    // Moves the node's box as well as the proxy's own stored position, so the two agree and the
    // box still has its place when this proxy is replaced.
    void SetPosition(QPoint point) override
    {
        box_->SetPosition(point);
        CVisShape::SetPosition(point);
    }

private:
    CVisShape* box_;
};

// Drops the fraction toward zero, so 49.9 gives 49. Slot widths cut this way can add up to less
// than the parent's slot but not to more.
int truncated(double value)
{
    return static_cast<int>(std::trunc(value));
}

}  // namespace

CDiagramWnd::CDiagramWnd(CSegDiagram* diagram, canvas::CVisElementArray* elements)
    : CVisCanvasPopupWnd(diagram, elements, canvas::viscanvas::DrawElements)
{
}

// The base class handles the new size before the scroll ranges are worked out again. The
// controller can be null, since the diagram's destructor detaches itself before it deletes the
// window.
void CDiagramWnd::resizeEvent(QResizeEvent* event)
{
    CVisCanvasPopupWnd::resizeEvent(event);
    UpdateScrollRanges();
    if (controller() != nullptr)
        controller()->OnSize(this, 0, event->size().width(), event->size().height());
}

CSegDiagram::CSegDiagram(QWidget* parent, const QString& title, int mode, int topMargin, int leftMargin,
                         int horizontalGap, int verticalGap, CSegTree* tree, bool standalone, bool show)
    : mode_(mode),
      top_(topMargin),
      left_(leftMargin),
      hgap_(horizontalGap),
      vgap_(verticalGap),
      tree_(tree),
      standalone_(standalone)
{
    // The window gets the address of elements_, so it draws whatever the latest layout left there.
    // No layout runs in this constructor: the array stays empty until Relayout, SetTree or SetMode
    // is called.
    canvas_ = new CDiagramWnd(this, &elements_);
    canvas_->setObjectName(QStringLiteral("SegmentDiagram"));
    canvas_->Create(title, parent, canvas::viscanvas::WS_CAPTION, InitialPlace());
    canvas_->setWindowTitle(title);
    if (show)
        canvas_->show();
    canvas_->Refresh();
}

QRect CSegDiagram::InitialPlace()
{
    // The diagram's own window opens at the lower right of the workspace, clear of the menus and
    // of the page its tool shows at the top; without a workspace, at the screen's corner.
    constexpr int kSide = 200, kMargin = 8;
    const shell::CFrameServices* frame = shell::shellFrame();
    const QMdiArea* area = frame != nullptr ? frame->mdiArea() : nullptr;
    if (area == nullptr || !area->isVisible())
        return QRect(0, 0, kSide, kSide);
    // A workspace whose corner is at (1000, 700) on the screen gives a window at (792, 492), 200
    // by 200.
    const QPoint corner = area->mapToGlobal(area->rect().bottomRight());
    return QRect(corner.x() - kSide - kMargin, corner.y() - kSide - kMargin, kSide, kSide);
}

// A null shape means the node gets no box: addBox then adds no element and boxSize returns an
// invalid size.
canvas::CVisShape* CSegDiagram::BoxShape(CSegNode*) const
{
    return nullptr;
}

CSegDiagram::~CSegDiagram()
{
    // The elements go first because their refs and proxies point at nodes and boxes that belong to
    // the tree.
    clearElements();
    tree_.reset();
    if (canvas_ != nullptr) {
        // Detached first, so that events sent while the window is being destroyed do not reach a
        // diagram that is already half gone.
        canvas_->SetController(nullptr);
        delete canvas_.data();
    }
}

// Takes ownership of the tree. The old elements are dropped before the old tree, since they hold
// pointers into it; a null tree leaves the canvas empty.
void CSegDiagram::SetTree(CSegTree* tree)
{
    clearElements();
    tree_.reset(tree);
    Relayout();
}

void CSegDiagram::SetMode(int mode)
{
    // Wraps any integer into 0 to 2, negatives included: 3 becomes 0, and -1 becomes (-1 + 3) % 3
    // = 2.
    mode_ = ((mode % 3) + 3) % 3;
    Relayout();
}

// When hiding, a window passed as except stays on screen; when showing, except has no effect.
void CSegDiagram::Show(bool flag, QWidget* except)
{
    if (canvas_ == nullptr)
        return;
    if (flag)
        canvas_->show();
    else if (except != canvas_)
        canvas_->hide();
}

const CSegRef* CSegDiagram::RefAt(int index) const
{
    if (index < 0 || index >= elements_.GetSize() || elements_.GetAt(index) == nullptr)
        return nullptr;
    // The element's data word holds a CSegRef pointer stored by addBox or addLine. The ref belongs
    // to this diagram and dies at the next clearElements, so callers must not keep it across a
    // relayout.
    return reinterpret_cast<const CSegRef*>(elements_.GetAt(index)->GetData());
}

// Finds a node's box by linear search. Lines carry refs too, but with other set, and that is what
// tells them from boxes. Returns -1 if the node has no box on the canvas.
int CSegDiagram::BoxIndex(const CSegNode* node) const
{
    for (int i = 0; i < elements_.GetSize(); ++i) {
        const CSegRef* ref = RefAt(i);
        if (ref != nullptr && ref->node == node && ref->other == nullptr)
            return i;
    }
    return -1;
}

void CSegDiagram::clearElements()
{
    for (int i = 0; i < elements_.GetSize(); ++i) {
        CVisElement* element = elements_.GetAt(i);
        if (element == nullptr)
            continue;
        // The element stores the ref as a plain integer and cannot free it, so it is deleted here
        // while the element can still be asked for it.
        delete reinterpret_cast<CSegRef*>(element->GetData());
        delete element;  // a box's proxy only; the box stays with its node
    }
    elements_.SetSize(0);
}

void CSegDiagram::addBox(CSegNode* node, QPoint at)
{
    CVisShape* box = BoxShape(node);
    if (box == nullptr)
        return;
    auto* element = new CVisElement(new CBoxProxy(box));
    element->SetData(reinterpret_cast<std::uintptr_t>(new CSegRef{node, nullptr}));
    // Goes through the proxy, so the node's own box moves too.
    element->GetShape()->SetPosition(at);
    elements_.Add(element);
}

// Adds one straight piece of a connector. other must not be null, or BoxIndex would take the line
// for a box.
void CSegDiagram::addLine(QPoint a, QPoint b, CSegNode* node, CSegNode* other)
{
    auto* element = new CVisElement(new CVisLineElement(a, b, segdiagram::kCopy, segdiagram::kLineTolerance));
    element->SetData(reinterpret_cast<std::uintptr_t>(new CSegRef{node, other}));
    elements_.Add(element);
}

QSize CSegDiagram::boxSize(CSegNode* node) const
{
    const CVisShape* box = BoxShape(node);
    // QSize() is -1 by -1, not zero.
    return box != nullptr ? box->GetRect().size() : QSize();
}

// Tells how far along a node's slot, as a fraction, its middle child is centred, or with an even
// number of children, where the two halves meet. Children with 1, 2 and 3 leaves give 1/6 + 2/12 =
// 1/3; children with 1 and 3 leaves give 1/4. The leaf count is a divisor, so callers ask only for
// nodes that have children.
double CSegDiagram::balance(CSegNode* node) const
{
    const int leaves = tree_->GetLeafCount(node);
    const int children = tree_->GetChildCount(node);
    int before = 0;
    int middle = 0;
    int index = 0;
    for (CSegNode* child = tree_->GetFirstChild(node); child != nullptr;
         child = tree_->GetNextSibling(child), ++index) {
        if (index < children / 2)
            before += tree_->GetLeafCount(child);
        else if (index == children / 2 && children % 2 == 1)
            middle = tree_->GetLeafCount(child);
    }
    return static_cast<double>(before) / leaves + middle / (leaves * 2.0);
}

void CSegDiagram::Relayout()
{
    clearElements();
    // Makes layoutChildren measure a child box afresh, as box sizes may differ from the last
    // layout.
    childBoxKnown_ = false;
    if (tree_ != nullptr && tree_->GetRoot() != nullptr) {
        if (mode_ == segdiagram::Outline)
            layoutOutline();
        else
            layoutTree();
    }
    if (canvas_ != nullptr)
        canvas_->Refresh();
}

// Gives the root a slot with one cell per leaf and places it at the average of the slot's centre
// and its balance point. With 4 leaves, box width 40, gap 10, left margin 5 and balance 0.25, the
// slot is 200 and x is (100 + 10 + 50) / 2 = 80. A root without children stays at the margins.
void CSegDiagram::layoutTree()
{
    CSegNode* root = tree_->GetRoot();
    const QSize box = boxSize(root);
    const bool across = mode_ == segdiagram::LeftToRight;
    const int leaves = tree_->GetLeafCount(root);
    const bool hasChildren = tree_->GetChildCount(root) > 0;
    addBox(root, QPoint(0, 0));
    int x = left_;
    int y = top_;
    int slot = 0;
    if (across) {
        slot = leaves * (box.height() + vgap_);
        if (hasChildren)
            y = (slot / 2 + 2 * top_ + truncated(slot * balance(root))) / 2;
    } else {
        slot = leaves * (box.width() + hgap_);
        if (hasChildren)
            x = (slot / 2 + 2 * left_ + truncated(slot * balance(root))) / 2;
    }
    if (elements_.GetSize() > 0)
        elements_.GetAt(0)->GetShape()->SetPosition(QPoint(x, y));
    // For the first level the parent box is the root's, which may differ in size from the boxes
    // below it.
    childBox_ = box;
    layoutChildren(root, across ? y : x, 0, slot, across);
}

// Shares the parent's slot among its children by leaf count and recurses into each share. Slot
// positions exclude the margin, while parentPos includes it. The parent's position comes as an
// argument because its box may not have been moved there yet.
void CSegDiagram::layoutChildren(CSegNode* parent, int parentPos, int slotStart, int slotWidth, bool across)
{
    const int parentLeaves = tree_->GetLeafCount(parent);
    // Copied before the loop, since the first child measured replaces childBox_. That one
    // measurement then serves as the size of every node below the root.
    const QSize parentBox = childBox_;
    int cursor = slotStart;
    for (CSegNode* child = tree_->GetFirstChild(parent); child != nullptr; child = tree_->GetNextSibling(child)) {
        const int index = elements_.GetSize();
        addBox(child, QPoint(0, 0));
        if (!childBoxKnown_) {
            childBox_ = boxSize(child);
            childBoxKnown_ = true;
        }
        const int bw = childBox_.width();
        const int bh = childBox_.height();
        const int cellW = bw + hgap_;
        const int cellH = bh + vgap_;
        const int depth = tree_->GetDepth(child);
        // A child with 1 of the parent's 4 leaves gets 50 of a 200 slot. The division is done in
        // double, as integer division would give 0.
        const int width = truncated(static_cast<double>(tree_->GetLeafCount(child)) / parentLeaves * slotWidth);
        const bool hasChildren = tree_->GetChildCount(child) > 0;
        QPoint at;
        if (across) {
            int y = cursor + top_ + width / 2;
            // The same averaging as for the root, shifted by the cursor. Across the page, cursor
            // 40, margin 5, width 160 and balance 0.25 give 125 at first, then (125 + 5 + 40 + 40)
            // / 2 = 105.
            if (hasChildren)
                y = (y + top_ + cursor + truncated(width * balance(child))) / 2;
            at = QPoint(depth * cellW + left_, y);
        } else {
            int x = cursor + left_ + width / 2;
            if (hasChildren)
                x = (x + left_ + cursor + truncated(width * balance(child))) / 2;
            at = QPoint(x, depth * cellH + top_);
        }
        layoutChildren(child, across ? at.y() : at.x(), cursor, width, across);
        // The index was taken before the recursion, and descendants are appended behind it, so it
        // still points at the child's own box if one was added.
        if (index < elements_.GetSize() && RefAt(index) != nullptr && RefAt(index)->node == child)
            elements_.GetAt(index)->GetShape()->SetPosition(at);
        if (across) {
            // Three pieces join the boxes: out of the parent's right edge to the middle of the
            // gap, along to the child's centre height, then into its left edge. With margin 5,
            // width 40 and gap 10, a first-level connector starts at x 45, turns at 50 and ends at
            // 55.
            const QPoint a(left_ + parentBox.width() + (depth - 1) * cellW, parentPos + parentBox.height() / 2);
            const QPoint b(a.x() + hgap_ / 2, a.y());
            const QPoint c(b.x(), at.y() + bh / 2);
            addLine(a, b, parent, child);
            addLine(b, c, parent, child);
            addLine(c, QPoint(at.x(), c.y()), parent, child);
        } else {
            const QPoint a(parentPos + parentBox.width() / 2, top_ + parentBox.height() + (depth - 1) * cellH);
            const QPoint b(a.x(), a.y() + vgap_ / 2);
            const QPoint c(at.x() + bw / 2, b.y());
            addLine(a, b, parent, child);
            addLine(b, c, parent, child);
            addLine(c, QPoint(c.x(), at.y()), parent, child);
        }
        cursor += width;
    }
}

void CSegDiagram::layoutOutline()
{
    const QSize box = boxSize(tree_->GetRoot());
    const int cellW = box.width() + hgap_;
    const int cellH = box.height() + vgap_;
    // For each depth, the y where the next vertical piece below the latest node there begins: the
    // bottom of its box at first, then the height of its last connected child. This needs the walk
    // to reach a parent before its children.
    std::array<int, 50> next{};
    int y = top_;
    CSegTreeIterator walk(*tree_);
    while (CSegNode* node = walk.Next()) {
        // Keeps the index inside the array; nodes deeper than 49 share the last column.
        const int depth = std::min(tree_->GetDepth(node), static_cast<int>(next.size()) - 1);
        const int x = depth * cellW + left_;
        addBox(node, QPoint(x, y));
        next[static_cast<std::size_t>(depth)] = y + box.height();
        if (depth > 0) {
            CSegNode* parent = tree_->GetParent(node);
            const int column = (depth - 1) * cellW + left_ + box.width() / 2;
            const int mid = y + box.height() / 2;
            auto& from = next[static_cast<std::size_t>(depth - 1)];
            // With top 5, box height 20 and gap 10, the first child's vertical runs from 25 to 45
            // and the next sibling's from 45 to 75, so the pieces do not overlap. The ref names
            // the parent twice because this piece belongs to no single child, yet other must be
            // set.
            addLine(QPoint(column, from), QPoint(column, mid), parent, parent);
            addLine(QPoint(column, mid), QPoint(x, mid), parent, node);
            from = mid;
        }
        y += cellH;
    }
}

void CSegDiagram::RepaintShape(const CVisShape* shape) const
{
    if (shape == nullptr || canvas_ == nullptr)
        return;
    // The margin is added after scaling, so it stays 2 screen pixels at every zoom.
    canvas_->viewport()->update(canvas_->zoom().ScaleRect(shape->GetRect()).adjusted(-2, -2, 2, 2));
}

void CSegDiagram::OnLButtonDown(QWidget*, unsigned nFlags, QPoint)
{
    if ((nFlags & ui::MK_SHIFT) == 0)
        return;
    const int zoom = canvas_->GetZoom();
    // Shift-click steps the zoom 90, 60, 180 and back to 90; any other value goes to 90 first.
    canvas_->SetZoom(zoom == 90 ? 60 : zoom == 60 ? 180 : 90);
    canvas_->Refresh();
}

void CSegDiagram::OnRButtonDown(QWidget*, unsigned nFlags, QPoint)
{
    if ((nFlags & ui::MK_SHIFT) == 0)
        return;
    // SetMode wraps the value, so repeated shift-clicks cycle through the three layouts.
    SetMode(mode_ + 1);
}

void CSegDiagram::OnClose(QWidget*)
{
    if (canvas_ != nullptr)
        canvas_->hide();
    // Deletion waits for the event loop because the destructor also deletes the window, which may
    // still be handling its close. A standalone diagram must therefore be created with new and not
    // deleted by its creator after closing.
    if (standalone_)
        QMetaObject::invokeMethod(
            qApp, [this] { delete this; }, Qt::QueuedConnection);
}

// One scroll step is the height of the first element, normally the root's box, and at least 1.
// Returns 0 and leaves step untouched when nothing is laid out.
int CSegDiagram::GetVertLineStep(int* step)
{
    if (elements_.GetSize() == 0 || elements_.GetAt(0) == nullptr)
        return 0;
    *step = std::max(1, elements_.GetAt(0)->GetShape()->GetRect().height());
    return 1;
}

int CSegDiagram::GetHorzLineStep(int* step)
{
    if (elements_.GetSize() == 0 || elements_.GetAt(0) == nullptr)
        return 0;
    *step = std::max(1, elements_.GetAt(0)->GetShape()->GetRect().width());
    return 1;
}

}  // namespace zolva::datatools
