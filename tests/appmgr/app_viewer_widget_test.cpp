// The Application Viewer in its window: the panes filled from the application, clicks, Shift+
// clicks, arrow keys, Tab between panes and the zoom of Shift+clicks on the background, driven
// with mouse and key events; with ZOLVA_SHOTS set the window is grabbed into that folder.
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"
#include "appmgr/app_viewer.h"

#include "appmgr/app_viewer_rename_dialog.h"
#include "appmgr/app_viewer_window.h"
#include "canvas/vis_canvas.h"
#include "appmgr/viewer_frame.h"
#include "canvas/vis_palette.h"
#include "launch_test_app.h"
#include "platform/engineif/czolapp.h"
#include "shell/shell_settings.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using zolva::appmgr::CAppViewer;
using zolva::appmgr::CRenameDropDlg;
using zolva::appmgr::CViewerFrame;
using zolva::appmgr::setViewerDialogs;
using zolva::appmgr::ViewerDialogs;
using zolva::appmgr::ViewerFrameMaker;
using zolva::appmgr::ViewerText;

using zolva::shell::CShellObject;
using zolva::shell::CShellSettings;
using zolva::shell::CToolDocument;
using zolva::shell::setShellSettings;

using zolva::canvas::CViewerPane;
using zolva::canvas::CVisCanvas;

using launchtest::TestPlace;

namespace {

// The document each viewer in these tests is constructed with. ToolClosing answers true for
// whatever object it is given and keeps no record of it.
class Manager : public CToolDocument {
public:
    bool ToolClosing(CShellObject*) override { return true; }
};

// Prepares what a viewer needs before it is created: settings, a shown main window with an MDI
// area, and the window maker. Settings and maker are registered outside the fixture, so a viewer
// must be created after the constructor has run and the destructor has to withdraw both.
class AppViewerWidgetTest : public ::testing::Test {
protected:
    AppViewerWidgetTest()
    {
        setShellSettings(&settings);
        settings.SetIconic(1);
        // Both pane kinds are switched on because the tests press icons in pane 0 and also tab to
        // pane 1 and drop on it.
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
        // The destructor body runs before the members are destroyed, so both registrations are
        // withdrawn while area and settings still exist.
        CAppViewer::SetWindowMaker({});
        setShellSettings(nullptr);
    }

    // Writes a small application and returns the path of its application file, which the tests
    // pass to CAppViewer and to listed(). For APPA with B.ZEX the folder is "appa" in lower case,
    // the file appa/B.ZEX holds one line with its own name, and the list goes to windows/APPA.QSN.
    QString makeApplication(const QString& name, const QStringList& tasks, const QStringList& data)
    {
        const QString folder = place.path(name.toLower());
        QDir().mkpath(folder);
        zolva::engineif::ApplicationFileContent content;
        content.zolvaOrigin = folder;
        content.tasks = tasks;
        content.data = data;
        for (const QString& file : tasks + data)
            place.write(name.toLower() + u'/' + file, "-* " + file.toLatin1() + "\n");
        return place.write(QStringLiteral("windows/") + name + QStringLiteral(".QSN"),
                           zolva::engineif::formatApplicationFile(content).toLatin1());
    }
    // Collects the names in icon order, so a comparison with the result checks the insertion
    // position as well as the content of the pane.
    static QStringList names(const CAppViewer& viewer, int pane)
    {
        QStringList out;
        for (int i = 0; i < viewer.icons(pane).GetSize(); ++i)
            out << viewer.entry(pane, i)->name;
        return out;
    }
    // Reads the task list through a CZOLAPP of its own instead of asking the viewer, so it shows
    // whether a drop reached the application file. Data files are not part of the result.
    static QStringList listed(const QString& application)
    {
        QStringList out;
        zolva::engineif::CZOLAPP(application, 1).GETTASKLIST(out);
        return out;
    }
    // Presses on the icon, moves in steps to the point of the other pane (global) and releases
    // there; the cursor seen on the way is noted at each step.
    std::vector<Qt::CursorShape> dragTo(CAppViewer& from, int pane, int index, QWidget* to, QPoint there,
                                        Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* source = frameOf(from)->GetPane(pane)->viewport();
        const QPoint start = centreOf(from, pane, index);
        // Each event carries its position twice, local to the receiving widget and global. All of
        // them go to the source viewport, even when the point lies over another window, because Qt
        // also keeps delivering to the pressed widget until the button is released.
        const auto send = [&](QEvent::Type type, QWidget* w, QPoint local, Qt::MouseButtons buttons) {
            const QPointF global = w->mapToGlobal(local);
            QMouseEvent event(type, QPointF(local), global, Qt::LeftButton, buttons, modifiers);
            QApplication::sendEvent(w, &event);
        };
        send(QEvent::MouseButtonPress, source, start, Qt::LeftButton);
        std::vector<Qt::CursorShape> cursors;
        // The target point is converted to global and back into source coordinates, so it may well
        // lie outside the source viewport.
        const QPoint end = source->mapFromGlobal(to->mapToGlobal(there));
        for (int step = 1; step <= 4; ++step) {
            // Quarter steps: a way of 400 pixels gives moves at 100, 200, 300 and 400. The fourth
            // is exactly the end point, so the last cursor in the result is the one shown over the
            // target.
            send(QEvent::MouseMove, source, start + (end - start) * step / 4, Qt::LeftButton);
            cursors.push_back(CAppViewer::DragCursorShape());
        }
        // On release the button is no longer among those held down, hence NoButton here.
        send(QEvent::MouseButtonRelease, source, end, Qt::NoButton);
        return cursors;
    }

