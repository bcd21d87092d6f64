// The masked edit and the key-forwarding controls, driven by key events in a dialog that records
// what reaches it.
#include "shell_test_app.h"

#include "shell/key_notify_controls.h"
#include "shell/mask_edit.h"

#include "platform/ui/scroll_codes.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace maskedit = zolva::shell::maskedit;
using zolva::shell::CControlNotifyTarget;
using zolva::shell::CKeyNotifyButton;
using zolva::shell::CKeyNotifyCombo;
using zolva::shell::CKeyNotifyEdit;
using zolva::shell::CMaskEdit;
using zolva::shell::CMicroScroll;

namespace {

// A dialog with an edit 101, a combo box 102 and a button 103; it records the notifications and
// the keys that reach it.
class RecordingDialog : public QDialog, public CControlNotifyTarget {
public:
    // The tests attach controls by number, and the object name is what ties a child to its number
    // here. No child is named 999, which the missing-control test relies on. All three children
    // have the dialog as parent and are deleted with it.
    RecordingDialog()
    {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("101"));
        combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("102"));
        // A key test starts at index 0, so there must be an item below for Down to move to.
        combo->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        button = new QPushButton(QStringLiteral("Go"), this);
        button->setObjectName(QStringLiteral("103"));
        layout->addWidget(edit);
        layout->addWidget(combo);
        layout->addWidget(button);
    }

    std::intptr_t OnControlNotify(int controlId, unsigned code, QWidget* control) override
    {
        notifications.push_back({controlId, code});
        // Only the edit ever has a mask attached in these tests, so a notification from another
        // widget is an error.
        EXPECT_EQ(control, edit);
        // The test picks the answer beforehand: -1 keeps the mask edit from beeping, while 0 and 1
        // let it beep.
        return answer;
    }

    // Records a key before the normal dialog handling. Qt also hands a key that a child ignores up
    // to its parent, so an empty list shows that the child kept the key for itself.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
            keys.push_back({e->type(), static_cast<QKeyEvent*>(e)->key()});
        return QDialog::event(e);
    }

    QLineEdit* edit;
    QComboBox* combo;
    QPushButton* button;
    std::intptr_t answer = 0;
    std::vector<std::pair<int, unsigned>> notifications;
    std::vector<std::pair<QEvent::Type, int>> keys;
};

// Types each text key by key and compares what stays, how often the edit beeps and how many
// notifications arrive. With the dialog's default answer of 0, one refused character gives one
// beep and one notification.
TEST(MaskEditTest, TakesOnlyTheCharactersOfItsMask)
{
    testApp();
    struct Case {
        std::int16_t mask;
        const char* typed;
        const char* kept;
        int refused;
    };
    // In "12-a 3" the digits mask keeps 1, 2 and 3 and refuses the dash, the letter and the space,
    // hence 3. In "a-1 ?" the class Others keeps the dash, the space and the question mark and
    // refuses two. Masks combine with a bitwise or, and mask 0 refuses everything.
    const Case cases[] = {
        {maskedit::Digits, "12-a 3", "123", 3},
        {maskedit::Letters, "ab1 Z", "abZ", 2},
        {maskedit::Others, "a-1 ?", "- ?", 2},
        {maskedit::Digits | maskedit::Letters, "x9-", "x9", 1},
        {0, "a1", "", 2},
    };
    for (const Case& c : cases) {
        // A new dialog and mask for each case, so that the counts start at zero.
        RecordingDialog dialog;
        CMaskEdit mask;
        ASSERT_TRUE(mask.SubclassDlgItem(101, &dialog, c.mask));
        QTest::keyClicks(dialog.edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog.edit->text(), QString::fromLatin1(c.kept)) << c.typed;
        EXPECT_EQ(mask.beepCount(), c.refused) << c.typed;
        ASSERT_EQ(dialog.notifications.size(), std::size_t(c.refused)) << c.typed;
        for (const auto& [id, code] : dialog.notifications) {
            EXPECT_EQ(id, 101);
            EXPECT_EQ(code, maskedit::RejectCode);
        }
    }
}

TEST(MaskEditTest, EditingKeysAndCodesAboveAsciiFollowTheirClass)
{
    testApp();
    RecordingDialog dialog;
    CMaskEdit mask;
    ASSERT_TRUE(mask.SubclassDlgItem(101, &dialog, maskedit::Digits));
    QTest::keyClicks(dialog.edit, QStringLiteral("123"));
    // From "123", Backspace leaves "12", Home goes to the front and Delete takes the 1, leaving
    // "2". None of the three keys counts as a refused character, though the mask allows digits
    // only.
    QTest::keyClick(dialog.edit, Qt::Key_Backspace);
    QTest::keyClick(dialog.edit, Qt::Key_Home);
    QTest::keyClick(dialog.edit, Qt::Key_Delete);
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("2"));
    EXPECT_EQ(mask.beepCount(), 0);
    // The event is built by hand so that it carries the accented letter as its text; sendEvent
    // delivers it before returning, so the checks can follow at once.
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("é"));
    QCoreApplication::sendEvent(dialog.edit, &accented);
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("2"));
    EXPECT_EQ(mask.beepCount(), 1);
    EXPECT_EQ(CMaskEdit::CharacterClass(0xE9), maskedit::Others);
    // Code 8, the backspace, belongs to all three classes, so any mask with at least one class
    // lets it through.
    EXPECT_EQ(CMaskEdit::CharacterClass(8), maskedit::Digits | maskedit::Letters | maskedit::Others);
}

