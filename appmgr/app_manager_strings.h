// The Application Manager's texts that the engine-interface library does not hold.
#pragma once

namespace zolva::appmgr {

namespace str_app {
// The manager's own texts (ids of its own range).
inline constexpr int ViewerMissing = 21610;      // %1 the application
inline constexpr int SessionKeptAside = 21611;   // %1 the file, %2 why, %3 where it went
inline constexpr int SessionUnreadable = 21612;  // %1 the file, %2 why
inline constexpr int PackagerName = 21613;
inline constexpr int ReadOnlyApplication = 21614;
inline constexpr int NotOnSearchPath = 21615;  // %1 the file
// What a click does, after the view's name in the status bar: a plain click pops up the
// entry's menu (Novice, or the ad hoc view), or only chooses the entry (Expert).
inline constexpr int ClickHintMenu = 21616;
inline constexpr int ClickHintChoose = 21617;
}  // namespace str_app

// Registers the texts (once is enough); a text registered already under an id is kept.
void RegisterAppManagerStrings();

}  // namespace zolva::appmgr
