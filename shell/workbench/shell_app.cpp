// zolshell's start-up and shut-down, in the order the workbench needs them.
#include "shell/workbench/shell_app.h"
#include "shell/shell_object.h"
#include "shell/splash_window.h"

#include "shell/painter_services.h"
#include "shell/output_wnd.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_ids.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"

#include "platform/engineif/engine_process.h"
#include "platform/grid/grid_defs.h"
#include "platform/ui/message_box.h"
#include "platform/ui/posted.h"
#include "platform/win/sharing.h"

#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace zolva::workbench {

using namespace zolva::shell;

namespace {

CShellApp* theApp = nullptr;

// The start code in the caption of the load error, as the system's program
// loader gave it: 2 for a program that is not there, 5 for one that may not
// be run, 0 for any other failure.
int loadErrorCode(const QString& program)
{
    const QFileInfo file(program);
    if (!file.exists())
        return 2;
    if (!file.isExecutable())
        return 5;
    return 0;
}

}  // namespace

CShellApp* shellApp()
{
    return theApp;
}

CShellApp::CShellApp(int& argc, char** argv)
    : QApplication(argc, argv),
      startupShowCommand_(SW_SHOWNORMAL),
      showCommand_(SW_SHOWNORMAL)
{
    theApp = this;
    setApplicationName(QStringLiteral("zolshell"));
    // The application ends when the main frame destroys itself, not when its
    // last window happens to close.
    setQuitOnLastWindowClosed(false);
    registerShellStrings();
    services_ = std::make_unique<shell::CShellServices>();
}

CShellApp::~CShellApp()
{
    ExitInstance();
    services_.reset();
    if (theApp == this)
        theApp = nullptr;
}

bool CShellApp::InitInstance()
{
    ui::setMessageBoxOwner(nullptr);

    // 1. Files must be shareable with locks.
    const win::SharingTest sharing = win::testFileSharing();
    if (!sharing.present) {
        std::fprintf(stderr, "zolshell: %s\n", sharing.error.c_str());
        ui::messageBox(shellText(str::NoSharing), ui::MB_OK | ui::MB_ICONSTOP | ui::MB_TASKMODAL,
                       shellText(str::SharingCaption));
        return false;
    }

    // 2. The engine program, unless it already runs.
    if (!startEngine())
        return false;

    // 3.
    engineif::CZOLVA().SETSERVERFLAG(1);

    // 4.
    settingsFileName_ = QStringLiteral("ZAVIZE.INI");

    // 5. The main frame (the tools are registered with it by the program).
    frame_ = std::make_unique<CShellFrame>(this);
    connect(frame_.get(), &CShellFrame::frameDestroyed, this, &QCoreApplication::quit, Qt::QueuedConnection);

    // 6. The engine interface reaches the frame through this object. (The
    // shell-services object serves the tools, none of which is in this build.)
    engineif::setShellApplication(this);

    // 7.
    showCommand_ = startupShowCommand_;
    if (showCommand_ != SW_SHOWMINNOACTIVE && shell::shellSettings() != nullptr &&
        shell::shellSettings()->GetMaximizeOnStartup() != 0)
        showCommand_ = SW_SHOWMAXIMIZED;

    // 8. The splash window (seen or not, as [DEBUG] SPLASH says) shows the main
    // frame once start-up is through and then goes.
    splash_ = shell::CSplashWnd::createForStartup(frame_.get(), showCommand_, splashPeriodMs_);

    // 9. The frame's start-up (the Application Manager, were it in this build).
    ui::sendMessage(frame_.get(), WM_SHELLSTARTUP);

    // The frame is built and the engine runs (it takes requests from now on):
    // the frame is shown as soon as the event loop runs. The splash no longer
    // waits its two fixed periods, which kept a ready frame hidden for 4 s.
    if (splash_)
        QMetaObject::invokeMethod(splash_.data(), &shell::CSplashWnd::FrameReady, Qt::QueuedConnection);

    // 10. The forms library is not part of this build: there is nothing to bind.
    // 11. The grid control's window class.
    return zolva::grid::TABLEINSTALL() == 0;
}

shell::CSplashWnd* CShellApp::splashWindow() const
{
    return splash_.data();
}

bool CShellApp::startEngine()
{
    if (engine_ && engine_->running())
        return true;
    if (!engine_) {
        engine_ = std::make_unique<engineif::EngineProcess>();
        connect(engine_.get(), &engineif::EngineProcess::reportReady, this, [this](const QString& path) {
            if (frame_ && !frame_->destroyed())
                frame_->ShowReport(path, engine_->runningRequest());
        });
        // Queued: printing a graph may ask for a file, which must not run inside the read of
        // the engine's answers.
        connect(
            engine_.get(), &engineif::EngineProcess::graphReady, this,
            [this](const QString& path) {
                if (frame_ && !frame_->destroyed())
                    frame_->ShowGraph(path);
            },
            Qt::QueuedConnection);
        connect(engine_.get(), &engineif::EngineProcess::engineDied, this, [this](const QString& why) {
            if (frame_ && !frame_->destroyed())
                frame_->SetStatusText(why);
        });
    }
    engine_->setProgram(engineProgram_);
    if (engine_->start())
        return true;
    std::fprintf(stderr, "zolshell: %s\n", engine_->lastError().toLocal8Bit().constData());
    ui::messageBox(shellText(str::LoadError), ui::MB_OK | ui::MB_ICONSTOP | ui::MB_TASKMODAL,
                   QStringLiteral("Load Error # %1").arg(loadErrorCode(engine_->program())));
    engine_.reset();
    return false;
}

int CShellApp::ExitInstance()
{
    zolva::grid::TABLEUNINSTALL();
    // A splash window still waiting goes first; the frame is gone by now when it
    // closed itself, and deleting it saves the settings.
    delete splash_.data();
    dialogHelpId_ = false;
    frame_.reset();
    if (engineif::shellApplication() == this)
        engineif::setShellApplication(nullptr);
    shell::DestroyPainterSharedWindows();
    // The engine program ends with the shell.
    if (engine_) {
        engine_->stop();
        engine_.reset();
    }
    // [QAFLAGS] WINFIN is not read: the shell ends itself alone, never the
    // user's desktop session.
    return 0;
}

void CShellApp::SetHelpContext(std::uint32_t context)
{
    // A window activated while a dialog is up is what F1 shows once the dialog ends: the frame
    // keeps it as the window's context.
    if (frame_)
        frame_->SetHelpContext(context);
}

void CShellApp::SetHelpId(unsigned id, std::uint32_t context)
{
    if (!frame_)
        return;
    dialogHelpId_ = true;
    frame_->SetHelpId(id, context);
}

void CShellApp::EndHelpId()
{
    if (!frame_)
        return;
    frame_->EndHelpId();
    // F1 after the dialog shows the window's topic again, not the dialog's
    // that has gone: the window's as the frame last heard it, since a tool
    // window sets its context on the frame itself.
    if (dialogHelpId_)
        frame_->SetHelpContext(frame_->windowHelpContext());
    dialogHelpId_ = false;
}

bool CShellApp::PostShellCommand(const QString& line)
{
    if (!frame_ || frame_->destroyed())
        return false;
    ui::postMessage(frame_.get(), WM_SHELLCOMMAND, 0, 0, line);
    return true;
}

bool CShellApp::PostEngineState(unsigned state)
{
    if (!frame_ || frame_->destroyed())
        return false;
    ui::postMessage(frame_.get(), WM_ENGINESTATE, static_cast<std::intptr_t>(state));
    return true;
}

}  // namespace zolva::workbench
