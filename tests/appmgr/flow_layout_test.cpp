// The flow layout of the icon canvases and the windows built on it: the palette, the viewer
// frame's two panes (placement, captions, keyboard input) and the MDI canvas frame.
#include "tests/canvas/vis_test_app.h"

#include "canvas/canvas_mdi_frame.h"
#include "canvas/flow_layout.h"
#include "appmgr/viewer_frame.h"
#include "canvas/vis_controller.h"
#include "canvas/vis_element.h"
#include "canvas/vis_element_array.h"
#include "canvas/vis_palette.h"
#include "canvas/vis_shapes.h"

#include "shell/shell_settings.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace viewerframe = zolva::appmgr::viewerframe;
using zolva::appmgr::CViewerFrame;

using zolva::shell::CShellSettings;
using zolva::shell::setShellSettings;

namespace viscanvas = zolva::canvas::viscanvas;
using namespace zolva::canvas;

namespace {

// An array that deletes its elements when it is destroyed. In the tests it is declared before a
// palette on the stack, so it outlives the window that draws from it.
class Elements : public CVisElementArray {
public:
    ~Elements() { RemoveAndDeleteAt(0, GetSize()); }
    // Each box starts at (500, 500), far from any expected place, so a position of (0, 0) proves
    // that the layout has moved it.
    void AddBox(QSize size) { Add(new CVisElement(new CVisBoxElement(QPoint(500, 500), size, zolva::ui::SRCCOPY))); }
    // The slot must hold an element, as the pointer is used unchecked; the same goes for
    // Positions(), which visits every slot.
    QPoint At(int i) const { return GetAt(i)->GetShape()->GetRect().topLeft(); }
    std::vector<QPoint> Positions() const
    {
        std::vector<QPoint> out;
        for (int i = 0; i < GetSize(); ++i)
            out.push_back(At(i));
        return out;
    }
};

// Notes the controller calls it overrides, in order and as text, together with the window that
// came with the last one. This lets a test check both what was reported and which widget was named
// as the sender.
class Recorder : public CVisController {
public:
    std::vector<std::string> calls;
    QWidget* lastWnd = nullptr;
    void OnLButtonDown(QWidget* w, unsigned, QPoint) override
    {
        lastWnd = w;
        calls.push_back("LDown");
    }
    void OnElementLButtonDown(QWidget* w, unsigned, QPoint, int i) override
    {
        lastWnd = w;
        calls.push_back("ElementLDown " + std::to_string(i));
    }
    void OnClose(QWidget* w) override
    {
        lastWnd = w;
        calls.push_back("Close");
    }
    // The frame's onCommand is expected to return true when this answers 1.
    int OnCommand(QWidget* w, std::uintptr_t id, std::intptr_t) override
    {
        lastWnd = w;
        calls.push_back("Command " + std::to_string(id));
        return 1;
    }
};

// One layout run: icon sizes, width and gaps go in, positions and the two grid counts are expected
// back.
struct FlowCase {
    const char* name;
    std::vector<QSize> sizes;
    int width;
    int rowGap;
    int columnGap;
    std::vector<QPoint> positions;
    int columns;  // starting at 7, to show when it is kept
    int rows;
};

// An icon stays in the row while its right edge is less than the width. With a gap of 4, the
// second of two 10-unit icons starts at 14 and ends at 24, so a width of 24 wraps it.
TEST(FlowLayoutTest, PlacesIconsInRows)
{
    // In the case of the tallest icon the third would end at 34, beyond 25, so it wraps to y = 30
    // + 4 = 34. In the case of the last full row the first wrap records 3 columns and the second
    // overwrites that with 1. At width zero the first icon still stays at the top, because an icon
    // that opens a row is placed there whatever its size.
    const std::vector<FlowCase> cases = {
        {"three fit, gaps between them", {{10, 10}, {10, 20}, {10, 10}}, 100, 5, 3, {{0, 0}, {13, 0}, {26, 0}}, 7, 1},
        {"right edge reaching the width exactly wraps", {{10, 10}, {10, 10}}, 20, 0, 0, {{0, 0}, {0, 10}}, 1, 2},
        {"one unit more fits", {{10, 10}, {10, 10}}, 21, 0, 0, {{0, 0}, {10, 0}}, 7, 1},
        {"column gap counts in the test", {{10, 10}, {10, 10}}, 24, 0, 4, {{0, 0}, {0, 10}}, 1, 2},
        {"row top is the tallest of the row plus the row gaps",
         {{10, 10}, {10, 30}, {10, 5}, {10, 5}},
         25,
         4,
         2,
         {{0, 0}, {12, 0}, {0, 34}, {12, 34}},
         2,
         2},
        {"columns is the count of the last full row",
         {{10, 10}, {10, 10}, {10, 10}, {30, 10}, {10, 10}},
         35,
         0,
         0,
         {{0, 0}, {10, 0}, {20, 0}, {0, 10}, {0, 20}},
         1,
         3},
        {"a zero width puts every icon on a row of its own", {{10, 10}, {10, 10}}, 0, 1, 0, {{0, 0}, {0, 11}}, 1, 2},
        {"a negative width, compared unsigned, holds everything",
         {{10, 10}, {10, 10}},
         -5,
         0,
         0,
         {{0, 0}, {10, 0}},
         7,
         1},
    };
    for (const FlowCase& c : cases) {
        Elements elements;
        for (QSize s : c.sizes)
            elements.AddBox(s);
        // The columns start at 7 and are written only when a row wraps, so cases with a single row
        // still show 7 afterwards. The rows start at 0 and are always set here.
        CFlowGrid grid{7, 0, c.rowGap, c.columnGap};
        FlowLayoutElements(elements, c.width, grid);
        EXPECT_EQ(elements.Positions(), c.positions) << c.name;
        EXPECT_EQ(grid.columns, c.columns) << c.name;
        EXPECT_EQ(grid.rows, c.rows) << c.name;
    }
}

TEST(FlowLayoutTest, EmptyArrayAndEmptySlotsAreLeftAlone)
{
    Elements elements;
    CFlowGrid grid{3, 4, 0, 0};
    // Without any element the function leaves the grid as it was, so the counts 3 and 4 survive.
    FlowLayoutElements(elements, 100, grid);
    EXPECT_EQ(grid.columns, 3);
    EXPECT_EQ(grid.rows, 4);

    elements.Add(nullptr);
    elements.AddBox({10, 10});
    elements.Add(nullptr);
    elements.AddBox({10, 10});
    FlowLayoutElements(elements, 100, grid);
    // The empty slots take no room: the first box is at the origin although its index is 1, and
    // the second follows directly at x = 10.
    EXPECT_EQ(elements.At(1), QPoint(0, 0));
    EXPECT_EQ(elements.At(3), QPoint(10, 0));
    EXPECT_EQ(grid.rows, 1);
}

// The palette lays out at its client width, in canvas units: at 200 % it fits twice as many.
TEST(FlowLayoutTest, PaletteFlowsAtItsClientWidthThroughTheZoom)
{
    // Qt needs its application object before the first widget is constructed.
    visTestApp();
    Recorder controller;
    Elements elements;
    for (int i = 0; i < 10; ++i)
        elements.AddBox({30, 20});
    CVisPalette palette(&controller, &elements, viscanvas::DrawElements, 4, 2);
    palette.Create(QStringLiteral("palette"), 5, nullptr, viscanvas::WS_VISIBLE, QRect(40, 40, 100, 300));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    // The column counts below are worked out for exactly 100 pixels, so another client width ends
    // the test here.
    ASSERT_EQ(palette.ClientWidth(), 100);
    EXPECT_EQ(palette.GetColumns(), 3) << "0, 32, 64: a fourth would end at 96 + 6 > 100";
    EXPECT_EQ(palette.GetRows(), 4);
    // The fourth icon opens the second row, at the icon height of 20 plus the row gap of 4.
    EXPECT_EQ(elements.At(3), QPoint(0, 24));

    palette.SetZoom(200);
    // The layout width is the client width times the zoom, here 200. Six icons end at 6 * 32 - 2 =
    // 190 and a seventh would end at 222; ten icons then need two rows.
    EXPECT_EQ(palette.GetColumns(), 6) << "200 % gives 200 canvas units";
    EXPECT_EQ(palette.GetRows(), 2);

    palette.SetZoom(100);
    palette.resize(140, 300);
    // Four icons end at 126, and a fifth would end at 158, beyond 140.
    EXPECT_EQ(palette.GetColumns(), 4) << "a size change lays out again";
    EXPECT_EQ(palette.GetRowGap(), 4);
    EXPECT_EQ(palette.GetColumnGap(), 2);
}

// A main window with an MDI area and a settings object of our own.
struct ViewerPlace {
    QTemporaryDir dir;
    // Created in the constructor body, because the application object has to come first and the
    // path needs the temporary directory.
    std::unique_ptr<CShellSettings> settings;
    QMainWindow main;
    // Owned by main as its parent, so it is not deleted here. Controller and arrays are declared
    // after main and are destroyed before it; a frame left in the area would outlive them, which
    // is why each test deletes its frame itself.
    QMdiArea* area = nullptr;
    Recorder controller;
    Elements procs, data;

