// The canvas under the mouse and keys, driven by QTest on the offscreen platform: selection and
// its outline, dragging columns (move, copy, into another painter, refused, cancelled), the
// Delete key, the Where/If answer, and pictures of painted reports.
#include "painter/button_bar.h"
#include "painter/column_items.h"
#include "painter/field_pane.h"
#include "painter/painter_menus.h"
#include "painter/painter_window.h"
#include "painter/scroll_pane.h"
#include "tests/painter/canvas_fixture.h"
#include "tests/support/shots.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zolva::painter {
namespace {

using request::test::RequestPlace;
using test::CanvasOf;
using test::drawnBy;

// A painted canvas shown as a window of its own at a place of the screen.
struct Shown : CanvasOf {
    // The base class has built the canvas by the time this body runs. If that failed, nothing is
    // shown and the test stops at its check of ok(), but the saved buttons are still put back at
    // the end.
    explicit Shown(const QString& text, QPoint at = QPoint(0, 0), int repetitions = 1)
        : CanvasOf(text, repetitions),
          heldBefore(QTestPrivate::qtestMouseButtons)
    {
        if (!ok())
            return;
        // QTest remembers the buttons held by earlier tests' presses: none are held here, and
        // the others get theirs back afterwards.
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        // The place is set before the window is shown. Tests with several painters give each its
        // own part of the screen, so a point on the screen belongs to one canvas.
        canvas->move(at);
        canvas->show();
        ::zolva::test::settle();
    }
    ~Shown() { QTestPrivate::qtestMouseButtons = heldBefore; }
    // A copy would write the saved button state back a second time when it ends, so copying is
    // ruled out.
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;
    Qt::MouseButtons heldBefore;
    // The canvas point in the middle of the column's first data line.
    QPoint dataPoint(const char* field) const
    {
        // The point comes from the layout as it is now, so it must be asked for again after a drop
        // or any other new layout. A column without a first data line gives the point (0, 0).
        const auto parts = drawnBy(*canvas, column(field), 0);
        return parts.empty() ? QPoint() : canvas->ToCanvasRect(parts.front()->rect).center();
    }
};

QString FileOf(const char* body, const char* file = "SALES")
{
    // The body may hold several lines, separated by \n, and comes between the TABLE FILE line and
    // END.
    return QStringLiteral("TABLE FILE %1\n%2\nEND").arg(QLatin1String(file), QLatin1String(body));
}

// Presses on the source at from, moves in steps to the point to of the receiving widget, and
// releases there; the source holds the mouse throughout, as a pressed button does.
void DragColumn(QWidget* source, QPoint from, QWidget* onto, QPoint to, Qt::KeyboardModifiers keys = {},
                bool release = true)
{
    QTest::mousePress(source, Qt::LeftButton, keys, from);
    // The mouse stays with the source, so the end point is carried over the screen into the
    // source's coordinates. It lies outside the source when the drop goes to another window.
    const QPoint end = source->mapFromGlobal(onto->mapToGlobal(to));
    // Four equal steps stand for a real movement: from x 10 to x 90 they go to 30, 50, 70 and 90.
    // A single press and release would count as a click and start no drag.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(source, from + (end - from) * step / 4);
    // A caller that passes false keeps the drag live, to look at it or cancel it, and then has to
    // release the button itself.
    if (release)
        QTest::mouseRelease(source, Qt::LeftButton, keys, end);
    ::zolva::test::settle();
}

TEST(ReportMouse, AClickSelectsAndOutlinesAndShiftClickExtends)
{
    RequestPlace place;
    Shown shown(FileOf("PRINT UNITS AND CITY AND REVENUE"));
    ASSERT_TRUE(shown.ok()) << place.texts().toStdString();
    CReportWnd& canvas = *shown.canvas;
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, shown.dataPoint("UNITS"));
    ::zolva::test::settle();
    EXPECT_EQ(canvas.CurrentItem(), shown.column("UNITS"));
    ASSERT_EQ(canvas.SelectedItems().size(), 1u);
    // The picture is taken once and searched below, so the count of pixels and the saved shot show
    // the same state.
    const QImage picture = canvas.grab().toImage();
    ::zolva::test::saveShot(picture, QStringLiteral("canvas-selected.png"));
    // The outline: the current item's tint over the pattern, around the column only.
    const QRegion outline = shown.column("UNITS")->MakeOutlineRgn().translated(canvas.PanelOrigin(1));
    // The outline is made in report coordinates and shifted by the origin of the first panel to
    // match the picture. An empty region would make the count below 0 for the wrong reason.
    ASSERT_FALSE(outline.isEmpty());
    // The outline is a pattern, so part of its pixels keep another colour. The test asks for more
    // than 10 tinted ones and not for the whole region.
    int tinted = 0;
    for (const QRect& r : outline)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                tinted += picture.pixel(x, y) == qRgb(255, 128, 128) ? 1 : 0;
    EXPECT_GT(tinted, 10) << "the current item's tint";

    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::ShiftModifier, shown.dataPoint("REVENUE"));
    ::zolva::test::settle();
    ASSERT_EQ(canvas.SelectedItems().size(), 2u);
    // The newly added item goes to the end of the selection and becomes the current one, so UNITS
    // turns into an ordinary member.
    EXPECT_EQ(canvas.SelectedItems().back(), shown.column("REVENUE"));
    EXPECT_EQ(canvas.CurrentItem(), shown.column("REVENUE"));
    const QImage both = canvas.grab().toImage();
    // The same outline is searched again, now for the second tint: UNITS is still selected but no
    // longer current.
    int others = 0;
    for (const QRect& r : shown.column("UNITS")->MakeOutlineRgn().translated(canvas.PanelOrigin(1)))
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                others += both.pixel(x, y) == qRgb(128, 128, 255) ? 1 : 0;
    EXPECT_GT(others, 10) << "the other selected item's tint";

    // Shift on a member of the selection takes it out; a plain click selects one again.
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::ShiftModifier, shown.dataPoint("REVENUE"));
    EXPECT_EQ(canvas.SelectedItems().size(), 1u);
    // Taking out the current item hands that role back to the member that is left.
    EXPECT_EQ(canvas.CurrentItem(), shown.column("UNITS"));
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, shown.dataPoint("CITY"));
    EXPECT_EQ(canvas.SelectedItems().size(), 1u);
    EXPECT_EQ(canvas.CurrentItem(), shown.column("CITY"));
}

