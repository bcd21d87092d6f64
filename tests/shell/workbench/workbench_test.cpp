// The workbench toolbar docked in the main frame: its buttons and their order, the layouts a
// screen size gives, the highlight and status text while a button is held, the history popup,
// the button menu, clicks with Shift and Ctrl, the drag of a history onto a Task Viewer, the
// lock, the button services and the histories it keeps in the session file.
#include "tests/support/qt_settle.h"
#include "shell_test_app.h"

#include "canvas/dib.h"
#include "shell/tool_launchers.h"
#include "canvas/vis_bitmap.h"
#include "canvas/vis_canvas.h"
#include "canvas/vis_element.h"
#include "canvas/vis_shapes.h"
#include "shell/info_window.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_ids.h"
#include "shell/shell_settings.h"
#include "shell/shell_strings.h"
#include "shell/workbench/workbench.h"
#include "shell/workbench/workbench_wnd.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using zolva::workbench::CShellFrame;
using zolva::workbench::CWorkbench;

using zolva::shell::CShellObject;
using zolva::shell::CShellServices;
using zolva::shell::CToolDocument;
using zolva::shell::LaunchedTool;
using zolva::shell::setToolMaker;
using zolva::shell::shellServices;
using zolva::shell::shellSettings;
using zolva::shell::ToolArguments;
using zolva::shell::ToolId;
using zolva::shell::ToolMaker;

namespace viscanvas = zolva::canvas::viscanvas;
using zolva::canvas::CLabelElement;
using zolva::canvas::CVisBitmapElement;
using zolva::canvas::CVisCanvasWnd;
using zolva::canvas::CVisController;
using zolva::canvas::CVisElementArray;
using zolva::canvas::QueryViewKind;
using zolva::ui::MK_CONTROL;
using zolva::ui::SRCCOPY;
using zolva::ui::SRCINVERT;

namespace {

namespace wb = zolva::workbench;

// Returns nothing because the fatal assertion in it needs a void function. A failure leaves only
// this helper, not the caller. The file is closed on return, before anything reads the settings.
void writeIni(const ShellTestPlace& place, const QByteArray& shellSection)
{
    QFile file(place.iniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Shell]\n" + shellSection);
}

// Takes the buttons in toolbar order, hidden ones included; a separator shows up as id 0, so the
// lists in the tests fix the places of the separators too.
QList<int> buttonIds(const CWorkbench& bench)
{
    QList<int> ids;
    for (int i = 0; i < bench.GetButtonCount(); ++i)
        ids.append(bench.Button(i)->id);
    return ids;
}

// The frame with its toolbar, on a private place whose ZAVIZE.INI has the Shell lines.
struct Bench {
    // Settings and screen size come before the frame because the toolbar takes its buttons and its
    // layout from them; a test that needs other settings makes a new Bench.
    explicit Bench(const QByteArray& shell = {}, QSize screen = QSize(1600, 1200))
    {
        testApp();
        writeIni(place, shell);
        wb::setScreenSize(screen);
        if (shellServices() == nullptr)  // unless the application's is there
            services.emplace();
        frame = std::make_unique<CShellFrame>(&testApp());
        frame->resize(1000, 700);
        frame->show();
        zolva::test::settle();
    }
    ~Bench()
    {
        // The frame is destroyed while the test's screen size still holds. A test may have reset
        // it already to get the session file written, and a second reset does nothing.
        frame.reset();
        wb::setScreenSize(std::nullopt);
    }
    CWorkbench& bench() const { return *frame->workbench(); }
    // Mouse events have to be sent to this inner widget; the button rectangles are used in its
    // coordinates without conversion.
    QWidget* viewport() const { return bench().window()->viewport(); }
    QPoint centre(int index) const { return bench().ButtonRect(index).center(); }
    int indexOf(int id) const
    {
        // Stays -1 for an id to which FindButton gives no index, since its result is not looked at
        // here.
        int index = -1;
        bench().FindButton(id, index);
        return index;
    }