    ViewerPlace(bool zolexec, bool master)
    {
        visTestApp();
        settings = std::make_unique<CShellSettings>(dir.filePath(QStringLiteral("ZAVIZE.INI")).toStdString(), false);
        settings->SetAppViewZolexec(zolexec ? 1 : 0);
        settings->SetAppViewMaster(master ? 1 : 0);
        // Registered before a test creates a frame, since the two flags decide how its panes are
        // placed.
        setShellSettings(settings.get());
        area = new QMdiArea(&main);
        main.setCentralWidget(area);
        main.resize(700, 500);
        main.show();
        // A fatal ASSERT returns from the function and cannot be used in a constructor, so this is
        // an EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
        for (int i = 0; i < 4; ++i) {
            procs.AddBox({40, 40});
            data.AddBox({40, 40});
        }
    }
    // Withdraws the global pointer before the unique_ptr member frees the settings.
    ~ViewerPlace() { setShellSettings(nullptr); }
};

TEST(ViewerFrameTest, PanesArePlacedByTheSettings)
{
    struct Case {
        bool zolexec, master;
        QRect proc, data;  // in a client area of 300 x 201
        int active;
    };
    // With both kinds shown the height is halved in whole numbers: 201 / 2 gives 100 for each
    // pane, the second starts at 100 and one row of pixels is left over. With neither flag set the
    // procedures pane takes the whole area, and a hidden pane gets an empty rectangle.
    const std::vector<Case> cases = {
        {true, false, {0, 0, 300, 201}, {0, 0, 0, 0}, 0},
        {false, false, {0, 0, 300, 201}, {0, 0, 0, 0}, 0},
        {false, true, {0, 0, 0, 0}, {0, 0, 300, 201}, 1},
        {true, true, {0, 0, 300, 100}, {0, 100, 300, 100}, 0},
    };
    for (const Case& c : cases) {
        ViewerPlace place(c.zolexec, c.master);
        auto* frame = new CViewerFrame(&place.controller);
        ASSERT_TRUE(frame->Create(&place.procs, &place.data, viscanvas::DrawElements, 3, 3, QStringLiteral("SALES"),
                                  QStringLiteral("Procedures"), QStringLiteral("Master files"), place.area, 20500,
                                  QRect(0, 0, 400, 300)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        // Pending resize events are handled first; delivered later, they could replace the layout
        // that the next call makes for 300 x 201.
        QCoreApplication::processEvents();
        frame->LayoutPanes(viewerframe::SIZE_RESTORED, 300, 201);
        const std::string what = std::to_string(c.zolexec) + std::to_string(c.master);
        ASSERT_NE(frame->GetPane(0), nullptr);
        ASSERT_NE(frame->GetPane(1), nullptr) << "the hidden pane exists too";
        EXPECT_EQ(frame->GetPane(2), nullptr);
        EXPECT_EQ(frame->GetPane(0)->geometry(), c.proc) << what;
        EXPECT_EQ(frame->GetPane(1)->geometry(), c.data) << what;
        EXPECT_EQ(frame->GetActivePaneIndex(), c.active) << what;
        EXPECT_EQ(frame->GetPane(0)->caption(), QStringLiteral("Procedures"));
        EXPECT_EQ(frame->GetPane(1)->caption(), QStringLiteral("Master files"));
        // The control id of a pane equals its index.
        EXPECT_EQ(frame->GetPane(0)->controlId(), 0u);
        EXPECT_EQ(frame->GetPane(1)->controlId(), 1u);
        delete frame;
    }
}

TEST(ViewerFrameTest, CaptionPressGivesThePaneTheKeyboardBeforeTheCanvasHasThePress)
{
    ViewerPlace place(true, true);
    auto* frame = new CViewerFrame(&place.controller);
    ASSERT_TRUE(frame->Create(&place.procs, &place.data, viscanvas::DrawElements, 3, 3, QStringLiteral("SALES"),
                              QStringLiteral("Procedures"), QStringLiteral("Master files"), place.area, 20500,
                              QRect(0, 0, 400, 400)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->GetActivePaneIndex(), 0);
    CViewerPane* data = frame->GetPane(1);
    const QPoint before = data->pos();

    QWidget* caption = data->captionBar();
    ASSERT_NE(caption, nullptr);
    // Only a press, so focus, caption and recorded calls are checked while the button is still
    // down.
    QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(30, caption->height() / 2));
    EXPECT_EQ(frame->GetActivePaneIndex(), 1);
    EXPECT_TRUE(data->hasFocus());
    EXPECT_TRUE(data->captionActive());
    EXPECT_FALSE(frame->GetPane(0)->captionActive());
    EXPECT_EQ(place.controller.calls, (std::vector<std::string>{"LDown"}))
        << "the press reaches the canvas as a press over no icon";
    // The reported window is the pane itself, neither its caption bar nor its viewport.
    EXPECT_EQ(place.controller.lastWnd, data);
    EXPECT_EQ(data->pos(), before) << "the caption does not move the pane";
    QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(30, caption->height() / 2));

    // The first box is 40 x 40 at the origin, so (5, 5) hits icon 0 and is recorded with its
    // index, unlike the press on the caption.
    QTest::mouseClick(frame->GetPane(0)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(frame->GetActivePaneIndex(), 0);
    EXPECT_EQ(place.controller.calls.back(), "ElementLDown 0");

    // Drop-target kinds: procedures 2, data 3.
    EXPECT_EQ(QueryViewKind(frame->GetPane(0)->viewport()), 2);
    EXPECT_EQ(QueryViewKind(data->viewport()), 3);

    frame->SetZoom(200);
    EXPECT_EQ(frame->GetZoom(), 200);
    // The setters of the frame reach its panes: the zoom and the row gap are read back from the
    // data pane, the column gap from the procedures pane.
    EXPECT_EQ(data->GetZoom(), 200);
    frame->SetRowGap(9);
    frame->SetColumnGap(8);
    EXPECT_EQ(data->GetRowGap(), 9);
    EXPECT_EQ(frame->GetPane(0)->GetColumnGap(), 8);
    frame->SetDataCaption(QStringLiteral("Data"));
    EXPECT_EQ(data->caption(), QStringLiteral("Data"));

    EXPECT_TRUE(frame->onCommand(20480));
    EXPECT_EQ(place.controller.calls.back(), "Command 20480");
    frame->close();
    EXPECT_EQ(place.controller.calls.back(), "Close");
    EXPECT_EQ(place.controller.lastWnd, frame);
    delete frame;
}

TEST(ViewerFrameTest, FindSubMenuComparesEighteenCharactersIgnoringCase)
{
    ViewerPlace place(true, false);
    QMenu* file = place.main.menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* options = place.main.menuBar()->addMenu(QStringLiteral("&Options for the canvas"));
    place.main.menuBar()->addAction(QStringLiteral("&Plain"));
    auto* frame = new CViewerFrame(&place.controller);
    ASSERT_TRUE(frame->Create(&place.procs, &place.data, 0, 3, 3, QStringLiteral("A"), {}, {}, place.area, 0,
                              QRect(0, 0, 300, 300)));
    // A null menu means a search in the menu bar of the main window. The ampersand counts as one
    // of the characters compared.
    EXPECT_EQ(frame->FindSubMenu(nullptr, QStringLiteral("&fILE")), file);
    EXPECT_EQ(frame->FindSubMenu(nullptr, QStringLiteral("&options for the c")), options);
    // Only the menu title is cut to 18 characters. "&options for the c" has exactly 18 and
    // matches, while the full title is longer than the cut one and does not.
    EXPECT_EQ(frame->FindSubMenu(nullptr, QStringLiteral("&Options for the canvas")), nullptr);
    EXPECT_EQ(frame->FindSubMenu(nullptr, QStringLiteral("&Plain")), nullptr) << "not a popup";
    QMenu* inner = file->addMenu(QStringLiteral("&Recent"));
    EXPECT_EQ(frame->FindSubMenu(file, QStringLiteral("&recent")), inner);
    delete frame;
}

TEST(CanvasMDIFrameTest, FlowsAtTheClientWidthOnEverySizeAndZoom)
{
    ViewerPlace place(true, false);
    Elements elements;
    for (int i = 0; i < 9; ++i)
        elements.AddBox({50, 30});
    auto* frame = new CCanvasMDIFrame(&place.controller, &elements, viscanvas::DrawElements, 6, 5);
    ASSERT_TRUE(frame->Create(QStringLiteral("Manager"), place.area, 0, QRect(0, 0, 300, 300)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QCoreApplication::processEvents();
    // The width is read from the frame because its borders depend on the widget style; the
    // expected count follows from the real value.
    const int width = frame->ClientWidth();
    // n icons fit while 55 n - 5 < width.
    const int expected = (width + 4) / 55;
    EXPECT_EQ(frame->GetColumns(), expected);
    // At least one icon must be left for a second row, and nine are enough: a width of 290 gives
    // 294 / 55 = 5 columns, so the sixth icon is at y = 30 + 6.
    EXPECT_EQ(elements.At(expected), QPoint(0, 36));

    // 110 is twice the column step of 55, so two more columns fit. With nine icons there is still
    // a second row, without which the column count would not be updated.
    frame->resize(frame->width() + 110, frame->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->GetColumns(), (frame->ClientWidth() + 4) / 55);

    frame->SetZoom(50);
    EXPECT_EQ(frame->GetZoom(), 50);
    // At 50 percent the layout has half the client width, while icons and gaps keep their size in
    // canvas units.
    EXPECT_EQ(frame->GetColumns(), (frame->ClientWidth() / 2 + 4) / 55);
    frame->close();
    EXPECT_EQ(place.controller.calls.back(), "Close");
    delete frame;
}

}  // namespace
