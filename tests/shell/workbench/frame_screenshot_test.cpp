// Grabs the main frame with its menus, status bar and Output window, checks that the Output window
// drew its lines, and keeps the picture in $ZOLVA_SHOTS when set, to look at how the workbench appears.
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"
#include "shell_test_app.h"

#include "shell/output_wnd.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_ids.h"

#include "platform/ui/posted.h"

#include <QMdiArea>
#include <QPixmap>

#include <gtest/gtest.h>

using zolva::workbench::CShellFrame;

namespace {

TEST(FrameScreenshotTest, GrabsTheMainFrame)
{
    ShellTestPlace place;
    testApp();
    CShellFrame frame(&testApp());
    frame.resize(900, 600);
    frame.show();
    for (const char* line : {"OUTPUT SHOW NORMAL", "SHELL STATBAR Report SALES: 432 records read, 6 lines",
                             "OUTPUT WRITE  PAGE     1", "OUTPUT WRITE ", "OUTPUT WRITE  REGION      REVENUE",
                             "OUTPUT WRITE  ------      -------", "OUTPUT WRITE  EAST      12,345.00",
                             "OUTPUT WRITE  NORTH      9,876.50", "OUTPUT WRITE  WEST       8,100.25"})
        zolva::ui::postMessage(&frame, zolva::shell::WM_SHELLCOMMAND, 0, 0, QString::fromLatin1(line));
    zolva::ui::postMessage(&frame, zolva::shell::WM_ENGINESTATE, 0);
    waitFor([&] { return frame.outputWindow() != nullptr && frame.outputWindow()->lineCount() == 7; });
    ASSERT_NE(frame.outputWindow(), nullptr);
    frame.outputWindow()->resize(560, 300);
    frame.outputWindow()->move(20, 20);
    zolva::test::settle();  // the moved window painted

    const QPixmap picture = frame.grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), frame.size());
    // Seven lines of text in the Output window: a few hundred pixels of ink at least.
    EXPECT_GT(zolva::test::drawnPixels(frame.outputWindow()->grab().toImage()), 300);
    EXPECT_TRUE(zolva::test::saveShot(picture, QStringLiteral("zolshell-frame.png")));
}

}  // namespace
