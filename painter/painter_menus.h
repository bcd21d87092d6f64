// The painter's item popup menus (resources 1000-1015) with their command ids and texts, the
// prefix-operator words of the string table, and the building of a QMenu from a resource.
#pragma once

#include <QString>

#include <vector>

class QMenu;

namespace zolva::painter {

// Item popup commands.
namespace cmd {
inline constexpr int kDelete = 3000;
inline constexpr int kFonts = 3001;
inline constexpr int kFontsDataOnly = 3002;
inline constexpr int kFontsTitleOnly = 3003;
inline constexpr int kTitle = 3004;
inline constexpr int kUseDefaultTitle = 3005;
inline constexpr int kFormat = 3006;
inline constexpr int kUseDefaultFormat = 3007;
inline constexpr int kWhen = 3008;
inline constexpr int kUseDefaultText = 3009;
inline constexpr int kMultilines = 3010;
inline constexpr int kSubtotal = 3011;
inline constexpr int kRecompute = 3012;
inline constexpr int kRepage = 3013;
inline constexpr int kShowRowTotals = 3014;
inline constexpr int kColumnTotalsAlways = 3015;
inline constexpr int kColumnTotalsNever = 3017;
inline constexpr int kShowSubtotal = 3020;
inline constexpr int kSortAscending = 3021;
inline constexpr int kSortDescending = 3022;
inline constexpr int kLimit = 3023;
inline constexpr int kGroupsOf = 3024;
inline constexpr int kGrid = 3025;
inline constexpr int kBackColor = 3026;
inline constexpr int kPrefixFirst = 3031;  // SUM
inline constexpr int kPrefixPct = 3039;
inline constexpr int kPrefixLast = 3043;  // ST
inline constexpr int kPrefixNone = 3044;
inline constexpr int kHeadingCenter = 3045;
inline constexpr int kFootingCenter = 3046;
inline constexpr int kFootingBottom = 3047;
inline constexpr int kInvisible = 401;
}  // namespace cmd

// One entry of a menu resource: a command (id and text), a separator (id 0, no text) or a
// submenu (id -1, its text and entries).
struct MenuEntry {
    int id = 0;
    QString text;
    std::vector<MenuEntry> entries;
};

// The entries of popup menu resource 1000-1015; empty for any other id.
const std::vector<MenuEntry>& PopupMenuEntries(int menuId);

// Fills the menu with the resource's entries; every command action carries its id as data.
void BuildPopupMenu(QMenu& menu, int menuId);

// The state of a command of a built menu, found in its submenus too.
void CheckMenuItem(QMenu& menu, int id, bool checked);
void EnableMenuItem(QMenu& menu, int id, bool enabled);

// The operator word of a prefix command of the string table (3031 SUM ... 3043 ST); empty for
// 3044 and any other id.
QString PrefixOperatorWord(int commandId);
// The prefix command of an operator word (ASCII case not counted); 0 when none.
int PrefixOperatorCommand(const QString& word);

}  // namespace zolva::painter
