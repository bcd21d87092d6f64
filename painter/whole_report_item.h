// The item that stands for the whole report: the painter's commands go to it while nothing is
// selected, and it hands the report-level ones to the canvas.
#pragma once

#include "painter/report_item.h"

namespace zolva::painter {

class CReportWnd;

class CWholeReportItem : public CReportItem {
public:
    explicit CWholeReportItem(CReportWnd* canvas);

    const char* GetRuntimeClass() const override;
    int GetCommandState(int command) override;
    int OnCommand(int command) override;
    bool CanDelete() const override { return false; }

private:
    CReportWnd* wnd_;
};

}  // namespace zolva::painter
