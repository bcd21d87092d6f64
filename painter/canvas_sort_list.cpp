// The canvas's side of the sort/group list: what the Sort/Group window asks of the canvas and
// tells it (a verb allowed, an entry selected, deleted, given another verb, shown or hidden, the
// entries reordered), and the store kept in the order of the canvas's columns.
#include "painter/canvas_sort_list.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "painter/column_items.h"
#include "painter/report_wnd.h"
#include "painter/item_prompts.h"
#include "request/sort_group_wnd.h"

namespace zolva::painter {

using request::CSortEntryList;
using request::CSortGroupEntry;
using request::POSITION;

namespace {

std::vector<CCanvasSortList*>& liveLists()
{
    static std::vector<CCanvasSortList*> lists;
    return lists;
}

CFieldColumnItem* columnOf(const CSortGroupEntry* entry)
{
    return entry != nullptr ? static_cast<CFieldColumnItem*>(entry->columnItem) : nullptr;
}

// The column kind of a verb code: 0 PRINT, 1 SUM, 2 BY, 3 ACROSS, 4 FOR; -1 for none.
int kindOfCode(int code)
{
    if (request::verb::isAggregate(code))
        return 1;
    if (code == request::verb::kBy || code == request::verb::kByHigh)
        return 2;
    if (request::verb::isAcross(code))
        return 3;
    if (code == request::verb::kFor)
        return 4;
    if (request::verb::isPrint(code))
        return 0;
    return -1;
}

}  // namespace

CCanvasSortList::CCanvasSortList(CReportWnd& canvas) : canvas_(canvas)
{
    // The canvas keeps its store for its whole life; the window shares it while attached.
    store_ = std::make_shared<request::CSortGroupStore>();
    liveLists().push_back(this);
}

CCanvasSortList::~CCanvasSortList()
{
    AttachWindow(nullptr);
    ClearEntries();
    std::erase(liveLists(), this);
}

void CCanvasSortList::AttachWindow(request::CSortGroupWnd* window)
{
    if (window == nullptr) {
        if (peer_ != nullptr && peer_->GetPeer() == this)
            peer_->Attach(nullptr);
        peer_ = nullptr;
        return;
    }
    if (peer_ == window && window->GetPeer() == this)
        return;
    // The window shows one canvas at a time: the one it showed stops talking to it.
    if (request::CSortGroupList* other = window->GetPeer(); other != nullptr && other != this)
        other->ForgetPeer(window);
    peer_ = nullptr;
    Sync();
    peer_ = window;
    window->Attach(this);
}

request::CSortGroupWnd* CCanvasSortList::Window() const
{
    if (peer_ == nullptr || peer_->GetPeer() != this)
        return nullptr;
    return dynamic_cast<request::CSortGroupWnd*>(peer_);
}

void CCanvasSortList::refillWindow(POSITION select)
{
    if (request::CSortGroupWnd* window = Window()) {
        store_->pendingUpdate = 2;
        window->Refill(select);
        window->UpdateButtons();
    }
}

void CCanvasSortList::ClearEntries()
{
    request::CSortEntryList& list = store_->entries;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const POSITION next = CSortEntryList::Next(pos);
        if (pos != store_->divider) {
            CSortGroupEntry* entry = list.RemoveAt(pos);
            if (entry != nullptr && entry->columnItem == nullptr)
                delete entry;
        }
        pos = next;
    }
    store_->current = nullptr;
    refillWindow(nullptr);
}

bool CCanvasSortList::takeOut(const CSortGroupEntry* entry)
{
    const POSITION pos = store_->entries.Find(entry);
    if (pos == nullptr)
        return false;
    if (store_->current == pos)
        store_->current = nullptr;
    store_->entries.RemoveAt(pos);
    refillWindow(store_->current);
    return true;
}

void CCanvasSortList::EntryGone(const CSortGroupEntry* entry)
{
    if (entry == nullptr)
        return;
    for (CCanvasSortList* list : liveLists())
        list->takeOut(entry);
}

