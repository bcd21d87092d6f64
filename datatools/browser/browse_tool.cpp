// The data browser's window: opens the master's data through the record access object, makes a
// view per segment in its own MDI area, and keeps the layout and the browser settings.
#include "datatools/browser/browse_tool.h"

#include "datatools/browser/browse_dialogs.h"
#include "datatools/master_diagram.h"
#include "platform/ui/message_box.h"
#include "shell/frame_services.h"
#include "shell/shell_ids.h"
#include "shell/shell_strings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>

#include <functional>

namespace zolva::datatools {
namespace {

// Opening settles the master and layout, opens access_, and then builds a frame and view for each
// segment that is not encrypted, all inside client_. Commands pass through onCommand, which first
// asks onUpdateCommand whether the item is enabled and then works on the active grid or single
// view. views_ runs index for index with frames_, and singles_ with singleFrames_, so each pair is
// filled and cleared together. Leaving goes in a fixed order: the edited record, the layout, then
// the data, because the layout is taken from the living frames. The wait cursor is a nesting count
// shared by the whole browser.
int& busyCount()
{
    static int count = 0;
    return count;
}

// A view's frame: closing or minimising only hides it, and the browser is told.
class CBrowseViewFrame : public QMdiSubWindow {
public:
    using QMdiSubWindow::QMdiSubWindow;
    std::function<void()> onHidden;

protected:
    // Ignoring the event keeps the frame and its view alive, so the pointers in the browser's
    // lists stay valid and the chooser can bring the frame back.
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        hide();
        if (onHidden)
            onHidden();
    }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && isMinimized()) {
            // The minimised state is taken off before hiding, so the frame does not come back
            // minimised. The state change this causes finds isMinimized false and does not enter
            // this branch again.
            setWindowState(windowState() & ~Qt::WindowMinimized);
            hide();
            if (onHidden)
                onHidden();
        }
        QMdiSubWindow::changeEvent(event);
    }
};

// The chooser's selection list: the user's picks go to the browser.
class CBrowseChooserList : public CSelectionList {
public:
    explicit CBrowseChooserList(CBrowseTool* browser) : browser_(browser) {}
    void OnItemAdded(QString name) override { browser_->OnSegmentSelected(name); }
    void OnItemsActivated() override { browser_->OnSegmentsActivated(); }

private:
    CBrowseTool* browser_;
};

}  // namespace

// Calls must come in pairs and may nest: on, on, off, off takes the count through 1, 2, 1, 0, and
// the cursor changes only at the first and the last. An off without an on is ignored, so the count
// does not go below zero.
void BrowseBusyCursor(bool on)
{
    if (on) {
        if (busyCount()++ == 0 && qApp)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyCount() > 0 && --busyCount() == 0 && qApp) {
        QApplication::restoreOverrideCursor();
    }
}

int browseBusyCount()
{
    return busyCount();
}

// Nothing is opened here; that is left to Open. The list behind lines is kept by pointer and read
// there, so it must live until then.
CBrowseTool::CBrowseTool(QStringList* lines, shell::CToolDocument* owner, const QString& applicationName,
                         QMdiArea* area)
    : shell::CShellObject(owner),
      lines_(lines),
      application_(applicationName),
      area_(area),
      selection_(std::make_unique<CBrowseChooserList>(this))
{
    setObjectName(QStringLiteral("DataBrowser"));
    // Closing does not delete the window by itself; Exit asks for the deletion with deleteLater.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CBrowseTool::~CBrowseTool()
{
    // The shell gets its menu and buttons back first, while this window can still take part. After
    // a normal Exit this and CloseData find little left to do.
    OnMDIActivate(false);
    CloseData();
    // The settings are written after CloseData, because closing the chooser stores its last place
    // in settings_.
    CBrowseFile ini("ZAVIZE.INI");
    settings_.Write(ini);
}

bool CBrowseTool::Open()
{
    if (open_)
        return true;
    CBrowseFile ini("ZAVIZE.INI");
    settings_.Read(ini);
    QStringList lines;
    // Blank lines do not count, so a list of one name and an empty line is treated as a single
    // file.
    if (lines_)
        for (const QString& line : *lines_)
            if (!line.trimmed().isEmpty())
                lines.append(line.trimmed());
    // Two lines give the master and the layout, one gives the master alone. Any other number, none
    // or three for instance, leads to the open dialog.
    if (lines.size() == 2) {
        layout_.SetFiles(lines[0], lines[1]);
    } else if (lines.size() == 1) {
        layout_.SetFiles(lines[0], QString());
    } else {
        CBrowseOpenDlg dialog(application_);
        // A result other than 1 ends the opening with open_ still false, so Open can be called
        // again.
        if (dialog.DoModal() != 1)
            return false;
        layout_.SetFiles(MasterNameOf(dialog.GetResult()), dialog.layoutFile());
        layout_.multiRecordViewer = dialog.multiple() ? 1 : 0;
        layout_.readOnly = dialog.readOnly() ? 1 : 0;
    }
    if (!OpenData())
        return false;
    // An area given to the constructor wins over the shell's. With neither, area is null and
    // Create is called without one.
    QMdiArea* area = area_ ? area_.data() : (shell::shellFrame() ? shell::shellFrame()->mdiArea() : nullptr);
    const QString title = QStringLiteral("Data Browser - %1").arg(layout_.master);
    // Nine tenths of the area at first, the views inside it.
    const QRect place = area && area->width() > 100 ? QRect(QPoint(0, 0), area->size() * 9 / 10) : QRect();
    if (!Create(title, place, area, false)) {
        // CloseData first drops the pointers to the views, then client_ is deleted with them. It
        // has not been handed to the window yet, so nothing else would delete it.
        CloseData();
        delete client_;
        client_ = nullptr;
        return false;
    }
    setWidget(client_);
    // This waits for setWidget, since the default places are worked out from the size the client
    // area has inside the window.
    placeDefaults();
    open_ = true;
    if (QMdiArea* parent = mdiArea()) {
        connect(parent, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
            // A window of another program part taking the keyboard leaves the browser's menu in place.
            if (window != nullptr || !isVisible())
                OnMDIActivate(window == this);
        });
        // Create may have activated the window before the signal was connected, so that activation
        // is caught up with here.
        if (parent->activeSubWindow() == this)
            OnMDIActivate(true);
    }
    return true;
}

