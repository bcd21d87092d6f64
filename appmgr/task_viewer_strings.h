// The Task Viewer's texts: the message ids it shows, registered in the program's string table
// where no other part holds them, and a few texts of its own.
#pragma once

#include <QString>

namespace zolva::appmgr {

namespace taskviewer::str {
// Texts of the viewer's own, beyond the message ids.
inline constexpr int CannotReadProcedure = 28001;   // %1 path, %2 why
inline constexpr int CannotWriteProcedure = 28002;  // %1 path, %2 why
inline constexpr int BadParameters = 28003;
inline constexpr int ReplaceFile = 28004;  // %1 path
inline constexpr int SaveAsCaption = 28005;
inline constexpr int InvalidToolKind = 28006;   // %1 the tool kind
inline constexpr int KeepChunkChanges = 28008;  // %1 the procedure's file name
inline constexpr int ChunkSavedAtOnce = 28009;  // %1 the procedure's file name
inline constexpr int ChunkSavedLater = 28010;   // %1 the procedure's file name
inline constexpr int ChunkClickMenu = 28011;    // the status hint at the Novice level
}  // namespace taskviewer::str

namespace taskviewer {
// Registers the texts (once is enough).
void registerViewerStrings();
// The text of an id: the engine-interface library's, else the string table's.
QString viewerText(int id);
}  // namespace taskviewer

}  // namespace zolva::appmgr
