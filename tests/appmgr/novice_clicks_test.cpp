// Clicks as a user makes them on the sample application, in the manager and the real viewer: at
// the Novice level a click pops up the entry's menu once the double-click time is over and a
// double-click opens; the status bar says what a click does; a change to the application is
// drawn in every pane at once, so a click acts on the icon drawn under it.
#include "manager_test_place.h"

#include "appmgr/app_manager_strings.h"
#include "appmgr/app_viewer.h"
#include "appmgr/task_viewer_window.h"
#include "appmgr/viewer_frame.h"
#include "canvas/vis_element.h"
#include "canvas/vis_palette.h"
#include "shell/shell_strings.h"
#include "platform/engineif/czolapp.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace str_app = zolva::appmgr::str_app;
namespace viewertext = zolva::appmgr::viewertext;
using zolva::appmgr::CAppManager;
using zolva::appmgr::CAppViewer;
using zolva::appmgr::CTaskViewerFrame;
using zolva::appmgr::MakeAppViewer;
using zolva::appmgr::SetAppViewerFactory;
using zolva::appmgr::ViewerText;

using zolva::shell::shellSettings;

namespace {

QPoint ManagerCentre(ManagerPlace& place, int index)
{
    return place.managerFrame()->zoom().ScalePoint(place.manager()->Link(index)->GetRect().center());
}

// A double-click as the window system gives it: press, release, press, double-click, release.
void DoubleClick(QWidget* viewport, QPoint at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

// Runs act on each popup menu that comes up (inside its own loop) for the double-click time and
// a little more.
void WhilePopupsCome(const std::function<void(QMenu*)>& act)
{
    QTimer poll;
    poll.setInterval(10);
    QPointer<QMenu> last;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu != nullptr && menu->isVisible() && menu != last) {
            last = menu;
            act(menu);
        }
    });
    poll.start();
    QTest::qWait(QApplication::doubleClickInterval() + 400);
}

// The texts of the popup menu that came up after the double-click time (closed again), or none.
std::optional<QStringList> PopupAfterTheDoubleClickTime()
{
    std::optional<QStringList> seen;
    WhilePopupsCome([&](QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        seen = texts;
        menu->close();
    });
    return seen;
}

// Counts the paint events a widget gets.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class NoviceClicksTest : public ::testing::Test {
protected:
    NoviceClicksTest() { SetAppViewerFactory(MakeAppViewer); }

    CAppViewer* OpenSales()
    {
        CAppManager* manager = place.Start();
        for (int i = 0; manager != nullptr && i < manager->elements().GetSize(); ++i)
            if (manager->EntryName(i) == QLatin1String("SALES"))
                sales = i;
        if (sales < 0)
            return nullptr;
        DoubleClick(place.managerFrame()->canvasView()->viewport(), ManagerCentre(place, sales));
        return dynamic_cast<CAppViewer*>(manager->ViewerOf(sales));
    }

    ManagerPlace place{QStringLiteral(ZOLVA_EXAMPLES),
                       QStringLiteral("Experience=0\nIconic=1\nOpenLastApplication=0\n")};
    int sales = -1;
};

TEST_F(NoviceClicksTest, AClickPopsUpTheMenuAfterTheDoubleClickTimeAndADoubleClickOpens)
{
    CAppManager* manager = place.Start();
    ASSERT_NE(manager, nullptr);
    for (int i = 0; i < manager->elements().GetSize(); ++i)
        if (manager->EntryName(i) == QLatin1String("SALES"))
            sales = i;
    ASSERT_GE(sales, 0);
    QWidget* viewport = place.managerFrame()->canvasView()->viewport();

    // A click: the entry is chosen at once, its menu follows once no second click came.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, ManagerCentre(place, sales));
    EXPECT_TRUE(manager->IsSelected(sales));
    EXPECT_TRUE(manager->entryMenuPending());
    const std::optional<QStringList> entryMenu = PopupAfterTheDoubleClickTime();
    ASSERT_TRUE(entryMenu.has_value()) << "the entry menu";
    EXPECT_EQ(entryMenu->size(), 3);

    // A double-click opens the application; no menu comes up after it.
    DoubleClick(viewport, ManagerCentre(place, sales));
    EXPECT_FALSE(manager->entryMenuPending());
    auto* viewer = dynamic_cast<CAppViewer*>(manager->ViewerOf(sales));
    ASSERT_NE(viewer, nullptr) << "SALES is open";
    EXPECT_FALSE(PopupAfterTheDoubleClickTime().has_value());

    // In the viewer alike: a click on REGIONS brings its tool menu after the double-click time,
    // a double-click opens it in the Task Viewer and brings no menu.
    const int regions = IconIndex(*viewer, 0, QStringLiteral("REGIONS.ZEX"));
    ASSERT_GE(regions, 0);
    QWidget* procedures = FrameOf(*viewer)->GetPane(0)->viewport();
    QTest::mouseClick(procedures, Qt::LeftButton, {}, IconCentre(*viewer, 0, regions));
    EXPECT_TRUE(viewer->toolMenuPending());
    ASSERT_TRUE(PopupAfterTheDoubleClickTime().has_value()) << "the tool menu";
    DoubleClick(procedures, IconCentre(*viewer, 0, regions));
    EXPECT_FALSE(viewer->toolMenuPending());
    EXPECT_FALSE(PopupAfterTheDoubleClickTime().has_value());
    EXPECT_NE(viewer->entry(0, regions)->tool, nullptr) << "REGIONS is open in its tool";
    EXPECT_NE(qobject_cast<CTaskViewerFrame*>(place.frame->mdiArea()->activeSubWindow()), nullptr);
}

