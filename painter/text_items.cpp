// The text-line items and the page heading and footing with their request text.
#include "painter/text_items.h"

#include "painter/in_place_editor.h"
#include "painter/painter_menus.h"
#include "painter/printer_dc.h"
#include "painter/report_canvas.h"
#include "painter/report_wnd.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace zolva::painter {

// Keeps headings, footings and break texts editable in place and turns their elements into quoted
// request lines. Selecting an item opens one pane over one of its parts; a change in the pane
// comes back through OnEditorChanged, which refills text_ and elements_ together, so closing the
// pane only discards the widget. Drawing reads text_ while the request lines are written from
// elements_, so whoever sets one must keep the other in step. The pane has no owner while it is
// loaded or moved from part to part, so those steps are not taken for the user's edits.
void WriteHeadingLines(QString& out, const request::CHeadingElementList& elements)
{
    const QChar quote = QLatin1Char('"');
    // An empty list gives one quoted line of two blanks, and no line end after it.
    if (elements.IsEmpty()) {
        out += QStringLiteral("\"  \"");
        return;
    }
    out += quote;
    int current = 1;
    bool previousField = false;
    bool first = true;
    // An empty line would leave two quotes side by side; the blank keeps them apart. current
    // counts the line now open, starting at 1.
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
            // Two plain texts side by side on one line, Net and Total, come out as Net<+0>Total.
            // An element without text but with a mark writes nothing.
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
    // The owner is cleared before the delete so that nothing the pane does while it goes reaches a
    // half-destroyed item. pane_ is a QPointer, so a pane already deleted with its parent window
    // reads as null here.
    if (pane_ != nullptr) {
        pane_->SetOwner(nullptr);
        delete pane_.data();
    }
    if (canvas() != nullptr)
        canvas()->ForgetItem(this);
}

// The width is the page body's whatever the text says, and 0 while the item has no canvas.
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
    // A pane over this part shows the text itself, so only the ground is drawn beneath it.
    if (part.pane != nullptr)
        return;
    // Dropping CR and splitting at LF makes CR LF and bare LF give the same lines; a break at the
    // very end adds an empty last line.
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

// The text can be edited only while a pane is open, and a subtotal's not even then.
bool CTextLinesItem::CanEditText() const
{
    return GetItemType() != kind::kSubtotal && pane_ != nullptr;
}

bool CTextLinesItem::CanCut() const
{
    return pane_ != nullptr && pane_->CanCut();
}

bool CTextLinesItem::CanCopy() const
{
    return pane_ != nullptr && pane_->CanCopy();
}

bool CTextLinesItem::CanPaste() const
{
    return pane_ != nullptr && pane_->CanPaste();
}

void CTextLinesItem::Cut()
{
    if (pane_ != nullptr)
        pane_->Cut();
}

void CTextLinesItem::Copy()
{
    if (pane_ != nullptr)
        pane_->Copy();
}

void CTextLinesItem::Paste()
{
    if (pane_ != nullptr)
        pane_->Paste();
}

void CTextLinesItem::InsertText(const QString& text)
{
    if (pane_ == nullptr)
        return;
    pane_->setFocus(Qt::OtherFocusReason);
    // Content still pending is loaded before the insertion; loaded afterwards, it would replace
    // the inserted text.
    pane_->FlushPending();
    pane_->InsertText(text);
}

bool CTextLinesItem::HasOpenEditor() const
{
    return pane_ != nullptr;
}

bool CTextLinesItem::CloseEditor()
{
    // Cleared even when no pane is open, so that a later layout pass, which asks WantsEditorOn,
    // does not put one back.
    editing_ = false;
    if (pane_ == nullptr)
        return true;
    // Every change was taken back as it was made: an untouched text stays as it was read.
    DropPane();
    return true;
}

// Needs an open pane; CloseEditor tests for it.
void CTextLinesItem::DropPane()
{
    CInPlaceTextPane* pane = pane_;
    // Cleared first, so that anything called back while the pane is hidden finds no open editor.
    // The local pointer serves for the rest.
    pane_ = nullptr;
    for (CItemPart* part : parts())
        if (part->pane == pane) {
            part->pane = nullptr;
            part->captionFrame = nullptr;
        }
    pane->SetOwner(nullptr);
    pane->DropFrame();
    pane->hide();
    // The pane may be the one whose key asked for the closing.
    pane->deleteLater();
    if (canvas() != nullptr)
        canvas()->Repaint();
}

void CTextLinesItem::RefreshEditor()
{
    if (pane_ != nullptr)
        LoadPane();
}

