// The item popup menus and the prefix-operator words of the painter.
#include "painter/painter_menus.h"

#include <QAction>
#include <QMenu>

#include <map>

namespace zolva::painter {
namespace {

using Entries = std::vector<MenuEntry>;

MenuEntry Item(int id, const char* text)
{
    return {id, QString::fromLatin1(text), {}};
}
// A default-constructed entry has id 0, which is the value Fill takes for a separator.
MenuEntry Separator()
{
    return {};
}
// The id -1 marks a submenu for Fill. The entries are taken by value so that a caller's temporary
// list can be moved in.
MenuEntry Sub(const char* text, Entries entries)
{
    return {-1, QString::fromLatin1(text), std::move(entries)};
}
// The head is a copy, so one shared list such as column or breakHead can begin several menus
// without being changed by any of them.
Entries Join(Entries head, const Entries& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The ids are passed in the order of the texts, not of the numbers: the grid of a column is 461,
// 463, 462, because its title command comes before its data command.
Entries Triple(int all, int data, int title)
{
    return {Item(all, "&Data && Title..."), Item(data, "D&ata Only..."), Item(title, "&Title Only...")};
}

// The entries stand in menu order, which is not id order. With subtotal, ST is added near the top
// and None after a separator at the end; withSum decides about SUM alone.
Entries PrefixEntries(bool subtotal, bool withSum)
{
    Entries out;
    if (withSum)
        out.push_back(Item(3031, "&SUM"));
    if (subtotal)
        out.push_back(Item(3043, "S&T"));
    for (const MenuEntry& e : {Item(3032, "&CNT"), Item(3035, "&AVE"), Item(3034, "T&OT"), Item(3036, "AS&Q"),
                               Item(3038, "&MAX"), Item(3037, "MI&N"), Item(3039, "&PCT"), Item(3040, "&RPCT")})
        out.push_back(e);
    out.push_back(subtotal ? Item(3033, "PCT.CN&T") : Item(3033, "PCT&.CNT"));
    out.push_back(Item(3041, "&FST"));
    out.push_back(Item(3042, "&LST"));
    if (subtotal) {
        out.push_back(Separator());
        out.push_back(Item(3044, "Non&e"));
    }
    return out;
}

// Later menus are made from earlier ones (1003 from 1002, 1005 from 1004), so the order of the
// assignments matters: reading a key that is not filled yet would give an empty menu.
std::map<int, Entries> BuildMenus()
{
    std::map<int, Entries> menus;
    menus[1000] = {Item(3001, "&Fonts...")};
    // The list ends in a separator, so a tail joined to it begins directly with a command. Menu
    // 1001 uses it without a tail, and QMenu by default hides a separator that comes last.
    const Entries column = {Sub("&Fonts", Triple(3001, 3002, 3003)),
                            Sub("&Grid", Triple(461, 463, 462)),
                            Sub("&Background Color", Triple(467, 469, 468)),
                            Separator(),
                            Item(401, "&Invisible"),
                            Separator()};
    menus[1001] = column;
    menus[1002] =
        Join(column, {Item(3004, "&Title..."), Item(3005, "&Use Default Title"), Separator(), Item(3006, "Fo&rmat..."),
                      Item(3007, "Use Default For&mat"), Separator(), Item(3020, "&Show Subtotal")});
    menus[1003] = Join(menus[1002], {Separator(), Sub("&Prefix Operators", PrefixEntries(false, true))});
    menus[1004] = Join(
        column, {Item(3004, "&Title..."), Item(3005, "&Use Default Title"), Separator(), Item(3021, "Sort &Ascending"),
                 Item(3022, "Sort Des&cending"), Separator(), Item(3023, "&Limit..."), Item(3024, "In &Groups Of...")});
    menus[1005] = menus[1004];
    const Entries breakHead = {Item(3001, "&Fonts..."), Item(3025, "&Grid..."), Item(3026, "&Background Color"),
                               Item(3008, "&When..."), Separator()};
    // A break offers ST and None but not SUM, the reverse of the column menu 1003.
    menus[1006] = Join(breakHead, {Sub("&Prefix Operators", PrefixEntries(true, false))});
    menus[1007] = Join(breakHead, {Item(3009, "&Use Default Text"), Item(3010, "&Multilines"), Separator(),
                                   Item(3011, "&Subtotal"), Item(3012, "&Recompute")});
    menus[1008] = {Item(3000, "&Delete"), Separator(), Item(3008, "&When...")};
    menus[1009] = {Item(3001, "&Fonts..."),
                   Item(3025, "&Grid..."),
                   Item(3026, "&Background Color"),
                   Item(3000, "&Delete"),
                   Separator(),
                   Item(3008, "&When..."),
                   Separator(),
                   Item(3006, "Fo&rmat..."),
                   Item(3007, "Use Default For&mat")};
    menus[1010] = {Item(3000, "&Delete"), Separator(), Item(3008, "&When..."), Separator(), Item(3013, "&Repage")};
    const Entries pageHead = {Item(3001, "&Fonts..."), Item(3025, "&Grid..."), Item(3026, "&Background Color"),
                              Separator()};
    // This tail brings its own separator, because the page items before it end in a command.
    const Entries pagePrefix = {Separator(), Sub("&Prefix Operators", PrefixEntries(false, false))};
    menus[1011] = Join(Join(pageHead, {Item(3045, "&Heading Center")}), pagePrefix);
    menus[1012] = Join(Join(pageHead, {Item(3046, "F&ooting Center"), Item(3047, "Footing &Bottom")}), pagePrefix);
    menus[1013] = {Sub("&Fonts", Triple(3001, 3002, 3003))};
    menus[1014] = {Sub("&Fonts", Triple(3001, 3002, 3003)), Sub("&Grid", Triple(458, 460, 459)),
                   Sub("&Background Color", Triple(464, 466, 465))};
    menus[1015] = {Item(3044, "&None")};
    return menus;
}

// The sign of the id chooses the case: 0 is a separator, a negative id opens a submenu filled by
// the same function, and a positive id is a command.
void Fill(QMenu& menu, const Entries& entries)
{
    for (const MenuEntry& entry : entries) {
        if (entry.id == 0) {
            menu.addSeparator();
        } else if (entry.id < 0) {
            Fill(*menu.addMenu(entry.text), entry.entries);
        } else {
            QAction* action = menu.addAction(entry.text);
            // FindAction and the Properties menu of the painter window recognise a command by this
            // number. Submenu titles get none.
            action->setData(entry.id);
        }
    }
}

// The position is the command id less 3031, so the order must follow the ids: the third word,
// PCT.CNT, belongs to 3033. The thirteen words cover 3031 to 3043.
const char* const kOperatorWords[] = {"SUM", "CNT", "PCT.CNT", "TOT", "AVE", "ASQ", "MIN",
                                      "MAX", "PCT", "RPCT",    "FST", "LST", "ST"};

// The search goes depth first and returns the first action with the id, or null.
QAction* FindAction(QMenu& menu, int id)
{
    for (QAction* action : menu.actions()) {
        // An action without data reads as 0 here, so separators and submenu titles cannot match a
        // positive command id.
        if (action->data().toInt() == id && !action->menu())
            return action;
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindAction(*sub, id))
                return found;
        }
    }
    return nullptr;
}

}  // namespace