void CBrowseTool::OnMDIActivate(bool active)
{
    // A repeated call with the same state must not insert the two buttons again or rebuild the
    // menu.
    if (active == mdiActive_)
        return;
    mdiActive_ = active;
    shell::CFrameServices* frame = shell::shellFrame();
    shell::CShellServices* services = shell::shellServices();
    if (active) {
        if (frame)
            frame->SetHelpContext(0x49000000u);  // F1 shows the browser's topic
        if (services) {
            services->InsertWorkbenchButton(services->GetWorkbenchInsertIndex(), browsecmd::Next, browsecmd::NextBitmap,
                                            shell::shellText(browsecmd::NextHint));
            services->InsertWorkbenchButton(services->GetWorkbenchInsertIndex(), browsecmd::Previous,
                                            browsecmd::PreviousBitmap, shell::shellText(browsecmd::PreviousHint));
            // Remembered so that deactivation removes buttons only when this window has put them
            // in; without shell services at activation the count stays 0.
            buttonsInserted_ = 2;
        }
    } else if (services) {
        services->SetStatusText(QString());
        // Its own two buttons, by their commands: the window now active may have put its
        // buttons in at the insert index already.
        if (buttonsInserted_ > 0) {
            services->DeleteWorkbenchCommandButton(browsecmd::Next);
            services->DeleteWorkbenchCommandButton(browsecmd::Previous);
        }
        buttonsInserted_ = 0;
    }
    if (services)
        services->RedrawWorkbench();
    // The menu belongs to the shell's main window, so it is exchanged only when this browser lives
    // in that window's area. A frame already being destroyed is left alone.
    if (frame && !frame->destroyed() && frame->mdiArea() == mdiArea()) {
        if (active)
            frame->SetToolMenu(BuildMenu(), kWindowPopup);
        else
            frame->InstallShellMenu();
    }
}

// The bar is made anew on each call and handed to the caller. Its field items describe the grid
// that is active at that moment, so RunNew installs a new one after changing the data.
std::unique_ptr<QMenuBar> CBrowseTool::BuildMenu()
{
    namespace bc = browsecmd;
    auto bar = std::make_unique<QMenuBar>();
    const auto add = &ui::addCommandItems;
    add(bar->addMenu(QStringLiteral("&File")), {{bc::New, "&New"},
                                                {bc::Open, "&Open..."},
                                                {bc::Save, "&Save"},
                                                {bc::SaveAs, "Save &As..."},
                                                {bc::Close, "&Close"},
                                                {0, nullptr},
                                                {shell::cmd::PrintSetup, "P&rint Setup..."},
                                                {0, nullptr},
                                                {bc::Exit, "E&xit"}});
    add(bar->addMenu(QStringLiteral("&Edit")), {{bc::Undo, "&Undo\tAlt+Backspace"},
                                                {0, nullptr},
                                                {bc::Cut, "Cu&t\tShift+Del"},
                                                {bc::Copy, "&Copy\tCtrl+Ins"},
                                                {bc::Paste, "&Paste\tShift+Ins"},
                                                {bc::Delete, "&Delete"},
                                                {0, nullptr},
                                                {bc::Insert, "&Insert"},
                                                {bc::Find, "&Find"}});
    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    add(options, {{bc::EditKeyFields, "&Edit Key Fields"},
                  {bc::AllowMixedCase, "&Allow Mixed Case"},
                  {bc::Filter, "Set Record &Filtering"},
                  {bc::GridFont, "&Set Grid Font"},
                  {0, nullptr},
                  {bc::AutoLoadOn, "AutoLoad ON"},
                  {bc::AutoLoadOff, "AutoLoad OFF"},
                  {bc::AutoLoadSingle, "AutoLoad SINGLE"},
                  {0, nullptr},
                  {bc::SegmentChooser, "&Segment Chooser"},
                  {shell::cmd::Options, "&Options..."}});
    // These items show a state, and onUpdateCommand supplies it through update.checked.
    for (QAction* action : options->actions())
        if (const int id = ui::commandIdOf(action);
            id == bc::EditKeyFields || id == bc::AllowMixedCase || (id >= bc::AutoLoadOn && id <= bc::AutoLoadSingle))
            action->setCheckable(true);
    if (active_) {
        options->addSeparator();
        const zolva::grid::TableDef& def = active_->definition();
        // The command id carries the column: column 3 becomes FirstFieldItem + 3, and onCommand
        // subtracts to get 3 back. Columns past the reserved id range get no item.
        for (int i = 0; i < def.columnCount && bc::FirstFieldItem + i <= bc::LastFieldItem; ++i) {
            // Columns are numbered from 0 within the grid, fields across the master, hence the
            // added firstField. In a grid starting at field 5, column 2 is named after field 7.
            QAction* item = ui::commandAction(
                bc::FirstFieldItem + i, QString::fromLatin1(access_.Field(active_->firstField() + i).name), options);
            item->setCheckable(true);
            item->setChecked(active_->IsColumnShown(i) != 0);
            options->addAction(item);
        }
    }
    add(bar->addMenu(QStringLiteral("&Window")), {{bc::Tile, "&Tile"}, {bc::Cascade, "&Cascade"}});
    add(bar->addMenu(QStringLiteral("&Help")), {{shell::cmd::HelpContents, "&Contents"},
                                                {shell::cmd::HelpUsing, "&How to Use Help"},
                                                {0, nullptr},
                                                {shell::cmd::About, "&About..."}});
    return bar;
}

