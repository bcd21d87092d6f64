// The master-file diagram: the segment structure of one master file as a tree of boxes (a
// picture by segment type and the segment's name), which reports the user's clicks to the
// owning tool's selection list; and the segment chooser, which only reports the clicked segment.
#pragma once

#include "datatools/seg_diagram.h"
#include "datatools/seg_tree.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

namespace zolva::canvas {
class CVisSelectableLink;
}

namespace zolva::schema {
class CMASTERFILE;
}

namespace zolva::datatools {

class CSelectionList;

// Pictures of the segment boxes, 32 x 20.
namespace segbitmap {
inline constexpr unsigned Single = 20574;         // one box, solid outline
inline constexpr unsigned Multiple = 20575;       // two stacked boxes, solid outline
inline constexpr unsigned CrossSingle = 20576;    // one box, dotted outline
inline constexpr unsigned CrossMultiple = 20577;  // two stacked boxes, dotted outline
}  // namespace segbitmap
// The picture of a segment type code.
unsigned SegmentBitmapId(int typeCode);
// The picture drawn for a bitmap id above.
QImage DrawSegmentBitmap(unsigned id);

// The most field names a box keeps.
inline constexpr int kBoxFieldNames = 24;

// The data of a diagram node: the segment's name, type code and first field names (names beyond
// the 24th are dropped), and the box
// shape (picture above the name) whose selected flag is the segment's mark.
class CSegBox : public CSegNodeData {
public:
    CSegBox(const QString& name, int typeCode, const QStringList& fieldNames, const QImage* bitmap);
    ~CSegBox() override;

    QString name;
    std::int16_t typeCode;
    QStringList fieldNames;
    bool cut;  // the segment has more fields than the box keeps
    std::unique_ptr<canvas::CVisSelectableLink> shape;
};

class CMasterDiagram : public CSegDiagram {
public:
    // Title "Master: " and the name; parses the master itself when none is given (a parse error
    // is shown in "Master Parse Status" and leaves the diagram empty).
    CMasterDiagram(QWidget* parent, CSelectionList* selection, const QString& masterName, bool standalone,
                   schema::CMASTERFILE* master, bool show);
    ~CMasterDiagram() override;

    // Marks exactly the boxes of that name (case matters); the selection list holds it, unnotified.
    void SelectOnly(const QString& name);
    // The first box named old name (case ignored) gets a new box of that name, unmarked.
    void RenameSegment(const QString& newName, const QString& oldName);
    // A new box below the box named parent name (case matters); nothing when there is none.
    void AddSegment(const QString& parentName, int typeCode, const QString& newName);
    // Marks (adding silently) or unmarks (removing with notification) the boxes of that name.
    void MarkSegment(const QString& name);
    void UnmarkSegment(const QString& name);

    // The box of a node, null for none.
    CSegBox* BoxOf(CSegNode* node) const;
    CSegBox* FindBox(const QString& name, Qt::CaseSensitivity cs) const;
    bool IsMarked(const QString& name) const;
    CSelectionList* selection() const { return selection_; }
    // The text of the field-name window of a segment: a title line, then its names, one a line,
    // and a note when the list was cut.
    static QString FieldNamesText(const CSegBox& box);

    void OnElementLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnElementLButtonDblClk(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
    void OnElementRButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;

protected:
    canvas::CVisShape* BoxShape(CSegNode* node) const override;
    // The tree of the master's segments, children in file order.
    CSegTree* BuildTree(schema::CMASTERFILE& master) const;
    CSegBox* NewBox(const QString& name, int typeCode, const QStringList& fieldNames) const;
    // The box of an element: its own node's, or for a connector the second node's.
    CSegBox* ClickedBox(int index) const;
    void Toggle(CSegBox& box);

private:
    CSelectionList* selection_;
    std::unique_ptr<schema::CMASTERFILE> ownMaster_;
    std::array<QImage, 4> bitmaps_;
};

// The browser's segment chooser: a click reports the segment to the selection list and leaves
// the marks as they are.
class CSegmentChooser : public CMasterDiagram {
public:
    CSegmentChooser(QWidget* parent, CSelectionList* selection, const QString& masterName);

    void OnElementLButtonDown(QWidget* wnd, unsigned nFlags, QPoint point, int index) override;
};

}  // namespace zolva::datatools
