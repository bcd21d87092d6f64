// Command routing: the order of the chain, the update states asked before a
// menu shows, and actions that route when triggered.
#include "platform/ui/command.h"

#include "test_app.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zolva::ui {
namespace {

using Log = std::vector<std::string>;

// A target that records what it is asked and handles or answers the ids it is given.
struct Recorder : CommandTarget {
    // Starts each log entry: "child:5" is command 5 offered to the child, "child?10" is its state
    // asked for.
    std::string name;
    // Borrowed from the fixture and used without a null check, so it must be set before anything
    // is routed here.
    Log* log = nullptr;
    std::vector<int> handles;
    std::map<int, CommandUpdate> answers;

    bool onCommand(int id) override
    {
        // Logged before the decision, so a refused offer shows in the log too and the whole path
        // can be compared.
        log->push_back(name + ":" + std::to_string(id));
        return std::find(handles.begin(), handles.end(), id) != handles.end();
    }
    bool onUpdateCommand(CommandUpdate& update) override
    {
        log->push_back(name + "?" + std::to_string(update.id));
        const auto found = answers.find(update.id);
        // With no stored answer the update is left untouched, and false passes the question on to
        // the next target.
        if (found == answers.end())
            return false;
        // The stored answer overwrites the whole update, its id included, so the id that was asked
        // for is kept and put back.
        const int id = update.id;
        update = found->second;
        update.id = id;
        return true;
    }
};

// Widget and target in one object: the router is given only the MDI area, so it has to reach these
// targets through the area's windows.
class ChildWidget : public QWidget, public Recorder {};
class ChildFrame : public QMdiSubWindow, public Recorder {};
class Frame : public QMainWindow, public Recorder {};

// The chain under test, with every target writing to one log. Bases are constructed before
// members, and the frame member is a widget, which Qt allows only once the application object
// exists; so the application has to come from the base, as SetUp runs too late for that.
class CommandRouting : public ::testing::Test, private testing::WithApp {
protected:
    void SetUp() override
    {
        testing::testApp();
        frame.name = "frame";
        frame.log = &log;
        app.name = "app";
        app.log = &log;
        // Owned by the frame as its child; the fixture keeps a plain pointer and must not delete
        // it.
        area = new QMdiArea(&frame);
        frame.setCentralWidget(area);
        frame.resize(640, 480);
        frame.show();
        router = std::make_unique<CommandRouter>(&frame, area, &app);
    }

    // An MDI child whose widget and frame both take commands.
    std::pair<ChildFrame*, ChildWidget*> addChild(const std::string& tag)
    {
        // The widget goes to the child frame and the child frame to the area, so deleting the
        // child frame removes both, and the test deletes neither at its end.
        auto* sub = new ChildFrame;
        sub->name = tag + "-frame";
        sub->log = &log;
        auto* widget = new ChildWidget;
        widget->name = tag;
        widget->log = &log;
        sub->setWidget(widget);
        area->addSubWindow(sub);
        sub->show();
        // Makes the newest child the active one, whatever was active before; a test that wants an
        // earlier child has to activate it again.
        area->setActiveSubWindow(sub);
        return {sub, widget};
    }