TEST_F(NoviceClicksTest, TheMenuBarOpensWithTheClickThatClosesAnEntryMenu)
{
    CAppViewer* viewer = OpenSales();
    ASSERT_NE(viewer, nullptr);
    QWidget* procedures = FrameOf(*viewer)->GetPane(0)->viewport();
    QMenuBar* bar = place.frame->menuBar();
    QMenu* barMenu = bar->actions().first()->menu();
    QTest::mouseClick(procedures, Qt::LeftButton, {}, IconCentre(*viewer, 0, 0));
    // One click on the menu bar's first title while the tool menu is up: the tool menu goes and
    // the bar's menu comes up.
    bool entryMenuSeen = false;
    bool barMenuSeen = false;
    WhilePopupsCome([&](QMenu* menu) {
        if (menu == barMenu) {
            barMenuSeen = true;
            menu->close();
            return;
        }
        entryMenuSeen = true;
        const QPoint title = bar->mapToGlobal(bar->actionGeometry(bar->actions().first()).center());
        QTest::mousePress(menu, Qt::LeftButton, {}, menu->mapFromGlobal(title));
    });
    EXPECT_TRUE(entryMenuSeen);
    EXPECT_TRUE(barMenuSeen);
}

TEST_F(NoviceClicksTest, TheStatusBarSaysWhatAClickDoesAtTheCurrentLevel)
{
    CAppViewer* viewer = OpenSales();
    ASSERT_NE(viewer, nullptr);
    struct Case {
        std::int16_t experience;
        std::int16_t adhoc;
        bool menu;
    };
    const Case cases[] = {{0, 0, true}, {1, 0, false}, {1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.experience * 10 + c.adhoc);
        shellSettings()->SetExperience(c.experience);
        shellSettings()->SetAdhocView(c.adhoc);
        EXPECT_TRUE(viewer->StatusText().endsWith(
            ViewerText(c.menu ? viewertext::ClickHintMenu : viewertext::ClickHintChoose)));
        if (c.adhoc == 0) {
            EXPECT_TRUE(place.manager()->PromptText().endsWith(
                zolva::shell::shellText(c.menu ? str_app::ClickHintMenu : str_app::ClickHintChoose)));
        }
    }
    shellSettings()->SetAdhocView(0);
}

TEST(ViewerDrawingTest, AChangeIsDrawnAtOnceSoAClickActsOnTheIconUnderIt)
{
    ManagerPlace expert{QStringLiteral(ZOLVA_EXAMPLES),
                        QStringLiteral("Experience=1\nIconic=1\nOpenLastApplication=0\n")};
    SetAppViewerFactory(MakeAppViewer);
    CAppManager* manager = expert.Start();
    ASSERT_NE(manager, nullptr);
    int index = -1;
    for (int i = 0; i < manager->elements().GetSize(); ++i)
        if (manager->EntryName(i) == QLatin1String("SALES"))
            index = i;
    ASSERT_GE(index, 0);
    DoubleClick(expert.managerFrame()->canvasView()->viewport(),
                expert.managerFrame()->zoom().ScalePoint(manager->Link(index)->GetRect().center()));
    auto* viewer = dynamic_cast<CAppViewer*>(manager->ViewerOf(index));
    ASSERT_NE(viewer, nullptr);
    QWidget* procedures = FrameOf(*viewer)->GetPane(0)->viewport();
    QCoreApplication::processEvents();

    // A click repaints the pane: the chosen icon is drawn chosen.
    PaintCount counted(procedures);
    const int prices = IconIndex(*viewer, 0, QStringLiteral("PRICES.ZEX"));
    ASSERT_GE(prices, 0);
    QTest::mouseClick(procedures, Qt::LeftButton, {}, IconCentre(*viewer, 0, prices));
    ASSERT_TRUE(QTest::qWaitFor([&] { return counted.paints > 0; })) << "the pane is drawn again";

    // Cut takes the icon clicked out of the file and the pane, and the pane is drawn again.
    counted.paints = 0;
    viewer->OnCommand(viewer->ViewerFrame(), 20505, 0);  // Edit > Cut
    QStringList tasks;
    zolva::engineif::CZOLAPP(viewer->GetPath(), 1).GETTASKLIST(tasks);
    EXPECT_FALSE(tasks.contains(QStringLiteral("PRICES.ZEX"), Qt::CaseInsensitive)) << tasks.join(u' ').toStdString();
    EXPECT_TRUE(tasks.contains(QStringLiteral("SUBHEADS.ZEX"), Qt::CaseInsensitive));
    EXPECT_EQ(IconIndex(*viewer, 0, QStringLiteral("PRICES.ZEX")), -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return counted.paints > 0; })) << "the pane is drawn again";
}

}  // namespace
