// The Options dialog: opened from the frame's Window menu, its controls set
// from the settings, OK's steps with the workbench toolbar, ZAVIZE.INI
// written and read back, and Cancel changing nothing.
#include "tests/support/qt_settle.h"
#include "tests/support/shots.h"
#include "shell_test_app.h"

#include "shell/data_sources.h"
#include "shell/options_dialog.h"
#include "shell/workbench/shell_frame.h"
#include "shell/shell_ids.h"
#include "shell/shell_object.h"
#include "shell/shell_settings.h"

#include "platform/ui/command.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using zolva::workbench::CShellFrame;

using zolva::shell::COptionsDlg;
using zolva::shell::CShellSettings;
using zolva::shell::CWorkbenchHooks;
using zolva::shell::kDataSources;
using zolva::shell::setShellSettings;
using zolva::shell::shellServices;
using zolva::shell::shellSettings;
using zolva::shell::ToolId;

namespace {

// Stands in for the workbench toolbar: logs what the services pass on.
class ToolbarLog : public CWorkbenchHooks {
public:
    // One entry for each call, in the order they came, so a test can compare both what was called
    // and the sequence. The log keeps growing until a test clears it.
    std::vector<std::string> calls;
    int ShowWorkbenchTool(ToolId tool, bool visible) override
    {
        // The tool is logged by the number of its ToolId: hiding the tool with value 10 gives
        // "hide 10".
        calls.push_back((visible ? "show " : "hide ") + std::to_string(int(tool)));
        return 1;
    }
    void SetWorkbenchHorizontal(bool horizontal) override { calls.push_back(horizontal ? "horizontal" : "vertical"); }
    int RedrawWorkbench() override
    {
        calls.push_back("redraw");
        return 1;
    }
};

// Each test gets its own settings object and toolbar log, put in place of the program's shared
// ones. The dialog and the tests then reach the same settings through shellSettings().
class OptionsDialogTest : public ::testing::Test {
public:
    void SetUp() override
    {
        testApp();
        settings = std::make_unique<CShellSettings>();
        // Only the pointer is handed over; the fixture goes on owning the object.
        setShellSettings(settings.get());
        shellServices()->SetWorkbench(&toolbar);
    }
    void TearDown() override
    {
        // The shared pointers are cleared before the settings are freed and before the fixture's
        // toolbar goes, so the services are not left pointing at dead objects.
        shellServices()->SetWorkbench(nullptr);
        setShellSettings(nullptr);
        settings.reset();
    }