// The answer -1 affects the sound only: both characters are still refused and reported. After the
// answer changes to 1 the next refusal beeps, so the count goes from 0 to 1 and the answer is
// evidently asked for anew at each refusal.
TEST(MaskEditTest, ADialogThatAnswersMinusOneSilencesTheBeep)
{
    testApp();
    RecordingDialog dialog;
    dialog.answer = -1;
    CMaskEdit mask;
    ASSERT_TRUE(mask.SubclassDlgItem(101, &dialog, maskedit::Digits));
    QTest::keyClicks(dialog.edit, QStringLiteral("a-"));
    EXPECT_EQ(dialog.notifications.size(), 2u);
    EXPECT_EQ(mask.beepCount(), 0);
    dialog.answer = 1;
    QTest::keyClicks(dialog.edit, QStringLiteral("b"));
    EXPECT_EQ(mask.beepCount(), 1);
}

TEST(MaskEditTest, AMissingControlAttachesNothing)
{
    testApp();
    RecordingDialog dialog;
    CMaskEdit mask;
    EXPECT_FALSE(mask.SubclassDlgItem(999, &dialog, maskedit::Digits));
    // The mask is stored even when the attachment fails, while the edit pointer stays null; a
    // scroll code must therefore cope with having no edit.
    EXPECT_EQ(mask.mask(), maskedit::Digits);
    EXPECT_EQ(mask.edit(), nullptr);
    mask.OnVScroll(zolva::ui::SB_LINEUP);  // nothing to step, nothing happens
    EXPECT_EQ(mask.beepCount(), 0);
}

// Sends scroll codes straight to the mask edit, without an up-down control. A step past either end
// leaves the text as it was and is refused with one beep and one notification, in the same way as
// a wrong character.
TEST(MaskEditTest, TheSpinStepsWithinItsRangeAndRefusesTheRest)
{
    testApp();
    using zolva::ui::SB_LINEDOWN;
    using zolva::ui::SB_LINEUP;
    struct Case {
        const char* text;
        int code;
        std::int16_t minimum, maximum;
        const char* after;
        bool refused;
    };
    // With the range -5 to 10, "-3" steps down to "-4", but "10" cannot step up. Empty text and
    // "abc" hold no number to step from; they are refused, not taken as 0. The page code is no
    // step at all: the text stays and nothing is refused.
    const Case cases[] = {
        {"5", SB_LINEUP, 0, 0x7FFF, "6", false},
        {"5", SB_LINEDOWN, 0, 0x7FFF, "4", false},
        {"32767", SB_LINEUP, 0, 0x7FFF, "32767", true},
        {"0", SB_LINEDOWN, 0, 0x7FFF, "0", true},
        {"-3", SB_LINEDOWN, -5, 10, "-4", false},
        {"10", SB_LINEUP, -5, 10, "10", true},
        {"", SB_LINEUP, 0, 0x7FFF, "", true},
        {"abc", SB_LINEDOWN, 0, 0x7FFF, "abc", true},
        {"5", zolva::ui::SB_PAGEUP, 0, 0x7FFF, "5", false},
    };
    for (const Case& c : cases) {
        RecordingDialog dialog;
        dialog.show();
        CMaskEdit mask;
        ASSERT_TRUE(mask.SubclassDlgItem(101, &dialog, maskedit::Digits));
        // The range before any SetRange runs from 0 to 32767.
        EXPECT_EQ(mask.minimum(), 0);
        EXPECT_EQ(mask.maximum(), 0x7FFF);
        mask.SetRange(c.minimum, c.maximum);
        // setText sends no key events, so "-3" and "abc" get into an edit whose mask would refuse
        // some of their characters when typed.
        dialog.edit->setText(QString::fromLatin1(c.text));
        mask.OnVScroll(c.code);
        EXPECT_EQ(dialog.edit->text(), QString::fromLatin1(c.after)) << c.text;
        EXPECT_EQ(mask.beepCount(), c.refused ? 1 : 0) << c.text;
        EXPECT_EQ(dialog.notifications.size(), c.refused ? 1u : 0u) << c.text;
        // A line step leaves the whole text selected, even when it was refused; the ignored page
        // code makes no such promise, so it is left out of this check.
        if (c.code != zolva::ui::SB_PAGEUP) {
            EXPECT_EQ(dialog.edit->selectedText(), dialog.edit->text()) << c.text;
        }
    }
}

