// The Application Viewer's model: the icons of an application's two lists, their pictures and
// labels in the iconic and tabular styles, opening a file in its tool and the closing of tools.
#include "appmgr/app_viewer.h"
#include "appmgr/appmgr_ids.h"

#include "appmgr/app_viewer_window.h"
#include "shell/tool_launchers.h"
#include "canvas/vis_bitmap.h"
#include "canvas/vis_element.h"
#include "canvas/vis_fonts.h"
#include "canvas/vis_shapes.h"
#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/engineif/file_chunks.h"
#include "platform/ui/message_box.h"
#include "platform/ui/undo_history.h"
#include "shell/frame_services.h"
#include "shell/shell_settings.h"
#include "shell/text_file.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPalette>

namespace zolva::appmgr {

using zolva::engineif::CZOLAPP;
using namespace zolva::ui;

namespace {

constexpr std::uint8_t kPictureValue = 136;

// The picture slots of the data model, in the order of their resource ids.
constexpr std::array<unsigned, 8> kPictureIds = {viewerbitmap::ProcedureClosed,      viewerbitmap::ProcedureOpen,
                                                 viewerbitmap::DataClosed,           viewerbitmap::DataOpen,
                                                 viewerbitmap::SmallProcedureClosed, viewerbitmap::SmallDataClosed,
                                                 viewerbitmap::SmallDataOpen,        viewerbitmap::SmallProcedureOpen};

// Empty until SetWindowMaker is called. The viewer's constructor then looks for the main window's
// MDI area instead.
CAppViewer::WindowMaker& windowMaker()
{
    static CAppViewer::WindowMaker maker;
    return maker;
}

// Empty members of a set of dialogs take the real ones.
ViewerDialogs completed(ViewerDialogs dialogs)
{
    // A full real set is made on each call, and only the members the caller left empty are taken
    // from it. A caller can so replace one dialog and keep the others.
    ViewerDialogs real = RealViewerDialogs();
    if (!dialogs.procedure)
        dialogs.procedure = std::move(real.procedure);
    if (!dialogs.master)
        dialogs.master = std::move(real.master);
    if (!dialogs.dataDescription)
        dialogs.dataDescription = std::move(real.dataDescription);
    if (!dialogs.listPick)
        dialogs.listPick = std::move(real.listPick);
    if (!dialogs.prompt)
        dialogs.prompt = std::move(real.prompt);
    if (!dialogs.renameDrop)
        dialogs.renameDrop = std::move(real.renameDrop);
    return dialogs;
}

// The set is completed on first use, so the real dialogs serve even if setViewerDialogs is never
// called.
ViewerDialogs& dialogsInUse()
{
    static ViewerDialogs dialogs = completed({});
    return dialogs;
}

// Takes the getter as a member pointer so that the check for missing settings stands in one place.
// The fallback is returned only when there is no settings object at all.
std::int16_t setting(std::int16_t (shell::CShellSettings::*get)() const, std::int16_t fallback)
{
    const shell::CShellSettings* settings = shell::shellSettings();
    return settings != nullptr ? (settings->*get)() : fallback;
}

// The label of an icon: the name up to its first period.
QString labelOf(const QString& name)
{
    // "sales.v2.fex" gives "sales" and a name without a period is kept whole. A name that begins
    // with a period gives an empty label.
    const qsizetype period = name.indexOf(u'.');
    return period < 0 ? name : name.left(period);
}

}  // namespace

CAppViewerWindow::~CAppViewerWindow() = default;

// The base answer, rows 0 to 1048576, is a range wide enough to count every row as visible.
void CAppViewerWindow::VisibleRows(int, int& first, int& last) const
{
    first = 0;
    last = 1 << 20;
}

void CAppViewerWindow::ScrollRows(int, int) {}

ViewerDialogs setViewerDialogs(ViewerDialogs dialogs)
{
    // The earlier set is moved out before the new one is stored. It was completed when it was
    // stored, so passing it back restores the same dialogs; passing an empty set brings back the
    // real ones.
    ViewerDialogs before = std::move(dialogsInUse());
    dialogsInUse() = completed(std::move(dialogs));
    return before;
}

const ViewerDialogs& viewerDialogs()
{
    return dialogsInUse();
}

// Changes only the letters a to z and keeps the length of the text. Both sides of a look-up must
// go through it, as the file names in LoadIcons do.
void MakeUpper(QString& text)
{
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
}

// Pane 1 holds the data files and pane 0 the procedures. "car.mas" and "car.master" both match at
// position 3 and go to pane 1. The search starts at the second character, so a bare ".mas" goes to
// pane 0.
int PaneOfName(const QString& name)
{
    QString upper = name;
    MakeUpper(upper);
    return upper.indexOf(QLatin1StringView(".MAS"), 1) > 0 ? 1 : 0;
}

// --- The icon's shape ---------------------------------------------------------------------

CAppViewerLink::CAppViewerLink(canvas::CVisShape* picture, canvas::CVisShape* label, QPoint position,
                               int attachmentType)
    : canvas::CVisSelectableLink(picture, label, position, attachmentType)
{
}

void CAppViewerLink::Draw(QPainter* dc) const
{
    if (!IsSelected()) {
        canvas::CVisLinkElement::Draw(dc);
        return;
    }
    // The highlight box has to be drawn before the base class draws, or it would cover the label.
    // The painter's state is saved around this so that the pen and brush do not carry over to the
    // next icon.
    const QPalette palette = QApplication::palette();
    dc->save();
    dc->setPen(QPen(Qt::black));
    dc->setBrush(palette.color(QPalette::Highlight));
    dc->drawRect(GetSecondShape()->GetRect());
    dc->setPen(palette.color(QPalette::HighlightedText));
    canvas::CVisLinkElement::Draw(dc);
    dc->restore();
}

// --- Construction -------------------------------------------------------------------------

CAppViewer::WindowMaker CAppViewer::SetWindowMaker(WindowMaker maker)
{
    // The earlier maker is returned so that the caller can restore it. The change affects viewers
    // constructed afterwards; an existing viewer keeps its frame.
    WindowMaker before = std::move(windowMaker());
    windowMaker() = std::move(maker);
    return before;
}

// The order of the steps matters. Fonts, pictures and style flags must be set before LoadIcons,
// which builds shapes from them, and the icons must exist before the frame is made and the first
// one selected.
CAppViewer::CAppViewer(shell::CToolDocument* owner, const QString& applicationPath) : shell::CShellObject(owner)
{
    SetName(applicationPath);
    SetPath(applicationPath);
    SetHelpContext(0x42000000);
    // The history holds its records as untyped blocks, so this function has to cast each one back
    // to UndoRecord for the right destructor to run.
    undo_ = std::make_unique<CUndoHistory>(10, [](void* block) { delete static_cast<UndoRecord*>(block); });
    if (const shell::CShellSettings* settings = shell::shellSettings()) {
        fontFace_ = settings->GetFontName();
        fontSize_ = settings->GetFontSize();
        fontAttrib_ = settings->GetFontAttrib();
    }
    for (std::size_t i = 0; i < kPictureIds.size(); ++i)
        pictures_[i] =
            std::make_unique<canvas::CVisBitmapElement>(kPictureIds[i], QPoint(0, 0), QSize(0, 0), ui::SRCCOPY);
    // Sets the key and direction for sorting without adding Sorted itself, so the files first
    // appear in the order in which the application lists them.
    viewFlags_ = viewflag::ByName | viewflag::Ascending;
    if (setting(&shell::CShellSettings::GetIconic, 1) != 0)
        viewFlags_ |= viewflag::Iconic;
    LoadIcons();

    QString directory;
    QString file;
    SplitFilePath(applicationPath, directory, file);
    // For "/work/Session.app" the base is "Session", which gets the session title whatever its
    // case. Any other base is put after the application label.
    const QString base = labelOf(file);
    title_ = base.compare(QLatin1StringView("SESSION"), Qt::CaseInsensitive) == 0
                 ? ViewerText(appmgr::viewer::str::Session)
                 : ViewerText(appmgr::viewer::str::ApplicationLabel) + base;
    const QString procedureCaption =
        ViewerText(setting(&shell::CShellSettings::GetAdhocView, 0) != 0 ? appmgr::viewer::str::RequestsCaption
                                                                         : appmgr::viewer::str::ZolexecFilesCaption);
    // A maker set from outside comes first, then the registered main window if it has an MDI area.
    // With neither, frame_ stays null and the viewer works as a model alone, which is why uses of
    // frame_ are guarded.
    if (windowMaker()) {
        frame_ = windowMaker()(*this, title_, procedureCaption, ViewerText(appmgr::viewer::str::MasterFiles));
    } else if (auto* main = qobject_cast<shell::CFrameServices*>(zolva::engineif::registeredShellWindow());
               main != nullptr && main->mdiArea() != nullptr) {
        frame_ = ViewerFrameMaker(main->mdiArea())(*this, title_, procedureCaption,
                                                   ViewerText(appmgr::viewer::str::MasterFiles));
    }
    // The data pane starts active only when the settings hide the procedures and show the data
    // files; in all other cases it is pane 0.
    activePane_ = setting(&shell::CShellSettings::GetAppViewZolexec, 1) == 0 &&
                          setting(&shell::CShellSettings::GetAppViewMaster, 1) != 0
                      ? 1
                      : 0;
    // Selects the first icon of the procedures or, if there are none, of the data files. With both
    // lists empty nothing is selected.
    const int first = procedureIcons_.GetSize() > 0 ? 0 : 1;
    if (icons(first).GetSize() > 0)
        link(first, 0)->ToggleSelected();
    // The frame became the active MDI child while it was made, before the viewer had it: the
    // menu work of the activation is done now.
    if (auto* child = frame_ ? qobject_cast<QMdiSubWindow*>(frame_->window()) : nullptr;
        child != nullptr && child->mdiArea() != nullptr && child->mdiArea()->activeSubWindow() == child)
        OnActivate(child, true, child, nullptr);
    Show();
}

// The file entries are plain pointers kept in the icons, so they must go through DeleteIcon. The
// shared pictures are members and outlive this body, so no icon is left pointing at a destroyed
// image.
CAppViewer::~CAppViewer()
{
    for (int pane = 0; pane < 2; ++pane)
        while (icons(pane).GetSize() > 0)
            DeleteIcon(pane, icons(pane).GetSize() - 1);
    frame_.reset();
}

shell::CShellObject* MakeAppViewer(const QString& application, CAppManager* manager)
{
    // The viewer deletes itself when it closes, after telling the manager.
    return new CAppViewer(manager, application);
}

// The cast relies on the lists holding nothing but CLabelElement objects, as LoadIcons puts there.
canvas::CLabelElement* CAppViewer::icon(int pane, int index) const
{
    return static_cast<canvas::CLabelElement*>(icons(pane).GetAt(index));
}

// The icon's data value is the address of its CAppFileEntry, stored when the icon is made. The
// entry belongs to the icon and lives until DeleteIcon.
CAppFileEntry* CAppViewer::entry(int pane, int index) const
{
    return reinterpret_cast<CAppFileEntry*>(icon(pane, index)->GetData());
}

CAppViewerLink* CAppViewer::link(int pane, int index) const
{
    return static_cast<CAppViewerLink*>(icon(pane, index)->GetShape());
}

// The element's label field holds the resolved path, not the text the user sees, which is in the
// link's second shape. It is empty when the file could not be resolved.
QString CAppViewer::fullName(int pane, int index) const
{
    return icon(pane, index)->label;
}

// Returns the viewer's own image, or null for an id outside the table. The same id gives the same
// address each time, which ShowsOpenPicture depends on.
const QImage* CAppViewer::picture(unsigned id) const
{
    for (std::size_t i = 0; i < kPictureIds.size(); ++i)
        if (kPictureIds[i] == id)
            return pictures_[i]->GetBitmap();
    return nullptr;
}

canvas::CVisShape* CAppViewer::NewPicture(unsigned id) const
{
    // The viewer keeps the eight pictures; every icon's picture only points at one.
    return new canvas::CVisTransparentBitmapElement(const_cast<QImage*>(picture(id)), false, QPoint(0, 0), QSize(0, 0),
                                                    ui::SRCCOPY, kPictureValue);
}

// A new link starts with the closed picture, whatever the state of the file's tool; the open one
// is put in by SetPicture.
CAppViewerLink* CAppViewer::NewIconicLink(int pane, const QString& label) const
{
    auto* text = new canvas::CVisTextElement(label, QPoint(0, 0), fontSize_, fontFace_, fontAttrib_, ui::SRCCOPY);
    return new CAppViewerLink(NewPicture(pane == 0 ? viewerbitmap::ProcedureClosed : viewerbitmap::DataClosed), text,
                              QPoint(0, 0), canvas::vislink::BelowCentred);
}

// The tab stops must have been computed before this is called, because the row is laid out with
// them. Here too the link starts with the closed picture.
CAppViewerLink* CAppViewer::NewTabularLink(int pane, const QString& rowName) const
{
    auto* row = new canvas::CVisTabbedTextElement(GetFileRowText(rowName), tabStops_.data(), QPoint(0, 0), fontSize_,
                                                  fontFace_, fontAttrib_, ui::SRCCOPY);
    return new CAppViewerLink(
        NewPicture(pane == 0 ? viewerbitmap::SmallProcedureClosed : viewerbitmap::SmallDataClosed), row, QPoint(0, 0),
        canvas::vislink::RightCentred);
}

CAppViewerLink* CAppViewer::NewStyledLink(int pane, const QString& label, const QString& rowName) const
{
    return (viewFlags_ & viewflag::Iconic) != 0 ? NewIconicLink(pane, label) : NewTabularLink(pane, rowName);
}

// Without a resolved path the row is built from the file name alone. The entry starts with no tool
// and no text file, and DeleteIcon must free it.
canvas::CLabelElement* CAppViewer::NewFileIcon(int pane, const QString& label, const QString& fileName,
                                               const QString& full) const
{
    auto* element = new canvas::CLabelElement(NewStyledLink(pane, label, full.isEmpty() ? fileName : full), full, full);
    element->SetData(reinterpret_cast<std::uintptr_t>(new CAppFileEntry{nullptr, nullptr, fileName}));
    return element;
}

// Compares addresses, not pixels, which works because the icons share the viewer's images. The
// answer holds only while the icon's shape was built in the style that viewFlags_ names at the
// moment.
bool CAppViewer::ShowsOpenPicture(int pane, int index) const
{
    const auto* bitmap = static_cast<const canvas::CVisBitmapElement*>(link(pane, index)->GetFirstShape());
    const bool iconic = (viewFlags_ & viewflag::Iconic) != 0;
    const unsigned open = pane == 0 ? (iconic ? viewerbitmap::ProcedureOpen : viewerbitmap::SmallProcedureOpen)
                                    : (iconic ? viewerbitmap::DataOpen : viewerbitmap::SmallDataOpen);
    return bitmap->GetBitmap() == picture(open);
}

void CAppViewer::SetPicture(int pane, int index, bool open)
{
    const bool iconic = (viewFlags_ & viewflag::Iconic) != 0;
    unsigned id = 0;
    if (pane == 0)
        id = iconic ? (open ? viewerbitmap::ProcedureOpen : viewerbitmap::ProcedureClosed)
                    : (open ? viewerbitmap::SmallProcedureOpen : viewerbitmap::SmallProcedureClosed);
    else
        id = iconic ? (open ? viewerbitmap::DataOpen : viewerbitmap::DataClosed)
                    : (open ? viewerbitmap::SmallDataOpen : viewerbitmap::SmallDataClosed);
    link(pane, index)->SetFirstShape(NewPicture(id));
    InvalidateIcon(pane, index);
}

// The index is ignored and the whole pane is redrawn, so a change to one icon costs a repaint of
// all that are visible.
void CAppViewer::InvalidateIcon(int pane, int)
{
    QWidget* window = frame_ ? frame_->pane(pane) : nullptr;
    // The icons are drawn on the pane's viewport: an update of the pane itself leaves them as drawn.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(window))
        view->viewport()->update();
    else if (window != nullptr)
        window->update();
}

void CAppViewer::DeleteIcon(int pane, int index)
{
    // The entry must be deleted first, since it is reached through the icon. Removal moves the
    // later icons down by one, so loops that empty a pane run from its end.
    delete entry(pane, index);
    icons(pane).RemoveAndDeleteAt(index);
}

// --- Building the icons -------------------------------------------------------------------

void CAppViewer::LoadIcons()
{
    if (frame_) {
        frame_->SetRowGap(10);
        frame_->SetColumnGap(10);
    }
    // The gaps are kept here as well as in the frame: during construction there is no frame yet,
    // and the line steps are computed from these members.
    rowGap_ = 10;
    columnGap_ = 10;
    for (int pane = 0; pane < 2; ++pane)
        while (icons(pane).GetSize() > 0)
            DeleteIcon(pane, icons(pane).GetSize() - 1);

    const CZOLAPP application(GetPath(), 1);
    for (int pane = 0; pane < 2; ++pane) {
        QStringList names;
        if (pane == 0)
            application.GETTASKLIST(names);
        else
            application.GETDATALIST(names);
        // The files along the search path, listed once: a look-up of each name on its own would
        // read the folders once for every icon.
        QStringList visible;
        if (pane == 0)
            application.GETNEWVISIBLETASKLIST(visible, QStringLiteral("*"), 1);
        else
            application.GETNEWVISIBLEDATALIST(visible, QStringLiteral("*"), 1);
        // The key is the file name alone in upper case, so "/apps/car.mas" is found under
        // "CAR.MAS" however the application spells it.
        QHash<QString, QString> found;
        for (const QString& path : visible) {
            QString key = path.mid(path.lastIndexOf(u'/') + 1);
            MakeUpper(key);
            found.insert(key, path);
        }
        icons(pane).SetSize(static_cast<int>(names.size()));
        for (int i = 0; i < names.size(); ++i) {
            QString key = names[i];
            MakeUpper(key);
            // A name with a folder in it skips the table, because the table knows only bare names.
            // It is resolved by the engine, as is a name that the listing did not contain.
            QString full = names[i].contains(u'/') ? QString() : found.value(key);
            if (full.isEmpty() && pane == 0)
                application.GETFQTASKNAME(names[i], full);
            else if (full.isEmpty())
                application.GETFQDATANAME(names[i], full);
            // Every icon is first built in the iconic style. In the tabular style
            // BuildTabularIcons then exchanges the shapes, once all icons and their entries exist.
            auto* element = new canvas::CLabelElement(NewIconicLink(pane, labelOf(names[i])), full, full);
            element->SetData(reinterpret_cast<std::uintptr_t>(new CAppFileEntry{nullptr, nullptr, names[i]}));
            icons(pane).SetAt(i, element);
        }
    }
    if ((viewFlags_ & viewflag::Iconic) == 0)
        BuildTabularIcons();
}

// Turns column widths in characters into running positions in pixels, in place; element 0 is the
// number of columns. If an X is 8 pixels wide, the widths 13, 12, 8, 8, 8 become 104, 200, 264,
// 328, 392.
void CAppViewer::ComputeTabStops()
{
    const canvas::CVisFont font(fontSize_, nullptr, fontFace_, fontAttrib_);
    const int x = QFontMetrics(font.font()).horizontalAdvance(u'X');
    int sum = 0;
    for (int i = 1; i <= tabStops_[0]; ++i) {
        sum += tabStops_[i];
        tabStops_[i] = static_cast<std::int16_t>(sum * x);
    }
}

void CAppViewer::BuildTabularIcons()
{
    if (frame_) {
        frame_->SetRowGap(1);
        frame_->SetColumnGap(10);
    }
    rowGap_ = 1;
    columnGap_ = 10;
    // The widths are set afresh each time because ComputeTabStops overwrites them. Running it on
    // its own results would add up pixels as if they were characters.
    tabStops_ = {5, 13, 12, 8, 8, 8};
    ComputeTabStops();
    for (int pane = 0; pane < 2; ++pane)
        for (int i = 0; i < icons(pane).GetSize(); ++i) {
            QString name = fullName(pane, i);
            // A file that was not resolved still gets a row, made from its upper-case name.
            if (name.isEmpty()) {
                name = entry(pane, i)->name;
                MakeUpper(name);
            }
            // Only the shape is exchanged. The icon keeps its path and its entry, so a tool that
            // is open stays attached through a change of style.
            icon(pane, i)->SetShape(NewTabularLink(pane, name));
        }
    if ((viewFlags_ & viewflag::Sorted) != 0)
        SortFiles((viewFlags_ & viewflag::ByName) != 0);
}

// The counterpart of BuildTabularIcons: wider row gaps, and a label cut from the entry's name,
// which is present even when the path is empty.
void CAppViewer::BuildIconicIcons()
{
    if (frame_) {
        frame_->SetRowGap(10);
        frame_->SetColumnGap(10);
    }
    rowGap_ = 10;
    columnGap_ = 10;
    for (int pane = 0; pane < 2; ++pane)
        for (int i = 0; i < icons(pane).GetSize(); ++i)
            icon(pane, i)->SetShape(NewIconicLink(pane, labelOf(entry(pane, i)->name)));
    if ((viewFlags_ & viewflag::Sorted) != 0)
        SortFiles((viewFlags_ & viewflag::ByName) != 0);
}

// The caller sets the style in viewFlags_ first; this rebuilds the shapes to match.
void CAppViewer::ApplyStyle()
{
    if ((viewFlags_ & viewflag::Iconic) != 0)
        BuildIconicIcons();
    else
        BuildTabularIcons();
    ShowStatus();
    // Rebuilding gave the procedures closed pictures, so those with an open tool get the open
    // picture back. This has to follow the rebuild, which would otherwise replace it again.
    for (int i = 0; i < procedureIcons_.GetSize(); ++i)
        if (entry(0, i)->tool != nullptr)
            SetPicture(0, i, true);
    if (frame_) {
        frame_->Relayout();
        frame_->Repaint();
    }
}

int CAppViewer::GetStatusMessageId() const
{
    const bool iconic = (viewFlags_ & viewflag::Iconic) != 0;
    const bool adhoc = setting(&shell::CShellSettings::GetAdhocView, 0) != 0;
    const bool procedures = setting(&shell::CShellSettings::GetAppViewZolexec, 1) != 0;
    const bool data = setting(&shell::CShellSettings::GetAppViewMaster, 1) != 0;
    // Rows: both panes, procedures only, data only; columns: iconic and tabular, each without and
    // with the ad hoc view.
    static constexpr int table[3][4] = {{appmgr::viewer::str::IconsOfBoth, appmgr::viewer::str::IconsOfRequestsBoth,
                                         appmgr::viewer::str::RowsOfBoth, appmgr::viewer::str::RowsOfRequestsBoth},
                                        {appmgr::viewer::str::IconsOfProcedures, appmgr::viewer::str::IconsOfRequests,
                                         appmgr::viewer::str::RowsOfProcedures, appmgr::viewer::str::RowsOfRequests},
                                        {appmgr::viewer::str::IconsOfMasters, appmgr::viewer::str::IconsOfAdhocMasters,
                                         appmgr::viewer::str::RowsOfMasters, appmgr::viewer::str::RowsOfAdhocMasters}};
    // With neither pane switched on, the row for procedures only is used. For example, data only,
    // tabular and ad hoc gives row 2 and column 2 + 1 = 3, RowsOfAdhocMasters.
    const int row = procedures && data ? 0 : (data ? 2 : 1);
    return table[row][(iconic ? 0 : 2) + (adhoc ? 1 : 0)];
}

QString CAppViewer::StatusText() const
{
    // A plain click pops up the tool menu in the ad hoc view and at the Novice level.
    const bool menu =
        setting(&shell::CShellSettings::GetAdhocView, 0) != 0 || setting(&shell::CShellSettings::GetExperience, 1) == 0;
    return ViewerText(GetStatusMessageId()) + u' ' +
           ViewerText(menu ? viewertext::ClickHintMenu : viewertext::ClickHintChoose);
}

void CAppViewer::ShowStatus()
{
    ServicesCall()->SetStatusText(StatusText());
}

// The directory keeps its final slash, so the two parts joined give the path again: "/a/b.fex"
// becomes "/a/" and "b.fex". The directory is assigned before the name is read, so it must not be
// the same string as the path.
void CAppViewer::SplitFilePath(const QString& path, QString& directory, QString& name)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    directory = slash < 0 ? QString() : path.left(slash + 1);
    name = slash < 0 ? path : path.mid(slash + 1);
}

