// The Application Viewer's Edit commands: cut, copy, paste and delete of file names through the
// clipboard, with undo and redo of removals and pastes, and the inverted selection.
#include "appmgr/app_viewer.h"
#include "appmgr/appmgr_ids.h"

#include "canvas/vis_element.h"
#include "platform/engineif/czolapp.h"
#include "platform/ui/undo_history.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

namespace zolva::appmgr {

using zolva::engineif::CZOLAPP;

// Carries out the edit commands on a pane's icons and on the application file behind them. A
// removal or a paste gathers the names and indices it touched in an UndoRecord, saves the
// application, then gives the record to undo_ with the kind of change. Undo runs the opposite
// change from that record and redo runs the same change again, so RestoreFiles and RemoveFiles
// serve both. The icon array and the application's list are changed at the same index, and must
// stay in step for later indices to fit both.
void CAppViewer::OnEditCommand(QWidget*, int commandId)
{
    switch (commandId) {
        case taskviewer::EditUndo: {
            std::uint32_t value = 0;
            void* block = nullptr;
            if (undo_->Undo(value, block) != 0) {
                const auto& record = *static_cast<UndoRecord*>(block);
                if (value == kUndoRemoval)
                    RestoreFiles(record);
                else if (value == kUndoPaste)
                    RemoveFiles(record);
            }
            break;
        }
        case taskviewer::EditRedo: {
            std::uint32_t value = 0;
            void* block = nullptr;
            if (undo_->Redo(value, block) != 0) {
                const auto& record = *static_cast<UndoRecord*>(block);
                if (value == kUndoRemoval)
                    RemoveFiles(record);
                else if (value == kUndoPaste)
                    RestoreFiles(record);
            }
            break;
        }
        case taskviewer::EditCut:
            RemoveSelected(true);
            break;
        case taskviewer::EditDelete:
            RemoveSelected(false);
            break;
        case taskviewer::EditCopy: {
            const QString text = SelectedNames(nullptr);
            // With no names to copy, the clipboard keeps what it held.
            if (!text.isEmpty())
                PutOnClipboard(text);
            break;
        }
        case taskviewer::EditPaste:
            Paste();
            break;
        case taskviewer::EditInvert:
            InvertSelection();
            break;
        default:
            break;
    }
    UpdateEditMenu();
}

// Looks at both panes, so an icon selected in the inactive pane counts too, unlike in
// SelectedNames.
bool CAppViewer::HasSelection() const
{
    for (int pane = 0; pane < 2; ++pane)
        for (int i = 0; i < icons(pane).GetSize(); ++i)
            if (link(pane, i)->IsSelected())
                return true;
    return false;
}

void CAppViewer::InvertSelection()
{
    const int pane = activePane();
    for (int i = icons(pane).GetSize() - 1; i >= 0; --i)
        link(pane, i)->ToggleSelected();
    InvalidateIcon(pane, 0);
}

// Walks the active pane from its end and leaves out icons whose tool is open. With A, B, C, D in
// the pane and B and D selected, the text is "D,B" and the record holds D at 3, then B at 1.
// RestoreFiles relies on this falling order.
QString CAppViewer::SelectedNames(UndoRecord* record) const
{
    const int pane = activePane();
    QStringList names;
    for (int i = icons(pane).GetSize() - 1; i >= 0; --i)
        if (link(pane, i)->IsSelected() && entry(pane, i)->tool == nullptr) {
            names << entry(pane, i)->name;
            if (record != nullptr)
                record->push_back({entry(pane, i)->name, i});
        }
    return names.join(u',');
}

bool CAppViewer::PutOnClipboard(const QString& text)
{
    // The names and one zero byte, as the other viewers read them.
    QByteArray bytes = text.toLatin1();
    bytes.append('\0');
    auto* data = new QMimeData;
    data->setData(QLatin1StringView(kAppViewerMime), bytes);
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

void CAppViewer::RemoveSelected(bool cut)
{
    const int pane = activePane();
    if (icons(pane).GetSize() == 0)
        return;
    // Owned here until the push below, so an early return or a removal of nothing frees it.
    auto record = std::make_unique<UndoRecord>();
    const QString text = SelectedNames(record.get());
    if (cut && !text.isEmpty() && !PutOnClipboard(text))
        return;
    CZOLAPP application(GetPath(), 1);
    WarnIfReadOnly(application);
    const int before = icons(pane).GetSize();
    // Going down keeps the indices still to be visited valid, since a deletion moves only the
    // icons after it. The condition is the one SelectedNames uses, so the record names the icons
    // deleted here.
    for (int i = before - 1; i >= 0; --i)
        if (link(pane, i)->IsSelected() && entry(pane, i)->tool == nullptr) {
            if (pane == 0)
                application.DELETETASKAT(i);
            else
                application.DELETEDATAAT(i);
            DeleteIcon(pane, i);
        }
    // Only a pane that has shrunk is saved and gives an undo step.
    if (icons(pane).GetSize() < before) {
        if (frame_) {
            frame_->Relayout();
            frame_->Repaint();
        }
        application.SAVE();
        undo_->Push(kUndoRemoval, record.release());
    }
}

void CAppViewer::Paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasFormat(QLatin1StringView(kAppViewerMime)))
        return;
    QByteArray bytes = data->data(QLatin1StringView(kAppViewerMime));
    // The text ends at its zero byte, or at the end of the block when it has none.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    ServicesCall()->SetStatusText(ViewerText(appmgr::viewer::str::UpdatingApplication));
    auto record = std::make_unique<UndoRecord>();
    {
        CZOLAPP application(GetPath(), 1);
        for (const QString& piece : QString::fromLatin1(bytes).split(u',')) {
            QString name = piece;
            MakeUpper(name);
            // Two commas in a row, or an empty text, give an empty piece.
            if (name.isEmpty())
                continue;
            const int pane = PaneOfName(name);
            bool held = false;
            // The pane is searched anew for each name, so a name that stands twice in the text is
            // added once: the second time its icon is already there.
            for (int i = 0; i < icons(pane).GetSize() && !held; ++i)
                held = entry(pane, i)->name.compare(name, Qt::CaseInsensitive) == 0;
            if (held)
                continue;
            // Must come before InsertFile, while the size is still the index the appended icon
            // will get. In a pane of 5 icons, two new names are recorded at 5 and 6.
            record->push_back({name, icons(pane).GetSize()});
            InsertFile(-1, name, pane, application);
        }
        application.SAVE();
    }
    RelayoutAtZoom();
    ShowStatus();
    // If every name was held already there is nothing to undo, and the empty record is dropped.
    if (!record->empty())
        undo_->Push(kUndoPaste, record.release());
}

