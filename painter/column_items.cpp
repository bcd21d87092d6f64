// The column items: titles, data columns, sort columns, totals and their request words.
#include "painter/column_items.h"

#include "painter/break_items.h"
#include "painter/canvas_sort_list.h"
#include "painter/item_archive.h"
#include "painter/item_choosers.h"
#include "painter/painter_menus.h"
#include "painter/report_canvas.h"
#include "shell/field_list.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace zolva::painter {

// Builds, draws and edits the columns of a report canvas and turns each one into the words of a
// report request. A column owns its title item and, from CFieldColumnItem down, a sort/group entry
// that mirrors its verb or sort order and its visibility for the Sort/Group window. Constructors,
// destructors and setters keep the canvas's shared counters in step, and layout, menu and width
// code reads those counters. Request text is built from the most derived class inwards: prefix or
// sort words, field name, NOPRINT, then the title's AS phrase. Changes that affect layout ask the
// canvas for a recalculation and then refresh the item.
CTitleEditorClient::~CTitleEditorClient() = default;

// Turns the comma form of a title into lines parted by CR LF. Commas before the first character
// are dropped, while later ones each make a break, so "Net,,Sales" gives three lines with an empty
// middle one and ",Net" gives one line. An empty text counts as 0 lines; lineCount may be null.
QString CommaTextToLines(const QString& text, int* lineCount)
{
    QString out;
    int breaks = 0;
    for (const QChar c : text) {
        if (c != QLatin1Char(',')) {
            out += c;
        } else if (!out.isEmpty()) {
            out += QStringLiteral("\r\n");
            ++breaks;
        }
    }
    if (lineCount != nullptr)
        *lineCount = breaks + (out.isEmpty() ? 0 : 1);
    return out;
}

// The way back from CommaTextToLines. A CR becomes a comma and swallows the LF right behind it; an
// LF without a CR before it is copied as it is. Because leading commas were already dropped on the
// way in, converting there and back yields a normalised text, which is what the titles keep as
// requestForm_.
QString LinesToCommaText(const QString& lines)
{
    QString out;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i] == QLatin1Char('\r')) {
            out += QLatin1Char(',');
            if (i + 1 < lines.size() && lines[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            out += lines[i];
        }
    }
    return out;
}

// Doubles the apostrophes only, so "Year's" becomes "Year''s"; the caller adds the enclosing pair.
QString QuoteForRequest(const QString& text)
{
    QString out = text;
    // The engine reads two apostrophes inside a quoted text as one.
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

QString DefaultTitleText(const CZolField* field)
{
    return field == nullptr ? QString() : field->GetHeading();
}

// One static field, made on the first call and shared by the row total items of all canvases.
// Items only point to it, so nobody may delete it, and a change to it would show in each of them.
CZolField* RowTotalField()
{
    static CZolField field(QStringLiteral("TOTAL"), QString(), QStringLiteral("D12.2"), QString(), 5, 0);
    return &field;
}

// Kept apart from RowTotalField although built from the same values, so the two kinds of total can
// be told apart by field pointer.
CZolField* ColumnTotalField()
{
    static CZolField field(QStringLiteral("TOTAL"), QString(), QStringLiteral("D12.2"), QString(), 5, 0);
    return &field;
}

// Has an empty name and heading, so an item built on it gets no text from its field. Shared and
// static like the two total fields.
CZolField* AcrossTitleField()
{
    static CZolField field(QString(), QString(), QStringLiteral("D12.2"), QString(), 5, 0);
    return &field;
}

// ---- CColumnTitleItem

CColumnTitleItem::CColumnTitleItem() : column_(LoadingColumn()) {}

// Stores the title in both forms: lines_ for drawing and requestForm_ for the request. The second
// is derived from the first, not taken from titleText, so that both agree on dropped leading
// commas. A text equal to the field's heading marks the title as default, which keeps it out of
// the request.
CColumnTitleItem::CColumnTitleItem(CColumnItem* column, CReportCanvas* canvas, CZolField* field, const LOGFONT& font,
                                   COLORREF textColor, COLORREF backColor, const QString& titleText, int titleValue,
                                   int hGrid, int vGrid)
    : CReportItem(canvas, field, font, textColor, backColor, hGrid, vGrid),
      titleValue_(static_cast<std::int16_t>(titleValue)),
      column_(column)
{
    int count = 0;
    lines_ = CommaTextToLines(titleText, &count);
    lineCount_ = static_cast<std::int16_t>(count);
    requestForm_ = LinesToCommaText(lines_);
    // The parameter hides the method of the same name, hence this->field(), which reads the field
    // the base class holds.
    useDefault_ = IsDefaultLines(lines_, this->field()) ? 1 : 0;
    Refresh();
}

// Copies a title for another column. The column is passed in because the source's pointer leads to
// the column being copied, not to the new one.
CColumnTitleItem::CColumnTitleItem(CColumnItem* newColumn, const CColumnTitleItem& source)
    : CReportItem(source),
      lines_(source.lines_),
      requestForm_(source.requestForm_),
      lineCount_(source.lineCount_),
      titleValue_(source.titleValue_),
      useDefault_(source.useDefault_),
      column_(newColumn)
{
    Refresh();
}

// Sends the heading through the same conversion as the stored text, since a heading with commas,
// such as "Net,Sales", would never equal its own line form.
bool CColumnTitleItem::IsDefaultLines(const QString& lines, const CZolField* field) const
{
    return lines == CommaTextToLines(DefaultTitleText(field));
}

// The title answers most questions about its kind and place by asking its column. Without a column
// the answers are neutral ones: kind kNone, group 1, column number 0, and visible.
int CColumnTitleItem::GetItemType() const
{
    return column_ != nullptr ? column_->GetItemType() : kind::kNone;
}
int CColumnTitleItem::GetGroup() const
{
    return column_ != nullptr ? column_->GetGroup() : 1;
}
bool CColumnTitleItem::IsDataColumn() const
{
    return column_ != nullptr && column_->IsDataColumn();
}
bool CColumnTitleItem::IsAcross() const
{
    return column_ != nullptr && column_->IsAcross();
}
bool CColumnTitleItem::IsBy() const
{
    return column_ != nullptr && column_->IsBy();
}
bool CColumnTitleItem::IsVerbColumn() const
{
    return column_ != nullptr && column_->IsVerbColumn();
}
int CColumnTitleItem::GetColumnNumber() const
{
    return column_ != nullptr ? column_->GetColumnNumber() : 0;
}
bool CColumnTitleItem::IsVisible() const
{
    return column_ == nullptr || column_->IsVisible();
}
CReportItem* CColumnTitleItem::GetOwner() const
{
    return column_;
}

// Across titles are shown on one line in every case, those of verb columns only when the canvas
// asks for it. One-line titles show the comma form and have a width of their own instead of the
// column's.
bool CColumnTitleItem::OneLine() const
{
    const bool singleLine = canvas() != nullptr && canvas()->SingleLineVerbTitles();
    return IsAcross() || (singleLine && IsVerbColumn());
}

// The widest line decides, so "Net,Sales" needs the larger of the widths of "Net" and "Sales" plus
// both margins. In the one-line case the whole comma text is measured instead.
int CColumnTitleItem::MeasureWidth(CPrinterDC& dc)
{
    int widest = 0;
    const bool singleLine = canvas() != nullptr && canvas()->SingleLineVerbTitles();
    if (!IsAcross() && !singleLine) {
        for (const QString& line : lines_.split(QStringLiteral("\r\n")))
            widest = std::max(widest, dc.TextExtent(line));
    } else {
        widest = dc.TextExtent(requestForm_);
    }
    return widest + GetLeftMargin() + GetRightMargin();
}

// A stacked title is as wide as its column. CColumnItem::GetWidth in turn asks for the title's
// CReportItem width by qualified name; calling this override from there would recurse without end.
int CColumnTitleItem::GetWidth()
{
    if (OneLine() || column_ == nullptr)
        return CReportItem::GetWidth();
    return column_->GetWidth();
}

int CColumnTitleItem::GetBlankWidth()
{
    if (OneLine() || column_ == nullptr)
        return CReportItem::GetBlankWidth();
    return column_->GetBlankWidth();
}

// On one line, the index is ignored and the whole text returned. Otherwise a negative index, which
// stands for no title line, gives an empty text.
QString CColumnTitleItem::GetCaption(int index)
{
    if (OneLine())
        return requestForm_;
    return index >= 0 ? GetTitleLine(index) : QString();
}

// Splits the stored text on each call. Both bounds are tested, so an index past lineCount_ or past
// the actual pieces gives an empty string.
QString CColumnTitleItem::GetTitleLine(int k) const
{
    if (k < 0 || k >= lineCount_)
        return {};
    const QStringList lines = lines_.split(QStringLiteral("\r\n"));
    return k < lines.size() ? lines[k] : QString();
}

void CColumnTitleItem::DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin)
{
    // While an item is dragged its old place is blanked rather than drawn.
    if (canvas() != nullptr && canvas()->DraggedItem() == this) {
        dc.fillRect(part.rect, Qt::white);
        return;
    }
    if (part.captionIndex >= 0 && column_ != nullptr && column_->numericDisplay()) {
        const QFontMetrics metrics(CPrinterDC::CreateFont(GetScreenFont()));
        // Right-aligns titles over numeric columns. QRect::right() is one less than the real edge,
        // hence the + 1: a part with left 100 and width 80 has right() 179 and edge 180, so a text
        // of 30 with extensions of 2 and 2 starts at 146.
        origin.setX(part.rect.right() + 1 - metrics.horizontalAdvance(GetCaption(part.captionIndex)) -
                    GetLeftExtension() - GetRightExtension());
    }
    CReportItem::DrawCaption(dc, part, origin);
}

