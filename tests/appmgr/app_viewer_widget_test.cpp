// The Application Viewer in its window: the panes filled from the application, clicks, Shift+
// clicks, arrow keys, Tab between panes and the zoom of Shift+clicks on the background, driven
// with mouse and key events; with ZOLVA_SHOTS set the window is grabbed into that folder.
#include "appmgr/app_viewer.h"

#include "appmgr/app_viewer_window.h"
#include "appmgr/viewer_frame.h"
#include "appmgr/vis_palette.h"
#include "launch_test_app.h"
#include "platform/engineif/czolapp.h"
#include "shell/shell_settings.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

using launchtest::TestPlace;

namespace {

class Manager : public CToolDocument {
public:
    bool ToolClosing(CShellObject*) override { return true; }
};

class AppViewerWidgetTest : public ::testing::Test {
protected:
    AppViewerWidgetTest()
    {
        setShellSettings(&settings);
        settings.SetIconic(1);
        settings.SetAppViewZolexec(1);
        settings.SetAppViewMaster(1);
        settings.SetExperience(1);
        main.setCentralWidget(&area);
        main.resize(900, 700);
        main.show();
        CAppViewer::SetWindowMaker(ViewerFrameMaker(&area));
    }
    ~AppViewerWidgetTest() override
    {
        CAppViewer::SetWindowMaker({});
        setShellSettings(nullptr);
    }

    QString makeSales()
    {
        const QString folder = place.path(QStringLiteral("sales"));
        QDir().mkpath(folder);
        zolva::engineif::ApplicationFileContent content;
        content.zolvaOrigin = folder;
        content.tasks = QStringList{"REGIONS.ZEX", "TOTALS.ZEX", "MONTHS.ZEX"};
        content.data = QStringList{"SALES.MAS"};
        for (const QString& file : content.tasks + content.data)
            place.write(QStringLiteral("sales/") + file, "-* " + file.toLatin1() + "\n");
        return place.write(QStringLiteral("windows/SALES.QSN"),
                           zolva::engineif::formatApplicationFile(content).toLatin1());
    }

    static CViewerFrame* frameOf(CAppViewer& viewer) { return qobject_cast<CViewerFrame*>(viewer.frame()->window()); }
    static QPoint centreOf(CAppViewer& viewer, int pane, int index)
    {
        return viewer.link(pane, index)->GetRect().center() * viewer.zoom() / 100;
    }
    static void click(CAppViewer& viewer, int pane, int index, Qt::KeyboardModifiers modifiers = {})
    {
        CViewerPane* p = frameOf(viewer)->GetPane(pane);
        QTest::mouseClick(p->viewport(), Qt::LeftButton, modifiers, centreOf(viewer, pane, index));
    }
    void shoot(const QString& name)
    {
        const QByteArray folder = qgetenv("ZOLVA_SHOTS");
        if (!folder.isEmpty())
            main.grab().save(QString::fromLocal8Bit(folder) + u'/' + name + QStringLiteral(".png"));
    }

    TestPlace place;
    CShellSettings settings{"ZAVIZE.INI", false};
    Manager manager;
    QMainWindow main;
    QMdiArea area;
};

TEST_F(AppViewerWidgetTest, PanesFillAndClicksArrowsTabAndZoomWorkOnThem)
{
    auto* viewer = new CAppViewer(&manager, makeSales());
    CViewerFrame* frame = frameOf(*viewer);
    ASSERT_NE(frame, nullptr);
    frame->resize(600, 400);
    QTest::qWait(50);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Application: SALES"));
    EXPECT_EQ(frame->GetPane(0)->elements()->GetSize(), 3);
    EXPECT_EQ(frame->GetPane(1)->elements()->GetSize(), 1);
    shoot(QStringLiteral("viewer-iconic"));

    click(*viewer, 0, 1);
    EXPECT_TRUE(viewer->link(0, 1)->IsSelected());
    EXPECT_FALSE(viewer->link(0, 0)->IsSelected());
    click(*viewer, 0, 2, Qt::ShiftModifier);
    EXPECT_TRUE(viewer->link(0, 1)->IsSelected() && viewer->link(0, 2)->IsSelected());

    // One row of icons: Left moves, Up and Down beep and leave the selection.
    click(*viewer, 0, 2);
    QWidget* procedures = frame->GetPane(0);
    QTest::keyClick(procedures, Qt::Key_Left);
    EXPECT_TRUE(viewer->link(0, 1)->IsSelected());
    QTest::keyClick(procedures, Qt::Key_Up);
    QTest::keyClick(procedures, Qt::Key_Down);
    EXPECT_TRUE(viewer->link(0, 1)->IsSelected());

    // Tab moves the keyboard input to the data pane.
    EXPECT_EQ(viewer->activePane(), 0);
    viewer->OnKeyDown(procedures, 9, 1, 0);
    EXPECT_EQ(viewer->activePane(), 1);

    // Shift on the background steps the zoom.
    for (const int percent : {80, 200, 100}) {
        QTest::mouseClick(frame->GetPane(0)->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(500, 100));
        EXPECT_EQ(frame->GetZoom(), percent);
    }

    viewer->OnCommand(frame, 20532, 0);
    QTest::qWait(20);
    shoot(QStringLiteral("viewer-tabular"));
    viewer->OnClose(frame);
    QTest::qWait(20);
}

}  // namespace
