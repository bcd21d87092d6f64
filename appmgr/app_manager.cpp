/*
 * Shows the applications of the application folder as large icons or as a table, and turns
 * commands, keys, clicks and verbs into opening, running, editing, archiving and sorting them. The
 * shared state is elements_: an entry's label is the path of its file, and its data points to a
 * record that holds the viewer while one is open. Commands first settle on an index, through the
 * selection or a pick list, and then act on that entry. RebuildView makes new shapes for all
 * entries, and sorting reorders them, so neither an index nor a link should be kept across such
 * calls. What viewers report on closing comes back through OnViewerClosed, which frees the entry
 * to be opened again.
 */
#include "appmgr/app_manager.h"
#include "appmgr/appmgr_ids.h"

#include "appmgr/app_editor_dialog.h"
#include "appmgr/app_manager_strings.h"
#include "appmgr/appmgr_tools.h"
#include "canvas/dib.h"
#include "canvas/vis_bitmap.h"
#include "canvas/vis_element.h"
#include "canvas/vis_fonts.h"
#include "canvas/vis_shapes.h"
#include "appmgr/viewer_frame.h"
#include "appmgr/viewer_frames.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_codes.h"
#include "shell/comment_view.h"
#include "shell/common_dialogs.h"
#include "shell/info_window.h"
#include "shell/frame_services.h"
#include "shell/shell_ids.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"
#include "shell/text_file.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QStyle>

#include <algorithm>
#include <vector>