// The column's colours are borrowed only on screen; once printer colours are shown the title uses
// its own.
void CColumnTitleItem::PrepareDC(QPainter& dc)
{
    if (column_ != nullptr && column_->SharesTitleColors() && canvas() != nullptr && !canvas()->ShowPrinterColors())
        column_->PrepareDC(dc);
    else
        CReportItem::PrepareDC(dc);
}

void CColumnTitleItem::InitPopupMenu(QMenu& menu)
{
    CheckMenuItem(menu, cmd::kUseDefaultTitle, UsesDefaultTitle());
}

// Appends the AS phrase to words already in out, so the column has to write its name first. A
// default title adds nothing.
void CColumnTitleItem::WriteRequest(QString& out)
{
    if (useDefault_ != 0)
        return;
    const QString quoted = QuoteForRequest(requestForm_);
    // Finds how long the last line of out already is; without a line feed that is the whole text.
    const qsizetype lastBreak = out.lastIndexOf(QLatin1Char('\n'));
    const qsizetype lastLine = lastBreak < 0 ? out.size() : out.size() - lastBreak - 1;
    // Breaks before the phrase when it would make the line too long: 60 characters plus a quoted
    // text of 14 reach 74 and break, 13 do not. The phrase's own six extra characters, " AS '" and
    // the closing apostrophe, are not counted, so an unbroken line ends at 79 at most.
    if (lastLine + quoted.size() >= 74)
        out += QStringLiteral("\r\n");
    out += QStringLiteral(" AS '") + quoted + QLatin1Char('\'');
}

// A default title follows the new field's heading; a title the user has changed is kept. The base
// class is told last, so the comparison has to use the parameter, as field() still returns the old
// field here.
void CColumnTitleItem::SetField(CZolField* field)
{
    if (useDefault_ != 0 && !IsDefaultLines(lines_, field)) {
        int count = 0;
        lines_ = CommaTextToLines(DefaultTitleText(field), &count);
        lineCount_ = static_cast<std::int16_t>(count);
        requestForm_ = LinesToCommaText(lines_);
        if (canvas() != nullptr)
            canvas()->RequestRecalc();
        Refresh();
    }
    CReportItem::SetField(field);
}

