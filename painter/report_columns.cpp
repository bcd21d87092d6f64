// The canvas's columns: a column made anew as another kind at the old one's place.
#include <algorithm>

#include "painter/column_items.h"
#include "painter/report_wnd.h"
#include "request/sort_group_list.h"

namespace zolva::painter {

CColumnItem* CReportWnd::ConvertColumn(CColumnItem* column, int kind, int verbCode)
{
    auto* old = dynamic_cast<CFieldColumnItem*>(column);
    // A FOR column takes its rows from the FOR dialog, not from another column.
    if (old == nullptr || kind < 0 || kind > 3)
        return nullptr;
    const auto at = std::find(defaultList_.begin(), defaultList_.end(), column);
    if (at == defaultList_.end())
        return nullptr;
    const size_t place = static_cast<size_t>(at - defaultList_.begin());
    const bool wasAcross = old->IsAcross();
    const bool wasCurrent = current_ == column;
    CColumnItem* made = CreateColumn(kind, old->field(), old->GetGroup());
    auto* field = static_cast<CFieldColumnItem*>(made);
    if (old->IsHidden())
        field->SetVisible(false);
    if (!old->title()->UsesDefaultTitle()) {
        made->title()->SetTitleText(old->GetTitleText());
        made->title()->SetUseDefaultTitle(false);
    }
    if (auto* sort = dynamic_cast<CSortColumnItem*>(made))
        sort->SetAscending(verbCode != request::verb::kByHigh && verbCode != request::verb::kAcrossHigh);
    else if (auto* sum = dynamic_cast<CSumItem*>(made); sum != nullptr && request::verb::isAggregate(verbCode))
        sum->SetPrefix(request::VerbDisplayWord(verbCode));
    // The new column goes where the old one was; an ACROSS column joins the leading block.
    if (!made->IsAcross()) {
        std::erase(defaultList_, made);
        defaultList_.insert(defaultList_.begin() + static_cast<std::ptrdiff_t>(std::min(place, defaultList_.size())),
                            made);
    }
    std::erase(selected_, static_cast<CReportItem*>(column));
    DeleteItem(column);
    if (wasAcross && !made->IsAcross()) {
        // Out of the leading ACROSS block: first after it.
        std::erase(defaultList_, made);
        defaultList_.insert(defaultList_.begin() + static_cast<std::ptrdiff_t>(FirstAfterAcross()), made);
    }
    if (wasCurrent)
        current_ = made;
    made->UpdateMetrics();
    made->Refresh();
    RequestRecalc();
    return made;
}

}  // namespace zolva::painter
