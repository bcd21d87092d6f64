// The font objects of the text shapes.
#include "canvas/vis_fonts.h"

#include "canvas/vis_shapes.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace zolva::canvas {

// A zero height returns before any pixel size is set, so the face keeps its default size. A
// negative height becomes the pixel size directly; a positive one is only the starting size for
// the loop below.
QFont MakeVisFont(int height, const QString& face, unsigned flags)
{
    QFont font(face);
    font.setItalic((flags & visfont::Italic) != 0);
    font.setWeight((flags & visfont::Bold) != 0 ? QFont::Bold : QFont::Normal);
    font.setUnderline((flags & visfont::Underline) != 0);
    font.setStrikeOut((flags & visfont::StrikeOut) != 0);
    const int wanted = std::abs(height);
    if (wanted == 0)
        return font;
    font.setPixelSize(wanted);
    if (height > 0) {
        // A cell height: shrink the em size until ascent + descent is no taller than asked.
        for (int tries = 0; tries < 4; ++tries) {
            const int cell = QFontMetrics(font).height();
            if (cell <= wanted || font.pixelSize() <= 1)
                break;
            // With 20 wanted and a measured cell of 24, size 20 becomes 17. If rounding gives the
            // same size again, the size drops by one, so each try makes progress; it cannot fall
            // below 1.
            const int next = std::max(1, static_cast<int>(std::lround(double(font.pixelSize()) * wanted / cell)));
            font.setPixelSize(next < font.pixelSize() ? next : font.pixelSize() - 1);
        }
    }
    return font;
}

CVisFont::CVisFont(int height, QPainter* dc, const QString& face, unsigned flags)
    : font_(MakeVisFont(height, face, flags)),
      dc_(dc)
{
    Select();
}

CVisFont::CVisFont(ScaledTag, int height, QPainter* dc, const QString& face, unsigned flags) : dc_(dc)
{
    int logical = height;
    if (dc != nullptr) {
        // At a vertical scale of 2 a height of 12 becomes 6, which the painter enlarges back to
        // 12. A zero scale cannot be divided by, so the height is then used unconverted.
        const double scale = dc->worldTransform().m22();
        if (scale != 0.0)
            logical = static_cast<int>(std::lround(height / scale));
    }
    font_ = MakeVisFont(logical, face, flags);
    Select();
}

void CVisFont::Select()
{
    // Leaves selected_ false, so the destructor will not touch this painter.
    if (dc_ == nullptr || !dc_->isActive())
        return;
    previous_ = dc_->font();
    dc_->setFont(font_);
    selected_ = true;
}

CVisFont::~CVisFont()
{
    // The painter must outlive this object. Nested font objects have to go in reverse order of
    // creation, or an outer font is put back too early.
    if (selected_)
        dc_->setFont(previous_);
}

CVisScaledFont::CVisScaledFont(int height, QPainter* dc, const QString& face, unsigned flags)
    : CVisFont(ScaledTag{}, height, dc, face, flags)
{
}

}  // namespace zolva::canvas