// Compares after conversion, so a text that differs only in leading commas counts as unchanged and
// causes no recalculation. A text other than the heading ends the default state, but setting the
// heading's text does not by itself switch that state on.
void CColumnTitleItem::SetTitleText(const QString& commaText)
{
    int count = 0;
    const QString lines = CommaTextToLines(commaText, &count);
    if (lines == lines_)
        return;
    lines_ = lines;
    lineCount_ = static_cast<std::int16_t>(count);
    requestForm_ = LinesToCommaText(lines_);
    if (!IsDefaultLines(lines_, field()))
        useDefault_ = 0;
    if (canvas() != nullptr)
        canvas()->RequestRecalc();
    Refresh();
}

void CColumnTitleItem::SetUseDefaultTitle(bool useDefault)
{
    if ((useDefault_ != 0) == useDefault)
        return;
    // The flag is set before the text: SetTitleText clears it only for a text that differs from
    // the heading, so it survives here. Switching the default off leaves the text alone, but from
    // then on it is written to the request.
    useDefault_ = useDefault ? 1 : 0;
    if (useDefault)
        SetTitleText(DefaultTitleText(field()));
    if (canvas() != nullptr)
        canvas()->RepaintPanes();
}

// Takes the editor's result for actions 0 and 1 and ignores others. The text arrives in line form,
// unlike in SetTitleText, and any change to it ends the default state.
void CColumnTitleItem::OnTitleEdited(int action, const QString& text, const LOGFONT& font, COLORREF textColor)
{
    if (action != 0 && action != 1)
        return;
    bool changed = false;
    if (text != lines_) {
        useDefault_ = 0;
        lines_ = text;
        requestForm_ = LinesToCommaText(lines_);
        // Gives the same count as CommaTextToLines: 0 for an empty text, otherwise the breaks plus
        // one.
        lineCount_ = static_cast<std::int16_t>(lines_.isEmpty() ? 0 : lines_.count(QStringLiteral("\r\n")) + 1);
        changed = true;
    }
    if (!(font == font_)) {
        font_ = font;
        changed = true;
    }
    // A new colour alone does not alter any size, so it only needs the region redrawn, while text
    // or font changes go through OnStyleChanged.
    textColor_ = textColor;
    if (changed)
        OnStyleChanged();
    else
        InvalidateRegion();
}

// ---- CColumnItem

CColumnItem::CColumnItem() = default;

// The title starts with the field's heading, so it is in its default state. It receives this while
// the column is still being built and may only store the pointer at that stage, not rely on
// derived overrides.
CColumnItem::CColumnItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
                         COLORREF backColor, int titleValue, int hGrid, int vGrid)
    : CReportItem(canvas, field, font, textColor, backColor, hGrid, vGrid)
{
    title_ = std::make_unique<CColumnTitleItem>(this, canvas, this->field(), font, textColor, backColor,
                                                DefaultTitleText(this->field()), titleValue, hGrid, vGrid);
    numericDisplay_ = IsNumericDisplay() ? 1 : 0;
}

// The copy gets a title of its own that points back to it. counted_ starts at 0 rather than at the
// source's value, so that SetCounted sees a change and adds the copy to the canvas's counter.
CColumnItem::CColumnItem(const CColumnItem& source) : CReportItem(source), counted_(0)
{
    if (source.title_ != nullptr)
        title_ = std::make_unique<CColumnTitleItem>(this, *source.title_);
    SetCounted(source.counted_ != 0);
    numericDisplay_ = IsNumericDisplay() ? 1 : 0;
}

// Takes the column out of the counter first, then makes the canvas forget it, so that no pointer
// to the dead item stays behind there.
CColumnItem::~CColumnItem()
{
    SetCounted(false);
    if (canvas() != nullptr)
        canvas()->ForgetItem(this);
}

// The only place here that moves the counted total. Repeated calls with the same value return
// early, so a column adds at most one to it.
void CColumnItem::SetCounted(bool counted)
{
    if ((counted_ != 0) == counted)
        return;
    counted_ = counted ? 1 : 0;
    if (canvas() != nullptr)
        canvas()->counts.counted += counted ? 1 : -1;
}

bool CColumnItem::EditGrid()
{
    if (!CReportItem::EditGrid())
        return false;
    if (canvas() != nullptr)
        canvas()->Repaint();
    return true;
}

bool CColumnItem::EditBackColor()
{
    if (!ChooseItemColor(backColor_))
        return false;
    if (canvas() != nullptr)
        canvas()->Repaint();
    return true;
}

// The base class and the title are measured together. The title may be missing, for instance in a
// column made by the default constructor, so it is tested here as in the other methods.
void CColumnItem::UpdateMetrics()
{
    CReportItem::UpdateMetrics();
    if (title_ != nullptr)
        title_->UpdateMetrics();
}

void CColumnItem::DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin)
{
    if (canvas() != nullptr && canvas()->DraggedItem() == this) {
        dc.fillRect(part.rect, Qt::white);
        return;
    }
    const int index = part.captionIndex;
    // Data rows and the subtotal and total rows hold values; other negative indexes do not. Values
    // are right-aligned only when test data is shown in a numeric column, with the same edge
    // arithmetic as for titles.
    const bool row = index >= 0 || index == caption::kSubtotalRow || index == caption::kTotalRow;
    if (row && canvas() != nullptr && canvas()->ShowsTestData() && numericDisplay_ != 0) {
        const QFontMetrics metrics(CPrinterDC::CreateFont(GetScreenFont()));
        origin.setX(part.rect.right() + 1 - metrics.horizontalAdvance(GetCaption(index)) - GetLeftExtension() -
                    GetRightExtension());
    }
    CReportItem::DrawCaption(dc, part, origin);
}

void CColumnItem::InitPopupMenu(QMenu& menu)
{
    if (title_ != nullptr)
        title_->InitPopupMenu(menu);
    CReportItem::InitPopupMenu(menu);
}

// Refuses only one case: a place inside a group but not at its start, on a canvas with custom
// placement, when this column belongs to the current across group.
bool CColumnItem::CanInsertAt(bool atStart, bool inGroup) const
{
    if (!atStart && inGroup && canvas() != nullptr && canvas()->UsesCustomPlacement() &&
        canvas()->InCurrentAcrossGroup(*this))
        return false;
    return true;
}

bool CColumnItem::HasOpenEditor() const
{
    return title_ != nullptr && title_->HasOpenEditor();
}

