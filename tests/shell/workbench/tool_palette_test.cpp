// The tool palette and its pop-up window: the grid arrangement, placement on the desktop, keys,
// mouse, highlight, title and status text, and the loop that ends with the chosen type.
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"
#include "shell_test_app.h"

#include "shell/popup_palette.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_object.h"
#include "shell/shell_strings.h"
#include "shell/tool_palette.h"

#include "canvas/vis_bitmap.h"
#include "canvas/vis_element.h"
#include "canvas/vis_element_array.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using zolva::workbench::CShellFrame;

namespace palette = zolva::shell::palette;
namespace toolpalette = zolva::shell::toolpalette;
using zolva::shell::ArrangePaletteGrid;
using zolva::shell::CPopupPaletteWnd;
using zolva::shell::CShellServices;
using zolva::shell::CToolPalette;
using zolva::shell::shellServices;

namespace viscanvas = zolva::canvas::viscanvas;
using zolva::canvas::CLabelElement;
using zolva::canvas::CVisBitmapElement;
using zolva::canvas::CVisController;
using zolva::canvas::CVisElement;
using zolva::canvas::CVisElementArray;
using zolva::canvas::QueryViewKind;
using zolva::ui::SRCCOPY;
using zolva::ui::SRCINVERT;

namespace {

// Ignores the close notice, so the window can be tested without a palette behind it. The tests
// declare it before the window, which is given its address.
class NoController : public CVisController {
public:
    void OnClose(QWidget*) override {}
};

// An array of count boxes of 32 x 29.
struct Boxes {
    explicit Boxes(int count)
    {
        // Every element starts at the origin with an empty requested size, so a different position
        // found later was set by the arranging.
        for (int i = 0; i < count; ++i)
            elements.Add(new CVisElement(new CVisBitmapElement(20531u, QPoint(0, 0), QSize(0, 0), SRCCOPY)));
    }
    // The array holds raw pointers, so the elements are deleted here. The tests declare the boxes
    // before the window that draws them, so the window goes first.
    ~Boxes() { elements.RemoveAndDeleteAt(0, elements.GetSize()); }
    QPoint at(int i) const { return elements.GetAt(i)->GetShape()->GetPosition(); }
    CVisElementArray elements;
};

TEST(PopupPaletteTest, ArrangesTheElementsInAGridOfEqualCells)
{
    testApp();
    NoController controller;
    // Borders count on both sides of the width, but the height has one caption above and one
    // border below.
    const int frameWidth = 2 * palette::kBorderWidth;
    const int frameHeight = palette::kCaptionHeight + palette::kBorderHeight;
    struct Case {
        int count, arrangement, columns, rows;
        int lastIndex;
        QPoint last;
    };
    // The rows show arrangements 1 to 3 fixing one, two or three rows, and 4 to 6 fixing one, two
    // or three columns, with the other count rounded up. Five boxes in arrangement 2 take 3
    // columns by 2 rows; index 4 falls in column 1 of row 1, at (32, 29).
    const Case cases[] = {
        {5, 2, 3, 2, 4, {32, 29}},  // the sixth cell stays empty
        {4, 4, 1, 4, 3, {0, 87}},   // one column, each h below the one before
        {14, 1, 14, 1, 13, {416, 0}}, {7, 3, 3, 3, 6, {0, 58}}, {5, 5, 2, 3, 4, {0, 58}}, {7, 6, 3, 3, 6, {0, 58}},
    };
    for (const Case& c : cases) {
        Boxes boxes(c.count);
        CPopupPaletteWnd window(&controller, &boxes.elements, viscanvas::DrawElements);
        // The call does two things: it moves the elements to their cells and returns the outer
        // rectangle with caption and borders. The element positions are relative to the canvas,
        // which is why the first stays at (0, 0).
        const QRect rect = ArrangePaletteGrid(c.arrangement, &window);
        EXPECT_EQ(rect, QRect(0, 0, c.columns * 32 + frameWidth, c.rows * 29 + frameHeight))
            << c.count << " in " << c.arrangement;
        EXPECT_EQ(boxes.at(c.lastIndex), c.last) << c.count << " in " << c.arrangement;
        EXPECT_EQ(boxes.at(0), QPoint(0, 0));
    }
    Boxes none(0);
    CPopupPaletteWnd empty(&controller, &none.elements, viscanvas::DrawElements);
    // An empty palette gives an empty rectangle, not the size of a bare frame.
    EXPECT_EQ(ArrangePaletteGrid(1, &empty), QRect(0, 0, 0, 0));
}

TEST(PopupPaletteTest, KeepsItsSizeAndAnswersThePaletteViewKind)
{
    testApp();
    NoController controller;
    Boxes boxes(3);
    CPopupPaletteWnd window(&controller, &boxes.elements, viscanvas::DrawElements);
    EXPECT_FALSE(window.created());
    // The rectangle handed to Create is the outer one. Qt's geometry() leaves the frame out, so
    // three boxes must come back as 3 * 32 = 96 by 29.
    const QRect rect = ArrangePaletteGrid(1, &window).translated(100, 100);
    ASSERT_TRUE(window.Create(QStringLiteral("Tools"), nullptr, toolpalette::WindowStyle, rect));
    EXPECT_TRUE(window.created());
    EXPECT_EQ(window.geometry().size(), QSize(96, 29));
    EXPECT_EQ(window.UpdateScrollRanges(), 3);
    window.Refresh();
    // Neither updating the scroll ranges nor refreshing may resize the window.
    EXPECT_EQ(window.geometry().size(), QSize(96, 29));
    EXPECT_EQ(QueryViewKind(&window), 5);
    // The viewport has to answer like its window, because it is the widget that lies under the
    // mouse.
    EXPECT_EQ(QueryViewKind(window.viewport()), 5);
}

// A frame that is the main window while the palette runs, with a canvas window as the owner.
struct PaletteScene {
    PaletteScene()
    {
        // The application's services object, unless a test before took it away.
        if (shellServices() == nullptr)
            services.emplace();
        frame.resize(900, 600);
        frame.show();
        owner = frame.mdiArea();
        zolva::test::settle();
    }
    // The order of these members matters: the place exists before the frame is built, and the
    // optional services go before the frame they write to.
    ShellTestPlace place;
    CShellFrame frame{&testApp()};
    QWidget* owner = nullptr;
    // Filled when no services object is registered, so the status text reaches the frame whichever
    // tests ran earlier.
    std::optional<CShellServices> services;
};

// Runs the palette while a timer does what the user does; answers the result.
std::int16_t RunWith(CToolPalette& palette, std::function<void(CToolPalette&)> user)
{
    // The timer must be started before Run, which blocks in its own loop until the palette ends.
    // The user's steps run inside that loop and have to end it, by a choice or a cancel, or Run
    // would go on waiting.
    QTimer::singleShot(30, [&palette, user] { user(palette); });
    return palette.Run();
}

QWidget* Canvas(CToolPalette& palette)
{
    // Mouse events are sent to this viewport and keys to the window itself. Both are gone once Run
    // has returned, so this is for use before or during the run.
    return palette.window()->viewport();
}

QPoint EntryCentre(int index)
{
    // Holds for the single row of 32 x 29 cells: entry 3 gives (112, 14).
    return QPoint(index * 32 + 16, 14);
}

// The mouse moved with the left button still down from the press that opened the palette.
void HeldMove(CToolPalette& palette, QPoint to)
{
    // A move changes no button, so the first button argument is NoButton; the held left button
    // goes into the state that follows it.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), Canvas(palette)->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Canvas(palette), &move);
}

TEST(ToolPaletteTest, HasFourteenEntriesInOneRowOf448Pixels)
{
    PaletteScene scene;
    CToolPalette palette(scene.owner, QStringLiteral("Choose a task"), QPoint(300, 100));
    ASSERT_EQ(palette.elements().GetSize(), 14);
    EXPECT_EQ(palette.highlighted(), toolpalette::NoHighlight);
    EXPECT_FALSE(palette.keyboardFlag());
    // Run answers with these types, not with indexes, and the later tests rely on the order: entry
    // 3 gives 5, entry 5 gives 10, entry 6 gives 16 and the last entry gives 4.
    const std::int16_t types[14] = {1, 8, 3, 5, 11, 10, 16, 13, 12, 9, 14, 15, 17, 4};
    for (int i = 0; i < 14; ++i) {
        ASSERT_NE(palette.ItemData(i), nullptr);
        EXPECT_EQ(palette.ItemData(i)->type, types[i]);
        const auto* bitmap = dynamic_cast<const CVisBitmapElement*>(palette.elements().GetAt(i)->GetShape());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->GetBitmap()->size(), QSize(32, 29)) << "entry " << i;
        EXPECT_EQ(bitmap->GetRect().topLeft(), QPoint(32 * i, 0));
        const auto* label = dynamic_cast<const CLabelElement*>(palette.elements().GetAt(i));
        ASSERT_NE(label, nullptr);
        // The name is kept in the item data and shown as the window title, so the drawn label
        // stays empty.
        EXPECT_TRUE(label->label.isEmpty() && label->extra.isEmpty());
    }
    // Type 1 is named by message 20512, which GetToolKindStringId gives for kind 3. Palette types
    // and tool kinds are separate numberings and must not be mixed.
    EXPECT_EQ(palette.ItemData(0)->name, zolva::shell::shellText(20512));
    EXPECT_EQ(palette.ItemData(11)->name, QStringLiteral("Included Procedure"));
    EXPECT_EQ(palette.window()->geometry().size(), QSize(448, 29));
    EXPECT_EQ(palette.window()->viewport()->size(), QSize(448, 29));  // the canvas gets it all
    // Arranging again on the live window gives the outer width, while the geometry above is the
    // inner 14 * 32 = 448.
    EXPECT_EQ(ArrangePaletteGrid(1, palette.window()).width(), 448 + 2 * palette::kBorderWidth);
    EXPECT_EQ(palette.window()->windowTitle(), QStringLiteral("Choose a task"));
    EXPECT_TRUE(palette.window()->isVisible());
    // Nothing is highlighted before Run, so the status bar shows the general message rather than
    // one tool's help.
    EXPECT_EQ(scene.frame.GetStatusText(), zolva::shell::shellText(toolpalette::StatusMessage));
    EXPECT_FALSE(scene.frame.GetStatusText().isEmpty());
    // Type 2 is not among the fourteen entries and has no help text; type 5 is and does.
    EXPECT_TRUE(CToolPalette::GetToolHelpText(2).isEmpty());
    EXPECT_FALSE(CToolPalette::GetToolHelpText(5).isEmpty());
}