namespace zolva::appmgr {

using shell::shellText;
using zolva::engineif::CDOSFINDFILE;
using zolva::engineif::CZOLAPP;
using zolva::engineif::CZOLVA;
namespace ui = zolva::ui;
using namespace appmanager;

namespace {

// Set by the constructor and cleared by the destructor of the same object, so appManager() gives
// null outside a manager's lifetime.
CAppManager* theManager = nullptr;

// The factory is created on first use, so it can be set before any manager exists. Until then it
// is empty, which OpenEntry tests.
AppViewerFactory& viewerFactory()
{
    static AppViewerFactory factory;
    return factory;
}

using zolva::ui::VK_DELETE;
using zolva::ui::VK_DOWN;
using zolva::ui::VK_LEFT;
using zolva::ui::VK_RETURN;
using zolva::ui::VK_RIGHT;
using zolva::ui::VK_UP;

// The file name of a path without folder and extension (up to its first ".").
QString bareName(const QString& path)
{
    // Everything after the first dot goes: "/apps/PAY.V2.QSN" gives "PAY". A name without a dot is
    // returned whole.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(u'.');
    return dot >= 0 ? name.left(dot) : name;
}

// Labels compared as the sort compares them: ASCII letters folded to lower case.
int compareFolded(const QString& a, const QString& b)
{
    // "Pay" against "PAYROLL" is equal over three characters, so the lengths decide and the
    // shorter comes first.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        // Only A to Z are folded, by adding 32. Other letters compare by their code, whatever the
        // user's language.
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y + 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

shell::CShellSettings* settings()
{
    // May be null, as may the shell services and the frame. The helpers below test for that, so
    // the manager also works without them.
    return shell::shellSettings();
}

bool adhocView()
{
    // Without settings the answer is false, which means the application view.
    return settings() != nullptr && settings()->GetAdhocView() != 0;
}

bool hasWorkbenchWork()
{
    return shell::shellServices() != nullptr && shell::shellServices()->HasWorkbenchWork();
}

void setStatus(const QString& text)
{
    if (shell::shellServices() != nullptr)
        shell::shellServices()->SetStatusText(text);
}

void setHelpId()
{
    if (shell::CFrameServices* frame = shell::shellFrame())
        frame->SetHelpId(0, 0);
}

void endHelpId()
{
    if (shell::CFrameServices* frame = shell::shellFrame())
        frame->EndHelpId();
}

QImage loadBitmap(unsigned id)
{
    const canvas::CVisBitmapElement loaded(id, QPoint(0, 0), QSize(0, 0), canvas::SRCCOPY);
    // The image is copied out because the element that loaded it ends with this function. A bitmap
    // that cannot be loaded gives a null image.
    return loaded.GetBitmap() != nullptr ? *loaded.GetBitmap() : QImage();
}

bool clipboardHasEntries()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasFormat(QString::fromLatin1(kAppManagerClipboardFormat));
}

}  // namespace

CAppViewerHooks::~CAppViewerHooks() = default;

QRect CAppManager::FirstRect() const
{
    // A null rectangle tells the callers that there is nothing to lay out in.
    if (area_ == nullptr)
        return {};
    // The main window may not be shown yet: its client area is laid out at its size now.
    if (QLayout* layout = area_->window()->layout()) {
        // The layout is marked stale and carried out at once; otherwise the sizes read below could
        // still be those from before the last resize.
        layout->invalidate();
        layout->activate();
    }
    const QSize client = area_->isVisible() ? area_->viewport()->size() : area_->contentsRect().size();
    // A strip of this height stays free under the frame, for the minimised windows along the
    // bottom.
    const int iconSpacing = QApplication::style()->pixelMetric(QStyle::PM_IconViewIconSize) + 32;
    // A quarter of the width and the height less the strip, each at least 120. A client area of
    // 1200 by 800 with a strip of 64 gives 300 by 736.
    return QRect(0, 0, std::max(client.width() / 4, 120), std::max(client.height() - iconSpacing, 120));
}

void CAppManager::FitFirstRect()
{
    const QRect rect = FirstRect();  // lays the main window out at its new size first
    FitViewerRects();
    // A null firstRect_ means that the frame no longer follows the main window, because it was
    // placed by the user or from a saved placement.
    if (!frame_ || firstRect_.isNull())
        return;
    const bool minimized = frame_->isMinimized();
    // A maximised frame, or one that is not where it was last put, has been moved by the user.
    // Following ends here for good, as firstRect_ is not set again. A minimised frame is exempt,
    // since its geometry is not the one it restores to.
    if (frame_->isMaximized() || (!minimized && frame_->geometry() != firstRect_)) {
        firstRect_ = QRect();  // the user placed it
        return;
    }
    if (rect == firstRect_)
        return;
    // Stored before the frame is moved, so the next call compares the geometry with the rectangle
    // set here.
    firstRect_ = rect;
    // A minimised frame (a viewer reopened at start-up) takes the rectangle it restores to.
    if (minimized)
        frame_->showNormal();
    // Set while the frame is in its normal state, so that it becomes the rectangle to restore to;
    // a frame that was minimised is then minimised again.
    frame_->setGeometry(rect);
    if (minimized)
        frame_->ShowMinimized();
}

void CAppManager::FitViewerRects()
{
    // All viewer frames are offered the same rectangle. Entries without a viewer fall out at the
    // first cast, because a dynamic_cast of null gives null.
    const QRect rect = FirstViewerRect(area_);
    for (int i = 0; i < elements_.GetSize(); ++i)
        if (auto* hooks = dynamic_cast<CAppViewerHooks*>(ViewerOf(i)))
            if (auto* viewerFrame = qobject_cast<CAppViewerFrame*>(hooks->ViewerFrame()))
                viewerFrame->FitFirstRect(rect);
}

void SetAppViewerFactory(AppViewerFactory factory)
{
    viewerFactory() = std::move(factory);
}

CAppManager* appManager()
{
    return theManager;
}

// ---- CAppManagerLink

CAppManagerLink::CAppManagerLink(canvas::CVisShape* icon, canvas::CVisShape* text, int attachmentType)
    : canvas::CVisSelectableLink(icon, text, QPoint(90, 90), attachmentType)
{
}

void CAppManagerLink::Draw(QPainter* dc) const
{
    // Unselected entries are drawn by the base class alone; what follows adds the highlight behind
    // the text.
    if (!IsSelected()) {
        canvas::CVisLinkElement::Draw(dc);
        return;
    }
    const QPalette palette = QApplication::palette();
    dc->save();
    // The brush serves the rectangle and the pen, set afterwards, the text. The rectangle is one
    // pixel smaller each way because drawRect's outline adds a pixel in width and height.
    dc->setBrush(palette.color(QPalette::Active, QPalette::Highlight));
    if (const canvas::CVisShape* text = GetSecondShape())
        dc->drawRect(text->GetRect().adjusted(0, 0, -1, -1));
    dc->setPen(palette.color(QPalette::Active, QPalette::HighlightedText));
    canvas::CVisLinkElement::Draw(dc);
    dc->restore();
}

// ---- CAppManager: construction and the application list

CAppManager::CAppManager(QMdiArea* area) : area_(area)
{
    // Comes first, since the messages of LoadApplicationList and the caption of the frame use
    // these texts.
    RegisterAppManagerStrings();
    theManager = this;
    SetHelpContext(HelpContext);
    tabStops_[0] = 5;

    // Without settings the list starts as icons. A font size of 0 or less, from the settings or
    // because none were read, becomes 14.
    if (const shell::CShellSettings* s = settings()) {
        fontFace_ = s->GetFontName();
        fontSize_ = s->GetFontSize();
        fontAttributes_ = static_cast<unsigned>(s->GetFontAttrib());
        if (s->GetIconic() != 0)
            flags_ |= Iconic;
    } else {
        flags_ |= Iconic;
    }
    if (fontSize_ <= 0)
        fontSize_ = 14;
    // Sorting itself is not switched on here. The two flags only say how it will go once the user
    // asks for it; until then the entries stand in the order in which the folder listing gave
    // them.
    flags_ |= ByName | Ascending;

    // Loaded before the list, because entries hold pointers to these member images.
    largeClosed_ = loadBitmap(LargeClosed);
    largeOpen_ = loadBitmap(LargeOpen);
    smallClosed_ = loadBitmap(SmallClosed);
    smallOpen_ = loadBitmap(SmallOpen);

    // Runs before there is a frame, so LoadApplicationList and the methods it calls must test
    // frame_ before they use it.
    LoadApplicationList();

    const bool iconic = (flags_ & Iconic) != 0;
    // The row gap is 10 for icons and 1 for the table, the same values that BuildIconic and
    // BuildTabular set.
    frame_ = std::make_unique<CAppManagerFrame>(this, &elements_, 1, iconic ? 10 : 1, 10);
    const QRect rect = FirstRect();
    QRect saved;
    const bool placed = frame_->RestorePlacement(saved) != 0;
    frame_->Create(shellText(appmgr::str::ApplicationManager), area_, 20481, rect);
    // The frame follows the main window only if no saved placement was restored and it really took
    // the rectangle offered; otherwise firstRect_ stays null.
    if (!placed && !rect.isNull() && frame_->geometry() == rect)
        firstRect_ = rect;
    frame_->Relayout();
    if (elements_.GetSize() > 0)
        Select(0, true);
    frame_->showNormal();
    UpdateEditMenu();

    // A viewer (or another program) that writes an application replaces its file in the folder:
    // the table's date, time and size columns follow, a moment after the last write.
    folderWatch_ = std::make_unique<QFileSystemWatcher>(QStringList{zolva::engineif::GETQSNPATH()});
    // Each change in the folder starts the timer afresh, so a burst of writes ends in one refresh,
    // 200 milliseconds after the last of them.
    rowRefresh_.setSingleShot(true);
    rowRefresh_.setInterval(200);
    QObject::connect(&rowRefresh_, &QTimer::timeout, [this] { RefreshTabularRows(); });
    // The timer is the connection's context, so the connection ends with it.
    QObject::connect(folderWatch_.get(), &QFileSystemWatcher::directoryChanged, &rowRefresh_,
                     [this] { rowRefresh_.start(); });
}

CAppManager::~CAppManager()
{
    // Asked before the viewers close, because GetCurrentAppName gives a name only while that
    // application's viewer is open.
    QString name = GetCurrentAppName();
    if (!name.isEmpty())
        name = bareName(name);
    if (shell::CShellSettings* s = settings())
        s->SetLastApplication(name);

    // The entries and the frame must still exist here: a closing viewer is reported to
    // OnViewerClosed, which uses both.
    for (int i = 0; i < elements_.GetSize(); ++i) {
        if (shell::CShellObject* viewer = ViewerOf(i))
            viewer->Close();
    }
    shell::CloseCommentView();

    // From the end, so that the remaining indexes stay valid. RemoveEntryAt is needed for each, as
    // it also frees the data behind the entry.
    for (int i = elements_.GetSize() - 1; i >= 0; --i)
        RemoveEntryAt(i);
    // The frame was given the address of elements_, so it goes while that array still exists.
    frame_.reset();
    if (theManager == this)
        theManager = nullptr;
}

void CAppManager::SetBitmaps(bool large)
{
    // Only sets which images later calls take; entries already made keep theirs until they get a
    // new icon or shape.
    closedBitmap_ = large ? &largeClosed_ : &smallClosed_;
    openBitmap_ = large ? &largeOpen_ : &smallOpen_;
}

canvas::CLabelElement* CAppManager::MakeEntry(const QString& label, const QString& text, const QString& description)
{
    // The position is a placeholder that the layout replaces. An entry starts with the closed
    // picture.
    auto* icon = new canvas::CVisBitmapElement(const_cast<QImage*>(closedBitmap_), false, QPoint(90, 90), QSize(0, 0),
                                               canvas::SRCCOPY);
    auto* name =
        new canvas::CVisTextElement(text, QPoint(90, 90), fontSize_, fontFace_, fontAttributes_, canvas::SRCCOPY);
    auto* element =
        new canvas::CLabelElement(new CAppManagerLink(icon, name, canvas::vislink::BelowCentred), label, description);
    // The entry carries its data as an integer, so nothing deletes it automatically. It belongs to
    // the manager, and an entry must leave the list through RemoveEntryAt.
    element->SetData(reinterpret_cast<std::uintptr_t>(new CAppEntryData));
    return element;
}

void CAppManager::LoadApplicationList()
{
    // Entries are made as large icons whatever the style; for the table, BuildTabular at the end
    // replaces their shapes.
    SetBitmaps(true);
    const QString folder = zolva::engineif::GETQSNPATH();
    if (frame_) {
        frame_->SetRowGap(10);
        frame_->SetColumnGap(10);
    }
    rowGap_ = 10;
    columnGap_ = 10;

    // The default application must exist, and be readable.
    QString found;
    zolva::engineif::FINDFILE(QStringLiteral("SESSION.QSN"), found, folder);
    const QString path = folder + QStringLiteral("SESSION.QSN");
    // A missing file is created. One that cannot be opened or parsed is renamed and a new one
    // written; if the renaming fails, the user is told and the old file stays where it is.
    if (found.isEmpty()) {
        CZOLAPP().NEWSAVE(path);
    } else {
        QFile file(found);
        QString error;
        if (!file.open(QIODevice::ReadOnly)) {
            error = file.errorString();
        } else {
            const QByteArray bytes = file.readAll();
            const auto parsed = zolva::engineif::parseApplicationFile(
                zolva::engineif::applicationFileText(std::string_view(bytes.constData(), bytes.size())));
            if (!parsed.content)
                error = parsed.error;
        }
        // Closed before the renaming below, as Windows refuses to rename a file that is open.
        file.close();
        if (!error.isEmpty()) {
            // Kept aside rather than deleted, so that nothing the user had is lost.
            QString aside = found + QStringLiteral(".damaged");
            // Looks for a free name, so an earlier copy is not overwritten: first ".damaged", then
            // ".damaged1", ".damaged2" and so on.
            for (int n = 1; QFileInfo::exists(aside); ++n)
                aside = found + QStringLiteral(".damaged%1").arg(n);
            if (QFile::rename(found, aside)) {
                ui::messageBox(shellText(str_app::SessionKeptAside)
                                   .arg(QDir::toNativeSeparators(found), error, QDir::toNativeSeparators(aside)),
                               ui::MB_OK | ui::MB_ICONEXCLAMATION, shellText(appmgr::str::ApplicationManager));
                CZOLAPP().NEWSAVE(path);
            } else {
                ui::messageBox(shellText(str_app::SessionUnreadable).arg(QDir::toNativeSeparators(found), error),
                               ui::MB_OK | ui::MB_ICONEXCLAMATION, shellText(appmgr::str::ApplicationManager));
            }
        }
    }

    CDOSFINDFILE list(QStringLiteral("*.qsn"), folder);
    const int count = list.COUNT();
    // The array is emptied and then sized for the number of files counted.
    elements_.SetSize(0);
    elements_.SetSize(count);
    int filled = 0;
    // Ends at the empty name that closes the listing, or when the places are used up, so it cannot
    // write past the array even if NEXT gives more names than COUNT said.
    for (QString name = list.NEXT(); !name.isEmpty() && filled < count; name = list.NEXT()) {
        elements_[filled++] =
            MakeEntry(list.FQNAME(name), bareName(name), name + QStringLiteral("\n") + list.FILETIME(name));
    }
    // Cuts off places left unfilled, which would otherwise stay in the list without an entry.
    elements_.SetSize(filled);
    if (filled > 0)
        Select(0, true);
    if ((flags_ & Iconic) == 0)
        BuildTabular();
}

// ---- entries

canvas::CLabelElement* CAppManager::Entry(int index) const
{
    // Index -1 is allowed and gives null, so the result of a failed search can be passed on
    // directly.
    if (index < 0 || index >= elements_.GetSize())
        return nullptr;
    return dynamic_cast<canvas::CLabelElement*>(elements_.GetAt(index));
}

CAppManagerLink* CAppManager::Link(int index) const
{
    const canvas::CLabelElement* entry = Entry(index);
    // Null when the index is out of range or the entry's shape is not a CAppManagerLink. The
    // pointer is good only until the next rebuild, which gives the entry a new shape.
    return entry != nullptr ? dynamic_cast<CAppManagerLink*>(entry->GetShape()) : nullptr;
}

shell::CShellObject* CAppManager::ViewerOf(int index) const
{
    const canvas::CLabelElement* entry = Entry(index);
    // An entry without data counts as one without a viewer.
    if (entry == nullptr || entry->GetData() == 0)
        return nullptr;
    return reinterpret_cast<const CAppEntryData*>(entry->GetData())->viewer;
}

void CAppManager::FocusManager()
{
    if (frame_ == nullptr)
        return;
    // The frame is made the active window before its canvas takes the focus.
    if (QMdiArea* area = frame_->mdiArea())
        area->setActiveSubWindow(frame_.get());
    frame_->canvasView()->setFocus();
}

void CAppManager::ShowManager()
{
    if (frame_ == nullptr)
        return;
    // Only a minimised frame is brought back to normal size; show() leaves a maximised one
    // maximised.
    if (frame_->isMinimized())
        frame_->showNormal();
    else
        frame_->show();
    // Activated while still marked hidden: the frame minimises normally from now on.
    if (QMdiArea* area = frame_->mdiArea())
        area->setActiveSubWindow(frame_.get());
    frame_->SetHidden(false);
    frame_->canvasView()->setFocus();
}

void CAppManager::MakeWayForViewer(bool hide)
{
    if (frame_ == nullptr)
        return;
    if (hide) {
        // A hidden frame is flagged as such, so that OnViewerClosed can bring it back when the
        // last viewer goes, and ShowManager when it is asked for.
        frame_->hide();
        frame_->SetHidden(true);
    } else {
        frame_->ShowMinimized();
    }
}

int CAppManager::OpenViewerCount() const
{
    int count = 0;
    for (int i = 0; i < elements_.GetSize(); ++i)
        if (ViewerOf(i) != nullptr)
            ++count;
    return count;
}

bool CAppManager::IsSelected(int index) const
{
    const CAppManagerLink* link = Link(index);
    return link != nullptr && link->IsSelected();
}

void CAppManager::Select(int index, bool selected)
{
    // Changes this one entry and repaints it. Other selections and the Edit menu are left to the
    // caller.
    if (CAppManagerLink* link = Link(index)) {
        if (selected)
            link->Select();
        else
            link->Deselect();
        InvalidateEntry(index);
    }
}

// The lowest index wins when several entries are selected; -1 means none.
int CAppManager::FirstSelected() const
{
    for (int i = 0; i < elements_.GetSize(); ++i)
        if (IsSelected(i))
            return i;
    return -1;
}

QString CAppManager::EntryName(int index) const
{
    const canvas::CLabelElement* entry = Entry(index);
    return entry != nullptr ? bareName(entry->label) : QString();
}

void CAppManager::InvalidateEntry(int index)
{
    // The link's rectangle is in unzoomed units, so it is scaled to what the canvas shows before
    // that part is repainted.
    if (frame_ && Link(index) != nullptr)
        frame_->canvasView()->viewport()->update(frame_->zoom().ScaleRect(Link(index)->GetRect()));
}

void CAppManager::SetEntryIcon(int index, bool open)
{
    CAppManagerLink* link = Link(index);
    if (link == nullptr)
        return;
    const QImage* bitmap = open ? openBitmap_ : closedBitmap_;
    // Only the picture is exchanged. The link stays, and with it the text and the selection.
    link->SetFirstShape(
        new canvas::CVisBitmapElement(const_cast<QImage*>(bitmap), false, QPoint(0, 0), QSize(0, 0), canvas::SRCCOPY));
    InvalidateEntry(index);
}

void CAppManager::RemoveEntryAt(int index)
{
    canvas::CLabelElement* entry = Entry(index);
    if (entry != nullptr && entry->GetData() != 0) {
        // Freed before the element, because the element holds the only pointer to it. The viewer
        // itself is not closed here: the callers close it first or leave out entries that have
        // one.
        delete reinterpret_cast<CAppEntryData*>(entry->GetData());
        entry->SetData(0);
    }
    elements_.RemoveAndDeleteAt(index, 1);
}

void CAppManager::Relayout()
{
    if (!frame_)
        return;
    frame_->Relayout();
    frame_->canvasView()->viewport()->update();
}

QWidget* CAppManager::frameWindow() const
{
    return frame_.get();
}

void CAppManager::Beep()
{
    ++beeps_;
    QApplication::beep();
}

// ---- picking, opening, running, new, properties

int CAppManager::PickApplication(int messageId, int captionId, bool acceptSelection, int& index)
{
    // With an empty list there is nothing to choose, so the user is told and the result is 0, as
    // after a cancel.
    if (elements_.GetSize() == 0) {
        setHelpId();
        ui::messageBox(shellText(appmgr::str::NoApplications), ui::MB_OK,
                       shellText(appmgr::str::ApplicationManagerCaption));
        endHelpId();
        return 0;
    }
    index = FirstSelected();
    // With acceptSelection the first selected entry is taken without a question. Otherwise it is
    // only the entry that the dialog starts with.
    if (acceptSelection && index >= 0)
        return 1;
    // One name goes in for every entry, in list order, so the position chosen in the dialog is
    // also the index in elements_.
    QStringList names;
    for (int i = 0; i < elements_.GetSize(); ++i)
        names << EntryName(i);
    int chosen = index >= 0 ? index : shell::dlg::PickCancelled;
    shell::CListPickDialog dialog(shell::dlg::ListPickTemplate, frameWindow(), &names, &chosen,
                                  messageId != 0 ? shellText(messageId) : QString(),
                                  captionId != 0 ? shellText(captionId) : QString());
    // The range is checked even after OK, as chosen may still hold the value for no choice. index
    // is then left at the first selected entry, or -1.
    if (dialog.DoModal() == ui::IDCANCEL || chosen < 0 || chosen >= names.size())
        return 0;
    index = chosen;
    return 1;
}

void CAppManager::OpenEntry(int index)
{
    canvas::CLabelElement* entry = Entry(index);
    if (entry == nullptr)
        return;
    // An application has one viewer at most; opening it again only brings that one forward.
    if (shell::CShellObject* viewer = ViewerOf(index)) {
        viewer->Activate();
        return;
    }
    // Without a factory nothing can be opened. The user is told, except during ReopenApplication,
    // which sets quietOpen_.
    if (!viewerFactory()) {
        if (quietOpen_)
            return;
        ui::messageBox(shellText(str_app::ViewerMissing).arg(EntryName(index)), ui::MB_OK | ui::MB_ICONINFORMATION,
                       shellText(appmgr::str::OpenApplication));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetEntryIcon(index, true);
    // Copied before the factory runs, because the entry it comes from may be replaced or gone
    // afterwards.
    const QString label = entry->label;
    shell::CShellObject* viewer = viewerFactory()(label, this);
    // Restored straight after the factory, so that the message further down does not appear under
    // the hourglass.
    QApplication::restoreOverrideCursor();
    // The viewer may have changed the list while it opened: find the entry again.
    index = -1;
    // The label is the key, as a path stays the same when entries are sorted or added.
    for (int i = 0; i < elements_.GetSize(); ++i)
        if (Entry(i) != nullptr && Entry(i)->label == label)
            index = i;
    if (index < 0)
        return;
    // The factory gave no viewer, so the open picture set before the call is taken back.
    if (viewer == nullptr) {
        SetEntryIcon(index, false);
        return;
    }
    // From here on the entry counts as open: Cut passes over it and Delete refuses it.
    reinterpret_cast<CAppEntryData*>(Entry(index)->GetData())->viewer = viewer;
    if (auto* hooks = dynamic_cast<CAppViewerHooks*>(viewer); hooks != nullptr && hooks->ViewerFrame())
        hooks->ViewerFrame()->setFocus();
    const QFileInfo info(label);
    // A file that does not exist is not reported as read-only.
    if (info.exists() && !info.isWritable()) {
        setHelpId();
        ui::messageBox(shellText(str_app::ReadOnlyApplication), ui::MB_OK, shellText(shell::str::WorkbenchCaption));
        endHelpId();
    }
}

void CAppManager::RunEntry(int index, bool askArguments)
{
    const canvas::CLabelElement* entry = Entry(index);
    if (entry == nullptr)
        return;
    // Copied, because a dialog follows and the entry is not looked up again.
    const QString label = entry->label;
    QString task;
    {
        // The application is needed only to learn its first procedure and is released at the end
        // of the block, before the dialog or the run.
        CZOLAPP application(label, 1);
        if (application.GETFIRSTTASK(&task) == 0) {
            setHelpId();
            ui::messageBox(shellText(appmgr::str::NoProcedureToRun), ui::MB_OK, shellText(appmgr::str::RunApplication));
            endHelpId();
            return;
        }
    }
    if (askArguments) {
        QString arguments;
        shell::CPromptDialog dialog(shell::dlg::PromptTemplate, frameWindow(), 0x80025040u, &arguments,
                                    shellText(appmgr::str::RunApplication),
                                    shellText(appmgr::str::ArgumentsForProcedure));
        if (dialog.DoModal() == ui::IDCANCEL)
            return;
        // The arguments follow after one blank: procedure PAY with "MARCH 7" is run as "PAY MARCH
        // 7".
        task += QStringLiteral(" ") + arguments;
    }
    // The main window makes room only if the settings ask for it and there is a frame.
    if (settings() != nullptr && settings()->GetMinOnWinZexRun() != 0 && shell::shellFrame() != nullptr)
        shell::shellFrame()->ShowWithCommand(shell::SW_SHOWMINIMIZED);
    CZOLVA().EXECUTEZEX(task, label);
}

void CAppManager::RunApplicationFile(const QString& application)
{
    QString task;
    {
        // The counterpart of RunEntry for the RUN verb. It takes a file rather than an entry, so
        // the application need not be in the list, and it returns without a message when there is
        // no procedure.
        CZOLAPP app(application, 1);
        if (app.GETFIRSTTASK(&task) == 0)
            return;
    }
    if (settings() != nullptr && settings()->GetMinOnWinZexRun() != 0 && shell::shellFrame() != nullptr)
        shell::shellFrame()->ShowWithCommand(shell::SW_SHOWMINIMIZED);
    CZOLVA().EXECUTEZEX(task, application);
}

void CAppManager::NewApplication()
{
    QString name = QStringLiteral("UNTITLED");
    shell::CPromptDialog dialog(shell::dlg::PromptTemplate, frameWindow(), 0, &name,
                                shellText(appmgr::str::NewApplication), shellText(appmgr::str::NewApplicationName), 8,
                                std::make_unique<ui::CFileNameEdit>());
    if (dialog.DoModal() == ui::IDCANCEL)
        return;
    CZOLAPP application;
    // Here 0 means success, unlike CZOLAPP's SAVE, where 0 is the failure.
    if (application.NEWSAVE(name) != 0) {
        ui::messageBox(shellText(appmgr::str::ApplicationNotCreated), ui::MB_OK, name);
        return;
    }
    // The label must be the path the application was written to, not the name typed, since entries
    // are later opened, compared and archived by their label.
    const QString file = application.GETFILENAME();
    elements_.Add(MakeEntry(file, bareName(file), bareName(file)));
    // Gives the new entry the shape of the present style, and sorts it in if sorting is on.
    RebuildView();
}

void CAppManager::EditEntry(int index)
{
    const canvas::CLabelElement* entry = Entry(index);
    if (entry == nullptr)
        return;
    CAppEditorDialog dialog(20528, frameWindow(), entry->label);
    // Only Save as makes a new file and so a new entry. A plain save belongs to the entry that is
    // already there.
    if (dialog.DoModal() == kAppEditorSavedAs && !dialog.savedAsPath().isEmpty()) {
        // The editor tells the new file's path, so the new entry has its label at once.
        const QString file = dialog.savedAsPath();
        elements_.Add(MakeEntry(file, bareName(file), bareName(file)));
    }
    // Done whatever the dialog returned; after a save this brings the table's date, time and size
    // up to date.
    RebuildView();
}

void CAppManager::OpenPackager(const QString& application)
{
    // A packager that has closed is gone for the manager, though its window is deleted later.
    if (packager_ != nullptr && packager_->isHidden())
        packager_ = nullptr;
    // A second call does not change the open packager's application: the name passed in is not
    // used then.
    if (packager_ != nullptr) {
        // One packager: the open one comes forward.
        if (auto* window = qobject_cast<QMdiSubWindow*>(packager_.data()); window != nullptr && area_ != nullptr)
            area_->setActiveSubWindow(window);
        packager_->setFocus();
        return;
    }
    // The opener is set from outside and may be empty; the message below then says that the tool
    // is not available.
    if (const PackagerOpener& opener = packagerOpener()) {
        packager_ = opener(application, area_);
        return;
    }
    ui::messageBox(shellText(shell::str::ToolNotAvailable).arg(shellText(str_app::PackagerName)),
                   ui::MB_OK | ui::MB_ICONINFORMATION, shellText(appmgr::str::ApplicationPackager));
}

int CAppManager::CanClose()
{
    for (int i = 0; i < elements_.GetSize(); ++i) {
        // The first viewer that refuses ends the search, so those after it are not asked.
        if (shell::CShellObject* viewer = ViewerOf(i); viewer != nullptr && !viewer->CanClose())
            return 0;
    }
    return 1;
}

QString CAppManager::GetCurrentAppName()
{
    for (int i = 0; i < elements_.GetSize(); ++i) {
        // The stored name counts only while a viewer for it is open. If none is found it is
        // forgotten, so asking can change the state.
        if (ViewerOf(i) != nullptr && Entry(i)->label == currentApplication_)
            return currentApplication_;
    }
    currentApplication_.clear();
    return {};
}

int CAppManager::ActivateCurrentAppViewer()
{
    for (int i = 0; i < elements_.GetSize(); ++i) {
        shell::CShellObject* viewer = ViewerOf(i);
        if (viewer == nullptr || Entry(i)->label != currentApplication_)
            continue;
        auto* hooks = dynamic_cast<CAppViewerHooks*>(viewer);
        QWidget* window = hooks != nullptr ? hooks->ViewerFrame() : nullptr;
        auto* child = qobject_cast<QMdiSubWindow*>(window);
        // A viewer whose frame is a window of the area is shown and activated there; any other is
        // left to its own Activate. Either way the result is 1, and 0 means that no open viewer
        // has the current name.
        if (child != nullptr && area_ != nullptr) {
            child->show();
            area_->setActiveSubWindow(child);
        } else {
            viewer->Activate();
        }
        return 1;
    }
    return 0;
}

void CAppManager::UpdateViewerTitles()
{
    for (int i = 0; i < elements_.GetSize(); ++i) {
        // Entries without a viewer are passed over, since the cast of null gives null.
        if (auto* hooks = dynamic_cast<CAppViewerHooks*>(ViewerOf(i)))
            hooks->UpdatePaneCaption();
    }
}

void CAppManager::RefreshViewers(const QString& application, const QString& file)
{
    for (int i = 0; i < elements_.GetSize(); ++i) {
        if (auto* hooks = dynamic_cast<CAppViewerHooks*>(ViewerOf(i)))
            hooks->AddFile(application, file);
    }
}

int CAppManager::OnViewerClosed(shell::CShellObject* viewer)
{
    int index = -1;
    // The pointer is only compared and not used, so a null or unknown one simply finds nothing and
    // gives 0.
    for (int i = 0; i < elements_.GetSize() && index < 0; ++i)
        if (viewer != nullptr && ViewerOf(i) == viewer)
            index = i;
    if (index < 0)
        return 0;
    SetEntryIcon(index, false);
    // Cleared before the next loop, which would otherwise count the viewer that is just closing as
    // still open.
    reinterpret_cast<CAppEntryData*>(Entry(index)->GetData())->viewer = nullptr;
    // While another viewer is open the manager stays as it is. Only after the last one is it
    // brought back, so that the user is not left with an empty area.
    for (int i = 0; i < elements_.GetSize(); ++i)
        if (ViewerOf(i) != nullptr)
            return 1;
    if (frame_ && frame_->IsHidden()) {
        frame_->SetHidden(false);
        frame_->ClearHideOnMinimize();
    }
    if (frame_) {
        frame_->show();
        if (area_ != nullptr)
            area_->setActiveSubWindow(frame_.get());
    }
    return 1;
}

bool CAppManager::ToolClosing(shell::CShellObject* tool)
{
    // Nothing here can hold a tool back: the entry is released, and the answer is yes.
    OnViewerClosed(tool);
    return true;
}

void CAppManager::ToolClosed(shell::CShellObject*) {}

// ---- the APPLICATION verbs

void CAppManager::ReopenApplication(const QString& name)
{
    // Silent only for this call: a missing viewer factory brings no message. An entry that is not
    // found is passed over by OPEN in either case.
    quietOpen_ = true;
    ExecuteCommand(QStringLiteral("OPEN"), name, QString());
    quietOpen_ = false;
}

void CAppManager::ExecuteCommand(const QString& verb, const QString& word1, const QString& word2)
{
    // Verbs and their words are compared exactly, in capitals, and an unknown one does nothing.
    if (verb == QLatin1String("SHOW")) {
        if (!frame_)
            return;
        if (word1 == QLatin1String("MIN"))
            frame_->ShowMinimized();
        else if (word1 == QLatin1String("MAX"))
            frame_->showMaximized();
        else if (word1 == QLatin1String("NORMAL"))
            frame_->showNormal();
    } else if (verb == QLatin1String("OPEN")) {
        if (word1.isEmpty())
            return;
        for (int i = 0; i < elements_.GetSize(); ++i) {
            // Here the case counts: the word must equal the entry's name without folder and
            // extension. The first match is opened.
            if (EntryName(i) == word1) {
                OpenEntry(i);
                return;
            }
        }
    } else if (verb == QLatin1String("RUN")) {
        if (!word1.isEmpty())
            RunApplicationFile(word1);
    } else if (verb == QLatin1String("VIEW")) {
        // A style that is already shown is not built again. Unlike the menu commands, the verb
        // does not store the style in the settings.
        const bool iconic = (flags_ & Iconic) != 0;
        if (word1 == QLatin1String("ICONIC") && !iconic) {
            flags_ |= Iconic;
            RebuildView();
        } else if (word1 == QLatin1String("TABULAR") && iconic) {
            flags_ &= static_cast<std::uint16_t>(~Iconic);
            RebuildView();
        }
    } else if (verb == QLatin1String("ADD")) {
        if (!word1.isEmpty() && !word2.isEmpty())
            AddToApplication(word1, word2);
    }
}

void CAppManager::AddToApplication(const QString& applicationFile, const QString& file)
{
    const QString suffix = QFileInfo(file).suffix();
    CZOLAPP application(applicationFile, 1);
    // The extension decides, in either case: "zex" is a procedure and "mas" a data description.
    // Other files are ignored without a message.
    const bool procedure = suffix.compare(QLatin1String("zex"), Qt::CaseInsensitive) == 0;
    const bool data = suffix.compare(QLatin1String("mas"), Qt::CaseInsensitive) == 0;
    if (!procedure && !data)
        return;
    QString found;
    if (procedure)
        application.GETFQTASKNAME(file, found);
    else
        application.GETFQDATANAME(file, found);
    // A file must be found through the application's own search before it is added; otherwise the
    // user is told and nothing changes.
    if (found.isEmpty()) {
        ui::messageBox(shellText(str_app::NotOnSearchPath).arg(file), ui::MB_OK,
                       shellText(shell::str::UnknownCommandCaption));
        return;
    }
    // A result other than 0 means that the file was added. Only then is the application saved, and
    // only a new procedure is passed on to the open viewers.
    if ((procedure ? application.ADDTASK(file) : application.ADDDATA(file)) != 0) {
        application.SAVE();
        if (procedure && shell::shellServices() != nullptr)
            shell::shellServices()->AddFileToAppViewers(applicationFile, file);
    }
}

// ---- commands

int CAppManager::OnCommand(QWidget*, std::uintptr_t wParam, std::intptr_t)
{
    return OnCommand(static_cast<int>(wParam));
}

// Gives 1 for a command dealt with here, even if the user cancelled it, and 0 for one that is not
// the manager's.
int CAppManager::OnCommand(int id)
{
    int index = -1;
    switch (id) {
        case taskviewer::FileOpen:
        case 20481:
            // The File menu's command always shows the list of applications; 20481, also used by
            // the entry menu, takes the selected entry without asking. The Edit pair further down
            // works the same way.
            if (PickApplication(appmgr::str::ChooseApplication, appmgr::str::OpenApplication, id == 20481, index))
                OpenEntry(index);
            return 1;
        case appmgr::cmd::NewApplication:
        case 20484:
            NewApplication();
            return 1;
        case taskviewer::FileEdit:
        case 20488:
            if (PickApplication(appmgr::str::ChooseApplication, appmgr::str::ApplicationProperties, id == 20488, index))
                EditEntry(index);
            return 1;
        case shell::cmd::Run:
        case taskviewer::FileRunWith:
        case 20893:
            // All three take the selected entry; FileRunWith alone asks for arguments.
            if (PickApplication(appmgr::str::ChooseApplication, appmgr::str::RunApplicationCaption, true, index))
                RunEntry(index, id == taskviewer::FileRunWith);
            return 1;
        // Claimed but without effect, as the manager's window is not to be closed.
        case taskviewer::FileClose:
            return 1;
        case taskviewer::EditUndo:
        case taskviewer::EditCopy:
            UpdateEditMenu();
            return 1;
        case taskviewer::EditCut:
            Cut();
            return 1;
        case taskviewer::EditPaste:
            Paste();
            return 1;
        case taskviewer::EditDelete:
            Delete();
            return 1;
        case appmgr::cmd::StyleTabular:
        case appmgr::cmd::StyleIconic:
            if (id == appmgr::cmd::StyleIconic)
                flags_ |= Iconic;
            else
                flags_ &= static_cast<std::uint16_t>(~Iconic);
            // The Options dialog shows and stores the style chosen here, not the one of the start.
            if (shell::CShellSettings* s = settings())
                s->SetIconic(id == appmgr::cmd::StyleIconic ? 1 : 0);
            RebuildView();
            RefreshMenus();
            return 1;
        case appmgr::cmd::SortNone:
            // Only the sorting is switched off. The entries keep their present order, and ByName
            // and Ascending are remembered for the next time.
            flags_ &= static_cast<std::uint16_t>(~Sorted);
            RebuildView();
            RefreshMenus();
            return 1;
        case appmgr::cmd::SortByName:
            SortByName();
            return 1;
        case appmgr::cmd::SortByDateTime:
            SortByDate();
            return 1;
        case appmgr::cmd::SortAscending:
        case appmgr::cmd::SortDescending:
            // Choosing a direction also switches sorting on, by whichever key was used last; a
            // manager that has not sorted yet uses the name.
            flags_ |= Sorted;
            if (id == appmgr::cmd::SortAscending)
                flags_ |= Ascending;
            else
                flags_ &= static_cast<std::uint16_t>(~Ascending);
            if (flags_ & ByName)
                SortByName();
            else
                SortByDate();
            return 1;
        case shell::cmd::Password:
            CZOLVA().KEYBOARDCOMMAND(QStringLiteral("PASS"));
            return 1;
        case 20819:
            // An open packager only comes forward, so there is no need to ask for an application.
            if (packager_ != nullptr && !packager_->isHidden()) {
                OpenPackager(QString());
            } else if (PickApplication(appmgr::str::ChooseApplication, appmgr::str::PackageApplication, true, index)) {
                OpenPackager(Entry(index)->label);
            }
            return 1;
        case shell::cmd::ViewAdhoc:
        case shell::cmd::ViewApplication:
            SwitchView(id == shell::cmd::ViewAdhoc);
            return 1;
        default:
            return 0;
    }
}

// ---- clipboard and deletion

void CAppManager::Cut()
{
    QString text;
    // Collected from the end of the list, so with A, B and C shown and A and C selected the text
    // is "C,A". Selected entries with an open viewer are left out, here and in the removal below.
    for (int i = elements_.GetSize() - 1; i >= 0; --i) {
        if (IsSelected(i) && ViewerOf(i) == nullptr)
            text += Entry(i)->label + QStringLiteral(",");
    }
    if (text.isEmpty())
        return;
    // Takes off the comma after the last label.
    text.chop(1);
    QByteArray bytes = text.toUtf8();
    // The text ends with a zero byte; Paste reads up to the first one.
    bytes.append('\0');
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kAppManagerClipboardFormat), bytes);
    // The clipboard takes over the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);

