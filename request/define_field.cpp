// The computed-field entries, their list and the set the Define dialog edits.
#include "request/define_field.h"

#include <vector>

namespace zolva::request {

// Settles who owns the entries, which the list holds as bare pointers. Copying a list clones its
// entries, while replacing or removing one hands the old pointer to the caller, and the set
// deletes the entries before the list itself. Both index edits drain the list into a vector,
// change one slot and append the rest again, so the order is kept.
CDefineField::~CDefineField() = default;

CDefineFieldList::CDefineFieldList(const CDefineFieldList& other) : shell::CPainterObList()
{
    for (int i = 0; i < other.GetCount(); ++i)
        AddTail(new CDefineField(*other.GetField(i)));
}

CDefineFieldList::~CDefineFieldList() = default;

CDefineField* CDefineFieldList::ReplaceAt(int index, CDefineField* field)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    std::vector<shell::CObject*> items;
    while (!IsEmpty())
        items.push_back(RemoveHead());
    auto* old = static_cast<CDefineField*>(items[static_cast<std::size_t>(index)]);
    items[static_cast<std::size_t>(index)] = field;
    for (shell::CObject* item : items)
        AddTail(item);
    return old;
}

CDefineField* CDefineFieldList::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    std::vector<shell::CObject*> items;
    while (!IsEmpty())
        items.push_back(RemoveHead());
    auto* taken = static_cast<CDefineField*>(items[static_cast<std::size_t>(index)]);
    items.erase(items.begin() + index);
    for (shell::CObject* item : items)
        AddTail(item);
    return taken;
}

CDefineSet::CDefineSet() : fields_(new CDefineFieldList) {}

CDefineSet::~CDefineSet()
{
    shell::DeleteObListContents(fields_);
    delete fields_;
}

void CDefineSet::SetFieldList(CDefineFieldList* list)
{
    // Without this test, handing back the held list would delete it and keep a dangling pointer.
    if (list == fields_)
        return;
    shell::DeleteObListContents(fields_);
    delete fields_;
    // Null becomes a new empty list, so the set still owns one.
    fields_ = list != nullptr ? list : new CDefineFieldList;
}

CExprEditClient::~CExprEditClient() = default;

}  // namespace zolva::request