// The drops aim at the middle of a column to the right of the dragged one, and the column lands
// just after it. The written request is what the test compares, so a change on the canvas alone
// would not pass.
TEST(ReportMouse, ADraggedColumnLandsAtItsNewPlaceAndTheRequestFollows)
{
    RequestPlace place;
    struct Case {
        const char* name;
        const char* request;
        const char* dragged;
        const char* onto;
        // The keys are held at the press and at the release, where Ctrl turns the move into a
        // copy.
        Qt::KeyboardModifiers keys;
        const char* written;  // the verb line after the drop
    } const cases[] = {
        {"a move after the last column",
         "PRINT UNITS AND CITY AND PRODUCT\nON TABLE NOTOTAL",
         "UNITS",
         "PRODUCT",
         {},
         "PRINT CITY AND PRODUCT AND UNITS"},
        {"Ctrl copies: the source column stays", "PRINT UNITS AND CITY\nON TABLE NOTOTAL", "UNITS", "CITY",
         Qt::ControlModifier, "PRINT UNITS AND CITY AND UNITS"},
        {"a date column moved",
         "PRINT SALE_DATE AND CITY\nON TABLE NOTOTAL",
         "SALE_DATE",
         "CITY",
         {},
         "PRINT CITY AND SALE_DATE"},
        {"a packed sum moved among sums",
         "SUM UNIT_PRICE AND UNITS BY REGION",
         "UNIT_PRICE",
         "UNITS",
         {},
         "SUM UNITS AND UNIT_PRICE"},
    };
    for (const auto& c : cases) {
        // A fresh canvas for each case keeps one drop from changing the columns that the next case
        // starts with.
        Shown shown(FileOf(c.request));
        ASSERT_TRUE(shown.ok()) << c.name << ": " << place.texts().toStdString();
        CReportWnd& canvas = *shown.canvas;
        DragColumn(&canvas, shown.dataPoint(c.dragged), &canvas, shown.dataPoint(c.onto), c.keys);
        // The text is searched for the verb line as a whole. For the copy UNITS has to appear at
        // both ends, which shows that the source stayed and a second column was added.
        EXPECT_TRUE(shown.written().contains(QLatin1String(c.written)))
            << c.name << ": " << shown.written().toStdString();
        EXPECT_FALSE(canvas.IsDragLive()) << c.name;
    }
}