    const int before = elements_.GetSize();
    // From the end, because each removal moves the later entries down by one.
    for (int i = elements_.GetSize() - 1; i >= 0; --i) {
        if (IsSelected(i) && ViewerOf(i) == nullptr) {
            // The file is archived rather than just taken from the list; Paste relies on this when
            // it calls UNARCHIVE with the same label.
            CZOLAPP().ARCHIVE(Entry(i)->label);
            RemoveEntryAt(i);
        }
    }
    if (elements_.GetSize() != before)
        Relayout();
    UpdateEditMenu();
}

void CAppManager::Paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString format = QString::fromLatin1(kAppManagerClipboardFormat);
    if (data == nullptr || !data->hasFormat(format)) {
        UpdateEditMenu();
        return;
    }
    QByteArray bytes = data->data(format);
    if (bytes.isEmpty())
        return;
    // Cut before the text is split, as the last name would otherwise carry the zero byte along.
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    const QStringList names = QString::fromUtf8(bytes).split(u',');
    // Empty parts are passed over, and a name that cannot be brought back gets no entry. Text and
    // description may stay empty, because RebuildView below supplies both.
    for (const QString& name : names) {
        if (!name.isEmpty() && CZOLAPP().UNARCHIVE(name) != 0)
            elements_.Add(MakeEntry(name, QString(), QString()));
    }
    RebuildView();
    UpdateEditMenu();
}

