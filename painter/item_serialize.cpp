// What each item class writes into the archive and how a read item binds to the painter.
#include "painter/break_items.h"
#include "painter/column_items.h"
#include "painter/item_archive.h"
#include "painter/report_canvas.h"
#include "platform/ui/message_box.h"
#include "shell/field_list.h"

namespace zolva::painter {
namespace {

// Message 109 of the painter under its caption 100.
void TellFieldMissing(const QString& name)
{
    // A null name leaves the quotes empty. The box has only an OK button, and the read goes on
    // after it.
    ui::messageBox(QStringLiteral("Cannot paste item - cannot find field match for field '%1'").arg(name),
                   ui::MB_OK | ui::MB_ICONEXCLAMATION | ui::MB_TASKMODAL, QStringLiteral("Report Painter"));
}

// The format block: the holder's use-default flag (0 without a holder) and the format.
void SerializeFormatBlock(CArchive& ar, CReportItem& item, CColumnFormat* holder, bool* keepsDefault)
{
    // The order is fixed for both directions: the 16-bit flag, then the format text. When storing,
    // keepsDefault is left as the caller set it.
    if (ar.IsStoring()) {
        ar.Write16(holder != nullptr && holder->UsesDefaultFormat() ? 1 : 0);
        ar.WriteString(item.GetFormat());
        return;
    }
    // Both values are read even without a holder, so that the archive stands at the right place
    // for the next block.
    const bool useDefault = ar.Read16() != 0;
    const QString format = ar.ReadString();
    if (holder != nullptr) {
        holder->SetUseDefaultFormatFlag(useDefault);
        holder->SetFormatText(format);
    }
    *keepsDefault = useDefault;
}

// An editor window written as a token of the drag move, never as an address.
QWidget* SerializeWindow(CArchive& ar, QWidget* window)
{
    // When storing, the window comes back unchanged. When loading, the window argument is not used
    // and the result is what the token stands for, so the readers pass nullptr.
    if (ar.IsStoring()) {
        ar.Write32(EditorWindowToken(window));
        return window;
    }
    return TakeEditorWindow(ar.Read32());
}

}  // namespace

// ---- blocks of the base

void CReportItem::SerializeBase(CArchive& ar)
{
    // The field read goes to readField_ and not to field_. BindReadField or CRecapItem::Serialize
    // later looks for the painter's own field that matches it.
    if (ar.IsStoring()) {
        ar.WriteField(field_);
    } else {
        readField_ = ar.ReadField();
    }
    // SerializePartial chooses the direction by itself, so one call serves both. It must stay
    // between the field and the widths, because that is their order in the archive.
    SerializePartial(ar);
    if (ar.IsStoring()) {
        ar.Write16(hGrid_);
        ar.Write16(vGrid_);
        ar.Write16(zoomedWWidth_);
        ar.Write16(blankWidth_);
        ar.Write16(printerWWidth_);
        ar.WriteU16(flags_);
        return;
    }
    hGrid_ = ar.Read16();
    vGrid_ = ar.Read16();
    zoomedWWidth_ = ar.Read16();
    blankWidth_ = ar.Read16();
    printerWWidth_ = ar.Read16();
    flags_ = ar.ReadU16();
    loaded_ = true;
    // The read field lives only as long as the archive: the reader binds the painter's own.
}

// The font and the two colours, without a field. Titles, row totals, page heads and feet and
// breaks start with this block directly; columns and recaps reach it through SerializeBase.
void CReportItem::SerializePartial(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteFont(font_);
        ar.Write32(textColor_);
        ar.Write32(backColor_);
        return;
    }
    font_ = ar.ReadFont();
    textColor_ = ar.Read32();
    backColor_ = ar.Read32();
    loaded_ = true;
}

void CTextLinesItem::SerializeText(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteString(text_);
        ar.WriteString(condition_);
        return;
    }
    text_ = ar.ReadString();
    condition_ = ar.ReadString();
}

// ---- columns

