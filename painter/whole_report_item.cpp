/*
 * Gives its class name as a plain string and leaves command states and commands to the CReportItem
 * base, to which it also passes the canvas held in wnd_.
 */
#include "painter/whole_report_item.h"

#include "painter/report_wnd.h"

namespace zolva::painter {

CWholeReportItem::CWholeReportItem(CReportWnd* canvas)
    : CReportItem(canvas, nullptr, LOGFONT(), 0, kWhiteColor),
      wnd_(canvas)
{
}

const char* CWholeReportItem::GetRuntimeClass() const
{
    return "CWholeReportItem";
}

int CWholeReportItem::GetCommandState(int command)
{
    return CReportItem::GetCommandState(command);
}

int CWholeReportItem::OnCommand(int command)
{
    return CReportItem::OnCommand(command);
}

}  // namespace zolva::painter
