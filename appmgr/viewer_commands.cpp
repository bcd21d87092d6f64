// The Application Viewer's commands: the dispatcher and its menu rules, style, sort, panes and
// view mode, new and added files, open, edit as text, print, run, quick report and security.
#include "appmgr/app_viewer.h"
#include "appmgr/appmgr_ids.h"

#include "shell/tool_launchers.h"
#include "canvas/vis_element.h"
#include "appmgr/viewer_frame.h"
#include "appmgr/viewer_frames.h"
#include "appmgr/viewer_menus.h"
#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "platform/ui/undo_history.h"
#include "shell/generated_procedure.h"
#include "shell/shell_settings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QWidget>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

namespace zolva::appmgr {

using zolva::engineif::CDOSFINDFILE;
using zolva::engineif::CZOLAPP;
using zolva::engineif::CZOLVA;
using namespace zolva::ui;

namespace {

// Carries out the Application Viewer's menu commands and keeps the menu items in step with its
// state. OnCommand turns an id into a method call, while onUpdateCommand reports what the Update
// methods last wrote into the menu actions, so code that changes state must refresh those menus.
// Style and sort live in viewFlags_; pane visibility and the ad hoc view live in the shell
// settings. Commands on a file get an index from ChooseEntry and then work on the path and entry
// at that index. New files are written to disk if not found, then added to the application and
// given an icon.
shell::CShellSettings* settings()
{
    return shell::shellSettings();
}

// Without settings the viewer counts as being in the application view.
bool adhoc()
{
    return settings() != nullptr && settings()->GetAdhocView() != 0;
}

// Without settings the pane counts as shown; showsData follows the same rule, so both panes are
// there by default.
bool showsProcedures()
{
    return settings() == nullptr || settings()->GetAppViewZolexec() != 0;
}

bool showsData()
{
    return settings() == nullptr || settings()->GetAppViewMaster() != 0;
}

// The base name of a path: no directory, no extension.
QString baseName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    QString name = slash < 0 ? path : path.mid(slash + 1);
    const qsizetype period = name.lastIndexOf(u'.');
    // A dot at position 0 does not start an extension: ".zex" stays whole, while "lib/a.b.zex"
    // gives "a.b".
    return period <= 0 ? name : name.left(period);
}

// The popup of the menu bar or menu whose item text equals the text ignoring case.
QMenu* findSubMenu(QWidget* menu, const QString& text)
{
    return FindSubMenuOf(menu, text);
}

// Searches depth first, each submenu at the place where it stands, and gives the first action with
// the id or null when there is none.
QAction* findItem(QMenu* menu, int id)
{
    if (menu == nullptr)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (commandIdOf(action) == id)
            return action;
        if (action->menu() != nullptr)
            if (QAction* inner = findItem(action->menu(), id))
                return inner;
    }
    return nullptr;
}

// An item that the menu lacks is passed over, so the update methods need not know which items a
// given menu holds.
void enableItem(QMenu* menu, int id, bool enabled)
{
    if (QAction* action = findItem(menu, id))
        action->setEnabled(enabled);
}

