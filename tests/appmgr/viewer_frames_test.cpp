// The viewer frames' menus as code tables, the popup titles the manager finds them by, the
// caption texts that the view switch cuts, and the Task Viewer's pair layout.
#include "tests/canvas/vis_test_app.h"

#include "appmgr/app_manager_strings.h"
#include "appmgr/viewer_frames.h"
#include "appmgr/viewer_menus.h"
#include "canvas/vis_element.h"
#include "canvas/vis_element_array.h"
#include "canvas/vis_shapes.h"

#include "platform/ui/command.h"
#include "shell/shell_ids.h"
#include "shell/shell_strings.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <vector>

using zolva::appmgr::BuildViewerMenu;
using zolva::appmgr::FindCommandAction;
using zolva::appmgr::PairLayoutElements;
using zolva::appmgr::RegisterAppManagerStrings;
using zolva::appmgr::RemoveMaintainPopups;
using zolva::appmgr::ViewerMenu;
using zolva::appmgr::ViewerMenuWindowPopup;

using zolva::canvas::CVisBoxElement;
using zolva::canvas::CVisElement;
using zolva::canvas::CVisElementArray;
using zolva::ui::SRCCOPY;

namespace {

using zolva::shell::shellText;

// Lists one level of a menu as strings, so that a test can compare a whole popup with one literal
// list. A separator gives "-", a submenu its text and ">", a command its text, "=" and its id, for
// example "&Run=20489". Submenus are not entered; their contents need a second call on the menu
// that Popup returns. The pointer is dereferenced at once, so it must not be null.
QStringList Entries(const QWidget* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            items << QStringLiteral("-");
        else if (action->menu() != nullptr)
            items << action->text() + QLatin1Char('>');
        else
            items << QStringLiteral("%1=%2").arg(action->text()).arg(zolva::ui::commandIdOf(action));
    }
    return items;
}