// True means that nothing stands in the way of closing; a column without a title has no editor to
// ask.
bool CColumnItem::CloseEditor()
{
    return title_ == nullptr || title_->CloseEditor();
}

void CColumnItem::ShowEditor(bool show)
{
    if (title_ != nullptr)
        title_->ShowEditor(show);
}

// The title comes last because its AS phrase belongs behind the words of the column.
void CColumnItem::WriteRequest(QString& out)
{
    CReportItem::WriteRequest(out);
    if (title_ != nullptr)
        title_->WriteRequest(out);
}

// The title goes first, and decides from the field passed in whether its default text has to
// change.
void CColumnItem::SetField(CZolField* field)
{
    if (title_ != nullptr)
        title_->SetField(field);
    CReportItem::SetField(field);
}

void CColumnItem::ResetLayout()
{
    displayPosition_ = 0x7FFF;
    if (title_ != nullptr)
        title_->ResetLayout();
    CReportItem::ResetLayout();
}

// The larger of column and title wins. The qualified call measures the title by itself, since its
// own GetWidth would come straight back here.
int CColumnItem::GetWidth()
{
    const int own = CReportItem::GetWidth();
    return title_ != nullptr ? std::max(own, title_->CReportItem::GetWidth()) : own;
}

int CColumnItem::GetBlankWidth()
{
    const int own = CReportItem::GetBlankWidth();
    return title_ != nullptr ? std::max(own, title_->CReportItem::GetBlankWidth()) : own;
}

// Grows the given rectangle to take in the column's parts; start with an empty one to get just the
// parts. The const_cast is needed because parts() is not const, and the list is only read.
QRect CColumnItem::GetPartsRect(QRect rect) const
{
    for (const CItemPart* part : const_cast<CColumnItem*>(this)->parts())
        rect = rect.united(part->rect);
    return rect;
}

void CColumnItem::EditTitle()
{
    if (title_ != nullptr)
        title_->EditTitle();
}

// Takes ownership of the title and deletes the one held before. The new title is then pointed at
// this column, as it may have belonged to another; null leaves the column without a title.
void CColumnItem::TakeTitle(CColumnTitleItem* title)
{
    title_.reset(title);
    if (title_ != nullptr)
        title_->SetColumn(this);
}

// ---- CFieldColumnItem

CFieldColumnItem::CFieldColumnItem()
{
    // No entry is made here, unlike in the other constructors, so the methods below have to allow
    // for a null entry_.
    if (canvas() != nullptr)
        ++canvas()->counts.visible;
}

CFieldColumnItem::CFieldColumnItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
                                   COLORREF backColor, int titleValue, int hGrid, int vGrid)
    : CColumnItem(canvas, field, font, textColor, backColor, titleValue, hGrid, vGrid)
{
    if (this->canvas() != nullptr)
        ++this->canvas()->counts.visible;
    Register();
}

CFieldColumnItem::CFieldColumnItem(const CFieldColumnItem& source) : CColumnItem(source), hidden_(source.hidden_)
{
    // The conditional yields the counter itself, not a copy, so the increment reaches the canvas.
    // The destructor and SetVisible rely on the same form.
    if (canvas() != nullptr)
        ++(hidden_ != 0 ? canvas()->counts.hidden : canvas()->counts.visible);
    // The copy needs an entry of its own, since an entry leads back to one column only. Register
    // makes it visible, so the hidden state has to be passed on afterwards.
    Register();
    if (entry_ != nullptr)
        entry_->SetVisible(hidden_ == 0);
}

// The stores must let go of the entry while it still exists; entry_ is destroyed only after this
// body. The counter taken back is chosen by the present state, which SetVisible keeps in step.
CFieldColumnItem::~CFieldColumnItem()
{
    CCanvasSortList::EntryGone(entry_.get());
    if (canvas() != nullptr)
        --(hidden_ != 0 ? canvas()->counts.hidden : canvas()->counts.visible);
}

// Gives the column a fresh, visible entry without a verb; derived constructors fill in the verb
// through SyncSortGroupEntry. The stores drop the old entry before the assignment deletes it.
void CFieldColumnItem::Register()
{
    CCanvasSortList::EntryGone(entry_.get());
    entry_ = std::make_unique<request::CSortGroupEntry>(request::verb::kNone, GetFieldName(), true);
    entry_->columnItem = this;
    UpdateMetrics();
}

int CFieldColumnItem::GetGroup() const
{
    return entry_ != nullptr ? entry_->GetGroup() : 1;
}

QString CFieldColumnItem::GetCaption(int index)
{
    return CReportItem::GetCaption(index);
}

QChar CFieldColumnItem::GetCaptionEndChar(int index) const
{
    return index == -8 ? QChar() : CReportItem::GetCaptionEndChar(index);
}

// Moves the column from one counter to the other only when its state really changes, so repeated
// calls do not upset the totals. The entry is told in every case.
void CFieldColumnItem::SetVisible(bool visible)
{
    const bool wasHidden = hidden_ != 0;
    hidden_ = visible ? 0 : 1;
    if (canvas() != nullptr && wasHidden != !visible) {
        --(wasHidden ? canvas()->counts.hidden : canvas()->counts.visible);
        ++(wasHidden ? canvas()->counts.visible : canvas()->counts.hidden);
    }
    if (entry_ != nullptr)
        entry_->SetVisible(visible);
}

// Takes ownership of the entry and deletes the old one, which the stores must release first. Null
// is allowed and leaves the column without an entry.
void CFieldColumnItem::SetSortGroupEntry(std::unique_ptr<request::CSortGroupEntry> entry)
{
    if (entry.get() != entry_.get())
        CCanvasSortList::EntryGone(entry_.get());
    entry_ = std::move(entry);
    if (entry_ != nullptr)
        entry_->columnItem = this;
}

// Hands the entry to the caller and cuts its link to this column. It stays alive, so the stores
// are not told; the caller decides when it goes.
std::unique_ptr<request::CSortGroupEntry> CFieldColumnItem::TakeSortGroupEntry()
{
    std::unique_ptr<request::CSortGroupEntry> entry = std::move(entry_);
    if (entry != nullptr)
        entry->columnItem = nullptr;
    return entry;
}

