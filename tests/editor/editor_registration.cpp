// The editor tests' program registers the editor's windows, as zolshell does at start-up.
#include "editor/editor_tools.h"

using zolva::editor::RegisterEditorTools;

namespace {
[[maybe_unused]] const bool registered = (RegisterEditorTools(), true);
}  // namespace
