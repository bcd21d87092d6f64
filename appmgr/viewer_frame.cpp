/*
 * Builds an MDI child window that stacks a procedures pane above a data pane inside one client
 * widget, and passes commands and close requests to a controller. The settings decide which panes
 * get space, and they are read again on each placement. Create must succeed before the panes are
 * usable; after that, resizes of the client widget arrive through an event filter and lead to
 * PlacePanes. Both panes share the controller, and activePane_ records which of them receives the
 * keyboard focus when the frame gets it.
 */
#include "appmgr/viewer_frame.h"

#include "canvas/vis_controller.h"
#include "canvas/vis_palette.h"

#include "platform/ui/posted.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>

namespace zolva::appmgr {

namespace {

// Which panes show: the procedures pane unless only the data pane is asked for.
struct PaneShow {
    bool procedures;
    bool data;
};

// Without settings the result is procedures only. With both options off it falls back to the same,
// so at least one pane is always shown and Create can pick an active one.
PaneShow PanesShown()
{
    const shell::CShellSettings* settings = shell::shellSettings();
    const bool procedures = settings == nullptr || settings->GetAppViewZolexec() != 0;
    const bool data = settings != nullptr && settings->GetAppViewMaster() != 0;
    if (!procedures && !data)
        return {true, false};
    return {procedures, data};
}

}  // namespace

// Searches only the direct entries of the menu, not nested ones. Just the first 18 characters of
// an entry's text are compared, ignoring case, so a longer title matches by its first 18, while a
// name of more than 18 characters never matches.
QMenu* FindSubMenuOf(QWidget* menu, const QString& name)
{
    if (menu == nullptr)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr && action->text().left(18).compare(name, Qt::CaseInsensitive) == 0)
            return action->menu();
    }
    return nullptr;
}

// Climbs the parent chain, starting at the widget itself, to the nearest main window.
// QMainWindow::menuBar() creates an empty bar if there is none, so null means that no main window
// was found.
QWidget* MenuBarOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (const auto* frame = qobject_cast<const QMainWindow*>(w))
            return frame->menuBar();
    }
    return nullptr;
}

CViewerFrame::CViewerFrame(canvas::CVisController* controller) : controller_(controller)
{
    client_ = new QWidget(this);
    client_->setBackgroundRole(QPalette::Base);
    client_->setAutoFillBackground(true);
    // From here on resizes can arrive before Create has made the panes, which is why PlacePanes
    // checks for null.
    client_->installEventFilter(this);
    setWidget(client_);
}

CViewerFrame::~CViewerFrame()
{
    // client_ is a child widget that outlives this body, so the filter goes first to keep resizes
    // from reaching panes that are being deleted.
    client_->removeEventFilter(this);
    activePane_ = nullptr;
    delete procPane_;
    procPane_ = nullptr;
    delete dataPane_;
    dataPane_ = nullptr;
}

bool CViewerFrame::Create(canvas::CVisElementArray* procIcons, canvas::CVisElementArray* dataIcons, unsigned styleFlags,
                          int rowGap, int columnGap, const QString& title, const QString& procCaption,
                          const QString& dataCaption, QMdiArea* parent, unsigned iconId, const QRect& rect)
{
    iconId_ = iconId;
    if (!CSavedPosMDIChild::Create(title, rect, parent))
        return false;

    const std::uint32_t paneStyle = canvas::viscanvas::WS_VISIBLE | canvas::viscanvas::WS_CAPTION;
    procPane_ = new canvas::CProcPane(controller_, this, procIcons, styleFlags, rowGap, columnGap);
    procPane_->SetCaption(procCaption);
    dataPane_ = new canvas::CDataPane(controller_, this, dataIcons, styleFlags, rowGap, columnGap);
    dataPane_->SetCaption(dataCaption);
    const QSize client = client_->size();
    // A failure here leaves both pointers set; the destructor frees the panes.
    if (!procPane_->Create(QStringLiteral("procedures"), 0, client_, paneStyle, QRect()) ||
        !dataPane_->Create(QStringLiteral("data"), 1, client_, paneStyle, QRect()))
        return false;

    const PaneShow shown = PanesShown();
    activePane_ = shown.procedures ? static_cast<canvas::CViewerPane*>(procPane_) : dataPane_;
    PlacePanes(client.width(), client.height());
    RelayoutPanes();
    activePane_->setFocus(Qt::OtherFocusReason);
    // The size is read again when the call runs, instead of reusing the one captured before the
    // panes were created.
    zolva::ui::postCall(this, [this] {
        const QSize size = client_->size();
        LayoutPanes(viewerframe::SIZE_RESTORED, size.width(), size.height());
    });
    return true;
}