// True means the id belongs to the browser and the update is filled in; false leaves the id to
// others. onCommand relies on the enabled value set here, so a condition changed here also changes
// what may run.
bool CBrowseTool::onUpdateCommand(ui::CommandUpdate& update)
{
    namespace bc = browsecmd;
    const bool dataOpen = access_.IsOpen();
    const bool editable = dataOpen && layout_.readOnly == 0;
    const bool anyView = active_ != nullptr || activeSingle_ != nullptr;
    const int id = update.id;
    // The range is tested before the switch because the number of field items depends on the
    // active grid. The column is compared with columnCount first, and IsColumnShown is not asked
    // about a column that does not exist.
    if (id >= bc::FirstFieldItem && id <= bc::LastFieldItem) {
        update.enabled = active_ != nullptr && id - bc::FirstFieldItem < active_->definition().columnCount;
        update.checked = update.enabled && active_->IsColumnShown(id - bc::FirstFieldItem) != 0;
        update.handled = true;
        return true;
    }
    switch (id) {
        case bc::New:
            update.enabled = true;
            break;
        case bc::Open:
            update.enabled = !open_;  // a layout is open once the browser is
            break;
        case bc::Save:
            update.enabled = !layout_.fileName.isEmpty();
            break;
        case bc::SaveAs:
        case bc::Close:
            update.enabled = open_ || dataOpen;
            break;
        case bc::Undo:
        case bc::Cut:
            update.enabled = false;
            break;
        case bc::Copy:
            update.enabled = editable && active_ && active_->GetSelCount() != 0;
            break;
        case bc::Paste:
            update.enabled = editable && active_ && active_->CanPaste();
            break;
        case bc::Delete:
            update.enabled =
                editable && ((active_ && active_->CanDelete()) || (activeSingle_ && activeSingle_->isLoaded()));
            break;
        case bc::Insert:
            update.enabled = editable && anyView;
            break;
        case bc::Previous:
            // With anyView true and no active grid, activeSingle_ is set, so the second branch can
            // use it without a test.
            update.enabled = anyView && !(active_ ? active_->IsAtFirst() : activeSingle_->IsAtFirst());
            break;
        case bc::Next:
            update.enabled = anyView && !(active_ ? active_->IsAtLast() : activeSingle_->IsAtLast());
            break;
        case bc::Find:
            update.enabled = dataOpen;
            break;
        case bc::Filter:
            update.enabled = dataOpen;
            break;
        case bc::EditKeyFields:
            update.checked = settings_.editKeyFields != 0;
            break;
        case bc::AllowMixedCase:
            update.checked = settings_.allowMixedCase != 0;
            break;
        case bc::AutoLoadOn:
        case bc::AutoLoadOff:
        case bc::AutoLoadSingle:
            // autoLoad is the distance of the chosen item from AutoLoadOn, and onCommand stores it
            // by the same subtraction. The three command ids must therefore stay in one run.
            update.checked = layout_.autoLoad == id - bc::AutoLoadOn;
            break;
        case bc::GridFont:
            update.enabled = true;
            break;
        case bc::SegmentChooser:
            update.enabled = dataOpen;
            break;
        case bc::Tile:
        case bc::Cascade:
            update.enabled = client_ != nullptr;
            break;
        default:
            return false;
    }
    update.handled = true;
    return true;
}

