// The canvas's side of the sort/group list: the entries of its data columns in one store, shared
// with the Sort/Group window while the painter is active, so that the two follow each other.
#pragma once

#include <vector>

#include "request/sort_group_list.h"

namespace zolva::request {
class CSortGroupWnd;
}

namespace zolva::painter {

class CFieldColumnItem;
class CReportWnd;

class CCanvasSortList : public request::CSortGroupList {
public:
    explicit CCanvasSortList(CReportWnd& canvas);
    ~CCanvasSortList() override;
    CCanvasSortList(const CCanvasSortList&) = delete;
    CCanvasSortList& operator=(const CCanvasSortList&) = delete;

    // What the window asks of the canvas, and tells it.
    bool CanChangeVerb(request::POSITION pos, std::int16_t code) override;
    void SetCurrent(request::POSITION pos) override;
    void RemoveEntry(request::POSITION pos) override;
    void ChangeVerb(request::POSITION& pos, std::int16_t code) override;
    void SetVisible(request::POSITION pos, bool visible) override;
    void OnListChanged() override;

    // Binds the window to this list (null: lets it go, which empties and hides it).
    void AttachWindow(request::CSortGroupWnd* window);
    // The window while it shows this list.
    request::CSortGroupWnd* Window() const;
    // Takes every entry out of the store without deleting them (their columns own them).
    void ClearEntries();
    // Puts the entries in the store in the order of the entry list that the columns give, when the
    // store does not already follow them; the window is refilled when anything changed.
    void Sync();
    // The columns of the entries in the order they give the default column list.
    std::vector<CFieldColumnItem*> ColumnsInEntryOrder() const;
    // Tells the window which entry is current, when it shows another one.
    void ShowCurrent(request::CSortGroupEntry* entry);
    // Whether the window is in the middle of telling the canvas something.
    bool IsBusy() const { return busy_ > 0; }

    // A column's entry goes: every canvas's store lets go of it first.
    static void EntryGone(const request::CSortGroupEntry* entry);

private:
    void refillWindow(request::POSITION select);
    bool takeOut(const request::CSortGroupEntry* entry);

    CReportWnd& canvas_;
    int busy_ = 0;
};

}  // namespace zolva::painter
