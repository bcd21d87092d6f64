// The docking frame: bars laid out round the MDI client, slots and their limit.
#include "platform/ui/docking_frame.h"

#include "test_app.h"

#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zolva::ui {
namespace {

class DockingFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::testApp();
        frame = std::make_unique<CDockFrame>();
        frame->resize(640, 480);
        ASSERT_TRUE(frame->CreateMDIClient());
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    // A bar of its own size, owned by the test as bars are by their owners.
    QWidget* bar(int width, int height)
    {
        bars.push_back(std::make_unique<QWidget>());
        bars.back()->resize(width, height);
        return bars.back().get();
    }
    QRect area() const { return frame->dockArea()->rect(); }

    std::unique_ptr<CDockFrame> frame;
    // Docked bars are children of the frame's area: they go before the frame.
    std::vector<std::unique_ptr<QWidget>> bars;
};

TEST_F(DockingFrameTest, BarsAreLaidOutRoundTheMdiClientTopAndBottomFirst)
{
    // Docked left first, then top, bottom and right: the top and bottom bars
    // still span the whole width, the side bars the height between them.
    QWidget* left = bar(50, 10);
    QWidget* top = bar(10, 30);
    QWidget* bottom = bar(10, 20);
    QWidget* right = bar(40, 10);
    ASSERT_TRUE(frame->DockBar(DOCK_LEFT, left));
    ASSERT_TRUE(frame->DockBar(DOCK_TOP, top));
    ASSERT_TRUE(frame->DockBar(DOCK_BOTTOM, bottom));
    ASSERT_TRUE(frame->DockBar(DOCK_RIGHT, right));
    const QRect a = area();
    EXPECT_EQ(top->geometry(), QRect(0, 0, a.width(), 30));
    EXPECT_EQ(bottom->geometry(), QRect(0, a.height() - 20, a.width(), 20));
    EXPECT_EQ(left->geometry(), QRect(0, 30, 50, a.height() - 50));
    EXPECT_EQ(right->geometry(), QRect(a.width() - 40, 30, 40, a.height() - 50));
    const QRect client(50, 30, a.width() - 90, a.height() - 50);
    EXPECT_EQ(frame->clientRect(), client);
    EXPECT_EQ(frame->mdiClient()->geometry(), client);
    EXPECT_EQ(frame->GetInnerClientRect(), QRect(0, 0, client.width() - 2, client.height() - 2));
    for (QWidget* b : {left, top, bottom, right})
        EXPECT_TRUE(b->isVisible());

    // The layout follows the frame's size, and the client keeps to its place.
    frame->resize(800, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(top->width(), area().width());
    EXPECT_EQ(frame->mdiClient()->geometry(), QRect(50, 30, area().width() - 90, area().height() - 50));
    frame->mdiClient()->setGeometry(0, 0, 10, 10);
    EXPECT_EQ(frame->mdiClient()->geometry(), frame->clientRect());
}

// A bar never sized by its owner (a new widget is 640 by 480 until shown) docks at the size its
// contents ask for, so it does not take the frame's area.
TEST_F(DockingFrameTest, ABarThatChoseNoSizeDocksAtItsSizeHint)
{
    class Asking : public QWidget {
    public:
        QSize sizeHint() const override { return {120, 24}; }
    };
    auto owned = std::make_unique<Asking>();
    Asking* top = owned.get();
    ASSERT_TRUE(frame->DockBar(DOCK_TOP, top));
    EXPECT_EQ(top->geometry(), QRect(0, 0, area().width(), 24));
    EXPECT_EQ(frame->clientRect(), QRect(0, 24, area().width(), area().height() - 24));
    bars.push_back(std::move(owned));
}

TEST_F(DockingFrameTest, BarsOnOneSideStackInDockingOrder)
{
    QWidget* first = bar(10, 25);
    QWidget* second = bar(10, 15);
    frame->DockBar(DOCK_BOTTOM, first);
    frame->DockBar(DOCK_BOTTOM, second);
    EXPECT_EQ(first->y(), area().height() - 25);
    EXPECT_EQ(second->y(), area().height() - 40);
    EXPECT_EQ(frame->clientRect().height(), area().height() - 40);
}

TEST_F(DockingFrameTest, ADockedBarKeepsItsFirstSideAndSlot)
{
    QWidget* b = bar(10, 30);
    ASSERT_TRUE(frame->DockBar(DOCK_TOP, b));
    b->hide();
    ASSERT_TRUE(frame->DockBar(DOCK_LEFT, b));
    EXPECT_EQ(frame->sideOf(b), DOCK_TOP);
    EXPECT_EQ(frame->dockedCount(), 1);
    EXPECT_TRUE(b->isVisible()) << "shown again";
}

TEST_F(DockingFrameTest, AnEleventhBarIsRefusedAndChangesNothing)
{
    for (int i = 0; i < CDockFrame::kDockSlots; ++i)
        ASSERT_TRUE(frame->DockBar(DOCK_TOP, bar(10, 5)));
    const QRect before = frame->clientRect();
    QWidget* extra = bar(10, 5);
    EXPECT_FALSE(frame->DockBar(DOCK_TOP, extra));
    EXPECT_EQ(frame->sideOf(extra), DOCK_FREE);
    EXPECT_EQ(frame->clientRect(), before);
    EXPECT_EQ(before.top(), 50);
}

TEST_F(DockingFrameTest, UndockingHidesTheBarAndFreesItsSlot)
{
    QWidget* top = bar(10, 30);
    QWidget* left = bar(50, 10);
    frame->DockBar(DOCK_TOP, top);
    frame->DockBar(DOCK_LEFT, left);
    frame->UndockBar(top);
    EXPECT_FALSE(top->isVisible());
    EXPECT_EQ(frame->sideOf(top), DOCK_FREE);
    EXPECT_EQ(left->geometry(), QRect(0, 0, 50, area().height()));
    EXPECT_EQ(frame->clientRect(), QRect(50, 0, area().width() - 50, area().height()));

    // A bar that was never docked is hidden, and the rest laid out again.
    QWidget* stray = bar(10, 10);
    stray->show();
    frame->UndockBar(stray);
    EXPECT_FALSE(stray->isVisible());
    EXPECT_EQ(frame->dockedCount(), 1);
}

TEST_F(DockingFrameTest, ABarDeletedByItsOwnerFreesItsSlot)
{
    auto owned = std::make_unique<QWidget>();
    owned->resize(10, 30);
    frame->DockBar(DOCK_TOP, owned.get());
    EXPECT_EQ(frame->clientRect().top(), 30);
    owned.reset();
    frame->RecalcLayout();
    EXPECT_EQ(frame->dockedCount(), 0);
    EXPECT_EQ(frame->clientRect(), area());
}

TEST_F(DockingFrameTest, TheMdiClientHoldsChildWindows)
{
    auto* child = frame->mdiClient()->addSubWindow(new QWidget);
    child->show();
    EXPECT_EQ(frame->mdiClient()->subWindowList().size(), 1);
    EXPECT_EQ(frame->mdiClient()->objectName(), QString::number(0xFEFF));
    EXPECT_EQ(frame->mdiClient()->frame(), frame.get());
}

}  // namespace
}  // namespace zolva::ui