void checkItem(QMenu* menu, int id, bool checked)
{
    if (QAction* action = findItem(menu, id)) {
        // Qt ignores setChecked on an action that is not checkable, so this has to come first.
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

// The time a file's stamp sorts by: its last change, or the time of the sort when it has none.
std::uint32_t stampOf(const QString& path, std::uint32_t now)
{
    struct stat status {};
    // stat takes bytes in the file system's encoding, not a QString.
    const QByteArray local = QFile::encodeName(path);
    if (::stat(local.constData(), &status) != 0)
        return now;
    return static_cast<std::uint32_t>(status.st_mtime);
}

}  // namespace

// --- Dispatcher -------------------------------------------------------------------------------

int CAppViewer::OnCommand(QWidget* wnd, std::uintptr_t wParam, std::intptr_t)
{
    const int id = static_cast<int>(wParam);
    switch (id) {
        case taskviewer::FileOpen:
        case appmgr::cmd::OpenSelected:
        case appmgr::cmd::OpenInOwnTool:
            OpenFile(id);
            return 1;
        case appmgr::cmd::NewApplication:
        case appmgr::cmd::NewButton:
            NewInActivePane(id);
            return 1;
        case shell::cmd::EditFile:
        case appmgr::cmd::EditSelected:
            EditFile(id);
            return 1;
        case shell::cmd::Run:
        case taskviewer::FileRunWith:
        case shell::cmd::RunItem:
            RunProcedure(id);
            return 1;
        case taskviewer::FileClose:
            OnClose(wnd);
            return 1;
        case taskviewer::EditUndo:
        case taskviewer::EditCut:
        case taskviewer::EditCopy:
        case taskviewer::EditPaste:
        case taskviewer::EditDelete:
        case taskviewer::EditRedo:
        case taskviewer::EditInvert:
            OnEditCommand(wnd, id);
            return 1;
        case appmgr::cmd::StyleTabular:
            SetStyle(false);
            return 1;
        case appmgr::cmd::StyleIconic:
            SetStyle(true);
            return 1;
        case appmgr::cmd::SortNone:
            // Only the Sorted bit goes. ByName and Ascending stay, so choosing a sort order later
            // sorts by the same field as before.
            viewFlags_ &= ~viewflag::Sorted;
            ApplyStyle();
            UpdateMenus();
            return 1;
        case appmgr::cmd::SortByName:
            SortFiles(true);
            return 1;
        case appmgr::cmd::SortByDateTime:
            SortFiles(false);
            return 1;
        case appmgr::cmd::SortAscending:
            SetSortOrder(true);
            return 1;
        case appmgr::cmd::SortDescending:
            SetSortOrder(false);
            return 1;
        case shell::cmd::NewProcedure:
        case appmgr::cmd::NewBlankProcedure:
        case appmgr::cmd::NewBlankProcedureAlso:
            NewProcedure(id, false);
            // The second argument tells adding from making: with true the new icon is not opened
            // afterwards.
            return 1;
        case appmgr::cmd::AddZolexecFile:
            NewProcedure(id, true);
            return 1;
        case appmgr::cmd::NewMasterFile:
            NewMasterFile(id, false);
            return 1;
        case appmgr::cmd::AddMasterFile:
            NewMasterFile(id, true);
            return 1;
        case shell::cmd::Password:
        case appmgr::cmd::Encrypt:
        case appmgr::cmd::Decrypt:
            OnSecurity(id);
            return 1;
        case appmgr::cmd::QuickReport:
            QuickReport();
            return 1;
        case appmgr::cmd::Package:
            ServicesCall()->OpenPackager(GetPath());
            return 1;
        case shell::cmd::Print:
            PrintFile();
            return 1;
        case appmgr::cmd::OpenReport:
        case appmgr::cmd::OpenGraph:
        case appmgr::cmd::OpenByKindThird:
        case appmgr::cmd::OpenByKindFourth:
            OpenByKind();
            return 1;
        case shell::cmd::ViewAdhoc:
            SetViewMode(true);
            return 1;
        case shell::cmd::ViewApplication:
            SetViewMode(false);
            return 1;
        case appmgr::cmd::ToggleProceduresPane:
            TogglePane(0);
            return 1;
        case appmgr::cmd::ToggleMasterFilesPane:
            TogglePane(1);
            return 1;
        default:
            return 0;
    }
}

// --- Menu rules -------------------------------------------------------------------------------

bool CAppViewer::onUpdateCommand(zolva::ui::CommandUpdate& update)
{
    // The list holds the same ids as the cases of OnCommand. A new command needs an entry in both,
    // or its enabled and checked state is not reported from here.
    static constexpr int kOwn[] = {taskviewer::FileOpen,
                                   appmgr::cmd::OpenSelected,
                                   appmgr::cmd::NewApplication,
                                   appmgr::cmd::NewButton,
                                   shell::cmd::EditFile,
                                   appmgr::cmd::EditSelected,
                                   shell::cmd::Run,
                                   taskviewer::FileRunWith,
                                   taskviewer::FileClose,
                                   taskviewer::EditUndo,
                                   taskviewer::EditCut,
                                   taskviewer::EditCopy,
                                   taskviewer::EditPaste,
                                   taskviewer::EditDelete,
                                   taskviewer::EditRedo,
                                   taskviewer::EditInvert,
                                   appmgr::cmd::StyleTabular,
                                   appmgr::cmd::StyleIconic,
                                   appmgr::cmd::SortNone,
                                   appmgr::cmd::SortByName,
                                   appmgr::cmd::SortByDateTime,
                                   appmgr::cmd::SortAscending,
                                   appmgr::cmd::SortDescending,
                                   shell::cmd::NewProcedure,
                                   appmgr::cmd::NewMasterFile,
                                   shell::cmd::Password,
                                   appmgr::cmd::Encrypt,
                                   appmgr::cmd::Decrypt,
                                   appmgr::cmd::QuickReport,
                                   appmgr::cmd::Package,
                                   shell::cmd::Print,
                                   appmgr::cmd::AddZolexecFile,
                                   appmgr::cmd::AddMasterFile,
                                   appmgr::cmd::OpenReport,
                                   appmgr::cmd::OpenGraph,
                                   appmgr::cmd::OpenByKindThird,
                                   appmgr::cmd::OpenByKindFourth,
                                   appmgr::cmd::NewBlankProcedure,
                                   appmgr::cmd::NewBlankProcedureAlso,
                                   shell::cmd::ViewAdhoc,
                                   shell::cmd::ViewApplication,
                                   appmgr::cmd::OpenInOwnTool,
                                   appmgr::cmd::ToggleProceduresPane,
                                   appmgr::cmd::ToggleMasterFilesPane,
                                   shell::cmd::RunItem};
    if (std::find(std::begin(kOwn), std::end(kOwn), update.id) == std::end(kOwn))
        return false;
    QMenuBar* bar = frame_ ? frame_->menuBar() : nullptr;
    if (bar == nullptr)
        return false;
    // Paste follows the clipboard, which changes behind the viewer's back.
    if (update.id == taskviewer::EditPaste)
        UpdateEditMenu();
    const QAction* action = FindCommandAction(bar, update.id);
    if (action == nullptr)
        return false;
    update.enabled = action->isEnabled();
    update.checked = action->isChecked();
    return true;
}

void CAppViewer::UpdateMenus()
{
    UpdateViewMenu();
    UpdateEditMenu();
    UpdateFileMenu();
}

// The ad hoc view disables the two work items and takes the new-procedure item out of the File
// menu's submenus; the application view enables them and puts the item back. Both directions can
// be repeated without further effect, as UpdateMenus calls this often.
void CAppViewer::UpdateFileMenu()
{
    QMenuBar* bar = frame_ ? frame_->menuBar() : nullptr;
    QMenu* file = bar != nullptr ? findSubMenu(bar, ViewerText(appmgr::viewer::str::File)) : nullptr;
    if (file == nullptr)
        return;
    if (adhoc()) {
        enableItem(file, shell::cmd::SaveWork, false);
        enableItem(file, shell::cmd::ClearWork, false);
        // QMenu::actions returns a list by value, so taking an item out of the menu does not
        // disturb the loop over it. The item is deleted here because removeAction alone does not
        // destroy it.
        for (QAction* sub : file->actions())
            if (sub->menu() != nullptr)
                for (QAction* item : sub->menu()->actions())
                    if (commandIdOf(item) == shell::cmd::NewProcedure)
                        sub->menu()->removeAction(item), delete item;
        return;
    }
    enableItem(file, shell::cmd::SaveWork, true);
    enableItem(file, shell::cmd::ClearWork, true);
    for (QAction* sub : file->actions()) {
        QMenu* menu = sub->menu();
        if (menu == nullptr)
            continue;
        const QList<QAction*> items = menu->actions();
        // An item that already stands first is left alone; without this test each menu update
        // would add another. Only the first submenu found is considered.
        if (!items.isEmpty() && commandIdOf(items.front()) == shell::cmd::NewProcedure)
            return;
        QAction* item = commandAction(shell::cmd::NewProcedure, ViewerText(appmgr::viewer::str::ZolexecFileItem), menu);
        // With a null action to insert before, Qt appends, which covers an empty submenu.
        menu->insertAction(items.isEmpty() ? nullptr : items.front(), item);
        return;
    }
}

void CAppViewer::UpdateEditMenu()
{
    QMenuBar* bar = frame_ ? frame_->menuBar() : nullptr;
    QMenu* edit = bar != nullptr ? findSubMenu(bar, ViewerText(appmgr::viewer::str::Edit)) : nullptr;
    if (edit == nullptr)
        return;
    // Cut, Copy and Delete need a selection, Paste needs clipboard data in the viewer's own
    // format, and Undo and Redo ask the undo history. Other programs' text on the clipboard
    // therefore leaves Paste disabled.
    const bool selection = HasSelection();
    enableItem(edit, taskviewer::EditCut, selection);
    enableItem(edit, taskviewer::EditCopy, selection);
    enableItem(edit, taskviewer::EditDelete, selection);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    enableItem(edit, taskviewer::EditPaste, data != nullptr && data->hasFormat(QLatin1StringView(kAppViewerMime)));
    enableItem(edit, taskviewer::EditUndo, undo_->CanUndo());
    enableItem(edit, taskviewer::EditRedo, undo_->CanRedo());
    enableItem(edit, taskviewer::EditInvert, true);
}

void CAppViewer::UpdateViewMenu()
{
    QMenuBar* bar = frame_ ? frame_->menuBar() : nullptr;
    QMenu* view = bar != nullptr ? findSubMenu(bar, ViewerText(appmgr::viewer::str::View)) : nullptr;
    if (view == nullptr)
        return;
    checkItem(view, shell::cmd::ViewAdhoc, adhoc());
    checkItem(view, shell::cmd::ViewApplication, !adhoc());
    // While the workbench holds work the view cannot be switched; SetViewMode refuses under the
    // same condition, so the items and the command agree.
    if (ServicesCall()->HasWorkbenchWork()) {
        enableItem(view, shell::cmd::ViewApplication, false);
        enableItem(view, shell::cmd::ViewAdhoc, false);
    }
    checkItem(view, appmgr::cmd::ToggleProceduresPane, showsProcedures());
    checkItem(view, appmgr::cmd::ToggleMasterFilesPane, showsData());
    ShowStatus();
    // The field and direction items are checked just while sorting is on. Unsorted, "none" is
    // checked and neither direction is, although viewFlags_ still remembers both.
    const bool sorted = (viewFlags_ & viewflag::Sorted) != 0;
    if (QMenu* style = findSubMenu(view, ViewerText(appmgr::viewer::str::Style))) {
        checkItem(style, appmgr::cmd::StyleIconic, (viewFlags_ & viewflag::Iconic) != 0);
        checkItem(style, appmgr::cmd::StyleTabular, (viewFlags_ & viewflag::Iconic) == 0);
    }
    if (QMenu* field = findSubMenu(view, ViewerText(appmgr::viewer::str::SortFileBy))) {
        const bool byName = (viewFlags_ & viewflag::ByName) != 0;
        checkItem(field, appmgr::cmd::SortByName, sorted && byName);
        checkItem(field, appmgr::cmd::SortByDateTime, sorted && !byName);
        checkItem(field, appmgr::cmd::SortNone, !sorted);
    }
    if (QMenu* order = findSubMenu(view, ViewerText(appmgr::viewer::str::SortOrder))) {
        const bool ascending = (viewFlags_ & viewflag::Ascending) != 0;
        checkItem(order, appmgr::cmd::SortAscending, sorted && ascending);
        checkItem(order, appmgr::cmd::SortDescending, sorted && !ascending);
    }
}

void CAppViewer::UpdatePaneCaption()
{
    if (frame_)
        frame_->SetProcedureCaption(
            ViewerText(adhoc() ? appmgr::viewer::str::RequestsCaption : appmgr::viewer::str::ZolexecFilesCaption));
}

void CAppViewer::OnActivate(QWidget*, bool activating, QWidget*, QWidget*)
{
    if (!activating)
        return;
    // The menus are brought up to date on activation because settings, the clipboard and the
    // workbench can change while another window is active.
    UpdateMenus();
    ActivateHelpContext();
    ServicesCall()->SetActiveApplication(GetPath());
    QMenuBar* bar = frame_ ? frame_->menuBar() : nullptr;
    if (QMenu* view = bar != nullptr ? findSubMenu(bar, ViewerText(appmgr::viewer::str::View)) : nullptr) {
        view->addSeparator();
        view->addAction(commandAction(
            appmgr::cmd::ToggleProceduresPane,
            ViewerText(adhoc() ? appmgr::viewer::str::RequestsCaption : appmgr::viewer::str::ZolexecFilesCaption),
            view));
        view->addAction(
            commandAction(appmgr::cmd::ToggleMasterFilesPane, ViewerText(appmgr::viewer::str::MasterFiles), view));
    }
    // The pane items have just been created and carry no check marks yet, so the View menu is
    // updated a second time.
    UpdateViewMenu();
}

// --- Style, sort, panes, view mode ------------------------------------------------------------

void CAppViewer::SetStyle(bool iconic)
{
    if (iconic)
        viewFlags_ |= viewflag::Iconic;
    else
        viewFlags_ &= ~viewflag::Iconic;
    ApplyStyle();
    UpdateMenus();
}

// Puts the elements of both panes in order and records the field in viewFlags_. The direction is
// read from the Ascending bit as it stands, which is why SetSortOrder sets that bit before it gets
// here.
void CAppViewer::SortFiles(bool byName)
{
    viewFlags_ |= viewflag::Sorted;
    if (byName)
        viewFlags_ |= viewflag::ByName;
    else
        viewFlags_ &= ~viewflag::ByName;
    const bool ascending = (viewFlags_ & viewflag::Ascending) != 0;
    // The time of the sort stands for a stamp that cannot be read, taken once for the whole sort;
    // a stable sort keeps equal files in their order.
    const auto now = static_cast<std::uint32_t>(std::time(nullptr));
    for (int pane = 0; pane < 2; ++pane) {
        canvas::CVisElementArray& array = icons(pane);
        struct Item {
            canvas::CVisElement* element;
            QString name;
            std::uint32_t stamp;
        };
        std::vector<Item> items;
        for (int i = 0; i < array.GetSize(); ++i) {
            // The casts rely on each element in these arrays being a CLabelElement whose data
            // points to a CAppFileEntry. An element of another type must not be put into them.
            auto* element = static_cast<canvas::CLabelElement*>(array.GetAt(i));
            const auto* fileEntry = reinterpret_cast<const CAppFileEntry*>(element->GetData());
            QString name = fileEntry->name;
            // Names are compared in upper case, so "car" and "CAR" count as equal.
            MakeUpper(name);
            // A sort by name does not need the stamp and so spares a file system call for each
            // file.
            items.push_back({element, name, byName ? 0u : stampOf(element->label, now)});
        }
        // Descending turns the comparison round instead of reversing the result, so equal files
        // keep their order both ways. With stamps A 5, B 9, C 5, ascending gives A, C, B and
        // descending B, A, C.
        std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
            const int order = byName ? a.name.compare(b.name) : (a.stamp < b.stamp ? -1 : (a.stamp > b.stamp ? 1 : 0));
            return ascending ? order < 0 : order > 0;
        });
        // The same pointers go back in a new order, so nothing is created or freed. They were all
        // collected first, as writing while still reading would overwrite elements not yet taken.
        for (int i = 0; i < array.GetSize(); ++i)
            array.SetAt(i, items[static_cast<std::size_t>(i)].element);
    }
    RelayoutAtZoom();
    UpdateMenus();
}

