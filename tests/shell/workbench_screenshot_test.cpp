// Grabs the workbench toolbar to PNG files, to look at: docked at the top and on the left in
// the main frame, and its history popup. They go to $ZOLVA_SHOTS, else to a folder
// "zolva-shots" in the system's temporary directory; nothing here is kept in the tree.
#include "shell_test_app.h"

#include "shell/info_window.h"
#include "shell/shell_frame.h"
#include "shell/workbench.h"
#include "shell/workbench_wnd.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

QString shotsDir()
{
    const QByteArray set = qgetenv("ZOLVA_SHOTS");
    const QString dir = set.isEmpty() ? QDir::tempPath() + "/zolva-shots" : QString::fromLocal8Bit(set);
    QDir().mkpath(dir);
    return dir;
}

TEST(WorkbenchScreenshotTest, GrabsTheToolbarDockedBothWaysAndItsPopup)
{
    for (const bool horizontal : {true, false}) {
        ShellTestPlace place;
        testApp();
        {
            QFile ini(place.iniPath());
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(horizontal ? "[Shell]\nHmenu=1\nMaintain=1\nBrowser=1\n" : "[Shell]\nHmenu=0\n");
        }
        std::optional<CShellServices> services;
        if (shellServices() == nullptr)
            services.emplace();
        CShellFrame frame(&testApp());
        frame.resize(900, 650);
        frame.show();
        QTest::qWait(100);
        const QString name = horizontal ? "workbench-top.png" : "workbench-left.png";
        EXPECT_TRUE(frame.grab().save(shotsDir() + '/' + name));
        if (!horizontal)
            continue;
        CWorkbench& bench = *frame.workbench();
        bench.History(workbench::Set) = {"SET PAGE-NUM OFF", "SET LINES 60"};
        int set = -1;
        ASSERT_TRUE(bench.FindButton(workbench::Set, set));
        QTimer::singleShot(100, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* info = qobject_cast<CInfoWin*>(widget); info != nullptr && info->isVisible()) {
                    EXPECT_TRUE(info->grab().save(shotsDir() + "/workbench-history.png"));
                    QTest::mouseRelease(info, Qt::RightButton);
                }
            }
        });
        QTest::mousePress(bench.window()->viewport(), Qt::RightButton, {}, bench.ButtonRect(set).center());
    }
}

}  // namespace
