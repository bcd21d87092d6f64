// The Output window: its line limit, trimming, Copy with CR LF, the enable
// rules of its Edit commands and the owner's pointer on close.
#include "shell_test_app.h"

#include "shell/output_wnd.h"
#include "shell/shell_ids.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include <gtest/gtest.h>

using zolva::shell::COutputWnd;

namespace {

namespace cmd = zolva::shell::cmd;

// The tests append lines to an Output window inside a shown QMdiArea and read them back by row,
// through the list widget or from the clipboard. Commands go through the window's own handlers:
// onUpdateCommand tells whether one is enabled, onCommand carries it out. The fixture makes a
// fresh area and window for each test. The closing test builds its own, because it must hand
// Create the address of an owner's pointer.
class OutputWndTest : public testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        area.resize(600, 400);
        area.show();
        // The fixture does not delete the window: once created it is a subwindow of the area,
        // which deletes its children when it is destroyed.
        window = new COutputWnd;
        ASSERT_TRUE(window->Create(QStringLiteral("Output Window"), QRect(), &area, false));
    }

    bool enabled(int id)
    {
        zolva::ui::CommandUpdate update{id};
        // The return value tells whether the window answered for this id. Without that answer,
        // enabled would only hold its starting value.
        EXPECT_TRUE(window->onUpdateCommand(update));
        return update.enabled;
    }

    QMdiArea area;
    COutputWnd* window = nullptr;
};

TEST_F(OutputWndTest, FourHundredLinesLeaveTheLast301)
{
    for (int i = 1; i <= 400; ++i)
        window->Append(QStringLiteral("line %1").arg(i));
    ASSERT_EQ(window->lineCount(), 301);
    // Of 400 lines the last 301 stay, so the first one left is 400 - 301 + 1 = 100.
    EXPECT_EQ(window->line(0), QStringLiteral("line 100"));
    EXPECT_EQ(window->line(300), QStringLiteral("line 400"));
}

