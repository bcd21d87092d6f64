// The Application Viewer's message texts: the engine-interface library's where it has one, else
// the viewer's own, in the library's numbering.
#include "appmgr/app_viewer.h"

#include "platform/engineif/czolva.h"

#include <map>

namespace zolva::appmgr {

namespace {

// Answers the Application Viewer's texts by number. A lookup asks the engine-interface library
// first and turns to the table held here when the library's answer is empty, so the library's
// wording wins wherever it has one. The table is built on the first lookup that needs it and does
// not change afterwards. An id found in neither place gives an empty string, with no error raised.
const std::map<int, QString>& ownTexts()
{
    // Each id may stand here once: a map keeps one entry per key, so a second row with the same
    // number would be dropped without a message. Equal texts under different ids, such as 20508
    // and 20553, are separate uses and can be reworded apart. The manager gives some of these
    // numbers other texts (20543, for one), so a number means this text for the viewer alone.
    static const std::map<int, QString> texts = {
        {20482, QStringLiteral("The file cannot be opened.")},
        {20489, QStringLiteral("Application Viewer")},
        {20506, QStringLiteral("Application: ")},
        {20508, QStringLiteral("Zolexec Files")},
        {20509, QStringLiteral("Master Files")},
        {20512, QStringLiteral("Report")},
        {20515, QStringLiteral("Graph")},
        {20536, QStringLiteral("Icons of procedures and master files.")},
        {20541, QStringLiteral("New Zolexec File")},
        {20543, QStringLiteral("A file of that name exists already.")},
        {20544, QStringLiteral("Updating the application...")},
        {20547, QStringLiteral("Parameters:")},
        {20548, QStringLiteral("Run")},
        {20553, QStringLiteral("Zolexec Files")},
        {20554, QStringLiteral("Choose the Zolexec file to edit:")},
        {20555, QStringLiteral("Choose the Zolexec file to open:")},
        {20556, QStringLiteral("Choose the Zolexec file to run:")},
        {20561, QStringLiteral("Master Files")},
        {20562, QStringLiteral("Choose the master file to edit:")},
        {20563, QStringLiteral("Choose the master file to open:")},
        {20570, QStringLiteral("The file is encrypted and cannot be opened.")},
        {20571, QStringLiteral("The file is encrypted already.")},
        {20572, QStringLiteral("The file is not encrypted.")},
        {20587, QStringLiteral("--- First lines of the file ---")},
        {20589, QStringLiteral("--- Release the button to close ---")},
        {20652, QStringLiteral("Only Zolexec files can be run. Choose one in the Zolexec pane.")},
        {20653, QStringLiteral("The application has no Zolexec files to run.")},
        {20666, QStringLiteral("The file or its application cannot be written: changes cannot be saved.")},
        {20683, QStringLiteral("Open")},
        {20684, QStringLiteral("Run")},
        {20687, QStringLiteral("Sort &Order")},
        {20688, QStringLiteral("&Edit")},
        {20689, QStringLiteral("&View")},
        {20690, QStringLiteral("&Style")},
        {20691, QStringLiteral("A file name has at most 8 characters.")},
        {20692, QStringLiteral("The file cannot be copied.")},
        {20693, QStringLiteral("No file of that name can be found.")},
        {20694, QStringLiteral("There is no file in this pane.")},
        {20698, QStringLiteral("Edit as text")},
        {20814, QStringLiteral("Add Zolexec File")},
        {20815, QStringLiteral("Add Master File")},
        {20835, QStringLiteral("&File")},
        {20836, QStringLiteral("Requests")},
        {20837, QStringLiteral("Choose the request:")},
        {20838, QStringLiteral("Choose the request to open:")},
        {20839, QStringLiteral("Choose the request to run:")},
        {20840, QStringLiteral("Requests")},
        {20841, QStringLiteral("&ZOLEXEC File...")},
        {20842, QStringLiteral("Application view")},
        {20843, QStringLiteral("Ad hoc view")},
        {20847, QStringLiteral("Rows of procedures and master files.")},
        {20848, QStringLiteral("Icons of requests and master files.")},
        {20849, QStringLiteral("Rows of requests and master files.")},
        {20850, QStringLiteral("Choose the file to decrypt:")},
        {20851, QStringLiteral("Choose the file to encrypt:")},
        {20865, QStringLiteral("Icons of procedures.")},
        {20866, QStringLiteral("Rows of procedures.")},
        {20867, QStringLiteral("Icons of master files.")},
        {20868, QStringLiteral("Rows of master files.")},
        {20869, QStringLiteral("Icons of requests.")},
        {20870, QStringLiteral("Rows of requests.")},
        {20871, QStringLiteral("Icons of master files (ad hoc view).")},
        {20872, QStringLiteral("Rows of master files (ad hoc view).")},
        {20877, QStringLiteral("Session")},
        {20878, QStringLiteral("Sort File &by")},
        {20880, QStringLiteral("Quick Report")},
        {viewertext::ClickHintMenu, QStringLiteral("Click an icon for its menu; double-click it to open it.")},
        {viewertext::ClickHintChoose, QStringLiteral("Click an icon to choose it; double-click it to open it.")},
    };
    return texts;
}

}  // namespace

// Callers get their own copy of the text, whichever source it came from. A caller that must tell a
// missing text from a present one has to test for an empty string.
QString ViewerText(int id)
{
    // An empty answer is what sends the lookup on to the table, so a text the library holds as
    // empty cannot hide the viewer's own.
    const QString& library = zolva::engineif::GETRESSTRING(id);
    if (!library.isEmpty())
        return library;
    // The table is const, so an unknown id is searched for with find and adds no row. Both calls
    // of ownTexts() reach the same map, which the comparison of the two iterators needs.
    const auto found = ownTexts().find(id);
    // With nothing from the library, 20482 gives "The file cannot be opened."; an id without a row
    // gives an empty QString.
    return found == ownTexts().end() ? QString() : found->second;
}

}  // namespace zolva::appmgr
