// The application manager tests' program registers every tool, as zolshell does at start-up; the
// manager's viewer is left out: each test gives the manager the viewer it opens (ManagerPlace).
#include "appmgr/app_manager.h"
#include "shell/workbench/workbench_tools.h"

using zolva::workbench::RegisterWorkbenchTools;

using zolva::appmgr::SetAppViewerFactory;

namespace {
[[maybe_unused]] const bool registered = (RegisterWorkbenchTools(), SetAppViewerFactory({}), true);
}  // namespace