TEST(ReportMouse, APressAndReleaseWithinTheDoubleClickRectangleOnlySelects)
{
    RequestPlace place;
    Shown shown(FileOf("PRINT UNITS AND CITY\nON TABLE NOTOTAL"));
    ASSERT_TRUE(shown.ok()) << place.texts().toStdString();
    CReportWnd& canvas = *shown.canvas;
    const QString before = shown.written();
    const QPoint at = shown.dataPoint("UNITS");
    QTest::mousePress(&canvas, Qt::LeftButton, {}, at);
    // One pixel lies within the distance the platform allows inside a double-click, so the press
    // must not grow into a drag.
    QTest::mouseMove(&canvas, at + QPoint(1, 0));
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, at + QPoint(1, 0));
    ::zolva::test::settle();
    EXPECT_EQ(shown.written(), before);
    EXPECT_EQ(canvas.CurrentItem(), shown.column("UNITS"));
    // Onto its own place: nothing moves.
    DragColumn(&canvas, shown.dataPoint("CITY"), &canvas, shown.dataPoint("CITY") + QPoint(12, 0));
    // This drag goes 12 pixels, far enough to start, but ends over the column it began on, so the
    // order in the request stays.
    EXPECT_EQ(shown.written(), before);
}

TEST(ReportMouse, ADropIntoAnotherPainterIsTakenOnTheSameDataOnlyAndEscapeCancels)
{
    RequestPlace place;
    // The three windows lie apart, at (0, 0), (1000, 0) and (0, 600), so that the end of a drag is
    // over the painter it is meant for.
    Shown source(FileOf("PRINT UNITS AND CITY\nON TABLE NOTOTAL"), QPoint(0, 0));
    Shown sales(FileOf("PRINT PRODUCT\nON TABLE NOTOTAL"), QPoint(1000, 0));
    Shown products(FileOf("PRINT PROD_CODE\nON TABLE NOTOTAL", "PRODUCTS"), QPoint(0, 600));
    ASSERT_TRUE(source.ok() && sales.ok() && products.ok()) << place.texts().toStdString();
    // Both texts are kept because a refused drop must leave the source alone too: a column taken
    // out there and not accepted elsewhere would be lost.
    const QString sourceBefore = source.written();
    const QString productsBefore = products.written();

    // Refused on another data description: both requests stay as they were.
    DragColumn(source.canvas.get(), source.dataPoint("UNITS"), products.canvas.get(), products.dataPoint("PROD_CODE"));
    EXPECT_EQ(source.written(), sourceBefore);
    EXPECT_EQ(products.written(), productsBefore);

    // Escape during a drag over a painter that would take it: nothing changes.
    DragColumn(source.canvas.get(), source.dataPoint("UNITS"), sales.canvas.get(), sales.dataPoint("PRODUCT"), {},
               false);
    // The button is still down here. The drag must be live and have a target, or the Escape below
    // would prove nothing.
    EXPECT_TRUE(source.canvas->IsDragLive());
    EXPECT_EQ(source.canvas->DropTarget(), sales.canvas.get()) << "the other SALES painter would take it";
    // The key goes to the source, since that canvas runs the drag even while the pointer is over
    // another one.
    QTest::keyClick(source.canvas.get(), Qt::Key_Escape);
    EXPECT_FALSE(source.canvas->IsDragLive());
    // Escape ends the drag but not the press. The release brings QTest's record of held buttons
    // back in step, and it must not act as a drop.
    QTest::mouseRelease(source.canvas.get(), Qt::LeftButton, {}, QPoint(0, 0));
    ::zolva::test::settle();
    EXPECT_EQ(source.written(), sourceBefore);
    // The line end right after PRODUCT matters: without it the text would also match a request to
    // which UNITS had been added.
    EXPECT_TRUE(sales.written().contains(QLatin1String("PRINT PRODUCT\r\n"))) << sales.written().toStdString();

    // Taken on the same data description: the column moves over.
    DragColumn(source.canvas.get(), source.dataPoint("UNITS"), sales.canvas.get(), sales.dataPoint("PRODUCT"));
    EXPECT_TRUE(sales.written().contains(QLatin1String("PRINT PRODUCT AND UNITS"))) << sales.written().toStdString();
    // A move between painters changes two requests. UNITS is gone from the source, where CITY is
    // now the whole verb line, and is added after PRODUCT in the other.
    EXPECT_TRUE(source.written().contains(QLatin1String("PRINT CITY\r\n"))) << source.written().toStdString();
    EXPECT_EQ(sales.canvas->CurrentItem(), sales.column("UNITS"));
}

