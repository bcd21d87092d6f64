// The numbers the shell frame shares with its menus, the engine interface and
// its tests: command ids, private message numbers and string-table ids.
#pragma once

#include "platform/ui/posted.h"

namespace zolva::shell {

// Private messages of the main frame.
inline constexpr unsigned WM_SHELLSTARTUP = ui::WM_USER + 0x01;  // create the Application Manager
inline constexpr unsigned WM_ENGINESTATE = ui::WM_USER + 0x6f;   // wParam: nonzero busy, 0 idle
inline constexpr unsigned WM_SHELLCOMMAND = ui::WM_USER + 0x70;  // the text: one shell command line
inline constexpr unsigned WM_ACTIVATESTATISTICS = 0x7E6;

// Show commands, with the Windows numbers the command lines choose.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;

// Command ids of the main frame's menus and of the menus whose commands reach it.
namespace cmd {
inline constexpr int Help = 17005;  // F1
inline constexpr int Run = 20489;
inline constexpr int NewProcedure = 20610;  // File > "&New"; the viewers' File > New > "&ZOLEXEC File..."
inline constexpr int Exit = 20502;
inline constexpr int Copy = 20506;
inline constexpr int Clear = 20508;
inline constexpr int Tile = 20570;
inline constexpr int Cascade = 20571;
inline constexpr int ApplicationManager = 20572;
inline constexpr int HelpContents = 20576;
inline constexpr int HelpContext = 20577;
inline constexpr int HelpUsing = 20578;
inline constexpr int About = 20580;
inline constexpr int Password = 20700;
inline constexpr int Servers = 20703;
inline constexpr int Query = 20704;
inline constexpr int Import = 20707;
inline constexpr int Rebuild = 20708;
inline constexpr int ViewComment = 20709;
inline constexpr int Options = 20770;
inline constexpr int Wyd = 20772;
inline constexpr int Exec = 20773;
inline constexpr int SaveWork = 20775;
inline constexpr int ClearWork = 20776;
inline constexpr int WydLast = 20777;
inline constexpr int Communications = 20780;
inline constexpr int RemoteExec = 20813;
inline constexpr int ZolvaSession = 20815;
inline constexpr int OutputWindow = 20816;
inline constexpr int PrintSetup = 20817;
inline constexpr int Print = 20844;
inline constexpr int Statistics = 20845;
inline constexpr int Wingraf = 20846;
inline constexpr int Winsolid = 20847;
inline constexpr int ViewAdhoc = 20859;
inline constexpr int ViewApplication = 20860;
inline constexpr int Break = 20862;
// File > "&Open..." of the frame, "&Edit..." of the viewers: the chooser shows its whole list.
inline constexpr int EditFile = 20487;
// WYD's File > "R&un"; "&Run" of the click menus of icons and chunks.
inline constexpr int RunItem = 20893;
// The communications tool's command, handed to the workbench.
inline constexpr int CommunicationsTool = 20741;

// Each workbench tool's Edit, New and Run commands (the Link tool's New is CommunicationsTool).
inline constexpr int ReportEdit = 20711;
inline constexpr int ReportNew = 20731;
inline constexpr int ReportRun = 20751;
inline constexpr int FormEdit = 20712;
inline constexpr int FormNew = 20732;
inline constexpr int FormRun = 20752;
inline constexpr int DefineEdit = 20713;
inline constexpr int DefineNew = 20733;
inline constexpr int DefineRun = 20753;
inline constexpr int GraphEdit = 20714;
inline constexpr int GraphNew = 20734;
inline constexpr int GraphRun = 20754;
inline constexpr int BrowseEdit = 20715;
inline constexpr int BrowseNew = 20735;
inline constexpr int FiledefEdit = 20716;
inline constexpr int FiledefNew = 20736;
inline constexpr int FiledefRun = 20756;
inline constexpr int SetEdit = 20717;
inline constexpr int SetNew = 20737;
inline constexpr int SetRun = 20757;
inline constexpr int JoinEdit = 20718;
inline constexpr int JoinNew = 20738;
inline constexpr int JoinRun = 20758;
inline constexpr int EditorEdit = 20719;
inline constexpr int EditorNew = 20739;
inline constexpr int EditorRun = 20759;
inline constexpr int LetEdit = 20720;
inline constexpr int LetNew = 20740;
inline constexpr int LetRun = 20760;
inline constexpr int LinkEdit = 20721;
inline constexpr int LinkRun = 20761;
inline constexpr int UseEdit = 20722;
inline constexpr int UseNew = 20742;
inline constexpr int UseRun = 20762;
inline constexpr int FileToolEdit = 20723;
inline constexpr int FileToolNew = 20743;
inline constexpr int MaintainEdit = 20848;
inline constexpr int MaintainNew = 20849;
inline constexpr int MaintainRun = 20850;

// The tool entries (New, Edit, Run) of the Command menus: the workbench's.
inline constexpr bool isToolCommand(int id)
{
    return (id >= 20711 && id <= 20723) || (id >= 20731 && id <= 20743) || (id >= 20751 && id <= 20762) ||
           (id >= 20848 && id <= 20850);
}
}  // namespace cmd

// String-table ids the shell frame shows.
namespace str {
inline constexpr int ExecFilter = 20648;
inline constexpr int WydFilter = 20647;
inline constexpr int SharingCaption = 20696;
inline constexpr int NoSharing = 20711;
inline constexpr int LoadError = 20712;
inline constexpr int UnknownCommandCaption = 20745;
inline constexpr int UnknownCommand = 20746;
inline constexpr int FrameCaption = 20810;
inline constexpr int AdhocViewCaption = 20833;
inline constexpr int ApplicationViewCaption = 20834;
inline constexpr int EngineActive = 20873;
inline constexpr int EngineIdle = 20874;
// Popup titles that the viewers find their menus by: equal to the menu texts.
inline constexpr int FileMenu = 20835;
inline constexpr int EditMenu = 20688;
inline constexpr int ViewMenu = 20689;
inline constexpr int StyleMenu = 20690;
inline constexpr int SortFileByMenu = 20878;
inline constexpr int SortOrderMenu = 20687;
// The launchers' own texts: a tool or chooser that is not part of this build (%1 its name),
// the names that have no tool kind, and files the file tool launcher cannot read or write.
inline constexpr int ToolNotAvailable = 21600;
inline constexpr int ReportAssistantName = 21601;
inline constexpr int DataDescriptionChooserName = 21602;
inline constexpr int NewMasterChooserName = 21603;
inline constexpr int CannotReadFile = 21604;   // %1 the file
inline constexpr int CannotWriteFile = 21605;  // %1 the file, %2 why
// The Application Editor's own text: a save that could not write (%1 why).
inline constexpr int ApplicationNotSaved = 21606;
// Texts of the workbench's tools and boxes.
inline constexpr int ToolsCaption = 20501;         // "ZOLVA Tools"
inline constexpr int EngineBusy = 20504;           // "The ZOLVA engine is busy running a request. ..."
inline constexpr int FileToolCaption = 20526;      // "File Tool"
inline constexpr int ToolCaption = 20529;          // "ZOLVA Tool"
inline constexpr int SaveChangesQuestion = 20597;  // "Do you want to save the changes to"
inline constexpr int RunCaption = 20598;           // "Run"
inline constexpr int EmptyHistory = 20599;         // "There is no request to run: this tool's history is empty."
inline constexpr int KeepChangesQuestion = 20600;  // "The request has changed. Do you want to keep the changes?"
inline constexpr int WorkbenchCaption = 20665;     // "ZOLVA Workbench"
inline constexpr int ReadOnlyApplicationNotListed =
    20666;  // "The application is read-only: the procedure is written, ..."
inline constexpr int ReplaceInApplicationQuestion =
    20669;                                            // "%1 exists in the application %2. Do you want to replace it?"
inline constexpr int EmptyHistoriesQuestion = 20670;  // "Do you want to empty the histories of the workbench tools?"
inline constexpr int NoWorkToSave = 20671;         // "There is no work to save: no workbench tool has a request yet."
inline constexpr int WorkbenchBoxCaption = 20747;  // "Workbench"
inline constexpr int NoToolButtonForCommand = 20748;  // "No workbench tool button answers to this command"
inline constexpr int FullStop = 20749;                // "."
inline constexpr int SaveHistoryCaption = 20750;      // "Save History"
inline constexpr int NoFileNamed = 20751;             // "The command names no file."
inline constexpr int Cancel = 20879;                  // "Cancel"
// Texts the workbench shares with the Application Manager and the Task Viewer.
inline constexpr int SansSerif = 20534;        // "Sans Serif": the face of the information pop-ups
inline constexpr int MoreLinesFollow = 20589;  // "... (more lines follow)"
// The workbench buttons' hover texts and the items of a tool button's menu.
inline constexpr int RunHint = 20602;         // "Runs the procedure of the current window"
inline constexpr int QueryHint = 20614;       // "Query: shows the engine's settings and files"
inline constexpr int ReportHint = 20629;      // "Builds a report request (TABLE)"
inline constexpr int DefineHint = 20630;      // "Defines computed fields of a data file (DEFINE)"
inline constexpr int FormHint = 20632;        // "Paints a data entry form"
inline constexpr int FiledefHint = 20633;     // "Describes a file for the engine (FILEDEF)"
inline constexpr int JoinHint = 20634;        // "Joins data files (JOIN)"
inline constexpr int SetHint = 20635;         // "Sets parameters of the engine (SET)"
inline constexpr int UseHint = 20636;         // "Names the data files to use (USE)"
inline constexpr int LetHint = 20637;         // "Writes substitution rules (LET)"
inline constexpr int LinkHint = 20640;        // "Sets up a host link profile"
inline constexpr int EditorHint = 20641;      // "Edits a text"
inline constexpr int GraphHint = 20642;       // "Builds a graph request (GRAPH)"
inline constexpr int BrowseHint = 20646;      // "Browses the records of a data file"
inline constexpr int FileToolHint = 20673;    // "Edits a data description (master file)"
inline constexpr int ServersHint = 20674;     // "Sets up the data servers"
inline constexpr int ButtonMenuNew = 20705;   // "&New"
inline constexpr int ButtonMenuEdit = 20706;  // "&Edit"
inline constexpr int ButtonMenuRun = 20707;   // "&Run"
inline constexpr int MaintainHint = 20811;    // "Maintains data files (MAINTAIN)"
inline constexpr int ReportTextHint = 20631;  // "Writes a report request as text"
inline constexpr int ExHint = 20638;          // "Runs a procedure (EX)"
inline constexpr int IncludeHint = 20639;     // "Includes a procedure (-INCLUDE)"
// The names of the tool kinds (captions and the palette's labels).
inline constexpr int ReportPainterName = 20512;      // "Report Painter"
inline constexpr int DefineToolName = 20513;         // "Define Tool"
inline constexpr int ReportToolName = 20514;         // "Report Tool"
inline constexpr int GraphToolName = 20515;          // "Graph Tool"
inline constexpr int FormToolName = 20516;           // "Form Tool"
inline constexpr int FiledefToolName = 20517;        // "Filedef Tool"
inline constexpr int JoinToolName = 20518;           // "Join Tool"
inline constexpr int SetToolName = 20519;            // "Set Tool"
inline constexpr int UseToolName = 20520;            // "Use Tool"
inline constexpr int LetToolName = 20521;            // "Let Tool"
inline constexpr int WorkbenchToolName = 20522;      // "Workbench Tool"
inline constexpr int ProcedureName = 20523;          // "Procedure"
inline constexpr int IncludedProcedureName = 20524;  // "Included Procedure"
inline constexpr int TaskViewerName = 20525;         // "Task Viewer"
inline constexpr int HostLinkToolName = 20527;       // "Host Link Tool"
inline constexpr int TextName = 20528;               // "Text"
inline constexpr int ToolName = 20530;               // "Tool"
inline constexpr int HostLinkProfileName = 20531;    // "Host Link Profile"
inline constexpr int TextEditorName = 20582;         // "Text Editor"
inline constexpr int DataBrowserName = 20644;        // "Data Browser"
// Texts of the engine-interface library.
inline constexpr int DefaultFontFace = 20533;        // "Sans Serif": the shell's default font
inline constexpr int ChooseDataDescription = 20568;  // "Choose a Data Description"
inline constexpr int NewDataDescription = 20821;     // "New Data Description"
inline constexpr int FormFileNotFound = 20753;       // "The form file cannot be found along ..."
// The workbench's box captions.
inline constexpr int CommandTextBefore = 20617;   // "Command: ", before a command button's text
inline constexpr int CommandTextAfter = 20618;    // "", after it
inline constexpr int LoadHistoryCaption = 20752;  // "Load History"
inline constexpr int NewFormCaption = 20819;      // "New Form"
inline constexpr int OpenFormCaption = 20820;     // "Open Form"
// The update question of a tool document (CToolDocument::Confirm).
inline constexpr int KeepToolChangesQuestion = 20498;  // "The contents of this tool have changed. ..."
// A chunk's window title (%1 the procedure's file name).
inline constexpr int ChunkTitle = 28007;
}  // namespace str

// The pictures of the tool kinds (shell/bitmaps/): the open picture is the next id.
namespace toolbitmap {
inline constexpr unsigned Nineteen = 20519;
inline constexpr unsigned Table = 20531;
inline constexpr unsigned Define = 20533;
inline constexpr unsigned Request = 20535;
inline constexpr unsigned Graph = 20537;
inline constexpr unsigned Form = 20539;
inline constexpr unsigned Filedef = 20541;
inline constexpr unsigned Join = 20543;
inline constexpr unsigned Set = 20545;
inline constexpr unsigned Use = 20547;
inline constexpr unsigned Let = 20549;
inline constexpr unsigned Text = 20551;
inline constexpr unsigned Procedure = 20553;
inline constexpr unsigned Include = 20555;
inline constexpr unsigned Link = 20572;
inline constexpr unsigned Browse = 20580;
inline constexpr unsigned FileTool = 20584;
inline constexpr unsigned Maintain = 20607;
}  // namespace toolbitmap

// Control ids of the Options dialog (the control's text in the comment).
namespace opt {
inline constexpr int ReporterGroup = 20771;        // "&Reporter"
inline constexpr int MetricScreen = 20772;         // "Screen"
inline constexpr int MetricPrinter = 20773;        // "Printer"
inline constexpr int ExperienceGroup = 20774;      // "&Experience level"
inline constexpr int Expert = 20775;               // "&Expert"
inline constexpr int Novice = 20776;               // "&Novice"
inline constexpr int ToolbarPosition = 20777;      // "Position"
inline constexpr int ToolbarShow = 20778;          // "&Show"
inline constexpr int PageMetricGroup = 20779;      // "&Page Metric"
inline constexpr int AutoContinue = 20780;         // "Auto Continue"
inline constexpr int OpenLastApplication = 20781;  // "Open last application on startup"
inline constexpr int SortedFieldLists = 20782;     // "Sorted Field Lists"
inline constexpr int RetrievalLimit = 20783;       // the retrieval limit's edit
inline constexpr int MasterSuffix = 20784;         // the default master suffix's list
inline constexpr int MasterSuffixLabel = 20785;    // "Default Master Suffix:"
inline constexpr int RetrievalLimitLabel = 20786;  // "Retrieval Limit:"
}  // namespace opt

// The WYD editor's command, dialog and string ids.
namespace ved {
// Commands of the editor frame (menu 16385).
inline constexpr int New = 16384;
inline constexpr int Open = 16385;
inline constexpr int Save = 16386;
inline constexpr int SaveAs = 16387;
inline constexpr int Print = 16388;
inline constexpr int Exit = 16389;
inline constexpr int PrinterPort = 16391;
inline constexpr int RunCheck = 16393;
inline constexpr int Undo = 16399;
inline constexpr int Cut = 16400;
inline constexpr int Copy = 16401;
inline constexpr int Paste = 16402;
inline constexpr int Delete = 16403;
inline constexpr int SelectAll = 16404;
inline constexpr int Find = 16408;
inline constexpr int FindNext = 16409;
inline constexpr int FindPrevious = 16410;
inline constexpr int TopOfFile = 16411;
inline constexpr int BottomOfFile = 16412;
inline constexpr int StartOfLine = 16413;
inline constexpr int EndOfLine = 16414;
inline constexpr int GotoLine = 16415;
inline constexpr int SelectLines = 16416;
inline constexpr int Replace = 16417;
inline constexpr int ReplaceNext = 16418;
inline constexpr int ReplacePrevious = 16419;
inline constexpr int StatusBar = 16420;
inline constexpr int FixedFont = 16421;
inline constexpr int ProportionalFont = 16422;
inline constexpr int TextColour = 16423;
inline constexpr int BackgroundColour = 16424;
inline constexpr int TabStops = 16425;
inline constexpr int FontList = 16426;
inline constexpr int FileSettings = 16427;
inline constexpr int CheckFixed = 16428;
inline constexpr int CheckProportional = 16429;
inline constexpr int OpenRequested = 16430;
inline constexpr int GotoRequestedLine = 16431;
inline constexpr int About = 17003;
inline constexpr int WordHelp = 17005;
inline constexpr int RefreshMetrics = 17006;
inline constexpr int PrintMain = 20844;

// Dialog templates.
inline constexpr unsigned AboutDialog = 16387;
inline constexpr unsigned GotoLineDialog = 16392;
inline constexpr unsigned SelectLinesDialog = 16411;
inline constexpr unsigned TabSizeDialog = 16417;
inline constexpr unsigned FileCharDialog = 16424;
inline constexpr unsigned PrintAbortDialog = 21075;

// Texts.
inline constexpr int NotFound = 16441;  // "Not able to find '%s'"
inline constexpr int PressAlt = 16442;
inline constexpr int PopupHelp = 16443;
inline constexpr int IllegalTabSize = 16446;
inline constexpr int IllegalLineLength = 16447;
inline constexpr int IllegalLineNumber = 16449;
inline constexpr int ReadOnlyFile = 16453;
inline constexpr int CannotRead = 16454;
inline constexpr int CreateQuestion = 16455;
inline constexpr int SaveBeforeClosing = 16456;
inline constexpr int SaveQuestion = 16457;
inline constexpr int InvalidName = 16458;
inline constexpr int OverwriteQuestion = 16459;
inline constexpr int CannotRun = 16460;
inline constexpr int FileFilter = 16461;
inline constexpr int DefaultExtension = 16462;
inline constexpr int LineTooLong = 16463;
inline constexpr int NewFileTitle = 16464;
inline constexpr int Untitled = 16465;
inline constexpr int InsertOn = 16466;
inline constexpr int InsertOff = 16467;
inline constexpr int StatusLine = 16468;
inline constexpr int StatusColumn = 16469;
inline constexpr int StatusTotal = 16470;
inline constexpr int SaveFailed = 16471;  // ours: a save that could not write
inline constexpr int ErrorCaption = 16472;
inline constexpr int EncryptedFile = 16473;  // ours: an encrypted file is not opened
inline constexpr int KindZex = 16474;
inline constexpr int KindMas = 16475;
inline constexpr int KindDat = 16476;
inline constexpr int KindFtm = 16477;
inline constexpr int KindOther = 16478;
}  // namespace ved

}  // namespace zolva::shell
