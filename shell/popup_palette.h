// The pop-up palette window: the canvas pop-up that keeps the size it was made with and answers
// the view-kind query as a palette; and the grid arrangement of its elements.
#pragma once

#include "canvas/vis_canvas.h"

#include <QRect>

#include <cstdint>

namespace zolva::shell {

namespace palette {
// The window frame of the palette as the arrangement counts it: the vertical border width, the
// caption height and the horizontal border height. The caption itself is the window manager's;
// the canvas gets the rest.
inline constexpr int kBorderWidth = 1;
inline constexpr int kBorderHeight = 1;
inline constexpr int kCaptionHeight = 20;
// The view kind a palette answers.
inline constexpr int kViewKind = 5;
}  // namespace palette

class CPopupPaletteWnd : public canvas::CVisCanvasPopupWnd {
public:
    CPopupPaletteWnd(canvas::CVisController* controller, canvas::CVisElementArray* elements, unsigned styleFlags);
    ~CPopupPaletteWnd() override;

    // The window rectangle includes the caption and borders (ArrangePaletteGrid's); the canvas
    // takes its client part. Sets the created flag, then fits to the contents, which keeps the
    // size.
    bool Create(const QString& name, QWidget* parent, std::uint32_t style, const QRect& rect);

    // Does nothing but answer the element count.
    int UpdateScrollRanges() override;
    int GetCanvasKind() const override;

    bool created() const { return created_ != 0; }

protected:
    // Tab is a key of the palette, not a move between windows.
    bool focusNextPrevChild(bool next) override;

private:
    std::int16_t created_ = 0;
};

// Lays the elements out in equal cells of the first element's size, in index order row by row,
// and answers the window rectangle (0, 0, width, height) that holds them with its caption and
// borders. Arrangements: 1 one row, 2 two rows, 3 three rows, 4 one column, 5 two columns,
// 6 three columns; others are taken as 1. No elements give an empty rectangle.
QRect ArrangePaletteGrid(int arrangement, CPopupPaletteWnd* window);

}  // namespace zolva::shell
