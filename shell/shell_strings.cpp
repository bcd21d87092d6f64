// The texts of the shell frame's string-table ids.
#include "shell/shell_strings.h"

#include "shell/shell_ids.h"

#include "platform/engineif/czolva.h"
#include "platform/ui/strings.h"

#include <QStringList>

namespace zolva::shell {

// Fills the program's string table with the shell's texts and hands texts out again by id or as a
// file-dialog filter. registerShellStrings puts the entries in, so it has to run before shellText
// can find them there. shellText asks the engine-interface library first, so an entry registered
// here shows just where that library gives an empty text. Markers such as %1, %s and %d are left
// for the caller to fill. dialogFilter keeps no state and works on the text it is given, which has
// to be in the form of text 16461.
void registerShellStrings()
{
    // The messages the frame shows (20647 ... 20874) are the engine-interface
    // library's (GETRESSTRING). The popup titles that the viewers find their
    // menus by are the shell's own, and must equal the menu texts.
    ui::registerStrings({
        // Equal to the popup titles of the Application Manager's menu.
        {str::FileMenu, "&File"},
        {str::EditMenu, "&Edit"},
        {str::ViewMenu, "&View"},
        {str::StyleMenu, "&Style"},
        {str::SortFileByMenu, "Sort File &by"},
        {str::SortOrderMenu, "Sort &Order"},
    });
    // The update question of a tool's owner, the names of the tool kinds
    // (its caption). The engine-interface
    // library's own texts of these ids, when it has them, come first.
    ui::registerStrings({
        {20498, "The contents of this tool have changed.\nDo you want to keep the changes?"},
        {20512, "Report Painter"},
        {20513, "Define Tool"},
        {20514, "Report Tool"},
        {20515, "Graph Tool"},
        {20516, "Form Tool"},
        {20517, "Filedef Tool"},
        {20518, "Join Tool"},
        {20519, "Set Tool"},
        {20520, "Use Tool"},
        {20521, "Let Tool"},
        {20522, "Workbench Tool"},
        {20523, "Procedure"},
        {20524, "Included Procedure"},
        {20525, "Task Viewer"},
        {20526, "File Tool"},
        {20527, "Host Link Tool"},
        {20528, "Text"},
        {20529, "ZOLVA Tool"},
        {20530, "Tool"},
        {20531, "Host Link Profile"},
        {20582, "Text Editor"},
        {20644, "Data Browser"},
    });
    // The launchers' and the Application Editor's own texts.
    ui::registerStrings({
        {str::ToolNotAvailable, "The %1 is not part of this version of the ZOLVA Workbench."},
        {str::ReportAssistantName, "Report Assistant"},
        {str::DataDescriptionChooserName, "Data Description chooser"},
        {str::NewMasterChooserName, "New Data Description chooser"},
        {str::CannotReadFile, "Can't open %1 for reading."},
        {str::CannotWriteFile, "Could not write %1: %2"},
        {str::ApplicationNotSaved, "The application was not saved.\n%1"},
    });
    // The WYD editor's texts: its messages, status-bar texts, menu help and file kinds.
    ui::registerStrings({
        {16384, "Creates a new file"},
        {16385, "Opens an existing file"},
        {16386, "Saves the active file"},
        {16387, "Saves the active file under a new name"},
        {16388, "Prints the active file"},
        {16389, "Closes the editor window"},
        {16393, "Runs the file when it is a ZOLVA Exec file"},
        {16399, "Undoes the last change"},
        {16400, "Cuts the selection to the clipboard"},
        {16401, "Copies the selection to the clipboard"},
        {16402, "Pastes the clipboard text"},
        {16403, "Deletes the selection"},
        {16404, "Selects the whole text"},
        {16408, "Finds a text"},
        {16409, "Finds the next occurrence"},
        {16410, "Finds the previous occurrence"},
        {16411, "Moves to the top of the file"},
        {16412, "Moves to the bottom of the file"},
        {16413, "Moves to the start of the line"},
        {16414, "Moves to the end of the line"},
        {16415, "Moves to a line by its number"},
        {16416, "Selects a range of lines"},
        {16417, "Replaces a text"},
        {16418, "Replaces the next occurrence"},
        {16419, "Replaces the previous occurrence"},
        {16420, "Shows or hides the status bar"},
        {16421, "Uses the fixed-pitch font"},
        {16422, "Uses a proportional font"},
        {16425, "Sets the tab size"},
        {16426, "Chooses the font from a list"},
        {16427, "Sets the characteristics of the file types"},
        {16441, "Not able to find '%s'"},
        {16442, "Press ALT to choose commands"},
        {16443, "Press letter on menu title, or use arrow keys and press ENTER"},
        {16446, "Not a legal tab size"},
        {16447, "Not a legal line length"},
        {16449, "Not a legal line number"},
        {16453, "That file is read-only"},
        {16454, "Can't open that file for reading"},
        {16455, "File doesn't exist, Do you want to create?"},
        {16456, "Do you want to save %s before closing?"},
        {16457, "Do you want to save this file ?"},
        {16458, "Not a valid file name"},
        {16459, "The File %s exists.  OverWrite Existing one?"},
        {16460, "You cannot run non-ZOLEXEC files!"},
        {16461,
         "ZOLVA Exec Files (*.zex)|*.zex|ZOLVA Master Files ( *.mas )|*.mas|ZOLVA Data Files "
         "(*.dat)|*.dat|ZOLVA Temp Files (*.ftm)|*.ftm|All Files (*.*)|*.*||"},
        {16462, "ZEX"},
        {16463, "Line(s) in this file exceeds the Max Line Length for this File Type!!!"},
        {16464, "New File..."},
        {16465, "UNTITLED.ZEX"},
        {16466, "Insert On"},
        {16467, "Insert Off"},
        {16468, "Line: %d"},
        {16469, "Col: %d"},
        {16470, "TotalLines: %d"},
        {16471, "Could not write the file '%s'; it was not saved."},
        {16472, "Error, Error."},
        {16473, "%s is encrypted: decrypt it in the Application Viewer first."},
        {16474, "ZEX"},
        {16475, "MAS"},
        {16476, "DAT"},
        {16477, "FTM"},
        {16478, "OTHER"},
        {16490, "ZOLVA Exec Files."},
        {16491, "ZOLVA Master Files."},
        {16492, "ZOLVA or External Data Files."},
        {16493, "ZOLVA Temp Files."},
        {16494, "All Other files."},
        {16506, "80"},
        {16507, "80"},
        {16508, "2000"},
        {16509, "2000"},
        {16510, "2000"},
        {16522, "1"},
        {16523, "1"},
        {16524, "0"},
        {16525, "0"},
        {16526, "0"},
    });
}

// Looks in two places in a fixed order: the library, then the string table. Changing a registered
// text has no visible effect for an id that the library answers itself.
QString shellText(int id)
{
    // An empty result counts as "no such text", so a text that the library holds as empty also
    // falls through to the table.
    QString text = engineif::GETRESSTRING2(id);
    return text.isEmpty() ? ui::loadString(id) : text;
}

// Splits the filter into description and pattern pairs and builds one Qt entry from each. For
// example "Text (*.txt)|*.txt|All Files (*.*)|*.*||" becomes "Text (*.TXT *.txt);;All Files (*)".
QString dialogFilter(const QString& systemFilter)
{
    // Must come before back(), which may not be called on an empty string.
    if (systemFilter.isEmpty())
        return {};
    // The separator is read from the text itself, so it need not be '|'. The text therefore has to
    // end in its separator; otherwise its last letter would be taken for one.
    const QChar separator = systemFilter.back();
    // Just one closing separator is cut off. A text ending in "||" still yields an empty last
    // part: the example above gives five parts, the fifth empty.
    const QStringList parts = systemFilter.left(systemFilter.size() - 1).split(separator);
    QStringList entries;
    // Steps over whole pairs. The test on i + 1 drops a leftover part without a partner, such as
    // the empty fifth one, and keeps parts[i + 1] within the list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        // One pair may name several patterns, as in "*.txt;*.log"; empty pieces between semicolons
        // are dropped.
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            // "*.*" would match just names with a dot in Qt, so it becomes "*". It replaces the
            // patterns gathered so far and ends the search, since nothing further can widen the
            // entry.
            if (trimmed == QLatin1String("*.*")) {
                patterns = QStringList{QStringLiteral("*")};
                break;
            }
            patterns << trimmed.toUpper();
            // A pattern without letters, such as "*.001", is the same in both cases and is listed
            // once.
            if (trimmed.toLower() != trimmed.toUpper())
                patterns << trimmed.toLower();
        }
        QString description = parts[i];
        // The description often repeats its patterns in brackets. They are cut off because Qt
        // reads the patterns from the brackets added below: "ZOLVA Master Files ( *.mas )" is
        // reduced to "ZOLVA Master Files".
        const qsizetype bracket = description.indexOf(QLatin1Char('('));
        // Without a bracket the index is -1, and with a leading one it is 0. Both keep the
        // description whole, as cutting at 0 would leave no name.
        if (bracket > 0)
            description = description.left(bracket).trimmed();
        entries << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    // Qt expects ";;" between entries. A text without a complete pair gives an empty filter.
    return entries.join(QStringLiteral(";;"));
}

}  // namespace zolva::shell