    // Declared first and so destroyed last: the private folder is still there when the frame
    // writes its session file.
    ShellTestPlace place;
    std::optional<CShellServices> services;
    std::unique_ptr<CShellFrame> frame;
};

// A fake tool object that the fake launchers hand back.
class FakeTool : public CShellObject {
public:
    explicit FakeTool(CToolDocument* owner) : CShellObject(owner) {}
    bool IsModified() override { return false; }
    // Notes the call and keeps the object alive, so a test can look at it afterwards and must see
    // to its end itself.
    void Close() override { closed = true; }
    void Activate() override { ++activated; }
    bool CanClose() override { return mayClose; }
    bool Open() override { return true; }
    bool closed = false;
    int activated = 0;
    bool mayClose = true;
};

// Runs the action once a popup menu is up.
void whenMenuShows(std::function<void(QMenu*)> act)
{
    // The delay lets the popup come up in its own event loop, so this has to be called before the
    // click that opens it. The action gets null when no menu is there and must check for that.
    QTimer::singleShot(50, [act] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        act(menu);
        // A popup that is not a menu would keep the test waiting for input, so it is closed after
        // the action has had its turn.
        if (menu == nullptr && QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
    });
}

}  // namespace

// The two settings account for the difference of two buttons: without them ids 18 and 6 are
// missing and the remaining 17 keep their order.
TEST(Workbench, NineteenOrSeventeenButtonsInTheStandardOrder)
{
    struct Case {
        const char* name;
        QByteArray shell;
        QList<int> ids;
    } cases[] = {
        {"Maintain and Browser set",
         "Maintain=1\nBrowser=1\n",
         {1, 8, 3, 5, 18, 11, 10, 12, 9, 16, 13, 17, 7, 20704, 20703, 6, 0, 20893, 0}},
        {"both off", "Maintain=0\nBrowser=0\n", {1, 8, 3, 5, 11, 10, 12, 9, 16, 13, 17, 7, 20704, 20703, 0, 20893, 0}},
    };
    for (const Case& c : cases) {
        // A new frame for each case, since the settings are applied when the toolbar is built.
        Bench b(c.shell);
        EXPECT_EQ(buttonIds(b.bench()), c.ids) << c.name;
        // The toolbar is docked at the top (Hmenu defaults to 1) and answers view kind 6.
        EXPECT_EQ(b.frame->sideOf(b.bench().window()), zolva::ui::DOCK_TOP) << c.name;
        EXPECT_EQ(QueryViewKind(b.bench().window()), 6) << c.name;
        // Inserted command buttons follow the hidden separator at the end.
        EXPECT_EQ(b.bench().GetInsertIndex(), b.bench().GetButtonCount()) << c.name;
        EXPECT_FALSE(b.bench().Button(b.bench().GetButtonCount() - 1)->visible) << c.name;
    }
    // Without the settings that create them no later setting shows them.
    Bench b("Maintain=0\nBrowser=0\nSSMMaintain=1\nSSMBBrowse=1\n");
    EXPECT_FALSE(b.bench().SetButtonVisible(wb::Maintain, true));
    EXPECT_FALSE(b.bench().SetButtonVisible(wb::Browse, true));
}

TEST(Workbench, PicturesAreReadFromTheProgramsBitmaps)
{
    Bench b("Maintain=1\nBrowser=1\n");
    for (int i = 0; i < b.bench().GetButtonCount(); ++i) {
        const QRect rect = b.bench().buttons().GetAt(i)->GetShape()->GetRect();
        // Holds for hidden buttons too. The layout test counts on this size: its rows and columns
        // are multiples of 32 and 29.
        EXPECT_EQ(rect.size(), QSize(32, 29)) << "button " << i;
    }
}