void CAppViewer::SetSortOrder(bool ascending)
{
    // Choosing a direction also turns sorting on, even if the files were unsorted until now.
    viewFlags_ |= viewflag::Sorted;
    if (ascending)
        viewFlags_ |= viewflag::Ascending;
    else
        viewFlags_ &= ~viewflag::Ascending;
    // Runs the sort as a command for the remembered field, so ByName stays as it was: if it is
    // clear, the files are sorted by date and time.
    OnCommand(owningWindow(),
              (viewFlags_ & viewflag::ByName) != 0 ? appmgr::cmd::SortByName : appmgr::cmd::SortByDateTime, 0);
    UpdateMenus();
}

void CAppViewer::TogglePane(int pane)
{
    shell::CShellSettings* s = settings();
    if (s == nullptr)
        return;
    // Pointers to the getters and setters let one body serve both panes: pane 0 is the procedures,
    // pane 1 the master files, and 1 - pane is the other one.
    const auto get = pane == 0 ? &shell::CShellSettings::GetAppViewZolexec : &shell::CShellSettings::GetAppViewMaster;
    const auto set = pane == 0 ? &shell::CShellSettings::SetAppViewZolexec : &shell::CShellSettings::SetAppViewMaster;
    const auto getOther =
        pane == 0 ? &shell::CShellSettings::GetAppViewMaster : &shell::CShellSettings::GetAppViewZolexec;
    const auto setOther =
        pane == 0 ? &shell::CShellSettings::SetAppViewMaster : &shell::CShellSettings::SetAppViewZolexec;
    // Hiding a pane makes the other one active and shows it if it was hidden, so a toggle leaves
    // at least one visible. With only pane 0 shown, toggling it hides pane 0 and brings up pane 1.
    if ((s->*get)() == 0) {
        (s->*set)(1);
    } else {
        (s->*set)(0);
        SetActivePane(1 - pane);
        if ((s->*getOther)() == 0)
            (s->*setOther)(1);
    }
    if (frame_)
        frame_->LayoutPanes();
    UpdateViewMenu();
}

