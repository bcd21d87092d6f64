// The break items of a BY column and their request words.
#include "painter/break_items.h"

#include "painter/item_archive.h"
#include "painter/painter_menus.h"
#include "painter/report_canvas.h"
#include "shell/field_list.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace zolva::painter {

// Builds, draws and writes out the break items that hang on a BY column. Text items and recaps
// share their look through the column: an accepted edit stores it in the column's record for that
// kind of item, and drawing a caption takes the grid and background back from there. WriteRequest
// writes the ON phrase and the condition, and each class fills in its own words between them
// through WriteBreakWords. WhenConditionOf prepares that condition without its closing semicolon,
// which WriteRequest adds again.
QString WhenConditionOf(const QString& expression)
{
    auto trimEnd = [](QString text) {
        while (!text.isEmpty() && (text.back().isSpace() || text.back() == QChar(0x1A)))
            text.chop(1);
        return text;
    };
    QString text = expression;
    while (!text.isEmpty() && (text.front().isSpace() || text.front() == QChar(0x1A)))
        text.remove(0, 1);
    text = trimEnd(text);
    // One semicolon is dropped, then the blanks it uncovers: X GT 5 ; gives WHEN X GT 5. A lone
    // semicolon leaves nothing, and the empty result means no condition.
    if (text.endsWith(QLatin1Char(';')))
        text = trimEnd(text.chopped(1));
    if (text.isEmpty())
        return {};
    // WHEN counts as the word only at the end of the text or before white space, so a field named
    // WHENEVER still gets WHEN put in front. text[4] is read just when the text is longer than 4.
    const bool hasWord =
        text.startsWith(QLatin1String("WHEN"), Qt::CaseInsensitive) && (text.size() == 4 || text[4].isSpace());
    return hasWord ? text : QStringLiteral("WHEN ") + text;
}

// ---- CBreakItem

CBreakItem::CBreakItem() : owner_(LoadingByColumn())
{
    // The field comes from the column being loaded. Called in a constructor, SetField runs as
    // CBreakItem has it, not as CRecapItem overrides it.
    if (owner_ != nullptr)
        SetField(owner_->field());
}

CBreakItem::CBreakItem(CByItem* owner, CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
                       COLORREF backColor, int hGrid, int vGrid)
    : CTextLinesItem(canvas, field, font, textColor, backColor, hGrid, vGrid),
      owner_(owner)
{
}

CBreakItem::~CBreakItem()
{
    // The column has to drop its pointer before the item is gone. After Detach owner_ is null and
    // the column is not called back.
    if (owner_ != nullptr)
        owner_->RemoveBreakItem(this);
}

CReportItem* CBreakItem::GetOwner() const
{
    return owner_;
}

// Copies the column's grid and background for this item type into the item; when StyleFor has no
// record for the type, the item keeps its own values.
void CBreakItem::TakeKindStyle()
{
    if (owner_ == nullptr)
        return;
    if (const CByItem::BreakStyle* style = owner_->StyleFor(GetItemType())) {
        hGrid_ = style->hGrid;
        vGrid_ = style->vGrid;
        backColor_ = style->backColor;
    }
}

void CBreakItem::GiveKindStyle()
{
    if (owner_ == nullptr)
        return;
    if (CByItem::BreakStyle* style = owner_->StyleFor(GetItemType())) {
        style->hGrid = static_cast<std::int16_t>(GetHGrid());
        style->vGrid = static_cast<std::int16_t>(GetVGrid());
        style->backColor = backColor_;
    }
}

bool CBreakItem::EditGrid()
{
    if (!CReportItem::EditGrid())
        return false;
    // Without this the next TakeKindStyle would put the old grid back. An edit that returns false
    // leaves the column's record as it was.
    GiveKindStyle();
    return true;
}

bool CBreakItem::EditBackColor()
{
    if (!CReportItem::EditBackColor())
        return false;
    GiveKindStyle();
    return true;
}

void CBreakItem::DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin)
{
    TakeKindStyle();
    CTextLinesItem::DrawCaption(dc, part, origin);
}

void CBreakItem::InitPopupMenu(QMenu& menu)
{
    CheckMenuItem(menu, cmd::kWhen, false);
}