void CTextLinesItem::LoadPane()
{
    // Headings, footings, subheads and subfoots load from their elements, which keep fields and
    // line numbers apart; with an empty list, and for the other types, the plain text is loaded.
    // The pane must exist.
    const int type = GetItemType();
    const bool byElements =
        type == kind::kSubhead || type == kind::kSubfoot || type == kind::kPageHead || type == kind::kPageFoot;
    // Loading tells of no change: the owner is set again afterwards.
    pane_->SetOwner(nullptr);
    if (byElements && !elements_.IsEmpty())
        pane_->SetHeadingItems(elements_);
    else
        pane_->SetPaneText(text_);
    pane_->SetOwner(this);
}

void CTextLinesItem::OnEditorMouse(const CItemPart& part)
{
    if (pane_ == nullptr)
        return;
    // A part of another item is ignored, and a part that already holds the pane needs no move;
    // both still give the pane the keyboard.
    if (part.owner == this && part.pane != pane_) {
        editedPart_ = PartIndex(part);
        // GetEditorRect comes first because it hands the pane to the part; PlaceEditor does
        // nothing for a part that does not hold it. The casts are needed since both write to the
        // part.
        GetEditorRect(const_cast<CItemPart&>(part));
        PlaceEditor(const_cast<CItemPart&>(part));
    }
    if (!pane_->hasFocus())
        pane_->setFocus(Qt::MouseFocusReason);
}

void CTextLinesItem::SetSelected(bool selected, CItemPart* part)
{
    CReportItem::SetSelected(selected, part);
    if (!selected) {
        CloseEditor();
        return;
    }
    // Subtotal texts and the plain break bands get no pane here.
    if (!IsTextLines() || GetItemType() == kind::kSubtotal)
        return;
    // Set before the parts are looked at: when the layout has made none yet, WantsEditorOn can
    // still ask for the pane later.
    editing_ = true;
    // A part that is not in the list gives -1 and is raised to 0, the first part.
    editedPart_ = part != nullptr ? std::max(PartIndex(*part), 0) : WantedPart();
    if (editedPart_ < 0 || editedPart_ >= static_cast<int>(parts().size()))
        return;  // the layout pass places it
    CItemPart& on = *parts()[static_cast<size_t>(editedPart_)];
    GetEditorRect(on);
    PlaceEditor(on);
    pane_->setFocus(Qt::OtherFocusReason);
    // The canvas makes its current part known after selecting: the pane follows it then.
    QTimer::singleShot(0, pane_.data(), [this] {
        // The pane is the timer's context, so the call is dropped once the pane is deleted. pane_
        // is tested as well, because a closed pane lives on until its deferred delete is carried
        // out.
        const int wanted = WantedPart();
        if (pane_ != nullptr && wanted != editedPart_ && wanted >= 0 && wanted < static_cast<int>(parts().size()))
            OnEditorMouse(*parts()[static_cast<size_t>(wanted)]);
    });
}

// Parts are matched by address, so a copy of a part gives -1 even when its contents are equal.
int CTextLinesItem::PartIndex(const CItemPart& part) const
{
    const std::vector<CItemPart*>& all = const_cast<CTextLinesItem*>(this)->parts();
    const auto at = std::find(all.begin(), all.end(), &part);
    return at == all.end() ? -1 : static_cast<int>(at - all.begin());
}

// The window's index is passed on without a range check, so callers compare it with the number of
// parts. When another item is current, the part last edited is kept.
int CTextLinesItem::WantedPart() const
{
    const auto* wnd = dynamic_cast<const CReportWnd*>(canvas());
    if (wnd != nullptr && wnd->CurrentItem() == this)
        return wnd->CurrentPartIndex();
    return editedPart_;
}

bool CTextLinesItem::WantsEditorOn(const CItemPart& part) const
{
    if (!editing_)
        return false;
    const int index = PartIndex(part);
    const int wanted = WantedPart();
    const int count = static_cast<int>(const_cast<CTextLinesItem*>(this)->parts().size());
    // With three parts and a wanted index of 5, the first part gets the pane. A part from
    // elsewhere has index -1 and never matches.
    return index == (wanted >= 0 && wanted < count ? wanted : 0);
}

