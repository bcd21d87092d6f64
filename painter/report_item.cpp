// The report item base: fields, captions, metrics, drawing and the base slots.
#include "painter/report_item.h"

#include "painter/grid_dlgs.h"
#include "painter/item_archive.h"
#include "painter/item_choosers.h"
#include "painter/report_canvas.h"
#include "platform/ui/message_box.h"
#include "shell/field_list.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace zolva::painter {

// Gives report items their common behaviour: caption choice, font metrics, painting, and default
// answers for operations the base does not support. An item takes its canvas when constructed and
// reaches the printer DC, report grids and test data setting through it; without a canvas,
// measuring is skipped and the item's own grids apply. BuildCaptions fills a field name set and a
// test data set, and current_ points at the one shown. RebuildFonts derives the screen font from
// the printer font, and Refresh then measures the width. DrawCaption paints ground and grid
// through Draw and then the text.
CReportCanvas::~CReportCanvas() = default;

// The base canvas has no default style for breaks: false tells the caller that the font and the
// number were left untouched.
bool CReportCanvas::BreakStyleDefault(int, LOGFONT&, std::uint32_t&) const
{
    return false;
}

namespace {
// Returning a reference to the static lets the getter and the setter share one slot, which is null
// until a canvas is set.
CReportCanvas*& currentCanvas()
{
    static CReportCanvas* canvas = nullptr;
    return canvas;
}
}  // namespace

CReportCanvas* CReportCanvas::GetCurrentCanvas()
{
    return currentCanvas();
}

// The pointer is not owned. A default-constructed item reads it once, so the canvas must be set
// before such items are made, and a later change does not move them.
void CReportCanvas::SetCurrentCanvas(CReportCanvas* canvas)
{
    currentCanvas() = canvas;
}