void CAppViewer::SetViewMode(bool toAdhoc)
{
    shell::CShellSettings* s = settings();
    // Nothing happens without settings, while the workbench holds work, or when the wanted view is
    // already on. The last test also avoids clearing the workbench history for no change.
    if (s == nullptr || ServicesCall()->HasWorkbenchWork() || adhoc() == toAdhoc)
        return;
    // The setting changes before the updates below, because the menu methods read it again through
    // adhoc().
    s->SetAdhocView(toAdhoc ? 1 : 0);
    if (QWidget* main = zolva::engineif::registeredShellWindow()) {
        const QString title = main->windowTitle();
        const qsizetype dash = title.indexOf(QLatin1StringView(" - "));
        // The title is cut at its first " - ", separator included, so any separator in the new
        // title comes from the caption text. A title without one, or one that begins with it, is
        // left alone.
        if (dash > 0)
            main->setWindowTitle(title.left(dash) + ViewerText(toAdhoc ? shell::str::AdhocViewCaption
                                                                       : shell::str::ApplicationViewCaption));
    }
    UpdateViewMenu();
    UpdateFileMenu();
    ServicesCall()->ResetWorkbenchButtons();
    ServicesCall()->ClearWorkbenchHistory();
    ServicesCall()->UpdateAppViewersForAdhoc();
    ServicesCall()->SetStatusText(
        ViewerText(toAdhoc ? appmgr::viewer::str::AdhocViewName : appmgr::viewer::str::ApplicationViewName));
    // The manager's frame goes out of sight behind the viewer in the ad hoc view and comes back
    // (active) in the application view.
    auto* manager = dynamic_cast<CAppManager*>(owner());
    // An owner that is not a CAppManager, or one without a frame, leaves the windows as they are.
    if (CAppManagerFrame* managerFrame = manager != nullptr ? manager->frame() : nullptr) {
        managerFrame->ClearHideOnMinimize();
        if (toAdhoc) {
            managerFrame->Hide();
            Show();
        } else {
            managerFrame->showNormal();
            managerFrame->SetHidden(false);
            if (QMdiArea* area = managerFrame->mdiArea())
                area->setActiveSubWindow(managerFrame);
        }
    }
    QApplication::beep();
}

