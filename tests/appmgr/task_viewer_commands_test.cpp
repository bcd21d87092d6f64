// The Task Viewer's window and commands as a user drives them: clicks, the tool palette on an
// insertion point, the chunk menu, zoom, arrows, the clipboard between viewers with undo and redo,
// Delete of an open chunk, drag and drop, Save As and the preview text.
#include "tests/support/qt_app.h"
#include "task_viewer_test_place.h"

#include "appmgr/task_viewer_window.h"
#include "canvas/vis_element.h"
#include "editor/editor_frame.h"
#include "editor/text_pane.h"
#include "shell/popup_palette.h"

#include "platform/ui/message_box.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using zolva::appmgr::CTaskViewer;
using zolva::appmgr::CTaskViewerWindow;

using zolva::editor::CEditorFrame;

namespace toolkind = zolva::shell::toolkind;
using zolva::shell::CPopupPaletteWnd;
using zolva::shell::LaunchedTool;

using tvtest::FakeTool;
using tvtest::Place;
namespace tv = zolva::appmgr::taskviewer;

namespace {

// Five chunks under a head comment. Elements alternate: even indexes are insertion points and odd
// ones are chunks, so n chunks give 2n + 1 elements and chunk k, counted from 0, is element 2k +
// 1. Here that makes eleven elements, with SET A=1 at 1, SET B=2 at 3 and SET E=5 at 9. The head
// lines belong to no chunk.
constexpr char kFive[] = "-* Head\n\nSET A=1\nSET B=2\nSET C=3\nSET D=4\nSET E=5\n";

// The viewport point at the middle of an element (or at a fraction of its width).
QPoint pointOf(CTaskViewer* viewer, int index, double across = 0.5)
{
    // The shape's rectangle is in unzoomed units, so it goes through the current zoom to become
    // pixels. The point holds until the next zoom, resize or layout change; compute it again after
    // one.
    const QRect r = viewer->canvas()->zoom().ScaleRect(viewer->elements()[index]->GetShape()->GetRect());
    return QPoint(r.x() + int(r.width() * across), r.y() + r.height() / 2);
}

QWidget* viewportOf(CTaskViewer* viewer)
{
    return viewer->canvas()->canvasView()->viewport();
}

std::vector<int> selection(CTaskViewer* viewer)
{
    // Indexes come out ascending whatever the order of selecting, so the tests compare with sorted
    // lists.
    std::vector<int> selected;
    for (int i = 0; i < viewer->elements().GetSize(); ++i)
        if (viewer->IsSelected(i))
            selected.push_back(i);
    return selected;
}

void click(CTaskViewer* viewer, int index, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(viewportOf(viewer), Qt::LeftButton, modifiers, pointOf(viewer, index));
}

void moveMouse(QWidget* viewport, QPoint p, Qt::KeyboardModifiers modifiers = {})
{
    // No button caused the event but the left one is reported as held, which is what makes the
    // move part of a drag. A point outside the viewport is allowed; the drag between two viewers
    // relies on it.
    QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(viewport->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                     modifiers);
    // Delivered directly, so the viewer has handled the move when this returns.
    QApplication::sendEvent(viewport, &move);
}

// The palette that is open, once it is.
CPopupPaletteWnd* openPalette()
{
    // The palette is a top-level window of its own, so it is looked up among those; a hidden one
    // does not count.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* palette = dynamic_cast<CPopupPaletteWnd*>(w); palette != nullptr && palette->isVisible())
            return palette;
    return nullptr;
}

TEST(TaskViewerCommandsTest, ClicksSelectShiftAddsAndShiftOnTheCanvasCyclesTheZoom)
{
    Place p;
    p.settings->SetExperience(1);  // no chunk menu
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), kFive));
    ASSERT_NE(viewer, nullptr);
    // Element 3 is the second chunk, SET B=2. Later, a plain click on 5 drops both 3 and 7 from
    // the selection.
    click(viewer, 3);
    EXPECT_EQ(selection(viewer), std::vector<int>({3}));
    click(viewer, 7, Qt::ShiftModifier);
    EXPECT_EQ(selection(viewer), std::vector<int>({3, 7}));
    click(viewer, 5);
    EXPECT_EQ(selection(viewer), std::vector<int>({5}));

    // Just inside the lower right corner, where no element lies, so the Shift click reaches the
    // canvas and not a chunk.
    const QPoint empty(viewportOf(viewer)->width() - 3, viewportOf(viewer)->height() - 3);
    std::vector<int> zooms;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(viewportOf(viewer), Qt::LeftButton, Qt::ShiftModifier, empty);
        zooms.push_back(viewer->canvas()->GetZoom());
    }
    // Three clicks go once round the cycle, and the third arrives at 100.
    EXPECT_EQ(zooms, std::vector<int>({80, 200, 100}));
}