TEST(ReportMouse, UnderCustomPlacementAMoveChangesTheCustomOrderOnly)
{
    RequestPlace place;
    struct Case {
        const char* name;
        const char* request;
        const char* dragged;
        const char* onto;
        // The names cover BY columns and verb columns alike, because the custom order is one row
        // for all of them. That is why REGION can end up after the sums here, which the request
        // itself does not allow for.
        std::vector<const char*> custom;  // the custom order after the drop
    } const cases[] = {
        {"alpha after integer and date",
         "PRINT CITY AND UNITS AND SALE_DATE\nON TABLE NOTOTAL",
         "CITY",
         "SALE_DATE",
         {"UNITS", "SALE_DATE", "CITY"}},
        {"a packed sum before a BY column",
         "SUM UNIT_PRICE AND UNITS BY REGION",
         "UNIT_PRICE",
         "UNITS",
         {"REGION", "UNITS", "UNIT_PRICE"}},
        {"a BY column after the sums",
         "SUM UNITS AND REVENUE BY REGION",
         "REGION",
         "REVENUE",
         {"UNITS", "REVENUE", "REGION"}},
    };
    for (const auto& c : cases) {
        Shown shown(FileOf(c.request));
        ASSERT_TRUE(shown.ok()) << c.name << ": " << place.texts().toStdString();
        CReportWnd& canvas = *shown.canvas;
        canvas.SetCustomPlacement(1);
        // The layout has to be current before the drag, as dataPoint() reads the positions from
        // it.
        canvas.FlushRecalc();
        // This is a copy of the pointers, so it still shows the old order if the drop changes the
        // canvas's own vector.
        const std::vector<CColumnItem*> defaults = canvas.DefaultColumns();
        const QString before = shown.written();
        DragColumn(&canvas, shown.dataPoint(c.dragged), &canvas, shown.dataPoint(c.onto));
        canvas.FlushRecalc();
        std::vector<QString> order;
        // Names are compared rather than pointers, which lets the cases state the expected order
        // as plain text.
        for (CColumnItem* column : canvas.CustomColumns())
            order.push_back(column->GetFieldName());
        std::vector<QString> expected(c.custom.begin(), c.custom.end());
        EXPECT_EQ(order, expected) << c.name;
        EXPECT_EQ(canvas.DefaultColumns(), defaults) << c.name << ": the default order stays";
        EXPECT_EQ(shown.written(), before) << c.name << ": the request stays";
        // The dropped column stays current after the move, even though the layout around it is
        // new.
        EXPECT_EQ(canvas.CurrentItem(), shown.column(c.dragged)) << c.name;
        // Laid out in the custom order: the dragged column now stands right of the one it was dropped on.
        EXPECT_GT(shown.dataPoint(c.dragged).x(), shown.dataPoint(c.onto).x()) << c.name;
    }
}