    // Three tasks and one data file, the counts the first test expects in panes 0 and 1.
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

    // The cast gives null for a window of another class, which the first test rules out before it
    // uses the frame.
    static CViewerFrame* frameOf(CAppViewer& viewer) { return qobject_cast<CViewerFrame*>(viewer.frame()->window()); }
    static QPoint centreOf(CAppViewer& viewer, int pane, int index)
    {
        // The icon rectangle is in canvas units and the mouse needs pixels: at 200 percent a
        // centre of (20, 20) becomes (40, 40). No scroll offset is added, so the result holds for
        // a pane that is not scrolled.
        return viewer.link(pane, index)->GetRect().center() * viewer.zoom() / 100;
    }
    static void click(CAppViewer& viewer, int pane, int index, Qt::KeyboardModifiers modifiers = {})
    {
        CViewerPane* p = frameOf(viewer)->GetPane(pane);
        QTest::mouseClick(p->viewport(), Qt::LeftButton, modifiers, centreOf(viewer, pane, index));
    }
    void shoot(const QString& name) { zolva::test::saveShot(main.grab(), name + QStringLiteral(".png")); }

    TestPlace place;
    CShellSettings settings{"ZAVIZE.INI", false};
    Manager manager;
    QMainWindow main;
    // Declared after main and therefore destroyed before it. setCentralWidget made main its
    // parent, and a parent deletes the children it still has, which must not happen to a member
    // object.
    QMdiArea area;
};

TEST_F(AppViewerWidgetTest, PanesFillAndClicksArrowsTabAndZoomWorkOnThem)
{
    auto* viewer = new CAppViewer(&manager, makeSales());
    CViewerFrame* frame = frameOf(*viewer);
    ASSERT_NE(frame, nullptr);
    frame->resize(600, 400);
    zolva::test::settle();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Application: SALES"));
    EXPECT_EQ(frame->GetPane(0)->elements()->GetSize(), 3);
    EXPECT_EQ(frame->GetPane(1)->elements()->GetSize(), 1);
    shoot(QStringLiteral("viewer-iconic"));

    click(*viewer, 0, 1);
    EXPECT_TRUE(viewer->link(0, 1)->IsSelected());
    EXPECT_FALSE(viewer->link(0, 0)->IsSelected());
    // Shift keeps icon 1 selected and adds icon 2, where the plain click before left only the
    // clicked icon selected.
    click(*viewer, 0, 2, Qt::ShiftModifier);
    EXPECT_TRUE(viewer->link(0, 1)->IsSelected() && viewer->link(0, 2)->IsSelected());

    // One row of icons: Left moves, Up and Down beep and leave the selection.
    click(*viewer, 0, 2);
    QWidget* procedures = frame->GetPane(0);
    // The plain click has made icon 2 the starting point, so one step left ends on icon 1.
    QTest::keyClick(procedures, Qt::Key_Left);
    EXPECT_TRUE(viewer->link(0, 1)->IsSelected());
    QTest::keyClick(procedures, Qt::Key_Up);
    QTest::keyClick(procedures, Qt::Key_Down);
    EXPECT_TRUE(viewer->link(0, 1)->IsSelected());

    // Tab moves the keyboard input to the data pane.
    EXPECT_EQ(viewer->activePane(), 0);
    // The handler is called directly with 9, the key code of Tab, so Qt's own use of Tab for
    // moving the focus plays no part.
    viewer->OnKeyDown(procedures, 9, 1, 0);
    EXPECT_EQ(viewer->activePane(), 1);

    // Shift on the background steps the zoom.
    for (const int percent : {80, 200, 100}) {
        // The point must be clear of icons at every zoom passed through, since Shift on an icon
        // selects instead. Three clicks end at 100 percent, the zoom at which the next picture is
        // taken.
        QTest::mouseClick(frame->GetPane(0)->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(500, 100));
        EXPECT_EQ(frame->GetZoom(), percent);
    }

    viewer->OnCommand(frame, 20532, 0);
    zolva::test::settle();
    shoot(QStringLiteral("viewer-tabular"));
    if (!qEnvironmentVariableIsEmpty("ZOLVA_SHOTS")) {
        const auto menu = viewer->BuildToolMenu(1, 0);
        // popup() returns at once, so the test can go on to grab the open menu; exec() would wait
        // for a choice.
        menu->popup(frame->mapToGlobal(QPoint(40, 60)));
        zolva::test::settle();
        zolva::test::saveShot(menu->grab(), QStringLiteral("viewer-tool-menu.png"));
        menu->hide();
    }
    viewer->OnClose(frame);
    zolva::test::settle();
}

TEST_F(AppViewerWidgetTest, DraggingCopiesWithCtrlMovesAndRefusesTheOtherKindOfPane)
{
    // With a threshold of 2 pixels the shortest real drag below, 20 pixels in steps of 5, passes
    // it at the first move. The value is static in CVisCanvas, so the end of the test hands back
    // an invalid QSize.
    CVisCanvas::SetDragThresholds(QSize(2, 2));
    const QString first = makeApplication(QStringLiteral("APPA"), {"B.ZEX", "C.ZEX"}, {"M.MAS"});
    const QString second = makeApplication(QStringLiteral("APPB"), {"X.ZEX"}, {});
    auto* a = new CAppViewer(&manager, first);
    auto* b = new CAppViewer(&manager, second);
    // The frames lie side by side with a gap of 10 pixels, so a global point belongs to one of
    // them at most.
    frameOf(*a)->setGeometry(0, 0, 420, 300);
    frameOf(*b)->setGeometry(430, 0, 420, 300);
    zolva::test::settle();
    CViewerPane* targetProcedures = frameOf(*b)->GetPane(0);
    // Right of the centre means behind the icon. The point is computed once, while X.ZEX is the
    // first icon, and is used again for the last drop, when C.ZEX has taken that place.
    const QPoint after = centreOf(*b, 0, 0) + QPoint(20, 0);

    // Onto the other kind of pane: the no-drop cursor, nothing changes.
    const auto refused = dragTo(*a, 0, 0, frameOf(*b)->GetPane(1)->viewport(), QPoint(30, 30));
    EXPECT_EQ(refused.back(), Qt::ForbiddenCursor);
    EXPECT_EQ(names(*b, 1), QStringList());

    // Without Ctrl the file is copied: after X (the right half of its icon).
    const auto copied = dragTo(*a, 0, 0, targetProcedures->viewport(), after);
    EXPECT_EQ(copied.back(), Qt::DragCopyCursor);
    EXPECT_EQ(names(*b, 0), (QStringList{"X.ZEX", "B.ZEX"}));
    EXPECT_EQ(listed(second), (QStringList{"X.ZEX", "B.ZEX"}));
    EXPECT_EQ(names(*a, 0), (QStringList{"B.ZEX", "C.ZEX"}));

    // With Ctrl it moves: the source loses it.
    const auto moved =
        dragTo(*a, 0, 1, targetProcedures->viewport(), QPoint(2, centreOf(*b, 0, 0).y()), Qt::ControlModifier);
    EXPECT_EQ(moved.back(), Qt::DragMoveCursor);
    // The drop at x = 2 is left of the first icon's centre, so C.ZEX goes in before X.ZEX and not
    // behind it.
    EXPECT_EQ(names(*b, 0), (QStringList{"C.ZEX", "X.ZEX", "B.ZEX"}));
    EXPECT_EQ(names(*a, 0), QStringList{"B.ZEX"});
    EXPECT_EQ(listed(first), QStringList{"B.ZEX"});

    // Ctrl onto its own place changes nothing.
    dragTo(*b, 0, 1, targetProcedures->viewport(), centreOf(*b, 0, 1), Qt::ControlModifier);
    // Start and end were the same centre here, so all four moves repeated the point of the press.
    EXPECT_EQ(names(*b, 0), (QStringList{"C.ZEX", "X.ZEX", "B.ZEX"}));

    // Within its own pane a copy meets the file itself: it asks for a new name and adds that; in
    // an application whose paths do not see the file, the drop is refused.
    ViewerDialogs dialogs;
    QString asked;
    // Answers in place of the rename dialog, which would wait for input. It notes the path it is
    // asked about and only hands back a name; it writes no file.
    dialogs.renameDrop = [&](const QString& source) {
        asked = source;
        return std::optional<QString>(QStringLiteral("B2.ZEX"));
    };
    // The previous hooks are kept and put back before asked goes out of scope, because the lambda
    // refers to it.
    const ViewerDialogs before = setViewerDialogs(dialogs);
    dragTo(*a, 0, 0, frameOf(*a)->GetPane(0)->viewport(), centreOf(*a, 0, 0) + QPoint(20, 0));
    EXPECT_TRUE(asked.endsWith(QStringLiteral("appa/B.ZEX"))) << asked.toStdString();
    EXPECT_EQ(names(*a, 0), (QStringList{"B.ZEX", "B2.ZEX"}));
    place.boxes.clear();
    // The hook is still installed for this drop, so a question about the name could not block the
    // test.
    dragTo(*a, 0, 0, targetProcedures->viewport(), after);
    setViewerDialogs(before);
    EXPECT_EQ(place.boxTexts(), QStringList{ViewerText(20693)});
    EXPECT_EQ(names(*b, 0), (QStringList{"C.ZEX", "X.ZEX", "B.ZEX"}));
    EXPECT_EQ(CAppViewer::DragCursorShape(), Qt::ArrowCursor);
    shoot(QStringLiteral("viewer-drag"));
    a->Close();
    b->Close();
    CVisCanvas::SetDragThresholds(QSize());
}

TEST_F(AppViewerWidgetTest, TheRenameDialogCopiesUnderAnUpperCaseNameOfAtMostEightCharacters)
{
    const QString folder = place.path(QStringLiteral("ren"));
    QDir().mkpath(folder + QStringLiteral("/v1.2"));
    const QString source = place.write(QStringLiteral("ren/v1.2/orders.mas"), "FILENAME=ORDERS\n");
    CRenameDropDlg dialog(source);
    QString title;
    // DoModal blocks until the dialog closes, so the input is queued first and runs inside its
    // event loop. Each accept is a direct call and has finished before the next name is set.
    QTimer::singleShot(0, &dialog, [&] {
        title = dialog.windowTitle();
        EXPECT_EQ(dialog.nameEdit()->text(), source);
        // Too long, then a name that is taken, then a good one.
        dialog.nameEdit()->setText(folder + QStringLiteral("/v1.2/longername"));
        // "longername" has ten characters against the limit of eight: message 20691 appears and
        // the dialog stays open.
        QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
        dialog.nameEdit()->setText(source);
        QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
        dialog.nameEdit()->setText(folder + QStringLiteral("/v1.2/orders2"));
        QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
    });
    if (!qEnvironmentVariableIsEmpty("ZOLVA_SHOTS"))
        QTimer::singleShot(0, &dialog,
                           [&] { zolva::test::saveShot(dialog.grab(), QStringLiteral("viewer-rename.png")); });
    EXPECT_EQ(dialog.DoModal(), 1);
    // The kind is the file's own, whatever periods its directory holds.
    EXPECT_EQ(title, QStringLiteral("Rename dropped Master File"));
    // The result is the bare name without its directory, in upper case, with the extension of the
    // source added to the typed "orders2".
    EXPECT_EQ(dialog.newName(), QStringLiteral("ORDERS2.MAS"));
    EXPECT_EQ(place.read(QStringLiteral("ren/v1.2/ORDERS2.MAS")), QByteArray("FILENAME=ORDERS\n"));
    // An assertion that ends the test, because the next lines index into the list.
    ASSERT_EQ(place.boxes.size(), 2u);
    EXPECT_EQ(place.boxes[0].text, ViewerText(20691));
    EXPECT_EQ(place.boxes[1].text, ViewerText(20543));

    // A source that cannot be read: message 20692, nothing left behind, the dialog stays.
    place.boxes.clear();
    CRenameDropDlg missing(folder + QStringLiteral("/gone.zex"));
    QTimer::singleShot(0, &missing, [&] {
        EXPECT_EQ(missing.windowTitle(), QStringLiteral("Rename dropped Zolexec"));
        missing.nameEdit()->setText(folder + QStringLiteral("/new"));
        QMetaObject::invokeMethod(&missing, "accept", Qt::DirectConnection);
        // accept has failed and left the dialog open, so reject is needed to end the modal loop;
        // DoModal then returns 2, not 1.
        EXPECT_TRUE(missing.isVisible());
        QMetaObject::invokeMethod(&missing, "reject", Qt::DirectConnection);
    });
    EXPECT_EQ(missing.DoModal(), 2);
    EXPECT_EQ(place.boxTexts(), QStringList{ViewerText(20692)});
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/NEW.ZEX")));
}

}  // namespace
