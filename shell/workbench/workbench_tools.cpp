// The tool libraries the program is built with, registered with the frame.
#include "shell/workbench/workbench_tools.h"

#include "appmgr/appmgr_tools.h"
#include "deploy/deploy_tools.h"
#include "editor/editor_tools.h"

namespace zolva::workbench {

void RegisterWorkbenchTools()
{
    editor::RegisterEditorTools();
    appmgr::RegisterAppManagerTools();
    deploy::RegisterDeployTools();
    // The Application Manager opens the packager, which stands above it.
    appmgr::setPackagerOpener(deploy::OpenApplicationPackager);
}

}  // namespace zolva::workbench