void CheckMenuItem(QMenu& menu, int id, bool checked)
{
    if (QAction* action = FindAction(menu, id)) {
        // An unchecked entry shows no mark, not an empty box.
        action->setCheckable(checked);
        // This follows setCheckable because QAction shows a check mark only on a checkable action.
        action->setChecked(checked);
    }
}

// An id the menu does not hold is passed over silently, so a caller may name commands that only
// some popups have.
void EnableMenuItem(QMenu& menu, int id, bool enabled)
{
    if (QAction* action = FindAction(menu, id))
        action->setEnabled(enabled);
}

// The table is built on the first call and kept until the program ends, so the returned reference
// stays valid. Unknown ids share one empty list.
const std::vector<MenuEntry>& PopupMenuEntries(int menuId)
{
    static const std::map<int, Entries> menus = BuildMenus();
    static const Entries none;
    const auto found = menus.find(menuId);
    return found == menus.end() ? none : found->second;
}

// Entries are appended to what the menu already holds; a caller that rebuilds a menu clears it
// first.
void BuildPopupMenu(QMenu& menu, int menuId)
{
    Fill(menu, PopupMenuEntries(menuId));
}

QString PrefixOperatorWord(int commandId)
{
    // The range test guards the array index: 3044 would give 13, one past the last word.
    if (commandId < cmd::kPrefixFirst || commandId > cmd::kPrefixLast)
        return {};
    return QString::fromLatin1(kOperatorWords[commandId - cmd::kPrefixFirst]);
}

int PrefixOperatorCommand(const QString& word)
{
    // Whole words are compared, so PCT gives 3039 and not the 3033 of PCT.CNT. An empty word
    // equals none of them and gives 0.
    for (int id = cmd::kPrefixFirst; id <= cmd::kPrefixLast; ++id) {
        if (word.compare(PrefixOperatorWord(id), Qt::CaseInsensitive) == 0)
            return id;
    }
    return 0;
}

}  // namespace zolva::painter