// Hmenu chooses between rows and columns, and the screen's extent in that direction decides
// whether one is enough. The modes are 1 and 2 for rows, 4 and 5 for columns.
TEST(Workbench, LayoutFollowsTheScreen)
{
    struct Case {
        const char* name;
        QByteArray shell;
        QSize screen;
        int mode;
        bool separatorsShown;
    } cases[] = {
        {"wide screen, one row", "Hmenu=1\n", {1600, 1200}, 1, true},
        {"narrow screen, two rows", "Hmenu=1\n", {400, 1200}, 2, false},
        {"tall screen, one column", "Hmenu=0\n", {1600, 1200}, 4, true},
        {"short screen, two columns", "Hmenu=0\n", {1600, 400}, 5, false},
    };
    for (const Case& c : cases) {
        Bench b(c.shell, c.screen);
        CWorkbench& bench = b.bench();
        EXPECT_EQ(bench.layoutMode(), c.mode) << c.name;
        int visible = 0;
        for (int i = 0; i < bench.GetButtonCount(); ++i) {
            // The last separator is left out because it stays hidden in each mode; the others
            // disappear when the buttons are split over two rows or columns.
            if (bench.Button(i)->kind == wb::Separator && i != bench.GetButtonCount() - 1) {
                EXPECT_EQ(bench.Button(i)->visible, c.separatorsShown) << c.name;
            }
            if (bench.Button(i)->visible)
                ++visible;
        }
        // The two added pixels are a margin of one on each side, which is also why the first
        // button stands at (1, 1).
        const QSize window = bench.window()->LayoutButtons(bench.layoutMode()).size() + QSize(2, 2);
        // Two rows share the buttons with the odd one in the first: 15 visible give (15 + 1) / 2 =
        // 8 per row. The next line rounds up as well, (15 + 8 - 1) / 8 = 2 rows.
        const int perRow = c.mode == 1 ? visible : c.mode == 2 ? (visible + 1) / 2 : c.mode == 4 ? 1 : 2;
        const int rows = (visible + perRow - 1) / perRow;
        EXPECT_EQ(window, QSize(perRow * 32 + 2, rows * 29 + 2)) << c.name;
        // Docked, the toolbar is as thick as its rows or columns.
        if (c.mode <= 2)
            EXPECT_EQ(bench.window()->height(), window.height()) << c.name;
        else
            EXPECT_EQ(bench.window()->width(), window.width()) << c.name;
        // The first row holds perRow buttons, the next starts at the left again.
        int placed = 0;
        // Runs one button beyond the first row. With 8 per row the button with placed = 8 is
        // expected at x = 8 % 8 * 32 + 1 = 1 and y = 8 / 8 * 29 + 1 = 30, where the second row
        // starts.
        for (int i = 0; i < bench.GetButtonCount() && placed <= perRow; ++i) {
            if (!bench.Button(i)->visible) {
                // Hidden buttons keep their index but are moved far outside the window, so they
                // take no place in the grid and are not counted as placed.
                EXPECT_EQ(bench.buttons().GetAt(i)->GetShape()->GetPosition(), QPoint(-32000, -32000)) << c.name;
                continue;
            }
            const QPoint expected(placed % perRow * 32 + 1, placed / perRow * 29 + 1);
            EXPECT_EQ(bench.buttons().GetAt(i)->GetShape()->GetPosition(), expected) << c.name << " button " << i;
            ++placed;
        }
        EXPECT_EQ(b.frame->sideOf(bench.window()), c.mode <= 2 ? zolva::ui::DOCK_TOP : zolva::ui::DOCK_LEFT) << c.name;
    }
}

TEST(Workbench, PressAndMoveHighlightsAndSetsTheStatusText)
{
    Bench b;
    CWorkbench& bench = b.bench();
    const int report = b.indexOf(wb::Report);
    const int set = b.indexOf(wb::Set);
    const int query = b.indexOf(zolva::shell::cmd::Query);
    // Pressed and not released, so that the moves that follow count as the same press and carry
    // the highlight along.
    QTest::mousePress(b.viewport(), Qt::LeftButton, {}, b.centre(report));
    EXPECT_EQ(bench.highlighted(), report);
    EXPECT_EQ(bench.buttons().GetAt(report)->GetShape()->GetRasterOp(), SRCINVERT);
    EXPECT_EQ(b.frame->GetStatusText(), bench.Button(report)->hoverText);
    EXPECT_FALSE(bench.Button(report)->hoverText.isEmpty());

    QTest::mouseMove(b.viewport(), b.centre(set));
    EXPECT_EQ(bench.highlighted(), set);
    // The button left behind must return to its normal drawing, so that one button at a time is
    // shown inverted.
    EXPECT_EQ(bench.buttons().GetAt(report)->GetShape()->GetRasterOp(), SRCCOPY);
    EXPECT_EQ(b.frame->GetStatusText(), bench.Button(set)->hoverText);

    // A command button: its text between messages 20617 and 20618.
    QTest::mouseMove(b.viewport(), b.centre(query));
    EXPECT_EQ(bench.highlighted(), query);
    EXPECT_TRUE(b.frame->GetStatusText().contains(bench.Button(query)->hoverText));

    // Released off every button: the highlight goes.
    const QRect last = bench.ButtonRect(bench.GetButtonCount() - 2);
    QTest::mouseMove(b.viewport(), QPoint(last.right() + 40, 5));
    QTest::mouseRelease(b.viewport(), Qt::LeftButton, {}, QPoint(last.right() + 40, 5));
    // Letting go off the buttons clears the highlight and starts nothing; the button last touched
    // is drawn normally again.
    EXPECT_EQ(bench.highlighted(), wb::kNoHighlight);
    EXPECT_EQ(bench.buttons().GetAt(query)->GetShape()->GetRasterOp(), SRCCOPY);
}