TEST(MaskEditTest, TheUpDownPartnerStepsTheEdit)
{
    testApp();
    RecordingDialog dialog;
    CMicroScroll* spin = new CMicroScroll(&dialog);
    dialog.layout()->addWidget(spin);
    dialog.show();
    CMaskEdit mask;
    ASSERT_TRUE(mask.SubclassDlgItem(101, &dialog, maskedit::Digits));
    // From here the clicks on the arrows reach the edit through its mask: 7 goes to 9 in two
    // clicks up and to 8 with one down.
    spin->SetPartner(&mask);
    dialog.edit->setText(QStringLiteral("7"));
    QTest::mouseClick(spin->upButton(), Qt::LeftButton);
    QTest::mouseClick(spin->upButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("9"));
    QTest::mouseClick(spin->downButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("8"));
    // A range set on the up-down control holds for the edit too: from 8 the first click reaches 9
    // and the second is refused, which is the single beep counted below.
    spin->SetRange(0, 9);
    QTest::mouseClick(spin->upButton(), Qt::LeftButton);
    QTest::mouseClick(spin->upButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("9"));
    EXPECT_EQ(mask.beepCount(), 1);
    // A widget has the focus only in an active window, and a test machine may not activate the
    // dialog, so the focus is demanded only when it did.
    EXPECT_TRUE(dialog.edit->hasFocus() || !dialog.isActiveWindow());
}

TEST(KeyNotifyControlsTest, TabUpAndDownGoToTheDialogAndOtherKeysStay)
{
    testApp();
    RecordingDialog dialog;
    dialog.show();
    CKeyNotifyEdit edit;
    CKeyNotifyCombo combo;
    CKeyNotifyButton button;
    ASSERT_TRUE(edit.SubclassDlgItem(101, &dialog));
    ASSERT_TRUE(combo.SubclassDlgItem(102, &dialog));
    ASSERT_TRUE(button.SubclassDlgItem(103, &dialog));
    // The id exists but its widget has the wrong type, and attaching reports that as failure.
    EXPECT_FALSE(combo.SubclassDlgItem(101, &dialog));  // 101 is no combo box

    // Down in the combo box goes to the dialog; the combo box keeps its item.
    dialog.combo->setCurrentIndex(0);
    // keyClick is a press followed by a release, and the dialog must receive both, in that order.
    QTest::keyClick(dialog.combo, Qt::Key_Down);
    EXPECT_EQ(dialog.combo->currentIndex(), 0);
    const std::vector<std::pair<QEvent::Type, int>> down = {{QEvent::KeyPress, Qt::Key_Down},
                                                            {QEvent::KeyRelease, Qt::Key_Down}};
    EXPECT_EQ(dialog.keys, down);

    // The casts give the braced list one element type, which the loop needs.
    for (QWidget* control : {static_cast<QWidget*>(dialog.edit), static_cast<QWidget*>(dialog.button)}) {
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Up, Qt::Key_Down}) {
            dialog.keys.clear();
            QTest::keyPress(control, key);
            // Exactly one event for each press: the dialog must not get the key a second time
            // through Qt's own passing on of ignored keys. The fatal check also guards the index
            // below.
            ASSERT_EQ(dialog.keys.size(), 1u) << key;
            EXPECT_EQ(dialog.keys[0].second, key);
            QTest::keyRelease(control, key);
            EXPECT_EQ(dialog.keys.size(), 2u) << key;
        }
    }
    // Other keys are the control's own.
    dialog.keys.clear();
    QTest::keyClicks(dialog.edit, QStringLiteral("ab"));
    QTest::keyClick(dialog.edit, Qt::Key_Left);
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("ab"));
    // The cursor stood at 2 after "ab", so Left did its usual work in the edit.
    EXPECT_EQ(dialog.edit->cursorPosition(), 1);
    EXPECT_TRUE(dialog.keys.empty());
}

TEST(KeyNotifyControlsTest, AComboBoxWithoutTheControlLetsItsKeysBe)
{
    testApp();
    RecordingDialog dialog;
    dialog.show();
    dialog.combo->setCurrentIndex(0);
    {
        // The inner block ends the control's life while the combo box lives on. Down then moves
        // the combo box from index 0 to 1, which shows that nothing intercepts its keys any more.
        CKeyNotifyCombo combo;
        ASSERT_TRUE(combo.SubclassDlgItem(102, &dialog));
    }  // the control let go of the combo box
    QTest::keyClick(dialog.combo, Qt::Key_Down);
    EXPECT_EQ(dialog.combo->currentIndex(), 1);
}

}  // namespace