// The frame's answer counts when there is one, since its active pane may differ from the one last
// set here; the member serves a viewer without a frame.
int CAppViewer::activePane() const
{
    return frame_ ? frame_->GetActivePaneIndex() : activePane_;
}

void CAppViewer::SetActivePane(int pane)
{
    activePane_ = pane;
    if (frame_)
        frame_->SetActivePane(pane);
}

int CAppViewer::zoom() const
{
    return frame_ ? frame_->GetZoom() : zoom_;
}

void CAppViewer::SetZoom(int percent)
{
    zoom_ = percent;
    if (frame_)
        frame_->SetZoom(percent);
}

// Sets the present zoom once more. As zoom() asks the frame first, this also brings zoom_ up to
// date with the frame's value.
void CAppViewer::RelayoutAtZoom()
{
    SetZoom(zoom());
}

QWidget* CAppViewer::owningWindow() const
{
    return frame_ ? frame_->window() : nullptr;
}

// --- Opening an icon ----------------------------------------------------------------------

bool CAppViewer::IsEncrypted(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(160);
    // A file too short to hold all four marks is not encrypted; the marks were once compared
    // past the end of what was read.
    if (head.size() < 63)
        return false;
    // Where char is signed, a byte such as 0x8C would read as negative and never equal the
    // constant, hence the conversion.
    const auto at = [&](int offset) { return static_cast<unsigned char>(head[offset]); };
    // Positions 56 and 21 must both be 0x8C, and 62 and 36 must agree with each other: both 0x8A
    // or both 0x8B. One of each does not count.
    return at(56) == 0x8C && at(21) == 0x8C &&
           ((at(62) == 0x8A && at(36) == 0x8A) || (at(62) == 0x8B && at(36) == 0x8B));
}