// --- New and added files ----------------------------------------------------------------------

QString CAppViewer::GetFileRowText(const QString& fullName) const
{
    // The result is one row with tabs between name, date, time and size, and a tab at the end.
    // Both ways of finding the file keep this column order, so code that splits the row need not
    // know which was taken.
    QString directory;
    QString name;
    SplitFilePath(fullName, directory, name);
    // The file itself when the name is its path (as the icons' full names are), else a search
    // of its folder without regard to case; the texts are those of the folder search.
    QFileInfo info(fullName);
    if (!info.isFile()) {
        CDOSFINDFILE find(name, directory.isEmpty() ? QStringLiteral(".") : directory);
        const QString match = find.NEXT();
        // A file that is not found still gives a row with all its columns: the name, then a
        // question mark each for date, time and size.
        if (match.isEmpty())
            return name + QStringLiteral("\t?\t?\t?");
        return match + u'\t' + find.FILEDATE() + u'\t' + find.FILETIME() + u'\t' + find.FILESIZE() + u'\t';
    }
    // Going through whole seconds drops the milliseconds; the date and time shown are local.
    const QDateTime changed = QDateTime::fromSecsSinceEpoch(info.lastModified().toSecsSinceEpoch());
    return info.fileName() + u'\t' + changed.toString(QStringLiteral("yyyy-MM-dd")) + u'\t' +
           changed.toString(QStringLiteral("HH:mm")) + u'\t' + QString::number(info.size()) + u'\t';
}

void CAppViewer::NewInActivePane(int commandId)
{
    // Pane 1 holds the master files, so the same command makes a master file there and a procedure
    // in pane 0.
    if (activePane() == 1)
        NewMasterFile(commandId, false);
    else
        NewProcedure(commandId, false);
}

// Asks for a name, writes a starter file if the application finds none by that name, enters it in
// the application and shows an icon. With add set it stops there; otherwise it also opens the
// file.
void CAppViewer::NewProcedure(int commandId, bool add)
{
    const auto& ask = viewerDialogs().procedure;
    // Without a dialog callback there is no way to ask for a name, so the command does nothing.
    if (!ask)
        return;
    const auto chosen =
        ask(GetPath(), add ? appmgr::viewer::str::AddZolexecFile : appmgr::viewer::str::NewZolexecFile, add);
    if (!chosen)
        return;
    // Directory and extension are dropped and the extension is set anew: "lib/car.txt" gives the
    // label "car" and the file name "CAR.ZEX".
    const QString label = baseName(chosen->name);
    QString name = label + QStringLiteral(".ZEX");
    MakeUpper(name);
    if (label.isEmpty())
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString full;
    {
        CZOLAPP application(GetPath(), 1);
        application.GETFQTASKNAME(name, full);
        // An empty path means that the application's search found no such file. One that is found
        // is used as it is and never written over here.
        if (full.isEmpty()) {
            QString path;
            application.GETTASKWRITEPATH(path);
            path += name;
            ServicesCall()->SetStatusText(ViewerText(appmgr::viewer::str::UpdatingApplication));
            QFile file(path);
            // The two blank commands start with a single space; the others get a comment line,
            // such as "-* File CAR.ZEX" for CAR.ZEX.
            const QByteArray text =
                commandId == appmgr::cmd::NewBlankProcedure || commandId == appmgr::cmd::NewBlankProcedureAlso
                    ? QByteArray(" ")
                    : QByteArray("-* File ") + name.toLatin1() + '\n';
            // A new procedure that cannot be written is not added; it used to be added all the same.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() ||
                !file.flush()) {
                // The wait cursor goes before the message shows, and each early return restores it
                // too. Qt stacks override cursors, so a missed restore would leave the wait cursor
                // on.
                QApplication::restoreOverrideCursor();
                messageBox(file.errorString(), MB_OK, path);
                return;
            }
        }
        // Zero means the name was not added; the message says that it exists already, and no icon
        // is made.
        if (application.ADDTASK(name) == 0) {
            QApplication::restoreOverrideCursor();
            messageBox(ViewerText(appmgr::viewer::str::FileExists), MB_OK, name);
            return;
        }
        // This only warns: the icon is still added and SAVE still called afterwards.
        WarnIfReadOnly(application);
        // The path is asked for again because it is still empty for a file written just now. The
        // icon needs it, and so does the search for that icon below.
        application.GETFQTASKNAME(name, full);
        auto* element = NewFileIcon(0, label, name, full);
        procedureIcons_.Add(element);
        application.SAVE();
        RelayoutAtZoom();
        ShowStatus();
    }
    QApplication::restoreOverrideCursor();
    if (add)
        return;
    // The icon is found by its full path and not by its position in the array.
    for (int i = 0; i < procedureIcons_.GetSize(); ++i)
        if (fullName(0, i) == full) {
            if (commandId == appmgr::cmd::NewBlankProcedure || commandId == appmgr::cmd::NewBlankProcedureAlso)
                OpenElement(i, 0, false);
            else
                OpenEntry(i, 0);
            return;
        }
}

