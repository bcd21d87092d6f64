// The font objects of the text shapes: a font chosen on a painter for one drawing or measuring
// step, and put back when the object goes.
#pragma once

#include <QFont>
#include <QString>

class QPainter;

namespace zolva::canvas {

// The font of a height in logical units, a face and the font flags (visfont::Italic …): weight
// 700 for bold, else 400. A positive height is the cell height (ascent + descent), a negative one
// the character height, as the text shapes measure them.
QFont MakeVisFont(int height, const QString& face, unsigned flags);

// Selects the font on the painter and restores the painter's previous font when destroyed.
// Without a painter nothing is selected or restored.
class CVisFont {
public:
    CVisFont(int height, QPainter* dc, const QString& face, unsigned flags);
    ~CVisFont();
    CVisFont(const CVisFont&) = delete;
    CVisFont& operator=(const CVisFont&) = delete;

    const QFont& font() const { return font_; }

protected:
    struct ScaledTag {};
    CVisFont(ScaledTag, int height, QPainter* dc, const QString& face, unsigned flags);

private:
    void Select();

    QFont font_;
    QFont previous_;
    bool selected_ = false;
    QPainter* dc_;
};

// The same with the height given in device pixels: converted to logical units through the
// painter's vertical scale, so the text keeps its pixel size whatever the canvas zoom.
class CVisScaledFont : public CVisFont {
public:
    CVisScaledFont(int height, QPainter* dc, const QString& face, unsigned flags);
};

}  // namespace zolva::canvas