    // Opens the dialog, lets act change it as a user, then presses the button.
    void run(const std::function<void(COptionsDlg&)>& act, int button = 1)
    {
        COptionsDlg dialog;
        // Queued before DoModal, which blocks until the dialog closes, so it runs inside the
        // dialog's loop. A failed ASSERT in act leaves act alone: the click still follows, and the
        // dialog cannot stay open and hang the test.
        QTimer::singleShot(0, &dialog, [&] {
            act(dialog);
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog.control(button)), Qt::LeftButton);
        });
        // Keeps the number the dialog ended with, which is the id of the button pressed: 1 for OK,
        // 2 for Cancel.
        result = dialog.DoModal();
    }
    static QCheckBox* check(COptionsDlg& d, int id) { return qobject_cast<QCheckBox*>(d.control(id)); }
    static QRadioButton* radio(COptionsDlg& d, int id) { return qobject_cast<QRadioButton*>(d.control(id)); }
    // Clicks near the left edge, on the box or circle. A button stretched by its layout can be far
    // wider than its text, and a click in its centre could then miss the part that reacts.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }
    QByteArray ini() const
    {
        // Reads the file anew at each call. A file that is missing or cannot be opened gives an
        // empty array, the same as an empty file.
        QFile file(place.iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ShellTestPlace place;
    std::unique_ptr<CShellSettings> settings;
    ToolbarLog toolbar;
    int result = 0;
};

TEST_F(OptionsDialogTest, OpensFromTheWindowMenuAndShowsTheSettings)
{
    CShellFrame frame(&testApp());
    frame.show();
    QAction* options = nullptr;
    // Finds the item by its command id and not by its text, one level deep: items in a nested
    // submenu would not be found.
    for (QAction* menu : frame.menuBar()->actions())
        if (menu->menu())
            for (QAction* item : menu->menu()->actions())
                if (zolva::ui::commandIdOf(item) == zolva::shell::cmd::Options)
                    options = item;
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(frame.router()->query(zolva::shell::cmd::Options).enabled);

    // Set before the dialog opens, since it fills its controls from the settings then. Ones and
    // zeros are mixed so that checked and unchecked are both tested.
    shellSettings()->SetSSMBQuery(1);
    shellSettings()->SetSSMBUse(0);
    shellSettings()->SetHmenu(1);
    shellSettings()->SetExperience(1);
    shellSettings()->SetFrmViaPrt(0);
    // If the command opened no dialog, the timer would not have run by the time trigger() returns,
    // and none of the checks inside would have counted; this catches that.
    bool seen = false;
    QTimer::singleShot(0, &frame, [&] {
        auto* dialog = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ZOLVA Workbench Options"));
        EXPECT_TRUE(check(*dialog, 143)->isChecked());
        EXPECT_FALSE(check(*dialog, 141)->isChecked());
        EXPECT_TRUE(radio(*dialog, 110)->isChecked());
        EXPECT_FALSE(radio(*dialog, 109)->isChecked());
        EXPECT_TRUE(radio(*dialog, 20775)->isChecked());
        EXPECT_TRUE(radio(*dialog, 20772)->isChecked());
        // Kept hidden: Auto Continue, Browse (also disabled), the startup session name.
        for (int id : {20780, 137, 104, 105})
            EXPECT_FALSE(dialog->control(id)->isVisible()) << id;
        EXPECT_FALSE(dialog->control(137)->isEnabled());
        // isVisible() is true only while the control and all its parents are shown, so these
        // checks have to run with the dialog on the screen.
        for (int id : {101, 111, 20774, 20771, 20779, 106, 20777, 20778, 102, 130, 144, 20783, 20784})
            EXPECT_TRUE(dialog->control(id)->isVisible()) << id;
        // Grouped as the labels say.
        EXPECT_TRUE(dialog->control(20779)->isAncestorOf(dialog->control(20773)));
        EXPECT_TRUE(dialog->control(20771)->isAncestorOf(dialog->control(20779)));
        EXPECT_TRUE(dialog->control(20778)->isAncestorOf(dialog->control(143)));
        EXPECT_TRUE(dialog->control(106)->isAncestorOf(dialog->control(109)));
        // Ends the modal loop, so that trigger() below can return.
        dialog->reject();
    });
    options->trigger();
    EXPECT_TRUE(seen);
}

TEST_F(OptionsDialogTest, TheRetrievalLimitTakesDigitsAndKeepsSeven)
{
    run([](COptionsDlg& d) {
        auto* edit = qobject_cast<QLineEdit*>(d.control(20783));
        edit->clear();
        // Each refused key is dropped by itself and the typing goes on: of 12ab-3 the letters and
        // the minus sign are lost and 123 is left.
        QTest::keyClicks(edit, "12ab-3");
        EXPECT_EQ(edit->text(), QStringLiteral("123"));
        edit->clear();
        QTest::keyClicks(edit, "123456789");
        EXPECT_EQ(edit->text(), QStringLiteral("1234567")) << "the edit holds what is kept";
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shellSettings()->GetRetrievalLimit(), QStringLiteral("1234567"));
    EXPECT_TRUE(ini().contains("1234567")) << ini().constData();
    // The check above would also be met by a longer number that begins with these seven digits;
    // this one rules that out.
    EXPECT_FALSE(ini().contains("12345678"));
}

TEST_F(OptionsDialogTest, ToolButtonsShowAtOnceAndANewOrientationReDocks)
{
    shellSettings()->SetSSMBQuery(0);
    shellSettings()->SetSSMBJoin(1);
    shellSettings()->SetHmenu(1);
    run([](COptionsDlg& d) {
        click(check(d, 143));  // Query on
        click(check(d, 139));  // Join off
    });
    // Query was clicked first, but Join's "hide 10" comes first, so the calls do not follow the
    // clicks. Tools whose box did not change are not in the log.
    EXPECT_EQ(toolbar.calls, (std::vector<std::string>{"hide 10", "show 20704", "redraw"}))
        << "in the order of the tool kinds, then one redraw";
    EXPECT_EQ(shellSettings()->GetSSMBQuery(), 1);
    EXPECT_EQ(shellSettings()->GetSSMBJoin(), 0);

    // The log still holds the calls of the first dialog.
    toolbar.calls.clear();
    run([](COptionsDlg& d) {
        click(check(d, 143));
        click(radio(d, 109));  // vertical
    });
    EXPECT_EQ(toolbar.calls, (std::vector<std::string>{"hide 20704", "vertical"}))
        << "re-docking lays the toolbar out: no separate redraw";
    EXPECT_EQ(shellSettings()->GetHmenu(), 0);

    toolbar.calls.clear();
    const QByteArray before = ini();
    // The file is removed so that an old copy cannot pass for a new one: the comparison below
    // holds only if OK writes the file even when nothing was changed.
    QFile::remove(place.iniPath());
    run([](COptionsDlg&) {});
    EXPECT_TRUE(toolbar.calls.empty());
    EXPECT_EQ(ini(), before) << "OK without changes writes the same file again";
}

TEST_F(OptionsDialogTest, TheMasterSuffixIsChosenByItsBeginning)
{
    struct Case {
        const char* setting;
        const char* selected;  // null: nothing selected
        const char* stored;
    };
    // A setting selects an entry that begins with it, in any case of letters, and OK then stores
    // the entry's full name. "SQL" begins SQLDBC, SQLODBC and SQLORA alike, and SQLDBC, the first
    // of these in the sorted list, is taken.
    const Case cases[] = {
        {"SQL", "SQLDBC", "SQLDBC"},
        {"fix", "FIX", "FIX"},
        {"SQLORA", "SQLORA", "SQLORA"},
        // Not in the table: nothing selected, and OK keeps the value.
        {"XYZ", nullptr, "XYZ"},
    };
    for (const Case& c : cases) {
        shellSettings()->SetMasterSuffix(QString::fromLatin1(c.setting));
        run([&](COptionsDlg& d) {
            auto* combo = qobject_cast<QComboBox*>(d.control(20784));
            ASSERT_EQ(combo->count(), int(kDataSources.size())) << c.setting;
            EXPECT_EQ(combo->itemText(0), QStringLiteral("BTRIEVE")) << "sorted";
            if (c.selected)
                EXPECT_EQ(combo->currentText(), QString::fromLatin1(c.selected)) << c.setting;
            else
                EXPECT_EQ(combo->currentIndex(), -1) << c.setting;
        });
        EXPECT_EQ(shellSettings()->GetMasterSuffix(), QString::fromLatin1(c.stored)) << c.setting;
    }
    run([](COptionsDlg& d) {
        auto* combo = qobject_cast<QComboBox*>(d.control(20784));
        // Looked up by text because the list is sorted, so an added data source can shift the
        // positions.
        combo->setCurrentIndex(combo->findText(QStringLiteral("SQLODBC")));
    });
    EXPECT_EQ(shellSettings()->GetMasterSuffix(), QStringLiteral("SQLODBC")) << "seven characters fit";
}

TEST_F(OptionsDialogTest, CancelChangesNothing)
{
    // Starting values opposite to what the clicks below choose, so each click would be a real
    // change if Cancel let it through.
    shellSettings()->SetExperience(0);
    shellSettings()->SetSSMBQuery(1);
    QFile::remove(place.iniPath());
    run(
        [](COptionsDlg& d) {
            click(check(d, 143));
            click(radio(d, 20775));
            click(radio(d, 109));
            qobject_cast<QLineEdit*>(d.control(20783))->setText(QStringLiteral("55"));
        },
        2);
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(toolbar.calls.empty());
    EXPECT_EQ(shellSettings()->GetSSMBQuery(), 1);
    EXPECT_EQ(shellSettings()->GetExperience(), 0);
    // Hmenu is not set in this test, so this also relies on a new settings object starting with 1.
    EXPECT_EQ(shellSettings()->GetHmenu(), 1);
    EXPECT_FALSE(QFile::exists(place.iniPath()));
}

TEST_F(OptionsDialogTest, ValuesComeBackAtTheNextStartAndHiddenOnesStayAsTheyWere)
{
    // These two belong to controls the user cannot see. The test gives them values of its own, to
    // show that OK carries them through unchanged.
    shellSettings()->SetTblCont(1);
    shellSettings()->SetSSMBBrowse(0);
    shellSettings()->SetExperience(5);  // neither radio button
    run([](COptionsDlg& d) {
        EXPECT_FALSE(radio(d, 20775)->isChecked());
        EXPECT_FALSE(radio(d, 20776)->isChecked());
        click(check(d, 102));
        click(check(d, 20782));
        click(radio(d, 112));
        click(radio(d, 20773));
        qobject_cast<QLineEdit*>(d.control(20783))->setText(QStringLiteral("500"));
    });
    // Taken while the settings object still exists. The value read from the file is compared with
    // what OK left and not with a fixed number.
    const std::int16_t formRun = shellSettings()->GetMinOnWinFormRun();
    // The old object goes before the new one is built, so the values below can only come from the
    // file. TearDown clears both again, which does nothing the second time.
    settings.reset();
    setShellSettings(nullptr);
    const CShellSettings again("ZAVIZE.INI", false);
    EXPECT_EQ(again.GetMinOnWinFormRun(), formRun);
    EXPECT_NE(again.GetSortedFieldList(), 0);
    EXPECT_EQ(again.GetIconic(), 0);
    EXPECT_EQ(again.GetFrmViaPrt(), 1);
    EXPECT_EQ(again.GetExperience(), 0) << "neither shown: OK stores novice";
    EXPECT_EQ(again.GetRetrievalLimit(), QStringLiteral("500"));
    EXPECT_EQ(again.GetTblCont(), 1);
    EXPECT_EQ(again.GetSSMBBrowse(), 0);
}

}  // namespace

namespace {

// Grabs the dialog to zolshell-options.png in $ZOLVA_SHOTS, to look at its layout.
TEST_F(OptionsDialogTest, GrabsTheDialog)
{
    shellSettings()->SetMasterSuffix(QStringLiteral("FIX"));
    shellSettings()->SetRetrievalLimit(QStringLiteral("1000"));
    run(
        [](COptionsDlg& d) {
            // Layout and painting have to be finished before the grab, or the picture could show a
            // half-built dialog.
            zolva::test::settle();
            const QPixmap picture = d.grab();
            ASSERT_FALSE(picture.isNull());
            EXPECT_TRUE(zolva::test::saveShot(picture, QStringLiteral("zolshell-options.png")));
        },
        2);
}

}  // namespace