TEST(ReportMouse, ALiveDragHoldsThePainterWideWindowsUntilItEnds)
{
    RequestPlace place;
    // These windows are shared by the painters and fetched once, before the loop. They stay the
    // same for both cases, so updates left off by the first would show up in the second.
    QWidget* bar = PainterButtonBar();
    QWidget* fields = PainterFieldsPane();
    QWidget* text = PainterTextBar();
    struct Case {
        const char* name;
        bool escape;  // ended by Escape, else by the release
    } const cases[] = {{"ended by the release", false}, {"ended by Escape", true}};
    for (const auto& c : cases) {
        Shown shown(FileOf("PRINT UNITS AND CITY AND SALE_DATE\nON TABLE NOTOTAL"));
        ASSERT_TRUE(shown.ok()) << c.name << ": " << place.texts().toStdString();
        CReportWnd& canvas = *shown.canvas;
        const QPoint from = shown.dataPoint("UNITS");
        const QPoint to = shown.dataPoint("SALE_DATE");
        // The press is made by hand and not through DragColumn(), since the windows have to be
        // looked at between the press and the first move.
        QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
        for (QWidget* window : {bar, fields, text})
            EXPECT_TRUE(window->updatesEnabled()) << c.name << ": a press alone holds nothing";
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(&canvas, from + (to - from) * step / 4);
        // The windows are held from the moment the drag goes live, so this has to be true before
        // the next checks mean anything.
        ASSERT_TRUE(canvas.IsDragLive()) << c.name;
        for (QWidget* window : {bar, fields, text})
            EXPECT_FALSE(window->updatesEnabled()) << c.name << ": " << window->metaObject()->className();
        if (c.escape)
            QTest::keyClick(&canvas, Qt::Key_Escape);
        // The release is sent in both cases. After Escape it only ends the press, and the column
        // must stay where it was.
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, to);
        ::zolva::test::settle();
        EXPECT_FALSE(canvas.IsDragLive()) << c.name;
        // A way out of the drag that forgot to turn updates on again would leave these windows
        // frozen for every painter.
        for (QWidget* window : {bar, fields, text})
            EXPECT_TRUE(window->updatesEnabled()) << c.name << ": " << window->metaObject()->className();
        // The new verb line must be there after the release and absent after Escape, so one
        // comparison with !c.escape serves both.
        EXPECT_EQ(shown.written().contains(QLatin1String("PRINT CITY AND SALE_DATE AND UNITS")), !c.escape)
            << c.name << ": " << shown.written().toStdString();
    }
    // The shared windows go after both canvases are gone, and bar, fields and text must not be
    // used from here on.
    DeletePainterSharedWindows();
}

TEST(ReportMouse, ADragPastTheEdgeOfItsPaneScrollsThePane)
{
    RequestPlace place;
    // The pane is declared before the canvas, so the canvas is destroyed first. It stands inside
    // the pane by then, and a pane that went first would delete its child widgets along with
    // itself.
    CReportScrollPane pane(nullptr, true);
    CanvasOf built(
        FileOf("PRINT CITY AND UNITS AND SALE_DATE AND UNIT_PRICE AND PRODUCT AND REGION AND CATEGORY\n"
               "ON TABLE NOTOTAL"));
    ASSERT_TRUE(built.ok()) << place.texts().toStdString();
    // CanvasOf is used directly here, without Shown, so the buttons held by earlier presses are
    // set aside and put back by hand.
    const Qt::MouseButtons held = QTestPrivate::qtestMouseButtons;
    QTestPrivate::qtestMouseButtons = Qt::NoButton;
    CReportWnd& canvas = *built.canvas;
    pane.resize(320, 240);
    pane.SetContent(&canvas);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    ::zolva::test::settle();
    // A report that fits its pane could not scroll, and the check after the drag would fail for
    // that reason alone.
    ASSERT_GT(pane.horizontalScrollBar()->maximum(), 0) << "the report is wider than its pane";
    const QString before = built.written();
    const auto parts = drawnBy(canvas, built.column("CITY"), 0);
    ASSERT_FALSE(parts.empty());
    const QPoint from = canvas.ToCanvasRect(parts.front()->rect).center();
    QWidget* viewport = pane.viewport();
    // The target lies 20 pixels past the right edge of the viewport, at the height of the starting
    // point, so the pull is sideways.
    const QPoint right(viewport->width() + 20, canvas.mapTo(viewport, from).y());
    QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
    // Each step mixes start and target: step 3 is half of both, step 6 the target itself. The
    // target is mapped again at every step, because scrolling shifts the canvas under the pane and
    // a fixed canvas point would drift away from the pane's edge.
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(&canvas, canvas.mapFrom(viewport, right) * step / 6 + from * (6 - step) / 6);
    EXPECT_TRUE(canvas.IsDragLive());
    EXPECT_GT(pane.horizontalScrollBar()->value(), 0) << "held past the right edge, the pane scrolls right";
    // The drag is cancelled so that the unchanged request can be checked. Scrolling by itself must
    // not move a column.
    QTest::keyClick(&canvas, Qt::Key_Escape);
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, canvas.mapFrom(viewport, right));
    ::zolva::test::settle();
    EXPECT_FALSE(canvas.IsDragLive());
    EXPECT_EQ(built.written(), before) << "cancelled, nothing moved";
    QTestPrivate::qtestMouseButtons = held;
}

