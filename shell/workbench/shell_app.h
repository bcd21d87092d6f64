// The application object of zolshell: start-up (file sharing, the engine
// program, the main frame, the engine interface's application pointer) and
// shut-down, and the operations through which the engine interface reaches
// the main frame.
#pragma once

#include "platform/engineif/czolva.h"
#include "platform/ui/command.h"

#include <QApplication>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

namespace zolva::engineif {
class EngineProcess;
}
namespace zolva::shell {
class CShellServices;
class CSplashWnd;
}  // namespace zolva::shell

namespace zolva::workbench {

class CShellFrame;

class CShellApp : public QApplication, public zolva::ui::CommandTarget, public zolva::engineif::ShellApplicationHooks {
    Q_OBJECT
public:
    // The splash window's period: should start-up never say the frame is
    // ready, the splash still shows it two periods on.
    static constexpr int kSplashPeriodMs = 2000;

    CShellApp(int& argc, char** argv);
    ~CShellApp() override;

    // Start-up; false ends the program (ExitInstance is still to be called).
    // May run again after ExitInstance.
    virtual bool InitInstance();
    // Shut-down: deletes the main frame when it is still there (which saves
    // the settings), ends the engine program and withdraws from the engine
    // interface. Answers the exit code.
    virtual int ExitInstance();

    // The engine interface's entry points (slots 11 to 15).
    void SetHelpContext(std::uint32_t context) override;
    void SetHelpId(unsigned id, std::uint32_t context) override;
    void EndHelpId() override;
    bool PostShellCommand(const QString& line) override;
    bool PostEngineState(unsigned state) override;

    CShellFrame* mainFrame() const { return frame_.get(); }
    zolva::engineif::EngineProcess* engine() const { return engine_.get(); }
    const QString& settingsFileName() const { return settingsFileName_; }
    // The show command the main frame is shown with (SW_ numbers).
    int showCommand() const { return showCommand_; }
    // The show command start-up was given (SW_SHOWNORMAL unless set).
    void setStartupShowCommand(int showCommand) { startupShowCommand_ = showCommand; }
    // The splash period (tests change it).
    void setSplashPeriod(int milliseconds) { splashPeriodMs_ = milliseconds; }
    // The start-up splash window until it has shown the frame (for tests).
    shell::CSplashWnd* splashWindow() const;
    // The engine program start-up runs (tests point it elsewhere); empty for
    // zavize beside zolshell. Takes effect when the engine is next started.
    void setEngineProgram(const QString& path) { engineProgram_ = path; }

private:
    bool startEngine();

    std::unique_ptr<zolva::engineif::EngineProcess> engine_;
    std::unique_ptr<CShellFrame> frame_;
    // The shell services the tools call, made with the application object.
    std::unique_ptr<shell::CShellServices> services_;
    // The start-up splash window until it has shown the frame and gone.
    QPointer<shell::CSplashWnd> splash_;
    QString settingsFileName_;
    QString engineProgram_;
    int startupShowCommand_;
    int showCommand_;
    int splashPeriodMs_ = kSplashPeriodMs;
    // Whether a dialog's help id stands in the frame for the window's help context.
    bool dialogHelpId_ = false;
};

// The one application object, or null.
CShellApp* shellApp();

}  // namespace zolva::workbench
