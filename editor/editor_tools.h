// The text editor's registration with the frame's tool registry.
#pragma once

namespace zolva::editor {

// Registers the WYD window (the frame's File menu and the engine's editor requests), the text
// editor launcher of the tools and the Comment View's window. The program calls it at start-up.
void RegisterEditorTools();

}  // namespace zolva::editor