void CViewerFrame::PlacePanes(int cx, int cy)
{
    if (procPane_ == nullptr || dataPane_ == nullptr)
        return;
    const PaneShow shown = PanesShown();
    // A pane that is not shown stays alive with an empty rectangle. When both show, integer
    // halving splits the height: cy = 300 gives rows 0 to 149 to procedures and 150 to 299 to
    // data.
    if (shown.procedures && shown.data) {
        procPane_->setGeometry(0, 0, cx, cy / 2);
        dataPane_->setGeometry(0, cy / 2, cx, cy / 2);
    } else if (shown.procedures) {
        procPane_->setGeometry(0, 0, cx, cy);
        dataPane_->setGeometry(0, 0, 0, 0);
    } else {
        procPane_->setGeometry(0, 0, 0, 0);
        dataPane_->setGeometry(0, 0, cx, cy);
    }
}

void CViewerFrame::LayoutPanes(int, int cx, int cy)
{
    PlacePanes(cx, cy);
}

void CViewerFrame::RelayoutPanes()
{
    if (procPane_ != nullptr)
        procPane_->Relayout();
    if (dataPane_ != nullptr)
        dataPane_->Relayout();
}

void CViewerFrame::SetZoom(int percent)
{
    for (canvas::CViewerPane* pane : {GetPane(0), GetPane(1)}) {
        if (pane == nullptr)
            continue;
        // The qualified name calls the base version directly, bypassing any override. Scroll
        // ranges are updated between two layouts, so the last one runs with the new ranges.
        pane->CVisCanvas::SetZoom(percent);
        pane->Relayout();
        pane->UpdateScrollRanges();
        pane->Relayout();
    }
}

int CViewerFrame::GetZoom() const
{
    // SetZoom gives both panes the same value, so one is enough to ask; 100 stands in until the
    // pane exists.
    return procPane_ != nullptr ? procPane_->GetZoom() : 100;
}

canvas::CViewerPane* CViewerFrame::GetPane(int index) const
{
    if (index == 0)
        return procPane_;
    if (index == 1)
        return dataPane_;
    return nullptr;
}

int CViewerFrame::GetActivePaneIndex() const
{
    // No active pane also yields 0, the procedures index.
    return activePane_ != nullptr && activePane_ == static_cast<canvas::CViewerPane*>(dataPane_) ? 1 : 0;
}

void CViewerFrame::SetActivePane(canvas::CViewerPane* pane)
{
    // Only records the choice; focus moves at the next focusInEvent.
    activePane_ = pane;
}

void CViewerFrame::SetRowGap(int gap)
{
    for (canvas::CViewerPane* pane : {GetPane(0), GetPane(1)})
        if (pane != nullptr)
            pane->SetRowGap(gap);
}

void CViewerFrame::SetColumnGap(int gap)
{
    for (canvas::CViewerPane* pane : {GetPane(0), GetPane(1)})
        if (pane != nullptr)
            pane->SetColumnGap(gap);
}

void CViewerFrame::SetProcedureCaption(const QString& text)
{
    if (procPane_ != nullptr)
        procPane_->SetCaption(text);
}

void CViewerFrame::SetDataCaption(const QString& text)
{
    if (dataPane_ != nullptr)
        dataPane_->SetCaption(text);
}

QMenu* CViewerFrame::FindSubMenu(QWidget* menu, const QString& name) const
{
    return FindSubMenuOf(menu != nullptr ? menu : MenuBarOf(this), name);
}

bool CViewerFrame::onCommand(int id)
{
    return controller_ != nullptr && controller_->OnCommand(this, static_cast<std::uintptr_t>(id), 0) != 0;
}

void CViewerFrame::closeEvent(QCloseEvent* event)
{
    // Ignoring the event stops Qt from closing the window itself and leaves the outcome to the
    // controller.
    event->ignore();
    if (controller_ != nullptr)
        controller_->OnClose(this);
}

void CViewerFrame::focusInEvent(QFocusEvent* event)
{
    CSavedPosMDIChild::focusInEvent(event);
    if (activePane_ != nullptr)
        activePane_->setFocus(event->reason());
}

bool CViewerFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        const int type = isMinimized()   ? viewerframe::SIZE_MINIMIZED
                         : isMaximized() ? viewerframe::SIZE_MAXIMIZED
                                         : viewerframe::SIZE_RESTORED;
        LayoutPanes(type, size.width(), size.height());
    }
    // The resize is observed, not consumed: the base class still decides whether it goes on to
    // client_.
    return CSavedPosMDIChild::eventFilter(watched, event);
}

}  // namespace zolva::appmgr
