// The canvas's columns: a column made anew as another kind at the old one's place.
#include <QScrollBar>

#include <algorithm>

#include "painter/column_items.h"
#include "painter/item_prompts.h"
#include "painter/text_items.h"
#include "painter/report_wnd.h"
#include "painter/scroll_pane.h"
#include "request/painter_warning.h"
#include "request/sort_group_list.h"

namespace zolva::painter {

// Replaces a field column by a new one of kind 0 print, 1 sum, 2 BY, 3 ACROSS or 4 FOR, the
// numbering FollowEntryVerb uses. The item is not changed in place: a new one is made on the same
// field and group, takes over the old one's state, and the old one is deleted. The caller must
// therefore drop its pointer to the old column and use the returned one. A null answer comes from
// the checks before CreateColumn, so the old column is then untouched.
CColumnItem* CReportWnd::ConvertColumn(CColumnItem* column, int kind, int verbCode)
{
    auto* old = dynamic_cast<CFieldColumnItem*>(column);
    if (old == nullptr || kind < 0 || kind > 4)
        return nullptr;
    const auto at = std::find(defaultList_.begin(), defaultList_.end(), column);
    if (at == defaultList_.end())
        return nullptr;
    // Kept as an index because CreateColumn may change defaultList_, which would invalidate the
    // iterator.
    const size_t place = static_cast<size_t>(at - defaultList_.begin());
    const bool wasAcross = old->IsAcross();
    const bool wasCurrent = current_ == column;
    CColumnItem* made = CreateColumn(kind, old->field(), old->GetGroup());
    auto* field = static_cast<CFieldColumnItem*>(made);
    // The new column takes over the old one's entry, so the Sort/Group window keeps its row.
    if (std::unique_ptr<request::CSortGroupEntry> entry = old->TakeSortGroupEntry())
        field->SetSortGroupEntry(std::move(entry));
    if (old->IsHidden())
        field->SetVisible(false);
    // Just a title the user set is carried over; a default title is left for the new column to
    // form for itself.
    if (!old->title()->UsesDefaultTitle()) {
        made->title()->SetTitleText(old->GetTitleText());
        made->title()->SetUseDefaultTitle(false);
    }
    // A BY or ACROSS column sorts ascending unless the verb is one of the two high-to-low codes. A
    // sum takes a prefix here just for an aggregate verb.
    if (auto* sort = dynamic_cast<CSortColumnItem*>(made))
        sort->SetAscending(verbCode != request::verb::kByHigh && verbCode != request::verb::kAcrossHigh);
    else if (auto* sum = dynamic_cast<CSumItem*>(made); sum != nullptr && request::verb::isAggregate(verbCode))
        sum->SetPrefix(request::VerbDisplayWord(verbCode));
    // The new column goes where the old one was; an ACROSS column joins the leading block.
    if (!made->IsAcross()) {
        // Erased first so that the list holds the new column once, wherever CreateColumn put it.
        // Converting B in A, B, C gives place 1, so the list becomes A, new, B, C, and A, new, C
        // once B is gone.
        std::erase(defaultList_, made);
        defaultList_.insert(defaultList_.begin() + static_cast<std::ptrdiff_t>(std::min(place, defaultList_.size())),
                            made);
    }
    // Taken out of the selection before the item is deleted, so selected_ keeps no pointer to it.
    std::erase(selected_, static_cast<CReportItem*>(column));
    DeleteItem(column);
    if (wasAcross && !made->IsAcross()) {
        // Out of the leading ACROSS block: first after it.
        std::erase(defaultList_, made);
        // The index is asked for after the old column is deleted and the new one taken out, so it
        // fits the list being inserted into. With X1, X2, B and X1 converted, the list is X2, B by
        // now, and the new column goes in at 1: X2, new, B.
        defaultList_.insert(defaultList_.begin() + static_cast<std::ptrdiff_t>(FirstAfterAcross()), made);
    }
    if (wasCurrent)
        current_ = made;
    if (insertAnchor_ == column)
        insertAnchor_ = made;
    // The entry came from the old column and still describes it, so it is brought in line once
    // kind, direction, prefix and visibility are settled.
    field->SyncSortGroupEntry();
    made->UpdateMetrics();
    made->Refresh();
    RequestRecalc();
    return made;
}

// ---- the Sort/Group window's changes

void CReportWnd::ShowCurrentEntry()
{
    // The current item may be a title or a break item, so the owners are climbed until a field
    // column is found. The loop ends there or at null, which is why the static_cast below needs no
    // check.
    CReportItem* item = current_;
    while (item != nullptr && dynamic_cast<CFieldColumnItem*>(item) == nullptr)
        item = item->GetOwner();
    auto* column = static_cast<CFieldColumnItem*>(item);
    sortList_->ShowCurrent(column != nullptr && column->IsDataColumn() ? column->GetSortGroupEntry() : nullptr);
}

// Selects the column of the entry picked in the Sort/Group window. A hidden column, or none,
// cannot show a selection on the canvas, so the page heading is selected instead. Both ways leave
// insert mode.
void CReportWnd::SelectEntryColumn(CFieldColumnItem* column)
{
    if (column != nullptr && column->IsVisible()) {
        insertMode = false;
        SelectItem(column, 0, false);
    } else {
        caretX_ = -1;
        insertMode = false;
        SelectItem(pageHead_.get(), 0, false);
    }
    emit userActed();
}

void CReportWnd::DeleteEntryColumn(CFieldColumnItem* column)
{
    // Cleared before the deletion, so that no later insertion is placed by a column that is gone.
    if (insertAnchor_ == column)
        insertAnchor_ = nullptr;
    DeleteItem(column);
    emit userActed();
}

// Applies a verb changed in the Sort/Group window to its column, either on the column itself or by
// converting it. After a successful conversion the reference is to a deleted item, so nothing past
// that point may use it; the failure branch can, because ConvertColumn refuses before it changes
// anything.
void CReportWnd::FollowEntryVerb(CFieldColumnItem& column, int kind, int verbCode)
{
    // The item type in ConvertColumn's numbering. The -1 for other types matches no valid kind, so
    // such a column goes to ConvertColumn.
    const int kindNow = column.GetItemType() == kind::kBy       ? 2
                        : column.GetItemType() == kind::kAcross ? 3
                        : column.GetItemType() == kind::kSum    ? 1
                        : column.GetItemType() == kind::kPrint  ? 0
                        : column.GetItemType() == kind::kFor    ? 4
                                                                : -1;
    RequestRecalc();
    if (kind == kindNow) {
        // Same kind: the column takes the new direction or operator itself.
        if (auto* sort = dynamic_cast<CSortColumnItem*>(&column))
            sort->SetAscending(verbCode != request::verb::kByHigh && verbCode != request::verb::kAcrossHigh);
        else if (auto* sum = dynamic_cast<CSumItem*>(&column))
            sum->SetPrefix(request::VerbDisplayWord(verbCode));
        column.Refresh();
    } else if (ConvertColumn(&column, kind, verbCode) == nullptr) {
        // No column of that kind could be made: the entry says again what the column is.
        column.SyncSortGroupEntry();
        column.Refresh();
    }
    emit userActed();
}

void CReportWnd::ShowEntryColumn(CFieldColumnItem& column, bool visible)
{
    column.SetVisible(visible);
    if (!visible) {
        // A hidden column can be neither the insertion anchor nor the current item. If it was
        // current, the selection passes to its first break item, or to the page heading when it
        // has none.
        if (insertAnchor_ == &column)
            insertAnchor_ = nullptr;
        if (current_ == &column) {
            std::erase(selected_, static_cast<CReportItem*>(&column));
            CReportItem* next = column.GetFirstBreakItem();
            SelectItem(next != nullptr ? next : pageHead_.get(), 0, false);
        }
    }
    column.Refresh();
    emit userActed();
}

void CReportWnd::ReorderFromEntries()
{
    const std::vector<CFieldColumnItem*> order = sortList_->ColumnsInEntryOrder();
    // Compared before defaultList_ is replaced: a custom order that was the same as the default
    // one has nothing of its own to keep and follows the new order.
    const bool listsEqual = customList_ == defaultList_;
    std::vector<CColumnItem*> rebuilt(order.begin(), order.end());
    // Columns without an entry (the row total) keep their places after the others.
    for (CColumnItem* column : defaultList_)
        if (std::find(rebuilt.begin(), rebuilt.end(), column) == rebuilt.end())
            rebuilt.push_back(column);
    defaultList_ = std::move(rebuilt);
    if (placementMode_ != 1 || listsEqual) {
        // Relative order is kept on both sides of the partition: P1, X, P2 with X across becomes
        // X, P1, P2.
        customList_ = defaultList_;
    } else {
        // A custom order keeps its own order, the ACROSS columns at its head.
        std::stable_partition(customList_.begin(), customList_.end(),
                              [](CColumnItem* column) { return column->IsAcross(); });
    }
    RequestRecalc();
    emit userActed();
}

}  // namespace zolva::painter