TEST(ToolPaletteTest, IsCentredOnThePointAndKeptOnTheDesktop)
{
    PaletteScene scene;
    const QRect desktop = scene.owner->screen()->geometry();
    const int fullWidth = 448 + 2 * palette::kBorderWidth;
    const int fullHeight = 29 + palette::kCaptionHeight + palette::kBorderHeight;
    // The window's top edge lies this far above the requested point, so the point falls just
    // inside the caption's lower end.
    const int lift = palette::kCaptionHeight - 3;
    const QPoint origin = scene.owner->mapToGlobal(QPoint(0, 0));
    struct Case {
        const char* where;
        QPoint screenPoint;
        int left, top;  // of the window rectangle, caption included
    };
    // Taken as position plus size, because QRect::right() and bottom() are one less than the true
    // end.
    const int rightEnd = desktop.x() + desktop.width();
    const int bottomEnd = desktop.y() + desktop.height();
    // At the sides the window keeps 10 pixels from the desktop's edge. At the bottom it is first
    // fitted to the desktop and then lifted, so the lift is still subtracted from the fitted
    // position.
    const Case cases[] = {
        {"middle", {400, 200}, 400 - fullWidth / 2, 200 - lift},
        {"left edge", {30, 200}, desktop.left() + 10, 200 - lift},
        {"right edge", {rightEnd - 30, 200}, rightEnd - 10 - fullWidth, 200 - lift},
        {"bottom edge", {400, bottomEnd - 10}, 400 - fullWidth / 2, bottomEnd - fullHeight - lift},
    };
    for (const Case& c : cases) {
        // The palette takes a point relative to its owner while the table is in screen
        // coordinates, hence the subtraction.
        CToolPalette palette(scene.owner, QStringLiteral("Tools"), c.screenPoint - origin);
        const QRect client = palette.window()->geometry();
        // The client geometry is turned back into the outer rectangle by taking off the left
        // border and the caption.
        EXPECT_EQ(client.left() - palette::kBorderWidth, c.left) << c.where;
        EXPECT_EQ(client.top() - palette::kCaptionHeight, c.top) << c.where;
    }
}