void CAppManager::Delete()
{
    // One open application among the selected ones stops the whole deletion before the question is
    // asked, whereas Cut just passes over it.
    for (int i = 0; i < elements_.GetSize(); ++i) {
        if (IsSelected(i) && ViewerOf(i) != nullptr) {
            ui::messageBox(shellText(appmgr::str::OpenApplicationNotDeleted), ui::MB_OK | ui::MB_ICONERROR,
                           shellText(appmgr::str::ApplicationManagerCaption));
            return;
        }
    }
    const int before = elements_.GetSize();
    // The question names what it deletes.
    QStringList names;
    // The names are shown with their extension but without the folder.
    for (int i = 0; i < elements_.GetSize(); ++i)
        if (IsSelected(i))
            names << QFileInfo(Entry(i)->label).fileName();
    if (names.isEmpty())
        return;
    if (ui::messageBox(shellText(appmgr::str::DeleteQuestion).arg(names.join(QStringLiteral(", "))),
                       ui::MB_OKCANCEL | ui::MB_ICONQUESTION,
                       shellText(appmgr::str::DeleteApplication)) == ui::IDCANCEL)
        return;
    // Entries leave from the end, so the indexes still to come stay right.
    for (int i = elements_.GetSize() - 1; i >= 0; --i) {
        if (!IsSelected(i))
            continue;
        if (ViewerOf(i) == nullptr) {
            // The file is archived by the same call that Cut uses, but nothing goes onto the
            // clipboard.
            CZOLAPP().ARCHIVE(Entry(i)->label);
            RemoveEntryAt(i);
        }
    }
    if (elements_.GetSize() != before)
        Relayout();
    UpdateEditMenu();
}