void CBreakItem::WriteRequest(QString& out)
{
    // A page-break on REGION with a condition gives a new line with ON REGION PAGE-BREAK, two
    // blanks and a line end, then WHEN X GT 5 and its semicolon. A detached item falls back on its
    // own field's name.
    out += QStringLiteral("\r\nON ") + (owner_ != nullptr ? owner_->GetFieldName() : GetFieldName()) + QLatin1Char(' ');
    WriteBreakWords(out);
    // The condition goes on a line of its own: after a heading's text lines, which end their
    // line already, it follows at once, with no blank line between.
    if (!condition_.isEmpty())
        out += (out.endsWith(QLatin1String("\r\n")) ? QString() : QStringLiteral("  \r\n")) + condition_ +
               QLatin1Char(';');
}

void CBreakItem::OnWhenEdited(int flag, const QString* expression)
{
    if (flag != 0)
        return;
    // A null expression clears the condition, as an empty one does.
    condition_ = expression != nullptr ? WhenConditionOf(*expression) : QString();
    if (canvas() != nullptr)
        canvas()->RepaintPanes();
}

// ---- subheads and subfoots

namespace {
// Stores the item's font and text colour in the column's record for the given kind. TakeKindStyle
// does not read these two back.
void CopyFontToStyle(CBreakItem& item, int kind)
{
    if (item.byColumn() == nullptr)
        return;
    if (CByItem::BreakStyle* style = item.byColumn()->StyleFor(kind)) {
        style->font = item.GetFont();
        style->textColor = item.GetTextColor();
    }
}
}  // namespace

void CSubheadItem::OnStyleChanged()
{
    CopyFontToStyle(*this, kind::kSubhead);
    CTextLinesItem::OnStyleChanged();
}

void CSubheadItem::WriteBreakWords(QString& out)
{
    out += QStringLiteral("SUBHEAD\r\n");
    WriteHeadingLines(out, elements_);
}

void CSubfootItem::OnStyleChanged()
{
    CopyFontToStyle(*this, kind::kSubfoot);
    CTextLinesItem::OnStyleChanged();
}

void CSubfootItem::WriteBreakWords(QString& out)
{
    out += QStringLiteral("SUBFOOT\r\n");
    WriteHeadingLines(out, elements_);
}

// ---- CSubtotalItem

QString CSubtotalItem::GetBandCaption() const
{
    return (recompute_ != 0 ? QStringLiteral("Recompute") : QStringLiteral("Subtotal")) + QStringLiteral(" - ") +
           GetFieldName();
}

void CSubtotalItem::OnStyleChanged()
{
    CopyFontToStyle(*this, kind::kSubtotal);
    CTextLinesItem::OnStyleChanged();
}

void CSubtotalItem::InitPopupMenu(QMenu& menu)
{
    // The two commands work as a pair: the one in force is checked and greyed, so only the other
    // can be chosen.
    EnableMenuItem(menu, cmd::kSubtotal, recompute_ != 0);
    CheckMenuItem(menu, cmd::kSubtotal, recompute_ == 0);
    EnableMenuItem(menu, cmd::kRecompute, recompute_ == 0);
    CheckMenuItem(menu, cmd::kRecompute, recompute_ != 0);
    CheckMenuItem(menu, cmd::kUseDefaultText, useDefaultText_ != 0);
    CheckMenuItem(menu, cmd::kMultilines, multilines_ != 0);
    CBreakItem::InitPopupMenu(menu);
}

void CSubtotalItem::SetText(const QString& text)
{
    // Setting exactly the default text keeps the flag, so the text still follows later changes of
    // the default. Any other text becomes the item's own.
    if (useDefaultText_ != 0 && text != DefaultText())
        useDefaultText_ = 0;
    text_ = text;
}

void CSubtotalItem::SetUseDefaultText(bool useDefault)
{
    if ((useDefaultText_ != 0) == useDefault)
        return;
    // The flag has to be set before ApplyDefaultText, which does nothing while it is 0. Switching
    // off keeps the present text, now as the item's own.
    useDefaultText_ = useDefault ? 1 : 0;
    if (useDefault)
        ApplyDefaultText();
    if (canvas() != nullptr)
        canvas()->RepaintPanes();
}