bool CBrowseTool::onCommand(int id)
{
    // A record command goes to the active view, a grid or a single record.
    const auto onActiveView = [this](auto multi, auto single) {
        if (active_)
            (active_->*multi)();
        else if (activeSingle_)
            (activeSingle_->*single)();
    };
    namespace bc = browsecmd;
    // The state is asked again for a command that did not come from a greyed menu item, such as a
    // workbench button. The code below depends on it: Copy, Paste and the field items use active_,
    // and Tile and Cascade use client_, without a null test of their own.
    ui::CommandUpdate state{id};
    if (onUpdateCommand(state) && !state.enabled)
        return true;  // a grey item does nothing
    if (id >= bc::FirstFieldItem && id <= bc::LastFieldItem) {
        const int column = id - bc::FirstFieldItem;
        if (active_->IsColumnShown(column))
            active_->HideColumn(column);
        else
            active_->ShowColumn(column);
        return true;
    }
    switch (id) {
        case bc::New:
            RunNew();
            return true;
        case bc::Save:
            SaveLayout();
            return true;
        case bc::SaveAs:
            RunSaveDialog();
            return true;
        case bc::Close:
            // The layout is saved and the data closed; the window stays for New or Open.
            CanClose();
            if (!layout_.fileName.isEmpty())
                SaveLayout();
            // The layout was saved just before, while the frames still existed. Now the view
            // pointers are dropped, and then the widget that holds the views is deleted.
            CloseData();
            layout_.Reset();
            delete widget();
            client_ = nullptr;
            return true;
        case bc::Exit:
            // Exit deletes the browser through deleteLater, so the object still exists when this
            // call returns.
            Exit();
            return true;
        case bc::Undo:
        case bc::Cut:
            browseBox(browseText(browsetext::CannotUndo), ui::MB_ICONERROR);
            return true;
        case bc::Copy:
            active_->Copy();
            return true;
        case bc::Paste:
            active_->PasteWithConfirmation();
            return true;
        case bc::Delete:
            onActiveView(&CMultiRecordView::DeleteRecords, &CSingleRecordView::DeleteRecords);
            return true;
        case bc::Insert:
            onActiveView(&CMultiRecordView::InsertRecord, &CSingleRecordView::InsertRecord);
            return true;
        case bc::Previous:
            onActiveView(&CMultiRecordView::PreviousRecord, &CSingleRecordView::PreviousRecord);
            return true;
        case bc::Next:
            onActiveView(&CMultiRecordView::NextRecord, &CSingleRecordView::NextRecord);
            return true;
        case bc::Find: {
            CBrowseLocateDlg dialog(*this, this);
            dialog.exec();
            return true;
        }
        case bc::Filter:
            RunFilterDialog();
            return true;
        case bc::EditKeyFields:
            // The setting alone does not unlock an edit; the views have to apply the rule again to
            // the edits they already have.
            settings_.editKeyFields = settings_.editKeyFields ? 0 : 1;
            for (CMultiRecordView* view : views_)
                view->ApplyEditRules();
            for (CSingleRecordView* view : singles_)
                view->ApplyEditRules();
            return true;
        case bc::AllowMixedCase:
            // No view needs telling: the single view passes its text through TypedText with the
            // browser at each edit.
            settings_.allowMixedCase = settings_.allowMixedCase ? 0 : 1;
            return true;
        case bc::AutoLoadOn:
        case bc::AutoLoadOff:
        case bc::AutoLoadSingle:
            layout_.autoLoad = id - bc::AutoLoadOn;
            return true;
        case bc::GridFont:
            RunFontDialog();
            return true;
        case bc::SegmentChooser:
            // An existing chooser is brought forward with its marks and place kept; a new one is
            // made when there is none.
            if (CSegmentChooser* shown = chooser()) {
                shown->Show(true, nullptr);
                shown->Canvas()->showNormal();
                shown->Canvas()->raise();
            } else {
                ShowSegmentChooser(true);
            }
            return true;
        case bc::Tile:
            client_->tileSubWindows();
            return true;
        case bc::Cascade:
            client_->cascadeSubWindows();
            return true;
        case bc::ArrangeIcons:
            return true;  // a minimised view is hidden: there are no icons to arrange
        default:
            return false;
    }
}

