// The main frame of zolshell: the MDI frame with the shell's menus, the status
// bar and the Output window; it carries out the menu commands of the shell as
// a whole and the command lines and state the engine sends.
#pragma once

#include "platform/ui/command.h"
#include "platform/ui/docking_frame.h"
#include "platform/ui/template_bar.h"
#include "shell/frame_services.h"
#include "shell/output_wnd.h"
#include "shell/shell_command.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMdiArea;
class QMenuBar;

namespace zolva::shell {
class CAppManagerHooks;
class CShellObject;
class CShellSettings;
class CommandDialogs;
}  // namespace zolva::shell

namespace zolva::workbench {

class CWorkbench;

class CShellFrame : public shell::CFrameServices {
    Q_OBJECT
public:
    // The caption of the Output window.
    static constexpr const char* kOutputCaption = "Output Window";
    // The File menu's entry that opens a procedure or text file chosen in the file dialog
    // in a WYD window (a new untitled procedure: shell::cmd::NewProcedure).

    // Creates the settings object on ZAVIZE.INI (made shell-wide), the menus,
    // the MDI area, the status bar and, when ShowOutput is set, the Output
    // window (minimised), and registers itself with the engine interface. The
    // frame is not shown. application is the last target of the command chain.
    explicit CShellFrame(zolva::ui::CommandTarget* application = nullptr);
    ~CShellFrame() override;

    // The dialogs the commands run; the frame owns them. The default set has
    // none of the command tools' dialogs.
    void setCommandDialogs(std::unique_ptr<shell::CommandDialogs> dialogs);

    // The status bar's message field (control 1); an empty text clears it.
    void SetStatusText(const QString& text) override;
    QString GetStatusText() const override;
    // The engine state field (control 6).
    QString engineStateText() const;

    // The help context that F1 shows, and the help ids of dialogs. F1 is
    // command 17005 in the frame, in every tool window and in every dialog
    // (modal ones included); a tool menu's help items are the frame's
    // commands: 20576 Contents (some tools call it 17005 under "&Contents":
    // 17005 stays F1), 20578 Using Help (also titled "&How to Use Help"),
    // 20580 About.
    void SetHelpContext(std::uint32_t context) override;
    std::uint32_t helpContext() const override { return helpContext_; }
    // The context last set for a window (by the window itself or through the application), which
    // a dialog's help id leaves alone: what F1 shows again once the dialog has gone.
    std::uint32_t windowHelpContext() const { return windowHelpContext_; }
    void SetHelpId(unsigned id, std::uint32_t context) override;
    void EndHelpId() override;

    // The engine's command line and state (the posted messages arrive here).
    void OnShellCommand(const QString& line);
    void OnEngineState(unsigned state);

    // The Output window, or null while it is closed.
    shell::COutputWnd* outputWindow() const { return output_; }
    QMdiArea* mdiArea() const override { return mdiArea_; }
    // The status bar built from template 14102, docked at the bottom.
    zolva::ui::CTemplateBar* statusBarWindow() const override { return statusBar_.get(); }
    zolva::ui::CommandRouter* router() const { return router_; }
    // The workbench toolbar, docked by the frame.
    CWorkbench* workbench() const { return workbench_.get(); }

    // Opens a report file the engine's viewer wrote in an MDI child at the
    // front, titled "Report - " and the run's name (the file's without one).
    void ShowReport(const QString& path, const QString& runName = {});
    // The points of a graph the engine wrote: the chart shown, printed or saved by the
    // graph's output (tools/graph_output.h); what came of it in the status bar, a failure in a box.
    void ShowGraph(const QString& path);

    // The menu bar of a tool window while it is the active MDI child. The
    // frame takes the bar, routes its commands through the command chain and
    // lists the MDI children at the end of the popup at windowPopup (-1: no
    // window list); the bar that was in goes. InstallShellMenu puts the
    // frame's own menu "ZOLSHELL" back (its window menu is the second popup),
    // as a tool does when it is deactivated; the frame also does so itself
    // once no MDI child is current any more.
    void SetToolMenu(std::unique_ptr<QMenuBar> bar, int windowPopup) override;
    void InstallShellMenu() override;

