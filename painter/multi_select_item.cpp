/*
 * Builds a report item with an empty font and a white colour, and passes both command queries and
 * commands straight on to the CReportItem versions.
 */
#include "painter/multi_select_item.h"

#include "painter/report_wnd.h"

namespace zolva::painter {

CMultiSelectItem::CMultiSelectItem(CReportWnd* canvas)
    : CReportItem(canvas, nullptr, LOGFONT(), 0, kWhiteColor),
      wnd_(canvas)
{
}

const char* CMultiSelectItem::GetRuntimeClass() const
{
    return "CMultiSelectItem";
}

int CMultiSelectItem::GetCommandState(int command)
{
    return CReportItem::GetCommandState(command);
}

int CMultiSelectItem::OnCommand(int command)
{
    return CReportItem::OnCommand(command);
}

}  // namespace zolva::painter