// ---- selection, keyboard and mouse

void CAppManager::OnKeyDown(QWidget*, unsigned nChar, unsigned, unsigned)
{
    int index = -1;
    switch (nChar) {
        case VK_RETURN:
            // Opens the first selected application and asks only when none is selected.
            if (PickApplication(appmgr::str::ChooseApplication, appmgr::str::OpenApplication, true, index))
                OpenEntry(index);
            break;
        case VK_DELETE:
            OnCommand(taskviewer::EditDelete);
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            MoveSelection(nChar);
            break;
        default:
            break;
    }
}

void CAppManager::MoveSelection(unsigned key)
{
    int s = -1;
    // With nothing selected the user picks the starting point from the list, and the move then
    // goes on from there. A cancel only beeps.
    if (!PickApplication(0, 0, true, s)) {
        Beep();
        return;
    }
    const int count = elements_.GetSize();
    // Without a frame both are 0, which also skips the scrolling below and its division by the
    // number of columns.
    const int c = frame_ ? frame_->GetColumns() : 0;
    const int r = frame_ ? frame_->GetRows() : 0;
    int target = -1;
    switch (key) {
        case VK_LEFT:
            target = s > 0 ? s - 1 : -1;
            break;
        case VK_RIGHT:
            target = s < count - 1 ? s + 1 : -1;
            break;
        case VK_UP:
            // One row up is c places back. With 10 entries in 4 columns, index 5 goes to 1, while
            // index 2 would give -2 and so beeps.
            target = (s - c >= 0 && r >= 2) ? s - c : -1;
            break;
        case VK_DOWN:
            // One row down, or to the last entry if the next row is too short: of 10 entries in 4
            // columns, 5 goes to 9, 7 would need 11 and also goes to 9, and 9 itself beeps.
            if (s + c < count && r >= 2)
                target = s + c;
            else if (r <= 1 || s == count - 1)
                target = -1;
            else
                target = count - 1;
            break;
        default:
            break;
    }
    if (target < 0) {
        Beep();
        return;
    }
    // Scrolls just far enough to show the target's row: with rows 2 to 4 in sight, row 6 scrolls
    // by 2 and row 1 by -1.
    if (c != 0 && frame_) {
        const int row = target / c;
        const int first = frame_->GetFirstVisibleLine();
        const int last = frame_->GetLastVisibleLine();
        if (row < first)
            frame_->ScrollLines(row - first);
        else if (row > last)
            frame_->ScrollLines(row - last);
    }
    // The arrows leave a single selection, even if several entries were selected before.
    for (int i = 0; i < count; ++i)
        if (IsSelected(i))
            Select(i, false);
    Select(target, true);
    UpdateEditMenu();
}

