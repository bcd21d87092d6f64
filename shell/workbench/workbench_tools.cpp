// The tool libraries the program is built with, registered with the frame.
#include "shell/workbench/workbench_tools.h"

#include "appmgr/appmgr_tools.h"
#include "deploy/deploy_tools.h"
#include "editor/editor_tools.h"

void RegisterWorkbenchTools()
{
    RegisterEditorTools();
    RegisterAppManagerTools();
    RegisterDeployTools();
    // The Application Manager opens the packager, which stands above it.
    setPackagerOpener(OpenApplicationPackager);
}
