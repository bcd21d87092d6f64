// The files a run makes for itself only (the temporary file beside a file being replaced, work
// files): removed when the run is ended by SIGTERM, SIGINT or SIGHUP, and, when it was ended in
// a way no program can catch, by a later run that finds them.
#pragma once

#include <string>
#include <string_view>

namespace zolva::win {

// Registers the file name in the directory of the descriptor (AT_FDCWD for a path) for removal
// on those signals. The descriptor must stay open while the file is registered. Answers the
// registration, or -1 when the registry is full or the name too long (the file is then only
// left to a later run). Async-signal-safe storage: nothing is allocated.
int registerRunFile(int directoryFd, std::string_view name);

// Forgets a registration (the file was renamed or removed); -1 does nothing.
void unregisterRunFile(int registration);

// Sets handlers for SIGTERM, SIGINT and SIGHUP that remove every registered file and then end
// the program by the same signal with its default action. A signal the program ignores stays
// ignored, and a handler set before is left in place.
void removeRunFilesOnSignals();

// The part of a file name that tells the run that made it: this process's id and "-".
std::string runTag();

// Removes, in the directory of the descriptor, the files of this user named prefix, a process
// id, "-" and six characters (prefix + runTag() + six characters, as made by a run) whose process
// no longer exists. Files of a living process, and every other name, stay.
void removeAbandonedRunFiles(int directoryFd, std::string_view prefix);

}  // namespace zolva::win
