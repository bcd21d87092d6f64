// What the shell frame uses of the report painter's modules: the clean-up of
// its shared windows at exit and the trimming of trailing blanks.
#pragma once

#include <QString>

namespace zolva::shell {

// Removes, in place, every trailing character that is white space or the
// end-of-file character 26 (Ctrl-Z); answers the same string.
QString& TrimTrailingBlanks(QString& text);

// Deletes the windows that all painter windows share. No painter is part of
// this build, so there is never one to delete; the exit sequence calls it
// all the same.
void DestroyPainterSharedWindows();

}  // namespace zolva::shell