    // A data file newly added to an application: the Application Manager has
    // its open viewers of that application show it. Nothing while there is no
    // Application Manager, as in this build.
    void AddFileToAppViewers(const QString& applicationName, const QString& fileName) override;
    // The Application Manager's services, each doing nothing (an empty name, 0) without it.
    QString GetCurrentApplication() const override;
    void SetActiveApplication(const QString& applicationName) override;
    void OpenPackager(const QString& applicationName) override;
    void UpdateAppViewersForAdhoc() override;
    int ActivateCurrentAppViewer() override;
    // The Application Manager, made at start-up (WM_SHELLSTARTUP); null before and after.
    shell::CAppManagerHooks* appManager() const { return appManager_.get(); }
    // Makes the Application Manager and reopens the last application.
    void StartAppManager();
    // Shows the manager's window (hidden, iconic or not) and gives it the keyboard input.
    void OpenApplication(const QString& name);

    // Shows the frame with a show command (SW_ numbers).
    void ShowWithCommand(int showCommand) override;

    // Opens the file in a WYD window, or activates the one that has it open;
    // an empty path opens a new untitled procedure. Answers the window, or
    // null when the file cannot be read.
    shell::CShellObject* OpenInEditor(const QString& path);

    // The close sequence; false when it was refused (the frame stays): each
    // WYD window is asked first and may refuse.
    bool CloseSequence();
    // True once the frame destroyed its window (closed or shut down).
    bool destroyed() const override { return destroyed_; }

    bool onCommand(int id) override;
    bool onUpdateCommand(zolva::ui::CommandUpdate& update) override;

signals:
    // The frame destroyed its window: the application leaves its loop.
    void frameDestroyed();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class MenuKind { Shell, Output, Tool };
    void installMenu(bool outputMenu);
    void putMenuBar(QMenuBar* bar, int windowPopup, MenuKind kind);
    void installDialogHelpKey();
    void onSubWindowActivated();
    void onSubWindowGone();
    void setCaption();
    void fitEngineStateField();
    void placeFromSettings();
    void recordPosition();
    void recordNormalPosition();

    void unrecognisedCommand(const QString& line);
    void outputCommand(const shell::ShellCommand& command, const QString& line);
    bool createOutputWindow(bool minimised);
    void closeOutputWindow();
    void toggleOutputWindow();
    void destroyFrameWindow();

    void runGeneratedProcedure(int commandId);
    void runProcedureLines(const QStringList& lines, const QString& title = {});
    // Asks for a file (from start, which then holds the choice) and sends
    // the keyboard command that lineFor makes of it.
    void chooseAndOpen();
    bool closeEditorWindows();
    void chooseAndSend(const QString& title, int filterId, QString& start,
                       const std::function<std::optional<QString>(const QString&)>& lineFor);
    // The program of the Statistics, Wingraf or Winsolid command, found beside
    // zolshell or along PATH; empty when it is not installed.
    static QString helperProgram(int commandId);
    void startProgram(int commandId, bool minimiseAfter);
    void sendKeyboardCommand(const QString& line);
    void printSetup();
    void showHelpForContext();
    void showAppManager();

    std::unique_ptr<shell::CShellSettings> settings_;
    std::unique_ptr<shell::CommandDialogs> dialogs_;
    std::unique_ptr<CWorkbench> workbench_;
    // The children in the order they were last active (the most recent last), and the one that
    // takes the activation over when the active child closes.
    QList<QPointer<QMdiSubWindow>> usedOrder_;
    QPointer<QMdiSubWindow> heir_;
    QObject* closeWatch_ = nullptr;  // the filter that names the heir of a closing child
    std::unique_ptr<shell::CAppManagerHooks> appManager_;
    QMdiArea* mdiArea_ = nullptr;
    // The handler outlives the bar it serves (members go in reverse order).
    std::unique_ptr<zolva::ui::CBarItemHandler> statusHandler_;
    std::unique_ptr<zolva::ui::CTemplateBar> statusBar_;
    zolva::ui::CommandRouter* router_ = nullptr;
    QLabel* engineState_ = nullptr;        // status bar control 6
    QLabel* statusMessage_ = nullptr;      // status bar control 1
    shell::COutputWnd* output_ = nullptr;  // cleared by the window itself when it goes
    MenuKind menuKind_ = MenuKind::Shell;
    std::uint32_t helpContext_ = 0;
    std::uint32_t windowHelpContext_ = 0;
    QString wydStart_ = QStringLiteral("*.ZEX");
    QString lastWydPath_;  // the file WYD last opened from the frame
    QString execStart_ = QStringLiteral("*.ZEX");
    bool destroyed_ = false;
    bool placing_ = false;
};

}  // namespace zolva::workbench
