// The Application Manager with the real Application Viewer on the sample application: a double
// click on SALES opens it in its frame with the viewer's menu, the Edit states follow the
// selection through the main frame's menu router, a procedure opens in the Task Viewer's frame,
// and closing the windows brings the manager and its menu back.
#include "manager_test_place.h"

#include "appmgr/app_viewer.h"
#include "appmgr/task_viewer_window.h"
#include "appmgr/viewer_frame.h"
#include "appmgr/viewer_menus.h"
#include "canvas/vis_element.h"
#include "canvas/vis_palette.h"

#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

using namespace zolva::appmgr;

using zolva::shell::CShellServices;
using zolva::shell::shellServices;
using zolva::shell::shellSettings;

using zolva::canvas::CViewerPane;

namespace {

QPoint ManagerCentre(ManagerPlace& place, int index)
{
    const QRect r = place.manager()->Link(index)->GetRect();
    return place.managerFrame()->zoom().ScalePoint(r.center());
}

int EntryIndex(CAppManager& manager, const QString& name)
{
    for (int i = 0; i < manager.elements().GetSize(); ++i)
        if (manager.EntryName(i) == name)
            return i;
    return -1;
}

// How many items of the main window's menus carry the command.
int ItemCount(QWidget* menu, int id)
{
    int count = 0;
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (zolva::ui::commandIdOf(action) == id)
            ++count;
        if (action->menu() != nullptr)
            count += ItemCount(action->menu(), id);
    }
    return count;
}

class ManagerViewerTest : public ::testing::Test {
protected:
    ManagerViewerTest() { SetAppViewerFactory(MakeAppViewer); }

    // The manager up, SALES double-clicked: its viewer.
    CAppViewer* OpenSales()
    {
        CAppManager* manager = place.Start();
        if (manager == nullptr)
            return nullptr;
        sales = EntryIndex(*manager, QStringLiteral("SALES"));
        if (sales < 0)
            return nullptr;
        QWidget* viewport = place.managerFrame()->canvasView()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, ManagerCentre(place, sales));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, ManagerCentre(place, sales));
        QCoreApplication::processEvents();
        return dynamic_cast<CAppViewer*>(manager->ViewerOf(sales));
    }
    QMenuBar* bar() { return place.frame->menuBar(); }
    zolva::ui::CommandUpdate ask(int id) { return place.frame->router()->query(id); }

    ManagerPlace place{QStringLiteral(ZOLVA_EXAMPLES),
                       QStringLiteral("Experience=1\nIconic=1\nAppViewMaster=1\nOpenLastApplication=0\n")};
    int sales = -1;
};

TEST_F(ManagerViewerTest, DoubleClickOpensTheViewerInItsFrameWithItsMenu)
{
    CAppViewer* viewer = OpenSales();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->icons(0).GetSize(), 12);
    EXPECT_EQ(viewer->icons(1).GetSize(), 5);
    EXPECT_EQ(IconIndex(*viewer, 0, QStringLiteral("REGIONS.ZEX")), 0);
    EXPECT_TRUE(place.manager()->ViewerOf(sales) == viewer);

    auto* frame = qobject_cast<CAppViewerFrame*>(viewer->ViewerFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mdiArea(), place.frame->mdiArea());
    EXPECT_EQ(place.frame->mdiArea()->activeSubWindow(), frame);
    EXPECT_TRUE(frame->isActiveFrame());
    EXPECT_EQ(frame->windowTitle(), ViewerText(20506) + QStringLiteral("SALES"));
    EXPECT_EQ(place.manager()->GetCurrentAppName(), place.manager()->Entry(sales)->label);

    // The viewer's menu, with the two pane items put in once, checked while both panes show.
    ASSERT_NE(FindCommandAction(bar(), 20572), nullptr) << "Application Manager: the viewer's File menu";
    EXPECT_EQ(ItemCount(bar(), 20863), 1);
    EXPECT_EQ(ItemCount(bar(), 20864), 1);
    EXPECT_TRUE(ask(20863).checked);
    EXPECT_TRUE(ask(20864).checked);

    // Activated again after the manager: still once each.
    place.frame->mdiArea()->setActiveSubWindow(place.managerFrame());
    EXPECT_EQ(FindCommandAction(bar(), 20863), nullptr) << "the manager's menu is in";
    place.frame->mdiArea()->setActiveSubWindow(frame);
    EXPECT_EQ(ItemCount(bar(), 20863), 1);
    EXPECT_EQ(ItemCount(bar(), 20864), 1);

    // A second double click on SALES activates the open viewer.
    place.frame->mdiArea()->setActiveSubWindow(place.managerFrame());
    place.manager()->OpenEntry(sales);
    EXPECT_TRUE(place.manager()->ViewerOf(sales) == viewer);
    EXPECT_EQ(place.frame->mdiArea()->activeSubWindow(), frame);
}