    // Declared ahead of the targets that point to it, so it is destroyed after them.
    Log log;
    Frame frame;
    Recorder app;
    QMdiArea* area = nullptr;
    // Declared last and so destroyed first, while the frame, area and application it was given
    // still exist.
    std::unique_ptr<CommandRouter> router;
};

TEST_F(CommandRouting, OffersTheCommandDownTheChainUntilOneHandlesIt)
{
    struct Case {
        const char* name;
        bool withChild;
        std::vector<int> childHandles, childFrameHandles, frameHandles, appHandles;
        bool handled;
        Log expected;
    };
    // From row to row the first handler moves one place down the chain, and the log grows by one
    // entry. The "nobody" row has the same log as the row before it and differs only in the
    // result, false.
    const std::vector<Case> cases = {
        {"child widget first", true, {5}, {5}, {5}, {5}, true, {"child:5"}},
        {"child frame next", true, {}, {5}, {5}, {5}, true, {"child:5", "child-frame:5"}},
        {"then the frame", true, {}, {}, {5}, {5}, true, {"child:5", "child-frame:5", "frame:5"}},
        {"then the application", true, {}, {}, {}, {5}, true, {"child:5", "child-frame:5", "frame:5", "app:5"}},
        {"nobody", true, {}, {}, {}, {}, false, {"child:5", "child-frame:5", "frame:5", "app:5"}},
        {"no child: frame first", false, {}, {}, {}, {5}, true, {"frame:5", "app:5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // subWindowList returns a list of its own, so deleting the windows does not disturb the
        // loop. Without this, the child of the case before would still be in the chain.
        for (QMdiSubWindow* sub : area->subWindowList())
            delete sub;
        log.clear();
        frame.handles = c.frameHandles;
        app.handles = c.appHandles;
        if (c.withChild) {
            auto [sub, widget] = addChild("child");
            widget->handles = c.childHandles;
            sub->handles = c.childFrameHandles;
        }
        EXPECT_EQ(router->route(5), c.handled);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(CommandRouting, GoesToTheActiveChildOnly)
{
    auto first = addChild("first");
    auto second = addChild("second");
    first.second->handles = {7};
    second.second->handles = {7};
    // The second child became active when it was added. Both handle 7, so only the log tells which
    // one was asked.
    area->setActiveSubWindow(first.first);
    log.clear();
    EXPECT_TRUE(router->route(7));
    EXPECT_EQ(log, (Log{"first:7"}));
}

// A child whose handler closes its own MDI child frame at once.
class ClosingChild : public QWidget, public Recorder {
public:
    QMdiSubWindow* frame = nullptr;
    bool onCommand(int id) override
    {
        // Must come before the delete, because it reads this object's name, log and handles.
        Recorder::onCommand(id);
        // The widget belongs to the frame, so this object is gone after this line and no member
        // may be touched; the return value is a constant for that reason.
        delete frame;  // takes this widget with it
        return false;
    }
};

TEST_F(CommandRouting, SkipsATargetThatAnEarlierHandlerDeleted)
{
    auto* sub = new ChildFrame;
    sub->name = "child-frame";
    sub->log = &log;
    // The child frame would handle 8 if it were still there. Its absence from the log, with the
    // main frame answering instead, shows that the router noticed the deletion in the middle of
    // the route.
    sub->handles = {8};
    auto* widget = new ClosingChild;
    widget->name = "child";
    widget->log = &log;
    widget->frame = sub;
    sub->setWidget(widget);
    area->addSubWindow(sub);
    sub->show();
    area->setActiveSubWindow(sub);
    frame.handles = {8};
    log.clear();
    EXPECT_TRUE(router->route(8));
    EXPECT_EQ(log, (Log{"child:8", "frame:8"}));
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

TEST_F(CommandRouting, AsksATargetThatIsAlsoTheFrameOnce)
{
    // The same object stands as frame and as application. Nobody handles 9, so the route runs to
    // its end, and a second visit would show as a second entry.
    router = std::make_unique<CommandRouter>(&frame, area, &frame);
    EXPECT_FALSE(router->route(9));
    EXPECT_EQ(log, (Log{"frame:9"}));
}

TEST_F(CommandRouting, QueryTakesTheFirstAnswerAndSaysWhenNobodyAnswered)
{
    auto [sub, widget] = addChild("child");
    // After the id come enabled and checked, as the expectations below read them, and the text is
    // last.
    frame.answers[10] = CommandUpdate{10, false, true, false, QStringLiteral("Frame says")};
    widget->answers[11] = CommandUpdate{11, false};
    log.clear();

    const CommandUpdate fromFrame = router->query(10);
    EXPECT_TRUE(fromFrame.handled);
    EXPECT_FALSE(fromFrame.enabled);
    EXPECT_TRUE(fromFrame.checked);
    EXPECT_EQ(fromFrame.text.value_or(QString()), QStringLiteral("Frame says"));
    EXPECT_EQ(log, (Log{"child?10", "child-frame?10", "frame?10"}));

    log.clear();
    const CommandUpdate fromChild = router->query(11);
    EXPECT_TRUE(fromChild.handled);
    EXPECT_FALSE(fromChild.enabled);
    EXPECT_EQ(log, (Log{"child?11"}));

    // With no answer the result still reads as enabled and unchecked, so a caller has to look at
    // handled before it applies the state.
    const CommandUpdate none = router->query(12);
    EXPECT_FALSE(none.handled);
    EXPECT_TRUE(none.enabled);
    EXPECT_FALSE(none.checked);
    EXPECT_FALSE(none.text.has_value());
}

TEST_F(CommandRouting, MenuAsksForEveryItemBeforeItShows)
{
    auto [sub, widget] = addChild("child");
    widget->answers[20506] = CommandUpdate{20506, false};     // Copy greyed by the child
    frame.answers[20816] = CommandUpdate{20816, true, true};  // a checked item
    frame.answers[20489] = CommandUpdate{20489, true, false, false, QStringLiteral("R&un now")};

    QMenu menu;
    QAction* copy = commandAction(20506, QStringLiteral("&Copy"), &menu);
    menu.addAction(copy);
    menu.addSeparator();
    QAction* output = commandAction(20816, QStringLiteral("O&utput Window"), &menu);
    menu.addAction(output);
    QAction* run = commandAction(20489, QStringLiteral("R&un"), &menu);
    menu.addAction(run);
    QAction* plain = menu.addAction(QStringLiteral("no id"));
    QAction* unanswered = commandAction(30000, QStringLiteral("Other"), &menu);
    menu.addAction(unanswered);
    // Disabled by hand, because an unanswered query reads as enabled: applying it without looking
    // at handled would switch this item on.
    unanswered->setEnabled(false);
    QMenu* popup = menu.addMenu(QStringLiteral("&More"));
    QAction* inner = commandAction(20506, QStringLiteral("&Copy"), popup);
    popup->addAction(inner);
    router->attachMenu(&menu);

    // Items added after attaching are asked too.
    QAction* late = commandAction(20506, QStringLiteral("Late copy"), &menu);
    menu.addAction(late);

    menu.popup(frame.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(late->isEnabled());
    // The action was not made checkable here. Qt reports a checked state only for a checkable
    // action, so the update has to set both.
    EXPECT_TRUE(output->isCheckable());
    EXPECT_TRUE(output->isChecked());
    EXPECT_TRUE(run->isEnabled());
    EXPECT_EQ(run->text(), QStringLiteral("R&un now"));
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_FALSE(unanswered->isEnabled()) << "an unanswered item keeps its state";
    menu.hide();

    // Only the outer menu was attached; its submenu must ask for its own items when it opens.
    popup->popup(frame.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    EXPECT_FALSE(inner->isEnabled());
    popup->hide();

    // The state follows the chain: with the child gone, nobody greys Copy,
    // so the item stays as it was; with the frame answering, it changes.
    delete sub;
    frame.answers[20506] = CommandUpdate{20506, true};
    menu.popup(frame.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_TRUE(copy->isEnabled());
    menu.hide();
}

TEST_F(CommandRouting, ChoosingAMenuItemRoutesItsCommandOnce)
{
    frame.handles = {20570};
    QMenu menu;
    QAction* tile = commandAction(20570, QStringLiteral("&Tile"), &menu);
    menu.addAction(tile);
    router->attachMenu(&menu);
    router->attachMenu(&menu);  // twice: still one route per choice
    menu.popup(frame.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // Showing the menu has already logged an update question for the item, so the log is cleared
    // to leave only the choice.
    log.clear();
    // The item's place is known once the menu is laid out, hence the click after the wait.
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(tile).center());
    EXPECT_EQ(log, (Log{"frame:20570"}));
}

TEST_F(CommandRouting, ToolBarActionsRouteAndUpdateOnRequest)
{
    app.handles = {20862};
    QToolBar bar;
    QAction* brk = bar.addAction(QStringLiteral("Break"));
    setCommandId(brk, 20862);
    router->attachAction(brk);
    // Attached twice on purpose: one trigger must still give one route, here refused by the frame
    // and handled by the application.
    router->attachAction(brk);
    log.clear();
    brk->trigger();
    EXPECT_EQ(log, (Log{"frame:20862", "app:20862"}));

    frame.answers[20862] = CommandUpdate{20862, false};
    QAction* actions[] = {brk};
    // A tool bar has no moment of opening at which to ask, so the new answer reaches the button
    // through this call.
    router->updateActions(actions);
    EXPECT_FALSE(brk->isEnabled());
}

TEST(CommandIds, ActionsCarryTheirId)
{
    testing::testApp();
    QObject owner;
    QAction* action = commandAction(17005, QStringLiteral("Help"), &owner);
    EXPECT_EQ(commandIdOf(action), 17005);
    EXPECT_EQ(action->parent(), &owner);
    QAction plain(QStringLiteral("x"));
    EXPECT_EQ(commandIdOf(&plain), 0);
    // Null and an action without an id both give 0, so 0 cannot serve as a command's id.
    EXPECT_EQ(commandIdOf(nullptr), 0);
}

}  // namespace
}  // namespace zolva::ui
