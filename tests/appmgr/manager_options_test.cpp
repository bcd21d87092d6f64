// The view style chosen in the Application Manager is the one the Options dialog shows, and
// OK there writes it to ZAVIZE.INI.
#include "manager_test_place.h"

#include "shell/options_dialog.h"

#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

using zolva::appmgr::CAppManager;

using zolva::shell::COptionsDlg;
using zolva::shell::kOptionsDialogId;

namespace {

// Runs each case in a fresh frame and Windows directory: a command to the manager changes the
// style, then a real modal dialog is read and closed from a timer, and finally the INI file is
// searched.
TEST(ManagerOptionsTest, OptionsShowsAndKeepsTheStyleChosenInTheManager)
{
    struct Case {
        const char* what;
        const char* ini;
        int command;         // View > Style in the manager
        bool iconicChecked;  // as Options then shows it
        const char* written;
    };
    // Each case ends on the opposite of its starting value, so a file left as it began fails:
    // Iconic=1 with command 20532 must end holding Iconic=0.
    const Case cases[] = {
        {"iconic at the start, Tabular chosen", "Iconic=1\n", 20532, false, "Iconic=0"},
        {"tabular at the start, Iconic chosen", "Iconic=0\n", 20533, true, "Iconic=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerPlace place({}, QString::fromLatin1(c.ini));
        CAppManager* manager = place.Start();
        ASSERT_NE(manager, nullptr);
        manager->OnCommand(c.command);
        COptionsDlg dialog(kOptionsDialogId, place.frame.get());
        bool shown = false;
        // Queued before DoModal because that call blocks; the timer fires once the dialog's own
        // event loop runs.
        QTimer::singleShot(0, &dialog, [&] {
            auto* iconic = qobject_cast<QRadioButton*>(dialog.control(113));
            auto* tabular = qobject_cast<QRadioButton*>(dialog.control(112));
            ASSERT_TRUE(iconic != nullptr && tabular != nullptr);
            // Both buttons must agree: the first case needs 113 unchecked and 112 checked.
            shown = iconic->isChecked() == c.iconicChecked && tabular->isChecked() == !c.iconicChecked;
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog.control(1)), Qt::LeftButton);
        });
        // The expected 1 matches the id of the button clicked in the timer.
        EXPECT_EQ(dialog.DoModal(), 1);
        EXPECT_TRUE(shown) << "Options shows the manager's style";
        QFile ini(QDir(place.windowsDir()).filePath(QStringLiteral("ZAVIZE.INI")));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        EXPECT_TRUE(text.contains(c.written)) << text.constData();
    }
}

}  // namespace