TEST(TaskViewerCommandsTest, AnInsertionPointOpensThePaletteAndATypedSetLineBecomesASetChunk)
{
    Place p;
    const QString path = p.procedure(QStringLiteral("PROC.ZEX"), "SET A=1\n");
    CTaskViewer* viewer = p.open(path);
    ASSERT_NE(viewer, nullptr);
    // The text editor is the palette's thirteenth entry: End, then one to the left.
    QTimer::singleShot(50, [] {
        // The timer is set before the click because the palette runs inside the click: the tool is
        // expected as soon as click() returns, so the keys have to arrive while it is still
        // running.
        CPopupPaletteWnd* palette = openPalette();
        // A failure here leaves just the lambda; the test body goes on.
        ASSERT_NE(palette, nullptr);
        for (Qt::Key key : {Qt::Key_End, Qt::Key_Left, Qt::Key_Return})
            QTest::keyClick(palette, key);
    });
    // Element 2 is the insertion point after the one chunk.
    click(viewer, 2);
    // The new chunk takes index 3 and a new insertion point follows it at 4, so three elements
    // become five.
    auto* editor = dynamic_cast<CEditorFrame*>(viewer->ToolAt(3));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(viewer->elements().GetSize(), 5);
    QTest::keyClicks(editor->GetEditPane(), "SET PAGE=OFF");
    // The answer has to be set before CanClose, which may ask about the typed text.
    p.place.answer = zolva::ui::IDYES;
    ASSERT_TRUE(editor->CanClose());
    editor->Close();
    EXPECT_EQ(p.chunkTexts(viewer), QStringList({"SET A=1", "SET PAGE=OFF"}));
    // GETCHUNKAT counts chunks and not elements: chunk 1 is element 3. Its kind comes from the
    // typed text, though it was made with the text editor.
    EXPECT_EQ(viewer->chunkList()->GETCHUNKAT(1)->GETTYPE(), zolva::engineif::chunkkind::Set);
    // An edit goes to the $$$ file beside the procedure first. The procedure itself keeps its old
    // text until File > Save, as the next checks show.
    EXPECT_EQ(p.place.read(p.place.path(QStringLiteral("app/procs/PROC.$$$"))), "SET A=1\nSET PAGE=OFF\n");
    EXPECT_EQ(p.place.read(path), "SET A=1\n");
    viewer->OnCommand(viewer->frame(), tv::FileSave, 0);
    EXPECT_EQ(p.place.read(path), "SET A=1\nSET PAGE=OFF\n");
    EXPECT_FALSE(viewer->IsModified());
}

TEST(TaskViewerCommandsTest, AChunkClickOpensTheChunkMenuOnlyForBeginners)
{
    Place p;
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), kFive));
    ASSERT_NE(viewer, nullptr);
    // Held by reference, since the fake tool is added to the list later, when the chunk opens.
    std::vector<FakeTool*>& tools = p.fakeTools(LaunchedTool::SetTool, toolkind::Set);
    QStringList shown;
    // Replaces the real popup, which would wait for a user. It notes the texts and returns the
    // command as if Open had been picked; the previous runner comes back for restoring.
    auto kept = tv::setPopupRunner([&](QMenu& menu, QPoint) {
        for (QAction* action : menu.actions())
            shown << action->text();
        return zolva::appmgr::cmd::OpenSelected;
    });
    // The level without a menu goes first. Had that click brought one as well, its texts would be
    // in the list too and the comparison with three entries would fail.
    for (int experience : {1, 0}) {
        p.settings->SetExperience(static_cast<std::int16_t>(experience));
        click(viewer, 3);
    }
    // The menu waits out the double-click time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }));
    // The runner refers to the local list, so it must be gone before the test ends.
    tv::setPopupRunner(kept);
    EXPECT_EQ(shown, QStringList({"&Open", "&Run", "&Edit as Text"}));
    // Asserted before tools[0] is read; exactly one tool also shows that just one click led to an
    // open.
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(viewer->ToolAt(3), tools[0]);
    viewer->CloseAllTools();
}

