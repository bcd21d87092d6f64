// The selection list: the channel between a segment diagram and the tool that shows it. It keeps
// the names of the segments selected in the diagram, tells its owner when one is added, removed
// or activated, and owns the tool's diagram.
#pragma once

#include <QString>
#include <QStringList>

namespace zolva::datatools {

class CSegDiagram;

class CSelectionList {
public:
    CSelectionList() = default;
    explicit CSelectionList(CSegDiagram* diagram) : diagram_(diagram) {}
    // Deletes the diagram it holds.
    virtual ~CSelectionList();
    CSelectionList(const CSelectionList&) = delete;
    CSelectionList& operator=(const CSelectionList&) = delete;

    // Notifications; the defaults do nothing.
    virtual void OnItemAdded(QString name);
    virtual void OnItemRemoved(QString name);
    virtual void OnItemsActivated();

    // Stores the pointer; a diagram held before is not deleted (its owner deletes it first).
    void SetDiagram(CSegDiagram* diagram) { diagram_ = diagram; }
    CSegDiagram* GetDiagram() const { return diagram_; }

    // Appends, then notifies.
    void Add(const QString& name);
    void AddSilently(const QString& name);
    // Removes the first equal name (case matters) and notifies; an absent name does nothing.
    void Remove(const QString& name);
    // Removes every name without notification.
    void Clear() { names_.clear(); }
    const QStringList& names() const { return names_; }

private:
    QStringList names_;
    CSegDiagram* diagram_ = nullptr;
};

}  // namespace zolva::datatools
