// The file tool's existing-data dialog and Add a Segment, driven by keys and clicks.
#include "tests/support/qt_app.h"

#include "datatools/filetool/file_tool_beep.h"
#include "datatools/filetool/segment_dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zolva::datatools {
namespace {

// Drives a modal dialog from inside its own event loop and returns what DoModal returned. The act
// must end by closing the dialog, or DoModal keeps waiting and the test hangs.
template <typename Dialog>
int run(Dialog& dialog, std::function<void(Dialog&)> act)
{
    // The timer is set before DoModal because that call blocks; it fires once the dialog's loop
    // handles events. Capturing by reference works since this function does not return before the
    // loop has ended.
    QTimer::singleShot(0, &dialog, [&] { act(dialog); });
    return dialog.DoModal();
}

// Return ends with 1 and Escape with 2. The radios 101, 102 and 103 stand for the choices 3, 1 and
// 0. The choice follows the radio even after Escape, as the last case shows, so the result alone
// tells that the user cancelled.
TEST(ExistingDataDlg, TheChoiceFollowsTheRadiosAndExitCancels)
{
    struct Case {
        const char* name;
        int radio;  // 0: none touched
        bool exit;
        int result, choice;
    };
    const Case cases[] = {{"untouched", 0, false, 1, 3},
                          {"rebuild", 102, false, 1, 1},
                          {"all", 103, false, 1, 0},
                          {"minimal again", 101, false, 1, 3},
                          {"exit", 103, true, 2, 0}};
    for (const Case& c : cases) {
        CExistingDataDlg dialog;
        const int result = run<CExistingDataDlg>(dialog, [&](CExistingDataDlg& d) {
            EXPECT_TRUE(d.choiceRadio(101)->isChecked()) << c.name;
            // A click on the radio's indicator.
            auto press = [&](int id) {
                QRadioButton* radio = d.choiceRadio(id);
                // QTest clicks the middle of a widget by default, and a radio button reacts only
                // over its indicator and label, which a wide button may not have there.
                QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
            };
            // 101 is checked from the start, so 103 is pressed first to make the click back to 101
            // a real change.
            if (c.radio == 101)
                press(103);
            if (c.radio != 0)
                press(c.radio);
            if (c.exit)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                QTest::keyClick(&d, Qt::Key_Return);
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(dialog.GetChoice(), c.choice) << c.name;
    }
}

// Stands in for the tool behind the dialog. A segment handed over joins the names at once, so the
// dialog can offer it as a parent and refuse it as a duplicate.
struct Owner : CSegmentOwner {
    QStringList names{"CUSTOMER", "EMPLOYEE", "ROOT"};
    std::vector<std::string> added;
    QStringList SegmentNames() const override { return names; }
    void AddSegment(const QString& name, const QString& type, const QString& parent) override
    {
        added.push_back(name.toStdString() + "|" + type.toStdString() + "|" + parent.toStdString());
        names << name;
    }
};

TEST(AddSegmentDlg, ReadyNeedsANameATypeAndAParent)
{
    struct Case {
        const char* name;
        const char* typed;
        // -1 leaves the type untouched. The "no type" case stays disabled although name and parent
        // are there, so the dialog opens without a type chosen.
        int type;
        bool ready;
    };
    const Case cases[] = {{"empty", "", 5, false},
                          {"eight blanks", "        ", 5, false},
                          {"no type", "ORDERS", -1, false},
                          {"ready", "ORDERS", 5, true},
                          {"nine typed", "ABCDEFGHI", 0, true}};
    // Both buttons follow the same condition. Blanks do not count as a name, and a ninth character
    // is cut off rather than making the name unfit.
    for (const Case& c : cases) {
        Owner owner;
        CAddSegmentDlg dialog(&owner, QStringLiteral("CUSTOMER"));
        run<CAddSegmentDlg>(dialog, [&](CAddSegmentDlg& d) {
            EXPECT_FALSE(d.addButton()->isEnabled()) << c.name;
            EXPECT_EQ(d.parentCombo()->currentText(), QStringLiteral("CUSTOMER")) << c.name;
            EXPECT_EQ(d.typeCombo()->count(), 11) << c.name;
            EXPECT_EQ(d.typeCombo()->itemText(3), QStringLiteral(" ")) << c.name;
            QTest::keyClicks(d.nameEdit(), QString::fromLatin1(c.typed));
            if (c.type >= 0)
                d.typeCombo()->setCurrentIndex(c.type);
            EXPECT_EQ(d.addButton()->isEnabled(), c.ready) << c.name;
            EXPECT_EQ(d.doneButton()->isEnabled(), c.ready) << c.name;
            EXPECT_LE(d.nameEdit()->text().size(), 8) << c.name;
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        // Escape hands nothing over, even in the cases where the buttons were enabled.
        EXPECT_TRUE(owner.added.empty()) << c.name;
    }
}

TEST(AddSegmentDlg, AddHandsTheSegmentOverAndEqualNamesAreRefused)
{
    Owner owner;
    CAddSegmentDlg dialog(&owner, QStringLiteral("CUSTOMER"));
    // The count runs on across tests, so only its growth is compared.
    const int beeps = fileToolBeepCount();
    const int result = run<CAddSegmentDlg>(dialog, [&](CAddSegmentDlg& d) {
        QTest::keyClicks(d.nameEdit(), QStringLiteral("ORDERS"));
        d.typeCombo()->setCurrentIndex(5);
        QTest::mouseClick(d.addButton(), Qt::LeftButton);
        // findText gives -1 for a missing entry; the segment just added must be on offer as a
        // parent.
        EXPECT_GE(d.parentCombo()->findText(QStringLiteral("ORDERS")), 0);
        // EMP beside EMPLOYEE is a name of its own.
        d.nameEdit()->clear();
        QTest::keyClicks(d.nameEdit(), QStringLiteral("EMP"));
        d.typeCombo()->setCurrentIndex(3);
        d.parentCombo()->setCurrentIndex(d.parentCombo()->findText(QStringLiteral("ORDERS")));
        QTest::mouseClick(d.addButton(), Qt::LeftButton);
        // An equal name beeps, and Done stays open.
        d.nameEdit()->clear();
        // Names compare without regard to case, so this equals EMPLOYEE, while EMP above passed
        // because a shared beginning is not enough.
        QTest::keyClicks(d.nameEdit(), QStringLiteral("employee"));
        QTest::mouseClick(d.doneButton(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        d.nameEdit()->clear();
        QTest::keyClicks(d.nameEdit(), QStringLiteral("ITEMS"));
        d.typeCombo()->setCurrentIndex(0);
        QTest::mouseClick(d.addButton(), Qt::LeftButton);
        // Done right after Add closes without adding again.
        QTest::mouseClick(d.doneButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(fileToolBeepCount(), beeps + 1);
    // ITEMS goes below ORDERS although its parent was not set again: the parent chosen for EMP
    // stays chosen. The blank between the bars is the type at index 3.
    EXPECT_EQ(owner.added, (std::vector<std::string>{"ORDERS|KU|CUSTOMER", "EMP| |ORDERS", "ITEMS|S|ORDERS"}));

    Owner second;
    CAddSegmentDlg done(&second, QStringLiteral("ROOT"));
    EXPECT_EQ(run<CAddSegmentDlg>(done,
                                  [](CAddSegmentDlg& d) {
                                      // Eight letters are the longest name the field takes. Return
                                      // then adds the segment and closes the dialog in one step.
                                      QTest::keyClicks(d.nameEdit(), QStringLiteral("ABCDEFGH"));
                                      d.typeCombo()->setCurrentIndex(2);
                                      QTest::keyClick(&d, Qt::Key_Return);
                                  }),
              1);
    EXPECT_EQ(second.added, std::vector<std::string>{"ABCDEFGH|U|ROOT"});
}

}  // namespace
}  // namespace zolva::datatools