TEST(Workbench, RightClickShowsTheFirstTenHistoryLines)
{
    Bench b;
    CWorkbench& bench = b.bench();
    QStringList lines;
    // Two lines more than the popup shows, so that both the cut and the message about it can be
    // checked.
    for (int i = 1; i <= 12; ++i)
        lines.append(QStringLiteral("SET LINE %1").arg(i));
    bench.History(wb::Set) = lines;
    const int set = b.indexOf(wb::Set);
    QString shown;
    whenMenuShows([&](QMenu* menu) {
        ASSERT_NE(menu, nullptr);
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        // Joined into one string that is empty until the popup has been read, which gives the wait
        // below a simple condition.
        shown = texts.join(u'\n');
        menu->close();
    });
    QTest::mousePress(b.viewport(), Qt::RightButton, {}, b.centre(set));
    // The wait handles events, so the timer above gets to run even if the press returns while the
    // popup is still open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }));
    const QStringList shownLines = shown.split('\n');
    // At least twelve entries: the title made of the button's text between dashes, ten history
    // lines and the closing message. The fixed positions read below depend on this.
    ASSERT_GE(shownLines.size(), 12) << shown.toStdString();
    EXPECT_EQ(shownLines[0], '-' + bench.Button(set)->hoverText + '-');
    EXPECT_EQ(shownLines.mid(1, 10), lines.mid(0, 10));
    EXPECT_FALSE(shown.contains("SET LINE 11"));
    EXPECT_TRUE(shown.endsWith(zolva::shell::shellText(zolva::shell::str::MoreLinesFollow)));
    // Ten lines or fewer: no cut message.
    bench.History(wb::Set) = lines.mid(0, 10);
    // Exactly ten lines is the boundary: they all fit, so nothing may claim that more follow.
    EXPECT_FALSE(bench.HistoryInfoText(set).contains(zolva::shell::shellText(zolva::shell::str::MoreLinesFollow)));
}