TEST(TaskViewerCommandsTest, ArrowsStepByARowOfElementsAndStopAtTheEnds)
{
    Place p;
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), kFive));
    ASSERT_NE(viewer, nullptr);
    // Two pairs side by side, or one, and the margins.
    const int pair =
        viewer->elements()[0]->GetShape()->GetRect().width() + viewer->elements()[1]->GetShape()->GetRect().width();
    // The 26 pixels are for the margins. With two pairs side by side a row holds four elements: 0
    // to 3, 4 to 7 and 8 to 10.
    const int two = 2 * pair + 26, one = pair + 26;
    struct Case {
        const char* name;
        int width;
        int from;
        unsigned key;
        // With two columns, down from 1 gives 1 + 4 = 5, and down from 9 would give 13 and stops
        // at the last element, 10. Up from 2 has no row above and is refused. With one column a
        // step is a single element, so the arrows also stop on insertion points: 1 goes to 2.
        int to;  // -1: refused
    };
    // Eleven elements.
    const Case cases[] = {
        {"two columns, down", two, 1, 40, 5},
        {"two columns, up", two, 5, 38, 1},
        {"two columns, up at the top", two, 2, 38, -1},
        {"two columns, down on the last row", two, 9, 40, 10},
        {"one column, down", one, 1, 40, 2},
        {"one column, up", one, 3, 38, 2},
        {"left at the start", two, 0, 37, -1},
        {"right at the end", two, 10, 39, -1},
        {"down from the last", two, 10, 40, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The client area takes the width (its scroll bar appears as it likes).
        CTaskViewerWindow* frame = viewer->frame();
        // Frame width less viewport width is what borders and scroll bar take, so adding it gives
        // the viewport the wanted width.
        frame->resize(c.width + frame->width() - viewportOf(viewer)->width(), 500);
        QApplication::processEvents();
        // The first resize can make the scroll bar come or go, which changes that difference; the
        // second one measures it anew.
        frame->resize(c.width + frame->width() - viewportOf(viewer)->width(), 500);
        QApplication::processEvents();
        // The steps expected below depend on the column count, so a wrong layout ends the test
        // here.
        ASSERT_EQ(viewer->frame()->LayoutGrid().width(), c.width == two ? 2 : 1);
        for (int i = 0; i < viewer->elements().GetSize(); ++i)
            viewer->Select(i, i == c.from);
        // A refused move returns false and leaves the selection where it was.
        EXPECT_EQ(viewer->MoveSelection(c.key), c.to >= 0);
        EXPECT_EQ(selection(viewer), std::vector<int>({c.to >= 0 ? c.to : c.from}));
    }
}

TEST(TaskViewerCommandsTest, ArrowsKeepTheSelectionInView)
{
    Place p;
    QByteArray bytes;
    // Forty chunks give 81 elements, so sixty steps down do not reach the end.
    for (int i = 0; i < 40; ++i)
        bytes += "SET N=" + QByteArray::number(i) + "\n";
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("LONG.ZEX"), bytes));
    ASSERT_NE(viewer, nullptr);
    // Narrow enough for one column, where each Down moves by one element, and low enough that the
    // list must scroll.
    viewer->frame()->resize(150, 300);
    QApplication::processEvents();
    ASSERT_EQ(viewer->frame()->LayoutGrid().width(), 1);
    const QRect visible = viewportOf(viewer)->rect();
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(viewer->canvas()->canvasView(), Qt::Key_Down);
        const int selected = viewer->SelectedElement();
        const QRect r = viewer->canvas()->zoom().ScaleRect(viewer->elements()[selected]->GetShape()->GetRect());
        // Being partly visible is enough. Checking after each key catches a selection that leaves
        // the view and comes back later.
        ASSERT_TRUE(visible.intersects(r)) << "element " << selected << " out of view";
    }
    // A newly opened viewer has its first chunk, element 1, selected: 1 + 60 = 61.
    EXPECT_EQ(viewer->SelectedElement(), 61);
    EXPECT_GT(viewer->canvas()->GetFirstVisibleLine(), 0);
}

