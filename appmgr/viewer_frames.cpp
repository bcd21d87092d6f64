/*
 * Switches the main window's menu, the workbench buttons and the status text as MDI frames of
 * three kinds gain or lose activation, and lays out what those frames show. A frame subscribes to
 * the MDI area's subWindowActivated before it is created on screen; its handler passes the news to
 * a CFrameActivation and goes on to the controller only when the state really changed. The
 * CFrameActivation objects share one static pointer to the active one, so that a newcomer can undo
 * the previous frame's additions first. Commands and update questions reach the controller only
 * while their frame is active.
 */
#include "appmgr/viewer_frames.h"
#include "appmgr/appmgr_ids.h"

#include "canvas/vis_controller.h"
#include "canvas/vis_element.h"
#include "canvas/vis_element_array.h"
#include "canvas/vis_shapes.h"

#include "shell/frame_services.h"
#include "shell/shell_object.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"

#include "platform/ui/posted.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStyle>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <array>

namespace zolva::appmgr {

namespace {

// Static storage matters: the frames hold spans into these tables for their whole life. Commands
// must differ within a table, because buttons are taken off again by command, not by position.
constexpr std::array<FrameButton, 4> kAppButtons = {{
    {cmd::Package, buttonbitmap::Package, str::OpenHint},
    {cmd::EditSelected, buttonbitmap::Edit, str::PropertiesHint},
    {cmd::NewButton, buttonbitmap::New, str::NewApplicationHint},
    {cmd::OpenSelected, buttonbitmap::Open, str::OpenHint},
}};

constexpr std::array<FrameButton, 2> kTaskButtons = {{
    {cmd::EditSelected, buttonbitmap::Edit, str::PropertiesHint},
    {cmd::OpenSelected, buttonbitmap::Open, str::OpenHint},
}};

// Asks the settings afresh at each call; without settings the answer is no.
bool adhocView()
{
    const shell::CShellSettings* settings = shell::shellSettings();
    return settings != nullptr && settings->GetAdhocView() != 0;
}

// The controller's answer to an update question, when the controller takes them.
bool askController(canvas::CVisController* controller, zolva::ui::CommandUpdate& update)
{
    // A cast across to an interface the controller may or may not have. A null controller also
    // gives null here, so the question then goes unanswered with false.
    auto* target = dynamic_cast<zolva::ui::CommandTarget*>(controller);
    return target != nullptr && target->onUpdateCommand(update);
}

// The MDI area reports no active child while another top-level window (a message box over the
// frame) has the focus, and does not report its child again when the frame gets the focus back:
// the child it keeps as current is still the active one, and keeps its menu and buttons.
bool lostToOtherWindow(const QMdiArea* area, const QMdiSubWindow* frame, const QMdiSubWindow* window)
{
    // All conditions must hold for the silence to be ignored. A named window is a real change, and
    // a hidden or minimised frame counts as deactivated even if the area still keeps it as
    // current.
    return window == nullptr && area->currentSubWindow() == frame && frame->isVisible() && !frame->isMinimized();
}

// Puts the two windows in the order OnMDIActivate takes them, the one gaining activation before
// the one losing it. With active false and other B, the call names B and then the frame. A frame
// whose controller is gone tells nobody.
void forwardActivation(canvas::CVisController* controller, QWidget* frame, bool active, QWidget* other)
{
    if (controller != nullptr)
        controller->OnMDIActivate(frame, active, active ? frame : other, active ? other : frame);
}

}  // namespace

std::span<const FrameButton> AppFrameButtons()
{
    return kAppButtons;
}

std::span<const FrameButton> TaskViewerFrameButtons()
{
    return kTaskButtons;
}

// ---- CFrameActivation

CFrameActivation::CFrameActivation(QMdiSubWindow* frame, ViewerMenu menu, std::span<const FrameButton> buttons)
    : frame_(frame),
      menu_(menu),
      buttons_(buttons)
{
}

// Clears the shared pointer if it names this object; otherwise the next frame to activate would
// call Activate on a destroyed one.
CFrameActivation::~CFrameActivation()
{
    QObject::disconnect(connection_);
    if (current() == this)
        current() = nullptr;
}

// One slot for frames of all three kinds, returned by reference so that callers can assign to it.
// Null means no frame is active.
CFrameActivation*& CFrameActivation::current()
{
    static CFrameActivation* active = nullptr;
    return active;
}

// Calling it again replaces the earlier connection, and a null area just ends it. The answer of
// Activate is dropped on this route, so a controller hears nothing through it.
void CFrameActivation::Connect(QMdiArea* area)
{
    QObject::disconnect(connection_);
    if (area == nullptr)
        return;
    connection_ = QObject::connect(area, &QMdiArea::subWindowActivated, frame_, [this, area](QMdiSubWindow* window) {
        if (!lostToOtherWindow(area, frame_, window))
            Activate(window == frame_);
    });
}

bool CFrameActivation::Activate(bool active)
{
    if (active == active_)
        return false;
    // The MDI area tells its frames in the order they were connected: the frame that was active
    // is taken off first, so that its menu, buttons and status text go before the new ones come.
    if (active && current() != nullptr && current() != this) {
        // Activate(false) on the old frame also empties current(). When the area's own signal
        // reaches that frame later, its state is already false and Activate answers false, so its
        // controller is not told twice; takenOver_ is what tells it now.
        CFrameActivation* before = current();
        before->Activate(false);
        if (before->takenOver_)
            before->takenOver_(frame_);
    }
    // Set before the shell is called, so that a nested call with the same state stops at the first
    // test instead of adding the menu and buttons twice.
    active_ = active;
    if (active)
        current() = this;
    else if (current() == this)
        current() = nullptr;
    shell::CFrameServices* shell = shell::shellFrame();
    shell::CShellServices* services = shell::shellServices();
    if (active) {
        std::unique_ptr<QMenuBar> bar = BuildViewerMenu(menu_);
        const shell::CShellSettings* settings = shell::shellSettings();
        // Without settings the Maintain popup stays; only an explicit 0 removes it.
        if (settings != nullptr && settings->GetMaintain() == 0)
            RemoveMaintainPopups(bar.get());
        // Ownership of the bar passes to the shell. If there is no shell frame, the bar is
        // destroyed at the end of this block.
        if (shell != nullptr)
            shell->SetToolMenu(std::move(bar), ViewerMenuWindowPopup(menu_));
        if (services != nullptr) {
            // Counts what was really added, so that deactivation takes off no button this frame
            // did not put in, for instance when the services were absent at activation.
            inserted_ = 0;
            for (const FrameButton& button : buttons_) {
                services->InsertWorkbenchButton(services->GetWorkbenchInsertIndex(), button.command, button.bitmap,
                                                shell::shellText(button.hint));
                ++inserted_;
            }
            services->RedrawWorkbench();
        }
    } else {
        // The shell frame may be in the middle of its own destruction while its children close;
        // its menu is then left alone.
        if (shell != nullptr && !shell->destroyed())
            shell->InstallShellMenu();
        if (services != nullptr) {
            services->SetStatusText(QString());
            // Its own buttons, by their commands: the window now active may have put its buttons
            // in at the insert index already.
            for (int i = 0; i < inserted_ && i < static_cast<int>(buttons_.size()); ++i)
                services->DeleteWorkbenchCommandButton(buttons_[static_cast<std::size_t>(i)].command);
            inserted_ = 0;
            services->RedrawWorkbench();
        }
    }
    return true;
}

// ---- CAppManagerFrame

CAppManagerFrame::CAppManagerFrame(canvas::CVisController* controller, canvas::CVisElementArray* elements,
                                   unsigned canvasFlags, int rowGap, int columnGap)
    : canvas::CCanvasMDIFrame(controller, elements, canvasFlags, rowGap, columnGap),
      activation_(this, ViewerMenu::AppManager, AppFrameButtons()),
      hideOnMinimize_(adhocView())
{
    activation_.SetOnTakenOver([this](QWidget* other) { forwardActivation(this->controller(), this, false, other); });
}

CAppManagerFrame::~CAppManagerFrame()
{
    // Must come before the members go: QObject drops connections only in its own destructor, and a
    // signal arriving between would use an activation_ that no longer exists.
    QObject::disconnect(connection_);
}

bool CAppManagerFrame::Create(const QString& title, QMdiArea* parent, unsigned iconId, const QRect& rect)
{
    // Connected first: showing the window may activate it at once.
    if (parent != nullptr) {
        connection_ = connect(parent, &QMdiArea::subWindowActivated, this, [this, parent](QMdiSubWindow* window) {
            if (!lostToOtherWindow(parent, this, window))
                OnActivate(window == this, window);
        });
    }
    return canvas::CCanvasMDIFrame::Create(title, parent, iconId, rect);
}

void CAppManagerFrame::OnActivate(bool active, QMdiSubWindow* other)
{
    // Repeated news ends here, so the steps below run once per real change.
    if (!activation_.Activate(active))
        return;
    if (active) {
        // Looked up after Activate, which has just handed over this frame's menu; earlier the
        // search would find the previous bar. Both items are off in ad hoc view.
        if (QMenuBar* bar = qobject_cast<QMenuBar*>(MenuBarOf(this))) {
            for (int id : {shell::cmd::SaveWork, shell::cmd::ClearWork})
                if (QAction* item = FindCommandAction(bar, id))
                    item->setEnabled(!adhocView());
        }
        // A hidden frame that is activated comes back into sight. Clearing hideOnMinimize_ makes
        // the next minimise an ordinary one, to an icon, even in ad hoc view.
        if (hidden_) {
            hidden_ = false;
            show();
            hideOnMinimize_ = false;
        }
    }
    forwardActivation(controller(), this, active, active ? nullptr : other);
}

void CAppManagerFrame::SavePlacement()
{
    if (shell::CShellSettings* settings = shell::shellSettings())
        settings->SaveAppManagerPos(this);
}

// Without settings the answer is 0 and rect is left as it was.
int CAppManagerFrame::RestorePlacement(QRect& rect)
{
    const shell::CShellSettings* settings = shell::shellSettings();
    return settings != nullptr ? settings->GetAppManagerPos(rect) : 0;
}

bool CAppManagerFrame::OnSysCommand(unsigned command)
{
    // The low four bits of a system command are used by the window system itself, so they are
    // masked off: 0xF022 still counts as SC_MINIMIZE. A minimise that may not hide is carried out
    // here, yet answers false.
    if ((command & 0xFFF0u) != SC_MINIMIZE || !adhocView() || !hideOnMinimize_) {
        if ((command & 0xFFF0u) == SC_MINIMIZE)
            ShowMinimized();
        return false;
    }
    // The frame hides only once a viewer has been activated in its place. Otherwise it stays as it
    // is and the command is used up.
    if (shell::shellFrame() != nullptr && shell::shellFrame()->ActivateCurrentAppViewer() != 0)
        Hide();
    return true;
}

void CAppManagerFrame::ShowMinimized()
{
    // Marks the state change as the frame's own. Without the flag, event() would undo it and post
    // another SC_MINIMIZE, which would come back here without end.
    minimizing_ = true;
    showMinimized();
    minimizing_ = false;
}

void CAppManagerFrame::Hide()
{
    // Brought to normal size first, so that a later show() does not return it as an icon or
    // maximised.
    if (isMinimized() || isMaximized())
        showNormal();
    hide();
    // Set last, because a resize during showNormal() with the frame in sight would clear the flag
    // in resizeEvent.
    hidden_ = true;
}

bool CAppManagerFrame::onUpdateCommand(zolva::ui::CommandUpdate& update)
{
    return isActiveFrame() && askController(controller(), update);
}

bool CAppManagerFrame::onCommand(int id)
{
    return isActiveFrame() && canvas::CCanvasMDIFrame::onCommand(id);
}

bool CAppManagerFrame::event(QEvent* event)
{
    // The minimise button and the system menu's Minimize arrive as a state change; it is
    // taken back and handled as the system command.
    if (event->type() == QEvent::WindowStateChange && !minimizing_ && isMinimized()) {
        // A change from minimised to minimised with other flags is no new request and goes to the
        // base class.
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (!(change->oldState() & Qt::WindowMinimized)) {
            // Taken back to where it was, so that a later restore brings that place back, not
            // the size of the icon it had for a moment.
            const QRect place = normalPlacement();
            // The restore below sends a state change of its own; the flag lets that one through to
            // the base class.
            minimizing_ = true;
            setWindowState(change->oldState());
            // A frame that was maximised gets its size from the area, so its normal place is not
            // forced on it.
            if (!place.isEmpty() && !(change->oldState() & Qt::WindowMaximized))
                setGeometry(place);
            minimizing_ = false;
            // After the minimise call has finished (it shows the window once more).
            zolva::ui::postCall(this, [this] { OnSysCommand(SC_MINIMIZE); });
            return true;
        }
    }
    return canvas::CCanvasMDIFrame::event(event);
}

void CAppManagerFrame::resizeEvent(QResizeEvent* event)
{
    // A minimised frame in ad hoc view keeps no placement.
    if (isMinimized() && adhocView())
        return;
    // A frame that is sized while in sight is no longer hidden.
    if (hidden_ && isVisible() && !isMinimized())
        hidden_ = false;
    canvas::CCanvasMDIFrame::resizeEvent(event);
}

// ---- CAppViewerFrame

CAppViewerFrame::CAppViewerFrame(canvas::CVisController* viewer)
    : CViewerFrame(viewer),
      activation_(this, ViewerMenu::AppViewer, AppFrameButtons())
{
    activation_.SetOnTakenOver([this](QWidget* other) { forwardActivation(this->controller(), this, false, other); });
}

CAppViewerFrame::~CAppViewerFrame()
{
    QObject::disconnect(connection_);
}

bool CAppViewerFrame::Create(canvas::CVisElementArray* procIcons, canvas::CVisElementArray* dataIcons,
                             unsigned styleFlags, int rowGap, int columnGap, const QString& title,
                             const QString& procCaption, const QString& dataCaption, QMdiArea* parent, unsigned iconId,
                             const QRect& rect)
{
    // Connected ahead of the base Create, which shows the frame and may activate it before
    // returning.
    if (parent != nullptr) {
        connection_ = connect(parent, &QMdiArea::subWindowActivated, this, [this, parent](QMdiSubWindow* window) {
            if (!lostToOtherWindow(parent, this, window) && activation_.Activate(window == this))
                forwardActivation(controller(), this, window == this, window);
        });
    }
    return CViewerFrame::Create(procIcons, dataIcons, styleFlags, rowGap, columnGap, title, procCaption, dataCaption,
                                parent, iconId, rect);
}

void CAppViewerFrame::SavePlacement()
{
    if (shell::CShellSettings* settings = shell::shellSettings())
        settings->SaveAppViewerPos(this);
}

int CAppViewerFrame::RestorePlacement(QRect& rect)
{
    const shell::CShellSettings* settings = shell::shellSettings();
    return settings != nullptr ? settings->GetAppViewerPos(rect) : 0;
}

bool CAppViewerFrame::onUpdateCommand(zolva::ui::CommandUpdate& update)
{
    return isActiveFrame() && askController(controller(), update);
}

bool CAppViewerFrame::onCommand(int id)
{
    return isActiveFrame() && CViewerFrame::onCommand(id);
}

void CAppViewerFrame::Detach()
{
    // Disconnected first, so that no later signal can activate the frame again. Activate is called
    // directly, without forwardActivation, so the departing controller is not called, and the base
    // then forgets it.
    QObject::disconnect(connection_);
    activation_.Activate(false);
    CViewerFrame::Detach();
}

void CAppViewerFrame::SetFirstRect(const QRect& rect)
{
    // Remembers the rectangle only if the frame really stands there. A frame restored to a saved
    // place gets a null one, which makes FitFirstRect leave it alone.
    firstRect_ = geometry() == rect ? rect : QRect();
}

void CAppViewerFrame::FitFirstRect(const QRect& rect)
{
    if (firstRect_.isNull() || rect.isNull())
        return;
    const bool minimized = isMinimized();
    // A minimised frame has the geometry of its icon, so the comparison is skipped for it. Once
    // firstRect_ is null, later fits no longer move the frame.
    if (isMaximized() || (!minimized && geometry() != firstRect_)) {
        firstRect_ = QRect();  // the user placed it
        return;
    }
    if (rect == firstRect_)
        return;
    firstRect_ = rect;
    // Restored, moved and minimised again, so that the new rectangle becomes the place a later
    // restore returns to.
    if (minimized)
        showNormal();
    setGeometry(rect);
    if (minimized)
        showMinimized();
}

QRect FirstViewerRect(QMdiArea* area)
{
    if (area == nullptr)
        return {};
    // The viewport has no dependable size until the area is shown; the contents rectangle stands
    // in for it.
    const QSize client = area->isVisible() ? area->viewport()->size() : area->contentsRect().size();
    const int iconSpacing = QApplication::style()->pixelMetric(QStyle::PM_IconViewIconSize) + 32;
    // With a client of 1000 by 700 and an icon size of 32, the result is left 250, width 750,
    // height 636. A client 300 wide meets both minimums: left 120 and width 240, which reaches
    // past its right edge.
    const int left = std::max(client.width() / 4, 120);
    return QRect(left, 0, std::max(client.width() - left, 240), std::max(client.height() - iconSpacing, 160));
}

// ---- CTaskViewerFrame

CTaskViewerFrame::CTaskViewerFrame(canvas::CVisController* controller, canvas::CVisElementArray* elements,
                                   unsigned canvasFlags, int rowGap, int columnGap)
    : canvas::CCanvasMDIFrame(controller, elements, canvasFlags, rowGap, columnGap),
      activation_(this, ViewerMenu::TaskViewer, TaskViewerFrameButtons())
{
    activation_.SetOnTakenOver([this](QWidget* other) { forwardActivation(this->controller(), this, false, other); });
}

CTaskViewerFrame::~CTaskViewerFrame()
{
    QObject::disconnect(connection_);
}

bool CTaskViewerFrame::Create(const QString& title, QMdiArea* parent, unsigned iconId, const QRect& rect)
{
    if (parent != nullptr) {
        connection_ = connect(parent, &QMdiArea::subWindowActivated, this, [this, parent](QMdiSubWindow* window) {
            if (!lostToOtherWindow(parent, this, window) && activation_.Activate(window == this))
                forwardActivation(controller(), this, window == this, window);
        });
    }
    return canvas::CCanvasMDIFrame::Create(title, parent, iconId, rect);
}

void CTaskViewerFrame::SavePlacement()
{
    if (shell::CShellSettings* settings = shell::shellSettings())
        settings->SaveTaskViewerPos(this);
}

int CTaskViewerFrame::RestorePlacement(QRect& rect)
{
    const shell::CShellSettings* settings = shell::shellSettings();
    return settings != nullptr ? settings->GetTaskViewerPos(rect) : 0;
}

// The width is turned into canvas units at the current zoom before the layout. Columns and rows
// start from their present values, so they are written back unchanged when there is no pair to lay
// out.
void CTaskViewerFrame::FlowLayout(int width)
{
    if (elements() != nullptr) {
        int columns = GetColumns(), rows = GetRows();
        PairLayoutElements(*elements(), canvas::LogicalWidth(zoom(), width), GetRowGap(), columns, rows);
        SetColumns(columns);
        SetRows(rows);
    }
    UpdateScrollRanges();
}

bool CTaskViewerFrame::onUpdateCommand(zolva::ui::CommandUpdate& update)
{
    return isActiveFrame() && askController(controller(), update);
}

bool CTaskViewerFrame::onCommand(int id)
{
    return isActiveFrame() && canvas::CCanvasMDIFrame::onCommand(id);
}

void PairLayoutElements(canvas::CVisElementArray& elements, int width, int rowGap, int& columns, int& rows)
{
    auto shape = [&elements](int i) -> canvas::CVisShape* {
        canvas::CVisElement* element = elements.GetAt(i);
        return element != nullptr ? element->GetShape() : nullptr;
    };
    const int count = elements.GetSize();
    const int pairs = count / 2;
    // The shapes of elements 0 and 1 set the measures for every pair, so both must exist. Even
    // indexes are the icons, odd ones their companions.
    if (pairs == 0 || shape(0) == nullptr || shape(1) == nullptr)
        return;
    const int e = width;
    const QRect r0 = shape(0)->GetRect(), r1 = shape(1)->GetRect();
    const int w0 = r0.width(), h0 = r0.height(), w1 = r1.width(), h1 = r1.height();
    const int pairWidth = w0 + w1;
    // An element without a shape is skipped, but its place stays empty and the others do not close
    // up.
    auto moveTo = [&shape](int i, int x, int y) {
        if (canvas::CVisShape* s = shape(i))
            s->MoveTo(x, y);
    };

    // Strictly less than half: at width 400 a pair 200 wide is already stacked. Take icons of 32
    // by 32, companions of 100 by 48 and a row gap of 10: a pair is 132 wide, three fit, and the
    // fourth would end at 528, so it starts a new row at y 58. Its icon stands 8 lower, centred
    // against the companion.
    if (pairWidth < e / 2) {
        columns = pairWidth > 0 ? e / pairWidth : 1;
        rows = 1;
        const int dy = (h1 - h0) / 2;
        int x = 0, y = 0;
        for (int k = 0; k < pairs; ++k) {
            if (x + pairWidth > e) {
                ++rows;
                x = 0;
                y += h1 + rowGap;
            }
            moveTo(2 * k, x, y + dy);
            moveTo(2 * k + 1, x + w0, y);
            x += pairWidth;
        }
        if (count % 2 != 0)
            moveTo(count - 1, x, y + dy);
    } else {
        rows = pairs + 1;
        columns = 1;
        // Centres the companion in the width and the icon above it. At width 300 with icons 32
        // wide and companions 200 wide, xoff is 50 and dx 84, so the icon starts at 134 and both
        // have their middle at 150. A companion wider than the canvas starts at 0 rather than at a
        // negative place.
        const int xoff = w1 < e ? (e - w1) / 2 : 0;
        const int dx = (w1 - w0) / 2;
        int y = 0;
        for (int k = 0; k < pairs; ++k) {
            moveTo(2 * k, dx + xoff, y);
            moveTo(2 * k + 1, xoff, y + h0);
            y += h0 + h1;
        }
        if (count % 2 != 0)
            moveTo(count - 1, dx + xoff, y);
    }
}

}  // namespace zolva::appmgr
