// The workbench's help for the windows and dialogs a user reaches beyond the frame and WYD:
// the Application Manager, the viewers and their dialogs have topics, and F1 in the Options
// dialog shows its topic beside the dialog, leaving its buttons in sight; the dialog keeps its size.
#include "shell_test_app.h"

#include "appmgr/app_manager.h"
#include "appmgr/task_viewer.h"
#include "appmgr/viewer_menus.h"
#include "shell/options_dialog.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_ids.h"

#include "platform/ui/command.h"
#include "platform/ui/help.h"
#include "platform/ui/help_dialog.h"
#include "platform/ui/help_file.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using zolva::workbench::CShellFrame;

namespace appmanager = zolva::appmgr::appmanager;
namespace taskviewer = zolva::appmgr::taskviewer;
using zolva::appmgr::BuildViewerMenu;
using zolva::appmgr::ViewerMenu;

using zolva::shell::COptionsDlg;
using zolva::shell::kOptionsDialogId;

namespace {

using zolva::ui::HelpFile;

void collectCommands(const QList<QAction*>& actions, std::map<int, QString>& commands)
{
    for (QAction* action : actions) {
        if (action->menu() != nullptr)
            collectCommands(action->menu()->actions(), commands);
        else if (const int id = zolva::ui::commandIdOf(action); id != 0)
            commands.emplace(id, action->text());
    }
}

TEST(HelpWindows, TheManagerTheViewersAndTheirDialogsHaveTopics)
{
    testApp();
    qunsetenv("ZOLHELP");
    QString error;
    const auto help = HelpFile::load(zolva::ui::findHelpFile(), &error);
    ASSERT_TRUE(help) << error.toStdString();

    struct Window {
        const char* what;
        ViewerMenu menu;
        std::uint32_t context;
        const char* topic;
    };
    const Window windows[] = {
        {"Application Manager", ViewerMenu::AppManager, appmanager::HelpContext, "app-manager"},
        {"Application Viewer", ViewerMenu::AppViewer, 0x42000000u, "app-viewer"},
        {"Task Viewer", ViewerMenu::TaskViewer, taskviewer::HelpContext, "task-viewer"},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.what);
        const HelpFile::Topic* topic = help->topicForContext(w.context);
        ASSERT_NE(topic, nullptr);
        EXPECT_EQ(topic->name, QString::fromLatin1(w.topic)) << "F1 in the window";
        std::map<int, QString> commands;
        collectCommands(BuildViewerMenu(w.menu)->actions(), commands);
        EXPECT_GT(commands.size(), 30u);
        for (const auto& [id, text] : commands)
            EXPECT_NE(help->topicForCommand(id), nullptr)
                << "no topic tells of " << text.toStdString() << " (" << id << ")";
    }

    struct Dialog {
        const char* what;
        std::uint32_t context;
        const char* topic;
    };
    const Dialog dialogs[] = {
        {"Options", zolva::ui::kDialogHelpBit | kOptionsDialogId, "options"},
        {"Application Properties", zolva::ui::kDialogHelpBit | 20528, "app-properties"},
        {"its paths", zolva::ui::kDialogHelpBit | 2011, "app-properties"},
        {"procedure chooser", zolva::ui::kDialogHelpBit | 20579, "file-choosers"},
        {"new procedure", zolva::ui::kDialogHelpBit | 20576, "file-choosers"},
        {"master file chooser", zolva::ui::kDialogHelpBit | 10048, "file-choosers"},
        {"new master file", zolva::ui::kDialogHelpBit | 10049, "file-choosers"},
        {"data description picker", zolva::ui::kDialogHelpBit | 10032, "file-choosers"},
        {"rename a dropped file", zolva::ui::kDialogHelpBit | 20774, "rename-drop"},
        {"Save Work As", zolva::ui::kDialogHelpBit | 25700, "save-work-dialog"},
        {"the manager's Run... arguments", 0x80025040u, "prompt"},
        {"the Task Viewer's Run... arguments", 0x80045040u, "prompt"},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.what);
        const HelpFile::Topic* topic = help->topicForContext(d.context);
        ASSERT_NE(topic, nullptr);
        EXPECT_EQ(topic->name, QString::fromLatin1(d.topic));
    }
    // The File menu topic tells of the menus of the windows users see first.
    const QString fileMenu = help->toPlainText(*help->topic(QStringLiteral("file-menu")));
    for (const char* item : {"New Application...", "Open Application...", "Add", "Save As...", "Application Manager"})
        EXPECT_TRUE(fileMenu.contains(QString::fromLatin1(item))) << item;
}

TEST(HelpWindows, F1InOptionsShowsItsTopicBesideTheDialog)
{
    ShellTestPlace place;
    qunsetenv("ZOLHELP");
    ASSERT_TRUE(testApp().InitInstance());
    CShellFrame* frame = testApp().mainFrame();
    ASSERT_TRUE(waitFor([frame] { return frame->isVisible(); }));
    struct Case {
        const char* what;
        QPoint corner;  // where the dialog stands on the screen
    };
    const QRect screen = frame->screen()->availableGeometry();
    const Case cases[] = {
        {"at the screen's top left", screen.topLeft()},
        {"in the middle", QPoint()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString topic;
        QRect helpPlace;
        QList<QRect> buttons;
        bool beside = false;
        bool fixedSize = false;
        QTimer::singleShot(0, frame, [&] {
            auto* dialog = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // A dialog keeps its size: no maximise button, no resize handle below it.
            fixedSize = dialog->minimumSize() == dialog->maximumSize() && dialog->size() == dialog->minimumSize();
            if (!c.corner.isNull())
                dialog->move(c.corner);
            QCoreApplication::processEvents();
            QWidget* focus = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
            QTest::keyClick(focus, Qt::Key_F1);
            if (zolva::ui::HelpWindow* help = zolva::ui::helpWindow()) {
                topic = help->topicName();
                helpPlace = help->frameGeometry();
                beside = help->parentWidget() == dialog;
            }
            for (int id : {1, 2})
                if (auto* button = qobject_cast<QPushButton*>(dialog->control(id)))
                    buttons << QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            zolva::ui::winHelp(nullptr, {}, zolva::ui::HELP_QUIT, 0);
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog->control(2)), Qt::LeftButton);
        });
        ASSERT_TRUE(frame->router()->route(zolva::shell::cmd::Options));
        EXPECT_EQ(topic, QStringLiteral("options"));
        EXPECT_TRUE(beside) << "the help window goes with the dialog";
        EXPECT_TRUE(fixedSize);
        ASSERT_EQ(buttons.size(), 2);
        for (const QRect& button : buttons)
            EXPECT_FALSE(helpPlace.intersects(button)) << "help covers a button of the dialog";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(place.boxes.empty()) << place.boxes.front().text.toStdString();
    testApp().ExitInstance();
}

}  // namespace
