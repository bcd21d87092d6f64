/*
 * Supplies the English texts of the application manager's captions, prompts, questions and
 * messages to the string table of the ui platform layer, keyed by number. A single function walks
 * a constant table of id and text pairs and registers the ids that have no string yet, so a text
 * registered earlier under the same id stays in force. The function has to run before a text is
 * looked up by its id. Texts with %1 to %3 are registered with these placeholders still in them.
 */
#include "appmgr/app_manager_strings.h"

#include "platform/ui/strings.h"

#include <utility>

namespace zolva::appmgr {

void RegisterAppManagerStrings()
{
    // The initialiser of a function-local static runs once: later calls skip the table, and a
    // concurrent first call waits until it is done. If it throws, the next call starts again from
    // the first entry.
    static const bool registered = [] {
        static constexpr std::pair<int, const char*> texts[] = {
            {20489, "Application Manager"},
            {20505, "Application Manager"},
            {20536, "Applications:"},
            {20543,
             "The application file could not be created: the name is not usable, or an "
             "application of that name exists already."},
            {20545, "New Application"},
            {20546, "Name of the new application:"},
            {20547, "Arguments for the procedure:"},
            {20548, "Run Application"},
            {20549, "Choose an application:"},
            {20550, "Application Properties"},
            {20551, "Open Application"},
            {20552, "Run Application"},
            {20580, "Delete Application"},
            {20581, "An application whose viewer is open cannot be deleted. Close its viewer first."},
            {20590, "Do you want to delete %1?"},
            {20604, "Opens the chosen application"},
            {20605, "Shows the properties of the chosen application"},
            {20620, "Makes a new application"},
            {20643, "This application has no comment."},
            {20653, "The application has no procedure to run."},
            {20679, "There are no applications in the application folder."},
            {20680, "&Open"},
            {20681, "&Run"},
            {20682, "&Properties..."},
            {20754, "Package Application"},
            {20796, "Application Packager"},
            {20842, "Application View"},
            {20843, "Ad Hoc View"},
            {20847, "Applications in a table:"},
            {20848, "Ad hoc view:"},
            {20849, "Ad hoc view, applications in a table:"},
            {str_app::ViewerMissing,
             "The Application Viewer is not part of this version of the ZOLVA "
             "Workbench, so \"%1\" cannot be opened."},
            {str_app::SessionKeptAside,
             "The default application %1 could not be read (%2).\n"
             "It was renamed to %3 and a new, empty one was made."},
            {str_app::SessionUnreadable,
             "The default application %1 could not be read (%2), and it "
             "could not be renamed to make a new one."},
            {str_app::PackagerName, "application packager"},
            {str_app::ReadOnlyApplication,
             "This application file is read-only: its changes cannot be "
             "saved."},
            {str_app::NotOnSearchPath, "The file %1 cannot be found along the application's search path."},
            {str_app::ClickHintMenu, "click one for its menu, double-click it to open it"},
            {str_app::ClickHintChoose, "click one to choose it, double-click it to open it"},
        };
        for (const auto& [id, text] : texts) {
            // The test is made per id, not once for the table: if 20489 already has a string, it
            // is skipped and 20505 is still tried.
            if (!zolva::ui::hasString(id))
                zolva::ui::registerStrings({{id, text}});
        }
        // The value only gives the static something to hold; it does not tell whether any text was
        // added.
        return true;
    }();
    (void)registered;
}

}  // namespace zolva::appmgr