TEST(ReportMouse, DeletePostsTheDeleteCommandAndTheWhereIfAnswerSetsTheSelectionLines)
{
    RequestPlace place;
    Shown shown(FileOf("PRINT UNITS AND CITY\nON TABLE NOTOTAL"));
    ASSERT_TRUE(shown.ok()) << place.texts().toStdString();
    CReportWnd& canvas = *shown.canvas;
    // The spy has to be in place before the key is pressed, as it records just the signals sent
    // after it is made.
    QSignalSpy posted(&canvas, &CReportWnd::commandPosted);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, shown.dataPoint("UNITS"));
    QTest::keyClick(&canvas, Qt::Key_Delete);
    // The count is still 0 right after the key, and settling lets the posted command through. A
    // handler that ran inside the key event could remove the item that is still handling it.
    EXPECT_EQ(posted.count(), 0) << "posted, not sent";
    ::zolva::test::settle();
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.front().front().toInt(), cmd::kDelete);

    // The answer has four entries. The first has no keyword and gets WHERE, with its blanks and
    // ';' tidied; the IF and the second WHERE keep their own keyword. The last is empty once the
    // ';' is taken away, which leaves three lines.
    canvas.OnWhereIfAnswer(true, {QStringLiteral("  UNITS GT 5 ; "), QStringLiteral("IF CITY EQ 'Leeds'"),
                                  QStringLiteral("WHERE REGION EQ 'North'"), QStringLiteral(" ; ")});
    const QString text = shown.written();
    EXPECT_TRUE(text.contains(QLatin1String("\r\nWHERE UNITS GT 5;"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("\r\nIF CITY EQ 'Leeds'\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("\r\nWHERE REGION EQ 'North';"))) << text.toStdString();
    EXPECT_EQ(canvas.SelectionLines().GetCount(), 3) << "the empty expression is dropped";
    // The empty list that comes with Cancel must not be taken as an order to clear the three
    // lines.
    canvas.OnWhereIfAnswer(false, {});
    EXPECT_EQ(canvas.SelectionLines().GetCount(), 3) << "Cancel changes nothing";
}

TEST(ReportMouse, ThePointerTellsWhatAClickDoes)
{
    RequestPlace place;
    Shown shown(FileOf("PRINT UNITS\nON TABLE NOTOTAL"));
    ASSERT_TRUE(shown.ok()) << place.texts().toStdString();
    const CReportWnd& canvas = *shown.canvas;
    EXPECT_EQ(canvas.CursorIdAt(shown.dataPoint("UNITS")), Qt::CrossCursor) << "over an item";
    EXPECT_EQ(canvas.CursorIdAt(QPoint(1, 1)), Qt::ArrowCursor) << "outside every panel";
    // Panels are counted from 1. The points below are set off from this rectangle, so they do not
    // depend on the size of the page.
    const QRect inner = canvas.PanelInnerRect(1);
    EXPECT_EQ(canvas.CursorIdAt(QPoint(inner.right() - 5, inner.bottom())), 100) << "below the footing";
    EXPECT_EQ(canvas.CursorIdAt(QPoint(inner.left() - 3, inner.top() + 40)), 100) << "the first panel's left margin";
    // Qt's standard cursor shapes have no pixmap, so a picture here shows that the id gave a
    // cursor drawn for the canvas and not a fallback to a standard one.
    for (int id : {100, 101, 102, 104, 105})
        EXPECT_FALSE(CReportWnd::CanvasCursor(id).pixmap().isNull()) << id;
}

TEST(ReportMouse, AClickAtAnInsertionPlacePutsTheCaretAfterTheColumnBeforeIt)
{
    RequestPlace place;
    Shown shown(FileOf("PRINT UNITS AND CITY\nON TABLE NOTOTAL"));
    ASSERT_TRUE(shown.ok()) << place.texts().toStdString();
    CReportWnd& canvas = *shown.canvas;
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, shown.dataPoint("UNITS"));
    // The click on a column before this sets a known start: UNITS is selected and there is no
    // caret, so the mode seen later comes from the second click.
    ASSERT_FALSE(canvas.IsInsertMode());
    const QRect inner = canvas.PanelInnerRect(1);
    // The point is near the right edge of the panel and 40 pixels down, past the last column. CITY
    // is therefore the nearest column before it and becomes the anchor.
    const QPoint right(inner.right() - 5, inner.top() + 40);
    ASSERT_EQ(canvas.CursorIdAt(right), 100) << "no column under the pointer";
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, right);
    EXPECT_TRUE(canvas.IsInsertMode());
    EXPECT_TRUE(canvas.SelectedItems().empty()) << "the whole report is current";
    EXPECT_EQ(canvas.InsertionAnchor(), shown.column("CITY"));
    const QRegion caret = canvas.InsertionCaret();
    ASSERT_FALSE(caret.isEmpty());
    // The caret is as wide as the gap beside a panel's content, which is what leaves it room after
    // a last column.
    EXPECT_EQ(caret.boundingRect().width(), kPanelGap);
    const QImage picture = canvas.grab().toImage();
    // The middle of the bounding rectangle falls on the upright part of the caret, so one pixel is
    // enough to tell that it was painted.
    const QPoint stem = caret.boundingRect().center();
    EXPECT_EQ(picture.pixel(stem), canvas.palette().button().color().rgb()) << "the caret is drawn";
    // A field chosen now goes after the caret's column, whatever is selected.
    canvas.SetSelectedItems({shown.column("UNITS")});
    // Selecting an item from code leaves the caret alone, unlike a click. UNITS is now selected
    // while the anchor is CITY, so the two possible places for a new field differ.
    ASSERT_TRUE(canvas.IsInsertMode());
    ASSERT_EQ(canvas.InsertionAnchor(), shown.column("CITY"));
    // Placed after the selection, the field would give UNITS AND CATEGORY AND CITY. The expected
    // line has it at the end, after the anchor.
    canvas.OnFieldChosen(shown.parsed.fields.FindField(QStringLiteral("CATEGORY")), QStringLiteral("CATEGORY"), false);
    EXPECT_TRUE(shown.written().contains(QLatin1String("PRINT UNITS AND CITY AND CATEGORY")))
        << shown.written().toStdString();
    // A click on a column ends insert mode.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, shown.dataPoint("UNITS"));
    EXPECT_FALSE(canvas.IsInsertMode());
    // The region has to be empty as well as the mode off, or the caret would still be painted.
    EXPECT_TRUE(canvas.InsertionCaret().isEmpty());
}

TEST(ReportMouse, PicturesOfPaintedReports)
{
    RequestPlace place;
    struct Case {
        const char* name;
        const char* request;
        // Two repetitions are used where the picture should show groups and totals more than once.
        int repetitions;
        // This is the least number of panels, not the exact one, because text widths depend on the
        // fonts of the machine.
        int panels;
    } const cases[] = {
        {"canvas-regions.png",
         "HEADING CENTER\n\"Sales by region\"\nSUM UNITS AND REVENUE\nBY REGION SUB-TOTAL PAGE-BREAK\n"
         "BY CITY SKIP-LINE\nBY PRODUCT",
         2, 1},
        {"canvas-category.png", "SUM UNITS\nBY REGION\nACROSS CATEGORY\nON TABLE ROW-TOTAL\nON TABLE COLUMN-TOTAL", 2,
         1},
        {"canvas-three-panels.png",
         "PRINT CITY AND REGION AND STORE_CODE AND PRODUCT AND CATEGORY AND SALE_DATE AND UNITS AND UNIT_PRICE "
         "AND RETURNS AND REVENUE AND CITY AS 'Again' AND REGION AS 'Again' AND STORE_CODE AS 'Again' AND "
         "PRODUCT AS 'Again' AND CATEGORY AS 'Again' AND SALE_DATE AS 'Again' AND UNITS AS 'Again' AND "
         "UNIT_PRICE AS 'Again' AND RETURNS AS 'Again' AND REVENUE AS 'Again'\nON TABLE NOTOTAL",
         1, 3},
    };
    for (const auto& c : cases) {
        Shown shown(FileOf(c.request), QPoint(0, 0), c.repetitions);
        ASSERT_TRUE(shown.ok()) << c.name << ": " << place.texts().toStdString();
        EXPECT_GE(shown.canvas->PanelCount(), c.panels) << c.name;
        const QImage picture = shown.canvas->grab().toImage();
        // A canvas that painted nothing would still give a picture of the right size. The count of
        // drawn pixels rules that out before the shot is saved.
        EXPECT_GT(::zolva::test::drawnPixels(picture), 1000) << c.name;
        EXPECT_TRUE(::zolva::test::saveShot(picture, QLatin1String(c.name))) << c.name;
    }
}

}  // namespace
}  // namespace zolva::painter