// Compares the title exactly, ampersand included, and looks only at the direct actions of the
// given menu, so a nested popup takes one call per level. The result is null when no title
// matches, and also when the match is a plain command without a submenu.
QMenu* Popup(const QWidget* menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

TEST(ViewerMenusTest, TheManagersMenuHoldsEveryItemInOrder)
{
    visTestApp();
    // The returned smart pointer owns the bar, so it has to stay in scope as long as the raw popup
    // pointers taken from it below are used.
    auto bar = BuildViewerMenu(ViewerMenu::AppManager);
    EXPECT_EQ(Entries(bar.get()), (QStringList{"&File>", "&Edit>", "&Command>", "&View>", "&Window>", "&Help>"}));
    EXPECT_EQ(
        Entries(Popup(bar.get(), "&File")),
        (QStringList{"&New Application...=20483", "&Open Application...=20480", "&Application Properties...=20487", "-",
                     "&Run=20489", "R&un...=20491", "-", "&Break...=20862", "-", "&Save work as...=20775",
                     "&Clear work... =20776", "-", "&Print Setup... =20817", "-", "E&xit    Alt+F4=20502"}));
    EXPECT_EQ(Entries(Popup(bar.get(), "&Edit")),
              (QStringList{"&Undo=20504", "-", "Cu&t=20505", "&Paste=20507", "De&lete=20508"}));
    QMenu* view = Popup(bar.get(), "&View");
    EXPECT_EQ(Entries(view), (QStringList{"Ad&Hoc View=20859", "A&pplication View=20860", "-", "&Style>",
                                          "Sort File &by>", "Sort &Order>", "-", "O&utput Window=20816"}));
    // This popup hangs under View, not under the bar, so it is looked up from the view pointer.
    EXPECT_EQ(Entries(Popup(view, "Sort File &by")), (QStringList{"N&one=20553", "&Name=20554", "&Date-Time=20561"}));
    EXPECT_EQ(Entries(Popup(bar.get(), "&Window")),
              (QStringList{"&Tile=20570", "&Cascade=20571", "-", "&Options...=20770", "-", "&Zolva Session=20815"}));
    QMenu* command = Popup(bar.get(), "&Command");
    EXPECT_EQ(Entries(Popup(command, "&Maintain")), (QStringList{"&Edit...=20848", "&Run=20850", "&New...=20849"}));
    EXPECT_EQ(Entries(Popup(Popup(command, "&Settings"), "&FILEDEF")),
              (QStringList{"&Edit...=20716", "&Run=20756", "&New...=20736"}));
    EXPECT_EQ(Entries(Popup(command, "&Analysis")),
              (QStringList{"&Import...=20707", "&Statistics...=20845", "&Wingraf...=20846"}));
    EXPECT_NE(FindCommandAction(command, 20700), nullptr);
    // The position counts from zero along the bar: File 0, Edit 1, Command 2, View 3, Window 4.
    EXPECT_EQ(ViewerMenuWindowPopup(ViewerMenu::AppManager), 4);

    // This step changes the bar, so it comes after the comparisons of the full menu. Ids 20848 and
    // 20849 are the Edit and New commands listed under Maintain above; they must be gone, while a
    // neighbour under Command survives.
    RemoveMaintainPopups(bar.get());
    EXPECT_EQ(FindCommandAction(bar.get(), 20848), nullptr);
    EXPECT_EQ(FindCommandAction(bar.get(), 20849), nullptr);
    EXPECT_NE(FindCommandAction(bar.get(), 20713), nullptr) << "Define stays";
}

TEST(ViewerMenusTest, TheViewersMenusDifferWhereTheyShould)
{
    visTestApp();
    auto view = BuildViewerMenu(ViewerMenu::AppViewer);
    EXPECT_EQ(view->actions().size(), 6);
    // For this menu only the presence of the ids is checked, not their order or their texts.
    for (int id : {20610, 20731, 20734, 20611, 20851, 20852, 20501, 20572, 20844, 20520, 20506, 20521, 20701, 20702,
                   20771, 20709})
        EXPECT_NE(FindCommandAction(view.get(), id), nullptr) << id;
    // Id 20491 is "R&un..." in the manager's File popup and is also expected in the Task Viewer's
    // menu below, but not here.
    EXPECT_EQ(FindCommandAction(view.get(), 20491), nullptr);
    EXPECT_EQ(FindCommandAction(view.get(), 20703)->text(), QStringLiteral("S&ervers..."));

    auto task = BuildViewerMenu(ViewerMenu::TaskViewer);
    EXPECT_EQ(Entries(task.get()), (QStringList{"&File>", "&Edit>", "&Command>", "&Window>", "&Help>"}));
    // Here a tab separates the text from the key name, while the manager's Exit item is expected
    // with spaces; the comparison is exact, so the two forms are not interchangeable.
    EXPECT_EQ(FindCommandAction(task.get(), 20501)->text(), QStringLiteral("&Close\tCtrl+F4"));
    for (int id : {20493, 20495, 20491, 20700})
        EXPECT_NE(FindCommandAction(task.get(), id), nullptr) << id;
    // The same id carries a different mnemonic in the two viewers: "S&ervers..." above,
    // "Ser&vers..." here.
    EXPECT_EQ(FindCommandAction(task.get(), 20703)->text(), QStringLiteral("Ser&vers..."));
    // The bar has no View popup, so Window moves from position 4 to position 3.
    EXPECT_EQ(ViewerMenuWindowPopup(ViewerMenu::TaskViewer), 3);
}

TEST(ViewerMenusTest, PopupTitleTextsAndTheCaptionCut)
{
    visTestApp();
    // Both string tables are registered before the first shellText call, because the titles and
    // captions below are fetched by id.
    zolva::shell::registerShellStrings();
    RegisterAppManagerStrings();
    auto bar = BuildViewerMenu(ViewerMenu::AppManager);
    namespace str = zolva::shell::str;
    for (int id : {str::FileMenu, str::EditMenu, str::ViewMenu})
        EXPECT_NE(Popup(bar.get(), shellText(id)), nullptr) << id;
    QMenu* view = Popup(bar.get(), shellText(str::ViewMenu));
    for (int id : {str::StyleMenu, str::SortFileByMenu, str::SortOrderMenu})
        EXPECT_NE(Popup(view, shellText(id)), nullptr) << id;
    for (int mode : {str::AdhocViewCaption, str::ApplicationViewCaption}) {
        const QString caption = shellText(str::FrameCaption) + shellText(mode);
        // The first " - " at or after position 1 must start exactly where the frame caption ends.
        // With a frame caption of 10 characters the search has to give 10; an earlier " - " inside
        // that caption would give a smaller number, and the cut would fall in the wrong place.
        EXPECT_EQ(caption.indexOf(QStringLiteral(" - "), 1), shellText(str::FrameCaption).size()) << mode;
    }
}

// Holds the boxes of one layout run. Elements are added as raw pointers, and the destructor
// removes and deletes the full range.
class Elements : public CVisElementArray {
public:
    ~Elements() { RemoveAndDeleteAt(0, GetSize()); }
    // Each box starts at the origin, so a position read back through At comes from the layout and
    // not from the setup.
    void AddBox(QSize size) { Add(new CVisElement(new CVisBoxElement({0, 0}, size, SRCCOPY))); }
    QPoint At(int i) const { return GetAt(i)->GetShape()->GetRect().topLeft(); }
};

TEST(TaskViewerFrameTest, PairsInRowsWhenTwoFitAndOnePairARowOtherwise)
{
    // An icon of 20 x 20 and its companion of 40 x 30, two pairs and a trailing icon.
    struct Case {
        int width;
        std::vector<QPoint> positions;
        int columns, rows;
    };
    // In the positions, icons have the even indexes and companions the odd ones. In the narrow
    // case a pair is 20 + 30 = 50 high, so the icons stand at y 0, 50 and 100 and the companions
    // at 20 and 70. The trailing icon keeps x 50, the same place as an icon with a companion.
    const Case cases[] = {
        // Wide: the pair width 60 is under half of 200; dy = (30 - 20) / 2 = 5.
        {200, {{0, 5}, {20, 0}, {60, 5}, {80, 0}, {120, 5}}, 3, 1},
        // Too narrow for two pairs (e 120 is not over twice 60): one a row, centred on the
        // companion: xoff (120 - 40) / 2 = 40, dx (40 - 20) / 2 = 10.
        {120, {{50, 0}, {40, 20}, {50, 50}, {40, 70}, {50, 100}}, 1, 3},
        // Rows that wrap: e 130 holds two pairs; the third pair starts the next row.
        {130, {{0, 5}, {20, 0}, {60, 5}, {80, 0}, {120, 5}}, 2, 1},
    };
    for (const Case& c : cases) {
        Elements elements;
        // Two rounds add icon, companion, icon, companion; the lone icon after the loop makes the
        // count odd, at five elements.
        for (int k = 0; k < 2; ++k) {
            elements.AddBox({20, 20});
            elements.AddBox({40, 30});
        }
        elements.AddBox({20, 20});
        int columns = 0, rows = 0;
        PairLayoutElements(elements, c.width, 6, columns, rows);
        std::vector<QPoint> got;
        for (int i = 0; i < elements.GetSize(); ++i)
            got.push_back(elements.At(i));
        EXPECT_EQ(got, c.positions) << c.width;
        EXPECT_EQ(columns, c.columns) << c.width;
        EXPECT_EQ(rows, c.rows) << c.width;
    }
    Elements one;
    one.AddBox({20, 20});
    // The 9 is a marker that no expected layout result above uses, so finding it again shows that
    // the call left the output alone.
    int columns = 9, rows = 9;
    PairLayoutElements(one, 100, 6, columns, rows);
    EXPECT_EQ(columns, 9) << "no pair: nothing happens";
}

}  // namespace