// Follows the steps of NewProcedure for the master files pane: ask, write a stub if no file is
// found, add, show and open.
void CAppViewer::NewMasterFile(int, bool add)
{
    const auto& ask = viewerDialogs().master;
    if (!ask)
        return;
    const auto chosen = ask(GetPath(), add ? appmgr::viewer::str::AddMasterFile : shell::str::NewDataDescription, add);
    if (!chosen)
        return;
    const QString masterName = baseName(chosen->name);
    if (masterName.isEmpty())
        return;
    QString name = masterName + QStringLiteral(".MAS");
    MakeUpper(name);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString full;
    {
        CZOLAPP application(GetPath(), 1);
        application.GETFQDATANAME(name, full);
        if (full.isEmpty()) {
            QString path;
            application.GETDATAWRITEPATH(path);
            path += name;
            ServicesCall()->SetStatusText(ViewerText(appmgr::viewer::str::UpdatingApplication));
            QString why;
            // The stub is written before the application learns of the file, so a failed write
            // leaves the application unchanged.
            if (!shell::WriteMasterStub(path, masterName, chosen->suffix, nullptr, &why)) {
                QApplication::restoreOverrideCursor();
                messageBox(why, MB_OK, path);
                return;
            }
            // Only a new file needs the second lookup; for an existing one the path is known from
            // the first.
            application.GETFQDATANAME(name, full);
        }
        // A master file that cannot be added gets no second icon and no message. The code goes on,
        // so unless add is set, an icon already showing that path is opened.
        if (application.ADDDATA(name) != 0) {
            WarnIfReadOnly(application);
            auto* element = NewFileIcon(1, masterName, name, full);
            dataIcons_.Add(element);
            application.SAVE();
            RelayoutAtZoom();
            ShowStatus();
        }
    }
    QApplication::restoreOverrideCursor();
    if (add)
        return;
    for (int i = 0; i < dataIcons_.GetSize(); ++i)
        if (fullName(1, i) == full) {
            OpenEntry(i, 1);
            return;
        }
}

// --- Open, edit as text, print ----------------------------------------------------------------

int CAppViewer::chooserCaption(int pane) const
{
    return pane == 1 ? appmgr::viewer::str::MasterChooser
                     : (adhoc() ? appmgr::viewer::str::RequestChooser : appmgr::viewer::str::ZolexecChooser);
}

// Lets the user choose an entry of the active pane and decides how it opens. OpenInOwnTool goes
// straight to OpenEntry, while in the ad hoc view a procedure of a recognised kind goes through
// OpenElement, which offers it to the workbench first.
void CAppViewer::OpenFile(int commandId)
{
    const int pane = activePane();
    const int prompt =
        pane == 1 ? appmgr::viewer::str::ChooseMasterToOpen
                  : (adhoc() ? appmgr::viewer::str::ChooseRequestToOpen : appmgr::viewer::str::ChooseZolexecToOpen);
    const bool accept =
        commandId == appmgr::cmd::OpenSelected || (commandId == appmgr::cmd::OpenInOwnTool && pane == 0);
    int index = 0;
    if (!ChooseEntry(index, chooserCaption(pane), prompt, accept))
        return;
    if (commandId == appmgr::cmd::OpenInOwnTool) {
        OpenEntry(index, pane);
        return;
    }
    if (pane == 0 && adhoc()) {
        // The kind is kept in lastKind_ before the test. Procedures of kind Other skip the
        // workbench and open by OpenEntry below.
        lastKind_ = GetProcedureKind(0, index);
        if (lastKind_ != procedurekind::Other) {
            OpenElement(index, 0, true);
            return;
        }
    }
    OpenEntry(index, pane);
}

void CAppViewer::OpenByKind()
{
    // Works on procedures alone: with the master files pane active, or with no procedures, the
    // command does nothing.
    if (activePane() == 1 || procedureIcons_.GetSize() == 0)
        return;
    int index = 0;
    if (!ChooseEntry(index, adhoc() ? appmgr::viewer::str::RequestChooser : appmgr::viewer::str::ZolexecChooser,
                     adhoc() ? appmgr::viewer::str::ChooseRequest : appmgr::viewer::str::ChooseZolexecToEdit, true))
        return;
    OpenElement(index, 0, true);
}

