// The Application Viewer's mouse and keys: selecting icons, the tool menu of a click, opening by
// double click, the preview of a file's first lines, zooming and moving the selection.
#include "appmgr/app_viewer.h"
#include "appmgr/appmgr_ids.h"

#include "canvas/vis_element.h"
#include "platform/ui/command.h"
#include "platform/ui/window_codes.h"
#include "platform/win/codepage.h"
#include "shell/info_window.h"
#include "shell/shell_settings.h"
#include "shell/text_file.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QWidget>

namespace zolva::appmgr {

namespace {

using zolva::ui::VK_CONTROL;
using zolva::ui::VK_DELETE;
using zolva::ui::VK_DOWN;
using zolva::ui::VK_LEFT;
using zolva::ui::VK_RETURN;
using zolva::ui::VK_RIGHT;
using zolva::ui::VK_TAB;
using zolva::ui::VK_UP;

// Turns mouse and key events in the two panes into selection changes, menus and opened files. A
// plain click selects an icon, notes its procedure kind in lastKind_ and may arm clickMenu_. A
// double click cancels that waiting menu and reads lastKind_ to choose how to open the icon, so
// the click has to be handled first. Keys start from the current selection instead and ask for the
// procedure kind afresh. Settings are read with a fallback, so the handlers also work when there
// is no settings object.
std::int16_t settingOr(std::int16_t (shell::CShellSettings::*get)() const, std::int16_t fallback)
{
    const shell::CShellSettings* settings = shell::shellSettings();
    return settings != nullptr ? (settings->*get)() : fallback;
}

}  // namespace

// The window may be the pane itself or anything inside it. A null or unrelated window, or a viewer
// without a frame, counts as the active pane.
int CAppViewer::paneOf(QWidget* wnd) const
{
    if (frame_ && wnd != nullptr) {
        if (wnd == frame_->pane(1) || frame_->pane(1)->isAncestorOf(wnd))
            return 1;
        if (wnd == frame_->pane(0) || frame_->pane(0)->isAncestorOf(wnd))
            return 0;
    }
    return activePane();
}

void CAppViewer::OnElementLButtonDown(QWidget* wnd, unsigned nFlags, QPoint, int index)
{
    const int pane = paneOf(wnd);
    OnIconClick(pane, nFlags, index);
}

void CAppViewer::OnIconClick(int pane, unsigned flags, int index)
{
    if (index < 0 || index >= icons(pane).GetSize())
        return;
    const bool shift = (flags & ui::MK_SHIFT) != 0;
    // The clicked icon is left out of the clearing, so the test below still sees whether it was
    // selected.
    if (!shift)
        for (int i = 0; i < icons(pane).GetSize(); ++i)
            if (i != index && link(pane, i)->IsSelected())
                link(pane, i)->Deselect();
    // A plain click selects the icon (an already selected one stays so); Shift toggles it.
    if (shift || !link(pane, index)->IsSelected())
        link(pane, index)->ToggleSelected();
    InvalidateIcon(pane, index);
    UpdateEditMenu();
    // Either setting is enough to turn the menu on. Without a settings object the fallbacks 0 and
    // 1 make both tests false, and a click only selects.
    const bool menu = settingOr(&shell::CShellSettings::GetAdhocView, 0) != 0 ||
                      settingOr(&shell::CShellSettings::GetExperience, 1) == 0;
    if (!shift && menu && !fullName(pane, index).isEmpty()) {
        // Noted at once, not when the menu opens, because a double click cancels the menu but
        // still needs the kind.
        lastKind_ = GetProcedureKind(pane, index);
        // The menu waits for the double-click time: a double-click opens the icon instead.
        clickMenu_.Arm([this, pane, index] {
            // The pane may have lost icons while the menu was waiting, so the index is checked
            // again.
            if (index < icons(pane).GetSize())
                ShowToolMenu(lastKind_, frame_ ? frame_->pane(pane) : nullptr, index);
        });
    } else {
        // A Shift click, or one that brings no menu, also drops the menu an earlier click left
        // waiting.
        clickMenu_.Cancel();
    }
}

// A report or graph gets two Open entries, first the one for its request tool and then the one for
// its own tool, which adds " Zolexec" to tell them apart. Other kinds get a single plain Open. Run
// is offered in pane 0 only.
std::unique_ptr<QMenu> CAppViewer::BuildToolMenu(std::int16_t kind, int pane) const
{
    auto menu = std::make_unique<QMenu>();
    const bool request = kind == procedurekind::Report || kind == procedurekind::Graph;
    if (request)
        menu->addAction(zolva::ui::commandAction(
            kind == procedurekind::Report ? appmgr::cmd::OpenReport : appmgr::cmd::OpenGraph,
            ViewerText(appmgr::viewer::str::Open) + u' ' +
                ViewerText(kind == procedurekind::Report ? appmgr::viewer::str::Report : appmgr::viewer::str::Graph),
            menu.get()));
    menu->addAction(zolva::ui::commandAction(
        appmgr::cmd::OpenInOwnTool,
        ViewerText(appmgr::viewer::str::Open) + (request ? QStringLiteral(" Zolexec") : QString()), menu.get()));
    if (pane == 0)
        menu->addAction(
            zolva::ui::commandAction(shell::cmd::RunItem, ViewerText(appmgr::viewer::str::Run), menu.get()));
    menu->addAction(
        zolva::ui::commandAction(appmgr::cmd::EditSelected, ViewerText(appmgr::viewer::str::EditAsText), menu.get()));
    return menu;
}

void CAppViewer::ShowToolMenu(std::int16_t kind, QWidget* paneWindow, int index)
{
    const int pane = paneWindow != nullptr ? paneOf(paneWindow) : activePane();
    std::unique_ptr<QMenu> menu = BuildToolMenu(kind, pane);
    // The icon's rectangle is in unzoomed units and zoom() is a percentage: at 80, a corner at
    // (40, 60) lands at (32, 48).
    QPoint at = link(pane, index)->GetRect().topLeft() * zoom() / 100;
    if (paneWindow != nullptr)
        at = paneWindow->mapToGlobal(at);
    // The menu is also the connection's context, so the connection ends when the menu is destroyed
    // on return.
    QObject::connect(menu.get(), &QMenu::triggered, menu.get(), [this](QAction* action) {
        OnCommand(owningWindow(), static_cast<std::uintptr_t>(zolva::ui::commandIdOf(action)), 0);
    });
    shell::TrackPopupAndDispatch(menu.get(), at);
}

void CAppViewer::OnLButtonDown(QWidget*, unsigned nFlags, QPoint)
{
    if ((nFlags & ui::MK_SHIFT) == 0)
        return;
    const int now = zoom();
    // Steps from 100 to 80, to 200 and back to 100. Any other zoom also goes to 100.
    SetZoom(now == 100 ? 80 : (now == 80 ? 200 : 100));
}

void CAppViewer::OnElementLButtonDblClk(QWidget* wnd, unsigned, QPoint, int index)
{
    // Comes before the index check, so that the waiting menu is dropped even when nothing is
    // opened.
    clickMenu_.Cancel();
    const int pane = paneOf(wnd);
    if (index < 0 || index >= icons(pane).GetSize())
        return;
    if (pane == 0 && (lastKind_ == procedurekind::Report || lastKind_ == procedurekind::Graph)) {
        OpenElement(index, pane, true);
        // Used up here, so that a later double click does not open as a request on an old kind.
        lastKind_ = procedurekind::Other;
        return;
    }
    OpenEntry(index, pane);
}

QString CAppViewer::PreviewText(int pane, int index) const
{
    const QString name = fullName(pane, index);
    QFile file(name);
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return ViewerText(appmgr::viewer::str::FileCannotBeOpened);
    QString text = ViewerText(appmgr::viewer::str::FirstLinesFile) + u'\n';
    // Ten passes are made whatever the file's length. A pass reads at most 80 bytes, so a line of
    // 200 bytes takes three of them (80, 80 and 40), and passes after the end of the file add
    // blank lines.
    for (int line = 0; line < 10; ++line) {
        QByteArray bytes = file.readLine(80);
        // Strips both CR LF and a lone LF, since one line feed is added back below.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        // The file's OEM bytes are shown as text; they used to be shown as raw bytes.
        text += QString::fromStdString(zolva::win::oemToUtf8(bytes.toStdString())) + u'\n';
    }
    return text + ViewerText(appmgr::viewer::str::ReleaseButtonClose);
}

void CAppViewer::OnElementRButtonDown(QWidget* wnd, unsigned, QPoint point, int index)
{
    const int pane = paneOf(wnd);
    if (index < 0 || index >= icons(pane).GetSize())
        return;
    shell::CInfoWin* window = nullptr;
    shell::ShowInfoWindow(wnd, PreviewText(pane, index), point, ViewerText(appmgr::viewer::str::SansSerif), 14, true,
                          &window);
    shell::DestroyInfoWindow(&window);
}

void CAppViewer::OnKeyDown(QWidget*, unsigned nChar, unsigned, unsigned)
{
    switch (nChar) {
        case VK_TAB:
            // Tab changes panes only when both settings are on, as they are taken to be without a
            // settings object.
            if (settingOr(&shell::CShellSettings::GetAppViewZolexec, 1) != 0 &&
                settingOr(&shell::CShellSettings::GetAppViewMaster, 1) != 0)
                SetActivePane(1 - activePane());
            break;
        case VK_RETURN: {
            int pane = 0;
            int count = 0;
            int selected = 0;
            if (!GetSelection(pane, count, selected, true) || count == 0)
                break;
            // Any kind but Other opens as a request here, provided the ad hoc setting is on.
            // Otherwise the icon opens as its plain entry.
            if (pane == 0 && settingOr(&shell::CShellSettings::GetAdhocView, 0) != 0 &&
                GetProcedureKind(pane, selected) != procedurekind::Other)
                OpenElement(selected, pane, true);
            else
                OpenEntry(selected, pane);
            break;
        }
        // The press is passed on with true; OnKeyUp passes every released key with false.
        case VK_CONTROL:
            OnKeyUpDuringDrag(VK_CONTROL, true);
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (!MoveSelection(nChar))
                QApplication::beep();
            break;
        case VK_DELETE:
            OnCommand(owningWindow(), taskviewer::EditDelete, 0);
            break;
        default:
            break;
    }
}

void CAppViewer::OnKeyUp(QWidget*, unsigned nChar, unsigned, unsigned)
{
    OnKeyUpDuringDrag(nChar, false);
}

// Moves from the selected icon s among n icons, laid out in c columns and r rows. A move that is
// refused returns false before anything is deselected, so the selection stays as it was.
bool CAppViewer::MoveSelection(unsigned key)
{
    int pane = 0;
    int n = 0;
    int s = 0;
    if (!GetSelection(pane, n, s, true))
        return false;
    int c = 0;
    int r = 0;
    if (frame_)
        frame_->PaneGrid(pane, c, r);
    else {
        c = n;  // without a window every icon stands in one row
        r = n > 0 ? 1 : 0;
    }
    int next = s;
    switch (key) {
        case VK_LEFT:
            if (s <= 0)
                return false;
            next = s - 1;
            break;
        case VK_UP:
            // With 4 columns, icon 2 has nothing above it (2 - 4 is below zero) and the move is
            // refused.
            if (s - c < 0 || r <= 1)
                return false;
            next = s - c;
            break;
        case VK_RIGHT:
            if (s >= n - 1)
                return false;
            next = s + 1;
            break;
        case VK_DOWN:
            // Below a short last row the move goes to the last icon. With 10 icons in 4 columns, 2
            // goes to 6, 7 would reach 11 and goes to 9 instead, and 9 is refused.
            if (s + c < n && r > 1)
                next = s + c;
            else if (r > 1 && s != n - 1)
                next = n - 1;
            else
                return false;
            break;
        default:
            return false;
    }
    // The test of c also guards the division below.
    if (c != 0 && frame_) {
        const int row = next / c;
        int first = 0;
        int last = 0;
        frame_->VisibleRows(pane, first, last);
        // Scrolls just far enough to show the row. Icon 9 in 4 columns is in row 2; with rows 0 to
        // 1 visible, the pane scrolls by 1. A row above the first gives a negative count.
        if (row < first)
            frame_->ScrollRows(pane, row - first);
        else if (row > last)
            frame_->ScrollRows(pane, row - last);
    }
    // Everything is cleared first, so a move from several selected icons ends with one.
    for (int i = 0; i < n; ++i)
        link(pane, i)->Deselect();
    link(pane, next)->Select();
    InvalidateIcon(pane, next);
    UpdateEditMenu();
    return true;
}

}  // namespace zolva::appmgr