// Recognises a procedure that is a single report or graph request, with nothing before it but the
// permitted leading chunks. Outside the ad hoc view, and for data files, the answer is Other
// without reading the file.
std::int16_t CAppViewer::GetProcedureKind(int pane, int index) const
{
    using namespace zolva::engineif;
    if (pane == 1 || setting(&shell::CShellSettings::GetAdhocView, 0) == 0)
        return procedurekind::Other;
    const QString name = fullName(pane, index);
    if (IsEncrypted(name))
        return procedurekind::Other;
    CWORDPAIRSPARSER parser(name, INITIAL_KEYS, TERMINAL_KEYS);
    CPARSERFILECHUNKLIST* list = parser.GETCHUNKLIST();
    if (list == nullptr)
        return procedurekind::Other;
    // The types that may stand before the request, each at most once and in this order.
    static constexpr int order[] = {11, 9, 12, 10, 3};
    int reached = -1;  // the place in order of the last accepted leading chunk
    std::int16_t kind = procedurekind::Other;
    bool request = false;
    for (int i = 0; i < list->GETCOUNT(); ++i) {
        CFILECHUNK* chunk = list->GETCHUNKAT(i);
        const QStringList* comments = chunk->GETCSTRINGCOMMENTARRAYPOINTER();
        // The request must be the last chunk, so anything after it disqualifies the procedure, as
        // does a comment on any chunk.
        if (request || (comments != nullptr && !comments->isEmpty()))
            return procedurekind::Other;
        const int type = chunk->GETTYPE();
        if (type == procedurekind::Report || type == procedurekind::Graph) {
            request = true;
            kind = static_cast<std::int16_t>(type);
            continue;
        }
        int place = -1;
        for (int k = 0; k < 5; ++k)
            if (order[k] == type)
                place = k;
        // Types 11, 12 and then a report are accepted, at places 0 and 2. Type 9 followed by 11 is
        // refused because place 0 lies before place 1, and a repeated type is refused because its
        // place is not higher.
        if (place < 0 || place <= reached)
            return procedurekind::Other;
        reached = place;
    }
    // An empty list, or leading chunks without a request after them, ends here as Other.
    return request ? kind : procedurekind::Other;
}

