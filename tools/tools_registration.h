// The command tools' registration with the frame's tool registry.
#pragma once

// Sets the makers of the SET, USE and GRAPH tools and the Server Settings dialog's place in the
// frame. The program calls it at start-up.
namespace zolva::tools {
void RegisterCommandTools();
}  // namespace zolva::tools
