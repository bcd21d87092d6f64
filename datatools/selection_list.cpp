// The selection list's names and notifications.
#include "datatools/selection_list.h"

#include "datatools/seg_diagram.h"

namespace zolva::datatools {

// Changes the names first and calls the virtual hook afterwards, so an override already sees the
// new list; AddSilently skips the hook, and the diagram held at destruction is deleted with the
// list.
CSelectionList::~CSelectionList()
{
    delete diagram_;
}

void CSelectionList::OnItemAdded(QString) {}
void CSelectionList::OnItemRemoved(QString) {}
void CSelectionList::OnItemsActivated() {}

void CSelectionList::Add(const QString& name)
{
    names_.append(name);
    OnItemAdded(name);
}

void CSelectionList::AddSilently(const QString& name)
{
    names_.append(name);
}

void CSelectionList::Remove(const QString& name)
{
    const qsizetype at = names_.indexOf(name);
    if (at < 0)
        return;
    names_.removeAt(at);
    OnItemRemoved(name);
}

}  // namespace zolva::datatools