// Expects the lists of views to be empty, as they are at the first opening and after CloseData.
// The client_ made here is not yet in the window; the caller does that with setWidget.
bool CBrowseTool::OpenData()
{
    const int status = access_.Open(layout_.master, layout_.readOnly != 0);
    if (status != 0) {
        browseBox(access_.StatusReport(), ui::MB_ICONERROR);
        return false;
    }
    // No view exists yet, so this sets the filters without reloading anything, and the root views
    // below read their first records through them. Refused filters are dropped from the layout and
    // the opening goes on.
    if (!SetFilterLines(layout_.filters))
        layout_.filters.clear();
    client_ = new QMdiArea;
    client_->setObjectName(QStringLiteral("BrowseClient"));
    client_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    client_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Indexed by segment number so that a child finds its parent's view. Views are made in rising
    // order, so a parent must have the lower number; a segment without a view leaves a null here.
    std::vector<CMultiRecordView*> bySegment(static_cast<std::size_t>(access_.SegmentCount()), nullptr);
    bool encrypted = false;
    const bool single = layout_.multiRecordViewer == 0;
    std::vector<CSingleRecordView*> singleBySegment(bySegment.size(), nullptr);
    for (int s = 0; s < access_.SegmentCount(); ++s) {
        if (access_.IsEncrypted(s)) {
            encrypted = true;
            continue;
        }
        auto* frame = new CBrowseViewFrame(client_);
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        // The title is read when the frame is hidden, not now, because it is set further down.
        frame->onHidden = [this, frame] { MarkSegment(frame->windowTitle(), false); };
        const int parent = access_.Segment(s).parent;
        if (single) {
            auto* view = new CSingleRecordView(this, s, access_, layout_.readOnly != 0);
            view->SetUp();
            frame->setWidget(view);
            frame->setWindowTitle(view->title());
            client_->addSubWindow(frame);
            if (parent >= 0 && singleBySegment[static_cast<std::size_t>(parent)])
                view->setParentView(singleBySegment[static_cast<std::size_t>(parent)]);
            singleBySegment[static_cast<std::size_t>(s)] = view;
            singles_.push_back(view);
            singleFrames_.push_back(frame);
            placeFrame(frame, view->title(), nullptr, s, view->isRoot());
            continue;
        }
        auto* view = new CMultiRecordView(this, s, access_, layout_.readOnly != 0);
        if (!view->SetUp(frame)) {
            // A view that could not be set up enters neither list and leaves its slot null, so
            // views_ and frames_ still match index for index.
            delete view;
            delete frame;
            continue;
        }
        frame->setWidget(view);
        frame->setWindowTitle(view->title());
        client_->addSubWindow(frame);
        if (parent >= 0 && bySegment[static_cast<std::size_t>(parent)])
            view->setParentView(bySegment[static_cast<std::size_t>(parent)]);
        bySegment[static_cast<std::size_t>(s)] = view;
        views_.push_back(view);
        frames_.push_back(frame);
        placeFrame(frame, view->title(), view, s, view->isRoot());
    }
    if (encrypted)
        browseBox(browseText(browsetext::Encrypted), ui::MB_ICONEXCLAMATION);
    // Loading waits until all views are made and linked, since a record taken in a root view also
    // decides what the views below it show.
    for (CMultiRecordView* view : views_)
        if (view->isRoot()) {
            view->Reload();
            if (view->GetRecordCount() > 0)
                view->MoveTo(0, 0);
        }
    for (CSingleRecordView* view : singles_)
        if (view->isRoot()) {
            view->Reload();
            view->RefreshChildren();
        }
    if (!views_.empty())
        SetActiveView(views_.front());
    if (!singles_.empty())
        SetActiveSingle(singles_.front());
    // The chooser is made in any case allowed by the data, but with false it appears only if the
    // saved settings say it was showing.
    ShowSegmentChooser(false);
    return true;
}

CSegmentChooser* CBrowseTool::chooser() const
{
    // The cast relies on ShowSegmentChooser, which gives the selection list no other kind of
    // diagram. The result is null while there is no chooser.
    return static_cast<CSegmentChooser*>(selection_->GetDiagram());
}

void CBrowseTool::closeChooser()
{
    CSegmentChooser* old = chooser();
    if (old == nullptr)
        return;
    // Its place is kept for the next chooser and for the settings.
    if (QWidget* window = old->Canvas()) {
        const QRect place = window->geometry();
        settings_.chooser.show = window->isHidden() ? 0 : 1;
        settings_.chooser.minX = settings_.chooser.minY = settings_.chooser.maxX = settings_.chooser.maxY = -1;
        settings_.chooser.left = place.left();
        settings_.chooser.top = place.top();
        // The right edge is left plus width, so left 10 and width 200 store 210. QRect::right
        // would give 209, and the window would shrink by one each time it was stored and restored.
        settings_.chooser.right = place.left() + place.width();
        settings_.chooser.bottom = place.top() + place.height();
        settings_.chooser.valid = true;
    }
    // The selection list lets go of the diagram before it is deleted, so chooser() cannot return a
    // dead pointer.
    selection_->SetDiagram(nullptr);
    selection_->Clear();
    delete old;
}

void CBrowseTool::ShowSegmentChooser(bool show)
{
    if (!access_.IsOpen())
        return;
    // One encrypted segment is enough to do without the chooser. The message appears only when the
    // user asked for it; at opening, OpenData has already given its own.
    for (int s = 0; s < access_.SegmentCount(); ++s)
        if (access_.IsEncrypted(s)) {
            if (show)
                browseBox(browseText(browsetext::Encrypted), ui::MB_ICONERROR);
            return;
        }
    const QString master = access_.MasterPath();
    if (master.isEmpty())
        return;
    // Closing the old chooser stores its place in settings_, and the new one takes that place a
    // few lines below.
    closeChooser();
    BrowseBusyCursor(true);
    auto* made = new CSegmentChooser(this, selection_.get(), master);
    selection_->SetDiagram(made);
    BrowseBusyCursor(false);
    if (settings_.chooser.applies()) {
        made->Canvas()->setGeometry(settings_.chooser.normal());
        // A chooser that was visible when its place was stored comes up again even if the caller
        // passed false.
        show = show || settings_.chooser.show != 0;
    }
    // A new chooser knows nothing of the frames, so the marks are set from what is visible now.
    // The titles come from the lists themselves, so frameOfTitle finds a frame for each.
    for (CMultiRecordView* view : views_)
        MarkSegment(view->title(), !frameOfTitle(view->title())->isHidden());
    for (CSingleRecordView* view : singles_)
        MarkSegment(view->title(), !frameOfTitle(view->title())->isHidden());
    if (show) {
        made->Show(true, nullptr);
        made->Canvas()->raise();
    }
}

