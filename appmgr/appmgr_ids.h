// The Application Manager's and its viewers' ids: string-table ids named by their texts, and
// command ids named by their menu items.
#pragma once

#include "shell/shell_ids.h"

namespace zolva::appmgr {

// Texts looked up through the shell's string table (the manager and the Task Viewer).
namespace str {
inline constexpr int TaskViewer = 20481;                    // "Task Viewer"
inline constexpr int ApplicationManagerCaption = 20489;     // "Application Manager"
inline constexpr int SelectChunksFirst = 20494;             // "Select the chunks first."
inline constexpr int ApplicationManager = 20505;            // "Application Manager"
inline constexpr int TaskViewerTitlePrefix = 20510;         // "Task Viewer - "
inline constexpr int TitleIn = 20511;                       // " in "
inline constexpr int TaskViewerCaption = 20525;             // "Task Viewer"
inline constexpr int ProcedureChangedSaveQuestion = 20532;  // "The procedure has changed. Do you want to save it?"
inline constexpr int ApplicationNotCreated = 20543;      // "The application file could not be created: the name is ..."
inline constexpr int NewApplication = 20545;             // "New Application"
inline constexpr int NewApplicationName = 20546;         // "Name of the new application:"
inline constexpr int ArgumentsForProcedure = 20547;      // "Arguments for the procedure:"
inline constexpr int RunApplication = 20548;             // "Run Application"
inline constexpr int OpenApplication = 20551;            // "Open Application"
inline constexpr int ChooseChunk = 20557;                // "Choose a Chunk"
inline constexpr int OpenChunkNotDeleted = 20576;        // "A chunk that is open in its tool cannot be deleted. ..."
inline constexpr int DeleteApplication = 20580;          // "Delete Application"
inline constexpr int OpenApplicationNotDeleted = 20581;  // "An application whose viewer is open cannot be deleted. ..."
inline constexpr int ChooseTask = 20584;                 // "Choose a Task"
inline constexpr int TextHeading = 20587;                // "Text:"
inline constexpr int CommentsHeading = 20588;            // "Comments:"
inline constexpr int DeleteQuestion = 20590;             // "Do you want to delete %1?"
inline constexpr int InsertionPoint = 20592;             // "- insertion point -"
inline constexpr int NewProcedureEx = 20594;             // "New Procedure (EX)"
inline constexpr int NewIncludedProcedure = 20596;       // "New Included Procedure (-INCLUDE)"
inline constexpr int NoComment = 20643;                  // "This application has no comment."
inline constexpr int NoProcedureToRun = 20653;           // "The application has no procedure to run."
inline constexpr int NoApplications = 20679;             // "There are no applications in the application folder."
inline constexpr int ProcedureNotOnSearchPaths = 20700;  // "The procedure cannot be found along the application's ..."
inline constexpr int ApplicationPackager = 20796;        // "Application Packager"
inline constexpr int ChooseForm = 20819;                 // "Choose a Form"
inline constexpr int ApplicationViewName = 20842;        // "Application View"
inline constexpr int AdhocViewName = 20843;              // "Ad Hoc View"
// The captions and prompt of the manager's application chooser.
inline constexpr int ChooseApplication = 20549;      // "Choose an application:"
inline constexpr int ApplicationProperties = 20550;  // "Application Properties"
inline constexpr int RunApplicationCaption = 20552;  // "Run Application"
inline constexpr int PackageApplication = 20754;     // "Package Application"
}  // namespace str

// Texts of the Application Viewer.
namespace viewer::str {
inline constexpr int FileCannotBeOpened = 20482;   // "The file cannot be opened."
inline constexpr int ApplicationViewer = 20489;    // "Application Viewer"
inline constexpr int ApplicationLabel = 20506;     // "Application:"
inline constexpr int MasterFiles = 20509;          // "Master Files"
inline constexpr int Report = 20512;               // "Report"
inline constexpr int Graph = 20515;                // "Graph"
inline constexpr int SansSerif = 20534;            // "Sans Serif"
inline constexpr int FileExists = 20543;           // "A file of that name exists already."
inline constexpr int UpdatingApplication = 20544;  // "Updating the application..."
inline constexpr int ParametersLabel = 20547;      // "Parameters:"
inline constexpr int RunCaption = 20548;           // "Run"
inline constexpr int EncryptedFile = 20570;        // "The file is encrypted and cannot be opened."
inline constexpr int AlreadyEncrypted = 20571;     // "The file is encrypted already."
inline constexpr int NotEncrypted = 20572;         // "The file is not encrypted."
inline constexpr int FirstLinesFile = 20587;       // "--- First lines of the file ---"
inline constexpr int ReleaseButtonClose = 20589;   // "--- Release the button to close ---"
inline constexpr int OnlyZolexecRuns = 20652;      // "Only Zolexec files can be run. Choose one in the Zolexec ..."
inline constexpr int NoZolexecFiles = 20653;       // "The application has no Zolexec files to run."
inline constexpr int WorkbenchCaption = 20665;     // "ZOLVA Workbench"
inline constexpr int CannotWrite = 20666;          // "The file or its application cannot be written: changes ..."
inline constexpr int Open = 20683;                 // "Open"
inline constexpr int Run = 20684;                  // "Run"
inline constexpr int SortOrder = 20687;            // "Sort &Order"
inline constexpr int Edit = 20688;                 // "&Edit"
inline constexpr int View = 20689;                 // "&View"
inline constexpr int Style = 20690;                // "&Style"
inline constexpr int NameTooLong = 20691;          // "A file name has at most 8 characters."
inline constexpr int FileCannotBeCopied = 20692;   // "The file cannot be copied."
inline constexpr int NoSuchFile = 20693;           // "No file of that name can be found."
inline constexpr int EmptyPane = 20694;            // "There is no file in this pane."
inline constexpr int EditAsText = 20698;           // "Edit as text"
inline constexpr int File = 20835;                 // "&File"
inline constexpr int ZolexecFileItem = 20841;      // "&ZOLEXEC File..."
inline constexpr int ApplicationViewName = 20842;  // "Application view"
inline constexpr int AdhocViewName = 20843;        // "Ad hoc view"
inline constexpr int Session = 20877;              // "Session"
inline constexpr int SortFileBy = 20878;           // "Sort File &by"
inline constexpr int QuickReport = 20880;          // "Quick Report"
// The procedure pane's caption: in the ad hoc view, and in the application view.
inline constexpr int RequestsCaption = 20840;      // "Requests"
inline constexpr int ZolexecFilesCaption = 20508;  // "Zolexec Files"
}  // namespace viewer::str

// Command ids of the viewers' menus that no other menu names (the menu item in the comment).
namespace cmd {
inline constexpr int NewApplication = 20483;  // "&New Application..."
inline constexpr int StyleTabular = 20532;    // View > Style > "&Tabular"
inline constexpr int StyleIconic = 20533;     // View > Style > "&Iconic"
inline constexpr int SortNone = 20553;        // Sort File by > "N&one"
inline constexpr int SortByName = 20554;      // Sort File by > "&Name"
inline constexpr int SortByDateTime = 20561;  // Sort File by > "&Date-Time"
inline constexpr int SortAscending = 20562;   // Sort Order > "&Ascending"
inline constexpr int SortDescending = 20563;  // Sort Order > "&Descending"
inline constexpr int NewMasterFile = 20611;   // File > New > "&MASTER File..."
inline constexpr int Encrypt = 20701;         // Security > "&Encrypt"
inline constexpr int Decrypt = 20702;         // Security > "&Decrypt"
inline constexpr int QuickReport = 20771;     // "&Quick Report"
inline constexpr int AddZolexecFile = 20851;  // File > Add > "&ZOLEXEC File..."
inline constexpr int AddMasterFile = 20852;   // File > Add > "&MASTER File..."
}  // namespace cmd

namespace taskviewer {
// Commands of the menu "TASKVIEW" and of the chunk menu.
inline constexpr int FileOpen = 20480;
inline constexpr int OpenChunkCommand = 20481;
inline constexpr int FileEdit = 20487;
inline constexpr int EditChunkCommand = 20488;
inline constexpr int FileRunWith = 20491;
inline constexpr int FileSave = 20493;
inline constexpr int FileSaveAs = 20495;
inline constexpr int FileClose = 20501;
inline constexpr int EditUndo = 20504;
inline constexpr int EditCut = 20505;
inline constexpr int EditCopy = 20506;
inline constexpr int EditPaste = 20507;
inline constexpr int EditDelete = 20508;
inline constexpr int EditRedo = 20520;
inline constexpr int EditInvert = 20521;
inline constexpr int FilePrint = 20844;
inline constexpr int RunChunkCommand = 20893;
}  // namespace taskviewer

}  // namespace zolva::appmgr