QWidget* CTextLinesItem::GetEditorRect(CItemPart& part)
{
    auto* wnd = dynamic_cast<CReportWnd*>(canvas());
    if (wnd == nullptr)
        return nullptr;
    const int width = std::max(wnd->PrintableWidth(), 1);
    // With a printable width of 800, a part at left 1700 lies on panel 1700 / 800 + 1 = 3. The
    // minimum width of 1 above keeps the division from failing, and the clamp holds the result to
    // panels that exist.
    const int panel = std::clamp(part.rect.left() / width + 1, 1, wnd->PanelCount());
    QRect rect = part.rect.translated(wnd->PanelOrigin(panel));
    // Taken off at top and bottom to leave room for the caption frame; PlaceEditor adds it back.
    rect.adjust(0, CInPlaceTextPane::kInset, 0, -CInPlaceTextPane::kInset);
    if (pane_ == nullptr) {
        // Made without a client, so nothing is reported before LoadPane has filled it and set the
        // owner.
        pane_ = new CInPlaceTextPane(wnd, rect, nullptr);
        pane_->SetEscapeAction([this] { CloseEditor(); });
        // The font at full size, the zoom given to the pane: the pane scales it.
        LOGFONT font = GetScreenFont();
        const int zoomNum = std::max(wnd->ZoomNumerator(), 1);
        const int zoomDen = std::max(wnd->ZoomDenominator(), 1);
        // A screen height of -24 at a zoom of 3 to 2 becomes -24 * 2 / 3 = -16. Without this the
        // zoom would be applied twice.
        font.height = static_cast<std::int16_t>(font.height * zoomDen / zoomNum);
        const QFont qfont = CPrinterDC::CreateFont(font);
        request::LogFont record;
        // A negative height in a font record means the character height, not the cell height.
        record.height = -qfont.pixelSize();
        record.weight = font.weight;
        record.italic = font.italic;
        record.underline = font.underline;
        record.faceName = qfont.family();
        pane_->ApplyFont(record, GetTextColor());
        pane_->SetBackColor(GetBackColor());
        pane_->SetScaleFactor(zoomNum, zoomDen);
        LoadPane();
        pane_->setGeometry(rect);
    } else {
        // The owner is off during the move, so that the new size does not come back as a resize
        // request; it is set again at the end.
        pane_->SetOwner(nullptr);
        pane_->SetScaleFactor(std::max(wnd->ZoomNumerator(), 1), std::max(wnd->ZoomDenominator(), 1));
        pane_->setGeometry(rect);
        pane_->show();
    }
    // One part at most holds the pane: earlier holders lose it, and their frame pointer, before
    // the new part takes it.
    for (CItemPart* other : parts())
        if (other->pane == pane_) {
            other->pane = nullptr;
            other->captionFrame = nullptr;
        }
    part.pane = pane_;
    pane_->SetOwner(this);
    return pane_;
}

QWidget* CTextLinesItem::PlaceEditor(CItemPart& part)
{
    auto* wnd = dynamic_cast<CReportWnd*>(canvas());
    if (wnd == nullptr || part.pane != pane_ || pane_ == nullptr)
        return nullptr;
    // Growing by the inset undoes the cut made in GetEditorRect and widens the sides as well; the
    // second adjustment then brings top and bottom in by one pixel.
    const QRect rect = pane_->geometry()
                           .adjusted(-CInPlaceTextPane::kInset, -CInPlaceTextPane::kInset, CInPlaceTextPane::kInset,
                                     CInPlaceTextPane::kInset)
                           .adjusted(0, 1, 0, -1);
    part.captionFrame = pane_->PlaceFrame(rect, GetBandCaption());
    return part.captionFrame;
}

// Hiding leaves the pane open and the item in editing, so its content and place are kept.
void CTextLinesItem::ShowEditor(bool show)
{
    if (pane_ == nullptr)
        return;
    pane_->setVisible(show);
    if (pane_->captionFrame() != nullptr)
        pane_->captionFrame()->setVisible(show);
}

int CTextLinesItem::EditorContentHeight() const
{
    return pane_ != nullptr ? pane_->GetContentHeight() : -1;
}

CInPlaceTextPane* CTextLinesItem::editorPane() const
{
    return pane_;
}

int CTextLinesItem::OnEditorResized(request::CHeadingEditor* editor, const QRect&, const QRect& wanted)
{
    // The band takes the new height at the next layout, the pane with it.
    editor->resize(editor->width(), wanted.height());
    if (canvas() != nullptr)
        canvas()->RequestRecalc();
    return 1;
}

void CTextLinesItem::OnEditorChanged(request::CHeadingEditor* editor)
{
    // Reports from any editor but the open pane are ignored, a pane dropped earlier among them.
    if (editor == nullptr || editor != pane_.data())
        return;
    QString text;
    pane_->GetHeadingText(text, elements_);
    text_ = text;
    if (canvas() != nullptr)
        canvas()->RepaintPanes();
}

void CTextLinesItem::SetElements(const request::CHeadingElementList& elements)
{
    // The old elements are deleted before the copying, so the list passed in must not be this
    // item's own. An open pane keeps its content until RefreshEditor.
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
    // text_ alone decides whether a heading is written, though the lines come from elements_. A
    // centred Sales gives HEADING CENTER and then "Sales" on the next line.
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
    // Both options can stand together, in this order: FOOTING CENTER BOTTOM.
    if (canvas() != nullptr && canvas()->FootingCenter())
        out += QStringLiteral(" CENTER");
    if (canvas() != nullptr && canvas()->FootingBottom())
        out += QStringLiteral(" BOTTOM");
    out += QStringLiteral("\r\n");
    WriteHeadingLines(out, elements_);
}

}  // namespace zolva::painter
