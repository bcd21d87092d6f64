// The prompt, pick-list and Save Session dialogs driven with keys and the mouse: each
// gives back what the user typed or chose, and Cancel gives its own answer.
#include "shell/common_dialogs.h"

#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"
#include "shell_test_app.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using zolva::shell::CListPickDialog;
using zolva::shell::CPromptDialog;
using zolva::shell::CSaveSessionDlg;

using namespace zolva;
using namespace zolva::shell;

namespace {

// Finds a control by its object name, which is the id written in decimal. The result is null when
// no child of type T has that name.
template <typename T>
T* control(QWidget& dialog, int id)
{
    return dialog.findChild<T*>(QString::number(id));
}

// Opens the dialog (not blocking) and waits until it is shown.
void openAndWait(QDialog& dialog)
{
    testApp();
    dialog.open();
    // Keys, focus and clicks need a window that is on screen. A failure here ends this helper
    // alone; the calling test runs on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
}

TEST(PromptDialogTest, GivesBackWhatWasTypedUpToTheLimit)
{
    struct Case {
        const char* what;
        // The most characters the edit takes; 0 means no limit. With 10, "parameters beyond ten"
        // stops after "parameters", which is exactly ten letters.
        int limit;
        const char* start;
        const char* typed;
        const char* answer;
    };
    const Case cases[] = {
        {"replaces the selected default", 8, "UNTITLED", "SALES", "SALES"},
        {"cut at the limit", 10, "", "parameters beyond ten", "parameters"},
        {"no limit keeps it all", 0, "", "REGION=EAST YEAR=1994", "REGION=EAST YEAR=1994"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same string gives the dialog its start text and receives the answer, so it has to
        // outlive the dialog.
        QString result = QString::fromLatin1(c.start);
        CPromptDialog dialog(dlg::PromptTemplate, nullptr, 0x80025040u, &result, QStringLiteral("Run"),
                             QStringLiteral("Parameters:"), c.limit);
        openAndWait(dialog);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Run"));
        EXPECT_EQ(control<QLabel>(dialog, dlg::PromptMessage)->text(), QStringLiteral("Parameters:"));
        QLineEdit* edit = control<QLineEdit>(dialog, dlg::PromptEdit);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.start));
        // The start text is selected when the dialog opens, so typing replaces it. "UNTITLED"
        // already fills the limit of 8; "SALES" gets in because the first key removes the
        // selection.
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), ui::IDOK);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(result, QString::fromLatin1(c.answer));
    }
}

TEST(PromptDialogTest, AMessageOfSeveralLinesIsShownWhole)
{
    QString result;
    CPromptDialog dialog(dlg::PromptTemplate, nullptr, 0, &result, QStringLiteral("New Application"),
                         QStringLiteral("Enter the name of the new application, at most eight characters, "
                                        "without folder and extension:"),
                         8);
    openAndWait(dialog);
    const QLabel* message = control<QLabel>(dialog, dlg::PromptMessage);
    ASSERT_NE(message, nullptr);
    // heightForWidth gives the height the wrapped message needs at the label's present width. A
    // lower label would cut off its last lines.
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    dialog.EndDialog(ui::IDCANCEL);
}