bool CFieldColumnItem::BindReadField(CZolField* read, bool keepsDefaultFormat)
{
    // The match stays null without a read field or without a canvas, and both cases are handled as
    // a missing field.
    CZolField* match = nullptr;
    if (read != nullptr && canvas() != nullptr)
        match = canvas()->MatchField(*read, keepsDefaultFormat);
    // The item takes DefaultField() and the missing mark, and the read continues to the end of the
    // item. The later steps test IsMissing() to skip the sort entry, the dialog and the captions.
    if (match == nullptr) {
        TellFieldMissing(read != nullptr ? read->GetName() : QString());
        SetFieldOnly(DefaultField());
        SetMissing(true);
        return false;
    }
    SetFieldOnly(match);
    return true;
}

// The field must be bound before this block is loaded, since the title is given the column's
// field() here.
void CColumnItem::SerializeColumnBlock(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteObject(title_.get());
        ar.Write16(counted_);
        ar.Write16(numericDisplay_);
        return;
    }
    // Set before ReadItem, because the title is created inside that call and its column can be
    // found only through this.
    LoadingColumn() = this;
    auto* title = static_cast<CColumnTitleItem*>(ar.ReadItem("CColumnTitleItem"));
    ar.Adopt(title);
    TakeTitle(title);
    SetCounted(ar.Read16() != 0);
    numericDisplay_ = ar.Read16();
    // ReadItem may have given no title. The title of a missing column is marked missing too and is
    // not measured.
    if (title_ != nullptr) {
        title_->SetField(field());
        if (IsMissing())
            title_->SetMissing(true);
        else
            title_->UpdateMetrics();
    }
}

// Needs hidden_ already loaded. A missing column returns at once, so it gets no sort entry and
// moves no count.
void CFieldColumnItem::FinishRead()
{
    if (IsMissing())
        return;
    // Written hidden: it counts as a hidden column.
    if (hidden_ != 0 && canvas() != nullptr) {
        // The column moves from one count to the other and the sum stays the same: 3 visible and 0
        // hidden become 2 and 1.
        --canvas()->counts.visible;
        ++canvas()->counts.hidden;
    }
    // The entry's last argument is whether the column is shown, the reverse of hidden_. The sync
    // comes second because it needs the entry to exist.
    SetSortGroupEntry(std::make_unique<request::CSortGroupEntry>(request::verb::kNone, GetFieldName(), hidden_ == 0));
    SyncSortGroupEntry();
}

void CVerbColumnItem::SerializeVerb(CArchive& ar)
{
    // On loading, the format block replaces this value before BindReadField passes it to
    // MatchField.
    bool keepsDefault = true;
    SerializeBase(ar);
    SerializeFormatBlock(ar, *this, this, &keepsDefault);
    if (ar.IsLoading()) {
        // The computed count goes by the field bound here, not by the one read from the archive.
        BindReadField(readField_, keepsDefault);
        if (canvas() != nullptr && field()->GetKind() == 1)
            ++canvas()->counts.computed;
    }
    SerializeColumnBlock(ar);
    if (ar.IsStoring()) {
        ar.Write16(hidden_);
        SerializeWindow(ar, dialog());
        ar.Write16(reservedFlag_);
        ar.Write16(reservedWord_);
        // The flag is written a second time, after the one in the format block. On loading, this
        // later value is the one that stays.
        ar.Write16(UsesDefaultFormat() ? 1 : 0);
        ar.Write16(showSubtotal_);
        return;
    }
    // Any value but 0 becomes 1, so a 5 in the archive is loaded as 1.
    hidden_ = ar.Read16() != 0 ? 1 : 0;
    // The token is read even for a missing column, to keep the place in the archive. The cast
    // gives null for a window of another class.
    QWidget* window = SerializeWindow(ar, nullptr);
    if (!IsMissing())
        TakeDialog(qobject_cast<request::CFormatDlg*>(window));
    reservedFlag_ = ar.Read16();
    reservedWord_ = ar.Read16();
    SetUseDefaultFormatFlag(ar.Read16() != 0);
    showSubtotal_ = ar.Read16();
    if (reservedFlag_ != 0 && canvas() != nullptr)
        ++canvas()->counts.reservedVerb;
    // Measuring and captions come last, when the field, the format and the flags are all loaded.
    FinishRead();
    if (!IsMissing()) {
        UpdateMetrics();
        BuildCaptions();
    }
}

