// The shared item choosers: the printer font dialog at 1:1 and the snapped colour dialog.
#include "painter/item_choosers.h"

#include "painter/report_canvas.h"
#include "painter/report_item.h"
#include "platform/styletab/colour_table.h"
#include "platform/ui/font_dialog.h"

#include <QApplication>
#include <QColorDialog>

namespace zolva::painter {
namespace {

// Multiplies in 64 bits before dividing, and the division cuts towards zero. At 300 dpi, 12 points
// are 12 * 300 / 72 = 50 units.
int MulDiv(int value, int numerator, int denominator)
{
    return denominator == 0 ? 0 : static_cast<int>((static_cast<long long>(value) * numerator) / denominator);
}

}  // namespace

// Compares squared channel differences, so being off by 10 and 5 in two channels counts 125. On a
// tie the lower index wins, and the colour comes back unchanged if the table offers none.
COLORREF SnapToStyleColour(COLORREF color)
{
    auto channel = [](COLORREF c, int shift) { return static_cast<long>((c >> shift) & 0xFF); };
    COLORREF best = color;
    long bestDistance = -1;
    for (std::int16_t index = 0; index < styletab::kColourCount; ++index) {
        const std::int32_t rgb = styletab::GETRGBFROMINDEX(index);
        // A negative entry holds no colour and must be skipped before the cast to unsigned.
        if (rgb < 0)
            continue;
        const auto candidate = static_cast<COLORREF>(rgb);
        long distance = 0;
        for (int shift : {0, 8, 16}) {
            const long d = channel(candidate, shift) - channel(color, shift);
            distance += d * d;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

bool ChooseItemFont(LOGFONT& font, COLORREF& color, CReportCanvas* canvas, QWidget* owner)
{
    // Heights are in the pixels of the printer the canvas lays out on.
    const int dpi = canvas != nullptr ? canvas->GetPrinterDC().GetResolution() : CPrinterDC::kDpi;
    if (owner == nullptr)
        owner = QApplication::focusWidget();
    // Remembered before the dialog opens, so that focus returns to the same widget after OK and
    // Cancel alike.
    QWidget* focus = QApplication::focusWidget();
    ui::FontChoice choice;
    // "Arial Bold" is offered as "Arial"; the bold box is set from the weight, not from the name.
    choice.face = font.face();
    // The style words are the dialog's own boxes.
    for (const char* word : {" Bold", " Italic"})
        choice.face.remove(QLatin1String(word));
    choice.face = choice.face.trimmed();
    // The sign of the height is ignored on the way in, but the result is always stored negative:
    // -50 at 300 dpi shows as 12 points.
    choice.points = MulDiv(std::abs(static_cast<int>(font.height)), 72, dpi);
    choice.bold = font.weight >= 700;
    choice.italic = font.italic != 0;
    choice.underline = font.underline != 0;
    choice.color = ToQColor(color);
    const bool accepted = ui::CFontDialog::ChooseFont(choice, owner);
    if (focus != nullptr)
        focus->setFocus();
    // Nothing has been written to font or color yet, so Cancel leaves both as they were.
    if (!accepted)
        return false;
    font.setFace(choice.face);
    font.height = static_cast<std::int16_t>(-MulDiv(choice.points, dpi, 72));
    font.width = 0;
    // Only two weights survive an OK: 600 comes back as 400.
    font.weight = choice.bold ? 700 : 400;
    font.italic = choice.italic ? 1 : 0;
    font.underline = choice.underline ? 1 : 0;
    font.strikeOut = 0;
    color = FromQColor(choice.color);
    return true;
}

bool ChooseItemColor(COLORREF& color, QWidget* owner)
{
    const QColor chosen = QColorDialog::getColor(ToQColor(color), owner);
    // Cancel yields an invalid colour, and the caller's value stays.
    if (!chosen.isValid())
        return false;
    color = SnapToStyleColour(FromQColor(chosen));
    return true;
}

}  // namespace zolva::painter