TEST(TaskViewerCommandsTest, CutUndoRedoAndPasteWhereTheSelectionSays)
{
    Place p;
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), kFive));
    ASSERT_NE(viewer, nullptr);
    const QStringList all{"SET A=1", "SET B=2", "SET C=3", "SET D=4", "SET E=5"};
    // Takes away the selection the viewer opens with, so that just elements 3 and 7, SET B=2 and
    // SET D=4, are cut.
    viewer->Select(1, false);
    viewer->Select(3, true);
    viewer->Select(7, true);
    viewer->OnCommand(viewer->frame(), tv::EditCut, 0);
    EXPECT_EQ(p.chunkTexts(viewer), QStringList({"SET A=1", "SET C=3", "SET E=5"}));
    EXPECT_EQ(QApplication::clipboard()->text(), "SET B=2\nSET D=4\n");
    // The marker format tells chunks cut or copied in a viewer from other programs' text; Paste
    // depends on it.
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(tv::ClipboardMarker));
    viewer->OnCommand(viewer->frame(), tv::EditUndo, 0);
    EXPECT_EQ(p.chunkTexts(viewer), all);
    EXPECT_EQ(viewer->elements().GetSize(), 11);
    // Leaves three chunks, elements 0 to 6, as the start for the paste cases. The clipboard still
    // holds the two cut chunks.
    viewer->OnCommand(viewer->frame(), tv::EditRedo, 0);
    EXPECT_EQ(p.chunkTexts(viewer), QStringList({"SET A=1", "SET C=3", "SET E=5"}));

    struct Case {
        const char* name;
        int selected;  // -1: nothing
        QStringList chunks;
    };
    // Element 1 is SET A=1 and element 2 the insertion point right after it, so both cases paste
    // at the same place.
    const Case cases[] = {
        {"nothing selected: at the end", -1, {"SET A=1", "SET C=3", "SET E=5", "SET B=2", "SET D=4"}},
        {"a chunk: after it", 1, {"SET A=1", "SET B=2", "SET D=4", "SET C=3", "SET E=5"}},
        {"an insertion point: at it", 2, {"SET A=1", "SET B=2", "SET D=4", "SET C=3", "SET E=5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With -1 no index matches, so everything is deselected.
        for (int i = 0; i < viewer->elements().GetSize(); ++i)
            viewer->Select(i, i == c.selected);
        viewer->OnCommand(viewer->frame(), tv::EditPaste, 0);
        EXPECT_EQ(p.chunkTexts(viewer), c.chunks);
        // Brings back the three chunks, so each case starts alike.
        viewer->OnCommand(viewer->frame(), tv::EditUndo, 0);
        EXPECT_EQ(p.chunkTexts(viewer), QStringList({"SET A=1", "SET C=3", "SET E=5"}));
    }
}

TEST(TaskViewerCommandsTest, InvertSelectionTogglesTheChunksAndLeavesTheInsertionPoints)
{
    Place p;
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), kFive));
    ASSERT_NE(viewer, nullptr);
    viewer->Select(1, false);
    viewer->Select(2, true);
    viewer->Select(3, true);
    viewer->OnCommand(viewer->frame(), tv::EditInvert, 0);
    // Chunk 3 goes off and chunks 1, 5, 7 and 9 come on. Insertion point 2 stays selected and the
    // other insertion points stay unselected.
    EXPECT_EQ(selection(viewer), std::vector<int>({1, 2, 5, 7, 9}));
}