void CSubtotalItem::SetRecompute(bool recompute)
{
    if ((recompute_ != 0) == recompute)
        return;
    recompute_ = recompute ? 1 : 0;
    if (canvas() != nullptr)
        canvas()->Repaint();
}

QString CSubtotalItem::DefaultText() const
{
    // With a count above 1 the field name is added, so a subtotal on REGION reads *TOTAL REGION
    // instead of *TOTAL.
    if (canvas() != nullptr && canvas()->counts.subtotalledBy > 1)
        return QStringLiteral("*TOTAL ") + GetFieldName();
    return QStringLiteral("*TOTAL");
}

void CSubtotalItem::ApplyDefaultText()
{
    if (useDefaultText_ == 0)
        return;
    const QString text = DefaultText();
    if (text != text_)
        text_ = text;
}

void CSubtotalItem::OnTypedText(const QString& text)
{
    // Unlike SetText, typing drops the default even when the typed text equals it.
    useDefaultText_ = 0;
    text_ = text;
    if (canvas() != nullptr)
        canvas()->RepaintPanes();
}

void CSubtotalItem::WriteBreakWords(QString& out)
{
    out += recompute_ != 0 ? QStringLiteral("RECOMPUTE") : QStringLiteral("SUBTOTAL");
    // carriedColumns brings its own leading blanks. With SALES carried, multilines on and the text
    // Sum, the words are SUBTOTAL SALES MULTILINES AS 'Sum'; a default text is not written out.
    out += carriedColumns;
    if (multilines_ != 0)
        out += QStringLiteral(" MULTILINES");
    if (useDefaultText_ == 0)
        out += QStringLiteral(" AS '") + QuoteForRequest(text_) + QLatin1Char('\'');
}

// ---- CRecapItem

CRecapItem::CRecapItem() : CColumnFormat(this) {}

CRecapItem::CRecapItem(CByItem* owner, CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
                       COLORREF backColor, int hGrid, int vGrid)
    : CBreakOptionItem(owner, canvas, field, font, textColor, backColor, hGrid, vGrid),
      CColumnFormat(this)
{
    UpdateMetrics();
}

void CRecapItem::OnStyleChanged()
{
    CopyFontToStyle(*this, kind::kRecap);
    CReportItem::OnStyleChanged();
}

void CRecapItem::DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin)
{
    TakeKindStyle();
    const bool firstRecap =
        byColumn() != nullptr && !byColumn()->GetRecapList().empty() && byColumn()->GetRecapList().front() == this;
    dc.save();
    dc.setFont(CPrinterDC::CreateFont(GetScreenFont()));
    const QFontMetrics metrics(dc.font());
    // Takes the wider of the two markers, so the names line up whether or not a recap is the
    // column's first, which alone shows the asterisks.
    const int markerWidth =
        std::max(metrics.horizontalAdvance(QStringLiteral("** ")), metrics.horizontalAdvance(QStringLiteral("   ")));
    const int x = part.rect.left() + GetLeftExtension();
    PrepareDC(dc);
    dc.drawText(QRect(x, part.rect.top(), markerWidth, part.rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                firstRecap ? QStringLiteral("** ") : QStringLiteral("   "));
    // Pads the name to 67 characters; a longer name is not shortened, but the clip keeps it inside
    // the band.
    const QString name = GetFieldName().leftJustified(67, QLatin1Char(' '));
    const QRect nameRect(x + markerWidth, part.rect.top(), part.rect.right() - x - markerWidth, part.rect.height());
    dc.fillRect(nameRect, ToQColor(backColor_));
    dc.setClipRect(nameRect);
    dc.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    dc.restore();
    // The rest of the caption starts after the padded name. It is drawn after restore, so the clip
    // to the name area no longer applies.
    origin.setX(x + markerWidth + metrics.horizontalAdvance(name));
    CReportItem::DrawCaption(dc, part, origin);
}

void CRecapItem::InitPopupMenu(QMenu& menu)
{
    InitMenu(menu);
    CBreakItem::InitPopupMenu(menu);
}

bool CRecapItem::HasOpenEditor() const
{
    return HasPendingEdit() || CBreakItem::HasOpenEditor();
}

bool CRecapItem::CloseEditor()
{
    return CanCloseDialog() && CBreakItem::CloseEditor();
}

void CRecapItem::ShowEditor(bool show)
{
    ShowDialog(show);
    CBreakItem::ShowEditor(show);
}

void CRecapItem::SetField(CZolField* field)
{
    ReapplyDefault(field);
    CBreakItem::SetField(field);
}

void CRecapItem::WriteBreakWords(QString& out)
{
    // Starts on a new line after the ON phrase and ends with its own semicolon, as in RECAP
    // NET/D12 = SALES - COST; and a condition then follows with a second one. The item needs a
    // field here, since its expression is the right-hand side.
    out += QStringLiteral("\r\nRECAP ") + GetFieldName() + QLatin1Char('/') + format() + QStringLiteral(" = ") +
           field()->GetExpressionString() + QLatin1Char(';');
}

// ---- under-line, skip-line, page-break

void CUnderlineItem::DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin)
{
    // The part comes in const, so a copy carries the changed caption index that has CReportItem
    // draw a rule.
    CItemPart rule = part;
    rule.captionIndex = caption::kRule;
    CReportItem::DrawCaption(dc, rule, origin);
}