TEST(ToolPaletteTest, KeysMoveTheHighlightAndEnterOrEscapeEndIt)
{
    PaletteScene scene;
    struct Case {
        const char* keys;
        std::vector<Qt::Key> sequence;
        std::int16_t result;
        int highlighted;
    };
    // Run starts with entry 0 highlighted, so Enter at once gives type 1. Left wraps from 0 to 13,
    // and Tab moves the same way; Right wraps from 13 to 0. Escape gives 20, the cancelled result,
    // whatever is highlighted, and an unrelated key neither moves nor ends anything.
    const Case cases[] = {
        {"Enter at once", {Qt::Key_Return}, 1, 0},
        {"Left on the first", {Qt::Key_Left, Qt::Key_Return}, 4, 13},
        {"Tab on the first", {Qt::Key_Tab, Qt::Key_Return}, 4, 13},
        {"Right twice", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Enter}, 3, 2},
        {"End then Right", {Qt::Key_End, Qt::Key_Right, Qt::Key_Return}, 1, 0},
        {"End then Home", {Qt::Key_End, Qt::Key_Home, Qt::Key_Return}, 1, 0},
        {"End", {Qt::Key_End, Qt::Key_Return}, 4, 13},
        {"Escape", {Qt::Key_Right, Qt::Key_Escape}, 20, 1},
        {"another key", {Qt::Key_A, Qt::Key_Right, Qt::Key_Return}, 8, 1},
    };
    for (const Case& c : cases) {
        CToolPalette palette(scene.owner, QStringLiteral("Tools"), QPoint(300, 100));
        int highlighted = -1;
        QString title;
        const std::int16_t result = RunWith(palette, [&](CToolPalette& p) {
            for (const Qt::Key key : c.sequence) {
                // The state is read just before the key that ends the run, since the window is
                // deleted by the time Run returns.
                if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                    highlighted = p.highlighted();
                    title = p.window()->windowTitle();
                }
                QTest::keyClick(p.window(), key);
            }
        });
        EXPECT_EQ(result, c.result) << c.keys;
        EXPECT_EQ(highlighted, c.highlighted) << c.keys;
        const int shown = c.highlighted;
        // The item data outlives the window, so names can still be looked up after the run.
        EXPECT_EQ(title, palette.ItemData(shown)->name) << c.keys;
        EXPECT_EQ(palette.window(), nullptr) << c.keys;  // deleted at the end of Run
        EXPECT_TRUE(scene.frame.GetStatusText().isEmpty()) << c.keys;
    }
}