// Opens an entry unless a tool already has it, in which case that tool comes to the front. With
// check set, the user is first asked about a file that cannot be written, and then the workbench
// may take the file.
void CAppViewer::OpenElement(int index, int pane, bool check)
{
    CAppFileEntry* fileEntry = entry(pane, index);
    if (fileEntry->tool != nullptr) {
        fileEntry->tool->Activate();
        return;
    }
    const QString name = fullName(pane, index);
    if (check) {
        if (!ConfirmUnwritable(name))
            return;
        // A result other than zero ends the command here; zero falls through to OpenEntry, which
        // opens the file in the usual way.
        if (ServicesCall()->LoadWorkbenchWork(name) != 0)
            return;
    }
    OpenEntry(index, pane);
}

void CAppViewer::EditFile(int commandId)
{
    const int pane = activePane();
    if (icons(pane).GetSize() == 0)
        return;
    const int prompt = pane == 1
                           ? appmgr::viewer::str::ChooseMasterToEdit
                           : (adhoc() ? appmgr::viewer::str::ChooseRequest : appmgr::viewer::str::ChooseZolexecToEdit);
    int index = 0;
    if (!ChooseEntry(index, chooserCaption(pane), prompt, commandId == appmgr::cmd::EditSelected))
        return;
    CAppFileEntry* fileEntry = entry(pane, index);
    // A file that is open in a tool is brought forward instead of opened again, so two tools do
    // not edit it at once and the entry keeps one tool pointer.
    if (fileEntry->tool != nullptr) {
        fileEntry->tool->Activate();
        return;
    }
    const QString name = fullName(pane, index);
    if (name.isEmpty() || !QFileInfo(name).isFile()) {
        QApplication::beep();
        messageBox(ViewerText(appmgr::viewer::str::FileCannotBeOpened), MB_OK);
        return;
    }
    if (!ConfirmUnwritable(name))
        return;
    // The entry owns the text file because the editor works on the lines handed over from it. They
    // must last as long as the tool, so a local object would not do.
    fileEntry->textFile = std::make_unique<shell::CTextFile>(name);
    if (fileEntry->textFile->Load() == 0) {
        messageBox(name, MB_OK, ViewerText(appmgr::viewer::str::FileCannotBeOpened));
        // If loading or starting the editor fails, the text file is dropped again, so an entry
        // without a tool does not hold on to stale lines.
        fileEntry->textFile.reset();
        return;
    }
    shell::CShellObject* tool =
        shell::LaunchTextEditor(fileEntry->textFile->GetLines(), this, name, GetPath(), nullptr);
    if (tool == nullptr) {
        fileEntry->textFile.reset();
        return;
    }
    tool->SetKind(shell::toolkind::TextEditor);
    // Recording the tool makes the next Open or Edit of this entry activate it.
    fileEntry->tool = tool;
    SetPicture(pane, index, true);
}

void CAppViewer::PrintFile()
{
    const int pane = activePane();
    if (icons(pane).GetSize() == 0)
        return;
    const int prompt = pane == 1
                           ? appmgr::viewer::str::ChooseMasterToEdit
                           : (adhoc() ? appmgr::viewer::str::ChooseRequest : appmgr::viewer::str::ChooseZolexecToEdit);
    int index = 0;
    if (!ChooseEntry(index, chooserCaption(pane), prompt, true))
        return;
    const QString name = fullName(pane, index);
    if (name.isEmpty() || !QFileInfo(name).isFile()) {
        QApplication::beep();
        messageBox(ViewerText(appmgr::viewer::str::FileCannotBeOpened), MB_OK);
        return;
    }
    // An editor's text file stays the editor's; printing reads a text file of its own.
    shell::CTextFile text(name);
    // Loads the file afresh by its path, so changes in an open editor that have not been saved are
    // not printed. Zero means that loading failed.
    if (text.Load() == 0)
        messageBox(name, MB_OK, ViewerText(appmgr::viewer::str::FileCannotBeOpened));
    else
        text.Print();
}

void CAppViewer::WarnIfReadOnly(const CZOLAPP& application)
{
    if (application.GETREADONLYFLAG() != 0)
        messageBox(ViewerText(appmgr::viewer::str::CannotWrite), MB_ICONEXCLAMATION,
                   ViewerText(appmgr::viewer::str::WorkbenchCaption));
}

// Returns true if the caller may go on: the file can be written, the user accepts that it cannot,
// or it does not exist. The last case is left for the caller to deal with.
bool CAppViewer::ConfirmUnwritable(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return true;
    // In place of a probe of network drives: the file itself and its folder must be writable.
    if (info.isWritable() && QFileInfo(info.absolutePath()).isWritable())
        return true;
    // The second button, Cancel, is the default, so pressing Enter without reading does not go
    // ahead. A writable file in a read-only folder brings up the question too.
    return messageBox(ViewerText(appmgr::viewer::str::CannotWrite), MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2,
                      ViewerText(appmgr::viewer::str::WorkbenchCaption)) == IDOK;
}

// --- Run, quick report, security --------------------------------------------------------------