QMdiSubWindow* CBrowseTool::frameOfTitle(const QString& title) const
{
    // A view and its frame share an index; the title is compared in full, with the blank the view
    // puts in front.
    for (std::size_t i = 0; i < views_.size(); ++i)
        if (views_[i]->title() == title)
            return frames_[i];
    for (std::size_t i = 0; i < singles_.size(); ++i)
        if (singles_[i]->title() == title)
            return singleFrames_[i];
    return nullptr;
}

// Picking a name remembers it for OnSegmentsActivated and brings its frame forward if that is
// visible. A hidden frame stays hidden until the pick is activated.
void CBrowseTool::OnSegmentSelected(const QString& name)
{
    picked_.clear();
    QStringList titles;
    for (CMultiRecordView* view : views_)
        titles.append(view->title());
    for (CSingleRecordView* view : singles_)
        titles.append(view->title());
    for (const QString& title : titles)
        if (title.trimmed() == name) {
            picked_.insert(title);
            if (QMdiSubWindow* frame = frameOfTitle(title); frame && !frame->isHidden()) {
                frame->raise();
                client_->setActiveSubWindow(frame);
            }
        }
}

// Activation switches each picked frame over: a visible one is hidden, a hidden one shown and made
// active.
void CBrowseTool::OnSegmentsActivated()
{
    for (const QString& title : picked_) {
        QMdiSubWindow* frame = frameOfTitle(title);
        if (frame == nullptr)
            continue;
        if (!frame->isHidden()) {
            frame->hide();
        } else {
            frame->showNormal();
            frame->raise();
            client_->setActiveSubWindow(frame);
        }
        // hide() called directly does not pass through the frame's closeEvent, so onHidden is not
        // called and the chooser's mark has to be set here.
        MarkSegment(title, !frame->isHidden());
    }
}

void CBrowseTool::MarkSegment(const QString& title, bool shown)
{
    CSegmentChooser* diagram = chooser();
    // Frames can be hidden while no chooser exists, with encrypted data for instance; the mark is
    // then simply not kept, as a later chooser reads the visibility itself.
    if (diagram == nullptr)
        return;
    if (shown)
        diagram->MarkSegment(title.trimmed());
    else
        diagram->UnmarkSegment(title.trimmed());
}

// Cancelling changes neither the settings nor the views. On acceptance the open views take the
// font at once, and later ones take it from settings_.
bool CBrowseTool::RunFontDialog()
{
    ui::FontChoice choice = settings_.FontChoice();
    if (!ui::CFontDialog::ChooseFont(choice, this))
        return false;
    settings_.TakeFontChoice(choice);
    const QFont font = settings_.GridFont();
    for (CMultiRecordView* view : views_)
        view->SetGridFont(font, settings_.textColour);
    for (CSingleRecordView* view : singles_)
        view->SetGridFont(font, settings_.textColour);
    return true;
}

void CBrowseTool::placeFrame(QMdiSubWindow* frame, const QString& title, shell::CTable* table, int segment, bool root)
{
    BrowsePlacement placement;
    int layoutValue = 0;
    // A place saved in the layout wins and also decides whether the frame shows. Without one the
    // frame waits in unplaced_ for placeDefaults, and for now only root segments are visible.
    if (layout_.ReadGridPlacement(title, placement, layoutValue)) {
        frame->setGeometry(placement.normal());
        if (table)
            table->SetLayoutValue(layoutValue);
        if (placement.show == 0)
            frame->hide();
        else
            frame->show();
        return;
    }
    unplaced_.emplace_back(frame, segment);
    if (root)
        frame->show();
    else
        frame->hide();
}

void CBrowseTool::placeDefaults()
{
    if (client_ == nullptr || unplaced_.empty())
        return;
    // The client area has no size of its own until the browser's window lays it out.
    if (QLayout* own = QWidget::layout())
        own->activate();
    // A client still smaller than 60 either way has not been laid out usefully, so the window's
    // own size is used instead.
    QSize client = client_->contentsRect().size();
    if (client.width() < 60 || client.height() < 60)
        client = size();
    // The sole frame fills the client. The count covers all frames, so one unplaced frame beside
    // others with saved places is not spread over them.
    if (frames_.size() + singleFrames_.size() == 1) {
        unplaced_.front().first->setGeometry(QRect(QPoint(0, 0), client));
    } else {
        const QStyle* look = client_->style();
        const int step = look->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, client_) +
                         look->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, client_);
        // Frames step down by a title bar and a border, so the titles above stay readable. With a
        // step of 25 and a client of 900 by 600, segment 2 goes to 50, 50 with a size of 600 by
        // 400. The segment number is used, so a skipped segment leaves a gap.
        for (const auto& [frame, segment] : unplaced_)
            frame->setGeometry(segment * step, segment * step, client.width() * 2 / 3, client.height() * 2 / 3);
    }
    unplaced_.clear();
}

// Forgets the views without deleting them: they belong to client_, which the caller deletes or
// leaves to the window. A second call finds the data closed and the lists empty, so Exit and the
// destructor can both come here.
void CBrowseTool::CloseData()
{
    closeChooser();
    picked_.clear();
    if (access_.IsOpen()) {
        const int status = access_.Close();
        if (status != 0)
            browseBox(access_.StatusText(), ui::MB_ICONERROR);
    }
    active_ = nullptr;
    activeSingle_ = nullptr;
    views_.clear();
    frames_.clear();
    singles_.clear();
    singleFrames_.clear();
    unplaced_.clear();
}

