// What the shell frame uses of the report painter's modules: the clean-up of
// its shared windows at exit and the trimming of trailing blanks.
#pragma once

#include <QString>

namespace zolva::shell {

// Removes, in place, every trailing character that is white space or the
// end-of-file character 26 (Ctrl-Z); answers the same string.
QString& TrimTrailingBlanks(QString& text);

// Deletes the windows that all painter windows share, through the deleter the painter set
// when it was registered (nothing without one); the exit sequence calls it.
void DestroyPainterSharedWindows();
// Sets the painter's deleter of its shared windows; answers the one set before.
using PainterWindowsDeleter = void (*)();
PainterWindowsDeleter SetPainterSharedWindowsDeleter(PainterWindowsDeleter deleter);

}  // namespace zolva::shell
