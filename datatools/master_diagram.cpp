// The master-file diagram: its boxes and pictures, the tree built from a master file, and the
// marks the clicks set.
#include "datatools/master_diagram.h"

#include "datatools/selection_list.h"

#include "canvas/vis_bitmap.h"
#include "canvas/vis_links.h"
#include "canvas/vis_shapes.h"
#include "platform/schema/master_file.h"
#include "platform/ui/message_box.h"
#include "shell/info_window.h"

#include <QPainter>

#include <vector>

namespace zolva::datatools {

using schema::CMASTERFIELD;
using schema::CMASTERFILE;
using schema::CMASTERSEGMENT;

// Turns a master file into a tree of named boxes and carries marks between those boxes and the
// owning tool's selection list. The constructor draws four pictures, parses the master if none is
// handed in, and gives the tree from BuildTree to the base diagram. The boxes point into the
// picture array, so it must outlive the tree. Marking and editing walk the diagram's elements by
// index, skip connectors (entries with a second node) and reach each box through its node. Left
// clicks toggle marks here, while the chooser only reports the segment.
unsigned SegmentBitmapId(int typeCode)
{
    // The code is an index into kSegmentTypeTexts: S and SH (0, 1) are stacked, KM and DKM (6, 8)
    // stacked and dotted, KU, DKU, KLU and KL (5, 7, 9, 10) single and dotted. The codes 2 to 4
    // and unknown ones get the plain single box.
    switch (typeCode) {
        case 0:
        case 1:
            return segbitmap::Multiple;
        case 6:
        case 8:
            return segbitmap::CrossMultiple;
        case 5:
        case 7:
        case 9:
        case 10:
            return segbitmap::CrossSingle;
        default:
            return segbitmap::Single;
    }
}

QImage DrawSegmentBitmap(unsigned id)
{
    QImage image(32, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const bool dotted = id == segbitmap::CrossSingle || id == segbitmap::CrossMultiple;
    const bool stacked = id == segbitmap::Multiple || id == segbitmap::CrossMultiple;
    QPen pen(Qt::black);
    pen.setStyle(dotted ? Qt::DotLine : Qt::SolidLine);
    painter.setPen(pen);
    painter.setBrush(QColor(0xC0, 0xC0, 0xC0));
    if (stacked) {
        // The rear box is drawn first so that the filled front box covers part of it. With the pen
        // the two reach x 30 and y 18, inside the 32 x 20 image.
        painter.drawRect(5, 1, 25, 13);
        painter.drawRect(1, 5, 25, 13);
    } else {
        painter.drawRect(3, 3, 25, 13);
    }
    return image;
}

CSegBox::CSegBox(const QString& segmentName, int code, const QStringList& names, const QImage* bitmap)
    : name(segmentName),
      typeCode(static_cast<std::int16_t>(code)),
      fieldNames(names.mid(0, kBoxFieldNames)),
      cut(names.size() > kBoxFieldNames)
{
    // The element takes a non-const pointer, hence the cast. It points at the caller's image,
    // which must live as long as this box.
    auto* picture =
        new canvas::CVisBitmapElement(const_cast<QImage*>(bitmap), false, QPoint(0, 0), QSize(0, 0), segdiagram::kCopy);
    auto* label = new canvas::CVisTextElement(name, QPoint(0, 0), 12, QStringLiteral("Arial"), 0, segdiagram::kCopy);
    shape = std::make_unique<canvas::CVisSelectableLink>(picture, label, QPoint(0, 0), canvas::vislink::BelowCentred);
}

CSegBox::~CSegBox() = default;

CMasterDiagram::CMasterDiagram(QWidget* parent, CSelectionList* selection, const QString& masterName, bool standalone,
                               CMASTERFILE* master, bool show)
    : CSegDiagram(parent, QStringLiteral("Master: ") + masterName, segdiagram::TopDown, 30, 10, 30, 30, nullptr,
                  standalone, show),
      selection_(selection)
{
    const std::array<unsigned, 4> ids{segbitmap::Single, segbitmap::Multiple, segbitmap::CrossSingle,
                                      segbitmap::CrossMultiple};
    // The order of ids is the order NewBox counts on, and the pictures must be drawn before
    // BuildTree takes their addresses.
    for (std::size_t i = 0; i < ids.size(); ++i)
        bitmaps_[i] = DrawSegmentBitmap(ids[i]);
    if (master == nullptr) {
        // A master that is handed in is only read and stays the caller's; one parsed here belongs
        // to the diagram. After a parse error the constructor returns before SetTree, so the tree
        // is never built.
        ownMaster_ = std::make_unique<CMASTERFILE>(masterName.toStdString(), 0);
        if (ownMaster_->GETERROR() != 0) {
            ui::messageBox(QString::fromStdString(ownMaster_->GETPARSEERRORMSG()), ui::MB_OK,
                           QStringLiteral("Master Parse Status"));
            return;
        }
        master = ownMaster_.get();
    }
    SetTree(BuildTree(*master));
}

// Members are destroyed before the base class. Without this call bitmaps_ would be gone while the
// base still held boxes pointing into it.
CMasterDiagram::~CMasterDiagram()
{
    // The boxes point at this diagram's pictures: they go first.
    SetTree(nullptr);
}

CSegBox* CMasterDiagram::NewBox(const QString& name, int typeCode, const QStringList& fieldNames) const
{
    const unsigned id = SegmentBitmapId(typeCode);
    // The bitmap ids are consecutive, so CrossSingle gives 20576 - 20574 = 2, the third picture.
    return new CSegBox(name, typeCode, fieldNames, &bitmaps_[id - segbitmap::Single]);
}

// Walks the segments depth first without recursion; pending holds the next sibling for each open
// level. With root A and children B and C: A is added and its null sibling pushed, B is added
// below A and C pushed. B has no child, so C is popped and node climbs back to A, where C is
// added. The remaining nulls then empty the stack and end the walk.
CSegTree* CMasterDiagram::BuildTree(CMASTERFILE& master) const
{
    auto* tree = new CSegTree;
    std::vector<CMASTERSEGMENT*> pending;
    CSegNode* node = nullptr;
    CMASTERSEGMENT* segment = master.GETROOTSEG();
    while (segment != nullptr) {
        QStringList names;
        schema::POSITION pos = segment->GETFIRSTFIELDPOS();
        // One name more than a box keeps is read: with 24 names held the loop still takes a 25th,
        // which is how CSegBox learns that the list was cut.
        while (pos && names.size() <= kBoxFieldNames) {
            const CMASTERFIELD* field = segment->GETNEXTFIELD(pos);
            names << QString::fromStdString(field->GETNAME());
        }
        node = tree->AddChild(
            new CSegNode(NewBox(QString::fromStdString(segment->GETSEGNAME()), segment->GETSEGTYPECODE(), names)));
        // A null sibling is pushed too, so each pop stands for exactly one level and matches one
        // GetParent step.
        pending.push_back(segment->GETNEXTSIBLING());
        segment = segment->GETFIRSTCHILDSEGMENT();
        while (segment == nullptr && !pending.empty()) {
            segment = pending.back();
            pending.pop_back();
            node = tree->GetParent(node);
        }
        // The next AddChild call names no parent, so the current node has to be set to the level
        // the walk has reached.
        tree->SetCurrent(node);
    }
    return tree;
}

CSegBox* CMasterDiagram::BoxOf(CSegNode* node) const
{
    if (node == nullptr || GetTree() == nullptr)
        return nullptr;
    // Node data that is not a CSegBox also gives null, so callers test the result.
    return dynamic_cast<CSegBox*>(GetTree()->GetData(node));
}

canvas::CVisShape* CMasterDiagram::BoxShape(CSegNode* node) const
{
    CSegBox* box = BoxOf(node);
    return box != nullptr ? box->shape.get() : nullptr;
}

CSegBox* CMasterDiagram::FindBox(const QString& name, Qt::CaseSensitivity cs) const
{
    // Elements() is not const, hence the cast. The walk runs from the last element down, so of two
    // boxes with an equal name the one with the higher index is found.
    for (int i = const_cast<CMasterDiagram*>(this)->Elements().GetSize() - 1; i >= 0; --i) {
        const CSegRef* ref = RefAt(i);
        if (ref == nullptr || ref->other != nullptr)
            continue;
        CSegBox* box = BoxOf(ref->node);
        if (box != nullptr && box->name.compare(name, cs) == 0)
            return box;
    }
    return nullptr;
}

bool CMasterDiagram::IsMarked(const QString& name) const
{
    CSegBox* box = FindBox(name, Qt::CaseSensitive);
    return box != nullptr && box->shape->IsSelected();
}

void CMasterDiagram::SelectOnly(const QString& name)
{
    // The list and the old marks are emptied together, so a name without a box leaves both empty.
    selection_->Clear();
    for (int i = Elements().GetSize() - 1; i >= 0; --i) {
        const CSegRef* ref = RefAt(i);
        CSegBox* box = ref != nullptr && ref->other == nullptr ? BoxOf(ref->node) : nullptr;
        if (box == nullptr)
            continue;
        RepaintShape(box->shape.get());
        box->shape->Deselect();
        if (box->name == name) {
            box->shape->Select();
            selection_->AddSilently(name);
        }
    }
}

void CMasterDiagram::RenameSegment(const QString& newName, const QString& oldName)
{
    for (int i = Elements().GetSize() - 1; i >= 0; --i) {
        const CSegRef* ref = RefAt(i);
        CSegBox* box = ref != nullptr && ref->other == nullptr ? BoxOf(ref->node) : nullptr;
        if (box == nullptr || box->name.compare(oldName, Qt::CaseInsensitive) != 0)
            continue;
        CSegNode* node = ref->node;
        // The node gets its new box before the old one is deleted, so it never points at freed
        // memory. The type code is read from the old box while it still exists.
        GetTree()->SetData(node, NewBox(newName, box->typeCode, {}));
        delete box;
        Relayout();
        return;
    }
}

void CMasterDiagram::AddSegment(const QString& parentName, int typeCode, const QString& newName)
{
    for (int i = Elements().GetSize() - 1; i >= 0; --i) {
        const CSegRef* ref = RefAt(i);
        CSegBox* box = ref != nullptr && ref->other == nullptr ? BoxOf(ref->node) : nullptr;
        if (box == nullptr || box->name != parentName)
            continue;
        // The parent node is passed explicitly, so the tree's current node left by BuildTree plays
        // no part.
        GetTree()->AddChild(new CSegNode(NewBox(newName, typeCode, {})), ref->node);
        Relayout();
        return;
    }
}

// Other boxes keep their marks, unlike in SelectOnly.
void CMasterDiagram::MarkSegment(const QString& name)
{
    for (int i = Elements().GetSize() - 1; i >= 0; --i) {
        const CSegRef* ref = RefAt(i);
        CSegBox* box = ref != nullptr && ref->other == nullptr ? BoxOf(ref->node) : nullptr;
        if (box == nullptr)
            continue;
        RepaintShape(box->shape.get());
        if (box->name == name) {
            box->shape->Select();
            selection_->AddSilently(name);
        }
    }
}

void CMasterDiagram::UnmarkSegment(const QString& name)
{
    for (int i = Elements().GetSize() - 1; i >= 0; --i) {
        const CSegRef* ref = RefAt(i);
        CSegBox* box = ref != nullptr && ref->other == nullptr ? BoxOf(ref->node) : nullptr;
        if (box == nullptr)
            continue;
        RepaintShape(box->shape.get());
        if (box->name == name) {
            box->shape->Deselect();
            selection_->Remove(name);
        }
    }
}

CSegBox* CMasterDiagram::ClickedBox(int index) const
{
    const CSegRef* ref = RefAt(index);
    if (ref == nullptr)
        return nullptr;
    return BoxOf(ref->other != nullptr ? ref->other : ref->node);
}

void CMasterDiagram::Toggle(CSegBox& box)
{
    // ToggleSelected returns the new state, so the list follows the box: true adds the name, false
    // removes it.
    if (box.shape->ToggleSelected())
        selection_->Add(box.name);
    else
        selection_->Remove(box.name);
    RepaintShape(box.shape.get());
}

void CMasterDiagram::OnElementLButtonDown(QWidget*, unsigned nFlags, QPoint, int index)
{
    // Without Shift the old selection goes first and the clicked box is then toggled from
    // unmarked. With A and B marked, a plain click on A leaves just A marked, while Shift and a
    // click on A leaves just B.
    if ((nFlags & ui::MK_SHIFT) == 0) {
        selection_->Clear();
        for (int i = 0; i < Elements().GetSize(); ++i) {
            const CSegRef* ref = RefAt(i);
            CSegBox* box = ref != nullptr && ref->other == nullptr ? BoxOf(ref->node) : nullptr;
            if (box != nullptr && box->shape->IsSelected()) {
                RepaintShape(box->shape.get());
                box->shape->Deselect();
            }
        }
    }
    if (CSegBox* box = ClickedBox(index))
        Toggle(*box);
}

// The double click acts on the selection list as it stands, not on the element under the pointer.
void CMasterDiagram::OnElementLButtonDblClk(QWidget*, unsigned, QPoint, int)
{
    selection_->OnItemsActivated();
}

// For a segment with 30 fields the text is the title line, 24 names and "(first 24 only)".
QString CMasterDiagram::FieldNamesText(const CSegBox& box)
{
    QString text = QStringLiteral("Fields of ") + box.name + u':';
    for (const QString& name : box.fieldNames)
        text += u'\n' + name;
    if (box.cut)
        text += QStringLiteral("\n(first %1 only)").arg(kBoxFieldNames);
    return text;
}

void CMasterDiagram::OnElementRButtonDown(QWidget* wnd, unsigned, QPoint point, int index)
{
    const CSegRef* ref = RefAt(index);
    // For a connector this is its first node's box, where ClickedBox takes the second's.
    CSegBox* box = ref != nullptr ? BoxOf(ref->node) : nullptr;
    if (box == nullptr)
        return;
    shell::CInfoWin* window = nullptr;
    shell::ShowInfoWindow(wnd, FieldNamesText(*box), point, QStringLiteral("Arial"), 10, true, &window);
    shell::DestroyInfoWindow(&window);
}

// Passing no master makes the base class parse it by name and own it.
CSegmentChooser::CSegmentChooser(QWidget* parent, CSelectionList* selection, const QString& masterName)
    : CMasterDiagram(parent, selection, masterName, false, nullptr, false)
{
}

void CSegmentChooser::OnElementLButtonDown(QWidget*, unsigned, QPoint, int index)
{
    // Neither the list is cleared nor a box toggled here, so Shift makes no difference.
    const CSegRef* ref = RefAt(index);
    if (CSegBox* box = ref != nullptr ? BoxOf(ref->node) : nullptr)
        selection()->OnItemAdded(box->name);
}

}  // namespace zolva::datatools
