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
// The communications tool's command, handed to the workbench.
inline constexpr int CommunicationsTool = 20741;

// The tool entries (New, Edit, Run) of the Command menus: the workbench's.
inline constexpr bool isToolCommand(int id)
{
    return (id >= 20711 && id <= 20723) || (id >= 20731 && id <= 20743) ||
           (id >= 20751 && id <= 20762) || (id >= 20848 && id <= 20850);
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
}  // namespace str

}  // namespace zolva::shell