TEST(PromptDialogTest, AnEmptyAnswerKeepsItOpenAndCancelKeepsTheHolder)
{
    QString result = QStringLiteral("KEEP");
    // The dialog takes ownership of the edit passed in, which then answers to the PromptEdit id
    // like the standard one.
    CPromptDialog dialog(dlg::PromptTemplate, nullptr, 0, &result, QStringLiteral("New Application"),
                         QStringLiteral("Name:"), 8, std::make_unique<ui::CFileNameEdit>());
    openAndWait(dialog);
    QLineEdit* edit = control<QLineEdit>(dialog, dlg::PromptEdit);
    ASSERT_NE(qobject_cast<ui::CFileNameEdit*>(edit), nullptr) << "the caller's edit is used";
    // One Delete empties the edit because its whole text is selected at the start.
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_TRUE(edit->text().isEmpty());
    // OK on an empty edit is refused: the dialog stays open, the focus returns from the button to
    // the edit, and the caller's string is untouched.
    QTest::mouseClick(control<QPushButton>(dialog, ui::IDOK), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(result, QStringLiteral("KEEP"));

    QTest::keyClicks(edit, QStringLiteral("my app.x"));  // blank and dot are refused by the edit
    EXPECT_EQ(edit->text(), QStringLiteral("myappx"));
    // The edit now holds a valid name, so finding KEEP afterwards shows that Escape does not store
    // what was typed.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), ui::IDCANCEL);
    EXPECT_EQ(result, QStringLiteral("KEEP"));
}

TEST(ListPickDialogTest, GivesBackTheChosenIndex)
{
    const QStringList names{"SESSION", "SALES", "STOCK", "PAYROLL"};
    struct Case {
        const char* what;
        int start;
        int downs;
        int expected;
    };
    // Traced with four names: start 1 and two Downs give 3. Start 9 is out of range and falls back
    // to 0, so one Down gives 1. Start -1 also falls back to 0.
    const Case cases[] = {
        {"from the given entry", 1, 2, 3},
        {"an index past the end starts on the first", 9, 1, 1},
        {"a negative index starts on the first", -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Holds the entry to start on and later receives the chosen one, so it must outlive the
        // dialog.
        int index = c.start;
        CListPickDialog dialog(dlg::ListPickTemplate, nullptr, &names, &index, QStringLiteral("Choose one:"),
                               QStringLiteral("Open Application"));
        openAndWait(dialog);
        QListWidget* list = control<QListWidget>(dialog, dlg::PickList);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 4);
        // The keys below are sent without a click first, so the list must have the focus as soon
        // as the dialog opens.
        EXPECT_TRUE(list->hasFocus());
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), ui::IDOK);
        EXPECT_EQ(index, c.expected);
    }
}

TEST(ListPickDialogTest, ADoubleClickChoosesAndCancelGives65520)
{
    const QStringList names{"SESSION", "SALES", "STOCK"};
    int index = 0;
    {
        CListPickDialog dialog(dlg::ListPickTemplate, nullptr, &names, &index, QString(), QString());
        openAndWait(dialog);
        QListWidget* list = control<QListWidget>(dialog, dlg::PickList);
        // visualItemRect is in viewport coordinates, so the clicks below go to the viewport and
        // not to the list widget itself.
        const QRect row = list->visualItemRect(list->item(2));
        ASSERT_FALSE(row.isEmpty());
        // A double click is a click and a second press that Qt reports as a double click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        EXPECT_EQ(dialog.result(), ui::IDOK);
        EXPECT_EQ(index, 2);
    }
    // The index is still 2 from the double click. Cancel overwrites it with PickCancelled, unlike
    // the prompt, which leaves its holder alone; callers must test for that value before using the
    // index.
    CListPickDialog dialog(dlg::ListPickTemplate, nullptr, &names, &index, QString(), QString());
    openAndWait(dialog);
    QTest::mouseClick(control<QPushButton>(dialog, ui::IDCANCEL), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), ui::IDCANCEL);
    EXPECT_EQ(index, dlg::PickCancelled);
}

TEST(SaveSessionDlgTest, EachButtonEndsTheDialogWithItsId)
{
    struct Case {
        int button;
        int result;
    };
    // The results are written as plain numbers, so a changed id constant makes the test fail even
    // where the button and the result use the same constant.
    const Case cases[] = {{dlg::SaveToFileButton, 101}, {ui::IDYES, 6}, {ui::IDNO, 7}, {ui::IDCANCEL, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        CSaveSessionDlg dialog(dlg::SaveSessionTemplate, nullptr, QStringLiteral("Save Work"));
        openAndWait(dialog);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save Work"));
        EXPECT_EQ(control<QLabel>(dialog, dlg::SaveSessionText)->text(), QStringLiteral("Save Current Changes?"));
        QTest::mouseClick(dialog.button(c.button), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.result);
    }
    // Escape, sent to the dialog itself, has to give the same result as the Cancel button.
    CSaveSessionDlg dialog(dlg::SaveSessionTemplate, nullptr, QStringLiteral("Save Session"));
    openAndWait(dialog);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), ui::IDCANCEL);
}

TEST(SaveSessionDlgTest, DoModalAnswersTheButtonPressed)
{
    testApp();
    CSaveSessionDlg dialog(dlg::SaveSessionTemplate, nullptr, QStringLiteral("Save Session"));
    // DoModal blocks, so the click is queued beforehand and runs inside the dialog's own event
    // loop. Without it the call would wait for a user.
    QTimer::singleShot(0, &dialog, [&dialog] {
        if (QTest::qWaitForWindowExposed(&dialog))
            QTest::mouseClick(dialog.button(ui::IDNO), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.DoModal(), ui::IDNO);
}

}  // namespace
