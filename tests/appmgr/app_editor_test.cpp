// The Application Editor and the Application Paths dialog as a user drives them with keys and
// double clicks: an untitled application, files not on the search path, Add, Remove,
// Starting, a new name in the combo, Save as, Paths with Initialize and Browse, and the
// application file read back by CZOLAPP.
#include "tests/support/qt_app.h"
#include "tests/support/shots.h"
#include "launch_test_app.h"

#include "appmgr/app_editor_dialog.h"
#include "appmgr/app_paths_dialog.h"

#include "platform/engineif/czolapp.h"
#include "platform/engineif/czolva.h"
#include "platform/ui/posted.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using launchtest::TestPlace;
using namespace zolva::appmgr;
using zolva::engineif::CZOLAPP;

namespace {

// Presses a button by its mnemonic: the button clicks itself a moment later, as it shows it.
void pressMnemonic(QWidget* widget, char letter)
{
    // The wait must outlast the button's animated click; without it the checks that follow would
    // still see the old state.
    QTest::keyClick(widget, letter, Qt::AltModifier);
    QTest::qWait(150);
}

// Keeps the list's order and any leading mark, so a comparison checks both.
QStringList entries(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Gives each test fresh application files, a way to open the editor on one of them, and mouse
// helpers for its lists.
class AppEditorTest : public ::testing::Test {
protected:
    // SHOP names STOCK.ZEX, which is not among the files written, and STOCKS.ZEX, which is; the
    // first supplies a current file off the path. NOTES.ZEX and DEMO.MAS lie directly in windows,
    // where an application without origins finds them.
    void SetUp() override
    {
        for (const char* name : {"procs/STOCKS.ZEX", "procs/SALES.ZEX", "procs/REGIONS.ZEX", "data/SALES.MAS",
                                 "data/STOCK.MAS", "NOTES.ZEX", "DEMO.MAS"})
            place.write("windows/" + QString::fromLatin1(name), "-* file\n");
        shop = place.write(QStringLiteral("windows/SHOP.QSN"),
                           "ZOLVA APPLICATION 1\nCOMMENT \"Stock and sales\"\nZOLPATH \"\"\nZOLEX \"procs\"\n"
                           "ZOLDATA \"data\"\nTASKMASK \"*.zex\"\nDATAMASK \"*.mas\"\nTASK \"STOCK.ZEX\"\n"
                           "TASK \"STOCKS.ZEX\"\nDATA \"SALES.MAS\"\nEND\n");
        // One task and no data, so the length of the task list is enough to tell this application
        // from SHOP.
        place.write(QStringLiteral("windows/OTHER.QSN"),
                    "ZOLVA APPLICATION 1\nCOMMENT \"\"\nZOLPATH \"\"\nZOLEX \"procs\"\nZOLDATA \"\"\n"
                    "TASKMASK \"*.zex\"\nDATAMASK \"*.mas\"\nTASK \"REGIONS.ZEX\"\nEND\n");
    }

    // Opens the editor as its opener would, shown and active for the keyboard.
    std::unique_ptr<CAppEditorDialog> open(const QString& name)
    {
        auto dialog = std::make_unique<CAppEditorDialog>(appdlg::EditorTemplate, nullptr, name);
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        // Mnemonics and other keys need an active window, so the tests wait for it before typing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    static QPushButton* button(const CAppEditorDialog& dialog, int id) { return dialog.control<QPushButton>(id); }
    // Sends a plain click first, as a real double click does. The events go to the viewport
    // because visualItemRect uses its coordinates. The row must exist.
    static void doubleClick(QListWidget* list, int row)
    {
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The modifiers let a test extend a selection, as Ctrl does for a second row.
    static void click(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->item(row)).center());
    }

    // Holds the test's files, records the message boxes shown and supplies the answer they get.
    TestPlace place;
    // Path of SHOP.QSN, filled by SetUp.
    QString shop;
};

// Opens the editor with no name, checks the defaults, makes one change and reads the saved file
// back.
TEST_F(AppEditorTest, AnUntitledApplicationOffersEverythingAndSavesAsUntitled)
{
    auto dialog = open({});
    EXPECT_EQ(dialog->windowTitle(), "Application Editor");
    EXPECT_EQ(dialog->combo()->currentText(), "untitled.qsn");
    EXPECT_EQ(entries(dialog->list(appdlg::CurrentTasks)), QStringList());
    EXPECT_EQ(entries(dialog->list(appdlg::CurrentData)), QStringList());
    EXPECT_EQ(entries(dialog->list(appdlg::AvailableTasks)), QStringList{"NOTES.ZEX"});
    EXPECT_EQ(entries(dialog->list(appdlg::AvailableData)), QStringList{"DEMO.MAS"});
    // Nothing is changed or selected yet, so the buttons that depend on either are off.
    for (int id : {appdlg::Ok, appdlg::Add, appdlg::Remove, appdlg::Starting, appdlg::SaveAs}) {
        EXPECT_FALSE(button(*dialog, id)->isEnabled()) << id;
    }
    EXPECT_GE(dialog->combo()->findText("SHOP.QSN"), 0);

    // A double click adds; Enter presses OK.
    doubleClick(dialog->list(appdlg::AvailableTasks), 0);
    EXPECT_EQ(entries(dialog->list(appdlg::CurrentTasks)), QStringList{"NOTES.ZEX"});
    EXPECT_TRUE(dialog->list(appdlg::AvailableTasks)->count() == 0);
    // Stops the test here if OK is off, since Enter would then have nothing to press.
    ASSERT_TRUE(button(*dialog, appdlg::Ok)->isEnabled());
    QTest::keyClick(dialog->list(appdlg::CurrentTasks), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), kAppEditorSaved);

    // A new CZOLAPP reads the file from disk, so this checks what was written and not what the
    // dialog holds.
    const CZOLAPP saved(place.path(QStringLiteral("windows/untitled.qsn")), 1);
    ASSERT_TRUE(saved.ISVALID()) << saved.error().toStdString();
    QStringList tasks;
    saved.GETTASKLIST(tasks);
    EXPECT_EQ(tasks, QStringList{"NOTES.ZEX"});
}

// One long session in which each step builds on the lists the previous one left; the row numbers
// below depend on that order.
TEST_F(AppEditorTest, CurrentFilesOffThePathAreMarkedAndSavedWithoutTheMark)
{
    auto dialog = open(shop);
    EXPECT_EQ(dialog->combo()->currentText(), "SHOP.QSN");
    // The star marks STOCK.ZEX, which the origin "procs" does not supply.
    EXPECT_EQ(entries(dialog->list(appdlg::CurrentTasks)), (QStringList{"*STOCK.ZEX", "STOCKS.ZEX"}));
    // The files in procs less the one already current: STOCKS.ZEX is missing here because it
    // stands in the other list.
    EXPECT_EQ(entries(dialog->list(appdlg::AvailableTasks)), (QStringList{"REGIONS.ZEX", "SALES.ZEX"}));
    EXPECT_EQ(entries(dialog->list(appdlg::CurrentData)), QStringList{"SALES.MAS"});
    EXPECT_EQ(entries(dialog->list(appdlg::AvailableData)), QStringList{"STOCK.MAS"});
    EXPECT_EQ(dialog->control<QPlainTextEdit>(appdlg::Comment)->toPlainText(), "Stock and sales");
    EXPECT_FALSE(button(*dialog, appdlg::Ok)->isEnabled());

    // The first procedure is already the starting one; the second can become it.
    CAppListBox* current = dialog->list(appdlg::CurrentTasks);
    click(current, 0);
    EXPECT_FALSE(button(*dialog, appdlg::Starting)->isEnabled());
    EXPECT_TRUE(button(*dialog, appdlg::Remove)->isEnabled());
    click(current, 1);
    ASSERT_TRUE(button(*dialog, appdlg::Starting)->isEnabled());
    QTest::mouseClick(button(*dialog, appdlg::Starting), Qt::LeftButton);
    // Starting moves the chosen procedure to the top. It is now first, so the button goes off
    // again.
    EXPECT_EQ(entries(current), (QStringList{"STOCKS.ZEX", "*STOCK.ZEX"}));
    EXPECT_FALSE(button(*dialog, appdlg::Starting)->isEnabled());
    EXPECT_TRUE(button(*dialog, appdlg::Ok)->isEnabled());

    // Two available procedures at once, Add by its key; the marked one goes back as it is shown.
    CAppListBox* available = dialog->list(appdlg::AvailableTasks);
    click(available, 0);
    click(available, 1, Qt::ControlModifier);
    // Selecting in one list clears the selection in the other, which leaves Add as the action that
    // applies.
    EXPECT_TRUE(current->selectedItems().isEmpty());
    EXPECT_TRUE(button(*dialog, appdlg::Add)->isEnabled());
    EXPECT_EQ(available->selectedItems().size(), 2);
    // The mnemonic is sent to the focus widget, so the dialog must be active and something in it
    // must have the focus.
    ASSERT_EQ(QApplication::activeWindow(), dialog.get());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    pressMnemonic(QApplication::focusWidget(), 'a');
    // Added files go to the end of the current list, in the order they had among the available
    // ones.
    EXPECT_EQ(entries(current), (QStringList{"STOCKS.ZEX", "*STOCK.ZEX", "REGIONS.ZEX", "SALES.ZEX"}));
    EXPECT_EQ(available->count(), 0);
    // Row 1 is "*STOCK.ZEX" after the move by Starting.
    doubleClick(current, 1);
    EXPECT_EQ(entries(current), (QStringList{"STOCKS.ZEX", "REGIONS.ZEX", "SALES.ZEX"}));
    EXPECT_EQ(entries(available), QStringList{"*STOCK.ZEX"});
    // Selects in the data list, so that the Remove key acts there and not on the procedures.
    click(dialog->list(appdlg::CurrentData), 0);
    pressMnemonic(dialog.get(), 'r');
    // SALES.MAS returns ahead of STOCK.MAS: the available list keeps its order by name.
    EXPECT_EQ(entries(dialog->list(appdlg::AvailableData)), (QStringList{"SALES.MAS", "STOCK.MAS"}));

    // Typing in the comment is a change too; OK by its key saves.
    QTest::keyClick(dialog->control<QPlainTextEdit>(appdlg::Comment), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(dialog->control<QPlainTextEdit>(appdlg::Comment), " 2027");
    pressMnemonic(dialog.get(), 'o');
    EXPECT_EQ(dialog->result(), kAppEditorSaved);
    EXPECT_FALSE(dialog->isVisible());

    const CZOLAPP saved(shop, 1);
    ASSERT_TRUE(saved.ISVALID());
    QStringList tasks;
    QStringList data;
    saved.GETTASKLIST(tasks);
    saved.GETDATALIST(data);
    // The outcome of the moves above: STOCKS.ZEX first through Starting, STOCK.ZEX taken out, and
    // the two added procedures at the end.
    EXPECT_EQ(tasks, (QStringList{"STOCKS.ZEX", "REGIONS.ZEX", "SALES.ZEX"}));
    // The only data file was removed, so the saved list is empty.
    EXPECT_EQ(data, QStringList());
    EXPECT_EQ(saved.GETCOMMENT(), "Stock and sales 2027");
}

// Tries the typed names one after another in the same dialog, then saves under a new one.
TEST_F(AppEditorTest, ANameTypedIntoTheComboIsCompletedAndSavedAs)
{
    auto dialog = open(shop);
    QLineEdit* edit = dialog->combo()->lineEdit();
    struct Case {
        const char* typed;
        // The text in the combo after Tab has left it.
        const char* shown;
        bool saveAs;  // after leaving the combo
    };
    // Leaving the combo adds a missing extension or replaces another one, so "sales.txt" becomes
    // "sales.QSN", while "Shop.qsn" stays as typed. A name equal to the open application's,
    // whatever its case, does not allow Save as, nor does a blank.
    const Case cases[] = {
        {"SALES", "SALES.QSN", true},
        {"sales.txt", "sales.QSN", true},
        {"shop", "shop.QSN", false},
        {"Shop.qsn", "Shop.qsn", false},
        {" ", " ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        // During typing even "shop" enables Save as; the comparison with the open application
        // shows after Tab.
        EXPECT_EQ(button(*dialog, appdlg::SaveAs)->isEnabled(), QString::fromLatin1(c.typed) != " ");
        // A name in the combo is not a change to the application, so OK stays off.
        EXPECT_FALSE(button(*dialog, appdlg::Ok)->isEnabled());
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(button(*dialog, appdlg::SaveAs)->isEnabled(), c.saveAs);
    }

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "SALES");
    // Clicked without a Tab first: the name must still be completed to SALES.QSN before the file
    // is written.
    QTest::mouseClick(button(*dialog, appdlg::SaveAs), Qt::LeftButton);
    // No file of that name exists yet, so nothing is asked.
    EXPECT_TRUE(place.boxes.empty());
    EXPECT_EQ(dialog->result(), kAppEditorSavedAs);
    const QString salesPath = place.path(QStringLiteral("windows/SALES.QSN"));
    EXPECT_EQ(dialog->savedAsPath(), salesPath);
    const CZOLAPP saved(salesPath, 1);
    ASSERT_TRUE(saved.ISVALID());
    QStringList tasks;
    saved.GETTASKLIST(tasks);
    // The copy holds STOCK.ZEX without the star the list shows in front of it.
    EXPECT_EQ(tasks, (QStringList{"STOCK.ZEX", "STOCKS.ZEX"}));
    EXPECT_EQ(saved.GETCOMMENT(), "Stock and sales");
}

// The question about an existing file is asked where the file would be written: in the
// folder of application files, whatever the current directory holds.
TEST_F(AppEditorTest, SaveAsAsksAboutAFileOfTheNameInTheApplicationFolder)
{
    auto dialog = open(shop);
    QLineEdit* edit = dialog->combo()->lineEdit();
    const QByteArray before = place.read(QStringLiteral("windows/OTHER.QSN"));
    // With no such file in the current directory, a question can only come from the one in the
    // application folder.
    ASSERT_FALSE(QFileInfo::exists(QDir::current().filePath("OTHER.QSN")));
    edit->setFocus();
    edit->selectAll();
    // Typed in lower case and without an extension, the name still has to meet OTHER.QSN.
    QTest::keyClicks(edit, "other");
    // Set before the click, because the box is answered while the click is being handled.
    place.answer = zolva::ui::IDCANCEL;
    QTest::mouseClick(button(*dialog, appdlg::SaveAs), Qt::LeftButton);
    // Must hold before boxes[0] is read.
    ASSERT_EQ(place.boxes.size(), 1u);
    EXPECT_EQ(place.boxes[0].text, zolva::engineif::GETRESSTRING(20567));
    // The mask keeps the bits that choose the buttons and drops the others, such as the icon.
    EXPECT_EQ(place.boxes[0].style & zolva::ui::MB_TYPEMASK, zolva::ui::MB_OKCANCEL);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(place.read(QStringLiteral("windows/OTHER.QSN")), before);

    place.answer = zolva::ui::IDOK;
    // The same dialog is used again, which shows that Cancel left the typed name in place.
    QTest::mouseClick(button(*dialog, appdlg::SaveAs), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), kAppEditorSavedAs);
    EXPECT_NE(place.read(QStringLiteral("windows/OTHER.QSN")), before);
}

// Covers two failures in turn: saving over a file that could not be read as an application, and
// saving into a missing folder. The box count grows from 1 to 3 along the way.
TEST_F(AppEditorTest, ASaveThatCannotWriteIsReportedAndTheEditorStaysOpen)
{
    place.write(QStringLiteral("windows/BROKEN.QSN"), "NOT AN APPLICATION\n");
    auto dialog = open(place.path(QStringLiteral("windows/BROKEN.QSN")));
    ASSERT_EQ(place.boxes.size(), 1u);  // the damaged file, said when it was read
    // Makes the change that OK needs before it can be pressed.
    doubleClick(dialog->list(appdlg::AvailableTasks), 0);
    QTest::mouseClick(button(*dialog, appdlg::Ok), Qt::LeftButton);
    ASSERT_EQ(place.boxes.size(), 2u);
    // Compares just the opening sentence of the message.
    EXPECT_TRUE(place.boxes[1].text.startsWith("The application was not saved.")) << place.boxes[1].text.toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(place.read(QStringLiteral("windows/BROKEN.QSN")), "NOT AN APPLICATION\n");

    // Save as into a folder that does not exist: told, still open.
    QLineEdit* edit = dialog->combo()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    // Types a full path whose folder "none" is never created by the test.
    QTest::keyClicks(edit, place.path(QStringLiteral("none/NEW")));
    QTest::mouseClick(button(*dialog, appdlg::SaveAs), Qt::LeftButton);
    ASSERT_EQ(place.boxes.size(), 3u);
    EXPECT_TRUE(dialog->isVisible());
    // A failed save must not leave a path that an opener could take for a written file.
    EXPECT_TRUE(dialog->savedAsPath().isEmpty());
}

// Runs the same change and the same choice once for each answer: Cancel stays, No leaves without
// saving, Yes saves and then leaves.
TEST_F(AppEditorTest, ChoosingAnotherApplicationAsksAboutUnsavedChanges)
{
    struct Case {
        int answer;
        QString shown;  // the application shown afterwards
        bool saved;
    };
    const Case cases[] = {
        {zolva::ui::IDCANCEL, "SHOP.QSN", false},
        {zolva::ui::IDNO, "OTHER.QSN", false},
        {zolva::ui::IDYES, "OTHER.QSN", true},
    };
    const QByteArray before = place.read(shop);
    const QByteArray otherBefore = place.read(QStringLiteral("windows/OTHER.QSN"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Puts the first contents back, so that each round starts alike whatever an earlier one
        // saved.
        place.write(QStringLiteral("windows/SHOP.QSN"), before);
        auto dialog = open(shop);
        // Adds a third task, the unsaved change that the question is about.
        doubleClick(dialog->list(appdlg::AvailableTasks), 0);
        // Drops earlier boxes so that the count below covers the question alone.
        place.boxes.clear();
        place.answer = c.answer;
        const int other = dialog->combo()->findText("OTHER.QSN");
        dialog->combo()->setCurrentIndex(other);
        // Setting the index from code does not emit activated, which Qt sends for a user's choice,
        // so the test sends it itself.
        emit dialog->combo()->activated(other);
        ASSERT_EQ(place.boxes.size(), 1u);
        EXPECT_EQ(place.boxes[0].text, zolva::engineif::GETRESSTRING(20566));
        EXPECT_EQ(place.boxes[0].style & zolva::ui::MB_TYPEMASK, zolva::ui::MB_YESNOCANCEL);
        EXPECT_EQ(dialog->combo()->currentText(), c.shown);
        // SHOP shows its two tasks and the added one, 3 in all; OTHER has 1.
        EXPECT_EQ(entries(dialog->list(appdlg::CurrentTasks)).size(), c.shown == "SHOP.QSN" ? 3 : 1);
        // The file differs from its first contents exactly when the answer was Yes.
        EXPECT_EQ(place.read(shop) != before, c.saved);
        // Yes saves the application being left, under its own name, not the one chosen.
        EXPECT_EQ(place.read(QStringLiteral("windows/OTHER.QSN")), otherBefore);
        EXPECT_TRUE(dialog->isVisible());
    }
}

// Uses two editors on the same file, one for typing past the limit and one for cutting.
TEST_F(AppEditorTest, TheCommentKeepsItsLimitAndAnyChangeEnablesOk)
{
    auto dialog = open(shop);
    auto* comment = dialog->control<QPlainTextEdit>(appdlg::Comment);
    ASSERT_FALSE(button(*dialog, appdlg::Ok)->isEnabled());
    QTest::keyClick(comment, Qt::Key_End, Qt::ControlModifier);
    // The comment starts with 15 characters, so 300 more would make 315; the limit of 256 lets 241
    // of them in.
    QTest::keyClicks(comment, QString(300, u'x'));
    EXPECT_EQ(comment->toPlainText().size(), 256);
    EXPECT_TRUE(button(*dialog, appdlg::Ok)->isEnabled());
    EXPECT_TRUE(dialog->modified());
    // A cut is a change too.
    auto fresh = open(shop);
    // The first editor saved nothing, so this one opens on the same unchanged file.
    auto* other = fresh->control<QPlainTextEdit>(appdlg::Comment);
    QTest::keyClick(other, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(other, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(other->toPlainText().isEmpty());
    EXPECT_TRUE(button(*fresh, appdlg::Ok)->isEnabled());
}

// Checks the rule through the combo's message and through the function itself.
TEST_F(AppEditorTest, TheComboValidatesLettersAndDigitsWhenAsked)
{
    auto dialog = open(shop);
    struct Case {
        const char* text;
        bool valid;
    };
    // The dot and the space make a name invalid, so "SALES.QSN" fails although it is a file name.
    // Empty text passes.
    for (const Case& c : {Case{"SALES", true}, Case{"Sales2027", true}, Case{"SALES.QSN", false},
                          Case{"MY SALES", false}, Case{"", true}}) {
        SCOPED_TRACE(c.text);
        dialog->combo()->setEditText(QString::fromLatin1(c.text));
        // A sent message is answered before the call returns, so its result is the verdict on the
        // text just set.
        EXPECT_EQ(zolva::ui::sendMessage(dialog->combo(), WM_VALIDATECONTROL), c.valid);
    }
    // One character is enough to show the rule: a digit passes, a dot does not.
    EXPECT_TRUE(ValidateApplicationName(QStringLiteral("7"), false));
    EXPECT_FALSE(ValidateApplicationName(QStringLiteral("."), false));
    // Posted, it is answered from the event loop (to nobody) all the same.
    zolva::ui::postMessage(dialog->combo(), WM_VALIDATECONTROL);
    // Runs the event loop while the dialog still exists, so the posted message is handled here.
    zolva::test::settle();
}

// Adds a driver for the modal paths dialog to the editor's fixture and its files.
class AppPathsTest : public AppEditorTest {
protected:
    // Runs the paths dialog from the editor's Paths button, driven by drive once it is shown.
    void runPaths(CAppEditorDialog& editor, const std::function<void(CAppPathsDialog&)>& drive)
    {
        // Shows at the end that the callback got as far as the dialog. A failed ASSERT inside the
        // lambda leaves just the lambda, with this still false.
        bool driven = false;
        // Queued before the click, because the click does not return until the modal dialog
        // closes; the timer fires inside that dialog's own event loop. This also keeps the
        // captured references valid.
        QTimer::singleShot(0, [&] {
            auto* paths = qobject_cast<CAppPathsDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(paths, nullptr);
            QApplication::setActiveWindow(paths);
            EXPECT_TRUE(QTest::qWaitForWindowActive(paths));
            driven = true;
            drive(*paths);
            // A dialog left open by drive would keep the click below from returning.
            if (paths->isVisible())
                paths->reject();
        });
        QTest::mouseClick(button(editor, appdlg::Paths), Qt::LeftButton);
        EXPECT_TRUE(driven);
    }
};

// Fills the origins from each source in turn and leaves with Escape, so the second round has to
// find the file's own values again.
TEST_F(AppPathsTest, InitializeFillsTheOriginsFromTheEnvironmentOrTheEngine)
{
    auto editor = open(shop);
    // The three variables supply the values expected in both rounds; they are removed at the end
    // so that later tests do not see them.
    qputenv("ZOLPATH", "/srv/zolva");
    qputenv("ZOLEX", "/srv/procs");
    qputenv("ZOLDATA", "/srv/data");
    for (int radio : {pathsdlg::FromEnvironment, pathsdlg::FromEngine}) {
        SCOPED_TRACE(radio);
        runPaths(*editor, [&](CAppPathsDialog& paths) {
            EXPECT_EQ(paths.windowTitle(), "Application Paths");
            EXPECT_TRUE(paths.radio(pathsdlg::FromEnvironment)->isChecked());
            EXPECT_EQ(paths.edit(pathsdlg::TaskOrigin)->text(), "procs");
            EXPECT_EQ(paths.edit(pathsdlg::DataOrigin)->text(), "data");
            EXPECT_EQ(paths.edit(pathsdlg::ZolvaOrigin)->text(), "");
            // The origins still equal the application's, so there is nothing to confirm until
            // Initialize changes them.
            EXPECT_FALSE(paths.button(pathsdlg::Ok)->isEnabled());
            // The environment is the preset source, so just the engine round has to switch.
            if (radio == pathsdlg::FromEngine)
                pressMnemonic(&paths, 'z');
            EXPECT_TRUE(paths.radio(radio)->isChecked());
            pressMnemonic(&paths, 'i');
            EXPECT_EQ(paths.edit(pathsdlg::ZolvaOrigin)->text(), "/srv/zolva");
            EXPECT_EQ(paths.edit(pathsdlg::TaskOrigin)->text(), "/srv/procs");
            EXPECT_EQ(paths.edit(pathsdlg::DataOrigin)->text(), "/srv/data");
            EXPECT_TRUE(paths.button(pathsdlg::Ok)->isEnabled());
            // Escape: nothing changes.
            QTest::keyClick(&paths, Qt::Key_Escape);
            EXPECT_EQ(paths.result(), 0);
        });
        QString task;
        editor->application()->GETRESOLVEDTASKORIGIN(task);
        // The editor's application keeps "procs", since Escape dropped the filled origins.
        EXPECT_EQ(task, "procs");
    }
    // Paired with the qputenv calls above, as the environment belongs to the whole test process.
    qunsetenv("ZOLPATH");
    qunsetenv("ZOLEX");
    qunsetenv("ZOLDATA");
}

// First tries Browse on several texts without keeping the result, then confirms a new origin and
// saves it.
TEST_F(AppPathsTest, BrowseAddsTheChosenDirectoryAndOkFindsTheFilesAgain)
{
    // Lies outside the windows folder, so EXTRA.ZEX can appear only through the new origin.
    const QString more = QFileInfo(place.write(QStringLiteral("more/EXTRA.ZEX"), "-* x\n")).absolutePath();
    // What the chooser answers; it is captured by reference, so each case sets it just before the
    // click. No value stands for a cancelled choice.
    std::optional<QString> chosen;
    QStringList starts;
    // The chooser is shared by every paths dialog, so the earlier one is kept and put back at the
    // end.
    const auto previous =
        CAppPathsDialog::setDirectoryChooser([&](QWidget*, const QString& title, const QString& start) {
            EXPECT_EQ(title, "Browse");
            starts << start;
            return chosen;
        });
    auto editor = open(shop);
    doubleClick(editor->list(appdlg::AvailableTasks), 0);  // REGIONS.ZEX, not saved yet
    struct Case {
        const char* text;
        std::optional<QString> chosen;
        QString result;
    };
    // The directory is joined with a single semicolon, whether or not the text already ends in
    // one. Empty text becomes the directory alone, and a cancelled choice leaves the text as it
    // was.
    const Case cases[] = {
        {"procs", more, "procs;" + more},
        {"procs;", more, "procs;" + more},
        {"", more, more},
        {"procs", std::nullopt, "procs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        runPaths(*editor, [&](CAppPathsDialog& paths) {
            QLineEdit* task = paths.edit(pathsdlg::TaskOrigin);
            task->setText(QString::fromLatin1(c.text));
            // Switched off by hand after the text was set, so that OK is on again only if Browse
            // itself changed something.
            paths.button(pathsdlg::Ok)->setEnabled(false);
            chosen = c.chosen;
            QTest::mouseClick(paths.button(pathsdlg::BrowseTask), Qt::LeftButton);
            EXPECT_EQ(task->text(), c.result);
            EXPECT_EQ(paths.button(pathsdlg::Ok)->isEnabled(), c.chosen.has_value());
        });
    }
    // The start of the chooser is a directory of the text that exists.
    EXPECT_EQ(starts.size(), 4);

    // Ok with the new directory: the editor lists its files, keeps the lists as edited.
    runPaths(*editor, [&](CAppPathsDialog& paths) {
        paths.edit(pathsdlg::TaskOrigin)->setText("procs;" + more);
        // In this dialog the key of OK is K, while the editor's is O.
        pressMnemonic(&paths, 'k');
        EXPECT_EQ(paths.result(), 1);
    });
    EXPECT_TRUE(entries(editor->list(appdlg::AvailableTasks)).contains("EXTRA.ZEX"));
    // REGIONS.ZEX was added but never saved; it is still here after the files were looked up
    // again.
    EXPECT_EQ(entries(editor->list(appdlg::CurrentTasks)), (QStringList{"*STOCK.ZEX", "STOCKS.ZEX", "REGIONS.ZEX"}));
    // A new origin counts as an unsaved change of the editor.
    EXPECT_TRUE(editor->modified());
    EXPECT_TRUE(button(*editor, appdlg::Ok)->isEnabled());
    // The new origin reaches the file through the editor's OK, not through that of the paths
    // dialog.
    QTest::mouseClick(button(*editor, appdlg::Ok), Qt::LeftButton);
    const CZOLAPP saved(shop, 1);
    QString task;
    saved.GETRESOLVEDTASKORIGIN(task);
    EXPECT_EQ(task, "procs;" + more);
    // Must come before the test ends, because the chooser set above refers to its local variables.
    CAppPathsDialog::setDirectoryChooser(previous);
}

// Confirms the paths dialog with its text back at the first value and expects the editor's lists
// to be left alone.
TEST_F(AppPathsTest, OkWithoutAChangeLeavesTheApplicationAndTheLists)
{
    auto editor = open(shop);
    const QStringList current = entries(editor->list(appdlg::CurrentTasks));
    const QStringList available = entries(editor->list(appdlg::AvailableTasks));
    // The selection serves as a marker: filling the list again would lose it even if the entries
    // came out the same.
    click(editor->list(appdlg::AvailableTasks), 1);
    runPaths(*editor, [&](CAppPathsDialog& paths) {
        QLineEdit* task = paths.edit(pathsdlg::TaskOrigin);
        // The text goes from "procs" to "procsx" and back, so it has been edited but ends up
        // equal.
        task->setText(task->text() + "x");
        task->setText(task->text().chopped(1));
        QTest::keyClick(paths.edit(pathsdlg::TaskOrigin), Qt::Key_Return);
        EXPECT_EQ(paths.result(), 1);
    });
    EXPECT_EQ(entries(editor->list(appdlg::CurrentTasks)), current);
    EXPECT_EQ(entries(editor->list(appdlg::AvailableTasks)), available);
    // Still selected, so the list was not rebuilt.
    EXPECT_EQ(editor->list(appdlg::AvailableTasks)->selectedItems().size(), 1);
    QString task;
    editor->application()->GETRESOLVEDTASKORIGIN(task);
    EXPECT_EQ(task, "procs");
}

// Saves a picture of each dialog and fails if one cannot be written.
TEST_F(AppPathsTest, GrabsBothDialogs)
{
    auto editor = open(shop);
    // At least 620 by 440, or larger where the layout asks for more.
    editor->resize(editor->sizeHint().expandedTo(QSize(620, 440)));
    // Lets the new size and the layout take effect before the picture is taken.
    zolva::test::settle();
    EXPECT_TRUE(zolva::test::saveShot(editor->grab(), QStringLiteral("zolva-app-editor.png")));
    runPaths(*editor, [&](CAppPathsDialog& paths) {
        zolva::test::settle();
        EXPECT_TRUE(zolva::test::saveShot(paths.grab(), QStringLiteral("zolva-app-paths.png")));
    });
}

}  // namespace