TEST(ToolPaletteTest, TheHighlightInvertsItsIconAndShowsItsHelp)
{
    PaletteScene scene;
    CToolPalette palette(scene.owner, QStringLiteral("Tools"), QPoint(300, 100));
    const auto rop = [&](int i) { return palette.elements().GetAt(i)->GetShape()->GetRasterOp(); };
    QString status;
    QImage picture;
    RunWith(palette, [&](CToolPalette& p) {
        QTest::keyClick(p.window(), Qt::Key_Right);
        QTest::keyClick(p.window(), Qt::Key_Right);
        // Two steps from entry 0 reach entry 2. The entries passed on the way must be back to
        // plain copying, so that one icon at a time is inverted.
        EXPECT_EQ(rop(2), SRCINVERT);
        EXPECT_EQ(rop(0), SRCCOPY);
        EXPECT_EQ(rop(1), SRCCOPY);
        // Read during the run, because the status text is cleared when it ends.
        status = scene.frame.GetStatusText();
        // Lets the pending repaint happen, so the picture shows the new highlight.
        zolva::test::settle();
        picture = p.window()->grab().toImage();
        QTest::keyClick(p.window(), Qt::Key_Escape);
    });
    // Entry 2 carries type 3, and help is looked up by type, not by index.
    EXPECT_EQ(status, CToolPalette::GetToolHelpText(3));
    ASSERT_FALSE(picture.isNull());
    zolva::test::saveShot(picture, QStringLiteral("zolshell-tool-palette.png"));
    // The inverted icon's green title bar became magenta-white (XOR over the white canvas); the
    // next one keeps its purple.
    EXPECT_EQ(picture.pixelColor(74, 5), QColor(255, 127, 255));
    EXPECT_EQ(picture.pixelColor(42, 5), QColor(128, 0, 128));
}

