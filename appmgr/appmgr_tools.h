// The application manager's registration with the frame's tool registry.
#pragma once

namespace zolva::appmgr {

// Registers the Application Manager (made by the frame at start-up), its Application Viewer and
// the Task Viewer. The program calls it at start-up.
void RegisterAppManagerTools();

}  // namespace zolva::appmgr