TEST(TaskViewerCommandsTest, CopyInOneViewerPastesInAnotherAndPlainTextIsNotPasted)
{
    Place p;
    CTaskViewer* first = p.open(p.procedure(QStringLiteral("ONE.ZEX"), kFive));
    CTaskViewer* second = p.open(p.procedure(QStringLiteral("TWO.ZEX"), "SET Z=9\n"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Adds to element 1, selected since opening, so SET A=1 and SET C=3 are copied.
    first->Select(5, true);
    first->OnCommand(first->frame(), tv::EditCopy, 0);
    EXPECT_EQ(first->chunkList()->GETCOUNT(), 5);
    // The second viewer's one chunk is selected since opening, so the paste goes after SET Z=9.
    second->OnCommand(second->frame(), tv::EditPaste, 0);
    EXPECT_EQ(p.chunkTexts(second), QStringList({"SET Z=9", "SET A=1", "SET C=3"}));

    // Text of another program: nothing is pasted.
    QApplication::clipboard()->setText(QStringLiteral("SET Q=1\n"));
    // setText replaced the whole clipboard content, the marker format included, so a line that
    // would make a proper SET chunk is still refused.
    second->OnCommand(second->frame(), tv::EditPaste, 0);
    EXPECT_EQ(second->chunkList()->GETCOUNT(), 3);
    // Empty lines and CRs of a clipboard text go.
    EXPECT_EQ(CTaskViewer::SplitClipboardText(QStringLiteral("SET A=1\r\n\r\n\nSET B=2\r\n")),
              QStringList({"SET A=1", "SET B=2"}));
}

TEST(TaskViewerCommandsTest, ALargeCutStillReachesTheClipboard)
{
    Place p;
    // Some 40,000 bytes of text: more than the old 16-bit block could hold, which left the
    // clipboard unchanged while the chunks went.
    QByteArray big = "TABLE FILE SALES\n";
    for (int i = 0; i < 1000; ++i)
        big += "PRINT UNITS AND A LONGER COMMENT TEXT\n";
    // END closes the long chunk: 17 bytes for the first line, 1000 times 38, and 4 for END make
    // 38,021. SET A=1 is a second chunk, which must survive the cut.
    big += "END\nSET A=1\n";
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("BIG.ZEX"), big));
    ASSERT_NE(viewer, nullptr);
    // A known text, so that a clipboard left unchanged would fail the checks.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // The long chunk is first and therefore already selected.
    viewer->OnCommand(viewer->frame(), tv::EditCut, 0);
    EXPECT_EQ(viewer->chunkList()->GETCOUNT(), 1);
    EXPECT_GT(QApplication::clipboard()->text().size(), 32766);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("TABLE FILE SALES\n"));
}

TEST(TaskViewerCommandsTest, DeletingAChunkOpenInItsToolIsRefused)
{
    Place p;
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), kFive));
    ASSERT_NE(viewer, nullptr);
    // Opening a SET chunk from here on gives a fake tool instead of the real one.
    p.fakeTools(LaunchedTool::SetTool, toolkind::Set);
    viewer->OpenChunk(tv::OwnKind, 3, viewer->frame());
    // Elements 1 and 3 are now both selected. One open chunk is enough to refuse the whole
    // deletion: element 1 stays as well.
    viewer->Select(3, true);
    // Drops earlier boxes, so the count below is that of Delete alone.
    p.place.boxes.clear();
    QTest::keyClick(viewer->canvas()->canvasView(), Qt::Key_Delete);
    EXPECT_EQ(viewer->chunkList()->GETCOUNT(), 5);
    ASSERT_EQ(p.place.boxes.size(), 1u);
    EXPECT_TRUE(p.place.boxes[0].text.contains("open in its tool"));
    // Closed, it goes.
    viewer->CloseAllTools();
    viewer->Select(3, true);
    QTest::keyClick(viewer->canvas()->canvasView(), Qt::Key_Delete);
    // Both selected chunks go this time, 5 - 2 = 3.
    EXPECT_EQ(viewer->chunkList()->GETCOUNT(), 3);
}