// A COLORREF keeps red in its lowest byte: 0xC08040 gives red 64, green 128 and blue 192.
QColor ToQColor(COLORREF color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// A COLORREF has no place for alpha, so any transparency is dropped.
COLORREF FromQColor(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

// One static field serves the items that have none of their own, so no item may delete it, and a
// change to it would show in all of them.
CZolField* DefaultField()
{
    static CZolField field(QString(), QString(), QStringLiteral("D12.2"), QString(), 5, 0);
    return &field;
}

CReportItem::CReportItem() : canvas_(CReportCanvas::GetCurrentCanvas()), field_(DefaultField())
{
    InitItem();
}

// A null field is replaced by the shared default, because GetFormat and GetFieldName use field_
// without a check. The grids are narrowed to 16 bits.
CReportItem::CReportItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor,
                         COLORREF backColor, int hGrid, int vGrid)
    : hGrid_(static_cast<std::int16_t>(hGrid)),
      vGrid_(static_cast<std::int16_t>(vGrid)),
      backColor_(backColor),
      textColor_(textColor),
      font_(font),
      canvas_(canvas),
      field_(field != nullptr ? field : DefaultField())
{
    InitItem();
}

CReportItem::CReportItem(const CReportItem& source)
    : flags_(source.flags_),
      hGrid_(source.hGrid_),
      vGrid_(source.vGrid_),
      backColor_(source.backColor_),
      textColor_(source.textColor_),
      font_(source.font_),
      canvas_(source.canvas_),
      field_(source.field_)
{
    // The copy's current_ must point at its own captions; the source's pointer would lead into the
    // source and dangle once that is gone. Parts, spare windows and captions are not taken over.
    InitItem();
    flags_ = source.flags_;
}

void CReportItem::InitItem()
{
    current_ = canvas_ != nullptr && canvas_->ShowsTestData() ? &testCaptions_ : &fieldCaptions_;
}

CReportItem::~CReportItem()
{
    // The parts are not deleted here and may outlive the item, so their back pointers are cleared.
    // The spare windows are the item's own and go with it.
    for (CItemPart* part : parts_)
        part->owner = nullptr;
    parts_.clear();
    ReleaseSpareWindows();
}

const char* CReportItem::GetRuntimeClass() const
{
    return "CReportItem";
}

void CReportItem::Serialize(CArchive& archive)
{
    SerializeBase(archive);
}

// Gives the widest test caption plus both margins, in printer units: texts of 120, 300 and 240
// with margins of 10 each give 320. The test captions count even while field names are shown, so
// switching the view keeps the width. The caller selects the item's font first, as Refresh does; a
// hidden item takes no width.
int CReportItem::MeasureWidth(CPrinterDC& dc)
{
    if (!IsVisible())
        return 0;
    int widest = 0;
    for (const QString& text : testCaptions_)
        widest = std::max(widest, dc.TextExtent(text));
    return widest + GetLeftMargin() + GetRightMargin();
}

bool CReportItem::EditGrid()
{
    // The Grid Settings dialog edits the own grids and the follow-the-report flags in place.
    GridItemOf<CReportItem> grids(*this);
    CGridSettingsDlg dialog(nullptr, &grids);
    if (dialog.DoModal() != ui::IDOK)
        return false;
    Invalidate();
    if (canvas_ != nullptr)
        canvas_->Repaint();
    return true;
}

// Asks for a new layout and measures the width again, but does not repaint; EditGrid adds the
// Repaint itself.
void CReportItem::Invalidate()
{
    if (canvas_ != nullptr)
        canvas_->RequestRecalc();
    Refresh();
}

bool CReportItem::EditBackColor()
{
    if (!ChooseItemColor(backColor_))
        return false;
    // A colour changes no sizes, so painting again is enough and no recalculation is requested.
    if (canvas_ != nullptr) {
        canvas_->RepaintPanes();
        canvas_->Repaint();
    }
    return true;
}

bool CReportItem::EditFont()
{
    if (!ChooseItemFont(font_, textColor_, canvas_))
        return false;
    OnStyleChanged();
    return true;
}

// Builds the outline from four strips two pixels thick. For a region covering 0 to 9 both ways,
// the upper and left strips lie at -2 to -1, right against it. The region is then shifted by one,
// to 1 to 10, so the lower and right strips lie at 11 to 12 and leave pixel 10 free.
QRegion CReportItem::MakeOutlineRgn() const
{
    QRegion out;
    QRegion b = region_;
    for (const QPoint offset : {QPoint(0, -2), QPoint(-2, 0)})
        out = out.united(b.translated(offset).subtracted(b));
    b.translate(1, 1);
    for (const QPoint offset : {QPoint(0, 2), QPoint(2, 0)})
        out = out.united(b.translated(offset).subtracted(b));
    return out;
}

// The base ignores a new format and goes on reporting the field's.
void CReportItem::SetFormat(const QString&, bool) {}

QString CReportItem::GetFormat() const
{
    return field_->GetFormat();
}

void CReportItem::OnStyleChanged()
{
    if (canvas_ != nullptr)
        canvas_->RequestRecalc();
    // Fonts come before Refresh, because RebuildFonts may change the face in font_ that Refresh
    // measures with.
    RebuildFonts();
    Refresh();
}

// Forgets the placement and returns the slot to -1. The parts are only dropped from the list, not
// deleted, and the spare windows stay.
void CReportItem::ResetLayout()
{
    region_ = QRegion();
    layoutSlot_ = -1;
    parts_.clear();
}

void CReportItem::ReleaseSpareWindows()
{
    for (QWidget* window : spareWindows_)
        delete window;
    spareWindows_.clear();
}

// Does the work of OnStyleChanged without asking the canvas for a recalculation.
void CReportItem::UpdateMetrics()
{
    RebuildFonts();
    Refresh();
}

void CReportItem::RebuildFonts()
{
    if (canvas_ == nullptr)
        return;
    CPrinterDC& dc = canvas_->GetPrinterDC();
    // The printer DC belongs to the canvas and is used by other items, so its font is remembered
    // here and put back after measuring.
    const LOGFONT previous = dc.selectedFont();
    dc.SelectFont(font_);
    TextMetrics metrics = dc.GetTextMetrics();
    // A TrueType bold or italic font whose face has no style word gets the styled face when the
    // printer has it.
    const QString face = font_.face();
    const bool styled = font_.weight == 700 || font_.italic != 0;
    if ((font_.pitchAndFamily & LOGFONT::kTrueType) != 0 && styled && !face.contains(QLatin1String("Bold")) &&
        !face.contains(QLatin1String("Italic"))) {
        QString built = face;
        if (font_.weight == 700)
            built += QStringLiteral(" Bold");
        if (font_.italic != 0)
            built += QStringLiteral(" Italic");
        // A LOGFONT face name holds 31 characters and a terminator, so the name is cut before it
        // is looked up.
        built = built.left(31);
        if (CPrinterDC::HasFace(built)) {
            // The styled face is kept in font_ itself. "Sans" in bold becomes "Sans Bold", and the
            // next call leaves it alone because the style word is already there.
            font_.setFace(built);
            dc.SelectFont(font_);
            metrics = dc.GetTextMetrics();
        }
    }
    screenFont_ = font_;
    // A negative LOGFONT height means the character height without internal leading. With a height
    // of 50 and a leading of 10, 40 printer units are converted to screen units and negated.
    screenFont_.height = static_cast<std::int16_t>(-dc.PrinterToScreenY(metrics.height - metrics.internalLeading));
    // Zero lets the font mapper choose the width that suits the height.
    screenFont_.width = 0;
    if ((font_.pitchAndFamily & LOGFONT::kTrueType) != 0)
        screenFont_.outPrecision = 4;
    // These widths are measured only while zoomedWWidth_ is zero; a value already there stands.
    // The printer font must still be selected here, so the old one is restored afterwards.
    if (zoomedWWidth_ == 0) {
        zoomedWWidth_ = static_cast<std::int16_t>(dc.PrinterToScreenX(dc.TextExtent(QStringLiteral("W"))));
        blankWidth_ = static_cast<std::int16_t>(dc.PrinterToScreenX(dc.TextExtent(QStringLiteral(" "))));
        printerWWidth_ = static_cast<std::int16_t>(dc.TextExtent(QStringLiteral("W")));
    }
    dc.SelectFont(previous);
    // Line height and ascent come from the same screen font that DrawPartText paints with, not
    // from the printer's metrics.
    const QFontMetrics screen(CPrinterDC::CreateFont(screenFont_));
    lineHeight_ = static_cast<std::int16_t>(screen.height() + screen.leading());
    ascent_ = static_cast<std::int16_t>(screen.ascent());
}

void CReportItem::Refresh()
{
    if (canvas_ == nullptr)
        return;
    CPrinterDC& dc = canvas_->GetPrinterDC();
    const LOGFONT previous = dc.selectedFont();
    dc.SelectFont(font_);
    width_ = static_cast<std::int16_t>(dc.PrinterToScreenX(MeasureWidth(dc)));
    dc.SelectFont(previous);
}

// Refills both sets in place, so current_ stays valid. The width is not measured again until
// Refresh runs.
void CReportItem::BuildCaptions()
{
    fieldCaptions_ = FieldNameCaptions(GetFieldName());
    testCaptions_ = TestDataCaptions(GetFormat(), GetFieldName());
}

// Only the pointer moves. GetCaption's total rows and GetCaptionEndChar ask the canvas instead, so
// the argument has to agree with the canvas's test data setting.
void CReportItem::SelectCaption(bool testData)
{
    current_ = testData ? &testCaptions_ : &fieldCaptions_;
}

namespace {
// The one string is overwritten by each total caption built. GetCaption returns it by value, so a
// caller's copy is not affected.
QString& sharedTotalCaption()
{
    static QString text;
    return text;
}
}  // namespace

QString CReportItem::GetCaption(int index)
{
    if (index == caption::kTotalLabel)
        return QStringLiteral("Total");
    if (index == caption::kSubtotalRow || index == caption::kTotalRow) {
        if (canvas_ != nullptr && canvas_->ShowsTestData()) {
            QString& nines = sharedTotalCaption();
            // Sample digits become nines and other characters stay: "123.45" turns into "999.99".
            nines = testCaptions_[1];
            for (QChar& c : nines) {
                if (c.isDigit())
                    c = QLatin1Char('9');
            }
            return nines;
        }
        // The bracket is left open because DrawPartText sets the end character separately, at the
        // right edge of the part.
        return index == caption::kSubtotalRow ? QStringLiteral("[Subtotal") : QStringLiteral("[Total");
    }
    // Other indexes give an empty caption instead of reading past the three stored ones.
    if (index < 0 || index > 2)
        return {};
    return (*current_)[static_cast<std::size_t>(index)];
}

// Gives the closing mark for a field name caption: ']' for a negative index, '>' for the rest.
// Test data and the total label get a null character, which DrawPartText takes as nothing to draw.
QChar CReportItem::GetCaptionEndChar(int index) const
{
    if ((canvas_ != nullptr && canvas_->ShowsTestData()) || index == caption::kTotalLabel)
        return {};
    return index < 0 ? QLatin1Char(']') : QLatin1Char('>');
}

// The report's grid counts only when the follow flag is set and a canvas is there to ask;
// otherwise the item's own value is used. GetVGrid works the same way.
int CReportItem::GetHGrid() const
{
    return (flags_ & kFollowHGrid) != 0 && canvas_ != nullptr ? canvas_->GetReportHGrid() : hGrid_;
}

int CReportItem::GetVGrid() const
{
    return (flags_ & kFollowVGrid) != 0 && canvas_ != nullptr ? canvas_->GetReportVGrid() : vGrid_;
}

// With a mask of several bits, one set bit is enough to clear them all: flags 1 with mask 3 become
// 0, not 2.
void CReportItem::ToggleFlag(std::uint16_t mask)
{
    if ((flags_ & mask) != 0)
        flags_ &= static_cast<std::uint16_t>(~mask);
    else
        flags_ |= mask;
}

bool CReportItem::IsNumericDisplay() const
{
    return IsNumericFormat(GetFormat());
}

void CReportItem::PrepareDC(QPainter& dc)
{
    dc.setPen(ToQColor(textColor_));
    dc.setBackground(ToQColor(backColor_));
}

// Paints the ground first and the grid over it, since a later fill would cover the lines. It
// leaves the painter's pen changed, so text needs PrepareDC afterwards.
void CReportItem::Draw(QPainter& dc, const CItemPart& part, QPoint)
{
    QRect r = part.rect;
    auto boxOf = [](const CReportItem* item, int extra) {
        QRect box = item->region().boundingRect();
        box.setRight(box.right() + extra);
        return box;
    };
    QRect b = boxOf(this, 4);
    const QBrush brush(ToQColor(backColor_));
    const int type = GetItemType();
    if (type == kind::kAcross) {
        if (const CReportItem* owner = GetOwner())
            b = boxOf(owner, 4);
        // The ground joins the cell to the one before it on its line; cells drawn before keep
        // what they drew.
        QRect first = r;
        if (IsGridBottomSuppressed()) {
            first.setRight(b.right());
        } else {
            // Finds where the nearest part to the left on the same line ends. With parts at 10 to
            // 49 and 60 to 99 and this one at 110, the ground starts at 100; with none before, it
            // starts at the box's left edge.
            int before = b.left();
            for (const CItemPart* other : parts_)
                if (other->rect.top() == part.rect.top() && other->rect.right() < part.rect.left())
                    before = std::max(before, other->rect.right() + 1);
            first.setLeft(std::min(before, r.left()));
        }
        dc.fillRect(first, brush);
        // Filled as well because the first rectangle can end short of the cell when the box's
        // right edge lies inside it.
        dc.fillRect(r, brush);
    } else if (type == kind::kBy) {
        if (const CReportItem* owner = GetOwner())
            b = boxOf(owner, 0);
        // The column's ground runs down from the part above it, so that the BY column looks
        // unbroken; the parts above keep what they drew.
        QRect first = r;
        // The same search going upwards: below a part at 20 to 39, a part starting at 60 has its
        // ground filled from 40.
        int above = b.top();
        for (const CItemPart* other : parts_)
            if (other->rect.bottom() < part.rect.top())
                above = std::max(above, other->rect.bottom() + 1);
        first.setTop(std::min(above, r.top()));
        dc.fillRect(first, brush);
        dc.fillRect(r, brush);
    } else if (type == kind::kAcrossTitle) {
        // An across title gets a single black line along its top and neither ground nor grid.
        dc.setPen(QPen(Qt::black, 0));
        dc.drawLine(r.topLeft(), r.topRight());
        return;
    } else if (type >= kind::kSubhead && type <= kind::kPageFoot) {
        // This range test relies on the order of the kind constants. The widened rectangle also
        // carries the grid lines below, and its right edge is pulled in after the fill so that
        // they end inside the ground.
        r.adjust(-GetLeftExtension(), 0, GetRightExtension(), 0);
        dc.fillRect(r, brush);
        r.setRight(r.right() - (GetVGrid() == 1 ? 1 : 3));
    } else if (type != kind::kNone) {
        dc.fillRect(r, brush);
    }
    // The item's own grid brings the lines at the top and left; the closing lines at the bottom
    // and right also need the report's grid to be on.
    const bool reportHGrid = canvas_ != nullptr && canvas_->GetReportHGrid() != 0;
    const bool reportVGrid = canvas_ != nullptr && canvas_->GetReportVGrid() != 0;
    if (const int h = GetHGrid(); h != 0) {
        dc.setPen(QPen(Qt::black, h == 2 ? 3 : 1));
        const bool rule = part.captionIndex == caption::kRule;
        if (type == kind::kAcross) {
            if (!rule)
                dc.drawLine(r.left(), r.top(), b.right(), r.top());
            if (!IsGridBottomSuppressed() && reportHGrid)
                dc.drawLine(r.left(), r.bottom(), b.right(), r.bottom());
        } else if (type == kind::kBy) {
            if (!rule)
                dc.drawLine(r.topLeft(), r.topRight());
        } else {
            if (!rule)
                dc.drawLine(r.topLeft(), r.topRight());
            if (!IsGridBottomSuppressed() && reportHGrid)
                dc.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
    if (const int v = GetVGrid(); v != 0) {
        dc.setPen(QPen(Qt::black, v == 2 ? 3 : 1));
        if (type == kind::kAcross) {
            dc.drawLine(r.topLeft(), r.bottomLeft());
        } else if (type == kind::kBy) {
            // The column lines run the full height of the box, not just of this part, so they have
            // no gaps between parts.
            dc.drawLine(r.left(), b.top(), r.left(), b.bottom());
            if (reportVGrid)
                dc.drawLine(r.right(), b.top(), r.right(), b.bottom());
        } else {
            dc.drawLine(r.topLeft(), r.bottomLeft());
            if (reportVGrid)
                dc.drawLine(r.topRight(), r.bottomRight());
        }
    }
}

void CReportItem::DrawPartText(QPainter& dc, const CItemPart& part, QPoint origin, const QString& text)
{
    // Saving and restoring keeps the clip and the font from reaching later drawing.
    dc.save();
    dc.setClipRect(part.rect);
    dc.setFont(CPrinterDC::CreateFont(screenFont_));
    dc.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics(dc.font());
    // The origin is the top of the line, while drawText expects the baseline, hence the added
    // ascent.
    dc.drawText(origin.x(), origin.y() + metrics.ascent(), text);
    const QChar end = GetCaptionEndChar(part.captionIndex);
    if (!end.isNull()) {
        const QString endText(end);
        // QRect's right() is the last pixel inside, so 1 is added: in a part from 10 to 59, a mark
        // 6 wide starts at 54.
        dc.drawText(part.rect.right() + 1 - metrics.horizontalAdvance(endText), origin.y() + metrics.ascent(), endText);
    }
    dc.restore();
}

void CReportItem::DrawCaption(QPainter& dc, const CItemPart& part, QPoint origin)
{
    origin.rx() += GetLeftExtension();
    Draw(dc, part, origin);
    // Draw may leave the black grid pen set, so the text colour is put back before the caption.
    PrepareDC(dc);
    if (part.captionIndex == caption::kRule) {
        dc.setPen(QPen(dc.pen().color(), 0));
        CPrinterDC* printer = canvas_ != nullptr ? &canvas_->GetPrinterDC() : nullptr;
        // The margins that MeasureWidth adds are taken off again, so the rule follows the text
        // alone. Numeric items have it at the right end of the part, others from the origin.
        const int measured =
            printer != nullptr ? printer->PrinterToScreenX(MeasureWidth(*printer) - GetLeftMargin() - GetRightMargin())
                               : 0;
        if (IsNumericDisplay())
            dc.drawLine(part.rect.right() - GetRightExtension(), origin.y(),
                        part.rect.right() - (measured + GetLeftExtension()), origin.y());
        else
            dc.drawLine(origin.x(), origin.y(), origin.x() + measured, origin.y());
        return;
    }
    DrawPartText(dc, part, origin, GetCaption(part.captionIndex));
}

void CReportItem::InitPopupMenu(QMenu&) {}

bool CReportItem::CanInsertAt(bool, bool) const
{
    return false;
}

// The item must have been made with new, and the caller must not touch it after this call.
void CReportItem::Delete()
{
    delete this;
}

void CReportItem::InsertText(const QString&) {}

QString CReportItem::GetFieldName() const
{
    return field_->GetName();
}

void CReportItem::OnEditorMouse(const CItemPart&) {}

void CReportItem::WriteRequest(QString&) {}

// Selecting also brings the focus to the canvas; deselecting leaves the focus where it is.
void CReportItem::SetSelected(bool selected, CItemPart*)
{
    selected_ = selected;
    if (selected && canvas_ != nullptr)
        canvas_->TakeFocus();
}

// Null here and from PlaceEditor says that the base item has no editor, so callers must expect it.
QWidget* CReportItem::GetEditorRect(CItemPart&)
{
    return nullptr;
}

QWidget* CReportItem::PlaceEditor(CItemPart&)
{
    return nullptr;
}

void CReportItem::ShowEditor(bool) {}

// Keeps field_ from becoming null. The captions still show the old field until BuildCaptions runs.
void CReportItem::SetField(CZolField* field)
{
    field_ = field != nullptr ? field : DefaultField();
}

void CReportItem::InsertResourceText(int) {}

// This and InvalidateOutline both ask for a plain Repaint; no region is handed to the canvas.
void CReportItem::InvalidateRegion()
{
    if (canvas_ != nullptr)
        canvas_->Repaint();
}

void CReportItem::InvalidateOutline()
{
    if (canvas_ != nullptr)
        canvas_->Repaint();
}

}  // namespace zolva::painter
