// The item that stands for several selected items at once: the commands of the painter's menus
// go to it while more than one item is selected, and it applies one dialog's answer to all.
#pragma once

#include "painter/report_item.h"

namespace zolva::painter {

class CReportWnd;

class CMultiSelectItem : public CReportItem {
public:
    explicit CMultiSelectItem(CReportWnd* canvas);

    const char* GetRuntimeClass() const override;
    int GetCommandState(int command) override;
    int OnCommand(int command) override;
    bool CanDelete() const override { return true; }

private:
    CReportWnd* wnd_;
};

}  // namespace zolva::painter