TEST(TaskViewerCommandsTest, ADragOntoTheLeftHalfOfAChunkCopiesAndWithCtrlMoves)
{
    Place p;
    p.settings->SetExperience(1);
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        QStringList chunks;
    };
    // Element 5, SET C=3, is dropped on the left part of element 1, which means before it. A copy
    // leaves the dragged chunk in its old place as well; a move does not.
    const Case cases[] = {
        {"copy", {}, {"SET C=3", "SET A=1", "SET B=2", "SET C=3", "SET D=4", "SET E=5"}},
        {"move", Qt::ControlModifier, {"SET C=3", "SET A=1", "SET B=2", "SET D=4", "SET E=5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), kFive));
        ASSERT_NE(viewer, nullptr);
        viewer->frame()->showMaximized();
        // A window manager takes its time.
        launchtest::waitFor([&] { return viewer->frame()->isMaximized(); }, 2000);
        // The points below are taken from the layout, so it must have come to rest first.
        zolva::test::settle();
        QWidget* viewport = viewportOf(viewer);
        const QPoint from = pointOf(viewer, 5);
        // 0.2 of the width lies in the left half; the right half would put the chunk after element
        // 1.
        const QPoint to = pointOf(viewer, 1, 0.2);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        // A first move away from the pressed point, so that the press becomes a drag and not a
        // click.
        moveMouse(viewport, from + QPoint(20, 20));
        // Ctrl is held for the last move and the release but not for the press, where it could
        // count as part of a click.
        moveMouse(viewport, to, c.modifiers);
        QTest::mouseRelease(viewport, Qt::LeftButton, c.modifiers, to);
        EXPECT_EQ(p.chunkTexts(viewer), c.chunks);
        // Six chunks after the copy give 13 elements, five after the move give 11.
        EXPECT_EQ(viewer->elements().GetSize(), 2 * static_cast<int>(c.chunks.size()) + 1);
        EXPECT_TRUE(viewer->IsModified());
    }
}

TEST(TaskViewerCommandsTest, NoDragForBeginnersNorForAChunkOpenInItsTool)
{
    Place p;
    p.fakeTools(LaunchedTool::SetTool, toolkind::Set);
    // Returning 0 picks no command, so a menu that comes up at Experience 0 neither waits for a
    // user nor changes the procedure.
    auto kept = tv::setPopupRunner([](QMenu&, QPoint) { return 0; });
    struct Case {
        const char* name;
        int experience;
        bool open;
    };
    const Case cases[] = {{"Experience 0", 0, false}, {"open in its tool", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.settings->SetExperience(static_cast<std::int16_t>(c.experience));
        CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), kFive));
        ASSERT_NE(viewer, nullptr);
        if (c.open)
            viewer->OpenChunk(tv::OwnKind, 5, viewer->frame());
        // Opening the viewer or the tool may have marked the list as changed. Cleared here, the
        // flag checked below speaks for the drag alone.
        viewer->chunkList()->SETDIRTYSTATE(false);
        QWidget* viewport = viewportOf(viewer);
        const QPoint from = pointOf(viewer, 5), to = pointOf(viewer, 1, 0.2);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        moveMouse(viewport, from + QPoint(20, 20));
        moveMouse(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        EXPECT_EQ(viewer->chunkList()->GETCOUNT(), 5);
        EXPECT_FALSE(viewer->IsModified());
        // Closes the tool of the second case before the test ends; in the first case there is
        // none.
        viewer->CloseAllTools();
    }
    tv::setPopupRunner(kept);
}

