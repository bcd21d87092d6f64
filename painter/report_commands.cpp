// The canvas's command dispatcher, the item chains' common end and the commands' menu states.
#include <algorithm>

#include "painter/multi_select_item.h"
#include "painter/report_wnd.h"
#include "painter/whole_report_item.h"

namespace zolva::painter {

int CReportCanvas::OnCommand(int)
{
    return 0;
}

std::uint16_t CReportCanvas::GetCommandState(int) const
{
    return 1;
}

int CReportItem::GetCommandState(int command)
{
    return canvas() != nullptr ? canvas()->GetCommandState(command) : 1;
}

int CReportItem::OnCommand(int command)
{
    return canvas() != nullptr ? canvas()->OnCommand(command) : 0;
}

// ---- the canvas

CReportItem* CReportWnd::CommandItem()
{
    if (selected_.size() > 1) {
        if (!multiSelect_)
            multiSelect_ = std::make_unique<CMultiSelectItem>(this);
        return multiSelect_.get();
    }
    if (current_ != nullptr)
        return current_;
    if (!wholeReport_)
        wholeReport_ = std::make_unique<CWholeReportItem>(this);
    return wholeReport_.get();
}

int CReportWnd::SendCommand(int id)
{
    return CommandItem()->OnCommand(id);
}

std::uint16_t CReportWnd::SendCommandState(int id)
{
    return static_cast<std::uint16_t>(CommandItem()->GetCommandState(id));
}

void CReportWnd::SetSelectedItems(std::vector<CReportItem*> items)
{
    selected_ = std::move(items);
    if (!selected_.empty())
        current_ = selected_.back();
}

int CReportWnd::OnCommand(int)
{
    return 0;
}

std::uint16_t CReportWnd::GetCommandState(int) const
{
    return 1;
}

void CReportWnd::ChangeSelectedVerb(int, int) {}

void CReportWnd::ApplyKindCommand(int, int) {}

}  // namespace zolva::painter