void CAppViewer::OpenEntry(int index, int pane)
{
    const QString name = fullName(pane, index);
    {
        // This only tests that the file can be read. The block closes it again before a tool opens
        // it.
        QFile file(name);
        if (name.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            QApplication::beep();
            messageBox(ViewerText(appmgr::viewer::str::FileCannotBeOpened), MB_OK, name);
            return;
        }
    }
    if (!ConfirmUnwritable(name))
        return;
    CAppFileEntry* fileEntry = entry(pane, index);
    // An icon has at most one tool: opening it again brings the running tool forward instead of
    // loading the file a second time.
    if (fileEntry->tool != nullptr) {
        fileEntry->tool->Activate();
        return;
    }
    if (IsEncrypted(name)) {
        QApplication::beep();
        messageBox(ViewerText(appmgr::viewer::str::EncryptedFile), MB_OK);
        return;
    }
    if (pane == 1) {
        // The entry owns the text and the tool works on its lines by pointer, so the text file
        // must stay as long as the tool does. If the launch fails, it is dropped at once.
        fileEntry->textFile = std::make_unique<shell::CTextFile>(name);
        if (fileEntry->textFile->Load() == 0) {
            messageBox(name, MB_OK, ViewerText(appmgr::viewer::str::FileCannotBeOpened));
            fileEntry->textFile.reset();
            return;
        }
        shell::CShellObject* tool = shell::LaunchFileTool(&fileEntry->textFile->GetLines(), this, name, GetPath());
        if (tool == nullptr) {
            fileEntry->textFile.reset();
            return;
        }
        // OnToolClosed decides by this kind whether and how the text is saved, so it must be set
        // before the tool can close.
        tool->SetKind(shell::toolkind::FileTool);
        fileEntry->tool = tool;
    } else {
        fileEntry->textFile.reset();
        // The Task Viewer reads the procedure itself; it gets no lines of ours.
        shell::CShellObject* tool =
            shell::LaunchTaskViewer(shell::CShellTool::sharedEmptyLines(), this, name, GetPath(), nullptr);
        if (tool == nullptr) {
            QApplication::beep();
            return;
        }
        tool->SetKind(shell::toolkind::TaskViewer);
        fileEntry->tool = tool;
    }
    // Reached only when a tool was launched; the failures above return with the closed picture
    // still in place.
    SetPicture(pane, index, true);
}

