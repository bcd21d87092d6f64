// The shapes of the Task Viewer: a chunk's icon with its label under it, highlighted when
// selected, and the small diamond of an insertion point.
#pragma once

#include "canvas/vis_links.h"
#include "canvas/vis_shapes.h"

#include <QRect>
#include <QString>

namespace zolva::canvas {
class CVisShape;
}

namespace zolva::appmgr {

// The chunk shape: the icon is the first shape, the label the second, the label centred under
// the icon within a bounding rectangle a little wider than the icon.
class CTaskViewerLink : public canvas::CVisSelectableLink {
public:
    CTaskViewerLink(canvas::CVisShape* icon, canvas::CVisShape* label, QPoint position);

    QRect GetRect() const override;
    void Draw(QPainter* dc) const override;
    void SetPosition(QPoint point) override;
    bool HitTest(QPoint point) const override;

private:
    QRect rect_;
};

// A chunk's label: one line of text drawn as the text shape draws it, its size measured once for
// each text and font, as a procedure shows the same few labels thousands of times.
class CTaskViewerLabel : public canvas::CVisRectElement {
public:
    CTaskViewerLabel(const QString& text, int height, const QString& face, unsigned flags);

    void Draw(QPainter* dc) const override;
    QPen CreateLinkPen() const override;
    const QString& GetText() const { return text_; }

private:
    QString text_;
    QString face_;
    unsigned flags_;
};

// The insertion point shape (the diamond, with an empty one-pixel label above it).
canvas::CVisSelectableLink* MakeInsertionPointShape();
// The chunk shape for an icon resource and a label in the font given.
CTaskViewerLink* MakeChunkShape(unsigned iconId, const QString& label, const QString& fontName, int fontSize,
                                unsigned fontAttrib);
// The icon shape of a resource, for SetFirstShape.
canvas::CVisShape* MakeChunkIcon(unsigned iconId);

}  // namespace zolva::appmgr
