// The application manager's makers, set in the frame's tool registry.
#include "appmgr/appmgr_tools.h"

#include "appmgr/app_manager.h"
#include "appmgr/app_viewer.h"
#include "appmgr/task_viewer.h"
#include "shell/tool_launchers.h"

#include <memory>

void RegisterAppManagerTools()
{
    zolva::shell::setAppManagerMaker([](QMdiArea* area) -> std::unique_ptr<zolva::shell::CAppManagerHooks> {
        return std::make_unique<CAppManager>(area);
    });
    // The manager opens applications in the Application Viewer.
    SetAppViewerFactory(MakeAppViewer);
    zolva::shell::setToolMaker(zolva::shell::LaunchedTool::TaskViewer, MakeTaskViewer);
}