void CPrintItem::Serialize(CArchive& ar)
{
    SerializeVerb(ar);
}

void CSumItem::Serialize(CArchive& ar)
{
    SerializeVerb(ar);
    if (ar.IsStoring()) {
        ar.WriteString(prefix_);
        return;
    }
    // SerializeVerb has already synced the sort entry, but before the prefix was known, so it is
    // synced once more.
    prefix_ = ar.ReadString();
    if (!IsMissing())
        SyncSortGroupEntry();
}

void CSortColumnItem::SerializeSort(CArchive& ar)
{
    bool keepsDefault = true;
    SerializeBase(ar);
    if (ar.IsStoring()) {
        // A sort column has no format holder. It writes a flag of 0 and its field's format, the
        // same layout as the format block.
        ar.Write16(0);
        ar.WriteString(field()->GetFormat());
    } else {
        // Both values are read only to step over them; the format of a sort column is that of its
        // bound field.
        ar.Read16();
        ar.ReadString();
        BindReadField(readField_, keepsDefault);
    }
    SerializeColumnBlock(ar);
    if (ar.IsStoring()) {
        ar.Write16(hidden_);
        ar.Write16(ascending_);
        ar.Write16(reservedOrder_);
        ar.Write16(limit_);
        ar.WriteU16(groupsOf_);
        return;
    }
    hidden_ = ar.Read16() != 0 ? 1 : 0;
    ascending_ = ar.Read16() != 0 ? 1 : 0;
    reservedOrder_ = ar.Read16();
    limit_ = ar.Read16();
    // Unsigned, unlike the limit, so an interval such as 40000 does not turn negative.
    groupsOf_ = ar.ReadU16();
    // Called after the order, limit and interval are loaded, so that the sync of the sort entry
    // works on the read values.
    FinishRead();
}

void CAcrossItem::Serialize(CArchive& ar)
{
    SerializeSort(ar);
    if (ar.IsLoading() && !IsMissing()) {
        UpdateMetrics();
        BuildCaptions();
    }
}

void CByItem::Serialize(CArchive& ar)
{
    SerializeSort(ar);
    if (ar.IsStoring()) {
        ar.WriteList(breakList_.get());
        return;
    }
    // Set before the list is read, so that the break items created in ReadList can find their
    // column.
    LoadingByColumn() = this;
    CSubControlBreakItemList* list = ar.ReadList();
    ar.Adopt(list);
    // A null list is replaced by an empty one, so breakList_ can be used without a test from here
    // on.
    breakList_.reset(list != nullptr ? list : new CSubControlBreakItemList());
    for (CBreakItem* item : breakList_->items)
        FileBreakItem(item);
    if (!IsMissing()) {
        UpdateMetrics();
        BuildCaptions();
    }
}

// A row total writes no field, so nothing is bound and no missing case arises: it is measured and
// captioned in every read.
void CRowTotalItem::Serialize(CArchive& ar)
{
    SerializePartial(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(title_.get());
        ar.Write16(numericDisplay_);
        return;
    }
    LoadingColumn() = this;
    auto* title = static_cast<CColumnTitleItem*>(ar.ReadItem("CColumnTitleItem"));
    ar.Adopt(title);
    TakeTitle(title);
    numericDisplay_ = ar.Read16();
    if (title_ != nullptr) {
        title_->SetField(field());
        title_->UpdateMetrics();
    }
    UpdateMetrics();
    BuildCaptions();
}