void CCanvasSortList::Sync()
{
    if (busy_ > 0)
        return;
    std::vector<CFieldColumnItem*> wanted;
    for (CColumnItem* column : canvas_.defaultList_) {
        auto* field = dynamic_cast<CFieldColumnItem*>(column);
        if (field != nullptr && field->IsDataColumn() && field->GetSortGroupEntry() != nullptr)
            wanted.push_back(field);
    }
    // The list's own order of the same columns: ACROSS columns first, then each group's sort
    // fields before its verb fields, as the request names them.
    const auto rank = [](const CFieldColumnItem* column) {
        return std::tuple(column->IsAcross() ? 0 : 1, column->IsAcross() ? 0 : column->GetGroup(),
                          column->IsVerbColumn() ? 1 : 0);
    };
    std::stable_sort(wanted.begin(), wanted.end(),
                     [&rank](const CFieldColumnItem* a, const CFieldColumnItem* b) { return rank(a) < rank(b); });
    if (ColumnsInEntryOrder() == wanted && store_->entries.GetCount() == static_cast<int>(wanted.size()) + 1) {
        // The same rows: they are drawn again, for a verb or a flag the canvas changed.
        if (request::CSortGroupWnd* window = Window()) {
            store_->pendingUpdate = 1;
            window->Refill(store_->current);
        }
        return;
    }
    const CSortGroupEntry* current = CSortEntryList::GetAt(store_->current);
    ++busy_;
    ClearEntries();
    for (CFieldColumnItem* column : wanted)
        AppendEntry(column->GetSortGroupEntry());
    --busy_;
    store_->current = current != nullptr ? store_->entries.Find(current) : nullptr;
    refillWindow(store_->current);
}

std::vector<CFieldColumnItem*> CCanvasSortList::ColumnsInEntryOrder() const
{
    // Every entry with a verb puts its column at the end, ACROSS columns after the ACROSS
    // columns before them.
    std::vector<CFieldColumnItem*> order;
    size_t across = 0;
    for (POSITION pos = store_->entries.GetHeadPosition(); pos != nullptr; pos = CSortEntryList::Next(pos)) {
        const CSortGroupEntry* entry = CSortEntryList::GetAt(pos);
        CFieldColumnItem* column = columnOf(entry);
        if (column == nullptr || entry->GetVerbCode() <= 0)
            continue;
        if (request::verb::isAcross(entry->GetVerbCode()))
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(across++), column);
        else
            order.push_back(column);
    }
    return order;
}

void CCanvasSortList::ShowCurrent(CSortGroupEntry* entry)
{
    const POSITION pos = entry != nullptr ? store_->entries.Find(entry) : nullptr;
    if (pos == store_->current)
        return;
    request::CSortGroupList::SetCurrent(pos);
    if (request::CSortGroupWnd* window = Window())
        window->SetCurrent(pos);
}

bool CCanvasSortList::CanChangeVerb(POSITION pos, std::int16_t code)
{
    const CFieldColumnItem* column = columnOf(CSortEntryList::GetAt(pos));
    const bool computed = column != nullptr && column->field() != nullptr && column->field()->GetKind() == 1;
    if (computed && code >= request::verb::kBy && code <= request::verb::kFor) {
        CanvasWarning(103);
        return false;
    }
    return true;
}

void CCanvasSortList::SetCurrent(POSITION pos)
{
    request::CSortGroupList::SetCurrent(pos);
    ++busy_;
    canvas_.SelectEntryColumn(columnOf(CSortEntryList::GetAt(pos)));
    --busy_;
}

void CCanvasSortList::RemoveEntry(POSITION pos)
{
    CFieldColumnItem* column = columnOf(CSortEntryList::GetAt(pos));
    if (column != nullptr && column->IsVisible())
        canvas_.RequestRecalc();
    ++busy_;
    // The entry leaves the store here and goes with its column.
    request::CSortGroupList::RemoveEntry(pos);
    if (column != nullptr)
        canvas_.DeleteEntryColumn(column);
    --busy_;
}

void CCanvasSortList::ChangeVerb(POSITION& pos, std::int16_t code)
{
    ++busy_;
    request::CSortGroupList::ChangeVerb(pos, code);
    CSortGroupEntry* entry = CSortEntryList::GetAt(pos);
    if (CFieldColumnItem* column = columnOf(entry); column != nullptr && entry->GetVerbCode() == code)
        canvas_.FollowEntryVerb(*column, kindOfCode(code), code);
    --busy_;
}

void CCanvasSortList::SetVisible(POSITION pos, bool visible)
{
    canvas_.RequestRecalc();
    request::CSortGroupList::SetVisible(pos, visible);
    if (CFieldColumnItem* column = columnOf(CSortEntryList::GetAt(pos))) {
        ++busy_;
        canvas_.ShowEntryColumn(*column, visible);
        --busy_;
    }
}

void CCanvasSortList::OnListChanged()
{
    ++busy_;
    request::CSortGroupList::Renumber();
    canvas_.ReorderFromEntries();
    --busy_;
}

}  // namespace zolva::painter
