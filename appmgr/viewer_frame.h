// The MDI child that holds the Application Viewer's two icon panes, the procedures pane above the
// data pane: it creates, places and zooms them and finds popups of the menu bar. Its commands and
// its close go to its controller.
#pragma once

#include "canvas/vis_palette.h"

#include "platform/ui/command.h"
#include "shell/shell_settings.h"

#include <QRect>
#include <QString>

class QMdiArea;
class QMenu;

namespace zolva::canvas {
class CDataPane;
class CProcPane;
class CViewerPane;
class CVisController;
class CVisElementArray;
}  // namespace zolva::canvas

namespace zolva::appmgr {

// Size types of LayoutPanes, as the window system numbers them.
namespace viewerframe {
inline constexpr int SIZE_RESTORED = 0;
inline constexpr int SIZE_MINIMIZED = 1;
inline constexpr int SIZE_MAXIMIZED = 2;
}  // namespace viewerframe

// Virtual operations added to CSavedPosMDIChild's: RelayoutPanes.
class CViewerFrame : public CSavedPosMDIChild, public canvas::CPaneHost, public zolva::ui::CommandTarget {
    Q_OBJECT
public:
    explicit CViewerFrame(canvas::CVisController* controller);
    ~CViewerFrame() override;

    // Adds the frame to the MDI area (saved placement, else rect), shows it, creates both panes
    // (control ids 0 and 1, each with its caption), places them by [Shell] AppViewZolexec and
    // AppViewMaster, lays them out, gives the active pane the keyboard input and posts itself a
    // size change. False when a window could not be made.
    bool Create(canvas::CVisElementArray* procIcons, canvas::CVisElementArray* dataIcons, unsigned styleFlags,
                int rowGap, int columnGap, const QString& title, const QString& procCaption, const QString& dataCaption,
                QMdiArea* parent, unsigned iconId, const QRect& rect);

    // Places the panes in a client area of cx by cy: the shown pane over all of it, a hidden one
    // 0 x 0; with both shown the procedures pane above (height cy / 2) and the data pane from
    // cy / 2 down (height cy / 2).
    void LayoutPanes(int sizeType, int cx, int cy);
    // Each pane's Relayout.
    virtual void RelayoutPanes();

    // Zoom of both panes; GetZoom answers the procedures pane's.
    void SetZoom(int percent);
    int GetZoom() const;

    // Pane 0 (procedures) or 1 (data); null for any other index.
    canvas::CViewerPane* GetPane(int index) const;
    canvas::CProcPane* procPane() const { return procPane_; }
    canvas::CDataPane* dataPane() const { return dataPane_; }
    // 1 when the data pane is the active pane, else 0.
    int GetActivePaneIndex() const;
    canvas::CViewerPane* activePane() const { return activePane_; }
    // Called by a pane that gained the keyboard input.
    void SetActivePane(canvas::CViewerPane* pane) override;

    void SetRowGap(int gap);
    void SetColumnGap(int gap);
    void SetProcedureCaption(const QString& text);
    void SetDataCaption(const QString& text);

    // The popup of menu (a QMenu or QMenuBar; null: the menu bar of the main window this frame
    // is in) whose item text, cut to 18 characters, equals name without regard to letter case;
    // null when none does.
    QMenu* FindSubMenu(QWidget* menu, const QString& name) const;

    canvas::CVisController* controller() const { return controller_; }
    unsigned iconId() const { return iconId_; }
    // The widget the panes are children of (the client area).
    QWidget* clientArea() const { return client_; }

    // Commands go to the controller.
    bool onCommand(int id) override;
    // The controller is going: the frame tells it nothing more.
    virtual void Detach() { controller_ = nullptr; }

protected:
    // Closing only tells the controller; it decides what becomes of the frame.
    void closeEvent(QCloseEvent* event) override;
    // Gaining the keyboard input hands it to the active pane.
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlacePanes(int cx, int cy);

    canvas::CProcPane* procPane_ = nullptr;
    canvas::CDataPane* dataPane_ = nullptr;
    canvas::CViewerPane* activePane_ = nullptr;
    canvas::CVisController* controller_;
    QWidget* client_ = nullptr;
    unsigned iconId_ = 0;
};

// The popup of menu (QMenu or QMenuBar) whose item text, cut to 18 characters, equals name
// without regard to case ("&" markers included); null when none does or menu is null.
QMenu* FindSubMenuOf(QWidget* menu, const QString& name);
// The menu bar of the main window a widget is in, or null.
QWidget* MenuBarOf(const QWidget* widget);

}  // namespace zolva::appmgr