void CAppViewer::RunProcedure(int commandId)
{
    // Master files hold descriptions and cannot be run, so the command stops with a message before
    // any choice is offered.
    if (activePane() == 1) {
        messageBox(ViewerText(appmgr::viewer::str::OnlyZolexecRuns), MB_OK,
                   ViewerText(appmgr::viewer::str::RunCaption));
        return;
    }
    if (procedureIcons_.GetSize() == 0) {
        messageBox(ViewerText(appmgr::viewer::str::NoZolexecFiles), MB_OK, ViewerText(appmgr::viewer::str::RunCaption));
        return;
    }
    int index = 0;
    if (!ChooseEntry(index, adhoc() ? appmgr::viewer::str::RequestChooser : appmgr::viewer::str::ZolexecChooser,
                     adhoc() ? appmgr::viewer::str::ChooseRequestToRun : appmgr::viewer::str::ChooseZolexecToRun, true))
        return;
    // The path has to pass as an argument for the engine. If engineArgument gives nothing, or an
    // empty word, nothing is run and the message names the file.
    const std::optional<QString> name = shell::engineArgument(fullName(0, index));
    if (!name || name->isEmpty()) {
        messageBox(ViewerText(appmgr::viewer::str::FileCannotBeOpened), MB_OK, fullName(0, index));
        return;
    }
    QString line = *name;
    if (commandId == taskviewer::FileRunWith) {
        const auto& ask = viewerDialogs().prompt;
        if (!ask)
            return;
        const auto parameters = ask(owningWindow(), ViewerText(appmgr::viewer::str::ParametersLabel),
                                    ViewerText(appmgr::viewer::str::RunCaption), {}, 0);
        if (!parameters)
            return;
        // Parameters go on the command line as typed, but never a line end that would start another.
        if (parameters->contains(u'\n') || parameters->contains(u'\r'))
            return;
        // One space parts the file from the parameters, and the text is not quoted or split, so
        // typing "A=1 B=2" puts both on the line after the file.
        line += u' ' + *parameters;
    }
    // The main window is minimised just before the run, after all the checks, so a cancelled or
    // refused run leaves it as it was.
    if (settings() != nullptr && settings()->GetMinOnWinZexRun() != 0)
        if (QWidget* main = zolva::engineif::registeredShellWindow())
            main->showMinimized();
    CZOLVA().EXECUTEZEX(line, GetPath());
}

// Takes the selected master file, or asks for one, writes a short report procedure for it and runs
// that in the engine.
void CAppViewer::QuickReport()
{
    int pane = 0;
    int count = 0;
    int selected = 0;
    QString name;
    if (GetSelection(pane, count, selected, true)) {
        name = fullName(pane, selected);
        // Upper case makes the test for ".MAS" below ignore case. A selected procedure fails that
        // test, so the user is asked for a data description instead.
        MakeUpper(name);
    }
    if (name.isEmpty() || !name.contains(QLatin1StringView(".MAS"))) {
        const auto& ask = viewerDialogs().dataDescription;
        if (!ask)
            return;
        const auto chosen = ask(GetPath(), appmgr::viewer::str::QuickReport);
        if (!chosen)
            return;
        name = *chosen;
    }
    const QString master = baseName(name);
    // The name goes into the engine's request as a word of its own: a name that would change
    // the request is refused.
    const std::optional<QString> word = shell::engineArgument(master);
    // The word must come back exactly as it went in. Comparing with master refuses a name that
    // engineArgument had to alter, and the last test refuses an empty one.
    if (!word || *word != master || master.isEmpty()) {
        messageBox(ViewerText(appmgr::viewer::str::FileCannotBeOpened), MB_OK, name);
        return;
    }
    // For CAR the request begins with "TABLE FILE CAR" and prints every field. The record limit of
    // 100 keeps the report short on a large file and matches its heading.
    const QStringList lines{QStringLiteral("TABLE FILE ") + master,
                            QStringLiteral("HEADING"),
                            QStringLiteral("\"First 100 records of file ") + master + u'"',
                            QStringLiteral("PRINT *"),
                            QStringLiteral("IF RECORDLIMIT EQ 100"),
                            QStringLiteral("END")};
    const shell::ProcedureFile file = shell::writeGeneratedProcedure(shell::kShellProcedureName, lines);
    // A report that cannot be written is not run; it used to be handed to the engine all the same.
    if (!file) {
        messageBox(file.error, MB_OK, ViewerText(appmgr::viewer::str::QuickReport));
        return;
    }
    if (settings() != nullptr && settings()->GetMinOnWinZexRun() != 0)
        if (QWidget* main = zolva::engineif::registeredShellWindow())
            main->showMinimized();
    // The generated file's path must pass as an engine argument as well; without one the engine is
    // not called.
    const std::optional<QString> path = shell::engineArgument(file.path);
    if (path)
        CZOLVA().EXECUTEZEX(*path, GetPath(), master);
}

void CAppViewer::OnSecurity(int commandId)
{
    if (commandId == shell::cmd::Password) {
        // The password command concerns no single file, so it goes to the engine before any file
        // is chosen.
        CZOLVA().KEYBOARDCOMMAND(QStringLiteral("PASS"));
        return;
    }
    const bool encrypt = commandId == appmgr::cmd::Encrypt;
    int index = 0;
    if (!ChooseEntry(index, chooserCaption(activePane()),
                     encrypt ? appmgr::viewer::str::ChooseFileToEncrypt : appmgr::viewer::str::ChooseFileToDecrypt,
                     true))
        return;
    const QString name = fullName(activePane(), index);
    // Equal values mean that there is nothing to do: encrypting a file that is encrypted already,
    // or decrypting one that is not. The wanted action then picks the message.
    if (encrypt == IsEncrypted(name)) {
        messageBox(ViewerText(encrypt ? appmgr::viewer::str::AlreadyEncrypted : appmgr::viewer::str::NotEncrypted),
                   MB_OK);
        return;
    }
    const std::optional<QString> word = shell::engineArgument(name);
    if (!word || name.isEmpty()) {
        messageBox(ViewerText(appmgr::viewer::str::FileCannotBeOpened), MB_OK, name);
        return;
    }
    CZOLVA engine;
    // The application's paths are set on the same engine object before the command goes out, so
    // the order of these two calls matters.
    engine.SETZOLPATHSVIAAPPLICATION(GetPath());
    engine.KEYBOARDCOMMAND((encrypt ? QStringLiteral("ENCRYPT ") : QStringLiteral("DECRYPT ")) + *word);
}

}  // namespace zolva::appmgr