void CAppManager::OnElementLButtonDown(QWidget*, unsigned nFlags, QPoint, int index)
{
    const bool shift = (nFlags & canvas::MK_SHIFT) != 0;
    // Without Shift the clicked entry is deselected too, so the toggle that follows always ends
    // with it selected, and alone. With Shift the toggle adds or removes just this entry.
    if (!shift) {
        for (int i = 0; i < elements_.GetSize(); ++i)
            if (i != index && IsSelected(i))
                Select(i, false);
        if (IsSelected(index))
            Select(index, false);
    }
    if (CAppManagerLink* link = Link(index)) {
        link->ToggleSelected();
        InvalidateEntry(index);
    }
    UpdateEditMenu();
    // The menu waits for the double-click time: a double-click opens the entry instead.
    if (!shift && settings() != nullptr && settings()->GetExperience() == 0)
        clickMenu_.Arm([this, index] { ShowEntryMenu(index); });
    else
        clickMenu_.Cancel();
}

void CAppManager::ShowEntryMenu(int index)
{
    // The menu comes up after a delay, so the entry is looked up again; it may have gone in the
    // meantime.
    CAppManagerLink* link = Link(index);
    if (link == nullptr || !frame_)
        return;
    QMenu menu(frame_.get());
    for (const auto& [id, text] : {std::pair{20481, 20680}, std::pair{20893, 20681}, std::pair{20488, 20682}}) {
        QAction* action = ui::commandAction(id, shellText(text), &menu);
        // The items send the same ids as the commands do, and those act on the selection, which
        // the click has already set to this entry. The init capture is needed because id is a
        // structured binding.
        QObject::connect(action, &QAction::triggered, &menu, [this, id = id] { OnCommand(id); });
        menu.addAction(action);
    }
    const QRect rect = link->GetRect();
    // The lower left corner of the entry, first zoomed and then turned into screen coordinates.
    const QPoint corner = frame_->zoom().ScalePoint(QPoint(rect.left(), rect.top() + rect.height()));
    // Points to a local menu, so it is set only while the menu is up and cleared straight after.
    entryMenu_ = &menu;
    shell::TrackPopupAndDispatch(&menu, frame_->canvasView()->viewport()->mapToGlobal(corner));
    entryMenu_ = nullptr;
}

void CAppManager::OnLButtonDown(QWidget*, unsigned nFlags, QPoint)
{
    // Shift with a click beside the entries changes the zoom; a plain click there does nothing.
    if ((nFlags & canvas::MK_SHIFT) != 0)
        ZoomCycle();
}

void CAppManager::ZoomCycle()
{
    if (!frame_)
        return;
    const int zoom = frame_->GetZoom();
    // The steps run 100, 80, 200 and back to 100; any other zoom also goes to 100.
    frame_->SetZoom(zoom == 100 ? 80 : zoom == 80 ? 200 : 100);
    frame_->canvasView()->viewport()->update();
}

void CAppManager::OnElementLButtonDblClk(QWidget*, unsigned nFlags, QPoint, int index)
{
    // The first click may have armed the entry menu, which must not open over the viewer or the
    // editor.
    clickMenu_.Cancel();
    if ((nFlags & canvas::MK_SHIFT) != 0)
        EditEntry(index);
    else
        OpenEntry(index);
}

QString CAppManager::WrapComment(const QString& text)
{
    QString out = text;
    // A text of up to 60 characters stays on one line.
    if (out.size() <= 60)
        return out;
    qsizetype lastBreak = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        // The first blank more than 60 characters after the last break becomes a line end. A blank
        // at index 60 stays, one at 61 is replaced. Words are not split, so a line can be longer
        // than 60, and the length of the text does not change.
        if (out[i] == u' ' && i - lastBreak > 60) {
            out[i] = u'\n';
            lastBreak = i;
        }
    }
    return out;
}

void CAppManager::OnElementRButtonDown(QWidget* wnd, unsigned, QPoint point, int index)
{
    ShowComment(wnd, point, index);
}

void CAppManager::ShowComment(QWidget* wnd, QPoint point, int index)
{
    const canvas::CLabelElement* entry = Entry(index);
    if (entry == nullptr)
        return;
    QString text;
    {
        // Read from the file each time, so a comment just changed in the editor is shown. The
        // application is released before the window comes up.
        CZOLAPP application(entry->label, 1);
        text = application.GETCOMMENT();
    }
    if (text.isEmpty())
        text = shellText(appmgr::str::NoComment);
    // Shown as it is: the text is already in the character set the screen shows.
    text = WrapComment(text);
    QWidget* canvas = frame_ ? frame_->canvasView()->viewport() : wnd;
    shell::CInfoWin* popup = nullptr;
    shell::ShowInfoWindow(canvas, text, point, shellText(shell::str::SansSerif), 14, true, &popup);
    shell::DestroyInfoWindow(&popup);
}

void CAppManager::OnClose(QWidget*)
{
    // The manager is never closed by its window.
}

void CAppManager::OnInputGained(QWidget*, QWidget*)
{
    setStatus(PromptText());
    UpdateEditMenu();
}

void CAppManager::OnMDIActivate(QWidget*, bool activate, QWidget*, QWidget*)
{
    if (!activate)
        return;
    // The table catches up with the files before the menus are set. Losing the activation changes
    // nothing.
    RefreshTabularRows();
    UpdateViewMenu();
    UpdateEditMenu();
    UpdateFileMenu();
    ActivateHelpContext();
}

int CAppManager::GetVertLineStep(int* step)
{
    // The first entry stands for all of them: an entry 50 high with a gap of 10 makes a step of
    // 60. With no entries the result is 0 and step is not written.
    const CAppManagerLink* link = Link(0);
    if (link == nullptr)
        return 0;
    *step = link->GetRect().height() + rowGap_;
    return 1;
}

