/*
 * Builds the three menu bars out of nested brace lists of command ids and texts, and looks up or
 * removes items in a finished bar. BuildViewerMenu adds the popups from left to right; their
 * entries go through fill, which turns them into actions and calls itself for nested popups.
 * Position matters: RemoveMaintainPopups takes the popup at index 2 as Command, and
 * ViewerMenuWindowPopup answers a fixed index that has to match the order in BuildViewerMenu. The
 * ids in the lists are what the look-ups compare, so an id changed here changes what they find.
 */
#include "appmgr/viewer_menus.h"
#include "shell/shell_ids.h"

#include "platform/ui/command.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <initializer_list>

namespace zolva::appmgr {

namespace {

// One menu entry: a command, a separator (no text) or a popup (items).
struct Entry {
    // Read for commands only: fill ignores it when the entry has items, so popups carry 0.
    int id = 0;
    const char* text = nullptr;
    std::initializer_list<Entry> items = {};
};

// Its null text is what makes it a separator; an empty string would give a command instead.
const Entry kSep{};

// Appends to what the menu already holds, so several calls on one menu build it up in order, as
// addCommandPopup does.
void fill(QMenu* menu, std::initializer_list<Entry> entries)
{
    for (const Entry& entry : entries) {
        // The order of the tests decides the kind: null text first, then items, and what is left
        // is a command. A popup written with an empty item list would therefore come out as a
        // command with its id, 0.
        if (entry.text == nullptr)
            menu->addSeparator();
        else if (entry.items.size() != 0)
            fill(menu->addMenu(QString::fromUtf8(entry.text)), entry.items);
        else
            menu->addAction(zolva::ui::commandAction(entry.id, QString::fromUtf8(entry.text), menu));
    }
}

void addPopup(QMenuBar* bar, const char* title, std::initializer_list<Entry> entries)
{
    fill(bar->addMenu(QString::fromUtf8(title)), entries);
}

// The Edit, Run and New items of a tool's popup in the Command menu.
#define ZOLVA_TOOL(title, edit, run, newId)    \
    Entry                                      \
    {                                          \
        0, title,                              \
        {                                      \
            {edit, "&Edit..."}, {run, "&Run"}, \
            {                                  \
                newId, "&New..."               \
            }                                  \
        }                                      \
    }

// The Command popup. The viewers' has a Security popup in place of Password, other texts for
// Servers and Remote Exec, and Quick Report.
void addCommandPopup(QMenuBar* bar, bool viewer)
{
    // The menu is kept in a variable because the shared and the differing parts are added by
    // separate calls; the order of the calls is the order on screen.
    QMenu* menu = bar->addMenu(QStringLiteral("&Command"));
    // A tool line such as Report expands to an entry with id 0, the title and three commands:
    // Edit, Run and New. The list ends with a separator because the next call goes on with the
    // group that differs between the two forms.
    fill(menu, {ZOLVA_TOOL("&Report", shell::cmd::ReportEdit, shell::cmd::ReportRun, shell::cmd::ReportNew),
                ZOLVA_TOOL("&Graph", shell::cmd::GraphEdit, shell::cmd::GraphRun, shell::cmd::GraphNew),
                ZOLVA_TOOL("&Form", shell::cmd::FormEdit, shell::cmd::FormRun, shell::cmd::FormNew),
                kSep,
                ZOLVA_TOOL("&Join", shell::cmd::JoinEdit, shell::cmd::JoinRun, shell::cmd::JoinNew),
                ZOLVA_TOOL("&Define", shell::cmd::DefineEdit, shell::cmd::DefineRun, shell::cmd::DefineNew),
                ZOLVA_TOOL("&Maintain", shell::cmd::MaintainEdit, shell::cmd::MaintainRun, shell::cmd::MaintainNew),
                {0,
                 "&Settings",
                 {ZOLVA_TOOL("&SET", shell::cmd::SetEdit, shell::cmd::SetRun, shell::cmd::SetNew),
                  ZOLVA_TOOL("&LET", shell::cmd::LetEdit, shell::cmd::LetRun, shell::cmd::LetNew),
                  ZOLVA_TOOL("&USE", shell::cmd::UseEdit, shell::cmd::UseRun, shell::cmd::UseNew),
                  ZOLVA_TOOL("&FILEDEF", shell::cmd::FiledefEdit, shell::cmd::FiledefRun, shell::cmd::FiledefNew)}},
                {0, "F&iletool", {{shell::cmd::FileToolEdit, "&Edit..."}, {shell::cmd::FileToolNew, "&New..."}}},
                kSep,
                {0, "&Utilities", {{20708, "&Rebuild..."}, {20707, "&Import..."}, {20704, "&Query..."}}},
                kSep,
                {20780, "&Communications ..."},
                kSep});
    // Filled in place: a popup's items are an initializer list, which lives only as long as
    // the statement that makes it.
    if (viewer) {
        // Password (20700) lies one level deeper here than in the other branch. FindCommandAction
        // still reaches it, since it descends into popups.
        fill(menu, {{0, "Se&curity", {{20700, "&Password..."}, {20701, "&Encrypt"}, {20702, "&Decrypt"}}},
                    {20703, "S&ervers..."},
                    {20771, "&Quick Report"}});
    } else {
        fill(menu, {{20700, "&Password..."}, {20703, "Ser&vers..."}});
    }
    fill(menu, {kSep, {20772, "&WYD..."}, {20777, "WYD &last"}, kSep, {20773, "&Exec..."}});
    // Entry is spelled out on both sides because a conditional expression cannot choose between
    // bare brace lists.
    fill(menu, {viewer ? Entry{20813, "&Remote Exec..."} : Entry{20813, "Remote E&xec..."}});
    // Import (20707) is here a second time, after the one in Utilities. FindCommandAction stops at
    // the first match, so it answers the Utilities action and not this one.
    fill(menu, {kSep, {0, "&Analysis", {{20707, "&Import..."}, {20845, "&Statistics..."}, {20846, "&Wingraf..."}}}});
}

#undef ZOLVA_TOOL

// The viewers' form adds Redo, Copy and Invert Selection to the shorter one.
void addEditPopup(QMenuBar* bar, bool viewer)
{
    if (viewer)
        addPopup(bar, "&Edit",
                 {{20504, "&Undo"},
                  {20520, "&Redo"},
                  kSep,
                  {20505, "Cu&t"},
                  {20506, "&Copy"},
                  {20507, "&Paste"},
                  {20508, "De&lete"},
                  kSep,
                  {20521, "&Invert Selection"}});
    else
        addPopup(bar, "&Edit", {{20504, "&Undo"}, kSep, {20505, "Cu&t"}, {20507, "&Paste"}, {20508, "De&lete"}});
}

void addViewPopup(QMenuBar* bar)
{
    addPopup(bar, "&View",
             {{20859, "Ad&Hoc View"},
              {20860, "A&pplication View"},
              kSep,
              {0, "&Style", {{20532, "&Tabular"}, {20533, "&Iconic"}}},
              {0, "Sort File &by", {{20553, "N&one"}, {20554, "&Name"}, {20561, "&Date-Time"}}},
              {0, "Sort &Order", {{20562, "&Ascending"}, {20563, "&Descending"}}},
              kSep,
              {20816, "O&utput Window"}});
}

// The two forms differ only in View Comment (20709). The popup's position in the bar is set by
// when BuildViewerMenu calls this.
void addWindowPopup(QMenuBar* bar, bool viewer)
{
    if (viewer)
        addPopup(bar, "&Window",
                 {{20570, "&Tile"},
                  {20571, "&Cascade"},
                  {20709, "&View Comment"},
                  kSep,
                  {20770, "&Options..."},
                  kSep,
                  {20815, "&Zolva Session"}});
    else
        addPopup(
            bar, "&Window",
            {{20570, "&Tile"}, {20571, "&Cascade"}, kSep, {20770, "&Options..."}, kSep, {20815, "&Zolva Session"}});
}

void addHelpPopup(QMenuBar* bar)
{
    addPopup(bar, "&Help", {{20576, "&Contents"}, kSep, {20578, "&Using Help"}, kSep, {20580, "&About"}});
}

}  // namespace

std::unique_ptr<QMenuBar> BuildViewerMenu(ViewerMenu which)
{
    // The bar has no parent and belongs to the caller, and its popups belong to the bar. A caller
    // that gives it to QMainWindow::setMenuBar must release the pointer, as the window takes
    // ownership there.
    auto bar = std::make_unique<QMenuBar>();
    switch (which) {
        case ViewerMenu::AppManager:
            addPopup(bar.get(), "&File",
                     {{20483, "&New Application..."},
                      {20480, "&Open Application..."},
                      {20487, "&Application Properties..."},
                      kSep,
                      {20489, "&Run"},
                      {20491, "R&un..."},
                      kSep,
                      {20862, "&Break..."},
                      kSep,
                      {20775, "&Save work as..."},
                      {20776, "&Clear work... "},
                      kSep,
                      {20817, "&Print Setup... "},
                      kSep,
                      {20502, "E&xit    Alt+F4"}});
            // False picks the shorter forms of Edit, Command and Window for the Application
            // Manager.
            addEditPopup(bar.get(), false);
            addCommandPopup(bar.get(), false);
            addViewPopup(bar.get());
            addWindowPopup(bar.get(), false);
            break;
        case ViewerMenu::AppViewer:
            addPopup(bar.get(), "&File",
                     {{0,
                       "&New",
                       {{20610, "&ZOLEXEC File..."},
                        {20731, "&Report..."},
                        {20734, "&Graph..."},
                        {20611, "&MASTER File..."}}},
                      {20480, "&Open..."},
                      {20487, "&Edit..."},
                      {0, "A&dd", {{20851, "&ZOLEXEC File..."}, {20852, "&MASTER File..."}}},
                      kSep,
                      {20489, "&Run"},
                      kSep,
                      {20862, "&Break..."},
                      kSep,
                      {20501, "&Close"},
                      {20572, "A&pplication Manager"},
                      kSep,
                      {20775, "&Save work as..."},
                      {20776, "&Clear work... "},
                      kSep,
                      {20844, "&Print"},
                      {20817, "&Print Setup... "},
                      kSep,
                      {20502, "E&xit    Alt+F4"}});
            addEditPopup(bar.get(), true);
            addCommandPopup(bar.get(), true);
            addViewPopup(bar.get());
            addWindowPopup(bar.get(), true);
            break;
        case ViewerMenu::TaskViewer:
            addPopup(bar.get(), "&File",
                     {{20480, "&Open..."},
                      {20487, "&Edit..."},
                      kSep,
                      {20489, "&Run"},
                      {20491, "R&un..."},
                      kSep,
                      {20862, "&Break..."},
                      kSep,
                      {20493, "&Save..."},
                      {20495, "Save &As..."},
                      kSep,
                      {20844, "&Print"},
                      {20817, "&Print Setup... "},
                      kSep,
                      {20501, "&Close\tCtrl+F4"},
                      kSep,
                      {20775, "&Save work as..."},
                      {20776, "&Clear work... "},
                      kSep,
                      {20502, "E&xit    Alt+F4"}});
            addEditPopup(bar.get(), true);
            // The Task Viewer mixes the forms: the viewers' Edit and Window, but the Command popup
            // with plain Password and no Quick Report. It has no View popup, so Window moves up to
            // index 3.
            addCommandPopup(bar.get(), false);
            addWindowPopup(bar.get(), true);
            break;
    }
    // Added after the switch, so Help comes last in every bar.
    addHelpPopup(bar.get());
    return bar;
}

int ViewerMenuWindowPopup(ViewerMenu which)
{
    // Counted from 0: File, Edit, Command, View, Window gives 4, and without View it is 3. A popup
    // added before Window in BuildViewerMenu needs a change here too.
    return which == ViewerMenu::TaskViewer ? 3 : 4;
}

QString ViewerMenuName(ViewerMenu which)
{
    switch (which) {
        case ViewerMenu::AppManager:
            return QStringLiteral("APPMNGR");
        case ViewerMenu::AppViewer:
            return QStringLiteral("APPVIEW");
        case ViewerMenu::TaskViewer:
            return QStringLiteral("TASKVIEW");
    }
    // Reached only by a value outside the enumerators; the answer is then a null string.
    return {};
}

// The bar must not be null. Action pointers taken earlier from a removed popup are dangling
// afterwards; a second call finds nothing left to remove.
void RemoveMaintainPopups(QMenuBar* bar)
{
    // A bar with fewer than three entries, or whose third entry is no popup, is left as it is.
    const QList<QAction*> popups = bar->actions();
    if (popups.size() < 3 || popups[2]->menu() == nullptr)
        return;
    QMenu* command = popups[2]->menu();
    // The list returned by actions() is a copy, so taking items out of the popup does not disturb
    // the loop.
    for (QAction* item : command->actions()) {
        QMenu* sub = item->menu();
        if (sub == nullptr)
            continue;
        bool holds = false;
        // Looks at direct items only. A tool popup nested one level further down, as those in
        // Settings are, is not searched.
        for (const QAction* inner : sub->actions())
            holds = holds || zolva::ui::commandIdOf(inner) == 20848;
        if (holds) {
            // The item is the popup's own menu action and is destroyed with it, so it is taken out
            // of Command first and not touched after the delete.
            command->removeAction(item);
            delete sub;
        }
    }
}

// Takes a QWidget so that one function serves both the bar and its popups. It searches depth first
// in display order, and the action stays owned by its menu.
QAction* FindCommandAction(const QWidget* menu, int id)
{
    if (menu == nullptr)
        return nullptr;
    for (QAction* action : menu->actions()) {
        // An action that opens a popup is only descended into; its own id is not compared.
        if (action->menu() != nullptr) {
            if (QAction* inner = FindCommandAction(action->menu(), id))
                return inner;
        } else if (zolva::ui::commandIdOf(action) == id) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace zolva::appmgr
