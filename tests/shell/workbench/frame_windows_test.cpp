// The main frame's windows as a user moves between them: closing the active window hands the
// activation to the one used before it, the Window menu brings a minimised window back, the
// Output window opens at a readable size, and a saved place is fitted into the workspace once
// the frame is on the screen.
#include "shell_test_app.h"

#include "shell/output_wnd.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_ids.h"
#include "shell/shell_settings.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using zolva::workbench::CShellFrame;

using zolva::shell::COutputWnd;

namespace {

// Gives each test a frame that is already on the screen, since activation and window sizes depend
// on it being shown. The application has to exist before the frame, as Qt allows no widget without
// one.
class FrameWindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        frame = std::make_unique<CShellFrame>(&testApp());
        frame->resize(1000, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override { frame.reset(); }

    // Each new child is also made the active one, so the order of making is at first the order of
    // use. The area owns the child, and the child owns its label.
    QMdiSubWindow* addChild(const QString& title)
    {
        QMdiSubWindow* child = frame->mdiArea()->addSubWindow(new QLabel(title));
        // A closed child is destroyed, not just hidden; the tests that keep a pointer past a close
        // need a QPointer.
        child->setAttribute(Qt::WA_DeleteOnClose);
        child->setWindowTitle(title);
        child->resize(300, 200);
        child->show();
        frame->mdiArea()->setActiveSubWindow(child);
        QCoreApplication::processEvents();
        return child;
    }
    // An empty text stands for no active window, so a comparison fails plainly instead of
    // dereferencing null.
    QString activeTitle() const
    {
        QMdiSubWindow* active = frame->mdiArea()->activeSubWindow();
        return active != nullptr ? active->windowTitle() : QString();
    }
    // Matches the text with its mnemonic sign, as the action stores it, and answers null when the
    // menu bar has no such entry.
    QMenu* windowMenu() const
    {
        for (QAction* action : frame->menuBar()->actions())
            if (action->text() == QStringLiteral("&Window"))
                return action->menu();
        return nullptr;
    }

    // Declared before the frame so that it outlives it.
    ShellTestPlace place;
    std::unique_ptr<CShellFrame> frame;
};

TEST_F(FrameWindowsTest, ClosingTheActiveWindowActivatesTheOneUsedBeforeIt)
{
    struct Case {
        const char* name;
        QStringList used;  // activated in this order after the four are made
        QString closed;    // the active one closes (the last used)
        QString next;
    };
    // The four are made as manager, viewer, editor, report. In the second row, editor, manager and
    // report are then used, so closing report must lead to manager; going by the order of making
    // would give editor.
    const Case cases[] = {
        {"the one made first is not preferred", {"viewer", "report"}, "report", "viewer"},
        {"the last used, not the last made", {"editor", "manager", "report"}, "report", "manager"},
        {"a chain of closes goes back in order of use", {"manager", "viewer", "editor"}, "editor", "viewer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointers turn null when a child is destroyed, which the clearing at the end of the
        // case relies on.
        std::map<QString, QPointer<QMdiSubWindow>> children;
        for (const char* title : {"manager", "viewer", "editor", "report"})
            children[QString::fromLatin1(title)] = addChild(QString::fromLatin1(title));
        for (const QString& title : c.used) {
            frame->mdiArea()->setActiveSubWindow(children[title]);
            QCoreApplication::processEvents();
        }
        // Without this the close below would not be that of the active window, and the result
        // would say nothing about the order of use.
        ASSERT_EQ(activeTitle(), c.closed);
        children[c.closed]->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(activeTitle(), c.next);
        // The closed child's pointer may be null by now, and deleting null does nothing. The
        // others are removed so the next case starts with an empty workspace.
        for (auto& [title, child] : children)
            delete child.data();
        QCoreApplication::processEvents();
    }
}

TEST_F(FrameWindowsTest, AMinimisedWindowChosenInTheWindowMenuComesBack)
{
    QMdiSubWindow* manager = addChild(QStringLiteral("Application Manager"));
    // Takes the activation away from the manager, so choosing it in the menu has to bring that
    // back too.
    addChild(QStringLiteral("Session"));
    manager->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(manager->isMinimized());
    QMenu* menu = windowMenu();
    ASSERT_NE(menu, nullptr);
    // Sent by hand because the menu is never opened here; the entries are looked up only after it.
    emit menu->aboutToShow();
    QAction* item = nullptr;
    // The blank before the title means that something must precede it in the entry, so the match
    // is on the end of the text.
    for (QAction* action : menu->actions())
        if (action->text().endsWith(QStringLiteral(" Application Manager")))
            item = action;
    ASSERT_NE(item, nullptr);
    item->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager->isMinimized());
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), manager);
}