QString CFieldColumnItem::GetTitleText() const
{
    return title_ != nullptr ? title_->requestForm() : QString();
}

// NOPRINT goes between the field name, which the derived class has written by now, and the title.
void CFieldColumnItem::WriteRequest(QString& out)
{
    if (hidden_ != 0)
        out += QStringLiteral(" NOPRINT");
    CColumnItem::WriteRequest(out);
}

// ---- CColumnFormat

CColumnFormat::CColumnFormat(CReportItem* owner)
    : owner_(owner),
      format_(owner != nullptr ? owner->field()->GetFormat() : QString())
{
}

// The dialog loses its owner before it is deleted, so it has no way back to an object that is
// already being destroyed.
CColumnFormat::~CColumnFormat()
{
    if (dialog_ != nullptr) {
        dialog_->SetOwner(nullptr);
        delete dialog_.data();
    }
}

// Leaves owner and dialog alone; a dialog is moved separately with TakeDialog.
void CColumnFormat::CopyFrom(const CColumnFormat& source)
{
    useDefault_ = source.useDefault_;
    format_ = source.format_;
}

void CColumnFormat::TakeDialog(request::CFormatDlg* dialog)
{
    dialog_ = dialog;
    if (dialog != nullptr)
        dialog->SetOwner(this);
}

void CColumnFormat::SetUseDefaultFormat(bool useDefault)
{
    if ((useDefault_ != 0) == useDefault)
        return;
    // Set before ApplyFormat, which clears the flag only for a format other than the field's own.
    // Switching the default off keeps the present format.
    useDefault_ = useDefault ? 1 : 0;
    if (useDefault)
        ApplyFormat(owner_->field()->GetFormat());
    if (owner_->canvas() != nullptr)
        owner_->canvas()->RepaintPanes();
}

// A format other than the field's own ends the default state. The owner is refreshed even when the
// text is unchanged.
void CColumnFormat::ApplyFormat(const QString& text)
{
    if (text != format_) {
        format_ = text;
        if (useDefault_ != 0 && text != owner_->field()->GetFormat())
            useDefault_ = 0;
    }
    RefreshOwner();
}

// Captions are rebuilt before the refresh because they depend on the format.
void CColumnFormat::RefreshOwner()
{
    if (owner_->canvas() != nullptr)
        owner_->canvas()->RequestRecalc();
    owner_->BuildCaptions();
    owner_->Refresh();
}

// Allows one dialog per column: a second request only brings the open one to the front. The
// pointer is set before CreateModeless and cleared again if that fails, so it never stays on a
// deleted dialog.
void CColumnFormat::OpenFormatDialog(QWidget* parent)
{
    if (dialog_ != nullptr) {
        dialog_->activateWindow();
        return;
    }
    auto* dialog = new request::CFormatDlg(parent, owner_->GetFormat(), false, 0);
    dialog_ = dialog;
    if (!dialog->CreateModeless(this)) {
        delete dialog;
        dialog_ = nullptr;
    }
}

// Called when the dialog ends; only code 1 takes over its format. dialog_ is cleared first, so the
// column counts as having no open dialog while the format is applied. Deletion is left to the
// event loop, as the dialog may still be running the code that called this.
void CColumnFormat::FormatDlgDone(int code, request::CFormatDlg* dialog)
{
    dialog_ = nullptr;
    if (code == 1 && dialog != nullptr)
        ApplyFormat(dialog->GetFormat());
    if (dialog != nullptr)
        dialog->deleteLater();
}

// Follows a change of field while the default format is in use. The new field is passed in because
// the owner still holds the old one at this point. An open dialog is given the new format too, so
// that it does not go on offering the old one.
void CColumnFormat::ReapplyDefault(CZolField* field)
{
    if (useDefault_ == 0 || field == nullptr || field->GetFormat() == format_)
        return;
    format_ = field->GetFormat();
    if (dialog_ != nullptr)
        dialog_->SetFormat(format_);
    RefreshOwner();
}

// An open dialog alone is not a pending edit; something must have been changed in it.
bool CColumnFormat::HasPendingEdit() const
{
    return dialog_ != nullptr && dialog_->IsChanged();
}

bool CColumnFormat::CanCloseDialog()
{
    return dialog_ == nullptr || dialog_->QueryClose();
}

void CColumnFormat::ShowDialog(bool show)
{
    if (dialog_ == nullptr)
        return;
    if (show) {
        // Showing the dialogs again must not take the focus from the window the user is working
        // in.
        dialog_->setAttribute(Qt::WA_ShowWithoutActivating);
        dialog_->show();
    } else {
        dialog_->hide();
    }
}

void CColumnFormat::InitMenu(QMenu& menu) const
{
    // While the dialog is open its command is checked and the default format command is disabled,
    // so the format cannot change behind the dialog.
    CheckMenuItem(menu, cmd::kFormat, dialog_ != nullptr);
    EnableMenuItem(menu, cmd::kUseDefaultFormat, dialog_ == nullptr);
    CheckMenuItem(menu, cmd::kUseDefaultFormat, useDefault_ != 0);
}

// ---- CVerbColumnItem

CVerbColumnItem::CVerbColumnItem() : CColumnFormat(this)
{
    if (canvas() != nullptr)
        ++canvas()->counts.verb;
}

CVerbColumnItem::CVerbColumnItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
                                 COLORREF backColor, int titleValue, int hGrid, int vGrid)
    : CFieldColumnItem(canvas, field, font, textColor, backColor, titleValue, hGrid, vGrid),
      CColumnFormat(this)
{
    if (this->canvas() != nullptr) {
        ++this->canvas()->counts.verb;
        if (this->field()->GetKind() == 1)
            ++this->canvas()->counts.computed;
    }
}

