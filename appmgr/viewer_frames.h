// The MDI frames of the Application Manager, the Application Viewer and the Task Viewer. While
// active, each puts its own menu in the main window and its buttons on the workbench toolbar;
// each keeps its placement in the settings. The manager's frame hides instead of minimising in
// ad hoc view; the Task Viewer's lays its icons out in pairs.
#pragma once

#include "canvas/canvas_mdi_frame.h"
#include "appmgr/viewer_frame.h"
#include "appmgr/viewer_menus.h"

#include <QMetaObject>

#include <functional>
#include <span>

class QMdiArea;
class QMdiSubWindow;

namespace zolva::appmgr {

// A workbench button of a frame: its command, picture and hint text (a message id).
struct FrameButton {
    int command;
    int bitmap;
    int hint;
};

// The buttons of the manager's and the viewer's frames, and of the Task Viewer's.
std::span<const FrameButton> AppFrameButtons();
std::span<const FrameButton> TaskViewerFrameButtons();

// What the three frames do on activation and deactivation: the menus, the Maintain popup, the
// workbench buttons and the status text. The frame connects it to its MDI area.
class CFrameActivation {
public:
    CFrameActivation(QMdiSubWindow* frame, ViewerMenu menu, std::span<const FrameButton> buttons);
    ~CFrameActivation();
    CFrameActivation(const CFrameActivation&) = delete;
    CFrameActivation& operator=(const CFrameActivation&) = delete;

    // Follows the activation of the frame in its MDI area; call once the frame is in one.
    void Connect(QMdiArea* area);
    // Activated: the frame's menu (less Maintain when [Shell] Maintain is 0) and its buttons;
    // deactivated: "ZOLSHELL", an empty status text and the buttons taken off again. A repeat
    // of the state the frame is in already does nothing. Answers whether the state changed.
    bool Activate(bool active);
    bool isActive() const { return active_; }
    int buttonsInserted() const { return inserted_; }
    // Called with the frame that takes over when another frame's activation comes before this
    // frame has heard of its own deactivation: the frame tells its controller.
    void SetOnTakenOver(std::function<void(QWidget* other)> told) { takenOver_ = std::move(told); }

private:
    static CFrameActivation*& current();
    std::function<void(QWidget*)> takenOver_;

    QMdiSubWindow* frame_;
    ViewerMenu menu_;
    std::span<const FrameButton> buttons_;
    bool active_ = false;
    int inserted_ = 0;
    QMetaObject::Connection connection_;
};

// The frame of the Application Manager.
class CAppManagerFrame : public canvas::CCanvasMDIFrame {
    Q_OBJECT
public:
    CAppManagerFrame(canvas::CVisController* controller, canvas::CVisElementArray* elements, unsigned canvasFlags,
                     int rowGap, int columnGap);
    ~CAppManagerFrame() override;

    // The canvas's Create, then follows its activation.
    bool Create(const QString& title, QMdiArea* parent, unsigned iconId, const QRect& rect);

    void SavePlacement() override;
    int RestorePlacement(QRect& rect) override;

    // The system command SC_MINIMIZE (0xF020) in ad hoc view, while hide-on-minimise is set,
    // hides the frame when a viewer of the current application can be activated, and is
    // dropped when none can; every other command is carried out. Answers true when the command
    // was handled here (hidden or dropped).
    bool OnSysCommand(unsigned command);
    // Restores the frame, hides it and sets the hidden flag.
    void Hide();
    // Minimises the frame as a show command does (not the system command: it is never hidden).
    void ShowMinimized();
    void SetHidden(bool hidden) { hidden_ = hidden; }
    bool IsHidden() const { return hidden_; }
    bool hideOnMinimize() const { return hideOnMinimize_; }
    void ClearHideOnMinimize() { hideOnMinimize_ = false; }
    bool isActiveFrame() const { return activation_.isActive(); }
    const CFrameActivation& activation() const { return activation_; }

    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;
    // Commands are the frame's only while it is the active child: the shell's menu, in while
    // it is not, has other commands under the same ids.
    bool onCommand(int id) override;

    static constexpr unsigned SC_MINIMIZE = 0xF020;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnActivate(bool active, QMdiSubWindow* other);

    CFrameActivation activation_;
    bool hidden_ = false;
    bool hideOnMinimize_ = false;
    bool minimizing_ = false;
    QMetaObject::Connection connection_;
};

// The frame of an Application Viewer: the viewer is its controller.
class CAppViewerFrame : public CViewerFrame {
    Q_OBJECT
public:
    explicit CAppViewerFrame(canvas::CVisController* viewer);
    ~CAppViewerFrame() override;

    // The viewer frame's Create, then follows its activation.
    bool Create(canvas::CVisElementArray* procIcons, canvas::CVisElementArray* dataIcons, unsigned styleFlags,
                int rowGap, int columnGap, const QString& title, const QString& procCaption, const QString& dataCaption,
                QMdiArea* parent, unsigned iconId, const QRect& rect);

    void SavePlacement() override;
    int RestorePlacement(QRect& rect) override;
    bool isActiveFrame() const { return activation_.isActive(); }
    const CFrameActivation& activation() const { return activation_; }

    // Update questions go to the viewer when it answers them (it is then a CommandTarget).
    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;
    bool onCommand(int id) override;
    // Also gives up the activation: the shell's menu and buttons are back.
    void Detach() override;
    // The first rectangle the frame was made with when no saved place was there, and the fit of
    // a frame still at it to a new first rectangle (as the manager's, FitFirstRect).
    void SetFirstRect(const QRect& rect);
    void FitFirstRect(const QRect& rect);

private:
    CFrameActivation activation_;
    QMetaObject::Connection connection_;
    QRect firstRect_;
};

// The frame of a Task Viewer: its icons come in pairs (an icon and its companion) and one
// trailing icon, laid out as pairs in rows, or one pair a row when two pairs do not fit.
class CTaskViewerFrame : public canvas::CCanvasMDIFrame {
    Q_OBJECT
public:
    CTaskViewerFrame(canvas::CVisController* controller, canvas::CVisElementArray* elements, unsigned canvasFlags,
                     int rowGap, int columnGap);
    ~CTaskViewerFrame() override;

    bool Create(const QString& title, QMdiArea* parent, unsigned iconId, const QRect& rect);

    void SavePlacement() override;
    int RestorePlacement(QRect& rect) override;
    // The drop-target kind of the Task Viewer.
    int GetCanvasKind() const override { return 4; }
    // The pair layout for a width in pixels.
    void FlowLayout(int width) override;
    bool isActiveFrame() const { return activation_.isActive(); }
    const CFrameActivation& activation() const { return activation_; }

    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;
    bool onCommand(int id) override;

private:
    CFrameActivation activation_;
    QMetaObject::Connection connection_;
};

// The first rectangle of a viewer without a saved place: beside the manager's first place, the
// rest of the client width, as tall as the manager.
QRect FirstViewerRect(QMdiArea* area);

// The Task Viewer's pair layout of the elements for a width in canvas units; sets columns and
// rows. Nothing happens without a pair.
void PairLayoutElements(canvas::CVisElementArray& elements, int width, int rowGap, int& columns, int& rows);

}  // namespace zolva::appmgr