TEST_F(FrameWindowsTest, TheOutputWindowOpensAtAReadableSize)
{
    frame->router()->route(zolva::shell::cmd::OutputWindow);
    QCoreApplication::processEvents();
    QMdiSubWindow* output = frame->mdiArea()->activeSubWindow();
    // The cast also gives null when no window is active, so this covers both a missing window and
    // one of another kind.
    ASSERT_NE(qobject_cast<COutputWnd*>(output), nullptr);
    const QRect work = frame->mdiArea()->viewport()->rect();
    // The wanted width is 480, or the whole workspace where that is narrower: a workspace of 400
    // would ask for 400. The height follows the same rule with 240.
    EXPECT_GE(output->width(), std::min(work.width(), 480));
    EXPECT_GE(output->height(), std::min(work.height(), 240));
    EXPECT_TRUE(work.contains(output->geometry())) << "wholly in the workspace";
}

// A child whose saved place lies half outside a workspace of the frame's size.
class SavedChild : public CSavedPosMDIChild {
public:
    explicit SavedChild(QRect saved) : saved_(saved) {}
    // Hands out the rectangle given to the constructor, with 1 as the result, so the test decides
    // the saved place and no stored settings are involved.
    int RestorePlacement(QRect& rect) override
    {
        rect = saved_;
        return 1;
    }

private:
    QRect saved_;
};

TEST(SavedPlacesTest, ASavedPlaceIsFittedIntoTheWorkspaceOnceTheFrameIsOnTheScreen)
{
    testApp();
    struct Case {
        const char* name;
        QRect saved;
    };
    // Against an area of 800 by 600, the first reaches x 1100, the second starts at negative
    // coordinates, and the third cannot fit by moving alone and has to shrink.
    const Case cases[] = {
        {"half off the right", QRect(700, 100, 400, 300)},
        {"above and left of it", QRect(-200, -150, 300, 200)},
        {"larger than the workspace", QRect(0, 0, 2000, 1500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMdiArea area;
        area.resize(800, 600);
        // Belongs to the area after Create, and goes with it at the end of the pass.
        auto* child = new SavedChild(c.saved);
        // Made while the frame is not yet shown, as the windows a start restores.
        ASSERT_TRUE(child->Create(QStringLiteral("viewer"), QRect(), &area));
        // Before the area is shown the saved place is taken exactly as it is, even where it lies
        // outside.
        EXPECT_EQ(child->geometry(), c.saved);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        QCoreApplication::processEvents();
        // The whole rectangle must lie inside the viewport, so a place that merely overlaps it
        // fails.
        EXPECT_TRUE(area.viewport()->rect().contains(child->geometry()))
            << child->geometry().x() << "," << child->geometry().y() << " " << child->geometry().width() << "x"
            << child->geometry().height();
    }
    // A child the program placed meanwhile keeps its place.
    QMdiArea area;
    area.resize(800, 600);
    auto* child = new SavedChild(QRect(700, 100, 400, 300));
    ASSERT_TRUE(child->Create(QStringLiteral("viewer"), QRect(), &area));
    // Set between Create and the first show, which is when a fitting of the saved place is still
    // to come.
    child->setGeometry(QRect(10, 10, 200, 100));
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // Exact equality: the rectangle is neither moved nor replaced by the saved one when the area
    // appears.
    EXPECT_EQ(child->geometry(), QRect(10, 10, 200, 100));
}

}  // namespace