void CColumnTitleItem::Serialize(CArchive& ar)
{
    SerializePartial(ar);
    if (ar.IsStoring()) {
        ar.WriteString(lines_);
        ar.Write16(lineCount_);
        ar.Write16(titleValue_);
        ar.Write16(useDefault_);
        ar.Write32(0);  // the Title dialog runs modally and is never kept
        ar.Write16(hGrid_);
        ar.Write16(vGrid_);
        ar.Write16(zoomedWWidth_);
        ar.Write16(blankWidth_);
        ar.Write16(printerWWidth_);
        ar.WriteU16(flags_);
        return;
    }
    lines_ = ar.ReadString();
    // This value is replaced below by a count of the line breaks: "A\r\nB" holds one, which gives
    // 2 lines, and an empty text gives 0.
    lineCount_ = ar.Read16();
    titleValue_ = ar.Read16();
    useDefault_ = ar.Read16() != 0 ? 1 : 0;
    // Steps over the dialog's place; without this read the widths below would be taken from the
    // wrong bytes.
    ar.Read32();
    hGrid_ = ar.Read16();
    vGrid_ = ar.Read16();
    zoomedWWidth_ = ar.Read16();
    blankWidth_ = ar.Read16();
    printerWWidth_ = ar.Read16();
    flags_ = ar.ReadU16();
    // The count follows the lines, whatever the bytes claimed.
    lineCount_ = static_cast<std::int16_t>(lines_.isEmpty() ? 0 : lines_.count(QStringLiteral("\r\n")) + 1);
    // The comma text is not in the archive; it is made again from the lines.
    requestForm_ = LinesToCommaText(lines_);
}

// ---- text items

void CPageHeadItem::Serialize(CArchive& ar)
{
    SerializePartial(ar);
    SerializeText(ar);
}

void CPageFootItem::Serialize(CArchive& ar)
{
    SerializePartial(ar);
    SerializeText(ar);
}

// The common start of break items, subtotals and page breaks. Each derived class adds its own
// flags after it, so a change here moves them all.
void CBreakItem::SerializeBreak(CArchive& ar)
{
    SerializePartial(ar);
    SerializeText(ar);
    // The WHEN window is not carried: its editor stays with the item that opened it.
    if (ar.IsStoring())
        ar.Write32(0);
    else
        ar.Read32();
}

void CBreakItem::Serialize(CArchive& ar)
{
    SerializeBreak(ar);
}

void CSubtotalItem::Serialize(CArchive& ar)
{
    SerializeBreak(ar);
    if (ar.IsStoring()) {
        ar.Write16(useDefaultText_);
        ar.Write16(multilines_);
        ar.Write16(recompute_);
        return;
    }
    // The three flags are brought to 0 or 1 in the order they were written.
    useDefaultText_ = ar.Read16() != 0 ? 1 : 0;
    multilines_ = ar.Read16() != 0 ? 1 : 0;
    recompute_ = ar.Read16() != 0 ? 1 : 0;
}

void CPagebreakItem::Serialize(CArchive& ar)
{
    SerializeBreak(ar);
    if (ar.IsStoring()) {
        ar.Write16(repage_);
        return;
    }
    repage_ = ar.Read16() != 0 ? 1 : 0;
}

// A recap has a field and a format like a column, but text in place of the title block.
void CRecapItem::Serialize(CArchive& ar)
{
    bool keepsDefault = true;
    SerializeBase(ar);
    SerializeFormatBlock(ar, *this, this, &keepsDefault);
    SerializeText(ar);
    if (ar.IsStoring()) {
        // A zero keeps the place between the text and the format dialog's token, as in
        // SerializeBreak.
        ar.Write32(0);
        SerializeWindow(ar, dialog());
        return;
    }
    ar.Read32();
    QWidget* window = SerializeWindow(ar, nullptr);
    TakeDialog(qobject_cast<request::CFormatDlg*>(window));
    CZolField* match =
        canvas() != nullptr && readField_ != nullptr ? canvas()->MatchField(*readField_, keepsDefault) : nullptr;
    // A recap with no match takes the default field without a message or a missing mark, unlike
    // the columns in BindReadField.
    SetFieldOnly(match != nullptr ? match : DefaultField());
    UpdateMetrics();
}

}  // namespace zolva::painter