TEST(TaskViewerCommandsTest, AChunkDraggedIntoAnotherViewerIsCopiedThereAndADropOnNothingBeeps)
{
    Place p;
    p.settings->SetExperience(1);
    CTaskViewer* source = p.open(p.procedure(QStringLiteral("ONE.ZEX"), kFive));
    CTaskViewer* target = p.open(p.procedure(QStringLiteral("TWO.ZEX"), "SET Z=9\n"));
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    // Tiled, both viewports are in sight and do not cover each other. The drop points below are
    // computed from this arrangement, so it has to come first.
    p.area->tileSubWindows();
    QApplication::processEvents();
    QWidget* from = viewportOf(source);
    const auto into = [&](QPoint targetPoint) {
        // During a drag the viewport that got the press receives the moves and the release, so a
        // point in the target is given in the source's coordinates, where it may lie outside its
        // bounds.
        return from->mapFromGlobal(viewportOf(target)->mapToGlobal(targetPoint));
    };
    struct Case {
        const char* name;
        QPoint drop;  // in the target's viewport
        QStringList targetChunks;
    };
    // The second case starts from the result of the first, and the drop on an empty place must
    // leave that as it is: the expected chunks are the same.
    const Case cases[] = {
        {"right half of its chunk", pointOf(target, 1, 0.8), {"SET Z=9", "SET B=2"}},
        {"an empty place",
         QPoint(viewportOf(target)->width() - 4, viewportOf(target)->height() - 4),
         {"SET Z=9", "SET B=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Element 3 is SET B=2. Dropped at 0.8 of the width of SET Z=9, it goes after that chunk.
        const QPoint start = pointOf(source, 3);
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        moveMouse(from, start + QPoint(20, 20));
        moveMouse(from, into(c.drop));
        QTest::mouseRelease(from, Qt::LeftButton, {}, into(c.drop));
        EXPECT_EQ(p.chunkTexts(target), c.targetChunks);
        EXPECT_EQ(source->chunkList()->GETCOUNT(), 5) << "a copy leaves the source as it was";
    }
    EXPECT_EQ(p.place.read(p.place.path(QStringLiteral("app/procs/TWO.$$$"))), "SET Z=9\nSET B=2\n");
}

TEST(TaskViewerCommandsTest, SaveAsWritesACopyAndTheViewerKeepsItsFile)
{
    Place p;
    const QString path = p.procedure(QStringLiteral("PROC.ZEX"), kFive);
    CTaskViewer* viewer = p.open(path);
    ASSERT_NE(viewer, nullptr);
    // Takes an element index: 1 is SET A=1. The head lines stay, as the saved copy shows.
    viewer->DeleteChunk(1);
    // Set by hand, so that the cleared flag checked below is known to come from Save As.
    viewer->chunkList()->SETDIRTYSTATE(true);
    // Without an extension; Save As adds .zex itself.
    const QString copy = p.place.path(QStringLiteral("COPY"));
    auto kept = tv::setSaveAsChooser([&](QWidget*) { return copy; });
    const QString title = viewer->frame()->windowTitle();
    viewer->OnCommand(viewer->frame(), tv::FileSaveAs, 0);
    EXPECT_EQ(p.place.read(copy + ".zex"), "-* Head\n\nSET B=2\nSET C=3\nSET D=4\nSET E=5\n");
    // The viewer stays with its own procedure, whose file still has all five chunks. Even so, Save
    // As clears the changed flag.
    EXPECT_EQ(viewer->procedurePath(), path);
    EXPECT_EQ(viewer->frame()->windowTitle(), title);
    EXPECT_EQ(p.place.read(path), kFive);
    EXPECT_FALSE(viewer->IsModified());

    // Onto an existing file only with Yes.
    p.place.write(QStringLiteral("COPY.zex"), "kept\n");
    p.place.answer = zolva::ui::IDNO;
    viewer->OnCommand(viewer->frame(), tv::FileSaveAs, 0);
    EXPECT_EQ(p.place.read(copy + ".zex"), "kept\n");
    // The chooser refers to the local path, so the previous one is put back before that goes out
    // of scope.
    tv::setSaveAsChooser(kept);
}

TEST(TaskViewerCommandsTest, ThePreviewShowsTheFirstTenLinesOfTextOrComments)
{
    Place p;
    // The two comment lines belong to the TABLE chunk that follows them, which is element 3.
    QByteArray bytes = "SET A=1\n-* one\n-* two\nTABLE FILE SALES\n";
    for (int i = 0; i < 12; ++i)
        bytes += "PRINT F" + QByteArray::number(i) + "\n";
    bytes += "END\n";
    CTaskViewer* viewer = p.open(p.procedure(QStringLiteral("PROC.ZEX"), bytes));
    ASSERT_NE(viewer, nullptr);
    // The second argument picks comments or text. Two lines are under the limit of ten, so no
    // closing note is added.
    EXPECT_EQ(viewer->ChunkPreview(3, true), "Comments:\n-* one\n-* two\n");
    const QString text = viewer->ChunkPreview(3, false);
    EXPECT_TRUE(text.startsWith("Text:\nTABLE FILE SALES\nPRINT F0\n"));
    // The chunk has 14 lines: TABLE, twelve PRINT and END. The first ten are TABLE and F0 to F8,
    // and the note stands for the remaining four.
    EXPECT_TRUE(text.endsWith("PRINT F8\n... (more lines follow)")) << text.toStdString();
}

}  // namespace
