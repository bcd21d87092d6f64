// The packager tests' program registers every tool, as zolshell does at start-up.
#include "shell/workbench/workbench_tools.h"

namespace {
[[maybe_unused]] const bool registered = (zolva::workbench::RegisterWorkbenchTools(), true);
}  // namespace