int CAppManager::GetHorzLineStep(int* step)
{
    const CAppManagerLink* link = Link(0);
    if (link == nullptr)
        return 0;
    *step = link->GetRect().width() + columnGap_;
    return 1;
}

// ---- styles and sorting

void CAppManager::BuildTabular()
{
    // The gaps are kept both in the frame, for the layout, and in the members, for the line steps,
    // so the two must be set together.
    if (frame_) {
        frame_->SetRowGap(1);
        frame_->SetColumnGap(10);
    }
    rowGap_ = 1;
    columnGap_ = 10;
    SetBitmaps(false);

    const canvas::CVisFont font(fontSize_, nullptr, fontFace_, fontAttributes_);
    // Column widths are counted in the width of an "X" in the chosen font, so the table grows with
    // the font.
    const int w = QFontMetrics(font.font()).horizontalAdvance(QLatin1Char('X'));
    static constexpr std::array<int, 5> widths = {13, 12, 8, 8, 8};
    tabStops_[0] = 5;
    int stop = 0;
    for (std::size_t k = 0; k < widths.size(); ++k) {
        // Each stop is the sum of the widths so far. With an "X" 8 wide the stops are 5, 104, 200,
        // 264, 328 and 392.
        stop += widths[k] * w;
        tabStops_[k + 1] = static_cast<std::int16_t>(stop);
    }

    // One listing of the folder serves every entry.
    const QString folder = zolva::engineif::GETQSNPATH();
    CDOSFINDFILE list(QStringLiteral("*.qsn"), folder);
    QHash<QString, QString> byName;
    // The key is the bare name in lower case, so a label and a file name that differ only in case
    // still meet.
    for (QString name = list.NEXT(); !name.isEmpty(); name = list.NEXT())
        byName.insert(bareName(name).toLower(), name);

    for (int i = 0; i < elements_.GetSize(); ++i) {
        canvas::CLabelElement* entry = Entry(i);
        if (entry == nullptr)
            continue;
        const QString n = bareName(entry->label);
        // Empty when the file is no longer in the folder; TabularRow then leaves the columns
        // blank.
        const QString s = byName.value(n.toLower());
        const QString row = TabularRow(n, s, list);
        // Each row gets the closed picture, even for an open application; RebuildView puts the
        // open ones right afterwards.
        auto* icon = new canvas::CVisBitmapElement(&smallClosed_, false, QPoint(0, 0), QSize(0, 0), canvas::SRCCOPY);
        auto* text = new canvas::CVisTabbedTextElement(row, tabStops_.data(), QPoint(0, 0), fontSize_, fontFace_,
                                                       fontAttributes_, canvas::SRCCOPY);
        // Read before SetShape, because the selection lives in the old link and would be lost with
        // it.
        const bool selected = IsSelected(i);
        auto* link = new CAppManagerLink(icon, text, canvas::vislink::RightCentred);
        if (selected)
            link->Select();
        entry->SetShape(link);
        entry->extra = n + QStringLiteral(".qsn\n") + (s.isEmpty() ? QString() : list.FILETIME(s));
    }
    // New shapes alone do not change the order. Sorting again here brings in entries that were
    // added at the end.
    if (flags_ & Sorted) {
        if (flags_ & ByName)
            SortByName();
        else
            SortByDate();
    }
}

QString CAppManager::TabularRow(const QString& name, const QString& fileName, const CDOSFINDFILE& list)
{
    // Four tabs, as in a full row, so the columns stay in place. Only the text is made here, which
    // lets RefreshTabularRows compare it with what is shown.
    if (fileName.isEmpty())
        return name + QStringLiteral("\t\t\t\t");
    return fileName + u'\t' + list.FILEDATE(fileName) + u'\t' + list.FILETIME(fileName) + u'\t' +
           list.FILESIZE(fileName) + u'\t';
}

void CAppManager::RefreshTabularRows()
{
    // The icons show neither date nor size, so there is nothing to bring up to date.
    if (flags_ & Iconic)
        return;
    CDOSFINDFILE list(QStringLiteral("*.qsn"), zolva::engineif::GETQSNPATH());
    QHash<QString, QString> byName;
    for (QString name = list.NEXT(); !name.isEmpty(); name = list.NEXT())
        byName.insert(bareName(name).toLower(), name);
    // Only a row whose file changed (a viewer saved it, another program wrote it) is rebuilt.
    for (int i = 0; i < elements_.GetSize(); ++i) {
        const CAppManagerLink* link = Link(i);
        const auto* text =
            link != nullptr ? dynamic_cast<const canvas::CVisTabbedTextElement*>(link->GetSecondShape()) : nullptr;
        const QString n = bareName(Entry(i)->label);
        // One row that differs is enough, because RebuildView makes them all again; the loop must
        // end then, as the links it was reading have been replaced.
        if (text != nullptr && text->GetText() != TabularRow(n, byName.value(n.toLower()), list)) {
            RebuildView();
            return;
        }
    }
}

void CAppManager::BuildIconic()
{
    SetBitmaps(true);
    if (frame_) {
        frame_->SetRowGap(10);
        frame_->SetColumnGap(10);
    }
    rowGap_ = 10;
    columnGap_ = 10;
    // Entries pasted or added without a description get the listing's.
    std::unique_ptr<CDOSFINDFILE> list;
    // The folder is read only if at least one entry lacks a description, and then once for all of
    // them.
    for (int i = 0; i < elements_.GetSize() && !list; ++i)
        if (Entry(i) != nullptr && Entry(i)->extra.isEmpty())
            list = std::make_unique<CDOSFINDFILE>(QStringLiteral("*.qsn"), zolva::engineif::GETQSNPATH());
    for (int i = 0; i < elements_.GetSize(); ++i) {
        canvas::CLabelElement* entry = Entry(i);
        if (entry == nullptr)
            continue;
        auto* icon = new canvas::CVisBitmapElement(&largeClosed_, false, QPoint(90, 90), QSize(0, 0), canvas::SRCCOPY);
        auto* text = new canvas::CVisTextElement(bareName(entry->label), QPoint(90, 90), fontSize_, fontFace_,
                                                 fontAttributes_, canvas::SRCCOPY);
        // As in BuildTabular, the selection is carried over from the old link to the new one.
        const bool selected = IsSelected(i);
        auto* link = new CAppManagerLink(icon, text, canvas::vislink::BelowCentred);
        if (selected)
            link->Select();
        entry->SetShape(link);
        if (entry->extra.isEmpty() && list) {
            const QString name = QFileInfo(entry->label).fileName();
            // The same form that LoadApplicationList gives: the file name, a line end and the
            // file's time.
            entry->extra = name + QStringLiteral("\n") + list->FILETIME(name);
        }
    }
    if (flags_ & Sorted) {
        if (flags_ & ByName)
            SortByName();
        else
            SortByDate();
    }
}

void CAppManager::RebuildView()
{
    // The order matters: shapes first, then the open pictures, because the builders give every
    // entry the closed one, and the layout last, since the new shapes have other sizes.
    if (flags_ & Iconic)
        BuildIconic();
    else
        BuildTabular();
    setStatus(PromptText());
    for (int i = 0; i < elements_.GetSize(); ++i)
        if (ViewerOf(i) != nullptr)
            SetEntryIcon(i, true);
    if (frame_) {
        frame_->Relayout();
        frame_->canvasView()->viewport()->update();
    }
}

// Puts the entries into the order that the Ascending flag gives. It neither lays out nor repaints;
// SortByName and SortByDate see to the repainting.
void CAppManager::Sort(bool byName)
{
    const int count = elements_.GetSize();
    std::vector<canvas::CVisElement*> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        items.push_back(elements_.GetAt(i));
    const bool ascending = (flags_ & Ascending) != 0;
    auto labelOf = [](const canvas::CVisElement* e) {
        // The label is the full path, so entries from different folders are ordered by folder
        // first.
        const auto* entry = dynamic_cast<const canvas::CLabelElement*>(e);
        return entry != nullptr ? entry->label : QString();
    };
    if (byName) {
        std::stable_sort(items.begin(), items.end(), [&](const canvas::CVisElement* a, const canvas::CVisElement* b) {
            const int c = compareFolded(labelOf(a), labelOf(b));
            // Both directions use a strict comparison, as the sort requires, and entries that
            // compare equal keep their present order.
            return ascending ? c < 0 : c > 0;
        });
    } else {
        // The time of a file whose status cannot be read is the time the sort began.
        const auto now = static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch());
        // The times are read once before sorting, so that a file written meanwhile cannot change
        // the order halfway, and the disk is not asked at every comparison.
        QHash<const canvas::CVisElement*, std::uint32_t> keys;
        for (const canvas::CVisElement* e : items) {
            const QFileInfo info(labelOf(e));
            keys.insert(e, info.exists() ? static_cast<std::uint32_t>(info.lastModified().toSecsSinceEpoch()) : now);
        }
        std::stable_sort(items.begin(), items.end(), [&](const canvas::CVisElement* a, const canvas::CVisElement* b) {
            return ascending ? keys.value(a) < keys.value(b) : keys.value(a) > keys.value(b);
        });
    }
    // The same pointers go back in another order, so nothing is created or deleted. An index held
    // from before now means another entry.
    for (int i = 0; i < count; ++i)
        elements_[i] = items[static_cast<std::size_t>(i)];
}

