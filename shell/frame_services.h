// The main frame as the tools and the shell's services see it: the MDI area
// their windows open in, the status bar, the help context, the menu bar of the
// active tool window and the Application Manager's services. The program's
// frame implements it; a tool never needs more of the frame than this.
#pragma once

#include "platform/ui/command.h"
#include "platform/ui/docking_frame.h"

#include <QString>

#include <cstdint>
#include <memory>

class QMdiArea;
class QMenuBar;

namespace zolva::ui {
class CTemplateBar;
}

namespace zolva::shell {

class CFrameServices : public zolva::ui::CDockFrame, public zolva::ui::CommandTarget {
    Q_OBJECT
public:
    // The frame made last is the one shellFrame() answers until it goes.
    CFrameServices();
    ~CFrameServices() override;

    // The status bar's message field; an empty text clears it.
    virtual void SetStatusText(const QString& text) = 0;
    virtual QString GetStatusText() const = 0;
    // The status bar window, or null.
    virtual zolva::ui::CTemplateBar* statusBarWindow() const = 0;

    // The help context that F1 shows, and the help ids of dialogs.
    virtual void SetHelpContext(std::uint32_t context) = 0;
    virtual std::uint32_t helpContext() const = 0;
    virtual void SetHelpId(unsigned id, std::uint32_t context) = 0;
    virtual void EndHelpId() = 0;

    // The MDI area the tool windows open in.
    virtual QMdiArea* mdiArea() const = 0;
    // The menu bar of a tool window while it is the active MDI child (the
    // frame routes its commands and lists the MDI children at the end of the
    // popup at windowPopup, -1 for none); InstallShellMenu puts the frame's
    // own menu back.
    virtual void SetToolMenu(std::unique_ptr<QMenuBar> bar, int windowPopup) = 0;
    virtual void InstallShellMenu() = 0;

    // Shows the frame with a show command (SW_ numbers).
    virtual void ShowWithCommand(int showCommand) = 0;
    // True once the frame destroyed its window (closed or shut down).
    virtual bool destroyed() const = 0;

    // The Application Manager's services, each doing nothing (an empty name,
    // 0) while there is no Application Manager.
    virtual void AddFileToAppViewers(const QString& applicationName, const QString& fileName) = 0;
    virtual QString GetCurrentApplication() const = 0;
    virtual void SetActiveApplication(const QString& applicationName) = 0;
    virtual void OpenPackager(const QString& applicationName) = 0;
    virtual void UpdateAppViewersForAdhoc() = 0;
    virtual int ActivateCurrentAppViewer() = 0;

protected:
    // shellFrame() answers null from now on (a frame calls it as it goes, before its parts).
    void withdraw();
};

// The one main frame, or null while there is none.
CFrameServices* shellFrame();

}  // namespace zolva::shell