namespace zolva::painter {

namespace {

bool computedField(const shell::CZolField* field)
{
    return field != nullptr && field->GetKind() == 1;
}

// The display width of a format: the digits after the type letter, and the decimals with their
// point when there are any.
int displayWidth(const QString& format)
{
    // Leading letters are skipped and anything after the decimals is ignored. D12.2 gives 12 + 2 +
    // 1 = 15, A20 gives 20, and a format without digits gives 0.
    qsizetype i = 0;
    while (i < format.size() && format[i].isLetter())
        ++i;
    int width = 0;
    while (i < format.size() && format[i].isDigit())
        width = width * 10 + (format[i++].unicode() - u'0');
    if (i < format.size() && format[i] == QLatin1Char('.')) {
        int decimals = 0;
        for (++i; i < format.size() && format[i].isDigit(); ++i)
            decimals = decimals * 10 + (format[i].unicode() - u'0');
        if (decimals > 0)
            width += decimals + 1;
    }
    return width;
}

}  // namespace

// Checks two rules over the data columns and, where message is not null, puts the reason for a
// refusal there. First, there must be a BY column or a verb column on a field that is not
// computed; ACROSS columns alone do not do. Second, the highest group with an ACROSS column must
// be followed up by another data column of that group or a later one.
bool CReportWnd::CheckReportFields(QString* message) const
{
    auto refuse = [message](const char* text) {
        if (message != nullptr)
            *message = QString::fromLatin1(text);
        return false;
    };
    bool sorted = false, realVerb = false;
    int lastAcrossGroup = 0;
    for (CColumnItem* column : defaultList_) {
        if (!column->IsDataColumn())
            continue;
        if (column->IsBy())
            sorted = true;
        if (column->IsVerbColumn() && !computedField(column->field()))
            realVerb = true;
        if (column->IsAcross())
            lastAcrossGroup = std::max(lastAcrossGroup, column->GetGroup());
    }
    if (!sorted && !realVerb)
        return refuse("A report request must have at least one noncomputed verb field or one sort field");
    // The groups of ACROSS columns raise this above 0, so 0 means there is nothing for the second
    // rule to check.
    if (lastAcrossGroup == 0)
        return true;
    for (auto it = defaultList_.rbegin(); it != defaultList_.rend(); ++it) {
        CColumnItem* column = *it;
        if (!column->IsDataColumn() || column->IsAcross())
            continue;
        // With an ACROSS column in group 2, a BY or verb column of group 2 or 3 passes, while
        // columns of group 1 alone are refused.
        if (column->GetGroup() >= lastAcrossGroup)
            return true;
    }
    return refuse("An across field must have at least one verb field or one sort field in its group");
}

// Makes a column of insertionKind for the field and puts it behind the given column, in that
// column's group. Null comes back for a null field, for a computed field as BY, ACROSS or FOR
// (with warning 103), or when CreateColumn makes nothing.
CColumnItem* CReportWnd::InsertFieldAfterCaret(shell::CZolField* field, CColumnItem* after)
{
    if (field == nullptr)
        return nullptr;
    if (insertionKind >= 2 && computedField(field)) {
        CanvasWarning(103);
        return nullptr;
    }
    // An anchor that is not in the default order gives no place, so it counts as none; the new
    // column then goes to group 1 and stays where CreateColumn put it.
    if (after != nullptr && std::find(defaultList_.begin(), defaultList_.end(), after) == defaultList_.end())
        after = nullptr;
    const int group = after != nullptr ? std::max(after->GetGroup(), 1) : 1;
    CColumnItem* made = CreateColumn(insertionKind, field, group);
    if (made == nullptr)
        return nullptr;
    if (!made->IsAcross() && after != nullptr) {
        std::erase(defaultList_, made);
        // Searched for after the erase, which may have moved the elements. If the anchor is inside
        // the leading ACROSS block the place is raised to its end: behind X1 in X1, X2, P means
        // index 2, not 1.
        auto at = std::find(defaultList_.begin(), defaultList_.end(), after) + 1;
        if (at - defaultList_.begin() < static_cast<std::ptrdiff_t>(FirstAfterAcross()))
            at = defaultList_.begin() + static_cast<std::ptrdiff_t>(FirstAfterAcross());
        defaultList_.insert(at, made);
    }
    const KindStyle& style = InsertionStyle();
    // The style must be set before UpdateMetrics, since the font bears on the measurements.
    made->SetFont(style.dataFont);
    made->SetTextColor(style.dataColor);
    made->SetBackColor(style.dataBack);
    made->SetOwnHGrid(style.dataHGrid);
    made->SetOwnVGrid(style.dataVGrid);
    made->OnStyleChanged();
    if (made->title() != nullptr) {
        made->title()->SetFont(style.titleFont);
        made->title()->SetTextColor(style.titleColor);
        made->title()->SetBackColor(style.titleBack);
        made->title()->SetOwnHGrid(style.titleHGrid);
        made->title()->SetOwnVGrid(style.titleVGrid);
        made->title()->OnStyleChanged();
    }
    made->UpdateMetrics();
    made->Refresh();
    // The new column becomes current, so while insertAnchor_ is null OnFieldChosen places the next
    // field behind this one.
    current_ = made;
    selected_ = {made};
    RequestRecalc();
    return made;
}

// Builds the text put into an open editor for a chosen field. SALES with format D12.2 is padded to
// 15 characters; in a subhead or subfoot it gets ST. in front unless a BY column sorts on it, and
// then the opening bracket goes before that. With noDecoration just the padded name, or the given
// text, is returned.
QString CReportWnd::FieldReferenceText(shell::CZolField* field, const QString& text, bool noDecoration) const
{
    QString out = text;
    if (field != nullptr) {
        out = field->GetName();
        const int pad = displayWidth(field->GetFormat()) - static_cast<int>(out.size());
        if (pad > 0)
            out += QString(pad, QLatin1Char(' '));
    }
    const bool pageNumber = out.trimmed() == QLatin1String("TABPAGENO");
    const int itemKind = current_ != nullptr ? current_->GetItemType() : kind::kNone;
    if (!noDecoration && !pageNumber && (itemKind == kind::kSubhead || itemKind == kind::kSubfoot)) {
        // The bare name is compared, because out may already carry padding blanks that would match
        // no column.
        const QString name = field != nullptr ? field->GetName() : text.trimmed();
        const bool sortedOn = std::any_of(defaultList_.begin(), defaultList_.end(), [&name](CColumnItem* column) {
            return column->IsBy() && column->GetFieldName() == name;
        });
        if (!sortedOn)
            out.prepend(QStringLiteral("ST."));
    }
    if (!noDecoration)
        out.prepend(QLatin1Char('<'));
    return out;
}

// A choice goes to one of three places: a new column in insert mode, the text of the current
// item's open editor, or nowhere. In the last case warning 104 is shown, the selection is dropped
// and insert mode begins, so the field has to be chosen again to be inserted.
void CReportWnd::OnFieldChosen(shell::CZolField* field, const QString& text, bool noDecoration)
{
    if (insertMode) {
        if (field == nullptr)
            return;  // a text-only choice such as TABPAGENO makes no column
        // In insert mode the caret's anchor, not a selection, says where the column goes.
        InsertFieldAfterCaret(field, insertAnchor_ != nullptr ? insertAnchor_ : dynamic_cast<CColumnItem*>(current_));
        return;
    }
    if (current_ != nullptr && current_->HasOpenEditor() && current_->CanEditText()) {
        current_->InsertText(FieldReferenceText(field, text, noDecoration));
        return;
    }
    CanvasWarning(104);
    current_ = nullptr;
    selected_.clear();
    insertMode = true;
}

// ---- columns and fields

std::vector<CReportItem*> CReportWnd::ItemsShowing(const shell::CZolField* field) const
{
    std::vector<CReportItem*> items;
    if (field == nullptr)
        return items;
    // Goes through the owned columns rather than the display order, and compares field pointers,
    // not names.
    for (const auto& column : owned_)
        if (column->field() == field)
            items.push_back(column.get());
    return items;
}

void CReportWnd::ShowNewColumn(CColumnItem* column)
{
    // Pending layout is done first, so that parts_ has the new column's rectangle; a column
    // without a part leaves shown empty and nothing scrolls.
    FlushRecalc();
    if (column == nullptr)
        return;
    QRect shown;
    for (const auto& part : parts_)
        if (part->Holder() == column) {
            shown = ToCanvasRect(part->rect);
            break;
        }
    CReportScrollPane* pane = nullptr;
    for (QWidget* up = parentWidget(); up != nullptr && pane == nullptr; up = up->parentWidget())
        pane = qobject_cast<CReportScrollPane*>(up);
    if (pane == nullptr || shown.isEmpty())
        return;
    // The pane's position counts steps: at 20 pixels a step, position 5 puts the left edge at 100.
    const int left = pane->scrollX() * pane->horizontalStep();
    const int width = pane->viewport()->width();
    // The division rounds down, so the column's left edge stays in view: a target of 437 at 20
    // pixels a step gives 21, or 420 pixels.
    if (shown.left() < left || shown.right() > left + width)
        pane->ScrollToX(std::max(0, shown.left() - kPanelGap) / pane->horizontalStep());
}

// Readies the canvas for a computed field, which InsertFieldAfterCaret refuses as BY, ACROSS or
// FOR. The kind falls back to print if the report has a print column, otherwise to sum. If
// anything was selected or current, that is dropped and the last data column becomes the anchor.
void CReportWnd::PrepareComputeInsert()
{
    if (insertionKind >= 2) {
        const bool hasPrint = std::any_of(defaultList_.begin(), defaultList_.end(),
                                          [](CColumnItem* column) { return column->GetItemType() == kind::kPrint; });
        insertionKind = hasPrint ? 0 : 1;
    }
    if (!selected_.empty() || current_ != nullptr) {
        for (CReportItem* item : selected_)
            item->SetSelected(false);
        selected_.clear();
        current_ = nullptr;
        insertMode = true;
        insertAnchor_ = nullptr;
        for (auto it = defaultList_.rbegin(); it != defaultList_.rend() && insertAnchor_ == nullptr; ++it)
            if ((*it)->IsDataColumn())
                insertAnchor_ = *it;
        update();
    }
}

bool CReportWnd::HasOpenEditor() const
{
    if (IsWhereIfOpen())
        return true;
    const std::vector<CColumnItem*>& order = CurrentOrder();
    return std::any_of(order.begin(), order.end(), [](CColumnItem* column) { return column->HasOpenEditor(); }) ||
           pageHead_->HasOpenEditor() || pageFoot_->HasOpenEditor();
}

bool CReportWnd::CloseEditors()
{
    if (whereDialog_ != nullptr)
        whereDialog_->close();
    bool closed = !IsWhereIfOpen();
    // CloseEditor stands before the && so that it runs for each column even after one has refused;
    // the result is true just when all of them closed.
    for (CColumnItem* column : CurrentOrder())
        closed = column->CloseEditor() && closed;
    closed = pageHead_->CloseEditor() && closed;
    closed = pageFoot_->CloseEditor() && closed;
    return closed;
}

void CReportWnd::RefreshEditors()
{
    for (CColumnItem* column : CurrentOrder())
        column->RefreshEditor();
    pageHead_->RefreshEditor();
    pageFoot_->RefreshEditor();
}

}  // namespace zolva::painter