void CBrowseTool::Close()
{
    Exit();
}

bool CBrowseTool::Exit()
{
    if (exiting_)
        return true;
    CanClose();
    // The owner can refuse, and the browser then stays open with its data. By this time an edited
    // record may already have been saved, but the layout has not been written.
    if (owner() != nullptr && !owner()->ToolClosing(this))
        return false;
    if (!layout_.fileName.isEmpty())
        SaveLayout();
    CloseData();
    OnMDIActivate(false);
    // Set before close(), because that call raises closeEvent, which would otherwise start Exit
    // again.
    exiting_ = true;
    close();
    deleteLater();
    return true;
}

void CBrowseTool::closeEvent(QCloseEvent* event)
{
    // The close box asks as Exit does.
    if (!exiting_ && !Exit()) {
        event->ignore();
        return;
    }
    CSavedPosMDIChild::closeEvent(event);
}

void CBrowseTool::Activate()
{
    if (mdiArea())
        mdiArea()->setActiveSubWindow(this);
}

// The answer is true even when the user says No or the write fails, so this saves what it can and
// does not hold up closing. Must run before CloseData, which clears the active views.
bool CBrowseTool::CanClose()
{
    // A record being edited is saved (with the user's yes) before the browser goes.
    if (active_ && active_->isDirty())
        active_->SaveRecord();
    if (activeSingle_ && activeSingle_->isDirty() && activeSingle_->ValidateRecord())
        activeSingle_->SaveRecord();
    return true;
}

void CBrowseTool::SetActiveSingle(CSingleRecordView* view)
{
    if (activeSingle_ == view)
        return;
    CSingleRecordView* previous = activeSingle_;
    // The new view is entered before the old one is saved. The save question moves the focus
    // about, and a focus event for the new view then returns at the test above instead of asking
    // again.
    activeSingle_ = view;
    // Another view taken: the record edited in the one left is saved, with the user's yes.
    if (previous && previous->isDirty() && previous->ValidateRecord())
        previous->SaveRecord();
}

CSingleRecordView* CBrowseTool::singleView(const QString& segmentName) const
{
    for (CSingleRecordView* v : singles_)
        if (v->title() == QStringLiteral(" ") + segmentName)
            return v;
    return nullptr;
}

QMdiSubWindow* CBrowseTool::frameOf(const CSingleRecordView* view) const
{
    for (std::size_t i = 0; i < singles_.size(); ++i)
        if (singles_[i] == view)
            return singleFrames_[i];
    return nullptr;
}

void CBrowseTool::SetActiveView(CMultiRecordView* view)
{
    if (active_ == view)
        return;
    CMultiRecordView* previous = active_;
    active_ = view;
    if (previous && previous->isDirty()) {
        std::int32_t record = 0;
        int column = 0;
        // The grid is asked which cell is being edited, since that cell must pass its check before
        // the record is saved. A value that fails leaves the record unsaved while the other view
        // stays active.
        previous->GetCurCell(record, column);
        if (previous->ValidateCell(column))
            previous->SaveRecord();
    }
}

CMultiRecordView* CBrowseTool::view(const QString& segmentName) const
{
    for (CMultiRecordView* v : views_)
        if (v->title() == QStringLiteral(" ") + segmentName)
            return v;
    return nullptr;
}

QMdiSubWindow* CBrowseTool::frameOf(const CMultiRecordView* view) const
{
    for (std::size_t i = 0; i < views_.size(); ++i)
        if (views_[i] == view)
            return frames_[i];
    return nullptr;
}

// Describes all frames, grids first and then single views, for the layout file. It needs the
// frames alive, so SaveLayout has to come before CloseData.
std::vector<BrowseGridLine> CBrowseTool::gridLines() const
{
    std::vector<BrowseGridLine> lines;
    for (std::size_t i = 0; i < views_.size(); ++i) {
        BrowseGridLine line;
        line.title = views_[i]->title();
        const QRect place = frames_[i]->geometry();
        // 3 stands for a maximised frame and 1 for any other. A hidden frame is told by the hidden
        // flag instead, so its place is still recorded.
        line.placement.show = frames_[i]->isMaximized() ? 3 : 1;
        line.placement.minX = line.placement.minY = line.placement.maxX = line.placement.maxY = -1;
        line.placement.left = place.left();
        line.placement.top = place.top();
        line.placement.right = place.left() + place.width();
        line.placement.bottom = place.top() + place.height();
        line.hidden = frames_[i]->isHidden();
        // A grid without a layout value of its own is written with 0.
        std::int32_t value = 0;
        if (views_[i]->HasLayoutValue())
            views_[i]->GetLayoutValue(&value);
        line.layoutValue = value;
        lines.push_back(line);
    }
    for (std::size_t i = 0; i < singles_.size(); ++i) {
        BrowseGridLine line;
        line.title = singles_[i]->title();
        const QRect place = singleFrames_[i]->geometry();
        line.placement.show = singleFrames_[i]->isMaximized() ? 3 : 1;
        line.placement.minX = line.placement.minY = line.placement.maxX = line.placement.maxY = -1;
        line.placement.left = place.left();
        line.placement.top = place.top();
        line.placement.right = place.left() + place.width();
        line.placement.bottom = place.top() + place.height();
        line.hidden = singleFrames_[i]->isHidden();
        lines.push_back(line);
    }
    return lines;
}