// An index below zero or past the last icon appends. The caller saves the application, so several
// files can go in under one SAVE.
void CAppViewer::InsertFile(int index, const QString& fileName, int pane, CZOLAPP& application)
{
    QString full;
    if (pane == 0)
        application.GETFQTASKNAME(fileName, full);
    else
        application.GETFQDATANAME(fileName, full);
    QString label = fileName;
    // The directories go first, so that a period in one of them cannot cut the label:
    // "A.B/SALES.ZEX" becomes "SALES.ZEX", then "SALES".
    if (const qsizetype slash = label.lastIndexOf(u'/'); slash >= 0)
        label = label.mid(slash + 1);
    if (const qsizetype period = label.indexOf(u'.'); period >= 0)
        label = label.left(period);
    auto* element = NewFileIcon(pane, label, fileName, full);
    canvas::CVisElementArray& array = icons(pane);
    // The index is replaced by the one the icon really got, as the application's list below must
    // take the file at the same place.
    if (index < 0 || index >= array.GetSize())
        index = array.Add(element);
    else
        array.InsertAt(index, element);
    if (pane == 0)
        application.INSERTTASKAT(index, fileName);
    else
        application.INSERTDATAAT(index, fileName);
}

void CAppViewer::RestoreFiles(const UndoRecord& record)
{
    {
        CZOLAPP application(GetPath(), 1);
        // A removal is recorded from the highest index down, so reading backwards puts the lowest
        // back first. With B (1) and D (3) gone from A, B, C, D, B goes in at 1, and D then finds
        // three icons and is appended at 3.
        for (auto item = record.rbegin(); item != record.rend(); ++item) {
            QString name = item->name;
            MakeUpper(name);
            InsertFile(item->index, name, PaneOfName(name), application);
        }
        application.SAVE();
    }
    RelayoutAtZoom();
}

void CAppViewer::RemoveFiles(const UndoRecord& record)
{
    {
        CZOLAPP application(GetPath(), 1);
        std::vector<UndoItem> items(record.begin(), record.end());
        // The highest index goes first whatever the record's order, so no deletion shifts an icon
        // that is still to be removed.
        std::stable_sort(items.begin(), items.end(),
                         [](const UndoItem& a, const UndoItem& b) { return a.index > b.index; });
        for (const UndoItem& item : items) {
            const int pane = PaneOfName(item.name);
            // The name only picks the pane and the index picks the icon. An index outside the
            // pane, or an icon whose tool is open, is passed over.
            if (item.index < 0 || item.index >= icons(pane).GetSize() || entry(pane, item.index)->tool != nullptr)
                continue;
            if (pane == 0)
                application.DELETETASKAT(item.index);
            else
                application.DELETEDATAAT(item.index);
            DeleteIcon(pane, item.index);
        }
        application.SAVE();
    }
    RelayoutAtZoom();
}

}  // namespace zolva::appmgr
