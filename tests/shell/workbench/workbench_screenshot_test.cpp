// Grabs the workbench toolbar docked at the top and on the left in the main frame, its history
// popup, its button menu, the Save Work dialog and the Save Session question, and checks that each
// drew something. The pictures go to $ZOLVA_SHOTS when it is set, to look at.
#include "tests/support/qt_settle.h"
#include "shell_test_app.h"
#include "tests/support/shots.h"

#include "shell/common_dialogs.h"
#include "shell/info_window.h"
#include "shell/save_work_dialog.h"
#include "shell/shell_ids.h"
#include "shell/workbench/shell_frame.h"
#include "shell/workbench/workbench.h"
#include "shell/workbench/workbench_wnd.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QFile>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace wb = zolva::workbench;
using zolva::workbench::CShellFrame;
using zolva::workbench::CWorkbench;

namespace toolkind = zolva::shell::toolkind;
using zolva::shell::CSaveSessionDlg;
using zolva::shell::CSaveWorkDlg;
using zolva::shell::CShellServices;
using zolva::shell::shellServices;

namespace {

// Keeps the picture where asked and checks that the window drew more than its background.
void look(const QPixmap& picture, const QString& name)
{
    EXPECT_FALSE(picture.isNull()) << name.toStdString();
    EXPECT_GT(zolva::test::drawnPixels(picture.toImage()), 50) << name.toStdString();
    EXPECT_TRUE(zolva::test::saveShot(picture, name));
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
        zolva::test::settle();
        const QString name = horizontal ? "workbench-top.png" : "workbench-left.png";
        look(frame.grab(), name);
        if (!horizontal)
            continue;
        CWorkbench& bench = *frame.workbench();
        bench.History(wb::Set) = {"SET PAGE-NUM OFF", "SET LINES 60"};
        int set = -1;
        ASSERT_TRUE(bench.FindButton(wb::Set, set));
        bool shot = false;
        QTimer::singleShot(100, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                look(menu->grab(), QStringLiteral("workbench-history.png"));
                menu->close();
            }
            shot = true;
        });
        QTest::mousePress(bench.window()->viewport(), Qt::RightButton, {}, bench.ButtonRect(set).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return shot; }));

        // A plain click on a button with a history: its menu.
        QTimer::singleShot(100, [] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                look(menu->grab(), QStringLiteral("workbench-menu.png"));
                menu->close();
            }
        });
        QTest::mouseClick(bench.window()->viewport(), Qt::LeftButton, {}, bench.ButtonRect(set).center());

        // Save work as: dialog 25700.
        bench.History(wb::Report) = {"TABLE FILE SALES", "SUM UNITS", "END"};
        QTimer::singleShot(100, [] {
            if (auto* dialog = qobject_cast<CSaveWorkDlg*>(QApplication::activeModalWidget())) {
                look(dialog->grab(), QStringLiteral("workbench-savework.png"));
                dialog->reject();
            }
        });
        frame.onCommand(zolva::shell::cmd::SaveWork);

        // The save question of a report not saved anywhere: dialog 100.
        QTimer::singleShot(100, [] {
            if (auto* dialog = qobject_cast<CSaveSessionDlg*>(QApplication::activeModalWidget())) {
                look(dialog->grab(), QStringLiteral("workbench-savesession.png"));
                dialog->button(zolva::ui::IDCANCEL)->click();
            }
        });
        bench.Confirm(toolkind::ReportPainter, nullptr, nullptr, zolva::ui::MB_YESNOCANCEL);
    }
}

}  // namespace