TEST_F(OutputWndTest, TheLineAfter301DropsTheFirst)
{
    // Exactly 301 lines fit without loss; the next one pushes out a single line, not a block.
    for (int i = 1; i <= 301; ++i)
        window->Append(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(window->lineCount(), 301);
    EXPECT_EQ(window->line(0), QStringLiteral("line 1"));
    window->Append(QStringLiteral("line 302"));
    EXPECT_EQ(window->lineCount(), 301);
    EXPECT_EQ(window->line(0), QStringLiteral("line 2"));
}

TEST_F(OutputWndTest, TrailingBlanksAndCtrlZGo)
{
    struct Case {
        QString appended;
        QString shown;
    };
    // Blanks, tabs and character 26 are removed from the end in any mixture, while leading blanks
    // stay. A line of nothing but blanks is still added, as an empty row.
    const Case cases[] = {
        {QStringLiteral("     "), QString()},
        {QStringLiteral("  keep leading  \t"), QStringLiteral("  keep leading")},
        {QStringLiteral("end of file") + QChar(26) + QChar(26), QStringLiteral("end of file")},
        {QStringLiteral("mixed ") + QChar(26) + QStringLiteral(" "), QStringLiteral("mixed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appended.toStdString());
        // The rows pile up in one window over the cases, so each check reads the last row.
        window->Append(c.appended);
        EXPECT_EQ(window->line(window->lineCount() - 1), c.shown);
    }
}

TEST_F(OutputWndTest, CopyPutsEachSelectedLineWithCrLfAndDeselects)
{
    for (const char* text : {"first", "second", "third", "fourth"})
        window->Append(QString::fromLatin1(text));
    EXPECT_FALSE(enabled(cmd::Copy)) << "nothing selected";
    // Row 2 is left out to show that a selection with a gap is copied in list order. It also needs
    // a list that allows several selected rows, since otherwise each selection would undo the one
    // before.
    for (int row : {0, 1, 3})
        window->list()->item(row)->setSelected(true);
    EXPECT_TRUE(enabled(cmd::Copy));
    ASSERT_TRUE(window->onCommand(cmd::Copy));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first\r\nsecond\r\nfourth\r\n"));
    EXPECT_TRUE(window->list()->selectedItems().isEmpty());
}

TEST_F(OutputWndTest, CopyAndClearAreGreyedForAnEmptyList)
{
    EXPECT_FALSE(enabled(cmd::Copy));
    EXPECT_FALSE(enabled(cmd::Clear));
    window->Append(QStringLiteral("one"));
    // Clear needs only a line in the list, whereas Copy also needs a selected one.
    EXPECT_TRUE(enabled(cmd::Clear));
    ASSERT_TRUE(window->onCommand(cmd::Clear));
    EXPECT_EQ(window->lineCount(), 0);
    EXPECT_FALSE(enabled(cmd::Clear));
}

TEST_F(OutputWndTest, AppendingDeselectsAndBringsTheNewLineIntoView)
{
    for (int i = 0; i < 100; ++i)
        window->Append(QStringLiteral("line %1").arg(i));
    window->list()->item(3)->setSelected(true);
    window->Append(QStringLiteral("last"));
    EXPECT_TRUE(window->list()->selectedItems().isEmpty());
    const QRect shown = window->list()->visualItemRect(window->list()->item(window->lineCount() - 1));
    // Touching the viewport is enough: the new row may be partly cut off, but it may not lie
    // outside.
    EXPECT_TRUE(window->list()->viewport()->rect().intersects(shown));
}

}  // namespace

// A long line after short ones is shown whole and the list scrolls sideways
// to its end: the width of every line counts, not the first one's.
TEST_F(OutputWndTest, LinesAreWholeAndTheListScrollsToTheLongest)
{
    QListWidget* list = window->list();
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    window->Append(QStringLiteral("short"));
    // This makes 6 + 300 + 4 = 310 characters, far wider than the area's 600 pixels.
    const QString longLine = QStringLiteral("TOTAL ") + QString(300, QLatin1Char('=')) + QStringLiteral(" END");
    window->Append(longLine);
    // Item views put off their layout until events are handled, so the scroll range could still be
    // the old one before this.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->line(1), longLine);
    const int needed = list->fontMetrics().horizontalAdvance(longLine);
    // The greatest scroll offset plus the visible width is the farthest point that can be reached.
    // If 2000 pixels were needed and 580 visible, the maximum would have to be at least 1420.
    EXPECT_GE(list->horizontalScrollBar()->maximum() + list->viewport()->width(), needed)
        << "the scroll range reaches the end of the longest line";
    // The item itself is drawn as wide as its text.
    EXPECT_GE(list->visualItemRect(list->item(1)).width(), needed);
}

// A line that comes while the window is behind another child is told once,
// until the window has been seen again.
TEST_F(OutputWndTest, LinesArrivingBehindAnotherWindowAreTold)
{
    int told = 0;
    QObject::connect(window, &COutputWnd::unseenOutput, [&] { ++told; });
    area.setActiveSubWindow(window);
    window->Append(QStringLiteral("seen"));
    EXPECT_EQ(told, 0);

    QMdiSubWindow* other = area.addSubWindow(new QWidget);
    other->show();
    area.setActiveSubWindow(other);
    window->Append(QStringLiteral("behind 1"));
    window->Append(QStringLiteral("behind 2"));
    // The second line behind the other window adds no notice, as the first has not been followed
    // by a look at the window.
    EXPECT_EQ(told, 1);
    // Activating the window counts as seeing it, so the next line that arrives behind the other
    // one is told again.
    area.setActiveSubWindow(window);
    area.setActiveSubWindow(other);
    window->Append(QStringLiteral("behind again"));
    EXPECT_EQ(told, 2);
    // Minimising does not count as seeing the window, so the notice for "behind again" still
    // stands and no third one follows.
    window->showMinimized();
    area.setActiveSubWindow(other);
    window->Append(QStringLiteral("minimised"));
    EXPECT_EQ(told, 2) << "not seen since the last notice";
}

TEST(OutputWndCloseTest, ClosingClearsTheOwnersPointerAtOnce)
{
    testApp();
    QMdiArea area;
    area.show();
    COutputWnd* owner = nullptr;
    auto* window = new COutputWnd;
    ASSERT_TRUE(window->Create(QStringLiteral("Output Window"), QRect(), &area, false, &owner));
    // The owner is set only after Create, which already holds its address, so close can write null
    // through that address.
    owner = window;
    ASSERT_TRUE(window->close());
    EXPECT_EQ(owner, nullptr) << "cleared before the window is deleted";
    // Closing only schedules the deletion. No event loop runs here, so the deferred delete is sent
    // by hand before the area's list is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}