bool CBrowseTool::SaveLayout()
{
    return layout_.Save(gridLines());
}

bool CBrowseTool::SaveLayoutAs(const QString& fileName, const QString& description)
{
    if (fileName.isEmpty())
        return false;
    // The suffix is compared without regard to case, so orders.brw is kept as it is.
    // data.v1/orders.txt becomes data.v1/orders.BRW, and a.b.txt becomes a.b.BRW because only the
    // last suffix goes.
    QString name = fileName;
    // Only the name's own extension is replaced; dots in the folders stay.
    const QFileInfo info(name);
    if (info.suffix().compare(QStringLiteral("BRW"), Qt::CaseInsensitive) != 0)
        name = info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral(".BRW");
    // The name stays in the layout even if the write below fails, and from then on Save and
    // leaving the browser use it.
    layout_.fileName = name;
    layout_.description = description;
    return SaveLayout();
}

bool CBrowseTool::RunSaveDialog()
{
    CBrowseSaveDlg dialog(*this, application_, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return SaveLayoutAs(dialog.fileName(), dialog.description());
}

bool CBrowseTool::RunFilterDialog()
{
    CBrowseFilterDlg dialog(*this, this);
    return dialog.exec() == QDialog::Accepted;
}

bool CBrowseTool::RunNew()
{
    // The data shown stays until another is chosen.
    CBrowseOpenDlg dialog(application_);
    if (dialog.DoModal() != 1)
        return false;
    // The old data is left in the same order as by Close: record, layout, data, widget. Only then
    // is layout_ reset and filled from the dialog, or the old layout would be saved with the new
    // names.
    CanClose();
    if (!layout_.fileName.isEmpty())
        SaveLayout();
    CloseData();
    delete widget();
    client_ = nullptr;
    layout_.Reset();
    layout_.SetFiles(MasterNameOf(dialog.GetResult()), dialog.layoutFile());
    layout_.multiRecordViewer = dialog.multiple() ? 1 : 0;
    layout_.readOnly = dialog.readOnly() ? 1 : 0;
    // If the new data does not open, the window stays empty and New can be tried again.
    if (!OpenData())
        return false;
    setWidget(client_);
    placeDefaults();
    setWindowTitle(QStringLiteral("Data Browser - %1").arg(layout_.master));
    // The menu in place still lists the fields of the former grid, so it is built again. An
    // inactive browser leaves this to its next activation.
    if (mdiActive_ && shell::shellFrame() && shell::shellFrame()->mdiArea() == mdiArea())
        shell::shellFrame()->SetToolMenu(BuildMenu(), kWindowPopup);
    return true;
}

bool CBrowseTool::SetFilterLines(const QStringList& lines)
{
    QString error;
    // The access object judges the lines first. If it refuses them, layout_.filters and the
    // records shown stay as they were.
    if (!access_.SetFilters(lines, &error)) {
        ui::messageBox(error, ui::MB_OK | ui::MB_ICONEXCLAMATION, browseText(browsetext::FilterCaption));
        return false;
    }
    layout_.filters = lines;
    // Only root views are reloaded; the records below follow from the root's current record. A
    // grid is moved to its first cell when it has records, and a single view passes the change on
    // through RefreshChildren.
    for (CMultiRecordView* view : views_)
        if (view->isRoot()) {
            view->Reload();
            if (view->GetRecordCount() > 0)
                view->MoveTo(0, 0);
        }
    for (CSingleRecordView* view : singles_)
        if (view->isRoot()) {
            view->Reload();
            view->RefreshChildren();
        }
    return true;
}

// The first view holding a field of exactly this name does the search, grids before single views.
// The same name in a later segment is not reached, and an unknown name gives false.
bool CBrowseTool::FindInViews(const QString& field, const QString& value, bool first)
{
    if (!access_.IsOpen()) {
        browseBox(browseText(browsetext::NoData), ui::MB_ICONEXCLAMATION);
        return false;
    }
    for (CMultiRecordView* v : views_)
        for (int f = v->firstField(); f <= access_.Segment(v->segment()).lastField; ++f)
            if (field == QString::fromLatin1(access_.Field(f).name))
                return v->Find(field, value, first);
    for (CSingleRecordView* v : singles_)
        for (int f = v->firstField(); f <= access_.Segment(v->segment()).lastField; ++f)
            if (field == QString::fromLatin1(access_.Field(f).name))
                return v->Find(field, value, first);
    return false;
}

// Puts the grid that holds the field back on its first record. Single views are left out, as their
// Find does not search.
void CBrowseTool::RestartFind(const QString& field)
{
    for (CMultiRecordView* v : views_)
        for (int f = v->firstField(); f <= access_.Segment(v->segment()).lastField; ++f)
            if (field == QString::fromLatin1(access_.Field(f).name)) {
                if (v->GetRecordCount() > 0)
                    v->MoveTo(0, 0);
                return;
            }
}

shell::CShellObject* MakeDataBrowser(const shell::ToolArguments& arguments)
{
    // The object comes back unopened, and Open has to be called on it. No area is passed, so Open
    // uses the shell's.
    return new CBrowseTool(arguments.lines, arguments.owner, arguments.applicationName);
}

}  // namespace zolva::datatools
