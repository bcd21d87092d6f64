// The tool libraries the program is built with, registered with the frame.
#include "shell/workbench/workbench_tools.h"

#include "appmgr/appmgr_tools.h"
#include "deploy/deploy_tools.h"
#include "editor/editor_tools.h"
#include "request/request_tools.h"
#include "tools/tools_registration.h"

namespace zolva::workbench {

void RegisterWorkbenchTools()
{
    editor::RegisterEditorTools();
    appmgr::RegisterAppManagerTools();
    tools::RegisterCommandTools();
    request::RegisterRequestTools();
    deploy::RegisterDeployTools();
    // The Application Manager opens the packager, which stands above it.
    appmgr::setPackagerOpener(deploy::OpenApplicationPackager);
}

}  // namespace zolva::workbench