// Copying also moves an open Format dialog from the source to the copy, so the source is not left
// unchanged despite being const.
CVerbColumnItem::CVerbColumnItem(const CVerbColumnItem& source)
    : CFieldColumnItem(source),
      CColumnFormat(this),
      reservedFlag_(source.reservedFlag_),
      reservedWord_(source.reservedWord_),
      showSubtotal_(source.showSubtotal_)
{
    CopyFrom(source);
    if (canvas() != nullptr) {
        ++canvas()->counts.verb;
        if (field()->GetKind() == 1)
            ++canvas()->counts.computed;
        if (reservedFlag_ != 0)
            ++canvas()->counts.reservedVerb;
    }
    // An open Format dialog serves the copy from now on.
    if (source.dialog() != nullptr)
        TakeDialog(source.dialog());
    // The source has to drop its pointer, or its destructor would delete the dialog that the copy
    // now uses.
    const_cast<CVerbColumnItem&>(source).TakeDialog(nullptr);
    BuildCaptions();
    Refresh();
}

CVerbColumnItem::~CVerbColumnItem()
{
    if (canvas() != nullptr) {
        --canvas()->counts.verb;
        if (field()->GetKind() == 1)
            --canvas()->counts.computed;
        if (reservedFlag_ != 0)
            --canvas()->counts.reservedVerb;
    }
}

void CVerbColumnItem::SetFormat(const QString& text, bool)
{
    ApplyFormat(text);
}

// As soon as one column on the canvas has the reserved flag, verb columns use OwnWidth instead of
// the larger of column and title.
int CVerbColumnItem::GetWidth()
{
    if (canvas() != nullptr && canvas()->counts.reservedVerb > 0)
        return OwnWidth();
    return CColumnItem::GetWidth();
}

// In total mode 0 subtotals are always shown, so the command is checked but cannot be changed.
void CVerbColumnItem::InitPopupMenu(QMenu& menu)
{
    const bool alwaysTotals = canvas() != nullptr && canvas()->GetColumnTotalMode() == 0;
    EnableMenuItem(menu, cmd::kShowSubtotal, !alwaysTotals);
    CheckMenuItem(menu, cmd::kShowSubtotal, IsSubtotalShown());
    InitMenu(menu);
    CColumnItem::InitPopupMenu(menu);
}

bool CVerbColumnItem::HasOpenEditor() const
{
    return HasPendingEdit() || CColumnItem::HasOpenEditor();
}

// Asks the dialog first; if it refuses, the title editor is not touched.
bool CVerbColumnItem::CloseEditor()
{
    return CanCloseDialog() && CColumnItem::CloseEditor();
}

void CVerbColumnItem::PrepareDC(QPainter& dc)
{
    const bool printerColors = canvas() != nullptr && canvas()->ShowPrinterColors();
    dc.setPen(printerColors ? ToQColor(textColor_) : QColor(0, 0, 255));
    dc.setBackground(ToQColor(backColor_));
}

void CVerbColumnItem::SetField(CZolField* field)
{
    // Runs before the base class takes the new field, so a default format is updated first and a
    // chosen one is kept.
    ReapplyDefault(field);
    CFieldColumnItem::SetField(field);
}

// Fields of kind 1 are written as a COMPUTE on a line of its own, with format and expression, for
// example COMPUTE NET/D12.2 = followed by the expression and a semicolon. Others give just the
// name, with the format behind a slash only when it is not the default. NOPRINT and the title
// follow in both cases.
void CVerbColumnItem::WriteVerbWords(QString& out)
{
    if (field()->GetKind() == 1) {
        out += QStringLiteral("\r\nCOMPUTE ") + GetFieldName() + QLatin1Char('/') + format() + QStringLiteral(" = ") +
               field()->GetExpressionString() + QLatin1Char(';');
    } else {
        out += GetFieldName();
        if (!UsesDefaultFormat())
            out += QLatin1Char('/') + format();
    }
    CFieldColumnItem::WriteRequest(out);
}

void CVerbColumnItem::WriteRequest(QString& out)
{
    WriteVerbWords(out);
}

void CVerbColumnItem::SetShowSubtotal(bool show)
{
    if ((showSubtotal_ != 0) == show)
        return;
    const bool before = IsSubtotalShown();
    showSubtotal_ = show ? 1 : 0;
    // Recalculates only if the visible result changed. In mode 0 it never does, as IsSubtotalShown
    // ignores the flag there; in other modes at least one subtotalled sort column must exist for
    // the change to matter.
    if (before != IsSubtotalShown() && canvas() != nullptr &&
        !(canvas()->counts.subtotalledBy == 0 && canvas()->GetColumnTotalMode() != 0))
        canvas()->RequestRecalc();
}

bool CVerbColumnItem::ShowsNumericSubtotal() const
{
    return IsSubtotalShown() && numericDisplay();
}

// Mode 0 shows subtotals regardless of the flag. Otherwise the column's own flag must be set, and
// so must that of each earlier verb column on the same field: with two columns on one field, the
// first off and the second on, neither shows a subtotal. Later columns are not looked at.
bool CVerbColumnItem::IsSubtotalShown() const
{
    const bool always = canvas() != nullptr && canvas()->GetColumnTotalMode() == 0;
    if (showSubtotal_ == 0 && !always)
        return false;
    if (canvas() == nullptr)
        return true;
    for (CColumnItem* column : canvas()->Columns()) {
        if (column == this)
            break;
        auto* verb = dynamic_cast<CVerbColumnItem*>(column);
        if (verb != nullptr && verb->field() == field() && verb->showSubtotal_ == 0 && !always)
            return false;
    }
    return true;
}

// ---- CPrintItem

CPrintItem::CPrintItem()
{
    if (canvas() != nullptr)
        ++canvas()->counts.print;
}

CPrintItem::CPrintItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
                       COLORREF backColor, int titleValue, int hGrid, int vGrid)
    : CVerbColumnItem(canvas, field, font, textColor, backColor, titleValue, hGrid, vGrid)
{
    if (this->canvas() != nullptr)
        ++this->canvas()->counts.print;
    // The entry made by Register has no verb yet, and the base constructor could not reach this
    // class's overrides, so both the verb and the captions are set here.
    SyncSortGroupEntry();
    BuildCaptions();
}

CPrintItem::CPrintItem(const CPrintItem& source) : CVerbColumnItem(source), prefix_(source.prefix_)
{
    if (canvas() != nullptr)
        ++canvas()->counts.print;
    SyncSortGroupEntry();
}

CPrintItem::~CPrintItem()
{
    if (canvas() != nullptr)
        --canvas()->counts.print;
}