TEST_F(ManagerViewerTest, EditStatesFollowTheSelectionThroughTheRouter)
{
    CAppViewer* viewer = OpenSales();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->HasSelection()) << "the first procedure is selected at the start";
    CViewerPane* procedures = FrameOf(*viewer)->GetPane(0);

    struct Case {
        const char* what;
        bool shiftClickFirst;  // Shift+click on REGIONS toggles its selection
        bool selection;
    };
    for (const Case& c : {Case{"selected at the start", false, true}, Case{"deselected", true, false},
                          Case{"selected again", true, true}}) {
        SCOPED_TRACE(c.what);
        if (c.shiftClickFirst)
            QTest::mouseClick(procedures->viewport(), Qt::LeftButton, Qt::ShiftModifier, IconCentre(*viewer, 0, 0));
        EXPECT_EQ(viewer->HasSelection(), c.selection);
        // Cut, Copy and Delete: the main frame has Copy and Clear under the ids of the last two.
        for (int id : {20505, 20506, 20508})
            EXPECT_EQ(ask(id).enabled, c.selection) << id;
        EXPECT_TRUE(ask(20521).enabled) << "Invert Selection is never grey";
        EXPECT_TRUE(ask(20489).enabled) << "Run is the viewer's";
        // The menu as it shows reads the same.
        QMenu* edit = FindSubMenuOf(bar(), QStringLiteral("&Edit"));
        ASSERT_NE(edit, nullptr);
        emit edit->aboutToShow();
        EXPECT_EQ(FindCommandAction(bar(), 20506)->isEnabled(), c.selection);
        EXPECT_EQ(FindCommandAction(bar(), 20508)->isEnabled(), c.selection);
        EXPECT_TRUE(FindCommandAction(bar(), 20521)->isEnabled());
    }
}

TEST_F(ManagerViewerTest, AProcedureOpensInTheTaskViewerFrameAndClosingGivesTheMenusBack)
{
    CAppViewer* viewer = OpenSales();
    ASSERT_NE(viewer, nullptr);
    QPointer<QMdiSubWindow> viewerFrame = FrameOf(*viewer);
    const int regions = IconIndex(*viewer, 0, QStringLiteral("REGIONS.ZEX"));
    ASSERT_GE(regions, 0);
    CViewerPane* procedures = FrameOf(*viewer)->GetPane(0);
    QTest::mouseClick(procedures->viewport(), Qt::LeftButton, {}, IconCentre(*viewer, 0, regions));
    QTest::mouseDClick(procedures->viewport(), Qt::LeftButton, {}, IconCentre(*viewer, 0, regions));
    QCoreApplication::processEvents();

    ASSERT_NE(viewer->entry(0, regions)->tool, nullptr);
    EXPECT_TRUE(viewer->ShowsOpenPicture(0, regions));
    QPointer<QMdiSubWindow> active = place.frame->mdiArea()->activeSubWindow();
    auto* task = qobject_cast<CTaskViewerFrame*>(active.data());
    ASSERT_NE(task, nullptr);
    EXPECT_NE(dynamic_cast<CTaskViewerWindow*>(task), nullptr);
    EXPECT_TRUE(task->isActiveFrame());
    EXPECT_EQ(task->activation().buttonsInserted(), static_cast<int>(TaskViewerFrameButtons().size()));
    // The Task Viewer's menu: Save is its own, the viewer's pane items are gone.
    EXPECT_NE(FindCommandAction(bar(), 20493), nullptr);
    EXPECT_EQ(FindCommandAction(bar(), 20863), nullptr);
    EXPECT_TRUE(ask(20521).enabled);
    EXPECT_TRUE(ask(20489).enabled) << "Run is the Task Viewer's";

    // Ctrl+F4 closes the Task Viewer: the viewer's icon shows closed, the viewer's menu is back.
    QTest::keyClick(task->canvasView(), Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->entry(0, regions)->tool, nullptr);
    EXPECT_FALSE(viewer->ShowsOpenPicture(0, regions));
    EXPECT_EQ(place.frame->mdiArea()->activeSubWindow(), viewerFrame.data());
    EXPECT_EQ(ItemCount(bar(), 20863), 1);

    // Closing the viewer tells the manager: the entry is closed and the manager comes back.
    QTest::keyClick(FrameOf(*viewer)->GetPane(0), Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(place.manager()->ViewerOf(sales), nullptr);
    EXPECT_EQ(place.manager()->OpenViewerCount(), 0);
    EXPECT_TRUE(viewerFrame.isNull() || !viewerFrame->isVisible());
    EXPECT_EQ(place.frame->mdiArea()->activeSubWindow(), place.managerFrame());
    EXPECT_EQ(FindCommandAction(bar(), 20863), nullptr);
    EXPECT_NE(FindCommandAction(bar(), 20483), nullptr) << "the manager's New Application";
}

}  // namespace