// The three outputs are filled in whatever the result. With acceptSelection false the selection is
// still reported, but false makes ChooseEntry ask the user.
bool CAppViewer::GetSelection(int& pane, int& count, int& selected, bool acceptSelection) const
{
    pane = activePane();
    count = icons(pane).GetSize();
    selected = kNoSelection;
    for (int i = 0; i < count; ++i)
        if (link(pane, i)->IsSelected()) {
            selected = i;
            break;
        }
    return selected != kNoSelection && acceptSelection;
}

// The index refers to the active pane and is written only when the result is true.
bool CAppViewer::ChooseEntry(int& index, int caption, int prompt, bool acceptSelection)
{
    int pane = 0;
    int count = 0;
    int selected = 0;
    if (GetSelection(pane, count, selected, acceptSelection)) {
        index = selected;
        return true;
    }
    if (count == 0) {
        messageBox(ViewerText(appmgr::viewer::str::EmptyPane), MB_OK,
                   ViewerText(appmgr::viewer::str::ApplicationViewer));
        return false;
    }
    QStringList names;
    // The names are listed in icon order, so the position picked in the dialog is the icon's
    // index.
    for (int i = 0; i < count; ++i)
        names << labelOf(entry(pane, i)->name);
    const auto& pick = viewerDialogs().listPick;
    if (!pick)
        return false;
    const std::optional<int> chosen = pick(owningWindow(), caption, prompt, names);
    if (!chosen || *chosen < 0 || *chosen >= count)
        return false;
    index = *chosen;
    return true;
}