void CPrintItem::InitPopupMenu(QMenu& menu)
{
    // All prefix commands are disabled first and one is enabled again, so the order matters: a
    // print column offers only that prefix.
    for (int id = cmd::kPrefixFirst; id <= cmd::kPrefixLast; ++id)
        EnableMenuItem(menu, id, false);
    EnableMenuItem(menu, cmd::kPrefixPct, true);
    CheckMenuItem(menu, cmd::kPrefixPct, !prefix_.isEmpty());
    CVerbColumnItem::InitPopupMenu(menu);
}

// The prefix and its dot stand directly before the field name, so they go out before
// WriteVerbWords.
void CPrintItem::WriteRequest(QString& out)
{
    if (!prefix_.isEmpty())
        out += prefix_.toUpper() + QLatin1Char('.');
    WriteVerbWords(out);
}

void CPrintItem::SyncSortGroupEntry()
{
    if (entry_ != nullptr)
        entry_->SetVerbCode(request::verb::kPrint);
}

// ---- CSumItem

CSumItem::CSumItem() = default;

CSumItem::CSumItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
                   int titleValue, int hGrid, int vGrid)
    : CVerbColumnItem(canvas, field, font, textColor, backColor, titleValue, hGrid, vGrid)
{
    SyncSortGroupEntry();
    BuildCaptions();
}

CSumItem::CSumItem(const CSumItem& source) : CVerbColumnItem(source), prefix_(source.prefix_)
{
    SyncSortGroupEntry();
}

// The entry's verb is derived from the prefix, so it has to be set again for the Sort/Group window
// to agree.
void CSumItem::SetPrefix(const QString& prefix)
{
    prefix_ = prefix;
    SyncSortGroupEntry();
}

void CSumItem::InitPopupMenu(QMenu& menu)
{
    const int code = request::VerbCodeFromWord(prefix_);
    if (code > 0) {
        // The command id is the verb code plus 3029, so code 1 is command 3030. The prefix in
        // force is checked and disabled, since choosing it again would change nothing.
        EnableMenuItem(menu, code + 3029, false);
        CheckMenuItem(menu, code + 3029, true);
    }
    CVerbColumnItem::InitPopupMenu(menu);
}

// SUM and an empty prefix mean the same and are left out; "ave" on AMOUNT gives "AVE.AMOUNT".
void CSumItem::WriteRequest(QString& out)
{
    const QString upper = prefix_.toUpper();
    if (upper != QLatin1String("SUM") && !upper.isEmpty())
        out += upper + QLatin1Char('.');
    WriteVerbWords(out);
}

void CSumItem::SyncSortGroupEntry()
{
    if (entry_ != nullptr) {
        const std::int16_t code = request::VerbCodeFromWord(prefix_);
        // An empty or unknown prefix has code 0 and counts as a sum.
        entry_->SetVerbCode(code != 0 ? code : request::verb::kSum);
    }
}

// ---- CSortColumnItem

CSortColumnItem::CSortColumnItem() = default;

CSortColumnItem::CSortColumnItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
                                 COLORREF backColor, int titleValue, int hGrid, int vGrid)
    : CFieldColumnItem(canvas, field, font, textColor, backColor, titleValue, hGrid, vGrid)
{
}

CSortColumnItem::CSortColumnItem(const CSortColumnItem& source)
    : CFieldColumnItem(source),
      limit_(source.limit_),
      groupsOf_(source.groupsOf_),
      ascending_(source.ascending_),
      reservedOrder_(source.reservedOrder_)
{
}

// The base class builds the captions in ascending order each time, so a descending column swaps
// first and last afterwards. Calling this repeatedly is therefore harmless.
void CSortColumnItem::BuildCaptions()
{
    CReportItem::BuildCaptions();
    if (ascending_ == 0) {
        std::swap(fieldCaptions()[0], fieldCaptions()[2]);
        std::swap(testCaptions()[0], testCaptions()[2]);
    }
}

void CSortColumnItem::InitPopupMenu(QMenu& menu)
{
    CheckMenuItem(menu, cmd::kSortAscending, ascending_ != 0);
    CheckMenuItem(menu, cmd::kSortDescending, ascending_ == 0);
    const QString format = GetFormat();
    const QChar first = format.isEmpty() ? QChar() : format[0].toUpper();
    bool groups = first == QLatin1Char('I') || first == QLatin1Char('F') || first == QLatin1Char('P') ||
                  first == QLatin1Char('D');
    // Formats beginning with I, F or P allow grouping, but D must be followed by a digit: "D12.2"
    // passes, "DMY" does not.
    if (first == QLatin1Char('D'))
        groups = format.size() > 1 && format[1].isDigit();
    EnableMenuItem(menu, cmd::kGroupsOf, groups);
}

// Swaps the captions in place instead of rebuilding them. The early return matters: a second swap
// for the same direction would put them in the wrong order.
void CSortColumnItem::SetAscending(bool ascending)
{
    if ((ascending_ != 0) == ascending)
        return;
    ascending_ = ascending ? 1 : 0;
    std::swap(fieldCaptions()[0], fieldCaptions()[2]);
    std::swap(testCaptions()[0], testCaptions()[2]);
    SyncSortGroupEntry();
}

// HIGHEST is written for a descending sort even without a limit, LOWEST only in front of one.
// Ascending AGE with limit 5 and groups of 10 gives "LOWEST 5 AGE IN-GROUPS-OF 10"; descending
// with limit 5 gives "HIGHEST 5 AGE".
void CSortColumnItem::WriteRequest(QString& out)
{
    if (ascending_ == 0 && reservedOrder_ == 0)
        out += QStringLiteral("HIGHEST ");
    if (limit_ != 0) {
        if (ascending_ != 0)
            out += QStringLiteral("LOWEST ");
        out += QString::number(limit_) + QLatin1Char(' ');
    }
    out += GetFieldName();
    if (groupsOf_ != 0)
        out += QStringLiteral(" IN-GROUPS-OF ") + QString::number(static_cast<unsigned>(groupsOf_));
    CFieldColumnItem::WriteRequest(out);
}

// ---- CAcrossItem

