// The text-line items and the page heading and footing with their request text.
#include "painter/text_items.h"

#include "painter/painter_menus.h"
#include "painter/printer_dc.h"
#include "painter/report_canvas.h"

#include <QFontMetrics>
#include <QStringList>

namespace zolva::painter {

void WriteHeadingLines(QString& out, const request::CHeadingElementList& elements)
{
    const QChar quote = QLatin1Char('"');
    if (elements.IsEmpty()) {
        out += QStringLiteral("\"  \"");
        return;
    }
    out += quote;
    int current = 1;
    bool previousField = false;
    bool first = true;
    auto newLine = [&] {
        if (out.endsWith(quote))
            out += QLatin1Char(' ');
        out += QStringLiteral("\"\r\n\"");
        ++current;
    };
    for (int i = 0; i < elements.GetCount(); ++i) {
        const request::CHeadingElement& element = *elements.Item(i);
        const QString& text = element.GetText();
        if (element.GetLine() != current) {
            // Every skipped line number is an empty line of its own.
            do
                newLine();
            while (current < element.GetLine());
            out += text;
        } else if (previousField || element.IsField() || text == QLatin1String(" ") || first) {
            // A field closed by '>' needs no blank before the text after it.
            if (previousField && !element.IsField() && !out.endsWith(QLatin1Char(' ')) &&
                !out.endsWith(QLatin1Char('>')) && !text.startsWith(QLatin1Char(' ')))
                out += QLatin1Char(' ');
            out += text;
        } else if (!text.isEmpty() || element.mark.isEmpty()) {
            out += QStringLiteral("<+0>") + text;
        }
        previousField = element.IsField();
        first = false;
    }
    if (out.endsWith(quote))
        out += QLatin1Char(' ');
    out += QStringLiteral("\"\r\n");
}

CTextLinesItem::CTextLinesItem()
{
    flags_ = 0;
}

CTextLinesItem::CTextLinesItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
                               COLORREF backColor, int hGrid, int vGrid)
    : CReportItem(canvas, field, font, textColor, backColor, hGrid, vGrid)
{
    // A text-line item's grids never follow the report's.
    flags_ = 0;
}

CTextLinesItem::~CTextLinesItem()
{
    if (canvas() != nullptr)
        canvas()->ForgetItem(this);
}

int CTextLinesItem::MeasureWidth(CPrinterDC&)
{
    return canvas() != nullptr ? canvas()->PageBodyWidth() : 0;
}

int CTextLinesItem::GetWidth()
{
    return canvas() != nullptr ? canvas()->PageBodyWidth() : 0;
}

void CTextLinesItem::DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin)
{
    Draw(dc, part, origin);
    PrepareDC(dc);
    if (part.pane != nullptr)
        return;
    const QStringList lines = QString(text_).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    origin += QPoint(GetLeftExtension(), 2);
    const QFontMetrics metrics(CPrinterDC::CreateFont(GetScreenFont()));
    for (const QString& line : lines) {
        QPoint at = origin;
        if (CentresLines())
            at.setX(part.rect.left() + (part.rect.width() - metrics.horizontalAdvance(line)) / 2);
        DrawPartText(dc, part, at, line);
        origin.ry() += GetLineHeight();
    }
}

bool CTextLinesItem::CanEditText() const
{
    return false;
}

void CTextLinesItem::SetElements(const request::CHeadingElementList& elements)
{
    request::DeleteObListContents(&elements_);
    for (int i = 0; i < elements.GetCount(); ++i)
        elements_.Append(new request::CHeadingElement(*elements.Item(i)));
}

CPageHeadItem::CPageHeadItem() = default;

bool CPageHeadItem::CentresLines() const
{
    return canvas() != nullptr && canvas()->HeadingCenter();
}

bool CPageFootItem::CentresLines() const
{
    return canvas() != nullptr && canvas()->FootingCenter();
}

CPageHeadItem::CPageHeadItem(CReportCanvas* canvas, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
                             int hGrid, int vGrid)
    : CPageTextItem(canvas, nullptr, font, textColor, backColor, hGrid, vGrid)
{
}

void CPageHeadItem::InitPopupMenu(QMenu& menu)
{
    CheckMenuItem(menu, cmd::kHeadingCenter, canvas() != nullptr && canvas()->HeadingCenter());
}

void CPageHeadItem::WriteRequest(QString& out)
{
    if (text_.isEmpty())
        return;
    out += canvas() != nullptr && canvas()->HeadingCenter() ? QStringLiteral("\r\nHEADING CENTER \r\n")
                                                            : QStringLiteral("\r\nHEADING\r\n");
    WriteHeadingLines(out, elements_);
}

CPageFootItem::CPageFootItem() = default;

CPageFootItem::CPageFootItem(CReportCanvas* canvas, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
                             int hGrid, int vGrid)
    : CPageTextItem(canvas, nullptr, font, textColor, backColor, hGrid, vGrid)
{
}

void CPageFootItem::InitPopupMenu(QMenu& menu)
{
    CheckMenuItem(menu, cmd::kFootingCenter, canvas() != nullptr && canvas()->FootingCenter());
    CheckMenuItem(menu, cmd::kFootingBottom, canvas() != nullptr && canvas()->FootingBottom());
}

void CPageFootItem::WriteRequest(QString& out)
{
    if (text_.isEmpty())
        return;
    out += QStringLiteral("\r\nFOOTING");
    if (canvas() != nullptr && canvas()->FootingCenter())
        out += QStringLiteral(" CENTER");
    if (canvas() != nullptr && canvas()->FootingBottom())
        out += QStringLiteral(" BOTTOM");
    out += QStringLiteral("\r\n");
    WriteHeadingLines(out, elements_);
}

}  // namespace zolva::painter