// --- Tools closing and the viewer closing -------------------------------------------------

int CAppViewer::FindToolIcon(shell::CShellObject* tool, int& pane) const
{
    // The caller's pane is the loop variable: it names the right pane on a hit and is 2 when -1 is
    // returned, so check the result before using it. A null tool would match the first icon that
    // has none open.
    for (pane = 0; pane < 2; ++pane)
        for (int i = 0; i < icons(pane).GetSize(); ++i)
            if (entry(pane, i)->tool == tool)
                return i;
    return -1;
}

// Called when a tool closes: saves its modified text, frees the icon's entry and shows the closed
// picture. The result is false when no icon was holding the tool.
bool CAppViewer::OnToolClosed(shell::CShellObject* tool)
{
    for (int pane = 0; pane < 2; ++pane)
        for (int i = 0; i < icons(pane).GetSize(); ++i) {
            CAppFileEntry* fileEntry = entry(pane, i);
            if (fileEntry->tool != tool)
                continue;
            const std::int16_t kind = tool->GetKind();
            // A text file that came along with a Save As onto this icon is saved as its file.
            const auto save = [&] {
                if (fileEntry->textFile->GetPath() == fullName(pane, i))
                    fileEntry->textFile->Save();
                else
                    fileEntry->textFile->SaveAs(fullName(pane, i));
            };
            if (kind == shell::toolkind::FileTool) {
                if (tool->IsModified() && fileEntry->textFile) {
                    // The lines of a file tool are converted before they are written; the kinds in
                    // the next branch are saved as they stand.
                    shell::StringArrayAnsiToOem(fileEntry->textFile->GetLines());
                    save();
                }
            } else if (kind == 1 || kind == 3 || kind == 4 || kind == 6 || kind == 9) {
                if (tool->IsModified() && fileEntry->textFile)
                    save();
            } else if (kind != shell::toolkind::TaskViewer) {
                continue;  // kinds 5, 7, 8 and above 9: not an icon's tool
            }
            // The text may be dropped only after the save above. Clearing the tool lets CloseTools
            // see that the entry has been dealt with.
            fileEntry->textFile.reset();
            fileEntry->tool = nullptr;
            SetPicture(pane, i, false);
            Show();
            return true;
        }
    return false;
}