CAcrossItem::CAcrossItem()
{
    if (canvas() != nullptr)
        ++canvas()->counts.across;
}

CAcrossItem::CAcrossItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
                         COLORREF backColor, int titleValue, int hGrid, int vGrid)
    : CSortColumnItem(canvas, field, font, textColor, backColor, titleValue, hGrid, vGrid)
{
    if (this->canvas() != nullptr)
        ++this->canvas()->counts.across;
    SyncSortGroupEntry();
    BuildCaptions();
}

CAcrossItem::CAcrossItem(const CAcrossItem& source) : CSortColumnItem(source)
{
    if (canvas() != nullptr)
        ++canvas()->counts.across;
    // The copy's entry is new and has no verb, so the sort direction has to be passed on to it.
    SyncSortGroupEntry();
    BuildCaptions();
}

CAcrossItem::~CAcrossItem()
{
    if (canvas() != nullptr)
        --canvas()->counts.across;
}

// Goes past CColumnItem on purpose of layout: across values are not right-aligned even when
// numeric.
void CAcrossItem::DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin)
{
    CReportItem::DrawCaption(dc, part, origin);
}

void CAcrossItem::WriteRequest(QString& out)
{
    out += QStringLiteral(" ACROSS ");
    CSortColumnItem::WriteRequest(out);
}

void CAcrossItem::SyncSortGroupEntry()
{
    // The direction is part of the verb code, which is why SetAscending calls this after each
    // change.
    if (entry_ != nullptr)
        entry_->SetVerbCode(ascending_ != 0 ? request::verb::kAcross : request::verb::kAcrossHigh);
}

// ---- CRowTotalItem

CRowTotalItem::CRowTotalItem()
{
    SetField(RowTotalField());
}

CRowTotalItem::CRowTotalItem(CReportCanvas* canvas, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
                             int hGrid, int vGrid)
    : CColumnItem(canvas, RowTotalField(), font, textColor, backColor, 0, hGrid, vGrid)
{
    UpdateMetrics();
    BuildCaptions();
}

int CRowTotalItem::GetGroup() const
{
    return canvas() != nullptr ? canvas()->GetRowTotalGroup() : 1;
}

// Uses the format shared by the fields of all verb columns: D8 and D8 give D8, but D8 and I4 give
// D12.2, as does a canvas without verb columns. The result is worked out anew on each call, as
// other columns may have changed.
QString CRowTotalItem::GetFormat() const
{
    format_.clear();
    if (canvas() != nullptr) {
        for (CColumnItem* column : canvas()->Columns()) {
            if (!column->IsVerbColumn())
                continue;
            const QString own = column->field()->GetFormat();
            if (format_.isEmpty()) {
                format_ = own;
            } else if (own != format_) {
                format_.clear();
                // Stops at the first difference; otherwise a third column would fill the emptied
                // text with its own format.
                break;
            }
        }
    }
    if (format_.isEmpty())
        format_ = QStringLiteral("D12.2");
    return format_;
}

void CRowTotalItem::BuildCaptions()
{
    CReportItem::BuildCaptions();
    // The closing bracket comes from GetCaptionEndChar, which leaves it out while test data is
    // shown.
    fieldCaptions()[0] = QStringLiteral("[Total");
}

QString CRowTotalItem::GetCaption(int index)
{
    if (index < 0)
        return CReportItem::GetCaption(index);
    // Rebuilt on each request because the format depends on the other columns, which do not tell
    // this item when they change.
    BuildCaptions();
    return CReportItem::GetCaption(index);
}

QChar CRowTotalItem::GetCaptionEndChar(int) const
{
    return canvas() != nullptr && canvas()->ShowsTestData() ? QChar() : QLatin1Char(']');
}

int CRowTotalItem::GetWidth()
{
    // Brings the measurements up to date first, for the same reason: the common format may have
    // changed since the last call.
    Refresh();
    return CColumnItem::GetWidth();
}

void CRowTotalItem::InitPopupMenu(QMenu& menu)
{
    if (canvas() != nullptr && canvas()->counts.across > 0) {
        const QList<QAction*> actions = menu.actions();
        // The entry is found by its position, third in the menu, so reordering the menu would
        // disable another command.
        if (actions.size() > 2)
            actions[2]->setEnabled(false);
    }
    CColumnItem::InitPopupMenu(menu);
}

// Never allowed with both flags set; with only the second set, just in layout mode 1. What is left
// is decided by the general column rule.
bool CRowTotalItem::CanInsertAt(bool first, bool second) const
{
    if (first && second)
        return false;
    if (second && !first && (canvas() == nullptr || canvas()->GetLayoutMode() != 1))
        return false;
    return CColumnItem::CanInsertAt(first, second);
}

// On a canvas, deleting means switching row totals off there. A missing item or one without a
// canvas destroys itself, so callers must not use it after this call.
void CRowTotalItem::Delete()
{
    if (!IsMissing() && canvas() != nullptr)
        canvas()->SetShowRowTotals(false);
    else
        delete this;
}

bool CRowTotalItem::IsVisible() const
{
    return canvas() == nullptr || canvas()->ShowsRowTotals();
}

// ---- CColumnTotalItem, CAcrossTitleBase

CColumnTotalItem::CColumnTotalItem(CReportCanvas* canvas, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
                                   int hGrid, int vGrid)
    : CReportItem(canvas, ColumnTotalField(), font, textColor, backColor, hGrid, vGrid)
{
}

int CColumnTotalItem::MeasureWidth(CPrinterDC& dc)
{
    return GetLeftMargin() + dc.TextExtent(GetFieldName()) + GetRightMargin();
}

// Removes the totals by changing the canvas's mode, not by deleting the object here: mode 2 if any
// sort column is subtotalled, otherwise 1.
void CColumnTotalItem::Delete()
{
    if (canvas() != nullptr)
        canvas()->SetColumnTotalMode(canvas()->counts.subtotalledBy > 0 ? 2 : 1);
}

CAcrossTitleBase::CAcrossTitleBase(CReportCanvas* canvas, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
                                   int hGrid, int vGrid)
    : CReportItem(canvas, AcrossTitleField(), font, textColor, backColor, hGrid, vGrid)
{
}

}  // namespace zolva::painter
