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
// The Application Editor's boxes (texts of the engine-interface library).
inline constexpr int ApplicationEditorCaption = 20565;          // "Application Editor"
inline constexpr int ApplicationChangedSaveQuestion = 20566;    // "The application has changed. ..."
inline constexpr int ApplicationExistsReplaceQuestion = 20567;  // "An application file of this name exists ..."
// The manager's view, first in its status text.
inline constexpr int ApplicationsIconic = 20536;   // "Applications:"
inline constexpr int ApplicationsTabular = 20847;  // "Applications in a table:"
inline constexpr int AdhocIconic = 20848;          // "Ad hoc view:"
inline constexpr int AdhocTabular = 20849;         // "Ad hoc view, applications in a table:"
// The items of an application's click menu.
inline constexpr int OpenItem = 20680;        // "&Open"
inline constexpr int RunItem = 20681;         // "&Run"
inline constexpr int PropertiesItem = 20682;  // "&Properties..."
// The hover texts of the frames' buttons.
inline constexpr int OpenHint = 20604;            // "Opens the chosen application"
inline constexpr int PropertiesHint = 20605;      // "Shows the properties of the chosen application"
inline constexpr int NewApplicationHint = 20620;  // "Makes a new application"
// Texts of the Task Viewer.
inline constexpr int ChunkClickHint = 20537;           // "Click a chunk to select it; ..."
inline constexpr int PastingChunks = 20544;            // "Pasting chunks..."
inline constexpr int ChooseChunkToEditAsText = 20558;  // "Choose the chunk to edit as text:"
inline constexpr int ChooseChunkToOpen = 20559;        // "Choose the chunk to open:"
inline constexpr int RequestKindName = 20628;          // "Request"
inline constexpr int ScriptKindName = 20678;           // "Script"
inline constexpr int ChunkOpenItem = 20683;            // "&Open"
inline constexpr int ChunkRunItem = 20684;             // "&Run"
inline constexpr int ChunkEditAsTextItem = 20698;      // "&Edit as Text"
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
// The descriptions of the panes, first in the status text: both panes, then one of them.
inline constexpr int IconsOfBoth = 20536;          // "Icons of procedures and master files."
inline constexpr int RowsOfBoth = 20847;           // "Rows of procedures and master files."
inline constexpr int IconsOfRequestsBoth = 20848;  // "Icons of requests and master files."
inline constexpr int RowsOfRequestsBoth = 20849;   // "Rows of requests and master files."
inline constexpr int IconsOfProcedures = 20865;    // "Icons of procedures."
inline constexpr int RowsOfProcedures = 20866;     // "Rows of procedures."
inline constexpr int IconsOfMasters = 20867;       // "Icons of master files."
inline constexpr int RowsOfMasters = 20868;        // "Rows of master files."
inline constexpr int IconsOfRequests = 20869;      // "Icons of requests."
inline constexpr int RowsOfRequests = 20870;       // "Rows of requests."
inline constexpr int IconsOfAdhocMasters = 20871;  // "Icons of master files (ad hoc view)."
inline constexpr int RowsOfAdhocMasters = 20872;   // "Rows of master files (ad hoc view)."
// The choosers' captions and prompts.
inline constexpr int NewZolexecFile = 20541;       // "New Zolexec File"
inline constexpr int AddZolexecFile = 20814;       // "Add Zolexec File"
inline constexpr int AddMasterFile = 20815;        // "Add Master File"
inline constexpr int ZolexecChooser = 20553;       // "Zolexec Files"
inline constexpr int ChooseZolexecToEdit = 20554;  // "Choose the Zolexec file to edit:"
inline constexpr int ChooseZolexecToOpen = 20555;  // "Choose the Zolexec file to open:"
inline constexpr int ChooseZolexecToRun = 20556;   // "Choose the Zolexec file to run:"
inline constexpr int MasterChooser = 20561;        // "Master Files"
inline constexpr int ChooseMasterToEdit = 20562;   // "Choose the master file to edit:"
inline constexpr int ChooseMasterToOpen = 20563;   // "Choose the master file to open:"
inline constexpr int RequestChooser = 20836;       // "Requests"
inline constexpr int ChooseRequest = 20837;        // "Choose the request:"
inline constexpr int ChooseRequestToOpen = 20838;  // "Choose the request to open:"
inline constexpr int ChooseRequestToRun = 20839;   // "Choose the request to run:"
inline constexpr int ChooseFileToDecrypt = 20850;  // "Choose the file to decrypt:"
inline constexpr int ChooseFileToEncrypt = 20851;  // "Choose the file to encrypt:"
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
// Commands of the frames' buttons and of the icons' click menus: the chosen entry is taken.
inline constexpr int OpenSelected = 20481;  // Open button; "&Open" of an entry's or a chunk's menu
inline constexpr int NewButton = 20484;     // New button
inline constexpr int EditSelected = 20488;  // Properties or Edit button; "Edit as text" of a menu
inline constexpr int Package = 20819;       // Package button
// A procedure icon's menu: open through the checks and the workbench, one per procedure kind.
inline constexpr int OpenReport = 20853;
inline constexpr int OpenGraph = 20854;
inline constexpr int OpenByKindThird = 20855;
inline constexpr int OpenByKindFourth = 20856;
// New procedures whose file holds a single blank (no menu item).
inline constexpr int NewBlankProcedure = 20857;
inline constexpr int NewBlankProcedureAlso = 20858;
inline constexpr int OpenInOwnTool = 20861;  // "Open" of a procedure icon's menu: its own tool
// Items appended to View: show or hide the procedures pane, the master files pane.
inline constexpr int ToggleProceduresPane = 20863;
inline constexpr int ToggleMasterFilesPane = 20864;
}  // namespace cmd

// Window icons.
namespace icon {
inline constexpr unsigned Manager = 20481;
inline constexpr unsigned Viewer = 20482;
}  // namespace icon

// The Task Viewer's drag cursors.
namespace cursor {
inline constexpr int Copy = 20527;
inline constexpr int Move = 20528;
inline constexpr int NotAViewer = 20529;
inline constexpr int NoElement = 20530;
}  // namespace cursor

// The Task Viewer's chunk pictures (appmgr/bitmaps/): the open picture is the next id.
namespace chunkbitmap {
inline constexpr int Table = 20493;
inline constexpr int Define = 20495;
inline constexpr int Request = 20497;
inline constexpr int Graph = 20499;
inline constexpr int Form = 20501;
inline constexpr int Filedef = 20503;
inline constexpr int Join = 20505;
inline constexpr int Set = 20507;
inline constexpr int Use = 20509;
inline constexpr int Let = 20511;
inline constexpr int Link = 20513;
inline constexpr int Text = 20515;
inline constexpr int Procedure = 20521;
inline constexpr int Include = 20523;
inline constexpr int Browse = 20578;
}  // namespace chunkbitmap

// The pictures of the frames' buttons.
namespace buttonbitmap {
inline constexpr int New = 20559;
inline constexpr int Edit = 20560;
inline constexpr int Open = 20562;
inline constexpr int Package = 20591;
}  // namespace buttonbitmap

namespace taskviewer {
// Commands of the menu "TASKVIEW" (its Edit... is shell::cmd::EditFile; the chunk menu's are
// cmd::OpenSelected, cmd::EditSelected and shell::cmd::RunItem).
inline constexpr int FileOpen = 20480;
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
}  // namespace taskviewer

}  // namespace zolva::appmgr