// Only asks, and closes nothing. The first tool that refuses ends the search, and the tools after
// it are not asked.
bool CAppViewer::CanClose()
{
    for (int pane = 0; pane < 2; ++pane)
        for (int i = 0; i < icons(pane).GetSize(); ++i)
            if (entry(pane, i)->tool != nullptr && !entry(pane, i)->tool->CanClose())
                return false;
    return true;
}

void CAppViewer::CloseTools()
{
    for (int pane = 0; pane < 2; ++pane)
        for (int i = 0; i < icons(pane).GetSize(); ++i) {
            CAppFileEntry* fileEntry = entry(pane, i);
            if (fileEntry->tool == nullptr)
                continue;
            // The pointer is copied because Close may lead to OnToolClosed, which clears the
            // entry's own. The text file is released last, as the tool may still need it for
            // saving while it closes.
            shell::CShellObject* tool = fileEntry->tool;
            tool->Close();
            // A tool that told us of its closing is gone from the entry already.
            if (fileEntry->tool == tool)
                fileEntry->tool = nullptr;
            fileEntry->textFile.reset();
        }
}

// Ends with the viewer deleting itself, so a caller must not touch any member after it returns. If
// the owner refuses the closing, the viewer and its frame stay, though both callers have closed
// the tools by then.
void CAppViewer::EndViewer()
{
    if (shell::CToolDocument* manager = owner(); manager != nullptr && !manager->ToolClosing(this))
        return;
    if (frame_)
        frame_->Destroy();
    delete this;
}