namespace {

// The main window reaches its final size after the manager and the reopened viewer were made:
// both take their first places again at the new size, until the user places them.
TEST_F(ManagerViewerTest, FirstPlacesFollowTheMainWindowUntilTheUserPlacesAFrame)
{
    CAppViewer* viewer = OpenSales();
    ASSERT_NE(viewer, nullptr);
    CAppManagerFrame* manager = place.managerFrame();
    auto* frame = qobject_cast<CAppViewerFrame*>(viewer->ViewerFrame());
    ASSERT_NE(frame, nullptr);
    QMdiArea* area = place.frame->mdiArea();
    auto expectFirstPlaces = [&] {
        const QSize client = area->viewport()->size();
        EXPECT_EQ(manager->geometry().topLeft(), QPoint(0, 0));
        EXPECT_EQ(manager->width(), client.width() / 4);
        EXPECT_EQ(frame->geometry(), FirstViewerRect(area));
        EXPECT_EQ(frame->geometry().left(), manager->geometry().right() + 1) << "side by side";
    };
    expectFirstPlaces();

    place.frame->resize(1200, 860);
    QCoreApplication::processEvents();
    ASSERT_GT(area->viewport()->width(), 1000);
    expectFirstPlaces();

    // Placed by the user: they keep their places.
    manager->setGeometry(QRect(10, 10, 200, 300));
    frame->setGeometry(QRect(300, 20, 500, 400));
    place.frame->resize(1000, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(manager->geometry(), QRect(10, 10, 200, 300));
    EXPECT_EQ(frame->geometry(), QRect(300, 20, 500, 400));
}

}  // namespace

namespace {

// The viewer's View > AdHoc View hides the manager behind it and Application View brings it back;
// the shell's services stay registered through the viewer's calls.
TEST_F(ManagerViewerTest, AdHocViewFromTheViewerHidesTheManagerAndBringsItBack)
{
    CAppViewer* viewer = OpenSales();
    ASSERT_NE(viewer, nullptr);
    CShellServices* services = shellServices();
    ASSERT_NE(services, nullptr);
    CAppManagerFrame* manager = place.managerFrame();
    ASSERT_TRUE(place.frame->router()->route(20859));
    QCoreApplication::processEvents();
    EXPECT_EQ(shellServices(), services);
    EXPECT_EQ(shellSettings()->GetAdhocView(), 1);
    EXPECT_TRUE(manager->IsHidden());
    EXPECT_TRUE(manager->isHidden());
    EXPECT_EQ(place.frame->mdiArea()->activeSubWindow(), FrameOf(*viewer));
    EXPECT_TRUE(ask(20859).checked);

    ASSERT_TRUE(place.frame->router()->route(20860));
    QCoreApplication::processEvents();
    EXPECT_EQ(shellServices(), services);
    EXPECT_EQ(shellSettings()->GetAdhocView(), 0);
    EXPECT_FALSE(manager->isHidden());
    EXPECT_FALSE(manager->IsHidden());
    EXPECT_EQ(place.frame->mdiArea()->activeSubWindow(), manager);
}

}  // namespace

namespace {

// A tool that saved a new file of an application tells the main frame; the open viewer of that
// application shows it, the others do not.
TEST_F(ManagerViewerTest, AFileAddedToAnApplicationReachesItsOpenViewer)
{
    CAppViewer* viewer = OpenSales();
    ASSERT_NE(viewer, nullptr);
    struct Case {
        const char* application;
        const char* file;
        int pane;
        int procedures;
        int data;
    };
    for (const Case& c : {Case{"STOCK.QSN", "OTHER.ZEX", 0, 12, 5}, Case{"SALES.QSN", "QUARTERS.ZEX", 0, 13, 5},
                          Case{"sales.qsn", "orders.mas", 1, 13, 6}}) {
        SCOPED_TRACE(c.file);
        place.frame->AddFileToAppViewers(QString::fromLatin1(c.application), QString::fromLatin1(c.file));
        EXPECT_EQ(viewer->icons(0).GetSize(), c.procedures);
        EXPECT_EQ(viewer->icons(1).GetSize(), c.data);
    }
    EXPECT_GE(IconIndex(*viewer, 0, QStringLiteral("QUARTERS.ZEX")), 0);
    EXPECT_GE(IconIndex(*viewer, 1, QStringLiteral("ORDERS.MAS")), 0);
}

}  // namespace