TEST(ToolPaletteTest, TheMouseHighlightsClicksAndCancels)
{
    PaletteScene scene;
    // A separate top-level window, used to check that a release outside the palette still ends it.
    QWidget elsewhere;
    elsewhere.resize(60, 60);
    elsewhere.show();
    struct Case {
        const char* what;
        std::function<void(CToolPalette&)> user;
        std::int16_t result;
    };
    // Either a press or a release on an icon chooses it, so a drag from the opening press and a
    // fresh click both work.
    const Case cases[] = {
        {"release on an icon",
         [](CToolPalette& p) { QTest::mouseRelease(Canvas(p), Qt::LeftButton, {}, EntryCentre(3)); }, 5},
        {"press on an icon", [](CToolPalette& p) { QTest::mousePress(Canvas(p), Qt::LeftButton, {}, EntryCentre(5)); },
         10},
        {"held over an icon, released off the icons",
         [](CToolPalette& p) {
             HeldMove(p, EntryCentre(2));
             // The point (10, 40) is below the 29-pixel row. The place of the release decides, not
             // the last highlight, so the result is 20 and not entry 2's type.
             QTest::mouseRelease(Canvas(p), Qt::LeftButton, {}, QPoint(10, 40));
         },
         20},
        {"held over an icon, released on another window",
         [&](CToolPalette& p) {
             HeldMove(p, EntryCentre(2));
             QTest::mouseRelease(&elsewhere, Qt::LeftButton, {}, QPoint(5, 5));
         },
         20},
        {"close", [](CToolPalette& p) { p.window()->close(); }, 20},
        {"move off the icons, then Enter",
         [](CToolPalette& p) {
             QTest::mouseMove(Canvas(p), EntryCentre(6));
             EXPECT_EQ(p.highlighted(), 6);
             // Sent with no button held, unlike HeldMove. Leaving the icons removes the highlight
             // but keeps the title and the remembered entry, so Enter still chooses entry 6, type
             // 16.
             QMouseEvent off(QEvent::MouseMove, QPointF(10, 40), Canvas(p)->mapToGlobal(QPointF(10, 40)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
             QCoreApplication::sendEvent(Canvas(p), &off);
             EXPECT_EQ(p.highlighted(), toolpalette::NoHighlight);
             EXPECT_EQ(p.window()->windowTitle(), p.ItemData(6)->name);
             QTest::keyClick(p.window(), Qt::Key_Return);
         },
         16},
    };
    for (const Case& c : cases) {
        CToolPalette palette(scene.owner, QStringLiteral("Tools"), QPoint(300, 100));
        EXPECT_EQ(RunWith(palette, c.user), c.result) << c.what;
    }
}

TEST(ToolPaletteTest, APlainClickLeavesItUpForAClickOnATool)
{
    PaletteScene scene;
    QWidget elsewhere;
    elsewhere.resize(60, 60);
    elsewhere.show();
    struct Case {
        const char* what;
        std::function<void(CToolPalette&)> then;
        std::int16_t result;
    };
    // In click mode the next click decides: on entry 4 it gives type 11, and off the icons or on
    // another window it cancels with 20.
    const Case cases[] = {
        {"a click on an icon",
         [](CToolPalette& p) { QTest::mouseClick(Canvas(p), Qt::LeftButton, {}, EntryCentre(4)); }, 11},
        {"a click off the icons",
         [](CToolPalette& p) { QTest::mouseClick(Canvas(p), Qt::LeftButton, {}, QPoint(10, 40)); }, 20},
        {"a click on another window",
         [&](CToolPalette&) { QTest::mouseClick(&elsewhere, Qt::LeftButton, {}, QPoint(5, 5)); }, 20},
        {"Escape", [](CToolPalette& p) { QTest::keyClick(p.window(), Qt::Key_Escape); }, 20},
    };
    for (const Case& c : cases) {
        CToolPalette palette(scene.owner, QStringLiteral("Tools"), QPoint(300, 100));
        const std::int16_t result = RunWith(palette, [&c](CToolPalette& p) {
            // The release of the click that opened it, where it was pressed (off the palette).
            QTest::mouseRelease(Canvas(p), Qt::LeftButton, {}, QPoint(10, -30));
            // This release is off the icons too, yet it doesn't cancel as in the test before,
            // because the mouse was not first dragged over an icon. The palette stays up and
            // switches to click mode.
            EXPECT_TRUE(p.running()) << c.what;
            EXPECT_TRUE(p.clickMode()) << c.what;
            c.then(p);
        });
        EXPECT_EQ(result, c.result) << c.what;
    }
}

TEST(ToolPaletteTest, AHeldKeyStopsTheMouseHighlight)
{
    PaletteScene scene;
    CToolPalette palette(scene.owner, QStringLiteral("Tools"), QPoint(300, 100));
    RunWith(palette, [](CToolPalette& p) {
        // A press without its release keeps the flag set. The move to entry 7 is then ignored and
        // the highlight stays on 1, where the key put it; after the release the mouse works again.
        QTest::keyPress(p.window(), Qt::Key_Right);
        EXPECT_TRUE(p.keyboardFlag());
        QTest::mouseMove(Canvas(p), EntryCentre(7));
        EXPECT_EQ(p.highlighted(), 1);
        QTest::keyRelease(p.window(), Qt::Key_Right);
        EXPECT_FALSE(p.keyboardFlag());
        QTest::mouseMove(Canvas(p), EntryCentre(8));
        EXPECT_EQ(p.highlighted(), 8);
        QTest::keyClick(p.window(), Qt::Key_Escape);
    });
}

TEST(ToolPaletteTest, TheMainWindowIsDisabledWhileItRuns)
{
    PaletteScene scene;
    QWidget* menus = scene.frame.menuBar();
    QWidget* status = scene.frame.statusBarWindow();
    ASSERT_NE(status, nullptr);
    CToolPalette palette(scene.owner, QStringLiteral("Tools"), QPoint(300, 100));
    // Each flag starts as the opposite of what is expected, so the test fails if the steps inside
    // the run never happen.
    bool mdiEnabled = true, menusEnabled = true, statusEnabled = false, paletteEnabled = false;
    RunWith(palette, [&](CToolPalette& p) {
        mdiEnabled = scene.frame.mdiArea()->isEnabled();
        menusEnabled = menus->isEnabled();
        statusEnabled = status->isEnabled();  // its help text is shown undimmed
        paletteEnabled = p.window()->isEnabled();
        EXPECT_TRUE(p.running());
        QTest::keyClick(p.window(), Qt::Key_Return);
    });
    EXPECT_FALSE(mdiEnabled);
    EXPECT_FALSE(menusEnabled);
    EXPECT_TRUE(statusEnabled);
    EXPECT_TRUE(paletteEnabled);
    // Ending the run must enable the main window again, or the program would be left without
    // input.
    EXPECT_TRUE(scene.frame.mdiArea()->isEnabled());
    EXPECT_TRUE(menus->isEnabled());
}

TEST(ToolPaletteTest, APaletteWhoseWindowCouldNotBeMadeAnswersCancelledAtOnce)
{
    PaletteScene scene;
    // The last argument stands in for the creation of the window and reports failure. The message
    // box is already there before Run is called, so the constructor is what raises it.
    CToolPalette palette(
        scene.owner, QStringLiteral("Tools"), QPoint(300, 100),
        [](CPopupPaletteWnd&, const QString&, QWidget*, std::uint32_t, const QRect&) { return false; });
    ASSERT_EQ(scene.place.boxes.size(), 1u);
    EXPECT_EQ(scene.place.boxes[0].text, QStringLiteral("FAILED"));
    EXPECT_EQ(scene.place.boxes[0].caption, QStringLiteral("POPUP"));
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    // If Run entered its loop after all, this would press Escape after two seconds, turning a hang
    // into a failed check.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QTest::keyClick(palette.window(), Qt::Key_Escape);
    });
    guard.start(2000);
    // A failed window gives the same 20 as a cancel, so a caller can treat both alike. The main
    // window must not be left disabled either.
    EXPECT_EQ(palette.Run(), 20);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(scene.frame.mdiArea()->isEnabled());
}

}  // namespace