// Closing from the window asks the tools first and does nothing if one refuses. Close() skips that
// question.
void CAppViewer::OnClose(QWidget*)
{
    if (!CanClose())
        return;
    CloseTools();
    EndViewer();
}

void CAppViewer::Close()
{
    CloseTools();
    EndViewer();
}

void CAppViewer::Show()
{
    if (frame_)
        frame_->Show();
}

void CAppViewer::OnInputGained(QWidget*, QWidget*)
{
    ShowStatus();
}

// A step is the height of the first icon plus the row gap: 18 pixels and a gap of 1 give 19. With
// both panes empty the result is 0 and the step is left unwritten.
int CAppViewer::GetVertLineStep(int* step)
{
    const int pane = procedureIcons_.GetSize() > 0 ? 0 : 1;
    if (icons(pane).GetSize() == 0)
        return 0;
    *step = link(pane, 0)->GetRect().height() + rowGap_;
    return 1;
}

// Works like the vertical step, with the first icon's width and the column gap; the step is valid
// only when 1 is returned.
int CAppViewer::GetHorzLineStep(int* step)
{
    const int pane = procedureIcons_.GetSize() > 0 ? 0 : 1;
    if (icons(pane).GetSize() == 0)
        return 0;
    *step = link(pane, 0)->GetRect().width() + columnGap_;
    return 1;
}

}  // namespace zolva::appmgr