void CAppManager::SortByName()
{
    // Choosing a key also switches sorting on; the direction stays as it was.
    flags_ |= Sorted | ByName;
    Sort(true);
    if (frame_) {
        frame_->SetZoom(frame_->GetZoom());
        frame_->canvasView()->viewport()->update();
    }
    RefreshMenus();
}

void CAppManager::SortByDate()
{
    flags_ |= Sorted;
    // With ByName cleared, a later choice of direction sorts by date again.
    flags_ &= static_cast<std::uint16_t>(~ByName);
    Sort(false);
    if (frame_) {
        frame_->SetZoom(frame_->GetZoom());
        frame_->canvasView()->viewport()->update();
    }
    RefreshMenus();
}

// ---- view mode

void CAppManager::SwitchView(bool adhoc)
{
    // The view cannot change while the workbench holds work, since the switch clears its history
    // further down.
    if (hasWorkbenchWork() || settings() == nullptr)
        return;
    if (adhocView() == adhoc)
        return;
    settings()->SetAdhocView(adhoc ? 1 : 0);
    // The local variable shell does not get in the way of the shell:: names inside: before "::"
    // only namespaces, types and templates are looked up.
    if (shell::CFrameServices* shell = shell::shellFrame()) {
        const QString title = shell->windowTitle();
        // Everything from the first " - " on is replaced by the caption of the new view. The
        // search starts at 1 so that at least one character of the title stays; without a " - "
        // the title is left alone.
        const qsizetype cut = title.indexOf(QStringLiteral(" - "), 1);
        if (cut > 0)
            shell->setWindowTitle(title.left(cut) +
                                  shellText(adhoc ? shell::str::AdhocViewCaption : shell::str::ApplicationViewCaption));
    }
    // The menus follow the setting stored above, so they are brought up to date only after it has
    // changed.
    UpdateViewMenu();
    UpdateFileMenu();
    if (shell::CShellServices* services = shell::shellServices()) {
        services->ResetWorkbenchButtons();
        services->ClearWorkbenchHistory();
    }
    UpdateViewerTitles();
    // The viewer comes forward before the status text is set, so that the text stays in sight.
    if (adhoc && ActivateCurrentAppViewer() != 0 && frame_) {
        frame_->Hide();
        frame_->ClearHideOnMinimize();
    }
    setStatus(shellText(adhoc ? appmgr::str::AdhocViewName : appmgr::str::ApplicationViewName));
    Beep();
}

// ---- menu state

bool CAppManager::onUpdateCommand(zolva::ui::CommandUpdate& update)
{
    // One place decides the state of the manager's commands: the menu code below takes its answers
    // from here. An id that is not the manager's gives false and leaves update untouched.
    const bool any = FirstSelected() >= 0;
    const bool adhoc = adhocView();
    const bool sorted = (flags_ & Sorted) != 0;
    switch (update.id) {
        case taskviewer::FileOpen:
        case 20481:
        case appmgr::cmd::NewApplication:
        case 20484:
        case taskviewer::FileEdit:
        case 20488:
        case shell::cmd::Run:
        case taskviewer::FileRunWith:
        case 20893:
        case shell::cmd::Password:
        case 20819:
            // These need no selection, because PickApplication asks for an application where one
            // is missing.
            update.enabled = true;
            break;
        case taskviewer::EditUndo:
            update.enabled = false;
            break;
        case taskviewer::EditCut:
        case taskviewer::EditDelete:
            // Any selected entry is enough, even an open one, which Cut then passes over and
            // Delete refuses.
            update.enabled = any;
            break;
        case taskviewer::EditPaste:
            update.enabled = clipboardHasEntries();
            break;
        case shell::cmd::SaveWork:
        case shell::cmd::ClearWork:
            update.enabled = !adhoc;
            break;
        case shell::cmd::ViewAdhoc:
            update.checked = adhoc;
            // The same condition under which SwitchView refuses to switch.
            update.enabled = !hasWorkbenchWork();
            break;
        case shell::cmd::ViewApplication:
            update.checked = !adhoc;
            update.enabled = !hasWorkbenchWork();
            break;
        case appmgr::cmd::StyleIconic:
            update.checked = (flags_ & Iconic) != 0;
            break;
        case appmgr::cmd::StyleTabular:
            update.checked = (flags_ & Iconic) == 0;
            break;
        case appmgr::cmd::SortNone:
            update.checked = !sorted;
            break;
        case appmgr::cmd::SortByName:
            // While sorting is off neither key nor direction is checked, though both flags are
            // still remembered.
            update.checked = sorted && (flags_ & ByName) != 0;
            break;
        case appmgr::cmd::SortByDateTime:
            update.checked = sorted && (flags_ & ByName) == 0;
            break;
        case appmgr::cmd::SortAscending:
            update.checked = sorted && (flags_ & Ascending) != 0;
            break;
        case appmgr::cmd::SortDescending:
            update.checked = sorted && (flags_ & Ascending) == 0;
            break;
        default:
            return false;
    }
    update.handled = true;
    return true;
}

QMenu* CAppManager::FindPopupIn(QMenu* menu, int titleId) const
{
    return FindSubMenuOf(menu, shellText(titleId));
}

QMenu* CAppManager::FindPopup(int titleId) const
{
    // The main window shows the manager's menu only while its frame is active.
    if (!frame_ || !frame_->isActiveFrame())
        return nullptr;
    return FindSubMenuOf(MenuBarOf(frame_.get()), shellText(titleId));
}

namespace {

// Applies the manager's answer to each listed item of the popup.
void applyStates(CAppManager& manager, QMenu* popup, std::initializer_list<int> ids)
{
    // A missing popup is normal: FindPopup gives null while the manager's frame is not active, and
    // the Update methods then do nothing.
    if (popup == nullptr)
        return;
    for (int id : ids) {
        QAction* action = FindCommandAction(popup, id);
        if (action == nullptr)
            continue;
        ui::CommandUpdate update;
        update.id = id;
        if (!manager.onUpdateCommand(update))
            continue;
        action->setEnabled(update.enabled);
        // An item becomes checkable the first time it has to be checked, because setChecked has no
        // effect before that. It stays checkable, so later calls can take the mark away again.
        if (update.checked)
            action->setCheckable(true);
        if (action->isCheckable())
            action->setChecked(update.checked);
    }
}

}  // namespace

void CAppManager::UpdateEditMenu()
{
    // Paste depends on the clipboard as well as on the list, so this is called after clipboard
    // commands and when the window gets the input, besides after changes of the selection.
    applyStates(*this, FindPopup(shell::str::EditMenu),
                {taskviewer::EditUndo, taskviewer::EditCut, taskviewer::EditPaste, taskviewer::EditDelete});
}

void CAppManager::UpdateFileMenu()
{
    applyStates(*this, FindPopup(shell::str::FileMenu), {shell::cmd::SaveWork, shell::cmd::ClearWork});
}

void CAppManager::UpdateViewMenu()
{
    QMenu* view = FindPopup(shell::str::ViewMenu);
    applyStates(*this, view, {shell::cmd::ViewAdhoc, shell::cmd::ViewApplication});
    // Style and the two sort menus lie inside the View menu, so they are looked for there and not
    // in the menu bar.
    applyStates(*this, FindPopupIn(view, shell::str::StyleMenu), {appmgr::cmd::StyleTabular, appmgr::cmd::StyleIconic});
    applyStates(*this, FindPopupIn(view, shell::str::SortFileByMenu),
                {appmgr::cmd::SortNone, appmgr::cmd::SortByName, appmgr::cmd::SortByDateTime});
    applyStates(*this, FindPopupIn(view, shell::str::SortOrderMenu),
                {appmgr::cmd::SortAscending, appmgr::cmd::SortDescending});
}

void CAppManager::RefreshMenus()
{
    UpdateViewMenu();
    UpdateEditMenu();
    UpdateFileMenu();
}

QString CAppManager::PromptText() const
{
    const bool adhoc = adhocView();
    // One of four texts, by style and view: icons give 20848 in the ad hoc view and 20536
    // otherwise, the table 20849 and 20847.
    const int view = (flags_ & Iconic) ? (adhoc ? 20848 : 20536) : (adhoc ? 20849 : 20847);
    // The same condition by which a click brings up the entry menu, so the hint fits what a click
    // does.
    const bool menu = settings() != nullptr && settings()->GetExperience() == 0;
    return shellText(view) + u' ' + shellText(menu ? str_app::ClickHintMenu : str_app::ClickHintChoose);
}

}  // namespace zolva::appmgr
