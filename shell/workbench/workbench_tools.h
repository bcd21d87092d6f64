// The program's tools: every tool library registered with the frame's tool registry.
#pragma once

namespace zolva::workbench {

// Calls each tool library's registration function; the program does so before its start-up.
void RegisterWorkbenchTools();

}  // namespace zolva::workbench
