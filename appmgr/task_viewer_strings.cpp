// The Task Viewer's texts.
#include "appmgr/task_viewer_strings.h"

#include "shell/shell_ids.h"

#include "shell/shell_strings.h"

#include "platform/engineif/czolva.h"
#include "platform/ui/strings.h"

#include <utility>

namespace zolva::appmgr {

namespace {
// Each goes into the table only where no other part has put a text for the id.
constexpr std::pair<int, const char*> kTexts[] = {
    {20481, "Task Viewer"},
    {20489, "Delete Chunks"},
    {20494, "Select the chunks first."},
    {20510, "Task Viewer - "},
    {20511, " in "},
    {20532, "The procedure has changed. Do you want to save it?\n"},
    {20534, "Sans Serif"},
    {20537, "Click a chunk to select it; double-click or Enter opens it in its tool."},
    {20544, "Pasting chunks..."},
    {20547, "Run with Parameters"},
    {20548, "Parameters:"},
    {20557, "Choose a Chunk"},
    {20558, "Choose the chunk to edit as text:"},
    {20559, "Choose the chunk to open:"},
    {20576, "A chunk that is open in its tool cannot be deleted. Close its tool first."},
    {20584, "Choose a Task"},
    {20587, "Text:\n"},
    {20588, "Comments:\n"},
    {20589, "... (more lines follow)"},
    {20592, "- insertion point -"},
    {20594, "New Procedure (EX)"},
    {20596, "New Included Procedure (-INCLUDE)"},
    {20597, "Do you want to save the changes to"},
    {20628, "Request"},
    {20678, "Script"},
    {20683, "&Open"},
    {20684, "&Run"},
    {20688, "&Edit"},
    {20698, "&Edit as Text"},
    {20700, "The procedure cannot be found along the application's search paths."},
    {20819, "Choose a Form"},
    {taskviewer::str::CannotReadProcedure, "The procedure %1 cannot be read: %2"},
    {taskviewer::str::CannotWriteProcedure, "The procedure %1 could not be written: %2"},
    {taskviewer::str::BadParameters, "The parameters must stand on one line."},
    {taskviewer::str::ReplaceFile, "The file %1 exists already. Do you want to replace it?"},
    {taskviewer::str::SaveAsCaption, "Save Procedure As"},
    {taskviewer::str::InvalidToolKind,
     "A tool of the unknown kind %1 gave a chunk back; its lines are kept as they are."},
    {shell::str::ChunkTitle, "Chunk of %1"},
    {taskviewer::str::ChunkClickMenu, "Click a chunk for its menu; double-click or Enter opens it in its tool."},
    {taskviewer::str::KeepChunkChanges, "Do you want to keep the changes to this chunk of %1?"},
    {taskviewer::str::ChunkSavedAtOnce, "The procedure %1 is saved with them at once."},
    {taskviewer::str::ChunkSavedLater, "They go back to the Task Viewer; its Save writes them to %1."},
};
}  // namespace

// Runs its work once, on the first call, through the initialiser of a function-local static; later
// calls cost no more than a check. A text that another part registers after that first call is
// therefore not seen by the tests in the loop.
void taskviewer::registerViewerStrings()
{
    static const bool registered = [] {
        // The shell's texts go first, since the loop skips ids that are already held. The other
        // way round, the viewer's text could take the place of the shell's for an id they share.
        shell::registerShellStrings();
        // A text is added just where both sources lack the id: the string table has no entry and
        // the engine interface gives an empty string. For 20548, "Parameters:" goes in when both
        // tests find nothing; if either one finds a text, that one stays.
        for (const auto& [id, text] : kTexts)
            if (!zolva::ui::hasString(id) && zolva::engineif::GETRESSTRING(id).isEmpty())
                zolva::ui::registerStrings({{id, text}});
        return true;
    }();
    Q_UNUSED(registered);
}

// Registers on demand, so callers need no set-up step before they ask for a text.
QString taskviewer::viewerText(int id)
{
    registerViewerStrings();
    return shell::shellText(id);
}

}  // namespace zolva::appmgr
