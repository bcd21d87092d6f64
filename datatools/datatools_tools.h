// The data description tools' registration with the frame's tool registry.
#pragma once

namespace zolva::datatools {

// Sets the chooser of a new data description and its suffix, which the file tool's launcher asks
// for a chunk that names no file, and the data description chooser of a new report (paint or
// assist). The program calls it at start-up.
void RegisterDataTools();

}  // namespace zolva::datatools