TEST(Workbench, AClickWithAHistoryOpensTheButtonMenuAndRunIsPickedByKeys)
{
    Bench b;
    CWorkbench& bench = b.bench();
    bench.History(wb::Set) = {"SET PAGE-NUM OFF"};
    const int set = b.indexOf(wb::Set);
    QStringList entries;
    whenMenuShows([&](QMenu* menu) {
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        // New, Edit, Run: Run is the third enabled entry.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The choice comes back as the modifier key that would have done the same on a click: Run
    // equals a click with Ctrl.
    const std::int16_t choice = bench.ShowButtonMenu(set);
    EXPECT_EQ(entries, QStringList({"SET", "-", "&New", "&Edit", "&Run", "-", "Cancel"}));
    EXPECT_EQ(choice, static_cast<std::int16_t>(MK_CONTROL));
    // Cancel chooses nothing: the click stops there.
    whenMenuShows([](QMenu* menu) {
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    // The whole click this time and not just the menu: leaving it by Escape must neither open a
    // tool nor change the history.
    QTest::mouseClick(b.viewport(), Qt::LeftButton, {}, b.centre(set));
    EXPECT_EQ(bench.Button(set)->openTool, nullptr);
    EXPECT_EQ(bench.History(wb::Set), QStringList({"SET PAGE-NUM OFF"}));
}

TEST(Workbench, AToolNotBuiltYetOpensNothingAndTheHistoryComesBack)
{
    Bench b;
    CWorkbench& bench = b.bench();
    bench.History(wb::Join) = {"JOIN A IN F1 TO B IN F2 AS J1"};
    const int join = b.indexOf(wb::Join);
    // New on a tool whose window this build lacks: the launcher says so, the history stays.
    EXPECT_EQ(bench.OpenTool(join, true), 0);
    EXPECT_EQ(bench.History(wb::Join), QStringList({"JOIN A IN F1 TO B IN F2 AS J1"}));
    EXPECT_EQ(bench.Button(join)->openTool, nullptr);
    EXPECT_FALSE(b.place.boxes.empty());
    // An empty history stays empty: the session file keeps its 19 lines.
    bench.History(wb::Join).clear();
    EXPECT_EQ(bench.OpenTool(join, false), 0);
    EXPECT_TRUE(bench.History(wb::Join).isEmpty());
    // Destroying the frame writes the session file, so this must come before the file is read.
    b.frame.reset();
    QFile session(b.place.windowsDir() + "/zolshell.ses");
    ASSERT_TRUE(session.open(QIODevice::ReadOnly));
    EXPECT_EQ(session.readAll().count('\n'), 19);
}

TEST(Workbench, AfterLockAClickElsewhereIsIgnored)
{
    Bench b;
    CWorkbench& bench = b.bench();
    const int set = b.indexOf(wb::Set);
    const int report = b.indexOf(wb::Report);
    // Locks the toolbar to one button: SET stays usable, while clicks on the others are dropped.
    bench.SetLocked(true, set);
    // Counted now because starting the frame may already have shown boxes; the checks below look
    // at the difference.
    const std::size_t boxes = b.place.boxes.size();
    // Both ways of using a button are tried, the run with Ctrl and the plain click. On an unlocked
    // toolbar the run of an empty history would show a box, so an unchanged count proves the click
    // was ignored.
    QTest::mouseClick(b.viewport(), Qt::LeftButton, Qt::ControlModifier, b.centre(report));
    QTest::mouseClick(b.viewport(), Qt::LeftButton, {}, b.centre(report));
    // Nothing happened: no box (a blank history's run says so), no tool, history untouched.
    EXPECT_EQ(b.place.boxes.size(), boxes);
    EXPECT_TRUE(bench.History(wb::Report).isEmpty());
    EXPECT_EQ(bench.OpenTool(report, false), 0);
    // The engine target itself still answers: Ctrl+click on a blank history says so.
    QTest::mouseClick(b.viewport(), Qt::LeftButton, Qt::ControlModifier, b.centre(set));
    EXPECT_EQ(b.place.boxes.size(), boxes + 1);
}

TEST(Workbench, ButtonServicesThroughTheShellServices)
{
    Bench b;
    CWorkbench& bench = b.bench();
    CShellServices& services = *shellServices();
    const int count = bench.GetButtonCount();
    // The index is asked for and not assumed: it is the place behind the last button, so inserting
    // there moves none of the existing ones.
    const int at = services.GetWorkbenchInsertIndex();
    EXPECT_EQ(at, count);
    services.InsertWorkbenchButton(at, 30001, 20557, QStringLiteral("Task"));
    ASSERT_EQ(bench.GetButtonCount(), count + 1);
    EXPECT_EQ(bench.Button(at)->id, 30001);
    EXPECT_TRUE(bench.Button(at)->visible);
    EXPECT_EQ(services.ShowWorkbenchTool(ToolId(wb::Let), false), 1);
    EXPECT_FALSE(bench.Button(b.indexOf(wb::Let))->visible);
    // An id that no button has is answered with 0 and changes nothing, where a known tool gives 1.
    EXPECT_EQ(services.ShowWorkbenchTool(ToolId(4242), true), 0);
    services.DeleteWorkbenchButton(at);
    // An index outside the toolbar is passed over: the count below is down by the one inserted
    // button only.
    services.DeleteWorkbenchButton(999);
    EXPECT_EQ(bench.GetButtonCount(), count);
    EXPECT_TRUE(bench.ToggleButton(0));
    EXPECT_EQ(bench.buttons().GetAt(0)->GetShape()->GetRasterOp(), SRCINVERT);
    // The count is one past the last valid index, so there is no button to toggle and the answer
    // is false.
    EXPECT_FALSE(bench.ToggleButton(count));
    // ResetCommand refuses a tool button with its box.
    const std::size_t boxes = b.place.boxes.size();
    // Index 0 is a tool's button, and a command may only be set on a command button. The refusal
    // is a box, and the button keeps its kind.
    bench.ResetCommand(0, 1, 0, QStringLiteral("x"));
    ASSERT_EQ(b.place.boxes.size(), boxes + 1);
    EXPECT_EQ(b.place.boxes.back().caption, QStringLiteral("ResetCommand"));
    EXPECT_EQ(bench.Button(0)->kind, wb::ToolButton);
    // Clearing the histories spares LET, EDITOR and LINK.
    bench.History(wb::Set) = {"SET A=B"};
    bench.History(wb::Let) = {"LET A=B"};
    // Both histories hold a line beforehand, so the call has to tell them apart: SET is emptied
    // and LET keeps its line.
    services.ClearWorkbenchHistory();
    EXPECT_TRUE(bench.History(wb::Set).isEmpty());
    EXPECT_EQ(bench.History(wb::Let), QStringList({"LET A=B"}));
}

TEST(Workbench, ResetButtonsAfterAdHocViewIsSwitchedOff)
{
    // USE and the editor are switched on by their own settings, yet all three buttons start
    // hidden, because the ad hoc view comes before the single settings.
    Bench b("AdhocView=1\nSSMBUse=1\nSSMBLet=0\nSSMBWyd=1\n");
    CWorkbench& bench = b.bench();
    EXPECT_FALSE(bench.Button(b.indexOf(wb::Let))->visible);
    EXPECT_FALSE(bench.Button(b.indexOf(wb::Editor))->visible);
    EXPECT_FALSE(bench.Button(b.indexOf(wb::Use))->visible);
    shellSettings()->SetAdhocView(0);
    // Works out the visibility again from the settings as they are now. LET stays hidden through
    // its own SSMBLet=0, while the other two come back.
    bench.ResetButtons();
    EXPECT_FALSE(bench.Button(b.indexOf(wb::Let))->visible);
    EXPECT_TRUE(bench.Button(b.indexOf(wb::Editor))->visible);
    EXPECT_TRUE(bench.Button(b.indexOf(wb::Use))->visible);
}

TEST(Workbench, ToolCommandsAreNoLongerGreyed)
{
    Bench b;
    // Asks the router as a menu would before it is shown; a command must have a handler and also
    // be enabled to pass.
    for (int id : {20711, 20731, 20751, 20762, 20780}) {
        const zolva::ui::CommandUpdate update = b.frame->router()->query(id);
        EXPECT_TRUE(update.handled && update.enabled) << id;
    }
}

TEST(Workbench, AnOpenToolThatRefusesStopsTheClose)
{
    Bench b;
    CWorkbench& bench = b.bench();
    FakeTool tool(&bench);
    // The refusal is put on the first button; one tool that says no is enough to stop the whole
    // close before the frame is destroyed.
    tool.mayClose = false;
    bench.Button(0)->openTool = &tool;
    EXPECT_FALSE(b.frame->CloseSequence());
    EXPECT_FALSE(b.frame->destroyed());
    tool.mayClose = true;
    EXPECT_TRUE(b.frame->CloseSequence());
    EXPECT_TRUE(tool.closed || b.frame->destroyed());
    // The tool is a local object that dies before the bench, so the button must not keep its
    // address.
    bench.Button(0)->openTool = nullptr;
}

// Checks reading, writing and the session file in turn. A line counts with or without its line
// end, and an empty file gives no lines at all, not one empty line.
TEST(Workbench, HistoriesGoToTheSessionFileAndLoadWhole)
{
    Bench b;
    CWorkbench& bench = b.bench();
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"two lines", "A\nB\n", {"A", "B"}},
        {"no last line end", "A\nB", {"A", "B"}},
        {"empty", "", {}},
        {"a long line", QByteArray(300, 'x') + "\nB\n", {QString(300, u'x'), "B"}},
    };
    for (const Case& c : cases) {
        const QString path = b.place.tempDir() + "/h.zex";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        // An old line is put in before each load, so a load that added to the history, or left it
        // alone for an empty file, would be noticed.
        bench.History(wb::Set) = {"old"};
        bench.LoadHistory(path, wb::Set);
        EXPECT_EQ(bench.History(wb::Set), c.lines) << c.name;
    }
    // A file that is not there empties the history, just as an empty file does; the lines of the
    // last case must not stay behind.
    bench.LoadHistory(b.place.tempDir() + "/missing.zex", wb::Set);
    EXPECT_TRUE(bench.History(wb::Set).isEmpty());
    std::string out;
    // Two lines without text count as nothing to keep, so not even their line ends are written.
    bench.History(wb::Set) = {"", ""};
    bench.WriteHistory(out, wb::Set);
    EXPECT_EQ(out, "");
    bench.History(wb::Set) = {"SET PAGE-NUM OFF"};
    bench.WriteHistory(out, wb::Set);
    EXPECT_EQ(out, "SET PAGE-NUM OFF\n");
    // The frame's end saves the session file beside ZAVIZE.INI.
    b.frame.reset();
    QFile session(b.place.windowsDir() + "/zolshell.ses");
    ASSERT_TRUE(session.open(QIODevice::ReadOnly));
    EXPECT_TRUE(session.readAll().contains("SET PAGE-NUM OFF"));
}

TEST(Workbench, ShiftClickOpensTheToolOnTheHistoryAndItsPictureShowsItOpen)
{
    Bench b;
    CWorkbench& bench = b.bench();
    FakeTool* made = nullptr;
    QStringList* given = nullptr;
    // Keeps the address of the list handed to the tool, to show below that the tool works on the
    // workbench's own history and not on a copy.
    const ToolMaker old = setToolMaker(LaunchedTool::SetTool, [&](const ToolArguments& arguments) {
        given = arguments.lines;
        made = new FakeTool(arguments.owner);
        return made;
    });
    bench.History(wb::Set) = {"SET PAGE-NUM OFF"};
    const int set = b.indexOf(wb::Set);
    // Taken before the tool opens, as the measure for two later pictures: one that must differ and
    // one that must be the same again.
    const QImage closed = bench.window()->grab(bench.ButtonRect(set)).toImage();
    QTest::mouseClick(b.viewport(), Qt::LeftButton, Qt::ShiftModifier, b.centre(set));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(bench.Button(set)->openTool, made);
    EXPECT_EQ(given, &bench.History(wb::Set));
    EXPECT_EQ(bench.History(wb::Set), QStringList({"SET PAGE-NUM OFF"}));
    EXPECT_NE(bench.window()->grab(bench.ButtonRect(set)).toImage(), closed);
    // A second click activates the open tool.
    QTest::mouseClick(b.viewport(), Qt::LeftButton, {}, b.centre(set));
    // With its tool open, a plain click raises that tool; it neither brings up the menu, though
    // there is a history, nor makes a second tool.
    EXPECT_EQ(made->activated, 1);
    // Closed: the button forgets it and shows the closed picture again.
    EXPECT_TRUE(bench.ToolClosing(made));
    EXPECT_EQ(bench.Button(set)->openTool, nullptr);
    zolva::test::settle();
    EXPECT_EQ(bench.window()->grab(bench.ButtonRect(set)).toImage(), closed);
    // The workbench has let go of the tool by now, so the test deletes it. The maker is put back
    // next, because it refers to local variables.
    delete made;
    setToolMaker(LaunchedTool::SetTool, old);
}

namespace {

// A stand-in for the Task Viewer's canvas: view kind 4, one element, the drops it receives.
class FakeTaskViewer : public CVisController {
public:
    FakeTaskViewer() : window(this, &elements, viscanvas::DrawElements)
    {
        // The picture stands at (10, 10), so the drop at (20, 20) meets it, while (250, 150) is
        // still inside the 300 by 200 window but on its background.
        elements.Add(new CLabelElement(new CVisBitmapElement(20557u, QPoint(10, 10), QSize(0, 0), SRCCOPY), QString(),
                                       QString()));
        window.resize(300, 200);
        // Put at x = 1300, past the frame's width of 1000, to keep the two windows apart on the
        // screen; the drop goes by screen position.
        window.move(1300, 100);
        window.show();
    }
    ~FakeTaskViewer() override
    {
        for (int i = 0; i < elements.GetSize(); ++i)
            delete elements.GetAt(i);
    }
    int OnDrop(int kind, void* data, unsigned, QPoint, int index) override
    {
        // The receiver owns the list it is given. The pointer takes it over, the lines are copied
        // into the record, and the list is freed on return.
        std::unique_ptr<QStringList> lines(static_cast<QStringList*>(data));
        drops.push_back({kind, *lines, index});
        return 1;
    }
    void OnClose(QWidget*) override {}

    class Window : public CVisCanvasWnd {
    public:
        using CVisCanvasWnd::CVisCanvasWnd;
        // Makes the canvas answer as a Task Viewer, so that the dragged history finds a fitting
        // target in it.
        int GetCanvasKind() const override { return wb::TaskViewerKind; }
    };
    struct DropSeen {
        int kind;
        QStringList lines;
        // The element that was hit, counted from 0 in the order in which the elements were added.
        int index;
    };
    CVisElementArray elements;
    Window window;
    std::vector<DropSeen> drops;
};

// Presses on the button, drags past the threshold and releases at the target's point.
void dragTo(const Bench& b, int index, QWidget* target, QPoint targetPoint)
{
    QWidget* from = b.viewport();
    const QPoint start = b.centre(index);
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    // While the button is held, the events keep going to the widget where the press began, so the
    // target's point is converted through screen coordinates into those of the toolbar.
    const QPoint end = from->mapFromGlobal(target->mapToGlobal(targetPoint));
    // A first short step of 12 pixels each way turns the press into a drag; the second move then
    // carries it to the target.
    QTest::mouseMove(from, start + QPoint(12, 12));
    QTest::mouseMove(from, end);
    QTest::mouseRelease(from, Qt::LeftButton, {}, end);
}

}  // namespace

TEST(Workbench, DraggingAHistoryOntoATaskViewerElementHandsOverEveryLine)
{
    Bench b;
    CWorkbench& bench = b.bench();
    FakeTaskViewer viewer;
    zolva::test::settle();
    QStringList lines;
    // Twelve lines, more than the popup shows, so a drop that passed on only the shortened text
    // would fail the comparison.
    for (int i = 1; i <= 12; ++i)
        lines.append(QStringLiteral("SET LINE %1").arg(i));
    bench.History(wb::Set) = lines;
    const int set = b.indexOf(wb::Set);
    QWidget* target = viewer.window.viewport();

    dragTo(b, set, target, QPoint(20, 20));
    ASSERT_EQ(viewer.drops.size(), 1u);
    EXPECT_EQ(viewer.drops[0].kind, wb::HistoryDropKind);
    EXPECT_EQ(viewer.drops[0].lines, lines);
    EXPECT_EQ(viewer.drops[0].index, 0);

    // On its background: a beep and no drop.
    const int beeps = wb::beepCount();
    dragTo(b, set, target, QPoint(250, 150));
    EXPECT_EQ(viewer.drops.size(), 1u);
    EXPECT_EQ(wb::beepCount(), beeps + 1);

    // An empty history, or a tool that is open, starts no drag.
    bench.History(wb::Use).clear();
    dragTo(b, b.indexOf(wb::Use), target, QPoint(20, 20));
    FakeTool tool(&bench);
    bench.Button(set)->openTool = &tool;
    dragTo(b, set, target, QPoint(20, 20));
    bench.Button(set)->openTool = nullptr;
    EXPECT_EQ(viewer.drops.size(), 1u);
}

TEST(Workbench, ClearWorkEmptiesTheToolHistoriesAfterOk)
{
    Bench b;
    CWorkbench& bench = b.bench();
    // Cancel goes first and OK second; the histories are filled anew in each pass, and they may be
    // empty only after OK.
    for (const int answer : {zolva::ui::IDCANCEL, zolva::ui::IDOK}) {
        bench.History(wb::Report) = {"TABLE FILE CAR", "END"};
        bench.History(wb::Editor) = {"-TYPE A"};
        const auto old =
            zolva::ui::setMessageBoxHandler([answer](const zolva::ui::MessageBoxRequest&) { return answer; });
        // True for both answers: the command was handled even when the user cancelled it, so the
        // result says nothing about the histories.
        EXPECT_TRUE(b.frame->router()->route(zolva::shell::cmd::ClearWork));
        zolva::ui::setMessageBoxHandler(old);
        EXPECT_EQ(bench.History(wb::Report).isEmpty(), answer == zolva::ui::IDOK) << answer;
        // The editor's history goes as well, unlike with ClearWorkbenchHistory, which spares it.
        EXPECT_EQ(bench.History(wb::Editor).isEmpty(), answer == zolva::ui::IDOK) << answer;
    }
    EXPECT_TRUE(b.frame->router()->query(zolva::shell::cmd::ClearWork).enabled);
}

TEST(Workbench, WorkSettingsOnlyDuringAWorkSession)
{
    Bench b;
    CWorkbench& bench = b.bench();
    bench.History(wb::Set) = {"SET PAGE-NUM OFF"};
    // Filled beforehand to show that a refused request leaves the caller's text alone and does not
    // blank it.
    QString settings = QStringLiteral("kept");
    // SET has a line to offer, so the refusal comes from the lack of a session and not from a lack
    // of settings.
    EXPECT_FALSE(bench.GetWorkSettings(settings));
    EXPECT_EQ(settings, QStringLiteral("kept"));
    EXPECT_FALSE(bench.FlushWorkSettings());
    // The session's application is passed on only once its file exists.
    EXPECT_TRUE(bench.GetPath().isEmpty());
}