void CUnderlineItem::WriteBreakWords(QString& out)
{
    out += QStringLiteral("UNDER-LINE");
}

void CSkiplineItem::DrawCaption(QPainter& dc, const CItemPart& part, QPoint)
{
    dc.save();
    // Ties the hatching to the band's corner, so it moves with the band instead of staying fixed
    // to the window.
    dc.setBrushOrigin(part.rect.topLeft());
    dc.fillRect(part.rect, QBrush(Qt::black, Qt::BDiagPattern));
    dc.restore();
}

void CSkiplineItem::WriteBreakWords(QString& out)
{
    out += QStringLiteral("SKIP-LINE");
}

namespace {
// Counts the live page-break items. The brush is made when the count leaves 0 and released when it
// returns there, so its bitmap is not built at program start, before Qt is ready for it.
int& patternUsers()
{
    static int users = 0;
    return users;
}
QBrush& patternBrush()
{
    static QBrush brush;
    return brush;
}
// The page-break pattern: alternate dots, as the dotted page-break line of the canvas.
QBrush MakePatternBrush()
{
    static const uchar bits[] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    return QBrush(QBitmap::fromData(QSize(8, 8), bits));
}
}  // namespace

CPagebreakItem::CPagebreakItem()
{
    // Both constructors count, since the destructor takes one off for either.
    if (patternUsers()++ == 0)
        patternBrush() = MakePatternBrush();
}

CPagebreakItem::CPagebreakItem(CByItem* owner, CReportCanvas* canvas, CZolField* field, const LOGFONT& font,
                               COLORREF textColor, COLORREF backColor, int hGrid, int vGrid)
    : CBreakOptionItem(owner, canvas, field, font, textColor, backColor, hGrid, vGrid)
{
    if (patternUsers()++ == 0)
        patternBrush() = MakePatternBrush();
}

CPagebreakItem::~CPagebreakItem()
{
    if (--patternUsers() == 0)
        patternBrush() = QBrush();
}

int CPagebreakItem::PatternUsers()
{
    return patternUsers();
}

void CPagebreakItem::InitPopupMenu(QMenu& menu)
{
    CheckMenuItem(menu, cmd::kRepage, repage_ != 0);
    CBreakItem::InitPopupMenu(menu);
}

void CPagebreakItem::DrawCaption(QPainter& dc, const CItemPart& part, QPoint)
{
    dc.save();
    dc.setBrushOrigin(part.rect.topLeft());
    dc.fillRect(part.rect, patternBrush());
    dc.restore();
}

void CPagebreakItem::WriteBreakWords(QString& out)
{
    out += QStringLiteral("PAGE-BREAK");
    if (repage_ != 0)
        out += QStringLiteral(" REPAGE");
}

}  // namespace zolva::painter
