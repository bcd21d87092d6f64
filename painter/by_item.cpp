// The BY column: its break items, their styles and factories, and its request words.
#include "painter/break_items.h"
#include "painter/column_items.h"
#include "painter/item_archive.h"
#include "painter/report_canvas.h"
#include "shell/field_list.h"

#include <QPainter>

#include <algorithm>

namespace zolva::painter {

// Keeps the break items of a BY column and passes the column's own changes on to them. An item
// made here is held twice: in breakList_, which decides whether it is deleted with the column, and
// in a list or single pointer for its kind, which the request words and the search for the first
// item use. The factories file the item by kind and then call Register; RemoveBreakItem undoes
// both. The canvas's counts of BY columns and of subtotalled BY columns must move in step with
// these lists.
CSubControlBreakItemList::~CSubControlBreakItemList()
{
    // The loop walks a local vector, so an item that takes itself off the list while being deleted
    // cannot upset it.
    std::vector<CBreakItem*> held = std::move(items);
    // A moved-from vector has no promised content; this makes it surely empty.
    items.clear();
    for (CBreakItem* item : held) {
        if (owns) {
            delete item;
        } else {
            // Items that are not owned live on after the list, so they are detached and not
            // deleted.
            item->Detach();
        }
    }
}

CByItem::CByItem() : breakList_(std::make_unique<CSubControlBreakItemList>())
{
    if (canvas() != nullptr)
        ++canvas()->counts.by;
}

CByItem::CByItem(CReportCanvas* canvas, CZolField* field, const LOGFONT& font, COLORREF textColor, COLORREF backColor,
                 int titleValue, int hGrid, int vGrid)
    : CSortColumnItem(canvas, field, font, textColor, backColor, titleValue, hGrid, vGrid),
      breakList_(std::make_unique<CSubControlBreakItemList>())
{
    // The order fixes the meaning of styles_: StyleFor and the Add methods use the same indexes 0
    // to 3.
    const int kinds[] = {kind::kSubhead, kind::kSubtotal, kind::kSubfoot, kind::kRecap};
    for (int i = 0; i < 4; ++i) {
        styles_[i].font = font;
        styles_[i].textColor = textColor;
        // The column's font and colour go in first and the canvas may replace them. The parameter
        // hides the accessor of the same name, hence this->.
        if (this->canvas() != nullptr)
            this->canvas()->BreakStyleDefault(kinds[i], styles_[i].font, styles_[i].textColor);
    }
    if (this->canvas() != nullptr)
        ++this->canvas()->counts.by;
    SyncSortGroupEntry();
    BuildCaptions();
}

// Copies the styles but not the break items: the new column starts with an empty breakList_, and
// the source keeps its own.
CByItem::CByItem(const CByItem& source)
    : CSortColumnItem(source),
      breakList_(std::make_unique<CSubControlBreakItemList>())
{
    std::copy(std::begin(source.styles_), std::end(source.styles_), std::begin(styles_));
    if (canvas() != nullptr)
        ++canvas()->counts.by;
    SyncSortGroupEntry();
    BuildCaptions();
}

CByItem::~CByItem()
{
    // The list deletes its items unless a drag move handed them over; each leaves the lists.
    breakList_.reset();
    subheads_.clear();
    subfoots_.clear();
    recaps_.clear();
    // DetachSubtotal lowers the count when the last subtotal leaves. If some are still filed here,
    // that has not happened, so the column is taken off once, however many there are.
    if (!subtotals_.empty() && canvas() != nullptr)
        --canvas()->counts.subtotalledBy;
    subtotals_.clear();
    if (canvas() != nullptr) {
        --canvas()->counts.by;
        canvas()->ForgetItem(this);
    }
}

// Gives null for the one-line options, which have no stored style; callers must test for it.
CByItem::BreakStyle* CByItem::StyleFor(int itemKind)
{
    switch (itemKind) {
        case kind::kSubhead:
            return &styles_[0];
        case kind::kSubtotal:
            return &styles_[1];
        case kind::kSubfoot:
            return &styles_[2];
        case kind::kRecap:
            return &styles_[3];
        default:
            return nullptr;
    }
}

void CByItem::OnStyleChanged()
{
    for (CBreakItem* item : breakList_->items)
        item->OnStyleChanged();
    CSortColumnItem::OnStyleChanged();
}

void CByItem::ResetLayout()
{
    for (CBreakItem* item : breakList_->items)
        item->ResetLayout();
    CSortColumnItem::ResetLayout();
}

void CByItem::ReleaseSpareWindows()
{
    for (CBreakItem* item : breakList_->items)
        item->ReleaseSpareWindows();
    CSortColumnItem::ReleaseSpareWindows();
}

void CByItem::BuildCaptions()
{
    // The pointer is already null while the destructor's reset deletes the list, so a call that
    // arrives then must not touch it. Refresh, UpdateMetrics and RemoveBreakItem test it too.
    if (breakList_ != nullptr) {
        for (CBreakItem* item : breakList_->items)
            item->BuildCaptions();
    }
    CSortColumnItem::BuildCaptions();
}

void CByItem::SelectCaption(bool testData)
{
    for (CBreakItem* item : breakList_->items)
        item->SelectCaption(testData);
    CSortColumnItem::SelectCaption(testData);
}

void CByItem::Refresh()
{
    if (breakList_ != nullptr) {
        for (CBreakItem* item : breakList_->items)
            item->Refresh();
    }
    CSortColumnItem::Refresh();
}

void CByItem::UpdateMetrics()
{
    // The column is measured before its break items, the reverse of the order in Refresh and
    // ResetLayout.
    CSortColumnItem::UpdateMetrics();
    if (breakList_ != nullptr) {
        for (CBreakItem* item : breakList_->items)
            item->UpdateMetrics();
    }
}

void CByItem::SetField(CZolField* field)
{
    CSortColumnItem::SetField(field);
    for (CBreakItem* item : breakList_->items) {
        // A recap has a field of its own, given to AddRecap, so it does not follow the column's
        // field.
        if (item->GetItemType() != kind::kRecap)
            item->SetField(field);
    }
}

void CByItem::RefreshEditor()
{
    for (CBreakItem* item : breakList_->items)
        item->RefreshEditor();
}

void CByItem::ShowEditor(bool show)
{
    CSortColumnItem::ShowEditor(show);
    for (CBreakItem* item : breakList_->items)
        item->ShowEditor(show);
}

bool CByItem::HasOpenEditor() const
{
    if (CSortColumnItem::HasOpenEditor())
        return true;
    return std::any_of(breakList_->items.begin(), breakList_->items.end(),
                       [](const CBreakItem* item) { return item->HasOpenEditor(); });
}

// Stops at the first editor that refuses to close. Those closed before it stay closed, so false
// does not mean that nothing changed.
bool CByItem::CloseEditor()
{
    if (!CSortColumnItem::CloseEditor())
        return false;
    for (CBreakItem* item : breakList_->items) {
        if (!item->CloseEditor())
            return false;
    }
    return true;
}

void CByItem::PrepareDC(QPainter& dc)
{
    const bool printerColors = canvas() != nullptr && canvas()->ShowPrinterColors();
    // Without printer colours the text is red whatever the column's own colour; the background is
    // the column's own either way.
    dc.setPen(printerColors ? ToQColor(textColor_) : QColor(255, 0, 0));
    dc.setBackground(ToQColor(backColor_));
}

// Goes by kind, not by the order of adding, and takes the first item of the first kind present.
// Recaps are not looked at; the result is null when none of the other kinds exists.
CReportItem* CByItem::GetFirstBreakItem() const
{
    if (!subheads_.empty())
        return subheads_.front();
    if (!subtotals_.empty())
        return subtotals_.front();
    if (!subfoots_.empty())
        return subfoots_.front();
    if (underline_ != nullptr)
        return underline_;
    if (skipline_ != nullptr)
        return skipline_;
    return pagebreak_;
}

void CByItem::WriteRequest(QString& out)
{
    out += QStringLiteral(" BY ");
    CSortColumnItem::WriteRequest(out);
}

// Carries the sort direction to the list entry as a verb code, BY or its descending form. The
// constructors call it so that a new column's entry agrees from the start.
void CByItem::SyncSortGroupEntry()
{
    if (entry_ != nullptr)
        entry_->SetVerbCode(ascending_ != 0 ? request::verb::kBy : request::verb::kByHigh);
}

// Last step of the factories: the item joins breakList_, which from then on answers for its
// deletion. It must already be filed under its kind.
template <typename T>
T* CByItem::Register(T* item)
{
    breakList_->items.push_back(item);
    // While the canvas is suspended an item is added without a recalculation or a change of
    // selection.
    if (canvas() != nullptr && !canvas()->IsSuspended()) {
        canvas()->RequestRecalc();
        const int k = item->GetItemType();
        // Recaps and the one-line options leave the selection where it was.
        if (k == kind::kSubhead || k == kind::kSubtotal || k == kind::kSubfoot)
            canvas()->SelectItem(item);
    }
    return item;
}

CSubheadItem* CByItem::AddSubhead()
{
    const BreakStyle& s = styles_[0];
    auto* item = new CSubheadItem(this, canvas(), field(), s.font, s.textColor, backColor_, GetHGrid(), GetVGrid());
    subheads_.push_back(item);
    return Register(item);
}

CSubtotalItem* CByItem::AddSubtotal(bool recompute)
{
    const BreakStyle& s = styles_[1];
    auto* item = new CSubtotalItem(this, canvas(), field(), s.font, s.textColor, backColor_, GetHGrid(), GetVGrid());
    item->SetRecompute(recompute);
    // Goes through AttachSubtotal and not a plain push_back, so that the canvas's count follows.
    AttachSubtotal(item);
    item->ApplyDefaultText();
    return Register(item);
}

// Gives a subtotal to the BY columns before this one that lack it, then to this one. With BY
// columns A, B and C and a subtotal on B only, a call on C adds to A, skips B, adds to C and
// returns C's. Null means that this column already had one.
CSubtotalItem* CByItem::AddSubtotalOuterAlso(const CSubtotalItem* templateItem, bool recompute)
{
    if (canvas() != nullptr) {
        for (CColumnItem* column : canvas()->Columns()) {
            // Columns from this one on are inner and are not touched.
            if (column == this)
                break;
            auto* by = dynamic_cast<CByItem*>(column);
            if (by == nullptr || !by->IsBy() || !by->subtotals_.empty())
                continue;
            CSubtotalItem* added = by->AddSubtotal(recompute);
            // The template's recompute flag replaces the argument here. It is applied to the outer
            // subtotals only; this column's own is returned to the caller without it.
            if (templateItem != nullptr) {
                added->SetConditionText(templateItem->conditionText());
                added->SetMultilines(templateItem->multilines());
                added->SetRecompute(templateItem->recompute());
                added->UpdateMetrics();
            }
        }
    }
    if (subtotals_.empty())
        return AddSubtotal(recompute);
    // Each subtotal added above may have taken the selection, so it is brought back to this
    // column.
    if (canvas() != nullptr && !canvas()->IsSuspended())
        canvas()->SelectItem(this);
    return nullptr;
}

CSubfootItem* CByItem::AddSubfoot()
{
    const BreakStyle& s = styles_[2];
    auto* item = new CSubfootItem(this, canvas(), field(), s.font, s.textColor, backColor_, GetHGrid(), GetVGrid());
    subfoots_.push_back(item);
    return Register(item);
}

CRecapItem* CByItem::AddRecap(CZolField* recapField)
{
    const BreakStyle& s = styles_[3];
    // The one break item built on the caller's field and not on the column's.
    auto* item = new CRecapItem(this, canvas(), recapField, s.font, s.textColor, backColor_, GetHGrid(), GetVGrid());
    recaps_.push_back(item);
    return Register(item);
}

// Call it only while underline_ is null: the slot holds one item, and an earlier one would stay in
// breakList_ but no longer be written. The same holds for the skip-line and the page-break.
CUnderlineItem* CByItem::CreateUnderline()
{
    // Local copies, because the canvas may change both and the column's own font and colour must
    // stay as they are.
    LOGFONT font = font_;
    COLORREF color = textColor_;
    if (canvas() != nullptr)
        canvas()->BreakStyleDefault(kind::kUnderline, font, color);
    underline_ = new CUnderlineItem(this, canvas(), field(), font, color, backColor_, GetHGrid(), GetVGrid());
    return Register(underline_);
}

CSkiplineItem* CByItem::CreateSkipline()
{
    LOGFONT font = font_;
    COLORREF color = textColor_;
    if (canvas() != nullptr)
        canvas()->BreakStyleDefault(kind::kSkipline, font, color);
    skipline_ = new CSkiplineItem(this, canvas(), field(), font, color, backColor_, GetHGrid(), GetVGrid());
    return Register(skipline_);
}

CPagebreakItem* CByItem::CreatePagebreak()
{
    pagebreak_ = new CPagebreakItem(this, canvas(), field(), font_, textColor_, backColor_, GetHGrid(), GetVGrid());
    return Register(pagebreak_);
}

void CByItem::AttachSubtotal(CSubtotalItem* item)
{
    // A second attach of the same item is ignored, so it is neither written twice nor left behind
    // by one detach.
    if (std::find(subtotals_.begin(), subtotals_.end(), item) != subtotals_.end())
        return;
    // Counts columns, not subtotals: the first one adds 1, a second adds nothing, and only the
    // removal of the last takes the 1 away.
    if (subtotals_.empty() && canvas() != nullptr)
        ++canvas()->counts.subtotalledBy;
    subtotals_.push_back(item);
}

void CByItem::DetachSubtotal(CSubtotalItem* item)
{
    const auto found = std::find(subtotals_.begin(), subtotals_.end(), item);
    if (found == subtotals_.end())
        return;
    subtotals_.erase(found);
    if (subtotals_.empty() && canvas() != nullptr)
        --canvas()->counts.subtotalledBy;
}

// Takes the item out of each place that may hold it but does not delete it. Places without it are
// left as they were, so the caller need not know the kind.
void CByItem::RemoveBreakItem(CBreakItem* item)
{
    auto drop = [item](auto& list) { list.erase(std::remove(list.begin(), list.end(), item), list.end()); };
    drop(subheads_);
    drop(subfoots_);
    drop(recaps_);
    // The item may be part-destroyed here: found by address, not by its type.
    const auto subtotal = std::find_if(subtotals_.begin(), subtotals_.end(),
                                       [item](CSubtotalItem* s) { return static_cast<CBreakItem*>(s) == item; });
    // Left to DetachSubtotal, which also corrects the canvas's count.
    if (subtotal != subtotals_.end())
        DetachSubtotal(*subtotal);
    if (underline_ == item)
        underline_ = nullptr;
    if (skipline_ == item)
        skipline_ = nullptr;
    if (pagebreak_ == item)
        pagebreak_ = nullptr;
    if (breakList_ != nullptr)
        drop(breakList_->items);
}

// Files an item by its kind only; putting it into breakList_ is left to the caller. The reported
// type picks the cast, so it must match the real class. Unknown kinds are ignored.
void CByItem::FileBreakItem(CBreakItem* item)
{
    switch (item->GetItemType()) {
        case kind::kSubhead:
            subheads_.push_back(static_cast<CSubheadItem*>(item));
            break;
        case kind::kSubtotal:
            AttachSubtotal(static_cast<CSubtotalItem*>(item));
            break;
        case kind::kSubfoot:
            subfoots_.push_back(static_cast<CSubfootItem*>(item));
            break;
        case kind::kRecap:
            recaps_.push_back(static_cast<CRecapItem*>(item));
            break;
        case kind::kUnderline:
            underline_ = static_cast<CUnderlineItem*>(item);
            break;
        case kind::kSkipline:
            skipline_ = static_cast<CSkiplineItem*>(item);
            break;
        case kind::kPagebreak:
            pagebreak_ = static_cast<CPagebreakItem*>(item);
            break;
        default:
            break;
    }
}

void CByItem::RefreshSubtotalTexts()
{
    for (CSubtotalItem* item : subtotals_)
        item->ApplyDefaultText();
}

// Writes kind by kind, recaps before sub-footings and the one-line options last. The order of
// adding matters only within a kind.
void CByItem::WriteBreakItems(QString& out)
{
    for (CSubheadItem* item : subheads_)
        item->WriteRequest(out);
    for (CSubtotalItem* item : subtotals_)
        item->WriteRequest(out);
    for (CRecapItem* item : recaps_)
        item->WriteRequest(out);
    for (CSubfootItem* item : subfoots_)
        item->WriteRequest(out);
    // The three pointers differ in type and need the common base to stand in one list; those not
    // set are null and are skipped.
    for (CBreakItem* item : {static_cast<CBreakItem*>(underline_), static_cast<CBreakItem*>(skipline_),
                             static_cast<CBreakItem*>(pagebreak_)}) {
        if (item != nullptr)
            item->WriteRequest(out);
    }
}

}  // namespace zolva::painter
