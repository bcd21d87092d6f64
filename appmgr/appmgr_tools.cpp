// The application manager's makers, set in the frame's tool registry.
#include "appmgr/appmgr_tools.h"

#include "appmgr/app_manager.h"
#include "appmgr/app_viewer.h"
#include "appmgr/task_viewer.h"
#include "shell/tool_launchers.h"

#include <memory>
#include <utility>

namespace zolva::appmgr {

void RegisterAppManagerTools()
{
    shell::setAppManagerMaker(
        [](QMdiArea* area) -> std::unique_ptr<shell::CAppManagerHooks> { return std::make_unique<CAppManager>(area); });
    // The manager opens applications in the Application Viewer.
    SetAppViewerFactory(MakeAppViewer);
    shell::setToolMaker(shell::LaunchedTool::TaskViewer, MakeTaskViewer);
}

namespace {
PackagerOpener& openerSlot()
{
    static PackagerOpener opener;
    return opener;
}
}  // namespace

PackagerOpener setPackagerOpener(PackagerOpener opener)
{
    return std::exchange(openerSlot(), std::move(opener));
}

const PackagerOpener& packagerOpener()
{
    return openerSlot();
}

}  // namespace zolva::appmgr
